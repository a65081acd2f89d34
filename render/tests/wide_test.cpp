/*
 * Checks how wide polylines become geometry: solid strips from `fill::wide_polyline`, dashes and
 * dots from `wide::dashed`, and the sample that `wide::at` finds at a distance along a path. The
 * cases build polylines with `vx` and `poly` and compare the output point by point, so the order
 * of the points counts as well as their places. A strip's quad is six points: left start, right
 * start, right end, then left start, right end, left end. The tests that index into triangles rely
 * on that layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "wide.hpp"
#include "zendral_geom/vec.hpp"

#include "render_test_support.hpp"

namespace zendral_render {
namespace {

using zendral_model::Linetype;
using zendral_model::LwPolyline;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using Tris = std::vector<Vec2>;
using Pieces = std::vector<std::vector<Vec2>>;
using wide::Sample;

using zendral_render::test::kNaN;

// The bulge comes last here but second in `PolyVertex`, so the many straight vertices can leave it
// out. Widths are full widths, not half widths.
PolyVertex vx(Vec2 p, double start_width = 0, double end_width = 0, double bulge = 0) {
    return {p, bulge, start_width, end_width};
}

// A `const_width` other than 0 overrides the vertex widths; at the default 0 the widths given to
// `vx` apply.
LwPolyline poly(std::vector<PolyVertex> vs, double const_width = 0, bool closed = false,
                bool plinegen = false) {
    LwPolyline pl;
    pl.vertices = std::move(vs);
    pl.const_width = const_width;
    pl.closed = closed;
    pl.plinegen = plinegen;
    return pl;
}

// `std::to_string` prints six decimals, so a failure near the 1e-12 tolerance can print the same
// text as the expected point.
std::string show(const std::vector<Vec2>& ps) {
    std::string s;
    for (const Vec2 v : ps) s += "(" + std::to_string(v.x) + "," + std::to_string(v.y) + ")";
    return s;
}

void expect_points(const std::vector<Vec2>& got, const std::vector<Vec2>& want) {
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test goes
    // on with its next case.
    ASSERT_EQ(got.size(), want.size()) << show(got);
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << "vertex " << i << ": " << show(got);
        EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << "vertex " << i << ": " << show(got);
    }
}

void expect_pieces(const Pieces& got, const Pieces& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        // `expect_points` reports only a vertex index; the trace adds which piece it belongs to.
        SCOPED_TRACE(i);
        expect_points(got[i], want[i]);
    }
}

// The strip of (0,0)-(10,0) with full width 2.
const Tris kBar{{0, 1}, {0, -1}, {10, -1}, {0, 1}, {10, -1}, {10, 1}};

struct StripCase {
    const char* name;
    LwPolyline pl;
    Tris want;
};

// Offsets are half the width to each side: the wedge from 0 to 2 starts with both points on (0,0)
// and ends at (10,-1) and (10,1). In the unjoined case the second segment runs up with width 4, so
// its left side is x = 8 and its right side x = 12. A zero-length segment still gives six points,
// all on its vertex, so the output stays six points per segment.
TEST(WidePolyline, StripsWithWidthsPerSegment) {
    const StripCase cases[] = {
        {"constant width", poly({vx({0, 0}), vx({10, 0})}, 2), kBar},
        {"constant width overrides the vertex widths",
         poly({vx({0, 0}, 4, 6), vx({10, 0}, 8, 8)}, 2), kBar},
        {"zero constant width uses the vertex widths", poly({vx({0, 0}, 2, 2), vx({10, 0})}, 0),
         kBar},
        {"start width 0, end width 2: a wedge",
         poly({vx({0, 0}, 0, 2), vx({10, 0})}),
         {{0, 0}, {0, 0}, {10, -1}, {0, 0}, {10, -1}, {10, 1}}},
        {"segments are not joined",
         poly({vx({0, 0}, 2, 2), vx({10, 0}, 4, 4), vx({10, 10})}),
         {{0, 1},
          {0, -1},
          {10, -1},
          {0, 1},
          {10, -1},
          {10, 1},
          {8, 0},
          {12, 0},
          {12, 10},
          {8, 0},
          {12, 10},
          {8, 10}}},
        {"a repeated vertex keeps the next segment's widths",
         poly({vx({0, 0}, 6, 6), vx({0, 0}, 2, 2), vx({10, 0})}),
         {{0, 0},
          {0, 0},
          {0, 0},
          {0, 0},
          {0, 0},
          {0, 0},
          {0, 1},
          {0, -1},
          {10, -1},
          {0, 1},
          {10, -1},
          {10, 1}}},
        {"no segments", poly({vx({0, 0}, 2, 2)}), {}},
        {"no vertices", poly({}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_points(fill::wide_polyline(c.pl, 0.01), c.want);
    }
}

TEST(WidePolyline, ClosingSegmentTakesTheLastVertexWidths) {
    const auto tris = fill::wide_polyline(
        poly({vx({0, 0}, 1, 1), vx({10, 0}, 2, 2), vx({10, 10}, 3, 3)}, 0, true), 0.01);
    // Three vertices, closed, make three segments of six points. The checks below read up to index
    // 17.
    ASSERT_EQ(tris.size(), 18u);
    const double want[] = {1, 2, 3};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Left and right offsets of the quad's first and last sample.
        EXPECT_NEAR(tris[6 * k].dist(tris[6 * k + 1]), want[k], 1e-12);
        // Points 5 and 2 are the left and right of the quad's end. Each vertex has equal start and
        // end widths, so both ends must measure the same.
        EXPECT_NEAR(tris[6 * k + 5].dist(tris[6 * k + 2]), want[k], 1e-12);
    }
    // The closing strip runs from (10,10) back to (0,0).
    const Vec2 mid = (tris[12] + tris[13]) / 2.0;
    EXPECT_NEAR(mid.x, 10, 1e-12);
    EXPECT_NEAR(mid.y, 10, 1e-12);
}

TEST(WidePolyline, ArcTapersByPointIndexAndFollowsTheCurve) {
    // A half circle of radius 1 about (1,0), width 0 growing to 2.
    const auto tris = fill::wide_polyline(poly({vx({0, 0}, 0, 2, 1), vx({2, 0})}), 0.01);
    ASSERT_EQ(tris.size() % 6, 0u);
    const std::size_t quads = tris.size() / 6;
    // Requires the half circle to be split finely enough for the taper to show over many samples.
    ASSERT_GT(quads, 8u);
    for (std::size_t q = 0; q < quads; ++q) {
        SCOPED_TRACE(q);
        const Vec2 la = tris[6 * q], ra = tris[6 * q + 1], rb = tris[6 * q + 2],
                   lb = tris[6 * q + 5];
        const double n = static_cast<double>(quads);
        // The width grows evenly with the sample's index: with 10 quads, sample 5 would be 2 * 5 /
        // 10 = 1 wide. Sample 0 has no width and the last sample the full 2.
        EXPECT_NEAR(la.dist(ra), 2.0 * static_cast<double>(q) / n, 1e-9);
        EXPECT_NEAR(lb.dist(rb), 2.0 * static_cast<double>(q + 1) / n, 1e-9);
        // The centre line lies on the arc.
        EXPECT_NEAR(((la + ra) / 2.0).dist({1, 0}), 1.0, 1e-9);
        EXPECT_NEAR(((lb + rb) / 2.0).dist({1, 0}), 1.0, 1e-9);
    }
    EXPECT_NEAR(((tris[0] + tris[1]) / 2.0).dist({0, 0}), 0.0, 1e-12);
    // `back()` is point 5 of the last quad and `size() - 4` its point 2, the left and right of the
    // strip's end.
    EXPECT_NEAR(((tris.back() + tris[tris.size() - 4]) / 2.0).dist({2, 0}), 0.0, 1e-12);
}

// Dashes are expected in `tris`, dots in `pieces`: one point where the line has no width, a
// two-point bar where it has some.
struct DashedCase {
    const char* name;
    LwPolyline pl;
    std::vector<double> pattern;
    double min_pattern;
    Tris tris;
    Pieces pieces;
};

TEST(WideDashed, DashesDotsAndPatternRuns) {
    // Two legs of length 4 with a corner at (4,0). Restarted at the corner, a dash of 5 covers
    // each leg whole; run through, it ends 1 up the second leg and the gap spans (4,1) to (4,2).
    const auto ell = [](bool plinegen) {
        return poly({vx({0, 0}), vx({4, 0}), vx({4, 4})}, 2, false, plinegen);
    };
    // In a pattern a positive number is a dash, a negative one a gap and 0 a dot. The dots restart
    // at the vertex 2.5 along, so they fall at 0, 1, 2 and then 2.5, 3.5, 4.5. The pattern {1, -1}
    // repeats every 2, below the minimum of 5, and so becomes solid.
    const DashedCase cases[] = {
        {"without plinegen the pattern restarts at each vertex",
         ell(false),
         {5, -1},
         0,
         {{0, 1},
          {0, -1},
          {4, -1},
          {0, 1},
          {4, -1},
          {4, 1},
          {3, 0},
          {5, 0},
          {5, 4},
          {3, 0},
          {5, 4},
          {3, 4}},
         {}},
        {"with plinegen a dash runs round the corner",
         ell(true),
         {5, -1},
         0,
         {// dash 0..5: along x, the corner wedge between the two samples at
          // the vertex, then up to (4,1)
          {0, 1},
          {0, -1},
          {4, -1},
          {0, 1},
          {4, -1},
          {4, 1},
          {4, 1},
          {4, -1},
          {5, 0},
          {4, 1},
          {5, 0},
          {3, 0},
          {3, 0},
          {5, 0},
          {5, 1},
          {3, 0},
          {5, 1},
          {3, 1},
          // dash 6..8
          {3, 2},
          {5, 2},
          {5, 4},
          {3, 2},
          {5, 4},
          {3, 4}},
         {}},
        {"dots: bars across a wide stretch, points on a zero-width one",
         poly({vx({0, 0}), vx({2.5, 0}, 2, 2), vx({5, 0})}),
         {0, -1},
         0,
         {},
         {{{0, 0}},
          {{1, 0}},
          {{2, 0}},
          {{2.5, 1}, {2.5, -1}},
          {{3.5, 1}, {3.5, -1}},
          {{4.5, 1}, {4.5, -1}}}},
        {"a pattern too fine for the line draws one solid strip",
         poly({vx({0, 0}), vx({10, 0})}, 2),
         {0.00005, -0.00005},
         0,
         kBar,
         {}},
        {"a pattern shorter than the minimum draws one solid strip",
         poly({vx({0, 0}), vx({10, 0})}, 2),
         {1, -1},
         5,
         kBar,
         {}},
        {"gaps only draw nothing", poly({vx({0, 0}), vx({10, 0})}, 2), {-1}, 0, {}, {}},
        {"a zero-length segment draws its fall-back dot",
         poly({vx({3, 3}), vx({3, 3})}, 2),
         {1, -1},
         0,
         {},
         {{{3, 3}, {3, 3}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got =
            wide::dashed(c.pl, Linetype::simple("T", "", c.pattern), 0.01, 1.0, c.min_pattern);
        // Both lists are compared in each case, so an empty one asserts that nothing of that kind
        // was drawn.
        expect_points(got.triangles, c.tris);
        expect_pieces(got.pieces, c.pieces);
    }
}

TEST(WideDashed, DashesOnAnArcStayOnTheArc) {
    // Half circle of radius 1 about (1,0), width 0.5; dashes 1 long, gaps 1.
    const auto pl = poly({vx({0, 0}, 0, 0, 1), vx({2, 0})}, 0.5);
    const auto got = wide::dashed(pl, Linetype::simple("T", "", {1, -1}), 0.001, 1.0, 0.0);
    // With no triangles the loop below would pass without checking anything, and `triangles[0]`
    // would not exist.
    ASSERT_FALSE(got.triangles.empty());
    EXPECT_TRUE(got.pieces.empty());
    for (const Vec2 v : got.triangles) {
        const double r = v.dist({1, 0});
        // Half the width of 0.5 to each side of radius 1 gives radii 0.75 to 1.25; the limits
        // leave 0.01 for rounding and sampling.
        EXPECT_GT(r, 0.74);
        EXPECT_LT(r, 1.26);
        // Angles along the arc from (0,0): the gap (arc length 1 to 2)
        // stays empty.
        const double along = std::atan2(-v.y, 1 - v.x);
        // On a radius of 1 the angle equals the arc length: 0 at (0,0), pi/2 at (1,-1), pi at
        // (2,0). The offsets are radial and keep the angle of their centre point. The limits stay
        // 0.05 inside the gap so that dash ends may touch it.
        EXPECT_FALSE(along > 1.05 && along < 1.95) << v.x << "," << v.y;
    }
    // The first dash starts across (0,0), where the arc heads down (-y):
    // its left offset lies a half width towards +x.
    EXPECT_NEAR(got.triangles[0].x, 0.25, 0.02);
    EXPECT_NEAR(got.triangles[0].y, 0.0, 0.02);
}

// The loop dereferences `want` unchecked, so each row must hold a sample; the empty path, which
// gives none, is tested separately.
struct AtCase {
    const char* name;
    double x;
    std::optional<Sample> want;
};

TEST(WideAt, SamplesAlongAPath) {
    // The fields are position, direction, half width and distance, with distances that never
    // decrease. At 3.5, halfway from 2 to 5, the half width is halfway from 1 to 2. Before the
    // start the first position is kept but the distance stays the one asked for, -1; past the end
    // the last sample comes back with its own distance, 5.
    const std::vector<Sample> path{
        {{0, 0}, {1, 0}, 0, 0},
        {{2, 0}, {1, 0}, 1, 2},
        {{2, 0}, {0, 1}, 1, 2}, // the vertex again, turned
        {{2, 3}, {0, 1}, 2, 5},
    };
    const AtCase cases[] = {
        {"between two samples", 1, Sample{{1, 0}, {1, 0}, 0.5, 1}},
        {"before the first sample", -1, Sample{{0, 0}, {1, 0}, 0, -1}},
        {"on a doubled vertex the later sample leads", 2, Sample{{2, 0}, {0, 1}, 1, 2}},
        {"after the vertex", 3.5, Sample{{2, 1.5}, {0, 1}, 1.5, 3.5}},
        {"at the last sample", 5, path[3]},
        {"beyond the last sample", 9, path[3]},
        {"not a number", kNaN, path[0]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = wide::at(path, c.x);
        ASSERT_TRUE(got.has_value());
        EXPECT_NEAR(got->position.x, c.want->position.x, 1e-12);
        EXPECT_NEAR(got->position.y, c.want->position.y, 1e-12);
        EXPECT_NEAR(got->direction.x, c.want->direction.x, 1e-12);
        EXPECT_NEAR(got->direction.y, c.want->direction.y, 1e-12);
        EXPECT_NEAR(got->half_width, c.want->half_width, 1e-12);
        EXPECT_DOUBLE_EQ(got->distance, c.want->distance);
    }
}

TEST(WideAt, EdgesOfTheSearch) {
    EXPECT_FALSE(wide::at({}, 0.0).has_value());
    // A neighbour no more than 1e-15 along is not interpolated towards.
    const std::vector<Sample> tight{{{0, 0}, {1, 0}, 1, 0}, {{5, 5}, {0, 1}, 3, 1e-16}};
    // The whole sample must match, direction included: mixing towards (5,5) would turn it away
    // from (1,0).
    EXPECT_EQ(wide::at(tight, 0.0), tight[0]);
    // Interpolation between points that coincide has no direction.
    const std::vector<Sample> still{{{1, 1}, {1, 0}, 1, 0}, {{1, 1}, {1, 0}, 3, 1}};
    const auto got = wide::at(still, 0.5);
    ASSERT_TRUE(got.has_value());
    // Both samples point along (1,0), so the zero shows that an interpolated direction comes from
    // the two positions, not from the stored directions. The half width is still mixed, (1 + 3) /
    // 2 = 2.
    EXPECT_EQ(got->direction, (Vec2{0, 0}));
    EXPECT_DOUBLE_EQ(got->half_width, 2.0);
}

} // namespace
} // namespace zendral_render
