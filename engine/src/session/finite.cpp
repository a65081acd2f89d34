#include "zendral_engine/session/finite.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "zendral_base/utf8.hpp"
#include "zendral_model/entity_json.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::finite {

using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityStore;
using zendral_model::Handle;

namespace {

// A set of entity pointers in one open-addressed array: the entities that
// left their chunks can be a hundred thousand, and hashing them costs less
// than sorting them.
class PointerSet {
  public:
    explicit PointerSet(std::span<const Entity* const> items)
        : bits_(static_cast<unsigned>(std::bit_width(items.size() * 2 + 1))),
          slots_(std::size_t{1} << bits_) {
        const std::size_t mask = slots_.size() - 1;
        for (const Entity* p : items) {
            std::size_t i = home(p);
            while (slots_[i] != nullptr && slots_[i] != p) i = (i + 1) & mask;
            slots_[i] = p;
        }
    }
    bool contains(const Entity* p) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = home(p); slots_[i] != nullptr; i = (i + 1) & mask)
            if (slots_[i] == p) return true;
        return false;
    }

  private:
    std::size_t home(const Entity* p) const {
        const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }
    unsigned bits_;
    std::vector<const Entity*> slots_; // null is a free slot
};

} // namespace

bool entity_fails(const Drawing& drawing, const Entity& entity) {
    if (!zendral_model::is_finite(entity)) return true;
    // A line that is not annotative shows the box of its two ends, finite
    // once its numbers are: a move of a million lines measures none of them.
    if (entity.kind.id() == zendral_model::KindId::Line && entity.common.annoScales.empty())
        return false;
    const zendral_geom::Bounds2 b = zendral_model::extents::entity_bounds(drawing, entity, 0);
    // An empty box, or one that a NaN keeps from being ordered, is no failure here.
    if (!b.is_valid()) return false;
    return std::isinf(b.min.x) || std::isinf(b.min.y) || std::isinf(b.max.x) || std::isinf(b.max.y);
}

bool stands_alone(const Entity& entity) {
    if (!entity.common.annoScales.empty()) return false;
    switch (entity.kind.id()) {
    case zendral_model::KindId::Insert:
    case zendral_model::KindId::Dimension:
    case zendral_model::KindId::MLeader:
    case zendral_model::KindId::Table:
    case zendral_model::KindId::Tolerance:
        return false;
    default:
        return true;
    }
}

namespace {

// Whether two stores hold the very same chunks in the same order.
bool same_chunks(const EntityStore& a, const EntityStore& b) {
    if (a.size() != b.size()) return false;
    const auto sa = a.chunk_slices();
    const auto sb = b.chunk_slices();
    return std::equal(sa.begin(), sa.end(), sb.begin(), sb.end(),
                      [](const auto& x, const auto& y) { return x.first == y.first; });
}

// The store of `before` that `after_store` is checked against: the one the
// space held, or what a command checked as it made the space anew from it.
const EntityStore* baseline(const EntityStore* old, const Drawing& after,
                            const EntityStore& after_store, const Checked* checked) {
    if (checked == nullptr || old == nullptr) return old;
    if (after.space(checked->space) != &after_store) return old;
    return same_chunks(checked->source, *old) ? &checked->made : old;
}

// The first of entities[from..] that fails, looked for on every core; the
// size when none does.
std::size_t first_failing(std::span<const Entity* const> entities, std::size_t from,
                          const Drawing& drawing) {
    std::atomic<std::size_t> first{entities.size()};
    tbb::parallel_for(tbb::blocked_range<std::size_t>(from, entities.size(), 2048),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t i = r.begin(); i != r.end(); ++i) {
                              // A failure found earlier in the store settles it.
                              if (i >= first.load(std::memory_order_relaxed)) return;
                              if (!entity_fails(drawing, *entities[i])) continue;
                              std::size_t seen = first.load(std::memory_order_relaxed);
                              while (i < seen && !first.compare_exchange_weak(seen, i)) {
                              }
                              return;
                          }
                      });
    return first.load();
}

// The lists `member` of the parts, one after another. A large store's are
// copied side by side, each to its place: a move of a million objects has a
// million to join, and the fresh pages alone take a while on one thread.
template <class Part>
std::vector<const Entity*> joined(const std::vector<Part>& parts,
                                  std::vector<const Entity*> Part::*member) {
    std::vector<std::size_t> at(parts.size() + 1, 0);
    for (std::size_t i = 0; i < parts.size(); ++i) at[i + 1] = at[i] + (parts[i].*member).size();
    std::vector<const Entity*> out;
    constexpr std::size_t kSideBySideFrom = 65536;
    if (at.back() < kSideBySideFrom) {
        out.reserve(at.back());
        for (const Part& p : parts) out.insert(out.end(), (p.*member).begin(), (p.*member).end());
        return out;
    }
    out.resize(at.back());
    tbb::parallel_for(std::size_t{0}, parts.size(), [&](std::size_t i) {
        std::copy((parts[i].*member).begin(), (parts[i].*member).end(),
                  out.begin() + static_cast<std::ptrdiff_t>(at[i]));
    });
    return out;
}

} // namespace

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
    // along the old chunk. What the walk passes over in the old chunk has
    // left it, and so has every entity of an old chunk whose id is gone. An
    // entity of `before` that sits elsewhere now left its old place, so the
    // entities that neither the walk nor the old chunk account for are
    // unchanged exactly when they are among the ones that left: moved
    // entities are recognised by pointer too, without a handle lookup each.
    const std::span<const std::uint32_t> after_ids = after.chunk_ids();
    // Each changed chunk is walked on its own, a large store's side by side,
    // and the lists joined in the order of `after`.
    struct Walked {
        std::vector<const Entity*> left;
        std::vector<const Entity*> unplaced;
    };
    std::vector<Walked> walked(after_chunks.size());
    const auto walk = [&](std::size_t i) {
        const auto& [id, entities] = after_chunks[i];
        if (std::binary_search(old_chunks.begin(), old_chunks.end(), id, std::less<>())) return;
        std::vector<const Entity*>& left = walked[i].left;
        std::vector<const Entity*>& unplaced = walked[i].unplaced;
        std::span<const zendral_model::EntityPtr> old;
        if (before) old = before->chunk_entities(after_ids[i]);
        std::size_t next = 0;
        for (const zendral_model::EntityPtr& e : entities) {
            bool same = false;
            for (std::size_t k = next; k < old.size() && k < next + 8; ++k) {
                if (old[k].get() != e.get()) continue;
                for (std::size_t j = next; j < k; ++j) left.push_back(old[j].get());
                next = k + 1;
                same = true;
                break;
            }
            if (same) continue;
            // Out of step with the old chunk: a new entity, or one of the old
            // chunk further on or passed over already. Those of the old chunk
            // are all in `left` once the walk is done (passed over, or after
            // where it stopped), so the pointer set below tells them apart
            // without a search of the old chunk here: a command that adds or
            // changes one entity costs a walk, not a sort of its chunk.
            unplaced.push_back(e.get());
        }
        for (std::size_t j = next; j < old.size(); ++j) left.push_back(old[j].get());
    };
    if (after.size() < 16384) {
        for (std::size_t i = 0; i < after_chunks.size(); ++i) walk(i);
    } else {
        tbb::parallel_for(std::size_t{0}, after_chunks.size(), walk);
    }
    const std::vector<const Entity*> unplaced = joined(walked, &Walked::unplaced); // as in `after`
    if (unplaced.empty()) return std::nullopt;
    // Those of the old chunks that are gone, beside those the walk passed.
    std::vector<const Entity*> gone;
    if (before) {
        std::vector<const void*> new_chunks;
        new_chunks.reserve(after_chunks.size());
        for (const auto& [id, entities] : after_chunks) new_chunks.push_back(id);
        std::sort(new_chunks.begin(), new_chunks.end(), std::less<>());
        const std::span<const std::uint32_t> before_ids = before->chunk_ids();
        for (std::size_t i = 0; i < before_chunks.size(); ++i) {
            const auto& [id, entities] = before_chunks[i];
            if (std::binary_search(new_chunks.begin(), new_chunks.end(), id, std::less<>()))
                continue;
            if (!after.chunk_entities(before_ids[i]).empty()) continue; // walked above
            for (const zendral_model::EntityPtr& e : entities) gone.push_back(e.get());
        }
    }
    const auto left = [&] {
        std::vector<const Entity*> all = joined(walked, &Walked::left);
        all.insert(all.end(), gone.begin(), gone.end());
        return all;
    };
    constexpr std::size_t kSerialBelow = 4096;
    if (unplaced.size() < kSerialBelow) {
        const PointerSet moved(left());
        for (const Entity* e : unplaced)
            if (!moved.contains(e) && entity_fails(drawing, *e)) return e->handle;
        return std::nullopt;
    }
    // A command that changed a whole large space (a move of everything)
    // leaves every entity to be checked: the parts are checked on every
    // core, and the first failing entity in store order is the answer, as
    // the walk one by one gives it. Which of them only moved is asked of a
    // failing one alone, so that the set of those that left their places is
    // made only when one fails.
    std::optional<PointerSet> moved;
    std::size_t from = 0;
    while (from < unplaced.size()) {
        const std::size_t at = first_failing(unplaced, from, drawing);
        if (at == unplaced.size()) return std::nullopt;
        if (!moved) moved.emplace(left());
        if (!moved->contains(unplaced[at])) return unplaced[at]->handle;
        from = at + 1;
    }
    return std::nullopt;
}

std::optional<Handle> first_non_finite(const Drawing& before, const Drawing& after,
                                       const Checked* checked) {
    if (auto h = changed_non_finite(baseline(&before.model, after, after.model, checked),
                                    after.model, after))
        return h;

    for (const zendral_model::Layout& layout : after.layouts) {
        const EntityStore* old = nullptr;
        for (const zendral_model::Layout& o : before.layouts) {
            if (zendral_base::utf8::ascii_iequal(o.name, layout.name)) {
                old = &o.entities;
                break;
            }
        }
        if (auto h = changed_non_finite(baseline(old, after, layout.entities, checked),
                                        layout.entities, after))
            return h;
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
