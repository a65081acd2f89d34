// What the manager windows share: the number field their numeric settings
// are typed in, and the content a manager window shows without a drawing.
//
//   if (auto v = managers::num_field("csettings_dist", settings.distanceTolerance))
//       request = {"distanceTolerance", *v};
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zendral_ui::managers {

// The number as a manager field shows it: the shortest text that reads back
// to the same value ("0.05", "50", "-2.5").
std::string number_text(double value);

// A committed field text as a number: the whole text must read as a finite
// decimal number ("2", "-0.5", "1e-3"); anything else gives nothing.
std::optional<double> read_number(std::string_view text);

// An expression field (`parametric::expr_field`) under an id made from `id`,
// showing `current`; in the frame the user commits a text that reads as a
// finite decimal number, that number; otherwise nothing.
std::optional<double> num_field(std::string_view id, double current);

// What a manager window shows while no drawing is open.
void no_drawing();

} // namespace zendral_ui::managers
