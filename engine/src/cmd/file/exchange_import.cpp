// IMPORT. Every argument and the file are checked and read before anything
// changes; the merge then runs on a copy of the drawing that takes the
// document's place only when it is complete, so a failure on the way leaves
// the drawing, its tables and its blocks exactly as they were.
#include "cmd/file/exchange_import.hpp"

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../file_detail.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/file/exchange_adopt.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/mat.hpp"

namespace zendral_engine::cmd::exchange {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::Entity;

constexpr std::string_view kImport = "import";
constexpr std::string_view kImportDefaultName = "import.dxf";
// The bounds apply to the magnitude, so a negative scale such as -2 is accepted, while 0 and 1e-10
// are refused.
constexpr double kImportLeastScale = 1e-9;
constexpr double kImportMostScale = 1e9;

// Appends to `to` the records of `from` whose names it has not (ASCII case
// ignored, records added just now included); gives how many it appended.
template <class Records>
std::size_t import_missing(Records& to, const Records& from) {
    std::size_t added = 0;
    for (const auto& record : from) {
        // On a name clash the drawing's own record stays as it is, so imported objects that use
        // the name take on the drawing's definition.
        if (to.find(record.name) != nullptr) continue;
        to.push_back(record);
        ++added;
    }
    return added;
}

// The last component of the path when it is a plain file or folder name,
// else empty.
std::string import_file_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // "/tmp/plan.dxf" gives "plan.dxf"; "/tmp/" leaves nothing after the slash and gives an empty
    // name.
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return {};
    return zendral_base::utf8::lossy(last);
}

struct ImportSource {
    std::string bytes;
    std::string name;
};

// `path` wins when both it and `data` are given; `data` is looked at only when no path was passed.
EngineResult<ImportSource> import_source(const json& args) {
    auto path = path_param(kImport, args, "path");
    if (!path) return fail(path.error());
    // The outer result was checked above; this tests the optional inside it, which is empty when
    // the argument is absent.
    if (*path) {
        const std::string name(**path);
        auto bytes = file::detail::read_whole_file(name);
        if (!bytes) return fail(bad(kImport, name + ": " + bytes.error()));
        return ImportSource{std::move(*bytes), name};
    }
    const auto data = str_param(args, "data");
    if (!data) return fail(bad(kImport, "`path` or `data` (base64) is required"));
    std::optional<std::string> bytes = file::base64_decode(*data);
    if (!bytes) return fail(bad(kImport, "invalid base64"));
    const auto name = str_param(args, "name");
    // With inline data the name stands in for a path: it goes to the reader with the bytes and
    // supplies the file name in the final message.
    return ImportSource{std::move(*bytes), std::string(name.value_or(kImportDefaultName))};
}

} // namespace

EngineResult<JsonValue> run_import(Session& session, const json& args) {
    const file::IoHooks* io = file::IO.get();
    if (io == nullptr || !io->read) return fail(bad(kImport, file::kNoFileFormats));

    Vec2 at{0.0, 0.0};
    if (const json* given = member(args, "at")) {
        const std::optional<Vec2> p = point_value(*given);
        if (!p) return fail(bad(kImport, "`at` must be a point [x, y]"));
        at = *p;
    }
    double scale = 1.0;
    if (const json* given = member(args, "scale")) {
        // A value that is not a number becomes NAN, so the finite test below refuses it together
        // with infinities.
        const double s = given->is_number() ? given->get<double>() : NAN;
        if (!std::isfinite(s) || std::abs(s) < kImportLeastScale ||
            std::abs(s) > kImportMostScale)
            return fail(bad(kImport, "`scale` must be a non-zero number"));
        scale = s;
    }

    auto source = import_source(args);
    if (!source) return fail(source.error());
    auto read = io->read(source->bytes, source->name);
    if (!read) return fail(bad(kImport, read.error()));
    // The encoded bytes are released before the drawing is copied, so both need not be held at
    // once; the name is still needed for the message.
    source->bytes = std::string();
    const Drawing& file = *read;

    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Space space = session.space();
    Drawing work = *(*state)->drawing;
    // Checked once here, because the loop over the model entities dereferences `space_mut(space)`
    // without a test.
    if (work.space(space) == nullptr)
        return fail(
            EngineError::message(UserText("no such space {space}", {{"space", space.debug()}})));

    // Layers are counted by themselves; the other five tables share one count, so two new
    // linetypes and one text style give `styles` 3.
    std::size_t layers = import_missing(work.layers, file.layers);
    std::size_t styles = import_missing(work.linetypes, file.linetypes);
    styles += import_missing(work.text_styles, file.text_styles);
    styles += import_missing(work.dim_styles, file.dim_styles);
    styles += import_missing(work.mleader_styles, file.mleader_styles);
    styles += import_missing(work.table_styles, file.table_styles);

    // The whole map is made before any entity is copied, since a block may refer to one that comes
    // later. A named block the drawing already has is left out, and references to it then show the
    // drawing's block. Anonymous ones get a free number: if the drawing holds only *U1 and the
    // file *U1 and *U2, they become *U2 and *U3.
    const NameMap names = block_names(file, taken_block_names(work));
    for (const auto& [from, to] : names.names) {
        const Block& source_block = *file.blocks.at(from);
        auto copy = std::make_shared<Block>(source_block);
        copy->name = to;
        // The copied entities are dropped and added again through `adopt`, which gives each a
        // handle from `work` and renames its block references; the file's handles could clash with
        // those in use.
        copy->entities = zendral_model::EntityStore();
        for (const zendral_model::EntityPtr& e : source_block.entities.iter()) {
            auto adopted = adopt(work, *e, names);
            if (!adopted) return fail(adopted.error());
            copy->entities.push(std::move(*adopted));
        }
        work.blocks.insert_or_assign(to, std::move(copy));
    }

    const bool placed = at.x != 0.0 || at.y != 0.0 || scale != 1.0;
    // Scales about the file's origin, then shifts: with scale 2 and `at` (10, 5), the point (3, 4)
    // lands on (16, 13). Only model space entities get this; block contents keep their own
    // coordinates, as the references to them carry the placement.
    const zendral_geom::Mat3 placement{{scale, 0.0, 0.0, scale, at.x, at.y}};
    std::vector<zendral_model::Handle> handles;
    handles.reserve(file.model.size());
    json hex = json::array();
    for (const zendral_model::EntityPtr& e : file.model.iter()) {
        auto adopted = adopt(work, *e, names);
        if (!adopted) return fail(adopted.error());
        if (placed) adopted->kind.transform(placement);
        work.ensure_layer(adopted->common.layer);
        // The handle is noted in both lists before the entity is moved into the space below.
        handles.push_back(adopted->handle);
        hex.push_back(adopted->handle.hex());
        work.space_mut(space)->push(std::move(*adopted));
    }

    const std::size_t blocks = names.names.size();
    // A file that adds nothing leaves the drawing itself in place, so that
    // no empty undo step is recorded.
    if (!handles.empty() || layers > 0 || styles > 0 || blocks > 0) {
        auto doc = session.state_mut();
        if (!doc) return fail(doc.error());
        (*doc)->drawing = std::make_shared<Drawing>(std::move(work));
    }
    // Set after the new drawing is in place, since the handles exist only there. A file without
    // model space entities empties the selection.
    session.set_selection(handles);

    const std::string message =
        said_message(session, {UserText("{n} objects imported from {file}",
                                        {{"n", std::to_string(handles.size())},
                                         {"file", import_file_name(source->name)}})});
    // `imported` and `handles` cover the model space entities only: a file with three lines and
    // one new block of ten objects reports 3 imported and 1 block.
    return JsonValue(json{{"blocks", blocks},
                          {"handles", std::move(hex)},
                          {"imported", handles.size()},
                          {"layers", layers},
                          {"message", message},
                          {"styles", styles}});
}

} // namespace zendral_engine::cmd::exchange
