// Keeps the engine's clipboard of copied objects and the system pasteboard in
// step, and turns the copy, cut and paste events of a frame into engine
// commands. The keyboard-shortcut handler calls `mirror` every frame and then,
// unless the keys belong to a text field or a close sequence, starts the
// commands `shortcut_commands` names.
//
// Neither reads the pasteboard: the window reports the system's copy, cut and
// paste keystrokes as `Copy`, `Cut` and `Paste` events, a paste carrying the
// pasteboard's text. The pasteboard is written only through the frame's
// clipboard output.
//
// Two values are remembered in the toolkit's storage for the whole run:
// "zd_clipboard_serial", the serial of the engine clipboard last put on the
// pasteboard, and "zd_clipboard_text", the `hash` of the pasteboard text the
// engine clipboard holds (because it wrote that text, or loaded it). A paste
// of that same text is left to the engine's own clipboard, which still knows
// the drawing the objects came from; any other text is offered to the engine
// first.
//
//   menus::shortcuts(app, frame);   // mirror + shortcut_commands, each frame
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_ui/platform/input.hpp"

struct ImGuiStorage;

namespace zendral_ui {

struct CadApp;
struct Frame;

namespace clipboard {

// What the engine clipboard holds, as far as the pasteboard cares.
struct ClipState {
    // The objects were copied from a drawing of this session (not loaded
    // from the pasteboard).
    bool from_drawing = false;
    // Changes with every new clipboard content.
    std::uint64_t serial = 0;
};

// The engine's clipboard as these operations use it.
struct EngineClipboard {
    // The clipboard as a drawing text, or none when it has none (empty, or
    // refused, e.g. too many objects).
    std::function<std::optional<std::string>()> text;
    // Replaces the clipboard with the objects of a drawing text; whether it
    // did (false for text that is no clipboard drawing).
    std::function<bool(std::string_view)> load;
    // None while the clipboard is empty.
    std::function<std::optional<ClipState>()> state;
    // Whether a text starts as a clipboard drawing does. Such a text that
    // `load` refuses is broken: the paste is dropped rather than pasting
    // what the engine held before.
    std::function<bool(std::string_view)> is_drawing;
};

// The application session's engine clipboard.
EngineClipboard engine_clipboard(CadApp& app);

// SipHash-1-3 with zero keys of the text with every CR LF made LF, followed
// by one 0xFF byte: the same in every run, and blind to line-end style.
std::uint64_t hash(std::string_view text);

// The commands for the copy, cut and paste events among `events`, in event
// order: copy gives "copybase" when `shift`, else "copyclip"; cut "cutclip";
// paste "pasteblock" when `shift`, else "pasteclip", after offering the
// pasted text to the engine unless it is the text stored in `store`.
std::vector<std::string> shortcut_commands(const EngineClipboard& engine, ImGuiStorage& store,
                                           const std::vector<InputEvent>& events, bool shift);

// Puts a new engine clipboard that was copied from a drawing on the
// pasteboard (through `frame.clipboard`), once per serial, and remembers it
// in `store`.
void mirror(const EngineClipboard& engine, ImGuiStorage& store, Frame& frame);

// Where the application's two values are kept: the storage of the window
// every toolkit frame opens implicitly, which lives as long as the context,
// whichever window is being drawn. None outside a toolkit frame.
ImGuiStorage* storage();

// The two above for the application: its engine clipboard, the toolkit's
// storage, this frame's events and whether the frame leaves Shift held.
// Without a toolkit frame nothing is remembered between calls, and `mirror`
// does nothing.
std::vector<std::string> shortcut_commands(CadApp& app, const Frame& frame);
void mirror(CadApp& app, Frame& frame);

} // namespace clipboard
} // namespace zendral_ui
