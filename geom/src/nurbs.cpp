/*
 * Supports splines made of Bézier pieces: one function lays out the knots that join them, the
 * other raises a piece's degree by one without changing its shape.
 */
#include "zendral_geom/nurbs.hpp"

namespace zendral_geom::nurbs {

std::vector<double> bezier_knots(const std::vector<double>& breaks, std::size_t p) {
    std::vector<double> knots;
    if (breaks.empty()) return knots;
    if (breaks.size() == 1) return std::vector<double>(p + 1, breaks.front());
    knots.reserve(breaks.size() * p + 2);
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        // End breaks are repeated p + 1 times and inner ones p times: breaks 0, 1, 2 with p = 3
        // give 4 + 3 + 4 = 11 knots.
        const bool end = i == 0 || i + 1 == breaks.size();
        knots.insert(knots.end(), end ? p + 1 : p, breaks[i]);
    }
    return knots;
}

std::vector<HPoint> elevate_bezier(const std::vector<HPoint>& piece) {
    if (piece.empty()) return {};
    const std::size_t d = piece.size() - 1;
    std::vector<HPoint> out(d + 2);
    for (std::size_t i = 0; i <= d + 1; ++i) {
        // Two control points P0, P1 become P0, their midpoint, P1.
        const double a = static_cast<double>(i) / static_cast<double>(d + 1);
        Vec2 q;
        double w = 0.0;
        // Q(-1) and Q(d+1) do not exist; their factors are 0.
        if (i > 0) {
            q += piece[i - 1].first * a;
            w += piece[i - 1].second * a;
        }
        if (i <= d) {
            q += piece[i].first * (1.0 - a);
            w += piece[i].second * (1.0 - a);
        }
        out[i] = {q, w};
    }
    return out;
}

} // namespace zendral_geom::nurbs
