// The dialog host: each frame it draws Quick Properties, then shows the
// window of the dialog that the interface state names (`UiState::dialog`),
// handing it an open flag; once the window clears the flag, the host clears
// the name, but only while it still names the dialog shown (the window may
// have opened another one).
#pragma once

#include <string_view>

namespace zendral_ui {

struct CadApp;

namespace dialogs {

void show(CadApp& app);

// The window shown for a dialog name that no dialog window answers to:
// titled with the name, it says so and offers Close.
void unavailable(std::string_view name, bool& open);

} // namespace dialogs
} // namespace zendral_ui
