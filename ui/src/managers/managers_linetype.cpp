// The Linetype Manager: the drawing's linetypes with a preview of each
// pattern, the current one, loading from the library or a linetype file,
// and the global linetype scale; each change a `linetype` or `ltscale` call.
#include <imgui.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "../chrome/names.hpp"
#include "i18n/rtl.hpp"
#include "managers/manager_windows.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/library.hpp"
#include "zendral_model/styles.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/managers/managers.hpp"

namespace zendral_ui::managers {

namespace {

using nlohmann::json;
using zendral_base::utf8::ascii_iequal;
using chrome::detail::tr;

constexpr float kPreviewWidth = 120.0f;
constexpr float kPreviewHeight = 14.0f;

Request linetype_call(json args) {
    return Request{"linetype", zendral_base::JsonBox(std::move(args))};
}

// Leaves at most one request in pending, since one frame can click only one entry. An empty
// view.loadable shows a plain notice in place of the names, and an empty pick leaves out the file
// entry.
void load_menu(const LinetypeView& view, const PickFile& pick, std::optional<Request>& pending) {
    ImGui::SetNextItemWidth(110.0f);
    const std::string load = tr("Load...");
    const bool opened =
        ImGui::BeginCombo("##ltmgr_load", i18n::shown(load).c_str(), ImGuiComboFlags_HeightLargest);
    // Recorded before the early return, so the closed combo is listed too, and before the popup
    // draws items of its own that would become the last item.
    control::record_last_item(load, "combo", std::nullopt);
    if (!opened) return;
    if (view.loadable.empty()) {
        const std::string all_loaded = tr("Every library linetype is loaded.");
        ImGui::TextUnformatted(i18n::shown(all_loaded).c_str());
        control::record_last_text(all_loaded);
    } else {
        const std::string all = tr("All");
        // ImGui takes the id from the part after ###, so the entry keeps its id whatever language
        // its label is shown in.
        if (ImGui::Selectable((i18n::shown(all) + "###ltmgr_all").c_str()))
            pending = linetype_call(json{{"load", "*"}});
        control::record_last_item(all, "selectable", std::nullopt);
        for (const std::string& name : view.loadable) {
            if (names::selectable(name, false)) pending = linetype_call(json{{"load", name}});
            control::record_last_item(name, "selectable", std::nullopt);
        }
    }
    if (pick) {
        ImGui::Separator();
        const std::string from_file_label = tr("From File...");
        const bool from_file =
            ImGui::Selectable((i18n::shown(from_file_label) + "###ltmgr_file").c_str());
        control::record_last_item(from_file_label, "selectable", std::nullopt);
        if (from_file) {
            // The combo closes first, so the file dialog does not sit over it.
            ImGui::CloseCurrentPopup();
            // No path leaves pending as it was. With a path, the same "*" as the All entry is
            // sent, together with the file to read from.
            if (const std::optional<std::string> path = pick())
                pending = linetype_call(json{{"load", "*"}, {"file", *path}});
        }
    }
    // Due on every path where BeginCombo returned true, even after CloseCurrentPopup.
    ImGui::EndCombo();
}

} // namespace

// Builds the rows afresh from the drawing, with the two fixed names first, so nothing here can go
// stale after a load or an undo.
LinetypeView linetype_view(const zendral_model::Drawing& drawing) {
    LinetypeView view;
    view.rows.push_back({"ByLayer", "", {}});
    view.rows.push_back({"ByBlock", "", {}});
    for (const zendral_model::Linetype& lt : drawing.linetypes) {
        // The fixed rows already stand for these names. The match ignores ASCII case, so a drawing
        // that stores "BYLAYER" does not get a second row for it.
        if (ascii_iequal(lt.name, "ByLayer") || ascii_iequal(lt.name, "ByBlock")) continue;
        LinetypeRow row{lt.name, lt.description, {}};
        // The sign is kept, because pattern_marks reads a positive length as a dash, a negative
        // one as a gap and zero as a dot.
        for (const zendral_model::DashElement& e : lt.elements) row.dashes.push_back(e.length);
        view.rows.push_back(std::move(row));
    }
    for (const zendral_model::Linetype& lib : zendral_model::library::standard_linetypes()) {
        // Compared without regard to case, so a drawing that holds "dashed" does not have "DASHED"
        // offered for loading again.
        const bool has = std::any_of(drawing.linetypes.begin(), drawing.linetypes.end(),
                                     [&](const auto& lt) { return ascii_iequal(lt.name, lib.name); });
        if (!has) view.loadable.push_back(lib.name);
    }
    // A header without these variables gives ByLayer and a scale of 1.
    view.current = drawing.header.str("CELTYPE", "ByLayer");
    view.scale = drawing.header.f64("LTSCALE", 1.0);
    return view;
}

// Runs once a frame and never changes the drawing: it reads a new view, draws it, and puts any
// change in pending as a request. Only the selected name outlives the frame, in ImGui's storage
// under sel_id. pending holds one request, so a later write in the same frame replaces an earlier
// one.
void linetype(const zendral_model::Drawing& drawing, bool& open, const PickFile& pick,
              std::optional<Request>& pending) {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    const LinetypeView view = linetype_view(drawing);
    const std::uint32_t sel_id = temp_id("ltmgr_sel");
    std::string selection = temp<std::string>(ctx, sel_id).value_or("");
    const bool listed = std::any_of(view.rows.begin(), view.rows.end(), [&](const LinetypeRow& r) {
        return ascii_iequal(r.name, selection);
    });
    // A selection whose linetype has been renamed or removed falls back to the current one, so the
    // Current button never sends a name that is gone from the rows.
    if (!listed) selection = view.current;

    const theme::Tokens tokens = theme::Tokens::get();
    const std::string title = tr("Linetype Manager") + "###zd_mgr_linetype";
    if (ImGui::Begin(i18n::shown(title).c_str(), &open, ImGuiWindowFlags_NoSavedSettings)) {
        load_menu(view, pick, pending);
        ImGui::SameLine();
        // Greyed out while the selected linetype is already the current one, as the request would
        // change nothing.
        if (button(tr("Current"), !ascii_iequal(selection, view.current)))
            pending = linetype_call(json{{"current", selection}});
        // A disabled button does not normally count as hovered; the flag keeps its tooltip while
        // it is greyed out.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip(
                "%s", i18n::shown(tr("Draw new objects with the selected linetype")).c_str());
        dim_label(i18n::format("Current linetype: {name}", {{"name", view.current}}));
        ImGui::Separator();

        // The preview's height plus the 2 above and 2 below that CellPadding adds, so it has to
        // follow that padding if it changes.
        const float row = kPreviewHeight + 4.0f;
        // The extra row is the heading. With a window padding of 8, three linetypes need 18 * 4 +
        // 16 = 88, while thirteen would need 268 and so get 240 and scroll.
        const float height = std::min(240.0f, row * static_cast<float>(view.rows.size() + 1) +
                                                  ImGui::GetStyle().WindowPadding.y * 2.0f);
        ImGui::BeginChild("ltmgr_scroll", ImVec2(0.0f, height));
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8.0f, 2.0f));
        if (ImGui::BeginTable("ltmgr_grid", 3,
                              ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
            ImGui::TableNextRow();
            for (const char* head : {"Linetype", "Appearance", "Description"}) {
                ImGui::TableNextColumn();
                bold_label(tr(head));
            }
            for (std::size_t i = 0; i < view.rows.size(); ++i) {
                const LinetypeRow& r = view.rows[i];
                // Every row uses the same "##lt" label, so the index is what keeps their ids
                // apart.
                ImGui::PushID(static_cast<int>(i));
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                bool twice = false;
                if (name_row("##lt", r.name, ascii_iequal(r.name, selection),
                             ascii_iequal(r.name, view.current), &twice, true))
                    selection = r.name;
                // Sends what the Current button sends, but with this row's name, so it does not
                // depend on the selection.
                if (twice) pending = linetype_call(json{{"current", r.name}});
                ImGui::TableNextColumn();
                // Taken before Dummy, which moves the cursor on. The draw list reserves no room
                // itself, so Dummy holds the cell open and the pattern is painted over it.
                const ImVec2 at = ImGui::GetCursorScreenPos();
                ImGui::Dummy(ImVec2(kPreviewWidth, kPreviewHeight));
                // These two have no pattern of their own. Without the test their empty dash list
                // would be drawn as a solid line. An exact match is enough, as linetype_view adds
                // both names in this spelling only.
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
        // EndChild is due whatever BeginChild returned, unlike EndTable, which belongs only to a
        // BeginTable that returned true.
        ImGui::EndChild();
        ImGui::Separator();
        ImGui::AlignTextToFramePadding();
        const std::string scale_label = tr("Global scale factor");
        ImGui::TextUnformatted(i18n::shown(scale_label).c_str());
        control::record_last_text(scale_label);
        ImGui::SameLine();
        // Zero and negative entries are dropped without a request, and the field goes on showing
        // the drawing's own scale.
        if (auto v = num_field("ltmgr_scale", view.scale); v && *v > 0.0)
            pending = Request{"ltscale", zendral_base::JsonBox(json{{"scale", *v}})};
    }
    ImGui::End();
    // Stored outside the Begin block, so the selection also lasts through frames in which the
    // window is collapsed.
    set_temp(ctx, sel_id, selection);
}

} // namespace zendral_ui::managers
