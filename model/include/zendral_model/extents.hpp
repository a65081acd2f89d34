// Bounding boxes of entities as they are displayed, without fonts and without
// a display list: text is estimated from character counts (text_box.hpp), a
// block reference is the box of its block carried through its placement, and
// every other kind is boxed from its drawing primitives. Only x and y count.
// The box of a whole space is Drawing::extents.
//
// Nothing here fails or keeps state beyond one call; the functions only read
// the drawing and may run on several threads at once over one drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zendral_model/drawing.hpp"
#include "zendral_model/text_box.hpp"
#include "zendral_geom/bounds.hpp"

namespace zendral_model::extents {

// Block nesting limit: a block reference this deep or deeper has an empty
// box, and a dimension this deep does not enter its block.
inline constexpr std::uint32_t kMaxDepth = 16;

// The local box of a block (in block coordinates, before the placement),
// keyed by the block record's own name and the depth of the reference.
struct BlockBoxKey {
    std::string name;
    std::uint32_t depth = 0;
};
struct BlockBoxKeyView {
    std::string_view name;
    std::uint32_t depth = 0;
};
struct BlockBoxHash {
    using is_transparent = void;
    std::size_t operator()(BlockBoxKeyView k) const {
        return std::hash<std::string_view>{}(k.name) * 31u + k.depth;
    }
    std::size_t operator()(const BlockBoxKey& k) const {
        return (*this)(BlockBoxKeyView{k.name, k.depth});
    }
};
struct BlockBoxEq {
    using is_transparent = void;
    static BlockBoxKeyView view(const BlockBoxKey& k) { return {k.name, k.depth}; }
    static BlockBoxKeyView view(BlockBoxKeyView k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return view(a).name == view(b).name && view(a).depth == view(b).depth;
    }
};
using BlockBoxCache =
    std::unordered_map<BlockBoxKey, zendral_geom::Bounds2, BlockBoxHash, BlockBoxEq>;

// The box of a box's four corners carried through `m`. This is how a block's
// box is placed by a reference: exact for placements that only move, scale
// or mirror, and for quarter turns; for other turns (and shears) it is the box
// of the turned box, larger than the box of the turned content but still a
// bound of it. Measuring every reference through its block's one box is what
// keeps the extents of deep fan-outs to one measurement per block, however
// many instances the nesting makes, so that is the box the extents use.
zendral_geom::Bounds2 placed_box(const zendral_geom::Bounds2& box, const zendral_geom::Mat3& m);

// The box of a block's content as a reference at `depth` shows it, in block
// coordinates (before the reference's placement): the entities that count in
// a block, nested references through their own blocks' boxes. Empty at or
// beyond kMaxDepth and for a block that shows nothing.
zendral_geom::Bounds2 block_bounds(const Drawing& drawing, const Block& block, std::uint32_t depth,
                                   BlockBoxCache& cache);

// Whether a block's content, as a reference at `depth` shows it, holds
// construction lines or rays (directly, or through nested references,
// dimension blocks and multileader blocks): they have no box, so its box does
// not bound what it shows. Measured once per block record and depth through
// the cache.
using BlockFarCache = std::unordered_map<BlockBoxKey, bool, BlockBoxHash, BlockBoxEq>;
bool block_reaches_far(const Drawing& drawing, const Block& block, std::uint32_t depth,
                       BlockFarCache& cache);

// The box of a reference's block content over every cell of its array, in the
// coordinates of the space or block that holds the reference; its attributes
// are not included. Empty for a missing block.
zendral_geom::Bounds2 reference_bounds(const Drawing& drawing, const Insert& reference,
                                       std::uint32_t depth, BlockBoxCache& cache);

// The box of one entity as displayed at the current annotation scale (empty
// when the scale hides it). Callers pass depth 0; a depth above 0 measures the
// entity as block content, where annotation scales play no part.
zendral_geom::Bounds2 entity_bounds(const Drawing& drawing, const Entity& entity,
                                    std::uint32_t depth);

// The box of one entity by its kind, nested block content measured at
// depth + 1 through the cache, which the caller owns for one measurement.
zendral_geom::Bounds2 bounds_in(const Drawing& drawing, const Entity& entity, std::uint32_t depth,
                                BlockBoxCache& cache);

} // namespace zendral_model::extents
