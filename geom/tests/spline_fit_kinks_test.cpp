// Sharp corners from repeated fit points, and recovering the parametrisation of
// a stored knot vector.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "zendral_geom/spline.hpp"
#include "zendral_geom/spline_fit.hpp"

#include "geom_test_support.hpp"

namespace {

using namespace zendral_geom::test;

using zendral_geom::FitOptions;
using zendral_geom::KnotParam;
using zendral_geom::Spline;
using zendral_geom::Vec2;
namespace fit = zendral_geom::spline_fit;

// |AB| = 3, |BC| = 4, |CD| = 5: the kink at B sits at 3/12 of the parameter.
const Vec2 A{0, 0}, B{3, 0}, C{3, 4}, D{6, 8};

TEST(SplineKinkedFit, OneKinkJoinsTwoCubicPieces) {
    const Spline s = Spline::fit_with({A, B, B, C, D}, false, {});
    EXPECT_TRUE(s.is_valid());
    EXPECT_FALSE(s.closed);
    EXPECT_EQ(s.degree, 3u);
    ASSERT_EQ(s.control.size(), 7u);
    EXPECT_EQ(s.knots, (std::vector<double>{0, 0, 0, 0, 0.25, 0.25, 0.25, 1, 1, 1, 1}));
    EXPECT_EQ(s.fit, (std::vector<Vec2>{A, B, B, C, D}));
    EXPECT_TRUE(s.weights.empty());
    // The line AB raised to a cubic: its points at thirds.
    EXPECT_EQ(s.control[0], A);
    expect_near(s.control[1], {1, 0}, 1e-15);
    expect_near(s.control[2], {2, 0}, 1e-15);
    EXPECT_EQ(s.control[3], B);
    EXPECT_EQ(s.control[6], D);

    expect_near(s.eval(0.25), B, 1e-12);
    // C lies at 4/9 of the second piece, which spans [0.25, 1].
    expect_near(s.eval(0.25 + 0.75 * 4.0 / 9.0), C, 1e-12);
    // A corner: the curve arrives along AB and leaves towards C.
    expect_near(s.unit_tangent(0.25 - 1e-9), {1, 0}, 1e-6);
    EXPECT_LT(s.unit_tangent(0.25).dot({1, 0}), 0.9);
}

TEST(SplineKinkedFit, TwoKinksGiveThreePieces) {
    const Vec2 E{10, 8};
    const Spline s = Spline::fit_with({A, B, B, C, C, D, E}, false, {});
    ASSERT_EQ(s.control.size(), 10u);
    // Lengths 3, 4 and 5 + 4: the kinks sit at 3/16 and 7/16.
    EXPECT_EQ(s.knots, (std::vector<double>{0, 0, 0, 0, 0.1875, 0.1875, 0.1875, 0.4375, 0.4375,
                                            0.4375, 1, 1, 1, 1}));
    EXPECT_EQ(s.control[3], B);
    EXPECT_EQ(s.control[6], C);
    expect_near(s.eval(0.4375), C, 1e-12);
    expect_near(s.eval(1.0), E, 1e-12);
}

TEST(SplineKinkedFit, RepeatsAtTheEndsOfAnOpenListAreNoKinks) {
    for (const std::vector<Vec2>& pts :
         {std::vector<Vec2>{A, A, B, C}, std::vector<Vec2>{A, B, C, C}}) {
        EXPECT_FALSE(fit::kinked_fit(pts, false, {}).has_value());
        const Spline s = Spline::fit_with(pts, false, {});
        const Spline plain = fit::open_fit({A, B, C}, {});
        EXPECT_EQ(s.control, plain.control);
        EXPECT_EQ(s.knots, plain.knots);
        EXPECT_EQ(s.fit, pts);
    }
}

TEST(SplineKinkedFit, NothingWithoutAKink) {
    EXPECT_FALSE(fit::kinked_fit({A, B, C, D}, false, {}).has_value());
    EXPECT_FALSE(fit::kinked_fit({A, B, C, D}, true, {}).has_value());
    EXPECT_FALSE(fit::kinked_fit({A, B, C, A}, true, {}).has_value());
    EXPECT_FALSE(fit::kinked_fit({A, A}, false, {}).has_value());
    EXPECT_FALSE(fit::kinked_fit({}, true, {}).has_value());
}

TEST(SplineKinkedFit, ClosedLoopStartsAndEndsAtItsKink) {
    const Spline s = Spline::fit_with({A, B, B, C}, true, {});
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(s.degree, 3u);
    ASSERT_EQ(s.control.size(), 4u);
    EXPECT_EQ(s.knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(s.control.front(), B);
    EXPECT_EQ(s.control.back(), B);
    EXPECT_EQ(s.fit, (std::vector<Vec2>{A, B, B, C}));
    // The piece [B, C, A, B] passes through C and A.
    const std::vector<double> t = fit::params({B, C, A, B}, KnotParam::Chord, false);
    expect_near(s.eval(t[1]), C, 1e-12);
    expect_near(s.eval(t[2]), A, 1e-12);
}

TEST(SplineKinkedFit, ClosedLoopWithTwoKinks) {
    // Kinks at B and D: pieces [B, C, D] and [D, A, B].
    const Spline s = Spline::fit_with({A, B, B, C, D, D}, true, {});
    EXPECT_TRUE(s.closed);
    ASSERT_EQ(s.control.size(), 7u);
    EXPECT_EQ(s.knots.size(), 11u);
    EXPECT_EQ(s.control.front(), B);
    EXPECT_EQ(s.control[3], D);
    EXPECT_EQ(s.control.back(), B);
    EXPECT_EQ(s.knots[4], s.knots[6]);
    expect_near(s.eval(s.knots[4]), D, 1e-12);

    // A kink on the closing point itself: the loop starts at A.
    const Spline a = Spline::fit_with({A, B, C, D, A, A}, true, {});
    ASSERT_EQ(a.control.size(), 5u);
    EXPECT_EQ(a.control.front(), A);
    EXPECT_EQ(a.control.back(), A);
}

TEST(SplineKinkedFit, TangentsApplyToTheOuterPieces) {
    FitOptions o;
    o.start_tangent = Vec2{0, 1};
    o.end_tangent = Vec2{1, 0};
    const Spline s = Spline::fit_with({A, B, B, C, D}, false, o);
    EXPECT_EQ(s.degree, 3u);
    // [A, B] with a start tangent: a quadratic raised to a cubic; [B, C, D] with
    // an end tangent: a cubic of four control points.
    EXPECT_EQ(s.control.size(), 7u);
    expect_near(s.unit_tangent(0.0), {0, 1}, 1e-12);
    expect_near(s.unit_tangent(1.0), {1, 0}, 1e-12);
    expect_near(s.eval(0.25), B, 1e-12);
    EXPECT_EQ(s.fit_opts.start_tangent, (Vec2{0, 1}));
}

TEST(SplineKinkedFit, PiecesAreApproximatedWithinTheTolerance) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= 20; ++i) pts.push_back({i * 0.5, 0.02 * i * i});
    std::vector<Vec2> with_kink = pts;
    with_kink.insert(with_kink.begin() + 10, pts[10]);
    FitOptions o;
    o.tolerance = 0.5;
    const Spline s = Spline::fit_with(with_kink, false, o);
    // Each piece of 11 points becomes a single cubic segment.
    EXPECT_EQ(s.control.size(), 7u);
    EXPECT_EQ(s.control[3], pts[10]);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        double best = 1e300;
        for (int k = 0; k <= 2000; ++k) best = std::min(best, s.eval(k / 2000.0).dist(pts[i]));
        EXPECT_LE(best, 0.5) << i;
    }
}

// --- inferring the parametrisation ----------------------------------------------

// Points whose chords clearly differ.
const std::vector<Vec2> kUneven{{0, 0}, {1, 0}, {1, 5}, {3, 6}, {3.5, 6}, {9, 2}, {9, 0}};

Spline stored_as_chord(Spline s) {
    s.fit_opts.knots = KnotParam::Chord;
    return s;
}

TEST(SplineInferKnotParam, RecognisesInterpolationKnots) {
    for (KnotParam k : {KnotParam::Chord, KnotParam::SqrtChord, KnotParam::Uniform}) {
        const Spline s = stored_as_chord(Spline::fit_with(kUneven, false, with_knots(k)));
        EXPECT_EQ(s.infer_knot_param(), k) << static_cast<int>(k);

        FitOptions tangents = with_knots(k);
        tangents.start_tangent = Vec2{1, 0};
        tangents.end_tangent = Vec2{0, -1};
        EXPECT_EQ(stored_as_chord(Spline::fit_with(kUneven, false, tangents)).infer_knot_param(), k)
            << static_cast<int>(k);

        const Spline loop = stored_as_chord(Spline::fit_with(kUneven, true, with_knots(k)));
        EXPECT_EQ(loop.infer_knot_param(), k) << static_cast<int>(k);
        // A stored closing point changes nothing.
        Spline closing = loop;
        closing.fit.push_back(closing.fit.front());
        EXPECT_EQ(closing.infer_knot_param(), k) << static_cast<int>(k);
    }
}

TEST(SplineInferKnotParam, EquallySpacedPointsMatchEveryCandidateAndGiveChord) {
    std::vector<Vec2> even;
    for (int i = 0; i < 8; ++i) even.push_back({i * 2.0, 0.0});
    EXPECT_EQ(stored_as_chord(Spline::fit_with(even, false, with_knots(KnotParam::Uniform)))
                  .infer_knot_param(),
              KnotParam::Chord);
}

TEST(SplineInferKnotParam, RecognisesLeastSquaresKnots) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 40; ++i) pts.push_back({i * (1.0 + 0.05 * i), std::sin(i * 0.3)});
    FitOptions o = with_knots(KnotParam::Uniform);
    o.tolerance = 0.2;
    const Spline s = stored_as_chord(Spline::fit_with(pts, false, o));
    ASSERT_LT(s.control.size(), pts.size());
    EXPECT_EQ(s.infer_knot_param(), KnotParam::Uniform);
}

TEST(SplineInferKnotParam, InnerParametersAmongTheKnots) {
    // A polyline whose knots are the uniform parameters of its points.
    Spline s = Spline::from_control({{0, 0}, {1, 0}, {1, 5}, {3, 6}}, 1);
    s.fit = s.control;
    EXPECT_EQ(s.knots, (std::vector<double>{0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1}));
    EXPECT_EQ(s.infer_knot_param(), KnotParam::Uniform);
}

TEST(SplineInferKnotParam, FallbacksAndStoredValue) {
    // Fewer than three fit points: the stored parametrisation.
    Spline two = Spline::fit_with({{0, 0}, {5, 1}}, false, with_knots(KnotParam::Uniform));
    EXPECT_EQ(two.infer_knot_param(), KnotParam::Uniform);

    // An empty knot domain, a knot vector too short to hold it, or nothing that
    // matches: Chord.
    Spline flat = Spline::fit_with(kUneven, false, with_knots(KnotParam::Uniform));
    std::fill(flat.knots.begin(), flat.knots.end(), 0.5);
    EXPECT_EQ(flat.infer_knot_param(), KnotParam::Chord);

    Spline shortk = Spline::fit_with(kUneven, false, with_knots(KnotParam::Uniform));
    shortk.knots.resize(3);
    EXPECT_EQ(shortk.infer_knot_param(), KnotParam::Chord);

    Spline odd = Spline::fit_with(kUneven, false, with_knots(KnotParam::Uniform));
    odd.fit_opts.knots = KnotParam::SqrtChord;
    for (std::size_t i = 4; i + 4 < odd.knots.size(); ++i) odd.knots[i] = odd.knots[i] * 0.9;
    EXPECT_EQ(odd.infer_knot_param(), KnotParam::Chord);
}

} // namespace
