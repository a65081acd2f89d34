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

#include <chrono>

namespace zendral_ui::gpu {

// Without vertical sync the frame loop holds frames at least this far apart.
struct FrameCap {
    std::uint64_t min_interval_ns = 0;
    std::optional<std::chrono::steady_clock::time_point> last;

    // Sleeps until the interval since the last frame has passed, then
    // records the new frame's time.
    void wait();
};

} // namespace zendral_ui::gpu
