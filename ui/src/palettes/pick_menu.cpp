#include "zendral_ui/palettes/pick_menu.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

#include "../chrome_paint.hpp"
#include "palette_detail.hpp"
#include "zendral_ui/control.hpp"

namespace zendral_ui::palettes {

namespace {

// How each open menu button was begun, innermost last: as a submenu entry
// (true) or as a popup under a button (false).
thread_local std::vector<bool> g_open_as_submenu;

bool inside_menu() {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    return window != nullptr &&
           (window->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_ChildMenu)) != 0;
}

} // namespace

void detail::toggle_popup(const char* popup, bool clicked) {
    ImGuiStorage* store = ImGui::GetStateStorage();
    const ImGuiID was_open = ImGui::GetID("##was_open");
    if (ImGui::IsItemActivated()) store->SetBool(was_open, ImGui::IsPopupOpen(popup));
    if (clicked) {
        if (!store->GetBool(was_open)) ImGui::OpenPopup(popup);
        store->SetBool(was_open, false);
    }
}

std::string display_name(std::string_view name) {
    if (name == "ByLayer" || name == "ByBlock") return chrome::detail::tr(name);
    return std::string(name);
}

bool begin_menu_button(std::string_view caption) {
    const std::string label = std::string(caption) + "###menu_button";
    ImGui::PushID("menu_button");
    if (inside_menu()) {
        const bool open = ImGui::BeginMenu(label.c_str());
        control::record_last_item(detail::listed_label(caption), "menu", std::nullopt);
        if (!open) {
            ImGui::PopID();
            return false;
        }
        g_open_as_submenu.push_back(true);
        return true;
    }
    const bool clicked = ImGui::Button(label.c_str());
    control::record_last_item(detail::listed_label(caption), "combo", std::nullopt);
    detail::toggle_popup("popup", clicked);
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y));
    const bool open = ImGui::BeginPopup("popup");
    if (!open) {
        ImGui::PopID();
        return false;
    }
    g_open_as_submenu.push_back(false);
    return true;
}

void end_menu_button() {
    if (g_open_as_submenu.empty()) return;
    const bool submenu = g_open_as_submenu.back();
    g_open_as_submenu.pop_back();
    if (submenu)
        ImGui::EndMenu();
    else
        ImGui::EndPopup();
    ImGui::PopID();
}

std::optional<std::string> pick_menu(std::string_view current, const std::vector<std::string>& names) {
    std::optional<std::string> picked;
    if (!begin_menu_button(display_name(current))) return picked;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string shown = display_name(names[i]);
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Button(shown.c_str())) {
            picked = names[i];
            ImGui::CloseCurrentPopup();
        }
        control::record_last_item(shown, "menuitem", std::nullopt);
        ImGui::PopID();
    }
    end_menu_button();
    return picked;
}

} // namespace zendral_ui::palettes
