#include "zendral_base/json_number.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zendral_base {

// Lays out the shortest digits: positional for decimal exponents -5 to 15
// ("100.0", "0.00001"), otherwise the first digit, the other digits after a
// point when there are any, and a signed exponent ("1e+16", "1.5e-7").
void append_json_number(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (std::signbit(value)) out += '-';
    value = std::fabs(value);
    if (value == 0.0) {
        out += "0.0";
        return;
    }

    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    size_t e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos))
        if (c != '.') digits += c;
    int exp10 = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());

    const int length = static_cast<int>(digits.size());
    const int k = exp10 - (length - 1); // value = digits * 10^k
    const int kk = length + k;          // position of the decimal point

    if (k >= 0 && kk <= 16) {
        out += digits;
        out.append(static_cast<size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        out.append(digits, 0, static_cast<size_t>(kk));
        out += '.';
        out.append(digits, static_cast<size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += kk - 1 < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(kk - 1));
    }
}

std::string json_number(double value) {
    std::string out;
    append_json_number(out, value);
    return out;
}

} // namespace zendral_base
