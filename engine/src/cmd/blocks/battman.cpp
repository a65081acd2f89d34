/*
 * Lists and edits the attribute definitions inside a block and carries the result over to the
 * block's references. An edit works on a private copy of the block and stores it only after its
 * checks have passed, so a refused edit leaves the definition as it was. References do not follow
 * their definitions by themselves: `apply` first renames a changed tag in them and then
 * synchronises them, which requires the edited block to be stored already. `run` joins these steps
 * for JSON calls and answers with a listing read after the work.
 */
#include "zendral_engine/cmd/blocks/battman.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "cmd/blocks/blocks.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/blocks/attribs.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::blocks::battman {

using nlohmann::json;
using zendral_base::fail;
using zendral_base::utf8::ascii_iequal;
using zendral_model::Attrib;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;

namespace {

constexpr std::string_view kBattman = "battman";

// A private copy of a block definition and the key of the block map it goes
// back under.
struct BlockCopy {
    std::string key;
    Block block;
};

// The block as Drawing::block finds it, copied. It is stored back under the
// very key it was found under: with two blocks whose names differ only in
// case, another key would overwrite the other block.
EngineResult<BlockCopy> battman_copy(const Session& session, std::string_view name) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& drawing = *(*state)->drawing;
    const std::shared_ptr<const Block>* found = drawing.block(name);
    if (found == nullptr) return fail(block_not_found(name));
    for (const auto& [key, def] : drawing.blocks) {
        // `found` points at the map's own entry, so comparing addresses yields the key of exactly
        // that entry, where comparing names could hit another one.
        if (&def == found) return BlockCopy{key, **found};
    }
    return fail(block_not_found(name));
}

// Puts the copy back as a new shared object instead of writing into the old one, so whoever still
// holds the earlier definition keeps it unchanged. The copy is consumed; callers move theirs in as
// the last step.
EngineResult<void> battman_store(Session& session, BlockCopy copy) {
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->blocks[copy.key] = std::make_shared<Block>(std::move(copy.block));
    return {};
}

std::vector<Handle> battman_handles(const Block& block) {
    std::vector<Handle> out;
    for (const Def& d : defs(block)) out.push_back(d.handle);
    return out;
}

// Works by decoded character, not by byte. `decode` advances `pos` past the character it read, and
// that is what ends the loop.
bool battman_has_space(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (zendral_base::utf8::is_white_space(zendral_base::utf8::decode(text, pos))) return true;
    }
    return false;
}

EngineError tag_required(std::string_view action) {
    return bad(kBattman, "`tag` is required for \"" + std::string(action) + "\"");
}

} // namespace

// Includes constant attributes, unlike `attribs::definitions`, so they can be listed, edited and
// ordered although synchronising gives references none of them. The result follows the entity
// order of the block and holds copies, which do not change with the block.
std::vector<Def> defs(const Block& block) {
    std::vector<Def> out;
    for (const zendral_model::EntityPtr& e : block.entities.iter()) {
        if (const Attrib* a = e->kind.get<Attrib>())
            out.push_back({e->handle, *a, e->common.layer});
    }
    return out;
}

EngineResult<JsonValue> listing(const Session& session, std::string_view name) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& drawing = *(*state)->drawing;
    const std::shared_ptr<const Block>* found = drawing.block(name);
    if (found == nullptr) return fail(block_not_found(name));
    const Block& block = **found;
    json attributes = json::array();
    for (const Def& d : defs(block)) {
        // JSON numbers cannot express infinity or NaN, so such a height is reported as null.
        const double h = d.attrib.text.height;
        attributes.push_back({{"tag", d.attrib.tag},
                              {"prompt", d.attrib.prompt},
                              {"default", d.attrib.text.value},
                              {"invisible", d.attrib.invisible},
                              {"constant", d.attrib.constant},
                              {"height", std::isfinite(h) ? json(h) : json(nullptr)},
                              {"layer", d.layer}});
    }
    return JsonValue(json{{"block", block.name},
                          {"attributes", std::move(attributes)},
                          {"references", attribs::reference_count(drawing, block.name)}});
}

// The wanted tag is trimmed and compared without regard to ASCII case, so " part " finds PART. If
// several definitions share a tag, the first in block order is returned.
EngineResult<Handle> find(const Block& block, std::string_view tag) {
    const std::string_view wanted = zendral_base::utf8::trim(tag);
    for (const zendral_model::EntityPtr& e : block.entities.iter()) {
        const Attrib* a = e->kind.get<Attrib>();
        if (a != nullptr && ascii_iequal(a->tag, wanted)) return e->handle;
    }
    return fail(
        EngineError::message(UserText("Block \"{name}\" has no attribute tagged \"{tag}\".",
                                      {{"name", block.name}, {"tag", std::string(wanted)}})));
}

// Empty members of `change` leave the matching property as it is. The checks all come before the
// first modification, and the return value is the tag as it stands afterwards, which `run` needs
// to rename the tag in the references.
EngineResult<std::string> edit(Session& session, std::string_view block, std::string_view tag,
                               const Change& change) {
    std::optional<std::string> new_tag;
    if (change.new_tag) {
        const std::string_view trimmed = zendral_base::utf8::trim(*change.new_tag);
        // The test applies to the trimmed text: " part " passes and becomes PART, while "part no"
        // is refused for the blank inside it.
        if (trimmed.empty() || battman_has_space(trimmed))
            return fail(EngineError::message(UserText("A tag must be non-empty and without spaces.")));
        new_tag = zendral_base::utf8::ascii_upper(trimmed);
    }
    // The finite test is needed beside the comparison because infinity is greater than 0. Zero,
    // negative values and NaN are refused as well.
    if (change.height && !(std::isfinite(*change.height) && *change.height > 0.0))
        return fail(EngineError::message(UserText("The text height must be a positive number.")));
    std::optional<std::string> layer;
    if (change.layer) {
        auto state = session.state();
        if (!state) return fail(state.error());
        const std::string_view trimmed = zendral_base::utf8::trim(*change.layer);
        const zendral_model::Layer* found = (*state)->drawing->layer(trimmed);
        if (found == nullptr)
            return fail(EngineError::message(
                UserText("Layer \"{name}\" not found.", {{"name", std::string(trimmed)}})));
        // The name comes from the layer that was found, not from the request, so the entity
        // carries the spelling of the layer table.
        layer = found->name;
    }

    auto copy = battman_copy(session, block);
    if (!copy) return fail(copy.error());
    auto target = find(copy->block, tag);
    if (!target) return fail(target.error());
    if (new_tag) {
        for (const Def& d : defs(copy->block)) {
            // Leaving out the target's own handle lets a definition keep its tag: giving `part` as
            // the new tag of PART yields PART again and is no clash.
            if (d.handle != *target && ascii_iequal(d.attrib.tag, *new_tag)) {
                return fail(EngineError::message(
                    UserText("Block \"{name}\" already has an attribute tagged \"{tag}\".",
                             {{"name", copy->block.name}, {"tag", *new_tag}})));
            }
        }
    }

    std::string result;
    copy->block.entities.modify(*target, [&](Entity& e) {
        // The layer belongs to the entity and the other properties to the attribute it holds, so
        // the layer is set before the attribute is looked up.
        if (layer) e.common.layer = *layer;
        Attrib* a = e.kind.get<Attrib>();
        if (a == nullptr) return;
        if (new_tag) a->tag = *new_tag;
        if (change.prompt) a->prompt = *change.prompt;
        if (change.default_) a->text.value = *change.default_;
        if (change.invisible) a->invisible = *change.invisible;
        if (change.constant) a->constant = *change.constant;
        if (change.height) a->text.height = *change.height;
        // Read after the changes, so it is the upper-cased new tag if one was given and otherwise
        // the stored tag, whatever spelling the caller used.
        result = a->tag;
    });
    auto stored = battman_store(session, std::move(*copy));
    if (!stored) return fail(stored.error());
    return result;
}

// Takes away the definition only. References keep their attribute of that tag until a
// synchronisation drops it.
EngineResult<void> remove(Session& session, std::string_view block, std::string_view tag) {
    auto copy = battman_copy(session, block);
    if (!copy) return fail(copy.error());
    auto target = find(copy->block, tag);
    if (!target) return fail(target.error());
    copy->block.entities.remove(*target);
    return battman_store(session, std::move(*copy));
}

// Exchanges the definition with the one `step` places away; `run` passes -1 for up and 1 for down.
// With A, B, C and B moved by -1, `at` is 1 and `to` is 0, which gives B, A, C. At either end `to`
// falls outside the list, the order stays and the call still succeeds.
EngineResult<void> shift(Session& session, std::string_view block, std::string_view tag, int step) {
    auto copy = battman_copy(session, block);
    if (!copy) return fail(copy.error());
    auto target = find(copy->block, tag);
    if (!target) return fail(target.error());
    std::vector<Handle> handles = battman_handles(copy->block);
    const auto at = static_cast<std::ptrdiff_t>(std::find(handles.begin(), handles.end(), *target) -
                                                handles.begin());
    // Signed arithmetic lets the first definition moved up give -1, which the range test catches,
    // instead of wrapping round to a huge index.
    const std::ptrdiff_t to = at + step;
    if (to >= 0 && to < static_cast<std::ptrdiff_t>(handles.size())) {
        std::swap(handles[static_cast<std::size_t>(at)], handles[static_cast<std::size_t>(to)]);
        reorder(copy->block, handles);
    }
    return battman_store(session, std::move(*copy));
}

// The tags must name each definition exactly once, constant ones included. Since repeats are
// refused, an equal count proves that none was left out: A and B for a block with A, B and C fails
// because 2 is not 3.
EngineResult<void> set_order(Session& session, std::string_view block,
                             std::span<const std::string> tags) {
    auto copy = battman_copy(session, block);
    if (!copy) return fail(copy.error());
    const std::size_t n = defs(copy->block).size();
    std::vector<Handle> named;
    for (const std::string& tag : tags) {
        auto h = find(copy->block, tag);
        if (!h) return fail(h.error());
        // Handles are compared instead of the text, so `part` and `PART` in one list are caught as
        // the same definition.
        if (std::find(named.begin(), named.end(), *h) != named.end())
            return fail(
                EngineError::message(UserText("\"{tag}\" is listed twice.", {{"tag", tag}})));
        named.push_back(*h);
    }
    if (named.size() != n) {
        return fail(EngineError::message(
            UserText("The order must list each of the {n} attribute tags once.",
                     {{"n", std::to_string(n)}})));
    }
    reorder(copy->block, named);
    return battman_store(session, std::move(*copy));
}

// Only the places held by attribute definitions are refilled, in the order of `handles`; other
// entities keep their position. A line, A, a circle and B with the handles of B, A become the
// line, B, the circle and A. Places beyond the end of `handles` keep their own definition.
void reorder(Block& block, std::span<const Handle> handles) {
    zendral_model::EntityStore rebuilt;
    std::size_t next = 0;
    for (const zendral_model::EntityPtr& e : block.entities.iter()) {
        const bool definition = e->kind.get<Attrib>() != nullptr;
        if (definition && next < handles.size()) {
            // `next` moves on even when the handle is not found in the block; the definition at
            // this place is then kept.
            if (const zendral_model::EntityPtr* moved = block.entities.get(handles[next++])) {
                rebuilt.push(**moved);
                continue;
            }
        }
        rebuilt.push(*e);
    }
    // The loop reads moved entities from the old store, so that store has to stay whole until the
    // new one is complete.
    block.entities = std::move(rebuilt);
}

EngineResult<std::size_t> apply(Session& session, std::string_view block,
                                const std::optional<std::pair<std::string, std::string>>& rename) {
    // The rename must precede `sync`, which would otherwise find no value under the new tag and
    // use the default. A change of case alone needs no rename, because `sync` matches tags without
    // regard to case.
    if (rename && !ascii_iequal(rename->first, rename->second)) {
        auto renamed = attribs::rename_tag(session, block, rename->first, rename->second);
        if (!renamed) return fail(renamed.error());
    }
    auto done = attribs::sync(session, block);
    if (!done) return fail(done.error());
    return done->references;
}

// Checks only the form of the argument: one entry that is not a string refuses the whole list.
// Unknown, repeated and omitted tags are left to `set_order`.
EngineResult<std::vector<std::string>> order(const json& args) {
    const json* value = member(args, "order");
    if (value == nullptr || !value->is_array())
        return fail(bad(kBattman, "`order` (an array of tags) is required"));
    std::vector<std::string> tags;
    for (const json& tag : *value) {
        if (!tag.is_string()) return fail(bad(kBattman, "`order` must hold tags (strings)"));
        tags.push_back(tag.get<std::string>());
    }
    return tags;
}

EngineResult<JsonValue> run(Session& session, const json& args) {
    const std::optional<std::string_view> name = str_param(args, "name");
    if (!name) return fail(bad(kBattman, "`name` is required"));
    std::string stored;
    {
        auto state = session.state();
        if (!state) return fail(state.error());
        const std::shared_ptr<const Block>* found = (*state)->drawing->block(*name);
        if (found == nullptr) return fail(block_not_found(*name));
        // A copy of the block's own spelling of its name, which stays valid while the steps below
        // replace the block in the drawing.
        stored = (*found)->name;
    }
    const std::optional<std::string_view> given = str_param(args, "action");
    // ASCII case is ignored and a missing action means `list`, which returns before anything is
    // written.
    const std::string action = given ? zendral_base::utf8::ascii_lower(*given) : "list";
    if (action == "list") return listing(session, stored);

    std::optional<std::pair<std::string, std::string>> rename;
    if (action == "edit") {
        Change change;
        // A null height counts as not given, so it leaves the height alone; another value that is
        // not a number is an error.
        if (const json* h = member(args, "height"); h != nullptr && !h->is_null()) {
            if (!h->is_number()) return fail(bad(kBattman, "`height` must be a number"));
            change.height = h->get<double>();
        }
        const auto text = [&](std::string_view key) -> std::optional<std::string> {
            if (auto v = str_param(args, key)) return std::string(*v);
            return std::nullopt;
        };
        const auto flag = [&](std::string_view key) -> std::optional<bool> {
            const json* v = member(args, key);
            // A value that is not a boolean counts as not given and leaves the property unchanged.
            if (v != nullptr && v->is_boolean()) return v->get<bool>();
            return std::nullopt;
        };
        change.new_tag = text("newTag");
        change.prompt = text("prompt");
        change.default_ = text("default");
        change.invisible = flag("invisible");
        change.constant = flag("constant");
        change.layer = text("layer");
        const std::optional<std::string_view> tag = str_param(args, "tag");
        if (!tag) return fail(tag_required(action));
        auto edited = edit(session, stored, *tag, change);
        if (!edited) return fail(edited.error());
        // The tag as `find` read it, so that a tag given with blanks around
        // it still carries the references' values over to the new tag.
        rename = std::pair{std::string(zendral_base::utf8::trim(*tag)), std::move(*edited)};
    } else if (action == "remove" || action == "up" || action == "down") {
        const std::optional<std::string_view> tag = str_param(args, "tag");
        if (!tag) return fail(tag_required(action));
        // Up is towards the start of the block's definitions, hence the negative step.
        auto done = action == "remove" ? remove(session, stored, *tag)
                                       : shift(session, stored, *tag, action == "up" ? -1 : 1);
        if (!done) return fail(done.error());
    } else if (action == "order") {
        auto tags = order(args);
        if (!tags) return fail(tags.error());
        auto done = set_order(session, stored, *tags);
        if (!done) return fail(done.error());
    } else if (action != "sync") {
        return fail(bad(kBattman, "unknown action \"" + action +
                                      "\" (list, edit, remove, up, down, order or sync)"));
    }

    std::optional<std::size_t> synced;
    // Synchronising is the default after a change, and `sync` set to false turns it off; the
    // `sync` action itself does not look at that setting. `rename` holds a pair only after an
    // edit, so the other actions synchronise without renaming.
    if (action == "sync" || bool_or(args, "sync", true)) {
        auto count = apply(session, stored, rename);
        if (!count) return fail(count.error());
        synced = *count;
    }
    // Read again after the work, so the attributes and the reference count describe the block as
    // it now stands.
    auto result = listing(session, stored);
    if (!result) return fail(result.error());
    // The entry is present only when the references were processed: 0 says that the block has
    // none, while its absence says that the step was skipped.
    if (synced) result->get()["synced"] = *synced;
    return result;
}

} // namespace zendral_engine::cmd::blocks::battman
