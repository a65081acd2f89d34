// HELIX records: a spline section followed by a helix section. The helix
// section gives the axis, the start point (whose distance from the axis is
// the base radius), the top radius (40), the turns and the handedness, but
// not always the height; what it lacks comes from the end of the spline,
// which is otherwise not kept: the model rebuilds its curve from the helix
// values.

#include "dxf/read/helix.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "zendral_geom/vec.hpp"

namespace zendral_io::dxf_read {

using zendral_model::Helix;
using zendral_model::HelixConstrain;
using zendral_dxf::Tag;
using zendral_geom::Vec3;

namespace {

constexpr double kMaxMagnitude = 1e12;

// The first group of the code in [from, to), or null.
const Tag* first_in(std::span<const Tag> g, std::size_t from, std::size_t to, std::int32_t code) {
    for (std::size_t i = from; i < to; ++i)
        if (g[i].code == code) return &g[i];
    return nullptr;
}

double real_in(std::span<const Tag> g, std::size_t from, std::size_t to, std::int32_t code) {
    const Tag* t = first_in(g, from, to, code);
    return t ? t->f64() : 0.0;
}

std::size_t marker(std::span<const Tag> g, const char* text) {
    for (std::size_t i = 0; i < g.size(); ++i)
        if (g[i].code == 100 && g[i].str() == text) return i;
    return g.size();
}

// Distance of p from the axis through b along the unit (or zero) vector a.
double axis_distance(Vec3 p, Vec3 b, Vec3 a) {
    const Vec3 d = p - b;
    return (d - a * d.dot(a)).len();
}

// The last point of the spline data in [from, to): the last control point,
// else the last fit point.
std::optional<Vec3> end_point(std::span<const Tag> g, std::size_t from, std::size_t to) {
    for (const std::int32_t code : {10, 11}) {
        for (std::size_t i = to; i > from; --i) {
            if (g[i - 1].code != code) continue;
            return Vec3{g[i - 1].f64(), real_in(g, i - 1, to, code + 10),
                        real_in(g, i - 1, to, code + 20)};
        }
    }
    return std::nullopt;
}

double finite_or(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

} // namespace

Helix helix(std::span<const Tag> groups) {
    const std::size_t n = groups.size();
    const std::size_t hm = marker(groups, "AcDbHelix");
    // The spline section ends where the helix section starts; without its own
    // marker it starts with the record.
    const std::size_t spline_marker = marker(groups, "AcDbSpline");
    const std::size_t sm = std::min(spline_marker == n ? 0 : spline_marker, hm);
    auto h3 = [&](std::int32_t c) {
        return Vec3{real_in(groups, hm, n, c), real_in(groups, hm, n, c + 10),
                    real_in(groups, hm, n, c + 20)};
    };

    const Vec3 base = h3(10);
    const Vec3 start = h3(11);
    const Vec3 axis_vec = h3(12);
    const Vec3 axis = axis_vec.len() > 1e-12 ? axis_vec.unit() : Vec3{0.0, 0.0, 1.0};

    Helix h;
    h.center = base;
    // The base radius is where the start point lies; 40 is the top radius.
    // A record with no start point has only 40 to go by.
    const Tag* r40 = first_in(groups, hm, n, 40);
    const bool has_start = first_in(groups, hm, n, 11) != nullptr;
    const bool has_radius = r40 && r40->f64() >= 0.0;
    h.baseRadius = has_start || !has_radius ? axis_distance(start, base, axis) : r40->f64();
    const Tag* t41 = first_in(groups, hm, n, 41);
    const double turns = t41 ? t41->f64() : 1.0;
    h.turns = turns;

    const std::optional<Vec3> end = end_point(groups, sm, hm);
    if (const Tag* t42 = first_in(groups, hm, n, 42))
        h.height = t42->f64() * turns;
    else if (end)
        h.height = end->z - base.z;
    else
        h.height = 0.0;
    h.topRadius = has_radius ? r40->f64() : end ? axis_distance(*end, base, axis) : h.baseRadius;

    // Measured in the world XY plane whatever the axis.
    h.startAngle = zendral_geom::norm_angle(std::atan2(start.y - base.y, start.x - base.x));

    const Tag* t290 = first_in(groups, hm, n, 290);
    h.ccw = !t290 || t290->value.as_i64() != 0;
    const Tag* t280 = first_in(groups, hm, n, 280);
    const std::int64_t c = t280 ? t280->value.as_i64() : 2;
    h.constrain = c == 0   ? HelixConstrain::turnHeight
                  : c == 1 ? HelixConstrain::turns
                           : HelixConstrain::height;

    // Every field in its safe range.
    h.center = {finite_or(h.center.x, 0.0), finite_or(h.center.y, 0.0), finite_or(h.center.z, 0.0)};
    h.baseRadius =
        std::isfinite(h.baseRadius) ? std::min(std::fabs(h.baseRadius), kMaxMagnitude) : 1.0;
    h.topRadius =
        std::isfinite(h.topRadius) ? std::min(std::fabs(h.topRadius), kMaxMagnitude) : h.baseRadius;
    h.height = std::isfinite(h.height) ? std::clamp(h.height, -kMaxMagnitude, kMaxMagnitude) : 0.0;
    h.turns = std::isfinite(h.turns) ? std::clamp(h.turns, 0.001, 500.0) : 3.0;
    h.startAngle = finite_or(h.startAngle, 0.0);
    return h;
}

} // namespace zendral_io::dxf_read
