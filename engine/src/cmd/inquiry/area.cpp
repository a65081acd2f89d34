// AREA: the polygon and object measures, its JSON runner and its typed
// machine with the Add and Subtract totals.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "inquiry_detail.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"
#include "zendral_engine/cmd/inquiry/measure.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/polyline_area.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_model/entity/region.hpp"

namespace zendral_engine::cmd::inquiry {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;

namespace {

// Measures the area and perimeter of picked corners or of one object, and reports them as JSON or
// as echoed text. Both routes share the same two measures, one for a list of points and one that
// chooses a formula by the object's kind, and the same text builder. The typed machine gathers
// corners until Total or Enter closes them, or takes selections instead, and both ways end in one
// step that echoes the result and keeps the running total. Without a mode the first result ends
// the command; in Add or Subtract mode it carries on.
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// How closely hatch loops are followed when deciding which are holes.
constexpr double kLoopTolerance = 0.001;
// The hole search of one hatch is bounded, far above what any drawn hatch
// needs, so that a hostile one cannot take unbounded time or memory: the
// points its loops are followed by, and the edge tests made with them.
constexpr std::size_t kMaxLoopPoints = 10'000'000;
// One test is one edge of another loop, so 1000 overlapping loops of 50 points cost at most 1000 *
// 999 * 50 = 49,950,000 tests and still pass.
constexpr std::uint64_t kMaxHoleTests = 50'000'000;

EngineError no_area() {
    return bad("area", "object has no area");
}

// Whether the ellipse's parameter sweep closes it.
bool full_ellipse(const zendral_model::Ellipse& e) {
    const double sweep = e.end - e.start;
    // The remainder of an infinite or NaN sweep is NaN, which would fail both comparisons below.
    // Such an ellipse counts as closed instead, and its measure does not use the angles.
    if (!std::isfinite(sweep)) return true;
    // The sweep is reduced to one turn, so -2 pi, 0 and 4 pi all count as closed, while a half
    // ellipse from 0 to pi leaves pi and does not. Both ends of the range are compared because
    // rounding can land just above 0 or just below a full turn.
    double r = std::fmod(sweep, kTwoPi);
    if (r < 0.0) r += kTwoPi;
    // Adding a full turn to a tiny negative remainder can round to exactly a full turn, which is
    // folded back to 0.
    if (r >= kTwoPi) r = 0.0;
    return r <= 1e-9 || std::abs(r - kTwoPi) <= 1e-9;
}

Measure ellipse_measure(const zendral_model::Ellipse& e) {
    const double a = std::hypot(e.major.x, e.major.y, e.major.z);
    // Both a and b are half axes. With a = 2 and a ratio of 0.5, b is 1, the area 2 pi (about
    // 6.283) and the perimeter about 9.688. With a ratio of 1 the perimeter formula gives exactly
    // the circle's 2 pi a.
    const double b = a * e.ratio;
    // Ramanujan's approximation of the circumference.
    const double perimeter =
        std::numbers::pi * (3.0 * (a + b) - std::sqrt((3.0 * a + b) * (a + 3.0 * b)));
    return {std::numbers::pi * a * b, perimeter};
}

// The length of a straight piece: the plain square root where it is exact
// enough, the hypotenuse function where the squares overflow or underflow.
double piece_length(Vec2 a, Vec2 b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double sq = dx * dx + dy * dy;
    // A dx of 1e200 squares to infinity and one of 1e-160 to a number with few digits left; both
    // take the slower call below.
    if (std::isfinite(sq) && sq > 1e-280) return std::sqrt(sq);
    return std::hypot(dx, dy);
}

// The area and length of the polyline closed, as Polyline::area and
// Polyline::len measure it, without copying the vertices: a long polyline is
// measured in a few milliseconds.
Measure polyline_measure(const std::vector<zendral_geom::PolyVertex>& v) {
    const std::size_t n = v.size();
    if (n == 0) return {};
    double length = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = v[i].p;
        // The last vertex is joined to the first, so an open polyline is measured as if it were
        // closed.
        const Vec2 b = v[i + 1 < n ? i + 1 : 0].p;
        const double bulge = v[i].bulge;
        if (std::abs(bulge) < 1e-12) {
            // A straight piece; one of no length is no piece at all.
            const double d = piece_length(a, b);
            if (d > zendral_geom::kUnitEps) length += d;
        } else if (const auto arc = zendral_geom::bulge_to_arc(a, b, bulge)) {
            // An arc counts by its true length: a bulge of 1 from (0, 0) to (2, 0) is a half
            // circle of radius 1 and adds pi, not 2.
            length += arc->arc.radius * arc->arc.sweep();
        } else {
            // When no arc can be made from the bulge, the chord stands in for it.
            length += piece_length(a, b);
        }
    }
    return {std::abs(zendral_geom::polyline_area(v, true)), length};
}

// Whether p lies inside the polygon by the even-odd crossing rule.
bool inside(const std::vector<Vec2>& polygon, Vec2 p) {
    bool in = false;
    const std::size_t n = polygon.size();
    // Starting i at the last point makes the closing edge the first one tested. For an empty
    // polygon n - 1 wraps around, but the loop body never runs, so it is not used as an index.
    for (std::size_t j = 0, i = n - 1; j < n; i = j++) {
        const Vec2 a = polygon[j];
        const Vec2 b = polygon[i];
        // The first half is true only when the edge's ends lie on different sides of p's height,
        // so a.y and b.y differ and the division cannot be by zero. For the square from (0, 0) to
        // (4, 4) and p = (1, 2), only the edge at x = 4 lies to the right, giving one flip and so
        // inside.
        if ((p.y < a.y) != (p.y < b.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            in = !in;
    }
    return in;
}

EngineError too_large() {
    return bad("area", "the hatch's boundary is too large to measure");
}

// The closed loop followed at the tolerance, as Polyline::tessellate does,
// piece by piece so that the points of all loops together stay within
// `left`; none when they would not.
std::optional<std::vector<Vec2>> loop_points(const zendral_geom::Polyline& outline,
                                             std::size_t& left) {
    std::vector<Vec2> out;
    std::vector<Vec2> piece;
    for (const zendral_geom::Segment& s : outline.segments()) {
        piece.clear();
        s.tessellate(kLoopTolerance, piece);
        if (piece.size() > left) return std::nullopt;
        // The caller passes the same `left` for every loop, so the budget is spent by the hatch as
        // a whole. Joints dropped below have already been counted.
        left -= piece.size();
        auto from = piece.begin();
        // Neighbouring pieces share their joint; keep it once.
        if (!out.empty() && !piece.empty() &&
            piece.front().dist(out.back()) <= zendral_geom::kUnitEps)
            ++from;
        out.insert(out.end(), from, piece.end());
    }
    // An outline whose pieces gave no points is still represented by its first vertex, so it can
    // be tested against the other loops.
    if (out.empty() && !outline.vertices.empty()) out.push_back(outline.vertices.front().p);
    return out;
}

// The hatch's loops measured one by one, the holes (loops inside an odd
// number of other loops) subtracted.
EngineResult<Measure> hatch_measure(const zendral_model::Hatch& hatch) {
    struct Loop {
        zendral_geom::Polyline outline;
        std::vector<Vec2> points;
        zendral_geom::Bounds2 box;
    };
    std::vector<Loop> loops;
    loops.reserve(hatch.loops.size());
    std::size_t left = kMaxLoopPoints;
    // A single loop is never a hole: it needs no points.
    const bool search = hatch.loops.size() > 1;
    for (const zendral_model::HatchLoop& l : hatch.loops) {
        Loop loop{zendral_geom::Polyline{l.vertices, true}, {}, {}};
        if (!search) {
            loops.push_back(std::move(loop));
            continue;
        }
        auto points = loop_points(loop.outline, left);
        if (!points) return fail(too_large());
        loop.points = std::move(*points);
        // The box is built from the followed points, not the vertices, so it takes in the bulge of
        // arcs. The quick rejection below relies on that.
        for (Vec2 p : loop.points) loop.box.add(p);
        loops.push_back(std::move(loop));
    }
    Measure m;
    std::uint64_t tests = 0;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        const double area = std::abs(loops[i].outline.area());
        m.perimeter += loops[i].outline.len();
        bool hole = false;
        if (!loops[i].points.empty()) {
            // One point decides for the whole loop, and each loop around it flips the answer.
            // Nested squares with sides 10, 6 and 2 give 100 - 36 + 4 = 68, since the innermost
            // lies in two others and is filled again. Perimeters are all added, holes included: 40
            // + 24 + 8 = 72.
            const Vec2 p = loops[i].points.front();
            for (std::size_t k = 0; k < loops.size(); ++k) {
                const Loop& other = loops[k];
                if (k == i || other.points.size() <= 2) continue;
                // A point outside a loop's box is outside the loop.
                if (!(p.x >= other.box.min.x && p.x <= other.box.max.x && p.y >= other.box.min.y &&
                      p.y <= other.box.max.y))
                    continue;
                // The cost is added before the edges are walked, so the limit stops the search
                // ahead of the work that would exceed it.
                tests += other.points.size();
                if (tests > kMaxHoleTests) return fail(too_large());
                if (inside(other.points, p)) hole = !hole;
            }
        }
        m.area += hole ? -area : area;
    }
    return m;
}

} // namespace

Measure area_of(std::span<const Vec2> points) {
    Measure m;
    const std::size_t n = points.size();
    if (n >= 3) {
        const Vec2 p0 = points[0];
        double s = 0.0;
        // Corners are taken relative to the first one, which keeps digits when the shape lies far
        // from the origin and makes the closing edge contribute nothing. For (0, 0), (4, 0), (0,
        // 3) the sum is 12 and the area 6. Two points have no area, but a perimeter of twice their
        // distance.
        for (std::size_t i = 0; i + 1 < n; ++i) s += (points[i] - p0).cross(points[i + 1] - p0);
        m.area = std::abs(s * 0.5);
    }
    for (std::size_t i = 0; i < n; ++i) m.perimeter += (points[(i + 1) % n] - points[i]).len();
    return m;
}

EngineResult<Measure> object_area(const Session& session, zendral_model::Handle handle) {
    auto st = session.state();
    if (!st) return fail(EngineError::no_document());
    const std::optional<detail::Found> found = detail::find_entity(*(*st)->drawing, handle);
    if (!found) return fail(bad("area", "no such object"));
    const zendral_model::EntityKind& kind = found->entity->kind;
    if (const auto* c = kind.get<zendral_model::Circle>())
        return Measure{std::numbers::pi * c->radius * c->radius, kTwoPi * c->radius};
    if (const auto* e = kind.get<zendral_model::Ellipse>()) {
        // An elliptical arc is refused, whereas an open polyline below is closed and measured.
        if (!full_ellipse(*e)) return fail(no_area());
        return ellipse_measure(*e);
    }
    if (const auto* pl = kind.get<zendral_model::LwPolyline>())
        return polyline_measure(pl->vertices);
    if (const auto* h = kind.get<zendral_model::Hatch>()) return hatch_measure(*h);
    if (const auto* r = kind.get<zendral_model::Region>())
        return Measure{r->area(), r->perimeter()};
    return fail(no_area());
}

std::string area_text(const Session& session, double area, double perimeter) {
    if (!std::isfinite(area) || !std::isfinite(perimeter)) return detail::kTooLargeToShow;
    return "Area = " + fmt_d(session, area) + ", Perimeter = " + fmt_d(session, perimeter);
}

EngineResult<JsonValue> run_area(Session& session, const json& args) {
    std::optional<Measure> m;
    if (const json* pts = member(args, "points"); pts != nullptr && pts->is_array()) {
        // Points that cannot be read leave `m` empty, and the command then falls back to the
        // objects.
        if (auto points = points_param(args, "points")) m = area_of(*points);
    }
    if (!m) {
        auto handles = targets(args, session.selection());
        if (!handles) return fail(handles.error());
        if (handles->empty()) return fail(bad("area", "`points` or `handle` is required"));
        // Only the first handle is measured; the others are ignored.
        auto measured = object_area(session, handles->front());
        if (!measured) return fail(measured.error());
        m = *measured;
    }
    json out = json::object();
    out["area"] = detail::number(m->area);
    out["message"] = area_text(session, m->area, m->perimeter);
    out["perimeter"] = detail::number(m->perimeter);
    return JsonValue(std::move(out));
}

// --- AreaM ---

Prompt AreaM::prompt(const Session&) {
    // Each mode's messages are whole texts, so that each reads as one
    // sentence in the interface's language.
    const bool add = mode == Mode::Add;
    const bool subtract = mode == Mode::Subtract;
    // The questions are checked in the same order as the input is handled, objects before length
    // before corners, so that an answer goes to the question on screen.
    if (objects)
        return Prompt::make(add        ? "(ADD mode) Select objects"
                            : subtract ? "(SUBTRACT mode) Select objects"
                                       : "Select objects",
                            {.point = true, .select = true, .enter = true});
    if (length) return Prompt::make("Specify length of line", {.number = true, .enter = true});
    const Accept point{.point = true, .enter = true};
    if (points.empty()) {
        Prompt p = Prompt::make("Specify first corner point", point);
        switch (mode) {
        case Mode::None:
            return std::move(p).kw({"Object", "Add area", "Subtract area"}).with_default("Object");
        case Mode::Add:
            return std::move(p).kw({"Object", "Subtract area"});
        case Mode::Subtract:
            return std::move(p).kw({"Object", "Add area"});
        }
    }
    if (points.size() == 1) {
        Prompt p = Prompt::make(add        ? "(ADD mode) Specify next point"
                                : subtract ? "(SUBTRACT mode) Specify next point"
                                           : "Specify next point",
                                point)
                       .kw({"Arc", "Length", "Undo"});
        p.base = points.front();
        return p;
    }
    Prompt p = Prompt::make(add        ? "(ADD mode) Specify next point"
                            : subtract ? "(SUBTRACT mode) Specify next point"
                                       : "Specify next point",
                            point)
                   .kw({"Arc", "Length", "Undo", "Total"})
                   .with_default("Total");
    p.base = points.back();
    return p;
}

Step AreaM::measured(Session& session, Measure m) {
    session.echo(area_text(session, m.area, m.perimeter));
    if (mode == Mode::None) return Step::Done;
    // Adding an object of area 100 and then subtracting one of 36 leaves 64. Nothing stops the
    // total from going below zero when more is subtracted than was added.
    total = mode == Mode::Add ? total + m.area : total - m.area;
    if (std::isfinite(total))
        session.echo(UserText("Total area = {area}", {{"area", fmt_d(session, total)}}));
    else
        session.echo(UserText("The result is too large to show."));
    return Step::Continue;
}

Step AreaM::close(Session& session) {
    // The corners are taken out before anything is reported, so the next polygon in Add or
    // Subtract mode starts empty. Fewer than three corners are dropped without a result.
    const std::vector<Vec2> corners = std::exchange(points, {});
    if (corners.size() > 2) return measured(session, area_of(corners));
    return mode == Mode::None ? Step::Done : Step::Continue;
}

EngineResult<Step> AreaM::input(Session& session, Input input) {
    if (objects) return object_input(session, std::move(input));
    return corner_input(session, std::move(input));
}

EngineResult<Step> AreaM::corner_input(Session& session, Input input) {
    if (length) {
        auto next = length_input(points, std::move(input));
        // An error returns with `length` still set, so the length is asked for again. An answer
        // that yields no point just ends the question.
        if (!next) return fail(next.error());
        if (next->has_value()) points.push_back(**next);
        length = false;
        return Step::Continue;
    }
    if (const auto* p = std::get_if<Input::Point>(&input.v)) {
        points.push_back(p->p);
        return Step::Continue;
    }
    if (const auto* k = std::get_if<Input::Keyword>(&input.v)) {
        if (k->text == "Undo") {
            if (!points.empty()) points.pop_back();
        } else if (k->text == "Total") {
            return close(session);
        } else if (k->text == "Object") {
            objects = true;
        } else if (k->text == "Length") {
            length = true;
        } else if (k->text == "Add area") {
            // Only the sign of later measurements changes; the total so far is kept.
            mode = Mode::Add;
        } else if (k->text == "Subtract area") {
            mode = Mode::Subtract;
        } else {
            session.echo(UserText("{option}: not available yet", {{"option", k->text}}));
        }
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Enter>(input.v)) {
        if (points.empty()) {
            // On an empty corner list Enter means the offered default, Object, when no mode is
            // set. In Add or Subtract mode there is no default and Enter ends the command.
            if (mode != Mode::None) return Step::Done;
            objects = true;
            return Step::Continue;
        }
        return close(session);
    }
    return Step::Continue;
}

Step AreaM::object_input(Session& session, Input input) {
    if (std::holds_alternative<Input::Keyword>(input.v) ||
        std::holds_alternative<Input::Text>(input.v)) {
        session.echo(UserText("*Invalid selection*"));
        return Step::Continue;
    }
    if (const auto* sel = std::get_if<Input::Selection>(&input.v)) {
        for (zendral_model::Handle h : sel->handles) {
            auto m = object_area(session, h);
            // An object that cannot be measured is reported and skipped, so the rest of the
            // selection still counts.
            if (!m) {
                session.echo(UserText("The selected object has no area."));
                continue;
            }
            // Without a mode the first object that can be measured ends the command, and later
            // ones in the selection are not reached.
            if (measured(session, *m) == Step::Done) return Step::Done;
        }
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Enter>(input.v)) {
        // In Add or Subtract mode Enter leads back to picking corners with the total intact, and a
        // second Enter there ends the command.
        objects = false;
        return mode == Mode::None ? Step::Done : Step::Continue;
    }
    return Step::Continue;
}

std::vector<zendral_model::Entity> AreaM::preview(const Session&, Vec2 cursor) {
    if (points.empty() || objects || length) return {};
    zendral_model::LwPolyline pl;
    pl.closed = true;
    pl.vertices.reserve(points.size() + 1);
    for (Vec2 p : points) pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
    // The cursor stands in as the next corner of a closed outline, so the preview shows the
    // polygon that would be measured if it were picked. With one corner it is just a line to the
    // cursor and back.
    pl.vertices.push_back(zendral_geom::PolyVertex::make(cursor));
    std::vector<zendral_model::Entity> out;
    out.push_back(zendral_model::Entity{zendral_model::Handle{}, zendral_model::Common{},
                                        zendral_model::EntityKind{std::move(pl)}});
    return out;
}

EngineResult<std::unique_ptr<Interactive>> start_area(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<AreaM>());
}

} // namespace zendral_engine::cmd::inquiry
