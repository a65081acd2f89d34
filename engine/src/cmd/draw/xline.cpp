/*
 * Adds construction lines that run without end both ways, and rays that run one way from a start.
 * The different inputs (two points, an angle, a bisector, a parallel to an object) are reduced to
 * a base point and a direction; for construction lines draw2::add_xline then normalises, checks
 * and adds them. XlineM2 is a state machine over mode, where one answer fills angle, line,
 * distance or bisect_points and the next mode relies on it. Both typed commands keep making lines
 * from the answers they hold until Enter, and their previews use the same geometry as the points
 * that create.
 */
#include "cmd/draw/xline.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/draw/draw.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/curve.hpp"

namespace zendral_engine::cmd {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::EntityKind;

namespace {

constexpr std::string_view kXlineCmd = "xline";
// Radians in one degree: 90 times this is about 1.5708.
constexpr double kXlineDegree = 0.017453292519943295;

// Stores the direction as given, so callers pass a unit vector; add_xline and the preview both
// normalise first. Everything lies at z 0.
EntityKind xline_kind(Vec2 base, Vec2 dir) {
    zendral_model::XLine x;
    x.base = {base.x, base.y, 0.0};
    x.dir = {dir.x, dir.y, 0.0};
    return EntityKind{x};
}

// Like xline_kind, expects a direction already of length 1.
EntityKind ray_kind(Vec2 base, Vec2 dir) {
    zendral_model::Ray r;
    r.base = {base.x, base.y, 0.0};
    r.dir = {dir.x, dir.y, 0.0};
    return EntityKind{r};
}

// No kind gives an empty list, which is how a preview shows nothing. The entity has an empty
// handle because it is not part of the drawing.
std::vector<Entity> unbounded_preview(const Session& session, std::optional<EntityKind> kind) {
    std::vector<Entity> out;
    if (kind) out.push_back(Entity{{}, session.current_common(), std::move(*kind)});
    return out;
}

// The vector from `from` to `to`, halved when the difference of two huge
// coordinates would overflow: only its direction is used.
Vec2 xline_toward(Vec2 from, Vec2 to) {
    const Vec2 d = to - from;
    // From x = -1.5e308 to 1.5e308 the difference would be 3e308, beyond what a double holds;
    // halving first gives 1.5e308 with the same direction.
    return d.is_finite() ? d : to * 0.5 - from * 0.5;
}

// The base of the parallel to (p, d) at `distance` on the side of `side`:
// to the left of the direction when the side point is left of the line or on
// it, else to the right (also when the side cannot be told).
Vec2 xline_offset_base(Vec2 p, Vec2 d, double distance, Vec2 side) {
    // The cross product of the direction and the way to the side point; its sign tells the side.
    // For p (0, 0), d (1, 0) and side (3, 2) it is 2, so distance 5 gives the base (0, 5); side
    // (3, -2) gives -2 and (0, -5). d must have length 1, or the distance is scaled with it.
    const double c = d.x * (side.y - p.y) - d.y * (side.x - p.x);
    const double s = c >= 0.0 ? distance : -distance;
    return p + d.perp() * s;
}

// OFFSETDIST as the offset prompt offers it: 1 when it is missing or unusable;
// −1 stands for Through.
EngineResult<double> remembered_xline_offset(const Session& session) {
    auto state = session.state();
    if (!state) return fail(state.error());
    return (*state)->drawing->header.f64("OFFSETDIST", 1.0);
}

EngineResult<void> remember_xline_offset(Session& session, double value) {
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->header.set("OFFSETDIST", zendral_model::HVal::Real{value});
    return {};
}

// The last step of the JSON forms of XLINE: adds the line and turns its handle into the reply.
EngineResult<JsonValue> xline_added(Session& session, Vec2 base, Vec2 dir) {
    auto handle = draw2::add_xline(session, base, dir);
    if (!handle) return fail(handle.error());
    return draw2::added(*handle);
}

} // namespace

// --- Shared pieces ---

EngineResult<zendral_model::Handle> draw2::add_xline(Session& session, Vec2 base, Vec2 dir) {
    // The common gate for lines made by JSON and by the typed command: a zero direction, or a base
    // or direction that is not finite, is refused here, so callers may pass a vector of any
    // length.
    const Vec2 u = dir.unit();
    if (u == Vec2{} || !u.is_finite() || !base.is_finite())
        return fail(other(UserText("Invalid direction.")));
    return session.add_entity(xline_kind(base, u));
}

// Adding two vectors of equal length gives their bisector, so both arms are cut to length 1 and
// their own lengths do not matter. For vertex (0, 0), a (5, 0) and b (0, 1) the sum is (1, 1), at
// 45 degrees. There is no result when a or b lies on the vertex.
std::optional<Vec2> draw2::bisect_dir(Vec2 vertex, Vec2 a, Vec2 b) {
    const Vec2 ua = (a - vertex).unit();
    if (ua == Vec2{}) return std::nullopt;
    const Vec2 ub = (b - vertex).unit();
    if (ub == Vec2{}) return std::nullopt;
    const Vec2 s = ua + ub;
    // Opposite points: the bisector of a straight angle is the perpendicular.
    if (s.len() < 1e-12) return ua.perp();
    return s.unit();
}

// Reduces an object to a point on it and a unit direction. Lines, rays and construction lines give
// these directly; a polyline gives one of its straight segments, the one nearest to the pick, or
// the first when there is no pick.
EngineResult<std::pair<Vec2, Vec2>>
draw2::linear_of(const Session& session, zendral_model::Handle handle, std::optional<Vec2> pick) {
    using Out = EngineResult<std::pair<Vec2, Vec2>>;
    auto entity = curves::entity(session, handle);
    if (!entity) return fail(entity.error());
    const EntityKind& kind = entity->kind;
    const auto not_linear = [] { return Out(fail(other(UserText("Select a line object.")))); };
    if (const auto* l = kind.get<zendral_model::Line>()) {
        const Vec2 a{l->a.x, l->a.y};
        // A line without length has no direction to give; the zero vector that results is refused
        // later by add_xline.
        return std::pair{a, (Vec2{l->b.x, l->b.y} - a).unit()};
    }
    // Rays and construction lines share the base type that holds base and dir, so one branch
    // serves both.
    const zendral_model::RayLine* unbounded = kind.get<zendral_model::Ray>();
    if (!unbounded) unbounded = kind.get<zendral_model::XLine>();
    if (unbounded)
        return std::pair{Vec2{unbounded->base.x, unbounded->base.y},
                         Vec2{unbounded->dir.x, unbounded->dir.y}.unit()};
    const auto* pl = kind.get<zendral_model::LwPolyline>();
    if (!pl) return not_linear();
    const std::vector<zendral_geom::Segment> segments =
        zendral_geom::Polyline{pl->vertices, pl->closed}.segments();
    if (segments.empty()) return not_linear();
    std::size_t chosen = 0;
    if (pick) {
        // Starts at infinity so that the first segment at a finite distance is taken.
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const zendral_geom::Segment& seg = segments[i];
            double d = 0.0;
            if (const auto* line = seg.as_line()) {
                const Vec2 ab = line->end - line->start;
                const double len2 = ab.dot(ab);
                Vec2 foot = line->start;
                // Guards the division by len2: a segment of almost no length is measured from its
                // start. Otherwise the pick is projected and clamped to the segment. For (0, 0) to
                // (10, 0) and a pick at (12, 3) the ratio 1.2 becomes 1, the foot is (10, 0) and
                // the distance about 3.6.
                if (len2 > 1e-18)
                    foot = line->start +
                           ab * std::clamp((*pick - line->start).dot(ab) / len2, 0.0, 1.0);
                d = pick->dist(foot);
            } else {
                d = pick->dist(seg.as_arc()->arc.closest(*pick));
            }
            // A later segment wins only when it is strictly nearer.
            if (d < best) {
                best = d;
                chosen = i;
            }
        }
    }
    // When the chosen segment is an arc the polyline is refused; the search does not go on to the
    // next straight piece.
    const auto* line = segments[chosen].as_line();
    if (!line) return not_linear();
    return std::pair{line->start, (line->end - line->start).unit()};
}

// --- XLINE by JSON ---

EngineResult<JsonValue> draw2::run_xline2(Session& session, const json& args) {
    if (!args.is_object() || args.empty()) return fail(bad(kXlineCmd, "`base` is required"));

    // The forms are tried in a fixed order: bisector, then parallel to an object, then base with a
    // direction. The first whose arguments are present decides, and arguments of later forms are
    // ignored.
    const auto vertex = point_param(args, "vertex");
    const auto start = point_param(args, "start");
    const auto end = point_param(args, "end");
    // With one of the three points missing this form is passed over without an error.
    if (vertex && start && end) {
        const auto dir = bisect_dir(*vertex, *start, *end);
        if (!dir) return fail(bad(kXlineCmd, "degenerate angle"));
        return xline_added(session, *vertex, *dir);
    }

    // Read here because it serves two forms: the point a parallel passes through, and the second
    // point, or the base itself, in the base forms.
    const auto through = point_param(args, "through");
    if (const json* h = member(args, "handle")) {
        // A handle of any other form is passed over: the base forms follow.
        if (const auto handle = handle_value(*h)) {
            // There is no pick point in JSON, so a polyline stands for its first segment.
            auto linear = linear_of(session, *handle, std::nullopt);
            if (!linear) return fail(linear.error());
            const auto [p, d] = *linear;
            // A through point fixes the parallel by itself; only without it are `distance` and
            // `side` required.
            if (through) return xline_added(session, *through, d);
            auto distance = f64_req(kXlineCmd, args, "distance");
            if (!distance) return fail(distance.error());
            auto side = point_req(kXlineCmd, args, "side");
            if (!side) return fail(side.error());
            return xline_added(session, xline_offset_base(p, d, *distance, *side), d);
        }
    }

    const auto base_point = point_param(args, "base");
    // `through` stands in for a missing base, so {through, hor} is a complete request.
    const auto base = base_point ? base_point : through;
    if (!base) return fail(bad(kXlineCmd, "`base` is required"));
    Vec2 dir;
    // The direction is settled by the first match: `hor`, `ver`, base with through, then `angle`.
    // With `through` alone the point is the base, so an angle is still needed.
    if (bool_or(args, "hor", false)) {
        dir = {1.0, 0.0};
    } else if (bool_or(args, "ver", false)) {
        dir = {0.0, 1.0};
    } else if (base_point && through) {
        dir = xline_toward(*base_point, *through);
    } else {
        auto a = f64_req(kXlineCmd, args, "angle");
        if (!a) return fail(a.error());
        // Degrees counter-clockwise from the x axis, whatever the drawing's
        // angle settings.
        const double radians = *a * kXlineDegree;
        dir = {std::cos(radians), std::sin(radians)};
    }
    // Only two points that coincide can end up here: the other directions have length 1.
    if (dir.len() < 1e-12) return fail(bad(kXlineCmd, "through point equals base"));
    return xline_added(session, *base, dir);
}

// --- XLINE typed ---

namespace draw2 {

// Picks the question from mode, and within main and bisect from the points already given. It
// changes no state, so it can be asked for again after a refused answer.
Prompt XlineM2::prompt(const Session& session) {
    constexpr Accept kPoint{.point = true, .enter = true};
    constexpr Accept kNumber{.number = true, .enter = true};
    Prompt p;
    switch (mode) {
    case Mode::main:
        // The keywords are offered until the first point is set; after that each question is for
        // another through point from the same base.
        if (!base)
            return Prompt::make("Specify a point", kPoint)
                .kw({"Hor", "Ver", "Ang", "Bisect", "Offset"});
        p = Prompt::make("Specify through point", kPoint);
        p.base = base;
        return p;
    case Mode::fixed_angle:
        return Prompt::make("Specify through point", kPoint);
    case Mode::angle_question:
        // The display puts " or" before the keywords itself.
        return Prompt::make("Enter angle of xline (0)", kNumber).kw({"Reference"});
    case Mode::reference_pick:
    case Mode::offset_pick:
        return Prompt::make("Select a line object", kPoint);
    case Mode::relative_angle:
        return Prompt::make("Enter angle of xline", kNumber).with_default("0");
    case Mode::bisect:
        if (bisect_points.empty()) return Prompt::make("Specify angle vertex point", kPoint);
        p = Prompt::make(bisect_points.size() == 1 ? "Specify angle start point"
                                                   : "Specify angle end point",
                         kPoint);
        // Both arms of the angle start at the vertex, so it remains the prompt's base for the
        // second and third point.
        p.base = bisect_points[0];
        return p;
    case Mode::offset_distance: {
        p = Prompt::make("Specify offset distance", kNumber).kw({"Through"});
        // A value that cannot be read is shown as 1, so the question can still be put; enter
        // reports that failure instead.
        auto remembered = remembered_xline_offset(session);
        const double v = remembered ? *remembered : 1.0;
        // A negative value is the mark for Through and is shown as that word, not as a number.
        p.default_ = v < 0.0 ? std::string("Through") : units::format_distance(v, 2, 4);
        return p;
    }
    case Mode::offset_side:
        // With a distance the point only tells the side; without one the new line passes through
        // it.
        return Prompt::make(has_distance ? "Specify side to offset" : "Specify through point",
                            kPoint);
    }
    return Prompt::make("Specify a point", kPoint);
}

// Sends each kind of input to its own handler, and those decide by mode whether it fits. The
// generic last lambda refuses the remaining kinds.
EngineResult<Step> XlineM2::input(Session& session, Input in) {
    return std::visit(
        zendral_base::Overloaded{
            [&](const Input::Point& p) { return point(session, p.p); },
            [&](const Input::Keyword& k) { return keyword(session, k.text); },
            [&](const Input::Text& t) { return text(session, t.text); },
            [&](const Input::Enter&) { return enter(session); },
            [](const auto&) -> EngineResult<Step> { return fail(other(UserText("Invalid input."))); },
        },
        in.v);
}

EngineResult<Step> XlineM2::point(Session& session, Vec2 p) {
    // Returns Continue, not Done: the mode and its stored answers stay, so the next point makes
    // another line.
    const auto add = [&](Vec2 at, Vec2 dir) -> EngineResult<Step> {
        auto h = add_xline(session, at, dir);
        if (!h) return fail(h.error());
        return Step::Continue;
    };
    switch (mode) {
    case Mode::main:
        if (!base) {
            base = p;
            return Step::Continue;
        }
        // A through point on the base gives no direction.
        if (p.dist(*base) <= 1e-12) return Step::Continue;
        return add(*base, xline_toward(*base, p));
    // Hor, Ver, a typed angle and an angle relative to an object all end in this mode; they differ
    // only in how angle was set.
    case Mode::fixed_angle:
        return add(p, {std::cos(angle), std::sin(angle)});
    case Mode::reference_pick: {
        const auto picked = curves::pick_at(session, p);
        if (!picked) return fail(other(UserText("*Invalid selection*")));
        // The picked point goes along so that a polyline gives the segment under the pick.
        auto linear = linear_of(session, *picked, p);
        if (!linear) return fail(linear.error());
        // The direction of the object becomes the starting angle, to which the typed angle is
        // added in the relative_angle mode.
        angle = zendral_geom::norm_angle(std::atan2(linear->second.y, linear->second.x));
        mode = Mode::relative_angle;
        return Step::Continue;
    }
    case Mode::bisect: {
        // Only the vertex and the start point are stored. The third point is used and dropped, so
        // each further end point bisects a new angle at the same vertex.
        if (bisect_points.size() < 2) {
            bisect_points.push_back(p);
            return Step::Continue;
        }
        const auto dir = bisect_dir(bisect_points[0], bisect_points[1], p);
        if (!dir) return fail(other(UserText("Invalid angle.")));
        return add(bisect_points[0], *dir);
    }
    case Mode::offset_pick: {
        const auto picked = curves::pick_at(session, p);
        if (!picked) return fail(other(UserText("*Invalid selection*")));
        auto linear = linear_of(session, *picked, p);
        if (!linear) return fail(linear.error());
        line = *linear;
        mode = Mode::offset_side;
        return Step::Continue;
    }
    case Mode::offset_side: {
        // line is filled by offset_pick; this test covers a mode reached without it.
        if (!line) return fail(other(UserText("No line selected.")));
        const auto [q, d] = *line;
        const Vec2 at = has_distance ? xline_offset_base(q, d, distance, p) : p;
        auto done = add(at, d);
        // On failure the mode stays, so the side is asked for again with the same object.
        if (!done) return done;
        // Back to picking, so several objects can be offset with one distance.
        mode = Mode::offset_pick;
        return Step::Continue;
    }
    // These modes wait for a typed answer or a keyword, so a point falls through to the refusal
    // below.
    case Mode::angle_question:
    case Mode::relative_angle:
    case Mode::offset_distance:
        break;
    }
    return fail(other(UserText("Invalid input.")));
}

// A keyword counts only in the mode that offers it; elsewhere it is refused and the mode stays as
// it was.
EngineResult<Step> XlineM2::keyword(Session& session, const std::string& word) {
    if (mode == Mode::main) {
        if (word == "Hor") {
            mode = Mode::fixed_angle;
            angle = 0.0;
        } else if (word == "Ver") {
            mode = Mode::fixed_angle;
            // A quarter turn in radians, which makes the direction in fixed_angle point along y.
            angle = 1.5707963267948966;
        } else if (word == "Ang") {
            mode = Mode::angle_question;
        } else if (word == "Bisect") {
            mode = Mode::bisect;
        } else if (word == "Offset") {
            mode = Mode::offset_distance;
        } else {
            return fail(other(UserText("Invalid input.")));
        }
        return Step::Continue;
    }
    if (mode == Mode::angle_question && word == "Reference") {
        mode = Mode::reference_pick;
        return Step::Continue;
    }
    if (mode == Mode::offset_distance && word == "Through") {
        has_distance = false;
        // -1 is stored so that the next offset prompt offers Through. The mode changes only after
        // that worked, so a failure leaves the distance question open.
        if (auto ok = remember_xline_offset(session, -1.0); !ok) return fail(ok.error());
        mode = Mode::offset_pick;
        return Step::Continue;
    }
    return fail(other(UserText("Invalid input.")));
}

EngineResult<Step> XlineM2::text(Session& session, const std::string& typed) {
    switch (mode) {
    case Mode::angle_question: {
        // An absolute angle, read with the session's angle settings, so what the user types means
        // the same as elsewhere in the drawing.
        const auto a = session.angle_settings().direction(typed);
        if (!a) return fail(other(UserText("Requires a valid angle.")));
        angle = *a;
        mode = Mode::fixed_angle;
        return Step::Continue;
    }
    case Mode::relative_angle: {
        const units::AngleSettings settings = session.angle_settings();
        const auto v = units::parse_units(typed, settings.units);
        if (!v) return fail(other(UserText("Requires a valid angle.")));
        // A relative angle is a turn, not a direction, so only its size is parsed and the sense of
        // rotation is applied here. From a reference of 30 degrees, typing 15 gives 45, or 15 when
        // the drawing measures clockwise.
        angle = settings.clockwise ? angle - v->radians : angle + v->radians;
        mode = Mode::fixed_angle;
        return Step::Continue;
    }
    case Mode::offset_distance: {
        const auto d = units::parse_distance(typed);
        // Negative distances are refused because a negative OFFSETDIST stands for Through. Zero is
        // allowed and gives a line on top of the object.
        if (!d || *d < 0.0) return fail(other(UserText("Requires a non-negative distance.")));
        has_distance = true;
        distance = *d;
        if (auto ok = remember_xline_offset(session, *d); !ok) return fail(ok.error());
        mode = Mode::offset_pick;
        return Step::Continue;
    }
    default:
        return fail(other(UserText("Invalid input.")));
    }
}

EngineResult<Step> XlineM2::enter(Session& session) {
    // Enter ends the command in every mode but this one, where it accepts the offered default.
    if (mode != Mode::offset_distance) return Step::Done;
    auto remembered = remembered_xline_offset(session);
    if (!remembered) return fail(remembered.error());
    // A remembered -1 means Through. distance then holds -1 as well, but point and preview look at
    // has_distance before they use it.
    has_distance = *remembered >= 0.0;
    distance = *remembered;
    mode = Mode::offset_pick;
    return Step::Continue;
}

// Draws the line a click at the cursor would make, using the same helpers as point. Modes that
// still lack a base or direction leave kind empty and show nothing.
std::vector<Entity> XlineM2::preview(const Session& session, Vec2 c) {
    std::optional<EntityKind> kind;
    // Skips a zero direction, as when the cursor sits on the base, instead of reporting it as
    // add_xline does.
    const auto through = [&](Vec2 at, Vec2 dir) {
        const Vec2 u = dir.unit();
        if (u != Vec2{}) kind = xline_kind(at, u);
    };
    switch (mode) {
    case Mode::main:
        if (base) through(*base, xline_toward(*base, c));
        break;
    case Mode::fixed_angle:
        through(c, {std::cos(angle), std::sin(angle)});
        break;
    case Mode::bisect:
        // Waits for the vertex and the start point; the cursor then plays the end point.
        if (bisect_points.size() == 2) {
            if (const auto dir = bisect_dir(bisect_points[0], bisect_points[1], c))
                through(bisect_points[0], *dir);
        }
        break;
    case Mode::offset_side:
        if (line) {
            const auto [q, d] = *line;
            through(has_distance ? xline_offset_base(q, d, distance, c) : c, d);
        }
        break;
    default:
        break;
    }
    return unbounded_preview(session, std::move(kind));
}

EngineResult<std::unique_ptr<Interactive>> start_xline2(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<XlineM2>());
}

} // namespace draw2

// --- RAY ---

EngineResult<JsonValue> draw::run_ray(Session& session, const json& args) {
    constexpr std::string_view kCmd = "ray";
    auto base = point_req(kCmd, args, "base");
    if (!base) return fail(base.error());
    auto through = point_req(kCmd, args, "through");
    if (!through) return fail(through.error());
    // Taken through xline_toward so that far apart points do not overflow, then cut to length 1 as
    // ray_kind expects.
    const Vec2 dir = xline_toward(*base, *through).unit();
    if (dir == Vec2{}) return fail(bad(kCmd, "through point equals base"));
    auto handle = session.add_entity(ray_kind(*base, dir));
    if (!handle) return fail(handle.error());
    return added(*handle);
}

namespace draw {

Prompt RayM::prompt(const Session&) {
    constexpr Accept kPoint{.point = true, .enter = true};
    if (!start) return Prompt::make("Specify start point", kPoint);
    Prompt p = Prompt::make("Specify through point", kPoint);
    p.base = start;
    return p;
}

// The first point fixes the start and each later one adds a ray from it. Input that is neither a
// point nor Enter is ignored and the question is put again.
EngineResult<Step> RayM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    const auto* p = std::get_if<Input::Point>(&in.v);
    if (!p) return Step::Continue;
    if (!start) {
        start = p->p;
        return Step::Continue;
    }
    const Vec2 dir = xline_toward(*start, p->p).unit();
    // A point on the start gives no direction: nothing is made.
    if (dir == Vec2{}) return Step::Continue;
    // start is kept, so the next point makes another ray from the same place; a failed add keeps
    // it too.
    auto handle = session.add_entity(ray_kind(*start, dir));
    if (!handle) return fail(handle.error());
    return Step::Continue;
}

std::vector<Entity> RayM::preview(const Session& session, Vec2 c) {
    std::optional<EntityKind> kind;
    // Too close to the start there is no usable direction, so nothing is shown until the cursor
    // moves away.
    if (start && c.dist(*start) > 1e-12) kind = ray_kind(*start, xline_toward(*start, c).unit());
    return unbounded_preview(session, std::move(kind));
}

EngineResult<std::unique_ptr<Interactive>> start_ray(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<RayM>());
}

} // namespace draw

} // namespace zendral_engine::cmd
