// Which entities of one store may lie inside a rectangle: an R*-tree over the
// displayed bounds of every entity, rebuilt chunk by chunk from the previous
// index of the same store, and a small process-wide cache of the newest four.
//
// Callers ask for an index only for stores of at least kIndexMin entities and
// scan smaller stores in draw order. An index never changes once built and
// may be read from any thread.
//
//   if (auto ix = spatial::index(drawing, Space::model())) {
//       auto positions = (*ix)->query(rect, false);   // ascending draw order
//       for (std::uint32_t p : *positions) if (auto at = (*ix)->at(p)) ...
//   }
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/space.hpp"
#include "zendral_model/store.hpp"
#include "zendral_geom/bounds.hpp"

namespace zendral_engine::spatial {

// Stores below this many entities are scanned, never indexed.
inline constexpr std::size_t kIndexMin = 256;
// Indexes the cache keeps.
inline constexpr std::size_t kCacheSize = 4;

// The index data of one store chunk, shared between successive indexes of
// the same store while the chunk stays untouched.
struct ChunkIx {
    std::vector<zendral_model::EntityPtr> entities; // the chunk's, in chunk order
    std::vector<zendral_geom::Bounds2> bounds;    // one per entity; empty when it shows nothing
    std::vector<std::uint32_t> unbounded;         // rays and construction lines
    const void* key = nullptr;                    // identity of the chunk it was built from
    std::uint32_t serial = 0;                     // unique in the process
};

// The tree itself lives in the source file: its library stays out of every
// includer.
struct Tree;

// One entity named by a position: the entity and its indexed bounds.
struct Located {
    const zendral_model::EntityPtr* entity = nullptr;
    zendral_geom::Bounds2 bounds;
};

struct SpatialIndex {
    zendral_model::EntityStore store; // shares every indexed chunk
    std::map<std::string, std::shared_ptr<const zendral_model::Block>> blocks;
    std::vector<zendral_model::DimStyle> dim_styles;
    std::vector<std::string> hidden; // off or frozen layers, table order
    std::vector<std::pair<std::uint32_t, std::shared_ptr<const ChunkIx>>> chunks;
    std::unordered_map<std::uint32_t, std::uint32_t> slots; // serial -> base
    std::shared_ptr<const Tree> tree;
    std::vector<std::uint32_t> unbounded; // positions, ascending
    double dimscale = 1.0;
    double anno_scale = 1.0;
    bool anno_all_visible = true;
    std::uint32_t len = 0;

    // Whether the indexed bounds still hold for the drawing: the same shared
    // blocks, DIMSCALE, dimension styles, annotation context and hidden layers.
    bool same_context(const zendral_model::Drawing& drawing) const;
    // Positions whose bounds may meet the rectangle (touching or missing by a
    // tiny margin counts), ascending and without repeats; the rays and
    // construction lines too when asked. An empty or NaN rectangle answers
    // only those; a rectangle with an infinite side cannot be answered (none).
    std::optional<std::vector<std::uint32_t>> query(const zendral_geom::Bounds2& rect,
                                                    bool include_unbounded) const;
    // The entity at a position, none when the position names nothing.
    std::optional<Located> at(std::uint32_t position) const;
};

using IndexPtr = std::shared_ptr<const SpatialIndex>;

// The annotation context of displayed bounds: the current scale's drawing
// units per paper unit (1 when unusable) and whether ANNOALLVISIBLE is on.
std::pair<double, bool> anno_key(const zendral_model::Drawing& drawing);
// DIMSCALE as the bounds of dimensions use it; 1 when absent or unusable.
double dimscale(const zendral_model::Drawing& drawing);
// Names of the layers that are off or frozen, in table order.
std::vector<std::string> hidden_layers(const zendral_model::Drawing& drawing);

// The index of one store of the drawing, from the cache or newly built;
// applies no size threshold.
IndexPtr index_store(const zendral_model::Drawing& drawing, const zendral_model::EntityStore& store);
// The index of a space's store: none when the layout is missing or the store
// holds fewer than kIndexMin entities.
std::optional<IndexPtr> index(const zendral_model::Drawing& drawing, const zendral_model::Space& space);

} // namespace zendral_engine::spatial
