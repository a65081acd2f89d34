// Opening an array's source objects for editing and closing that edit with
// ARRAYCLOSE, by JSON and typed.
#include "cmd/arrays/source_edit.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/arrays/core.hpp"
#include "zendral_engine/cmd/arrays/edit.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/space.hpp"

namespace zendral_engine::cmd::array::edit {

using zendral_base::fail;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::Handle;
using zendral_model::Space;

namespace {

EngineError src_message(UserText said) {
    return EngineError::message(std::move(said));
}

// Gives a borrowed pointer: the session owns the drawing, and the pointer does not keep it alive.
// No state, an empty state and a state without a drawing give the same no-document error, so a
// caller can dereference a success at once.
EngineResult<const Drawing*> src_drawing(const Session& session) {
    auto state = session.state();
    if (!state || !*state || !(*state)->drawing) return fail(EngineError::no_document());
    return (*state)->drawing.get();
}


// Folds only A to Z, so "*u12" equals "*U12" while bytes beyond ASCII must match exactly. The
// four-iterator std::equal also compares lengths, so a prefix is not a match.
bool src_same_ascii(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The space that holds the array reference; model space when none does.
Space src_space_of(const Drawing& d, Handle array) {
    return d.space_of(array).value_or(Space::model());
}

// The objects the edit ends with: the copies still in the drawing, then what
// was drawn in the array's space since the edit opened (neither the array
// itself, nor a copy, nor anything that would put the array inside itself).
std::vector<Handle> src_edited(const Drawing& d, const std::string& block_name,
                               const zendral_model::SourceEdit& e) {
    // The order built here becomes the order of objects in the new source: surviving copies first,
    // as the source had them, then new objects as the space holds them.
    std::vector<Handle> out;
    for (Handle h : e.copies)
        if (d.entity(h) != nullptr) out.push_back(h);
    std::vector<std::string> names{block_name};
    // The array's block and the source it draws from both count, because a new object that refers
    // to either would make the array contain itself once it is saved into the source.
    if (const auto* b = d.block(block_name); b && (*b)->array) names.push_back((*b)->array->source);
    const zendral_model::EntityStore* space = d.space(src_space_of(d, e.array));
    if (space == nullptr) return out;
    for (const EntityPtr& ent : *space) {
        const Handle h = ent->handle;
        if (!d.given_since(e.opened, h) || h == e.array) continue;
        if (std::find(e.copies.begin(), e.copies.end(), h) != e.copies.end()) continue;
        if (refers_to(d, ent->kind, names)) continue;
        out.push_back(h);
    }
    return out;
}

// Whether the edited array is still there: its reference, pointing at the
// block that carries the edit.
bool src_array_exists(const Drawing& d, const std::string& block_name, Handle array) {
    // A reference that was erased, replaced by another kind of object or pointed at a different
    // block counts as gone, even if the array block is still filed.
    const EntityPtr* e = d.entity(array);
    if (e == nullptr) return false;
    const auto* ins = (*e)->kind.get<zendral_model::Insert>();
    return ins != nullptr && src_same_ascii(ins->block, block_name);
}

// Clears the open edit on the array block filed under exactly `name`.
void src_clear_edit(Drawing& d, const std::string& name) {
    auto it = d.blocks.find(name);
    if (it == d.blocks.end() || !it->second->array) return;
    // Blocks are shared and read as const, so the change goes on a copy that then replaces the
    // entry. Another holder of the old block still sees it as it was.
    auto copy = std::make_shared<Block>(*it->second);
    copy->array->source_edit.reset();
    it->second = std::move(copy);
}

} // namespace

std::optional<OpenEdit> open_edit(const Drawing& drawing) {
    // open_source refuses a second edit while one is open, so the first one found is enough. The
    // result is a copy and stays valid after the block is replaced.
    for (const auto& [name, block] : drawing.blocks)
        if (block && block->array && block->array->source_edit)
            return OpenEdit{name, *block->array->source_edit};
    return std::nullopt;
}

EngineResult<void> refuse_while_editing(const Session& session) {
    auto d = src_drawing(session);
    if (!d) return fail(d.error());
    if (open_edit(**d)) return fail(src_message(UserText("An array's source objects are being edited; enter ARRAYCLOSE first.")));
    return {};
}

EngineResult<std::vector<Handle>> open_source(Session& session, Handle array, std::uint32_t i,
                                              std::uint32_t j, std::uint32_t level) {
    if (auto refused = refuse_while_editing(session); !refused) return fail(refused.error());
    auto current = src_drawing(session);
    if (!current) return fail(current.error());
    const Drawing& before = **current;
    auto view = array_of(before, array);
    if (!view) return fail(view.error());
    const auto* source = before.block(view->params.source);
    if (source == nullptr) return fail(src_message(UserText("The array's source block is missing.")));
    // Holding the shared pointer keeps the source block alive while the drawing is written to; the
    // reference `before` is not used past that point.
    const std::shared_ptr<const Block> src = *source;
    auto item = item_place(view->params, Address{i, j, level});
    if (!item) return fail(item.error());
    // Where the chosen item draws the source: the array's placement after the
    // item's, the source's base point first moved to the origin.
    const Mat3 w = placement(*view).then_before(*item).then_before(
        Mat3::translate({-src->base.x, -src->base.y}));
    const Space space = src_space_of(before, array);
    const std::string block_name = view->block->name;

    // The array, the source and the item have been found by now, so a refusal comes before the
    // first change. Past this check the function runs through to its end.
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;
    std::vector<Handle> copies;
    copies.reserve(src->entities.size());
    for (const EntityPtr& e : src->entities) {
        // Take a source with base point (2, 1), an item shifted by (10, 0) and an array placed by
        // a shift of (100, 50). A source point (3, 1) then goes to (1, 0), to (11, 0) and lands at
        // (111, 50). The copy gets its own handle because the original stays in the source block.
        Entity copy{take_handle(d), e->common, e->kind};
        copy.kind.transform(w);
        d.ensure_layer(copy.common.layer);
        zendral_model::EntityStore* store = d.space_mut(space);
        // Without a writable store for that space the copies go to model space, the same fallback
        // src_space_of uses.
        if (store == nullptr) store = &d.model;
        copies.push_back(copy.handle);
        store->push(std::move(copy));
    }
    // The edit is recorded on a copy of the array block, filed under its name.
    auto edited = std::make_shared<Block>(*view->block);
    // The mark is read after the copies have taken their handles, so it divides them from what is
    // drawn later; src_edited tests new objects against it. The item's address is kept because
    // close_source has to undo the placement of that same item.
    if (edited->array)
        edited->array->source_edit =
            zendral_model::SourceEdit{copies, array, d.handle_mark(), i, j, level};
    d.blocks[block_name] = std::move(edited);

    session.set_selection(copies);
    session.echo(UserText("Edit the source objects, then enter ARRAYCLOSE to save or discard the changes."));
    return copies;
}

// Reads the edit and its objects first, clears the edit, then goes one of three ways: discard,
// leave the objects because the array is gone, or save. Saving maps the objects back through the
// inverse of the item's placement, files them as a new block and has rebuild draw the array from
// it.
EngineResult<JsonValue> close_source(Session& session, bool save) {
    auto current = src_drawing(session);
    if (!current) return fail(current.error());
    const std::optional<OpenEdit> open = open_edit(**current);
    if (!open) return fail(src_message(UserText("No array is being edited.")));
    const std::string& name = open->block;
    const zendral_model::SourceEdit& e = open->edit;
    const std::vector<Handle> edited = src_edited(**current, name, e);
    const bool exists = src_array_exists(**current, name, e.array);
    // An empty source is refused only where it would be used. Discarding, or closing after the
    // array was erased, goes through with no objects left.
    if (save && exists && edited.empty())
        return fail(src_message(UserText("The source would have no objects; enter ARRAYCLOSE No to "
                                         "discard the changes, or erase the array.")));

    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    src_clear_edit(**writable, name);

    if (!save) {
        for (Handle h : edited) (void)(*writable)->remove_entity(h);
        session.set_selection({});
        session.echo(UserText("The changes to the array were discarded."));
        return JsonValue(nlohmann::json{{"saved", false}});
    }
    if (!exists) {
        session.echo(UserText("The array no longer exists; the edited objects stay in the drawing."));
        return JsonValue(nlohmann::json{{"saved", false}});
    }

    // Read again rather than carried over from the opening: if the reference was moved meanwhile,
    // its present placement is the one to invert.
    auto view = array_of(**writable, e.array);
    if (!view) return fail(view.error());
    auto item = item_place(view->params, Address{e.i, e.j, e.level});
    if (!item) return fail(item.error());
    // The matrix in open_source also moved the source's base point to the origin, and this inverse
    // leaves that out: the point (111, 50) of the example there comes back as (1, 0), not (3, 1).
    // A placement scaled to zero has no inverse.
    const std::optional<Mat3> inverse = placement(*view).then_before(*item).inverse();
    if (!inverse) return fail(src_message(UserText("The array's scale is zero.")));
    std::vector<Entity> objects;
    objects.reserve(edited.size());
    for (Handle h : edited)
        if (const EntityPtr* ent = (*writable)->entity(h)) objects.push_back(**ent);
    NestMemo memo;
    if (nesting(**writable, std::span<const Entity>(objects), memo, 0) >= kNestRefused)
        return fail(src_message(UserText("The objects nest block references too deeply (more than 16 levels).")));

    // The edit is closed from here on: a failing rebuild puts back this
    // drawing, so the edited objects stay as ordinary objects.
    const Drawing closed = **writable;
    Drawing& d = **writable;
    // The new source is filed under a fresh name instead of over the old block, so this step does
    // not alter anything else that draws from the old one.
    const std::string source_name = d.anonymous_block_name("*U");
    auto block = std::make_shared<Block>(Block::make(source_name));
    for (Entity& object : objects) {
        // A fresh handle is needed because the edited original still holds the old one until it is
        // removed below.
        object.handle = take_handle(d);
        object.kind.transform(*inverse);
        block->entities.push(std::move(object));
    }
    d.blocks[source_name] = std::move(block);
    for (Handle h : edited) (void)d.remove_entity(h);

    zendral_model::ArrayParams params = view->params;
    params.source = source_name;
    // The rebuilt array must not carry an open edit, or refuse_while_editing would go on refusing
    // after the save.
    params.source_edit.reset();
    if (auto rebuilt = rebuild(session, e.array, std::move(params)); !rebuilt) {
        if (auto back = session.doc_mut()) **back = closed;
        return fail(rebuilt.error());
    }
    session.set_selection({});
    return JsonValue(nlohmann::json{{"saved", true}});
}

// Arguments that are not an object, such as null, also save.
EngineResult<JsonValue> run_arrayclose(Session& session, const nlohmann::json& args) {
    bool save = true;
    if (args.is_object()) {
        auto it = args.find("save");
        if (it != args.end() && it->is_boolean()) save = it->get<bool>();
    }
    return close_source(session, save);
}

// A missing drawing is a failure, while a missing edit is only echoed and ends the command as
// Done.
EngineResult<Step> CloseM::begin(Session& session) {
    auto d = src_drawing(session);
    if (!d) return fail(d.error());
    // A refusal at the start ends the command with its message rather than
    // leaving a prompt that has nothing to close.
    if (!open_edit(**d)) {
        session.echo(UserText("No array is being edited."));
        return Step::Done;
    }
    return Step::Continue;
}

Prompt CloseM::prompt(const Session&) {
    return Prompt::make("Save changes to array?", Accept{.enter = true})
        .kw({"Yes", "No"})
        .with_default("Yes");
}

EngineResult<Step> CloseM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    // Enter has to mean the Yes that the prompt shows as its default, so this true and
    // with_default in prompt must change together. Cancel has returned by now and leaves the edit
    // open.
    const YesNo answer = yes_no(in, true);
    if (answer == YesNo::Invalid) return fail(src_message(UserText("Requires Yes or No.")));
    // A refusal from close_source, such as the one for an empty source, is handed on instead of
    // ending the command as Done.
    auto closed = close_source(session, answer == YesNo::Yes);
    if (!closed) return fail(closed.error());
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_arrayclose(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<CloseM>());
}

} // namespace zendral_engine::cmd::array::edit
