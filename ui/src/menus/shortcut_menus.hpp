// Right-click menus of the window chrome: the layout tabs of the status bar,
// the drawing tabs, the rows of the layer list, the command-line panel and
// the Properties palette.
//
// Every menu is built from the live state on each frame that shows it.
// Entries carry only a text id; actions that need arguments pack them into
// it, and `choose` unpacks them:
//
//   "run:" command ":" JSON        run the command with those arguments
//   "cmdline:copy"                 the command-line history to the clipboard
//   "drawing:" action ":" index    act on an open drawing (0-based)
//   "layout:" action ":" name      act on a layout
//   anything else                  start the command of that name
//
//   shortcut_menus::attach(app, "cmdline_menu", shortcut_menus::command_line_entries);
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "menus/context_menu.hpp"

namespace zendral_ui {

struct CadApp;

namespace shortcut_menus {

using context_menu::Sections;
using Builder = std::function<Sections(CadApp&)>;
// Where `choose` hands text meant for the system clipboard.
using ClipboardSink = std::function<void(std::string text)>;

// An item for an engine command (its title, shortcut and availability) or
// else for an interface command (its caption and shortcut, always enabled);
// none for an id of neither.
std::optional<menus::Entry> item(const CadApp& app, std::string_view id,
                                 std::optional<std::string> label = std::nullopt);
// An item that runs a known command with JSON arguments: its id is "run:",
// the command, ":" and the arguments as compact JSON with sorted keys.
std::optional<menus::Entry> run(std::string label, std::string_view command,
                                const nlohmann::json& args);

Sections layout_tab_entries(CadApp& app, std::string_view layout);
Sections drawing_tab_entries(CadApp& app, std::size_t index);
Sections layer_entries(CadApp& app, std::string_view layer);
Sections command_line_entries(CadApp& app);
Sections properties_entries(CadApp& app);

// Carries out a chosen id.
void choose(CadApp& app, const ClipboardSink& clipboard, std::string_view id);

// Attaches a right-click menu to the widget just submitted in the current
// toolkit window: a secondary click on it opens the popup `popup_id`, whose
// sections `build` makes on every frame it shows; the chosen entry goes to
// `choose` with the system clipboard.
void attach(CadApp& app, const char* popup_id, const Builder& build);

// Draws a palette's content through `content` in a sub-area of the given
// size and attaches the menu to the whole sub-area.
void palette(CadApp& app, const char* area_id, float width, float height,
             const std::function<void()>& content, const Builder& build);

} // namespace shortcut_menus
} // namespace zendral_ui
