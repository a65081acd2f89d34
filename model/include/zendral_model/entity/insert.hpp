// Block references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zendral_model/entity/text.hpp"
#include "zendral_geom/mat.hpp"

namespace zendral_model {

struct Insert {
    std::string block;
    Vec3 insert;
    Vec3 scale{1.0, 1.0, 1.0};
    double rotation = 0.0;
    std::vector<Attrib> attribs; // stored already placed
    std::uint32_t cols = 1;
    std::uint32_t rows = 1;
    double colSpacing = 0.0;
    double rowSpacing = 0.0;

    // Block coordinates to the space of the reference:
    // insert + R(rotation) · S(sx, sy) · (p − base).
    zendral_geom::Mat3 transform(Vec2 base) const;

    friend bool operator==(const Insert&, const Insert&) = default;
};

} // namespace zendral_model
