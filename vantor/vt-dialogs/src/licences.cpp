#include "vt_dialogs/licences.hpp"

#include <imgui.h>

#include <algorithm>
#include <functional>
#include <string>

#include "text.hpp"
#include "zendral_ui/control/control.hpp"

namespace vt_dialogs {

namespace licences {

std::string copy_all_text(std::span<const LicenceDoc> docs) {
    std::string out;
    for (std::size_t i = 0; i < docs.size(); ++i) {
        if (i > 0) out += "\n\n";
        out += docs[i].name;
        out += "\n\n";
        out += docs[i].text;
    }
    return out;
}

float list_height(float height) {
    return std::min(480.0f, std::max(120.0f, height - 240.0f));
}

void licences_view(std::span<const LicenceDoc> docs, bool ltr) {
    using detail::Align;
    using detail::Tone;
    const bool rtl = !ltr;
    const Align side = ltr ? Align::Left : Align::Right;
    detail::line(ltr ? "Open-source licences" : "تراخيص البرمجيات مفتوحة المصدر", rtl, 18.0f,
                 Tone::Strong, side);

    // The hint at the start of the row, the button at its far end.
    const float width = ImGui::GetContentRegionAvail().x;
    const float row_y = ImGui::GetCursorPosY();
    const float x0 = ImGui::GetCursorPosX();
    detail::line(ltr ? "Select text to copy." : "حدّد النص لنسخه.", rtl,
                 ImGui::GetFontSize() * 0.85f, Tone::Weak, side);
    ImGui::SetCursorPos(ImVec2(x0, row_y));
    ImGui::PushItemWidth(width);
    const Align far_end = ltr ? Align::Right : Align::Left;
    if (detail::button(ltr ? "Copy all" : "نسخ الكل", rtl, 84.0f, 28.0f, far_end))
        ImGui::SetClipboardText(copy_all_text(docs).c_str());
    ImGui::PopItemWidth();

    const float content_height = ImGui::GetIO().DisplaySize.y;
    if (ImGui::BeginChild("vt_licences_documents", ImVec2(0.0f, list_height(content_height)))) {
        for (std::size_t i = 0; i < docs.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            ImGui::Dummy(ImVec2(0.0f, 8.0f));
            const std::string name(docs[i].name);
            detail::line(name, false, 0.0f, Tone::Strong, Align::Left);
            // A read-only multi-line field: its text can be selected with
            // the pointer and copied with the system's shortcut, and it
            // wraps to the width.
            ImGui::SetWindowFontScale(0.85f);
            // The copyright files come broken into lines already; the field
            // is as tall as the text, so only the list scrolls.
            std::string text(docs[i].text);
            const ImVec2 size(-1.0f, ImGui::CalcTextSize(text.c_str()).y +
                                         ImGui::GetStyle().FramePadding.y * 2 + 4.0f);
            ImGui::InputTextMultiline("##text", text.data(), text.size() + 1, size,
                                      ImGuiInputTextFlags_ReadOnly);
            zendral_ui::control::record_last_item(name, "text", std::nullopt);
            ImGui::SetWindowFontScale(1.0f);
            ImGui::Separator();
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
}

} // namespace licences
} // namespace vt_dialogs
