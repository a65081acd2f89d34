// Records the application object holds for windows that keep state between
// frames: the autosave copies offered for recovery, the hatch dialog and the
// Edit Block Definition dialog. The windows that read and fill them live in
// their own modules; here is only what the application object owns.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zendral_engine/autosave/autosave.hpp"
#include "zendral_ui/dialogs/hatchdlg_state.hpp"

namespace zendral_render {
struct DisplayList;
}

namespace zendral_ui {

namespace autosave {

// One autosave copy an earlier run left behind.
using Recoverable = zendral_engine::autosave::Recoverable;

// The copies offered for recovery, in the order they were found.
using Recovery = std::vector<Recoverable>;

} // namespace autosave

// The hatch dialog's state while the dialog is open or waits for canvas
// picks.
using HatchDlgState = hatchdlg::HatchDlgState;

namespace bedit {

// The cached preview of the block named in the Edit Block Definition
// dialog, valid while the document, its revision and the key are unchanged.
struct PreviewCache {
    std::uint64_t doc_id = 0;
    std::uint64_t revision = 0;
    std::string key; // the chosen name with a-z upper-cased
    std::shared_ptr<const zendral_render::DisplayList> list;
};

// The Edit Block Definition dialog; not saved with the workspace.
struct State {
    std::string name;                 // the name field
    std::optional<std::string> error; // the last refusal of the bedit command
    std::optional<PreviewCache> preview_cache;
};

} // namespace bedit

} // namespace zendral_ui
