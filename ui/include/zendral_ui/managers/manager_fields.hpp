// What the manager windows share: the command a window asks for, the number
// field their numeric settings are typed in and its number text, and the
// content a manager window shows without a drawing.
//
//   if (auto v = managers::num_field("csettings_dist", settings.distanceTolerance))
//       request = {"distanceTolerance", *v};
//   managers::fmt_num(3.14159265);   // "3.1416"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zendral_base/json_box.hpp"

namespace zendral_ui::managers {

// A command to run: its name and its JSON argument.
struct Request {
    std::string command;
    zendral_base::JsonBox args;
};

// A rectangle in interface points: left, top, right, bottom.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

// The number as a manager field shows it: the shortest text that reads back
// to the same value ("0.05", "50", "-2.5").
std::string number_text(double value);

// The number text of every manager field: four decimals, rounded, with the
// trailing zeros and a trailing point dropped (1, 0.25, 1.2346, "-0" for
// -0.00001); texts without a point (not finite) stay as written.
std::string fmt_num(double value);

// A committed field text as a number: the whole text must read as a finite
// decimal number ("2", "-0.5", "1e-3"); anything else gives nothing.
std::optional<double> read_number(std::string_view text);

// What a number field's widget id is made from: a text, a triple of texts
// (command, style, key) or a text and a number. They are joined with
// "/" into the field's id, which the toolkit hashes and the control channel
// lists as its label.
struct IdSource {
    std::string text;
    IdSource(std::string_view id) : text(id) {}
    IdSource(const char* id) : text(id) {}
    IdSource(std::string_view a, std::string_view b, std::string_view c);
    IdSource(std::string_view a, std::int64_t n);
};

// An expression field (`parametric::expr_field`) under the id, showing
// `current` as `fmt_num` writes it; in the frame the user commits a text that
// reads as a finite decimal number, that number; otherwise nothing.
std::optional<double> num_field(const IdSource& id, double current);

// --- Texts and rows of the manager windows, listed on the control channel ---

// A label drawn bold (the interface has one weight: the text is drawn twice,
// a point apart).
void bold_label(std::string_view text);
// A label in the theme's secondary text colour.
void dim_label(std::string_view text);
// A selectable row showing `text` (bold when asked) across the available
// width, or only as wide as the text with `fit_text`, under the current id
// stack and `id`; whether it was clicked. A double click shows as
// `double_clicked`.
bool name_row(const char* id, std::string_view text, bool selected, bool bold,
              bool* double_clicked = nullptr, bool fit_text = false);
// A button, greyed and inert unless `enabled`; whether it was clicked.
bool button(std::string_view label, bool enabled = true);

// What a manager window shows while no drawing is open.
void no_drawing();

} // namespace zendral_ui::managers
