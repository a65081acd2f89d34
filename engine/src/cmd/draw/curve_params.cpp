/*
 * Converts between distances along a chain of line and arc pieces and fractions of a single piece.
 * Piece lengths turn a distance into a fraction, the piece is evaluated there, and a partial arc
 * becomes a bulge on the vertex it leaves. Fractions follow the direction of travel, so a
 * clockwise arc has its angle fraction flipped and its bulge negated.
 */
#include "cmd/draw/curve_params.hpp"

#include <algorithm>
#include <cmath>

namespace zendral_engine::cmd::modify {

using zendral_geom::ArcPiece;
using zendral_geom::Line;
using zendral_geom::norm_angle;
using zendral_geom::PolyVertex;
using zendral_geom::Segment;
using zendral_geom::Vec2;

double segment_length(const Segment& segment) {
    if (const Line* l = segment.as_line()) return l->start.dist(l->end);
    const ArcPiece& a = *segment.as_arc();
    return a.arc.radius * a.arc.sweep();
}

double param_on(const Segment& segment, Vec2 point) {
    if (const Line* l = segment.as_line()) {
        const Vec2 d = l->end - l->start;
        const double dd = d.dot(d);
        // This is a squared length, so lines of 1e-9 or shorter return 0 instead of dividing by
        // almost nothing.
        if (dd <= 1e-18) return 0.0;
        return std::clamp((point - l->start).dot(d) / dd, 0.0, 1.0);
    }
    const ArcPiece& a = *segment.as_arc();
    // A point just before the start angle wraps to nearly a full turn, so on a partial arc it
    // clamps to 1, not 0.
    const double from_start = norm_angle((point - a.arc.center).angle() - norm_angle(a.arc.start));
    const double t = std::clamp(from_start / std::max(a.arc.sweep(), 1e-15), 0.0, 1.0);
    return a.forward ? t : 1.0 - t;
}

std::vector<PolyVertex> sub_polyline(std::span<const Segment> segments, double from, double to) {
    std::vector<PolyVertex> out;
    // An empty or reversed stretch covers nothing, not even a point.
    if (!(from < to)) return out;
    double passed = 0.0;
    for (const Segment& s : segments) {
        const double g = segment_length(s);
        const double c = passed;
        passed += g;
        // Pieces of no length, and pieces wholly before or after the stretch.
        if (g <= 1e-15 || c >= to - 1e-12 || from + 1e-12 >= c + g) continue;

        const double u0 = std::min(std::max((from - c) / g, 0.0), 1.0);
        const double u1 = std::min(std::max((to - c) / g, 0.0), 1.0);
        const Vec2 first = s.at(u0);
        double bulge = 0.0;
        if (const ArcPiece* a = s.as_arc()) {
            // A bulge is the tangent of a quarter of the swept angle: a whole half circle gives
            // tan(pi/4) = 1, half of it tan(pi/8), about 0.414.
            bulge = std::tan((u1 - u0) * a->arc.sweep() / 4.0);
            if (!a->forward) bulge = -bulge;
        }
        // The end of the previous piece is this piece's start: it takes the bulge.
        if (!out.empty() && out.back().p.dist(first) <= 1e-9) {
            out.back().bulge = bulge;
        } else {
            out.push_back({first, bulge, 0.0, 0.0});
        }
        out.push_back(PolyVertex::make(s.at(u1)));
    }
    return out;
}

} // namespace zendral_engine::cmd::modify
