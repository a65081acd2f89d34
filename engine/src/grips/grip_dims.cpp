// The dimensions shown at a dragged grip and the point typed values give.
#include "zendral_engine/grips/grip_dims.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_engine::grip_dims {

using zendral_geom::norm_angle;
using zendral_model::Circle;
using zendral_model::Line;
using zendral_model::LwPolyline;

namespace {

// Serves for bulges, lengths, radii and the cross product of two directions alike.
constexpr double kTiny = 1e-12;
constexpr double kSlack = 1e-9; // how far crossings may miss

// A polyline segment is straight while its bulge stays below this.
bool straight(double bulge) {
    return std::fabs(bulge) < kTiny;
}

// The neighbours of vertex m whose segments to it are straight, previous first.
std::vector<Vec2> vertex_anchors(const LwPolyline& pl, std::size_t m) {
    const std::size_t n = pl.vertices.size();
    // A closed polyline of two vertices does not wrap, as the same neighbour would be reached from
    // both sides. With four vertices and closed, vertex 0 has 3 before it and 1 after it.
    const bool wraps = pl.closed && n > 2;
    std::vector<Vec2> out;
    if (m > 0 || wraps) {
        const std::size_t prev = m > 0 ? m - 1 : n - 1;
        // A bulge belongs to the segment that starts at its vertex, so this side reads the
        // previous vertex's bulge and the other side reads that of m itself.
        if (straight(pl.vertices[prev].bulge)) out.push_back(pl.vertices[prev].p);
    }
    if (m + 1 < n || wraps) {
        const std::size_t next = m + 1 < n ? m + 1 : 0;
        if (straight(pl.vertices[m].bulge)) out.push_back(pl.vertices[next].p);
    }
    return out;
}

// Every dimension of the grip before DYNDIVIS chooses among them.
std::vector<GripDim> all_dims(const zendral_model::EntityKind& kind, std::size_t grip, Vec2 g) {
    // Grip 0 of a circle is its centre, which falls through to an empty result.
    if (const auto* c = kind.get<Circle>(); c && grip != 0) {
        const Vec2 center = c->center.xy();
        const double r = center.dist(g);
        return {{center, r, GripDimKind::Radius}, {center, r, GripDimKind::LengthChange}};
    }
    std::vector<Vec2> anchors;
    // A line's end is measured from the opposite end; grip 1, the midpoint, gets no anchor and so
    // no dimensions.
    if (const auto* l = kind.get<Line>()) {
        if (grip == 0) anchors.push_back(l->b.xy());
        if (grip == 2) anchors.push_back(l->a.xy());
    } else if (const auto* pl = kind.get<LwPolyline>();
               pl && grip % 2 == 0 && grip / 2 < pl->vertices.size()) {
        anchors = vertex_anchors(*pl, grip / 2);
    }
    // An anchor lying on the grip gives no direction to measure. It has to go before the angle
    // below takes the first one left.
    std::erase_if(anchors, [g](Vec2 a) { return !a.is_finite() || a.dist(g) <= kTiny; });

    std::vector<GripDim> out;
    // The order counts, because shown() may cut the list by position. Two anchors give two
    // lengths, two length changes, then the angle and its change, both measured from the first
    // anchor.
    for (const Vec2 a : anchors) out.push_back({a, a.dist(g), GripDimKind::Length});
    for (const Vec2 a : anchors) out.push_back({a, a.dist(g), GripDimKind::LengthChange});
    if (!anchors.empty()) {
        const Vec2 a = anchors.front();
        const double angle = norm_angle(std::atan2(g.y - a.y, g.x - a.x));
        out.push_back({a, angle, GripDimKind::Angle});
        out.push_back({a, angle, GripDimKind::AngleChange});
    }
    return out;
}

// With divis 0 the first dimension stays and with 1 the first two; for any other value, bit k of
// the mask keeps the dimensions whose kind has the number k.
std::vector<GripDim> shown(std::vector<GripDim> dims, std::uint8_t divis, std::uint32_t bits) {
    if (divis == 0 || divis == 1) {
        // The size test keeps resize from lengthening a shorter list with made-up dimensions.
        if (dims.size() > std::size_t{divis} + 1) dims.resize(std::size_t{divis} + 1);
        return dims;
    }
    std::erase_if(dims, [bits](const GripDim& d) {
        return (bits & (std::uint32_t{1} << static_cast<unsigned>(d.kind))) == 0;
    });
    return dims;
}

// The locus of one typed value, none when the value allows no point.
std::optional<Locus> locus_of(const GripDim& dim, double typed) {
    switch (dim.kind) {
    case GripDimKind::Length:
    case GripDimKind::Radius:
    case GripDimKind::LengthChange: {
        // A change is added to the measured value: 5 typed on a length of 20 gives a circle of
        // radius 25, while -20 leaves no radius and so no locus.
        const double r = dim.kind == GripDimKind::LengthChange ? typed + dim.value : typed;
        // Written as a negation so that NaN is refused too.
        if (!(r > kTiny) || !std::isfinite(r)) return std::nullopt;
        return Locus{Locus::Circle{r, dim.anchor}};
    }
    case GripDimKind::Angle:
    case GripDimKind::AngleChange: {
        // Angles are in radians here, as the cosine and sine below take them.
        const double a = dim.kind == GripDimKind::AngleChange ? typed + dim.value : typed;
        if (!std::isfinite(a)) return std::nullopt;
        return Locus{Locus::Ray{dim.anchor, Vec2{std::cos(a), std::sin(a)}}};
    }
    }
    return std::nullopt;
}

// Solves for the distance s along the ray, which needs a direction of unit length. From (0,0)
// towards +x, a circle at (5,0) of radius 3 gives m = -5, disc = 9 and s = 2 and 8. Crossings
// behind the origin are dropped.
std::vector<Vec2> ray_circle(const Locus::Ray& r, const Locus::Circle& c) {
    const Vec2 oc = r.origin - c.center;
    const double m = r.dir.dot(oc);
    const double disc = c.radius * c.radius - oc.dot(oc) + m * m;
    if (disc < 0.0) return {};
    const double root = std::sqrt(disc);
    std::vector<Vec2> out;
    for (const double s : {-m - root, -m + root}) {
        if (s >= -kSlack) out.push_back(r.origin + r.dir * s);
    }
    return out;
}

// Parallel rays give no point, even when they overlap. Otherwise s and t are the distances along a
// and b, and the crossing must not lie behind either origin.
std::vector<Vec2> ray_ray(const Locus::Ray& a, const Locus::Ray& b) {
    const double den = a.dir.cross(b.dir);
    if (std::fabs(den) < kTiny) return {};
    const Vec2 w = b.origin - a.origin;
    const double s = w.cross(b.dir) / den;
    const double t = w.cross(a.dir) / den;
    if (s < -kSlack || t < -kSlack) return {};
    return {a.origin + a.dir * s};
}

std::vector<Vec2> circle_circle(const Locus::Circle& a, const Locus::Circle& b) {
    const Vec2 ab = b.center - a.center;
    const double d = ab.len();
    // Circles that share a centre, lie too far apart or lie one inside the other do not meet. This
    // also keeps d away from zero for the divisions below.
    if (d < kTiny || d > a.radius + b.radius + kSlack ||
        d < std::fabs(a.radius - b.radius) - kSlack) {
        return {};
    }
    // The distance from a's centre to the chord through both crossings. Two circles of radius 5
    // with centres 6 apart give along = 3 and h = 4.
    const double along = (d * d + a.radius * a.radius - b.radius * b.radius) / (2.0 * d);
    // Circles that touch within the slack can make the difference slightly negative; without the
    // clamp the root would be NaN.
    const double h = std::sqrt(std::max(a.radius * a.radius - along * along, 0.0));
    const Vec2 p = a.center + ab * (along / d);
    const Vec2 n = ab.perp() * (1.0 / d);
    return {p + n * h, p - n * h};
}

} // namespace

Vec2 Locus::nearest(Vec2 p) const {
    if (const auto* c = std::get_if<Circle>(&shape)) {
        const Vec2 v = p - c->center;
        const double l = v.len();
        // The centre is equally far from the whole circle, so the point in +x is taken.
        if (!(l > kTiny)) return c->center + Vec2{c->radius, 0.0};
        return c->center + v * (c->radius / l);
    }
    const Ray& r = std::get<Ray>(shape);
    // A point behind the ray projects to a negative distance, which is raised to 0 and gives the
    // origin.
    return r.origin + r.dir * std::max(0.0, (p - r.origin).dot(r.dir));
}

// The mixed case is passed ray first whichever way round it comes, and the last line is reached
// only with two circles.
std::vector<Vec2> Locus::crossings(const Locus& a, const Locus& b) {
    const auto* ra = std::get_if<Ray>(&a.shape);
    const auto* rb = std::get_if<Ray>(&b.shape);
    const auto* ca = std::get_if<Circle>(&a.shape);
    const auto* cb = std::get_if<Circle>(&b.shape);
    if (ra && rb) return ray_ray(*ra, *rb);
    if (ra && cb) return ray_circle(*ra, *cb);
    if (ca && rb) return ray_circle(*rb, *ca);
    return circle_circle(*ca, *cb);
}

// An empty list is the answer whenever there is nothing to measure: dynamic input off, no
// document, no grip in the prompt, or a handle or index that no longer fits the drawing.
std::vector<GripDim> grip_dims(const Session& session) {
    if (!session.settings.dynmode || !session.has_document()) return {};
    const std::optional<Prompt> prompt = session.current_prompt();
    if (!prompt || !prompt->grip) return {};
    const auto& drawing = session.docs[session.current].drawing;
    if (!drawing) return {};
    const zendral_model::EntityPtr* found = drawing->entity(prompt->grip->handle);
    if (found == nullptr || !*found) return {};
    // A tilted plane's lengths and angles are not those seen on the screen:
    // it offers no grip dimensions.
    if (zendral_model::entity_plane_map(**found)) return {};
    const zendral_model::EntityKind& kind = (*found)->kind;
    const std::vector<Vec2> grips = kind.grips();
    const std::size_t index = prompt->grip->index;
    if (index >= grips.size()) return {};
    return shown(all_dims(kind, index, grips[index]), session.settings.dyndivis,
                 session.settings.dyndigrip);
}

// Each typed index refers to the given dims, so these must be the list the values were typed
// against. With no usable value the cursor is returned as it is.
Vec2 resolve(std::span<const GripDim> dims, std::span<const std::pair<std::size_t, double>> typed,
             Vec2 cursor) {
    std::vector<Locus> loci;
    for (const auto& [index, value] : typed) {
        // Two loci settle a point, so later values are ignored. A value that gives no locus does
        // not use up a place.
        if (loci.size() == 2) break;
        if (index >= dims.size()) continue;
        if (std::optional<Locus> l = locus_of(dims[index], value)) loci.push_back(*l);
    }
    if (loci.empty()) return cursor;
    if (loci.size() == 2) {
        std::optional<Vec2> best;
        double best_d = 0.0;
        // Two circles can cross twice; the crossing nearer the cursor wins, which lets the user
        // choose the side.
        for (const Vec2 p : Locus::crossings(loci[0], loci[1])) {
            if (!p.is_finite()) continue;
            const double d = p.dist(cursor);
            if (!best || d < best_d) {
                best = p;
                best_d = d;
            }
        }
        if (best) return *best;
    }
    // Reached with one locus, or with two that do not meet; then the first value typed is kept and
    // the cursor settles the rest.
    return loci.front().nearest(cursor);
}

} // namespace zendral_engine::grip_dims
