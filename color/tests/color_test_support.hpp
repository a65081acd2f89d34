// Short names for the colours the colour tests use.
#pragma once

#include <cstdint>

#include "zendral_color/color.hpp"

namespace zendral_color::test {

inline const Color kByLayer = Color::ByLayer{};
inline const Color kByBlock = Color::ByBlock{};

inline Color idx(int i) {
    return Color::Index{static_cast<std::uint8_t>(i)};
}

inline Color rgb(int r, int g, int b) {
    return Color::True{Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                           static_cast<std::uint8_t>(b)}};
}

} // namespace zendral_color::test
