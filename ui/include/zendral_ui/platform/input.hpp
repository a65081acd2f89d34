// The ordered input of one frame.
//
// The GUI toolkit keeps only the state at the end of a frame (which keys and
// buttons are down, where the pointer is), so a press and a release in the same
// frame would be lost and their order with typed text forgotten. The window
// shell therefore records every window event in order, lets the application
// append synthetic input (the control channel's), and hands the same ordered
// list to the toolkit and to everything that reads events: the canvas, the
// command line, the keyboard shortcuts. While no text field has the keys,
// the system's copy, cut and paste keystrokes, real and synthetic, arrive as
// the key press followed by a `Copy`, `Cut` or `Paste` event (see
// `clipboard_event`).
//
//   RawInput raw;                                // filled by the shell
//   raw.events.push_back(KeyEvent{Key::Enter, true});
//   auto [now, later] = split_frame(raw.events); // now: what this frame takes
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_ui {

using zendral_geom::Vec2;

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false; // the logo key
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// The keys the interface reacts to by name; every other key arrives as
// `Key::Other` and only its text (if any) matters.
enum class Key : std::uint16_t {
    Other,
    Tab,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Insert,
    Delete,
    Backspace,
    Space,
    Enter,
    Escape,
    KeypadEnter,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count,
};

// "Enter", "Escape", "A", "F8" ...; "Other" for `Key::Other`.
const char* key_name(Key key);
// The key a name gives (ASCII case ignored; "Return" is Enter, "Esc" Escape,
// single letters and digits their keys); `Key::Other` for none.
Key key_from_name(std::string_view name);

enum class Button : std::uint8_t { Primary, Secondary, Middle, Extra1, Extra2 };

// The pointer moved to a position in window points.
struct PointerMove {
    Vec2 pos;
};
struct PointerButton {
    Vec2 pos;
    Button button = Button::Primary;
    bool pressed = false;
    Modifiers mods;
    // For a press: its place in a run of clicks at one spot when the sender
    // knows it (2 for the second press of a double click), however long the
    // frames between the presses took. 1 leaves it to the toolkit's
    // double-click time.
    std::uint8_t clicks = 1;
    // When the sender knows it: the moment the button went down or up, in
    // milliseconds on the sender's clock (the window system stamps its
    // events), so that how long a button was held does not hang on how long
    // the frames between took. Only the difference of two stamps from one
    // sender means anything; it is taken modulo 2^32, as the clock wraps.
    std::optional<std::uint32_t> time_ms = std::nullopt;
};
// The pointer left the window.
struct PointerGone {};
// Scrolling, in points (a wheel notch is 50 points); positive y scrolls up.
struct Wheel {
    Vec2 delta;
    Modifiers mods;
};
struct KeyEvent {
    Key key = Key::Other;
    bool pressed = false;
    bool repeat = false;
    Modifiers mods;
};
// The modifier keys held from now on (synthetic input sets them explicitly).
struct ModifierState {
    Modifiers mods;
};
// Typed text (one or more characters, UTF-8), after the key that produced it.
struct TextInput {
    std::string text;
};
struct Copy {};
struct Cut {};
struct Paste {
    std::string text;
};
// A file dropped on the window.
struct Dropped {
    std::string path;
};
// The window manager asked to close the window.
struct CloseRequested {};
// An image of the window asked for with `Frame::request_screenshot`: RGBA,
// 8 bits per channel, rows from the top, every pixel opaque.
struct Screenshot {
    std::uint64_t id = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint64_t frame = 0; // the number (`RawInput::frame`) of the frame the image shows
};
struct FocusChange {
    bool focused = false;
};

using InputEvent =
    std::variant<PointerMove, PointerButton, PointerGone, Wheel, KeyEvent, ModifierState, TextInput,
                 Copy, Cut, Paste, Dropped, CloseRequested, Screenshot, FocusChange>;

// The copy, cut or paste a key event stands for: a press (not a repeat) of
// C, X or V with the shortcut modifier (the command key when `mac`, else
// Control), with or without Shift, and without Alt (Control with Alt is
// AltGr on many keyboards, which types characters). A paste asks
// `pasteboard` for the text it carries. None for any other event.
std::optional<InputEvent> clipboard_event(const InputEvent& event, bool mac,
                                          const std::function<std::string()>& pasteboard);

// Puts the copy, cut or paste event of each such key press in `events`
// right after the press.
void add_clipboard_events(std::vector<InputEvent>& events, bool mac,
                          const std::function<std::string()>& pasteboard);

// One frame's raw input, before the toolkit sees it.
struct RawInput {
    std::vector<InputEvent> events;
    double time = 0.0;          // seconds since the shell started
    Vec2 screen_size{0.0, 0.0}; // window size in points
    float pixels_per_point = 1.0f;
    bool focused = true;
    // The shell's count of frames, this one included, over every window and
    // modal loop of the process: it names the frame a screenshot shows.
    std::uint64_t frame = 0;
    // Events the shell held back for later frames (see `split_frame`): the
    // input given so far has not all reached the toolkit.
    std::size_t held_back = 0;
    // What the shell's loop did before this frame: went straight on (events
    // queued, frames settling, a repaint due), waited with a repaint
    // scheduled (a blinking caret, an animation), or rested with none, when
    // only input, a wake or a look that found news could end the wait. An
    // idle window is one whose frames come only after rests.
    enum class Before : std::uint8_t { Working, Timer, Resting };
    Before before = Before::Working;
};

// Key presses and releases, typed text, and the copy, cut and paste events
// that follow their key presses.
bool is_keyboard(const InputEvent& event);

// Splits queued events into the part one frame can take and the rest. The
// toolkit sees only the state at the end of a frame, so a frame ends before an
// event that would change a key or a button that already changed in it,
// before a pointer move that follows a button change (the press must land
// where it happened), and before a press that follows a pointer move (the
// toolkit decides which widget is under the pointer from the frame before,
// so the pointer must already be there). Keys and text that follow a button
// change wait for the next frame too: the click may open a text field, which
// must have its say before they are given out. Everything else stays
// together, so a frame never loses a press, a release or a character.
//
// With `hold_keys` (a text field is opening, see text_focus.hpp), the frame
// ends before the first keyboard event, which may leave it without events;
// otherwise a non-empty queue always gives at least one event.
std::pair<std::vector<InputEvent>, std::vector<InputEvent>>
split_frame(std::vector<InputEvent> queued, bool hold_keys = false);

} // namespace zendral_ui
