// The small recorded widgets the dialogs are built from: each draws one
// toolkit control and records it for the control channel under its English
// label, so a window test finds it whatever the interface language.
#pragma once

#include <string>
#include <string_view>

namespace zendral_ui::dialogs::ui {

// The interface text of an English text.
std::string tr(std::string_view english);

// A text in the theme's strong text colour.
void strong(std::string_view text);
// A text in the theme's weak text colour.
void weak(std::string_view text);
void label(std::string_view text);
// `label` shown, recorded as `english`.
bool checkbox(std::string_view english, const std::string& label, bool& value);
bool radio(std::string_view english, const std::string& label, bool active);
bool button(std::string_view english, const std::string& label);

} // namespace zendral_ui::dialogs::ui
