// The placement of a block reference.
#include "zendral_model/entity/insert.hpp"

#include <cmath>

namespace zendral_model {

// translate(insert) · rotate(rotation) · scale(sx, sy) · translate(−base),
// written out column by column. No guards: a zero scale gives a singular
// matrix and non-finite members give non-finite entries, as callers expect.
zendral_geom::Mat3 Insert::transform(Vec2 base) const {
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    const double sx = scale.x;
    const double sy = scale.y;
    return zendral_geom::Mat3{{
        sx * c,
        sx * s,
        -sy * s,
        sy * c,
        insert.x - base.x * sx * c + base.y * sy * s,
        insert.y - base.x * sx * s - base.y * sy * c,
    }};
}

} // namespace zendral_model
