// The canvas widget: lays out the view, reads the frame's pointer state from
// the toolkit, hands it to the canvas logic, keeps the display list and
// draws it through the GPU pipelines, or with the toolkit's draw lists
// without them.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <tbb/parallel_for.h>

#include "../menus/menu_popup.hpp"
#include "canvas/canvas_blockedit.hpp"
#include "canvas/canvas_compare.hpp"
#include "canvas/canvas_dyninput.hpp"
#include "canvas/dyngrips.hpp"
#include "canvas/dyninput.hpp"
#include "canvas/grip_dyn.hpp"
#include "canvas/viewcube.hpp"
#include "canvas_paint.hpp"
#include "dialogs/hatchdlg.hpp"
#include "menus/context_menu.hpp"
#include "same_handles.hpp"
#include "siphash.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/canvas/canvas_overlays.hpp"
#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/parametric/parametric_overlay.hpp"

namespace zendral_ui::canvas {

namespace {

using zendral_engine::DocState;
using zendral_engine::Session;

// The viewport's view and visual style, in the interface language.
std::string view_label() {
    return "+  |  " + std::string(i18n::t("Top")) + "  |  " + std::string(i18n::t("2D Wireframe"));
}

// Seconds until the next frame while a snap acquisition waits for the
// pointer to rest.
constexpr double kSnapRepaint = 0.1;

// The snap marker's size in pixels as screen points.
float marker_points(float pixels, float pixels_per_point) {
    return std::isfinite(pixels_per_point) && pixels_per_point > 0.0f ? pixels / pixels_per_point
                                                                      : pixels;
}

std::array<std::uint8_t, 3> rgb_of(Color32 c) {
    return {c.r, c.g, c.b};
}

PointerFrame read_pointer(const Frame& frame, CanvasState& state) {
    const ImGuiIO& io = ImGui::GetIO();
    PointerFrame p;
    if (ImGui::IsMousePosValid()) p.pos = Vec2{io.MousePos.x, io.MousePos.y};
    p.mods = Modifiers{io.KeyCtrl, io.KeyShift, io.KeyAlt, io.KeySuper};
    p.middle_down = io.MouseDown[ImGuiMouseButton_Middle];
    p.middle_pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Middle);
    p.primary_down = io.MouseDown[ImGuiMouseButton_Left];
    const float threshold = io.MouseDragThreshold * io.MouseDragThreshold;
    p.primary_click = ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
                      io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < threshold;
    p.secondary_click = ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
                        io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Right] < threshold;
    p.primary_double = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    p.middle_double = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Middle);
    p.focused = frame.input.focused;
    p.time = frame.input.time;
    if (ImGui::IsMousePosValid() && ImGui::IsMousePosValid(&io.MousePosPrev)) {
        p.delta = Vec2{io.MouseDelta.x, io.MouseDelta.y};
    }
    if (p.primary_down || ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        p.press_origin = Vec2{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
    }
    p.widget_hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    const bool dragging = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
    p.drag_started = dragging && !state.widget_dragging;
    p.dragged = dragging;
    p.drag_stopped = state.widget_dragging && !dragging;
    p.drag_stopped_primary = p.drag_stopped && ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    state.widget_dragging = dragging;
    for (const InputEvent& e : frame.input.events) {
        const auto* b = std::get_if<PointerButton>(&e);
        if (b != nullptr && b->button == Button::Primary && !b->pressed) {
            p.primary_releases.push_back(b->pos);
        }
    }
    return p;
}

void paint_sheet(Shapes& out, const ViewMap& paper, const zendral_render::paper::Sheet& sheet,
                 const theme::Tokens& t) {
    const Rect& r = paper.rect;
    out.push_back(FilledRect{{r.min_x, r.min_y}, {r.max_x, r.max_y}, Color32{80, 87, 99, 255}});
    const Vec2 a = paper.to_screen({0.0, sheet.size.y});
    const Vec2 b = paper.to_screen({sheet.size.x, 0.0});
    out.push_back(FilledRect{a + Vec2{5, 5}, b + Vec2{5, 5}, Color32{0, 0, 0, 110}});
    out.push_back(FilledRect{a, b, t.paper_bg});
    const Bounds2& pr = sheet.printable;
    std::vector<Vec2> outline = {paper.to_screen(pr.min), paper.to_screen({pr.max.x, pr.min.y}),
                                 paper.to_screen(pr.max), paper.to_screen({pr.min.x, pr.max.y}),
                                 paper.to_screen(pr.min)};
    // Dashed only near the canvas: zoomed into a sheet, its outline runs on
    // for thousands of dashes nobody sees, each one a path to draw.
    dashed_path(out, outline, 4.0, 4.0, 1.0f, Color32{150, 150, 150, 255}, &r);
}

std::uint64_t hashed_identity(std::uint64_t generation, std::span<const Handle> handles) {
    // A selection of a large drawing is hashed in blocks on every core, and
    // the name made from the blocks' hashes in order.
    constexpr std::size_t kBlock = 65536;
    if (handles.size() <= kBlock) {
        auto h = detail::sip_key(2 + handles.size());
        h.u64(generation).u64(handles.size());
        for (const Handle hd : handles) h.u64(hd.value);
        return h.finish();
    }
    std::vector<std::uint64_t> blocks((handles.size() + kBlock - 1) / kBlock);
    tbb::parallel_for(std::size_t{0}, blocks.size(), [&](std::size_t b) {
        const std::span<const Handle> part =
            handles.subspan(b * kBlock, std::min(kBlock, handles.size() - b * kBlock));
        auto h = detail::sip_key(part.size());
        for (const Handle hd : part) h.u64(hd.value);
        blocks[b] = h.finish();
    });
    auto h = detail::sip_key(2 + blocks.size());
    h.u64(generation).u64(handles.size());
    for (const std::uint64_t b : blocks) h.u64(b);
    return h.finish();
}

// Names the highlight of these entities in the main list of a generation.
// The name of a large selection is kept with a copy of it: a frame that
// shows the same selection compares it instead of hashing every handle
// again, which for all of a large drawing took a good part of each frame.
std::uint64_t highlight_identity(std::uint64_t generation, std::span<const Handle> handles) {
    constexpr std::size_t kKeptFrom = 4096;
    if (handles.size() < kKeptFrom) return hashed_identity(generation, handles);
    struct Kept {
        std::uint64_t generation = 0;
        std::vector<Handle> handles;
        std::uint64_t identity = 0;
    };
    static Kept kept;
    if (kept.handles.empty() || kept.generation != generation ||
        !same_handles(kept.handles, handles)) {
        kept.identity = hashed_identity(generation, handles);
        kept.generation = generation;
        kept.handles.assign(handles.begin(), handles.end());
    }
    return kept.identity;
}

} // namespace

ViewMap paper_map(const DocState& doc, const Rect& rect) {
    zendral_engine::View v = zendral_engine::kDefaultView;
    if (doc.layout) {
        for (const auto& [space, stored] : doc.views) {
            const std::string* l = space.layout();
            if (l != nullptr && *l == *doc.layout) v = stored;
        }
    }
    return ViewMap{rect, v.center, rect.height() / std::max(v.height, 1e-12)};
}

namespace {

cmdline::Rect to_cmdline(const Rect& r) {
    return {r.min_x, r.min_y, r.max_x, r.max_y};
}

// Whether the command line, when shown, takes the pointer at this point.
bool command_line_takes(CadApp& app, const Rect& canvas_rect, Vec2 p) {
    return app.ui_state.showCommandLine && cmdline::takes_pointer(app, to_cmdline(canvas_rect), p);
}

// How far the command line reaches up into the view from its bottom edge:
// fits of the drawing keep clear of it.
double bottom_overlay(CadApp& app, const Rect& canvas_rect, const Rect& view_rect) {
    if (!app.ui_state.showCommandLine) return 0.0;
    const double top = cmdline::panel_top(app, to_cmdline(canvas_rect));
    return std::clamp(view_rect.max_y - top, 0.0, std::max<double>(view_rect.height(), 0.0));
}

// Right-clicks: during a command a quick one is Enter and a held one opens
// the command menu; Shift or Ctrl asks for the object-snap menu; otherwise
// the idle menu opens.
// The grip menu of the grip recorded at the right-click, in its popup; a
// choice starts grip editing there.
void show_grip_menu(CadApp& app, bool open_now) {
    constexpr const char* kGripMenu = "zd_grip_menu";
    if (open_now) ImGui::OpenPopup(kGripMenu);
    if (!app.canvas.grip_menu || !menu_popup::begin(kGripMenu)) return;
    const GripRef grip = *app.canvas.grip_menu;
    std::uint8_t choice = kGripMenuNothing;
    grip_menu(grip_actions_at(app.session, grip), choice);
    ImGui::EndPopup();
    if (choice == kGripMenuNothing) return;
    app.canvas.grip_menu.reset();
    choose_grip_entry(app.canvas, app.session, grip, choice);
}

// Right-clicks: during a command a quick one is Enter and a held one opens
// the command menu; Shift or Ctrl asks for the object-snap menu; on a grip
// that offers actions the grip menu opens; otherwise the idle menu.
void right_click(CadApp& app, const std::vector<InputEvent>& events, bool hovered,
                 bool secondary_click, const Modifiers& mods,
                 std::optional<Vec2> pointer = std::nullopt) {
    // Taken before Enter may end the command, so that the same click does not
    // also open the idle menu.
    const bool busy = context_menu::in_prompt(app);
    if (secondary_click && hovered) app.snap_menu = mods.shift || mods.ctrl;
    if (!busy && secondary_click && hovered && !app.snap_menu) {
        app.canvas.grip_menu.reset();
        if (app.canvas.view) {
            const auto g = grip_at(app.session, *app.canvas.view, pointer);
            if (g && !grip_actions_at(app.session, *g).empty()) app.canvas.grip_menu = g;
        }
    }
    if (context_menu::in_command(app, hovered, secondary_click, events)) {
        (void)app.session.input(zendral_engine::Input{zendral_engine::Input::Enter{}});
    }
    // The open list menu of a dynamic grip, before the context menus.
    if (app.canvas.view) dyngrips::menu(app, *app.canvas.view);
    if (!busy && !app.snap_menu && app.canvas.grip_menu) {
        show_grip_menu(app, secondary_click && hovered);
    } else if (!busy || app.snap_menu) {
        context_menu::show(app, secondary_click && hovered);
    }
}

// The right-click state of a frame without a drawing: the canvas widget is
// the last item.
void right_click_without_drawing(CadApp& app, const std::vector<InputEvent>& events,
                                  const Rect& canvas_rect) {
    const ImGuiIO& io = ImGui::GetIO();
    const float threshold = io.MouseDragThreshold * io.MouseDragThreshold;
    const bool secondary = ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
                           io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Right] < threshold;
    const Vec2 at{io.MousePos.x, io.MousePos.y};
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                         ImGui::IsMousePosValid() && canvas_rect.contains(at) &&
                         !command_line_takes(app, canvas_rect, at);
    right_click(app, events, hovered, secondary,
                Modifiers{io.KeyCtrl, io.KeyShift, io.KeyAlt, io.KeySuper});
}

// The command line's dynamic-input boxes and grip dimensions as the canvas's
// cursor and clicks meet them.
DynHooks dyn_hooks(CadApp& app) {
    DynHooks h;
    // Typed dynamic-input values, then typed grip dimensions, hold the cursor.
    h.hold = [&app](Vec2 p) -> std::optional<Vec2> {
        std::optional<Vec2> held;
        if (const std::optional<cmdline::DynFrame> f = cmdline::dyn_frame(app)) {
            const auto values = dyninput::parse(app.cmdline.buffer, *f);
            if (values && values->first_locked) {
                p = dyninput::constrain(*values, *f, app.cmdline.second_locked(), p);
                held = p;
            }
        }
        if (const std::optional<Vec2> g = grip_dyn::constrain(app, p)) held = g;
        return held;
    };
    h.options_shown = !app.cmdline.option_rects.empty();
    h.text_empty = app.cmdline.buffer.empty();
    h.click_options = [&app](Vec2 pointer) {
        cmdline::CmdLine& line = app.cmdline;
        for (const auto& [rect, keyword] : line.option_rects) {
            if (!rect.contains(pointer)) continue;
            const std::string picked = keyword;
            line.option_rects.clear();
            cmdline::pick_option(app, picked);
            return true;
        }
        line.option_rects.clear();
        line.options.reset();
        return false;
    };
    h.clear_value = [&app] {
        const std::optional<cmdline::DynFrame> f = cmdline::dyn_frame(app);
        if (f && dyninput::parse(app.cmdline.buffer, *f)) app.cmdline.buffer.clear();
    };
    return h;
}

// Where the frame's views lie: the model tiles, their rectangles, and the
// current tile's rectangle, the one the drawing and its input use.
struct SpaceLayout {
    std::vector<ModelTile> tiles;
    std::vector<Rect> rects;
    Rect view_rect;
};

// Lays the tiles out, takes the canvas widget and tells the session the
// view's size; a zoom to the extents asked for before runs now.
SpaceLayout claim_canvas(CadApp& app, const Rect& canvas_rect) {
    Session& session = app.session;
    CanvasState& state = app.canvas;
    SpaceLayout lay;
    lay.tiles = session.model_tiles();
    lay.rects = tile_rects(canvas_rect, lay.tiles);
    lay.view_rect = canvas_rect;
    for (std::size_t i = 0; i < lay.tiles.size(); ++i) {
        if (lay.tiles[i].current) {
            lay.view_rect = lay.rects[i];
            break;
        }
    }

    ImGui::InvisibleButton("canvas", ImVec2(canvas_rect.width(), canvas_rect.height()),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle |
                               ImGuiButtonFlags_AllowItemOverlap);
    // The command line and the overlays drawn later over the canvas take the
    // pointer where they are (the toolkit decides from the frame before).
    ImGui::SetItemAllowOverlap();
    state.shown = true;
    state.rect = lay.view_rect;
    session.canvas_size = {std::max<double>(lay.view_rect.width(), 1.0),
                           std::max<double>(lay.view_rect.height(), 1.0)};
    session.canvas_bottom_overlay = bottom_overlay(app, canvas_rect, lay.view_rect);
    if (state.zoom_extents_pending) {
        state.zoom_extents_pending = false;
        (void)session.zoom_extents();
    }
    return lay;
}

// The current view and the frame's pointer as the canvas sees them.
struct SpacePointer {
    ViewMap view;
    PointerFrame pointer;
    bool over_canvas = false; // over the canvas and none of its overlays
    bool hovered = false;     // and inside the current tile
};

// Reads the pointer and decides whether the canvas has it: a release counts
// as a click only where its press was on the canvas.
SpacePointer read_space_pointer(CadApp& app, Frame& frame, const Rect& canvas_rect,
                                const SpaceLayout& lay) {
    Session& session = app.session;
    CanvasState& state = app.canvas;
    SpacePointer in;
    in.view = ViewMap::of_view(lay.view_rect, session.docs[session.current].view());
    state.view = in.view;
    in.pointer = read_pointer(frame, state);
    PointerFrame& pointer = in.pointer;
    in.over_canvas = pointer.widget_hovered && pointer.pos &&
                     !command_line_takes(app, canvas_rect, *pointer.pos) &&
                     !viewcube::takes_pointer(app, canvas_rect, *pointer.pos) &&
                     !parametric::takes_pointer(app, *pointer.pos);
    in.hovered = in.over_canvas && lay.view_rect.contains(*pointer.pos);
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) state.primary_press_here = in.over_canvas;
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        if (!state.primary_press_here) {
            pointer.primary_click = false;
            pointer.primary_releases.clear();
        }
        state.primary_press_here = true;
    }
    if (in.hovered) state.crosshair_at = pointer.pos;
    return in;
}

// Zooms, pans and picks the tile the pointer asks for, then shows this
// frame's view at once; true where the canvas is done for the frame.
bool navigate(CadApp& app, Frame& frame, const SpaceLayout& lay, SpacePointer& in) {
    Session& session = app.session;
    CanvasState& state = app.canvas;
    zoom_and_pan(state, session, in.view, in.pointer, frame.input.events, in.hovered);
    if (gesture_zoom(state, session, lay.view_rect, in.pointer, frame.input.events, in.hovered,
                     animation::enabled(app.ui_state.animations, app.system_animations))) {
        frame.request_repaint();
    }
    if (!session.has_document()) return true;
    if (tile_click(session, lay.tiles, lay.rects, lay.view_rect, in.pointer, in.over_canvas)) {
        frame.request_repaint();
        return true;
    }
    // Show this frame's zoom and pan at once.
    in.view = ViewMap::of_view(lay.view_rect, session.docs[session.current].view());
    state.view = in.view;
    return false;
}

// A double-click on a hatch edits it in the hatch dialog; true when it did.
bool edit_hatch_on_double_click(CadApp& app, Frame& frame, const SpacePointer& in) {
    Session& session = app.session;
    CanvasState& state = app.canvas;
    if (in.hovered && in.pointer.primary_double && !session.running && state.hover) {
        const zendral_model::EntityPtr* e = session.docs[session.current].drawing->entity(*state.hover);
        if (e != nullptr && (*e)->kind.get<zendral_model::Hatch>() != nullptr) {
            session.window_corner.reset();
            session.set_selection({*state.hover});
            hatchdlg::open_edit(app);
            frame.request_repaint();
            return true;
        }
    }
    return false;
}

// Picks, drags and clicks of the pointer on the drawing; true where one of
// them ends the canvas's frame.
bool act_on_pointer(CadApp& app, Frame& frame, const SpacePointer& in, const Rect& view_rect) {
    Session& session = app.session;
    CanvasState& state = app.canvas;
    const DocState& d = session.docs[session.current];
    const bool vp_active = d.layout && d.active_viewport_data();
    const ViewMap sheet = vp_active ? paper_map(d, view_rect) : in.view;
    if (pointer_actions(state, session, in.view, sheet, in.pointer, in.hovered, dyn_hooks(app))) {
        frame.request_repaint();
        return true;
    }
    // A dwell acquisition completes while the pointer rests.
    if (state.snap_repaint) frame.request_repaint(kSnapRepaint);
    return false;
}

// What the layers of the canvas's picture share while they are drawn.
struct SpacePaint {
    ImDrawList* dl = nullptr;
    Shapes shapes; // drawn at the next `paint`, over what came before
    std::optional<std::pair<zendral_model::Handle, zendral_model::Viewport>> active_vp;
    ViewMap paper; // the sheet's mapping on a layout, else the view
    std::array<std::uint8_t, 3> background{};
    bool gpu_on = false;
};

// Clips to the canvas, keeps the display list for every view shown and lays
// the background, the block editor's wash and the grid.
SpacePaint begin_paint(CadApp& app, const Rect& canvas_rect, const SpaceLayout& lay,
                       const ViewMap& view, const DocState& doc, const theme::Tokens& tokens) {
    Session& session = app.session;
    CanvasState& state = app.canvas;
    const Rect& view_rect = lay.view_rect;
    SpacePaint p;
    p.dl = ImGui::GetWindowDrawList();
    p.dl->PushClipRect(ImVec2(canvas_rect.min_x, canvas_rect.min_y),
                       ImVec2(canvas_rect.max_x, canvas_rect.max_y), true);
    p.shapes.push_back(FilledRect{
        {view_rect.min_x, view_rect.min_y}, {view_rect.max_x, view_rect.max_y}, tokens.model_bg});

    std::vector<std::pair<Bounds2, double>> views{{view.visible(), 1.0 / view.scale}};
    for (std::size_t i = 0; i < lay.tiles.size(); ++i) {
        if (lay.tiles[i].current || lay.rects[i].width() < 1.0f || lay.rects[i].height() < 1.0f)
            continue;
        const ViewMap tv = ViewMap::of_view(lay.rects[i], tile_view(lay.tiles[i]));
        views.emplace_back(tv.visible(), 1.0 / tv.scale);
    }
    p.active_vp = doc.layout ? doc.active_viewport_data() : std::nullopt;
    p.paper = p.active_vp ? paper_map(doc, view_rect) : view;
    // With the GPU pipelines a background build brings the main mesh along.
    std::optional<rebuild::MeshRequest> mesh_request;
    if (state.gpu && state.gpu_resources) {
        mesh_request = rebuild::MeshRequest{
            p.paper.center, p.paper.rect.height() / std::max(p.paper.scale, 1e-300),
            rgb_of(tokens.model_bg), rgb_of(tokens.paper_bg), session.settings.lwdisplay};
    }
    keep_list(state, session, views, mesh_request);
    // The grid lies under the drawing in model space, not on a layout's sheet;
    // the block editor's wash lies under the grid.
    if (!(state.main_list && state.main_list->sheet)) {
        blockedit::wash(app, p.shapes, view_rect);
        draw_grid(p.shapes, session, view, tokens);
    }
    return p;
}

// The drawing itself: a layout's sheet, the active viewport's content and
// the main list, from the GPU's mesh or the toolkit's kept paint, then the
// active viewport's frame.
void draw_picture(CadApp& app, Frame& frame, SpacePaint& p, const DocState& doc,
                  const theme::Tokens& tokens) {
    Session& session = app.session;
    CanvasState& state = app.canvas;
    ImDrawList* dl = p.dl;
    p.background = rgb_of(tokens.model_bg);
    p.gpu_on = state.gpu && state.gpu_resources != nullptr;
    if (p.gpu_on) gpu::begin_frame(*state.gpu_resources);
    state.stretched = false;
    const std::optional<SplitViewport> split =
        p.active_vp ? split_viewport(doc, can_clip(state)) : std::nullopt;
    if (!split && (state.vp_content.list || state.vp_content.mask_key)) state.vp_content = {};
    if (state.main_list) {
        const DisplayList& list = *state.main_list;
        if (list.sheet) {
            paint_sheet(p.shapes, p.paper, *list.sheet, tokens);
            p.background = rgb_of(tokens.paper_bg);
        }
        paint(dl, p.shapes);
        p.shapes.clear();
        // The active viewport's content, drawn apart from the sheet, lies
        // under the sheet's own entities.
        if (split) {
            const double now_ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count();
            if (const auto again = keep_viewport_content(state, session, *split, p.paper, now_ms)) {
                frame.request_repaint(*again / 1000.0);
            }
            draw_viewport_content(dl, state, *split, p.paper, p.background,
                                  session.settings.lwdisplay);
        }
        // With the GPU pipelines the main list is drawn from its mesh, which
        // stays on the GPU while only the view moves. Without them the
        // toolkit draws it, from what was painted before while neither list
        // nor view changed.
        if (p.gpu_on) {
            draw_main_gpu(dl, state, p.paper, p.background, session.settings.lwdisplay);
        } else {
            if (state.list_paints.empty()) state.list_paints.resize(1);
            paint_list(dl, state.list_paints[0], p.paper, list, state.list_generation,
                       state.main_boxes.of(state.list_generation, list), p.background,
                       session.settings.lwdisplay);
        }
        // A viewport's content scaled from the view it was built for stands
        // in for its sharp drawing as a zoomed main picture does.
        const auto& shown = state.vp_content.transform;
        if (split && state.vp_content.list && shown && std::abs(shown->first - 1.0) > 1e-9) {
            state.stretched = true;
        }
    }
    state.drawn_frame = frame.input.frame;
    if (p.active_vp) {
        const zendral_model::Viewport& v = p.active_vp->second;
        const Vec2 c{v.center.x, v.center.y};
        const Vec2 a = p.paper.to_screen(c + Vec2{-v.width / 2, v.height / 2});
        const Vec2 b = p.paper.to_screen(c + Vec2{v.width / 2, -v.height / 2});
        p.shapes.push_back(
            Path{{a, {b.x, a.y}, b, {a.x, b.y}}, 3.0f, Color32{42, 42, 42, 255}, true});
    }
}

// Hover and selection highlights: from lists of their own through an active
// viewport, else from the main list's primitives of those handles.
void draw_highlights(CadApp& app, SpacePaint& p, const DocState& doc, const ViewMap& view,
                     const theme::Tokens& tokens) {
    Session& session = app.session;
    CanvasState& state = app.canvas;
    ImDrawList* dl = p.dl;
    const bool gpu_on = p.gpu_on;
    const zendral_engine::Settings& set = session.settings;
    const std::vector<Handle>& selection = doc.selection;
    const bool hover_shown = state.hover && std::find(selection.begin(), selection.end(),
                                                      *state.hover) == selection.end();
    const float hover_width = set.previeweffect == 0 ? 1.0f : 2.0f;
    const bool hover_dashed = set.previeweffect != 1;
    const bool sel_dashed = set.selectioneffect == 0;
    // Highlights are kept painted like the list: a large selection costs
    // nothing per primitive while it and the view stay the same.
    paint(dl, p.shapes);
    p.shapes.clear();
    if (p.active_vp) {
        const std::vector<Handle> hover_handles =
            hover_shown ? std::vector<Handle>{*state.hover} : std::vector<Handle>{};
        state.hover_highlight.update(doc, hover_handles, view.scale);
        state.selection_highlight.update(doc, set.highlight ? selection : std::vector<Handle>{},
                                         view.scale);
        const auto all = [](const DisplayList& l) {
            return [&l] {
                std::vector<std::uint32_t> idx(l.prims.size());
                for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<std::uint32_t>(i);
                return idx;
            };
        };
        const HighlightIndices all_from = [](std::size_t from, std::size_t count) {
            std::vector<std::uint32_t> idx(count);
            for (std::size_t i = 0; i < count; ++i) idx[i] = static_cast<std::uint32_t>(from + i);
            return idx;
        };
        // A list of its own is named by its generation, kept apart from the
        // main list's handle sets by the highest bit.
        constexpr std::uint64_t kOwnList = std::uint64_t{1} << 63;
        if (gpu_on) {
            draw_highlight_gpu(dl, state, state.hover_gpu, gpu::kHoverLayer,
                               kOwnList | state.hover_highlight.generation, view,
                               state.hover_highlight.list,
                               state.hover_highlight.list.prims.size(), all_from,
                               tokens.ucs_icon, hover_width, hover_dashed);
            draw_highlight_gpu(dl, state, state.selection_gpu, gpu::kHighlightLayer,
                               kOwnList | state.selection_highlight.generation, view,
                               state.selection_highlight.list,
                               state.selection_highlight.list.prims.size(), all_from,
                               tokens.selection, 1.5f, sel_dashed);
        } else {
            paint_highlight(dl, state.hover_paint, kOwnList | state.hover_highlight.generation,
                            view, state.hover_highlight.list, all(state.hover_highlight.list), {},
                            tokens.ucs_icon, hover_width, hover_dashed);
            paint_highlight(dl, state.selection_paint,
                            kOwnList | state.selection_highlight.generation, view,
                            state.selection_highlight.list, all(state.selection_highlight.list),
                            {}, tokens.selection, 1.5f, sel_dashed);
        }
    } else if (state.main_list && gpu_on) {
        const DisplayList& list = *state.main_list;
        // The primitives of a run of the handles, looked up a run at a time
        // so that a large selection is found over frames.
        const auto of_handles = [&](std::span<const Handle> handles) -> HighlightIndices {
            return [&state, &list, handles](std::size_t from, std::size_t count) {
                return state.prim_index.prims(state.list_generation, list,
                                              handles.subspan(from, count));
            };
        };
        if (hover_shown) {
            const Handle h[] = {*state.hover};
            draw_highlight_gpu(dl, state, state.hover_gpu, gpu::kHoverLayer,
                               highlight_identity(state.list_generation, h), view, list, 1,
                               of_handles(h), tokens.ucs_icon, hover_width, hover_dashed);
        }
        if (set.highlight && !selection.empty()) {
            draw_highlight_gpu(dl, state, state.selection_gpu, gpu::kHighlightLayer,
                               highlight_identity(state.list_generation, selection), view, list,
                               selection.size(), of_handles(selection), tokens.selection, 1.5f,
                               sel_dashed);
        }
    } else if (state.main_list) {
        const DisplayList& list = *state.main_list;
        const std::span<const Bounds2> boxes = state.main_boxes.of(state.list_generation, list);
        if (hover_shown) {
            const Handle h[] = {*state.hover};
            paint_highlight(
                dl, state.hover_paint, highlight_identity(state.list_generation, h), view, list,
                [&] { return state.prim_index.prims(state.list_generation, list, h); }, boxes,
                tokens.ucs_icon, hover_width, hover_dashed);
        }
        if (set.highlight && !selection.empty()) {
            paint_highlight(
                dl, state.selection_paint, highlight_identity(state.list_generation, selection),
                view, list,
                [&] { return state.prim_index.prims(state.list_generation, list, selection); },
                boxes, tokens.selection, 1.5f, sel_dashed);
        }
    }
}

// The drawing comparison, the block editor and the constraints over the
// drawing and its highlights; false where one of them closed the drawing.
bool draw_overlays(CadApp& app, const SpacePaint& p, const ViewMap& view, const Rect& view_rect) {
    Session& session = app.session;
    ImDrawList* dl = p.dl;
    compare::paint(app, dl, view, view_rect);
    blockedit::paint(app, dl, view, view_rect);
    if (!session.has_document()) return false;
    // The constraints over the drawing, laid out again for each view. Their
    // places are model-space points, so a layout's sheet shows none of them
    // (its active viewport does).
    if (!session.docs[session.current].layout || p.active_vp) {
        parametric::draw_overlay(app, dl, view);
    }
    return session.has_document();
}

// Grips of the selection, then the running command's drag or else its
// preview entities.
void draw_grips_and_preview(CadApp& app, SpacePaint& p, const DocState& doc, const SpacePointer& in,
                            const Rect& view_rect, const theme::Tokens& tokens) {
    Session& session = app.session;
    CanvasState& state = app.canvas;
    ImDrawList* dl = p.dl;
    Shapes& shapes = p.shapes;
    const ViewMap& view = in.view;
    const bool hovered = in.hovered;
    const PointerFrame& pointer = in.pointer;
    const bool gpu_on = p.gpu_on;
    const std::array<std::uint8_t, 3>& background = p.background;
    keep_hot_grips(state, session);
    draw_grips(shapes, session, view, state.hot_grips, hovered ? pointer.pos : std::nullopt,
               tokens);
    if (grips_shown(session)) {
        dyngrips::draw(state, session, shapes, view, view_rect,
                       hovered ? pointer.pos : std::nullopt, tokens);
    }

    // The running command's drag, or else its preview entities.
    const bool dragged =
        gpu_on && draw_drag_gpu(dl, state, session, view, background, shapes);
    if (!dragged && state.cursor && (session.running ||
                         (session.lisp.request_prompt && session.lisp.request_prompt(session)))) {
        const std::vector<zendral_model::Entity> preview = session.preview(*state.cursor);
        if (!preview.empty() && doc.drawing) {
            zendral_render::Options opts;
            opts.tolerance = 0.5 / view.scale;
            opts.min_pattern = 2.0 / view.scale;
            opts.lineweights = false;
            opts.transparency = false;
            const DisplayList pl = zendral_render::build_entities(*doc.drawing, preview, opts);
            draw_list(shapes, view, pl, background, false);
        }
    }
}

// The window being dragged, then the tracking feedback and the object snap
// marker at the cursor, painted with the layers before them.
void draw_cursor_feedback(CadApp& app, const Frame& frame, SpacePaint& p, const SpacePointer& in,
                          const theme::Tokens& tokens) {
    Session& session = app.session;
    CanvasState& state = app.canvas;
    Shapes& shapes = p.shapes;
    const ViewMap& view = in.view;
    if (in.hovered && session.window_corner) {
        draw_window_band(shapes, session, view, *in.pointer.pos, tokens);
    }
    if (state.cursor) {
        const TextMeasure measure = [](std::string_view text, float size) {
            return text_size(text, size);
        };
        draw_tracking(shapes, view, session.tracker.acquired, state.pending_track, tokens,
                      measure);
        if (state.pending_snap) {
            draw_snap(shapes, *state.pending_snap, view,
                      marker_points(app.snap_marker_size, frame.input.pixels_per_point), tokens,
                      measure);
        }
    }

    paint(p.dl, shapes);
    shapes.clear();
}

// The tiles that are not current, each with its own view of the main list,
// then every tile's border, the current one marked.
void draw_other_tiles(CadApp& app, SpacePaint& p, const SpaceLayout& lay,
                      const theme::Tokens& tokens) {
    Session& session = app.session;
    CanvasState& state = app.canvas;
    ImDrawList* dl = p.dl;
    Shapes& shapes = p.shapes;
    const std::vector<ModelTile>& tiles = lay.tiles;
    const std::vector<Rect>& rects = lay.rects;
    const bool gpu_on = p.gpu_on;
    const std::array<std::uint8_t, 3>& background = p.background;
    // Tiles that are not active show the same model list with their own view.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const Rect& r = rects[i];
        if (tiles[i].current || r.width() < 1.0f || r.height() < 1.0f) continue;
        shapes.push_back(FilledRect{{r.min_x, r.min_y}, {r.max_x, r.max_y}, tokens.model_bg});
        const ViewMap tile_map = ViewMap::of_view(r, tile_view(tiles[i]));
        draw_grid(shapes, session, tile_map, tokens);
        dl->PushClipRect(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), true);
        paint(dl, shapes);
        dl->PopClipRect();
        shapes.clear();
        if (state.main_list) {
            if (state.list_paints.size() < tiles.size() + 1) {
                state.list_paints.resize(tiles.size() + 1);
            }
            dl->PushClipRect(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), true);
            if (gpu_on) {
                // The tile shows the main mesh as built for the current view.
                draw_main_gpu(dl, state, tile_map, background, session.settings.lwdisplay, true);
            } else {
                paint_list(dl, state.list_paints[i + 1], tile_map, *state.main_list,
                           state.list_generation,
                           state.main_boxes.of(state.list_generation, *state.main_list),
                           rgb_of(tokens.model_bg), false);
            }
            dl->PopClipRect();
        }
        label(dl, {r.min_x + 10.0, r.min_y + 8.0}, 11.5f, tokens.canvas_text_dim, view_label());
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const Rect& r = rects[i];
        const bool active = tiles[i].current;
        shapes.push_back(
            Path{{{r.min_x, r.min_y}, {r.max_x, r.min_y}, {r.max_x, r.max_y}, {r.min_x, r.max_y}},
                 active ? 2.0f : 1.0f,
                 active ? tokens.accent : tokens.border,
                 true});
    }
    paint(dl, shapes);
}

// The drawing and its input: everything of the frame but the command line.
// Returns early where the canvas is done for the frame.
void draw_space(CadApp& app, Frame& frame, const Rect& canvas_rect) {
    Session& session = app.session;
    CanvasState& state = app.canvas;
    const theme::Tokens tokens = theme::Tokens::get();

    const SpaceLayout lay = claim_canvas(app, canvas_rect);
    if (!session.has_document()) {
        right_click_without_drawing(app, frame.input.events, canvas_rect);
        return;
    }

    SpacePointer in = read_space_pointer(app, frame, canvas_rect, lay);
    if (navigate(app, frame, lay, in)) return;
    if (edit_hatch_on_double_click(app, frame, in)) return;
    if (act_on_pointer(app, frame, in, lay.view_rect)) return;
    right_click(app, frame.input.events, in.hovered, in.pointer.secondary_click, in.pointer.mods,
                in.pointer.pos);

    if (!session.has_document()) return;
    const DocState& doc = session.docs[session.current];

    SpacePaint p = begin_paint(app, canvas_rect, lay, in.view, doc, tokens);
    const auto paint_start = std::chrono::steady_clock::now();
    draw_picture(app, frame, p, doc, tokens);
    draw_highlights(app, p, doc, in.view, tokens);
    state.draw_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - paint_start)
            .count();

    if (!draw_overlays(app, p, in.view, lay.view_rect)) {
        p.dl->PopClipRect();
        return;
    }
    draw_grips_and_preview(app, p, doc, in, lay.view_rect, tokens);
    draw_cursor_feedback(app, frame, p, in, tokens);
    draw_other_tiles(app, p, lay, tokens);
    // The UCS icon, then the view cube in model space, over the drawing.
    viewcube::overlay(app, canvas_rect);
    label(p.dl, {lay.view_rect.min_x + 10.0, lay.view_rect.min_y + 8.0}, 11.5f,
          tokens.canvas_text_dim, view_label());
    p.dl->PopClipRect();
}

// The cursor over the canvas, over everything else the canvas drew: the
// toolkit's pointer gives way to the drawn crosshair unless the system
// cursor is asked for. With dynamic input on, the grip dimensions follow
// it, or, when they show nothing, the dynamic-input tooltip.
void draw_pointer(CadApp& app, Frame& frame, const Rect& canvas_rect) {
    const CanvasState& state = app.canvas;
    if (!state.crosshair_at || !state.view || !app.session.has_document()) return;
    frame.pointer =
        app.ui_state.systemCursor ? Frame::PointerLook::Crosshair : Frame::PointerLook::Hidden;
    const ViewMap& view = *state.view;
    Shapes shapes;
    draw_cursor(shapes, app.session, view, *state.crosshair_at, theme::Tokens::get());
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRect(ImVec2(view.rect.min_x, view.rect.min_y),
                     ImVec2(view.rect.max_x, view.rect.max_y), true);
    paint(dl, shapes);
    dl->PopClipRect();
    if (!app.session.settings.dynmode) return;
    shapes.clear();
    const TextMeasure measure = [](std::string_view text, float size) {
        return text_size(text, size);
    };
    if (!grip_dyn::draw(app, shapes, measure)) {
        dynamic_input(app, shapes, state.crosshair_at, measure);
    }
    dl->PushClipRect(ImVec2(canvas_rect.min_x, canvas_rect.min_y),
                     ImVec2(canvas_rect.max_x, canvas_rect.max_y), true);
    paint(dl, shapes);
    dl->PopClipRect();
}

} // namespace

void show(CadApp& app, Frame& frame) {
    app.canvas.crosshair_at.reset();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const Rect canvas_rect{origin.x, origin.y, origin.x + std::max(avail.x, 1.0f),
                           origin.y + std::max(avail.y, 1.0f)};
    draw_space(app, frame, canvas_rect);

    // The command line reads the frame's keys every frame, also where the
    // canvas stopped early and while the panel is hidden, so typed commands
    // always run; the panel itself only while it is switched on.
    cmdline::keyboard(app, frame);
    if (app.ui_state.showCommandLine) {
        const bool input = std::any_of(
            frame.input.events.begin(), frame.input.events.end(),
            [](const InputEvent& ev) { return !std::holds_alternative<Screenshot>(ev); });
        if (input) app.cmdline.blink_from = ImGui::GetTime();
        cmdline::show(app, to_cmdline(canvas_rect));
        const cmdline::CmdLine& line = app.cmdline;
        const auto blink =
            cmdline::caret_blink(ImGui::GetTime(), line.blink_from, line.blink_seconds);
        if (blink.next) frame.request_repaint(*blink.next);
    }
    draw_pointer(app, frame, canvas_rect);
}

} // namespace zendral_ui::canvas
