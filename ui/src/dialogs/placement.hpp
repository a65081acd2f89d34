// Dialogs stay wholly inside the application's window.
//
// A dialog keeps the place the user gave it, or the one it had in a larger
// window; once the window shrinks that place can leave its buttons off
// screen. Every frame, before the dialogs are drawn, each dialog window is
// moved back inside the window, and one larger than the window is made the
// window's size (its content then scrolls).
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

// Where a dialog goes: inside the window's work area (below its menus and
// toolbars) where it fits there, else inside the whole window, as large as
// the window at most. The toolkit sizes a dialog that sizes itself to its
// content to the whole window, so the work area cannot cap that one.
Box dialog_place(Box box, Box work, Box whole);

// Moves and caps the dialog windows of the toolkit context that is current:
// its top-level windows the user can move and modal popups. Not the one the
// user is dragging now. Call right after the toolkit's new frame. True when
// a dialog was moved: the frame then shows it in a new place, and the next
// one must be drawn as well.
bool keep_inside_window();

} // namespace zendral_ui::dialogs
