// Hatches and regions share the boundary loop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zendral_model/entity/common.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/pattern_line.hpp"
#include "zendral_geom/curve.hpp"

namespace zendral_model {

using zendral_geom::PolyVertex;

// One closed boundary loop; the last vertex joins the first.
struct HatchLoop {
    std::vector<PolyVertex> vertices;
    bool outer = false;
    std::vector<Handle> sources; // traced from, for associative upkeep
    friend bool operator==(const HatchLoop&, const HatchLoop&) = default;
};

struct Gradient {
    std::string name; // upper case: "LINEAR", "CYLINDER", ...
    Color color1;
    Color color2;
    double angle = 0.0;
    bool centered = false;
    friend bool operator==(const Gradient&, const Gradient&) = default;
};

struct Hatch {
    std::string pattern;
    bool solid = false;
    std::vector<HatchLoop> loops;
    double scale = 1.0;
    double angle = 0.0;
    bool associative = false;
    std::uint8_t style = 0; // island detection: 0 normal, 1 outer, 2 ignore
    double elevation = 0.0;
    std::optional<Gradient> gradient;
    Vec2 origin;
    std::optional<Color> background;
    std::vector<PatternLine> patternLines;
    friend bool operator==(const Hatch&, const Hatch&) = default;
};

} // namespace zendral_model
