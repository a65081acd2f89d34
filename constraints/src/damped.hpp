// The damped least-squares iteration shared by the dense and the sparse
// solver: one damping schedule, one acceptance rule and one stopping rule,
// whatever computes the step. A linear-algebra backend offers
//
//   double linearise(const std::vector<double>& x);  // J and A = J·D·Jᵀ at x; returns A's
//                                                    // largest diagonal entry
//   bool step(double mu, const std::vector<double>& r, std::vector<double>& jty);
//                                                    // y from (A + mu·I)·y = r, then jty = Jᵀ·y
//                                                    // (one entry per free unknown); false
//                                                    // when the damped system is singular
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "zendral_constraints/solve.hpp"

namespace zendral_constraints::lm::damped {

// Largest absolute residual; any non-finite residual makes it infinite, so a
// not-a-number residual is never satisfied.
inline double max_norm(const std::vector<double>& r) {
    double n = 0.0;
    for (double v : r) {
        if (!std::isfinite(v)) {
            return std::numeric_limits<double>::infinity();
        }
        n = std::max(n, std::abs(v));
    }
    return n;
}

inline bool satisfied(const std::vector<double>& r, double tol) {
    return tol >= max_norm(r);
}

inline double sum_of_squares(const std::vector<double>& r) {
    double s = 0.0;
    for (double v : r) {
        s += v * v;
    }
    return s;
}

// Inverse weights: the step's metric. A free position beyond the weights
// counts as weight 1, a weight at or below zero as 1e-12.
inline std::vector<double> inverse_weights(const std::vector<std::size_t>& free,
                                           const std::vector<double>& weights) {
    std::vector<double> d(free.size());
    for (std::size_t k = 0; k < free.size(); ++k) {
        const double w = free[k] < weights.size() ? weights[free[k]] : 1.0;
        d[k] = 1.0 / std::max(w, 1e-12);
    }
    return d;
}

// Solves a·y = b (a is m × m, row-major) by Gaussian elimination with partial
// pivoting; false when the system is singular or the solution not finite.
inline bool eliminate(std::vector<double>& a, std::vector<double>& b, std::size_t m,
               std::vector<double>& y) {
    double biggest = 0.0;
    for (double v : a) {
        if (std::abs(v) > biggest) {
            biggest = std::abs(v);
        }
    }
    const double singular = 1e-15 * std::max(biggest, 1e-300);
    for (std::size_t c = 0; c < m; ++c) {
        // Not-a-number entries never win the pivot; the first of equals does.
        std::size_t pivot = c;
        double best = -1.0;
        for (std::size_t r = c; r < m; ++r) {
            if (std::abs(a[r * m + c]) > best) {
                best = std::abs(a[r * m + c]);
                pivot = r;
            }
        }
        if (!(best > singular)) {
            return false;
        }
        if (pivot != c) {
            std::swap_ranges(a.begin() + static_cast<std::ptrdiff_t>(c * m),
                             a.begin() + static_cast<std::ptrdiff_t>(c * m + m),
                             a.begin() + static_cast<std::ptrdiff_t>(pivot * m));
            std::swap(b[c], b[pivot]);
        }
        for (std::size_t r = c + 1; r < m; ++r) {
            const double factor = a[r * m + c] / a[c * m + c];
            if (factor == 0.0) {
                continue;
            }
            for (std::size_t k = c; k < m; ++k) {
                a[r * m + k] -= factor * a[c * m + k];
            }
            b[r] -= factor * b[c];
        }
    }
    y.assign(m, 0.0);
    for (std::size_t i = m; i-- > 0;) {
        double s = b[i];
        for (std::size_t k = i + 1; k < m; ++k) {
            s -= a[i * m + k] * y[k];
        }
        y[i] = s / a[i * m + i];
        if (!std::isfinite(y[i])) {
            return false;
        }
    }
    return true;
}

// The step in the rows' square space: A = J·D·Jᵀ is m × m and dense.
class DenseRows {
  public:
    // `jacobian` gives the m × n Jacobian at x, row-major.
    using Jacobian = std::function<std::vector<double>(const std::vector<double>& x)>;
    DenseRows(Jacobian jacobian, const std::vector<std::size_t>& free,
              const std::vector<double>& d, std::size_t m)
        : jacobian_(std::move(jacobian)), free_(free), d_(d), m_(m), a_(m * m) {}

    double linearise(const std::vector<double>& x) {
        j_ = jacobian_(x);
        const std::size_t n = free_.size();
        // A = J·D·Jᵀ, symmetric.
        double dmax = 0.0;
        for (std::size_t p = 0; p < m_; ++p) {
            for (std::size_t q = p; q < m_; ++q) {
                double s = 0.0;
                for (std::size_t k = 0; k < n; ++k) {
                    s += j_[p * n + k] * j_[q * n + k] * d_[k];
                }
                a_[p * m_ + q] = s;
                a_[q * m_ + p] = s;
            }
            if (a_[p * m_ + p] > dmax) { // not-a-number entries fail the test
                dmax = a_[p * m_ + p];
            }
        }
        return dmax;
    }

    bool step(double mu, const std::vector<double>& r, std::vector<double>& jty) {
        damped_ = a_;
        for (std::size_t p = 0; p < m_; ++p) {
            damped_[p * m_ + p] += mu;
        }
        rhs_.assign(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(m_));
        if (!eliminate(damped_, rhs_, m_, y_)) {
            return false;
        }
        const std::size_t n = free_.size();
        jty.assign(n, 0.0);
        for (std::size_t k = 0; k < n; ++k) {
            double s = 0.0;
            for (std::size_t p = 0; p < m_; ++p) {
                s += j_[p * n + k] * y_[p];
            }
            jty[k] = s;
        }
        return true;
    }

  private:
    Jacobian jacobian_;
    const std::vector<std::size_t>& free_;
    const std::vector<double>& d_;
    std::size_t m_;
    std::vector<double> j_;
    std::vector<double> a_;
    std::vector<double> damped_;
    std::vector<double> rhs_;
    std::vector<double> y_;
};


// Iterates from out.x, whose residuals r (m rows) are not yet satisfied.
template <class Linear>
void iterate(const Residual& residual, SolveResult& out, std::vector<double>& r, std::size_t m,
             const std::vector<std::size_t>& free, const std::vector<double>& d, double tol,
             unsigned max_iter, Linear& linear) {
    std::vector<double>& x = out.x;
    const std::size_t n = free.size();
    double cost = sum_of_squares(r);
    double lambda = 1e-10; // lives across iterations
    std::vector<double> jty;
    std::vector<double> trial;
    std::vector<double> r_trial;
    for (unsigned iter = 0; iter < max_iter; ++iter) {
        const double dmax = linear.linearise(x);
        bool accepted = false;
        for (int attempt = 0; attempt < 12; ++attempt) {
            const double mu = std::max(dmax, 1e-12) * lambda;
            if (linear.step(mu, r, jty)) {
                trial = x;
                for (std::size_t k = 0; k < n; ++k) {
                    if (free[k] < trial.size()) {
                        trial[free[k]] -= d[k] * jty[k];
                    }
                }
                r_trial.clear();
                residual(trial, r_trial);
                const double cost_trial = sum_of_squares(r_trial);
                if (std::isfinite(cost_trial) && cost_trial < cost) {
                    x.swap(trial);
                    r.swap(r_trial);
                    // The row count of the run stays m: the right-hand side
                    // reads only the first m residuals, missing ones as 0.
                    r.resize(std::max(r.size(), m), 0.0);
                    cost = cost_trial;
                    lambda = std::max(lambda * 0.1, 1e-15);
                    accepted = true;
                    break;
                }
            }
            lambda *= 10.0;
        }
        if (satisfied(r, tol)) {
            out.converged = true;
            return;
        }
        if (!accepted) {
            break;
        }
    }
    out.converged = satisfied(r, tol);
}

} // namespace zendral_constraints::lm::damped
