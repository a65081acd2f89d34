// The working set of an open reference edit: REFSET adds faded copies (which
// become editable copies again) and other objects of the drawing, and takes
// members out, keeping what was done to a block entity while it was in.
#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/blocks/refedit.hpp"
#include "refedit_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::blocks::refedit {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::RefEdit;
using zendral_model::WorkItem;
using namespace detail;

namespace {

// Moves objects into and out of the working set of an open edit. `run_refset` and the typed
// `RefsetM` both end in `apply_refset`, which checks the handles first, then changes the drawing
// together with a private copy of the `RefEdit` and stores that record at the end. A block entity
// changes sides by having its copy replaced, so its handle in the drawing changes too; other
// objects just gain or lose an entry. Versions taken out wait in `kept`, in block coordinates,
// until they are added again or saved.
json refset_result(const RefEdit& edit, std::size_t added, std::size_t removed) {
    json working = json::array();
    for (const WorkItem& w : edit.working) working.push_back(w.host.hex());
    json out = json::object();
    out["working"] = std::move(working);
    out["added"] = added;
    out["removed"] = removed;
    return out;
}

// Compares drawing handles. The handle an entity has inside the block is its `source` and isn't
// looked at here.
bool refset_is_member(const RefEdit& edit, Handle h) {
    return std::any_of(edit.working.begin(), edit.working.end(),
                       [&](const WorkItem& w) { return w.host == h; });
}

// Adds one handle; true when it joined the working set.
EngineResult<bool> refset_add(Drawing& drawing, RefEdit& edit, const zendral_model::Block& block,
                              Handle h) {
    // The reference can't join its own edit, and a present member isn't added again; both give
    // false and not an error, so they don't raise the count.
    if (h == edit.insert || refset_is_member(edit, h)) return false;
    const auto fade = std::find_if(edit.faded.begin(), edit.faded.end(),
                                   [&](const auto& pair) { return pair.first == h; });
    if (fade == edit.faded.end()) {
        // No faded entry means no counterpart in the block. The object stays where it is, and the
        // missing source tells a save to add it to the block as new.
        edit.working.push_back({std::nullopt, h});
        return true;
    }
    // Read before the erase, which invalidates `fade`.
    const Handle source = fade->second;
    edit.faded.erase(fade);
    // The faded copy can't simply be reused, as the fade has overwritten its transparency. It
    // goes, and a new copy is made from the stored version.
    drawing.remove_entity(h);

    // The version left in the working set before, else the block's own.
    std::optional<Entity> version;
    const auto kept = std::find_if(edit.kept.begin(), edit.kept.end(),
                                   [&](const Entity& e) { return e.handle == source; });
    if (kept != edit.kept.end()) {
        version = std::move(*kept);
        // Leaves at most one kept version for each block entity. If entity 2A is edited, taken
        // out, added, edited and taken out again, `kept` holds just the second state; a leftover
        // first one would be found before it.
        edit.kept.erase(kept);
    } else if (const zendral_model::EntityPtr* own = block.entities.get(source)) {
        version = **own;
    }
    if (!version) return false;
    auto handle = take_handle(drawing);
    if (!handle) return fail(handle.error());
    auto placed = put(drawing, edit, to_host(*version, edit.xform, *handle, false));
    if (!placed) return fail(placed.error());
    // The source ties the new copy to its block entity, so a save puts it back in the same
    // position under the same handle.
    edit.working.push_back({source, *handle});
    return true;
}

// Takes one member out; true when it left the working set.
EngineResult<bool> refset_remove(Drawing& drawing, RefEdit& edit,
                                 const zendral_geom::Mat3& inverse, Handle h) {
    const auto member = std::find_if(edit.working.begin(), edit.working.end(),
                                     [&](const WorkItem& w) { return w.host == h; });
    if (member == edit.working.end()) return false; // named twice
    // Copied out because the erase below invalidates `member`.
    const std::optional<Handle> source = member->source;
    edit.working.erase(member);
    // An object that didn't come from the block stays in the drawing unchanged. It only loses its
    // entry, and from then on `after_command` no longer lets other commands change it.
    if (!source) return true;

    const zendral_model::EntityPtr removed = drawing.remove_entity(h);
    if (!removed) return true;
    // Converted before the fade, so the kept version has its real transparency. It carries the
    // block entity's handle, by which a save and a later add find it.
    Entity version = to_block(*removed, inverse, *source);
    auto handle = take_handle(drawing);
    if (!handle) return fail(handle.error());
    auto placed = put(drawing, edit, to_host(version, edit.xform, *handle, true));
    if (!placed) return fail(placed.error());
    edit.faded.emplace_back(*handle, *source);
    // Comes last, since `version` is moved away here and the faded copy is built from it above.
    edit.kept.push_back(std::move(version));
    return true;
}

} // namespace

EngineResult<std::vector<Handle>> handle_list(const json& args, std::string_view key) {
    std::vector<Handle> out;
    const json* value = member(args, key);
    if (value == nullptr || value->is_null()) return out;
    // The messages name the key because `run_refset` reads three lists through this function.
    const std::string name(key);
    if (!value->is_array()) {
        return fail(bad(kRefset, "`" + name + "` must be an array of object handles, got " +
                                     value->dump()));
    }
    for (const json& item : *value) {
        const std::optional<Handle> h = handle_value(item);
        if (!h) return fail(bad(kRefset, "`" + name + "`: " + item.dump() + " is not an object handle"));
        out.push_back(*h);
    }
    return out;
}

EngineResult<JsonValue> apply_refset(Session& session, const std::vector<Handle>& add,
                                     const std::vector<Handle>& remove) {
    if (!session.has_document()) return fail(EngineError::no_document());
    const Drawing& current = *session.docs[session.current].drawing;
    if (!current.refedit) return fail(bad(kRefset, kNoEdit));
    // A private copy: the drawing's own record is replaced only after all handles have gone
    // through.
    RefEdit edit = *current.refedit;

    // Only taking out uses the inverse, but it is checked for every call, before anything changes.
    const std::optional<zendral_geom::Mat3> inverse = edit.xform.inverse();
    if (!inverse) return fail(bad(kRefset, "the reference can't be inverted"));
    for (const std::vector<Handle>* list : {&add, &remove})
        for (Handle h : *list)
            if (!current.entity(h)) return fail(bad(kRefset, "no object " + h.hex()));
    // Checked against the set as it stands before the adds, so a handle can't join and leave in
    // one call. A member named in both lists gives added 0 and removed 1.
    for (Handle h : remove)
        if (!refset_is_member(edit, h))
            return fail(bad(kRefset, "object " + h.hex() + " is not in the working set"));
    const std::shared_ptr<const zendral_model::Block>* found = current.block(edit.block);
    if (found == nullptr)
        return fail(bad(kRefset, "block \"" + edit.block + "\" is gone; REFCLOSE Discard"));
    // Holds the definition while the drawing is being changed; `refset_add` reads original
    // entities from it.
    const std::shared_ptr<const zendral_model::Block> block = *found;
    // With nothing to do, the call is a plain query and returns before `doc_mut`, though after the
    // checks above.
    if (add.empty() && remove.empty()) return JsonValue(refset_result(edit, 0, 0));

    std::size_t added = 0;
    std::size_t removed = 0;
    auto applied = all_or_nothing(session, [&]() -> EngineResult<void> {
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        Drawing& drawing = **d;
        for (Handle h : add) {
            auto joined = refset_add(drawing, edit, *block, h);
            if (!joined) return fail(joined.error());
            if (*joined) ++added;
        }
        for (Handle h : remove) {
            // Every handle in the list was a member at the start, so once the set is empty, what
            // is left of the list can only be repeats.
            if (edit.working.empty()) break;
            auto left = refset_remove(drawing, edit, *inverse, h);
            if (!left) return fail(left.error());
            if (*left) ++removed;
        }
        // Stored after both loops, inside the same all-or-nothing step, so the record and the
        // copies it lists change together.
        drawing.refedit = edit;
        return {};
    });
    if (!applied) return fail(applied.error());
    // Built from the updated record: a faded copy that joined has a new handle by now, and callers
    // must go on with the one listed here.
    return JsonValue(refset_result(edit, added, removed));
}

EngineResult<JsonValue> run_refset(Session& session, const json& args) {
    auto add = handle_list(args, "add");
    if (!add) return fail(add.error());
    auto remove = handle_list(args, "remove");
    if (!remove) return fail(remove.error());
    auto handles = handle_list(args, "handles");
    if (!handles) return fail(handles.error());
    const std::optional<std::string_view> mode = str_param(args, "mode");
    // The first letter is enough, in either case; without a mode the handles are added.
    const bool removing = mode && !mode->empty() && (mode->front() == 'r' || mode->front() == 'R');
    std::vector<Handle>& into = removing ? *remove : *add;
    // Appends to the explicit list and doesn't replace it: `add` [A] with `handles` [B] adds A and
    // B.
    into.insert(into.end(), handles->begin(), handles->end());
    return apply_refset(session, *add, *remove);
}

// --- The typed REFSET ---

EngineResult<Step> RefsetM::begin(Session& session) {
    if (!session.has_document()) return fail(EngineError::no_document());
    // Refused at the start, so nobody answers the prompts only to learn that no edit is open.
    if (!session.docs[session.current].drawing->refedit) return fail(bad(kRefset, kNoEdit));
    return Step::Continue;
}

Prompt RefsetM::prompt(const Session&) {
    // `mode` also marks the stage of the dialog: while it is `none` the option is asked for,
    // afterwards objects are selected.
    if (mode == Mode::none) {
        // Written out whole, as the command line shows it.
        Prompt p = Prompt::make("Enter an option [Add/Remove] <Add>", {.text = true, .enter = true})
                       .kw({"Add", "Remove"})
                       .with_default("Add");
        p.raw = true;
        return p;
    }
    Prompt p = phase.prompt();
    // Only the wording is replaced; the rest of the prompt stays that of the selection phase.
    p.message = mode == Mode::add ? "Select objects to add" : "Select objects to remove";
    return p;
}

EngineResult<Step> RefsetM::input(Session& session, Input in) {
    if (mode != Mode::none) {
        const machines::SelectOutcome outcome = phase.feed(session, in);
        if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v))
            return Step::Continue;
        // Ending the selection with nothing picked finishes the command without touching the set.
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
        return finish(session, mode, std::get<machines::SelectOutcome::Selected>(outcome.v).handles);
    }

    std::optional<std::string> text;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) text = k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) text = t->text;
    // Enter carries no text and goes on with the default, Add; input of another kind cancels.
    if (!text && !std::holds_alternative<Input::Enter>(in.v)) return Step::Cancelled;
    const std::string lowered = zendral_base::utf8::ascii_lower(text.value_or(""));
    mode = !lowered.empty() && lowered.front() == 'r' ? Mode::remove : Mode::add;

    phase = machines::SelectPhase::begin(session);
    // The phase can be complete as soon as it begins, with its objects in `picked`; the selection
    // prompt is skipped then.
    if (phase.done) return finish(session, mode, phase.picked);
    return Step::Continue;
}

EngineResult<Step> RefsetM::finish(Session& session, Mode mode, const std::vector<Handle>& handles) {
    const std::vector<Handle> none;
    auto result = mode == Mode::remove ? apply_refset(session, none, handles)
                                       : apply_refset(session, handles, none);
    if (!result) return fail(result.error());
    // Reports the size of the whole set, not the number just handled: adding 2 objects to a set of
    // 3 prints 5.
    session.echo(UserText("{n} object(s) in the working set.",
                          {{"n", std::to_string(result->get()["working"].size())}}));
    // The selected handles may belong to copies that were just replaced, so the selection isn't
    // carried on.
    session.set_selection({});
    return Step::Done;
}

} // namespace zendral_engine::cmd::blocks::refedit
