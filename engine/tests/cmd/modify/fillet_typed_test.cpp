// FILLET and CHAMFER typed at the command line: settings lines, prompts,
// options written to the header, picks, Multiple and the in-command Undo.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"

namespace {

using namespace zendral_engine::edit_test;

// Two lines meeting at the origin, and a third parallel to the first.
struct TypedFillet : Sheet {
    // The corner at the origin is the first point of a and of b, but a trim leaves the corner end
    // second. The tests therefore read ends().second: it is (10, 0) on an untouched a and (2, 0)
    // after a fillet of radius 2.
    Handle a = line({0, 0}, {10, 0});
    Handle b = line({0, 0}, {0, 10});
    // c runs 4 above a, so a pick at 5,0 lies on a and one at 5,4 lies on c. The pick at 0,5 lies
    // on b and clear of c.
    Handle c = line({0, 4}, {10, 4});

    // The returned lines are dropped; the call is made only for its effect on the harness.
    TypedFillet() { h.echoed(); }

    // Echoed lines without the command lines the session writes itself.
    std::vector<std::string> said() {
        std::vector<std::string> out;
        // The strings are moved out of what echoed() returned, so that list can't be read a second
        // time.
        for (std::string& l : h.echoed())
            if (!l.starts_with("Command:")) out.push_back(std::move(l));
        return out;
    }
    // Whole lines are compared: a message with an extra prefix or a different number format counts
    // as not said.
    bool said(const std::string& line) {
        for (const std::string& l : said())
            if (l == line) return true;
        return false;
    }
};

TEST(FilletTyped, SettingsLineAtTheStart) {
    struct Case {
        const char* command;
        std::vector<std::pair<const char*, HVal>> vars;
        const char* line;
    };
    // The header keeps the chamfer angle in radians and the line shows degrees: 0.5235987755982988
    // comes out as 30. Lengths get four decimals. The cases that leave TRIMMODE or FILLETRAD alone
    // rely on the starting values, TRIM and a radius of 0. The commands are given by name and by
    // alias, in either case.
    const Case cases[] = {
        {"fillet",
         {{"FILLETRAD", HVal::Real{0.5}}},
         "Current settings: Mode = TRIM, Radius = 0.5000"},
        {"f", {{"TRIMMODE", HVal::Int{0}}}, "Current settings: Mode = NOTRIM, Radius = 0.0000"},
        {"chamfer",
         {{"CHAMFERA", HVal::Real{1}}, {"CHAMFERB", HVal::Real{2.25}}},
         "(TRIM mode) Current chamfer Dist1 = 1.0000, Dist2 = 2.2500"},
        {"CHA",
         {{"CHAMMODE", HVal::Int{1}},
          {"CHAMFERC", HVal::Real{2}},
          {"CHAMFERD", HVal::Real{0.5235987755982988}},
          {"TRIMMODE", HVal::Int{0}}},
         "(NOTRIM mode) Current chamfer Length = 2.0000, Angle = 30"},
    };
    for (const Case& c : cases) {
        // A new sheet for each case, because header variables set for one would still hold in the
        // next.
        TypedFillet t;
        // The variables go in before the command is typed, since the settings line is written as
        // the command starts.
        for (const auto& [name, value] : c.vars) t.set(name, value);
        t.type({c.command});
        EXPECT_TRUE(t.said(c.line)) << c.command;
    }
}

TEST(FilletTyped, PromptsOfEachStep) {
    TypedFillet t;
    t.set("FILLETRAD", HVal::Real{1.5});
    t.type({"fillet"});
    EXPECT_EQ(t.h.prompt(), "FILLET Select first object or [Undo/Polyline/Radius/Trim/Multiple]:");
    t.type({"r"});
    EXPECT_EQ(t.h.prompt(), "FILLET Specify fillet radius <1.5000>:");
    // An empty answer takes the default in the angle brackets, here the radius of 1.5, and returns
    // to the first pick.
    t.type({""});
    t.type({"5,0"});
    EXPECT_EQ(t.h.prompt(),
              "FILLET Select second object or shift-select to apply corner or [Radius]:");
    // A radius given here leads back to the second pick.
    t.type({"r", "", "t"});
    EXPECT_EQ(t.h.prompt(),
              "FILLET Select second object or shift-select to apply corner or [Radius]:");
    // One line is already picked here, so the command has to be cancelled before another can be
    // typed at the command prompt.
    t.h.escape();
    t.type({"fillet", "t"});
    EXPECT_EQ(t.h.prompt(), "FILLET Enter Trim mode option or [Trim/No trim] <Trim>:");
    t.type({"", "p"});
    EXPECT_EQ(t.h.prompt(), "FILLET Select 2D polyline:");
    t.h.escape();

    // Only the first distance is set. The second question still offers 3.0000 further down,
    // because its default is the first distance just typed and not the value held in CHAMFERB.
    t.set("CHAMFERA", HVal::Real{0.25});
    t.type({"chamfer"});
    EXPECT_EQ(t.h.prompt(),
              "CHAMFER Select first line or [Undo/Polyline/Distance/Angle/Trim/mEthod/Multiple]:");
    t.type({"d"});
    EXPECT_EQ(t.h.prompt(), "CHAMFER Specify first chamfer distance <0.2500>:");
    t.type({"3"});
    EXPECT_EQ(t.h.prompt(), "CHAMFER Specify second chamfer distance <3.0000>:");
    t.type({"4", "e"});
    EXPECT_EQ(t.h.prompt(), "CHAMFER Enter trim method or [Distance/Angle] <Distance>:");
    t.type({"", "a"});
    EXPECT_EQ(t.h.prompt(), "CHAMFER Specify chamfer length on the first line <0.0000>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "CHAMFER Specify chamfer angle from the first line <0>:");
    t.type({"", "5,0"});
    EXPECT_EQ(t.h.prompt(), "CHAMFER Select second line or shift-select to apply corner or "
                            "[Distance/Angle/Method]:");
}

TEST(FilletTyped, RadiusThenTwoLines) {
    TypedFillet t;
    // With lines at a right angle the arc touches each one a radius away from the corner, hence
    // (2, 0) and (0, 2).
    t.type({"fillet", "r", "2", "5,0", "0,5"});
    EXPECT_EQ(t.real("FILLETRAD"), 2.0);
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(near(t.ends(t.a).second, {2, 0}));
    EXPECT_TRUE(near(t.ends(t.b).second, {0, 2}));
    // Three lines and the new arc.
    EXPECT_EQ(t.count(), 4u);
    EXPECT_TRUE(t.s.selection().empty());
    // The whole run is one step of the session's undo.
    EXPECT_EQ(*t.s.undo(), std::optional<std::string>("Fillet"));
    EXPECT_EQ(t.count(), 3u);
}

TEST(FilletTyped, TrimModeFollowsTheHeader) {
    TypedFillet t;
    // No trim leaves both lines at full length and still adds the arc, so the count grows to four
    // while a keeps its end at (10, 0).
    t.type({"fillet", "t", "n", "r", "2", "5,0", "0,5"});
    EXPECT_EQ(t.integer("TRIMMODE"), 0);
    EXPECT_TRUE(near(t.ends(t.a).second, {10, 0}));
    EXPECT_EQ(t.count(), 4u);
}

TEST(FilletTyped, MultipleKeepsAskingUntilEnter) {
    TypedFillet t;
    const Handle d = t.line({20, 0}, {30, 0});
    const Handle e = t.line({20, 0}, {20, 10});
    // No radius is given, so it stays 0 and the lines are joined at their meeting point. The
    // second pair stands at x = 20, away from the first, so that its picks can't touch the corner
    // already made.
    t.type({"fillet", "m", "5,0", "0,5"});
    EXPECT_EQ(t.h.prompt(), "FILLET Select first object or [Undo/Polyline/Radius/Trim/Multiple]:");
    t.type({"25,0", "20,5"});
    // The second point of d was (30, 0). Finding the corner there shows that the second pair was
    // really processed in the same run.
    EXPECT_TRUE(near(t.ends(d).second, {20, 0}));
    EXPECT_TRUE(near(t.ends(e).second, {20, 0}));
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(FilletTyped, UndoStepsBackOneCornerAndKeepsSettings) {
    TypedFillet t;
    const Handle d = t.line({20, 0}, {30, 0});
    t.line({20, 0}, {20, 10});
    // With no corner made yet, Undo has nothing to take back and the command stays open for the
    // next answers.
    t.type({"fillet", "u"});
    EXPECT_TRUE(t.said("Nothing to undo."));
    // Multiple has to come first, as the command would otherwise end after the corner of a and b.
    // The radius changes from 1 to 2 between the corners, so each can be told apart by where its
    // lines end: x = 1 on a, x = 22 on d.
    t.type({"m", "r", "1", "5,0", "0,5", "r", "2", "25,0", "20,5"});
    EXPECT_TRUE(near(t.ends(d).second, {22, 0}));
    t.type({"r", "3", "u"});
    EXPECT_EQ(t.real("FILLETRAD"), 3.0); // set after the corner, kept
    EXPECT_TRUE(near(t.ends(d).second, {30, 0}));
    EXPECT_TRUE(near(t.ends(t.a).second, {1, 0}));
    EXPECT_EQ(t.count(), 6u); // five lines and the first arc
    // The second Undo removes the corner of a and b with its arc, leaving the five lines; the
    // third finds nothing, and the radius of 3 outlasts them all.
    t.type({"u"});
    EXPECT_TRUE(near(t.ends(t.a).second, {10, 0}));
    EXPECT_EQ(t.count(), 5u);
    t.type({"u"});
    EXPECT_TRUE(t.said("Nothing to undo."));
    EXPECT_EQ(t.real("FILLETRAD"), 3.0);
}

TEST(ChamferTyped, DistanceAndAngleOptions) {
    TypedFillet t;
    // The empty second answer repeats the first distance, so both variables become 1.
    t.type({"chamfer", "d", "1", ""});
    EXPECT_EQ(t.real("CHAMFERA"), 1.0);
    EXPECT_EQ(t.real("CHAMFERB"), 1.0);
    EXPECT_EQ(t.integer("CHAMMODE"), 0);
    // Answering the angle questions also switches CHAMMODE to 1, and the 30 degrees typed are
    // stored as radians.
    t.type({"a", "2", "30"});
    EXPECT_EQ(t.integer("CHAMMODE"), 1);
    EXPECT_EQ(t.real("CHAMFERC"), 2.0);
    EXPECT_DOUBLE_EQ(t.real("CHAMFERD"), 0.5235987755982988);
    // The cut now follows the length and angle: 2 along a, 2·sin 30°/sin 120° along b.
    t.type({"5,0", "0,5"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(near(t.ends(t.a).second, {2, 0}));
    // By the law of sines, 2 · 0.5 / sin 120° is about 1.1547, the same as 2 · tan 30° for lines
    // at a right angle.
    EXPECT_TRUE(near(t.ends(t.b).second, {0, 2 * 0.5 / std::sin(2.0943951023931957)}, 1e-12));
}

TEST(ChamferTyped, RejectedAnswers) {
    struct Case {
        std::vector<std::string> lines;
        const char* message;
        const char* prompt; // where the machine waits afterwards
    };
    // In the angle cases the length of 2 is accepted first, so only the last answer is refused.
    // 180 itself is outside the accepted range. The default shown as 14 is the 0.25 radians set
    // below, about 14.3 degrees, without decimals.
    const Case cases[] = {
        {{"chamfer", "d", "-1"},
         "Requires a non-negative distance.",
         "CHAMFER Specify first chamfer distance <0.0000>:"},
        {{"chamfer", "d", "abc"},
         "Requires a non-negative distance.",
         "CHAMFER Specify first chamfer distance <0.0000>:"},
        // The Trim mode question ends before its answer is judged.
        {{"chamfer", "t", "maybe"},
         "Invalid option keyword.",
         "CHAMFER Select first line or [Undo/Polyline/Distance/Angle/Trim/mEthod/Multiple]:"},
        // The other options' questions stay until they get an answer they take.
        {{"chamfer", "e", "x"},
         "Invalid option keyword.",
         "CHAMFER Enter trim method or [Distance/Angle] <Distance>:"},
        {{"chamfer", "a", "-2"},
         "Requires a non-negative distance.",
         "CHAMFER Specify chamfer length on the first line <0.0000>:"},
        {{"chamfer", "a", "2", "180"},
         "Requires an angle from 0 to 180 degrees.",
         "CHAMFER Specify chamfer angle from the first line <14>:"},
        {{"chamfer", "a", "2", "-5"},
         "Requires an angle from 0 to 180 degrees.",
         "CHAMFER Specify chamfer angle from the first line <14>:"},
    };
    for (const Case& c : cases) {
        TypedFillet t;
        // A nonzero angle, different from the values typed, makes an accidental write visible: it
        // must read 0.25 after every refusal.
        t.set("CHAMFERD", HVal::Real{0.25});
        t.type(c.lines);
        EXPECT_TRUE(t.said(c.message)) << c.lines.back();
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.lines.back();
        EXPECT_EQ(t.real("CHAMFERD"), 0.25);
    }
}

// A word the Trim mode question does not know is refused there and leads
// back to the selection prompt, with TRIMMODE as it was.
TEST(FilletTyped, AnUnknownTrimModeWordGoesBackToTheSelection) {
    // Multiple is an option of the selection prompt, but typed here it is still judged as an
    // answer to the Trim mode question and refused.
    for (const char* word : {"maybe", "x", "Multiple"}) {
        TypedFillet t;
        t.set("TRIMMODE", HVal::Int{0});
        t.type({"fillet", "t"});
        EXPECT_EQ(t.h.prompt(), "FILLET Enter Trim mode option or [Trim/No trim] <No trim>:");
        (void)t.h.type(word);
        EXPECT_TRUE(t.said("Invalid option keyword.")) << word;
        EXPECT_EQ(t.h.prompt(),
                  "FILLET Select first object or [Undo/Polyline/Radius/Trim/Multiple]:")
            << word;
        EXPECT_EQ(t.integer("TRIMMODE"), 0) << word;
        // The command goes on from there.
        t.type({"5,0", "0,5"});
        // One corner ends the command, so the refused word Multiple did not switch that mode on.
        EXPECT_EQ(t.h.prompt(), "Command:") << word;
        EXPECT_EQ(t.count(), 3u) << word; // no arc: a radius of 0, untrimmed
    }
}

TEST(FilletTyped, TrimOptionAnswers) {
    // NOPE is taken as No trim, so the whole word needn't match, and case doesn't matter.
    const std::pair<const char*, std::int64_t> cases[] = {{"n", 0}, {"No trim", 0}, {"NOPE", 0},
                                                          {"t", 1}, {"trim", 1},    {"", 7}};
    for (const auto& [answer, expected] : cases) {
        TypedFillet t;
        // 7 is neither of the values the option writes. An empty answer that wrote back a plain 0
        // or 1 would show.
        t.set("TRIMMODE", HVal::Int{7});
        t.type({"fillet", "t", answer});
        EXPECT_EQ(t.integer("TRIMMODE"), expected) << answer;
        EXPECT_EQ(t.h.prompt(),
                  "FILLET Select first object or [Undo/Polyline/Radius/Trim/Multiple]:");
    }
}

TEST(FilletTyped, FailedCornersAndMissesKeepTheCommand) {
    TypedFillet t;
    // Nothing lies at (50, 50). The miss is reported and the command goes on waiting for its first
    // object.
    t.type({"fillet", "50,50"});
    EXPECT_TRUE(t.said("*Invalid selection*"));
    t.type({"5,0", "5,4"}); // a and c run side by side
    EXPECT_TRUE(t.said("Lines are parallel."));
    EXPECT_EQ(t.h.prompt(), "FILLET Select first object or [Undo/Polyline/Radius/Trim/Multiple]:");
    EXPECT_TRUE(t.s.selection().empty());
    // Picking the same line twice ends like two parallel lines, with nothing changed and the first
    // pick asked for again.
    t.type({"5,0", "5,0"});
    EXPECT_TRUE(t.said("Lines are parallel."));
    EXPECT_EQ(t.count(), 3u);
    // The first pick is the selection until the second.
    t.type({"5,0"});
    EXPECT_EQ(t.s.selection(), std::vector<Handle>{t.a});
    t.type({"0,5"});
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(FilletTyped, PolylineOptionCountsTheCorners) {
    TypedFillet t;
    zendral_model::LwPolyline pl;
    // The polyline starts at x = 40, clear of the three lines, and has one inner corner, at (50,
    // 0).
    for (Vec2 p : {Vec2{40, 0}, Vec2{50, 0}, Vec2{50, 10}})
        pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
    const Handle poly = t.add(EntityKind{pl});
    // Enter at the polyline question ends the command and leaves the polyline as it was.
    t.type({"fillet", "p", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.kind<zendral_model::LwPolyline>(poly)->vertices.size(), 3u);
    t.type({"fillet", "m", "r", "1", "p", "45,0"});
    EXPECT_TRUE(t.said("1 lines were filleted"));
    // The arc replaces the one corner vertex with two, so three vertices become four.
    EXPECT_EQ(t.kind<zendral_model::LwPolyline>(poly)->vertices.size(), 4u);
    // Multiple: back to the first object, with the polyline flag off.
    EXPECT_EQ(t.h.prompt(), "FILLET Select first object or [Undo/Polyline/Radius/Trim/Multiple]:");
    t.type({"u"});
    EXPECT_EQ(t.kind<zendral_model::LwPolyline>(poly)->vertices.size(), 3u);
}

} // namespace
