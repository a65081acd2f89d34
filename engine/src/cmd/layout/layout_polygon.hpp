// The polygonal-boundary step of the viewport commands: points one by one,
// tangent arcs on request, undo of the last point and closing. The collector
// never touches the drawing; the calling machine passes it every input of its
// polygon step, shows its prompt and preview, and takes the finished list.
//
//   PolygonInput poly;
//   poly.input(point {0, 0});   poly.prompt();   // "Specify next point or [Arc/Close/Undo]:"
//   poly.input(keyword "Arc");  poly.input(point {0, 2});   // a half circle, bulge 1
//   poly.input(point {-1, 2});  poly.input(Enter);  // the three closed vertices
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::layout::viewports {

inline constexpr std::size_t kPolygonMostVertices = 10000;
// A point this close to the last vertex, or closer, adds nothing.
inline constexpr double kPolygonDuplicate = 1e-12;
// A tangent arc that turns this far (half its included angle) or more is refused.
inline constexpr double kPolygonLargestTurn = 3.141591653589793;

struct PolygonInput {
    // Bulge of a vertex: the segment to the next one; widths are always 0.
    std::vector<zendral_geom::PolyVertex> vertices;
    bool arc = false; // the next point ends a tangent arc

    // One input: nothing (keep asking), the closed polygon's vertices (the
    // collector is then empty again), or a plain-message error for the user
    // with the collector unchanged. Selections are ignored.
    EngineResult<std::optional<std::vector<zendral_geom::PolyVertex>>> input(const Input& in);
    // The vertices of the closed polygon, leaving the collector empty; fails
    // with fewer than three vertices, which then stay.
    EngineResult<std::vector<zendral_geom::PolyVertex>> close();
    Prompt prompt() const;
    // Nothing without vertices; otherwise one closed lightweight polyline
    // through the vertices and the cursor, with default common properties for
    // the caller to replace.
    std::vector<zendral_model::Entity> preview(zendral_geom::Vec2 cursor) const;
};

} // namespace zendral_engine::cmd::layout::viewports
