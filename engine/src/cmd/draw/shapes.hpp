// Vertex lists of the closed outlines drawn by the polygon and rectangle
// commands. Pure functions: the caller turns the list into a closed polyline.
#pragma once

#include <cstddef>
#include <vector>

#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine {

// Side counts below 3 become 3, above 1024 become 1024.
inline constexpr std::size_t kMinPolygonSides = 3;
inline constexpr std::size_t kMaxPolygonSides = 1024;

// The regular polygon about `centre`, counter-clockwise. Inscribed: `point` is
// vertex 0. Circumscribed: `point` is the middle of the edge from vertex 0 to
// vertex 1.
std::vector<zendral_geom::PolyVertex> polygon_vertices(zendral_geom::Vec2 centre,
                                                       zendral_geom::Vec2 point, std::size_t sides,
                                                       bool inscribed);

// The regular polygon whose first edge runs from `first` to `second`; it lies
// to the left of that edge and runs counter-clockwise.
std::vector<zendral_geom::PolyVertex> polygon_from_edge(std::size_t sides, zendral_geom::Vec2 first,
                                                        zendral_geom::Vec2 second);

// The axis-aligned rectangle spanned by two corners, counter-clockwise from
// its bottom edge. Its corners are rounded when `fillet_radius` > 0 and the
// quarter circles fit; otherwise cut when both chamfer distances are > 0 and
// fit (`chamfer1` along the horizontal edges, `chamfer2` along the vertical
// ones); otherwise plain. Widths are 0; only the rounded corners carry bulges.
std::vector<zendral_geom::PolyVertex> rect_with_corners(zendral_geom::Vec2 first,
                                                        zendral_geom::Vec2 opposite,
                                                        double fillet_radius, double chamfer1,
                                                        double chamfer2);

} // namespace zendral_engine
