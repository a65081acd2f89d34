// Regions: loops, bounds, segments, area, perimeter, nesting and mass
// properties.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "zendral_model/entity/region.hpp"

namespace zendral_model {
namespace {

// Builds regions from hand-made loops and compares what they report with values worked out on
// paper. Two helpers make the loops, straight-sided squares and a circle of two arcs, and the
// tests combine them into outer loops and holes. The property tests check area, perimeter,
// centroid and moments, including empty and degenerate input; the later ones check the geometry a
// region hands out and how renest() resets the outer flags. The flag decides whether a loop adds
// or subtracts, whatever way its points run.
constexpr double kPi = 3.141592653589793;

// The corners start at the lower left and run counter-clockwise, so square(0, 0, 2, true) gives
// (-1,-1), (1,-1), (1,1), (-1,1). The tessellation and segment checks below rely on that order.
// With ccw false the list is reversed, so it starts at the upper left instead.
HatchLoop square(double cx, double cy, double side, bool outer, bool ccw = true) {
    const double h = side / 2;
    std::vector<Vec2> pts{{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}};
    if (!ccw) std::reverse(pts.begin(), pts.end());
    HatchLoop l;
    for (Vec2 p : pts) l.vertices.push_back(PolyVertex::make(p));
    l.outer = outer;
    return l;
}

// A unit circle about the origin from two half-circle bulges.
HatchLoop unit_circle(bool outer) {
    HatchLoop l;
    // A bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half circle, and a
    // positive one turns counter-clockwise. The first arc runs from (1,0) over the top to (-1,0),
    // the second closes the loop underneath.
    l.vertices = {{{1, 0}, 1.0, 0, 0}, {{-1, 0}, 1.0, 0, 0}};
    l.outer = outer;
    return l;
}

struct Expected {
    double area;
    double perimeter;
    Vec2 centroid;
    // Taken about the origin, with x holding ∫y² and y holding ∫x², so the x component goes with
    // the height of the shape.
    Vec2 moments;
    double product;
    // The same integrals about the centroid: the origin value less area times distance squared.
    // For the square at (2,3), 112/3 - 4·9 = 4/3.
    Vec2 centroidal_moments;
    double centroidal_product;
};

// The tolerance is absolute, not relative to the value. Bounds are not compared here; the tests
// that care about them check them on their own.
void expect_props(const Region& r, const Expected& e, double tol = 1e-12) {
    const RegionProps p = r.props();
    EXPECT_NEAR(p.area, e.area, tol);
    EXPECT_NEAR(p.perimeter, e.perimeter, tol);
    EXPECT_NEAR(p.centroid.x, e.centroid.x, tol);
    EXPECT_NEAR(p.centroid.y, e.centroid.y, tol);
    EXPECT_NEAR(p.moments.x, e.moments.x, tol);
    EXPECT_NEAR(p.moments.y, e.moments.y, tol);
    EXPECT_NEAR(p.product, e.product, tol);
    EXPECT_NEAR(p.centroidal_moments.x, e.centroidal_moments.x, tol);
    EXPECT_NEAR(p.centroidal_moments.y, e.centroidal_moments.y, tol);
    EXPECT_NEAR(p.centroidal_product, e.centroidal_product, tol);
}

TEST(RegionProps, Table) {
    const double m2 = 4.0 / 3.0;  // ∫y² over the square of side 2 about its centre
    const double m1 = 1.0 / 12.0; // the same for side 1
    struct Case {
        const char* name;
        Region region;
        Expected e;
    };
    // Perimeters add up for holes too, so a side 2 square with a side 1 hole has 8 + 4 = 12, and a
    // lone hole has area -4 but perimeter 8. In the off-centre case the hole has area 1 at (2.5,
    // 3), so it takes 9 + 1/12 from ∫y², 6.25 + 1/12 from ∫x² and 7.5 from ∫xy.
    const Case cases[] = {
        {"square of side 2 at the origin",
         {{square(0, 0, 2, true)}},
         {4, 8, {0, 0}, {m2, m2}, 0, {m2, m2}, 0}},
        {"clockwise outer square counts the same",
         {{square(0, 0, 2, true, false)}},
         {4, 8, {0, 0}, {m2, m2}, 0, {m2, m2}, 0}},
        {"square with a centred hole",
         {{square(0, 0, 2, true), square(0, 0, 1, false)}},
         {3, 12, {0, 0}, {m2 - m1, m2 - m1}, 0, {m2 - m1, m2 - m1}, 0}},
        {"hole running counter-clockwise still subtracts",
         {{square(0, 0, 2, true, false), square(0, 0, 1, false, true)}},
         {3, 12, {0, 0}, {m2 - m1, m2 - m1}, 0, {m2 - m1, m2 - m1}, 0}},
        // ∫y² = 2·(4³ − 2³)/3, ∫x² = 2·(3³ − 1³)/3, ∫xy = 4·6.
        {"square away from the origin",
         {{square(2, 3, 2, true)}},
         {4, 8, {2, 3}, {112.0 / 3, 52.0 / 3}, 24, {m2, m2}, 0}},
        // The hole at (2.5, 3) pulls the centroid left: (4·2 − 1·2.5) / 3.
        {"off-centre hole",
         {{square(2, 3, 2, true), square(2.5, 3, 1, false)}},
         {3,
          12,
          {5.5 / 3, 3},
          {112.0 / 3 - (9 + m1), 52.0 / 3 - (6.25 + m1)},
          24 - 7.5,
          {112.0 / 3 - (9 + m1) - 27, 52.0 / 3 - (6.25 + m1) - 3 * (5.5 / 3) * (5.5 / 3)},
          24 - 7.5 - 3 * (5.5 / 3) * 3}},
        // A lone hole: the flags are trusted, so the area is negative.
        {"a region of one hole",
         {{square(0, 0, 2, false)}},
         {-4, 8, {0, 0}, {-m2, -m2}, 0, {-m2, -m2}, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_props(c.region, c.e);
        // The direct accessors must agree with the same expected values as props().
        EXPECT_NEAR(c.region.area(), c.e.area, 1e-12);
        EXPECT_NEAR(c.region.perimeter(), c.e.perimeter, 1e-12);
    }
}

TEST(RegionProps, CircleFromBulges) {
    const Region r{{unit_circle(true)}};
    // The area is exact, from the bulges; the centroid and moments come from a
    // fine tessellation.
    EXPECT_DOUBLE_EQ(r.area(), kPi);
    EXPECT_DOUBLE_EQ(r.perimeter(), 2 * kPi);
    const RegionProps p = r.props();
    EXPECT_DOUBLE_EQ(p.area, kPi);
    EXPECT_NEAR(p.centroid.x, 0.0, 1e-9);
    EXPECT_NEAR(p.centroid.y, 0.0, 1e-9);
    // ∫y² over a unit disc is π/4. Chords cut a little off the disc, hence the wide tolerance,
    // while symmetry holds the centroid and product near zero.
    EXPECT_NEAR(p.moments.x, kPi / 4, 1e-3);
    EXPECT_NEAR(p.moments.y, kPi / 4, 1e-3);
    EXPECT_NEAR(p.product, 0.0, 1e-9);
    EXPECT_NEAR(p.bounds.min.x, -1.0, 1e-12);
    // The lowest and highest points lie in the middle of the arcs. Bounds taken from the two
    // vertices alone would have no height.
    EXPECT_NEAR(p.bounds.min.y, -1.0, 1e-12);
    EXPECT_NEAR(p.bounds.max.x, 1.0, 1e-12);
    EXPECT_NEAR(p.bounds.max.y, 1.0, 1e-12);
}

TEST(RegionProps, SquareWithCircularHole) {
    // The circle runs counter-clockwise like the square, so it is the false flag that makes it
    // subtract.
    const Region r{{square(0, 0, 4, true), unit_circle(false)}};
    EXPECT_DOUBLE_EQ(r.area(), 16 - kPi);
    EXPECT_DOUBLE_EQ(r.perimeter(), 16 + 2 * kPi);
    const RegionProps p = r.props();
    EXPECT_NEAR(p.centroid.x, 0.0, 1e-9);
    EXPECT_NEAR(p.centroid.y, 0.0, 1e-9);
    // ∫y² of the square of side 4 is 64/3; the disc takes π/4 away.
    EXPECT_NEAR(p.moments.x, 64.0 / 3 - kPi / 4, 1e-3);
}

TEST(RegionProps, EmptyRegion) {
    const Region r;
    const RegionProps p = r.props();
    EXPECT_EQ(p.area, 0.0);
    EXPECT_EQ(p.perimeter, 0.0);
    EXPECT_TRUE(p.bounds.is_empty());
    // With zero area, a plain division would give NaN, which compares unequal to everything; the
    // centroid has to come out as exactly (0,0).
    EXPECT_EQ(p.centroid, (Vec2{0, 0}));
    EXPECT_EQ(p.moments, (Vec2{0, 0}));
    EXPECT_TRUE(r.segments().empty());
    EXPECT_TRUE(r.polylines().empty());
    EXPECT_TRUE(r.tessellate(0.1).empty());
    EXPECT_TRUE(r.bounds().is_empty());
}

TEST(RegionProps, DegenerateLoopsContributeNothing) {
    HatchLoop two;
    two.vertices = {PolyVertex::make({0, 0}), PolyVertex::make({5, 5})};
    two.outer = true;
    HatchLoop point;
    point.vertices = {PolyVertex::make({3, 3})};
    point.outer = true;
    // Neither extra loop encloses any area, so the centroid must stay at the origin although their
    // points lie off to one side, and ∫y² must stay at the square's 4/3.
    const Region r{{square(0, 0, 2, true), two, point}};
    const RegionProps p = r.props();
    EXPECT_NEAR(p.centroid.x, 0.0, 1e-12);
    EXPECT_NEAR(p.centroid.y, 0.0, 1e-12);
    EXPECT_NEAR(p.moments.x, 4.0 / 3.0, 1e-12);
}

TEST(Region, PolylinesTessellationBoundsAndSegments) {
    HatchLoop empty;
    const Region r{{square(0, 0, 2, true), unit_circle(false), empty}};

    const std::vector<zendral_geom::Polyline> pls = r.polylines();
    // One polyline per loop, the empty one included, so indices into the result match indices into
    // loops.
    ASSERT_EQ(pls.size(), 3u);
    EXPECT_TRUE(pls[0].closed);
    EXPECT_EQ(pls[0].vertices, r.loops[0].vertices);
    EXPECT_EQ(pls[1].vertices, r.loops[1].vertices);
    EXPECT_TRUE(pls[2].vertices.empty());

    const std::vector<std::vector<Vec2>> t = r.tessellate(0.01);
    ASSERT_EQ(t.size(), 3u);
    // A tessellated loop repeats its first point at the end, which gives a square five points.
    EXPECT_EQ(t[0], (std::vector<Vec2>{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}}));
    EXPECT_GT(t[1].size(), 8u);
    for (Vec2 p : t[1]) EXPECT_NEAR(p.len(), 1.0, 1e-12);
    EXPECT_TRUE(t[2].empty());

    // The empty loop is skipped; the circle reaches no farther than the square.
    zendral_geom::Bounds2 b = r.bounds();
    EXPECT_NEAR(b.min.x, -1.0, 1e-12);
    EXPECT_NEAR(b.max.y, 1.0, 1e-12);
    // This square reaches just 0.5 from the origin, so the -1 and 1 below can come only from the
    // circle.
    const Region wide{{square(0, 0, 1, true), unit_circle(true)}};
    b = wide.bounds();
    EXPECT_NEAR(b.min.y, -1.0, 1e-12);
    EXPECT_NEAR(b.max.x, 1.0, 1e-12);

    // Four sides (closing side included), then the circle's two half circles.
    const std::vector<zendral_geom::Segment> segs = r.segments();
    // Four lines, two arcs and nothing for the empty loop.
    ASSERT_EQ(segs.size(), 6u);
    for (int i = 0; i < 4; ++i) EXPECT_NE(segs[i].as_line(), nullptr);
    EXPECT_EQ(segs[3].start(), (Vec2{-1, 1}));
    EXPECT_EQ(segs[3].end(), (Vec2{-1, -1}));
    ASSERT_NE(segs[4].as_arc(), nullptr);
    ASSERT_NE(segs[5].as_arc(), nullptr);
    EXPECT_NEAR(segs[4].as_arc()->arc.radius, 1.0, 1e-12);
}

// A loop is outer when an even number of the others contain it, whatever its flag said before and
// wherever it stands in the list. For sides 2, 6 and 4 about one centre, the counts are 2, 0 and
// 1, giving true, true, false.
TEST(Region, Renest) {
    struct Case {
        const char* name;
        std::vector<HatchLoop> loops;
        std::vector<bool> outer;
    };
    // Its point lies inside the square it is paired with, yet the expected flag is outer, because
    // a loop collapsed to one point does not count as nested.
    HatchLoop flat;
    flat.vertices = {PolyVertex::make({0.1, 0.1}), PolyVertex::make({0.1, 0.1}),
                     PolyVertex::make({0.1, 0.1})};
    HatchLoop sliver; // two points only: it can contain nothing
    sliver.vertices = {PolyVertex::make({-10, -10}), PolyVertex::make({10, 10})};
    const Case cases[] = {
        {"three nested squares",
         {square(0, 0, 2, false), square(0, 0, 6, false), square(0, 0, 4, true)},
         {true, true, false}},
        {"two disjoint squares", {square(0, 0, 2, false), square(5, 0, 2, false)}, {true, true}},
        {"island in a hole in an outer loop, any direction",
         {square(0, 0, 8, false, false), square(0, 0, 6, true, true), square(0, 0, 4, false, false),
          square(0, 0, 2, false, true)},
         {true, false, true, false}},
        {"circle inside a square", {unit_circle(true), square(0, 0, 4, false)}, {false, true}},
        {"a loop whose points are all equal stays outer",
         {square(0, 0, 2, true), flat},
         {true, true}},
        // The sliver's test point lies in the square, but nothing lies in the sliver.
        {"a two-point loop contains nothing", {sliver, square(0, 0, 2, false)}, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The region gets its own copy of the loops, which leaves the case's list unchanged for
        // the vertex comparison below.
        Region r{c.loops};
        r.renest();
        // Stops the test before a wrong count could lead to indexing past the end.
        ASSERT_EQ(r.loops.size(), c.outer.size());
        for (std::size_t i = 0; i < c.outer.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(r.loops[i].outer, c.outer[i]);
            // Only the flag changes.
            EXPECT_EQ(r.loops[i].vertices, c.loops[i].vertices);
        }
    }
}

TEST(Region, RenestThenAreaOfNestedSquares) {
    // With all three flagged outer the area would be 36 + 16 + 4 = 56. Renesting turns the middle
    // square into a hole and leaves the inner one as an island, giving 24.
    Region r{{square(0, 0, 6, true), square(0, 0, 4, true), square(0, 0, 2, true)}};
    r.renest();
    EXPECT_DOUBLE_EQ(r.area(), 36 - 16 + 4);
    EXPECT_DOUBLE_EQ(r.props().area, 24);
}

} // namespace
} // namespace zendral_model
