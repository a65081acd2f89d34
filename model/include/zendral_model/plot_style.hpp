// Plot style tables: how drawn objects are plotted (pen colour, grey, ink
// intensity, linetype, lineweight, line ends, joins and fills).
//
// A colour-dependent table holds 255 styles, "Color_1" to "Color_255", one
// per palette index; a named table holds 1 to 1024 styles, the first named
// "Normal", and objects pick theirs by plot style name.
//
//   auto t = PlotStyleTable::builtin(" Monochrome ");  // "monochrome.ctb"
//   auto u = plotstyle::plot_style_table(drawing, "mine.stb");
//
// Tables are plain values; every lookup hands out a copy.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_color/color.hpp"
#include "zendral_model/named_table.hpp"

namespace zendral_model {

struct Drawing;

enum class PlotStyleKind : std::uint8_t { colorDependent, named };

// "object" (the first value of each) keeps the object's own setting.
enum class EndStyle : std::uint8_t { object, butt, square, round, diamond };
enum class JoinStyle : std::uint8_t { object, miter, bevel, round, diamond };
enum class FillStyle : std::uint8_t {
    object,
    solid,
    checkerboard,
    crosshatch,
    diamonds,
    horizontalBars,
    slantLeft,
    slantRight,
    squareDots,
    verticalBars,
};

struct PlotStyle {
    std::string name;
    std::string description;
    std::optional<zendral_color::Rgb> color; // replaces the object's colour
    bool grayscale = false;
    std::uint8_t screening = 100;            // percent of ink, 100 full colour
    std::optional<std::string> linetype;     // replaces the object's linetype
    std::optional<std::uint16_t> lineweight; // hundredths of a millimetre, 0..211
    EndStyle end = EndStyle::object;
    JoinStyle join = JoinStyle::object;
    FillStyle fill = FillStyle::object;

    // The style that overrides nothing, under that name.
    static PlotStyle object(std::string name);

    friend bool operator==(const PlotStyle&, const PlotStyle&) = default;
};

struct PlotStyleTable {
    std::string name;
    std::string description;
    PlotStyleKind kind = PlotStyleKind::colorDependent;
    NamedTable<PlotStyle> styles; // found by name with ASCII letters folded

    // A named table: "Normal" (the object style) followed by `styles`,
    // repaired by `sanitized`.
    static PlotStyleTable named(std::string name, std::string description,
                                std::vector<PlotStyle> styles);
    // A colour-dependent table: for each palette index 1..255 the object style
    // "Color_<i>", passed through `adjust`.
    static PlotStyleTable color_dependent(std::string name, std::string description,
                                          const std::function<void(PlotStyle&)>& adjust);
    // One of the five built-in tables ("default.ctb", "monochrome.ctb",
    // "grayscale.ctb", "default.stb", "monochrome.stb"): the name trimmed,
    // ASCII letters folded, ".ctb" added when it has neither extension.
    static std::optional<PlotStyleTable> builtin(std::string_view name);
    // The table repaired so that every invariant of a kept table holds.
    static PlotStyleTable sanitized(PlotStyleTable table);

    // The text of a plot style table file (plot_style_file.hpp): indented JSON
    // with the format marker. Never fails.
    std::string to_file_text() const;
    // The table of a plot style table file, repaired by `sanitized`, or why
    // the text is not one.
    static zendral_base::Result<PlotStyleTable> from_file_text(std::string_view text);

    friend bool operator==(const PlotStyleTable&, const PlotStyleTable&) = default;
};

namespace plotstyle {

// The names of the built-in tables, in the order they are listed.
inline constexpr std::array<std::string_view, 5> kBuiltinTableNames = {
    "default.ctb", "monochrome.ctb", "grayscale.ctb", "default.stb", "monochrome.stb"};

// The table a name stands for in a drawing: none for a blank name or "none";
// the drawing's own tables first (ASCII case ignored), then a built-in one.
std::optional<PlotStyleTable> plot_style_table(const Drawing& drawing, std::string_view name);
// The drawing's table names as stored, then the built-in names not already
// listed (ASCII case ignored).
std::vector<std::string> plot_style_table_names(const Drawing& drawing);

} // namespace plotstyle

} // namespace zendral_model
