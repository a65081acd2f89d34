// Handing canvas shapes to the toolkit's draw lists.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "zendral_ui/canvas/canvas.hpp"

struct ImDrawList;

namespace zendral_ui::canvas {

// Dashes of `dash` points with gaps of `gap` along a screen path, the first
// dash starting at its first point; a dash may turn corners. With `clip`,
// only dashes near that rectangle are made, and the pattern runs on over
// the rest of the path without a step per dash.
void dashed_path(Shapes& out, const std::vector<Vec2>& pts, double dash, double gap, float width,
                 Color32 color, const Rect* clip = nullptr);

// Adds the shapes to the draw list in order. Long paths and large meshes are
// handed over in chunks, so that no chunk needs more vertices than 16-bit
// indices reach.
void paint(ImDrawList* dl, const Shapes& shapes);

// Paints shapes without texts with `paint` through `cache`: the toolkit
// output is kept there and handed over again while `what` (the caller's key
// of the shapes, which are asked for only when it changed) and the draw
// list's own options stay the same. Texts are left to `paint`, as the
// toolkit clips their glyphs to the list's clip rectangle as it takes them.
void paint_kept(ImDrawList* dl, ListPaint& cache, std::uint64_t what,
                const std::function<Shapes()>& shapes);

// Paints the list `generation` in the view like `draw_list` with `paint`,
// through `cache`: the toolkit output is kept there and handed over again
// while the generation, the view, the background, the lineweight switch and
// the draw list's own options stay the same, so that an unchanged frame
// costs a copy of what it shows and no work per primitive. `boxes` as for
// `draw_list`.
void paint_list(ImDrawList* dl, ListPaint& cache, const ViewMap& view, const DisplayList& list,
                std::uint64_t generation, std::span<const Bounds2> boxes,
                std::array<std::uint8_t, 3> background, bool lineweights);

// Paints a highlight like `draw_highlight` with `paint`, through `cache`:
// kept while `identity` (which primitives of which list), the view, the
// colour, the width and the dashes stay the same. `indices` is asked for
// the primitives only when the highlight is painted anew.
void paint_highlight(ImDrawList* dl, ListPaint& cache, std::uint64_t identity, const ViewMap& view,
                     const DisplayList& list,
                     const std::function<std::vector<std::uint32_t>()>& indices,
                     std::span<const Bounds2> boxes, Color32 color, float width, bool dashed);

// Draws the main list in the view through the GPU pipelines from its mesh,
// building the mesh first when the list, the settings or the mesh origin
// changed; construction lines and rays are painted over it with the
// toolkit. With `keep_mesh` (another view of the same list, a tile) the
// mesh is drawn as it is. Needs `state.gpu_resources`.
void draw_main_gpu(ImDrawList* dl, CanvasState& state, const ViewMap& view,
                   std::array<std::uint8_t, 3> background, bool lineweights,
                   bool keep_mesh = false);

// The primitives of items [from, from + count) of a highlight's `items`,
// sorted.
using HighlightIndices =
    std::function<std::vector<std::uint32_t>(std::size_t from, std::size_t count)>;

// Draws a highlight through the GPU pipelines from the mesh kept in `cache`,
// rebuilt only when `identity` (which primitives of which list), the origin,
// the colour, the width or the dashes change; `indices` is asked for the
// primitives of its `items` only then, and a rebuild of more than a frame's
// work (`state.highlight_frame_work`) is spread over frames, none of them
// showing the highlight until it is whole. `layer` is the slot that keeps
// the mesh.
void draw_highlight_gpu(ImDrawList* dl, CanvasState& state, GpuHighlight& cache,
                        std::size_t layer, std::uint64_t identity, const ViewMap& view,
                        const DisplayList& list, std::size_t items,
                        const HighlightIndices& indices, Color32 color, float width,
                        bool dashed);

// Draws the separately built content of the active paper viewport (after
// `keep_viewport_content`) in the sheet's mapping: with the GPU pipelines
// from its mesh, held to a mask of its clip outline or of its rectangle;
// else with the toolkit, held to the viewport's rectangle.
void draw_viewport_content(ImDrawList* dl, CanvasState& state, const SplitViewport& split,
                           const ViewMap& paper, std::array<std::uint8_t, 3> background,
                           bool lineweights);

// The running command's drag through the GPU pipelines: the dragged
// entities from the drag mesh with the drag's transform, and the drag's own
// shapes, built every frame, into `shapes`. False, drawing nothing, when the
// command has no drag or the pipelines are missing.
bool draw_drag_gpu(ImDrawList* dl, CanvasState& state, const zendral_engine::Session& session,
                   const ViewMap& view, std::array<std::uint8_t, 3> background, Shapes& shapes);

// Text of the toolkit's font at that size.
void label(ImDrawList* dl, Vec2 pos, float size, Color32 color, std::string_view text);

// The size the toolkit's font gives that text at that size, in points.
Vec2 text_size(std::string_view text, float size);

// The small bars that float over the top of the canvas (the comparison
// bar, the block editor bar) share one look: rounded, bordered, padded and
// fixed in place. `begin_bar` opens the toolkit window `id` with its
// `pivot` at `pos`, with `extra_flags` added to the bar's own; call
// `end_bar` whatever it returned.
bool begin_bar(const char* id, Vec2 pos, Vec2 pivot, Color32 background, Color32 border,
               int extra_flags);
void end_bar();

} // namespace zendral_ui::canvas
