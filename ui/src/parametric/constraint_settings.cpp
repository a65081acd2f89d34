// The Constraint Settings window and its manager dispatch.
#include "parametric/constraint_settings.hpp"

#include <imgui.h>

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "dialogs/expr_field.hpp"
#include "i18n/rtl.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/constraint.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/managers/manager_fields.hpp"

namespace zendral_ui::managers {

namespace {

using chrome::detail::col;
using chrome::detail::tr;
using nlohmann::json;

// The four-iterator form of std::equal also compares lengths, so "Equal" does not match "Equals".
// The casts to unsigned char are needed because std::tolower has undefined behaviour for negative
// char values.
bool same_ascii(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// ImGui draws the text after i18n::shown, while the control channel records the plain translation.
// The recording call follows the text directly, because it refers to the last one drawn.
void heading(std::string_view english) {
    const std::string shown = tr(english);
    ImGui::TextUnformatted(i18n::shown(shown).c_str());
    control::record_last_text(shown);
}

// A check box listed on the control channel; whether it was toggled.
bool check(std::string_view english, bool& value) {
    const std::string shown = tr(english);
    // ImGui writes the new state into `value` before returning, so the recording below already
    // reports the state after the click.
    const bool toggled = ImGui::Checkbox(i18n::shown(shown).c_str(), &value);
    control::record_last_item(shown, "checkbox", value);
    return toggled;
}

} // namespace

bool has_kind(const std::vector<std::string>& types, std::string_view kind) {
    return std::any_of(types.begin(), types.end(),
                       [&](const std::string& t) { return same_ascii(t, kind); });
}

std::vector<std::string> toggled_kinds(const std::vector<std::string>& types,
                                       std::string_view toggled, bool ticked) {
    std::vector<std::string> out;
    // Walking the offered kinds instead of `types` gives the result a fixed order and spelling and
    // removes duplicates. With types {"equal", "Parallel"} and "Tangent" ticked, the result is
    // {"Parallel", "Tangent", "Equal"}.
    for (std::string_view kind : kAutoKinds) {
        // This comparison is exact, unlike has_kind, so `toggled` must be spelled as in
        // kAutoKinds. The window passes an element of that array.
        const bool keep = kind == toggled ? ticked : has_kind(types, kind);
        if (keep) out.emplace_back(kind);
    }
    return out;
}

std::optional<Request> constraint_settings(zendral_engine::Session& session, bool& open) {
    std::optional<Request> request;
    // A later change in the frame replaces an earlier one.
    const auto ask = [&request](std::string_view key, json value) {
        json args = json::object();
        args[std::string(key)] = std::move(value);
        request = Request{"constraintsettings", zendral_base::JsonBox(std::move(args))};
    };

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot of (0.5, 0.5) puts the window's centre, not its corner, on the middle of the work
    // area. ImGuiCond_Appearing applies this only when the window appears, so the user can move it
    // afterwards.
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // ImGui derives the window ID from the part starting at "###" alone, so the window keeps its
    // identity when the translated title changes.
    const std::string title = tr("Constraint Settings") + "###Constraint Settings";
    if (ImGui::Begin(i18n::shown(title).c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings)) {
        // The raw `drawing` pointer below is reached through `state`, so `state` has to stay in
        // scope for as long as the pointer is used.
        const auto state = session.state();
        const zendral_model::Drawing* drawing =
            state && (*state)->drawing ? (*state)->drawing.get() : nullptr;
        if (drawing == nullptr) {
            no_drawing();
        } else {
            // The widgets edit this copy and the drawing stays const. A change reaches the drawing
            // only when the caller runs the returned request; otherwise the next frame starts
            // again from the stored values.
            zendral_model::ParametricSettings s = drawing->parametric.settings;
            const theme::Tokens tokens = theme::Tokens::get();

            heading("Geometric");
            if (check("Infer geometric constraints", s.infer)) ask("infer", s.infer);
            if (check("Show constraint bars", s.barsVisible)) ask("barsVisible", s.barsVisible);
            const std::string transp = tr("Constraint bar transparency (%)");
            ImGui::TextUnformatted(i18n::shown(transp).c_str());
            control::record_last_text(transp);
            // The field follows the label while the row has room for it.
            ImGui::SameLine();
            // SameLine has already moved the cursor behind the label, so the width measured here
            // is what remains of that row. NewLine cancels the move when the field would not fit.
            if (ImGui::GetContentRegionAvail().x < parametric::kExprFieldWidth) ImGui::NewLine();
            // The condition tests whether a value came back, not the number itself, so an entered
            // 0 is sent too.
            if (auto v = num_field("csettings_transp", s.barTransparency))
                ask("barTransparency", *v);
            ImGui::Separator();

            heading("Dimensional");
            if (check("Show dynamic constraints", s.dimsVisible)) ask("dimsVisible", s.dimsVisible);
            ImGui::Separator();

            heading("AutoConstrain");
            const std::string caption = tr("Constraint types AUTOCONSTRAIN applies");
            ImGui::PushStyleColor(ImGuiCol_Text, col(tokens.text_dim));
            ImGui::TextUnformatted(i18n::shown(caption).c_str());
            ImGui::PopStyleColor();
            control::record_last_text(caption);
            // The nine kinds fill three columns row by row, as TableNextColumn wraps to a new row
            // after the last column. EndTable may only be called when BeginTable returned true.
            if (ImGui::BeginTable("csettings_types", 3, ImGuiTableFlags_SizingFixedFit)) {
                for (std::string_view kind : kAutoKinds) {
                    ImGui::TableNextColumn();
                    bool ticked = has_kind(s.autoTypes, kind);
                    if (check(kind, ticked)) {
                        // The request carries the complete list, not just the toggled kind.
                        // Starting from json::array() makes unticking the last box send an empty
                        // array instead of null.
                        json list = json::array();
                        for (const std::string& k : toggled_kinds(s.autoTypes, kind, ticked))
                            list.push_back(k);
                        ask("autoTypes", std::move(list));
                    }
                }
                ImGui::EndTable();
            }
            if (ImGui::BeginTable("csettings_tol", 2, ImGuiTableFlags_SizingFixedFit)) {
                // Each call fills one table row, with the label in the first column and the field
                // in the second. `id` names the widget, while `key` is the setting sent in the
                // request.
                const auto tolerance = [&](std::string_view label, const char* id, const char* key,
                                           double current) {
                    ImGui::TableNextColumn();
                    const std::string shown = tr(label);
                    // Lowers the label to the text baseline of the framed field beside it.
                    ImGui::AlignTextToFramePadding();
                    ImGui::TextUnformatted(i18n::shown(shown).c_str());
                    control::record_last_text(shown);
                    ImGui::TableNextColumn();
                    if (auto v = num_field(id, current)) ask(key, *v);
                };
                tolerance("Distance tolerance", "csettings_dist", "distanceTolerance",
                          s.distanceTolerance);
                tolerance("Angle tolerance (degrees)", "csettings_angle", "angleTolerance",
                          s.angleTolerance);
                ImGui::EndTable();
            }
        }
    }
    // ImGui requires End after each Begin, even when Begin returned false, so this call stays
    // outside the if block.
    ImGui::End();
    return request;
}

void csettings_dialog(CadApp& app, bool& open) {
    // The reply is not read: the run echoes its error, and the next frame
    // shows the stored settings.
    if (auto r = constraint_settings(app.session, open)) (void)app.run(r->command, r->args.get());
}

} // namespace zendral_ui::managers
