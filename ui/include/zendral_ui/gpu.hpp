// The GPU surface options chosen at start-up: how frames are presented.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zendral_ui::gpu {

enum class PresentMode : std::uint32_t {
    AutoVsync,   // wait for the display's vertical sync
    AutoNoVsync, // present at once; the frame loop then caps the rate itself
};

struct SurfaceConfig {
    std::uint32_t desired_maximum_frame_latency = 1;
    PresentMode present_mode = PresentMode::AutoVsync;
};

// The options for the vertical-sync setting `text`: trimmed and ASCII-lowered,
// "1", "on", "yes" and "true" ask for vertical sync and "0", "off", "no" and
// "false" for none; any other text, or none, gives vertical sync unless
// `default_off` is set.
SurfaceConfig surface_config(std::optional<std::string_view> text, bool default_off);

} // namespace zendral_ui::gpu
