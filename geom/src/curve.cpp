// Lines, circles, arcs and the shape queries of ellipses.
#include <algorithm>
#include <cmath>
#include <limits>

#include "zendral_geom/curve.hpp"

namespace zendral_geom {

namespace {

// Angles this close to an arc's ends still lie on it.
constexpr double kAngleSlack = 1e-12;
// The most pieces an arc or ellipse is cut into, whatever the tolerance.
constexpr std::size_t kMaxPieces = 4096;

// A normalized difference of at most kFullSweepEps counts as a full turn, so equal start and end
// angles describe the whole curve and not an empty one. From 1.5π to 0.5π the raw difference −π
// becomes a sweep of π.
double sweep_of(double start, double end) {
    const double w = norm_angle(end - start);
    return w <= kFullSweepEps ? kTau : w;
}

// Works relative to the start so that sweeps across angle zero need no special case. The second
// test catches an angle a hair before the start, whose relative angle wraps to nearly kTau.
bool on_sweep(double a, double start, double sweep) {
    const double rel = norm_angle(a - start);
    return rel <= sweep + kAngleSlack || kTau - rel < kAngleSlack;
}

// How many equal angle steps keep the chords of a curve of radius r within
// the tolerance; `ellipse` selects the ellipse's floor of 8 pieces.
std::size_t piece_count(double r, double sweep, double tolerance, bool ellipse) {
    const double ar = std::fabs(r);
    // Leaving early for tiny or non-finite input also keeps a NaN or infinite count away from the
    // integer casts below.
    if (ar <= kUnitEps || !std::isfinite(r) || !std::isfinite(sweep)) return ellipse ? 8 : 1;
    // fmax: a NaN tolerance falls back to the floor.
    const double tol = std::fmax(tolerance, ar * 1e-6);
    // A chord spanning the angle step strays r·(1 − cos(step/2)) from its arc, and solving for
    // step gives 2·acos(1 − tol/r). With r = 10 and tol = 0.1, h is 0.99, the step about 0.283,
    // and a full turn takes 23 pieces. Capping tol at r limits the step to half a turn.
    const double h = std::clamp(1.0 - std::min(ar, tol) / ar, -1.0, 1.0);
    const double step = 2.0 * std::acos(h);
    if (step <= 1e-6) return kMaxPieces;
    const double n = std::ceil(sweep / step);
    if (ellipse)
        return n >= static_cast<double>(kMaxPieces)
                   ? kMaxPieces
                   : std::max<std::size_t>(8, static_cast<std::size_t>(n));
    if (n < 1.0) return 1;
    return n > static_cast<double>(kMaxPieces) ? kMaxPieces : static_cast<std::size_t>(n);
}

// The nearest point of the segment a–b to p (a itself for a degenerate segment).
Vec2 closest_on_chord(Vec2 a, Vec2 b, Vec2 p) {
    const Vec2 d = b - a;
    const double l2 = d.dot(d);
    const double t = l2 <= 1e-18 ? 0.0 : std::clamp((p - a).dot(d) / l2, 0.0, 1.0);
    return a + d * t;
}

} // namespace

// ---- Line ----

double Line::dist(Vec2 p) const {
    return closest_on_chord(start, end, p).dist(p);
}

// ---- Circle ----

Circle Circle::from_2_points(Vec2 a, Vec2 b) {
    return {a.mid(b), a.dist(b) * 0.5};
}

// Computes the circumcentre relative to p1, which then needs only two side vectors. For (0,0),
// (2,0) and (0,2), h is 8, both squared lengths are 4, and the centre comes out as (1,1).
std::optional<Circle> Circle::from_3_points(Vec2 p1, Vec2 p2, Vec2 p3) {
    if (!p1.is_finite() || !p2.is_finite() || !p3.is_finite()) return std::nullopt;
    const Vec2 b = p2 - p1, c = p3 - p1;
    const double h = 2.0 * b.cross(c);
    if (!std::isfinite(h)) return std::nullopt;
    // Collinear within a tolerance relative to the sides.
    if (std::fabs(h) <= std::max(b.len() * c.len(), 1e-300) * 1e-12) return std::nullopt;
    const double b2 = b.dot(b), c2 = c.dot(c);
    const Vec2 center = p1 + Vec2{(c.y * b2 - b.y * c2) / h, (b.x * c2 - c.x * b2) / h};
    if (!center.is_finite()) return std::nullopt;
    const double r = center.dist(p1);
    if (!std::isfinite(r)) return std::nullopt;
    return Circle{center, r};
}

// Centre, tangent point and p form a right triangle, so cos(alpha) = radius / d: radius 3 at
// distance 6 puts the points 60 degrees either side of the direction to p. A point inside or on
// the circle yields an empty list.
std::vector<Vec2> Circle::tangent_points(Vec2 p) const {
    const double d = center.dist(p);
    if (!(d > radius + kUnitEps)) return {};
    const double a = (p - center).angle();
    const double alpha = std::acos(std::clamp(radius / d, -1.0, 1.0));
    return {Vec2::polar(center, radius, a + alpha), Vec2::polar(center, radius, a - alpha)};
}

// Each pair holds the touching point on this circle first, then the one on the other. Outer
// tangents precede inner ones, with at most two of either kind. Radii 3 and 1 at distance 4 give h
// = 0.5 and two outer tangents, but k = 1 and no inner ones.
std::vector<std::pair<Vec2, Vec2>> Circle::common_tangents(const Circle& other) const {
    const double r1 = radius, r2 = other.radius;
    const Vec2 v = other.center - center;
    const double d = v.len();
    std::vector<std::pair<Vec2, Vec2>> out;
    if (!(d > kUnitEps) || !std::isfinite(r1) || !std::isfinite(r2) || !std::isfinite(d))
        return out;
    const Vec2 m = v / d;
    const Vec2 p = m.perp();
    auto add = [&](Vec2 a, Vec2 b) {
        if (a.is_finite() && b.is_finite() && a.dist(b) > kUnitEps) out.emplace_back(a, b);
    };
    // Touching circles (|h| or |k| within 1e-9 of 1) have no tangent of that kind.
    const double h = (r1 - r2) / d;
    if (std::fabs(h) <= 0.999999999) {
        const double u = std::sqrt(std::max(1.0 - h * h, 0.0));
        for (const double sign : {1.0, -1.0}) {
            // n is the tangent line's unit normal. Its component h along the centre line makes the
            // centres differ by r1 − r2 along n, which puts both touching points on one line.
            const Vec2 n = m * h + p * (sign * u);
            add(center + n * r1, other.center + n * r2);
        }
    }
    const double k = (r1 + r2) / d;
    if (std::fabs(k) <= 0.999999999) {
        const double u = std::sqrt(std::max(1.0 - k * k, 0.0));
        for (const double sign : {1.0, -1.0}) {
            const Vec2 n = m * k + p * (sign * u);
            // An inner tangent passes between the circles, hence the minus: the second circle
            // touches it from the opposite side.
            add(center + n * r1, other.center - n * r2);
        }
    }
    return out;
}

Vec2 Circle::closest(Vec2 p) const {
    const Vec2 v = p - center;
    const double d = v.len();
    // At the centre no direction is nearest, so the point at angle zero stands in. The negated
    // comparison sends a NaN distance here too.
    if (!(d >= kUnitEps)) return center + Vec2{radius, 0.0};
    return center + v * (radius / d);
}

// ---- Arc ----

std::optional<Arc> Arc::from_3_points(Vec2 p1, Vec2 p2, Vec2 p3) {
    const auto c = Circle::from_3_points(p1, p2, p3);
    if (!c) return std::nullopt;
    const double a1 = (p1 - c->center).angle();
    const double a2 = (p2 - c->center).angle();
    const double a3 = (p3 - c->center).angle();
    const double r = std::fabs(c->radius);
    // Arcs run from start to end by increasing angle, so the ends swap when p2 is not on the way
    // from p1 to p3. Points at 0, 270 and 180 degrees give an arc from 180 to 0; callers can't
    // assume that it starts at p1.
    if (on_sweep(a2, a1, sweep_of(a1, a3))) return Arc{c->center, r, a1, a3};
    return Arc{c->center, r, a3, a1};
}

// The radius comes from the start point alone. The end point contributes just its direction and
// need not lie on the arc.
Arc Arc::from_start_center_end(Vec2 start_point, Vec2 center, Vec2 end_point) {
    return {center, center.dist(start_point), (start_point - center).angle(),
            (end_point - center).angle()};
}

double Arc::sweep() const {
    return sweep_of(start, end);
}

bool Arc::contains_angle(double angle) const {
    return on_sweep(angle, start, sweep());
}

Vec2 Arc::mid_point() const {
    return point_at(start + sweep() * 0.5);
}

Vec2 Arc::closest(Vec2 p) const {
    const Vec2 v = p - center;
    // The radial projection is nearest only if its angle lies on the arc; otherwise, and at the
    // centre, one of the ends is taken, the start on a tie.
    if (v.len() > kUnitEps && contains_angle(v.angle())) return center + v.unit() * radius;
    const Vec2 s = start_point(), e = end_point();
    return e.dist(p) < s.dist(p) ? e : s;
}

Bounds2 Arc::bounds() const {
    Bounds2 b;
    b.add(start_point());
    b.add(end_point());
    // Besides its ends, an arc can reach an extreme x or y only in these four axis directions.
    for (const double a : {0.0, 0.5 * kPi, kPi, 1.5 * kPi}) {
        if (contains_angle(a)) b.add(point_at(a));
    }
    return b;
}

void Arc::tessellate(double tolerance, std::vector<Vec2>& out) const {
    const double w = sweep();
    const std::size_t n = piece_count(radius, w, tolerance, false);
    // Points are appended, n + 1 of them with both ends included, so whatever `out` already holds
    // is kept.
    out.reserve(out.size() + n + 1);
    for (std::size_t k = 0; k <= n; ++k) {
        out.push_back(point_at(static_cast<double>(k) * w / static_cast<double>(n) + start));
    }
}

// ---- Ellipse: shape ----

double Ellipse::sweep() const {
    return sweep_of(start, end);
}

bool Ellipse::contains_param(double t) const {
    return on_sweep(t, start, sweep());
}

void Ellipse::tessellate(double tolerance, std::vector<Vec2>& out) const {
    const double w = sweep();
    // The steps are sized for a circle with the major axis as radius. With a ratio up to 1 the
    // ellipse is that circle squashed, which can't increase the chord error.
    const std::size_t n = piece_count(major.len(), w, tolerance, true);
    out.reserve(out.size() + n + 1);
    for (std::size_t k = 0; k <= n; ++k) {
        out.push_back(point_at(static_cast<double>(k) * w / static_cast<double>(n) + start));
    }
}

Bounds2 Ellipse::bounds() const {
    Bounds2 b;
    b.add(start_point());
    b.add(end_point());
    const Vec2 mi = minor();
    // Where x (then y) of the curve is extreme: the derivative's x (y) vanishes.
    const double tx = std::atan2(mi.x, major.x);
    const double ty = std::atan2(mi.y, major.y);
    // Extremes come in opposite pairs, half a turn apart; those outside a partial ellipse's sweep
    // are skipped.
    for (const double t : {tx, tx + kPi, ty, ty + kPi}) {
        if (contains_param(t)) b.add(point_at(t));
    }
    return b;
}

// Approximate: the result lies on a chord of the tessellation and may miss the curve by about a
// thousandth of the major length. A full ellipse is searched as 71 chords.
Vec2 Ellipse::closest(Vec2 p) const {
    std::vector<Vec2> chain;
    tessellate(major.len() * 0.001, chain);
    if (chain.empty()) return center;
    if (chain.size() == 1) return chain.front();
    Vec2 best = chain.front();
    double best_d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        const Vec2 q = closest_on_chord(chain[i], chain[i + 1], p);
        const double d = q.dist(p);
        if (d < best_d) best_d = d, best = q;
    }
    return best;
}

// Undoes the rotation and scales both axes to a unit circle, because the parameter is not the
// polar angle. With major (2,0), ratio 0.5 and the centre at the origin, the point (1.414, 0.707)
// has parameter 45 degrees, though its polar angle is about 27.
double Ellipse::param_of(Vec2 p) const {
    const double r = major.len();
    if (!(r >= 1e-9)) return 0.0;
    const Vec2 u = major / r;
    const Vec2 g = p - center;
    const double t = std::atan2(u.cross(g) / std::max(ratio * r, 1e-9), u.dot(g) / r);
    return std::isfinite(t) ? norm_angle(t) : 0.0;
}

} // namespace zendral_geom
