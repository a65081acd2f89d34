// The Point Style dialog: the twenty point display modes as drawn symbols,
// the drawing's mode marked, and the point size relative to the screen or
// in drawing units; each change one `ddptype` call with mode and size.
#include <imgui.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "i18n/rtl.hpp"
#include "managers/manager_windows.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::managers {

namespace {

using chrome::detail::col;
using chrome::detail::tr;
using nlohmann::json;

constexpr float kCellWidth = 44.0f;
constexpr float kCellHeight = 36.0f;
constexpr float kSymbolSize = 9.0f;

// Mode and size always travel together, so a caller that changes one has to pass the drawing's
// present value for the other.
Request ddptype(std::int64_t mode, double size) {
    return Request{"ddptype", zendral_base::JsonBox(json{{"pdmode", mode}, {"pdsize", size}})};
}

// One radio button listed on the control channel; whether it was clicked.
bool radio(const char* english, bool selected) {
    const std::string label = tr(english);
    const bool clicked = ImGui::RadioButton(i18n::shown(label).c_str(), selected);
    control::record_last_item(label, "radio", selected);
    return clicked;
}

} // namespace

// Splits PDSIZE into its sign and its amount: zero or less is relative to the screen, above zero
// is in drawing units. So -3 is shown as 3 percent, 3 as 3 units, and 0 as 5 percent.
PointSize point_size(const zendral_model::Drawing& drawing) {
    const double pdsize = drawing.header.f64("PDSIZE", 0.0);
    PointSize out;
    out.relative = pdsize <= 0.0;
    out.shown = pdsize == 0.0 ? 5.0 : std::fabs(pdsize);
    return out;
}

void point_style(const zendral_model::Drawing& drawing, bool& open,
                 std::optional<Request>& pending) {
    const std::int64_t mode = drawing.header.i64("PDMODE", 0);
    const PointSize size = point_size(drawing);
    // Puts the sign back for requests that change only the mode. A stored 0 goes out as -5, which
    // point_size reads as the same 5 percent.
    const double signed_size = size.relative ? -size.shown : size.shown;
    const theme::Tokens tokens = theme::Tokens::get();

    const std::string title = tr("Point Style") + "###zd_mgr_ptype";
    if (ImGui::Begin(i18n::shown(title).c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 6.0f));
        ImDrawList* dl = ImGui::GetWindowDrawList();
        for (std::size_t i = 0; i < std::size(kPointModes); ++i) {
            const std::int64_t m = kPointModes[i];
            // Starts a new line after every fifth cell.
            if (i % 5 != 0) ImGui::SameLine();
            // All cells share one button label, so the mode is pushed to give each its own id.
            ImGui::PushID(static_cast<int>(m));
            const bool clicked = ImGui::InvisibleButton("##ptype_cell",
                                                        ImVec2(kCellWidth, kCellHeight));
            const std::string label = "PDMODE " + std::to_string(m);
            control::record_last_item(label, "button", m == mode);
            // The rectangle and the hover tests below refer to the last item, the invisible
            // button. Drawing straight into the draw list adds no item, so they stay valid until
            // the next widget.
            const ImVec2 a = ImGui::GetItemRectMin();
            const ImVec2 b = ImGui::GetItemRectMax();
            // The drawing's own mode keeps the accent colour even while the mouse is over it.
            const Color32 fill = m == mode                ? tokens.accent
                                 : ImGui::IsItemHovered() ? tokens.hover_bg
                                                          : tokens.control_bg;
            // The fill has to be drawn before the symbol, as later shapes cover earlier ones.
            dl->AddRectFilled(a, b, col(fill), 3.0f);
            draw_point(dl, m, Stroke{1.5f, tokens.text}, (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f,
                       kSymbolSize);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", label.c_str());
            ImGui::PopID();
            // A click on the mode already set sends nothing.
            if (clicked && m != mode) pending = ddptype(m, signed_size);
        }
        ImGui::PopStyleVar();
        ImGui::Dummy(ImVec2(0.0f, 6.0f));

        ImGui::AlignTextToFramePadding();
        const std::string size_label = tr("Point Size");
        ImGui::TextUnformatted(i18n::shown(size_label).c_str());
        control::record_last_text(size_label);
        ImGui::SameLine();
        // The field shows the amount without its sign, so the sign is added again here: 8 typed
        // while relative is sent as -8. Entries of zero or less are ignored, which keeps a typed
        // sign from switching the unit.
        if (auto v = num_field("ptype_size", size.shown); v && *v > 0.0)
            pending = ddptype(mode, size.relative ? -*v : *v);
        ImGui::SameLine();
        const std::string unit = size.relative ? std::string("%") : tr("units");
        ImGui::TextUnformatted(i18n::shown(unit).c_str());
        control::record_last_text(unit);
        // radio comes first in the condition because it also draws the button; after a false
        // operand it would be skipped and the button would vanish. Switching keeps the number and
        // flips only its sign, so 5 percent becomes 5 units and back.
        if (radio("Set Size Relative to Screen", size.relative) && !size.relative)
            pending = ddptype(mode, -size.shown);
        if (radio("Set Size in Absolute Units", !size.relative) && size.relative)
            pending = ddptype(mode, size.shown);
    }
    // Due even when Begin returned false, as for a window that is clipped away.
    ImGui::End();
}

} // namespace zendral_ui::managers
