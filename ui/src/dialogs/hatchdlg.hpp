// The Hatch and Gradient dialog (titled Hatch Edit for existing hatches):
// its state made from the drawing's hatch variables or from a selected
// hatch, the canvas picks it hands over to HATCHPICK and takes back, and the
// one HATCH, GRADIENT or HATCHEDIT call its OK makes. The dialog never
// changes the drawing itself, so each OK is one undo step and Cancel changes
// nothing.
//
//   hatchdlg::open_create(app, false);        // "hatch" typed: the Pattern page
//   hatchdlg::start_pick(app, PickMode::Points);
//   ...                                       // the user picks, then Enter
//   hatchdlg::resume(app);                    // in the frame logic: back, with the point
//   hatchdlg::ok(app);                        // runs "hatch" with the picks
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/json_box.hpp"
#include "zendral_base/result.hpp"
#include "zendral_engine/cmd/hatch/hatch_picks.hpp"
#include "zendral_ui/dialogs/hatchdlg_state.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine {
class Session;
}

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::hatchdlg {

// --- State ---

// A state for a new hatch, its defaults from the drawing's HP variables.
HatchDlgState create_state(const zendral_model::Drawing& drawing, std::uint64_t doc_id,
                           bool gradient_page);
// A Hatch Edit state for the hatches among the handles, its values from the
// first of them; none when no handle names a hatch.
std::optional<HatchDlgState> edit_state(const zendral_model::Drawing& drawing,
                                        std::uint64_t doc_id,
                                        const std::vector<zendral_model::Handle>& handles);

// The translated labels of a gradient shape and of an origin position.
std::string shape_label(std::string_view gradient_name);
std::string origin_label(std::string_view origin_mode);
// A number for display: 4 decimals, trailing zeros and point dropped.
std::string num(double value);

// The shapes and origin positions in the order the drop-downs list them.
inline constexpr std::string_view kShapes[] = {"LINEAR", "CYLINDER", "CURVED", "SPHERICAL",
                                               "HEMISPHERICAL"};
inline constexpr std::string_view kOriginModes[] = {"bottomLeft", "bottomRight", "topRight",
                                                    "topLeft", "center"};

// The keyword HATCHPICK takes for a pick.
std::string_view keyword(PickMode mode);

// --- Opening, picks and the command ---

// Whether the hatch commands open the dialog: a drawing is open and its
// HPDLGMODE is not 0.
bool dialog_on(const zendral_engine::Session& session);
// Opens the dialog for a new hatch on the Pattern or the Gradient page.
void open_create(CadApp& app, bool gradient_page);
// Opens Hatch Edit on the selected hatches; without one, asks for a hatch
// on the canvas first.
void open_edit(CadApp& app);
// Hides the dialog and starts HATCHPICK with the pick's keyword. The pick is
// the dialog's own step, not a command of the user's: Enter at the idle
// prompt later repeats the command the user started before it.
void start_pick(CadApp& app, PickMode mode);
// Whether the dialog holds Enter back at the idle prompt: while it is open
// or waits for a pick, no command runs and an Enter repeats nothing.
bool holds_enter(const CadApp& app);
// Once a frame, in the logic step: brings the dialog back with the picks
// once HATCHPICK has ended.
void resume(CadApp& app);
// Adds what HATCHPICK left to the state.
void merge_picks(HatchDlgState& state, const zendral_engine::cmd::hatch::pick::HatchPicks& picks);
// Runs the dialog's command; true when the dialog is finished.
bool ok(CadApp& app);
// The command and its JSON argument object; none when there is nothing to
// run (a new hatch without boundaries, Hatch Edit with nothing changed).
std::optional<std::pair<std::string, nlohmann::json>> ok_call(const HatchDlgState& state);
// Handles as upper-case hexadecimal texts.
nlohmann::json hexes(const std::vector<zendral_model::Handle>& handles);

// The commands the dialog takes over when they come without arguments:
// hatch and bh, gradient and gd, hatchedit and he. None for anything else,
// and for those when they run at the command line.
std::optional<zendral_base::Result<zendral_base::JsonBox, std::string>>
route(CadApp& app, std::string_view name, const nlohmann::json& args);

// --- The window ---

// The drawer of the dialog host's "hatch" dialog.
void dialog(CadApp& app, bool& open);

} // namespace zendral_ui::hatchdlg
