#include "zendral_base/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace zendral_base::utf8 {

char32_t decode(std::string_view text, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + static_cast<size_t>(extra) >= text.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char b = byte(pos + static_cast<size_t>(i));
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += static_cast<size_t>(extra) + 1;
    return cp;
}

void append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t count(std::string_view text) {
    size_t n = 0;
    for (size_t pos = 0; pos < text.size(); ++n) {
        // Runs of ASCII, one character a byte, eight bytes at a time.
        std::uint64_t word = 0;
        while (pos + 8 <= text.size()) {
            std::memcpy(&word, text.data() + pos, 8);
            if (word & 0x8080808080808080ull) break;
            pos += 8;
            n += 8;
        }
        if (pos >= text.size()) break;
        decode(text, pos);
    }
    return n;
}

std::string_view first_chars(std::string_view text, size_t n) {
    size_t pos = 0;
    for (size_t k = 0; k < n && pos < text.size(); ++k) decode(text, pos);
    return text.substr(0, pos);
}

bool is_valid(std::string_view text) {
    const size_t n = text.size();
    for (size_t pos = 0; pos < n;) {
        // Runs of ASCII, most of nearly every file, 32 bytes at a time (four
        // words or'ed, which the compiler keeps in one vector), then eight.
        while (pos + 32 <= n) {
            std::uint64_t words[4];
            std::memcpy(words, text.data() + pos, 32);
            if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) break;
            pos += 32;
        }
        std::uint64_t word = 0;
        while (pos + 8 <= n) {
            std::memcpy(&word, text.data() + pos, 8);
            if (word & 0x8080808080808080ull) break;
            pos += 8;
        }
        if (pos >= n) break;
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const size_t before = pos;
        if (decode(text, pos) == kReplacement) {
            // U+FFFD itself is valid when it was spelled out in full.
            if (pos - before != 3) return false;
        }
    }
    return true;
}

bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

std::string_view trim_start(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t next = start;
        if (!is_white_space(decode(text, next))) break;
        start = next;
    }
    return text.substr(start);
}

std::string_view trim(std::string_view text) {
    text = trim_start(text);
    // Nearly all text ends in a character that is not white space, and an
    // ASCII byte is always a character of its own: such text is trimmed
    // already, without decoding it all to find its last character.
    if (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        if (last < 0x80 && !is_white_space(last)) return text;
    }
    size_t end = 0;
    for (size_t pos = 0; pos < text.size();) {
        const char32_t cp = decode(text, pos);
        if (!is_white_space(cp)) end = pos;
    }
    return text.substr(0, end);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto fold = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

std::string lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b0 = at(i);
        if (b0 < 0x80) {
            // A run of ASCII is copied whole: texts of tens of megabytes are
            // mostly such runs, and a byte at a time was most of their read.
            std::size_t end = i + 1;
            while (end < bytes.size() && at(end) < 0x80) ++end;
            out.append(bytes.data() + i, end - i);
            i = end;
            continue;
        }
        // The number of continuation bytes, and the range of the first one
        // (narrower after E0, ED, F0 and F4 to exclude overlong forms,
        // surrogates and values above U+10FFFF).
        std::size_t extra = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            extra = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            extra = 2;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            extra = 3;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        }
        std::size_t n = 1; // bytes of the sequence seen to be valid so far
        while (n <= extra && i + n < bytes.size()) {
            const unsigned char b = at(i + n);
            if (b < lo || b > hi) break;
            lo = 0x80;
            hi = 0xBF;
            ++n;
        }
        if (extra > 0 && n == extra + 1) {
            out.append(bytes.substr(i, n));
        } else {
            append(out, kReplacement);
        }
        i += n;
    }
    return out;
}

} // namespace zendral_base::utf8
