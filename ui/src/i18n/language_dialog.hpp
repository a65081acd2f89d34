// The Interface Language dialog: one drop-down of the fourteen language
// preferences; a choice runs `ui.language` at once and the dialog stays open
// until its close button is used. Drawn by the dialog host for the name
// "language".
#pragma once

namespace zendral_ui {

struct CadApp;

namespace dialogs {

void language(CadApp& app, bool& open);

} // namespace dialogs
} // namespace zendral_ui
