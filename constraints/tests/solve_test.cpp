#include "zendral_constraints/solve.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lm = zendral_constraints::lm;

namespace {

// Residual of a point (x0, x1) on the unit circle and on the line y = x.
void circle_and_diagonal(const std::vector<double>& x, std::vector<double>& out) {
    out.push_back(x[0] * x[0] + x[1] * x[1] - 1.0);
    out.push_back(x[0] - x[1]);
}

double max_abs(const lm::Residual& f, const std::vector<double>& x) {
    std::vector<double> r;
    f(x, r);
    double m = 0.0;
    for (double v : r) {
        m = std::max(m, std::abs(v));
    }
    return m;
}

} // namespace

TEST(LmSolve, ConvergesFromPerturbedStarts) {
    const std::vector<std::vector<double>> starts = {
        {2.0, 0.1}, {-3.0, 0.5}, {0.3, 0.9}, {5.0, 5.0}};
    for (const auto& x0 : starts) {
        const auto res = lm::solve(circle_and_diagonal, x0, {0, 1}, 1e-10, {}, 200);
        ASSERT_TRUE(res.converged) << x0[0] << "," << x0[1];
        EXPECT_LE(max_abs(circle_and_diagonal, res.x), 1e-10);
        EXPECT_NEAR(std::abs(res.x[0]), std::sqrt(0.5), 1e-9);
    }
}

TEST(LmSolve, OnlyFreeUnknownsMove) {
    // x2 is not free: it keeps its value even though it appears in a residual.
    auto f = [](const std::vector<double>& x, std::vector<double>& out) {
        out.push_back(x[0] + x[2] - 4.0);
    };
    const auto res = lm::solve(f, {0.0, 7.0, 1.0}, {0}, 1e-12, {}, 200);
    ASSERT_TRUE(res.converged);
    EXPECT_NEAR(res.x[0], 3.0, 1e-12);
    EXPECT_EQ(res.x[1], 7.0);
    EXPECT_EQ(res.x[2], 1.0);
}

TEST(LmSolve, HeavyWeightsMoveLittle) {
    // Either unknown alone can cancel the residual; the heavy one barely moves.
    auto f = [](const std::vector<double>& x, std::vector<double>& out) {
        out.push_back(x[0] + x[1] - 1.0);
    };
    const auto res = lm::solve(f, {0.0, 0.0}, {0, 1}, 1e-12, {10000.0, 1.0}, 200);
    ASSERT_TRUE(res.converged);
    EXPECT_LT(std::abs(res.x[0]), 1e-3);
    EXPECT_NEAR(res.x[1], 1.0, 1e-3);

    // A weight of zero or below counts as a tiny weight: that unknown moves.
    const auto neg = lm::solve(f, {0.0, 0.0}, {0, 1}, 1e-12, {-5.0, 1.0}, 200);
    ASSERT_TRUE(neg.converged);
    EXPECT_NEAR(neg.x[0], 1.0, 1e-9);
    EXPECT_NEAR(neg.x[1], 0.0, 1e-9);
}

TEST(LmSolve, EarlyReturnsLeaveTheStart) {
    int calls = 0;
    auto counting = [&](const std::vector<double>&, std::vector<double>&) { ++calls; };
    auto none = lm::solve(counting, {1.0, 2.0}, {0, 1}, 1e-9, {}, 200);
    EXPECT_TRUE(none.converged);
    EXPECT_EQ(calls, 1); // no Jacobian for an empty residual list

    auto near = [](const std::vector<double>& x, std::vector<double>& out) {
        out.push_back(x[0] - 1e-12);
    };
    EXPECT_TRUE(lm::solve(near, {0.0}, {0}, 1e-9, {}, 200).converged);

    auto many = [](const std::vector<double>& x, std::vector<double>& out) {
        out.assign(801, x[0] - 1.0);
    };
    auto big = lm::solve(many, {0.0}, {0}, 1e-9, {}, 200);
    EXPECT_FALSE(big.converged);
    EXPECT_EQ(big.x, std::vector<double>{0.0});

    auto one = [](const std::vector<double>& x, std::vector<double>& out) {
        out.push_back(x[0] - 1.0);
    };
    auto pinned = lm::solve(one, {0.0}, {}, 1e-9, {}, 200);
    EXPECT_FALSE(pinned.converged);
    EXPECT_EQ(pinned.x, std::vector<double>{0.0});
    EXPECT_FALSE(lm::solve(one, {0.0}, {0}, 1e-9, {}, 0).converged);
}

TEST(LmSolve, IrreducibleAndNotANumberResidualsKeepTheLastPoint) {
    // x² + 1 has its minimum at 0 and can never reach zero.
    auto floor = [](const std::vector<double>& x, std::vector<double>& out) {
        out.push_back(x[0] * x[0] + 1.0);
    };
    const auto res = lm::solve(floor, {0.5}, {0}, 1e-9, {}, 200);
    EXPECT_FALSE(res.converged);
    EXPECT_NEAR(res.x[0], 0.0, 1e-6);

    auto nan = [](const std::vector<double>&, std::vector<double>& out) {
        out.push_back(std::numeric_limits<double>::quiet_NaN());
    };
    const auto bad = lm::solve(nan, {3.0}, {0}, 1e9, {}, 200);
    EXPECT_FALSE(bad.converged);
    EXPECT_EQ(bad.x, std::vector<double>{3.0});
}

TEST(LmSolve, AStepThatNeverLowersTheCostEndsAfterOneIteration) {
    // A constant residual: every try leaves the sum of squares as it was, which
    // is not a decrease. One start, one Jacobian (two calls per free unknown),
    // twelve tries, then the run stops.
    int calls = 0;
    auto constant = [&](const std::vector<double>&, std::vector<double>& out) {
        ++calls;
        out.push_back(1.0);
    };
    const auto res = lm::solve(constant, {2.0, 5.0}, {0, 1}, 1e-9, {}, 200);
    EXPECT_FALSE(res.converged);
    EXPECT_EQ(res.x, (std::vector<double>{2.0, 5.0}));
    EXPECT_EQ(calls, 1 + 2 * 2 + 12);
}

TEST(LmJacobian, MatchesAnalyticDerivatives) {
    const std::vector<double> x = {0.7, -1.3};
    const auto j = lm::jacobian(circle_and_diagonal, x, {0, 1}, 2);
    ASSERT_EQ(j.size(), 4u);
    EXPECT_NEAR(j[0], 2 * x[0], 1e-7);
    EXPECT_NEAR(j[1], 2 * x[1], 1e-7);
    EXPECT_NEAR(j[2], 1.0, 1e-7);
    EXPECT_NEAR(j[3], -1.0, 1e-7);

    // A free position beyond the vector gives a zero column; a non-finite
    // quotient becomes 0; a missing row reads as 0.
    auto odd = [](const std::vector<double>& x, std::vector<double>& out) {
        out.push_back(x[0] > 1.0 ? std::numeric_limits<double>::infinity() : x[0]);
    };
    const auto k = lm::jacobian(odd, {1.0}, {0, 5}, 2);
    EXPECT_EQ(k, (std::vector<double>{0.0, 0.0, 0.0, 0.0}));
}

TEST(LmRank, BalancedRowsAndRanks) {
    // Row 1 is tiny and is zeroed; column 2 is all zero.
    const std::vector<double> j = {3.0, 4.0, 0.0, 1e-13, 0.0, 0.0};
    const auto rows = lm::balanced_rows(j, 2, 3);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0][0], 1.0, 1e-15);
    EXPECT_NEAR(rows[0][1], 1.0, 1e-15);
    EXPECT_EQ(rows[1], (std::vector<double>{0.0, 0.0, 0.0}));
    EXPECT_EQ(rows[0][2], 0.0);

    struct Case {
        const char* what;
        std::vector<double> j;
        std::size_t rows, cols, rank;
    };
    const Case cases[] = {
        {"all zero", {0, 0, 0, 0}, 2, 2, 0},
        {"no rows", {}, 0, 3, 0},
        {"no columns", {}, 2, 0, 0},
        {"duplicated row", {1, 2, 3, 1, 2, 3, 0, 1, 0}, 3, 3, 2},
        {"badly scaled full rank", {1e8, 0, 0, 1e-8}, 2, 2, 2},
        {"more rows than columns", {1, 0, 0, 1, 1, 1}, 3, 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lm::rank_qr(c.j, c.rows, c.cols), c.rank) << c.what;
    }
    EXPECT_EQ(lm::qr({}, 1e-7, 1e-12).rank, 0u);
}

TEST(LmNullSpace, BasisIsAnnihilatedAndComplete) {
    // Two independent rows in four columns: a two-dimensional null space.
    const std::vector<double> j = {1, 2, 0, -1, 0, 1, 1, 3};
    const auto ns = lm::null_space(j, 2, 4);
    EXPECT_EQ(ns.rank, 2u);
    ASSERT_EQ(ns.basis.size(), 2u);
    const auto balanced = lm::balanced_rows(j, 2, 4);
    for (const auto& e : ns.basis) {
        for (const auto& row : balanced) {
            double s = 0;
            for (std::size_t c = 0; c < 4; ++c) {
                s += row[c] * e[c];
            }
            EXPECT_NEAR(s, 0.0, 1e-12);
        }
    }
    // The basis vectors are independent.
    std::vector<double> flat;
    for (const auto& e : ns.basis) {
        flat.insert(flat.end(), e.begin(), e.end());
    }
    EXPECT_EQ(lm::rank_qr(flat, 2, 4), 2u);

    const auto empty_rows = lm::null_space({}, 0, 3);
    EXPECT_EQ(empty_rows.rank, 0u);
    ASSERT_EQ(empty_rows.basis.size(), 3u);
    EXPECT_EQ(empty_rows.basis[1], (std::vector<double>{0, 1, 0}));

    EXPECT_TRUE(lm::null_space({2, 1, 1, 3}, 2, 2).basis.empty());
}
