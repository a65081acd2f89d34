/*
 * Opens the popup window and draws its sections through `entry_ui`, returning the id of a clicked
 * item for the caller to carry out.
 */
#include "menu_popup.hpp"

#include <imgui.h>

#include "zendral_ui/app/menus.hpp"

namespace zendral_ui::menu_popup {

namespace {

void draw_entries(const std::vector<menus::Entry>& entries, std::optional<std::string>& chosen) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        menus::entry_ui(entries[i], chosen);
        ImGui::PopID();
    }
}

} // namespace

// After true the caller must call `ImGui::EndPopup`; after false it must not.
bool begin(const char* id) {
    // A freshly built style supplies the toolkit's default padding, whatever the surrounding
    // window has pushed.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImGuiStyle().WindowPadding);
    const bool open = ImGui::BeginPopup(id);
    ImGui::PopStyleVar();
    return open;
}

std::optional<std::string> draw(const context_menu::Sections& sections) {
    std::optional<std::string> chosen;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i > 0) ImGui::Separator();
        ImGui::PushID(static_cast<int>(i));
        draw_entries(sections[i], chosen);
        ImGui::PopID();
    }
    return chosen;
}

} // namespace zendral_ui::menu_popup
