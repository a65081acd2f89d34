// The two curve fits of PEDIT against hand-worked geometry: the arc pairs of
// the curve fit (free and with fixed tangents) and the samples of the spline
// fit (periodic for closed polylines, clamped for open ones).
#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "pedit_fixture.hpp"
#include "zendral_engine/cmd/objectedit/pedit.hpp"

namespace {

using namespace zendral_engine::pedit_test;
using zendral_engine::cmd::objectedit::fit_vertices;
using zendral_engine::cmd::objectedit::spline_vertices;
using zendral_geom::kPi;

std::vector<PolyVertex> pedit_bare(const std::vector<Vec2>& points) {
    return pedit_points(points).vertices;
}

TEST(PeditFit, ArcPairsThroughTheVertices) {
    const double r2 = std::sqrt(2.0);
    const double s3 = std::sqrt(3.0);
    // Bulge of an eighth of a turn.
    const double b8 = std::tan(kPi / 16);
    using Tangents = std::vector<std::optional<Vec2>>;
    struct Case {
        const char* name;
        std::vector<PolyVertex> vertices;
        bool closed;
        Tangents tangents;
        std::vector<PolyVertex> want;
    };
    const Case cases[] = {
        {"nothing", {}, false, {}, {}},
        {"one vertex loses its bulge", {{{1, 1}, 0.3, 1, 2}}, false, {}, {{{1, 1}, 0, 1, 2}}},
        // The end tangents are (0,1) and (0,-1), the middle one (1,0): the
        // fit is the half of the unit circle about (1,0), each segment a
        // quarter split in two eighths at its joint.
        {"an open bend: the widths travel with their segments",
         {{{0, 0}, 0, 1, 2}, {{1, 1}, 0, 3, 4}, {{2, 0}, 0, 5, 6}},
         false,
         {},
         {{{0, 0}, -b8, 1, 2},
          {{1 - r2 / 2, r2 / 2}, -b8, 2, 2},
          {{1, 1}, -b8, 3, 4},
          {{1 + r2 / 2, r2 / 2}, -b8, 4, 4},
          {{2, 0}, 0, 0, 0}}},
        // Each corner's tangent is parallel to the diagonal through its
        // neighbours: the fit is the circle through the corners.
        {"a closed square becomes its circumcircle",
         pedit_bare({{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
         true,
         {},
         {{{0, 0}, b8, 0, 0},
          {{0.5, -(r2 - 1) / 2}, b8, 0, 0},
          {{1, 0}, b8, 0, 0},
          {{1 + (r2 - 1) / 2, 0.5}, b8, 0, 0},
          {{1, 1}, b8, 0, 0},
          {{0.5, 1 + (r2 - 1) / 2}, b8, 0, 0},
          {{0, 1}, b8, 0, 0},
          {{-(r2 - 1) / 2, 0.5}, b8, 0, 0}}},
        // A fixed tangent straight up at the middle vertex; the ends keep the
        // reflections of the natural tangent there, (1,0). The first segment
        // leaves east and arrives north: the arcs meet at
        // ((1+√3)/4, (1-√3)/4), turning 15° right, then 60° left.
        {"a fixed tangent at the middle",
         pedit_bare({{0, 0}, {1, 0}, {2, 0}}),
         false,
         {std::nullopt, Vec2{0, 1}, std::nullopt},
         {{{0, 0}, -std::tan(kPi / 24), 0, 0},
          {{(1 + s3) / 4, (1 - s3) / 4}, std::tan(kPi / 6), 0, 0},
          // The second segment is the first turned a half turn about (1,0).
          {{1, 0}, -std::tan(kPi / 6), 0, 0},
          {{2 - (1 + s3) / 4, (s3 - 1) / 4}, std::tan(kPi / 24), 0, 0},
          {{2, 0}, 0, 0, 0}}},
        {"a list of tangents shorter than the vertices counts the rest as free",
         pedit_bare({{0, 0}, {1, 0}, {2, 0}}),
         false,
         {std::nullopt},
         pedit_bare({{0, 0}, {0.5, 0}, {1, 0}, {1.5, 0}, {2, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(pedit_same(fit_vertices(c.vertices, c.closed, c.tangents), c.want));
    }
}

TEST(PeditFit, CoincidentVerticesGiveStraightFinitePieces) {
    // The segment of no length: every bulge stays a finite number.
    const auto got = fit_vertices(pedit_bare({{0, 0}, {1, 1}, {1, 1}, {2, 0}}), false, {});
    ASSERT_EQ(got.size(), 7u);
    for (const PolyVertex& v : got) {
        EXPECT_TRUE(std::isfinite(v.bulge));
        EXPECT_TRUE(v.p.is_finite());
    }
    EXPECT_EQ(got[2].bulge, 0.0);
    EXPECT_EQ(got[3].bulge, 0.0);
}

TEST(PeditSplineFit, SamplesOfTheBSpline) {
    struct Case {
        const char* name;
        std::vector<PolyVertex> vertices;
        bool closed;
        unsigned segments;
        std::vector<PolyVertex> want;
    };
    const Case cases[] = {
        {"two vertices are kept as they are",
         {{{0, 0}, 0.5, 1, 2}, {{3, 0}, 0, 0, 0}},
         false,
         8,
         {{{0, 0}, 0.5, 1, 2}, {{3, 0}, 0, 0, 0}}},
        // Four control points: one cubic Bézier span, sampled at sixths.
        {"open, four vertices, 2 per span", pedit_bare({{0, 0}, {1, 2}, {3, 2}, {4, 0}}), false, 2,
         pedit_bare(
             {{0, 0},
              {(0 * 125 + 3 * 25 * 1 + 3 * 5 * 3 + 4) / 216.0, (3 * 25 * 2 + 3 * 5 * 2) / 216.0},
              {34 / 27.0, 4 / 3.0},
              {2, 1.5},
              {4 - 34 / 27.0, 4 / 3.0},
              {4 - (3 * 25 * 1 + 3 * 5 * 3 + 4) / 216.0, (3 * 25 * 2 + 3 * 5 * 2) / 216.0},
              {4, 0}})},
        // Three control points: a quadratic, its middle at (P0 + 2 P1 + P2) / 4.
        {"open, three vertices, 1 per span", pedit_bare({{0, 0}, {1, 2}, {2, 0}}), false, 1,
         pedit_bare({{0, 0}, {1, 1}, {2, 0}})},
        {"closed square, 1 per span: (Q0 + 4 Q1 + Q2) / 6 at each corner",
         pedit_bare({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), true, 1,
         pedit_bare(
             {{1 / 3.0, 1 / 3.0}, {5 / 3.0, 1 / 3.0}, {5 / 3.0, 5 / 3.0}, {1 / 3.0, 5 / 3.0}})},
        {"closed square, 2 per span: the middles at (Q0 + 23 Q1 + 23 Q2 + Q3) / 48",
         pedit_bare({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), true, 2,
         pedit_bare({{1 / 3.0, 1 / 3.0},
                     {1, 1 / 12.0},
                     {5 / 3.0, 1 / 3.0},
                     {2 - 1 / 12.0, 1},
                     {5 / 3.0, 5 / 3.0},
                     {1, 2 - 1 / 12.0},
                     {1 / 3.0, 5 / 3.0},
                     {1 / 12.0, 1}})},
        {"widths are not kept",
         {{{0, 0}, 0, 1, 1}, {{1, 2}, 0, 1, 1}, {{2, 0}, 0, 1, 1}},
         false,
         1,
         pedit_bare({{0, 0}, {1, 1}, {2, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(pedit_same(spline_vertices(c.vertices, c.closed, c.segments), c.want));
    }
}

TEST(PeditSplineFit, SamplesAreLimitedForLongPolylines) {
    std::vector<Vec2> points;
    for (int i = 0; i < 10000; ++i) points.push_back({static_cast<double>(i), (i % 2) * 1.0});
    // 20000 / 10000 = 2 samples per span, whatever was asked.
    EXPECT_EQ(spline_vertices(pedit_bare(points), false, 8).size(), 2 * 9999 + 1u);
    EXPECT_EQ(spline_vertices(pedit_bare(points), true, 8).size(), 20000u);
    points.resize(30000, Vec2{1, 1});
    // One per span, and no more than 20000 intervals in all.
    EXPECT_EQ(spline_vertices(pedit_bare(points), false, 8).size(), 20001u);
}

} // namespace
