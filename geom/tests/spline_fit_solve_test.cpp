// The banded solver against a plain dense elimination with the same pivot rule.
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "zendral_geom/spline.hpp"
#include "zendral_geom/spline_fit.hpp"

namespace {

using zendral_geom::Vec2;
using zendral_geom::spline::BandMatrix;
using Dense = std::vector<std::vector<double>>;

// Gaussian elimination on a full matrix: the pivot is the largest magnitude at or
// below the diagonal (the last row on a tie), rows with a zero multiplier are left
// alone, back substitution sums from left to right.
std::optional<std::vector<double>> dense_solve(Dense a, std::vector<double> b) {
    const std::size_t n = b.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t r = i;
        double best = std::fabs(a[i][i]);
        for (std::size_t l = i + 1; l < n; ++l)
            if (std::fabs(a[l][i]) >= best) best = std::fabs(a[l][i]), r = l;
        if (best < 1e-14) return std::nullopt;
        std::swap(a[i], a[r]);
        std::swap(b[i], b[r]);
        for (std::size_t l = i + 1; l < n; ++l) {
            const double f = a[l][i] / a[i][i];
            if (f == 0.0) continue;
            for (std::size_t k = i; k < n; ++k) a[l][k] -= a[i][k] * f;
            b[l] -= f * b[i];
        }
    }
    std::vector<double> x(n);
    for (std::size_t w = n; w-- > 0;) {
        double s = b[w];
        for (std::size_t k = w + 1; k < n; ++k) s -= a[w][k] * x[k];
        x[w] = s / a[w][w];
    }
    return x;
}

Dense to_dense(const BandMatrix& a) {
    Dense d(a.n, std::vector<double>(a.n, 0.0));
    for (std::size_t r = 0; r < a.n; ++r)
        for (std::size_t c = 0; c < a.n; ++c) d[r][c] = a.at(r, c);
    return d;
}

// Both solvers on the same system; the results must be the same numbers.
void expect_same_as_dense(const BandMatrix& a, const std::vector<double>& b,
                          const std::string& what) {
    const auto dense = dense_solve(to_dense(a), b);
    const auto banded = zendral_geom::spline::solve(a, b);
    ASSERT_EQ(dense.has_value(), banded.has_value()) << what;
    if (dense) {
        EXPECT_EQ(*dense, *banded) << what;
    }
}

std::vector<double> random_rhs(std::mt19937_64& rng, std::size_t n) {
    std::uniform_real_distribution<double> u(-100.0, 100.0);
    std::vector<double> b(n);
    for (double& v : b) v = u(rng);
    return b;
}

TEST(SplineSolve, EmptySystemHasEmptySolution) {
    const auto x = zendral_geom::spline::solve(BandMatrix(0), {});
    ASSERT_TRUE(x.has_value());
    EXPECT_TRUE(x->empty());
}

TEST(SplineSolve, SmallSystemsAndRefusals) {
    struct Case {
        const char* name;
        Dense a;
        std::vector<double> b;
        std::optional<std::vector<double>> x;
    };
    const Case cases[] = {
        {"identity", {{1, 0}, {0, 1}}, {3, 4}, std::vector<double>{3, 4}},
        {"needs a row swap", {{0, 2}, {4, 0}}, {2, 8}, std::vector<double>{2, 1}},
        {"upper triangle",
         {{2, 1, 0}, {0, 1, 1}, {0, 0, 4}},
         {3, 2, 4},
         std::vector<double>{1, 1, 1}},
        {"zero column", {{1, 0, 2}, {3, 0, 1}, {0, 0, 5}}, {1, 2, 3}, std::nullopt},
        {"equal rows", {{1, 2}, {1, 2}}, {1, 1}, std::nullopt},
        {"pivot just below 1e-14", {{1e-15, 0}, {0, 1}}, {1, 1}, std::nullopt},
        {"pivot of 1e-14", {{1e-14, 0}, {0, 1}}, {1e-14, 1}, std::vector<double>{1, 1}},
        {"a NaN entry", {{1, 0}, {0, NAN}}, {1, 1}, std::nullopt},
    };
    for (const Case& c : cases) {
        BandMatrix a(c.b.size());
        for (std::size_t r = 0; r < c.a.size(); ++r)
            for (std::size_t k = 0; k < c.a[r].size(); ++k) a.add(r, k, c.a[r][k]);
        EXPECT_EQ(zendral_geom::spline::solve(a, c.b), c.x) << c.name;
    }
}

TEST(SplineSolve, SizeMismatchHasNoSolution) {
    BandMatrix a(2);
    a.add(0, 0, 1.0);
    a.add(1, 1, 1.0);
    EXPECT_FALSE(zendral_geom::spline::solve(a, {1.0, 2.0, 3.0}).has_value());
}

TEST(SplineBandMatrix, StoresBandAndTail) {
    BandMatrix a(6, 2);
    a.add(3, 2, 1.5);
    a.add(3, 0, 2.0); // widens the band to the left
    a.add(3, 5, 7.0); // tail
    a.add(3, 5, 1.0);
    a.add(1, 3, 0.0); // an exact zero stores nothing
    EXPECT_EQ(a.rows[3].lo, 0u);
    EXPECT_EQ(a.rows[3].hi(), 3u);
    EXPECT_TRUE(a.rows[1].empty());
    EXPECT_EQ(a.at(3, 0), 2.0);
    EXPECT_EQ(a.at(3, 1), 0.0);
    EXPECT_EQ(a.at(3, 2), 1.5);
    EXPECT_EQ(a.at(3, 3), 0.0);
    EXPECT_EQ(a.at(3, 5), 8.0);
    EXPECT_EQ(a.at(9, 9), 0.0);
}

// Random banded matrices whose entries come from a few values, so that pivot
// ties and exact cancellations happen often.
TEST(SplineSolve, MatchesDenseOnRandomBandedMatrices) {
    std::mt19937_64 rng(7);
    const double values[] = {-2, -1, -0.5, 0, 0.25, 1, 1, 2, 3};
    std::uniform_int_distribution<int> pick(0, 8), width(0, 4);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 40; ++trial) {
        const std::size_t n = 1 + static_cast<std::size_t>(trial) * 5;
        BandMatrix a(n);
        for (std::size_t r = 0; r < n; ++r) {
            const std::size_t lo = r >= 2 ? r - static_cast<std::size_t>(width(rng)) % 3 : 0;
            const std::size_t hi = std::min(n, r + 1 + static_cast<std::size_t>(width(rng)));
            for (std::size_t c = lo; c < hi; ++c)
                a.add(r, c, trial % 2 ? values[pick(rng)] : u(rng));
            a.add(r, r, trial % 2 ? 4.0 : 0.0);
        }
        expect_same_as_dense(a, random_rhs(rng, n), "banded trial " + std::to_string(trial));
    }
}

// Cyclic band: every row meets the columns up to three away around the loop,
// so the first rows reach the last columns (the tail) and the last rows reach
// the first ones.
TEST(SplineSolve, MatchesDenseOnCyclicMatrices) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (std::size_t n : {4u, 5u, 7u, 12u, 40u, 97u}) {
        for (std::size_t reach : {1u, 3u}) {
            BandMatrix a(n, std::min<std::size_t>(2 * reach, n));
            for (std::size_t r = 0; r < n; ++r)
                for (std::size_t d = 0; d <= 2 * reach; ++d)
                    a.add(r, (r + n - reach + d) % n, u(rng));
            expect_same_as_dense(a, random_rhs(rng, n),
                                 "cyclic n " + std::to_string(n) + " reach " +
                                     std::to_string(reach));
        }
    }
}

// Entries anywhere: the rows' bands widen to hold them.
TEST(SplineSolve, MatchesDenseOnScatteredMatrices) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::bernoulli_distribution keep(0.3);
    for (std::size_t n : {2u, 6u, 25u, 60u}) {
        BandMatrix a(n, n / 5);
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = 0; c < n; ++c)
                if (keep(rng) || r == c) a.add(r, c, u(rng));
        expect_same_as_dense(a, random_rhs(rng, n), "scattered n " + std::to_string(n));
    }
}

// The systems the fits build: interpolation with both end tangents (the tangent
// rows sit at the bottom and win the first pivot) and periodic interpolation.
TEST(SplineSolve, MatchesDenseOnInterpolationSystems) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0.01, 1.0);
    for (std::size_t n : {3u, 8u, 50u, 300u}) {
        std::vector<double> t(n, 0.0);
        for (std::size_t i = 1; i < n; ++i) t[i] = t[i - 1] + u(rng);
        for (double& v : t) v /= t.back();
        const auto [p, knots] = zendral_geom::spline_fit::interp_knots(t, true, true);
        const std::size_t count = knots.size() - p - 1;
        BandMatrix a(count);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t span = zendral_geom::spline_fit::find_span(t[i], p, count, knots);
            const auto b = zendral_geom::spline::basis(span, p, knots, t[i]);
            for (std::size_t j = 0; j <= p; ++j) a.add(i, span - p + j, b[j]);
        }
        a.add(n, 0, -30.0);
        a.add(n, 1, 30.0);
        a.add(n + 1, count - 2, -25.0);
        a.add(n + 1, count - 1, 25.0);
        expect_same_as_dense(a, random_rhs(rng, count), "open n " + std::to_string(n));

        std::vector<double> tc(n + 1, 0.0);
        for (std::size_t i = 1; i <= n; ++i) tc[i] = tc[i - 1] + u(rng);
        for (double& v : tc) v /= tc.back();
        const auto pk = zendral_geom::spline_fit::periodic_knots(tc, n, 3);
        BandMatrix c(n, 3);
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t span = zendral_geom::spline_fit::find_span(tc[j], 3, n + 3, pk);
            const auto b = zendral_geom::spline::basis(span, 3, pk, tc[j]);
            for (std::size_t r = 0; r <= 3; ++r) c.add(j, (span - 3 + r) % n, b[r]);
        }
        expect_same_as_dense(c, random_rhs(rng, n), "closed n " + std::to_string(n));
    }
}

} // namespace
