// Feature control frames: the frame laid out in its dimension style's text
// font and size, its primitives turned into points, and the whole frame drawn
// in the style's dimension-line and text colours.
//
//   GdtLayout l = tolerance::tolerance_in(drawing, payload);   // also for explode
//   tolerance::draw(b, ctx, e, payload, width, tolerance);
#pragma once

#include <vector>

#include "zendral_model/gdt.hpp"
#include "zendral_render/display_list.hpp"

namespace zendral_model {
struct Drawing;
struct Entity;
struct Tolerance;
} // namespace zendral_model

namespace zendral_render::tolerance {

// The frame laid out at the payload's insertion point, turned by its
// direction (0 for a direction that is zero or not finite), with the text
// height and gap of its dimension style (ASCII case ignored; the default
// style when the drawing has none of that name) and texts measured in that
// style's text font and width factor.
zendral_model::GdtLayout tolerance_in(const zendral_model::Drawing& drawing,
                                    const zendral_model::Tolerance& payload);

// The points of one primitive: a path's own points; a closed circle (the
// last point repeating the first) with as many segments as the tolerance
// needs; a counter-clockwise arc from its start angle to its end angle; a
// triangle's three corners.
std::vector<Vec2> gdt_points(const zendral_model::GdtPrim& prim, double tolerance);

// Draws the frame: its boxes in the style's dimension-line colour, and,
// when the options show texts, its symbols (triangles filled) and texts in
// the style's text colour. `width` is the pen width in millimetres,
// `tolerance` the curve tolerance in the entity's units.
void draw(Builder& b, const Ctx& ctx, const zendral_model::Entity& e,
          const zendral_model::Tolerance& payload, float width, double tolerance);

} // namespace zendral_render::tolerance
