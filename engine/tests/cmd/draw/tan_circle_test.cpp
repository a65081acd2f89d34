// Circles tangent to picked objects: the JSON runners of `circle.ttr` and
// `circle.ttt`, and the typed picking machine on its own and inside CIRCLE.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using nlohmann::json;
using zendral_model::HVal;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
namespace fx = zendral_engine::draw_fixture;

// The x and y axes, a parallel to the x axis 10 above it, a text and a
// triangle (0,-20) (4,-20) (0,-17) whose incircle has centre (1,-19) and
// radius 1.
struct Scene : fx::Script {
    // The JSON tests name objects by these handles, while the typed tests reach the same objects
    // by clicking coordinates, so moving a fixture means moving the clicks and expected centres
    // too.
    zendral_model::Handle x_axis, y_axis, parallel, text, bottom, side, slope;

    Scene() {
        zendral_engine::Session& s = h.session();
        x_axis = fx::add(s, fx::line(-10, 0, 10, 0));
        y_axis = fx::add(s, fx::line(0, -10, 0, 10));
        parallel = fx::add(s, fx::line(-10, 10, 10, 10));
        // The text stands far from every line, so a click near (-40, -40) can only meet the text
        // and a click on a line never meets it.
        zendral_model::Text t;
        t.insert = {-40, -40, 0};
        t.height = 1;
        t.value = "label";
        text = fx::add(s, zendral_model::EntityKind{t});
        bottom = fx::add(s, fx::line(0, -20, 4, -20));
        side = fx::add(s, fx::line(0, -20, 0, -17));
        slope = fx::add(s, fx::line(4, -20, 0, -17));
        h.echoed();
    }
    std::size_t fixtures() const { return 7; }

    // Writes the header variable directly, without running a command. It takes an HVal and not a
    // double, so that a test can also store text there.
    void set_circlerad(HVal v) { (*h.session().doc_mut())->header.set("CIRCLERAD", std::move(v)); }
    // Empty both when the header holds no such variable and when its value does not read as a
    // number.
    std::optional<double> circlerad() const {
        const HVal* v = fx::header(h.session(), "CIRCLERAD");
        return v ? v->as_f64() : std::nullopt;
    }
    // The circles added after the fixtures.
    std::vector<zendral_model::Circle> circles() const {
        // No fixture is a circle, so filtering by kind is enough to find what a command drew.
        // Adding a circle to the scene would break every count and emptiness check built on this.
        std::vector<zendral_model::Circle> out;
        for (const auto& e : fx::model(h.session()))
            if (const auto* c = e.kind.get<zendral_model::Circle>()) out.push_back(*c);
        return out;
    }
};

// The solved values x, y and radius get a tolerance of 1e-9, but z must be exactly 0. The checks
// do not stop the test, so one run reports every wrong number, labelled with the case.
void expect_circle(const zendral_model::Circle& c, Vec2 center, double radius,
                   const std::string& what) {
    EXPECT_NEAR(c.center.x, center.x, 1e-9) << what;
    EXPECT_NEAR(c.center.y, center.y, 1e-9) << what;
    EXPECT_EQ(c.center.z, 0.0) << what;
    EXPECT_NEAR(c.radius, radius, 1e-9) << what;
}

std::string hex(zendral_model::Handle h) {
    return h.hex();
}

TEST(TanCircleJson, TangentTangentRadius) {
    Scene s;
    // Starts from a radius other than the one passed below, so that reading 5 at the end proves
    // the command stored it.
    s.set_circlerad(HVal::Real{1});
    // One handle as hexadecimal text, the other as an integer.
    auto r = s.h.session().execute("circle.ttr", {{"h1", hex(s.x_axis)},
                                                  {"p1", {6, 0}},
                                                  {"h2", s.y_axis.value},
                                                  {"p2", "0,4"},
                                                  {"radius", 5}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    const zendral_model::Entity e = fx::added(s.h.session(), *r);
    const auto* c = e.kind.get<zendral_model::Circle>();
    ASSERT_NE(c, nullptr);
    // Circles of radius 5 touching both axes have their centres at (±5, ±5). The picks (6,0) and
    // (0,4) lie near the touch points (5,0) and (0,5), which selects this one of the four.
    expect_circle(*c, {5, 5}, 5, "first quadrant");
    EXPECT_EQ(s.circlerad(), 5.0);
}

TEST(TanCircleJson, TangentTangentTangentLeavesTheRadius) {
    Scene s;
    // The incircle's radius is 1, so a 7 that survives shows that the three-object form does not
    // store its result.
    s.set_circlerad(HVal::Real{7});
    auto r = s.h.session().execute("circle.ttt", {{"h1", hex(s.bottom)},
                                                  {"p1", {1, -20}},
                                                  {"h2", hex(s.side)},
                                                  {"p2", {0, -19}},
                                                  {"h3", hex(s.slope)},
                                                  {"p3", {1.6, -18.2}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    const zendral_model::Entity e = fx::added(s.h.session(), *r);
    const auto* c = e.kind.get<zendral_model::Circle>();
    ASSERT_NE(c, nullptr);
    // The sides are 3, 4 and 5 long, so the inradius is (3 + 4 - 5) / 2 = 1. Each pick is exactly
    // a touch point: from the centre (1,-19), a step of 1 along (0.6, 0.8) lands on (1.6,-18.2).
    expect_circle(*c, {1, -19}, 1, "incircle");
    EXPECT_EQ(s.circlerad(), 7.0);
}

TEST(TanCircleJson, Errors) {
    struct Case {
        std::string command;
        json args;
        std::string error;
    };
    // All cases share one scene, which works only because a refused command must add nothing. A
    // case that did draw a circle would make the cases after it fail as well.
    Scene s;
    const json x = hex(s.x_axis), y = hex(s.y_axis);
    const std::string ttr = "invalid parameters for `circle.ttr`: ";
    // A null argument leaves its key out of the object, so the missing key itself is tested. The
    // second object and its pick are always valid, which ties the error to the first object or the
    // radius.
    const auto ttr_args = [&](json h1, json p1, json radius) {
        json a = {{"h2", y}, {"p2", {0, 4}}};
        if (!h1.is_null()) a["h1"] = h1;
        if (!p1.is_null()) a["p1"] = p1;
        if (!radius.is_null()) a["radius"] = radius;
        return a;
    };
    // A handle of the wrong form (negative, fractional or not hexadecimal) is reported like a
    // missing one, while a well-formed handle that names nothing gets its own message. The
    // parallel lines are 10 apart and are refused even for radius 5, which would fit between them.
    const std::vector<Case> cases = {
        {"circle.ttr", ttr_args(nullptr, {6, 0}, 5), ttr + "`h1` is required"},
        {"circle.ttr", ttr_args(-1, {6, 0}, 5), ttr + "`h1` is required"},
        {"circle.ttr", ttr_args(2.5, {6, 0}, 5), ttr + "`h1` is required"},
        {"circle.ttr", ttr_args("xyz", {6, 0}, 5), ttr + "`h1` is required"},
        {"circle.ttr", ttr_args(x, nullptr, 5), ttr + "`p1` ([x, y]) is required"},
        {"circle.ttr", ttr_args(x, {6, 0}, nullptr), ttr + "`radius` (number) is required"},
        {"circle.ttr", ttr_args(x, {6, 0}, "5"), ttr + "`radius` (number) is required"},
        {"circle.ttr",
         {{"h1", x}, {"p1", {6, 0}}, {"p2", {0, 4}}, {"radius", 5}},
         ttr + "`h2` is required"},
        // Argument errors come before the objects are looked at.
        {"circle.ttr", ttr_args("FFFFF", {6, 0}, nullptr), ttr + "`radius` (number) is required"},
        {"circle.ttr", ttr_args("FFFFF", {6, 0}, 5), "no such object"},
        {"circle.ttr", ttr_args(hex(s.text), {6, 0}, 5),
         "Select a line, circle, arc or polyline segment."},
        {"circle.ttr", ttr_args(x, {6, 0}, 0), "Circle does not exist."},
        {"circle.ttr", ttr_args(x, {6, 0}, -1), "Circle does not exist."},
        {"circle.ttr",
         {{"h1", x}, {"p1", {0, 0}}, {"h2", hex(s.parallel)}, {"p2", {0, 10}}, {"radius", 5}},
         "Circle does not exist."},
        {"circle.ttt",
         {{"h1", x}, {"p1", {0, 0}}, {"h2", y}, {"p2", {0, 0}}, {"p3", {0, 0}}},
         "invalid parameters for `circle.ttt`: `h3` is required"},
        {"circle.ttt",
         {{"h1", x},
          {"p1", {0, 0}},
          {"h2", hex(s.parallel)},
          {"p2", {0, 10}},
          {"h3", x},
          {"p3", {1, 0}}},
         "Circle does not exist."},
    };
    for (const Case& c : cases) {
        // Set again for each case, so that a radius written by one refused command cannot affect
        // the check of the next.
        s.set_circlerad(HVal::Real{7});
        auto r = s.h.session().execute(c.command, c.args);
        // Must stop the test here, because the error is read on the next line and exists only if
        // the command failed.
        ASSERT_FALSE(r.ok()) << c.args.dump();
        EXPECT_EQ(r.error().text(), c.error) << c.args.dump();
        EXPECT_TRUE(s.circles().empty()) << c.args.dump();
        EXPECT_EQ(s.circlerad(), 7.0) << c.args.dump();
    }
}

// --- Typed ---

TEST(TanCircleTyped, RadiusFromEachKindOfInput) {
    struct Case {
        std::string what;
        // Empty leaves CIRCLERAD as the new scene has it, so the radius can come only from the
        // input.
        std::optional<double> remembered;
        std::vector<std::string> radius_lines; // "" is Enter
        std::optional<Vec2> radius_point;
        double radius;
    };
    const std::vector<Case> cases = {
        {"typed", {}, {"5"}, {}, 5},
        {"feet", {}, {"1'"}, {}, 12},
        {"Enter takes the remembered radius", 2.5, {""}, {}, 2.5},
        {"a point at distance 4 from the second pick", {}, {}, Vec2{4, 4}, 4},
    };
    for (const Case& c : cases) {
        // Each case needs its own scene, since a successful run leaves behind both a circle and a
        // remembered radius.
        Scene s;
        if (c.remembered) s.set_circlerad(HVal::Real{*c.remembered});
        s.type({"circle.ttr"});
        EXPECT_EQ(s.h.prompt(), "CIRCLE.TTR Specify point on object for first tangent of circle:");
        s.click({6, 0});
        EXPECT_EQ(s.h.prompt(), "CIRCLE.TTR Specify point on object for second tangent of circle:");
        s.click({0, 4});
        // The second pick becomes the base point from which a clicked radius is measured: a click
        // at (4,4) is 4 away from (0,4) and so gives radius 4.
        EXPECT_EQ(s.h.session().current_prompt()->base, (std::optional<Vec2>(Vec2{0, 4})));
        // An empty list types nothing, unlike a list holding one empty string, which presses
        // Enter.
        s.type(c.radius_lines);
        if (c.radius_point) s.click(*c.radius_point);
        const auto circles = s.circles();
        ASSERT_EQ(circles.size(), 1u) << c.what;
        // The picks select the first quadrant for each radius in the table, so the centre is (r,
        // r): 12 gives (12,12), touching the axes at (12,0) and (0,12).
        expect_circle(circles[0], {c.radius, c.radius}, c.radius, c.what);
        EXPECT_EQ(s.circlerad(), c.radius) << c.what;
        EXPECT_EQ(s.h.prompt(), "Command:") << c.what;
    }
}

TEST(TanCircleTyped, RadiusPromptShowsTheRememberedRadius) {
    Scene s;
    // The value is stored as text with blanks around it, yet it must still be read as a number and
    // offered as the default.
    s.set_circlerad(HVal::Str{" 2.5 "});
    s.type({"circle.ttr"});
    s.click({6, 0});
    s.click({0, 4});
    EXPECT_EQ(s.h.prompt(), "CIRCLE.TTR Specify radius of circle <2.5000>:");
}

TEST(TanCircleTyped, RefusalsKeepThePicks) {
    struct Case {
        std::string what;
        // Empty means no remembered radius at all, which must be refused on Enter just like a
        // stored 0 or text that is no number.
        std::optional<HVal> remembered;
        std::vector<Vec2> clicks;
        std::vector<std::string> lines;
        std::string message;
        // The prompt expected after the refusal. It names the step that was refused, which shows
        // that the earlier picks still stand.
        std::string prompt;
    };
    const std::string first = "CIRCLE.TTR Specify point on object for first tangent of circle:";
    const std::string second = "CIRCLE.TTR Specify point on object for second tangent of circle:";
    // There is no default in angle brackets here, even in the cases that store 0 or "abc": a
    // remembered value that cannot serve as a radius is not offered.
    const std::string radius = "CIRCLE.TTR Specify radius of circle:";
    const std::vector<Case> cases = {
        {"empty space", {}, {{50, 50}}, {}, "*Invalid selection*", first},
        {"a text",
         {},
         {{6, 0}, {-39.5, -39.7}},
         {},
         "Select a line, circle, arc or polyline segment.",
         second},
        {"typed text while picking", {}, {}, {"abc"}, "Select an object.", first},
        {"radius not a distance",
         {},
         {{6, 0}, {0, 4}},
         {"abc"},
         "Requires numeric distance or second point.",
         radius},
        {"negative radius",
         {},
         {{6, 0}, {0, 4}},
         {"-2"},
         "Value must be positive and nonzero.",
         radius},
        {"radius point on the pick",
         {},
         {{6, 0}, {0, 4}, {0, 4}},
         {},
         "Value must be positive and nonzero.",
         radius},
        {"Enter without a remembered radius",
         {},
         {{6, 0}, {0, 4}},
         {""},
         "Value must be positive and nonzero.",
         radius},
        {"Enter with a radius of 0",
         HVal::Real{0},
         {{6, 0}, {0, 4}},
         {""},
         "Value must be positive and nonzero.",
         radius},
        {"Enter with text that is no number",
         HVal::Str{"abc"},
         {{6, 0}, {0, 4}},
         {""},
         "Value must be positive and nonzero.",
         radius},
    };
    for (const Case& c : cases) {
        Scene s;
        if (c.remembered) s.set_circlerad(*c.remembered);
        s.type({"circle.ttr"});
        // Clicks go first because the typed lines answer whichever prompt the clicks have led to.
        // With no clicks, the text arrives at the first pick.
        for (Vec2 p : c.clicks) s.click(p);
        s.type(c.lines);
        EXPECT_TRUE(s.echoed(c.message)) << c.what;
        EXPECT_EQ(s.h.prompt(), c.prompt) << c.what;
        EXPECT_TRUE(s.circles().empty()) << c.what;
    }
}

TEST(TanCircleTyped, NoSolutionEndsTheRadiusForm) {
    Scene s;
    s.type({"circle.ttr"});
    s.click({-5, 0});
    s.click({-5, 10});
    s.type({"2"}); // the lines are 10 apart: no circle of radius 2 touches both
    // A centre 2 away from the axis has y = 2 or -2, and one 2 away from the parallel has y = 8 or
    // 12, so no centre serves both.
    EXPECT_TRUE(s.echoed("Circle does not exist."));
    // Unlike a bad radius, which is asked for again, a radius without a solution ends the command.
    EXPECT_EQ(s.h.prompt(), "Command:");
    EXPECT_TRUE(s.circles().empty());
}

TEST(TanCircleTyped, ThreeObjects) {
    Scene s;
    s.type({"circle.ttt"});
    EXPECT_EQ(s.h.prompt(), "CIRCLE.TTT Specify first point on circle: _tan to:");
    s.click({1, -20});
    EXPECT_EQ(s.h.prompt(), "CIRCLE.TTT Specify second point on circle: _tan to:");
    s.click({0, -19});
    EXPECT_EQ(s.h.prompt(), "CIRCLE.TTT Specify third point on circle: _tan to:");
    s.click({1.6, -18.2});
    const auto circles = s.circles();
    ASSERT_EQ(circles.size(), 1u);
    expect_circle(circles[0], {1, -19}, 1, "incircle");
    EXPECT_EQ(s.h.prompt(), "Command:");
    // Nothing was stored before the command, so the variable must still be absent after a circle
    // has been drawn.
    EXPECT_FALSE(s.circlerad());
}

TEST(TanCircleTyped, FailedThreeObjectSolveStartsOver) {
    Scene s;
    s.type({"circle.ttt"});
    s.click({-5, 0});
    s.click({-5, 10});
    // The third pick meets the x axis a second time, and the same object is accepted twice.
    // Solving starts with this click, without an Enter.
    s.click({5, 0}); // three picks on two parallel lines
    EXPECT_TRUE(s.echoed("Circle does not exist."));
    EXPECT_EQ(s.h.prompt(), "CIRCLE.TTT Specify first point on circle: _tan to:");
    // Three new picks complete the circle, which shows that the failed ones were dropped and not
    // kept as part of the next set.
    s.click({1, -20});
    s.click({0, -19});
    s.click({1.6, -18.2});
    ASSERT_EQ(s.circles().size(), 1u);
    expect_circle(s.circles()[0], {1, -19}, 1, "incircle after starting over");
}

TEST(TanCircleTyped, CircleHandsOverToTheTangentMachine) {
    Scene s;
    s.type({"circle", "t"});
    // The prompts are those of the separate command but carry the name CIRCLE, since the picking
    // now runs inside that command.
    EXPECT_EQ(s.h.prompt(), "CIRCLE Specify point on object for first tangent of circle:");
    s.click({-6, 0});
    s.click({0, -4});
    EXPECT_EQ(s.h.prompt(), "CIRCLE Specify radius of circle:");
    s.type({"3"});
    ASSERT_EQ(s.circles().size(), 1u);
    // The picks on the negative half of each axis choose the third quadrant, where radius 3
    // touches at (-3,0) and (0,-3).
    expect_circle(s.circles()[0], {-3, -3}, 3, "third quadrant");
    EXPECT_EQ(s.circlerad(), 3.0);
    EXPECT_EQ(s.h.prompt(), "Command:");
}

} // namespace
