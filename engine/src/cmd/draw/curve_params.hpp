// Positions along path pieces and stretches cut out of a chain of pieces, as
// trimming and breaking measure and rebuild polylines.
//
//   auto segs = Polyline{vertices, false}.segments();
//   double t = modify::param_on(segs[0], pick);          // 0 at the start, 1 at the end
//   auto piece = modify::sub_polyline(segs, 2.5, 7.0);  // vertices of that stretch
#pragma once

#include <span>
#include <vector>

#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::modify {

// A straight piece's length, or an arc piece's radius × sweep (a sweep of
// 1e-9 or less counting as a whole turn).
double segment_length(const zendral_geom::Segment& segment);

// Where the point lies along the piece, in its direction of travel, in [0, 1]:
// the clamped line parameter of a straight piece (0 for one of no length);
// for an arc piece, the angle from the start angle over the sweep, clamped,
// and measured from the other end for a clockwise piece.
double param_on(const zendral_geom::Segment& segment, zendral_geom::Vec2 point);

// The vertices of an open polyline that runs along the pieces from distance
// `from` to distance `to` (measured from the first piece's start). Partial
// arc pieces carry the bulge of their partial sweep; every width is 0. Empty
// when the stretch covers no piece (from ≥ to, or beyond the last piece).
std::vector<zendral_geom::PolyVertex> sub_polyline(std::span<const zendral_geom::Segment> segments,
                                                   double from, double to);

} // namespace zendral_engine::cmd::modify
