// The menus: the menu tree built from the engine's command table and the
// interface command table, the in-window menu bar that shows it, and the
// interface command gate that every command id passes before it reaches the
// engine.
//
// The tree is never stored; it is built anew from the live state whenever it
// is shown, so enabled flags and recent files are always current:
//
//   for (const menus::Menu& menu : menus::tree(app)) ...
//
// The gate claims the "ui." ids and, started without arguments, some engine
// names that stand for a dialog or a file dialog ("layers", "open", "saveas");
// what it does not claim goes on to the session:
//
//   if (auto answer = menus::run_ui_command(app, id, args)) return *answer;
//   return app.session.execute(id, args);
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/menus/menu_entry.hpp"
#include "zendral_ui/app/ui_commands.hpp"

namespace zendral_ui::menus {

// --- The menu tree ---

// The headings of the menu bar, always all of them and in this order.
inline constexpr std::array<std::string_view, 11> kHeadings = {
    "File", "Edit",      "View",   "Insert", "Format", "Tools",
    "Draw", "Dimension", "Modify", "Window", "Help"};

// The eleven headings with the commands of both tables placed by their menu
// paths (engine commands first, then interface commands, each in table
// order) and "Open Recent" after the File menu's "open" item (first in File
// when there is none). Items of engine commands are enabled when their check
// on the session gives no reason.
std::vector<Menu> tree(const CadApp& app);
// The same from explicit tables.
std::vector<Menu> build_tree(std::span<const zendral_engine::CommandSpec> commands,
                             const zendral_engine::SessionView& session,
                             std::span<const UiCommand> ui_rows,
                             const std::vector<std::string>& recent_files);

// The "Open Recent" contents: one item per recent file ("ui.recent.<n>"),
// then "Clear Recent Files", enabled only when there is a recent file.
std::vector<Entry> recent_entries(const CadApp& app);
std::vector<Entry> recent_entries(const std::vector<std::string>& recent_files);

// The caption of a recent file: the path's last component when it is an
// ordinary name (a trailing separator does not count as a component), with
// invalid UTF-8 replaced; otherwise the whole path unchanged ("/" stays "/").
std::string file_name(std::string_view path);

// --- The in-window menu bar ---

// Draws the bar at the top of the window (a fresh tree each frame) and starts
// the chosen command after the bar: the typed text of the command line is
// emptied, then `CadApp::start`. Needs the toolkit's frame.
void menu_bar(CadApp& app);

// The height of the in-window menu bar, in points.
inline constexpr float kMenuBarHeight = 22.0f;

// Draws one entry inside an open menu (a submenu recursively). A click on an
// enabled item stores its command in `chosen` and closes the menu; nothing
// runs here.
void entry_ui(const Entry& entry, std::optional<std::string>& chosen);

// --- The interface command gate ---

// Runs an interface command, or claims an engine name started without
// arguments. None when the id is not claimed (the caller hands it to the
// engine); else the command's value or its error text.
std::optional<RunResult> run_ui_command(CadApp& app, std::string_view id,
                                        const nlohmann::json& params);
// The dispatcher behind `run_ui_command`.
std::optional<RunResult> run_ui_command_inner(CadApp& app, std::string_view id,
                                              const nlohmann::json& params);

// {"shown": "light" or "dark", "theme": the preference}. For the system
// preference "shown" is the appearance applied at the last frame
// (`CadApp::applied_theme`: 1 light, 0 dark, anything else none, shown dark).
nlohmann::json theme_json(ThemePref pref, std::uint8_t applied_theme);
// {"animations": the preference, "show": whether animations play}. For the
// system preference the system state decides (0 off, 1 on, other undetermined,
// which counts as on).
nlohmann::json animations_json(AnimationPref pref, std::uint8_t system_state);
// Stores the preference, echoes what it means and answers `animations_json`.
nlohmann::json set_animations(CadApp& app, AnimationPref pref);
// Whether this build writes the format: DWG only with a DWG writer.
bool save_format_writable(const CadApp& app, SaveFormat format);
// Stores the format, echoes "New drawings will be saved as DXF|DWG" and
// answers {"saveFormat": "dxf"|"dwg"}.
nlohmann::json set_save_format(CadApp& app, SaveFormat format);
// The engine's save-as arguments: {"path"}, plus "version" (the release year)
// when the current drawing has no file yet and the version text names a
// release.
nlohmann::json saveas_params(std::string_view save_version, const CadApp& app,
                             std::string_view path);

} // namespace zendral_ui::menus
