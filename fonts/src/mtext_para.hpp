// The paragraph layout of multiline text: word wrapping with paragraph
// indents, tab stops (left, center, right, decimal), paragraph alignment
// (justified and distributed lines included), space before and after
// paragraphs, and the flow of lines into columns. The simple layout hands
// text with TABs, "\p" codes or columns to it.
//
//   MTextParams params;
//   params.height = 1.0;
//   params.width = 20.0;
//   Fmt base;
//   MTextLayout out = para::layout("\\pxqj;a long paragraph...", params, base);
#pragma once

#include <string_view>

#include "zendral_fonts/mtext_layout.hpp"
#include "zendral_fonts/mtext_paragraphs.hpp"
#include "zendral_fonts/mtext_parse.hpp"

namespace zendral_fonts::para {

// Lays the contents out in the base format. Never fails: unusable widths,
// spacings, gutters and column heights fall back to no wrapping, factor 1,
// no gutter and no column height.
MTextLayout layout(std::string_view contents, const MTextParams& params, const Fmt& base);

} // namespace zendral_fonts::para
