// Which pixels of a picture carry ink, and how much of one picture's ink
// the other lacks nearby: the pixel comparisons of drawn objects against
// the same objects drawn another way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zendral_render/raster.hpp"

namespace zendral_io::pixel_mask {

struct Mask {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> on;
    std::size_t count = 0;
};

// An empty mask of that size.
inline Mask blank(std::uint32_t width, std::uint32_t height) {
    return Mask{width, height, std::vector<std::uint8_t>(std::size_t{width} * height), 0};
}

// The pixels of the picture for which `is_ink(r, g, b)` holds.
// The loops below go through plain pointers: the tests are compiled without
// optimisation, where each index into a vector is a call, and a picture has
// millions of pixels.
template <class IsInk>
Mask of(const zendral_render::raster::Image& img, IsInk is_ink) {
    Mask m = blank(img.width, img.height);
    const std::uint8_t* p = img.rgba.data();
    std::uint8_t* on = m.on.data();
    const std::size_t n = m.on.size();
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        if (is_ink(p[0], p[1], p[2])) {
            on[i] = 1;
            ++m.count;
        }
    }
    return m;
}

// The share of `a`'s ink with no ink of `b` within `reach` pixels.
inline double unmatched(const Mask& a, const Mask& b, int reach) {
    if (a.count == 0) return 0.0;
    std::size_t missed = 0;
    const int w = static_cast<int>(a.width), h = static_cast<int>(a.height);
    const std::uint8_t* on_a = a.on.data();
    const std::uint8_t* on_b = b.on.data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!on_a[std::size_t(y) * a.width + x]) continue;
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx) {
                    const int u = x + dx, v = y + dy;
                    found = u >= 0 && v >= 0 && u < w && v < h && on_b[std::size_t(v) * b.width + u];
                }
            if (!found) ++missed;
        }
    return static_cast<double>(missed) / static_cast<double>(a.count);
}

} // namespace zendral_io::pixel_mask
