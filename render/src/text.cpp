// Text entities placed in their style's font.

#include "zendral_render/text.hpp"

#include "zendral_doc/drawing.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_render/context.hpp"

namespace zendral_render {

zendral_fonts::Shaped place_text_entity(const Drawing& drawing, const zendral_doc::Text& text,
                                        std::string_view str) {
    const zendral_doc::TextStyle style = text_style(drawing, text.style);
    const zendral_fonts::TextFont font = zendral_fonts::TextFont::resolve(style.font);
    // The style gives only the font and the mirroring; height, width factor
    // and slant are the text's own.
    zendral_fonts::TextPlacement p;
    if (text.alignPt) p.align_pt = text.alignPt->xy();
    p.insert = text.insert.xy();
    p.height = text.height;
    p.rotation = text.rotation;
    p.width_factor = text.widthFactor;
    p.oblique = text.oblique;
    p.backwards = style.backwards;
    p.upside_down = style.upsideDown;
    p.halign = static_cast<std::uint8_t>(text.halign);
    p.valign = static_cast<std::uint8_t>(text.valign);
    return zendral_fonts::place(font, str, p).first;
}

} // namespace zendral_render
