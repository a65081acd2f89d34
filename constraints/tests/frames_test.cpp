/*
 * Checks the point, unit tangent and signed curvature computed for raw derivatives, ellipses and
 * spline ends, along with the ellipse's on and normal measures. Simple shapes are compared with
 * values worked out by hand, while splines are compared with their own eval and derivative through
 * a shared helper. Input without a usable direction or with inconsistent data must give an empty
 * result instead of a frame.
 */
#include "zendral_constraints/frames.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace zendral_constraints::curves;
using zendral_geom::Spline;
using zendral_geom::Vec2;

TEST(FrameFromDerivs, StraightMotionAndStandstill) {
    // The velocity (3, 4) has length 5, so the unit tangent is (0.6, 0.8).
    const auto f = Frame::from_derivs({1, 2}, {3, 4}, {0, 0});
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(f->tangent.x, 0.6);
    EXPECT_DOUBLE_EQ(f->tangent.y, 0.8);
    EXPECT_EQ(f->curvature, 0.0);
    // A zero velocity has no direction, whatever the second derivative says.
    EXPECT_FALSE(Frame::from_derivs({1, 2}, {0, 0}, {1, 1}));
    EXPECT_FALSE(Frame::from_derivs({NAN, 2}, {1, 0}, {0, 0}));
}

TEST(EllFrame, CircleOfRadiusTwoTurnsLeftWithCurvatureOneHalf) {
    // Centre (1, 1), major axis (2, 0) and ratio 1 make a circle of radius 2. At a quarter turn
    // the point is (1, 3), heading towards negative x; a left turn counts as positive curvature,
    // 1/2.
    const Ell e{{1, 1}, {2, 0}, 1.0};
    const auto f = e.frame(M_PI / 2);
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->point.x, 1.0, 1e-12);
    EXPECT_NEAR(f->point.y, 3.0, 1e-12);
    EXPECT_NEAR(f->tangent.x, -1.0, 1e-12);
    EXPECT_NEAR(f->curvature, 0.5, 1e-12);
    EXPECT_FALSE((Ell{{0, 0}, {0, 0}, 0.5}).frame(0.3));
}

TEST(EllMeasures, OnAndNormal) {
    const Ell circle{{0, 0}, {3, 0}, 1.0};
    EXPECT_NEAR(circle.on({0, 5}), 2.0, 1e-12);
    const Vec2 n = circle.normal({1, 1});
    EXPECT_NEAR(n.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(n.y, std::sqrt(0.5), 1e-12);

    const Ell e{{0, 0}, {2, 0}, 0.5}; // a = 2, b = 1
    // The centre gives -2, minus the major half-axis, though the nearest point of the ellipse is
    // only 1 away. So on is zero on the curve and signed around it, but is not the shortest
    // distance.
    EXPECT_NEAR(e.on({0, 0}), -2.0, 1e-12);
    EXPECT_NEAR(e.on({0, 1}), 0.0, 1e-12);
    EXPECT_NEAR(e.on({2, 0}), 0.0, 1e-12);
    EXPECT_GT(e.on({0, 1.1}), 0.0);
    // Every point of the ellipse is on it, whatever the axis direction.
    const Ell turned{{3, -1}, {1, 2}, 0.3};
    for (double t = 0; t < 6.2; t += 0.7) EXPECT_NEAR(turned.on(turned.at(t)), 0.0, 1e-12);
    // The normal is the outward direction of the level set: orthogonal to the tangent.
    const auto f = turned.frame(1.1);
    ASSERT_TRUE(f);
    const Vec2 nn = turned.normal(f->point);
    EXPECT_NEAR(nn.dot(f->tangent), 0.0, 1e-12);
    EXPECT_GT(nn.dot(f->point - turned.center), 0.0);
    // No direction leads outward from the centre, so the result is the zero vector instead of a
    // division by zero.
    EXPECT_EQ(e.normal({0, 0}), (Vec2{}));
}

// Checks a spline end frame against the curve itself by finite differences.
void expect_matches_curve(const Spline& s, bool at_end) {
    const auto f = spline_end(s, at_end);
    // ASSERT leaves only this helper, so the calling test goes on with its next spline end.
    ASSERT_TRUE(f);
    const double t = at_end ? s.hi() : s.lo();
    const Vec2 p = s.eval(t);
    EXPECT_NEAR(f->point.x, p.x, 1e-9);
    EXPECT_NEAR(f->point.y, p.y, 1e-9);
    const Vec2 d = s.derivative(t).unit();
    EXPECT_NEAR(f->tangent.x, d.x, 1e-7);
    EXPECT_NEAR(f->tangent.y, d.y, 1e-7);
    // Curvature from the turning of the tangent over a short arc inside the domain.
    const double h = 1e-4 * (s.hi() - s.lo());
    const double t1 = at_end ? t - h : t + h;
    const double t2 = at_end ? t - 2 * h : t + 2 * h;
    const Vec2 q0 = s.eval(t), q1 = s.eval(t1), q2 = s.eval(t2);
    // Signed curvature of the circle through three points, in travel order.
    const Vec2 a = at_end ? q2 : q0, b = q1, c = at_end ? q0 : q2;
    // Twice the cross product over the three side lengths is one over the circle's radius. For
    // (0,0), (1,0), (1,1) it gives 2 / (1 * 1 * 1.414) = 1.414, positive for a left turn.
    const double k = 2.0 * (b - a).cross(c - b) / ((b - a).len() * (c - b).len() * (c - a).len());
    // The allowance is relative above a curvature of 1 and fixed below it: 0.02 at k = 10, but
    // 0.002 at k = 0.1.
    EXPECT_NEAR(f->curvature, k, 2e-3 * std::max(1.0, std::abs(k)));
}

TEST(SplineEnd, MatchesTheCurveAtBothEnds) {
    Spline cubic = Spline::from_control({{0, 0}, {1, 2}, {3, 3}, {4, 1}, {6, 0}}, 3);
    expect_matches_curve(cubic, false);
    expect_matches_curve(cubic, true);
    Spline rational = cubic;
    // One weight for each of the five control points; unequal weights are needed, as equal ones
    // would give the same curve as before.
    rational.weights = {1.0, 2.5, 0.7, 1.3, 0.9};
    expect_matches_curve(rational, false);
    expect_matches_curve(rational, true);
    // Non-uniform interior knots.
    Spline quad;
    quad.degree = 2;
    // Five control points of degree 2 need 5 + 2 + 1 = 8 knots. The ends repeat three times, so
    // the curve starts and ends on its outer control points.
    quad.knots = {0, 0, 0, 0.2, 1.5, 2, 2, 2};
    quad.control = {{0, 0}, {1, 1}, {2, 0}, {3, 2}, {5, 1}};
    expect_matches_curve(quad, false);
    expect_matches_curve(quad, true);
}

TEST(SplineEnd, ReversedSplineHasOppositeFrames) {
    Spline s = Spline::from_control({{0, 0}, {1, 2}, {3, 3}, {4, 1}}, 3);
    const auto end = spline_end(s, true);
    const auto start_of_reversed = spline_end(s.reversed(), false);
    ASSERT_TRUE(end && start_of_reversed);
    // Travelling the other way negates the tangent and turns a left bend into a right one, so the
    // curvature changes sign too.
    EXPECT_NEAR(end->tangent.x, -start_of_reversed->tangent.x, 1e-12);
    EXPECT_NEAR(end->tangent.y, -start_of_reversed->tangent.y, 1e-12);
    EXPECT_NEAR(end->curvature, -start_of_reversed->curvature, 1e-12);
}

TEST(SplineEnd, DegreeOneAndBrokenInput) {
    const Spline poly = Spline::from_control({{0, 0}, {2, 0}, {2, 3}}, 1);
    const auto f = spline_end(poly, true);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->curvature, 0.0);
    EXPECT_NEAR(f->tangent.y, 1.0, 1e-12);

    Spline uniform;
    uniform.degree = 3;
    // The count is right, 4 + 3 + 1 = 8, but the end knots do not repeat, so the curve does not
    // reach its outer control points and both ends are refused.
    uniform.knots = {0, 1, 2, 3, 4, 5, 6, 7};
    uniform.control = {{0, 0}, {1, 2}, {3, 3}, {4, 1}};
    EXPECT_FALSE(spline_end(uniform, false));
    EXPECT_FALSE(spline_end(uniform, true));

    Spline short_weights = Spline::from_control({{0, 0}, {1, 2}, {3, 3}, {4, 1}}, 3);
    short_weights.weights = {1.0};
    EXPECT_FALSE(spline_end(short_weights, false));

    Spline bad_knots = Spline::from_control({{0, 0}, {1, 2}, {3, 3}, {4, 1}}, 3);
    // Leaves 7 knots where 8 are needed.
    bad_knots.knots.pop_back();
    EXPECT_FALSE(spline_end(bad_knots, false));
}

} // namespace
