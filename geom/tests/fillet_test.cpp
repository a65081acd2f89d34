#include "zendral_geom/fillet.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "geom_test_support.hpp"

namespace zendral_geom {
namespace {

using namespace zendral_geom::test;

using fillet::CornerFit;
using fillet::SampleRun;
using fillet::TanCurve;

TanCurve line(Vec2 a, Vec2 b) {
    return {TanCurve::Line{a, b}};
}
TanCurve circle(Vec2 c, double r) {
    return {TanCurve::Circle{c, r}};
}
TanCurve ellipse(Vec2 c, Vec2 major, double ratio, double start = 0.0, double end = 0.0) {
    Ellipse e;
    e.center = c;
    e.major = major;
    e.ratio = ratio;
    e.start = start;
    e.end = end;
    return {e};
}
TanCurve spline_curve(Spline s) {
    return {std::move(s)};
}

std::vector<CornerFit> solve(const TanCurve& a, const TanCurve& b, double radius,
                             const std::vector<Vec2>& picks = {}) {
    return fillet::tangent_circles(a, b, picks, radius);
}

#define EXPECT_VEC_NEAR(actual, expected, tol)                                                     \
    do {                                                                                           \
        const Vec2 a_ = (actual), e_ = (expected);                                                 \
        EXPECT_NEAR(a_.x, e_.x, tol) << "x of " #actual;                                           \
        EXPECT_NEAR(a_.y, e_.y, tol) << "y of " #actual;                                           \
    } while (0)

// The derivative of each curve, worked out here from the curve's own data so
// that the check does not lean on the solver's tangents.
Vec2 test_tangent(const TanCurve& c, double t) {
    if (const auto* l = std::get_if<TanCurve::Line>(&c.shape)) return l->b - l->a;
    if (const auto* ci = std::get_if<TanCurve::Circle>(&c.shape))
        return {-ci->radius * std::sin(t), ci->radius * std::cos(t)};
    if (const auto* e = std::get_if<Ellipse>(&c.shape)) {
        const Vec2 minor{-e->major.y * e->ratio, e->major.x * e->ratio};
        return e->major * -std::sin(t) + minor * std::cos(t);
    }
    return std::get<Spline>(c.shape).derivative(t);
}

Vec2 test_point(const TanCurve& c, double t) {
    if (const auto* l = std::get_if<TanCurve::Line>(&c.shape)) return l->a + (l->b - l->a) * t;
    if (const auto* ci = std::get_if<TanCurve::Circle>(&c.shape))
        return {ci->center.x + ci->radius * std::cos(t), ci->center.y + ci->radius * std::sin(t)};
    if (const auto* e = std::get_if<Ellipse>(&c.shape)) {
        const Vec2 minor{-e->major.y * e->ratio, e->major.x * e->ratio};
        return e->center + e->major * std::cos(t) + minor * std::sin(t);
    }
    return std::get<Spline>(c.shape).eval(t);
}

// The tangent point is the curve's point at the reported parameter, and the
// centre lies at the radius from it along the curve's normal.
void expect_touches(const TanCurve& c, double param, Vec2 point, Vec2 center, double radius) {
    EXPECT_VEC_NEAR(point, test_point(c, param), 1e-9);
    EXPECT_NEAR(center.dist(point), radius, 1e-7);
    if (radius > 0.0) {
        const Vec2 to_center = (center - point).unit();
        const Vec2 tangent = test_tangent(c, param).unit();
        EXPECT_NEAR(to_center.dot(tangent), 0.0, 1e-6) << "centre off the normal";
    }
}

void expect_fit_touches_both(const TanCurve& a, const TanCurve& b, const CornerFit& f,
                             double radius) {
    SCOPED_TRACE(testing::Message() << "fit centre (" << f.center.x << ", " << f.center.y << ")");
    expect_touches(a, f.param_a, f.point_a, f.center, radius);
    expect_touches(b, f.param_b, f.point_b, f.center, radius);
}

// ---------------------------------------------------------------------------
// Curve operands

TEST(TanCurve, PointFollowsEachParametrisation) {
    EXPECT_VEC_NEAR(line({1, 1}, {3, 2}).point(-0.5), (Vec2{0, 0.5}), 1e-15);
    EXPECT_VEC_NEAR(circle({1, 2}, 3).point(kPi / 2), (Vec2{1, 5}), 1e-15);
    // Major (2, 0), ratio 0.5: minor is (0, 1); start and end play no part.
    EXPECT_VEC_NEAR(ellipse({0, 0}, {2, 0}, 0.5, 1.0, 1.5).point(kPi / 2), (Vec2{0, 1}), 1e-15);
    EXPECT_VEC_NEAR(spline_curve(Spline::from_line(1, {0, 0}, {4, 0})).point(1.0), (Vec2{1, 0}),
                    1e-15);
}

TEST(TanCurve, OffsetMovesAlongTheLeftNormal) {
    // Left of a line running in +x is +y, whatever the line's length.
    EXPECT_VEC_NEAR(*line({0, 0}, {10, 0}).offset(0.5, 2.0), (Vec2{5, 2}), 1e-15);
    EXPECT_VEC_NEAR(*line({0, 0}, {10, 0}).offset(0.5, -2.0), (Vec2{5, -2}), 1e-15);
    // Circles and ellipses run counter-clockwise, so left is inwards.
    EXPECT_VEC_NEAR(*circle({0, 0}, 3).offset(0.0, 1.0), (Vec2{2, 0}), 1e-15);
    EXPECT_VEC_NEAR(*circle({0, 0}, 3).offset(kPi / 2, -1.0), (Vec2{0, 4}), 1e-15);
    EXPECT_VEC_NEAR(*ellipse({0, 0}, {4, 0}, 0.5).offset(kPi / 2, 0.5), (Vec2{0, 1.5}), 1e-15);
}

TEST(TanCurve, OffsetWithoutDirectionOrFiniteResultIsAbsent) {
    const TanCurve point_line = line({1, 1}, {1, 1});
    EXPECT_FALSE(point_line.offset(0.3, 1.0).has_value());
    // A zero distance needs no tangent: the point itself.
    ASSERT_TRUE(point_line.offset(0.3, 0.0).has_value());
    EXPECT_EQ(*point_line.offset(0.3, -0.0), (Vec2{1, 1}));
    EXPECT_FALSE(line({0, 0}, {1, 0}).offset(kInf, 0.0).has_value());
    EXPECT_FALSE(line({0, 0}, {1, 0}).offset(kNaN, 1.0).has_value());
    EXPECT_FALSE(circle({kInf, 0}, 1).offset(0.0, 0.5).has_value());
    EXPECT_FALSE(circle({0, 0}, 1).offset(0.0, kInf).has_value());
}

TEST(TanCurve, RangeOfALineCoversTheRegionCorners) {
    const Bounds2 region{{-2, -1}, {4, 3}};
    // Projected on the line from (0, 0) to (2, 0): corners at x = −2 and 4.
    const auto r = line({0, 0}, {2, 0}).range(region);
    ASSERT_TRUE(r.has_value());
    EXPECT_DOUBLE_EQ(r->t0, -1.0);
    EXPECT_DOUBLE_EQ(r->t1, 2.0);
    EXPECT_FALSE(r->bounded);
    // A diagonal line: the extreme corners are (−2, −1) and (4, 3).
    const auto d = line({0, 0}, {1, 1}).range(region);
    ASSERT_TRUE(d.has_value());
    EXPECT_DOUBLE_EQ(d->t0, -1.5);
    EXPECT_DOUBLE_EQ(d->t1, 3.5);
    // A region of one point gives no interval.
    EXPECT_FALSE(line({0, 0}, {1, 0}).range(Bounds2{{1, 1}, {1, 1}}).has_value());
    EXPECT_FALSE(line({0, 0}, {1, 0}).range(Bounds2::empty()).has_value());
}

TEST(TanCurve, RangeOfClosedCurvesAndSplines) {
    const Bounds2 region{{-1, -1}, {1, 1}};
    const auto c = circle({0, 0}, 2).range(region);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->t0, 0.0);
    EXPECT_EQ(c->t1, kTau);
    EXPECT_FALSE(c->bounded);
    const auto e = ellipse({0, 0}, {2, 0}, 0.5, 1.0, 2.0).range(region);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->t0, 0.0);
    EXPECT_EQ(e->t1, kTau);
    EXPECT_FALSE(e->bounded);
    // A spline is searched over its own domain only.
    const auto s = spline_curve(Spline::from_line(3, {0, 0}, {5, 0})).range(region);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->t0, 0.0);
    EXPECT_EQ(s->t1, 5.0);
    EXPECT_TRUE(s->bounded);
}

TEST(TanCurve, DegenerateCurvesHaveNoRange) {
    const Bounds2 region{{-10, -10}, {10, 10}};
    Spline bad_knots = Spline::from_control({{0, 0}, {1, 1}, {2, 0}, {3, 1}}, 3);
    bad_knots.knots.pop_back();
    Spline flat_domain = Spline::from_control({{0, 0}, {1, 1}, {2, 0}, {3, 1}}, 3);
    for (double& k : flat_domain.knots) k = 0.0;
    Spline infinite_start = Spline::from_control({{0, 0}, {1, 1}, {2, 0}, {3, 1}}, 3);
    for (std::size_t i = 0; i <= 3; ++i) infinite_start.knots[i] = -kInf;
    const struct {
        const char* what;
        TanCurve curve;
    } cases[] = {
        {"zero-length line", line({1, 1}, {1, 1})},
        {"line with a NaN end", line({kNaN, 0}, {1, 0})},
        {"line too long to square", line({-1e200, 0}, {1e200, 0})},
        {"circle of radius 0", circle({0, 0}, 0)},
        {"circle below 1e-300", circle({0, 0}, 1e-301)},
        {"negative circle radius", circle({0, 0}, -1)},
        {"infinite circle radius", circle({0, 0}, kInf)},
        {"NaN circle radius", circle({0, 0}, kNaN)},
        {"ellipse without major axis", ellipse({0, 0}, {0, 0}, 0.5)},
        {"flat ellipse", ellipse({0, 0}, {1, 0}, 0.0)},
        {"negative ratio", ellipse({0, 0}, {1, 0}, -0.5)},
        {"NaN ratio", ellipse({0, 0}, {1, 0}, kNaN)},
        {"infinite ratio", ellipse({0, 0}, {1, 0}, kInf)},
        {"spline with a knot missing", spline_curve(bad_knots)},
        {"spline with an empty domain", spline_curve(flat_domain)},
        {"spline starting at minus infinity", spline_curve(infinite_start)},
        {"empty spline", spline_curve(Spline{})},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.curve.range(region).has_value()) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Sampling

TEST(FilletSample, IntervalCountDependsOnTheCurve) {
    const auto control = [](std::size_t n) {
        std::vector<Vec2> pts;
        for (std::size_t i = 0; i < n; ++i)
            pts.push_back({static_cast<double>(i), (i % 2) ? 1.0 : 0.0});
        return Spline::from_control(pts, 3);
    };
    const struct {
        const char* what;
        TanCurve curve;
        double t0, t1;
        std::size_t points;
    } cases[] = {
        {"line: one interval", line({0, 0}, {1, 0}), -3.0, 5.0, 2},
        {"circle: 720", circle({0, 0}, 1), 0.0, kTau, 721},
        {"ellipse: 720", ellipse({0, 0}, {2, 0}, 0.5), 0.0, kTau, 721},
        {"spline of 4 points: at least 256", spline_curve(control(4)), 0.0, 1.0, 257},
        {"spline of 20 points: 16 each", spline_curve(control(20)), 0.0, 1.0, 321},
        {"spline of 200 points: at most 2048", spline_curve(control(200)), 0.0, 1.0, 2049},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto runs = fillet::sample(c.curve, c.t0, c.t1, 0.25);
        ASSERT_EQ(runs.size(), 1u);
        ASSERT_EQ(runs[0].size(), c.points);
        EXPECT_EQ(runs[0].front().first, c.t0);
        EXPECT_DOUBLE_EQ(runs[0].back().first, c.t1);
        for (std::size_t i = 1; i < runs[0].size(); ++i)
            ASSERT_LT(runs[0][i - 1].first, runs[0][i].first);
        // Every sample is the offset at its own parameter.
        for (const auto& [t, p] : runs[0]) ASSERT_EQ(p, *c.curve.offset(t, 0.25));
    }
}

TEST(FilletSample, CircleOffsetInwardsIsASmallerCircle) {
    const auto runs = fillet::sample(circle({1, 1}, 2), 0.0, kTau, 0.5);
    ASSERT_EQ(runs.size(), 1u);
    for (const auto& [t, p] : runs[0]) ASSERT_NEAR(p.dist({1, 1}), 1.5, 1e-12);
}

TEST(FilletSample, RunsBreakWhereTheOffsetDoesNotExist) {
    // Degree 1 through (0,0), (1,0), (1,0), (2,0): the curve stands still for
    // the middle third of its domain, where it has no normal.
    const TanCurve stalls = spline_curve(Spline::from_control({{0, 0}, {1, 0}, {1, 0}, {2, 0}}, 1));
    const auto runs = fillet::sample(stalls, 0.0, 1.0, 1.0);
    ASSERT_EQ(runs.size(), 2u);
    // 256 intervals: samples 0..85 lie before 1/3, 171..256 from 2/3 on.
    EXPECT_EQ(runs[0].size(), 86u);
    EXPECT_EQ(runs[1].size(), 86u);
    EXPECT_EQ(runs[0].front().first, 0.0);
    EXPECT_LT(runs[0].back().first, 1.0 / 3.0);
    EXPECT_GE(runs[1].front().first, 2.0 / 3.0);
    EXPECT_EQ(runs[1].back().first, 1.0);
    // With distance 0 no normal is needed and the run is whole.
    const auto whole = fillet::sample(stalls, 0.0, 1.0, 0.0);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].size(), 257u);
}

TEST(FilletSample, LonePointsAreDropped) {
    // A zero-length line has no normal anywhere: nothing at all.
    EXPECT_TRUE(fillet::sample(line({2, 2}, {2, 2}), 0.0, 1.0, 1.0).empty());
    // A circle at infinity has no finite offset.
    EXPECT_TRUE(fillet::sample(circle({kInf, 0}, 1), 0.0, kTau, 0.0).empty());
}

// ---------------------------------------------------------------------------
// Crossings of sampled runs

SampleRun run_of(std::vector<Vec2> pts, double t0 = 0.0) {
    SampleRun run;
    for (std::size_t i = 0; i < pts.size(); ++i)
        run.emplace_back(t0 + static_cast<double>(i), pts[i]);
    return run;
}

TEST(FilletCrossings, InterpolatesTheParametersOfEachCrossing) {
    // A: 40 points along y = 0 with parameter x (so the crossing is past the
    // first chunks); B: a vertical segment at x = 20.25 with parameters 10..11.
    std::vector<Vec2> along;
    for (int i = 0; i < 40; ++i) along.push_back({static_cast<double>(i), 0.0});
    const std::vector<SampleRun> a = {run_of(along)};
    const std::vector<SampleRun> b = {run_of({{20.25, -1}, {20.25, 3}}, 10.0)};
    const auto found = fillet::crossings(a, b);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_DOUBLE_EQ(found[0].first, 20.25);
    EXPECT_DOUBLE_EQ(found[0].second, 10.25);
}

TEST(FilletCrossings, TouchingEndsCountParallelSegmentsDoNot) {
    const std::vector<SampleRun> a = {run_of({{0, 0}, {1, 0}})};
    // Meets A's end point exactly: both parameters at the segment ends.
    const auto touch = fillet::crossings(a, {run_of({{1, 0}, {1, 1}}, 5.0)});
    ASSERT_EQ(touch.size(), 1u);
    EXPECT_EQ(touch[0], (fillet::Candidate{1.0, 5.0}));
    // Just short of the end, within the tolerance: clamped onto it.
    const auto within = fillet::crossings(a, {run_of({{1 + 5e-10, -1}, {1 + 5e-10, 1}})});
    ASSERT_EQ(within.size(), 1u);
    EXPECT_EQ(within[0].first, 1.0);
    EXPECT_EQ(within[0].second, 0.5);
    // Beyond the tolerance: nothing.
    EXPECT_TRUE(fillet::crossings(a, {run_of({{1 + 1e-6, -1}, {1 + 1e-6, 1}})}).empty());
    // Overlapping collinear and parallel segments give nothing.
    EXPECT_TRUE(fillet::crossings(a, {run_of({{0.5, 0}, {2, 0}})}).empty());
    EXPECT_TRUE(fillet::crossings(a, {run_of({{0, 1e-12}, {1, 1e-12}})}).empty());
}

TEST(FilletCrossings, OrderFollowsRunsThenChunksThenSegments) {
    // A zigzag crossing y = 0 in every segment; two horizontal B runs.
    std::vector<Vec2> zig;
    for (int i = 0; i < 40; ++i) zig.push_back({static_cast<double>(i), (i % 2) ? 1.0 : -1.0});
    const std::vector<SampleRun> a = {run_of(zig)};
    const std::vector<SampleRun> b = {run_of({{-1, 0.5}, {50, 0.5}}, 0.0),
                                      run_of({{-1, -0.5}, {50, -0.5}}, 100.0)};
    const auto found = fillet::crossings(a, b);
    ASSERT_EQ(found.size(), 78u);
    // All crossings with B's first run come first, in A's order.
    for (std::size_t i = 0; i < 39; ++i) {
        EXPECT_LT(found[i].second, 100.0);
        EXPECT_GE(found[39 + i].second, 100.0);
        EXPECT_GT(found[i].first, static_cast<double>(i));
        EXPECT_LT(found[i].first, static_cast<double>(i + 1));
    }
}

TEST(FilletCrossings, StopsAPairOfRunsOncePast512) {
    std::vector<Vec2> zig;
    for (int i = 0; i < 1001; ++i) zig.push_back({static_cast<double>(i), (i % 2) ? 1.0 : -1.0});
    const std::vector<SampleRun> a = {run_of(zig)};
    const SampleRun across = run_of({{-1, 0}, {2000, 0}});
    // 1000 crossings exist; the 513th is appended to a list of 512 and ends the scan.
    EXPECT_EQ(fillet::crossings(a, {across}).size(), 513u);
    // A later pair of runs still adds its first candidate, then stops too.
    EXPECT_EQ(fillet::crossings(a, {across, across}).size(), 514u);
}

TEST(FilletCrossings, NonFinitePointsAreSkippedWithoutHarm) {
    const std::vector<SampleRun> a = {run_of({{0, 0}, {kNaN, 0}, {2, 0}, {3, 0}})};
    const std::vector<SampleRun> b = {run_of({{2.5, -1}, {2.5, 1}})};
    const auto found = fillet::crossings(a, b);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_DOUBLE_EQ(found[0].first, 2.5);
    EXPECT_TRUE(fillet::crossings({}, b).empty());
    EXPECT_TRUE(fillet::crossings(a, {SampleRun{}}).empty());
}

// ---------------------------------------------------------------------------
// Fillet circles: lines

TEST(TangentCircles, CrossingLinesGiveOneFitPerSidePair) {
    const TanCurve a = line({-1, 0}, {1, 0});
    const TanCurve b = line({0, -1}, {0, 1});
    const auto fits = solve(a, b, 1.0);
    // Left of A is +y, left of B is −x; side pairs (1,1), (1,−1), (−1,1), (−1,−1).
    const Vec2 centers[] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    ASSERT_EQ(fits.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_VEC_NEAR(fits[i].center, centers[i], 1e-12);
        EXPECT_VEC_NEAR(fits[i].point_a, (Vec2{centers[i].x, 0}), 1e-12);
        EXPECT_VEC_NEAR(fits[i].point_b, (Vec2{0, centers[i].y}), 1e-12);
        EXPECT_NEAR(fits[i].param_a, (centers[i].x + 1) / 2, 1e-12);
        EXPECT_NEAR(fits[i].param_b, (centers[i].y + 1) / 2, 1e-12);
    }
}

TEST(TangentCircles, LinePairsAtVariousAngles) {
    const struct {
        Vec2 a0, a1, b0, b1;
        double radius;
    } cases[] = {
        {{0, 0}, {1, 0}, {0, 0}, {0.5, 0.8660254037844386}, 1.0}, // 60°
        {{2, 1}, {5, 3}, {-1, 4}, {3, -2}, 0.75},
        {{0, 0}, {10, 0}, {3, 0}, {4, 0.2}, 0.1},  // shallow: centres far out
        {{0, 0}, {10, 0}, {12, -5}, {12, 5}, 1.0}, // lines cross beyond the segments
    };
    for (const auto& c : cases) {
        const TanCurve a = line(c.a0, c.a1);
        const TanCurve b = line(c.b0, c.b1);
        const auto fits = solve(a, b, c.radius);
        ASSERT_EQ(fits.size(), 4u);
        // The centre of side pair (sA, sB) solves nA·(x − a0) = sA·r, nB·(x − b0) = sB·r.
        const Vec2 na = (c.a1 - c.a0).perp().unit();
        const Vec2 nb = (c.b1 - c.b0).perp().unit();
        const double sides[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (std::size_t i = 0; i < 4; ++i) {
            const double ra = sides[i][0] * c.radius + na.dot(c.a0);
            const double rb = sides[i][1] * c.radius + nb.dot(c.b0);
            const double det = na.x * nb.y - na.y * nb.x;
            const Vec2 expected{(ra * nb.y - rb * na.y) / det, (na.x * rb - nb.x * ra) / det};
            EXPECT_VEC_NEAR(fits[i].center, expected, 1e-9);
            expect_fit_touches_both(a, b, fits[i], c.radius);
        }
    }
}

TEST(TangentCircles, ParallelLinesHaveNoFit) {
    const TanCurve a = line({0, 0}, {10, 0});
    const TanCurve b = line({0, 2}, {10, 2});
    for (double r : {0.0, 0.5, 1.0, 2.0}) EXPECT_TRUE(solve(a, b, r).empty()) << r;
    // Opposite directions as well.
    EXPECT_TRUE(solve(a, line({10, 2}, {0, 2}), 1.0).empty());
}

TEST(TangentCircles, RadiusZeroGivesIntersectionPoints) {
    const auto fits = solve(line({0, 0}, {4, 4}), line({0, 4}, {4, 0}), 0.0);
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_VEC_NEAR(fits[0].center, (Vec2{2, 2}), 1e-12);
    EXPECT_EQ(fits[0].point_a, fits[0].center);
    EXPECT_VEC_NEAR(fits[0].point_b, fits[0].center, 1e-12);
    EXPECT_NEAR(fits[0].param_a, 0.5, 1e-12);
    EXPECT_NEAR(fits[0].param_b, 0.5, 1e-12);
}

TEST(TangentCircles, BadRadiusGivesNothingNegativeZeroActsAsZero) {
    const TanCurve a = line({-1, 0}, {1, 0});
    const TanCurve b = line({0, -1}, {0, 1});
    for (double r : {-1.0, -1e-300, kInf, -kInf, kNaN}) EXPECT_TRUE(solve(a, b, r).empty()) << r;
    const auto zero = solve(a, b, 0.0);
    const auto negative_zero = solve(a, b, -0.0);
    ASSERT_EQ(zero.size(), 1u);
    ASSERT_EQ(negative_zero.size(), 1u);
    EXPECT_EQ(negative_zero[0].center, zero[0].center);
    EXPECT_EQ(negative_zero[0].param_a, zero[0].param_a);
    EXPECT_EQ(negative_zero[0].param_b, zero[0].param_b);
}

TEST(TangentCircles, PicksWidenTheSearchedStretchOfALine) {
    // The lines meet at (−10, 0), far outside the region their short
    // segments span.
    const TanCurve a = line({0, 0}, {1, 0});
    const TanCurve b = line({0, 1}, {1, 1.1});
    EXPECT_TRUE(solve(a, b, 0.0).empty());
    // Picks that are not finite add nothing.
    EXPECT_TRUE(solve(a, b, 0.0, {{kNaN, 0}, {-kInf, 0}}).empty());
    const auto fits = solve(a, b, 0.0, {{-10, 0}});
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_VEC_NEAR(fits[0].center, (Vec2{-10, 0}), 1e-9);
    EXPECT_NEAR(fits[0].param_a, -10.0, 1e-9);
}

// ---------------------------------------------------------------------------
// Fillet circles: circles

TEST(TangentCircles, LineAndCircleAtRadiusZeroGiveTheTwoIntersections) {
    const TanCurve a = line({-5, 0}, {5, 0});
    const TanCurve b = circle({0, 0}, 2);
    const auto fits = solve(a, b, 0.0);
    ASSERT_EQ(fits.size(), 2u);
    // The circle's sampling starts at angle 0: (2, 0) is found first.
    EXPECT_VEC_NEAR(fits[0].center, (Vec2{2, 0}), 1e-12);
    EXPECT_VEC_NEAR(fits[1].center, (Vec2{-2, 0}), 1e-12);
    for (const CornerFit& f : fits) {
        EXPECT_VEC_NEAR(f.point_a, f.center, 1e-12);
        EXPECT_VEC_NEAR(f.point_b, f.center, 1e-12);
        EXPECT_NEAR(f.param_a, (f.center.x + 5) / 10, 1e-12);
        expect_fit_touches_both(a, b, f, 0.0);
    }
}

TEST(TangentCircles, RepeatedCrossingsAreReportedOnce) {
    // (2, 0) is a sample of the circle at both ends of its run, and (−2, 0)
    // is shared by two segments: more candidates than distinct fits.
    const TanCurve a = line({-5, 0}, {5, 0});
    const TanCurve b = circle({0, 0}, 2);
    const Bounds2 region{{-9.5, -6.5}, {9.5, 6.5}};
    const auto runs_a = fillet::sample(a, a.range(region)->t0, a.range(region)->t1, 0.0);
    const auto runs_b = fillet::sample(b, 0.0, kTau, 0.0);
    EXPECT_GT(fillet::crossings(runs_a, runs_b).size(), 2u);
    EXPECT_EQ(solve(a, b, 0.0).size(), 2u);
}

TEST(TangentCircles, LineAndCircle) {
    // Circle of radius 1 at (0, 2) above the x axis, fillet radius 1: centres
    // on y = 1 at distance 2 from (0, 2), found while walking the offset circle
    // counter-clockwise (210° before 330°).
    const TanCurve a = line({-5, 0}, {5, 0});
    const TanCurve b = circle({0, 2}, 1);
    const auto fits = solve(a, b, 1.0);
    ASSERT_EQ(fits.size(), 2u);
    const double s3 = std::sqrt(3.0);
    EXPECT_VEC_NEAR(fits[0].center, (Vec2{-s3, 1}), 1e-9);
    EXPECT_VEC_NEAR(fits[0].point_a, (Vec2{-s3, 0}), 1e-9);
    EXPECT_VEC_NEAR(fits[0].point_b, (Vec2{-s3 / 2, 1.5}), 1e-9);
    EXPECT_VEC_NEAR(fits[1].center, (Vec2{s3, 1}), 1e-9);
    EXPECT_VEC_NEAR(fits[1].point_a, (Vec2{s3, 0}), 1e-9);
    EXPECT_VEC_NEAR(fits[1].point_b, (Vec2{s3 / 2, 1.5}), 1e-9);
    for (const CornerFit& f : fits) expect_fit_touches_both(a, b, f, 1.0);
}

TEST(TangentCircles, CircleAndCircle) {
    // Radii 2 and 1, centres 2.8 apart, fillet radius 0.5: the offset circles
    // of radii {1.5, 2.5} and {0.5, 1.5} meet for three side pairs.
    const Vec2 ca{0, 0}, cb{2.8, 0};
    const TanCurve a = circle(ca, 2);
    const TanCurve b = circle(cb, 1);
    const auto fits = solve(a, b, 0.5);
    ASSERT_EQ(fits.size(), 6u);
    const double offset_radii[3][2] = {{1.5, 1.5}, {2.5, 0.5}, {2.5, 1.5}};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto& [ra, rb] = offset_radii[i / 2];
        EXPECT_NEAR(fits[i].center.dist(ca), ra, 1e-9);
        EXPECT_NEAR(fits[i].center.dist(cb), rb, 1e-9);
        // The exact intersection of the two offset circles.
        const double x = (ra * ra - rb * rb + 2.8 * 2.8) / (2 * 2.8);
        EXPECT_NEAR(fits[i].center.x, x, 1e-9);
        EXPECT_NEAR(std::abs(fits[i].center.y), std::sqrt(ra * ra - x * x), 1e-9);
        expect_fit_touches_both(a, b, fits[i], 0.5);
    }
    // Each side pair gives one circle above and one below the centre line.
    for (std::size_t i = 0; i < 6; i += 2) EXPECT_LT(fits[i].center.y * fits[i + 1].center.y, 0);
}

// ---------------------------------------------------------------------------
// Fillet circles: ellipses and splines

TEST(TangentCircles, LineAndEllipse) {
    // Semi-axes 4 and 2; the line y = −2.8 lies below. Radius 0.5: only the
    // outer offset of the ellipse (reaching y = −2.5) meets the line's offset
    // y = −2.3, twice, symmetrically.
    const TanCurve a = line({-10, -2.8}, {10, -2.8});
    const TanCurve b = ellipse({0, 0}, {4, 0}, 0.5, 1.0, 2.0);
    const auto fits = solve(a, b, 0.5);
    ASSERT_EQ(fits.size(), 2u);
    for (const CornerFit& f : fits) {
        EXPECT_NEAR(f.center.y, -2.3, 1e-9);
        EXPECT_NEAR(f.point_a.y, -2.8, 1e-12);
        const double ex = f.point_b.x / 4, ey = f.point_b.y / 2;
        EXPECT_NEAR(ex * ex + ey * ey, 1.0, 1e-9) << "tangent point on the ellipse";
        expect_fit_touches_both(a, b, f, 0.5);
    }
    EXPECT_NEAR(fits[0].center.x, -fits[1].center.x, 1e-9);
}

TEST(TangentCircles, OneCentreTouchingTheEllipseTwiceGivesTwoFits) {
    // A circle of radius 4 about the centre of an ellipse with semi-axes 4
    // and 2 touches it at both ends of the major axis, and touches y = 4.
    const TanCurve a = line({-10, 4}, {10, 4});
    const TanCurve b = ellipse({0, 0}, {4, 0}, 0.5);
    const auto fits = solve(a, b, 4.0);
    ASSERT_EQ(fits.size(), 4u);
    EXPECT_VEC_NEAR(fits[0].center, (Vec2{0, 0}), 1e-9);
    EXPECT_VEC_NEAR(fits[0].point_b, (Vec2{4, 0}), 1e-9);
    EXPECT_VEC_NEAR(fits[1].center, (Vec2{0, 0}), 1e-9);
    EXPECT_VEC_NEAR(fits[1].point_b, (Vec2{-4, 0}), 1e-9);
    EXPECT_VEC_NEAR(fits[2].center, (Vec2{8, 0}), 1e-9);
    EXPECT_VEC_NEAR(fits[3].center, (Vec2{-8, 0}), 1e-9);
    for (const CornerFit& f : fits) expect_fit_touches_both(a, b, f, 4.0);
}

TEST(TangentCircles, TiltedEllipseMeetsItsAxisAtTheVertices) {
    // Major axis (3, 4) from (1, 1): the line along it meets the ellipse at
    // centre ± major.
    const TanCurve a = line({1, 1}, {4, 5});
    const TanCurve b = ellipse({1, 1}, {3, 4}, 0.4);
    const auto fits = solve(a, b, 0.0);
    ASSERT_EQ(fits.size(), 2u);
    EXPECT_VEC_NEAR(fits[0].center, (Vec2{4, 5}), 1e-9);
    EXPECT_NEAR(fits[0].param_a, 1.0, 1e-9);
    EXPECT_VEC_NEAR(fits[1].center, (Vec2{-2, -3}), 1e-9);
    EXPECT_NEAR(fits[1].param_a, -1.0, 1e-9);
    EXPECT_NEAR(std::cos(fits[1].param_b), -1.0, 1e-9);
}

TEST(TangentCircles, StraightSplineAndLine) {
    // A cubic along the x axis whose parameter is the distance from (−5, 0),
    // and the vertical line x = 1.
    const TanCurve a = spline_curve(Spline::from_line(3, {-5, 0}, {5, 0}));
    const TanCurve b = line({1, -5}, {1, 5});
    const auto fits = solve(a, b, 1.0);
    ASSERT_EQ(fits.size(), 4u);
    // Left of A is +y, left of B is −x.
    const Vec2 centers[] = {{0, 1}, {2, 1}, {0, -1}, {2, -1}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_VEC_NEAR(fits[i].center, centers[i], 1e-9);
        EXPECT_VEC_NEAR(fits[i].point_a, (Vec2{centers[i].x, 0}), 1e-9);
        EXPECT_VEC_NEAR(fits[i].point_b, (Vec2{1, centers[i].y}), 1e-9);
        EXPECT_NEAR(fits[i].param_a, centers[i].x + 5, 1e-9);
    }
}

TEST(TangentCircles, SplineKeepsToItsDomainWhereALineDoesNot) {
    // The tangent points would lie at x = 11, beyond the end at x = 10.
    const TanCurve b = line({12, -5}, {12, 5});
    EXPECT_TRUE(solve(spline_curve(Spline::from_line(3, {0, 0}, {10, 0})), b, 1.0).empty());
    EXPECT_EQ(solve(line({0, 0}, {10, 0}), b, 1.0).size(), 4u);
}

TEST(TangentCircles, SplineParameterIsClampedToItsEnd) {
    // The line passes 2e-11 beyond the spline's end, close enough for the
    // sampled crossing; refinement pushes past the end and is held there.
    const Spline s = Spline::from_line(1, {0, 0}, {10, 0});
    const auto fits = solve(spline_curve(s), line({10 + 2e-11, -1}, {10 + 2e-11, 1}), 0.0);
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_EQ(fits[0].param_a, s.hi());
    EXPECT_EQ(fits[0].point_a, (Vec2{10, 0}));
}

TEST(TangentCircles, CurvedSplineAndLine) {
    const Spline s = Spline::from_control({{0, 0}, {2, 4}, {4, -2}, {6, 2}}, 3);
    const TanCurve a = spline_curve(s);
    const TanCurve b = line({-10, 1}, {10, 1});
    for (double r : {0.0, 0.3}) {
        SCOPED_TRACE(r);
        const auto fits = solve(a, b, r);
        ASSERT_FALSE(fits.empty());
        for (const CornerFit& f : fits) {
            EXPECT_GE(f.param_a, s.lo());
            EXPECT_LE(f.param_a, s.hi());
            EXPECT_NEAR(std::abs(f.center.y - 1.0), r, 1e-9);
            expect_fit_touches_both(a, b, f, r);
        }
    }
    // y(t) = 12t − 30t² + 20t³, and y − 1 = (2t − 1)(10t² − 10t + 1): three
    // crossings, the middle one exactly on a sample.
    const auto crossings = solve(a, b, 0.0);
    ASSERT_EQ(crossings.size(), 3u);
    const double roots[] = {0.5 - std::sqrt(0.15), 0.5, 0.5 + std::sqrt(0.15)};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(crossings[i].param_a, roots[i], 1e-9);
}

TEST(TangentCircles, EllipseAndSpline) {
    const TanCurve a = ellipse({0, 0}, {3, 0}, 0.5);
    const Spline s = Spline::from_control({{-4, 2}, {-1, -3}, {1, 3}, {4, -2}}, 3);
    const TanCurve b = spline_curve(s);
    for (double r : {0.0, 0.4}) {
        SCOPED_TRACE(r);
        const auto fits = solve(a, b, r);
        ASSERT_FALSE(fits.empty());
        for (const CornerFit& f : fits) {
            EXPECT_GE(f.param_b, s.lo());
            EXPECT_LE(f.param_b, s.hi());
            expect_fit_touches_both(a, b, f, r);
        }
    }
}

TEST(TangentCircles, AtMost64Fits) {
    // A zigzag of 100 points between y = ±1 crosses y = 0 ninety-nine times.
    std::vector<Vec2> zig;
    for (int i = 0; i < 100; ++i) zig.push_back({static_cast<double>(i), (i % 2) ? 1.0 : -1.0});
    const auto fits =
        solve(spline_curve(Spline::from_control(zig, 1)), line({-1, 0}, {101, 0}), 0.0);
    ASSERT_EQ(fits.size(), 64u);
    for (std::size_t i = 0; i < fits.size(); ++i) {
        EXPECT_VEC_NEAR(fits[i].center, (Vec2{static_cast<double>(i) + 0.5, 0}), 1e-9);
    }
}

// ---------------------------------------------------------------------------
// Degenerate input

TEST(TangentCircles, DegenerateOrNonFiniteCurvesGiveNothing) {
    const TanCurve good = line({-1, 0}, {1, 0});
    Spline bad_knots = Spline::from_control({{0, 0}, {1, 1}, {2, -1}, {3, 0}}, 3);
    bad_knots.knots.push_back(1.0);
    // Valid by the knot rule, but its domain never ends.
    Spline endless = Spline::from_control({{0, 0}, {1, 1}, {2, -1}, {3, 0}}, 3);
    for (std::size_t i = 4; i < endless.knots.size(); ++i) endless.knots[i] = kInf;
    const struct {
        const char* what;
        TanCurve curve;
    } cases[] = {
        {"zero-length line", line({0.5, 0.5}, {0.5, 0.5})},
        {"line with a NaN end", line({0, -1}, {kNaN, 1})},
        {"line with an infinite end", line({0, -1}, {0, kInf})},
        {"circle of radius 0", circle({0, 0}, 0)},
        {"circle of radius 1e-301", circle({0, 0}, 1e-301)},
        {"circle of NaN radius", circle({0, 0}, kNaN)},
        {"circle at infinity", circle({kInf, 0}, 1)},
        {"ellipse of NaN ratio", ellipse({0, 0}, {2, 0}, kNaN)},
        {"ellipse without major axis", ellipse({0, 0}, {0, 0}, 0.5)},
        {"ellipse with a NaN centre", ellipse({kNaN, 0}, {2, 0}, 0.5)},
        {"spline whose knots do not match", spline_curve(bad_knots)},
        {"empty spline", spline_curve(Spline{})},
        {"spline with an infinite domain", spline_curve(endless)},
        {"spline of NaN points", spline_curve(Spline::from_control({{kNaN, 0}, {kNaN, 1}}, 1))},
    };
    for (const auto& c : cases) {
        for (double r : {0.0, 0.5}) {
            EXPECT_TRUE(solve(good, c.curve, r).empty()) << c.what << " radius " << r;
            EXPECT_TRUE(solve(c.curve, good, r).empty()) << c.what << " radius " << r;
        }
    }
}

TEST(TangentCircles, RegionThatIsNotFiniteGivesNothing) {
    // Finite curves, but a box wider than the largest double.
    const TanCurve a = line({-1e308, 0}, {1e308, 0});
    const TanCurve b = line({0, -1}, {0, 1});
    EXPECT_TRUE(solve(a, b, 0.0).empty());
    EXPECT_TRUE(solve(b, b, 0.0, {{-1.7e308, 0}, {1.7e308, 0}}).empty());
}

TEST(TangentCircles, SplineWithANonFinitePointStillSolvesWhereItCan) {
    // The NaN control point spoils the middle of the curve; no crash, and
    // whatever is reported is a true intersection.
    const Spline s = Spline::from_control({{0, 0}, {1, 1}, {2, 0}, {kNaN, 1}, {4, 0}, {5, 1}}, 1);
    const TanCurve a = spline_curve(s);
    const TanCurve b = line({-1, 0.5}, {6, 0.5});
    for (const CornerFit& f : solve(a, b, 0.0)) {
        EXPECT_TRUE(f.center.is_finite());
        EXPECT_NEAR(f.center.y, 0.5, 1e-9);
        expect_fit_touches_both(a, b, f, 0.0);
    }
}

} // namespace
} // namespace zendral_geom
