// Shaping of a line that holds right-to-left text: the line is cut into
// visual runs, each run into stretches of one glyph source (an outline face,
// the stroke font, the missing-glyph box), face stretches are shaped by the
// text shaper and drawn as outlines, the rest with the stroke font.
//
//   if (bidi::has_rtl(text))
//       if (auto run = complex::shape(std::nullopt, text, 2.5, 1.0, 0.0)) ...
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "zendral_fonts/face.hpp"
#include "zendral_fonts/shaped.hpp"

namespace zendral_fonts::complex {

// More decoded characters than this are not shaped here.
inline constexpr std::size_t kMaxChars = 10'000;

// The text (with percent codes) shaped in the face, or in the stroke font when
// none is given, `height` tall (capitals), stretched by `width_factor` and
// sheared by the `oblique` angle in radians. Glyph outlines go to
// `glyph_fills`, stroke glyphs and decorations to `polylines`; no glyph is
// kept as real text. None when the text decodes to no characters or to more
// than kMaxChars.
std::optional<Shaped> shape(const std::optional<Face>& face, std::string_view text, double height,
                            double width_factor, double oblique);

} // namespace zendral_fonts::complex
