/*
 * Builds splines from lists of 2D points, either passing through them or, with a positive
 * tolerance, first trying a least-squares approximation. Spline::fit_with is the entry: it cleans
 * the options, tries a fit with kinks, and otherwise merges repeated points and hands them to the
 * open or the closed fit. Both turn the points into parameters from 0 to 1, derive knots from
 * these, and solve one linear system for x and y. If there are too many points or the system
 * cannot be solved, the open fit falls back to a control polygon and the closed fit to an open
 * curve that returns to its first point.
 */
#include "zendral_geom/spline_fit.hpp"

#include <algorithm>
#include <cmath>

namespace zendral_geom {

namespace spline_fit {

namespace {

// Points closer than this are one point.
constexpr double kSamePoint = 1e-12;
// Interpolation solves a system with one row per point; beyond this many the
// control polygon is used instead.
constexpr std::size_t kMaxInterp = 4096;
// The least-squares search runs for 5 to this many points.
constexpr std::size_t kMaxLsq = 300;

// Used for zero or one point. The lists are stored as they come, so there are fewer control points
// than the two that four knots of degree 1 go with.
Spline trivial(const std::vector<Vec2>& points) {
    Spline s;
    s.degree = 1;
    s.knots = {0.0, 0.0, 1.0, 1.0};
    s.control = points;
    s.fit = points;
    return s;
}

// The control points are the fit points themselves: the curve keeps only the
// first and last of them.
Spline control_polygon(const std::vector<Vec2>& points) {
    // Callers pass at least two points, so the degree is 1 to 3.
    Spline s = Spline::from_control(points, std::min<std::size_t>(points.size() - 1, 3));
    s.fit = points;
    return s;
}

bool finite(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// The coordinates solved for x with a copy of the matrix, then for y with the
// matrix itself; nothing when either system is singular or a value not finite.
std::optional<std::vector<Vec2>> solve_xy(spline::BandMatrix a, std::vector<double> bx,
                                          std::vector<double> by) {
    const auto x = spline::solve(a, std::move(bx));
    if (!x) return std::nullopt;
    const auto y = spline::solve(std::move(a), std::move(by));
    if (!y || !finite(*x) || !finite(*y)) return std::nullopt;
    std::vector<Vec2> out(x->size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = {(*x)[i], (*y)[i]};
    return out;
}

// Gives open_fit the scale for its end tangents.
double polyline_length(const std::vector<Vec2>& points) {
    double len = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) len += points[i - 1].dist(points[i]);
    return len;
}

// Closed curves that cannot be interpolated periodically: the open curve through
// the points and back to the first one.
Spline closed_fallback(const std::vector<Vec2>& points, KnotParam kind) {
    std::vector<Vec2> loop = points;
    if (!points.empty()) loop.push_back(points.front());
    FitOptions o;
    o.knots = kind;
    // Only the knot kind is passed on, so the join has no tangent condition and may show a corner.
    Spline s = open_fit(loop, o);
    // open_fit stored the loop with its repeated first point; the caller's list replaces it.
    s.fit = points;
    s.closed = true;
    return s;
}

} // namespace

// Drops a point that repeats the last one kept and marks the kept one as a kink, so A B B C
// becomes A B C with flags false, true, false. points and kinks stay the same length. Repeats that
// are not neighbours remain, apart from the closing point below.
Merged kinks(const std::vector<Vec2>& points, bool closed) {
    Merged m;
    m.points.reserve(points.size());
    m.kinks.reserve(points.size());
    for (const Vec2& p : points) {
        if (!m.points.empty() && m.points.back().dist(p) <= kSamePoint) {
            m.kinks.back() = true;
            continue;
        }
        m.points.push_back(p);
        m.kinks.push_back(false);
    }
    // A closed list may repeat its first point at the end. That copy goes, its kink mark moves to
    // the front, and at least three points are left.
    if (closed && m.points.size() >= 4 && m.points.front().dist(m.points.back()) <= kSamePoint) {
        if (m.kinks.back()) m.kinks.front() = true;
        m.points.pop_back();
        m.kinks.pop_back();
    }
    return m;
}

// Running sums of the steps, divided by the total. In closed form there is one extra entry for the
// way back to the first point, which i % n supplies. Chord distances 3 and 1 give 0, 0.75, 1; the
// lower limit on a step keeps coincident points from adding zero.
std::vector<double> params(const std::vector<Vec2>& points, KnotParam kind, bool closed) {
    const std::size_t n = points.size();
    const std::size_t count = n + (closed ? 1 : 0);
    std::vector<double> t(count, 0.0);
    for (std::size_t i = 1; i < count; ++i) {
        const double d = points[i - 1].dist(points[i % n]);
        double step = 1.0;
        switch (kind) {
        case KnotParam::Chord:
            step = std::max(d, 1e-12);
            break;
        case KnotParam::SqrtChord:
            step = std::max(std::sqrt(d), 1e-12);
            break;
        case KnotParam::Uniform:
            step = 1.0;
            break;
        }
        t[i] = t[i - 1] + step;
    }
    if (count > 0) {
        const double total = std::max(t.back(), 1e-300);
        for (double& v : t) v /= total;
    }
    return t;
}

// Each end tangent adds an unknown, and repeating the end parameter in e makes room for its knot.
// Inner knots are averages of p neighbouring parameters, which keeps them spread like the data and
// the system solvable. For t = 0, 0.1, 0.3, 0.5, 1 without tangents, p is 3 and the one inner knot
// is 0.9 / 3 = 0.3.
std::pair<std::size_t, std::vector<double>> interp_knots(const std::vector<double>& t,
                                                         bool has_start, bool has_end) {
    const std::size_t n = t.size();
    const std::size_t count = n + (has_start ? 1 : 0) + (has_end ? 1 : 0);
    const std::size_t p = std::min<std::size_t>(count > 2 ? count - 1 : 1, 3);

    std::vector<double> e;
    e.reserve(count);
    if (has_start && n > 0) e.push_back(t.front());
    e.insert(e.end(), t.begin(), t.end());
    if (has_end && n > 0) e.push_back(t.back());

    std::vector<double> knots(p + 1, 0.0);
    for (std::size_t j = 1; j + p + 1 <= count; ++j) {
        double sum = 0.0;
        for (std::size_t k = 0; k < p; ++k) sum += e[j + k];
        knots.push_back(sum / static_cast<double>(p));
    }
    knots.insert(knots.end(), p + 1, 1.0);
    return {p, std::move(knots)};
}

// Continues the parameters beyond 0 to 1 by whole periods. With t = 0, 0.25, 0.5, 0.75, 1, count 4
// and degree 3, the eleven knots run from -0.75 to 1.75 in steps of 0.25, and the domain from
// index 3 to index 7.
std::vector<double> periodic_knots(const std::vector<double>& t, std::size_t count,
                                   std::size_t degree) {
    const auto m = static_cast<std::ptrdiff_t>(std::max<std::size_t>(count, 1));
    const auto p = static_cast<std::ptrdiff_t>(degree);
    const std::size_t total = count + 2 * degree + 1;
    std::vector<double> knots(total);
    for (std::size_t k = 0; k < total; ++k) {
        const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(k) - p;
        std::ptrdiff_t q = i / m, r = i % m;
        // C++ division rounds toward zero, so negative i needs this step: i = -3 with m = 4 gives
        // r = 1 and q = -1, hence t[1] - 1.
        if (r < 0) r += m, q -= 1;
        const auto ru = static_cast<std::size_t>(r);
        knots[k] = static_cast<double>(q) + (ru < t.size() ? t[ru] : 0.0);
    }
    return knots;
}

// Finds the index whose knot is at or below t while the next is above it. For knots 0 0 0 0 0.3 1
// 1 1 1 and count 5, t = 0.1 gives 3.
std::size_t find_span(double t, std::size_t degree, std::size_t count,
                      const std::vector<double>& knots) {
    auto knot_or = [&](std::size_t i, double absent) {
        return i < knots.size() ? knots[i] : absent;
    };
    if (count == 0) return 0;
    // No half-open span contains the domain end, so it is assigned to the last one.
    if (t >= knot_or(count, 1.0)) return count - 1;
    std::size_t low = degree, high = count;
    std::size_t mid = (low + high) / 2;
    // The cap ends the search when no span matches, as for NaN or a t below the first span.
    for (int step = 0; step < 200; ++step) {
        const double a = knot_or(mid, 0.0);
        const double b = knot_or(mid + 1, 1.0);
        if (a <= t && t < b) return mid;
        if (t < a)
            high = mid;
        else
            low = mid;
        mid = (low + high) / 2;
    }
    return mid;
}

Spline open_fit(const std::vector<Vec2>& points, const FitOptions& options) {
    const std::size_t n = points.size();
    const bool has_start = options.start_tangent.has_value();
    const bool has_end = options.end_tangent.has_value();
    if (n <= 1) return trivial(points);
    if (n == 2 && !has_start && !has_end) {
        Spline s = Spline::from_control(points, 1);
        s.fit = points;
        return s;
    }

    const std::vector<double> t = params(points, options.knots, false);
    const double len = std::max(polyline_length(points), 1e-12);
    std::optional<Vec2> start, end;
    // Parameters cover 0 to 1, so the derivative of an evenly run curve is as long as the curve
    // itself; the given tangent is scaled to match.
    if (has_start) start = *options.start_tangent * len;
    if (has_end) end = *options.end_tangent * len;

    if (options.tolerance > 0.0 && n > 4 && n <= kMaxLsq) {
        if (auto s = approximate_open(points, t, options.tolerance, start, end)) return *s;
    }
    if (n > kMaxInterp) return control_polygon(points);

    auto [p, knots] = interp_knots(t, has_start, has_end);
    // Equals n plus the number of tangents, so the matrix is square: one row per point, then one
    // per tangent.
    const std::size_t count = knots.size() - p - 1;
    spline::BandMatrix a(count);
    std::vector<double> bx(count, 0.0), by(count, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t span = find_span(t[i], p, count, knots);
        const std::vector<double> basis = spline::basis(span, p, knots, t[i]);
        for (std::size_t j = 0; j <= p; ++j) {
            const std::size_t col = span - p + j;
            if (col < count) a.add(i, col, basis[j]);
        }
        bx[i] = points[i].x;
        by[i] = points[i].y;
    }
    // The end derivative of a clamped curve: p/d·(Q1 − Q0) at the start and
    // p/d·(Q[N−1] − Q[N−2]) at the end, d the length of the end knot span.
    std::size_t row = n;
    if (start) {
        // The first p + 1 knots are 0, so knots[p + 1] is the length of the first span. With p = 3
        // and a first inner knot of 0.3, f is 10.
        const double d = std::max(knots[p + 1], 1e-12);
        const double f = static_cast<double>(p) / d;
        a.add(row, 0, -f);
        a.add(row, 1, f);
        bx[row] = start->x;
        by[row] = start->y;
        ++row;
    }
    if (end) {
        const double d = std::max(1.0 - knots[count - 1], 1e-12);
        const double f = static_cast<double>(p) / d;
        a.add(row, count - 2, -f);
        a.add(row, count - 1, f);
        bx[row] = end->x;
        by[row] = end->y;
    }

    auto control = solve_xy(std::move(a), std::move(bx), std::move(by));
    if (!control) return control_polygon(points);
    Spline s;
    s.degree = p;
    s.knots = std::move(knots);
    s.control = std::move(*control);
    s.fit = points;
    return s;
}

// Periodic cubic through the points, without a repeated closing point. Fewer than three distinct
// entries or more than kMaxInterp go to the fallback.
Spline closed_fit(const std::vector<Vec2>& points, KnotParam kind, double tolerance) {
    const std::size_t n = points.size();
    if (n == 0) return closed_fallback(points, kind);
    std::size_t m = n;
    if (n >= 4 && points.front().dist(points.back()) <= kSamePoint) m = n - 1;
    const std::vector<Vec2> pts(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(m));
    if (m < 3 || m > kMaxInterp) return closed_fallback(pts, kind);

    const std::vector<double> t = params(pts, kind, true);
    if (tolerance > 0.0 && m >= 5 && m <= kMaxLsq) {
        if (auto s = approximate_closed(pts, t, tolerance)) return *s;
    }

    // The curve uses the m unknowns followed by the first three again, so the
    // rows of the last points wrap around to the first columns.
    std::vector<double> knots = periodic_knots(t, m, 3);
    spline::BandMatrix a(m, 3);
    std::vector<double> bx(m), by(m);
    for (std::size_t j = 0; j < m; ++j) {
        const std::size_t span = find_span(t[j], 3, m + 3, knots);
        const std::vector<double> basis = spline::basis(span, 3, knots, t[j]);
        // For m = 5 the last point has span 7, so its columns 4, 5, 6, 7 become 4, 0, 1, 2.
        for (std::size_t r = 0; r <= 3; ++r) a.add(j, (span - 3 + r) % m, basis[r]);
        bx[j] = pts[j].x;
        by[j] = pts[j].y;
    }
    auto control = solve_xy(std::move(a), std::move(bx), std::move(by));
    if (!control) return closed_fallback(pts, kind);
    // Brings the control count to m + 3, which matches the m + 7 knots of degree 3, and makes the
    // end join the start smoothly.
    for (std::size_t i = 0; i < 3; ++i) {
        const Vec2 again = (*control)[i];
        control->push_back(again);
    }

    Spline s;
    s.degree = 3;
    s.knots = std::move(knots);
    s.control = std::move(*control);
    s.fit = pts;
    s.closed = true;
    return s;
}

} // namespace spline_fit

Spline Spline::fit_with(const std::vector<Vec2>& points, bool closed, const FitOptions& options) {
    const FitOptions o = options.sanitized();
    std::optional<Spline> kinked;
    // Gets the unmerged points, because merging would lose the repeats that mark kinks.
    if (points.size() <= 20000) kinked = spline_fit::kinked_fit(points, closed, o);

    Spline s;
    if (kinked) {
        s = std::move(*kinked);
    } else {
        // Passes false even for closed curves; closed_fit drops the closing point itself.
        std::vector<Vec2> merged = spline_fit::kinks(points, false).points;
        if (closed) {
            s = spline_fit::closed_fit(merged, o.knots, o.tolerance);
        } else {
            const bool changed = merged.size() != points.size();
            s = spline_fit::open_fit(merged, o);
            // The fit list keeps the caller's points, repeats included.
            if (changed) s.fit = points;
        }
    }

    s.fit_opts = o;
    // A closed curve has no ends, so no tangents are stored for it.
    if (closed) s.fit_opts.start_tangent = s.fit_opts.end_tangent = std::nullopt;
    return s;
}

} // namespace zendral_geom
