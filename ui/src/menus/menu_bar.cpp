// The in-window menu bar: a strip at the top of the window with the eleven
// headings, whose menus are drawn from a fresh tree in each frame one of them
// is open. A chosen item is only remembered while the menus are drawn and
// started once the bar is done.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "i18n/rtl.hpp"
#include "menus/shortcuts.hpp"
#include "zendral_ui/app/menus.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::menus {

namespace {

constexpr float kSideMargin = 6.0f;

ImVec4 to_vec4(Color32 c) {
    // Token colours are premultiplied; the toolkit takes straight alpha.
    const float a = static_cast<float>(c.a) / 255.0f;
    auto channel = [&](std::uint8_t v) {
        return a > 0.0f ? std::min(1.0f, static_cast<float>(v) / 255.0f / a) : 0.0f;
    };
    return ImVec4(channel(c.r), channel(c.g), channel(c.b), a);
}

// A menu opened by BeginMenu is recorded for the element list once it is
// closed again, when the toolkit reports the menu's own button as the last
// item; a closed one right away. The label is shown in the interface
// language; its id stays the English text, so a menu keeps its state when
// the language changes.
template <class Body>
void menu(std::string_view shown, std::string_view english, bool enabled, Body&& body) {
    const std::string label = i18n::shown(shown) + "###" + std::string(english);
    if (ImGui::BeginMenu(label.c_str(), enabled)) {
        body();
        ImGui::EndMenu();
    }
    control::record_last_item(std::string(shown), "menu", std::nullopt);
}

} // namespace

void entry_ui(const Entry& entry, std::optional<std::string>& chosen) {
    if (const auto* sub = std::get_if<Submenu>(&entry.v)) {
        menu(i18n::t(sub->label), sub->label, true, [&] {
            for (std::size_t i = 0; i < sub->children.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                entry_ui(sub->children[i], chosen);
                ImGui::PopID();
            }
        });
        return;
    }
    const Item& item = std::get<Item>(entry.v);
    // The item carries its shortcut as this platform names it.
    const std::string shortcut = item.shortcut.value_or(std::string());
    // The toolkit closes the menus around a clicked item by itself.
    // Recent files are file names, shown as they are.
    const bool file = item.command.starts_with("ui.recent.") && item.command != "ui.recent.clear";
    const std::string shown(file || item.verbatim ? std::string_view(item.label)
                                                  : i18n::t(item.label));
    const std::string label = i18n::shown(shown) + "###" + item.label;
    const bool clicked = ImGui::MenuItem(
        label.c_str(), shortcut.empty() ? nullptr : shortcut.c_str(), false, item.enabled);
    control::record_last_item(shown, "menuitem", std::nullopt);
    if (clicked) chosen = item.command;
}

void menu_bar(CadApp& app) {
    const theme::Tokens tokens = theme::Tokens::get();
    // The tree (every command's state, the recent files) is built only in a
    // frame where a menu is open: a closed bar shows its headings alone.
    std::optional<std::vector<Menu>> menus;
    std::optional<std::string> chosen;

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kSideMargin, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_MenuBarBg, to_vec4(tokens.chrome_bg));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_vec4(tokens.chrome_bg));
    // A strip along the top edge that the rest of the window leaves free.
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_MenuBar;
    const bool shown = ImGui::BeginViewportSideBar("zd_menubar", ImGui::GetMainViewport(),
                                                   ImGuiDir_Up, kMenuBarHeight, flags);
    // The bar's window took its look when it began; the menus it opens keep
    // the toolkit's usual margins.
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
    if (shown && ImGui::BeginMenuBar()) {
        for (std::size_t i = 0; i < kHeadings.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            menu(i18n::tr_menu(i18n::current(), kHeadings[i]), kHeadings[i], true, [&] {
                if (!menus) menus = tree(app);
                const std::vector<Entry>& entries = (*menus)[i].entries;
                for (std::size_t k = 0; k < entries.size(); ++k) {
                    ImGui::PushID(static_cast<int>(k));
                    entry_ui(entries[k], chosen);
                    ImGui::PopID();
                }
            });
            ImGui::PopID();
        }
        ImGui::EndMenuBar();
    }
    ImGui::End();

    if (chosen) {
        app.cmdline.buffer.clear();
        app.start(*chosen);
    }
}

} // namespace zendral_ui::menus
