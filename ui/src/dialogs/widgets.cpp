/*
 * Draws the dialogs' texts, controls and two-column grids, and records texts and controls for the
 * control channel straight after drawing them, since the recording calls refer to the last item.
 * The screen gets text passed through `i18n::shown`, while the record gets the text before that
 * step. The end of the code opens web addresses, through a replacement function when one is set.
 */
#include "widgets.hpp"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <string>

#include "../chrome/chrome_paint.hpp"
#include "dialogs/dialogs.hpp"
#include "i18n/rtl.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::dialogs::ui {

namespace {

void coloured(std::string_view text, Color32 c) {
    ImGui::PushStyleColor(ImGuiCol_Text, chrome::detail::col_vec(c));
    const std::string shown = i18n::shown(text);
    ImGui::TextUnformatted(shown.c_str());
    ImGui::PopStyleColor();
    control::record_last_text(text);
}

// What the toolkit draws of a label: the text before "##", which starts
// the id. The channel lists controls by that, so that a client sees the
// words of the interface language.
std::string_view drawn(std::string_view label) {
    // Without "##" `find` gives npos and the whole label is returned; "Close##2" gives "Close".
    return label.substr(0, label.find("##"));
}

// The label as the toolkit takes it: drawn as shown, its id made from the
// English text alone.
std::string with_id(const std::string& label, std::string_view english) {
    // The toolkit hashes the id from "###" on, so "Abbrechen###Cancel" and "Cancel###Cancel" are
    // the same control and a language switch keeps its state. Two controls with the same English
    // text in one id scope would share an id.
    return i18n::shown(std::string(drawn(label))) + "###" + std::string(english);
}

} // namespace

std::string tr(std::string_view english) {
    return chrome::detail::tr(english);
}

void strong(std::string_view text) {
    coloured(text, theme::Tokens::get().text);
}

void weak(std::string_view text) {
    coloured(text, theme::Tokens::get().text_dim);
}

void label(std::string_view text) {
    const std::string shown = i18n::shown(text);
    ImGui::TextUnformatted(shown.c_str());
    control::record_last_text(text);
}

void paragraph(std::string_view text) {
    chrome::detail::paragraph(text, ImGui::GetContentRegionAvail().x);
    control::record_last_text(text);
}

void small(std::string_view text, bool wrap) {
    // The scale belongs to the window and would carry over to later items, so it is set to 1 again
    // before returning.
    ImGui::SetWindowFontScale(kSmallScale);
    if (wrap) {
        chrome::detail::paragraph(text, ImGui::GetContentRegionAvail().x);
    } else {
        ImGui::TextUnformatted(i18n::shown(text).c_str());
    }
    ImGui::SetWindowFontScale(1.0f);
    control::record_last_text(text);
}

bool checkbox(std::string_view english, const std::string& label, bool& value) {
    const bool changed = ImGui::Checkbox(with_id(label, english).c_str(), &value);
    // `value` has already been toggled by the toolkit here, so the record holds the new state.
    control::record_last_item(drawn(label), "checkbox", value);
    return changed;
}

bool radio(std::string_view english, const std::string& label, bool active) {
    const bool clicked = ImGui::RadioButton(with_id(label, english).c_str(), active);
    // Unlike the checkbox, this records the state passed in: the caller acts on the click, so the
    // new choice is recorded from the next frame.
    control::record_last_item(drawn(label), "radio", active);
    return clicked;
}

bool button(std::string_view english, const std::string& label) {
    const bool clicked = ImGui::Button(with_id(label, english).c_str());
    control::record_last_item(drawn(label), "button", std::nullopt);
    return clicked;
}

bool link(std::string_view text) {
    const Color32 accent = theme::Tokens::get().accent;
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    // Taken before the button moves the cursor on; the text and the underline are painted at this
    // spot, over the invisible button that takes the clicks.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The button's own name is the same for all links, so the text is what tells them apart.
    ImGui::PushID(text.data(), text.data() + text.size());
    const bool clicked = ImGui::InvisibleButton("##link", size);
    ImGui::PopID();
    control::record_last_item(text, "link", std::nullopt);
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddText(at, chrome::detail::col(accent), i18n::shown(text).c_str());
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        dl->AddLine(ImVec2(at.x, at.y + size.y), ImVec2(at.x + size.x, at.y + size.y),
                    chrome::detail::col(accent));
    }
    return clicked;
}

bool begin_grid(const char* id, float column_gap, float row_gap) {
    // Cell padding stands on both sides of a cell: half of each gap.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(column_gap * 0.5f, row_gap * 0.5f));
    const bool shown = ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit);
    // The padding is undone here when no table opened, so `end_grid` must be called only after a
    // true result. A column gap of 12 puts 6 on each side of a cell.
    if (!shown) ImGui::PopStyleVar();
    return shown;
}

void end_grid() {
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

bool field(std::string_view english, std::string& text, float width) {
    // Room for what a field of these dialogs holds, and more.
    char buffer[1024];
    // At most 1023 bytes are copied, which leaves room for the terminator that `copy` does not
    // write.
    const std::size_t n = std::min(text.size(), sizeof buffer - 1);
    text.copy(buffer, n);
    buffer[n] = '\0';
    const std::string id = "##" + std::string(english);
    // A width of zero or less leaves the toolkit's default width.
    if (width > 0.0f) ImGui::SetNextItemWidth(width);
    const bool edited = ImGui::InputText(id.c_str(), buffer, sizeof buffer);
    control::record_last_item(english, "field", std::nullopt);
    // The caller's string is left untouched in frames without an edit.
    if (edited) text = buffer;
    return edited;
}

} // namespace zendral_ui::dialogs::ui

namespace zendral_ui::dialogs {

namespace {
// Empty until `set_url_opener` fills it; while it is empty `open_url` goes to SDL.
std::function<void(std::string_view)>& opener() {
    static std::function<void(std::string_view)> replaced;
    return replaced;
}
} // namespace

void open_url(std::string_view url) {
    if (opener()) {
        opener()(url);
        return;
    }
    // A browser that cannot be reached is no error of the dialog's.
    (void)SDL_OpenURL(std::string(url).c_str());
}

// Passing an empty function brings back the SDL route.
void set_url_opener(std::function<void(std::string_view)> f) {
    opener() = std::move(f);
}

} // namespace zendral_ui::dialogs
