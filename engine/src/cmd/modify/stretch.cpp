/*
 * Works out which objects a crossing area, a fence or a pick names, then shifts by one
 * displacement either whole objects or just their points inside the areas. run_stretch takes
 * everything from one JSON value, while StretchM gathers it over several inputs, with its phase
 * deciding what the next input means. Stretched objects go through stretch_targets to
 * stretch_drawn and on to stretch_entity; objects that move whole go to transform_entities
 * instead. In the typed command the selection steps must have filled `selected`, `whole` and
 * `areas` before apply() splits the objects between these two ways.
 */
#include "cmd/modify/stretch.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "../machine_detail.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/modify/select_then.hpp"
#include "cmd/modify/transform.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_engine::cmd::modify {

using nlohmann::json;
using select::SelectKind;
using zendral_base::fail;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Vec3;

namespace {

constexpr const char* kCommand = "stretch";
using zendral_engine::cmd::detail::kPointOrEnter;
// Selection words arrive as text; picks and windows as points.
constexpr Accept kSelecting{.point = true, .text = true, .select = true, .enter = true};

// The result points into `in`, so it lives no longer than the input does; null means the input is
// not a point.
const Vec2* point_of(const Input& in) {
    const auto* p = std::get_if<Input::Point>(&in.v);
    return p ? &p->p : nullptr;
}
using zendral_engine::cmd::detail::is_enter;
// A typed word or a keyword, trimmed and in ASCII lower case.
std::optional<std::string> word_of(const Input& in) {
    // Stays null for input that is neither keyword nor text. The empty optional then compares
    // unequal to any word, so callers can test `word_of(in) == "..."` without checking first.
    const std::string* text = nullptr;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) text = &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) text = &t->text;
    if (!text) return std::nullopt;
    return zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(*text));
}

using zendral_engine::cmd::detail::line;

// The rectangle with opposite corners a and b, as four lines.
void rectangle(std::vector<EntityKind>& out, Vec2 a, Vec2 b) {
    // c1 and c2 are the two corners not given; going a, c1, b, c2 keeps the four lines on the
    // outline and off the diagonals.
    const Vec2 c1{b.x, a.y};
    const Vec2 c2{a.x, b.y};
    out.push_back(line(a, c1));
    out.push_back(line(c1, b));
    out.push_back(line(b, c2));
    out.push_back(line(c2, a));
}

// Moves a 3D point by delta in x and y when it lies in the areas.
void stretch_point(Vec3& p, std::span<const StretchArea> areas, Vec2 delta) {
    // Only x and y decide whether the point is inside; z is neither tested nor changed.
    if (!in_areas(areas, {p.x, p.y})) return;
    p.x += delta.x;
    p.y += delta.y;
}

// Stretches each target that is not locked, in order; the number changed.
// A target that no space holds fails the run.
EngineResult<std::size_t> stretch_targets(Session& session, std::span<const Handle> targets,
                                          std::span<const StretchArea> areas, Vec2 delta) {
    // Stays null when there are no targets or all of them are locked, so such a run never asks for
    // write access and returns 0.
    Drawing* drawing = nullptr; // taken for writing once, on the first change
    std::size_t changed = 0;
    for (Handle h : targets) {
        if (curves::is_locked(session, h)) continue;
        if (!drawing) {
            auto d = session.doc_mut();
            if (!d) return fail(d.error());
            drawing = *d;
        }
        // An entity counts as changed once it has been through stretch_drawn, even if none of its
        // points lay in an area, as with a line that crosses the window but has both ends outside.
        auto done = drawing->modify_entity(h, [&](Entity& e) { stretch_drawn(e, areas, delta); });
        if (!done) return fail(EngineError(done.error()));
        ++changed;
    }
    return changed;
}

// The points under a key when they are a list of points; a list of the
// wrong length fails with "`key` needs min to max finite points".
EngineResult<std::optional<std::vector<Vec2>>> point_list(const json& args, std::string_view key,
                                                          std::size_t min) {
    // No list under the key is a success holding an empty optional, which lets run_stretch go on
    // to the next kind of area. Callers therefore check twice: first for an error, then for a
    // value.
    auto points = points_param(args, key);
    if (!points) return std::optional<std::vector<Vec2>>();
    if (points->size() < min || points->size() > kMaxStretchPoints) {
        return fail(bad(kCommand, "`" + std::string(key) + "` needs " + std::to_string(min) +
                                      " to " + std::to_string(kMaxStretchPoints) +
                                      " finite points"));
    }
    return points;
}

using zendral_engine::cmd::detail::drawing_of;
using zendral_engine::cmd::detail::echo_found;

} // namespace

// --- Areas ---

StretchArea StretchArea::window(Vec2 a, Vec2 b) {
    // Sorts each axis on its own, so any two opposite corners give the same window: (12, 1) and
    // (8, -1) become min (8, -1) and max (12, 1). contains() relies on min not exceeding max.
    return {
        Window{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}}};
}

StretchArea StretchArea::polygon(std::vector<Vec2> points) {
    return {Polygon{std::move(points)}};
}

bool StretchArea::contains(Vec2 p) const {
    if (const auto* w = std::get_if<Window>(&v)) {
        // Comparisons with NaN are false, so such a point is never inside.
        return w->min.x <= p.x && p.x <= w->max.x && w->min.y <= p.y && p.y <= w->max.y;
    }
    // The variant has just two alternatives, so what is not a Window is a Polygon and std::get
    // cannot throw here.
    const std::vector<Vec2>& pts = std::get<Polygon>(v).points;
    if (pts.size() < 3) return false;
    return zendral_geom::even_odd_contains(pts, p);
}

bool in_areas(std::span<const StretchArea> areas, Vec2 p) {
    // An empty list of areas contains nothing, and a point inside several overlapping areas still
    // moves only once, because callers ask this one question for each point.
    return std::any_of(areas.begin(), areas.end(),
                       [p](const StretchArea& a) { return a.contains(p); });
}

// --- One entity ---

void stretch_entity(EntityKind& kind, std::span<const StretchArea> areas, Vec2 delta) {
    // Tries the kinds in turn and returns at the first match, so just one rule applies to an
    // entity. A new kind with its own rule has to come before the grip fallback at the end, which
    // would otherwise move it whole.
    if (auto* l = kind.get<zendral_model::Line>()) {
        stretch_point(l->a, areas, delta);
        stretch_point(l->b, areas, delta);
        return;
    }
    if (auto* pl = kind.get<zendral_model::LwPolyline>()) {
        // Bulges and widths stay: an arc piece between a moved and a fixed
        // vertex keeps its bulge and so changes its radius.
        for (zendral_geom::PolyVertex& v : pl->vertices) {
            // Each vertex is tested where it stood before its own move and is visited once, so one
            // that is still inside after the shift is not moved again.
            if (in_areas(areas, v.p)) v.p += delta;
        }
        return;
    }
    // Solid and Trace share one rule, and the Trace is handled through the same Solid pointer.
    zendral_model::Solid* solid = kind.get<zendral_model::Solid>();
    if (!solid) solid = kind.get<zendral_model::Trace>();
    if (solid) {
        for (Vec3& c : solid->corners) stretch_point(c, areas, delta);
        return;
    }
    if (auto* arc = kind.get<zendral_model::Arc>()) {
        // The ends are not stretched: the arc follows its centre whole.
        stretch_point(arc->center, areas, delta);
        return;
    }
    // Each definition point is tested separately, so one end of a dimension can follow the
    // stretched object while the other stays with the fixed part.
    if (auto* dim = kind.get<zendral_model::Dimension>()) {
        stretch_point(dim->p13, areas, delta);
        stretch_point(dim->p14, areas, delta);
        stretch_point(dim->defpt, areas, delta);
        stretch_point(dim->textMid, areas, delta);
        // The stored picture no longer matches; it is drawn anew.
        dim->block.reset();
        return;
    }
    // Fallback for the remaining kinds: the first grip alone decides, and the entity then moves
    // whole. A kind without grips stays put, and the empty test also guards front().
    const std::vector<Vec2> grips = kind.grips();
    if (!grips.empty() && in_areas(areas, grips.front())) kind.transform(Mat3::translate(delta));
}

void stretch_drawn(Entity& e, std::span<const StretchArea> areas, Vec2 delta) {
    // Without a plane map the entity's points are compared with the areas directly. With one, the
    // areas and the displacement are taken into the plane, so that stretch_entity can work on the
    // stored coordinates unchanged.
    const std::optional<Mat3> plane = zendral_model::entity_plane_map(e);
    // A tilted ellipse is held in world points; it moves whole by its centre.
    if (!plane || e.kind.get<zendral_model::Ellipse>()) {
        stretch_entity(e.kind, areas, delta);
        return;
    }
    // A determinant near zero means the plane is seen edge on and has no usable inverse. The
    // comparison is written negated so that a NaN determinant also returns here.
    if (!(std::fabs(plane->det()) > 1e-12)) return;
    const std::optional<Mat3> back = plane->inverse();
    if (!back) return;
    // The areas seen from above, taken back into the plane's coordinates: a
    // window becomes the parallelogram of its corners.
    std::vector<StretchArea> in_plane;
    in_plane.reserve(areas.size());
    for (const StretchArea& a : areas) {
        std::vector<Vec2> corners;
        if (const auto* w = std::get_if<StretchArea::Window>(&a.v)) {
            // The corners go round the window in order. In a crossed order the polygon would cut
            // through itself, and the even-odd rule would leave out part of the window.
            corners = {w->min, {w->max.x, w->min.y}, w->max, {w->min.x, w->max.y}};
        } else {
            corners = std::get<StretchArea::Polygon>(a.v).points;
        }
        for (Vec2& p : corners) p = back->apply(p);
        in_plane.push_back(StretchArea::polygon(std::move(corners)));
    }
    // The displacement goes through the inverse as well. If the plane map halves x, a window from
    // x 8 to 12 becomes 16 to 24 and a delta of 5 becomes 10: a point stored at 18 is seen at 9,
    // moves to 28 and is seen at 14, which is 5 further.
    stretch_entity(e.kind, in_plane, back->apply_vec(delta));
}

// --- JSON ---

EngineResult<JsonValue> run_stretch(Session& session, const json& args) {
    // `delta` comes first; `from` and `to` are read only without it, and then both are required.
    // From (0, 0) to (5, 0) gives the same displacement as delta (5, 0).
    Vec2 delta;
    if (auto d = point_param(args, "delta")) {
        delta = *d;
    } else {
        auto from = point_req(kCommand, args, "from");
        if (!from) return fail(from.error());
        auto to = point_req(kCommand, args, "to");
        if (!to) return fail(to.error());
        delta = *to - *from;
    }

    // The keys are tried as fence, polygon, window, and the first one found decides; the others
    // are then not used. A fence has no inside to test points against, so this branch translates
    // whole objects and returns early.
    auto fence = point_list(args, "fence", 2);
    if (!fence) return fail(fence.error());
    if (*fence) {
        // Fenced objects move whole.
        const Drawing* d = drawing_of(session);
        if (!d) return fail(EngineError::no_document());
        const std::vector<Handle> crossed = select::select_fence(*d, session.space(), **fence);
        std::vector<Stayed> stayed;
        auto moved = transform_entities(session, crossed, Mat3::translate(delta), false, &stayed);
        if (!moved) return fail(moved.error());
        json answer{{"stretched", moved->size()}};
        report_stayed(session, answer, stayed, false);
        return JsonValue(std::move(answer));
    }

    auto polygon = point_list(args, "polygon", 3);
    if (!polygon) return fail(polygon.error());
    std::optional<StretchArea> area;
    if (*polygon) {
        area = StretchArea::polygon(**polygon);
    } else {
        const auto window = points_param(args, "window");
        if (!window)
            return fail(bad(kCommand, "`window` [[x,y],[x,y]], `polygon` or `fence` is required"));
        // Only the first two points are used; further ones are ignored.
        if (window->size() < 2) return fail(bad(kCommand, "window needs 2 corners"));
        area = StretchArea::window((*window)[0], (*window)[1]);
    }

    const Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    std::vector<Handle> found;
    // The last argument asks for crossing selection. Objects lying only partly inside must be
    // found too, since those are the ones that change shape; objects wholly inside have all their
    // points moved.
    if (const auto* poly = std::get_if<StretchArea::Polygon>(&area->v)) {
        found = select::select_polygon(*d, session.space(), poly->points, true);
    } else {
        const auto& w = std::get<StretchArea::Window>(area->v);
        found =
            select::select_window(*d, session.space(), zendral_geom::Bounds2{w.min, w.max}, true);
    }
    // Views the single optional area as a span of length one, so JSON runs share the code that
    // takes the typed command's list of areas.
    auto changed = stretch_targets(session, found, std::span(&*area, 1), delta);
    if (!changed) return fail(changed.error());
    return JsonValue(json{{"stretched", *changed}});
}

// --- The typed command ---

EngineResult<Step> StretchM::begin(Session& session) {
    session.set_selection({});
    session.echo(UserText("Select objects to stretch by crossing-window or crossing-polygon..."));
    return Step::Continue;
}

// The pending first corner has two sources, a typed or clicked one in `first_corner` and one in
// the session from a drag. Callers ask here, so that both are closed by the next point in the same
// way.
std::optional<Vec2> StretchM::corner(const Session& session) const {
    if (first_corner) return first_corner;
    // A window the canvas began by dragging from where the button went down.
    if (session.window_corner && session.window_corner->second) return session.window_corner->first;
    return std::nullopt;
}

void StretchM::set_corner(Session& session, std::optional<Vec2> at) {
    // Writes both places together. Clearing only `first_corner` would leave the session's corner
    // behind, and corner() would still report a window being spanned.
    first_corner = at;
    // The canvas draws the band of a selection window from the session's
    // corner, the same as at every other "Select objects".
    if (at) {
        session.window_corner = std::pair{*at, true};
    } else {
        session.window_corner.reset();
    }
}

Prompt StretchM::prompt(const Session& session) {
    switch (phase) {
    case Phase::Selecting: {
        // A mode in progress supplies its own prompt and hides the ordinary one until it ends.
        if (mode) {
            Prompt p = mode->prompt();
            p.accept.text = true; // "u" takes back a point; other words end the mode
            return p;
        }
        const std::optional<Vec2> at = corner(session);
        Prompt p = Prompt::make(at       ? "Specify opposite corner"
                                : remove ? "Remove objects"
                                         : "Select objects",
                                kSelecting);
        p.own_selection = true;
        p.base = at;
        return p;
    }
    case Phase::BasePoint:
        return Prompt::make("Specify base point", kPointOrEnter)
            .kw({"Displacement"})
            .with_default("Displacement");
    case Phase::Displacement:
        return Prompt::make("Specify displacement", kPointOrEnter).with_default("0,0");
    case Phase::SecondPoint: {
        Prompt p = Prompt::make("Specify second point or <use first point as displacement>",
                                kPointOrEnter);
        p.base = base;
        return p;
    }
    }
    // Not reached for the listed phases, which all return above; it gives the function a result on
    // every path.
    return Prompt::make("Select objects", kSelecting);
}

// Keeps three containers in step: `selected` holds the order, `in_selection_` rejects repeats and
// `whole` marks a subset. A handle erased from one must leave the others too, or it could not be
// added again or would come back marked as whole.
void StretchM::add(Session& session, const std::vector<Handle>& handles, bool moves_whole) {
    if (remove) {
        const std::unordered_set<Handle> gone(handles.begin(), handles.end());
        std::erase_if(selected, [&](Handle h) { return gone.contains(h); });
        for (Handle h : handles) {
            whole.erase(h);
            in_selection_.erase(h);
        }
    } else {
        for (Handle h : handles) {
            if (in_selection_.insert(h).second) selected.push_back(h);
            // Runs even when the handle was already selected, so picking an object after windowing
            // it makes it move whole. The reverse does not hold: a later window leaves the mark in
            // place until the object is removed.
            if (moves_whole) whole.insert(h);
        }
    }
    echo_found(session, handles.size(), selected.size());
    session.set_selection(selected);
}

void StretchM::finish_mode(Session& session, const select::SelectMode& done) {
    const Drawing* d = drawing_of(session);
    if (!d) return;
    // An empty result means the mode cannot select with what it was given; the selection and the
    // areas then stay as they are.
    const std::optional<std::vector<Handle>> found = done.select(*d, session.space());
    if (!found) return;
    switch (done.kind) {
    case SelectKind::WPolygon:
    case SelectKind::CPolygon:
        // In Remove mode the shape only takes objects out. Storing it as an area would make it
        // stretch points of the objects still selected.
        if (!remove) areas.push_back(StretchArea::polygon(done.points));
        add(session, *found, false);
        return;
    case SelectKind::Window:
    case SelectKind::Crossing:
    case SelectKind::Box:
        if (done.points.size() >= 2) {
            if (!remove) areas.push_back(StretchArea::window(done.points[0], done.points[1]));
            add(session, *found, false);
            return;
        }
        break;
    case SelectKind::Fence:
    case SelectKind::Group:
        break;
    }
    // Reached by a fence, and by window kinds with fewer than two points: no area was stored, so
    // these objects have to be marked as whole, or no area of this selection would move them.
    add(session, *found, true);
}

void StretchM::select_word(Session& session, const std::string& word) {
    // Mode keywords are tried before the single words below. Group is turned down here, so its
    // word falls through to the other tests.
    if (auto m = select::SelectMode::from_keyword(word); m && m->kind != SelectKind::Group) {
        mode = std::move(*m);
        return;
    }
    if (word == "a" || word == "add") {
        remove = false;
        return;
    }
    if (word == "r" || word == "remove") {
        remove = true;
        return;
    }
    const bool last = word == "l" || word == "last";
    const bool previous = word == "p" || word == "previous";
    if (!last && !previous && word != "all") {
        session.echo(UserText("*Invalid selection*"));
        return;
    }
    auto state = session.state();
    if (!state) return;
    const Drawing& d = *(*state)->drawing;
    std::vector<Handle> handles;
    if (previous) {
        handles = (*state)->previous_selection;
    } else if (const zendral_model::EntityStore* store = d.space(session.space())) {
        if (last) {
            const auto slices = store->chunk_slices();
            // Walks the chunks from the end and skips empty ones, so the last entity is found
            // without going through the whole store.
            for (auto it = slices.rbegin(); it != slices.rend(); ++it) {
                if (it->second.empty()) continue;
                handles.push_back(it->second.back()->handle);
                break;
            }
        } else {
            for (const zendral_model::EntityPtr& e : store->iter())
                if (d.is_visible(*e)) handles.push_back(e->handle);
        }
    }
    // These words give objects but no area, so the objects move whole. In Remove mode the same
    // call takes them out of the selection.
    add(session, handles, true);
}

EngineResult<Step> StretchM::select(Session& session, Input in) {
    if (mode) {
        // The mode is taken out and put back unless this input ends it.
        select::SelectMode m = std::move(*mode);
        mode.reset();
        if (const Vec2* p = point_of(in)) {
            // push() reports whether the mode has all its points; until then it goes back into
            // `mode` to wait for the next one.
            if (m.push(*p)) {
                finish_mode(session, m);
            } else {
                mode = std::move(m);
            }
            return Step::Continue;
        }
        if (is_enter(in)) {
            finish_mode(session, m);
            return Step::Continue;
        }
        if (const auto w = word_of(in); w && (*w == "u" || *w == "undo")) {
            // With no points left, "u" does nothing and the mode goes on.
            if (!m.points.empty()) m.points.pop_back();
            mode = std::move(m);
            return Step::Continue;
        }
        // Anything else ends the mode unused and counts as given here.
    }

    if (const Vec2* p = point_of(in)) {
        const Drawing* d = drawing_of(session);
        if (!d) return fail(EngineError::no_document());
        // corner() returns a copy, so `first` stays valid after the session's corner is cleared on
        // the next line. In the header's example 12 > 8 makes the window crossing; equal x values
        // count as left to right.
        if (const std::optional<Vec2> first = corner(session)) {
            set_corner(session, std::nullopt);
            // Right to left selects what the window crosses, left to right
            // what lies wholly inside; either way the window stretches.
            const StretchArea window = StretchArea::window(*first, *p);
            const auto& w = std::get<StretchArea::Window>(window.v);
            const std::vector<Handle> found = select::select_window(
                *d, session.space(), zendral_geom::Bounds2{w.min, w.max}, first->x > p->x);
            if (!remove) areas.push_back(window);
            add(session, found, false);
        } else if (const std::optional<Handle> hit = curves::pick_at(session, *p)) {
            add(session, {*hit}, true);
        } else {
            set_corner(session, *p);
        }
        return Step::Continue;
    }
    if (const auto* sel = std::get_if<Input::Selection>(&in.v)) {
        add(session, sel->handles, true);
        return Step::Continue;
    }
    if (const std::optional<std::string> word = word_of(in)) {
        // Any word gives up a window being spanned, so the next point starts afresh and is not
        // taken as the opposite corner.
        set_corner(session, std::nullopt);
        if (!word->empty()) select_word(session, *word);
        return Step::Continue;
    }
    if (is_enter(in)) {
        // Enter backs out one level at a time: it first drops a pending corner, then ends the
        // command if nothing is selected, and only otherwise moves on to the base point.
        if (corner(session)) {
            set_corner(session, std::nullopt);
            return Step::Continue;
        }
        if (selected.empty()) return Step::Done;
        session.remember_selection(selected);
        phase = Phase::BasePoint;
    }
    return Step::Continue;
}

EngineResult<void> StretchM::apply(Session& session, Vec2 delta) {
    return all_or_nothing(session, [&]() -> EngineResult<void> {
        std::vector<Handle> moving;
        std::vector<Handle> stretching;
        // Each selected object goes to exactly one list, so none is shifted twice, and both lists
        // keep the selection order.
        for (Handle h : selected) (whole.contains(h) ? moving : stretching).push_back(h);
        std::vector<Stayed> stayed;
        auto moved = transform_entities(session, moving, Mat3::translate(delta), false, &stayed);
        if (!moved) return fail(moved.error());
        auto changed = stretch_targets(session, stretching, areas, delta);
        if (!changed) return fail(changed.error());
        // The message and the clearing come last, so a failure in either step above leaves the
        // selection in place and says nothing about objects that stayed.
        echo_stayed(session, stayed, false);
        session.set_selection({});
        return {};
    });
}

EngineResult<Step> StretchM::input(Session& session, Input in) {
    const Vec2* p = point_of(in);
    // A corner, base point or displacement must be a place in the drawing.
    if (p && !p->is_finite()) return fail(EngineError::message(UserText("Invalid point.")));
    switch (phase) {
    case Phase::Selecting:
        return select(session, std::move(in));
    case Phase::BasePoint:
        if (p) {
            base = *p;
            phase = Phase::SecondPoint;
        } else if (is_enter(in) || word_of(in) == "displacement") {
            phase = Phase::Displacement;
        }
        return Step::Continue;
    case Phase::Displacement:
        // The point itself is the displacement: 5,0 moves by 5 in x.
        if (p) {
            auto done = apply(session, *p);
            if (!done) return fail(done.error());
            return Step::Done;
        }
        // Enter takes the displacement 0,0: nothing moves.
        return is_enter(in) ? Step::Done : Step::Continue;
    case Phase::SecondPoint:
        if (p || is_enter(in)) {
            // Enter: the base point itself is the displacement.
            auto done = apply(session, p ? *p - *base : *base);
            if (!done) return fail(done.error());
            return Step::Done;
        }
        return Step::Continue;
    }
    return Step::Continue;
}

std::vector<Entity> StretchM::preview(const Session& session, Vec2 c) {
    std::vector<EntityKind> kinds;
    // The objects as they would be, with their own planes.
    std::vector<Entity> objects;
    if (phase == Phase::SecondPoint && base) {
        const Drawing* d = drawing_of(session);
        if (!d) return {};
        const Vec2 delta = c - *base;
        const std::size_t n = std::min(selected.size(), kMaxPreviewTargets);
        for (std::size_t i = 0; i < n; ++i) {
            // A handle that finds no entity is skipped, so the preview can hold fewer objects than
            // `n`.
            const zendral_model::EntityPtr* e = d->entity(selected[i]);
            if (!e) continue;
            // Works on a copy with the same properties, so the drawing itself is not touched while
            // the cursor moves.
            Entity moved{{}, (*e)->common, (*e)->kind};
            if (whole.contains(selected[i])) {
                zendral_model::transform_entity(moved, Mat3::translate(delta));
            } else {
                stretch_drawn(moved, areas, delta);
            }
            objects.push_back(std::move(moved));
        }
        kinds.push_back(line(*base, c));
    } else if (phase == Phase::Selecting && mode && !mode->points.empty()) {
        const std::vector<Vec2>& pts = mode->points;
        switch (mode->kind) {
        case SelectKind::Fence:
        case SelectKind::WPolygon:
        case SelectKind::CPolygon:
            for (std::size_t i = 1; i < pts.size(); ++i) kinds.push_back(line(pts[i - 1], pts[i]));
            kinds.push_back(line(pts.back(), c));
            // Polygons also get a closing line from the cursor to the first point. With points A
            // and B this draws A-B, B-c and c-A; with one point the closing line would only repeat
            // A-c.
            if (mode->kind != SelectKind::Fence && pts.size() > 1)
                kinds.push_back(line(c, pts.front()));
            break;
        case SelectKind::Window:
        case SelectKind::Crossing:
        case SelectKind::Box:
            if (pts.size() == 1) rectangle(kinds, pts.front(), c);
            break;
        case SelectKind::Group:
            break;
        }
    } else if (phase == Phase::Selecting && !mode) {
        if (const std::optional<Vec2> first = corner(session)) rectangle(kinds, *first, c);
    }
    std::vector<Entity> out = std::move(objects);
    if (kinds.empty()) return out;
    // Only the guide lines take the session's current properties; the previewed objects keep their
    // own and come first in the result.
    const zendral_model::Common common = session.current_common();
    out.reserve(out.size() + kinds.size());
    for (EntityKind& kind : kinds) out.push_back(Entity{{}, common, std::move(kind)});
    return out;
}

EngineResult<std::unique_ptr<Interactive>> start_stretch(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<StretchM>());
}

} // namespace zendral_engine::cmd::modify
