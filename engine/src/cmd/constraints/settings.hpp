// CONSTRAINTSETTINGS: the drawing's constraint settings changed key by key
// and returned whole. Values of the wrong type are ignored, numbers are kept
// within their ranges, and a call that changes nothing leaves the drawing
// (and so the undo history) untouched.
//
//   run_constraintsettings(s, {{"barTransparency", 120}});   // stores 90
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/constraint.hpp"

namespace zendral_engine::cmd::constraints {

EngineResult<JsonValue> run_constraintsettings(Session& session, const nlohmann::json& args);

// The settings as a JSON value in their stored form (handles as plain
// numbers), as command results carry them.
nlohmann::json settings_json(const zendral_model::ParametricSettings& settings);

// The settings with both tolerances brought into range (0 … 1000000 drawing
// units, 0 … 45 degrees); a tolerance that is not a number becomes 0.
zendral_model::ParametricSettings clamped(zendral_model::ParametricSettings settings);

} // namespace zendral_engine::cmd::constraints
