// The small pictures of the parametric overlay: one glyph per geometric
// constraint kind, the padlock of fixed objects and dimensional labels, and
// a filled arrowhead. Each routine appends canvas shapes in screen points
// and keeps no state, so the pictures are testable without a window:
//
//   Shapes out;
//   parametric::paint_glyph(out, {10, 10, 24, 24}, "Parallel", colour);
//   parametric::arrow(out, colour, tip, from);
#pragma once

#include <span>
#include <string_view>

#include "zendral_ui/canvas/canvas.hpp"

namespace zendral_ui::parametric {

using canvas::Rect;
using canvas::Shapes;

// The glyph of a constraint kind by its exact display name ("Coincident",
// "Parallel" ...) in the rectangle, drawn on a 16 × 16 grid laid over it;
// radii follow the rectangle's width. Any other text draws a circle.
void paint_glyph(Shapes& out, const Rect& r, std::string_view kind, Color32 color);

// The padlock in the square cell of side 16 · unit whose top-left is given.
void lock(Shapes& out, Vec2 top_left, double unit, Color32 color);

// A filled arrowhead 8 points long and 5 wide with its point at `tip`,
// pointing from `from` towards `tip`; equal points give a degenerate one.
void arrow(Shapes& out, Color32 color, Vec2 tip, Vec2 from);

// A filled convex polygon without outline, as a triangle fan.
void fill_convex(Shapes& out, std::span<const Vec2> points, Color32 color);

} // namespace zendral_ui::parametric
