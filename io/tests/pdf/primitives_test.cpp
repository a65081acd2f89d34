// The shared PDF writers: number form, colours, string tokens, streams and
// reference lists.
#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/primitives.hpp"
#include "../pdf_test_util.hpp"

namespace zendral_io::pdf {
namespace {

// Checks the byte-level writers against three kinds of evidence: literal expected text, an
// independent number formatter, and zlib inflating what was deflated. Number tests compare num and
// num_to with reference_num, which applies the rounding rule through std::to_chars. Stream tests
// take a body apart the way a PDF reader does: they read the number after /Length, cut out that
// many bytes after the stream keyword, and pass them to pdf_prim_inflate. Random seeds are fixed,
// and no state passes from one test to the next.
std::string num_text(double v) {
    std::string out;
    num(out, v);
    return out;
}

// The data of a zlib-wrapped buffer; the test fails when it does not inflate.
std::string pdf_prim_inflate(const std::string& packed, std::size_t expected_size) {
    auto [rc, out] = test::inflate_zlib(packed, expected_size + 16);
    EXPECT_EQ(rc, Z_OK);
    return out;
}

// Values are rounded to three decimals and lose their trailing zeros: 841.8897637795 becomes
// 841.890 and then 841.89. A small negative such as -0.0001 must lose its sign as well, magnitudes
// stop at 10000000, and NaN and both infinities are written as 0.
TEST(PdfPrimitives, NumberForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12.5, "12.5"},
        {3.0, "3"},
        {0.0004, "0"},
        {-0.0001, "0"},
        {-0.0, "0"},
        {-0.25, "-0.25"},
        {841.8897637795, "841.89"},
        {2.8346, "2.835"},
        {0.0005, "0.001"}, // 0.0005 lies just above the half in binary
        {25000000.0, "10000000"},
        {1e9, "10000000"},
        {-1e9, "-10000000"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {-std::numeric_limits<double>::infinity(), "0"},
        {100.0, "100"},
        {1234567.891, "1234567.891"},
    };
    for (const auto& c : cases) EXPECT_EQ(num_text(c.value), c.text) << c.value;
}

// The general conversion the number form is defined by: three decimals,
// correctly rounded from the value's exact binary expansion, trailing zeros
// and point dropped, "-0" written "0".
std::string reference_num(double v) {
    // This must come before the clamp. Clamped first, infinity would turn into 10000000 instead of
    // the expected 0, and std::clamp gives no promise for NaN.
    if (!std::isfinite(v)) v = 0.0;
    v = std::clamp(v, -kMaxNumber, kMaxNumber);
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    EXPECT_EQ(ec, std::errc{});
    while (end > buf && end[-1] == '0') --end;
    // Zeros go first, so the point is dropped only when no decimal is left: 100.000 shrinks to
    // "100." and then to 100. The zeros before the point stay because the loop stops at the point.
    if (end > buf && end[-1] == '.') --end;
    std::string text(buf, end);
    return text == "-0" ? "0" : text;
}

TEST(PdfPrimitives, NumberFormEqualsTheGeneralConversion) {
    std::vector<double> values;
    // Halves of a thousandth and their neighbours, where rounding is decided
    // by the last bits of the value.
    for (double base : {0.0, 1.0, 12.0, 841.0, 99999.0, 1234567.0, 9999999.0}) {
        // Steps of 37 end exactly on 999, so the largest base also gives 9999999.9995, where
        // rounding up carries into an eighth digit.
        for (int k = 0; k < 1000; k += 37) {
            const double tie = base + (k + 0.5) / 1000.0;
            // A tie is rarely exact in binary, so the value is tried together with the doubles
            // just below and just above it to cover both rounding directions.
            for (double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)}) {
                values.push_back(v);
                values.push_back(-v);
            }
        }
    }
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        // The exponent goes up to 7.2, about 15.8 million, so some values can pass the limit and
        // meet the clamp; at the low end, 0.00001, they round to 0.
        const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-5, 7.2)(random));
        values.push_back(std::uniform_real_distribution<double>(-1, 1)(random) * magnitude);
    }
    for (double v : values) ASSERT_EQ(num_text(v), reference_num(v)) << std::hexfloat << v;
}

TEST(PdfPrimitives, NumberIntoABufferEndsWhereItsTextDoes) {
    // The widest values, ties, small values of either sign and the
    // clamped ones; past the end the buffer is as it was.
    const double values[] = {-9999999.999, 9999999.9995, -1e300, 1e300, -0.0006, -0.0004,
                             0.0005,       0.0015,       -2.5,   841.8897637795,  100.0,
                             0.1,          -0.01,        12.305, std::numeric_limits<double>::quiet_NaN()};
    for (double v : values) {
        // The eight characters beyond kNumChars keep a short overrun inside the array, where the
        // fill of # makes it visible.
        char buf[kNumChars + 8];
        std::fill(std::begin(buf), std::end(buf), '#');
        char* end = num_to(buf, v);
        ASSERT_LE(end - buf, static_cast<std::ptrdiff_t>(kNumChars)) << v;
        EXPECT_EQ(std::string(buf, end), reference_num(v)) << v;
        // The scan starts at end and not at kNumChars, so num_to may neither add a terminator nor
        // leave scratch digits in the unused part of the buffer.
        EXPECT_TRUE(std::all_of(end, std::end(buf), [](char c) { return c == '#'; })) << v;
    }
}

TEST(PdfPrimitives, NumberAppendsToExistingText) {
    std::string out = "x ";
    num(out, 1.5);
    EXPECT_EQ(out, "x 1.5");
}

// A channel is written as its share of 255, so 128 gives 0.50196 and then 0.502. Each call appends
// a whole line with its newline. The caller names the operator: RG sets the stroke colour, rg the
// fill colour.
TEST(PdfPrimitives, ColorOperators) {
    std::string out;
    color(out, {255, 0, 0}, "RG");
    color(out, {128, 128, 128}, "rg");
    color(out, {0, 0, 0}, "rg");
    EXPECT_EQ(out, "1 0 0 RG\n0.502 0.502 0.502 rg\n0 0 0 rg\n");
}

TEST(PdfPrimitives, StringTokens) {
    // One character outside 32 to 126 turns the whole text into hexadecimal UTF-16, led by the
    // byte order mark FEFF; otherwise only parentheses and backslashes are escaped. In the
    // accented case the literal is split after \x89, as the escape would otherwise take the b and
    // a that follow as further hex digits.
    const struct {
        std::string text;
        std::string token;
    } cases[] = {
        {"Plan 1/2", "(Plan 1/2)"},
        {"", "()"},
        {"a(b)c\\d", "(a\\(b\\)c\\\\d)"},
        {"\xC3\x89" "bauche", "<FEFF00C9006200610075006300680065>"},
        {"a\tb", "<FEFF006100090062>"},
        {"\xF0\x9F\x98\x80", "<FEFFD83DDE00>"},         // above U+FFFF: a surrogate pair
        {"A\xFF", "<FEFF0041FFFD>"},                    // a malformed byte stands for U+FFFD
        {"~ !", "(~ !)"},                               // 126 and 32 are printable
        {std::string(1, '\x7F'), "<FEFF007F>"},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf_string(c.text), c.token) << c.text;
}

TEST(PdfPrimitives, StringTokenKeepsFirstThousandCharacters) {
    EXPECT_EQ(pdf_string(std::string(1200, 'x')), "(" + std::string(1000, 'x') + ")");
    // Characters, not bytes: 1200 two-byte characters keep 1000 UTF-16 units.
    std::string accented;
    for (int i = 0; i < 1200; ++i) accented += "\xC3\xA9";
    const std::string token = pdf_string(accented);
    // The five characters of <FEFF, four digits for each of 1000 units and the closing > make
    // 4006. A cut at 1000 bytes would keep only 500 characters and give 2006.
    EXPECT_EQ(token.size(), 5 + 1000 * 4 + 1);
    // A non-printable character beyond the cut does not force the hexadecimal form.
    EXPECT_EQ(pdf_string(std::string(1000, 'y') + "\t"), "(" + std::string(1000, 'y') + ")");
}

TEST(PdfPrimitives, UncompressedStreamKeepsTheDataReadable) {
    // /Length counts the data alone: 4 here, although the writer adds a newline of its own before
    // endstream, even after data that already ends in one.
    EXPECT_EQ(stream("q\nQ\n", false, ""), "<< /Length 4 >>\nstream\nq\nQ\n\nendstream");
    EXPECT_EQ(stream("abc", false, " /Length1 3"),
              "<< /Length 3 /Length1 3 >>\nstream\nabc\nendstream");
    EXPECT_EQ(stream("", false, ""), "<< /Length 0 >>\nstream\n\nendstream");
}

TEST(PdfPrimitives, CompressedStreamIsZlibWrappedAndLengthCountsCompressedBytes) {
    std::string data;
    for (int i = 0; i < 2000; ++i) data += "10 20 m\n30 40 l\nS\n";
    const std::string body = stream(data, true, " /Length1 99");
    const std::string head_end = " >>\nstream\n";
    const auto head = body.find(head_end);
    ASSERT_NE(head, std::string::npos);
    const std::string dict = body.substr(0, head);
    ASSERT_TRUE(dict.starts_with("<< /Length "));
    EXPECT_NE(dict.find(" /Filter /FlateDecode /Length1 99"), std::string::npos) << dict;
    const std::size_t length = std::stoul(dict.substr(11));
    const std::size_t start = head + head_end.size();
    // This ties /Length to the bytes really present: a length that counted the 36000 bytes before
    // compression would fail here.
    ASSERT_EQ(body.size(), start + length + std::string("\nendstream").size());
    EXPECT_TRUE(body.ends_with("\nendstream"));
    const std::string packed = body.substr(start, length);
    EXPECT_LT(packed.size(), data.size());
    // zlib wrapping: deflate method, and header bits that make a multiple of 31.
    ASSERT_GE(packed.size(), 6u);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]) & 0x0F, 8);
    // The two bytes are read as one big-endian number; 78 9C, a common header, is 30876 = 31 *
    // 996.
    EXPECT_EQ((static_cast<unsigned char>(packed[0]) * 256 + static_cast<unsigned char>(packed[1])) % 31, 0);
    EXPECT_EQ(pdf_prim_inflate(packed, data.size()), data);
}

TEST(PdfPrimitives, CompressedEmptyStreamStillInflates) {
    const std::string body = stream("", true, "");
    const auto start = body.find("stream\n") + 7;
    const std::size_t length = std::stoul(body.substr(11));
    EXPECT_EQ(pdf_prim_inflate(body.substr(start, length), 0), "");
}

TEST(PdfPrimitives, AStreamOfDeflatedBytesNamesItsFilterAndLength) {
    std::string data;
    for (int i = 0; i < 50000; ++i) data += std::to_string(i * 7919 % 100003) + " " + std::to_string(i) + " l\n";
    const std::optional<std::string> packed = deflate_zlib(data);
    ASSERT_TRUE(packed);
    // stream_body takes bytes that are already deflated, and the flag only names the filter. One
    // inflate gives the data back, which shows that they were not compressed a second time.
    const std::string body = stream_body(*packed, true, "");
    EXPECT_TRUE(body.starts_with("<< /Length " + std::to_string(packed->size()) + " /Filter /FlateDecode >>\nstream\n"));
    EXPECT_EQ(pdf_prim_inflate(body.substr(body.find("stream\n") + 7, packed->size()), data.size()), data);
}

TEST(PdfPrimitives, ADeflatedStreamBodyInflatesAtEveryLevel) {
    std::string data;
    // About 267,000 lines fill 3 MiB, and i * 7919 then reaches some 2.1 billion, still inside a
    // 32-bit int. A larger size needs a wider counter.
    for (int i = 0; data.size() < (3u << 20); ++i)
        data += std::to_string(i * 7919 % 100003) + " " + std::to_string(i % 977) + " l\n";
    for (const std::string& d : {std::string(), std::string("q"), data}) {
        for (int level : {kPieceDeflateLevel, kDeflateLevel}) {
            const std::optional<std::string> body = deflated_stream_body(d, level);
            ASSERT_TRUE(body) << level;
            const std::string head = "<< /Length ";
            ASSERT_TRUE(body->starts_with(head)) << level;
            const std::size_t length = std::stoul(body->substr(head.size()));
            const std::string rest = " /Filter /FlateDecode >>\nstream\n";
            // The digits are counted from the parsed number, so a length written with leading
            // zeros or padding would shift this offset and fail the comparison that follows.
            const std::size_t start = head.size() + std::to_string(length).size() + rest.size();
            ASSERT_EQ(body->substr(head.size() + std::to_string(length).size(), rest.size()), rest);
            ASSERT_EQ(body->size(), start + length + 10) << level;
            EXPECT_EQ(body->substr(start + length), "\nendstream");
            // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
            EXPECT_TRUE(pdf_prim_inflate(body->substr(start, length), d.size()) == d) << level;
            if (d.size() > 1000) {
                EXPECT_LT(length, d.size() / 2) << level;
            }
        }
    }
}

TEST(PdfPrimitives, DeflatedDataInflatesToTheSameBytes) {
    // zlib inflates what the writer deflates: nothing, one byte, operators,
    // bytes that do not compress (the stored form), and data larger than
    // the pieces a page is cut into.
    std::mt19937 random(7);
    std::string noise(300'000, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    std::string operators;
    // The 64-bit counter matters: 5 MiB takes about 445,000 lines, and 445,000 * 7919 is 3.5
    // billion, past the end of a signed 32-bit int.
    for (std::uint64_t i = 0; operators.size() < (5u << 20); ++i)
        operators += std::to_string(i * 7919 % 100003) + " " + std::to_string(i % 977) + " l\n";
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"one byte", "q"},
        {"short", "q\n1 J 1 j\n0 0 200 100 re W n\nQ\n"},
        {"zeros", std::string(1u << 20, '\0')},
        {"noise", noise},
        {"operators", operators},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> packed = deflate_zlib(c.data);
        ASSERT_TRUE(packed) << c.name;
        ASSERT_GE(packed->size(), 6u) << c.name; // header, a block, Adler-32
        EXPECT_EQ(static_cast<unsigned char>((*packed)[0]) & 0x0F, 8) << c.name;
        EXPECT_EQ((static_cast<unsigned char>((*packed)[0]) * 256 +
                   static_cast<unsigned char>((*packed)[1])) %
                      31,
                  0)
            << c.name;
        EXPECT_TRUE(pdf_prim_inflate(*packed, c.data.size()) == c.data) << c.name;
        if (c.data.size() > 1000 && c.data != noise) {
            EXPECT_LT(packed->size(), c.data.size() / 2) << c.name;
        }
        // What is kept is what is needed, not the compressor's bound.
        EXPECT_LE(packed->capacity(), packed->size() + 32) << c.name;
    }
}

TEST(PdfPrimitives, ReferenceLists) {
    const std::vector<std::size_t> two{4, 9};
    EXPECT_EQ(refs(two), "4 0 R 9 0 R");
    const std::vector<std::size_t> one{12};
    EXPECT_EQ(refs(one), "12 0 R");
    EXPECT_EQ(refs({}), "");
}

} // namespace
} // namespace zendral_io::pdf
