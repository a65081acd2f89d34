// The canvas's own GPU pipelines and the paint callback that draws a mesh
// inside the toolkit's frame.
//
// `install` creates the pipelines once in the current GL context. Each frame
// the canvas calls `begin_frame`, then `add_callback` for every mesh it
// draws; when the toolkit renders the frame, each callback takes a waiting
// mesh out of its slot into its layer (uploading it if needed), writes the
// 80-byte view uniform and draws the layer, clipped to the draw list's clip
// rectangle. Layers keep their meshes across frames, so a frame that only
// pans or zooms writes the uniform and nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"

struct ImDrawList;

namespace zendral_ui::gpu {

// A mesh handed from its builder to the paint callback.
struct MeshSlot {
    std::mutex mutex;
    std::optional<MeshData> mesh;

    // Replaces what waits in the slot.
    void put(MeshData m);
};

// An edit shown over the kept picture of the drawing before it, while the
// edited drawing's full list is built: in each erase rectangle the picture
// is cleared and the region mesh (what else lies there) drawn again, and the
// overlay mesh (the added and changed entities) is drawn over the picture.
// Patching is the same every frame, so the picture may be patched again.
struct PatchDraw {
    std::shared_ptr<MeshSlot> region = std::make_shared<MeshSlot>();
    std::shared_ptr<MeshSlot> overlay = std::make_shared<MeshSlot>();
    std::uint64_t key = 0;                          // region mesh key; overlay key + 1
    std::array<double, 2> origin{};                 // world origin of both meshes
    std::vector<std::array<double, 4>> rects;       // world min x, min y, max x, max y
};

// 0 ordinary drawing, 1 write the clip mask (fills only), 2 draw only where
// the clip mask is set.
enum class ClipMode : std::uint8_t { None = 0, WriteMask = 1, Clipped = 2 };

// One mesh drawn in one view, added to a draw list for one frame.
struct CanvasCallback {
    std::shared_ptr<MeshSlot> pending;
    std::uint64_t key = 0;                            // the mesh wanted
    std::array<float, 2> offset{};                    // mesh origin − view centre, world units
    std::array<float, 2> center{};                    // canvas centre, points
    std::size_t layer = 0;                            // which layer slot draws it
    std::array<float, 4> transform{1.0f, 0.0f, 0.0f, 1.0f}; // x' = a·x + c·y, y' = b·x + d·y
    std::array<float, 2> translation{};               // after the linear map, world units
    float scale = 1.0f;                               // points per world unit
    float dash = 0.0f;                                // dash period in points; 0 solid
    ClipMode clip = ClipMode::None;
    std::array<double, 2> view_center{};              // world point at the canvas centre
    // Show the layer's last kept picture scaled and moved to this view
    // instead of drawing the layer, when there is one of the same target,
    // clip rectangle and linear transform (a zoom shown at once while its
    // sharp drawing waits); else the layer is drawn.
    bool stretch = false;
    // The layer is a stand-in: on a rasteriser that runs on the processor,
    // the kept picture of its first frame may be drawn by `line_picture`
    // rather than by GL (nothing drawn so counts as settled).
    bool quick_picture = false;
    // With `quick_picture`: the layer is a drawing's own list, whose picture
    // drawn on the processor only shows until GL has drawn it again, over
    // the frames after; taken only where no picture of the same scene could
    // stand in. The frames that show it do not count as settled.
    bool quick_until_exact = false;
    // What the layer shows (a drawing's space): while its picture is drawn
    // over frames, the last whole picture of the same scene is shown in its
    // place; 0, or none of it: the part drawn so far.
    std::uint64_t scene = 0;
    std::shared_ptr<const PatchDraw> patch; // none: the layer as it is
    // Every object the layer shows moved by `by` (world units) since its
    // mesh `key` was drawn: a kept picture of that mesh is shown moved so
    // wherever it stands in (it is then exactly the moved content), and
    // while that mesh is still the layer's it is never shown where it was.
    struct Moved {
        std::uint64_t key = 0;
        std::array<double, 2> by{};
        bool operator==(const Moved&) const = default;
    };
    std::optional<Moved> moved;

    bool operator==(const CanvasCallback&) const = default;
};

// The layer slots: what each keeps between frames. The hover highlight has
// a slot of its own beside the selection's, so that both stay uploaded
// while both are shown.
inline constexpr std::size_t kMainLayer = 0;      // the main list
inline constexpr std::size_t kDragLayer = 1;      // the drag preview
inline constexpr std::size_t kHighlightLayer = 2; // the selection highlight
inline constexpr std::size_t kContentLayer = 3;   // a paper viewport's content
inline constexpr std::size_t kClipLayer = 4;      // a paper viewport's clip mask
inline constexpr std::size_t kHoverLayer = 5;     // the hover highlight
inline constexpr std::size_t kRegionLayer = 6;    // an edit patch's region mesh
inline constexpr std::size_t kOverlayLayer = 7;   // an edit patch's overlay mesh
inline constexpr std::size_t kLayers = 8;

// One slot that keeps an uploaded mesh between frames.
struct Layer {
    bool valid = false;
    std::uint64_t key = 0;
    std::vector<Batch> lines;
    std::vector<Batch> fills;
    std::vector<Batch> quads;
    std::vector<Cut> cuts;
    // A mesh installed whose picture was drawn on the processor: it goes to
    // GL when the layer is first drawn, which a stand-in replaced before its
    // view changes never is.
    std::optional<MeshData> waiting;
    std::uint32_t view_buffer = 0; // the 80-byte uniform buffer
};

// The pipelines of one GL context and the layers they draw.
struct Resources {
    std::array<Layer, kLayers> layers;
    std::uint32_t line_program = 0; // thin lines, fills and the clip mask
    // Wide lines and points; linked when a frame first draws one (many
    // drawings have none), so that the start compiles one program less.
    // 0 after a failed link, which is tried once and reported as a fault.
    std::uint32_t quad_program = 0;
    bool quad_tried = false;
    std::uint32_t line_vao = 0;
    std::uint32_t quad_vao = 0;
    bool clip = false;          // the framebuffer has a stencil: clip pipelines exist
    bool linear_output = false; // the framebuffer encodes sRGB: write linear colour
    std::uint64_t context = 0;
    std::shared_ptr<GpuFaults> faults;

    // A large layer drawn again in the same view and clip rectangle is not
    // drawn again: its picture is kept in a texture of the target's size and
    // copied, so a frame that changes nothing costs the GPU one copy. Layers
    // of at least `keep_from` elements are kept so, in at most four pictures.
    struct Picture {
        std::uint32_t framebuffer = 0;
        std::uint32_t texture = 0;
        int width = 0;
        int height = 0;
        std::size_t layer = 0;
        std::uint64_t key = 0;
        std::array<float, 20> view{};
        std::array<double, 2> view_center{}; // of the view it was drawn in
        std::uint64_t scene = 0;             // `CanvasCallback::scene`
        std::array<int, 4> scissor{};
        bool valid = false;
        std::uint64_t used = 0; // frame of the last use
        // A picture drawn over several frames, while it is not whole: the
        // cut segments finished and the elements of each kind drawn.
        struct Progress {
            std::size_t segment = 0;
            Cut drawn;
        };
        std::optional<Progress> partial;
        // The edit patch last drawn into it, whose overlay belongs over it
        // wherever it is shown.
        std::shared_ptr<const PatchDraw> patched;
        // Drawn by `line_picture` for a drawing's list: shown (and stretched)
        // until GL's picture of it is whole, never found as that picture.
        bool quick = false;
    };
    std::uint64_t keep_from = 20'000;
    // The selection highlight's elements are wide and most often dashed: on a
    // rasteriser on the processor each one costs several lines of the
    // drawing, and the highlight of ten thousand long lines held the window
    // for a tenth of a second. There its picture is kept, and so drawn over
    // frames, from this many elements.
    std::uint64_t highlight_keep_from = 20'000;
    std::vector<Picture> pictures;
    // What an edit patch redraws in the rectangles it clears, drawn once
    // into a picture of the target's size and copied into each rectangle:
    // drawn into each one, a long erased line's hundreds of rectangles would
    // each set up every element of the region.
    Picture patch_region;

    // A rasteriser on the processor sets up every element on the thread that
    // draws, so a large layer drawn into its picture at once holds the window
    // for seconds. There its picture is drawn over as many frames as it
    // needs, each drawing at most `frame_elements` elements (a layer of at
    // most twice that, the whole of it: a small drawing of many letters
    // need not wait a frame for its last few) and, after its
    // first piece, no more than fits in `frame_budget_ms` beside the frame's
    // mesh uploads (the first piece as small as a piece can be when they
    // took it all, and none in that frame, once, when they took more);
    // meanwhile the layer's last whole picture of the same scene is shown in
    // its place, scaled to the view (without one, the part drawn so far).
    // The pieces fall in the same order onto the same picture, so the whole
    // one is what a single frame would have drawn. 0 draws a picture at once.
    std::uint64_t frame_elements = 0;
    double frame_budget_ms = 30.0;
    // What the frame took before its drawing (its commands and interface,
    // `canvas_frame_before`): past a few milliseconds it comes off the
    // share, down to half of it, so that a frame that did much besides
    // drawing draws less of a picture.
    double frame_before_ms = 0.0;
    // What one element took lately, for the piece sizes; on a rasteriser on
    // the processor measured once before the first picture (`pace_measured`).
    double element_ms = 0.002;
    // The same for each layer's own elements, 0 until one of its pieces was
    // timed (`element_ms` stands in): a highlight's wide dashed lines take
    // longer than the drawing's, and pieces of one sized by the pace of the
    // other overran the frame.
    std::array<double, kLayers> layer_element_ms{};
    std::uint64_t frame_drawn = 0;  // elements drawn into pictures in this frame
    double frame_spent_ms = 0.0;    // and the time they took
    std::uint64_t frame_uploads = 0; // meshes sent to GL in this frame
    double frame_uploaded_ms = 0.0;  // and the time that took
    // A frame whose uploads took its whole share may draw no piece, once:
    // the frame after draws one whatever it uploads.
    bool frame_stopped_early = false;
    bool drew_last_frame = true;
    // The last frame (`frames`) that showed a layer whose picture was not
    // whole yet; such a frame is not the drawing as it stands.
    std::uint64_t unfinished_frame = 0;

    // A rasteriser that runs on the processor holds the binned data of every
    // element drawn until the frame is finished, which for a large drawing
    // costs more memory than the drawing itself; there the draws are cut
    // into pieces of this many elements, each finished before the next.
    // 0 draws every range at once.
    std::uint64_t finish_every = 0;
    // Elements drawn since the last finish: small ranges go on without one
    // until the next range would take them past `finish_every`, since each
    // finish waits for every rasterising thread (a drawing of a hundred
    // small ranges spent a third of its frame in finishes).
    std::uint64_t unfinished = 0;
    // The rasteriser runs on the processor (where `finish_every` is set).
    bool processor_rasteriser = false;
    // Linked by `warm_up`, or else the first time a layer is large enough
    // to be kept; 0 after a failed link, which is tried once.
    std::uint32_t copy_program = 0;
    std::uint32_t copy_vao = 0;
    bool copy_tried = false;
    // Draws a kept picture scaled and moved; linked with the copy program.
    std::uint32_t stretch_program = 0;
    bool warmed = false; // `warm_up` ran
    bool pace_measured = false; // `element_ms` measured, by `warm_up` or a first picture

    // The callbacks of the frame being drawn; their addresses go to the draw
    // list, so they stay until the next frame begins.
    std::deque<std::pair<Resources*, CanvasCallback>> frame;
    // The callbacks of the last frame drawn, and whether what they painted
    // was whole: a picture left half drawn, or a GL error, is painted again
    // in the next frame, so that frame is drawn even if nothing else changed.
    std::vector<CanvasCallback> last_painted;
    bool last_whole = false;
    bool painting_unfinished = false; // set while this frame paints

    // Work done, for the canvas's own accounting.
    std::uint64_t uploads = 0;   // meshes uploaded by the callback
    std::uint64_t installs = 0;  // meshes taken into a layer
    std::uint64_t draw_calls = 0;
    std::uint64_t pictures_drawn = 0;  // layers drawn into a kept picture
    std::uint64_t pictures_quick = 0;  // kept pictures drawn by `line_picture`
    std::uint64_t pictures_copied = 0; // kept pictures copied to the target
    std::uint64_t pictures_stretched = 0; // kept pictures shown scaled to a new view
    std::uint64_t pictures_patched = 0;   // kept pictures patched for an edit
    std::uint64_t pictures_spread = 0;    // frames that drew a part of a kept picture
    // Elements drawn into kept pictures, by layer: a picture drawn again
    // from the start counts its elements again.
    std::array<std::uint64_t, kLayers> picture_elements{};
    std::uint64_t frames = 0;

    Resources() = default;
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;
    ~Resources();
};

// Creates the shader, the pipeline state sets and the layers in the current
// GL context. Fails with a reason when the context lacks what they need
// (OpenGL below 3.3, a shader that does not compile or link).
zendral_base::Result<std::shared_ptr<Resources>, std::string>
install(std::shared_ptr<GpuFaults> faults);

// Links the programs the canvas otherwise links on first use and makes one
// draw of every pipeline that shows nothing, so that the driver has built
// what it runs for each of them before the first drawing's frame needs it
// (a rasteriser on the processor compiles that code in the first draw).
// Meant for a moment with nothing else to do, between frames, with the
// window's framebuffer bound; changes nothing drawn and leaves the GL state
// the frame starts from as it was. Runs once.
void warm_up(Resources& res);

// How many of the canvas's programs are linked.
std::size_t programs_linked(const Resources& res);

// Forgets the callbacks of the frame drawn before.
void begin_frame(Resources& res);

// Draws `cb` where the draw list is at this point, clipped to its clip
// rectangle; the toolkit's own render state is restored after it.
void add_callback(ImDrawList* dl, Resources& res, CanvasCallback cb);

// Whether painting the callbacks of the frame being made would draw what
// the last frame drawn drew: the same callbacks in the same order, each
// layer's mesh installed (none waiting in its slot), and nothing left half
// drawn or failed by that frame. `painted` records a frame drawn.
bool paints_as_before(const Resources& res);
void painted(Resources& res);

// Whether a whole kept picture of the layer's mesh `key` is there.
bool whole_picture(const Resources& res, std::size_t layer, std::uint64_t key);

// The view uniform of a callback: five vectors a, b, c, d, e of four floats.
std::array<float, 20> view_uniform(const CanvasCallback& cb, float target_width,
                                   float target_height, float pixels_per_point, bool linear);

} // namespace zendral_ui::gpu
