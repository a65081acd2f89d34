/*
 * Checks how bounding boxes are built, merged and centred when points or boxes are empty, inverted
 * or not finite. Such input must leave the result untouched, and the centre must stay finite.
 */
#include "zendral_geom/bounds.hpp"

#include <array>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "geom_test_support.hpp"

namespace {

using namespace zendral_geom::test;

using namespace zendral_geom;

TEST(Bounds2, FromPointsSkipsNonFinitePoints) {
    const Bounds2 none = Bounds2::from_points(std::vector<Vec2>{});
    EXPECT_EQ(none.min, Vec2(kInf, kInf));
    EXPECT_EQ(none.max, Vec2(-kInf, -kInf));
    EXPECT_TRUE(none.is_empty());

    const Bounds2 b = Bounds2::from_points(
        std::array<Vec2, 4>{Vec2{1, 5}, Vec2{kNaN, 0}, Vec2{kInf, 1}, Vec2{-2, 3}});
    // A point with one bad coordinate is dropped whole: had the finite y of the NaN point counted,
    // min.y would be 0 instead of 3.
    EXPECT_EQ(b.min, Vec2(-2, 3));
    EXPECT_EQ(b.max, Vec2(1, 5));
}

TEST(Bounds2, EmptyBoxesAreSkippedWhenMerging) {
    Bounds2 a = Bounds2::from_points(std::vector<Vec2>{{0, 0}, {1, 1}});
    a.merge(Bounds2::empty());
    a.merge(Bounds2{{kNaN, 0}, {1, 1}});
    a.merge(Bounds2{{5, 5}, {4, 6}}); // min above max on x
    EXPECT_EQ(a, (Bounds2{{0, 0}, {1, 1}}));

    Bounds2 e;
    e.merge(a);
    EXPECT_EQ(e, a);
    e.merge(Bounds2{{-1, 0.5}, {0.5, 2}});
    EXPECT_EQ(e, (Bounds2{{-1, 0}, {1, 2}}));
}

TEST(Bounds2, CentreNeverOverflows) {
    // Averaging the infinite corners of an empty box would give NaN, so the centre is defined as
    // the origin.
    EXPECT_EQ(Bounds2::empty().center(), Vec2(0, 0));
    EXPECT_EQ((Bounds2{{kNaN, 0}, {1, 1}}).center(), Vec2(0, 0));
    EXPECT_EQ((Bounds2{{-1e308, -1e308}, {1e308, 1e308}}).center(), Vec2(0, 0));
    // The plain sum 2.7e308 is beyond the largest double.
    EXPECT_EQ((Bounds2{{1e308, 0}, {1.7e308, 2}}).center(), Vec2(1.35e308, 1));
    EXPECT_EQ((Bounds2{{-4, 2}, {2, 6}}).center(), Vec2(-1, 4));
}

} // namespace
