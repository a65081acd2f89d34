// The measuring commands of the calculator palette, the control channel and
// scripts: `radius.measure` (the radius and diameter of a circle or arc),
// `angle.measure` (the smaller angle between two rays, or between two lines
// toward their far ends) and `measuregeom`, which hands a request on to a
// distance, radius, angle or area measurement by its "mode". None of them
// changes the drawing or the selection.
//
//   run_radius(s, {{"handle", "2A"}});                 // {"diameter":10.0,"message":"Radius
//   = 5.0000\nDiameter = 10.0000","radius":5.0} run_angle(s, {{"vertex", {0, 0}}, {"p1", {1, 0}},
//   {"p2", {0, 1}}});  // {"angle":90.0,"message":"Angle = 90.0000°"} run_measuregeom(s, {{"mode",
//   "ar"}, {"points", ...}});              // as `area`
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::utility {

// measuregeom {mode?: distance|d|radius|r|angle|a|area|ar (any case; default
// distance), ...}: `dist` and `area` run through the session with the same
// arguments, their result or failure returned as is; radius and angle call
// run_radius and run_angle.
EngineResult<JsonValue> run_measuregeom(Session& session, const nlohmann::json& args);

// radius.measure {handles} | {handle} (default the selection) →
// {diameter, message, radius}; only the first object is measured.
EngineResult<JsonValue> run_radius(Session& session, const nlohmann::json& args);

// angle.measure {vertex, p1, p2} | {h1, h2} → {angle (degrees, 0 to 180),
// message}.
EngineResult<JsonValue> run_angle(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::utility
