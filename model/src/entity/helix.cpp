// Helices: cleaning the defining values, points along the spiral, and the
// spline with a height per control point that every consumer draws.

#include <algorithm>
#include <cmath>

#include "zendral_model/entity/helix.hpp"

namespace zendral_model {

using zendral_geom::FitOptions;
using zendral_geom::KnotParam;
using zendral_geom::Spline;

namespace {

constexpr double kMaxMagnitude = 1e12;
constexpr double kMinTurns = 0.001;
constexpr double kMaxTurns = 500.0;

double finite_or(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Intervals between fit points: 8 per turn, at least 4, at most 4000.
std::size_t interval_count(double turns) {
    if (!std::isfinite(turns)) return 8;
    const double t = std::clamp(turns, kMinTurns, kMaxTurns);
    return std::max<std::size_t>(4, static_cast<std::size_t>(std::ceil(8.0 * t)));
}

} // namespace

Helix Helix::sanitized() const {
    Helix h = *this;
    h.center = {finite_or(center.x, 0.0), finite_or(center.y, 0.0), finite_or(center.z, 0.0)};
    h.baseRadius = std::isfinite(baseRadius) ? std::min(std::fabs(baseRadius), kMaxMagnitude) : 1.0;
    h.topRadius =
        std::isfinite(topRadius) ? std::min(std::fabs(topRadius), kMaxMagnitude) : h.baseRadius;
    h.height = std::clamp(finite_or(height, 0.0), -kMaxMagnitude, kMaxMagnitude);
    h.turns = std::clamp(finite_or(turns, 3.0), kMinTurns, kMaxTurns);
    h.startAngle = finite_or(startAngle, 0.0);
    return h;
}

std::vector<Vec3> Helix::fit_points() const {
    const std::size_t n = interval_count(turns);
    const double s = ccw ? 1.0 : -1.0;
    std::vector<Vec3> out;
    out.reserve(n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(n);
        // The angle takes the stored turns; only the point count is clamped.
        const double theta = s * zendral_geom::kTau * turns * f + startAngle;
        const double r = baseRadius + (topRadius - baseRadius) * f;
        out.push_back({center.x + r * std::cos(theta), center.y + r * std::sin(theta),
                       center.z + height * f});
    }
    return out;
}

std::pair<Spline, std::vector<double>> Helix::spline3() const {
    const std::vector<Vec3> pts = fit_points();
    std::vector<Vec2> plan;
    plan.reserve(pts.size());
    for (const Vec3& p : pts) plan.push_back(p.xy());

    FitOptions opts;
    opts.knots = KnotParam::Uniform;
    Spline spline = Spline::fit_with(plan, false, opts);
    // Radii of zero leave no plan to fit: the helix is its axis, a straight
    // spline from the base to the top rather than one of a single point.
    if (!spline.is_valid() || spline.control.size() < 2) {
        Spline axis;
        axis.degree = 1;
        axis.knots = {0.0, 0.0, 1.0, 1.0};
        axis.control = {plan.front(), plan.back()};
        return {std::move(axis), {center.z, center.z + height}};
    }

    // Each control point rises with its Greville abscissa: the mean of the
    // knots that its basis function spans, mapped onto the domain.
    const std::vector<double>& knots = spline.knots;
    const std::size_t p = std::max<std::size_t>(spline.degree, 1);
    const std::size_t count = spline.control.size();
    const double t0 = knots.size() > p ? knots[p] : 0.0;
    const double t1 = knots.size() > count ? knots[count] : 1.0;
    const double span = t1 - t0 > 1e-12 ? t1 - t0 : 1.0;
    std::vector<double> heights;
    heights.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        double sum = 0.0;
        for (std::size_t k = i + 1; k <= i + p; ++k) sum += k < knots.size() ? knots[k] : t1;
        const double u = std::clamp((sum / static_cast<double>(p) - t0) / span, 0.0, 1.0);
        heights.push_back(center.z + height * u);
    }
    return {std::move(spline), std::move(heights)};
}

} // namespace zendral_model
