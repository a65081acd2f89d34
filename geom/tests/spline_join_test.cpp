/*
 * Checks raising a spline's degree, splitting it into Bézier pieces, joining two splines end to
 * end and lengthening one at either end. These operations return an optional that is empty when
 * the input is refused, so the tests assert on it before looking inside. Knots and control points
 * are compared directly where the numbers are simple; elsewhere the old and new curves are sampled
 * at matching parameters. Rational splines are worked on in weighted coordinates, x and y already
 * multiplied by the weight.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "zendral_geom/spline.hpp"

#include "geom_test_support.hpp"

namespace {

using namespace zendral_geom::test;

using zendral_geom::FitOptions;
using zendral_geom::HPoint;
using zendral_geom::kPi;
using zendral_geom::Spline;
using zendral_geom::Vec2;
namespace nurbs = zendral_geom::nurbs;

// A cubic with one simple interior knot.
Spline cubic5() {
    // Clamped at both ends, so the curve starts at (0, 0) and ends at (6, 4); the joining test
    // relies on both.
    return make_spline(3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, {{0, 0}, {1, 2}, {3, 3}, {5, 1}, {6, 4}});
}

// Compares 21 evenly spaced parameters, both ends included. Since a and b are evaluated at the
// same t, this checks the parametrisation as well as the shape.
void expect_same_curve(const Spline& a, const Spline& b, double lo, double hi) {
    for (int i = 0; i <= 20; ++i) {
        const double t = lo + (hi - lo) * i / 20.0;
        expect_near(a.eval(t), b.eval(t), 1e-12, "t = " + std::to_string(t));
    }
}

// --- degree elevation --------------------------------------------------------

TEST(ElevateBezier, RaisesOnePieceByOneDegree) {
    const std::vector<HPoint> quad = {{{0, 0}, 1}, {{1, 2}, 1}, {{2, 0}, 1}};
    const std::vector<HPoint> cubic = nurbs::elevate_bezier(quad);
    ASSERT_EQ(cubic.size(), 4u);
    // The ends stay and the inner points are blends: (P0 + 2·P1) / 3 = (2/3, 4/3) and (2·P1 + P2)
    // / 3 = (4/3, 4/3).
    const Vec2 expected[] = {{0, 0}, {2.0 / 3.0, 4.0 / 3.0}, {4.0 / 3.0, 4.0 / 3.0}, {2, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        expect_near(cubic[i].first, expected[i], 1e-15);
        EXPECT_NEAR(cubic[i].second, 1.0, 1e-15);
    }
    // Weights are blended like coordinates.
    const std::vector<HPoint> line = {{{0, 0}, 1}, {{4, 2}, 2}};
    const std::vector<HPoint> up = nurbs::elevate_bezier(line);
    ASSERT_EQ(up.size(), 3u);
    // The middle is the plain average of (0, 0, 1) and (4, 2, 2), weight included.
    EXPECT_EQ(up[1], (HPoint{{2, 1}, 1.5}));
    EXPECT_TRUE(nurbs::elevate_bezier({}).empty());
}

TEST(SplineElevated, LineToCubic) {
    const Vec2 a{1, 2}, b{4, 8};
    const Spline line = Spline::from_line(1, a, b);
    const double len = std::sqrt(45.0);
    const auto s = line.elevated(3);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->degree, 3u);
    EXPECT_EQ(s->knots, (std::vector<double>{0, 0, 0, 0, len, len, len, len}));
    ASSERT_EQ(s->control.size(), 4u);
    expect_near(s->control[0], a, 1e-15);
    expect_near(s->control[1], a + (b - a) / 3.0, 1e-14);
    expect_near(s->control[2], a + (b - a) * (2.0 / 3.0), 1e-14);
    expect_near(s->control[3], b, 1e-15);
    EXPECT_TRUE(s->weights.empty());
}

TEST(SplineElevated, CubicWithAnInteriorKnotToQuartic) {
    const Spline s = cubic5();
    const auto e = s.elevated(4);
    ASSERT_TRUE(e);
    // The result is a chain of Bézier pieces, so the inner knot rises to multiplicity 4. Two
    // pieces sharing their joint need 2·4 + 1 = 9 control points, and at degree 6 below 2·6 + 1 =
    // 13.
    EXPECT_EQ(e->knots, (std::vector<double>{0, 0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1, 1}));
    EXPECT_EQ(e->control.size(), 9u);
    expect_same_curve(*e, s, 0.0, 1.0);
    const auto twice = s.elevated(6);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->control.size(), 13u);
    expect_same_curve(*twice, s, 0.0, 1.0);
}

TEST(SplineElevated, RationalUnclampedSplineKeepsItsCurveAndFlags) {
    // Unclamped: with degree 2 and four control points the curve lives only between knots 2 and 4.
    // The raised spline is clamped to that range. Its closed flag survives, but the fit data does
    // not.
    Spline s =
        make_spline(2, {0, 1, 2, 3, 4, 5, 6}, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}, {1, 3, 0.5, 1});
    s.closed = true;
    s.fit = {{0, 0}};
    const auto e = s.elevated(3);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->knots, (std::vector<double>{2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4}));
    EXPECT_EQ(e->weights.size(), e->control.size());
    EXPECT_TRUE(e->closed);
    EXPECT_TRUE(e->fit.empty());
    EXPECT_EQ(e->fit_opts, FitOptions{});
    expect_same_curve(*e, s, 2.0, 4.0);
}

TEST(SplineElevated, RationalCubicWithManyKnots) {
    // Uneven spans, a double knot, and weights.
    const Spline s =
        make_spline(3, {0, 0, 0, 0, 0.1, 0.35, 0.35, 0.4, 0.9, 1, 1, 1, 1},
                    {{0, 0}, {1, 2}, {2, -1}, {4, 3}, {5, 0}, {6, 2}, {8, 1}, {9, 3}, {10, 0}},
                    {1, 2, 0.5, 1, 3, 1, 0.25, 1, 1});
    const auto e = s.elevated(5);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->knots, nurbs::bezier_knots({0, 0.1, 0.35, 0.4, 0.9, 1}, 5));
    // The double knot at 0.35 encloses an empty span that yields no piece, leaving five: 5·5 + 1 =
    // 26.
    EXPECT_EQ(e->control.size(), 26u);
    EXPECT_EQ(e->weights.size(), 26u);
    expect_same_curve(*e, s, 0.0, 1.0);
}

TEST(SplineElevated, TargetRules) {
    const Spline s = cubic5();
    // Asking for the current degree only clamps the spline; it is not cut into pieces.
    EXPECT_EQ(s.elevated(3), s.clamped());
    EXPECT_FALSE(s.elevated(2));
    EXPECT_FALSE(s.elevated(26));
    EXPECT_TRUE(s.elevated(25));
    EXPECT_FALSE(make_spline(3, {0, 1}, {{0, 0}, {1, 1}}).elevated(4));
    // Too many Bézier pieces: 5000 spans of a quadratic reach 10000.
    std::vector<Vec2> pts(5002);
    for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {double(i), double(i % 3)};
    EXPECT_FALSE(Spline::from_control(pts, 2).elevated(3));
    // One point fewer leaves 4999 spans, which is accepted.
    pts.pop_back();
    EXPECT_TRUE(Spline::from_control(pts, 2).elevated(3));
}

TEST(SplineBezierPieces, SplitsAChainOfPieces) {
    const auto chain = cubic5().elevated(3);
    ASSERT_TRUE(chain);
    // A clamped cubic with a simple interior knot is not a chain yet.
    EXPECT_FALSE(cubic5().bezier_pieces());

    const Spline bez = make_spline(2, {0, 0, 0, 1, 1, 2, 2, 2},
                                   {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}, {1, 2, 1, 1, 1});
    const auto pieces = bez.bezier_pieces();
    ASSERT_TRUE(pieces);
    ASSERT_EQ(pieces->size(), 2u);
    // Knot 1 has multiplicity 2, equal to the degree, so the pieces meet in control point (2, 0)
    // and both list it. The point (1, 1) of weight 2 appears as (2, 2) with weight 2.
    EXPECT_EQ((*pieces)[0], (std::vector<HPoint>{{{0, 0}, 1}, {{2, 2}, 2}, {{2, 0}, 1}}));
    EXPECT_EQ((*pieces)[1], (std::vector<HPoint>{{{2, 0}, 1}, {{3, 1}, 1}, {{4, 0}, 1}}));
}

// --- joining -----------------------------------------------------------------

TEST(SplineJoined, TwoLines) {
    const Spline a = make_spline(1, {0, 0, 1, 1}, {{0, 0}, {1, 0}});
    const Spline b = make_spline(1, {0, 0, 2, 2}, {{1, 0}, {3, 0}});
    const auto j = Spline::joined(a, b);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->degree, 1u);
    // The second line's range 0 to 2 is moved to start at 1 and so ends at 3. Both lines have
    // speed 1, so nothing is rescaled. The joint is stored once, as a knot and as a control point.
    EXPECT_EQ(j->knots, (std::vector<double>{0, 0, 1, 3, 3}));
    EXPECT_EQ(j->control, (std::vector<Vec2>{{0, 0}, {1, 0}, {3, 0}}));
    EXPECT_TRUE(j->weights.empty());
    EXPECT_FALSE(j->closed);
    EXPECT_TRUE(j->fit.empty());
}

TEST(SplineJoined, GapIsClosedAtTheMidpointAndSpeedFollowsTheFirst) {
    // The second line is twice as long per unit of parameter: its knots are
    // rescaled to the first one's speed.
    const Spline a = make_spline(1, {0, 0, 2, 2}, {{0, 0}, {4, 0}});
    const Spline b = make_spline(1, {5, 5, 6, 6}, {{4, 2}, {4, 8}});
    const auto j = Spline::joined(a, b);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->control, (std::vector<Vec2>{{0, 0}, {4, 1}, {4, 8}}));
    // The first line covers 4 units over a range of 2, speed 2; the second covers 6 over 1, speed
    // 6. Its range is stretched by 6 / 2 = 3 and ends at 2 + 3 = 5. The speed is that before the
    // gap is closed, as the moved line is 7 long.
    EXPECT_EQ(j->knots, (std::vector<double>{0, 0, 2, 5, 5}));
}

TEST(SplineJoined, RaisesTheLowerDegree) {
    const Spline line = Spline::from_line(1, {-3, 0}, {0, 0});
    const Spline c = cubic5();
    const auto j = Spline::joined(line, c);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->degree, 3u);
    EXPECT_TRUE(j->is_valid());
    expect_near(j->eval(j->lo()), {-3, 0}, 1e-15);
    expect_near(j->eval(j->hi()), {6, 4}, 1e-14);
    // The line's parameter runs over its length of 3, so the joint lies at 3.
    expect_near(j->eval(3.0), {0, 0}, 1e-14);
}

TEST(SplineJoined, RationalPiecesKeepTheirShapes) {
    const auto a = Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0.0, kPi / 2);
    auto b = Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, kPi / 2, kPi / 2);
    ASSERT_TRUE(a && b);
    // Scaling every weight leaves the curve alone but breaks the match of the
    // end weights, which the join must restore.
    for (double& w : b->weights) w *= 3.0;
    const auto j = Spline::joined(*a, *b);
    ASSERT_TRUE(j);
    // Two quadratic arcs of three weights each share the one at the joint.
    ASSERT_EQ(j->weights.size(), 5u);
    EXPECT_NEAR(j->weights[3], std::cos(kPi / 4), 1e-15);
    EXPECT_NEAR(j->weights[4], 1.0, 1e-15);
    const double q = kPi / 2;
    EXPECT_NEAR(j->hi(), kPi, 1e-15);
    expect_same_curve(*j, *a, 0.0, q);
    for (int i = 0; i <= 20; ++i) {
        const double t = q * i / 20.0;
        expect_near(j->eval(q + t), b->eval(t), 1e-12);
    }
}

TEST(SplineJoined, Refusals) {
    const Spline line = Spline::from_line(1, {0, 0}, {1, 0});
    EXPECT_FALSE(Spline::joined(line, make_spline(2, {0, 1}, {{0, 0}})));
    EXPECT_FALSE(Spline::joined(make_spline(2, {0, 1}, {{0, 0}}), line));
    // A negative first weight on the second spline.
    const Spline neg = make_spline(1, {0, 0, 1, 1}, {{1, 0}, {2, 0}}, {-1, -1});
    EXPECT_FALSE(Spline::joined(line, neg));
    // A zero first weight counts as ratio 1.
    const Spline zero = make_spline(1, {0, 0, 1, 1}, {{1, 0}, {2, 0}}, {0, 1});
    EXPECT_TRUE(Spline::joined(line, zero));
    // Non-finite control points.
    const Spline far = make_spline(1, {0, 0, 1, 1}, {{1, 0}, {kInf, 0}});
    EXPECT_FALSE(Spline::joined(line, far));
    // More than 20000 points together.
    std::vector<Vec2> pts(10000);
    for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {double(i), 0};
    const Spline big = Spline::from_control(pts, 1);
    // 10000 + 10000 is exactly the limit and passes; one more point does not.
    EXPECT_TRUE(Spline::joined(big, big));
    pts.push_back({1e4, 0});
    EXPECT_FALSE(Spline::joined(big, Spline::from_control(pts, 1)));
}

// --- extension ---------------------------------------------------------------

TEST(SplineExtended, LineAtEitherEnd) {
    const Spline line = Spline::from_line(1, {0, 0}, {10, 0});
    const auto end = line.extended(true, 2.0);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->knots, (std::vector<double>{0, 0, 10, 12, 12}));
    EXPECT_EQ(end->control, (std::vector<Vec2>{{0, 0}, {10, 0}, {12, 0}}));
    const auto start = line.extended(false, 2.0);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->eval(start->lo()), (Vec2{-2, 0}));
    // The knots start at 0 again after an extension at the front, so the old start point moves
    // from parameter 0 to 2.
    EXPECT_EQ(start->knots, (std::vector<double>{0, 0, 2, 12, 12}));
    EXPECT_EQ(start->control, (std::vector<Vec2>{{-2, 0}, {0, 0}, {10, 0}}));
}

TEST(SplineExtended, CubicContinuesAlongItsEndTangent) {
    const Spline c = cubic5();
    const auto e = c.extended(true, 5.0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->degree, 3u);
    const Vec2 tip = c.eval(1.0) + c.unit_tangent(1.0) * 5.0;
    expect_near(e->eval(e->hi()), tip, 1e-12);
    expect_same_curve(*e, c, 0.0, 1.0);
    const auto s = c.extended(false, 5.0);
    ASSERT_TRUE(s);
    // Only the new tip is compared here: extending at the start shifts the old parameters, so
    // sampling both curves at the same t would not match.
    expect_near(s->eval(s->lo()), c.eval(0.0) - c.unit_tangent(0.0) * 5.0, 1e-12);
}

TEST(SplineExtended, Refusals) {
    Spline line = Spline::from_line(1, {0, 0}, {10, 0});
    for (double d : {0.0, -1.0, kNaN, kInf}) EXPECT_FALSE(line.extended(true, d)) << d;
    line.closed = true;
    EXPECT_FALSE(line.extended(true, 1.0));
    // Both control points coincide, so there is no direction to extend along.
    const Spline dot = make_spline(1, {0, 0, 1, 1}, {{3, 3}, {3, 3}});
    EXPECT_FALSE(dot.extended(true, 1.0));
    EXPECT_FALSE(make_spline(1, {0, 1}, {{0, 0}, {1, 0}}).extended(true, 1.0));
}

} // namespace
