// The font dimension text is written in: the text style that a dimension
// style names, resolved to a font, with the values of that style record that
// shape the text.
//
//   DimTextFont f = dim_text(drawing, style);   // style's overrides applied
//   place(f.font, "12.5", {.height = 2.5, .width_factor = f.width_factor});
#pragma once

#include "zendral_fonts/shaped.hpp"

namespace zendral_model {
struct Drawing;
struct DimStyle;
} // namespace zendral_model

namespace zendral_render {

struct DimTextFont {
    zendral_fonts::TextFont font;
    double height = 0.0;       // the text style's fixed height; 0 for none
    double width_factor = 1.0; // as the text style record holds them
    double oblique = 0.0;      // radians
};

// The text style named by the style's DIMTXSTY (ASCII case ignored; the
// standard style on the stroke font when the drawing has none of that name),
// its font resolved by name.
DimTextFont dim_text(const zendral_model::Drawing& drawing, const zendral_model::DimStyle& style);

} // namespace zendral_render
