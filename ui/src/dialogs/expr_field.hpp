// The expression field: a single-line text field, 150 points wide, in which a
// number or a text is typed and committed when the field lets the focus go.
//
//   if (auto typed = parametric::expr_field("qp_r_2A", "5.0000")) commit(*typed);
//
// While the field holds the keyboard focus it shows the text being typed,
// kept in the toolkit context under the field id, so a shown value that
// changes meanwhile does not overwrite it; the typed text is dropped when the
// focus leaves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zendral_ui::parametric {

inline constexpr float kExprFieldWidth = 150.0f;

// The field in the current window. In the frame the field loses the focus:
// the typed text, trimmed of white space at both ends, when it is not empty
// and differs from `current`; otherwise nothing.
std::optional<std::string> expr_field(std::string_view id, std::string_view current);

} // namespace zendral_ui::parametric
