// The Interface Language dialog. It keeps no state: the current choice is
// the interface state's preference, read every frame.
#include "i18n/language_dialog.hpp"

#include <imgui.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "chrome/theme_fonts.hpp"
#include "i18n/rtl.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::dialogs {

void language(CadApp& app, bool& open) {
    // Each language is listed by its own name, in its own script: the
    // fonts that have those glyphs are baked in before the next frame.
    if (theme::want_language_names())
        theme::install_fonts(ImGui::GetCurrentContext(), app.language());
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // The id is fixed, so the window keeps its place when its title changes
    // language.
    const std::string title = std::string(i18n::t("Interface Language")) + "###interface_language";
    if (ImGui::Begin(i18n::shown(title).c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        const i18n::Preference current = app.ui_state.interfaceLanguage;
        const std::string shown = i18n::preference_name(current);
        std::optional<i18n::Preference> chosen;
        ImGui::SetNextItemWidth(220.0f);
        // Tall enough for all fourteen entries.
        const bool listing =
            ImGui::BeginCombo("##interface_language_choice", i18n::shown(shown).c_str(),
                              ImGuiComboFlags_HeightLargest);
        control::record_last_item(shown, "combo", std::nullopt);
        if (!listing) {
            std::vector<std::string> rows;
            for (std::size_t i = 0; i < i18n::kPreferenceCount; ++i)
                rows.push_back(i18n::preference_name(static_cast<i18n::Preference>(i)));
            control::record_combo_rows(rows);
        }
        if (listing) {
            for (std::size_t i = 0; i < i18n::kPreferenceCount; ++i) {
                const auto pref = static_cast<i18n::Preference>(i);
                const std::string name = i18n::preference_name(pref);
                ImGui::PushID(static_cast<int>(i));
                // Choosing the current entry runs the command again.
                if (ImGui::Selectable(i18n::shown(name).c_str(), pref == current)) chosen = pref;
                control::record_last_item(name, "item", pref == current);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        // The preference changes after the drawing; the new language shows
        // from the next frame, this window's title included.
        if (chosen) (void)app.run("ui.language", nlohmann::json{{"lang", std::string(i18n::code(*chosen))}});
    }
    ImGui::End();
}

} // namespace zendral_ui::dialogs
