// Entity shapes the engine's tests build drawings from, in the plane z = 0.
#pragma once

#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::test {

inline zendral_model::EntityKind line(zendral_geom::Vec2 a, zendral_geom::Vec2 b) {
    return zendral_model::EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}};
}

inline zendral_model::EntityKind circle(zendral_geom::Vec2 c, double r) {
    return zendral_model::EntityKind{zendral_model::Circle{{c.x, c.y, 0}, r}};
}

// Angles in radians, counter-clockwise from start to end.
inline zendral_model::EntityKind arc(zendral_geom::Vec2 c, double r, double start, double end) {
    return zendral_model::EntityKind{zendral_model::Arc{{c.x, c.y, 0}, r, start, end}};
}

} // namespace zendral_engine::test
