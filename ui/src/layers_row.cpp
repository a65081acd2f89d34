// One row of the Layer Properties Manager's table: a cell per column, in the
// order of the header row. The Name cell selects its layer; the Linetype and
// Lineweight cells open their menus. Columns whose editors are not drawn
// here stay empty.
#include <imgui.h>

#include "zendral_base/utf8.hpp"
#include "zendral_ui/control.hpp"
#include "zendral_ui/layer_cells.hpp"
#include "zendral_ui/layers.hpp"

namespace zendral_ui::layers {

namespace {

constexpr float kNameWidth = 150.0f;
constexpr float kNameHeight = 20.0f;

void name_cell(const zendral_model::Layer& layer, LpmState& state) {
    const bool selected =
        state.selected && zendral_base::utf8::ascii_iequal(*state.selected, layer.name);
    const std::string text = layer.name + "##lpm_name";
    if (ImGui::Selectable(text.c_str(), selected, ImGuiSelectableFlags_None,
                          ImVec2(kNameWidth, kNameHeight)))
        state.selected = layer.name;
    control::record_last_item(layer.name, "item", selected);
}

} // namespace

void row(const zendral_model::Layer& layer, const Listing& shown, LpmState& state,
         Pending& pending) {
    ImGui::TableNextColumn(); // Status
    ImGui::TableNextColumn();
    name_cell(layer, state);
    for (int i = 0; i < 5; ++i) ImGui::TableNextColumn(); // On, Freeze, Lock, Plot, Color
    ImGui::TableNextColumn();
    linetype_cell(layer, shown, pending);
    ImGui::TableNextColumn();
    lineweight_cell(layer, pending);
    ImGui::TableNextColumn(); // Transparency
    if (shown.viewport) {
        ImGui::TableNextColumn(); // VP Freeze
        ImGui::TableNextColumn(); // VP Color
    }
    ImGui::TableNextColumn(); // New VP Freeze
    ImGui::TableNextColumn(); // Description
}

} // namespace zendral_ui::layers
