// Small helpers shared by the readers of multiline text contents.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "zendral_base/utf8.hpp"

namespace zendral_fonts::detail {

// The contents as a list of characters, read once and then by index.
inline std::u32string to_chars(std::string_view contents) {
    std::u32string chars;
    chars.reserve(contents.size());
    for (std::size_t pos = 0; pos < contents.size();)
        chars.push_back(zendral_base::utf8::decode(contents, pos));
    return chars;
}

inline std::string to_utf8(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (const char32_t c : chars) zendral_base::utf8::append(out, c);
    return out;
}

inline bool ascii_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Appends a number of a code's argument: four decimals at most, without
// trailing zeros or point; -0 as 0.
void append_number(std::string& out, double v);

} // namespace zendral_fonts::detail
