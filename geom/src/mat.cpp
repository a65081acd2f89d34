/*
 * Builds and combines plane affine maps and 4×4 space maps. A Mat3 holds the two columns of its
 * linear part and then the shift, so x' = m[0]·x + m[2]·y + m[4], while a Mat4 is stored row by
 * row.
 */
#include "zendral_geom/mat.hpp"

namespace zendral_geom {

Mat3 Mat3::rotate(double angle) {
    return rotate_about({0.0, 0.0}, angle);
}

Mat3 Mat3::rotate_about(Vec2 c, double angle) {
    const double co = std::cos(angle), si = std::sin(angle);
    // The shift is c minus the rotated c, which keeps c fixed: for c = (1, 0) and a quarter turn
    // it is (1, -1), and (1, 0) maps to itself.
    return {{co, si, -si, co, c.x - c.x * co + c.y * si, c.y - c.x * si - c.y * co}};
}

Mat3 Mat3::mirror(Vec2 a, Vec2 b) {
    if ((b - a).len() <= kUnitEps) return identity();
    const Vec2 d = (b - a).unit();
    const double mm = d.x * d.x - d.y * d.y;
    const double l = 2.0 * d.x * d.y;
    return {{mm, l, l, -mm, a.x - mm * a.x - l * a.y, a.y - l * a.x + mm * a.y}};
}

// The result applies `first` and then this map; the order matters.
Mat3 Mat3::then_before(const Mat3& first) const {
    const auto& s = m;
    const auto& a = first.m;
    return {{s[0] * a[0] + s[2] * a[1], s[1] * a[0] + s[3] * a[1], s[0] * a[2] + s[2] * a[3],
             s[1] * a[2] + s[3] * a[3], s[0] * a[4] + s[2] * a[5] + s[4],
             s[1] * a[4] + s[3] * a[5] + s[5]}};
}

std::optional<Mat3> Mat3::inverse() const {
    const double d = det();
    if (!std::isfinite(d) || std::fabs(d) < 1e-300) return std::nullopt;
    const double c0x = m[3] / d, c0y = -m[1] / d; // new first column
    const double c1x = -m[2] / d, c1y = m[0] / d; // new second column
    return Mat3{{c0x, c0y, c1x, c1y, -(m[4] * c0x + m[5] * c1x), -(m[4] * c0y + m[5] * c1y)}};
}

Vec3 Mat4::apply(Vec3 p) const {
    auto row = [&](int r) {
        return m[r * 4] * p.x + m[r * 4 + 1] * p.y + m[r * 4 + 2] * p.z + m[r * 4 + 3];
    };
    double w = row(3);
    // A vanishing w leaves the point undivided.
    if (std::fabs(w) < 1e-300) w = 1.0;
    return {row(0) / w, row(1) / w, row(2) / w};
}

Mat4 Mat4::ocs(Vec3 normal) {
    const Vec3 n = normal.unit();
    if (n == Vec3{}) return identity();
    if (std::fabs(n.x) < 1e-12 && std::fabs(n.y) < 1e-12 && n.z > 0.0) return identity();
    constexpr double kArbitraryAxis = 1.0 / 64.0;
    // Close to the world z axis z × n would vanish, so y × n is used: n = (0, 0, -1) gives ax =
    // (-1, 0, 0) and ay = (0, 1, 0).
    const Vec3 ax = (std::fabs(n.x) < kArbitraryAxis && std::fabs(n.y) < kArbitraryAxis)
                        ? Vec3{n.z, 0.0, -n.x}.unit()  // world y × n
                        : Vec3{-n.y, n.x, 0.0}.unit(); // world z × n
    const Vec3 ay = n.cross(ax).unit();
    return {{ax.x, ay.x, n.x, 0.0, ax.y, ay.y, n.y, 0.0, ax.z, ay.z, n.z, 0.0, 0.0, 0.0, 0.0, 1.0}};
}

} // namespace zendral_geom
