/*
 * Decides whether one entity is picked by a rectangular window, either by lying wholly inside it
 * or, for a crossing window, by touching it. in_window settles what it can from bounds alone and
 * only then turns the entity into chains of points, which are tested against the window's sides. A
 * last test covers a window lying wholly inside a filled shape or text box, where no line is
 * touched. The tolerance sets how closely chains follow curves, so it affects crossing results but
 * not plain window ones.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "zendral_base/overloaded.hpp"
#include "zendral_doc/entity_ops.hpp"
#include "zendral_doc/extents.hpp"
#include "zendral_engine/select.hpp"
#include "zendral_geom/intersect.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::select {

using zendral_doc::Entity;
using zendral_doc::KindId;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;

namespace {

using Outline = std::vector<Vec2>;

// These kinds have no finite bounds to compare, so in_window skips the bounds tests for them.
bool unbounded(KindId k) {
    return k == KindId::Ray || k == KindId::XLine;
}

// Kinds whose outline is their bounds rectangle.
bool box_outline(KindId k) {
    // For these a crossing window that touches the rectangle's edge selects the entity, even where
    // nothing is drawn at that spot.
    switch (k) {
    case KindId::Text:
    case KindId::MText:
    case KindId::AttDef:
    case KindId::Insert:
    case KindId::Dimension:
    case KindId::MLeader:
    case KindId::Image:
    case KindId::Table:
    case KindId::Tolerance:
        return true;
    default:
        return false;
    }
}

// A full circle as a closed chain whose chords stay within the tolerance.
Outline circle_points(Vec2 c, double r, double t) {
    constexpr double kTau = 6.283185307179586;
    std::size_t n = 1;
    if (std::isfinite(r) && std::fabs(r) > 1e-9) {
        const double a = std::fabs(r);
        // The floor of a millionth of the radius keeps the chord count finite when the tolerance
        // is zero or tiny.
        const double s = std::max(t, a * 1e-6);
        // Angle of a chord that strays from the arc by s. Radius 10 and tolerance 0.1 give 2 *
        // acos(0.99), about 0.283, so 23 chords go round the circle.
        const double step = 2.0 * std::acos(std::clamp(1.0 - std::min(a, s) / a, -1.0, 1.0));
        if (step <= 1e-6) {
            n = 4096;
        } else {
            const double want = std::ceil(kTau / step);
            n = want >= 4096.0 ? 4096 : std::max<std::size_t>(1, static_cast<std::size_t>(want));
        }
    }
    Outline out;
    out.reserve(n + 1);
    // Runs to n inclusive, so the last point falls on the first and the chain is closed.
    for (std::size_t i = 0; i <= n; ++i) {
        const double a = kTau * static_cast<double>(i) / static_cast<double>(n);
        out.push_back(Vec2::polar(c, r, a));
    }
    return out;
}

// Gives the entity as chains of points, each joined in order. Bounds are used only for the box
// kinds, which is why in_window can pass empty ones for rays.
std::vector<Outline> outlines(const Entity& e, const Bounds2& bounds, double t) {
    std::vector<Outline> out;
    if (box_outline(e.kind.id())) {
        if (bounds.is_empty()) return out;
        out.push_back({bounds.min,
                       {bounds.max.x, bounds.min.y},
                       bounds.max,
                       {bounds.min.x, bounds.max.y},
                       bounds.min});
        return out;
    }
    for (const zendral_doc::Prim& prim : e.kind.prims()) {
        std::visit(
            zendral_base::Overloaded{
                [&](const zendral_doc::Prim::Seg& s) {
                    Outline pts;
                    s.tessellate(t, pts);
                    out.push_back(std::move(pts));
                },
                [&](const zendral_doc::Prim::Circle& c) {
                    out.push_back(circle_points(c.center, c.radius, t));
                },
                [&](const zendral_doc::Prim::Ellipse& el) {
                    Outline pts;
                    el.tessellate(t, pts);
                    out.push_back(std::move(pts));
                },
                [&](const zendral_doc::Prim::Spline& sp) { out.push_back(sp.tessellate(t)); },
                [&](const zendral_doc::Prim::Point& p) {
                    // The point is doubled to make a segment of no length, which outline_touches
                    // handles through its endpoint test.
                    out.push_back({p.p, p.p});
                },
                [&](const zendral_doc::Prim::Ray& r) {
                    // Stands in for infinity: a ray runs this far forward from its base, a
                    // construction line both ways.
                    const Vec2 far = r.dir * 1e9;
                    out.push_back({r.is_ray ? r.base : r.base - far, r.base + far});
                },
                [&](const zendral_doc::Prim::Fill& f) {
                    Outline pts = f.outline;
                    // Repeats the first point, because outline_touches does not join the last
                    // point to the first by itself.
                    if (!pts.empty()) pts.push_back(pts.front());
                    out.push_back(std::move(pts));
                },
            },
            prim.v);
    }
    return out;
}

// Points on the edge count as inside.
bool in_rect(Vec2 p, const Bounds2& r) {
    return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

bool meets(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    return zendral_geom::intersect::line_line({a, b}, {c, d}).has_value();
}

// Even-odd rule with a ray towards +x.
bool inside_polygon(Vec2 q, const std::vector<Vec2>& poly) {
    bool in = false;
    // j trails i and starts at the last vertex, so the closing edge is included and the polygon
    // need not repeat its first point.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 p = poly[j];
        const Vec2 r = poly[i];
        // Strict on one end only, so a vertex level with q is not counted for both edges that pass
        // through it. It also rules out horizontal edges, which would divide by zero below.
        if ((p.y > q.y) != (r.y > q.y)) {
            const double x = p.x + (q.y - p.y) / (r.y - p.y) * (r.x - p.x);
            if (q.x < x) in = !in;
        }
    }
    return in;
}

bool outline_touches(const std::vector<Outline>& lines, const Bounds2& r) {
    const Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    for (const Outline& line : lines) {
        // A single point forms no segment, so the loop below would miss it.
        if (line.size() == 1) {
            if (in_rect(line[0], r)) return true;
            continue;
        }
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            const Vec2 a = line[i];
            const Vec2 b = line[i + 1];
            // Needed besides the side tests: a segment wholly inside the window crosses none of
            // its sides.
            if (in_rect(a, r) || in_rect(b, r)) return true;
            for (std::size_t k = 0; k < 4; ++k) {
                if (meets(a, b, corners[k], corners[(k + 1) % 4])) return true;
            }
        }
    }
    return false;
}

// The window lies in the entity's fill or text box.
bool window_within(const Entity& e, const Bounds2& bounds, const Bounds2& r) {
    // Called after outline_touches has failed. Since the bounds are a rectangle, holding two
    // opposite corners means they hold the whole window.
    if (r.is_empty() || !in_rect(r.min, bounds) || !in_rect(r.max, bounds)) return false;
    const KindId k = e.kind.id();
    if (k == KindId::Text || k == KindId::MText || k == KindId::Insert) return true;
    if (k != KindId::Solid && k != KindId::Trace) return false;
    const Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    for (const zendral_doc::Prim& prim : e.kind.prims()) {
        const auto* fill = prim.get<zendral_doc::Prim::Fill>();
        if (fill == nullptr || fill->outline.size() < 3) continue;
        // Testing corners is enough even for a concave fill, because no outline edge meets the
        // window at this point, so all of it lies on one side.
        if (std::all_of(std::begin(corners), std::end(corners),
                        [&](Vec2 c) { return inside_polygon(c, fill->outline); }))
            return true;
    }
    return false;
}

} // namespace

bool in_window(const zendral_doc::Drawing& drawing, const Entity& entity,
               std::optional<Bounds2> given, const Bounds2& window, bool crossing,
               double tolerance) {
    const bool rays = unbounded(entity.kind.id());
    // An infinite entity never fits inside a window, so only crossing can pick it.
    if (rays && !crossing) return false;
    Bounds2 bounds;
    if (!rays) {
        // Bounds supplied by the caller save measuring again; they must be this entity's own, as
        // the tests below rely on them.
        bounds = given ? *given : zendral_doc::extents::entity_bounds(drawing, entity, 0);
        if (bounds.is_empty()) return false;
        const bool inside = bounds.min.x >= window.min.x && bounds.max.x <= window.max.x &&
                            bounds.min.y >= window.min.y && bounds.max.y <= window.max.y;
        // Bounds inside the window settle both modes. For a plain window nothing more can help, so
        // the answer is final even when it is no.
        if (!crossing || inside) return inside;
        // Cheap rejection before any curve is broken into chords. Overlap alone is no proof: a
        // diagonal line from (0,0) to (10,10) has bounds that overlap a window at (8,0) to (9,1),
        // yet the line misses it.
        const bool overlap = bounds.min.x <= window.max.x && bounds.max.x >= window.min.x &&
                             bounds.min.y <= window.max.y && bounds.max.y >= window.min.y;
        if (!overlap) return false;
    }
    if (outline_touches(outlines(entity, bounds, tolerance), window)) return true;
    return !rays && window_within(entity, bounds, window);
}

} // namespace zendral_engine::select
