// Cut, copy and paste through the engine clipboard: CUTCLIP, COPYCLIP,
// COPYBASE, PASTECLIP, PASTEBLOCK and PASTEORIG, by JSON and typed.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/edit/edit.hpp"
#include "zendral_engine/cmd/edit/clipboard.hpp"
#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::cmd::edit {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::Handle;

namespace {

json hex_list(const std::vector<Handle>& handles) {
    json out = json::array();
    for (Handle h : handles) out.push_back(h.hex());
    return out;
}

// The lower-left corner of what the entities show; the origin when none
// shows or the corner is not finite.
Vec2 default_base(const zendral_model::Drawing& drawing, const std::vector<Entity>& entities) {
    // Merging grows one box over the entities, so the corner takes its x and y separately: boxes
    // with lower-left corners (2,7) and (5,3) give (2,3), a point that may lie on neither entity.
    zendral_geom::Bounds2 box;
    for (const Entity& e : entities)
        box.merge(zendral_model::extents::entity_bounds(drawing, e, 0));
    // The finite test matters beyond this copy: later pastes subtract the base from the picked
    // point, and an infinite or NaN base would spoil those offsets.
    if (box.is_empty() || !box.min.is_finite()) return {0.0, 0.0};
    return box.min;
}

// CUTCLIP, COPYCLIP and COPYBASE all resolve their objects here, so the three read their arguments
// by the same rules. The selection is held in a local for the length of the call.
EngineResult<std::vector<Handle>> targets_of(const Session& session, const json& args) {
    const std::vector<Handle> selection = session.selection();
    return targets(args, selection);
}

// The pointer leads into `in` itself, so it must not outlive that input. Null means an answer of
// another kind, which the machines below ignore and go on asking.
const Vec2* point_input(const Input& in) {
    const auto* p = std::get_if<Input::Point>(&in.v);
    return p ? &p->p : nullptr;
}

} // namespace

EngineResult<std::size_t> copy_to_clip(Session& session, std::span<const Handle> handles,
                                       std::optional<Vec2> base) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    std::vector<Entity> copies;
    // One copy is made for each handle that is found, in the order of the list. Nothing removes
    // duplicates here: a handle listed twice gives two copies and counts as two.
    for (Handle h : handles) {
        // Model space first, then the layouts in their order.
        if (const zendral_model::EntityPtr* e = drawing.entity(h)) copies.push_back(**e);
    }
    // The corner is worked out while `copies` still holds the entities; they are moved away at the
    // end.
    const Vec2 at = base ? *base : default_base(drawing, copies);
    zendral_model::Drawing defs = clipboard::defs_for(drawing, copies);
    // Counted before the move below empties the vector.
    const std::size_t n = copies.size();
    // Reached with no copies too. A caller that wants to keep the old clipboard content must not
    // call this function, which is how CopyBaseM treats an empty selection.
    clipboard::set(session, std::move(copies), std::move(defs), (*state)->id, at);
    return n;
}

EngineResult<std::vector<Handle>> paste(Session& session, Vec2 offset) {
    // Without a clip source there are no definitions to merge, and the copies are adopted with an
    // empty rename map.
    const DrawingPtr defs = session.clip_source ? session.clip_source->defs : nullptr;
    const zendral_model::Space space = session.space();
    // Tested before the empty clipboard, so pasting without a drawing is an error even when there
    // is nothing to paste.
    if (!session.has_document()) return fail(EngineError::no_document());
    // Nothing to paste counts as success: the selection is emptied and the drawing is not taken
    // for change. PASTEORIG by JSON relies on this path, while run_paste refuses an empty
    // clipboard beforehand.
    if (session.clipboard.empty()) {
        session.set_selection({});
        return std::vector<Handle>{};
    }
    // The missing-layout test below comes after the definitions are already merged into the
    // drawing. The wrapper is what keeps such a failure from leaving them behind.
    return all_or_nothing(session, [&]() -> EngineResult<std::vector<Handle>> {
        auto target = session.doc_mut();
        if (!target) return fail(target.error());
        zendral_model::Drawing& t = **target;
        // The merge must come before the loop, because adopt() needs the map it returns.
        const clipboard::RenameMap renamed =
            defs ? clipboard::merge(t, *defs) : clipboard::RenameMap{};
        zendral_model::EntityStore* store = t.space_mut(space);
        if (store == nullptr) {
            return fail(EngineError::message(UserText(
                "no layout named \"{name}\"", {{"name", space.layout() ? *space.layout() : ""}})));
        }
        // Pasting to the original coordinates leaves the geometry untouched
        // rather than putting it through an identity transform.
        const bool moved = offset.x != 0.0 || offset.y != 0.0;
        const zendral_geom::Mat3 shift = zendral_geom::Mat3::translate(offset);
        std::vector<Handle> added;
        added.reserve(session.clipboard.size());
        for (const Entity& e : session.clipboard) {
            Entity copy = clipboard::adopt(t, e, renamed);
            if (moved) zendral_model::transform_entity(copy, shift);
            // Ensured after adopt(), so that the layer looked up is the one the copy ends up with.
            t.ensure_layer(copy.common.layer);
            // The handle is read before the push, which moves the copy away. It is the copy's
            // handle that is reported and selected, not that of the clipboard entity.
            added.push_back(copy.handle);
            store->push(std::move(copy));
        }
        // Set last, when all the copies are in the store.
        session.set_selection(added);
        return added;
    });
}

// --- JSON runners ---

EngineResult<JsonValue> run_cut(Session& session, const json& args) {
    auto handles = targets_of(session, args);
    if (!handles) return fail(handles.error());
    // Objects on locked layers are neither copied nor removed.
    std::erase_if(*handles, [&](Handle h) { return curves::is_locked(session, h); });
    // The copy must come before the removal, since copy_to_clip looks the entities up in the
    // drawing by handle. When every target is locked the list is empty, and the clipboard is
    // replaced by nothing.
    auto copied = copy_to_clip(session, *handles, std::nullopt);
    if (!copied) return fail(copied.error());
    // The drawing is taken for change only when something goes, so that a
    // cut of nothing leaves no undo step.
    if (*copied > 0) {
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        // The list may still hold handles that name no entity. The `cut` result counts the copies
        // made, not the removals.
        for (Handle h : *handles) (*drawing)->remove_entity(h);
    }
    // The selection goes even when nothing was cut, so locked objects do not stay selected.
    session.set_selection({});
    return JsonValue(json{{"cut", *copied}});
}

EngineResult<JsonValue> run_copyclip(Session& session, const json& args) {
    auto handles = targets_of(session, args);
    if (!handles) return fail(handles.error());
    // Unlike a cut, this takes objects on locked layers as well, and leaves the selection as it
    // was.
    auto copied = copy_to_clip(session, *handles, std::nullopt);
    if (!copied) return fail(copied.error());
    return JsonValue(json{{"copied", *copied}});
}

EngineResult<JsonValue> run_copybase(Session& session, const json& args) {
    auto handles = targets_of(session, args);
    if (!handles) return fail(handles.error());
    // A `base` that is no point leaves the default, as an absent one does.
    auto copied = copy_to_clip(session, *handles, point_param(args, "base"));
    if (!copied) return fail(copied.error());
    return JsonValue(json{{"copied", *copied}});
}

EngineResult<JsonValue> run_paste(Session& session, const json& args) {
    // paste() would answer an empty clipboard with an empty list; this runner makes it an error.
    if (session.clipboard.empty()) return fail(bad("pasteclip", "the clipboard is empty"));
    Vec2 offset{0.0, 0.0};
    // The offset carries the base point onto `at`: with the base at (2,3) and `at` (12,3) it is
    // (10,0), and all copies move 10 to the right. Without `at` it stays zero.
    if (std::optional<Vec2> at = point_param(args, "at")) offset = *at - session.clip_base;
    auto added = paste(session, offset);
    if (!added) return fail(added.error());
    return JsonValue(json{{"handles", hex_list(*added)}});
}

EngineResult<JsonValue> run_pasteblock(Session& session, const json& args) {
    const Vec2 at = point_param(args, "at").value_or(session.clip_base);
    auto ref = clipboard::paste_block(session, at);
    if (!ref) return fail(ref.error());
    // paste_block gives back the insert's handle alone, so the block name is read from the drawing
    // through it. If that lookup finds no insert, the name stays empty and the call still
    // succeeds.
    std::string block;
    if (auto state = session.state()) {
        if (const zendral_model::EntityPtr* e = (*state)->drawing->entity(*ref)) {
            if (const auto* ins = (*e)->kind.get<zendral_model::Insert>()) block = ins->block;
        }
    }
    return JsonValue(json{{"block", block}, {"handle", ref->hex()}});
}

EngineResult<JsonValue> run_pasteorig(Session& session, const json&) {
    auto added = paste(session, {0.0, 0.0});
    if (!added) return fail(added.error());
    return JsonValue(json{{"handles", hex_list(*added)}});
}

// --- Typed machines ---

EngineResult<Step> CopyBaseM::begin(Session& session) {
    // Taken before the base point is asked for, because input() tests `phase.done` as soon as it
    // has the point.
    phase = machines::SelectPhase::begin(session);
    return Step::Continue;
}

Prompt CopyBaseM::prompt(const Session&) {
    // `base` doubles as the state of the machine: unset means the first question, set means the
    // selection phase.
    if (!base) return Prompt::make("Specify base point", {.point = true});
    return phase.prompt();
}

EngineResult<Step> CopyBaseM::input(Session& session, Input in) {
    if (!base) {
        const Vec2* p = point_input(in);
        if (p == nullptr) return Step::Continue;
        base = *p;
        // Objects selected beforehand are copied at once, and stay selected.
        if (!phase.done) return Step::Continue;
        auto copied = copy_to_clip(session, phase.picked, base);
        if (!copied) return fail(copied.error());
        return Step::Done;
    }
    const machines::SelectOutcome outcome = phase.feed(session, in);
    if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v)) return Step::Continue;
    // Nothing selected: the clipboard keeps what it had.
    if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
    auto copied =
        copy_to_clip(session, std::get<machines::SelectOutcome::Selected>(outcome.v).handles, base);
    if (!copied) return fail(copied.error());
    // Objects gathered by this command are deselected after the copy, unlike those selected
    // beforehand.
    session.set_selection({});
    return Step::Done;
}

std::string PasteM::name() const {
    switch (mode) {
    case PasteMode::Block:
        return "PASTEBLOCK";
    case PasteMode::Original:
        return "PASTEORIG";
    case PasteMode::Paste:
        break;
    }
    return "PASTECLIP";
}

EngineResult<Step> PasteM::begin(Session& session) {
    // Tested here for all three modes, so the insertion point is not asked for when there is
    // nothing to insert.
    if (session.clipboard.empty()) {
        session.echo(UserText("Clipboard is empty."));
        return Step::Done;
    }
    // PASTEORIG needs no point: it pastes and ends within begin().
    if (mode != PasteMode::Original) return Step::Continue;
    auto added = paste(session, {0.0, 0.0});
    if (!added) return fail(added.error());
    return Step::Done;
}

Prompt PasteM::prompt(const Session&) {
    return Prompt::make("Specify insertion point", {.point = true, .enter = true});
}

EngineResult<Step> PasteM::input(Session& session, Input in) {
    // Enter ends the command without pasting.
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    const Vec2* p = point_input(in);
    if (p == nullptr) return Step::Continue;
    // paste_block takes the insertion point itself, whereas paste() below takes an offset from the
    // base point.
    if (mode == PasteMode::Block) {
        auto ref = clipboard::paste_block(session, *p);
        if (!ref) return fail(ref.error());
        return Step::Done;
    }
    auto added = paste(session, *p - session.clip_base);
    if (!added) return fail(added.error());
    return Step::Done;
}

std::vector<Entity> PasteM::preview(const Session& session, Vec2 cursor) {
    const zendral_geom::Mat3 shift = zendral_geom::Mat3::translate(cursor - session.clip_base);
    std::vector<Entity> out;
    // The limit bounds the work done for one cursor position. The paste itself still adds the
    // whole clipboard.
    const std::size_t n = std::min(session.clipboard.size(), clipboard::kShownWhilePasting);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Entity e{{}, session.clipboard[i].common, session.clipboard[i].kind};
        zendral_model::transform_entity(e, shift);
        out.push_back(std::move(e));
    }
    return out;
}

std::optional<Drag> PasteM::drag(const Session& session, Vec2, Vec2 cursor) {
    // One transform stands for the whole clipboard here, so no entity is copied. It uses the same
    // cursor-minus-base offset as input(), so the picture lands where a click would paste.
    if (mode == PasteMode::Original || session.clipboard.empty()) return std::nullopt;
    Drag d;
    d.transform = zendral_geom::Mat3::translate(cursor - session.clip_base);
    d.clipboard = true;
    return d;
}

// --- Starters ---

EngineResult<std::unique_ptr<Interactive>> start_cutclip(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("cutclip", "CUTCLIP"));
}
EngineResult<std::unique_ptr<Interactive>> start_copyclip(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("copyclip", "COPYCLIP"));
}
EngineResult<std::unique_ptr<Interactive>> start_copybase(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<CopyBaseM>());
}
EngineResult<std::unique_ptr<Interactive>> start_pasteclip(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PasteM>(PasteMode::Paste));
}
EngineResult<std::unique_ptr<Interactive>> start_pasteblock(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PasteM>(PasteMode::Block));
}
EngineResult<std::unique_ptr<Interactive>> start_pasteorig(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PasteM>(PasteMode::Original));
}

} // namespace zendral_engine::cmd::edit
