// Wildcard name matching, shared by quick select and every name filter
// (layer names, linetypes loaded from a file, views, blocks, attributes).
//
//   qselect::wildcard("L##", "l12");   // true: "#" is one ASCII digit
//   qselect::wildcard("a?c", "ac");    // false: "?" is exactly one character
#pragma once

#include <string_view>

namespace zendral_engine::cmd::qselect {

// Whether the whole of `text` matches `pattern`, without regard to case
// (full Unicode lower-casing). "*" matches any run of characters, also an
// empty one; "?" any one character; "#" one ASCII digit; every other
// character itself. Only the first 1024 characters of the lowered pattern
// and the first 4096 of the lowered text take part.
bool wildcard(std::string_view pattern, std::string_view text);

} // namespace zendral_engine::cmd::qselect
