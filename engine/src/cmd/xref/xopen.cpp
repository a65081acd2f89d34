// XOPEN: the file of a reference, found as the loader finds it, opened as a
// document of its own; the host drawing is not changed.
#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/cmd/xref/load.hpp"
#include "zendral_engine/cmd/xref/xref.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/insert.hpp"

namespace zendral_engine::cmd::xref {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;

namespace {

constexpr std::string_view kXopen = "xopen";

// The block name a target gives: that of the first handle, in model space or
// a layout, that is a reference of an external reference's block.
std::optional<std::string> target_name(const Drawing& d,
                                       const std::vector<zendral_model::Handle>& handles) {
    // The first handle that leads to an external reference decides. Handles with no entity,
    // entities of other kinds and references of ordinary blocks are passed over, so a mixed
    // selection still works.
    for (zendral_model::Handle h : handles) {
        const zendral_model::EntityPtr* e = d.entity(h);
        if (e == nullptr) continue;
        const auto* insert = (*e)->kind.get<zendral_model::Insert>();
        if (insert == nullptr) continue;
        const auto* block = d.block(insert->block);
        // A stored path is what marks a block as an external reference; run_xopen makes the same
        // test on a name given directly.
        if (block != nullptr && (*block)->path) return insert->block;
    }
    return std::nullopt;
}

} // namespace

// Takes the block name from the "name" argument, or from the targets when there is none, then goes
// from the name to the block, to its saved path, to a file on disk. Each step that finds nothing
// returns its own error before the session is asked to open anything.
EngineResult<JsonValue> run_xopen(Session& session, const json& args) {
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& d = *(*state)->drawing;

    std::string name;
    if (auto given = str_param(args, "name")) {
        name = std::string(*given);
    } else {
        const std::vector<zendral_model::Handle> selection = session.selection();
        auto handles = targets(args, selection);
        if (!handles) return fail(handles.error());
        std::optional<std::string> found = target_name(d, *handles);
        if (!found) return fail(bad(kXopen, UserText("the selected object is not an xref")));
        name = std::move(*found);
    }

    const auto* block = d.block(name);
    if (block == nullptr)
        return fail(bad(kXopen, UserText("no xref \"{name}\"", {{"name", std::string(name)}})));
    if (!(*block)->path)
        return fail(
            bad(kXopen, UserText("\"{name}\" is not an xref", {{"name", std::string(name)}})));
    const std::string saved = *(*block)->path;

    // The host's folder is handed to the search along with the saved path. A host at
    // /jobs/a/plan.dwg gives /jobs/a; a host without a path, or with an empty one, gives no
    // folder.
    std::optional<std::filesystem::path> folder;
    if (const std::optional<std::string>& host = (*state)->path) {
        const std::filesystem::path p(*host);
        if (p.has_relative_path()) folder = p.parent_path();
    }
    const std::optional<std::filesystem::path> file = load::find(saved, folder);
    if (!file)
        return fail(
            bad(kXopen, UserText("{path}: file not found", {{"path", std::string(saved)}})));
    // JSON text must be UTF-8, hence the conversion of the path. The reply or error of "open"
    // becomes that of this command.
    return session.execute("open", json{{"path", zendral_base::utf8::lossy(file->string())}});
}

// Nothing is checked here: a missing document or a pick that is not an xref is reported by
// run_xopen.
EngineResult<std::unique_ptr<Interactive>> start_xopen(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("xopen", "XOPEN", std::string("Select xref")));
}

} // namespace zendral_engine::cmd::xref
