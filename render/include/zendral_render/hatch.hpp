// Hatches: filled solid, filled with a two-colour gradient, or covered with
// the line families of a pattern (a pattern too dense to show its lines on
// the output is filled solid). The boundary loops themselves never show.
//
//   hatch::draw(b, ctx, e, h, ink, width, tolerance);   // from entity_parts
//   auto polys = hatch::fill_loops(h, 0.01);            // hit tests
//   auto sample = hatch::pattern_swatch(lines, 60.0);   // pattern palette
//
// Pattern pieces are point lists in drawing units: two points a segment, one
// point a dot. Nothing here fails; every limit cuts work off silently.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <vector>

#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/pattern_line.hpp"
#include "zendral_render/display_list.hpp"

namespace zendral_model {
struct Drawing;
struct Entity;
struct Hatch;
} // namespace zendral_model

namespace zendral_render::hatch {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using Piece = std::vector<Vec2>;
using Polygon = std::vector<Vec2>; // a ring: the last point joins the first

// The work limits of one hatch.
inline constexpr std::size_t kMaxOwnFamilies = 1024;
inline constexpr long long kMaxLines = 20'000;          // per family, whole sweep
inline constexpr long long kMaxLinesInWindow = 100'000; // per family, window sweep
inline constexpr std::size_t kMaxDashSteps = 100'000;   // dash elements per span
inline constexpr std::size_t kMaxPieces = 999'999;      // sweeping stops above this
inline constexpr std::size_t kMaxGradientTriangles = 200'000;
inline constexpr double kMaxIslandWork = 20'000'000.0; // ring points the island filter tests
inline constexpr std::size_t kMaxSwatchPieces = 4000;

// One line family laid out for one hatch. In the family's frame (origin at
// `base`, x along the lines) line k lies at y = k * spacing and its dash
// pattern is shifted by k * shift along the line.
struct Family {
    double angle = 0.0; // radians: the family's angle plus the hatch's
    Vec2 base;          // drawing units
    Vec2 offset;        // from one line to the next, drawing units
    double spacing = 0.0;
    double shift = 0.0;
    std::vector<double> dashes; // scaled: > 0 dash, 0 dot, < 0 gap
};

// The hatch's boundary loops as fill polygons: each tessellated as a closed
// bulge polyline (its repeated closing point dropped), loops of fewer than
// three points and repeats of a kept loop (the same points in the same cyclic
// order, either way round, within 1e-4) left out, then filtered by the island
// style: 0 keeps all, 1 (outer) those inside at most one other loop, 2
// (ignore) those inside no other loop.
std::vector<Polygon> fill_loops(const zendral_model::Hatch& hatch, double tolerance);

// The hatch's own pattern lines (at most 1024) when it has any, else the
// named built-in pattern in the drawing's units, else ANSI31, else none.
std::vector<zendral_model::PatternLine> lines_of(const zendral_model::Drawing& drawing,
                                                 const zendral_model::Hatch& hatch);

// The families of `lines_of` laid out by the hatch's scale, angle and
// origin; those whose spacing is not finite or below 1e-9 are left out.
std::vector<Family> families(const zendral_model::Drawing& drawing,
                             const zendral_model::Hatch& hatch);

// Whether the pattern's lines would merge on the output, `h` being half the
// minimum pattern length in drawing units.
bool dense(const zendral_model::Drawing& drawing, const zendral_model::Hatch& hatch, double h);

// The pattern pieces inside the polygons (even-odd), family by family and
// line by line: only inside `window` (drawing units) when given; dashes
// drawn continuous where a repeat is shorter than 2h; stopped, keeping what
// was made, when `cancel` is set.
std::vector<Piece> pattern_lines_until(const zendral_model::Drawing& drawing,
                                       const zendral_model::Hatch& hatch,
                                       const std::vector<Polygon>& polygons,
                                       const std::optional<Bounds2>& window, double h,
                                       const std::atomic<bool>* cancel);

// Up to 4000 pieces of the families inside the square (0, 0)-(side, side),
// scaled so that the longest period repeats six times across it; none for a
// side that is not positive and finite or families without a period.
std::vector<Piece> pattern_swatch(const std::vector<zendral_model::PatternLine>& lines,
                                  double side);

// Draws the hatch: the fill (solid, gradient or dense pattern) when the
// options' fill switch is on, else nothing for fills; a pattern's background
// (fill switch on) and then its lines in the ink and width.
void draw(Builder& b, const Ctx& ctx, const zendral_model::Entity& e,
          const zendral_model::Hatch& hatch, const Ink& ink, float width, double tolerance);

} // namespace zendral_render::hatch
