/*
 * Draws buttons that are also listed on the control channel, and tells whether one more fits on
 * the current row.
 */
#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

#include "../chrome/chrome_paint.hpp"
#include "i18n/rtl.hpp"
#include "palette_detail.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::palettes {

bool detail::listed_button(std::string_view label, const std::string& shown, bool enabled,
                           std::string_view tooltip, bool small) {
    ImGui::BeginDisabled(!enabled);
    const std::string drawn = i18n::shown(shown);
    const bool clicked = small ? ImGui::SmallButton(drawn.c_str()) : ImGui::Button(drawn.c_str());
    ImGui::EndDisabled();
    control::record_last_item(label, "button", std::nullopt);
    // Disabled items do not count as hovered by default; the flag lets their tooltip show as well.
    if (!tooltip.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", i18n::shown(chrome::detail::tr(tooltip)).c_str());
    return clicked && enabled;
}

bool detail::fits_beside(std::string_view label) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width =
        ImGui::CalcTextSize(chrome::detail::tr(label).c_str()).x + style.FramePadding.x * 2.0f;
    // With the last item ending at 200, a spacing of 8 and a width of 60, the button would end at
    // 268.
    const float right = ImGui::GetItemRectMax().x + style.ItemSpacing.x + width;
    return right <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
}

} // namespace zendral_ui::palettes
