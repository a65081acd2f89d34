// The Edit commands over the undo history and the selection: UNDO with its
// marks, groups and control modes, U, REDO and MREDO; SELECT, SELECTALL,
// AI_DESELECT and the Clear of the Edit menu.
//
//   run_undo(s, {{"mode", "mark"}});        // {"marks":1, "message":"Mark set", "undoctl":53}
//   run_undo(s, {{"count", 2}});            // {"message":"Move, Line", "undone":["Move","Line"]}
//   run_redo(s, nullptr);                   // {"message":"Line", "redone":["Line"]}
//   run_select(s, {{"window", {{0, 0}, {10, 10}}}});   // {"handles":[...], "selected":n}
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/interactive.hpp"

namespace zendral_engine::cmd::edit {

// --- Undo ---

// The seven ways UNDO works.
enum class UndoMode { Count, Mark, Back, Begin, End, Auto, Control };

// A yes/no argument: a boolean, a whole number (not zero is yes), or one of
// the texts 1/y/on/yes/true and 0/n/no/off/false (trimmed, any case); nothing
// when absent or anything else.
std::optional<bool> on_param(const nlohmann::json& args, std::string_view key);

// {message, undoctl, marks (the live ones)} of the current drawing.
EngineResult<JsonValue> undo_state(const Session& session, std::string message);

// The error of undoing under UNDO Control None.
EngineError undo_off();

// UNDO: cancels a running command first, then steps back or sets the undo
// control as `mode` says.
EngineResult<JsonValue> run_undo(Session& session, const nlohmann::json& args);
// U: one step back, whatever the arguments.
EngineResult<JsonValue> run_u(Session& session, const nlohmann::json& args);
// REDO: `count` steps again (1 when absent, at most 1000).
EngineResult<JsonValue> run_redo(Session& session, const nlohmann::json& args);
// MREDO: `count` steps, or every step taken back with `all`.
EngineResult<JsonValue> run_mredo(Session& session, const nlohmann::json& args);
// Up to n steps again: {redone, message}.
EngineResult<JsonValue> redo_steps(Session& session, std::size_t n);

EngineResult<std::unique_ptr<Interactive>> start_undo(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_mredo(const Session& session);

// --- Selection ---

EngineResult<JsonValue> run_select(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_selectall(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_deselect(Session& session, const nlohmann::json& args);
// Erases the selected objects that are not locked and empties the selection.
EngineResult<JsonValue> run_clear(Session& session, const nlohmann::json& args);

EngineResult<std::unique_ptr<Interactive>> start_select(const Session& session);

} // namespace zendral_engine::cmd::edit
