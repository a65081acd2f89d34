/*
 * Provides angle wrapping, overflow-proof midpoints, mirroring and JSON conversion for the vector
 * types. Writing goes two ways: straight onto a string, or into a JSON value in which a coordinate
 * that is not finite becomes null. Reading accepts an object or a two-element array and returns
 * either a Vec2 or the first error met, so callers must test the result before using it.
 */
#include "zendral_geom/vec.hpp"

#include <nlohmann/json.hpp>

#include "zendral_base/json_error.hpp"
#include "zendral_base/json_number.hpp"

namespace zendral_geom {

namespace je = zendral_base::json_error;
using zendral_base::fail;

double norm_angle(double a) {
    if (!std::isfinite(a)) return 0.0;
    double r = std::fmod(a, kTau);
    if (r < 0.0) r += kTau;
    // A tiny negative angle such as -1e-20 rounds to exactly kTau when kTau is added; folding it
    // to 0 keeps the result in [0, kTau).
    if (r >= kTau) r = 0.0;
    return r;
}

namespace {

// Half of the largest finite double: below it a + b cannot overflow.
constexpr double kHalfMax = 8.988465674311579e307;

double safe_mid(double a, double b) {
    if (std::fabs(a) <= kHalfMax && std::fabs(b) <= kHalfMax) return (a + b) * 0.5;
    // Halving first keeps 1.7e308 and 1.7e308 from summing to infinity. It is not used for small
    // values because halving the smallest subnormal gives 0. NaN fails both comparisons and also
    // ends up here, staying NaN.
    return a * 0.5 + b * 0.5;
}

} // namespace

Vec2 Vec2::mid(Vec2 b) const {
    return {safe_mid(x, b.x), safe_mid(y, b.y)};
}

Vec2 Vec2::mirror(Vec2 a, Vec2 b) const {
    const Vec2 ab = b - a;
    // Points this close together define no axis, so the point comes back unchanged.
    if (ab.len() <= kUnitEps) return *this;
    const Vec2 d = ab.unit();
    const Vec2 r = *this - a;
    // Doubles the part of r along the axis and subtracts r, which flips the part across it: (1, 1)
    // over the x axis gives (2, 0) - (1, 1) = (1, -1).
    return a + d * (2.0 * r.dot(d)) - r;
}

void append_json(std::string& out, Vec2 v) {
    out += "{\"x\":";
    zendral_base::append_json_number(out, v.x);
    out += ",\"y\":";
    zendral_base::append_json_number(out, v.y);
    out += '}';
}

void append_json(std::string& out, Vec3 v) {
    out += "{\"x\":";
    zendral_base::append_json_number(out, v.x);
    out += ",\"y\":";
    zendral_base::append_json_number(out, v.y);
    out += ",\"z\":";
    zendral_base::append_json_number(out, v.z);
    out += '}';
}

namespace {
nlohmann::json number_or_null(double v) {
    return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}
} // namespace

nlohmann::json to_json_value(Vec2 v) {
    return nlohmann::json{{"x", number_or_null(v.x)}, {"y", number_or_null(v.y)}};
}

nlohmann::json to_json_value(Vec3 v) {
    return nlohmann::json{
        {"x", number_or_null(v.x)}, {"y", number_or_null(v.y)}, {"z", number_or_null(v.z)}};
}

namespace {

zendral_base::Result<double> read_float(const nlohmann::json& v) {
    // Integers pass as well and are converted to double; null does not, so a vector written with a
    // non-finite coordinate cannot be read back.
    if (!v.is_number()) return fail(je::invalid_type(v, "f64"));
    return v.get<double>();
}

} // namespace

zendral_base::Result<Vec2> vec2_from_json(const nlohmann::json& value) {
    if (value.is_object()) {
        // Present members are checked before absent ones, as a reader that
        // walks the members and then looks for the missing ones would.
        auto x = value.find("x");
        auto y = value.find("y");
        zendral_base::Result<double> xr = 0.0, yr = 0.0;
        if (x != value.end() && !(xr = read_float(*x))) return fail(xr.error());
        if (y != value.end() && !(yr = read_float(*y))) return fail(yr.error());
        // Reached only once the members that exist have proved numeric: {"y": "a"} reports the
        // type of y, not the missing x.
        if (x == value.end()) return fail(je::missing_field("x"));
        if (y == value.end()) return fail(je::missing_field("y"));
        return Vec2{*xr, *yr};
    }
    if (value.is_array()) {
        if (value.size() < 2)
            return fail(je::invalid_length(value.size(), "struct Vec2 with 2 elements"));
        auto xr = read_float(value[0]);
        if (!xr) return fail(xr.error());
        auto yr = read_float(value[1]);
        if (!yr) return fail(yr.error());
        // Surplus elements are reported only after the first two have been read, so a wrong type
        // in those takes precedence over the length.
        if (value.size() > 2)
            return fail(je::invalid_length(value.size(), "fewer elements in array"));
        return Vec2{*xr, *yr};
    }
    return fail(je::invalid_type(value, "struct Vec2"));
}

} // namespace zendral_geom
