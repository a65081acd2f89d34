#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "dxf_test_util.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "test_data_dir.hpp"

namespace {

using namespace zendral_dxf;
using test::BinaryBytes;

using test::B;
using test::I;
using test::kLimit;
using test::R;
using test::S;
using test::X;

Tags parse_ok(std::string_view bytes) {
    auto r = parse_with_limit(bytes, kLimit);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
    return r.ok() ? *r : Tags{};
}

DxfError parse_err(std::string_view bytes, std::uint64_t limit = kLimit) {
    auto r = parse_with_limit(bytes, limit);
    EXPECT_FALSE(r.ok()) << "parsed " << (r.ok() ? r->size() : 0) << " groups";
    return r.ok() ? DxfError{} : r.error();
}

std::string crlf(std::string_view lf_text) {
    std::string out;
    for (const char c : lf_text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// ---- ASCII --------------------------------------------------------------------

const char* const kSmallAscii = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1032\n"
                                "  9\n$INSBASE\n 10\n0.0\n 20\n-12.5\n 30\n1e3\n"
                                "  0\nENDSEC\n  0\nEOF\n";

TEST(AsciiTokenizer, LfAndCrlfGiveTheSameGroups) {
    const Tags expected = {S(0, "SECTION"),  S(2, "HEADER"), S(9, "$ACADVER"), S(1, "AC1032"),
                           S(9, "$INSBASE"), R(10, 0.0),     R(20, -12.5),     R(30, 1000.0),
                           S(0, "ENDSEC"),   S(0, "EOF")};
    EXPECT_EQ(parse_ok(kSmallAscii), expected);
    EXPECT_EQ(parse_ok(crlf(kSmallAscii)), expected);
    // The last value line may lack its line feed.
    std::string no_final_lf = kSmallAscii;
    no_final_lf.pop_back();
    EXPECT_EQ(parse_ok(no_final_lf), expected);
}

TEST(AsciiTokenizer, ValuesByTheKindOfTheirCode) {
    const std::string text = "  1\n  Hello  \r\r\n"   // spaces kept, every trailing CR dropped
                             "  1\n\n"                // an empty string value
                             "999\n\t tab \n"         // a comment keeps its tabs and spaces
                             " 10\n 2.5 \n"           // reals are trimmed
                             " 40\nabc\n"             // an unreadable real is 0
                             " 40\ninf\n"             // a non-finite real is 0
                             " 40\n1e400\n"           // and so is one out of range
                             " 70\n3.7\n"             // integers truncate reals
                             " 70\nletters\n"         // and read letters as 0
                             " 70\n99999\n"           // no check against the 16-bit width
                             " 90\n -2147483649 \n"   // nor the 32-bit one
                             "160\n123456789012345\n" // 64-bit integers
                             "290\n1.0\n"             // a bool needs an integer text
                             "290\n2\n"
                             "290\n0\n"
                             "310\n 0a1B \n" // binary text is trimmed, case kept
                             "1071\n-1e30\n" // saturated
                             "  0\nEOF\n";
    const Tags expected = {S(1, "  Hello  "),
                           S(1, ""),
                           S(999, "\t tab "),
                           R(10, 2.5),
                           R(40, 0.0),
                           R(40, 0.0),
                           R(40, 0.0),
                           I(70, 3),
                           I(70, 0),
                           I(70, 99999),
                           I(90, -2147483649),
                           I(160, 123456789012345),
                           B(290, false),
                           B(290, true),
                           B(290, false),
                           X(310, "0a1B"),
                           I(1071, std::numeric_limits<std::int64_t>::min()),
                           S(0, "EOF")};
    EXPECT_EQ(parse_ok(text), expected);
}

// Numbers and codes in the forms files write are read while their line's end
// is looked for; every other form takes the general rules. Both readings
// must agree: each text is read bare (with LF and with CRLF) and followed by
// a tab, which only the general rules take (and trim).
TEST(AsciiTokenizer, NumbersReadAsTheyAreFoundAgreeWithTheGeneralRules) {
    struct Case {
        std::int32_t code;
        std::vector<const char*> texts;
    };
    const Case cases[] = {{10,
                           {"0", "-0.0", "1234.5678", "-.5", "5.", ".", "-", "123456789012345",
                            "12345678901234.5", "1234567890123456", "0.1000000000000001", "1.5e3",
                            "1.2.3", "--1", "+2.5", "000000000000000.5",
                            // digit runs around the eight bytes read at once
                            "7654321", "12345678", "123456789", "1234567.1234567", "1.12345678",
                            "12345678.1234567", "99999999.9999999", "0.00000001", "-12345678.5",
                            "00000000.00000009", "9.", "-.0", "1234567.", "0.1234567",
                            // the 17 digits other writers give every real, and exponents
                            "0.30000000000000004", "1234.5678901234567", "-8765.4321098765432",
                            "123456789012345678901234567890", "0.000000000000000000000000001",
                            "4.9406564584124654e-324", "2.2250738585072011e-308",
                            "1.7976931348623157e308", "1e400", "-1e-400", "1E+5", "-2.5E-3",
                            ".5e-3", "5.e2", "1e", "1e+", "1e5e5", "1.5e3x", "1.23456789012345678e-5"}},
                          {70, {"0", "-7", "+7", "3.7", "-", "7-"}},
                          {90, {"-2147483649"}},
                          {160,
                           {"12345678901234567", "123456789012345678", "-99999999999999999",
                            "9223372036854775807", "99999999999999999999"}}};
    for (const Case& c : cases) {
        for (const char* text : c.texts) {
            const std::string code = std::to_string(c.code);
            const std::string bare = code + "\n" + text + "\n  0\nEOF\n";
            const std::string general = code + "\n" + text + "\t\n  0\nEOF\n";
            const Tags expected = parse_ok(general);
            ASSERT_EQ(expected.size(), 2u) << text;
            const Tags read = parse_ok(bare);
            EXPECT_EQ(read, expected) << text;
            EXPECT_EQ(parse_ok(crlf(bare)), expected) << text;
            if (const auto* r = std::get_if<Value::Real>(&expected[0].value.v)) {
                const auto* got = std::get_if<Value::Real>(&read[0].value.v);
                ASSERT_NE(got, nullptr) << text;
                EXPECT_EQ(std::signbit(got->value), std::signbit(r->value)) << text;
            }
        }
    }
    // A few readings spelled out, so that both paths cannot be wrong alike.
    EXPECT_EQ(parse_ok(" 10\n-1234.5678\n 70\n-7\n  0\nEOF\n"),
              (Tags{R(10, -1234.5678), I(70, -7), S(0, "EOF")}));
    EXPECT_EQ(parse_ok(" 10\n1.5e3\n160\n12345678901234567\n  0\nEOF\n"),
              (Tags{R(10, 1500.0), I(160, 12345678901234567), S(0, "EOF")}));
    EXPECT_EQ(parse_ok(" 10\n0.30000000000000004\n 20\n-1.7976931348623157e308\n  0\nEOF\n"),
              (Tags{R(10, 0.1 + 0.2), R(20, -1.7976931348623157e308), S(0, "EOF")}));

    // Code lines: spaces around up to nine digits, a CR before the LF, and
    // the longer or odder forms that the general rules read.
    const char* const codes[] = {"10",         "  10", "10  ", "000000010",
                                 "0000000010", "+10",  "\t10", "10\r"};
    for (const char* code : codes) {
        const std::string text = std::string(code) + "\n1.5\n  0\nEOF\n";
        EXPECT_EQ(parse_ok(text), (Tags{R(10, 1.5), S(0, "EOF")})) << code;
    }
}

// Reals read exactly as the correctly rounded conversion reads them: the
// digits other writers give every real, cases that sit on or next to the
// half-way point between two doubles, exponents and subnormals. Each is read
// bare, with CRLF, with spaces around it and at the very end of the text
// without a line feed; the value must be the one std::from_chars gives.
TEST(AsciiTokenizer, RealsReadAsTheCorrectlyRoundedConversion) {
    const char* const texts[] = {
        "12.345678901234567", "-8765.4321098765432", "0.30000000000000004",
        "9007199254740993",     // 2^53 + 1: a tie, to the even 2^53
        "9007199254740993.0",   // the same with a point
        "9007199254740995",     // a tie to the even 2^53 + 4
        "900719925474099.35",   // digits just past 2^53 over a power of ten
        "4503599627370496.5",   // a tie at 2^52 + 0.5, to the even 2^52
        "4503599627370497.5",   // and to 2^52 + 2
        "1.0000000000000002",   // one unit above 1
        "0.99999999999999989",  // one unit below 1, where the spacing halves
        "1.00000000000000011",  // just above the half-way point after 1
        "1.0000000000000001110223024625156540", // longer than 19 digits
        "9999999999999999999",  "18446744073709551615", "18446744073709551616",
        "0.0000000000000000001", "123456789012345678.9", "1234567890123456789",
        "2.2250738585072011e-308", "4.9406564584124654e-324", "2.4703282292062328e-324", "1e-310",
        "1.7976931348623157e308", "179769313486231570000000000000000000000.0",
        "0.1", "1234.5678", "5.", ".5", "-.5", "-0.0", "00000000000000000000.5",
        "12345678.12345678", "1234567.", "0.12345678", "87654321.87654321",
        // The quotient of the digits one unit low and one unit high (17 and
        // 19 digits), values just past and just short of a power of two.
        "9493.012028926441", "960.5529063715511", "26.59038445741052378", "17442612.71789719421",
        "64.00000000000000611", "1.9999999999999999", "0.99999999999999994",
        "4503599627370495.5", "9007199254740991.0", "9007199254740992.5", // around 2^52 and 2^53
        "0.00000000000000000", "-0.00000000000000000", "000000000000000012.5",
        "0000123.45678901234567", "-0004503599627370497.5",
        "12345678901234567890", "1234567890.1234567890", // 20 digits
        "1.7976931348623158e308", // rounds down to the largest double, written in full below
        "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632"
        "766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090"
        "389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180"
        "919299881250404026184124858368.0",
        "2.2250738585072014e-308", "2.2250738585072009e-308"}; // the smallest normal, the largest subnormal
    for (const char* text : texts) {
        double want = 0.0;
        const std::string_view digits = text[0] == '-' ? std::string_view(text + 1) : text;
        const auto got = std::from_chars(digits.data(), digits.data() + digits.size(), want);
        ASSERT_EQ(got.ec, std::errc{}) << text;
        if (text[0] == '-') want = -want;
        const std::string line(text);
        for (const std::string& form : {" 10\n" + line + "\n  0\nEOF\n",
                                        crlf(" 10\n" + line + "\n  0\nEOF\n"),
                                        " 10\n  " + line + "  \n  0\nEOF\n", " 10\n" + line}) {
            const Tags read = parse_ok(form);
            ASSERT_FALSE(read.empty()) << text;
            const auto* r = std::get_if<Value::Real>(&read[0].value.v);
            ASSERT_NE(r, nullptr) << text;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(r->value), std::bit_cast<std::uint64_t>(want))
                << text << " read as " << r->value;
        }
    }
    // Texts that are no finite number read as 0.0, as every unreadable real does.
    const char* const zero[] = {"inf",   "-inf",   "infinity", "nan",  "NaN",  "nan(1)",
                                "1e400", "-1e400", "1e99999",  "--1",  "1e",   "0x10",
                                ".",     "-",      "1.2.3",    "1e5e5", "+-1", "12345678x"};
    for (const char* text : zero) {
        const Tags read = parse_ok(" 10\n" + std::string(text) + "\n  0\nEOF\n");
        ASSERT_EQ(read.size(), 2u) << text;
        EXPECT_EQ(read[0], R(10, 0.0)) << text;
    }
    // A sign of its own is read as the general rules read it.
    EXPECT_EQ(parse_ok(" 10\n+2.5\n  0\nEOF\n")[0], R(10, 2.5));
    EXPECT_EQ(parse_ok(" 10\n-1e-400\n  0\nEOF\n")[0], R(10, -0.0));
}

// Fractions of every length up to past 19 digits, each ended by what may
// follow a fraction: the line end, spaces, an exponent, the bytes just below
// and above the digits, a letter, a byte past ASCII, or the end of the file
// (at every distance from it). Each reads as the correctly rounded conversion
// of its whole text when that is a number, else as 0.0.
TEST(AsciiTokenizer, FractionsOfEveryLengthWhateverEndsThem) {
    const char* const ends[] = {"\n", "\r\n", "  \n", "e2\n", "E-3\r\n", "/\n",
                                ":\n", "x\n",  "\xC3\xA9\n", "5/\n", ""};
    for (const char* whole : {"0", "7", "-1234", "123456789"}) {
        for (std::size_t n = 0; n <= 24; ++n) {
            std::string fraction;
            for (std::size_t k = 0; k < n; ++k) fraction += static_cast<char>('1' + (k * 7 + n) % 9);
            const std::string number = std::string(whole) + "." + fraction;
            for (const char* end : ends) {
                std::string text = number + end;
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r' ||
                                         text.back() == ' '))
                    text.pop_back();
                const bool negative = text[0] == '-';
                double want = 0.0;
                const char* const first = text.data() + (negative ? 1 : 0);
                const char* const last = text.data() + text.size();
                const auto got = std::from_chars(first, last, want);
                if (got.ptr != last || got.ec != std::errc{}) want = 0.0;
                else if (negative) want = -want;
                const Tags read = parse_ok(" 10\n" + number + end);
                ASSERT_EQ(read.size(), 1u) << text;
                const auto* r = std::get_if<Value::Real>(&read[0].value.v);
                ASSERT_NE(r, nullptr) << text;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(r->value), std::bit_cast<std::uint64_t>(want))
                    << text << " read as " << r->value;
            }
        }
    }
}

// A seeded stream of random 64-bit words, the same on every run.
struct Xorshift {
    std::uint64_t state;
    std::uint64_t operator()() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

// Every text as the value of its own group of one file, read once: each
// real must be the double std::from_chars reads from its text.
void expect_reals_as_from_chars(const std::vector<std::string>& texts) {
    std::string file;
    for (const std::string& t : texts) file += " 10\n" + t + "\n";
    file += "  0\nEOF\n";
    const Tags read = parse_ok(file);
    ASSERT_EQ(read.size(), texts.size() + 1);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& t = texts[i];
        const bool negative = t[0] == '-';
        double want = 0.0;
        const auto got = std::from_chars(t.data() + (negative ? 1 : 0), t.data() + t.size(), want);
        ASSERT_EQ(got.ec, std::errc{}) << t;
        if (negative) want = -want;
        const auto* r = std::get_if<Value::Real>(&read[i].value.v);
        ASSERT_NE(r, nullptr) << t;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(r->value), std::bit_cast<std::uint64_t>(want))
            << t << " read as " << r->value;
    }
}

// Many random decimals of 16 to 19 digits with the point anywhere, and
// decimals cut from the exact half-way points between neighbouring doubles
// (the hardest to round), all in one file: each real must be the double
// std::from_chars reads from its text.
TEST(AsciiTokenizer, LongDecimalsMatchTheCorrectlyRoundedConversion) {
    Xorshift next{0x9E3779B97F4A7C15ull};
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i) {
        const unsigned count = 16 + static_cast<unsigned>(next() % 4);
        std::string digits = std::to_string(next() % 10000000000000000000ull);
        digits.resize(std::min<std::size_t>(digits.size(), count));
        const std::size_t point = next() % (digits.size() + 1);
        digits.insert(point, ".");
        texts.push_back((next() & 1) ? "-" + digits : digits);
    }
    for (int i = 0; i < 20000; ++i) {
        // The exact decimal of a double plus half a unit, cut to 16-19
        // significant digits (on the half-way point or below it), and the cut
        // with one more in its last place (above it).
        const double x = std::ldexp(static_cast<double>(next() >> 11), -static_cast<int>(next() % 60));
        const double up = std::nextafter(x, std::numeric_limits<double>::infinity());
        // The point half-way, x plus half a unit (a power of two, exact), as
        // the sum of the two exact decimals: 61 places spell each out in full.
        const auto fixed = [](double v) {
            char buf[400];
            return std::string(buf, std::to_chars(buf, buf + sizeof buf, v,
                                                  std::chars_format::fixed, 61)
                                        .ptr);
        };
        std::string text = fixed(x);
        std::string half = fixed((up - x) / 2);
        half.insert(0, text.size() - half.size(), '0');
        int carry = 0;
        for (std::size_t k = text.size(); k-- > 0;) {
            if (text[k] == '.') continue;
            const int d = (text[k] - '0') + (half[k] - '0') + carry;
            text[k] = static_cast<char>('0' + d % 10);
            carry = d / 10;
        }
        if (carry) text.insert(0, "1");
        const std::size_t first = text.find_first_not_of("0.");
        if (first == std::string::npos) continue;
        std::size_t keep = 16 + static_cast<std::size_t>(next() % 4), at = first;
        for (; at < text.size() && keep > 0; ++at)
            if (text[at] != '.') --keep;
        text.resize(at);
        texts.push_back(text);
        // One in the last place more: past the half-way point when the cut
        // fell short of it.
        std::size_t k = text.size();
        while (k-- > 0 && (text[k] == '9' || text[k] == '.'))
            if (text[k] == '9') text[k] = '0';
        if (k == std::string::npos) text.insert(0, "1");
        else ++text[k];
        texts.push_back(text);
    }
    expect_reals_as_from_chars(texts);
}

// The digits of a double as other programs write every real, 17 significant
// ones in positional form, for random doubles of every size from 1e-6 to
// 1e15 (also as the shortest digits that read back, and as printf's %.17g
// writes them, with an exponent for the smallest); and the doubles at and
// next to powers of two, where the spacing of doubles halves below, written
// with 17 to 19 digits and with one more and one less in the last place.
TEST(AsciiTokenizer, SeventeenDigitRealsMatchTheCorrectlyRoundedConversion) {
    Xorshift next{0x2545F4914F6CDD1Dull};
    const auto write = [](double v, std::chars_format format, int precision) {
        char buf[400];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, format, precision).ptr);
    };
    // `digits` with the decimal point after `whole` of them (zeros filled in
    // on either side when that is outside them).
    const auto positional = [](std::string digits, int whole) {
        if (whole <= 0) return "0." + std::string(static_cast<std::size_t>(-whole), '0') + digits;
        if (static_cast<std::size_t>(whole) >= digits.size())
            return digits + std::string(static_cast<std::size_t>(whole) - digits.size(), '0') +
                   ".0";
        digits.insert(static_cast<std::size_t>(whole), ".");
        return digits;
    };
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i) {
        const double unit = static_cast<double>(next() >> 11) * 0x1p-53;
        double x = unit * std::pow(10.0, static_cast<int>(next() % 22) - 6);
        if (next() & 1) x = -x;
        const std::string g = write(x, std::chars_format::general, 17);
        texts.push_back(g);
        char buf[400];
        texts.emplace_back(buf,
                           std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed).ptr);
        // The 17 digits in positional form whatever the size.
        const std::string sci = write(std::fabs(x), std::chars_format::scientific, 16);
        const std::size_t e = sci.find('e');
        const std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);
        texts.push_back((x < 0 ? "-" : "") + positional(digits, std::stoi(sci.substr(e + 1)) + 1));
    }
    for (int power = -12; power <= 62; ++power) {
        const double two = std::ldexp(1.0, power);
        for (const double x : {std::nextafter(two, 0.0), two, std::nextafter(two, 4 * two)}) {
            for (int count = 17; count <= 19; ++count) {
                const std::string sci = write(x, std::chars_format::scientific, count - 1);
                const std::size_t e = sci.find('e');
                const int whole = std::stoi(sci.substr(e + 1)) + 1;
                std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);
                texts.push_back(positional(digits, whole));
                std::string up = digits, down = digits;
                std::size_t k = up.size();
                while (k-- > 0 && up[k] == '9') up[k] = '0';
                if (k != std::string::npos) ++up[k];
                texts.push_back(positional(up, whole));
                k = down.size();
                while (k-- > 0 && down[k] == '0') down[k] = '9';
                if (k != std::string::npos) --down[k];
                texts.push_back(positional(down, whole));
            }
        }
    }
    expect_reals_as_from_chars(texts);
}

// Texts without a backslash whose line ends within a few words are copied as
// their line end is looked for; the rest go through the escape rules. Each
// text is read after a text and after a real (so that the value it is read
// into holds a text or not), with LF and with CRLF line ends, at lengths
// around the eight-byte steps of the search.
TEST(AsciiTokenizer, TextsReadAsTheyAreFoundAgreeWithTheEscapeRules) {
    struct Case {
        std::string line;
        std::string text;
    };
    std::vector<Case> cases = {
        {"", ""},
        {"Hello\r\r", "Hello"},               // every CR before the line feed dropped
        {"x\ry", "x\ry"},                     // a CR inside stays
        {"ab\\U+0041cd", "abAcd"},            // an escape in the first word
        {"1234567\\U+0042", "1234567B"},      // and in the second
        {"a\\b", "a\\b"},                     // a backslash that escapes nothing
        {std::string(30, 'w') + "\\U+0043", std::string(30, 'w') + "C"},
        {std::string(40, 'v') + "\\U+0044", std::string(40, 'v') + "D"},
    };
    for (const std::size_t n : {1, 6, 7, 8, 9, 15, 16, 23, 30, 31, 32, 33, 40}) {
        const std::string line(n, static_cast<char>('a' + n % 26));
        cases.push_back({line, line});
    }
    for (const Case& c : cases) {
        for (const char* before : {"  1\nfirst\n", " 10\n1.5\n"}) {
            const std::string text = std::string(before) + "  1\n" + c.line + "\n  0\nEOF\n";
            for (const std::string& form : {text, crlf(text)}) {
                const Tags read = parse_ok(form);
                ASSERT_EQ(read.size(), 3u) << c.line;
                EXPECT_EQ(read[1], S(1, c.text)) << c.line;
            }
        }
    }
    // A backslash just after a line feed, in the same eight bytes, belongs
    // to the next line.
    EXPECT_EQ(parse_ok("  1\nab\n  1\n\\U+0041x\n  0\nEOF\n"),
              (Tags{S(1, "ab"), S(1, "Ax"), S(0, "EOF")}));
}

TEST(AsciiTokenizer, CodeLinesTrimmedSignedAndBlankOnesSkipped) {
    const std::string text = "\n\n 10 \n1.5\n+20\n2.5\n\r\n  \n-1\nname\n1005\nABC\n  0\nEOF\n";
    const Tags expected = {R(10, 1.5), R(20, 2.5), S(-1, "name"), S(1005, "ABC"), S(0, "EOF")};
    EXPECT_EQ(parse_ok(text), expected);
}

TEST(AsciiTokenizer, Utf8TextPassesUnchanged) {
    const Tags tags = parse_ok("  1\n\xC3\x9C"
                               "ber \xE2\x88\x85\n  0\nEOF\n");
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].str(), "\xC3\x9C"
                             "ber \xE2\x88\x85");
}

TEST(AsciiTokenizer, BadCodesNameTheirLine) {
    const std::string sixty(60, '7');
    struct Case {
        std::string text;
        std::uint64_t line;
        std::string shown;
    };
    const Case cases[] = {
        {"1e1\nx\n", 1, "1e1"},
        {"  0\nSECTION\n10.0\n1\n", 3, "10.0"},
        {"4294967296\nx\n", 1, "4294967296"},
        {"2147483648\nx\n", 1, "2147483648"},
        {"-2147483649\nx\n", 1, "-2147483649"},
        {"0x10\nx\n", 1, "0x10"},
        {"+-1\nx\n", 1, "+-1"},
        {"\n\n\r\n  abc  \r\nx\n", 4, "abc"},
        // A value line missing: the next code is taken as a value and the
        // following value as a code.
        {"  0\r\nSECTION\r\n  2\r\n  0\r\nENDSEC\r\n", 5, "ENDSEC"},
        {sixty + "x\nv\n", 1, sixty.substr(0, 40)},
        // Forty characters, not forty bytes.
        {std::string(45, 'a') + "\xC3\xA9\n", 1, std::string(40, 'a')},
        {std::string(39, '1') + "\xC3\xA9\xC3\xA9\nv\n", 1, std::string(39, '1') + "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        const DxfError e = parse_err(c.text);
        EXPECT_EQ(e, (DxfError{DxfError::BadCode{c.line, c.shown}})) << c.text;
    }
    EXPECT_EQ(parse_err(sixty + "\nv\n").text(),
              "line 1: bad group code `" + sixty.substr(0, 40) + "`");
}

TEST(AsciiTokenizer, EmptyAndTruncatedInput) {
    const DxfError not_dxf{DxfError::NotDxf{}};
    const DxfError eof{DxfError::UnexpectedEof{}};
    EXPECT_EQ(parse_err(""), not_dxf);
    EXPECT_EQ(parse_err("\n\n \r\n\t\n"), not_dxf);
    EXPECT_EQ(parse_err("  0\nSECTION\n  2\n"), eof);
    EXPECT_EQ(parse_err("  0\r\nSECTION\r\n  2"), eof);
    EXPECT_EQ(parse_err("  0"), eof);
}

TEST(AsciiTokenizer, StopsAtEofAndReadsToTheEndWithoutIt) {
    EXPECT_EQ(parse_ok("  0\nEOF\nnot a code\n\x01\x02"), Tags{S(0, "EOF")});
    // The name is read trimmed, as every record name is: blanks around EOF
    // still end the file, and nothing after it is read. Another letter case
    // is another name.
    EXPECT_EQ(parse_ok("  0\nEOF \n  0\nX\n"), Tags{S(0, "EOF ")});
    EXPECT_EQ(parse_ok("  0\n\tEOF\r\n 10\n1.0\n"), Tags{S(0, "\tEOF")});
    EXPECT_EQ(parse_ok("  0\neof\n 10\n1.0\n"), (Tags{S(0, "eof"), R(10, 1.0)}));
    // EOF under another code is a plain value.
    EXPECT_EQ(parse_ok("  1\nEOF\n  0\nX\n"), (Tags{S(1, "EOF"), S(0, "X")}));
}

std::string ascii_of_lines(size_t lines) {
    std::string text;
    for (size_t i = 0; i < lines; ++i) text += i % 2 == 0 ? "  1\n" : "v\n";
    return text;
}

TEST(AsciiTokenizer, GroupLimitCountsLineFeedsFirst) {
    constexpr std::uint64_t n = 5;
    EXPECT_EQ(parse_with_limit(ascii_of_lines(2 * n), n)->size(), n);
    const DxfError too_large{DxfError::TooLarge{n + 1, n}};
    EXPECT_EQ(parse_err(ascii_of_lines(2 * n + 1), n), too_large);
    EXPECT_EQ(parse_err(ascii_of_lines(2 * n + 2), n), too_large);
    // The estimate comes before any line is read: a bad code line is never reached.
    EXPECT_EQ(parse_err("bad\n" + ascii_of_lines(2 * n + 1), n).text(),
              "drawing too large: 6 DXF group codes, more than the 5 Zendral reads");
    // Blank lines count in the estimate although they hold no group.
    EXPECT_EQ(parse_err(std::string(20, '\n') + "  0\nEOF\n", n),
              (DxfError{DxfError::TooLarge{11, n}}));
    // A file too small to hold more groups than the limit (a group takes
    // three bytes at the least) is read without the estimate, however many
    // of its lines are blank.
    EXPECT_EQ(parse_with_limit(std::string(7, '\n') + "0\nEOF\n", 4)->size(), 1u);
    // Files long enough that the line feeds are counted in runs of bytes:
    // the limit holds to the group, and a run of nothing but line feeds
    // counts every one of them.
    constexpr std::uint64_t many = 1000;
    EXPECT_EQ(parse_with_limit(ascii_of_lines(2 * many), many)->size(), many);
    EXPECT_EQ(parse_err(ascii_of_lines(2 * many + 1), many),
              (DxfError{DxfError::TooLarge{many + 1, many}}));
    EXPECT_EQ(parse_err(std::string(3 * 255 + 7, '\n') + "  0\nEOF\n", 100),
              (DxfError{DxfError::TooLarge{387, 100}}));
}

// A file whose line feeds are counted before it is read is checked for UTF-8
// in the same pass, a piece of 64 KiB at a time. A character across the
// boundary of two pieces is still UTF-8, so the file is not decoded by the
// code page its header names; bytes that are not UTF-8 there still make it
// decoded.
TEST(AsciiTokenizer, CountedFileIsCheckedWholeAcrossItsPieces) {
    constexpr std::size_t kPiece = 64 * 1024;
    // A header naming windows-1251, groups of code 1 filling the bytes up to
    // `at`, then one whose value puts `value` there, then EOF.
    const auto file_with = [](std::size_t at, std::string_view value) {
        std::string text = "  0\nSECTION\n  2\nHEADER\n  9\n$DWGCODEPAGE\n  3\nANSI_1251\n"
                           "  0\nENDSEC\n";
        while (text.size() + 200 < at) text += "  1\n" + std::string(96, 'x') + "\n";
        text += "  1\n";
        text += std::string(at - text.size(), 'y');
        text += value;
        text += "\n  0\nEOF\n";
        return text;
    };
    struct Case {
        std::size_t at;
        std::string value;
        std::string read; // the end of the value as read
    };
    const Case cases[] = {
        {kPiece - 1, "\xC3\xA9", "\xC3\xA9"},                 // split after its first byte
        {kPiece - 2, "\xE2\x82\xAC", "\xE2\x82\xAC"},         // split after two
        {kPiece - 1, "\xF0\x9F\x93\x90", "\xF0\x9F\x93\x90"}, // four bytes split after one
        {kPiece, "\xC3\xA9", "\xC3\xA9"},                     // starting the second piece
        // A byte of windows-1251 (short i): the file is not UTF-8.
        {kPiece - 1, "\xE9", "\xD0\xB9"},
        // More continuation bytes than any character has, across the cut.
        {kPiece - 2, "\xC3\xA9\xA9\xA9\xA9", "\xD0\x93\xC2\xA9\xC2\xA9\xC2\xA9\xC2\xA9"},
    };
    for (const Case& c : cases) {
        const std::string file = file_with(c.at, c.value);
        // A limit the file stays within, but below half its bytes, so that
        // its line feeds are counted before it is read.
        const std::uint64_t limit = file.size() / 4;
        const auto r = parse_with_limit(file, limit);
        ASSERT_TRUE(r.ok()) << c.at << ": " << r.error().text();
        ASSERT_GE(r->size(), 2u);
        const std::string got = (*r)[r->size() - 2].str();
        ASSERT_GE(got.size(), c.read.size());
        EXPECT_EQ(got.substr(got.size() - c.read.size()), c.read) << c.at;
        EXPECT_EQ(got.substr(0, 3), "yyy") << c.at;
    }
}

TEST(AsciiTokenizer, GroupLimitWhileReadingText) {
    // Given text directly there is no estimate; the count stops the read.
    EXPECT_EQ(parse_ascii_with_limit(ascii_of_lines(8), 3).error(),
              (DxfError{DxfError::TooLarge{4, 3}}));
    EXPECT_EQ(parse_ascii_with_limit(ascii_of_lines(6), 3)->size(), 3u);
    EXPECT_EQ(parse_ascii_with_limit(ascii_of_lines(6), 0).error(),
              (DxfError{DxfError::TooLarge{1, 0}}));
}

TEST(AsciiTokenizer, EveryPrefixOfAFileFailsCleanlyOrReads) {
    const std::string full = crlf(kSmallAscii);
    for (size_t n = 0; n <= full.size(); ++n) {
        const auto r = parse_with_limit(std::string_view(full).substr(0, n), kLimit);
        if (!r.ok()) {
            const auto& v = r.error().v;
            EXPECT_TRUE(std::holds_alternative<DxfError::NotDxf>(v) ||
                        std::holds_alternative<DxfError::UnexpectedEof>(v))
                << n << ": " << r.error().text();
        }
    }
}

// ---- Binary -------------------------------------------------------------------

std::string bytes_of(std::initializer_list<int> list) {
    std::string out;
    for (const int b : list) out += static_cast<char>(b);
    return out;
}

TEST(BinaryTokenizer, ValuesByTheKindOfTheirCode) {
    BinaryBytes b;
    b.sentinel().str(0, "SECTION").str(2, "HEADER");
    b.real(10, -566.1685822008872);
    b.code(70).le(0xFFFE, 2);     // -2
    b.code(90).le(0x80000000, 4); // -2147483648
    b.code(160).le(0x0102030405060708, 8);
    b.code(290).le(7, 1); // any non-zero byte is true
    b.code(291).le(0, 1);
    b.code(310).le(3, 1).raw(bytes_of({0x0a, 0xff, 0x00}));
    b.code(1004).le(0, 1);
    b.code(255).code(1000).raw("via escape").raw(bytes_of({0})); // the 255 escape word
    b.code(0xFFFF).raw("negative").raw(bytes_of({0}));           // code word -1
    b.str(1, "").str(0, "ENDSEC").str(0, "EOF");
    b.raw("anything after EOF is not read");

    const Tags expected = {S(0, "SECTION"), S(2, "HEADER"),        R(10, -566.1685822008872),
                           I(70, -2),       I(90, -2147483648LL),  I(160, 0x0102030405060708),
                           B(290, true),    B(291, false),         X(310, "0AFF00"),
                           X(1004, ""),     S(1000, "via escape"), S(-1, "negative"),
                           S(1, ""),        S(0, "ENDSEC"),        S(0, "EOF")};
    EXPECT_EQ(parse_ok(b.bytes), expected);
}

TEST(BinaryTokenizer, RealsAreKeptAsRead) {
    BinaryBytes b;
    b.sentinel().real(40, std::numeric_limits<double>::infinity()).real(41, -0.0);
    const Tags tags = parse_ok(b.bytes);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_TRUE(std::isinf(std::get<Value::Real>(tags[0].value.v).value));
    EXPECT_TRUE(std::signbit(std::get<Value::Real>(tags[1].value.v).value));
    EXPECT_EQ(tags[0].f64(), 0.0);
}

TEST(BinaryTokenizer, ReadsToTheEndWithoutEof) {
    BinaryBytes b;
    b.sentinel().str(0, "SECTION").code(70).le(5, 2);
    EXPECT_EQ(parse_ok(b.bytes), (Tags{S(0, "SECTION"), I(70, 5)}));
}

TEST(BinaryTokenizer, TruncatedAndEmptyInput) {
    const DxfError not_dxf{DxfError::NotDxf{}};
    const DxfError eof{DxfError::UnexpectedEof{}};
    const auto with_sentinel = [](const BinaryBytes& body) {
        BinaryBytes b;
        b.sentinel().raw(body.bytes);
        return b.bytes;
    };
    EXPECT_EQ(parse_err(BinaryBytes{}.sentinel().bytes), not_dxf);
    EXPECT_EQ(parse_err(with_sentinel(BinaryBytes{}.raw("\x01"))), eof);
    struct Case {
        const char* what;
        BinaryBytes body;
    };
    const Case cases[] = {
        {"string without its zero byte", BinaryBytes{}.code(1).raw("abc")},
        {"real of 7 bytes", BinaryBytes{}.code(10).le(0, 7)},
        {"int16 of 1 byte", BinaryBytes{}.str(1, "x").code(70).le(0, 1)},
        {"int32 of 3 bytes", BinaryBytes{}.code(90).le(0, 3)},
        {"int64 of 7 bytes", BinaryBytes{}.code(160).le(0, 7)},
        {"bool without its byte", BinaryBytes{}.str(1, "x").code(290)},
        {"binary without its length", BinaryBytes{}.str(1, "x").code(310)},
        {"binary shorter than its length", BinaryBytes{}.code(310).le(4, 1).le(0, 3)},
        {"escape word without its code", BinaryBytes{}.code(255).le(0, 1)},
        {"escape word and code without value", BinaryBytes{}.code(255).code(1000)},
        {"one stray byte after a group", BinaryBytes{}.str(1, "x").raw("\x01")},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_err(with_sentinel(c.body)), eof) << c.what;
    // Without the full sentinel the bytes are read as ASCII text.
    const std::string partial(reinterpret_cast<const char*>(kBinarySentinel.data()), 21);
    EXPECT_EQ(parse_err(partial), (DxfError{DxfError::BadCode{1, "AutoCAD Binary DXF"}}));
}

TEST(BinaryTokenizer, GroupLimit) {
    BinaryBytes b;
    b.sentinel().str(1, "a").str(1, "b").str(1, "c");
    EXPECT_EQ(parse_with_limit(b.bytes, 3)->size(), 3u);
    EXPECT_EQ(parse_err(b.bytes, 2), (DxfError{DxfError::TooLarge{3, 2}}));
}

TEST(BinaryTokenizer, EveryPrefixOfAFileFailsCleanlyOrReads) {
    const std::string full =
        test::read_file((zendral_test::data_dir() / "r12_binary_cut.dxf").string());
    ASSERT_FALSE(full.empty());
    for (size_t n = kBinarySentinel.size(); n < full.size(); ++n) {
        const auto r = parse_with_limit(std::string_view(full).substr(0, n), kLimit);
        if (!r.ok()) {
            const auto& v = r.error().v;
            EXPECT_TRUE(std::holds_alternative<DxfError::NotDxf>(v) ||
                        std::holds_alternative<DxfError::UnexpectedEof>(v))
                << n << ": " << r.error().text();
        }
    }
}

// A release-12 binary file writes its group codes as single bytes. The
// fixture is cut from a real file: the start of its header, one attribute
// definition with extended data (codes 1001 and 1070 behind the 255 escape),
// and the closing groups.
TEST(BinaryTokenizer, ReleaseTwelveByteCodes) {
    const Tags tags =
        parse_ok(test::read_file((zendral_test::data_dir() / "r12_binary_cut.dxf").string()));
    const Tags expected = {S(0, "SECTION"),
                           S(2, "HEADER"),
                           S(9, "$ACADVER"),
                           S(1, "AC1009"),
                           S(9, "$INSBASE"),
                           R(10, 0.0),
                           R(20, 0.0),
                           R(30, 0.0),
                           S(9, "$EXTMIN"),
                           R(10, 0.0),
                           R(20, -566.1685822008872),
                           R(30, -5.091688756873282),
                           S(0, "ENDSEC"),
                           S(0, "SECTION"),
                           S(2, "BLOCKS"),
                           S(0, "ATTDEF"),
                           S(5, "6F8"),
                           S(8, "0"),
                           R(10, 0.0),
                           R(20, 0.0),
                           R(30, 0.0),
                           R(40, 5.0),
                           S(1, "1"),
                           S(3, "Enter number:"),
                           S(2, "ATTINFO"),
                           I(70, 0),
                           S(1001, "AcDbAttr"),
                           I(1070, 0),
                           I(1070, 1),
                           S(0, "ENDSEC"),
                           S(0, "EOF")};
    EXPECT_EQ(tags, expected);
}

// ---- Code pages and escapes on the way in ------------------------------------

const char* const kDaCyrillic = "\xD0\x94\xD0\xB0"; // the bytes C4 E0 in windows-1251

TEST(TokenizerText, AsciiFileOfALegacyCodePage) {
    // C4 E0 is not UTF-8, so the header's code page decides.
    const std::string file = "  0\nSECTION\n  2\nHEADER\n  9\n$DWGCODEPAGE\n  3\nANSI_1251\n"
                             "  0\nENDSEC\n  1\n\xC4\xE0 \\U+00E9\n  0\nEOF\n";
    const Tags tags = parse_ok(file);
    ASSERT_EQ(tags.size(), 7u);
    EXPECT_EQ(tags[5], S(1, std::string(kDaCyrillic) + " \xC3\xA9"));
    // A valid UTF-8 file is UTF-8 whatever its header names.
    const Tags utf8 = parse_ok("  9\n$DWGCODEPAGE\n  3\nANSI_1251\n  1\n\xC3\xA9\n  0\nEOF\n");
    ASSERT_EQ(utf8.size(), 4u);
    EXPECT_EQ(utf8[2], S(1, "\xC3\xA9"));
}

TEST(TokenizerText, AsciiEscapesOnlyInStrings) {
    const Tags tags = parse_ok("  1\n\\U+D83D\\U+DE00 \\U+12\n310\n\\U+0041\n  0\nEOF\n");
    EXPECT_EQ(tags[0], S(1, "\xF0\x9F\x98\x80 \\U+12"));
    EXPECT_EQ(tags[1], X(310, "\\U+0041"));
}

TEST(TokenizerText, BinaryStringsFollowAcadverAndCodePage) {
    const auto file = [](const char* acadver) {
        BinaryBytes b;
        b.sentinel().str(0, "SECTION").str(2, "HEADER");
        b.str(9, "$ACADVER").str(1, acadver);
        b.str(9, "$DWGCODEPAGE").code(70).le(1, 2).str(3, "ANSI_1251");
        b.str(1, "\xC4\xE0").str(1, "\\U+00E9").str(0, "EOF");
        return b.bytes;
    };
    const Tags old = parse_ok(file("AC1018"));
    ASSERT_EQ(old.size(), 10u);
    EXPECT_EQ(old[7], S(1, kDaCyrillic));
    EXPECT_EQ(old[8], S(1, "\xC3\xA9"));
    // From release 2007 on strings are UTF-8; these bytes are not, and read as windows-1252.
    const Tags modern = parse_ok(file("AC1021"));
    ASSERT_EQ(modern.size(), 10u);
    EXPECT_EQ(modern[7], S(1, "\xC3\x84\xC3\xA0"));
}

// ---- Sections and records -----------------------------------------------------

TEST(Sections, CutAtSectionAndEndsec) {
    const Tags tags = {S(999, "outside"), S(0, "SECTION"),    S(2, "HEADER"),  S(9, "$X"),
                       I(70, 1),          S(0, "ENDSEC"),     S(5, "between"), S(0, "SECTION"),
                       S(2, "ENTITIES"),  S(0, "LINE"),       S(0, "SECTION"), S(0, "ENDSEC"),
                       S(0, "SECTION"),   S(1, "not a name"), S(0, "POINT"),   S(0, "EOF")};
    const std::vector<Section> expected = {
        {"HEADER", {S(9, "$X"), I(70, 1)}},
        // Sections do not nest: the inner SECTION is a body group.
        {"ENTITIES", {S(0, "LINE"), S(0, "SECTION")}},
        // No name group: the name is empty and the group after the opening
        // one is still left out of the body; without ENDSEC it runs to the end.
        {"", {S(0, "POINT"), S(0, "EOF")}},
    };
    EXPECT_EQ(sections(tags), expected);
}

TEST(Sections, EdgeForms) {
    EXPECT_EQ(sections({S(0, "SECTION"), S(0, "ENDSEC")}), (std::vector<Section>{{"", {}}}));
    EXPECT_EQ(sections({S(0, "SECTION")}), (std::vector<Section>{{"", {}}}));
    // Comparisons are exact.
    EXPECT_TRUE(sections({S(0, "section"), S(2, "X"), S(0, " SECTION")}).empty());
    EXPECT_EQ(sections({S(0, "SECTION"), S(2, "A"), S(0, "ENDSEC "), S(0, "ENDSEC")}),
              (std::vector<Section>{{"A", {S(0, "ENDSEC ")}}}));
    EXPECT_TRUE(sections({}).empty());
}

TEST(Records, StartAtEveryCodeZero) {
    const Tags body = {S(5, "dropped"), S(0, "LINE"),   S(8, "0"), R(10, 1.0),
                       S(0, "POINT"),   S(0, "CIRCLE"), R(40, 2.0)};
    const std::vector<Section> expected = {
        {"LINE", {S(8, "0"), R(10, 1.0)}}, {"POINT", {}}, {"CIRCLE", {R(40, 2.0)}}};
    EXPECT_EQ(records(body), expected);
    EXPECT_TRUE(records({S(5, "only")}).empty());
}

// ---- Real files ---------------------------------------------------------------

const char* const kCorpus = "/work/shared/corpus";

// Every DXF file of the shared corpus reads, ends with 0/EOF and has the five
// sections; its $ACADVER names the release in the file name.
TEST(Corpus, EveryFileReads) {
    namespace fs = std::filesystem;
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(kCorpus)) {
        const std::string path = entry.path().string();
        if (entry.path().extension() != ".dxf") continue;
        ++files;
        const auto r = parse_with_limit(test::read_file(path), kLimit);
        ASSERT_TRUE(r.ok()) << path << ": " << r.error().text();
        ASSERT_FALSE(r->empty());
        EXPECT_EQ(r->back(), S(0, "EOF")) << path;
        std::vector<std::string> names;
        for (const auto& s : sections(*r)) names.push_back(s.name);
        for (const char* name : {"HEADER", "TABLES", "BLOCKS", "ENTITIES"})
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
                << path << " lacks " << name;
        const auto acadver = std::find(r->begin(), r->end(), S(9, "$ACADVER"));
        ASSERT_TRUE(acadver != r->end() && acadver + 1 != r->end()) << path;
        EXPECT_EQ(acadver[1].code, 1) << path;
        EXPECT_NE(path.find("sample_" + acadver[1].str() + "_"), std::string::npos) << path;
    }
    EXPECT_GT(files, 0u);
}

} // namespace
