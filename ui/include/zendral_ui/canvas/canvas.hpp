// The drawing canvas: the area in the middle of the window that shows the
// current space and turns pointer input into session calls.
//
// One mapping between world and screen is shared by everything the canvas
// paints and picks: the view rectangle (screen points, y down), the world
// point at its centre and the scale in screen points per world unit.
//
//   ViewMap m = ViewMap::of_view(rect, doc.view());
//   Vec2 q = m.to_screen({10, 0});   // where the world point is drawn
//   Vec2 p = m.to_world(pointer);    // the world point under the pointer
//
// Painting goes through `Shapes`, a plain list of toolkit shapes that the
// widget hands to the GUI toolkit at once, so the geometry is testable
// without a window.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_ui/canvas/animation.hpp"
#include "zendral_ui/canvas/canvas_rebuild.hpp"
#include "zendral_ui/canvas/dyngrips_state.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"
#include "zendral_ui/canvas/grip_dyn_state.hpp"
#include "zendral_ui/platform/input.hpp"
#include "zendral_ui/shell.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui {

struct CadApp;

namespace canvas {

namespace compare {
struct Cache;
}

using zendral_model::Handle;
using zendral_engine::GripRef;
using zendral_geom::Bounds2;
using zendral_render::DisplayList;
using zendral_render::DPrim;

// A screen rectangle in points, y growing downwards.
struct Rect {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;

    float width() const { return max_x - min_x; }
    float height() const { return max_y - min_y; }
    Vec2 center() const;
    // Edges included.
    bool contains(Vec2 p) const;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The mapping between world coordinates and screen points.
struct ViewMap {
    Rect rect;
    Vec2 center;        // world point at the rectangle's centre
    double scale = 1.0; // screen points per world unit

    // The mapping that shows a stored view (centre, height) in the rectangle.
    static ViewMap of_view(const Rect& rect, const zendral_engine::View& view);

    Vec2 to_screen(Vec2 world) const;
    Vec2 to_world(Vec2 screen) const;
    // The world box the rectangle shows, ordered per axis; a corner that maps
    // to a non-number is replaced by the other one.
    Bounds2 visible() const;

    friend bool operator==(const ViewMap&, const ViewMap&) = default;
};

// The mapping of a layout's sheet while a paper viewport is active: the
// layout's stored paper view, or centre (6, 4.5) and height 10 without one.
ViewMap paper_map(const zendral_engine::DocState& doc, const Rect& rect);

// A tiled model viewport of the current drawing (`Session::model_tiles`):
// its rectangle as fractions of the canvas, its view and whether it is the
// current (active) tile.
using zendral_engine::ModelTile;

// Each tile's screen rectangle inside the canvas, 2 points apart.
std::vector<Rect> tile_rects(const Rect& canvas, std::span<const ModelTile> tiles);
// The view a tile shows.
zendral_engine::View tile_view(const ModelTile& tile);

// --- Shapes handed to the toolkit ---

struct Segment {
    Vec2 a;
    Vec2 b;
    float width = 1.0f;
    Color32 color;
};
// An open (or closed) stroked path, never filled.
struct Path {
    std::vector<Vec2> points;
    float width = 1.0f;
    Color32 color;
    bool closed = false;
};
struct FilledRect {
    Vec2 min;
    Vec2 max;
    Color32 color;
    float rounding = 0.0f; // corner radius
};
struct Circle {
    Vec2 center;
    float radius = 0.0f;
    float width = 1.0f;
    Color32 color;
    bool filled = false; // a disc; `width` is then unused
};
// A line of text in the interface's proportional font, its top-left corner
// at `pos`.
struct Text {
    Vec2 pos;
    float size = 13.0f;
    Color32 color;
    std::string text;
};
// Triangles: three indices per triangle into the vertices, one colour each.
struct Mesh {
    std::vector<Vec2> vertices;
    std::vector<Color32> colors;
    std::vector<std::uint32_t> indices;
};
using Shape = std::variant<Segment, Path, FilledRect, Circle, Mesh, Text>;
using Shapes = std::vector<Shape>;

// --- Display lists ---

// The screen colour of a primitive, premultiplied; `background` decides the
// colour of primitives drawn in contrast to it.
Color32 prim_color32(const DPrim& prim, std::array<std::uint8_t, 3> background);

// The two screen end points of a construction line (ray false) or ray through
// `base` along the unit `direction`, reaching past the visible area.
std::pair<Vec2, Vec2> clip_infinite(const ViewMap& view, bool ray, Vec2 base, Vec2 direction);

// The vertices of a primitive; empty when its range leaves its list.
std::span<const Vec2> prim_vertices(const DisplayList& list, const DPrim& prim);

// The world box of each primitive's finite vertices, in list order; empty for
// a primitive without one, one whose range leaves its list, and construction
// lines and rays (they reach every view).
std::vector<Bounds2> prim_boxes(const DisplayList& list);

// Paints a whole list; `lineweights` widens polylines by their lineweight.
// Primitives whose box lies outside the view are skipped; those smaller than
// a screen point become a 1-point square at their centre, drawn at most once
// per colour in a row on each point of the screen (and at most four times in
// all there), so that a million specks cost a bounded number of shapes.
// `boxes`, when it holds one box per primitive (`prim_boxes`), saves working
// them out from the vertices again.
void draw_list(Shapes& out, const ViewMap& view, const DisplayList& list,
               std::array<std::uint8_t, 3> background, bool lineweights,
               std::span<const Bounds2> boxes = {});

// Paints the given primitives of a list in one colour; like `draw_list` it
// skips primitives outside the view and shows those under a screen point as
// specks. Dashes are made only near the view, and at most 100,000 of them:
// lines past that are drawn solid. `boxes` as for `draw_list`.
void draw_highlight(Shapes& out, const ViewMap& view, const DisplayList& list,
                    std::span<const std::uint32_t> indices, Color32 color, float width,
                    bool dashed, std::span<const Bounds2> boxes = {});

// From entity handles to the primitives of the main list.
struct PrimIndex {
    std::optional<std::uint64_t> generation;                    // none: empty
    std::vector<std::pair<std::uint64_t, std::uint32_t>> pairs; // (handle, primitive), sorted

    // Sorted, duplicate-free indices of every primitive of one of `handles`.
    std::vector<std::uint32_t> prims(std::uint64_t generation, const DisplayList& list,
                                     std::span<const Handle> handles);
};

// A highlight list of its own: the highlighted model-space entities built
// apart from the main list (while working through a paper viewport).
struct VpHighlight {
    std::optional<std::uint64_t> key;
    DisplayList list;
    std::uint64_t generation = 0;

    // Makes the list hold exactly the model-space entities of `handles`, at a
    // detail suited to `scale` (screen points per world unit).
    void update(const zendral_engine::DocState& doc, std::span<const Handle> handles, double scale);
};

// The boxes of the main list's primitives, worked out once per installed
// list so that painting a new view looks at boxes rather than vertices.
struct PrimBoxes {
    std::optional<std::uint64_t> generation; // none: empty
    std::vector<Bounds2> boxes;
    std::uint64_t builds = 0; // how often the boxes were worked out

    // Makes the boxes those of `list`, unless they already belong to `generation`.
    std::span<const Bounds2> of(std::uint64_t generation, const DisplayList& list);
};

// One vertex as the toolkit draws it: screen position, texture position and
// colour (straight alpha, the toolkit's byte order).
struct PaintVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    std::uint32_t color = 0;
};

// What painting one display list in one view handed to the toolkit: its
// vertices and triangle indices, in batches that each fit 16-bit indices.
// While the list, the view and the paint options stay the same the canvas
// hands these over again instead of painting the list anew.
struct ListPaint {
    struct Batch {
        std::uint32_t first_vertex = 0;
        std::uint32_t vertex_count = 0;
        std::uint32_t first_index = 0;
        std::uint32_t index_count = 0;
    };
    std::optional<std::uint64_t> key; // what the output was painted for; none: nothing yet
    std::vector<PaintVertex> vertices;
    std::vector<std::uint16_t> indices; // from their batch's first vertex
    std::vector<Batch> batches;
    // Work done, for the canvas's own accounting: how often the list was
    // painted anew and how many primitives those paints looked at.
    std::uint64_t repaints = 0;
    std::uint64_t visited = 0;
};

// The key of a main mesh built for the list.
std::uint64_t list_mesh_key(const ListKey& key, std::uint64_t generation,
                            std::array<std::uint8_t, 3> background, bool lineweights, Vec2 origin);

// A highlight mesh being built over frames: the key it is for, the
// primitives found so far for the first `looked_up` items and, once all are
// found, the mesh of the first `meshed` of them.
struct HighlightBuild {
    std::uint64_t key = 0;
    Vec2 origin;
    std::size_t looked_up = 0;
    std::vector<std::uint32_t> prims;
    bool found = false; // every item looked up, `prims` sorted and unique
    std::size_t meshed = 0;
    gpu::MeshData mesh;
};

// A highlight kept as a GPU mesh: rebuilt only when its key (which
// primitives of which list, origin, colour, width, dashes) changes.
struct GpuHighlight {
    std::optional<std::uint64_t> key;
    std::shared_ptr<gpu::MeshSlot> slot = std::make_shared<gpu::MeshSlot>();
    Vec2 origin;
    std::vector<std::uint32_t> infinite; // construction lines and rays among the primitives
    std::optional<HighlightBuild> building;
    std::uint64_t frames_built = 0; // frames that did a part of a build
};

// The items of a highlight looked up and the primitives meshed in one frame
// at most, together: a selection of a million objects is found and meshed
// over a few frames, each answering within its share of time.
inline constexpr std::size_t kHighlightFrameWork = 400'000;
// The time a frame spends on that work before it starts no further run of it.
inline constexpr double kHighlightFrameMs = 12.0;

struct CanvasState;

// Builds the main list's mesh for these settings on the interface thread and
// puts it in the main mesh slot, with its key, origin, the list's
// construction lines and rays and the time taken.
void build_main_mesh(CanvasState& state, const DisplayList& list,
                     std::array<std::uint8_t, 3> background, bool lineweights, Vec2 origin);

// --- Pointer ---

// The frame's pointer state as the canvas reads it.
struct PointerFrame {
    std::optional<Vec2> pos; // latest position
    Vec2 scroll;             // points, y up
    Modifiers mods;
    bool middle_down = false;
    bool middle_pressed = false; // went down this frame
    bool primary_down = false;
    bool primary_click = false;
    bool secondary_click = false;
    bool primary_double = false;
    bool middle_double = false;
    bool focused = true;
    Vec2 delta;        // pointer movement this frame
    double time = 0.0; // input time of the frame, seconds
    std::optional<Vec2> press_origin;
    // From the canvas widget.
    bool widget_hovered = false;
    bool drag_started = false;
    bool dragged = false;
    bool drag_stopped = false;
    bool drag_stopped_primary = false;
    // Every primary-button release of the frame, in order.
    std::vector<Vec2> primary_releases;
};

// How far the wheel turned this frame, in screen points (the window layer
// gives wheel turns in points, a notch being 50); wheel events with modifiers
// are left to the toolkit. Not finite: 0.
float wheel_zoom_points(std::span<const InputEvent> events);

// The grip of a selected entity under the pointer.
std::optional<GripRef> grip_at(const zendral_engine::Session& session, const ViewMap& view,
                               std::optional<Vec2> pointer);

// The snap cycle of Tab: where it started and how far it went.
struct SnapCycle {
    Vec2 anchor;
    std::uint32_t count = 0;
};

// Starts grip editing at the hot grips; the engine's grip command.
using GripEditStart = std::function<zendral_engine::EngineResult<void>(zendral_engine::Session&,
                                                                       std::vector<GripRef>)>;

// --- The active paper viewport drawn apart from the sheet ---

// The active paper viewport whose model content the canvas draws apart from
// the paper list, and its clip outline (sheet units) when it has one.
struct SplitViewport {
    Handle handle;
    zendral_model::Viewport viewport;
    std::optional<std::vector<Vec2>> clip;
};

// The document's active viewport when its content is drawn apart: when the
// caller can clip to a polygon (`can_clip`), or when the viewport has no
// clip outline. None otherwise: the paper list then holds its content.
std::optional<SplitViewport> split_viewport(const zendral_engine::DocState& doc, bool can_clip);

// The separately drawn content of the active paper viewport: built in sheet
// units for one viewport view and shown, scaled about the viewport's centre
// and shifted, for nearby views until the view has rested.
struct VpContent {
    std::optional<DisplayList> list;
    std::optional<std::uint64_t> key;
    zendral_engine::View built;          // the viewport view it was built for
    Bounds2 area;                        // the model area it covers
    std::optional<zendral_engine::View> last_seen;
    double seen_ms = 0.0;                // when `last_seen` was first seen
    std::uint64_t builds = 0;
    // The draw transform of this frame: sheet point = scale · built point +
    // (1 − scale) · the viewport's centre + shift.
    std::optional<std::pair<double, Vec2>> transform;
    std::optional<std::uint64_t> mask_key;
    std::shared_ptr<gpu::MeshSlot> mask_slot = std::make_shared<gpu::MeshSlot>();
    Vec2 mask_origin;
    std::optional<std::uint64_t> mesh_key;
    std::shared_ptr<gpu::MeshSlot> mesh_slot = std::make_shared<gpu::MeshSlot>();
    Vec2 mesh_origin;
};

// The drag preview's mesh: the dragged entities built once per drag and
// drawn with the drag's transform every frame.
struct DragMesh {
    std::optional<std::uint64_t> key;
    std::shared_ptr<gpu::MeshSlot> slot = std::make_shared<gpu::MeshSlot>();
    Vec2 origin;
    std::uint64_t builds = 0;
};

// --- The canvas's memory between frames ---

// Model spaces this large are shown from a stand-in list first.
inline constexpr std::size_t kStandInMin = 20'000;

struct CanvasState {
    std::optional<DisplayList> main_list;
    PrimIndex prim_index;
    PrimBoxes main_boxes;
    // The painted main list: first in the view, then in each tile that is not
    // the current one, in tile order.
    std::vector<ListPaint> list_paints;
    ListPaint hover_paint;     // the hover highlight as painted
    ListPaint selection_paint; // the selection highlight as painted
    VpHighlight selection_highlight;
    VpHighlight hover_highlight;
    std::vector<std::uint32_t> main_infinite; // construction lines and rays of the main list
    std::vector<GripRef> hot_grips;           // the first is the base grip
    grip_dyn::GripDyn grip_dyn;               // the grip dimension boxes
    // The grip of the last right-click when it offers grip actions: the
    // right-click menu is then the grip menu.
    std::optional<GripRef> grip_menu;
    // The dynamic-block grips of the selection (dyngrips.hpp).
    dyngrips::Cache dyn_cache;
    // The dynamic grip whose drag was started last; kept only while the
    // grip command runs.
    std::optional<dyngrips::GripId> active_dyn_grip;
    // The list grip whose menu is showing, and whether the menu opened in
    // this frame (so that the press that opened it does not close it).
    std::optional<dyngrips::Hit> dyn_menu;
    bool dyn_menu_opened = false;
    bool grip_ran = false; // the grip command ran in the last frame
    std::optional<Bounds2> built_rect;
    std::optional<std::uint64_t> main_mesh_key;
    Vec2 main_mesh_origin;
    // The main list's mesh, waiting for the paint callback to take it.
    std::shared_ptr<gpu::MeshSlot> main_mesh = std::make_shared<gpu::MeshSlot>();
    GpuHighlight hover_gpu;
    GpuHighlight selection_gpu;
    VpContent vp_content;
    DragMesh drag_mesh;
    // The GPU pipelines when they are installed (then `gpu` is true).
    // Without `use_gpu` they are not installed and the toolkit's shapes
    // draw everything, as on a context that lacks what they need.
    std::shared_ptr<gpu::Resources> gpu_resources;
    bool use_gpu = true;
    std::uint64_t mesh_builds = 0; // meshes built on the interface thread
    ListKey list_key;
    std::uint64_t list_generation = 0;
    // The background build of the main list in flight; dropping it cancels it.
    std::optional<rebuild::Job> rebuild_job;
    // The main list kept in the last frame serves the drawing as it stands
    // and the views shown, rather than waiting for a background build.
    bool list_current = false;
    // The last frame showed the main layer's kept picture scaled to a new
    // view while its sharp drawing waits (a zoom), or a kept picture in place
    // of one still being drawn over frames: never settled.
    bool stretched = false;
    // The drawing snapshot the main list was built from, and the one the
    // background build in flight builds from: an edit is told apart from
    // the list's drawing by what the two snapshots share.
    std::shared_ptr<const zendral_model::Drawing> list_drawing;
    std::shared_ptr<const zendral_model::Drawing> job_drawing;
    // A small edit of a large model space shown over the kept picture of the
    // main list while the edited drawing's full list is built on a regen
    // thread (never settled): it stands for `key`, patches the list of
    // `generation`, and its erase rectangles only grow until the full list
    // comes, since the picture keeps every patch drawn into it.
    struct EditPatch {
        ListKey key;
        std::uint64_t generation = 0;
        std::vector<Bounds2> rects;
        std::shared_ptr<const gpu::PatchDraw> draw;
    };
    std::optional<EditPatch> edit_patch;
    std::uint64_t patches = 0; // edits shown so
    // An edit too large to patch whose list the regen thread builds, the
    // picture before it shown meanwhile.
    bool edit_waits = false;
    // Every object of the model space moved by `by` since the main mesh
    // `key` was drawn (one move or several in a row, each of all of it):
    // that mesh's whole picture, moved, stands in exactly for the drawing
    // `stands_for` until a picture of its own list is whole. `built` is the
    // area the list of that mesh was built for: nothing from beyond it is in
    // the picture.
    struct MovedPicture {
        std::uint64_t key = 0;
        Vec2 by;
        std::weak_ptr<const zendral_model::Drawing> stands_for;
        Bounds2 built;
    };
    std::optional<MovedPicture> moved;
    // The main view of the last frame, and the scale of the last frame that
    // drew the main mesh sharp, from which a zoom is shown stretched.
    std::optional<ViewMap> main_view_shown;
    std::optional<double> sharp_scale;
    // The main list is a stand-in (rebuild::stand_in) for the list of
    // `list_key`, shown while the full one is built in the background; it
    // never counts as current.
    bool stand_in = false;
    // Model spaces of at least this many entities are first shown from a
    // stand-in list when they come on screen.
    std::size_t stand_in_min = kStandInMin;
    // Highlight items looked up plus primitives meshed in one frame at most.
    std::size_t highlight_frame_work = kHighlightFrameWork;
    // And the time after which a frame starts no further run of that work.
    std::chrono::duration<double, std::milli> highlight_frame_ms{kHighlightFrameMs};
    // The last background build failed: the next list is built at once.
    bool build_here = false;
    // The first list of a model space coming on screen below `stand_in_min`
    // is built on a regen thread too. The frame waits for it at most
    // `first_wait` (a small drawing's list is there well within it, and is
    // shown in this frame), then goes on without it: the drawing is shown
    // from the frame its list comes, which the regen thread's wake brings.
    bool first_aside = true;
    std::chrono::milliseconds first_wait{12};
    // The background build in flight is such a first list: it is installed
    // though no list is shown.
    bool first_job = false;
    // The number of the last frame that drew the drawing (`RawInput::frame`).
    std::uint64_t drawn_frame = 0;
    std::optional<ViewMap> view;
    std::optional<Handle> hover;
    std::optional<Vec2> hover_pos;
    std::optional<Vec2> cursor;
    // The pointer over the view in this frame, where the drawn cursor goes.
    std::optional<Vec2> crosshair_at;
    std::optional<SnapCycle> snap_cycle;
    // The object snap under the cursor at a point prompt: the marker drawn
    // and the hit a click takes.
    std::optional<zendral_engine::SnapHit> pending_snap;
    // Or the tracking paths the effective point lies on, drawn with their label.
    std::optional<zendral_engine::snap::tracking::Track> pending_track;
    // The last cursor snapping waits for the pointer to rest: another frame
    // is due shortly.
    bool snap_repaint = false;
    bool gpu = false;
    double build_ms = 0.0;
    double mesh_ms = 0.0;
    double draw_ms = 0.0;
    bool shown = false;
    Rect rect;
    bool panning = false;
    Vec2 pan_last;
    bool trackpad = false;
    // The zoom gesture still being handed out over the next frames while
    // animations are on.
    animation::ZoomSmoother zoom_smoother;
    bool zoom_extents_pending = false;
    bool window_drag = false;
    bool modified_right_click = false;
    bool tab_pressed = false;
    bool widget_dragging = false; // the widget was dragged with the primary button last frame
    // Whether the primary button last went down where the canvas takes the
    // pointer; a release after a press on something drawn over the canvas
    // (a label, an editor) is no click of the canvas's.
    bool primary_press_here = true;
    // The grip command of the engine; empty until grip editing is there.
    GripEditStart start_grip_edit;
    // What the dynamic-block grips are read and dragged through; empty
    // services show no dynamic grips.
    dyngrips::Services dyn_services;
    // The comparison overlay's lists (canvas_compare.hpp); made on first use.
    std::shared_ptr<compare::Cache> compare_cache;

    // Makes a finished build the current main list.
    void install(const ListKey& key, std::optional<Bounds2> built, rebuild::Built result);
};

// What a click on a grip does to the hot grips; without `adding` it starts
// grip editing at all of them.
void click_grip(CanvasState& state, zendral_engine::Session& session, GripRef grip, bool adding);

// The point the running command gets for a world point under the pointer:
// while a prompt asks for a point, and no selection window is dragged, the
// cursor snapped by the session (object snap, lattice, ortho), with its hit
// kept in `pending_snap`; otherwise the world point itself. `scale` is in
// screen points per world unit.
Vec2 effective_point(CanvasState& state, zendral_engine::Session& session, Vec2 world, double scale,
                     const PointerFrame& pointer);

// Zoom and pan of one frame: trackpad pan, wheel zoom, middle-button pan and
// middle double-click; `hovered` is the canvas's hover state.
void zoom_and_pan(CanvasState& state, zendral_engine::Session& session, const ViewMap& view,
                  const PointerFrame& pointer, std::span<const InputEvent> events, bool hovered);

// The frame's input as the zoom of gestures reads it: wheel events in
// points, in the move phase, the logical command key being Ctrl.
animation::FrameInput gesture_input(std::span<const InputEvent> events, float screen_height);

// Gesture zoom of one frame: a pinch, or the wheel turned with the zoom
// modifier held, zooms about the pointer while hovered; with `smooth`
// (animations in effect) it is spread over the next frames. True while more
// is to come, so that the caller asks for another frame.
bool gesture_zoom(CanvasState& state, zendral_engine::Session& session, const Rect& view_rect,
                  const PointerFrame& pointer, std::span<const InputEvent> events, bool hovered,
                  bool smooth);

// A primary click outside the view rectangle on another tile makes that
// tile current (an error is echoed). True when the click went to a tile: the
// canvas then repaints and is done for the frame. `over_canvas`: the pointer
// is on the canvas widget and not on what is drawn over it.
bool tile_click(zendral_engine::Session& session, std::span<const ModelTile> tiles,
                std::span<const Rect> rects, const Rect& view_rect, const PointerFrame& pointer,
                bool over_canvas);

// What the dynamic-input boxes and grip dimensions, typed at the command
// line, add to the canvas's cursor and clicks. The canvas fills it from the
// application; an empty hook does nothing.
struct DynHooks {
    // The point typed values hold the snapped cursor to; none leaves it. A
    // held point drops the pending snap.
    std::function<std::optional<Vec2>(Vec2 point)> hold;
    bool options_shown = false; // the prompt's keyword boxes are shown
    bool text_empty = true;     // nothing is typed into the boxes
    // A click at a screen point while the keyword boxes are shown: true when
    // it picked a box's keyword; otherwise the boxes are removed.
    std::function<bool(Vec2 pointer)> click_options;
    // Clears the typed text when it reads as a value (a click gives the
    // cursor point instead).
    std::function<void()> clear_value;
};

// Double-clicks, clicks, the window selection by dragging, the cursor point
// and the hover preview of one frame; `paper` maps the layout's sheet. True
// when a double-click switched spaces and the canvas is done for the frame.
bool pointer_actions(CanvasState& state, zendral_engine::Session& session, const ViewMap& view,
                     const ViewMap& paper, const PointerFrame& pointer, bool hovered,
                     const DynHooks& dyn = {});

// --- Display-list upkeep ---

// floor(log2(world units per screen point)), 0 for a non-number.
std::int32_t detail_level(double units_per_point);

// Keep the list; build the full list at once; build it in the background
// while the list on screen stays; or show a stand-in list at once and build
// the full one in the background.
enum class Rebuild : std::uint8_t { Keep, Foreground, Background, StandIn };
// Whether the stored list still serves the key and the visible area.
// `model_entities`: the entity count of the model space the key shows, 0
// for a layout. A drawing that comes on screen (no list yet, or another
// document's) with at least `state.stand_in_min` of them is shown from a
// stand-in first, unless the last background build failed. A stand-in is
// never kept: its own key waits for the full list in the background.
Rebuild decide(const CanvasState& state, const ListKey& key, const Bounds2& visible,
               std::size_t model_entities = 0);

// The area a list is built for: each visible view grown by half its larger
// side; none (the whole space) when a view is empty or not finite.
std::optional<Bounds2> build_area(std::span<const std::pair<Bounds2, double>> views);

// How far the mesh of a list built for `key` and `area` may be simplified:
// specks one point wide at the finest level the list serves, so that what
// is under a point in every view it is drawn at becomes one speck per
// point, and nothing outside the area the list serves.
gpu::MeshDetail mesh_detail(const ListKey& key, const std::optional<Bounds2>& area);

// Whether the canvas clips to polygons: its GPU pipelines are installed on
// a target with a stencil.
bool can_clip(const CanvasState& state);

// A viewport's view set in one step (a scale picked from a list) rather
// than moved by a gesture: nothing more is coming to wait for, so the next
// frame draws the viewport at its new view rather than the old picture
// scaled, and the frame is asked for at once.
void viewport_view_set(CanvasState& state);

// Brings the separately drawn viewport content up to date for the sheet's
// mapping at `now_ms` (milliseconds) and sets its draw transform: the content
// is kept, scaled and shifted, while the viewport's scale stays within a
// factor of two of the one it was built for and its visible area inside the
// one built, until the view has rested for 150 milliseconds. Returns, while
// a scaled content waits for the view to rest, after how many milliseconds
// to look again.
std::optional<double> keep_viewport_content(CanvasState& state,
                                            const zendral_engine::Session& session,
                                            const SplitViewport& split, const ViewMap& paper,
                                            double now_ms);

// Brings the drag mesh up to date for the dragged handles: rebuilt only when
// the list key, the detail of `scale` (points per unit), the background, the
// handles or the transparency display change. True when it was rebuilt.
bool keep_drag_mesh(CanvasState& state, const zendral_model::Drawing& drawing,
                    std::span<const Handle> handles, bool clipboard, double scale,
                    std::array<std::uint8_t, 3> background, bool transparency);

// Brings the main list up to date for this frame's views: takes a finished
// background build, keeps the list, starts a background build for a view-only
// change, shows a stand-in for a large drawing that comes on screen while its
// full list is built in the background, or builds at once. `mesh` asks background builds for the main mesh
// too (with the GPU pipelines). `list_current` then says whether the list
// serves these views, rather than standing in while a build runs.
void keep_list(CanvasState& state, const zendral_engine::Session& session,
               std::span<const std::pair<Bounds2, double>> views,
               std::optional<rebuild::MeshRequest> mesh = std::nullopt);

// --- The widget ---

// Draws the canvas into the space left in the current toolkit window.
void show(CadApp& app, Frame& frame);

} // namespace canvas
} // namespace zendral_ui
