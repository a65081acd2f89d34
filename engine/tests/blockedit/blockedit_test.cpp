// The block editor's mechanism: the editing drawing built from a block (its
// entities at the origin, groups, constraints and hidden objects left out),
// saving back into the document as one undo step with untouched entities kept
// bit for bit, closing with and without saving, new blocks, the document
// itself as "<Current Drawing>", self-references, the refusals and the
// drawing written out while the editor is open.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../error_text.hpp"
#include "zendral_engine/blockedit/blockedit.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "../entity_kinds.hpp"

namespace zendral_engine::blockedit_test {
namespace {

using tests::error_text;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::Block;
using zendral_model::Circle;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::EntityPtr;
using zendral_model::EntityStore;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::Line;
using zendral_model::Space;

using zendral_engine::test::line;
using zendral_engine::test::circle;
// Stores the name exactly as spelled and looks nothing up, so a test can place "door" against the
// key "DOOR", or name a block that is in no drawing, as the helper tests do with "A" and "B".
EntityKind reference(std::string block, Vec2 at) {
    Insert i;
    i.block = std::move(block);
    i.insert = {at.x, at.y, 0};
    return EntityKind{std::move(i)};
}

// DOOR: base (10, 5), a line from the base point to (20, 5) and a circle at
// coordinates that do not survive a move to the origin and back exactly.
// FRAME: base (0, 0), holds a DOOR reference. Model space: two DOOR
// references, a group, a constraint-free hidden line. An xref and an
// anonymous block for the refusals.
struct Doc {
    // Replaced as a whole at the end of the constructor; the handles below stay valid because they
    // were taken from the drawing that is moved into it.
    DocState doc;
    Handle door_line, door_circle, ref1, ref2, loose;

    Doc() {
        Drawing d = Drawing::new_metric();
        Block door = Block::make("DOOR");
        door.base = {10, 5, 0};
        // These entities go straight into the block's store, so their handles are drawn from the
        // drawing's counter by hand. That keeps them distinct from each other and lets a test find
        // the same entity in the block and in the editor.
        door_line = Handle{d.next_handle++};
        door.entities.push({door_line, {}, line({10, 5}, {20, 5})});
        door_circle = Handle{d.next_handle++};
        door.entities.push({door_circle, {}, circle({10.1, 5.3}, 0.7)});
        d.blocks["DOOR"] = std::make_shared<Block>(std::move(door));

        // FRAME keeps the base that Block::make gives it, the origin, so its content needs no move
        // on opening. It also makes DOOR reachable through a second block, which the
        // self-reference test needs.
        Block frame = Block::make("FRAME");
        frame.entities.push({Handle{d.next_handle++}, {}, reference("DOOR", {0, 0})});
        d.blocks["FRAME"] = std::make_shared<Block>(std::move(frame));

        Block xref = Block::make("SITE");
        // Apart from its name, the path is all that is set on SITE; the refusal test expects it to
        // be reported as an external reference.
        xref.path = "site.dwg";
        d.blocks["SITE"] = std::make_shared<Block>(std::move(xref));
        d.blocks["*U1"] = std::make_shared<Block>(Block::make("*U1"));

        ref1 = *d.add(Space::model(), {}, reference("DOOR", {0, 0}));
        // The spelling differs from the key on purpose: lookups must accept it, and saving DOOR
        // must not rewrite it.
        ref2 = *d.add(Space::model(), {}, reference("door", {100, 0}));
        loose = *d.add(Space::model(), {}, line({0, 0}, {1, 1}));
        // The group and the hidden set both name `loose`, an entity of the document's model space.
        // They must be absent while a block is edited and be there again after closing.
        d.groups.push_back({"G", "", {loose}, true});
        d.hidden.insert(loose);
        doc = DocState::make(std::move(d), "Drawing1", std::nullopt);
    }

    // Callers hold on to earlier drawing pointers and expect them not to change. With `original`
    // still held, one `put` leaves it as it was, which is why the tests can compare against
    // original->model.size() + 1.
    Drawing& edit() { return zendral_model::make_mut(doc.drawing); }
    // Adds to the model space of the document's drawing (the editing one
    // while the editor is open), as a command would.
    Handle put(EntityKind kind) {
        // The drawing is changed directly, not by a command, so nothing lands on the undo list. A
        // failed add marks the test as failed but lets it run on with a default handle.
        auto added = edit().add(Space::model(), {}, std::move(kind));
        EXPECT_TRUE(added.ok());
        return added.ok() ? *added : Handle{};
    }
    // Only valid while the editor is open, since the optional is read unchecked. It gives the
    // document's drawing as set aside at opening and updated by each save; the reference must not
    // be used after closing.
    const Drawing& host() const { return *doc.block_edit->saved->drawing; }
    // The name must exist: for an unknown one the lookup gives null, and this dereferences it.
    const Block& block(const Drawing& d, std::string_view name) const { return **d.block(name); }
    // Collects chunk addresses, not contents. Equal lists mean that two stores share their memory,
    // which is stronger than holding equal entities.
    static std::vector<const void*> chunks(const EntityStore& store) {
        std::vector<const void*> out;
        for (const auto& [chunk, entities] : store.chunk_slices()) out.push_back(chunk);
        return out;
    }
    // Copies the entities out, so the result can be compared by value in store order and outlives
    // later edits.
    std::vector<Entity> entities(const EntityStore& store) const {
        std::vector<Entity> out;
        for (const EntityPtr& e : store.iter()) out.push_back(*e);
        return out;
    }
};

TEST(BlockEditOpen, TheBlockSitsAtTheOriginOfModelSpace) {
    Doc t;
    // History, selection, layout and views each get a value here, so that the checks for empty
    // ones at the end show they were really put away.
    t.doc.undo.push_back({"Line", {}, t.doc.drawing});
    t.doc.selection = {t.ref1};
    t.doc.layout = "Layout1";
    t.doc.views.push_back({Space::model(), View{{3, 3}, 7}});
    // A second owner of the drawing. The comparisons with it are by pointer: the record must hold
    // this very drawing, not an equal copy.
    const auto original = t.doc.drawing;

    ASSERT_TRUE(t.doc.open_block_editor("door", false).ok());
    ASSERT_TRUE(t.doc.block_edit.has_value());
    const BlockEdit& edit = *t.doc.block_edit;
    // Opened as "door", recorded under the block's own spelling.
    EXPECT_EQ(edit.block_name, "DOOR");
    EXPECT_EQ(edit.base_point, (Vec2{10, 5}));
    EXPECT_FALSE(edit.current_drawing);
    EXPECT_EQ(edit.saved->drawing, original);
    // The baseline starts as the editing drawing itself; as long as both pointers agree there are
    // no unsaved edits.
    EXPECT_EQ(edit.baseline, t.doc.drawing);

    const Drawing& d = *t.doc.drawing;
    ASSERT_EQ(d.model.size(), 2u);
    // The base (10, 5) is taken off each point: (10, 5) becomes (0, 0) and (20, 5) becomes (10,
    // 0). Whole numbers allow an exact comparison.
    EXPECT_EQ((*d.model.get(t.door_line))->kind, line({0, 0}, {10, 0}));
    const Circle* c = (*d.model.get(t.door_circle))->kind.get<Circle>();
    ASSERT_NE(c, nullptr);
    // In doubles 10.1 - 10 is not exactly the literal 0.1, hence the tolerance here and for 5.3 -
    // 5 below.
    EXPECT_NEAR(c->center.x, 0.1, 1e-12);
    EXPECT_NEAR(c->center.y, 0.3, 1e-12);
    // The tables and every definition stay; what hangs on the document's
    // entities does not come along.
    EXPECT_EQ(d.blocks.size(), original->blocks.size());
    EXPECT_EQ(d.layouts.size(), original->layouts.size());
    EXPECT_TRUE(d.groups.empty());
    EXPECT_TRUE(d.hidden.empty());

    // The document's own history, selection and views wait in the record.
    EXPECT_TRUE(t.doc.undo.empty());
    EXPECT_TRUE(t.doc.selection.empty());
    EXPECT_FALSE(t.doc.layout.has_value());
    EXPECT_TRUE(t.doc.views.empty());
    EXPECT_EQ(edit.saved->undo.size(), 1u);
    EXPECT_EQ(edit.saved->selection, std::vector<Handle>{t.ref1});
}

// With a base at the origin there is nothing to move, so the editing drawing shares the block's
// chunks, and a save without edits hands the same chunks back.
TEST(BlockEditOpen, ABlockBasedAtTheOriginIsEditedOnItsOwnStore) {
    Doc t;
    ASSERT_TRUE(t.doc.open_block_editor("FRAME", false).ok());
    const auto frame_chunks = Doc::chunks(t.block(t.host(), "FRAME").entities);
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(frame_chunks.empty());
    EXPECT_EQ(Doc::chunks(t.doc.drawing->model), frame_chunks);

    ASSERT_TRUE(t.doc.save_block_editor(std::nullopt).ok());
    EXPECT_EQ(Doc::chunks(t.block(t.host(), "FRAME").entities), frame_chunks);
}

TEST(BlockEditOpen, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        bool create;
        std::string message;
    };
    // The messages carry the key's spelling ("site" is reported as "SITE"), and asking to create a
    // block does not get past the refusal when the name belongs to an external reference.
    const Case cases[] = {
        {"NOPE", false, "Block \"NOPE\" not found."},
        {"site", true, "\"SITE\" is an external reference; open its drawing (XOPEN) to edit it."},
        {"*u1", false,
         "\"*U1\" is an anonymous block made by another object; it can't be edited in the Block "
         "Editor."},
    };
    // A fresh document per case, so one refusal can't hide the effect of another. Drawing pointer
    // and revision must both stay as they were.
    for (const Case& c : cases) {
        Doc t;
        const auto before = t.doc.drawing;
        const std::uint64_t revision = t.doc.revision;
        EXPECT_EQ(error_text(t.doc.open_block_editor(c.name, c.create)), c.message);
        EXPECT_EQ(t.doc.drawing, before);
        EXPECT_EQ(t.doc.revision, revision);
        EXPECT_FALSE(t.doc.block_edit.has_value());
        // The check can also be asked alone, without opening anything, and must give the same text
        // as the attempt.
        EXPECT_EQ(blockedit::refusal(*before, c.name), c.message);
    }
    Doc t;
    EXPECT_EQ(blockedit::refusal(*t.doc.drawing, "door"), std::nullopt);

    ASSERT_TRUE(t.doc.open_block_editor("DOOR", false).ok());
    const auto editing = t.doc.drawing;
    // FRAME could be edited otherwise, so the open editor is the only ground for this refusal.
    EXPECT_EQ(error_text(t.doc.open_block_editor("FRAME", false)),
              "The Block Editor is already open on \"DOOR\"; close it first (BCLOSE).");
    EXPECT_EQ(t.doc.drawing, editing);
    EXPECT_EQ(t.doc.block_edit->block_name, "DOOR");

    Doc closed;
    EXPECT_EQ(error_text(closed.doc.save_block_editor(std::nullopt)),
              "The Block Editor is not open.");
    EXPECT_EQ(error_text(closed.doc.close_block_editor(true)), "The Block Editor is not open.");
}

TEST(BlockEditSave, UntouchedEntitiesKeepTheirStoredCoordinatesExactly) {
    Doc t;
    // A copy by value, taken before opening, to compare the saved circle against.
    const Entity stored_circle = **t.doc.drawing->blocks.at("DOOR")->entities.get(t.door_circle);
    ASSERT_TRUE(t.doc.open_block_editor("DOOR", false).ok());
    // The line moves, a new circle is drawn at (1, 1) in the editor.
    ASSERT_TRUE(t.edit()
                    .modify_entity(t.door_line, [](Entity& e) { e.kind = line({0, 0}, {0, 8}); })
                    .ok());
    const Handle added = t.put(circle({1, 1}, 2));

    ASSERT_TRUE(t.doc.save_block_editor(std::nullopt).ok());
    const Block& door = t.block(t.host(), "DOOR");
    EXPECT_EQ(door.base, (zendral_geom::Vec3{10, 5, 0}));
    // The order is checked too: the two old entities keep their places and the new one comes last.
    const std::vector<Entity> got = t.entities(door.entities);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].handle, t.door_line);
    EXPECT_EQ(got[0].kind, line({10, 5}, {10, 13}));
    EXPECT_EQ(got[1], stored_circle); // bit for bit
    EXPECT_EQ(got[2].handle, added);
    EXPECT_EQ(got[2].kind, circle({11, 6}, 2));
    // The editor goes on with the same drawing, now without unsaved edits.
    EXPECT_EQ(t.doc.block_edit->baseline, t.doc.drawing);
    // The stored entities are renewed by the save, in the block's own coordinates, so a following
    // save starts from what the document now holds.
    EXPECT_EQ(t.entities(t.doc.block_edit->stored), got);
}

TEST(BlockEditSave, EachSaveIsOneStepOfTheDocumentAndReferencesFollow) {
    Doc t;
    const auto original = t.doc.drawing;
    t.doc.undo.push_back({"Line", {}, original});
    ASSERT_TRUE(t.doc.open_block_editor("DOOR", false).ok());
    t.put(circle({0, 0}, 1));
    const Handle editor_line = t.put(line({5, 5}, {6, 6}));
    // The step pushed before opening waits in the record; the editor begins with a history of its
    // own.
    EXPECT_EQ(t.doc.undo.size(), 0u);

    ASSERT_TRUE(t.doc.save_block_editor(std::nullopt).ok());
    // Saving twice without a change in between still adds a step.
    ASSERT_TRUE(t.doc.save_block_editor(std::nullopt).ok());
    // Refers into the editor's record, so it is read only before the close below.
    const DocState& host = *t.doc.block_edit->saved;
    // The earlier "Line" step plus one for each of the two saves.
    ASSERT_EQ(host.undo.size(), 3u);
    EXPECT_EQ(host.undo[1].label, "Block Editor");
    // A step holds the drawing from before it, so undoing the first save leads back to the very
    // drawing that was opened.
    EXPECT_EQ(host.undo[1].drawing, original);
    EXPECT_EQ(host.undo[2].label, "Block Editor");

    // Closing without saving drops only what came after the last save; the two saved steps stay.
    ASSERT_TRUE(t.doc.close_block_editor(false).ok());
    EXPECT_FALSE(t.doc.block_edit.has_value());
    EXPECT_EQ(t.doc.undo.size(), 3u);
    const Drawing& d = *t.doc.drawing;
    // The document's spaces are its own again; the editor's entities went
    // into the block, which both references show.
    EXPECT_EQ(d.model.size(), original->model.size());
    EXPECT_EQ(d.entity(editor_line), nullptr);
    EXPECT_EQ(d.groups, original->groups);
    EXPECT_EQ(d.hidden, original->hidden);
    // The line and circle DOOR began with, and the two entities put in by the editor.
    EXPECT_EQ(t.block(d, "DOOR").entities.size(), 4u);
    EXPECT_EQ((*d.entity(t.ref1))->kind.get<Insert>()->block, "DOOR");
    EXPECT_EQ((*d.entity(t.ref2))->kind.get<Insert>()->block, "door");
    // New handles came from the editor's counter, which the document keeps.
    EXPECT_GT(d.next_handle, editor_line.value);
}

TEST(BlockEditSave, ANameDifferingInCaseReplacesThatBlockUnderItsKey) {
    Doc t;
    ASSERT_TRUE(t.doc.open_block_editor("DOOR", false).ok());
    t.put(circle({0, 0}, 3));
    ASSERT_TRUE(t.doc.save_block_editor("frame").ok());
    const Drawing& host = t.host();
    // The save must find the existing key "FRAME", not add a second entry beside it.
    EXPECT_EQ(host.blocks.count("frame"), 0u);
    const Block& frame = t.block(host, "FRAME");
    EXPECT_EQ(frame.name, "FRAME");
    EXPECT_EQ(frame.entities.size(), 3u); // DOOR's line and circle, and the new circle
    // The base comes along from the edited block: FRAME's was (0, 0) and is now DOOR's. Its
    // entities are stored relative to that base, so the two have to travel together.
    EXPECT_EQ(frame.base, (zendral_geom::Vec3{10, 5, 0}));
    EXPECT_EQ(t.block(host, "DOOR").entities.size(), 2u); // DOOR as it was
    // From here on the editor works on the block it was saved to.
    EXPECT_EQ(t.doc.block_edit->block_name, "FRAME");
}

TEST(BlockEditSave, ABlockThatWouldContainItselfIsRefused) {
    struct Case {
        const char* placed;
        const char* target; // none: the edited block
    };
    // DOOR directly, and FRAME, which holds DOOR.
    const Case cases[] = {{"door", nullptr}, {"FRAME", nullptr}, {"DOOR", "Door"}};
    // The second case needs a walk through nested definitions: DOOR would hold FRAME, and FRAME
    // holds DOOR. The third names the target itself, and the message repeats the caller's spelling
    // "Door", not the key.
    for (const Case& c : cases) {
        Doc t;
        ASSERT_TRUE(t.doc.open_block_editor("DOOR", false).ok());
        t.put(reference(c.placed, {3, 3}));
        const auto host = t.doc.block_edit->saved->drawing;
        const auto name = c.target ? std::optional<std::string_view>(c.target) : std::nullopt;
        EXPECT_EQ(error_text(t.doc.save_block_editor(name)),
                  std::string("Block \"") + (c.target ? c.target : "DOOR") +
                      "\" can't contain a reference to itself.")
            << c.placed;
        // A refused save leaves neither a changed document nor an undo step.
        EXPECT_EQ(t.doc.block_edit->saved->drawing, host);
        EXPECT_TRUE(t.doc.block_edit->saved->undo.empty());
        // A close that saves fails the same way and stays in the editor.
        EXPECT_FALSE(t.doc.close_block_editor(true).ok());
        EXPECT_TRUE(t.doc.block_edit.has_value());
    }
    // A block that already refers to itself does not make the walk loop.
    Doc ring;
    Block looped = Block::make("RING");
    looped.entities.push({Handle{ring.edit().next_handle++}, {}, reference("RING", {0, 0})});
    ring.edit().blocks["RING"] = std::make_shared<Block>(std::move(looped));
    ASSERT_TRUE(ring.doc.open_block_editor("DOOR", false).ok());
    // The walk from DOOR enters RING and meets RING again without ever reaching DOOR. It has to
    // stop at a block already seen, and the save is then allowed, as DOOR does not contain itself.
    ring.put(reference("RING", {0, 0}));
    EXPECT_TRUE(ring.doc.save_block_editor(std::nullopt).ok());
}

TEST(BlockEditClose, SavingOnlyWhenThereAreUnsavedEdits) {
    Doc t;
    const auto original = t.doc.drawing;
    ASSERT_TRUE(t.doc.open_block_editor("DOOR", false).ok());
    // Asked to save, but drawing and baseline are still the same, so no step is added and the
    // original pointer comes back.
    ASSERT_TRUE(t.doc.close_block_editor(true).ok());
    EXPECT_EQ(t.doc.drawing, original);
    EXPECT_TRUE(t.doc.undo.empty());

    ASSERT_TRUE(t.doc.open_block_editor("DOOR", false).ok());
    t.put(circle({0, 0}, 1));
    ASSERT_TRUE(t.doc.close_block_editor(false).ok());
    EXPECT_EQ(t.doc.drawing, original); // discarded

    ASSERT_TRUE(t.doc.open_block_editor("DOOR", false).ok());
    t.put(circle({0, 0}, 1));
    ASSERT_TRUE(t.doc.close_block_editor(true).ok());
    // Two entities from the start and the one circle of this round; the circle discarded in the
    // round before has left no trace.
    EXPECT_EQ(t.block(*t.doc.drawing, "DOOR").entities.size(), 3u);
    ASSERT_EQ(t.doc.undo.size(), 1u);
    EXPECT_EQ(t.doc.undo[0].label, "Block Editor");
}

TEST(BlockEditClose, TheDocumentComesBackAsItWasAtOpening) {
    Doc t;
    t.doc.undo.push_back({"Line", {}, t.doc.drawing});
    t.doc.redo.push_back({"Circle", {}, t.doc.drawing});
    t.doc.undo_ctl.mode = UndoControl::One;
    t.doc.layout = "Layout1";
    t.doc.views.push_back({Space::paper("Layout1"), View{{1, 2}, 3}});
    t.doc.previous_views.push_back(View{{4, 5}, 6});
    t.doc.selection = {t.ref2};
    t.doc.previous_selection = {t.ref1};
    // A copy of the whole state, as the close has to bring back most of it and the checks go field
    // by field.
    const DocState before = t.doc;

    ASSERT_TRUE(t.doc.open_block_editor("DOOR", false).ok());
    // The editor's own history and views.
    t.doc.undo.push_back({"Circle", {}, t.doc.drawing});
    t.doc.views.push_back({Space::model(), View{{0, 0}, 50}});
    t.doc.selection = {t.door_line};
    t.doc.path = "/tmp/saved-meanwhile.dxf";
    ASSERT_TRUE(t.doc.close_block_editor(false).ok());

    EXPECT_EQ(t.doc.drawing, before.drawing);
    ASSERT_EQ(t.doc.undo.size(), 1u);
    EXPECT_EQ(t.doc.undo[0].label, "Line");
    ASSERT_EQ(t.doc.redo.size(), 1u);
    EXPECT_EQ(t.doc.undo_ctl.mode, UndoControl::One);
    EXPECT_EQ(t.doc.layout, before.layout);
    EXPECT_EQ(t.doc.views, before.views);
    EXPECT_EQ(t.doc.previous_views, before.previous_views);
    // The selection is not restored as such: {ref2}, selected at opening, becomes the previous
    // selection and displaces {ref1}. The editor's selection of `door_line` is dropped.
    EXPECT_TRUE(t.doc.selection.empty());
    EXPECT_EQ(t.doc.previous_selection, std::vector<Handle>{t.ref2});
    // What belongs to the document's file is not taken from the record.
    EXPECT_EQ(t.doc.path, std::optional<std::string>("/tmp/saved-meanwhile.dxf"));
    EXPECT_EQ(t.doc.id, before.id);
    // The revision moves on even though the drawing is the same as before, so a comparison of
    // revisions still notices the change.
    EXPECT_GT(t.doc.revision, before.revision);
}

TEST(BlockEditNew, ANewBlockAppearsOnlyWhenSaved) {
    Doc t;
    const auto original = t.doc.drawing;
    ASSERT_TRUE(t.doc.open_block_editor("Window", true).ok());
    EXPECT_EQ(t.doc.block_edit->block_name, "Window");
    EXPECT_TRUE(t.doc.drawing->model.empty());
    // While it is being edited, the new block is not in the editing drawing's table either.
    EXPECT_EQ(t.doc.drawing->block("Window"), nullptr);
    ASSERT_TRUE(t.doc.close_block_editor(false).ok());
    EXPECT_EQ(t.doc.drawing, original);
    EXPECT_EQ(t.doc.drawing->block("Window"), nullptr);

    ASSERT_TRUE(t.doc.open_block_editor("Window", true).ok());
    const Handle h = t.put(circle({2, 2}, 1));
    ASSERT_TRUE(t.doc.save_block_editor(std::nullopt).ok());
    // The block was saved just before, so closing without saving keeps it.
    ASSERT_TRUE(t.doc.close_block_editor(false).ok());
    const Block& made = t.block(*t.doc.drawing, "Window");
    EXPECT_EQ(made.name, "Window");
    EXPECT_FALSE(made.anonymous);
    // A new block is based at the origin, so its entities are stored at the coordinates they were
    // drawn at.
    EXPECT_EQ(made.base, (zendral_geom::Vec3{0, 0, 0}));
    ASSERT_EQ(made.entities.size(), 1u);
    EXPECT_NE(made.entities.get(h), nullptr);
}

TEST(BlockEditCurrentDrawing, TheDocumentItselfUnderAnySpelling) {
    Doc t;
    const auto original = t.doc.drawing;
    // Surrounding blanks and letter case don't matter; the record takes the fixed spelling.
    ASSERT_TRUE(t.doc.open_block_editor("  <current DRAWING> ", false).ok());
    const BlockEdit& edit = *t.doc.block_edit;
    EXPECT_EQ(edit.block_name, "<Current Drawing>");
    EXPECT_TRUE(edit.current_drawing);
    // No editing drawing is built here: the document's own drawing is shown, and as no block lies
    // behind it, there are no stored entities.
    EXPECT_EQ(t.doc.drawing, original);
    EXPECT_TRUE(edit.stored.empty());

    const Handle added = t.put(circle({0, 0}, 1));
    // DOOR exists and could be replaced, but not by the document itself; the refusal leaves the
    // record alone.
    EXPECT_EQ(error_text(t.doc.save_block_editor("DOOR")),
              "The current drawing can't be saved as a block from the Block Editor; use WBLOCK "
              "or BLOCK.");
    EXPECT_EQ(t.doc.block_edit->saved->drawing, original);
    ASSERT_TRUE(t.doc.close_block_editor(true).ok());
    // The entity keeps its handle, as the edited drawing becomes the document's drawing directly.
    EXPECT_NE(t.doc.drawing->entity(added), nullptr);
    EXPECT_EQ(t.doc.drawing->model.size(), original->model.size() + 1);
    ASSERT_EQ(t.doc.undo.size(), 1u);
    EXPECT_EQ(t.doc.undo[0].drawing, original);
}

TEST(BlockEditRecovery, TheDocumentWithTheBlockAsCurrentlyEdited) {
    Doc t;
    EXPECT_EQ(t.doc.recovery_drawing(), t.doc.drawing);
    const auto original = t.doc.drawing;
    ASSERT_TRUE(t.doc.open_block_editor("DOOR", false).ok());
    // Without unsaved edits there is nothing to compose, so this is the document's drawing itself,
    // not the editing one on screen.
    EXPECT_EQ(t.doc.recovery_drawing(), original);

    t.put(circle({0, 0}, 1));
    const auto shown = t.doc.drawing;
    const auto written = t.doc.recovery_drawing();
    // Composing must be free of side effects: the editor still shows the same drawing, and the
    // record checked below is neither saved to nor given a step.
    EXPECT_EQ(t.doc.drawing, shown);
    EXPECT_EQ(t.block(*written, "DOOR").entities.size(), 3u);
    EXPECT_EQ(written->model.size(), original->model.size());
    EXPECT_EQ(t.doc.block_edit->saved->drawing, original);

    // A block that cannot be composed writes the document as saved.
    t.put(reference("DOOR", {0, 0}));
    // DOOR now contains itself, which a save would refuse; the result falls back to the last saved
    // document and loses the unsaved circle too.
    EXPECT_EQ(t.doc.recovery_drawing(), original);
}

TEST(BlockEditHelpers, MovedAndReferences) {
    EntityStore store;
    store.push({Handle{0x20}, {}, reference("A", {1, 1})});
    store.push({Handle{0x21}, {}, line({0, 0}, {1, 0})});
    store.push({Handle{0x22}, {}, reference("B", {0, 0})});
    store.push({Handle{0x23}, {}, reference("A", {2, 2})});
    // Names come in store order and repeat once per reference; a caller that wants each block once
    // has to drop the duplicates.
    EXPECT_EQ(blockedit::refers_to(store), (std::vector<std::string>{"A", "B", "A"}));

    const EntityStore out = blockedit::moved(store, Mat3::translate(Vec2{10, -1}));
    ASSERT_EQ(out.size(), 4u);
    // Moving must keep handles and order, as saving matches entities to the stored ones by handle.
    EXPECT_EQ(out.handles(), store.handles());
    EXPECT_EQ((*out.get(Handle{0x21}))->kind, line({10, -1}, {11, -1}));
    // A reference moves by its insertion point: (2, 2) shifted by (10, -1) gives (12, 1).
    EXPECT_EQ((*out.get(Handle{0x23}))->kind, reference("A", {12, 1}));
    EXPECT_EQ((*store.get(Handle{0x21}))->kind, line({0, 0}, {1, 0})); // the source stays
}

TEST(BlockEditHelpers, DynamicBlockData) {
    using zendral_model::Foreign;
    using zendral_model::ForeignExtra;
    using zendral_model::ForeignObject;
    using zendral_model::RawTag;
    struct Case {
        const char* asked;
        bool dictionary;
        const char* entry;
        bool expected;
    };
    // Just the first case has all it takes: the asked record, a dictionary named by it, and the
    // right entry. Letter case is ignored for block name and entry alike, and each other case
    // breaks one condition.
    const Case cases[] = {
        {"gate", true, "acad_enhancedblock", true},
        {"*Model_Space", true, "ACAD_ENHANCEDBLOCK", false}, // another record
        {"GATE", false, "ACAD_ENHANCEDBLOCK", false},         // no dictionary named
        {"GATE", true, "ACAD_XREC_ROUNDTRIP", false},
    };
    for (const Case& c : cases) {
        Drawing d = Drawing::bare();
        auto foreign = std::make_shared<Foreign>();
        ForeignExtra extra;
        // The handle ties the record to the dictionary object pushed below. Without it the object
        // is still there, but the record does not lead to it.
        if (c.dictionary) extra.xdictionary = Handle{0x80};
        foreign->by_name[{"BLOCK_RECORD", "GATE"}] = extra;
        // The entry points to handle 81, for which no object is added, so the entry's name alone
        // has to decide.
        foreign->objects.push_back(
            ForeignObject{"DICTIONARY", {{3, c.entry}, {360, "81"}}, Handle{0x80}});
        d.foreign = foreign;
        EXPECT_EQ(blockedit::has_dynamic_data(d, c.asked), c.expected) << c.asked << " " << c.entry;
    }
}

} // namespace
} // namespace zendral_engine::blockedit_test
