// Bulge paths: vertices, pieces, and the measurements taken of them.
#include <algorithm>
#include <cmath>

#include "zendral_base/json_number.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/bulge_segment.hpp"
#include "zendral_geom/polyline_area.hpp"

namespace zendral_geom {

namespace {

// Below this magnitude a bulge is straight.
constexpr double kMinBulge = 1e-12;

} // namespace

// The bulge is the tangent of a quarter of the included angle, positive for a counter-clockwise
// piece. From (0, 0) to (2, 0) a bulge of 1 gives theta = π, radius 1 and centre (1, 0), so the
// piece passes through (1, -1).
std::optional<ArcPiece> bulge_to_arc(Vec2 p1, Vec2 p2, double bulge) {
    // Written as a negated comparison so that a NaN bulge is refused too; the chord test below
    // does the same.
    if (!(std::fabs(bulge) >= kMinBulge) || !std::isfinite(bulge)) return std::nullopt;
    const double chord = p1.dist(p2);
    if (!(chord > kUnitEps)) return std::nullopt;

    const double theta = 4.0 * std::atan(bulge); // signed included angle
    const double r = chord / (2.0 * std::fabs(std::sin(theta * 0.5)));
    const Vec2 m = p1.mid(p2);
    const Vec2 u = (p2 - p1).unit();
    const Vec2 left{-u.y, u.x};
    // Distance from the chord's midpoint to the centre, signed by the side. With chord 2 and theta
    // = π/2 the radius is √2 and s is 1, so the centre lies 1 to the left of the chord.
    double s = std::fabs(std::cos(theta * 0.5)) * r;
    if (bulge <= 0.0) s = -s;
    // A piece of more than half a circle has its centre across the chord.
    const Vec2 c = std::fabs(theta) < kPi ? m + left * s : m - left * s;
    const double a = (p1 - c).angle();
    const double b = (p2 - c).angle();

    // The stored arc runs counter-clockwise either way: a negative bulge swaps the angles and
    // clears `forward`, which the Segment methods read to recover the direction of travel.
    ArcPiece piece =
        bulge > 0.0 ? ArcPiece{Arc{c, r, a, b}, true} : ArcPiece{Arc{c, r, b, a}, false};
    // A bend this slight would otherwise read as a whole circle of enormous
    // radius; it is a straight piece.
    if (norm_angle(piece.arc.end - piece.arc.start) <= kFullSweepEps) return std::nullopt;
    return piece;
}

double shoelace(const std::vector<Vec2>& points) {
    if (points.size() < 3) return 0.0;
    // Measuring from the first point keeps the products small for shapes far from the origin, and
    // makes the closing edge's term zero, so the loop can leave it out.
    const Vec2 p0 = points[0];
    double s = 0.0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        s += (points[i] - p0).cross(points[i + 1] - p0);
    return s * 0.5;
}

bool even_odd_contains(const std::vector<Vec2>& polygon, Vec2 p) {
    bool inside = false;
    const std::size_t n = polygon.size();
    // For an empty polygon n - 1 wraps around, but the loop body then never runs and j is not
    // used.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = polygon[i], b = polygon[j];
        // The strict and non-strict sides of the height test count a vertex level with p once, not
        // twice. It also skips horizontal edges, so the division never sees b.y equal to a.y.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

// ---- Segment ----

Vec2 Segment::start() const {
    if (const Line* l = as_line()) return l->start;
    const ArcPiece& a = std::get<ArcPiece>(piece);
    return a.forward ? a.arc.start_point() : a.arc.end_point();
}

Vec2 Segment::end() const {
    if (const Line* l = as_line()) return l->end;
    const ArcPiece& a = std::get<ArcPiece>(piece);
    return a.forward ? a.arc.end_point() : a.arc.start_point();
}

Vec2 Segment::at(double t) const {
    if (const Line* l = as_line()) return l->start + (l->end - l->start) * t;
    const ArcPiece& a = std::get<ArcPiece>(piece);
    // t follows the direction of travel, while the arc's own angle grows counter-clockwise, so a
    // backward piece reads it from the far end.
    const double f = a.forward ? t : 1.0 - t;
    return a.arc.point_at(a.arc.start + f * a.arc.sweep());
}

Vec2 Segment::tangent(double t) const {
    if (const Line* l = as_line()) return l->dir();
    const ArcPiece& a = std::get<ArcPiece>(piece);
    const Vec2 radial = at(t) - a.arc.center;
    const Vec2 along = a.forward ? radial.perp() : -radial.perp();
    return along.unit();
}

void Segment::tessellate(double tolerance, std::vector<Vec2>& out) const {
    if (const Line* l = as_line()) {
        out.push_back(l->start);
        out.push_back(l->end);
        return;
    }
    const ArcPiece& a = std::get<ArcPiece>(piece);
    // `out` may already hold points of earlier pieces; only those appended from here on may be
    // reversed.
    const std::size_t first = out.size();
    a.arc.tessellate(tolerance, out);
    if (!a.forward) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

Segment Segment::reversed() const {
    if (const Line* l = as_line()) return line(l->end, l->start);
    const ArcPiece& a = std::get<ArcPiece>(piece);
    // Only the direction flag flips; the arc itself stays counter-clockwise.
    return arc(a.arc, !a.forward);
}

std::optional<Segment> bulge_segment(const PolyVertex& v, Vec2 next) {
    if (std::fabs(v.bulge) < kMinBulge) {
        // A straight segment. Points more than twice the tolerance apart on an
        // axis are apart whatever the length measures, so only close ones pay
        // for measuring it (a call of hypot, a tenth of a hatch outline's time).
        const Vec2 d = next - v.p;
        const bool apart = std::fabs(d.x) > 2.0 * kUnitEps || std::fabs(d.y) > 2.0 * kUnitEps;
        if (!apart && v.p.dist(next) <= kUnitEps) return std::nullopt;
        return Segment::line(v.p, next);
    }
    if (auto a = bulge_to_arc(v.p, next, v.bulge)) return Segment{*a};
    // A bend too slight or not finite to make an arc falls back to its chord.
    return Segment::line(v.p, next);
}

// ---- Polyline ----

std::vector<Segment> Polyline::segments() const {
    const std::size_t n = vertices.size();
    // A closed path has one more piece, from the last vertex back to the first. The test for zero
    // keeps n - 1 from wrapping.
    const std::size_t count = n == 0 ? 0 : (closed ? n : n - 1);
    std::vector<Segment> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Each vertex's bulge shapes the piece that leaves it, so the last bulge of an open path
        // has no effect. Pieces that come back empty are dropped, so the result can be shorter
        // than `count`.
        if (auto s = bulge_segment(vertices[i], vertices[(i + 1) % n].p)) out.push_back(*s);
    }
    return out;
}

std::vector<Vec2> Polyline::tessellate(double tolerance) const {
    std::vector<Vec2> out;
    std::vector<Vec2> piece;
    for (const Segment& s : segments()) {
        piece.clear();
        s.tessellate(tolerance, piece);
        auto from = piece.begin();
        // Neighbouring pieces share their joint; keep it once.
        if (!out.empty() && !piece.empty() && piece.front().dist(out.back()) <= kUnitEps) ++from;
        out.insert(out.end(), from, piece.end());
    }
    // When no piece survives, as with a single vertex, the path is still represented by one point.
    if (out.empty() && !vertices.empty()) out.push_back(vertices.front().p);
    return out;
}

double Polyline::len() const {
    double total = 0.0;
    for (const Segment& s : segments()) {
        if (const Line* l = s.as_line()) {
            total += l->start.dist(l->end);
        } else {
            const Arc& a = s.as_arc()->arc;
            total += a.radius * a.sweep();
        }
    }
    return total;
}

// Sums twice the signed area: the polygon of the chords first, then the sliver between each arc
// and its chord. Two vertices (0, 0) and (2, 0), both with bulge 1 and closed, have a chord sum of
// 0 and gain π per arc, so the halved total is π, a full unit circle. An open path is measured as
// if a straight chord closed it.
double polyline_area(std::span<const PolyVertex> vertices, bool closed) {
    const std::size_t n = vertices.size();
    if (n == 0) return 0.0;
    const Vec2 p0 = vertices[0].p;
    double s = 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i) s += (vertices[i].p - p0).cross(vertices[i + 1].p - p0);
    // The circular segment between each bulged piece and its chord.
    const std::size_t pieces = closed ? n : n - 1;
    for (std::size_t i = 0; i < pieces; ++i) {
        const auto a = bulge_to_arc(vertices[i].p, vertices[(i + 1) % n].p, vertices[i].bulge);
        if (!a) continue;
        const double w = a->arc.sweep();
        // A clockwise piece makes both phi and its sine negative, so its sliver is subtracted.
        const double phi = a->forward ? w : -w;
        s += a->arc.radius * a->arc.radius * (phi - std::sin(phi));
    }
    return s * 0.5;
}

double Polyline::area() const { return polyline_area(vertices, closed); }

Bounds2 Polyline::bounds() const {
    Bounds2 b;
    // Vertices are added first so that those whose pieces are dropped still count; the pieces then
    // add the reach of arcs beyond their ends.
    for (const PolyVertex& v : vertices) b.add(v.p);
    for (const Segment& s : segments()) {
        Bounds2 sb;
        if (const Line* l = s.as_line()) {
            // fmin/fmax let a NaN coordinate give way to the other point's.
            sb.min = {std::fmin(l->start.x, l->end.x), std::fmin(l->start.y, l->end.y)};
            sb.max = {std::fmax(l->start.x, l->end.x), std::fmax(l->start.y, l->end.y)};
        } else {
            sb = s.as_arc()->arc.bounds();
        }
        b.merge(sb);
    }
    return b;
}

// ---- JSON ----

void append_json(std::string& out, const PolyVertex& v) {
    out += "{\"p\":";
    append_json(out, v.p);
    out += ",\"bulge\":";
    zendral_base::append_json_number(out, v.bulge);
    out += ",\"start_width\":";
    zendral_base::append_json_number(out, v.start_width);
    out += ",\"end_width\":";
    zendral_base::append_json_number(out, v.end_width);
    out += '}';
}

void append_json(std::string& out, const std::vector<PolyVertex>& vertices) {
    out += '[';
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // The comma goes before each element but the first, so an empty list gives [].
        if (i > 0) out += ',';
        append_json(out, vertices[i]);
    }
    out += ']';
}

} // namespace zendral_geom
