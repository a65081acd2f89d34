/*
 * Fits cubics to points in the least-squares sense, for open curves with held ends and for closed
 * periodic ones. The two approximate functions bisect over the number of control points: for each
 * size, search builds a candidate and checks it against the tolerance at the data parameters. Both
 * builders place the knots first, then gather one matrix and two right-hand sides point by point
 * and solve once per coordinate. A builder that fails returns nothing, which search treats like a
 * fit that is too loose.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "zendral_geom/spline_fit.hpp"

namespace zendral_geom::spline_fit {

namespace {

// The solution of the normal equations for both coordinates, sharing the matrix.
std::optional<std::vector<Vec2>> solve_normal(spline::BandMatrix a, std::vector<double> bx,
                                              std::vector<double> by) {
    // solve takes its matrix by value and eliminates in it, so the first call works on a copy and
    // the second can have the original.
    const auto x = spline::solve(a, std::move(bx));
    if (!x) return std::nullopt;
    const auto y = spline::solve(std::move(a), std::move(by));
    if (!y) return std::nullopt;
    std::vector<Vec2> out(x->size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = {(*x)[i], (*y)[i]};
    return out;
}

// Bisection over the number of control points, 4 … count − 1: the fewest that
// build an accepted candidate.
template <class Build, class Accept>
std::optional<Spline> search(std::size_t count, Build&& build, Accept&& accept) {
    std::optional<Spline> best;
    std::size_t low = 4, high = count - 1;
    // Both callers require at least five points, so the first range is not empty and mid - 1
    // cannot wrap. With count = 10 the first size is 6; if that passes, 4 is next, and if 4 fails,
    // 5 decides.
    while (low <= high) {
        const std::size_t mid = (low + high) / 2;
        std::optional<Spline> cand = build(mid);
        if (cand && accept(*cand)) {
            best = std::move(cand);
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    return best;
}

} // namespace

std::vector<double> lsq_knots(const std::vector<double>& t, std::size_t count, std::size_t control,
                              std::size_t degree) {
    const std::size_t spans = control >= degree ? control - degree : 0;
    const double d =
        static_cast<double>(count) / static_cast<double>(std::max<std::size_t>(spans, 1));
    const std::size_t last = std::max<std::size_t>(count > 0 ? count - 1 : 0, 1);
    std::vector<double> knots(degree + 1, 0.0);
    // Inner knot j lies at the fractional position j * d among the parameters. Ten points and six
    // cubic control points give three spans and d = 10 / 3: knot 1 has x = 3.33, so i = 3 and it
    // sits a third of the way from t[2] to t[3]. The total is 4 + 2 + 4 = 10 knots, which is
    // control + degree + 1.
    for (std::size_t j = 1; j < spans; ++j) {
        const double x = static_cast<double>(j) * d;
        const auto i = std::clamp<std::size_t>(static_cast<std::size_t>(std::floor(x)), 1, last);
        const double a = x - static_cast<double>(i);
        const double before = i - 1 < t.size() ? t[i - 1] : 0.0;
        const double after = i < t.size() ? t[i] : 1.0;
        knots.push_back((1.0 - a) * before + a * after);
    }
    knots.insert(knots.end(), degree + 1, 1.0);
    return knots;
}

std::optional<Spline> least_squares(const std::vector<Vec2>& points, const std::vector<double>& t,
                                    std::size_t control, const std::optional<Vec2>& start,
                                    const std::optional<Vec2>& end) {
    const std::size_t n = points.size();
    const std::size_t c = control;
    if (n < 2 || c < 4 || t.size() < n) return std::nullopt;
    std::vector<double> knots = lsq_knots(t, n, c, 3);

    // The ends are held on the end points; a given end derivative fixes the
    // neighbouring control point too (a clamped cubic leaves its first control
    // point at the rate 3/U[4]).
    std::vector<std::optional<Vec2>> slot(c);
    slot[0] = points.front();
    slot[c - 1] = points.back();
    if (start) {
        const double w = knots.size() > 4 ? knots[4] : 1.0;
        slot[1] = points.front() + *start * (w / 3.0);
    }
    if (end) {
        // The mirror of the start: knots[c - 1] is the last knot before the closing run of ones.
        // With w = 0.7 the neighbour lies 0.1 times the derivative before the end point.
        const double w = c - 1 < knots.size() ? knots[c - 1] : 0.0;
        slot[c - 2] = points.back() - *end * ((1.0 - w) / 3.0);
    }
    std::vector<std::size_t> free_index(c, 0);
    std::size_t free_count = 0;
    // Unknowns are numbered without the held slots, whose entries stay 0 and are not read.
    for (std::size_t i = 0; i < c; ++i)
        if (!slot[i]) free_index[i] = free_count++;

    spline::BandMatrix a(free_count);
    std::vector<double> bx(free_count, 0.0), by(free_count, 0.0);
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const std::size_t span = find_span(t[k], 3, c, knots);
        const std::vector<double> basis = spline::basis(span, 3, knots, t[k]);
        // The row's non-zero columns, left to right.
        std::array<std::size_t, 4> col{};
        std::array<double, 4> val{};
        std::size_t used = 0;
        for (std::size_t j = 0; j <= 3; ++j) {
            const std::size_t cc = span - 3 + j;
            if (cc < c && basis[j] != 0.0) col[used] = cc, val[used] = basis[j], ++used;
        }
        // The share of the held control points is already known, so it is taken off the data point
        // and the free ones are fitted to the remainder.
        Vec2 fixed_part;
        for (std::size_t q = 0; q < used; ++q)
            if (slot[col[q]]) fixed_part += *slot[col[q]] * val[q];
        const Vec2 r = points[k] - fixed_part;
        for (std::size_t qa = 0; qa < used; ++qa) {
            if (slot[col[qa]]) continue;
            const std::size_t fa = free_index[col[qa]];
            const double v = val[qa];
            bx[fa] += r.x * v;
            by[fa] += r.y * v;
            for (std::size_t qb = 0; qb < used; ++qb)
                if (!slot[col[qb]]) a.add(fa, free_index[col[qb]], val[qb] * v);
        }
    }

    std::vector<Vec2> solved;
    // With c = 4 and both derivatives given, every slot is held and nothing is left to solve.
    if (free_count > 0) {
        auto s = solve_normal(std::move(a), std::move(bx), std::move(by));
        // A free control point that no parameter reaches leaves a row of zeros; solve then finds
        // no pivot and this size is given up.
        if (!s) return std::nullopt;
        solved = std::move(*s);
    }
    Spline s;
    s.degree = 3;
    s.knots = std::move(knots);
    s.control.reserve(c);
    std::size_t next = 0;
    for (std::size_t i = 0; i < c; ++i) {
        const Vec2 q = slot[i] ? *slot[i] : solved[next++];
        if (!q.is_finite()) return std::nullopt;
        s.control.push_back(q);
    }
    s.fit = points;
    return s;
}

std::optional<Spline> periodic_least_squares(const std::vector<Vec2>& points,
                                             const std::vector<double>& t, std::size_t control) {
    const std::size_t m = points.size();
    const std::size_t k = control;
    // t needs one entry more than there are points: t[m] is the parameter where the loop closes.
    if (m == 0 || k == 0 || t.size() < m + 1) return std::nullopt;

    // The control points' own parameters: the closed parameters resampled at k
    // even steps. Two that fall together would make the knots degenerate.
    std::vector<double> u(k + 1);
    // With m = 8 and k = 5, i = 2 gives s = 3.2 and so 0.8 * t[3] + 0.2 * t[4]. At i = k, s equals
    // m; holding j at m - 1 makes f = 1 and reads t[m] instead of running past it.
    for (std::size_t i = 0; i <= k; ++i) {
        const double s = static_cast<double>(i * m) / static_cast<double>(k);
        const std::size_t j = std::min(static_cast<std::size_t>(std::floor(s)), m - 1);
        const double f = s - static_cast<double>(j);
        u[i] = (1.0 - f) * t[j] + f * t[j + 1];
    }
    for (std::size_t i = 0; i < k; ++i)
        if (u[i + 1] - u[i] <= 1e-12) return std::nullopt;

    std::vector<double> knots = periodic_knots(u, k, 3);
    // Every column meets the ones up to three away around the loop: a band with
    // corners that the six-column tail holds.
    spline::BandMatrix a(k, 6);
    std::vector<double> bx(k, 0.0), by(k, 0.0);
    for (std::size_t j = 0; j < m; ++j) {
        // The unwrapped curve has k + 3 control points, the last three repeating the first, so
        // columns are taken modulo k below.
        const std::size_t span = find_span(t[j], 3, k + 3, knots);
        const std::vector<double> basis = spline::basis(span, 3, knots, t[j]);
        std::array<std::size_t, 4> col{};
        std::array<double, 4> val{};
        std::size_t used = 0;
        for (std::size_t r = 0; r <= 3; ++r) {
            if (span + r < 3) continue;
            const std::size_t cc = (span + r - 3) % k;
            // With k below 4 the wrap brings two basis values to one column, as k = 3 gives 0, 1,
            // 2, 0. They are summed into one entry so that their products enter the matrix
            // together.
            std::size_t q = 0;
            while (q < used && col[q] != cc) ++q;
            if (q == used) col[used] = cc, val[used] = 0.0, ++used;
            val[q] += basis[r];
        }
        for (std::size_t qa = 0; qa < used; ++qa) {
            const double v = val[qa];
            if (v == 0.0) continue;
            bx[col[qa]] += points[j].x * v;
            by[col[qa]] += points[j].y * v;
            for (std::size_t qb = 0; qb < used; ++qb) a.add(col[qa], col[qb], val[qb] * v);
        }
    }

    auto solved = solve_normal(std::move(a), std::move(bx), std::move(by));
    if (!solved) return std::nullopt;
    for (const Vec2& q : *solved)
        if (!q.is_finite()) return std::nullopt;
    // Supplies the repeated points that the knots and find_span count on; i % k keeps the index
    // valid for k below 3.
    for (std::size_t i = 0; i < 3; ++i) {
        const Vec2 again = (*solved)[i % k];
        solved->push_back(again);
    }

    Spline s;
    s.degree = 3;
    s.knots = std::move(knots);
    s.control = std::move(*solved);
    s.fit = points;
    s.closed = true;
    return s;
}

std::optional<Spline> approximate_open(const std::vector<Vec2>& points,
                                       const std::vector<double>& t, double tolerance,
                                       const std::optional<Vec2>& start,
                                       const std::optional<Vec2>& end) {
    // search tries sizes from four up to one less than the point count, so five points are the
    // fewest that leave it a size to try.
    if (points.size() < 5 || t.size() < points.size()) return std::nullopt;
    return search(
        points.size(), [&](std::size_t c) { return least_squares(points, t, c, start, end); },
        [&](const Spline& s) {
            // The largest deviation; a NaN distance is not counted.
            double worst = 0.0;
            for (std::size_t i = 0; i < points.size(); ++i) {
                // The distance is taken at the point's own parameter, so it can be larger than the
                // distance to the nearest place on the curve.
                const double d = s.eval(t[i]).dist(points[i]);
                if (d > worst) worst = d;
            }
            return worst <= tolerance;
        });
}

std::optional<Spline> approximate_closed(const std::vector<Vec2>& points,
                                         const std::vector<double>& t, double tolerance) {
    if (points.size() < 5 || t.size() < points.size()) return std::nullopt;
    return search(
        points.size(), [&](std::size_t k) { return periodic_least_squares(points, t, k); },
        [&](const Spline& s) {
            // The negated comparison makes a NaN distance reject the candidate, and the first
            // point out of tolerance ends the check.
            for (std::size_t j = 0; j < points.size(); ++j)
                if (!(s.eval(t[j]).dist(points[j]) <= tolerance)) return false;
            return true;
        });
}

} // namespace zendral_geom::spline_fit
