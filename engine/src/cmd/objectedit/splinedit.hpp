// SPLINEDIT's editing core: one named option applied to one spline. Fit-point
// options edit the points the curve was fitted through and fit it again;
// control-point options edit the control frame directly and drop the fit data.
// The JSON runner and the typed command both go through `run_splinedit`, so a
// typed edit and the same JSON call change the drawing identically.
//
//   run_splinedit(s, {{"handle", "2A"}, {"option", "fitmove"}, {"index", 1}, {"to", {4, 2}}});
//        // {"handle": "2A"}: fit point 1 now at (4, 2), the curve fitted again
//   run_splinedit(s, {{"handle", "2A"}, {"option", "join"}, {"handles2", {"2B"}}});
//        // {"handle": "2A", "joined": 1}
//
// Control-point indices address the distinct control points (`distinct`): a
// periodic spline's repeated points and a closed spline's repeated closing
// point move, weigh and go together with the point they repeat.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"

namespace zendral_engine::cmd::objectedit::splinedit {

// {handle | handles, option, ...} → {"handle": H}, or {"handle": H,
// "joined": N} after a join. Only the first target is edited. Fails, leaving
// the drawing as it was, on a locked layer ("The object is on a locked
// layer."), a target that is no spline ("Object selected is not a spline."),
// and with every error of `edit` and `join`.
EngineResult<JsonValue> run_splinedit(Session& session, const nlohmann::json& args);

// Applies `option` (lower case; every option but "join") to a copy of the
// spline and returns the new geometry: a spline, or a lightweight polyline for
// "polyline". Reads the option's keys from `args`; touches no drawing.
EngineResult<zendral_model::EntityKind> edit(const zendral_geom::Spline& spline,
                                             std::string_view option, const nlohmann::json& args);

// Joins the objects to the open spline `handle` (`closed` is its flag) and
// returns the objects the join absorbed, each with its space, as they were
// before it. Fails with "Cannot join to a closed spline.", "Select objects to
// join to the spline." (nothing but the spline itself), the no-document error
// and the errors of the curve join.
EngineResult<std::vector<std::pair<zendral_model::Space, zendral_model::Entity>>>
join(Session& session, zendral_model::Handle handle, bool closed,
     std::span<const zendral_model::Handle> handles);

// The index of the point nearest to `to` (the first of equally near ones);
// none for an empty list.
std::optional<std::size_t> nearest(std::span<const zendral_geom::Vec2> points,
                                   zendral_geom::Vec2 to);

// The number of control points a user may address: all of an open spline's;
// a periodic spline's without the `degree` repeated ones; a closed spline's
// without a last point that repeats the first.
std::size_t distinct(const zendral_geom::Spline& spline);

// The stored control-point indices that hold distinct point `index`: index,
// index + D, index + 2D, ... below the control count; empty when index ≥ D.
std::vector<std::size_t> copies(const zendral_geom::Spline& spline, std::size_t index);

// True for a closed spline whose start is not clamped: its last `degree`
// control points repeat its first ones.
bool periodic(const zendral_geom::Spline& spline);

// `index` of the arguments: a non-negative JSON integer.
EngineResult<std::size_t> index(const nlohmann::json& args);

// An optional unit direction under `key` (absent or null: none); a value
// that is no point longer than 1e-12 fails.
EngineResult<std::optional<zendral_geom::Vec2>> dir_param(const nlohmann::json& args,
                                                          std::string_view key);

// The operations; each works on a copy and returns the new spline.
EngineResult<zendral_geom::Spline> set_weight(const zendral_geom::Spline& spline, std::size_t index,
                                              double weight);
EngineResult<zendral_geom::Spline> add_control(const zendral_geom::Spline& spline,
                                               zendral_geom::Vec2 point);
EngineResult<zendral_geom::Spline> move_control(const zendral_geom::Spline& spline,
                                                std::size_t index, zendral_geom::Vec2 point);
EngineResult<zendral_geom::Spline> kink(const zendral_geom::Spline& spline,
                                        zendral_geom::Vec2 point);
EngineResult<zendral_geom::Spline> add_fit(const zendral_geom::Spline& spline, std::size_t index,
                                           bool before, zendral_geom::Vec2 point);
EngineResult<zendral_geom::Spline> elevate(const zendral_geom::Spline& spline, std::size_t order);
EngineResult<zendral_geom::Spline> move_fit(const zendral_geom::Spline& spline, std::size_t index,
                                            zendral_geom::Vec2 point);
EngineResult<zendral_geom::Spline> tangents(const zendral_geom::Spline& spline,
                                            std::optional<zendral_geom::Vec2> start,
                                            std::optional<zendral_geom::Vec2> end);
EngineResult<zendral_geom::Spline> tolerance(const zendral_geom::Spline& spline, double value);

} // namespace zendral_engine::cmd::objectedit::splinedit
