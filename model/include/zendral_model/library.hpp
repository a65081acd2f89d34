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

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_model/pattern_line.hpp"
#include "zendral_model/styles.hpp"

namespace zendral_model {

struct Drawing;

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

// The 19 built-in linetypes, BORDER first; in inches.
std::vector<Linetype> standard_linetypes();
// The same, sized for the drawing's units.
std::vector<Linetype> standard_linetypes_for(const Drawing& drawing);

} // namespace library

} // namespace zendral_model
