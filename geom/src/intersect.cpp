// Crossings of lines, circles and path pieces.
#include "zendral_geom/intersect.hpp"

#include <algorithm>
#include <cmath>

namespace zendral_geom::intersect {

namespace {

// The segment window: a line parameter within it lies on the segment.
constexpr double kWindowLo = -1e-9;
constexpr double kWindowHi = 1.000000001;

bool in_window(double t) {
    return t >= kWindowLo && t <= kWindowHi;
}

// Crossing parameters of the lines a1 + t·d1 and b1 + u·d2; none when parallel
// relative to the lengths of the directions.
std::optional<LineCrossing> cross_lines(Vec2 a1, Vec2 d1, Vec2 b1, Vec2 d2) {
    const double c = d1.cross(d2);
    if (!(std::fabs(c) >= std::max(d1.len() * d2.len(), 1e-300) * 1e-14)) return std::nullopt;
    const Vec2 w = b1 - a1;
    const double t = w.cross(d2) / c;
    const double u = w.cross(d1) / c;
    return LineCrossing{a1 + d1 * t, t, u};
}

Circle full_circle(const Arc& arc) {
    return {arc.center, std::fabs(arc.radius)};
}

bool on_arc(const Arc& arc, Vec2 p) {
    return arc.contains_angle((p - arc.center).angle());
}

std::vector<Vec2> line_arc(const Line& line, const Arc& arc, bool extend) {
    std::vector<Vec2> out;
    for (const LinePoint& h : line_circle(line, full_circle(arc))) {
        if (extend || (in_window(h.t) && on_arc(arc, h.point))) out.push_back(h.point);
    }
    return out;
}

} // namespace

std::optional<Vec2> line_line(const Line& a, const Line& b) {
    const auto x = cross_lines(a.start, a.end - a.start, b.start, b.end - b.start);
    if (!x || !in_window(x->t) || !in_window(x->u)) return std::nullopt;
    return x->point;
}

std::optional<LineCrossing> line_line_infinite(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2) {
    return cross_lines(a1, a2 - a1, b1, b2 - b1);
}

std::vector<LinePoint> line_circle(const Line& line, const Circle& circle) {
    const Vec2 d = line.end - line.start;
    const double l2 = d.dot(d);
    const double r = circle.radius;
    const Vec2 ac = line.start - circle.center;
    if (!std::isfinite(l2) || l2 < 1e-18 || !std::isfinite(r) || !ac.is_finite()) return {};
    // The foot of the perpendicular from the centre, relative to the centre.
    const double t0 = -d.dot(ac) / l2;
    const Vec2 f = ac + d * t0;
    const double q = r * r - f.dot(f);
    const double slack = 1e-12 * r * r;
    if (!std::isfinite(q) || q < -slack) return {};
    if (q <= slack) return {{circle.center + f, t0}};
    const double k = std::sqrt(q / l2);
    return {{circle.center + f - d * k, t0 - k}, {circle.center + f + d * k, t0 + k}};
}

std::vector<Vec2> circle_circle(const Circle& a, const Circle& b) {
    const double r1 = a.radius, r2 = b.radius;
    const Vec2 v = b.center - a.center;
    const double d = v.len();
    if (r1 < 0.0 || r2 < 0.0 || d == 0.0) return {};
    if (!std::isfinite(d) || !std::isfinite(r1) || !std::isfinite(r2)) return {};
    // Work in units of the largest length so that the tangency test is relative.
    const double s = std::max({d, r1, r2});
    const double dd = d / s, rr1 = r1 / s, rr2 = r2 / s;
    if (dd > rr1 + rr2 || dd < std::fabs(rr1 - rr2)) return {};
    // x: distance from the first centre to the chord through the crossings.
    const double x = (dd * dd + (rr1 - rr2) * (rr1 + rr2)) / (2.0 * dd);
    const double y2 = (rr1 + x) * (rr1 - x);
    if (y2 < -1e-12) return {};
    const Vec2 u = v / d;
    const Vec2 m = a.center + u * (x * s);
    if (!m.is_finite()) return {};
    if (y2 <= 1e-12) return {m};
    const Vec2 e = u.perp() * (s * std::sqrt(y2));
    const Vec2 p1 = m + e, p2 = m - e;
    if (!p1.is_finite() || !p2.is_finite()) return {};
    return {p1, p2};
}

std::vector<Vec2> intersect_segments_ext(const Segment& a, const Segment& b, bool extend) {
    const Line* la = a.as_line();
    const Line* lb = b.as_line();
    if (la && lb) {
        std::optional<Vec2> p;
        if (extend) {
            if (auto x = line_line_infinite(la->start, la->end, lb->start, lb->end)) p = x->point;
        } else {
            p = line_line(*la, *lb);
        }
        if (p) return {*p};
        return {};
    }
    if (la) return line_arc(*la, b.as_arc()->arc, extend);
    if (lb) return line_arc(*lb, a.as_arc()->arc, extend);

    const Arc& aa = a.as_arc()->arc;
    const Arc& ab = b.as_arc()->arc;
    std::vector<Vec2> out;
    for (const Vec2 p : circle_circle(full_circle(aa), full_circle(ab))) {
        if (extend || (on_arc(aa, p) && on_arc(ab, p))) out.push_back(p);
    }
    return out;
}

} // namespace zendral_geom::intersect
