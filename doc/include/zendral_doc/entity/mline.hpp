// Multiline styles and multilines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zendral_doc/entity/common.hpp"
#include "zendral_geom/curve.hpp"

namespace zendral_doc {

// Describes a multiline as a style, a list of vertices with gaps, and flags for caps and closing.
// Each multiline carries its own copy of the style in def, so two multilines naming the same style
// compare unequal when those copies differ. Lines, cross segments and fill polygons worked out
// from it go into MLineGeometry, which is separate from the stored record and has no equality
// operator.
struct MLineElement {
    double offset = 0.0; // positive lies to the left of the direction of travel
    Color color = Color::ByLayer{};
    std::string linetype = "ByLayer";
    friend bool operator==(const MLineElement&, const MLineElement&) = default;
};

struct MLineCaps {
    bool line = false;
    bool outerArc = false;
    bool innerArcs = false;
    // Radians: the default is a quarter turn, 90 degrees.
    double angle = 1.5707963267948966;
    friend bool operator==(const MLineCaps&, const MLineCaps&) = default;
};

enum class MLineJust : std::uint8_t { top, zero, bottom };

struct MLineStyle {
    std::string name = "STANDARD";
    std::string description;
    // Two lines by default, 0.5 to the left and 0.5 to the right of the path, so 1.0 apart; color
    // and linetype keep their ByLayer defaults.
    std::vector<MLineElement> elements{MLineElement{0.5}, MLineElement{-0.5}};
    MLineCaps startCaps;
    MLineCaps endCaps;
    bool joints = false;
    std::optional<Color> fill;
    friend bool operator==(const MLineStyle&, const MLineStyle&) = default;
};

struct MLineCut {
    std::uint64_t element = 0;
    double start = 0.0;
    double end = 0.0;
    friend bool operator==(const MLineCut&, const MLineCut&) = default;
};

struct MLineVertex {
    Vec3 p;
    std::vector<MLineCut> cuts; // gaps on the segment that starts here
    friend bool operator==(const MLineVertex&, const MLineVertex&) = default;
};

struct MLineGeometry;

struct MLine {
    std::string style;
    MLineStyle def; // full copy; all geometry comes from it
    double scale = 1.0;
    MLineJust justification = MLineJust::top;
    bool closed = false;
    bool noStartCaps = false;
    bool noEndCaps = false;
    std::vector<MLineVertex> vertices;
    friend bool operator==(const MLine&, const MLine&) = default;
};

struct MLineElementLine {
    std::uint64_t element = 0;
    Vec2 start;
    Vec2 end;
};

struct MLineGeometry {
    std::vector<MLineElementLine> element_lines;
    std::vector<zendral_geom::Segment> cross_segments;
    std::vector<std::vector<Vec2>> fill_polygons;
};

} // namespace zendral_doc
