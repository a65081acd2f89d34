// The boundary of filled triangles, as polylines.
//
//   auto lines = outline::fill_outlines(fill::triangulate_evenodd(loops));
//
// An edge shared by two triangles cancels; horizontal edges are matched by
// overlap along their height rather than end to end, since slab fills split
// a horizontal line differently above and below it. Points are matched by the
// exact bits of their coordinates (−0 counts as +0), so no tolerance is used.
#pragma once

#include <span>
#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_render::outline {

using zendral_geom::Vec2;

// More vertices than this give the bounding rectangle instead of the traced outline.
inline constexpr std::size_t kMaxVertices = 600'000;

// Three vertices per triangle; vertices after the last whole triangle are
// ignored. Each outline is an open polyline; one that closes ends on its
// first point. The set of outlines is fixed, their order and where each
// starts are not.
std::vector<std::vector<Vec2>> fill_outlines(std::span<const Vec2> triangles);

} // namespace zendral_render::outline
