/*
 * Converts a premultiplied colour to the toolkit's packed colour with straight alpha.
 */
#include "loom_ui/colour.hpp"

#include <imgui.h>

#include <algorithm>

namespace loom_ui {

std::uint32_t toolkit_colour(Color32 c) {
    if (c.a == 0) return 0;
    if (c.a == 255) return IM_COL32(c.r, c.g, c.b, 255);
    const auto un = [a = c.a](std::uint8_t v) {
        // Divides by alpha, rounding to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        // The cap handles channels above their alpha.
        return static_cast<unsigned>(std::min(255u, (v * 255u + a / 2u) / a));
    };
    return IM_COL32(un(c.r), un(c.g), un(c.b), c.a);
}

} // namespace loom_ui
