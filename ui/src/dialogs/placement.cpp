#include "dialogs/placement.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace zendral_ui::dialogs {

namespace {

bool finite(const Box& b) {
    return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.w) && std::isfinite(b.h);
}

// A window the user opens and moves as a dialog: not the interface's fixed
// panels (they cannot be moved), nor menus, tooltips and drop-down lists,
// which the toolkit places itself.
bool is_dialog(const ImGuiWindow& w) {
    const ImGuiWindowFlags f = w.Flags;
    if ((f & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip |
              ImGuiWindowFlags_ChildMenu)) != 0)
        return false;
    if ((f & ImGuiWindowFlags_Modal) != 0) return true;
    return (f & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_NoMove)) == 0;
}

} // namespace

Box dialog_place(Box box, Box work, Box whole) {
    const bool fits_work = box.w <= work.w && box.h <= work.h;
    return fit_inside(box, fits_work ? work : whole);
}

Box fit_inside(Box box, Box area) {
    if (!finite(box) || !finite(area) || area.w <= 0.0f || area.h <= 0.0f) return box;
    box.w = std::min(box.w, area.w);
    box.h = std::min(box.h, area.h);
    // Past the right or bottom edge first, so that a box as large as the
    // area ends at its top-left corner.
    box.x = std::max(area.x, std::min(box.x, area.x + area.w - box.w));
    box.y = std::max(area.y, std::min(box.y, area.y + area.h - box.h));
    return box;
}

bool keep_inside_window() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr) return false;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const Box work{vp->WorkPos.x, vp->WorkPos.y, vp->WorkSize.x, vp->WorkSize.y};
    const Box whole{vp->Pos.x, vp->Pos.y, vp->Size.x, vp->Size.y};
    const ImGuiWindow* dragged = g->MovingWindow != nullptr ? g->MovingWindow->RootWindow : nullptr;
    bool moved = false;
    for (ImGuiWindow* w : g->Windows) {
        if (w == nullptr || w == dragged || !is_dialog(*w)) continue;
        // The full size, so that a folded dialog opens out inside too.
        const Box now{w->Pos.x, w->Pos.y, w->SizeFull.x, w->SizeFull.y};
        const Box fit = dialog_place(now, work, whole);
        if (fit.w < now.w || fit.h < now.h) {
            ImGui::SetWindowSize(w, ImVec2(fit.w, fit.h));
            // A window that sizes itself to its content is capped by the
            // toolkit as it sizes it: asking for its size again each frame
            // is no change to show.
            moved = moved || (w->Flags & ImGuiWindowFlags_AlwaysAutoResize) == 0;
        }
        if (fit.x != now.x || fit.y != now.y) {
            ImGui::SetWindowPos(w, ImVec2(fit.x, fit.y));
            moved = true;
        }
    }
    return moved;
}

} // namespace zendral_ui::dialogs
