// The question a save from the window asks before it replaces the drawing's
// file when someone else (another program, another instance of this one) has
// written that file since the drawing was opened or last saved there:
// Replace or Cancel (see `CadApp::answer_replace`).
#pragma once

#include <string>
#include <string_view>

namespace zendral_ui {

struct CadApp;
struct Frame;

namespace replacing {

// The question about the file of that name.
std::string question(std::string_view name);

// Asks, instead of saving, when the current drawing's own file was written
// by someone else since: true when the question is now shown (the save waits
// for its answer).
bool ask_before_save(CadApp& app);

// Draws the question while one is asked and hands a click on its buttons to
// `CadApp::answer_replace` (Escape, which answers Cancel, is taken by the
// frame logic first). Called once a frame, after the dialogs.
void prompt(CadApp& app, Frame& frame);

} // namespace replacing
} // namespace zendral_ui
