// DRAWINGRECOVERY: the autosave copies that an abnormal end left behind,
// listed, opened as unsaved drawings, or discarded.
//
//   run_drawingrecovery(session, {});                       // {"files": [{path, drawing, ...}]}
//   run_drawingrecovery(session, {{"action", "open"}, {"path", files[0].path}});
//   // {"index": 1, "uid": 7}: a new document without a path, modified
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::audit {

// {"action"?: list|open|discard (any letter case; default list), "path"?}.
// The copies are those of dead sessions in the autosave folder. "open" leaves
// the copy where it is; "discard" deletes it and answers the new list.
EngineResult<JsonValue> run_drawingrecovery(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::audit
