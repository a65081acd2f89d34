// The vertex operations of PEDIT: cutting a polyline in two between two
// vertices, straightening the run between two vertices, and reading the
// fixed tangent directions that the curve fit honours.
//
//   auto hs = pedit_vertex::break_poly(s, h, poly, 1, 3);  // {h, new piece}
//   pedit_vertex::straighten(poly.vertices, 1, 4);         // 2 and 3 removed
//   auto t = pedit_vertex::tangent_param(args, poly.vertices.size());
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::objectedit::pedit_vertex {

// Cuts `poly` (the geometry of `handle`) between vertices i and j: an open
// polyline keeps vertices 0..lo and gets a new polyline of hi..n-1 (a piece
// of fewer than 2 vertices is dropped); a closed one becomes one open piece
// hi..n-1, 0..lo. The first piece replaces the entity's geometry, the others
// are added to its space with its properties. Returns `handle` followed by
// the added handles. Fails with "The object is on a locked layer.", the
// vertex-index error, "Cannot break a polyline at its end vertex.",
// "Breaking there would remove the whole polyline." or "No such object.".
EngineResult<std::vector<zendral_model::Handle>> break_poly(Session& session,
                                                            zendral_model::Handle handle,
                                                            const zendral_model::LwPolyline& poly,
                                                            std::size_t i, std::size_t j);

// Removes the vertices strictly between a and b (in index order) and makes
// the segment starting at the lower one straight; widths stay.
EngineResult<void> straighten(std::vector<zendral_geom::PolyVertex>& vertices, std::size_t a,
                              std::size_t b);

// The fixed tangents of `args["tangents"]` ([{index, angle (degrees) |
// direction}]) for a polyline of `count` vertices: one entry per vertex,
// empty where none is given, else the unit direction.
EngineResult<std::vector<std::optional<zendral_geom::Vec2>>>
tangent_param(const nlohmann::json& args, std::size_t count);

} // namespace zendral_engine::cmd::objectedit::pedit_vertex
