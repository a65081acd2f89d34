// Trimming, extending and filleting ellipses and splines. These curves cannot
// be cut against edge pieces in closed form: they are sampled into short
// chords, each chord is cut against the edges, and every hit is refined on the
// curve itself by bisection.
//
//   // A full ellipse cut by a line through its centre, picked above: the
//   // lower half stays.
//   auto pieces = curve_edits::trim_ellipse(ellipse, edges, {0, 2});
//   // An open spline lengthened along its end tangent to the nearest edge.
//   auto longer = curve_edits::extend_spline(spline, edges, {9, 0});
//
// Everything here only computes; the callers change the drawing.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "cmd/modify/fillet_curves.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/fillet.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::objectedit::curve_edits {

// 721 parameters spread evenly from `start` over `sweep`, both ends included.
std::vector<double> ellipse_samples(double start, double sweep);

// --- Trim and extend ---

// The pieces of an ellipse or elliptical arc left after the stretch around
// the pick is cut out at the edges.
EngineResult<std::vector<zendral_model::EntityKind>>
trim_ellipse(const zendral_model::Ellipse& ellipse, std::span<const zendral_geom::Segment> edges,
             zendral_geom::Vec2 pick);

// The pieces of a spline left after the stretch around the pick is cut out.
EngineResult<std::vector<zendral_model::EntityKind>>
trim_spline(const zendral_geom::Spline& spline, std::span<const zendral_geom::Segment> edges,
            zendral_geom::Vec2 pick);

// A closed spline with the stretch between the two cuts around the pick
// parameter taken out: one open spline. `cuts` are ascending parameters inside
// the domain.
EngineResult<zendral_geom::Spline> trim_closed_spline(const zendral_geom::Spline& spline,
                                                      std::span<const double> cuts,
                                                      double pick_param);

// An elliptical arc with the end nearer the pick moved on along its ellipse to
// the nearest edge crossing off the arc.
EngineResult<zendral_model::EntityKind> extend_ellipse(const zendral_model::Ellipse& ellipse,
                                                     std::span<const zendral_geom::Segment> edges,
                                                     zendral_geom::Vec2 pick);

// An open spline lengthened straight along its tangent, at the end nearer the
// pick (the end on a tie), up to the nearest edge ahead.
EngineResult<zendral_model::EntityKind> extend_spline(const zendral_geom::Spline& spline,
                                                    std::span<const zendral_geom::Segment> edges,
                                                    zendral_geom::Vec2 pick);

// --- Fillet ---

// The entity as an operand of the tangent-circle solver: lines longer than
// 1e-12, circles and arcs as full circles, ellipses whole, valid splines.
std::optional<zendral_geom::fillet::TanCurve> tan_curve(const zendral_model::EntityKind& kind);

// Whether a fillet keeps the start side of an arc (circular or elliptical)
// when it is cut back at angle or parameter `at`: the side that was picked
// (`picked`) when `at` lies on the arc, else the end that `at` lies nearer
// to beyond the arc. All values are normalised to [0, 2pi); `sweep` 0 is a
// full turn.
bool fillet_keeps_start(double start, double sweep, double end, double at, double picked);

// An elliptical arc or open spline cut back to the tangent point `t` (curve
// parameter `param`) on the side where it was picked; a full ellipse and a
// closed spline are unchanged; other kinds go to `trim_for_fillet`.
FilletCut fillet_trim(const zendral_model::EntityKind& kind, zendral_geom::Vec2 pick, double param,
                      zendral_geom::Vec2 t);

// The fillet of radius r (0: the meeting point) between two objects of which
// at least one is an ellipse or a spline: the candidate circle whose tangent
// points lie nearest the picks, both objects cut back to it, and the arc.
// Handles, properties and space are left for the caller to fill in.
EngineResult<CurveFillet> fillet_curvy(const zendral_model::EntityKind& first,
                                       const zendral_model::EntityKind& second,
                                       zendral_geom::Vec2 p1, zendral_geom::Vec2 p2, double r);

} // namespace zendral_engine::cmd::objectedit::curve_edits
