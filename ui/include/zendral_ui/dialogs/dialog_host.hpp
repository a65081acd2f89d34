// The dialog host: each frame it draws Quick Properties, then shows the
// window of the dialog that the interface state names (`UiState::dialog`),
// handing it an open flag; once the window clears the flag, the host clears
// the name, but only while it still names the dialog shown (the window may
// have opened another one).
//
//   dialogs::show(app);                      // once per frame, from CadApp::draw
//   dialogs::drawer_for("options:Display");  // Drawer::Options
#pragma once

#include <cstdint>
#include <string_view>

namespace zendral_ui {

struct CadApp;

namespace dialogs {

void show(CadApp& app);

// Which window answers to an open-dialog name. Exact names first; "options"
// and any longer name that begins with "options:" go to the Options dialog;
// every other name, the empty one included, goes to the managers
// (`managers::dialog`), which close any name that is not theirs.
enum class Drawer : std::uint8_t {
    Units,
    Language,
    DraftingSettings,
    Commands,
    Blocks,
    About,
    Options,
    Hatch,
    BlockEdit,
    Authoring,
    Layers,
    QuickSelect,
    Preview,
    SpaceMouse,
    Parameters,
    PlotStyles,
    Find,
    Managers,
};
Drawer drawer_for(std::string_view name);

} // namespace dialogs
} // namespace zendral_ui
