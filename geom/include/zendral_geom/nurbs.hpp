// Numeric building blocks shared by splines and ellipses.
#pragma once

#include <vector>

namespace zendral_geom::nurbs {

// The five-point Gauss–Legendre rule over [a, b].
template <class F>
double gauss(F&& f, double a, double b) {
    static constexpr double kX[5] = {0.0, -0.5384693101056831, 0.5384693101056831,
                                     -0.9061798459386640, 0.9061798459386640};
    static constexpr double kW[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                     0.2369268850561891, 0.2369268850561891};
    const double h = 0.5 * (b - a), m = 0.5 * (a + b);
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) sum += kW[i] * f(m + h * kX[i]);
    return sum * h;
}

} // namespace zendral_geom::nurbs
