// Widgets that show user-given names whole, "##" included.
#include "names.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "zendral_ui/control/control.hpp"

namespace zendral_ui::names {

namespace {

// The previews of the drop-downs whose list is open, innermost last: the face
// is drawn once the list is closed again, when the toolkit is back at it.
std::vector<std::string>& open_previews() {
    static std::vector<std::string> held;
    return held;
}

// Draws the preview into the face of the drop-down the toolkit drew last,
// leaving that drop-down as the last item for the caller.
void show_preview(const std::string& text) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiLastItemData combo = g.LastItemData;
    if (ImGui::BeginComboPreview()) {
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        // Listed as cut when it reaches past the face, which never scrolls.
        control::WidgetRegion face = control::current_region();
        face.scrolls_x = false;
        face.scrolls_y = false;
        const ImRect& r = g.LastItemData.Rect;
        const control::WidgetItem shown{ImHashStr("preview", 0, combo.ID),
                                        {r.Min.x, r.Min.y, r.Max.x, r.Max.y}, true};
        control::record_widget(face, shown, text, "preview", std::nullopt);
        ImGui::EndComboPreview();
    }
    g.LastItemData = combo;
}

} // namespace

bool selectable(std::string_view name, bool selected, int flags, float width, float height) {
    const char* begin = name.data();
    const char* end = name.data() + name.size();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Where the toolkit would put the label's first line.
    ImVec2 at = window->DC.CursorPos;
    at.y += window->DC.CurrLineTextBaseOffset;
    const ImVec2 text = ImGui::CalcTextSize(begin, end, false);
    // The selectable carries no label of its own: it takes the name's size,
    // and still spans the row unless a width is asked for.
    const int span = width == 0.0f ? ImGuiSelectableFlags_SpanAvailWidth : 0;
    ImGui::PushID(begin, end);
    const bool clicked =
        ImGui::Selectable("##name", selected, flags | span,
                          ImVec2(width != 0.0f ? width : text.x, height != 0.0f ? height : text.y));
    ImGui::PopID();
    if (!window->SkipItems) {
        const bool off = (flags & ImGuiSelectableFlags_Disabled) != 0;
        window->DrawList->AddText(at, ImGui::GetColorU32(off ? ImGuiCol_TextDisabled : ImGuiCol_Text),
                                  begin, end);
    }
    return clicked;
}

bool button(std::string_view name) {
    const char* begin = name.data();
    const char* end = name.data() + name.size();
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 text = ImGui::CalcTextSize(begin, end, false);
    const ImVec2 size(text.x + 2.0f * style.FramePadding.x, text.y + 2.0f * style.FramePadding.y);
    ImGui::PushID(begin, end);
    const bool clicked = ImGui::Button("##name", size);
    ImGui::PopID();
    if (!ImGui::GetCurrentWindow()->SkipItems) {
        const ImVec2 at(ImGui::GetItemRectMin().x + style.FramePadding.x,
                        ImGui::GetItemRectMin().y + style.FramePadding.y);
        ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), begin, end);
    }
    return clicked;
}

bool begin_combo(const char* id, std::string_view preview, int flags) {
    std::string shown(preview);
    if (ImGui::BeginCombo(id, nullptr, flags | ImGuiComboFlags_CustomPreview)) {
        open_previews().push_back(std::move(shown));
        return true;
    }
    show_preview(shown);
    return false;
}

void end_combo() {
    ImGui::EndCombo();
    auto& previews = open_previews();
    if (previews.empty()) return;
    const std::string shown = std::move(previews.back());
    previews.pop_back();
    show_preview(shown);
}

float face_width(std::string_view preview, float at_least) {
    const float text =
        ImGui::CalcTextSize(preview.data(), preview.data() + preview.size(), false).x;
    const float needed =
        text + 2.0f * ImGui::GetStyle().FramePadding.x + ImGui::GetFrameHeight();
    return std::max(at_least, std::ceil(needed));
}

float face_width(const std::vector<std::string>& offered, std::string_view current,
                 float at_least) {
    float width = face_width(current, at_least);
    for (const std::string& o : offered) width = std::max(width, face_width(o));
    return width;
}

} // namespace zendral_ui::names
