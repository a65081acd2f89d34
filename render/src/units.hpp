// Lengths and angles written as dimension text.
//
//   LinearFormat f;                  // decimal, 4 places
//   f.unit = 4;                      // architectural
//   Texts t = format_linear(f, 66.5);
//   // t.plain == "5'-6 1/2\"", t.mtext == "5'-6\\S1/2;\""
//
// Every function takes a value that is not finite as 0, and none of them
// fails. Numbers are written with the standard library's fixed notation,
// never through the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zendral_render::units {

// Zero-suppression bits. The low two bits rule feet and inches:
// 0 drops zero feet and zero inches, 1 shows both, 2 shows zero feet and
// drops zero inches, 3 drops zero feet and shows zero inches.
inline constexpr std::uint8_t kFeetInchesMask = 3;
inline constexpr std::uint8_t kNoLeadingZero = 4;   // 0.5 -> .5
inline constexpr std::uint8_t kNoTrailingZeros = 8; // 2.50 -> 2.5

// How a length is written; filled from a dimension style.
struct LinearFormat {
    std::string separator = "."; // decimal separator
    double round = 0.0;          // rounding step; not finite or <= 0: none
    // 1 scientific, 2 decimal, 3 engineering, 4 architectural,
    // 5 fractional; any other value writes decimal.
    std::uint8_t unit = 2;
    // Decimal places, or the power of two of the smallest fraction
    // (architectural, fractional); above 8 counts as 8.
    std::uint8_t precision = 4;
    std::uint8_t zero_bits = 0;
    // 0 stacked horizontally, 1 stacked diagonally, 2 (or any other) not
    // stacked.
    std::uint8_t fraction_format = 0;
};

// A text in two forms: plain, and as MTEXT contents where fractions are
// stacking codes. They differ only where a fraction is stacked.
struct Texts {
    std::string plain;
    std::string mtext;

    friend bool operator==(const Texts&, const Texts&) = default;
};

// A whole number and a fraction of a power of two.
struct Mixed {
    std::string plain;  // "2 3/8"
    std::string styled; // "2\S3/8;" (or per the fraction format)
    std::int64_t whole = 0;
    bool zero = false; // the value rounded to exactly 0

    friend bool operator==(const Mixed&, const Mixed&) = default;
};

// A length in the unit kind of the format, after the rounding step.
Texts format_linear(const LinearFormat& format, double value);

// Fixed notation with min(precision, 8) decimals, the zero suppression of
// bits 4 and 8, and "." replaced by the separator (unless it is empty or
// "."). A negative zero ("-0.00") loses its sign.
std::string format_decimal(std::uint8_t precision, std::uint8_t zero_bits,
                           std::string_view separator, double value);

// An angle given in radians. Unit kinds: 0 decimal degrees, 1 degrees,
// minutes and seconds, 2 grads, 3 radians; any other value writes decimal
// degrees. The separator is always ".".
std::string format_angle(std::uint8_t unit, std::uint8_t precision, std::uint8_t zero_bits,
                         double radians);

// The value rounded to the nearest 1 / 2^min(precision, 8), as a whole
// number and a reduced fraction. Meant for values >= 0; a negative value
// is written as its magnitude behind a "-".
Mixed mixed(std::uint8_t precision, std::uint8_t fraction_format, double value);

// Feet and inches put together under the feet-and-inches bits (zero_bits
// & 3): feet, an apostrophe, "-", the inch text and a quotation mark.
Texts feet_inches(bool negative, std::int64_t feet, std::string_view inch_plain,
                  std::string_view inch_mtext, bool inches_zero, std::uint8_t zero_bits);

} // namespace zendral_render::units
