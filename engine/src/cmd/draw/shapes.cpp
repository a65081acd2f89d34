#include "cmd/draw/shapes.hpp"

#include <algorithm>
#include <cmath>

namespace zendral_engine {

using zendral_geom::PolyVertex;
using zendral_geom::Vec2;

namespace {

// Slack on the "does it fit" tests, so that a fillet of exactly half the
// shorter side still counts as fitting after rounding.
constexpr double kFitSlack = 1e-12;

// tan 22.5°: the bulge of a quarter circle turning left.
constexpr double kQuarterBulge = 0.4142135623730951;

std::size_t bound_sides(std::size_t sides) {
    return std::clamp(sides, kMinPolygonSides, kMaxPolygonSides);
}

// Direction angle by the angle rule. A zero direction has the angle 0 (atan2
// would give π for (-0, -0)); a non-finite one comes out as 0 from norm_angle.
double direction_angle(Vec2 d) {
    if (d.x == 0.0 && d.y == 0.0) return 0.0;
    return zendral_geom::norm_angle(std::atan2(d.y, d.x));
}

} // namespace

std::vector<PolyVertex> polygon_vertices(Vec2 centre, Vec2 point, std::size_t sides,
                                         bool inscribed) {
    double r = centre.dist(point);
    double a = direction_angle(point - centre);
    const std::size_t n = bound_sides(sides);
    const double s = zendral_geom::kTau / static_cast<double>(n);
    if (!inscribed) {
        // The point is the middle of an edge: the vertices lie further out,
        // half a step either side of it.
        r /= std::cos(s / 2.0);
        a -= s / 2.0;
    }
    std::vector<PolyVertex> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(PolyVertex::make(Vec2::polar(centre, r, a + static_cast<double>(i) * s)));
    }
    return out;
}

std::vector<PolyVertex> polygon_from_edge(std::size_t sides, Vec2 first, Vec2 second) {
    const double len = first.dist(second);
    double a = direction_angle(second - first);
    const std::size_t n = bound_sides(sides);
    const double s = zendral_geom::kTau / static_cast<double>(n);
    std::vector<PolyVertex> out;
    out.reserve(n);
    out.push_back(PolyVertex::make(first));
    out.push_back(PolyVertex::make(second));
    Vec2 prev = second;
    while (out.size() < n) {
        a += s;
        prev = Vec2::polar(prev, len, a);
        out.push_back(PolyVertex::make(prev));
    }
    return out;
}

std::vector<PolyVertex> rect_with_corners(Vec2 first, Vec2 opposite, double fillet_radius,
                                          double chamfer1, double chamfer2) {
    // A coordinate of the opposite corner that is not a number falls back to
    // the first corner's, giving a zero extent on that axis.
    const double ox = std::isnan(opposite.x) ? first.x : opposite.x;
    const double oy = std::isnan(opposite.y) ? first.y : opposite.y;
    const double x0 = std::min(first.x, ox);
    const double x1 = std::max(first.x, ox);
    const double y0 = std::min(first.y, oy);
    const double y1 = std::max(first.y, oy);
    const double w = x1 - x0;
    const double h = y1 - y0;

    const double r = fillet_radius;
    if (r > 0.0 && 2.0 * r <= std::min(w, h) + kFitSlack) {
        // Each corner is replaced by a quarter circle; the bulge sits on the
        // vertex that starts the arc.
        return {
            {{x0 + r, y0}, 0.0, 0.0, 0.0}, {{x1 - r, y0}, kQuarterBulge, 0.0, 0.0},
            {{x1, y0 + r}, 0.0, 0.0, 0.0}, {{x1, y1 - r}, kQuarterBulge, 0.0, 0.0},
            {{x1 - r, y1}, 0.0, 0.0, 0.0}, {{x0 + r, y1}, kQuarterBulge, 0.0, 0.0},
            {{x0, y1 - r}, 0.0, 0.0, 0.0}, {{x0, y0 + r}, kQuarterBulge, 0.0, 0.0},
        };
    }

    const double d1 = chamfer1;
    const double d2 = chamfer2;
    if (d1 > 0.0 && d2 > 0.0 && 2.0 * d1 <= w + kFitSlack && 2.0 * d2 <= h + kFitSlack) {
        return {
            PolyVertex::make({x0 + d1, y0}), PolyVertex::make({x1 - d1, y0}),
            PolyVertex::make({x1, y0 + d2}), PolyVertex::make({x1, y1 - d2}),
            PolyVertex::make({x1 - d1, y1}), PolyVertex::make({x0 + d1, y1}),
            PolyVertex::make({x0, y1 - d2}), PolyVertex::make({x0, y0 + d2}),
        };
    }

    return {
        PolyVertex::make({x0, y0}),
        PolyVertex::make({x1, y0}),
        PolyVertex::make({x1, y1}),
        PolyVertex::make({x0, y1}),
    };
}

} // namespace zendral_engine
