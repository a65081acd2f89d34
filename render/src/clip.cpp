#include "zendral_render/clip.hpp"

#include <algorithm>
#include <cmath>

#include "fill.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_render::clip {
namespace {

constexpr double kNear = 1e-12;
constexpr double kMinArea = 1e-18;
// Denominators below this mean parallel lines.
constexpr double kParallel = 1e-300;
// Closing gap of boundary curves.
constexpr double kClosed = 1e-9;
constexpr std::size_t kMaxBoundaryVertices = 1'000'000;
constexpr std::size_t kMaxSplinePoints = 100'000;

bool inside(const Bounds2& r, Vec2 p) {
    return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

bool overlap(const Bounds2& a, const Bounds2& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

void fan(const std::vector<Vec2>& poly, std::vector<Vec2>& out) {
    for (std::size_t k = 1; k + 1 < poly.size(); ++k)
        out.insert(out.end(), {poly[0], poly[k], poly[k + 1]});
}

void emit(std::vector<Vec2>& piece, std::vector<std::vector<Vec2>>& out) {
    if (piece.size() >= 2) out.push_back(std::move(piece));
    piece.clear();
}

// The part of the polygon on the left of the directed line from a to b.
std::vector<Vec2> keep_left(const std::vector<Vec2>& poly, Vec2 a, Vec2 b) {
    std::vector<Vec2> out;
    const Vec2 dir = b - a;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec2 s = poly[i];
        const Vec2 e = poly[(i + 1) % poly.size()];
        const double s0 = dir.cross(s - a);
        const double s1 = dir.cross(e - a);
        if (s0 >= 0) out.push_back(s);
        if ((s0 >= 0) != (s1 >= 0)) {
            const double f = s0 / (s0 - s1);
            if (std::isfinite(f)) out.push_back(s + (e - s) * f);
        }
    }
    return out;
}

// One side of a rectangle for polygon clipping: the coordinate it tests
// (x or y), its value, and whether the inside lies above it.
struct Side {
    bool y;
    double value;
    bool keep_above;
};

std::vector<Vec2> clip_side(const std::vector<Vec2>& poly, Side side) {
    std::vector<Vec2> out;
    auto coord = [&](Vec2 p) { return side.y ? p.y : p.x; };
    auto in = [&](Vec2 p) {
        return side.keep_above ? coord(p) >= side.value : coord(p) <= side.value;
    };
    auto cut = [&](Vec2 s, Vec2 e) {
        double t = (side.value - coord(s)) / (coord(e) - coord(s));
        t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
        return s + (e - s) * t;
    };
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec2 s = poly[i];
        const Vec2 e = poly[(i + 1) % poly.size()];
        const bool si = in(s);
        const bool ei = in(e);
        if (si && ei) {
            out.push_back(e);
        } else if (si) {
            out.push_back(cut(s, e));
        } else if (ei) {
            out.push_back(cut(s, e));
            out.push_back(e);
        }
    }
    return out;
}

std::vector<Vec2> closed_circle(const zendral_model::Circle& c) {
    const double r = c.radius;
    std::size_t n = 1;
    if (r > 1e-9) {
        // Chords that stray at most 0.002·r from the circle.
        const double step = 2 * std::acos(1 - 0.002 * r / r);
        if (step <= 1e-6) {
            n = 4096;
        } else {
            n = static_cast<std::size_t>(
                std::clamp(std::ceil(zendral_geom::kTau / step), 1.0, 4096.0));
        }
    }
    std::vector<Vec2> pts;
    pts.reserve(n + 1);
    // The closing point is the first point again, bit for bit: at 2π the sine
    // is not exactly 0, and on a large circle that leaves it farther than the
    // cleaning distance from the start.
    for (std::size_t i = 0; i <= n; ++i) {
        const double a = zendral_geom::kTau * static_cast<double>(i % n) / static_cast<double>(n);
        pts.push_back({c.center.x + r * std::cos(a), c.center.y + r * std::sin(a)});
    }
    return pts;
}

std::optional<std::vector<Vec2>> boundary_points(const zendral_model::EntityKind& kind) {
    if (const auto* c = kind.get<zendral_model::Circle>()) {
        if (!std::isfinite(c->radius) || c->radius <= 0) return std::nullopt;
        return closed_circle(*c);
    }
    if (const auto* e = kind.get<zendral_model::Ellipse>()) {
        const double sweep = zendral_geom::norm_angle(e->end - e->start);
        const bool full = sweep <= kClosed || std::abs(sweep - zendral_geom::kTau) <= kClosed;
        const double major = e->major.xy().len();
        if (!full || !std::isfinite(major) || major <= 0 || !std::isfinite(e->ratio) ||
            e->ratio <= 0)
            return std::nullopt;
        const zendral_geom::Ellipse el{e->center.xy(), e->major.xy(), e->ratio, e->start, e->end};
        std::vector<Vec2> pts;
        el.tessellate(std::min(e->ratio, 1.0) * major * 0.002, pts);
        return pts;
    }
    if (const auto* p = kind.get<zendral_model::LwPolyline>()) {
        if (p->vertices.empty() || p->vertices.size() > kMaxBoundaryVertices) return std::nullopt;
        if (!p->closed && p->vertices.front().p.dist(p->vertices.back().p) > kClosed)
            return std::nullopt;
        const zendral_geom::Polyline pl{p->vertices, true};
        const Bounds2 box = pl.bounds();
        const double tol =
            box.is_empty() ? 1e-9 : std::max(1e-9, 0.001 * std::max(box.width(), box.height()));
        return pl.tessellate(tol);
    }
    if (const auto* p = kind.get<zendral_model::Polyline3d>()) {
        if (p->points.empty()) return std::nullopt;
        if (!p->closed && (p->points.back() - p->points.front()).len() > kClosed)
            return std::nullopt;
        std::vector<Vec2> pts;
        const std::size_t n = std::min(p->points.size(), kMaxBoundaryVertices);
        pts.reserve(n);
        for (std::size_t i = 0; i < n; ++i) pts.push_back(p->points[i].xy());
        return pts;
    }
    if (const auto* s = kind.get<zendral_geom::Spline>()) {
        if (s->control.size() > kMaxSplinePoints || s->knots.size() > kMaxSplinePoints)
            return std::nullopt;
        const Bounds2 box = Bounds2::from_points(s->control);
        const double side = box.is_empty() ? 0.0 : std::max(box.width(), box.height());
        auto pts = s->tessellate(std::max(1e-9, 0.001 * side));
        if (pts.empty()) return std::nullopt;
        if (!s->closed && pts.front().dist(pts.back()) > kClosed) return std::nullopt;
        return pts;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<Vec2>> clean_polygon(std::span<const Vec2> points) {
    const std::size_t step = (points.size() + kMaxPolygonPoints - 1) / kMaxPolygonPoints;
    std::vector<Vec2> kept;
    for (std::size_t i = 0; i < points.size(); i += std::max<std::size_t>(step, 1)) {
        const Vec2 p = points[i];
        if (!p.is_finite()) continue;
        if (!kept.empty() && kept.back().dist(p) <= kNear) continue;
        kept.push_back(p);
    }
    while (kept.size() >= 2 && kept.back().dist(kept.front()) <= kNear) kept.pop_back();
    if (kept.size() < 3) return std::nullopt;
    const Bounds2 box = Bounds2::from_points(kept);
    if (!(box.width() > kNear) || !(box.height() > kNear)) return std::nullopt;
    // Relative to the first point, so that far-off coordinates keep their precision.
    double twice = 0.0;
    for (std::size_t i = 1; i + 1 < kept.size(); ++i)
        twice += (kept[i] - kept[0]).cross(kept[i + 1] - kept[0]);
    if (!(std::abs(twice) / 2 > kMinArea)) return std::nullopt;
    return kept;
}

std::optional<PolyClip> PolyClip::make(std::span<const Vec2> points) {
    auto cleaned = clean_polygon(points);
    if (!cleaned) return std::nullopt;
    PolyClip pc;
    pc.polygon = std::move(*cleaned);
    pc.bounds = Bounds2::from_points(pc.polygon);
    pc.band_height = (pc.bounds.max.y - pc.bounds.min.y) / static_cast<double>(kBands);
    const std::size_t n = pc.polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double ya = pc.polygon[i].y;
        const double yb = pc.polygon[(i + 1) % n].y;
        const std::size_t lo = pc.band(std::min(ya, yb));
        const std::size_t hi = pc.band(std::max(ya, yb));
        for (std::size_t b = lo; b <= hi; ++b) pc.bands[b].push_back(static_cast<std::uint32_t>(i));
    }
    const auto tris = fill::triangulate_evenodd({pc.polygon});
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        Tri tri{{tris[t], tris[t + 1], tris[t + 2]},
                Bounds2::from_points(std::span(tris).subspan(t, 3))};
        if (!(tri.box.width() > 0) || !(tri.box.height() > 0)) continue;
        pc.tris.push_back(tri);
    }
    return pc;
}

std::size_t PolyClip::band(double y) const {
    const double q = (y - bounds.min.y) / band_height;
    if (!std::isfinite(q) || !(q > 0)) return 0;
    return static_cast<std::size_t>(std::min(std::floor(q), static_cast<double>(kBands - 1)));
}

bool PolyClip::contains(double x, double y) const {
    if (!std::isfinite(x) || !std::isfinite(y) || !inside(bounds, {x, y})) return false;
    const std::size_t n = polygon.size();
    bool in = false;
    for (const std::uint32_t i : bands[band(y)]) {
        const Vec2 a = polygon[i];
        const Vec2 b = polygon[(i + 1) % n];
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    return in;
}

std::vector<double> PolyClip::crossings(Vec2 a, Vec2 b) const {
    const Vec2 d = b - a;
    const std::size_t n = polygon.size();
    std::vector<double> ts;
    const std::size_t lo = band(std::min(a.y, b.y));
    const std::size_t hi = band(std::max(a.y, b.y));
    for (std::size_t k = lo; k <= hi; ++k) {
        for (const std::uint32_t i : bands[k]) {
            const Vec2 p = polygon[i];
            const Vec2 e = polygon[(i + 1) % n] - p;
            const double den = d.x * e.y - d.y * e.x;
            if (std::abs(den) < kParallel) continue;
            const Vec2 w = p - a;
            const double t = (e.y * w.x - e.x * w.y) / den;
            const double u = (w.x * d.y - w.y * d.x) / den;
            if (t > 0 && t < 1 && u >= -kNear && u <= 1 + kNear) ts.push_back(t);
        }
    }
    std::sort(ts.begin(), ts.end());
    std::size_t kept = 0;
    for (const double t : ts) {
        if (kept > 0 && t - ts[kept - 1] <= kNear) continue;
        ts[kept++] = t;
    }
    ts.resize(kept);
    return ts;
}

std::vector<std::vector<Vec2>> PolyClip::clip_polyline(std::span<const Vec2> points) const {
    std::vector<std::vector<Vec2>> out;
    if (points.size() < 2) return out;
    std::vector<Vec2> piece;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vec2 p = points[i];
        const Vec2 q = points[i + 1];
        if (!p.is_finite() || !q.is_finite() || !bounds.is_valid() ||
            !clip_params(bounds, p, q - p, 0.0, 1.0)) {
            emit(piece, out);
            continue;
        }
        std::vector<double> cuts{0.0};
        const auto xs = crossings(p, q);
        cuts.insert(cuts.end(), xs.begin(), xs.end());
        cuts.push_back(1.0);
        bool any = false;
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            const double ta = cuts[k];
            const double tb = cuts[k + 1];
            if (!(tb - ta > kNear)) continue;
            const Vec2 m = p + (q - p) * ((ta + tb) / 2);
            if (!contains(m.x, m.y)) continue;
            any = true;
            const Vec2 from = p + (q - p) * ta;
            const Vec2 to = p + (q - p) * tb;
            if (!piece.empty() && piece.back().dist(from) <= kNear) {
                piece.push_back(to);
            } else {
                emit(piece, out);
                piece = {from, to};
            }
        }
        if (!any) emit(piece, out);
    }
    emit(piece, out);
    return out;
}

std::vector<Vec2> PolyClip::clip_triangles(std::span<const Vec2> triangles) const {
    std::vector<Vec2> out;
    if (triangles.size() < 3 || !bounds.is_valid()) return out;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        if (out.size() > kMaxTriangleVertices) break;
        const Vec2 a = triangles[t];
        const Vec2 b = triangles[t + 1];
        const Vec2 c = triangles[t + 2];
        const Bounds2 box = Bounds2::from_points(triangles.subspan(t, 3));
        if (box.is_empty() || !overlap(box, bounds)) continue;
        if (contains(a.x, a.y) && contains(b.x, b.y) && contains(c.x, c.y) &&
            crossings(a, b).empty() && crossings(b, c).empty() && crossings(c, a).empty()) {
            out.insert(out.end(), {a, b, c});
            continue;
        }
        for (const Tri& tri : tris) {
            if (out.size() > kMaxTriangleVertices) return out;
            if (!overlap(tri.box, box)) continue;
            const auto [p, q, r] = tri.v;
            // Edges directed so that the clip triangle lies on their left.
            const bool ccw = (q - p).cross(r - p) >= 0;
            const std::array<std::pair<Vec2, Vec2>, 3> edges =
                ccw ? std::array<std::pair<Vec2, Vec2>, 3>{{{p, q}, {q, r}, {r, p}}}
                    : std::array<std::pair<Vec2, Vec2>, 3>{{{q, p}, {r, q}, {p, r}}};
            std::vector<Vec2> poly{a, b, c};
            for (const auto& [from, to] : edges) {
                poly = keep_left(poly, from, to);
                if (poly.size() < 3) break;
            }
            if (poly.size() < 3) continue;
            fan(poly, out);
        }
    }
    return out;
}

std::optional<std::pair<double, double>> clip_params(const Bounds2& rect, Vec2 p, Vec2 d, double t0,
                                                     double t1) {
    // One axis: q1 and q2 are the distances inside from the low and high side.
    auto axis = [&](double pos, double dir, double lo, double hi) {
        const double q1 = pos - lo;
        const double q2 = hi - pos;
        if (dir == 0) return q1 >= 0 && q2 >= 0;
        const double r1 = q1 / -dir;
        const double r2 = q2 / dir;
        const auto enter = [&](double r) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
            return true;
        };
        const auto leave = [&](double r) {
            if (r < t0) return false;
            if (r < t1) t1 = r;
            return true;
        };
        return (dir > 0 ? enter(r1) : leave(r1)) && (dir < 0 ? enter(r2) : leave(r2));
    };
    if (!axis(p.x, d.x, rect.min.x, rect.max.x) || !axis(p.y, d.y, rect.min.y, rect.max.y))
        return std::nullopt;
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t0 <= t1)) return std::nullopt;
    return std::pair{t0, t1};
}

std::vector<Vec2> clip_polygon(std::span<const Vec2> points, const Bounds2& rect) {
    if (!rect.is_valid()) return {};
    std::vector<Vec2> poly(points.begin(), points.end());
    const Side sides[] = {{false, rect.min.x, true},
                          {false, rect.max.x, false},
                          {true, rect.min.y, true},
                          {true, rect.max.y, false}};
    for (const Side& side : sides) {
        if (poly.empty()) break;
        poly = clip_side(poly, side);
    }
    return poly;
}

std::vector<std::vector<Vec2>> clip_polyline(std::span<const Vec2> points, const Bounds2& rect) {
    std::vector<std::vector<Vec2>> out;
    if (!rect.is_valid()) return out;
    if (std::all_of(points.begin(), points.end(), [&](Vec2 p) { return inside(rect, p); })) {
        if (points.size() >= 2) out.emplace_back(points.begin(), points.end());
        return out;
    }
    std::vector<Vec2> piece;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vec2 p = points[i];
        const Vec2 q = points[i + 1];
        const auto t =
            p.is_finite() && q.is_finite() ? clip_params(rect, p, q - p, 0.0, 1.0) : std::nullopt;
        if (!t) {
            emit(piece, out);
            continue;
        }
        const Vec2 a = p + (q - p) * t->first;
        const Vec2 b = p + (q - p) * t->second;
        if (!piece.empty() && piece.back().dist(a) > kNear) emit(piece, out);
        if (piece.empty()) piece.push_back(a);
        piece.push_back(b);
        if (b.dist(q) > kNear) emit(piece, out);
    }
    emit(piece, out);
    return out;
}

std::vector<Vec2> clip_triangles(std::span<const Vec2> triangles, const Bounds2& rect) {
    std::vector<Vec2> out;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const auto tri = triangles.subspan(t, 3);
        if (std::all_of(tri.begin(), tri.end(), [&](Vec2 p) { return inside(rect, p); })) {
            out.insert(out.end(), tri.begin(), tri.end());
            continue;
        }
        const auto poly = clip_polygon(tri, rect);
        if (poly.size() >= 3) fan(poly, out);
    }
    return out;
}

std::optional<std::array<Vec2, 2>> clip_infinite(bool ray, const Bounds2& rect, Vec2 p, Vec2 d) {
    if (!rect.is_valid() || !p.is_finite() || !d.is_finite() || (d.x == 0 && d.y == 0))
        return std::nullopt;
    // Far enough past the rectangle from wherever the line starts.
    const double span = (rect.max.x - rect.min.x) + (rect.max.y - rect.min.y);
    const double reach = 2 * (span + p.dist(rect.center()));
    const double u = reach / std::max(d.len(), kParallel);
    const auto t = clip_params(rect, p, d, ray ? 0.0 : -u, u);
    if (!t) return std::nullopt;
    return std::array<Vec2, 2>{p + d * t->first, p + d * t->second};
}

std::optional<std::vector<Vec2>> boundary_polygon(const zendral_model::EntityKind& kind) {
    const auto pts = boundary_points(kind);
    if (!pts) return std::nullopt;
    return clean_polygon(*pts);
}

} // namespace zendral_render::clip
