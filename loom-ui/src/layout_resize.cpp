#include "loom_ui/layout_resize.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "loom_ui/access.hpp"

namespace loom_ui::layout::resize {

namespace {

constexpr std::size_t kMaxRequests = 256;

// Assistive requests are made and taken on the interface thread.
std::deque<AccessRequest>& requests() {
    static std::deque<AccessRequest> queue;
    return queue;
}

bool finite(const ScreenRect& r) {
    return std::isfinite(r.min_x) && std::isfinite(r.min_y) && std::isfinite(r.max_x) &&
           std::isfinite(r.max_y);
}

// The strip grown by the grab margin on both sides across it.
ScreenRect sensitive_rect(const ResizeHandle& h) {
    ScreenRect r = h.rect;
    if (h.axis == SplitAxis::Horizontal) {
        r.min_x -= h.grab;
        r.max_x += h.grab;
    } else {
        r.min_y -= h.grab;
        r.max_y += h.grab;
    }
    return r;
}

bool usable(const ResizeHandle& h) {
    if (!finite(h.rect) || !(h.rect.width() > 0.0f) || !(h.rect.height() > 0.0f)) return false;
    if (!std::isfinite(h.grab) || h.grab < 0.0f || h.grab > kMaxGrab) return false;
    const ScreenRect s = sensitive_rect(h);
    if (!finite(s) || s.min_x > s.max_x || s.min_y > s.max_y) return false;
    if (!std::isfinite(h.step) || h.step <= 0.0f) return false;
    if (h.range && (!std::isfinite(h.range->value) || !std::isfinite(h.range->min) ||
                    !std::isfinite(h.range->max) || h.range->min > h.range->max))
        return false;
    return true;
}

bool no_modifiers(const ImGuiIO& io) {
    return !io.KeyCtrl && !io.KeyShift && !io.KeyAlt && !io.KeySuper;
}

// Applies and removes the requests aimed at the handle that it can act on.
double take_requests(const ResizeHandle& h, double distance) {
    std::deque<AccessRequest>& queue = requests();
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->target != h.id) {
            ++it;
            continue;
        }
        switch (it->kind) {
        case AccessRequest::Kind::Increment:
            distance += h.step;
            break;
        case AccessRequest::Kind::Decrement:
            distance -= h.step;
            break;
        case AccessRequest::Kind::SetValue:
            if (!h.range || !std::isfinite(it->value)) {
                ++it;
                continue;
            }
            distance = std::clamp(it->value, static_cast<double>(h.range->min),
                                  static_cast<double>(h.range->max)) -
                       h.range->value;
            break;
        }
        it = queue.erase(it);
    }
    return distance;
}

} // namespace

void request(const AccessRequest& access) {
    std::deque<AccessRequest>& queue = requests();
    if (queue.size() >= kMaxRequests) queue.pop_front();
    queue.push_back(access);
}

void clear_requests() {
    requests().clear();
}

std::size_t pending_requests() {
    return requests().size();
}

Moved ResizeHandle::show() const {
    Moved out;
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->CurrentWindow == nullptr) return out;
    ImGuiWindow* window = g->CurrentWindow;
    ImGuiIO& io = ImGui::GetIO();
    const bool ok = usable(*this);
    const bool region_enabled = (g->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;

    ImRect bb(window->DC.CursorPos, window->DC.CursorPos);
    if (ok) {
        const ScreenRect s = sensitive_rect(*this);
        bb = ImRect(s.min_x, s.min_y, s.max_x, s.max_y);
        bb.ClipWithFull(window->ClipRect);
        out.response.rect = rect;
    } else {
        out.response.rect = {bb.Min.x, bb.Min.y, bb.Min.x, bb.Min.y};
    }
    // Never its window's default focus: the arrow keys would resize a split
    // the user never chose.
    ImGuiItemFlags extra = ImGuiItemFlags_NoNavDefaultFocus;
    if (!ok) extra |= ImGuiItemFlags_Disabled | ImGuiItemFlags_NoNav;
    // The toolkit drops a held widget whose identifier went unused in a frame.
    if (id != 0) ImGui::KeepAliveID(id);
    const bool present = ImGui::ItemAdd(bb, id, nullptr, extra);
    access::describe_last_item(label, "splitter", std::nullopt);

    const bool active = ok && region_enabled && id != 0;
    out.response.active = active;
    if (!active) return out;

    const bool horizontal = axis == SplitAxis::Horizontal;
    double distance = 0.0;
    if (present) {
        bool hovered = false;
        bool held = false;
        ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
        out.response.hovered = hovered;
        // Held by the keyboard's activation is no drag; and the press itself
        // moves nothing, however far the pointer jumped to make it.
        out.response.dragged = held && g->ActiveId == id && g->ActiveIdSource == ImGuiInputSource_Mouse;
        if (out.response.dragged && !g->ActiveIdIsJustActivated)
            distance += horizontal ? io.MouseDelta.x : io.MouseDelta.y;
    }

    // The toolkit makes the first navigable item of a window its focus when
    // nothing else is there, unasked and unshown. The handle counts as
    // focused only when the focus is shown (keyboard navigation) or a drag
    // on it took it; the arrows must not resize a split nobody chose.
    ImGuiStorage* storage = window->DC.StateStorage;
    const ImGuiID taken_key = ImHashStr("##resize_focus", 0, id);
    const bool holds = g->NavWindow == window && g->NavId == id;
    if (!holds)
        storage->SetBool(taken_key, false);
    else if (out.response.dragged)
        storage->SetBool(taken_key, true);
    out.response.focused = holds && (!g->NavDisableHighlight || storage->GetBool(taken_key, false));
    if (out.response.focused) {
        const ImGuiDir decrease = horizontal ? ImGuiDir_Left : ImGuiDir_Up;
        const ImGuiDir increase = horizontal ? ImGuiDir_Right : ImGuiDir_Down;
        // The arrows along the axis step the handle instead of moving focus.
        if (g->NavMoveSubmitted && (g->NavMoveDir == decrease || g->NavMoveDir == increase))
            ImGui::NavMoveRequestCancel();
        if (no_modifiers(io)) {
            const int less = ImGui::GetKeyIndex(horizontal ? ImGuiKey_LeftArrow : ImGuiKey_UpArrow);
            const int more =
                ImGui::GetKeyIndex(horizontal ? ImGuiKey_RightArrow : ImGuiKey_DownArrow);
            if (less >= 0 && ImGui::IsKeyPressed(less, true)) distance -= step;
            if (more >= 0 && ImGui::IsKeyPressed(more, true)) distance += step;
        }
    }

    distance = take_requests(*this, distance);
    if (!std::isfinite(distance)) distance = 0.0;
    out.distance = static_cast<float>(distance);
    if (!std::isfinite(out.distance)) out.distance = 0.0f;
    out.response.changed = out.distance != 0.0f;

    const ImVec2 a(rect.min_x, rect.min_y);
    const ImVec2 b(rect.max_x, rect.max_y);
    if (out.response.dragged)
        window->DrawList->AddRectFilled(a, b, toolkit_colour(drag_fill));
    else if (out.response.focused)
        window->DrawList->AddRectFilled(a, b, toolkit_colour(focus_fill));
    else if (out.response.hovered)
        window->DrawList->AddRectFilled(a, b, toolkit_colour(hover_fill));
    if (out.response.hovered || out.response.dragged)
        ImGui::SetMouseCursor(horizontal ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
    return out;
}

} // namespace loom_ui::layout::resize
