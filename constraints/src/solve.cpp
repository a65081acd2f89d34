/*
 * Solves small systems densely by damped least squares and finds the rank and null space of a
 * Jacobian. A solve evaluates the residual once, returns early where it can, and otherwise hands
 * damped::iterate a backend that calls jacobian for each linearisation. Rank and null space take a
 * separate path: balanced_rows scales the matrix, then qr reduces it with row-pivoted Householder
 * reflectors. The number of reflectors is the rank, and null_space replays them to build its
 * basis.
 */
#include "zendral_constraints/solve.hpp"

#include "damped.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zendral_constraints::lm {

namespace {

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
    // Starts from x0, so the early returns below hand the caller its own point back.
    SolveResult out{x0, false};
    std::vector<double> r;
    residual(out.x, r);
    const std::size_t m = r.size();
    // Tested before the row limit, so a system that already holds converges whatever its size,
    // even with no free unknowns.
    if (m == 0 || damped::satisfied(r, tol)) {
        out.converged = true;
        return out;
    }
    if (m > MAX_ROWS || free.empty()) {
        return out;
    }
    const std::vector<double> d = damped::inverse_weights(free, weights);
    damped::DenseRows linear(
        [&](const std::vector<double>& x) { return jacobian(residual, x, free, m); }, free, d, m);
    damped::iterate(residual, out, r, m, free, d, tol, max_iter, linear);
    return out;
}

// Returns m × n values row by row, one column per entry of `free`, at the cost of two residual
// calls per column.
std::vector<double> jacobian(const Residual& residual, const std::vector<double>& x,
                             const std::vector<std::size_t>& free, std::size_t m) {
    const std::size_t n = free.size();
    std::vector<double> j(m * n, 0.0);
    std::vector<double> probe = x;
    std::vector<double> plus;
    std::vector<double> minus;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t at = free[k];
        // An index outside x keeps its column at zero, so column positions still match `free`.
        if (at >= probe.size()) {
            continue;
        }
        const double v = x[at];
        // The step grows with the value but not below 1e-7: v = 250 gives h = 2.5e-5, v = 0.01
        // gives 1e-7.
        const double h = std::isnan(v) ? 1e-7 : std::max(std::abs(v), 1.0) * 1e-7;
        probe[at] = v + h;
        // Cleared because a residual may append to its output, as the one from Blocks::residual
        // does.
        plus.clear();
        residual(probe, plus);
        probe[at] = v - h;
        minus.clear();
        residual(probe, minus);
        // Restores the stored value; subtracting h again could leave rounding error for later
        // columns.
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
        // A row that j is too short to fill stays zero.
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
    // Runs after the row scaling, so the cutoff is relative to unit rows; rows may end up no
    // longer of unit length.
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

// Takes the rows by value because it swaps and reflects them in place.
Qr qr(std::vector<std::vector<double>> rows, double rel_tol, double abs_tol) {
    Qr out;
    const std::size_t width = rows.empty() ? 0 : rows.front().size();
    const std::size_t steps = std::min(rows.size(), width);
    double u0 = 0.0;
    for (std::size_t c = 0; c < steps; ++c) {
        // Pivot: the row with the largest finite weight from column c on; the
        // first of equals wins.
        std::size_t pivot = c;
        // Below any real weight, so a zero row can be chosen; if no row is finite, u becomes 0.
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
        // The first pivot sets the scale for the rest: with u0 = 2 and rel_tol = 1e-7, later
        // pivots must exceed 2e-7 or abs_tol, whichever is larger.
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
        // Adding u with the sign of v[c] avoids cancellation. Row (3, 4) has u = 5 and v = (8, 4),
        // and reflecting gives (-5, 0).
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

// Uses the tolerances of rank_qr, so both report the same rank. With no rows the basis is the unit
// vectors.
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
        // Last reflector first, which applies their product to the unit vector; the results are
        // orthonormal and orthogonal to the balanced rows accepted as pivots.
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
