// The typed INSERT: the block-name prompt (names, ?, Enter for the last
// block, "*NAME"), the options before the insertion point, the scale and
// rotation prompts with their defaults, corners and errors, the attribute
// prompts, and what is drawn at the cursor on the way.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/blocks/insert.hpp"
#include "insert_fixture.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_engine::insert_test;
using zendral_engine::edit_test::near;
using zendral_model::HVal;

constexpr double kQuarter = std::numbers::pi / 2;

// Adds two blocks to "Door". "Window" has no attributes and its base at the origin, so its scripts
// end at the rotation prompt and its insertion point is easy to work out. "*U7" is there for the
// `?` list, which must leave it out.
struct InsertTypedSheet : InsertSheet {
    InsertTypedSheet() {
        door();
        block("Window", {}, {zendral_engine::edit_test::line_kind({0, 0}, {4, 0})});
        block("*U7", {}, {zendral_engine::edit_test::line_kind({0, 0}, {1, 0})});
    }
    // The reference that ended the command: the last entity of model space.
    Insert placed() const {
        // Reads the top of the draw order. If that is not a reference, the test is marked as
        // failed but goes on with an empty `Insert`, so no caller has to check for null.
        const auto handles = drawing().model.handles();
        const auto* ref = handles.empty() ? nullptr : kind<Insert>(handles.back());
        EXPECT_NE(ref, nullptr);
        return ref ? *ref : Insert{};
    }
    // The one reference the cursor shows.
    Insert shown(Vec2 cursor) const {
        // What the cursor shows comes from the running command and is not stored in the drawing,
        // so `references` does not see it.
        const std::vector<Entity> preview = s.preview(cursor);
        EXPECT_EQ(preview.size(), 1u);
        const Insert* ref = preview.empty() ? nullptr : preview.front().kind.get<Insert>();
        return ref ? *ref : Insert{};
    }
};

TEST(InsertTyped, AsksEachQuestionInTurn) {
    InsertTypedSheet t;
    t.type({"insert"});
    EXPECT_EQ(t.h.prompt(), "INSERT Enter block name or [?]:");
    t.type({"door"});
    EXPECT_EQ(t.h.prompt(), "INSERT Specify insertion point or [Basepoint/Scale/Rotate]:");
    t.type({"5,0"});
    EXPECT_EQ(t.h.prompt(),
              "INSERT Enter X scale factor, specify opposite corner or [Corner] <1>:");
    t.type({"2"});
    EXPECT_EQ(t.h.prompt(), "INSERT Enter Y scale factor <use X scale factor>:");
    // A negative factor is an ordinary answer and mirrors the block. The z factor is not asked; it
    // takes X, hence (2, -1, 2) below.
    t.type({"-1"});
    EXPECT_EQ(t.h.prompt(), "INSERT Specify rotation angle <0>:");
    t.type({"90"});
    EXPECT_EQ(t.h.prompt(), "INSERT Door width <900>:");
    // An attribute answer is taken as a whole line: the blanks in "1 200 mm" belong to the value
    // and do not end the input.
    t.type({"1 200 mm"});
    // MAKER has no prompt of its own, so a general question stands in, still with the default from
    // the definition.
    EXPECT_EQ(t.h.prompt(), "INSERT Enter attribute value <ACME>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");

    const Insert ref = t.placed();
    EXPECT_EQ(ref.block, "Door");
    EXPECT_TRUE(near(ref.insert.xy(), {5, 0}));
    EXPECT_EQ(ref.scale, (Vec3{2, -1, 2}));
    EXPECT_NEAR(ref.rotation, kQuarter, 1e-12);
    EXPECT_EQ(InsertSheet::values(ref), (std::vector<std::string>{"WIDTH=1 200 mm", "MAKER=ACME"}));
    EXPECT_EQ(t.drawing().header.str("INSNAME", ""), "Door");
}

TEST(InsertTyped, ScriptsEndWithTheExpectedReference) {
    struct Case {
        const char* what;
        std::vector<std::string> lines; // "" is Enter
        Vec2 insert;
        Vec3 scale;
        double rotation;
    };
    // The number of empty lines follows from what is left to ask. A plain run needs three (X, Y,
    // rotation). A corner gives both factors at once: (7, -3) - (5, 0) = (2, -3), leaving the
    // rotation. Scale or Rotate before the point removes that question afterwards, even if it was
    // answered with Enter; with both set, the point itself ends the command. A base point of (4,
    // 0) put on (10, 0) stores the reference at (6, 0).
    const std::vector<Case> cases = {
        {"defaults everywhere", {"insert", "Window", "1,1", "", "", ""}, {1, 1}, {1, 1, 1}, 0},
        {"Enter at Y takes the X factor",
         {"insert", "Window", "0,0", "2.5", "", ""},
         {0, 0},
         {2.5, 2.5, 2.5},
         0},
        {"X factor in feet and inches",
         {"insert", "Window", "0,0", "1'", "2", ""},
         {0, 0},
         {12, 2, 12},
         0},
        {"Scale before the point: only the rotation follows",
         {"insert", "Window", "s", "2", "3,4", "45"},
         {3, 4},
         {2, 2, 2},
         std::numbers::pi / 4},
        {"Rotate before the point: the scale still follows",
         {"insert", "Window", "r", "90", "3,4", "3", ""},
         {3, 4},
         {3, 3, 3},
         kQuarter},
        {"Enter at the options keeps their defaults",
         {"insert", "Window", "s", "", "r", "", "3,4"},
         {3, 4},
         {1, 1, 1},
         0},
        {"a corner gives signed factors",
         {"insert", "Window", "5,0", "7,-3", ""},
         {5, 0},
         {2, -3, 2},
         0},
        {"the Corner option", {"insert", "Window", "5,0", "c", "3,2", ""}, {5, 0}, {-2, 2, -2}, 0},
        {"a rotation point",
         {"insert", "Window", "5,0", "", "", "5,9"},
         {5, 0},
         {1, 1, 1},
         kQuarter},
        {"a rotation point below turns past a half",
         {"insert", "Window", "5,0", "", "", "5,-9"},
         {5, 0},
         {1, 1, 1},
         3 * kQuarter},
        // The block's own point (4, 0) is put on the insertion point.
        {"a base point",
         {"insert", "Window", "b", "4,0", "10,0", "", "", ""},
         {6, 0},
         {1, 1, 1},
         0},
    };
    for (const Case& c : cases) {
        InsertTypedSheet t;
        t.type(c.lines);
        // The command must have ended by itself: a script one answer short would still stand at
        // one of INSERT's prompts.
        EXPECT_EQ(t.h.prompt(), "Command:") << c.what;
        const Insert ref = t.placed();
        EXPECT_EQ(ref.block, "Window") << c.what;
        EXPECT_TRUE(near(ref.insert.xy(), c.insert)) << c.what;
        EXPECT_EQ(ref.scale, c.scale) << c.what;
        // An angle given by a point is measured counterclockwise from the insertion point and kept
        // positive: straight below gives three quarters of a turn, not minus one quarter.
        EXPECT_NEAR(ref.rotation, c.rotation, 1e-12) << c.what;
    }
}

TEST(InsertTyped, RefusedAnswersAskAgain) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    };
    const std::string x_prompt =
        "INSERT Enter X scale factor, specify opposite corner or [Corner] <1>:";
    // A refusal repeats the question that was asked, so `prompt` differs by row: a bad corner goes
    // back to the X prompt when typed there, but to the corner prompt after the Corner option. A
    // corner at (5, 3) from (5, 0) would give an X factor of 0, one at (9, 0) a Y factor of 0;
    // both get the same message.
    const std::vector<Case> cases = {
        {"a zero X factor",
         {"insert", "Window", "0,0", "0"},
         "Requires a non-zero number.",
         x_prompt},
        {"a word for X",
         {"insert", "Window", "0,0", "xyz"},
         "Requires a non-zero number.",
         x_prompt},
        {"a zero Y factor",
         {"insert", "Window", "0,0", "2", "0"},
         "Requires a non-zero number.",
         "INSERT Enter Y scale factor <use X scale factor>:"},
        {"a zero uniform factor",
         {"insert", "Window", "s", "0"},
         "Requires a non-zero number.",
         "INSERT Specify scale factor for XYZ axes <1>:"},
        {"a word for the angle",
         {"insert", "Window", "0,0", "", "", "xyz"},
         "Requires an angle.",
         "INSERT Specify rotation angle <0>:"},
        {"a word for the first angle",
         {"insert", "Window", "r", "xyz"},
         "Requires an angle.",
         "INSERT Specify rotation angle <0>:"},
        {"a corner straight above",
         {"insert", "Window", "5,0", "5,3"},
         "The corner must not be level with the insertion point.",
         x_prompt},
        {"a corner level beside",
         {"insert", "Window", "5,0", "c", "9,0"},
         "The corner must not be level with the insertion point.",
         "INSERT Specify opposite corner:"},
        {"an unknown block",
         {"insert", "Gate"},
         "Block \"Gate\" not found.",
         "INSERT Enter block name or [?]:"},
    };
    for (const Case& c : cases) {
        InsertTypedSheet t;
        t.type(c.lines);
        EXPECT_TRUE(t.said(c.message)) << c.what;
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.what;
        EXPECT_TRUE(t.references().empty()) << c.what;
    }
}

TEST(InsertTyped, AfterARefusedFactorTheRunGoesOn) {
    InsertTypedSheet t;
    // The refused 0 leaves nothing behind: 3 is taken for X, -2 for Y, and Enter for the rotation.
    t.type({"insert", "Window", "0,0", "0", "3", "-2", ""});
    EXPECT_EQ(t.placed().scale, (Vec3{3, -2, 3}));
}

TEST(InsertTyped, EnterAtTheNamePromptTakesTheLastBlock) {
    InsertTypedSheet t;
    t.type({"insert", "window", "0,0", "", "", ""});
    EXPECT_EQ(t.drawing().header.str("INSNAME", ""), "Window");
    t.type({"insert"});
    EXPECT_EQ(t.h.prompt(), "INSERT Enter block name or [?] <Window>:");
    // The first empty line accepts the offered "Window"; the other three take the default factors
    // and rotation.
    t.type({"", "8,0", "", "", ""});
    ASSERT_EQ(t.references().size(), 2u);
    EXPECT_EQ(t.placed().block, "Window");
    EXPECT_TRUE(near(t.placed().insert.xy(), {8, 0}));

    // A sheet where nothing has been inserted yet has no default to take: Enter is refused like an
    // unknown name and the question comes again.
    InsertTypedSheet fresh;
    fresh.type({"insert", ""});
    EXPECT_TRUE(fresh.said("Block \"\" not found."));
    EXPECT_EQ(fresh.h.prompt(), "INSERT Enter block name or [?]:");
}

TEST(InsertTyped, QuestionMarkListsNamedBlocks) {
    InsertTypedSheet t;
    t.type({"insert", "?"});
    // "*U7" is defined as well but not listed. Asking for the list does not use up the name
    // prompt.
    EXPECT_TRUE(t.said("Defined blocks: Door, Window"));
    EXPECT_EQ(t.h.prompt(), "INSERT Enter block name or [?]:");
}

TEST(InsertTyped, StarNameExplodesWithoutAskingAttributes) {
    InsertTypedSheet t;
    // The star changes the questions: one factor for the three axes instead of X and Y, and no
    // attribute prompts, although "Door" has two attributes that are asked otherwise.
    t.type({"insert", "*Door", "10,0"});
    EXPECT_EQ(t.h.prompt(), "INSERT Specify scale factor for XYZ axes <1>:");
    t.type({"2"});
    EXPECT_EQ(t.h.prompt(), "INSERT Specify rotation angle <0>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(t.references().empty());
    // The block's line, doubled from its base (1, 0) placed at (10, 0).
    bool found = false;
    // The far end (3, 0) lies 2 from the base; doubled that is 4, so it arrives at (14, 0).
    // `found` makes sure that a line was there to compare.
    for (const zendral_model::EntityPtr& e : t.drawing().model.iter()) {
        if (const auto* l = e->kind.get<zendral_model::Line>()) {
            found = true;
            EXPECT_TRUE(near(l->a.xy(), {10, 0}));
            EXPECT_TRUE(near(l->b.xy(), {14, 0}));
        }
    }
    EXPECT_TRUE(found);
    // The block is remembered without the star, so the next default is a plain insertion.
    EXPECT_EQ(t.drawing().header.str("INSNAME", ""), "Door");
}

TEST(InsertTyped, EachAttributeIsAskedOnceInOrder) {
    InsertTypedSheet t;
    // Two definitions share the tag A, and C is constant and must not be asked. Both A questions
    // are put, each with its own prompt and default, but the answers are kept by tag, so "two"
    // replaces "one".
    t.block("Plate", {},
            {attdef("A", "First", "a0", {0, 0}), attdef("B", "", "b0", {0, 1}),
             attdef("A", "Again", "a1", {0, 2}), attdef("C", "Third", "c0", {0, 3}, true)});
    t.type({"insert", "Plate", "0,0", "", "", ""});
    EXPECT_EQ(t.h.prompt(), "INSERT First <a0>:");
    t.type({"one"});
    EXPECT_EQ(t.h.prompt(), "INSERT Enter attribute value <b0>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "INSERT Again <a1>:");
    t.type({"two"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    // The later answer for a shared tag serves both attributes.
    EXPECT_EQ(InsertSheet::values(t.placed()), (std::vector<std::string>{"A=two", "B=b0", "A=two"}));
}

TEST(InsertTyped, EnterAtEveryAttributeKeepsTheDefaults) {
    InsertTypedSheet t;
    // Five empty lines after the point: X, Y, rotation, WIDTH and MAKER.
    t.type({"insert", "Door", "0,0", "", "", "", "", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(InsertSheet::values(t.placed()),
              (std::vector<std::string>{"WIDTH=900", "MAKER=ACME"}));
}

TEST(InsertTyped, ThePreviewFollowsTheCursor) {
    InsertTypedSheet t;
    t.type({"insert"});
    // Before a block is named there is nothing to draw.
    EXPECT_TRUE(t.s.preview({1, 1}).empty());
    t.type({"Window"});
    EXPECT_TRUE(near(t.shown({7, 8}).insert.xy(), {7, 8}));

    t.type({"b"});
    // The block as it lies, so that the picked point is one of its own.
    const Insert own = t.shown({7, 8});
    EXPECT_TRUE(near(own.insert.xy(), {0, 0}));
    EXPECT_EQ(own.scale, (Vec3{1, 1, 1}));
    t.type({"4,0", "10,0"});

    // X factor: the cursor's offset, 1 while level with the point.
    const Insert stretched = t.shown({13, -2});
    EXPECT_EQ(stretched.scale, (Vec3{3, -2, 3}));
    // The base point (4, 0) of the block stays on the insertion point.
    EXPECT_TRUE(near(stretched.insert.xy(), {-2, 0}));
    // Level with the point the Y offset is 0, which can't be a factor, so the block is shown
    // unscaled.
    EXPECT_EQ(t.shown({13, 0}).scale, (Vec3{1, 1, 1}));

    // With X answered, the Y prompt shows its own default, Y equal to X, and the cursor no longer
    // matters for the scale.
    t.type({"2"});
    EXPECT_EQ(t.shown({0, 0}).scale, (Vec3{2, 2, 2}));
    t.type({""});
    // At the rotation prompt the cursor turns the block: (10, -5) is straight below (10, 0), three
    // quarters of a turn, while the answered factors stay.
    EXPECT_NEAR(t.shown({10, -5}).rotation, 3 * kQuarter, 1e-12);
    EXPECT_EQ(t.shown({10, -5}).scale, (Vec3{2, 2, 2}));
}

TEST(InsertTyped, CancelledBeforeThePointAddsNothing) {
    InsertTypedSheet t;
    t.type({"insert", "Window"});
    // Up to the insertion point the reference exists just as a preview, so cancelling has nothing
    // to take back.
    t.h.escape();
    EXPECT_TRUE(t.references().empty());
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(InsertTyped, AliasesStartTheMachine) {
    // The prompt begins with INSERT for each alias, so a typed short form can't be told apart once
    // the command runs.
    for (const char* alias : {"i", "-insert", "ddinsert"}) {
        InsertTypedSheet t;
        t.type({alias});
        EXPECT_EQ(t.h.prompt(), "INSERT Enter block name or [?]:") << alias;
    }
}

} // namespace
