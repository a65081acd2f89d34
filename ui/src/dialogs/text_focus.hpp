// Text fields that are about to take the keyboard.
//
// A field that opens in answer to a click (the name editor of a new layer, a
// rename in place, the name field of a file dialog) asks the toolkit for the
// keyboard, and the toolkit hands it over only a frame or two later. Keys
// typed in between would reach the command line, or be dropped by the
// toolkit. So whatever opens such a field says so, every frame until the
// field holds the keyboard, and the window shell keeps the frame's keys back
// meanwhile (`split_frame` with `hold_keys`): they reach the field once it
// can take them, in the order they were typed.
//
//   if (clicked) { state.renaming = name; text_focus::expect(); }
//   ...                                   // a later frame draws the field:
//   text_focus::focus_next();             // only while it lacks the keyboard
//   ImGui::InputText("##edit", &text);
//   text_focus::after_field();
//
// Everything here works on the toolkit context that is current.
#pragma once

namespace zendral_ui::text_focus {

// A field will open in a later frame (the click that opens it came now):
// the keys of the next frame wait.
void expect();

// Asks the toolkit to give the keyboard to the next item, a text field, and
// keeps the keys back until it has it. Call `after_field` right after the
// field.
void focus_next();

// After a field that `focus_next` asked the keyboard for, in that frame and
// in each later frame that draws it: while the field does not hold the
// keyboard yet, the keys of the next frame wait. Does nothing for a field
// that asked for nothing.
void after_field();

// Ends the current context's frame: whether the next frame must keep its
// keys back, because something said this frame that a field is opening.
// A field that never gets the keyboard holds keys back for a few frames at
// most; after that they go where they would have gone without it.
bool end_frame();

// What the last `end_frame` of the current context said.
bool holding();

} // namespace zendral_ui::text_focus
