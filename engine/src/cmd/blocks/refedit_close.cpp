// Ending an in-place reference edit (REFCLOSE Save or Discard), and the check
// after every other command that keeps changes inside the working set.
#include <algorithm>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/blocks/refedit.hpp"
#include "refedit_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/blocks/block_define.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::blocks::refedit {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::Handle;
using zendral_model::RefEdit;
using zendral_model::WorkItem;
using namespace detail;

namespace {

// Turns an open edit back into a block definition, or drops it, and watches the drawing in
// between. `close` works on a copy of the drawing and hands it to the session only once everything
// has succeeded. A save reads the working copies while they are still there, maps them through the
// inverse placement and replaces the definition; the edit is taken down after that.
// `after_command` compares the drawings before and after another command by their shared entity
// pointers, then either restores the earlier one or takes new objects into the working set.
constexpr std::string_view kOnlyWorkingSet =
    "Only the working set can be edited during REFEDIT (REFSET adds objects, REFCLOSE ends the "
    "edit).";

// Writes the working set into a copy of the block definition in `drawing`;
// gives the number of entities the definition then holds.
EngineResult<std::size_t> refclose_save(Drawing& drawing, const RefEdit& edit) {
    const std::shared_ptr<const zendral_model::Block>* found = drawing.block(edit.block);
    if (found == nullptr)
        return fail(bad(kRefclose, "block \"" + edit.block + "\" is gone; use REFCLOSE Discard"));
    const std::shared_ptr<const zendral_model::Block> old = *found;
    const std::optional<zendral_geom::Mat3> inverse = edit.xform.inverse();
    if (!inverse) return fail(bad(kRefclose, "the reference can't be inverted; use REFCLOSE Discard"));

    std::vector<Entity> contents;
    // Follows the old order so the definition keeps its stacking. Say the block holds A, B and C:
    // A's copy was edited, B's copy erased, and C was taken out after a change. The result is the
    // edited A and the kept C; an object N that joined follows at the end, and 3 is returned.
    for (const EntityPtr& e : old->entities) {
        const auto member = std::find_if(edit.working.begin(), edit.working.end(),
                                         [&](const WorkItem& w) { return w.source == e->handle; });
        if (member != edit.working.end()) {
            // A working copy erased during the edit takes its entity along.
            if (const EntityPtr* copy = drawing.entity(member->host))
                contents.push_back(to_block(**copy, *inverse, e->handle));
            // Reached for an erased copy too; falling through would bring the old entity back.
            continue;
        }
        const auto kept = std::find_if(edit.kept.begin(), edit.kept.end(),
                                       [&](const Entity& k) { return k.handle == e->handle; });
        // Both choices are already in block coordinates, so no transform is applied. A faded
        // entity without a kept version goes back exactly as it was.
        contents.push_back(kept != edit.kept.end() ? *kept : *e);
    }
    std::vector<Handle> moved;
    for (const WorkItem& w : edit.working) {
        // Members with a source were dealt with above. What remains are objects that joined from
        // the drawing or were created during the edit.
        if (w.source) continue;
        const EntityPtr* object = drawing.entity(w.host);
        if (object == nullptr) continue;
        // The object leaves the drawing and its block version gets a handle of its own. `moved`
        // notes the old handle for the removal at the end.
        auto handle = take_handle(drawing);
        if (!handle) return fail(handle.error());
        contents.push_back(to_block(**object, *inverse, *handle));
        moved.push_back(w.host);
    }
    // A reference to this block may have joined the working set, directly or inside another block.
    // The test runs before the definition is replaced, as a block containing itself could never be
    // fully drawn.
    if (references_block(drawing, contents, edit.block)) {
        return fail(bad(kRefclose, "Block \"" + edit.block +
                                       "\" would reference itself; remove that reference or use "
                                       "REFCLOSE Discard."));
    }

    // A new block is built because the session's current drawing still shares the old one, which
    // must stay intact in case the save fails. Copying first carries over the name, base point and
    // other properties; then the entities are replaced.
    auto def = std::make_shared<zendral_model::Block>(*old);
    def->entities = zendral_model::EntityStore();
    for (Entity& e : contents) def->entities.push(std::move(e));
    // The map key may be spelled in another case than the edit's name. Writing under the stored
    // spelling replaces that entry; writing "door" beside "Door" would add a second block.
    std::string key = edit.block;
    for (const auto& [name, block] : drawing.blocks)
        if (zendral_base::utf8::ascii_iequal(name, edit.block)) {
            key = name;
            break;
        }
    drawing.blocks[key] = std::move(def);
    // From here on these objects exist in the definition, so leaving them in the space as well
    // would show them twice.
    for (Handle h : moved) drawing.remove_entity(h);
    return contents.size();
}

// The shared record of a handle in model space or a layout of `d`.
const EntityPtr* refedit_record(const Drawing& d, Handle h) {
    if (const EntityPtr* e = d.model.get(h)) return e;
    for (const zendral_model::Layout& l : d.layouts)
        if (const EntityPtr* e = l.entities.get(h)) return e;
    return nullptr;
}

// Calls `visit` with every entity of model space, then of each layout; stops
// when it gives false.
template <class Visit>
void refedit_each(const Drawing& d, Visit&& visit) {
    // A false from `visit` ends the whole walk, layouts included, not just the current loop.
    for (const EntityPtr& e : d.model)
        if (!visit(e)) return;
    for (const zendral_model::Layout& l : d.layouts)
        for (const EntityPtr& e : l.entities)
            if (!visit(e)) return;
}

} // namespace

EngineResult<JsonValue> close(Session& session, bool save) {
    if (!session.has_document()) return fail(EngineError::no_document());
    const DrawingPtr current = session.docs[session.current].drawing;
    if (!current->refedit) return fail(bad(kRefclose, kNoEdit));
    const RefEdit edit = *current->refedit;
    // All changes go to this copy, so an error return below needs no cleanup.
    Drawing copy = *current;

    std::size_t objects = 0;
    if (save) {
        // Has to run before the edit is taken down, because it reads the working copies from the
        // drawing.
        auto saved = refclose_save(copy, edit);
        if (!saved) return fail(saved.error());
        objects = *saved;
    }
    // Needed after a save as well: the definition is written by now, and the placed copies still
    // have to go and the reference to come back.
    copy.end_refedit_discard(edit);
    // Layers the copies needed leave again with a discarded edit; after a
    // save the block's entities may be on them.
    if (!save) drop_made_layers(copy, edit);

    session.docs[session.current].drawing = std::make_shared<Drawing>(std::move(copy));
    session.set_selection({});
    json out = json::object();
    out["block"] = edit.block;
    out["saved"] = save;
    // After a save this is the size of the whole definition, faded entities included, not the
    // number of changes; after a discard it is 0.
    out["objects"] = objects;
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> run_refclose(Session& session, const json& args) {
    bool save = true;
    if (std::optional<std::string_view> option = str_param(args, "option")) {
        // Only the first letter decides, so "Discard" and "d" both mean discard. An empty option
        // becomes '\0' and is refused below.
        const char first = option->empty()
                               ? '\0'
                               : static_cast<char>(zendral_base::utf8::ascii_lower(
                                     option->substr(0, 1))[0]);
        if (first != 'd' && first != 's') {
            return fail(bad(kRefclose, "unknown option \"" + std::string(*option) +
                                           "\" (save or discard)"));
        }
        save = first == 's';
    } else {
        // Consulted only when `option` is absent.
        save = bool_or(args, "save", true);
    }
    return close(session, save);
}

// --- The typed REFCLOSE ---

Prompt RefcloseM::prompt(const Session&) {
    // Written out whole, as the command line shows it.
    Prompt p = Prompt::make("Enter option [Save/Discard reference changes] <Save>",
                            {.text = true, .enter = true})
                   .kw({"Save", "Discard"})
                   .with_default("Save");
    p.raw = true;
    return p;
}

EngineResult<Step> RefcloseM::input(Session& session, Input in) {
    std::optional<std::string> text;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) text = k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) text = t->text;
    // Input that is no keyword, text or Enter cancels the command and leaves the edit open.
    if (!text && !std::holds_alternative<Input::Enter>(in.v)) return Step::Cancelled;
    const std::string lowered = zendral_base::utf8::ascii_lower(text.value_or(""));
    // Enter arrives here as empty text and takes the default, Save.
    const bool save = lowered.empty() || lowered.front() != 'd';
    auto closed = close(session, save);
    if (!closed) return fail(closed.error());
    session.echo(save ? UserText("Reference changes saved.")
                      : UserText("Reference changes discarded."));
    return Step::Done;
}

// --- After every command ---

std::optional<std::string> after_command(Session& session, const DrawingPtr& before,
                                         std::string_view command) {
    // These commands place and remove copies themselves and keep the lists of the edit in step.
    if (command == kRefset || command == kRefclose || command == kRefedit) return std::nullopt;
    const CommandSpec* spec = find_command(command);
    if (spec == nullptr || !spec->undoable) return std::nullopt;
    if (!before || !before->refedit) return std::nullopt;
    if (!session.has_document()) return std::nullopt;
    // A reference to the session's own pointer, so assigning to it below swaps the session's
    // drawing.
    DrawingPtr& current = session.docs[session.current].drawing;
    if (current == before) return std::nullopt;
    // The edit was ended or is a different one, so the earlier lists say nothing about the current
    // drawing.
    if (!current->refedit || current->refedit->insert != before->refedit->insert)
        return std::nullopt;

    const RefEdit& earlier = *before->refedit;
    std::unordered_set<Handle> free;
    // Membership counts as it was before the command. The faded copies and the hidden reference
    // are exempt from the comparison too.
    for (const WorkItem& w : earlier.working) free.insert(w.host);
    for (const auto& pair : earlier.faded) free.insert(pair.first);
    free.insert(earlier.insert);

    // Untouched entities are the very same shared records in both drawings.
    bool violated = false;
    refedit_each(*before, [&](const EntityPtr& e) {
        if (free.contains(e->handle)) return true;
        const EntityPtr* now = refedit_record(*current, e->handle);
        // A missing record means erased, another pointer means replaced. A replacement counts even
        // if its contents are equal.
        violated = now == nullptr || now->get() != e.get();
        return !violated;
    });
    if (violated) {
        // Restores the whole drawing: when a command moved one member and one outside object,
        // neither stays moved.
        current = before;
        return std::string(kOnlyWorkingSet);
    }

    const RefEdit& edit = *current->refedit;
    std::unordered_set<Handle> known;
    for (const WorkItem& w : edit.working) known.insert(w.host);
    for (const auto& pair : edit.faded) known.insert(pair.first);
    known.insert(edit.insert);
    std::vector<Handle> created;
    refedit_each(*current, [&](const EntityPtr& e) {
        // A handle given out since `before` marks a new object; `known` keeps those the edit
        // already lists from being entered twice.
        if (current->given_since(*before, e->handle) && !known.contains(e->handle))
            created.push_back(e->handle);
        return true;
    });
    if (created.empty()) return std::nullopt;
    Drawing& d = zendral_model::make_mut(current);
    // Without a source, a save treats the object as an addition: it gets a new handle and goes
    // after the block's own entities.
    for (Handle h : created) d.refedit->working.push_back({std::nullopt, h});
    return std::nullopt;
}

} // namespace zendral_engine::cmd::blocks::refedit
