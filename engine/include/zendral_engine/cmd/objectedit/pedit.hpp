// PEDIT's editing kernel: one named option applied to one polyline (a line or
// an arc is turned into one first), the joining of touching lines, arcs and
// open polylines onto a polyline's ends, and the two curve fits of a
// polyline's vertices. The JSON runner and the command's state machine both
// edit through `pedit_apply` and `pedit_join`, so a typed edit and the same
// JSON call change the drawing alike.
//
//   pedit_apply(s, h, "close", {});                          // {"handle": "2A"}
//   pedit_apply(s, h, "join", {{"handles2", {"2B", "2C"}}});  // {"handle": "2A", "joined": 2}
//   run_pedit(s, {{"handle", "2A"}, {"option", "width"}, {"width", 0.5}});
//   pedit_join(s, h, others, 0.01);                           // how many were merged
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::objectedit {

// The runner of `pedit`: `pedit_apply` for each target (`handles`, else
// `handle`, else the selection) with `option`, stopping at the first failure.
// One target gives its own result, several {"results": [...]}.
EngineResult<JsonValue> run_pedit(Session& session, const nlohmann::json& args);

// Applies one option (close, open, join, width, fit, spline, decurve, reverse,
// ltypegen, vertex, or its letter c o j w f s d r l e) to the polyline, line or
// arc `handle`, reading the option's values from `args`. Returns
// {"handle": H}; join adds "joined", the vertex action break "handles".
// A failure leaves the drawing as it was (a join stores the converted
// polyline before it looks for pieces; a break that fails half-way keeps the
// pieces written).
EngineResult<JsonValue> pedit_apply(Session& session, zendral_model::Handle handle,
                                    std::string_view option, const nlohmann::json& args);

// Merges the lines, arcs and open polylines of `others` whose ends lie within
// `fuzz` (at least 1e-6) of an end of the open polyline, line or arc `target`
// into it, end to end, and removes them. The target keeps its handle,
// properties and direction; the merged pieces are reversed as needed and
// lose their properties. Returns how many were merged; 0 changes nothing.
// Fails with "no such object", "Select a polyline." or "Cannot join to a
// closed polyline.".
EngineResult<std::size_t> pedit_join(Session& session, zendral_model::Handle target,
                                     std::span<const zendral_model::Handle> others, double fuzz);

// The curve fit: every segment becomes two arcs that meet at a joint point,
// tangent to the direction at each vertex (the fixed one of `tangents[i]`
// when given, else one from the neighbouring vertices). 2m vertices for m
// segments, plus the end vertex of an open polyline.
std::vector<zendral_geom::PolyVertex>
fit_vertices(std::span<const zendral_geom::PolyVertex> vertices, bool closed,
             std::span<const std::optional<zendral_geom::Vec2>> tangents);

// The spline fit: straight pieces sampled from the cubic B-spline whose
// control points are the vertices (uniform periodic when closed, clamped when
// open), `segments` samples per span and 20000 intervals at most.
std::vector<zendral_geom::PolyVertex>
spline_vertices(std::span<const zendral_geom::PolyVertex> vertices, bool closed, unsigned segments);

} // namespace zendral_engine::cmd::objectedit
