#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "snap/snap_curves.hpp"

#include "../engine_test_support.hpp"
#include "../near.hpp"

namespace {

using zendral_engine::snap::curves::ellipse_mid;
using zendral_engine::snap::curves::ellipse_tangents;
using zendral_engine::snap::curves::Param;
using zendral_engine::snap::curves::perpendicular;
using zendral_engine::snap::curves::spline_mid;
using zendral_engine::snap::curves::tangent;
using zendral_geom::Ellipse;
using zendral_geom::kPi;
using zendral_geom::Spline;
using zendral_geom::Vec2;

using zendral_engine::test::kInf;

using zendral_engine::test::near;

// A cubic from (0, 0) to (4, 0), symmetric about x = 2.
Spline arch() {
    Spline s;
    s.degree = 3;
    s.control = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    return s;
}

TEST(SnapCurves, UnusableSplinesHaveNoDomain) {
    struct Case {
        const char* what;
        std::size_t degree;
        std::vector<double> knots;
    };
    const Case cases[] = {
        {"too few knots", 3, {0, 0, 0, 1, 1, 1, 1}},
        {"decreasing knots", 3, {0, 0, 0, 0, 1, 0.5, 1, 1}},
        {"degree 0", 0, {0, 1, 2, 3, 4}},
        {"degree not below the control count", 4, {0, 0, 0, 0, 0, 1, 1, 1, 1}},
        {"empty domain", 3, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"infinite domain", 3, {0, 0, 0, 0, kInf, kInf, kInf, kInf}},
        {"NaN knot", 3, {0, 0, 0, 0, std::nan(""), 1, 1, 1}},
    };
    for (const Case& c : cases) {
        Spline s = arch();
        s.degree = c.degree;
        s.knots = c.knots;
        EXPECT_FALSE(Param::spline(s)) << c.what;
        EXPECT_FALSE(spline_mid(s)) << c.what;
    }
    const Spline good = arch();
    const auto p = Param::spline(good);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->t0, 0.0);
    EXPECT_EQ(p->t1, 1.0);
}

TEST(SnapCurves, SplineMidpointIsHalfTheLength) {
    // By symmetry half the length is reached at the middle parameter.
    const auto mid = spline_mid(arch());
    ASSERT_TRUE(mid);
    EXPECT_TRUE(near(*mid, {2.0, 1.5}, 1e-9));
    // A straight spline with uneven parameter speed: the middle by length,
    // not by parameter.
    Spline line;
    line.degree = 2;
    line.control = {{0, 0}, {1, 0}, {10, 0}};
    line.knots = {0, 0, 0, 1, 1, 1};
    const auto m = spline_mid(line);
    ASSERT_TRUE(m);
    EXPECT_TRUE(near(*m, {5.0, 0.0}, 1e-5)); // 512 chords, linear in the parameter
}

TEST(SnapCurves, StraightSplineSolves) {
    const Spline s = Spline::from_line(1, {0, 0}, {10, 0});
    const auto p = Param::spline(s);
    ASSERT_TRUE(p);
    // The tangent condition holds everywhere from a point on the line.
    EXPECT_TRUE(p->solve(tangent, {20, 0}).empty());
    // The foot of the perpendicular from beside it.
    const auto feet = p->solve(perpendicular, {3.25, 4});
    ASSERT_EQ(feet.size(), 1u);
    EXPECT_TRUE(near(feet[0], {3.25, 0}, 1e-9));
    // A point on the curve is no root (the line from it has no length).
    EXPECT_TRUE(p->solve(perpendicular, {3.25, 0}).empty());
}

TEST(SnapCurves, SolveFindsRootsInParameterOrder) {
    // The foot of the perpendicular from the centre side of an arch, and the
    // two tangent points from a point above it.
    const Spline s = arch();
    const auto p = Param::spline(s);
    ASSERT_TRUE(p);
    const auto perp = p->solve(perpendicular, {2, -5});
    ASSERT_EQ(perp.size(), 1u);
    EXPECT_TRUE(near(perp[0], {2, 1.5}, 1e-7));
    const auto tan = p->solve(tangent, {2, 3});
    ASSERT_EQ(tan.size(), 2u);
    EXPECT_LT(tan[0].x, 2.0);
    EXPECT_GT(tan[1].x, 2.0);
    EXPECT_NEAR(tan[0].y, tan[1].y, 1e-7);
    EXPECT_NEAR(tan[0].x + tan[1].x, 4.0, 1e-7); // mirror images about x = 2
}

TEST(SnapCurves, SolveStopsAtSixteenAndFindsSampleRootsOnce) {
    // y = sin t over ten turns: the slope is level at every π/2 + kπ, twenty
    // times; the first sixteen come back.
    Param wave;
    wave.point = [](double t) { return Vec2{t, std::sin(t)}; };
    wave.derivative = [](double t) { return Vec2{1.0, std::cos(t)}; };
    wave.t0 = 0.0;
    wave.t1 = 20.0 * kPi;
    const auto level = wave.solve([](Vec2, Vec2 g) { return g.y; }, {0, -10});
    ASSERT_EQ(level.size(), 16u);
    for (std::size_t k = 0; k < level.size(); ++k)
        EXPECT_NEAR(level[k].x, kPi / 2 + static_cast<double>(k) * kPi, 1e-9) << k;

    // A root exactly on a sample (t = 3 of 0 … 512) is found once.
    Param ruler;
    ruler.point = [](double t) { return Vec2{t, 0.0}; };
    ruler.derivative = [](double) { return Vec2{1.0, 0.0}; };
    ruler.t0 = 0.0;
    ruler.t1 = 512.0;
    const auto foot = ruler.solve(perpendicular, {3, 5});
    ASSERT_EQ(foot.size(), 1u);
    EXPECT_EQ(foot[0], (Vec2{3, 0}));
}

TEST(SnapCurves, EllipseMidpoints) {
    const Ellipse whole{{0, 0}, {2, 0}, 0.5, 0.0, 0.0};
    EXPECT_FALSE(ellipse_mid(whole));
    EXPECT_FALSE(ellipse_mid(Ellipse{{0, 0}, {2, 0}, 0.5, 1.0, 1.0 + 2 * kPi}));
    EXPECT_FALSE(ellipse_mid(Ellipse{{0, 0}, {2, 0}, 0.5, 0.0, kInf}));
    // The upper half: the end of the minor axis.
    const auto half = ellipse_mid(Ellipse{{1, 1}, {2, 0}, 0.5, 0.0, kPi});
    ASSERT_TRUE(half);
    EXPECT_TRUE(near(*half, {1, 2}, 1e-9));
    // A quarter: equal lengths on both sides of the midpoint.
    const Ellipse quarter{{0, 0}, {2, 0}, 0.5, 0.0, kPi / 2};
    const auto q = ellipse_mid(quarter);
    ASSERT_TRUE(q);
    const double t = quarter.param_of(*q);
    EXPECT_NEAR(quarter.arc_length_from(0.0, t), quarter.arc_length_from(t, kPi / 2 - t), 1e-5);
}

TEST(SnapCurves, EllipseTangents) {
    const Ellipse whole{{0, 0}, {2, 0}, 0.5, 0.0, 0.0};
    EXPECT_TRUE(ellipse_tangents(whole, {0, 0}).empty());
    EXPECT_TRUE(ellipse_tangents(whole, {1, 0.2}).empty());
    // From (4, 0): the unit-circle touching points at ±60°.
    const double s = std::sqrt(3.0) / 2.0;
    const auto both = ellipse_tangents(whole, {4, 0});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_TRUE(near(both[0], {1, s}));
    EXPECT_TRUE(near(both[1], {1, -s}));
    // The upper half keeps only the upper touching point.
    const auto upper = ellipse_tangents(Ellipse{{0, 0}, {2, 0}, 0.5, 0.0, kPi}, {4, 0});
    ASSERT_EQ(upper.size(), 1u);
    EXPECT_TRUE(near(upper[0], {1, s}));
    // A degenerate ellipse has none.
    EXPECT_TRUE(ellipse_tangents(Ellipse{{0, 0}, {0, 0}, 0.5, 0.0, 0.0}, {4, 0}).empty());
    EXPECT_TRUE(ellipse_tangents(Ellipse{{0, 0}, {2, 0}, 0.0, 0.0, 0.0}, {4, 0}).empty());
}

TEST(SnapCurves, EllipsePerpendicularFeet) {
    // From a point on the extended major axis, the feet are the vertex and,
    // past the evolute, nothing else.
    const Ellipse e{{0, 0}, {2, 0}, 0.5, 0.0, 2 * kPi};
    const auto feet = Param::ellipse(e, 0.0, 2 * kPi).solve(perpendicular, {5, 0});
    ASSERT_EQ(feet.size(), 2u);
    EXPECT_TRUE(near(feet[0], {2, 0}, 1e-9));
    EXPECT_TRUE(near(feet[1], {-2, 0}, 1e-9));
}

} // namespace
