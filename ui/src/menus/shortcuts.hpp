// Keyboard shortcuts: a fixed table of key bindings read once per frame in
// the application's logic step, before anything is drawn, and the display
// text of a shortcut for menus and tooltips.
//
// "Cmd" in a shortcut text is the command key on macOS and Control
// elsewhere (the engine's table writes it "Ctrl"). Every shortcut text that
// menus show or list goes through `shortcut_label` once, where the item is
// made, so labels name this platform's modifiers.
//
// A row matches a press of its key when every modifier it names is held; a
// row without Cmd takes no press with Command or Control held. Other
// modifiers held as well do not matter, which is why every Shift row stands
// before its plain twin: it takes the press first.
//
//   menus::shortcuts(app, frame);                   // each frame, logic step
//   menus::shortcut_label("Cmd+Shift+S");           // "Ctrl+Shift+S" on Linux
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_ui/platform/input.hpp"

namespace zendral_ui {

struct CadApp;
struct Frame;

namespace menus {

// One key binding.
struct Shortcut {
    Key key = Key::Other;
    bool cmd = false;
    bool shift = false;
    bool alt = false;
    std::string_view command;
};

// The 27 bindings in matching order. Copy, cut and paste are not among them:
// they reach the frame as events of their own (see `clipboard_event`).
std::span<const Shortcut> shortcut_table();

// Takes out of `events` every key press that a row of the table matches,
// row by row in table order, and returns the rows' commands in that order,
// each once. `mac` makes the command key (rather than Control) the Cmd
// modifier.
std::vector<std::string> take_shortcuts(std::vector<InputEvent>& events, bool mac);

// Runs this frame's key commands: the clipboard keys and the table's, each
// once and in that order. Nothing runs while a text field of the toolkit has
// the keyboard, while the command line holds typed text, or while a close
// sequence asks its question; the clipboard is mirrored in every case.
// Matched presses are removed from the frame.
void shortcuts(CadApp& app, Frame& frame);

// Runs one command bound to a key: the drafting toggles and interface
// commands at once with empty arguments, "isoplane" quietly, every other
// command started as if chosen from a menu.
void run_shortcut(CadApp& app, std::string_view command);

// Whether the command key (rather than Control) is the shortcut modifier:
// the toolkit's macOS behaviour when a toolkit context exists, else whether
// this is a macOS build. Key matching and labels both ask this.
bool apple_keys();

// The text shown for a shortcut: with `apple`, the shift and command symbols
// in front of the key ("Cmd+Shift+S" is "⇧⌘S"); otherwise Cmd becomes Ctrl.
// "Ctrl" in the text is the shortcut modifier as well.
std::string shortcut_label(std::string_view text, bool apple);
// The same for this platform (`apple_keys`).
std::string shortcut_label(std::string_view text);
// The label of a table's shortcut text; none stays none.
std::optional<std::string> shown_shortcut(std::optional<std::string_view> text);

} // namespace menus
} // namespace zendral_ui
