// The object-snap engine: gathers the candidate points and primitives near
// the cursor, adds the kinds that need more than one object or the base
// point, and chooses the winner.
#include "zendral_engine/snap/snap.hpp"

#include "snap/snap_viewport.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/select/spatial.hpp"

#include <algorithm>
#include <cmath>

#include "snap/snap_curves.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_geom/intersect.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::snap {

namespace {

using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityStore;
using zendral_model::KindId;
using zendral_geom::Bounds2;
using zendral_geom::kTau;
using zendral_geom::Mat3;
using zendral_geom::norm_angle;
using zendral_geom::Segment;

// Counts top-level entities that have passed the visibility and box tests of gather_in. The walk
// goes in draw order, so past this number the later-drawn entities are the ones left out.
constexpr std::size_t kMaxEntities = 2000;
// Shared by all the block references and dimensions of one gather. A cell of an insert array costs
// one unit and so does each entity looked at inside it.
constexpr std::uint32_t kBlockBudget = 20000;
constexpr std::uint32_t kMaxDepth = 15;
constexpr std::uint32_t kMaxCells = 10000;
// Bounds the pairwise loop: 200 primitives make at most 19900 pairs, each of which may still
// compare several segments.
constexpr std::size_t kMaxIntersecting = 200;
// Half the length of the segment that stands in for an unbounded ray, measured in lengths of its
// direction vector.
constexpr double kLongLine = 1e7;
// The end angle of a whole circle handed to the intersection code: just below
// a full turn, so that the arc does not read as empty.
constexpr double kAlmostTau = 6.283185307178586;

// NaN fails the first comparison, so it is refused along with zero, negative and infinite values.
bool positive_finite(double v) {
    return v > 0.0 && std::isfinite(v);
}

// Boxes that only touch do meet. A NaN bound makes its comparison false, so such a box meets
// nothing.
bool meets(const Bounds2& a, const Bounds2& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

Bounds2 grown(Bounds2 b, double by) {
    b.min.x -= by, b.min.y -= by, b.max.x += by, b.max.y += by;
    return b;
}

bool inside(const Bounds2& b, Vec2 p) {
    return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y;
}

bool finite_box(const Bounds2& b) {
    return b.min.is_finite() && b.max.is_finite();
}

bool excluded(std::string_view layer, std::span<const std::string> names) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        return zendral_base::utf8::ascii_iequal(layer, n);
    });
}

// The entities of a space that may lie near the query rectangle, in draw
// order; false when the space names no layout. Large stores are asked through
// the spatial index (the caller's, else the shared one for the store), small
// ones are scanned whole.
template <class F>
bool walk_candidates(const Drawing& drawing, const zendral_model::Space& space,
                     const SpatialIndexPtr& index, const Bounds2& query, F&& visit) {
    // An index handed in by the caller wins. Only without one is the store asked for its own,
    // which may be absent too.
    const std::optional<spatial::IndexPtr> idx =
        index ? std::optional<spatial::IndexPtr>(index) : select::index_for(drawing, space);
    const auto found = select::candidates(drawing, space, idx, query, true, false);
    if (!found) return false;
    for (const select::Candidate& c : *found) {
        // A visitor that returns false ends the walk early, but the result is still true: false is
        // kept for a space without a layout.
        if (!visit(*c.entity)) break;
    }
    return true;
}

// The foot of p on the infinite line through a and b (a for a degenerate line).
Vec2 foot(Vec2 a, Vec2 b, Vec2 p, bool clamp) {
    const Vec2 ab = b - a;
    const double l2 = ab.dot(ab);
    // A squared length up to 1e-18, a line no longer than 1e-9, would make the division
    // meaningless, so t stays 0. For a=(0,0), b=(10,0), p=(12,3), t is 120/100 = 1.2: unclamped
    // the foot is (12,0), clamped to the segment it is (10,0).
    double t = l2 <= 1e-18 ? 0.0 : (p - a).dot(ab) / l2;
    if (clamp) t = std::clamp(t, 0.0, 1.0);
    return a + ab * t;
}

// The point of the circle in the direction of p. At the centre there is no direction, so the point
// at angle 0 stands in, and the negated comparison sends a NaN distance the same way. The absolute
// value keeps a negative radius from flipping the point to the far side.
Vec2 radial(Vec2 c, double r, Vec2 p) {
    const Vec2 d = p - c;
    const double l = d.len();
    if (!(l > 1e-9)) return c + Vec2{std::abs(r), 0.0};
    return c + d * (std::abs(r) / l);
}

// Equal start and end parameters mean the whole ellipse, not an empty piece, so a sweep near zero
// becomes a full turn. A difference that is not finite ends up there as well.
double ellipse_sweep(const zendral_geom::Ellipse& e) {
    const double raw = e.end - e.start;
    double sweep = std::isfinite(raw) ? norm_angle(raw) : 0.0;
    if (sweep <= 1e-9) sweep = kTau;
    return sweep;
}

// Adds the perpendicular feet or, for another kind, the tangent points as seen from the base
// point. Nothing is filtered by distance here; the caller does that when it scores. Lines and arcs
// are taken as the whole line or circle, so a point may lie on the extension of what is drawn.
// Lines and rays have no tangent points, and points and fills add nothing.
void base_points(const Prim& prim, Vec2 base, std::uint32_t kind, std::vector<Candidate>& out) {
    auto add = [&](Vec2 p) { out.push_back({kind, p}); };
    const bool perp = kind == kPerpendicular;
    if (const Segment* s = prim.get<Segment>()) {
        if (const zendral_geom::Line* l = s->as_line()) {
            if (perp) add(foot(l->start, l->end, base, false));
        } else {
            const zendral_geom::Arc& arc = s->as_arc()->arc;
            if (perp) {
                add(radial(arc.center, arc.radius, base));
            } else {
                for (Vec2 t :
                     zendral_geom::Circle{arc.center, std::abs(arc.radius)}.tangent_points(base))
                    add(t);
            }
        }
    } else if (const Prim::Circle* c = prim.get<Prim::Circle>()) {
        if (perp) {
            add(radial(c->center, c->radius, base));
        } else {
            for (Vec2 t : zendral_geom::Circle{c->center, std::abs(c->radius)}.tangent_points(base))
                add(t);
        }
    } else if (const Prim::Ellipse* e = prim.get<Prim::Ellipse>()) {
        if (perp) {
            const curves::Param p =
                curves::Param::ellipse(*e, e->start, e->start + ellipse_sweep(*e));
            for (Vec2 q : p.solve(curves::perpendicular, base)) add(q);
        } else {
            for (Vec2 q : curves::ellipse_tangents(*e, base)) add(q);
        }
    } else if (const Prim::Spline* sp = prim.get<Prim::Spline>()) {
        if (const std::optional<curves::Param> p = curves::Param::spline(*sp))
            for (Vec2 q : p->solve(perp ? curves::perpendicular : curves::tangent, base)) add(q);
    } else if (const Prim::Ray* r = prim.get<Prim::Ray>()) {
        // The dot product is not divided by the squared length of dir, so this is the foot only
        // for a direction of unit length.
        if (perp) add(r->base + r->dir * (base - r->base).dot(r->dir));
    }
}

// The scorer of the winner: the first qualifying point, replaced only by a
// strictly better one.
template <class T>
struct Best {
    std::optional<T> item;
    double score = 0.0;
    // Ties keep the earlier offer, so the order in which candidates are gathered decides between
    // equal scores. Callers check that a point qualifies before offering it, which keeps a NaN
    // distance from settling in as the first item.
    void offer(double s, T t) {
        if (!item || s < score) item = std::move(t), score = s;
    }
};

} // namespace

// An arc whose ends coincide stands for a full circle, as prim_segments writes it with 0 and 0. It
// is reopened as 0 to kAlmostTau before any closest-point or intersection call; lines and other
// arcs pass through unchanged.
Segment full_arc_fix(const Segment& s) {
    if (const zendral_geom::ArcPiece* a = s.as_arc())
        if (std::abs(a->arc.start - a->arc.end) < 1e-15) {
            zendral_geom::Arc arc = a->arc;
            arc.start = 0.0;
            arc.end = kAlmostTau;
            return Segment::arc(arc, a->forward);
        }
    return s;
}

Vec2 nearest_on_segment(const Segment& raw, Vec2 p) {
    const Segment s = full_arc_fix(raw);
    if (const zendral_geom::Line* l = s.as_line()) return foot(l->start, l->end, p, true);
    return s.as_arc()->arc.closest(p);
}

// The kinds whose curve goes on past what is drawn: a line or an arc has an extension to meet,
// while ellipses, splines and fills take part in apparent intersections only where they really
// cross.
bool extendable(const Prim& p) {
    return p.get<Segment>() || p.get<Prim::Circle>() || p.get<Prim::Ray>();
}

// A cheap box test that may say yes to a primitive whose curve is still out of reach. Rays have no
// finite box and always pass; a kind without a branch here leaves the box empty and is refused.
bool prim_near(const Prim& prim, const Bounds2& probe, double aperture) {
    if (prim.get<Prim::Ray>()) return true;
    Bounds2 b;
    if (const Segment* s = prim.get<Segment>()) {
        if (const zendral_geom::Line* l = s->as_line()) {
            b.add(l->start);
            b.add(l->end);
        } else {
            b = s->as_arc()->arc.bounds();
        }
    } else if (const Prim::Circle* c = prim.get<Prim::Circle>()) {
        const double r = c->radius;
        b.add(c->center - Vec2{r, r});
        b.add(c->center + Vec2{r, r});
    } else if (const Prim::Ellipse* e = prim.get<Prim::Ellipse>()) {
        b = e->bounds();
    } else if (const Prim::Spline* sp = prim.get<Prim::Spline>()) {
        // The box of the control points stands in for the curve. It may be larger than the curve,
        // which costs only extra work later.
        b = Bounds2::from_points(sp->control);
    } else if (const Prim::Point* p = prim.get<Prim::Point>()) {
        b.add(p->p);
    } else if (const Prim::Fill* f = prim.get<Prim::Fill>()) {
        b = Bounds2::from_points(f->outline);
    }
    if (b.is_empty()) return false;
    return meets(grown(b, aperture), probe);
}

// Breaks a primitive into lines and arcs for the intersection and nearest steps. Ellipses and
// splines become chords, so points found on them lie on the chords and not exactly on the curve. A
// point primitive gives no segments.
std::vector<Segment> prim_segments(const Prim& prim) {
    std::vector<Segment> out;
    auto chain = [&](const std::vector<Vec2>& pts) {
        for (std::size_t i = 1; i < pts.size(); ++i)
            out.push_back(Segment::line(pts[i - 1], pts[i]));
    };
    if (const Segment* s = prim.get<Segment>()) {
        out.push_back(*s);
    } else if (const Prim::Circle* c = prim.get<Prim::Circle>()) {
        out.push_back(Segment::arc(zendral_geom::Arc{c->center, c->radius, 0.0, 0.0}, true));
    } else if (const Prim::Ellipse* e = prim.get<Prim::Ellipse>()) {
        std::vector<Vec2> pts;
        e->tessellate(0.001 * e->major.len(), pts);
        chain(pts);
    } else if (const Prim::Spline* sp = prim.get<Prim::Spline>()) {
        chain(sp->tessellate(0.001));
    } else if (const Prim::Ray* r = prim.get<Prim::Ray>()) {
        out.push_back(Segment::line(r->base - r->dir * kLongLine, r->base + r->dir * kLongLine));
    } else if (const Prim::Fill* f = prim.get<Prim::Fill>()) {
        const auto& pts = f->outline;
        // The modulo closes the outline: with four points the last segment runs from point 3 back
        // to point 0. An empty outline never enters the loop.
        for (std::size_t i = 0; i < pts.size(); ++i)
            out.push_back(Segment::line(pts[i], pts[(i + 1) % pts.size()]));
    }
    return out;
}

// A filter that answers true whenever it is in doubt. A wrong true costs one more intersection
// test, while a wrong false would lose a snap point.
bool segment_may_intersect_probe(const Segment& seg, const std::optional<Bounds2>& probe) {
    if (!probe) return true;
    Bounds2 b;
    if (const zendral_geom::Line* l = seg.as_line()) {
        b.min = {std::min(l->start.x, l->end.x), std::min(l->start.y, l->end.y)};
        b.max = {std::max(l->start.x, l->end.x), std::max(l->start.y, l->end.y)};
        // std::min and std::max can drop a NaN operand and leave a box that looks normal, so the
        // raw end points are tested instead.
        if (std::isnan(l->start.x) || std::isnan(l->start.y) || std::isnan(l->end.x) ||
            std::isnan(l->end.y))
            return true;
    } else {
        b = seg.as_arc()->arc.bounds();
    }
    if (b.is_empty() || !finite_box(b)) return true;
    // The slack grows with the size of the coordinates, since rounding does: near 1e6 it is about
    // 0.001, and it is never below 1e-9.
    const double eps = 1e-9 * std::max({b.width(), b.height(), std::abs(b.min.x), std::abs(b.min.y),
                                        std::abs(b.max.x), std::abs(b.max.y), 1.0});
    // Growing a box of huge coordinates can overflow to infinity, so it is checked once more
    // afterwards.
    const Bounds2 g = grown(b, eps);
    if (!finite_box(g)) return true;
    if (probe->min.x > probe->max.x) return false;
    return meets(g, *probe);
}

namespace {

// `known` holds the boxes of the blocks one walk enters, whether their content
// reaches every box (construction lines and rays have none), and the cycles of
// blocks met; a block the walk stands in already is not entered again.
void leaves_in(const Drawing& drawing, const zendral_model::Insert& ref, const Mat3& parent,
               std::uint32_t depth, const zendral_model::BlockChain& chain, std::uint32_t& budget,
               std::span<const std::string> excluded_layers, const LeafVisitor& visit,
               const std::optional<Bounds2>& near, zendral_model::extents::BlockBoxCache& known) {
    // Depth starts at 0 for a reference standing in the space, so references nested up to 15
    // levels below it are still opened.
    if (depth > kMaxDepth) return;
    const std::shared_ptr<const zendral_model::Block>* found = drawing.block(ref.block);
    if (!found || !*found || (*found)->entities.empty()) return;
    const zendral_model::Block& block = **found;
    if (!known.cycles.enters(chain, block)) return;
    const zendral_model::BlockChain inside = chain.with(block);
    // The block's own box, when the cells are to be looked at by it.
    Bounds2 local;
    // Without a query box, or when the content has no finite reach, local stays invalid and the
    // cell test below is skipped, so every cell is walked.
    if (near && !zendral_model::extents::block_reaches_far(drawing, block, depth, chain, known))
        local = zendral_model::extents::block_bounds(drawing, block, depth, chain, known);
    // A count of 0 reads as 1, so a plain reference has one cell. Rows and columns are capped
    // separately; their product is held down by the budget.
    const std::uint32_t cols = std::min(std::max(ref.cols, 1u), kMaxCells);
    const std::uint32_t rows = std::min(std::max(ref.rows, 1u), kMaxCells);
    const Mat3 own = ref.transform({block.base.x, block.base.y});
    // The array runs along the axes of the rotated reference. With a rotation of 90 degrees and a
    // column spacing of 10, the second column is offset by (0,10).
    const Vec2 ux{std::cos(ref.rotation), std::sin(ref.rotation)};
    const Vec2 uy{-ux.y, ux.x};
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            if (budget == 0) return;
            // Paid even for a cell that is then skipped as too far away, so a huge array cannot
            // spin through its cells for free. The budget is a reference, so nested calls draw on
            // the same amount.
            --budget;
            const Vec2 off = ux * (c * ref.colSpacing) + uy * (r * ref.rowSpacing);
            // A point goes through the placement of the reference first, then the cell offset,
            // then the parent map. The spacing is therefore not scaled by the reference's own
            // scale.
            const Mat3 leaf = parent.then_before(Mat3::translate(off).then_before(own));
            if (local.is_valid()) {
                const Bounds2 placed = zendral_model::extents::placed_box(local, leaf);
                // A valid local box implies that near is set, so it can be dereferenced here. A
                // placed box that is not valid proves nothing, and the cell is walked.
                if (placed.is_valid() && !meets(placed, *near)) continue;
            }
            for (const zendral_model::EntityPtr& ptr : block.entities) {
                if (budget == 0) return;
                --budget;
                const Entity& e = *ptr;
                if (!e.common.visible) continue;
                // Content on layer 0 takes the layer of the reference that places it, and that
                // layer was tested before the reference was opened. Only the entity's own visible
                // flag counts for it.
                if (e.common.layer != "0" &&
                    (!drawing.is_visible(e) || excluded(e.common.layer, excluded_layers)))
                    continue;
                if (e.kind.id() == KindId::AttDef) continue;
                if (const auto* nested = e.kind.get<zendral_model::Insert>()) {
                    // A tilted reference places its block through its plane.
                    const std::optional<Mat3> plane = zendral_model::entity_plane_map(e);
                    // Passes on the chain that includes this block, which is how a block that
                    // refers back to itself is recognised, and the same box cache, so a block used
                    // many times need not be measured each time.
                    leaves_in(drawing, *nested, plane ? leaf.then_before(*plane) : leaf, depth + 1,
                              inside, budget, excluded_layers, visit, near, known);
                    continue;
                }
                visit(e, leaf);
            }
        }
    }
}

} // namespace

void block_leaves(const Drawing& drawing, const zendral_model::Insert& ref, const Mat3& parent,
                  std::uint32_t depth, std::uint32_t& budget,
                  std::span<const std::string> excluded_layers, const LeafVisitor& visit,
                  const std::optional<Bounds2>& near) {
    // The cache lives for one top-level reference and its nested ones, and the chain starts empty.
    zendral_model::extents::BlockBoxCache known;
    leaves_in(drawing, ref, parent, depth, {}, budget, excluded_layers, visit, near, known);
}

std::optional<std::pair<std::vector<Candidate>, std::vector<Prim>>>
gather_in(const Drawing& drawing, const zendral_model::Space& space, const SpatialIndexPtr& index,
          std::uint32_t mode, std::span<const std::string> excluded_layers, double x, double y,
          double aperture) {
    const Vec2 cursor{x, y};
    Bounds2 probe{{x - aperture, y - aperture}, {x + aperture, y + aperture}};
    if (std::isnan(x) || std::isnan(y)) probe = Bounds2{cursor, cursor};
    // With an aperture of 5 at (100,100) the probe spans 95 to 105 and the query 90 to 110. The
    // wider box matches the test below, where an entity box is grown by one aperture before it is
    // held against the probe.
    const Bounds2 query = probe.is_valid() ? grown(probe, aperture) : probe;

    std::vector<Candidate> points;
    std::vector<Prim> prims;
    Sink sink{points, prims, aperture, probe, mode};
    std::uint32_t budget = kBlockBudget;
    std::size_t processed = 0;
    const bool found = walk_candidates(drawing, space, index, query, [&](const Entity& e) {
        if (!drawing.is_visible(e)) return true;
        if (excluded(e.common.layer, excluded_layers)) return true;
        const KindId id = e.kind.id();
        // Rays and construction lines have no finite box to test, so they go on whatever their
        // distance from the cursor.
        if (id != KindId::Ray && id != KindId::XLine) {
            const Bounds2 b = zendral_model::extents::entity_bounds(drawing, e, 0);
            if (b.is_empty() || !meets(grown(b, aperture), probe)) return true;
        }
        // Checked after the box test, so entities out of reach do not use up the limit. What was
        // gathered so far is kept.
        if (processed == kMaxEntities) return false;
        ++processed;
        // A tilted plane's payload snaps where it is drawn, as seen from above.
        const std::optional<Mat3> plane = zendral_model::entity_plane_map(e);
        if (mode & kInsertion) insertion_points(e.kind, points, plane);
        sink.object(e.kind, plane, true);
        if (const auto* ins = e.kind.get<zendral_model::Insert>()) {
            block_leaves(
                drawing, *ins, plane.value_or(Mat3::identity()), 0, budget, excluded_layers,
                [&](const Entity& leaf, const Mat3& m) {
                    // A leaf on a tilted plane is first mapped through that plane and then through
                    // the placement of its block.
                    const std::optional<Mat3> own = zendral_model::entity_plane_map(leaf);
                    sink.object(leaf.kind, own ? m.then_before(*own) : m);
                },
                query);
        } else if (const auto* dim = e.kind.get<zendral_model::Dimension>()) {
            sink.dimension(drawing, *dim, budget, excluded_layers, plane);
        }
        return true;
    });
    // No value means that the space has no layout; empty lists mean that nothing was near.
    if (!found) return std::nullopt;
    return std::make_pair(std::move(points), std::move(prims));
}

// Works in stages, each reached only when the one before found nothing: ordinary candidates, then
// deferred markers, then the nearest point. So a nearest point never beats an endpoint within the
// aperture, however close it is. The gathered primitives are returned whether or not there is a
// hit.
std::optional<std::pair<std::optional<SnapHit>, std::vector<Prim>>>
osnap_in_with_prims(const Drawing& drawing, const zendral_model::Space& space,
                    const SpatialIndexPtr& index, std::uint32_t mode, std::optional<Vec2> base,
                    double x, double y, double aperture, bool allow_deferred,
                    std::span<const std::string> excluded_layers,
                    const std::optional<Bounds2>& clip) {
    auto gathered = gather_in(drawing, space, index, mode, excluded_layers, x, y, aperture);
    if (!gathered) return std::nullopt;
    std::vector<Candidate> cands = std::move(gathered->first);
    std::vector<Prim> prims = std::move(gathered->second);
    const Vec2 cursor{x, y};
    // Distance is measured as a circle around the cursor, so a point in a corner of the square
    // probe can still fail. A NaN distance fails too.
    auto qualifies = [&](Vec2 p) {
        return p.is_finite() && (!clip || inside(*clip, p)) && (p - cursor).len() <= aperture;
    };

    // Intersections of pairs of primitives (never of one primitive with itself).
    if (mode & (kIntersection | kApparentIntersection)) {
        const bool apparent = (mode & kApparentIntersection) != 0;
        const std::size_t n = std::min(prims.size(), kMaxIntersecting);
        // Stays empty when the aperture or the cursor gives no usable box, and then no segment is
        // filtered out.
        std::optional<Bounds2> probe;
        const double eps = 1e-9 * std::max({std::abs(x), std::abs(y), aperture, 1.0});
        if (positive_finite(aperture) && cursor.is_finite()) {
            const Bounds2 g{{x - aperture - eps, y - aperture - eps},
                            {x + aperture + eps, y + aperture + eps}};
            if (finite_box(g)) probe = g;
        }
        std::vector<std::vector<Segment>> segs(n);
        for (std::size_t i = 0; i < n; ++i) {
            // An apparent intersection may lie on the extension of a segment that is itself far
            // from the cursor, so in that mode extendable primitives keep all their segments.
            const bool keep_all = apparent && extendable(prims[i]);
            for (const Segment& s : prim_segments(prims[i]))
                if (keep_all || segment_may_intersect_probe(s, probe))
                    segs[i].push_back(full_arc_fix(s));
        }
        // With both modes on, a real crossing is reported as an intersection; with the apparent
        // mode alone it is reported as an apparent one.
        const std::uint32_t plain = (mode & kIntersection) ? kIntersection : kApparentIntersection;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                const bool ext = apparent && extendable(prims[i]) && extendable(prims[j]);
                for (const Segment& a : segs[i]) {
                    for (const Segment& b : segs[j]) {
                        for (Vec2 p : zendral_geom::intersect::intersect_segments_ext(a, b, false))
                            if ((p - cursor).len() <= aperture) cands.push_back({plain, p});
                        if (!ext) continue;
                        // The extended pass may find a real crossing again. With both modes on,
                        // the plain entry still wins at equal distance, because it was added first
                        // and gets the bonus given to intersections below.
                        for (Vec2 p : zendral_geom::intersect::intersect_segments_ext(a, b, true))
                            if (p.is_finite() && (p - cursor).len() <= aperture)
                                cands.push_back({kApparentIntersection, p});
                    }
                }
            }
        }
    }

    // From the base point: perpendicular points first, then tangent points,
    // primitive by primitive.
    if (base) {
        for (const Prim& p : prims) {
            if (mode & kPerpendicular) base_points(p, *base, kPerpendicular, cands);
            if (mode & kTangent) base_points(p, *base, kTangent, cands);
        }
    }

    Best<Candidate> best;
    for (const Candidate& c : cands) {
        if (!qualifies(c.point)) continue;
        double score = (c.point - cursor).len();
        // Endpoints and intersections are favoured by 15 percent of the aperture. With an aperture
        // of 10, an endpoint at distance 6 scores 4.5 and beats another kind at distance 5. The
        // bonus affects only the ranking: a point must first be within the aperture by its true
        // distance.
        if (c.kind == kEndpoint || c.kind == kIntersection) score -= 0.15 * aperture;
        best.offer(score, c);
    }
    if (best.item) {
        const Candidate& c = *best.item;
        return std::make_pair(SnapHit{c.point, c.kind, kind_name(c.kind), {}, {}},
                              std::move(prims));
    }

    // Deferred markers: a tangent or perpendicular picked before the other end
    // of its line exists.
    if (!base && allow_deferred && (mode & (kPerpendicular | kTangent))) {
        // Each primitive offers at most one marker, and the one nearest to the cursor wins. The
        // hit carries the line or circle itself, so that the final point can be worked out once
        // the other end is known.
        Best<SnapHit> marker;
        for (const Prim& p : prims) {
            std::optional<SnapHit> hit;
            const Segment* s = p.get<Segment>();
            const zendral_geom::Line* line = s ? s->as_line() : nullptr;
            if (line && (mode & kPerpendicular)) {
                const Vec2 q = foot(line->start, line->end, cursor, true);
                hit = SnapHit{
                    q,
                    kPerpendicular,
                    "Deferred Perpendicular",
                    DeferredSnap{DeferredSegment{line->start, line->end}, q, kPerpendicular},
                    {}};
            } else if (const Prim::Ray* r = p.get<Prim::Ray>(); r && (mode & kPerpendicular)) {
                // A ray is stored as two points one direction vector apart, enough to fix its
                // line, and its foot is not clamped.
                const Vec2 q = r->base + r->dir * (cursor - r->base).dot(r->dir);
                hit = SnapHit{
                    q,
                    kPerpendicular,
                    "Deferred Perpendicular",
                    DeferredSnap{DeferredSegment{r->base, r->base + r->dir}, q, kPerpendicular},
                    {}};
            } else {
                std::optional<zendral_geom::Circle> circle;
                // An arc is deferred as its whole circle, so the marker may sit on the part that
                // is not drawn.
                if (s && s->as_arc())
                    circle = zendral_geom::Circle{s->as_arc()->arc.center, s->as_arc()->arc.radius};
                if (const Prim::Circle* c = p.get<Prim::Circle>()) circle = *c;
                if (circle) {
                    const Vec2 q = radial(circle->center, circle->radius, cursor);
                    // Tangent takes precedence when both modes are on, since a circle offers only
                    // one marker.
                    const bool tan = (mode & kTangent) != 0;
                    const std::uint32_t kind = tan ? kTangent : kPerpendicular;
                    hit = SnapHit{
                        q,
                        kind,
                        tan ? "Deferred Tangent" : "Deferred Perpendicular",
                        DeferredSnap{DeferredCircle{circle->center, std::abs(circle->radius)}, q,
                                     kind},
                        {}};
                }
            }
            if (hit && qualifies(hit->point)) marker.offer((hit->point - cursor).len(), *hit);
        }
        if (marker.item) return std::make_pair(marker.item, std::move(prims));
    }

    if (mode & kNearest) {
        Best<Vec2> near;
        auto offer = [&](Vec2 q) {
            if (qualifies(q)) near.offer((q - cursor).len(), q);
        };
        for (const Prim& p : prims) {
            for (const Segment& raw : prim_segments(p)) offer(nearest_on_segment(raw, cursor));
            // The arc used for a circle stops just short of a full turn, so the exact radial point
            // is offered as well. At the centre the point at angle 0 is taken.
            if (const Prim::Circle* c = p.get<Prim::Circle>()) {
                const Vec2 d = cursor - c->center;
                const double l = d.len();
                offer(c->center + (l > 1e-9 ? d / l : Vec2{1.0, 0.0}) * c->radius);
            }
        }
        if (near.item)
            return std::make_pair(SnapHit{*near.item, kNearest, "Nearest", {}, {}},
                                  std::move(prims));
    }
    // No hit is a normal result here and differs from the empty return above, which means that the
    // space was not found.
    return std::make_pair(std::optional<SnapHit>{}, std::move(prims));
}

std::pair<std::optional<SnapHit>, std::optional<std::vector<Prim>>>
osnap_with_neighborhood(const Drawing& drawing, const zendral_model::Space& space,
                        const SpatialIndexPtr& index, std::uint32_t mode, std::optional<Vec2> base,
                        double x, double y, double aperture, bool allow_deferred) {
    // These cases return neither a hit nor a primitive list, so a caller can tell that no search
    // was made from a search that found nothing.
    if (mode == 0 || (mode & kOff) || !std::isfinite(x) || !std::isfinite(y) ||
        !positive_finite(aperture))
        return {};
    auto found = osnap_in_with_prims(drawing, space, index, mode, base, x, y, aperture,
                                     allow_deferred, {}, std::nullopt);
    if (!found) return {};
    // In a layout, model geometry seen through a viewport may snap better.
    std::optional<SnapHit> best = viewport::pass(drawing, space, mode, base, allow_deferred, x, y,
                                                 aperture, std::move(found->first));
    return {std::move(best), std::move(found->second)};
}

std::optional<SnapHit> osnap(const Drawing& drawing, const zendral_model::Space& space,
                             std::uint32_t mode, std::optional<Vec2> base, bool allow_deferred,
                             double x, double y, double aperture) {
    // Leaves before any work when no snap is wanted; the cursor and the aperture are checked in
    // the call below.
    if (mode == 0 || (mode & kOff)) return std::nullopt;
    // Stores of at least 256 entities will be searched through the spatial
    // index; until it exists every store is scanned in draw order.
    const SpatialIndexPtr index;
    return osnap_with_neighborhood(drawing, space, index, mode, base, x, y, aperture,
                                   allow_deferred)
        .first;
}

} // namespace zendral_engine::snap
