// The Linetype Manager: the drawing's linetypes with a preview of each
// pattern, the current one, loading from the library or a linetype file,
// and the global linetype scale; each change a `linetype` or `ltscale` call.
#include <imgui.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "../chrome/names.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/library.hpp"
#include "zendral_model/styles.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/managers/manager_windows.hpp"
#include "zendral_ui/managers/managers.hpp"

namespace zendral_ui::managers {

namespace {

using nlohmann::json;
using zendral_base::utf8::ascii_iequal;

constexpr float kPreviewWidth = 120.0f;
constexpr float kPreviewHeight = 14.0f;

Request linetype_call(json args) {
    return Request{"linetype", zendral_base::JsonBox(std::move(args))};
}

void load_menu(const LinetypeView& view, const PickFile& pick, std::optional<Request>& pending) {
    ImGui::SetNextItemWidth(110.0f);
    const bool opened = ImGui::BeginCombo("##ltmgr_load", "Load...", ImGuiComboFlags_HeightLargest);
    control::record_last_item("Load...", "combo", std::nullopt);
    if (!opened) return;
    if (view.loadable.empty()) {
        ImGui::TextUnformatted("Every library linetype is loaded.");
        control::record_last_text("Every library linetype is loaded.");
    } else {
        if (ImGui::Selectable("All")) pending = linetype_call(json{{"load", "*"}});
        control::record_last_item("All", "selectable", std::nullopt);
        for (const std::string& name : view.loadable) {
            if (names::selectable(name, false)) pending = linetype_call(json{{"load", name}});
            control::record_last_item(name, "selectable", std::nullopt);
        }
    }
    if (pick) {
        ImGui::Separator();
        const bool from_file = ImGui::Selectable("From File...");
        control::record_last_item("From File...", "selectable", std::nullopt);
        if (from_file) {
            // The combo closes first, so the file dialog does not sit over it.
            ImGui::CloseCurrentPopup();
            if (const std::optional<std::string> path = pick())
                pending = linetype_call(json{{"load", "*"}, {"file", *path}});
        }
    }
    ImGui::EndCombo();
}

} // namespace

LinetypeView linetype_view(const zendral_model::Drawing& drawing) {
    LinetypeView view;
    view.rows.push_back({"ByLayer", "", {}});
    view.rows.push_back({"ByBlock", "", {}});
    for (const zendral_model::Linetype& lt : drawing.linetypes) {
        if (ascii_iequal(lt.name, "ByLayer") || ascii_iequal(lt.name, "ByBlock")) continue;
        LinetypeRow row{lt.name, lt.description, {}};
        for (const zendral_model::DashElement& e : lt.elements) row.dashes.push_back(e.length);
        view.rows.push_back(std::move(row));
    }
    for (const zendral_model::Linetype& lib : zendral_model::library::standard_linetypes()) {
        const bool has = std::any_of(drawing.linetypes.begin(), drawing.linetypes.end(),
                                     [&](const auto& lt) { return ascii_iequal(lt.name, lib.name); });
        if (!has) view.loadable.push_back(lib.name);
    }
    view.current = drawing.header.str("CELTYPE", "ByLayer");
    view.scale = drawing.header.f64("LTSCALE", 1.0);
    return view;
}

void linetype(const zendral_model::Drawing& drawing, bool& open, const PickFile& pick,
              std::optional<Request>& pending) {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    const LinetypeView view = linetype_view(drawing);
    const std::uint32_t sel_id = temp_id("ltmgr_sel");
    std::string selection = temp<std::string>(ctx, sel_id).value_or("");
    const bool listed = std::any_of(view.rows.begin(), view.rows.end(), [&](const LinetypeRow& r) {
        return ascii_iequal(r.name, selection);
    });
    if (!listed) selection = view.current;

    const theme::Tokens tokens = theme::Tokens::get();
    if (ImGui::Begin("Linetype Manager###zd_mgr_linetype", &open,
                     ImGuiWindowFlags_NoSavedSettings)) {
        load_menu(view, pick, pending);
        ImGui::SameLine();
        if (button("Current", !ascii_iequal(selection, view.current)))
            pending = linetype_call(json{{"current", selection}});
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("Draw new objects with the selected linetype");
        dim_label("Current linetype: " + view.current);
        ImGui::Separator();

        const float row = kPreviewHeight + 4.0f;
        const float height = std::min(240.0f, row * static_cast<float>(view.rows.size() + 1) +
                                                  ImGui::GetStyle().WindowPadding.y * 2.0f);
        ImGui::BeginChild("ltmgr_scroll", ImVec2(0.0f, height));
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8.0f, 2.0f));
        if (ImGui::BeginTable("ltmgr_grid", 3,
                              ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
            ImGui::TableNextRow();
            for (const char* head : {"Linetype", "Appearance", "Description"}) {
                ImGui::TableNextColumn();
                bold_label(head);
            }
            for (std::size_t i = 0; i < view.rows.size(); ++i) {
                const LinetypeRow& r = view.rows[i];
                ImGui::PushID(static_cast<int>(i));
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                bool twice = false;
                if (name_row("##lt", r.name, ascii_iequal(r.name, selection),
                             ascii_iequal(r.name, view.current), &twice, true))
                    selection = r.name;
                if (twice) pending = linetype_call(json{{"current", r.name}});
                ImGui::TableNextColumn();
                const ImVec2 at = ImGui::GetCursorScreenPos();
                ImGui::Dummy(ImVec2(kPreviewWidth, kPreviewHeight));
                if (r.name != "ByLayer" && r.name != "ByBlock")
                    draw_pattern(ImGui::GetWindowDrawList(),
                                 Box{at.x, at.y, at.x + kPreviewWidth, at.y + kPreviewHeight},
                                 r.dashes, Stroke{1.5f, tokens.text});
                ImGui::TableNextColumn();
                dim_label(r.description);
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        ImGui::EndChild();
        ImGui::Separator();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Global scale factor");
        control::record_last_text("Global scale factor");
        ImGui::SameLine();
        if (auto v = num_field("ltmgr_scale", view.scale); v && *v > 0.0)
            pending = Request{"ltscale", zendral_base::JsonBox(json{{"scale", *v}})};
    }
    ImGui::End();
    set_temp(ctx, sel_id, selection);
}

} // namespace zendral_ui::managers
