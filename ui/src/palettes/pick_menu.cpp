/*
 * Draws a button that opens a menu, and on top of it a picker that returns one name from a list.
 * pick_menu brackets its entries between begin_menu_button and end_menu_button, which use either
 * an ImGui submenu or a popup, depending on the window they are called in. A thread-local stack
 * remembers that choice for each open menu, so nested menus close in reverse order with the
 * matching ImGui call.
 */
#include "palettes/pick_menu.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../chrome/chrome_paint.hpp"
#include "i18n/rtl.hpp"
#include "palette_detail.hpp"
#include "zendral_ui/control/control.hpp"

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

bool detail::text_button(std::string_view text) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const char* b = text.data();
    const char* e = b + text.size();
    const ImVec2 size = ImGui::CalcTextSize(b, e, false);
    // The ID is the same for every text, so callers must push an ID of their own around each
    // button. The width is kept at 1 or more because ImGui does not accept an item of zero size.
    const bool clicked = ImGui::InvisibleButton(
        "##text_button", ImVec2(std::max(1.0f, size.x + 2.0f * style.FramePadding.x),
                                size.y + 2.0f * style.FramePadding.y));
    const ImGuiCol fill = ImGui::IsItemActive()    ? ImGuiCol_ButtonActive
                          : ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered
                                                   : ImGuiCol_Button;
    const ImVec2 lo = ImGui::GetItemRectMin();
    const ImVec2 hi = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(lo, hi, ImGui::GetColorU32(fill), style.FrameRounding);
    const std::string drawn = i18n::shown(text);
    dl->AddText(ImVec2(lo.x + style.FramePadding.x, lo.y + style.FramePadding.y),
                ImGui::GetColorU32(ImGuiCol_Text), drawn.c_str());
    return clicked;
}

// Must directly follow the button, since it asks about the last item. The press can itself close
// the popup before the release counts as a click, so whether it was open is noted at the press:
// open then means the click leaves it closed.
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
    // Everything after ### alone makes the ID, so the submenu stays the same item when its caption
    // changes.
    const std::string label = std::string(caption) + "###menu_button";
    ImGui::PushID("menu_button");
    if (inside_menu()) {
        const bool open = ImGui::BeginMenu(i18n::shown(label).c_str());
        control::record_last_item(detail::listed_label(caption), "menu", std::nullopt);
        if (!open) {
            ImGui::PopID();
            return false;
        }
        g_open_as_submenu.push_back(true);
        return true;
    }
    const bool clicked = detail::text_button(caption);
    control::record_last_item(detail::listed_label(caption), "combo", std::nullopt);
    detail::toggle_popup("popup", clicked);
    // Read before BeginPopup, while the button is still the last item.
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y));
    const bool open = ImGui::BeginPopup("popup");
    if (!open) {
        ImGui::PopID();
        return false;
    }
    g_open_as_submenu.push_back(false);
    return true;
}

// Call only after begin_menu_button returned true: that path leaves its ID pushed, and it is
// popped here.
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
        // The index keeps entries with equal names apart.
        ImGui::PushID(static_cast<int>(i));
        if (detail::text_button(shown)) {
            // The untranslated name is returned. The loop runs on, so the remaining entries are
            // still drawn this frame.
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
