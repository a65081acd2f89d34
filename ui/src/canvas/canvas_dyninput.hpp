// The canvas's dynamic-input tooltip with its two value boxes, the keyword
// menu under it, and the grip menu of a right-click on a grip.
//
// Painting appends toolkit shapes, so the layout is testable without a
// window:
//
//   canvas::dynamic_input(app, shapes, pointer, measure); // tooltip and menu
//   canvas::grip_menu_entries(actions);  // "Stretch Vertex", "Remove Vertex"...
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/dyninput.hpp"
#include "zendral_engine/grips/grips.hpp"
#include "zendral_ui/canvas/canvas_overlays.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"

namespace zendral_ui {

struct CadApp;

namespace canvas {

using zendral_engine::grips::GripAction;

// The current drawing's LUNITS and LUPREC; (2, 4), decimal with four
// places, where one is missing or no integer and without a drawing.
std::pair<std::int64_t, std::int64_t> length_units(const zendral_engine::Session& session);

// One value box of the tooltip.
struct DynBox {
    std::string label; // "", "<", "X" or "Y"
    std::string text;  // typed, or the value the cursor gives
    bool typed = false;
    bool active = false; // takes what is typed next: outlined in the accent colour
    bool locked = false; // shows a padlock
    friend bool operator==(const DynBox&, const DynBox&) = default;
};

// The two boxes for the typed values and the world cursor point.
std::array<DynBox, 2> dynamic_input_boxes(const dyninput::Parsed& values,
                                          const cmdline::DynFrame& frame, bool second_locked,
                                          Vec2 cursor,
                                          std::pair<std::int64_t, std::int64_t> length_units);

// A padlock at the right end of a box: a 7 × 5-point body ending 3.5 points
// inside the right edge `right`, its shackle above, around the middle `y`.
void padlock(Shapes& out, double right, double y, Color32 color);

// What the tooltip shows in its row.
struct DynPanel {
    std::optional<std::string> message; // the prompt, with `dynprompt` on
    bool relative = false;              // an "@" before the boxes
    std::array<DynBox, 2> boxes;
    bool options_mark = false; // the down triangle: the prompt has keywords
};

// Paints the tooltip with its left edge 18 points right of the anchor and its
// bottom 14 points above it; returns the panel's rectangle.
Rect paint_dynamic_input(Shapes& out, const DynPanel& panel, Vec2 anchor,
                         const theme::Tokens& tokens, const TextMeasure& measure);

// Paints the open keyword menu under the panel, moves its highlight to the
// row under the pointer (off the menu the highlight stays), and returns each
// row's rectangle with its keyword.
std::vector<std::pair<cmdline::Rect, std::string>>
paint_options_menu(Shapes& out, dyninput::OptionsMenu& menu, const Rect& panel,
                   std::optional<Vec2> pointer, const theme::Tokens& tokens,
                   const TextMeasure& measure);

// The tooltip of a frame at the pointer (screen points), then the keyword
// menu when open; fills the command line's option hit list afresh. Nothing
// without a prompt, a dynamic-input frame, a text that reads as dynamic input
// or a cursor point.
void dynamic_input(CadApp& app, Shapes& out, std::optional<Vec2> pointer,
                   const TextMeasure& measure);

// --- Grip menu ---

// The choice of the grip menu: nothing, the stretch entry, or an action's
// code (0 … 5, the order of `GripAction`).
inline constexpr std::uint8_t kGripMenuNothing = 254;
inline constexpr std::uint8_t kGripMenuStretch = 255;

struct GripMenuEntry {
    std::string text; // untranslated
    std::uint8_t code = kGripMenuStretch;
    friend bool operator==(const GripMenuEntry&, const GripMenuEntry&) = default;
};

// "Stretch Vertex" (when the grip can be removed) or "Stretch", then one
// entry per action in the list's order.
std::vector<GripMenuEntry> grip_menu_entries(std::span<const GripAction> actions);
// The grip command's keyword for an action: "Add vertex", "conVert to arc"...
std::string_view grip_action_keyword(GripAction action);

// The actions of a grip of an entity of the current drawing (model space,
// then the layouts); empty when none holds the entity.
std::vector<GripAction> grip_actions_at(const zendral_engine::Session& session,
                                        zendral_engine::GripRef grip);

// The grip menu's content inside an open popup: sets `choice` when an entry
// is clicked (the toolkit then closes the popup).
void grip_menu(std::span<const GripAction> actions, std::uint8_t& choice);

// Carries out a grip-menu choice for a grip: the hot grips become that grip,
// grip editing starts there, and an action's keyword goes to the grip
// command. An error is echoed; nothing happens for `kGripMenuNothing`.
void choose_grip_entry(CanvasState& state, zendral_engine::Session& session,
                       zendral_engine::GripRef grip, std::uint8_t choice);

} // namespace canvas
} // namespace zendral_ui
