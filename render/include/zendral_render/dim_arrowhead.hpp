// The catalogue of arrowhead kinds that dimensions, leaders and the DXF
// writer's arrow blocks share, and the reading of an arrow block name as one
// of them.
//
//   Arrowhead a = Arrowhead::parse(" _ClosedBlank ");  // Arrowhead::ClosedBlank
//   std::string_view block = a.block_name();           // "_ClosedBlank"
//   ArrowGeom g = arrowhead(a, tip, {1, 0}, 2.5);       // outlines and fills
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_render::dim {

struct Arrowhead {
    // The kind codes, as stored in one byte.
    enum Kind : std::uint8_t {
        ClosedFilled = 0,
        ClosedBlank = 1,
        Closed = 2,
        Dot = 3,
        DotSmall = 4,
        DotBlank = 5,
        Oblique = 6,
        ArchTick = 7,
        Open = 8,
        Open90 = 9, // right angle
        Open30 = 10,
        Origin = 11,  // origin indicator
        Origin2 = 12, // origin indicator 2
        Small = 13,
        BoxFilled = 14,
        BoxBlank = 15,
        DatumFilled = 16,
        DatumBlank = 17,
        Integral = 18,
        None = 19,
    };
    static constexpr std::uint8_t kCount = 20;

    Kind kind = ClosedFilled;

    // The kind an arrow block name stands for. White space around the name,
    // leading underscores and every character that is not an ASCII letter or
    // digit are ignored, and so is letter case. Never fails: the empty name
    // and names of no kind give the closed filled arrow, so a caller that must
    // tell them apart looks at the name itself.
    static Arrowhead parse(std::string_view name);

    // The standard DXF block name of the kind ("_ClosedFilled" ...); "_None"
    // for a code outside the catalogue.
    std::string_view block_name() const;

    friend bool operator==(Arrowhead, Arrowhead) = default;
};

// An arrowhead's geometry: polylines to stroke and triangles to fill (three
// vertices each).
struct ArrowGeom {
    std::vector<std::vector<zendral_geom::Vec2>> lines;
    std::vector<zendral_geom::Vec2> tris;
};

// The arrowhead of a kind at `tip`, pointing along the unit vector `dir` (from
// the line into the arrow), `size` long. A zero or non-finite direction counts
// as (1, 0); the size is taken as its absolute value, 0 when not finite.
// Closed, open and datum kinds lie behind the tip; dots, boxes, origin marks,
// the oblique stroke, the tick and the integral are centred on it.
ArrowGeom arrowhead(Arrowhead a, zendral_geom::Vec2 tip, zendral_geom::Vec2 dir, double size);

} // namespace zendral_render::dim
