#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "point.hpp"

#include "render_test_support.hpp"

namespace zendral_render::point {
namespace {

using Line = std::vector<Vec2>;
using zendral_geom::kPi;

using zendral_render::test::kNaN;
using zendral_render::test::kInf;

void expect_line(const Line& got, const Line& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << "point " << i;
    }
}

// The circle of radius r about c: its point count, closure and radius.
void expect_circle(const Line& got, Vec2 c, double r, std::size_t points) {
    ASSERT_EQ(got.size(), points);
    EXPECT_NEAR(got.front().x, c.x + r, 1e-12); // starts at angle 0
    EXPECT_NEAR(got.front().y, c.y, 1e-12);
    EXPECT_NEAR(got.back().x, got.front().x, 1e-12);
    EXPECT_NEAR(got.back().y, got.front().y, 1e-12);
    for (const Vec2 p : got) EXPECT_NEAR(p.dist(c), r, 1e-12);
}

TEST(PointFigure, FiguresBySizeTwoAtFiveFive) {
    struct Case {
        std::int64_t mode;
        double angle;
        std::vector<Line> lines; // figure lines and square; circles checked apart
        bool dot;
    };
    const Vec2 c{5, 5};
    const Case cases[] = {
        {0, 0, {}, true},
        {1, 0, {}, false},
        {2, 0, {{{4, 5}, {6, 5}}, {{5, 4}, {5, 6}}}, false},
        {3, 0, {{{4, 4}, {6, 6}}, {{4, 6}, {6, 4}}}, false},
        {4, 0, {{{5, 5}, {5, 6}}}, false},
        {6, 0, {}, true}, // 5..31 act as a dot
        {31, 0, {}, true},
        {4, kPi / 2, {{{5, 5}, {4, 5}}}, false}, // the tick turns with the point
        {2, kPi / 2, {{{5, 4}, {5, 6}}, {{6, 5}, {4, 5}}}, false},
        {3, kNaN, {{{4, 4}, {6, 6}}, {{4, 6}, {6, 4}}}, false}, // no rotation
        // Square only, turned a quarter: C + R(−r, −r) first.
        {65, kPi / 2, {{{6, 4}, {6, 6}, {4, 6}, {4, 4}, {6, 4}}}, false},
        {64, 0, {{{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}}}, true},
        // Bits above 64 are ignored.
        {128 + 2, 0, {{{4, 5}, {6, 5}}, {{5, 4}, {5, 6}}}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        const Figure f = figure(k.mode, 2.0, c, k.angle, 0.001);
        EXPECT_EQ(f.dot, k.dot);
        ASSERT_EQ(f.lines.size(), k.lines.size());
        for (std::size_t i = 0; i < k.lines.size(); ++i) expect_line(f.lines[i], k.lines[i]);
    }
}

TEST(PointFigure, CircleSegmentsFollowTheTolerance) {
    struct Case {
        double size;
        double tolerance;
        std::size_t points;
    };
    const Case cases[] = {
        {2, 0.001, 72},  // 71 segments
        {2, 0, 223 + 1}, // the 1e-4·r floor
        {2, -5, 223 + 1}, {2, kNaN, 223 + 1},
        {2, 1.0, 3},                        // a tolerance of r or more: two half turns
        {2, 50.0, 3},     {2e-9, 0.001, 2}, // r at most 1e-9: one segment
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tolerance);
        // A rotation never turns the circle: it starts at angle 0.
        const Figure f = figure(34, k.size, {5, 5}, 1.0, k.tolerance);
        ASSERT_EQ(f.lines.size(), 3u);
        expect_circle(f.lines[2], {5, 5}, k.size / 2, k.points);
    }
}

TEST(PointFigure, CrossCircleAndSquareInThatOrder) {
    const Figure f = figure(99, 2.0, {5, 5}, 0.0, 0.001);
    EXPECT_FALSE(f.dot);
    ASSERT_EQ(f.lines.size(), 4u);
    expect_line(f.lines[0], {{4, 4}, {6, 6}});
    expect_line(f.lines[1], {{4, 6}, {6, 4}});
    expect_circle(f.lines[2], {5, 5}, 1.0, 72);
    expect_line(f.lines[3], {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}});
}

TEST(PointFigure, NoSizeLeavesOnlyTheDot) {
    for (double size : {0.0, -2.0, kNaN, kInf}) {
        for (std::int64_t mode : {0, 2, 3, 4, 34, 99}) {
            const Figure f = figure(mode, size, {5, 5}, 0.0, 0.001);
            EXPECT_TRUE(f.dot) << size << " mode " << mode;
            EXPECT_TRUE(f.lines.empty()) << size << " mode " << mode;
        }
        for (std::int64_t mode : {1, 97}) {
            const Figure f = figure(mode, size, {5, 5}, 0.0, 0.001);
            EXPECT_FALSE(f.dot) << size << " mode " << mode;
            EXPECT_TRUE(f.lines.empty()) << size << " mode " << mode;
        }
    }
}

} // namespace
} // namespace zendral_render::point
