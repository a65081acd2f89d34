// Colours of the brand screens. They are worked out premultiplied (each
// channel times the opacity), as the brand colours are given, and handed to the
// GUI toolkit, which blends straight alpha, converted back.
#pragma once

#include <cstdint>

#include "zendral_ui/chrome/theme.hpp"

namespace vt_splash {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// Red, green, blue and an alpha of `alpha` each multiplied by `k` (clamped to
// 0 to 1; not a number counts as 0), rounded.
zendral_ui::Color32 premultiply(Rgb c, float k, std::uint8_t alpha = 255);

// The toolkit's packed colour for a premultiplied one.
std::uint32_t toolkit_color(zendral_ui::Color32 c);

} // namespace vt_splash
