// Pointer input on the canvas: zoom and pan, clicks for the running command
// or the selection, the window selection by dragging, the cursor point,
// grips under the pointer and the hover preview.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "canvas/dyngrips.hpp"
#include "zendral_engine/input/pointmod.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/snap/snap.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_render/viewport.hpp"
#include "zendral_ui/canvas/canvas.hpp"

namespace zendral_ui::canvas {

using zendral_engine::EngineResult;
using zendral_engine::Input;
using zendral_engine::Session;

namespace {

// The tracking pick distance, in screen points.
constexpr double kTrackingPick = 6.0;

// realtime_prompt compares this text with the prompt's whole message, so one differing character
// means a drag no longer zooms.
constexpr std::string_view kRealtimeZoom =
    "Drag up to zoom in or down to zoom out; press Esc or Enter to exit";

// A case-sensitive prefix test that catches prompts which accept a point but ask for objects by
// their wording; "Selection" passes as well, "select" does not.
bool begins_with_select(const std::string& message) {
    return message.size() >= 6 && message.compare(0, 6, "Select") == 0;
}

// The current prompt asks for a point, not for a selection.
bool point_prompt(const Session& s) {
    const auto p = s.current_prompt();
    return p && p->accept.point && !p->accept.select && !begins_with_select(p->message);
}

bool realtime_prompt(const Session& s) {
    // rfind with start 0 matches at the beginning of the name, so any command whose name starts
    // with "zoom" passes on to the message test.
    if (!s.running || s.running->name.rfind("zoom", 0) != 0) return false;
    const auto p = s.current_prompt();
    return p && p->message == kRealtimeZoom;
}

// A command runs or a Lisp request waits for input.
bool prompting(const Session& s) {
    return s.running.has_value() || (s.lisp.request_prompt && s.lisp.request_prompt(s));
}

void echo_error(Session& s, const EngineResult<void>& r) {
    if (!r) s.echo(r.error());
}

// Stores a moved view centre when the result is usable.
void store_center(Session& s, Vec2 c) {
    auto st = s.state_mut();
    if (!st) return;
    zendral_engine::DocState& doc = **st;
    const double h = doc.view().height;
    // A non-finite centre, or a height that is zero, negative or non-finite, leaves the stored
    // view as it was, so a bad displacement cannot end up in the document.
    if (!c.is_finite() || !std::isfinite(h) || !(h > 1e-12)) return;
    doc.store_view(zendral_engine::View{c, h});
}

// Pan by a screen displacement; the drawing follows the pointer.
void pan_by(Session& s, const ViewMap& view, Vec2 delta) {
    const auto st = s.state();
    if (!st) return;
    // Centre and height are read from the document, and `view` lends just its rectangle, so a pan
    // builds on a zoom or pan made earlier in the same frame.
    const zendral_engine::View v = (*st)->view();
    const double scale = view.rect.height() / std::max(v.height, 1e-12);
    // Screen y grows downwards and drawing y upwards, hence the opposite signs. With a rectangle
    // 800 points high and a view height of 400 the scale is 2, so a drag of (10, 20) moves the
    // centre by (-5, +10).
    store_center(s, {v.center.x - delta.x / scale, v.center.y + delta.y / scale});
}

// A pending snap takes precedence over `p`, so state.pending_snap must belong to this very point:
// call effective_point first, and clear the snap when something else decides the point.
void give_point(CanvasState& state, Session& s, Vec2 p) {
    if (state.pending_snap) {
        zendral_engine::SnappedClick click;
        click.hit = state.pending_snap;
        click.input = Input{Input::Point{state.pending_snap->point}};
        click.point = state.pending_snap->point;
        echo_error(s, s.input_snapped(std::move(click)));
    } else {
        echo_error(s, s.input(Input{Input::Point{p}}));
    }
}

// Whether a paper point lies inside the active viewport: inside its clip
// outline when it has one, else within its rectangle.
bool inside_viewport(const zendral_engine::DocState& doc, Handle handle,
                     const zendral_model::Viewport& vp, Vec2 p) {
    if (doc.drawing) {
        if (const auto clip = zendral_render::viewport_clip(*doc.drawing, handle, vp)) {
            return clip->contains(p.x, p.y);
        }
    }
    // The edges count as inside: with centre x 100 and width 40, x from 80 to 120 passes. A NaN
    // coordinate fails the test.
    return std::abs(p.x - vp.center.x) <= vp.width / 2 &&
           std::abs(p.y - vp.center.y) <= vp.height / 2;
}

// JSON numbers have no NaN or infinity, so such a coordinate is passed as null.
nlohmann::json coordinate(double v) {
    return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}

} // namespace

// Adds up the vertical turn of the wheel events that carry no modifier. Events with one are
// skipped here, but gesture_input still hands them on together with their modifiers.
float wheel_zoom_points(std::span<const InputEvent> events) {
    double points = 0.0;
    for (const InputEvent& e : events) {
        const auto* w = std::get_if<Wheel>(&e);
        if (w == nullptr || w->mods.ctrl || w->mods.alt || w->mods.shift || w->mods.super) continue;
        points += w->delta.y;
    }
    // A sum that is not finite becomes 0, which zoom_and_pan takes as no turn at all.
    return std::isfinite(points) ? static_cast<float>(points) : 0.0f;
}

// Returns the first grip that matches, in selection order and then grip order, not the nearest
// one. Clicks, drag starts and the right-click menu share this test, so they agree on which grip
// is meant.
std::optional<GripRef> grip_at(const Session& session, const ViewMap& view,
                               std::optional<Vec2> pointer) {
    if (!pointer) return std::nullopt;
    const auto st = session.state();
    if (!st) return std::nullopt;
    const zendral_engine::DocState& doc = **st;
    const zendral_engine::Settings& set = session.settings;
    if (set.grips == 0) return std::nullopt;
    const std::vector<Handle>& sel = doc.selection;
    // With a limit of 100, a selection of 100 still has grips and one of 101 has none; a limit of
    // 0 switches the check off.
    if (set.gripobjlimit > 0 && set.gripobjlimit < sel.size()) return std::nullopt;
    if (!doc.drawing) return std::nullopt;
    const zendral_model::Drawing& d = *doc.drawing;
    // Half the side of the square around a grip, in screen points, so the reach is the same at any
    // zoom: a grip size of 5 accepts a pointer up to 8 points away on each axis.
    const double h = set.gripsize + 3.0;
    // Bounds the work for large selections: grips are looked for on the first 200 selected
    // entities.
    const std::size_t n = std::min<std::size_t>(sel.size(), 200);
    for (std::size_t i = 0; i < n; ++i) {
        const zendral_model::EntityPtr* e = d.entity(sel[i]);
        if (e == nullptr) return std::nullopt;
        const zendral_model::Layer* layer = d.layer((*e)->common.layer);
        // Entities on a locked layer offer no grip; a layer that is not found counts as unlocked.
        if (layer != nullptr && layer->locked) continue;
        const std::vector<Vec2> grips = zendral_model::drawn_grips(**e);
        for (std::size_t g = 0; g < grips.size(); ++g) {
            const Vec2 q = view.to_screen(grips[g]);
            if (std::abs(q.x - pointer->x) <= h && std::abs(q.y - pointer->y) <= h) {
                // The index refers to the order drawn_grips returns, so a GripRef holds its
                // meaning as long as that order does.
                return GripRef{sel[i], g};
            }
        }
    }
    return std::nullopt;
}

// With `adding` the grip is switched in or out of the hot set and no edit starts. Without it the
// edit starts at once, with the clicked grip first in the list.
void click_grip(CanvasState& state, Session& session, GripRef grip, bool adding) {
    auto& hot = state.hot_grips;
    const auto it = std::find(hot.begin(), hot.end(), grip);
    if (adding) {
        if (it != hot.end()) {
            hot.erase(it);
        } else {
            hot.push_back(grip);
        }
        return;
    }
    if (it != hot.end()) {
        // Brings the clicked grip to the front and keeps the order of the others: clicking c in
        // [a, b, c] gives [c, a, b].
        std::rotate(hot.begin(), it, it + 1);
    } else {
        // A plain click on a grip that is not hot drops the earlier hot grips.
        hot = {grip};
    }
    // The result starts out as a failure, so an unset start_grip_edit hook takes the same path as
    // one that fails: the hot grips are cleared and the message is echoed.
    EngineResult<void> r = zendral_base::fail(
        zendral_engine::EngineError::message("grip editing is not available yet"));
    if (state.start_grip_edit) r = state.start_grip_edit(session, hot);
    if (!r) {
        hot.clear();
        session.echo(r.error());
    }
}

// Turns a raw drawing point into the one a click would give, and leaves the snap and tracking
// behind it in `state` for give_point and the drawing code. `scale` is screen points per drawing
// unit.
Vec2 effective_point(CanvasState& state, Session& session, Vec2 world, double scale,
                     const PointerFrame& pointer) {
    // Cleared before the early returns below, so that no snap of an earlier point survives them.
    state.pending_snap.reset();
    state.pending_track.reset();
    state.snap_repaint = false;
    if (!point_prompt(session)) {
        // Acquired points live through the point prompts of one command.
        session.tracker = {};
        return world;
    }
    // The corner of a dragged window follows the bare pointer, without snapping.
    if (state.window_drag) return world;
    // Has a value here, because point_prompt has just returned true for the same prompt.
    const std::optional<zendral_engine::Prompt> prompt = session.current_prompt();
    zendral_engine::CursorQuery query;
    query.base = prompt->base;
    // Screen distances become drawing units: an aperture of 10 points at scale 2 reaches 5 units.
    query.aperture = session.settings.aperture / scale;
    query.pick = kTrackingPick / scale;
    query.time = pointer.time;
    query.allow_deferred = prompt->deferred_snap;
    query.no_ortho = prompt->no_ortho;
    query.acquire_key = pointer.mods.shift;
    zendral_engine::CursorSnap snapped = session.snap_cursor(query, world);

    // Tab steps on through the other snap candidates at the cursor.
    if (snapped.hit && state.snap_cycle && state.snap_cycle->count > 0 && session.has_document()) {
        const zendral_engine::Settings set = session.drafting_settings();
        const std::uint32_t mode =
            set.osmode | (set.osnaphatch ? zendral_engine::snap::kHatches : 0u);
        const std::vector<zendral_engine::SnapHit> candidates =
            zendral_engine::pointmod::snap_candidates(*session.docs[session.current].drawing,
                                                      session.space(), mode, query.base,
                                                      query.allow_deferred, world, query.aperture);
        if (!candidates.empty()) {
            // `count` is the number of Tab presses and wraps around: with three candidates,
            // presses 1, 2 and 3 pick indices 1, 2 and 0.
            snapped.hit = candidates[state.snap_cycle->count % candidates.size()];
            // The point has to follow the exchanged hit, since it is what the caller shows as the
            // cursor.
            snapped.point = snapped.hit->point;
        }
    }
    state.pending_snap = std::move(snapped.hit);
    state.pending_track = std::move(snapped.track);
    state.snap_repaint = snapped.repaint;
    return snapped.point;
}

// The parts run in order on one `view` made before any of them, so the caller must build a new
// ViewMap afterwards.
void zoom_and_pan(CanvasState& state, Session& session, const ViewMap& view,
                  const PointerFrame& pointer, std::span<const InputEvent> events, bool hovered) {
    // The window layer reports wheel turns (a notch is 50 points), never a
    // trackpad's point-precise scrolling, so every wheel event zooms.
    for (const InputEvent& e : events) {
        if (std::holds_alternative<Wheel>(e)) state.trackpad = false;
    }
    if (hovered && state.trackpad && (pointer.scroll.x != 0.0 || pointer.scroll.y != 0.0)) {
        // pan_by expects a screen displacement, so the vertical scroll changes sign.
        pan_by(session, view, {pointer.scroll.x, -pointer.scroll.y});
    }
    const double points = wheel_zoom_points(events);
    if (points != 0.0 && hovered && !state.trackpad && pointer.pos) {
        const double z = std::clamp(static_cast<double>(session.settings.zoomfactor), 3.0, 100.0);
        // The exponential makes equal turns in opposite directions cancel out. With a zoom factor
        // of 60, 50 points give exp(50 / 300), about 1.18, and -50 give its inverse. The clamp to
        // 40 keeps the factor finite.
        const double factor = std::isfinite(points)
                                  ? std::exp(std::clamp(z / 60.0 * points / 300.0, -40.0, 40.0))
                                  : 1.0;
        echo_error(session, session.zoom_about(factor, view.to_world(*pointer.pos)));
    }
    // A pan has to begin with a press over the canvas, but then goes on when the pointer leaves
    // it, as `hovered` is tested just for the start.
    if (pointer.focused && pointer.middle_down) {
        if (state.panning) {
            if (pointer.pos) {
                pan_by(session, view, *pointer.pos - state.pan_last);
                // Moved along every frame, so the next frame pans by the new displacement and not
                // by the whole drag again.
                state.pan_last = *pointer.pos;
            } else {
                // Without a pointer position the pan ends, and a new press is needed to resume it.
                state.panning = false;
            }
        } else if (pointer.middle_pressed && pointer.pos && hovered) {
            state.panning = true;
            state.pan_last = *pointer.pos;
        }
    } else {
        state.panning = false;
    }
    if (pointer.middle_double && hovered) echo_error(session, session.zoom_extents());
    // Realtime zoom: dragging up zooms in while the zoom command asks for it.
    if (pointer.dragged && pointer.primary_down && realtime_prompt(session)) {
        echo_error(session, session.realtime_zoom(pointer.delta.y));
    }
}

// Packs wheel events, modified or not, for the animation code. `command` mirrors Ctrl while
// `mac_cmd` stays false.
animation::FrameInput gesture_input(std::span<const InputEvent> events, float screen_height) {
    animation::FrameInput in;
    in.screen_height = screen_height;
    for (const InputEvent& e : events) {
        const auto* w = std::get_if<Wheel>(&e);
        if (w == nullptr) continue;
        animation::WheelEvent ev;
        ev.unit = animation::WheelUnit::Points;
        ev.dx = static_cast<float>(w->delta.x);
        ev.dy = static_cast<float>(w->delta.y);
        ev.mods = {.alt = w->mods.alt, .ctrl = w->mods.ctrl, .shift = w->mods.shift,
                   .mac_cmd = false, .command = w->mods.ctrl};
        in.events.emplace_back(ev);
    }
    return in;
}

// Returns true while the smoother still has zoom to play out, so that the caller asks for another
// frame; without smoothing it returns false.
bool gesture_zoom(CanvasState& state, Session& session, const Rect& view_rect,
                  const PointerFrame& pointer, std::span<const InputEvent> events, bool hovered,
                  bool smooth) {
    if (!session.has_document()) return false;
    // A function rather than a value, because the view is read once before the zoom and again
    // after it.
    const auto view_of = [&] {
        const zendral_engine::View v = session.docs[session.current].view();
        return animation::ZoomSmoother::View{v.center.x, v.center.y, v.height};
    };
    animation::FrameInput in = gesture_input(events, view_rect.height());
    const animation::InputOptions options;
    if (smooth) {
        // The unsmoothed factor feeds the smoother, and its step must be stored in `in` before
        // zoom_delta is called again with `smooth` set.
        in.smoothed_zoom =
            state.zoom_smoother.step(animation::zoom_delta(in, options, false), view_of());
    } else {
        // Drops what is left of a smoothed zoom, so it does not play on when animations are
        // switched on again.
        state.zoom_smoother = {};
    }
    const float f = animation::zoom_delta(in, options, smooth);
    if (hovered && std::abs(f - 1.0f) > 1e-4f && pointer.pos) {
        // Built from the document again because zoom_and_pan may have changed the view this frame;
        // an older map would zoom about the wrong point.
        const ViewMap view = ViewMap::of_view(view_rect, session.docs[session.current].view());
        echo_error(session, session.zoom_about(f, view.to_world(*pointer.pos)));
    }
    if (!smooth) return false;
    // Tells the smoother the view as it stands after this frame's zoom.
    state.zoom_smoother.left(view_of());
    return state.zoom_smoother.busy();
}

namespace {

// Starts ATTEDIT on a block reference that holds attributes, with the
// reference as its pick whether or not the command takes the selection made
// first; true when it did.
bool edit_attributes(CanvasState& state, Session& session, zendral_model::Handle h,
                     const zendral_model::Entity& e) {
    const auto* insert = e.kind.get<zendral_model::Insert>();
    if (insert == nullptr || insert->attribs.empty()) return false;
    state.hot_grips.clear();
    // Set before the command starts, so that a command which takes an existing selection finds the
    // reference there.
    session.set_selection({h});
    if (!session.input_line("attedit", false)) return false;
    // If the command still asks for objects, it did not use the selection, and the reference is
    // given as its answer.
    const std::optional<zendral_engine::Prompt> asked = session.current_prompt();
    if (session.running && asked && asked->accept.select && asked->accept.point)
        echo_error(session, session.input(Input{Input::Selection{{h}}}));
    return true;
}

} // namespace

// Returns true when a double-click was used up and the caller should end the canvas's frame. The
// order matters: double-clicks, then the cursor and its snap, then the click that uses them, then
// drags and the hover preview.
bool pointer_actions(CanvasState& state, Session& session, const ViewMap& view,
                     const ViewMap& paper, const PointerFrame& pointer, bool hovered,
                     const DynHooks& dyn) {
    // Taken before any input of this frame, so a click is judged by the state it met, even if an
    // earlier step ends or starts a command.
    const bool busy = prompting(session);
    const bool idle_double = pointer.primary_double && !session.running;
    if (idle_double) {
        // An open window is dropped, so that the double-click does not serve as its second corner.
        session.window_corner.reset();
        state.window_drag = false;
    }
    // A double-click on a layout outside the active viewport (or with none)
    // goes to model space through the viewport under it.
    const bool lisp_waits = session.lisp.request_prompt && session.lisp.request_prompt(session);
    if (idle_double && hovered && pointer.pos && !lisp_waits && session.has_document()) {
        const zendral_engine::DocState& doc = session.docs[session.current];
        const auto vp = doc.layout ? doc.active_viewport_data() : std::nullopt;
        // Viewport outlines lie in sheet coordinates, so the test needs the paper mapping and not
        // the active viewport's view.
        const Vec2 at = paper.to_world(*pointer.pos);
        if (doc.layout && !(vp && inside_viewport(doc, vp->first, vp->second, at))) {
            state.hot_grips.clear();
            const nlohmann::json args{
                {"at", nlohmann::json::array({coordinate(at.x), coordinate(at.y)})}};
            // When the switch to model space fails while a viewport is active, the double-click
            // leaves that viewport for the sheet.
            if (!session.execute("mspace", args) && vp) {
                (void)session.execute("pspace", nlohmann::json::object());
            }
            // Dropped because the picture depends on which space is active; the next frame builds
            // the list anew.
            state.main_list.reset();
            return true;
        }
    }
    // A double click on a multiline text edits it in place: TEXTEDIT picks
    // it, and the text editor opens over it. One on a block reference with
    // attributes asks for their values: ATTEDIT with the reference picked.
    if (idle_double && hovered && pointer.pos && !lisp_waits && session.has_document() &&
        session.aids.pick) {
        const Vec2 at = view.to_world(*pointer.pos);
        // The pick size in drawing units, with at least 1 point of pickbox: a pickbox of 3 at
        // scale 2 gives 3 * 1.5 / 2 = 2.25.
        const double size = std::max(session.settings.pickbox, 1.0) * 1.5 / view.scale;
        if (const auto h = session.aids.pick(session, at, size)) {
            const zendral_model::EntityPtr* e = session.docs[session.current].drawing->entity(*h);
            if (e != nullptr && (*e)->kind.get<zendral_model::MText>() != nullptr &&
                session.input_line("textedit", false)) {
                (void)session.input(zendral_engine::Input{zendral_engine::Input::Point{at}});
                return true;
            }
            if (e != nullptr && edit_attributes(state, session, *h, **e)) return true;
        }
    }
    const bool pick_point = point_prompt(session);
    const bool realtime = realtime_prompt(session);
    // While a window is open, the end of a drag belongs to the window code below and must not
    // become a point here.
    const bool pending = session.window_corner.has_value();

    bool clicked = pointer.primary_click;
    // A press that moved too far for a click still gives its point on release, so a slight drag
    // does not lose it.
    if (!clicked && pick_point && !pending && !realtime) clicked = pointer.drag_stopped_primary;

    // Several clicks in one frame while points are asked: all but the last
    // go to the command at once, in order.
    if (clicked && pick_point && !pending && !realtime && !pointer.middle_down && hovered &&
        !dyn.options_shown && dyn.text_empty && pointer.primary_releases.size() >= 2) {
        // Leaves the last release to the normal path below: of three, the first two are given
        // here.
        for (std::size_t i = 0; i + 1 < pointer.primary_releases.size(); ++i) {
            const Vec2 at = pointer.primary_releases[i];
            if (!view.rect.contains(at)) continue;
            // Each release is snapped on its own, against the prompt that the points before it
            // have left.
            give_point(state, session,
                       effective_point(state, session, view.to_world(at), view.scale, pointer));
        }
    }

    if (hovered && pointer.pos) {
        const Vec2 w = view.to_world(*pointer.pos);
        Vec2 p = effective_point(state, session, w, view.scale, pointer);
        if (dyn.hold) {
            if (const std::optional<Vec2> held = dyn.hold(p)) {
                p = *held;
                // give_point prefers a pending snap, so keeping it would override the typed value.
                state.pending_snap.reset();
            }
        }
        state.cursor = p;
        session.cursor = p;
        const double aperture = session.settings.aperture / view.scale;
        // The Tab cycle lasts while the cursor stays within the aperture of the place where it
        // began.
        if (state.snap_cycle && state.snap_cycle->anchor.dist(p) > aperture)
            state.snap_cycle.reset();
        // The snap of this frame is already chosen, so a Tab press shows its effect from the next
        // one.
        if (state.tab_pressed) {
            if (state.snap_cycle) {
                ++state.snap_cycle->count;
            } else {
                state.snap_cycle = SnapCycle{w, 1};
            }
        }
    } else {
        state.cursor.reset();
        state.pending_snap.reset();
        state.snap_repaint = false;
    }
    // Used up even when the pointer is off the canvas, so the press does not act later.
    state.tab_pressed = false;

    // A click on the keyword boxes picks that keyword and is used up.
    const bool on_options = clicked && hovered && !idle_double && !pointer.middle_down &&
                            state.cursor && dyn.options_shown && dyn.click_options && pointer.pos &&
                            dyn.click_options(*pointer.pos);
    if (clicked && hovered && !idle_double && !pointer.middle_down && state.cursor && !on_options) {
        if (busy) {
            if (pointer.mods.ctrl && session.running && session.running->name == "grip") {
                // Ctrl with a click in grip editing sends the Copy keyword first, so that the
                // point which follows falls under it.
                echo_error(session, session.input(Input{Input::Keyword{"Copy"}}));
            }
            // The held point is already in state.cursor, so clearing the typed value does not
            // change what is given next.
            if (dyn.clear_value) dyn.clear_value();
            give_point(state, session, *state.cursor);
        } else if (pointer.pos) {
            // Dynamic grips come before ordinary ones, and both before the selection, so a click
            // on a grip does not also change what is selected.
            if (const auto d = dyngrips::at(state, session, view, pointer.pos)) {
                dyngrips::click(state, session, *d);
            } else if (const auto g = grip_at(session, view, pointer.pos)) {
                click_grip(state, session, *g, pointer.mods.shift);
            } else {
                echo_error(session,
                           session.idle_click(view.to_world(*pointer.pos), pointer.mods.shift));
            }
        }
    }

    // A drag that starts on a grip of the selection edits that grip, as a
    // click on it would; its release is then the point the grip goes to.
    if (pointer.drag_started && pointer.primary_down && !pointer.middle_down && !busy &&
        !session.window_corner && pointer.press_origin &&
        view.rect.contains(*pointer.press_origin)) {
        if (const auto g = grip_at(session, view, pointer.press_origin)) {
            click_grip(state, session, *g, false);
        }
    }

    // Window selection by dragging.
    if (pointer.drag_started && pointer.primary_down && !pointer.middle_down &&
        !session.window_corner && pointer.press_origin &&
        view.rect.contains(*pointer.press_origin) &&
        !grip_at(session, view, pointer.press_origin) &&
        !dyngrips::at(state, session, view, pointer.press_origin)) {
        // Drags that begin on a grip were ruled out above, so one drag cannot both edit a grip and
        // open a window.
        state.window_drag = session.begin_window(view.to_world(*pointer.press_origin));
    }
    if (state.window_drag && pointer.drag_stopped_primary) {
        // Reset before the checks, so the drag ends even when its corner or the pointer is gone.
        state.window_drag = false;
        if (session.window_corner && pointer.pos) {
            const Vec2 p = view.to_world(*pointer.pos);
            // Asked again instead of using `busy`, since input earlier in this frame may have
            // changed it. A waiting command gets the second corner as a point; otherwise the idle
            // selection does.
            if (prompting(session)) {
                echo_error(session, session.input(Input{Input::Point{p}}));
            } else {
                echo_error(session, session.idle_click(p, pointer.mods.shift));
            }
        }
    }

    if (pointer.secondary_click && hovered) {
        state.modified_right_click = pointer.mods.shift || pointer.mods.ctrl;
    }

    // Hover preview: what a click would select.
    if (!session.previews_selection() || !hovered || session.window_corner) {
        state.hover.reset();
        // Forgotten too, so a pointer that comes back to the same spot is picked for again.
        state.hover_pos.reset();
    } else if (pointer.pos && pointer.pos != state.hover_pos) {
        state.hover.reset();
        if (session.aids.pick) {
            const double size = std::max(session.settings.pickbox, 1.0) * 1.5 / view.scale;
            state.hover = session.aids.pick(session, view.to_world(*pointer.pos), size);
            // PREVIEWFILTER keeps some kinds out of the preview (locked layers,
            // hatches ...); a click still selects them.
            if (state.hover && session.has_document()) {
                const auto& drawing = *session.docs[session.current].drawing;
                const zendral_model::EntityPtr* e = drawing.entity(*state.hover);
                if (e != nullptr && zendral_engine::select::preview_filtered(
                                        drawing, **e, session.settings.previewfilter))
                    state.hover.reset();
            }
        }
        // Stored even when nothing was hit, so a resting pointer does not repeat the pick every
        // frame.
        state.hover_pos = pointer.pos;
    }
    return false;
}

} // namespace zendral_ui::canvas
