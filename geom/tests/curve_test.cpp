/*
 * Pins down the geometry of lines, circles, arcs and ellipses with hand-worked shapes, mostly
 * through tables of named cases. Exact comparisons are used where the arithmetic should give the
 * precise value, and small tolerances where roots or trigonometry round. Besides values, the tests
 * fix contracts that callers can come to depend on: the order of returned tangents, the number of
 * tessellated points, and the fallback for degenerate or non-finite input. Ellipse tests share one
 * constant ellipse, and several check one method against another, such as a parameter against the
 * point it came from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "zendral_geom/curve.hpp"

#include "geom_test_support.hpp"

namespace zendral_geom {
namespace {

using namespace zendral_geom::test;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// Sine of 60°, the height of the tangent points on a unit circle seen from distance 2.
const double kRoot3Half = std::sqrt(3.0) / 2.0;

// ---- Line ----

TEST(Line, DistanceToTheSegment) {
    // Beyond either end the distance is to that end: (-3, 4) is 5 from (0, 0), and (13, -4) is 5
    // from (10, 0). For ends 1e-10 apart the tolerance is tight enough to show that the start is
    // the point measured from; the other end would be about 6e-11 nearer.
    struct Case {
        const char* name;
        Line line;
        Vec2 p;
        double dist;
    } cases[] = {
        {"above the middle", {{0, 0}, {10, 0}}, {5, 5}, 5.0},
        {"before the start", {{0, 0}, {10, 0}}, {-3, 4}, 5.0},
        {"past the end", {{0, 0}, {10, 0}}, {13, -4}, 5.0},
        {"on the segment", {{0, 0}, {10, 10}}, {4, 4}, 0.0},
        {"ends 1e-10 apart", {{1, 1}, {1 + 1e-10, 1}}, {4, 5}, 5.0},
        {"zero length", {{1, 1}, {1, 1}}, {1, 3}, 2.0},
    };
    for (const Case& c : cases) {
        // Adds the case name to a failure message, since the failing line is the same for the
        // whole table.
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.line.dist(c.p), c.dist, 1e-15);
    }
}

TEST(Line, Direction) {
    // The difference (3, 4) has length 5, hence (0.6, 0.8). Ends that nearly coincide give the
    // zero vector rather than a direction made of rounding noise.
    EXPECT_EQ((Line{{1, 1}, {4, 5}}.dir()), (Vec2{0.6, 0.8}));
    EXPECT_EQ((Line{{1, 1}, {1 + 1e-10, 1}}.dir()), (Vec2{0, 0}));
}

// ---- Circle ----

TEST(Circle, FromTwoPoints) {
    const Circle c = Circle::from_2_points({-1, 2}, {3, 2});
    EXPECT_EQ(c.center, (Vec2{1, 2}));
    EXPECT_EQ(c.radius, 2.0);
    // The midpoint never overflows.
    const Circle big = Circle::from_2_points({1.7e308, 0}, {1.7e308, 2});
    // Adding the two x values would give 3.4e308, which is infinite in a double.
    EXPECT_EQ(big.center, (Vec2{1.7e308, 1}));
}

TEST(Circle, FromThreePoints) {
    const auto c = Circle::from_3_points({1, 0}, {0, 1}, {-1, 0});
    // ASSERT leaves the test at once; with EXPECT the lines below would go on to dereference an
    // empty optional.
    ASSERT_TRUE(c.has_value());
    expect_near(c->center, {0, 0}, 1e-15);
    EXPECT_NEAR(c->radius, 1.0, 1e-15);

    const auto off = Circle::from_3_points({13, 7}, {10, 10}, {7, 7});
    ASSERT_TRUE(off.has_value());
    expect_near(off->center, {10, 7}, 1e-14);
    EXPECT_NEAR(off->radius, 3.0, 1e-14);

    // Inputs that define no usable circle must give an empty result instead of a huge or NaN one.
    // In the last case the points are finite, but the square of 1e300 is not.
    struct Case {
        const char* name;
        Vec2 a, b, c;
    } none[] = {
        {"nearly collinear", {0, 0}, {1, 0}, {2, 1e-13}},
        {"collinear", {0, 0}, {1, 1}, {3, 3}},
        {"two equal points", {0, 0}, {0, 0}, {1, 1}},
        {"NaN", {0, 0}, {kNan, 1}, {1, 0}},
        {"infinite", {0, 0}, {0, 1}, {kInf, 0}},
        {"overflowing", {-1e300, 0}, {0, 1e300}, {1e300, 0}},
    };
    for (const Case& n : none) {
        SCOPED_TRACE(n.name);
        EXPECT_FALSE(Circle::from_3_points(n.a, n.b, n.c).has_value());
    }
}

TEST(Circle, TangentPoints) {
    const Circle unit{{0, 0}, 1.0};
    const auto t = unit.tangent_points({2, 0});
    ASSERT_EQ(t.size(), 2u);
    // With radius 1 and distance 2 the tangent points lie acos(1/2) = 60° either side of the
    // direction to the outside point. The one counter-clockwise from that direction comes first.
    expect_near(t[0], {0.5, kRoot3Half}, 1e-15);
    expect_near(t[1], {0.5, -kRoot3Half}, 1e-15);

    const auto shifted = Circle{{5, 5}, 2.0}.tangent_points({5, 1});
    ASSERT_EQ(shifted.size(), 2u);
    // The outside point is straight below the centre, at -90°. Adding 60° gives -30°, so the first
    // point is (5 + 2 cos 30°, 5 - 2 sin 30°) = (5 + √3, 4), which shows that the order turns with
    // the direction.
    expect_near(shifted[0], {5 + std::sqrt(3.0), 4}, 1e-14);
    expect_near(shifted[1], {5 - std::sqrt(3.0), 4}, 1e-14);

    // A point on the circle to within 1e-10 counts as having no tangents, like one inside it.
    EXPECT_TRUE(unit.tangent_points({1 + 1e-10, 0}).empty());
    EXPECT_TRUE(unit.tangent_points({0.5, 0}).empty());
    EXPECT_TRUE(unit.tangent_points({kNan, 0}).empty());
}

TEST(Circle, CommonTangents) {
    const Circle a{{0, 0}, 1.0};
    const auto four = a.common_tangents({{4, 0}, 1.0});
    ASSERT_EQ(four.size(), 4u);
    // Outer tangents first (parallel to the centre line), then the crossing ones.
    expect_near(four[0].first, {0, 1}, 1e-15);
    expect_near(four[0].second, {4, 1}, 1e-15);
    expect_near(four[1].first, {0, -1}, 1e-15);
    expect_near(four[1].second, {4, -1}, 1e-15);
    // A crossing tangent touches at an angle whose cosine is (1 + 1) / 4 = 0.5, so 60° from the
    // centre line, and on opposite sides of it for the two circles.
    expect_near(four[2].first, {0.5, kRoot3Half}, 1e-15);
    expect_near(four[2].second, {3.5, -kRoot3Half}, 1e-15);
    expect_near(four[3].first, {0.5, -kRoot3Half}, 1e-15);
    expect_near(four[3].second, {3.5, kRoot3Half}, 1e-15);
    // Each pair really is tangent to both circles.
    for (const auto& [p, q] : four) {
        const Vec2 d = (q - p).unit();
        EXPECT_NEAR(d.dot(p - a.center), 0.0, 1e-15);
        EXPECT_NEAR(d.dot(q - Vec2{4, 0}), 0.0, 1e-15);
    }

    const auto touching = a.common_tangents({{2, 0}, 1.0});
    // When the distance equals the sum of the radii, the two crossing tangents collapse into one
    // line through the contact point. That line is not reported, which leaves the outer pair.
    ASSERT_EQ(touching.size(), 2u);
    expect_near(touching[0].first, {0, 1}, 1e-15);
    expect_near(touching[1].first, {0, -1}, 1e-15);

    EXPECT_TRUE(a.common_tangents({{0.5, 0}, 3.0}).empty());  // one inside the other
    EXPECT_TRUE(a.common_tangents({{0, 0}, 2.0}).empty());    // concentric
    EXPECT_TRUE(a.common_tangents({{3, 0}, kNan}).empty());   // NaN radius
    EXPECT_TRUE(a.common_tangents({{kInf, 0}, 1.0}).empty()); // infinite distance
}

TEST(Circle, Closest) {
    const Circle c{{1, 1}, 2.0};
    EXPECT_EQ(c.closest({1, 5}), (Vec2{1, 3}));
    EXPECT_EQ(c.closest({4, 1}), (Vec2{3, 1}));
    // The centre has no direction of its own, so the point at angle 0 is returned.
    EXPECT_EQ(c.closest({1, 1}), (Vec2{3, 1}));
    EXPECT_EQ(c.closest({1 + 5e-10, 1}), (Vec2{3, 1}));
}

// ---- Arc ----

TEST(Arc, FromThreePointsRunsThroughAllThree) {
    // An arc is stored counter-clockwise, so points given clockwise have their ends swapped. Going
    // from (1, 0) through (0, -1) to (-1, 0) is clockwise and is stored as π to 0, while the route
    // through (0, 1) keeps its order as 0 to π.
    struct Case {
        const char* name;
        Vec2 a, b, c;
        double start, end;
    } cases[] = {
        {"through the bottom", {1, 0}, {0, -1}, {-1, 0}, kPi, 0.0},
        {"through the top", {1, 0}, {0, 1}, {-1, 0}, 0.0, kPi},
        {"clockwise quarter", {0, 1}, {std::sqrt(0.5), std::sqrt(0.5)}, {1, 0}, 0.0, kPi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto arc = Arc::from_3_points(c.a, c.b, c.c);
        ASSERT_TRUE(arc.has_value());
        expect_near(arc->center, {0, 0}, 1e-15);
        EXPECT_NEAR(arc->radius, 1.0, 1e-15);
        EXPECT_NEAR(arc->start, c.start, 1e-15);
        EXPECT_NEAR(arc->end, c.end, 1e-15);
    }
    EXPECT_FALSE(Arc::from_3_points({0, 0}, {1, 0}, {2, 1e-13}).has_value());
}

TEST(Arc, FromStartCenterEnd) {
    // The radius comes from the start point alone. The end lies 10 from the centre and only
    // supplies its angle, π/2.
    const Arc a = Arc::from_start_center_end({3, 1}, {1, 1}, {1, 11});
    EXPECT_EQ(a.center, (Vec2{1, 1}));
    EXPECT_EQ(a.radius, 2.0);
    EXPECT_EQ(a.start, 0.0);
    EXPECT_EQ(a.end, kPi / 2);
    // Clockwise-looking input still gives the counter-clockwise arc, angles in [0, 2π).
    const Arc b = Arc::from_start_center_end({1, 0}, {1, 1}, {0, 1});
    EXPECT_NEAR(b.start, 1.5 * kPi, 1e-15);
    EXPECT_NEAR(b.end, kPi, 1e-15);
    // From 1.5π counter-clockwise to π passes angle 0: π - 1.5π + 2π = 1.5π.
    EXPECT_NEAR(b.sweep(), 1.5 * kPi, 1e-15);
}

TEST(Arc, ContainsAngle) {
    // The cases bracket the angular tolerance at the ends: 1e-13 outside still counts, 1e-11 does
    // not. Angles are wrapped first, so kTau - 1e-13 is just before the start and kTau + 0.1 is
    // the same as 0.1.
    const Arc quarter{{0, 0}, 1.0, 0.0, kPi / 2};
    struct Case {
        double angle;
        bool on;
    } cases[] = {
        {0.0, true},
        {kPi / 4, true},
        {kPi / 2, true},
        {kPi / 2 + 1e-13, true},
        {-1e-13, true},
        {kTau - 1e-13, true},
        {kPi / 2 + 1e-11, false},
        {-1e-11, false},
        {kPi, false},
        {kTau + 0.1, true},
        {kNan, true}, // a NaN angle reads as 0, the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(quarter.contains_angle(c.angle), c.on);
    }
    // Across 0.
    const Arc wrap{{0, 0}, 1.0, 1.5 * kPi, 0.5 * kPi};
    EXPECT_TRUE(wrap.contains_angle(0.0));
    EXPECT_FALSE(wrap.contains_angle(kPi));
}

TEST(Arc, WholeCircleWhenStartEqualsEnd) {
    // Equal angles mean a full turn, not an empty arc. The halfway point is therefore opposite the
    // start, at 1 + π.
    const Arc full{{2, 3}, 2.0, 1.0, 1.0};
    EXPECT_EQ(full.sweep(), kTau);
    for (const double a : {0.0, 1.0, 2.5, 4.0, 6.2}) EXPECT_TRUE(full.contains_angle(a));
    expect_near(full.mid_point(), Vec2::polar({2, 3}, 2.0, 1.0 + kPi), 1e-15);
    const Bounds2 b = full.bounds();
    expect_near(b.min, {0, 1}, 1e-15);
    expect_near(b.max, {4, 5}, 1e-15);
    std::vector<Vec2> pts;
    full.tessellate(0.01, pts);
    // The closed curve repeats its first point at the end, so a caller need not add a closing
    // segment.
    expect_near(pts.back(), pts.front(), 1e-14);
    // A sweep of 1e-9 is the whole circle too; one of 2e-9 is not.
    EXPECT_EQ((Arc{{0, 0}, 1.0, 0.0, 1e-9}.sweep()), kTau);
    EXPECT_EQ((Arc{{0, 0}, 1.0, 0.0, 2e-9}.sweep()), 2e-9);
}

TEST(Arc, MidPointAndClosest) {
    const Arc a{{0, 0}, 2.0, 0.0, kPi / 2};
    expect_near(a.mid_point(), {std::sqrt(2.0), std::sqrt(2.0)}, 1e-15);
    const Arc wrap{{0, 0}, 1.0, 1.5 * kPi, 0.5 * kPi};
    expect_near(wrap.mid_point(), {1, 0}, 1e-15);

    // If the direction from the centre lies within the arc, the point is projected along it;
    // otherwise the nearer end is taken. (-1, 3) is √2 from (0, 2) but √18 from (2, 0). (-1, -1)
    // is √10 from both ends, which pins the tie rule.
    struct Case {
        const char* name;
        Vec2 p;
        Vec2 expected;
    } cases[] = {
        {"in the arc's span", {3, 3}, {std::sqrt(2.0), std::sqrt(2.0)}},
        {"inside, in span", {0.5, 0}, {2, 0}},
        {"nearer the end", {-1, 3}, {0, 2}},
        {"nearer the start", {3, -1}, {2, 0}},
        {"tie goes to the start", {-1, -1}, {2, 0}},
        {"at the centre", {0, 0}, {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_near(a.closest(c.p), c.expected, 1e-15);
    }
}

TEST(Arc, Bounds) {
    // The box is set by the two ends plus any axis extreme the arc passes. From π/2 round to 0 the
    // arc passes π and 1.5π, and its ends are the top and right extremes, so the box is that of
    // the full circle. Between 0.1 and 0.2 there is no extreme and the ends alone decide.
    struct Case {
        const char* name;
        Arc arc;
        Bounds2 expected;
    } cases[] = {
        {"first quadrant", {{0, 0}, 1, 0, kPi / 2}, {{0, 0}, {1, 1}}},
        {"upper half", {{0, 0}, 1, 0, kPi}, {{-1, 0}, {1, 1}}},
        {"across 0", {{1, 1}, 2, 1.5 * kPi, 0.5 * kPi}, {{1, -1}, {3, 3}}},
        {"small, no quadrant point",
         {{0, 0}, 1, 0.1, 0.2},
         {{std::cos(0.2), std::sin(0.1)}, {std::cos(0.1), std::sin(0.2)}}},
        {"three quarters", {{0, 0}, 1, kPi / 2, 0}, {{-1, -1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bounds2 b = c.arc.bounds();
        expect_near(b.min, c.expected.min, 1e-15);
        expect_near(b.max, c.expected.max, 1e-15);
    }
    EXPECT_TRUE((Arc{{kNan, 0}, 1, 0, 1}.bounds().is_empty()));
}

TEST(Arc, TessellationPieceCounts) {
    // A piece spanning angle s strays r(1 - cos(s/2)) from the circle. For radius 10 and tolerance
    // 0.01 that allows s of about 0.0894, so a full turn needs 70.2, rounded up to 71 pieces and
    // 72 points; a quarter needs 17.6, so 18 pieces and 19 points. Radii that are zero, tiny or
    // not finite fall back to a single piece.
    struct Case {
        const char* name;
        double radius;
        double start, end;
        double tolerance;
        std::size_t points;
    } cases[] = {
        {"radius 10, full, tol 0.01", 10.0, 0.0, 0.0, 0.01, 72},
        {"radius 1, full, tol 0 (floor 1e-6)", 1.0, 0.0, 0.0, 0.0, 2223},
        {"negative tolerance takes the floor", 1.0, 0.0, 0.0, -5.0, 2223},
        {"radius 1, full, tol 2", 1.0, 0.0, 0.0, 2.0, 3},
        {"radius 0", 0.0, 0.0, 1.0, 0.01, 2},
        {"radius 1e-9", 1e-9, 0.0, 1.0, 0.01, 2},
        {"NaN radius", kNan, 0.0, 1.0, 0.01, 2},
        {"infinite radius", kInf, 0.0, 1.0, 0.01, 2},
        {"quarter, radius 10, tol 0.01", 10.0, 0.0, kPi / 2, 0.01, 19},
        {"negative radius counts by magnitude", -10.0, 0.0, 0.0, 0.01, 72},
        {"tiny sweep", 1.0, 0.0, 1e-6, 0.01, 2},
        // The floor of one millionth of the radius keeps a full circle at
        // 2222 pieces; 4096 is never reached through the tolerance.
        {"huge radius, tiny tolerance", 1e9, 0.0, 0.0, 1e-12, 2223},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vec2> pts;
        Arc{{0, 0}, c.radius, c.start, c.end}.tessellate(c.tolerance, pts);
        EXPECT_EQ(pts.size(), c.points);
    }
}

TEST(Arc, TessellationPointsAndChordHeight) {
    const Arc a{{1, 2}, 10.0, 0.5, 2.0};
    // The vector starts with a point already in it, to show that tessellate appends and does not
    // clear.
    std::vector<Vec2> pts{{7, 7}};
    a.tessellate(0.01, pts);
    EXPECT_EQ(pts[0], (Vec2{7, 7}));
    expect_near(pts[1], a.start_point(), 1e-15);
    expect_near(pts.back(), a.end_point(), 1e-14);
    // One entry was there before and n pieces have n + 1 points, hence the 2. It is also why index
    // k corresponds to step k - 1 below.
    const std::size_t n = pts.size() - 2; // pieces
    for (std::size_t k = 1; k < pts.size(); ++k) {
        // Equal steps of angle, all on the circle.
        expect_near(pts[k], a.point_at(0.5 + 1.5 * static_cast<double>(k - 1) / n), 1e-14);
        if (k + 1 < pts.size()) {
            // The chord's midpoint lies within the tolerance of the arc.
            EXPECT_LE(10.0 - pts[k].mid(pts[k + 1]).dist(a.center), 0.01);
        }
    }
}

// ---- Ellipse ----

const Ellipse kEll{{1, 2}, {2, 0}, 0.5, 0.0, 0.0}; // full, semi-axes 2 and 1

TEST(Ellipse, PointsAndAxes) {
    // The minor axis is the major axis turned 90° counter-clockwise and scaled by the ratio: (2,
    // 0) gives (0, 1), and below (0, 3) gives (-2, 0).
    EXPECT_EQ(kEll.minor(), (Vec2{0, 1}));
    expect_near(kEll.point_at(0), {3, 2}, 1e-15);
    expect_near(kEll.point_at(kPi / 2), {1, 3}, 1e-15);
    expect_near(kEll.point_at(kPi), {-1, 2}, 1e-15);
    expect_near(kEll.derivative(0), {0, 1}, 1e-15);
    const Ellipse tilted{{0, 0}, {0, 3}, 2.0 / 3.0, 0, 0};
    EXPECT_EQ(tilted.minor(), (Vec2{-2, 0}));
    expect_near(tilted.point_at(kPi / 2), {-2, 0}, 1e-15);
}

TEST(Ellipse, TessellationPieceCounts) {
    // Unlike an arc, an ellipse gets at least 8 pieces, so 9 points is the result for a short
    // span, a loose tolerance and a degenerate or NaN axis alike.
    struct Case {
        const char* name;
        Ellipse e;
        double tolerance;
        std::size_t points;
    } cases[] = {
        {"tolerance above the major radius", kEll, 5.0, 9},
        {"degenerate major axis", {{0, 0}, {0, 0}, 0.5, 0, 0}, 0.01, 9},
        {"NaN major axis", {{0, 0}, {kNan, 0}, 0.5, 0, 0}, 0.01, 9},
        // Same rule as a circle of the major radius: 72 points for R 10, tol 0.01.
        {"full, R 10, tol 0.01", {{0, 0}, {10, 0}, 0.3, 0, 0}, 0.01, 72},
        {"full, tol 0 (floor)", kEll, 0.0, 2223},
        {"small arc still 8 pieces", {{0, 0}, {10, 0}, 0.3, 0, 0.1}, 0.01, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vec2> pts;
        c.e.tessellate(c.tolerance, pts);
        EXPECT_EQ(pts.size(), c.points);
    }
    std::vector<Vec2> pts{{9, 9}};
    // The parameters run from π/2 to π, from the top of the ellipse to its left vertex.
    const Ellipse arc{{1, 2}, {2, 0}, 0.5, kPi / 2, kPi};
    arc.tessellate(0.01, pts);
    EXPECT_EQ(pts[0], (Vec2{9, 9}));
    expect_near(pts[1], {1, 3}, 1e-15);
    expect_near(pts.back(), {-1, 2}, 1e-15);
}

TEST(Ellipse, Bounds) {
    // As with arcs, the partial cases show that only extremes inside the span widen the box: the
    // upper half stops at y = 2, the height of its two ends, and not at the full ellipse's 1.
    struct Case {
        const char* name;
        Ellipse e;
        Bounds2 expected;
    } cases[] = {
        {"full", kEll, {{-1, 1}, {3, 3}}},
        {"upper half", {{1, 2}, {2, 0}, 0.5, 0, kPi}, {{-1, 2}, {3, 3}}},
        {"first quarter", {{0, 0}, {2, 0}, 0.5, 0, kPi / 2}, {{0, 0}, {2, 1}}},
        {"turned a quarter", {{0, 0}, {0, 2}, 0.5, 0, 0}, {{-1, -2}, {1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bounds2 b = c.e.bounds();
        expect_near(b.min, c.expected.min, 1e-15);
        expect_near(b.max, c.expected.max, 1e-15);
    }
    // Rotated by 45°: the box is ±sqrt((a² + b²) / 2) on both axes.
    const double s = std::sqrt(0.5);
    const Bounds2 b = Ellipse{{0, 0}, {2 * s, 2 * s}, 0.5, 0, 0}.bounds();
    const double half = std::sqrt((4.0 + 1.0) / 2.0);
    expect_near(b.min, {-half, -half}, 1e-15);
    expect_near(b.max, {half, half}, 1e-15);
}

TEST(Ellipse, ParamOf) {
    // The second shape is only an arc from 1 to 2, yet parameters such as 4.0 must come back too:
    // param_of ignores the span.
    const Ellipse shapes[] = {
        kEll,
        {{-3, 4}, {1, 2}, 0.25, 1, 2},
        {{0, 0}, {-5, -5}, 1.0, 0, 0},
    };
    for (const Ellipse& e : shapes) {
        for (const double t : {0.0, 1.0, 2.5, 4.0, 6.0}) {
            SCOPED_TRACE(t);
            EXPECT_NEAR(e.param_of(e.point_at(t)), t, 1e-12);
        }
    }
    // Off the curve: the parameter of the direction in the ellipse's own frame.
    EXPECT_NEAR(kEll.param_of({1, 2 + 7}), kPi / 2, 1e-15);
    // With almost no major axis, or a NaN point, there is no angle to compute and 0 is returned.
    EXPECT_EQ((Ellipse{{0, 0}, {1e-10, 0}, 0.5, 0, 0}.param_of({1, 1})), 0.0);
    EXPECT_EQ(kEll.param_of({kNan, 0}), 0.0);
}

TEST(Ellipse, Closest) {
    // The nearest point of a chord chain whose chords stay within R·0.001 of
    // the curve: its distance is the true one (7) within that height.
    const Vec2 top = kEll.closest({1, 10});
    EXPECT_NEAR(top.dist({1, 10}), 7.0, 2e-3);
    // Distance alone does not prove that the point is on the curve, so it is mapped to a parameter
    // and back.
    EXPECT_LT(kEll.point_at(kEll.param_of(top)).dist(top), 2e-3);
    // A chain vertex where the curve's normal points at p is exact.
    expect_near(kEll.closest({10, 2}), {3, 2}, 1e-12);
    // There is no hand-worked answer for this point, so the check is only that the result lies on
    // the curve within the chord height.
    const Vec2 q = kEll.closest({2.5, 3.5});
    const double t = kEll.param_of(q);
    EXPECT_LT(kEll.point_at(t).dist(q), 2e-3);
    // An arc: beyond its span the nearest end wins.
    const Ellipse upper{{1, 2}, {2, 0}, 0.5, 0, kPi};
    // Both points are far below the upper half. The centre is at x = 1, so x = 0.5 is nearer the
    // left end and x = 1.5 nearer the right.
    expect_near(upper.closest({0.5, -10}), {-1, 2}, 1e-12);
    expect_near(upper.closest({1.5, -10}), {3, 2}, 1e-12);
}

TEST(Ellipse, Length) {
    EXPECT_NEAR(kEll.length(), 9.6884482205, 5e-11);
    // A circle measures 2πr; arcs by their sweep.
    EXPECT_NEAR((Ellipse{{0, 0}, {3, 0}, 1.0, 0, 0}.length()), 3 * kTau, 1e-12);
    // With ratio 1 this is a circle of radius 3, and a sweep of 1 radian measures 3.
    EXPECT_NEAR((Ellipse{{0, 0}, {0, 3}, 1.0, 1.0, 2.0}.length()), 3.0, 1e-12);
    // The two halves of the ellipse add up to the whole.
    const Ellipse upper{{1, 2}, {2, 0}, 0.5, 0, kPi};
    // The end is below the start, so this half runs from π through the bottom to 2π.
    const Ellipse lower{{1, 2}, {2, 0}, 0.5, kPi, 0};
    EXPECT_NEAR(upper.length() + lower.length(), kEll.length(), 1e-12);
    EXPECT_NEAR(upper.length(), lower.length(), 1e-12);
    EXPECT_EQ((Ellipse{{0, 0}, {2, 0}, 0.5, kNan, 1.0}.length()), 0.0);
    EXPECT_EQ((Ellipse{{0, 0}, {kInf, 0}, 0.5, 0, 1.0}.length()), 0.0);
    EXPECT_EQ(kEll.arc_length_from(0.0, 0.0), 0.0);
    // The second argument is a sweep, not an end parameter. Zero, negative and non-finite sweeps
    // measure 0.
    EXPECT_EQ(kEll.arc_length_from(0.0, -1.0), 0.0);
    EXPECT_EQ(kEll.arc_length_from(kNan, 1.0), 0.0);
    EXPECT_EQ(kEll.arc_length_from(0.0, kInf), 0.0);
}

TEST(Ellipse, ParamAtLength) {
    const double whole = kEll.length();
    const auto fwd = kEll.param_at_length(0.0, whole / 2);
    ASSERT_TRUE(fwd.has_value());
    EXPECT_NEAR(*fwd, kPi, 1e-9);
    // A negative length walks clockwise, and the result stays negative instead of being wrapped
    // into [0, 2π).
    const auto back = kEll.param_at_length(0.0, -whole / 2);
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(*back, -kPi, 1e-9);
    // From π/2 a quarter of the way round (by symmetry) reaches π.
    const auto quarter = kEll.param_at_length(kPi / 2, whole / 4);
    ASSERT_TRUE(quarter.has_value());
    EXPECT_NEAR(*quarter, kPi, 1e-9);
    // Not normalised.
    const auto past = kEll.param_at_length(6.0, whole / 2);
    ASSERT_TRUE(past.has_value());
    // Half the perimeter always leads to the opposite point, so the parameter grows by π from any
    // start. Here it ends near 9.14, past a full turn.
    EXPECT_NEAR(*past, 6.0 + kPi, 1e-9);
    // Walking a length there and back returns to the start.
    const auto there = kEll.param_at_length(0.3, 1.7);
    ASSERT_TRUE(there.has_value());
    // The difference of the two parameters is the sweep, so measuring it must give back the length
    // walked.
    EXPECT_NEAR(kEll.arc_length_from(0.3, *there - 0.3), 1.7, 1e-9);

    EXPECT_NEAR(*kEll.param_at_length(1.0, 0.0), 1.0, 1e-15);
    // A walk must be shorter than the whole perimeter in either direction; exactly one full round
    // already gives no result.
    EXPECT_FALSE(kEll.param_at_length(0.0, whole).has_value());
    EXPECT_FALSE(kEll.param_at_length(0.0, -whole * 1.5).has_value());
    EXPECT_FALSE(kEll.param_at_length(kNan, 1.0).has_value());
    EXPECT_FALSE(kEll.param_at_length(0.0, kInf).has_value());
    // A degenerate ellipse is refused even for length 0, which on a proper ellipse returns the
    // start.
    EXPECT_FALSE((Ellipse{{0, 0}, {1e-10, 0}, 0.5, 0, 0}.param_at_length(0.0, 0.0).has_value()));
}

} // namespace
} // namespace zendral_geom
