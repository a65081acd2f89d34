// One segment of a bulge path from vertices where they lie, without making a
// Polyline of them (a copy that a hatch of many loops would pay once per loop).
#pragma once

#include <optional>

#include "zendral_geom/curve.hpp"

namespace zendral_geom {

// The segment from vertex v to the point next, as Polyline::segments makes
// it: an arc by v's bulge, else a line; none where the two points coincide
// (within 1e-9) and there is no bulge, a segment the path skips.
std::optional<Segment> bulge_segment(const PolyVertex& v, Vec2 next);

} // namespace zendral_geom
