// A button that paints a caller-supplied icon over a background that follows
// its state (at rest, hovered, pressed, selected), takes keyboard focus and
// describes itself, under its label, as a "button" (access.hpp).
//
//   const buttons::IconButtonStyle style = ...;
//   const buttons::Response r = buttons::IconButton{tr("Grid"), 26, 26, style, on}.show(
//       [](ImDrawList* dl, const ScreenRect& rect) { icons::paint(dl, rect, Icon::Grid, false);
//       });
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "loom_ui/colour.hpp"
#include "loom_ui/screen.hpp"

struct ImDrawList;

namespace loom_ui::buttons {

// One background: an outline drawn inside the button's edge, and a fill.
// A width that is not above 0 or not finite, or a colour with all four
// channels 0, draws nothing.
struct Look {
    float outline_width = 0.0f;
    Color32 outline_color{0, 0, 0, 0};
    Color32 fill{0, 0, 0, 0};
};

// The rounding of each corner in points; no corner rounds by more than half
// the shorter side.
struct CornerRadius {
    std::uint8_t top_left = 0;
    std::uint8_t top_right = 0;
    std::uint8_t bottom_right = 0;
    std::uint8_t bottom_left = 0;
};

struct IconButtonStyle {
    // Whether `pressed` shows while the primary button is held on the button.
    bool use_pressed = false;
    Look pressed;
    Look normal;
    Look hovered;
    Look selected;
    CornerRadius corner_radius;
    // The keyboard-focus outline, on the button inset by 2 points.
    float focus_width = 1.0f;
    Color32 focus_color;
};

// What the button did this frame.
struct Response {
    ScreenRect rect; // where it was laid out; empty for an unusable size
    bool clicked = false;
    bool hovered = false;
    bool focused = false; // holds the keyboard focus of its window
};

// Paints the icon into the region's draw list, in the button's rectangle.
using PaintIcon = std::function<void(ImDrawList* painter, const ScreenRect& rect)>;

struct IconButton {
    // The accessible label (translated by the caller); also the button's
    // identity under the toolkit's current identifier scope.
    std::string_view label;
    // Each finite, above 0 and at most 4096.
    float width = 0.0f;
    float height = 0.0f;
    const IconButtonStyle& style;
    bool selected = false;

    // Lays the button out at the current window's cursor, exactly its size.
    // An unusable size takes no room, senses nothing and paints nothing. A
    // usable one senses clicks (the primary button, or activation by
    // keyboard) and paints, in this order: the look of its state (selected
    // before pressed before hovered before at rest), the icon, and the focus
    // outline while its keyboard focus is shown and it is wider and taller
    // than 4 points.
    Response show(const PaintIcon& paint) const;
};

} // namespace loom_ui::buttons
