// UTF-8 helpers: decoding, encoding, counting code points, and the Unicode
// White_Space property used wherever text is trimmed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zendral_base::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at `pos` and advances `pos` past it. A malformed or
// truncated sequence yields U+FFFD and advances by one byte.
char32_t decode(std::string_view text, size_t& pos);

void append(std::string& out, char32_t cp);

// Number of code points; each malformed byte counts as one.
size_t count(std::string_view text);

bool is_valid(std::string_view text);

// The first `n` code points of the text (all of it when it holds fewer); a
// malformed byte counts as one, so the cut never falls inside a sequence.
std::string_view first_chars(std::string_view text, size_t n);

// The bytes as valid UTF-8: each invalid sequence (the longest start of a valid
// sequence, or a single byte that cannot start one) becomes one U+FFFD.
std::string lossy(std::string_view bytes);

// The Unicode White_Space property.
bool is_white_space(char32_t cp);

// The text without Unicode white space at either end.
std::string_view trim(std::string_view text);
// The text without Unicode white space at its start.
std::string_view trim_start(std::string_view text);

// ASCII letters A-Z lowered; every other byte kept.
std::string ascii_lower(std::string_view text);
// ASCII letters a-z raised; every other byte kept.
std::string ascii_upper(std::string_view text);

// Equal when of the same length and equal once ASCII letters are folded; every
// other byte (non-ASCII letters included) compared exactly. The rule by which
// table records, styles and variables are looked up by name.
bool ascii_iequal(std::string_view a, std::string_view b);

} // namespace zendral_base::utf8
