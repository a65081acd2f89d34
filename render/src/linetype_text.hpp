// The texts of complex linetypes (a gas line that reads GAS every few
// units), placed along a stroked path. Shape elements keep their place in the
// pattern through their length but draw nothing.
//
//   for (const Shaped& run : linetype_text::texts(d, pts, lt, ltscale, min_pattern))
//       b.shaped(ctx, ink, run, width);
#pragma once

#include <vector>

#include "zendral_fonts/shaped.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_model {
struct Drawing;
struct Linetype;
} // namespace zendral_model

namespace zendral_render::linetype_text {

// At most this many texts come back from one call.
inline constexpr std::size_t kMaxTexts = 10'000;
// No texts when the pattern would repeat more often than this along the path.
inline constexpr double kMaxRepeats = 50'000.0;

// The linetype's texts along the path, in drawing units and in path order.
// The pattern repeats every Σ|length| × `scale` from the start of the path;
// each text sits at the end of its element, moved by its offsets (x along
// the line, y to its left, both × `scale`) and turned with the line unless
// its rotation is absolute; no upright correction is made. Texts are shaped
// in their element's text style ("Standard", else the stroke font, when it
// names none of the drawing's). A `scale` that is not positive and finite
// counts as 1. Empty when there is nothing to place, or the pattern is
// shorter than `min_pattern` or repeats too often.
std::vector<zendral_fonts::Shaped> texts(const zendral_model::Drawing& drawing,
                                         const std::vector<zendral_geom::Vec2>& points,
                                         const zendral_model::Linetype& linetype, double scale,
                                         double min_pattern);

} // namespace zendral_render::linetype_text
