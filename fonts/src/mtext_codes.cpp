// Plain text from multiline text contents.

#include "zendral_fonts/mtext_codes.hpp"

#include <cstddef>
#include <vector>

#include "zendral_base/utf8.hpp"

namespace zendral_fonts {

namespace {

bool ascii_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// The characters from `i` up to the next ";", and `i` moved past that ";"
// (to the end when there is none).
std::u32string_view take_argument(std::u32string_view chars, std::size_t& i) {
    const std::size_t end = chars.find(U';', i);
    const std::u32string_view arg =
        chars.substr(i, end == std::u32string_view::npos ? std::u32string_view::npos : end - i);
    i = end == std::u32string_view::npos ? chars.size() : end + 1;
    return arg;
}

} // namespace

std::string plain_mtext(std::string_view contents) {
    std::u32string chars;
    chars.reserve(contents.size());
    for (std::size_t pos = 0; pos < contents.size();)
        chars.push_back(zendral_base::utf8::decode(contents, pos));
    const std::u32string_view cs{chars};

    std::string out;
    out.reserve(contents.size());
    auto put = [&out](char32_t c) { zendral_base::utf8::append(out, c); };

    std::size_t i = 0;
    while (i < cs.size()) {
        const char32_t c = cs[i];
        if (c == U'\r' || c == U'{' || c == U'}') {
            ++i;
            continue;
        }
        if (c != U'\\') {
            put(c);
            ++i;
            continue;
        }
        if (i + 1 == cs.size()) break; // a lone backslash at the end
        const char32_t code = cs[i + 1];
        i += 2;
        switch (code) {
        case U'P':
        case U'N':
            out += '\n';
            break;
        case U'K':
        case U'k':
        case U'L':
        case U'l':
        case U'O':
        case U'o':
            break;
        case U'\\':
        case U'{':
        case U'}':
            put(code);
            break;
        case U'~':
            out += ' ';
            break;
        case U'S': {
            // A stack reads as "upper/lower" whatever its kind; a backslash in
            // it is kept as it is.
            std::u32string stack{take_argument(cs, i)};
            for (char32_t& s : stack)
                if (s == U'#' || s == U'^') s = U'/';
            // A whole number before a fraction stays apart from it: "2 1/2".
            if (!out.empty() && ascii_digit(static_cast<unsigned char>(out.back())) &&
                !stack.empty() && ascii_digit(stack.front()))
                out += ' ';
            while (!stack.empty() && stack.back() == U'/') stack.pop_back();
            for (const char32_t s : stack) put(s);
            break;
        }
        default:
            // Every other code goes with its argument.
            take_argument(cs, i);
            break;
        }
    }
    return out;
}

} // namespace zendral_fonts
