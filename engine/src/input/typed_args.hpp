// A row without a state machine whose runner needs arguments, typed by its
// name: the runner is tried with what has been given so far, and each
// argument it says it misses is asked for at the prompt, in the order in
// which the runner checks them. A name that is also a system variable
// (CLAYER, LTSCALE, DIMSTYLE) asks for the variable's new value as SETVAR
// does, with the current value as the default.
//
//   Command: LTSCALE
//   Enter new value for LTSCALE <1.0>: 2
//   Command: LAYERSTATE.RENAME
//   Enter from: walls
//   Enter to: WALLS
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine {

class Interactive;

// The argument an invalid-parameters error says is missing: the name in
// backquotes that begins a message holding " is required" ("`name` is
// required", "`scale` (number) is required", "`path` or `data` (base64) is
// required" name `name`, `scale` and `path`). None for any other error.
std::optional<std::string> missing_argument(const EngineError& error);

// The machine that asks for the arguments of the row `command`, beginning
// with `key`, which the runner's error `refusal` named as missing. With a
// `variable` (a system variable's name in capitals) the first answer is that
// variable's new value.
std::unique_ptr<Interactive> ask_arguments(std::string command, std::string key,
                                           const EngineError& refusal,
                                           std::optional<std::string> variable);

// Echoes what a row's runner answered when it was started from the command
// line: a text as it is, an object's `message` line by line.
void echo_result(Session& session, const nlohmann::json& value);

} // namespace zendral_engine
