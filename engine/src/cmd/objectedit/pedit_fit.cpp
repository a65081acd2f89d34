// The two curve fits of PEDIT: arcs through the vertices, and straight
// pieces sampled from a B-spline the vertices steer.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "zendral_engine/cmd/objectedit/pedit.hpp"
#include "zendral_geom/spline.hpp"

namespace zendral_engine::cmd::objectedit {

using zendral_geom::PolyVertex;
using zendral_geom::Vec2;

namespace {

// The vertex count above which no more samples are taken per span, and the
// most intervals a spline fit makes.
constexpr std::size_t kMaxSamples = 20000;

// A bulge of 0 is a straight segment, so a calculation that breaks down gives a line in place of a
// NaN in the drawing.
double finite_or_zero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

// Replaces each segment by two arcs that meet smoothly at a joint and follow the chosen direction
// at each end. An open run of 4 vertices has 3 segments and gives 7 vertices; a closed one gives
// 8.
std::vector<PolyVertex> fit_vertices(std::span<const PolyVertex> vertices, bool closed,
                                     std::span<const std::optional<Vec2>> tangents) {
    const std::size_t n = vertices.size();
    if (n == 0) return {};
    if (n <= 2) {
        std::vector<PolyVertex> out(vertices.begin(), vertices.end());
        for (PolyVertex& v : out) v.bulge = 0.0;
        return out;
    }
    // Indices wrap round, so i + n - 1 means the previous vertex without an unsigned index falling
    // below zero.
    auto P = [&](std::size_t i) { return vertices[i % n].p; };
    // The direction through a vertex from its neighbours (interior vertices
    // only on an open polyline).
    auto natural = [&](std::size_t i) {
        const Vec2 t = (P(i + 1) - P(i + n - 1)).unit();
        return t == Vec2{} ? Vec2{1.0, 0.0} : t;
    };
    // An open end takes its neighbour's direction reflected across the end chord.
    auto reflected = [](Vec2 neighbour, Vec2 chord) {
        // An arc leaves and meets its chord at equal angles, so the mirrored direction suits a
        // single arc. Neighbour (1, 0) and chord (0.6, 0.8) give (-0.28, 0.96).
        const Vec2 r = chord * (2.0 * neighbour.dot(chord)) - neighbour;
        const double len = r.len();
        return len < 1e-12 ? chord : r / len;
    };
    std::vector<Vec2> T(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i < tangents.size() && tangents[i]) {
            T[i] = *tangents[i];
        } else if (closed) {
            T[i] = natural(i);
        } else if (i == 0) {
            T[i] = reflected(natural(1), (P(1) - P(0)).unit());
        } else if (i == n - 1) {
            // The chord points backwards here, which does not matter to the reflection: the chord
            // enters it twice and its sign cancels.
            T[i] = reflected(natural(n - 2), (P(n - 2) - P(n - 1)).unit());
        } else {
            T[i] = natural(i);
        }
    }

    const std::size_t m = closed ? n : n - 1;
    std::vector<PolyVertex> out;
    out.reserve(2 * m + 1);
    for (std::size_t k = 0; k < m; ++k) {
        const Vec2 A = P(k);
        const Vec2 B = P(k + 1);
        const Vec2 t0 = T[k];
        const Vec2 t1 = T[(k + 1) % n];
        const Vec2 d = B - A;
        const double dd = d.dot(d);
        const double v = 2.0 * (1.0 - t0.dot(t1));
        // How far along each end tangent the two arcs meet: the two arcs of
        // a biarc with equal tangent lengths.
        double alpha = 0.0;
        // Parallel tangents make the quadratic's leading factor vanish, so the linear form is
        // used. If they also stand square to the chord, half the chord length is taken: from (0,
        // 0) to (2, 0) with both tangents (0, 1), the joint is (1, 0) and the arcs are two half
        // circles.
        if (std::fabs(v) < 1e-12) {
            const double D = d.dot(t1);
            alpha = std::fabs(D) < 1e-12 ? std::sqrt(dd) / 2.0 : dd / (4.0 * D);
        } else {
            // For tangents (0, 1) and (0, -1) over the same chord, v is 4, beta 0 and dd 4, so
            // alpha is 1 and the joint is (1, 1), the top of a half circle.
            const double beta = d.dot(t0 + t1);
            alpha = (std::sqrt(std::max(beta * beta + v * dd, 0.0)) - beta) / v;
        }
        const Vec2 J = ((A + t0 * alpha) + (B - t1 * alpha)) / 2.0;

        double first = 0.0;
        const Vec2 u = t0.unit();
        if (!(A.dist(J) < 1e-9) && u != Vec2{}) {
            const Vec2 c = J - A;
            // The angle between tangent and chord is half the arc's sweep, and a bulge is the
            // tangent of a quarter of the sweep, hence the further halving.
            first = std::tan(std::atan2(u.cross(c), u.dot(c)) / 2.0);
        }
        double second = 0.0;
        const Vec2 w = (-t1).unit();
        if (!(B.dist(J) < 1e-9) && w != Vec2{}) {
            const Vec2 c = J - B;
            // Measured backwards from B, so the sign is turned to match the direction of travel.
            second = -std::tan(std::atan2(w.cross(c), w.dot(c)) / 2.0);
        }
        const PolyVertex& src = vertices[k];
        // The first arc carries the whole change of width; the second keeps the end width
        // throughout.
        out.push_back({A, finite_or_zero(first), src.start_width, src.end_width});
        out.push_back({J, finite_or_zero(second), src.end_width, src.end_width});
    }
    if (!closed) out.push_back(PolyVertex::make(P(n - 1)));
    return out;
}

std::vector<PolyVertex> spline_vertices(std::span<const PolyVertex> vertices, bool closed,
                                        unsigned segments) {
    const std::size_t n = vertices.size();
    if (n == 0) return {};
    if (n <= 2) return {vertices.begin(), vertices.end()};
    // Limits the samples by vertex count: 5000 vertices allow 4 per span even when 8 are asked
    // for. At least one is always taken.
    const std::size_t per_span = std::min<std::size_t>(std::max<std::size_t>(kMaxSamples / n, 1),
                                                       std::max<std::size_t>(segments, 1));

    std::vector<PolyVertex> out;
    if (closed) {
        auto P = [&](std::size_t i) { return vertices[i % n].p; };
        out.reserve(n * per_span);
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 q0 = P(i + n - 1);
            const Vec2 q1 = P(i);
            const Vec2 q2 = P(i + 1);
            const Vec2 q3 = P(i + 2);
            // Stops short of t = 1, which is the next span's t = 0, so no point is doubled.
            for (std::size_t j = 0; j < per_span; ++j) {
                const double t = static_cast<double>(j) / static_cast<double>(per_span);
                const double t2 = t * t;
                const double t3 = t2 * t;
                const double s = 1.0 - t;
                // The four weights of a uniform cubic B-spline add up to 1. At t = 0 they are 1/6,
                // 4/6, 1/6 and 0, so the curve is drawn towards a vertex without having to pass
                // through it.
                const Vec2 p = q0 * (s * s * s / 6.0) + q1 * ((3 * t3 - 6 * t2 + 4) / 6.0) +
                               q2 * ((-3 * t3 + 3 * t2 + 3 * t + 1) / 6.0) + q3 * (t3 / 6.0);
                out.push_back(PolyVertex::make(p));
            }
        }
        return out;
    }

    std::vector<Vec2> control;
    control.reserve(n);
    for (const PolyVertex& v : vertices) control.push_back(v.p);
    const zendral_geom::Spline spline = zendral_geom::Spline::from_control(std::move(control), 3);
    const std::size_t deg = spline.degree;
    // The curve is defined only between these two knots.
    const double lo = deg < spline.knots.size() ? spline.knots[deg] : 0.0;
    const double hi = n < spline.knots.size() ? spline.knots[n] : 1.0;
    const std::size_t total = std::min(per_span * (n - 1), kMaxSamples);
    std::vector<double> params;
    params.reserve(total + 1);
    // Both ends are included: 5 vertices at 8 per span give 32 intervals and 33 points. The last
    // parameter is set to `hi` itself so that rounding cannot miss the end.
    for (std::size_t j = 0; j <= total; ++j)
        params.push_back(j == total ? hi
                                    : lo + (hi - lo) * static_cast<double>(j) / static_cast<double>(total));
    out.reserve(total + 1);
    for (const Vec2& p : spline.eval_each(params)) out.push_back(PolyVertex::make(p));
    return out;
}

} // namespace zendral_engine::cmd::objectedit
