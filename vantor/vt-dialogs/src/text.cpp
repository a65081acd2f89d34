/*
 * Draws text lines and buttons in the current toolkit window, each placed left, centred or right
 * in the width still available. Both functions measure first, move the cursor to the x that
 * start_x works out, then submit the item and record it through zendral_ui's control calls, so
 * they need a frame with a window open.
 */
#include "text.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "zendral_ui/control.hpp"
#include "zendral_ui/theme.hpp"

namespace vt_dialogs::detail {

namespace {

ImU32 colour(Tone tone) {
    const zendral_ui::theme::Tokens t = zendral_ui::theme::Tokens::get();
    const zendral_ui::Color32 c =
        tone == Tone::Strong ? t.text : (tone == Tone::Weak ? t.text_dim : t.icon_ink);
    return IM_COL32(c.r, c.g, c.b, c.a);
}

float start_x(float width, Place place) {
    const float avail = ImGui::GetContentRegionAvail().x;
    const float x = ImGui::GetCursorPosX();
    switch (place) {
    case Place::Left:
        return x;
    case Place::Center:
        // The max keeps text that is too wide at the cursor: with 100 available, a width of 60
        // starts at x + 20 and a width of 140 at x, not x - 20.
        return x + std::max(0.0f, (avail - width) * 0.5f);
    case Place::Right:
        return x + std::max(0.0f, avail - width);
    }
    return x;
}

} // namespace

void line(std::string_view text, float size, Tone tone, Place place) {
    ImFont* font = ImGui::GetFont();
    if (size <= 0.0f) size = ImGui::GetFontSize();
    const ImVec2 extent =
        font->CalcTextSizeA(size, 1e9f, 0.0f, text.data(), text.data() + text.size());
    ImGui::SetCursorPosX(start_x(extent.x, place));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Reserves the text's area in the layout, which moves the cursor on; the drawing position is
    // therefore read before it.
    ImGui::Dummy(extent);
    ImGui::GetWindowDrawList()->AddText(font, size, at, colour(tone), text.data(),
                                        text.data() + text.size());
    zendral_ui::control::record_last_text(text);
}

bool button(std::string_view record, std::string_view text, float min_w, float min_h,
            Place place) {
    // The toolkit calls below take a null-terminated string, which a string_view does not promise.
    const std::string label(text);
    const ImVec2 extent = ImGui::CalcTextSize(label.c_str());
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    const ImVec2 size(std::max(min_w, extent.x + 2 * pad.x), std::max(min_h, extent.y + 2 * pad.y));
    ImGui::SetCursorPosX(start_x(size.x, place));
    const bool clicked = ImGui::Button(label.c_str(), size);
    zendral_ui::control::record_last_item(record, "button", std::nullopt);
    return clicked;
}

} // namespace vt_dialogs::detail
