// Working in model space through a paper-space viewport, and back: MSPACE
// makes one of the current layout's viewports the active one (edits then go
// to model space, and the screen shows the model through that viewport);
// PSPACE goes back to the sheet. Neither moves the picture on the screen, and
// neither is an undo step.
//
//   run_mspace(session, {{"at", {150, 100}}});  // {"viewport": "2A"}, echoes "MSPACE"
//   run_pspace(session, nullptr);               // {"space": "paper"}
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::layout {

// Runner of "mspace": activates the viewport named by `handle`, else the one
// under the sheet point `at`, else the one already active, else the first
// usable one; gives {"viewport": its handle}.
EngineResult<JsonValue> run_mspace(Session& session, const nlohmann::json& args);

// Runner of "pspace": clears the active viewport; gives {"space": "paper"}.
EngineResult<JsonValue> run_pspace(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::layout
