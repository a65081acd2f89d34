/*
 * Sets how attributes are displayed, finds the references of a block and brings their attributes
 * in line with the block's definitions. Renaming a tag and synchronising both count the references
 * first, so that a block without any causes no write, and then share one walk over model space,
 * the layouts and the other block definitions. Old values are matched to definitions by tag,
 * ignoring ASCII case. A changed tag must therefore be renamed in the references before they are
 * synchronised, or their values fall back to the defaults.
 */
#include "zendral_engine/cmd/blocks/attribs.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/blocks/blocks.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::blocks::attribs {

using nlohmann::json;
using zendral_base::fail;
using zendral_base::utf8::ascii_iequal;
using zendral_model::Attrib;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityStore;
using zendral_model::Handle;
using zendral_model::Insert;

namespace {

// Null stands for a failure to get the session's state, and the callers treat it as having no
// document. The raw pointer owns nothing: read through it before asking for write access, not
// after.
const Drawing* current_drawing(const Session& session) {
    auto state = session.state();
    return state ? (*state)->drawing.get() : nullptr;
}

// Constant attributes do not count: a block holding nothing but constant ones is reported as
// having no definitions, in step with `definitions`, which leaves them out too.
bool holds_attdefs(const Block& block) {
    for (const zendral_model::EntityPtr& e : block.entities.iter()) {
        const Attrib* def = e->kind.get<Attrib>();
        if (def != nullptr && !def->constant) return true;
    }
    return false;
}

} // namespace

// --- Attribute display ---

std::optional<int> attmode(std::string_view text) {
    // Surrounding blanks and ASCII case are ignored, so " On " gives 2. An unknown word gives no
    // value, which the callers turn into an error.
    const std::string word = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(text));
    if (word == "normal" || word == "n") return 1;
    if (word == "on") return 2;
    if (word == "off") return 0;
    return std::nullopt;
}

// Serves both the JSON call and the typed command. `mode` is stored as given; both callers pass a
// result of `attmode`, so it is 0, 1 or 2.
EngineResult<JsonValue> set_attmode(Session& session, int mode) {
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->header.set("ATTMODE", zendral_model::HVal::Int{mode});
    return JsonValue(json{{"attmode", mode}});
}

EngineResult<JsonValue> run_attdisp(Session& session, const json& args) {
    const std::optional<std::string_view> text = str_param(args, "mode");
    const std::optional<int> mode = text ? attmode(*text) : std::nullopt;
    if (!mode) return fail(bad("attdisp", "`mode` (\"normal\", \"on\" or \"off\") is required"));
    return set_attmode(session, *mode);
}

// --- Blocks and their references ---

bool has_attdefs(const Session& session, std::string_view block) {
    const Drawing* drawing = current_drawing(session);
    if (drawing == nullptr) return false;
    const std::shared_ptr<const Block>* found = drawing->block(block);
    return found != nullptr && holds_attdefs(**found);
}

std::vector<std::string> blocks_with_attdefs(const Session& session, std::string_view patterns) {
    std::vector<std::string> names;
    const Drawing* drawing = current_drawing(session);
    if (drawing == nullptr) return names;
    for (const auto& [key, block] : drawing->blocks) {
        // Blocks marked anonymous or named with a leading `*` stay out of the list whatever the
        // pattern, even when it is `*`.
        if (block->anonymous || block->name.starts_with('*')) continue;
        if (qselect::wildcard_any(patterns, block->name) && holds_attdefs(*block))
            names.push_back(block->name);
    }
    return names;
}

// Looks at the entities of this one store: a reference nested in another block is found only by
// passing that block's store. Returning handles lets a caller modify the store without iterating
// over it at the same time.
std::vector<Handle> references(const EntityStore& store, std::string_view block) {
    std::vector<Handle> found;
    for (const zendral_model::EntityPtr& e : store.iter()) {
        const Insert* ref = e->kind.get<Insert>();
        if (ref != nullptr && ascii_iequal(ref->block, block)) found.push_back(e->handle);
    }
    return found;
}

// A reference inside another definition counts once, however often that definition is itself
// inserted. With 2 in model space, 1 in a layout and 1 inside another block the result is 4.
std::size_t reference_count(const Drawing& drawing, std::string_view block) {
    std::size_t count = references(drawing.model, block).size();
    for (const zendral_model::Layout& layout : drawing.layouts)
        count += references(layout.entities, block).size();
    for (const auto& [key, def] : drawing.blocks) {
        // The block's own definition is left out here and in `update_references`, so the count
        // covers the same places as that walk.
        if (ascii_iequal(def->name, block)) continue;
        count += references(def->entities, block).size();
    }
    return count;
}

// Runs `change` on the references found and returns how many entities the stores reported as
// modified. The handles of a store are gathered in full before its first modification.
std::size_t update_references(Drawing& drawing, std::string_view block,
                              const std::function<void(Entity&)>& change) {
    std::size_t visited = 0;
    const auto visit = [&](EntityStore& store, const std::vector<Handle>& handles) {
        for (Handle h : handles) visited += store.modify(h, change) ? 1 : 0;
    };
    visit(drawing.model, references(drawing.model, block));
    for (zendral_model::Layout& layout : drawing.layouts)
        visit(layout.entities, references(layout.entities, block));
    for (auto& [key, def] : drawing.blocks) {
        if (ascii_iequal(def->name, block)) continue;
        const std::vector<Handle> handles = references(def->entities, block);
        // Definitions without a reference stay shared with the copies of the
        // drawing (undo snapshots).
        if (handles.empty()) continue;
        // The handles were read from the shared definition; this step relies on them naming the
        // same entities in the copy that `make_mut` may make.
        visit(zendral_model::make_mut(def).entities, handles);
    }
    return visited;
}

// Changes the tag and leaves the value alone, so a following `sync` finds the value under the new
// tag. The result counts the references visited, including those that do not hold `old_tag`.
EngineResult<std::size_t> rename_tag(Session& session, std::string_view block,
                                     std::string_view old_tag, std::string_view new_tag) {
    const Drawing* drawing = current_drawing(session);
    if (drawing == nullptr) return fail(EngineError::no_document());
    // Nothing to visit: the drawing is not even copied for writing.
    if (reference_count(*drawing, block) == 0) return std::size_t{0};
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    return update_references(**writable, block, [&](Entity& e) {
        Insert* ref = e.kind.get<Insert>();
        if (ref == nullptr) return;
        for (Attrib& a : ref->attribs) {
            if (ascii_iequal(a.tag, old_tag)) a.tag = std::string(new_tag);
        }
    });
}

// --- Synchronisation ---

std::vector<Attrib> definitions(const Block& block) {
    // The copies follow the entity order of the block, and that order becomes the attribute order
    // of synchronised references.
    std::vector<Attrib> defs;
    for (const zendral_model::EntityPtr& e : block.entities.iter()) {
        const Attrib* def = e->kind.get<Attrib>();
        if (def != nullptr && !def->constant) defs.push_back(*def);
    }
    return defs;
}

// Yields one attribute for each definition, with the old value of the same tag or else the
// definition's own. With definitions A and B and a reference holding B=7 and C=9, the result is A
// with its default and B=7; C is dropped.
std::vector<Attrib> synced(const Insert& reference, const std::vector<Attrib>& defs,
                           const Block& block) {
    // Maps block coordinates to where this reference shows them, with the block's base point taken
    // into account. One transform serves all attributes of the reference.
    const zendral_geom::Mat3 placement = reference.transform(block.base.xy());
    std::vector<Attrib> out;
    out.reserve(defs.size());
    for (const Attrib& def : defs) {
        const std::string* value = &def.text.value;
        for (const Attrib& old : reference.attribs) {
            if (ascii_iequal(old.tag, def.tag)) {
                value = &old.text.value;
                // When a reference holds a tag twice, the first value wins.
                break;
            }
        }
        out.push_back(placed_attribute(def, placement, *value));
    }
    return out;
}

UserText synchronized_text(const SyncResult& done) {
    std::vector<UserText::Value> values{{"name", done.block},
                                        {"n", std::to_string(done.references)}};
    if (done.references == 1)
        return UserText("ATTSYNC block {name}: {n} reference synchronized.", std::move(values));
    return UserText("ATTSYNC block {name}: {n} references synchronized.", std::move(values));
}

EngineResult<SyncResult> sync(Session& session, std::string_view block) {

    const Drawing* drawing = current_drawing(session);
    if (drawing == nullptr) return fail(EngineError::no_document());
    const std::shared_ptr<const Block>* found = drawing->block(block);
    if (found == nullptr) return fail(block_not_found(block));
    // Held apart from the drawing: taking it for writing below may replace
    // the map entry this came from.
    const std::shared_ptr<const Block> def = *found;
    SyncResult result{def->name, 0};
    // A block without references is no error: the result is 0, and write access is not requested.
    if (reference_count(*drawing, def->name) == 0) return result;

    const std::vector<Attrib> defs = definitions(*def);
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    result.references = update_references(**writable, def->name, [&](Entity& e) {
        Insert* ref = e.kind.get<Insert>();
        // `synced` reads the old list through `*ref` and builds a separate one, so the old values
        // stay available until the assignment.
        if (ref != nullptr) ref->attribs = synced(*ref, defs, *def);
    });
    return result;
}

// A given `name` takes precedence over `handle` and the selection. Otherwise the first target must
// be a block reference, and the name of its block is used.
EngineResult<JsonValue> run_attsync(Session& session, const json& args) {
    constexpr std::string_view kCommand = "attsync";
    std::string name;
    if (const std::optional<std::string_view> given = str_param(args, "name")) {
        name = std::string(*given);
    } else {
        auto picked = targets(args, session.selection());
        if (!picked) return fail(picked.error());
        if (picked->empty())
            return fail(bad(kCommand, "`name` (or `handle` of a block reference) is required"));
        const Drawing* drawing = current_drawing(session);
        if (drawing == nullptr) return fail(EngineError::no_document());
        const zendral_model::EntityPtr* e = drawing->entity(picked->front());
        const Insert* ref = e != nullptr ? (*e)->kind.get<Insert>() : nullptr;
        if (ref == nullptr) return fail(bad(kCommand, "`handle` is not a block reference"));
        name = ref->block;
    }

    // The typed command refuses such a block too: every reference would
    // lose its attribute values.
    if (const Drawing* drawing = current_drawing(session)) {
        const std::shared_ptr<const Block>* found = drawing->block(name);
        if (found == nullptr) return fail(block_not_found(name));
        if (!holds_attdefs(**found)) {
            return fail(
                bad(kCommand, "Block \"" + (*found)->name + "\" has no attribute definitions."));
        }
    }
    // Without a document the check above is passed over, and `sync` reports the error.
    auto done = sync(session, name);
    if (!done) return fail(done.error());
    return JsonValue(json{{"block", done->block}, {"references", done->references}});
}

} // namespace zendral_engine::cmd::blocks::attribs
