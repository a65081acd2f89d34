// The close prompt: Save, Don't Save or Cancel for the drawing a close
// sequence asks about (see `CadApp::request_close` and friends).
#pragma once

#include <string>
#include <string_view>

namespace zendral_ui {

struct CadApp;
struct Frame;

namespace closing {

// The prompt's texts about a drawing of that name.
std::string question(std::string_view name);
inline constexpr std::string_view kWarning = "Your changes will be lost if you don't save them.";

// Draws the prompt while a sequence asks about a drawing, and hands a
// click on one of its buttons to `CadApp::answer_close` (Escape, which
// answers Cancel, is taken by the frame logic before anything else sees
// it); a sequence that is between drawings is moved on instead. Called once
// a frame, after the dialogs.
void prompt(CadApp& app, Frame& frame);

} // namespace closing
} // namespace zendral_ui
