// The chrome's right-click menus in the toolkit.
#include <imgui.h>

#include <string>

#include "menu_popup.hpp"
#include "menus/shortcut_menus.hpp"

namespace zendral_ui::shortcut_menus {

void attach(CadApp& app, const char* popup_id, const Builder& build) {
    // The padding of the menu bar's menus, whatever the window around it has
    // (the command line's sits in the canvas's, which has none).
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImGuiStyle().WindowPadding);
    const bool open = ImGui::BeginPopupContextItem(popup_id, ImGuiPopupFlags_MouseButtonRight);
    ImGui::PopStyleVar();
    if (!open) return;
    const std::optional<std::string> chosen = menu_popup::draw(build(app));
    ImGui::EndPopup();
    if (!chosen) return;
    choose(
        app, [](std::string text) { ImGui::SetClipboardText(text.c_str()); }, *chosen);
}

void palette(CadApp& app, const char* area_id, float width, float height,
             const std::function<void()>& content, const Builder& build) {
    if (!(width > 0.0f) || !(height > 0.0f)) return;
    ImGui::BeginChild(area_id, ImVec2(width, height), false);
    if (content) content();
    ImGui::EndChild();
    // The sub-area is the last item now: a right-click anywhere over it,
    // also where the content placed no widget, opens the menu.
    const std::string popup = std::string(area_id) + "_menu";
    attach(app, popup.c_str(), build);
}

} // namespace zendral_ui::shortcut_menus
