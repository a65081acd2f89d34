// Number texts of DXF values: the integer and real readings shared by the value
// conversions and the ASCII tokenizer, and the real writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zendral_dxf::detail {

// utf8::trim, with a shortcut for the common text that begins and ends with
// a printable ASCII character and so has nothing to trim.
std::string_view trim(std::string_view text);

// An optional + or - sign followed by ASCII digits only, fitting the type.
std::optional<std::int64_t> parse_i64(std::string_view text);
std::optional<std::int32_t> parse_i32(std::string_view text);

// A decimal real: optional sign, digits with an optional fraction, an optional
// exponent, or the words inf, infinity and nan in any letter case. Values past
// the range of a double read as an infinity or zero. Non-finite results are
// returned as they are.
std::optional<double> parse_f64(std::string_view text);

// Truncated toward zero and saturated to the 64-bit range; NaN gives 0.
std::int64_t saturate_i64(double value);

// Trimmed of Unicode white space; an integer, else a real truncated and
// saturated, else 0.
std::int64_t text_to_i64(std::string_view text);
// Trimmed of Unicode white space; a finite real, else 0.0.
double text_to_f64(std::string_view text);

void append_real(std::string& out, double value);

// The room write_real may take: the longest positional text of a double (326
// characters for the smallest subnormal) and ".0".
inline constexpr std::size_t kRealChars = 400;
// The text append_real appends, written at `at`, which has room for
// kRealChars characters; returns the end of what it wrote.
char* write_real(char* at, double value);

} // namespace zendral_dxf::detail
