// Keeping associative dimensions on their geometry. The hook knows nothing of
// the command that ran: it compares the drawing from the start of the
// command with the drawing now, entity by entity, and since both share their
// unchanged entities, most comparisons end at a pointer.
#include "zendral_engine/assoc/assoc.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <tbb/parallel_for.h>

#include "cmd/hatch/hatch_assoc.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::assoc {

using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::Vec3;

namespace {

// How far a point may lie from a snap position s and still be on it.
double assoc_point_tol(Vec2 s) {
    return (std::max(std::fabs(s.x), std::fabs(s.y)) + 1.0) * 1e-6;
}

bool assoc_on(Vec2 p, Vec2 s) {
    return (p - s).len() <= assoc_point_tol(s);
}

bool displacement_agrees(Vec2 d, Vec2 d0) {
    return (d - d0).len() <= (d0.len() + 1.0) * 1e-9;
}

constexpr std::array<std::string_view, 6> kAssocPointNames = {"defpt", "text", "p13",
                                                              "p14",   "p15",  "p16"};

bool is_point_name(std::string_view name) {
    return std::find(kAssocPointNames.begin(), kAssocPointNames.end(), name) !=
           kAssocPointNames.end();
}

// Whether the entity behind `h` changed between the two drawings in a way an
// association cares about: erased, or a different payload. New entities and
// changes of the common properties do not count.
bool assoc_entity_changed(const Drawing& before, const Drawing& now, Handle h) {
    const EntityPtr* was = before.entity(h);
    if (was == nullptr) return false;
    const EntityPtr* is = now.entity(h);
    if (is == nullptr) return true;
    if (*was == *is) return false;
    return (*was)->kind != (*is)->kind;
}

// Whether the tie held when the command started: the dimension point lay on
// its snap then, or the snap did not resolve then (new geometry).
bool held_before(const DimAssoc& a, const Dimension& ref, const Drawing& before) {
    const std::optional<Vec2> was = snap_point(before, a);
    if (!was) return true;
    const Vec3* p = ref.point(a.point);
    return p != nullptr && assoc_on(p->xy(), *was);
}

const DimAssoc* tie_of(const Dimension& dim, std::string_view point) {
    for (const DimAssoc& a : dim.assoc)
        if (a.point == point) return &a;
    return nullptr;
}

bool needs_recompute(const Dimension& dim, const Drawing& before, const Drawing& now) {
    for (const DimAssoc& a : dim.assoc) {
        if (assoc_entity_changed(before, now, a.handle)) return true;
        if (const auto* x = std::get_if<AssocSnap::Intersection>(&a.snap.v))
            if (assoc_entity_changed(before, now, x->other)) return true;
    }
    return false;
}

} // namespace

Vec3* def_point_mut(Dimension& dim, std::string_view name) {
    if (name == "text") return nullptr;
    return dim.point(name);
}

zendral_geom::Arc arc_geom(const zendral_model::Arc& a) {
    return {a.center.xy(), std::fabs(a.radius), zendral_geom::norm_angle(a.start),
            zendral_geom::norm_angle(a.end)};
}

std::optional<Vec2> snap_point(const Drawing& d, const DimAssoc& a) {
    const EntityPtr* e = d.entity(a.handle);
    if (e == nullptr) return std::nullopt;
    const zendral_model::EntityKind* other = nullptr;
    if (const auto* x = std::get_if<AssocSnap::Intersection>(&a.snap.v)) {
        const EntityPtr* o = d.entity(x->other);
        if (o == nullptr) return std::nullopt;
        other = &(*o)->kind;
    }
    return a.snap.point_on((*e)->kind, other);
}

Dimension recompute(const Dimension& current, const Dimension* old, const Drawing& before,
                    const Drawing& now) {
    Dimension out = current;
    const Dimension& ref = old != nullptr ? *old : current;

    // Keep the ties that still hold: the point was on its snap before the
    // command (a point the user dragged away is detached), and the snap
    // still resolves now.
    std::vector<DimAssoc> kept;
    std::vector<Vec2> now_at; // the snap position of each kept tie
    for (const DimAssoc& a : current.assoc) {
        if (!is_point_name(a.point)) continue;
        if (!held_before(a, ref, before)) {
            // A command that renumbered the points of the geometry rewrote
            // the tie; the tie the dimension had then says whether the
            // point was on its snap.
            const DimAssoc* then = old != nullptr ? tie_of(*old, a.point) : nullptr;
            if (then == nullptr || *then == a || !snap_point(before, *then) ||
                !held_before(*then, ref, before))
                continue;
        }
        const std::optional<Vec2> at = snap_point(now, a);
        if (!at) continue;
        kept.push_back(a);
        now_at.push_back(*at);
    }
    out.assoc = kept;

    // How far each tied point has to go.
    std::vector<Vec2> moves;
    std::vector<std::string_view> moved;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        moves.push_back(now_at[i] - current.point(kept[i].point)->xy());
        moved.push_back(kept[i].point);
    }

    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (Vec3* p = def_point_mut(out, kept[i].point)) {
            p->x = now_at[i].x;
            p->y = now_at[i].y;
        }
    }

    // When every tie moved by the same vector the whole dimension moved
    // with its geometry: the untied points follow, so it keeps its shape.
    // Points whose meaning is fixed by the kind stay (an ordinate's origin,
    // a linear dimension's untied extension origin).
    if (!moves.empty()) {
        const Vec2 d0 = moves.front();
        const bool rigid = std::all_of(moves.begin(), moves.end(),
                                       [&](Vec2 d) { return displacement_agrees(d, d0); });
        if (rigid && d0.len() > 0.0) {
            const auto tied = [&](std::string_view n) {
                return std::find(moved.begin(), moved.end(), n) != moved.end();
            };
            const auto shift = [&](Vec3& p) {
                p.x += d0.x;
                p.y += d0.y;
            };
            const auto& k = current.kind.v;
            const bool ordinate = std::holds_alternative<zendral_model::DimKind::Ordinate>(k);
            const bool straight = std::holds_alternative<zendral_model::DimKind::Linear>(k) ||
                                  std::holds_alternative<zendral_model::DimKind::Aligned>(k);
            if (!tied("defpt") && !ordinate) shift(out.defpt);
            if (!tied("p13") && !straight) shift(out.p13);
            if (!tied("p14") && !straight) shift(out.p14);
            if (!tied("p15")) shift(out.p15);
            if (!tied("p16")) shift(out.p16);
            shift(out.textMid);
        }
    }

    // The graphics block shows the old state; it is drawn again from the points.
    if (!(out == current)) out.block.reset();
    return out;
}

std::size_t update(DrawingPtr& doc, const Drawing& before) {
    if (!doc) return 0;
    std::vector<EntityPtr> all;
    for (const EntityPtr& e : doc->model) all.push_back(e);
    for (const zendral_model::Layout& l : doc->layouts)
        for (const EntityPtr& e : l.entities) all.push_back(e);
    return update(doc, before, all);
}

std::size_t update(DrawingPtr& doc, const Drawing& before, std::span<const EntityPtr> candidates) {
    if (!doc) return 0;
    const Drawing& now = *doc;
    std::vector<std::pair<Handle, Dimension>> queued;

    for (const EntityPtr& e : candidates) {
        const Dimension* dim = e->kind.get<Dimension>();
        if (dim == nullptr || dim->assoc.empty()) continue;
        if (!needs_recompute(*dim, before, now)) continue;
        const Dimension* old = nullptr;
        if (const EntityPtr* was = before.entity(e->handle)) old = (*was)->kind.get<Dimension>();
        Dimension next = recompute(*dim, old, before, now);
        if (!(next == *dim)) queued.emplace_back(e->handle, std::move(next));
    }

    if (queued.empty()) return 0;
    Drawing& d = zendral_model::make_mut(doc);
    for (auto& [h, dim] : queued) {
        // A dimension that cannot be rewritten keeps its state; the others
        // still follow.
        (void)d.modify_entity(h, [&](Entity& e) {
            if (Dimension* target = e.kind.get<Dimension>()) *target = std::move(dim);
        });
    }
    return queued.size();
}

namespace {

bool follows_others(const Entity& e) {
    if (const Dimension* dim = e.kind.get<Dimension>()) return !dim->assoc.empty();
    if (const zendral_model::Hatch* hatch = e.kind.get<zendral_model::Hatch>()) {
        return hatch->associative &&
               std::any_of(hatch->loops.begin(), hatch->loops.end(),
                           [](const zendral_model::HatchLoop& l) { return !l.sources.empty(); });
    }
    return false;
}

// The followers of one space, by the chunk that holds them, sorted by the
// chunk's identity. The store copy keeps those chunks alive and unchanged (a
// holder that changes a shared chunk copies it first), so that no other
// chunk can take the identity of one of them while it is a key here.
struct SpaceFollowers {
    zendral_model::EntityStore store;
    std::vector<std::pair<const void*, std::vector<EntityPtr>>> by_chunk;
};

// Model space under the empty name, then the layouts by name.
using FollowerIndex = std::map<std::string, SpaceFollowers, std::less<>>;

} // namespace

std::vector<EntityPtr> followers(const Drawing& drawing) {
    // Each space's entry is brought up to date in place: assigning the store
    // touches only the chunk and index pointers that differ from the ones the
    // entry holds, where a fresh copy would take and let go of every one of
    // them on every command.
    thread_local FollowerIndex last;
    std::vector<const std::string*> seen;
    std::vector<EntityPtr> out;
    const auto visit = [&](const std::string& name, const zendral_model::EntityStore& store) {
        const auto [at_name, new_space] = last.try_emplace(name);
        SpaceFollowers& entry = at_name->second;
        seen.push_back(&at_name->first);
        const auto& kept = entry.by_chunk;
        const auto known_as = [&](const void* chunk) -> const std::vector<EntityPtr>* {
            const auto it =
                std::lower_bound(kept.begin(), kept.end(), chunk,
                                 [](const auto& e, const void* c) { return e.first < c; });
            return it != kept.end() && it->first == chunk ? &it->second : nullptr;
        };
        // The chunks of the last store by id, gathered only when a chunk is
        // met that the last call did not see: a changed chunk keeps the id of
        // the chunk it was copied from and most of its entities in order.
        std::vector<std::pair<std::uint32_t, std::size_t>> old_by_id;
        std::vector<std::pair<const void*, std::span<const EntityPtr>>> old_slices;
        bool old_gathered = new_space;
        const auto old_of_id = [&](std::uint32_t id) -> std::size_t {
            if (!old_gathered) {
                old_gathered = true;
                old_slices = entry.store.chunk_slices();
                const auto ids = entry.store.chunk_ids();
                old_by_id.reserve(ids.size());
                for (std::size_t i = 0; i < ids.size(); ++i) old_by_id.emplace_back(ids[i], i);
                std::sort(old_by_id.begin(), old_by_id.end());
            }
            const auto at =
                std::lower_bound(old_by_id.begin(), old_by_id.end(), std::pair{id, std::size_t{0}});
            return at != old_by_id.end() && at->first == id ? at->second : old_slices.size();
        };

        const auto slices = store.chunk_slices();
        const auto ids = store.chunk_ids();
        // The old chunks are gathered before the chunks are looked into side
        // by side, where one of them is new.
        for (const auto& [chunk, entities] : slices) {
            if (known_as(chunk) == nullptr) {
                (void)old_of_id(0);
                break;
            }
        }
        std::vector<std::pair<const void*, std::vector<EntityPtr>>> by_chunk(slices.size());
        const auto look_into = [&](std::size_t c) {
            const auto& [chunk, entities] = slices[c];
            std::vector<EntityPtr> found;
            if (const auto* known = known_as(chunk)) {
                found = *known;
            } else {
                // An entity the walk along the old chunk of the same id
                // meets again is the very same entity, and follows others as
                // it did there; only the others are looked into.
                std::span<const EntityPtr> old;
                const std::vector<EntityPtr>* old_found = nullptr;
                if (const std::size_t at = old_of_id(ids[c]); at < old_slices.size()) {
                    old_found = known_as(old_slices[at].first);
                    if (old_found) old = old_slices[at].second;
                }
                // The old chunk's followers are in its order: one merge marks them.
                // Should one be missed, nothing is taken from the old chunk.
                std::vector<bool> old_follows(old.size(), false);
                if (old_found) {
                    std::size_t f = 0;
                    for (std::size_t k = 0; k < old.size() && f < old_found->size(); ++k) {
                        if (old[k].get() != (*old_found)[f].get()) continue;
                        old_follows[k] = true;
                        ++f;
                    }
                    if (f < old_found->size()) old = {};
                }
                std::size_t next = 0;
                for (const EntityPtr& e : entities) {
                    std::optional<bool> same;
                    for (std::size_t k = next; k < old.size() && k < next + 8; ++k) {
                        if (old[k].get() != e.get()) continue;
                        next = k + 1;
                        same = old_follows[k];
                        break;
                    }
                    if (same ? *same : follows_others(*e)) found.push_back(e);
                }
            }
            by_chunk[c] = {chunk, std::move(found)};
        };
        // A space of many changed chunks (all of it moved) is looked into on
        // every core; the followers are then taken in the space's order.
        if (store.size() < 16384) {
            for (std::size_t c = 0; c < slices.size(); ++c) look_into(c);
        } else {
            tbb::parallel_for(std::size_t{0}, slices.size(), look_into);
        }
        for (const auto& [chunk, found] : by_chunk) out.insert(out.end(), found.begin(), found.end());
        std::sort(by_chunk.begin(), by_chunk.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        // The old store goes only now: the walk above read its chunks.
        entry.store = store;
        entry.by_chunk = std::move(by_chunk);
    };
    visit(std::string(), drawing.model);
    for (const zendral_model::Layout& l : drawing.layouts) visit(l.name, l.entities);
    // Spaces gone from the drawing let go of their chunks.
    std::erase_if(last, [&](const auto& kv) {
        return std::find(seen.begin(), seen.end(), &kv.first) == seen.end();
    });
    return out;
}

void after_command(Session& s, const DrawingPtr* before, std::optional<std::uint64_t> only_doc) {
    if (before == nullptr || !*before) return;
    if (!s.has_document()) return;
    DocState& doc = s.docs[s.current];
    if (only_doc && doc.id != *only_doc) return;
    if (doc.drawing == *before) return;
    // Only the entities that follow others can have to change; finding them
    // looks at the chunks the command changed, not at every entity.
    const std::vector<EntityPtr> candidates = followers(*doc.drawing);
    if (candidates.empty()) return;
    update(doc.drawing, **before, candidates);
    // Then the associative hatches, against the same snapshot; each message
    // (an association dropped, and why) is one line of the history.
    for (std::string& line : cmd::hatch::assoc::update(doc.drawing, **before, candidates))
        s.echo(std::move(line));
}

} // namespace zendral_engine::assoc
