#include "zendral_model/store.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace zendral_model {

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

// A private copy of the first `n` entities of a shared chunk, the store's
// own, about to take more at its end. The copy has room to double (up to a
// full chunk), and the next appends go in place behind what the other holders
// see: a store that adds one entity a step while every step is kept (as undo
// keeps them) copies its last chunk a few times per chunk, not once a step.
std::shared_ptr<Chunk> copy_own(const Chunk& c, std::size_t n) {
    // Every field is copied by hand here: a chunk that grows one must copy it too.
    static_assert(sizeof(Chunk) == sizeof(std::vector<EntityPtr>) + sizeof(std::vector<Handle>) +
                                       2 * alignof(std::vector<Handle>));
    const std::size_t room = std::max(n + 1, std::min<std::size_t>(2 * n, EntityStore::kChunkFill));
    auto out = std::make_shared<Chunk>();
    out->id = c.id;
    const auto end = static_cast<std::ptrdiff_t>(n);
    out->entities.reserve(room);
    out->entities.assign(c.entities.begin(), c.entities.begin() + end);
    out->handles.reserve(room);
    out->handles.assign(c.handles.begin(), c.handles.begin() + end);
    return out;
}

// Entities are created as mutable objects and only handed out as const, so a
// store that holds the sole pointer may change one in place. The entity is
// taken by reference: passed by value it would be moved and destroyed once
// more for every entity a reader adds.
EntityPtr make_entity(Entity&& e) {
    return std::make_shared<Entity>(std::move(e));
}

EntityPtr make_entity(const Entity& e) {
    return std::make_shared<Entity>(e);
}

// The memory of the copies one change makes of a chunk's entities, taken in
// a few large pieces. A thread that makes a thousand small objects grows its
// heap a page at a time, and every growth is a system call that waits for
// those of the other threads: a move of a million objects on every core spent
// a third of its time there. Each copy keeps a count of its own, as one made
// alone does; the pieces go when the last copy made in them does.
class CopyArena {
  public:
    explicit CopyArena(std::size_t count) : count_(count) {}
    CopyArena(const CopyArena&) = delete;
    CopyArena& operator=(const CopyArena&) = delete;

    // Room for one object of `bytes` bytes. A new piece has room for as many
    // objects of that size as are still to come, at most as many as keep it
    // small enough for the allocator's heap (a larger one is mapped afresh
    // each time and given back to the system when it goes, so that a run of
    // changes would touch new pages on every one).
    void* take(std::size_t bytes, std::size_t align) {
        const std::size_t at = (used_ + align - 1) / align * align;
        const std::size_t to_come = count_ > taken_ ? count_ - taken_ : 1;
        ++taken_;
        if (pieces_.empty() || at + bytes > piece_size_) {
            constexpr std::size_t kPieceMost = 96 * 1024; // under the allocator's least mapping size
            const std::size_t each = (bytes + align - 1) / align * align;
            piece_size_ = std::clamp<std::size_t>(kPieceMost / each, 1, to_come) * each;
            pieces_.push_back(std::make_unique_for_overwrite<std::byte[]>(piece_size_));
            used_ = bytes;
            return pieces_.back().get();
        }
        used_ = at + bytes;
        return pieces_.back().get() + at;
    }

  private:
    // operator new[] gives memory aligned for any fundamental type, and no
    // entity needs more.
    std::vector<std::unique_ptr<std::byte[]>> pieces_;
    std::size_t count_;
    std::size_t taken_ = 0;
    std::size_t piece_size_ = 0;
    std::size_t used_ = 0;
};

template <class T>
struct ArenaAllocator {
    using value_type = T;
    std::shared_ptr<CopyArena> arena;

    explicit ArenaAllocator(std::shared_ptr<CopyArena> a) : arena(std::move(a)) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& o) : arena(o.arena) {}

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        return static_cast<T*>(arena->take(n * sizeof(T), alignof(T)));
    }
    // The piece is given back whole, once no copy made in it is left.
    void deallocate(T*, std::size_t) noexcept {}

    template <class U>
    friend bool operator==(const ArenaAllocator& a, const ArenaAllocator<U>& b) {
        return a.arena == b.arena;
    }
};

} // namespace

// A new store has no index, so that making, copying and freeing one that
// holds a few entities (a layout, on every undo step) takes and lets go of no
// count of a shard.
EntityStore::EntityStore() = default;

// A copy shares every shard, each held by its own pointer.
EntityStore::EntityStore(const EntityStore& o)
    : chunks_(o.chunks_), chunk_ids_(o.chunk_ids_), id_positions_(o.id_positions_),
      shards_(o.shards_ ? std::make_unique<Shards>(*o.shards_) : nullptr), count_(o.count_),
      next_chunk_id_(o.next_chunk_id_), tail_size_(o.tail_size_) {}

EntityStore& EntityStore::operator=(const EntityStore& o) {
    if (this != &o) {
        EntityStore copy(o);
        *this = std::move(copy);
    }
    return *this;
}

// A moved-from store has no index, as a new one; within an index, the
// functions that touch shards read a null shard as empty and replace it on
// the first write.
EntityStore::EntityStore(EntityStore&& o) noexcept
    : chunks_(std::move(o.chunks_)), chunk_ids_(std::move(o.chunk_ids_)),
      id_positions_(std::move(o.id_positions_)), shards_(std::move(o.shards_)),
      count_(std::exchange(o.count_, 0)), next_chunk_id_(std::exchange(o.next_chunk_id_, 0)),
      tail_size_(std::exchange(o.tail_size_, 0)) {
    o.chunks_.clear();
    o.chunk_ids_.clear();
    o.id_positions_.clear();
}

EntityStore& EntityStore::operator=(EntityStore&& o) noexcept {
    if (this != &o) {
        chunks_ = std::move(o.chunks_);
        chunk_ids_ = std::move(o.chunk_ids_);
        id_positions_ = std::move(o.id_positions_);
        shards_ = std::move(o.shards_);
        count_ = std::exchange(o.count_, 0);
        next_chunk_id_ = std::exchange(o.next_chunk_id_, 0);
        tail_size_ = std::exchange(o.tail_size_, 0);
        o.chunks_.clear();
        o.chunk_ids_.clear();
        o.id_positions_.clear();
    }
    return *this;
}

namespace detail {

namespace {

// Another mix than the one that picks the shard, whose top bits are the same
// for every handle of a shard.
std::size_t home_in(std::uint64_t key, unsigned bits) {
    return static_cast<std::size_t>((key * 0xC2B2AE3D27D4EB4Full) >> (64 - bits));
}

} // namespace

std::size_t HandleIndex::home(std::uint64_t key) const {
    return home_in(key, bits_);
}

std::size_t HandleIndex::probe(std::uint64_t key) const {
    const std::size_t mask = entries_.size() - 1;
    std::size_t i = home(key);
    while (entries_[i].used && entries_[i].key != key) i = (i + 1) & mask;
    return i;
}

std::optional<HandleIndex::Slot> HandleIndex::find(Handle h) const {
    if (entries_.empty()) return std::nullopt;
    const Entry& e = entries_[probe(h.value)];
    if (!e.used) return std::nullopt;
    return Slot{e.chunk, e.hint};
}

std::size_t HandleIndex::start_of(Handle h) const {
    return entries_.empty() ? 0 : home(h.value);
}

void HandleIndex::set(Handle h, Slot slot) {
    if ((size_ + 1) * 2 > entries_.size()) grow();
    Entry& e = entries_[probe(h.value)];
    if (!e.used) {
        e.key = h.value;
        e.used = 1;
        ++size_;
    }
    e.chunk = slot.chunk;
    // A hint too large for its bits is a wrong hint, which lookups survive.
    e.hint = std::min<std::uint32_t>(slot.hint, 0x7FFF'FFFFu);
}

void HandleIndex::erase(Handle h) {
    if (entries_.empty()) return;
    const std::size_t mask = entries_.size() - 1;
    std::size_t hole = probe(h.value);
    if (!entries_[hole].used) return;
    entries_[hole].used = 0;
    --size_;
    // The entries after the hole that could not sit where they belong move
    // back into it, so that every probe still finds its key before a free
    // entry.
    for (std::size_t j = (hole + 1) & mask; entries_[j].used; j = (j + 1) & mask) {
        const std::size_t k = home(entries_[j].key);
        const bool stays = hole <= j ? (hole < k && k <= j) : (hole < k || k <= j);
        if (stays) continue;
        entries_[hole] = entries_[j];
        entries_[j].used = 0;
        hole = j;
    }
}

void HandleIndex::grow() {
    rehash(entries_.empty() ? 4 : bits_ + 1);
}

void HandleIndex::reserve(std::size_t count) {
    // At most half full, as `set` keeps it.
    unsigned bits = entries_.empty() ? 4 : bits_;
    while ((std::size_t{1} << bits) < count * 2) ++bits;
    if (!entries_.empty() && bits == bits_) return;
    rehash(bits);
}

void HandleIndex::rehash(unsigned bits) {
    // The new array is filled before it replaces the old one, so that a
    // failure to allocate it leaves the index as it was.
    std::vector<Entry> fresh(std::size_t{1} << bits);
    const std::size_t mask = fresh.size() - 1;
    for (const Entry& e : entries_) {
        if (!e.used) continue;
        std::size_t i = home_in(e.key, bits);
        while (fresh[i].used) i = (i + 1) & mask;
        fresh[i] = e;
    }
    entries_ = std::move(fresh);
    bits_ = bits;
}

} // namespace detail

std::size_t EntityStore::shard_of(Handle h) {
    return static_cast<std::size_t>((h.value * 0x9E3779B97F4A7C15ull) >> 58);
}

std::shared_ptr<Chunk> EntityStore::new_chunk() {
    auto c = std::make_shared<Chunk>();
    c->id = next_chunk_id_++;
    c->entities.reserve(64);
    c->handles.reserve(64);
    return c;
}

void EntityStore::build_index() {
    if (shards_) return;
    // Filled aside and put in place whole, so that a failure to allocate
    // leaves the store without an index, as it was.
    auto fresh = std::make_unique<Shards>();
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        const Chunk& c = *chunks_[i];
        const std::size_t n = own_size(i);
        for (std::size_t k = 0; k < n; ++k) {
            auto& shard = (*fresh)[shard_of(c.handles[k])];
            if (!shard) shard = std::make_shared<Shard>();
            shard->set(c.handles[k], Slot{c.id, static_cast<std::uint32_t>(k)});
        }
    }
    shards_ = std::move(fresh);
}

void EntityStore::index_for(std::size_t count) {
    if (!shards_ && count_ + count > kIndexFrom) build_index();
}

void EntityStore::set_index(Handle h, std::optional<std::uint32_t> id, std::size_t position) {
    // Without an index the chunks alone say where each entity is.
    if (!shards_) return;
    auto& shard = (*shards_)[shard_of(h)];
    if (!shard)
        shard = std::make_shared<Shard>();
    else if (!sole(shard))
        shard = std::make_shared<Shard>(*shard);
    if (id) {
        shard->set(h, Slot{*id, static_cast<std::uint32_t>(position)});
    } else {
        shard->erase(h);
    }
}

std::optional<std::uint32_t> EntityStore::chunk_id(Handle h) const {
    if (!shards_) {
        const auto at = locate(h);
        if (!at) return std::nullopt;
        return chunk_ids_[at->first];
    }
    const Shard* shard = shard_at(shard_of(h));
    if (!shard) return std::nullopt;
    const auto slot = shard->find(h);
    if (!slot) return std::nullopt;
    return slot->chunk;
}

namespace {

using IdPosition = std::pair<std::uint32_t, std::uint32_t>;

bool id_less(const IdPosition& a, std::uint32_t id) {
    return a.first < id;
}

} // namespace

std::optional<std::size_t> EntityStore::chunk_position(std::uint32_t id) const {
    const auto it = std::lower_bound(id_positions_.begin(), id_positions_.end(), id, id_less);
    if (it == id_positions_.end() || it->first != id) return std::nullopt;
    return std::size_t{it->second};
}

void EntityStore::index_chunks() {
    id_positions_.clear();
    id_positions_.reserve(chunk_ids_.size());
    for (std::size_t i = 0; i < chunk_ids_.size(); ++i)
        id_positions_.emplace_back(chunk_ids_[i], static_cast<std::uint32_t>(i));
    std::sort(id_positions_.begin(), id_positions_.end());
}

std::span<const EntityPtr> EntityStore::chunk_entities(std::uint32_t id) const {
    const auto pos = chunk_position(id);
    if (!pos) return {};
    return {chunks_[*pos]->entities.data(), own_size(*pos)};
}

void EntityStore::insert_chunk(std::size_t position, std::shared_ptr<Chunk> c) {
    // Every container grows before any changes, so that a failure to
    // allocate leaves the three lists in step.
    chunk_ids_.reserve(chunk_ids_.size() + 1);
    chunks_.reserve(chunks_.size() + 1);
    id_positions_.reserve(id_positions_.size() + 1);
    for (auto& [id, p] : id_positions_)
        if (p >= position) ++p;
    const auto at = std::lower_bound(id_positions_.begin(), id_positions_.end(), c->id, id_less);
    id_positions_.insert(at, {c->id, static_cast<std::uint32_t>(position)});
    chunk_ids_.insert(chunk_ids_.begin() + static_cast<std::ptrdiff_t>(position), c->id);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(position), std::move(c));
}

void EntityStore::erase_chunk(std::size_t position) {
    const auto at =
        std::lower_bound(id_positions_.begin(), id_positions_.end(), chunk_ids_[position], id_less);
    if (at != id_positions_.end() && at->first == chunk_ids_[position]) id_positions_.erase(at);
    for (auto& [id, p] : id_positions_)
        if (p > position) --p;
    chunk_ids_.erase(chunk_ids_.begin() + static_cast<std::ptrdiff_t>(position));
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(position));
}

std::optional<std::pair<std::size_t, std::size_t>> EntityStore::locate(Handle h) const {
    if (!shards_) {
        // A store without an index holds a few entities: their handles are
        // read where they are, in draw order.
        for (std::size_t i = 0; i < chunks_.size(); ++i) {
            const auto& v = chunks_[i]->handles;
            const auto end = v.begin() + static_cast<std::ptrdiff_t>(own_size(i));
            const auto it = std::find(v.begin(), end, h);
            if (it != end) return std::pair{i, static_cast<std::size_t>(it - v.begin())};
        }
        return std::nullopt;
    }
    const Shard* shard = shard_at(shard_of(h));
    if (!shard) return std::nullopt;
    const auto found = shard->find(h);
    if (!found) return std::nullopt;
    const Slot slot = *found;
    const auto pos = chunk_position(slot.chunk);
    if (!pos) return std::nullopt;
    const auto& v = chunks_[*pos]->handles;
    const std::size_t n = own_size(*pos);
    if (slot.hint < n && v[slot.hint] == h) return std::pair{*pos, std::size_t{slot.hint}};
    const auto end = v.begin() + static_cast<std::ptrdiff_t>(n);
    const auto it = std::find(v.begin(), end, h);
    if (it == end) return std::nullopt;
    return std::pair{*pos, static_cast<std::size_t>(it - v.begin())};
}

Chunk& EntityStore::writable_chunk(std::size_t position) {
    // Called only within changes that sealed the last chunk first, so every
    // chunk holds exactly this store's entities.
    auto& c = chunks_[position];
    if (!sole(c)) c = std::make_shared<Chunk>(*c);
    return *c;
}

// Changes call one another (a move removes first): the outermost one seals
// and settles.
struct EntityStore::TailGuard {
    EntityStore& store;
    bool outermost;
    explicit TailGuard(EntityStore& s) : store(s), outermost(s.tail_size_ != kExactTail) {
        if (outermost) store.seal_tail();
    }
    ~TailGuard() {
        if (outermost) store.settle_tail();
    }
    TailGuard(const TailGuard&) = delete;
    TailGuard& operator=(const TailGuard&) = delete;
};

void EntityStore::seal_tail() {
    const std::uint32_t own = tail_size_;
    if (!chunks_.empty()) {
        std::shared_ptr<Chunk>& tail = chunks_.back();
        std::uint32_t seen = own;
        if (sole(tail)) {
            // What a store dropped since had appended is no one's any more.
            if (tail->entities.size() != own) {
                tail->entities.resize(own);
                tail->handles.resize(own);
            }
            tail->claim.store(own | Chunk::kSealed, std::memory_order_relaxed);
        } else if (!tail->claim.compare_exchange_strong(seen, own | Chunk::kSealed,
                                                        std::memory_order_acq_rel) &&
                   seen != (own | Chunk::kSealed)) {
            // Another holder appended behind this store's entities, or may
            // still: this store takes its own into a chunk of its own. (A
            // chunk sealed at this store's length holds exactly its own.)
            tail = copy_own(*tail, own);
        }
    }
    tail_size_ = kExactTail; // set last: a failed copy leaves the store as it was
}

void EntityStore::settle_tail() noexcept {
    if (chunks_.empty()) {
        tail_size_ = 0;
        return;
    }
    // The last chunk is private now, or sealed, or was an inner chunk: no
    // other store appends to it, so its length is this store's.
    const std::shared_ptr<Chunk>& tail = chunks_.back();
    tail_size_ = static_cast<std::uint32_t>(tail->entities.size());
    if (sole(tail)) tail->claim.store(tail_size_, std::memory_order_relaxed);
}

const EntityPtr* EntityStore::get(Handle h) const {
    const auto at = locate(h);
    if (!at) return nullptr;
    return &chunks_[at->first]->entities[at->second];
}

void EntityStore::push_at(Entity e, bool front) {
    if (contains(e.handle)) {
        replace(std::move(e));
        return;
    }
    index_for(1);
    const Handle h = e.handle;
    EntityPtr ptr = make_entity(std::move(e));
    std::uint32_t id;
    std::size_t position = 0;
    if (front) {
        const TailGuard guard(*this);
        if (chunks_.empty() || chunks_.front()->entities.size() >= kChunkFill)
            insert_chunk(0, new_chunk());
        Chunk& c = writable_chunk(0);
        c.entities.insert(c.entities.begin(), std::move(ptr));
        c.handles.insert(c.handles.begin(), h);
        id = c.id;
    } else {
        if (chunks_.empty() || tail_size_ >= kChunkFill) {
            seal_tail();
            insert_chunk(chunks_.size(), new_chunk());
            tail_size_ = 0;
        }
        std::shared_ptr<Chunk>& tail = chunks_.back();
        const std::uint32_t own = tail_size_;
        if (sole(tail)) {
            if (tail->entities.size() != own) {
                tail->entities.resize(own);
                tail->handles.resize(own);
            }
        } else {
            // In place behind the other holders' entities when no holder has
            // appended at this length and the arrays need not move (the
            // others read them); else into a copy of this store's own.
            std::uint32_t seen = own;
            const bool room = tail->entities.capacity() > own && tail->handles.capacity() > own;
            if (!room ||
                !tail->claim.compare_exchange_strong(seen, own + 1, std::memory_order_acq_rel))
                tail = copy_own(*tail, own);
        }
        Chunk& c = *tail;
        c.entities.push_back(std::move(ptr));
        c.handles.push_back(h);
        id = c.id;
        position = own;
        tail_size_ = own + 1;
        if (sole(tail)) c.claim.store(tail_size_, std::memory_order_relaxed);
    }
    set_index(h, id, position);
    ++count_;
}

void EntityStore::reserve(std::size_t count) {
    if (count == 0) return;
    index_for(count);
    // Handles spread evenly over the shards; a shard that gets more than
    // its share grows as usual.
    const std::size_t share = count / kShardCount + count / (8 * kShardCount) + 8;
    if (shards_) {
        for (auto& shard : *shards_) {
            if (!shard)
                shard = std::make_shared<Shard>();
            else if (!sole(shard))
                shard = std::make_shared<Shard>(*shard);
            shard->reserve(shard->size() + share);
        }
    }
    const std::size_t chunks = count / kChunkFill + 1;
    chunks_.reserve(chunks_.size() + chunks);
    chunk_ids_.reserve(chunk_ids_.size() + chunks);
}

void EntityStore::push(Entity e) {
    push_at(std::move(e), false);
}
void EntityStore::push_front(Entity e) {
    push_at(std::move(e), true);
}

namespace {

// A chunk position that stands for none.
constexpr std::uint32_t kNowhere = std::numeric_limits<std::uint32_t>::max();

// Batches smaller than this are worked on the calling thread: starting the
// other cores costs more than they save.
constexpr std::size_t kParallelFrom = 4096;

template <class F>
void each_index(std::size_t count, F&& f) {
    if (count < kParallelFrom) {
        for (std::size_t k = 0; k < count; ++k) f(k);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1024),
                      [&f](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t k = r.begin(); k != r.end(); ++k) f(k);
                      });
}

// f(p) for each of `parts` parts of a batch of `count` items: the index
// shards, or the chunks a block move touches.
template <class F>
void each_part(std::size_t parts, std::size_t count, F&& f) {
    if (count < kParallelFrom) {
        for (std::size_t p = 0; p < parts; ++p) f(p);
        return;
    }
    tbb::parallel_for(std::size_t{0}, parts, [&f](std::size_t p) { f(p); });
}

} // namespace

enum class EntityStore::Fate : std::uint8_t {
    fresh,    // appended: its handle is neither here nor earlier in the batch
    replaces, // replaces the entity already here with its handle
    repeats,  // replaces the one earlier in the batch with its handle
};

void EntityStore::write_batch(std::span<EntityPtr> made, std::span<const Fate> fate,
                              std::span<const std::size_t> earlier,
                              std::span<std::pair<std::size_t, std::size_t>> place,
                              std::span<std::shared_ptr<Chunk>> added) {
    std::size_t next_added = 0;
    for (std::size_t k = 0; k < made.size(); ++k) {
        switch (fate[k]) {
        case Fate::fresh: {
            if (chunks_.empty() || chunks_.back()->entities.size() >= kChunkFill) {
                auto& c = added[next_added++];
                // A new id is the largest yet: it goes last among the ids.
                c->id = next_chunk_id_++;
                id_positions_.emplace_back(c->id, static_cast<std::uint32_t>(chunks_.size()));
                chunk_ids_.push_back(c->id);
                chunks_.push_back(std::move(c));
            }
            Chunk& c = *chunks_.back(); // made private before
            c.handles.push_back(made[k]->handle);
            c.entities.push_back(std::move(made[k]));
            place[k] = {chunks_.size() - 1, c.handles.size() - 1};
            break;
        }
        case Fate::replaces:
            chunks_[place[k].first]->entities[place[k].second] = std::move(made[k]);
            break;
        case Fate::repeats:
            place[k] = place[earlier[k]];
            chunks_[place[k].first]->entities[place[k].second] = std::move(made[k]);
            break;
        }
    }
}

void EntityStore::append(std::vector<Entity> entities) {
    append(entities.size(), [&entities](std::size_t k) { return std::move(entities[k]); });
}

// A batch that leaves the store without an index (a layout's line or two,
// say) finds its handles by reading the chunks, as a push does: the grouping
// by shard below would make some ten lists for so few entities, and a
// drawing of many layouts appends one such batch to each layout's store.
void EntityStore::append_small(std::size_t count,
                               const std::function<Entity(std::size_t)>& make) {
    const TailGuard guard(*this);
    std::vector<EntityPtr> made;
    made.reserve(count);
    for (std::size_t k = 0; k < count; ++k) made.push_back(make_entity(make(k)));

    std::array<Fate, kIndexFrom> fate{};
    // (chunk position, position in the chunk) of each: found here for one
    // that replaces, taken from the first in the batch for one that repeats.
    std::array<std::pair<std::size_t, std::size_t>, kIndexFrom> place{};
    std::array<std::size_t, kIndexFrom> earlier{};
    std::size_t fresh = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const Handle h = made[k]->handle;
        std::size_t j = 0;
        while (j < k && made[j]->handle != h) ++j;
        if (j < k) {
            fate[k] = Fate::repeats;
            earlier[k] = j; // the first with the handle: never one that repeats
        } else if (const auto at = locate(h)) {
            fate[k] = Fate::replaces;
            place[k] = *at;
            writable_chunk(at->first);
        } else {
            fate[k] = Fate::fresh;
            ++fresh;
        }
    }

    // The room for the fresh ones: in the last chunk, or in a new one sized
    // for them.
    std::shared_ptr<Chunk> added;
    if (fresh > 0) {
        if (chunks_.empty() || chunks_.back()->entities.size() >= kChunkFill) {
            added = std::make_shared<Chunk>();
            added->entities.reserve(fresh);
            added->handles.reserve(fresh);
            chunks_.reserve(chunks_.size() + 1);
            chunk_ids_.reserve(chunk_ids_.size() + 1);
            id_positions_.reserve(id_positions_.size() + 1);
        } else {
            Chunk& c = writable_chunk(chunks_.size() - 1);
            c.entities.reserve(c.entities.size() + fresh);
            c.handles.reserve(c.handles.size() + fresh);
        }
    }

    write_batch(std::span(made), std::span(fate).first(count), std::span(earlier).first(count),
                std::span(place).first(count), std::span(&added, added ? 1 : 0));
    count_ += fresh;
}

void EntityStore::append(std::size_t count, const std::function<Entity(std::size_t)>& make) {
    if (count == 0) return;
    if (!shards_ && count_ + count <= kIndexFrom) {
        append_small(count, make);
        return;
    }
    const TailGuard guard(*this);

    // Everything that can fail (the entities, every allocation) comes before
    // the first visible change; a copy of a shared piece made on the way is
    // equal to it, so the store is as it was when anything throws.
    std::vector<EntityPtr> made(count);
    std::vector<Handle> handle(count);
    std::vector<std::uint8_t> shard(count);
    each_index(count, [&](std::size_t k) {
        made[k] = make_entity(make(k));
        handle[k] = made[k]->handle;
        shard[k] = static_cast<std::uint8_t>(shard_of(handle[k]));
    });

    // The batch grouped by shard, in batch order within each shard.
    struct Key {
        std::size_t start = 0; // where the handle's search starts in its shard
        std::uint64_t handle = 0;
        std::size_t k = 0; // position in the batch
    };
    std::array<std::size_t, kShardCount + 1> first{};
    for (std::size_t k = 0; k < count; ++k) ++first[shard[k] + 1];
    for (std::size_t s = 0; s < kShardCount; ++s) first[s + 1] += first[s];
    std::vector<Key> keys(count);
    {
        auto next = first;
        for (std::size_t k = 0; k < count; ++k) keys[next[shard[k]]++] = Key{0, handle[k].value, k};
    }
    std::vector<std::uint8_t>().swap(shard);

    // Each shard's keys sorted in the order of its array, so that the
    // lookups here and the writes at the end walk it front to back; equal
    // handles fall together, the earliest in the batch first. A shard that
    // gains handles is made private and sized for all of them at once, so
    // that the writes never grow it; one that only sees replacements stays
    // shared, as pushing would leave it.
    std::vector<Fate> fate(count);
    // The first in the batch with the same handle, for one that repeats.
    std::vector<std::size_t> earlier;
    // Where a replaced entity's handle was found.
    std::vector<Slot> found(count);
    std::array<std::size_t, kShardCount> fresh_in{};
    std::array<bool, kShardCount> repeats_in{};
    const auto by_start = [](const Key& x, const Key& y) {
        if (x.start != y.start) return x.start < y.start;
        if (x.handle != y.handle) return x.handle < y.handle;
        return x.k < y.k;
    };
    // Made before the parts run: they write their shards side by side. A
    // batch that leaves the store small went the short way above, so the
    // store has its index from here on.
    index_for(count);
    Shards& all = *shards_;
    each_part(kShardCount, count, [&](std::size_t s) {
        const auto b = keys.begin() + static_cast<std::ptrdiff_t>(first[s]);
        const auto e = keys.begin() + static_cast<std::ptrdiff_t>(first[s + 1]);
        if (b == e) return;
        auto& sh = all[s];
        // An empty shard gains at least the first handle: it is sized before
        // the sort, which then already follows its final array.
        const bool empty = !sh || sh->size() == 0;
        if (empty) {
            if (!sh || !sole(sh)) sh = std::make_shared<Shard>();
            sh->reserve(static_cast<std::size_t>(e - b));
        }
        for (auto it = b; it != e; ++it) it->start = sh->start_of(Handle{it->handle});
        std::sort(b, e, by_start);
        for (auto it = b; it != e; ++it) {
            if (it != b && std::prev(it)->handle == it->handle) {
                fate[it->k] = Fate::repeats;
                repeats_in[s] = true;
            } else if (const auto at = empty ? std::nullopt : sh->find(Handle{it->handle})) {
                fate[it->k] = Fate::replaces;
                found[it->k] = *at;
            } else {
                fate[it->k] = Fate::fresh;
                ++fresh_in[s];
            }
        }
        if (empty || fresh_in[s] == 0) return;
        if (!sole(sh)) sh = std::make_shared<Shard>(*sh);
        sh->reserve(sh->size() + fresh_in[s]);
        // Sizing may have spread the array anew: the keys follow it again.
        for (auto it = b; it != e; ++it) it->start = sh->start_of(Handle{it->handle});
        if (!std::is_sorted(b, e, by_start)) std::sort(b, e, by_start);
    });
    std::size_t fresh = 0;
    for (const std::size_t n : fresh_in) fresh += n;
    if (std::find(repeats_in.begin(), repeats_in.end(), true) != repeats_in.end()) {
        // Equal handles sit next to each other in their shard's keys, the
        // first of them in the batch leading.
        earlier.resize(count);
        for (std::size_t s = 0; s < kShardCount; ++s) {
            if (!repeats_in[s]) continue;
            std::size_t lead = 0;
            for (std::size_t i = first[s]; i < first[s + 1]; ++i) {
                if (fate[keys[i].k] != Fate::repeats) lead = keys[i].k;
                else earlier[keys[i].k] = lead;
            }
        }
    }

    // Where every entity goes: (chunk position, position in the chunk). The
    // entities already here are found through their slots; positions do not
    // move while the batch goes in, since it only appends and replaces.
    std::vector<std::pair<std::size_t, std::size_t>> place(count);
    if (fresh < count) {
        for (std::size_t k = 0; k < count; ++k) {
            if (fate[k] != Fate::replaces) continue;
            const std::size_t pos = *chunk_position(found[k].chunk);
            const auto& hs = chunks_[pos]->handles;
            std::size_t at = found[k].hint;
            if (at >= hs.size() || hs[at] != handle[k])
                at = static_cast<std::size_t>(std::find(hs.begin(), hs.end(), handle[k]) - hs.begin());
            place[k] = {pos, at};
            writable_chunk(pos);
        }
    }

    // The chunks the fresh entities fill: the room left in the last one,
    // then new chunks filled whole.
    std::vector<std::shared_ptr<Chunk>> added;
    if (fresh > 0) {
        std::size_t rest = fresh;
        if (!chunks_.empty() && chunks_.back()->entities.size() < kChunkFill) {
            Chunk& c = writable_chunk(chunks_.size() - 1);
            const std::size_t take = std::min(rest, kChunkFill - c.entities.size());
            c.entities.reserve(c.entities.size() + take);
            c.handles.reserve(c.handles.size() + take);
            rest -= take;
        }
        added.reserve((rest + kChunkFill - 1) / kChunkFill);
        while (rest > 0) {
            const std::size_t take = std::min(rest, kChunkFill);
            auto c = std::make_shared<Chunk>();
            c->entities.reserve(take);
            c->handles.reserve(take);
            added.push_back(std::move(c));
            rest -= take;
        }
        chunks_.reserve(chunks_.size() + added.size());
        chunk_ids_.reserve(chunk_ids_.size() + added.size());
        id_positions_.reserve(id_positions_.size() + added.size());
    }

    // From here on nothing allocates.
    write_batch(made, fate, earlier, place, added);
    count_ += fresh;

    // The fresh handles into their shards, each shard in the order of its
    // array; the shards were sized for them above.
    each_part(kShardCount, count, [&](std::size_t s) {
        if (fresh_in[s] == 0) return;
        Shard& sh = *all[s];
        for (std::size_t i = first[s]; i < first[s + 1]; ++i) {
            const std::size_t k = keys[i].k;
            if (fate[k] != Fate::fresh) continue;
            sh.set(Handle{keys[i].handle}, Slot{chunk_ids_[place[k].first],
                                                static_cast<std::uint32_t>(place[k].second)});
        }
    });
}

// replace, modify and remove find the slot before they copy anything, so a
// handle that is not here leaves every piece as it was.
bool EntityStore::replace(Entity e) {
    const auto at = locate(e.handle);
    if (!at) return false;
    const TailGuard guard(*this);
    writable_chunk(at->first).entities[at->second] = make_entity(std::move(e));
    return true;
}

bool EntityStore::modify(Handle h, const std::function<void(Entity&)>& change) {
    const auto at = locate(h);
    if (!at) return false;
    const TailGuard guard(*this);
    EntityPtr& slot = writable_chunk(at->first).entities[at->second];
    if (!sole(slot)) slot = make_entity(*slot);
    // make_entity created the object non-const, and this store holds the only
    // pointer to it.
    Entity& e = const_cast<Entity&>(*slot);
    change(e);
    assert(e.handle == h && "a change must not alter the entity's handle");
    return true;
}

void EntityStore::modify_all(const std::function<void(Entity&)>& change) {
    if (count_ == 0) return;
    const TailGuard guard(*this);
    // Each part makes its own chunk private and touches nothing else.
    each_part(chunks_.size(), count_, [&](std::size_t position) {
        Chunk& c = writable_chunk(position);
        const auto shared = static_cast<std::size_t>(std::count_if(
            c.entities.begin(), c.entities.end(), [](const EntityPtr& p) { return p && !sole(p); }));
        std::optional<ArenaAllocator<Entity>> copies;
        if (shared > 0) copies.emplace(std::make_shared<CopyArena>(shared));
        for (EntityPtr& slot : c.entities) {
            if (!slot) continue;
            if (!sole(slot)) slot = std::allocate_shared<Entity>(*copies, *slot);
            // The object was created non-const (by make_entity or just
            // above), and this store holds the only pointer to it.
            Entity& e = const_cast<Entity&>(*slot);
            [[maybe_unused]] const Handle h = e.handle;
            change(e);
            assert(e.handle == h && "a change must not alter the entity's handle");
        }
    });
}

EntityPtr EntityStore::remove(Handle h) {
    const auto at = locate(h);
    if (!at) return nullptr;
    const TailGuard guard(*this);
    Chunk& c = writable_chunk(at->first);
    EntityPtr removed = std::move(c.entities[at->second]);
    c.entities.erase(c.entities.begin() + static_cast<std::ptrdiff_t>(at->second));
    c.handles.erase(c.handles.begin() + static_cast<std::ptrdiff_t>(at->second));
    if (c.entities.empty()) erase_chunk(at->first);
    set_index(h, std::nullopt);
    if (count_ > 0) --count_;
    return removed;
}

bool EntityStore::move_next_to(Handle moved, Handle anchor, bool after) {
    if (moved == anchor) return false;
    // Both are checked before anything moves, so a refusal changes nothing.
    // Once the anchor is known to sit in its chunk, that chunk cannot empty
    // when the moved entity leaves, and the insertion below cannot fail.
    if (!locate(anchor) || !locate(moved)) return false;
    const TailGuard guard(*this);

    EntityPtr entity = remove(moved);
    const auto at = locate(anchor);
    const std::size_t i = at->first;
    Chunk& c = writable_chunk(i);
    const std::size_t p = after ? at->second + 1 : at->second;
    c.entities.insert(c.entities.begin() + static_cast<std::ptrdiff_t>(p), std::move(entity));
    c.handles.insert(c.handles.begin() + static_cast<std::ptrdiff_t>(p), moved);
    set_index(moved, c.id, p);
    ++count_;
    if (c.entities.size() > kSplitThreshold) split_chunk(i);
    return true;
}

std::vector<std::optional<std::size_t>> EntityStore::positions(std::span<const Handle> hs) const {
    std::vector<std::size_t> start(chunks_.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        start[i] = at;
        at += own_size(i);
    }
    std::vector<std::optional<std::size_t>> out(hs.size());
    for (std::size_t k = 0; k < hs.size(); ++k)
        if (const auto where = locate(hs[k])) out[k] = start[where->first] + where->second;
    return out;
}

std::size_t EntityStore::move_block(std::span<const Handle> moved, std::optional<Handle> anchor,
                                    bool after, BlockOrder order) {
    if (anchor && !contains(*anchor)) return 0;
    const TailGuard guard(*this);
    // Where each listed entity sits: chunk position and place in the chunk.
    // The lookups only read, so a long list is looked up on several threads;
    // they are what costs, one miss of the cache each.
    struct Found {
        std::uint32_t chunk = kNowhere; // position in chunks_
        std::uint32_t index = 0;        // place in that chunk
        Handle handle;
        std::size_t listed = 0; // place in the list
    };
    std::vector<Found> found(moved.size());
    each_index(moved.size(), [&](std::size_t k) {
        found[k].handle = moved[k];
        found[k].listed = k;
        if (const auto at = locate(moved[k])) {
            found[k].chunk = static_cast<std::uint32_t>(at->first);
            found[k].index = static_cast<std::uint32_t>(at->second);
        }
    });
    std::erase_if(found, [](const Found& f) { return f.chunk == kNowhere; });
    // In draw order; a handle listed again sits at the same place, and the
    // first listing of it leads.
    const auto by_place = [](const Found& a, const Found& b) {
        return std::tie(a.chunk, a.index, a.listed) < std::tie(b.chunk, b.index, b.listed);
    };
    if (!std::is_sorted(found.begin(), found.end(), by_place))
        std::sort(found.begin(), found.end(), by_place);
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Found& a, const Found& b) {
                                return a.chunk == b.chunk && a.index == b.index;
                            }),
                found.end());
    if (found.empty()) return 0;
    if (anchor && std::any_of(found.begin(), found.end(),
                              [&](const Found& f) { return f.handle == *anchor; }))
        return 0;

    // The block in the order it goes back: listed, or as the entities stand.
    const std::size_t n = found.size();
    std::vector<std::size_t> slot_of(n);
    if (order == BlockOrder::listed) {
        std::vector<std::pair<std::size_t, std::size_t>> by_list(n);
        for (std::size_t i = 0; i < n; ++i) by_list[i] = {found[i].listed, i};
        std::sort(by_list.begin(), by_list.end());
        for (std::size_t r = 0; r < n; ++r) slot_of[by_list[r].second] = r;
    } else {
        for (std::size_t i = 0; i < n; ++i) slot_of[i] = i;
    }
    std::vector<EntityPtr> block(n);
    std::vector<Handle> handles(n);
    for (std::size_t i = 0; i < n; ++i) handles[slot_of[i]] = found[i].handle;

    // One pass over each chunk that holds moved entities takes them out. A
    // chunk shared with a copy is not copied whole first: the entities that
    // stay are copied straight into its private version. The chunks are
    // worked on several threads for a large block: each touches its own
    // chunk and its own places of the block, and copying the entities'
    // shared pointers, a miss of the cache each, is what costs.
    std::vector<std::size_t> group_at;
    for (std::size_t i = 0; i < n; ++i)
        if (i == 0 || found[i].chunk != found[i - 1].chunk) group_at.push_back(i);
    group_at.push_back(n);
    each_part(group_at.size() - 1, n, [&](std::size_t part) {
        const std::size_t g = group_at[part];
        const std::size_t end = group_at[part + 1];
        auto& cp = chunks_[found[g].chunk];
        const std::size_t size = cp->entities.size();
        if (sole(cp)) {
            Chunk& c = *cp;
            std::size_t keep = found[g].index;
            for (std::size_t i = g; i < end; ++i) {
                const std::size_t at = found[i].index;
                block[slot_of[i]] = std::move(c.entities[at]);
                const std::size_t next = i + 1 < end ? found[i + 1].index : size;
                for (std::size_t k = at + 1; k < next; ++k, ++keep) {
                    c.entities[keep] = std::move(c.entities[k]);
                    c.handles[keep] = c.handles[k];
                }
            }
            c.entities.resize(keep);
            c.handles.resize(keep);
        } else {
            const Chunk& old = *cp;
            auto fresh = std::make_shared<Chunk>();
            fresh->id = old.id;
            fresh->entities.reserve(size - (end - g));
            fresh->handles.reserve(size - (end - g));
            const auto off = [](std::size_t i) { return static_cast<std::ptrdiff_t>(i); };
            std::size_t from = 0;
            for (std::size_t i = g; i <= end; ++i) {
                const std::size_t to = i < end ? found[i].index : size;
                fresh->entities.insert(fresh->entities.end(), old.entities.begin() + off(from),
                                       old.entities.begin() + off(to));
                fresh->handles.insert(fresh->handles.end(), old.handles.begin() + off(from),
                                      old.handles.begin() + off(to));
                if (i < end) block[slot_of[i]] = old.entities[to];
                from = to + 1;
            }
            cp = std::move(fresh);
        }
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        if (chunks_[i]->entities.empty()) continue;
        chunks_[kept] = std::move(chunks_[i]);
        chunk_ids_[kept] = chunk_ids_[i];
        ++kept;
    }
    chunks_.resize(kept);
    chunk_ids_.resize(kept);
    index_chunks();

    // Where the block goes: a chunk and the place in it.
    std::size_t ci = 0;
    std::size_t q = 0;
    if (anchor) {
        const auto a = locate(*anchor); // still here: it was not moved
        ci = a->first;
        q = after ? a->second + 1 : a->second;
    } else if (after && !chunks_.empty()) {
        ci = chunks_.size() - 1;
        q = chunks_.back()->entities.size();
    }
    // A small block joins that chunk, as single moves do.
    if (!chunks_.empty() && chunks_[ci]->entities.size() + n <= kSplitThreshold) {
        Chunk& c = writable_chunk(ci);
        const auto at = static_cast<std::ptrdiff_t>(q);
        c.entities.insert(c.entities.begin() + at, std::make_move_iterator(block.begin()),
                          std::make_move_iterator(block.end()));
        c.handles.insert(c.handles.begin() + at, handles.begin(), handles.end());
        for (std::size_t k = 0; k < n; ++k) set_index(handles[k], c.id, q + k);
        return n;
    }
    // A large one comes in chunks of its own, the chunk split at the place.
    // Their slots are set together at the end.
    std::vector<std::pair<Handle, Slot>> slots;
    slots.reserve(n + kSplitThreshold);
    std::size_t at = 0;
    if (!chunks_.empty()) {
        const std::size_t size = chunks_[ci]->entities.size();
        if (q == 0) {
            at = ci;
        } else if (q >= size) {
            at = ci + 1;
        } else {
            Chunk& c = writable_chunk(ci);
            auto tail = new_chunk();
            const auto cut = static_cast<std::ptrdiff_t>(q);
            tail->entities.assign(std::make_move_iterator(c.entities.begin() + cut),
                                  std::make_move_iterator(c.entities.end()));
            tail->handles.assign(c.handles.begin() + cut, c.handles.end());
            c.entities.resize(q);
            c.handles.resize(q);
            for (std::size_t k = 0; k < tail->handles.size(); ++k)
                slots.emplace_back(tail->handles[k], Slot{tail->id, static_cast<std::uint32_t>(k)});
            insert_chunk(ci + 1, std::move(tail));
            at = ci + 1;
        }
    }
    std::vector<std::shared_ptr<Chunk>> fresh;
    std::vector<std::uint32_t> fresh_ids;
    for (std::size_t i = 0; i < n; i += kChunkFill) {
        auto c = new_chunk();
        const std::size_t e = std::min(n, i + kChunkFill);
        c->entities.reserve(e - i);
        c->handles.reserve(e - i);
        for (std::size_t k = i; k < e; ++k) {
            c->entities.push_back(std::move(block[k]));
            c->handles.push_back(handles[k]);
            slots.emplace_back(handles[k], Slot{c->id, static_cast<std::uint32_t>(k - i)});
        }
        fresh_ids.push_back(c->id);
        fresh.push_back(std::move(c));
    }
    const auto where = static_cast<std::ptrdiff_t>(at);
    chunk_ids_.insert(chunk_ids_.begin() + where, fresh_ids.begin(), fresh_ids.end());
    chunks_.insert(chunks_.begin() + where, std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
    index_chunks();
    set_slots(slots);
    return n;
}

void EntityStore::set_slots(const std::vector<std::pair<Handle, Slot>>& slots) {
    if (!shards_) return; // the chunks alone say where each entity is
    // Grouped by shard, each group in the order of its shard's array, so
    // that a shard's writes walk its array front to back.
    std::array<std::size_t, kShardCount + 1> first{};
    for (const auto& [h, slot] : slots) ++first[shard_of(h) + 1];
    for (std::size_t s = 0; s < kShardCount; ++s) first[s + 1] += first[s];
    std::vector<std::pair<Handle, Slot>> grouped(slots.size());
    std::array<std::size_t, kShardCount> next{};
    for (std::size_t s = 0; s < kShardCount; ++s) next[s] = first[s];
    for (const auto& hs : slots) grouped[next[shard_of(hs.first)]++] = hs;
    Shards& all = *shards_;
    each_part(kShardCount, slots.size(), [&](std::size_t s) {
        if (first[s] == first[s + 1]) return;
        auto& shard = all[s];
        if (!shard)
            shard = std::make_shared<Shard>();
        else if (!sole(shard))
            shard = std::make_shared<Shard>(*shard);
        const auto b = grouped.begin() + static_cast<std::ptrdiff_t>(first[s]);
        const auto e = grouped.begin() + static_cast<std::ptrdiff_t>(first[s + 1]);
        std::sort(b, e, [&](const auto& x, const auto& y) {
            return shard->start_of(x.first) < shard->start_of(y.first);
        });
        for (auto it = b; it != e; ++it) shard->set(it->first, it->second);
    });
}

void EntityStore::split_chunk(std::size_t position) {
    auto fresh = new_chunk();
    if (position >= chunks_.size()) return;
    Chunk& c = writable_chunk(position);
    const std::size_t keep = c.entities.size() / 2;
    fresh->entities.assign(
        std::make_move_iterator(c.entities.begin() + static_cast<std::ptrdiff_t>(keep)),
        std::make_move_iterator(c.entities.end()));
    c.entities.resize(keep);
    fresh->handles.assign(c.handles.begin() + static_cast<std::ptrdiff_t>(keep), c.handles.end());
    c.handles.resize(keep);
    for (std::size_t i = 0; i < fresh->handles.size(); ++i)
        set_index(fresh->handles[i], fresh->id, i);
    insert_chunk(position + 1, std::move(fresh));
}

std::vector<Handle> EntityStore::handles() const {
    // The chunks' compact handle arrays hold the same handles in the same
    // order, without a visit to every entity.
    std::vector<Handle> out;
    out.reserve(size());
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        const auto& v = chunks_[i]->handles;
        out.insert(out.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(own_size(i)));
    }
    return out;
}

std::vector<std::pair<const void*, std::span<const EntityPtr>>> EntityStore::chunk_slices() const {
    std::vector<std::pair<const void*, std::span<const EntityPtr>>> out;
    out.reserve(chunks_.size());
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        const Chunk& c = *chunks_[i];
        const std::size_t n = own_size(i);
        // The place of the last entity this store sees: stores that share a
        // chunk but see different lengths of it (one appended behind the
        // other's entities) get different identities, stores that see the
        // same entities the same one. A chunk's array moves only while one
        // store holds it, and a store holds no empty chunk.
        const void* identity = n > 0 ? static_cast<const void*>(c.entities.data() + (n - 1))
                                     : static_cast<const void*>(&c);
        out.emplace_back(identity, std::span<const EntityPtr>(c.entities.data(), n));
    }
    return out;
}

void EntityStore::sort_by_key(const std::function<std::uint64_t(const Entity&)>& key) {
    const TailGuard guard(*this);
    std::vector<std::pair<std::uint64_t, EntityPtr>> keyed;
    keyed.reserve(size());
    for (const EntityPtr& e : *this) keyed.emplace_back(key(*e), e);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    *this = EntityStore();
    index_for(keyed.size());
    for (auto& [k, e] : keyed) {
        if (chunks_.empty() || chunks_.back()->entities.size() >= kChunkFill)
            insert_chunk(chunks_.size(), new_chunk());
        Chunk& c = *chunks_.back(); // new chunks are private
        const Handle h = e->handle;
        c.entities.push_back(std::move(e));
        c.handles.push_back(h);
        set_index(h, c.id, c.handles.size() - 1);
        ++count_;
    }
}

} // namespace zendral_model
