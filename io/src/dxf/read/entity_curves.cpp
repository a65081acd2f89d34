// Point and curve records. Lines, points, rays, ellipses and splines are
// stored in world coordinates; circle and arc centres and polyline vertices
// in the object coordinate system of the extrusion. Under a downward
// extrusion (the reversed plane) the planar data is brought to world
// coordinates, which mirrors it about the world y axis; under a tilted one
// it is kept in object coordinates (see entity_plane.hpp).

#include "dxf/read/entity_curves.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "zendral_io/dxf_entity.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_io::dxf_read {

using zendral_geom::kPi;
using zendral_geom::kTau;
using zendral_geom::norm_angle;
using zendral_geom::PolyVertex;

zendral_model::Line read_line(const T& g) {
    return {g.p(10), g.p(11)};
}

zendral_model::Point read_point(const T& g) {
    return {g.p(10), g.f(50) * kDegToRad};
}

// The direction is kept as written, even when it is zero.
zendral_model::RayLine read_ray_line(const T& g) {
    return {g.p(10), g.p(11)};
}

zendral_model::Circle read_circle(const T& g, Vec3 extrusion) {
    const double radius = g.has(40) ? std::fabs(g.f(40)) : 1.0;
    const bool reversed =
        zendral_model::plane_kind(extrusion) == zendral_model::PlaneKind::Reversed;
    return {reversed ? ocs_n(extrusion, g.p(10)) : g.p(10), radius};
}

zendral_model::Arc read_arc(const T& g, Vec3 extrusion) {
    const zendral_model::Circle c = read_circle(g, extrusion);
    const double s = g.f(50, 0.0) * kDegToRad;
    const double e = g.f(51, 360.0) * kDegToRad;
    if (zendral_model::plane_kind(extrusion) == zendral_model::PlaneKind::Reversed) {
        // Seen from below the arc runs the other way: mirroring swaps its ends.
        return {c.center, c.radius, norm_angle(kPi - e), norm_angle(kPi - s)};
    }
    return {c.center, c.radius, s, e};
}

zendral_model::Ellipse read_ellipse(const T& g, double extrusion_z) {
    zendral_model::Ellipse e;
    e.center = g.p(10);
    e.major = g.p(11);
    e.ratio = std::clamp(g.f(40, 1.0), 1e-9, 1.0);
    e.start = g.f(41, 0.0);
    e.end = g.f(42, kTau);
    if (extrusion_z < 0.0) {
        double sweep = e.end - e.start;
        if (std::isfinite(sweep)) {
            sweep = std::fmod(sweep, kTau);
            if (sweep < 0.0) sweep += kTau;
        }
        // Only a true partial arc has ends to mirror; a full ellipse is the
        // same seen from either side.
        if (sweep < kTau && sweep > 1e-9 && std::fabs(sweep - kTau) > 1e-9) {
            const double old_start = e.start;
            e.start = norm_angle(-e.end);
            e.end = norm_angle(-old_start);
        }
    }
    return e;
}

zendral_model::LwPolyline read_lwpolyline(const T& g, double extrusion_z) {
    zendral_model::LwPolyline pl;
    // A 10 group starts a vertex; the 20, 40, 41 and 42 groups after it fill
    // it in. Those before the first 10 have no vertex to go to.
    std::optional<PolyVertex> open;
    for (const Tag& t : g.groups) {
        switch (t.code) {
        case 10:
            if (open) pl.vertices.push_back(*open);
            open = PolyVertex::make({t.f64(), 0.0});
            break;
        case 20:
            if (open) open->p.y = t.f64();
            break;
        case 40:
            if (open) open->start_width = t.f64();
            break;
        case 41:
            if (open) open->end_width = t.f64();
            break;
        case 42:
            if (open) open->bulge = t.f64();
            break;
        default:
            break;
        }
    }
    if (open) pl.vertices.push_back(*open);

    const std::int64_t flags = g.i(70);
    pl.closed = (flags & 1) != 0;
    pl.plinegen = (flags & 128) != 0;
    pl.const_width = g.f(43);
    pl.elevation = g.f(38);
    if (extrusion_z < 0.0) {
        for (PolyVertex& v : pl.vertices) {
            v.p.x = -v.p.x;
            v.bulge = -v.bulge;
        }
    }
    return pl;
}

zendral_geom::Spline read_spline(const T& g) {
    std::size_t degree = 3;
    if (g.has(71)) degree = static_cast<std::size_t>(std::clamp<std::int64_t>(g.i(71), 1, 10));

    zendral_geom::Spline raw;
    raw.degree = degree;
    raw.knots = g.all_f(40);
    raw.control = g.pts(10);
    raw.weights = g.all_f(41);
    raw.fit = g.pts(11);
    raw.closed = (g.i(70) & 1) != 0;
    zendral_geom::FitOptions opts;
    opts.knots = zendral_geom::KnotParam::Chord;
    opts.start_tangent = g.plane_pt(12);
    opts.end_tangent = g.plane_pt(13);
    opts.tolerance = g.f(44);
    raw.fit_opts = opts.sanitized();
    // Kept only when they are tolerances at all, and not the ones a save
    // gives a curve without its own (so that a curve made here opens from
    // its save as it was).
    const auto tolerance = [&](std::int32_t code) -> std::optional<double> {
        if (!g.has(code)) return std::nullopt;
        const double v = g.f(code);
        if (!(v >= 0.0) || !std::isfinite(v) || v == zendral_geom::Spline::kOwnTolerance)
            return std::nullopt;
        return v;
    };
    raw.knot_tolerance = tolerance(42);
    raw.control_tolerance = tolerance(43);

    if (raw.is_valid()) {
        if (raw.fit.size() >= 3) raw.fit_opts.knots = raw.infer_knot_param();
        return raw;
    }
    // Data that does not make a curve is rebuilt from what the record holds,
    // fit points first.
    if (raw.fit.size() >= 2)
        return zendral_geom::Spline::fit_with(raw.fit, raw.closed, raw.fit_opts);
    if (raw.control.size() >= 2) return zendral_geom::Spline::from_control(raw.control, degree);
    return raw;
}

} // namespace zendral_io::dxf_read
