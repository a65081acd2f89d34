// Finding the geometry under the points of a dimension, so that they can be
// tied to it. The positions offered are the ones the upkeep later resolves
// for the same snap, so a fresh tie is consistent with it.
#include <algorithm>
#include <cmath>

#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::assoc {

using zendral_model::Drawing;
using zendral_model::EntityPtr;
using zendral_model::EntityStore;

namespace {

// Polylines offer only their first vertices; beyond that a search would
// spend its time on one entity.
constexpr std::size_t kMaxSnapVertices = 10000;

// The tolerance grows with the larger coordinate, so that rounding far from the origin does not
// hide a match. For (1000, 20) it is 1001 * 1e-6 = 0.001001; at the origin the added 1.0 keeps it
// at 1e-6 instead of zero.
double snap_query_tol(Vec2 p) {
    return (std::max(std::fabs(p.x), std::fabs(p.y)) + 1.0) * 1e-6;
}

// End points win over centres, centres over midpoints; lower is better.
std::uint32_t snap_rank(const AssocSnap& s, std::size_t place) {
    // The place in the candidate list is added to the base. An arc therefore ranks its start 0,
    // end 1, centre 52 and midpoint 103, while the centre of a circle, alone in its list, ranks
    // 50.
    if (std::holds_alternative<AssocSnap::Mid>(s.v)) return 100 + static_cast<std::uint32_t>(place);
    if (std::holds_alternative<AssocSnap::Center>(s.v))
        return 50 + static_cast<std::uint32_t>(place);
    // All vertices of a polyline after the first share rank 1, so between them the order of the
    // search decides.
    return place == 0 ? 0 : 1;
}

// An empty layout means model space. The result can be null for a paper layout, and each caller
// tests for that before it walks the store.
const EntityStore* snap_space(const Drawing& d, const Layout& layout) {
    if (!layout) return &d.model;
    return d.space(zendral_model::Space::paper(*layout));
}

bool assoc_finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

// The order of the pushes is part of the result: callers pass the index in this list to snap_rank
// as the place. Kinds not handled below give an empty list, and 3D points are flattened to xy.
std::vector<std::pair<AssocSnap, Vec2>> candidates(const zendral_model::EntityKind& kind) {
    using zendral_model::Arc;
    using zendral_model::Circle;
    using zendral_model::Line;
    using zendral_model::LwPolyline;
    std::vector<std::pair<AssocSnap, Vec2>> out;
    if (const Line* l = kind.get<Line>()) {
        out.push_back({AssocSnap{AssocSnap::Start{}}, l->a.xy()});
        out.push_back({AssocSnap{AssocSnap::End{}}, l->b.xy()});
        out.push_back({AssocSnap{AssocSnap::Mid{}}, l->a.xy().mid(l->b.xy())});
    } else if (const auto* p = kind.get<zendral_model::Point>()) {
        // A point entity has one position, offered as a start, which gives it the best rank, 0.
        out.push_back({AssocSnap{AssocSnap::Start{}}, p->p.xy()});
    } else if (const Circle* c = kind.get<Circle>()) {
        out.push_back({AssocSnap{AssocSnap::Center{}}, c->center.xy()});
    } else if (const Arc* a = kind.get<Arc>()) {
        const zendral_geom::Arc g = arc_geom(*a);
        out.push_back({AssocSnap{AssocSnap::Start{}}, g.start_point()});
        out.push_back({AssocSnap{AssocSnap::End{}}, g.end_point()});
        out.push_back({AssocSnap{AssocSnap::Center{}}, g.center});
        out.push_back({AssocSnap{AssocSnap::Mid{}}, g.mid_point()});
    } else if (const LwPolyline* pl = kind.get<LwPolyline>()) {
        // With 10000 as the cap, the last vertex offered is number 9999.
        const std::size_t n = std::min(pl->vertices.size(), kMaxSnapVertices);
        for (std::size_t i = 0; i < n; ++i)
            out.push_back({AssocSnap{AssocSnap::Vertex{i}}, pl->vertices[i].p});
    }
    return out;
}

// Walks the whole space for one query and keeps the candidate with the lowest rank, not the
// nearest one: within the tolerance, an end point beats a centre that lies closer.
std::optional<Found> find_snap(const Drawing& d, const Layout& layout, Vec2 p) {
    if (!assoc_finite(p)) return std::nullopt;
    const EntityStore* store = snap_space(d, layout);
    if (store == nullptr) return std::nullopt;
    const double tol = snap_query_tol(p);
    std::optional<Found> best;
    std::uint32_t best_rank = 0;
    for (const EntityPtr& e : *store) {
        const auto list = candidates(e->kind);
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Written as a negated <= so that a NaN distance is skipped; a plain > would let it
            // through as a match.
            if (!((list[i].second - p).len() <= tol)) continue;
            const std::uint32_t rank = snap_rank(list[i].first, i);
            // On equal rank the earlier candidate stays, so the order of the store settles ties.
            // SnapIndex::find must keep the same rule to give the same answer.
            if (best && rank >= best_rank) continue;
            best = Found{e->handle, list[i].first};
            best_rank = rank;
        }
    }
    return best;
}

// Gathers the candidates of one space, sorted by x, for many queries. The entries hold positions
// as they were at this moment, so the index has to be built again after the geometry changes.
SnapIndex SnapIndex::build(const Drawing& d, const Layout& layout) {
    SnapIndex index;
    const EntityStore* store = snap_space(d, layout);
    if (store == nullptr) return index;
    // Counts on across entities and is never reset, so it records the order in which find_snap
    // would meet the same candidates.
    std::uint64_t order = 0;
    for (const EntityPtr& e : *store) {
        const auto list = candidates(e->kind);
        for (std::size_t i = 0; i < list.size(); ++i) {
            // A NaN position would break the ordering that the sort and the binary searches rely
            // on. find_snap rejects such positions too, through its distance test.
            if (!assoc_finite(list[i].second)) continue;
            index.entries.push_back(Entry{list[i].second, snap_rank(list[i].first, i), order++,
                                          e->handle, list[i].first});
        }
    }
    // IEEE total order on x; the positions are finite, so a plain comparison
    // differs from it only for -0 and +0, which the total order tells apart.
    const auto x_less = [](double a, double b) {
        if (a == b) return std::signbit(a) && !std::signbit(b);
        return a < b;
    };
    std::stable_sort(
        index.entries.begin(), index.entries.end(),
        [&](const Entry& a, const Entry& b) { return x_less(a.position.x, b.position.x); });
    return index;
}

std::optional<Found> SnapIndex::find(Vec2 p) const {
    if (!assoc_finite(p) || entries.empty()) return std::nullopt;
    const double tol = snap_query_tol(p);
    // Only the band of x within tol of the query can hold a match; -0 and +0
    // both lie in any band that holds zero, so a plain comparison serves here.
    const auto lo = std::partition_point(entries.begin(), entries.end(),
                                         [&](const Entry& e) { return e.position.x < p.x - tol; });
    // The upper bound includes p.x + tol, as the distance test accepts a point exactly at the
    // tolerance.
    const auto hi = std::partition_point(lo, entries.end(),
                                         [&](const Entry& e) { return e.position.x <= p.x + tol; });
    const Entry* best = nullptr;
    for (auto it = lo; it != hi; ++it) {
        // The band limits x alone. For a query at (10, 5) an entry at (10, 7) is in the band, but
        // its distance of 2 rules it out here.
        if ((it->position - p).len() > tol) continue;
        // The band runs by x, not by store order, so a tie in rank has to be settled by the
        // recorded order.
        if (best == nullptr || it->rank < best->rank ||
            (it->rank == best->rank && it->order < best->order))
            best = &*it;
    }
    if (best == nullptr) return std::nullopt;
    return Found{best->handle, best->snap};
}

// A point with nothing under it is left out, so the result can be shorter than the input; the ties
// found keep the order of the points.
std::vector<DimAssoc>
SnapIndex::auto_assoc(const std::vector<std::pair<std::string, Vec2>>& points) const {
    std::vector<DimAssoc> out;
    for (const auto& [name, p] : points)
        if (std::optional<Found> f = find(p)) out.push_back(DimAssoc{name, f->first, f->second});
    return out;
}

// Gives ties by the same rules as the index, but scans the space once per point.
std::vector<DimAssoc> auto_assoc(const Drawing& d, const Layout& layout,
                                 const std::vector<std::pair<std::string, Vec2>>& points) {
    std::vector<DimAssoc> out;
    for (const auto& [name, p] : points)
        if (std::optional<Found> f = find_snap(d, layout, p))
            out.push_back(DimAssoc{name, f->first, f->second});
    return out;
}

namespace {

// Radius and diameter dimensions tie to the circle or arc they measure.
std::vector<DimAssoc> reassociate_round(const Drawing& d, const Layout& layout,
                                        const Dimension& dim, bool diameter) {
    // The centre and radius come from the dimension's own points. With defpt (0, 0) and p15 (10,
    // 0), a diameter has its centre at (5, 0) and radius 5; a radius dimension has its centre at
    // (0, 0) and radius 10.
    const Vec2 defpt = dim.defpt.xy(), p15 = dim.p15.xy();
    const Vec2 c = diameter ? defpt.mid(p15) : defpt;
    const double r = diameter ? (p15 - defpt).len() * 0.5 : (p15 - defpt).len();
    const EntityStore* store = snap_space(d, layout);
    if (store == nullptr) return {};
    for (const EntityPtr& e : *store) {
        std::optional<Vec2> centre;
        double stored = 0.0;
        if (const auto* circle = e->kind.get<zendral_model::Circle>()) {
            centre = circle->center.xy();
            stored = circle->radius;
        } else if (const auto* arc = e->kind.get<zendral_model::Arc>()) {
            centre = arc->center.xy();
            stored = arc->radius;
        }
        // Still empty for an entity that is neither a circle nor an arc.
        if (!centre) continue;
        const double centre_tol =
            (std::max(std::fabs(centre->x), std::fabs(centre->y)) + 1.0) * 1e-6;
        if (!((*centre - c).len() <= centre_tol)) continue;
        // Centre and radius must both agree, which tells concentric circles apart. For a measured
        // radius of 99 the allowed difference is 100 * 1e-6 = 0.0001.
        if (!(std::fabs(r - stored) <= (std::fabs(r) + 1.0) * 1e-6)) continue;
        const DimAssoc at_p15{"p15", e->handle, AssocSnap::on_circle(c, p15)};
        // The first match in store order wins. Both ends of a diameter lie on the curve, while the
        // defpt of a radius dimension is tied to the centre.
        if (diameter) return {DimAssoc{"defpt", e->handle, AssocSnap::on_circle(c, defpt)}, at_p15};
        return {DimAssoc{"defpt", e->handle, AssocSnap{AssocSnap::Center{}}}, at_p15};
    }
    return {};
}

} // namespace

std::vector<DimAssoc> reassociate(const Drawing& d, const Layout& layout, const Dimension& dim) {
    using K = zendral_model::DimKind;
    const auto& k = dim.kind.v;
    // Round dimensions take their own path because their points may lie anywhere on the curve,
    // where candidates offers no position.
    if (std::holds_alternative<K::Diameter>(k)) return reassociate_round(d, layout, dim, true);
    if (std::holds_alternative<K::Radius>(k)) return reassociate_round(d, layout, dim, false);

    // Stays empty for a kind not listed below, and the result is then an empty list of ties.
    std::vector<std::string_view> names;
    if (std::holds_alternative<K::Linear>(k) || std::holds_alternative<K::Aligned>(k))
        names = {"p13", "p14"};
    else if (std::holds_alternative<K::Angular>(k))
        names = {"p13", "p14", "defpt", "p15"};
    else if (std::holds_alternative<K::Angular3P>(k) || std::holds_alternative<K::ArcLength>(k))
        names = {"p13", "p14", "p15"};
    else if (std::holds_alternative<K::Ordinate>(k))
        names = {"p13"};
    std::vector<std::pair<std::string, Vec2>> points;
    for (std::string_view n : names) points.emplace_back(std::string(n), dim.point(n)->xy());
    return auto_assoc(d, layout, points);
}

} // namespace zendral_engine::assoc
