/*
 * Turns the text style a dimension style refers to into a resolved font plus height, width factor
 * and oblique value, the last three passed on unscaled.
 */
#include "zendral_render/dim_text.hpp"

#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"

namespace zendral_render {

DimTextFont dim_text(const zendral_model::Drawing& drawing, const zendral_model::DimStyle& style) {
    const zendral_model::TextStyle ts = text_style(drawing, style.textStyle);
    DimTextFont out;
    out.font = zendral_fonts::TextFont::resolve(ts.font);
    out.height = ts.height;
    out.width_factor = ts.widthFactor;
    out.oblique = ts.oblique;
    return out;
}

} // namespace zendral_render
