// Display lists made by hand for the canvas tests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zendral_render/display_list.hpp"

namespace zendral_ui::canvas::test {

// Appends a primitive of `kind` over the vertices `v`; triangles and masks
// keep theirs in the triangle list, every other kind in the point list.
inline zendral_render::DPrim add_prim(zendral_render::DisplayList& list, std::uint8_t kind,
                                      const std::vector<zendral_geom::Vec2>& v,
                                      std::array<std::uint8_t, 3> rgb, std::uint64_t handle) {
    zendral_render::DPrim p;
    p.kind = kind;
    p.handle = handle;
    p.rgb = rgb;
    auto& dst = (kind == zendral_render::kTris || kind == zendral_render::kMask) ? list.tris
                                                                                 : list.points;
    p.first = static_cast<std::uint32_t>(dst.size());
    p.count = static_cast<std::uint32_t>(v.size());
    dst.insert(dst.end(), v.begin(), v.end());
    list.prims.push_back(p);
    return p;
}

} // namespace zendral_ui::canvas::test
