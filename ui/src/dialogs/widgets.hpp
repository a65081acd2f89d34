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
// A text wrapped to the available width.
void paragraph(std::string_view text);
// A text in the small text style; `wrap` wraps it to the available width.
void small(std::string_view text, bool wrap = false);
// The small style's scale of the window's font.
inline constexpr float kSmallScale = 0.85f;
// `label` shown, and listed on the control channel as shown; `english` is
// its toolkit id, the same in every language.
bool checkbox(std::string_view english, const std::string& label, bool& value);
bool radio(std::string_view english, const std::string& label, bool active);
bool button(std::string_view english, const std::string& label);
// A clickable text in hyperlink style (accent colour, underlined while
// hovered); true when clicked. It opens nothing by itself.
bool link(std::string_view text);
// A two-column table of label and control rows, `column_gap` points between
// the columns and `row_gap` between the rows; end_grid closes one that began.
bool begin_grid(const char* id, float column_gap, float row_gap);
void end_grid();
// A single-line field on `text`, recorded as `english`; true when edited.
bool field(std::string_view english, std::string& text, float width);

} // namespace zendral_ui::dialogs::ui
