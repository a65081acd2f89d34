// Bounding boxes of entities as they are displayed, without fonts and without
// a display list: text is estimated from character counts (text_box.hpp), a
// block reference is the box of its block carried through its placement, and
// every other kind is boxed from its drawing primitives. Only x and y count.
// The box of a whole space is Drawing::extents.
//
// Nothing here fails or keeps state beyond one call; the functions only read
// the drawing and may run on several threads at once over one drawing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zendral_model/block_walk.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/text_box.hpp"
#include "zendral_geom/bounds.hpp"

namespace zendral_model::extents {

// Block nesting limit: a block reference this deep or deeper has an empty
// box, and a dimension this deep does not enter its block.
inline constexpr std::uint32_t kMaxDepth = 16;
static_assert(kMaxDepth <= kMaxBlockChain);

// The local box of a block (in block coordinates, before the placement),
// keyed by the block record's own name, the depth of the reference and the
// blocks of the reference's chain that lie on a cycle with the block (none
// for a block on no cycle: its content is the same under every chain).
struct BlockBoxKey {
    std::string name;
    std::uint32_t depth = 0;
    std::vector<const Block*> cycle;
};
struct BlockBoxKeyView {
    std::string_view name;
    std::uint32_t depth = 0;
    std::span<const Block* const> cycle;
};
struct BlockBoxHash {
    using is_transparent = void;
    std::size_t operator()(BlockBoxKeyView k) const {
        std::size_t h = std::hash<std::string_view>{}(k.name) * 31u + k.depth;
        for (const Block* b : k.cycle) h = (h ^ std::hash<const Block*>{}(b)) * 0x100000001B3ull;
        return h;
    }
    std::size_t operator()(const BlockBoxKey& k) const {
        return (*this)(BlockBoxKeyView{k.name, k.depth, k.cycle});
    }
};
struct BlockBoxEq {
    using is_transparent = void;
    static BlockBoxKeyView view(const BlockBoxKey& k) { return {k.name, k.depth, k.cycle}; }
    static BlockBoxKeyView view(BlockBoxKeyView k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        const BlockBoxKeyView x = view(a), y = view(b);
        return x.name == y.name && x.depth == y.depth &&
               std::equal(x.cycle.begin(), x.cycle.end(), y.cycle.begin(), y.cycle.end());
    }
};

// The entities of blocks that are one storage (every reference of a file
// holds the same copy of its contents): the identity of each chunk, in
// order, and the first block met with them. Once a second block comes, the
// blocks the content enters (`scanned`) and, in `first`, the first block
// met that lies on no cycle, whose measurements the others on none use.
struct SharedContent {
    std::vector<const void*> chunks;
    std::vector<const Block*> entered;
    const Block* first = nullptr;
    bool scanned = false;
};

// What the measurements of one walk (or of several walks over one drawing)
// keep for each other: the local boxes of blocks, whether a block's content
// holds construction lines or rays, and the drawing's cycles of blocks.
// Blocks on no cycle whose entities are one storage show the same content
// under every chain, so they share one entry, under the first one's name.
struct BlockBoxCache {
    std::unordered_map<BlockBoxKey, zendral_geom::Bounds2, BlockBoxHash, BlockBoxEq> boxes;
    std::unordered_map<BlockBoxKey, bool, BlockBoxHash, BlockBoxEq> far;
    BlockCycles cycles;
    // Each storage met, by the identity of its first chunk, and the block
    // each block met is measured as.
    std::unordered_multimap<const void*, SharedContent> contents;
    std::unordered_map<const Block*, const Block*> measured_as;
    // Measurements of blocks on cycles, which are kept per chain: past
    // kMaxCycleMeasures (a cycle of many blocks that all refer to each other
    // has a chain for every subset of them) blocks on cycles measure empty.
    std::size_t cycle_measures = 0;
};
inline constexpr std::size_t kMaxCycleMeasures = 65'536;

// The block whose measurements, and whatever else depends on its content
// alone, `block` takes: the first block met on no cycle whose entities are
// the same storage, when `block` lies on no cycle either; else `block`
// itself. A block on no cycle shows the same content from every chain, so
// such blocks may stand for each other; a block on a cycle shows a content
// that depends on the chain (its cycles are cut where they repeat), and
// stands only for itself.
const Block& shared_content_block(const Drawing& drawing, const Block& block,
                                  BlockBoxCache& cache);

// The box of a box's four corners carried through `m`. This is how a block's
// box is placed by a reference: exact for placements that only move, scale
// or mirror, and for quarter turns; for other turns (and shears) it is the box
// of the turned box, larger than the box of the turned content but still a
// bound of it. Measuring every reference through its block's one box is what
// keeps the extents of deep fan-outs to one measurement per block, however
// many instances the nesting makes, so that is the box the extents use.
zendral_geom::Bounds2 placed_box(const zendral_geom::Bounds2& box, const zendral_geom::Mat3& m);

// The box of a block's content as a reference at `depth` standing in `chain`
// shows it, in block coordinates (before the reference's placement): the
// entities that count in a block, nested references through their own
// blocks' boxes. Empty at or beyond kMaxDepth, for a block on the chain
// already (the cut of a cycle) and for a block that shows nothing.
zendral_geom::Bounds2 block_bounds(const Drawing& drawing, const Block& block, std::uint32_t depth,
                                   const BlockChain& chain, BlockBoxCache& cache);

// Whether a block's content, as a reference at `depth` standing in `chain`
// shows it, holds construction lines or rays (directly, or through nested
// references, dimension blocks and multileader blocks): they have no box, so
// its box does not bound what it shows. Measured once per block record and
// depth (and chain, for blocks on cycles) through the cache.
bool block_reaches_far(const Drawing& drawing, const Block& block, std::uint32_t depth,
                       const BlockChain& chain, BlockBoxCache& cache);

// The box of a reference's block content over every cell of its array, in the
// coordinates of the space or block that holds the reference (which stands in
// `chain`); its attributes are not included. Empty for a missing block.
zendral_geom::Bounds2 reference_bounds(const Drawing& drawing, const Insert& reference,
                                       std::uint32_t depth, const BlockChain& chain,
                                       BlockBoxCache& cache);

// The box of one entity as displayed at the current annotation scale (empty
// when the scale hides it). Callers pass depth 0; a depth above 0 measures the
// entity as block content, where annotation scales play no part.
zendral_geom::Bounds2 entity_bounds(const Drawing& drawing, const Entity& entity,
                                    std::uint32_t depth);

// The box of one entity by its kind, nested block content measured at
// depth + 1 through the cache, which the caller owns for one measurement;
// the entity stands in `chain` (no block entered, without one).
zendral_geom::Bounds2 bounds_in(const Drawing& drawing, const Entity& entity, std::uint32_t depth,
                                BlockBoxCache& cache);
zendral_geom::Bounds2 bounds_in(const Drawing& drawing, const Entity& entity, std::uint32_t depth,
                                const BlockChain& chain, BlockBoxCache& cache);

} // namespace zendral_model::extents
