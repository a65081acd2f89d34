/*
 * Scales a colour by an opacity into premultiplied bytes and divides the alpha back out for the
 * toolkit.
 */
#include "vt_splash/color.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace vt_splash {

zendral_ui::Color32 premultiply(Rgb c, float k, std::uint8_t alpha) {
    const float f = std::isnan(k) ? 0.0f : std::clamp(k, 0.0f, 1.0f);
    const auto m = [f](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v * f), 0L, 255L));
    };
    return {m(c.r), m(c.g), m(c.b), m(alpha)};
}

std::uint32_t toolkit_color(zendral_ui::Color32 c) {
    if (c.a == 0) return 0;
    if (c.a == 255) return IM_COL32(c.r, c.g, c.b, 255);
    const auto un = [a = c.a](std::uint8_t v) {
        // Half the alpha is added to round: 100 at alpha 128 gives 25564 / 128 = 199. The cap
        // holds channels larger than their alpha.
        return static_cast<unsigned>(std::min(255u, (v * 255u + a / 2u) / a));
    };
    return IM_COL32(un(c.r), un(c.g), un(c.b), c.a);
}

} // namespace vt_splash
