/*
 * Works out the local shape of curves: position, unit tangent and signed curvature, taken from
 * first and second derivatives. The ellipse code differentiates its parametric form and also gives
 * a residual and a normal for arbitrary points. The spline code finds the derivatives at one end
 * from the nearest control points and passes them to the shared step that builds a frame. A
 * vanishing speed or a non-finite result gives an empty optional.
 */
#include "zendral_constraints/frames.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zendral_constraints::curves {

namespace {

bool finite(double v) {
    return std::isfinite(v);
}

} // namespace

// Dividing by the cube of the speed makes curvature independent of how fast the parameter runs: d1
// = (2, 0) and d2 = (0, 4) give 8/8 = 1, as for a unit circle traversed at double speed.
std::optional<Frame> Frame::from_derivs(Vec2 point, Vec2 d1, Vec2 d2) {
    const double s = d1.len();
    if (!finite(s) || s <= 1e-300 || !point.is_finite()) return std::nullopt;
    const Vec2 tangent = d1 / s;
    const double curvature = d1.cross(d2) / (s * s * s);
    if (!tangent.is_finite() || !finite(curvature)) return std::nullopt;
    return Frame{point, tangent, curvature};
}

Vec2 Ell::at(double t) const {
    return center + std::cos(t) * major + ratio * std::sin(t) * major.perp();
}

std::optional<Frame> Ell::frame(double t) const {
    const Vec2 P = major.perp();
    const double c = std::cos(t), s = std::sin(t);
    const Vec2 point = center + c * major + ratio * s * P;
    const Vec2 d1 = -s * major + ratio * c * P;
    const double speed = d1.len();
    if (!finite(speed) || speed <= 1e-300) return std::nullopt;
    // The second derivative of this form is the vector from the point back to the centre.
    const Vec2 d2 = -c * major - ratio * s * P;
    const Vec2 tangent = d1 / speed;
    const double curvature = d1.cross(d2) / (speed * speed * speed);
    if (!point.is_finite() || !tangent.is_finite() || !finite(curvature)) return std::nullopt;
    return Frame{point, tangent, curvature};
}

// Zero on the ellipse and negative inside, but not a true distance: the minor axis is stretched
// until the ellipse is a circle of radius a. With half-axes 4 and 2, a point 3 out along the minor
// axis gives 2*3 - 4 = 2.
double Ell::on(Vec2 p) const {
    const double a = major.len();
    const double b = std::abs(ratio) * a;
    const Vec2 q = p - center;
    if (finite(a) && a > 1e-300 && b > 1e-300) {
        const Vec2 m = major / a;
        const double u = q.dot(m);
        const double v = m.cross(q);
        const double stretch = a / b;
        return std::sqrt(v * v * stretch * stretch + u * u) - a;
    }
    // With a collapsed axis the stretch has no usable value, so a circle of radius a stands in.
    return q.len() - a;
}

Vec2 Ell::normal(Vec2 p) const {
    const double a = major.len();
    const double b = std::abs(ratio) * a;
    const Vec2 q = p - center;
    Vec2 h = q;
    if (finite(a) && a > 1e-300 && b > 1e-300) {
        const Vec2 m = major / a;
        const double u = q.dot(m);
        const double v = m.cross(q);
        // Half the gradient of u²/a² + v²/b², which points straight out of the ellipse.
        h = (u / (a * a)) * m + (v / (b * b)) * m.perp();
    }
    const double l = h.len();
    return l > 1e-9 ? h / l : Vec2{};
}

std::optional<Frame> spline_end(const zendral_geom::Spline& spline, bool at_end) {
    const std::size_t n = spline.control.size();
    const std::size_t p = spline.degree;
    const std::size_t m = spline.knots.size();
    const auto& knots = spline.knots;
    if (p == 0 || p >= n || m != n + p + 1 || m < 2 * p + 2) return std::nullopt;
    double largest = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        if (!finite(knots[i])) return std::nullopt;
        if (i && knots[i] < knots[i - 1]) return std::nullopt;
        largest = std::max(largest, std::abs(knots[i]));
    }
    const double tol = 1e-12 * std::max(1.0, largest);
    if (!at_end) {
        // The first p + 1 knots must coincide so that the curve starts at its first control point;
        // the derivative formulas below depend on that.
        for (std::size_t i = 0; i <= p; ++i)
            if (std::abs(knots[i] - knots[0]) > tol) return std::nullopt;
    } else {
        const double last = knots[m - p - 1];
        for (std::size_t i = m - p - 1; i < m; ++i)
            if (std::abs(knots[i] - last) > tol) return std::nullopt;
    }

    // Up to three homogeneous points from the asked end inwards.
    const std::size_t count = std::min<std::size_t>(3, n);
    if (count < 2) return std::nullopt;
    std::vector<H> hs;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = at_end ? n - 1 - k : k;
        double w = 1.0;
        if (!spline.weights.empty()) {
            if (i >= spline.weights.size()) return std::nullopt;
            w = spline.weights[i];
        }
        hs.push_back({w * spline.control[i].x, w * spline.control[i].y, w});
    }

    // The end seen as a start: knots mirrored and negated.
    const std::size_t ku = std::min(p + 3, m);
    if (ku < p + 2) return std::nullopt;
    std::vector<double> u(ku);
    // Reversing the order and the sign keeps the knots non-decreasing: 0, 0, 1, 1 becomes -1, -1,
    // 0, 0. One set of formulas then serves both ends.
    for (std::size_t i = 0; i < ku; ++i) u[i] = at_end ? -knots[m - 1 - i] : knots[i];

    const double d = u[p + 1] - u[1];
    if (!finite(d) || std::abs(d) <= 1e-300) return std::nullopt;
    const auto A = [&](std::size_t i) { return Vec2{hs[i].wx, hs[i].wy}; };

    Vec2 A2nd{};
    double w2nd = 0.0;
    if (p >= 2) {
        if (hs.size() < 3 || ku < p + 3) return std::nullopt;
        const double e = u[p + 2] - u[2];
        const double f = u[p + 1] - u[2];
        if (!(std::abs(e) > 1e-300) || !(std::abs(f) > 1e-300)) return std::nullopt;
        const double F = static_cast<double>(p) * static_cast<double>(p - 1) / f;
        // For a quadratic with knots 0, 0, 0, 1, 1, 1, d = e = f = 1 and F = 2, giving 2(A(2) -
        // 2A(1) + A(0)).
        A2nd = F * ((A(2) - A(1)) / e - (A(1) - A(0)) / d);
        w2nd = F * ((hs[2].w - hs[1].w) / e - (hs[1].w - hs[0].w) / d);
    }
    const double w0 = hs[0].w;
    if (!finite(w0) || std::abs(w0) <= 1e-300) return std::nullopt;
    const Vec2 C = A(0) / w0;
    const double E = static_cast<double>(p) / d;
    const double w1st = (hs[1].w - w0) * E;
    const Vec2 A1st = (A(1) - A(0)) * E;
    // The quotient rule for A/w brings the homogeneous derivatives back to the plane; C2 needs C1
    // first.
    const Vec2 C1 = (A1st - w1st * C) / w0;
    const Vec2 C2 = (A2nd - 2.0 * w1st * C1 - w2nd * C) / w0;
    auto frame = Frame::from_derivs(C, C1, C2);
    if (frame && at_end) {
        // The mirrored curve runs inwards from the end; reversing the travel flips both the
        // tangent and the sign of the curvature.
        frame->tangent = -frame->tangent;
        frame->curvature = -frame->curvature;
    }
    return frame;
}

} // namespace zendral_constraints::curves
