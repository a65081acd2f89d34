/*
 * Checks fitting a spline through points, from the helper steps up to finished curves. Input has
 * its repeated points merged, is given parameters between 0 and 1, then knots, and ends in a
 * linear solve for the control points. The tests follow that path: the merging, parameter, knot
 * and span helpers come first, then Spline::fit_with on open, closed and tangent fits and on input
 * that cannot be interpolated. Degree and the control and knot counts tell which route a fit took.
 */
#include "zendral_geom/spline_fit.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "zendral_geom/spline.hpp"

#include "geom_test_support.hpp"

namespace {

using namespace zendral_geom::test;

using zendral_geom::FitOptions;
using zendral_geom::KnotParam;
using zendral_geom::Spline;
using zendral_geom::Vec2;
namespace fit = zendral_geom::spline_fit;

// An interpolating spline meets every fit point at that point's parameter.
void expect_through(const Spline& s, const std::vector<Vec2>& points, const std::vector<double>& t,
                    double tol = 1e-9) {
    // A size mismatch returns from this helper before t[i] could read past the end, but the
    // calling test carries on. Closed parameter lists hold one value more than there are points,
    // so callers drop the last one first.
    ASSERT_EQ(points.size(), t.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        expect_near(s.eval(t[i]), points[i], tol, "point " + std::to_string(i));
}

// Points on a sine over a gentle slope. x grows by step each time, so neighbours lie at least step
// apart, far beyond the 1e-12 merge distance even at 0.01, and a fit keeps all n of them.
std::vector<Vec2> wave(std::size_t n, double step = 1.0) {
    std::vector<Vec2> pts;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) * step;
        pts.push_back({x, 3.0 * std::sin(0.7 * x) + 0.1 * x});
    }
    return pts;
}

// --- merging repeated points -------------------------------------------------

TEST(SplineFitKinks, MergesRepeatsAndFlagsTheKeptPoint) {
    const Vec2 A{0, 0}, B{1, 0}, C{1, 1}, D{0, 1};
    struct Case {
        const char* name;
        std::vector<Vec2> in;
        bool closed;
        std::vector<Vec2> out;
        std::vector<bool> flags;
    };
    // A flag marks a kept point that absorbed a repeat. In {A, B, C, A, A} the two trailing A's
    // merge into one flagged A; it equals the first point, so a closed list drops it and its flag
    // passes to the front.
    const Case cases[] = {
        {"no repeats", {A, B, C}, false, {A, B, C}, {false, false, false}},
        {"repeated first point", {A, A, B, C}, false, {A, B, C}, {true, false, false}},
        {"a run of three", {A, B, B, B, C}, false, {A, B, C}, {false, true, false}},
        {"within 1e-12", {A, {1e-13, 0}, B}, false, {A, B}, {true, false}},
        {"just beyond 1e-12", {A, {2e-12, 0}}, false, {A, {2e-12, 0}}, {false, false}},
        {"closing point dropped", {A, B, C, A}, true, {A, B, C}, {false, false, false}},
        {"closing kink moves to the front", {A, B, C, A, A}, true, {A, B, C}, {true, false, false}},
        {"closing point kept below four points", {A, B, A}, true, {A, B, A}, {false, false, false}},
        {"open list keeps its closing point",
         {A, B, C, A},
         false,
         {A, B, C, A},
         {false, false, false, false}},
        {"closed square", {A, B, C, D}, true, {A, B, C, D}, {false, false, false, false}},
        {"empty", {}, true, {}, {}},
    };
    for (const Case& c : cases) {
        const fit::Merged m = fit::kinks(c.in, c.closed);
        EXPECT_EQ(m.points, c.out) << c.name;
        EXPECT_EQ(m.kinks, c.flags) << c.name;
    }
}

// --- parameters and knots -----------------------------------------------------

TEST(SplineFitParams, SpacingRules) {
    const std::vector<Vec2> chords{{0, 0}, {10, 0}, {10, 30}}; // chords 10 and 30
    const std::vector<Vec2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const double s = std::sqrt(10.0) / (std::sqrt(10.0) + std::sqrt(30.0));
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        KnotParam kind;
        bool closed;
        std::vector<double> expected;
    };
    // Each list is scaled by its total, so the last value is 1. A closed list gets one parameter
    // more than it has points, for the way back to the first: the square's four equal sides give
    // five values. For two equal points the only step is 1e-12, and 1e-12 / 1e-12 = 1 avoids
    // dividing zero by zero.
    const Case cases[] = {
        {"chord", chords, KnotParam::Chord, false, {0, 0.25, 1}},
        {"square root of chord", chords, KnotParam::SqrtChord, false, {0, s, 1}},
        {"uniform", wave(5), KnotParam::Uniform, false, {0, 0.25, 0.5, 0.75, 1}},
        {"closed adds the closing chord", square, KnotParam::Chord, true, {0, 0.25, 0.5, 0.75, 1}},
        {"a repeated point steps 1e-12", {{0, 0}, {0, 0}}, KnotParam::Chord, false, {0, 1}},
        {"single point", {{5, 5}}, KnotParam::Chord, false, {0}},
        {"single closed point", {{5, 5}}, KnotParam::Chord, true, {0, 1}},
        {"no points", {}, KnotParam::Chord, false, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> t = fit::params(c.points, c.kind, c.closed);
        ASSERT_EQ(t.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < t.size(); ++i) EXPECT_DOUBLE_EQ(t[i], c.expected[i]) << c.name;
    }
    // Chords of 10 and 30 under the centripetal rule: the middle point sits near 0.366.
    EXPECT_NEAR(fit::params(chords, KnotParam::SqrtChord, false)[1], 0.366, 5e-4);
}

// Each point and each tangent adds one equation, hence one control point. In these cases the
// degree is that count minus one, capped at 3: two points give 1, with one tangent 2, with both 3.
// The knot count is control points plus degree plus 1.
TEST(SplineFitKnots, InterpolationKnots) {
    const std::vector<double> five{0, 0.25, 0.5, 0.75, 1};
    struct Case {
        const char* name;
        std::vector<double> t;
        bool start, end;
        std::size_t degree;
        std::vector<double> knots;
    };
    // Inner knots average three neighbouring parameters: five points give (0.25 + 0.5 + 0.75) / 3
    // = 0.5. A start tangent counts the first parameter twice, so 0, 0, 0.25, 0.5, 0.75, 1 yields
    // (0 + 0.25 + 0.5) / 3 = 0.25 and then 0.5; an end tangent mirrors this.
    const Case cases[] = {
        {"two points: a line", {0, 1}, false, false, 1, {0, 0, 1, 1}},
        {"two points and a start tangent", {0, 1}, true, false, 2, {0, 0, 0, 1, 1, 1}},
        {"two points and both tangents", {0, 1}, true, true, 3, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"three points", {0, 0.5, 1}, false, false, 2, {0, 0, 0, 1, 1, 1}},
        {"four points", {0, 0.2, 0.7, 1}, false, false, 3, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"five points: averages of three", five, false, false, 3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}},
        {"start tangent repeats the first parameter",
         five,
         true,
         false,
         3,
         {0, 0, 0, 0, 0.25, 0.5, 1, 1, 1, 1}},
        {"end tangent repeats the last parameter",
         five,
         false,
         true,
         3,
         {0, 0, 0, 0, 0.5, 0.75, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        const auto [p, knots] = fit::interp_knots(c.t, c.start, c.end);
        EXPECT_EQ(p, c.degree) << c.name;
        EXPECT_EQ(knots, c.knots) << c.name;
    }
}

TEST(SplineFitKnots, PeriodicKnotsWrapTheParameters) {
    // The inner part is t itself, and each side gains as many knots as the degree by shifting one
    // period: 0.25, 0.5 and 0.75 less 1 in front, the same plus 1 behind. That makes 4 + 2·3 + 1 =
    // 11 knots.
    const std::vector<double> t{0, 0.25, 0.5, 0.75, 1};
    EXPECT_EQ(fit::periodic_knots(t, 4, 3),
              (std::vector<double>{-0.75, -0.5, -0.25, 0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75}));
    // With three points at degree 3 the wrap goes once around the whole loop, so it reaches 0 − 1
    // = −1 in front and 1 + 1 = 2 behind.
    const std::vector<double> three{0, 0.5, 0.75, 1};
    EXPECT_EQ(fit::periodic_knots(three, 3, 3),
              (std::vector<double>{-1, -0.5, -0.25, 0, 0.5, 0.75, 1, 1.5, 1.75, 2}));
    EXPECT_EQ(fit::periodic_knots(three, 3, 1), (std::vector<double>{-0.25, 0, 0.5, 0.75, 1, 1.5}));
}

TEST(SplineFitKnots, SpanSearch) {
    const std::vector<double> u{0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    struct Case {
        double t;
        std::size_t span;
    };
    // The non-empty spans are 3, from 0 to 0.5, and 4, from 0.5 to 1. A parameter on the inner
    // knot belongs to the span on its right. The end value 1 stays in span 4 instead of an empty
    // one, and values outside the range go to the nearest of the two.
    const Case cases[] = {{0, 3}, {0.25, 3}, {0.5, 4}, {0.75, 4}, {1, 4}, {7, 4}, {-1, 3}};
    for (const Case& c : cases) EXPECT_EQ(fit::find_span(c.t, 3, 5, u), c.span) << c.t;
}

// --- small open fits ------------------------------------------------------------

TEST(SplineFitOpen, TrivialSplinesForNoOrOnePoint) {
    // The closed flag is kept even without points. The knots are those of a line, which needs two
    // control points, so with none the spline is not valid.
    for (bool closed : {false, true}) {
        const Spline none = Spline::fit_with({}, closed, {});
        EXPECT_EQ(none.degree, 1u);
        EXPECT_EQ(none.knots, (std::vector<double>{0, 0, 1, 1}));
        EXPECT_TRUE(none.control.empty());
        EXPECT_TRUE(none.fit.empty());
        EXPECT_EQ(none.closed, closed);
        EXPECT_FALSE(none.is_valid());
    }
    // One control point is still one short of the 4 − 1 − 1 = 2 that these knots call for.
    const Spline one = Spline::fit_with({{2, 3}}, false, {});
    EXPECT_EQ(one.degree, 1u);
    EXPECT_EQ(one.knots, (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(one.control, (std::vector<Vec2>{{2, 3}}));
    EXPECT_EQ(one.fit, (std::vector<Vec2>{{2, 3}}));
    EXPECT_FALSE(one.is_valid());

    // Closed, a single point becomes a valid line of zero length.
    const Spline dot = Spline::fit_with({{2, 3}}, true, {});
    EXPECT_TRUE(dot.is_valid());
    EXPECT_EQ(dot.degree, 1u);
    EXPECT_EQ(dot.control, (std::vector<Vec2>{{2, 3}, {2, 3}}));
    EXPECT_EQ(dot.fit, (std::vector<Vec2>{{2, 3}}));
    EXPECT_TRUE(dot.closed);

    // Two equal points are one point: not valid.
    EXPECT_FALSE(Spline::fit_with({{1, 1}, {1, 1}}, false, {}).is_valid());
}

TEST(SplineFitOpen, TwoPointsMakeALine) {
    const Spline s = Spline::fit_with({{0, 0}, {4, 2}}, false, {});
    EXPECT_EQ(s.degree, 1u);
    EXPECT_EQ(s.knots, (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(s.control, (std::vector<Vec2>{{0, 0}, {4, 2}}));
    EXPECT_EQ(s.fit, (std::vector<Vec2>{{0, 0}, {4, 2}}));
}

TEST(SplineFitOpen, ThreePointsMakeAQuadratic) {
    const Spline s = Spline::fit_with({{0, 0}, {1, 1}, {2, 0}}, false, {});
    EXPECT_EQ(s.degree, 2u);
    EXPECT_EQ(s.knots, (std::vector<double>{0, 0, 0, 1, 1, 1}));
    // Through (1, 1) at t = 0.5: the middle control point is 2·P1 − (P0 + P2)/2.
    EXPECT_EQ(s.control, (std::vector<Vec2>{{0, 0}, {1, 2}, {2, 0}}));
}

TEST(SplineFitOpen, FourOrMorePointsMakeCubicsThroughThePoints) {
    for (std::size_t n : {4u, 5u, 9u, 40u}) {
        for (KnotParam k : {KnotParam::Chord, KnotParam::SqrtChord, KnotParam::Uniform}) {
            const std::vector<Vec2> pts = wave(n, 0.9);
            const Spline s = Spline::fit_with(pts, false, with_knots(k));
            EXPECT_TRUE(s.is_valid());
            EXPECT_EQ(s.degree, 3u);
            EXPECT_EQ(s.control.size(), n);
            EXPECT_EQ(s.knots.size(), n + 4);
            // Clamped knots make the curve start and end on its outer control points, so these
            // must be the end points, up to rounding in the solve.
            expect_near(s.control.front(), pts.front(), 1e-12);
            expect_near(s.control.back(), pts.back(), 1e-12);
            EXPECT_TRUE(s.weights.empty());
            EXPECT_EQ(s.fit, pts);
            expect_through(s, pts, fit::params(pts, k, false));
        }
    }
}

TEST(SplineFitOpen, RepeatedFirstPointIsMergedButKeptInTheFitData) {
    const Vec2 A{0, 0}, B{2, 1}, C{4, 0};
    const Spline s = Spline::fit_with({A, A, B, C}, false, {});
    const Spline plain = Spline::fit_with({A, B, C}, false, {});
    // The input is stored unmerged here, while the control points come from A, B and C alone.
    EXPECT_EQ(s.fit, (std::vector<Vec2>{A, A, B, C}));
    EXPECT_EQ(s.control, plain.control);
    EXPECT_EQ(s.knots, plain.knots);
    // A to B and B to C are both √5 long, which puts B at 0.5.
    expect_through(s, {A, B, C}, {0, 0.5, 1});
}

// --- end tangents -----------------------------------------------------------------

TEST(SplineFitTangents, TwoPointsWithAStartTangent) {
    FitOptions o;
    o.start_tangent = Vec2{2, 0}; // stored as the unit vector
    const Spline s = Spline::fit_with({{0, 0}, {1, 1}}, false, o);
    EXPECT_EQ(s.degree, 2u);
    EXPECT_EQ(s.knots, (std::vector<double>{0, 0, 0, 1, 1, 1}));
    ASSERT_EQ(s.control.size(), 3u);
    // The start derivative is the chord length times the tangent: Q1 = Q0 + √2/2·(1, 0).
    EXPECT_EQ(s.control[0], (Vec2{0, 0}));
    // A clamped quadratic on 0 to 1 starts with derivative 2·(Q1 − Q0). The chord is √2 long, so
    // the step to Q1 is √2 / 2.
    EXPECT_DOUBLE_EQ(s.control[1].x, std::sqrt(2.0) / 2.0);
    EXPECT_EQ(s.control[1].y, 0.0);
    EXPECT_EQ(s.control[2], (Vec2{1, 1}));
    EXPECT_EQ(s.fit_opts.start_tangent, (Vec2{1, 0}));
}

TEST(SplineFitTangents, EndDerivativesAreLengthTimesTangent) {
    const std::vector<Vec2> pts = wave(7);
    // The parameter covers the whole polyline between 0 and 1, so a derivative of len times a unit
    // vector means about unit speed along it.
    double len = 0.0;
    for (std::size_t i = 1; i < pts.size(); ++i) len += pts[i - 1].dist(pts[i]);
    FitOptions o;
    o.start_tangent = Vec2{0, 1};
    o.end_tangent = Vec2{1, -1};
    const Spline s = Spline::fit_with(pts, false, o);
    EXPECT_EQ(s.degree, 3u);
    EXPECT_EQ(s.control.size(), 9u);
    expect_through(s, pts, fit::params(pts, KnotParam::Chord, false));
    expect_near(s.derivative(0.0), Vec2{0, 1} * len, 1e-8);
    expect_near(s.derivative(1.0), Vec2{1, -1}.unit() * len, 1e-8);
}

TEST(SplineFitTangents, TinyTangentsForceZeroOrAreDropped) {
    const std::vector<Vec2> pts = wave(5);
    // Length 1e-10: stays as the zero vector, and the start derivative is zero.
    FitOptions zero;
    zero.start_tangent = Vec2{1e-10, 0};
    const Spline s = Spline::fit_with(pts, false, zero);
    EXPECT_EQ(s.fit_opts.start_tangent, (Vec2{0, 0}));
    // Five points and one tangent: the zero vector still adds its equation, whereas a dropped
    // tangent would leave five control points.
    EXPECT_EQ(s.control.size(), 6u);
    expect_near(s.derivative(0.0), {0, 0}, 1e-9);

    // Length 1e-13 or a non-finite coordinate: dropped, the plain fit.
    const Spline plain = Spline::fit_with(pts, false, {});
    for (Vec2 t : {Vec2{1e-13, 0}, Vec2{kNaN, 1}, Vec2{kInf, 0}}) {
        FitOptions o;
        o.end_tangent = t;
        const Spline d = Spline::fit_with(pts, false, o);
        EXPECT_FALSE(d.fit_opts.end_tangent.has_value());
        EXPECT_EQ(d, plain);
    }
}

TEST(SplineFitOptions, StoresTheSanitisedOptions) {
    const std::vector<Vec2> pts = wave(6);
    FitOptions o;
    o.knots = KnotParam::SqrtChord;
    o.start_tangent = Vec2{3, 4};
    o.end_tangent = Vec2{0, -2};
    const Spline open = Spline::fit_with(pts, false, o);
    EXPECT_EQ(open.fit_opts.knots, KnotParam::SqrtChord);
    // {3, 4} has length 5, hence 3 / 5 and 4 / 5; {0, -2} is halved.
    EXPECT_EQ(open.fit_opts.start_tangent, (Vec2{0.6, 0.8}));
    EXPECT_EQ(open.fit_opts.end_tangent, (Vec2{0, -1}));

    // A closed fit never stores tangents.
    const Spline closed = Spline::fit_with(pts, true, o);
    EXPECT_FALSE(closed.fit_opts.start_tangent.has_value());
    EXPECT_FALSE(closed.fit_opts.end_tangent.has_value());
    EXPECT_EQ(closed.fit_opts.knots, KnotParam::SqrtChord);

    // NaN needs a case of its own, because a comparison such as bad < 0 is false for it.
    for (double bad : {-1.0, kNaN, kInf, -kInf}) {
        FitOptions t;
        t.tolerance = bad;
        EXPECT_EQ(Spline::fit_with(pts, false, t).fit_opts.tolerance, 0.0) << bad;
        EXPECT_EQ(Spline::fit_with(pts, true, t).fit_opts.tolerance, 0.0) << bad;
    }
}

// --- closed fits -----------------------------------------------------------------

TEST(SplineFitClosed, PeriodicCubicThroughDistinctPoints) {
    const Vec2 A{0, 0}, B{4, 0}, C{2, 3};
    const Spline s = Spline::fit_with({A, B, C, A}, true, {});
    EXPECT_TRUE(s.is_valid());
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(s.degree, 3u);
    // Three distinct points plus three wrapped copies make 6 control points, and 6 + 3 + 1 gives
    // 10 knots.
    EXPECT_EQ(s.control.size(), 6u);
    EXPECT_EQ(s.knots.size(), 10u);
    EXPECT_EQ(s.fit, (std::vector<Vec2>{A, B, C}));
    // The last three control points repeat the first three; together with the periodic knots this
    // lets the ends meet smoothly.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(s.control[i + 3], s.control[i]);
    const std::vector<double> t = fit::params({A, B, C}, KnotParam::Chord, true);
    EXPECT_EQ(t.size(), 4u);
    expect_through(s, {A, B, C}, {t[0], t[1], t[2]});
    // Smoothly closed: the ends meet with the same derivative.
    expect_near(s.eval(1.0), A, 1e-9);
    expect_near(s.derivative(0.0), s.derivative(1.0), 1e-8);

    // Without the closing point: the same curve.
    EXPECT_EQ(Spline::fit_with({A, B, C}, true, {}), s);
}

TEST(SplineFitClosed, ManyPointsAndEveryParametrisation) {
    std::vector<Vec2> pts;
    // The angle ends at 24 · 0.25 = 6, a little short of 2π, so the last point stays apart from
    // the first and is not dropped as a closing point.
    for (int i = 0; i < 25; ++i) {
        const double a = i * 0.25;
        pts.push_back({std::cos(a) * (3 + std::sin(3 * a)), std::sin(a) * (2 + 0.1 * i)});
    }
    for (KnotParam k : {KnotParam::Chord, KnotParam::SqrtChord, KnotParam::Uniform}) {
        const Spline s = Spline::fit_with(pts, true, with_knots(k));
        EXPECT_EQ(s.control.size(), 28u);
        EXPECT_EQ(s.knots.size(), 32u);
        // The periodic knots reach beyond 0 and 1 on both sides; lo and hi still give the one
        // period that the curve uses.
        EXPECT_EQ(s.lo(), 0.0);
        EXPECT_EQ(s.hi(), 1.0);
        const std::vector<double> t = fit::params(pts, k, true);
        expect_through(s, pts, std::vector<double>(t.begin(), t.end() - 1));
        expect_near(s.eval(1.0), pts.front(), 1e-9);
        expect_near(s.derivative(0.0), s.derivative(1.0), 1e-7);
    }
}

TEST(SplineFitClosed, TwoPointsGoThereAndBack) {
    const Vec2 A{0, 0}, B{3, 4};
    // Two points do not get the periodic cubic. The result has the form of an open fit through A,
    // B and A: degree 2, three control points, and B at 0.5 because both chords are 5 long.
    const Spline s = Spline::fit_with({A, B}, true, {});
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(s.fit, (std::vector<Vec2>{A, B}));
    EXPECT_EQ(s.degree, 2u);
    EXPECT_EQ(s.control.size(), 3u);
    expect_near(s.eval(0.0), A, 1e-12);
    expect_near(s.eval(0.5), B, 1e-12);
    expect_near(s.eval(1.0), A, 1e-12);
}

// --- falling back ----------------------------------------------------------------

TEST(SplineFitFallback, BeyondTheInterpolationLimitTheFitPointsAreTheControlPoints) {
    // 5000 points are past the 4096 that are still solved for. The input then serves as the
    // control polygon, so the curve is checked only at its two ends.
    const std::vector<Vec2> pts = wave(5000, 0.01);
    const Spline s = Spline::fit_with(pts, false, {});
    EXPECT_EQ(s.degree, 3u);
    EXPECT_EQ(s.control, pts);
    EXPECT_EQ(s.fit, pts);
    EXPECT_EQ(s.eval(s.lo()), pts.front());
    EXPECT_EQ(s.eval(s.hi()), pts.back());

    // The limit itself is still interpolated; one more point is not.
    const std::vector<Vec2> at_limit = wave(4096, 0.01);
    const Spline interp = Spline::fit_with(at_limit, false, {});
    EXPECT_NE(interp.control, at_limit);
    EXPECT_EQ(interp.control.size(), 4096u);
    expect_near(interp.eval(fit::params(at_limit, KnotParam::Chord, false)[2000]), at_limit[2000],
                1e-9);
    EXPECT_EQ(Spline::fit_with(wave(4097, 0.01), false, {}).control, wave(4097, 0.01));

    // Closed beyond the limit: the open fallback through the points and back.
    const Spline loop = Spline::fit_with(wave(4097, 0.01), true, {});
    EXPECT_TRUE(loop.closed);
    EXPECT_EQ(loop.fit, wave(4097, 0.01));
    // The first point is repeated at the end as a control point, 4097 + 1, while fit keeps the
    // input alone.
    EXPECT_EQ(loop.control.size(), 4098u);
    EXPECT_EQ(loop.control.back(), loop.control.front());
}

TEST(SplineFitFallback, UnsolvableSystemsUseTheControlPolygon) {
    // Chords that overflow make every parameter NaN: nothing can be solved.
    const std::vector<Vec2> huge{{-1e308, 0}, {1e308, 0}, {1e308, 1e308}, {-1e308, 1e308}};
    const Spline s = Spline::fit_with(huge, false, {});
    EXPECT_EQ(s.control, huge);
    EXPECT_EQ(s.degree, 3u);
    EXPECT_EQ(s.knots, Spline::from_control(huge, 3).knots);
    EXPECT_EQ(s.fit, huge);

    // A solution that overflows is not finite: the control polygon again.
    const std::vector<Vec2> wild{{0, 0}, {1.7e308, 0}, {-1.7e308, 0}, {1.7e308, 0}, {0, 0}};
    // Uniform spacing keeps the parameters finite although some chords overflow, so the overflow
    // first shows in the solved control points.
    const Spline w = Spline::fit_with(wild, false, with_knots(KnotParam::Uniform));
    EXPECT_EQ(w.control, wild);

    // Closed: the open fit through the points and back to the first, marked closed.
    const Spline c = Spline::fit_with(huge, true, {});
    EXPECT_TRUE(c.closed);
    EXPECT_EQ(c.fit, huge);
    std::vector<Vec2> loop = huge;
    loop.push_back(huge.front());
    EXPECT_EQ(c.control, loop);
}

// The fit builds the interpolation system as written, one row per point and one
// per tangent, here assembled in a full matrix: solving it gives the same control
// points, bit for bit.
TEST(SplineFitOpen, SameControlPointsAsTheDenseSystem) {
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    std::vector<Vec2> pts;
    // The jitter in x is at most 0.5 either way around steps of 2, so neighbours stay at least 1
    // apart and none can merge.
    for (int i = 0; i < 60; ++i) pts.push_back({i * 2.0 + u(rng) * 0.01, u(rng)});
    FitOptions o;
    // Both tangents already have unit length, as the right-hand sides below multiply them by len
    // directly.
    o.start_tangent = Vec2{1, 1}.unit();
    o.end_tangent = Vec2{-1, 0};
    const Spline s = fit::open_fit(pts, o);

    const std::vector<double> t = fit::params(pts, KnotParam::Chord, false);
    double len = 0.0;
    for (std::size_t i = 1; i < pts.size(); ++i) len += pts[i - 1].dist(pts[i]);
    const auto [p, knots] = fit::interp_knots(t, true, true);
    const std::size_t n = knots.size() - p - 1;
    std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
    std::vector<double> bx(n), by(n);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // At t[i] only the p + 1 basis functions of control points span − p to span can be
        // non-zero; those are the columns filled in row i.
        const std::size_t span = fit::find_span(t[i], p, n, knots);
        const auto b = zendral_geom::spline::basis(span, p, knots, t[i]);
        for (std::size_t j = 0; j <= p; ++j) a[i][span - p + j] += b[j];
        bx[i] = pts[i].x, by[i] = pts[i].y;
    }
    // At the clamped start the derivative is p·(Q1 − Q0) / knots[p + 1], which gives the entries
    // −fs and +fs. The lower bound of 1e-12 keeps the division finite. The tangent rows come after
    // the point rows, and that order matters: it steers pivoting and rounding, and the result is
    // compared bit for bit.
    const double fs = static_cast<double>(p) / std::max(knots[p + 1], 1e-12);
    a[n - 2][0] -= fs, a[n - 2][1] += fs;
    bx[n - 2] = (*o.start_tangent * len).x, by[n - 2] = (*o.start_tangent * len).y;
    // The same at the other end, where knots[n - 1] is the last inner knot and 1 the end of the
    // range.
    const double fe = static_cast<double>(p) / std::max(1.0 - knots[n - 1], 1e-12);
    a[n - 1][n - 2] -= fe, a[n - 1][n - 1] += fe;
    bx[n - 1] = (*o.end_tangent * len).x, by[n - 1] = (*o.end_tangent * len).y;

    // add stores nothing for an exact zero, so copying the full matrix still leaves each row with
    // a narrow band.
    zendral_geom::spline::BandMatrix band(n);
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c) band.add(r, c, a[r][c]);
    const auto x = zendral_geom::spline::solve(band, bx);
    const auto y = zendral_geom::spline::solve(band, by);
    ASSERT_TRUE(x && y);
    ASSERT_EQ(s.control.size(), n);
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(s.control[i], (Vec2{(*x)[i], (*y)[i]})) << i;
}

TEST(SplineFitLarge, FourThousandPointsAreInterpolated) {
    std::vector<Vec2> pts;
    // 4001 points stay under the limit of 4096, and the angle ends at 4000 · 0.0015 = 6, short of
    // a full turn, so the first and last points remain apart.
    for (int i = 0; i < 4001; ++i) {
        const double a = i * 0.0015;
        pts.push_back({std::cos(a) * (10 + std::sin(7 * a)), std::sin(a) * (10 + std::cos(5 * a))});
    }
    const Spline open = Spline::fit_with(pts, false, {});
    EXPECT_EQ(open.control.size(), 4001u);
    expect_through(open, pts, fit::params(pts, KnotParam::Chord, false), 1e-7);
    const Spline closed = Spline::fit_with(pts, true, {});
    EXPECT_EQ(closed.control.size(), 4004u);
    const auto t = fit::params(pts, KnotParam::Chord, true);
    expect_through(closed, pts, std::vector<double>(t.begin(), t.end() - 1), 1e-7);
}

} // namespace
