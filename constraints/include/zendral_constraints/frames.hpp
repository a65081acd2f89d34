// Local geometry of curves where they meet: position, unit tangent and signed
// curvature of an elliptical arc at a parameter and of a clamped (possibly
// rational) B-spline at either end, from analytic derivatives; and the two
// ellipse measures the residuals use. Pure plane arithmetic.
#pragma once

#include <optional>

#include "zendral_geom/spline.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_constraints::curves {

using zendral_geom::Vec2;

struct Frame {
    Vec2 point;
    Vec2 tangent;          // unit, in the curve's own direction of travel
    double curvature = 0.0; // positive when the curve turns left along `tangent`

    // From a point and the first and second derivatives there; nothing for a
    // zero or non-finite speed or any non-finite result.
    static std::optional<Frame> from_derivs(Vec2 point, Vec2 d1, Vec2 d2);
};

// An ellipse or elliptical arc; the point at parameter t is
// center + cos t·major + ratio·sin t·perp(major).
struct Ell {
    Vec2 center;
    Vec2 major;
    double ratio = 1.0;
    double start = 0.0;
    double end = zendral_geom::kTau;
    bool arc = false;

    Vec2 at(double t) const;
    std::optional<Frame> frame(double t) const;
    // Zero exactly on the ellipse, negative inside, positive outside: the
    // distance to the circle of radius |major| after stretching the minor
    // direction; a degenerate ellipse is measured as that circle.
    double on(Vec2 p) const;
    // Unit normal of the level set of `on` through p (radial when degenerate),
    // or the zero vector.
    Vec2 normal(Vec2 p) const;
};

// A homogeneous control point: weight times position, and the weight.
struct H {
    double wx = 0.0;
    double wy = 0.0;
    double w = 1.0;
};

// The frame at the spline's start (at_end false) or end, pointing along the
// spline's own direction; nothing when that end is not clamped, the knots or
// weights are broken, or the derivatives degenerate.
std::optional<Frame> spline_end(const zendral_geom::Spline& spline, bool at_end);

} // namespace zendral_constraints::curves
