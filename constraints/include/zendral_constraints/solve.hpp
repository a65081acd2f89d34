// The numerical core of the constraint solver: a damped least-squares
// iteration in weighted minimum-norm form, finite-difference Jacobians and a
// rank-revealing Householder factorisation with its rank and null-space users.
// Everything is dense, in double precision, and keeps no state between calls;
// nothing here knows about drawings or constraints.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace zendral_constraints::lm {

// Maps a trial unknown vector to residuals, appended to `out` (emptied by the
// caller before each call). All residuals are zero when every constraint holds.
using Residual = std::function<void(const std::vector<double>& x, std::vector<double>& out)>;

// Above this many residual rows a system is not solved at all: the step is
// computed in the rows' square space.
inline constexpr std::size_t MAX_ROWS = 800;

struct SolveResult {
    std::vector<double> x;  // the last accepted point (the start when none was)
    bool converged = false; // largest absolute residual at x is at most tol
};

// Moves only the unknowns at the ascending positions `free`. A larger weight
// makes an unknown more reluctant to move; a free position beyond `weights`
// counts as weight 1, a weight at or below zero as 1e-12.
SolveResult solve(const Residual& residual, const std::vector<double>& x0,
                  const std::vector<std::size_t>& free, double tol,
                  const std::vector<double>& weights, unsigned max_iter);

// The m × n Jacobian (row-major, columns in `free` order) by central
// differences. A free position beyond x gives a zero column; a non-finite
// derivative is stored as 0.
std::vector<double> jacobian(const Residual& residual, const std::vector<double>& x,
                             const std::vector<std::size_t>& free, std::size_t m);

// The rows of a rows × cols Jacobian, each scaled to unit length (or zeroed
// when at most 1e-12 long), then each column scaled to unit length over the
// rows (or zeroed when at most 1e-6 long).
std::vector<std::vector<double>> balanced_rows(const std::vector<double>& j, std::size_t rows,
                                               std::size_t cols);

struct Qr {
    std::size_t rank = 0;
    std::vector<std::vector<double>> reflectors; // one per elimination step
};

// Householder elimination with row pivoting on `rows` (consumed); stops when
// the pivot's norm falls to the threshold built from rel_tol and abs_tol.
Qr qr(std::vector<std::vector<double>> rows, double rel_tol, double abs_tol);

// Numerical rank of a rows × cols Jacobian, decided on its balanced rows.
std::size_t rank_qr(const std::vector<double>& j, std::size_t rows, std::size_t cols);

struct NullSpace {
    std::size_t rank = 0;
    // cols − rank vectors of width cols, in the column-scaled coordinates of
    // the balanced matrix.
    std::vector<std::vector<double>> basis;
};

NullSpace null_space(const std::vector<double>& j, std::size_t rows, std::size_t cols);

} // namespace zendral_constraints::lm
