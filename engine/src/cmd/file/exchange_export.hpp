// EXPORT: the current drawing as DXF, DWG, SVG, PNG or PDF through the file
// hooks' write operation, chosen by `format` or else by the extension of
// `path`. The bytes replace the file at `path` as a save does (through a
// temporary file beside it and a rename; a link is written through, a FIFO,
// device, folder or read-only file is refused and stays as it was), or come
// back as base64 `data`. The drawing and the document (its path, name and
// saved state) stay as they are.
//
//   run_export(s, {{"path", "/tmp/plan.svg"}});
//   // {"bytes": 5120, "format": "svg", "message": "Exported to /tmp/plan.svg",
//   //  "path": "/tmp/plan.svg"}
//   run_export(s, {{"format", ".PDF"}});   // {"bytes": 2048, "data": "JVBERi0...", "format": "pdf"}
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::exchange {

EngineResult<JsonValue> run_export(Session& session, const nlohmann::json& args);

// The format a `format` text or a path's extension names, lower-cased: the
// text trimmed with its leading dots dropped, or the text after the last dot
// of the path's last component (none when that component has no dot, only a
// leading one, or is ".."). Not checked against the formats written.
std::string export_format(std::optional<std::string_view> format,
                          std::optional<std::string_view> path);

} // namespace zendral_engine::cmd::exchange
