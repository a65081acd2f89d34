// DIMCONSTRAINT and the dc* commands, with JSON arguments and typed.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/constraints/dimensional.hpp"
#include "cmd/constraints/summary.hpp"
#include "constraint_fixture.hpp"

namespace dimconstraint_test {

using constraint_fixture::SolverSheet;
using nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::ConstraintType;
using zendral_model::DistAxis;
using zendral_model::Handle;

// Drives the dimensional constraint commands in two ways: with JSON arguments through the session,
// and by typing and clicking at their prompts. The JSON tests compare the returned summary, whose
// references `ref` writes in the same form, and the geometry after solving. The typed tests walk
// through the picks and then the value, and the constraint is added only once the value is
// accepted. Each prompt check there depends on the input just before it, so the order of the steps
// matters.
json ref(Handle h, const char* sub) {
    return {{"handle", h.hex()}, {"sub", sub}};
}

TEST(DimConstraint, LinearOfOneLineMeasuresItsLength) {
    SolverSheet sheet;
    // 4 across and 3 up, so linear becomes horizontal and measures 4, not the length of 5. With no
    // value given, that measurement becomes the expression.
    const Handle a = sheet.line({0, 0}, {4, 3});
    const json out = sheet.ok("dclinear", {{"h1", a.hex()}});
    EXPECT_EQ(out, (json{{"id", 1},
                         {"type", "HorizontalDistance"},
                         {"refs", {ref(a, "whole")}},
                         {"name", "d1"},
                         {"expr", "4"},
                         {"value", 4.0}}));
    // The constraint was given the value the line already had, so solving leaves the end where it
    // was.
    EXPECT_EQ(sheet.line_of(a).b, (zendral_geom::Vec3{4, 3, 0}));
}

TEST(DimConstraint, ReferencesOfEachFamily) {
    // Every fresh sheet gives the same handles to the same objects.
    auto objects = [](SolverSheet& sheet) {
        // The first line goes 1 across and 6 up, which is why the linear case below comes out
        // vertical.
        return std::vector<Handle>{sheet.line({0, 0}, {1, 6}), sheet.line({10, 0}, {10, 8}),
                                   sheet.circle({0, 20}, 1), sheet.circle({5, 20}, 2)};
    };
    // Drawn only to learn the handles, which the table needs before the sheets of the cases exist.
    SolverSheet probe;
    const std::vector<Handle> handles = objects(probe);
    const Handle a = handles[0], b = handles[1], c1 = handles[2], c2 = handles[3];
    struct Case {
        const char* command;
        json args;
        const char* type;
        json refs;
    };
    // In the case with `p2` but no `h2`, the position is looked up on the first object: (0, -1) is
    // 1 from its start at (0, 0), so the constraint joins two points of one line.
    const Case cases[] = {
        // The same object twice, no parts: from its start to its end.
        {"dclinear",
         {{"h1", a.hex()}, {"h2", a.hex()}},
         "VerticalDistance",
         {ref(a, "start"), ref(a, "end")}},
        {"dcaligned",
         {{"h1", c1.hex()}, {"p1", "center"}, {"h2", c2.hex()}, {"p2", "center"}},
         "Aligned",
         {ref(c1, "center"), ref(c2, "center")}},
        // A straight second part: from the point to the line.
        {"dcaligned",
         {{"h1", a.hex()}, {"p1", "end"}, {"h2", b.hex()}, {"p2", "object"}},
         "Aligned",
         {ref(a, "end"), ref(b, "whole")}},
        {"dcaligned",
         {{"h1", a.hex()}, {"p1", "end"}, {"p2", json::array({0, -1})}},
         "Aligned",
         {ref(a, "end"), ref(a, "start")}},
        // The second handle of a radius is not used. One reference in
        // braces would be that reference itself, not an array, for clang.
        {"dcradius",
         {{"h1", c2.hex()}, {"h2", a.hex()}, {"expr", "3"}},
         "Radius",
         json::array({ref(c2, "whole")})},
        {"dimconstraint",
         {{"type", "angle"}, {"h1", a.hex()}, {"h2", b.hex()}},
         "Angular",
         {ref(a, "whole"), ref(b, "whole")}},
    };
    for (const Case& c : cases) {
        SolverSheet sheet;
        // The table was written with the probe's handles; if a new sheet numbered its objects
        // differently, each case would name the wrong ones.
        ASSERT_EQ(objects(sheet), handles);
        const json out = sheet.ok(c.command, c.args);
        EXPECT_EQ(out["type"], c.type) << c.args;
        EXPECT_EQ(out["refs"], c.refs) << c.args;
    }
}

TEST(DimConstraint, ExpressionValueAndName) {
    SolverSheet sheet;
    const Handle a = sheet.line({0, 0}, {5, 0});
    const Handle b = sheet.line({0, 5}, {5, 5});
    const Handle c = sheet.line({0, 9}, {5, 9});
    // "expr" wins over "value"; names and expressions are trimmed.
    const json one =
        sheet.ok("dcaligned", {{"h1", a.hex()}, {"expr", " 6 "}, {"value", 9}, {"name", " w "}});
    // The trimmed expression is also the one solved for: the line goes from length 5 to 6, not to
    // the 9 given as "value".
    EXPECT_EQ(one["name"], "w");
    EXPECT_EQ(one["expr"], "6");
    EXPECT_NEAR(sheet.line_of(a).a.xy().dist(sheet.line_of(a).b.xy()), 6, 1e-7);
    const json two = sheet.ok("dcaligned", {{"h1", b.hex()}, {"value", 2.5}});
    EXPECT_EQ(two["expr"], "2.5");
    // The second constraint still gets "d1": the first was named "w" and used up no automatic
    // name. The third then gets "d2".
    EXPECT_EQ(two["name"], "d1");
    // A value given as text is ignored: the measured length is kept.
    const json three = sheet.ok("dcaligned", {{"h1", c.hex()}, {"value", "8"}});
    EXPECT_EQ(three["expr"], "5");
    EXPECT_EQ(three["name"], "d2");
}

TEST(DimConstraint, ErrorsChangeNothing) {
    SolverSheet sheet;
    const Handle a = sheet.line({0, 0}, {5, 0});
    // Takes the name "w" so that a later case can collide with it. It has to run before the
    // drawing is recorded, since it succeeds and changes it.
    sheet.ok("dcaligned", {{"h1", a.hex()}, {"name", "w"}});
    const Handle b = sheet.line({0, 5}, {5, 5});
    // The address is kept, not a copy: after all the refusals the session must still hold this
    // very drawing object, which is stricter than holding an equal one.
    const auto* before = sheet.s.docs[sheet.s.current].drawing.get();
    const std::pair<const char*, json> cases[] = {
        {"invalid parameters for `dimconstraint`: unknown type `lengthwise`",
         json{{"type", "lengthwise"}, {"h1", b.hex()}}},
        {"invalid parameters for `dimconstraint`: `h1` is required", json{{"type", "radius"}}},
        {"invalid parameters for `dimconstraint`: Select an arc, circle or ellipse",
         json{{"type", "diameter"}, {"h1", b.hex()}}},
        {"invalid parameters for `dimconstraint`: `p2` must be a point name or [x, y]",
         json{{"type", "radius"}, {"h1", b.hex()}, {"p2", false}}},
    };
    // The last case has two things wrong, a line given for a radius and a `p2` that is no point.
    // The error is about `p2`, so the hints are read before the object is judged.
    for (const auto& [text, args] : cases) EXPECT_EQ(sheet.error("dimconstraint", args), text);
    // The name is taken; the expression names nothing.
    EXPECT_NE(sheet.error("dcaligned", {{"h1", b.hex()}, {"name", "w"}}), "");
    // Only the presence of an error is checked here and for the taken name, so the wording can
    // change without breaking this test.
    EXPECT_NE(sheet.error("dcaligned", {{"h1", b.hex()}, {"expr", "nothing*2"}}), "");
    EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing.get(), before);
    // Without a type: aligned.
    EXPECT_EQ(sheet.ok("dimconstraint", {{"h1", b.hex()}})["type"], "Aligned");
}

TEST(DimConstraint, SummaryOfAnUnknownIdOrAValueThatCannotBeComputed) {
    SolverSheet sheet;
    const Handle a = sheet.line({0, 0}, {5, 0});
    const Handle b = sheet.line({0, 5}, {5, 5});
    using zendral_engine::cmd::constraints::constraint_json;
    // An unknown id is no error: the summary then holds the id and nothing else.
    EXPECT_EQ(constraint_json(sheet.now(), 99), (json{{"id", 99}}));
    // Stored as it is, without the solver's checks: a value dividing by zero.
    sheet.drawing().constraints.push_back(
        {7, {ConstraintType::distance, DistAxis::vertical}, {{a, {}}, {b, {}}}, "gap", "1/0"});
    sheet.drawing().constraints.push_back(
        {8, {ConstraintType::coincident}, {{a, {}}, {b, {}}}, {}, {}});
    // The expression is still reported as written; only its value becomes null.
    EXPECT_EQ(constraint_json(sheet.now(), 7), (json{{"id", 7},
                                                     {"type", "VerticalDistance"},
                                                     {"refs", {ref(a, "whole"), ref(b, "whole")}},
                                                     {"name", "gap"},
                                                     {"expr", "1/0"},
                                                     {"value", nullptr}}));
    // A geometric constraint leaves out name, expression and value altogether, instead of setting
    // them to null.
    EXPECT_EQ(
        constraint_json(sheet.now(), 8),
        (json{{"id", 8}, {"type", "Coincident"}, {"refs", {ref(a, "whole"), ref(b, "whole")}}}));
}

TEST(DimConstraint, RunnersWithoutADrawing) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    using zendral_engine::cmd::constraints::DcKind;
    // The missing document is reported although `h1` names no object either, so that check comes
    // first.
    auto r = zendral_engine::cmd::constraints::run_dc(s, {{"h1", "100"}}, DcKind::Aligned);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
}

// --- Typed ---

std::string prompt_of(SolverSheet& sheet) {
    // Empty when no command is asking for input, while `h.prompt()` reads "Command:" in that
    // state.
    auto p = sheet.s.current_prompt();
    return p ? p->display() : std::string();
}

TEST(DimConstraintTyped, LinearOfAClickedLineTakesTheMeasuredDefault) {
    SolverSheet sheet;
    const Handle a = sheet.line({0, 0}, {4, 3});
    ASSERT_TRUE(sheet.h.type("dclinear"));
    EXPECT_EQ(prompt_of(sheet), "Select object or [Points]:");
    // The middle of the line. The click takes the whole line, so the default offered next is its
    // horizontal extent of 4.
    ASSERT_TRUE(sheet.h.click({2, 1.5}));
    EXPECT_EQ(prompt_of(sheet), "Enter dimension value or [name=expression] <4>:");
    // The selection is left alone until the constraint is committed.
    sheet.s.set_selection({a});
    ASSERT_TRUE(sheet.h.enter());
    EXPECT_EQ(sheet.h.echoed().back(), "d1 = 4");
    EXPECT_TRUE(sheet.s.selection().empty());
    ASSERT_EQ(sheet.now().constraints.size(), 1u);
    EXPECT_EQ(sheet.now().constraints[0].kind,
              (zendral_model::ConstraintKind{ConstraintType::distance, DistAxis::horizontal}));
}

TEST(DimConstraintTyped, ValueInputs) {
    // Either side of the equals sign may be left out: no name gives the automatic "d1", and no
    // expression keeps the measured 4. With `h` at 2, "2*h" also comes to 4, so the line need not
    // move.
    const std::pair<const char*, const char*> cases[] = {
        {"w=2*h", "w = 2*h"},
        {"=12", "d1 = 12"},
        {"w=", "w = 4"},
        {"12", "d1 = 12"},
    };
    for (const auto& [typed, echo] : cases) {
        // A new sheet for each input, or "d1" and "w" would already be taken by the cases before.
        SolverSheet sheet;
        // The parameter has to exist before "w=2*h" is entered, because an expression with an
        // unknown name is refused.
        sheet.drawing().parametric.parameters.push_back({"h", "2", ""});
        sheet.line({0, 0}, {4, 3});
        ASSERT_TRUE(sheet.h.type("dclinear"));
        ASSERT_TRUE(sheet.h.click({2, 1.5}));
        ASSERT_TRUE(sheet.h.type(typed));
        EXPECT_EQ(sheet.h.echoed().back(), echo) << typed;
    }
}

TEST(DimConstraintTyped, FamiliesAndTheirPrompts) {
    SolverSheet sheet;
    const Handle line = sheet.line({0, 0}, {10, 0});
    // Starts at (23, 0), so the clicks at (23, 0.05) further down land on it well within the pick
    // tolerance of 0.45.
    sheet.arc({20, 0}, 3, 0, std::numbers::pi / 2);
    sheet.line({0, 5}, {10, 9});
    ASSERT_TRUE(sheet.h.type("dcon"));
    EXPECT_EQ(prompt_of(sheet),
              "Select a dimension constraint type or "
              "[LInear/Horizontal/Vertical/ALigned/ANgular/Radius/Diameter] <ALigned>:");
    sheet.h.echoed();
    (void)sheet.h.type("lengthwise");
    EXPECT_EQ(sheet.h.echoed().back(), "Invalid option keyword.");
    // The second name for radius works at this prompt too, although the list of options does not
    // show it.
    ASSERT_TRUE(sheet.h.type("radial"));
    EXPECT_EQ(prompt_of(sheet), "Select arc or circle:");
    // A line is refused and the prompt stays.
    (void)sheet.h.click({5, 0});
    EXPECT_EQ(sheet.h.echoed().back(), "Select an arc, circle or ellipse");
    EXPECT_EQ(prompt_of(sheet), "Select arc or circle:");
    ASSERT_TRUE(sheet.h.click({23, 0.05}));
    EXPECT_EQ(prompt_of(sheet), "Enter dimension value or [name=expression] <3>:");
    // Leaving at the value prompt drops the finished pick as well: no constraint has been added
    // yet.
    sheet.h.escape();
    EXPECT_TRUE(sheet.now().constraints.empty());

    // An arc alone completes an angle; a line asks for a second.
    ASSERT_TRUE(sheet.h.type("dcangular"));
    EXPECT_EQ(prompt_of(sheet), "Select first line or arc:");
    ASSERT_TRUE(sheet.h.click({23, 0.05}));
    // The arc's own sweep is the default, shown in degrees although the arc was drawn from 0 to
    // pi/2 radians.
    EXPECT_EQ(prompt_of(sheet), "Enter dimension value or [name=expression] <90>:");
    sheet.h.escape();
    ASSERT_TRUE(sheet.h.type("dcangular"));
    ASSERT_TRUE(sheet.h.click({5, 0}));
    EXPECT_EQ(prompt_of(sheet), "Select second line:");
    // The line from (0, 5) to (10, 9) passes exactly through (5, 7).
    ASSERT_TRUE(sheet.h.click({5, 7}));
    // Only the opening is compared, since the default is the computed angle between the lines,
    // about 21.8 degrees.
    EXPECT_EQ(prompt_of(sheet).rfind("Enter dimension value", 0), 0u);
    sheet.h.escape();

    // Enter at the first pick: nothing added.
    ASSERT_TRUE(sheet.h.type("dimconstraint"));
    // Enter accepts the offered aligned type and goes on to the picks; the next Enter, with
    // nothing picked, ends the command.
    ASSERT_TRUE(sheet.h.enter());
    EXPECT_EQ(prompt_of(sheet), "Select object or [Points]:");
    ASSERT_TRUE(sheet.h.enter());
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_TRUE(sheet.now().constraints.empty());
    (void)line;
}

TEST(DimConstraintTyped, AFailedMeasurementStartsThePicksAgain) {
    SolverSheet sheet;
    sheet.ellipse({0, 0}, {4, 0}, 0.5);
    sheet.circle({20, 0}, 3);
    ASSERT_TRUE(sheet.h.type("dcradius"));
    // An ellipse passes as curved, but has no radius to measure.
    (void)sheet.h.click({4, 0.05});
    EXPECT_EQ(sheet.h.echoed().back(), "Radius needs a circle or arc");
    // The pick was accepted and only measuring it failed, so the command goes back to its first
    // prompt instead of ending, and the circle can be picked next.
    EXPECT_EQ(prompt_of(sheet), "Select arc or circle:");
    ASSERT_TRUE(sheet.h.click({23, 0.05}));
    ASSERT_TRUE(sheet.h.enter());
    ASSERT_EQ(sheet.now().constraints.size(), 1u);
    // The failed ellipse must leave nothing behind: the circle is the only reference.
    EXPECT_EQ(sheet.now().constraints[0].refs.size(), 1u);
    EXPECT_EQ(sheet.now().constraints[0].expr, "3");
}

TEST(DimConstraintTyped, PointsModeTakesTheNearestPoints) {
    SolverSheet sheet;
    const Handle a = sheet.line({0, 0}, {10, 0});
    const Handle b = sheet.line({3, 5}, {13, 8});
    ASSERT_TRUE(sheet.h.type("dcaligned"));
    ASSERT_TRUE(sheet.h.type("P"));
    EXPECT_EQ(prompt_of(sheet), "Specify first constraint point:");
    // 0.1 short of the end at (10, 0). The second click, at (3.1, 5.03), lies on the other line
    // just past its start at (3, 5).
    ASSERT_TRUE(sheet.h.click({9.9, 0}));
    EXPECT_EQ(prompt_of(sheet), "Specify second constraint point:");
    ASSERT_TRUE(sheet.h.click({3.1, 5.03}));
    ASSERT_TRUE(sheet.h.type("len=5"));
    EXPECT_EQ(sheet.h.echoed().back(), "len = 5");
    ASSERT_EQ(sheet.now().constraints.size(), 1u);
    EXPECT_EQ(sheet.now().constraints[0].refs,
              (std::vector<zendral_model::GeomRef>{{a, {zendral_model::SubKind::end}},
                                                   {b, {zendral_model::SubKind::start}}}));
    // The two points began about 8.6 apart, from (10, 0) to (3, 5), so this shows that the typed 5
    // was solved for and not merely stored.
    EXPECT_NEAR(sheet.line_of(a).b.xy().dist(sheet.line_of(b).a.xy()), 5, 1e-7);
}

TEST(DimConstraintTyped, ARefusedConstraintEndsWithTheSolversSentence) {
    SolverSheet sheet;
    sheet.line({0, 0}, {4, 0});
    ASSERT_TRUE(sheet.h.type("dcaligned"));
    ASSERT_TRUE(sheet.h.click({2, 0}));
    ASSERT_TRUE(sheet.h.type("x=nothing+1"));
    // Unlike a failed measurement, a refusal at this stage ends the command: the picks are not
    // asked for again, and the drawing keeps no constraint.
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_TRUE(sheet.now().constraints.empty());
}

} // namespace dimconstraint_test
