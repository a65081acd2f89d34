// The JSON side of the arc commands and of the circle variants: ARC with its
// three forms, the nine dotted arc variants (one runner that picks the
// construction from the keys present, whatever the variant's name), the
// tangent continuation of the last line or arc, and the circle variants by
// centre and diameter, two points or three points.
//
// Angles in the arguments are degrees, counter-clockwise from +X. Every
// runner checks all its arguments before it adds its one entity and returns
// {"handle": ...}; an error adds nothing.
//
//   draw::run_arc(s, {{"center", {0, 0}}, {"radius", 5}, {"start", 0}, {"end", 90}});
//   draw2::run_arc_variant(s, {{"start", {0, 0}}, {"end", {2, 0}}, {"direction", 90}});
//   draw2::run_arc_continue(s, {{"end", {10, 10}}});  // from the last line or arc
#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::draw {

// {p1, p2, p3} through three points | {start, center, end} | {center, radius,
// start, end}; errors are reported under `arc`.
EngineResult<JsonValue> run_arc(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::draw

namespace zendral_engine::cmd::draw2 {

// The `direction` argument as an angle in radians: a number of degrees (not
// normalised), or a vector [dx, dy] / {x, y} longer than 1e-12 (normalised
// into [0, 2π)). Nothing for anything else, texts included.
std::optional<double> direction_param(const nlohmann::json& args);

// Every dotted arc variant: `start` with `center` and then `end`, `angle` or
// `length`; `start` with `end` and then `angle`, `direction` or `radius`.
// Errors are reported under `arc`.
EngineResult<JsonValue> run_arc_variant(Session& session, const nlohmann::json& args);

// {end}, leaving the last line, arc or open polyline tangentially, or
// {start, direction, end} from a given start in a given direction.
EngineResult<JsonValue> run_arc_continue(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::draw2
