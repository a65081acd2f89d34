// Curve parameters for snapping: the arc-length midpoint of a spline or an
// elliptical arc, the points of a curve where the line from a given point
// meets it at a right angle or touches it, and the tangent points from a
// point to an ellipse.
//
//   auto p = snap::curves::Param::spline(s);       // none for unusable knots
//   p->solve(snap::curves::perpendicular, {5, 5});  // feet of perpendiculars
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "zendral_geom/curve.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::snap::curves {

using zendral_geom::Vec2;

// A condition on d (from the given point to a curve point) and t (the
// curve's derivative there): zero where it holds.
using Condition = double (*)(Vec2 d, Vec2 t);
// d·t: the line from the point meets the curve at a right angle.
double perpendicular(Vec2 d, Vec2 t);
// d×t: the line from the point runs along the curve's tangent.
double tangent(Vec2 d, Vec2 t);

// A plane curve by its parameterisation over [t0, t1], t0 < t1. It reads the
// curve it was built from, which must outlive it.
struct Param {
    std::function<Vec2(double)> point;
    std::function<Vec2(double)> derivative;
    double t0 = 0.0;
    double t1 = 1.0;

    // None when the spline's knots give no usable domain (degree ≥ 1, fewer
    // than the control points, degree + n + 1 non-decreasing knots and a
    // finite, non-empty domain). The derivative is a central difference.
    static std::optional<Param> spline(const zendral_geom::Spline& s);
    // The ellipse over the interval the caller chooses; exact derivative.
    static Param ellipse(const zendral_geom::Ellipse& e, double t0, double t1);

    // The point at half the curve's length over [t0, t1], measured on 512
    // equal parameter steps; none when the length is zero or not finite.
    std::optional<Vec2> mid() const;
    // The curve points where the condition holds for the line from p, at most
    // 16, in increasing parameter order; empty when it holds everywhere.
    std::vector<Vec2> solve(Condition condition, Vec2 p) const;
};

// The arc-length midpoint of a usable spline.
std::optional<Vec2> spline_mid(const zendral_geom::Spline& s);
// The arc-length midpoint of an elliptical arc; none for a whole ellipse.
std::optional<Vec2> ellipse_mid(const zendral_geom::Ellipse& e);
// Where the lines from p touch the ellipse, within its sweep for an arc.
std::vector<Vec2> ellipse_tangents(const zendral_geom::Ellipse& e, Vec2 p);

} // namespace zendral_engine::snap::curves
