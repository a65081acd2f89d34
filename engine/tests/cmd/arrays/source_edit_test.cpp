// Editing an array's source in place: the copies placed over a chosen item,
// what counts as edited when ARRAYCLOSE saves or discards, the refusals while
// an edit is open, the typed ARRAYCLOSE, and undo and redo carrying the edit.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "array_source_fixture.hpp"
#include "cmd/arrays/source_edit.hpp"
#include "zendral_engine/cmd/arrays/edit.hpp"

namespace {

using namespace zendral_engine::array_source_test;
using json = nlohmann::json;
namespace ed = zendral_engine::cmd::array::edit;

// Checks array source editing by running open_source, the arrayedit and arrayclose commands and
// undo on a fresh ArraySheet, then looking at what the array draws. Opening places copies of the
// source as ordinary objects and records the edit in the drawing; move, line and erase then change
// the model; arrayclose either builds a new source from the result or drops it. Because the record
// is part of the drawing, open_edit reads it from there and undo and redo restore it with the
// copies. Expected positions come from the fixture's default array, three columns 10 apart and two
// rows 20 apart, except in the polar test.
constexpr const char* kSrcTestOpened =
    "Edit the source objects, then enter ARRAYCLOSE to save or discard the changes.";
// Shared by refuse_while_editing, open_source and both forms of ARRAYEDIT, so the tests also hold
// these to one wording.
constexpr const char* kSrcTestRefused =
    "An array's source objects are being edited; enter ARRAYCLOSE first.";
constexpr const char* kSrcTestNoEdit = "No array is being edited.";
constexpr const char* kSrcTestClosePrompt = "ARRAYCLOSE Save changes to array? [Yes/No] <Yes>:";

// The copy of the line among the placed copies.
Handle srcedit_line_copy(const ArraySheet& t, const std::vector<Handle>& copies) {
    // Finds the line by its kind, so callers need not know the order of the copies. The result is
    // a default Handle when no copy is a line.
    for (Handle h : copies)
        if (t.kind<Line>(h)) return h;
    return Handle{};
}

TEST(ArraySourceEdit, CopiesArePlacedWhereTheChosenItemDrawsTheSource) {
    struct Case {
        std::uint32_t i, j, level;
        // Item offset for the default array: {2, 1, 0} is column 2 and row 1, so the source origin
        // lands at (2 * 10, 1 * 20) = (20, 20).
        Vec2 line_start; // where the copy of the line starts
    };
    const Case cases[] = {
        {0, 0, 0, {0, 0}},
        {1, 0, 0, {10, 0}},
        {2, 1, 0, {20, 20}},
    };
    // Each case needs its own sheet, since a second open_source on the same one would be refused
    // while the first edit is open.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << "," << c.j << "," << c.level);
        ArraySheet t;
        const std::string source = t.source_name();
        auto copies = ed::open_source(t.s, t.array, c.i, c.j, c.level);
        ASSERT_TRUE(copies.ok()) << copies.error().text();
        // Stops the case here if the count is wrong, because the checks below index both copies:
        // the line first, then the circle, as in the source.
        ASSERT_EQ(copies->size(), 2u);
        EXPECT_TRUE(near(t.ends((*copies)[0]).first, c.line_start));
        EXPECT_TRUE(near(t.ends((*copies)[0]).second, c.line_start + Vec2{4, 0}));
        const auto* circle = t.kind<Circle>((*copies)[1]);
        ASSERT_NE(circle, nullptr);
        // The circle's centre lies (2, 1) from the start of the line, so item {2, 1, 0} has it at
        // (22, 21).
        EXPECT_TRUE(near(circle->center.xy(), c.line_start + Vec2{2, 1}));
        EXPECT_EQ(t.s.selection(), *copies);
        EXPECT_TRUE(t.said(kSrcTestOpened));

        const auto open = ed::open_edit(t.drawing());
        ASSERT_TRUE(open.has_value());
        // The edit is recorded under the array's own block, not under the block that holds its
        // source objects.
        EXPECT_EQ(open->block, t.array_block()->name);
        EXPECT_EQ(open->edit.copies, *copies);
        EXPECT_EQ(open->edit.array, t.array);
        // The mark is taken after the copies have their handles. Objects made later get handles
        // from this value up, which tells additions made during the edit from objects that were
        // there before.
        EXPECT_EQ(open->edit.opened.next, t.drawing().next_handle);
        EXPECT_EQ((std::vector<std::uint32_t>{open->edit.i, open->edit.j, open->edit.level}),
                  (std::vector<std::uint32_t>{c.i, c.j, c.level}));
        // The array itself is not changed by opening.
        EXPECT_EQ(t.source_name(), source);
        EXPECT_EQ(t.drawn_lines(), array_source_lines());
    }
}

TEST(ArraySourceEdit, AnItemBeyondTheCountsIsRefusedAndNothingChanges) {
    // Indices count from zero, so the 3 by 2 array with one level ends at {2, 1, 0}. Each address
    // here is one past the end in a single direction.
    const std::uint32_t addresses[][3] = {{3, 0, 0}, {0, 2, 0}, {0, 0, 1}};
    for (const auto& a : addresses) {
        ArraySheet t;
        const auto before = t.s.docs[t.s.current].drawing;
        auto r = ed::open_source(t.s, t.array, a[0], a[1], a[2]);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "The array has no such item.");
        // Comparing the whole drawing shows that the refusal comes before any copy is placed or
        // any handle is used up.
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
        EXPECT_FALSE(t.editing());
    }
    // Not an array at all.
    ArraySheet t;
    // The line does exist in the drawing, so the refusal below is about what the object is, not
    // about an unknown handle.
    const Handle plain = t.line({50, 50}, {60, 50});
    auto r = ed::open_source(t.s, plain, 0, 0, 0);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "The object is not an associative array.");
}

TEST(ArraySourceEdit, WhileAnEditIsOpenOnlyArrayeditIsRefused) {
    ArraySheet t;
    ASSERT_TRUE(ed::open_source(t.s, t.array, 0, 0, 0).ok());
    EXPECT_EQ(ed::refuse_while_editing(t.s).error().text(), kSrcTestRefused);
    // Another item of the same array is refused as well: there can be one open edit, not one for
    // each item.
    EXPECT_EQ(ed::open_source(t.s, t.array, 1, 0, 0).error().text(), kSrcTestRefused);
    // Refused both with a parameter to change and, on the next line, with none, so the open edit
    // is checked whatever the arguments ask for.
    EXPECT_EQ(t.run("arrayedit", {{"handle", t.array.hex()}, {"cols", 5}}), kSrcTestRefused);
    EXPECT_EQ(t.run("arrayedit", {{"handle", t.array.hex()}}), kSrcTestRefused);
    // Typed, before anything is asked.
    t.type({"arrayedit"});
    EXPECT_TRUE(t.said(kSrcTestRefused));
    // The command has ended. Had it been refused later, the prompt would still be one of
    // ARRAYEDIT's questions.
    EXPECT_EQ(t.h.prompt(), "Command:");
    // Other commands work as ever.
    EXPECT_EQ(t.run("line", {{"points", {{0, 50}, {5, 50}}}}), "");
    EXPECT_TRUE(t.editing());
}

TEST(ArraySourceEdit, ClosingWithoutAnOpenEditIsRefused) {
    ArraySheet t;
    // With no edit open the guard succeeds, while arrayclose, which needs an edit, fails below.
    EXPECT_TRUE(ed::refuse_while_editing(t.s).ok());
    EXPECT_EQ(t.run("arrayclose", json::object()), kSrcTestNoEdit);
    t.type({"arrayclose"});
    // The refusal comes before the Yes or No question, so the prompt is back at once.
    EXPECT_TRUE(t.said(kSrcTestNoEdit));
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(ArraySourceEdit, SavingMakesTheEditedObjectsTheSourceOfEveryItem) {
    ArraySheet t;
    // Both names are kept because a save replaces the source block and the array's block; the
    // checks below look the old ones up again.
    const std::string old_source = t.source_name();
    const std::string old_block = t.array_block()->name;
    // The edit is opened at item [1, 1, 0], drawn at (10, 20).
    auto copies = ed::open_source(t.s, t.array, 1, 1, 0);
    ASSERT_TRUE(copies.ok());
    const Handle moved = srcedit_line_copy(t, *copies);
    EXPECT_EQ(t.run("move", {{"handles", {moved.hex()}}, {"delta", {0, 1}}}), "");
    // A line drawn during the edit joins the source.
    EXPECT_EQ(t.run("line", {{"points", {{10, 25}, {11, 25}}}}), "");
    // One drawn in a layout does not.
    const Handle elsewhere = t.line({0, 0}, {1, 1}, Space::paper("Layout1"));

    const json saved = t.result("arrayclose", json::object());
    EXPECT_EQ(saved, (json{{"saved", true}}));
    EXPECT_FALSE(t.editing());
    EXPECT_TRUE(t.s.selection().empty());

    // Every item draws the moved line, the circle and the new line.
    std::vector<std::vector<double>> lines = array_source_lines(1.0);
    // The new line starts at (10, 25) while the edited item is at (10, 20), so it is stored at (0,
    // 5). Item [2, 1, 0] therefore draws it from (20, 25) to (21, 25).
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            lines.push_back({10.0 * i, 20.0 * j + 5, 10.0 * i + 1, 20.0 * j + 5});
    // The six added lines went in at the end, and the comparison with drawn_lines depends on
    // order.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(t.drawn_lines(), lines);
    // Six items of three objects: the moved line, the circle and the new line.
    EXPECT_EQ(t.drawn().size(), 18u);
    // The new source holds them measured from the old base point.
    const auto* source = t.drawing().block(t.source_name());
    ASSERT_NE(source, nullptr);
    ASSERT_EQ((*source)->entities.size(), 3u);
    EXPECT_NE(t.source_name(), old_source);
    // Neither replaced block may stay behind in the drawing once the array points to the new ones.
    EXPECT_EQ(t.drawing().block(old_source), nullptr);
    EXPECT_EQ(t.drawing().block(old_block), nullptr);
    // The edited objects left the drawing; the others stayed.
    for (Handle h : *copies) EXPECT_FALSE(t.exists(h));
    EXPECT_TRUE(t.exists(elsewhere));
    // The array is the one object counted, although the layout line still exists: count() does not
    // include it.
    EXPECT_EQ(t.count(), 1u);
}

// HOLDER contains a reference to the array's own block. Were the outer reference taken into the
// new source, the array would contain itself, so the save has to look through nested blocks and
// not just at the reference's own name.
TEST(ArraySourceEdit, AReferenceThatHoldsTheArrayStaysOutOfTheNewSource) {
    ArraySheet t;
    const std::string array_block = t.array_block()->name;
    auto copies = ed::open_source(t.s, t.array, 0, 0, 0);
    ASSERT_TRUE(copies.ok());
    zendral_model::Block holder = zendral_model::Block::make("HOLDER");
    zendral_model::Insert inner;
    inner.block = array_block;
    holder.entities.push({Handle{900000}, {}, EntityKind{inner}});
    t.setup().blocks["HOLDER"] = std::make_shared<zendral_model::Block>(holder);
    zendral_model::Insert outer;
    outer.block = "HOLDER";
    const Handle nest = t.add(EntityKind{outer});
    // Guards the test itself: with a handle below the mark, the reference would be left out merely
    // for being older than the edit.
    ASSERT_GE(nest.value, ed::open_edit(t.drawing())->edit.opened.next);

    EXPECT_EQ(t.result("arrayclose", json::object()), (json{{"saved", true}}));
    // Left out of the source does not mean erased; the reference stays in the drawing as an
    // ordinary object.
    EXPECT_TRUE(t.exists(nest));
    const auto* source = t.drawing().block(t.source_name());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ((*source)->entities.size(), 2u);
    EXPECT_EQ(t.drawn_lines(), array_source_lines());
}

TEST(ArraySourceEdit, DiscardingErasesTheEditedObjectsAndKeepsTheArray) {
    ArraySheet t;
    const std::string source = t.source_name();
    auto copies = ed::open_source(t.s, t.array, 0, 0, 0);
    ASSERT_TRUE(copies.ok());
    EXPECT_EQ(t.run("move", {{"handles", {(*copies)[0].hex()}}, {"delta", {0, 1}}}), "");
    EXPECT_EQ(t.run("line", {{"points", {{0, 5}, {1, 5}}}}), "");
    const Handle elsewhere = t.line({0, 0}, {1, 1}, Space::paper("Layout1"));
    (void)t.h.echoed();

    EXPECT_EQ(t.result("arrayclose", {{"save", false}}), (json{{"saved", false}}));
    EXPECT_TRUE(t.said("The changes to the array were discarded."));
    EXPECT_FALSE(t.editing());
    // The moved line, the circle and the line drawn during the edit are all gone, leaving the
    // array.
    EXPECT_EQ(t.count(), 1u);
    EXPECT_TRUE(t.exists(elsewhere));
    // Discarding keeps the very same source block, whereas a save gives the source a new name.
    EXPECT_EQ(t.source_name(), source);
    EXPECT_EQ(t.drawn_lines(), array_source_lines());
    EXPECT_TRUE(t.s.selection().empty());
}

TEST(ArraySourceEdit, OnlyABooleanSaveDiscards) {
    struct Case {
        json args;
        bool saved;
    };
    // Only an object whose `save` is the boolean false discards. A text, null, the number 0, and
    // arguments that are an array or a bare false all fall back to saving, so a malformed call
    // does not throw away work.
    const Case cases[] = {
        {json::object(), true},       {{{"save", true}}, true},    {{{"save", false}}, false},
        {{{"save", "no"}}, true},     {{{"save", nullptr}}, true}, {{{"save", 0}}, true},
        {json::array({false}), true}, {json(false), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        ArraySheet t;
        ASSERT_TRUE(ed::open_source(t.s, t.array, 0, 0, 0).ok());
        EXPECT_EQ(t.result("arrayclose", c.args), (json{{"saved", c.saved}}));
        EXPECT_FALSE(t.editing());
        // A save without changes draws the array as before.
        EXPECT_EQ(t.drawn_lines(), array_source_lines());
        EXPECT_EQ(t.count(), 1u);
    }
}

TEST(ArraySourceEdit, SavingWithNothingLeftIsRefusedUntilDiscarded) {
    ArraySheet t;
    auto copies = ed::open_source(t.s, t.array, 0, 0, 0);
    ASSERT_TRUE(copies.ok());
    json handles = json::array();
    for (Handle h : *copies) handles.push_back(h.hex());
    EXPECT_EQ(t.run("erase", {{"handles", handles}}), "");
    // An empty source would leave every item with nothing to draw, so the save fails and the edit
    // stays open for another try.
    EXPECT_EQ(t.run("arrayclose", json::object()),
              "The source would have no objects; enter ARRAYCLOSE No to discard the changes, or "
              "erase the array.");
    EXPECT_TRUE(t.editing());
    // Typed: No discards.
    t.type({"arrayclose"});
    // The question is still asked with no objects left, because No remains a valid answer.
    EXPECT_EQ(t.h.prompt(), kSrcTestClosePrompt);
    t.type({"No"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_FALSE(t.editing());
    EXPECT_EQ(t.drawn_lines(), array_source_lines());
}

TEST(ArraySourceEdit, SavingAfterTheArrayWasErasedKeepsTheEditedObjects) {
    ArraySheet t;
    auto copies = ed::open_source(t.s, t.array, 0, 0, 0);
    ASSERT_TRUE(copies.ok());
    EXPECT_EQ(t.run("erase", {{"handles", {t.array.hex()}}}), "");
    (void)t.h.echoed();
    // The call succeeds but reports false: there is no array to save into. The edit is closed all
    // the same, and the copies stay, unlike after a discard.
    EXPECT_EQ(t.result("arrayclose", json::object()), (json{{"saved", false}}));
    EXPECT_TRUE(t.said("The array no longer exists; the edited objects stay in the drawing."));
    EXPECT_FALSE(t.editing());
    for (Handle h : *copies) EXPECT_TRUE(t.exists(h));
}

TEST(ArraySourceEdit, TypedArraycloseReadsYesAndNo) {
    struct Case {
        std::vector<std::string> answer;
        bool saved;
    };
    const Case cases[] = {
        {{""}, true}, {{"y"}, true}, {{"Yes"}, true}, {{"n"}, false}, {{"No"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.front());
        ArraySheet t;
        auto copies = ed::open_source(t.s, t.array, 0, 0, 0);
        ASSERT_TRUE(copies.ok());
        EXPECT_EQ(t.run("move", {{"handles", {(*copies)[0].hex()}}, {"delta", {0, 1}}}), "");
        t.type({"arrayclose"});
        EXPECT_EQ(t.h.prompt(), kSrcTestClosePrompt);
        // An unknown word neither saves nor discards; the same question is asked again and the
        // next answer decides.
        t.type({"maybe"});
        EXPECT_TRUE(t.said("Requires Yes or No."));
        EXPECT_EQ(t.h.prompt(), kSrcTestClosePrompt);
        t.type(c.answer);
        EXPECT_EQ(t.h.prompt(), "Command:");
        EXPECT_FALSE(t.editing());
        // The argument is the shift in y from the move above: 1 when the edit was saved, 0 when it
        // was discarded.
        EXPECT_EQ(t.drawn_lines(), array_source_lines(c.saved ? 1.0 : 0.0));
    }
}

TEST(ArraySourceEdit, UndoAndRedoCarryTheOpenEdit) {
    ArraySheet t;
    // Opened through the typed ARRAYEDIT: Source, then a pick on item [1, 0, 0].
    t.s.set_selection({t.array});
    t.type({"arrayedit", "s"});
    // The pick chooses the item: (12, 0) lies on the line that item [1, 0, 0] draws from (10, 0)
    // to (14, 0).
    ASSERT_TRUE(t.h.click({12, 0}).ok());
    EXPECT_EQ(t.h.prompt(), "Command:");
    ASSERT_TRUE(t.editing());
    // Copied out now, since the undo below removes the record these handles are read from.
    const std::vector<Handle> copies = ed::open_edit(t.drawing())->edit.copies;
    EXPECT_TRUE(t.exists(copies.front()));

    // One undo takes back both the record and the copies, so opening is a single step.
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_FALSE(t.editing());
    EXPECT_FALSE(t.exists(copies.front()));
    EXPECT_TRUE(ed::refuse_while_editing(t.s).ok());
    ASSERT_TRUE(t.s.redo().ok());
    EXPECT_TRUE(t.editing());
    EXPECT_TRUE(t.exists(copies.front()));

    // A save is one step too: undone, the edit is open again as it was.
    EXPECT_EQ(t.run("move", {{"handles", {srcedit_line_copy(t, copies).hex()}}, {"delta", {0, 1}}}),
              "");
    EXPECT_EQ(t.result("arrayclose", json::object()), (json{{"saved", true}}));
    EXPECT_EQ(t.drawn_lines(), array_source_lines(1.0));
    // Takes back the save but not the move before it: the array draws its old source while the
    // moved copies are open for editing again.
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_TRUE(t.editing());
    EXPECT_EQ(t.drawn_lines(), array_source_lines());
    ASSERT_TRUE(t.s.redo().ok());
    EXPECT_FALSE(t.editing());
    EXPECT_EQ(t.drawn_lines(), array_source_lines(1.0));
}

TEST(ArraySourceEdit, ASaveOverMaxarrayClosesTheEditAndKeepsTheObjects) {
    ArraySheet t;
    auto copies = ed::open_source(t.s, t.array, 0, 0, 0);
    ASSERT_TRUE(copies.ok());
    EXPECT_EQ(t.run("line", {{"points", {{0, 5}, {1, 5}}}}), "");
    // Six items of three objects each are more than the limit.
    t.s.settings.maxarray = 17;
    // The limit counts objects, not items: two per item would make 12 and pass, but the added line
    // makes it 6 * 3 = 18, over 17.
    t.type({"arrayclose", "y"});
    EXPECT_TRUE(t.said("The array would create 18 objects; the limit is 17 (MAXARRAY). Use fewer "
                       "items or select fewer objects."));
    t.h.escape();
    // Here the failed save ends the edit, unlike a save with nothing left, which keeps it open.
    EXPECT_FALSE(t.editing());
    for (Handle h : *copies) EXPECT_TRUE(t.exists(h));
    // The array, its two copies and the added line.
    EXPECT_EQ(t.count(), 4u);
    EXPECT_EQ(t.drawn_lines(), array_source_lines());
}

// Four items over 360 degrees stand a quarter turn apart, so a copy placed at item 1 is rotated
// and the save has to turn it back before storing it.
TEST(ArraySourceEdit, ARotatingPolarArrayShowsTheEditTurnedAtEveryItem) {
    ArraySheet t(zendral_model::PolarArray{{-10, 0}, 4, 360, true});
    const std::string old_source = t.source_name();
    auto copies = ed::open_source(t.s, t.array, 1, 0, 0);
    ASSERT_TRUE(copies.ok());
    // Item 1 is turned a quarter about (-10, 0): the line runs from (-10, 10)
    // up to (-10, 14).
    const Handle line = srcedit_line_copy(t, *copies);
    EXPECT_TRUE(near(t.ends(line).first, {-10, 10}));
    EXPECT_TRUE(near(t.ends(line).second, {-10, 14}));
    // Moved one unit along its own direction, that is 1 in +y here.
    EXPECT_EQ(t.run("move", {{"handles", {line.hex()}}, {"delta", {0, 1}}}), "");
    EXPECT_EQ(t.result("arrayclose", json::object()), (json{{"saved", true}}));
    EXPECT_EQ(t.drawing().block(old_source), nullptr);
    // Every item draws the line one unit further along its turned direction.
    std::vector<std::vector<double>> expected = {
        {1, 0, 5, 0}, {-10, 11, -10, 15}, {-21, 0, -25, 0}, {-10, -11, -10, -15}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(t.drawn_lines(), expected);
}

} // namespace
