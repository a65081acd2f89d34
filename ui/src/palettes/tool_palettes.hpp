// The Tool Sets palette: two tool sets ("Drafting" and "Modeling") of named
// categories, each a row of large buttons for its main tools and rows of
// small buttons for the rest. Categories can be collapsed and single tools
// hidden; the chosen set, the collapsed categories and the hidden tools
// (by command, so a tool in two categories hides in both) live in `UiState`.
//
// A click never runs anything while the palette is drawn: what the controls
// ask for is collected and carried out once the whole palette is drawn.
//
//   palettes::toolsets(app);          // in the panel's body area
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zendral_ui {
struct CadApp;
struct UiState;
namespace icons {
enum class Icon : std::uint8_t;
}
} // namespace zendral_ui

namespace zendral_ui::palettes {

struct Tool {
    icons::Icon icon;
    std::string_view command;
    std::string_view label; // English; shown translated
};

struct ToolCategory {
    std::string_view name; // English; also the key of its collapse state
    std::span<const Tool> main;
    std::span<const Tool> more;
};

extern const std::array<ToolCategory, 9> DRAFTING_TOOLS;
extern const std::array<ToolCategory, 4> MODELING_TOOLS;

// The set `toolsetTab` shows: Drafting only for exactly "Drafting".
std::span<const ToolCategory> shown_tools(std::string_view toolset_tab);

// A tool's button is enabled when its command is an engine command or an
// interface command of the menus.
bool tool_enabled(std::string_view command);

// What the controls asked for in one draw.
struct ToolRequests {
    std::optional<std::string> start = {};                  // command to start
    std::optional<std::string> collapse = {};               // category to collapse or expand
    std::optional<std::pair<std::string, bool>> shown = {}; // command, true: show, false: hide
    std::vector<std::string> show_again = {};               // commands of a "Show All"
};

// Carries out the requests on the state, in the palette's order: show or
// hide, show again, collapse. Starting a command is the caller's.
void apply(UiState& state, const ToolRequests& requests);

void toolsets(CadApp& app);

} // namespace zendral_ui::palettes
