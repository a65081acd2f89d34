// A dimension's drawn geometry as plain shapes: the runs of its lines, its
// filled polygons (arrowheads) and its text as placed. Explode turns these
// into lines, polylines, solids and a multiline text.
//
// For now the geometry comes from the block a dimension was generated with;
// laying a dimension out from its definition points is still to come, and a
// dimension without a block has no geometry here.
//
//   if (auto g = dimension_in(drawing, dim)) for (auto& run : g->runs) ...
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_model {
struct Drawing;
struct Dimension;
} // namespace zendral_model

namespace zendral_render {

struct DimGeometryText {
    std::string text; // multiline text contents; empty when there is no text
    zendral_geom::Vec2 position;
    double height = 0.0;
    double rotation = 0.0; // radians
    friend bool operator==(const DimGeometryText&, const DimGeometryText&) = default;
};

struct DimGeometry {
    std::vector<std::vector<zendral_geom::Vec2>> runs;  // open point runs
    std::vector<std::vector<zendral_geom::Vec2>> fills; // filled polygons, closing edge implied
    DimGeometryText text;
    friend bool operator==(const DimGeometry&, const DimGeometry&) = default;
};

// The geometry of the dimension's generated block (looked up by name, ASCII
// case ignored), in drawing coordinates: each line, and each polyline and arc
// as one run (arcs flattened), each 2D solid as the polygon of its distinct
// corners, the one text or multiline text as the text. Points (definition
// markers) are left out. None when the dimension has no block, the block is
// missing, or it holds anything else (a nested block reference, a second
// text ...), which these shapes could not carry without losing it.
std::optional<DimGeometry> dimension_in(const zendral_model::Drawing& drawing,
                                        const zendral_model::Dimension& dimension);

} // namespace zendral_render
