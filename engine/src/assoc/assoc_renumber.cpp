// Renumbered points: a command that rebuilds a polyline, or replaces an
// entity by others, says where each former point went, and the ties that
// named those points follow before the upkeep compares the drawings. The
// upkeep alone could not tell a vertex that moved to another number from a
// vertex that was removed: both look like a changed polyline.
#include <algorithm>
#include <cmath>
#include <utility>

#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/hatch.hpp"

namespace zendral_engine::assoc {

using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::EntityPtr;
using zendral_model::Hatch;
using zendral_model::HatchLoop;
using zendral_model::LwPolyline;

namespace {

// The same tolerance as the upkeep's: a dimension point on its snap.
bool renumber_on(Vec2 p, Vec2 s) {
    return (p - s).len() <= (std::max(std::fabs(s.x), std::fabs(s.y)) + 1.0) * 1e-6;
}

const Renumbering* renumber_find(std::span<const Renumbering> changes, Handle h) {
    for (const Renumbering& r : changes)
        if (r.from == h) return &r;
    return nullptr;
}

// Which former point a snap names, when it names one by its place.
std::optional<std::size_t> renumber_point_of(const Renumbering& r, const AssocSnap& snap) {
    if (r.points.empty()) return std::nullopt;
    if (std::holds_alternative<AssocSnap::Start>(snap.v)) return 0;
    if (std::holds_alternative<AssocSnap::End>(snap.v)) return r.points.size() - 1;
    if (const auto* v = std::get_if<AssocSnap::Vertex>(&snap.v); v && r.polyline) {
        if (v->index < r.points.size()) return static_cast<std::size_t>(v->index);
    }
    return std::nullopt;
}

// The vertex count of a polyline now; none for any other entity.
std::optional<std::size_t> renumber_vertex_count(const Drawing& d, Handle h) {
    const EntityPtr* e = d.entity(h);
    if (e == nullptr) return std::nullopt;
    const auto* pl = (*e)->kind.get<LwPolyline>();
    if (pl == nullptr) return std::nullopt;
    return pl->vertices.size();
}

// A start or end tie that still names the first or last vertex of the same
// polyline keeps its form.
AssocSnap renumber_snap(const Drawing& d, const Renumbering& r, const AssocSnap& was,
                        const PointHome& home) {
    if (home.handle == r.from) {
        if (const auto* v = std::get_if<AssocSnap::Vertex>(&home.snap.v)) {
            if (std::holds_alternative<AssocSnap::Start>(was.v) && v->index == 0) return was;
            const std::optional<std::size_t> n = renumber_vertex_count(d, r.from);
            if (std::holds_alternative<AssocSnap::End>(was.v) && n && *n > 0 && v->index == *n - 1)
                return was;
        }
    }
    return home.snap;
}

// The dimension with its ties rewritten; none when nothing changes.
std::optional<Dimension> renumber_dimension(const Drawing& d, const Dimension& dim,
                                            std::span<const Renumbering> changes) {
    std::vector<DimAssoc> ties;
    bool changed = false;
    for (const DimAssoc& a : dim.assoc) {
        const Renumbering* r = renumber_find(changes, a.handle);
        const std::optional<std::size_t> at = r ? renumber_point_of(*r, a.snap) : std::nullopt;
        const zendral_model::Vec3* p = dim.point(a.point);
        // A point the user had moved off its snap is no longer tied to it;
        // the upkeep drops that tie as it would have without the command.
        if (!at || p == nullptr || !renumber_on(p->xy(), r->points[*at].was)) {
            ties.push_back(a);
            continue;
        }
        changed = true;
        const std::optional<PointHome>& home = r->points[*at].now;
        if (!home) continue;
        ties.push_back(DimAssoc{a.point, home->handle, renumber_snap(d, *r, a.snap, *home)});
    }
    if (!changed || ties == dim.assoc) return std::nullopt;
    Dimension out = dim;
    out.assoc = std::move(ties);
    // As after any change the upkeep makes: drawn again from the points.
    out.block.reset();
    return out;
}

// The hatch with loops that name the outline of replaced entities; none
// when no loop named one.
std::optional<Hatch> renumber_hatch(const Hatch& hatch, std::span<const Renumbering> changes) {
    Hatch out = hatch;
    bool changed = false;
    for (HatchLoop& loop : out.loops) {
        std::vector<Handle> sources;
        const auto add = [&](Handle h) {
            if (std::find(sources.begin(), sources.end(), h) == sources.end()) sources.push_back(h);
        };
        for (const Handle h : loop.sources) {
            const Renumbering* r = renumber_find(changes, h);
            if (r == nullptr || r->outline.empty()) {
                add(h);
                continue;
            }
            changed = true;
            for (const Handle now : r->outline) add(now);
        }
        loop.sources = std::move(sources);
    }
    if (!changed) return std::nullopt;
    return out;
}

} // namespace

Renumbering renumbering_of(Handle from, const EntityKind& was) {
    Renumbering r;
    r.from = from;
    if (const auto* pl = was.get<LwPolyline>()) {
        r.polyline = true;
        for (const zendral_geom::PolyVertex& v : pl->vertices) r.points.push_back({v.p, {}});
        return r;
    }
    if (was.get<zendral_model::Line>() || was.get<zendral_model::Arc>()) {
        for (const AssocSnap& s : {AssocSnap{AssocSnap::Start{}}, AssocSnap{AssocSnap::End{}}}) {
            if (const std::optional<Vec2> p = s.point_on(was)) r.points.push_back({*p, {}});
        }
        if (r.points.size() != 2) r.points.clear();
    }
    return r;
}

Renumbering renumbering_by_origin(Handle from, const EntityKind& was,
                                  const std::vector<std::optional<std::size_t>>& origin) {
    Renumbering r = renumbering_of(from, was);
    for (std::size_t i = origin.size(); i-- > 0;) {
        // Walking back leaves each former vertex at its first place.
        if (origin[i] && *origin[i] < r.points.size())
            r.points[*origin[i]].now = PointHome{from, AssocSnap{AssocSnap::Vertex{i}}};
    }
    return r;
}

Renumbering renumbering_onto(const Drawing& d, Handle from, const EntityKind& was,
                             std::span<const Handle> pieces) {
    Renumbering r = renumbering_of(from, was);
    r.outline.assign(pieces.begin(), pieces.end());
    // The places a piece offers, in order.
    std::vector<std::pair<PointHome, Vec2>> places;
    for (const Handle h : pieces) {
        const EntityPtr* e = d.entity(h);
        if (e == nullptr) continue;
        const Renumbering own = renumbering_of(h, (*e)->kind);
        for (std::size_t i = 0; i < own.points.size(); ++i) {
            const AssocSnap snap = own.polyline ? AssocSnap{AssocSnap::Vertex{i}}
                                   : i == 0     ? AssocSnap{AssocSnap::Start{}}
                                                : AssocSnap{AssocSnap::End{}};
            places.emplace_back(PointHome{h, snap}, own.points[i].was);
        }
    }
    for (Renumbering::Point& p : r.points) {
        // Cut points are computed along the segments, so a vertex the cut
        // left in place may differ from its piece's copy in the last digits.
        const double tol = (std::max(std::fabs(p.was.x), std::fabs(p.was.y)) + 1.0) * 1e-9;
        for (const auto& [home, at] : places) {
            if (at.dist(p.was) > tol) continue;
            p.now = home;
            break;
        }
    }
    return r;
}

std::size_t renumber(Drawing& d, std::span<const Renumbering> changes) {
    if (changes.empty()) return 0;
    std::vector<std::pair<Handle, EntityKind>> queued;
    const auto scan = [&](const zendral_model::EntityStore& store) {
        for (const EntityPtr& e : store) {
            if (const Dimension* dim = e->kind.get<Dimension>(); dim && !dim->assoc.empty()) {
                if (std::optional<Dimension> next = renumber_dimension(d, *dim, changes))
                    queued.emplace_back(
                        e->handle, EntityKind{zendral_model::Boxed<Dimension>(std::move(*next))});
            } else if (const Hatch* hatch = e->kind.get<Hatch>(); hatch && hatch->associative) {
                if (std::optional<Hatch> next = renumber_hatch(*hatch, changes))
                    queued.emplace_back(e->handle,
                                        EntityKind{zendral_model::Boxed<Hatch>(std::move(*next))});
            }
        }
    };
    scan(d.model);
    for (const zendral_model::Layout& l : d.layouts) scan(l.entities);

    for (auto& [h, kind] : queued) {
        // An entity that cannot take the change keeps its ties; the upkeep
        // still judges them.
        (void)d.modify_entity(h, [&](Entity& e) { e.kind = std::move(kind); });
    }
    return queued.size();
}

} // namespace zendral_engine::assoc
