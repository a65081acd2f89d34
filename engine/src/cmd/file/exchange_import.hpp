// IMPORT: merges another drawing file into the current drawing. The layers and
// styles it lacks, the file's block definitions (renamed where an anonymous
// name is taken) and its model-space entities, scaled about the origin and
// moved by `at`, into the current space; the placed entities become the
// selection. Either all of it happens or the drawing stays as it was.
//
//   run_import(s, {{"path", "door.dxf"}, {"at", {10, 5}}});
//   // {"blocks": 1, "handles": ["1A2", "1A3"], "imported": 2, "layers": 1,
//   //  "message": "2 objects imported from door.dxf", "styles": 0}
//   run_import(s, {{"data", base64}, {"name", "logo.svg"}, {"scale", 0.5}});
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::exchange {

// The file's bytes from `path`, else base64 `data` read under `name`
// (default "import.dxf"), through the file hooks' read operation.
EngineResult<JsonValue> run_import(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::exchange
