// The inline formatting codes of multiline text contents (a backslash and a
// code letter, braces around a change, stacked fractions, paragraph breaks).
//
//   plain_mtext("{\\fArial;Hello}\\PWorld")  // "Hello\nWorld"
#pragma once

#include <string>
#include <string_view>

namespace zendral_fonts {

// The contents without their formatting codes: paragraph and column breaks
// become line feeds, escaped characters stand for themselves, a non-breaking
// space becomes a blank, a stacked fraction reads as "upper/lower", and every
// other code is dropped with its argument. Works on characters (the contents
// are UTF-8); malformed codes are dropped, never reported.
std::string plain_mtext(std::string_view contents);

} // namespace zendral_fonts
