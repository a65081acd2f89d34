// Block definition from objects of the drawing: the name and self-reference
// checks, the definition itself and the JSON runners of BLOCK and -BLOCK.
#include "zendral_engine/cmd/blocks/block_define.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/blocks/blocks.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/anno_scale.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::blocks {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::Handle;

namespace {

constexpr std::string_view kBlockCmd = "block";
// Counted in bytes, as string_view::size does, so a character that takes two bytes in UTF-8 counts
// twice.
constexpr std::size_t kMaxBlockName = 255;

// The key of the definition a name stands for: the exact key, else the first
// key in name order that matches ignoring ASCII case (as Drawing::block finds
// it). Redefining "Door" where "DOOR" and "Door" both exist replaces "Door".
std::optional<std::string> stored_block_key(const zendral_model::Drawing& d,
                                            std::string_view name) {
    const std::shared_ptr<const zendral_model::Block>* found = d.block(name);
    if (found == nullptr) return std::nullopt;
    for (const auto& [key, def] : d.blocks) {
        // `found` points at an entry of this same table, so comparing addresses finds its key
        // without repeating the lookup's matching rule here.
        if (&def == found) return key;
    }
    return std::nullopt;
}

// Depth first from the names the references among the objects give, with an
// explicit stack; each definition is looked into once.
bool block_reaches(const zendral_model::Drawing& drawing, std::vector<std::string> stack,
                   std::string_view name) {
    // Names go in here in upper case, so "Door" and "DOOR" count as one and definitions that refer
    // to each other cannot keep the loop running. Looking for "A" from {"B"}, where B holds a
    // reference to "C" and C one to "A": B is popped and pushes C, C pushes A, and popping A
    // returns true.
    std::set<std::string> visited;
    while (!stack.empty()) {
        std::string next = std::move(stack.back());
        stack.pop_back();
        // Compared before the lookup, so a reference to `name` counts even when no such block is
        // defined yet.
        if (zendral_base::utf8::ascii_iequal(next, name)) return true;
        if (!visited.insert(zendral_base::utf8::ascii_upper(next)).second) continue;
        const std::shared_ptr<const zendral_model::Block>* def = drawing.block(next);
        // A reference to a block that is not in the table is a dead end, not an error.
        if (def == nullptr) continue;
        for (const EntityPtr& inner : (*def)->entities) {
            if (auto block = referenced_block(*inner)) stack.push_back(std::move(*block));
        }
    }
    return false;
}

} // namespace

// The name is judged as given and is not trimmed for the caller: "Door 1" passes, "A|B" and a name
// of blanks do not.
bool valid_block_name(std::string_view name) {
    if (name.size() > kMaxBlockName) return false;
    if (zendral_base::utf8::trim(name).empty()) return false;
    // The check for blanks has already turned away the empty name, for which front() would be
    // undefined.
    if (name.front() == '*') return false;
    return name.find_first_of("<>/\\\":;?*|,=`") == std::string_view::npos;
}

// Only an Insert counts as a reference to a block; other kinds of entity give none, even if they
// depend on a block in some other way.
std::optional<std::string> referenced_block(const Entity& entity) {
    if (const auto* ref = entity.kind.get<zendral_model::Insert>()) return ref->block;
    return std::nullopt;
}

// Seeds the search with the names that the entities themselves refer to, so a direct reference is
// found as well as one nested in other definitions. No entities gives false.
bool references_block(const zendral_model::Drawing& drawing, std::span<const Entity> entities,
                      std::string_view name) {
    std::vector<std::string> names;
    for (const Entity& e : entities) {
        if (auto block = referenced_block(e)) names.push_back(std::move(*block));
    }
    return block_reaches(drawing, std::move(names), name);
}

bool references_block(const zendral_model::Drawing& drawing,
                      const zendral_model::EntityStore& entities, std::string_view name) {
    std::vector<std::string> names;
    for (const EntityPtr& e : entities) {
        if (auto block = referenced_block(*e)) names.push_back(std::move(*block));
    }
    return block_reaches(drawing, std::move(names), name);
}

// The checks and copies come first and only read the drawing; the changes all happen in the lambda
// at the end. The result holds the new reference's handle for "convert" and is empty for "retain"
// and "delete".
EngineResult<std::optional<Handle>> make_block(Session& session, std::string_view name,
                                               std::span<const Handle> handles, double x, double y,
                                               std::string_view keep,
                                               std::string_view description) {
    if (!valid_block_name(name)) return fail(bad(kBlockCmd, "invalid block name"));
    // Only the three words are known; a slip such as "Convert" must not
    // remove the objects without putting the reference in their place.
    if (keep != "convert" && keep != "retain" && keep != "delete") {
        return fail(bad(kBlockCmd, "`keep` must be \"convert\", \"retain\" or \"delete\", got \"" +
                                       std::string(zendral_base::utf8::first_chars(keep, 40)) +
                                       "\""));
    }
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Drawing& current = *(*state)->drawing;

    // Each object once, even when the list names it twice.
    std::vector<Entity> objects;
    std::vector<Handle> sources;
    std::unordered_set<Handle> seen;
    for (Handle h : handles) {
        if (!seen.insert(h).second) continue;
        // A handle that names no entity is skipped in silence, so {2A, 2A, 2B} with 2B missing
        // gives one object. Only when nothing is left does the call fail.
        if (const EntityPtr* e = current.entity(h)) {
            objects.push_back(**e);
            sources.push_back(h);
        }
    }
    if (objects.empty()) return fail(bad(kBlockCmd, "no objects selected"));
    const std::string given(name);
    // A definition holding a reference to itself, directly or through other blocks, could never be
    // fully expanded. This matters when redefining: objects that include a reference to "Door"
    // cannot become the new "Door".
    if (references_block(current, objects, name)) {
        return fail(bad(kBlockCmd, "Block \"" + given + "\" references itself."));
    }
    if (current.refedit && zendral_base::utf8::ascii_iequal(current.refedit->block, name)) {
        return fail(bad(kBlockCmd, "Block \"" + given +
                                       "\" is being edited in place; finish with REFCLOSE first."));
    }
    // A redefinition keeps the stored spelling: with "DOOR" in the table, the name "door" replaces
    // "DOOR" and adds no second entry that differs only in case.
    const std::string key = stored_block_key(current, name).value_or(given);

    return all_or_nothing(session, [&]() -> EngineResult<std::optional<Handle>> {
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        zendral_model::Drawing& drawing = **d;

        auto def = std::make_shared<zendral_model::Block>(zendral_model::Block::make(key));
        def->description = std::string(description);
        // The copies keep the coordinates they had in the drawing; only the base point is
        // recorded, and a reference takes it off when it places them.
        def->base = {x, y, 0.0};
        for (Entity& copy : objects) {
            // A handle of its own: a second entity would share it.
            const std::optional<Handle> handle = drawing.take_handle();
            if (!handle) return fail(EngineError::message(UserText("no handle is left for a new entity")));
            copy.handle = *handle;
            // The entities are moved out of `objects`, so the lambda can do its work only once and
            // nothing below may read them. The removal further down goes by `sources` for that
            // reason.
            def->entities.push(std::move(copy));
        }
        // Adds the entry or replaces the old definition whole, with its description. It must be in
        // the table before insert_with looks it up below.
        drawing.blocks[key] = std::move(def);

        if (keep != "retain") {
            // Both "convert" and "delete" take the originals away; the definition already has its
            // own copies under new handles.
            for (Handle h : sources) drawing.remove_entity(h);
        }
        // The selection may still name objects that were just removed. It is cleared for "retain"
        // too.
        session.set_selection({});
        if (keep != "convert") return std::optional<Handle>{};

        // Placed at the base point with scale 1 and no rotation, so the objects appear where they
        // were: with base (10, 5), a point at (12, 5) lies (2, 0) from the base and lands on (12,
        // 5) again. The empty object leaves the attributes at their default texts.
        auto ref = insert_with(session, key, std::nullopt, json::object(), {x, y}, 1.0, 1.0, 0.0);
        if (!ref) return fail(ref.error());
        return std::optional<Handle>{*ref};
    });
}

EngineResult<JsonValue> run_block(Session& session, const json& args) {
    const std::optional<std::string_view> name = str_param(args, "name");
    if (!name) return fail(bad(kBlockCmd, "`name` is required"));
    // Without a base point the block is based on the origin.
    const zendral_geom::Vec2 base = point_param(args, "base").value_or(zendral_geom::Vec2{0, 0});
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    const std::string keep(str_param(args, "keep").value_or("convert"));
    const std::string description(str_param(args, "description").value_or(""));
    const bool make_annotative = bool_or(args, "annotative", false);

    // The annotative marking joins the definition in one all_or_nothing call, so a failure in
    // either is reported for the whole command.
    auto inserted = all_or_nothing(session, [&]() -> EngineResult<std::optional<Handle>> {
        auto made = make_block(session, *name, *handles, base.x, base.y, keep, description);
        if (!made || !make_annotative) return made;
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        zendral_model::Drawing& drawing = **d;
        const zendral_model::AnnoScale scale = drawing.current_anno_scale();
        // Looked up again because make_block may have stored the block under another spelling than
        // the one given.
        if (const auto key = stored_block_key(drawing, *name)) {
            // The table holds pointers to const blocks, so a change has to go through make_mut.
            zendral_model::make_mut(drawing.blocks[*key]).annotative = true;
        }
        // There is a reference to mark only after "convert"; otherwise the definition alone
        // becomes annotative.
        if (*made) {
            auto changed = drawing.modify_entity(
                **made, [&](Entity& e) { zendral_model::anno::set_annotative(e, true, scale); });
            if (!changed) return fail(EngineError(changed.error()));
        }
        return made;
    });
    if (!inserted) return fail(inserted.error());
    // "block" repeats the name as it was given, which may differ in case from the stored key.
    return JsonValue(json{{"block", std::string(*name)},
                          {"insert", *inserted ? json((*inserted)->hex()) : json(nullptr)}});
}

EngineResult<JsonValue> run_dash_block(Session& session, const json& args) {
    // Differs from run_block only in the default for "keep": "delete" in place of "convert". A
    // value that is given is passed on unchanged. The object test comes first because setting a
    // string key on a JSON array throws.
    if (args.is_object() && !args.contains("keep")) {
        json with_keep = args;
        with_keep["keep"] = "delete";
        return run_block(session, with_keep);
    }
    return run_block(session, args);
}

} // namespace zendral_engine::cmd::blocks
