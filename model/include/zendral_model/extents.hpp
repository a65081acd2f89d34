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
