/*
 * Draws sections of menu entries into the current toolkit window, with a separator between
 * sections. `draw` hands each section to `draw_entries`, which calls itself for an open submenu.
 * One optional travels by reference through all levels and brings back the command id of a clicked
 * item. Nothing is run here: the caller gets the id, or none in a frame without a click.
 */
#include "menu_popup.hpp"

#include <imgui.h>

#include "zendral_base/overloaded.hpp"
#include "zendral_ui/shortcuts.hpp"

namespace zendral_ui::menu_popup {

namespace {

void draw_entries(const std::vector<menus::Entry>& entries, bool apple,
                  std::optional<std::string>& chosen) {
    int index = 0;
    for (const menus::Entry& entry : entries) {
        // The position keeps two entries with the same label apart in the toolkit.
        ImGui::PushID(index++);
        std::visit(zendral_base::Overloaded{
                       [&](const menus::Item& it) {
                           const std::string keys =
                               it.shortcut ? menus::shortcut_label(*it.shortcut, apple) : "";
                           // The toolkit only displays the shortcut text; it does not react to
                           // those keys.
                           if (ImGui::MenuItem(it.label.c_str(),
                                               keys.empty() ? nullptr : keys.c_str(), false,
                                               it.enabled))
                               chosen = it.command;
                       },
                       [&](const menus::Submenu& s) {
                           if (ImGui::BeginMenu(s.label.c_str())) {
                               draw_entries(s.children, apple, chosen);
                               ImGui::EndMenu();
                           }
                       }},
                   entry.v);
        ImGui::PopID();
    }
}

} // namespace

std::optional<std::string> draw(const context_menu::Sections& sections) {
    const bool apple = ImGui::GetIO().ConfigMacOSXBehaviors;
    std::optional<std::string> chosen;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i > 0) ImGui::Separator();
        ImGui::PushID(static_cast<int>(i));
        draw_entries(sections[i], apple, chosen);
        ImGui::PopID();
    }
    return chosen;
}

} // namespace zendral_ui::menu_popup
