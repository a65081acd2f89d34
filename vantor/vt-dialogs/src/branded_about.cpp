/*
 * Draws the branded contents from top to bottom in one pass per frame and returns at most one
 * action. No state is kept here: texts come from the info passed in, and the caller supplies the
 * clock for the band's art. Each widget is placed at the cursor the previous one left, so the
 * order of calls is the layout. Only the link and the licences button set the action.
 */
#include "vt_dialogs/branded_about.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "text.hpp"
#include "vt_art/painters.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace vt_dialogs::branded_about {

// Returns a view into url, so it lives no longer than the address it was given.
std::string_view link_text(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    while (url.starts_with(kScheme)) url.remove_prefix(kScheme.size());
    return url;
}

// Only the tagline and the button follow the interface's direction; name, version and trademark
// are laid out left to right in either language.
AboutAction branded_about_contents(const AboutInfo& info, bool ltr, double seconds,
                                   bool reduce_motion) {
    using detail::Align;
    using detail::Tone;
    const bool rtl = !ltr;
    AboutAction action = AboutAction::None;

    // The band of brand art, the whole width and 150 points high.
    const float width = ImGui::GetContentRegionAvail().x;
    // Taken before Dummy reserves the band and moves the cursor below it; the art is then painted
    // over that reserved area.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, 150.0f));
    const vt_art::Header header{vt_art::marks::vtcad()};
    header.paint_rect(*ImGui::GetWindowDrawList(), {at.x, at.y, at.x + width, at.y + 150.0f},
                      reduce_motion, seconds);
    ImGui::Dummy(ImVec2(0.0f, 6.0f));

    detail::line(info.name, false, 24.0f, Tone::Strong, Align::Centre);
    const std::string version = std::string(info.version) + " · " + std::string(info.stage);
    detail::line(version, false, 0.0f, Tone::Normal, Align::Centre);
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    detail::line(info.tagline, rtl, 0.0f, Tone::Normal, Align::Centre);

    if (!info.url.empty()) {
        const std::string shown(link_text(info.url));
        const ImVec2 size = ImGui::CalcTextSize(shown.c_str());
        // Centres by hand: a 100 point link in a width of 400 moves 150 to the right. One wider
        // than the window starts at the left edge.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - size.x) * 0.5f));
        const ImVec2 where = ImGui::GetCursorScreenPos();
        if (ImGui::InvisibleButton("##about_link", size)) action = AboutAction::OpenLink;
        zendral_ui::control::record_last_item(shown, "link", std::nullopt);
        const zendral_ui::Color32 accent = zendral_ui::theme::Tokens::get().accent;
        const ImU32 c = IM_COL32(accent.r, accent.g, accent.b, accent.a);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddText(where, c, shown.c_str());
        if (ImGui::IsItemHovered()) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            dl->AddLine(ImVec2(where.x, where.y + size.y), ImVec2(where.x + size.x, where.y + size.y), c);
            const std::string full(info.url);
            // Passed through "%s" because an address may contain percent signs, which would be
            // read as format directives.
            ImGui::SetTooltip("%s", full.c_str());
        }
    }
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    detail::line(info.trademark, false, ImGui::GetFontSize() * 0.85f, Tone::Weak, Align::Centre);
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    if (detail::button(ltr ? "Open-source licences" : "تراخيص البرمجيات مفتوحة المصدر", rtl,
                       220.0f, 30.0f, Align::Centre))
        action = AboutAction::ShowLicences;
    return action;
}

} // namespace vt_dialogs::branded_about
