// Least-squares approximation within a tolerance.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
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

FitOptions tolerance(double tol) {
    FitOptions o;
    // The other options keep their defaults. The tests measure errors at chord-length parameters,
    // so they depend on the default parametrisation being Chord.
    o.tolerance = tol;
    return o;
}

std::vector<Vec2> wave(std::size_t n) {
    std::vector<Vec2> pts;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        // x grows by 1 per point, so neighbours never coincide: no chord has zero length and no
        // repeated point forms a kink. The sine makes the chord lengths uneven.
        pts.push_back({x, 2.0 * std::sin(0.9 * x)});
    }
    return pts;
}

// The largest distance between the curve at each parameter and its point.
double deviation(const Spline& s, const std::vector<Vec2>& pts, const std::vector<double>& t) {
    double worst = 0.0;
    // The error is taken at the parameter paired with each point, not at the nearest place on the
    // curve, so it is an upper bound on the true distance. t needs at least as many entries as
    // pts; extra ones are ignored.
    for (std::size_t i = 0; i < pts.size(); ++i) worst = std::max(worst, s.eval(t[i]).dist(pts[i]));
    return worst;
}

// A clamped knot vector has control - degree - 1 inner knots. With 5 parameters and s spans, inner
// knot j sits at position j * 5 / s, interpolated between two neighbouring parameters. For two
// spans that is 2.5, halfway from t[1] = 0.25 to t[2] = 0.5, giving 0.375. For three spans, 5/3
// gives 2/3 of the way from 0 to 0.25, which is 1/6.
TEST(SplineLsqKnots, EvenlySpreadOverTheParameters) {
    const std::vector<double> t{0, 0.25, 0.5, 0.75, 1};
    struct Case {
        const char* name;
        std::size_t count, control, degree;
        std::vector<double> knots;
    };
    const Case cases[] = {
        {"one span", 5, 4, 3, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"two spans: between t1 and t2", 5, 5, 3, {0, 0, 0, 0, 0.375, 1, 1, 1, 1}},
        {"three spans", 5, 6, 3, {0, 0, 0, 0, 1.0 / 6.0, 7.0 / 12.0, 1, 1, 1, 1}},
        {"fewer control points than the degree", 5, 2, 3, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"quadratic", 5, 4, 2, {0, 0, 0, 0.375, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        const std::vector<double> k = fit::lsq_knots(t, c.count, c.control, c.degree);
        ASSERT_EQ(k.size(), c.knots.size()) << c.name;
        for (std::size_t i = 0; i < k.size(); ++i) EXPECT_NEAR(k[i], c.knots[i], 1e-15) << c.name;
    }
}

// Equally spaced points on a line have evenly spaced chord parameters, and a cubic can reproduce a
// straight line at constant speed. The error is therefore only rounding, far below the tolerance
// of 1.0.
TEST(SplineLsq, CollinearPointsGiveOneCubicSegment) {
    const std::vector<Vec2> pts{{0, 0}, {1, 0.5}, {2, 1}, {3, 1.5}, {4, 2}};
    const Spline s = Spline::fit_with(pts, false, tolerance(1.0));
    EXPECT_EQ(s.degree, 3u);
    EXPECT_EQ(s.knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    ASSERT_EQ(s.control.size(), 4u);
    EXPECT_EQ(s.control.front(), pts.front());
    EXPECT_EQ(s.control.back(), pts.back());
    EXPECT_EQ(s.fit, pts);
    EXPECT_EQ(s.fit_opts.tolerance, 1.0);
    EXPECT_LE(deviation(s, pts, fit::params(pts, KnotParam::Chord, false)), 1e-12);
}

TEST(SplineLsq, AllSlotsFixedByTheTangents) {
    const std::vector<Vec2> pts = wave(6);
    const std::vector<double> t = fit::params(pts, KnotParam::Chord, false);
    const Vec2 S{3, 1}, E{-2, 4};
    // Four control points leave nothing to solve for: the end points fix two and the tangents fix
    // the other two, so the four inner points of the wave have no influence.
    const auto s = fit::least_squares(pts, t, 4, S, E);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    // On a single cubic span over [0, 1] the start derivative is 3 * (P1 - P0), hence P1 = P0 + S
    // / 3, here an offset of (1, 1/3). The comparison is exact, so the factor is written as 1.0 /
    // 3.0 to round the same way.
    const std::vector<Vec2> expected{pts.front(), pts.front() + S * (1.0 / 3.0),
                                     pts.back() - E * (1.0 / 3.0), pts.back()};
    EXPECT_EQ(s->control, expected);
    // The end derivatives are the given ones.
    expect_near(s->derivative(0.0), S, 1e-12);
    expect_near(s->derivative(1.0), E, 1e-12);
}

TEST(SplineLsq, TangentsHonouredWithFreeSlots) {
    const std::vector<Vec2> pts = wave(30);
    const std::vector<double> t = fit::params(pts, KnotParam::Chord, false);
    const Vec2 S{10, 0}, E{0, -10};
    // Ends and tangents take four of the 12 control points, which leaves eight for the
    // least-squares solve. The 16 knots are 12 + degree 3 + 1.
    const auto s = fit::least_squares(pts, t, 12, S, E);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->control.size(), 12u);
    EXPECT_EQ(s->knots.size(), 16u);
    EXPECT_EQ(s->control.front(), pts.front());
    EXPECT_EQ(s->control.back(), pts.back());
    expect_near(s->derivative(0.0), S, 1e-9);
    expect_near(s->derivative(1.0), E, 1e-9);
}

TEST(SplineLsq, SearchFindsTheFewestControlPoints) {
    const std::vector<Vec2> pts = wave(10);
    const std::vector<double> t = fit::params(pts, KnotParam::Chord, false);
    // A generous tolerance: 6 and then 4 are accepted; the result has 4.
    const auto loose = fit::approximate_open(pts, t, 100.0, std::nullopt, std::nullopt);
    ASSERT_TRUE(loose.has_value());
    EXPECT_EQ(loose->control.size(), 4u);

    // A tolerance that only 9 control points meet: 6 and 8 fail, 9 is the result.
    std::vector<double> dev(10, 0.0);
    for (std::size_t c = 4; c <= 9; ++c)
        dev[c] = deviation(*fit::least_squares(pts, t, c, std::nullopt, std::nullopt), pts, t);
    // The range ends before slot 9, so this compares 9 with counts 4 to 8. Without a strict gap a
    // smaller count could meet the tolerance too, and the search could rightly return it.
    ASSERT_LT(dev[9], *std::min_element(dev.begin() + 4, dev.begin() + 9));
    // The tolerance equals the measured deviation, so a fit lying exactly on the limit has to be
    // accepted.
    const auto tight = fit::approximate_open(pts, t, dev[9], std::nullopt, std::nullopt);
    ASSERT_TRUE(tight.has_value());
    EXPECT_EQ(tight->control.size(), 9u);

    // Nothing meets a tolerance below every deviation.
    EXPECT_FALSE(fit::approximate_open(pts, t, dev[9] / 2, std::nullopt, std::nullopt));
}

TEST(SplineLsq, FitFallsBackToInterpolation) {
    struct Case {
        const char* name;
        std::vector<Vec2> pts;
        double tol;
    };
    const Case cases[] = {
        {"tolerance too small for any count", wave(12), 1e-12},
        {"four points: no search", wave(4), 100.0},
        {"301 points: no search", wave(301), 100.0},
    };
    for (const Case& c : cases) {
        const Spline s = Spline::fit_with(c.pts, false, tolerance(c.tol));
        // Without tangents, open interpolation uses one control point per fit point, so an equal
        // count shows that no approximation was kept.
        EXPECT_EQ(s.control.size(), c.pts.size()) << c.name;
        EXPECT_LE(deviation(s, c.pts, fit::params(c.pts, KnotParam::Chord, false)), 1e-9) << c.name;
    }
    // 300 points are still approximated.
    EXPECT_EQ(Spline::fit_with(wave(300), false, tolerance(100.0)).control.size(), 4u);
}

TEST(SplineLsq, ApproximationStaysWithinTheTolerance) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 120; ++i)
        pts.push_back({i * 0.1, std::sin(i * 0.1) + 0.3 * std::cos(i * 0.37)});
    for (double tol : {0.5, 0.05, 0.005}) {
        FitOptions o = tolerance(tol);
        o.start_tangent = Vec2{1, 1};
        const Spline s = Spline::fit_with(pts, false, o);
        EXPECT_LT(s.control.size(), pts.size()) << tol;
        EXPECT_LE(deviation(s, pts, fit::params(pts, KnotParam::Chord, false)), tol) << tol;
        EXPECT_EQ(s.control.front(), pts.front());
        EXPECT_EQ(s.control.back(), pts.back());
        // Only the direction is compared, because the length of the derivative need not match that
        // of the given tangent.
        const Vec2 d = s.derivative(0.0).unit();
        expect_near(d, Vec2{1, 1}.unit(), 1e-9);
    }
}

std::vector<Vec2> ring(std::size_t n, double wobble) {
    std::vector<Vec2> pts;
    for (std::size_t i = 0; i < n; ++i) {
        // The angle stops one step short of a full turn, so the first point is not repeated and
        // the closed fit supplies the last chord itself.
        const double a = static_cast<double>(i) * 6.283185307179586 / static_cast<double>(n);
        const double r = 5.0 + wobble * std::sin(5.0 * a);
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return pts;
}

TEST(SplineLsqClosed, ApproximatesWithFewerControlPoints) {
    const std::vector<Vec2> pts = ring(60, 0.3);
    const std::vector<double> t = fit::params(pts, KnotParam::Chord, true);
    for (double tol : {0.5, 0.05}) {
        const Spline s = Spline::fit_with(pts, true, tolerance(tol));
        EXPECT_TRUE(s.closed);
        EXPECT_TRUE(s.is_valid());
        // Periodic interpolation of n points needs n + 3 control points, 63 here, so a smaller
        // count shows that the approximation was used.
        EXPECT_LT(s.control.size(), pts.size() + 3) << tol;
        // k is the number of distinct control points. The first three are repeated at the end to
        // close the cubic smoothly, and the k + 3 stored points need k + 7 knots.
        const std::size_t k = s.control.size() - 3;
        EXPECT_EQ(s.knots.size(), k + 7);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(s.control[k + i], s.control[i]);
        EXPECT_EQ(s.fit, pts);
        // Closed parameters have one more entry than the points, the last being the return to the
        // start, so it is dropped.
        EXPECT_LE(deviation(s, pts, std::vector<double>(t.begin(), t.end() - 1)), tol) << tol;
        expect_near(s.eval(0.0), s.eval(1.0), 1e-9);
    }
}

// A periodic approximation needs at least four distinct control points and fewer than the number
// of fit points, so five points leave one candidate. It is stored as 4 + 3 = 7 control points, and
// the interpolation as 5 + 3 = 8.
TEST(SplineLsqClosed, FiveDistinctPointsTryOnlyFourControlPoints) {
    const std::vector<Vec2> pts = ring(5, 0.0);
    const Spline loose = Spline::fit_with(pts, true, tolerance(10.0));
    EXPECT_EQ(loose.control.size(), 7u);
    EXPECT_EQ(loose.knots.size(), 11u);
    // Too tight for four: periodic interpolation with five.
    const Spline tight = Spline::fit_with(pts, true, tolerance(1e-9));
    EXPECT_EQ(tight.control.size(), 8u);
}

TEST(SplineLsqClosed, CoincidingResampledParametersGiveNoCandidate) {
    const std::vector<Vec2> pts = ring(4, 0.0);
    // Four points take five parameters, the last one closing the loop. The two lists differ only
    // in the second entry, so the repeated 0.5 alone accounts for the empty result.
    const std::vector<double> t{0, 0.5, 0.5, 0.75, 1};
    EXPECT_FALSE(fit::periodic_least_squares(pts, t, 4).has_value());
    const std::vector<double> good{0, 0.25, 0.5, 0.75, 1};
    EXPECT_TRUE(fit::periodic_least_squares(pts, good, 4).has_value());
}

} // namespace
