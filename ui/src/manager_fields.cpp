/*
 * Formats a number for an editable field, reads the typed text back as a finite number, and draws
 * the notice shown when no drawing is open.
 */
#include "zendral_ui/manager_fields.hpp"

#include <imgui.h>

#include <charconv>
#include <cmath>
#include <system_error>

#include "chrome_paint.hpp"
#include "zendral_ui/control.hpp"
#include "zendral_ui/expr_field.hpp"

namespace zendral_ui::managers {

// Without a format or precision, to_chars writes the shortest text that reads back as the same
// double: 0.1 gives "0.1".
std::string number_text(double value) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

std::optional<double> read_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no plus sign; one typed before the digits is harmless.
    if (*first == '+' && text.size() > 1 && text[1] != '-') ++first;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // The number must take up the whole text: "12mm" stops at the m and gives nothing, and so do
    // "inf" and "nan".
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> num_field(std::string_view id, double current) {
    const std::string shown = number_text(current);
    const std::optional<std::string> typed = parametric::expr_field(id, shown);
    control::record_last_item(id, "field", std::nullopt);
    if (!typed) return std::nullopt;
    return read_number(*typed);
}

void no_drawing() {
    const std::string shown = chrome::detail::tr("Open a drawing first.");
    ImGui::TextUnformatted(shown.c_str());
    control::record_last_text(shown);
}

} // namespace zendral_ui::managers
