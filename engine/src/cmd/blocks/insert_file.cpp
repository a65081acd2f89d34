/*
 * Turns typed text or JSON arguments into the name of a block to insert, defining that block from
 * a drawing file when one is given. For typed input, file_ref decides whether the text means a
 * file, ask_redefine whether its name is already in use, and define does the import. json_params
 * goes straight to define and puts the resulting name back into the arguments. The import is built
 * in a copy of the drawing that replaces the session's drawing as the last step. explode_insert
 * stands apart: it replaces a reference already in the drawing with its pieces.
 */
#include "cmd/blocks/insert_file.hpp"

#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "../file_detail.hpp"
#include "cmd/modify/explode.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/blocks/block_define.hpp"
#include "zendral_engine/cmd/edit/clipboard.hpp"
#include "zendral_engine/cmd/file/exchange_adopt.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::blocks::insert_file {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
namespace utf8 = zendral_base::utf8;

namespace {

constexpr std::string_view kInsertCommand = "insert";

// The part of the path after its last slash or backslash.
std::string_view last_component(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The stored key of the block that Drawing::block finds for the name.
std::optional<std::string> stored_block_key(const Drawing& d, std::string_view name) {
    // The lookup returns a pointer to the map's own entry, so comparing addresses below finds the
    // key without repeating the rule by which names match.
    const std::shared_ptr<const Block>* found = d.block(name);
    if (found == nullptr) return std::nullopt;
    for (const auto& [key, block] : d.blocks) {
        if (&block == found) return key;
    }
    return std::nullopt;
}

// The file's INSBASE when it is a point with finite coordinates.
zendral_geom::Vec3 insertion_base(const Drawing& file) {
    const zendral_model::HVal* v = file.header.get("INSBASE");
    // A missing, wrongly typed or non-finite INSBASE falls back to the default vector, so no NaN
    // or infinity reaches the block's base point.
    if (v == nullptr) return {};
    const auto* p = std::get_if<zendral_model::HVal::Point>(&v->value);
    if (p == nullptr) return {};
    const zendral_geom::Vec3 b = p->value;
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.z)) return {};
    return b;
}

} // namespace

std::vector<std::string> block_names(const Drawing& drawing) {
    std::vector<std::string> out;
    out.reserve(drawing.blocks.size());
    for (const auto& entry : drawing.blocks) out.push_back(utf8::ascii_upper(entry.first));
    return out;
}

std::string stem(std::string_view path) {
    const std::string_view last = last_component(path);
    const std::size_t dot = last.rfind('.');
    // "plans/door.v2.dwg" gives "door.v2", while ".dwg" stays whole because its only dot comes
    // first.
    if (dot == std::string_view::npos || dot == 0) return std::string(last);
    return std::string(last.substr(0, dot));
}

std::optional<FileRef> file_ref(const Session& session, std::string_view typed) {
    const std::string_view text = utf8::trim(typed);
    // "Door=parts/d1.dwg" names both block and file. "Door=" uses Door for both, leaving define to
    // try the extensions, and "=d1.dwg" is no file reference.
    if (const std::size_t eq = text.find('='); eq != std::string_view::npos) {
        const std::string_view name = utf8::trim(text.substr(0, eq));
        if (name.empty()) return std::nullopt;
        std::string_view path = utf8::trim(text.substr(eq + 1));
        if (path.empty()) path = name;
        return FileRef{std::string(name), std::string(path), true};
    }
    const std::string lower = utf8::ascii_lower(text);
    // A bare word such as "door" is left to be looked up as a block name; it takes a slash, a
    // backslash or a drawing extension to mean a file.
    const bool looks_like_file = text.find_first_of("/\\") != std::string_view::npos ||
                                 lower.ends_with(".dwg") || lower.ends_with(".dxf");
    if (!looks_like_file) return std::nullopt;
    // A block that bears the whole text is inserted as a block.
    if (auto state = session.state(); state && (*state)->drawing->block(text) != nullptr) {
        return std::nullopt;
    }
    return FileRef{stem(text), std::string(text), false};
}

bool FileRef::ask_redefine(const Session& session) const {
    // A name typed with "=" or given through JSON replaces an existing block without a question.
    if (explicit_name) return false;
    auto state = session.state();
    return state && (*state)->drawing->block(name) != nullptr;
}

// Returns the name the block is stored under, which can differ from the requested one; callers
// should go on with the returned name.
EngineResult<std::string> FileRef::define(Session& session) const {
    auto state = session.state();
    if (!state) return fail(state.error());
    const file::IoHooks* io = file::IO.get();
    if (io == nullptr || !io->read) return fail(bad(kInsertCommand, file::kNoFileFormats));

    // A name without extension may stand for a drawing file of either kind.
    std::vector<std::string> candidates{path};
    // The stem equals the last component when there is no extension: "door" is tried as "door",
    // "door.dwg" and "door.dxf", in that order, and the first readable one wins.
    if (stem(path) == last_component(path)) {
        candidates.push_back(path + ".dwg");
        candidates.push_back(path + ".dxf");
    }
    std::optional<std::string> bytes;
    std::string source;
    std::string unreadable;
    for (const std::string& candidate : candidates) {
        auto read = file::detail::read_whole_file(candidate);
        if (read) {
            bytes = std::move(*read);
            source = candidate;
            break;
        }
        // Each failure overwrites the one before, so the message reports the last candidate tried.
        unreadable = candidate + ": " + read.error();
    }
    if (!bytes) return fail(bad(kInsertCommand, unreadable));
    auto parsed = io->read(*bytes, source);
    if (!parsed) return fail(bad(kInsertCommand, source + ": " + parsed.error()));
    bytes.reset();
    const Drawing& file = *parsed;

    if (!valid_block_name(name)) {
        return fail(bad(kInsertCommand, "\"" + name + "\" is not a valid block name"));
    }

    // Everything below changes a copy; it takes the document's place at the
    // end, so a failure on the way leaves the drawing as it was.
    Drawing work = *(*state)->drawing;
    // Redefining reuses the key already stored, so a name that matches an existing block replaces
    // it instead of adding a second entry.
    const std::string target = stored_block_key(work, name).value_or(name);

    clipboard::add_missing_records(work, file);

    // The block being defined is taken too: none of the file's blocks may
    // enter under its name.
    std::set<std::string> taken = exchange::taken_block_names(work);
    taken.insert(utf8::ascii_upper(target));
    const exchange::NameMap names = exchange::block_names(file, std::move(taken));

    // Every block the file keeps or renames comes along, used or not.
    for (const auto& [from, to] : names.names) {
        // The map's source names must be keys of the file's blocks, since at() throws for any
        // other.
        const Block& source_block = *file.blocks.at(from);
        auto copy = std::make_shared<Block>(source_block);
        copy->name = to;
        // The copy keeps the source block's other fields but starts without entities, because each
        // has to be adopted into the new drawing with its block names mapped.
        copy->entities = zendral_model::EntityStore();
        for (const zendral_model::EntityPtr& e : source_block.entities.iter()) {
            auto adopted = exchange::adopt(work, *e, names);
            if (!adopted) return fail(adopted.error());
            copy->entities.push(std::move(*adopted));
        }
        work.blocks[to] = std::move(copy);
    }

    auto main = std::make_shared<Block>(Block::make(target));
    // The file's insertion base becomes the block's base point: with INSBASE at (10, 0), what was
    // drawn there lands on the insertion point.
    main->base = insertion_base(file);
    std::vector<Entity> contents;
    contents.reserve(file.model.size());
    for (const zendral_model::EntityPtr& e : file.model.iter()) {
        auto adopted = exchange::adopt(work, *e, names);
        if (!adopted) return fail(adopted.error());
        work.ensure_layer(adopted->common.layer);
        contents.push_back(std::move(*adopted));
    }
    // Checked once the file's blocks are in the copy, so that a cycle through nested blocks can be
    // found, and before the new block is stored. A block that contained itself could never be
    // fully expanded.
    if (references_block(work, contents, target)) {
        return fail(bad(kInsertCommand, "Block \"" + target + "\" references itself."));
    }
    for (Entity& e : contents) main->entities.push(std::move(e));
    work.blocks[target] = std::move(main);

    // Mutable access to the session is requested only after the import has succeeded, and the
    // finished copy is then swapped in whole.
    auto doc = session.state_mut();
    if (!doc) return fail(doc.error());
    (*doc)->drawing = std::make_shared<Drawing>(std::move(work));
    return target;
}

EngineResult<json> json_params(Session& session, const json& args) {
    // Anything but an object is handed back untouched, leaving the complaint to whoever reads the
    // arguments.
    if (!args.is_object()) return args;
    json out = args;
    std::optional<std::string> name;
    if (const json* given = member(args, "name"); given != nullptr && given->is_string()) {
        std::string_view trimmed = utf8::trim(given->get_ref<const std::string&>());
        // "*Door" becomes the name "Door" with explode set. The star has to go before the file is
        // handled, or it would become part of the new block's name.
        if (trimmed.starts_with('*')) {
            trimmed = utf8::trim(trimmed.substr(1));
            out["explode"] = true;
        }
        name = std::string(trimmed);
    }
    if (const json* file = member(args, "file"); file != nullptr && file->is_string()) {
        const std::string& path = file->get_ref<const std::string&>();
        // Without a usable name the file's stem serves: "parts/d1.dwg" defines "d1".
        const FileRef ref{name && !name->empty() ? *name : stem(path), path, true};
        auto defined = ref.define(session);
        if (!defined) return fail(defined.error());
        name = std::move(*defined);
    }
    if (name) out["name"] = std::move(*name);
    return out;
}

EngineResult<std::vector<Handle>> explode_insert(Session& session, Handle ref) {
    // The reference is removed before its pieces are added and an add can fail halfway, so the
    // whole exchange runs as one unit.
    return all_or_nothing(session, [&]() -> EngineResult<std::vector<Handle>> {
        auto state = session.state();
        if (!state) return fail(state.error());
        const zendral_model::EntityPtr* found = (*state)->drawing->entity(ref);
        if (found == nullptr) return fail(EngineError::message(UserText("no such object")));
        // Held apart from the store the reference is about to leave.
        const zendral_model::EntityPtr reference = *found;
        // The pieces are computed while the reference is still in the drawing. When explode_kind
        // gives no value the list is empty, and the reference is still removed.
        std::vector<Entity> pieces =
            modify::explode_kind(*(*state)->drawing, *reference).value_or(std::vector<Entity>{});

        // The pieces go to the session's current space; the space that held the reference is not
        // looked up.
        const zendral_model::Space space = session.space();
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        (*d)->remove_entity(ref);
        // The handles are returned in the order of the pieces.
        std::vector<Handle> made;
        made.reserve(pieces.size());
        for (Entity& piece : pieces) {
            auto added = (*d)->add(space, std::move(piece.common), std::move(piece.kind));
            if (!added) return fail(EngineError(added.error()));
            made.push_back(*added);
        }
        return made;
    });
}

} // namespace zendral_engine::cmd::blocks::insert_file
