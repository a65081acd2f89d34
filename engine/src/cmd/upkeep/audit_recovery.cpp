// DRAWINGRECOVERY over the autosave folder: listing the copies of dead
// sessions, opening one as an unsaved drawing, discarding one.
#include "cmd/upkeep/audit.hpp"
#include "cmd/upkeep/audit_recovery.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "../file_detail.hpp"
#include "cmd/upkeep/audit.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/autosave/autosave.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::audit {

using nlohmann::json;
using zendral_base::fail;
namespace autosave = zendral_engine::autosave;

namespace {

constexpr std::string_view kCmd = "drawingrecovery";

std::vector<autosave::Recoverable> listed() {
    const std::string folder = autosave::savefilepath();
    if (folder.empty()) return {};
    // An empty own tag: every dead session's copies, this one's never (it runs).
    return autosave::native::recoverable(folder, "");
}

EngineResult<autosave::Recoverable> find_copy(const json& args) {
    const auto path = str_param(args, "path");
    if (!path) return fail(bad(kCmd, "`path` is required"));
    for (autosave::Recoverable& r : listed())
        if (r.path == *path) return std::move(r);
    return fail(bad(kCmd, std::string(*path) + " is not a recoverable autosave file"));
}

// The copy as a new document without a path, titled with the drawing name,
// and counted as modified so that closing it asks to save it. The copy is
// read as a file open reads a drawing; the file stays where it is.
// A copy opens as RECOVER opens a file: read past damage, repaired, as an
// unsaved drawing named after the copy.
EngineResult<JsonValue> open_copy(Session& session, const autosave::Recoverable& copy) {
    auto r = run_recover(session, json{{"path", copy.path}, {"copy", true}, {"title", copy.drawing}});
    // Its refusals are this command's.
    if (r) return r;
    EngineError e = r.error();
    if (auto* p = std::get_if<EngineError::InvalidParams>(&e.v)) p->command = kCmd;
    if (auto* p = std::get_if<EngineError::Internal>(&e.v)) p->command = kCmd;
    return fail(std::move(e));
}

} // namespace

EngineResult<JsonValue> run_drawingrecovery(Session& session, const json& args) {
    std::string action = "list";
    if (const auto given = str_param(args, "action"))
        action = zendral_base::utf8::ascii_lower(*given);
    if (action == "list") return JsonValue(json{{"files", autosave::to_json(listed())}});
    if (action == "open") {
        auto copy = find_copy(args);
        if (!copy) return fail(copy.error());
        return open_copy(session, *copy);
    }
    if (action == "discard") {
        auto copy = find_copy(args);
        if (!copy) return fail(copy.error());
        autosave::native::discard(copy->path);
        return JsonValue(json{{"files", autosave::to_json(listed())}});
    }
    return fail(bad(kCmd, "unknown action `" + action + "` (list, open or discard)"));
}

} // namespace zendral_engine::cmd::audit
