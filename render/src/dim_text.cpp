#include "zendral_render/dim_text.hpp"

#include "zendral_doc/dim_style.hpp"
#include "zendral_doc/drawing.hpp"
#include "zendral_render/context.hpp"

namespace zendral_render {

DimTextFont dim_text(const zendral_doc::Drawing& drawing, const zendral_doc::DimStyle& style) {
    const zendral_doc::TextStyle ts = text_style(drawing, style.textStyle);
    DimTextFont out;
    out.font = zendral_fonts::TextFont::resolve(ts.font);
    out.height = ts.height;
    out.width_factor = ts.widthFactor;
    out.oblique = ts.oblique;
    return out;
}

} // namespace zendral_render
