// APPLOAD and LISP: the commands through which callers and the user hand Lisp
// text to the interpreter. Called with JSON, a program runs to its end within
// the call (queued answers stand in for the user) and the call returns what it
// printed and how it ended:
//
//   run_lisp(s, {{"code", "(princ \"hi\")"}});
//       // {"output": ["hi"], "value": "\"hi\""}
//   run_lisp(s, {{"code", "(getint)"}, {"inputs", {5}}});   // {"output": [], "value": "5"}
//   run_appload(s, {{"name", "tools.lsp"}, {"text", "(defun c:hello () 1)"}});
//       // {"output": ["tools.lsp successfully loaded."], "value": "C:HELLO"}
//
// The typed APPLOAD asks for a file name and runs the file interactively.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/lisp/value.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::lisp {

// The name a `text` or `data` source is loaded under when none is given.
inline constexpr std::string_view kUntitled = "untitled.lsp";

// The file name and the Lisp text of APPLOAD's arguments: the first string of
// `text`, `data` (base64, read as UTF-8 with invalid sequences replaced) and
// `path` (read from disk as given, no folder searched). A `text` or `data`
// source is named by `name`; a file by its path.
EngineResult<std::pair<std::string, std::string>> source(const nlohmann::json& args);

// An answer for a program's input request: an array of two or more numbers
// is a point (a list of REALs); anything else converts as any JSON value does.
zendral_engine::lisp::Value input_value(const nlohmann::json& value);

// {"output", "value"?, "error"?}: the history lines from `from` on (none when
// the history is shorter now), and the value printed readably or the error's
// message; neither while the run is unfinished.
JsonValue report(const std::vector<std::string>& history, std::size_t from,
                 const Session::LispOutcome& outcome);

// LISP {"code", "inputs"?} → the report. A `code` that does not read, or a
// program already running, is an invalid-parameters error.
EngineResult<JsonValue> run_lisp(Session& session, const nlohmann::json& args);

// APPLOAD {"path"} | {"name"?, "data" | "text"} → the report. The source is
// kept under its file's key, so that a later LOAD of that name finds it.
EngineResult<JsonValue> run_appload(Session& session, const nlohmann::json& args);

// The starter of the typed APPLOAD, which asks for the file name.
EngineResult<std::unique_ptr<Interactive>> start_appload(const Session& session);

} // namespace zendral_engine::cmd::lisp
