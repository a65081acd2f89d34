// One constraint prepared for solving: the geometric situation it describes
// (its Form), the orientation choices that must survive the solve, and the
// residual rows that are all zero exactly when the constraint holds.
//
//   std::vector<double> rows;
//   for (const Built& b : built) b.eval(model, x, rows);   // rows grow by b.rows each
//
// Geometry is read only through the model's queries, so a Built works on any
// trial vector; a reference that cannot be read gives zero rows, never an
// error, so the row count the solver sees stays fixed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_constraints/model.hpp"
#include "zendral_model/constraint.hpp"

namespace zendral_constraints::residual {

using model::Model;
using zendral_geom::Vec2;
using zendral_model::ConstraintKind;
using zendral_model::GeomRef;

// The geometric situations. "swapped": the point or line the form names
// first is the constraint's second reference.
namespace form {
#define ZENDRAL_FORM_EQ(T) friend bool operator==(const T&, const T&) = default
struct PointPoint { ZENDRAL_FORM_EQ(PointPoint); };
struct PointLine { bool swapped = false; ZENDRAL_FORM_EQ(PointLine); };
struct PointCircle { bool swapped = false; ZENDRAL_FORM_EQ(PointCircle); };
struct SingleLine { ZENDRAL_FORM_EQ(SingleLine); };   // a line, or an ellipse's major axis
struct TwoPoints { ZENDRAL_FORM_EQ(TwoPoints); };
struct TwoLines { ZENDRAL_FORM_EQ(TwoLines); };
struct TwoCircles { ZENDRAL_FORM_EQ(TwoCircles); };
struct LineCircle { bool swapped = false; ZENDRAL_FORM_EQ(LineCircle); };
// swapped: the first line's start pairs with the second line's end.
struct ThreeLines { bool swapped = false; ZENDRAL_FORM_EQ(ThreeLines); };
struct OneCircle { ZENDRAL_FORM_EQ(OneCircle); };
struct OneArc { ZENDRAL_FORM_EQ(OneArc); };
struct FixPoint { Vec2 held; ZENDRAL_FORM_EQ(FixPoint); };
struct Locked { ZENDRAL_FORM_EQ(Locked); };             // unknowns frozen directly, no rows
struct PointEllipse { bool swapped = false; ZENDRAL_FORM_EQ(PointEllipse); };
struct LineEllipse { bool swapped = false; ZENDRAL_FORM_EQ(LineEllipse); };
struct CurveContact { ZENDRAL_FORM_EQ(CurveContact); }; // contact parameters in `aux`
struct SplineEnd {
    bool at_end = false;     // which end of the spline
    std::uint8_t spline = 0; // which reference is the spline (0 or 1)
    ZENDRAL_FORM_EQ(SplineEnd);
};
struct EndToEnd {
    bool first_at_end = false;
    bool second_at_end = false;
    bool smooth = false;
    ZENDRAL_FORM_EQ(EndToEnd);
};
#undef ZENDRAL_FORM_EQ
} // namespace form

using Form = std::variant<form::PointPoint, form::PointLine, form::PointCircle, form::SingleLine,
                          form::TwoPoints, form::TwoLines, form::TwoCircles, form::LineCircle,
                          form::ThreeLines, form::OneCircle, form::OneArc, form::FixPoint,
                          form::Locked, form::PointEllipse, form::LineEllipse,
                          form::CurveContact, form::SplineEnd, form::EndToEnd>;

struct Built {
    std::vector<GeomRef> refs;
    std::vector<double> aux; // initial values of extra unknowns (CurveContact)
    Form form;
    // Dimension in solver units (radians for angles); for two tangent circles
    // the inside/outside sign; 0 for geometric constraints.
    double target = 0.0;
    double scale = 1.0; // +1 or -1: orientation fixed when prepared
    std::uint32_t rows = 0;
    std::uint32_t aux_at = 0; // where `aux` sits in the unknown vector
    std::uint32_t id = 0;
    ConstraintKind kind;

    // Looks at the referenced geometry in x once and decides the form, the
    // orientation choices that must hold through the solve and the target.
    // `value` is a dimension's evaluated expression (drawing units, degrees
    // for Angular; ignored by geometric kinds). Fails with the sentence that
    // names the kind and what it needs.
    static zendral_base::Result<Built> prepare(const zendral_model::Constraint& constraint,
                                               const Model& model, std::span<const double> x,
                                               double value);
    // Starting contact parameters of two circles or ellipses touching: the
    // closest pair of samples every 5 degrees; nothing without one.
    static std::optional<std::pair<double, double>> contact_guess(const std::vector<GeomRef>& refs,
                                                                  const Model& model,
                                                                  std::span<const double> x);

    // Appends exactly `rows` residuals for x.
    void eval(const Model& model, std::span<const double> x, std::vector<double>& out) const;
    // The current value: |first row| with target 0; degrees for Angular.
    double measure(const Model& model, std::span<const double> x) const;
    // Point and first derivative of refs[which] (a circle, arc or ellipse,
    // taken as its full curve) at angle or parameter t.
    static std::optional<std::pair<Vec2, Vec2>> curve_at(const std::vector<GeomRef>& refs,
                                                         std::size_t which, const Model& model,
                                                         std::span<const double> x, double t);
};

} // namespace zendral_constraints::residual
