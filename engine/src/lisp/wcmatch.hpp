// Wildcard matching of texts against patterns, as WCMATCH and the selection
// filters use it.
//
// A pattern is a list of alternatives separated by commas; the text matches
// when one alternative matches it. An alternative that starts with "~" (and
// has more after it) matches what the rest does not. Inside an alternative:
// "*" any run of characters, "?" any character, "#" an ASCII digit, "@" a
// letter, "." a character that is neither a letter nor a number, "[...]" one
// character of a class ("[~...]" one outside it, "a-z" a range), a backquote
// the next character literally; every other character itself, letter case
// included.
//
//   wild_match("Name", "X*,N*");      // true
//   wild_match("Name", "~N*");        // false
//   wild_match("a,b", "a`,b");        // true
#pragma once

#include <span>
#include <string_view>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp {

// An alternative with more "*" than this never matches.
inline constexpr std::size_t kMaxWildStars = 64;

// Whether the UTF-8 text matches one of the comma-separated patterns.
bool wild_match(std::string_view text, std::string_view patterns);

// The built-in WCMATCH: a string and a pattern, T or nil.
zendral_base::Result<Value, LispError> wcmatch(std::span<const Value> args);

} // namespace zendral_engine::lisp
