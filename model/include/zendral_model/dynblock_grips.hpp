// The dynamic grips of one reference of a dynamic block, in drawing
// coordinates: the two ends of a linear parameter, a point parameter's
// position and a list grip at a visibility or lookup parameter. Only the
// grips the reference's current visibility state shows are given.
//
//   for (const DynGrip& g : dynblock::grips::grips(drawing, h)) ...
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "zendral_model/dynblock.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_model::dynblock::grips {

// At most about this many grips per reference: the walk over the
// parameters stops once the list holds this many.
inline constexpr std::size_t kGripLimit = 200;

// The grips of the reference, in parameter order; empty when the handle does
// not name a reference of a dynamic block.
std::vector<DynGrip> grips(const Drawing& drawing, Handle handle);

// "base", "end" and "at" in any letter case, white space trimmed.
std::optional<GripPart> grip_part_from_name(std::string_view name);

std::string_view name(GripPart part);
std::string_view name(GripShape shape);

nlohmann::json to_json(const DynGrip& grip);
nlohmann::json to_json(const std::vector<DynGrip>& grips);

} // namespace zendral_model::dynblock::grips
