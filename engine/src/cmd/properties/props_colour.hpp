// The colour argument of the property commands, shared by the property
// change and the format command COLOR.
#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "zendral_color/color.hpp"

namespace zendral_engine::cmd::props::detail {

// A colour: a colour text (Color::parse), or a whole number from −32768 to
// 32767: 0 ByBlock, 1..255 that index, any other ByLayer. Real numbers
// (7.0 too) and other values give nothing.
std::optional<zendral_color::Color> colour_value(const nlohmann::json& value);

} // namespace zendral_engine::cmd::props::detail
