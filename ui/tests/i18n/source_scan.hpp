// The source scan of the catalog tests: patterns tried only where one of
// their starting texts occurs, and the C++ escapes of a literal undone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <regex>
#include <string>
#include <vector>

namespace zendral_ui::i18n::source_scan {

// A pattern of the source scan, with the texts one of which begins every
// match, `back` characters after the match's own start. The library's regex
// search tries the pattern at every position of the text, which in this
// build costs seconds a pattern over the interface's sources; tried,
// anchored, only where such a text is found, it finds the same matches.
struct Pattern {
    std::regex re;
    std::vector<std::string> starts;
    std::vector<std::size_t> back = {0};
};

// Every match of the pattern in the text, in order and not overlapping, as
// std::sregex_iterator gives them.
template <class F>
inline void each_match(const std::string& text, const Pattern& p, F&& f) {
    std::vector<std::size_t> at;
    for (const std::string& start : p.starts)
        for (std::size_t pos = text.find(start); pos != std::string::npos; pos = text.find(start, pos + 1))
            for (const std::size_t back : p.back)
                if (pos >= back) at.push_back(pos - back);
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    std::size_t from = 0;
    std::smatch m;
    for (const std::size_t q : at) {
        if (q < from) continue;
        // The character before the place counts for \b and ^.
        auto flags = std::regex_constants::match_continuous;
        if (q > 0) flags |= std::regex_constants::match_prev_avail;
        const auto begin = text.begin() + static_cast<std::ptrdiff_t>(q);
        if (!std::regex_search(begin, text.end(), m, p.re, flags)) continue;
        f(m);
        from = q + std::max<std::size_t>(1, static_cast<std::size_t>(m.length(0)));
    }
}

// A literal's text with its escapes undone: \xHH, \uHHHH, \n and the
// escaped character itself.
inline std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            if (c == 'x') { // \xHH
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else if (c == 'u') { // \uHHHH, below U+10000 in the sources
                const unsigned cp = static_cast<unsigned>(std::stoi(s.substr(i + 1, 4), nullptr, 16));
                i += 4;
                if (cp < 0x80) {
                    out += static_cast<char>(cp);
                } else if (cp < 0x800) {
                    out += static_cast<char>(0xC0 | (cp >> 6));
                    out += static_cast<char>(0x80 | (cp & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | (cp >> 12));
                    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (cp & 0x3F));
                }
            } else {
                out += c == 'n' ? '\n' : c;
            }
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace zendral_ui::i18n::source_scan
