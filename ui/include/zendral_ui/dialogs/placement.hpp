// Dialogs stay wholly inside the application's window.
//
// A dialog keeps the place the user gave it, or the one it had in a larger
// window; once the window shrinks that place can leave its buttons off
// screen. Every frame, before the dialogs are drawn, each dialog window is
// moved back inside the window's work area, and one larger than the area is
// made the area's size (its content then scrolls).
#pragma once

namespace zendral_ui::dialogs {

// A box on the screen: its top-left corner and its size, in points.
struct Box {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

// `box` moved and, where it is larger, shrunk so that it lies wholly inside
// `area`; a box already inside is returned as it is.
Box fit_inside(Box box, Box area);

// Moves and caps the dialog windows of the toolkit context that is current:
// its top-level windows the user can move and modal popups. Not the one the
// user is dragging now. Call right after the toolkit's new frame. True when
// a dialog was moved: the frame then shows it in a new place, and the next
// one must be drawn as well.
bool keep_inside_window();

} // namespace zendral_ui::dialogs
