#include "platform/window_fit.hpp"

#include <algorithm>

namespace zendral_ui {

WindowFit fit_window(WindowSize wanted, WindowSize minimum, ScreenArea usable,
                     FrameBorders borders) {
    // A window manager that reports nonsense counts as drawing no border.
    const int left = std::max(borders.left, 0);
    const int top = std::max(borders.top, 0);
    const int across = left + std::max(borders.right, 0);
    const int down = top + std::max(borders.bottom, 0);

    WindowFit fit;
    const bool known = usable.width > 0 && usable.height > 0;
    if (known) {
        fit.size = {std::clamp(wanted.width, 1, std::max(usable.width - across, 1)),
                    std::clamp(wanted.height, 1, std::max(usable.height - down, 1))};
    } else {
        fit.size = {std::max(wanted.width, 1), std::max(wanted.height, 1)};
    }
    fit.minimum = {std::clamp(minimum.width, 0, fit.size.width),
                   std::clamp(minimum.height, 0, fit.size.height)};
    // Centred with its borders; an odd point left over goes below and to the
    // right.
    fit.position = {usable.x + left, usable.y + top};
    if (known) {
        fit.position.x += (usable.width - (fit.size.width + across)) / 2;
        fit.position.y += (usable.height - (fit.size.height + down)) / 2;
    }
    return fit;
}

} // namespace zendral_ui
