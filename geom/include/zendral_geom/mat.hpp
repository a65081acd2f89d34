// Plane affine transforms (Mat3) and the space transform of object coordinate
// systems (Mat4).
#pragma once

#include <array>
#include <optional>

#include "zendral_geom/vec.hpp"

namespace zendral_geom {

// A point (x, y) maps to (m0·x + m2·y + m4, m1·x + m3·y + m5): m0, m1 is the
// image of the unit x vector, m2, m3 that of the unit y vector, m4, m5 the
// translation.
struct Mat3 {
    std::array<double, 6> m{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

    static Mat3 identity() { return {}; }
    static Mat3 translate(Vec2 t) { return {{1.0, 0.0, 0.0, 1.0, t.x, t.y}}; }
    static Mat3 scale(double sx, double sy) { return {{sx, 0.0, 0.0, sy, 0.0, 0.0}}; }
    // Rotation about the origin, counter-clockwise.
    static Mat3 rotate(double angle);
    // Rotation about a centre; the centre maps to itself.
    static Mat3 rotate_about(Vec2 centre, double angle);
    // Reflection in the line through a and b; the identity when they are 1e-9
    // apart or closer.
    static Mat3 mirror(Vec2 a, Vec2 b);

    Vec2 apply(Vec2 p) const {
        return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
    }
    // Directions and tangents: the linear part only.
    Vec2 apply_vec(Vec2 v) const { return {m[0] * v.x + m[2] * v.y, m[1] * v.x + m[3] * v.y}; }
    double det() const { return m[0] * m[3] - m[2] * m[1]; }

    // The composition in which `first` acts first and this matrix second:
    // a.then_before(b) maps p to a(b(p)).
    Mat3 then_before(const Mat3& first) const;
    // No result when the determinant is below 1e-300 in magnitude or not finite.
    std::optional<Mat3> inverse() const;

    friend bool operator==(const Mat3&, const Mat3&) = default;
};

// Row by row: rows give x, y, z and the homogeneous weight w of (x, y, z, 1).
struct Mat4 {
    std::array<double, 16> m{1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0,
                             0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};

    static Mat4 identity() { return {}; }
    // The object coordinate system of an extrusion normal by the arbitrary axis
    // algorithm of the DXF format: maps object coordinates to world coordinates.
    static Mat4 ocs(Vec3 normal);

    // A w result below 1e-300 in magnitude counts as 1.
    Vec3 apply(Vec3 p) const;

    friend bool operator==(const Mat4&, const Mat4&) = default;
};

} // namespace zendral_geom
