// The standard paper sizes, and the sheet that a layout's paper space is drawn
// on: the paper rectangle in paper units and the printable area inside its
// margins.
//
//   const PaperSize* p = paper_size(" iso_a4 ");       // the ISO A4 row
//   std::optional<Sheet> s = sheet(drawing, "Layout1"); // none without that layout
//   // s->size is (width, height) in millimetres in a metric drawing, else inches.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_model {
struct Drawing;
struct PageSetup;
}

namespace zendral_render::paper {

// One standard paper, its size given upright (width <= height).
struct PaperSize {
    std::string_view name;                     // display name, "ISO A4 (210.00 x 297.00 MM)"
    std::span<const std::string_view> aliases; // further accepted names, "A4", "ISO A4"
    double width_mm = 0.0;
    double height_mm = 0.0;
    bool inch = false; // defined in inches (its millimetres are inches x 25.4)
};

// The 25 standard papers: ISO A0-A6, ISO B0-B5, the ANSI and Legal papers and
// the ARCH papers, in the order paper lists show them.
extern const std::array<PaperSize, 25> PAPER_SIZES;

// The sheet of a layout, in paper units, its lower-left corner at (0, 0).
struct Sheet {
    zendral_geom::Bounds2 printable; // inside the margins
    zendral_geom::Vec2 size;         // paper width and height
    double unit_mm = 1.0;            // millimetres per paper unit: 1 or 25.4
};

// The paper a name stands for: its display name or one of its aliases,
// compared with white space, "-" and "_" removed and ASCII letters folded,
// so "iso_a4", " A 4 " and "ISO-A4" all name ISO A4. The first row in table
// order that matches; null for no match and for a blank name.
const PaperSize* paper_size(std::string_view name);

// Millimetres per paper unit: 1 when the header variable MEASUREMENT reads as
// the integer 1 (metric), 25.4 (inches) otherwise, a missing variable
// included.
double paper_unit_mm(const zendral_model::Drawing& drawing);
// Millimetres per paper unit of a page setup: 25.4 when it gives inches, 1
// when it gives millimetres; for one that gives neither, as the drawing's
// MEASUREMENT says (above).
double paper_unit_mm(const zendral_model::Drawing& drawing, const zendral_model::PageSetup& page);

// The sheet of the layout of that name (exact name first, then the first one
// equal ignoring ASCII case); none when the drawing has no such layout.
// Sizes that are not positive finite numbers fall back to ANSI A (215.9 x
// 279.4 mm), sizes above 100 m are cut to 100 m; landscape puts the longer
// side across whatever order the page setup stores the sides in. Margins
// that are not finite numbers >= 0 count as 0; margins that leave no room
// make the whole sheet printable.
std::optional<Sheet> sheet(const zendral_model::Drawing& drawing, std::string_view layout);

} // namespace zendral_render::paper
