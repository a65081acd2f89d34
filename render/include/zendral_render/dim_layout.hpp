// A dimension laid out from its definition: every stroke with the style role
// it is drawn with, the filled arrowhead triangles, and the dimension text
// both as text and as placed glyph geometry. The operations here compose the
// dimension text and edit the strokes (adding them with their role, cutting
// them inside a circle for breaks and jogs).
//
//   DimGeometry g;
//   g.dim({p1, p2});                    // a dimension-line stroke
//   g.ext_n(std::vector<Vec2>{e, p}, true); // the second extension line
//   g.cut(CutRoles::All, at, 0.25);     // a break around `at`
//   std::string t = linear_text(dim, style, "R", 12.5);
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_fonts/shaped.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_model {
struct Drawing;
struct Dimension;
struct DimStyle;
} // namespace zendral_model

namespace zendral_render {
struct DimTextFont;
}

namespace zendral_render::dim {

// Which style properties a stroke is drawn with.
enum class LineRole : std::uint8_t { Dimension = 0, Extension = 1 };

// The strokes a cut applies to.
enum class CutRoles : std::uint8_t { Dimension = 0, Extension = 1, All = 2 };

struct DimGeometry {
    std::vector<std::vector<zendral_geom::Vec2>> lines; // each at least 2 points
    std::vector<LineRole> roles;                        // one per line
    std::vector<std::vector<zendral_geom::Vec2>> fills; // arrowheads: triangles of 3 points
    std::vector<std::vector<zendral_geom::Vec2>> text_strokes;
    std::vector<std::vector<zendral_fonts::Contour>> text_outlines; // one entry per glyph
    std::vector<zendral_fonts::TextGlyph> text_glyphs;
    std::string plain;                   // the text without formatting, percent codes decoded
    std::string text;                    // the text as multiline text contents
    std::vector<std::size_t> second_ext; // indices into `lines`
    zendral_geom::Vec2 text_pos;         // middle centre of the text
    double text_rotation = 0.0;          // radians
    double text_height = 0.0;
    double measurement = 0.0; // a length, or an angle in radians

    // Adds the stroke with its role; a stroke of fewer than 2 points is
    // dropped.
    void dim(std::vector<zendral_geom::Vec2> stroke);
    void ext(std::vector<zendral_geom::Vec2> stroke);
    // An extension line, listed as part of the second one when `second`.
    void ext_n(std::optional<std::vector<zendral_geom::Vec2>> stroke, bool second);

    // Removes the parts of the strokes of the given roles that lie inside the
    // circle; a stroke split in two becomes two strokes of its role (both
    // still listed as second extension line when the original was). Nothing
    // happens for a radius that is not positive and finite or a centre that
    // is not finite.
    void cut(CutRoles which, zendral_geom::Vec2 center, double radius);
};

// Lays a dimension out from its definition points. `style` is the style the
// dimension names, without the dimension's overrides (they are applied
// here); `font` is its text style's font; `header_scale` is the drawing's
// DIMSCALE, used when the style's own scale is not positive and finite.
// Pure: reads nothing but its arguments.
DimGeometry dimension_geometry_with(const zendral_model::Dimension& dimension,
                                    const zendral_model::DimStyle& style, const DimTextFont& font,
                                    double header_scale);

// The layout of a dimension in its drawing: its style found by name (ASCII
// case ignored; the default style when there is none), the font of the text
// style that style names after the dimension's overrides, and the drawing's
// DIMSCALE (1 when absent or unreadable).
DimGeometry dimension_in(const zendral_model::Drawing& drawing,
                         const zendral_model::Dimension& dimension);

// Whether an angular dimension with its vertex and ends shows the angle that
// runs counter-clockwise from the first end to the second: the one of the
// two angles between the ends that holds the arc point. When false it shows
// the turn from the second end back to the first.
bool angle_from_first(zendral_geom::Vec2 vertex, zendral_geom::Vec2 first,
                      zendral_geom::Vec2 second, zendral_geom::Vec2 arc_point);

// The text of a linear, radial, ordinate or arc-length dimension measuring
// `value` (before DIMLFAC): the formatted value behind `prefix`, with the
// style's post text, limits or tolerance, alternate units, the entity's own
// text and its inspection label and rate. `style` has the overrides applied.
std::string linear_text(const zendral_model::Dimension& dimension,
                        const zendral_model::DimStyle& style, std::string_view prefix,
                        double value);

// The value text with a post text applied: "<>" in the post text stands for
// the value; a post text without it is appended.
std::string post(std::string_view post_text, std::string_view value_text);

// The text joined with the dimension's inspection label and rate by two
// spaces, leaving out the empty ones; unchanged without an inspection mark.
std::string inspected(std::string_view text, const zendral_model::Dimension& dimension);

// Multiline text contents as plain characters, percent codes decoded.
std::string decode_value(std::string_view mtext);
// Multiline text contents with their formatting codes kept (stacks, heights)
// and the percent codes written as the characters they stand for.
std::string decode_percent_codes(std::string_view mtext);

// A filled disc as 24 counter-clockwise triangles (72 vertices) fanned from
// the centre.
std::vector<zendral_geom::Vec2> disc(zendral_geom::Vec2 center, double radius);

} // namespace zendral_render::dim
