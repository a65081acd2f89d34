/*
 * Checks clipping against shapes small enough to work out by hand, in four groups: cleaning a ring
 * of points, clipping to any polygon through PolyClip, clipping to a rectangle through free
 * functions, and turning entities into boundary polygons. Tables of named cases drive many of the
 * tests, and the name goes into the failure message. Points that should pass through untouched are
 * compared exactly, while computed cut points get a tolerance. The tests share only constants and
 * small helpers, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "zendral_model/entity.hpp"
#include "zendral_render/clip.hpp"

#include "render_test_support.hpp"

namespace zendral_render::clip {
namespace {

using Points = std::vector<Vec2>;
using Pieces = std::vector<Points>;
using zendral_render::test::kNaN;

// The corners are taken as given and not sorted, which lets tests build an invalid rectangle by
// passing them reversed.
Bounds2 rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y1}};
}

// The sizes are asserted before any indexing, as a missing piece or point would otherwise be read
// out of bounds. A failed ASSERT leaves only this helper, so the calling loop goes on to its next
// case.
void expect_near(const Pieces& got, const Pieces& want, const std::string& label) {
    ASSERT_EQ(got.size(), want.size()) << label;
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << label << " piece " << i;
        for (std::size_t k = 0; k < got[i].size(); ++k) {
            EXPECT_NEAR(got[i][k].x, want[i][k].x, 1e-12)
                << label << " piece " << i << " point " << k;
            EXPECT_NEAR(got[i][k].y, want[i][k].y, 1e-12)
                << label << " piece " << i << " point " << k;
        }
    }
}

// Sums the triangles of a flat list without regard to winding, because each cross product is made
// positive. One or two points left over at the end are ignored. Overlapping triangles would count
// twice, so a matching sum also speaks against overlap in a fan.
double area(const Points& t) {
    double sum = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        sum += std::abs((t[i + 1] - t[i]).cross(t[i + 2] - t[i])) / 2;
    return sum;
}

const Points kSquare4{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
// A U: the notch x 1..2, y 1..3 is cut out of the top.
const Points kU{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};

// --- cleaning ---

TEST(ClipClean, LongInputIsSampledEveryKthPoint) {
    Points ring;
    // Neighbours lie about 0.063 apart on this circle, far too much to be dropped as repeats, so
    // only the sampling thins the ring.
    for (int i = 0; i < 10'000; ++i)
        ring.push_back(Vec2::polar({0, 0}, 100, zendral_geom::kTau * i / 10'000));
    const auto poly = clean_polygon(ring);
    ASSERT_TRUE(poly);
    // Every third point of 10,000 is kept, indices 0, 3, up to 9999, which makes 3334. The exact
    // comparison below shows that points are picked and not averaged.
    ASSERT_EQ(poly->size(), 3334u);
    for (std::size_t j = 0; j < poly->size(); ++j) EXPECT_EQ((*poly)[j], ring[3 * j]) << j;
}

TEST(ClipClean, DropsRepeatsNonFinitePointsAndTheClosingPoint) {
    const Points square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // All four inputs must reduce to the same square. In the third, points 1e-13 from the one
    // before count as repeats and the earlier one stays, so (1, 1) survives and (1, 1 + 1e-13)
    // goes. Its tail holds two closing points, and both must go.
    const Points inputs[] = {
        square,
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
        {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1 + 1e-13}, {0, 1}, {0, 0}, {1e-13, 0}},
        {{0, 0}, {kNaN, 3}, {1, 0}, {1, 1}, {0, std::numeric_limits<double>::infinity()}, {0, 1}},
    };
    for (const Points& in : inputs) {
        const auto poly = clean_polygon(in);
        ASSERT_TRUE(poly);
        EXPECT_EQ(*poly, square);
    }
}

TEST(ClipClean, DegeneratePolygonsGiveNothing) {
    struct Case {
        std::string name;
        Points pts;
    };
    // The cases fail for different reasons: too few points, no extent in one direction, or no
    // area. The triangle with legs 1e-8 and 2e-12 has three distinct corners but an area of only
    // 1e-20. The doubled-back path has a proper bounding box, yet its signed areas cancel to zero.
    const Case cases[] = {
        {"empty", {}},
        {"two points", {{0, 0}, {1, 1}}},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}}},
        {"a point repeated", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
        {"box too thin", {{0, 0}, {1, 0}, {1, 1e-13}, {0, 1e-13}}},
        {"area 1e-20", {{0, 0}, {1e-8, 0}, {0, 2e-12}}},
        {"doubled back", {{0, 0}, {1, 0}, {1, 1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(clean_polygon(c.pts)) << c.name;
        // PolyClip::make has to refuse whatever clean_polygon refuses, so a clipper never exists
        // for a shape without area.
        EXPECT_FALSE(PolyClip::make(c.pts)) << c.name;
    }
}

// --- PolyClip ---

TEST(PolyClip, BorderFollowsTheHalfOpenCrossingRule) {
    const auto pc = PolyClip::make(Points{{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    ASSERT_TRUE(pc);
    struct Case {
        double x, y;
        bool in;
    };
    // The left and bottom sides count as inside, the right and top sides as outside. Squares laid
    // edge to edge therefore claim a shared border point once. A NaN coordinate is outside.
    const Case cases[] = {
        {0.5, 0.5, true}, {0.5, 0, true},  {0, 0.5, true},     {0.5, 1, false},
        {1, 0.5, false},  {2, 0.5, false}, {-0.5, 0.5, false}, {kNaN, 0.5, false},
    };
    for (const Case& c : cases) EXPECT_EQ(pc->contains(c.x, c.y), c.in) << c.x << ", " << c.y;
}

TEST(PolyClip, ContainsFollowsEvenOddAndConcaveShapes) {
    const auto u = PolyClip::make(kU);
    ASSERT_TRUE(u);
    EXPECT_TRUE(u->contains(0.5, 2.5));
    EXPECT_FALSE(u->contains(1.5, 2.5)); // in the notch
    EXPECT_TRUE(u->contains(1.5, 0.5));

    // A pentagram: its centre is wound twice, so even-odd leaves it out.
    Points star;
    // Steps of 4/5 pi go to every second corner of a regular pentagon, which makes the edges cross
    // each other.
    for (int k = 0; k < 5; ++k)
        star.push_back(
            Vec2::polar({0, 0}, 10, zendral_geom::kPi / 2 + k * 4 * zendral_geom::kPi / 5));
    const auto s = PolyClip::make(star);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->contains(0, 0));
    // The inner pentagon reaches only about 3.8 from the centre, so a point at 8 lies in a tip
    // that is wound once.
    EXPECT_TRUE(s->contains(0, 8)); // in the top point
}

TEST(PolyClip, ContainsAgreesWithACircleAcrossAllBands) {
    Points ring;
    for (int i = 0; i < 400; ++i)
        ring.push_back(Vec2::polar({3, -7}, 10, zendral_geom::kTau * i / 400));
    const auto pc = PolyClip::make(ring);
    ASSERT_TRUE(pc);
    // The grid reaches half a unit past the circle on each side, so rows and columns that miss the
    // polygon are tested too.
    for (double y = -17.5; y <= 3.5; y += 0.25) {
        for (double x = -7.5; x <= 13.5; x += 0.25) {
            const double r = Vec2{x, y}.dist({3, -7});
            // The polygon has 400 straight sides that dip at most about 0.0003 inside the circle.
            // Skipping a band of 0.01 around the radius keeps that difference out of the
            // comparison.
            if (std::abs(r - 10) < 0.01) continue;
            EXPECT_EQ(pc->contains(x, y), r < 10) << x << ", " << y;
        }
    }
}

TEST(PolyClip, CrossingsAreSortedAndMerged) {
    const auto pc = PolyClip::make(kSquare4);
    ASSERT_TRUE(pc);
    struct Case {
        std::string name;
        Vec2 a, b;
        std::vector<double> ts;
    };
    // The results are fractions of the way from a to b. Going from x = 5 to x = -1 covers 6 units,
    // so the sides at 4 and 0 are met at 1/6 and 5/6. A corner belongs to two sides but must be
    // reported once. A crossing at the very end of the segment is not reported, as nothing follows
    // it to be cut.
    const Case cases[] = {
        {"across", {5, 2}, {-1, 2}, {1.0 / 6, 5.0 / 6}},
        {"through two corners", {-1, -1}, {5, 5}, {1.0 / 6, 5.0 / 6}},
        {"inside", {1, 1}, {3, 2}, {}},
        {"ends on the border", {1, 1}, {4, 2}, {}},
        {"along a side", {-1, 0}, {5, 0}, {1.0 / 6, 5.0 / 6}},
        {"outside", {5, 5}, {6, 9}, {}},
    };
    for (const Case& c : cases) {
        const auto ts = pc->crossings(c.a, c.b);
        ASSERT_EQ(ts.size(), c.ts.size()) << c.name;
        for (std::size_t i = 0; i < ts.size(); ++i) EXPECT_NEAR(ts[i], c.ts[i], 1e-15) << c.name;
    }
}

TEST(PolyClip, PolylinePieces) {
    struct Case {
        std::string name;
        Points poly;
        Points line;
        Pieces want;
    };
    // A piece ends where the line leaves and a new one starts where it comes back, so the stretch
    // out to x = 6 vanishes. Touching the border at (4, 2) without leaving must not split the
    // line. A NaN point takes both of its segments with it, and the parts on either side stay
    // separate. A single point makes no piece.
    const Case cases[] = {
        {"leaves and re-enters",
         kSquare4,
         {{1, 1}, {6, 1}, {6, 3}, {1, 3}},
         {{{1, 1}, {4, 1}}, {{4, 3}, {1, 3}}}},
        {"turns on the border", kSquare4, {{1, 1}, {4, 2}, {1, 3}}, {{{1, 1}, {4, 2}, {1, 3}}}},
        {"enters", kSquare4, {{-2, 2}, {2, 2}, {2, 3}}, {{{0, 2}, {2, 2}, {2, 3}}}},
        {"across the notch", kU, {{0.5, 2}, {2.5, 2}}, {{{0.5, 2}, {1, 2}}, {{2, 2}, {2.5, 2}}}},
        {"outside", kSquare4, {{5, 5}, {6, 6}, {9, 1}}, {}},
        {"single point", kSquare4, {{1, 1}}, {}},
        {"NaN splits",
         kSquare4,
         {{1, 1}, {2, 1}, {kNaN, 0}, {2, 2}, {3, 2}},
         {{{1, 1}, {2, 1}}, {{2, 2}, {3, 2}}}},
    };
    for (const Case& c : cases) {
        const auto pc = PolyClip::make(c.poly);
        ASSERT_TRUE(pc) << c.name;
        expect_near(pc->clip_polyline(c.line), c.want, c.name);
    }
}

TEST(PolyClip, TriangleInsideIsCopiedInOrder) {
    const auto pc = PolyClip::make(kU);
    ASSERT_TRUE(pc);
    // One in the bottom bar, one in the left arm.
    const Points tris{{0.2, 0.9}, {2.8, 0.5}, {0.5, 0.2}, {0.2, 2.8}, {0.8, 2.8}, {0.5, 0.2}};
    // Exact equality demands that a triangle wholly inside is passed on with its own corners in
    // their order, neither cut nor turned.
    EXPECT_EQ(pc->clip_triangles(tris), tris);
    EXPECT_TRUE(pc->clip_triangles(Points{{5, 5}, {6, 5}, {5, 6}}).empty());
    // Two points do not fill a triple, so there is nothing to clip.
    EXPECT_TRUE(pc->clip_triangles(Points{{0.5, 0.5}, {2.5, 0.2}}).empty());
    // A corner that is not a number cuts away everything but an edge: nothing is left.
    EXPECT_TRUE(pc->clip_triangles(Points{{0.5, 0.5}, {2.5, 0.2}, {kNaN, 1}}).empty());
}

TEST(PolyClip, TriangleAcrossTheNotchIsCutIntoAFan) {
    const auto pc = PolyClip::make(kU);
    ASSERT_TRUE(pc);
    // Area 0.75, of which 5/12 lies over the notch.
    const Points tri{{0, 2}, {3, 2}, {1.5, 2.5}, /* ignored */ {9, 9}};
    const auto out = pc->clip_triangles(tri);
    ASSERT_EQ(out.size() % 3, 0u);
    EXPECT_GT(out.size(), 3u);
    EXPECT_NEAR(area(out), 0.75 - 5.0 / 12, 1e-12);
    for (std::size_t i = 0; i < out.size(); i += 3) {
        const Vec2 c = (out[i] + out[i + 1] + out[i + 2]) / 3;
        // The centre of each output triangle must lie inside the U, which a fan drawn across the
        // notch would break. Slivers of almost no area are passed over, because rounding can put
        // their centre on either side of a border.
        if (area({out[i], out[i + 1], out[i + 2]}) > 1e-15) {
            EXPECT_TRUE(pc->contains(c.x, c.y));
        }
    }
}

// --- rectangles ---

TEST(ClipRect, LiangBarskyParameters) {
    struct Case {
        std::string name;
        Vec2 p, d;
        double t0, t1;
        std::optional<std::pair<double, double>> want;
    };
    const Bounds2 r = rect(0, 0, 1, 1);
    // The point moves as p + t * d, and the answer is the range of t inside the rectangle. For the
    // first case x = -1 + 4t lies in 0 to 1 for t from 0.25 to 0.5. Touching a corner gives a
    // range of one value, not none. Without movement the whole given range comes back, provided
    // the point is inside and the range is finite.
    const Case cases[] = {
        {"across", {-1, 0.5}, {4, 0}, 0, 1, std::pair{0.25, 0.5}},
        {"inside", {0.25, 0.25}, {0.5, 0.5}, 0, 1, std::pair{0.0, 1.0}},
        {"corner touch", {-1, 0}, {2, 2}, 0, 1, std::pair{0.5, 0.5}},
        {"backwards", {2, 0.5}, {-4, 0}, 0, 1, std::pair{0.25, 0.5}},
        {"parallel outside", {-1, 2}, {4, 0}, 0, 1, std::nullopt},
        {"too short", {-1, 0.5}, {0.5, 0}, 0, 1, std::nullopt},
        {"standing still inside", {0.5, 0.5}, {0, 0}, -3, 7, std::pair{-3.0, 7.0}},
        {"standing still outside", {2, 0.5}, {0, 0}, 0, 1, std::nullopt},
        {"NaN across a still axis", {kNaN, 0.5}, {0, 1}, 0, 1, std::nullopt},
        {"infinite range",
         {0.5, 0.5},
         {0, 0},
         0,
         std::numeric_limits<double>::infinity(),
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(clip_params(r, c.p, c.d, c.t0, c.t1), c.want) << c.name;
}

TEST(ClipRect, PolygonSutherlandHodgman) {
    struct Case {
        std::string name;
        Points poly;
        Bounds2 r;
        Points want;
    };
    const Case cases[] = {
        {"corner overlap",
         {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}},
         rect(0, 0, 2, 2),
         {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
        // Each side starts its output at the second vertex: four sides turn a triangle by one.
        {"inside",
         {{0.5, 0.5}, {1, 0.5}, {1, 1}},
         rect(0, 0, 2, 2),
         {{1, 0.5}, {1, 1}, {0.5, 0.5}}},
        {"outside", {{3, 3}, {4, 3}, {4, 4}}, rect(0, 0, 2, 2), {}},
        {"invalid rectangle", {{0.5, 0.5}, {1, 0.5}, {1, 1}}, rect(2, 0, 0, 2), {}},
    };
    // The comparison is exact and includes the starting vertex, so a change in the order of the
    // four sides or in where the output begins shows up here.
    for (const Case& c : cases) EXPECT_EQ(clip_polygon(c.poly, c.r), c.want) << c.name;
}

TEST(ClipRect, PolylinePieces) {
    struct Case {
        std::string name;
        Points line;
        Bounds2 r;
        Pieces want;
    };
    const Bounds2 r4 = rect(0, 0, 4, 4);
    // Unlike PolyClip::contains, the rectangle includes its right and top sides: the line ending
    // at (4, 4) is kept whole. In the case that passes through, y climbs 2 over 8 units of x, so
    // it is 1.5 at x = 0 and 2.5 at x = 4.
    const Case cases[] = {
        {"inside, border included", {{0, 0}, {1, 3}, {4, 4}}, r4, {{{0, 0}, {1, 3}, {4, 4}}}},
        {"leaves and re-enters",
         {{1, 1}, {6, 1}, {6, 3}, {1, 3}},
         r4,
         {{{1, 1}, {4, 1}}, {{4, 3}, {1, 3}}}},
        {"enters and turns", {{-1, 2}, {2, 2}, {2, 5}}, r4, {{{0, 2}, {2, 2}, {2, 4}}}},
        {"passes through", {{-2, 1}, {6, 3}}, r4, {{{0, 1.5}, {4, 2.5}}}},
        {"outside", {{5, 5}, {6, 6}}, r4, {}},
        {"single point inside", {{1, 1}}, r4, {}},
        {"NaN splits",
         {{1, 1}, {2, 1}, {kNaN, 2}, {2, 2}, {3, 2}},
         r4,
         {{{1, 1}, {2, 1}}, {{2, 2}, {3, 2}}}},
        {"invalid rectangle", {{1, 1}, {2, 2}}, rect(4, 4, 0, 0), {}},
    };
    for (const Case& c : cases) expect_near(clip_polyline(c.line, c.r), c.want, c.name);
}

TEST(ClipRect, Triangles) {
    const Bounds2 r = rect(0, 0, 2, 2);
    // Its corners lie on the border, which must not cause a cut.
    const Points inside{{0, 0}, {2, 0}, {1, 2}};
    EXPECT_EQ(clip_triangles(inside, r), inside);

    // Half of this triangle lies left of x = 0; the kept half is a fan.
    const Points straddle{{-1, 0.5}, {1, 0.5}, {1, 1.5}};
    const auto out = clip_triangles(straddle, r);
    ASSERT_EQ(out.size() % 3, 0u);
    EXPECT_NEAR(area(out), 0.75, 1e-15);
    for (const Vec2 p : out) EXPECT_TRUE(p.x >= 0 && p.x <= 2 && p.y >= 0 && p.y <= 2);

    EXPECT_TRUE(clip_triangles(Points{{3, 3}, {4, 3}, {4, 4}}, r).empty());
    EXPECT_TRUE(clip_triangles(Points{{0, 0}, {1, 1}}, r).empty());
    EXPECT_TRUE(clip_triangles(inside, rect(2, 2, 0, 0)).empty());
}

TEST(ClipRect, InfiniteLines) {
    struct Case {
        std::string name;
        bool ray;
        Bounds2 r;
        Vec2 p, d;
        std::optional<std::array<Vec2, 2>> want;
    };
    const Bounds2 r4 = rect(0, 0, 4, 4);
    // A ray starts at its point and runs forward only, while a line with the same point and
    // direction also reaches back to x = 0. The far line needs a parameter of about 1e15 to arrive
    // at the rectangle, so a fixed parameter limit sized for ordinary directions would lose it.
    const Case cases[] = {
        {"ray from inside", true, r4, {1, 1}, {1, 0}, std::array<Vec2, 2>{{{1, 1}, {4, 1}}}},
        {"line through", false, r4, {1, 1}, {1, 0}, std::array<Vec2, 2>{{{0, 1}, {4, 1}}}},
        {"far line, tiny direction",
         false,
         r4,
         {-1e6, 2},
         {1e-9, 0},
         std::array<Vec2, 2>{{{0, 2}, {4, 2}}}},
        {"ray towards from outside",
         true,
         r4,
         {-10, 3},
         {2, 0},
         std::array<Vec2, 2>{{{0, 3}, {4, 3}}}},
        {"ray away", true, r4, {6, 1}, {1, 0}, std::nullopt},
        {"line missing", false, r4, {0, 6}, {1, 0}, std::nullopt},
        {"zero direction", false, r4, {1, 1}, {0, 0}, std::nullopt},
        {"NaN point", false, r4, {kNaN, 1}, {1, 0}, std::nullopt},
        {"invalid rectangle", false, rect(4, 0, 0, 4), {1, 1}, {1, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto seg = clip_infinite(c.ray, c.r, c.p, c.d);
        ASSERT_EQ(seg.has_value(), c.want.has_value()) << c.name;
        // Both sides are known to agree by now, so an empty result was the expected one and there
        // are no ends to compare.
        if (!seg) continue;
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR((*seg)[k].x, (*c.want)[k].x, 1e-9) << c.name;
            EXPECT_NEAR((*seg)[k].y, (*c.want)[k].y, 1e-9) << c.name;
        }
    }
}

// --- boundary polygons ---

using zendral_model::EntityKind;

TEST(ClipBoundary, CircleGivesFiftyVertices) {
    // The vertex count must not depend on the radius, here over twelve orders of magnitude. The
    // tolerance grows with r because rounding does, and its small fixed part covers the tiniest
    // circle.
    for (const double r : {1e-6, 1.0, 5.0, 1e6}) {
        const auto poly = boundary_polygon(EntityKind{zendral_model::Circle{{3, 4, 0}, r}});
        ASSERT_TRUE(poly) << r;
        EXPECT_EQ(poly->size(), 50u) << r;
        for (const Vec2 p : *poly) EXPECT_NEAR(p.dist({3, 4}), r, 1e-15 + r * 1e-12);
    }
    // A radius of 1e-10 is refused like zero, although 1e-6 above is accepted.
    for (const double r : {1e-10, 0.0, -1.0, kNaN})
        EXPECT_FALSE(boundary_polygon(EntityKind{zendral_model::Circle{{3, 4, 0}, r}})) << r;
}

TEST(ClipBoundary, FullEllipseOnly) {
    zendral_model::Ellipse e;
    e.center = {1, 1, 0};
    e.major = {4, 0, 0};
    e.ratio = 0.5;
    e.start = 0;
    e.end = zendral_geom::kTau;
    const auto poly = boundary_polygon(EntityKind{e});
    ASSERT_TRUE(poly);
    EXPECT_GE(poly->size(), 8u);
    // The half axes are 4 and 4 * 0.5 = 2, so each vertex must satisfy the ellipse equation around
    // (1, 1).
    for (const Vec2 p : *poly)
        EXPECT_NEAR(std::pow((p.x - 1) / 4, 2) + std::pow((p.y - 1) / 2, 2), 1.0, 1e-12);

    // Half a turn leaves the outline open, and a ratio of 0 flattens it to a line; neither
    // encloses an area.
    auto arc = e;
    arc.end = zendral_geom::kPi;
    EXPECT_FALSE(boundary_polygon(EntityKind{arc}));
    auto flat = e;
    flat.ratio = 0;
    EXPECT_FALSE(boundary_polygon(EntityKind{flat}));
}

TEST(ClipBoundary, PolylinesMustClose) {
    using zendral_geom::PolyVertex;
    zendral_model::LwPolyline open;
    for (const Vec2 p : {Vec2{0, 0}, Vec2{4, 0}, Vec2{4, 4}, Vec2{0, 4}})
        open.vertices.push_back(PolyVertex::make(p));
    EXPECT_FALSE(boundary_polygon(EntityKind{open}));

    auto closed = open;
    // The flag alone closes the outline; the closing edge is implied and no vertex is repeated for
    // it.
    closed.closed = true;
    const Points square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_EQ(boundary_polygon(EntityKind{closed}), square);

    auto ends_meet = open;
    // Without the flag, a last vertex equal to the first closes the outline too. It is then
    // dropped, which gives the same four points.
    ends_meet.vertices.push_back(PolyVertex::make({0, 0}));
    EXPECT_EQ(boundary_polygon(EntityKind{ends_meet}), square);
    // Ends 1e-10 apart count as closed, but the short closing edge stays.
    auto ends_near = open;
    ends_near.vertices.push_back(PolyVertex::make({0, 1e-10}));
    const auto near = boundary_polygon(EntityKind{ends_near});
    ASSERT_TRUE(near);
    EXPECT_EQ(near->size(), 5u);
    auto ends_apart = open;
    // A gap of 1e-8 is too wide to count as closed, so the limit lies between this and the 1e-10
    // above.
    ends_apart.vertices.push_back(PolyVertex::make({0, 1e-8}));
    EXPECT_FALSE(boundary_polygon(EntityKind{ends_apart}));

    // Two half-circle bulges make a circle of radius 1.
    zendral_model::LwPolyline disc;
    disc.closed = true;
    // A bulge is the tangent of a quarter of the arc's angle, so 1 stands for half a turn. Two
    // vertices are enough here, since the arcs supply the rest of the outline.
    disc.vertices = {{{-1, 0}, 1, 0, 0}, {{1, 0}, 1, 0, 0}};
    const auto round = boundary_polygon(EntityKind{disc});
    ASSERT_TRUE(round);
    EXPECT_GT(round->size(), 8u);
    // The vertices sit on the arcs themselves, not merely within a tessellation tolerance of them.
    for (const Vec2 p : *round) EXPECT_NEAR(p.len(), 1.0, 1e-12);

    zendral_model::Polyline3d p3;
    // The heights differ on purpose: the boundary is taken in x and y, so the result is the flat
    // square once the flag is set.
    p3.points = {{0, 0, 1}, {4, 0, 2}, {4, 4, 3}, {0, 4, 4}};
    EXPECT_FALSE(boundary_polygon(EntityKind{p3}));
    p3.closed = true;
    EXPECT_EQ(boundary_polygon(EntityKind{p3}), square);
}

TEST(ClipBoundary, SplinesMustCloseAndOtherKindsGiveNothing) {
    using zendral_geom::Spline;
    // The first and last control points coincide, so the curve comes back to its start. The second
    // spline ends at (4, 4), away from its start, and gives no boundary.
    const auto loop = Spline::from_control({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, 2);
    const auto poly = boundary_polygon(EntityKind{zendral_model::Boxed<Spline>{loop}});
    ASSERT_TRUE(poly);
    EXPECT_GE(poly->size(), 8u);
    EXPECT_FALSE(boundary_polygon(
        EntityKind{zendral_model::Boxed<Spline>{Spline::from_control({{0, 0}, {4, 0}, {4, 4}}, 2)}}));
    EXPECT_FALSE(boundary_polygon(EntityKind{zendral_model::Line{}}));
}

} // namespace
} // namespace zendral_render::clip
