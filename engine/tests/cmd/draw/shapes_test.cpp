#include "cmd/draw/shapes.hpp"

#include <cmath>
#include <cstddef>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"

#include "../../engine_test_support.hpp"

namespace {

using zendral_engine::polygon_from_edge;
using zendral_engine::polygon_vertices;
using zendral_engine::rect_with_corners;
using zendral_geom::Polyline;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;

using zendral_engine::test::kNaN;
using zendral_engine::test::kInf;
constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kBulge = 0.4142135623730951;

// Vertices from sines and cosines are compared to 1e-12; bulges and widths are
// copied constants and compared exactly.
void expect_vertices(const std::vector<PolyVertex>& got, const std::vector<PolyVertex>& want,
                     const std::string& what, double tol = 1e-12) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].p.x, want[i].p.x, tol) << what << ", vertex " << i;
        EXPECT_NEAR(got[i].p.y, want[i].p.y, tol) << what << ", vertex " << i;
        EXPECT_EQ(got[i].bulge, want[i].bulge) << what << ", vertex " << i;
        EXPECT_EQ(got[i].start_width, 0.0) << what << ", vertex " << i;
        EXPECT_EQ(got[i].end_width, 0.0) << what << ", vertex " << i;
    }
}

std::vector<PolyVertex> plain(const std::vector<Vec2>& points) {
    std::vector<PolyVertex> out;
    for (Vec2 p : points) out.push_back(PolyVertex::make(p));
    return out;
}

double closed_area(const std::vector<PolyVertex>& vertices) {
    return Polyline{vertices, true}.area();
}

struct PolygonCase {
    const char* name;
    Vec2 centre;
    Vec2 point;
    std::size_t sides;
    bool inscribed;
    std::vector<Vec2> want;
};

TEST(PolygonVertices, InscribedAndCircumscribed) {
    const std::vector<PolygonCase> cases = {
        {"inscribed square", {0, 0}, {1, 0}, 4, true, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}},
        {"circumscribed square", {0, 0}, {1, 0}, 4, false, {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}}},
        // The point straight above an off-origin centre: vertex 0 is the point.
        {"inscribed triangle, offset centre",
         {2, 3},
         {2, 5},
         3,
         true,
         {{2, 5}, {2 - kSqrt3, 2}, {2 + kSqrt3, 2}}},
        // The point below the centre is the middle of the bottom edge; the
        // vertices lie at twice the distance.
        {"circumscribed triangle",
         {0, 0},
         {0, -1},
         3,
         false,
         {{-kSqrt3, -1}, {kSqrt3, -1}, {0, 2}}},
        // A point below and left: its raw angle is negative and is brought
        // into [0, 2π) first; the result is the same polygon either way.
        {"inscribed square from a negative angle",
         {1, 1},
         {0, 0},
         4,
         true,
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"inscribed hexagon",
         {0, 0},
         {2, 0},
         6,
         true,
         {{2, 0}, {1, kSqrt3}, {-1, kSqrt3}, {-2, 0}, {-1, -kSqrt3}, {1, -kSqrt3}}},
    };
    for (const auto& c : cases) {
        expect_vertices(polygon_vertices(c.centre, c.point, c.sides, c.inscribed), plain(c.want),
                        c.name);
    }
}

// For any side count: every vertex at the same distance, the outline
// counter-clockwise, and the point on vertex 0 (inscribed) or in the middle of
// the first edge (circumscribed).
TEST(PolygonVertices, PointSitsOnVertexOrEdgeMiddle) {
    const Vec2 centre{-3.5, 7.25};
    const Vec2 point{1.0, 9.0};
    const double r = centre.dist(point);
    for (std::size_t n : {3u, 5u, 7u, 12u, 100u}) {
        const auto ins = polygon_vertices(centre, point, n, true);
        ASSERT_EQ(ins.size(), n);
        EXPECT_NEAR(ins[0].p.x, point.x, 1e-12) << n;
        EXPECT_NEAR(ins[0].p.y, point.y, 1e-12) << n;
        for (const auto& v : ins) EXPECT_NEAR(centre.dist(v.p), r, 1e-12) << n;
        EXPECT_GT(closed_area(ins), 0.0) << n;

        const auto circ = polygon_vertices(centre, point, n, false);
        ASSERT_EQ(circ.size(), n);
        const Vec2 mid = circ[0].p.mid(circ[1].p);
        EXPECT_NEAR(mid.x, point.x, 1e-12) << n;
        EXPECT_NEAR(mid.y, point.y, 1e-12) << n;
        // Every edge touches the circle through the point.
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 m = circ[i].p.mid(circ[(i + 1) % n].p);
            EXPECT_NEAR(centre.dist(m), r, 1e-12) << n << ", edge " << i;
        }
        EXPECT_GT(closed_area(circ), 0.0) << n;
    }
}

struct SidesCase {
    std::size_t asked;
    std::size_t got;
};

TEST(PolygonSides, BoundedToThreeAndOneThousandTwentyFour) {
    const std::vector<SidesCase> cases = {
        {0, 3},       {1, 3},
        {2, 3},       {3, 3},
        {4, 4},       {1023, 1023},
        {1024, 1024}, {1025, 1024},
        {5000, 1024}, {std::numeric_limits<std::size_t>::max(), 1024},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(polygon_vertices({0, 0}, {1, 0}, c.asked, true).size(), c.got) << c.asked;
        EXPECT_EQ(polygon_vertices({0, 0}, {1, 0}, c.asked, false).size(), c.got) << c.asked;
        EXPECT_EQ(polygon_from_edge(c.asked, {0, 0}, {1, 0}).size(), c.got) << c.asked;
    }
    // Too few sides is a real triangle, not a two-point outline.
    expect_vertices(polygon_from_edge(0, {0, 0}, {2, 0}), plain({{0, 0}, {2, 0}, {1, kSqrt3}}),
                    "0 sides from an edge");
}

struct EdgeCase {
    const char* name;
    std::size_t sides;
    Vec2 first;
    Vec2 second;
    std::vector<Vec2> want;
};

TEST(PolygonFromEdge, LiesLeftOfTheFirstEdge) {
    const std::vector<EdgeCase> cases = {
        {"square", 4, {0, 0}, {1, 0}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        // The same edge walked the other way: the square flips below it.
        {"square, reversed edge", 4, {1, 0}, {0, 0}, {{1, 0}, {0, 0}, {0, -1}, {1, -1}}},
        // A downward edge has a raw angle of −90°, brought to 270° first.
        {"square, downward edge", 4, {0, 0}, {0, -1}, {{0, 0}, {0, -1}, {1, -1}, {1, 0}}},
        {"triangle", 3, {0, 0}, {2, 0}, {{0, 0}, {2, 0}, {1, kSqrt3}}},
        {"hexagon",
         6,
         {0, 0},
         {1, 0},
         {{0, 0}, {1, 0}, {1.5, kSqrt3 / 2}, {1, kSqrt3}, {0, kSqrt3}, {-0.5, kSqrt3 / 2}}},
        {"square off the origin", 4, {5, 5}, {5, 8}, {{5, 5}, {5, 8}, {2, 8}, {2, 5}}},
    };
    for (const auto& c : cases) {
        expect_vertices(polygon_from_edge(c.sides, c.first, c.second), plain(c.want), c.name);
    }
}

// Each vertex is built from the one before, so errors could pile up; even at
// the largest side count the outline closes with an edge of the given length.
TEST(PolygonFromEdge, ClosesAtTheLargestSideCount) {
    const Vec2 first{3, -2};
    const Vec2 second{3.5, -1.75};
    const double len = first.dist(second);
    const auto v = polygon_from_edge(1024, first, second);
    ASSERT_EQ(v.size(), 1024u);
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_NEAR(v[i].p.dist(v[(i + 1) % v.size()].p), len, 1e-9) << "edge " << i;
    }
    EXPECT_GT(closed_area(v), 0.0);
}

struct RectCase {
    const char* name;
    Vec2 first;
    Vec2 opposite;
    double fillet;
    double chamfer1;
    double chamfer2;
    std::vector<PolyVertex> want;
};

std::vector<PolyVertex> filleted(std::vector<Vec2> points) {
    auto out = plain(points);
    for (std::size_t i = 1; i < out.size(); i += 2) out[i].bulge = kBulge;
    return out;
}

TEST(RectWithCorners, PlainChamferedAndFilleted) {
    const auto plain10x5 = plain({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    const auto chamfer21 =
        plain({{2, 0}, {8, 0}, {10, 1}, {10, 4}, {8, 5}, {2, 5}, {0, 4}, {0, 1}});
    const auto fillet25 = filleted(
        {{2.5, 0}, {7.5, 0}, {10, 2.5}, {10, 2.5}, {7.5, 5}, {2.5, 5}, {0, 2.5}, {0, 2.5}});
    const auto fillet1 =
        filleted({{1, 0}, {9, 0}, {10, 1}, {10, 4}, {9, 5}, {1, 5}, {0, 4}, {0, 1}});
    const std::vector<RectCase> cases = {
        {"plain, corners given top right first", {10, 5}, {0, 0}, 0, 0, 0, plain10x5},
        {"plain, corners given top left first", {0, 5}, {10, 0}, 0, 0, 0, plain10x5},
        {"plain off the origin",
         {-1, 2},
         {3, -4},
         0,
         0,
         0,
         plain({{-1, -4}, {3, -4}, {3, 2}, {-1, 2}})},
        // 2r equals the height: the fillet just fits and the side arcs meet.
        {"fillet of half the height", {0, 0}, {10, 5}, 2.5, 0, 0, fillet25},
        {"fillet too large, no chamfer", {0, 0}, {10, 5}, 2.6, 0, 0, plain10x5},
        {"fillet too large falls back to the chamfer", {0, 0}, {10, 5}, 2.6, 2, 1, chamfer21},
        {"fillet wins over the chamfer", {0, 0}, {10, 5}, 1, 2, 1, fillet1},
        {"negative fillet is ignored", {0, 0}, {10, 5}, -1, 2, 1, chamfer21},
        {"chamfer 2 and 1", {10, 5}, {0, 0}, 0, 2, 1, chamfer21},
        {"chamfer with a zero distance", {0, 0}, {10, 5}, 0, 2, 0, plain10x5},
        {"chamfer with a negative distance", {0, 0}, {10, 5}, 0, -2, 1, plain10x5},
        // Distances are not swapped to fit: 4 along the 5 high sides is too much.
        {"second chamfer too long for the height", {0, 0}, {10, 5}, 0, 1, 4, plain10x5},
        {"first chamfer too long for the width", {0, 0}, {10, 5}, 0, 5.5, 1, plain10x5},
        {"chamfers of half the sides",
         {0, 0},
         {10, 5},
         0,
         5,
         2.5,
         plain({{5, 0}, {5, 0}, {10, 2.5}, {10, 2.5}, {5, 5}, {5, 5}, {0, 2.5}, {0, 2.5}})},
    };
    for (const auto& c : cases) {
        expect_vertices(rect_with_corners(c.first, c.opposite, c.fillet, c.chamfer1, c.chamfer2),
                        c.want, c.name, 0.0);
    }
}

// The fit test allows 1e-12 of slack, so a fillet that is half the side after
// rounding still fits; a larger overshoot does not.
TEST(RectWithCorners, FitSlack) {
    EXPECT_EQ(rect_with_corners({0, 0}, {1, 1}, 0.5 + 4e-13, 0, 0).size(), 8u);
    EXPECT_EQ(rect_with_corners({0, 0}, {1, 1}, 0.5 + 1e-11, 0, 0).size(), 4u);
    EXPECT_EQ(rect_with_corners({0, 0}, {1, 1}, 0, 0.5 + 4e-13, 0.5 + 4e-13).size(), 8u);
    EXPECT_EQ(rect_with_corners({0, 0}, {1, 1}, 0, 0.5 + 1e-11, 0.5).size(), 4u);
}

// The bulges round the corners outwards-convex: the area is the rectangle's
// less the four corner pieces a quarter circle leaves, and a chamfer removes
// four right triangles.
TEST(RectWithCorners, OutlineAreas) {
    const double r = 1.5;
    EXPECT_NEAR(closed_area(rect_with_corners({0, 0}, {10, 5}, r, 0, 0)),
                50.0 - (4.0 - zendral_geom::kPi) * r * r, 1e-9);
    EXPECT_NEAR(closed_area(rect_with_corners({0, 0}, {10, 5}, 0, 2, 1)), 50.0 - 4.0 * 2 * 1 / 2,
                1e-12);
    EXPECT_NEAR(closed_area(rect_with_corners({10, 5}, {0, 0}, 0, 0, 0)), 50.0, 1e-12);
}

TEST(ShapesDegenerate, ZeroSizeGivesCoincidentVertices) {
    expect_vertices(polygon_vertices({2, 3}, {2, 3}, 5, true),
                    plain({{2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3}}), "zero radius, inscribed");
    expect_vertices(polygon_vertices({2, 3}, {2, 3}, 3, false), plain({{2, 3}, {2, 3}, {2, 3}}),
                    "zero radius, circumscribed");
    expect_vertices(polygon_from_edge(4, {-0.0, -0.0}, {0.0, 0.0}),
                    plain({{0, 0}, {0, 0}, {0, 0}, {0, 0}}), "zero edge");
    // Zero width: the fillet and chamfer cannot fit, the plain outline lies on a line.
    expect_vertices(rect_with_corners({4, 1}, {4, 6}, 1, 1, 1),
                    plain({{4, 1}, {4, 1}, {4, 6}, {4, 6}}), "zero-width rectangle", 0.0);
    expect_vertices(rect_with_corners({4, 1}, {4, 1}, 0, 0, 0),
                    plain({{4, 1}, {4, 1}, {4, 1}, {4, 1}}), "point rectangle", 0.0);
}

TEST(ShapesDegenerate, NonFiniteInputStillGivesFullLists) {
    // A coordinate of the opposite corner that is not a number takes the
    // first corner's.
    expect_vertices(rect_with_corners({1, 2}, {kNaN, 5}, 0, 0, 0),
                    plain({{1, 2}, {1, 2}, {1, 5}, {1, 5}}), "NaN x of the opposite corner", 0.0);
    expect_vertices(rect_with_corners({1, 2}, {6, kNaN}, 0, 0, 0),
                    plain({{1, 2}, {6, 2}, {6, 2}, {1, 2}}), "NaN y of the opposite corner", 0.0);
    expect_vertices(rect_with_corners({1, 2}, {kNaN, kNaN}, 0, 0, 0),
                    plain({{1, 2}, {1, 2}, {1, 2}, {1, 2}}), "NaN opposite corner", 0.0);
    // Non-finite sizes never count as fitting.
    EXPECT_EQ(rect_with_corners({0, 0}, {10, 5}, kNaN, 0, 0).size(), 4u);
    EXPECT_EQ(rect_with_corners({0, 0}, {10, 5}, kInf, 0, 0).size(), 4u);
    EXPECT_EQ(rect_with_corners({0, 0}, {10, 5}, 0, kNaN, 1).size(), 4u);
    EXPECT_EQ(rect_with_corners({0, 0}, {10, 5}, 0, 2, kInf).size(), 4u);

    // The polygons keep their side count and carry no bulges or widths,
    // whatever the coordinates hold.
    for (Vec2 bad : {Vec2{kNaN, 0}, Vec2{0, kInf}, Vec2{-kInf, kNaN}}) {
        for (bool inscribed : {true, false}) {
            const auto v = polygon_vertices({0, 0}, bad, 6, inscribed);
            ASSERT_EQ(v.size(), 6u);
            for (const auto& p : v) {
                EXPECT_EQ(p.bulge, 0.0);
                EXPECT_EQ(p.start_width, 0.0);
                EXPECT_EQ(p.end_width, 0.0);
            }
        }
        const auto e = polygon_from_edge(5, {0, 0}, bad);
        ASSERT_EQ(e.size(), 5u);
        EXPECT_EQ(e[0].p, (Vec2{0, 0}));
        for (const auto& p : e) EXPECT_EQ(p.bulge, 0.0);
    }
    // A NaN centre makes every vertex NaN rather than a stray finite shape.
    for (const auto& p : polygon_vertices({kNaN, 0}, {1, 0}, 4, true)) {
        EXPECT_TRUE(std::isnan(p.p.x));
    }
}

} // namespace
