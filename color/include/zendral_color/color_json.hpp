// The JSON form of colours.
//
// Written: {"kind":"byLayer"}, {"kind":"byBlock"}, {"kind":"index","value":5},
// {"kind":"true","value":[255,128,0]}; an Rgb alone is [255,128,0].
//
// Read: that object (keys in any order, other keys ignored, "value" absent or
// null for the two variants without a payload), or the two-element array
// ["index",5] / ["byLayer",null]. Failures carry the system's JSON reading
// messages (zendral_base/json_error.hpp).
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_color/color.hpp"

namespace zendral_color {

// A list of (name, colour) pairs, such as per-layer colour overrides.
using NamedColors = std::vector<std::pair<std::string, Color>>;

// Compact text, "kind" before "value".
void append_json(std::string& out, const Color& c);
void append_json(std::string& out, Rgb c);
// null when absent.
void append_json(std::string& out, const std::optional<Color>& c);
// An array of [name, colour] arrays.
void append_json(std::string& out, const NamedColors& named);

nlohmann::json to_json_value(const Color& c);
nlohmann::json to_json_value(Rgb c);
nlohmann::json to_json_value(const std::optional<Color>& c);
nlohmann::json to_json_value(const NamedColors& named);

zendral_base::Result<Color> color_from_json(const nlohmann::json& value);
zendral_base::Result<Rgb> rgb_from_json(const nlohmann::json& value);
// null reads as absent, anything else as a colour.
zendral_base::Result<std::optional<Color>> optional_color_from_json(const nlohmann::json& value);

// Reads a colour from JSON text; syntax errors and repeated keys are reported
// with the text's reader, the rest as color_from_json does.
zendral_base::Result<Color> color_from_json_text(std::string_view text);

} // namespace zendral_color
