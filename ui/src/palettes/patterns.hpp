// Choosing a hatch pattern by its look: a grid of swatches, each a small
// square with the pattern's own lines drawn in it and its name below, for
// the built-in patterns in library order and then those loaded from pattern
// files. The grid serves the hatch dialog, the properties palette's pattern
// drop-down (`menu`) and the Hatch Pattern window that opens by itself while
// a command asks for a pattern name (`prompt_picker`).
//
//   if (begin_menu_button(hatch.pattern)) {
//       if (auto name = patterns::menu(hatch.pattern)) { send(*name); ImGui::CloseCurrentPopup(); }
//       end_menu_button();
//   }
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::hatch::patfile {
struct PatternChoice;
}

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::palettes::patterns {

using zendral_engine::cmd::hatch::patfile::PatternChoice;

inline constexpr float kMenuWidth = 372.0f;
inline constexpr float kMenuMaxHeight = 360.0f;
// A swatch cell: the square on top, the name under it.
inline constexpr float kCellWidth = 56.0f;
inline constexpr float kCellHeight = 72.0f;
inline constexpr float kCellSpacing = 6.0f;

// One pattern's preview.
struct Swatch {
    std::string name;
    std::string description;
    // The pattern's lines clipped to the unit square, x right and y up; a
    // polyline of one point is a dot.
    std::vector<std::vector<zendral_geom::Vec2>> sample;
    bool solid = false; // no line families: a solid fill

    friend bool operator==(const Swatch&, const Swatch&) = default;
};

using SwatchList = std::shared_ptr<const std::vector<Swatch>>;

Swatch swatch(const PatternChoice& choice);
// The swatches of the choices, from this thread's cache while the names and
// their numbers of line families stay the same; a list handed out is never
// changed.
SwatchList swatches(const std::vector<PatternChoice>& choices);

// Every pattern name the engine knows, in the order the grid shows them.
std::vector<std::string> names();

// Whether a swatch passes a filter (trimmed, ASCII case ignored): its name
// or its description contains it.
bool passes(const Swatch& swatch, std::string_view filter);

// The swatches of every available pattern that passes the filter, wrapped
// to the available width, the selected one (ASCII case ignored) marked; the
// name clicked in this frame, or nothing.
std::optional<std::string> grid(std::string_view selected, std::string_view filter);

// The grid, 372 points wide, in a scroll area at most 360 points high.
std::optional<std::string> menu(std::string_view selected);

// Once a frame: the Hatch Pattern window while the current prompt asks for
// a pattern name; a swatch clicked there answers the prompt.
void prompt_picker(CadApp& app);

} // namespace zendral_ui::palettes::patterns
