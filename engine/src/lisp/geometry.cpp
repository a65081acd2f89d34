/*
 * Computes points, distances, directions and line crossings from argument spans. A call checks its
 * argument count first, then reads arguments left to right through the helpers, and the first
 * failure comes back as the error result. GeoPoint carries the element count forward as a flag,
 * which geo_result uses to choose a two- or three-element answer. Nothing is kept between calls.
 */
#include "lisp/geometry.hpp"

#include <cmath>
#include <optional>
#include <vector>

namespace zendral_engine::lisp {

namespace {

using zendral_base::fail;
using GeoResult = zendral_base::Result<Value, LispError>;

constexpr double kGeoTwoPi = 6.283185307179586;
// Below this the two directions count as parallel (this also covers lines of
// zero length).
constexpr double kGeoParallel = 1e-12;
// How far outside [0, 1] a segment parameter may lie and still count as on it.
constexpr double kGeoOnSegment = 1e-10;

struct GeoPoint {
    zendral_geom::Vec3 at;
    bool three_d = false;
};

zendral_base::Result<GeoPoint, LispError> geo_point(const Value& v) {
    std::optional<zendral_geom::Vec3> at = v.as_point();
    if (!at) return fail(LispError::bad_arg("2D/3D point", v));
    // as_point has already accepted the list, so the part after its second element tells the forms
    // apart: nil for (1 2), not nil for (1 2 0).
    return GeoPoint{*at, !v.cdr().cdr().is_nil()};
}

Value geo_result(double x, double y, double z, bool three_d) {
    if (three_d) return Value::point({x, y, z});
    return Value::point({x, y});
}

// Reads the first `count` arguments as points, in order, so the first bad one
// is the one reported.
zendral_base::Result<std::vector<GeoPoint>, LispError> geo_points(std::span<const Value> args,
                                                                  std::size_t count) {
    // args[i] is not bounds-checked, so callers must pass their arity check with at least count
    // arguments first.
    std::vector<GeoPoint> points;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto p = geo_point(args[i]);
        if (!p) return fail(p.error());
        points.push_back(*p);
    }
    return points;
}

std::optional<double> geo_number(const Value& v) {
    if (const Int* i = v.get<Int>()) return static_cast<double>(i->value);
    if (const Real* r = v.get<Real>()) return r->value;
    return std::nullopt;
}

} // namespace

GeoResult polar(std::span<const Value> args) {
    if (auto count = arity(args.size(), 3, 3)) return fail(*count);
    auto p = geo_point(args[0]);
    if (!p) return fail(p.error());
    auto ang = geo_number(args[1]);
    if (!ang) return fail(LispError::bad_arg("numberp", args[1]));
    auto dist = geo_number(args[2]);
    if (!dist) return fail(LispError::bad_arg("numberp", args[2]));
    // From (1 2), angle 0 and distance 5 give (6 2). The z value passes through unchanged, and a
    // negative distance moves the opposite way.
    return geo_result(p->at.x + *dist * std::cos(*ang), p->at.y + *dist * std::sin(*ang), p->at.z,
                      p->three_d);
}

GeoResult distance(std::span<const Value> args) {
    if (auto count = arity(args.size(), 2, 2)) return fail(*count);
    auto points = geo_points(args, 2);
    if (!points) return fail(points.error());
    const GeoPoint& a = (*points)[0];
    const GeoPoint& b = (*points)[1];
    const double dx = b.at.x - a.at.x;
    const double dy = b.at.y - a.at.y;
    // Mixed points are measured flat: (0 0) to (3 4 12) gives 5, while (0 0 0) to (3 4 12) gives
    // 13.
    const double dz = a.three_d && b.three_d ? b.at.z - a.at.z : 0.0;
    return Value::real(std::sqrt(dx * dx + dy * dy + dz * dz));
}

GeoResult angle(std::span<const Value> args) {
    if (auto count = arity(args.size(), 2, 2)) return fail(*count);
    auto points = geo_points(args, 2);
    if (!points) return fail(points.error());
    const GeoPoint& a = (*points)[0];
    const GeoPoint& b = (*points)[1];
    double turn = std::fmod(std::atan2(b.at.y - a.at.y, b.at.x - a.at.x), kGeoTwoPi);
    // atan2 gives a negative angle below the X axis, so straight down, -1.571, becomes 4.712.
    if (turn < 0.0) turn += kGeoTwoPi;
    // Adding zero turns a negative zero (a direction straight along -0.0) into 0.0.
    return Value::real(turn + 0.0);
}

GeoResult inters(std::span<const Value> args) {
    if (auto count = arity(args.size(), 4, 5)) return fail(*count);
    auto points = geo_points(args, 4);
    if (!points) return fail(points.error());
    const GeoPoint& p1 = (*points)[0];
    const GeoPoint& p2 = (*points)[1];
    const GeoPoint& p3 = (*points)[2];
    const GeoPoint& p4 = (*points)[3];
    const bool on_segment = args.size() == 4 || !args[4].is_nil();

    const double dx = p2.at.x - p1.at.x;
    const double dy = p2.at.y - p1.at.y;
    const double ex = p4.at.x - p3.at.x;
    const double ey = p4.at.y - p3.at.y;
    // The cross product of the two directions is zero for parallel lines, so it must be tested
    // before it divides anything.
    const double den = dx * ey - dy * ex;
    if (std::fabs(den) < kGeoParallel) return Value();

    const double hx = p3.at.x - p1.at.x;
    const double hy = p3.at.y - p1.at.y;
    // t runs from 0 at p1 to 1 at p2. For (0 0)-(4 0) and (2 -1)-(2 1), den is 8 and t is 4 / 8 =
    // 0.5, so the lines cross at (2 0).
    const double t = (hx * ey - hy * ex) / den;
    if (on_segment) {
        // The matching parameter along p3-p4 serves the segment test alone; the result is built
        // from t.
        const double u = (hx * dy - hy * dx) / den;
        const auto outside = [](double s) {
            return s < -kGeoOnSegment || s > 1.0 + kGeoOnSegment;
        };
        if (outside(t) || outside(u)) return Value();
    }
    // One two-element point makes the result flat. Otherwise z is interpolated along p1-p2, and
    // the z values of p3 and p4 have no influence.
    const bool three_d = p1.three_d && p2.three_d && p3.three_d && p4.three_d;
    return geo_result(p1.at.x + dx * t, p1.at.y + dy * t, p1.at.z + (p2.at.z - p1.at.z) * t,
                      three_d);
}

} // namespace zendral_engine::lisp
