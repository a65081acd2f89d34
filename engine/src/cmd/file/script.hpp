// SCRIPT: a text file of command-line input, each line fed to the command
// line as if typed and sent with Enter (Lisp lines included), from a file or
// from base64 data; and the typed SCRIPT command, which asks for the file.
//
//   run_script(session, {{"path", "setup.scr"}});   // {"lines": 12}
//   run_script(session, {{"data", base64_encode("line 0,0 10,0 \n")}});
//
// A script never runs inside another: the session's feeder refuses a second
// one while the first runs, so a script that names itself stops at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::file {

// The largest script read, from a file or decoded from base64: 8 MB.
inline constexpr std::uint64_t kScriptLimit = std::uint64_t{8} * 1024 * 1024;

// The refusal of a script started while another runs.
inline constexpr std::string_view kNestedScript =
    "a script is already running; nested scripts are not supported";

// The refusal of a line typed while a script runs between frames.
inline constexpr std::string_view kScriptRunning = "a script is running; press Escape to end it";

// The number of lines of a script text: one per line feed, plus one when
// text follows the last line feed. Comment and empty lines count.
std::size_t script_line_count(std::string_view text);

// SCRIPT {"path"} | {"data": base64} → {"lines"}. The bytes become text with
// each invalid UTF-8 sequence replaced; the lines are fed by the session's
// script feeder, whose failure is the command's. While runs yield between
// frames and the script goes on after the call, the runner gives null and
// leaves the answer it gives at the script's end in `session.deferred`.
EngineResult<JsonValue> run_script(Session& session, const nlohmann::json& args);

// The starter of the typed SCRIPT command, which asks for the file name.
// Refused while a script runs: a script cannot start another.
EngineResult<std::unique_ptr<Interactive>> start_script(const Session& session);

} // namespace zendral_engine::cmd::file
