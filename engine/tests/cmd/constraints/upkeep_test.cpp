// The constraint upkeep after commands: constraints go with their objects,
// edited objects stay where the user put them while the rest follows, a
// system that cannot be solved keeps the command's result, an edit the
// constraints could follow only by shrinking an object to nothing is refused
// whole, inference adds exact relations for new objects, and every command
// stays one undo step.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "constraint_sheet.hpp"
#include "zendral_constraints/driver.hpp"
#include "zendral_constraints/errors.hpp"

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

// A wheel: a circle (or a quarter arc) of radius 5 about a fixed point at the
// origin, touching the line y = 5 from below.
struct Wheel : ConstraintSheet {
    explicit Wheel(bool arc = false)
        : wheel(arc ? add(EntityKind{zendral_model::Arc{{0, 0, 0}, 5, 0, 1.5707963267948966}})
                    : add(EntityKind{zendral_model::Circle{{0, 0, 0}, 5}})) {}
    Handle hub = add(EntityKind{zendral_model::Point{{0, 0, 0}, 0}});
    Handle wheel;
    Handle ground = line({-10, 5}, {10, 5});
    std::uint32_t on_hub =
        constrain({ConstraintType::coincident}, {{wheel, Sub{SubKind::center, 0}}, whole(hub)});
    std::uint32_t pinned = fix(hub);
    std::uint32_t touching = constrain({ConstraintType::tangent}, {whole(ground), whole(wheel)});

    double radius() const {
        if (const auto* c = kind<zendral_model::Circle>(wheel)) return c->radius;
        return kind<zendral_model::Arc>(wheel)->radius;
    }
    // What an edit that would shrink the wheel to nothing is refused with.
    std::string refusal() const {
        return "Constraints could not be satisfied: constraint would over-constrain the "
               "geometry (redundant with " +
               zendral_constraints::ids_text({on_hub, touching}) + ")";
    }
};

TEST(ConstraintUpkeep, AnEditTheConstraintsCouldOnlyFollowByLosingAnObjectIsRefused) {
    struct Edit {
        const char* what;
        bool arc;
        std::string command;
        json collapsing; // the ground through the hub: nothing left of the wheel
        json keeping;    // the ground passing the hub at a distance: a smaller wheel
        double radius;   // that distance
    };
    const auto ground = [](const Wheel& w, json args) {
        args["handles"] = {w.ground.hex()};
        return args;
    };
    const Edit edits[] = {
        {"move", false, "move", {{"delta", {0, -5}}}, {{"delta", {0, -2}}}, 3},
        {"move an arc's tangent", true, "move", {{"delta", {0, -5}}}, {{"delta", {0, -2}}}, 3},
        {"properties", false, "properties.set",
         {{"start", {-10, 0}}, {"end", {10, 0}}}, {{"start", {-10, 3}}, {"end", {10, 3}}}, 3},
        // The line's right end alone, down through the hub's level: the line
        // then passes through the hub.
        {"stretch", false, "stretch",
         {{"window", {{9, 4}, {11, 6}}}, {"delta", {0, -10}}},
         {{"window", {{9, 4}, {11, 6}}}, {"delta", {0, -2}}},
         80 / std::sqrt(404.0)},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        Wheel w(e.arc);
        const json collapsing = e.command == "stretch" ? e.collapsing : ground(w, e.collapsing);
        // Refused with the drawing and the undo history as they were.
        EXPECT_EQ(w.refused(e.command, collapsing), w.refusal());
        EXPECT_NEAR(w.radius(), 5.0, 1e-9);
        EXPECT_EQ(w.constraints().size(), 3u);
        EXPECT_TRUE(w.echoes.empty()) << w.echoes.front();

        // The same edit short of the hub is followed.
        w.run(e.command, e.command == "stretch" ? e.keeping : ground(w, e.keeping));
        EXPECT_NEAR(w.radius(), e.radius, 2e-3);
        EXPECT_TRUE(zendral_constraints::all_satisfied(w.drawing()));
        EXPECT_EQ(w.undo_steps(), 1u);
    }
    // A wheel the edit makes small but not nothing is kept.
    Wheel w;
    w.run("move", ground(w, {{"delta", {0, -4.99}}}));
    EXPECT_NEAR(w.radius(), 0.01, 2e-3);
    EXPECT_EQ(w.undo_steps(), 1u);
}

TEST(ConstraintUpkeep, ALineBetweenFixedPointsIsNotDrawnTogetherIntoAPoint) {
    ConstraintSheet c;
    const Handle p = c.add(EntityKind{zendral_model::Point{{0, 0, 0}, 0}});
    const Handle q = c.add(EntityKind{zendral_model::Point{{10, 0, 0}, 0}});
    const Handle rod = c.line({0, 0}, {10, 0});
    const std::uint32_t left = c.coincident(start_of(rod), whole(p));
    const std::uint32_t right = c.coincident(end_of(rod), whole(q));
    c.fix(p);
    c.fix(q);
    // One fixed point moved onto the other: the line between them would have
    // no length.
    EXPECT_EQ(c.refused("move", {{"handles", {p.hex()}}, {"delta", {10, 0}}}),
              "Constraints could not be satisfied: constraint would over-constrain the geometry "
              "(redundant with " +
                  zendral_constraints::ids_text({left, right}) + ")");
    EXPECT_TRUE(near(c.ends(rod).second, {10, 0}));

    c.run("move", {{"handles", {p.hex()}}, {"delta", {0, 5}}});
    EXPECT_TRUE(near(c.ends(rod).first, {0, 5}, 1e-7));
    EXPECT_TRUE(near(c.ends(rod).second, {10, 0}, 1e-7));
}

TEST(ConstraintUpkeep, AGripDragThatWouldLoseAnObjectIsUndoneWhole) {
    Wheel w;
    w.s.set_selection({w.ground});
    const auto before = w.s.docs[w.s.current].drawing;
    // The line's midpoint grip moves it whole, here through the hub.
    ASSERT_TRUE(w.s.start_grip_edit({{w.ground, 1}}).ok());
    w.run({"0,0"});
    EXPECT_FALSE(w.s.running.has_value());
    EXPECT_EQ(w.s.docs[w.s.current].drawing, before);
    EXPECT_EQ(w.s.docs[w.s.current].selection, std::vector<Handle>{w.ground});
    EXPECT_EQ(w.undo_steps(), 0u);
    EXPECT_TRUE(w.echoed(w.refusal()));
    EXPECT_NEAR(w.radius(), 5.0, 1e-9);

    ASSERT_TRUE(w.s.start_grip_edit({{w.ground, 1}}).ok());
    w.run({"0,3"});
    EXPECT_NEAR(w.radius(), 3.0, 1e-3);
    EXPECT_EQ(w.undo_steps(), 1u);
}

TEST(ConstraintUpkeep, ADrawingStoredOverConstrainedKeepsItsObjectsAndTheEdit) {
    ConstraintSheet c;
    const Handle slant = c.line({0, 0}, {6, 8});
    // Horizontal and vertical at once, as a file could bring them: only a
    // point would meet both.
    c.stored({ConstraintType::horizontal}, {whole(slant)});
    c.stored({ConstraintType::vertical}, {whole(slant)});
    c.run("line", {{"points", {{20, 0}, {30, 0}}}});
    EXPECT_EQ(c.count(), 2u);
    EXPECT_EQ(c.ends(slant), (std::pair<Vec2, Vec2>{{0, 0}, {6, 8}}));
    EXPECT_TRUE(c.echoed("Constraints could not be satisfied: constraint would over-constrain "
                         "the geometry (redundant with #1, #2)"));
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
