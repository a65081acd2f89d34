/*
 * Checks how lengths and angles are turned into text, with tables of inputs and the exact strings
 * expected. The first tests call the building blocks directly: plain decimals, a whole number with
 * a fraction, and the joining of feet and inches. The later ones go through format_linear and
 * format_angle, which pick the notation from a unit number. Rows are aggregates filled by
 * position, so a change to the order of a struct's fields must be made in its rows too. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "units.hpp"

#include "render_test_support.hpp"

namespace zendral_render::units {
namespace {

using zendral_render::test::kInf;
using zendral_render::test::kNaN;

// The string views point at literals, which live as long as the program; a temporary std::string
// put in a row would leave its view dangling. The first two fields have the same type, so swapped
// values would still compile.
struct DecimalCase {
    std::uint8_t precision;
    // Flags that add up: 4 drops the zero before the separator, 8 drops zeros at the end, and 12
    // does both.
    std::uint8_t bits;
    std::string_view separator;
    double value;
    std::string_view text;
};

TEST(UnitsDecimal, FixedNotationZeroSuppressionAndSeparator) {
    const DecimalCase cases[] = {
        // Plain fixed notation, precision capped at 8.
        {2, 0, ".", 1.5, "1.50"},
        {0, 0, ".", 2.6, "3"},
        {0, 0, ".", 0.0, "0"},
        {4, 0, ".", -3.25, "-3.2500"},
        {12, 0, ".", 1.0, "1.00000000"},
        {2, 0, ".", 1e20, "100000000000000000000.00"},
        // A negative zero loses its sign.
        {2, 0, ".", -0.001, "0.00"},
        {0, 0, ".", -0.2, "0"},
        {2, 0, ".", -0.0, "0.00"},
        // Trailing zeros (bit 8).
        {2, 8, ".", 1.5, "1.5"},
        {2, 8, ".", 3.0, "3"},
        {3, 8, ".", 2.5, "2.5"},
        {3, 8, ".", 0.0, "0"},
        {3, 8, ".", -0.0001, "0"},
        {0, 8, ".", 100.0, "100"}, // no point: the zeros of the integer stay
        {3, 8, ".", 120.0, "120"},
        // Leading zero (bit 4).
        {4, 4, ".", 0.25, ".2500"},
        {2, 4, ".", -0.5, "-.50"},
        {2, 4, ".", 0.0, ".00"},
        {2, 4, ".", 10.5, "10.50"},
        {0, 4, ".", 0.0, "0"},
        // Both bits.
        {4, 12, ".", 0.25, ".25"},
        {4, 12, ".", -0.25, "-.25"},
        {4, 12, ".", 0.0, "0"},
        // Feet and inch bits do nothing here.
        {2, 3, ".", 0.5, "0.50"},
        // Separators.
        {2, 0, ",", 1.25, "1,25"},
        {2, 0, "", 1.25, "1.25"},
        {2, 0, " ", 1.25, "1 25"},
        {2, 0, "::", 1.25, "1::25"},
        {2, 12, ",", 0.5, ",5"},
        {0, 0, ",", 7.0, "7"},
    };
    for (const auto& c : cases) {
        // The casts to int matter: std::uint8_t is a character type and would be streamed as a
        // character instead of a number. The trace lasts for one pass of the loop, so a failure
        // names its own row.
        SCOPED_TRACE(testing::Message() << "precision " << int(c.precision) << " bits "
                                        << int(c.bits) << " value " << c.value);
        EXPECT_EQ(format_decimal(c.precision, c.bits, c.separator, c.value), c.text);
    }
}

// Infinities and NaN give the same text as 0.0, zero suppression included: "0.00" with no bits,
// and a lone "0" with bits 12.
TEST(UnitsDecimal, NonFiniteIsZero) {
    for (double v : {kInf, -kInf, kNaN}) {
        EXPECT_EQ(format_decimal(2, 0, ".", v), "0.00");
        EXPECT_EQ(format_decimal(2, 12, ".", v), "0");
    }
}

// The largest double is about 1.797e308, which has 309 digits before the point. Neither a
// fixed-size buffer of ordinary length nor a switch to exponent notation would pass.
TEST(UnitsDecimal, LargestValuesAreWrittenInFull) {
    const std::string text = format_decimal(8, 0, ".", -std::numeric_limits<double>::max());
    // Counts the sign, the integer digits, the point and the eight decimals. It has to be an
    // ASSERT: on a text shorter than nine characters the subtraction below would wrap around and
    // substr would throw.
    ASSERT_EQ(text.size(), 1 + 309 + 1 + 8);
    EXPECT_EQ(text.substr(0, 4), "-179");
    EXPECT_EQ(text.substr(text.size() - 9), ".00000000");
}

struct MixedCase {
    std::uint8_t precision;
    // 0 stacks the fraction with "/" and 1 with "#", using the MTEXT code \S...; while the other
    // values tested write it inline, as in the plain text.
    std::uint8_t fraction_format;
    double value;
    // In order: the plain text, the MTEXT text, the whole part, and whether the value rounded to
    // zero. The whole part is signed, but for -1/2 it is 0, so there only the texts carry the
    // sign.
    Mixed expected;
};

// The precision is a power of two: 3 means steps of 1/8. So 2.375 is 19 steps, or 2 and 3/8, and
// 0.5 at precision 4 is 8/16, reduced to 1/2. Rounding comes before the split into whole and
// fraction: 0.95 at precision 2 is 3.8 quarters, which round to 4 and give "1", not "4/4".
TEST(UnitsMixed, WholeNumberAndReducedFraction) {
    const MixedCase cases[] = {
        {3, 0, 2.375, {"2 3/8", "2\\S3/8;", 2, false}},
        {3, 1, 2.375, {"2 3/8", "2\\S3#8;", 2, false}},
        {3, 2, 2.375, {"2 3/8", "2 3/8", 2, false}},
        {3, 7, 2.375, {"2 3/8", "2 3/8", 2, false}}, // unknown formats do not stack
        // The fraction alone below 1.
        {4, 0, 0.5, {"1/2", "\\S1/2;", 0, false}},
        {4, 2, 0.75, {"3/4", "3/4", 0, false}},
        // Whole numbers and zero.
        {4, 0, 3.0, {"3", "3", 3, false}},
        {4, 0, 0.0, {"0", "0", 0, true}},
        {2, 0, 0.1, {"0", "0", 0, true}},            // rounds down to 0
        {2, 0, 0.125, {"1/4", "\\S1/4;", 0, false}}, // half away from zero
        {2, 0, 0.95, {"1", "1", 1, false}},          // rounds up to the next whole
        {0, 0, 2.5, {"3", "3", 3, false}},
        // Precision capped at 8: 1/256 is the finest fraction.
        {12, 0, 1.0 / 256, {"1/256", "\\S1/256;", 0, false}},
        {12, 0, 1.0 / 1024, {"0", "0", 0, true}},
        // Magnitudes are kept within 9e15 steps.
        {0, 2, 1e300, {"9000000000000000", "9000000000000000", 9'000'000'000'000'000, false}},
        // Outside its domain a negative value keeps its sign in front.
        {3, 0, -2.375, {"-2 3/8", "-2\\S3/8;", -2, false}},
        {3, 0, -0.5, {"-1/2", "-\\S1/2;", 0, false}},
        // Not finite: 0.
        {3, 0, kNaN, {"0", "0", 0, true}},
        {3, 0, kInf, {"0", "0", 0, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "precision " << int(c.precision) << " format "
                                        << int(c.fraction_format) << " value " << c.value);
        EXPECT_EQ(mixed(c.precision, c.fraction_format, c.value), c.expected);
    }
}

struct FeetInchesCase {
    // Kept apart from the feet because zero feet cannot carry a sign: the last row has 0 feet and
    // still expects -6".
    bool negative;
    std::int64_t feet;
    bool inches_zero;
    std::uint8_t bits;
    std::string_view plain;
};

// Something is written even if feet and inches are both zero: 0" for z = 0 and z = 3, 0' for z =
// 2. Bits 12 leave z = 0 and bits 13 leave z = 1, so the decimal flags 4 and 8 can share the same
// byte.
TEST(UnitsFeetInches, ZeroFeetAndInchesFollowTheLowBits) {
    // Inch text "6" when the inches are not zero, "0" when they are.
    const FeetInchesCase cases[] = {
        // z = 0: drop zero feet and zero inches, but never both.
        {false, 5, false, 0, "5'-6\""},
        {false, 5, true, 0, "5'"},
        {false, 0, false, 0, "6\""},
        {false, 0, true, 0, "0\""},
        // z = 1: show both.
        {false, 5, true, 1, "5'-0\""},
        {false, 0, false, 1, "0'-6\""},
        {false, 0, true, 1, "0'-0\""},
        // z = 2: show zero feet, drop zero inches.
        {false, 0, false, 2, "0'-6\""},
        {false, 5, true, 2, "5'"},
        {false, 0, true, 2, "0'"},
        // z = 3: drop zero feet, show zero inches.
        {false, 0, false, 3, "6\""},
        {false, 5, true, 3, "5'-0\""},
        {false, 0, true, 3, "0\""},
        // Only the low two bits count.
        {false, 5, true, 12, "5'"},
        {false, 5, true, 13, "5'-0\""},
        // The sign comes first.
        {true, 5, false, 0, "-5'-6\""},
        {true, 0, false, 0, "-6\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "feet " << c.feet << " inches zero " << c.inches_zero
                                        << " bits " << int(c.bits));
        // The inch text is derived from the flag so that the two agree, as feet_inches takes them
        // as separate arguments.
        const std::string_view inch = c.inches_zero ? "0" : "6";
        const Texts t = feet_inches(c.negative, c.feet, inch, inch, c.inches_zero, c.bits);
        EXPECT_EQ(t.plain, c.plain);
        EXPECT_EQ(t.mtext, c.plain);
    }
}

// The inch texts differ here, so mixing up the two arguments would show; the table above passes
// the same text for both. Each is inserted unchanged, with the same feet, dash and inch mark
// around it.
TEST(UnitsFeetInches, EachFormUsesItsOwnInchText) {
    const Texts t = feet_inches(false, 5, "6 1/2", "6\\S1/2;", false, 0);
    EXPECT_EQ(t, (Texts{"5'-6 1/2\"", "5'-6\\S1/2;\""}));
}

// The two expected texts differ only where a fraction is stacked.
struct LinearCase {
    // 1 is scientific, 2 decimal, 3 engineering, 4 architectural and 5 fractional. For 3 and 4 the
    // value is in inches.
    std::uint8_t unit;
    std::uint8_t precision;
    std::uint8_t bits;
    std::uint8_t fraction_format;
    // Values are rounded to a multiple of this step, which takes effect only if it is positive and
    // finite.
    double round;
    std::string_view separator;
    double value;
    std::string_view plain;
    std::string_view mtext;
};

// Formats one row and compares both texts. The trace stays in scope until the function returns, so
// it covers both comparisons.
void check_linear(const LinearCase& c) {
    LinearFormat f;
    f.unit = c.unit;
    f.precision = c.precision;
    f.zero_bits = c.bits;
    f.fraction_format = c.fraction_format;
    f.round = c.round;
    f.separator = std::string(c.separator);
    SCOPED_TRACE(testing::Message()
                 << "unit " << int(c.unit) << " precision " << int(c.precision) << " bits "
                 << int(c.bits) << " fraction " << int(c.fraction_format) << " step " << c.round
                 << " value " << c.value);
    const Texts t = format_linear(f, c.value);
    EXPECT_EQ(t.plain, c.plain);
    EXPECT_EQ(t.mtext, c.mtext);
}

TEST(UnitsLinear, Decimal) {
    const LinearCase cases[] = {
        {2, 4, 0, 0, 0, ".", 1.5, "1.5000", "1.5000"},
        {2, 2, 8, 0, 0, ".", 1.5, "1.5", "1.5"},
        {2, 2, 12, 0, 0, ",", 0.25, ",25", ",25"},
        {2, 2, 0, 0, 0, ".", -0.001, "0.00", "0.00"},
        {2, 2, 0, 0, 0, ".", -12.345, "-12.35", "-12.35"}, // not a tie in binary
        // Unknown kinds write decimal.
        {0, 2, 0, 0, 0, ".", 3.0, "3.00", "3.00"},
        {9, 2, 0, 0, 0, ".", 3.0, "3.00", "3.00"},
        // Not finite: 0.
        {2, 2, 0, 0, 0, ".", kNaN, "0.00", "0.00"},
    };
    for (const auto& c : cases) check_linear(c);
}

// The value is divided by the step, rounded to a whole number and multiplied back: 1.13 / 0.25 is
// 4.52, so 5 steps give 1.25, while 1.12 gives 4.48 and thus 1.00. With feet and inches, 64 / 6
// rounds to 11 steps, or 66 inches, hence 5'-6.00". In the last row 1e10 / 1e-300 would be 1e310,
// which overflows to infinity.
TEST(UnitsLinear, RoundingStep) {
    const LinearCase cases[] = {
        {2, 2, 0, 0, 0.25, ".", 1.13, "1.25", "1.25"},
        {2, 2, 0, 0, 0.25, ".", 1.12, "1.00", "1.00"},
        {2, 2, 0, 0, 0.25, ".", -1.13, "-1.25", "-1.25"},
        {2, 2, 0, 0, 0.5, ".", 1.25, "1.50", "1.50"}, // ties away from zero
        {2, 2, 0, 0, 5.0, ".", 12.4, "10.00", "10.00"},
        {2, 2, 0, 0, 0.0, ".", 1.13, "1.13", "1.13"},
        {2, 2, 0, 0, -0.25, ".", 1.13, "1.13", "1.13"},
        {2, 2, 0, 0, kNaN, ".", 1.13, "1.13", "1.13"},
        {2, 2, 0, 0, kInf, ".", 1.13, "1.13", "1.13"},
        // The step applies before the unit kind.
        {5, 4, 0, 0, 0.5, ".", 2.3, "2 1/2", "2\\S1/2;"},
        {3, 2, 0, 0, 6.0, ".", 64.0, "5'-6.00\"", "5'-6.00\""},
        // A quotient beyond a double leaves the value as it is.
        {1, 2, 0, 0, 1e-300, ".", 1e10, "1.00E+10", "1.00E+10"},
    };
    for (const auto& c : cases) check_linear(c);
}

// Rounding the mantissa can raise the exponent: 9.996 at two places would be 10.00, so it is
// written 1.00E+01, and 96 at none becomes 1E+02. The exponent has a sign and at least two digits,
// and grows to three when needed.
TEST(UnitsLinear, Scientific) {
    const LinearCase cases[] = {
        {1, 2, 0, 0, 0, ".", 1234.5, "1.23E+03", "1.23E+03"},
        {1, 2, 0, 0, 0, ".", 9.996, "1.00E+01", "1.00E+01"},
        {1, 2, 0, 0, 0, ".", 0.00123, "1.23E-03", "1.23E-03"},
        {1, 2, 0, 0, 0, ".", 0.0, "0.00E+00", "0.00E+00"},
        {1, 2, 0, 0, 0, ".", -1234.5, "-1.23E+03", "-1.23E+03"},
        {1, 2, 0, 0, 0, ".", 1.0, "1.00E+00", "1.00E+00"},
        {1, 2, 0, 0, 0, ".", 1000.0, "1.00E+03", "1.00E+03"},
        {1, 0, 0, 0, 0, ".", 96.0, "1E+02", "1E+02"},
        {1, 3, 0, 0, 0, ".", 1e-123, "1.000E-123", "1.000E-123"},
        {1, 2, 0, 0, 0, ".", 1.5e308, "1.50E+308", "1.50E+308"},
        {1, 2, 0, 0, 0, ".", 5e-324, "4.94E-324", "4.94E-324"}, // the smallest subnormal
        // Only the trailing-zero bit applies to the mantissa.
        {1, 4, 8, 0, 0, ".", 1500.0, "1.5E+03", "1.5E+03"},
        {1, 4, 12, 0, 0, ".", 0.0, "0E+00", "0E+00"},
        {1, 2, 4, 0, 0, ".", 0.0, "0.00E+00", "0.00E+00"},
        {1, 2, 3, 0, 0, ".", 1234.5, "1.23E+03", "1.23E+03"},
        // The format's separator.
        {1, 2, 0, 0, 0, ",", 1234.5, "1,23E+03", "1,23E+03"},
        // Not finite: 0.
        {1, 2, 0, 0, 0, ".", -kInf, "0.00E+00", "0.00E+00"},
    };
    for (const auto& c : cases) check_linear(c);
}

// The inches are rounded before feet and inches are joined. 59.999 is 4 feet and 11.999 inches; at
// two places that is 12.00, so it turns into 5 feet and no inches instead of 4'-12.00". All the
// zero bits work together here: 9 is 1 + 8, which shows the zero inches but trims them to "0".
TEST(UnitsLinear, Engineering) {
    const LinearCase cases[] = {
        {3, 2, 0, 0, 0, ".", 66.5, "5'-6.50\"", "5'-6.50\""},
        {3, 2, 0, 0, 0, ".", 60.0, "5'", "5'"},
        {3, 2, 0, 0, 0, ".", 6.0, "6.00\"", "6.00\""},
        {3, 2, 1, 0, 0, ".", 60.0, "5'-0.00\"", "5'-0.00\""},
        {3, 2, 2, 0, 0, ".", 6.0, "0'-6.00\"", "0'-6.00\""},
        {3, 2, 3, 0, 0, ".", 60.0, "5'-0.00\"", "5'-0.00\""},
        {3, 2, 0, 0, 0, ".", 0.0, "0.00\"", "0.00\""},
        // Inches that round up to a foot carry into the feet.
        {3, 2, 0, 0, 0, ".", 59.999, "5'", "5'"},
        {3, 2, 0, 0, 0, ".", 11.996, "1'", "1'"},
        // Bits 4 and 8 shape the inch number.
        {3, 2, 4, 0, 0, ".", 60.5, "5'-.50\"", "5'-.50\""},
        {3, 3, 8, 0, 0, ".", 62.25, "5'-2.25\"", "5'-2.25\""},
        {3, 2, 9, 0, 0, ".", 60.0, "5'-0\"", "5'-0\""},
        {3, 2, 0, 0, 0, ",", 66.5, "5'-6,50\"", "5'-6,50\""},
        // Negative values keep their sign; one that rounds to nothing does not.
        {3, 2, 0, 0, 0, ".", -66.5, "-5'-6.50\"", "-5'-6.50\""},
        {3, 2, 0, 0, 0, ".", -0.001, "0.00\"", "0.00\""},
        {3, 2, 0, 0, 0, ".", kNaN, "0.00\"", "0.00\""},
    };
    for (const auto& c : cases) check_linear(c);
}

// Rounding is done in fraction steps: 11.94 inches at precision 4 are 191.04 sixteenths, so 191,
// or 11 15/16. 11.9 at precision 2 is 47.6 quarters, so 48, a full foot. In the last row the limit
// of 9e15 whole inches divided by 12 gives the 750000000000000 feet.
TEST(UnitsLinear, Architectural) {
    const LinearCase cases[] = {
        {4, 4, 0, 0, 0, ".", 66.5, "5'-6 1/2\"", "5'-6\\S1/2;\""},
        {4, 4, 0, 1, 0, ".", 66.5, "5'-6 1/2\"", "5'-6\\S1#2;\""},
        {4, 4, 0, 2, 0, ".", 66.5, "5'-6 1/2\"", "5'-6 1/2\""},
        {4, 4, 0, 0, 0, ".", 60.0, "5'", "5'"},
        {4, 4, 1, 0, 0, ".", 60.0, "5'-0\"", "5'-0\""},
        {4, 4, 0, 0, 0, ".", 0.25, "1/4\"", "\\S1/4;\""},
        {4, 4, 2, 0, 0, ".", 0.25, "0'-1/4\"", "0'-\\S1/4;\""},
        {4, 4, 0, 0, 0, ".", 0.0, "0\"", "0\""},
        {4, 4, 0, 0, 0, ".", 12.0 * 10 + 11.94, "10'-11 15/16\"", "10'-11\\S15/16;\""},
        // Rounding to the smallest fraction can carry into the feet.
        {4, 2, 0, 0, 0, ".", 11.9, "1'", "1'"},
        {4, 0, 0, 0, 0, ".", 65.6, "5'-6\"", "5'-6\""},
        {4, 4, 0, 0, 0, ".", -66.5, "-5'-6 1/2\"", "-5'-6\\S1/2;\""},
        {4, 4, 0, 0, 0, ".", -0.01, "0\"", "0\""},
        {4, 4, 0, 0, 0, ".", kInf, "0\"", "0\""},
        // Huge values stop at 9e15 fraction steps instead of overflowing.
        {4, 0, 0, 0, 0, ".", 1e300, "750000000000000'", "750000000000000'"},
    };
    for (const auto& c : cases) check_linear(c);
}

// A value that rounds to zero loses its sign: -0.01 is 0.08 of an eighth, so it gives "0", while
// -0.375 is exactly three eighths and keeps it.
TEST(UnitsLinear, Fractional) {
    const LinearCase cases[] = {
        {5, 3, 0, 1, 0, ".", 2.375, "2 3/8", "2\\S3#8;"},
        {5, 3, 0, 0, 0, ".", 2.375, "2 3/8", "2\\S3/8;"},
        {5, 3, 0, 2, 0, ".", 2.375, "2 3/8", "2 3/8"},
        {5, 3, 0, 0, 0, ".", 0.375, "3/8", "\\S3/8;"},
        {5, 3, 0, 0, 0, ".", 4.0, "4", "4"},
        {5, 3, 0, 0, 0, ".", -2.375, "-2 3/8", "-2\\S3/8;"},
        {5, 3, 0, 0, 0, ".", -0.375, "-3/8", "-\\S3/8;"},
        {5, 3, 0, 1, 0, ".", -0.01, "0", "0"},
        {5, 8, 0, 0, 0, ".", 0.1, "13/128", "\\S13/128;"}, // 25.6/256 rounds to 26/256
        // Zero suppression does not touch fractional text.
        {5, 3, 15, 0, 0, ".", 0.0, "0", "0"},
    };
    for (const auto& c : cases) check_linear(c);
}

struct AngleCase {
    // 0 is decimal degrees, 1 degrees with minutes and seconds, 2 grads and 3 radians.
    std::uint8_t unit;
    std::uint8_t precision;
    std::uint8_t bits;
    double radians;
    std::string_view text;
};

// With unit 1 the precision picks the last part shown: 0 stops at degrees, 1 and 2 at minutes, 3
// and up at seconds. One radian is about 57°17'44.8", so it reads 57°, 57°18' or 57°17'45". The
// saturated row is the largest 64-bit signed count of seconds. The literals are split after the
// degree sign's UTF-8 bytes because a hex escape takes in every hex digit that follows it, so
// "\xB0" and "17" must stay apart.
TEST(UnitsAngle, EachUnitKind) {
    const double pi = 3.141592653589793;
    const AngleCase cases[] = {
        // Decimal degrees; unknown kinds such as surveyor's units too.
        {0, 2, 0, 1.0, "57.30\xC2\xB0"},
        {0, 0, 0, pi / 2, "90\xC2\xB0"},
        {0, 2, 8, pi / 2, "90\xC2\xB0"},
        {0, 2, 4, pi / 360, ".50\xC2\xB0"},
        {0, 2, 0, -pi / 4, "-45.00\xC2\xB0"},
        {0, 12, 0, pi, "180.00000000\xC2\xB0"},
        {4, 2, 0, 1.0, "57.30\xC2\xB0"},
        // Degrees, minutes and seconds.
        {1, 4, 0, 1.0,
         "57\xC2\xB0"
         "17'45\""},
        {1, 3, 0, 1.0,
         "57\xC2\xB0"
         "17'45\""},
        {1, 8, 0, 1.0,
         "57\xC2\xB0"
         "17'45\""},
        {1, 2, 0, 1.0,
         "57\xC2\xB0"
         "18'"},
        {1, 1, 0, 1.0,
         "57\xC2\xB0"
         "18'"},
        {1, 0, 0, 1.0, "57\xC2\xB0"},
        {1, 4, 0, pi / 2,
         "90\xC2\xB0"
         "0'0\""},
        {1, 4, 12, pi / 2,
         "90\xC2\xB0"
         "0'0\""}, // no decimal number to suppress
        {1, 1, 0, 59.999 / 60 * pi / 180,
         "1\xC2\xB0"
         "0'"}, // minutes carry
        {1, 4, 0, 3 * pi,
         "540\xC2\xB0"
         "0'0\""}, // no reduction
        {1, 4, 0, -1.0,
         "0\xC2\xB0"
         "0'0\""}, // negative shows 0
        {1, 4, 0, 1e300,
         "2562047788015215\xC2\xB0"
         "30'7\""}, // saturates
        // Grads.
        {2, 2, 0, 1.0, "63.66g"},
        {2, 0, 0, pi, "200g"},
        {2, 2, 8, pi / 2, "100g"},
        {2, 2, 0, -pi / 2, "-100.00g"},
        // Radians.
        {3, 3, 8, 1.0, "1r"},
        {3, 3, 0, 1.0, "1.000r"},
        {3, 4, 4, 0.5, ".5000r"},
        {3, 4, 0, pi, "3.1416r"},
        {3, 2, 0, -0.001, "0.00r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << int(c.unit) << " precision "
                                        << int(c.precision) << " radians " << c.radians);
        EXPECT_EQ(format_angle(c.unit, c.precision, c.bits, c.radians), c.text);
    }
}

// Each unit kind treats such an angle as 0 and still writes its usual decimals and unit mark.
TEST(UnitsAngle, NonFiniteIsZero) {
    for (double v : {kNaN, kInf, -kInf}) {
        EXPECT_EQ(format_angle(0, 2, 0, v), "0.00\xC2\xB0");
        EXPECT_EQ(format_angle(1, 4, 0, v), "0\xC2\xB0"
                                            "0'0\"");
        EXPECT_EQ(format_angle(2, 1, 0, v), "0.0g");
        EXPECT_EQ(format_angle(3, 1, 0, v), "0.0r");
    }
}

} // namespace
} // namespace zendral_render::units
