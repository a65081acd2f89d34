// The constraint upkeep after commands: constraints go with their objects,
// edited objects stay where the user put them while the rest follows, a
// system that cannot be solved keeps the command's result, inference adds
// exact relations for new objects, and every command stays one undo step.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "constraint_sheet.hpp"
#include "zendral_constraints/driver.hpp"

namespace constraint_upkeep_test {

using namespace zendral_engine::constraint_test;

// Two lines meeting at (10, 0): a from the origin, b on to (10, 10).
struct Corner : ConstraintSheet {
    Handle a = line({0, 0}, {10, 0});
    Handle b = line({10, 0}, {10, 10});
};

TEST(ConstraintUpkeep, ErasingAnObjectRemovesItsConstraintsInTheSameStep) {
    Corner c;
    c.coincident(end_of(c.a), start_of(c.b));
    c.run("erase", {{"handles", {c.a.hex()}}});
    EXPECT_TRUE(c.constraints().empty());
    EXPECT_TRUE(c.echoed("1 constraint(s) removed with their objects."));
    EXPECT_EQ(c.ends(c.b), (std::pair<Vec2, Vec2>{{10, 0}, {10, 10}}));
    // One undo brings back the line and its constraint together.
    EXPECT_EQ(c.s.undo().value(), "Erase");
    EXPECT_EQ(c.constraints().size(), 1u);
    EXPECT_NE(c.get(c.a), nullptr);
}

TEST(ConstraintUpkeep, MovedObjectStaysAndTheOtherFollows) {
    Corner c;
    c.coincident(end_of(c.a), start_of(c.b));
    c.run("move", {{"handles", {c.a.hex()}}, {"delta", {0, -5}}});
    // The moved line barely gives way (its weight is 10000 times the
    // other's); the other line's end comes all the way.
    EXPECT_TRUE(near(c.ends(c.a).first, {0, -5}, 1e-3));
    EXPECT_TRUE(near(c.ends(c.a).second, {10, -5}, 1e-3));
    EXPECT_TRUE(near(c.ends(c.b).first, c.ends(c.a).second, 1e-7));
    EXPECT_TRUE(near(c.ends(c.b).second, {10, 10}, 1e-2));
    EXPECT_TRUE(zendral_constraints::all_satisfied(c.drawing()));
    EXPECT_EQ(c.undo_steps(), 1u);
    EXPECT_EQ(c.s.undo().value(), "Move");
    EXPECT_TRUE(near(c.ends(c.b).first, {10, 0}));
}

TEST(ConstraintUpkeep, GripDragOfAConstrainedEndKeepsTheConstraint) {
    Corner c;
    c.coincident(end_of(c.a), start_of(c.b));
    ASSERT_TRUE(c.s.start_grip_edit({{c.a, 2}}).ok());
    c.run({"20,3"});
    EXPECT_FALSE(c.s.running.has_value());
    EXPECT_TRUE(near(c.ends(c.a).second, {20, 3}, 2e-3));
    EXPECT_TRUE(near(c.ends(c.b).first, c.ends(c.a).second, 1e-7));
    EXPECT_EQ(c.undo_steps(), 1u);
    ASSERT_TRUE(c.s.undo().ok());
    EXPECT_TRUE(near(c.ends(c.a).second, {10, 0}));
    EXPECT_TRUE(near(c.ends(c.b).first, {10, 0}));
}

TEST(ConstraintUpkeep, UnsolvableResultKeepsTheEditAndSaysWhy) {
    Corner c;
    // Both lines fixed and joined: consistent as stored, but no move of
    // either can be followed.
    c.stored({ConstraintType::coincident}, {end_of(c.a), start_of(c.b)});
    c.stored({ConstraintType::fix}, {whole(c.a)});
    c.stored({ConstraintType::fix}, {whole(c.b)});
    c.run("move", {{"handles", {c.a.hex()}}, {"delta", {0, -5}}});
    // The move stands, nothing else moved, and the user hears why.
    EXPECT_TRUE(near(c.ends(c.a).first, {0, -5}));
    EXPECT_TRUE(near(c.ends(c.b).first, {10, 0}));
    ASSERT_EQ(c.echoes.size(), 1u);
    EXPECT_TRUE(c.echoes[0].starts_with("Constraints could not be satisfied: ")) << c.echoes[0];
    EXPECT_EQ(c.constraints().size(), 3u);
    EXPECT_EQ(c.undo_steps(), 1u);
}

TEST(ConstraintUpkeep, RemovalIsReportedBeforeAFailedSolve) {
    Corner c;
    c.stored({ConstraintType::coincident}, {end_of(c.a), start_of(c.b)});
    c.stored({ConstraintType::fix}, {whole(c.a)});
    c.stored({ConstraintType::fix}, {whole(c.b)});
    const Handle spare = c.line({50, 50}, {60, 50});
    c.stored({ConstraintType::fix}, {whole(spare)});
    // Broken by hand, as a file could bring it.
    ASSERT_TRUE(c.setup().modify_entity(c.b, [](zendral_model::Entity& e) {
        e.kind = line_kind({12, 0}, {12, 10});
    }));
    c.run("erase", {{"handles", {spare.hex()}}});
    ASSERT_EQ(c.echoes.size(), 2u);
    EXPECT_EQ(c.echoes[0], "1 constraint(s) removed with their objects.");
    EXPECT_TRUE(c.echoes[1].starts_with("Constraints could not be satisfied: ")) << c.echoes[1];
    EXPECT_EQ(c.constraints().size(), 3u);
    EXPECT_TRUE(near(c.ends(c.b).first, {12, 0}));
}

TEST(ConstraintUpkeep, FailedOrReadOnlyCommandsLeaveConstraintsAlone) {
    Corner c;
    c.coincident(end_of(c.a), start_of(c.b));
    // Broken by hand, as a file could bring it: only a command that ran
    // repairs it.
    ASSERT_TRUE(c.setup().modify_entity(c.b, [](zendral_model::Entity& e) {
        e.kind = line_kind({12, 0}, {12, 10});
    }));
    const auto before = c.s.docs[c.s.current].drawing;
    (void)c.refused("move", {{"handles", {c.a.hex()}}});
    c.run("constraints.inspect", json::object());
    EXPECT_EQ(c.s.docs[c.s.current].drawing, before);

    // A command that changes something unrelated re-solves the system.
    c.run("line", {{"points", {{100, 100}, {110, 100}}}});
    EXPECT_TRUE(zendral_constraints::all_satisfied(c.drawing()));
}

TEST(ConstraintUpkeep, InferenceTiesAnExactlySnappedLine) {
    ConstraintSheet c;
    const Handle a = c.line({0, 0}, {1, 0});
    c.run("constraintinfer", {{"value", 1}});
    c.run("line", {{"points", {{1, 0}, {1, 1}}}});
    ASSERT_FALSE(c.constraints().empty());
    const Constraint& first = c.constraints().front();
    EXPECT_EQ(first.kind.type, ConstraintType::coincident);
    EXPECT_TRUE(first.refs.front().handle == a || first.refs.back().handle == a);
    // The inferred constraints are part of the line's step.
    EXPECT_EQ(c.s.undo().value(), "Line");
    EXPECT_TRUE(c.constraints().empty());
}

TEST(ConstraintUpkeep, InferenceNeedsExactContactAndItsKinds) {
    struct Case {
        Vec2 start;
        std::vector<std::string> types;
        bool coincident;
    };
    const Case cases[] = {
        {{1, 0}, {}, true},                      // empty list: every kind
        {{1 + 1e-6, 0}, {}, false},              // a micrometre off is no contact
        {{1, 0}, {"Equal", "Collinear"}, false}, // never inferred after commands
        {{1, 0}, {"coincident"}, true},          // names compare ignoring case
    };
    for (const Case& k : cases) {
        ConstraintSheet c;
        c.line({0, 0}, {1, 0});
        json types = json::array();
        for (const std::string& t : k.types) types.push_back(t);
        c.setup().parametric.settings.infer = true;
        c.setup().parametric.settings.autoTypes = k.types;
        c.run("line", {{"points", {{k.start.x, k.start.y}, {k.start.x + 0.3, 2}}}});
        const bool got =
            std::any_of(c.constraints().begin(), c.constraints().end(), [](const Constraint& x) {
                return x.kind.type == ConstraintType::coincident;
            });
        EXPECT_EQ(got, k.coincident) << k.start.x << " " << types.dump();
        if (k.types == std::vector<std::string>{"Equal", "Collinear"}) {
            EXPECT_TRUE(c.constraints().empty());
        }
    }
}

TEST(ConstraintUpkeep, MovedObjectsAndDistantParallelsAreInferred) {
    ConstraintSheet c;
    c.line({0, 0}, {1, 0});
    const Handle b = c.line({5, 5}, {5, 6});
    c.setup().parametric.settings.infer = true;
    // Moved onto a's end: a changed object counts as a new one.
    c.run("move", {{"handles", {b.hex()}}, {"delta", {-4, -5}}});
    ASSERT_FALSE(c.constraints().empty());
    EXPECT_EQ(c.constraints()[0].kind.type, ConstraintType::coincident);

    // A slanted line far from a slanted one of the same direction.
    ConstraintSheet p;
    const Handle far = p.line({100, 100}, {103, 104});
    p.setup().parametric.settings.infer = true;
    p.setup().parametric.settings.autoTypes = {"Parallel"};
    p.run("line", {{"points", {{0, 0}, {3, 4}}}});
    ASSERT_EQ(p.constraints().size(), 1u);
    EXPECT_EQ(p.constraints()[0].kind.type, ConstraintType::parallel);
    const auto& refs = p.constraints()[0].refs;
    EXPECT_TRUE(refs[0].handle == far || refs[1].handle == far);
}

TEST(ConstraintUpkeep, InferenceOnlyForUpToFiftyObjects) {
    for (const std::size_t n : {std::size_t{50}, std::size_t{51}}) {
        ConstraintSheet c;
        c.line({0, 0}, {0, 1});
        c.setup().parametric.settings.infer = true;
        c.setup().parametric.settings.autoTypes = {"Coincident"};
        // n short lines, each starting where the last ended.
        json points = json::array();
        for (std::size_t i = 0; i <= n; ++i) points.push_back({0.0, 1.0 + static_cast<double>(i)});
        c.run("line", {{"points", points}});
        EXPECT_EQ(c.count(), n + 1);
        if (n == 50) {
            EXPECT_FALSE(c.constraints().empty());
        } else {
            EXPECT_TRUE(c.constraints().empty());
        }
    }
}

TEST(ConstraintUpkeep, CommandThatAddsConstraintsGetsNoInference) {
    ConstraintSheet c;
    const Handle a = c.line({0, 0}, {1, 0});
    const Handle b = c.line({1, 0}, {1, 1});
    c.setup().parametric.settings.infer = true;
    c.run("autoconstrain", {{"handles", {a.hex(), b.hex()}}, {"types", {"Coincident"}}});
    // Only what AUTOCONSTRAIN asked for; the upkeep added nothing after it.
    ASSERT_EQ(c.constraints().size(), 1u);
    EXPECT_EQ(c.constraints()[0].kind.type, ConstraintType::coincident);
}

} // namespace constraint_upkeep_test
