// The constraint settings, parameters, inspection and degrees-of-freedom
// commands by JSON: their listings and results, the clamping and filtering
// of settings, parameter changes that re-solve, refusals that leave the
// drawing and the undo history as they were.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/constraints/parameters.hpp"
#include "constraint_sheet.hpp"
#include "zendral_constraints/bar.hpp"
#include "zendral_constraints/driver.hpp"

namespace constraint_commands_test {

using namespace zendral_engine::constraint_test;

// A line whose length is the distance constraint d1 = 25, and w = d1 / 5.
struct Sized : ConstraintSheet {
    // The order of these members matters: the next initialiser uses this handle, so the line has
    // to be declared first.
    Handle a = line({0, 0}, {25, 0});
    std::uint32_t d1 = distance(a, "d1", "25");
    // The constructor body runs after the members are initialised, so d1 already exists when the
    // expression that uses it is added.
    Sized() { parameter("w", "d1 / 5"); }
    // Measured on the drawn end points, not read from the expression, so it shows whether a solve
    // really moved the line.
    double length() const { return ends(a).first.dist(ends(a).second); }
};

TEST(ConstraintSettings, ClampsFiltersAndIgnoresWrongTypes) {
    // One row: the arguments sent, the setting to look at, and the value it must hold afterwards.
    struct Case {
        json args;
        const char* key;
        json stored;
    };
    // Numbers are brought into range (120 becomes 90, -5 becomes 0) and a fraction is cut, not
    // rounded (33.7 becomes 33). In a type list, names are normalised, unknown entries dropped and
    // duplicates kept. A value of the wrong type leaves the default: a text for `autoTypes` keeps
    // the nine standard types, and 1 for `infer` stays false.
    const Case cases[] = {
        {{{"barTransparency", 120}}, "barTransparency", 90},
        {{{"barTransparency", -5}}, "barTransparency", 0},
        {{{"barTransparency", 33.7}}, "barTransparency", 33},
        {{{"distanceTolerance", -1}}, "distanceTolerance", 0.0},
        {{{"distanceTolerance", 5000000}}, "distanceTolerance", 1000000.0},
        {{{"angleTolerance", 90}}, "angleTolerance", 45.0},
        {{{"autoTypes", {"gcparallel", "FIX", "foo", 3, "Parallel"}}},
         "autoTypes",
         {"Parallel", "Fix", "Parallel"}},
        {{{"autoTypes", json::array()}}, "autoTypes", json::array()},
        {{{"autoTypes", "Parallel"}},
         "autoTypes",
         {"Coincident", "Collinear", "Parallel", "Perpendicular", "Horizontal", "Vertical",
          "Tangent", "Concentric", "Equal"}},
        {{{"infer", 1}}, "infer", false},
        {{{"infer", true}}, "infer", true},
        {{{"dimsVisible", false}}, "dimsVisible", false},
    };
    for (const Case& k : cases) {
        // A new sheet for each row, so ignored arguments show the defaults and no setting carries
        // over from an earlier row.
        ConstraintSheet c;
        const json got = c.run("constraintsettings", k.args);
        EXPECT_EQ(got.at(k.key), k.stored) << k.args.dump();
        // The result is the whole stored record.
        EXPECT_EQ(got.size(), 9u);
        // No row sets this one; it has to come back as an empty list, not go missing.
        EXPECT_EQ(got.at("barExceptions"), json::array());
    }
}

TEST(ConstraintSettings, NoChangeLeavesNoStepAndOutOfRangeIsCorrected) {
    ConstraintSheet c;
    const auto before = c.s.docs[c.s.current].drawing;
    c.run("constraintsettings", json::object());
    // These are the values already stored, so naming a setting without changing it must not count
    // as an edit.
    c.run("constraintsettings", {{"infer", false}, {"barTransparency", 50}});
    EXPECT_EQ(c.s.docs[c.s.current].drawing, before);
    EXPECT_EQ(c.undo_steps(), 0u);

    // Written straight into the drawing, past the command that would have limited it to 45.
    c.setup().parametric.settings.angleTolerance = 400;
    // The same empty request that changed nothing above now stores 45, since the value found was
    // out of range. That correction is an edit and gets its own undo step.
    const json got = c.run("constraintsettings", json::object());
    EXPECT_EQ(got.at("angleTolerance"), 45.0);
    EXPECT_EQ(c.settings().angleTolerance, 45.0);
    EXPECT_EQ(c.s.undo().value(), "Constraint Settings");
}

TEST(Parameters, ListsTheTableWithValues) {
    ConstraintSheet empty;
    EXPECT_EQ(empty.run("parameters", json::object()),
              (json{{"message", "No parameters."}, {"parameters", json::array()}}));

    Sized c;
    const json got = c.run("parameters", json::object());
    // Each entry reads name = expression (value), so w shows 25 / 5 = 5. The constraint's d1 is
    // listed ahead of the free parameter w.
    EXPECT_EQ(got.at("message"), "d1 = 25 (25); w = d1 / 5 (5)");
    ASSERT_EQ(got.at("parameters").size(), 2u);
    EXPECT_EQ(got.at("parameters")[0].at("kind"), "dimensional");
    EXPECT_EQ(got.at("parameters")[1].at("name"), "w");
    // Listing is no edit. The zero also shows that the fixture's own set-up leaves no undo steps,
    // which the counts in other tests rely on.
    EXPECT_EQ(c.undo_steps(), 0u);
}

TEST(Parameters, SettingReSolvesInOneStep) {
    Sized c;
    c.run("parameters", {{"name", "d1"}, {"expr", "40"}});
    EXPECT_NEAR(c.length(), 40.0, 1e-7);
    // The new expression is stored on the constraint itself; d1 has no entry in the drawing's own
    // parameter list.
    EXPECT_EQ(c.constraints()[0].expr, "40");

    // The blanks around the name are dropped, so this changes the existing w and adds no second
    // parameter. With d1 at 40 it now gives 20.
    const json got =
        c.run("parameters", {{"name", " w "}, {"expr", "d1 / 2"}, {"description", "half"}});
    EXPECT_EQ(got.at("message"), "d1 = 40 (40); w = d1 / 2 (20)");
    EXPECT_EQ(c.drawing().parametric.parameters[0].description, "half");

    // A bare number is stored as expression text, here "2.5". When both are given, as in the next
    // call, `expr` wins over `value`: "4", not "3".
    c.run("parameters", {{"name", "gap"}, {"value", 2.5}});
    c.run("parameters", {{"name", "gap2"}, {"value", 3}, {"expr", "4"}});
    const auto& params = c.drawing().parametric.parameters;
    // These are w, gap and gap2. The reference was taken after the last command, so it shows the
    // list with both additions.
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[1].name, "gap");
    EXPECT_EQ(params[1].expr, "2.5");
    EXPECT_EQ(params[2].expr, "4");

    // One step for each of the four calls. Undo runs from the newest back, so the fourth one
    // reverts d1 and with it the line's length, from 40 to 25.
    EXPECT_EQ(c.undo_steps(), 4u);
    ASSERT_TRUE(c.s.undo().ok());
    ASSERT_TRUE(c.s.undo().ok());
    ASSERT_TRUE(c.s.undo().ok());
    EXPECT_EQ(c.s.undo().value(), "Parameters Manager");
    EXPECT_NEAR(c.length(), 25.0, 1e-9);
}

TEST(Parameters, RefusalsChangeNothing) {
    Sized c;
    // Makes w a parameter that something depends on, which is what blocks its deletion below.
    c.parameter("h", "w * 2");
    EXPECT_EQ(c.refused("parameters", {{"name", "gap"}}),
              "invalid parameters for `parameters`: `expr` or `value` is required");
    // The name d1 comes from the distance constraint, so deleting it here would leave that
    // constraint without its value.
    EXPECT_EQ(c.refused("parameters", {{"delete", "d1"}}),
              "`d1` belongs to a dimensional constraint; delete the constraint instead");
    EXPECT_EQ(c.refused("parameters", {{"delete", "w"}}), "`w` is used by `h`");
    EXPECT_EQ(c.refused("parameters", {{"delete", "nothing"}}), "no parameter `nothing`");
    // The solver's own sentence for a bad expression.
    EXPECT_FALSE(c.refused("parameters", {{"name", "d1"}, {"expr", "1 +"}}).empty());
    EXPECT_FALSE(c.refused("parameters", {{"name", "d1"}, {"expr", "nope"}}).empty());
    // Not a delete: lists.
    EXPECT_TRUE(c.run("parameters", {{"delete", 5}}).contains("parameters"));

    // Nothing uses h, so this deletion goes through. What remains is w; d1 is not counted here
    // because it lives on its constraint.
    c.run("parameters", {{"delete", "h"}});
    EXPECT_EQ(c.drawing().parametric.parameters.size(), 1u);
}

TEST(ConstraintsInspect, EmptyDrawing) {
    ConstraintSheet c;
    const json got = c.run("constraints.inspect", json::object());
    EXPECT_EQ(got.at("constraints"), json::array());
    EXPECT_EQ(got.at("glyphs"), json::array());
    EXPECT_EQ(got.at("parameters"), json::array());
    // With no constraints there is none to violate, so an empty drawing counts as satisfied.
    EXPECT_EQ(got.at("satisfied"), true);
    EXPECT_EQ(got.at("dof"), (json{{"dof", 0},
                                   {"message", "No constraints"},
                                   {"redundant", 0},
                                   {"status", "unconstrained"}}));
    EXPECT_EQ(got.at("settings").at("barTransparency"), 50);
}

TEST(ConstraintsInspect, CarriesRecordsGlyphsAndTheDofSummary) {
    Sized c;
    const json got = c.run("constraints.inspect", json::object());
    ASSERT_EQ(got.at("constraints").size(), 1u);
    // The stored form: handles as numbers.
    EXPECT_TRUE(got.at("constraints")[0].at("refs")[0].at("handle").is_number());
    ASSERT_EQ(got.at("glyphs").size(), 1u);
    // Glyphs give handles as hexadecimal text, unlike the stored constraint records, where they
    // are numbers.
    EXPECT_EQ(got.at("glyphs")[0].at("handles")[0], c.a.hex());
    EXPECT_EQ(got.at("glyphs")[0].at("value"), 25.0);
    EXPECT_EQ(got.at("parameters").size(), 2u);
    EXPECT_EQ(got.at("satisfied"), true);
    // Just the summary fields: dof, message, redundant and status. The list of objects is left to
    // constraints.dof.
    EXPECT_EQ(got.at("dof").size(), 4u);
    // A line has four coordinates and one distance ties down a single relation between them, so
    // freedom is left over.
    EXPECT_EQ(got.at("dof").at("status"), "under");
}

TEST(ConstraintsInspect, BrokenExpressionStillAnswersButDofFails) {
    Sized c;
    // Set in place because the command refuses an expression with an unknown name, so it could not
    // bring the drawing into this state.
    c.setup().constraints[0].expr = "missing * 2";
    const json got = c.run("constraints.inspect", json::object());
    // The inspection reports the failed analysis as null and still fills in the rest; the broken
    // entry carries its own error text. The separate dof command refuses outright.
    EXPECT_TRUE(got.at("dof").is_null());
    EXPECT_TRUE(got.at("parameters")[0].at("error").is_string());
    EXPECT_FALSE(c.refused("constraints.dof", json::object()).empty());
}

TEST(ConstraintsDof, ChosenObjectsAndArgumentErrors) {
    Sized c;
    const Handle loose = c.line({0, 50}, {10, 50});
    const json one = c.run("constraints.dof", {{"handles", {loose.hex()}}});
    ASSERT_EQ(one.at("objects").size(), 1u);
    EXPECT_EQ(one.at("objects")[0].at("status"), "unconstrained");
    EXPECT_EQ(one.at("objects")[0].at("handle"), loose.hex());

    // Without handles the answer covers the objects that have constraints, so the loose line is
    // left out.
    const json all = c.run("constraints.dof", json::object());
    ASSERT_EQ(all.at("objects").size(), 1u);
    EXPECT_EQ(all.at("objects")[0].at("handle"), c.a.hex());

    // Unlike the settings command, which ignores a value of the wrong type, this one refuses it
    // and quotes what it got.
    EXPECT_EQ(c.refused("constraints.dof", {{"handles", 5}}),
              "`handles` must be an array of object handles, got 5");
}

// The queries remember their answers for a drawing; every later answer must
// still be the one the solver library gives for the drawing as it is then.
struct Answers {
    json dof;     // constraints.dof for every constrained object
    json inspect; // constraints.inspect
};

Answers asked(ConstraintSheet& c) {
    // An empty list asks for the same as no list at all: every object that has constraints.
    return {c.run("constraints.dof", {{"handles", json::array()}}),
            c.run("constraints.inspect", json::object())};
}

// Works the answers out afresh with the library from the session's current drawing, so a
// remembered answer that is out of date shows up as a difference. `after` names the step in the
// failure text. It needs a drawing that can be analysed, and a failed assertion here leaves this
// helper but not the calling test.
void expect_current(ConstraintSheet& c, const Answers& got, const std::string& after) {
    const zendral_engine::DrawingPtr now = c.s.docs[c.s.current].drawing;
    const auto report = zendral_constraints::dof::dof(*now, {});
    ASSERT_TRUE(report.ok()) << after;
    const json full = zendral_constraints::dof::to_json(*report);
    EXPECT_EQ(got.dof, full) << after;
    // The inspection holds four fields of the full report, so the expected value is cut down to
    // those before comparing.
    EXPECT_EQ(got.inspect.at("dof"), (json{{"dof", full.at("dof")},
                                           {"message", full.at("message")},
                                           {"redundant", full.at("redundant")},
                                           {"status", full.at("status")}}))
        << after;
    EXPECT_EQ(got.inspect.at("glyphs"), zendral_constraints::to_json(zendral_constraints::glyphs(*now)))
        << after;
    EXPECT_EQ(got.inspect.at("satisfied"), zendral_constraints::all_satisfied(*now)) << after;
    EXPECT_EQ(got.inspect.at("constraints").size(), now->constraints.size()) << after;
}

double length_glyph(const Answers& a) {
    for (const json& g : a.inspect.at("glyphs"))
        if (g.at("name") == "d1") return g.at("value").get<double>();
    // No length can be negative, so a missing glyph cannot pass for a measured value.
    return -1;
}

TEST(ConstraintQueries, RememberedAnswersFollowEveryChangeOfTheDrawing) {
    Sized c;
    const Handle b = c.line({25, 0}, {25, 10});
    // Both points already lie at (25, 0), so the join adds a constraint without moving anything.
    c.coincident(end_of(c.a), start_of(b));
    const Answers first = asked(c);
    expect_current(c, first, "the first query");

    // A new revision of the same drawing, as a zoom or a drag move makes.
    c.s.touch();
    const Answers again = asked(c);
    EXPECT_EQ(again.dof, first.dof);
    EXPECT_EQ(again.inspect, first.inspect);

    c.run("parameters", {{"name", "d1"}, {"expr", "30"}});
    const Answers edited = asked(c);
    expect_current(c, edited, "an edit");
    // Checked as a plain number too: an answer kept from before the edit would still say 25.
    EXPECT_EQ(length_glyph(edited), 30.0);

    ASSERT_TRUE(c.s.undo().ok());
    const Answers undone = asked(c);
    expect_current(c, undone, "an undo");
    EXPECT_EQ(length_glyph(undone), 25.0);
    // Undo returns to a state that was asked about before, and the whole inspection must match
    // that first answer, not the edited one.
    EXPECT_EQ(undone.inspect, first.inspect);

    // The line from (25, 0) to (25, 10) is already upright. The geometry stays put, but the
    // constraint takes away freedom, so the dof count must fall.
    c.run("gcvertical", {{"h1", b.hex()}});
    const Answers added = asked(c);
    expect_current(c, added, "a constraint added");
    EXPECT_EQ(added.inspect.at("constraints").size(), first.inspect.at("constraints").size() + 1);
    EXPECT_LT(added.dof.at("dof").get<unsigned>(), first.dof.at("dof").get<unsigned>());

    // A change made in place, without a command or a new revision, is seen too.
    c.setup().constraints.pop_back();
    const Answers in_place = asked(c);
    expect_current(c, in_place, "a change in place");
    // Removing the last constraint leaves the two from the start, on geometry that never moved, so
    // the first report must come back.
    EXPECT_EQ(in_place.dof, first.dof);
}

TEST(ConstraintQueries, RememberEachRequestAndFailureOnItsOwn) {
    Sized c;
    const Handle loose = c.line({0, 50}, {10, 50});
    const auto one = [&] { return c.run("constraints.dof", {{"handles", {loose.hex()}}}); };
    const auto all = [&] { return c.run("constraints.dof", {{"handles", json::array()}}); };
    // The two requests differ only in their handles. Each is asked again after the other, so an
    // answer remembered for the drawing alone, without its request, would come back for the wrong
    // one.
    const json lone = one();
    const json every = all();
    EXPECT_EQ(lone.at("objects")[0].at("handle"), loose.hex());
    EXPECT_EQ(every.at("objects")[0].at("handle"), c.a.hex());
    EXPECT_EQ(one(), lone);
    EXPECT_EQ(all(), every);
    EXPECT_EQ(one(), zendral_constraints::dof::to_json(*zendral_constraints::dof::dof(c.drawing(), {loose})));

    // A failing analysis is answered as before, and forgotten with the drawing.
    c.setup().constraints[0].expr = "missing * 2";
    // The inspection meets the failure first and turns it into null. The dof command after it must
    // still give the error text, and the same text when asked twice.
    EXPECT_TRUE(c.run("constraints.inspect", json::object()).at("dof").is_null());
    const std::string failed = c.refused("constraints.dof", json::object());
    EXPECT_FALSE(failed.empty());
    EXPECT_EQ(c.refused("constraints.dof", json::object()), failed);
    c.setup().constraints[0].expr = "25";
    // With the expression mended the earlier answer must return in full; a failure kept from
    // before would surface here.
    EXPECT_EQ(all(), every);
    EXPECT_EQ(c.run("constraints.inspect", json::object()).at("dof").at("status"), "under");
}

} // namespace constraint_commands_test
