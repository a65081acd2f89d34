// The damped least-squares solver for large systems. Each constraint reads
// only the few unknowns of the objects it names, so the Jacobian is very
// sparse: it is built block by block (two evaluations of one block per
// unknown it reads), and the damped row-space system (J·D·Jᵀ + μI)·y = r of
// the dense solver is factorised as a sparse L·D·Lᵀ in a fill-reducing
// order. Same weights, damping schedule, acceptance and stopping rules as
// lm::solve; the rank of a Jacobian is found the same way, with pivots that
// vanish marking the dependent rows.
//
//   Blocks b{.rows = {2, 1}, .reads = {{0, 1, 4, 5}, {4, 5, 6, 7}}, .eval = ...};
//   auto s = solve_sparse(b, x0, free, tol, weights, 200);
//   if (s.too_large) ...;                 // the factor would not fit the bounds
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "zendral_constraints/solve.hpp"

namespace zendral_constraints::lm {

// A residual in blocks, each appending its rows from a known set of unknowns.
struct Blocks {
    std::vector<std::size_t> rows;               // rows of each block
    std::vector<std::vector<std::size_t>> reads; // unknown positions each block reads
    // Appends exactly rows[block] residuals at x.
    std::function<void(std::size_t block, std::span<const double> x, std::vector<double>& out)>
        eval;

    std::size_t row_count() const;
    // Every block in order: the residual operation the dense routines take.
    Residual residual() const;
};

// Bounds of the sparse algebra; a system past one of them is too large.
// Pairs of rows that share an unknown (the entries of J·D·Jᵀ before fill).
inline constexpr double MAX_SPARSE_PAIRS = 4e6;
// Entries of the triangular factor, fill included.
inline constexpr double MAX_FACTOR_ENTRIES = 4e6;
// Multiply-adds of one factorisation: about a twentieth of a second, so
// that a large system that will not converge cannot hold the caller for
// minutes over its iterations and damping tries.
inline constexpr double MAX_FACTOR_WORK = 5e7;

struct SparseSolve {
    SolveResult result;     // the start, unconverged, when too large
    bool too_large = false; // past a bound above; nothing was solved
};

// lm::solve for block residuals, without its 800-row cap: a start that holds
// is returned at once; otherwise the bounds above decide, before the first
// Jacobian, whether the system is solved.
SparseSolve solve_sparse(const Blocks& blocks, const std::vector<double>& x0,
                         const std::vector<std::size_t>& free, double tol,
                         const std::vector<double>& weights, unsigned max_iter);

// lm::solve itself (its dense algebra, its 800-row cap, the same numbers)
// with the Jacobian built block by block, which costs two evaluations of one
// block per unknown it reads instead of two of the whole residual.
SolveResult solve_dense(const Blocks& blocks, const std::vector<double>& x0,
                        const std::vector<std::size_t>& free, double tol,
                        const std::vector<double>& weights, unsigned max_iter);

// The Jacobian of the blocks at x over `free`, row-major as lm::jacobian
// gives it (the same numbers); for tests and small callers.
std::vector<double> sparse_jacobian_dense(const Blocks& blocks, const std::vector<double>& x,
                                          const std::vector<std::size_t>& free);

// The numerical rank of the Jacobian at x over `free`, on its balanced rows
// (as rank_qr): a row whose pivot falls below 1e-10 of its own diagonal
// entry in J·Jᵀ (within 1e-5, as a sine, of the span of the rows kept before
// it) counts as dependent. None when the system is past the bounds.
std::optional<std::size_t> sparse_rank(const Blocks& blocks, const std::vector<double>& x,
                                      const std::vector<std::size_t>& free);

} // namespace zendral_constraints::lm
