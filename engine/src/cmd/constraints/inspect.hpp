// What the parametric state of the current drawing looks like, as JSON:
// `constraints.inspect` gives everything the canvas overlay draws from (the
// records, the bar records, the parameter table, the settings, whether all
// constraints hold and a degrees-of-freedom summary), `constraints.dof` the
// full degrees-of-freedom report for chosen objects. Neither changes the
// drawing.
//
//   run_inspect(s, {});                        // {"constraints":[...],"dof":{...},...}
//   run_dof(s, {{"handles", {"2A"}}});         // {"dof":4,"status":"under",...}
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::constraints {

// Arguments are ignored. "dof" is null when the analysis fails (an
// expression that cannot be evaluated); the command still answers.
EngineResult<JsonValue> run_inspect(Session& session, const nlohmann::json& args);

// `handles` or `handle`, else the selection; an empty request reports every
// constrained object. A solver failure is the command's error.
EngineResult<JsonValue> run_dof(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::constraints
