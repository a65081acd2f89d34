// Font-free boxes of text, for the extents.
//
// Every estimate counts characters (Unicode code points): a character of
// single-line text is 0.9 × height wide, one of multiline text 0.8 × height,
// and a multiline line is 1.66 × height tall. Style, font and formatting codes
// play no part. All functions are pure.
#pragma once

#include <cstddef>
#include <string_view>

#include "zendral_model/entity/text.hpp"
#include "zendral_geom/bounds.hpp"

namespace zendral_model::extents {

// Box of a single-line text (text, attribute definition or attribute) of
// `chars` characters, placed by its alignment, anchor and rotation.
zendral_geom::Bounds2 text_box(const Text& text, std::size_t chars);

// Box of a multiline text from its lines ("\P" pieces), its width or longest
// line, its columns and its attachment.
zendral_geom::Bounds2 mtext_box(const MText& mtext);

// Whether the text shows nothing: empty, or only white space and "\~" codes.
bool blank(std::string_view text);

// Width of a run of feature-control-frame text: characters × 0.9 × height.
double frame_text_width(std::string_view text, double height);

} // namespace zendral_model::extents
