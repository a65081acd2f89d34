// The typed ERASE, MOVE, COPY, ROTATE, SCALE and MIRROR: selection, prompts,
// defaults carried between runs, the options, the errors typed values get,
// undo steps, and what the canvas is given to draw while the cursor moves.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../near.hpp"
#include "cmd/modify/select_then.hpp"
#include "cmd/modify/transform.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using zendral_model::Common;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::Line;
using zendral_model::Space;
using zendral_engine::Input;
using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using Handles = std::vector<Handle>;
using Lines = std::vector<std::string>; // typed lines; "" is Enter

// The ends as seen from above: seg() drops z, so a change in height would go unnoticed by these
// comparisons.
struct Seg {
    Vec2 a, b;
};

using zendral_engine::test::near;

// The brackets make Enter visible in a failure message: {"rotate", ""} becomes "[rotate][]".
std::string joined(const Lines& lines) {
    std::string out;
    for (const std::string& l : lines) out += "[" + l + "]";
    return out;
}

// A new drawing holding the line (1, 0)-(2, 0); "1.5,0" typed at "Select
// objects" picks it.
struct TypedSelectThen {
    Harness h;
    // Refers into h, so h has to stay declared before it; members are initialised in the order of
    // their declaration.
    Session& s = h.session();
    Handle line;

    TypedSelectThen() {
        // Pick-first is turned off before anything is typed, so each road has to answer "Select
        // objects". Tests that start from a ready selection turn it on again themselves.
        s.settings.pickfirst = false;
        line = add(EntityKind{Line{{1, 0, 0}, {2, 0, 0}}});
    }
    // Writes straight into the drawing, past the commands, so it leaves no undo step behind. The
    // COPY test depends on that when it expects exactly 1 step after one run.
    Handle add(EntityKind kind, Space space = Space::model()) {
        auto added = make_mut(s.docs[s.current].drawing).add(space, Common{}, std::move(kind));
        EXPECT_TRUE(added);
        return *added;
    }
    // ASSERT needs a function that returns nothing and leaves just this one when it fails: the
    // remaining lines are not typed, but the calling test goes on. A value that a command refuses
    // still counts as typed without error; the refusal shows in messages() and in the unchanged
    // prompt.
    void type(const Lines& lines) {
        for (const std::string& l : lines)
            ASSERT_TRUE(h.type(l).ok()) << joined(lines) << " at " << l;
    }
    const zendral_model::Drawing& drawing() const { return *s.docs[s.current].drawing; }
    // The handle must name a line that is in the drawing, since both lookups are dereferenced
    // directly.
    Seg seg(Handle hd) const {
        const Line* l = (*drawing().entity(hd))->kind.get<Line>();
        return {{l->a.x, l->a.y}, {l->b.x, l->b.y}};
    }
    // The ends are compared in order, so a line with its ends swapped does not match. After a
    // mirror in the y axis (1, 0)-(2, 0) has to read (-1, 0)-(-2, 0).
    bool is(Handle hd, Seg expected) const {
        const Seg got = seg(hd);
        return near(got.a, expected.a) && near(got.b, expected.b);
    }
    // The lines echoed since the last call that are not the echo of a typed
    // line or of the prompt.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        // Reading the echo uses it up, so a test that needs the messages twice has to keep the
        // returned vector. The filter goes by text alone: a message that itself held a colon would
        // be dropped along with the prompts.
        for (const std::string& line : h.echoed())
            if (line.find(':') == std::string::npos && line.find(" found") == std::string::npos)
                out.push_back(line);
        return out;
    }
    // Sets the variable in the drawing directly, so a test can change it between runs without
    // typing a command or adding an undo step.
    void set_header(const char* name, std::int64_t value) {
        make_mut(s.docs[s.current].drawing).header.set(name, HVal{HVal::Int{value}});
    }
};

TEST(ModifyTyped, EachRoadEndsWithTheLineWhereItShould) {
    struct Case {
        // Typed in order into a new drawing. A line the command refuses may stand in the middle,
        // as long as a later one answers the same question.
        Lines lines;
        // Where the original line ends up. For the runs that copy this is the source, which has to
        // stay at (1, 0)-(2, 0), since the check goes by its handle.
        Seg expected;
        // Objects in model space at the end: 1 when the line is changed in place or left alone, 2
        // when a copy was added.
        std::size_t entities = 1;
        bool cleared = true; // the selection is empty at the end
    };
    // Sine and cosine of 45 degrees, the direction of the point 2,2 from the base 0,0: the end (2,
    // 0) goes to (2r, 2r).
    const double r = std::sqrt(0.5);
    // Cosine and sine of 60 degrees, the turn that takes the reference angle 30 to the new angle
    // 90.
    const double c60 = 0.5, s60 = std::sqrt(3.0) / 2.0;
    // Points are measured from the base unless two are picked. In ROTATE with "r", "1,1", "1,1",
    // "2,2", "p", "0,0", "0,1" the repeated 1,1 is refused, 2,2 gives a reference of 45 degrees,
    // the two points after "p" give 90, and the line turns by 45. In SCALE "0,3" lies 3 from the
    // base, so the factor is 3; "r", "1,0", "3,0", "4" has a reference length of 2 and a factor of
    // 4 / 2 = 2. A point on the base itself ends SCALE with the line unchanged.
    const std::vector<Case> cases = {
        // ROTATE: typed, by a point, the default, Reference typed and by points.
        {{"rotate", "1.5,0", "", "0,0", "90"}, {{0, 1}, {0, 2}}},
        {{"RO", "1.5,0", "", "0,0", "2,2"}, {{r, r}, {2 * r, 2 * r}}},
        {{"rotate", "1.5,0", "", "0,0", ""}, {{1, 0}, {2, 0}}},
        {{"rotate", "1.5,0", "", "0,0", "xyz", "90"}, {{0, 1}, {0, 2}}},
        {{"rotate", "1.5,0", "", "0,0", "r", "30", "90"}, {{c60, s60}, {2 * c60, 2 * s60}}},
        {{"rotate", "1.5,0", "", "0,0", "r", "", "0,5"}, {{0, 1}, {0, 2}}},
        {{"rotate", "1.5,0", "", "0,0", "r", "1,1", "1,1", "2,2", "p", "0,0", "0,1"},
         {{r, r}, {2 * r, 2 * r}}},
        {{"rotate", "1.5,0", "", "0,0", "c", "180"}, {{1, 0}, {2, 0}}, 2},
        {{"rotate", ""}, {{1, 0}, {2, 0}}}, // nothing selected: ended at once
        // Ended before acting: the picked objects stay selected.
        {{"rotate", "1.5,0", "", ""}, {{1, 0}, {2, 0}}, 1, false},
        // SCALE.
        {{"scale", "1.5,0", "", "0,0", "0.5"}, {{0.5, 0}, {1, 0}}},
        {{"SC", "1.5,0", "", "0,0", "0", "-2", "2"}, {{2, 0}, {4, 0}}},
        {{"scale", "1.5,0", "", "0,0", "0,3"}, {{3, 0}, {6, 0}}},
        {{"scale", "1.5,0", "", "0,0", "0,0"}, {{1, 0}, {2, 0}}},
        {{"scale", "1.5,0", "", "0,0", ""}, {{1, 0}, {2, 0}}},
        {{"scale", "1.5,0", "", "0,0", "r", "", "4"}, {{4, 0}, {8, 0}}},
        {{"scale", "1.5,0", "", "0,0", "r", "", "0,0", "4"}, {{4, 0}, {8, 0}}},
        {{"scale", "1.5,0", "", "0,0", "r", "1,0", "3,0", "4"}, {{2, 0}, {4, 0}}},
        {{"scale", "1.5,0", "", "0,0", "r", "2", "0,8"}, {{4, 0}, {8, 0}}},
        {{"scale", "1.5,0", "", "0,0", "r", "1,0", ""}, {{1, 0}, {2, 0}}, 1, false},
        {{"scale", "1.5,0", "", "0,0", "r", "", ""}, {{1, 0}, {2, 0}}, 1, false},
        {{"scale", "1.5,0", "", "0,0", "c", "3"}, {{1, 0}, {2, 0}}, 2},
        // MIRROR: in place on y and yes in any case, copies otherwise.
        {{"mirror", "1.5,0", "", "0,0", "0,1", "y"}, {{-1, 0}, {-2, 0}}},
        {{"MI", "1.5,0", "", "0,0", "0,1", "YES"}, {{-1, 0}, {-2, 0}}},
        {{"mirror", "1.5,0", "", "0,0", "0,0", "0,1", "Yes"}, {{-1, 0}, {-2, 0}}},
        {{"mirror", "1.5,0", "", "0,0", "0,1", "No"}, {{1, 0}, {2, 0}}, 2},
        {{"mirror", "1.5,0", "", "0,0", "0,1", "n"}, {{1, 0}, {2, 0}}, 2},
        {{"mirror", "1.5,0", "", "0,0", "0,1", ""}, {{1, 0}, {2, 0}}, 2},
        {{"mirror", "1.5,0", "", "0,0", "0,1", "maybe"}, {{1, 0}, {2, 0}}, 2},
        {{"mirror", "1.5,0", "", "0,0", ""}, {{1, 0}, {2, 0}}, 1, false},
        // MOVE: two points, the base as displacement, a typed displacement.
        {{"move", "1.5,0", "", "1,1", "2,3"}, {{2, 2}, {3, 2}}},
        {{"m", "1.5,0", "", "3,4", ""}, {{4, 4}, {5, 4}}},
        {{"move", "1.5,0", "", "", "10,0"}, {{11, 0}, {12, 0}}},
        {{"move", "1.5,0", "", "d", "0,2"}, {{1, 2}, {2, 2}}},
        {{"move", "1.5,0", "", "", ""}, {{1, 0}, {2, 0}}},
        // COPY with Displacement makes exactly one copy.
        {{"copy", "1.5,0", "", "d", "0,2"}, {{1, 0}, {2, 0}}, 2},
        {{"cp", "1.5,0", "", "", ""}, {{1, 0}, {2, 0}}, 1},
    };
    for (const Case& c : cases) {
        // A new session for each case keeps the remembered angle and factor at their first values,
        // 0 and 1. The cases that answer with a bare Enter and expect the line unmoved rely on it.
        TypedSelectThen t;
        t.type(c.lines);
        // Back at "Command:" means that the typed lines were enough to end the command; one answer
        // too few would leave its own question showing here.
        EXPECT_EQ(t.h.prompt(), "Command:") << joined(c.lines);
        EXPECT_EQ(t.drawing().model.size(), c.entities) << joined(c.lines);
        EXPECT_TRUE(t.is(t.line, c.expected))
            << joined(c.lines) << " → (" << t.seg(t.line).a.x << "," << t.seg(t.line).a.y << ")-("
            << t.seg(t.line).b.x << "," << t.seg(t.line).b.y << ")";
        // A run that went through to its end clears the selection, even when it moved nothing. One
        // that Enter broke off earlier leaves the picked objects selected.
        EXPECT_EQ(t.s.selection().empty(), c.cleared) << joined(c.lines);
    }
}

TEST(ModifyTyped, PromptsOfEachStep) {
    struct Step {
        std::string typed;
        std::string prompt_after;
    };
    // A road may stop in the middle of a command, because the session is dropped with it. The
    // numbers in the prompts follow two formats: the scale factor has four decimals, <1.0000>,
    // while the reference length is shown as <1>. In COPY "u" is typed before a copy has been
    // placed and the same question comes back.
    const std::vector<std::vector<Step>> roads = {
        {{"rotate", "ROTATE Select objects:"},
         {"1.5,0", "ROTATE Select objects:"},
         {"", "ROTATE Specify base point:"},
         {"0,0", "ROTATE Specify rotation angle or [Copy/Reference] <0>:"},
         {"r", "ROTATE Specify the reference angle <0>:"},
         {"1,1", "ROTATE Specify second point:"},
         {"2,1", "ROTATE Specify the new angle or [Points] <0>:"},
         {"p", "ROTATE Specify first point:"},
         {"0,0", "ROTATE Specify second point:"}},
        {{"scale", "SCALE Select objects:"},
         {"1.5,0", "SCALE Select objects:"},
         {"", "SCALE Specify base point:"},
         {"0,0", "SCALE Specify scale factor or [Copy/Reference] <1.0000>:"},
         {"r", "SCALE Specify reference length <1>:"},
         {"1,1", "SCALE Specify second point:"},
         {"1,2", "SCALE Specify new length:"}},
        {{"mirror", "MIRROR Select objects:"},
         {"1.5,0", "MIRROR Select objects:"},
         {"", "MIRROR Specify first point of mirror line:"},
         {"0,0", "MIRROR Specify second point of mirror line:"},
         {"0,1", "MIRROR Erase source objects? [Yes/No] <No>:"}},
        {{"move", "MOVE Select objects:"},
         {"1.5,0", "MOVE Select objects:"},
         {"", "MOVE Specify base point or [Displacement] <Displacement>:"},
         {"0,0", "MOVE Specify second point or <use first point as displacement>:"}},
        {{"move", "MOVE Select objects:"},
         {"1.5,0", "MOVE Select objects:"},
         {"", "MOVE Specify base point or [Displacement] <Displacement>:"},
         {"", "MOVE Specify displacement <0,0>:"}},
        {{"copy", "COPY Select objects:"},
         {"1.5,0", "COPY Select objects:"},
         {"", "COPY Specify base point or [Displacement] <Displacement>:"},
         {"0,0", "COPY Specify second point or [Array/Exit/Undo]:"},
         {"a", "COPY Specify second point or [Array/Exit/Undo]:"},
         {"u", "COPY Specify second point or [Array/Exit/Undo]:"}},
        {{"DELETE", "ERASE Select objects:"}, {"", "Command:"}},
        {{"CP", "COPY Select objects:"}},
    };
    for (const auto& road : roads) {
        TypedSelectThen t;
        for (const Step& step : road) {
            // The prompt is checked after each line and not just at the end, so a wrong question
            // is reported at the step that asked it.
            ASSERT_TRUE(t.h.type(step.typed).ok()) << step.typed;
            EXPECT_EQ(t.h.prompt(), step.prompt_after) << "after [" << step.typed << "]";
        }
    }
    // Rubber bands start from the point the step measures from.
    TypedSelectThen t;
    t.type({"rotate", "1.5,0", "", "3,4"});
    EXPECT_EQ(t.s.current_prompt()->base, (std::optional<Vec2>(Vec2{3, 4})));
    t.type({"r", "1,1"});
    // While the reference angle is being picked, the band starts at its first point 1,1 and not at
    // the base of the rotation.
    EXPECT_EQ(t.s.current_prompt()->base, (std::optional<Vec2>(Vec2{1, 1})));
    t.type({"2,1"});
    // With the reference picked, the new angle is measured from the rotation base again, so the
    // band has to go back to 3,4 and must not stay at 1,1.
    EXPECT_EQ(t.s.current_prompt()->base, (std::optional<Vec2>(Vec2{3, 4})));
}

TEST(ModifyTyped, TypedValuesThatDoNotFitAreRefusedAndAskedAgain) {
    struct Case {
        Lines lines;
        std::string message;
        std::string prompt;
    };
    const Lines rotate = {"rotate", "1.5,0", "", "0,0"};
    const Lines scale = {"scale", "1.5,0", "", "0,0"};
    // Takes the head by value, so the shared openings `rotate` and `scale` stay as they are and
    // can be used for each case.
    auto then = [](Lines head, const Lines& more) {
        head.insert(head.end(), more.begin(), more.end());
        return head;
    };
    // Each road ends with the line that is refused, and the expected prompt is the question that
    // was open before it. Two equal points give no direction, hence "The two points must differ."
    // in ROTATE. In SCALE they give a length of 0 and get the same message as a typed 0.
    const std::vector<Case> cases = {
        {then(rotate, {"xyz"}), "Requires an angle or point.",
         "ROTATE Specify rotation angle or [Copy/Reference] <0>:"},
        {then(rotate, {"r", "xyz"}), "Requires an angle or point.",
         "ROTATE Specify the reference angle <0>:"},
        {then(rotate, {"r", "", "xyz"}), "Requires an angle or point.",
         "ROTATE Specify the new angle or [Points] <0>:"},
        {then(rotate, {"r", "1,1", "1,1"}), "The two points must differ.",
         "ROTATE Specify second point:"},
        {then(rotate, {"r", "", "p", "2,2", "2,2"}), "The two points must differ.",
         "ROTATE Specify second point:"},
        {then(scale, {"0"}), "Requires a positive number.",
         "SCALE Specify scale factor or [Copy/Reference] <1.0000>:"},
        {then(scale, {"-2"}), "Requires a positive number.",
         "SCALE Specify scale factor or [Copy/Reference] <1.0000>:"},
        {then(scale, {"r", "0"}), "Requires a positive number.",
         "SCALE Specify reference length <1>:"},
        {then(scale, {"r", "1,1", "1,1"}), "Requires a positive number.",
         "SCALE Specify second point:"},
        {then(scale, {"r", "", "0,0"}), "Requires a positive number.", "SCALE Specify new length:"},
        {then(scale, {"r", "", "abc"}), "Requires a positive number.", "SCALE Specify new length:"},
        {{"mirror", "1.5,0", "", "5,5", "5,5"},
         "Mirror line points must differ.",
         "MIRROR Specify second point of mirror line:"},
    };
    for (const Case& c : cases) {
        TypedSelectThen t;
        t.type(c.lines);
        // Kept in a vector because reading the echo empties it. The last message is the one that
        // belongs to the refused line.
        const std::vector<std::string> messages = t.messages();
        ASSERT_FALSE(messages.empty()) << joined(c.lines);
        EXPECT_EQ(messages.back(), c.message) << joined(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt) << joined(c.lines);
        EXPECT_TRUE(t.is(t.line, {{1, 0}, {2, 0}})) << joined(c.lines);
    }
}

TEST(ModifyTyped, RotateAndScaleDefaultsCarryOverToTheNextRun) {
    TypedSelectThen t;
    t.type({"rotate", "1.5,0", "", "0,0", "90"});
    // The first run left the line at (0, 1)-(0, 2), so it has to be picked at 0,1.5 now. The later
    // picks in this test follow the moved line in the same way.
    t.type({"rotate", "0,1.5", "", "0,0"});
    EXPECT_EQ(t.h.prompt(), "ROTATE Specify rotation angle or [Copy/Reference] <90>:");
    // Reference leaves the remembered angle alone.
    t.type({"r", "30", "90"});
    // Cosine of 150 degrees: 90 from the first run and 90 - 30 = 60 from the reference run. The
    // sine is 0.5, so the end (1, 0) arrives at (-0.866, 0.5).
    const double c150 = -std::sqrt(3.0) / 2;
    EXPECT_TRUE(t.is(t.line, {{c150, 0.5}, {2 * c150, 1}}));
    // The angle is kept in radians, and acos(0) is a quarter turn. Had the reference run been
    // remembered, a sixth of a turn less a twelfth of nothing would not do: 60 degrees would stand
    // here.
    EXPECT_NEAR(t.s.last_rotation, std::acos(0.0), 1e-12);

    // Clockwise angles: 90 typed turns clockwise, and shows as 90 again.
    TypedSelectThen cw;
    cw.set_header("ANGDIR", 1);
    cw.type({"rotate", "1.5,0", "", "0,0", "90"});
    EXPECT_TRUE(cw.is(cw.line, {{0, -1}, {0, -2}}));
    // The stored angle is signed counterclockwise whatever ANGDIR says, so a clockwise 90 is kept
    // as minus a quarter turn. The prompt turns it back into the drawing's direction and shows
    // <90>.
    EXPECT_NEAR(cw.s.last_rotation, -std::acos(0.0), 1e-12);
    cw.type({"rotate", "0,-1.5", "", "0,0"});
    EXPECT_EQ(cw.h.prompt(), "ROTATE Specify rotation angle or [Copy/Reference] <90>:");
    // Enter repeats the last rotation: another quarter turn clockwise.
    cw.type({""});
    EXPECT_TRUE(cw.is(cw.line, {{-1, 0}, {-2, 0}}));

    TypedSelectThen sc;
    sc.type({"scale", "1.5,0", "", "0,0", "0.5"});
    sc.type({"scale", "0.75,0", "", "0,0"});
    EXPECT_EQ(sc.h.prompt(), "SCALE Specify scale factor or [Copy/Reference] <0.5000>:");
    // Enter takes the offered 0.5 once more, so (0.5, 0)-(1, 0) becomes (0.25, 0)-(0.5, 0).
    sc.type({""});
    EXPECT_TRUE(sc.is(sc.line, {{0.25, 0}, {0.5, 0}}));
    // A Reference scale is remembered too.
    sc.type({"scale", "0.3,0", "", "0,0", "r", "", "4", "scale", "1.5,0", "", "0,0"});
    EXPECT_EQ(sc.h.prompt(), "SCALE Specify scale factor or [Copy/Reference] <4.0000>:");
}

TEST(ModifyTyped, CopyOptionEchoesAndKeepsTheSource) {
    TypedSelectThen t;
    // Empties the echo, so the comparison below sees just what this run writes.
    t.messages();
    t.type({"rotate", "1.5,0", "", "0,0", "c"});
    EXPECT_EQ(t.messages(),
              (std::vector<std::string>{"Rotating/scaling a copy of the selected objects."}));
    EXPECT_EQ(t.h.prompt(), "ROTATE Specify rotation angle or [Copy/Reference] <0>:");
    t.type({"90"});
    ASSERT_EQ(t.drawing().model.size(), 2u);
    EXPECT_TRUE(t.is(t.line, {{1, 0}, {2, 0}}));
    // A new entity goes to the end of the drawing order, so the last handle is that of the copy.
    EXPECT_TRUE(t.is(t.drawing().model.handles().back(), {{0, 1}, {0, 2}}));
}

TEST(ModifyTyped, CopyPlacesOneCopyPerPointAndOneUndoTakesThemAll) {
    // The three ways to end the run: Enter, the option's letter and its whole word.
    for (const char* end : {"", "e", "Exit"}) {
        TypedSelectThen t;
        t.type({"copy", "1.5,0", "", "1,0", "1,1", "1,2", "1,3", end});
        EXPECT_EQ(t.h.prompt(), "Command:") << end;
        const Handles all = t.drawing().model.handles();
        // The source and three copies. Each point is measured from the base 1,0 and not from the
        // point before it: 1,3 gives the offset (0, 3) and a copy at (1, 3)-(2, 3).
        ASSERT_EQ(all.size(), 4u) << end;
        EXPECT_TRUE(t.is(all[1], {{1, 1}, {2, 1}}));
        EXPECT_TRUE(t.is(all[2], {{1, 2}, {2, 2}}));
        EXPECT_TRUE(t.is(all[3], {{1, 3}, {2, 3}}));
        // The three copies belong to one command and share a step, so the single undo below leaves
        // the source alone in the drawing.
        EXPECT_EQ(t.s.docs[t.s.current].undo.size(), 1u);
        ASSERT_EQ(t.s.undo()->value_or(""), "Copy");
        EXPECT_EQ(t.drawing().model.size(), 1u);
    }
}

TEST(ModifyTyped, PickFirstSelectionIsUsedAtOnce) {
    TypedSelectThen t;
    const Handle b = t.add(EntityKind{Line{{0, 5, 0}, {1, 5, 0}}});
    const Handle c = t.add(EntityKind{Line{{0, 6, 0}, {1, 6, 0}}});
    t.s.settings.pickfirst = true;
    t.s.set_selection({t.line, b, c});
    t.type({"erase"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(t.drawing().model.empty());
    EXPECT_TRUE(t.s.selection().empty());
    ASSERT_EQ(t.s.undo()->value_or(""), "Erase");
    EXPECT_EQ(t.drawing().model.size(), 3u);

    // With pick-first the selection goes straight to the base point.
    t.s.set_selection({b});
    t.type({"move"});
    EXPECT_EQ(t.h.prompt(), "MOVE Specify base point or [Displacement] <Displacement>:");
    t.type({"0,0", "0,1"});
    EXPECT_TRUE(t.is(b, {{0, 6}, {1, 6}}));
    // c was at y = 6 from the start; b was moved onto it. The check is that c did not move along.
    EXPECT_TRUE(t.is(c, {{0, 6}, {1, 6}}));

    // Without pick-first the selection is ignored and asked for.
    TypedSelectThen off;
    // The line is selected but pick-first is still off, so the Enter typed later answers "Select
    // objects" with nothing picked, and the line survives.
    off.s.set_selection({off.line});
    off.type({"erase"});
    EXPECT_EQ(off.h.prompt(), "ERASE Select objects:");
    off.type({""});
    EXPECT_EQ(off.h.prompt(), "Command:");
    EXPECT_EQ(off.drawing().model.size(), 1u);
}

TEST(ModifyTyped, InteractiveCopyOfAPaperSpaceObjectStaysInItsLayout) {
    TypedSelectThen t;
    const Handle paper = t.add(EntityKind{Line{{0, 7, 0}, {1, 7, 0}}}, Space::paper("Layout1"));
    t.s.settings.pickfirst = true;
    t.s.set_selection({paper});
    // The selection is taken over, so the first point typed is already the base. The offset is (5,
    // 0), and the closing Enter ends the run after one copy.
    t.type({"copy", "0,0", "5,0", ""});
    ASSERT_EQ(t.drawing().layouts[0].entities.size(), 2u);
    // Still just the fixture's own line: a copy placed in model space would make it 2.
    EXPECT_EQ(t.drawing().model.size(), 1u);
    EXPECT_TRUE(t.is(t.drawing().layouts[0].entities.handles().back(), {{5, 7}, {6, 7}}));
}

// What the canvas draws while the cursor moves.
TEST(ModifyTyped, PreviewShowsAtMost500TargetsWhileTheDragCarriesAll) {
    TypedSelectThen t;
    Handles many;
    for (int i = 0; i < 600; ++i)
        many.push_back(t.add(EntityKind{Line{{0, 10.0 + i, 0}, {1, 10.0 + i, 0}}}));
    t.s.settings.pickfirst = true;
    t.s.set_selection(many);
    // Stops at the question for the second point, the step during which the canvas asks for a
    // preview and a drag.
    t.type({"move", "0,0"});
    const auto preview = t.s.preview({2, 3});
    // 500 of the 600 moved lines and the rubber band, which comes last.
    ASSERT_EQ(preview.size(), 501u);
    const Line* first = preview.front().kind.get<Line>();
    // The base is 0,0, so the cursor at 2,3 is itself the displacement: (0, 10) goes to (2, 13).
    EXPECT_TRUE(near({first->a.x, first->a.y}, {2, 13}));
    const Line* band = preview.back().kind.get<Line>();
    EXPECT_TRUE(near({band->a.x, band->a.y}, {0, 0}) && near({band->b.x, band->b.y}, {2, 3}));

    const auto drag = t.s.drag({0, 0}, {2, 3});
    ASSERT_TRUE(drag);
    // The drag names its targets by handle and gives one matrix for them, so it can carry the full
    // 600 with a single shape of its own.
    EXPECT_EQ(drag->first.handles, many);
    EXPECT_EQ(drag->first.transform, zendral_geom::Mat3::translate({2, 3}));
    ASSERT_EQ(drag->first.shapes.size(), 1u);
    t.h.escape();
    // Cancelled: nothing moved.
    EXPECT_TRUE(t.is(many[0], {{0, 10}, {1, 10}}));
}

TEST(ModifyTyped, MirrorDragMirrorsTextsAsShapesUpToAThousand) {
    TypedSelectThen t;
    Handles texts;
    // 200 more than the drag takes as shapes, so the limit is reached.
    for (int i = 0; i < 1200; ++i) {
        zendral_model::Text text;
        text.insert = {0, static_cast<double>(i), 0};
        text.height = 1.0;
        text.value = "T";
        texts.push_back(t.add(EntityKind{text}));
    }
    t.s.settings.pickfirst = true;
    std::vector<Handle> chosen = texts;
    chosen.push_back(t.line);
    t.s.set_selection(chosen);
    t.type({"mirror", "0,0"});
    const auto drag = t.s.drag({0, 0}, {0, 1});
    ASSERT_TRUE(drag);
    // The texts are left out of the handles the matrix is applied to; those that are shown come as
    // shapes already mirrored.
    EXPECT_EQ(drag->first.handles, (Handles{t.line}));
    ASSERT_EQ(drag->first.shapes.size(), 1001u); // the band line, then 1000 texts
    EXPECT_EQ(drag->first.shapes[1].id(), zendral_model::KindId::Text);
    EXPECT_EQ(drag->first.transform, zendral_geom::Mat3::mirror({0, 0}, {0, 1}));
    // While it asks whether to erase, nothing follows the cursor.
    t.type({"0,1"});
    EXPECT_FALSE(t.s.drag({0, 0}, {3, 3}));
    EXPECT_TRUE(t.s.preview({3, 3}).empty());
}

TEST(ModifyTyped, ReferencePreviewsFollowTheStep) {
    TypedSelectThen t;
    // Stops between the two points that give the reference angle.
    t.type({"rotate", "1.5,0", "", "0,0", "r", "1,0"});
    // The reference angle is being picked: only the band from its first point.
    auto band = t.s.preview({1, 1});
    ASSERT_EQ(band.size(), 1u);
    EXPECT_FALSE(t.s.drag({0, 0}, {1, 1}));
    t.type({"2,0"}); // reference angle 0
    // The new angle: the line turned by the cursor's direction.
    const auto turned = t.s.preview({0, 5});
    ASSERT_EQ(turned.size(), 2u);
    const Line* l = turned.front().kind.get<Line>();
    EXPECT_TRUE(near({l->a.x, l->a.y}, {0, 1}) && near({l->b.x, l->b.y}, {0, 2}));
    EXPECT_FALSE(t.s.drag({0, 0}, {0, 5})); // no drag with Reference
    t.h.escape();

    TypedSelectThen s;
    s.type({"scale", "1.5,0", "", "0,0", "r", "2"});
    const auto drag = s.s.drag({0, 0}, {0, 6});
    ASSERT_TRUE(drag);
    // The cursor is 6 from the base and the reference length is 2, so the factor is 3. SCALE gives
    // a drag even with Reference, which ROTATE does not.
    EXPECT_EQ(drag->first.transform, zendral_engine::cmd::modify::scale_about({0, 0}, 3));
    EXPECT_TRUE(s.s.preview({0, 0}).empty()); // a factor of 0 shows nothing
}

} // namespace
