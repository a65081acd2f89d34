// The figure a point entity shows, chosen by the point display mode (PDMODE):
// low five bits 0 dot, 1 nothing, 2 plus, 3 cross, 4 tick (5..31 as 0); bit 32
// adds a circle, bit 64 a square.
//
//   Figure f = point::figure(34, 2.0, {5, 5}, 0.0, 0.001);  // plus and circle
#pragma once

#include <cstdint>
#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_render::point {

using zendral_geom::Vec2;

struct Figure {
    std::vector<std::vector<Vec2>> lines; // figure lines, circle, square
    bool dot = false;                     // a point primitive at the centre
};

Figure figure(std::int64_t mode, double size, Vec2 center, double angle, double tolerance);

} // namespace zendral_render::point
