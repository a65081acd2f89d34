// The curve a fit-point drag shows. Moving one fit point of an interpolating
// spline changes the whole curve in principle, but the change dies away
// quickly: each fit point further along carries roughly a quarter of the
// change of the one before it. So the preview of an open spline fits again
// only the fit points within reach of the moved one, with the window's ends
// held to the present curve's directions there, and the rest of the curve
// stays as it is drawn.
// A move then costs the same on a spline of a thousand fit points as on one
// of fifty; the edit itself (`move_fit`) still fits the whole spline again.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "cmd/objectedit/splinedit_machine.hpp"
#include "zendral_geom/spline_fit.hpp"

namespace zendral_engine::cmd::objectedit::splinedit {

using zendral_geom::Spline;
using zendral_geom::Vec2;

namespace {

// Fit points on each side of the moved one that are fitted again; after
// twelve of them the curve's change is below a millionth of the move.
constexpr std::size_t kReach = 12;
// Up to this many fit points the whole spline is fitted again.
constexpr std::size_t kWhole = 4 * kReach;
// Points this close coincide (a kink's second copy).
constexpr double kSame = 1e-12;

// The direction of the present curve at fit point j: its derivative there
// when the fit point sits at the parameter its spacing gives (a spline this
// program fitted), else the direction from the point before to the point
// after.
Vec2 direction_at(const Spline& s, const std::vector<double>& params, std::size_t j) {
    const std::size_t n = s.fit.size();
    if (j < params.size() && s.is_valid()) {
        const double t = s.lo() + params[j] * (s.hi() - s.lo());
        const Vec2 at = s.eval(t);
        const double scale = std::max({1.0, std::abs(at.x), std::abs(at.y)});
        if (at.dist(s.fit[j]) <= 1e-9 * scale) {
            const Vec2 d = s.derivative(t);
            if (d.len() > kSame) return d.unit();
        }
    }
    const std::size_t after = std::min(j + 1, n - 1);
    const std::size_t before = j > 0 ? j - 1 : 0;
    Vec2 d = s.fit[after] - s.fit[before];
    if (d.len() <= kSame) d = s.fit[after] - s.fit[j];
    return d.len() > kSame ? d.unit() : Vec2{1.0, 0.0};
}

} // namespace

std::optional<Spline> fit_drag_curve(const Spline& spline, std::size_t index, Vec2 to) {
    const std::size_t n = spline.fit.size();
    if (index >= n) return std::nullopt;

    // The moved point and the second copy of a kink there, as `move_fit` moves them.
    const Vec2 old = spline.fit[index];
    std::size_t last = index;
    while (last + 1 < n && spline.fit[last + 1].dist(old) <= kSame) ++last;

    // A closed spline is fitted as one periodic curve whose knots sit at the
    // fit points' own parameters, unlike the open fit of a window, which
    // would bend differently near the moved point: it is fitted again whole.
    if (n <= kWhole || spline.closed) {
        std::vector<Vec2> points = spline.fit;
        for (std::size_t i = index; i <= last; ++i) points[i] = to;
        return Spline::fit_with(points, spline.closed, spline.fit_opts);
    }

    // The window: kReach fit points before the moved one and after its last
    // copy, held inside the spline.
    const std::size_t lo = index >= kReach ? index - kReach : 0;
    const std::size_t hi = std::min(n - 1, last + kReach);
    std::vector<Vec2> points(spline.fit.begin() + static_cast<std::ptrdiff_t>(lo),
                             spline.fit.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
    for (std::size_t i = index; i <= last; ++i) points[i - lo] = to;

    const std::vector<double> params =
        zendral_geom::spline_fit::params(spline.fit, spline.fit_opts.knots, false);
    zendral_geom::FitOptions options = spline.fit_opts;
    if (lo > 0) options.start_tangent = direction_at(spline, params, lo);
    if (hi < n - 1) options.end_tangent = direction_at(spline, params, hi);
    return Spline::fit_with(points, false, options);
}

} // namespace zendral_engine::cmd::objectedit::splinedit
