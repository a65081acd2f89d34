// Circles of a given radius that touch two plane curves, found numerically:
// both curves are offset by the radius to either side, the offsets are sampled
// into polylines, the polyline crossings are refined by Newton's method on the
// two curve parameters, and each converged crossing is a circle centre. With
// radius 0 the same search yields the points where the curves meet.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_geom/bounds.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_geom::fillet {

// The parameter interval a curve is searched over. A bounded interval is a
// hard limit (a spline's domain); an unbounded one only says where to look.
struct ParamRange {
    double t0 = 0.0;
    double t1 = 0.0;
    bool bounded = false;
};

// A curve taking part in the search.
struct TanCurve {
    // The infinite line through a and b, parameter t at a + t·(b − a).
    struct Line {
        Vec2 a;
        Vec2 b;
    };
    // The full circle, parameter = angle. Arcs are passed as their circle.
    struct Circle {
        Vec2 center;
        double radius = 0.0;
    };

    // The whole ellipse takes part: its start and end parameters are ignored.
    std::variant<Line, Circle, zendral_geom::Ellipse, zendral_geom::Spline> shape;

    // The point at parameter t.
    Vec2 point(double t) const;
    // The interval to search when the circles must lie in `region`; none for a
    // degenerate curve (zero-length line, zero or non-finite radius, invalid
    // spline...).
    std::optional<ParamRange> range(const Bounds2& region) const;
    // The point at t moved by d along the unit left normal (inwards for a
    // circle or an ellipse). None when the tangent is 1e-9 long or shorter
    // (unless d is zero) or the result is not finite.
    std::optional<Vec2> offset(double t, double d) const;
};

// One fillet circle.
struct CornerFit {
    Vec2 point_a;   // tangent point on curve A
    Vec2 point_b;   // tangent point on curve B
    Vec2 center;    // centre of the circle
    double param_a; // parameter of point_a on curve A
    double param_b; // parameter of point_b on curve B
};

// (parameter, point) along an offset curve, in increasing parameter.
using Sample = std::pair<double, Vec2>;
using SampleRun = std::vector<Sample>;
// A pair of parameters (tA, tB) where the two sampled offsets cross.
using Candidate = std::pair<double, double>;

// Samples the offset at distance d over [t0, t1] at equal parameter steps
// (1 step for a line, 720 for a circle or an ellipse, 16 per control point
// within [256, 2048] for a spline). Where the offset does not exist the run is
// broken; runs of fewer than two points are dropped.
std::vector<SampleRun> sample(const TanCurve& curve, double t0, double t1, double d);

// Every crossing of a segment of runs A with a segment of runs B, in the
// order found. A pair of runs stops being scanned once it adds a candidate to
// a list already holding 512.
std::vector<Candidate> crossings(const std::vector<SampleRun>& runs_a,
                                 const std::vector<SampleRun>& runs_b);

// Circles of the radius tangent to A and B, at most 64, in the order found.
// The picks only widen the searched region. Empty for a negative or non-finite
// radius.
std::vector<CornerFit> tangent_circles(const TanCurve& a, const TanCurve& b,
                                       std::span<const Vec2> picks, double radius);

} // namespace zendral_geom::fillet
