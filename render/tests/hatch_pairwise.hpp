// The island styles' answer found the slow, sure way, for the hatch tests to
// compare the renderer's search against.
#pragma once

#include <cstddef>
#include <vector>

#include "zendral_geom/vec.hpp"
#include "zendral_render/hatch.hpp"

namespace zendral_render::test {

// The loops that lie inside at most `allowed` others: every loop tested
// against every other at the midpoint of its first edge, with the even-odd
// rule of the fill, so that only the choice of the loops worth testing can
// differ from the renderer's.
inline std::vector<hatch::Polygon> kept_pairwise(const std::vector<hatch::Polygon>& loops,
                                                 std::size_t allowed) {
    using zendral_geom::Vec2;
    const auto inside = [](Vec2 p, const hatch::Polygon& ring) {
        bool in = false;
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const Vec2 a = ring[i];
            const Vec2 b = ring[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
        return in;
    };
    std::vector<hatch::Polygon> kept;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        const Vec2 probe = (loops[i][0] + loops[i][1]) * 0.5;
        std::size_t around = 0;
        for (std::size_t j = 0; j < loops.size(); ++j)
            if (j != i && inside(probe, loops[j])) ++around;
        if (around <= allowed) kept.push_back(loops[i]);
    }
    return kept;
}

} // namespace zendral_render::test
