/*
 * Fits points that have sharp corners with one cubic spline, and works out from a finished spline
 * which parameter spacing its knots came from. kinked_fit cuts the points at the flagged kinks,
 * fits each run on its own and maps the pieces onto consecutive shares of [0, 1]. The join counts
 * on clamped cubics, so as_cubic runs before a piece is stored. infer_knot_param goes the other
 * way: it rebuilds candidate knots from the stored fit points and compares them with the spline's
 * own, scaled to the same range.
 */
#include <algorithm>
#include <cmath>

#include "zendral_geom/spline_fit.hpp"

namespace zendral_geom {

namespace spline_fit {

namespace {

double knot_or(const std::vector<double>& knots, std::size_t i, double absent) {
    return i < knots.size() ? knots[i] : absent;
}

// Raises a single-segment piece of degree below 3 to a cubic segment over the
// same parameter interval. Nothing for a piece with more than one segment.
std::optional<Spline> as_cubic(Spline piece) {
    if (piece.degree >= 3) return piece;
    if (piece.control.size() != piece.degree + 1) return std::nullopt;
    const std::size_t p = piece.degree;
    const double a = knot_or(piece.knots, p, 0.0);
    const double b = knot_or(piece.knots, p + 1, 1.0);
    std::vector<Vec2> q = piece.control;
    // Each pass adds one degree: the end points stay and every inner point blends two old
    // neighbours. A line from 0 to 3 becomes 0, 1.5, 3 and then 0, 1, 2, 3, so the curve itself
    // does not move.
    for (std::size_t d = p; d <= 2; ++d) {
        std::vector<Vec2> up(d + 2);
        up[0] = q[0];
        for (std::size_t i = 1; i <= d; ++i) {
            const double alpha = static_cast<double>(i) / static_cast<double>(d + 1);
            up[i] = alpha * q[i - 1] + (1.0 - alpha) * q[i];
        }
        up[d + 1] = q[d];
        q = std::move(up);
    }
    piece.degree = 3;
    piece.control = std::move(q);
    piece.knots = {a, a, a, a, b, b, b, b};
    return piece;
}

// The floor gives a run of coincident points a share above zero when the pieces are joined.
double fit_length(const std::vector<Vec2>& points) {
    double len = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) len += points[i - 1].dist(points[i]);
    return std::max(len, 1e-12);
}

} // namespace

std::optional<Spline> kinked_fit(const std::vector<Vec2>& points, bool closed,
                                 const FitOptions& options) {
    Merged merged = kinks(points, closed);
    std::vector<Vec2>& pts = merged.points;
    std::vector<bool>& flags = merged.kinks;
    if (pts.size() < 2) return std::nullopt;

    if (closed) {
        // Start and end the loop at its first kink.
        const auto first = std::find(flags.begin(), flags.end(), true);
        if (first == flags.end()) return std::nullopt;
        const auto j = first - flags.begin();
        // Points and flags turn together so that each flag stays with its point. Of six points
        // with kinks at 2 and 4, the kinks move to 0 and 2, and the repeated start becomes a third
        // one at 6.
        std::rotate(pts.begin(), pts.begin() + j, pts.end());
        std::rotate(flags.begin(), flags.begin() + j, flags.end());
        const Vec2 again = pts.front();
        pts.push_back(again);
        flags.push_back(true);
    } else {
        // A kink at either end changes nothing on an open curve.
        if (std::find(flags.begin() + 1, flags.end() - 1, true) == flags.end() - 1)
            return std::nullopt;
    }

    // Cut at every kink; neighbouring pieces share their kink point.
    const std::size_t last = pts.size() - 1;
    std::vector<Spline> pieces;
    std::vector<double> lengths;
    std::size_t start = 0;
    // The search for a piece's end begins one past its start, so a piece has at least two points.
    for (std::size_t r = 1;;) {
        std::size_t e = r;
        while (e < last && !flags[e]) ++e;
        const std::vector<Vec2> piece(pts.begin() + static_cast<std::ptrdiff_t>(start),
                                      pts.begin() + static_cast<std::ptrdiff_t>(e) + 1);
        FitOptions o;
        o.knots = options.knots;
        o.tolerance = options.tolerance;
        // The caller's tangents belong to the outer ends of an open curve. At a kink both sides
        // stay free to take different directions.
        if (!closed && start == 0) o.start_tangent = options.start_tangent;
        if (!closed && e == last) o.end_tangent = options.end_tangent;
        std::optional<Spline> cubic = as_cubic(open_fit(piece, o));
        if (!cubic) return std::nullopt;
        pieces.push_back(std::move(*cubic));
        lengths.push_back(fit_length(piece));
        if (e == last) break;
        start = e;
        r = e + 1;
    }

    // Join: piece i takes a share of [0, 1] in proportion to its length; each
    // kink becomes a triple knot and its point is taken once.
    double total = 0.0;
    for (double l : lengths) total += l;
    total = std::max(total, 1e-300);
    std::vector<double> knots;
    std::vector<Vec2> control;
    double offset = 0.0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Spline& s = pieces[i];
        const std::size_t n = s.control.size();
        const double a = knot_or(s.knots, s.degree, 0.0);
        const double b = knot_or(s.knots, n, 1.0);
        const double w = lengths[i] / total;
        const double scale = w / std::max(b - a, 1e-300);
        const bool first = i == 0, is_last = i + 1 == pieces.size();
        // Later pieces skip their four leading knots and all but the last piece drop their final
        // one, which leaves three copies at a junction. Two single-segment pieces of lengths 1 and
        // 3 give 0, 0, 0, 0, 0.25, 0.25, 0.25, 1, 1, 1, 1: eleven knots for 4 + 3 = 7 control
        // points.
        std::size_t from = first ? 0 : 4;
        std::size_t to = s.knots.size() - (is_last ? 0 : 1);
        for (std::size_t k = from; k < to; ++k) knots.push_back((s.knots[k] - a) * scale + offset);
        control.insert(control.end(), s.control.begin() + (first ? 0 : 1), s.control.end());
        offset += w;
    }

    if (control.size() < 4 || knots.size() != control.size() + 4) return std::nullopt;
    // std::is_sorted can pass over a NaN, since comparisons with it are false, so NaN is looked
    // for separately.
    if (!std::is_sorted(knots.begin(), knots.end()) ||
        std::any_of(knots.begin(), knots.end(), [](double k) { return std::isnan(k); }))
        return std::nullopt;

    Spline s;
    s.degree = 3;
    s.knots = std::move(knots);
    s.control = std::move(control);
    // These are the caller's points, not the merged and rotated copy, so a closed curve need not
    // start at its first fit point.
    s.fit = points;
    s.closed = closed;
    return s;
}

} // namespace spline_fit

namespace {

// Knot vectors match when they are as long and every pair differs by less than 1e-6.
bool knots_match(const std::vector<double>& k, const std::vector<double>& v) {
    if (k.size() != v.size()) return false;
    // Written as a negation so that a NaN difference counts as a mismatch.
    for (std::size_t i = 0; i < k.size(); ++i)
        if (!(std::fabs(k[i] - v[i]) < 1e-6)) return false;
    return true;
}

// Every inner parameter lies within 1e-6 of some knot (`sorted` holds the
// knots in order, without NaN).
bool inner_params_on_knots(const std::vector<double>& t, const std::vector<double>& sorted) {
    if (sorted.empty()) return false;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        const auto it = std::lower_bound(sorted.begin(), sorted.end(), t[i]);
        bool near = it != sorted.end() && std::fabs(*it - t[i]) <= 1e-6;
        if (it != sorted.begin()) near = near || std::fabs(*(it - 1) - t[i]) <= 1e-6;
        if (!near) return false;
    }
    return true;
}

} // namespace

KnotParam Spline::infer_knot_param() const {
    if (fit.size() < 3) return fit_opts.knots;
    const std::size_t count = control.size();
    if (degree >= knots.size() || count >= knots.size()) return KnotParam::Chord;
    const double lo = knots[degree], hi = knots[count];
    const double range = hi - lo;
    if (!(range > 1e-300) || !std::isfinite(range)) return KnotParam::Chord;

    std::vector<double> v(knots.size());
    // Brings the domain to [0, 1]: with lo = 2 and hi = 6 a knot at 3 becomes 0.25. Knots outside
    // the domain land outside that range.
    for (std::size_t i = 0; i < knots.size(); ++i) v[i] = (knots[i] - lo) / range;
    std::vector<double> sorted;
    sorted.reserve(v.size());
    for (double x : v)
        if (!std::isnan(x)) sorted.push_back(x);
    std::sort(sorted.begin(), sorted.end());

    // The first kind to pass any test wins, so where several kinds give the same parameters Chord
    // goes before SqrtChord and SqrtChord before Uniform.
    for (KnotParam kind : {KnotParam::Chord, KnotParam::SqrtChord, KnotParam::Uniform}) {
        if (closed) {
            std::size_t m = fit.size();
            // A repeated closing point would add a step of no length to the loop; it is dropped as
            // long as three points remain.
            if (m >= 4 && fit.front().dist(fit.back()) <= 1e-12) m -= 1;
            const std::vector<Vec2> distinct(fit.begin(),
                                             fit.begin() + static_cast<std::ptrdiff_t>(m));
            const std::vector<double> t = spline_fit::params(distinct, kind, true);
            if (knots_match(spline_fit::periodic_knots(t, m, degree), v)) return kind;
        }
        const std::vector<double> t = spline_fit::params(fit, kind, closed);
        if (!closed) {
            const auto interp = spline_fit::interp_knots(t, fit_opts.start_tangent.has_value(),
                                                         fit_opts.end_tangent.has_value());
            if (knots_match(interp.second, v)) return kind;
        }
        if (degree < count && count < t.size() &&
            knots_match(spline_fit::lsq_knots(t, t.size(), count, degree), v))
            return kind;
        // The loosest test comes last: it asks that the inner parameters sit on knots, whatever
        // other knots there are.
        if (t.size() > 2 && inner_params_on_knots(t, sorted)) return kind;
    }
    return KnotParam::Chord;
}

} // namespace zendral_geom
