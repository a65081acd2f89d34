// Associative arrays as the commands see them: for now, a reference to an
// array block exploded into the entities of its items.
//
//   if (auto pieces = array::explode_array(drawing, reference)) ...
#pragma once

#include <optional>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::array {

// When the entity is a block reference whose block carries valid array
// parameters that match the item references the block holds: every item's
// block contents, item after item, placed where the item sits and then by
// the reference's own placement (item elevations are not carried: placements
// are planar), with the block-piece rules of explode for layer "0" and
// by-block colours. None for any other entity, and when an item's block is
// missing.
std::optional<std::vector<zendral_model::Entity>>
explode_array(const zendral_model::Drawing& drawing, const zendral_model::Entity& reference);

} // namespace zendral_engine::cmd::array
