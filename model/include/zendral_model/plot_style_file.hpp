// The JSON form of plot style tables: the text of ".ctb" and ".stb" files, the
// tables kept inside drawings and the tables that commands return.
//
// A style object holds only what differs from the object style, so a style
// that overrides nothing is written with its "name" alone:
//
//   {"name":"Thick","lineweight":50}
//
// Files add the key "zendralPlotStyleTable" with the format version 1 and are
// written indented with keys in byte order:
//
//   std::string text = table.to_file_text();
//   auto back = PlotStyleTable::from_file_text(text);  // Result<PlotStyleTable>
//
// Reading takes an object (every key optional, unknown keys ignored) or an
// array of the field values in declaration order; enumerations are their
// name strings, or an object whose single key is the name and whose value is
// null.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "zendral_base/result.hpp"
#include "zendral_color/color.hpp"
#include "zendral_model/plot_style.hpp"

namespace zendral_model::plotstyle {

// The largest file text read.
inline constexpr std::size_t kMaxFileBytes = 4'194'304;
// The format version this program writes and reads.
inline constexpr std::uint64_t kFileVersion = 1;

namespace rgb_hex {
// "#ff8000".
std::string serialize(zendral_color::Rgb c);
// null: none; a "#rrggbb" string (blanks around it and any number of leading
// '#' allowed, either letter case); an array of three integers 0-255.
zendral_base::Result<std::optional<zendral_color::Rgb>> deserialize(const nlohmann::json& value);
} // namespace rgb_hex

// The JSON value; its objects order their keys by bytes.
nlohmann::json to_json_value(const PlotStyle& style);
nlohmann::json to_json_value(const PlotStyleTable& table);
// Compact text with keys in declaration order.
void append_json(std::string& out, const PlotStyle& style);
void append_json(std::string& out, const PlotStyleTable& table);

// A line end, line join or fill style from its name alone, letter case
// counting ("round", "horizontalBars"); none for any other value, the
// one-key object form that files also take included.
std::optional<EndStyle> end_style_from_json(const nlohmann::json& value);
std::optional<JoinStyle> join_style_from_json(const nlohmann::json& value);
std::optional<FillStyle> fill_style_from_json(const nlohmann::json& value);

// As read, not yet repaired by `PlotStyleTable::sanitized`.
zendral_base::Result<PlotStyle> style_from_json(const nlohmann::json& value);
zendral_base::Result<PlotStyleTable> table_from_json(const nlohmann::json& value);
// Compact or indented text of one table; a key repeated within an object is
// an error here (unlike in files, where the last one counts).
zendral_base::Result<PlotStyleTable> table_from_json_text(std::string_view text);

} // namespace zendral_model::plotstyle
