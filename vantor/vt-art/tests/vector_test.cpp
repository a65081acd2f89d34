// The mark's shape kinds: outlines, closing, ear clipping and partial paths.
#include "vt_art/vector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vt_art::vector {
namespace {

using Pts = std::vector<Vec2>;

double area_of(const std::vector<std::array<Vec2, 3>>& tris) {
    double a = 0.0;
    for (const auto& t : tris) {
        a += std::abs((t[1].x - t[0].x) * (t[2].y - t[0].y) -
                      (t[2].x - t[0].x) * (t[1].y - t[0].y)) /
             2.0;
    }
    return a;
}

void expect_points(const Pts& got, const Pts& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << "point " << i;
    }
}

TEST(Close, CleansAndClosesOutlines) {
    struct Case {
        std::string name;
        Pts in;
        Pts out;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"one point", {{1, 2}}, {{1, 2}, {1, 2}}},
        {"open triangle", {{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}, {0, 0}}},
        {"already closed keeps one closing point",
         {{0, 0}, {1, 0}, {0, 1}, {0, 0}},
         {{0, 0}, {1, 0}, {0, 1}, {0, 0}}},
        {"repeats of the start at the end",
         {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {5e-8, 0}},
         {{0, 0}, {1, 0}, {0, 1}, {0, 0}}},
        {"near repeats in the middle",
         {{0, 0}, {1, 0}, {1, 5e-8}, {0, 1}},
         {{0, 0}, {1, 0}, {0, 1}, {0, 0}}},
        {"all one point", {{3, 3}, {3, 3}, {3, 3}}, {{3, 3}, {3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_points(close(c.in), c.out);
    }
}

TEST(GeometryPoints, RoundedRectangleRunsClockwiseFromTheUpperRightArc) {
    const Geometry g{RoundedRect{0.1, 0.0, {0.0, 0.0}, {1.0, 0.5}}};
    const Pts pts = g.points();
    ASSERT_EQ(pts.size(), 45u);        // four arcs of 11 points and the closing point
    EXPECT_NEAR(pts[0].x, 0.9, 1e-12); // the top of the upper right arc
    EXPECT_NEAR(pts[0].y, 0.0, 1e-12);
    EXPECT_NEAR(pts[10].x, 1.0, 1e-12); // its right end
    EXPECT_NEAR(pts[10].y, 0.1, 1e-12);
    EXPECT_NEAR(pts[11].x, 1.0, 1e-12); // the lower right arc starts on the right side
    EXPECT_NEAR(pts[11].y, 0.4, 1e-12);
    EXPECT_NEAR(pts[22].x, 0.1, 1e-12); // the lower left arc starts at the bottom
    EXPECT_NEAR(pts[22].y, 0.5, 1e-12);
    EXPECT_EQ(pts.back().x, pts.front().x);
    EXPECT_EQ(pts.back().y, pts.front().y);
}

TEST(GeometryPoints, OversizedRadiusMakesAStadiumAndZeroRadiusACleanRectangle) {
    // A square with a huge radius: a circle of half its side.
    for (const Vec2& p : Geometry{RoundedRect{9.0, 0.0, {0, 0}, {2, 2}}}.points())
        EXPECT_NEAR(std::hypot(p.x - 1.0, p.y - 1.0), 1.0, 1e-12);
    // A wide rectangle: the short sides become half circles.
    const Pts stadium = Geometry{RoundedRect{9.0, 0.0, {0, 0}, {4, 2}}}.points();
    for (const Vec2& p : stadium) {
        const double cx = std::clamp(p.x, 1.0, 3.0);
        EXPECT_NEAR(std::hypot(p.x - cx, p.y - 1.0), 1.0, 1e-12);
    }
    // No radius: the arcs collapse to the four corners.
    expect_points(Geometry{RoundedRect{-1.0, 0.0, {0, 0}, {2, 1}}}.points(),
                  {{2, 0}, {2, 1}, {0, 1}, {0, 0}, {2, 0}});
}

TEST(GeometryPoints, RotationTurnsAboutTheCentre) {
    const Pts pts = Geometry{RoundedRect{0.0, std::acos(-1.0) / 2, {0, 0}, {4, 2}}}.points();
    // A quarter turn about (2, 1) stands the 4 × 2 rectangle upright.
    expect_points(pts, {{3, 3}, {1, 3}, {1, -1}, {3, -1}, {3, 3}});
}

TEST(GeometryPoints, CircleStartsAtTheTopAndClosesPolylinesStayOpen) {
    const Pts circle = Geometry{Circle{2.0, {5.0, 5.0}}}.points();
    ASSERT_EQ(circle.size(), 65u);
    EXPECT_NEAR(circle[0].x, 5.0, 1e-12);
    EXPECT_NEAR(circle[0].y, 3.0, 1e-12);
    EXPECT_NEAR(circle[16].x, 7.0, 1e-12); // a quarter turn on: the right
    EXPECT_NEAR(circle[16].y, 5.0, 1e-12);

    const Pts line{{0, 0}, {0, 0}, {1, 1}, {0, 0}};
    expect_points(Geometry{Polyline{line}}.points(), line);
    expect_points(Geometry{Polygon{{{0, 0}, {1, 0}, {1, 1}}}}.points(),
                  {{0, 0}, {1, 0}, {1, 1}, {0, 0}});
}

TEST(Triangulate, CoversConvexAndConcaveOutlinesInEitherOrientation) {
    struct Case {
        std::string name;
        Pts outline;
        std::size_t triangles;
        double area;
    };
    const Pts l_shape{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    Pts l_reversed(l_shape.rbegin(), l_shape.rend());
    // A comb whose teeth make most vertices reflex or blocked.
    const Pts comb{{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1},
                   {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    const Case cases[] = {
        {"square", close({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 2, 1.0},
        {"L counter-clockwise on screen", close(l_shape), 4, 3.0},
        {"L the other way", close(l_reversed), 4, 3.0},
        {"comb", close(comb), 10, 5.0 * 3.0 - 2.0 * 1.0 * 2.0},
        {"triangle without closing point", {{0, 0}, {4, 0}, {0, 3}}, 1, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tris = triangulate(c.outline);
        EXPECT_EQ(tris.size(), c.triangles);
        EXPECT_NEAR(area_of(tris), c.area, 1e-12);
    }
}

TEST(Triangulate, GivesNothingForTooFewPointsOrAnOutlineWithoutEars) {
    EXPECT_TRUE(triangulate({}).empty());
    EXPECT_TRUE(triangulate(close({{0, 0}, {1, 1}})).empty());
    // Four points on one line: no vertex is an ear.
    EXPECT_TRUE(triangulate(close({{0, 0}, {1, 0}, {2, 0}, {3, 0}})).empty());
}

TEST(PartialPath, CoversTheGivenShareOfTheLength) {
    const Pts square = close({{0, 0}, {1, 0}, {1, 1}, {0, 1}}); // length 4
    expect_points(partial_path(square, 0.375), {{0, 0}, {1, 0}, {1, 0.5}});
    expect_points(partial_path(square, 1.0), square);
    expect_points(partial_path(square, 7.0), square);
    expect_points(partial_path(square, 0.0), {{0, 0}, {0, 0}});
    EXPECT_TRUE(partial_path({}, 0.5).empty());
}

} // namespace
} // namespace vt_art::vector
