// The built-in single-stroke font, "Zendral Stroke": glyphs drawn as polylines
// on a grid of units (x from 0 to the glyph's width, at most 4; y from -2 at
// the bottom of descenders through 0 on the baseline to 6 at the cap line).
// One unit is a sixth of the text height.
//
//   auto g = stroke::glyph(U'A');                    // width 4, "0c2i4c 1f3f"
//   draw_stroke_glyph(lines, g->strokes, x, h / 6, wf, shear);
//   x += stroke::advance(U'A', h) * wf;
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_fonts {

// One glyph of the stroke font. `strokes` is a list of strokes separated by
// blanks; each stroke is a run of two-character points: a digit "0"-"4" for x
// and a letter "a"-"i" for y (-2 to 6).
struct StrokeGlyph {
    double width = 0.0; // in grid units
    std::string_view strokes;
};

namespace stroke {

using zendral_geom::Vec2;

// Grid units from the baseline to the cap line.
inline constexpr double kCapUnits = 6.0;
// Units of space after every glyph.
inline constexpr double kSpacing = 1.6;
// Width in units of the box drawn for a character nothing can draw.
inline constexpr double kBoxUnits = 4.0;

// The glyph of exactly this character (no case folding, no decomposition):
// the space, printable ASCII, the degree and plus-minus signs, O with stroke
// (both cases), the bullet and the diameter sign. None for anything else.
std::optional<StrokeGlyph> glyph(char32_t ch);

// The strokes of a strokes text, each a list of points in grid units. Pieces
// between blanks that are empty are dropped; a pair of bytes that is not a
// point, and an odd byte at the end, is skipped, so a piece of no points
// gives an empty stroke.
std::vector<std::vector<Vec2>> strokes(std::string_view text);

// The pen advance of a character at text height `h`, before the width factor:
// (width + spacing) / 6 x h for a character with a glyph, 2/3 h for other
// white space, 14/15 h (the missing-glyph box and its spacing) otherwise.
double advance(char32_t ch, double h);

// East Asian wide characters: their fallback glyphs are sized by the em, not
// by the cap height.
bool is_east_asian_wide(char32_t ch);

// Format characters that take no room and are not drawn (zero-width spaces
// and joiners, direction marks, embeddings and isolates, word joiner, byte
// order mark).
bool is_invisible_format(char32_t ch);

// Appends one polyline per non-empty stroke of `strokes`. A grid point (x, y)
// goes to (x0 + unit * (width_factor * x + shear * y), unit * y); a stroke of
// one point becomes a dot: a tick 0.2 units to the right.
void draw_stroke_glyph(std::vector<std::vector<Vec2>>& out, std::string_view strokes, double x0,
                       double unit, double width_factor, double shear);

// Appends the box drawn for a character no font can draw: a closed outline
// 4 width units wide and `height` tall from pen `x` on the baseline; never
// sheared.
void missing_glyph_box(std::vector<std::vector<Vec2>>& out, double x, double height,
                       double width_unit);

// Drawing units per thousandth of an em for a glyph that a fallback outline
// face draws in stroke-font text: height / 1000 for an East Asian wide
// character (its em becomes the text height), else height / cap_height (the
// face's capitals as tall as the stroke font's). Cap heights below 1, or not
// a number, count as 1.
double stroke_fallback_metrics(char32_t ch, double cap_height, double height);

} // namespace stroke

// The drawing functions are also reachable without the namespace.
using stroke::draw_stroke_glyph;
using stroke::missing_glyph_box;
using stroke::stroke_fallback_metrics;

} // namespace zendral_fonts
