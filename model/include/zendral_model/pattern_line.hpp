// One line family of a hatch pattern, in pattern units.
#pragma once

#include <array>
#include <vector>

namespace zendral_model {

struct PatternLine {
    double angle = 0.0; // degrees
    std::array<double, 2> origin{};
    std::array<double, 2> delta{};
    std::vector<double> dashes;
    friend bool operator==(const PatternLine&, const PatternLine&) = default;
};

} // namespace zendral_model
