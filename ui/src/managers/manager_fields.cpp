/*
 * Supplies the small pieces that manager windows are built from: number text in both directions,
 * ids joined from parts, and labels, rows and buttons. A number field formats the current value,
 * passes it through the expression field and reads the typed text back. Each drawing function
 * reports its item to the control records right after drawing it; labels and buttons report the
 * text as it was before i18n::shown.
 */
#include "zendral_ui/managers/manager_fields.hpp"

#include <imgui.h>

#include <charconv>
#include <cmath>
#include <system_error>

#include "../chrome/chrome_paint.hpp"
#include "dialogs/expr_field.hpp"
#include "i18n/rtl.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::managers {

// Keeps every digit needed to read the same double back: 0.12345 stays whole here, while fmt_num
// cuts it to four decimals.
std::string number_text(double value) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

// Writes four decimals, then drops trailing zeros and a bare point: 2.5 goes from "2.5000" to
// "2.5", and 3 from "3.0000" through "3." to "3".
std::string fmt_num(double value) {
    // Room for the largest double written out in full, with four decimals.
    char buf[400];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    if (ec != std::errc()) return "0";
    std::string text(buf, end);
    // Infinity and NaN come out without a point and are returned as they are.
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

std::optional<double> read_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no plus sign; one typed before the digits is harmless.
    if (*first == '+' && text.size() > 1 && text[1] != '-') ++first;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // Text left over after the number refuses the whole entry, so "12mm" gives nothing; "inf"
    // parses but is not finite.
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

IdSource::IdSource(std::string_view a, std::string_view b, std::string_view c) {
    text.reserve(a.size() + b.size() + c.size() + 2);
    text.append(a).append("/").append(b).append("/").append(c);
}

IdSource::IdSource(std::string_view a, std::int64_t n) : text(a) {
    text.append("/").append(std::to_string(n));
}

// An empty result means either that the field gave no text or that the text is not a number; the
// caller cannot tell which.
std::optional<double> num_field(const IdSource& id, double current) {
    const std::string shown = fmt_num(current);
    const std::optional<std::string> typed = parametric::expr_field(id.text, shown);
    control::record_last_item(id.text, "field", std::nullopt);
    if (!typed) return std::nullopt;
    return read_number(*typed);
}

void bold_label(std::string_view text) {
    const std::string shown = i18n::shown(text);
    ImGui::TextUnformatted(shown.c_str());
    // This is the rectangle of the text just drawn, so it must be read before another item is
    // added. The second copy, one pixel to the right, thickens the strokes.
    const ImVec2 at = ImGui::GetItemRectMin();
    ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + 1.0f, at.y),
                                        ImGui::GetColorU32(ImGuiCol_Text), shown.c_str());
    control::record_last_text(text);
}

void dim_label(std::string_view text) {
    const std::string shown(text);
    ImGui::PushStyleColor(ImGuiCol_Text,
                          chrome::detail::col_vec(theme::Tokens::get().text_dim));
    ImGui::TextUnformatted(i18n::shown(shown).c_str());
    ImGui::PopStyleColor();
    if (!shown.empty()) control::record_last_text(shown);
}

bool name_row(const char* id, std::string_view text, bool selected, bool bold,
              bool* double_clicked, bool fit_text) {
    // The name is drawn by hand: a style or linetype name may hold "##",
    // which the toolkit would read as the start of an id.
    const std::string shown(text);
    // Read before Selectable moves the cursor on; the name is painted here afterwards, over the
    // row's highlight.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float height = ImGui::GetTextLineHeight();
    // Sized by the name in a grid, whose column then fits the longest one.
    const float width =
        fit_text ? ImGui::CalcTextSize(shown.data(), shown.data() + shown.size(), false).x + 1.0f
                 : 0.0f;
    // A width of 0 stretches the row over the available space. The row is told apart by its id
    // alone, since the name is not part of it.
    const bool clicked = ImGui::Selectable(id, selected, ImGuiSelectableFlags_AllowDoubleClick,
                                           ImVec2(width, height));
    const bool twice = clicked && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    if (double_clicked != nullptr) *double_clicked = twice;
    control::record_last_item(shown, "selectable", selected);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    dl->AddText(at, ink, shown.c_str());
    if (bold) dl->AddText(ImVec2(at.x + 1.0f, at.y), ink, shown.c_str());
    return clicked;
}

bool button(std::string_view label, bool enabled) {
    const std::string shown(label);
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(i18n::shown(shown).c_str());
    control::record_last_item(shown, "button", std::nullopt);
    ImGui::EndDisabled();
    return clicked && enabled;
}

void no_drawing() {
    const std::string shown = chrome::detail::tr("Open a drawing first.");
    ImGui::TextUnformatted(i18n::shown(shown).c_str());
    control::record_last_text(shown);
}

} // namespace zendral_ui::managers
