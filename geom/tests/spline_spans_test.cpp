// Splines whose knot spans are far apart in width are sampled span by span:
// a narrow span holding a whole arc is drawn to the tolerance, not as the
// chord of the few even steps that land in it.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geom_test_support.hpp"
#include "zendral_geom/spline.hpp"

namespace {

using namespace zendral_geom::test;

using zendral_geom::Spline;
using zendral_geom::Vec2;

// A circle of radius 10 as four cubic Bézier pieces of one parameter unit
// each, followed by a straight tail 390 long on a span of 1600 units, as
// another program wrote it: even steps of the parameter land once or twice
// in each quarter.
Spline circle_with_a_long_tail() {
    constexpr double k = 5.522847498307933; // 10 · 4(√2 − 1)/3
    std::vector<double> knots{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 1604, 1604, 1604, 1604};
    std::vector<Vec2> control{{10, 0},  {10, k},   {k, 10},   {0, 10},  {-k, 10},  {-10, k},
                              {-10, 0}, {-10, -k}, {-k, -10}, {0, -10}, {k, -10},  {10, -k},
                              {10, 0},  {140, 0},  {270, 0},  {400, 0}};
    return make_spline(3, knots, control);
}

// The cubic pieces themselves stray from the circle by this much.
constexpr double kBezierSlack = 0.003;

// How far the points and the chords between them come inside the circle and
// go outside it, over the circle's part (the points up to the tail's start).
struct Straying {
    double inside = 0.0, outside = 0.0;
};

Straying straying(const std::vector<Vec2>& pts) {
    Straying s;
    std::size_t last = 0;
    while (last + 1 < pts.size() && pts[last + 1].x <= 10.0 + 1e-9) ++last;
    for (std::size_t i = 0; i <= last; ++i) {
        const double r = std::hypot(pts[i].x, pts[i].y);
        s.outside = std::max(s.outside, r - 10.0);
        s.inside = std::max(s.inside, 10.0 - r);
        if (i < last) {
            const Vec2 m = (pts[i] + pts[i + 1]) * 0.5;
            s.inside = std::max(s.inside, 10.0 - std::hypot(m.x, m.y));
        }
    }
    return s;
}

TEST(SplineSpans, ACircleOnNarrowSpansIsDrawnToTheTolerance) {
    const Spline s = circle_with_a_long_tail();
    for (const double tol : {5.0, 1.0, 0.1, 0.01, 1e-3}) {
        SCOPED_TRACE(tol);
        const std::vector<Vec2> pts = s.tessellate(tol);
        const Straying got = straying(pts);
        EXPECT_LE(got.inside, tol + kBezierSlack);
        EXPECT_LE(got.outside, kBezierSlack);
        // Each knot is a sample: the quarter points lie on the circle.
        for (const Vec2 q : {Vec2{0, 10}, Vec2{-10, 0}, Vec2{0, -10}}) {
            const bool found = std::any_of(pts.begin(), pts.end(), [&](Vec2 p) {
                return std::hypot(p.x - q.x, p.y - q.y) < 1e-12;
            });
            EXPECT_TRUE(found) << q.x << ", " << q.y;
        }
        // In the order of the parameter, ending on the tail's end.
        EXPECT_EQ(pts.front(), (Vec2{10, 0}));
        EXPECT_EQ(pts.back(), (Vec2{400, 0}));
        for (std::size_t i = 1; i < pts.size(); ++i) ASSERT_NE(pts[i - 1], pts[i]) << i;
    }
}

// Rational pieces are bounded through their weights: a full circle of four
// weighted quadratic pieces, its spans far narrower than a straight tail.
TEST(SplineSpans, WeightedPiecesAreDrawnToTheToleranceToo) {
    const double w = std::sqrt(0.5);
    std::vector<double> knots{0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 1000, 1000, 1000};
    std::vector<Vec2> control{{10, 0},   {10, 10},   {0, 10}, {-10, 10}, {-10, 0}, {-10, -10},
                              {0, -10},  {10, -10},  {10, 0}, {200, 0},  {400, 0}};
    std::vector<double> weights{1, w, 1, w, 1, w, 1, w, 1, 1, 1};
    const Spline s = make_spline(2, knots, control, weights);
    for (const double tol : {1.0, 0.01}) {
        SCOPED_TRACE(tol);
        const Straying got = straying(s.tessellate(tol));
        EXPECT_LE(got.inside, tol + 1e-9);
        EXPECT_LE(got.outside, 1e-9);
    }
}

// What the spans add keeps the box of the tessellation exact, and needs few
// samples more than the even ones where those already do.
TEST(SplineSpans, TheBoxStaysThatOfTheSamples) {
    const auto bits = [](const zendral_geom::Bounds2& b) {
        return std::vector<std::uint64_t>{
            std::bit_cast<std::uint64_t>(b.min.x), std::bit_cast<std::uint64_t>(b.min.y),
            std::bit_cast<std::uint64_t>(b.max.x), std::bit_cast<std::uint64_t>(b.max.y)};
    };
    const Spline s = circle_with_a_long_tail();
    for (const double tol : {5.0, 0.01, 1e-3}) {
        const std::vector<Vec2> pts = s.tessellate(tol);
        std::size_t evaluated = 0;
        EXPECT_EQ(bits(s.tessellation_bounds(tol, &evaluated)),
                  bits(zendral_geom::Bounds2::from_points(pts)))
            << tol;
        EXPECT_LE(evaluated, pts.size()) << tol;
    }
    // A straight line on one span: its two ends and the even steps only.
    EXPECT_EQ(Spline::from_line(3, {0, 0}, {100, 0}).tessellate(1.0).size(), 61u);
}

} // namespace
