// The text of text entities, attribute definitions and block attributes:
// one line shaped in its style's font and placed by the entity's alignment.
//
//   Shaped run = place_text_entity(drawing, text, text.value);
//   b.shaped(ctx, ink, run, width);
#pragma once

#include <string_view>

#include "zendral_fonts/shaped.hpp"

namespace zendral_doc {
struct Drawing;
struct Text;
} // namespace zendral_doc

namespace zendral_render {

// `str` shaped as one line in the font of the payload's text style (a
// missing style or font falls back to the stroke font) and placed by the
// payload's insertion and alignment points, height, rotation, width factor,
// oblique angle and alignment, mirrored as the style's `backwards` and
// `upsideDown` flags say. The caller picks the string: a text's own value,
// a definition's tag, an attribute's value.
zendral_fonts::Shaped place_text_entity(const zendral_doc::Drawing& drawing,
                                        const zendral_doc::Text& text, std::string_view str);

} // namespace zendral_render
