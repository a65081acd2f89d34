// Parallel copies of curves. Pure geometry: nothing here reads or changes a
// drawing, and the OFFSET preview calls it on every cursor move.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cmd/modify/offset.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/intersect.hpp"
#include "zendral_geom/spline.hpp"

namespace zendral_engine::cmd::modify {

using zendral_model::EntityKind;
using zendral_geom::Segment;
using zendral_geom::Vec2;

namespace {

constexpr double kTau = zendral_geom::kTau;

zendral_geom::Vec3 flat(Vec2 p) {
    return {p.x, p.y, 0.0};
}

// Distances compared with NaN last, so that a broken piece never wins.
bool nearer(double a, double b) {
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
}

// The signed distance for a line-like curve through `base` along `u`: left
// (+d) unless the side point lies strictly to the right.
double side_of_line(Vec2 base, Vec2 u, Vec2 side, double d) {
    const double c = u.cross(side - base);
    return (c < 0.0 || std::isnan(c)) ? -d : d;
}

Vec2 left_unit(Vec2 u) {
    return u.unit().perp();
}

// --- Ellipse ---

// Even-odd ray casting against the points as a closed polygon.
bool inside(const std::vector<Vec2>& poly, Vec2 p) {
    if (poly.size() < 3) return false;
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

zendral_model::LwPolyline polyline_through(const std::vector<Vec2>& points, bool closed) {
    zendral_model::LwPolyline out;
    for (Vec2 p : points) out.vertices.push_back(zendral_geom::PolyVertex::make(p));
    out.closed = closed;
    return out;
}

std::optional<EntityKind> offset_ellipse(const zendral_model::Ellipse& e, double d, Vec2 side) {
    const zendral_geom::Ellipse g{e.center.xy(), e.major.xy(), e.ratio, e.start, e.end};
    std::vector<Vec2> pts;
    g.tessellate(0.001 * g.major.len(), pts);
    const double s = inside(pts, side) ? d : -d;
    const double sweep = zendral_geom::norm_angle(e.end - e.start);
    const bool full = sweep <= 1e-9 || std::abs(sweep - kTau) < 1e-9;
    return EntityKind{polyline_through(offset_points(pts, full, s), full)};
}

// --- Lightweight polyline ---

Vec2 closest_on(const Segment& seg, Vec2 p) {
    if (const auto* a = seg.as_arc()) return a->arc.closest(p);
    const zendral_geom::Line& l = *seg.as_line();
    const Vec2 ab = l.end - l.start;
    const double len2 = ab.dot(ab);
    const double t = len2 <= 1e-18 ? 0.0 : std::clamp((p - l.start).dot(ab) / len2, 0.0, 1.0);
    return l.start + ab * t;
}

// The direction that decides the side: a line's own, an arc's at its middle.
Vec2 side_direction(const Segment& seg) {
    if (const auto* l = seg.as_line()) return (l->end - l->start).unit();
    const auto& a = *seg.as_arc();
    const Vec2 r = seg.at(0.5) - a.arc.center;
    const Vec2 t = r.unit().perp();
    return a.forward ? t : -t;
}

// The segment moved by s to its left; none for an arc that shrinks away.
std::optional<Segment> moved(const Segment& seg, double s) {
    if (const auto* l = seg.as_line()) {
        const Vec2 n = left_unit(l->end - l->start) * s;
        return Segment::line(l->start + n, l->end + n);
    }
    zendral_geom::ArcPiece a = *seg.as_arc();
    a.arc.radius = a.forward ? a.arc.radius - s : a.arc.radius + s;
    if (a.arc.radius <= 1e-9) return std::nullopt;
    return Segment{a};
}

// Where two neighbouring offset segments meet: the crossing of their
// extensions nearest to where the first ends, else where the second starts.
Vec2 join_point(const Segment& prev, const Segment& seg) {
    const Vec2 e = prev.end();
    const Vec2 s = seg.start();
    if (e.dist(s) <= 1e-9) return s;
    const auto hits = zendral_geom::intersect::intersect_segments_ext(prev, seg, true);
    std::optional<Vec2> best;
    for (Vec2 h : hits)
        if (!best || nearer(h.dist(e), best->dist(e))) best = h;
    return best.value_or(s);
}

double arc_bulge(const zendral_geom::ArcPiece& a, Vec2 from, Vec2 to) {
    using zendral_geom::norm_angle;
    double sweep;
    if (from.dist(to) <= 1e-9) {
        sweep = norm_angle(a.arc.end - a.arc.start);
    } else {
        const double af = norm_angle((from - a.arc.center).angle());
        const double at = norm_angle((to - a.arc.center).angle());
        sweep = a.forward ? norm_angle(at - af) : norm_angle(af - at);
    }
    if (!std::isfinite(sweep) || sweep <= 1e-9) sweep = kTau;
    return a.forward ? std::tan(sweep / 4.0) : std::tan(-sweep / 4.0);
}

std::vector<Segment> offset_polyline(const std::vector<Segment>& segments, double s) {
    std::vector<Segment> out;
    for (const Segment& seg : segments)
        if (auto m = moved(seg, s)) out.push_back(*m);
    return out;
}

std::optional<EntityKind> offset_lw(const zendral_model::LwPolyline& pl, double d, Vec2 side) {
    const zendral_geom::Polyline path{pl.vertices, pl.closed};
    const std::vector<Segment> segments = path.segments();
    if (segments.empty()) return std::nullopt;

    std::size_t pick = 0;
    double best = std::numeric_limits<double>::quiet_NaN();
    Vec2 foot;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Vec2 c = closest_on(segments[i], side);
        const double dist = side.dist(c);
        if (i == 0 || nearer(dist, best)) {
            pick = i;
            best = dist;
            foot = c;
        }
    }
    const double s = side_direction(segments[pick]).cross(side - foot) > 0.0 ? d : -d;

    const std::vector<Segment> segs = offset_polyline(segments, s);
    if (segs.empty()) return std::nullopt;
    const std::size_t n = segs.size();
    std::vector<Vec2> corners(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 && !pl.closed)
            corners[i] = segs[0].start();
        else
            corners[i] = join_point(segs[(i + n - 1) % n], segs[i]);
    }

    zendral_model::LwPolyline out;
    for (std::size_t i = 0; i < n; ++i) {
        zendral_geom::PolyVertex v = zendral_geom::PolyVertex::make(corners[i]);
        if (const auto* a = segs[i].as_arc()) {
            const Vec2 next = i + 1 < n ? corners[i + 1] : pl.closed ? corners[0] : segs[i].end();
            v.bulge = arc_bulge(*a, corners[i], next);
        }
        out.vertices.push_back(v);
    }
    if (!pl.closed) out.vertices.push_back(zendral_geom::PolyVertex::make(segs.back().end()));
    out.closed = pl.closed;
    out.const_width = pl.const_width;
    return EntityKind{std::move(out)};
}

// --- Spline ---

// At most 41 points, spread evenly over the list and ending with its last.
std::vector<Vec2> decimate(const std::vector<Vec2>& points) {
    const std::size_t n = points.size();
    if (n < 41) return points;
    std::vector<Vec2> out;
    for (std::size_t i = 0; i < 40; ++i) {
        const std::size_t k = i * n / 40;
        if (k < n) out.push_back(points[k]);
    }
    out.push_back(points.back());
    return out;
}

std::optional<EntityKind> offset_spline(const zendral_geom::Spline& sp, double d, Vec2 side) {
    const std::vector<Vec2> pts = sp.tessellate(0.001);
    if (pts.empty()) return std::nullopt;
    const std::size_t n = pts.size();
    const Vec2 m = pts[n / 2];
    const Vec2 q = pts[std::min(n / 2 + 1, n - 1)];
    const double s = (q - m).cross(side - m) > 0.0 ? d : -d;
    zendral_geom::FitOptions opts;
    opts.knots = zendral_geom::KnotParam::Chord;
    opts.tolerance = 0.0;
    zendral_geom::Spline fitted =
        zendral_geom::Spline::fit_with(decimate(offset_points(pts, sp.closed, s)), sp.closed, opts);
    return EntityKind{zendral_model::Boxed<zendral_geom::Spline>(std::move(fitted))};
}

} // namespace

std::vector<Vec2> offset_points(const std::vector<Vec2>& p, bool closed, double s) {
    const std::size_t n = p.size();
    if (n == 0) return {};
    if (n == 1) return {closed ? p[0] : Vec2{p[0].x, p[0].y + s}};
    std::vector<Vec2> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 t;
        if (i > 0 && i + 1 < n)
            t = p[i + 1] - p[i - 1];
        else if (closed)
            t = p[1] - p[n >= 2 ? n - 2 : 0];
        else
            t = i == 0 ? p[1] - p[0] : p[n - 1] - p[n - 2];
        out[i] = p[i] + t.unit().perp() * s;
    }
    return out;
}

std::optional<EntityKind> offset_kind(const EntityKind& source, double d, Vec2 side) {
    using Out = std::optional<EntityKind>;
    if (const auto* l = source.get<zendral_model::Line>()) {
        const Vec2 a = l->a.xy(), b = l->b.xy();
        const Vec2 n = left_unit(b - a) * side_of_line(a, b - a, side, d);
        return EntityKind{zendral_model::Line{flat(a + n), flat(b + n)}};
    }
    const auto ray_like = [&](const zendral_model::RayLine& r) {
        const Vec2 u = r.dir.xy();
        zendral_model::RayLine out = r;
        out.base = flat(r.base.xy() + left_unit(u) * side_of_line(r.base.xy(), u, side, d));
        return out;
    };
    if (const auto* r = source.get<zendral_model::Ray>())
        return EntityKind{zendral_model::Ray{ray_like(*r)}};
    if (const auto* x = source.get<zendral_model::XLine>())
        return EntityKind{zendral_model::XLine{ray_like(*x)}};
    const auto radius = [&](Vec2 centre, double r) {
        return side.dist(centre) < r ? r - d : r + d;
    };
    if (const auto* c = source.get<zendral_model::Circle>()) {
        const double r = radius(c->center.xy(), c->radius);
        if (r <= 1e-12) return Out{};
        return EntityKind{zendral_model::Circle{flat(c->center.xy()), r}};
    }
    if (const auto* a = source.get<zendral_model::Arc>()) {
        const double r = radius(a->center.xy(), a->radius);
        if (r <= 1e-12) return Out{};
        return EntityKind{zendral_model::Arc{flat(a->center.xy()), r,
                                           zendral_geom::norm_angle(a->start),
                                           zendral_geom::norm_angle(a->end)}};
    }
    if (const auto* e = source.get<zendral_model::Ellipse>()) return offset_ellipse(*e, d, side);
    if (const auto* p = source.get<zendral_model::LwPolyline>()) return offset_lw(*p, d, side);
    if (const auto* sp = source.get<zendral_geom::Spline>()) return offset_spline(*sp, d, side);
    return Out{};
}

} // namespace zendral_engine::cmd::modify
