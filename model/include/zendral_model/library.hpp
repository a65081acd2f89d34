// The hatch patterns and linetypes every drawing can use without loading a
// file. Their values are defined in inches; a drawing whose MEASUREMENT is 1
// gets them multiplied by 25.4.
//
//   auto p = library::pattern("ansi31");            // ANSI31, in inches
//   auto q = library::pattern_for(drawing, "DASH"); // in the drawing's units
//   auto lts = library::standard_linetypes_for(drawing);
//
// Every call builds fresh records owned by the caller.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_model/pattern_line.hpp"
#include "zendral_model/styles.hpp"

namespace zendral_model {

struct Drawing;
struct Hatch;

namespace library {

// A hatch pattern: its line families in drawing order; none is the solid fill.
struct HatchPattern {
    std::string name;
    std::string description;
    std::vector<PatternLine> lines;
    friend bool operator==(const HatchPattern&, const HatchPattern&) = default;
};

// The 23 built-in patterns, SOLID first.
std::vector<HatchPattern> standard_patterns();
// The first built-in pattern of that name, ASCII case ignored and nothing
// trimmed; in inches.
std::optional<HatchPattern> pattern(std::string_view name);
// The same, sized for the drawing's units.
std::optional<HatchPattern> pattern_for(const Drawing& drawing, std::string_view name);

// The line families a hatch is drawn with when its own list is empty: the
// built-in pattern of its name sized for the drawing's units, else ANSI31's
// (the renderer's stand-in for a name the library does not hold); empty for a
// solid fill.
std::vector<PatternLine> library_lines(const Drawing& drawing, const Hatch& hatch);

// Gives every pattern hatch of the drawing (model space, layouts, blocks)
// that takes its lines from the library those lines as its own, sized for
// the units the drawing has now. Run before MEASUREMENT changes, it keeps the
// hatches already drawn as they are: only new hatches take the new units.
// Returns how many hatches changed.
std::size_t keep_hatch_lines(Drawing& drawing);

// The 19 built-in linetypes, BORDER first; in inches.
std::vector<Linetype> standard_linetypes();
// The same, sized for the drawing's units.
std::vector<Linetype> standard_linetypes_for(const Drawing& drawing);

} // namespace library

} // namespace zendral_model
