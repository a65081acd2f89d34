// Degree elevation, joining and extension, all through Bézier decomposition.
#include <algorithm>
#include <cmath>

#include "zendral_geom/spline.hpp"

namespace zendral_geom {

namespace {

constexpr double kTiny = 1e-300;
constexpr double kKnotEps = 1e-12;

// The distinct knot values strictly inside the domain: where the Bézier
// pieces meet.
std::vector<double> interior_breaks(const Spline& s) {
    const double lo = s.lo(), hi = s.hi();
    std::vector<double> breaks;
    for (double k : s.knots) {
        if (!(k > lo + kKnotEps && k < hi - kKnotEps)) continue;
        if (!breaks.empty() && std::fabs(k - breaks.back()) < kKnotEps) continue;
        breaks.push_back(k);
    }
    return breaks;
}

// How many knots coincide with t, found around its place in the sorted array.
std::size_t multiplicity(const std::vector<double>& knots, double t) {
    auto it = std::lower_bound(knots.begin(), knots.end(), t - kKnotEps);
    std::size_t m = 0;
    for (; it != knots.end() && *it < t + kKnotEps; ++it)
        if (std::fabs(*it - t) < kKnotEps) ++m;
    return m;
}

// One Boehm insertion of t on a homogeneous net, in place, by the same rule
// as Spline::insert_knot. Working on the net itself spares the copy of the
// whole spline that each public insertion makes.
void insert_in_place(std::vector<double>& u, std::vector<HPoint>& net, std::size_t p, double t) {
    const std::size_t n = net.size();
    t = std::min(std::max(t, u[p]), u[n]);
    // The largest j in [p, n) with u[j] <= t, or p.
    const auto after = std::upper_bound(u.begin() + static_cast<std::ptrdiff_t>(p),
                                        u.begin() + static_cast<std::ptrdiff_t>(n), t);
    const std::size_t k = std::max(p, static_cast<std::size_t>(after - u.begin()) - 1);
    std::vector<HPoint> blended;
    for (std::size_t i = std::max<std::size_t>(k + 1, p + 1) - p; i <= k; ++i) {
        const double den = u[i + p] - u[i];
        const double alpha = std::fabs(den) < kTiny ? 0.0 : (t - u[i]) / den;
        blended.emplace_back(net[i].first * alpha + net[i - 1].first * (1.0 - alpha),
                             net[i].second * alpha + net[i - 1].second * (1.0 - alpha));
    }
    const HPoint shifted = net[k - 1];
    net.insert(net.begin() + static_cast<std::ptrdiff_t>(k), shifted);
    std::copy(blended.begin(), blended.end(),
              net.begin() + static_cast<std::ptrdiff_t>(k + 1 - blended.size()));
    u.insert(u.begin() + static_cast<std::ptrdiff_t>(k + 1), t);
}

// Splits the homogeneous net into `pieces` runs of degree + 1 points that
// share their end points.
std::optional<std::vector<std::vector<HPoint>>> pieces_of(const std::vector<HPoint>& h,
                                                          std::size_t p, std::size_t pieces) {
    if (h.size() != pieces * p + 1) return std::nullopt;
    std::vector<std::vector<HPoint>> out;
    out.reserve(pieces);
    for (std::size_t i = 0; i < pieces; ++i) {
        const auto first = h.begin() + static_cast<std::ptrdiff_t>(i * p);
        out.emplace_back(first, first + static_cast<std::ptrdiff_t>(p + 1));
    }
    return out;
}

double polygon_length(const std::vector<Vec2>& pts) {
    double len = 0.0;
    for (std::size_t i = 1; i < pts.size(); ++i) len += pts[i - 1].dist(pts[i]);
    return len;
}

double knot_or(const std::vector<double>& u, std::size_t i, double fallback) {
    return i < u.size() ? u[i] : fallback;
}

Vec2 cartesian(const HPoint& h) {
    return std::fabs(h.second) > kTiny ? h.first / h.second : h.first;
}

} // namespace

std::optional<std::vector<std::vector<HPoint>>> Spline::bezier_pieces() const {
    if (!is_valid()) return std::nullopt;
    return pieces_of(homogeneous(), degree, interior_breaks(*this).size() + 1);
}

std::optional<Spline> Spline::elevated(std::size_t target) const {
    if (!is_valid() || target >= 26 || target < degree) return std::nullopt;
    if (target == degree) return clamped();
    std::optional<Spline> c = clamped();
    if (!c) return std::nullopt;
    Spline s = std::move(*c);
    const std::size_t p = s.degree;
    const double lo = s.lo(), hi = s.hi();
    const std::vector<double> breaks = interior_breaks(s);
    const std::size_t pieces = breaks.size() + 1;
    if (pieces * p >= 10000) return std::nullopt;

    // Raise every interior knot to multiplicity p: the net becomes a chain of
    // Bézier pieces.
    std::vector<double> u = s.knots;
    std::vector<HPoint> h = s.homogeneous();
    for (double b : breaks) {
        for (int i = 0; i < 26 && multiplicity(u, b) < p; ++i) {
            if (h.size() >= 50000) return std::nullopt; // the limit of a single insertion
            insert_in_place(u, h, p, b);
        }
    }
    auto bez = pieces_of(h, p, pieces);
    if (!bez) return std::nullopt;

    std::vector<HPoint> net;
    net.reserve(pieces * target + 1);
    for (std::size_t i = 0; i < bez->size(); ++i) {
        std::vector<HPoint> piece = (*bez)[i];
        while (piece.size() < target + 1) piece = nurbs::elevate_bezier(piece);
        // Neighbouring pieces share an end point.
        net.insert(net.end(), piece.begin() + (i == 0 ? 0 : 1), piece.end());
    }
    std::vector<double> all_breaks{lo};
    all_breaks.insert(all_breaks.end(), breaks.begin(), breaks.end());
    all_breaks.push_back(hi);

    Spline out =
        from_homogeneous(target, nurbs::bezier_knots(all_breaks, target), net, !weights.empty());
    out.closed = closed;
    if (!out.is_valid()) return std::nullopt;
    return out;
}

std::optional<Spline> Spline::joined(const Spline& first, const Spline& second) {
    const std::size_t d = std::max(first.degree, second.degree);
    const std::optional<Spline> a = first.elevated(d);
    const std::optional<Spline> b = second.elevated(d);
    if (!a || !b) return std::nullopt;
    std::vector<HPoint> ha = a->homogeneous();
    const std::vector<HPoint> hb = b->homogeneous();
    if (ha.empty() || hb.empty() || ha.size() + hb.size() > 20000) return std::nullopt;

    // The second net is rescaled so that its weights continue the first's.
    const double ratio =
        std::fabs(hb.front().second) < kTiny ? 1.0 : ha.back().second / hb.front().second;
    if (!(std::isfinite(ratio) && ratio > 0.0)) return std::nullopt;

    // The second curve keeps the first one's parameter speed per unit of
    // control-polygon length.
    const std::size_t na = a->control.size(), nb = b->control.size();
    const double t0a = knot_or(a->knots, d, 0.0), t1a = knot_or(a->knots, na, 1.0);
    const double t0b = knot_or(b->knots, d, 0.0), t1b = knot_or(b->knots, nb, 1.0);
    const double la = polygon_length(a->control), lb = polygon_length(b->control);
    const double q = ((t1a - t0a) / std::max(la, 1e-9)) * lb;
    const double scale = q > 1e-12 && std::isfinite(q) && t1b - t0b > kTiny ? q / (t1b - t0b) : 1.0;

    std::vector<double> knots(a->knots.begin(), a->knots.end() - 1);
    for (std::size_t i = d + 1; i < b->knots.size(); ++i)
        knots.push_back((b->knots[i] - t0b) * scale + t1a);

    const double wa = ha.back().second;
    ha.back() = {cartesian(ha.back()).mid(cartesian(hb.front())) * wa, wa};
    for (std::size_t i = 1; i < hb.size(); ++i)
        ha.emplace_back(hb[i].first * ratio, hb[i].second * ratio);

    Spline out =
        from_homogeneous(d, std::move(knots), ha, !a->weights.empty() || !b->weights.empty());
    if (!out.is_valid()) return std::nullopt;
    for (Vec2 p : out.control)
        if (!p.is_finite()) return std::nullopt;
    return out;
}

std::optional<Spline> Spline::extended(bool at_end, double distance) const {
    if (!std::isfinite(distance) || !(distance > 0.0) || closed) return std::nullopt;
    const std::optional<Spline> s = clamped();
    if (!s) return std::nullopt;
    const double t = at_end ? s->hi() : s->lo();
    const Vec2 p = s->eval(t);
    const Vec2 tangent = at_end ? s->unit_tangent(t) : -s->unit_tangent(t);
    if (tangent == Vec2{}) return std::nullopt;
    const Vec2 q = p + tangent * distance;
    if (at_end) return joined(*s, from_line(s->degree, p, q));
    return joined(from_line(s->degree, q, p), *s);
}

} // namespace zendral_geom
