// The text of one cell as a comma-separated file may hold it safely.
// Spreadsheets run a cell that begins with "=", "+", "-" or "@" as a formula,
// so a drawing's text could make them compute, or call out, when the file is
// opened. Such a cell gets a leading apostrophe, which spreadsheets read as
// "text follows" and do not show; a cell that reads as a number ("-2.5",
// "+3", "-1e-3") stays as it is, so that numbers stay numbers.
//
//   csv_cell_text("=SUM(A1:A3)");  // "'=SUM(A1:A3)"
//   csv_cell_text("-12.5");        // "-12.5"
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace zendral_engine::cmd {

// Whether the whole text is one decimal number: a sign, digits with at most
// one decimal point (at least one digit), and an exponent with digits.
inline bool csv_is_number(std::string_view text) {
    std::size_t i = 0;
    const auto digit = [&text](std::size_t at) {
        return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (digit(i)) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (digit(i)) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    return i == text.size();
}

// The cell's text with an apostrophe in front when a spreadsheet would take
// it for a formula; any other text as it is.
inline std::string csv_cell_text(std::string_view text) {
    const bool formula_like = !text.empty() && (text.front() == '=' || text.front() == '+' ||
                                                text.front() == '-' || text.front() == '@');
    if (!formula_like || csv_is_number(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 1);
    out += '\'';
    out += text;
    return out;
}

} // namespace zendral_engine::cmd
