// What a frame draws, kept from the last frame drawn, so that a frame whose
// picture is the one already on screen neither clears, draws nor swaps.
//
// A frame's picture is its draw lists (vertices, indices, commands with their
// clip rectangles and textures), the display and framebuffer sizes, and what
// the commands read besides the lists: the textures they name and the GL
// drawing callbacks do. Whatever changes such a texture or the state a
// callback draws from without changing the lists calls `picture_changed`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct ImDrawData;
struct ImDrawList;
struct ImDrawCmd;
struct ImVec4;

namespace zendral_ui::gpu {

// One draw command of a list, as the renderer reads it.
struct DrawCommand {
    std::array<float, 4> clip{};
    std::uintptr_t texture = 0;
    std::uint32_t vertex_offset = 0;
    std::uint32_t index_offset = 0;
    std::uint32_t elements = 0;
    std::uintptr_t callback = 0;
    std::uintptr_t callback_data = 0;

    bool operator==(const DrawCommand&) const = default;
};

struct DrawListCopy {
    std::vector<std::uint8_t> vertices; // the list's vertices, byte for byte
    std::vector<std::uint8_t> indices;
    std::vector<DrawCommand> commands;

    bool operator==(const DrawListCopy&) const = default;
};

struct FramePicture {
    bool taken = false; // false: no frame yet
    std::array<int, 2> framebuffer{};
    std::array<float, 2> display_pos{};
    std::array<float, 2> display_size{};
    std::array<float, 2> scale{};
    std::uint64_t changes = 0; // `picture_changes()` when it was taken
    // A callback is among the commands whose drawing nothing here can tell
    // (neither the renderer's state reset nor the canvas's paint).
    bool unknown_callback = false;
    // The first `count` are this frame's; the rest keep their memory for
    // the frames after.
    std::vector<DrawListCopy> lists;
    std::size_t count = 0;
};

// Whether `next` would draw the picture that drawing `last` left on screen.
bool same_picture(const FramePicture& last, const FramePicture& next);

// Pixels of the framebuffer, rows counted from the top: [x0, x1) × [y0, y1).
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool operator==(const PixelBox&) const = default;
};

// Where `next` differs from `last` when the two draw the same lists, commands
// and indices and only some vertices changed (the caret of a text line lit or
// dark): the pixels of every triangle with a changed vertex, a little wider,
// within each command's clip rectangle. None when anything else differs,
// when a command's clip rectangle cuts through those pixels (drawing them
// alone would then not give what the whole frame draws), or when they cover
// more than a small share of the framebuffer.
std::optional<PixelBox> changed_pixels(const FramePicture& last, const FramePicture& next);

// Has every command of `data` draw only within `box` (the pixels
// `changed_pixels` gave for it): commands outside it are left out, the
// others are cut to it exactly as the renderer rounds clip rectangles. The
// canvas's paint callbacks keep theirs and read the box from `drawn_box`.
void clip_to(ImDrawData& data, const PixelBox& box);
// The pixels the frame being drawn draws, when it draws only some; none
// while it draws whole.
void set_drawn_box(std::optional<PixelBox> box);
std::optional<PixelBox> drawn_box();

// The framebuffer `data` draws into, in pixels: width, height.
std::array<int, 2> framebuffer_of(const ImDrawData& data);

// The scissor the toolkit's renderer sets for a command's clip rectangle,
// as glScissor takes it: left, bottom (rows counted from below), width,
// height; `drawn` false where the renderer leaves the command out (its clip
// rectangle empty in framebuffer pixels). A callback, which the renderer
// leaves to clip itself, clips alike.
struct RendererScissor {
    std::array<int, 4> box{};
    bool drawn = false;
};
RendererScissor renderer_scissor(const ImDrawData& data, const ImVec4& clip);

// An opaque fill of one colour: the pixels it sets, rows counted from the top.
struct SolidFill {
    PixelBox box;
    std::array<std::uint8_t, 3> rgb{};

    bool operator==(const SolidFill&) const = default;
};

// Has the renderer set the pixels of every large opaque rectangle of one
// colour (a window's or a panel's background) by clearing them, in its
// place among the commands, instead of shading each of them: with the
// rasteriser on the processor the toolkit's shader, its texture read and
// its blending are most of what a whole frame costs, and the fills lie
// several deep under a window. Such a rectangle is two triangles of the
// toolkit's own rectangle with no edge through a row or column of pixel
// centres (the pixels whose centres it covers are then its pixels, whatever
// the fraction its corners lie at), one colour of full alpha at its four
// corners, and the texel `white_uv` of `white_texture` (the atlas's white
// pixel); its pixels within the command's scissor, at
// least `min_pixels` of them, are cleared to its colour by a command that
// calls `clear` (which reads them with `fill_of`). Blending an opaque
// colour gives the colour itself, so the frame's pixels stay the same.
// `min_pixels` 0 leaves every command as it is.
void fills_as_clears(ImDrawData& data, std::uintptr_t white_texture, std::array<float, 2> white_uv,
                     void (*clear)(const ImDrawList*, const ImDrawCmd*), std::size_t min_pixels);
// Leaves out of each clear that `fills_as_clears` made (commands calling
// `clear`) the pixels a later clear of the frame sets again: the panels'
// backgrounds lie over the window's and the canvas's over its panel's, and
// every pixel set costs a rasteriser on the processor its share of a frame.
// A clear covered whole is dropped; one partly covered becomes the clears of
// what is left of it, unless that would be more than a few rectangles.
void leave_out_covered_clears(ImDrawData& data, void (*clear)(const ImDrawList*, const ImDrawCmd*));
// Picks the colour of the frame's first clear (of `frame`, the pixels the
// frame draws) and leaves out of `data` the clears made by `fills_as_clears`
// (commands calling `clear`) that it makes needless: those of that colour
// with nothing of the frame set under them before. The colour is the one
// such clears set over the most pixels. With a rasteriser on the processor
// a clear of the whole frame is its fast path, a fraction of a clear of part
// of it a pixel, and the canvas's background is half the window. Only when
// the frame's clears set every pixel of `frame` again, so that the first
// clear's colour shows nowhere else; otherwise black, leaving out nothing.
std::array<std::uint8_t, 3> take_first_clear(ImDrawData& data,
                                             void (*clear)(const ImDrawList*, const ImDrawCmd*),
                                             const PixelBox& frame);
// The fill that a command made by `fills_as_clears` stands for.
SolidFill fill_of(const ImDrawCmd& cmd);
// How many fills `fills_as_clears` has made clears of since the start.
std::uint64_t fills_cleared();

// How the GL settles a pixel whose centre lies exactly on an edge of a
// triangle, for a rectangle's left, top, right and bottom edges (rows counted
// from the top): whether such a pixel is the rectangle's. Rasterisers differ
// here, and the toolkit's one-pixel lines end on pixel centres.
struct EdgeTies {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;

    bool operator==(const EdgeTies&) const = default;
};

// Has the renderer draw each run of at least `min_run` one-pixel rectangles
// in a row of a command (the grid's lines, the axes, the rules between
// panels: a row or a column of pixels each, one colour, the atlas's white
// texel `white_uv` of `white_texture`) as GL lines, by one command that calls
// `lines` with `lines_data` and names the run's indices, in the run's place.
// A rasteriser on the processor spends its time per triangle and per tile a
// triangle crosses, and a rectangle a pixel wide across the canvas is two of
// them on every tile along it: a line is one, and needs no texture read. The
// line sets the pixels the rectangle sets (`pixel_lines_of`), blended alike.
// `min_run` 0 leaves every command as it is.
// `ties` is the GL's own rule, which settles the pixels of rectangles whose
// edges run through pixel centres.
void pixel_rects_as_lines(ImDrawData& data, std::uintptr_t white_texture,
                          std::array<float, 2> white_uv, const EdgeTies& ties,
                          void (*lines)(const ImDrawList*, const ImDrawCmd*), void* lines_data,
                          std::size_t min_run);
// A line of one colour between two points of the framebuffer, in GL's window
// coordinates (pixels, rows counted from the bottom).
struct PixelLine {
    std::array<float, 4> ends{}; // x0, y0, x1, y1
    std::uint32_t col = 0;       // the toolkit's packed colour, as its vertices hold it
};
// The lines that a command made by `pixel_rects_as_lines` draws: one for each
// of the rectangles its indices name, ending where the diamond-exit rule of
// GL's lines sets exactly the rectangle's pixels. Into `out`, reusing its
// memory.
void pixel_lines_of(const ImDrawData& data, const ImDrawList& list, const ImDrawCmd& cmd,
                    const EdgeTies& ties, std::vector<PixelLine>& out);
// How many rectangles `pixel_rects_as_lines` has handed over since the start.
std::uint64_t rects_drawn_as_lines();

// Copies what `data` draws into a framebuffer of `width` by `height` pixels
// into `out`, reusing its memory.
void take_picture(const ImDrawData& data, int width, int height, FramePicture& out);

// The frames the window drew since it started: whole, and only the pixels
// that changed (`changed_pixels`) over the frame shown before.
struct DrawnFrames {
    std::uint64_t whole = 0;
    std::uint64_t in_part = 0;
};
void count_drawn(bool whole);
DrawnFrames drawn_frames();

// How long the last frame the window drew took, in milliseconds: from its
// start until it was handed to the screen, the GL's work for it included
// (see `ShellOptions::finish_frames`). 0 before the first.
void count_frame_ms(double ms);
double frame_ms();

// Says that a texture or other GL state that draw commands read changed.
// Callable from any thread.
void picture_changed();
std::uint64_t picture_changes();

// The canvas's paint callbacks: whether the callbacks of the frame being made
// would draw what they drew in the last frame drawn (the same callbacks, no
// mesh waiting to be installed, no picture left half drawn), and the word
// that this frame was drawn. Defined with the canvas's pipelines.
bool canvas_paints_as_before();
void canvas_painted();
// Whether the last frame drawn showed the canvas's pictures whole, none of
// them left half drawn for the frames after it.
bool canvas_shown_whole();
// The time the frame about to be drawn took before its drawing, which the
// canvas's share of drawing pictures over frames gives way to.
void canvas_frame_before(double ms);
std::uintptr_t canvas_callback_id();

} // namespace zendral_ui::gpu
