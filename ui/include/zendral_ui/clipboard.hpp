// The bridge between the engine's clipboard and the system clipboard, as the
// keyboard shortcuts use it.
//
// The engine clipboard holds entities and has no text form yet, so there is
// nothing to mirror; and the window reports copy, cut and paste only as
// ordinary key presses, which the shortcut table turns into commands itself.
#pragma once

#include <string>
#include <vector>

namespace zendral_ui {

struct CadApp;
struct Frame;

namespace clipboard {

// Copies the engine clipboard's text to the system clipboard when it changed.
void mirror(CadApp& app, Frame& frame);

// The engine commands this frame's copy, cut and paste events stand for, in
// order.
std::vector<std::string> shortcut_commands(const Frame& frame);

} // namespace clipboard
} // namespace zendral_ui
