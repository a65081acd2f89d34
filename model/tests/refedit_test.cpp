/*
 * Checks what a drawing gives back while a block is being edited in place. The fixture builds a
 * drawing with such an edit under way; the tests then either ask committed() for the drawing as it
 * stands without the edit, or end the edit with end_refedit_discard(). Both have to drop the
 * temporary objects, give the reference its visibility back and keep the drawing's own objects,
 * but committed() must leave its source as it was, while a discard changes the drawing it is
 * called on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_model;

// A line one unit long on the x axis whose start tells entities apart: line(10.0) runs from (10,
// 0) to (11, 0).
EntityKind line(double x) {
    return EntityKind{Line{{x, 0.0, 0.0}, {x + 1.0, 0.0, 0.0}}};
}

// A drawing in the middle of an in-place edit of block "B" through a
// reference: two working copies of block entities, one object of the drawing
// taken into the working set and changed, two faded context copies, and the
// reference hidden.
struct Editing {
    Drawing d = Drawing::bare();
    Handle reference, own, work1, work2, fade1, fade2, bystander;

    // The objects are added before the record is filled, because the record refers to them by the
    // handles that add() returns. All seven go into the one space given.
    explicit Editing(Space where = Space::model(), bool was_visible = true) {
        auto block = std::make_shared<Block>(Block::make("B"));
        // Each block entity starts at the x of its own handle, so the copy work1, made with
        // line(10.0), has the shape of block entity 10.
        for (std::uint64_t h : {10, 11, 12, 13})
            block->entities.push(Entity{Handle{h}, Common{}, line(static_cast<double>(h))});
        d.blocks["B"] = block;

        Common ref_common;
        ref_common.visible = false; // hidden while the edit runs
        Insert ins;
        ins.block = "B";
        reference = *d.add(where, ref_common, EntityKind{ins});
        own = *d.add(where, Common{}, line(1.0));
        bystander = *d.add(where, Common{}, line(2.0));
        work1 = *d.add(where, Common{}, line(10.0));
        work2 = *d.add(where, Common{}, line(11.0));
        fade1 = *d.add(where, Common{}, line(12.0));
        fade2 = *d.add(where, Common{}, line(13.0));
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(d.modify_entity(own, [](Entity& e) { e.common.layer = "Edited"; }).ok());

        RefEdit edit;
        edit.block = "B";
        // Block handle first, drawing handle second; own has no counterpart in the block, hence
        // nullopt. The faded pairs below run the other way round.
        edit.working = {{Handle{10}, work1}, {std::nullopt, own}, {Handle{11}, work2}};
        edit.faded = {{fade1, Handle{12}}, {fade2, Handle{13}}};
        // Differs on purpose from the block's own entity 10, which is line(10.0), so writing this
        // one into the block would show.
        edit.kept = {Entity{Handle{10}, Common{}, line(100.0)}};
        edit.space = where;
        edit.insert = reference;
        edit.xform = zendral_geom::Mat3::translate({5.0, 5.0});
        edit.was_visible = was_visible;
        d.refedit = edit;
    }

    // Leaves out own: it is in the working set too, but it belongs to the drawing and has to
    // outlast the edit.
    std::vector<Handle> temporaries() const { return {work1, work2, fade1, fade2}; }
};

TEST(RefEdit, CommittedWithoutAnEditIsTheDrawingItself) {
    Drawing d = Drawing::bare();
    ASSERT_TRUE(d.add(Space::model(), Common{}, line(0.0)).ok());
    const Committed c = d.committed();
    EXPECT_FALSE(c.is_copy());
    // With no edit running the result refers to d itself, so d must outlive it.
    EXPECT_EQ(&c.get(), &d);
    EXPECT_EQ(&*c, &d);
}

TEST(RefEdit, CommittedDuringAnEditLeavesTheTemporaryObjectsOut) {
    const Editing ed;
    const Drawing& d = ed.d;
    const Committed c = d.committed();
    ASSERT_TRUE(c.is_copy());

    for (Handle h : ed.temporaries()) EXPECT_EQ(c->entity(h), nullptr) << h.debug();
    EXPECT_TRUE((*c->entity(ed.reference))->common.visible);
    EXPECT_FALSE(c->refedit);
    // The object of the drawing stays, with the change made during the edit.
    EXPECT_EQ((*c->entity(ed.own))->common.layer, "Edited");
    EXPECT_NE(c->entity(ed.bystander), nullptr);
    // The block and the counter are those of the drawing.
    EXPECT_EQ(c->blocks.at("B").get(), d.blocks.at("B").get());
    EXPECT_EQ(c->next_handle, d.next_handle);

    // The drawing it was taken from still has everything.
    for (Handle h : ed.temporaries()) EXPECT_NE(d.entity(h), nullptr) << h.debug();
    EXPECT_FALSE((*d.entity(ed.reference))->common.visible);
    ASSERT_TRUE(d.refedit);
    EXPECT_EQ(d.refedit->working.size(), 3u);
    // Seven are the reference, own, bystander and the four temporaries; without the temporaries
    // three are left.
    EXPECT_EQ(d.model.size(), 7u);
    EXPECT_EQ(c->model.size(), 3u);
}

TEST(RefEdit, DiscardRestoresTheEarlierVisibility) {
    for (bool was_visible : {true, false}) {
        Editing ed(Space::model(), was_visible);
        // A copy, because the discard clears the record in the drawing.
        const RefEdit edit = *ed.d.refedit;
        ed.d.end_refedit_discard(edit);
        EXPECT_EQ((*ed.d.entity(ed.reference))->common.visible, was_visible);
        EXPECT_FALSE(ed.d.refedit);
        for (Handle h : ed.temporaries()) EXPECT_EQ(ed.d.entity(h), nullptr);
    }
}

TEST(RefEdit, DiscardTakesTheDrawingsOwnRecord) {
    Editing ed;
    ed.d.end_refedit_discard(*ed.d.refedit); // cleared only after it was used
    EXPECT_FALSE(ed.d.refedit);
    EXPECT_TRUE((*ed.d.entity(ed.reference))->common.visible);
    EXPECT_EQ(ed.d.model.size(), 3u);
}

TEST(RefEdit, DiscardPassesOverObjectsAlreadyGone) {
    Editing ed;
    ASSERT_NE(ed.d.remove_entity(ed.work2), nullptr); // erased during the edit
    ASSERT_NE(ed.d.remove_entity(ed.fade1), nullptr);
    const RefEdit edit = *ed.d.refedit;
    ed.d.end_refedit_discard(edit);
    for (Handle h : ed.temporaries()) EXPECT_EQ(ed.d.entity(h), nullptr);
    EXPECT_TRUE((*ed.d.entity(ed.reference))->common.visible);
    EXPECT_NE(ed.d.entity(ed.own), nullptr);

    // An erased reference is passed over too.
    Editing gone;
    ASSERT_NE(gone.d.remove_entity(gone.reference), nullptr);
    const RefEdit edit2 = *gone.d.refedit;
    gone.d.end_refedit_discard(edit2);
    EXPECT_EQ(gone.d.entity(gone.reference), nullptr);
    // Of the seven objects only own and bystander are left: the reference was erased and the four
    // temporaries went with the discard.
    EXPECT_EQ(gone.d.model.size(), 2u);
    EXPECT_FALSE(gone.d.refedit);
}

TEST(RefEdit, DiscardLeavesTheBlockAlone) {
    Editing ed;
    // Compared by address later: the discard must keep this very block, not put an equal one in
    // its place.
    const Block* before = ed.d.blocks.at("B").get();
    const RefEdit edit = *ed.d.refedit;
    ed.d.end_refedit_discard(edit);
    EXPECT_EQ(ed.d.blocks.at("B").get(), before);
    EXPECT_EQ(before->entities.size(), 4u);
    EXPECT_EQ((*before->entities.get(Handle{10}))->kind, line(10.0));
}

TEST(RefEdit, AReferenceInALayoutGetsItsVisibilityBackThere) {
    Editing ed(Space::paper("Layout2"));
    const Committed c = ed.d.committed();
    ASSERT_TRUE(c.is_copy());
    EXPECT_EQ(c->space_of(ed.reference), Space::paper("Layout2"));
    EXPECT_TRUE((*c->entity(ed.reference))->common.visible);
    // The fixture put everything into this layout, so the reference, own and bystander remain
    // here.
    EXPECT_EQ(c->layouts[1].entities.size(), 3u);
    for (Handle h : ed.temporaries()) EXPECT_EQ(c->entity(h), nullptr);
    EXPECT_FALSE((*ed.d.entity(ed.reference))->common.visible);
}

TEST(RefEdit, DiscardWithTheRecordOfTheDrawingItWasCopiedFrom) {
    const Editing ed;
    Drawing copy = ed.d;
    // With no record of its own, the copy can only be cleaned up from the one passed in.
    copy.refedit.reset(); // the copy lost its own record
    copy.end_refedit_discard(*ed.d.refedit);
    for (Handle h : ed.temporaries()) EXPECT_EQ(copy.entity(h), nullptr);
    EXPECT_TRUE((*copy.entity(ed.reference))->common.visible);
    for (Handle h : ed.temporaries()) EXPECT_NE(ed.d.entity(h), nullptr);
}

TEST(RefEdit, CopyOfTheRecordSharesNothing) {
    const Editing ed;
    RefEdit copy = *ed.d.refedit;
    EXPECT_EQ(copy, *ed.d.refedit);
    copy.kept[0].common.layer = "X";
    copy.working.pop_back();
    copy.block = "C";
    EXPECT_EQ(ed.d.refedit->kept[0].common.layer, "0");
    EXPECT_EQ(ed.d.refedit->working.size(), 3u);
    EXPECT_EQ(ed.d.refedit->block, "B");
}

TEST(RefEdit, LayersTheEditMadeGoWhileNothingOfTheDrawingIsOnThem) {
    Editing ed;
    for (const char* name : {"Faded", "Drawn", "Current", "Edited"}) ed.d.ensure_layer(name);
    ed.d.refedit->made_layers = {"Faded", "Drawn", "Current", "Edited"};
    // The layer is named in another case, and its only user among the drawing's objects is a
    // temporary, so it does not keep the layer.
    ASSERT_TRUE(ed.d.modify_entity(ed.fade1, [](Entity& e) { e.common.layer = "FADED"; }).ok());
    // Drawn on during the edit, current now, and on the object that stays.
    Common drawn;
    drawn.layer = "Drawn";
    // An object in a paper space keeps its layer just as one in the model would.
    ASSERT_TRUE(ed.d.add(Space::paper("Layout1"), drawn, line(3.0)).ok());
    // Written in lower case, yet it still has to keep the layer "Current".
    ed.d.header.set_str("CLAYER", "current");

    const Committed c = ed.d.committed();
    EXPECT_EQ(c->layer("Faded"), nullptr);
    for (const char* kept : {"Drawn", "Current", "Edited", "0"})
        EXPECT_NE(c->layer(kept), nullptr) << kept;
    EXPECT_NE(ed.d.layer("Faded"), nullptr) << "the drawing itself keeps them";

    // A block entity on the layer does not keep it: the drawing lacked it.
    auto b = std::make_shared<Block>(*ed.d.blocks.at("B"));
    b->entities.modify(Handle{12}, [](Entity& e) { e.common.layer = "Faded"; });
    ed.d.blocks["B"] = b;
    Drawing discarded = ed.d;
    // Taken before the discard clears it, as drop_made_layers() needs the list of layers
    // afterwards. By then fade1 is gone and no longer on the layer.
    const RefEdit edit = *discarded.refedit;
    discarded.end_refedit_discard(edit);
    drop_made_layers(discarded, edit);
    EXPECT_EQ(discarded.layer("Faded"), nullptr);
}

} // namespace
