// Plane and space vectors, the angle rule, and the JSON form of points.
#pragma once

#include <cmath>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "zendral_base/result.hpp"

namespace zendral_geom {

inline constexpr double kTau = 6.283185307179586;
inline constexpr double kPi = 3.141592653589793;

// Length at or below which a vector has no direction.
inline constexpr double kUnitEps = 1e-9;

// Brings an angle into [0, 2π): remainder by 2π, shifted up when negative;
// a result that rounds to 2π, and a non-finite angle, become 0.
double norm_angle(double a);

struct Vec2 {
    double x = 0.0;
    double y = 0.0;

    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
    friend Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
    friend Vec2 operator*(double s, Vec2 a) { return {a.x * s, a.y * s}; }
    friend Vec2 operator/(Vec2 a, double s) { return {a.x / s, a.y / s}; }
    Vec2& operator+=(Vec2 b) { return x += b.x, y += b.y, *this; }
    Vec2& operator-=(Vec2 b) { return x -= b.x, y -= b.y, *this; }
    Vec2& operator*=(double s) { return x *= s, y *= s, *this; }
    friend bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }

    double len() const { return std::hypot(x, y); }
    double dot(Vec2 b) const { return x * b.x + y * b.y; }
    // Positive when b lies counter-clockwise of this vector.
    double cross(Vec2 b) const { return x * b.y - y * b.x; }
    // Turned a quarter turn counter-clockwise.
    Vec2 perp() const { return {-y, x}; }
    // This vector scaled to length 1, or the zero vector when it is 1e-9 long or
    // shorter (or its length is NaN).
    Vec2 unit() const {
        const double l = len();
        return l > kUnitEps ? Vec2{x / l, y / l} : Vec2{};
    }
    // atan2 of the vector, by the angle rule.
    double angle() const { return norm_angle(std::atan2(y, x)); }
    double dist(Vec2 b) const { return (b - *this).len(); }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }

    // Midpoint that never overflows, even between the largest finite values.
    Vec2 mid(Vec2 b) const;
    // Reflection in the line through a and b; unchanged when a and b are 1e-9
    // apart or closer.
    Vec2 mirror(Vec2 a, Vec2 b) const;

    // centre + r·(cos a, sin a).
    static Vec2 polar(Vec2 centre, double r, double a) {
        return {centre.x + r * std::cos(a), centre.y + r * std::sin(a)};
    }
};

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

    double len() const { return std::hypot(std::hypot(x, y), z); }
    double dot(Vec3 b) const { return x * b.x + y * b.y + z * b.z; }
    Vec3 cross(Vec3 b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
    Vec3 unit() const {
        const double l = len();
        return l > kUnitEps ? Vec3{x / l, y / l, z / l} : Vec3{};
    }
    Vec2 xy() const { return {x, y}; }
};

// JSON form: {"x":1.0,"y":2.0} (and "z" for Vec3), shortest round-trip numbers,
// null for a non-finite component.
void append_json(std::string& out, Vec2 v);
void append_json(std::string& out, Vec3 v);
nlohmann::json to_json_value(Vec2 v);
nlohmann::json to_json_value(Vec3 v);

// Reads a point: an object with numeric "x" and "y" (other members ignored) or
// an array of exactly two numbers.
zendral_base::Result<Vec2> vec2_from_json(const nlohmann::json& value);

} // namespace zendral_geom
