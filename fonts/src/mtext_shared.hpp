// Pieces the simple and the paragraph layout of multiline text share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "zendral_fonts/mtext_layout.hpp"
#include "zendral_fonts/mtext_parse.hpp"
#include "zendral_fonts/shaped.hpp"

namespace zendral_fonts::mtext_shared {

// Text-box coordinates to drawing coordinates: rotated by the layout's
// rotation (0 when not finite) about the insertion point.
struct Placer {
    Vec2 insert;
    double cs = 1.0;
    double sn = 0.0;
    explicit Placer(const MTextParams& params);
    Vec2 operator()(Vec2 p) const {
        return Vec2{insert.x + p.x * cs - p.y * sn, insert.y + p.x * sn + p.y * cs};
    }
};

// A point of a line's frame to drawing coordinates: moved by the line's
// offset, then placed.
struct LineMap {
    Placer place;
    Vec2 move;
    Vec2 operator()(Vec2 p) const { return place(p + move); }
};

// seg_shape(seg, f, x) moved through `map` (as Shaped::map would move it),
// with every point written once in its place. `width` is the segment's
// seg_width, which the caller has already measured. Without
// `glyph_contours`, glyphs kept as real text get empty fill entries; only
// what `view` lets through is shaped.
Shaped seg_shape_placed(const Seg& seg, const Fmt& f, double x, double width, const LineMap& map,
                        bool glyph_contours, const TextView& view = {});

// The attachment point's row (0 top, 1 middle, 2 bottom) and column (0 left,
// 1 centre, 2 right); 0 counts as 1 and values above 9 as 9.
struct AttachCell {
    std::size_t row = 0;
    std::size_t col = 0;
};
AttachCell attach_cell(std::uint8_t attach);

// The width of a blank: the face's own space when it measures one, else the
// stroke font's blank plus the spacing that a measured stroke word leaves out.
double blank_width(const Fmt& f);

// Appends the plain text of a segment: no-break spaces read as blanks, a
// stack as "upper/lower" whatever its separator.
void append_seg_text(std::string& out, const Seg& seg);

// Adds a placed run to the layout; consecutive runs of one colour share a
// piece, across lines too.
void add_run(MTextLayout& out, Shaped&& run, const Fmt& f);

// Fills the layout's paths from its pieces (when `paths`) and its bounds from
// the corners of the text box, already placed (corners that are not finite
// are left out).
void finish(MTextLayout& out, const std::array<Vec2, 4>& placed_corners, bool paths = true);

} // namespace zendral_fonts::mtext_shared
