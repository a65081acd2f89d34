/*
 * Snaps points to a rectangular or an isometric grid, finds the isometric grid lines that cross a
 * view, and holds a cursor to an axis. Both grid snaps take the same path: the point is moved into
 * the grid's own axes by subtracting the base and turning back, fitted there, then turned and
 * moved out again. The ortho step starts from the constrained point and rounds its distance from
 * the base. When a result is not finite, these functions fall back to the point they had before.
 * Angles are in radians, apart from the isometric plane axes, which are in degrees.
 */
#include "zendral_engine/snap/snap_iso.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "zendral_base/utf8.hpp"

namespace zendral_engine::snap {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;

namespace {

constexpr double kCos30 = 0.8660254037844386;
constexpr double kMinSpacing = 1e-12;
constexpr double kDegree = std::numbers::pi / 180.0;
// Grid line indices from here on are not drawn (2^62: they still fit a
// 64-bit counter).
constexpr double kMaxIndex = 4611686018427387904.0;

// The offset d turned by −angle (into the lattice's own axes) and back.
Vec2 unrotate(Vec2 d, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {d.x * c + d.y * s, d.y * c - d.x * s};
}
Vec2 rotate(Vec2 d, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {d.x * c - d.y * s, d.x * s + d.y * c};
}

double usable_angle(double angle) {
    return std::isfinite(angle) ? angle : 0.0;
}

Vec2 unit_at(double degrees) {
    return {std::cos(degrees * kDegree), std::sin(degrees * kDegree)};
}

} // namespace

std::pair<Vec2, double> grid_frame(const zendral_model::Drawing& drawing) {
    Vec2 base{0.0, 0.0};
    if (const zendral_model::HVal* v = drawing.header.get("SNAPBASE")) {
        if (const auto* p = std::get_if<zendral_model::HVal::Point>(&v->value)) {
            const Vec2 b{p->value.x, p->value.y};
            if (b.is_finite()) base = b;
        }
    }
    double angle = 0.0;
    // The header holds degrees and the result is in radians: 30 becomes about 0.5236.
    if (const zendral_model::HVal* v = drawing.header.get("SNAPANG")) {
        // as_f64 reads integers, reals and number texts, and gives none for
        // points and texts that are no number.
        if (const std::optional<double> deg = v->as_f64(); deg && std::isfinite(*deg))
            angle = *deg * kDegree;
    }
    return {base, angle};
}

Vec2 rect_snap(Vec2 p, Vec2 spacing, Vec2 base, double angle) {
    angle = usable_angle(angle);
    Vec2 uv = unrotate(p - base, angle);
    // An axis whose spacing is too small or NaN stays free. With spacing (10, 0), base (0, 0) and
    // no angle, (13, 7) snaps to (10, 7).
    if (spacing.x > kMinSpacing) uv.x = std::round(uv.x / spacing.x) * spacing.x;
    if (spacing.y > kMinSpacing) uv.y = std::round(uv.y / spacing.y) * spacing.y;
    const Vec2 out = rotate(uv, angle) + base;
    return out.is_finite() ? out : p;
}

} // namespace zendral_engine::snap

namespace zendral_engine::snap::iso {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;

std::optional<IsoPlane> parse_plane(std::string_view text) {
    const std::string t = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(text));
    // Must come before the prefix tests, because an empty text is a prefix of every name. The
    // three names start with different letters, so an abbreviation such as "t" fits one at most.
    if (t.empty()) return std::nullopt;
    if (std::string_view("left").starts_with(t)) return IsoPlane::Left;
    if (std::string_view("top").starts_with(t)) return IsoPlane::Top;
    if (std::string_view("right").starts_with(t)) return IsoPlane::Right;
    return std::nullopt;
}

std::pair<double, double> plane_axes(IsoPlane plane) {
    switch (plane) {
    case IsoPlane::Left:
        return {150.0, 90.0};
    case IsoPlane::Top:
        return {150.0, 30.0};
    case IsoPlane::Right:
        return {90.0, 30.0};
    }
    return {150.0, 90.0};
}

std::vector<GridLine> grid_lines(const Bounds2& view, std::uint32_t major, double spacing,
                                 Vec2 base, double angle) {
    std::vector<GridLine> out;
    if (!std::isfinite(spacing) || !(spacing > kMinSpacing)) return out;
    if (!view.min.is_finite() || !view.max.is_finite() || !base.is_finite()) return out;
    angle = usable_angle(angle);
    // Zero would be a division by zero in the remainder below; one makes every line a major line.
    const std::int64_t every = major == 0 ? 1 : static_cast<std::int64_t>(major);
    // Lattice points lie spacing apart along a line, but the parallel lines themselves are closer:
    // 8.66 for a spacing of 10.
    const double d = spacing * kCos30;
    const Vec2 corners[] = {view.min, {view.max.x, view.min.y}, view.max, {view.min.x, view.max.y}};
    const double inf = std::numeric_limits<double>::infinity();

    for (const double family : {30.0, 90.0, 150.0}) {
        const double theta = family * kDegree + angle;
        const double s = std::sin(theta), c = std::cos(theta);
        // The signed distance of p from the parallel line through the origin. It is the same for
        // all points of one grid line, so it identifies the line.
        const auto offset = [&](Vec2 p) { return p.y * c - p.x * s; };
        const double b = offset(base);
        double lo = inf, hi = -inf;
        for (const Vec2& corner : corners) {
            // The offset is linear, so the corners bound the indices of the whole view. For
            // vertical lines with spacing 10, base 0 and x from 0 to 20, k runs from -2.31 to 0
            // and is widened to -3 to 0; the line at x = 25.98 is then dropped by the clipping.
            const double k = (offset(corner) - b) / d;
            lo = std::min(lo, k);
            hi = std::max(hi, k);
        }
        const double first = std::floor(lo), last = std::ceil(hi);
        // One family too dense to draw spoils the whole grid: a partial grid
        // would look like a real one with lines missing.
        if (!std::isfinite(first) || !std::isfinite(last) || last - first > 2000.0) return {};
        // Indices far from the origin do not fit the counter (nor would the
        // lines they number show apart): no grid there either.
        if (!(std::abs(first) < kMaxIndex && std::abs(last) < kMaxIndex)) return {};
        for (auto k = static_cast<std::int64_t>(first); k <= static_cast<std::int64_t>(last); ++k) {
            const double n = static_cast<double>(k) * d + b;
            const Vec2 foot{-n * s, n * c};
            double t0 = -inf, t1 = inf;
            // The cosine of 90° comes out as a tiny number rather than zero. Such a line is
            // parallel to the view's sides, so it is wholly inside or outside them and must not be
            // divided by c.
            if (std::abs(c) < 1e-15) {
                if (foot.x < view.min.x || foot.x > view.max.x) continue;
            } else {
                // Each pair of opposite sides allows a stretch of t along the line, and the part
                // kept is where the two stretches overlap.
                const double a1 = (view.min.x - foot.x) / c, a2 = (view.max.x - foot.x) / c;
                t0 = std::max(t0, std::min(a1, a2));
                t1 = std::min(t1, std::max(a1, a2));
            }
            if (std::abs(s) < 1e-15) {
                if (foot.y < view.min.y || foot.y > view.max.y) continue;
            } else {
                const double a1 = (view.min.y - foot.y) / s, a2 = (view.max.y - foot.y) / s;
                t0 = std::max(t0, std::min(a1, a2));
                t1 = std::min(t1, std::max(a1, a2));
            }
            // A line through a corner of the view touches it in a single point,
            // but rounding can leave its two limits a hair apart: such a
            // sliver is no line to draw.
            const double sliver = 1e-9 * std::max({1.0, std::abs(t0), std::abs(t1)});
            if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 - t0 > sliver)) continue;
            const Vec2 dir{c, s};
            // Index 0 runs through the base and is a major line in each family. The remainder test
            // holds for negative indices too, since -10 % 5 is 0.
            out.push_back({foot + dir * t0, foot + dir * t1, k % every == 0});
        }
    }
    return out;
}

Vec2 lattice_snap(Vec2 p, double spacing, Vec2 base, double angle) {
    if (!std::isfinite(spacing) || !(spacing > kMinSpacing)) return p;
    angle = usable_angle(angle);
    const Vec2 uv = unrotate(p - base, angle);
    const double m = spacing * kCos30;
    const double q = uv.x / m;
    if (!std::isfinite(q)) return p;
    // q and t count steps along the skewed lattice vectors (m, spacing / 2) and (0, spacing), so
    // the rise that comes with q is taken off first.
    const double t = (uv.y - spacing / 2.0 * q) / spacing;
    if (!std::isfinite(t)) return p;
    const double i = std::floor(q), j = std::floor(t);
    const auto at = [&](double ii, double jj) {
        return Vec2{ii * m, ii * spacing / 2.0 + jj * spacing};
    };
    // Rounding q and t separately could miss the nearest point because the axes are skewed, so the
    // four corners of the cell are compared. With spacing 10 and no turn, (8, 6) has q = 0.92 and
    // t = 0.14; corner (1, 0) at (8.66, 5) is 1.2 away and wins.
    Vec2 best = at(i, j);
    double best_d = best.dist(uv);
    for (const Vec2 cand : {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)}) {
        const double dc = cand.dist(uv);
        if (dc < best_d) best = cand, best_d = dc;
    }
    const Vec2 out = rotate(best, angle) + base;
    return out.is_finite() ? out : p;
}

Vec2 constrain(const Settings& settings, Vec2 base, Vec2 cursor) {
    const Vec2 d = cursor - base;
    if (!settings.isodraft) {
        return std::abs(d.x) >= std::abs(d.y) ? Vec2{cursor.x, base.y} : Vec2{base.x, cursor.y};
    }
    const auto [first, second] = plane_axes(settings.isoplane);
    const Vec2 u1 = unit_at(first), u2 = unit_at(second);
    // The isometric axes are not at right angles, so these are two separate projections and the
    // longer is kept; a tie goes to the second axis. For the right plane, an offset of (10, 2)
    // gives 2 along 90° and 9.66 along 30°, ending at (8.37, 4.83).
    const double o = d.dot(u1), r = d.dot(u2);
    const Vec2 out = std::abs(o) > std::abs(r) ? base + u1 * o : base + u2 * r;
    return out.is_finite() ? out : cursor;
}

Vec2 ortho(const Settings& settings, Vec2 base, Vec2 cursor) {
    const Vec2 p = constrain(settings, base, cursor);
    // Distances are rounded only in isometric drafting with snap mode on and a usable unit;
    // otherwise the constrained point is returned as it is.
    const double unit = settings.snapunit.y;
    if (!(std::isfinite(unit) && unit > kMinSpacing && settings.isodraft && settings.snapmode))
        return p;
    const double length = (p - base).len();
    // With a unit of 10 a length of 23 becomes 20, and a length of 4 becomes 0, which is the base
    // itself.
    const double rounded = std::round(length / unit) * unit;
    const Vec2 out = length > 1e-9 ? base + (p - base) / length * rounded : base;
    return out.is_finite() ? out : p;
}

} // namespace zendral_engine::snap::iso
