// The JSON runners of ARC, the dotted arc variants, arc continuation and the
// circle variants, and the small pieces the arc machines share with them.
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "arc_detail.hpp"
#include "cmd/draw/arc.hpp"
#include "cmd/draw/arc_constructions.hpp"
#include "cmd/draw/draw.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Arc;
using zendral_geom::Circle;
using zendral_geom::norm_angle;
using zendral_geom::Vec2;

namespace {

// π/180: JSON angles are degrees.
constexpr double kDegree = 0.017453292519943295;

// A finite JSON number under the key; anything else counts as absent.
std::optional<double> number_param(const json& args, std::string_view key) {
    // A value of the wrong type is not reported here. The variant runner then goes on to the next
    // key it knows, or fails with its own message if none is left.
    const json* v = member(args, key);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// The smallest radius is the caller's choice: ARC passes 1e-9 and the dotted variants 1e-12. The
// comparison is strict, so a radius equal to the limit is refused.
bool is_valid_arc(const Arc& a, double min_radius) {
    return a.center.is_finite() && std::isfinite(a.radius) && a.radius > min_radius &&
           std::isfinite(a.start) && std::isfinite(a.end);
}

// The JSON runners of this file all add their arc through here, as their last step, so an argument
// error returned earlier leaves the drawing untouched.
EngineResult<JsonValue> add_arc(Session& session, const Arc& arc) {
    auto handle = session.add_entity(arc_detail::arc_kind(arc));
    if (!handle) return fail(handle.error());
    return draw2::added(*handle);
}

} // namespace

// --- Shared pieces ---

namespace arc_detail {

zendral_model::EntityKind arc_kind(const Arc& arc) {
    return zendral_model::EntityKind{
        zendral_model::Arc{{arc.center.x, arc.center.y, 0.0}, arc.radius, arc.start, arc.end}};
}

zendral_model::EntityKind circle_kind(Vec2 center, double radius) {
    return zendral_model::EntityKind{zendral_model::Circle{{center.x, center.y, 0.0}, radius}};
}

// Changes only the header variable, not the circle. The typed machine calls it after the circle
// has been added, so a refused circle leaves the old value in place.
EngineResult<void> remember_circle_radius(Session& session, double radius) {
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->header.set("CIRCLERAD", zendral_model::HVal::Real{radius});
    return {};
}

} // namespace arc_detail

// --- ARC ---

EngineResult<JsonValue> draw::run_arc(Session& session, const json& args) {
    constexpr std::string_view kCmd = "arc";
    const auto p1 = point_param(args, "p1");
    const auto p2 = point_param(args, "p2");
    const auto p3 = point_param(args, "p3");
    // The keys `start` and `end` have two meanings: points in the {start,center,end} form, degrees
    // in the {center,radius,start,end} form. Reading them as points first is what tells the two
    // forms apart.
    const auto start = point_param(args, "start");
    const auto center = point_param(args, "center");
    const auto end = point_param(args, "end");

    Arc arc;
    if (p1 && p2 && p3) {
        // Three points decide alone: no other form is tried after them.
        auto through = Arc::from_3_points(*p1, *p2, *p3);
        if (!through) return fail(bad(kCmd, "points are collinear"));
        arc = *through;
    } else if (start && center && end) {
        // When both ends read as points, a `radius` key is not looked at.
        arc = Arc::from_start_center_end(*start, *center, *end);
    } else {
        if (!center)
            return fail(bad(kCmd, "give {p1,p2,p3}, {start,center,end} or "
                                  "{center,radius,start,end}"));
        auto radius = f64_req(kCmd, args, "radius");
        if (!radius) return fail(radius.error());
        // Only a negative radius stops here. Zero passes on to the validity test below and is
        // refused there with the general message.
        if (*radius < 0.0) return fail(bad(kCmd, "`radius` must be positive"));
        auto a0 = f64_req(kCmd, args, "start");
        if (!a0) return fail(a0.error());
        auto a1 = f64_req(kCmd, args, "end");
        if (!a1) return fail(a1.error());
        // Degrees become radians in one turn: a start of -90 is stored as 3π/2, and an end of 360
        // as 0.
        arc = Arc{*center, *radius, norm_angle(*a0 * kDegree), norm_angle(*a1 * kDegree)};
    }
    if (!is_valid_arc(arc, 1e-9)) return fail(bad(kCmd, "these values do not define an arc"));
    return add_arc(session, arc);
}

// --- The dotted variants ---

std::optional<double> draw2::direction_param(const json& args) {
    const json* v = member(args, "direction");
    if (!v) return std::nullopt;
    if (v->is_number()) {
        // The number is not brought into one turn, so 450 becomes about 7.854 rad. That does no
        // harm to the runners here, which use only its cosine and sine.
        const double a = v->get<double>() * kDegree;
        if (!std::isfinite(a)) return std::nullopt;
        return a;
    }
    if (!v->is_array() && !v->is_object()) return std::nullopt;
    const std::optional<Vec2> d = point_value(*v);
    // A vector this short has no usable direction. For a longer one the length is dropped: [0, 2]
    // and [0, 5] both give π/2.
    if (!d || !(d->len() > 1e-12)) return std::nullopt;
    return d->angle();
}

EngineResult<JsonValue> draw2::run_arc_variant(Session& session, const json& args) {
    // Every variant reports under the plain command's name.
    constexpr std::string_view kCmd = "arc";
    constexpr std::string_view kNeedStart = "give start with center and/or end (see params)";
    const auto start = point_param(args, "start");
    const auto center = point_param(args, "center");
    const auto end = point_param(args, "end");
    const auto angle = number_param(args, "angle");
    const auto length = number_param(args, "length");
    const auto radius = number_param(args, "radius");
    const auto direction = direction_param(args);

    if (!start) return fail(bad(kCmd, kNeedStart));
    std::optional<Arc> arc;
    // The order of the tests is the precedence when several keys are given. With a centre, `end`
    // beats `angle`, which beats `length`; without one, `angle` beats `direction`, which beats
    // `radius`. The keys that lose are ignored without an error.
    if (center) {
        if (end) {
            arc = Arc::from_start_center_end(*start, *center, *end);
        } else if (angle) {
            arc = curves::arc_sca(*start, *center, *angle * kDegree);
        } else if (length) {
            arc = curves::arc_scl(*start, *center, *length);
        } else {
            return fail(bad(kCmd, "start+center needs `end`, `angle` or `length`"));
        }
    } else {
        if (!end) return fail(bad(kCmd, kNeedStart));
        if (angle) {
            arc = curves::arc_sea(*start, *end, *angle * kDegree);
        } else if (direction) {
            // The angle goes back to a unit vector because the construction takes its tangent as a
            // vector.
            arc = curves::arc_sed(*start, *end, {std::cos(*direction), std::sin(*direction)});
        } else if (radius) {
            arc = curves::arc_ser(*start, *end, *radius);
        } else {
            return fail(bad(kCmd, "start+end needs `angle`, `direction` or `radius`"));
        }
    }
    // Covers both kinds of failure: a construction that gave nothing, and an arc built straight
    // from start, centre and end, which has not been through the constructions' own test.
    if (!arc || !is_valid_arc(*arc, 1e-12))
        return fail(bad(kCmd, "these values do not define an arc"));
    return add_arc(session, *arc);
}

// --- Continue ---

EngineResult<JsonValue> draw2::run_arc_continue(Session& session, const json& args) {
    constexpr std::string_view kCmd = "arc.continue";
    auto end = point_req(kCmd, args, "end");
    if (!end) return fail(end.error());

    std::optional<curves::PointDir> from;
    const auto start = point_param(args, "start");
    const auto direction = direction_param(args);
    if (start && direction) {
        // An explicit start and direction win over the drawing, so this form also works when there
        // is no earlier curve to continue.
        from = curves::PointDir{*start, {std::cos(*direction), std::sin(*direction)}};
    } else {
        // A start without a direction, or the reverse, is ignored whole.
        from = curves::last_curve_end(session);
        if (!from) return fail(bad(kCmd, "no line or arc to continue from"));
    }
    // The construction has already checked centre, radius and angles, so an empty result is the
    // only failure to handle. Coincident start and end points also end in the message below.
    const std::optional<Arc> arc = curves::arc_sed(from->first, *end, from->second);
    if (!arc) return fail(bad(kCmd, "end point is on the tangent line"));
    return add_arc(session, *arc);
}

} // namespace zendral_engine::cmd
