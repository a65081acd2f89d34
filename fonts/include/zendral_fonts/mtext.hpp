// Multiline text laid out for drawing: the contents broken into lines (word
// wrapping against the reference width, line breaks, right-to-left lines in
// visual order), the lines spaced, attached and placed at the insertion
// point, and the shaped runs grouped into pieces of one colour. Text with
// TABs, "\p" codes or columns goes to the paragraph layout instead.
//
//   MTextParams params;
//   params.height = 2.5;
//   params.width = 40.0; // wrap at 40 drawing units
//   params.attach = 5;   // middle centre on the insertion point
//   MTextLayout out = mtext::layout_mtext_with("{\\C1;Red} words\\Pnext line", params);
//   // out.pieces: a red piece, then one without colour; out.lines: 2 texts
#pragma once

#include <string_view>

#include "zendral_fonts/mtext_layout.hpp"

namespace zendral_fonts::mtext {

// Lays the contents out. Never fails: unusable heights, widths, rotations
// and spacings fall back to 1, no wrapping, 0 and 1; attachments are clamped
// to 1-9. Empty contents give one empty line.
MTextLayout layout_mtext_with(std::string_view contents, const MTextParams& params);

} // namespace zendral_fonts::mtext
