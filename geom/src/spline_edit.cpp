// Knot insertion, cutting, clamping, reversing, affine maps and arc length.
#include <algorithm>
#include <cmath>

#include "zendral_geom/spline.hpp"

namespace zendral_geom {

namespace {

// A knot span smaller than this counts as zero in insert_knot, which then sets alpha to 0 instead
// of dividing by it.
constexpr double kTiny = 1e-300;
// Two knot values closer than this are the same knot.
constexpr double kKnotEps = 1e-12;

bool coincide(double a, double b) {
    return std::fabs(a - b) < kKnotEps;
}

std::size_t multiplicity(const std::vector<double>& knots, double t) {
    return static_cast<std::size_t>(
        std::count_if(knots.begin(), knots.end(), [t](double k) { return coincide(k, t); }));
}

// A NaN t comes back as NaN, because both comparisons are false for it, so callers test
// std::isfinite before clamping.
double clamp_param(double t, double lo, double hi) {
    return std::min(std::max(t, lo), hi);
}

// Elements [from, to) of v.
template <class T>
std::vector<T> slice(const std::vector<T>& v, std::size_t from, std::size_t to) {
    return std::vector<T>(v.begin() + static_cast<std::ptrdiff_t>(from),
                          v.begin() + static_cast<std::ptrdiff_t>(to));
}

// alpha is the share of a: 1 gives a, 0 gives b.
HPoint blend(const HPoint& a, const HPoint& b, double alpha) {
    return {a.first * alpha + b.first * (1.0 - alpha), a.second * alpha + b.second * (1.0 - alpha)};
}

} // namespace

// Boehm's knot insertion: one more knot and one more control point, but the same curve with the
// same parameters. A t outside the domain moves to the nearer end. With degree 2, knots 0 0 0 1 1
// 1 and t = 0.25, k is 2, so q[1] = 0.25·pw[1] + 0.75·pw[0], q[2] = 0.25·pw[2] + 0.75·pw[1] and
// q[3] = pw[2].
std::optional<Spline> Spline::insert_knot(double t) const {
    if (!is_valid() || control.size() >= 50000 || !std::isfinite(t)) return std::nullopt;
    t = clamp_param(t, lo(), hi());
    const std::size_t n = control.size(), p = degree;
    // k ends as the last index in [p, n) whose knot is not above t. Stopping short of n puts t =
    // hi() in the last span of the domain.
    std::size_t k = p;
    for (std::size_t j = p; j < n; ++j)
        if (knots[j] <= t) k = j;

    const std::vector<HPoint> pw = homogeneous();
    std::vector<HPoint> q(n + 1);
    q[0] = pw[0];
    for (std::size_t i = 1; i <= n; ++i) {
        if (i + p <= k) {
            q[i] = pw[i];
        } else if (i > k) {
            q[i] = pw[i - 1];
        } else {
            const double den = knots[i + p] - knots[i];
            const double alpha = std::fabs(den) < kTiny ? 0.0 : (t - knots[i]) / den;
            q[i] = blend(pw[i], pw[i - 1], alpha);
        }
    }
    std::vector<double> u = knots;
    u.insert(u.begin() + static_cast<std::ptrdiff_t>(k + 1), t);
    return from_homogeneous(p, std::move(u), q, !weights.empty());
}

// Raises the multiplicity of t to exactly the degree; control point l - 1 then lies on the curve
// and both halves share it. The halves receive only degree, knots, control points and weights, so
// fit data and the closed flag are not carried over.
std::optional<std::pair<Spline, Spline>> Spline::split_raw(double t) const {
    if (!is_valid()) return std::nullopt;
    const std::size_t p = degree;
    Spline c = *this;
    // The count is taken again on the new knots after each insertion, so copies of t that were
    // already there are used.
    for (int i = 0; i < 64 && multiplicity(c.knots, t) < p; ++i) {
        std::optional<Spline> r = c.insert_knot(t);
        if (!r) return std::nullopt;
        c = std::move(*r);
    }
    // A knot already above the degree in multiplicity cannot be cut here.
    if (multiplicity(c.knots, t) != p) return std::nullopt;

    const std::size_t n = c.control.size();
    const auto first_at_t =
        std::find_if(c.knots.begin(), c.knots.end(), [t](double k) { return coincide(k, t); });
    const std::size_t l = static_cast<std::size_t>(first_at_t - c.knots.begin());
    if (l == 0 || l > n || l + p > c.knots.size()) return std::nullopt;
    // Missing weights count as 1; fill them in so the slices line up.
    if (!c.weights.empty()) c.weights.resize(n, 1.0);

    Spline a, b;
    a.degree = b.degree = p;
    // A cubic with knots 0 0 0 0 1 1 1 1 cut at 0.5 has seven control points after three
    // insertions, and l = 4. Then a gets points 0 to 3 and b points 3 to 6, each with eight knots,
    // so both keep the rule knots = control points + degree + 1.
    a.knots = slice(c.knots, 0, l);
    a.knots.insert(a.knots.end(), p + 1, t);
    a.control = slice(c.control, 0, l);
    b.knots.assign(p + 1, t);
    const std::vector<double> tail = slice(c.knots, l + p, c.knots.size());
    b.knots.insert(b.knots.end(), tail.begin(), tail.end());
    b.control = slice(c.control, l - 1, n);
    if (!c.weights.empty()) {
        a.weights = slice(c.weights, 0, l);
        b.weights = slice(c.weights, l - 1, n);
    }
    return std::pair{std::move(a), std::move(b)};
}

std::optional<std::pair<Spline, Spline>> Spline::split_at(double t) const {
    if (!is_valid()) return std::nullopt;
    // The negated form also refuses a NaN t.
    if (!(lo() + kKnotEps < t && t < hi() - kKnotEps)) return std::nullopt;
    auto halves = split_raw(t);
    if (!halves || !halves->first.is_valid() || !halves->second.is_valid()) return std::nullopt;
    return halves;
}

// Cutting keeps parameter values, so a still names the same place after the cut at b: with domain
// 0 to 1, a = 0.25 and b = 0.75, the first cut leaves 0 to 0.75 and the second 0.25 to 0.75. An
// end at or beyond the domain's own end needs no cut.
std::optional<Spline> Spline::sub_between(double a, double b) const {
    if (!is_valid()) return std::nullopt;
    Spline piece = *this;
    if (b < hi() - kKnotEps) {
        auto halves = piece.split_at(b);
        if (!halves) return std::nullopt;
        piece = std::move(halves->first);
    }
    if (a > lo() + kKnotEps) {
        auto halves = piece.split_at(a);
        if (!halves) return std::nullopt;
        piece = std::move(halves->second);
    }
    return piece;
}

std::optional<Spline> Spline::clamped() const {
    if (!is_valid()) return std::nullopt;
    Spline c = *this;
    c.fit.clear();
    c.fit_opts = FitOptions{};
    const std::size_t p = degree;

    const double l = c.lo();
    if (!std::all_of(c.knots.begin(), c.knots.begin() + static_cast<std::ptrdiff_t>(p + 1),
                     [l](double k) { return coincide(k, l); })) {
        // split_at refuses the ends of the domain, hence split_raw. Here the half after lo() is
        // kept, further down the half before hi().
        auto halves = c.split_raw(l);
        if (!halves) return std::nullopt;
        c = std::move(halves->second);
    }
    // Read from c again, because the cut at the start may have changed its control count.
    const double h = c.hi();
    const std::size_t n = c.control.size();
    if (!std::all_of(c.knots.begin() + static_cast<std::ptrdiff_t>(std::min(n, c.knots.size())),
                     c.knots.end(), [h](double k) { return coincide(k, h); })) {
        auto halves = c.split_raw(h);
        if (!halves) return std::nullopt;
        c = std::move(halves->first);
    }
    // A cut replaces c with a fresh Spline, so the flag is copied back from this one.
    c.closed = closed;
    if (!c.is_valid()) return std::nullopt;
    return c;
}

Spline Spline::reversed() const {
    if (!is_valid()) return *this;
    Spline r = *this;
    const std::size_t last = knots.size() - 1;
    // Mirrors the knots within their own range: 0 0 0.3 1 1 becomes 0 0 0.7 1 1. The source is
    // knots, not r.knots, which is being overwritten.
    for (std::size_t j = 0; j <= last; ++j) r.knots[j] = knots[0] + knots[last] - knots[last - j];
    // Missing weights count as 1; fill them in so each stays with its point.
    if (!r.weights.empty()) r.weights.resize(control.size(), 1.0);
    std::reverse(r.control.begin(), r.control.end());
    std::reverse(r.weights.begin(), r.weights.end());
    std::reverse(r.fit.begin(), r.fit.end());
    const auto negate = [](const std::optional<Vec2>& t) -> std::optional<Vec2> {
        if (!t) return std::nullopt;
        return -*t;
    };
    // The old end is the new start and is run through backwards, so the tangents swap places as
    // well as sign.
    r.fit_opts.start_tangent = negate(fit_opts.end_tangent);
    r.fit_opts.end_tangent = negate(fit_opts.start_tangent);
    return r;
}

void Spline::transform(const Mat3& m) {
    // Points are mapped whatever the knots say: an unusable spline is still
    // drawn from its control points, and must move with everything else.
    for (Vec2& p : control) p = m.apply(p);
    for (Vec2& p : fit) p = m.apply(p);
    const auto map_tangent = [&m](std::optional<Vec2>& t) {
        if (!t) return;
        // A tangent is a direction, so it is mapped as a vector and scaled back to length 1. A
        // result with no usable direction, NaN included, fails the length test and clears the
        // tangent.
        const Vec2 u = m.apply_vec(*t).unit();
        if (u.len() > 0.5)
            t = u;
        else
            t.reset();
    };
    map_tangent(fit_opts.start_tangent);
    map_tangent(fit_opts.end_tangent);
}

std::vector<std::pair<double, double>> Spline::length_intervals(const std::vector<double>& knots,
                                                                double a, double b) {
    std::vector<double> breaks{a};
    const auto keep = [&breaks](double x) {
        if (std::fabs(x - breaks.back()) >= 1e-15) breaks.push_back(x);
    };
    for (double k : knots)
        if (k > a && k < b) keep(k);
    keep(b);
    std::vector<std::pair<double, double>> panels;
    panels.reserve((breaks.size() - 1) * 4);
    for (std::size_t i = 1; i < breaks.size(); ++i) {
        const double e = breaks[i - 1], f = breaks[i];
        double prev = e;
        for (int j = 1; j <= 4; ++j) {
            const double next = e + ((f - e) * j) * 0.25;
            panels.emplace_back(prev, next);
            prev = next;
        }
    }
    return panels;
}

double Spline::panel_length(double a, double b) const {
    // The speed of an invalid spline is 0 everywhere.
    return is_valid() ? panel_length_valid(a, b) : 0.0;
}

// The caller must have checked is_valid(); loops over many panels thus check it once.
double Spline::panel_length_valid(double a, double b) const {
    const auto speed = [this](double t) { return derivative_valid(t).len(); };
    return nurbs::adaptive_gauss(speed, a, b, 10, nurbs::gauss(speed, a, b));
}

double Spline::length_between(double a, double b) const {
    if (!is_valid() || !std::isfinite(a) || !std::isfinite(b)) return 0.0;
    const double l = lo(), h = hi();
    const double t0 = clamp_param(std::min(a, b), l, h);
    const double t1 = clamp_param(std::max(a, b), l, h);
    double sum = 0.0;
    for (const auto& [pa, pb] : length_intervals(knots, t0, t1)) sum += panel_length_valid(pa, pb);
    return std::isfinite(sum) ? sum : 0.0;
}

// Walks a signed distance s along the curve from t and stops at the domain end if the curve is too
// short. On a straight line of length 10 with knots 0 0 1 1, t = 0.2 and s = 3 give panels of
// length 2; the second holds the target with 1 remaining, and bisection lands on 0.5.
double Spline::param_at_length(double t, double s) const {
    if (!is_valid()) return std::isfinite(t) ? t : lo();
    const double l = lo(), h = hi();
    const double t0 = std::isfinite(t) ? clamp_param(t, l, h) : l;
    if (s == 0.0 || !std::isfinite(s)) return t0;

    const bool forward = s > 0.0;
    const double want = std::fabs(s);
    auto panels = forward ? length_intervals(knots, t0, h) : length_intervals(knots, l, t0);
    // Panels are listed in ascending order; going backwards, the one nearest t0 must come first.
    if (!forward) std::reverse(panels.begin(), panels.end());
    double acc = 0.0;
    for (const auto& [pa, pb] : panels) {
        const double len = panel_length_valid(pa, pb);
        if (len > 0.0 && acc + len >= want) {
            const double remaining = want - acc;
            const double near = forward ? pa : pb;
            double g = near, far = forward ? pb : pa;
            for (int i = 0; i < 60; ++i) {
                const double mid = (far + g) * 0.5;
                // Measured from the fixed end near, not from g, so quadrature errors do not add up
                // over the steps.
                const double part = panel_length_valid(std::min(near, mid), std::max(near, mid));
                if (part < remaining)
                    g = mid;
                else
                    far = mid;
            }
            return (far + g) * 0.5;
        }
        acc += len;
    }
    return forward ? h : l;
}

} // namespace zendral_geom
