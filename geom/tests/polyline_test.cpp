/*
 * Tests how bulged paths turn into geometry, mostly through tables of named cases. Two points and
 * a bulge go through bulge_to_arc, which gives an arc with a direction flag or nothing. Segment
 * wraps such an arc or a straight line, and Polyline builds its pieces from its vertices and
 * derives length, area, bounds and point chains from them. A stored arc runs counter-clockwise
 * whatever the sign of the bulge, so the flag alone tells which way it is travelled. The last
 * tests cover the signed area of point loops and the JSON text of vertices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zendral_geom/curve.hpp"

namespace zendral_geom {
namespace {

Polyline make_poly(std::vector<PolyVertex> vs, bool closed) {
    return {std::move(vs), closed};
}

// The bulge belongs to the piece that starts at this vertex, so on an open path the last vertex's
// bulge has no piece to bend. Both widths stay 0 because the geometry tests don't use them.
PolyVertex pv(double x, double y, double bulge = 0.0) {
    return {{x, y}, bulge, 0.0, 0.0};
}

// ---- bulge_to_arc ----

struct BulgeCase {
    const char* name;
    double bulge;
    Vec2 center;
    double radius;
    // Angles in radians of the stored arc, counter-clockwise from start to end. For a negative
    // bulge, start is therefore the angle of the chord's far end: bulge -1 gives 0, which is (2,
    // 0), and end π, which is (0, 0).
    double start;
    double end;
    // False when the piece is travelled from the end angle back to the start angle.
    bool forward;
    Vec2 through; // a point the arc passes through
};

// The bulge is the tangent of a quarter of the sweep. Over a chord c the radius is c(1 + b²) /
// 4|b| and the centre lies c(1 - b²) / 4|b| from the chord: for c = 2 and b = 0.5 that is 2.5 / 2
// = 1.25 and 1.5 / 2 = 0.75. For |b| above 1 the second value turns negative, which puts the
// centre on the other side.
TEST(BulgeToArc, ArcsBetweenZeroAndTwo) {
    const BulgeCase cases[] = {
        {"half circle ccw", 1.0, {1.0, 0.0}, 1.0, kPi, 0.0, true, {1.0, -1.0}},
        {"half circle cw", -1.0, {1.0, 0.0}, 1.0, 0.0, kPi, false, {1.0, 1.0}},
        {"shallow ccw",
         0.5,
         {1.0, 0.75},
         1.25,
         3.7850937623830774,
         5.639684198386302,
         true,
         {1.0, -0.5}},
        {"shallow cw",
         -0.5,
         {1.0, -0.75},
         1.25,
         0.6435011087932844,
         2.498091544796509,
         false,
         {1.0, 0.5}},
        // More than half a circle: the centre lies across the chord.
        {"three quarters",
         std::tan(3.0 * kPi / 8.0),
         {1.0, -1.0},
         std::sqrt(2.0),
         0.75 * kPi,
         0.25 * kPi,
         true,
         {1.0, -1.0 - std::sqrt(2.0)}},
    };
    for (const BulgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = bulge_to_arc({0.0, 0.0}, {2.0, 0.0}, c.bulge);
        // The lines below dereference the result, so a missing arc has to end the test here,
        // together with the cases still to come.
        ASSERT_TRUE(a.has_value());
        EXPECT_NEAR(a->arc.center.x, c.center.x, 1e-15);
        EXPECT_NEAR(a->arc.center.y, c.center.y, 1e-15);
        EXPECT_NEAR(a->arc.radius, c.radius, 1e-15);
        EXPECT_NEAR(a->arc.start, c.start, 1e-15);
        EXPECT_NEAR(a->arc.end, c.end, 1e-15);
        EXPECT_EQ(a->forward, c.forward);
        // Covers angles that wrap past 2π. From π to 0 the sweep is π, so the middle is at 3π/2,
        // the point (1, -1); a plain average of the two angles would give π/2 and the point (1,
        // 1).
        EXPECT_NEAR(a->arc.mid_point().dist(c.through), 0.0, 1e-15);
    }
}

// An absent arc is what makes Polyline treat the piece as its chord. Each case breaks one
// condition: with the points 1e-10 apart, bulge 1 would still be a fine half circle, so the
// distance alone rejects it.
TEST(BulgeToArc, StraightPiecesGiveNoArc) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Vec2 p2;
        double bulge;
    } cases[] = {
        {"zero bulge", {2.0, 0.0}, 0.0},
        {"bulge below 1e-12", {2.0, 0.0}, 1e-13},
        {"NaN bulge", {2.0, 0.0}, nan},
        {"infinite bulge", {2.0, 0.0}, inf},
        {"points 1e-10 apart", {1e-10, 0.0}, 1.0},
        {"coincident points", {0.0, 0.0}, 0.5},
        // The sweep of such an arc (4e-11) would read as a whole circle.
        {"sweep below 1e-9", {1.0, 0.0}, 1e-11},
        {"sweep below 1e-9, clockwise", {1.0, 0.0}, -1e-11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(bulge_to_arc({0.0, 0.0}, c.p2, c.bulge).has_value());
    }
}

TEST(BulgeToArc, SlightBendAboveTheSweepLimitIsStillAnArc) {
    // Sweep 4e-9: a genuine (very flat) arc.
    const auto a = bulge_to_arc({0.0, 0.0}, {1.0, 0.0}, 1e-9);
    ASSERT_TRUE(a.has_value());
    // The sweep comes from a difference of two angles near π/2, so it carries
    // their rounding (about 1e-16) in full.
    EXPECT_NEAR(a->arc.sweep(), 4e-9, 1e-14);
    // Radius times sweep is the arc's length, which for so flat an arc equals the chord, 1. An
    // error of 1e-16 in a sweep of 4e-9 is a relative 2.5e-8, and the radius of 2.5e8 carries it
    // into the product, hence the looser 1e-6.
    EXPECT_NEAR(a->arc.radius * a->arc.sweep(), 1.0, 1e-6);
}

// ---- Segment ----

TEST(Segment, BackwardArcPieceRunsFromItsChordStartToItsEnd) {
    // The stored arc runs from (2, 0) to (0, 0) with the flag false, so Segment has to swap the
    // ends to start at (0, 0). The centre is (1, -0.75) and the radius 1.25, which puts the middle
    // at y = 0.5.
    const auto a = bulge_to_arc({0.0, 0.0}, {2.0, 0.0}, -0.5);
    ASSERT_TRUE(a.has_value());
    const Segment s{*a};
    EXPECT_NEAR(s.start().x, 0.0, 1e-15);
    EXPECT_NEAR(s.start().y, 0.0, 1e-15);
    EXPECT_NEAR(s.end().x, 2.0, 1e-15);
    EXPECT_NEAR(s.end().y, 0.0, 1e-15);
    EXPECT_NEAR(s.at(0.5).x, 1.0, 1e-15);
    EXPECT_NEAR(s.at(0.5).y, 0.5, 1e-15);

    // A marker point shows that tessellate appends to the list instead of replacing it; the
    // piece's own points therefore start at index 1.
    std::vector<Vec2> pts{{9.0, 9.0}};
    s.tessellate(0.01, pts);
    // The marker plus both ends of the arc make three; the accesses below rely on that.
    ASSERT_GE(pts.size(), 3u);
    EXPECT_EQ(pts.front(), (Vec2{9.0, 9.0})); // earlier contents stay
    EXPECT_NEAR(pts[1].dist({0.0, 0.0}), 0.0, 1e-15);
    EXPECT_NEAR(pts.back().dist({2.0, 0.0}), 0.0, 1e-15);
    // Every point on the arc, and all of them on the side of the bulge (y ≥ 0).
    for (std::size_t i = 1; i < pts.size(); ++i) {
        EXPECT_NEAR(pts[i].dist(a->arc.center), 1.25, 1e-14);
        EXPECT_GE(pts[i].y, -1e-15);
    }
}

TEST(Segment, TangentFollowsTheDirectionOfTravel) {
    // Half circle over (0,0)–(2,0) through (1,−1), counter-clockwise: it starts
    // heading down and ends heading up.
    const Segment fwd{*bulge_to_arc({0.0, 0.0}, {2.0, 0.0}, 1.0)};
    const Vec2 t0 = fwd.tangent(0.0), t1 = fwd.tangent(1.0), tm = fwd.tangent(0.5);
    EXPECT_NEAR(t0.x, 0.0, 1e-15);
    EXPECT_NEAR(t0.y, -1.0, 1e-15);
    EXPECT_NEAR(t1.y, 1.0, 1e-15);
    EXPECT_NEAR(tm.x, 1.0, 1e-15);

    // Reversing turns the travel direction around at each point. At (2, 0) the forward piece heads
    // up, so the reversed one sets off downwards, and its middle tangent is (-1, 0) instead of (1,
    // 0).
    const Segment back = fwd.reversed();
    EXPECT_NEAR(back.start().dist({2.0, 0.0}), 0.0, 1e-15);
    EXPECT_NEAR(back.tangent(0.0).y, -1.0, 1e-15);
    EXPECT_NEAR(back.tangent(0.5).x, -1.0, 1e-15);

    const Segment line = Segment::line({1.0, 1.0}, {1.0, 4.0});
    // The tangent has unit length: the line is 3 long and still gives (0, 1).
    EXPECT_EQ(line.tangent(0.3), (Vec2{0.0, 1.0}));
    EXPECT_EQ(line.at(2.0), (Vec2{1.0, 7.0})); // not clamped
    // A line without length has no direction and gives the zero vector, not the NaN that dividing
    // by its length would produce.
    EXPECT_EQ(Segment::line({1.0, 1.0}, {1.0, 1.0}).tangent(0.0), (Vec2{0.0, 0.0}));
}

// A line swaps its points, while an arc keeps its angles and flips the flag. The quarter circle
// runs from (1, 0) to (0, 1), so its reverse starts at (0, 1) although the stored arc is the same.
TEST(Segment, ReversedSwapsEndsAndFlipsTheFlag) {
    const Segment l = Segment::line({0.0, 0.0}, {3.0, 4.0});
    EXPECT_EQ(l.reversed(), Segment::line({3.0, 4.0}, {0.0, 0.0}));
    const Arc arc{{0.0, 0.0}, 1.0, 0.0, kPi / 2.0};
    const Segment a = Segment::arc(arc, true);
    EXPECT_EQ(a.reversed(), Segment::arc(arc, false));
    EXPECT_EQ(a.reversed().reversed(), a);
    EXPECT_NEAR(a.reversed().start().dist({0.0, 1.0}), 0.0, 1e-15);
    EXPECT_NEAR(a.reversed().end().dist({1.0, 0.0}), 0.0, 1e-15);
}

TEST(Segment, WholeCircleArcPieceSweepsTwoPi) {
    // Equal start and end angles mean a full turn, not an empty arc, so halfway along lies at
    // angle 1 + π. With a sweep of 0 it would lie at angle 1.
    const Segment s = Segment::arc({{0.0, 0.0}, 2.0, 1.0, 1.0}, true);
    EXPECT_NEAR(s.at(0.5).dist(Vec2::polar({0.0, 0.0}, 2.0, 1.0 + kPi)), 0.0, 1e-15);
}

// ---- Polyline: pieces ----

TEST(Polyline, SegmentsOfDegenerateAndSmallPaths) {
    // A closed path gets one more piece, from the last vertex back to the first, and for a single
    // vertex that piece runs to itself. A piece without length is dropped if it has no bulge but
    // kept as a line of two equal points if it has one, so the coincident vertices below give one
    // piece or two depending on the bulge.
    struct Case {
        const char* name;
        Polyline poly;
        std::vector<Segment> expected;
    } cases[] = {
        {"empty", make_poly({}, false), {}},
        {"empty closed", make_poly({}, true), {}},
        {"one vertex", make_poly({pv(1, 2)}, false), {}},
        {"one vertex closed, no bulge", make_poly({pv(1, 2)}, true), {}},
        {"one vertex closed, bulge 0.3",
         make_poly({pv(1, 2, 0.3)}, true),
         {Segment::line({1, 2}, {1, 2})}},
        {"coincident vertices, no bulge",
         make_poly({pv(0, 0), pv(0, 0), pv(1, 0)}, false),
         {Segment::line({0, 0}, {1, 0})}},
        {"coincident vertices, bulge 0.5",
         make_poly({pv(0, 0, 0.5), pv(0, 0), pv(1, 0)}, false),
         {Segment::line({0, 0}, {0, 0}), Segment::line({0, 0}, {1, 0})}},
        {"closed triangle, closing piece last",
         make_poly({pv(0, 0), pv(1, 0), pv(0, 1)}, true),
         {Segment::line({0, 0}, {1, 0}), Segment::line({1, 0}, {0, 1}),
          Segment::line({0, 1}, {0, 0})}},
        {"too slight a bulge is a line",
         make_poly({pv(0, 0, 1e-11), pv(1, 0)}, false),
         {Segment::line({0, 0}, {1, 0})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact comparison works because lines carry the vertex coordinates through unchanged.
        EXPECT_EQ(c.poly.segments(), c.expected);
    }
}

// Each piece takes its bulge from the vertex it leaves: 1 bends the first piece and -1 the second,
// which turns the other way.
TEST(Polyline, BulgedPiecesBecomeArcsWithTheirDirection) {
    const Polyline p = make_poly({pv(0, 0, 1.0), pv(2, 0, -1.0), pv(4, 0)}, false);
    const auto segs = p.segments();
    ASSERT_EQ(segs.size(), 2u);
    // as_arc gives null for a line, so both pointers are checked before the flags are read through
    // them.
    ASSERT_NE(segs[0].as_arc(), nullptr);
    ASSERT_NE(segs[1].as_arc(), nullptr);
    EXPECT_TRUE(segs[0].as_arc()->forward);
    EXPECT_FALSE(segs[1].as_arc()->forward);
    EXPECT_EQ(segs[0], Segment{*bulge_to_arc({0, 0}, {2, 0}, 1.0)});
    EXPECT_EQ(segs[1], Segment{*bulge_to_arc({2, 0}, {4, 0}, -1.0)});
}

// ---- Polyline: measurements ----

// The square (0,0) (2,0) (2,2) (0,2) with a half circle bulging out below the first side.
Polyline bulged_square(bool closed) {
    return make_poly({pv(0, 0, 1.0), pv(2, 0), pv(2, 2), pv(0, 2)}, closed);
}

// The bulged side is a half circle of radius 1: its length is π instead of 2, and it adds π/2 to
// the square's 4. Closed, the length is 3 · 2 + π. Open, the undrawn closing side takes 2 off the
// length, but the area is still measured as if a straight chord closed the path. Clockwise travel
// makes the area negative; the length stays positive.
TEST(Polyline, LengthAndArea) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Polyline poly;
        double len;
        double area;
    } cases[] = {
        {"empty", make_poly({}, false), 0.0, 0.0},
        {"one vertex", make_poly({pv(3, 4)}, false), 0.0, 0.0},
        {"closed bulged square", bulged_square(true), 6.0 + kPi, 4.0 + kPi / 2.0},
        {"open bulged square", bulged_square(false), 4.0 + kPi, 4.0 + kPi / 2.0},
        {"clockwise bulged square", make_poly({pv(0, 2), pv(2, 2), pv(2, 0, -1.0), pv(0, 0)}, true),
         6.0 + kPi, -(4.0 + kPi / 2.0)},
        {"closing piece bulged", make_poly({pv(2, 0), pv(2, 2), pv(0, 2), pv(0, 0, 1.0)}, true),
         6.0 + kPi, 4.0 + kPi / 2.0},
        // Open: the closing bulge is not drawn and adds no area.
        {"closing bulge of an open path ignored",
         make_poly({pv(2, 0), pv(2, 2), pv(0, 2), pv(0, 0, 1.0)}, false), 6.0, 4.0},
        {"unit circle of two half circles", make_poly({pv(-1, 0, 1.0), pv(1, 0, 1.0)}, true),
         2.0 * kPi, kPi},
        {"clockwise circle", make_poly({pv(-1, 0, -1.0), pv(1, 0, -1.0)}, true), 2.0 * kPi, -kPi},
        {"nearly straight piece", make_poly({pv(0, 0, 1e-11), pv(1, 0)}, false), 1.0, 0.0},
        {"NaN bulge is straight", make_poly({pv(0, 0, nan), pv(3, 4)}, false), 5.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.poly.len(), c.len, 1e-12);
        EXPECT_NEAR(c.poly.area(), c.area, 1e-12);
    }
}

// The three-quarter arc has centre (1, -1) and radius √2. It reaches the left, right and bottom
// extremes of its circle, but the missing quarter is the top one, so the upper bound is the
// chord's y = 0 and not √2 - 1. In the NaN case just the bad coordinate is ignored: that vertex's
// y of 5 still raises the upper bound.
TEST(Polyline, BoundsIncludeArcs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Polyline poly;
        Bounds2 expected;
    } cases[] = {
        {"closed bulged square", bulged_square(true), {{0, -1}, {2, 2}}},
        {"open bulged square", bulged_square(false), {{0, -1}, {2, 2}}},
        {"three-quarter arc reaches past its ends",
         make_poly({pv(0, 0, std::tan(3.0 * kPi / 8.0)), pv(2, 0)}, false),
         {{1.0 - std::sqrt(2.0), -1.0 - std::sqrt(2.0)}, {1.0 + std::sqrt(2.0), 0.0}}},
        {"nearly straight piece is its chord",
         make_poly({pv(0, 0, 1e-11), pv(1, 0)}, false),
         {{0, 0}, {1, 0}}},
        {"NaN vertex is skipped",
         make_poly({pv(0, 0), pv(nan, 5), pv(3, 1)}, false),
         {{0, 0}, {3, 5}}},
        {"one vertex", make_poly({pv(4, 5)}, true), {{4, 5}, {4, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bounds2 b = c.poly.bounds();
        EXPECT_NEAR(b.min.x, c.expected.min.x, 1e-12);
        EXPECT_NEAR(b.min.y, c.expected.min.y, 1e-12);
        EXPECT_NEAR(b.max.x, c.expected.max.x, 1e-12);
        EXPECT_NEAR(b.max.y, c.expected.max.y, 1e-12);
    }
    // Without vertices there are no corners to compare, so the empty path is asked through
    // is_empty instead of the table.
    EXPECT_TRUE(make_poly({}, false).bounds().is_empty());
}

TEST(Polyline, TessellateJoinsPiecesWithoutRepeats) {
    // Closed triangle: three corners, then the first again.
    const auto tri = make_poly({pv(0, 0), pv(1, 0), pv(0, 1)}, true).tessellate(0.01);
    // Neighbouring pieces share a corner, which appears once; the first corner comes back at the
    // end because the closing piece ends there.
    EXPECT_EQ(tri, (std::vector<Vec2>{{0, 0}, {1, 0}, {0, 1}, {0, 0}}));

    EXPECT_TRUE(make_poly({}, false).tessellate(0.01).empty());
    // A lone vertex without a bulge has no pieces, yet its point is still returned, whether the
    // path is closed or not.
    EXPECT_EQ(make_poly({pv(3, 4)}, false).tessellate(0.01), (std::vector<Vec2>{{3, 4}}));
    EXPECT_EQ(make_poly({pv(3, 4)}, true).tessellate(0.01), (std::vector<Vec2>{{3, 4}}));
    // A zero-length piece gives both of its (equal) points.
    EXPECT_EQ(make_poly({pv(3, 4, 0.3)}, true).tessellate(0.01),
              (std::vector<Vec2>{{3, 4}, {3, 4}}));

    // Nearly straight: the chord only.
    EXPECT_EQ(make_poly({pv(0, 0, 1e-11), pv(1, 0)}, false).tessellate(0.01),
              (std::vector<Vec2>{{0, 0}, {1, 0}}));

    // Half circle of radius 1 with tolerance 0.5 (2π/3 per piece): two pieces;
    // then a line whose first point is the arc's last.
    const auto half = make_poly({pv(0, 0, -1.0), pv(2, 0), pv(2, 5)}, false).tessellate(0.5);
    // A chord over angle t strays 1 - cos(t/2) from a unit circle, which reaches 0.5 at t = 2π/3.
    // The half circle needs π / (2π/3) = 1.5 chords, rounded up to 2, so it gives three points and
    // the line adds one.
    ASSERT_EQ(half.size(), 4u);
    EXPECT_NEAR(half[0].dist({0, 0}), 0.0, 1e-15);
    EXPECT_NEAR(half[1].dist({1, 1}), 0.0, 1e-15);
    EXPECT_NEAR(half[2].dist({2, 0}), 0.0, 1e-15);
    EXPECT_EQ(half[3], (Vec2{2, 5}));
}

TEST(Polyline, TessellatedClosedBulgedSquareEndsWhereItStarts) {
    // With a tolerance of 1e-4 the chords cut off at most about two thirds of π · 1e-4, roughly
    // 2.1e-4 of area, which fits the 1e-3 allowed at the end.
    const auto pts = bulged_square(true).tessellate(1e-4);
    // The plain square would give five points, its corners and the first again, so more than five
    // shows that the arc was divided.
    ASSERT_GT(pts.size(), 5u);
    EXPECT_NEAR(pts.front().dist({0, 0}), 0.0, 1e-15);
    // The last piece is a line ending on the vertex itself, hence the exact match; the first point
    // lies on an arc and may carry rounding.
    EXPECT_EQ(pts.back(), (Vec2{0, 0}));
    // No point repeats its neighbour.
    for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_GT(pts[i].dist(pts[i - 1]), 1e-9);
    // The chain's area approaches the exact one.
    EXPECT_NEAR(shoelace(pts), 4.0 + kPi / 2.0, 1e-3);
}

// ---- shoelace ----

TEST(Shoelace, SignedAreaOfPointLoops) {
    // Twice the area is the sum of the cross products of neighbouring points, with the last joined
    // to the first. For the square off the origin that is -20 + 24 + 24 - 20 = 8, so 4. A repeated
    // closing point only adds an edge of zero length.
    struct Case {
        const char* name;
        std::vector<Vec2> pts;
        double area;
    } cases[] = {
        {"ccw triangle", {{0, 0}, {1, 0}, {0, 1}}, 0.5},
        {"cw triangle", {{0, 0}, {0, 1}, {1, 0}}, -0.5},
        {"square off the origin", {{10, 10}, {12, 10}, {12, 12}, {10, 12}}, 4.0},
        {"closing point repeated", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, 4.0},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}}, 0.0},
        {"two points", {{0, 0}, {1, 0}}, 0.0},
        {"one point", {{5, 5}}, 0.0},
        {"none", {}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The inputs are small whole numbers, so the sums carry no rounding and can be compared
        // exactly.
        EXPECT_EQ(shoelace(c.pts), c.area);
    }
}

// ---- JSON ----

TEST(PolyVertexJson, WritesFieldsInOrder) {
    std::string out;
    append_json(out, PolyVertex{{1.0, -2.5}, 0.5, 0.0, 3.0});
    EXPECT_EQ(out, R"({"p":{"x":1.0,"y":-2.5},"bulge":0.5,"start_width":0.0,"end_width":3.0})");

    out.clear();
    append_json(out, PolyVertex::make({2.0, std::nan("")}));
    // JSON has no NaN, so the coordinate is written as null. make leaves the bulge and both widths
    // at 0.
    EXPECT_EQ(out, R"({"p":{"x":2.0,"y":null},"bulge":0.0,"start_width":0.0,"end_width":0.0})");

    out.clear();
    append_json(out, std::vector<PolyVertex>{});
    EXPECT_EQ(out, "[]");

    // Text already in the string has to survive, since append_json adds to it.
    out = "x";
    append_json(out, std::vector<PolyVertex>{PolyVertex::make({0, 0}), {{1, 1}, -1.0, 2.0, 2.0}});
    EXPECT_EQ(out, "x["
                   R"({"p":{"x":0.0,"y":0.0},"bulge":0.0,"start_width":0.0,"end_width":0.0},)"
                   R"({"p":{"x":1.0,"y":1.0},"bulge":-1.0,"start_width":2.0,"end_width":2.0}])");
}

} // namespace
} // namespace zendral_geom
