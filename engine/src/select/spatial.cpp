// The spatial index: displayed bounds of every entity of a store in an
// R*-tree, chunk data reused between successive indexes of the same store,
// and the cache of the four most recently used indexes.
#include "zendral_engine/select/spatial.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <unordered_set>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include "zendral_model/extents.hpp"

namespace zendral_engine::spatial {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using zendral_model::Drawing;
using zendral_model::EntityStore;
using zendral_model::KindId;
using zendral_geom::Bounds2;

using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
// The entity's bounds and (serial of its chunk data, index within the chunk).
using Item = std::pair<BBox, std::pair<std::uint32_t, std::uint32_t>>;

// R*-tree whose nodes hold at most 32 children. Items name a chunk by serial rather than by
// position, so they stay valid when a chunk moves within the store.
struct Tree {
    bgi::rtree<Item, bgi::rstar<32>> rtree;
};

namespace {

constexpr std::uint32_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// Evicted indexes of at least this many entries are freed in the background.
constexpr std::size_t kBackgroundRelease = 65536;

// Changes to more than one entity in this many rebuild the tree whole.
constexpr std::size_t kRebuildFraction = 32;

// Guards cache. It is held only for lookups and for the final insertion, never while chunks are
// measured or a tree is built.
std::mutex cache_mutex;
// A hit moves to the back, so the front is the least recently used and the back serves as the base
// for the next build.
std::vector<IndexPtr> cache; // oldest first
// Relaxed increments suffice, since serials only have to differ from each other and order nothing.
std::atomic<std::uint32_t> next_serial{1};

std::uint32_t saturating(std::size_t v) {
    return v >= kMaxU32 ? kMaxU32 : static_cast<std::uint32_t>(v);
}

// Compares b with the room left before adding, so the sum cannot wrap: with a five below the
// maximum, b = 4 gives one below it and b = 5 or more gives the maximum.
std::uint32_t saturating_add(std::uint32_t a, std::size_t b) {
    return b >= static_cast<std::size_t>(kMaxU32 - a) ? kMaxU32 : a + static_cast<std::uint32_t>(b);
}

// Drops indexes that left the cache. Freeing the tree of a large store
// takes a good part of the time it took to build, so that is done on a
// thread of its own instead of holding up the command that asked.
void release(std::vector<IndexPtr> evicted) {
    std::size_t entries = 0;
    for (const IndexPtr& ix : evicted) entries += ix->len;
    // A small batch is destroyed on return, on the calling thread. Either way an index goes only
    // when no one else still holds its pointer.
    if (entries < kBackgroundRelease) return;
    try {
        std::thread([old = std::move(evicted)]() mutable { old.clear(); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the indexes go here, when `evicted` does.
    }
}

// Measures one chunk. entities and bounds stay parallel, so one offset serves both, and the chunk
// does not record its own place in the store, which lets successive indexes share it.
std::shared_ptr<const ChunkIx> build_chunk(const Drawing& drawing, const void* key,
                                           std::span<const zendral_model::EntityPtr> entities) {
    auto c = std::make_shared<ChunkIx>();
    c->entities.assign(entities.begin(), entities.end());
    c->bounds.reserve(entities.size());
    for (std::size_t j = 0; j < entities.size(); ++j) {
        const zendral_model::Entity& e = *entities[j];
        c->bounds.push_back(zendral_model::extents::entity_bounds(drawing, e, 0));
        const KindId k = e.kind.id();
        // Rays and construction lines run to infinity, so no rectangle can find them reliably.
        // Their offsets are listed apart, but they keep an entry in bounds so that the arrays
        // still line up.
        if (k == KindId::Ray || k == KindId::XLine) c->unbounded.push_back(saturating(j));
    }
    c->key = key;
    c->serial = next_serial.fetch_add(1, std::memory_order_relaxed);
    return c;
}

using Slices = std::vector<std::pair<const void*, std::span<const zendral_model::EntityPtr>>>;

// Measures the listed chunks, on several threads when there are many: the
// bounds of one entity never depend on another, and measuring only reads
// the drawing.
void build_chunks(const Drawing& drawing, const Slices& slices,
                  const std::vector<std::size_t>& which,
                  std::vector<std::shared_ptr<const ChunkIx>>& slot) {
    // Each call writes only its own element of slot, which is already at full size, so the threads
    // need no lock for the results.
    const auto one = [&](std::size_t i) {
        slot[i] = build_chunk(drawing, slices[i].first, slices[i].second);
    };
    // At least four chunks per thread, and hardware_concurrency may report 0, hence the max. With
    // 8 cores, 20 chunks give 5 threads, while 7 chunks give 1 and are measured right here.
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), which.size() / 4);
    if (threads < 2) {
        for (std::size_t i : which) one(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex failure_mutex;
    std::exception_ptr failure;
    // The shared counter hands out the next chunk, so a thread with cheap chunks simply takes more
    // of them.
    const auto work = [&] {
        try {
            for (std::size_t k = next++; k < which.size(); k = next++) one(which[k]);
        } catch (...) {
            std::lock_guard lock(failure_mutex);
            if (!failure) failure = std::current_exception();
            // Pushes the counter to the end so the other threads stop after their current chunk.
            // The exception must be caught here, because one leaving a thread function ends the
            // process; the first is kept for the caller.
            next = which.size();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    // Starts at 1 because the calling thread does a share of the work too.
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

// Turns a chunk into tree items. The same chunk gives the same items each time, which index_store
// relies on when it removes a chunk's items from a copied tree.
void append_items(const ChunkIx& c, std::vector<Item>& out) {
    for (std::size_t j = 0; j < c.bounds.size(); ++j) {
        const Bounds2& b = c.bounds[j];
        // Written as a negation so that NaN bounds are skipped along with empty ones; neither may
        // enter the tree.
        if (!(b.min.x <= b.max.x && b.min.y <= b.max.y)) continue;
        out.push_back({BBox{{b.min.x, b.min.y}, {b.max.x, b.max.y}}, {c.serial, saturating(j)}});
    }
}

// Does the index cover exactly these chunks, in this order?
bool same_chunks(
    const SpatialIndex& ix, const EntityStore& store,
    const std::vector<std::pair<const void*, std::span<const zendral_model::EntityPtr>>>& slices) {
    // Chunks are compared by address and length, not by content, so changed entities are noticed
    // only when they come in a chunk with another address or length.
    if (ix.store.size() != store.size() || ix.chunks.size() != slices.size()) return false;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const ChunkIx& c = *ix.chunks[i].second;
        if (c.key != slices[i].first || c.entities.size() != slices[i].second.size()) return false;
    }
    return true;
}

} // namespace

// Annotation settings that the index depends on: drawing units per paper unit, and whether all
// annotation is visible. A scale of 1 paper unit to 50 drawing units gives 50; unusable values, or
// a quotient that overflows, give 1. A missing or non-integer ANNOALLVISIBLE counts as true.
std::pair<double, bool> anno_key(const Drawing& drawing) {
    const zendral_model::AnnoScale s = drawing.current_anno_scale();
    const double p = s.paperUnits;
    const double d = s.drawingUnits;
    double scale = 1.0;
    if (std::isfinite(p) && std::isfinite(d) && p > 0.0 && d > 0.0) {
        const double q = d / p;
        if (std::isfinite(q) && q > 0.0) scale = q;
    }
    bool all_visible = true;
    if (const zendral_model::HVal* v = drawing.header.get("ANNOALLVISIBLE")) {
        if (const auto i = v->as_i64()) all_visible = *i != 0;
    }
    return {scale, all_visible};
}

// Falls back to 1 when the variable is missing, not a number or not finite. Zero is passed on as
// it stands.
double dimscale(const Drawing& drawing) {
    const zendral_model::HVal* v = drawing.header.get("DIMSCALE");
    if (!v) return 1.0;
    const std::optional<double> f = v->as_f64();
    return f && std::isfinite(*f) ? *f : 1.0;
}

// Names stay in the order of the drawing's layers, which same_context depends on when it compares
// them one by one.
std::vector<std::string> hidden_layers(const Drawing& drawing) {
    std::vector<std::string> out;
    for (const zendral_model::Layer& l : drawing.layers)
        if (!l.on || l.frozen) out.push_back(l.name);
    return out;
}

// Tells whether bounds measured for this index still hold for the drawing. Entities alone do not
// decide them: blocks, dimension settings, annotation scale and layer visibility count too, and a
// change in one of these rules out both a cache hit and the reuse of chunks.
bool SpatialIndex::same_context(const Drawing& drawing) const {
    // Sizes are checked first so that b cannot run past its end in the loop below.
    if (drawing.blocks.size() != blocks.size()) return false;
    for (auto a = drawing.blocks.begin(), b = blocks.begin(); a != drawing.blocks.end(); ++a, ++b) {
        if (a->first != b->first || a->second != b->second) return false;
    }
    // Qualified because the member dimscale hides the function of that name.
    const double ds = spatial::dimscale(drawing);
    if (std::bit_cast<std::uint64_t>(ds) != std::bit_cast<std::uint64_t>(dimscale)) return false;
    if (drawing.dim_styles != dim_styles) return false;
    const auto [scale, all] = anno_key(drawing);
    if (std::bit_cast<std::uint64_t>(scale) != std::bit_cast<std::uint64_t>(anno_scale) ||
        all != anno_all_visible)
        return false;
    // Compared without building the list.
    std::size_t i = 0;
    for (const zendral_model::Layer& l : drawing.layers) {
        if (l.on && !l.frozen) continue;
        if (i >= hidden.size() || hidden[i] != l.name) return false;
        ++i;
    }
    // Catches layers shown again at the end of the list: with A and B recorded and only A hidden
    // now, the loop stops at i = 1 and the contexts differ.
    return i == hidden.size();
}

// Returns store positions, sorted and without repeats, of entities whose bounds meet the
// rectangle. They are candidates, as the probe is slightly enlarged. nullopt means an infinite
// rectangle the tree is not asked about, which is not the same as finding nothing.
std::optional<std::vector<std::uint32_t>> SpatialIndex::query(const Bounds2& r,
                                                              bool include_unbounded) const {
    // An inverted or NaN rectangle meets no bounds, so only the unbounded entities can be
    // returned.
    if (!(r.min.x <= r.max.x && r.min.y <= r.max.y)) {
        return include_unbounded ? unbounded : std::vector<std::uint32_t>{};
    }
    if (std::isinf(r.min.x) || std::isinf(r.min.y) || std::isinf(r.max.x) || std::isinf(r.max.y))
        return std::nullopt;
    // Margin against rounding, growing with both the coordinates and the size. For (0,0) to
    // (100,50) the terms are 1.5e-10 and 1.5e-7; the last term keeps it above zero for a single
    // point at the origin.
    const double m =
        (std::fabs(r.min.x) + std::fabs(r.min.y) + std::fabs(r.max.x) + std::fabs(r.max.y)) *
            1e-12 +
        ((r.max.x - r.min.x) + (r.max.y - r.min.y)) * 1e-9 + 1e-300;
    const BBox probe{{r.min.x - m, r.min.y - m}, {r.max.x + m, r.max.y + m}};
    std::vector<std::uint32_t> out;
    if (tree) {
        tree->rtree.query(bgi::intersects(probe),
                          boost::make_function_output_iterator([&](const Item& item) {
                              // Turns serial and offset into a store position: a chunk that starts
                              // at 1024 and offset 7 give 1031.
                              auto s = slots.find(item.second.first);
                              if (s == slots.end()) return;
                              out.push_back(saturating_add(s->second, item.second.second));
                          }));
    }
    if (include_unbounded) out.insert(out.end(), unbounded.begin(), unbounded.end());
    std::sort(out.begin(), out.end());
    // An unbounded entity whose bounds also went into the tree would otherwise be listed twice.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Finds the entity at a store position, or nullopt past the end. The result points into the chunk,
// so it is valid only while the index or another holder keeps that chunk alive.
std::optional<Located> SpatialIndex::at(std::uint32_t position) const {
    // The last chunk whose base is at most the position.
    auto it = std::upper_bound(chunks.begin(), chunks.end(), position,
                               [](std::uint32_t p, const auto& c) { return p < c.first; });
    // With bases 0, 100 and 250, position 120 stops at 250; one step back gives base 100 and
    // offset 20. Empty chunks share a base with their successor, and the search lands on the last
    // of them.
    if (it == chunks.begin()) return std::nullopt;
    --it;
    const std::uint32_t offset = position - it->first;
    const ChunkIx& c = *it->second;
    if (offset >= c.entities.size()) return std::nullopt;
    return Located{&c.entities[offset], c.bounds[offset]};
}

// Returns a cached index if one matches. Otherwise it takes the most recently used index as a
// base, keeps its unchanged chunks, measures the rest, loads or patches a tree and puts the result
// in the cache.
IndexPtr index_store(const Drawing& drawing, const EntityStore& store) {
    const auto slices = store.chunk_slices();
    {
        std::lock_guard lock(cache_mutex);
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (same_chunks(**it, store, slices) && (*it)->same_context(drawing)) {
                // Copied before erase, which invalidates the iterator and drops the cache's own
                // reference.
                IndexPtr hit = *it;
                cache.erase(it);
                cache.push_back(hit);
                return hit;
            }
        }
    }
    IndexPtr base;
    {
        std::lock_guard lock(cache_mutex);
        // This reference keeps the base alive during the build, even if another thread evicts it
        // meanwhile.
        if (!cache.empty()) base = cache.back();
    }
    // In another context the old bounds may be wrong, so nothing of the base is reused.
    if (base && !base->same_context(drawing)) base.reset();

    std::unordered_map<const void*, std::shared_ptr<const ChunkIx>> reusable;
    if (base) {
        for (const auto& [b, c] : base->chunks) reusable.emplace(c->key, c);
    }

    auto ix = std::make_shared<SpatialIndex>();
    std::unordered_set<std::uint32_t> kept;
    std::vector<std::shared_ptr<const ChunkIx>> slot(slices.size());
    std::vector<std::size_t> to_build;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const auto& [key, entities] = slices[i];
        if (auto r = reusable.find(key);
            r != reusable.end() && r->second->entities.size() == entities.size()) {
            slot[i] = r->second;
            kept.insert(slot[i]->serial);
        } else {
            to_build.push_back(i);
        }
    }
    build_chunks(drawing, slices, to_build, slot);
    std::vector<std::shared_ptr<const ChunkIx>> fresh;
    fresh.reserve(to_build.size());
    for (std::size_t i : to_build) fresh.push_back(slot[i]);

    std::uint32_t running = 0;
    ix->chunks.reserve(slices.size());
    for (std::size_t i = 0; i < slices.size(); ++i) {
        // The start position sits beside the chunk, not in it, so a kept chunk can move without
        // being altered for older indexes.
        ix->chunks.emplace_back(running, slot[i]);
        running = saturating_add(running, slices[i].second.size());
    }

    auto tree = std::make_shared<Tree>();
    // Entities to take out of the base tree and put back: every R*-tree
    // insertion costs far more than its share of a bulk load, and many of
    // them in a row leave the tree badly packed, so past a small fraction of
    // the store the index is loaded afresh.
    std::size_t changed = 0;
    // A replaced chunk counts twice, for the items taken out and those put in. In a store of
    // 10000, replacing 100 entities gives 200 * 32 = 6400 and the tree is patched; replacing 200
    // gives 12800 and it is loaded afresh.
    if (base) {
        for (const auto& [b, c] : base->chunks)
            if (!kept.contains(c->serial)) changed += c->bounds.size();
        for (const auto& c : fresh) changed += c->bounds.size();
    }
    if (!base || changed * kRebuildFraction > store.size()) {
        // Bulk loading packs the tree far better than inserting one by one.
        std::vector<Item> items;
        items.reserve(store.size());
        for (const auto& [b, c] : ix->chunks) append_items(*c, items);
        tree->rtree = bgi::rtree<Item, bgi::rstar<32>>(items.begin(), items.end());
    } else {
        // Works on a copy, since the base may still be in use by others and must not change.
        tree->rtree = base->tree ? base->tree->rtree : bgi::rtree<Item, bgi::rstar<32>>{};
        std::vector<Item> items;
        for (const auto& [b, c] : base->chunks) {
            if (kept.contains(c->serial)) continue;
            items.clear();
            append_items(*c, items);
            // remove looks for an equal item, so the box, serial and offset must be those that
            // were inserted.
            for (const Item& item : items) tree->rtree.remove(item);
        }
        for (const auto& c : fresh) {
            items.clear();
            append_items(*c, items);
            for (const Item& item : items) tree->rtree.insert(item);
        }
    }
    ix->tree = std::move(tree);

    // Kept chunks have their old serials in the tree; recording the new start here is what moves
    // their entities to the right positions.
    for (const auto& [b, c] : ix->chunks) {
        ix->slots[c->serial] = b;
        for (std::uint32_t j : c->unbounded) ix->unbounded.push_back(saturating_add(b, j));
    }
    // Records what the index was built from, for same_chunks and same_context to compare on later
    // calls.
    ix->store = store;
    ix->blocks = drawing.blocks;
    ix->dim_styles = drawing.dim_styles;
    ix->dimscale = dimscale(drawing);
    std::tie(ix->anno_scale, ix->anno_all_visible) = anno_key(drawing);
    ix->hidden = hidden_layers(drawing);
    ix->len = running;

    IndexPtr out = std::move(ix);
    std::vector<IndexPtr> evicted;
    {
        std::lock_guard lock(cache_mutex);
        while (cache.size() >= kCacheSize) {
            // Evicted indexes are only moved aside under the lock and released after it, so that
            // freeing a large tree does not block other threads.
            evicted.push_back(std::move(cache.front()));
            cache.erase(cache.begin());
        }
        cache.push_back(out);
    }
    release(std::move(evicted));
    return out;
}

// A missing space or one with fewer than kIndexMin entities gets no index, and nullopt says so.
std::optional<IndexPtr> index(const Drawing& drawing, const zendral_model::Space& space) {
    const EntityStore* store = drawing.space(space);
    if (!store || store->size() < kIndexMin) return std::nullopt;
    return index_store(drawing, *store);
}

} // namespace zendral_engine::spatial
