// Even-odd filling of closed loops.
//
//   std::vector<Vec2> tris = fill::triangulate_evenodd({outer, hole});
//   // three vertices per triangle; the hole stays empty
//
// The plane is cut into horizontal slabs at every vertex height, and the
// trapezoids between pairs of edges crossing each slab are filled. Loops need
// no orientation and no nesting order. Loops whose boxes do not overlap,
// directly or through other loops, are filled apart, so that many small
// loops side by side cost about as much as each of them alone.
#pragma once

#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_render::fill {

using zendral_geom::Vec2;

// A group of overlapping loops with more edges than this gives no triangles.
inline constexpr std::size_t kMaxEdges = 200'000;
// The sweep stops after the slab that takes the output past this many vertices.
inline constexpr std::size_t kMaxVertices = 6'000'000;

// Each loop is a ring (its last point joins its first); loops of fewer than
// three points are ignored, as are horizontal edges and edges with a
// coordinate that is not finite. Crossing edges are not split: the pairing
// found at the middle of a slab holds for the whole slab.
std::vector<Vec2> triangulate_evenodd(const std::vector<std::vector<Vec2>>& loops);

} // namespace zendral_render::fill
