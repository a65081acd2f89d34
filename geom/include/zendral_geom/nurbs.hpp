// Numeric building blocks shared by splines and ellipses: quadrature, the knot
// vector of a chain of Bézier pieces, and raising the degree of one piece.
#pragma once

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_geom {

// A control point in homogeneous form: (w·P, w).
using HPoint = std::pair<Vec2, double>;

} // namespace zendral_geom

namespace zendral_geom::nurbs {

// The five-point Gauss–Legendre rule over [a, b]. The terms are added in a
// fixed order (inner pair around the centre first, then the outer pair) so
// that lengths come out the same to the last bit on every platform.
template <class F>
double gauss(F&& f, double a, double b) {
    static constexpr double kX[5] = {-0.5384693101056831, 0.0, 0.5384693101056831,
                                     -0.906179845938664, 0.906179845938664};
    static constexpr double kW[5] = {0.4786286704993665, 0.5688888888888889, 0.4786286704993665,
                                     0.2369268850561891, 0.2369268850561891};
    const double h = 0.5 * (b - a), c = (a + b) * 0.5;
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) sum += f(c + kX[i] * h) * kW[i];
    return sum * h;
}

// The Gauss rule refined by halving: the two half-interval estimates are
// accepted when they agree with `whole` (the estimate of the entire interval)
// to a relative 1e-10, when they are not finite, or when `depth` runs out.
template <class F>
double adaptive_gauss(F&& f, double a, double b, int depth, double whole) {
    const double mid = (a + b) * 0.5;
    const double left = gauss(f, a, mid);
    const double right = gauss(f, mid, b);
    const double s = left + right;
    if (depth <= 0 || !std::isfinite(s) || std::fabs(s) * 1e-10 >= std::fabs(s - whole)) return s;
    return adaptive_gauss(f, a, mid, depth - 1, left) + adaptive_gauss(f, mid, b, depth - 1, right);
}

// The knot vector of Bézier pieces of degree p joined at the interior breaks:
// the first and last break p + 1 times, every other break p times (a single
// break gives p + 1 copies).
std::vector<double> bezier_knots(const std::vector<double>& breaks, std::size_t p);

// One Bézier piece in homogeneous form raised by one degree; the curve is
// unchanged. An empty piece stays empty.
std::vector<HPoint> elevate_bezier(const std::vector<HPoint>& piece);

} // namespace zendral_geom::nurbs
