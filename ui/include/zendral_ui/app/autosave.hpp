// The interface's side of autosave: the stored autosave preferences, the
// recovery prompt that offers the copies an abnormal end left behind, and the
// text of its rows. The autosaver itself lives in the engine and is ticked
// once a frame by the application object (`CadApp::autosave_tick`); its
// writes run on threads of their own.
//
//   autosave::load_prefs(R"({"saveFilePath":"/tmp/as","savetime":5})");
//   autosave::prefs_json();      // {"saveFilePath":"/tmp/as","savetime":5}
//   autosave::show(app, frame);  // each frame, after the close prompt
#pragma once

#include <string>
#include <string_view>

#include "zendral_engine/autosave/autosave.hpp"

namespace zendral_ui {

struct CadApp;
struct Frame;

namespace autosave {

// Applies a stored "zendral.autosave" text: "savetime" (a whole number of
// minutes, at most 600) and "saveFilePath" (a string). What is not usable is
// left as it was.
void load_prefs(std::string_view text);
// {"saveFilePath": the autosave folder, "savetime": SAVETIME}, compact.
std::string prefs_json();

// "1970-01-01 00:00 UTC · 2 KB": a copy's time and size as the prompt shows them.
std::string recovery_detail(const zendral_engine::autosave::Recoverable& copy);

// Draws the recovery prompt while `app.recovery` is not empty.
void show(CadApp& app, Frame& frame);

} // namespace autosave

} // namespace zendral_ui
