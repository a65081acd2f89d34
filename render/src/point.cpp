#include "point.hpp"

#include <algorithm>
#include <cmath>

namespace zendral_render::point {

namespace {

using zendral_geom::kTau;

constexpr int kMaxCircleSegments = 4096;

// Segments of a circle of radius r drawn within the chord tolerance; the
// tolerance never goes below 1e-4·r so a zero tolerance stays bounded.
int circle_segments(double r, double tolerance) {
    if (r <= 1e-9) return 1;
    // A NaN tolerance asks for nothing coarser than the finest circle.
    const double e = std::isnan(tolerance) ? 1e-4 * r : std::max(tolerance, 1e-4 * r);
    const double alpha = std::acos(1.0 - std::min(r, e) / r);
    double n = 2.0 * alpha > 1e-6 ? std::ceil(kTau / (2.0 * alpha)) : kMaxCircleSegments;
    if (!std::isfinite(n)) n = kMaxCircleSegments;
    return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(kMaxCircleSegments)));
}

} // namespace

Figure figure(std::int64_t mode, double size, Vec2 center, double angle, double tolerance) {
    Figure f;
    const int shape = static_cast<int>(mode & 31);
    const double r = size / 2.0;
    if (!(std::isfinite(r) && r > 0.0)) {
        f.dot = shape != 1;
        return f;
    }
    const double a = std::isfinite(angle) ? angle : 0.0;
    const double co = std::cos(a), si = std::sin(a);
    // C + R(x, y): the offset turned by the point's rotation.
    const auto at = [&](double x, double y) {
        return center + Vec2{co * x - si * y, si * x + co * y};
    };

    switch (shape) {
    case 1:
        break;
    case 2:
        f.lines.push_back({at(-r, 0), at(r, 0)});
        f.lines.push_back({at(0, -r), at(0, r)});
        break;
    case 3:
        f.lines.push_back({at(-r, -r), at(r, r)});
        f.lines.push_back({at(-r, r), at(r, -r)});
        break;
    case 4:
        f.lines.push_back({center, at(0, r)});
        break;
    default:
        f.dot = true;
        break;
    }
    if (mode & 32) {
        const int n = circle_segments(r, tolerance);
        std::vector<Vec2> circle;
        circle.reserve(static_cast<std::size_t>(n) + 1);
        for (int i = 0; i <= n; ++i) circle.push_back(Vec2::polar(center, r, kTau * i / n));
        f.lines.push_back(std::move(circle));
    }
    if (mode & 64) {
        f.lines.push_back({at(-r, -r), at(r, -r), at(r, r), at(-r, r), at(-r, -r)});
    }
    return f;
}

} // namespace zendral_render::point
