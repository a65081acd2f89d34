#include "widgets.hpp"

#include <imgui.h>

#include "../chrome_paint.hpp"
#include "zendral_ui/control.hpp"
#include "zendral_ui/theme.hpp"

namespace zendral_ui::dialogs::ui {

namespace {

void coloured(std::string_view text, Color32 c) {
    ImGui::PushStyleColor(ImGuiCol_Text, chrome::detail::col_vec(c));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    control::record_last_text(text);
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
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    control::record_last_text(text);
}

bool checkbox(std::string_view english, const std::string& label, bool& value) {
    const bool changed = ImGui::Checkbox(label.c_str(), &value);
    control::record_last_item(english, "checkbox", value);
    return changed;
}

bool radio(std::string_view english, const std::string& label, bool active) {
    const bool clicked = ImGui::RadioButton(label.c_str(), active);
    control::record_last_item(english, "radio", active);
    return clicked;
}

bool button(std::string_view english, const std::string& label) {
    const bool clicked = ImGui::Button(label.c_str());
    control::record_last_item(english, "button", std::nullopt);
    return clicked;
}

} // namespace zendral_ui::dialogs::ui
