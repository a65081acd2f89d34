// The Lisp printer: a value as text, readable (as PRIN1 writes it: strings in
// double quotes with escapes) or plain (as PRINC writes it: strings bare).
// Output is bounded: nothing is added to a buffer past 8 MiB, values nested
// deeper than 2,000 lists print as "...", and a list shows at most a million
// elements after its first.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp {

inline constexpr std::size_t kPrintTextLimit = kMaxStringBytes;
inline constexpr std::uint32_t kPrintDepthLimit = 2000;
inline constexpr std::size_t kPrintElementLimit = 1'000'000;

// Appends the value's text to `out`. Callers pass depth 0.
void write_value(std::string& out, const Value& value, bool readable, std::uint32_t depth);
// The value's text, cut to 8 MiB.
std::string to_text(const Value& value, bool readable);
// The text of a REAL: six significant digits, fixed between 1e-5 and 1e6,
// else a mantissa and a three-digit exponent (1.23457e+006).
std::string real_text(double x);
// Decimal text without trailing fractional zeros, keeping one digit after the
// point: 2.50000 becomes 2.5 and 2.00000 becomes 2.0.
std::string trim_fraction(std::string_view text);
// Shortens the text to its longest prefix of at most 8 MiB that ends on a
// character boundary.
void cut_to_limit(std::string& text);

// What the output functions write for a value.
enum class PrintStyle : std::uint8_t {
    Prin1, // the readable text
    Princ, // the plain text
    Print, // a line feed, the readable text, one space
};
std::string print_output(PrintStyle style, const Value& value);

// The built-ins VL-PRIN1-TO-STRING and VL-PRINC-TO-STRING: exactly one value,
// given back as a STR of its readable (plain) text cut to 8 MiB.
zendral_base::Result<Value, LispError> vl_prin1_to_string(std::span<const Value> args);
zendral_base::Result<Value, LispError> vl_princ_to_string(std::span<const Value> args);

} // namespace zendral_engine::lisp
