// Opening an in-place reference edit: choosing the reference, checking that
// its block can be edited and its placement undone, and placing the copies of
// the block's entities in the reference's space.
#include "cmd/blocks/refedit.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "refedit_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::blocks::refedit {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_geom::Mat3;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::RefEdit;
using namespace detail;

namespace {

// Checks a block reference, then stands separate copies of its block's entities in for it.
// `run_refedit` finds the reference by name or among the targets, refuses what couldn't be mapped
// back later, and only then changes the drawing: `to_host` builds each copy, `put` files it in the
// reference's space, and the finished `RefEdit` is stored in the drawing. REFSET and REFCLOSE work
// from that record, so it has to list every copy placed here. `specs` binds the three commands to
// their runners and enabled checks.
constexpr std::string_view kSelectReference = "select a block reference";
constexpr std::string_view kMenu = "Xref and Block In-place Editing";

// The first reference of the block `name` (ASCII case ignored), model space
// first, then each layout.
std::optional<Handle> refedit_reference_named(const Drawing& d, std::string_view name) {
    const auto in = [&](const zendral_model::EntityStore& store) -> std::optional<Handle> {
        for (const zendral_model::EntityPtr& e : store) {
            const Insert* ins = e->kind.get<Insert>();
            if (ins && zendral_base::utf8::ascii_iequal(ins->block, name)) return e->handle;
        }
        return std::nullopt;
    };
    if (auto h = in(d.model)) return h;
    for (const zendral_model::Layout& l : d.layouts)
        if (auto h = in(l.entities)) return h;
    return std::nullopt;
}

// False for an unknown handle as well, so after a true result the caller can dereference
// `d.entity(h)` and its `Insert` without another test.
bool refedit_is_reference(const Drawing& d, Handle h) {
    const zendral_model::EntityPtr* e = d.entity(h);
    return e && (*e)->kind.get<Insert>();
}

// The placement may be undone only when it scales both axes alike and is
// neither flat nor broken; a mirror is fine.
bool refedit_placement_ok(const Mat3& m, const Insert& ins) {
    // Infinite or NaN entries go first, because the tests below mean nothing on them.
    if (!std::all_of(m.m.begin(), m.m.end(), [](double v) { return std::isfinite(v); }))
        return false;
    // Written as a negated `>=` so that a NaN determinant is refused too. The absolute value lets
    // a mirror through: -1 passes, while 1e-13 counts as flat.
    if (!(std::abs(m.det()) >= 1e-12)) return false;
    const double sx = std::abs(ins.scale.x);
    const double sy = std::abs(ins.scale.y);
    // The tolerance grows with the scale. Scales 2 and -2 differ by 0 and pass; 1 and 1.001 differ
    // by 0.001, far above about 1e-9, and are refused.
    return std::abs(sx - sy) <= 1e-9 * std::max(sx, sy);
}

// Which block entities join the working set: none means all of them.
EngineResult<std::optional<std::set<Handle>>> refedit_chosen(const json& args,
                                                              const zendral_model::Block& block) {
    const json* objects = member(args, "objects");
    // An empty optional inside a successful result stands for the whole block; the outer result
    // carries only errors. The text "all" gives the same answer.
    if (objects == nullptr || objects->is_null()) return std::optional<std::set<Handle>>{};
    if (objects->is_string() &&
        zendral_base::utf8::ascii_iequal(objects->get_ref<const std::string&>(), "all"))
        return std::optional<std::set<Handle>>{};
    if (!objects->is_array()) {
        return fail(bad(kRefedit, "`objects` must be \"all\" or an array of handles, got " +
                                      objects->dump()));
    }
    // A set, so a handle named twice counts once.
    std::set<Handle> chosen;
    for (const json& item : *objects) {
        const std::optional<Handle> h = handle_value(item);
        if (!h) return fail(bad(kRefedit, "`objects`: " + item.dump() + " is not an object handle"));
        // The handles are those of the entities in the block definition, not of anything placed in
        // the drawing.
        if (!block.entities.contains(*h)) {
            return fail(bad(kRefedit, "object " + h->hex() + " is not in block \"" + block.name +
                                          "\""));
        }
        chosen.insert(*h);
    }
    // An empty array isn't read as "all": it would open an edit with nothing to edit.
    if (chosen.empty()) return fail(bad(kRefedit, "`objects` is empty"));
    return std::optional<std::set<Handle>>{std::move(chosen)};
}

json refedit_hexes(const std::vector<zendral_model::WorkItem>& working) {
    // Starting from an explicit array makes an empty working set come out as [] and not as null.
    json list = json::array();
    for (const zendral_model::WorkItem& w : working) list.push_back(w.host.hex());
    return list;
}

} // namespace

std::optional<UserText> editing(const SessionView& view) {
    if (auto reason = has_doc(view)) return reason;
    // The open edit is reached through the full `Session`, so any other kind of view gets the
    // reason below even when it has a document.
    if (const auto* session = dynamic_cast<const Session*>(&view)) {
        if (session->docs[session->current].drawing->refedit) return std::nullopt;
    }
    return UserText("no block reference is being edited (REFEDIT)");
}

Entity to_host(const Entity& entity, const Mat3& placement, Handle handle, bool fade) {
    Entity copy = entity;
    copy.kind.transform(placement);
    copy.handle = handle;
    // The fade overwrites the entity's own transparency. A faded copy therefore can't serve as the
    // source of an editable one; that has to come from the block or from a kept version.
    if (fade) copy.common.transparency = zendral_model::Transparency::of_percent(70);
    return copy;
}

Entity to_block(const Entity& entity, const Mat3& inverse, Handle handle) {
    // The same steps as the way out, only with the inverse matrix. Without the fade the entity
    // keeps the transparency it has in the drawing.
    return to_host(entity, inverse, handle, false);
}

EngineResult<void> put(Drawing& drawing, RefEdit& edit, Entity entity) {
    zendral_model::EntityStore* store = nullptr;
    if (edit.space.is_model()) {
        store = &drawing.model;
    } else {
        // The edit remembers its layout by name, so the layout is looked up afresh on each call.
        for (zendral_model::Layout& l : drawing.layouts)
            if (l.name == *edit.space.layout()) {
                store = &l.entities;
                break;
            }
    }
    // Comes before the layer is made, so this failure leaves both the drawing and the edit
    // untouched.
    if (store == nullptr) return fail(bad(kRefedit, "the space of the reference is gone"));
    // Only layers that had to be made are noted, since a discarded edit drops the noted ones
    // again.
    if (drawing.ensure_layer(entity.common.layer)) edit.made_layers.push_back(entity.common.layer);
    // Stays last: the move empties `entity`, and its layer name is needed above.
    store->push(std::move(entity));
    return {};
}

EngineResult<JsonValue> run_refedit(Session& session, const json& args) {
    if (!session.has_document()) return fail(EngineError::no_document());
    const Drawing& current = *session.docs[session.current].drawing;
    // The drawing has room for one `RefEdit`; a second one would overwrite the lists of copies
    // that the first needs to end.
    if (current.refedit) {
        return fail(bad(kRefedit, "a reference is already being edited; finish with REFCLOSE"));
    }

    // The reference.
    std::optional<Handle> chosen;
    // A `name` wins over handles and selection, which aren't looked at then.
    if (std::optional<std::string_view> name = str_param(args, "name")) {
        chosen = refedit_reference_named(current, *name);
    } else {
        const std::vector<Handle> selection = session.selection();
        auto targets_found = targets(args, selection);
        if (!targets_found) return fail(targets_found.error());
        // The first reference among the targets is taken. With a line, a door reference and a
        // window reference selected in that order, the door is edited.
        for (Handle h : *targets_found) {
            if (refedit_is_reference(current, h)) {
                chosen = h;
                break;
            }
        }
    }
    if (!chosen || !refedit_is_reference(current, *chosen))
        return fail(bad(kRefedit, kSelectReference));
    // Taken by value, because the drawing is changed further down and the reference itself is
    // modified there.
    const Insert ins = *(*current.entity(*chosen))->kind.get<Insert>();
    // Kept so that closing can give back the earlier state; a reference that was already hidden
    // must not appear afterwards.
    const bool was_visible = (*current.entity(*chosen))->common.visible;

    const std::optional<zendral_model::Space> space = current.space_of(*chosen);
    if (!space) return fail(bad(kRefedit, "the reference is in no space"));
    const std::shared_ptr<const zendral_model::Block>* found = current.block(ins.block);
    if (found == nullptr) return fail(bad(kRefedit, "block \"" + ins.block + "\" not found"));
    // Sharing ownership keeps the definition alive while the loop below reads it and changes the
    // drawing.
    const std::shared_ptr<const zendral_model::Block> block = *found;
    if (block->path) {
        return fail(bad(kRefedit, "\"" + block->name +
                                      "\" is an external reference: editing it in place would "
                                      "write its source drawing, which is not available yet. Open "
                                      "it with XOPEN, edit and save it, then reload."));
    }
    if (block->name.starts_with("*") || block->array) {
        return fail(bad(kRefedit,
                        "\"" + block->name + "\" is generated geometry and can't be edited in place"));
    }
    const Mat3 placement = ins.transform(block->base.xy());
    // Tested before anything is placed, since REFSET and REFCLOSE both need the inverse of this
    // matrix.
    if (!refedit_placement_ok(placement, ins)) {
        return fail(bad(kRefedit, "the reference must be scaled equally in X and Y (and not flat) "
                                  "to be edited in place"));
    }
    auto picked = refedit_chosen(args, *block);
    if (!picked) return fail(picked.error());

    RefEdit edit;
    edit.block = block->name;
    edit.space = *space;
    edit.insert = *chosen;
    edit.xform = placement;
    edit.was_visible = was_visible;

    // Copies, layers and the hidden reference belong together: if a handle runs out halfway, the
    // error makes the whole step fail. `edit` is filled along the way and is used only on success.
    auto opened = all_or_nothing(session, [&]() -> EngineResult<void> {
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        Drawing& drawing = **d;
        // `put` appends, so going through the block in its own order keeps the copies stacked as
        // they were in the block.
        for (const zendral_model::EntityPtr& e : block->entities) {
            const bool in_set = !*picked || (*picked)->contains(e->handle);
            auto h = take_handle(drawing);
            if (!h) return fail(h.error());
            auto placed = put(drawing, edit, to_host(*e, placement, *h, !in_set));
            if (!placed) return placed;
            if (in_set) {
                // Mind the order of the pairs: a working item is {block handle, drawing handle}, a
                // faded entry below is {drawing handle, block handle}.
                edit.working.push_back({e->handle, *h});
            } else {
                edit.faded.emplace_back(*h, e->handle);
            }
        }
        // Hidden, not removed: the edit still refers to the reference by its handle, and leaving
        // it visible would draw the block twice.
        auto hidden =
            drawing.modify_entity(*chosen, [](Entity& e) { e.common.visible = false; });
        if (!hidden) return fail(bad(kRefedit, hidden.error().message()));
        // Stored after the loop because this is a copy; entries or made layers added to `edit`
        // later wouldn't reach the drawing.
        drawing.refedit = edit;
        return {};
    });
    if (!opened) return fail(opened.error());

    std::vector<Handle> selected;
    // Faded copies stay out of the selection, so a following command starts on the editable
    // objects alone.
    for (const zendral_model::WorkItem& w : edit.working) selected.push_back(w.host);
    session.set_selection(std::move(selected));

    json out = json::object();
    out["block"] = block->name;
    out["insert"] = chosen->hex();
    out["working"] = refedit_hexes(edit.working);
    // Only a count, while `working` lists handles: with five block entities and two chosen, it is
    // 3.
    out["faded"] = edit.faded.size();
    return JsonValue(std::move(out));
}

EngineResult<std::unique_ptr<Interactive>> start_refedit(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("refedit", "REFEDIT", "Select reference"));
}

EngineResult<std::unique_ptr<Interactive>> start_refset(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<RefsetM>());
}

EngineResult<std::unique_ptr<Interactive>> start_refclose(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<RefcloseM>());
}

std::vector<CommandSpec> specs() {
    // Fills in what the rows have in common, so a row names only what differs. `refedit` needs
    // just an open document; the other two pass `editing` and stay disabled until an edit is open.
    const auto make = [](std::string_view name, std::string_view title, std::string_view item,
                         std::string_view params, EnabledCheck check, Runner run,
                         Starter start) {
        CommandSpec spec;
        spec.name = name;
        spec.title = title;
        spec.menu = {"Tools", kMenu, item};
        spec.params = params;
        spec.interactive = true;
        spec.starter = start;
        spec.enabled = check;
        spec.run = run;
        spec.undoable = true;
        return spec;
    };
    return {
        make("refedit", "Edit Reference In-Place", "Edit Reference In-Place",
             "{handle? | handles? | name? (a block reference, default the selection), objects?: "
             "[block object handles] (default all)} → {block, insert, working: [handles], faded}",
             &has_doc, &run_refedit, &start_refedit),
        make("refset", "Working Set", "Add to Working Set",
             R"~({add?: [handles], remove?: [handles]} (or {handles, mode?: "add"|"remove"}); with neither: lists the working set → {working: [handles], added, removed})~",
             &editing, &run_refset, &start_refset),
        make("refclose", "Save Reference Edits", "Save Reference Edits",
             R"~({option?: "save"|"discard" | save?: bool (default true)} → {block, saved, objects})~",
             &editing, &run_refclose, &start_refclose),
    };
}

} // namespace zendral_engine::cmd::blocks::refedit
