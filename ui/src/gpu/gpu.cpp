/*
 * Reads a vsync setting's text into a present mode, and spaces frames by sleeping until a minimum
 * interval has passed.
 */
#include "zendral_ui/gpu/gpu.hpp"

#include <string>

#include "zendral_base/utf8.hpp"

namespace zendral_ui::gpu {

SurfaceConfig surface_config(std::optional<std::string_view> text, bool default_off) {
    SurfaceConfig config;
    config.present_mode = default_off ? PresentMode::AutoNoVsync : PresentMode::AutoVsync;
    if (!text) return config;
    // Case and outer blanks do not count, so " ON " reads as "on"; an empty or unknown word keeps
    // the default set above.
    const std::string word = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(*text));
    if (word == "1" || word == "on" || word == "yes" || word == "true")
        config.present_mode = PresentMode::AutoVsync;
    else if (word == "0" || word == "off" || word == "no" || word == "false")
        config.present_mode = PresentMode::AutoNoVsync;
    return config;
}

} // namespace zendral_ui::gpu

#include <thread>

namespace zendral_ui::gpu {

void FrameCap::wait() {
    using clock = std::chrono::steady_clock;
    if (last) {
        const auto due = *last + std::chrono::nanoseconds(min_interval_ns);
        if (clock::now() < due) std::this_thread::sleep_until(due);
    }
    // Taken after the sleep, not from the due time: with a 10 ms interval, a call 25 ms after the
    // last makes the next due at 35, so late frames are not caught up in a burst.
    last = clock::now();
}

} // namespace zendral_ui::gpu
