#include "zendral_constraints/solve.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zendral_constraints::lm {

namespace {

// Largest absolute residual; any non-finite residual makes it infinite, so a
// not-a-number residual is never satisfied.
double max_norm(const std::vector<double>& r) {
    double n = 0.0;
    for (double v : r) {
        if (!std::isfinite(v)) {
            return std::numeric_limits<double>::infinity();
        }
        n = std::max(n, std::abs(v));
    }
    return n;
}

bool satisfied(const std::vector<double>& r, double tol) {
    return tol >= max_norm(r);
}

double sum_of_squares(const std::vector<double>& r) {
    double s = 0.0;
    for (double v : r) {
        s += v * v;
    }
    return s;
}

// Solves a·y = b (a is m × m, row-major) by Gaussian elimination with partial
// pivoting; false when the system is singular or the solution not finite.
bool eliminate(std::vector<double>& a, std::vector<double>& b, std::size_t m,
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

double dot(const std::vector<double>& v, const std::vector<double>& row, std::size_t len) {
    double s = 0.0;
    for (std::size_t j = 0; j < len; ++j) {
        s += v[j] * row[j];
    }
    return s;
}

// Reflects `e` by the Householder reflector v (vv = v·v > 0).
void reflect(const std::vector<double>& v, double vv, std::vector<double>& e) {
    const std::size_t len = std::min(v.size(), e.size());
    const double t = 2.0 * dot(v, e, len) / vv;
    if (t != 0.0) {
        for (std::size_t j = 0; j < len; ++j) {
            e[j] -= t * v[j];
        }
    }
}

} // namespace

SolveResult solve(const Residual& residual, const std::vector<double>& x0,
                  const std::vector<std::size_t>& free, double tol,
                  const std::vector<double>& weights, unsigned max_iter) {
    SolveResult out{x0, false};
    std::vector<double>& x = out.x;
    std::vector<double> r;
    residual(x, r);
    const std::size_t m = r.size();
    if (m == 0 || satisfied(r, tol)) {
        out.converged = true;
        return out;
    }
    if (m > MAX_ROWS || free.empty()) {
        return out;
    }

    // Inverse weights: the step's metric.
    const std::size_t n = free.size();
    std::vector<double> d(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double w = free[k] < weights.size() ? weights[free[k]] : 1.0;
        d[k] = 1.0 / std::max(w, 1e-12);
    }

    double cost = sum_of_squares(r);
    double lambda = 1e-10;
    std::vector<double> a(m * m);
    std::vector<double> damped;
    std::vector<double> rhs;
    std::vector<double> y;
    std::vector<double> trial;
    std::vector<double> r_trial;
    for (unsigned iter = 0; iter < max_iter; ++iter) {
        const std::vector<double> j = jacobian(residual, x, free, m);
        // A = J·D·Jᵀ, symmetric.
        double dmax = 0.0;
        for (std::size_t p = 0; p < m; ++p) {
            for (std::size_t q = p; q < m; ++q) {
                double s = 0.0;
                for (std::size_t k = 0; k < n; ++k) {
                    s += j[p * n + k] * j[q * n + k] * d[k];
                }
                a[p * m + q] = s;
                a[q * m + p] = s;
            }
            if (a[p * m + p] > dmax) { // not-a-number entries fail the test
                dmax = a[p * m + p];
            }
        }

        bool accepted = false;
        for (int attempt = 0; attempt < 12; ++attempt) {
            const double mu = std::max(dmax, 1e-12) * lambda;
            damped = a;
            for (std::size_t p = 0; p < m; ++p) {
                damped[p * m + p] += mu;
            }
            rhs.assign(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(m));
            if (eliminate(damped, rhs, m, y)) {
                trial = x;
                for (std::size_t k = 0; k < n; ++k) {
                    if (free[k] >= trial.size()) {
                        continue;
                    }
                    double jty = 0.0;
                    for (std::size_t p = 0; p < m; ++p) {
                        jty += j[p * n + k] * y[p];
                    }
                    trial[free[k]] -= d[k] * jty;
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
            return out;
        }
        if (!accepted) {
            break;
        }
    }
    out.converged = satisfied(r, tol);
    return out;
}

std::vector<double> jacobian(const Residual& residual, const std::vector<double>& x,
                             const std::vector<std::size_t>& free, std::size_t m) {
    const std::size_t n = free.size();
    std::vector<double> j(m * n, 0.0);
    std::vector<double> probe = x;
    std::vector<double> plus;
    std::vector<double> minus;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t at = free[k];
        if (at >= probe.size()) {
            continue;
        }
        const double v = x[at];
        const double h = std::isnan(v) ? 1e-7 : std::max(std::abs(v), 1.0) * 1e-7;
        probe[at] = v + h;
        plus.clear();
        residual(probe, plus);
        probe[at] = v - h;
        minus.clear();
        residual(probe, minus);
        probe[at] = v;
        for (std::size_t i = 0; i < m; ++i) {
            const double rp = i < plus.size() ? plus[i] : 0.0;
            const double rm = i < minus.size() ? minus[i] : 0.0;
            const double q = (rp - rm) / (2.0 * h);
            j[i * n + k] = std::isfinite(q) ? q : 0.0;
        }
    }
    return j;
}

std::vector<std::vector<double>> balanced_rows(const std::vector<double>& j, std::size_t rows,
                                               std::size_t cols) {
    std::vector<std::vector<double>> out(rows, std::vector<double>(cols, 0.0));
    for (std::size_t i = 0; i < rows; ++i) {
        std::vector<double>& row = out[i];
        if (cols > 0 && i * cols + cols <= j.size()) {
            std::copy_n(j.begin() + static_cast<std::ptrdiff_t>(i * cols), cols, row.begin());
        }
        double len = 0.0;
        for (double v : row) {
            len += v * v;
        }
        len = std::sqrt(len);
        if (std::isfinite(len) && len > 1e-12) {
            for (double& v : row) {
                v /= len;
            }
        } else {
            std::fill(row.begin(), row.end(), 0.0);
        }
    }
    for (std::size_t c = 0; c < cols; ++c) {
        double len = 0.0;
        for (const auto& row : out) {
            len += row[c] * row[c];
        }
        len = std::sqrt(len);
        const bool keep = std::isfinite(len) && len > 1e-6;
        for (auto& row : out) {
            row[c] = keep ? row[c] / len : 0.0;
        }
    }
    return out;
}

Qr qr(std::vector<std::vector<double>> rows, double rel_tol, double abs_tol) {
    Qr out;
    const std::size_t width = rows.empty() ? 0 : rows.front().size();
    const std::size_t steps = std::min(rows.size(), width);
    double u0 = 0.0;
    for (std::size_t c = 0; c < steps; ++c) {
        // Pivot: the row with the largest finite weight from column c on; the
        // first of equals wins.
        std::size_t pivot = c;
        double best = -1.0;
        for (std::size_t p = c; p < rows.size(); ++p) {
            double tail = 0.0;
            for (std::size_t k = c; k < rows[p].size(); ++k) {
                tail += rows[p][k] * rows[p][k];
            }
            if (std::isfinite(tail) && tail > best) {
                best = tail;
                pivot = p;
            }
        }
        const double u = std::sqrt(std::max(best, 0.0));
        double threshold = abs_tol;
        if (c == 0) {
            u0 = u;
        } else {
            threshold = std::isnan(abs_tol) ? rel_tol * u0 : std::max(rel_tol * u0, abs_tol);
        }
        if (u <= threshold) {
            break;
        }
        std::swap(rows[c], rows[pivot]);

        std::vector<double> v(width, 0.0);
        for (std::size_t k = c; k < width && k < rows[c].size(); ++k) {
            v[k] = rows[c][k];
        }
        v[c] = v[c] >= 0.0 ? v[c] + u : v[c] - u;
        double vv = 0.0;
        for (double e : v) {
            vv += e * e;
        }
        if (!(vv > 0.0)) {
            break;
        }
        for (std::size_t p = c; p < rows.size(); ++p) {
            reflect(v, vv, rows[p]);
        }
        out.reflectors.push_back(std::move(v));
    }
    out.rank = out.reflectors.size();
    return out;
}

std::size_t rank_qr(const std::vector<double>& j, std::size_t rows, std::size_t cols) {
    if (rows == 0 || cols == 0) {
        return 0;
    }
    return qr(balanced_rows(j, rows, cols), 1e-7, 1e-12).rank;
}

NullSpace null_space(const std::vector<double>& j, std::size_t rows, std::size_t cols) {
    NullSpace out;
    Qr f;
    if (rows > 0) {
        f = qr(balanced_rows(j, rows, cols), 1e-7, 1e-12);
    }
    out.rank = f.rank;
    for (std::size_t k = out.rank; k < cols; ++k) {
        std::vector<double> e(cols, 0.0);
        e[k] = 1.0;
        for (std::size_t i = f.reflectors.size(); i-- > 0;) {
            const std::vector<double>& v = f.reflectors[i];
            double vv = 0.0;
            for (double c : v) {
                vv += c * c;
            }
            if (vv > 0.0) {
                reflect(v, vv, e);
            }
        }
        out.basis.push_back(std::move(e));
    }
    return out;
}

} // namespace zendral_constraints::lm
