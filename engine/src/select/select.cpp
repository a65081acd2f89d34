// Selection geometry: the candidate walk over a space (through the spatial
// index for large stores), entity outlines and distances, and the pick,
// window, crossing, fence, polygon and group selections built on them.
#include "zendral_engine/select/select.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_fonts/mtext_layout.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity_ops.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_model/extents.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/space.hpp"
#include "zendral_render/text.hpp"

namespace zendral_engine::select {

using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::KindId;
using zendral_model::Space;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;

namespace {

using Outline = std::vector<Vec2>;
constexpr double kInf = std::numeric_limits<double>::infinity();

// These kinds have no finite box, so the selections skip their box tests and choose them only
// where a crossing is enough.
bool unbounded(KindId k) {
    return k == KindId::Ray || k == KindId::XLine;
}

// Kinds whose outline is their bounds rectangle.
bool box_outline(KindId k) {
    // A kind left out of this list is outlined from its own primitives in hit_polylines.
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

// Box kinds that are drawn from other entities: their drawing is outlined too.
bool drawn_outline(KindId k) {
    // Has to stay a subset of box_outline, since hit_polylines asks this only after that test has
    // passed.
    return k == KindId::Insert || k == KindId::Dimension || k == KindId::MLeader;
}

// Kinds a click anywhere inside their box picks.
bool inside_box_picks(KindId k) {
    // References, dimensions, leaders and images are left out, so a click in the empty part of
    // their box does not pick them. Dimensions and leaders get a test of their own for the text in
    // entity_distance.
    switch (k) {
    case KindId::Text:
    case KindId::MText:
    case KindId::AttDef:
    case KindId::Table:
    case KindId::Tolerance:
        return true;
    default:
        return false;
    }
}

// The edges belong to the rectangle, and a NaN coordinate fails the comparisons and counts as
// outside.
bool in_rect(Vec2 p, const Bounds2& r) {
    return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

// Boxes that only share an edge or a corner count as meeting.
bool boxes_meet(const Bounds2& a, const Bounds2& b) {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y;
}

bool box_within(const Bounds2& inner, const Bounds2& outer) {
    return inner.min.x >= outer.min.x && inner.max.x <= outer.max.x && inner.min.y >= outer.min.y &&
           inner.max.y <= outer.max.y;
}

Bounds2 widened(const Bounds2& b, double by) {
    return {{b.min.x - by, b.min.y - by}, {b.max.x + by, b.max.y + by}};
}

// Two segments meet when they are not parallel and cross within both, with
// a little slack at the ends. Parallel and zero-length segments meet nothing.
bool segments_meet(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    const Vec2 u = b - a;
    const Vec2 v = d - c;
    const double den = u.cross(v);
    // The cross product is compared with the product of the lengths, so the test depends on the
    // angle and not on the scale. The floor of 1e-300 keeps the limit above zero for a zero-length
    // segment, whose cross product of 0 then fails. The negated form also turns NaN away.
    if (!(std::fabs(den) >= std::max(u.len() * v.len(), 1e-300) * 1e-14)) return false;
    const Vec2 w = c - a;
    // s is the fraction along a-b and t the fraction along c-d where the lines cross. For
    // (0,0)-(2,0) and (1,-1)-(1,1), den is 4 and both numerators are 2, so both fractions are 0.5
    // and the segments meet.
    const double s = w.cross(v) / den;
    const double t = w.cross(u) / den;
    constexpr double lo = -1e-9;
    constexpr double hi = 1.0 + 1e-9;
    return s >= lo && s <= hi && t >= lo && t <= hi;
}

// Even-odd rule with a ray towards +x.
bool inside_polygon(Vec2 q, std::span<const Vec2> poly) {
    if (poly.empty()) return false;
    bool in = false;
    // j trails i and starts at the last point, so the closing edge is covered without repeating
    // the first point. A polygon that does repeat it only adds an edge of no length, which flips
    // nothing.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 p = poly[j];
        const Vec2 r = poly[i];
        // One end must be strictly above q and the other not, so a vertex level with the ray is
        // not counted twice and a horizontal edge never reaches the division. For the square (0,0)
        // to (4,4) and q = (1,2), the right edge crosses at x = 4 and flips the flag, the left one
        // at x = 0 does not, and q is inside.
        if ((p.y > q.y) != (r.y > q.y)) {
            const double x = p.x + (q.y - p.y) / (r.y - p.y) * (r.x - p.x);
            if (q.x < x) in = !in;
        }
    }
    return in;
}

// A full circle as a closed chain whose chords stay within the tolerance.
Outline circle_points(Vec2 c, double r, double t) {
    // A radius that is not finite or is close to zero keeps n at 1, which yields two points that
    // practically coincide.
    std::size_t n = 1;
    if (std::isfinite(r) && std::fabs(r) > 1e-9) {
        const double a = std::fabs(r);
        // The tolerance is raised to at least a millionth of the radius, so a tolerance of 0 still
        // ends, at 2222 chords.
        const double s = std::max(t, a * 1e-6);
        // The angle whose chord strays from the arc by exactly the tolerance. With radius 1 and
        // tolerance 0.01 it is about 0.283, which needs 23 chords. A tolerance as large as the
        // radius or larger leaves two chords.
        const double step = 2.0 * std::acos(std::clamp(1.0 - std::min(a, s) / a, -1.0, 1.0));
        if (!(step > 1e-6)) {
            n = 4096;
        } else {
            const double want = std::ceil(zendral_geom::kTau / step);
            n = want >= 4096.0 ? 4096 : std::max<std::size_t>(1, static_cast<std::size_t>(want));
        }
    }
    Outline out;
    out.reserve(n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
        const double a = zendral_geom::kTau * static_cast<double>(i) / static_cast<double>(n);
        out.push_back(Vec2::polar(c, r, a));
    }
    return out;
}

// Bounds that came with the candidate are used as they are, which saves computing them again; a
// walk over the plain store supplies none.
Bounds2 bounds_of(const Drawing& d, const Entity& e, const std::optional<Bounds2>& given) {
    return given ? *given : zendral_model::extents::entity_bounds(d, e, 0);
}

// How an entity is drawn to measure it: every curve at the tolerance, no
// lineweights, no transparency.
zendral_render::Options outline_options(double t, const std::optional<Bounds2>& near,
                                        const OutlineBudget& budget) {
    zendral_render::Options o;
    o.window = near;
    o.budget = budget;
    o.tolerance = t;
    o.min_pattern = 0.0;
    o.point_view = 0.0;
    o.lineweights = false;
    o.transparency = false;
    return o;
}

zendral_render::DisplayList render_alone(const Drawing& d, const Entity& e, double t,
                                         bool fillmode, const std::optional<Bounds2>& near,
                                         const OutlineBudget& budget) {
    // The box kinds pass fillmode as true, so their fills follow the drawing's setting. A pattern
    // hatch passes false, so that its lines come out whatever FILLMODE says.
    zendral_render::Options o = outline_options(t, near, budget);
    o.text = true;
    // FILLMODE decides whether fills are drawn; without it they always are.
    if (fillmode) {
        if (const zendral_model::HVal* v = d.header.get("FILLMODE")) {
            if (const auto i = v->as_i64()) o.fill = *i != 0;
        }
    }
    return zendral_render::build_entities(d, e, o);
}

void append_display(const zendral_render::DisplayList& l, std::vector<Outline>& out) {
    for (const zendral_render::DPrim& p : l.prims) {
        // Triangle and mask primitives index into the list's triangle points, the others into its
        // plain points. Reading a range from the wrong array would give unrelated coordinates.
        const bool tris = p.kind == zendral_render::kTris || p.kind == zendral_render::kMask;
        const std::vector<Vec2>& src = tris ? l.tris : l.points;
        const std::size_t first = p.first;
        const std::size_t count = p.count;
        // The count is compared with what is left after first, so the sum of the two cannot
        // overflow. A range that does not fit becomes an empty outline, which the loops over
        // outlines pass by.
        if (first > src.size() || count > src.size() - first) {
            out.emplace_back();
            continue;
        }
        out.emplace_back(src.begin() + static_cast<std::ptrdiff_t>(first),
                         src.begin() + static_cast<std::ptrdiff_t>(first + count));
    }
}

bool pattern_hatch(const Entity& e) {
    const auto* h = e.kind.get<zendral_model::Hatch>();
    return h && !h->solid && !h->gradient && !zendral_base::utf8::ascii_iequal(h->pattern, "SOLID");
}

// Whether q, turned by -angle like the points, lies in their box.
bool in_box(const std::vector<std::vector<Vec2>>& paths, double angle, Vec2 q) {
    // Points and q are turned back by the text's angle, so the box lies along the writing and not
    // along the axes. At a quarter turn, the point (0,1) becomes (1,0). Both have to go through
    // the same turn, or the comparison means nothing.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const auto turn = [&](Vec2 p) { return Vec2{p.x * c + p.y * s, -p.x * s + p.y * c}; };
    Bounds2 b;
    for (const auto& path : paths)
        for (Vec2 p : path)
            if (p.is_finite()) b.add(turn(p));
    if (b.is_empty()) return false;
    return in_rect(turn(q), b);
}

bool in_mtext(const Drawing& d, const zendral_model::MText& m, Vec2 q) {
    const zendral_fonts::MTextLayout layout = zendral_render::layout_mtext_entity(d, m);
    // A rotation that is not finite is treated as 0, since its sine and cosine would turn the
    // whole test into NaN.
    return in_box(layout.paths, std::isfinite(m.rotation) ? m.rotation : 0.0, q);
}

// A point of the dimension's text: inside a text's box or a multiline text's
// laid-out box among the entities of the block that draws it.
bool in_dimension_text(const Drawing& d, const zendral_model::Dimension& dim, Vec2 q) {
    if (!dim.block) return false;
    // The block's entities stand moved by the dimension's block offset.
    q -= dim.block_shift();
    const std::shared_ptr<const zendral_model::Block>* block = d.block(*dim.block);
    if (!block) return false;
    for (const zendral_model::EntityPtr& inner : (*block)->entities) {
        // A single-line text is tested against its upright bounds, a multiline one against a box
        // turned with it. Other entities of the block, such as lines and arrowheads, are not
        // looked at here.
        if (inner->kind.id() == KindId::Text) {
            if (in_rect(q, zendral_model::extents::entity_bounds(d, *inner, 1))) return true;
        } else if (const auto* m = inner->kind.get<zendral_model::MText>()) {
            if (in_mtext(d, *m, q)) return true;
        }
    }
    return false;
}

// Inside the filled area of a solid hatch: the even-odd rule over the edges of
// every boundary loop together.
bool in_hatch_fill(const Entity& e, Vec2 q, double t) {
    // The flag is carried across the primitives and not reset for each one. A point inside both an
    // outer loop and an island has two crossings to its right, ends up false and so lies in the
    // hole.
    bool in = false;
    std::vector<Vec2> pts;
    for (const zendral_model::Prim& prim : e.kind.prims()) {
        pts.clear();
        if (const auto* s = prim.get<zendral_model::Prim::Seg>()) {
            s->tessellate(t, pts);
        } else if (const auto* c = prim.get<zendral_model::Prim::Circle>()) {
            pts = circle_points(c->center, c->radius, t);
        } else if (const auto* el = prim.get<zendral_model::Prim::Ellipse>()) {
            el->tessellate(t, pts);
        } else if (const auto* sp = prim.get<zendral_model::Prim::Spline>()) {
            pts = sp->tessellate(t);
        } else {
            continue;
        }
        // The chains are taken as they come, without a closing edge, because a boundary may be
        // split over several primitives that only together form a loop.
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const Vec2 p = pts[i];
            const Vec2 r = pts[i + 1];
            if ((p.y > q.y) != (r.y > q.y)) {
                const double x = p.x + (q.y - p.y) / (r.y - p.y) * (r.x - p.x);
                if (q.x < x) in = !in;
            }
        }
    }
    return in;
}

// A polygon primitive of at least three points holds the point.
bool in_filled_prim(const Entity& e, Vec2 q) {
    for (const zendral_model::Prim& prim : e.kind.prims()) {
        const auto* fill = prim.get<zendral_model::Prim::Fill>();
        if (fill && fill->outline.size() >= 3 && inside_polygon(q, fill->outline)) return true;
    }
    return false;
}

double point_segment(Vec2 q, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double l2 = ab.dot(ab);
    // t is the foot of the perpendicular as a fraction of a-b, clamped so that the nearest point
    // stays on the segment. For q = (5,4) and the segment (0,0)-(2,0) it is 2.5, becomes 1, and
    // the distance to (2,0) is 5. A segment of practically no length is measured as its point a.
    double t = l2 <= 1e-18 ? 0.0 : (q - a).dot(ab) / l2;
    t = std::clamp(t, 0.0, 1.0);
    return q.dist(a + ab * t);
}

// The window lies in the entity's fill or text box.
bool window_within(const Entity& e, const Bounds2& bounds, const Bounds2& r) {
    // With two opposite corners inside the bounds, the whole window is inside them. This is a
    // necessary condition for the kinds below and enough for the text kinds.
    if (r.is_empty() || !in_rect(r.min, bounds) || !in_rect(r.max, bounds)) return false;
    const KindId k = e.kind.id();
    if (k == KindId::Text || k == KindId::MText || k == KindId::Insert) return true;
    if (k != KindId::Solid && k != KindId::Trace) return false;
    // The bounds of a solid can be larger than its shape, as with a triangle, so all four window
    // corners must lie in one and the same filled outline.
    const Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    for (const zendral_model::Prim& prim : e.kind.prims()) {
        const auto* fill = prim.get<zendral_model::Prim::Fill>();
        if (fill == nullptr || fill->outline.size() < 3) continue;
        if (std::all_of(std::begin(corners), std::end(corners),
                        [&](Vec2 c) { return inside_polygon(c, fill->outline); }))
            return true;
    }
    return false;
}

bool outline_touches(const Outlines& lines, const Bounds2& r) {
    const Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    for (const Outline& line : lines) {
        if (line.size() == 1) {
            if (in_rect(line[0], r)) return true;
            continue;
        }
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            const Vec2 a = line[i];
            const Vec2 b = line[i + 1];
            // A segment that lies wholly inside the window crosses none of its edges, so the end
            // points are tested first. The edge tests then catch a segment that passes through
            // with both ends outside.
            if (in_rect(a, r) || in_rect(b, r)) return true;
            for (std::size_t k = 0; k < 4; ++k) {
                if (segments_meet(a, b, corners[k], corners[(k + 1) % 4])) return true;
            }
        }
    }
    return false;
}

// Outline tolerance of a region: 1/2000 of its width plus height.
double region_tolerance(const Bounds2& b) {
    // A window 300 wide and 100 high gives 400 / 2000 = 0.2. The floor keeps the tolerance above
    // zero for an empty region or one without size.
    const double span = b.is_empty() ? 0.0 : (b.max.x - b.min.x) + (b.max.y - b.min.y);
    return std::max(span, 1e-9) / 2000.0;
}

// Points that are not finite are left out, so the result is empty when no finite point is given.
Bounds2 finite_bounds(const std::vector<Vec2>& points) {
    Bounds2 b;
    for (Vec2 p : points)
        if (p.is_finite()) b.add(p);
    return b;
}

} // namespace

// --- Candidates ---

std::optional<spatial::IndexPtr> index_for(const Drawing& drawing, const Space& space) {
    return spatial::index(drawing, space);
}

// The result is a first choice only: the walk over the store ignores rect and include_unbounded,
// so callers have to test each candidate themselves. The candidates hold plain pointers to
// entities the drawing owns and must not outlive them. Only a space that does not exist gives
// nullopt; an empty one gives an empty list.
std::optional<std::vector<Candidate>> candidates(const Drawing& drawing, const Space& space,
                                                 const std::optional<spatial::IndexPtr>& index,
                                                 const Bounds2& rect, bool include_unbounded,
                                                 bool reverse) {
    // Both a missing index and a query that yields no answer fall through to the walk over the
    // whole store below.
    if (index && *index) {
        if (auto positions = (*index)->query(rect, include_unbounded)) {
            if (reverse) std::reverse(positions->begin(), positions->end());
            std::vector<Candidate> out;
            out.reserve(positions->size());
            for (std::uint32_t p : *positions) {
                if (auto at = (*index)->at(p)) out.push_back({at->entity->get(), at->bounds});
            }
            return out;
        }
    }
    const zendral_model::EntityStore* store = drawing.space(space);
    if (!store) return std::nullopt;
    std::vector<Candidate> out;
    out.reserve(store->size());
    for (const zendral_model::EntityPtr& e : store->iter()) out.push_back({e.get(), std::nullopt});
    if (reverse) std::reverse(out.begin(), out.end());
    return out;
}

// --- Outlines and distance ---

OutlineBudget outline_budget(std::uint64_t units) {
    // The renderer counts up to its budget: what is not allowed is spent.
    const std::uint64_t all = zendral_render::kInsertBudget;
    // The counter starts at what is already spent: the full budget for 0 units, and 0 for all of
    // them. Taking the smaller value keeps the unsigned subtraction from wrapping. The counter
    // sits behind a shared pointer, so entities drawn with the same budget use it up together.
    return std::make_shared<std::atomic<std::uint64_t>>(all - std::min(units, all));
}

OutlineBudget outline_budget() {
    return outline_budget(zendral_render::kInsertBudget);
}

// near and budget limit only what has to be rendered, that is block contents and pattern lines.
// Outlines made from primitives come back whole, so callers must not expect them to be cut to
// near.
Outlines hit_polylines(const Drawing& drawing, const Entity& e, double t,
                       const std::optional<Bounds2>& near, const OutlineBudget& budget) {
    Outlines out;
    const KindId kind = e.kind.id();
    if (box_outline(kind)) {
        const Bounds2 b = zendral_model::extents::entity_bounds(drawing, e, 0);
        // Without bounds there is no outline at all, so such an entity can be neither touched nor
        // measured.
        if (b.is_empty()) return out;
        if (drawn_outline(kind))
            append_display(render_alone(drawing, e, t, true, near, budget), out);
        // The first corner is repeated at the end, because the readers of an outline join
        // neighbouring points and do not close the chain.
        out.push_back({b.min, {b.max.x, b.min.y}, b.max, {b.min.x, b.max.y}, b.min});
        return out;
    }
    for (const zendral_model::Prim& prim : e.kind.prims()) {
        prim.visit(
            zendral_base::Overloaded{
                [&](const zendral_model::Prim::Seg& s) {
                    Outline pts;
                    s.tessellate(t, pts);
                    out.push_back(std::move(pts));
                },
                [&](const zendral_model::Prim::Circle& c) {
                    out.push_back(circle_points(c.center, c.radius, t));
                },
                [&](const zendral_model::Prim::Ellipse& el) {
                    Outline pts;
                    el.tessellate(t, pts);
                    out.push_back(std::move(pts));
                },
                [&](const zendral_model::Prim::Spline& sp) { out.push_back(sp.tessellate(t)); },
                [&](const zendral_model::Prim::Point& p) {
                    // The point is given twice, so the loops over segments see it as a segment of
                    // no length and can measure it like any other.
                    out.push_back({p.p, p.p});
                },
                [&](const zendral_model::Prim::Ray& r) {
                    const Vec2 far = r.dir * 1e9;
                    // An infinite line is replaced by a very long segment: a ray runs from its
                    // base one way, an unbounded line both ways.
                    out.push_back({r.is_ray ? r.base : r.base - far, r.base + far});
                },
                [&](const zendral_model::Prim::Fill& f) {
                    Outline pts = f.outline;
                    // The repeated first point closes the outline for the segment loops; an empty
                    // fill stays empty, as it has no front to copy.
                    if (!pts.empty()) pts.push_back(pts.front());
                    out.push_back(std::move(pts));
                },
            });
    }
    // A tilted plane's outlines are in its object coordinates: they are
    // placed as the plane is seen from above (its pattern lines are drawn
    // there already).
    if (const std::optional<zendral_geom::Mat3> plane = zendral_model::entity_plane_map(e)) {
        for (Outline& line : out)
            for (Vec2& p : line) p = plane->apply(p);
    }
    // With its pattern lines added, a patterned hatch is hit on a line or on its boundary but not
    // in the gaps between. Solid and gradient hatches have their boundary alone.
    if (kind == KindId::Hatch && pattern_hatch(e)) {
        append_display(render_alone(drawing, e, t, false, near, budget), out);
    }
    return out;
}

Outlines drawn_polylines(const Drawing& drawing, const Entity& e, double t,
                         const std::optional<Bounds2>& near, const OutlineBudget& budget) {
    // Other box kinds keep their box here, as hit_polylines adds it; only a block reference is
    // drawn without one.
    if (e.kind.id() != KindId::Insert) return hit_polylines(drawing, e, t, near, budget);
    // What the reference draws, without its box, without fills, whose
    // triangles bound nothing, and without texts, which never bound an area:
    // the block's own curves where it is placed.
    zendral_render::Options o = outline_options(t, near, budget);
    o.fill = false;
    o.text = false;
    Outlines out;
    append_display(zendral_render::build_entities(drawing, e, o), out);
    return out;
}

double entity_distance(const Drawing& drawing, const Entity& e, Vec2 q, double t,
                       const std::optional<Bounds2>& near, const OutlineBudget& budget) {
    // Stays infinite when the entity has no outline, so the caller's comparison with a finite
    // tolerance turns it down.
    double d = kInf;
    for (const Outline& line : hit_polylines(drawing, e, t, near, budget)) {
        if (line.size() == 1) {
            const double x = q.dist(line[0]);
            if (x < d) d = x;
            continue;
        }
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            const double x = point_segment(q, line[i], line[i + 1]);
            if (x < d) d = x; // NaN never compares less
        }
    }
    // Nothing can be nearer than 0, so the tests for the inside are skipped.
    if (d == 0.0) return d;

    const KindId kind = e.kind.id();
    // An outline measures only the distance to its edge. These branches lower the distance to 0
    // for points inside areas that count as filled or written on.
    if (inside_box_picks(kind)) {
        if (in_rect(q, zendral_model::extents::entity_bounds(drawing, e, 0))) return 0.0;
    } else if (const auto* ml = e.kind.get<zendral_model::MLeader>()) {
        if (ml->text && in_mtext(drawing, *ml->text, q)) return 0.0;
    } else if (const auto* dim = e.kind.get<zendral_model::Dimension>()) {
        if (in_dimension_text(drawing, *dim, q)) return 0.0;
    } else if (const auto* h = e.kind.get<zendral_model::Hatch>()) {
        // Limited to solid hatches: a point between the lines of a pattern keeps its distance to
        // the nearest line.
        if (h->solid && in_hatch_fill(e, q, t)) return 0.0;
    } else if (kind == KindId::Solid) {
        if (in_filled_prim(e, q)) return 0.0;
    }
    return d;
}

// --- Selections ---

std::optional<Handle> pick(const Drawing& drawing, const Space& space, double x, double y,
                           double t) {
    const Vec2 q{x, y};
    // A tolerance of 0 is allowed and then accepts only a distance of exactly 0.
    if (!q.is_finite() || !std::isfinite(t) || t < 0.0) return std::nullopt;
    const Bounds2 box{{x - t, y - t}, {x + t, y + t}};
    // Asks for the entities in reverse, so the last one in the store comes first and wins when
    // several lie equally near. For x = 10 and t = 1 the click box spans 9 to 11 and the query 8
    // to 12.
    const auto found =
        candidates(drawing, space, index_for(drawing, space), widened(box, t), true, true);
    if (!found) return std::nullopt;
    std::optional<Handle> best;
    double best_d = kInf;
    // One allowance is shared by all candidates of the click, so a single pick is bounded however
    // many references lie under it.
    const OutlineBudget budget = outline_budget(kPickUnits);
    for (const Candidate& c : *found) {
        const Entity& e = *c.entity;
        if (!drawing.is_visible(e)) continue;
        if (!unbounded(e.kind.id())) {
            const Bounds2 b = bounds_of(drawing, e, c.bounds);
            // Widening the entity's box by t against a click box that already reaches t gives the
            // same distance of 2t as the query, so this test drops nothing the query meant to
            // keep.
            if (b.is_empty() || !boxes_meet(widened(b, t), box)) continue;
        }
        // Outlines farther than t away cannot pick, and a large block
        // reference is drawn only around the point.
        const double d = entity_distance(drawing, e, q, 0.25 * t, widened(box, t), budget);
        // The curves were flattened to a quarter of the tolerance, so their error stays small
        // beside the limit. The negated form drops NaN too.
        if (!(d <= t)) continue;
        // A later candidate must be nearer by more than 1e-12, so rounding differences do not take
        // the pick away from the one tested first.
        if (!best || d < best_d - 1e-12) {
            best = e.handle;
            best_d = d;
            // No remaining candidate could beat 0, so the rest need not be measured.
            if (d == 0.0) break;
        }
    }
    return best;
}

bool in_window(const Drawing& drawing, const Entity& entity, std::optional<Bounds2> given,
               const Bounds2& window, bool crossing, double tolerance,
               const OutlineBudget& budget) {
    const bool rays = unbounded(entity.kind.id());
    // A line without end cannot lie wholly inside a window.
    if (rays && !crossing) return false;
    Bounds2 bounds;
    if (!rays) {
        bounds = bounds_of(drawing, entity, given);
        if (bounds.is_empty()) return false;
        const bool inside = box_within(bounds, window);
        // One return serves two cases: a plain window wants the bounds inside and nothing else,
        // and a crossing is settled at once when they are inside.
        if (!crossing || inside) return inside;
        // Boxes that stay apart settle the matter before any outline is made, which is the costly
        // part.
        if (!boxes_meet(bounds, window)) return false;
        // A reference's box is one of its outlines, and a window inside the
        // box selects it: once the two meet, one of these holds, whatever
        // its block draws, which is then not drawn at all.
        if (entity.kind.id() == KindId::Insert) return true;
    }
    // Only outlines that reach the window count, so only that part is drawn.
    if (outline_touches(
            hit_polylines(drawing, entity, tolerance, widened(window, tolerance), budget), window))
        return true;
    // Reached when no outline touches the window, which can still lie in the middle of a large
    // text or solid. Unbounded kinds are kept out because their bounds were never computed.
    return !rays && window_within(entity, bounds, window);
}

std::vector<Handle> select_window(const Drawing& drawing, const Space& space, const Bounds2& rect,
                                  bool crossing) {
    std::vector<Handle> out;
    // Unbounded entities are asked for only when crossing, as in_window refuses them otherwise.
    const auto found = candidates(drawing, space, index_for(drawing, space), rect, crossing, false);
    if (!found) return out;
    const double tol = region_tolerance(rect);
    const OutlineBudget budget = outline_budget();
    for (const Candidate& c : *found) {
        if (drawing.is_visible(*c.entity) &&
            in_window(drawing, *c.entity, c.bounds, rect, crossing, tol, budget))
            out.push_back(c.entity->handle);
    }
    return out;
}

std::vector<Handle> select_fence(const Drawing& drawing, const Space& space,
                                 const std::vector<Vec2>& fence) {
    std::vector<Handle> out;
    if (fence.size() < 2) return out;
    const Bounds2 b = finite_bounds(fence);
    // The empty case uses the value region_tolerance itself gives for no span, 1e-9 / 2000.
    const double e = b.is_empty() ? 5e-13 : region_tolerance(b);
    const Bounds2 area = widened(b, e);
    const auto found = candidates(drawing, space, index_for(drawing, space), area, true, false);
    if (!found) return out;
    const OutlineBudget budget = outline_budget();
    for (const Candidate& c : *found) {
        const Entity& ent = *c.entity;
        if (!drawing.is_visible(ent)) continue;
        if (!unbounded(ent.kind.id())) {
            const Bounds2 eb = bounds_of(drawing, ent, c.bounds);
            if (eb.is_empty() || !boxes_meet(eb, area)) continue;
        }
        const Outlines lines = hit_polylines(drawing, ent, e, area, budget);
        bool hit = false;
        // The fence is an open chain: its last point is not joined to the first.
        for (std::size_t i = 0; !hit && i + 1 < fence.size(); ++i) {
            for (const Outline& line : lines) {
                if (line.size() < 2) continue;
                for (std::size_t k = 0; k + 1 < line.size(); ++k) {
                    // Only real crossings count. A point primitive is outlined as a segment of no
                    // length, which meets nothing, so a fence does not select it.
                    if (segments_meet(fence[i], fence[i + 1], line[k], line[k + 1])) {
                        hit = true;
                        break;
                    }
                }
                if (hit) break;
            }
        }
        if (hit) out.push_back(ent.handle);
    }
    return out;
}

std::vector<Handle> select_polygon(const Drawing& drawing, const Space& space,
                                   const std::vector<Vec2>& poly, bool crossing) {
    std::vector<Handle> out;
    // Fewer than three points enclose no area, so nothing is selected.
    if (poly.size() < 3) return out;
    const Bounds2 b = finite_bounds(poly);
    const double tol = region_tolerance(b);
    const auto found = candidates(drawing, space, index_for(drawing, space), b, crossing, false);
    if (!found) return out;
    const std::size_t n = poly.size();
    const OutlineBudget budget = outline_budget();
    for (const Candidate& c : *found) {
        const Entity& ent = *c.entity;
        if (!drawing.is_visible(ent)) continue;
        if (unbounded(ent.kind.id())) {
            if (!crossing) continue;
        } else {
            const Bounds2 eb = bounds_of(drawing, ent, c.bounds);
            if (eb.is_empty()) continue;
            // A window needs the whole box inside the polygon's box, while a crossing needs only
            // contact. Both are necessary conditions, and the exact tests follow.
            if (crossing ? !boxes_meet(eb, b) : !box_within(eb, b)) continue;
        }
        // The entity lies in the polygon's box (window) or meets it
        // (crossing): parts outside the box decide nothing in either case.
        const Outlines lines = hit_polylines(drawing, ent, tol, widened(b, tol), budget);
        bool crosses = false;
        for (const Outline& line : lines) {
            for (std::size_t k = 0; !crosses && k + 1 < line.size(); ++k) {
                for (std::size_t i = 0; i < n; ++i) {
                    // The remainder joins the last corner to the first, so the caller does not
                    // have to repeat a point.
                    if (segments_meet(line[k], line[k + 1], poly[i], poly[(i + 1) % n])) {
                        crosses = true;
                        break;
                    }
                }
            }
            if (crosses) break;
        }
        // An outline that cuts the polygon's edge is partly in and partly out: enough for a
        // crossing, and a reason to refuse it for a window.
        if (crosses) {
            if (crossing) out.push_back(ent.handle);
            continue;
        }
        // From here on no outline was found to cut the polygon, so the points tell on which side
        // each one lies. An entity can still have some outlines inside and others outside, which
        // is why both flags are kept.
        bool any_in = false;
        bool any_out = false;
        bool any_point = false;
        for (const Outline& line : lines) {
            for (Vec2 p : line) {
                any_point = true;
                (inside_polygon(p, poly) ? any_in : any_out) = true;
            }
        }
        // Without this, an entity with no outline points would pass the window test below, since
        // it has none outside.
        if (!any_point) continue;
        // A crossing takes the entity if one point is inside, a window only if none is outside. An
        // entity whose outlines surround the polygon without touching it has no point inside and
        // is not selected.
        if (crossing ? any_in : !any_out) out.push_back(ent.handle);
    }
    return out;
}

std::optional<std::vector<Handle>> select_group(const Drawing& drawing, const Space& space,
                                                std::string_view name) {
    // Only the name asked for is trimmed; the names of the groups are compared as stored, ignoring
    // the case of ASCII letters, and the first match is used.
    const std::string_view want = zendral_base::utf8::trim(name);
    const zendral_model::Group* group = nullptr;
    for (const zendral_model::Group& g : drawing.groups) {
        if (zendral_base::utf8::ascii_iequal(g.name, want)) {
            group = &g;
            break;
        }
    }
    // An unknown group or space gives nullopt, while a known group without visible members in this
    // space gives an empty list.
    if (!group) return std::nullopt;
    const zendral_model::EntityStore* store = drawing.space(space);
    if (!store) return std::nullopt;
    std::vector<Handle> out;
    for (Handle h : group->members) {
        // Members that are not in this space's store are passed over. The result follows the order
        // of the group's member list, not that of the store.
        const zendral_model::EntityPtr* e = store->get(h);
        if (e && drawing.is_visible(**e)) out.push_back(h);
    }
    return out;
}

// Each bit switches on one reason to leave the entity out, and a single one that applies is
// enough: 1 for a locked layer, 2 for a reference to a block with a path, 4 for tables, 8 for
// multiline texts, 16 for hatches and 32 for members of a group. With no bits set nothing is
// filtered.
bool preview_filtered(const Drawing& drawing, const Entity& e, std::uint32_t bits) {
    const KindId kind = e.kind.id();
    if (bits & 1u) {
        // An entity whose layer is not in the drawing counts as not locked.
        const zendral_model::Layer* layer = drawing.layer(e.common.layer);
        if (layer && layer->locked) return true;
    }
    if (bits & 2u) {
        if (const auto* ins = e.kind.get<zendral_model::Insert>()) {
            const std::shared_ptr<const zendral_model::Block>* block = drawing.block(ins->block);
            if (block && (*block)->path) return true;
        }
    }
    if ((bits & 4u) && kind == KindId::Table) return true;
    if ((bits & 8u) && kind == KindId::MText) return true;
    if ((bits & 16u) && kind == KindId::Hatch) return true;
    if (bits & 32u) {
        // Groups hold lists of handles, so every member list may be searched before an entity
        // turns out to belong to none.
        for (const zendral_model::Group& g : drawing.groups)
            if (std::find(g.members.begin(), g.members.end(), e.handle) != g.members.end())
                return true;
    }
    return false;
}

// --- The session's selection tools ---

namespace {

// The current drawing of the session, or null.
const Drawing* current_drawing(const Session& s) {
    auto doc = s.state();
    return doc ? (*doc)->drawing.get() : nullptr;
}

} // namespace

// The functions capture nothing and read the session's drawing and space at each call, so they
// follow a change of either without being installed again.
void install(DraftingAids& aids) {
    aids.pick = [](const Session& s, Vec2 p, double tolerance) -> std::optional<Handle> {
        const Drawing* d = current_drawing(s);
        if (!d) return std::nullopt;
        return pick(*d, s.space(), p.x, p.y, tolerance);
    };
    aids.select_window = [](const Session& s, Vec2 lo, Vec2 hi, bool crossing) {
        const Drawing* d = current_drawing(s);
        // A session without a drawing gives an empty selection here and in the fence and polygon
        // tools.
        if (!d) return std::vector<Handle>{};
        // lo and hi are taken as the minimum and maximum corners without sorting, so the caller
        // has to order them; which way the user dragged is told by crossing alone.
        return select_window(*d, s.space(), Bounds2{lo, hi}, crossing);
    };
    aids.select_fence = [](const Session& s, const std::vector<Vec2>& points) {
        const Drawing* d = current_drawing(s);
        if (!d) return std::vector<Handle>{};
        return select_fence(*d, s.space(), points);
    };
    aids.select_polygon = [](const Session& s, const std::vector<Vec2>& points, bool crossing) {
        const Drawing* d = current_drawing(s);
        if (!d) return std::vector<Handle>{};
        return select_polygon(*d, s.space(), points, crossing);
    };
    aids.select_group = [](const Session& s,
                           std::string_view name) -> std::optional<std::vector<Handle>> {
        const Drawing* d = current_drawing(s);
        // Answers as for an unknown group, so a caller cannot tell a missing drawing from a
        // missing name.
        if (!d) return std::nullopt;
        return select_group(*d, s.space(), name);
    };
}

} // namespace zendral_engine::select
