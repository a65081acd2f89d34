#include "number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "zendral_base/utf8.hpp"

namespace zendral_dxf::detail {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

template <class Int>
std::optional<Int> parse_int(std::string_view text) {
    const bool signed_text = !text.empty() && (text[0] == '+' || text[0] == '-');
    const size_t digits_at = signed_text ? 1 : 0;
    if (digits_at >= text.size() || !is_digit(text[digits_at])) return std::nullopt;
    // from_chars takes a minus sign but no plus sign.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    // Group codes and most values are short: digits that cannot overflow the
    // type are summed directly.
    if (text.size() - digits_at < static_cast<size_t>(std::numeric_limits<Int>::digits10)) {
        Int value = 0;
        for (const char* p = text.data() + digits_at; p != last; ++p) {
            if (!is_digit(*p)) return std::nullopt;
            value = static_cast<Int>(value * 10 + (*p - '0'));
        }
        return text[0] == '-' ? static_cast<Int>(-value) : value;
    }
    Int value{};
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{} || ptr != last) return std::nullopt;
    return value;
}

// Whether the digits of a real that is out of range lie above 1 (an overflow)
// rather than below (an underflow): the position of the first significant digit
// plus the exponent.
bool overflows(std::string_view text) {
    size_t i = 0;
    long long position = 0; // decimal exponent of the first significant digit + 1
    bool seen_digit = false;
    bool in_fraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            in_fraction = true;
        } else if (is_digit(c)) {
            if (c != '0') seen_digit = true;
            if (!in_fraction && seen_digit) ++position;
            if (in_fraction && !seen_digit) --position;
        } else {
            break;
        }
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        for (; i < text.size() && is_digit(text[i]); ++i) {
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    return position + exponent > 0;
}

// An ASCII byte is a code point of its own, whatever surrounds it, so ASCII
// white space at an end can be cut byte by byte, and an ASCII character that
// is not white space ends the trimming at its end.
bool is_ascii_space(char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

bool is_ascii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

// A plain decimal of at most 15 digits ("1234.5678", "-0.25" without its
// sign), nearly every real a file holds: the digits as a whole number over
// a power of ten. Both are exact doubles and one division rounds correctly,
// so the value is the one a full parse gives. None for any other text.
std::optional<double> plain_decimal(std::string_view text) {
    static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // The whole part, then the fraction, each in a loop of its own. The sum
    // may wrap on a long run of digits, which the count then refuses.
    const char* p = text.data();
    const char* const end = p + text.size();
    std::uint64_t digits = 0;
    const char* const whole_start = p;
    while (p != end && is_digit(*p)) digits = digits * 10 + static_cast<std::uint64_t>(*p++ - '0');
    const auto whole_count = static_cast<std::size_t>(p - whole_start);
    std::size_t after_point = 0;
    if (p != end) {
        if (*p != '.') return std::nullopt;
        const char* const fraction_start = ++p;
        while (p != end && is_digit(*p))
            digits = digits * 10 + static_cast<std::uint64_t>(*p++ - '0');
        if (p != end) return std::nullopt;
        after_point = static_cast<std::size_t>(p - fraction_start);
    }
    const std::size_t count = whole_count + after_point;
    if (count == 0 || count > 15) return std::nullopt;
    const double whole = static_cast<double>(digits);
    return after_point > 0 ? whole / kTens[after_point] : whole;
}

} // namespace

std::string_view trim(std::string_view text) {
    std::string_view t = text;
    while (!t.empty() && is_ascii_space(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_ascii_space(t.back())) t.remove_suffix(1);
    if (t.empty() || (is_ascii(t.front()) && is_ascii(t.back()))) return t;
    return zendral_base::utf8::trim(text); // other white space may remain at an end
}

std::optional<std::int64_t> parse_i64(std::string_view text) {
    return parse_int<std::int64_t>(text);
}

std::optional<std::int32_t> parse_i32(std::string_view text) {
    return parse_int<std::int32_t>(text);
}

std::optional<double> parse_f64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // from_chars would take a second sign, and "nan(...)" forms; neither is a number here.
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    if (const auto plain = plain_decimal(text)) return negative ? -*plain : *plain;
    // Only a text that starts as "nan" can be taken that way; any other
    // with a parenthesis fails below, as the parse stops before it.
    if ((text[0] == 'n' || text[0] == 'N') && text.find('(') != std::string_view::npos)
        return std::nullopt;
    double value = 0.0;
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), last, value, std::chars_format::general);
    if (ptr != last) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        value = overflows(text) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc{}) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::int64_t saturate_i64(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (value >= kTwo63) return std::numeric_limits<std::int64_t>::max();
    if (value <= -kTwo63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::int64_t text_to_i64(std::string_view text) {
    text = trim(text);
    if (const auto i = parse_i64(text)) return *i;
    if (const auto f = parse_f64(text)) return saturate_i64(*f);
    return 0;
}

double text_to_f64(std::string_view text) {
    const auto f = parse_f64(trim(text));
    return f && std::isfinite(*f) ? *f : 0.0;
}

char* write_real(char* at, double value) {
    if (!std::isfinite(value)) {
        std::memcpy(at, "0.0", 3);
        return at + 3;
    }
    // Shortest round-trip digits in positional form: up to 309 integer digits
    // for the largest double, up to 326 characters for the smallest subnormal.
    char* const end = std::to_chars(at, at + kRealChars - 2, value, std::chars_format::fixed).ptr;
    if (std::find(at, end, '.') == end) {
        std::memcpy(end, ".0", 2);
        return end + 2;
    }
    return end;
}

void append_real(std::string& out, double value) {
    char buf[kRealChars];
    out.append(buf, write_real(buf, value));
}

} // namespace zendral_dxf::detail
