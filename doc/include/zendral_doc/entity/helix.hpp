// Helices.
#pragma once

#include <cstdint>

#include "zendral_doc/entity/common.hpp"

namespace zendral_doc {

// Holds a helix as plain values compared member by member; the defaults give equal base and top
// radii, three turns and a height of 1.
enum class HelixConstrain : std::uint8_t { turnHeight, turns, height };

struct Helix {
    Vec3 center;
    double baseRadius = 1.0;
    double topRadius = 1.0;
    double height = 1.0;
    double turns = 3.0;
    double startAngle = 0.0;
    bool ccw = true;
    HelixConstrain constrain = HelixConstrain::turnHeight;
    friend bool operator==(const Helix&, const Helix&) = default;
};

} // namespace zendral_doc
