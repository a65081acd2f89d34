// The spline edits themselves: each takes the spline, works on a copy and
// returns the new spline or the reason it cannot be made.
#include "splinedit_detail.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"

namespace zendral_engine::cmd::objectedit::splinedit {

using zendral_base::fail;
using zendral_geom::FitOptions;
using zendral_geom::Spline;
using zendral_geom::Vec2;

namespace {

bool coincide(Vec2 a, Vec2 b) {
    return (a - b).len() <= kCoincide;
}

// The spline without its fit points and with the default fit options; the
// control frame, and so the curve, stays.
Spline without_fit(Spline s) {
    s.fit.clear();
    s.fit_opts = FitOptions{};
    return s;
}

EngineError no_fit_data() {
    return other(UserText("The spline has no fit data."));
}

EngineError fit_index_out_of_range() {
    return bad("splinedit", "fit point index out of range");
}

EngineError control_index_out_of_range() {
    return bad("splinedit", "control point index out of range");
}

// The number of points directly after `at` that coincide with it: 1 behind
// the first copy of a kink.
std::size_t repeats_after(const std::vector<Vec2>& points, std::size_t at) {
    std::size_t k = 0;
    while (at + 1 + k < points.size() && coincide(points[at + 1 + k], points[at])) ++k;
    return k;
}

// Shared last step of most fit point edits: the curve is fitted anew through `points`, with the
// closed flag and the fit options taken from `s`. Its control points, knots and weights are not
// passed on.
Spline refit(const Spline& s, std::vector<Vec2> points) {
    return Spline::fit_with(points, s.closed, s.fit_opts);
}

std::size_t half_up(std::size_t p) {
    return (p + 1) / 2;
}

// Degree at least 1 and below the control count, one knot per control point
// plus degree + 1, knots that never decrease.
bool frame_holds(const Spline& s) {
    return s.degree >= 1 && s.degree < s.control.size() &&
           s.knots.size() == s.control.size() + s.degree + 1 &&
           std::is_sorted(s.knots.begin(), s.knots.end());
}

} // namespace

// Tells a closed spline whose frame wraps round from one with clamped ends. Clamped cubic knots 0,
// 0, 0, 0, 1 have knots[3] equal to the first, giving false; -3, -2, -1, 0, 1 differ there, giving
// true. The size test comes first so that knots[degree] is not read past the end.
bool periodic(const Spline& s) {
    if (!s.closed || s.knots.empty()) return false;
    return s.knots.size() <= s.degree || s.knots[s.degree] != s.knots.front();
}

// Counts the control points that can be edited on their own. In a periodic spline the last
// `degree` points repeat the first ones, so a cubic with 7 points has 4; in a clamped closed one
// only the last point can repeat the start. A result of 0 leaves callers no valid index.
std::size_t distinct(const Spline& s) {
    const std::size_t n = s.control.size();
    if (!s.closed) return n;
    if (periodic(s)) return n > s.degree ? n - s.degree : 0;
    if (n >= 3 && coincide(s.control.back(), s.control.front())) return n - 1;
    return n;
}

// Lists every place where control point `index` is stored, so an edit can write them all and the
// seam stays closed. With 7 points of a periodic cubic d is 4: index 0 gives 0 and 4, index 3
// gives 3 alone. The early exit also covers d = 0, where the loop would never advance.
std::vector<std::size_t> copies(const Spline& s, std::size_t index) {
    const std::size_t d = distinct(s);
    std::vector<std::size_t> out;
    if (index >= d) return out;
    for (std::size_t i = index; i < s.control.size(); i += d) out.push_back(i);
    return out;
}

std::optional<std::size_t> nearest(std::span<const Vec2> points, Vec2 to) {
    // Distances in their total order: a NaN ranks above every number.
    const auto below = [](double a, double b) {
        return !std::isnan(a) && (std::isnan(b) || a < b);
    };
    std::optional<std::size_t> best;
    double best_d = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = (points[i] - to).len();
        if (!best || below(d, best_d)) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

EngineResult<Spline> set_weight(const Spline& spline, std::size_t index, double weight) {
    if (!(weight > 0.0) || !std::isfinite(weight))
        return fail(other(UserText("Requires a positive weight.")));
    const std::vector<std::size_t> at = copies(spline, index);
    if (at.empty()) return fail(control_index_out_of_range());
    Spline s = without_fit(spline);
    // An empty weight list stands for all ones, so it is filled out before single entries are
    // written; the indices from copies run up to the control count and would otherwise overrun it.
    if (s.weights.size() != s.control.size()) s.weights.assign(s.control.size(), 1.0);
    for (std::size_t i : at) s.weights[i] = weight;
    if (std::all_of(s.weights.begin(), s.weights.end(), [](double w) { return w == 1.0; }))
        s.weights.clear();
    return s;
}

EngineResult<Spline> add_control(const Spline& spline, Vec2 point) {
    Spline base = spline;
    if (periodic(spline)) {
        // The parameter below is looked up on the clamped curve, since insert_knot works on that
        // same knot list. A periodic input therefore comes back clamped, with its closed flag set
        // from the input at the end.
        std::optional<Spline> c = spline.clamped();
        if (!c) return fail(other(UserText("Cannot add a control point to this spline.")));
        base = std::move(*c);
    }
    const double t = curves::spline_param_of(base, point);
    std::optional<Spline> inserted = base.insert_knot(t);
    if (!inserted) return fail(other(UserText("Cannot add a control point to this spline.")));
    Spline s = without_fit(std::move(*inserted));
    s.closed = spline.closed;
    return s;
}

EngineResult<Spline> move_control(const Spline& spline, std::size_t index, Vec2 point) {
    const std::vector<std::size_t> at = copies(spline, index);
    if (at.empty()) return fail(control_index_out_of_range());
    Spline s = without_fit(spline);
    for (std::size_t i : at) s.control[i] = point;
    return s;
}

// Removes one control point together with one knot, so the count rule in frame_holds keeps
// holding. A periodic spline has its frame rebuilt from one period; any other loses one entry per
// list.
EngineResult<Spline> delete_control(const Spline& spline, std::size_t index) {
    const std::size_t p = spline.degree, n = spline.control.size(), d = distinct(spline);
    if (index >= d) return fail(control_index_out_of_range());
    if (!spline.is_valid()) return fail(other(UserText("The spline is invalid.")));
    Spline s = without_fit(spline);
    if (periodic(spline)) {
        // d - 1 points remain and must still exceed the degree: a periodic cubic with d = 5 can
        // lose one, with d = 4 it is refused.
        if (d <= p + 1)
            return fail(other("A closed spline of degree " + std::to_string(p) +
                              " needs more than " + std::to_string(p + 1) + " control points."));
        if (spline.knots.size() < p + d + 1) return fail(other(UserText("The spline is invalid.")));
        // One period of knots; taking one out and laying the rest out again
        // period after period keeps the spline periodic with one span less.
        std::vector<double> span(spline.knots.begin() + static_cast<std::ptrdiff_t>(p),
                                 spline.knots.begin() + static_cast<std::ptrdiff_t>(p + d + 1));
        const double period = span.back() - span.front();
        // r stays between 1 and d - 1, so both ends of the period survive and its length with
        // them. With p = 3 and d = 5, index 1 takes out span[3], while index 3 gives (3 + 2) % 5 =
        // 0 and is moved to 1.
        std::size_t r = (index + half_up(p)) % d;
        if (r == 0) r = 1;
        span.erase(span.begin() + static_cast<std::ptrdiff_t>(r));
        const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(d - 1);
        std::vector<double> knots;
        knots.reserve(d + 2 * p);
        // The new frame has d - 1 + p control points and so needs d + 2p knots. For p = 3, d = 5,
        // span 0, 1, 2, 4, 5 and period 5, k runs from -3 to 7 and yields -4, -3, -1, 0, 1, 2, 4,
        // 5, 6, 7, 9.
        for (std::size_t j = 0; j < d + 2 * p; ++j) {
            const std::ptrdiff_t k =
                static_cast<std::ptrdiff_t>(j) - static_cast<std::ptrdiff_t>(p);
            // C++ division rounds towards zero, so a negative k needs correcting to the floor: k =
            // -3 with m = 4 gives q = 0, rem = -3, turned into q = -1, rem = 1.
            std::ptrdiff_t q = k / m, rem = k % m;
            if (rem < 0) {
                rem += m;
                q -= 1;
            }
            knots.push_back(span[static_cast<std::size_t>(rem)] + static_cast<double>(q) * period);
        }
        std::vector<Vec2> control;
        for (std::size_t i = 0; i < d; ++i)
            if (i != index) control.push_back(spline.control[i]);
        for (std::size_t i = 0; i < p; ++i) control.push_back(control[i]);
        std::vector<double> weights;
        if (!spline.weights.empty()) {
            for (std::size_t i = 0; i < d; ++i)
                if (i != index)
                    weights.push_back(i < spline.weights.size() ? spline.weights[i] : 1.0);
            for (std::size_t i = 0; i < p; ++i) weights.push_back(weights[i]);
        }
        s.knots = std::move(knots);
        s.control = std::move(control);
        s.weights = std::move(weights);
    } else {
        if (n <= p + 1)
            return fail(other("A spline of degree " + std::to_string(p) + " needs at least " +
                              std::to_string(p + 1) + " control points."));
        if (index == 0 && spline.closed && d < n)
            return fail(other(UserText("The start point of a closed spline can't be deleted.")));
        s.control.erase(s.control.begin() + static_cast<std::ptrdiff_t>(index));
        if (!s.weights.empty()) {
            const std::size_t w = std::min(index, s.weights.size() - 1);
            s.weights.erase(s.weights.begin() + static_cast<std::ptrdiff_t>(w));
        }
        // Only inner knots, p + 1 to n - 1, may go; the p + 1 at either end stay. A cubic with n =
        // 6 has inner knots 4 and 5: index 0 gives 2 and is raised to 4, index 5 gives 7 and is
        // lowered to 5. The check of n above keeps this range from being empty, which std::clamp
        // requires.
        const std::size_t k = std::clamp(index + half_up(p), p + 1, n - 1);
        s.knots.erase(s.knots.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (!frame_holds(s)) return fail(other(UserText("Cannot delete that control point.")));
    s.closed = spline.closed;
    return s;
}

EngineResult<Spline> delete_fit(const Spline& spline, std::size_t index) {
    if (spline.fit.empty()) return fail(no_fit_data());
    if (index >= spline.fit.size()) return fail(fit_index_out_of_range());
    const Vec2 gone = spline.fit[index];
    std::vector<Vec2> kept;
    // Drops every point that coincides with the chosen one, wherever it is: both copies of a kink,
    // or a closing point along with the start. From A, B, B, C index 1 leaves A, C, and the
    // minimum is tested on what is left.
    for (Vec2 q : spline.fit)
        if (!coincide(q, gone)) kept.push_back(q);
    const std::size_t least = spline.closed ? 3 : 2;
    if (kept.size() < least)
        return fail(other("A spline needs at least " + std::to_string(least) + " fit points."));
    return refit(spline, std::move(kept));
}

EngineResult<Spline> move_fit(const Spline& spline, std::size_t index, Vec2 point) {
    if (spline.fit.empty()) return fail(no_fit_data());
    if (index >= spline.fit.size()) return fail(fit_index_out_of_range());
    std::vector<Vec2> fit = spline.fit;
    const Vec2 old = fit[index];
    fit[index] = point;
    // Both copies of a kink move together.
    for (std::size_t i = index + 1; i < fit.size() && coincide(fit[i], old); ++i) fit[i] = point;
    return refit(spline, std::move(fit));
}

EngineResult<Spline> add_fit(const Spline& spline, std::size_t index, bool before, Vec2 point) {
    if (spline.fit.empty()) return fail(no_fit_data());
    if (index >= spline.fit.size()) return fail(fit_index_out_of_range());
    if (spline.fit.size() > kFitLimit - 1) return fail(other(UserText("Too many fit points.")));
    std::vector<Vec2> fit = spline.fit;
    // In A, B, B, C with index 1, before gives place 1 and after gives 1 + 1 + 1 = 3, so the new
    // point does not split the kink.
    const std::size_t at = before ? index : index + 1 + repeats_after(fit, index);
    fit.insert(fit.begin() + static_cast<std::ptrdiff_t>(at), point);
    return refit(spline, std::move(fit));
}

// Makes a corner by doubling a fit point. The pick is first brought onto the curve as q; a fit
// point within kPick of q is doubled in place, otherwise q itself goes in twice. The limit leaves
// room for the two points of the second case.
EngineResult<Spline> kink(const Spline& spline, Vec2 point) {
    if (spline.fit.empty()) return fail(no_fit_data());
    if (spline.fit.size() > kFitLimit - 2) return fail(other(UserText("Too many fit points.")));
    const double t = curves::spline_param_of(spline, point);
    const Vec2 q = spline.eval(t);
    std::vector<Vec2> fit = spline.fit;
    const auto on =
        std::find_if(fit.begin(), fit.end(), [q](Vec2 f) { return (f - q).len() <= kPick; });
    if (on != fit.end()) {
        const std::size_t j = static_cast<std::size_t>(on - fit.begin());
        // A point already doubled is a kink; it only fits again.
        if (!(j + 1 < fit.size() && coincide(fit[j + 1], fit[j])))
            fit.insert(fit.begin() + static_cast<std::ptrdiff_t>(j), fit[j]);
    } else {
        // The list is not empty here, so nearest has a value. That fit point may lie on either
        // side of q: if its parameter is smaller, the insert goes behind it and its copies, else
        // in front of it.
        std::size_t l = *nearest(fit, q);
        if (curves::spline_param_of(spline, fit[l]) < t) l = l + 1 + repeats_after(fit, l);
        const std::size_t count = fit.size();
        // Never before the start or after the end of an open spline.
        // (one after the other: a list of one point leaves no room between)
        l = spline.closed ? std::min(l, count) : std::min(std::max<std::size_t>(l, 1), count - 1);
        fit.insert(fit.begin() + static_cast<std::ptrdiff_t>(l), 2, q);
    }
    return refit(spline, std::move(fit));
}

EngineResult<Spline> tangents(const Spline& spline, std::optional<Vec2> start,
                              std::optional<Vec2> end) {
    if (spline.fit.empty()) return fail(no_fit_data());
    if (spline.closed) return fail(other(UserText("A closed spline has no end tangents.")));
    FitOptions opts = spline.fit_opts;
    opts.start_tangent = start;
    opts.end_tangent = end;
    return Spline::fit_with(spline.fit, false, opts);
}

EngineResult<Spline> tolerance(const Spline& spline, double value) {
    if (spline.fit.empty()) return fail(no_fit_data());
    if (!(value >= 0.0) || !std::isfinite(value))
        return fail(other(UserText("Requires a non-negative fit tolerance.")));
    FitOptions opts = spline.fit_opts;
    opts.tolerance = value == 0.0 ? 0.0 : value; // -0 is kept as 0
    return Spline::fit_with(spline.fit, spline.closed, opts);
}

EngineResult<Spline> elevate(const Spline& spline, std::size_t order) {
    // Order is degree + 1. A cubic asked for order 4 comes back unchanged with its fit data; order
    // 6 raises it to degree 5 and drops that data.
    const std::size_t lowest = spline.degree + 1;
    if (order < lowest || order > kHighestOrder)
        return fail(other("Requires an order between " + std::to_string(lowest) + " and " +
                          std::to_string(kHighestOrder) + "."));
    if (order == lowest) return spline;
    std::optional<Spline> raised = spline.elevated(order - 1);
    if (!raised) return fail(other(UserText("Cannot elevate the order of this spline.")));
    Spline s = without_fit(std::move(*raised));
    s.closed = spline.closed;
    return s;
}

Spline close(const Spline& spline) {
    if (spline.closed) return spline;
    Spline s;
    if (spline.fit.size() >= 2) {
        s = Spline::fit_with(spline.fit, true, spline.fit_opts);
    } else {
        // from_control gets only points and degree, so the old knots and weights do not carry
        // over. The repeated first point is what distinct can later recognise as the seam.
        std::vector<Vec2> control = spline.control;
        if (!control.empty()) control.push_back(control.front());
        s = Spline::from_control(std::move(control), spline.degree);
    }
    s.closed = true;
    return s;
}

Spline spline_open(const Spline& spline) {
    if (!spline.closed) return spline;
    // The closing point that repeats the start goes; the repeated control
    // points of a periodic spline stay.
    const auto trimmed = [](std::vector<Vec2> points) {
        if (points.size() >= 3 && (points.back() - points.front()).len() <= kPick)
            points.pop_back();
        return points;
    };
    if (spline.fit.size() >= 2)
        return Spline::fit_with(trimmed(spline.fit), false, spline.fit_opts);
    Spline s = Spline::from_control(trimmed(spline.control), spline.degree);
    s.closed = false;
    return s;
}

EngineResult<Spline> refit_with(const Spline& spline, std::optional<std::vector<Vec2>> points) {
    std::vector<Vec2> through = points ? std::move(*points) : spline.fit;
    if (through.size() < 2 || through.size() > kFitLimit)
        return fail(other("The spline has no fit data; give `fit` points."));
    return refit(spline, std::move(through));
}

Spline purge(const Spline& spline) {
    return without_fit(spline);
}

zendral_model::LwPolyline spline_to_poly(const Spline& spline,
                                         std::optional<std::size_t> precision) {
    const std::size_t pr = precision ? std::clamp<std::size_t>(*precision, 1, kPrecisionMax) : 10;
    const std::size_t n = spline.control.size();
    const double t0 = spline.degree < spline.knots.size() ? spline.knots[spline.degree] : 0.0;
    const double t1 = n < spline.knots.size() ? spline.knots[n] : 1.0;
    // Precision 10 with 7 control points gives 70 segments and 71 parameters. Neither factor can
    // be 0, so the division below never meets zero.
    const std::size_t segments = std::min<std::size_t>(pr * (n >= 3 ? n : 2), kFitLimit);
    std::vector<double> params;
    params.reserve(segments + 1);
    for (std::size_t i = 0; i <= segments; ++i)
        params.push_back((static_cast<double>(i) * (t1 - t0)) / static_cast<double>(segments) + t0);
    zendral_model::LwPolyline pl;
    pl.vertices.reserve(segments + 1);
    for (const zendral_geom::Vec2& p : spline.eval_each(params))
        pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
    // The last parameter lands on the start again and the closed flag already stands for that last
    // segment, so the extra vertex goes: 71 become 70.
    if (spline.closed && pl.vertices.size() > 2) pl.vertices.pop_back();
    pl.closed = spline.closed;
    return pl;
}

} // namespace zendral_engine::cmd::objectedit::splinedit
