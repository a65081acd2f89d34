// SVG import: an SVG or gzip-compressed SVG document as a new metric drawing
// of lines, circles, ellipses, polylines and splines in model space, in
// millimetres with y up, on layers taken from the document's layer groups.
// Geometry only: strokes, fills, text, images and references are not read.
//
//   auto d = zendral_io::svg_read::read(bytes);   // svg or svgz, by content
//   if (!d) show(d.error().display());            // "SVG: ..." and the like
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "zendral_io/io.hpp"

namespace zendral_io::svg_read {

// The new drawing, or a message error; nothing of a failed import is kept.
IoResult<zendral_model::Drawing> read(std::string_view bytes);

// A length in millimetres by its unit: none, "px" and "mm" as they stand,
// "cm", "in", "pt", "pc" converted, any other unit as a 1/96-inch pixel.
// None when no finite number leads the text.
std::optional<double> parse_length_mm(std::string_view text);

// The numbers of a list such as a viewBox, points or path data: separators
// are white space and commas, and "10-5" is two numbers.
struct Numbers {
    std::string_view text;
    std::size_t pos = 0;

    // The next number; none (the position unchanged past the separators)
    // when no number starts there or it does not parse to a finite value.
    std::optional<double> next_num();
};

} // namespace zendral_io::svg_read
