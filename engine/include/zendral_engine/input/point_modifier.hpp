// A point modifier typed at a point prompt and not used up yet: a base point
// to offset from, the midpoint of two points, a point filter, an angle
// override, an object-snap override, a temporary tracking point or tracking.
// The session keeps them in a list, the most recently typed last.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zendral_geom/vec.hpp"

namespace zendral_engine {

namespace pointmod {

// A point filter: each flag tells that the coordinate is taken from the
// filter's first point.
struct Axes {
    bool x = false;
    bool y = false;
    bool z = false;

    // ".x", ".y", ".z", ".xy", ".xz", ".yz" in any letter case; none for
    // everything else (".yx" and ".xyz" too). The text is not trimmed.
    static std::optional<Axes> parse(std::string_view text);
    // A dot and the upper-case letters of the set axes: ".X", ".XY", ".YZ".
    std::string name() const;
    // The letters X, Y, Z of the axes whose flag equals `wanted`.
    std::string letters(bool wanted) const;

    friend bool operator==(const Axes&, const Axes&) = default;
};

} // namespace pointmod

struct PointModifier {
    enum class Kind {
        From,          // a base point, then an offset from it
        Mid,           // the midpoint between two points
        Filter,        // a point filter (.X, .XY ...)
        AngleOverride, // "<" angle: the next point is held to a direction
        Snap,          // an object-snap override for the next point
        TemporaryTrack,
        Tracking,
    };
    using Axes = pointmod::Axes;

    Kind kind = Kind::From;
    // The point the modifier keeps while it waits for another: the base point
    // of From, the first point of Mid and Filter, the last tracking point,
    // the base of an angle override. None while it waits for it.
    std::optional<zendral_geom::Vec2> first;
    Axes axes;              // Filter
    std::uint32_t snap = 0; // Snap: the kind bits, 0 for "none"
    // AngleOverride: the unit direction the next point is held to, from `first`.
    zendral_geom::Vec2 direction{0.0, 0.0};

    friend bool operator==(const PointModifier&, const PointModifier&) = default;
};

} // namespace zendral_engine
