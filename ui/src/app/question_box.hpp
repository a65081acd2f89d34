// The window's own questions (save changes before closing, replace a file
// changed on disk): a modal box in the middle of the work area, headed by
// the product name in strong text and the question below it.
#pragma once

#include <imgui.h>

#include <string>

#include "i18n/rtl.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::question_box {

// Opens the box `id` of `width` points, centred, and begins it; false when
// it is not shown this frame (nothing to end then).
inline bool begin(const char* id, float width) {
    if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowContentSize(ImVec2(width, 0.0f));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings;
    return ImGui::BeginPopupModal(id, nullptr, kFlags);
}

// The product name in the theme's full-strength text colour, then `asked`
// (the question, translated), listed to the control channel as written.
inline void heading(const std::string& asked) {
    const theme::Tokens tokens = theme::Tokens::get();
    ImGui::PushStyleColor(ImGuiCol_Text,
                          IM_COL32(tokens.text.r, tokens.text.g, tokens.text.b, tokens.text.a));
    ImGui::TextUnformatted("Vantor CAD");
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    ImGui::TextUnformatted(i18n::shown(asked).c_str());
    control::record_last_item(asked, "text", std::nullopt);
}

} // namespace zendral_ui::question_box
