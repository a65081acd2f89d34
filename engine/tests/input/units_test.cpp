/*
 * Pins down how lengths and angles are read from typed text and written back as text. The readers
 * return an empty optional for text they refuse; parse_distance gives inches, parse_dms degrees,
 * and parse_units radians together with a kind that tells plain angles from bearings.
 * AngleSettings::direction builds on those notations and adds the drawing's base angle and sense.
 * The formatters take a value, a unit mode and a precision, and the last test feeds their output
 * back to the readers, so a change to a written form has to be matched on the reading side.
 */
#include "zendral_engine/input/units.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "../engine_test_support.hpp"

namespace {

using namespace zendral_engine::units;

constexpr double kDeg = 0.017453292519943295;
using zendral_engine::test::kNaN;
using zendral_engine::test::kInf;

// Only for failure messages: an empty optional cannot be dereferenced, so it prints as a word.
std::string show(const std::optional<double>& v) {
    return v ? std::to_string(*v) : std::string("none");
}

// Readers give results through a few multiplications; 1e-12 is far below any
// difference a wrong notation would make.
void expect_value(const std::optional<double>& got, const std::optional<double>& want,
                  const std::string& input) {
    // A failed ASSERT returns from this helper alone, so the caller's loop goes on to its next
    // case. It also guards the dereferences below.
    ASSERT_EQ(got.has_value(), want.has_value())
        << "input [" << input << "] gave " << show(got) << ", want " << show(want);
    if (want) {
        EXPECT_NEAR(*got, *want, 1e-12) << "input [" << input << "]";
    }
}

struct ReadCase {
    const char* text;
    // Inches in the parse_distance table and degrees in the parse_dms table; empty means the text
    // is refused.
    std::optional<double> want;
};

// Feet count as twelve inches and the sign covers the whole length, so -1'6 is -(12 + 6) = -18,
// not -12 + 6. The inches may be a whole number and a fraction parted by white space: 5' 6 1/2" is
// 60 + 6 + 0.5 = 66.5. Zero denominators, spelled-out infinities and results beyond the double
// range are refused rather than returned as non-finite values.
TEST(ParseDistance, PlainNumbersFeetInchesAndFractions) {
    const std::vector<ReadCase> cases = {
        // decimal and scientific
        {"12", 12.0},
        {"-12", -12.0},
        {"+12", 12.0},
        {"  12.5\t", 12.5},
        {".5", 0.5},
        {"1.5e2", 150.0},
        {"1.5E-1", 0.15},
        // engineering: feet and decimal inches
        {"5'", 60.0},
        {"5'6", 66.0},
        {"5'6\"", 66.0},
        {"5'-6\"", 66.0},
        {"5'--6", 66.0},
        {"5'- 6.25\"", 66.25},
        {"0.5'", 6.0},
        {"-1'6", -18.0},
        {"- 1'6", -18.0},
        {"6\"", 6.0},
        {"6\"\"", 6.0},
        // architectural: feet and fractional inches
        {"5' 6 1/2\"", 66.5},
        {"5'-6 1/2\"", 66.5},
        {"1'0 3/8", 12.375},
        {"5'1/2", 60.5},
        {"-2'3 1/4\"", -27.25},
        // fractional
        {"1/2", 0.5},
        {"3 1/2", 3.5},
        {"3 1 / 2", std::nullopt}, // three pieces
        {"-3 1/2", -3.5},
        {"7/4", 1.75},
        {"1.5/0.5", 3.0},
        {"3 1/2\"", 3.5},
        // Unicode white space trims and separates too
        {"\u00a05'\u00a06\u2003", 66.0},
        {"3\u20031/2", 3.5},
        // failures
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"\"", std::nullopt},
        {"'", std::nullopt},
        {"'6", std::nullopt},
        {"x'6", std::nullopt},
        {"5'x", std::nullopt},
        {"5'6'", std::nullopt},
        {"1/0", std::nullopt},
        {"0/0", std::nullopt},
        {"1/", std::nullopt},
        {"/2", std::nullopt},
        {"1 2 3", std::nullopt},
        {"1/2 3", std::nullopt}, // the whole part of two pieces is no fraction
        {"abc", std::nullopt},
        {"12m", std::nullopt},
        {"1,5", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},
        {"1e308'", std::nullopt}, // feet beyond the double range once in inches
        {"inf/2", std::nullopt},
    };
    for (const auto& c : cases) expect_value(parse_distance(c.text), c.want, c.text);
}

// Minutes add sixtieths and seconds 3600ths of a degree: 10d30'36" is 10 + 0.5 + 0.01 = 10.51. As
// with lengths, the sign covers the sum, so -10d30' is -10.5. An upper-case D is refused here
// although parse_units accepts 10D30.
TEST(ParseDms, DegreesMinutesSeconds) {
    const std::vector<ReadCase> cases = {
        {"10", 10.0},
        {"10d", 10.0},
        {"10d30", 10.5},
        {"10d30'", 10.5},
        {"-10d30'", -10.5},
        {" - 10d30' ", -10.5},
        {"10d30'36\"", 10.51},
        {"10d30'36\"\"", 10.51},
        {"10d 30' 36\"", 10.51},
        {"10d'36\"", 10.01},  // minutes left out
        {"0d0'3.6\"", 0.001}, // decimal seconds
        {"1.5d", 1.5},
        {"1e1d30", 10.5},
        // failures
        {"", std::nullopt},
        {"-", std::nullopt},
        {"d30", std::nullopt},
        {"10D30", std::nullopt}, // only a lower-case d separates degrees
        {"10dx", std::nullopt},
        {"10d30'x", std::nullopt},
        {"10d30'36\"x", std::nullopt},
        {"10°30'", std::nullopt},
        {"inf", std::nullopt},
        {"1.79e308d1e308'", std::nullopt}, // the sum overflows
    };
    for (const auto& c : cases) expect_value(parse_dms(c.text), c.want, c.text);
}

struct AngleCase {
    const char* text;
    // Decides how a number without a suffix is read: 2 means grads, 3 means radians, and the other
    // modes tried here mean degrees.
    std::int64_t units;
    std::optional<double> radians;
    // Defaulted so that the bearing rows are the ones that have to name a kind; refused rows never
    // have theirs compared.
    AngleKind kind = AngleKind::Relative;
};

// A grad is 0.9 degrees, so 50g is 45 degrees in any mode. A bearing starts at north (90) or south
// (270) and turns toward east or west: N45dW is 90 + 45 = 135 and S45dW is 270 - 45 = 225.
// Starting with n and ending with e is not enough: "none" is refused because what lies between is
// no angle.
TEST(ParseUnits, EveryNotationInEveryMode) {
    const std::vector<AngleCase> cases = {
        // a plain number follows the unit mode: degrees, grads, radians
        {"45", 0, 45 * kDeg},
        {"45", 1, 45 * kDeg},
        {"50", 2, 45 * kDeg},
        {"1", 3, 1.0},
        {"45", 4, 45 * kDeg},
        {"45", 9, 45 * kDeg}, // unknown modes read degrees
        {" -90 ", 0, -90 * kDeg},
        {"1E1", 0, 10 * kDeg},
        // suffixes win over the unit mode
        {"50g", 0, 45 * kDeg},
        {"50 G", 3, 45 * kDeg},
        {"1.5r", 0, 1.5},
        {"1.5R", 2, 1.5},
        {"-100g", 0, -90 * kDeg},
        // degrees-minutes-seconds, whatever the mode, letters in any case
        {"45d30'", 0, 45.5 * kDeg},
        {"45d30'", 2, 45.5 * kDeg},
        {"45d30'", 3, 45.5 * kDeg},
        {"10D30", 0, 10.5 * kDeg},
        {"-10d30'36\"", 1, -10.51 * kDeg},
        // surveyor's bearings are absolute
        {"N45dE", 0, 45 * kDeg, AngleKind::Absolute},
        {"N45dW", 0, 135 * kDeg, AngleKind::Absolute},
        {"S45dE", 0, 315 * kDeg, AngleKind::Absolute},
        {"S45dW", 0, 225 * kDeg, AngleKind::Absolute},
        {"n45e", 0, 45 * kDeg, AngleKind::Absolute},
        {"N 30d30' W", 3, 120.5 * kDeg, AngleKind::Absolute},
        {"s0dw", 0, 270 * kDeg, AngleKind::Absolute},
        {"n90de", 2, 0.0, AngleKind::Absolute},
        // failures
        {"", 0, std::nullopt},
        {"  ", 0, std::nullopt},
        {"abc", 0, std::nullopt},
        {"g", 0, std::nullopt},
        {"r", 0, std::nullopt},
        {"xg", 0, std::nullopt},
        {"45dg", 0, std::nullopt}, // a suffix needs a plain number before it
        {"ne", 0, std::nullopt},
        {"nxe", 0, std::nullopt},
        {"none", 0, std::nullopt},
        {"N45dX", 0, std::nullopt},
        {"45 30", 0, std::nullopt},
        {"inf", 0, std::nullopt},
        {"nan", 2, std::nullopt},
        {"1e400", 0, std::nullopt},
        {"1e400r", 0, std::nullopt},
        {"-inf", 3, std::nullopt},
        {"1e308g", 0, 1e308 * 0.9 * kDeg}, // large but finite
    };
    for (const auto& c : cases) {
        const auto got = parse_units(c.text, c.units);
        // This ASSERT stands in the test body itself, so unlike one in expect_value it ends the
        // whole table at the first mismatch.
        ASSERT_EQ(got.has_value(), c.radians.has_value())
            << "input [" << c.text << "] in mode " << c.units;
        if (!got) continue;
        // Near 1e306 neighbouring doubles lie much further apart than 1e-12, so for 1e308g this
        // demands exactly the double that 1e308 * 0.9 * kDeg gives.
        EXPECT_NEAR(got->radians, *c.radians, 1e-12) << "input [" << c.text << "]";
        EXPECT_EQ(got->kind, c.kind) << "input [" << c.text << "]";
    }
}

struct DirectionCase {
    AngleSettings settings;
    const char* text;
    // Written in degrees for reading; the loop turns it into radians, the unit direction()
    // returns.
    std::optional<double> degrees;
};

// A relative angle is added to the base, or taken from it when the sense is clockwise: with base
// 90, 30 becomes 120 or 60. After << the number is in degrees and after <<< in the drawing's
// units, both without the base, so in grads <<30 is 30 degrees and <<<30 is 27. One or four <
// signs are refused.
TEST(AngleSettingsDirection, BaseAndSenseApplyToRelativeAnglesOnly) {
    // The fields are the unit mode, the base angle in radians and whether angles run clockwise.
    const AngleSettings plain{0, 0.0, false};
    const AngleSettings north_cw{0, 90 * kDeg, true};
    const AngleSettings north_ccw{0, 90 * kDeg, false};
    const AngleSettings grads{2, 0.0, false};
    const AngleSettings grads_north_cw{2, 90 * kDeg, true};
    const AngleSettings radians{3, 0.0, false};
    const std::vector<DirectionCase> cases = {
        {plain, "30", 30.0},
        {plain, " 30 ", 30.0},
        {north_cw, "30", 60.0},
        {north_cw, "-30", 120.0},
        {north_ccw, "30", 120.0},
        {north_cw, "<<30", 30.0},
        {north_cw, "<<<30", 30.0},
        {north_cw, "N45dE", 45.0}, // bearings ignore base and sense
        {north_cw, "S45dW", 225.0},
        {north_cw, "<<N45dE", 45.0},
        {north_cw, "100g", 0.0},
        {grads, "50", 45.0},
        {grads, "<<<30", 27.0},
        {grads, "<<30", 30.0}, // "<<" reads decimal degrees
        {grads_north_cw, "50", 45.0},
        {grads_north_cw, "<<<50", 45.0},
        {radians, "<<<1", 1.0 / kDeg},
        {radians, "<<1", 1.0},
        {north_cw, "  <<  30", 30.0},
        // failures
        {plain, "", std::nullopt},
        {plain, "<<", std::nullopt},
        {plain, "<<<", std::nullopt},
        {plain, "<<abc", std::nullopt},
        {plain, "<<<<30", std::nullopt},
        {plain, "<30", std::nullopt},
        {AngleSettings{0, kInf, false}, "30", std::nullopt},
        {AngleSettings{0, kNaN, true}, "30", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = c.settings.direction(c.text);
        // An empty expectation must stay empty, so the conversion to radians happens only when
        // there is a value.
        const std::optional<double> want =
            c.degrees ? std::optional<double>(*c.degrees * kDeg) : std::nullopt;
        expect_value(got, want, c.text);
    }
    // Neither "<<" form nor a bearing looks at the base, so a base that is
    // not finite does not spoil them.
    expect_value(AngleSettings{0, kInf, false}.direction("<<30"), 30 * kDeg, "<<30");
    // N0dE points due north, which is 90 degrees here because angles count from east.
    expect_value(AngleSettings{0, kNaN, false}.direction("N0dE"), 90 * kDeg, "N0dE");
}

struct DistanceFormatCase {
    double value;
    std::int64_t mode;
    // In the scientific, decimal and engineering modes this is the number of decimals. In modes 4
    // and 5 it is the power of two in the finest denominator: 2 allows quarters, 8 allows 256ths.
    // Values outside 0 to 8 act as the nearer limit, so 12 gives eight decimals and -3 none.
    std::int64_t precision;
    const char* want;
};

// Fractions are rounded as a count of the finest parts and then reduced: 100.0078125 at precision
// 8 is 25602 parts of 1/256, which leaves 2/256 and prints 1/128. When no parts are left the
// fraction is dropped, as for 3.99 in quarters, where 15.96 rounds to 16 and prints 4. A negative
// value keeps its sign even when its digits round to zero.
TEST(FormatDistance, EveryModeAndPrecision) {
    const std::vector<DistanceFormatCase> cases = {
        // scientific
        {12.5, 1, 4, "1.2500E1"},
        {0.001, 1, 4, "1.0000E-3"},
        {0.0, 1, 2, "0.00E0"},
        {-12345.678, 1, 2, "-1.23E4"},
        {9.99, 1, 1, "1.0E1"},
        {1e100, 1, 0, "1E100"},
        {1.5e-300, 1, 1, "1.5E-300"},
        {123.0, 1, 12, "1.23000000E2"},
        // decimal
        {12.5, 2, 4, "12.5000"},
        {-0.001, 2, 2, "-0.00"},
        {0.125, 2, 2, "0.12"}, // an exact tie rounds to even
        {0.375, 2, 2, "0.38"},
        {2.5, 2, 0, "2"},
        {3.5, 2, 0, "4"},
        {1.005, 2, 2, "1.00"}, // stored just below 1.005
        {1.0 / 3.0, 2, 8, "0.33333333"},
        {12.5, 2, 12, "12.50000000"},
        {12.5, 2, -3, "12"},
        {1e20, 2, 2, "100000000000000000000.00"},
        {-7.25, 2, 1, "-7.2"},
        // any other mode is decimal
        {12.5, 0, 1, "12.5"},
        {12.5, 6, 2, "12.50"},
        {12.5, -1, 3, "12.500"},
        // engineering
        {18.5, 3, 2, "1'-6.50\""},
        {-18.5, 3, 2, "-1'-6.50\""},
        {6.0, 3, 0, "0'-6\""},
        {24.0, 3, 1, "2'-0.0\""},
        {11.999, 3, 2, "0'-12.00\""}, // inches are not carried into the feet
        {1200.0, 3, 0, "100'-0\""},
        {12.0, 3, 12, "1'-0.00000000\""},
        {-0.001, 3, 2, "-0'-0.00\""},
        // architectural
        {18.5, 4, 2, "1'-6 1/2\""},
        {-18.5, 4, 2, "-1'-6 1/2\""},
        {6.0, 4, 0, "0'-6\""},
        {6.0, 4, 8, "0'-6\""},
        {18.375, 4, 3, "1'-6 3/8\""},
        {18.375, 4, 2, "1'-6 1/2\""}, // 73.5 quarters round up to 74
        {18.375, 4, 0, "1'-6\""},
        {0.125, 4, 2, "0'-0 1/4\""}, // half away from zero, not to even
        {-0.125, 4, 2, "-0'-0 1/4\""},
        {11.99, 4, 0, "1'-0\""}, // rounding carries into the feet
        {11.9, 4, 2, "1'-0\""},
        {0.25, 4, 8, "0'-0 1/4\""},
        {25.0625, 4, 4, "2'-1 1/16\""},
        {25.0625, 4, 12, "2'-1 1/16\""},
        {0.001, 4, 8, "0'-0\""},
        {1.0 / 256.0, 4, 8, "0'-0 1/256\""},
        // fractional
        {6.5, 5, 1, "6 1/2"},
        {6.0, 5, 3, "6"},
        {0.25, 5, 0, "0"},
        {0.25, 5, 2, "0 1/4"},
        {-3.75, 5, 2, "-3 3/4"},
        {3.99, 5, 2, "4"},
        {100.0078125, 5, 8, "100 1/128"},
        {0.5, 5, 0, "1"},
        {2.5, 5, 0, "3"},
        {18.5, 5, 2, "18 1/2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_distance(c.value, c.mode, c.precision), c.want)
            << c.value << " in mode " << c.mode << " at precision " << c.precision;
}

// The fallback is a bare 0 with no decimals, exponent or foot and inch marks, whereas a real zero
// keeps its form, such as 0.00E0 in mode 1 at precision 2.
TEST(FormatDistance, ValuesThatAreNotFiniteShowAsZero) {
    for (const double v : {kNaN, kInf, -kInf})
        for (std::int64_t mode = 0; mode <= 6; ++mode)
            EXPECT_EQ(format_distance(v, mode, 4), "0") << v << " in mode " << mode;
}

TEST(FormatDistance, HugeValuesKeepEveryDigit) {
    // The largest double in the feet-and-inches forms: no overflow while the
    // fraction is rounded, and the feet written out in full.
    const double big = std::numeric_limits<double>::max();
    // The largest double is about 1.8e308, which takes 309 digits before the decimal point.
    const std::string dec = format_distance(big, 2, 0);
    EXPECT_EQ(dec.size(), 309u);
    const std::string arch = format_distance(big, 4, 8);
    // Feet are a twelfth of the value, about 1.498e307, hence the leading 149.
    EXPECT_EQ(arch.substr(0, 3), "149");
    EXPECT_EQ(arch.back(), '"');
    // A double this large is a whole number, so the fractional form has no fraction to show and
    // equals the decimal text with a minus sign in front.
    EXPECT_EQ(format_distance(-big, 5, 8), "-" + dec);
}

struct AngleFormatCase {
    double radians;
    std::int64_t mode;
    // The number of decimals, except in degrees-minutes-seconds. There 0 shows degrees, 1 and 2
    // add minutes, 3 and 4 add seconds, and from 5 on the seconds gain decimals, precision minus 4
    // of them and at most four.
    std::int64_t precision;
    const char* want;
};

// Angles are first brought into one turn, so -pi/2 shows as 270 and 7 * pi as 180. Rounding comes
// later and may reach a full turn again: degrees-minutes-seconds then start over at 0d, while
// grads show 400.00g. Surveyor's units measure from north for 0 to 180 degrees and from south
// beyond that: 120 is 30 west of north, and 200 is 270 - 200 = 70 west of south.
TEST(FormatAngle, EveryModeAndPrecision) {
    const double pi = 3.141592653589793;
    const std::vector<AngleFormatCase> cases = {
        // decimal degrees
        {-pi / 2, 0, 0, "270"},
        {45.5 * kDeg, 0, 2, "45.50"},
        {123.456789 * kDeg, 0, 8, "123.45678900"},
        {30 * kDeg, 0, 0, "30"},
        {2 * pi, 0, 3, "0.000"},
        {-2 * pi, 0, 0, "0"},
        {7 * pi, 0, 1, "180.0"},
        {45 * kDeg, 5, 1, "45.0"}, // any other mode is decimal degrees
        {45 * kDeg, -1, 0, "45"},
        // degrees-minutes-seconds
        {45.5 * kDeg, 1, 0, "46d"},
        {45.5 * kDeg, 1, 1, "45d30'"},
        {45.5 * kDeg, 1, 2, "45d30'"},
        {45.5 * kDeg, 1, 3, "45d30'0\""},
        {45.5 * kDeg, 1, 4, "45d30'0\""},
        {45.5 * kDeg, 1, 5, "45d30'0.0\""},
        {45.5 * kDeg, 1, 8, "45d30'0.0000\""},
        {45.5 * kDeg, 1, 20, "45d30'0.0000\""},
        {10.51 * kDeg, 1, 4, "10d30'36\""},
        {10.51 * kDeg, 1, 6, "10d30'36.00\""},
        {123.456789 * kDeg, 1, 8, "123d27'24.4404\""},
        {123.456789 * kDeg, 1, 3, "123d27'24\""},
        {0.5 * kDeg, 1, 1, "0d30'"},
        {30 * kDeg, 1, 2, "30d0'"},
        {59.9999 * kDeg, 1, 1, "60d0'"}, // minutes carry into the degrees
        {359.9999 * kDeg, 1, 0, "0d"},   // and the degrees wrap at 360
        {359.9999 * kDeg, 1, 3, "0d0'0\""},
        {359.9999 * kDeg, 1, 5, "359d59'59.6\""},
        {(1.0 / 3600 + 5.0 / 36000) * kDeg, 1, 6, "0d0'1.50\""},
        // grads
        {45 * kDeg, 2, 4, "50.0000g"},
        {200 * kDeg, 2, 0, "222g"},
        {-pi / 2, 2, 1, "300.0g"},
        {359.9999 * kDeg, 2, 2, "400.00g"},
        // radians
        {pi, 3, 3, "3.142r"},
        {-pi / 2, 3, 4, "4.7124r"},
        {2 * pi, 3, 2, "0.00r"},
        {7.0, 3, 2, "0.72r"},
        {pi, 3, 12, "3.14159265r"},
        {pi, 3, -2, "3r"},
        // surveyor's units
        {45 * kDeg, 4, 4, "N 45.0000d E"},
        {0.0, 4, 4, "N 90.0000d E"},
        {90 * kDeg, 4, 2, "N 0.00d E"},
        {120 * kDeg, 4, 1, "N 30.0d W"},
        {pi, 4, 0, "N 90d W"},
        {200 * kDeg, 4, 2, "S 70.00d W"},
        {270 * kDeg, 4, 0, "S 0d W"},
        {-pi / 4, 4, 3, "S 45.000d E"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_angle(c.radians, c.mode, c.precision), c.want)
            << c.radians << " rad in mode " << c.mode << " at precision " << c.precision;
}

TEST(FormatAngle, ValuesThatAreNotFiniteCountAsZero) {
    // Unlike distances, angles that are not finite keep the full layout of their mode. Zero points
    // east, which is 90 degrees from north, so mode 4 shows N 90.00d E.
    const std::vector<std::pair<std::int64_t, const char*>> want = {
        {0, "0.00"}, {1, "0d0'"}, {2, "0.00g"}, {3, "0.00r"}, {4, "N 90.00d E"},
    };
    for (const double v : {kNaN, kInf, -kInf})
        for (const auto& [mode, text] : want)
            EXPECT_EQ(format_angle(v, mode, 2), text) << v << " in mode " << mode;
}

// Texts are compared rather than values because rounding loses digits: 0.3 in mode 4 prints 0'-0
// 5/16", reads back as 0.3125 and must print the same again.
TEST(Units, FormattedTextReadsBackAsTheValueItShows) {
    // What the engine shows the user must be typeable again: reading the text
    // and writing it once more gives the same text.
    for (const double v : {0.0, 6.0, 18.5, 66.25, 1234.5625, -27.75, 0.3}) {
        for (std::int64_t mode = 1; mode <= 5; ++mode) {
            const std::string text = format_distance(v, mode, 4);
            // The dash between feet and inches must not be taken for a second sign: -27.75 in mode
            // 3 prints -2'-3.7500" and has to read as -(24 + 3.75).
            const auto back = parse_distance(text);
            ASSERT_TRUE(back.has_value()) << text;
            EXPECT_EQ(format_distance(*back, mode, 4), text);
        }
    }
    for (const double deg : {0.0, 30.0, 45.5, 135.25, 200.0, 315.75, 12.3456}) {
        for (std::int64_t mode = 0; mode <= 4; ++mode) {
            const std::string text = format_angle(deg * kDeg, mode, 4);
            // The mode goes along with the text because mode 0 writes a bare number, which would
            // be read as grads or radians under modes 2 and 3.
            const auto back = parse_units(text, mode);
            ASSERT_TRUE(back.has_value()) << text;
            // The kind is not needed here: bearings from mode 4 already come back as angles
            // counted from east, like the plain ones.
            EXPECT_EQ(format_angle(back->radians, mode, 4), text);
        }
    }
}

} // namespace
