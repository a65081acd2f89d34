// The steps of the spline editor that only its own sources call, and the
// limits they share.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "cmd/objectedit/splinedit.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::objectedit::splinedit {

// Two points closer than this are one point: a kink's two copies, a closing
// control point that repeats the start.
inline constexpr double kCoincide = 1e-12;
// A pick this close to a fit point lands on it; a closing point this close to
// the start is dropped when the spline is opened.
inline constexpr double kPick = 1e-9;
// The most fit points a spline may have, and the most segments of a polyline
// made from one.
inline constexpr std::size_t kFitLimit = 20000;
inline constexpr std::size_t kHighestOrder = 26;
inline constexpr std::size_t kPrecisionMax = 99;

// Closes the spline: fitted again closed through its fit points, or its
// control points with the first repeated at the end.
zendral_geom::Spline close(const zendral_geom::Spline& spline);
zendral_geom::Spline spline_open(const zendral_geom::Spline& spline);
// Fitted through `points` when given, else through its own fit points.
EngineResult<zendral_geom::Spline>
refit_with(const zendral_geom::Spline& spline,
           std::optional<std::vector<zendral_geom::Vec2>> points);
// The same curve without its fit data.
zendral_geom::Spline purge(const zendral_geom::Spline& spline);
EngineResult<zendral_geom::Spline> delete_fit(const zendral_geom::Spline& spline,
                                              std::size_t index);
EngineResult<zendral_geom::Spline> delete_control(const zendral_geom::Spline& spline,
                                                  std::size_t index);
// Straight segments through evenly spaced parameters: precision (1 to 99,
// 10 when not given) per control point.
zendral_model::LwPolyline spline_to_poly(const zendral_geom::Spline& spline,
                                         std::optional<std::size_t> precision);

} // namespace zendral_engine::cmd::objectedit::splinedit
