// Arc lengths of ellipses, by Gauss–Legendre quadrature of the speed.
#include <algorithm>
#include <cmath>

#include "zendral_geom/curve.hpp"
#include "zendral_geom/nurbs.hpp"

namespace zendral_geom {

// Walks forward only: a negative, zero or non-finite span gives 0. A quarter turn is split into 32
// intervals.
double Ellipse::arc_length_from(double t0, double span) const {
    if (!(span > 0.0) || !std::isfinite(span) || !std::isfinite(t0)) return 0.0;
    // 128 intervals for a full turn, at most 512.
    const int n = static_cast<int>(std::clamp(std::ceil(span / kTau * 128.0), 1.0, 512.0));
    const double step = span / n;
    auto speed = [this](double t) { return derivative(t).len(); };
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += nurbs::gauss(speed, t0 + i * step, t0 + (i + 1) * step);
    return std::isfinite(sum) ? sum : 0.0;
}

double Ellipse::length() const {
    if (!std::isfinite(start)) return 0.0;
    const double l = arc_length_from(start, sweep());
    return std::isfinite(l) ? l : 0.0;
}

std::optional<double> Ellipse::param_at_length(double t0, double s) const {
    // The limit for |s| is the whole ellipse's circumference, not the length of the part between
    // start and end.
    const double whole = arc_length_from(0.0, kTau);
    if (!std::isfinite(t0) || !std::isfinite(s)) return std::nullopt;
    if (!(whole > std::fabs(s)) || !(whole > 1e-9)) return std::nullopt;
    const double target = std::fabs(s);
    // Bisection on the parameter span walked from t0.
    double lo = 0.0, hi = kTau;
    for (int i = 0; i < 80; ++i) {
        const double w = 0.5 * (lo + hi);
        // The length grows with w, as bisection requires. For a negative s the span ends at t0, so
        // it is still measured forwards.
        const double l = s >= 0.0 ? arc_length_from(t0, w) : arc_length_from(t0 - w, w);
        if (target > l) {
            lo = w;
        } else {
            hi = w;
        }
    }
    const double w = 0.5 * (lo + hi);
    // Not normalized: the result can fall outside 0 to kTau, but stays within a turn of t0.
    return s >= 0.0 ? t0 + w : t0 - w;
}

} // namespace zendral_geom
