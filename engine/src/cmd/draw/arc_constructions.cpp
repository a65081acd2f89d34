/*
 * Turns a start point and two further facts into a circular arc: it works out the centre where
 * none is given, then orders the two end angles so that the arc runs counter-clockwise. Each
 * construction ends in one shared acceptance test, so callers need only look for an empty result.
 * The chord-length form converts its chord to a sweep and hands over to the included-angle form.
 * No state is kept between calls.
 */
#include "cmd/draw/arc_constructions.hpp"

#include <algorithm>
#include <cmath>

namespace zendral_engine::cmd::curves {

using zendral_geom::Arc;
using zendral_geom::kTau;
using zendral_geom::norm_angle;
using zendral_geom::Vec2;

namespace {

// The common acceptance test of every construction.
std::optional<Arc> checked(Vec2 center, double radius, double start, double end) {
    if (!center.is_finite() || !std::isfinite(radius) || !(radius > 1e-9)) return std::nullopt;
    if (!std::isfinite(start) || !std::isfinite(end)) return std::nullopt;
    return Arc{center, radius, start, end};
}

} // namespace

std::optional<Arc> arc_sca(Vec2 start, Vec2 center, double angle) {
    if (!std::isfinite(angle) || std::fabs(angle) < 1e-12) return std::nullopt;
    const double r = start.dist(center);
    const double a0 = (start - center).angle();
    const double a = std::clamp(angle, -kTau, kTau);
    // A clockwise request swaps the ends: start (10,0), centre (0,0) and angle -π/2 are stored as
    // 3π/2 → 0.
    if (a > 0.0) return checked(center, r, norm_angle(a0), norm_angle(a0 + a));
    return checked(center, r, norm_angle(a0 + a), norm_angle(a0));
}

std::optional<Arc> arc_scl(Vec2 start, Vec2 center, double length) {
    const double r = start.dist(center);
    if (!std::isfinite(length) || std::fabs(length) < 1e-12 || !(r > 1e-9)) return std::nullopt;
    if (std::fabs(length) > 2.0 * r + 1e-9) return std::nullopt;
    // Half the chord over the radius is the sine of half the sweep: with radius 5, length 5 gives
    // 60° and -5 gives 300°. The cap at 1 absorbs the slack admitted above, where asin would
    // return NaN.
    const double h = std::asin(std::min(1.0, std::fabs(length) / (2.0 * r)));
    const double sweep = length > 0.0 ? 2.0 * h : kTau - 2.0 * h;
    return arc_sca(start, center, sweep);
}

std::optional<Arc> arc_sea(Vec2 start, Vec2 end, double angle) {
    // 2π less 1e-9: a full turn has no centre.
    if (!std::isfinite(angle) || std::fabs(angle) >= 6.283185306179586 || std::fabs(angle) < 1e-9 ||
        start.dist(end) <= 1e-9)
        return std::nullopt;
    const Vec2 p = angle > 0.0 ? start : end;
    const Vec2 q = angle > 0.0 ? end : start;
    const double a = std::fabs(angle);
    // For (0,0) → (2,0) and 90°, c is 2, r is 1.414 and d is 1, so the centre is (1,1).
    const double c = p.dist(q);
    const double r = c / (2.0 * std::sin(a / 2.0));
    // Negative beyond a half turn: the centre lies on the right of p → q.
    const double d = (c / 2.0) / std::tan(a / 2.0);
    const Vec2 n = c > 1e-9 ? (q - p).perp() / c : Vec2{};
    const Vec2 center = start.mid(end) + n * d;
    return checked(center, std::fabs(r), (p - center).angle(), (q - center).angle());
}

std::optional<Arc> arc_sed(Vec2 start, Vec2 end, Vec2 direction) {
    const Vec2 t = direction.unit();
    const Vec2 chord = end - start;
    if ((t.x == 0.0 && t.y == 0.0) || chord.len() <= 1e-9) return std::nullopt;
    const double k = t.cross(chord);
    // The division by 2k below needs this: k is zero when the end lies on the tangent line, and
    // the radius would be infinite.
    if (std::fabs(2.0 * k) < std::max(chord.len(), 1.0) * 1e-12) return std::nullopt;
    // Signed distance from the start to the centre along the left normal.
    const double rho = chord.dot(chord) / (2.0 * k);
    const Vec2 center = start + t.perp() * rho;
    const double a_start = (start - center).angle();
    const double a_end = (end - center).angle();
    // A positive rho puts the centre left of the tangent, so the arc leaves the start
    // counter-clockwise; otherwise it runs clockwise and its ends are swapped.
    if (rho > 0.0) return checked(center, center.dist(start), a_start, a_end);
    return checked(center, center.dist(start), a_end, a_start);
}

std::optional<Arc> arc_ser(Vec2 start, Vec2 end, double radius) {
    const double c = start.dist(end);
    if (!std::isfinite(radius) || !(c >= 1e-9) || c / 2.0 - 1e-9 > std::fabs(radius))
        return std::nullopt;
    const Vec2 u = (end - start) / c;
    // The slack lets the radius fall just short of half the chord; the clamp then puts the centre
    // on the chord's midpoint instead of taking the root of a negative number.
    const double h = std::sqrt(std::max(0.0, radius * radius - c * c / 4.0));
    const Vec2 mid = start.mid(end);
    const Vec2 center = radius > 0.0 ? mid + u.perp() * h : mid - u.perp() * h;
    return checked(center, std::fabs(radius), (start - center).angle(), (end - center).angle());
}

} // namespace zendral_engine::cmd::curves
