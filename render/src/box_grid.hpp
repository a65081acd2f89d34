// A grid of about one cell per box over the union of some boxes, so that the
// boxes near a point or another box are found without testing every box.
// Fill grouping matches loop boxes through it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "zendral_geom/bounds.hpp"

namespace zendral_render::box_grid {

struct Grid {
    zendral_geom::Bounds2 all;
    std::size_t side = 1;
    double cell_w = 0.0;
    double cell_h = 0.0;
    // The boxes of every cell, cell after cell (row by row) in one list;
    // `starts[c]` is where cell c's run begins and `starts[c + 1]` where it
    // ends. One list instead of one per cell keeps a grid of many boxes to a
    // few allocations.
    std::vector<std::size_t> starts;
    std::vector<std::size_t> members;
    // Boxes covering more than kMaxCellsPerBox cells, and those the caller
    // marked unbounded: they belong to every cell.
    std::vector<std::size_t> big;

    // The cell of `v` along one axis, clamped to the grid.
    std::size_t column(double v) const;
    std::size_t row(double v) const;
    std::size_t cell_count() const { return side * side; }
    std::span<const std::size_t> cell(std::size_t c) const {
        return {members.data() + starts[c], starts[c + 1] - starts[c]};
    }
    std::span<const std::size_t> at(zendral_geom::Vec2 p) const {
        return cell(row(p.y) * side + column(p.x));
    }
};

// A box covering more grid cells than this goes to `big`.
inline constexpr std::size_t kMaxCellsPerBox = 64;

// The grid of `boxes` (empty ones are left out); a box whose `unbounded`
// entry is set (when given) goes to `big` whatever its size.
Grid make(const std::vector<zendral_geom::Bounds2>& boxes,
          const std::vector<bool>* unbounded = nullptr);

} // namespace zendral_render::box_grid
