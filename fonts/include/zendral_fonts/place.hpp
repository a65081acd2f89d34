// One line of text shaped in its font and placed in drawing coordinates.
//
// The shapers build a run in its own frame: x along the baseline from the
// start of the run, y up, baseline at 0, already scaled by the text height and
// width factor and sheared by the oblique angle. `place` then moves the run to
// its insertion point by justification, rotation and mirroring.
//
// Lines that hold a right-to-left character are reordered and shaped as a
// whole by complex::shape (shape.hpp), by all four shapers and measurers
// below; when it declines (too many characters), the line is shaped here in
// logical order.
//
//   Shaped a = shape_stroke("AB", 6.0, 1.0, 0.0);          // advance 9.6
//   std::optional<Shaped> b = ttf::shape(face, "AB", 2.5, 1.0, 0.0);
//   auto [run, cell] = place(font, "Text", TextPlacement{.insert = {10, 5}, .height = 2.5});
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "zendral_fonts/face.hpp"
#include "zendral_fonts/shaped.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_fonts {

using zendral_geom::Bounds2;

// How one line of a text entity (or a linetype text, a feature control frame,
// dimension text) sits in the drawing.
struct TextPlacement {
    std::optional<Vec2> align_pt; // second alignment point
    Vec2 insert;                  // insertion point
    double height = 1.0;          // cap height of the letters
    double rotation = 0.0;        // radians, counter-clockwise
    double width_factor = 1.0;    // horizontal scale of the glyphs
    double oblique = 0.0;         // slant angle in radians
    bool backwards = false;       // mirrored in X
    bool upside_down = false;     // mirrored in Y
    std::uint8_t valign = 0;      // 0 baseline, 1 bottom, 2 middle, 3 top
    std::uint8_t halign = 0;      // 0 left, 1 center, 2 right, 3 aligned, 4 middle, 5 fit
    // Off: an outline glyph kept as real text (in `glyphs`) gets an empty
    // `glyph_fills` entry instead of its placed contours, for a caller that
    // draws such glyphs from their records. A long line then holds one small
    // record per glyph rather than a copy of every outline.
    bool glyph_contours = true;
    TextView view;
};

// The line in the built-in stroke font. Heights that are not finite and
// positive count as 1, width factors that are not finite or within 1e-6 of 0
// count as 1 (negative ones mirror the glyphs); the shear is the tangent of
// the oblique angle, clamped to [-10, 10].
Shaped shape_stroke(std::string_view text, double height, double width_factor, double oblique);

// The width of the line in the stroke font, without building it. The height
// and width factor are used as passed.
double line_width(std::string_view text, double height, double width_factor);

namespace ttf {

// The line in an outline face (characters it lacks from a fallback face);
// none when the face cannot be opened.
std::optional<Shaped> shape(const Face& face, std::string_view text, double height,
                            double width_factor, double oblique);

// The width of the line in an outline face; none when the face cannot be
// opened.
std::optional<double> width(const Face& face, std::string_view text, double height,
                            double width_factor);

} // namespace ttf

// The line shaped in its font and moved into drawing coordinates, with the
// bounds of its text cell (from a third of the height below the baseline to
// the cap line, over the run's advance). The run's `advance` stays unplaced.
std::pair<Shaped, Bounds2> place(const TextFont& font, std::string_view text,
                                 const TextPlacement& p);

} // namespace zendral_fonts
