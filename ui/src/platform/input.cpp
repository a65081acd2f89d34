/*
 * Turns raw window events into what the toolkit can take in one frame. The clipboard functions
 * recognise the copy, cut and paste keystrokes and put the matching event right behind its key.
 * split_frame cuts a queue in two where a later event would hide an earlier one from a toolkit
 * that looks at the state the frame ends in. Key names are looked up both ways in one table, and
 * no state is kept between calls.
 */
#include "zendral_ui/platform/input.hpp"

#include <array>
#include <string_view>

#include "zendral_base/utf8.hpp"

namespace zendral_ui {

namespace {

// Indexed by the value of Key, so the order must follow the enum. A key added there without a name
// here would leave a null pointer at the end of the table.
constexpr std::array<const char*, static_cast<std::size_t>(Key::Count)> kKeyNames = {
    "Other", "Tab",    "Left",   "Right",     "Up",    "Down",  "PageUp", "PageDown",    "Home",
    "End",   "Insert", "Delete", "Backspace", "Space", "Enter", "Escape", "KeypadEnter", "A",
    "B",     "C",      "D",      "E",         "F",     "G",     "H",      "I",           "J",
    "K",     "L",      "M",      "N",         "O",     "P",     "Q",      "R",           "S",
    "T",     "U",      "V",      "W",         "X",     "Y",     "Z",      "0",           "1",
    "2",     "3",      "4",      "5",         "6",     "7",     "8",      "9",           "F1",
    "F2",    "F3",     "F4",     "F5",        "F6",    "F7",    "F8",     "F9",          "F10",
    "F11",   "F12",
};

// Identifies what an event changes in the toolkit's end-of-frame state: a key,
// a button, or nothing that can be lost.
struct Slot {
    enum Kind { None, KeySlot, ButtonSlot } kind = None;
    int index = 0;
    friend bool operator==(const Slot&, const Slot&) = default;
};

Slot slot_of(const InputEvent& e) {
    if (const auto* k = std::get_if<KeyEvent>(&e)) {
        // Without an identity, two such events do not count as the same key and may share a frame.
        if (k->key == Key::Other) return {};
        return {Slot::KeySlot, static_cast<int>(k->key)};
    }
    if (const auto* b = std::get_if<PointerButton>(&e)) {
        return {Slot::ButtonSlot, static_cast<int>(b->button)};
    }
    return {};
}

} // namespace

bool is_keyboard(const InputEvent& e) {
    return std::holds_alternative<KeyEvent>(e) || std::holds_alternative<TextInput>(e) ||
           std::holds_alternative<Copy>(e) || std::holds_alternative<Cut>(e) ||
           std::holds_alternative<Paste>(e);
}

const char* key_name(Key key) {
    const auto i = static_cast<std::size_t>(key);
    return i < kKeyNames.size() ? kKeyNames[i] : "Other";
}

Key key_from_name(std::string_view name) {
    if (zendral_base::utf8::ascii_iequal(name, "Return")) return Key::Enter;
    if (zendral_base::utf8::ascii_iequal(name, "Esc")) return Key::Escape;
    // Index 0 is skipped because "Other" comes out of the last return anyway.
    for (std::size_t i = 1; i < kKeyNames.size(); ++i) {
        if (zendral_base::utf8::ascii_iequal(name, kKeyNames[i])) return static_cast<Key>(i);
    }
    return Key::Other;
}

std::optional<InputEvent> clipboard_event(const InputEvent& event, bool mac,
                                          const std::function<std::string()>& pasteboard) {
    const auto* key = std::get_if<KeyEvent>(&event);
    // A held key's repeats would start the command again and again.
    if (key == nullptr || !key->pressed || key->repeat || key->mods.alt) return std::nullopt;
    // Shift is not looked at, so Ctrl+Shift+C gives a Copy as well.
    if (!(mac ? key->mods.super : key->mods.ctrl)) return std::nullopt;
    switch (key->key) {
    case Key::C:
        return InputEvent{Copy{}};
    case Key::X:
        return InputEvent{Cut{}};
    case Key::V:
        return InputEvent{Paste{pasteboard ? pasteboard() : std::string()}};
    default:
        return std::nullopt;
    }
}

void add_clipboard_events(std::vector<InputEvent>& events, bool mac,
                          const std::function<std::string()>& pasteboard) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (auto added = clipboard_event(events[i], mac, pasteboard)) {
            // Inserting may move the vector's storage, so the loop goes by index. The extra step
            // passes over the new event: Ctrl+V, B becomes Ctrl+V, Paste, B and goes on at B.
            events.insert(events.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(*added));
            ++i;
        }
    }
}

std::pair<std::vector<InputEvent>, std::vector<InputEvent>>
split_frame(std::vector<InputEvent> queued, bool hold_keys) {
    std::vector<Slot> changed;
    bool button_changed = false;
    bool moved = false;
    std::size_t cut = 0;
    // The first event that must wait ends the frame and everything behind it waits too, which
    // keeps the order. With a press and a release of one button queued, the release finds its slot
    // in `changed` and stops at cut = 1, so the toolkit sees the button down for a frame.
    for (; cut < queued.size(); ++cut) {
        const InputEvent& e = queued[cut];
        const Slot s = slot_of(e);
        if (is_keyboard(e) && (hold_keys || button_changed)) break;
        // The pointer has to arrive in one frame before the button goes down in the next.
        if (const auto* b = std::get_if<PointerButton>(&e); b && b->pressed && moved) break;
        if (std::holds_alternative<PointerMove>(e)) moved = true;
        if (s.kind != Slot::None) {
            bool again = false;
            for (const Slot& c : changed) again = again || c == s;
            if (again) break;
            changed.push_back(s);
            if (s.kind == Slot::ButtonSlot) button_changed = true;
        } else if (std::holds_alternative<PointerMove>(e) && button_changed) {
            break;
        }
    }
    // Never stall: only held keys may leave a frame without events.
    if (cut == 0 && !queued.empty() && !(hold_keys && is_keyboard(queued.front()))) cut = 1;
    std::vector<InputEvent> rest(std::make_move_iterator(queued.begin() + static_cast<long>(cut)),
                                 std::make_move_iterator(queued.end()));
    queued.resize(cut);
    return {std::move(queued), std::move(rest)};
}

} // namespace zendral_ui
