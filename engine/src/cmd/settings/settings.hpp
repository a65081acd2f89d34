// The setting commands: the on/off drafting toggles (ORTHO, GRID, SNAP ...),
// OSNAP, DSETTINGS, and the system-variable commands GETVAR, SETVAR and
// SYSVARS with the interactive SETVAR machine.
//
// The toggles and OSNAP change the session's drafting settings, which belong
// to the session and not to a drawing; every runner ends by bumping the
// current drawing's change counter so the display follows.
//
//   run_ortho(session, {{"on", true}});   // {"message":"<Ortho on>","on":true}
//   run_osnap(session, {{"modes", {"end", "mid"}}});   // osmode 3
//   run_getvar(session, {{"name", "osmode"}});   // {"name":"OSMODE","value":4133}
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/sysvars/settings.hpp"

namespace zendral_engine::cmd::settings {

// --- Toggles ---

// The boolean of the drafting settings a toggle flips.
using Flag = bool Settings::*;

// Sets `field` to the boolean under `on`, or flips it when `on` is missing or
// not a boolean (any other argument value included). Answers
// {"message": "<label on|off>", "on": new value}; never fails.
EngineResult<JsonValue> toggle(Session& session, const nlohmann::json& args, Flag field,
                               std::string_view label);

// One runner per toggle row.
EngineResult<JsonValue> run_ortho(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_grid(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_snap(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_polar(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_otrack(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_dynmode(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_lwdisplay(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_transparencydisplay(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_qpmode(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_selectioncycling(Session& session, const nlohmann::json& args);

// --- Object snap and drafting settings ---

// Bit of the object-snap mode word that turns running snap off while the
// mode bits stay set.
inline constexpr std::uint32_t kOsnapOff = 0x4000;

// OSNAP: `osmode` (a non-negative integer, kept within 15 bits), `modes` (a
// list of three-letter abbreviations, replacing the mode word), or else `on`
// (a boolean; anything else flips the off bit). Answers {"message", "modes",
// "on", "osmode"}; never fails.
EngineResult<JsonValue> run_osnap(Session& session, const nlohmann::json& args);

// DSETTINGS: `snapunit` and `gridunit` (points, set through the SNAPUNIT and
// GRIDUNIT variables), `polarang` (degrees above 0), `gridmajor` (lines per
// major line, 1 to 100). Values out of range or of the wrong type are passed
// over. Answers the drafting settings as they are afterwards; fails only when
// setting SNAPUNIT or GRIDUNIT fails.
EngineResult<JsonValue> run_dsettings(Session& session, const nlohmann::json& args);

// --- System variables ---

// GETVAR {name} → {"name": NAME, "value": value}.
EngineResult<JsonValue> run_getvar(Session& session, const nlohmann::json& args);
// SETVAR {name, value} → {"name": NAME, "value": the value read back}.
EngineResult<JsonValue> run_setvar(Session& session, const nlohmann::json& args);
// SYSVARS → every listed variable with its value, keyed by name.
EngineResult<JsonValue> run_sysvars(Session& session, const nlohmann::json& args);

// The text of a variable's value at a prompt and in listings: a string's own
// characters, an array's elements joined by "," (each by this rule), anything
// else its compact JSON text ("10.5,2.0,0.0", "true", "{\"x\":1.0,...}").
std::string show_value(const nlohmann::json& value);
// The value as the command line shows it to the user: a point ({x, y[, z]}
// or an array of two or three numbers) as it is typed, "420.0000,297.0000"
// in the drawing's linear units (LUNITS, LUPREC), with its height only when
// that is not 0; anything else as above.
std::string show_value(const Session& session, const nlohmann::json& value);

// The SETVAR state machine: asks for a variable name (or "?" for the list),
// then for its new value, which is set as typed text.
class SetvarM final : public Interactive {
  public:
    // The variable being set, upper-cased; none while the name is asked for.
    // (`name` is the machine's own name, as for every machine.)
    std::optional<std::string> variable;

    std::string name() const override { return "SETVAR"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

// The starter of the `setvar` row: a machine that asks for the name.
EngineResult<std::unique_ptr<Interactive>> start_setvar(const Session& session);

} // namespace zendral_engine::cmd::settings
