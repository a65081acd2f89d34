// The planar NURBS curve.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_geom/bounds.hpp"
#include "zendral_geom/fit_options.hpp"
#include "zendral_geom/mat.hpp"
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
    // The knot and control-point tolerances another program made the curve
    // to, as its file gave them; none for a curve made here or one whose
    // file gave kOwnTolerance. Nothing here reads them: a save writes them
    // back.
    std::optional<double> knot_tolerance;
    std::optional<double> control_tolerance;
    // The knot and control-point tolerance a save gives a curve that has
    // none of its own.
    static constexpr double kOwnTolerance = 1e-10;

    // 0 < degree < control points, control points + degree + 1 knots, and knots
    // that never decrease. Every spline operation checks this first.
    bool is_valid() const;

    // The curve's parameter domain [knots[degree], knots[n]].
    double lo() const;
    double hi() const;

    Vec2 eval(double t) const;
    // eval at each parameter in turn, with the spline checked once for them
    // all rather than once a point.
    std::vector<Vec2> eval_each(const std::vector<double>& params) const;
    Vec2 derivative(double t) const;
    Vec2 unit_tangent(double t) const;
    // Points along the curve in the order of the parameter: even steps of it,
    // with every knot, and more samples in each knot span the steps leave
    // further than `tolerance` from the curve (chords across uneven spans).
    std::vector<Vec2> tessellate(double tolerance) const;
    // The box of tessellate(tolerance), bit for bit, found without evaluating
    // the samples that provably lie inside the box of those already taken
    // (by the curve's bounded bending between two samples of one knot span,
    // or the hull of a span's control points); a spline this cannot reason
    // about (weights not all positive, coordinates not finite) is sampled whole.
    // `evaluated`, when given, gains the number of samples evaluated.
    Bounds2 tessellation_bounds(double tolerance, std::size_t* evaluated = nullptr) const;

    static Spline from_control(std::vector<Vec2> points, std::size_t degree);
    static Spline from_line(std::size_t degree, Vec2 a, Vec2 b);
    static std::optional<Spline> from_conic_arc(Vec2 centre, Vec2 u, Vec2 v, double start,
                                                double sweep);
    static Spline from_homogeneous(std::size_t degree, std::vector<double> knots,
                                   const std::vector<HPoint>& points, bool rational);
    std::vector<HPoint> homogeneous() const;

    // Editing. Those with an optional result return nothing for an invalid
    // spline or when the edit cannot be made; two knots coincide when they
    // differ by less than 1e-12.

    // Boehm insertion of one knot at t (clamped to the domain); the curve is
    // unchanged and gains one control point. No result for a non-finite t or
    // from 50000 control points on.
    std::optional<Spline> insert_knot(double t) const;
    // Cuts at t by raising its multiplicity to the degree. The halves share the
    // control point at t; they are not checked for validity.
    std::optional<std::pair<Spline, Spline>> split_raw(double t) const;
    // As split_raw, for t strictly inside the domain by more than 1e-12, with
    // both halves valid.
    std::optional<std::pair<Spline, Spline>> split_at(double t) const;
    // The piece from a to b; an exact copy when neither end needs a cut.
    std::optional<Spline> sub_between(double a, double b) const;
    // The same curve on a knot vector whose first and last degree + 1 knots
    // coincide.
    std::optional<Spline> clamped() const;
    // The same curve run backwards over the same domain; fit data reversed,
    // fit tangents swapped and negated. An invalid spline comes back unchanged.
    Spline reversed() const;
    // Maps control and fit points by m, and fit tangents by its linear part
    // (renormalised; dropped when they collapse). Invalid splines are mapped
    // too: they are drawn from their control points and must move with the rest.
    void transform(const Mat3& m);

    // Arc length between two parameters (in either order, clamped to the
    // domain); 0 for an invalid spline, a non-finite parameter or total.
    double length_between(double a, double b) const;
    // The parameter reached after travelling |s| from t, forwards for s > 0;
    // stops at the ends of the domain.
    double param_at_length(double t, double s) const;
    // The quadrature panels between a and b: four per knot span.
    static std::vector<std::pair<double, double>> length_intervals(const std::vector<double>& knots,
                                                                   double a, double b);
    // The length of one panel by adaptive Gauss–Legendre quadrature.
    double panel_length(double a, double b) const;

    // Degree elevation, joining and extension: Bézier decomposition.

    // The same curve at a higher degree (at most 25), as a clamped chain of
    // Bézier pieces; the target equal to the degree gives clamped().
    std::optional<Spline> elevated(std::size_t target) const;
    // The homogeneous points of each Bézier piece of a clamped spline whose
    // interior knots already have multiplicity equal to the degree.
    std::optional<std::vector<std::vector<HPoint>>> bezier_pieces() const;
    // `first` followed by `second` at a common degree; the joint control point
    // is the midpoint of the two ends, the second's parameter speed follows the
    // first's.
    static std::optional<Spline> joined(const Spline& first, const Spline& second);
    // Extended by a straight piece `distance` long along the tangent at the
    // end (at_end) or at the start. Not for closed splines.
    std::optional<Spline> extended(bool at_end, double distance) const;

    // Fitting (spline_fit module): through the points, or within the options'
    // tolerance of them; never fails, but may return an invalid spline for
    // fewer than two distinct points.
    static Spline fit_with(const std::vector<Vec2>& points, bool closed, const FitOptions& options);
    // The parametrisation whose knot vector matches this spline's stored one.
    KnotParam infer_knot_param() const;

    // Numeric equality of every field (NaN never equal, 0 == -0).
    friend bool operator==(const Spline&, const Spline&) = default;

  private:
    // The same without the validity test, for loops over a spline already
    // found valid: the test reads every knot, and a loop that repeated it
    // would grow with the square of the spline's size.
    Vec2 eval_valid(double t) const;
    Vec2 derivative_valid(double t) const;
    double panel_length_valid(double a, double b) const;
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
