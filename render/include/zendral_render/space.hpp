// The renderer's front door: display lists of whole spaces and of free sets
// of entities.
//
//   DisplayList l = build_space(drawing, Space::model(), options, false);
//   DisplayList h = build_entities(drawing, std::span{handles}, options);
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zendral_model/handle.hpp"
#include "zendral_render/display_list.hpp"

namespace zendral_model {
struct Drawing;
struct Entity;
class EntityStore;
struct Space;
} // namespace zendral_model

namespace zendral_render {

// Model spaces of this many entities or more are built in parallel (without
// plot styles, when not plotting), in chunks of kChunk.
inline constexpr std::size_t kParallelMin = 512;
inline constexpr std::size_t kChunk = 256;
// Viewports of a layout after this many are ignored.
inline constexpr std::size_t kMaxViewports = 256;

DisplayList build_space(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                        const Options& options, bool plotting);

// Entities drawn in the order given, outside any layout or plot style table.
DisplayList build_entities(const zendral_model::Drawing& drawing,
                           std::span<const zendral_model::Entity> entities, const Options& options);
// Handles without an entity (model space or a layout) are skipped.
DisplayList build_entities(const zendral_model::Drawing& drawing,
                           std::span<const zendral_model::Handle> handles, const Options& options);
// Every entity of a store (a block definition's) in store order.
DisplayList build_entities(const zendral_model::Drawing& drawing,
                           const zendral_model::EntityStore& store, const Options& options);
DisplayList build_entities(const zendral_model::Drawing& drawing, const zendral_model::Entity& entity,
                           const Options& options);

// Large model spaces drawn a run of entities at a time: the PDF writer
// measures a sheet run by run, then draws it again run by run while it
// writes it, so the whole list is never held.
//
// The model-space entities in the order build_space draws them one after
// another, when lists of runs of them joined in order can be its list;
// none when a plot-style table applies (its pens are applied to the whole
// list) or when plotting is off (large spaces are then drawn in chunks).
std::optional<std::vector<const zendral_model::Entity*>>
model_runs(const zendral_model::Drawing& drawing, const Options& options, bool plotting);
// The list build_space(drawing, Space::model(), options, plotting) draws for
// just these entities, in order; `options` as with_point_view gives them.
DisplayList build_run(const zendral_model::Drawing& drawing,
                      std::span<const zendral_model::Entity* const> run, const Options& options,
                      bool plotting);
// Whether the lists of runs joined in order are the whole space's list, from
// the block-expansion work they spent together (their `inserts` and `held`
// summed): below a sixteenth of either budget no budget limit and no
// crowding of block instances comes into play, so each entity draws as it
// does in the whole build.
bool runs_join_whole(std::uint64_t inserts, std::uint64_t held);

// The options with `point_view` filled in from the space's extents when the
// point display mode needs a reference height and none is given.
Options with_point_view(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                        const Options& options);

} // namespace zendral_render
