// The ordered, copy-on-write container of the entities of one space.
//
// Entities sit in chunks of shared pointers (about 1024 a chunk), the chunks
// are shared between copies of the store, and a 64-way sharded index maps each
// handle to its chunk. Copying a store copies two short arrays of pointers; a
// change afterwards copies only the chunk, the index shard and the entity it
// touches. A store of a few entities (a layout's paper space, a small block)
// has no index: a lookup reads its chunks' handles, and the index is built
// the first time the store grows past kIndexFrom entities. Pieces are changed
// in place only while this store holds the sole pointer to them, so a copy
// handed to another thread never sees a change.
//
// The one exception is an append at the end: each store knows how many
// entities of its last chunk are its own, so a store may append to a last
// chunk it shares, behind the entities the other holders see, when no holder
// has appended there before it. A script that adds an entity a step, each
// step kept for undo, then copies no chunk a step.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zendral_model/entity.hpp"

namespace zendral_model {

using EntityPtr = std::shared_ptr<const Entity>;

namespace detail {

// One shard of a store's index: handles to where their entities are, in one
// array (open addressing with linear probing, at most half full). A change of
// a store that shares the shard copies it first, once per change: that is one
// allocation and a copy of the array, not an allocation per handle, so that a
// command that adds one entity to a large drawing costs little more than one
// on a small drawing.
class HandleIndex {
  public:
    // Where a handle lives: its chunk's id, and the position it had in that
    // chunk when it was last placed.
    struct Slot {
        std::uint32_t chunk = 0;
        std::uint32_t hint = 0;
    };

    std::optional<Slot> find(Handle h) const;
    // The entry where the search for the handle starts (0 while the array
    // is empty). A run of `find` or `set` in the order of these visits the
    // array front to back instead of at random.
    std::size_t start_of(Handle h) const;
    // Sets or adds the handle's slot.
    void set(Handle h, Slot slot);
    void erase(Handle h);
    // Room for `count` handles in all, so that adding up to that many grows
    // the array no more.
    void reserve(std::size_t count);
    std::size_t size() const { return size_; }

  private:
    // Sixteen bytes: the flag that the entry is taken shares a word with
    // the hint, so that the copy a change of a shared shard makes, and the
    // pages it touches, are two thirds of what a separate flag would cost.
    // A hint never comes near 2^31, the size of no chunk.
    struct Entry {
        std::uint64_t key = 0;
        std::uint32_t chunk = 0;
        std::uint32_t hint : 31 = 0;
        std::uint32_t used : 1 = 0;
    };
    static_assert(sizeof(Entry) == 16);
    std::size_t home(std::uint64_t key) const;
    // The entry holding the key, or the free entry where it would go.
    std::size_t probe(std::uint64_t key) const;
    void grow();
    void rehash(unsigned bits);

    std::vector<Entry> entries_; // empty, or a power of two long
    std::size_t size_ = 0;
    unsigned bits_ = 0; // entries_.size() == 1 << bits_
};

} // namespace detail

struct Chunk {
    std::vector<EntityPtr> entities;
    std::uint32_t id = 0;
    // handles[i] is entities[i]->handle: lookups scan this compact array
    // instead of visiting every entity of the chunk.
    std::vector<Handle> handles;
    // The length a holder may append at in place while others share the
    // chunk: the holder that moves it on from the length it sees (a
    // compare-and-swap) owns the next entry. kSealed is added once no holder
    // may append in place any more.
    std::atomic<std::uint32_t> claim{0};
    static constexpr std::uint32_t kSealed = 0x8000'0000u;

    Chunk() = default;
    // A copy is private to its maker: it starts with no claim.
    Chunk(const Chunk& o) : entities(o.entities), id(o.id), handles(o.handles) {}
    Chunk& operator=(const Chunk&) = delete;
};

class EntityStore {
  public:
    static constexpr std::size_t kShardCount = 64;
    static constexpr std::size_t kChunkFill = 1024;
    static constexpr std::size_t kSplitThreshold = 2048;
    // The most entities a store holds before it builds its index. Scanning
    // this many handles costs about what one probe of a shard does, and a
    // drawing of many layouts holds a store of one entity or none for each.
    static constexpr std::size_t kIndexFrom = 16;

    EntityStore();
    // A copy shares every chunk, index shard and entity with its source.
    EntityStore(const EntityStore& o);
    EntityStore& operator=(const EntityStore& o);
    // A moved-from store is empty and usable.
    EntityStore(EntityStore&& o) noexcept;
    EntityStore& operator=(EntityStore&& o) noexcept;

    // Appends, or replaces in place the entity with the same handle.
    void push(Entity e);
    // Puts first, or replaces in place the entity with the same handle.
    void push_front(Entity e);
    // Appends the entities in their order, with the outcome of pushing them
    // one by one: a handle that is already here, or that came earlier in the
    // batch, replaces that entity in place. The index is sized once and each
    // of its shards written in one pass in the order of its array, and the
    // chunks are filled whole, so that a reader or an array adding a million
    // entities pays no cache miss per entity. When it throws (out of memory,
    // or from `make` below) the store is as it was.
    void append(std::vector<Entity> entities);
    // The same for `count` entities made by `make(k)`, k from 0 to count - 1,
    // appended in the order of k. `make` is called once for each k, on
    // several threads at once for a large count, so it must be safe to call
    // concurrently; the entities are made before the store changes.
    void append(std::size_t count, const std::function<Entity(std::size_t)>& make);
    // Room for `count` more entities appended: a reader that knows how many
    // it adds sizes the index once instead of letting it double as they
    // come. Nothing that can be seen changes.
    void reserve(std::size_t count);
    // Moves an entity next to an anchor (after or before it). A chunk that grows
    // past 2048 entities is split in two. False, with nothing changed, when
    // either handle is missing or they are the same.
    bool move_next_to(Handle moved, Handle anchor, bool after);
    // The order a moved block goes back in: as the handles are listed, or
    // as the entities stood in the store.
    enum class BlockOrder { listed, stored };
    // Takes the entities of `moved` out and puts them back as one block, in
    // the given order: directly after (or before) `anchor`, or without an
    // anchor at the end (or the start). Handles not here and repeats are
    // passed over. Only the chunks that held a moved entity or hold the
    // anchor are touched, and each once, however many entities move. The
    // number moved; 0, with nothing changed, when the anchor is missing or
    // among the moved.
    std::size_t move_block(std::span<const Handle> moved, std::optional<Handle> anchor,
                           bool after, BlockOrder order = BlockOrder::listed);
    // The removed entity, or null when the handle is not here.
    EntityPtr remove(Handle h);
    // Puts the entity in the place of the one with its handle; false (and the
    // entity dropped) when there is none.
    bool replace(Entity e);
    // Runs `change` once on a private copy of the entity; false when the handle
    // is not here. The change must not alter the handle.
    bool modify(Handle h, const std::function<void(Entity&)>& change);
    // Runs `change` once on a private copy of every entity, in place, a large
    // store's chunks on every core: what `modify` of each handle in turn
    // gives, the order and the index kept. The change must not alter the
    // handle, and may run on several threads at once.
    void modify_all(const std::function<void(Entity&)>& change);

    // The shared pointer of the entity, or null.
    const EntityPtr* get(Handle h) const;
    std::optional<std::uint32_t> chunk_id(Handle h) const;
    // The place in the draw order (0 for the first entity) of each handle,
    // none for one not here: a lookup each, not a walk of the store.
    std::vector<std::optional<std::size_t>> positions(std::span<const Handle> handles) const;
    bool contains(Handle h) const { return chunk_id(h).has_value(); }

    std::size_t size() const { return static_cast<std::size_t>(count_); }
    bool empty() const { return count_ == 0; }
    std::vector<Handle> handles() const;

    // The chunks in draw order: the identity of each chunk's shared storage
    // (equal in stores that share it) and its entities.
    std::vector<std::pair<const void*, std::span<const EntityPtr>>> chunk_slices() const;
    // The ids of the chunks, in the order of `chunk_slices`. A chunk copied
    // to be changed keeps its id, so a chunk of a changed store and the one
    // of its source with the same id hold mostly the same entities.
    std::span<const std::uint32_t> chunk_ids() const { return chunk_ids_; }
    // The entities of the chunk with this id; empty when there is none.
    std::span<const EntityPtr> chunk_entities(std::uint32_t id) const;

    // Rebuilds the store in key order; equal keys keep their draw order.
    void sort_by_key(const std::function<std::uint64_t(const Entity&)>& key);

    // Iteration in draw order, over the entities' shared pointers.
    class const_iterator {
      public:
        using value_type = EntityPtr;
        using difference_type = std::ptrdiff_t;
        using reference = const EntityPtr&;
        using pointer = const EntityPtr*;
        using iterator_category = std::forward_iterator_tag;

        const_iterator() = default;
        reference operator*() const { return (*chunks_)[chunk_]->entities[pos_]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            // The last chunk may hold entities of another store behind ours.
            const std::size_t n =
                chunk_ + 1 == chunks_->size() ? tail_ : (*chunks_)[chunk_]->entities.size();
            if (++pos_ == n) {
                ++chunk_;
                pos_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            auto old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.chunk_ == b.chunk_ && a.pos_ == b.pos_;
        }

      private:
        friend class EntityStore;
        const_iterator(const std::vector<std::shared_ptr<Chunk>>* c, std::size_t chunk,
                       std::size_t tail)
            : chunks_(c), chunk_(chunk), tail_(tail) {}
        const std::vector<std::shared_ptr<Chunk>>* chunks_ = nullptr;
        std::size_t chunk_ = 0;
        std::size_t pos_ = 0;
        std::size_t tail_ = 0; // the store's own entities in its last chunk
    };
    const_iterator begin() const { return {&chunks_, 0, last_size()}; }
    const_iterator end() const { return {&chunks_, chunks_.size(), last_size()}; }

    struct Range {
        const_iterator b, e;
        const_iterator begin() const { return b; }
        const_iterator end() const { return e; }
    };
    // The entities in draw order; copies nothing.
    Range iter() const { return {begin(), end()}; }

  private:
    // Where a handle lives: its chunk's id, and the position it had in that
    // chunk when it was last placed. Removals and front insertions shift
    // positions without touching the shards, so the position is only a
    // hint that spares the scan of the chunk when it still holds.
    using Slot = detail::HandleIndex::Slot;
    using Shard = detail::HandleIndex;
    // Lets the tests see which index shards two stores share.
    friend struct EntityStoreProbe;

    static std::size_t shard_of(Handle h);
    std::shared_ptr<Chunk> new_chunk();
    void set_index(Handle h, std::optional<std::uint32_t> id, std::size_t position = 0);
    // Sets the slots of many handles already here at once: each shard is copied (when
    // shared) and written once, on several threads for a large batch.
    void set_slots(const std::vector<std::pair<Handle, Slot>>& slots);
    void split_chunk(std::size_t position);
    // Adds or drops a chunk at a position, keeping chunk_ids_ in step.
    void insert_chunk(std::size_t position, std::shared_ptr<Chunk> c);
    void erase_chunk(std::size_t position);
    // Position in chunks_ of the chunk with this id: a binary search of
    // id_positions_, not a scan of the chunks.
    std::optional<std::size_t> chunk_position(std::uint32_t id) const;
    // Rebuilds id_positions_ from chunk_ids_, after the chunk list changed
    // in bulk.
    void index_chunks();
    // The chunk at this position, made private to this store.
    Chunk& writable_chunk(std::size_t position);
    // Where the entity with this handle sits: chunk position and slot.
    std::optional<std::pair<std::size_t, std::size_t>> locate(Handle h) const;
    void push_at(Entity e, bool front);
    // append for a batch that leaves the store without an index.
    void append_small(std::size_t count, const std::function<Entity(std::size_t)>& make);
    // What an entity of a batch does to the store (defined with append).
    enum class Fate : std::uint8_t;
    // The last step of an append, which allocates nothing: each entity goes
    // where its fate puts it, a fresh one at the end of the last chunk, the
    // chunks of `added` (made and sized before) opened in turn as the last
    // fills; `place` (chunk position, position in it) is found here for
    // fresh and repeating entities and given for replacing ones.
    void write_batch(std::span<EntityPtr> made, std::span<const Fate> fate,
                     std::span<const std::size_t> earlier,
                     std::span<std::pair<std::size_t, std::size_t>> place,
                     std::span<std::shared_ptr<Chunk>> added);
    // The entities of the chunk at this position that are this store's: all
    // of them, but for the last chunk, where another store may have appended.
    // While a change is under way (tail_size_ is kExactTail) every chunk is
    // the store's own.
    std::size_t own_size(std::size_t position) const {
        return position + 1 == chunks_.size() && tail_size_ != kExactTail
                   ? tail_size_
                   : chunks_[position]->entities.size();
    }
    std::size_t last_size() const { return chunks_.empty() ? 0 : own_size(chunks_.size() - 1); }
    // Makes the last chunk hold exactly this store's entities, and no holder
    // able to append to it in place, and sets tail_size_ to kExactTail: every
    // change but an append at the end starts with this, so that each chunk
    // it sees holds what it owns.
    void seal_tail();
    static constexpr std::uint32_t kExactTail = 0xFFFF'FFFFu;
    // tail_size_ taken again from the last chunk after such a change.
    void settle_tail() noexcept;
    // Seals on entry and settles on exit, whichever way the change leaves.
    struct TailGuard;

    std::vector<std::shared_ptr<Chunk>> chunks_;
    // chunk_ids_[i] is chunks_[i]->id: the scan for a chunk id reads this
    // compact array instead of visiting every chunk.
    std::vector<std::uint32_t> chunk_ids_;
    // (id, position in chunks_) of every chunk, sorted by id; kept in step
    // with chunk_ids_ by every change of the chunk list.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> id_positions_;
    // The index shards, held apart and made only once the store holds more
    // than kIndexFrom entities: a drawing of many layouts holds a store for
    // each, most of them with one entity or none, and the 64 pointers and a
    // shard for its one handle made every such store a kilobyte or more to
    // build, copy and free. Null means the store has no index (it has then
    // held no more than kIndexFrom entities since it was made, emptied or
    // moved from); once made, the index holds every handle of the store,
    // however few remain.
    using Shards = std::array<std::shared_ptr<Shard>, kShardCount>;
    std::unique_ptr<Shards> shards_;
    // Builds the index of every entity here, when there is none yet; the
    // store is as it was if that throws.
    void build_index();
    // Builds the index when `count` more entities would take the store
    // past kIndexFrom.
    void index_for(std::size_t count);
    // Shard `s`, or null when it or every shard is absent.
    const Shard* shard_at(std::size_t s) const { return shards_ ? (*shards_)[s].get() : nullptr; }
    std::uint64_t count_ = 0;
    std::uint32_t next_chunk_id_ = 0;
    // How many entities of the last chunk are this store's (the first ones),
    // or kExactTail while a change is under way.
    std::uint32_t tail_size_ = 0;
};

} // namespace zendral_model
