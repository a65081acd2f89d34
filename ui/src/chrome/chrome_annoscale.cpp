// The annotation-scale box of the status bar.
#include <imgui.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "chrome/chrome.hpp"
#include "chrome/icons.hpp"
#include "chrome_paint.hpp"
#include "i18n/rtl.hpp"
#include "names.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::chrome::annoscale {

using namespace detail;
using nlohmann::json;

Scales scales(const zendral_model::Drawing& drawing) {
    Scales out;
    for (const zendral_model::AnnoScale& s : drawing.anno_scales) out.names.push_back(s.name);
    out.current = drawing.current_anno_scale().name;
    return out;
}

bool is_current(std::string_view entry, std::string_view current) {
    return zendral_base::utf8::ascii_iequal(entry, current);
}

float status(CadApp& app, float right, float cy) {
    zendral_engine::Session& session = app.session;
    // The document check comes first because the index into `docs` below relies on it.
    if (!session.has_document() || session.layout_space()) return right;
    const theme::Tokens t = theme::Tokens::get();
    const Scales list = scales(*session.docs[session.current].drawing);
    ImDrawList* dl = ImGui::GetWindowDrawList();

    constexpr float kSize = 11.5f;
    // The name counts for at most 160, and the other 22 hold the left padding and the arrow: a
    // name 40 wide gives a box of 62, and no box exceeds 182.
    const float w = std::min(text_width(list.current, kSize), 160.0f) + 22.0f;
    const Rect box{right - w, cy - 9, right, cy + 9};
    // Clicks are only recorded while the popup is being drawn and carried out at the end, once the
    // ImGui popup and id stacks are balanced again.
    std::optional<std::string> chosen;
    bool editor = false;

    ImGui::PushID("anno_scale");
    const bool clicked = hit_area("##box", box);
    icons::describe_control("Annotation scale", std::nullopt, false);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", i18n::shown(tr("Annotation scale")).c_str());
    dl->AddRectFilled(iv(box.min_x, box.min_y), iv(box.max_x, box.max_y),
                      col(pointer_over(box) ? t.hover_bg : strength(t.control_bg, 0.5)), 3.0f);
    // A name wider than the box is cut off 4 from its edges.
    dl->PushClipRect(iv(box.min_x + 4, box.min_y), iv(box.max_x - 4, box.max_y), true);
    text_left(dl, list.current, kSize, box.min_x + 6, cy, col(t.text));
    dl->PopClipRect();
    const ImU32 dim = col(t.text_dim);
    // Two strokes meeting at the bottom form a downward arrow 6 wide and 3 high.
    dl->AddLine(iv(right - 12, cy - 1.5f), iv(right - 9, cy + 1.5f), dim, 1.2f);
    dl->AddLine(iv(right - 9, cy + 1.5f), iv(right - 6, cy - 1.5f), dim, 1.2f);

    // This name must match the one given to `BeginPopup`, under the same pushed id, or the click
    // would open a popup that is not drawn.
    toggle_popup("popup", clicked);
    ImGui::SetNextWindowSize(ImVec2(170, 0));
    const bool open = ImGui::BeginPopup("popup");
    note_popup(open);
    if (open) {
        const float row = ImGui::GetTextLineHeightWithSpacing();
        // Ten rows of 20 give a height of 204; from 18 such rows on, the cap of 360 applies and
        // the list scrolls.
        const float h = std::min(360.0f, row * static_cast<float>(list.names.size()) + 4);
        if (!list.names.empty()) {
            ImGui::BeginChild("##scales", ImVec2(0, h));
            for (std::size_t i = 0; i < list.names.size(); ++i) {
                // The index serves as the id, so entries with equal names stay separate items.
                ImGui::PushID(static_cast<int>(i));
                if (names::selectable(list.names[i], is_current(list.names[i], list.current))) {
                    chosen = list.names[i];
                    ImGui::CloseCurrentPopup();
                }
                ImGui::PopID();
            }
            ImGui::EndChild();
        }
        ImGui::Separator();
        if (ImGui::Button(i18n::shown(tr("Scale List...")).c_str())) {
            editor = true;
            ImGui::CloseCurrentPopup();
        }
        // ImGui allows `EndPopup` only after `BeginPopup` returned true, whereas `PopID` is due
        // either way.
        ImGui::EndPopup();
    }
    ImGui::PopID();

    if (chosen) {
        // With its main list dropped, the canvas can't get `Keep` or `Background` from `decide`,
        // so the next upkeep installs a new list instead of leaving the old one on screen.
        const RunResult r = app.run("setvar", json{{"name", "CANNOSCALE"}, {"value", *chosen}});
        // Annotative objects are drawn at the scale, so the canvas redraws
        // whatever the outcome.
        app.canvas.main_list.reset();
        if (!r) app.set_status(r.error());
    }
    if (editor) app.start("scalelistedit");
    return box.min_x - 6;
}

} // namespace zendral_ui::chrome::annoscale
