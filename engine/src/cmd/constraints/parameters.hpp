// PARAMETERS: the parameter table of the drawing (named dimensional
// constraints first, then user parameters), setting the expression of a
// name (a new name makes a user parameter) with the geometry re-solved, and
// deleting a user parameter that nothing uses. Every answer is the listing.
//
//   run_parameters(s, {});                                  // list
//   run_parameters(s, {{"name", "w"}, {"expr", "d1 / 2"}}); // set, re-solve, list
//   run_parameters(s, {{"delete", "w"}});                   // delete, list
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::constraints {

// The action is chosen by the keys: a text under "delete", else a text under
// "name" (with "expr", else "value", and an optional "description"), else
// the listing alone. A failure leaves the drawing as it was.
EngineResult<JsonValue> run_parameters(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::constraints
