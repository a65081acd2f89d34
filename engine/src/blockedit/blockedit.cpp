// The block editor's mechanism: the editing drawing built from a block, the
// block composed back into the saved document, and the DocState operations
// that open, save and close the editor.
#include "zendral_engine/blockedit/blockedit.hpp"

#include <memory>
#include <set>
#include <utility>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/user_text.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_model/block.hpp"

namespace zendral_engine {

using zendral_base::fail;
using zendral_base::utf8::ascii_iequal;
using zendral_base::utf8::ascii_upper;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::EntityStore;

namespace blockedit {

// Lets one block be edited as a drawing of its own and puts the result back into the document.
// open_block_editor checks the block with refusal, where nullopt means it may be edited, builds an
// editing drawing with the base point at the origin, and leaves the document's state in
// BlockEdit::saved. compose reverses the move and rebuilds the whole document; save_block_editor
// stores that in the saved state, recovery_drawing only returns it, and close_block_editor
// restores the document. Comparing drawing with baseline by pointer tells whether edits are
// unsaved.
std::optional<std::string> refusal(const Drawing& drawing, std::string_view name) {
    const std::shared_ptr<const Block>* found = drawing.block(name);
    if (found == nullptr) return "Block \"" + std::string(name) + "\" not found.";
    const Block& block = **found;
    if (block.path)
        return "\"" + block.name + "\" is an external reference; open its drawing (XOPEN) to edit it.";
    if (block.anonymous || block.name.starts_with('*'))
        return "\"" + block.name +
               "\" is an anonymous block made by another object; it can't be edited in the "
               "Block Editor.";
    return std::nullopt;
}

// Goes from the block's record to its extension dictionary by handle, then looks for the entry
// name among that dictionary's tags; in a DXF dictionary code 3 holds entry names.
bool has_dynamic_data(const Drawing& drawing, std::string_view name) {
    const zendral_model::Foreign& foreign = *drawing.foreign;
    const auto extra = foreign.by_name.find({"BLOCK_RECORD", ascii_upper(name)});
    if (extra == foreign.by_name.end() || !extra->second.xdictionary) return false;
    const zendral_model::Handle dictionary = *extra->second.xdictionary;
    for (const zendral_model::ForeignObject& object : foreign.objects) {
        if (object.handle != dictionary) continue;
        for (const zendral_model::RawTag& tag : object.tags)
            if (tag.code == 3 && ascii_iequal(tag.value, "ACAD_ENHANCEDBLOCK")) return true;
    }
    return false;
}

EntityStore moved(const EntityStore& store, const Mat3& m) {
    EntityStore out;
    for (const EntityPtr& e : store.iter()) {
        // Works on a copy because the stored entity is shared. compose later finds the original by
        // the entity's handle.
        Entity copy = *e;
        copy.kind.transform(m);
        out.push(std::move(copy));
    }
    return out;
}

std::vector<std::string> refers_to(const EntityStore& store) {
    std::vector<std::string> names;
    for (const EntityPtr& e : store.iter())
        if (const auto* ref = e->kind.get<zendral_model::Insert>()) names.push_back(ref->block);
    return names;
}

} // namespace blockedit

namespace {

bool at_origin(Vec2 p) {
    // Exact on purpose: any other base point, however small, has to go through the move both ways.
    return p.x == 0.0 && p.y == 0.0;
}

EngineError not_open() {
    return EngineError::message(UserText("The Block Editor is not open."));
}

// Whether a block placed in the editing drawing would contain `target`,
// directly or through the blocks it refers to; each block is looked into
// once, so blocks that already refer to each other in a ring end the walk.
bool would_contain(const Drawing& editing, std::string_view target) {
    std::vector<std::string> work = blockedit::refers_to(editing.model);
    std::set<std::string> seen;
    while (!work.empty()) {
        const std::string name = std::move(work.back());
        work.pop_back();
        // With A placed in the editor and DOOR inside A, saving as "door" is found on the second
        // round, since names compare without case.
        if (ascii_iequal(name, target)) return true;
        if (!seen.insert(ascii_upper(name)).second) continue;
        // Looked up in the editing drawing, whose definitions are the ones compose keeps. A name
        // with no definition adds nothing to the walk.
        if (const std::shared_ptr<const Block>* inner = editing.block(name)) {
            std::vector<std::string> more = blockedit::refers_to((*inner)->entities);
            work.insert(work.end(), more.begin(), more.end());
        }
    }
    return false;
}

} // namespace

EngineResult<Drawing> BlockEdit::compose(const Drawing& editing, std::string_view target) const {
    // Here the editing drawing is the document itself, so there is nothing to put back and it is
    // returned as it is.
    if (current_drawing) {
        if (ascii_iequal(target, kCurrentDrawing))
            return Drawing(editing);
        return fail(EngineError::message(UserText(
            "The current drawing can't be saved as a block from the Block Editor; use WBLOCK or "
            "BLOCK.")));
    }
    if (would_contain(editing, target))
        return fail(EngineError::message(UserText("Block \"{name}\" can't contain a reference to itself.",
                                                  {{"name", std::string(target)}})));

    // Definitions added or changed in the editor are kept; the spaces and
    // what hangs on their entities are the saved document's.
    const Drawing& host = *saved->drawing;
    Drawing result = editing;
    result.model = host.model;
    result.layouts = host.layouts;
    result.groups = host.groups;
    result.constraints = host.constraints;
    result.vport_configs = host.vport_configs;
    result.hidden = host.hidden;

    // Entities the editor did not change keep their stored coordinates
    // exactly: moving them to the origin and back could round them.
    EntityStore entities;
    if (at_origin(base_point)) {
        entities = editing.model;
    } else {
        // Must be the same translation open_block_editor applied; otherwise no entity would match
        // below and all of them would be moved back by calculation.
        const Mat3 to_editor = Mat3::translate(Vec2{-base_point.x, -base_point.y});
        const Mat3 to_block = Mat3::translate(base_point);
        for (const EntityPtr& e : editing.model.iter()) {
            if (const EntityPtr* before = stored.get(e->handle)) {
                Entity shown = **before;
                shown.kind.transform(to_editor);
                // With base x 3, a stored x of 10 is shown at 7. If it is still 7, the stored 10
                // is used again; if it was moved to 9, the entity goes back as 12.
                if (shown == *e) {
                    entities.push(**before);
                    continue;
                }
            }
            Entity back = *e;
            back.kind.transform(to_block);
            entities.push(std::move(back));
        }
    }

    Block record;
    // The properties come from the block being edited, also when saving under another name: first
    // from the editor's definition, then the host's, then a new block.
    if (const std::shared_ptr<const Block>* b = editing.block(block_name))
        record = **b;
    else if (const std::shared_ptr<const Block>* h = host.block(block_name))
        record = **h;
    else
        record = Block::make(std::string(target));

    // Takes over the spelling already in the table, so saving as "door" replaces "Door" and
    // doesn't add a second entry.
    std::string key(target);
    for (const auto& [name, block] : result.blocks) {
        if (ascii_iequal(name, target)) {
            key = name;
            break;
        }
    }
    if (!ascii_iequal(record.name, target)) record.name = key;
    // The editor shifts x and y only, so z stays as recorded.
    record.base = {base_point.x, base_point.y, record.base.z};
    record.entities = std::move(entities);
    // A new shared block replaces the pointer, which leaves other drawings that share the old
    // definition unchanged.
    result.blocks[key] = std::make_shared<Block>(std::move(record));
    return result;
}

EngineResult<void> DocState::open_block_editor(std::string_view name, bool create) {
    if (block_edit)
        return fail(EngineError::message(
            UserText("The Block Editor is already open on \"{name}\"; close it first (BCLOSE).",
                     {{"name", block_edit->block_name}})));

    if (ascii_iequal(zendral_base::utf8::trim(name), kCurrentDrawing)) {
        // No separate editing drawing is made: the current one is edited in place, and an empty
        // stored set and base point are not consulted by compose in this mode.
        BlockEdit edit(std::string(kCurrentDrawing), *this, drawing);
        edit.current_drawing = true;
        enter_block_editor(std::move(edit));
        return {};
    }

    const std::shared_ptr<const Block>* found = drawing->block(name);
    Block fresh;
    const Block* block = nullptr;
    if (found == nullptr && create) {
        // Not added to the document now: saving adds it.
        fresh = Block::make(std::string(name));
        block = &fresh;
    } else {
        // Also reached when the block is missing and create is false; refusal then supplies the
        // "not found" message.
        if (std::optional<std::string> refused = blockedit::refusal(*drawing, name))
            return fail(EngineError::message(std::move(*refused)));
        block = found->get();
    }

    const Vec2 base = block->base.xy();
    // A copy of the whole drawing, so the other definitions remain at hand in the editor.
    auto editing = std::make_shared<Drawing>(*drawing);
    editing->model = at_origin(base) ? block->entities
                                     : blockedit::moved(block->entities,
                                                        Mat3::translate(Vec2{-base.x, -base.y}));
    // These belong to the entities just replaced; compose takes them from the saved document
    // again.
    editing->groups.clear();
    editing->constraints.clear();
    editing->hidden.clear();

    // Built while drawing is still the document, because *this is handed over as the state to
    // return to.
    BlockEdit edit(block->name, *this, editing);
    edit.stored = block->entities;
    edit.base_point = base;
    drawing = std::move(editing);
    enter_block_editor(std::move(edit));
    return {};
}

// The edit passed in must already hold the document's state, since the undo history, views and
// selection are emptied here. Old undo steps would otherwise bring a document drawing into the
// editor.
void DocState::enter_block_editor(BlockEdit edit) {
    undo.clear();
    redo.clear();
    undo_ctl = UndoCtl{};
    active_viewport.reset();
    selection.clear();
    previous_selection.clear();
    tiles = ModelTiles{};
    views.clear();
    previous_views.clear();
    layout.reset();
    block_edit = std::move(edit);
    ++revision;
}

EngineResult<void> DocState::save_block_editor(std::optional<std::string_view> name) {
    if (!block_edit) return fail(not_open());
    const std::string target = name ? std::string(*name) : block_edit->block_name;
    // Composed before anything is changed, so a refusal leaves both the editor and the document as
    // they were.
    EngineResult<Drawing> composed = block_edit->compose(*drawing, target);
    if (!composed) return fail(composed.error());
    std::shared_ptr<const Drawing> result = std::make_shared<Drawing>(std::move(*composed));

    EntityStore stored;
    std::string block_name = target;
    if (const std::shared_ptr<const Block>* b = result->block(target)) {
        // Taken from the result, so the next compose compares with what has just been saved.
        stored = (*b)->entities;
        block_name = (*b)->name;
    }

    DocState& host = *block_edit->saved;
    // The snapshot is taken before the drawing is replaced, so each save is one undo step in the
    // document once the editor is closed.
    host.push_undo(Snapshot{"Block Editor", host.selection, host.drawing});
    host.drawing = std::move(result);
    ++host.revision;

    // Marks the present edits as saved; closing then has nothing to write, and recovery_drawing
    // returns the host's drawing.
    block_edit->baseline = drawing;
    block_edit->stored = std::move(stored);
    // Saving under another name also switches the editor to that block.
    block_edit->block_name = std::move(block_name);
    ++revision;
    return {};
}

EngineResult<void> DocState::close_block_editor(bool save) {
    if (!block_edit) return fail(not_open());
    // If this save fails, the editor stays open with its edits. Without save, only the edits since
    // the last save are dropped, as earlier ones are already in the host.
    if (save && drawing != block_edit->baseline) {
        if (EngineResult<void> saved_block = save_block_editor(std::nullopt); !saved_block)
            return saved_block;
    }

    // Moved to a local because back refers into it and has to outlive the reset of block_edit.
    BlockEdit edit = std::move(*block_edit);
    block_edit.reset();
    DocState& back = *edit.saved;
    drawing = std::move(back.drawing);
    undo = std::move(back.undo);
    redo = std::move(back.redo);
    undo_ctl = std::move(back.undo_ctl);
    active_viewport = back.active_viewport;
    layout = std::move(back.layout);
    tiles = std::move(back.tiles);
    views = std::move(back.views);
    previous_views = std::move(back.previous_views);
    selection.clear();
    // The selection from before the editor returns as the previous one, not as the active one; if
    // it was empty, the older previous selection is kept.
    previous_selection =
        !back.selection.empty() ? std::move(back.selection) : std::move(back.previous_selection);
    // Counts on from the present number and does not take back.revision, so closing can't repeat a
    // revision already used.
    ++revision;
    return {};
}

std::shared_ptr<const Drawing> DocState::recovery_drawing() const {
    // A composed result is a new pointer at each call, so change detection has to compare drawing
    // and the host, not this return value.
    if (!block_edit) return drawing;
    if (drawing == block_edit->baseline) return block_edit->saved->drawing;
    EngineResult<Drawing> composed = block_edit->compose(*drawing, block_edit->block_name);
    // When the block can't be composed, for example because it would contain itself, the copy
    // holds the document without the unsaved block edits.
    if (!composed) return block_edit->saved->drawing;
    return std::make_shared<Drawing>(std::move(*composed));
}

} // namespace zendral_engine
