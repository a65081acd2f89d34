// What the widgets described of themselves in the last frame (access.hpp),
// kept the way an application lists its controls: the toolkit's last item
// gives each one's identity, rectangle and enabled state; items without a
// finite, non-empty rectangle are left out, and a second description of an
// identity replaces the first in place.
//
//   access_log::begin_frame();   // at the start of each frame's drawing
//   ...                          // widgets drawn
//   for (const access_log::Widget& w : access_log::widgets()) ...
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "loom_ui/access.hpp"

namespace access_log {

struct Widget {
    std::string label;
    std::uint64_t id = 0;
    const char* role = "button";
    std::array<float, 4> rect{}; // x, y, width, height
    bool enabled = true;
    std::optional<bool> selected;
};

inline std::vector<Widget>& log() {
    static std::vector<Widget> widgets;
    return widgets;
}

// The receiver: the description of the toolkit's last item.
inline void record_last_item(std::string_view label, const char* role,
                             std::optional<bool> selected) {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->CurrentWindow == nullptr) return;
    const ImRect& r = g->LastItemData.Rect;
    if (!std::isfinite(r.Min.x) || !std::isfinite(r.Min.y) || !std::isfinite(r.Max.x) ||
        !std::isfinite(r.Max.y) || !(r.Max.x > r.Min.x) || !(r.Max.y > r.Min.y))
        return;
    Widget w{std::string(label),
             g->LastItemData.ID,
             role,
             {r.Min.x, r.Min.y, r.Max.x - r.Min.x, r.Max.y - r.Min.y},
             (g->LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0,
             selected};
    for (Widget& old : log())
        if (old.id == w.id) {
            old = std::move(w);
            return;
        }
    log().push_back(std::move(w));
}

// Empties the list and makes it the widgets' receiver.
inline void begin_frame() {
    loom_ui::access::set_receiver(&record_last_item);
    log().clear();
}

inline std::vector<Widget> widgets() {
    return log();
}

} // namespace access_log
