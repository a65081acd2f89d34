// The area of a polyline's vertices where they lie, without making a
// Polyline of them (a copy a long polyline pays dearly for).
#pragma once

#include <span>

#include "zendral_geom/curve.hpp"

namespace zendral_geom {

// Polyline::area of these vertices: signed, positive counter-clockwise, with
// the circular parts of bulged pieces.
double polyline_area(std::span<const PolyVertex> vertices, bool closed);

} // namespace zendral_geom
