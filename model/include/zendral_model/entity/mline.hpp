// Multiline styles and multilines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_model/entity/common.hpp"
#include "zendral_geom/curve.hpp"

namespace zendral_model {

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
    double angle = 1.5707963267948966;
    friend bool operator==(const MLineCaps&, const MLineCaps&) = default;
};

enum class MLineJust : std::uint8_t { top, zero, bottom };

struct MLineStyle {
    std::string name = "STANDARD";
    std::string description;
    std::vector<MLineElement> elements{MLineElement{0.5}, MLineElement{-0.5}};
    MLineCaps startCaps;
    MLineCaps endCaps;
    bool joints = false;
    std::optional<Color> fill;

    // "STANDARD": elements at 0.5 and -0.5, square ends without caps, no
    // joints, no fill (the same as a default-constructed style).
    static MLineStyle default_style();

    // The style made safe for geometry: elements with non-finite offsets or
    // offsets of 1e12 or more in magnitude dropped, at most the first 16 kept,
    // sorted by offset from largest to smallest (one zero element when none
    // is left), cap angles clamped to [10°, 170°] (π/2 when not finite).
    MLineStyle sanitized() const;

    friend bool operator==(const MLineStyle&, const MLineStyle&) = default;
};

// The first style whose name equals `name` (surrounding white space of the
// request removed, ASCII letters compared without case); null when none does.
const MLineStyle* find_mline_style(const std::vector<MLineStyle>& styles, std::string_view name);

// The style that new multilines use, from the styles of a drawing and the
// text value of its CMLSTYLE variable (absent when the variable is not set or
// holds no text): that style, else "STANDARD", else the default style.
MLineStyle current_mline_style(const std::vector<MLineStyle>& styles,
                               std::optional<std::string_view> cmlstyle);
// The same from the styles found by the caller (null for none): the style
// CMLSTYLE names, else "STANDARD", else the default style.
MLineStyle current_mline_style(const MLineStyle* named, const MLineStyle* standard);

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

    // A new multiline through the plan points (z = 0, no cuts, caps shown),
    // keeping an unsanitised copy of the style.
    static MLine make(const MLineStyle& style, const std::vector<Vec2>& points, bool closed,
                      MLineJust justification, double scale);

    // One unit direction per segment; zero for a segment 1e-9 long or shorter.
    std::vector<Vec2> directions() const;
    // One miter vector per vertex: element e sits at vertex i at
    // p_i + miters()[i] · offsets()[e].
    std::vector<Vec2> miters() const;
    // The offset of each element (stored order), justified and scaled.
    std::vector<double> offsets() const;
    // Element pieces left by the cuts, caps, joints and fill outline.
    MLineGeometry geometry() const;
    // The element pieces as line segments, then the cross segments; no fill.
    std::vector<zendral_geom::Segment> segments() const;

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

} // namespace zendral_model
