// The window icon: a PNG of the product mark built into the executable,
// decoded into the RGBA pixels the window takes once its first frame is shown.
//
//   if (auto icon = zendral::window_icon(zendral::embedded_icon_png()))
//       give_to_window(icon->rgba, icon->width, icon->height);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zendral_base/result.hpp"

namespace zendral {

struct IconImage {
    std::vector<std::uint8_t> rgba; // rows from the top, 8 bits a channel, straight alpha
    int width = 0;
    int height = 0;
};

// The icon's PNG bytes as built into the executable.
std::span<const std::uint8_t> embedded_icon_png();

// Decodes PNG bytes to RGBA; the decoder's message when they are not a PNG
// it can read.
zendral_base::Result<IconImage, std::string> decode_png_rgba(std::span<const std::uint8_t> png);

// The icon, or none after the warning "app icon: " and the decoder's message
// (through `warn`, by default to the log). The window then opens without an
// icon.
std::optional<IconImage> window_icon(std::span<const std::uint8_t> png,
                                     const std::function<void(const std::string&)>& warn = {});

} // namespace zendral
