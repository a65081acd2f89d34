#include "zendral_model/handle.hpp"

#include <cctype>

#include "zendral_base/utf8.hpp"

namespace zendral_model {

std::optional<Handle> Handle::parse_hex(std::string_view text) {
    // Nearly every handle a file holds is bare digits: the full trim of
    // Unicode white space is only needed when an end could be white space.
    const auto bare = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (text.empty() || !bare(text.front()) || !bare(text.back()))
        text = zendral_base::utf8::trim(text);
    if (text.empty() || text == "+" || text == "-") return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        if (value > (UINT64_MAX >> 4)) return std::nullopt; // the next digit would overflow
        value = (value << 4) | digit;
    }
    return Handle{value};
}

std::string Handle::hex() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (value == 0) return "0";
    // Digits from the last, into a buffer: a save writes millions of handles.
    char digits[16];
    char* first = digits + sizeof digits;
    for (std::uint64_t v = value; v != 0; v >>= 4) *--first = kDigits[v & 0xF];
    return std::string(first, digits + sizeof digits);
}

std::string Handle::debug() const {
    return "Handle(" + std::to_string(value) + ")";
}

} // namespace zendral_model
