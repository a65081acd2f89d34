// Constraint bar and dimensional-constraint visibility per object, deleting
// constraints by id or by object (refused when an expression would lose a
// name), AUTOCONSTRAIN and CONSTRAINTINFER, by JSON and typed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/constraints/bars.hpp"
#include "constraint_sheet.hpp"

namespace constraint_bars_test {

using namespace zendral_engine::constraint_test;

// Drives the constraint commands through a ConstraintSheet and checks what they return, echo,
// store in the settings or drawing, and leave on the undo stack. Commands are run in two ways: by
// name with a JSON object, which gives back a JSON result or a refusal text, and as typed words,
// which may open a prompt that later input has to answer. Each test builds its own sheet, so no
// state passes between tests, but the steps inside one test build on each other and their order
// matters.
TEST(ConstraintBars, ExceptionsFollowTheGlobalFlag) {
    ConstraintSheet c;
    const json hide = {{"mode", "HIDE"}, {"handles", {"2A"}}};
    EXPECT_EQ(
        c.run("constraintbar", hide),
        (json{{"exceptions", {"2A"}}, {"message", "Constraint bars: hide"}, {"visible", true}}));
    // Again: still once, at the end.
    c.run("constraintbar", {{"mode", "hide"}, {"handles", {"2B"}}});
    // The list was 2A, 2B. Hiding 2A again moves it to the end instead of adding a second entry.
    EXPECT_EQ(c.run("constraintbar", hide).at("exceptions"), (json{"2B", "2A"}));
    // The global flag is still on, so showing an object just drops its exception, and the list
    // ends up empty.
    EXPECT_EQ(
        c.run("constraintbar", {{"mode", "show"}, {"handles", {"2A", "2B"}}}).at("exceptions"),
        json::array());

    c.run("constraintbar.hideall", json::object());
    EXPECT_FALSE(c.settings().barsVisible);
    // With the flag now off the same request works the other way round: a shown object is the one
    // that differs from the flag, so both handles are added.
    const json shown = c.run("constraintbar", {{"mode", "show"}, {"handles", {"2A", "2B"}}});
    EXPECT_EQ(shown.at("exceptions"), (json{"2A", "2B"}));
    EXPECT_EQ(shown.at("message"), "Constraint bars: show");
    EXPECT_EQ(c.settings().barExceptions, (std::vector<Handle>{Handle{0x2A}, Handle{0x2B}}));
    // The other family is untouched.
    EXPECT_TRUE(c.settings().dimsVisible);
    EXPECT_TRUE(c.settings().dimExceptions.empty());
}

TEST(ConstraintBars, DimensionDisplayAndAllModes) {
    ConstraintSheet c;
    c.run("dcdisplay", {{"mode", "hide"}, {"handles", {"2A"}}});
    // An all mode sets the flag for everything and clears the list. The earlier 2A goes, and the
    // 2B passed along is not recorded.
    const json got = c.run("dcdisplay", {{"mode", "hideall"}, {"handles", {"2B"}}});
    EXPECT_EQ(got, (json{{"exceptions", json::array()},
                         {"message", "Dynamic constraints: hideall"},
                         {"visible", false}}));
    EXPECT_TRUE(c.settings().dimExceptions.empty());
    c.run("dcdisplay.showall", json::object());
    EXPECT_TRUE(c.settings().dimsVisible);

    EXPECT_EQ(c.refused("constraintbar", {{"mode", "toggle"}, {"handles", {"2A"}}}),
              "invalid parameters for `constraintbar`: unknown mode `toggle`");
    // Show and hide need objects to work on, while the all modes run without handles.
    EXPECT_EQ(c.refused("dcdisplay", {{"mode", "show"}}),
              "invalid parameters for `dcdisplay`: select objects (or pass `handles`)");
    EXPECT_TRUE(c.run("constraintbar", {{"mode", "showall"}}).at("visible"));
}

TEST(ConstraintBars, TypedWithPickFirstShowsTheSelection) {
    ConstraintSheet c;
    const Handle a = c.line({0, 0}, {10, 0});
    // The flag must be off first. With it on, showing the line would match the flag and leave no
    // exception to check.
    c.setup().parametric.settings.barsVisible = false;
    c.s.settings.pickfirst = true;
    c.s.set_selection({a});
    c.run({"constraintbar"});
    EXPECT_EQ(c.settings().barExceptions, std::vector<Handle>{a});
    EXPECT_TRUE(c.echoed("Constraint bars: show"));
    // The command uses up the picked selection.
    EXPECT_TRUE(c.s.selection().empty());
    EXPECT_EQ(c.s.undo().value(), "Constraint Bars");
}

// A line held by a Coincident with another and the named distance d1, with
// w = d1 * 2.
struct Held : ConstraintSheet {
    // Members are initialised in the order they are declared, so both lines must stay above the
    // constraints that take their handles. They meet at (10, 0), and line a is already 10 long, so
    // both constraints hold from the start.
    Handle a = line({0, 0}, {10, 0});
    Handle b = line({10, 0}, {10, 10});
    std::uint32_t joint = coincident(end_of(a), start_of(b));
    std::uint32_t d1 = distance(a, "d1", "10");
};

TEST(DelConstraint, ByIdsSkippingWhatIsNoId) {
    Held c;
    // When ids are given they decide alone. Line a carries both constraints, yet only the joint
    // goes. Entries that cannot be an id are passed over without refusing the call.
    EXPECT_EQ(c.run("delconstraint", {{"ids", {c.joint, -1, 2.5, "x"}}, {"handles", {c.a.hex()}}}),
              (json{{"message", "1 constraint(s) removed"}, {"removed", 1}}));
    ASSERT_EQ(c.constraints().size(), 1u);
    EXPECT_EQ(c.constraints()[0].id, c.d1);

    const std::size_t steps = c.undo_steps();
    // An empty id list counts as given: it succeeds, removes nothing and adds no undo step.
    // Leaving out both ids and handles is refused.
    EXPECT_EQ(c.run("delconstraint", {{"ids", json::array()}}).at("message"),
              "0 constraint(s) removed");
    EXPECT_EQ(c.undo_steps(), steps);
    EXPECT_EQ(c.refused("delconstraint", json::object()),
              "invalid parameters for `delconstraint`: select objects (or pass `handles` / `ids`)");
}

TEST(DelConstraint, RefusedWhileAnExpressionUsesTheName) {
    Held c;
    c.parameter("w", "d1 * 2");
    // Line a also carries the coincident, which no expression uses. The refusal covers the whole
    // request, so that one stays too.
    EXPECT_EQ(c.refused("delconstraint", {{"handles", {c.a.hex()}}}), "`d1` is used by `w`");
    EXPECT_EQ(c.constraints().size(), 2u);

    // A row already in error does not block it, and stays in error.
    c.setup().parametric.parameters[0].expr = "d1 / 0";
    c.run("delconstraint", {{"handles", {c.a.hex()}}});
    EXPECT_TRUE(c.constraints().empty());
    EXPECT_EQ(c.drawing().parametric.parameters.size(), 1u);
    EXPECT_NE(c.get(c.a), nullptr);
}

TEST(DelConstraint, TypedWithPickFirstDeletesAtOnce) {
    Held c;
    c.s.settings.pickfirst = true;
    // Line b is held only by the coincident, so the distance on line a survives.
    c.s.set_selection({c.b});
    c.run({"delconstraint"});
    EXPECT_TRUE(c.echoed("1 constraint(s) removed"));
    EXPECT_EQ(c.constraints().size(), 1u);
    EXPECT_FALSE(c.s.running.has_value());
}

TEST(DelConstraint, TypedRefusalIsShownAndEndsTheCommand) {
    Held c;
    c.parameter("w", "d1 * 2");
    c.run({"delconstraint"});
    ASSERT_TRUE(c.s.input(zendral_engine::Input{zendral_engine::Input::Selection{{c.a}}}).ok());
    // The empty line ends the selection, and only then does the command try to delete.
    c.run({""});
    EXPECT_TRUE(c.echoed("`d1` is used by `w`"));
    EXPECT_EQ(c.constraints().size(), 2u);
    EXPECT_FALSE(c.s.running.has_value());
}

TEST(AutoConstrain, AddsWhatHoldsAndCountsIt) {
    ConstraintSheet c;
    const Handle a = c.line({0, 0}, {3, 4});
    // The directions are (3, 4) and (-8, 6), whose dot product is -24 + 24 = 0. The lengths are 5
    // and 10, so the two lines are not equal.
    const Handle b = c.line({3, 4}, {3 - 8, 4 + 6}); // at a right angle, longer
    const json got = c.run("autoconstrain", {{"handles", {a.hex(), b.hex()}}});
    EXPECT_EQ(got.at("added"), 2);
    EXPECT_EQ(got.at("message"), "2 constraint(s) applied to 2 object(s)");
    ASSERT_EQ(c.constraints().size(), 2u);
    EXPECT_EQ(got.at("ids"), (json{c.constraints()[0].id, c.constraints()[1].id}));
    EXPECT_EQ(c.constraints()[0].kind.type, ConstraintType::coincident);
    EXPECT_EQ(c.constraints()[1].kind.type, ConstraintType::perpendicular);
    EXPECT_EQ(c.s.undo().value(), "AutoConstrain");
}

TEST(AutoConstrain, NothingToAddChangesNothing) {
    ConstraintSheet c;
    const Handle a = c.line({0, 0}, {3, 4});
    // Directions (3, 4) and (7, 1) are 45 degrees apart, the lengths differ and the ends are far
    // from each other, so no relation holds.
    const Handle b = c.line({20, 20}, {27, 21});
    const auto before = c.s.docs[c.s.current].drawing;
    const json got = c.run("autoconstrain", {{"handles", {a.hex(), b.hex()}}});
    EXPECT_EQ(got, (json{{"added", 0},
                         {"ids", json::array()},
                         {"message", "0 constraint(s) applied to 2 object(s)"}}));
    EXPECT_EQ(c.s.docs[c.s.current].drawing, before);
    EXPECT_EQ(c.undo_steps(), 0u);
    EXPECT_EQ(c.refused("autoconstrain", json::object()),
              "invalid parameters for `autoconstrain`: select objects (or pass `handles`)");
}

TEST(AutoConstrain, SaysWhereItStoppedWhenGivenMoreObjectsThanOneRunTakes) {
    ConstraintSheet c;
    std::vector<Handle> lines;
    json handles = json::array();
    for (int i = 0; i < 203; ++i) {
        // Nearly level, apart from each other: only Horizontal is proposed.
        const double y = 10.0 * i;
        // A rise of 0.2 over 20 is about 0.57 degrees: near enough to be taken as horizontal, but
        // not exact, so a line that gets constrained has to move.
        lines.push_back(c.line({0, y}, {20, y + 0.2}));
        handles.push_back(lines.back().hex());
    }
    // Index 200 is the 201st line, the first one past the limit. It is copied by value before the
    // run so that any change to it would show.
    const zendral_model::Entity untouched = **c.s.docs[c.s.current].drawing->entity(lines[200]);
    const json got = c.run("autoconstrain", {{"handles", handles}, {"types", {"Horizontal"}}});
    EXPECT_EQ(got.at("added"), 200);
    EXPECT_EQ(got.at("message"), "200 constraint(s) applied to 200 object(s); stopped before object " +
                                     lines[200].hex() +
                                     ", number 201 of the 203 selected: one run looks at no more "
                                     "than 200 objects");
    EXPECT_EQ(**c.s.docs[c.s.current].drawing->entity(lines[200]), untouched);
}

TEST(AutoConstrain, TypesAndTolerancesOverrideTheSettings) {
    ConstraintSheet c;
    const Handle a = c.line({0, 0}, {10, 0});
    const Handle b = c.line({10.01, 0}, {10.01, 10});
    // The gap is within the default 0.05 but not within 0.001.
    EXPECT_EQ(
        c.run("autoconstrain",
              {{"handles", {a.hex(), b.hex()}}, {"tolerance", 0.001}, {"types", {"gccoincident"}}})
            .at("added"),
        0);
    // With no tolerance passed, the 0.01 gap falls within the default again, so the earlier
    // override lasted for that one call only.
    EXPECT_EQ(c.run("autoconstrain", {{"handles", {a.hex(), b.hex()}}, {"types", {"Coincident"}}})
                  .at("added"),
              1);
    EXPECT_EQ(c.constraints()[0].kind.type, ConstraintType::coincident);
}

TEST(AutoConstrain, TypedSelectsThenConstrains) {
    ConstraintSheet c;
    const Handle a = c.line({0, 0}, {10, 0});
    const Handle b = c.line({10, 0}, {10, 10});
    c.run({"autoconstrain"});
    ASSERT_TRUE(c.s.current_prompt().has_value());
    EXPECT_EQ(c.s.current_prompt()->message, "Select objects");
    ASSERT_TRUE(c.s.input(zendral_engine::Input{zendral_engine::Input::Selection{{a, b}}}).ok());
    c.run({""});
    EXPECT_FALSE(c.s.running.has_value());
    EXPECT_FALSE(c.constraints().empty());
    // The count is read from the sheet, as it depends on which types the default settings try.
    EXPECT_TRUE(
        c.echoed(std::to_string(c.constraints().size()) + " constraint(s) applied to 2 object(s)"));
    // However many constraints were added, they make one undo step.
    EXPECT_EQ(c.undo_steps(), 1u);
}

TEST(ConstraintCommands, HugeArgumentsStayBounded) {
    ConstraintSheet c;
    json many = json::array();
    // The handles are all different, so it is the cap that shortens the list, not the merging of
    // repeats.
    for (std::uint64_t i = 1; i <= 150'000; ++i) many.push_back(Handle{i}.hex());
    const json got = c.run("constraintbar", {{"mode", "hide"}, {"handles", many}});
    EXPECT_EQ(got.at("exceptions").size(), zendral_engine::cmd::constraints::kMaxExceptions);
    EXPECT_EQ(c.settings().barExceptions.size(), zendral_engine::cmd::constraints::kMaxExceptions);

    json types = json::array();
    for (int i = 0; i < 10'000; ++i) types.push_back("Parallel");
    // Repeated names are not merged here; the list is cut to 32 entries.
    EXPECT_EQ(c.run("constraintsettings", {{"autoTypes", types}}).at("autoTypes").size(), 32u);

    json ids = json::array();
    for (std::uint32_t i = 0; i < 200'000; ++i) ids.push_back(i);
    // The sheet holds no constraints, so no id matches, and the call still succeeds.
    EXPECT_EQ(c.run("delconstraint", {{"ids", ids}}).at("removed"), 0);

    // An expression past the length limit is refused with the solver's words.
    EXPECT_FALSE(
        c.refused("parameters", {{"name", "w"}, {"expr", std::string(100'000, '1')}}).empty());
    EXPECT_TRUE(c.drawing().parametric.parameters.empty());
}

TEST(ConstraintInfer, ValuesByJson) {
    ConstraintSheet c;
    EXPECT_EQ(c.run("constraintinfer", json::object()),
              (json{{"message", "CONSTRAINTINFER = 0"}, {"value", 0}}));
    EXPECT_EQ(c.run("constraintinfer", {{"value", " 1 "}}).at("value"), 1);
    EXPECT_TRUE(c.settings().infer);
    // A null value only reads the setting, so the 1 set before stays.
    EXPECT_EQ(c.run("constraintinfer", {{"value", nullptr}}).at("value"), 1);
    EXPECT_EQ(c.run("constraintinfer", {{"value", false}}).at("value"), 0);
    EXPECT_EQ(c.run("constraintinfer", {{"value", 1.0}}).at("value"), 1);
    for (const json& bad : {json(2), json("yes"), json::array({1})})
        EXPECT_EQ(c.refused("constraintinfer", {{"value", bad}}),
                  "invalid parameters for `constraintinfer`: `value` must be 0 or 1")
            << bad.dump();
    // Only the changes count: 0 to 1, 1 to 0 and 0 to 1. The reads and the refused values add no
    // step.
    EXPECT_EQ(c.undo_steps(), 3u);
}

TEST(ConstraintInfer, Typed) {
    ConstraintSheet c;
    c.run({"constraintinfer"});
    ASSERT_TRUE(c.s.current_prompt().has_value());
    EXPECT_EQ(c.s.current_prompt()->display(), "Enter new value for CONSTRAINTINFER <0>:");
    // A wrong answer is reported but leaves the command running, so the next line typed still
    // answers the same prompt.
    c.run({"yes"});
    EXPECT_TRUE(c.echoed("Requires an integer between 0 and 1."));
    EXPECT_TRUE(c.s.running.has_value());
    c.run({"1"});
    EXPECT_FALSE(c.s.running.has_value());
    EXPECT_TRUE(c.settings().infer);
    EXPECT_EQ(c.s.undo().value(), "Infer Constraints");
}

} // namespace constraint_bars_test
