// Hatches and regions share the boundary loop.
#pragma once

#include <cstdint>
#include <memory>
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

// The pattern lines exactly as a DXF file held them (in drawing units,
// turned and placed with the hatch: angle in degrees, origin the base point,
// delta the offset), with the hatch values and model lines they were read
// into. Turning lines into the pattern's own units and back is not exact in
// floating point; a hatch that still has these values writes its lines as
// read, so saving an unchanged hatch gives the same groups every time.
struct FilePatternLines {
    double scale = 1.0;
    double angle = 0.0;
    Vec2 origin;
    std::vector<PatternLine> read; // the model's lines made from them
    std::vector<PatternLine> file;
};

// Not part of a hatch's value: hatches with the same lines are equal
// whatever file they came from.
struct FilePatternCache {
    std::shared_ptr<const FilePatternLines> lines;
    friend bool operator==(const FilePatternCache&, const FilePatternCache&) { return true; }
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
    FilePatternCache filePattern;
    friend bool operator==(const Hatch&, const Hatch&) = default;
};

} // namespace zendral_model
