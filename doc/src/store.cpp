/*
 * Keeps entities in order as a list of chunks of shared pointers, with an index from handle to
 * chunk id spread over shards. A lookup takes the id from the index, finds the chunk with that id,
 * then scans it for the handle. Chunks, shards and entities may be shared with other owners, so
 * each is cloned before a write unless this store is its sole owner. Index, chunks and count_
 * describe the same set and have to change together.
 */
#include "zendral_doc/store.hpp"

#include <algorithm>
#include <atomic>

namespace zendral_doc {

namespace {

// True when `p` is the only pointer to its piece. The acquire fence pairs with
// the release of the other owners' counts, so changes they made before letting
// go are visible before this store changes the piece in place.
template <class T>
bool sole(const std::shared_ptr<T>& p) {
    if (p.use_count() != 1) return false;
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
}

std::vector<EntityPtr>::iterator find_slot(std::vector<EntityPtr>& v, Handle h) {
    return std::find_if(v.begin(), v.end(), [&](const EntityPtr& e) { return e->handle == h; });
}

} // namespace

EntityStore::EntityStore() {
    for (auto& s : shards_) s = std::make_shared<Shard>();
}

std::size_t EntityStore::shard_of(Handle h) {
    // The product wraps at 64 bits and its top 6 bits give a shard from 0 to 63. Neighbouring
    // handles spread out: 1 goes to shard 39 and 2 to shard 15.
    return static_cast<std::size_t>((h.value * 0x9E3779B97F4A7C15ull) >> 58);
}

// The index stores ids and not positions, so adding or dropping a chunk in the list leaves the
// entries of other chunks valid.
std::shared_ptr<Chunk> EntityStore::new_chunk() {
    auto c = std::make_shared<Chunk>();
    c->id = next_chunk_id_++;
    c->entities.reserve(64);
    return c;
}

void EntityStore::set_index(Handle h, std::optional<std::uint32_t> id) {
    auto& shard = shards_[shard_of(h)];
    // Other owners of the shard keep their old entries; only this store sees the change.
    if (!sole(shard)) shard = std::make_shared<Shard>(*shard);
    if (id) {
        (*shard)[h] = *id;
    } else {
        shard->erase(h);
    }
}

std::optional<std::uint32_t> EntityStore::chunk_id(Handle h) const {
    const Shard& shard = *shards_[shard_of(h)];
    auto it = shard.find(h);
    if (it == shard.end()) return std::nullopt;
    return it->second;
}

std::optional<std::size_t> EntityStore::chunk_position(std::uint32_t id) const {
    for (std::size_t i = 0; i < chunks_.size(); ++i)
        if (chunks_[i]->id == id) return i;
    return std::nullopt;
}

Chunk& EntityStore::writable_chunk(std::size_t position) {
    auto& c = chunks_[position];
    // The clone copies pointers, so the entities themselves stay shared; modify therefore checks
    // the entity separately.
    if (!sole(c)) c = std::make_shared<Chunk>(*c);
    return *c;
}

// The result points at the slot inside the chunk, and a later change to the store can leave it
// dangling. Copy the EntityPtr to hold on to the entity.
const EntityPtr* EntityStore::get(Handle h) const {
    const auto id = chunk_id(h);
    if (!id) return nullptr;
    const auto pos = chunk_position(*id);
    if (!pos) return nullptr;
    for (const EntityPtr& e : chunks_[*pos]->entities)
        if (e->handle == h) return &e;
    return nullptr;
}

void EntityStore::push_at(Entity e, bool front) {
    // A handle already stored is replaced where it stands: front is ignored, and neither the order
    // nor the count changes.
    if (contains(e.handle)) {
        replace(std::move(e));
        return;
    }
    const Handle h = e.handle;
    auto ptr = std::make_shared<const Entity>(std::move(e));
    std::uint32_t id;
    if (front) {
        // A full end chunk is left alone and a new one is started beyond it, so pushing never
        // splits a chunk.
        if (chunks_.empty() || chunks_.front()->entities.size() >= kChunkFill)
            chunks_.insert(chunks_.begin(), new_chunk());
        Chunk& c = writable_chunk(0);
        c.entities.insert(c.entities.begin(), std::move(ptr));
        id = c.id;
    } else {
        if (chunks_.empty() || chunks_.back()->entities.size() >= kChunkFill)
            chunks_.push_back(new_chunk());
        Chunk& c = writable_chunk(chunks_.size() - 1);
        c.entities.push_back(std::move(ptr));
        id = c.id;
    }
    set_index(h, id);
    ++count_;
}

void EntityStore::push(Entity e) {
    push_at(std::move(e), false);
}
void EntityStore::push_front(Entity e) {
    push_at(std::move(e), true);
}

bool EntityStore::replace(Entity e) {
    const auto id = chunk_id(e.handle);
    if (!id) return false;
    const auto pos = chunk_position(*id);
    if (!pos) return false;
    Chunk& c = writable_chunk(*pos);
    auto slot = find_slot(c.entities, e.handle);
    if (slot == c.entities.end()) return false;
    *slot = std::make_shared<const Entity>(std::move(e));
    return true;
}

// The change must not alter the handle, since the index is not updated here. Returns false,
// without calling change, if the handle is not found.
bool EntityStore::modify(Handle h, const std::function<void(Entity&)>& change) {
    const auto id = chunk_id(h);
    if (!id) return false;
    const auto pos = chunk_position(*id);
    if (!pos) return false;
    Chunk& c = writable_chunk(*pos);
    auto slot = find_slot(c.entities, h);
    if (slot == c.entities.end()) return false;
    // Anyone else holding this entity keeps the old values; the change goes to a private copy.
    if (!sole(*slot)) *slot = std::make_shared<const Entity>(**slot);
    // Every entity is created non-const behind its pointer, and this store now
    // holds the only pointer to it.
    change(const_cast<Entity&>(**slot));
    return true;
}

EntityPtr EntityStore::remove(Handle h) {
    const auto id = chunk_id(h);
    if (!id) return nullptr;
    const auto pos = chunk_position(*id);
    if (!pos) return nullptr;
    Chunk& c = writable_chunk(*pos);
    auto slot = find_slot(c.entities, h);
    if (slot == c.entities.end()) return nullptr;
    EntityPtr removed = std::move(*slot);
    c.entities.erase(slot);
    // No empty chunk stays in the list. Dropping it destroys what c refers to, so c must not be
    // used after this.
    if (c.entities.empty()) chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(*pos));
    set_index(h, std::nullopt);
    if (count_ > 0) --count_;
    return removed;
}

bool EntityStore::move_next_to(Handle moved, Handle anchor, bool after) {
    if (moved == anchor) return false;
    const auto anchor_id = chunk_id(anchor);
    // Everything is checked before anything moves, so a refusal changes nothing.
    if (!anchor_id || !chunk_position(*anchor_id) || !get(moved)) return false;

    // Removal can drop a chunk and shift the positions behind it, so the anchor's position is
    // looked up afresh afterwards.
    EntityPtr entity = remove(moved);
    const std::size_t i = *chunk_position(*anchor_id); // still there: it holds the anchor
    Chunk& c = writable_chunk(i);
    auto anchor_slot = find_slot(c.entities, anchor);
    std::size_t p = static_cast<std::size_t>(anchor_slot - c.entities.begin());
    // With the anchor at slot 3 of 4, the entity goes in at 4, the end of the chunk.
    if (after) p = std::min(p + 1, c.entities.size());
    c.entities.insert(c.entities.begin() + static_cast<std::ptrdiff_t>(p), std::move(entity));
    set_index(moved, c.id);
    // Makes up for the decrement in remove, so a move leaves the count as it was.
    ++count_;
    if (c.entities.size() > kSplitThreshold) split_chunk(i);
    return true;
}

void EntityStore::split_chunk(std::size_t position) {
    auto fresh = new_chunk();
    if (position >= chunks_.size()) return;
    Chunk& c = writable_chunk(position);
    // A chunk of 9 keeps 4 and gives 5 to the new one, which goes right behind it to preserve the
    // order.
    const std::size_t keep = c.entities.size() / 2;
    fresh->entities.assign(
        std::make_move_iterator(c.entities.begin() + static_cast<std::ptrdiff_t>(keep)),
        std::make_move_iterator(c.entities.end()));
    // Cuts off the slots left null by the move; find_slot would dereference them. Entities that
    // stay keep their chunk id, so only the moved ones are indexed again.
    c.entities.resize(keep);
    for (const EntityPtr& e : fresh->entities) set_index(e->handle, fresh->id);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(position) + 1, std::move(fresh));
}

std::vector<Handle> EntityStore::handles() const {
    std::vector<Handle> out;
    out.reserve(size());
    for (const EntityPtr& e : *this) out.push_back(e->handle);
    return out;
}

// The spans view the chunks' own storage and last only until the store changes. A solely owned
// chunk is edited in place, so an equal address means equal contents only while another owner
// keeps the chunk shared.
std::vector<std::pair<const void*, std::span<const EntityPtr>>> EntityStore::chunk_slices() const {
    std::vector<std::pair<const void*, std::span<const EntityPtr>>> out;
    out.reserve(chunks_.size());
    for (const auto& c : chunks_)
        out.emplace_back(c.get(), std::span<const EntityPtr>(c->entities));
    return out;
}

void EntityStore::sort_by_key(const std::function<std::uint64_t(const Entity&)>& key) {
    std::vector<std::pair<std::uint64_t, EntityPtr>> keyed;
    keyed.reserve(size());
    for (const EntityPtr& e : *this) keyed.emplace_back(key(*e), e);
    // Stable, so entities with equal keys keep their present order. The pointers in keyed keep the
    // entities alive while the store is emptied and refilled.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    *this = EntityStore();
    for (auto& [k, e] : keyed) {
        if (chunks_.empty() || chunks_.back()->entities.size() >= kChunkFill)
            chunks_.push_back(new_chunk());
        Chunk& c = *chunks_.back(); // new chunks are private
        // Taken before the move below, which leaves e null.
        const Handle h = e->handle;
        c.entities.push_back(std::move(e));
        set_index(h, c.id);
        ++count_;
    }
}

} // namespace zendral_doc
