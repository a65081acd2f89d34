#include "zendral_engine/finite.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_model/entity_json.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::finite {

using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityStore;
using zendral_model::Handle;

bool entity_fails(const Drawing& drawing, const Entity& entity) {
    if (!zendral_model::is_finite(entity)) return true;
    const zendral_geom::Bounds2 b = zendral_model::extents::entity_bounds(drawing, entity, 0);
    // An empty box, or one that a NaN keeps from being ordered, is no failure here.
    if (!b.is_valid()) return false;
    return std::isinf(b.min.x) || std::isinf(b.min.y) || std::isinf(b.max.x) || std::isinf(b.max.y);
}

std::optional<Handle> changed_non_finite(const EntityStore* before, const EntityStore& after,
                                         const Drawing& drawing) {
    const auto after_chunks = after.chunk_slices();
    // Sorted, so that a large store costs one allocation here, not one for
    // every chunk.
    std::vector<const void*> old_chunks;
    std::vector<std::pair<const void*, std::span<const zendral_model::EntityPtr>>> before_chunks;
    if (before) {
        before_chunks = before->chunk_slices();
        if (before->size() == after.size() && before_chunks.size() == after_chunks.size()) {
            bool same = true;
            for (std::size_t i = 0; same && i < after_chunks.size(); ++i)
                same = after_chunks[i].first == before_chunks[i].first;
            if (same) return std::nullopt;
        }
        old_chunks.reserve(before_chunks.size());
        for (const auto& [id, entities] : before_chunks) old_chunks.push_back(id);
        std::sort(old_chunks.begin(), old_chunks.end(), std::less<>());
    }
    // A changed chunk keeps the id of the chunk it was copied from, and most
    // of its entities in the same order (the chunk was copied to change or
    // take out a few), so those are recognised by pointer in a short walk
    // along the old chunk; the others are looked for among all its entities,
    // and only the ones that came from elsewhere cost a handle lookup.
    const std::span<const std::uint32_t> after_ids = after.chunk_ids();
    std::vector<const Entity*> old_sorted;
    for (std::size_t i = 0; i < after_chunks.size(); ++i) {
        const auto& [id, entities] = after_chunks[i];
        if (std::binary_search(old_chunks.begin(), old_chunks.end(), id, std::less<>())) continue;
        std::span<const zendral_model::EntityPtr> old;
        if (before) old = before->chunk_entities(after_ids[i]);
        old_sorted.clear();
        std::size_t next = 0;
        for (const zendral_model::EntityPtr& e : entities) {
            bool same = false;
            for (std::size_t k = next; k < old.size() && k < next + 8; ++k) {
                if (old[k].get() != e.get()) continue;
                next = k + 1;
                same = true;
                break;
            }
            if (same) continue;
            if (!old.empty()) {
                if (old_sorted.empty()) {
                    old_sorted.reserve(old.size());
                    for (const zendral_model::EntityPtr& o : old) old_sorted.push_back(o.get());
                    std::sort(old_sorted.begin(), old_sorted.end(), std::less<>());
                }
                if (std::binary_search(old_sorted.begin(), old_sorted.end(), e.get(),
                                       std::less<>()))
                    continue;
            }
            if (before) {
                const zendral_model::EntityPtr* was = before->get(e->handle);
                if (was && was->get() == e.get()) continue;
            }
            if (entity_fails(drawing, *e)) return e->handle;
        }
    }
    return std::nullopt;
}

std::optional<Handle> first_non_finite(const Drawing& before, const Drawing& after) {
    if (auto h = changed_non_finite(&before.model, after.model, after)) return h;

    for (const zendral_model::Layout& layout : after.layouts) {
        const EntityStore* old = nullptr;
        for (const zendral_model::Layout& o : before.layouts) {
            if (zendral_base::utf8::ascii_iequal(o.name, layout.name)) {
                old = &o.entities;
                break;
            }
        }
        if (auto h = changed_non_finite(old, layout.entities, after)) return h;
    }

    for (const auto& [name, block] : after.blocks) {
        const auto old = before.blocks.find(name);
        if (old != before.blocks.end() && old->second == block) continue;
        const EntityStore* old_store =
            old != before.blocks.end() ? &old->second->entities : nullptr;
        if (auto h = changed_non_finite(old_store, block->entities, after)) return h;
    }
    return std::nullopt;
}

} // namespace zendral_engine::finite
