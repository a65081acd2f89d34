// The kept widths of resizable windows that fit their contents.
#include "managers/window_fit.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "zendral_ui/managers/managers.hpp"

namespace zendral_ui::managers {

namespace {

std::uint32_t fit_id(std::string_view key) { return temp_id(key, "fit_width"); }

} // namespace

void fit_next_window(std::string_view key) {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    const float kept = temp<float>(ctx, fit_id(key)).value_or(0.0f);
    const float room = ImGui::GetMainViewport()->WorkSize.x;
    ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(kept, room), 0.0f),
                                        ImVec2(FLT_MAX, FLT_MAX));
}

float contents_reach() {
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    // Items past the visible part still move the cursor's reach, and tables
    // tell the ideal reach of their columns, which they clip to the room.
    const float reach = std::max(w->DC.CursorMaxPos.x, w->DC.IdealMaxPos.x);
    return reach + w->WindowPadding.x + w->ScrollbarSizes.x;
}

void keep_window_fit(std::string_view key, float reach_x) {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    const float wanted = std::ceil(std::max(contents_reach(), reach_x) - w->Pos.x);
    if (!std::isfinite(wanted)) return;
    const std::uint32_t id = fit_id(key);
    const float kept = temp<float>(ctx, id).value_or(0.0f);
    // Only a reach past the window's width is a need: contents that fill the
    // window reach its edge at any width, and would otherwise stop the user
    // from making it narrower again. Under a point is left alone, so
    // rounding cannot make it flicker.
    if (wanted > w->Size.x + 1.0f && wanted > kept) set_temp(ctx, id, wanted);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float right = vp->WorkPos.x + vp->WorkSize.x;
    const float width = std::max(w->Size.x, std::min(wanted, vp->WorkSize.x));
    if (w->Pos.x + width > right + 0.5f)
        ImGui::SetWindowPos(ImVec2(std::max(vp->WorkPos.x, right - width), w->Pos.y));
}

} // namespace zendral_ui::managers
