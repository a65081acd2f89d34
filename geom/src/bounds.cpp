/*
 * Finds a box's centre without overflow: coordinates of opposite sign are halved first, and an
 * empty box gives the origin.
 */
#include "zendral_geom/bounds.hpp"

namespace zendral_geom {

namespace {
double safe_center(double a, double b) {
    if ((a < 0.0) != (b < 0.0)) return a * 0.5 + b * 0.5;
    return a + (b - a) * 0.5;
}
} // namespace

Vec2 Bounds2::center() const {
    if (is_empty()) return {0.0, 0.0};
    return {safe_center(min.x, max.x), safe_center(min.y, max.y)};
}

} // namespace zendral_geom
