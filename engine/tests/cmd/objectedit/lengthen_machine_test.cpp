// The typed LENGTHEN: measuring picks, the value prompts and their refusals,
// picks that change objects with the chosen mode, the dynamic end with its
// preview, Undo inside the command, and the whole command as one undo step.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/objectedit/lengthen.hpp"

namespace {

using namespace zendral_engine::edit_test;
using zendral_model::Arc;
using zendral_model::Vec3;

// The value has full double precision because arc ends are compared within 1e-12.
constexpr double kTypedPi = 3.141592653589793;

// A line (0,0)-(10,0), a line (0,5)-(10,5), a quarter arc of radius 2 about
// (20,0) and a point at (30,0), ready for a typed LENGTHEN.
struct LengthenTyped : EchoSheet {
    // The tests keep handles and look the objects up again after a change, so they read the state
    // of the current drawing.
    Handle low, high, arc, dot;

    // The objects lie far enough apart for a click to mean one of them. Adding them leaves no undo
    // step, which the tests that expect steps() to be 0 depend on.
    LengthenTyped() {
        low = line({0, 0}, {10, 0});
        high = line({0, 5}, {10, 5});
        arc = add(EntityKind{Arc{{20, 0, 0}, 2, 0, kTypedPi / 2}});
        dot = add(EntityKind{zendral_model::Point{{30, 0, 0}, 0}});
        (void)h.echoed();
    }
    // The handle must still name an Arc, because the pointer is dereferenced directly. Call this
    // again after a change instead of keeping the reference.
    const Arc& arc_now() const { return *kind<Arc>(arc); }
    std::size_t steps() const { return s.docs[s.current].undo.size(); }
};

// Prompts are compared as whole strings, so a change to an option's capitals or to the default in
// angle brackets shows up in these tests.
constexpr const char* kTypedMeasure =
    "LENGTHEN Select an object to measure or [DElta/Percent/Total/DYnamic] <DYnamic>:";
constexpr const char* kTypedChange = "LENGTHEN Select an object to change or [Undo]:";
constexpr const char* kTypedEndPoint = "LENGTHEN Specify new end point:";

TEST(LengthenTypedMachine, MeasuresWhatIsPickedUntilAModeIsChosen) {
    LengthenTyped t;
    // An object selected beforehand is neither measured nor changed: the command clears the
    // selection and starts by asking for a pick.
    t.s.set_selection({t.low});
    t.run({"lengthen"});
    EXPECT_TRUE(t.s.selection().empty());
    EXPECT_EQ(t.h.prompt(), kTypedMeasure);
    const auto before = t.s.docs[t.s.current].drawing;

    t.click({5, 0});
    EXPECT_TRUE(t.echoed("Current length: 10.0000"));
    // The point lies on the arc at 45 degrees, at radius 2 from (20,0). The quarter arc's length
    // is 2 times π/2, which is echoed as 3.1416.
    t.click({20 + std::sqrt(2.0), std::sqrt(2.0)});
    EXPECT_TRUE(t.echoed("Current length: 3.1416, included angle: 90"));
    t.click({30, 0});
    EXPECT_TRUE(t.echoed("Cannot measure that object."));
    // Nothing lies near (50,50). A miss has its own message, different from the one for a point
    // object, which is hit but has no length.
    t.click({50, 50});
    EXPECT_TRUE(t.echoed("*Invalid selection*"));
    EXPECT_EQ(t.h.prompt(), kTypedMeasure);
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);

    // "len" is the same command; Escape leaves nothing changed.
    t.h.escape();
    t.run({"len"});
    EXPECT_EQ(t.h.prompt(), kTypedMeasure);
    t.h.escape();
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    // Two runs that measured or were cancelled leave no undo step behind.
    EXPECT_EQ(t.steps(), 0u);
}

TEST(LengthenTypedMachine, DeltaChangesEveryPickUndoStepsBackAndTheRunIsOneStep) {
    LengthenTyped t;
    t.run({"lengthen", "de"});
    EXPECT_EQ(t.h.prompt(), "LENGTHEN Enter delta length or [Angle] <0.0000>:");
    t.run({"5"});
    EXPECT_EQ(t.h.prompt(), kTypedChange);
    // The end nearer to the pick moves. (9,0) is near (10,0), which goes to (15,0), and (1,5) is
    // near (0,5), which goes back to (-5,5).
    t.click({9, 0});
    t.click({1, 5});
    EXPECT_TRUE(near(t.ends(t.low).second, {15, 0}));
    EXPECT_TRUE(near(t.ends(t.high).first, {-5, 5}));
    // Undo inside the command takes back the latest pick alone: the high line returns to its start
    // while the low line keeps its 15.
    t.run({"u"});
    EXPECT_TRUE(near(t.ends(t.high).first, {0, 5}));
    EXPECT_TRUE(near(t.ends(t.low).second, {15, 0}));
    EXPECT_EQ(t.h.prompt(), kTypedChange);
    t.run({""});
    EXPECT_EQ(t.h.prompt(), "Command:");

    // The run made two changes and took one back, yet the document gets a single step. Undoing it
    // restores the low line in one go.
    ASSERT_EQ(t.steps(), 1u);
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Lengthen"));
    EXPECT_TRUE(near(t.ends(t.low).second, {10, 0}));
}

TEST(LengthenTypedMachine, EscapeAfterChangesLeavesTheDrawingAsItWas) {
    LengthenTyped t;
    const auto before = t.s.docs[t.s.current].drawing;
    t.run({"lengthen", "de", "5"});
    t.click({9, 0});
    t.click({1, 5});
    // This check shows that the clicks did change the drawing first. Without it the comparisons
    // after Escape would also pass if nothing had happened.
    ASSERT_TRUE(near(t.ends(t.low).second, {15, 0}));
    t.h.escape();
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.steps(), 0u);
    EXPECT_TRUE(near(t.ends(t.low).second, {10, 0}));
    EXPECT_TRUE(near(t.ends(t.high).first, {0, 5}));
}

TEST(LengthenTypedMachine, ValuesOutOfRangeAreRefusedAndThePromptRepeats) {
    struct Case {
        // The trace below reads lines[1], so a case needs at least two lines.
        std::vector<std::string> lines; // the last one is refused
        const char* message;
        const char* prompt;
    };
    // An empty line does not accept the default shown in the brackets: at the delta prompt with
    // <0.0000> it is refused like the text "abc". After a refusal the prompt comes back with its
    // default, so the refused value is not kept as the next one.
    const Case cases[] = {
        {{"lengthen", "p", "0"},
         "Requires a positive percentage.",
         "LENGTHEN Enter percentage length <100.0000>:"},
        {{"lengthen", "P", "-5"},
         "Requires a positive percentage.",
         "LENGTHEN Enter percentage length <100.0000>:"},
        {{"lengthen", "de", "abc"},
         "Requires a distance.",
         "LENGTHEN Enter delta length or [Angle] <0.0000>:"},
        {{"lengthen", "delta", ""},
         "Requires a distance.",
         "LENGTHEN Enter delta length or [Angle] <0.0000>:"},
        {{"lengthen", "t", "0"},
         "Requires a positive length.",
         "LENGTHEN Specify total length or [Angle] <1.0000>:"},
        {{"lengthen", "t", "-2"},
         "Requires a positive length.",
         "LENGTHEN Specify total length or [Angle] <1.0000>:"},
        {{"lengthen", "de", "a", "x"}, "Requires an angle.", "LENGTHEN Enter delta angle <0>:"},
        {{"lengthen", "t", "angle", ""},
         "Requires an angle.",
         "LENGTHEN Specify total angle <57>:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back() + " after " + c.lines[1]);
        LengthenTyped t;
        t.run(c.lines);
        EXPECT_TRUE(t.echoed(c.message));
        EXPECT_EQ(t.h.prompt(), c.prompt);
        // A good value goes on.
        t.run({"2"});
        // The value 2 is in range as a percentage, a delta, a total and an angle, so one answer
        // serves these cases.
        EXPECT_EQ(t.h.prompt(), kTypedChange);
    }
}

TEST(LengthenTypedMachine, EachModeChangesThePickedObject) {
    // This is the arc's end at 90 degrees, 2 above its centre (20,0), so a pick here moves the end
    // and leaves the start alone.
    const Vec2 arc_end{20, 2};
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        Vec2 pick;
        // A case sets one of these two. When the line is absent the check dereferences the arc
        // angle, so that one must then be present.
        std::optional<std::pair<Vec2, Vec2>> line; // the low line after, or
        std::optional<double> arc_end_angle;       // the arc's end angle after
    };
    // A total of 25 with the start picked gives 10 - 25 = -15 for the new start. A delta of 2 on
    // radius 2 adds 2/2 = 1 radian. Typed angles are degrees unless a unit follows: 50g is 45
    // degrees, which takes the end from π/2 to 3π/4.
    const Case cases[] = {
        {"negative delta shortens",
         {"de", "-3"},
         {9, 0},
         std::pair<Vec2, Vec2>{{0, 0}, {7, 0}},
         std::nullopt},
        {"total", {"t", "25"}, {1, 0}, std::pair<Vec2, Vec2>{{-15, 0}, {10, 0}}, std::nullopt},
        {"percent", {"p", "200"}, {9, 0}, std::pair<Vec2, Vec2>{{0, 0}, {20, 0}}, std::nullopt},
        {"delta of an arc's length", {"de", "2"}, arc_end, std::nullopt, kTypedPi / 2 + 1},
        {"delta angle", {"de", "a", "30"}, arc_end, std::nullopt, kTypedPi / 2 + kTypedPi / 6},
        {"delta angle in grads", {"de", "a", "50g"}, arc_end, std::nullopt, 3 * kTypedPi / 4},
        {"total angle", {"t", "a", "180"}, arc_end, std::nullopt, kTypedPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LengthenTyped t;
        t.run({"lengthen"});
        t.run(c.lines);
        t.click(c.pick);
        t.run({""});
        EXPECT_EQ(t.h.prompt(), "Command:");
        if (c.line) {
            EXPECT_TRUE(near(t.ends(t.low).first, c.line->first));
            EXPECT_TRUE(near(t.ends(t.low).second, c.line->second));
        } else {
            // The start is the fixed end here, so it has to stay at 0 while the end takes up the
            // whole change.
            EXPECT_NEAR(t.arc_now().start, 0, 1e-12);
            EXPECT_NEAR(t.arc_now().end, *c.arc_end_angle, 1e-12);
        }
    }
}

TEST(LengthenTypedMachine, RefusedPicksKeepTheModeAndTheChanges) {
    LengthenTyped t;
    t.run({"lengthen", "de", "a", "30"});
    t.click({20, 2});
    // The angle is copied as a number: 90 + 30 = 120 degrees, or 2π/3.
    const double swept = t.arc_now().end;
    EXPECT_NEAR(swept, 2 * kTypedPi / 3, 1e-12);
    const auto before = t.s.docs[t.s.current].drawing;

    // The three picks fail for different reasons: a line cannot take an angle, empty space holds
    // nothing, and a point is a kind that cannot be lengthened. None of them may drop the chosen
    // mode.
    t.click({5, 0});
    EXPECT_TRUE(t.echoed("Angle options apply to arcs."));
    t.click({50, 50});
    EXPECT_TRUE(t.echoed("*Invalid selection*"));
    t.click({30, 0});
    EXPECT_TRUE(t.echoed("Select a line, arc, open polyline, elliptical arc or open spline."));
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.h.prompt(), kTypedChange);

    // Still 30° a pick, and Undo walks back both changes.
    t.click({19, std::sqrt(3.0)});
    // The picks have to follow the end as it moves. It is at (19, √3) for 120 degrees, then at (20
    // - √3, 1) for 150 degrees, and the last pick brings it to 180 degrees.
    t.click({20 - std::sqrt(3.0), 1});
    EXPECT_NEAR(t.arc_now().end, kTypedPi, 1e-12);
    // Three picks changed the arc, so three undos bring the end back to 90 degrees. The refused
    // picks in between take up no undo.
    t.run({"u", "u", "u"});
    EXPECT_NEAR(t.arc_now().end, kTypedPi / 2, 1e-12);
    t.run({""});
}

TEST(LengthenTypedMachine, UndoWithNothingChangedDoesNothing) {
    LengthenTyped t;
    t.run({"lengthen", "t", "3"});
    const auto before = t.s.docs[t.s.current].drawing;
    // With no change to take back the keyword is still accepted: the command stays at the same
    // prompt with its mode, and ending it then records no step.
    t.run({"undo"});
    EXPECT_EQ(t.h.prompt(), kTypedChange);
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    t.run({""});
    EXPECT_EQ(t.steps(), 0u);
}

TEST(LengthenTypedMachine, DynamicEndsFollowAPointWithAPreview) {
    LengthenTyped t;
    // Enter at the first prompt is the dynamic mode.
    t.run({"lengthen", ""});
    EXPECT_EQ(t.h.prompt(), kTypedChange);
    // There is no preview yet, because an object must be picked before an end can follow the
    // cursor.
    EXPECT_TRUE(t.s.preview({20, 3}).empty());
    t.click({9, 0});
    EXPECT_EQ(t.h.prompt(), kTypedEndPoint);

    // The rubber band is the line lengthened to the cursor's projection, with
    // the line's own properties; the drawing is not touched.
    const auto before = t.s.docs[t.s.current].drawing;
    // The cursor at (20,3) is off the line, so the band ends at the foot of the perpendicular,
    // (20,0).
    const std::vector<zendral_model::Entity> band = t.s.preview({20, 3});
    ASSERT_EQ(band.size(), 1u);
    const auto* l = band[0].kind.get<zendral_model::Line>();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(near(l->a.xy(), {0, 0}));
    EXPECT_TRUE(near(l->b.xy(), {20, 0}));
    EXPECT_EQ(band[0].common.layer, "0");
    // A cursor behind the fixed end shows nothing.
    EXPECT_TRUE(t.s.preview({-5, 1}).empty());
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);

    // A point behind the fixed end is refused and the end is asked again.
    t.click({-5, 1});
    EXPECT_TRUE(t.echoed("Lengthening would make the object zero length or negative."));
    EXPECT_EQ(t.h.prompt(), kTypedEndPoint);
    // The refused point did not drop the picked line, so this point finishes the same change
    // without a new pick.
    t.click({20, 3});
    EXPECT_TRUE(near(t.ends(t.low).second, {20, 0}));
    EXPECT_EQ(t.h.prompt(), kTypedChange);

    // The start end of the other line, then an arc's end by a point at 135°.
    t.click({1, 5});
    // The pick at (1,5) took the start end, and (-4,7) projects onto the line's own direction at
    // (-4,5).
    t.click({-4, 7});
    EXPECT_TRUE(near(t.ends(t.high).first, {-4, 5}));
    t.click({20, 2});
    // Seen from the centre (20,0) this point is at (-1,1), which is 135 degrees. Its distance of
    // √2 does not matter: the radius stays 2 and the direction alone sets the end.
    t.click({19, 1});
    EXPECT_NEAR(t.arc_now().end, 3 * kTypedPi / 4, 1e-12);

    // Undo steps back through the changes, most recent first.
    t.run({"u"});
    EXPECT_NEAR(t.arc_now().end, kTypedPi / 2, 1e-12);
    t.run({"u"});
    EXPECT_TRUE(near(t.ends(t.high).first, {0, 5}));
    // Two undos took back the arc and the high line. The low line's earlier change is still there
    // and becomes the content of the single step checked below.
    EXPECT_TRUE(near(t.ends(t.low).second, {20, 0}));

    // Enter at the end prompt ends the command: one undo step for the run.
    t.click({5, 0});
    t.run({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    ASSERT_EQ(t.steps(), 1u);
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_TRUE(near(t.ends(t.low).second, {10, 0}));
}

TEST(LengthenTypedMachine, EscapeWhileTheEndFollowsChangesNothing) {
    LengthenTyped t;
    t.run({"lengthen", "dy"});
    t.click({9, 0});
    ASSERT_EQ(t.h.prompt(), kTypedEndPoint);
    // The preview proves that an end was following the cursor when Escape came.
    ASSERT_EQ(t.s.preview({30, 0}).size(), 1u);
    const auto before = t.s.docs[t.s.current].drawing;
    t.h.escape();
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.steps(), 0u);
    EXPECT_TRUE(near(t.ends(t.low).second, {10, 0}));
}

TEST(LengthenTypedMachine, ObjectsOnLockedLayersAreLengthenedAtThePrompt) {
    LengthenTyped t;
    // The JSON runner refuses the same change on a locked layer, so a lock check must not be
    // placed where both ways of running the command pass through it.
    const Handle fixed = t.line({0, -5}, {10, -5}, Space::model(), "Fixed");
    t.lock("Fixed");
    t.run({"lengthen", "de", "1"});
    t.click({9, -5});
    t.run({""});
    EXPECT_TRUE(near(t.ends(fixed).second, {11, -5}));
}

TEST(LengthenTypedMachine, InputsAStateDoesNotTakeAreRefusedInPlace) {
    using M = zendral_engine::cmd::objectedit::LengthenM;
    using zendral_engine::Input;
    // The machine is driven directly with its state set by hand, which reaches pairs of state and
    // input without typing up to them.
    struct Case {
        const char* name;
        M::State state;
        Input input;
        const char* error;
    };
    // The pick without a mode gets its own error because the mode is left as constructed. The
    // selection given for a percentage gets the message of a bad percentage and not the general
    // one.
    const Case cases[] = {
        {"a selection at the measure prompt", M::State::Measure, Input{Input::Selection{}},
         "Invalid input."},
        {"text at the change prompt", M::State::SelectToChange, Input{Input::Text{"5"}},
         "Invalid input."},
        {"a keyword at the end point prompt", M::State::NewEndPoint, Input{Input::Keyword{"Undo"}},
         "Invalid input."},
        {"a pick to change without a mode", M::State::SelectToChange, Input{Input::Point{{5, 0}}},
         "No lengthen mode."},
        {"a selection for a percentage", M::State::EnterPercent, Input{Input::Selection{}},
         "Requires a positive percentage."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LengthenTyped t;
        M m;
        m.state = c.state;
        // The target names an existing line, so the end point state starts with an object as it
        // would after a pick.
        m.target = t.low;
        const auto before = t.s.docs[t.s.current].drawing;
        auto r = m.input(t.s, c.input);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), c.error);
        // A refusal must leave the state as it was and record no change, so that the next input
        // can be tried from the same place.
        EXPECT_EQ(m.state, c.state);
        EXPECT_TRUE(m.changes.empty());
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
}

} // namespace
