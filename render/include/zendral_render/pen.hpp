// Plot-style pens turned into geometry once a list is complete: wide
// polylines with special ends or joins become triangle outlines, patterned
// fills keep only their pattern's pieces.
//
//   pen::apply(list, 1.0);   // millimetres per drawing unit; pens emptied
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zendral_render/display_list.hpp"

namespace zendral_render::pen {

// Pattern cells one list may spend on patterned fills.
inline constexpr double kCellBudget = 2'000'000.0;

// Applies and removes the list's pen rows; `mm_per_unit` must be a positive
// finite number, else the rows are only removed.
void apply(DisplayList& list, double mm_per_unit);
// The triangles of a stroke with those end and join codes and half width.
std::vector<Vec2> stroke(std::span<const Vec2> points, std::uint8_t end, std::uint8_t join,
                         double half_width);
// Appends the end cap at `p` facing the unit direction `d` outwards.
void cap(std::vector<Vec2>& out, std::uint8_t end, Vec2 p, Vec2 d, double half_width);
// The pieces of the fill pattern inside the triangles; none when `scale` is
// not a positive finite number or the cells needed exceed `budget` (which
// keeps what was counted).
std::optional<std::vector<Vec2>> pattern(std::span<const Vec2> tris, std::uint8_t fill,
                                         double& budget, double scale);
// Appends a fan of triangles around `c` from direction `from` to `to`, the
// short way round.
void round_fan(std::vector<Vec2>& out, Vec2 c, double radius, Vec2 from, Vec2 to);

} // namespace zendral_render::pen
