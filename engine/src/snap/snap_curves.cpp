/*
 * Works on curves given as point and derivative callbacks over a parameter interval, sampled at
 * 513 evenly spaced parameters. The midpoint search adds up the chords between samples until half
 * the total is reached, while the condition search bisects the steps in which the condition
 * changes sign. Splines and ellipses differ only in the callbacks they supply, so both searches
 * serve either. The ellipse tangents skip the sampling: they are solved on a unit circle and
 * mapped back.
 */
#include "snap/snap_curves.hpp"

#include <array>
#include <cmath>

namespace zendral_engine::snap::curves {

namespace {

using zendral_geom::kTau;
using zendral_geom::norm_angle;

constexpr int kSteps = 512;
constexpr std::size_t kMaxRoots = 16;

bool finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

double sample_t(const Param& p, int i) {
    return p.t0 + static_cast<double>(i) * (p.t1 - p.t0) / kSteps;
}

} // namespace

double perpendicular(Vec2 d, Vec2 t) {
    return d.x * t.x + d.y * t.y;
}

double tangent(Vec2 d, Vec2 t) {
    return d.x * t.y - d.y * t.x;
}

std::optional<Param> Param::spline(const zendral_geom::Spline& s) {
    const std::size_t p = s.degree, n = s.control.size();
    // A cubic with 4 control points needs 3 + 4 + 1 = 8 knots, and its domain is knots[3] to
    // knots[4].
    if (p < 1 || p >= n || s.knots.size() != p + n + 1) return std::nullopt;
    // Written as a negated comparison so that a NaN knot is refused too.
    for (std::size_t i = 1; i < s.knots.size(); ++i)
        if (!(s.knots[i] >= s.knots[i - 1])) return std::nullopt;
    const double t0 = s.knots[p], t1 = s.knots[n];
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t0 < t1)) return std::nullopt;
    const double h = (t1 - t0) * 1e-7;
    Param out;
    out.t0 = t0;
    out.t1 = t1;
    out.point = [&s](double t) { return s.eval(t); };
    // One-sided at the ends of the domain.
    out.derivative = [&s, h, t0, t1](double t) {
        const double hi = std::min(t + h, t1), lo = std::max(t - h, t0);
        // For a large t the step h can vanish in rounding. The zero vector returned then makes
        // solve drop the point.
        if (!(hi > lo)) return Vec2{};
        return (s.eval(hi) - s.eval(lo)) / (hi - lo);
    };
    return out;
}

Param Param::ellipse(const zendral_geom::Ellipse& e, double t0, double t1) {
    Param out;
    out.t0 = t0;
    out.t1 = t1;
    out.point = [&e](double t) {
        // n is the minor half-axis: a major of (4, 0) with ratio 0.5 gives (0, 2).
        const Vec2 m = e.major, n = Vec2{-m.y, m.x} * e.ratio;
        return e.center + m * std::cos(t) + n * std::sin(t);
    };
    out.derivative = [&e](double t) {
        const Vec2 m = e.major, n = Vec2{-m.y, m.x} * e.ratio;
        return n * std::cos(t) - m * std::sin(t);
    };
    return out;
}

std::optional<Vec2> Param::mid() const {
    std::array<Vec2, kSteps + 1> pts;
    for (int i = 0; i <= kSteps; ++i) pts[static_cast<std::size_t>(i)] = point(sample_t(*this, i));
    std::array<double, kSteps> chord{};
    double total = 0.0;
    for (std::size_t i = 0; i < kSteps; ++i) {
        chord[i] = (pts[i + 1] - pts[i]).len();
        total += chord[i];
    }
    if (!(total > 0.0) || !std::isfinite(total)) return std::nullopt;
    const double half = total / 2.0;
    double run = 0.0;
    for (int i = 0; i < kSteps; ++i) {
        const double c = chord[static_cast<std::size_t>(i)];
        const double before = run;
        run += c;
        // Steps of zero length are passed over, which also keeps the division below defined. With
        // half = 4, before = 3 and c = 2, f is 0.5.
        if (!(c > 0.0) || run < half) continue;
        const double f = (half - before) / c;
        const double ta = sample_t(*this, i), tb = sample_t(*this, i + 1);
        const Vec2 q = point(ta + f * (tb - ta));
        if (!finite(q)) return std::nullopt;
        return q;
    }
    return std::nullopt;
}

std::vector<Vec2> Param::solve(Condition condition, Vec2 p) const {
    std::vector<double> ts(kSteps + 1), fs(kSteps + 1);
    double scale = 0.0;
    for (int i = 0; i <= kSteps; ++i) {
        const auto k = static_cast<std::size_t>(i);
        ts[k] = sample_t(*this, i);
        const Vec2 d = point(ts[k]) - p, g = derivative(ts[k]);
        fs[k] = condition(d, g);
        // Both conditions are bounded by |d|·|g|, so the largest product gives the zero test below
        // a scale that follows the drawing's size.
        const double prod = d.len() * g.len();
        if (!std::isnan(prod) && prod > scale) scale = prod;
    }
    std::vector<Vec2> out;
    if (!(scale > 0.0) || !std::isfinite(scale)) return out;
    bool degenerate = true;
    // With p at the centre of a circle every point is a perpendicular foot, so no single one is
    // reported. A NaN sample counts as not zero.
    for (double f : fs)
        if (!(std::abs(f) <= 1e-12 * scale)) degenerate = false;
    if (degenerate) return out;

    auto value = [&](double t) { return condition(point(t) - p, derivative(t)); };
    for (std::size_t i = 1; i <= kSteps && out.size() < kMaxRoots; ++i) {
        const double fl = fs[i - 1], fr = fs[i];
        if (!std::isfinite(fl) || !std::isfinite(fr)) continue;
        // A zero at a sample belongs to the step that starts there. When the value falls from
        // positive to zero, both this step and the next can report the point, and the duplicate
        // test drops the second.
        if (!(fl == 0.0 || ((fl > 0.0) != (fr > 0.0)))) continue;
        double a = ts[i - 1], b = ts[i], fa = fl;
        std::optional<double> exact;
        if (fl == 0.0) exact = a;
        for (int step = 0; step < 60 && !exact; ++step) {
            const double m = (a + b) / 2.0;
            const double fm = value(m);
            if (fm == 0.0) {
                exact = m;
            } else if ((fm > 0.0) != (fa > 0.0)) {
                b = m;
            } else {
                a = m;
                fa = fm;
            }
        }
        const double t = exact ? *exact : (a + b) / 2.0;
        const Vec2 q = point(t), d = q - p, g = derivative(t);
        // On p itself, or where the derivative vanishes, the condition is zero without a direction
        // to speak of.
        if (!finite(q) || !(d.len() > 1e-12) || !(g.len() > 0.0)) continue;
        // A sign change can also come from a jump in the derivative, as at a kink. Dividing by the
        // lengths leaves a cosine or sine, which has to be nearly zero.
        if (!(std::abs(condition(d, g)) <= 1e-6 * d.len() * g.len())) continue;
        bool dup = false;
        for (const Vec2& r : out)
            if ((r - q).len() <= (d.len() + 1.0) * 1e-9) dup = true;
        if (!dup) out.push_back(q);
    }
    return out;
}

std::optional<Vec2> spline_mid(const zendral_geom::Spline& s) {
    const std::optional<Param> p = Param::spline(s);
    if (!p) return std::nullopt;
    return p->mid();
}

std::optional<Vec2> ellipse_mid(const zendral_geom::Ellipse& e) {
    const double raw = e.end - e.start;
    if (!std::isfinite(raw)) return std::nullopt;
    const double sweep = norm_angle(raw);
    if (sweep <= 1e-9 || std::abs(sweep - kTau) <= 1e-9) return std::nullopt;
    // Adding the sweep to the start keeps t0 < t1 for an arc whose end angle is the smaller
    // number.
    return Param::ellipse(e, e.start, e.start + sweep).mid();
}

std::vector<Vec2> ellipse_tangents(const zendral_geom::Ellipse& e, Vec2 p) {
    const Vec2 m = e.major, n = Vec2{-m.y, m.x} * e.ratio;
    const double lm = m.len(), ln = n.len();
    std::vector<Vec2> out;
    if (!(lm > 0.0) || !std::isfinite(lm) || !(ln > 0.0) || !std::isfinite(ln)) return out;
    const Vec2 rel = p - e.center;
    // An affine map keeps tangency, so p is expressed in units of the two half-axes and the
    // ellipse becomes the unit circle. For half-axes (4, 0) and (0, 2) at the origin, p = (8, 0)
    // becomes (2, 0); the circle is touched at ±60°, which maps back to (2, ±1.732).
    const double u = rel.dot(m) / (lm * lm), v = rel.dot(n) / (ln * ln);
    const std::vector<Vec2> touch = zendral_geom::Circle{{0.0, 0.0}, 1.0}.tangent_points({u, v});
    const double sweep = norm_angle(e.end - e.start);
    for (const Vec2& t : touch) {
        const double th = norm_angle(std::atan2(t.y, t.x));
        const double o = norm_angle(th - e.start);
        // The circle's angle is the ellipse's parameter, so it compares directly with the sweep.
        // The last test accepts an angle that rounding put just before the start.
        if (sweep <= 1e-9 || o <= sweep + 1e-12 || kTau - o < 1e-12)
            out.push_back(e.center + m * std::cos(th) + n * std::sin(th));
    }
    return out;
}

} // namespace zendral_engine::snap::curves
