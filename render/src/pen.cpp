/*
 * Replaces thick polylines and filled triangles of a display list with triangles shaped by their
 * pens. apply walks the primitives: stroke widens a polyline into quads, joints and caps, and
 * pattern cuts triangles into strips and cells. Both send their output through emit, so every new
 * triangle is counter-clockwise and degenerate ones vanish. The new triangles go to the end of
 * list.tris and the primitive is pointed at them; without a result it stays as it was.
 */
#include "zendral_render/pen.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace zendral_render::pen {

namespace {

using zendral_geom::kPi;

// Points closer than this many half widths count as one.
constexpr double kSameFactor = 1e-9;
// A miter tip further out than this many half widths becomes a bevel.
constexpr double kMiterLimit = 10.0;
// Band numbers beyond this are too coarse for a double to step through.
constexpr double kMaxBand = 4503599627370496.0; // 2^52

// Appends a triangle counter-clockwise; a degenerate or non-finite one is
// dropped.
void emit(std::vector<Vec2>& out, Vec2 a, Vec2 b, Vec2 c) {
    const double area2 = (b - a).cross(c - a);
    if (!std::isfinite(area2) || std::abs(area2) <= 1e-300) return;
    if (area2 > 0.0) {
        out.insert(out.end(), {a, b, c});
    } else {
        out.insert(out.end(), {a, c, b});
    }
}

// A fan of `steps` triangles around `c` from angle `a0` through `sweep`.
void fan(std::vector<Vec2>& out, Vec2 c, double radius, double a0, double sweep) {
    if (!std::isfinite(sweep)) sweep = 0.0;
    // Twelve steps for each half turn: a quarter turn takes 6, a full one the upper limit of 24.
    const double raw = std::ceil(std::abs(sweep) / kPi * 12.0);
    const int steps = static_cast<int>(std::clamp(raw, 1.0, 24.0));
    Vec2 prev = Vec2::polar(c, radius, a0);
    for (int i = 1; i <= steps; ++i) {
        const Vec2 next = Vec2::polar(c, radius, a0 + sweep * i / steps);
        emit(out, c, prev, next);
        prev = next;
    }
}

// Fills the gap on the outer side of a corner; the segment quads already overlap on the inner
// side. d1 and d2 are the unit directions into and out of v. Code 1 is a miter, 2 a bevel, 4 a
// bevel with a point at distance h, and others are round.
void join(std::vector<Vec2>& out, std::uint8_t code, Vec2 v, Vec2 d1, Vec2 d2, double h) {
    const double turn = d1.cross(d2);
    // An exact reversal has a zero cross product too, so the dot product tells it from a straight
    // run.
    if (std::abs(turn) <= 1e-12 && d1.dot(d2) > 0.0) return; // straight on
    // The outer side is the right one on a left turn, the left one otherwise.
    const double sigma = turn > 0.0 ? -h : h;
    const Vec2 nu = d1.perp() * sigma;
    const Vec2 mu = d2.perp() * sigma;
    const Vec2 l = v + nu;
    const Vec2 m = v + mu;
    const Vec2 k = (nu + mu).unit();
    switch (code) {
    case 1: {
        const double nk = nu.dot(k);
        // nk / h is the cosine of half the turn, so q is the tip's distance in half widths. Going
        // right, then up with h = 1 gives nk = 0.707, q = 1.414 and a tip at v + (1, −1). A
        // vanishing cosine counts as infinitely far and ends as a bevel.
        const double q = nk / h <= 1e-9 ? std::numeric_limits<double>::infinity() : h / nk;
        if (q <= kMiterLimit) {
            const Vec2 tip = v + k * (q * h);
            emit(out, v, l, tip);
            emit(out, v, tip, m);
        } else {
            emit(out, v, l, m);
        }
        break;
    }
    case 2:
        emit(out, v, l, m);
        break;
    case 4:
        emit(out, v, l, m);
        emit(out, l, m, v + k * h);
        break;
    default:
        round_fan(out, v, h, nu, mu);
        break;
    }
}

// Signed distance-like value of `p` against the line p·n = c; the kept side
// is where it is not negative.
struct HalfPlane {
    Vec2 n;
    double c;
    bool below; // keep p·n ≤ c instead of p·n ≥ c
    double eval(Vec2 p) const { return below ? c - p.dot(n) : p.dot(n) - c; }
};

// Cuts a convex polygon with one half plane, which adds at most one point. Points on the line are
// kept, and a crossing is added only for strictly opposite signs, so a corner on the line is not
// doubled and fa − fb is never zero there.
std::vector<Vec2> clip(const std::vector<Vec2>& poly, const HalfPlane& h) {
    std::vector<Vec2> out;
    const std::size_t n = poly.size();
    out.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = poly[i];
        const Vec2 b = poly[(i + 1) % n];
        const double fa = h.eval(a);
        const double fb = h.eval(b);
        if (fa >= 0.0) out.push_back(a);
        if ((fa > 0.0 && fb < 0.0) || (fa < 0.0 && fb > 0.0)) {
            out.push_back(a + (b - a) * (fa / (fa - fb)));
        }
    }
    return out;
}

// Fanning from the first corner is right only for convex polygons, which clipped triangles are.
void fan_polygon(std::vector<Vec2>& out, const std::vector<Vec2>& poly) {
    if (poly.size() < 3) return;
    for (std::size_t i = 1; i + 1 < poly.size(); ++i) emit(out, poly[0], poly[i], poly[i + 1]);
}

// Strips of width w repeat every s along n; a two-way family keeps only where they cross the like
// strips along m. Without two_way, m is unread. checker drops every other cell.
struct Family {
    bool two_way;
    Vec2 n;
    Vec2 m;
    double s; // millimetres
    double w;
    bool checker;
};

constexpr double kHalfRoot = 0.70710678118654752440; // √½

// The pattern families of a fill code; empty for codes without a pattern.
std::vector<Family> families(std::uint8_t fill) {
    const double third = 1.0 / 3.0;
    switch (fill) {
    case 2:
        // Strips as wide as their spacing cover everything, so checker makes the pattern: squares
        // of 0.5 mm, every other one left out.
        return {{true, {1, 0}, {0, 1}, 0.5, 0.5, true}};
    case 3:
        // Two separate families draw both sets of lines in full, unlike the single two-way family
        // of code 8, which leaves just the crossings as 0.2 mm squares.
        return {{false, {0, 1}, {}, 1.0, 0.2, false}, {false, {1, 0}, {}, 1.0, 0.2, false}};
    case 4:
        return {{true, {kHalfRoot, kHalfRoot}, {kHalfRoot, -kHalfRoot}, 0.7, 0.35, false}};
    case 5:
        return {{false, {0, 1}, {}, 1.0, third, false}};
    case 6:
        return {{false, {kHalfRoot, kHalfRoot}, {}, 1.0, third, false}};
    case 7:
        return {{false, {kHalfRoot, -kHalfRoot}, {}, 1.0, third, false}};
    case 8:
        return {{true, {1, 0}, {0, 1}, 0.5, 0.2, false}};
    case 9:
        return {{false, {1, 0}, {}, 1.0, third, false}};
    default:
        return {};
    }
}

// The bands k, from ⌊lo ÷ s⌋ − 1 to ⌊hi ÷ s⌋, whose strips may meet the
// points; none when the range cannot be counted.
struct Range {
    double first;
    double last;
    double count() const { return last - first + 1.0; }
};

template <class Points>
std::optional<Range> band_range(const Points& pts, Vec2 n, double s) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const Vec2& p : pts) {
        const double t = p.dot(n);
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    // With s = 0.5, points from 0.2 to 1.2 give bands −1 to 2. The extra band below covers a strip
    // that just reaches the lowest point. Without points, lo stays infinite and no range results.
    const Range r{std::floor(lo / s) - 1.0, std::floor(hi / s)};
    if (!std::isfinite(r.first) || !std::isfinite(r.last)) return std::nullopt;
    if (std::abs(r.first) > kMaxBand || std::abs(r.last) > kMaxBand) return std::nullopt;
    return r;
}

} // namespace

void round_fan(std::vector<Vec2>& out, Vec2 c, double radius, Vec2 from, Vec2 to) {
    const double a0 = std::atan2(from.y, from.x);
    // Takes the shorter way round: from 170° to −170° the difference of −340° becomes 20°.
    const double sweep = std::remainder(std::atan2(to.y, to.x) - a0, 2.0 * kPi);
    fan(out, c, radius, a0, sweep);
}

// d is the unit direction pointing out of the line at p. End 1 adds nothing, 2 a box of depth h, 4
// a triangle, and any other code a half circle.
void cap(std::vector<Vec2>& out, std::uint8_t end, Vec2 p, Vec2 d, double half_width) {
    const double h = half_width;
    const Vec2 side = d.perp() * h;
    const Vec2 l = p + side;
    const Vec2 r = p - side;
    const Vec2 ahead = d * h;
    switch (end) {
    case 1:
        break;
    case 2:
        emit(out, l, r, r + ahead);
        emit(out, l, r + ahead, l + ahead);
        break;
    case 4:
        emit(out, l, r, p + ahead);
        break;
    default:
        // Half a turn clockwise from the left side through d to the right side.
        fan(out, p, h, std::atan2(d.y, d.x) + kPi / 2.0, -kPi);
        break;
    }
}

std::vector<Vec2> stroke(std::span<const Vec2> points, std::uint8_t end, std::uint8_t join_code,
                         double half_width) {
    std::vector<Vec2> out;
    const double h = half_width;
    if (!(h > 0.0 && std::isfinite(h)) || points.empty()) return out;

    const double same = kSameFactor * h;
    std::vector<Vec2> pts;
    pts.reserve(points.size());
    for (const Vec2& p : points) {
        if (!p.is_finite()) continue;
        if (!pts.empty() && pts.back().dist(p) <= same) continue;
        pts.push_back(p);
    }
    if (pts.empty()) return out;
    // A lone point gets two caps back to back: a full disc for round ends, a square of side 2h for
    // end 2, nothing for end 1.
    if (pts.size() == 1) {
        cap(out, end, pts[0], {1, 0}, h);
        cap(out, end, pts[0], {-1, 0}, h);
        return out;
    }

    // A, B, C, A loses its last point and gets three segments, three joints and no caps; open A,
    // B, C gets two segments, one joint at B and two caps.
    const bool closed = pts.size() >= 3 && pts.front().dist(pts.back()) <= same;
    if (closed) pts.pop_back();
    const std::size_t n = pts.size();
    const std::size_t segments = closed ? n : n - 1;

    for (std::size_t i = 0; i < segments; ++i) {
        const Vec2 p0 = pts[i];
        const Vec2 p1 = pts[(i + 1) % n];
        const Vec2 u = (p1 - p0).unit().perp() * h;
        emit(out, p0 + u, p0 - u, p1 - u);
        emit(out, p0 + u, p1 - u, p1 + u);
    }

    const std::size_t first_joint = closed ? 0 : 1;
    const std::size_t last_joint = closed ? n : n - 1;
    for (std::size_t i = first_joint; i < last_joint; ++i) {
        const Vec2 v = pts[i];
        const Vec2 prev = pts[(i + n - 1) % n];
        const Vec2 next = pts[(i + 1) % n];
        join(out, join_code, v, (v - prev).unit(), (next - v).unit(), h);
    }

    if (!closed) {
        cap(out, end, pts[0], (pts[0] - pts[1]).unit(), h);
        cap(out, end, pts[n - 1], (pts[n - 1] - pts[n - 2]).unit(), h);
    }
    return out;
}

// An empty optional tells the caller to keep the fill solid, while an empty vector means the
// pattern left nothing. Budget taken before a failure stays spent, and the triangles gathered so
// far are dropped.
std::optional<std::vector<Vec2>> pattern(std::span<const Vec2> tris, std::uint8_t fill,
                                         double& budget, double scale) {
    if (!(scale > 0.0 && std::isfinite(scale))) return std::nullopt;
    const std::vector<Family> fams = families(fill);
    // Codes without a pattern keep their primitive solid.
    if (fams.empty()) return std::nullopt;

    std::vector<Vec2> out;
    for (std::size_t t = 0; t + 3 <= tris.size(); t += 3) {
        Vec2 a = tris[t], b = tris[t + 1], c = tris[t + 2];
        if (!a.is_finite() || !b.is_finite() || !c.is_finite()) continue;
        if ((b - a).cross(c - a) < 0.0) std::swap(b, c);
        const std::vector<Vec2> tri{a, b, c};

        for (const Family& f : fams) {
            const double s = f.s * scale;
            const double w = f.w * scale;
            const auto bands = band_range(tri, f.n, s);
            if (!bands) return std::nullopt;
            std::optional<Range> cross;
            if (f.two_way) {
                cross = band_range(tri, f.m, s);
                if (!cross) return std::nullopt;
            }
            // Charged from the ranges alone, before any clipping, which bounds the loops below: 4
            // bands by 5 cross bands cost 20 cells.
            const double cells = bands->count() * (cross ? cross->count() : 1.0);
            if (!std::isfinite(cells) || cells > budget) return std::nullopt;
            budget -= cells;

            for (double k = bands->first; k <= bands->last; k += 1.0) {
                // Band k keeps k·s ≤ p·n ≤ k·s + w. Bands count from the origin, not from the
                // triangle, so the pattern lines up across neighbouring triangles.
                const std::vector<Vec2> strip =
                    clip(clip(tri, {f.n, k * s, false}), {f.n, k * s + w, true});
                if (!cross) {
                    fan_polygon(out, strip);
                    continue;
                }
                if (strip.size() < 3) continue;
                // Only the cross bands that can meet this strip's piece; the
                // others clip to nothing.
                const auto local = band_range(strip, f.m, s);
                if (!local) continue;
                const double j0 = std::max(cross->first, local->first);
                const double j1 = std::min(cross->last, local->last);
                for (double j = j0; j <= j1; j += 1.0) {
                    if (f.checker &&
                        (static_cast<std::int64_t>(k) + static_cast<std::int64_t>(j)) % 2 != 0) {
                        continue;
                    }
                    fan_polygon(out,
                                clip(clip(strip, {f.m, j * s, false}), {f.m, j * s + w, true}));
                }
            }
        }
    }
    return out;
}

void apply(DisplayList& list, double mm_per_unit) {
    // The pens are taken out first, so the list ends without any even when the scale is unusable,
    // and a second call changes nothing.
    const std::vector<Pen> pens = std::move(list.pens);
    list.pens.clear();
    const double u = mm_per_unit;
    if (!(u > 0.0 && std::isfinite(u))) return;

    double budget = kCellBudget;
    const double scale = 1.0 / u;
    constexpr std::size_t kMax32 = std::numeric_limits<std::uint32_t>::max();
    const std::size_t rows = std::min(pens.size(), list.prims.size());
    for (std::size_t i = 0; i < rows; ++i) {
        DPrim& p = list.prims[i];
        const Pen pen = pens[i];
        std::optional<std::vector<Vec2>> result;
        if (p.kind == kTris && pen.fill >= 2) {
            if (std::size_t{p.first} + p.count > list.tris.size()) continue;
            result =
                pattern(std::span(list.tris).subspan(p.first, p.count), pen.fill, budget, scale);
        } else if (p.kind == kPolyline && (pen.end != 0 || pen.join != 0) &&
                   static_cast<double>(p.width) > 0.25) {
            if (std::size_t{p.first} + p.count > list.points.size()) continue;
            // Half the width, turned from millimetres into drawing units: 0.5 mm at 25.4 mm per
            // unit gives about 0.0098.
            result = stroke(std::span(list.points).subspan(p.first, p.count), pen.end, pen.join,
                            static_cast<double>(p.width) * 0.5 / u);
        }
        if (!result) continue;
        const std::size_t base = list.tris.size();
        const std::size_t len = result->size();
        // first and count hold 32 bits, so a primitive whose triangles would pass that range keeps
        // its old form.
        if (base > kMax32 || len > kMax32 || base + len > kMax32) continue;
        p.kind = kTris;
        p.width = 0.0f;
        p.first = static_cast<std::uint32_t>(base);
        p.count = static_cast<std::uint32_t>(len);
        list.tris.insert(list.tris.end(), result->begin(), result->end());
    }
}

} // namespace zendral_render::pen
