// The drawing canvas's right-click menus, built afresh from the session and
// the application object on every frame that shows them:
//
// - the idle menu (`entries`): repeat and recent commands, block-editor
//   commands, clipboard, isolate, edits of the selection, undo, view, search;
// - the command menu (`command_entries`) while a command or a Lisp request
//   prompts: Enter, Cancel, recent typed values, the prompt's keywords, object
//   snap overrides, transparent pan and zoom;
// - the object-snap menu (`snap_entries`), for a right-click with Shift or
//   Ctrl held.
//
// Entries carry only a text id. Ids that need more than a command name carry
// a routing prefix that `choose` unpacks: "key:enter", "key:cancel", "type:"
// and a line to submit, "keyword:" and a keyword, "snap:" and a snap word.
//
// During a command a quick right-click (released within 0.25 s) means Enter
// when the profile asks for it (`CadApp::time_sensitive_right_click`);
// holding the button opens the command menu instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_ui/platform/input.hpp"
#include "zendral_ui/menus/menu_entry.hpp"

namespace zendral_ui {

struct CadApp;

namespace context_menu {

// A menu: sections of entries, drawn with a separator between sections.
// Builders never add an empty section or an empty submenu.
using Sections = menus::Sections;

// The longest a right-click may be held and still mean Enter, in seconds, and
// the farthest the pointer may move during a press that opens the menu, in
// screen points.
inline constexpr double kQuickClick = 0.25;
inline constexpr double kMenuSlop = 6.0;
// The most recent typed values kept for the command menu.
inline constexpr std::size_t kMaxRecentInput = 8;

// A submenu, or none when it would have no children.
std::optional<menus::Entry> sub(std::string label, std::vector<menus::Entry> children);
// An item for an engine command: its title (or `label`), its shortcut, and
// enabled when its availability check passes now. None when no command has
// that name.
std::optional<menus::Entry> item(const CadApp& app, std::string_view id,
                                 std::optional<std::string> label = std::nullopt);
// `item` for each id, keeping those that exist.
std::vector<menus::Entry> items(const CadApp& app, std::initializer_list<std::string_view> ids);
// The entry with `prefix` put in front of every item's id, through submenus.
menus::Entry prefix_ids(menus::Entry entry, std::string_view prefix);

std::vector<menus::Entry> object_entries(const CadApp& app);
Sections entries(const CadApp& app);
// None when nothing prompts.
std::optional<Sections> command_entries(const CadApp& app);
Sections snap_entries(const CadApp& app);

// Carries out a chosen id.
void choose(CadApp& app, std::string_view id);

// Remembers a line typed while a command or a Lisp request prompts, for the
// command menu's Recent Input (trimmed; blank lines are not kept).
void note_input(CadApp& app, std::string_view text);

// The deciding part of a right-click during a command, without the toolkit.
struct RightClick {
    bool pressed = false;  // the secondary button went down this frame
    bool released = false; // it went up this frame
    double time = 0.0;     // the input clock, seconds
    std::optional<Vec2> pointer;
    bool hovered = false; // the pointer is over the canvas
    // The window system's stamp on this frame's press or release
    // (`PointerButton::time_ms`), when it carries one.
    std::optional<std::uint32_t> stamp = std::nullopt;
};

// A right-click's press, kept until its release.
struct Press {
    double time = 0.0;
    Vec2 pos;
    std::optional<std::uint32_t> stamp = std::nullopt;
};

// How long a right-click was held, in seconds: by the stamps of its press and
// release when both carry one (a slow frame between them does not stretch
// the click), else by the input clock of the frames that saw them.
double held_for(const Press& press, const RightClick& release);

// Whether a command runs or a Lisp request with a prompt waits.
bool in_prompt(const CadApp& app);
// `in_prompt`, and the right-click is not asking for the object-snap menu.
bool in_command_state(const CadApp& app);
// Stores or takes the press and tells whether this frame's release opens
// the command menu.
bool opens_command_menu(const CadApp& app, std::optional<Press>& press, const RightClick& click);

// The canvas calls these every frame. `in_command` runs the command menu and
// measures the right-click; true means the click was a quick one and the
// canvas gives the running command Enter. `show` is the idle menu (or the
// object-snap menu after a Shift or Ctrl right-click), opened when
// `open_now` (a secondary click on the canvas this frame).
// `events` are the frame's input, whose right-button press or release
// gives its stamp.
bool in_command(CadApp& app, bool hovered, bool secondary_click,
                const std::vector<InputEvent>& events);
void show(CadApp& app, bool open_now);

} // namespace context_menu
} // namespace zendral_ui
