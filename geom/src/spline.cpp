#include "zendral_geom/spline.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "zendral_base/json_number.hpp"

namespace zendral_geom {

namespace {

// Denominators smaller than this are not divided by.
constexpr double kTiny = 1e-300;

double weight_at(const Spline& s, std::size_t i) {
    return i < s.weights.size() ? s.weights[i] : 1.0;
}

// Knot i, or `fallback` when the array has no such entry.
double knot_or(const std::vector<double>& u, std::size_t i, double fallback) {
    return i < u.size() ? u[i] : fallback;
}

// Reads a knot by a signed index: below 0 reads the first knot, past the end
// reads 0.
double knot_signed(const std::vector<double>& u, std::ptrdiff_t i) {
    if (i < 0) i = 0;
    return static_cast<std::size_t>(i) < u.size() ? u[static_cast<std::size_t>(i)] : 0.0;
}

double clamp_param(double t, double lo, double hi) {
    if (t < lo) t = lo;
    if (t > hi) t = hi;
    return t;
}

// The knot span holding t (already clamped) on a valid spline. Bounded so that
// no knot vector, however odd, can keep it looping.
std::size_t find_span(const Spline& s, double t) {
    const std::size_t n = s.control.size();
    if (t >= s.hi()) {
        // The last span that is not empty: when the end knot is repeated more
        // than degree + 1 times (inserting a knot at the end does that), the
        // last spans have no length and every basis value there is 0.
        std::size_t span = n - 1;
        while (span > s.degree && !(s.knots[span] < s.knots[span + 1])) --span;
        return span;
    }
    std::size_t low = s.degree, high = n, mid = (low + high) / 2;
    for (int step = 0; step < 200; ++step) {
        const double a = knot_or(s.knots, mid, 0.0);
        const double b = knot_or(s.knots, mid + 1, 1.0);
        if (t < a)
            high = mid;
        else if (t >= b)
            low = mid;
        else
            return mid;
        mid = (low + high) / 2;
    }
    return (low + high) / 2;
}

} // namespace

bool Spline::is_valid() const {
    const std::size_t n = control.size();
    if (degree == 0 || degree >= n) return false;
    if (knots.size() != n + degree + 1) return false;
    // Written so that a NaN knot fails the comparison with a neighbour.
    for (std::size_t i = 1; i < knots.size(); ++i)
        if (!(knots[i] >= knots[i - 1])) return false;
    return true;
}

double Spline::lo() const {
    return knot_or(knots, degree, 0.0);
}
double Spline::hi() const {
    return knot_or(knots, control.size(), 1.0);
}

namespace {

// The Cox–de Boor recurrence into n, with left and right as scratch; each
// holds degree + 1 values.
void basis_into(std::size_t span, std::size_t degree, const std::vector<double>& knots, double t,
                double* n, double* left, double* right) {
    const std::ptrdiff_t sp = static_cast<std::ptrdiff_t>(span);
    for (std::size_t j = 0; j <= degree; ++j) n[j] = left[j] = right[j] = 0.0;
    n[0] = 1.0;
    for (std::size_t j = 1; j <= degree; ++j) {
        const std::ptrdiff_t sj = static_cast<std::ptrdiff_t>(j);
        left[j] = t - knot_signed(knots, sp + 1 - sj);
        right[j] = knot_signed(knots, sp + sj) - t;
        double saved = 0.0;
        for (std::size_t r = 0; r < j; ++r) {
            const double d = right[r + 1] + left[j - r];
            const double temp = std::fabs(d) > kTiny ? n[r] / d : 0.0;
            n[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        n[j] = saved;
    }
}

// Degrees up to this are evaluated without allocating: tessellating a curve
// evaluates it thousands of times.
constexpr std::size_t kStackDegree = 31;

} // namespace

namespace spline {

std::vector<double> basis(std::size_t span, std::size_t degree, const std::vector<double>& knots,
                          double t) {
    std::vector<double> n(degree + 1, 0.0), left(degree + 1, 0.0), right(degree + 1, 0.0);
    basis_into(span, degree, knots, t, n.data(), left.data(), right.data());
    return n;
}

} // namespace spline

Vec2 Spline::eval(double t) const {
    if (!is_valid()) return control.empty() ? Vec2{} : control.front();
    return eval_valid(t);
}

std::vector<Vec2> Spline::eval_each(const std::vector<double>& params) const {
    if (!is_valid()) return std::vector<Vec2>(params.size(), control.empty() ? Vec2{} : control.front());
    std::vector<Vec2> out;
    out.reserve(params.size());
    for (double t : params) out.push_back(eval_valid(t));
    return out;
}

Vec2 Spline::eval_valid(double t) const {
    // A NaN parameter passes the clamp and yields a NaN point.
    t = clamp_param(t, lo(), hi());
    const std::size_t n = control.size(), p = degree;
    const std::size_t span = find_span(*this, t);
    std::array<double, kStackDegree + 1> nb, lb, rb;
    std::vector<double> heap;
    const double* b = nb.data();
    if (p <= kStackDegree) {
        basis_into(span, p, knots, t, nb.data(), lb.data(), rb.data());
    } else {
        heap = spline::basis(span, p, knots, t);
        b = heap.data();
    }
    Vec2 a;
    double w = 0.0;
    for (std::size_t i = 0; i <= p; ++i) {
        const std::size_t c = span - p + i;
        if (c >= n) continue;
        const double wc = weight_at(*this, c);
        w += b[i] * wc;
        a += control[c] * (b[i] * wc);
    }
    return std::fabs(w) > kTiny ? a / w : a;
}

Vec2 Spline::derivative(double t) const {
    if (!is_valid()) return {};
    return derivative_valid(t);
}

Vec2 Spline::derivative_valid(double t) const {
    const double l = lo();
    if (!std::isfinite(t)) t = l;
    t = clamp_param(t, l, hi());
    const std::size_t n = control.size(), p = degree;
    const std::size_t span = find_span(*this, t);
    const std::vector<double> b = spline::basis(span, p, knots, t);
    const std::vector<double> m = spline::basis(span, p - 1, knots, t);
    Vec2 a, da;
    double w = 0.0, dw = 0.0;
    for (std::size_t i = 0; i <= p; ++i) {
        const std::size_t c = span - p + i;
        if (c >= n) continue;
        const double wc = weight_at(*this, c);
        double first = 0.0, second = 0.0;
        if (i > 0) {
            const double den = knot_or(knots, span + i, 0.0) - knots[c];
            if (std::fabs(den) > kTiny) first = m[i - 1] / den;
        }
        if (i < p) {
            const double den = knot_or(knots, span + i + 1, 0.0) - knot_or(knots, c + 1, 0.0);
            if (std::fabs(den) > kTiny) second = m[i] / den;
        }
        const double dn = static_cast<double>(p) * (first - second);
        a += control[c] * (b[i] * wc);
        w += b[i] * wc;
        da += control[c] * (dn * wc);
        dw += dn * wc;
    }
    if (std::fabs(w) < kTiny) return {};
    const Vec2 d = (da - (a / w) * dw) / w;
    return d.is_finite() ? d : Vec2{};
}

Vec2 Spline::unit_tangent(double t) const {
    const Vec2 u = derivative(t).unit();
    if (!(u == Vec2{})) return u;
    // The derivative vanishes here (a cusp or a collapsed control point): the
    // chord between two close samples still shows the direction of travel.
    const double l = lo(), h = hi();
    const double step = (h - l) * 1e-6;
    const Vec2 a = eval(std::fmin(t + step, h));
    const Vec2 b = eval(std::fmax(t - step, l));
    return (a - b).unit();
}

namespace {

// The tolerance the sampling works to: at least 1e-9 (which also catches
// NaN).
double usable_tolerance(double tolerance) {
    return tolerance > 1e-9 ? tolerance : 1e-9;
}

// How many pieces tessellate(tolerance) cuts a valid spline into evenly: more
// for a longer control polygon and a finer tolerance, within fixed limits.
std::size_t sample_count(const Spline& s, double tolerance) {
    double len = 0.0;
    for (std::size_t i = 1; i < s.control.size(); ++i) len += s.control[i - 1].dist(s.control[i]);
    double k = std::sqrt(len / usable_tolerance(tolerance));
    if (std::isnan(k)) k = 0.0;
    k = std::clamp(2.0 * k, 8.0, 2000.0);
    return std::min<std::size_t>(s.degree * static_cast<std::size_t>(std::floor(k)), 4000);
}

// A span is cut into at most this many pieces of its own, and a spline into
// at most this many besides its even ones, so that no file can ask for
// samples without end.
constexpr double kMaxSpanPieces = 4000.0;
constexpr double kMaxSpanSamples = 65536.0;

// A bound on |C''| over the knot span [knots[span], knots[span + 1]], from the
// control points the span's piece of the curve blends: those of its first and
// second derivatives, as splines of lower degree, bound them by the convex
// hull property. A rational piece C = A / w is bounded through A = w·(C - m)
// about the middle m of its control points: with w ≥ the smallest weight,
// C' = (A' - w'(C - m)) / w and C'' = (A'' - 2w'C' - w''(C - m)) / w.
// None when the weights are not all positive or the values not finite.
std::optional<double> bend_bound(const Spline& s, std::size_t span) {
    const std::size_t p = s.degree;
    if (p > kStackDegree) return std::nullopt;
    if (p == 1) return 0.0; // straight on the span, weighted or not
    const std::size_t c0 = span - p;
    double wmin = std::numeric_limits<double>::infinity(), wmax = 0.0;
    for (std::size_t c = c0; c <= span; ++c) {
        wmin = std::min(wmin, weight_at(s, c));
        wmax = std::max(wmax, weight_at(s, c));
    }
    if (!(wmin > 0.0)) return std::nullopt;
    // Only a piece of changing weight needs the middle and the reach about
    // it: differences do not see where the points are.
    Vec2 mid;
    double reach = 0.0; // squared until the end, as the maxima below
    if (wmax != wmin) {
        Bounds2 hull;
        for (std::size_t c = c0; c <= span; ++c) hull.add(s.control[c]);
        if (!hull.is_valid()) return std::nullopt;
        mid = (hull.min + hull.max) * 0.5;
        for (std::size_t c = c0; c <= span; ++c) {
            const Vec2 d = s.control[c] - mid;
            reach = std::max(reach, d.x * d.x + d.y * d.y);
        }
    }
    // The homogeneous control points (w·(P - m), w), then their first and
    // second differences over the knots.
    std::array<Vec2, kStackDegree + 1> a;
    std::array<double, kStackDegree + 1> w;
    for (std::size_t k = 0; k <= p; ++k) {
        w[k] = weight_at(s, c0 + k);
        a[k] = (s.control[c0 + k] - mid) * w[k];
    }
    double d1 = 0.0, w1 = 0.0, d2 = 0.0, w2 = 0.0;
    for (std::size_t level = 1; level <= 2; ++level) {
        const std::size_t q = p + 1 - level; // the derivative's degree + 1
        for (std::size_t k = 0; k + level <= p; ++k) {
            const std::size_t c = c0 + k;
            const double den = s.knots[c + p + 1] - s.knots[c + level];
            if (!(den > 0.0)) return std::nullopt;
            const double f = static_cast<double>(q) / den;
            a[k] = (a[k + 1] - a[k]) * f;
            w[k] = (w[k + 1] - w[k]) * f;
            double& da = level == 1 ? d1 : d2;
            double& dw = level == 1 ? w1 : w2;
            da = std::max(da, a[k].x * a[k].x + a[k].y * a[k].y);
            dw = std::max(dw, std::fabs(w[k]));
        }
    }
    if (w1 == 0.0 && w2 == 0.0) {
        // One weight over the span: C'' is a blend of the second differences
        // over that weight.
        const double bound = std::sqrt(d2) / wmin;
        if (!std::isfinite(bound)) return std::nullopt;
        return bound;
    }
    reach = std::sqrt(reach);
    d1 = std::sqrt(d1);
    d2 = std::sqrt(d2);
    const double first = (d1 + w1 * reach) / wmin;
    const double bound = (d2 + 2.0 * w1 * first + w2 * reach) / wmin;
    if (!std::isfinite(bound)) return std::nullopt;
    return bound;
}

// The parameters tessellate samples besides its `count` + 1 even ones, so
// that each knot span is sampled to the tolerance, its knots included: a
// chord between samples of one span strays from the curve by at most
// (its parameter width)² · |C''| / 8. A span whose even samples are closer
// than that asks gets only its first knot (no chord then runs across a knot,
// where the curve may turn a corner); any other is cut into pieces of its
// own that are, and a span that fewer than two even samples fall in (one far
// narrower than the step between them, where a file may hold a whole spike
// of the curve) into at least max(4, 2·degree) whatever its bound says.
// Sorted, without repeats and without the even samples' own parameters.
std::vector<double> span_params(const Spline& s, std::size_t count, double tolerance) {
    std::vector<double> out;
    const double l = s.lo(), h = s.hi();
    if (!(h > l) || !std::isfinite(h - l)) return out;
    const double tol = usable_tolerance(tolerance);
    // As tessellate computes them, bit for bit.
    const auto even = [&](std::size_t i) {
        return l + static_cast<double>(i) * (h - l) / static_cast<double>(count);
    };
    const double step = (h - l) / static_cast<double>(count);
    const double narrow = static_cast<double>(std::max<std::size_t>(4, 2 * s.degree));

    // Each span's pieces: 1 where the even samples do (its knot alone).
    struct Span {
        double a, b, pieces;
    };
    std::vector<Span> spans;
    double total = 0.0;
    for (std::size_t k = s.degree; k + 1 < s.knots.size() && k < s.control.size(); ++k) {
        const double a = std::max(s.knots[k], l), b = std::min(s.knots[k + 1], h);
        if (!(b > a)) continue;
        // The even samples in [a, b): from the first at or after a to the
        // last before b.
        const double first = std::ceil((a - l) / step), end = std::ceil((b - l) / step);
        double pieces = end - first >= 2.0 ? 1.0 : narrow;
        // Where the even steps would stray further than the tolerance, the
        // span takes pieces short enough.
        const std::optional<double> bend = bend_bound(s, k);
        if (bend && step * step * *bend > 8.0 * tol) {
            const double want = std::ceil((b - a) * std::sqrt(*bend / (8.0 * tol)));
            pieces = std::max(pieces, std::min(want, kMaxSpanPieces));
        }
        spans.push_back({a, b, pieces});
        if (pieces > 1.0) total += pieces;
    }
    // Past the budget every cut span gets its share of it, the narrow ones
    // no fewer than their minimum.
    const double share = total > kMaxSpanSamples ? kMaxSpanSamples / total : 1.0;
    for (const Span& sp : spans) {
        double pieces = sp.pieces;
        if (pieces > 1.0 && share < 1.0)
            pieces = std::max(std::floor(pieces * share), std::min(pieces, narrow));
        const std::size_t n = static_cast<std::size_t>(pieces);
        for (std::size_t j = 0; j < n; ++j) {
            const double t = sp.a + (sp.b - sp.a) * static_cast<double>(j) / pieces;
            const double nearest = std::round((t - l) / step);
            if (nearest >= 0.0 && nearest <= static_cast<double>(count) &&
                even(static_cast<std::size_t>(nearest)) == t)
                continue;
            if (out.empty() || out.back() < t) out.push_back(t);
        }
    }
    return out;
}

} // namespace

std::vector<Vec2> Spline::tessellate(double tolerance) const {
    if (!is_valid()) return control;
    const std::size_t count = sample_count(*this, tolerance);
    const double l = lo(), h = hi();
    const std::vector<double> extra = span_params(*this, count, tolerance);
    std::vector<Vec2> out;
    out.reserve(count + 1 + extra.size());
    std::size_t x = 0;
    for (std::size_t i = 0; i <= count; ++i) {
        const double t = l + static_cast<double>(i) * (h - l) / static_cast<double>(count);
        for (; x < extra.size() && extra[x] < t; ++x) out.push_back(eval_valid(extra[x]));
        out.push_back(eval_valid(t));
    }
    for (; x < extra.size(); ++x) out.push_back(eval_valid(extra[x]));
    return out;
}

namespace {

// Knot vectors whose values dwarf their shortest span by more than this have
// their basis values rounded too coarsely for the bounds below to hold.
constexpr double kMaxKnotRatio = 1e6;
// Every sample evaluated is rounded by far less than this share of the
// largest coordinate of its span's control points.
constexpr double kRounding = 1e-7;
// Samples taken at first along each span: one in this many.
constexpr std::size_t kStride = 128;

// What bounds the samples of one knot span.
struct SpanRun {
    std::size_t first = 0, last = 0; // sample indices, inclusive
    Bounds2 hull;                    // of the span's control points
    double margin = 0.0;             // for rounding, in coordinates
    // Bounds of |x''| and |y''| on the span; absent when not known.
    std::optional<Vec2> bend;
};

} // namespace

Bounds2 Spline::tessellation_bounds(double tolerance, std::size_t* evaluated) const {
    if (!is_valid()) return Bounds2::from_points(control);
    const std::size_t count = sample_count(*this, tolerance);
    const double l = lo(), h = hi();
    const auto param = [&](std::size_t i) {
        return l + static_cast<double>(i) * (h - l) / static_cast<double>(count);
    };
    const auto whole = [&] {
        Bounds2 b;
        for (const Vec2& q : tessellate(tolerance)) b.add(q);
        if (evaluated) *evaluated += count + 1 + span_params(*this, count, tolerance).size();
        return b;
    };

    // What the reasoning needs: finite values, positive weights, and knots
    // whose spans the evaluation resolves well.
    const std::size_t n = control.size(), p = degree;
    if (p > kStackDegree || !std::isfinite(l) || !std::isfinite(h) || !(h > l)) return whole();
    bool rational = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 c = control[i];
        if (!(std::fabs(c.x) < 1e150 && std::fabs(c.y) < 1e150)) return whole();
        const double w = weight_at(*this, i);
        if (!(w > 0.0 && w < 1e150)) return whole();
        rational = rational || w != 1.0;
    }
    double reach = 0.0, shortest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < knots.size(); ++i) {
        if (!std::isfinite(knots[i])) return whole();
        reach = std::max(reach, std::fabs(knots[i]));
        if (i > 0 && knots[i] > knots[i - 1])
            shortest = std::min(shortest, knots[i] - knots[i - 1]);
    }
    if (!(reach <= shortest * kMaxKnotRatio)) return whole();

    const auto span_of = [&](std::size_t i) {
        return find_span(*this, clamp_param(param(i), l, h));
    };
    std::vector<SpanRun> runs;
    for (std::size_t i = 0; i <= count;) {
        const std::size_t s = span_of(i);
        // The run's end, guessed from where the span ends and then checked:
        // spans never decrease along the samples.
        std::size_t e = i;
        const double guess = (knots[s + 1] - l) / (h - l) * static_cast<double>(count);
        if (guess >= static_cast<double>(count))
            e = count;
        else if (guess > static_cast<double>(i))
            e = static_cast<std::size_t>(guess);
        while (e > i && span_of(e) != s) --e;
        while (e < count && span_of(e + 1) == s) ++e;

        SpanRun run;
        run.first = i;
        run.last = e;
        double size = 0.0;
        for (std::size_t c = s - p; c <= s; ++c) {
            run.hull.add(control[c]);
            size = std::max({size, std::fabs(control[c].x), std::fabs(control[c].y)});
        }
        run.margin = kRounding * size + 1e-300;
        if (!rational) {
            // On the span the curve is a polynomial whose second derivative
            // is a blend of these points (its control points as a spline of
            // degree p - 2), so it is bounded by their largest coordinates.
            Vec2 bend;
            if (p >= 2) {
                std::array<Vec2, kStackDegree + 1> q;
                bool ok = true;
                for (std::size_t k = 0; k < p && ok; ++k) {
                    const std::size_t c = s - p + k;
                    const double den = knots[c + p + 1] - knots[c + 1];
                    ok = den > 0.0;
                    if (ok) q[k] = (control[c + 1] - control[c]) * (static_cast<double>(p) / den);
                }
                for (std::size_t k = 0; k + 1 < p && ok; ++k) {
                    const std::size_t c = s - p + k;
                    const double den = knots[c + p + 1] - knots[c + 2];
                    ok = den > 0.0;
                    const Vec2 r = (q[k + 1] - q[k]) * (static_cast<double>(p - 1) / den);
                    bend.x = std::max(bend.x, std::fabs(r.x));
                    bend.y = std::max(bend.y, std::fabs(r.y));
                }
                if (ok) run.bend = bend;
            } else {
                run.bend = bend; // straight on the span
            }
        }
        runs.push_back(run);
        i = e + 1;
    }

    // Every sample evaluated, with its index, so that the box is merged in the
    // order tessellate gives (which of two equal extremes, 0 and -0, comes
    // first decides the box's sign).
    std::vector<std::pair<std::size_t, Vec2>> taken;
    Bounds2 box;
    const auto take = [&](std::size_t i) {
        const Vec2 q = eval_valid(param(i));
        taken.emplace_back(i, q);
        box.add(q);
        return q;
    };
    // Whether every value within `lo`..`hi` lies strictly inside the box.
    const auto inside = [&](Vec2 lo, Vec2 hi) {
        return lo.x > box.min.x && lo.y > box.min.y && hi.x < box.max.x && hi.y < box.max.y;
    };

    std::vector<std::vector<std::pair<std::size_t, Vec2>>> coarse(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const SpanRun& run = runs[r];
        for (std::size_t i = run.first; i <= run.last; i += kStride)
            coarse[r].emplace_back(i, take(i));
        if (coarse[r].back().first != run.last) coarse[r].emplace_back(run.last, take(run.last));
    }

    // The samples strictly between a and b, when they may reach past the box:
    // within the chord's box widened by the bend over the gap, the rounding
    // margin on top.
    const auto gap = [&](auto& self, const SpanRun& run, std::size_t a, Vec2 pa, std::size_t b,
                         Vec2 pb) -> void {
        if (b - a < 2) return;
        const double g = param(b) - param(a);
        const Vec2 widen = *run.bend * (g * g / 8.0) + Vec2{run.margin, run.margin};
        const Vec2 lo{std::min(pa.x, pb.x) - widen.x, std::min(pa.y, pb.y) - widen.y};
        const Vec2 hi{std::max(pa.x, pb.x) + widen.x, std::max(pa.y, pb.y) + widen.y};
        if (inside(lo, hi)) return;
        const std::size_t m = a + (b - a) / 2;
        const Vec2 pm = take(m);
        self(self, run, a, pa, m, pm);
        self(self, run, m, pm, b, pb);
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const SpanRun& run = runs[r];
        const Vec2 pad{run.margin, run.margin};
        // The curve on a span keeps within the hull of the span's control points.
        if (inside(run.hull.min - pad, run.hull.max + pad)) continue;
        const auto& at = coarse[r];
        for (std::size_t k = 0; k + 1 < at.size(); ++k) {
            if (run.bend) {
                gap(gap, run, at[k].first, at[k].second, at[k + 1].first, at[k + 1].second);
            } else {
                for (std::size_t i = at[k].first + 1; i < at[k + 1].first; ++i) take(i);
            }
        }
    }

    if (evaluated) *evaluated += taken.size();
    std::sort(taken.begin(), taken.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // The samples of the spans' own, merged in where tessellate puts them.
    // One on a span whose control points' hull lies strictly inside the box
    // of the samples taken cannot move the box and is not evaluated.
    const std::vector<double> extra = span_params(*this, count, tolerance);
    std::size_t hull_span = knots.size();
    bool hull_inside = false;
    const auto beyond = [&](double t) {
        const std::size_t sp = find_span(*this, clamp_param(t, l, h));
        if (sp != hull_span) {
            hull_span = sp;
            Bounds2 hull;
            double size = 0.0;
            for (std::size_t c = sp - p; c <= sp; ++c) {
                hull.add(control[c]);
                size = std::max({size, std::fabs(control[c].x), std::fabs(control[c].y)});
            }
            const Vec2 pad{kRounding * size + 1e-300, kRounding * size + 1e-300};
            hull_inside = inside(hull.min - pad, hull.max + pad);
        }
        return !hull_inside;
    };
    Bounds2 out;
    std::size_t x = 0;
    const auto add_extra = [&](double t) {
        if (!beyond(t)) return;
        if (evaluated) ++*evaluated;
        out.add(eval_valid(t));
    };
    for (const auto& [i, q] : taken) {
        const double t = param(i);
        for (; x < extra.size() && extra[x] < t; ++x) add_extra(extra[x]);
        out.add(q);
    }
    for (; x < extra.size(); ++x) add_extra(extra[x]);
    return out;
}

Spline Spline::from_control(std::vector<Vec2> points, std::size_t degree) {
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(points.size());
    const std::size_t cap = static_cast<std::size_t>(std::max<std::ptrdiff_t>(n - 1, 1));
    const std::size_t p = degree == 0 ? 1 : std::min(degree, cap);
    const std::ptrdiff_t inner = n - static_cast<std::ptrdiff_t>(p); // interior knots + 1
    Spline s;
    s.degree = p;
    s.knots.assign(p + 1, 0.0);
    for (std::ptrdiff_t j = 1; j < inner; ++j)
        s.knots.push_back(static_cast<double>(j) / static_cast<double>(inner));
    s.knots.insert(s.knots.end(), p + 1, 1.0);
    s.control = std::move(points);
    return s;
}

Spline Spline::from_line(std::size_t degree, Vec2 a, Vec2 b) {
    const std::size_t d = std::clamp<std::size_t>(degree, 1, 25);
    Spline s;
    s.degree = d;
    for (std::size_t i = 0; i <= d; ++i)
        s.control.push_back(a + (b - a) * (static_cast<double>(i) / static_cast<double>(d)));
    // The parameter is the distance from a, so lengths and parameters agree.
    const double len = (b - a).len();
    const double e = len > 1e-12 && std::isfinite(len) ? len : 1.0;
    s.knots.assign(d + 1, 0.0);
    s.knots.insert(s.knots.end(), d + 1, e);
    return s;
}

std::optional<Spline> Spline::from_conic_arc(Vec2 centre, Vec2 u, Vec2 v, double start,
                                             double sweep) {
    if (!std::isfinite(start) || !std::isfinite(sweep) || !centre.is_finite() || !u.is_finite() ||
        !v.is_finite())
        return std::nullopt;
    if (std::fabs(sweep) > 6.283185308179586 || std::fabs(sweep) < 1e-12) return std::nullopt;
    if (std::fabs(u.x * v.y - u.y * v.x) < kTiny) return std::nullopt;

    const double pieces = std::clamp(std::ceil(std::fabs(sweep) / (kPi / 2.0) - 1e-9), 1.0, 4.0);
    const std::size_t m = static_cast<std::size_t>(pieces);
    const double step = sweep / pieces;
    const double half = step / 2.0;
    const double wm = std::cos(half);
    auto at = [&](double th) { return centre + u * std::cos(th) + v * std::sin(th); };

    Spline s;
    s.degree = 2;
    s.control.push_back(at(start));
    s.weights.push_back(1.0);
    for (std::size_t i = 0; i < m; ++i) {
        const double th = start + static_cast<double>(i) * step;
        const Vec2 off = u * std::cos(th + half) + v * std::sin(th + half);
        s.control.push_back(wm == 0.0 ? centre : centre + off / wm);
        s.weights.push_back(wm);
        s.control.push_back(at(th + step));
        s.weights.push_back(1.0);
    }
    // Each piece is given its approximate length, so that for a circle the
    // parameter is the arc length.
    const double piece_len = std::max(0.5 * (u.len() + v.len()) * std::fabs(step), 1e-9);
    std::vector<double> breaks;
    for (std::size_t i = 0; i <= m; ++i) breaks.push_back(static_cast<double>(i) * piece_len);
    s.knots = nurbs::bezier_knots(breaks, 2);
    if (!s.is_valid()) return std::nullopt;
    return s;
}

Spline Spline::from_homogeneous(std::size_t degree, std::vector<double> knots,
                                const std::vector<HPoint>& points, bool rational) {
    Spline s;
    s.degree = degree;
    s.knots = std::move(knots);
    s.control.reserve(points.size());
    for (const auto& [q, w] : points) {
        s.control.push_back(std::fabs(w) > kTiny ? q / w : q);
        if (rational) s.weights.push_back(w);
    }
    return s;
}

std::vector<HPoint> Spline::homogeneous() const {
    std::vector<HPoint> out;
    out.reserve(control.size());
    for (std::size_t i = 0; i < control.size(); ++i) {
        const double w = weight_at(*this, i);
        out.emplace_back(control[i] * w, w);
    }
    return out;
}

namespace {

void append_numbers(std::string& out, const std::vector<double>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        zendral_base::append_json_number(out, values[i]);
    }
    out += ']';
}

void append_points(std::string& out, const std::vector<Vec2>& points) {
    out += '[';
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i) out += ',';
        append_json(out, points[i]);
    }
    out += ']';
}

nlohmann::json numbers_value(const std::vector<double>& values) {
    nlohmann::json a = nlohmann::json::array();
    for (double v : values)
        a.push_back(std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr));
    return a;
}

nlohmann::json points_value(const std::vector<Vec2>& points) {
    nlohmann::json a = nlohmann::json::array();
    for (Vec2 p : points) a.push_back(to_json_value(p));
    return a;
}

} // namespace

void append_json(std::string& out, const Spline& s) {
    out += "{\"type\":\"spline\",\"degree\":";
    out += std::to_string(s.degree);
    out += ",\"knots\":";
    append_numbers(out, s.knots);
    out += ",\"control\":";
    append_points(out, s.control);
    out += ",\"weights\":";
    append_numbers(out, s.weights);
    out += ",\"fit\":";
    append_points(out, s.fit);
    out += ",\"closed\":";
    out += s.closed ? "true" : "false";
    out += ",\"fit_opts\":";
    append_json(out, s.fit_opts);
    out += '}';
}

nlohmann::json to_json_value(const Spline& s) {
    nlohmann::json j = nlohmann::json::object();
    j["type"] = "spline";
    j["degree"] = s.degree;
    j["knots"] = numbers_value(s.knots);
    j["control"] = points_value(s.control);
    j["weights"] = numbers_value(s.weights);
    j["fit"] = points_value(s.fit);
    j["closed"] = s.closed;
    j["fit_opts"] = to_json_value(s.fit_opts);
    return j;
}

} // namespace zendral_geom
