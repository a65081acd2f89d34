// The boundary search behind HATCH, GRADIENT, BOUNDARY and the hatch upkeep:
// what of the current space goes into the region search, how its answer and
// the closed objects inside it become hatch loops, and how loops that trace
// the same outline are merged.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "../all_or_nothing.hpp"
#include "zendral_engine/cmd/hatch/hatch.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/region.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::cmd::hatch {

using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HatchLoop;
using zendral_model::KindId;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kMaxGap = 5000.0;
constexpr double kOutlineTol = 1e-6;


// Whether an ellipse's sweep goes all the way round. A sweep that cannot be
// measured counts as full: the stored ellipse is then a whole one.
bool ellipse_is_full(const zendral_model::Ellipse& e) {
    const double sweep = e.end - e.start;
    if (!std::isfinite(sweep)) return true;
    double r = std::fmod(sweep, kTwoPi);
    if (r < 0.0) r += kTwoPi;
    return r >= kTwoPi || r <= 1e-9 || std::abs(r - kTwoPi) <= 1e-9;
}

std::vector<PolyVertex> straight_vertices(const std::vector<Vec2>& points) {
    std::vector<PolyVertex> out;
    out.reserve(points.size());
    for (Vec2 p : points) out.push_back(PolyVertex::make(p));
    return out;
}

// The size of the shoelace area; 0 for fewer than three points. Taken
// without its sign: the found outline runs counter-clockwise, a closed
// object may run either way round.
double boundary_area(const std::vector<Vec2>& pts) {
    return std::abs(zendral_geom::shoelace(pts));
}

bool within_bounds(const Bounds2& inner, const Bounds2& outer) {
    return inner.min.x >= outer.min.x && inner.max.x <= outer.max.x && inner.min.y >= outer.min.y &&
           inner.max.y <= outer.max.y;
}

// Whether the entity is a curve that cannot bound an area alone: islands the
// region search traces from such curves are kept, closed objects come from
// the object scan with their exact shapes.
bool is_open_curve(const Entity& e) {
    switch (e.kind.id()) {
    case KindId::Line:
    case KindId::Arc:
    case KindId::Ellipse:
    case KindId::LwPolyline:
    case KindId::Polyline3d:
    case KindId::Spline:
        return !closed_loop(e.kind).has_value();
    default:
        return false;
    }
}

// The kinds `closed_loop` can accept, checked before anything is measured:
// measuring every text and block of a large drawing would cost more than
// the search itself.
bool may_close(KindId k) {
    return k == KindId::Circle || k == KindId::Ellipse || k == KindId::LwPolyline ||
           k == KindId::Spline;
}

bool bounds_search_kind(KindId k) {
    return k != KindId::Text && k != KindId::MText && k != KindId::Dimension && k != KindId::Hatch;
}

} // namespace

double gap_tolerance(const Drawing& drawing) {
    const zendral_model::HVal* v = drawing.header.get("HPGAPTOL");
    if (!v) return 0.0;
    const std::optional<double> d = v->as_f64();
    if (!d || !std::isfinite(*d)) return 0.0;
    return std::clamp(*d, 0.0, kMaxGap);
}

std::optional<std::vector<PolyVertex>> closed_loop(const EntityKind& kind) {
    if (const auto* c = kind.get<zendral_model::Circle>()) {
        const double cx = c->center.x, cy = c->center.y, r = c->radius;
        // Two counter-clockwise half circles.
        return std::vector<PolyVertex>{{{cx - r, cy}, 1.0, 0.0, 0.0},
                                       {{cx + r, cy}, 1.0, 0.0, 0.0}};
    }
    if (const auto* e = kind.get<zendral_model::Ellipse>()) {
        if (!ellipse_is_full(*e)) return std::nullopt;
        // Flattened once round from the stored start; equal start and end
        // make the geometry library go the whole way.
        const double start = std::isfinite(e->start) ? e->start : 0.0;
        const zendral_geom::Ellipse g{e->center.xy(), e->major.xy(), e->ratio, start, start};
        std::vector<Vec2> pts;
        g.tessellate(0.001 * e->major.xy().len(), pts);
        if (!pts.empty()) pts.pop_back(); // the first point again
        return straight_vertices(pts);
    }
    if (const auto* pl = kind.get<zendral_model::LwPolyline>()) {
        const bool ends_meet =
            !pl->vertices.empty() && pl->vertices.front().p.dist(pl->vertices.back().p) <= 1e-9;
        if (!pl->closed && !ends_meet) return std::nullopt;
        return pl->vertices;
    }
    if (const auto* sp = kind.get<zendral_geom::Spline>()) {
        if (!sp->closed) return std::nullopt;
        return straight_vertices(sp->tessellate(0.001));
    }
    return std::nullopt;
}

std::vector<std::vector<Vec2>> object_polys(const Drawing& drawing, const Entity& entity,
                                            const Bounds2& bounds, double tol) {
    std::vector<std::vector<Vec2>> polys = select::drawn_polylines(drawing, entity, tol);
    const zendral_model::RayLine* ray = nullptr;
    if (const auto* r = entity.kind.get<zendral_model::Ray>()) ray = r;
    if (const auto* x = entity.kind.get<zendral_model::XLine>()) ray = x;
    if (!ray) return polys;

    // An endless line goes into the search as a segment that reaches well
    // past everything drawn. Its own base and direction are used rather than
    // the far points of its outline, which lose precision far away.
    const double size = bounds.is_empty() ? 0.0 : bounds.width() + bounds.height();
    double reach = bounds.is_empty() ? 4.0 : 4.0 * std::max(size, 1.0);
    const Vec2 base = ray->base.xy();
    // A base placed far from the drawing must not leave the segment short
    // of it.
    if (!bounds.is_empty())
        reach += std::max({base.dist(bounds.min), base.dist(bounds.max),
                           base.dist({bounds.min.x, bounds.max.y}),
                           base.dist({bounds.max.x, bounds.min.y})});
    const Vec2 dir = ray->dir.xy();
    const double len = dir.len();
    const Vec2 d = len > 1e-9 ? dir / len : Vec2{};
    const bool one_way = entity.kind.id() == KindId::Ray;
    for (auto& poly : polys) {
        if (poly.size() != 2) continue;
        // A ray starts at its base and never reaches behind it.
        poly = {one_way ? base : base - d * reach, base + d * reach};
    }
    return polys;
}

std::vector<Handle> handles_of(std::span<const Handle> owners,
                               std::span<const std::size_t> indices) {
    std::vector<Handle> out;
    out.reserve(indices.size());
    for (std::size_t i : indices)
        if (i < owners.size()) out.push_back(owners[i]);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

EngineResult<std::vector<HatchLoop>> loops_from_handles(const Session& session,
                                                        std::span<const Handle> handles) {
    if (!session.has_document()) return fail(EngineError::no_document());
    const Drawing& drawing = *session.docs[session.current].drawing;
    std::vector<HatchLoop> loops;
    for (Handle h : handles) {
        const zendral_model::EntityPtr* e = drawing.entity(h);
        if (!e) continue;
        auto vertices = closed_loop((*e)->kind);
        if (!vertices) continue;
        HatchLoop loop;
        loop.vertices = std::move(*vertices);
        loop.sources = {h};
        loop.outer = loops.empty();
        loops.push_back(std::move(loop));
    }
    if (loops.empty()) return fail(EngineError::message(UserText("No closed boundary objects selected.")));
    return loops;
}

EngineResult<std::vector<HatchLoop>> loops_at(const Session& session, Vec2 pick) {
    if (!session.has_document()) return fail(EngineError::no_document());
    const Drawing& drawing = *session.docs[session.current].drawing;
    const zendral_model::Space space = session.space();

    const Bounds2 extents = drawing.extents(space);
    const double size = extents.is_empty() ? 0.0 : extents.width() + extents.height();
    const double eps1 = size * 1e-9;
    const double eps = std::max(eps1, 1e-9);
    // Curves are flattened relative to the drawing's size, so a drawing far
    // from the origin or in small units gets as many points as any other.
    const double tol = std::max(size, 1e-9) / 20000.0;

    const zendral_model::EntityStore* store = drawing.space(space);
    const double gap = gap_tolerance(drawing);

    // The entities that can bound an area, with their bounds. Rays,
    // construction lines and anything else without finite bounds reach
    // every window.
    struct Candidate {
        const Entity* entity;
        Bounds2 bounds;
        bool everywhere;
    };
    std::vector<Candidate> candidates;
    if (store) {
        for (const zendral_model::EntityPtr& e : store->iter()) {
            if (!drawing.is_visible(*e) || !bounds_search_kind(e->kind.id())) continue;
            const Bounds2 b = zendral_model::extents::entity_bounds(drawing, *e, 0);
            const bool finite = !b.is_empty() && b.min.is_finite() && b.max.is_finite();
            candidates.push_back({e.get(), b, !finite});
        }
    }

    // The search runs on the objects near the pick first, in a window that
    // grows until the loop found lies well inside it: objects that do not
    // reach into the window cannot cut or bridge into an area that keeps
    // more than the gap away from its edges, so the answer is the one the
    // whole space gives, found without flattening and joining every object
    // of a large drawing.
    std::vector<std::vector<Vec2>> polys;
    std::vector<Handle> owners;
    std::optional<zendral_geom::region::Boundary> found;
    if (pick.is_finite() && !candidates.empty()) {
        const double margin = gap + eps + tol;
        double reach = extents.is_empty() ? 0.0 : std::max(size / 256.0, 16.0 * margin);
        for (;;) {
            const Bounds2 window{{pick.x - reach, pick.y - reach},
                                 {pick.x + reach, pick.y + reach}};
            const bool whole = extents.is_empty() || !std::isfinite(reach) ||
                               (window.min.x <= extents.min.x && window.min.y <= extents.min.y &&
                                window.max.x >= extents.max.x && window.max.y >= extents.max.y);
            polys.clear();
            owners.clear();
            for (const Candidate& c : candidates) {
                if (!whole && !c.everywhere &&
                    (c.bounds.max.x < window.min.x || c.bounds.min.x > window.max.x ||
                     c.bounds.max.y < window.min.y || c.bounds.min.y > window.max.y))
                    continue;
                for (auto& poly : object_polys(drawing, *c.entity, extents, tol)) {
                    polys.push_back(std::move(poly));
                    owners.push_back(c.entity->handle);
                }
            }
            if (!polys.empty())
                found = zendral_geom::region::boundary_at_gap(polys, pick, eps, gap);
            if (whole) break;
            if (found) {
                const Bounds2 b = Bounds2::from_points(found->outer);
                if (b.min.x > window.min.x + margin && b.min.y > window.min.y + margin &&
                    b.max.x < window.max.x - margin && b.max.y < window.max.y - margin)
                    break;
            }
            found.reset();
            reach *= 4.0;
        }
    }
    if (!found) return fail(EngineError::message(UserText("Valid hatch boundary not found.")));

    std::vector<HatchLoop> loops;
    HatchLoop outer;
    outer.vertices = straight_vertices(found->outer);
    outer.sources = handles_of(owners, found->sources);
    outer.outer = true;
    const Bounds2 outer_bounds = Bounds2::from_points(found->outer);
    const double outer_area = boundary_area(found->outer);
    loops.push_back(std::move(outer));

    // Closed objects inside the outline, with their exact curves.
    if (store) {
        const double near = 10.0 * eps;
        const double min_area_diff = 1000.0 * std::max(eps1, 1e-6);
        for (const zendral_model::EntityPtr& e : store->iter()) {
            if (!drawing.is_visible(*e) || !may_close(e->kind.id())) continue;
            const Bounds2 b = zendral_model::extents::entity_bounds(drawing, *e, 0);
            if (b.is_empty() || !within_bounds(b, outer_bounds)) continue;
            auto vertices = closed_loop(e->kind);
            if (!vertices) continue;
            double flat_tol = 0.001 * b.width();
            flat_tol = std::isnan(flat_tol) ? eps : std::max(eps, flat_tol);
            const std::vector<Vec2> flat =
                zendral_geom::Polyline{*vertices, true}.tessellate(flat_tol);

            const bool inside = std::all_of(flat.begin(), flat.end(), [&](Vec2 p) {
                if (found->outer.size() >= 3 && zendral_geom::even_odd_contains(found->outer, p))
                    return true;
                return std::any_of(found->outer.begin(), found->outer.end(),
                                   [&](Vec2 v) { return v.dist(p) <= near; });
            });
            if (!inside) continue;
            // The outline itself drawn as one closed object is no island.
            if (std::abs(boundary_area(flat) - outer_area) < min_area_diff) continue;
            // Nor is an object around the pick point.
            if (flat.size() >= 3 && zendral_geom::even_odd_contains(flat, pick)) continue;

            HatchLoop island;
            island.vertices = std::move(*vertices);
            island.sources = {e->handle};
            loops.push_back(std::move(island));
        }
    }

    // Islands the region search traced from open curves and from what block
    // references draw; closed objects came from the scan above.
    for (const zendral_geom::region::Island& isl : found->islands) {
        if (isl.sources.empty()) continue;
        const bool usable = std::all_of(isl.sources.begin(), isl.sources.end(), [&](std::size_t i) {
            if (i >= owners.size()) return false;
            const zendral_model::EntityPtr* e = drawing.entity(owners[i]);
            return e && (is_open_curve(**e) || (*e)->kind.id() == KindId::Insert);
        });
        if (!usable) continue;
        HatchLoop island;
        island.vertices = straight_vertices(isl.boundary);
        island.sources = handles_of(owners, isl.sources);
        loops.push_back(std::move(island));
    }
    return loops;
}

bool same_outline(const HatchLoop& a, const HatchLoop& b) {
    const std::size_t n = a.vertices.size();
    if (n != b.vertices.size()) return false;
    if (n == 0) return true;
    const auto& va = a.vertices;
    const auto& vb = b.vertices;
    for (std::size_t k = 0; k < n; ++k) {
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i) {
            const PolyVertex& p = va[i];
            const PolyVertex& q = vb[(i + k) % n];
            same = p.p.dist(q.p) <= kOutlineTol && std::abs(p.bulge - q.bulge) < kOutlineTol;
        }
        if (same) return true;
    }
    // Backwards: vertex i meets vertex s − i, and the arc leaving vertex i
    // is the one that enters vertex s − i in the other loop, bent the other
    // way.
    for (std::size_t s = 0; s < n; ++s) {
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i) {
            const std::size_t j = (s + n - i) % n;
            const std::size_t before = (j + n - 1) % n;
            same = va[i].p.dist(vb[j].p) <= kOutlineTol &&
                   std::abs(va[i].bulge + vb[before].bulge) < kOutlineTol;
        }
        if (same) return true;
    }
    return false;
}

namespace {

// Kept loops are looked up by their vertex count and the cell of their
// lowest corner in a grid of cells ten times the outline tolerance: a loop
// with the same outline has its corner in the same or a neighbouring cell,
// so each loop is compared with a few loops rather than all kept so far.
struct OutlineKey {
    std::size_t vertices = 0;
    double cx = 0.0;
    double cy = 0.0;
    friend bool operator==(const OutlineKey&, const OutlineKey&) = default;
};

struct OutlineKeyHash {
    std::size_t operator()(const OutlineKey& k) const {
        const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v + 0.0); };
        std::uint64_t h = k.vertices * 0x9E3779B97F4A7C15ull;
        h ^= bits(k.cx) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h ^= bits(k.cy) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

OutlineKey outline_key(const HatchLoop& loop, double dx = 0.0, double dy = 0.0) {
    constexpr double kCell = 10.0 * kOutlineTol;
    zendral_geom::Bounds2 box;
    for (const PolyVertex& v : loop.vertices) box.add(v.p);
    OutlineKey k{loop.vertices.size(), 0.0, 0.0};
    if (box.is_empty()) return k;
    const double cx = std::floor(box.min.x / kCell);
    const double cy = std::floor(box.min.y / kCell);
    if (std::isfinite(cx) && std::isfinite(cy)) {
        k.cx = cx + dx;
        k.cy = cy + dy;
    }
    return k;
}

} // namespace

void dedup_loops(std::vector<HatchLoop>& loops) {
    std::vector<HatchLoop> kept;
    kept.reserve(loops.size());
    std::unordered_map<OutlineKey, std::vector<std::size_t>, OutlineKeyHash> by_key;
    for (HatchLoop& loop : loops) {
        // The first kept loop with the same outline, in kept order.
        std::size_t twin = kept.size();
        for (double dx = -1.0; dx <= 1.0; dx += 1.0) {
            for (double dy = -1.0; dy <= 1.0; dy += 1.0) {
                const auto it = by_key.find(outline_key(loop, dx, dy));
                if (it == by_key.end()) continue;
                for (std::size_t k : it->second) {
                    if (k >= twin) break;
                    if (same_outline(kept[k], loop)) twin = k;
                }
            }
        }
        if (twin == kept.size()) {
            by_key[outline_key(loop)].push_back(kept.size());
            kept.push_back(std::move(loop));
            continue;
        }
        HatchLoop& into = kept[twin];
        for (Handle h : loop.sources)
            if (std::find(into.sources.begin(), into.sources.end(), h) == into.sources.end())
                into.sources.push_back(h);
        into.outer = into.outer || loop.outer;
    }
    loops = std::move(kept);
}

EngineResult<std::vector<Handle>> boundary_at(Session& session, Vec2 pick) {
    auto loops = loops_at(session, pick);
    if (!loops) return fail(loops.error());
    // Either every polyline is added or none is.
    return all_or_nothing(session, [&]() -> EngineResult<std::vector<Handle>> {
        std::vector<Handle> added;
        for (HatchLoop& loop : *loops) {
            zendral_model::LwPolyline pl;
            pl.vertices = std::move(loop.vertices);
            pl.closed = true;
            auto h = session.add_entity(EntityKind{std::move(pl)});
            if (!h) return fail(h.error());
            added.push_back(*h);
        }
        return added;
    });
}

} // namespace zendral_engine::cmd::hatch
