/*
 * Turns points into separate line entities in the z 0 plane, either all at once from JSON or one
 * per answer in a typed dialogue. In the dialogue, input() sends each answer to a pending deferred
 * snap, to place() or to undo(), while prompt() and preview() read the same fields to decide what
 * to ask and draw. Once points are placed, they number one more than the handles, and undo()
 * relies on that. The session's last_point is moved whenever the end of the chain is computed
 * rather than given.
 */
#include "cmd/draw/draw_line.hpp"

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/snap/snap.hpp"

namespace zendral_engine::cmd::draw {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_geom::Vec2;

namespace {

// Points at this distance or closer count as one, so neither a repeated point nor a closing line
// back to the same spot makes a line of no length.
constexpr double kSamePoint = 1e-12;
constexpr std::string_view kCommand = "line";

EntityKind line_kind(Vec2 a, Vec2 b) {
    return EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
}

EngineResult<Handle> add_line(Session& s, Vec2 a, Vec2 b) {
    return s.add_entity(line_kind(a, b));
}

// The input must hold a deferred snap or a point; std::get throws for anything else, so callers
// test the kind first.
snap::PointArg point_arg(const Input& in) {
    if (const auto* d = std::get_if<Input::Deferred>(&in.v)) return *d;
    return std::get<Input::Point>(in.v).p;
}

} // namespace

// --- JSON ---

EngineResult<JsonValue> run_line(Session& s, const json& args) {
    const auto given = points_param(args, "points");
    if (!given) return fail(bad(kCommand, "`points` [[x,y],...] (2 or more) is required"));
    if (given->size() < 2) return fail(bad(kCommand, "need at least 2 points"));
    // Counted again after repeats are dropped, since a list can have two entries and still give no
    // line.
    const std::vector<Vec2> pts = distinct_points(*given);
    if (pts.size() < 2) return fail(bad(kCommand, "need at least 2 different points"));

    json handles = json::array();
    const auto add = [&](Vec2 a, Vec2 b) -> EngineResult<void> {
        auto h = add_line(s, a, b);
        if (!h) return fail(h.error());
        handles.push_back(h->hex());
        return {};
    };
    for (std::size_t i = 1; i < pts.size(); ++i) {
        if (auto r = add(pts[i - 1], pts[i]); !r) return fail(r.error());
    }
    const json* closed = member(args, "closed");
    const bool close = closed != nullptr && closed->is_boolean() && closed->get<bool>();
    // Two points are not closed, because the closing line would lie on the first one. A list that
    // already returns to its start gets no extra line either: (0,0), (10,0), (10,10), (0,0) gives
    // three lines with or without `closed`.
    if (close && pts.size() >= 3 && pts.back().dist(pts.front()) > kSamePoint) {
        if (auto r = add(pts.back(), pts.front()); !r) return fail(r.error());
    }
    return JsonValue(json{{"handles", std::move(handles)}});
}

// --- Typed ---

Prompt LineM::prompt(const Session&) {
    // Undo is offered while a first snap is pending, as there is already something to take back
    // although no point is fixed. Close waits for three points.
    const Accept accept{.point = true, .enter = true};
    if (points.empty()) {
        Prompt p = first ? Prompt::make("Specify next point", accept).kw({"Undo"})
                         : Prompt::make("Specify first point", accept);
        p.deferred_snap = true;
        return p;
    }
    Prompt p = points.size() >= 3 ? Prompt::make("Specify next point", accept).kw({"Close", "Undo"})
                                  : Prompt::make("Specify next point", accept).kw({"Undo"});
    p.base = points.back();
    return p;
}

// A refusal leaves the pending snap in place, so another second point can be tried. On success
// both ends enter the list together with one handle, and later answers go through place().
EngineResult<Step> LineM::resolve_first(Session& s, const Input& second) {
    const auto ends = snap::resolve_deferred(*first, point_arg(second));
    if (!ends) {
        return fail(
            draw2::other((first->snap & snap::kTangent) != 0
                             ? UserText("No tangent line through that point; pick another point.")
                             : UserText("No perpendicular line through that point; pick another "
                                        "point.")));
    }
    auto h = add_line(s, ends->first, ends->second);
    if (!h) return fail(h.error());
    handles.push_back(*h);
    points = {ends->first, ends->second};
    first.reset();
    s.last_point = ends->second;
    return Step::Continue;
}

// A repeated point is accepted without being stored, and a refused line returns before the point
// is stored. Both keep the points one ahead of the handles.
EngineResult<Step> LineM::place(Session& s, Vec2 p) {
    if (!points.empty()) {
        const Vec2 last = points.back();
        if (last.dist(p) <= kSamePoint) return Step::Continue;
        auto h = add_line(s, last, p);
        if (!h) return fail(h.error());
        handles.push_back(*h);
    }
    points.push_back(p);
    return Step::Continue;
}

// With a snap pending only that snap is dropped. Otherwise the last line and its end point go
// together: points A, B, C with two lines become A, B with one. A further Undo on a lone start
// point empties the list, and the first point is asked for again.
EngineResult<Step> LineM::undo(Session& s) {
    const bool was_pending = first.has_value();
    first.reset();
    if (was_pending) return Step::Continue;
    if (!handles.empty()) {
        auto drawing = s.doc_mut();
        if (!drawing) return fail(drawing.error());
        (*drawing)->remove_entity(handles.back());
        handles.pop_back();
    }
    if (!points.empty()) points.pop_back();
    // Relative input goes on from where the rubber band now starts.
    if (!points.empty()) s.last_point = points.back();
    return Step::Continue;
}

EngineResult<Step> LineM::input(Session& s, Input in) {
    // Only points and snaps settle the pending end; Enter and keywords fall through to the general
    // handling below.
    if (first && points.empty()) {
        if (std::holds_alternative<Input::Point>(in.v)) {
            // Taken out of the session as it is read, so a typed length and angle serve one answer
            // and can't affect a later one.
            const auto polar = std::exchange(s.typed_polar, std::nullopt);
            const auto* circle = std::get_if<DeferredCircle>(&first->curve);
            if (polar && circle) {
                // A line of the typed length and angle that touches the circle:
                // of the two touch points, the one nearer the pick.
                const auto [d, theta] = *polar;
                // The touch points of a line at angle theta lie one radius from the centre, at
                // right angles to theta. For centre (0,0), radius 2, length 5 and angle 0 they are
                // (0,2) and (0,-2); a pick nearer the first gives the line (0,2) to (5,2).
                const Vec2 normal{std::cos(theta + zendral_geom::kPi / 2.0),
                                  std::sin(theta + zendral_geom::kPi / 2.0)};
                const Vec2 a = circle->center + normal * circle->radius;
                const Vec2 b = circle->center - normal * circle->radius;
                const Vec2 start = first->pick.dist(a) < first->pick.dist(b) ? a : b;
                const Vec2 end = start + Vec2{std::cos(theta), std::sin(theta)} * d;
                auto h = add_line(s, start, end);
                if (!h) return fail(h.error());
                handles.push_back(*h);
                points = {start, end};
                first.reset();
                s.last_point = end;
                return Step::Continue;
            }
            return resolve_first(s, in);
        }
        if (std::holds_alternative<Input::Deferred>(in.v)) return resolve_first(s, in);
    }

    if (const auto* pt = std::get_if<Input::Point>(&in.v)) return place(s, pt->p);
    if (const auto* d = std::get_if<Input::Deferred>(&in.v)) {
        if (points.empty()) {
            first = *d;
            return Step::Continue;
        }
        // The start is already fixed here, so only the far end has to be found.
        const auto ends = snap::resolve_deferred(points.back(), *d);
        if (!ends) return fail(draw2::other(UserText("No tangent or perpendicular from the last point.")));
        s.last_point = ends->second;
        return place(s, ends->second);
    }
    if (const auto* kw = std::get_if<Input::Keyword>(&in.v)) {
        if (kw->text == "Undo") return undo(s);
        if (kw->text == "Close") {
            if (points.empty()) return Step::Done;
            auto h = add_line(s, points.back(), points.front());
            if (!h) return fail(h.error());
            handles.push_back(*h);
            return Step::Done;
        }
    }
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    return fail(draw2::other(UserText("Point or option keyword required.")));
}

std::vector<Entity> LineM::preview(const Session& s, Vec2 cursor) {
    std::optional<std::pair<Vec2, Vec2>> band;
    // A pending snap shows a band only where the cursor gives a solvable line.
    if (first && points.empty()) {
        band = snap::resolve_deferred(*first, cursor);
    } else if (!points.empty()) {
        band = std::pair{points.back(), cursor};
    }
    if (!band) return {};
    return {Entity{{}, s.current_common(), line_kind(band->first, band->second)}};
}

EngineResult<std::unique_ptr<Interactive>> start_line(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<LineM>());
}

} // namespace zendral_engine::cmd::draw
