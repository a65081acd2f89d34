// ARC, the dotted arc variants, arc continuation and the circle variants run
// with JSON arguments: the entity each adds, and the errors of bad arguments.
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "arc_test_util.hpp"
#include "cmd/draw/arc.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using nlohmann::json;
using zendral_engine::arc_test::add_line;
using zendral_engine::arc_test::added;
using zendral_engine::arc_test::ArcShape;
using zendral_engine::arc_test::model;
using zendral_engine::arc_test::same_arc;
using zendral_engine::arc_test::shape_of;
using zendral_engine::testing::Harness;
using zendral_geom::kPi;

// One row of the command tables: a command, its arguments and either the arc or the error
// expected. check takes the presence of arc as the sign that the command should succeed.
struct ArcJsonCase {
    std::string command;
    json args;
    std::optional<ArcShape> arc; // the arc added
    std::string error;           // else the error text

    // The third argument selects the constructor. An ArcShape makes a success row with an empty
    // error, while std::nullopt makes a failure row and obliges it to give the error text, so a
    // row cannot expect both.
    ArcJsonCase(std::string command, json args, ArcShape arc)
        : command(std::move(command)), args(std::move(args)), arc(arc) {}
    ArcJsonCase(std::string command, json args, std::nullopt_t, std::string error)
        : command(std::move(command)), args(std::move(args)), error(std::move(error)) {}
};

// Many rows share a command name, so the arguments are printed with it to tell which row failed.
std::string label(const ArcJsonCase& c) {
    return c.command + " " + c.args.dump();
}

// Each row gets a harness of its own. The checks on the model's size depend on that: an entity
// left by an earlier row would break both the count of one after success and the empty model after
// an error.
void check(const std::vector<ArcJsonCase>& cases) {
    for (const ArcJsonCase& c : cases) {
        Harness h;
        const auto result = h.session().execute(c.command, c.args);
        if (c.arc) {
            // The message is built only when the assertion fails, so error() is not called on a
            // successful result.
            ASSERT_TRUE(result.ok()) << label(c) << ": " << result.error().text();
            const auto entity = added(h, result);
            ASSERT_TRUE(entity) << label(c);
            // A null pointer here means that the command added some other kind of entity. The
            // assertion below must stay ahead of the accesses to the arc.
            const auto* arc = entity->kind.get<zendral_model::Arc>();
            ASSERT_NE(arc, nullptr) << label(c);
            EXPECT_TRUE(same_arc(shape_of(*arc), *c.arc)) << label(c);
            EXPECT_EQ(arc->center.z, 0.0) << label(c);
            EXPECT_EQ(model(h).size(), 1u) << label(c);
        } else {
            ASSERT_FALSE(result.ok()) << label(c);
            EXPECT_EQ(result.error().text(), c.error) << label(c);
            // A refused command must leave nothing behind, so the model is checked as well as the
            // error text.
            EXPECT_TRUE(model(h).empty()) << label(c);
        }
    }
}

// The dotted variants report their errors under the name `arc` too, not under their own, so both
// tables build their messages on this prefix. `arc.continue` differs and uses its own name.
const std::string kArcBad = "invalid parameters for `arc`: ";

// The keys present decide the form, and three readable points come first: the collinear row fails
// although its centre form is complete. A point may be an array, a text such as "10,0" or an
// object with x and y. Swapping p1 and p3 gives the same stored arc, since the direction of
// drawing is not kept. Angles are in degrees and wrapped, so -90 to 450 is stored as 270 to 90.
TEST(ArcJson, ArcForms) {
    // The answer when no form can be recognised. An unreadable point counts as missing, so the
    // centre "somewhere" ends here. Once the centre is readable, a missing or non-numeric radius,
    // start or end gets an error naming that key instead.
    const std::string general =
        kArcBad + "give {p1,p2,p3}, {start,center,end} or {center,radius,start,end}";
    // The answer when the keys are complete but the numbers give no arc, as with radius 0. A
    // negative radius is caught by a message of its own.
    const std::string undefined = kArcBad + "these values do not define an arc";
    check({
        // Three points: the arc from p1 through p2 to p3.
        {"arc", {{"p1", {10, 0}}, {"p2", {0, 10}}, {"p3", {-10, 0}}}, ArcShape{{0, 0}, 10, 0, kPi}},
        {"arc", {{"p1", {-10, 0}}, {"p2", {0, 10}}, {"p3", {10, 0}}}, ArcShape{{0, 0}, 10, 0, kPi}},
        {"arc",
         {{"p1", "10,0"}, {"p2", {{"x", 0}, {"y", -10}}}, {"p3", {-10, 0}}},
         ArcShape{{0, 0}, 10, kPi, 0}},
        // Collinear points fail even when a complete other form is given too.
        {"arc",
         {{"p1", {0, 0}},
          {"p2", {1, 1}},
          {"p3", {2, 2}},
          {"center", {0, 0}},
          {"radius", 5},
          {"start", 0},
          {"end", 90}},
         std::nullopt,
         kArcBad + "points are collinear"},
        // Start, centre, end: the end gives only the direction.
        {"arc",
         {{"start", {5, 0}}, {"center", {0, 0}}, {"end", {0, 100}}},
         ArcShape{{0, 0}, 5, 0, kPi / 2}},
        // Centre, radius and angles in degrees.
        {"arc",
         {{"center", {0, 0}}, {"radius", 5}, {"start", 0}, {"end", 90}},
         ArcShape{{0, 0}, 5, 0, kPi / 2}},
        {"arc",
         {{"center", {0, 0}}, {"radius", 5}, {"start", 90}, {"end", 0}},
         ArcShape{{0, 0}, 5, kPi / 2, 0}},
        {"arc",
         {{"center", {0, 0}}, {"radius", 5}, {"start", 0}, {"end", 360}},
         ArcShape{{0, 0}, 5, 0, 0}},
        {"arc",
         {{"center", {1, 2}}, {"radius", 3}, {"start", -90}, {"end", 450}},
         ArcShape{{1, 2}, 3, 3 * kPi / 2, kPi / 2}},
        {"arc",
         {{"center", {0, 0}}, {"radius", 0}, {"start", 0}, {"end", 90}},
         std::nullopt,
         undefined},
        {"arc",
         {{"center", {0, 0}}, {"radius", -1}, {"start", 0}, {"end", 90}},
         std::nullopt,
         kArcBad + "`radius` must be positive"},
        {"arc",
         {{"center", {0, 0}}, {"start", 0}, {"end", 90}},
         std::nullopt,
         kArcBad + "`radius` (number) is required"},
        {"arc",
         {{"center", {0, 0}}, {"radius", 5}, {"end", 90}},
         std::nullopt,
         kArcBad + "`start` (number) is required"},
        {"arc",
         {{"center", {0, 0}}, {"radius", 5}, {"start", "0"}, {"end", 90}},
         std::nullopt,
         kArcBad + "`start` (number) is required"},
        {"arc",
         {{"center", {0, 0}}, {"radius", 5}, {"start", 0}},
         std::nullopt,
         kArcBad + "`end` (number) is required"},
        {"arc", {{"p1", {0, 0}}, {"p2", {1, 1}}}, std::nullopt, general},
        {"arc",
         {{"center", "somewhere"}, {"radius", 5}, {"start", 0}, {"end", 90}},
         std::nullopt,
         general},
        {"arc", json::array({1, 2, 3}), std::nullopt, general},
        {"arc", nullptr, std::nullopt, general},
    });
}

// The name of the variant does not bind it to a construction: `arc.sca` follows `end` when that is
// given, and `arc.ser` follows `angle`. With start (5, 0), end (0, 1) and angle -90, the end gives
// 0 to 90 degrees where the angle would have given 270 to 0. The radius comes from the start, so
// the end's distance from the centre has no effect.
TEST(ArcJson, VariantsChooseTheirConstructionByKeys) {
    const std::string undefined = kArcBad + "these values do not define an arc";
    // Given when start is missing, or when start has neither a centre nor an end beside it.
    // Arguments that are not an object, such as the bare text "start", come here as well.
    const std::string need_start = kArcBad + "give start with center and/or end (see params)";
    // Given when none of the three values is usable. A direction of {0, 0} has no heading and
    // counts as absent, so it ends here. The number 0 is a real heading along +X; with the end at
    // (2, 0) it lies on the tangent line and gets the undefined error instead.
    const std::string start_end = kArcBad + "start+end needs `angle`, `direction` or `radius`";
    check({
        {"arc.sce",
         {{"start", {5, 0}}, {"center", {0, 0}}, {"end", {-1, 0}}},
         ArcShape{{0, 0}, 5, 0, kPi}},
        // The centre-first row reads the same keys.
        {"arc.cse",
         {{"center", {0, 0}}, {"start", {0, 5}}, {"end", {1, 0}}},
         ArcShape{{0, 0}, 5, kPi / 2, 0}},
        {"arc.sce",
         {{"start", {0, 0}}, {"center", {0, 0}}, {"end", {1, 0}}},
         std::nullopt,
         undefined},
        {"arc.sca",
         {{"start", {10, 0}}, {"center", {0, 0}}, {"angle", 90}},
         ArcShape{{0, 0}, 10, 0, kPi / 2}},
        {"arc.sca",
         {{"start", {10, 0}}, {"center", {0, 0}}, {"angle", -90}},
         ArcShape{{0, 0}, 10, 3 * kPi / 2, 0}},
        {"arc.sca",
         {{"start", {10, 0}}, {"center", {0, 0}}, {"angle", 720}},
         ArcShape{{0, 0}, 10, 0, 0}},
        {"arc.csa",
         {{"start", {10, 0}}, {"center", {0, 0}}, {"angle", 0}},
         std::nullopt,
         undefined},
        {"arc.scl",
         {{"start", {5, 0}}, {"center", {0, 0}}, {"length", 10}},
         ArcShape{{0, 0}, 5, 0, kPi}},
        {"arc.scl",
         {{"start", {5, 0}}, {"center", {0, 0}}, {"length", -6}},
         ArcShape{{0, 0}, 5, 0, 2 * kPi - 2 * std::asin(0.6)}},
        {"arc.csl",
         {{"start", {5, 0}}, {"center", {0, 0}}, {"length", 10.0000000005}},
         ArcShape{{0, 0}, 5, 0, kPi}},
        {"arc.scl",
         {{"start", {5, 0}}, {"center", {0, 0}}, {"length", 10.1}},
         std::nullopt,
         undefined},
        {"arc.sea",
         {{"start", {0, 0}}, {"end", {2, 0}}, {"angle", 180}},
         ArcShape{{1, 0}, 1, kPi, 0}},
        {"arc.sea",
         {{"start", {0, 0}}, {"end", {2, 0}}, {"angle", -180}},
         ArcShape{{1, 0}, 1, 0, kPi}},
        {"arc.sea", {{"start", {0, 0}}, {"end", {2, 0}}, {"angle", 360}}, std::nullopt, undefined},
        {"arc.sed",
         {{"start", {0, 0}}, {"end", {2, 0}}, {"direction", {0, 1}}},
         ArcShape{{1, 0}, 1, 0, kPi}},
        {"arc.sed",
         {{"start", {0, 0}}, {"end", {2, 0}}, {"direction", 90}},
         ArcShape{{1, 0}, 1, 0, kPi}},
        {"arc.sed",
         {{"start", {0, 0}}, {"end", {2, 0}}, {"direction", {{"x", 0}, {"y", -3}}}},
         ArcShape{{1, 0}, 1, kPi, 0}},
        {"arc.sed",
         {{"start", {0, 0}}, {"end", {2, 0}}, {"direction", 0}},
         std::nullopt,
         undefined},
        // A text direction counts as absent: the radius is used, or nothing is left.
        {"arc.sed",
         {{"start", {0, 0}}, {"end", {2, 0}}, {"direction", "north"}, {"radius", 1}},
         ArcShape{{1, 0}, 1, kPi, 0}},
        {"arc.sed",
         {{"start", {0, 0}}, {"end", {2, 0}}, {"direction", "north"}},
         std::nullopt,
         start_end},
        {"arc.sed",
         {{"start", {0, 0}}, {"end", {2, 0}}, {"direction", {0, 0}}},
         std::nullopt,
         start_end},
        {"arc.ser",
         {{"start", {0, 0}}, {"end", {10, 0}}, {"radius", 5}},
         ArcShape{{5, 0}, 5, kPi, 0}},
        {"arc.ser",
         {{"start", {0, 0}}, {"end", {10, 0}}, {"radius", -5 * std::sqrt(2.0)}},
         ArcShape{{5, -5}, 5 * std::sqrt(2.0), 3 * kPi / 4, kPi / 4}},
        {"arc.ser", {{"start", {0, 0}}, {"end", {10, 0}}, {"radius", 4}}, std::nullopt, undefined},
        // An angle given as text is absent, not an error.
        {"arc.sea",
         {{"start", {0, 0}}, {"end", {10, 0}}, {"angle", "90"}, {"radius", 5}},
         ArcShape{{5, 0}, 5, kPi, 0}},
        // Precedence: end before angle, angle before radius.
        {"arc.sca",
         {{"start", {5, 0}}, {"center", {0, 0}}, {"end", {0, 1}}, {"angle", -90}},
         ArcShape{{0, 0}, 5, 0, kPi / 2}},
        {"arc.ser",
         {{"start", {0, 0}}, {"end", {2, 0}}, {"angle", 180}, {"radius", 7}},
         ArcShape{{1, 0}, 1, kPi, 0}},
        {"arc.sca", {{"center", {0, 0}}, {"angle", 90}}, std::nullopt, need_start},
        {"arc.sea", {{"start", {0, 0}}, {"angle", 90}}, std::nullopt, need_start},
        {"arc.sca",
         {{"start", {5, 0}}, {"center", {0, 0}}},
         std::nullopt,
         kArcBad + "start+center needs `end`, `angle` or `length`"},
        {"arc.ser", {{"start", {0, 0}}, {"end", {2, 0}}}, std::nullopt, start_end},
        {"arc.sce", "start", std::nullopt, need_start},
    });
}

// A number is read as degrees and a point as a vector whose angle is taken. The vector (0, -2)
// gives 1.5 pi rather than -pi/2, while the number -450 stays -2.5 pi, so callers can receive
// values outside one turn. Text, booleans, null, a zero vector and a one-element array all count
// as no direction.
TEST(ArcJson, DirectionParameter) {
    using zendral_engine::cmd::draw2::direction_param;
    // No value in radians means that the parameter must be treated as absent, which is not an
    // error at this level; the command that reads it decides what to do without it.
    struct Dir {
        json args;
        std::optional<double> radians;
    };
    const std::vector<Dir> cases = {
        {{{"direction", 90}}, kPi / 2},
        {{{"direction", -450}}, -2.5 * kPi}, // numbers are not normalised
        {{{"direction", {0, -2}}}, 1.5 * kPi},
        {{{"direction", {{"x", -1}, {"y", 0}}}}, kPi},
        {{{"direction", {0, 0}}}, std::nullopt},
        {{{"direction", "90"}}, std::nullopt},
        {{{"direction", true}}, std::nullopt},
        {{{"direction", nullptr}}, std::nullopt},
        {{{"direction", {1}}}, std::nullopt},
        {json::object(), std::nullopt},
        {json::array({90}), std::nullopt},
    };
    for (const Dir& c : cases) {
        const std::optional<double> got = direction_param(c.args);
        // Both sides must agree on having a value before either is read. This also makes it valid
        // to dereference the expected value below when only the result is tested.
        ASSERT_EQ(got.has_value(), c.radians.has_value()) << c.args.dump();
        if (got) {
            // The angles are compared as plain numbers, not modulo a full turn, so wrapping -450
            // degrees to 270 would fail here.
            EXPECT_NEAR(*got, *c.radians, 1e-12) << c.args.dump();
        }
    }
}

// The line from (0, 0) to (10, 0) offers its end as the start and +X as the direction. An end at
// (10, 10) then gives the centre (10, 5) and radius 5. A given start counts only together with a
// usable direction. Were the start (0, 0) taken alone with the line's direction, the centre would
// be (0, 10) and the radius 10, so the rows that expect (10, 5) show that it is ignored.
TEST(ArcJson, ContinueLeavesTheLastCurveTangentially) {
    const std::string bad = "invalid parameters for `arc.continue`: ";
    // Like the rows above, but with a choice of whether there is a curve to continue. Rows without
    // the line show that a start and direction given together need nothing in the drawing, and
    // that anything less is an error.
    struct Cont {
        bool with_line; // a line from (0,0) to (10,0) drawn first
        json args;
        std::optional<ArcShape> arc;
        std::string error;

        Cont(bool with_line, json args, ArcShape arc)
            : with_line(with_line), args(std::move(args)), arc(arc) {}
        Cont(bool with_line, json args, std::nullopt_t, std::string error)
            : with_line(with_line), args(std::move(args)), error(std::move(error)) {}
    };
    const std::vector<Cont> cases = {
        {true, {{"end", {10, 10}}}, ArcShape{{10, 5}, 5, 3 * kPi / 2, kPi / 2}},
        // A given start and direction win over the drawing.
        {true,
         {{"start", {0, 0}}, {"direction", 90}, {"end", {2, 0}}},
         ArcShape{{1, 0}, 1, 0, kPi}},
        {false,
         {{"start", {0, 0}}, {"direction", {0, 1}}, {"end", {2, 0}}},
         ArcShape{{1, 0}, 1, 0, kPi}},
        // A start without a usable direction is ignored.
        {true, {{"start", {0, 0}}, {"end", {10, 10}}}, ArcShape{{10, 5}, 5, 3 * kPi / 2, kPi / 2}},
        {true,
         {{"direction", {0, 0}}, {"start", {0, 0}}, {"end", {10, 10}}},
         ArcShape{{10, 5}, 5, 3 * kPi / 2, kPi / 2}},
        {false,
         {{"start", {0, 0}}, {"end", {2, 0}}},
         std::nullopt,
         bad + "no line or arc to continue from"},
        {false, {{"end", {2, 0}}}, std::nullopt, bad + "no line or arc to continue from"},
        {true, {{"end", {20, 0}}}, std::nullopt, bad + "end point is on the tangent line"},
        {true, {{"end", {10, 0}}}, std::nullopt, bad + "end point is on the tangent line"},
        {true, json::object(), std::nullopt, bad + "`end` ([x, y]) is required"},
        {true, {{"end", "over there"}}, std::nullopt, bad + "`end` ([x, y]) is required"},
    };
    for (const Cont& c : cases) {
        Harness h;
        if (c.with_line) add_line(h, {0, 0}, {10, 0});
        // Counted after the optional line is drawn, so that a failure can be checked as having
        // added nothing whether or not the drawing was empty.
        const std::size_t before = model(h).size();
        const auto result = h.session().execute("arc.continue", c.args);
        if (c.arc) {
            const auto entity = added(h, result);
            ASSERT_TRUE(entity) << c.args.dump();
            const auto* arc = entity->kind.get<zendral_model::Arc>();
            ASSERT_NE(arc, nullptr) << c.args.dump();
            EXPECT_TRUE(same_arc(shape_of(*arc), *c.arc)) << c.args.dump();
        } else {
            ASSERT_FALSE(result.ok()) << c.args.dump();
            // An end equal to the start, (10, 0), is reported with the same text as one further
            // along the tangent, (20, 0).
            EXPECT_EQ(result.error().text(), c.error) << c.args.dump();
            EXPECT_EQ(model(h).size(), before) << c.args.dump();
        }
    }
}

// As with the arcs, the keys decide and not the name. A numeric diameter with a centre is tried
// first, and its sign is dropped: -4 gives radius 2. Otherwise three readable points give the
// circle through them, and two are the ends of a diameter, so (0, 0) and (0, 4) give centre (0, 2)
// and radius 2. An unreadable p3 leaves the two-point form.
TEST(ArcJson, CircleVariantsAddACircleAndRememberItsRadius) {
    // The circle variants share the prefix `circle`. A zero diameter and two equal points both
    // come to radius 0 and get the same text after it. Text in place of the diameter counts as
    // absent, but the number 0 selects the diameter form and then fails.
    const std::string bad = "invalid parameters for `circle`: ";
    struct Circ {
        std::string command;
        json args;
        std::optional<zendral_geom::Circle> circle;
        std::string error;

        Circ(std::string command, json args, zendral_geom::Circle circle)
            : command(std::move(command)), args(std::move(args)), circle(circle) {}
        Circ(std::string command, json args, std::nullopt_t, std::string error)
            : command(std::move(command)), args(std::move(args)), error(std::move(error)) {}
    };
    const std::vector<Circ> cases = {
        {"circle.cd", {{"center", {0, 0}}, {"diameter", 10}}, zendral_geom::Circle{{0, 0}, 5}},
        {"circle.cd", {{"center", {1, 1}}, {"diameter", -4}}, zendral_geom::Circle{{1, 1}, 2}},
        // The runner does not look at which row called it.
        {"circle.cd", {{"p1", {0, 0}}, {"p2", {2, 0}}}, zendral_geom::Circle{{1, 0}, 1}},
        {"circle.2p",
         {{"p1", {0, 0}}, {"p2", {2, 0}}, {"p3", "nowhere"}},
         zendral_geom::Circle{{1, 0}, 1}},
        {"circle.3p",
         {{"p1", {5, 0}}, {"p2", {0, 5}}, {"p3", {-5, 0}}},
         zendral_geom::Circle{{0, 0}, 5}},
        // A diameter that is not a number leaves only the points.
        {"circle.cd",
         {{"center", {0, 0}}, {"diameter", "10"}, {"p1", {0, 0}}, {"p2", {0, 4}}},
         zendral_geom::Circle{{0, 2}, 2}},
        {"circle.3p",
         {{"p1", {0, 0}}, {"p2", {1, 1}}, {"p3", {2, 2}}},
         std::nullopt,
         bad + "points are collinear"},
        {"circle.cd",
         {{"center", {0, 0}}, {"diameter", 0}},
         std::nullopt,
         bad + "radius must be positive"},
        {"circle.2p",
         {{"p1", {3, 3}}, {"p2", {3, 3}}},
         std::nullopt,
         bad + "radius must be positive"},
        {"circle.cd",
         {{"center", {0, 0}}},
         std::nullopt,
         bad + "give {center, diameter}, {p1, p2} or {p1, p2, p3}"},
        {"circle.2p",
         {{"p1", {0, 0}}},
         std::nullopt,
         bad + "give {center, diameter}, {p1, p2} or {p1, p2, p3}"},
    };
    for (const Circ& c : cases) {
        Harness h;
        const std::string what = c.command + " " + c.args.dump();
        const auto result = h.session().execute(c.command, c.args);
        // Looked up after the command has run, so that it shows what the command left. In a new
        // harness the variable has no value yet, which lets the error branch use a null pointer as
        // proof that a refused circle did not set it.
        const zendral_model::HVal* remembered = h.drawing().header.get("CIRCLERAD");
        if (c.circle) {
            const auto entity = added(h, result);
            ASSERT_TRUE(entity) << what;
            const auto* circle = entity->kind.get<zendral_model::Circle>();
            ASSERT_NE(circle, nullptr) << what;
            EXPECT_NEAR(circle->center.x, c.circle->center.x, 1e-12) << what;
            EXPECT_NEAR(circle->center.y, c.circle->center.y, 1e-12) << what;
            EXPECT_NEAR(circle->radius, c.circle->radius, 1e-12) << what;
            ASSERT_NE(remembered, nullptr) << what;
            // The remembered value is compared exactly, which is possible because it is checked
            // against the radius stored in the entity and not against the expected number, for
            // which a tolerance is allowed.
            EXPECT_EQ(*remembered, zendral_model::HVal(zendral_model::HVal::Real{circle->radius}))
                << what;
        } else {
            ASSERT_FALSE(result.ok()) << what;
            EXPECT_EQ(result.error().text(), c.error) << what;
            EXPECT_TRUE(model(h).empty()) << what;
            EXPECT_EQ(remembered, nullptr) << what;
        }
    }
}

// The arc and its undo step are checked on one session: the step carries the label "Arc", and
// taking it back must empty the model again.
TEST(ArcJson, ResultNamesTheNewEntityAndOneUndoStepTakesItBack) {
    Harness h;
    const auto result =
        h.session().execute("arc", {{"center", {0, 0}}, {"radius", 5}, {"start", 0}, {"end", 90}});
    ASSERT_TRUE(result.ok());
    const auto entity = added(h, result);
    ASSERT_TRUE(entity);
    // The whole object is compared, so any key besides the handle would fail. The extra
    // parentheses keep the comma inside the braces from being read as a separator of macro
    // arguments.
    EXPECT_EQ(result->get(), (json{{"handle", entity->handle.hex()}}));
    auto undone = h.session().undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Arc"));
    EXPECT_TRUE(model(h).empty());

    // Without a drawing the commands are refused before their runners run.
    zendral_engine::Session none = zendral_engine::Session::empty();
    for (const char* name : {"arc", "arc.sce", "arc.continue", "circle.3p"}) {
        auto r = none.execute(name, {{"end", {1, 1}}});
        ASSERT_FALSE(r.ok()) << name;
    }
}

} // namespace
