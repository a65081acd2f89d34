// Handing canvas shapes to the toolkit's draw lists.
#pragma once

#include <string_view>
#include <vector>

#include "zendral_ui/canvas.hpp"

struct ImDrawList;

namespace zendral_ui::canvas {

// Dashes of `dash` points with gaps of `gap` along a screen path, the first
// dash starting at its first point; a dash may turn corners.
void dashed_path(Shapes& out, const std::vector<Vec2>& pts, double dash, double gap, float width,
                 Color32 color);

// Adds the shapes to the draw list in order. Long paths and large meshes are
// handed over in chunks, so that no chunk needs more vertices than 16-bit
// indices reach.
void paint(ImDrawList* dl, const Shapes& shapes);

// Text of the toolkit's font at that size.
void label(ImDrawList* dl, Vec2 pos, float size, Color32 color, std::string_view text);

} // namespace zendral_ui::canvas
