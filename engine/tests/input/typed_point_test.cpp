/*
 * Holds typed coordinates against the points or distance-angle pairs they must give.
 * parse_point_with takes the text, the drawing's angle settings and a base point and resolves them
 * into a point; parse_polar_text takes no base and returns the distance and angle themselves. The
 * tests walk tables of cases, where an empty optional means the text must be refused. Cartesian
 * points are compared exactly, polar points with a small tolerance because sine and cosine round.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/input/units.hpp"

namespace {

using zendral_engine::parse_point_with;
using zendral_engine::parse_polar_text;
using zendral_engine::units::AngleSettings;
using zendral_geom::Vec2;

constexpr double kDeg = 0.017453292519943295;

// The polar cases count on default settings reading plain numbers as degrees, counter-clockwise
// from the x axis: 10<90 must give {0, 10}.
AngleSettings degrees() {
    return AngleSettings{};
}

// Points whose coordinates are read without trigonometry come out exactly.
TEST(TypedPoint, CartesianAndMarks) {
    struct Case {
        std::string text;
        std::optional<Vec2> point;
    };
    // Neither coordinate is zero and the two differ, so a base that is left out, swapped or added
    // by mistake shows: @3,4 is {103, 204} while 3,4 stays {3, 4}.
    const Vec2 base{100, 200};
    const Case cases[] = {
        {"3,4", Vec2{3, 4}},
        {"  3 , 4 ", Vec2{3, 4}},
        {"-1.5,2e1", Vec2{-1.5, 20}},
        {"1,2,3", Vec2{1, 2}},
        {"*3,4", Vec2{3, 4}},
        {"* \t3,4", Vec2{3, 4}},
        {"#3,4", Vec2{3, 4}},
        {"# 3,4", Vec2{3, 4}},
        {"*#3,4", Vec2{3, 4}},
        {"@3,4", Vec2{103, 204}},
        {"@ 3,4", Vec2{103, 204}},
        {"@*3,4", Vec2{103, 204}},
        {"@* 3,4", Vec2{103, 204}},
        {"*@3,4", Vec2{103, 204}},
        {"@", base},
        {" @ ", base},
        {"@*", base},
        {"@0,0", base},
        {"5'6,0", Vec2{66, 0}},
        {"1/2,3 1/2", Vec2{0.5, 3.5}},
        {"-1'6,2\"", Vec2{-18, 2}},
        {"\u00a03,4\u3000", Vec2{3, 4}}, // Unicode white space is trimmed
        // Not points.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"1", std::nullopt},
        {"1,2,3,4", std::nullopt},
        {"1,2,x", std::nullopt},
        {"1,,2", std::nullopt},
        {"1,2,", std::nullopt},
        {",1", std::nullopt},
        {"a,b", std::nullopt},
        {"1e400,0", std::nullopt},
        {"0,-1e400", std::nullopt},
        {"inf,0", std::nullopt},
        {"nan,0", std::nullopt},
        {"*", std::nullopt},
        {"#", std::nullopt},
        {"3;4", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_point_with(c.text, degrees(), base), c.point) << "'" << c.text << "'";
    }
}

TEST(TypedPoint, Polar) {
    struct Case {
        std::string text;
        AngleSettings angles;
        // Matters to the rows with @ alone: 10<0 with base {5, 5} stays {10, 0}, while @10<0 with
        // base {1, 1} gives {11, 1}.
        Vec2 base;
        Vec2 point;
    };
    // Clockwise angles are taken away from the base angle: 10<90 heads 90 - 90 = 0 degrees, to
    // {10, 0}.
    const AngleSettings north_cw{0, 90 * kDeg, true}; // angle 0 points north, clockwise
    // Unit mode 2 reads plain numbers as grads, 100 to a right angle, so 10<100 ends at {0, 10}.
    const AngleSettings grads{2, 0.0, false};
    const Case cases[] = {
        {"10<90", degrees(), {5, 5}, {0, 10}},
        {"10<0", degrees(), {5, 5}, {10, 0}},
        {"@10<0", degrees(), {1, 1}, {11, 1}},
        {"@ 10 < 180", degrees(), {1, 1}, {-9, 1}},
        {"*10<45", degrees(), {1, 1}, {10 * std::cos(45 * kDeg), 10 * std::sin(45 * kDeg)}},
        {"#2<270", degrees(), {1, 1}, {0, -2}},
        {"@*2<90", degrees(), {1, 1}, {1, 3}},
        {"1'<0", degrees(), {0, 0}, {12, 0}},
        {"-10<0", degrees(), {0, 0}, {-10, 0}},
        {"10<100g", degrees(), {0, 0}, {0, 10}},
        {"10<N0dE", degrees(), {0, 0}, {0, 10}},
        // The drawing's base angle and direction apply to plain angles...
        {"10<90", north_cw, {0, 0}, {10, 0}},
        {"10<0", north_cw, {0, 0}, {0, 10}},
        // ...but not after << (decimal degrees) or <<< (the drawing's units).
        {"10<<90", north_cw, {0, 0}, {0, 10}},
        {"10<<<100", grads, {0, 0}, {0, 10}},
        {"10<<100", grads, {0, 0}, {10 * std::cos(100 * kDeg), 10 * std::sin(100 * kDeg)}},
        {"10<100", grads, {0, 0}, {0, 10}},
    };
    for (const Case& c : cases) {
        const auto p = parse_point_with(c.text, c.angles, c.base);
        // Ends the test on a refusal, because the next lines dereference p.
        ASSERT_TRUE(p) << c.text;
        // In doubles cos(90 * kDeg) is a tiny number rather than zero, so an exact comparison with
        // {0, 10} could fail.
        EXPECT_NEAR(p->x, c.point.x, 1e-12) << c.text;
        EXPECT_NEAR(p->y, c.point.y, 1e-12) << c.text;
    }
}

// A bare @ stands for the base in a Cartesian entry, but before < it still lacks a distance, so
// @<90 is refused.
TEST(TypedPoint, PolarFailures) {
    const char* texts[] = {
        "<90", "10<", "x<90", "10<abc", "10<90<3", "@<90", "1e400<0", "10<1e400", "1/0<5",
    };
    for (const char* t : texts) {
        EXPECT_EQ(parse_point_with(t, degrees(), {1, 1}), std::nullopt) << t;
    }
}

// The leading @ is required here and the distance must be a plain number: @1'<45 and @1/2<45 are
// refused, though parse_point_with accepts 1'<0.
TEST(TypedPoint, PolarText) {
    struct Case {
        std::string text;
        AngleSettings angles;
        std::optional<std::pair<double, double>> polar;
    };
    // A non-zero base and a clockwise sense would both change the angle if they were applied; 50
    // grads must still come out as 50 * 0.9 = 45 degrees.
    const AngleSettings grads{2, 1.0, true};
    const Case cases[] = {
        {"@10<45", degrees(), std::pair{10.0, 45 * kDeg}},
        {"  @ 10 < 45 ", degrees(), std::pair{10.0, 45 * kDeg}},
        {"@-2.5<90", degrees(), std::pair{-2.5, 90 * kDeg}},
        // Neither base angle nor direction applies; the units do.
        {"@10<50", grads, std::pair{10.0, 45 * kDeg}},
        {"@10<1.5r", grads, std::pair{10.0, 1.5}},
        {"10<45", degrees(), std::nullopt},
        {"@1'<45", degrees(), std::nullopt},
        {"@1/2<45", degrees(), std::nullopt},
        {"@10", degrees(), std::nullopt},
        {"@10<", degrees(), std::nullopt},
        {"@<45", degrees(), std::nullopt},
        {"@inf<45", degrees(), std::nullopt},
        {"@1e400<45", degrees(), std::nullopt},
        {"@10<x", degrees(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto r = parse_polar_text(c.text, c.angles);
        ASSERT_EQ(r.has_value(), c.polar.has_value()) << c.text;
        if (!r) continue;
        EXPECT_DOUBLE_EQ(r->first, c.polar->first) << c.text;
        EXPECT_DOUBLE_EQ(r->second, c.polar->second) << c.text;
    }
}

} // namespace
