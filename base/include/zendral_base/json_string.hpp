// JSON string text: a quotation mark and a reverse solidus are escaped, the
// control characters U+0008, U+0009, U+000A, U+000C and U+000D as \b \t \n \f \r,
// the other characters below U+0020 as \u00XX (lower-case hex); everything else,
// U+007F and non-ASCII included, passes through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace zendral_base {

void append_json_string(std::string& out, std::string_view text);

} // namespace zendral_base
