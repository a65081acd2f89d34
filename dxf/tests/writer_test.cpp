/*
 * Checks the text and binary DXF writers against exact expected bytes, then against the tokenizer
 * by reading their output back. Group lists are built with the one-letter test helpers and passed
 * to write_ascii_as, append_ascii or write_binary with a flag that chooses raw UTF-8 or \U+
 * escapes. Byte tests pin down layout, rounding and clamping, so a change of format shows up there
 * even if the reader would accept it. Round-trip tests compare group lists instead, and spell out
 * the values that come back changed. The tests share only constants, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "dxf_test_util.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_dxf/writer.hpp"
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

// The two UTF-8 bytes of U+00E9, kept apart from the texts around them because a \x escape takes
// in any hex digits that follow it.
const char* const kEAcute = "\xC3\xA9";
const char* const kGrinning = "\xF0\x9F\x98\x80"; // U+1F600

// The binary file that `body` (groups built by hand) makes.
std::string binary_file(const BinaryBytes& body) {
    BinaryBytes b;
    // The sentinel must come first; the body then follows byte for byte, so expectations cover the
    // whole output and not just its groups.
    b.sentinel().raw(body.bytes);
    return b.bytes;
}

TEST(WriteAscii, CodesRightAlignedAndValuesByVariant) {
    const Tags tags = {S(0, "SECTION"),     S(5, "1F"),   I(70, -3),     R(10, 250.0),
                       R(40, std::nan("")), B(290, true), B(291, false), X(310, "0a1B"),
                       S(1000, "xdata"),    S(-1, "neg"), I(40000, 1),   S(0, "EOF")};
    // Codes are padded on the left to three columns, and wider ones such as 1000 or 40000 are
    // written in full. NaN has no DXF spelling and becomes 0.0, while 250.0 keeps its decimal
    // point so that it still reads as a real.
    EXPECT_EQ(write_ascii_as(tags, true), "  0\r\nSECTION\r\n"
                                          "  5\r\n1F\r\n"
                                          " 70\r\n-3\r\n"
                                          " 10\r\n250.0\r\n"
                                          " 40\r\n0.0\r\n"
                                          "290\r\n1\r\n"
                                          "291\r\n0\r\n"
                                          "310\r\n0a1B\r\n"
                                          "1000\r\nxdata\r\n"
                                          " -1\r\nneg\r\n"
                                          "40000\r\n1\r\n"
                                          "  0\r\nEOF\r\n");
    // The writer adds nothing of its own: the closing 0/EOF group appears only if the caller's
    // list holds it.
    EXPECT_EQ(write_ascii_as({}, true), "");
}

TEST(WriteAscii, ValueVariantNotCodeKindDecides) {
    // A text under a real code is written as text, a real under a text code as a real.
    EXPECT_EQ(write_ascii_as({S(10, "abc"), R(1, 0.5), I(290, 7)}, false),
              " 10\r\nabc\r\n  1\r\n0.5\r\n290\r\n7\r\n");
}

TEST(WriteAscii, StringsWithAndWithoutTheUtf8Switch) {
    const Tags tags = {S(1, std::string("caf") + kEAcute + "\r\nnext\tline\n"),
                       S(1, std::string("smile ") + kGrinning)};
    // CR and LF each become one space, so "\r\n" gives two, while the tab stays. Characters beyond
    // U+FFFF are escaped as a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits
    // 0x3D give D83D and lower ten bits 0x200 give DE00.
    EXPECT_EQ(write_ascii_as(tags, false), "  1\r\ncaf\\U+00E9  next\tline \r\n"
                                           "  1\r\nsmile \\U+D83D\\U+DE00\r\n");
    // Raw UTF-8 does not switch off the line break replacement: a break left in a value would end
    // its line early and throw the code/value pairing out of step.
    EXPECT_EQ(write_ascii_as(tags, true), std::string("  1\r\ncaf") + kEAcute +
                                              "  next\tline \r\n  1\r\nsmile " + kGrinning +
                                              "\r\n");
}

// A file of many groups, far more bytes than are gathered before they go out,
// with values longer than that too: the whole list gives the bytes of its
// groups written one at a time, in either text form, and the long values
// come out whole, their line breaks turned into spaces wherever they fall.
TEST(WriteAscii, LargeListsGiveTheBytesOfTheirGroupsOneByOne) {
    std::string long_utf8;
    // Comes to 11,938 bytes as UTF-8, but 26,783 once each two-byte character has grown into a
    // seven-character escape.
    for (int i = 0; i < 3000; ++i) long_utf8 += i % 97 == 0 ? "\r\n" : std::string("ab") + kEAcute;
    std::string long_ascii(40'000, 'x');
    // Puts a break on either side of the 16 KiB offset, so a replacement done piece by piece must
    // treat both neighbours alike.
    long_ascii[16'383] = '\n';
    long_ascii[16'384] = '\r';
    Tags tags;
    for (int i = 0; i < 4000; ++i) {
        tags.push_back(S(0, "LINE"));
        tags.push_back(S(8, std::string("Layer ") + kEAcute + std::to_string(i)));
        tags.push_back(R(10, i * 0.1));
        // Reals are written without an exponent, so these take about 300 digits; the largest
        // magnitude, 3.999e303, is still finite.
        tags.push_back(R(20, -1.0e300 * i));
        tags.push_back(R(40, 4.9e-324 * (i % 3)));
        tags.push_back(I(90, i % 2 ? std::numeric_limits<std::int64_t>::min()
                                   : std::numeric_limits<std::int64_t>::max()));
        tags.push_back(B(290, i % 2 == 0));
        // True for i = 7, 1007, 2007 and 3007, which scatters the long values among short groups
        // and brings the list to 28,012 tags.
        if (i % 1000 == 7) {
            tags.push_back(S(1, long_utf8));
            tags.push_back(S(3, long_ascii));
            tags.push_back(X(310, std::string(20'000, 'F')));
        }
    }
    for (const bool utf8 : {true, false}) {
        std::string one_by_one;
        for (const Tag& t : tags) one_by_one += write_ascii_as({t}, utf8);
        const std::string whole = write_ascii_as(tags, utf8);
        EXPECT_EQ(whole.size(), one_by_one.size()) << utf8;
        // Compared through EXPECT_TRUE because EXPECT_EQ would print both huge strings on a
        // failure.
        EXPECT_TRUE(whole == one_by_one) << utf8;
        std::string pieces;
        // append_ascii adds to what the string already holds, so consecutive slices must join
        // without a seam. The list gives 22 slices of 1234 and a last one of 864, which is why the
        // length is capped with std::min.
        for (std::size_t from = 0; from < tags.size(); from += 1234)
            append_ascii(
                pieces,
                std::span(tags).subspan(from, std::min<std::size_t>(1234, tags.size() - from)),
                utf8);
        EXPECT_TRUE(pieces == whole) << utf8;
    }
    std::string expected_ascii = long_ascii;
    expected_ascii[16'383] = ' ';
    expected_ascii[16'384] = ' ';
    EXPECT_EQ(write_ascii_as({S(3, long_ascii)}, true), "  3\r\n" + expected_ascii + "\r\n");
    // The smallest subnormal has the shortest digits 5e-324, hence 323 zeros after the point and
    // then the 5.
    EXPECT_EQ(write_ascii_as({R(40, -4.9e-324)}, true),
              " 40\r\n-0." + std::string(323, '0') + "5\r\n");
    EXPECT_EQ(write_ascii_as({R(40, 1.0e22)}, true), " 40\r\n10000000000000000000000.0\r\n");
}

TEST(HexBytes, DigitsOnly) {
    // The result holds one value from 0 to 15 per digit, not one byte per pair; pairing is left to
    // the caller.
    EXPECT_EQ(hex_bytes("0a1B"), (std::vector<std::uint8_t>{0, 10, 1, 11}));
    // Here ':' and 'g' are the characters right after '9' and 'f', so they catch a range check
    // that is off by one.
    EXPECT_EQ(hex_bytes("Ff -g9:"), (std::vector<std::uint8_t>{15, 15, 9}));
    EXPECT_TRUE(hex_bytes("").empty());
    EXPECT_TRUE(hex_bytes("xyz\xC3\xA9").empty());
}

TEST(WriteBinary, ValuesEncodedByCodeKind) {
    const Tags tags = {
        S(0, "SECTION"),
        R(10, -2.5),
        S(20, "1.5"),        // a text under a real code: its number
        S(30, "junk"),       // ... or 0.0
        R(40, std::nan("")), // a non-finite real: 0.0
        I(70, 70000),        // clamped to 16 bits
        I(71, -70000),
        S(72, " 12 "),    // texts read as integers
        I(90, 70000),     // fits 32 bits
        I(91, 1LL << 40), // clamped to 32 bits
        R(92, -3.9),      // truncated
        I(160, -2),
        B(290, true),
        I(291, 5), // bools from integers
        I(292, 0),
        X(310, "0A1"),                   // last unpaired digit dropped
        X(1004, ""),                     // one group of length 0
        I(1, 42),                        // a number under a text code: its text
        S(1000, std::string("a\0b", 3)), // zero bytes removed
        I(40000, 1),                     // outside 16 bits: left out
        I(-40000, 1),
        S(-1, "neg"),
        S(0, "EOF"),
    };
    BinaryBytes want;
    want.str(0, "SECTION").real(10, -2.5).real(20, 1.5).real(30, 0.0).real(40, 0.0);
    // The cast keeps the low 16 bits, so -32768 is expected as 0x8000, stored low byte first.
    want.code(70).le(32767, 2).code(71).le(static_cast<std::uint16_t>(-32768), 2);
    want.code(72).le(12, 2);
    // -3.9 is cut toward zero to -3, which is 0xFFFFFFFD in 32 bits; rounding down would give -4.
    want.code(90).le(70000, 4).code(91).le(2147483647, 4).code(92).le(0xFFFFFFFD, 4);
    want.code(160).le(static_cast<std::uint64_t>(-2), 8);
    want.code(290).le(1, 1).code(291).le(1, 1).code(292).le(0, 1);
    want.code(310).le(1, 1).le(0x0A, 1);
    want.code(1004).le(0, 1);
    // Codes 40000 and -40000 leave no trace here: such a group is dropped whole, code and value
    // together.
    want.str(1, "42").str(1000, "ab").str(-1, "neg").str(0, "EOF");
    EXPECT_EQ(write_binary(tags, true), binary_file(want));
}

TEST(WriteBinary, LongBinaryValuesSplitInto255BytePieces) {
    std::string hex;
    for (int i = 0; i < 600; ++i) hex += "A5";
    // The length field is a single byte, so a piece holds at most 255 bytes: 600 = 255 + 255 + 90.
    // The 3 is the two-byte code, repeated for each piece, plus the length byte.
    const std::string out = write_binary({X(310, hex)}, true);
    // Three groups: code, length byte, bytes.
    ASSERT_EQ(out.size(), kBinarySentinel.size() + (3 + 255) + (3 + 255) + (3 + 90));
    // This parser starts at the first group, so the sentinel is cut off; parse_with_limit is given
    // whole files instead.
    const auto tags =
        parse_binary_with_limit(std::string_view(out).substr(kBinarySentinel.size()), kLimit);
    ASSERT_TRUE(tags.ok());
    // The reader does not join the pieces again, so a value over 255 bytes comes back from binary
    // as several tags.
    ASSERT_EQ(tags->size(), 3u);
    const size_t lengths[] = {255, 255, 90};
    for (size_t i = 0; i < 3; ++i) {
        std::string piece;
        for (size_t k = 0; k < lengths[i]; ++k) piece += "A5";
        EXPECT_EQ((*tags)[i], X(310, piece)) << i;
    }
}

TEST(WriteBinary, StringsWithAndWithoutTheUtf8Switch) {
    const Tags tags = {S(1, std::string(kEAcute) + "\r\n")};
    EXPECT_EQ(write_binary(tags, false), binary_file(BinaryBytes{}.str(1, "\\U+00E9  ")));
    EXPECT_EQ(write_binary(tags, true),
              binary_file(BinaryBytes{}.str(1, std::string(kEAcute) + "  ")));
}

// ---- Round trips through the tokenizer ----------------------------------------

const Tags kDrawingGroups = {S(0, "SECTION"),
                             S(2, "HEADER"),
                             S(9, "$ACADVER"),
                             S(1, "AC1032"),
                             S(9, "$EXTMIN"),
                             R(10, -566.1685822008872),
                             R(20, 0.1),
                             R(30, 1e21),
                             S(0, "ENDSEC"),
                             S(0, "SECTION"),
                             S(2, "ENTITIES"),
                             S(0, "TEXT"),
                             S(5, "2A"),
                             S(100, "AcDbEntity"),
                             S(8, "Walls and doors"),
                             I(62, -7),
                             I(90, 123456),
                             I(160, -9000000000LL),
                             R(40, 2.5e-7),
                             R(50, -0.0),
                             S(1, std::string("  Stra") + "\xC3\x9F" + "e " + kGrinning + "  "),
                             B(290, true),
                             B(291, false),
                             X(310, "00FF7A"),
                             X(1004, "DEADBEEF"),
                             S(1001, "ZENDRAL"),
                             S(1000, "\\U+ not an escape"),
                             I(1070, -32768),
                             I(1071, 2147483647),
                             R(1040, 3.0),
                             S(999, ""),
                             S(0, "ENDSEC"),
                             S(0, "EOF")};

// Equality after reading holds only because kDrawingGroups avoids what the writers alter: values
// fit their code's width, hex is in upper-case pairs, and no text has line breaks. Keep to that
// when adding groups.
TEST(RoundTrip, AsciiAndBinaryInEitherTextForm) {
    for (const bool utf8 : {false, true}) {
        const auto ascii = parse_with_limit(write_ascii_as(kDrawingGroups, utf8), kLimit);
        ASSERT_TRUE(ascii.ok()) << ascii.error().text();
        EXPECT_EQ(*ascii, kDrawingGroups) << "ascii, utf8 " << utf8;
        const auto binary = parse_with_limit(write_binary(kDrawingGroups, utf8), kLimit);
        ASSERT_TRUE(binary.ok()) << binary.error().text();
        EXPECT_EQ(*binary, kDrawingGroups) << "binary, utf8 " << utf8;
    }
}

TEST(RoundTrip, NormalisationsOfTheWriters) {
    const Tags written = {R(40, std::numeric_limits<double>::infinity()), S(1, "two\r\nlines"),
                          I(70, 70000), X(310, "0a1"), S(0, "EOF")};
    const Tags ascii_back = {R(40, 0.0), S(1, "two  lines"), I(70, 70000), X(310, "0a1"),
                             S(0, "EOF")};
    // Binary loses more than text: 70000 is clamped to the 16 bits of code 70, and "0a1" is stored
    // as the byte 0A, so it returns in upper case without its odd digit.
    const Tags binary_back = {R(40, 0.0), S(1, "two  lines"), I(70, 32767), X(310, "0A"),
                              S(0, "EOF")};
    EXPECT_EQ(*parse_with_limit(write_ascii_as(written, false), kLimit), ascii_back);
    EXPECT_EQ(*parse_with_limit(write_binary(written, false), kLimit), binary_back);
}

// A real release-12 binary file, read, written in both forms and read again.
TEST(RoundTrip, RealFileFixture) {
    const auto read = parse_with_limit(
        test::read_file((zendral_test::data_dir() / "r12_binary_cut.dxf").string()), kLimit);
    ASSERT_TRUE(read.ok());
    // Group lists are compared, not bytes, so the output may be laid out differently from the
    // fixture.
    EXPECT_EQ(*parse_with_limit(write_ascii_as(*read, false), kLimit), *read);
    EXPECT_EQ(*parse_with_limit(write_binary(*read, false), kLimit), *read);
}

} // namespace
