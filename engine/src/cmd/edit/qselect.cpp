/*
 * Matches text case-insensitively against patterns in which `*` stands for any run, `?` for one
 * character and `#` for one digit, alone or as a comma-separated list where one hit is enough.
 */
#include "zendral_engine/cmd/edit/qselect.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/text/unicode_lower.hpp"

namespace zendral_engine::cmd::qselect {

namespace {

constexpr std::size_t kPatternChars = 1024;
// Characters past the limits take no part in the match, which bounds the backtracking on long
// texts.
constexpr std::size_t kTextChars = 4096;

// The lowered text as characters, at most `limit` of them.
std::u32string lowered(const UnicodeLower& lower, std::string_view text, std::size_t limit) {
    const std::string low = lower(text);
    std::u32string out;
    std::size_t pos = 0;
    while (pos < low.size() && out.size() < limit)
        out.push_back(zendral_base::utf8::decode(low, pos));
    return out;
}

bool is_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

} // namespace

bool wildcard(std::string_view pattern, std::string_view text) {
    static const UnicodeLower lower;
    const std::u32string p = lowered(lower, pattern, kPatternChars);
    const std::u32string t = lowered(lower, text, kTextChars);

    std::size_t pi = 0;
    std::size_t ti = 0;
    // The most recent star: its place in the pattern and where its run ends.
    bool star = false;
    std::size_t star_at = 0;
    std::size_t run_end = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == U'#' && is_digit(t[ti])) {
            ++pi;
            ++ti;
        } else if (pi < p.size() && p[pi] == U'*') {
            star = true;
            star_at = pi;
            run_end = ti;
            ++pi;
        } else if (pi < p.size() && p[pi] != U'#' && (p[pi] == U'?' || p[pi] == t[ti])) {
            ++pi;
            ++ti;
        } else if (star) {
            // The latest star takes one more character and matching resumes after it: `*ab` on
            // `aab` fails at the second `a`, then restarts there and succeeds.
            ti = ++run_end;
            pi = star_at + 1;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*') ++pi;
    return pi == p.size();
}

bool wildcard_any(std::string_view patterns, std::string_view text) {
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = patterns.find(',', start);
        // An empty piece, as after the comma in `a,`, matches only empty text.
        const std::string_view piece = zendral_base::utf8::trim(
            patterns.substr(start, comma == std::string_view::npos ? patterns.npos : comma - start));
        if (wildcard(piece, text)) return true;
        if (comma == std::string_view::npos) return false;
        start = comma + 1;
    }
}

} // namespace zendral_engine::cmd::qselect
