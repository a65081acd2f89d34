// Helices: cleaning, fit points and the spline with its heights.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "zendral_model/entity/helix.hpp"

#include "model_test_support.hpp"

namespace zendral_model {
namespace {

using zendral_model::test::kNaN;
using zendral_model::test::kInf;
constexpr double kS = 7.0710678118654755; // 10·cos 45°

// Nothing is cleaned here, so negative, huge or NaN arguments reach the methods under test as
// given. The start angle of 0 puts the first fit point on the +x side of the centre.
Helix make(double base, double top, double height, double turns, bool ccw = true,
           Vec3 center = {}) {
    Helix h;
    h.center = center;
    h.baseRadius = base;
    h.topRadius = top;
    h.height = height;
    h.turns = turns;
    h.startAngle = 0.0;
    h.ccw = ccw;
    return h;
}

void expect_near(Vec3 a, Vec3 b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Helix, Sanitized) {
    struct Case {
        const char* name;
        Helix in;
        Helix out;
    };
    // Each case differs from this helix just in the fields it names, so cleaning one field must
    // leave the others as they are.
    Helix base = make(5, 6, 7, 2);
    base.startAngle = 0.5;
    base.center = {1, 2, 3};
    base.constrain = HelixConstrain::height;
    base.ccw = false;
    // The change is applied to a copy. The base is captured by reference and must stay unmodified
    // while the table is built.
    const auto with = [&](auto change) {
        Helix h = base;
        change(h);
        return h;
    };
    // A negative radius loses its sign, and finite values are clamped: radii to 1e12, heights to
    // ±1e12, turns to 0.001 through 500. Values that are not finite get a fallback instead of the
    // nearest limit, so infinite turns become 3, not 500. The base radius has to be cleaned before
    // the top one, which may borrow it: base -4 with top NaN gives 4 and 4.
    const Case cases[] = {
        {"clean values stay", base, base},
        {"negative base radius", with([](Helix& h) { h.baseRadius = -2; }),
         with([](Helix& h) { h.baseRadius = 2; })},
        {"NaN base radius", with([](Helix& h) { h.baseRadius = kNaN; }),
         with([](Helix& h) { h.baseRadius = 1; })},
        {"huge radii", with([](Helix& h) { h.baseRadius = -3e12, h.topRadius = 5e12; }),
         with([](Helix& h) { h.baseRadius = 1e12, h.topRadius = 1e12; })},
        {"NaN top radius takes the cleaned base radius",
         with([](Helix& h) { h.baseRadius = -4, h.topRadius = kNaN; }),
         with([](Helix& h) { h.baseRadius = 4, h.topRadius = 4; })},
        {"top radius infinite, base NaN",
         with([](Helix& h) { h.baseRadius = kNaN, h.topRadius = kInf; }),
         with([](Helix& h) { h.baseRadius = 1, h.topRadius = 1; })},
        {"height too large", with([](Helix& h) { h.height = 1e13; }),
         with([](Helix& h) { h.height = 1e12; })},
        {"height too deep", with([](Helix& h) { h.height = -1e13; }),
         with([](Helix& h) { h.height = -1e12; })},
        {"height NaN", with([](Helix& h) { h.height = kNaN; }),
         with([](Helix& h) { h.height = 0; })},
        {"turns 0", with([](Helix& h) { h.turns = 0; }), with([](Helix& h) { h.turns = 0.001; })},
        {"turns 1000", with([](Helix& h) { h.turns = 1000; }),
         with([](Helix& h) { h.turns = 500; })},
        {"turns infinite", with([](Helix& h) { h.turns = kInf; }),
         with([](Helix& h) { h.turns = 3; })},
        {"turns NaN", with([](Helix& h) { h.turns = kNaN; }), with([](Helix& h) { h.turns = 3; })},
        {"start angle infinite", with([](Helix& h) { h.startAngle = kInf; }),
         with([](Helix& h) { h.startAngle = 0; })},
        {"centre coordinates", with([](Helix& h) {
             // Coordinates are cleaned one by one: the finite z of 4 survives beside two that fall
             // back to 0.
             h.center = {kNaN, -kInf, 4};
         }),
         with([](Helix& h) {
             h.center = {0, 0, 4};
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.in.sanitized(), c.out);
    }
}

TEST(Helix, FitPointCount) {
    struct Case {
        double turns;
        std::size_t points;
    };
    // The count is eight steps per turn, rounded up, at least four, plus one point. So 0.6 turns
    // need 4.8, hence 5 steps and 6 points, and 2.01 turns need 16.08, hence 17 steps and 18
    // points. Turns that are not finite count as one turn here, giving 9 points, although
    // sanitized() would turn them into 3.
    const Case cases[] = {{1, 9},      {0.25, 5},    {0.6, 6}, {0.001, 5}, {2.01, 18},
                          {500, 4001}, {1000, 4001}, {-3, 5},  {kNaN, 9},  {kInf, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        EXPECT_EQ(make(1, 1, 1, c.turns).fit_points().size(), c.points);
    }
}

TEST(Helix, FitPointsOfOneTurn) {
    const std::vector<Vec3> ccw = make(10, 10, 5, 1).fit_points();
    ASSERT_EQ(ccw.size(), 9u);
    // Each step turns 45° and climbs 5/8 = 0.625, so the last point lies straight above the first.
    const Vec3 expected[9] = {{10, 0, 0},       {kS, kS, 0.625},  {0, 10, 1.25},
                              {-kS, kS, 1.875}, {-10, 0, 2.5},    {-kS, -kS, 3.125},
                              {0, -10, 3.75},   {kS, -kS, 4.375}, {10, 0, 5}};
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        expect_near(ccw[i], expected[i]);
    }
    const std::vector<Vec3> cw = make(10, 10, 5, 1, false).fit_points();
    // Clockwise winding flips the sign of y and leaves the heights alone.
    expect_near(cw[1], {kS, -kS, 0.625});
    expect_near(cw[2], {0, -10, 1.25});
}

TEST(Helix, FitPointsUseStartAngleCentreAndRadii) {
    Helix h = make(4, 0, -2, 0.5, true, {1, 2, 3});
    h.startAngle = zendral_geom::kPi / 2;
    const std::vector<Vec3> pts = h.fit_points();
    // Half a turn takes 0.5 · 8 = 4 steps. Across them the radius shrinks from 4 to 0 and the
    // height drops 0.5 a step.
    ASSERT_EQ(pts.size(), 5u);
    expect_near(pts[0], {1, 6, 3});
    // A quarter of the way: angle π/2 + π/4, radius 3, height falls 0.5.
    expect_near(pts[1], {1 - 3 * std::sqrt(0.5), 2 + 3 * std::sqrt(0.5), 2.5});
    // A cone ends on the axis.
    expect_near(pts[4], {1, 2, 1});
}

TEST(Helix, FitPointAnglesUseTheStoredTurns) {
    // 1000 turns are counted as 500 for the number of points, but the spiral
    // still winds 1000 times: each of the 4000 steps is a quarter turn.
    const std::vector<Vec3> pts = make(1, 1, 1, 1000).fit_points();
    ASSERT_EQ(pts.size(), 4001u);
    // Winding only the 500 counted turns would put this point at 45° instead of 90°.
    expect_near(pts[1], {0, 1, 1.0 / 4000}, 1e-12);
    expect_near(pts[2], {-1, 0, 2.0 / 4000}, 1e-12);
}

TEST(Helix, Spline3QuarterTurn) {
    // Five points at uniform parameters 0, ¼, ½, ¾, 1: the averaged knots are
    // 0, 0, 0, 0, ½, 1, 1, 1, 1, so the Greville abscissae are 0, ⅙, ½, ⅚, 1.
    const auto [spline, heights] = make(10, 10, 6, 0.25, true, {0, 0, 2}).spline3();
    EXPECT_EQ(spline.degree, 3u);
    ASSERT_EQ(spline.control.size(), 5u);
    ASSERT_EQ(heights.size(), 5u);
    // A control height is the base plus the total height times the Greville abscissa: 2 + 6 · ⅙ =
    // 3 and 2 + 6 · ⅚ = 7. Heights spaced evenly by index would give 3.5 and 6.5 there, and the
    // curve would no longer climb in proportion to its parameter.
    const double expected[5] = {2, 3, 5, 7, 8};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(heights[i], expected[i], 1e-12);
    EXPECT_NEAR(spline.control.front().x, 10, 1e-12);
    EXPECT_NEAR(spline.control.front().y, 0, 1e-12);
    EXPECT_NEAR(spline.control.back().x, 0, 1e-12);
    EXPECT_NEAR(spline.control.back().y, 10, 1e-12);
    EXPECT_EQ(spline.fit_opts.knots, zendral_geom::KnotParam::Uniform);
    EXPECT_FALSE(spline.closed);
}

TEST(Helix, Spline3PassesThroughThePlanPoints) {
    struct Case {
        const char* name;
        Helix h;
    };
    // The 1.3 turns round up to 11 steps of about 42.5° each, so this table also covers a step
    // that is not 45°.
    const Case cases[] = {
        {"one turn", make(10, 10, 5, 1)},
        {"clockwise cone", make(10, 0, 8, 2.5, false, {3, -4, 1})},
        {"falling", make(2, 3, -7, 1.3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Vec3> pts = c.h.fit_points();
        const auto [spline, heights] = c.h.spline3();
        ASSERT_EQ(spline.degree, 3u);
        ASSERT_EQ(spline.control.size(), pts.size());
        ASSERT_EQ(heights.size(), pts.size());
        // Uniform parameters place fit point i at i / n, with n counting intervals rather than
        // points: of 9 points, number 4 is met at 4/8 = 0.5.
        const double n = static_cast<double>(pts.size() - 1);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const Vec2 p = spline.eval(static_cast<double>(i) / n);
            EXPECT_NEAR(p.x, pts[i].x, 1e-9);
            EXPECT_NEAR(p.y, pts[i].y, 1e-9);
        }
        // Heights run from the base to the top, never outside.
        const double z0 = c.h.center.z, z1 = c.h.center.z + c.h.height;
        EXPECT_NEAR(heights.front(), z0, 1e-12);
        EXPECT_NEAR(heights.back(), z1, 1e-12);
        for (std::size_t i = 1; i < heights.size(); ++i) {
            // These bounds carry no tolerance: a height that overshoots an end by mere rounding
            // fails.
            EXPECT_GE(heights[i], std::min(z0, z1));
            EXPECT_LE(heights[i], std::max(z0, z1));
            if (c.h.height > 0) {
                EXPECT_GE(heights[i], heights[i - 1]);
            } else {
                EXPECT_LE(heights[i], heights[i - 1]);
            }
        }
    }
}

TEST(Helix, Spline3OfFiveHundredTurns) {
    const Helix h = make(10, 20, 100, 500);
    const auto [spline, heights] = h.spline3();
    ASSERT_EQ(spline.control.size(), 4001u);
    ASSERT_EQ(heights.size(), 4001u);
    EXPECT_EQ(heights.front(), 0.0);
    EXPECT_NEAR(heights.back(), 100.0, 1e-9);
    const std::vector<Vec3> pts = h.fit_points();
    // A stride of 397 is 49 turns and 5 steps, and 5 shares no factor with 8. The 11 samples
    // therefore meet all eight directions of a turn instead of repeating one.
    for (std::size_t i = 0; i < pts.size(); i += 397) {
        const Vec2 p = spline.eval(static_cast<double>(i) / 4000.0);
        EXPECT_NEAR(p.x, pts[i].x, 1e-9);
        EXPECT_NEAR(p.y, pts[i].y, 1e-9);
    }
}

TEST(Helix, Spline3OfDegenerateHelicesStaysWhole) {
    // Radii both zero put every plan point on the axis; an uncleaned helix may
    // hold NaN. Neither has a proper curve, but each control point still gets
    // a height.
    Helix nan = make(10, 10, 5, 1);
    nan.startAngle = kNaN;
    for (const Helix& h : {make(0, 0, 5, 2), nan, make(kInf, 1, 1, 1)}) {
        const auto [spline, heights] = h.spline3();
        // Only the sizes are compared, because NaN coordinates would not compare equal even to
        // themselves.
        EXPECT_EQ(heights.size(), spline.control.size());
    }
    // A helix of no radius is its axis: a straight spline from the base up,
    // never a curve of one point that a file could not keep.
    const auto [axis, heights] = make(0, 0, 5, 2, true, {1, 2, 3}).spline3();
    EXPECT_TRUE(axis.is_valid());
    ASSERT_EQ(axis.control.size(), 2u);
    EXPECT_EQ(axis.control[0], (Vec2{1, 2}));
    EXPECT_EQ(axis.control[1], (Vec2{1, 2}));
    // Both control points share one plan position, so the length of the axis lives in the heights
    // alone: 3 and 3 + 5 = 8.
    EXPECT_EQ(heights, (std::vector<double>{3, 8}));
}

TEST(Helix, Spline3IsTheSameFromManyThreads) {
    // The two helices differ in size, 321 fit points against 57, so threads working on unlike
    // inputs overlap.
    const Helix a = make(10, 10, 5, 40), b = make(3, 1, -2, 7, false);
    const auto want_a = a.spline3(), want_b = b.spline3();
    std::vector<std::thread> threads;
    // Each thread writes its own int. A vector<bool> packs its elements into shared words, and
    // neighbouring writes would race.
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value because the loop goes on changing it. Everything else is
        // captured by reference and has to outlive the join below.
        threads.emplace_back([&, t] {
            bool all = true;
            for (int k = 0; k < 5; ++k)
                all = all && (t % 2 ? b.spline3() == want_b : a.spline3() == want_a);
            ok[static_cast<std::size_t>(t)] = all ? 1 : 0;
        });
    }
    // Joining makes the results visible to this thread before they are read, and destroying a
    // thread that is still joinable would end the program.
    for (std::thread& th : threads) th.join();
    for (int v : ok) EXPECT_EQ(v, 1);
}

} // namespace
} // namespace zendral_model
