// Circular arcs built from a start point, an end point or a centre together
// with an included angle, a chord length, a start tangent or a radius. The arc
// commands, arc continuation and the polyline arc options share them.
//
// Every result runs counter-clockwise from its start angle to its end angle,
// both normalised into [0, 2π); a clockwise request is stored with its two
// ends swapped. A construction gives nothing unless the centre is finite, the
// radius finite and above 1e-9 and both angles finite. None touches a drawing.
//
//   arc_sca({10, 0}, {0, 0}, kPi / 2);   // quarter from (10,0) to (0,10)
//   arc_sed({0, 0}, {2, 0}, {0, 1});     // upper half circle, stored 0 → π
//   arc_ser({0, 0}, {10, 0}, -5.0001);   // nearly a half circle, major side
#pragma once

#include <optional>

#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::curves {

// Start S, centre C and a signed included angle in radians (positive runs
// counter-clockwise from S); the angle is clamped to a full turn, and a full
// turn gives equal start and end angles. Nothing for |angle| < 1e-12.
std::optional<zendral_geom::Arc> arc_sca(zendral_geom::Vec2 start, zendral_geom::Vec2 center,
                                         double angle);

// Start S, centre C and a signed chord length: positive for the minor arc,
// negative for the major one, both counter-clockwise from S. Nothing when the
// chord is longer than the diameter (1e-9 of slack).
std::optional<zendral_geom::Arc> arc_scl(zendral_geom::Vec2 start, zendral_geom::Vec2 center,
                                         double length);

// Start, end and a signed included angle in radians: positive runs
// counter-clockwise from the start to the end, negative clockwise. Nothing for
// a full turn or more, an angle below 1e-9, or coincident ends.
std::optional<zendral_geom::Arc> arc_sea(zendral_geom::Vec2 start, zendral_geom::Vec2 end,
                                         double angle);

// Start, end and the tangent direction at the start (any length). Nothing for
// a direction of 1e-9 or less, coincident ends, or an end on the tangent line.
std::optional<zendral_geom::Arc> arc_sed(zendral_geom::Vec2 start, zendral_geom::Vec2 end,
                                         zendral_geom::Vec2 direction);

// Start, end and a signed radius, counter-clockwise from the start: positive
// takes the centre left of start → end (the minor arc), negative or zero the
// major arc. Nothing when the radius cannot span the chord (1e-9 of slack).
std::optional<zendral_geom::Arc> arc_ser(zendral_geom::Vec2 start, zendral_geom::Vec2 end,
                                         double radius);

} // namespace zendral_engine::cmd::curves
