// The colour the widgets paint with, and its form for the GUI toolkit.
#pragma once

#include <cstdint>

namespace loom_ui {

// An 8-bit RGBA colour with its alpha premultiplied, as the toolkit and the
// GPU take it.
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    friend bool operator==(const Color32&, const Color32&) = default;
};

// The toolkit's packed 32-bit colour (ImU32). The toolkit blends straight,
// not premultiplied, alpha, so the channels are divided by it; fully
// transparent is 0.
std::uint32_t toolkit_colour(Color32 c);

} // namespace loom_ui
