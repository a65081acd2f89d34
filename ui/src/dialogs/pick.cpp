/*
 * Draws a drop-down list of code and label pairs, writes the chosen code into the caller's value,
 * and records the box and its rows for the control channel, open or closed.
 */
#include <imgui.h>

#include <string>
#include <vector>

#include "dialogs/dialogs.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::dialogs {

bool pick(std::string_view id_salt, std::int64_t& value, std::span<const Choice> choices) {
    // A value that matches no choice shows an empty box and stays as it is until a row is clicked.
    const char* shown = "";
    for (const Choice& c : choices) {
        if (c.code == value) {
            shown = c.label.c_str();
            break;
        }
    }
    const std::string id = "##" + std::string(id_salt);
    ImGui::SetNextItemWidth(180.0f);
    const bool listing = ImGui::BeginCombo(id.c_str(), shown);
    control::record_last_item(id_salt, "combo", std::nullopt);
    if (!listing) {
        std::vector<std::string> rows;
        for (const Choice& c : choices) rows.push_back(c.label);
        control::record_combo_rows(rows);
        return false;
    }
    bool changed = false;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const Choice& c = choices[i];
        // Ids come from the row index, so equal labels do not clash.
        ImGui::PushID(static_cast<int>(i));
        const bool current = c.code == value;
        if (ImGui::Selectable(c.label.c_str(), current)) {
            // Clicking the current row also reports a change.
            value = c.code;
            changed = true;
        }
        control::record_last_item(c.label, "item", current);
        if (current) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
    }
    ImGui::EndCombo();
    return changed;
}

} // namespace zendral_ui::dialogs
