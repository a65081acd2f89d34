// The layer commands: making, changing and listing layers, the current
// layer, the quick layer tools, isolation, layer states, merge and delete.
//
//   layer::parse_lw(json("0.35mm"));   // Lineweight::of_mm100(35)
//   layer::valid_name("Walls|Old");    // false: "|" marks external layers
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/entity/common.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::layer {

// The layer-name rule: 1 to 255 bytes, not all white space, no control
// character and none of < > / \ " : ; ? * | , = `. The name is checked as
// given; callers trim it first.
bool valid_name(std::string_view name);

// A lineweight from JSON: "ByLayer", "ByBlock", "Default" (any case), or
// millimetres as a number or a text with an optional "mm". Millimetres are
// rounded to hundredths and clamped to 0 .. 2.11; other values give nothing.
std::optional<zendral_model::Lineweight> parse_lw(const nlohmann::json& value);

// The header variable that keeps the layer table as it was before the last
// layer command that changed layer settings, for LAYERP.
inline constexpr std::string_view kLayerPrevVar = "ZENDRAL_LAYERP";

// Saves the whole layer table (compact JSON text) as the layer-previous
// snapshot, replacing the one before.
void prev_push(zendral_model::Drawing& drawing);

} // namespace zendral_engine::cmd::layer
