/*
 * Builds small splines by hand or through the constructors and checks validity, evaluation,
 * derivatives, sampling, conversion to and from homogeneous form, JSON and the tessellation box
 * against values worked out from the knots and control points. The tests share no state, so each
 * can run alone. Exact comparison is used where a result must carry no rounding, such as clamped
 * ends and copied fields, and a small tolerance elsewhere. Several tests tie one method to
 * another: eval_each to eval, the derivative to differences of eval, the value tree to the parsed
 * text, and the box to the points tessellate returns. A spline that fails the validity rule is
 * still usable and gives fixed fallback values, which are checked as well.
 */
#include "zendral_geom/spline.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "geom_test_support.hpp"

namespace {

using namespace zendral_geom::test;

using zendral_geom::FitOptions;
using zendral_geom::HPoint;
using zendral_geom::KnotParam;
using zendral_geom::kPi;
using zendral_geom::kTau;
using zendral_geom::Spline;
using zendral_geom::Vec2;

// The quadratic Bézier (0, 0), (1, 2), (2, 0).
Spline arch() {
    // These points give the curve (2t, 4t(1 − t)) with derivative (2, 4 − 8t), from which the
    // expected values of the tests below follow: t = 0.25 gives (0.5, 0.75).
    return make_spline(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 2}, {2, 0}});
}

// --- validity and the parameter domain ---------------------------------------

TEST(SplineValidity, RejectsEachBrokenRule) {
    struct Case {
        const char* name;
        Spline s;
        bool valid;
    };
    // A valid spline has as many knots as control points plus degree plus one, here 4 + 3 + 1 = 8
    // for a cubic. The two bad degrees come with a matching count, 4 + 0 + 1 = 5 and 4 + 4 + 1 =
    // 9, so that only the degree can reject them.
    const std::vector<Vec2> four = {{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    const Case cases[] = {
        {"clamped cubic", make_spline(3, {0, 0, 0, 0, 1, 1, 1, 1}, four), true},
        {"uniform cubic", make_spline(3, {0, 1, 2, 3, 4, 5, 6, 7}, four), true},
        {"repeated interior knots", make_spline(1, {0, 0, 0.5, 0.5, 1}, {{0, 0}, {1, 0}, {2, 0}}),
         true},
        {"degree 0", make_spline(0, {0, 1, 2, 3, 4}, four), false},
        {"degree equal to the points", make_spline(4, {0, 0, 0, 0, 0, 1, 1, 1, 1}, four), false},
        {"too few knots", make_spline(3, {0, 0, 0, 0, 1, 1, 1}, four), false},
        {"too many knots", make_spline(3, {0, 0, 0, 0, 1, 1, 1, 1, 1}, four), false},
        {"decreasing knot", make_spline(3, {0, 0, 0, 0.5, 0.4, 1, 1, 1}, four), false},
        {"NaN first knot", make_spline(3, {kNaN, 0, 0, 0, 1, 1, 1, 1}, four), false},
        {"NaN inner knot", make_spline(3, {0, 0, 0, 0, kNaN, 1, 1, 1}, four), false},
        {"no control points", make_spline(1, {0, 0, 1, 1}, {}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.s.is_valid(), c.valid) << c.name;
}

TEST(SplineValidity, IgnoresWeightsFitAndFlags) {
    Spline s = arch();
    // Too few weights, a NaN weight, an infinite fit point and a negative tolerance all leave the
    // spline valid: the rule covers the degree, the knots and the number of control points. Code
    // that reads the other fields can't rely on is_valid for them.
    s.weights = {1.0, kNaN};
    s.fit = {{kInf, 0}};
    s.closed = true;
    s.fit_opts.tolerance = -3.0;
    EXPECT_TRUE(s.is_valid());
}

TEST(SplineDomain, ReadsKnotsOrFallsBack) {
    // The domain runs from the knot at index degree to the knot at index control.size(), here
    // knots[3] = 3 to knots[4] = 4, and not over the whole knot array.
    const Spline u = make_spline(3, {0, 1, 2, 3, 4, 5, 6, 7}, {{0, 0}, {1, 1}, {2, 0}, {3, 1}});
    EXPECT_EQ(u.lo(), 3.0);
    EXPECT_EQ(u.hi(), 4.0);
    // Two knots don't reach indices 3 and 4, so the ends fall back to 0 and 1 instead of reading
    // past the array.
    const Spline short_knots = make_spline(3, {5, 6}, {{0, 0}, {1, 1}, {2, 0}, {3, 1}});
    EXPECT_EQ(short_knots.lo(), 0.0);
    EXPECT_EQ(short_knots.hi(), 1.0);
}

TEST(SplineInvalid, FallsBackToStatedValues) {
    const std::vector<Vec2> pts = {{4, 5}, {6, 7}};
    // Each entry breaks one rule: degree 0, a degree equal to the number of points, three knots
    // where four are needed, and a knot that decreases from 1 to 0.5.
    const Spline invalid[] = {
        make_spline(0, {0, 0, 1}, pts),
        make_spline(2, {0, 0, 0, 1, 1}, pts),
        make_spline(1, {0, 0, 1}, pts),
        make_spline(1, {0, 1, 0.5, 1}, pts),
    };
    for (const Spline& s : invalid) {
        // The fallbacks are the first control point for a position, the zero vector for a
        // direction, and the control points themselves for a tessellation.
        EXPECT_EQ(s.eval(0.5), (Vec2{4, 5}));
        EXPECT_EQ(s.derivative(0.5), (Vec2{0, 0}));
        EXPECT_EQ(s.unit_tangent(0.5), (Vec2{0, 0}));
        EXPECT_EQ(s.tessellate(0.1), pts);
    }
    // With no first control point to fall back on, eval gives the origin and the tessellation has
    // no points.
    const Spline empty = make_spline(1, {0, 0, 1, 1}, {});
    EXPECT_EQ(empty.eval(0.5), (Vec2{0, 0}));
    EXPECT_TRUE(empty.tessellate(0.1).empty());
}

// --- basis functions ----------------------------------------------------------

TEST(SplineBasis, CoxDeBoorValues) {
    // The expected list holds degree + 1 values, one for each basis function that can be non-zero
    // on the span. For span 1, degree 1, knots 0, 0, 2, 2 and t = 0.5 they are (2 − 0.5)/2 = 0.75
    // and 0.5/2 = 0.25.
    struct Case {
        std::size_t span, degree;
        std::vector<double> knots;
        double t;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {2, 2, {0, 0, 0, 1, 1, 1}, 0.5, {0.25, 0.5, 0.25}},
        {2, 2, {0, 0, 0, 1, 1, 1}, 0.0, {1.0, 0.0, 0.0}},
        {3, 3, {0, 1, 2, 3, 4, 5, 6, 7}, 3.0, {1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0, 0.0}},
        {3, 3, {0, 1, 2, 3, 4, 5, 6, 7}, 3.5, {1.0 / 48.0, 23.0 / 48.0, 23.0 / 48.0, 1.0 / 48.0}},
        {1, 1, {0, 0, 2, 2}, 0.5, {0.75, 0.25}},
        // A knot past the end of the array reads 0: right = 0 − 0.5 here.
        {3, 1, {0, 0, 1, 1}, 0.5, {0.5, 0.5}},
        // Coinciding knots give zero denominators, which are not divided by.
        {0, 2, {0, 0, 0, 1, 1, 1}, 0.5, {0.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        // The span is passed in and not looked up from t, which lets the last two rows name spans
        // that don't contain t.
        const std::vector<double> n = zendral_geom::spline::basis(c.span, c.degree, c.knots, c.t);
        ASSERT_EQ(n.size(), c.expected.size());
        for (std::size_t i = 0; i < n.size(); ++i)
            EXPECT_NEAR(n[i], c.expected[i], 1e-15) << "span " << c.span << " t " << c.t;
    }
}

// --- evaluation --------------------------------------------------------------

TEST(SplineEval, PointsOfAQuadraticBezier) {
    const Spline s = arch();
    // Parameters outside the domain are clamped to its nearer end, infinities included: −1 and −∞
    // give the start, 3 and ∞ give the end.
    const std::pair<double, Vec2> cases[] = {
        {0.0, {0, 0}},  {0.5, {1, 1}},   {1.0, {2, 0}}, {0.25, {0.5, 0.75}},
        {-1.0, {0, 0}}, {-kInf, {0, 0}}, {3.0, {2, 0}}, {kInf, {2, 0}},
    };
    for (auto [t, p] : cases) expect_near(s.eval(t), p, 1e-15, std::to_string(t));
}

TEST(SplineEval, NaNParameterGivesNaNPoint) {
    const Vec2 p = arch().eval(kNaN);
    // A NaN parameter isn't clamped to an end but carries through to the point. One NaN coordinate
    // is enough to pass.
    EXPECT_TRUE(std::isnan(p.x) || std::isnan(p.y));
}

TEST(SplineEval, EndOfAClampedSplineIsItsLastControlPoint) {
    const Spline s = Spline::from_control({{0, 0}, {1, 3}, {4, 3}, {5, -1}, {7, 2}}, 3);
    // Compared exactly: at a clamped end one basis function is 1 and the rest are 0, so the end
    // control points must come back without rounding.
    EXPECT_EQ(s.eval(s.hi()), (Vec2{7, 2}));
    EXPECT_EQ(s.eval(s.lo()), (Vec2{0, 0}));
}

TEST(SplineEval, EndKnotRepeatedBeyondTheDegree) {
    // The end knot five times on a cubic: the last span is empty, and the end
    // of the curve is read from the span before it.
    const Spline s =
        make_spline(3, {0, 0, 0, 0, 1, 1, 1, 1, 1}, {{0, 0}, {1, 3}, {3, 3}, {4, 0}, {4, 0}});
    // Five points and degree 3 ask for 9 knots, and 9 are given. The rule sets no limit on how
    // often a knot repeats, so evaluation has to cope with an empty last span.
    ASSERT_TRUE(s.is_valid());
    EXPECT_EQ(s.eval(1.0), (Vec2{4, 0}));
    EXPECT_EQ(s.eval(kInf), (Vec2{4, 0}));
    // At a clamped end the derivative is the degree times the last control leg over the width of
    // the knot interval: 3 · ((4, 0) − (3, 3)) / 1 = (3, −9).
    expect_near(s.derivative(1.0), {3, -9}, 1e-14);
    EXPECT_EQ(s.tessellate(1.0).back(), (Vec2{4, 0}));
}

TEST(SplineEval, MissingWeightsCountAsOne) {
    const std::vector<Vec2> pts = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    const std::vector<double> knots = {0, 0, 0, 0.5, 1, 1, 1};
    const Spline plain = make_spline(2, knots, pts);
    const Spline ones = make_spline(2, knots, pts, {1, 1, 1, 1});
    // Two weights for four points: the last two read as 1, so this must equal the list {1, 3, 1,
    // 1} bit for value, in the derivative as well as in the point.
    const Spline short_w = make_spline(2, knots, pts, {1, 3});
    const Spline full_w = make_spline(2, knots, pts, {1, 3, 1, 1});
    for (double t : {0.0, 0.1, 0.3, 0.5, 0.77, 1.0}) {
        EXPECT_EQ(plain.eval(t), ones.eval(t)) << t;
        EXPECT_EQ(short_w.eval(t), full_w.eval(t)) << t;
        EXPECT_EQ(short_w.derivative(t), full_w.derivative(t)) << t;
    }
    // The weight pulls the curve towards its control point.
    EXPECT_GT(full_w.eval(0.25).y, plain.eval(0.25).y);
}

TEST(SplineEval, EachParameterGivesWhatEvalGives) {
    // A rational cubic with a repeated inner knot, parameters inside, on and
    // outside its domain; then splines that fail the validity test, whose
    // every point is the stated fallback.
    const Spline rational = make_spline(3, {0, 0, 0, 0, 0.4, 0.4, 1, 1, 1, 1},
                                        {{0, 0}, {1, 3}, {3, 3}, {4, 0}, {6, 1}, {7, 4}},
                                        {1, 2, 0.5, 1, 3, 1});
    // NaN is left out because the results are compared with ==, and a NaN point doesn't equal
    // itself. The value 0.4 falls on the repeated knot.
    const std::vector<double> params = {-1.0, 0.0, 0.1, 0.4, 0.55, 0.999, 1.0, 2.0, kInf};
    const Spline splines[] = {
        rational,
        arch(),
        make_spline(2, {0, 0, 0, 1, 1}, {{4, 5}, {6, 7}}),
        make_spline(1, {0, 0, 1, 1}, {}),
    };
    for (const Spline& s : splines) {
        std::vector<Vec2> want;
        for (double t : params) want.push_back(s.eval(t));
        // Exact equality means eval_each must follow the same arithmetic as eval. A shortcut that
        // differs in the last bit fails here.
        EXPECT_EQ(s.eval_each(params), want) << s.control.size() << " control points";
        EXPECT_TRUE(s.eval_each({}).empty());
    }
}

TEST(SplineDerivative, QuadraticBezier) {
    const Spline s = arch();
    // Finite parameters are clamped, so −5 gives the slope at the start. A non-finite one also
    // gives the slope at the start, +∞ included, whereas eval gives the end point for +∞.
    const std::pair<double, Vec2> cases[] = {
        {0.0, {2, 4}},  {0.5, {2, 0}},  {1.0, {2, -4}},  {-5.0, {2, 4}},
        {kNaN, {2, 4}}, {kInf, {2, 4}}, {-kInf, {2, 4}},
    };
    for (auto [t, d] : cases) expect_near(s.derivative(t), d, 1e-14, std::to_string(t));
}

TEST(SplineDerivative, MatchesDifferencesOfRationalCurve) {
    const Spline s = make_spline(3, {0, 0, 0, 0, 1, 2.5, 2.5, 2.5, 2.5},
                                 {{0, 0}, {1, 3}, {4, 3}, {5, -1}, {7, 2}}, {1, 2, 0.5, 3, 1});
    const double h = 1e-6;
    // Each parameter lies much further than h from the knots 0, 1 and 2.5, so both samples of the
    // difference fall in one span and neither is clamped.
    for (double t : {0.1, 0.6, 1.3, 2.0, 2.4}) {
        const Vec2 diff = (s.eval(t + h) - s.eval(t - h)) / (2 * h);
        expect_near(s.derivative(t), diff, 1e-6, std::to_string(t));
    }
}

TEST(SplineDerivative, VanishingWeightsGiveZero) {
    // With both weights 0 the homogeneous denominator is 0 over the whole curve. The derivative is
    // then the zero vector, not the NaN that dividing by it would bring.
    const Spline s = make_spline(1, {0, 0, 1, 1}, {{0, 0}, {1, 1}}, {0, 0});
    EXPECT_EQ(s.derivative(0.5), (Vec2{0, 0}));
}

TEST(SplineUnitTangent, NormalisesTheDerivative) {
    // The line is 5 long and its domain is [0, 5], so t = 2 is inside it and the direction is (3,
    // 4)/5 = (0.6, 0.8).
    const Spline s = Spline::from_line(1, {0, 0}, {3, 4});
    expect_near(s.unit_tangent(2.0), {0.6, 0.8}, 1e-15);
}

TEST(SplineUnitTangent, UsesANearbyChordWhereTheDerivativeVanishes) {
    // A doubled first control point: C'(0) = 0. The chord from C(0) to
    // C(1e-6) is about 3e-8 long, enough to give a direction.
    const Spline s =
        make_spline(3, {0, 0, 0, 0, 2, 2, 2, 2}, {{0, 0}, {0, 0}, {1e4, 0}, {1e4, 1e4}});
    EXPECT_EQ(s.derivative(0.0), (Vec2{0, 0}));
    const Vec2 t = s.unit_tangent(0.0);
    // The chord's step is a millionth of the domain, so 2e-6 on a domain 2 wide. C(0) is the
    // origin, which makes eval(2e-6) the chord itself.
    EXPECT_EQ(t, s.eval(2e-6).unit());
    expect_near(t, {1, 0}, 1e-6);
    EXPECT_NEAR(t.len(), 1.0, 1e-15);
    // The same shape 1e4 times smaller: the chord is under 1e-9, no direction.
    const Spline small = make_spline(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {0, 0}, {1, 0}, {1, 1}});
    EXPECT_EQ(small.unit_tangent(0.0), (Vec2{0, 0}));
    // All control points equal: no direction at all.
    const Spline dot = make_spline(1, {0, 0, 1, 1}, {{2, 2}, {2, 2}});
    EXPECT_EQ(dot.unit_tangent(0.5), (Vec2{0, 0}));
}

// --- sampling ----------------------------------------------------------------

TEST(SplineTessellate, CountFollowsLengthAndTolerance) {
    // Control polygon 100 long, degree 3.
    const Spline s = Spline::from_line(3, {0, 0}, {100, 0});
    // A tessellation has one point more than its N pieces, and N is the degree times 2k. In the
    // first row k = √(100 / 0.01) = 100, so N = 3 · 200 = 600 and there are 601 points.
    const std::pair<double, std::size_t> cases[] = {
        {0.01, 601}, // k = 100, 2k = 200, N = 600
        {1.0, 61},   // k = 10, 2k = 20, N = 60
        {1e9, 25},   // 2k below 8: N = 3·8
        {0.0, 4001}, // as 1e-9: 2k clamps at 2000, N caps at 4000
        {-1.0, 4001}, {kNaN, 4001},
    };
    for (auto [tol, count] : cases) EXPECT_EQ(s.tessellate(tol).size(), count) << tol;
}

TEST(SplineTessellate, EvenlySpacedInTheParameter) {
    const Spline s = Spline::from_line(1, {0, 0}, {10, 0});
    // Such a coarse tolerance brings the count down to its floor. At degree 1 that is 8 pieces, so
    // neighbours lie 10/8 = 1.25 apart.
    const std::vector<Vec2> pts = s.tessellate(1e6);
    ASSERT_EQ(pts.size(), 9u); // the floor of 8 pieces
    for (std::size_t i = 0; i < pts.size(); ++i)
        expect_near(pts[i], {1.25 * static_cast<double>(i), 0}, 1e-12);
}

TEST(SplineTessellate, NonFinitePolygonStillGetsTheMinimum) {
    // An infinite polygon length clamps 2k at 2000, and degree 2 makes that N = 4000. A NaN length
    // ends at the floor of 8 instead, so N = 2 · 8 = 16 and there are 17 points.
    const Spline s = make_spline(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {kInf, 0}, {1, 1}});
    EXPECT_EQ(s.tessellate(0.1).size(), 4001u);
    const Spline n = make_spline(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {kNaN, 0}, {1, 1}});
    EXPECT_EQ(n.tessellate(0.1).size(), 17u);
}

TEST(SplineTessellate, EveryKnotSpanIsSampledHoweverNarrow) {
    // Other programs write splines whose first span is 1e-7 wide and holds a
    // spike: even steps of the parameter go straight over it.
    const Spline s = make_spline(3, {0, 0, 0, 0, 1e-7, 1e-7, 0.5, 0.5, 1, 1, 1, 1},
                                 {{0, 0}, {5, 100}, {10, 0}, {15, 2}, {20, 0}, {25, 2}, {30, 0},
                                  {35, 2}});
    // The reference height is read from 1001 points of eval inside the first span, independent of
    // how tessellate places its samples.
    double spike = 0.0;
    for (int k = 0; k <= 1000; ++k) spike = std::max(spike, s.eval(1e-7 * k / 1000.0).y);
    // Guards the checks below: if the curve had no real spike, reaching 0.9 of it would prove
    // nothing.
    ASSERT_GT(spike, 40.0);
    // The control polygon is about 227 long, so even at 1e-3 the even step is roughly 3.5e-4 of
    // the domain, thousands of times the width of the first span. Samples in that span must come
    // from its own knots.
    for (double tol : {1e-3, 0.1, 5.0}) {
        SCOPED_TRACE(tol);
        const std::vector<Vec2> pts = s.tessellate(tol);
        double top = 0.0;
        for (const Vec2& p : pts) top = std::max(top, p.y);
        EXPECT_GT(top, 0.9 * spike);
        // Still in the order of the parameter: the spike's samples come
        // before the even ones after it.
        for (std::size_t i = 1; i < pts.size(); ++i) ASSERT_NE(pts[i - 1], pts[i]) << i;
        EXPECT_EQ(pts.front(), (Vec2{0, 0}));
        EXPECT_EQ(pts.back(), (Vec2{35, 2}));
        EXPECT_GT(zendral_geom::Bounds2::from_points(pts).max.y, 0.9 * spike);
    }
    // A spline whose spans all hold even samples is sampled evenly alone.
    EXPECT_EQ(Spline::from_line(3, {0, 0}, {100, 0}).tessellate(1.0).size(), 61u);
}

// --- constructors ------------------------------------------------------------

TEST(SplineFromControl, DegreeAndClampedUniformKnots) {
    struct Case {
        std::size_t points, degree, expected_degree;
        std::vector<double> knots;
        bool valid;
    };
    // The degree is cut to one less than the number of points and then raised to at least 1. The
    // points minus the degree give the number of equal spans: 6 points at degree 2 make 4 spans,
    // with inner knots 0.25, 0.5 and 0.75.
    const Case cases[] = {
        {5, 3, 3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, true},
        {4, 10, 3, {0, 0, 0, 0, 1, 1, 1, 1}, true},
        {4, 0, 1, {0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1}, true},
        {6, 2, 2, {0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1}, true},
        {2, 3, 1, {0, 0, 1, 1}, true},
        {1, 3, 1, {0, 0, 1, 1}, false},
        {0, 3, 1, {0, 0, 1, 1}, false},
    };
    for (const Case& c : cases) {
        std::vector<Vec2> pts;
        for (std::size_t i = 0; i < c.points; ++i) pts.push_back({double(i), double(i * i)});
        const Spline s = Spline::from_control(pts, c.degree);
        EXPECT_EQ(s.degree, c.expected_degree) << c.points << "/" << c.degree;
        EXPECT_EQ(s.knots, c.knots) << c.points << "/" << c.degree;
        EXPECT_EQ(s.control, pts);
        EXPECT_TRUE(s.weights.empty());
        EXPECT_TRUE(s.fit.empty());
        EXPECT_FALSE(s.closed);
        EXPECT_EQ(s.fit_opts, FitOptions{});
        // One point or none still gets degree 1 and four knots, more than the 3 or 2 the count
        // rule asks for, so the result is built but invalid. Callers with so few points have to
        // check.
        EXPECT_EQ(s.is_valid(), c.valid) << c.points << "/" << c.degree;
    }
}

TEST(SplineFromLine, ParameterIsTheDistance) {
    // Degree 3 takes four control points. Spaced evenly over a domain as wide as the line is long,
    // they make the curve linear in t, so t = 1.25 is 1.25 along it.
    const Spline s = Spline::from_line(3, {0, 0}, {3, 0});
    EXPECT_EQ(s.degree, 3u);
    EXPECT_EQ(s.control, (std::vector<Vec2>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(s.knots, (std::vector<double>{0, 0, 0, 0, 3, 3, 3, 3}));
    EXPECT_TRUE(s.is_valid());
    expect_near(s.eval(1.25), {1.25, 0}, 1e-15);
}

TEST(SplineFromLine, DegreeClampAndDegenerateLength) {
    // The degree is held between 1 and 25, and there is one control point more than the degree.
    EXPECT_EQ(Spline::from_line(40, {0, 0}, {1, 0}).degree, 25u);
    EXPECT_EQ(Spline::from_line(40, {0, 0}, {1, 0}).control.size(), 26u);
    const Spline zero = Spline::from_line(0, {0, 0}, {3, 4});
    EXPECT_EQ(zero.degree, 1u);
    EXPECT_EQ(zero.knots, (std::vector<double>{0, 0, 5, 5}));
    // Equal ends have length 0, which would leave an empty domain, so the domain becomes [0, 1].
    const Spline same = Spline::from_line(2, {1, 1}, {1, 1});
    EXPECT_EQ(same.knots, (std::vector<double>{0, 0, 0, 1, 1, 1}));
    // The ends are finite but their difference, 2e308, overflows to infinity. The domain falls
    // back to [0, 1] here too, which keeps the knots finite.
    const Spline huge = Spline::from_line(1, {-1e308, 0}, {1e308, 0});
    EXPECT_EQ(huge.knots, (std::vector<double>{0, 0, 1, 1}));
}

TEST(SplineFromConicArc, QuarterCircle) {
    const auto s = Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0.0, kPi / 2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->degree, 2u);
    ASSERT_EQ(s->control.size(), 3u);
    expect_near(s->control[0], {1, 0}, 1e-15);
    // The middle control point is where the end tangents meet, and its weight is the cosine of
    // half the angle the piece covers.
    expect_near(s->control[1], {1, 1}, 1e-15);
    expect_near(s->control[2], {0, 1}, 1e-15);
    ASSERT_EQ(s->weights.size(), 3u);
    EXPECT_EQ(s->weights[0], 1.0);
    EXPECT_NEAR(s->weights[1], std::cos(kPi / 4), 1e-16);
    EXPECT_EQ(s->weights[2], 1.0);
    EXPECT_EQ(s->knots, (std::vector<double>{0, 0, 0, kPi / 2, kPi / 2, kPi / 2}));
    // The parameter equals the angle at the ends and, by symmetry, at the middle of a piece. In
    // between it only comes close, so the next check looks at the radius alone.
    expect_near(s->eval(kPi / 4), {std::cos(kPi / 4), std::sin(kPi / 4)}, 1e-15);
    for (double t : {0.1, 0.4, 0.9, 1.3}) EXPECT_NEAR(s->eval(t).len(), 1.0, 1e-15);
}

TEST(SplineFromConicArc, PiecesAndDirection) {
    const auto full = Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0.0, kTau);
    ASSERT_TRUE(full);
    // A full turn is four quarter pieces that share their ends: 2 · 4 + 1 = 9 control points and 9
    // + 2 + 1 = 12 knots.
    EXPECT_EQ(full->control.size(), 9u);
    EXPECT_EQ(full->knots.size(), 12u);
    EXPECT_NEAR(full->hi(), kTau, 1e-15);

    // A negative sweep turns the control points clockwise, while the knots still rise from 0 to
    // the size of the sweep. Negative knots would decrease and make the spline invalid.
    const auto cw = Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0.0, -kPi / 2);
    ASSERT_TRUE(cw);
    expect_near(cw->control[1], {1, -1}, 1e-15);
    expect_near(cw->control[2], {0, -1}, 1e-15);
    EXPECT_NEAR(cw->weights[1], std::cos(kPi / 4), 1e-16);
    EXPECT_EQ(cw->knots, (std::vector<double>{0, 0, 0, kPi / 2, kPi / 2, kPi / 2}));

    // Just over a quarter: two pieces.
    const auto two = Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0.0, kPi / 2 + 1e-6);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->control.size(), 5u);

    // An ellipse arc with centre (5, 5): points stay on the ellipse.
    const auto e = Spline::from_conic_arc({5, 5}, {4, 0}, {0, 2}, 1.0, 3.0);
    ASSERT_TRUE(e);
    for (double f : {0.0, 0.2, 0.5, 0.8, 1.0}) {
        // Moving the centre to the origin and dividing by the half axes 4 and 2 turns the ellipse
        // into the unit circle, whatever angle the parameter stands for.
        const Vec2 p = e->eval(e->lo() + f * (e->hi() - e->lo())) - Vec2{5, 5};
        EXPECT_NEAR((p.x / 4) * (p.x / 4) + (p.y / 2) * (p.y / 2), 1.0, 1e-14);
    }
}

TEST(SplineFromConicArc, RefusesDegenerateInput) {
    // A full turn is accepted in either direction, but not 2e-9 more than one. The other refusals
    // are a sweep of nearly or exactly zero, parallel axes and any input that isn't finite; all of
    // them come back as an empty result.
    EXPECT_FALSE(Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0.0, kTau + 2e-9));
    EXPECT_TRUE(Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0.0, -kTau));
    EXPECT_FALSE(Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0.0, 1e-13));
    EXPECT_FALSE(Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0.0, 0.0));
    EXPECT_FALSE(Spline::from_conic_arc({0, 0}, {1, 0}, {2, 0}, 0.0, 1.0));
    EXPECT_FALSE(Spline::from_conic_arc({kNaN, 0}, {1, 0}, {0, 1}, 0.0, 1.0));
    EXPECT_FALSE(Spline::from_conic_arc({0, 0}, {1, kInf}, {0, 1}, 0.0, 1.0));
    EXPECT_FALSE(Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, kInf, 1.0));
    EXPECT_FALSE(Spline::from_conic_arc({0, 0}, {1, 0}, {0, 1}, 0.0, kNaN));
}

TEST(SplineHomogeneous, RoundTripsWeightsAndPoints) {
    // Two weights for three points: the third is taken as 1. Points are stored multiplied by their
    // weight, so (2, 4) with weight 2 becomes (4, 8).
    const Spline s = make_spline(2, {0, 0, 0, 1, 1, 1}, {{2, 4}, {1, 1}, {3, 0}}, {2, 0.5});
    const std::vector<HPoint> h = s.homogeneous();
    const std::vector<HPoint> expected = {{{4, 8}, 2}, {{0.5, 0.5}, 0.5}, {{3, 0}, 1}};
    EXPECT_EQ(h, expected);

    const Spline back = Spline::from_homogeneous(2, s.knots, h, true);
    EXPECT_EQ(back.control, s.control);
    // The weights come back at full length with the implied 1 written out. Since equality tells
    // {2, 0.5} from {2, 0.5, 1}, the fields are compared one by one and not the whole splines.
    EXPECT_EQ(back.weights, (std::vector<double>{2, 0.5, 1}));
    EXPECT_EQ(back.knots, s.knots);

    // Without the flag the weights are dropped, but the points are still divided by them, so the
    // control points match while the curve may not.
    const Spline plain = Spline::from_homogeneous(2, s.knots, h, false);
    EXPECT_TRUE(plain.weights.empty());
    EXPECT_EQ(plain.control, s.control);

    // A zero weight leaves the point as given.
    const Spline zero = Spline::from_homogeneous(1, {0, 0, 1, 1}, {{{3, 3}, 0}, {{2, 2}, 1}}, true);
    EXPECT_EQ(zero.control, (std::vector<Vec2>{{3, 3}, {2, 2}}));
    EXPECT_EQ(zero.weights, (std::vector<double>{0, 1}));
}

TEST(SplineHomogeneous, FromHomogeneousDoesNotCheckValidity) {
    const Spline s = Spline::from_homogeneous(3, {1, 0}, {{{1, 1}, 1}}, false);
    EXPECT_EQ(s.degree, 3u);
    // The knots are stored as given, decreasing and too few. Whoever builds a spline this way has
    // to call is_valid before relying on it.
    EXPECT_EQ(s.knots, (std::vector<double>{1, 0}));
    EXPECT_FALSE(s.is_valid());
}

TEST(BezierKnots, RepeatsBreaks) {
    using zendral_geom::nurbs::bezier_knots;
    // The first and last breaks are written degree + 1 times and inner ones degree times, 3 + 2 +
    // 3 = 8 knots here. A single break counts as one end, not two, as the {4} case shows.
    EXPECT_EQ(bezier_knots({0, 1, 3}, 2), (std::vector<double>{0, 0, 0, 1, 1, 3, 3, 3}));
    EXPECT_EQ(bezier_knots({0, 2}, 3), (std::vector<double>{0, 0, 0, 0, 2, 2, 2, 2}));
    EXPECT_EQ(bezier_knots({4}, 2), (std::vector<double>{4, 4, 4}));
    EXPECT_TRUE(bezier_knots({}, 2).empty());
    EXPECT_EQ(bezier_knots({0, 1, 2, 3}, 1), (std::vector<double>{0, 0, 1, 2, 3, 3}));
}

// --- equality and JSON -------------------------------------------------------

TEST(SplineEquality, ComparesEveryFieldNumerically) {
    const Spline a = arch();
    Spline b = a;
    EXPECT_EQ(a, b);
    // Numbers are compared by value, so −0 equals 0. Comparing bytes would break this.
    b.knots[0] = -0.0;
    EXPECT_EQ(a, b);
    b.closed = true;
    EXPECT_NE(a, b);
    b = a;
    b.fit_opts.knots = KnotParam::Uniform;
    EXPECT_NE(a, b);
    b = a;
    b.weights = {1, 1, 1};
    EXPECT_NE(a, b); // an explicit weight array is not the empty one
    b = a;
    b.knots[5] = kNaN;
    // For the same reason a spline that holds a NaN is unequal even to itself, so == can't show
    // that such a spline is unchanged.
    EXPECT_NE(b, b);
}

TEST(SplineJson, ControlPointSplineText) {
    const Spline s = Spline::from_control({{0, 0}, {2, 1.5}}, 1);
    std::string out;
    append_json(out, s);
    EXPECT_EQ(out, R"({"type":"spline","degree":1,"knots":[0.0,0.0,1.0,1.0],)"
                   R"("control":[{"x":0.0,"y":0.0},{"x":2.0,"y":1.5}],"weights":[],"fit":[],)"
                   R"("closed":false,"fit_opts":{"knots":"Chord","start_tangent":null,)"
                   R"("end_tangent":null,"tolerance":0.0}})");
}

TEST(SplineJson, FittedRationalSplineTextAndValue) {
    // Covers number forms at once: 1e20 is written as 1e+20 and a NaN coordinate as null. The
    // three weights for four points are written as stored, without a fourth.
    Spline s = make_spline(2, {0, 0, 0, 0.1, 1e20, 1e20, 1e20},
                           {{0, 0}, {1, -2}, {3, 0}, {4, kNaN}}, {1, 0.5, 2});
    s.fit = {{0, 0}, {4, 0}};
    s.closed = true;
    s.fit_opts.knots = KnotParam::Uniform;
    s.fit_opts.end_tangent = Vec2{0, -1};
    s.fit_opts.tolerance = 0.001;
    std::string out;
    append_json(out, s);
    EXPECT_EQ(out, R"({"type":"spline","degree":2,"knots":[0.0,0.0,0.0,0.1,1e+20,1e+20,1e+20],)"
                   R"("control":[{"x":0.0,"y":0.0},{"x":1.0,"y":-2.0},{"x":3.0,"y":0.0},)"
                   R"({"x":4.0,"y":null}],"weights":[1.0,0.5,2.0],)"
                   R"("fit":[{"x":0.0,"y":0.0},{"x":4.0,"y":0.0}],"closed":true,)"
                   R"("fit_opts":{"knots":"Uniform","start_tangent":null,)"
                   R"("end_tangent":{"x":0.0,"y":-1.0},"tolerance":0.001}})");
    // Comparing parsed objects ignores the order of keys, so this ties the values only. The NaN
    // has to be null in the tree too, or it would not match the parsed text.
    EXPECT_EQ(to_json_value(s), nlohmann::json::parse(out));
}

TEST(SplineJson, ValueTreeKeepsKeysInByteOrder) {
    const Spline s = Spline::from_control({{0, 0}, {2, 1.5}}, 1);
    // The library's default object sorts its keys, so the dump starts with "closed", while
    // append_json writes "type" first. The two texts differ although their values agree.
    EXPECT_EQ(to_json_value(s).dump(),
              R"({"closed":false,"control":[{"x":0.0,"y":0.0},{"x":2.0,"y":1.5}],"degree":1,)"
              R"("fit":[],"fit_opts":{"end_tangent":null,"knots":"Chord","start_tangent":null,)"
              R"("tolerance":0.0},"knots":[0.0,0.0,1.0,1.0],"type":"spline","weights":[]})");
    const Spline n = make_spline(1, {kNaN, 0, 1, 1}, {{0, 0}, {1, 1}});
    // Looks at the node itself, because dump writes a NaN number as null too and would hide the
    // difference.
    EXPECT_TRUE(to_json_value(n)["knots"][0].is_null());
}

} // namespace

// --- the box of a tessellation -----------------------------------------------

// The box of the points tessellate gives, to the bit (the sign of a zero
// included), for splines of every make at coarse and fine tolerances: boxes
// of entities are measured this way, and what picks, snaps and zooms find
// rests on them. Smooth curves get their box from a small share of the
// samples.
TEST(SplineTessellationBounds, TheBoxOfTheTessellationFromFewOfItsPoints) {
    // The phase sets the height as well as the shift: 4 + 4 sin(phase) is about 7.6 for phase 2
    // but about 0.16 for phase 5, so the set includes nearly flat curves.
    const auto wave = [](Vec2 at, int points, double phase) {
        std::vector<Vec2> p;
        for (int k = 0; k < points; ++k)
            p.push_back(at + Vec2{10.0 * k + std::sin(3.1 * k + phase),
                                  (4.0 + 4.0 * std::sin(phase)) * std::sin(1.3 * k + phase)});
        return p;
    };
    struct Case {
        std::string name;
        Spline s;
        bool few = false; // measured from under a quarter of its samples at 1e-3
    };
    std::vector<Case> cases;
    for (int i = 0; i < 8; ++i) {
        const Vec2 at{80.0 * i - 300.0, 40.0 * i - 100.0};
        cases.push_back(
            {"fit " + std::to_string(i), Spline::fit_with(wave(at, 7, i), false, {}), true});
        cases.push_back(
            {"closed fit " + std::to_string(i), Spline::fit_with(wave(at, 7, i), true, {}), true});
        cases.push_back({"control " + std::to_string(i), Spline::from_control(wave(at, 9, i), 3)});
    }
    // Doubles near 3e7 lie about 4e-9 apart, so samples carry rounding of that size, and a bound
    // used to skip samples has to allow for it.
    Spline far = Spline::fit_with(wave({3e7, -4e6}, 7, 0.5), false, {});
    cases.push_back({"far from the origin", far});
    Spline rational = Spline::from_control(wave({0, 0}, 6, 1.0), 2);
    rational.weights = {1.0, 3.0, 0.5, 2.0, 1.0, 0.25};
    cases.push_back({"rational", rational});
    // Dereferenced without a check: the axes aren't parallel and 5.9 is less than a full turn, so
    // the arc isn't refused.
    cases.push_back({"conic arc", *Spline::from_conic_arc({1, 2}, {12, 0}, {0, 7}, 0.3, 5.9)});
    Spline pulled = Spline::from_control({{100, 100}, {140, 200}, {180, 100}}, 2);
    // A negative weight pushes the curve out of the hull of its control points. At the middle the
    // denominator is 0.25 − 0.35 + 0.25 = 0.15 and y is (25 − 70 + 25)/0.15 ≈ −133, although no
    // control point is below 100. A bound taken from the hull would miss it.
    pulled.weights = {1.0, -0.7, 1.0};
    cases.push_back({"negative weight", pulled});
    // Straight along both axes from the origin, on the box's edges: the
    // extremes are equal zeros of either sign.
    cases.push_back(
        {"on the axes", make_spline(3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1},
                                    {{-0.0, 0}, {0, -0.0}, {-0.0, 5}, {0, 9}, {4, 0}})});
    // The lowest point, (2, −3), is a corner at the knot 2, where the slope jumps. It can't be
    // found by looking for a zero derivative.
    cases.push_back(
        {"polyline", make_spline(1, {0, 0, 1, 2, 3, 3}, {{0, 0}, {5, 1}, {2, -3}, {7, 7}})});
    cases.push_back(
        {"repeated inner knot", make_spline(3, {0, 0, 0, 0, 0.4, 0.4, 1, 1, 1, 1},
                                            {{0, 0}, {1, 3}, {3, 3}, {4, 0}, {6, 1}, {7, 4}})});
    // The domain is only [3, 5] of the knots 0 to 8, and the curve doesn't reach its first and
    // last control points.
    cases.push_back({"unclamped", make_spline(3, {0, 1, 2, 3, 4, 5, 6, 7, 8},
                                              {{0, 0}, {2, 5}, {4, -1}, {6, 4}, {9, 0}})});
    cases.push_back({"degree five", Spline::from_control(wave({5, 5}, 8, 2.0), 5)});
    cases.push_back({"narrow span", make_spline(3, {0, 0, 0, 0, 1e-7, 1e-7, 0.5, 0.5, 1, 1, 1, 1},
                                                {{0, 0}, {5, 100}, {10, 0}, {15, 2}, {20, 0},
                                                 {25, 2}, {30, 0}, {35, 2}})});
    // Doubles near 1e12 are about 1.2e-4 apart, so this domain holds at most nine distinct
    // parameters, and many even steps round to the same one.
    cases.push_back(
        {"huge knots", make_spline(2, {1e12, 1e12, 1e12, 1e12 + 1e-3, 1e12 + 1e-3, 1e12 + 1e-3},
                                   {{0, 0}, {1, 2}, {2, 0}})});
    cases.push_back({"NaN point", make_spline(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {kNaN, 2}, {2, 0}})});
    cases.push_back(
        {"infinite point", make_spline(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {kInf, 2}, {2, 0}})});
    // The tessellation is the control points themselves here, so the box has to be theirs.
    cases.push_back({"invalid", make_spline(3, {0, 1}, {{4, 5}, {-1, 2}})});
    // Random ones: degrees 1 to 5, knots bunched and repeated, some weighted.
    std::uint64_t seed = 12345;
    // A linear congruential step that wraps modulo 2^64. The shift leaves 53 bits, and dividing by
    // 2^53 gives values from 0 up to but not including 1. The fixed seed repeats the same cases on
    // each run, so a failing "random" name can be found again.
    const auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 200; ++i) {
        const std::size_t degree = 1 + static_cast<std::size_t>(next() * 5);
        const std::size_t n = degree + 1 + static_cast<std::size_t>(next() * 8);
        std::vector<double> knots(degree + 1, 0.0);
        // Adds the n − degree − 1 inner knots. With degree + 1 at either end that makes n + degree
        // + 1, the count a valid spline needs; about one in five repeats the knot before it.
        for (std::size_t k = 1; k + degree < n; ++k)
            knots.push_back(next() < 0.2 ? knots.back() : knots.back() + next());
        // The end knot lies at least 0.5 past the last inner one, so the domain isn't empty even
        // if every inner knot repeats 0.
        knots.insert(knots.end(), degree + 1, knots.back() + 0.5 + next());
        std::vector<Vec2> points;
        for (std::size_t k = 0; k < n; ++k)
            points.push_back({next() * 100 - 50, next() * 100 - 50});
        std::vector<double> weights;
        if (i % 3 == 0)
            for (std::size_t k = 0; k < n; ++k) weights.push_back(0.1 + 3 * next());
        cases.push_back(
            {"random " + std::to_string(i), make_spline(degree, knots, points, weights)});
    }

    // Compares bit patterns, because == would take −0 for 0 and would call two identical NaN boxes
    // different.
    const auto bits = [](const zendral_geom::Bounds2& b) {
        return std::vector<std::uint64_t>{
            std::bit_cast<std::uint64_t>(b.min.x), std::bit_cast<std::uint64_t>(b.min.y),
            std::bit_cast<std::uint64_t>(b.max.x), std::bit_cast<std::uint64_t>(b.max.y)};
    };
    for (const Case& c : cases) {
        // A tolerance of 0 or NaN counts as 1e-9 and drives the sampling to its upper limits, the
        // most points there are to agree on.
        for (double tol : {1e-3, 0.1, 5.0, 0.0, kNaN}) {
            const std::vector<Vec2> pts = c.s.tessellate(tol);
            std::size_t evaluated = 0;
            const zendral_geom::Bounds2 got = c.s.tessellation_bounds(tol, &evaluated);
            EXPECT_EQ(bits(got), bits(zendral_geom::Bounds2::from_points(pts)))
                << c.name << " at " << tol;
            EXPECT_LE(evaluated, pts.size()) << c.name << " at " << tol;
            if (c.few && tol == 1e-3) {
                // Multiplying keeps the test in whole numbers: out of 601 samples at most 150 may
                // be evaluated, since 4 · 150 = 600.
                EXPECT_LT(evaluated * 4, pts.size())
                    << c.name << ": " << evaluated << " of " << pts.size();
            }
        }
    }
}
