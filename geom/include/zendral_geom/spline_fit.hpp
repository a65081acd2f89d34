// Fitting splines to points: interpolation through every point, least-squares
// approximation within a tolerance, sharp corners marked by repeated points, and
// the linear solver the fits share. The entry points for callers are
// `Spline::fit_with` and `Spline::infer_knot_param`; the pieces below are public
// so that each step can be checked on its own.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "zendral_geom/fit_options.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_geom {

namespace spline {

// A square matrix stored by rows, each row keeping one contiguous run of columns
// (its band) plus a dense block of the last `tail` columns that every row shares.
// Interpolation and least-squares systems of splines are banded; a periodic curve
// adds entries that wrap around to the other end, which the tail holds. Entries
// outside both are exact zeros and cost nothing. Any matrix can be stored (a row's
// band simply widens to cover what is added to it), but only structured ones are
// cheap.
struct BandMatrix {
    struct Row {
        // Column of band[0]; the live band is [lo, base + band.size()), and
        // entries in [base, lo) are stale (left behind by elimination).
        std::size_t base = 0;
        std::size_t lo = 0;
        std::vector<double> band;

        std::size_t hi() const { return base + band.size(); }
        bool empty() const { return lo >= hi(); }
    };

    std::size_t n = 0;
    std::size_t tail = 0; // columns [n - tail, n) are in the tail
    std::vector<Row> rows;
    std::vector<double> tails; // n × tail, row by row

    BandMatrix() = default;
    // An n × n zero matrix; `tail` is clamped to n.
    explicit BandMatrix(std::size_t n, std::size_t tail = 0);

    // The entry at (row, col); 0 where nothing is stored.
    double at(std::size_t row, std::size_t col) const;
    // Adds v to the entry at (row, col). Adding an exact zero stores nothing.
    void add(std::size_t row, std::size_t col, double v);
};

// Solves A·x = b by Gaussian elimination with partial pivoting, column by column:
// the pivot is the largest entry in magnitude at or below the diagonal (the last
// such row on a tie); rows whose multiplier is exactly zero are left alone. No
// result when a pivot is below 1e-14 in magnitude or not finite, when A holds a
// non-finite entry, or when A and b differ in size. An empty b gives an empty
// solution. The elimination skips only exact zeros, so for finite A it gives the
// same numbers as the same elimination on the dense matrix.
std::optional<std::vector<double>> solve(BandMatrix a, std::vector<double> b);

} // namespace spline

namespace spline_fit {

// Fit points with consecutive repeats (within 1e-12) merged. `kinks` holds one
// flag per kept point, set when a repeat followed it: a sharp corner there.
struct Merged {
    std::vector<Vec2> points;
    std::vector<bool> kinks;
};

// Merges repeated points. For a closed list of at least four kept points whose
// first and last points coincide, the closing point is dropped too and its flag
// carried to the first point.
Merged kinks(const std::vector<Vec2>& points, bool closed);

// Parameter values from 0 to 1, one per point, plus one for the closing chord of a
// closed list; a single value is [0].
std::vector<double> params(const std::vector<Vec2>& points, KnotParam kind, bool closed);

// The degree and clamped knot vector for interpolating at the given parameters,
// with one more control point for each given end tangent.
std::pair<std::size_t, std::vector<double>> interp_knots(const std::vector<double>& params,
                                                         bool has_start, bool has_end);

// The knot vector of a periodic spline of the given degree with `count` distinct
// control points, built from the first `count` parameters and their translates.
std::vector<double> periodic_knots(const std::vector<double>& params, std::size_t count,
                                   std::size_t degree);

// The knot span that holds t, for `count` control points; the same bounded
// search that evaluation uses.
std::size_t find_span(double t, std::size_t degree, std::size_t count,
                      const std::vector<double>& knots);

// An open curve through the points (a tangent, when given, is expected to be a
// unit vector), approximated first when the options carry a tolerance. Falls back
// to the control polygon when the system cannot be solved.
Spline open_fit(const std::vector<Vec2>& points, const FitOptions& options);

// A closed cubic through the points (an explicit closing point is dropped),
// approximated first when the tolerance is positive.
Spline closed_fit(const std::vector<Vec2>& points, KnotParam kind, double tolerance);

// The clamped knot vector of a least-squares fit with `control` control points to
// `count` parameters.
std::vector<double> lsq_knots(const std::vector<double>& params, std::size_t count,
                              std::size_t control, std::size_t degree);

// The open cubic with `control` control points that fits the inner points best,
// its ends on the first and last points and, when given, its end derivatives equal
// to `start` and `end`. Nothing when the normal system is singular or the result
// is not finite.
std::optional<Spline> least_squares(const std::vector<Vec2>& points,
                                    const std::vector<double>& params, std::size_t control,
                                    const std::optional<Vec2>& start,
                                    const std::optional<Vec2>& end);

// The periodic cubic with `control` distinct control points that fits the closed
// list of distinct points best (`params` holds their closed parameters).
std::optional<Spline> periodic_least_squares(const std::vector<Vec2>& points,
                                             const std::vector<double>& params,
                                             std::size_t control);

// The least-squares fits with the fewest control points (4 … count − 1, by
// bisection) that stay within the tolerance of every point; nothing when none does.
std::optional<Spline> approximate_open(const std::vector<Vec2>& points,
                                       const std::vector<double>& params, double tolerance,
                                       const std::optional<Vec2>& start,
                                       const std::optional<Vec2>& end);
std::optional<Spline> approximate_closed(const std::vector<Vec2>& points,
                                         const std::vector<double>& params, double tolerance);

// The points cut at every kink, each piece fitted as an open curve and the pieces
// joined into one cubic that only meets itself in position at the kinks. Nothing
// when there is no kink to honour or the pieces cannot be joined. The options are
// expected to be sanitised.
std::optional<Spline> kinked_fit(const std::vector<Vec2>& points, bool closed,
                                 const FitOptions& options);

} // namespace spline_fit

} // namespace zendral_geom
