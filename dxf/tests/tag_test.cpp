/*
 * Checks the value layer under the DXF readers with tables of literal inputs and expected results:
 * the kind chosen for a group code, the number and text conversions, the version lookups and the
 * error messages. Most tests loop over a local table and print the failing input, so a new case is
 * one more row. No state is shared beyond the constants below, and the tests can run in any order.
 * The conversions under test have no error result: input that can't be read as a number is
 * expected to give zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zendral_dxf/error.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_dxf/version.hpp"

namespace {

using namespace zendral_dxf;

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN compares unequal even to itself, so the tables use it only as an input and expect an
// ordinary value such as 0 or "0.0" in return.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// The rows sit on both sides of the places where the kind changes, so a range that is off by one
// fails here: 59 is still Real, 60 is Int16, 79 is Int16 and 80 is Str. Single codes inside a run
// are pinned by their neighbours, as with 1004, Binary between 1003 and 1005, and 1071, Int32
// between 1070 and 1072. Negative codes and codes past the last range fall back to Str.
TEST(KindOf, EveryRangeEdge) {
    struct Case {
        std::int32_t code;
        ValueKind kind;
    };
    const Case cases[] = {
        {-1, ValueKind::Str},     {-32768, ValueKind::Str},  {0, ValueKind::Str},
        {9, ValueKind::Str},      {10, ValueKind::Real},     {59, ValueKind::Real},
        {60, ValueKind::Int16},   {79, ValueKind::Int16},    {80, ValueKind::Str},
        {89, ValueKind::Str},     {90, ValueKind::Int32},    {99, ValueKind::Int32},
        {100, ValueKind::Str},    {109, ValueKind::Str},     {110, ValueKind::Real},
        {149, ValueKind::Real},   {150, ValueKind::Str},     {159, ValueKind::Str},
        {160, ValueKind::Int64},  {169, ValueKind::Int64},   {170, ValueKind::Int16},
        {179, ValueKind::Int16},  {180, ValueKind::Str},     {209, ValueKind::Str},
        {210, ValueKind::Real},   {239, ValueKind::Real},    {240, ValueKind::Str},
        {269, ValueKind::Str},    {270, ValueKind::Int16},   {289, ValueKind::Int16},
        {290, ValueKind::Bool},   {299, ValueKind::Bool},    {300, ValueKind::Str},
        {309, ValueKind::Str},    {310, ValueKind::Binary},  {319, ValueKind::Binary},
        {320, ValueKind::Str},    {369, ValueKind::Str},     {370, ValueKind::Int16},
        {389, ValueKind::Int16},  {390, ValueKind::Str},     {399, ValueKind::Str},
        {400, ValueKind::Int16},  {409, ValueKind::Int16},   {410, ValueKind::Str},
        {419, ValueKind::Str},    {420, ValueKind::Int32},   {429, ValueKind::Int32},
        {430, ValueKind::Str},    {439, ValueKind::Str},     {440, ValueKind::Int32},
        {459, ValueKind::Int32},  {460, ValueKind::Real},    {469, ValueKind::Real},
        {470, ValueKind::Str},    {999, ValueKind::Str},     {1000, ValueKind::Str},
        {1003, ValueKind::Str},   {1004, ValueKind::Binary}, {1005, ValueKind::Str},
        {1009, ValueKind::Str},   {1010, ValueKind::Real},   {1059, ValueKind::Real},
        {1060, ValueKind::Int16}, {1070, ValueKind::Int16},  {1071, ValueKind::Int32},
        {1072, ValueKind::Str},   {32767, ValueKind::Str},   {40000, ValueKind::Str},
    };
    for (const auto& c : cases) EXPECT_EQ(kind_of(c.code), c.kind) << "code " << c.code;
}

TEST(FormatReal, ShortestPositionalText) {
    struct Case {
        double value;
        const char* text;
    };
    // The text has no exponent, keeps at least one digit after the point and keeps the sign of
    // negative zero. The literal 9007199254740993.0 is 2^53 + 1, which a double can't hold; it
    // rounds to the even neighbour before the call, hence the 2 at the end of the expected text.
    // NaN and the infinities are written as zero.
    const Case cases[] = {
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {0.1, "0.1"},
        {250.0, "250.0"},
        {-2.5, "-2.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e21, "1000000000000000000000.0"},
        {1e-7, "0.0000001"},
        {123456.789, "123456.789"},
        {-566.1685822008872, "-566.1685822008872"},
        {9007199254740993.0, "9007199254740992.0"},
        {kNaN, "0.0"},
        {kInf, "0.0"},
        {-kInf, "0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_real(c.value), c.text) << c.text;
}

TEST(FormatReal, ExtremesReadBackExactly) {
    for (const double v : {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(), -1.7976931348623157e308}) {
        // Writing without an exponent must lose nothing, so the text is read back through f64()
        // and compared exactly, down to the smallest subnormal.
        const std::string text = format_real(v);
        EXPECT_EQ(text.find('e'), std::string::npos) << text;
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((Tag{40, Value::Str{text}}.f64()), v) << text;
    }
    // The largest double is about 1.8e308, which takes 309 digits before the point; the other two
    // characters are ".0".
    EXPECT_EQ(format_real(std::numeric_limits<double>::max()).size(), 309u + 2u);
}

TEST(ValueAsI64, EveryVariant) {
    struct Case {
        Value value;
        std::int64_t expected;
    };
    // Fractions are cut toward zero, so -12.9 gives -12, and finite values out of range stop at
    // kMin or kMax. Infinity depends on the variant: a Real holding it gives 0, while the text
    // "inf" or an overflowing "1e400" gives kMax. Text must be a number as a whole once white
    // space is trimmed, so "12abc" gives 0 and not 12. Binary gives 0 even where its hex digits
    // would read as a number.
    const Case cases[] = {
        {Value::Int{-42}, -42},
        {Value::Int{kMin}, kMin},
        {Value::Bool{true}, 1},
        {Value::Bool{false}, 0},
        {Value::Binary{"FF"}, 0},
        {Value::Real{12.9}, 12},
        {Value::Real{-12.9}, -12},
        {Value::Real{kNaN}, 0},
        {Value::Real{kInf}, 0},
        {Value::Real{-1e300}, kMin},
        {Value::Real{1e300}, kMax},
        {Value::Real{9223372036854775807.0}, kMax}, // rounds to 2^63
        {Value::Str{"12"}, 12},
        {Value::Str{"  -7\t"}, -7},
        {Value::Str{"+7"}, 7},
        {Value::Str{"\u00A05\u3000"}, 5}, // Unicode white space trimmed
        {Value::Str{"12.9"}, 12},
        {Value::Str{"1e3"}, 1000},
        {Value::Str{"-9223372036854775808"}, kMin},
        {Value::Str{"9999999999999999999999"}, kMax},
        {Value::Str{"-9999999999999999999999"}, kMin},
        {Value::Str{"1e400"}, kMax},
        {Value::Str{"-1e400"}, kMin},
        {Value::Str{"inf"}, kMax},
        {Value::Str{"-Infinity"}, kMin},
        {Value::Str{"NaN"}, 0},
        {Value::Str{"+"}, 0},
        {Value::Str{"-"}, 0},
        {Value::Str{"+-5"}, 0},
        {Value::Str{"abc"}, 0},
        {Value::Str{"12abc"}, 0},
        {Value::Str{"0x10"}, 0},
        {Value::Str{""}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.as_i64(), c.expected) << c.value.as_str();
}

TEST(TagF64, EveryVariant) {
    struct Case {
        Value value;
        double expected;
    };
    // Unlike as_i64(), text that overflows or names an infinity gives 0.0 here, not a limit:
    // "1e400" is 0.0 but kMax there. The decimal separator is the point, so "1,5" is refused whole
    // and not read as 1.
    const Case cases[] = {
        {Value::Real{2.5}, 2.5},      {Value::Real{kNaN}, 0.0},    {Value::Real{-kInf}, 0.0},
        {Value::Int{-3}, -3.0},       {Value::Bool{true}, 1.0},    {Value::Bool{false}, 0.0},
        {Value::Binary{"3FF0"}, 0.0}, {Value::Str{" 2.5 "}, 2.5},  {Value::Str{"-.5"}, -0.5},
        {Value::Str{"+1E2"}, 100.0},  {Value::Str{"inf"}, 0.0},    {Value::Str{"nan"}, 0.0},
        {Value::Str{"1e400"}, 0.0},   {Value::Str{"1e-400"}, 0.0}, {Value::Str{"1,5"}, 0.0},
        {Value::Str{""}, 0.0},
    };
    // The comparison is plain equality of doubles, under which -0.0 and 0.0 match, so the sign of
    // a zero result is not checked.
    for (const auto& c : cases) EXPECT_EQ((Tag{40, c.value}.f64()), c.expected) << c.value.as_str();
}

TEST(TagStr, EveryVariant) {
    struct Case {
        Value value;
        const char* expected;
    };
    const Case cases[] = {
        {Value::Str{" padded "}, " padded "},
        {Value::Binary{"0a1B"}, "0a1B"},
        {Value::Real{250.0}, "250.0"},
        {Value::Real{kNaN}, "0.0"},
        {Value::Int{-42}, "-42"},
        {Value::Int{kMin}, "-9223372036854775808"},
        {Value::Bool{true}, "1"},
        {Value::Bool{false}, "0"},
    };
    for (const auto& c : cases) {
        const Tag tag{1, c.value};
        // Both calls must give the same text, taken from the variant held and not from the group
        // code: code 1 is a string code, yet a Real of 250 under it reads "250.0". Padding in a
        // Str and the letter case of Binary digits stay as they were.
        EXPECT_EQ(tag.str(), c.expected);
        EXPECT_EQ(tag.value.as_str(), c.expected);
    }
}

TEST(VersionParse, NamesAndYears) {
    struct Case {
        const char* text;
        std::optional<Version> expected;
    };
    // Parsing is exact apart from letter case and outer spaces: a year between two versions, such
    // as 2005, gives no version and is not rounded to a near one.
    const Case cases[] = {
        {"AC1032", Version::R2018}, {"ac1032", Version::R2018}, {"AC1015", Version::R2000},
        {"2018", Version::R2018},   {"R2013", Version::R2013},  {"r2007", Version::R2007},
        {" 2004 ", Version::R2004}, {"R2000", Version::R2000},  {"2010", Version::R2010},
        {"R12", std::nullopt},      {"AC1009", std::nullopt},   {"2005", std::nullopt},
        {"2019", std::nullopt},     {"AC1033", std::nullopt},   {"RR2018", std::nullopt},
        {"R20188", std::nullopt},   {"", std::nullopt},         {"   ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Version::parse(c.text), c.expected) << c.text;
}

TEST(VersionForAcadver, NamesAndNumbers) {
    struct Case {
        const char* text;
        std::optional<Version> expected;
    };
    // Here an unlisted number takes the newest version not above it, so AC1020 gives R2004 and
    // AC1040 gives R2018, and numbers below AC1015 are raised to R2000. That differs from parse(),
    // which refuses AC1009. The number must fit 32 unsigned bits: 4294967295 passes, 4294967296
    // doesn't. Signs and bare years are refused.
    const Case cases[] = {
        {"AC1009", Version::R2000},
        {"AC1012", Version::R2000},
        {"AC1014", Version::R2000},
        {"AC1015", Version::R2000},
        {"AC1017", Version::R2000},
        {"AC1018", Version::R2004},
        {"AC1020", Version::R2004},
        {"AC1021", Version::R2007},
        {"AC1023", Version::R2007},
        {"AC1024", Version::R2010},
        {"AC1026", Version::R2010},
        {" ac1027 ", Version::R2013},
        {"AC1031", Version::R2013},
        {"AC1032", Version::R2018},
        {"AC1040", Version::R2018},
        {"ac4294967295", Version::R2018},
        {"AC4294967296", std::nullopt},
        {"AC", std::nullopt},
        {"AC10x5", std::nullopt},
        {"AC-1015", std::nullopt},
        {"AC+1015", std::nullopt},
        {"2018", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Version::for_acadver(c.text), c.expected) << c.text;
}

TEST(VersionNames, OrderAndTexts) {
    // The operands are wrapped in Version so that the comparison is made on that type and not on
    // the bare constants.
    EXPECT_LT(Version(Version::R2004), Version(Version::R2007));
    EXPECT_GE(Version(Version::R2018), Version(Version::R2007));
    const std::pair<Version, const char*> years[] = {
        {Version::R2000, "2000"}, {Version::R2004, "2004"}, {Version::R2007, "2007"},
        {Version::R2010, "2010"}, {Version::R2013, "2013"}, {Version::R2018, "2018"}};
    for (const auto& [v, year] : years) {
        EXPECT_EQ(to_string(v), year);
        // The name a version gives for itself must lead back to it through both lookups; an empty
        // optional never equals a version, so a refused name fails too.
        EXPECT_EQ(Version::parse(v.acadver()), v);
        EXPECT_EQ(Version::for_acadver(v.acadver()), v);
    }
}

TEST(DxfErrorText, Messages) {
    EXPECT_EQ(DxfError{DxfError::NotDxf{}}.text(), "not a DXF file");
    EXPECT_EQ((DxfError{DxfError::BadCode{17, "abc"}}.text()), "line 17: bad group code `abc`");
    EXPECT_EQ(DxfError{DxfError::UnexpectedEof{}}.text(), "unexpected end of file");
    // The count comes first and the limit second; the values differ by one, so swapping them would
    // change the text.
    EXPECT_EQ((DxfError{DxfError::TooLarge{50000001, 50000000}}.text()),
              "drawing too large: 50000001 DXF group codes, more than the 50000000 Zendral reads");
}

} // namespace
