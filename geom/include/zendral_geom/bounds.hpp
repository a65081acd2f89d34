// Axis-aligned boxes. The empty box has min (+∞, +∞) and max (−∞, −∞); any box
// with a NaN corner or a minimum above its maximum counts as empty.
#pragma once

#include <algorithm>
#include <limits>

#include "zendral_geom/vec.hpp"

namespace zendral_geom {

struct Bounds2 {
    Vec2 min{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Vec2 max{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

    static Bounds2 empty() { return {}; }

    // The box of the points with two finite coordinates; others are skipped.
    template <class Range>
    static Bounds2 from_points(const Range& points) {
        Bounds2 b;
        for (const Vec2& p : points) b.add(p);
        return b;
    }

    // Valid: min ≤ max on both axes (NaN fails).
    bool is_valid() const { return min.x <= max.x && min.y <= max.y; }
    bool is_empty() const { return !is_valid(); }

    // Widens the box by a point whose coordinates are both finite.
    void add(Vec2 p) {
        if (!p.is_finite()) return;
        min.x = std::min(min.x, p.x), min.y = std::min(min.y, p.y);
        max.x = std::max(max.x, p.x), max.y = std::max(max.y, p.y);
    }
    // Merging skips empty boxes.
    void merge(const Bounds2& o) {
        if (o.is_empty()) return;
        if (is_empty()) {
            *this = o;
            return;
        }
        min.x = std::min(min.x, o.min.x), min.y = std::min(min.y, o.min.y);
        max.x = std::max(max.x, o.max.x), max.y = std::max(max.y, o.max.y);
    }
    // The centre, computed without overflow; (0, 0) for an empty box.
    Vec2 center() const;
    double width() const { return max.x - min.x; }
    double height() const { return max.y - min.y; }

    friend bool operator==(const Bounds2&, const Bounds2&) = default;
};

} // namespace zendral_geom
