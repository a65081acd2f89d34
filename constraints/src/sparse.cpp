// The sparse damped least-squares solver and rank: block Jacobians, the
// pattern of J·D·Jᵀ, a reverse Cuthill–McKee ordering, and an up-looking
// sparse L·D·Lᵀ factorisation over the elimination tree.
#include "zendral_constraints/sparse.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "damped.hpp"

namespace zendral_constraints::lm {

std::size_t Blocks::row_count() const {
    std::size_t m = 0;
    for (std::size_t r : rows) {
        m += r;
    }
    return m;
}

Residual Blocks::residual() const {
    return [this](const std::vector<double>& x, std::vector<double>& out) {
        for (std::size_t b = 0; b < rows.size(); ++b) {
            eval(b, x, out);
        }
    };
}

namespace sparse_detail {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// The symbolic side of one system: where the Jacobian's entries live, the
// pattern of the row-space matrix in its elimination order, and the shape of
// its factor. Built once per solve; every iteration reuses it.
struct Shape {
    std::size_t m = 0; // rows
    std::size_t n = 0; // free unknowns
    std::vector<std::size_t> row0;              // first row of each block
    std::vector<std::size_t> block_of;          // block of each row
    std::vector<std::vector<std::size_t>> cols; // free columns each block reads, ascending
    std::vector<std::size_t> jat;               // where each block's rows × cols values start
    std::size_t jsize = 0;
    // The entries of each free column: rows and positions in the values.
    std::vector<std::size_t> cstart;
    std::vector<std::size_t> crow;
    std::vector<std::size_t> cval;
    // The rows sharing an unknown with a block's rows (its own included).
    std::vector<std::vector<std::size_t>> near;
    // Elimination order: perm[new] = old, pinv[old] = new.
    std::vector<std::size_t> perm;
    std::vector<std::size_t> pinv;
    // Upper triangle of the permuted matrix by columns, rows ascending, the
    // diagonal last in each column.
    std::vector<std::size_t> ap;
    std::vector<std::size_t> ai;
    // Elimination tree and column starts of the factor's strict lower part.
    std::vector<std::size_t> parent;
    std::vector<std::size_t> lp;
};

struct FactorSize {
    double entries = 0.0;
    double work = 0.0;
};

// The upper pattern in the order `perm`, the elimination tree and the
// factor's column counts.
FactorSize order(Shape& s, std::vector<std::size_t> perm) {
    const std::size_t m = s.m;
    s.perm = std::move(perm);
    s.pinv.assign(m, 0);
    for (std::size_t j = 0; j < m; ++j) {
        s.pinv[s.perm[j]] = j;
    }
    s.ap.assign(m + 1, 0);
    s.ai.clear();
    for (std::size_t j = 0; j < m; ++j) {
        const std::size_t first = s.ai.size();
        for (std::size_t q : s.near[s.block_of[s.perm[j]]]) {
            if (s.pinv[q] <= j) {
                s.ai.push_back(s.pinv[q]);
            }
        }
        std::sort(s.ai.begin() + static_cast<std::ptrdiff_t>(first), s.ai.end());
        s.ap[j + 1] = s.ai.size();
    }
    // Elimination tree and column counts (up-looking, path to the root).
    s.parent.assign(m, kNone);
    std::vector<std::size_t> flag(m, kNone);
    std::vector<std::size_t> count(m, 0);
    for (std::size_t k = 0; k < m; ++k) {
        flag[k] = k;
        for (std::size_t p = s.ap[k]; p < s.ap[k + 1]; ++p) {
            for (std::size_t i = s.ai[p]; i < k && flag[i] != k; i = s.parent[i]) {
                if (s.parent[i] == kNone) {
                    s.parent[i] = k;
                }
                ++count[i];
                flag[i] = k;
            }
        }
    }
    s.lp.assign(m + 1, 0);
    FactorSize size;
    for (std::size_t j = 0; j < m; ++j) {
        s.lp[j + 1] = s.lp[j] + count[j];
        const double c = static_cast<double>(count[j]);
        size.entries += c;
        size.work += c * (c + 3.0) / 2.0;
    }
    return size;
}

// Reverse Cuthill–McKee: breadth first from a row of least degree in each
// connected part, neighbours by rising degree, the whole order reversed.
// A chain of constraints keeps a narrow band, and so a thin factor.
std::vector<std::size_t> cuthill_mckee(const Shape& s) {
    const std::size_t m = s.m;
    std::vector<std::size_t> degree(m);
    for (std::size_t p = 0; p < m; ++p) {
        degree[p] = s.near[s.block_of[p]].size();
    }
    std::vector<std::size_t> by_degree(m);
    for (std::size_t p = 0; p < m; ++p) {
        by_degree[p] = p;
    }
    std::stable_sort(by_degree.begin(), by_degree.end(),
                     [&](std::size_t a, std::size_t b) { return degree[a] < degree[b]; });
    std::vector<char> seen(m, 0);
    std::vector<std::size_t> out;
    out.reserve(m);
    std::vector<std::size_t> fresh;
    for (std::size_t start : by_degree) {
        if (seen[start] != 0) {
            continue;
        }
        seen[start] = 1;
        out.push_back(start);
        for (std::size_t head = out.size() - 1; head < out.size(); ++head) {
            fresh.clear();
            for (std::size_t q : s.near[s.block_of[out[head]]]) {
                if (seen[q] == 0) {
                    seen[q] = 1;
                    fresh.push_back(q);
                }
            }
            std::stable_sort(fresh.begin(), fresh.end(),
                             [&](std::size_t a, std::size_t b) { return degree[a] < degree[b]; });
            out.insert(out.end(), fresh.begin(), fresh.end());
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Everything symbolic; none when a bound is passed.
std::optional<Shape> analyse(const Blocks& blocks, const std::vector<std::size_t>& free,
                             std::size_t unknowns) {
    Shape s;
    const std::size_t nb = blocks.rows.size();
    s.n = free.size();
    std::vector<std::size_t> column(unknowns, kNone);
    for (std::size_t k = 0; k < free.size(); ++k) {
        if (free[k] < unknowns) {
            column[free[k]] = k;
        }
    }
    s.row0.resize(nb);
    s.cols.resize(nb);
    s.jat.resize(nb);
    for (std::size_t b = 0; b < nb; ++b) {
        s.row0[b] = s.m;
        s.m += blocks.rows[b];
        if (b < blocks.reads.size()) {
            for (std::size_t u : blocks.reads[b]) {
                if (u < unknowns && column[u] != kNone) {
                    s.cols[b].push_back(column[u]);
                }
            }
        }
        auto& c = s.cols[b];
        std::sort(c.begin(), c.end());
        c.erase(std::unique(c.begin(), c.end()), c.end());
        s.jat[b] = s.jsize;
        s.jsize += blocks.rows[b] * c.size();
    }
    s.block_of.resize(s.m);
    for (std::size_t b = 0; b < nb; ++b) {
        for (std::size_t i = 0; i < blocks.rows[b]; ++i) {
            s.block_of[s.row0[b] + i] = b;
        }
    }

    // Rows per free column; the pairs they make bound the matrix's pattern.
    std::vector<std::size_t> per(s.n, 0);
    for (std::size_t b = 0; b < nb; ++b) {
        for (std::size_t k : s.cols[b]) {
            per[k] += blocks.rows[b];
        }
    }
    double pairs = static_cast<double>(s.m);
    for (std::size_t c : per) {
        pairs += static_cast<double>(c) * static_cast<double>(c);
    }
    if (pairs > 2.0 * MAX_SPARSE_PAIRS) {
        return std::nullopt;
    }
    s.cstart.assign(s.n + 1, 0);
    for (std::size_t k = 0; k < s.n; ++k) {
        s.cstart[k + 1] = s.cstart[k] + per[k];
    }
    s.crow.resize(s.cstart[s.n]);
    s.cval.resize(s.cstart[s.n]);
    std::vector<std::size_t> fill(s.cstart.begin(), s.cstart.end() - 1);
    for (std::size_t b = 0; b < nb; ++b) {
        const std::size_t w = s.cols[b].size();
        for (std::size_t i = 0; i < blocks.rows[b]; ++i) {
            for (std::size_t c = 0; c < w; ++c) {
                const std::size_t k = s.cols[b][c];
                s.crow[fill[k]] = s.row0[b] + i;
                s.cval[fill[k]] = s.jat[b] + i * w + c;
                ++fill[k];
            }
        }
    }

    // The rows that share an unknown with a block: alike for all its rows.
    s.near.resize(nb);
    std::vector<std::size_t> mark(s.m, kNone);
    for (std::size_t b = 0; b < nb; ++b) {
        auto& near = s.near[b];
        for (std::size_t i = 0; i < blocks.rows[b]; ++i) {
            near.push_back(s.row0[b] + i);
            mark[s.row0[b] + i] = b;
        }
        for (std::size_t k : s.cols[b]) {
            for (std::size_t e = s.cstart[k]; e < s.cstart[k + 1]; ++e) {
                if (mark[s.crow[e]] != b) {
                    mark[s.crow[e]] = b;
                    near.push_back(s.crow[e]);
                }
            }
        }
    }

    // The cheaper of the given order and the band-narrowing one.
    std::vector<std::size_t> natural(s.m);
    for (std::size_t p = 0; p < s.m; ++p) {
        natural[p] = p;
    }
    const FactorSize banded = order(s, cuthill_mckee(s));
    Shape plain = s;
    const FactorSize given = order(plain, std::move(natural));
    const FactorSize& best = given.entries < banded.entries ? given : banded;
    if (best.entries > MAX_FACTOR_ENTRIES || best.work > MAX_FACTOR_WORK) {
        return std::nullopt;
    }
    if (&best == &given) {
        return plain;
    }
    return s;
}

// The Jacobian's values, block by block, by central differences with the
// step of lm::jacobian; each probe evaluates only the block that reads it.
void block_jacobian(const Blocks& blocks, const Shape& s, const std::vector<double>& x,
                    const std::vector<std::size_t>& free, std::vector<double>& j) {
    j.assign(s.jsize, 0.0);
    std::vector<double> probe = x;
    std::vector<double> plus;
    std::vector<double> minus;
    for (std::size_t b = 0; b < s.cols.size(); ++b) {
        const std::size_t w = s.cols[b].size();
        const std::size_t rows = blocks.rows[b];
        for (std::size_t c = 0; c < w; ++c) {
            const std::size_t at = free[s.cols[b][c]];
            const double v = x[at];
            const double h = std::isnan(v) ? 1e-7 : std::max(std::abs(v), 1.0) * 1e-7;
            probe[at] = v + h;
            plus.clear();
            blocks.eval(b, probe, plus);
            probe[at] = v - h;
            minus.clear();
            blocks.eval(b, probe, minus);
            probe[at] = v;
            for (std::size_t i = 0; i < rows; ++i) {
                const double rp = i < plus.size() ? plus[i] : 0.0;
                const double rm = i < minus.size() ? minus[i] : 0.0;
                const double q = (rp - rm) / (2.0 * h);
                j[s.jat[b] + i * w + c] = std::isfinite(q) ? q : 0.0;
            }
        }
    }
}

// The permuted upper triangle of J·D·Jᵀ (d empty: weight 1) into ax;
// returns the largest diagonal entry (not-a-number entries skipped).
double gram(const Shape& s, const std::vector<double>& j, const std::vector<double>& d,
            std::vector<double>& ax, std::vector<double>& work) {
    ax.assign(s.ai.size(), 0.0);
    work.assign(s.m, 0.0);
    double dmax = 0.0;
    for (std::size_t col = 0; col < s.m; ++col) {
        const std::size_t p = s.perm[col];
        const std::size_t b = s.block_of[p];
        const std::size_t w = s.cols[b].size();
        const std::size_t base = s.jat[b] + (p - s.row0[b]) * w;
        for (std::size_t c = 0; c < w; ++c) {
            const std::size_t k = s.cols[b][c];
            const double jp = j[base + c] * (d.empty() ? 1.0 : d[k]);
            if (jp == 0.0) {
                continue;
            }
            for (std::size_t e = s.cstart[k]; e < s.cstart[k + 1]; ++e) {
                const std::size_t row = s.pinv[s.crow[e]];
                if (row <= col) {
                    work[row] += jp * j[s.cval[e]];
                }
            }
        }
        for (std::size_t t = s.ap[col]; t < s.ap[col + 1]; ++t) {
            ax[t] = work[s.ai[t]];
            work[s.ai[t]] = 0.0;
        }
        const double diag = ax[s.ap[col + 1] - 1];
        if (diag > dmax) {
            dmax = diag;
        }
    }
    return dmax;
}

// The numeric L·D·Lᵀ of the permuted matrix plus mu on its diagonal.
struct Factor {
    std::vector<double> lx;
    std::vector<std::size_t> li;
    std::vector<double> diag;
    std::vector<double> y;
    std::vector<std::size_t> flag;
    std::vector<std::size_t> pattern;
    std::vector<std::size_t> filled;
};

enum class Pivots {
    Solve,   // a pivot at or below 1e-15 of the largest entry fails
    Dropped, // such a pivot marks its row dependent and is left out
};

// Up-looking: row k of L from a sparse triangular solve along the tree.
// With Pivots::Dropped, `dependent` counts the rows left out.
bool factorise(const Shape& s, const std::vector<double>& ax, double mu, Pivots pivots,
               Factor& f, std::size_t* dependent) {
    const std::size_t m = s.m;
    f.lx.assign(s.lp[m], 0.0);
    f.li.assign(s.lp[m], 0);
    f.diag.assign(m, 0.0);
    f.y.assign(m, 0.0);
    f.flag.assign(m, kNone);
    f.pattern.assign(m, 0);
    f.filled.assign(m, 0);
    double biggest = 0.0;
    for (std::size_t col = 0; col < m; ++col) {
        for (std::size_t t = s.ap[col]; t < s.ap[col + 1]; ++t) {
            const double v = std::abs(t + 1 == s.ap[col + 1] ? ax[t] + mu : ax[t]);
            if (v > biggest) {
                biggest = v;
            }
        }
    }
    const double singular = 1e-15 * std::max(biggest, 1e-300);
    for (std::size_t k = 0; k < m; ++k) {
        std::size_t top = m;
        f.flag[k] = k;
        for (std::size_t t = s.ap[k]; t < s.ap[k + 1]; ++t) {
            std::size_t i = s.ai[t];
            f.y[i] += i == k ? ax[t] + mu : ax[t];
            std::size_t len = 0;
            for (; f.flag[i] != k; i = s.parent[i]) {
                f.pattern[len++] = i;
                f.flag[i] = k;
            }
            while (len > 0) {
                f.pattern[--top] = f.pattern[--len];
            }
        }
        const double own = f.y[k];
        double dk = own;
        f.y[k] = 0.0;
        for (; top < m; ++top) {
            const std::size_t i = f.pattern[top];
            const double yi = f.y[i];
            f.y[i] = 0.0;
            const std::size_t end = s.lp[i] + f.filled[i];
            for (std::size_t p = s.lp[i]; p < end; ++p) {
                f.y[f.li[p]] -= f.lx[p] * yi;
            }
            const double lki = f.diag[i] != 0.0 ? yi / f.diag[i] : 0.0;
            dk -= lki * yi;
            f.li[end] = k;
            f.lx[end] = lki;
            ++f.filled[i];
        }
        if (pivots == Pivots::Solve) {
            if (!(dk > singular) || !std::isfinite(dk)) {
                return false;
            }
        } else if (!(dk > std::max(1e-24, 1e-10 * own)) || !std::isfinite(dk)) {
            // A dependent row, left out of the rest: its column of L is zero.
            dk = 0.0;
            if (dependent != nullptr) {
                ++*dependent;
            }
        }
        f.diag[k] = dk;
    }
    return true;
}

// y = (L·D·Lᵀ)⁻¹·r in the original row order; false when not finite.
bool back_substitute(const Shape& s, const Factor& f, const std::vector<double>& r,
                     std::vector<double>& z, std::vector<double>& y) {
    const std::size_t m = s.m;
    z.resize(m);
    for (std::size_t j = 0; j < m; ++j) {
        z[j] = s.perm[j] < r.size() ? r[s.perm[j]] : 0.0;
    }
    for (std::size_t j = 0; j < m; ++j) {
        for (std::size_t p = s.lp[j]; p < s.lp[j + 1]; ++p) {
            z[f.li[p]] -= f.lx[p] * z[j];
        }
    }
    for (std::size_t j = 0; j < m; ++j) {
        z[j] /= f.diag[j];
    }
    for (std::size_t j = m; j-- > 0;) {
        for (std::size_t p = s.lp[j]; p < s.lp[j + 1]; ++p) {
            z[j] -= f.lx[p] * z[f.li[p]];
        }
    }
    y.resize(m);
    for (std::size_t j = 0; j < m; ++j) {
        if (!std::isfinite(z[j])) {
            return false;
        }
        y[s.perm[j]] = z[j];
    }
    return true;
}

// The sparse backend of the damped iteration.
class SparseRows {
  public:
    SparseRows(const Blocks& blocks, const Shape& shape, const std::vector<std::size_t>& free,
               const std::vector<double>& d)
        : blocks_(blocks), s_(shape), free_(free), d_(d) {}

    double linearise(const std::vector<double>& x) {
        block_jacobian(blocks_, s_, x, free_, j_);
        return gram(s_, j_, d_, ax_, work_);
    }

    bool step(double mu, const std::vector<double>& r, std::vector<double>& jty) {
        if (!factorise(s_, ax_, mu, Pivots::Solve, f_, nullptr) ||
            !back_substitute(s_, f_, r, z_, y_)) {
            return false;
        }
        jty.assign(s_.n, 0.0);
        for (std::size_t b = 0; b < s_.cols.size(); ++b) {
            const std::size_t w = s_.cols[b].size();
            for (std::size_t i = 0; i < blocks_.rows[b]; ++i) {
                const double yi = y_[s_.row0[b] + i];
                const std::size_t base = s_.jat[b] + i * w;
                for (std::size_t c = 0; c < w; ++c) {
                    jty[s_.cols[b][c]] += j_[base + c] * yi;
                }
            }
        }
        return true;
    }

  private:
    const Blocks& blocks_;
    const Shape& s_;
    const std::vector<std::size_t>& free_;
    const std::vector<double>& d_;
    std::vector<double> j_;
    std::vector<double> ax_;
    std::vector<double> work_;
    Factor f_;
    std::vector<double> z_;
    std::vector<double> y_;
};

} // namespace sparse_detail

SparseSolve solve_sparse(const Blocks& blocks, const std::vector<double>& x0,
                         const std::vector<std::size_t>& free, double tol,
                         const std::vector<double>& weights, unsigned max_iter) {
    using namespace sparse_detail;
    SparseSolve out{{x0, false}, false};
    const Residual residual = blocks.residual();
    std::vector<double> r;
    residual(out.result.x, r);
    const std::size_t m = r.size();
    // A component that already holds costs one evaluation, whatever its size.
    if (m == 0 || damped::satisfied(r, tol)) {
        out.result.converged = true;
        return out;
    }
    if (free.empty()) {
        return out;
    }
    const std::optional<Shape> shape = analyse(blocks, free, x0.size());
    if (!shape) {
        out.too_large = true;
        return out;
    }
    const std::vector<double> d = damped::inverse_weights(free, weights);
    SparseRows linear(blocks, *shape, free, d);
    damped::iterate(residual, out.result, r, m, free, d, tol, max_iter, linear);
    return out;
}

SolveResult solve_dense(const Blocks& blocks, const std::vector<double>& x0,
                        const std::vector<std::size_t>& free, double tol,
                        const std::vector<double>& weights, unsigned max_iter) {
    SolveResult out{x0, false};
    const Residual residual = blocks.residual();
    std::vector<double> r;
    residual(out.x, r);
    const std::size_t m = r.size();
    if (m == 0 || damped::satisfied(r, tol)) {
        out.converged = true;
        return out;
    }
    if (m > MAX_ROWS || free.empty()) {
        return out;
    }
    const std::vector<double> d = damped::inverse_weights(free, weights);
    damped::DenseRows linear(
        [&](const std::vector<double>& x) { return sparse_jacobian_dense(blocks, x, free); }, free,
        d, m);
    damped::iterate(residual, out, r, m, free, d, tol, max_iter, linear);
    return out;
}

std::vector<double> sparse_jacobian_dense(const Blocks& blocks, const std::vector<double>& x,
                                          const std::vector<std::size_t>& free) {
    using namespace sparse_detail;
    Shape s;
    // Only the value layout is needed here, not the ordering or its bounds.
    const std::size_t nb = blocks.rows.size();
    std::vector<std::size_t> column(x.size(), kNone);
    for (std::size_t k = 0; k < free.size(); ++k) {
        if (free[k] < x.size()) {
            column[free[k]] = k;
        }
    }
    s.cols.resize(nb);
    s.jat.resize(nb);
    s.row0.resize(nb);
    for (std::size_t b = 0; b < nb; ++b) {
        s.row0[b] = s.m;
        s.m += blocks.rows[b];
        if (b < blocks.reads.size()) {
            for (std::size_t u : blocks.reads[b]) {
                if (u < x.size() && column[u] != kNone) {
                    s.cols[b].push_back(column[u]);
                }
            }
        }
        std::sort(s.cols[b].begin(), s.cols[b].end());
        s.cols[b].erase(std::unique(s.cols[b].begin(), s.cols[b].end()), s.cols[b].end());
        s.jat[b] = s.jsize;
        s.jsize += blocks.rows[b] * s.cols[b].size();
    }
    std::vector<double> j;
    block_jacobian(blocks, s, x, free, j);
    std::vector<double> out(s.m * free.size(), 0.0);
    for (std::size_t b = 0; b < nb; ++b) {
        const std::size_t w = s.cols[b].size();
        for (std::size_t i = 0; i < blocks.rows[b]; ++i) {
            for (std::size_t c = 0; c < w; ++c) {
                out[(s.row0[b] + i) * free.size() + s.cols[b][c]] = j[s.jat[b] + i * w + c];
            }
        }
    }
    return out;
}

std::optional<std::size_t> sparse_rank(const Blocks& blocks, const std::vector<double>& x,
                                      const std::vector<std::size_t>& free) {
    using namespace sparse_detail;
    const std::optional<Shape> shape = analyse(blocks, free, x.size());
    if (!shape) {
        return std::nullopt;
    }
    const Shape& s = *shape;
    if (s.m == 0 || s.n == 0) {
        return 0;
    }
    std::vector<double> j;
    block_jacobian(blocks, s, x, free, j);

    // Balanced as balanced_rows does it: rows to unit length (or zero), then
    // columns to unit length over the rows (or zero).
    for (std::size_t b = 0; b < s.cols.size(); ++b) {
        const std::size_t w = s.cols[b].size();
        for (std::size_t i = 0; i < blocks.rows[b]; ++i) {
            const std::size_t base = s.jat[b] + i * w;
            double len = 0.0;
            for (std::size_t c = 0; c < w; ++c) {
                len += j[base + c] * j[base + c];
            }
            len = std::sqrt(len);
            const bool keep = std::isfinite(len) && len > 1e-12;
            for (std::size_t c = 0; c < w; ++c) {
                j[base + c] = keep ? j[base + c] / len : 0.0;
            }
        }
    }
    for (std::size_t k = 0; k < s.n; ++k) {
        double len = 0.0;
        for (std::size_t e = s.cstart[k]; e < s.cstart[k + 1]; ++e) {
            len += j[s.cval[e]] * j[s.cval[e]];
        }
        len = std::sqrt(len);
        const bool keep = std::isfinite(len) && len > 1e-6;
        for (std::size_t e = s.cstart[k]; e < s.cstart[k + 1]; ++e) {
            j[s.cval[e]] = keep ? j[s.cval[e]] / len : 0.0;
        }
    }

    std::vector<double> ax;
    std::vector<double> work;
    gram(s, j, {}, ax, work);
    Factor f;
    std::size_t dependent = 0;
    factorise(s, ax, 0.0, Pivots::Dropped, f, &dependent);
    return s.m - dependent;
}

} // namespace zendral_constraints::lm
