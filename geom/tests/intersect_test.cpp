/*
 * Checks crossings of lines, circles and path pieces against points worked out by hand. The tests
 * start with the plain line and circle functions and go on to intersect_segments_ext, which takes
 * line and arc pieces in either order. Results are compared in sequence, so the order of the
 * points is part of what is tested. Many cases sit just inside or just outside a tolerance, or
 * feed in degenerate and non-finite shapes that must give no result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "zendral_geom/intersect.hpp"

#include "geom_test_support.hpp"

namespace zendral_geom {
namespace {

using namespace zendral_geom::test;

using namespace intersect;

// Differs from kNaN of the test support header by case alone; both are visible here and hold a
// quiet NaN.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// Height at which x = 0.5 cuts the unit circle: sqrt(1 - 0.25), about 0.866. Two unit circles
// centred 1 apart meet at the same height.
const double kRoot3Half = std::sqrt(3.0) / 2.0;

// Compares point by point, so the same points in another order fail.
void expect_points(const std::vector<Vec2>& actual, const std::vector<Vec2>& expected, double tol) {
    // Stops the loop from reading past the shorter list. A fatal failure leaves this helper only;
    // the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].x, expected[i].x, tol);
        EXPECT_NEAR(actual[i].y, expected[i].y, tol);
    }
}

// ---- two lines ----

TEST(LineLine, SegmentCrossings) {
    // Along the first segment of length 1, a crossing at 1 + 5e-10 is accepted and one at 1 + 2e-9
    // is not. An accepted point is not pulled back to the segment's end: the expected x stays 1 +
    // 5e-10, and the 1e-15 tolerance below would notice the difference.
    struct Case {
        const char* name;
        Line a, b;
        std::optional<Vec2> expected;
    } cases[] = {
        {"plain cross", {{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, Vec2{1, 1}},
        {"touching at an end", {{0, 0}, {1, 0}}, {{1, -1}, {1, 1}}, Vec2{1, 0}},
        {"within the 1e-9 allowance",
         {{0, 0}, {1, 0}},
         {{1 + 5e-10, -1}, {1 + 5e-10, 1}},
         Vec2{1 + 5e-10, 0}},
        {"beyond the allowance", {{0, 0}, {1, 0}}, {{1 + 2e-9, -1}, {1 + 2e-9, 1}}, std::nullopt},
        {"before the start", {{0, 0}, {1, 0}}, {{-2e-9, -1}, {-2e-9, 1}}, std::nullopt},
        {"beyond the second segment", {{0, 0}, {1, 0}}, {{0.5, 1}, {0.5, 2}}, std::nullopt},
        {"parallel", {{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, std::nullopt},
        {"collinear overlapping", {{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}, std::nullopt},
        {"zero length", {{0, 0}, {0, 0}}, {{-1, 0}, {1, 0}}, std::nullopt},
        {"NaN", {{0, 0}, {kNan, 1}}, {{-1, 0}, {1, 0}}, std::nullopt},
        // Parallel is judged relative to the lengths: tiny but crossing lines cross.
        {"tiny crossing segments",
         {{0, 0}, {2e-6, 2e-6}},
         {{0, 2e-6}, {2e-6, 0}},
         Vec2{1e-6, 1e-6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = line_line(c.a, c.b);
        // Guards the reads of c.expected below: once this holds, a present p means a present
        // expected point.
        ASSERT_EQ(p.has_value(), c.expected.has_value());
        if (p) {
            EXPECT_NEAR(p->x, c.expected->x, 1e-15);
            EXPECT_NEAR(p->y, c.expected->y, 1e-15);
        }
    }
}

TEST(LineLine, InfiniteLinesGiveBothParameters) {
    EXPECT_FALSE(line_line({{0, 0}, {1, 0}}, {{2, -1}, {2, 1}}).has_value());
    // The same lines as above, which gave nothing as segments because the crossing lies past the
    // first one's end. Here t = 2 gives (0, 0) + 2·(1, 0), and u = 0.5 gives (2, -1) + 0.5·(0, 2),
    // both (2, 0).
    const auto x = line_line_infinite({0, 0}, {1, 0}, {2, -1}, {2, 1});
    ASSERT_TRUE(x.has_value());
    EXPECT_EQ(x->point, (Vec2{2, 0}));
    EXPECT_EQ(x->t, 2.0);
    EXPECT_EQ(x->u, 0.5);

    // Parameters may be negative: the crossing lies behind the start of both lines.
    const auto behind = line_line_infinite({0, 0}, {1, 1}, {-5, 0}, {-5, 1});
    ASSERT_TRUE(behind.has_value());
    EXPECT_EQ(behind->point, (Vec2{-5, -5}));
    EXPECT_EQ(behind->t, -5.0);
    EXPECT_EQ(behind->u, -5.0);

    // No single crossing exists for collinear lines, for parallel ones, or when the second line
    // has zero length and so no direction.
    EXPECT_FALSE(line_line_infinite({0, 0}, {1, 0}, {5, 0}, {7, 0}).has_value());
    EXPECT_FALSE(line_line_infinite({0, 0}, {1, 0}, {0, 3}, {1, 3}).has_value());
    EXPECT_FALSE(line_line_infinite({0, 0}, {1, 0}, {2, 2}, {2, 2}).has_value());
    // Nearly parallel beyond 1e-14 relative: still parallel.
    EXPECT_FALSE(line_line_infinite({0, 0}, {1, 0}, {0, 1}, {1, 1 + 1e-15}).has_value());
    // A slope of 1e-13 is above the limit, so the lines do cross, near x = -1e13. Callers can get
    // points very far from the input.
    EXPECT_TRUE(line_line_infinite({0, 0}, {1, 0}, {0, 1}, {1, 1 + 1e-13}).has_value());
}

// ---- line and circle ----

TEST(LineCircle, CrossingsInIncreasingParameter) {
    // Parameters run from 0 at the line's start to 1 at its end: from (-2, 0) to (2, 0), the point
    // (-1, 0) is 1 of 4 units along, so t = 0.25. Reversing the line swaps the points but leaves
    // the parameters rising. For the off-centre circle the half chord is sqrt(25 - 9) = 4, giving
    // y = 1 and y = 9.
    const Circle unit{{0, 0}, 1.0};
    struct Case {
        const char* name;
        Line line;
        Circle circle;
        std::vector<LinePoint> expected;
    } cases[] = {
        {"through the middle", {{-2, 0}, {2, 0}}, unit, {{{-1, 0}, 0.25}, {{1, 0}, 0.75}}},
        {"reversed line", {{2, 0}, {-2, 0}}, unit, {{{1, 0}, 0.25}, {{-1, 0}, 0.75}}},
        {"not limited to the segment", {{0, 0}, {0.5, 0}}, unit, {{{-1, 0}, -2}, {{1, 0}, 2}}},
        {"tangent line y = 1", {{-3, 1}, {3, 1}}, unit, {{{0, 1}, 0.5}}},
        {"off-centre circle", {{0, 0}, {0, 10}}, {{3, 5}, 5}, {{{0, 1}, 0.1}, {{0, 9}, 0.9}}},
        {"missing", {{-3, 2}, {3, 2}}, unit, {}},
        {"segment shorter than 1e-9", {{0, 0}, {1e-10, 0}}, unit, {}},
        {"NaN radius", {{-2, 0}, {2, 0}}, {{0, 0}, kNan}, {}},
        {"infinite start", {{-kInf, 0}, {2, 0}}, unit, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hits = line_circle(c.line, c.circle);
        ASSERT_EQ(hits.size(), c.expected.size());
        for (std::size_t i = 0; i < hits.size(); ++i) {
            EXPECT_NEAR(hits[i].point.x, c.expected[i].point.x, 1e-15);
            EXPECT_NEAR(hits[i].point.y, c.expected[i].point.y, 1e-15);
            EXPECT_NEAR(hits[i].t, c.expected[i].t, 1e-15);
        }
    }
}

TEST(LineCircle, NearTangencyIsRelativeToTheRadius) {
    // Radius 1e6, so the slack on r² − f² is 1e-12·r² = 1. A line 1e-5 inside
    // the circle has r² − f² ≈ 20: two crossings.
    EXPECT_EQ(line_circle({{-2e6, 1e6 - 1e-5}, {2e6, 1e6 - 1e-5}}, {{0, 0}, 1e6}).size(), 2u);
    // 1e-7 inside: r² − f² ≈ 0.2, within the slack: one touching point.
    const auto touch = line_circle({{-2e6, 1e6 - 1e-7}, {2e6, 1e6 - 1e-7}}, {{0, 0}, 1e6});
    ASSERT_EQ(touch.size(), 1u);
    // The touching point is the point of the line nearest the centre and stays on the line, 1e-7
    // short of the circle. It is halfway along, hence t = 0.5.
    EXPECT_EQ(touch[0].point, (Vec2{0, 1e6 - 1e-7}));
    EXPECT_EQ(touch[0].t, 0.5);
    // Just outside within the slack still touches; further outside misses.
    EXPECT_EQ(line_circle({{-2, 1 + 1e-13}, {2, 1 + 1e-13}}, {{0, 0}, 1}).size(), 1u);
    // With r = 1 the slack is 1e-12. Being 1e-13 outside gives r² − f² ≈ -2e-13, within it; 1e-11
    // outside gives about -2e-11, beyond it.
    EXPECT_TRUE(line_circle({{-2, 1 + 1e-11}, {2, 1 + 1e-11}}, {{0, 0}, 1}).empty());
}

// ---- two circles ----

TEST(CircleCircle, Crossings) {
    // "Left" is seen when looking from a's centre to b's, so swapping the circles turns the view
    // round and reverses the order. In the 3-4-5 case the chord is at x = 3, half of the centre
    // distance, and its half length is sqrt(25 - 9) = 4. In the large case the exact circles would
    // cross about 32 above and below the axis, yet one point is expected.
    struct Case {
        const char* name;
        Circle a, b;
        std::vector<Vec2> expected;
    } cases[] = {
        {"two crossings, left first",
         {{0, 0}, 1},
         {{1, 0}, 1},
         {{0.5, kRoot3Half}, {0.5, -kRoot3Half}}},
        {"swapped circles swap the order",
         {{1, 0}, 1},
         {{0, 0}, 1},
         {{0.5, -kRoot3Half}, {0.5, kRoot3Half}}},
        {"touching outside", {{0, 0}, 1}, {{2, 0}, 1}, {{1, 0}}},
        {"touching inside", {{0, 0}, 2}, {{1, 0}, 1}, {{2, 0}}},
        {"3-4-5", {{0, 0}, 5}, {{6, 0}, 5}, {{3, 4}, {3, -4}}},
        {"apart", {{0, 0}, 1}, {{3, 0}, 1}, {}},
        {"one inside the other", {{0, 0}, 3}, {{0.5, 0}, 1}, {}},
        {"equal and concentric", {{0, 0}, 1}, {{0, 0}, 1}, {}},
        {"negative radius", {{0, 0}, -1}, {{1, 0}, 1}, {}},
        {"NaN radius", {{0, 0}, 1}, {{1, 0}, kNan}, {}},
        {"infinite centre", {{0, 0}, 1}, {{kInf, 0}, 1}, {}},
        // Touching is judged relative to the sizes: these overlap by 1e-5,
        // which is tangency at this scale.
        {"large, nearly touching", {{0, 0}, 1e8}, {{2e8 - 1e-5, 0}, 1e8}, {{1e8 - 5e-6, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance grows with the radius because doubles near 1e8 are about 1.5e-8 apart. It
        // comes to about 1e-7 there, still fine enough to tell 1e8 - 5e-6 from 1e8.
        expect_points(circle_circle(c.a, c.b), c.expected, 1e-15 * (1 + c.a.radius));
    }
}

// ---- path pieces ----

TEST(SegmentsExt, LineAndArc) {
    // The arc covers 0° to 90°. The line x = 0.5 meets the full circle at 60° and -60°, so the
    // piece itself yields the upper point, while extending brings in the lower one too. The line
    // runs upwards, which puts the lower point first.
    const Segment quarter = Segment::arc({{0, 0}, 1.0, 0.0, kPi / 2}, true);
    const Segment vertical = Segment::line({0.5, -2}, {0.5, 2});
    expect_points(intersect_segments_ext(quarter, vertical, false), {{0.5, kRoot3Half}}, 1e-15);
    expect_points(intersect_segments_ext(vertical, quarter, false), {{0.5, kRoot3Half}}, 1e-15);
    expect_points(intersect_segments_ext(quarter, vertical, true),
                  {{0.5, -kRoot3Half}, {0.5, kRoot3Half}}, 1e-15);
    // Along the line piece, whichever order the pieces come in.
    const Segment down = vertical.reversed();
    expect_points(intersect_segments_ext(quarter, down, true),
                  {{0.5, kRoot3Half}, {0.5, -kRoot3Half}}, 1e-15);
    // The direction of the arc piece plays no part.
    expect_points(intersect_segments_ext(quarter.reversed(), vertical, false), {{0.5, kRoot3Half}},
                  1e-15);
    // A line piece that stops short of the arc: nothing, unless extended.
    const Segment short_line = Segment::line({0.5, -2}, {0.5, 0.5});
    EXPECT_TRUE(intersect_segments_ext(short_line, quarter, false).empty());
    expect_points(intersect_segments_ext(short_line, quarter, true),
                  {{0.5, -kRoot3Half}, {0.5, kRoot3Half}}, 1e-15);
    // A negative radius counts by its magnitude.
    const Segment neg = Segment::arc({{0, 0}, -1.0, 0.0, kPi / 2}, true);
    expect_points(intersect_segments_ext(neg, vertical, false), {{0.5, kRoot3Half}}, 1e-15);
}

TEST(SegmentsExt, LineAndLine) {
    const Segment a = Segment::line({0, 0}, {1, 0});
    const Segment b = Segment::line({3, 1}, {3, 2});
    EXPECT_TRUE(intersect_segments_ext(a, b, false).empty());
    // Extended, y = 0 and x = 3 meet at (3, 0), outside both pieces. A tolerance of 0.0 asks for
    // the exact coordinates.
    expect_points(intersect_segments_ext(a, b, true), {{3, 0}}, 0.0);
    expect_points(intersect_segments_ext(a, Segment::line({0.5, -1}, {0.5, 1}), false), {{0.5, 0}},
                  0.0);
    // Extending does not help parallel lines.
    EXPECT_TRUE(intersect_segments_ext(a, Segment::line({0, 1}, {1, 1}), true).empty());
}

TEST(SegmentsExt, ArcAndArc) {
    // Two unit circles centred 1 apart cross at (0.5, ±√3/2).
    const Arc upper_a{{0, 0}, 1.0, 0.0, kPi};          // upper half of the first
    // Angles run counterclockwise and may wrap past 2π: from π to 0 the arc passes through 3π/2,
    // the lowest point.
    const Arc lower_a{{0, 0}, 1.0, kPi, 0.0};          // lower half of the first
    const Arc left_b{{1, 0}, 1.0, kPi / 2, 1.5 * kPi}; // left half of the second
    const Arc upper_b{{1, 0}, 1.0, 0.0, kPi};          // upper half of the second
    // The upper crossing is at 60° on the first circle and 120° on the second; the lower one is at
    // 300° and 240°. A point has to lie on both arcs unless extended, so lower_a with upper_b
    // gives nothing: each crossing is on just one of them. Extended, the order follows the circles
    // as in circle_circle, left of the way from the first centre to the second.
    struct Case {
        const char* name;
        Arc a, b;
        bool extend;
        std::vector<Vec2> expected;
    } cases[] = {
        {"both crossings on both arcs", upper_a, left_b, false, {{0.5, kRoot3Half}}},
        {"lower half and left half", lower_a, left_b, false, {{0.5, -kRoot3Half}}},
        {"on the second arc only", lower_a, upper_b, false, {}},
        {"extended: both, in circle order",
         lower_a,
         upper_b,
         true,
         {{0.5, kRoot3Half}, {0.5, -kRoot3Half}}},
        {"b first: order of b's circle",
         upper_b,
         lower_a,
         true,
         {{0.5, -kRoot3Half}, {0.5, kRoot3Half}}},
        {"apart", upper_a, {{5, 0}, 1.0, 0.0, 0.0}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_points(
            intersect_segments_ext(Segment::arc(c.a, true), Segment::arc(c.b, false), c.extend),
            c.expected, 1e-15);
    }
}

// Both ends of the angle range belong to the arc: the touches at 90° and at 0° are reported, while
// the one at 180° is not. These lines are tangents, so there is one point at most.
TEST(SegmentsExt, TouchingAtAnArcEnd) {
    // The quarter arc ends at (0, 1); a horizontal line through that end meets it there
    // (the circle touches y = 1 at x = 0).
    const Segment quarter = Segment::arc({{0, 0}, 1.0, 0.0, kPi / 2}, true);
    expect_points(intersect_segments_ext(quarter, Segment::line({-1, 1}, {1, 1}), false), {{0, 1}},
                  1e-15);
    // The line x = 1 touches at the start (1, 0).
    expect_points(intersect_segments_ext(Segment::line({1, -1}, {1, 1}), quarter, false), {{1, 0}},
                  1e-15);
    // The line x = −1 touches the circle off the arc.
    EXPECT_TRUE(intersect_segments_ext(Segment::line({-1, -1}, {-1, 1}), quarter, false).empty());
}

} // namespace
} // namespace zendral_geom
