#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fill.hpp"

#include "render_test_support.hpp"

namespace zendral_render::fill {
namespace {

using Loops = std::vector<std::vector<Vec2>>;
using zendral_render::test::kNaN;
using zendral_render::test::kInf;

double tri_area(Vec2 a, Vec2 b, Vec2 c) {
    return std::abs((b - a).cross(c - a)) / 2;
}

double total_area(const std::vector<Vec2>& t) {
    double sum = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) sum += tri_area(t[i], t[i + 1], t[i + 2]);
    return sum;
}

// Area of the triangles whose centroid falls in the open box.
double area_in(const std::vector<Vec2>& t, Vec2 lo, Vec2 hi) {
    double sum = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const Vec2 c = (t[i] + t[i + 1] + t[i + 2]) / 3;
        if (c.x > lo.x && c.x < hi.x && c.y > lo.y && c.y < hi.y)
            sum += tri_area(t[i], t[i + 1], t[i + 2]);
    }
    return sum;
}

TEST(FillEvenOdd, SquareIsOneSlabOfTwoTriangles) {
    const auto tris = triangulate_evenodd({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
    const std::vector<Vec2> expected{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(tris, expected);
}

TEST(FillEvenOdd, HoleStaysEmptyInEitherOrientation) {
    const std::vector<Vec2> outer{{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    const std::vector<Vec2> hole_ccw{{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    const std::vector<Vec2> hole_cw{{1, 1}, {1, 2}, {2, 2}, {2, 1}};
    for (const auto& hole : {hole_ccw, hole_cw}) {
        const auto tris = triangulate_evenodd({outer, hole});
        // Three slabs: two triangles below and above the hole, four beside it.
        ASSERT_EQ(tris.size(), 24u);
        EXPECT_DOUBLE_EQ(total_area(tris), 8.0);
        EXPECT_DOUBLE_EQ(area_in(tris, {1, 1}, {2, 2}), 0.0);
        EXPECT_DOUBLE_EQ(area_in(tris, {0, 1}, {1, 2}), 1.0);
        EXPECT_DOUBLE_EQ(area_in(tris, {2, 1}, {3, 2}), 1.0);
        for (const Vec2 p : tris) EXPECT_TRUE(p.y == 0 || p.y == 1 || p.y == 2 || p.y == 3);
    }
}

TEST(FillEvenOdd, OverlapCancelsUnderTheEvenOddRule) {
    const std::vector<Vec2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const auto twice = triangulate_evenodd({square, square});
    EXPECT_FALSE(twice.empty());
    EXPECT_EQ(total_area(twice), 0.0);
    // One ring that runs round the square twice.
    const auto wound =
        triangulate_evenodd({{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}}});
    EXPECT_EQ(total_area(wound), 0.0);
}

TEST(FillEvenOdd, RepeatedClosingPointChangesNothing) {
    const std::vector<Vec2> open{{0, 0}, {2, 0}, {3, 2}, {1, 3}};
    std::vector<Vec2> closed = open;
    closed.push_back(open.front());
    EXPECT_EQ(triangulate_evenodd({closed}), triangulate_evenodd({open}));
}

TEST(FillEvenOdd, NearlyEqualHeightsShareOneSlabBoundary) {
    // The top vertex sits 5e-13 above the corners: still one slab.
    const auto tris = triangulate_evenodd({{{0, 0}, {1, 0}, {1, 1}, {0.5, 1 + 5e-13}, {0, 1}}});
    const std::vector<Vec2> expected{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(tris, expected);
    // 1e-9 apart they are two slabs.
    EXPECT_EQ(triangulate_evenodd({{{0, 0}, {1, 0}, {1, 1}, {0.5, 1 + 1e-9}, {0, 1}}}).size(), 12u);
}

TEST(FillEvenOdd, CrossingEdgesKeepTheMidHeightPairing) {
    // A bow-tie crossing at (1, 1): the slab from 0 to 2 is not split at the
    // crossing, so the pairs found at y = 1 are drawn over the whole slab.
    const auto tris = triangulate_evenodd({{{0, 0}, {2, 2}, {2, 0}, {0, 2}}});
    const std::vector<Vec2> expected{{0, 0}, {0, 0}, {2, 2}, {0, 0}, {2, 2}, {0, 2},
                                     {2, 0}, {2, 0}, {2, 2}, {2, 0}, {2, 2}, {0, 2}};
    EXPECT_EQ(tris, expected);
}

TEST(FillEvenOdd, SelfTouchingRingFillsBothLobes) {
    // A figure of two squares joined at the corner (1, 1), traced as one ring.
    const auto tris =
        triangulate_evenodd({{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}});
    EXPECT_DOUBLE_EQ(total_area(tris), 2.0);
    EXPECT_DOUBLE_EQ(area_in(tris, {0, 0}, {1, 1}), 1.0);
    EXPECT_DOUBLE_EQ(area_in(tris, {1, 1}, {2, 2}), 1.0);
}

TEST(FillEvenOdd, DegenerateInputGivesNothing) {
    struct Case {
        std::string name;
        Loops loops;
    };
    const Case cases[] = {
        {"no loops", {}},
        {"two points", {{{0, 0}, {1, 1}}}},
        {"flat ring", {{{0, 0}, {1, 0}, {2, 0}}}},
        {"nearly flat ring", {{{0, 0}, {1, 1e-16}, {2, 0}}}},
        {"one edge survives a NaN", {{{0, 0}, {1, 0}, {kNaN, kNaN}, {0, 1}}}},
        {"infinite corner", {{{0, 0}, {kInf, 0}, {kInf, 1}, {0, kInf}}}},
    };
    for (const Case& c : cases) EXPECT_TRUE(triangulate_evenodd(c.loops).empty()) << c.name;
}

TEST(FillEvenOdd, TooManyEdgesGiveNothing) {
    // A zigzag of 200,000 sloped edges; its closing edge is horizontal.
    std::vector<Vec2> zigzag;
    for (int i = 0; i <= 200'000; ++i) zigzag.push_back({double(i), double(i % 2)});
    EXPECT_FALSE(triangulate_evenodd({zigzag}).empty());
    // A triangle with a NaN corner, inside the zigzag's box, adds exactly
    // one edge to its group.
    EXPECT_TRUE(triangulate_evenodd({zigzag, {{0, 0.2}, {1, 0.6}, {kNaN, 0}}}).empty());
    // Beside it, away from the zigzag's box, a triangle is a group of its
    // own: both fill.
    const auto beside = triangulate_evenodd({zigzag, {{0, 5}, {1, 6}, {2, 5}}});
    EXPECT_NEAR(total_area(beside), total_area(triangulate_evenodd({zigzag})) + 1.0, 1e-6);
}

TEST(FillEvenOdd, ManyLoopsSideBySideFillEachAlone) {
    // 60,000 squares with a hole each: 480,000 edges in all, far more than
    // one group may hold, in groups of two loops.
    Loops loops;
    for (int i = 0; i < 60'000; ++i) {
        const double x = (i % 250) * 5.0 + (i % 7) * 0.01;
        const double y = (i / 250) * 5.0 + (i % 13) * 0.01;
        loops.push_back({{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}});
        loops.push_back({{x + 1, y + 1}, {x + 3, y + 1}, {x + 3, y + 3}, {x + 1, y + 3}});
    }
    const auto tris = triangulate_evenodd(loops);
    EXPECT_NEAR(total_area(tris), 60'000 * 12.0, 1e-6);
    // The holes stay empty.
    EXPECT_NEAR(area_in(tris, {1.0001, 1.0001}, {2.9999, 2.9999}), 0.0, 1e-12);
    EXPECT_NEAR(area_in(tris, {0.0, 0.0}, {4.0, 0.9999}), 4.0, 1e-9);
}

TEST(FillEvenOdd, OutputStopsAfterTheSlabThatPassesTheCap) {
    // 1,000 tall rectangles cut into 1,200 slabs by a sawtooth beside them:
    // each slab gives about a thousand pairs.
    Loops loops;
    for (int i = 0; i < 1000; ++i)
        loops.push_back({{2.0 * i, 0}, {2.0 * i + 1, 0}, {2.0 * i + 1, 1200}, {2.0 * i, 1200}});
    std::vector<Vec2> saw;
    for (int k = 0; k <= 1200; ++k) saw.push_back({3000.0 + k % 2, double(k)});
    saw.push_back({3005, 1200});
    saw.push_back({3005, 0});
    loops.push_back(saw);
    // A frame around them all makes one group of them.
    loops.push_back({{-10, -10}, {3010, -10}, {3010, 1210}, {-10, 1210}});
    const auto tris = triangulate_evenodd(loops);
    ASSERT_GT(tris.size(), kMaxVertices);
    // The last slab is the one that went past the cap: the triangles that
    // reach its top start below the cap.
    const double top = tris.back().y;
    std::size_t first_top = 0;
    while (first_top + 2 < tris.size() &&
           std::max({tris[first_top].y, tris[first_top + 1].y, tris[first_top + 2].y}) < top)
        first_top += 3;
    EXPECT_LE(first_top, kMaxVertices);
    EXPECT_LT(top, 1200.0);
}

} // namespace
} // namespace zendral_render::fill
