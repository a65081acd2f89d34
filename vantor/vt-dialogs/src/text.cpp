#include "text.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

namespace vt_dialogs::detail {

void line(std::string_view text, bool rtl, float size, Tone tone, Align align) {
    const bidi::Font font{ImGui::GetFont(), size > 0.0f ? size : ImGui::GetFontSize()};
    bidi::label(text, rtl, font, tone, align);
}

bool button(std::string_view text, bool rtl, float min_w, float min_h, Align align) {
    // The button's width as the bidirectional button will make it, so that
    // it can be placed before it is drawn.
    const bidi::Font font{ImGui::GetFont(), ImGui::GetFontSize()};
    const float text_w = bidi::BidiLayout::make(text, rtl, font, FLT_MAX).width;
    const float width = std::max(min_w, text_w + 2 * ImGui::GetStyle().FramePadding.x);
    const float avail = ImGui::GetContentRegionAvail().x;
    const float x = ImGui::GetCursorPosX();
    if (align == Align::Centre) ImGui::SetCursorPosX(x + std::max(0.0f, (avail - width) * 0.5f));
    if (align == Align::Right) ImGui::SetCursorPosX(x + std::max(0.0f, avail - width));
    return bidi::button(text, rtl, bidi::ButtonKind::Standard, min_w, min_h);
}

} // namespace vt_dialogs::detail
