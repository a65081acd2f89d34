// The pieces of the per-kind entity drawing (`entity_parts` in context.hpp)
// that other drawing code shares or that are worth checking on their own:
// the values resolved once per entity, the linetype stroke every curve ends
// in, the circle's segment count and the point size.
//
//   Working w = ...;                      // resolved once for the entity
//   stroke(b, ctx, w, points);            // dashed by w.linetype, if any
#pragma once

#include <cstdint>
#include <vector>

#include "zendral_render/display_list.hpp"

namespace zendral_model {
struct Dimension;
struct Drawing;
struct Entity;
struct Linetype;
enum class KindId : std::uint8_t;
} // namespace zendral_model

namespace zendral_render {

// What an entity is drawn with, resolved before its kind is looked at.
// Tolerances are in the entity's own drawing units (the options' output
// units divided by the context scale).
struct Working {
    const zendral_model::Linetype* linetype = nullptr; // null: continuous
    double ltscale = 1.0;
    float width = 0.0f; // millimetres; 0 with lineweights off
    Ink ink;
    double tolerance = 0.001;
    double min_pattern = 0.0;
};

// Strokes a line of points given in drawing units: one polyline without a
// linetype; with one, its dashes (a one-point piece drawn as a point). Fewer
// than two points draw nothing. With the text switch on, a complex
// linetype's texts follow along the same points.
void stroke(Builder& b, const Ctx& ctx, const Working& w, const std::vector<Vec2>& points);

// A dimension drawn from its layout: strokes in the style's dimension-line
// and extension-line colours, lineweights and linetypes, then the filled
// arrowheads, then the text (when the options show text). `linetype`,
// `width` and `ltscale` are the entity's own resolved values.
void dimension(Builder& b, const Ctx& ctx, const zendral_model::Entity& e,
               const zendral_model::Dimension& dim,
               const zendral_model::Linetype* linetype, float width, double ltscale);

// The closed outline of a circle: n + 1 points, the last repeating the first,
// with n segments enough for the chord tolerance (1 for a radius that is not
// finite or not above 1e-9, at most 4096). The radius is taken as its
// absolute value.
std::vector<Vec2> circle_points(Vec2 center, double radius, double tolerance);

// The size of point figures: PDSIZE when positive, else a share of
// `reference` (the point view height in drawing units): 5 percent for 0,
// |PDSIZE| percent for a negative value.
double point_size(const zendral_model::Drawing& drawing, double reference);


} // namespace zendral_render
