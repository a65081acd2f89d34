// The planar NURBS curve.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_geom/fit_options.hpp"
#include "zendral_geom/nurbs.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_geom {

struct Spline {
    std::size_t degree = 0;
    std::vector<double> knots;
    std::vector<Vec2> control;
    // Empty: non-rational. Entries missing at the end count as 1.
    std::vector<double> weights;
    // The points a fitted spline was made through; empty for control-point splines.
    std::vector<Vec2> fit;
    // Marked closed by the fitting code and the readers; evaluation ignores it.
    bool closed = false;
    FitOptions fit_opts;

    // 0 < degree < control points, control points + degree + 1 knots, and knots
    // that never decrease. Every spline operation checks this first.
    bool is_valid() const;

    // The curve's parameter domain [knots[degree], knots[n]].
    double lo() const;
    double hi() const;

    Vec2 eval(double t) const;
    Vec2 derivative(double t) const;
    Vec2 unit_tangent(double t) const;
    std::vector<Vec2> tessellate(double tolerance) const;

    static Spline from_control(std::vector<Vec2> points, std::size_t degree);
    static Spline from_line(std::size_t degree, Vec2 a, Vec2 b);
    static std::optional<Spline> from_conic_arc(Vec2 centre, Vec2 u, Vec2 v, double start,
                                                double sweep);
    static Spline from_homogeneous(std::size_t degree, std::vector<double> knots,
                                   const std::vector<HPoint>& points, bool rational);
    std::vector<HPoint> homogeneous() const;

    // Fitting (spline_fit module): through the points, or within the options'
    // tolerance of them; never fails, but may return an invalid spline for
    // fewer than two distinct points.
    static Spline fit_with(const std::vector<Vec2>& points, bool closed, const FitOptions& options);
    // The parametrisation whose knot vector matches this spline's stored one.
    KnotParam infer_knot_param() const;

    // Numeric equality of every field (NaN never equal, 0 == -0).
    friend bool operator==(const Spline&, const Spline&) = default;
};

namespace spline {

// The degree + 1 non-zero basis values at t in the given span (Cox–de Boor).
std::vector<double> basis(std::size_t span, std::size_t degree, const std::vector<double>& knots,
                          double t);

} // namespace spline

// {"type":"spline","degree":3,"knots":[...],"control":[...],"weights":[...],
//  "fit":[...],"closed":false,"fit_opts":{...}}
void append_json(std::string& out, const Spline& s);
nlohmann::json to_json_value(const Spline& s);

} // namespace zendral_geom
