// Feature control frames.
#pragma once

#include <string>
#include <utility>

#include "zendral_model/entity/common.hpp"
#include "zendral_model/named_table.hpp"

namespace zendral_model {

struct DimStyle;
struct TextStyle;
struct Header;
struct Drawing;

struct Tolerance {
    Vec3 insert;
    Vec3 dir{1.0, 0.0, 0.0}; // the frame's x axis
    std::string style;       // dimension style, ASCII case ignored
    std::string text;        // cells split by "%%v", rows by "^J"
    friend bool operator==(const Tolerance&, const Tolerance&) = default;

    // The frame's (text height, gap) from the dimension style that `style`
    // names (the default style when none does): a fixed height of the style's
    // text style, else its text height times the dimension scale (the style's,
    // else the header's DIMSCALE, else 1); 0.18 when that is not positive. The
    // gap is the style's text gap times the scale, not bounded here.
    std::pair<double, double> text_size(const NamedTable<DimStyle>& dim_styles,
                                        const NamedTable<TextStyle>& text_styles,
                                        const Header& header) const;
    // The same with the drawing's dimension styles, text styles and header.
    std::pair<double, double> text_size(const Drawing& drawing) const;
};

} // namespace zendral_model
