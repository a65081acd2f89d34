// Associative hatch upkeep. Like the dimension upkeep beside it, the pass
// knows nothing of the command that ran: it compares the drawing from the
// start of the command with the drawing now. Unchanged entities are shared
// between the two, so for almost every hatch the test ends at a pointer.
#include "cmd/hatch/hatch_assoc.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_engine/cmd/hatch/hatch.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/region.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::cmd::hatch::assoc {

using zendral_geom::Bounds2;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::Handle;
using zendral_model::Hatch;
using zendral_model::HatchLoop;

namespace {

// A loop follows at most this many objects, and one pass checks at most
// this many new hatches against their objects; past that the work would grow
// without bound on a hostile drawing.
constexpr std::size_t kHatchAssocMaxSources = 4096;
constexpr std::size_t kHatchAssocMaxVerified = 1000;
// Matching edited loops in any order costs the product of the two counts.
constexpr double kHatchAssocMaxPairs = 4'000'000.0;

bool hatch_assoc_is_hatch(const Entity& e) {
    return e.kind.get<Hatch>() != nullptr;
}

// The loop's objects that still exist and may bound it, in order. A hatch
// never bounds another hatch.
std::vector<const Entity*> hatch_assoc_live_sources(const Drawing& d, const HatchLoop& loop) {
    std::vector<const Entity*> out;
    for (const Handle h : loop.sources) {
        if (out.size() == kHatchAssocMaxSources) break;
        const EntityPtr* e = d.entity(h);
        if (e == nullptr || hatch_assoc_is_hatch(**e)) continue;
        out.push_back(e->get());
    }
    return out;
}

std::vector<Handle> hatch_assoc_live_handles(const Drawing& d, const HatchLoop& loop) {
    std::vector<Handle> out;
    for (const Entity* e : hatch_assoc_live_sources(d, loop)) out.push_back(e->handle);
    return out;
}

Bounds2 hatch_assoc_extent(const Drawing& d, const std::vector<const Entity*>& sources) {
    Bounds2 b;
    for (const Entity* e : sources) b.merge(zendral_model::extents::entity_bounds(d, *e, 0));
    return b;
}

// The same objects measured in another drawing; those missing there are
// skipped.
Bounds2 hatch_assoc_extent_in(const Drawing& d, const std::vector<const Entity*>& sources) {
    Bounds2 b;
    for (const Entity* e : sources) {
        if (const EntityPtr* there = d.entity(e->handle))
            b.merge(zendral_model::extents::entity_bounds(d, **there, 0));
    }
    return b;
}

// A point of the former extent carried to the same relative place in the
// current one; an axis without size (or a current size that overflowed) is
// shifted instead.
double hatch_assoc_map_axis(double p, double from_min, double from_size, double to_min,
                            double to_size) {
    if (from_size > 1e-12 && std::isfinite(to_size))
        return (p - from_min) / from_size * to_size + to_min;
    return p + (to_min - from_min);
}

std::vector<PolyVertex> hatch_assoc_vertices(const std::vector<Vec2>& points) {
    std::vector<PolyVertex> out;
    out.reserve(points.size());
    for (const Vec2 p : points) out.push_back(PolyVertex::make(p));
    return out;
}

bool hatch_assoc_same_loops_in_place(const std::vector<HatchLoop>& now,
                                     const std::vector<HatchLoop>& was) {
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i].vertices != was[i].vertices) return false;
    return true;
}

// Every current loop is one of the former loops, in any order.
bool hatch_assoc_loops_found_in(const std::vector<HatchLoop>& now,
                                const std::vector<HatchLoop>& was) {
    return std::all_of(now.begin(), now.end(), [&](const HatchLoop& l) {
        return std::any_of(was.begin(), was.end(),
                           [&](const HatchLoop& w) { return w.vertices == l.vertices; });
    });
}

// Whether the loops the command left are the loops the hatch had: an edit
// of the outline itself unties the hatch from its objects.
bool hatch_assoc_loops_kept(const std::vector<HatchLoop>& now, const std::vector<HatchLoop>& was) {
    if (now.size() == was.size()) return hatch_assoc_same_loops_in_place(now, was);
    if (static_cast<double>(now.size()) * static_cast<double>(was.size()) > kHatchAssocMaxPairs)
        return false;
    return hatch_assoc_loops_found_in(now, was);
}

// A hatch that is new since the snapshot keeps its association only where
// its loops are what its objects give now.
bool hatch_assoc_matches_objects(const Drawing& now, const Hatch& hatch) {
    for (const HatchLoop& loop : hatch.loops) {
        if (loop.sources.empty()) continue;
        auto found = refill(now, now, loop);
        if (!found || !same_shape(*found, loop.vertices)) return false;
    }
    return true;
}

Hatch hatch_assoc_untied(const Hatch& hatch) {
    Hatch out = hatch;
    out.associative = false;
    for (HatchLoop& l : out.loops) l.sources.clear();
    return out;
}

// Whether one of the hatch's objects changed since `before`: erased, or a
// different payload (its common properties do not count). Objects that are
// new, or were never there, change nothing.
bool hatch_assoc_boundary_changed(const Hatch& hatch, const Drawing& before, const Drawing& now) {
    for (const HatchLoop& loop : hatch.loops) {
        for (const Handle h : loop.sources) {
            const EntityPtr* was = before.entity(h);
            if (was == nullptr) continue;
            const EntityPtr* is = now.entity(h);
            if (is == nullptr) return true;
            if (*was != *is && (*was)->kind != (*is)->kind) return true;
        }
    }
    return false;
}

struct HatchAssocChange {
    Handle handle;
    Hatch hatch;
};

// The loops found again from the objects that changed; the message when the
// hatch has to let go of them.
struct HatchAssocRebuilt {
    std::optional<Hatch> hatch; // none: nothing to record
    std::optional<std::string> message;
};

HatchAssocRebuilt hatch_assoc_rebuild(Handle handle, const Hatch& hatch, const Drawing& old,
                                      const Drawing& now) {
    std::vector<HatchLoop> loops;
    std::optional<const char*> lost;
    for (const HatchLoop& loop : hatch.loops) {
        if (loop.sources.empty()) {
            loops.push_back(loop);
            continue;
        }
        auto found = refill(old, now, loop);
        if (found) {
            loops.push_back(
                HatchLoop{std::move(*found), loop.outer, hatch_assoc_live_handles(now, loop)});
            continue;
        }
        // An island whose objects are all gone leaves the hatch.
        if (found.error() == RefillError::Erased && !loop.outer) continue;
        lost = found.error() == RefillError::Erased ? "was erased" : "no longer encloses an area";
        break;
    }
    // A hatch whose loops are all islands (as some files mark them) would be
    // left with nothing to fill: that is its boundary erased, not an island.
    if (!lost && loops.empty() && !hatch.loops.empty()) lost = "was erased";
    if (lost) {
        return {hatch_assoc_untied(hatch), "Hatch " + handle.hex() + ": its boundary " + *lost +
                                               "; the hatch is no longer associative."};
    }
    Hatch out = hatch;
    out.loops = std::move(loops);
    if (out == hatch) return {};
    return {std::move(out), std::nullopt};
}

} // namespace

zendral_base::Result<std::vector<PolyVertex>, RefillError>
refill(const Drawing& old, const Drawing& current, const HatchLoop& loop) {
    const std::vector<const Entity*> sources = hatch_assoc_live_sources(current, loop);
    if (sources.empty()) return zendral_base::fail(RefillError::Erased);

    if (sources.size() == 1) {
        if (auto closed = closed_loop(sources.front()->kind)) return std::move(*closed);
    }

    const Bounds2 extent = hatch_assoc_extent(current, sources);
    if (extent.is_empty()) return zendral_base::fail(RefillError::NoArea);
    const double size = extent.width() + extent.height();
    // Objects spread past the range of doubles give no usable tolerances.
    if (!std::isfinite(size)) return zendral_base::fail(RefillError::NoArea);

    std::vector<std::vector<Vec2>> segments;
    const double flatten = std::max(size, 1e-9) / 20000.0;
    for (const Entity* e : sources) {
        for (auto& poly : object_polys(current, *e, extent, flatten))
            segments.push_back(std::move(poly));
    }
    const double join = std::max(size * 1e-9, 1e-9);
    const double gap = gap_tolerance(current);

    std::optional<std::vector<Vec2>> found;
    if (loop.outer) {
        // The loop's inside, carried along with its objects, picks the face
        // of their outlines the hatch was filling.
        Bounds2 former = hatch_assoc_extent_in(old, sources);
        if (former.is_empty()) former = extent;
        const double scale = std::max(former.width() + former.height(), 1e-9);
        const zendral_geom::Polyline outline_then{loop.vertices, true};
        const auto inside =
            zendral_geom::region::interior_point(outline_then.tessellate(scale / 20000.0));
        if (inside) {
            const Vec2 at{hatch_assoc_map_axis(inside->x, former.min.x, former.width(),
                                               extent.min.x, extent.width()),
                          hatch_assoc_map_axis(inside->y, former.min.y, former.height(),
                                               extent.min.y, extent.height())};
            found = zendral_geom::region::enclosing_loop_gap(segments, at, join, gap);
        }
    }
    if (!found) found = zendral_geom::region::outline(segments, join, gap);
    if (!found) return zendral_base::fail(RefillError::NoArea);
    return hatch_assoc_vertices(*found);
}

std::vector<std::string> update(std::shared_ptr<const Drawing>& drawing, const Drawing& before) {
    if (!drawing) return {};
    std::vector<EntityPtr> all;
    for (const EntityPtr& e : drawing->model) all.push_back(e);
    for (const zendral_model::Layout& l : drawing->layouts)
        for (const EntityPtr& e : l.entities) all.push_back(e);
    return update(drawing, before, all);
}

std::vector<std::string> update(std::shared_ptr<const Drawing>& drawing, const Drawing& before,
                                std::span<const EntityPtr> candidates) {
    std::vector<std::string> messages;
    if (!drawing) return messages;
    const Drawing& now = *drawing;
    std::vector<HatchAssocChange> changes;
    std::size_t verified = 0; // new hatches checked against their objects

    for (const EntityPtr& e : candidates) {
        const Hatch* hatch = e->kind.get<Hatch>();
        if (hatch == nullptr || !hatch->associative) continue;
        if (std::none_of(hatch->loops.begin(), hatch->loops.end(),
                         [](const HatchLoop& l) { return !l.sources.empty(); }))
            continue;

        const EntityPtr* was = before.entity(e->handle);
        const Hatch* former = was != nullptr ? (*was)->kind.get<Hatch>() : nullptr;

        // A command that replaced the objects (a break into pieces, a join
        // into one polyline) names the new ones in the loops; the objects
        // the hatch had before tell that its boundary changed.
        if (hatch_assoc_boundary_changed(*hatch, before, now) ||
            (former != nullptr && hatch_assoc_boundary_changed(*former, before, now))) {
            HatchAssocRebuilt r =
                hatch_assoc_rebuild(e->handle, *hatch, former != nullptr ? before : now, now);
            if (r.hatch) changes.push_back({e->handle, std::move(*r.hatch)});
            if (r.message) messages.push_back(std::move(*r.message));
            continue;
        }

        if (was != nullptr && *was == e) continue;
        bool keep = true;
        if (former != nullptr) {
            keep = hatch_assoc_loops_kept(hatch->loops, former->loops);
        } else {
            // Pasted, inserted or made by the command: it keeps its
            // association only when its objects really give its loops.
            ++verified;
            keep =
                verified <= kHatchAssocMaxVerified && hatch_assoc_matches_objects(now, *hatch);
        }
        if (!keep) changes.push_back({e->handle, hatch_assoc_untied(*hatch)});
    }

    if (changes.empty()) return messages;
    Drawing& d = zendral_model::make_mut(drawing);
    for (HatchAssocChange& c : changes) {
        // An entity that can no longer take the change is passed over.
        (void)d.modify_entity(c.handle, [&](Entity& target) {
            if (Hatch* h = target.kind.get<Hatch>()) *h = std::move(c.hatch);
        });
    }
    return messages;
}

} // namespace zendral_engine::cmd::hatch::assoc
