// Pieces the simple and the paragraph layout of multiline text share.
#pragma once

#include <array>
#include <string>

#include "zendral_fonts/mtext_layout.hpp"
#include "zendral_fonts/mtext_parse.hpp"

namespace zendral_fonts::mtext_shared {

// The width of a blank: the face's own space when it measures one, else the
// stroke font's blank plus the spacing that a measured stroke word leaves out.
double blank_width(const Fmt& f);

// Appends the plain text of a segment: no-break spaces read as blanks, a
// stack as "upper/lower" whatever its separator.
void append_seg_text(std::string& out, const Seg& seg);

// Adds a placed run to the layout; consecutive runs of one colour share a
// piece, across lines too.
void add_run(MTextLayout& out, Shaped&& run, const Fmt& f);

// Fills the layout's paths from its pieces and its bounds from the corners
// of the text box, already placed (corners that are not finite are left out).
void finish(MTextLayout& out, const std::array<Vec2, 4>& placed_corners);

} // namespace zendral_fonts::mtext_shared
