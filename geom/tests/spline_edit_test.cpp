/*
 * Checks the editing and measuring operations of Spline against hand-computed control nets and
 * against the unedited curve. Small fixtures build a plain Bezier, a rational curve with fit data
 * and an unclamped uniform cubic; the tests edit them and hand the result to expect_same_curve,
 * which samples both curves at equal parameters. Cutting relies on knot insertion, so insertion is
 * tested first, then splitting, sub-ranges and clamping. Later tests cover reversing, transforms,
 * the quadrature rules and the arc length built on panels between knots. Invalid splines and
 * non-finite arguments are tried along the way, with refusal, fallback or unchanged data as the
 * expected outcome.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "zendral_geom/spline.hpp"

#include "geom_test_support.hpp"

namespace {

using namespace zendral_geom::test;

using zendral_geom::FitOptions;
using zendral_geom::KnotParam;
using zendral_geom::kPi;
using zendral_geom::Mat3;
using zendral_geom::Spline;
using zendral_geom::Vec2;
namespace nurbs = zendral_geom::nurbs;

// A single cubic span on [0, 1] without weights, so expected nets can be worked out by repeated
// midpoints. Its point at 0.5 is ((0 + 3 + 9 + 4)/8, (0 + 9 + 9 + 0)/8) = (2, 2.25).
Spline bezier3() {
    return make_spline(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {1, 3}, {3, 3}, {4, 0}});
}

// A rational cubic with interior knots, carrying fit data.
Spline wavy() {
    Spline s = make_spline(3, {0, 0, 0, 0, 0.3, 0.6, 0.6, 1, 1, 1, 1},
                           {{0, 0}, {1, 2}, {2, -1}, {4, 3}, {5, 0}, {6, 2}, {8, 1}},
                           {1, 2, 0.5, 1, 3, 1, 1});
    // The fit points, the closed flag and the non-default options are set so that a test can tell
    // whether an operation keeps, drops or remaps them. With empty fit data, expect_no_fit_data
    // would pass without anything having been cleared.
    s.fit = {{0, 0}, {8, 1}};
    s.closed = true;
    s.fit_opts.knots = KnotParam::Uniform;
    s.fit_opts.start_tangent = Vec2{1, 0};
    return s;
}

// The uniform cubic on knots 0 … 7 (domain [3, 4]).
Spline uniform3() {
    // Four control points of degree 3 need 4 + 3 + 1 = 8 knots, and the domain runs from knots[3]
    // to knots[4]. The end knots are not repeated, so the curve does not start or end on its outer
    // control points.
    return make_spline(3, {0, 1, 2, 3, 4, 5, 6, 7}, {{0, 0}, {1, 2}, {3, 2}, {4, 0}});
}

// `part` traces `whole` over [a, b], parameter for parameter.
void expect_same_curve(const Spline& part, const Spline& whole, double a, double b) {
    // The 21 samples include both ends. Equal parameters are compared, so a piece with the right
    // shape but a shifted or rescaled domain fails too.
    for (int i = 0; i <= 20; ++i) {
        const double t = a + (b - a) * i / 20.0;
        expect_near(part.eval(t), whole.eval(t), 1e-12, "t = " + std::to_string(t));
    }
}

void expect_no_fit_data(const Spline& s) {
    EXPECT_TRUE(s.fit.empty());
    EXPECT_EQ(s.fit_opts, FitOptions{});
}

// --- knot insertion ----------------------------------------------------------

TEST(SplineInsertKnot, KeepsTheCurveAndAddsOneControlPoint) {
    const Spline s = wavy();
    // The values cover both domain ends, the simple knot 0.3, the double knot 0.6 and the inside
    // of spans. The exact count further down requires the new knot to be stored as t itself,
    // without rounding.
    for (double t : {0.0, 0.1, 0.3, 0.45, 0.6, 0.99, 1.0}) {
        const auto r = s.insert_knot(t);
        ASSERT_TRUE(r) << t;
        EXPECT_TRUE(r->is_valid());
        EXPECT_EQ(r->control.size(), s.control.size() + 1);
        EXPECT_EQ(r->weights.size(), s.control.size() + 1);
        EXPECT_EQ(r->knots.size(), s.knots.size() + 1);
        EXPECT_EQ(std::count(r->knots.begin(), r->knots.end(), t),
                  std::count(s.knots.begin(), s.knots.end(), t) + 1);
        EXPECT_TRUE(std::is_sorted(r->knots.begin(), r->knots.end()));
        expect_same_curve(*r, s, 0.0, 1.0);
        expect_no_fit_data(*r);
        // Insertion clears the closed flag along with the fit data, although the shape is
        // unchanged. clamped(), reversed() and transform() keep the flag.
        EXPECT_FALSE(r->closed);
    }
}

TEST(SplineInsertKnot, BezierAtItsEndAndBeyond) {
    const Spline s = bezier3();
    // At t = 1 every blend ratio (t − 0)/(1 − 0) is 1, so the three blended points are the old
    // points 1 to 3. The old last point then follows again, which is why (4, 0) appears twice.
    const std::vector<Vec2> doubled_end = {{0, 0}, {1, 3}, {3, 3}, {4, 0}, {4, 0}};
    for (double t : {1.0, 7.0, kInf}) {
        if (std::isinf(t)) {
            EXPECT_FALSE(s.insert_knot(t));
            continue;
        }
        const auto r = s.insert_knot(t); // clamped to hi: span n − 1
        ASSERT_TRUE(r);
        EXPECT_EQ(r->knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1, 1}));
        EXPECT_EQ(r->control, doubled_end);
        EXPECT_TRUE(r->weights.empty());
    }
    // With ratio 1/2 the blended points are the midpoints of the three legs: (0, 0)–(1, 3) gives
    // (0.5, 1.5), then (2, 3) and (3.5, 1.5). They replace the two inner points, and the ends
    // stay.
    const auto half = s.insert_knot(0.5);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->control, (std::vector<Vec2>{{0, 0}, {0.5, 1.5}, {2, 3}, {3.5, 1.5}, {4, 0}}));
}

TEST(SplineInsertKnot, Refusals) {
    EXPECT_FALSE(bezier3().insert_knot(kNaN));
    EXPECT_FALSE(make_spline(3, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 0}}).insert_knot(0.5));
    // The limit applies to the result: 50,000 points would become 50,001 and are refused, while
    // 49,999 become exactly 50,000 and pass.
    std::vector<Vec2> many(50000, Vec2{1, 1});
    EXPECT_FALSE(Spline::from_control(many, 1).insert_knot(0.5));
    many.pop_back();
    EXPECT_TRUE(Spline::from_control(many, 1).insert_knot(0.5));
}

// --- cutting -----------------------------------------------------------------

TEST(SplineSplit, CubicBezierAtItsMiddle) {
    const Spline s = bezier3();
    const auto halves = s.split_raw(0.5);
    ASSERT_TRUE(halves);
    const auto& [a, b] = *halves;
    // The cut parameter ends up with multiplicity 4, degree + 1, in both halves, so both are
    // clamped there. The nets follow from midpoints: (0.5, 1.5), (2, 3), (3.5, 1.5), then (1.25,
    // 2.25), (2.75, 2.25), then the shared point (2, 2.25).
    EXPECT_EQ(a.knots, (std::vector<double>{0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(b.knots, (std::vector<double>{0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1}));
    EXPECT_EQ(a.control, (std::vector<Vec2>{{0, 0}, {0.5, 1.5}, {1.25, 2.25}, {2, 2.25}}));
    EXPECT_EQ(b.control, (std::vector<Vec2>{{2, 2.25}, {2.75, 2.25}, {3.5, 1.5}, {4, 0}}));
    EXPECT_EQ(a.control.back(), s.eval(0.5));
    expect_same_curve(a, s, 0.0, 0.5);
    expect_same_curve(b, s, 0.5, 1.0);
    EXPECT_EQ(s.split_at(0.5), halves);
}

TEST(SplineSplit, RationalHalvesKeepTheirWeightSlices) {
    const Spline s = wavy();
    // The cuts start from multiplicity 0, 1, 2 and 0, so reaching the degree 3 takes three, two,
    // one and three insertions.
    for (double t : {0.2, 0.3, 0.6, 0.8}) {
        const auto halves = s.split_at(t);
        ASSERT_TRUE(halves) << t;
        const auto& [a, b] = *halves;
        EXPECT_EQ(a.weights.size(), a.control.size());
        EXPECT_EQ(b.weights.size(), b.control.size());
        // Both halves take the same control point and weight at the cut, hence the exact
        // comparison. A tolerance here would hide a small gap between them.
        EXPECT_EQ(a.control.back(), b.control.front());
        EXPECT_EQ(a.weights.back(), b.weights.front());
        expect_same_curve(a, s, 0.0, t);
        expect_same_curve(b, s, t, 1.0);
        for (const Spline* h : {&a, &b}) {
            EXPECT_EQ(h->degree, 3u);
            expect_no_fit_data(*h);
            EXPECT_FALSE(h->closed);
        }
    }
}

TEST(SplineSplit, ShortWeightArrayCountsAsOnes) {
    // The knot at 0.5 already has multiplicity 3, so no insertion fills the
    // weights in; the missing ones still count as 1.
    const Spline s = make_spline(3, {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1},
                                 {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 1}, {5, 1}, {6, 0}}, {1, 4});
    // The weights {1, 4} read as 1, 4, 1, 1, 1, 1, 1 for the seven points. The first half takes
    // entries 0 to 3 and the second 3 to 6, sharing entry 3, so the 4 appears only in the first.
    const auto halves = s.split_raw(0.5);
    ASSERT_TRUE(halves);
    EXPECT_EQ(halves->first.weights, (std::vector<double>{1, 4, 1, 1}));
    EXPECT_EQ(halves->second.weights, (std::vector<double>{1, 1, 1, 1}));
    expect_same_curve(halves->first, s, 0.0, 0.5);
}

TEST(SplineSplit, Refusals) {
    const Spline s = bezier3();
    // At the first knot.
    EXPECT_FALSE(s.split_raw(0.0));
    // Within 1e-12 of either end, or outside.
    for (double t : {0.0, 5e-13, 1.0 - 5e-13, 1.0, -1.0, 2.0, kNaN, kInf})
        EXPECT_FALSE(s.split_at(t)) << t;
    // Just outside the 1e-12 margin a cut is accepted, even though the first half is then tiny.
    EXPECT_TRUE(s.split_at(2e-12));
    // A knot of multiplicity above the degree.
    const Spline over = make_spline(2, {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1},
                                    {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}});
    EXPECT_FALSE(over.split_raw(0.5));
    EXPECT_FALSE(make_spline(3, {0, 0, 1, 1}, {{0, 0}, {1, 1}}).split_raw(0.5));
}

TEST(SplineSplit, RawHalvesAreNotCheckedButSplitAtIs) {
    // Cutting the uniform cubic at its lo leaves a first half with too few
    // control points for its degree.
    const auto raw = uniform3().split_raw(3.0);
    // Two insertions raise the knot 3 to multiplicity 3 and give six points, which split into
    // three and four with one shared. Degree 3 needs at least four, so the first half is invalid
    // while the second is usable.
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->first.control.size(), 3u);
    EXPECT_FALSE(raw->first.is_valid());
    EXPECT_EQ(raw->second.knots, (std::vector<double>{3, 3, 3, 3, 4, 5, 6, 7}));
}

TEST(SplineSubBetween, IdenticalCopyWhenNothingIsCut) {
    const Spline s = wavy();
    // The ranges equal the domain, reach past it, or stop about 1e-12 short of its ends. No cut is
    // made in these cases, so the result is compared with s as a whole, unlike the trimmed pieces
    // of the next test.
    for (auto [a, b] : {std::pair{0.0, 1.0}, {-5.0, 5.0}, {1e-12, 1.0 - 1e-12}}) {
        const auto r = s.sub_between(a, b);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, s);
    }
}

TEST(SplineSubBetween, PiecesTraceTheCurve) {
    const Spline s = wavy();
    struct Case {
        double a, b;
    };
    // The cases cut at both ends, only at the end, only at the start on an existing knot, and over
    // a short range starting at the double knot 0.6.
    for (Case c : {Case{0.2, 0.7}, Case{0.0, 0.45}, Case{0.3, 1.0}, Case{0.6, 0.61}}) {
        const auto r = s.sub_between(c.a, c.b);
        ASSERT_TRUE(r) << c.a << " " << c.b;
        EXPECT_NEAR(r->lo(), c.a, 1e-15);
        EXPECT_NEAR(r->hi(), c.b, 1e-15);
        expect_same_curve(*r, s, c.a, c.b);
        expect_no_fit_data(*r);
        EXPECT_FALSE(r->closed);
    }
    EXPECT_FALSE(s.sub_between(0.5, 0.5));
    EXPECT_FALSE(s.sub_between(0.7, 0.2));
    EXPECT_FALSE(make_spline(3, {0, 1}, {}).sub_between(0.2, 0.3));
}

// --- clamping ----------------------------------------------------------------

TEST(SplineClamped, AlreadyClampedKeepsTheNet) {
    const Spline s = wavy();
    const auto c = s.clamped();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->knots, s.knots);
    EXPECT_EQ(c->control, s.control);
    EXPECT_EQ(c->weights, s.weights);
    expect_no_fit_data(*c);
    // Clamping drops the fit data but keeps the closed flag, where splitting and insertion clear
    // both. This holds even when the ends need no work.
    EXPECT_TRUE(c->closed);
}

TEST(SplineClamped, UniformCubic) {
    const Spline s = uniform3();
    const auto c = s.clamped();
    ASSERT_TRUE(c);
    // The domain [3, 4] is a single span, so the clamped form is one Bezier piece with four
    // points. Point and knot counts match the input, but the net is a different one.
    EXPECT_EQ(c->knots, (std::vector<double>{3, 3, 3, 3, 4, 4, 4, 4}));
    EXPECT_EQ(c->control.size(), 4u);
    expect_same_curve(*c, s, 3.0, 4.0);
    EXPECT_TRUE(c->weights.empty());

    // Rational and unclamped: the weights are cut along with the points.
    Spline r = uniform3();
    r.weights = {1, 2, 3, 0.5};
    r.closed = true;
    const auto rc = r.clamped();
    ASSERT_TRUE(rc);
    EXPECT_EQ(rc->weights.size(), 4u);
    expect_same_curve(*rc, r, 3.0, 4.0);
    EXPECT_TRUE(rc->closed);
}

TEST(SplineClamped, Refusals) {
    EXPECT_FALSE(make_spline(3, {0, 1, 2}, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}).clamped());
    // lo is a knot of multiplicity above the degree without being the first knot.
    const Spline odd = make_spline(2, {-1, 0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 0}, {3, 1}});
    // lo is knots[2] = 0, a triple knot in a degree 2 spline. The spline counts as valid, so the
    // refusal comes from clamping itself and not from the validity check.
    ASSERT_TRUE(odd.is_valid());
    EXPECT_FALSE(odd.clamped());
}

// --- reversing and mapping ---------------------------------------------------

TEST(SplineReversed, SameDomainReversedOrderAndTangents) {
    Spline s = wavy();
    // With a domain of [0, 2] a knot u is mirrored to 2 − u, so 0.6, 0.6 and 0.3 become 1.4, 1.4
    // and 1.7. Mirroring with 1 − u would not match here.
    s.knots = {0, 0, 0, 0, 0.3, 0.6, 0.6, 2, 2, 2, 2};
    s.fit_opts.end_tangent = Vec2{0, 1};
    s.fit_opts.tolerance = 0.5;
    const Spline r = s.reversed();
    EXPECT_EQ(r.knots, (std::vector<double>{0, 0, 0, 0, 1.4, 1.4, 1.7, 2, 2, 2, 2}));
    EXPECT_EQ(r.control,
              (std::vector<Vec2>{{8, 1}, {6, 2}, {5, 0}, {4, 3}, {2, -1}, {1, 2}, {0, 0}}));
    EXPECT_EQ(r.weights, (std::vector<double>{1, 1, 3, 1, 0.5, 2, 1}));
    EXPECT_EQ(r.fit, (std::vector<Vec2>{{8, 1}, {0, 0}}));
    // The tangents trade places and change sign: the old end (0, 1) becomes the start (0, −1), and
    // the old start (1, 0) becomes the end (−1, 0).
    EXPECT_EQ(r.fit_opts.start_tangent, (Vec2{-0.0, -1}));
    EXPECT_EQ(r.fit_opts.end_tangent, (Vec2{-1, -0.0}));
    EXPECT_EQ(r.fit_opts.knots, KnotParam::Uniform);
    EXPECT_EQ(r.fit_opts.tolerance, 0.5);
    EXPECT_TRUE(r.closed);
    for (double t : {0.0, 0.25, 0.6, 1.1, 2.0}) expect_near(r.eval(2.0 - t), s.eval(t), 1e-12);
    const Spline back = r.reversed();
    EXPECT_EQ(back.control, s.control);
    EXPECT_EQ(back.weights, s.weights);
    EXPECT_EQ(back.fit, s.fit);
    EXPECT_EQ(back.fit_opts, s.fit_opts);
    // Only the knots need a tolerance after two reversals, because 2 − (2 − u) may round. Points,
    // weights and options are just moved or negated and come back exactly.
    for (std::size_t i = 0; i < s.knots.size(); ++i) EXPECT_NEAR(back.knots[i], s.knots[i], 1e-15);
}

TEST(SplineReversed, MissingTangentStaysMissingAndShortWeightsAreFilled) {
    const Spline s = make_spline(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 0}}, {3});
    const Spline r = s.reversed();
    // The missing weights are filled with ones before the order is turned, giving 3, 1, 1 and then
    // 1, 1, 3. Reversing the short array first would leave the 3 on the wrong point.
    EXPECT_EQ(r.weights, (std::vector<double>{1, 1, 3}));
    EXPECT_FALSE(r.fit_opts.start_tangent);
    EXPECT_FALSE(r.fit_opts.end_tangent);
    expect_near(r.eval(0.3), s.eval(0.7), 1e-15);
    // An invalid spline comes back as it was.
    const Spline bad = make_spline(2, {0, 1}, {{0, 0}, {1, 1}});
    EXPECT_EQ(bad.reversed(), bad);
}

TEST(SplineTransform, MapsPointsAndRenormalisesTangents) {
    Spline s = wavy();
    s.fit_opts.end_tangent = Vec2{0, -1};
    const Spline before = s;
    // Mirroring at the diagonal swaps x and y, so the tangent (1, 0) becomes (0, 1) and (0, −1)
    // becomes (−1, 0).
    s.transform(Mat3::mirror({0, 0}, {1, 1}));
    for (std::size_t i = 0; i < s.control.size(); ++i)
        expect_near(s.control[i], {before.control[i].y, before.control[i].x}, 1e-14);
    expect_near(s.fit[1], {1, 8}, 1e-14);
    ASSERT_TRUE(s.fit_opts.start_tangent && s.fit_opts.end_tangent);
    expect_near(*s.fit_opts.start_tangent, {0, 1}, 1e-15);
    expect_near(*s.fit_opts.end_tangent, {-1, 0}, 1e-15);
    EXPECT_EQ(s.knots, before.knots);
    EXPECT_EQ(s.weights, before.weights);
    EXPECT_EQ(s.fit_opts.knots, before.fit_opts.knots);
    EXPECT_TRUE(s.closed);

    Spline scaled = wavy();
    // The translation acts first: (1, 2) moves to (2, 3) and scales to (6, 9), whereas the other
    // order would give (4, 7). The tangent ignores the translation and is brought back to length 1
    // after the scaling by 3.
    scaled.transform(Mat3::scale(3, 3).then_before(Mat3::translate({1, 1})));
    expect_near(scaled.control[1], {6, 9}, 1e-15);
    EXPECT_EQ(scaled.fit_opts.start_tangent, (Vec2{1, 0}));
}

TEST(SplineTransform, CollapsedTangentsBecomeAbsent) {
    Spline s = wavy();
    s.fit_opts.end_tangent = Vec2{0, 1};
    s.transform(Mat3::scale(0, 1));
    EXPECT_FALSE(s.fit_opts.start_tangent);
    EXPECT_EQ(s.fit_opts.end_tangent, (Vec2{0, 1}));
    // A tangent shrunk to length 1e-10 is treated as collapsed too, although its direction could
    // still be computed.
    Spline t = wavy();
    t.transform(Mat3::scale(1e-10, 1));
    EXPECT_FALSE(t.fit_opts.start_tangent);
}

TEST(SplineTransform, InvalidSplineStillMovesWithItsPoints) {
    Spline s = make_spline(3, {0, 1}, {{1, 1}, {2, 2}});
    s.transform(Mat3::translate({10, 0}));
    EXPECT_EQ(s.control, (std::vector<Vec2>{{11, 1}, {12, 2}}));
}

// --- quadrature and arc length ----------------------------------------------

TEST(Gauss, ExactForPolynomialsUpToDegreeNine) {
    const auto p9 = [](double x) { return 10 * std::pow(x, 9) - 3 * x * x + 1; };
    // The antiderivative is x^10 − x^3 + x, which gives 1024 − 8 + 2 over [0, 2]. Over [−1, 1] the
    // odd ninth power cancels and −2 + 2 remains.
    EXPECT_NEAR(nurbs::gauss(p9, 0.0, 2.0), 1024.0 - 8.0 + 2.0, 1e-11);
    EXPECT_NEAR(nurbs::gauss(p9, -1.0, 1.0), -2.0 + 2.0, 1e-14);
    const auto p10 = [](double x) { return 11 * std::pow(x, 10); };
    // The integral is exactly 1, and a visible error is required: degree 10 is the first the rule
    // does not integrate exactly.
    EXPECT_GT(std::fabs(nurbs::gauss(p10, 0.0, 1.0) - 1.0), 1e-7);
    EXPECT_EQ(nurbs::gauss(p9, 1.5, 1.5), 0.0);
}

TEST(AdaptiveGauss, RefinesUntilTheHalvesAgree) {
    // Runge's function: the single rule is far off, the refined one is not.
    const auto f = [](double x) { return 1.0 / (1.0 + 25.0 * x * x); };
    const double exact = 0.4 * std::atan(5.0);
    // The last argument is the estimate for the whole interval. At depth 0 the sum of the two
    // halves is returned whatever that estimate is, so the absurd 123 leaves no trace.
    EXPECT_EQ(nurbs::adaptive_gauss(f, -1.0, 1.0, 0, 123.0),
              nurbs::gauss(f, -1.0, 0.0) + nurbs::gauss(f, 0.0, 1.0));
    const double whole = nurbs::gauss(f, -1.0, 1.0);
    EXPECT_GT(std::fabs(whole - exact), 1e-2);
    EXPECT_NEAR(nurbs::adaptive_gauss(f, -1.0, 1.0, 10, whole), exact, 1e-12);
    // Depth runs out on a singular slope; the result is still close.
    const auto root = [](double x) { return std::sqrt(x); };
    EXPECT_NEAR(nurbs::adaptive_gauss(root, 0.0, 1.0, 10, nurbs::gauss(root, 0.0, 1.0)), 2.0 / 3.0,
                1e-8);
    const auto inf = [](double) { return kInf; };
    // The difference of two infinite estimates is NaN, so agreement can't be reached by comparing
    // them. The recursion must still end and return infinity, not NaN.
    EXPECT_EQ(nurbs::adaptive_gauss(inf, 0.0, 1.0, 10, 0.0), kInf);
}

TEST(SplineLengthIntervals, FourPanelsPerKnotSpan) {
    using P = std::pair<double, double>;
    // The breaks are 0.5, 1 and 2, since the repeated end knots add none. A quarter of each
    // stretch gives panels of 0.125 and then 0.25.
    EXPECT_EQ(Spline::length_intervals({0, 0, 1, 2, 2}, 0.5, 2.0), (std::vector<P>{{0.5, 0.625},
                                                                                   {0.625, 0.75},
                                                                                   {0.75, 0.875},
                                                                                   {0.875, 1.0},
                                                                                   {1.0, 1.25},
                                                                                   {1.25, 1.5},
                                                                                   {1.5, 1.75},
                                                                                   {1.75, 2.0}}));
    // Knots outside (a, b) and a break within 1e-15 of the last one are skipped.
    EXPECT_EQ(Spline::length_intervals({0, 1, 1 + 1e-16, 4}, 1.0, 2.0),
              (std::vector<P>{{1.0, 1.25}, {1.25, 1.5}, {1.5, 1.75}, {1.75, 2.0}}));
    EXPECT_TRUE(Spline::length_intervals({0, 1}, 0.5, 0.5).empty());
}

TEST(SplineLength, LineSplineMeasuresItsSegment) {
    const Spline line = Spline::from_line(3, {1, 1}, {4, 5});
    struct Case {
        double a, b, length;
    };
    // The line is 5 long and its parameter is the distance from the start. Swapped bounds still
    // give a positive length, bounds outside the domain are clamped, and a non-finite bound gives
    // 0.
    const Case cases[] = {
        {0, 5, 5}, {5, 0, 5}, {1, 3.5, 2.5}, {-10, 10, 5}, {2, 2, 0}, {kNaN, 1, 0}, {0, kInf, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(line.length_between(c.a, c.b), c.length, 1e-12) << c.a << " " << c.b;
    EXPECT_EQ(make_spline(3, {0, 1}, {{0, 0}, {5, 5}}).length_between(0, 1), 0.0);
}

TEST(SplineLength, QuarterCircle) {
    const auto arc = Spline::from_conic_arc({0, 0}, {2, 0}, {0, 2}, 0.0, kPi / 2);
    ASSERT_TRUE(arc);
    EXPECT_NEAR(arc->length_between(arc->lo(), arc->hi()), kPi, 1e-12);
    // Half of the arc length π leads to the 45° point (√2, √2) on the radius 2 circle. Measuring
    // back to t checks param_at_length against length_between.
    const double t = arc->param_at_length(arc->lo(), kPi / 2);
    EXPECT_NEAR(arc->length_between(arc->lo(), t), kPi / 2, 1e-12);
    expect_near(arc->eval(t), {std::sqrt(2.0), std::sqrt(2.0)}, 1e-9);
}

TEST(SplineParamAtLength, AlongALineSpline) {
    const Spline line = Spline::from_line(1, {0, 0}, {10, 0});
    struct Case {
        double t, s, expected;
    };
    // Steps past an end stop there: 2 − 3 gives 0 and 2 + 20 gives 10. A start outside is clamped
    // first, so 15 − 4 gives 6; a NaN start counts as lo, and a non-finite length leaves the start
    // where it is.
    const Case cases[] = {
        {2, 3, 5},    {2, -3, 0},  {2, 20, 10}, {2, 0, 2},    {2, -1.5, 0.5},
        {kNaN, 3, 3}, {15, -4, 6}, {-3, 0, 0},  {2, kNaN, 2}, {2, kInf, 2},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(line.param_at_length(c.t, c.s), c.expected, 1e-12) << c.t << " " << c.s;
    // Across knot spans, with a cubic whose parameter is the distance.
    const Spline cubic = Spline::from_line(3, {0, 0}, {0, 6});
    const auto cut = cubic.insert_knot(2.0);
    ASSERT_TRUE(cut);
    // Both walks cross the inserted knot at 2, one forwards and one backwards, so the remaining
    // length has to carry over from one span to the next.
    EXPECT_NEAR(cut->param_at_length(1.0, 4.5), 5.5, 1e-12);
    EXPECT_NEAR(cut->param_at_length(5.0, -4.5), 0.5, 1e-12);
}

TEST(SplineParamAtLength, InvalidSplineFallsBack) {
    // Degree 1 with two points needs four knots and there are three. The given parameter then
    // comes back without clamping, and a NaN is replaced by knots[1] = 4, the knot at the index of
    // the degree.
    const Spline bad = make_spline(1, {3, 4, 5}, {{0, 0}, {1, 1}});
    EXPECT_EQ(bad.param_at_length(7.5, 2.0), 7.5);
    EXPECT_EQ(bad.param_at_length(kNaN, 2.0), 4.0);
}

} // namespace
