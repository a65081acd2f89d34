/*
 * Wraps the toolkit's drawing and input calls in terms of the chrome's own rectangles, colours and
 * strings. Text goes straight to a draw list and creates no item, so a clickable control pairs it
 * with hit_area, which submits the item that a tooltip or popup then refers to. Items belong to
 * the current window and id stack, so controls are submitted between begin_panel and end_panel, or
 * inside another open window.
 */
#include "chrome_paint.hpp"

#include <algorithm>
#include <cmath>

#include "i18n/rtl.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::chrome::detail {

ImU32 col(Color32 c) {
    return toolkit_colour(c);
}

ImVec4 col_vec(Color32 c) {
    return ImGui::ColorConvertU32ToFloat4(col(c));
}

// The result is clamped to a byte, so a factor above 1 saturates: 200 at 0.35 gives 70, and 255 at
// 0.5 gives 127.5, which rounds to 128.
Color32 strength(Color32 c, double f) {
    const auto ch = [f](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v * f), 0L, 255L));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

ImVec2 iv(float x, float y) {
    return ImVec2(x, y);
}

std::string tr(std::string_view english) {
    return std::string(i18n::t(english));
}

float text_width(std::string_view text, float size) {
    return ImGui::GetFont()
        ->CalcTextSizeA(size, 1e9f, 0.0f, text.data(), text.data() + text.size())
        .x;
}

void text_left(ImDrawList* dl, std::string_view text, float size, float x, float cy, ImU32 c) {
    if (text.empty()) return;
    // In visual order in a right-to-left language; as wide as the text.
    const std::string shown = i18n::shown(text);
    dl->AddText(ImGui::GetFont(), size, ImVec2(x, cy - size / 2.0f), c, shown.c_str());
}

void text_centred(ImDrawList* dl, std::string_view text, float size, float cx, float cy, ImU32 c) {
    text_left(dl, text, size, cx - text_width(text, size) / 2.0f, cy, c);
}

void paragraph(std::string_view text, float width) {
    if (!i18n::right_to_left()) {
        // The toolkit takes the wrap position in window coordinates, not as a width, hence the
        // cursor's x is added.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::PopTextWrapPos();
        return;
    }
    const auto measure = [](std::string_view s) {
        return ImGui::CalcTextSize(s.data(), s.data() + s.size()).x;
    };
    ImGui::BeginGroup();
    for (const std::string& line : i18n::shown_lines(text, width, measure))
        ImGui::TextUnformatted(line.c_str());
    ImGui::EndGroup();
}

bool hit_area(const char* id, const Rect& r) {
    ImGui::SetCursorScreenPos(ImVec2(r.min_x, r.min_y));
    // The toolkit asserts on an invisible button of zero size, so a collapsed rectangle still gets
    // one point each way.
    return ImGui::InvisibleButton(id,
                                  ImVec2(std::max(r.width(), 1.0f), std::max(r.height(), 1.0f)));
}

bool pointer_over(const Rect& r) {
    // The flag keeps this true while a mouse button is held on an item, when the window would
    // otherwise count as blocked.
    return ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
           ImGui::IsMouseHoveringRect(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y));
}

void toggle_popup(const char* popup, bool clicked) {
    ImGuiStorage* store = ImGui::GetStateStorage();
    const ImGuiID was_open = ImGui::GetID("##was_open");
    if (ImGui::IsItemActivated())
        store->SetBool(was_open, store->GetBool(ImGui::GetID("##open_last")));
    if (clicked) {
        if (!store->GetBool(was_open)) ImGui::OpenPopup(popup);
        store->SetBool(was_open, false);
    }
}

void note_popup(bool open) {
    ImGui::GetStateStorage()->SetBool(ImGui::GetID("##open_last"), open);
}

void begin_panel(const char* id, const Rect& r) {
    ImGui::SetNextWindowPos(ImVec2(r.min_x, r.min_y));
    ImGui::SetNextWindowSize(ImVec2(std::max(r.width(), 1.0f), std::max(r.height(), 1.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    // Without this the style's minimum window size could make a thin panel larger than its
    // rectangle.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoFocusOnAppearing);
}

void end_panel() {
    ImGui::End();
    // The count must match the pushes in begin_panel. Until this point windows begun inside the
    // panel, popups and tooltips included, get its zero padding too.
    ImGui::PopStyleVar(4);
}

} // namespace zendral_ui::chrome::detail
