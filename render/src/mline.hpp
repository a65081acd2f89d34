// Multilines: element lines each with its own colour and linetype, caps,
// joints and an optional fill.
#pragma once

#include <span>

#include "zendral_render/display_list.hpp"

namespace zendral_model {
struct Entity;
struct Linetype;
struct MLine;
} // namespace zendral_model

namespace zendral_render::mline {

void draw(Builder& b, const Ctx& ctx, const zendral_model::Entity& e, const zendral_model::MLine& ml,
          const Ink& ink, float width, double tolerance);
// One polyline without a linetype; with one, its dashes (a one-point piece as
// a point).
void stroke(Builder& b, const Ctx& ctx, const Ink& ink, const zendral_model::Linetype* linetype,
            std::span<const Vec2> points, float width, double ltscale, double min_pattern);

} // namespace zendral_render::mline
