/*
 * Checks the code-page module from name lookup to escapes, with expected bytes written out by
 * hand. A name first becomes a decoder, which then turns bytes into UTF-8; whole ASCII files and
 * the string groups of binary files find that name in their own header data. The last tests go the
 * other way, writing text as page bytes or escapes and reading it back. The warning hook and the
 * log behind it are shared by the whole process, so a test that changes the hook puts the former
 * one back.
 */
#include "zendral_dxf/codepage.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using zendral_dxf::BinaryText;
using zendral_dxf::escape_at;
using zendral_dxf::escape_unicode;
using zendral_dxf::mif_escape_at;
using zendral_dxf::unescape_unicode;
namespace cp = zendral_dxf::codepage;
using cp::Published;

// UTF-8 of one code point, to keep the expectations readable.
std::string u8(char32_t c) {
    // The length follows from the size of the code point. Surrogates are not refused, so a caller
    // must pass real characters; zero gives a string of one zero byte, not an empty one.
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        // For U+00E9 the upper bits give 0xC0 | 0x03 = 0xC3 and the low six give 0x80 | 0x29 =
        // 0xA9.
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // For U+1F600 the four bytes come out as F0 9F 98 80: 18 bits down leaves 0, then each
        // step takes the next six bits.
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The replacement character, expected wherever a byte or sequence has no meaning in its page.
const std::string kFffd = u8(0xFFFD);

// Collects the warnings of the module while a test runs.
struct WarningLog {
    // The hook is the address of a static function and carries no object, so the lines it records
    // live in a static that all logs share. Two logs alive at once would mix their lines.
    static std::vector<std::pair<std::string, std::string>>& lines() {
        static std::vector<std::pair<std::string, std::string>> v;
        return v;
    }
    static void record(std::string_view target, std::string_view message) {
        // Both views are copied, so the recorded lines do not depend on how long the caller's text
        // lives.
        lines().emplace_back(std::string(target), std::string(message));
    }
    // Lines of an earlier test are dropped before the hook goes in, which lets a test count its
    // own warnings from zero. The former hook is kept for the destructor, so it comes back even
    // when an ASSERT leaves the test early.
    WarningLog() {
        lines().clear();
        previous_ = cp::set_warning_hook(&record);
    }
    ~WarningLog() { cp::set_warning_hook(previous_); }
    cp::WarningHook previous_;
};

// An unknown name yields a marker text instead of dereferencing an empty optional, so a broken
// lookup shows up as an ordinary mismatch in the comparison.
std::string decode_named(std::string_view name, std::string_view bytes) {
    const auto d = cp::decoder(name);
    if (!d) return "<unknown name>";
    return cp::decode(bytes, *d).into_string();
}

// ---------------------------------------------------------------------------
// Code-page names

TEST(CodePageNames, SelectTheDecoderOfTheTable) {
    struct Case {
        std::string_view name;
        cp::Decoder expected;
    };
    // Names match without regard to case, and a space, hyphen or underscore may stand for one
    // another. Surrounding white space is trimmed, including the ideographic and no-break spaces
    // of the last row. Plain ASCII and ISO 8859-1 names select windows-1252, and ISO 8859-9
    // selects windows-1254.
    const Case cases[] = {
        {"UTF8", cp::Utf8{}},
        {"utf-8", cp::Utf8{}},
        {"Unicode", cp::Utf8{}},
        {"ASCII", cp::Encoding{Published::Windows1252}},
        {"ANSI_1252", cp::Encoding{Published::Windows1252}},
        {"ISO8859-1", cp::Encoding{Published::Windows1252}},
        {"iso_8859_1", cp::Encoding{Published::Windows1252}},
        {"ANSI_874", cp::Encoding{Published::Windows874}},
        {"ANSI_1250", cp::Encoding{Published::Windows1250}},
        {"ansi 1251", cp::Encoding{Published::Windows1251}},
        {"ANSI_1253", cp::Encoding{Published::Windows1253}},
        {"ANSI_1254", cp::Encoding{Published::Windows1254}},
        {"ISO8859_9", cp::Encoding{Published::Windows1254}},
        {"ISO-8859-9", cp::Encoding{Published::Windows1254}},
        {"ANSI_1255", cp::Encoding{Published::Windows1255}},
        {"ANSI_1256", cp::Encoding{Published::Windows1256}},
        {"ANSI_1257", cp::Encoding{Published::Windows1257}},
        {"ANSI_1258", cp::Encoding{Published::Windows1258}},
        {"ANSI_932", cp::Encoding{Published::ShiftJis}},
        {"DOS932", cp::Encoding{Published::ShiftJis}},
        {"Shift-JIS", cp::Encoding{Published::ShiftJis}},
        {"ANSI_936", cp::Encoding{Published::Gbk}},
        {"GB2312", cp::Encoding{Published::Gbk}},
        {"gbk", cp::Encoding{Published::Gbk}},
        {"ANSI_949", cp::Encoding{Published::EucKr}},
        {"KOREAN", cp::Encoding{Published::EucKr}},
        {"KSC5601", cp::Encoding{Published::EucKr}},
        {"ANSI_950", cp::Encoding{Published::Big5}},
        {"Big5", cp::Encoding{Published::Big5}},
        {"DOS866", cp::Encoding{Published::Ibm866}},
        {"DOS437", cp::Dos{&cp::kIbm437}},
        {"dos850", cp::Dos{&cp::kIbm850}},
        {"DOS852", cp::Dos{&cp::kIbm852}},
        {"ISO8859_2", cp::Encoding{Published::Iso8859_2}},
        {"ISO_8859_3", cp::Encoding{Published::Iso8859_3}},
        {"ISO8859_4", cp::Encoding{Published::Iso8859_4}},
        {"iso-8859-5", cp::Encoding{Published::Iso8859_5}},
        {"ISO8859_6", cp::Encoding{Published::Iso8859_6}},
        {"ISO_8859_7", cp::Encoding{Published::Iso8859_7}},
        {"ISO8859_8", cp::Encoding{Published::Iso8859_8}},
        {"MACINTOSH", cp::Encoding{Published::Macintosh}},
        {"Mac-Roman", cp::Encoding{Published::Macintosh}},
        {"  ANSI_1252 \t", cp::Encoding{Published::Windows1252}},
        {"\u3000ANSI_1250\u00A0", cp::Encoding{Published::Windows1250}},
    };
    for (const Case& c : cases) {
        const auto d = cp::decoder(c.name);
        // The next line dereferences the result, so a missing decoder has to end the test here.
        ASSERT_TRUE(d.has_value()) << c.name;
        EXPECT_EQ(*d, c.expected) << c.name;
    }
}

TEST(CodePageNames, UnknownNamesGiveNone) {
    // Near misses of known names: the separator of an ANSI name may be neither dropped nor
    // doubled, a dot does not count as one, and a trailing separator spoils the name. Empty and
    // blank names give none too.
    for (std::string_view name :
         {""sv, "   "sv, "ANSI_9999"sv, "ANSI1252"sv, "ISO8859_10"sv, "ISO8859_1_"sv, "UTF16"sv,
          "DOS860"sv, "ANSI.1252"sv, "MAC"sv, "ANSI__1252"sv}) {
        EXPECT_FALSE(cp::decoder(name).has_value()) << name;
    }
}

TEST(CodePageNames, PublishedEncodingsCarryTheirStandardNames) {
    // The comparison is exact, including case: Shift_JIS keeps its capitals and underscore while
    // macintosh is all lower case.
    EXPECT_EQ(cp::whatwg_name(Published::Windows1252), "windows-1252");
    EXPECT_EQ(cp::whatwg_name(Published::ShiftJis), "Shift_JIS");
    EXPECT_EQ(cp::whatwg_name(Published::EucKr), "EUC-KR");
    EXPECT_EQ(cp::whatwg_name(Published::Ibm866), "IBM866");
    EXPECT_EQ(cp::whatwg_name(Published::Iso8859_8), "ISO-8859-8");
    EXPECT_EQ(cp::whatwg_name(Published::Macintosh), "macintosh");
}

// ---------------------------------------------------------------------------
// Decoding

TEST(CodePageDecode, EachCodePageGivesItsCharacters) {
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string expected;
    };
    // Each row picks bytes that tell its page from its neighbours, and many add a hole, which must
    // give U+FFFD. The GB2312 row shows that the GBK decoder also takes four-byte sequences: 81 30
    // 81 30 is the single character U+0080. In the Japanese page 5C and 7E stay backslash and
    // tilde.
    const Case cases[] = {
        // windows-1252, also for ASCII and ISO 8859-1 names; its C1 holes are C1 controls.
        {"ANSI_1252", "caf\xE9", "caf" + u8(0xE9)},
        {"ASCII", "\x80\x9F", u8(0x20AC) + u8(0x178)},
        {"ISO8859_1", "\x81\x8D", u8(0x81) + u8(0x8D)},
        {"ANSI_874", "\xA1\xDF", u8(0x0E01) + u8(0x0E3F)},
        {"ANSI_874", "\xDB\xFC", kFffd + kFffd},
        {"ANSI_1250", "\x8A\xA5", u8(0x160) + u8(0x104)},
        {"ANSI_1251", "\xC0\x88\xE9", u8(0x410) + u8(0x20AC) + u8(0x439)},
        {"ANSI_1253", "\xC1\xAA", u8(0x391) + kFffd},
        {"ANSI_1254", "\xD0\xFD", u8(0x11E) + u8(0x131)},
        {"ISO8859_9", "\xDE", u8(0x15E)},
        {"ANSI_1255", "\xE0\xCA\xD9", u8(0x5D0) + u8(0x5BA) + kFffd},
        {"ANSI_1256", "\xC7\x81", u8(0x627) + u8(0x67E)},
        {"ANSI_1257", "\xC0\xA1", u8(0x104) + kFffd},
        {"ANSI_1258", "\xFE\xD2", u8(0x20AB) + u8(0x309)},
        {"ANSI_932", "\x82\xA0\x81\x40\xB1", u8(0x3042) + u8(0x3000) + u8(0xFF71)},
        {"ANSI_932", "\x5C\x7E\x80", "\\~" + u8(0x80)},
        {"ANSI_936", "\xC4\xE3\xBA\xC3", u8(0x4F60) + u8(0x597D)},
        {"GBK", "\x80", u8(0x20AC)},
        {"GB2312", "\x81\x30\x81\x30", u8(0x80)},
        {"ANSI_949", "\xB0\xA1\x81\x41", u8(0xAC00) + u8(0xAC02)},
        {"ANSI_950", "\xA4\x40\xA1\x40", u8(0x4E00) + u8(0x3000)},
        {"DOS866", "\x80\xEF\xFF", u8(0x410) + u8(0x44F) + u8(0xA0)},
        {"ISO8859_2", "\xA1\xB9", u8(0x104) + u8(0x161)},
        {"ISO8859_3", "\xA1\xA5", u8(0x126) + kFffd},
        {"ISO8859_4", "\xA2", u8(0x138)},
        {"ISO8859_5", "\xB0\xF0", u8(0x410) + u8(0x2116)},
        {"ISO8859_6", "\xC7\xA1", u8(0x627) + kFffd},
        {"ISO8859_7", "\xA4\xC1", u8(0x20AC) + u8(0x391)},
        {"ISO8859_8", "\xE0\xFD\xC0", u8(0x5D0) + u8(0x200E) + kFffd},
        {"MACINTOSH", "\x80\xDB\xF0", u8(0xC4) + u8(0x20AC) + u8(0xF8FF)},
        {"DOS437", "\x82", u8(0xE9)},
        {"DOS850", "\xE9", u8(0xDA)},
        {"DOS852", "\xE9\x85", u8(0xDA) + u8(0x16F)},
        // Utf8: valid UTF-8 as it is, anything else as windows-1252.
        {"UTF8", u8(0xE9) + u8(0x1F600), u8(0xE9) + u8(0x1F600)},
        {"UTF8", "caf\xE9", "caf" + u8(0xE9)},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_named(c.name, c.bytes), c.expected) << c.name;
}

TEST(CodePageDecode, ControlBytesAreAsciiInEveryEncoding) {
    // Some vendor tables of DOS and Japanese pages swap 0x1A, 0x1C and 0x7F.
    const std::string controls = "\x1A\x1C\x7F"s + "\x00\x09"s + "A";
    for (std::string_view name : {"DOS866"sv, "ANSI_932"sv, "ANSI_936"sv, "ANSI_949"sv,
                                  "ANSI_950"sv, "ANSI_1251"sv, "MACINTOSH"sv, "DOS437"sv}) {
        // A non-ASCII character first so that the text goes through the converter.
        const std::string high = name == "ANSI_932"sv   ? "\x82\xA0"
                                 : name == "ANSI_936"sv ? "\xC4\xE3"
                                 : name == "ANSI_949"sv ? "\xB0\xA1"
                                 : name == "ANSI_950"sv ? "\xA4\x40"
                                                        : "\xE0";
        const std::string out = decode_named(name, high + controls);
        // The substr below counts back from the end. A shorter output would wrap the unsigned
        // difference and make substr throw, so the size is settled first.
        ASSERT_GE(out.size(), controls.size()) << name;
        // Only the tail is compared, because the leading character differs from page to page. The
        // tail holds six bytes, among them a zero that the string suffix keeps.
        EXPECT_EQ(out.substr(out.size() - controls.size()), controls) << name;
    }
}

TEST(CodePageDecode, LongTextsAcrossTheConverterBuffer) {
    // Converted in pieces of about a thousand units: a supplementary character
    // (two units) and the control-code repair must survive every split.
    for (size_t n : {1022u, 1023u, 1024u, 2047u, 2048u}) {
        std::string bytes;
        std::string expected;
        for (size_t i = 0; i < n; ++i) {
            bytes += "\xC4\xE3";
            expected += u8(0x4F60);
        }
        // The first four bytes are one GB 18030 sequence for U+10000, the lowest character that
        // needs two UTF-16 units. The two control bytes after it must come through unchanged.
        bytes += "\x90\x30\x81\x30\x1A\x7F";
        expected += u8(0x10000) + "\x1A\x7F";
        EXPECT_EQ(decode_named("GBK", bytes), expected) << n;

        std::string sjis;
        std::string sjis_expected;
        for (size_t i = 0; i < n; ++i) {
            sjis += "\x82\xA0";
            sjis_expected += u8(0x3042);
        }
        // The controls are followed by a lone lead byte, so the end of the text is tested as well:
        // 0x82 has no second byte and becomes one U+FFFD.
        sjis += "\x1A\x1C\x7F\x82";
        sjis_expected += "\x1A\x1C\x7F" + kFffd;
        EXPECT_EQ(decode_named("ANSI_932", sjis), sjis_expected) << n;
    }
}

TEST(CodePageDecode, ByteOrderMarkIsData) {
    // The literal is split because a hexadecimal escape runs on over every hexadecimal digit, and
    // the A would otherwise join BF. In windows-1252 the three bytes are three ordinary
    // characters; as UTF-8 the mark stays at the front.
    EXPECT_EQ(decode_named("ANSI_1252", "\xEF\xBB\xBF"
                                        "A"),
              u8(0xEF) + u8(0xBB) + u8(0xBF) + "A");
    EXPECT_EQ(decode_named("UTF8", "\xEF\xBB\xBF"
                                   "A"),
              "\xEF\xBB\xBF"
              "A");
}

TEST(CodePageDecode, MalformedSequencesBecomeReplacementCharacters) {
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string expected;
    };
    // The Z behind a bad sequence proves that decoding picks up again after it. A lead before a
    // space gives one replacement and keeps the space, whereas the unmapped Big5 pair 81 40 in the
    // last row is replaced as a whole, so its 0x40 does not reappear as an at sign.
    const Case cases[] = {
        // A lead byte at the end of the text.
        {"ANSI_932", "A\x82", "A" + kFffd},
        {"ANSI_936", "A\x81", "A" + kFffd},
        {"ANSI_949", "A\xB0", "A" + kFffd},
        {"ANSI_950", "A\xA4", "A" + kFffd},
        // A lead byte before a byte that cannot follow it: the ASCII byte survives.
        {"ANSI_932", "\x82\x20Z", kFffd + " Z"},
        {"ANSI_936", "\x81\x20Z", kFffd + " Z"},
        {"ANSI_949", "\xB0\x20Z", kFffd + " Z"},
        {"ANSI_950", "\xA4\x20Z", kFffd + " Z"},
        // Bytes that start no sequence.
        {"ANSI_932", "\xA0Z", kFffd + "Z"},
        {"ANSI_932", "\xFDZ", kFffd + "Z"},
        {"ANSI_936", "\xFFZ", kFffd + "Z"},
        {"ANSI_949", "\x80Z", kFffd + "Z"},
        {"ANSI_949", "\xFFZ", kFffd + "Z"},
        {"ANSI_950", "\x80Z", kFffd + "Z"},
        // Big5 leads below 0x87 map to private-use characters in vendor tables only.
        {"ANSI_950", "\x81\x40Z", kFffd + "Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_named(c.name, c.bytes), c.expected) << c.name << " " << c.bytes;
}

TEST(CodePageDecode, StrictDecodingFailsOnMalformedInput) {
    struct Case {
        Published page;
        std::string good;
        std::string expected;
        std::vector<std::string> bad;
    };
    // Each page has one text that must convert and several endings that must not. In the GBK row
    // 0x80 counts as good, being the euro sign, while 81 30 is only the first half of a four-byte
    // sequence.
    const Case cases[] = {
        {Published::ShiftJis, "A\x81\x40", "A" + u8(0x3000), {"\x82", "\xA0", "\xFD", "\x82\x20"}},
        {Published::Big5, "A\xA4\x40", "A" + u8(0x4E00), {"\xA4", "\x80", "\x81\x40"}},
        {Published::EucKr, "A\xB0\xA1", "A" + u8(0xAC00), {"\xB0", "\x80", "\xFF"}},
        {Published::Gbk,
         "A\xC4\xE3\x80",
         "A" + u8(0x4F60) + u8(0x20AC),
         {"\xC4", "\xFF", "\x81\x30"}},
    };
    for (const Case& c : cases) {
        const std::string name(cp::whatwg_name(c.page));
        EXPECT_EQ(cp::decode_strict(c.good, c.page), c.expected) << name;
        // The A in front puts the fault behind good text: a strict decode has to refuse the whole
        // text and may not return the part it had converted.
        for (const std::string& bad : c.bad)
            EXPECT_FALSE(cp::decode_strict("A" + bad, c.page).has_value()) << name << " " << bad;
    }
    // Single-byte pages fail on their holes.
    EXPECT_FALSE(cp::decode_strict("\xD2", Published::Windows1253).has_value());
    // The very next byte converts to a capital sigma, which shows that the refusal of D2 comes
    // from a hole in the page and not from the range around it.
    EXPECT_EQ(cp::decode_strict("\xD3", Published::Windows1253), u8(0x3A3));
}

TEST(CodePageDecode, TextThatNeedsNoConversionIsNotCopied) {
    const std::string ascii = "LINE 10 20";
    const std::string utf8 = "caf" + u8(0xE9);
    const std::string latin = "caf\xE9";
    struct Case {
        std::string_view name;
        const std::string* input;
        bool borrowed;
    };
    // Whether the input is borrowed depends on both the page and the bytes. ASCII is borrowed in
    // the pages tried, and valid UTF-8 only by the UTF-8 decoder. The same UTF-8 text in
    // windows-1251 holds high bytes that mean other characters, so it must be converted.
    const Case cases[] = {
        {"UTF8", &ascii, true},      {"UTF8", &utf8, true},       {"UTF8", &latin, false},
        {"DOS850", &ascii, true},    {"DOS850", &latin, false},   {"ANSI_932", &ascii, true},
        {"ANSI_1251", &ascii, true}, {"ANSI_1251", &utf8, false},
    };
    for (const Case& c : cases) {
        const cp::Decoded d = cp::decode(*c.input, *cp::decoder(c.name));
        EXPECT_EQ(!d.converted.has_value(), c.borrowed) << c.name << " " << *c.input;
        if (c.borrowed) {
            // Equal text would not prove the point; the same address does. It also means that a
            // borrowed result is valid only as long as its input.
            EXPECT_EQ(d.text().data(), c.input->data()) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------
// The three DOS tables

TEST(DosTables, HighHalvesMatchThePublishedCodePages) {
    struct Spot {
        unsigned char byte;
        char32_t cp;
    };
    struct Table {
        std::string_view name;
        const std::array<char16_t, 128>* table;
        std::vector<Spot> spots;
    };
    // The tables cover the high half alone, with entry 0 standing for byte 0x80. The spots compare
    // decoded bytes against known characters, and the checks on the whole table below cover the
    // entries that no spot names.
    const Table tables[] = {
        {"DOS437",
         &cp::kIbm437,
         {{0x80, 0xC7},
          {0x9B, 0xA2},
          {0xB0, 0x2591},
          {0xC9, 0x2554},
          {0xDB, 0x2588},
          {0xE0, 0x3B1},
          {0xE1, 0xDF},
          {0xE6, 0xB5},
          {0xFB, 0x221A},
          {0xFF, 0xA0}}},
        {"DOS850",
         &cp::kIbm850,
         {{0x80, 0xC7},
          {0x9B, 0xF8},
          {0x9D, 0xD8},
          {0x9E, 0xD7},
          {0xA9, 0xAE},
          {0xB5, 0xC1},
          {0xD5, 0x131},
          {0xE9, 0xDA},
          {0xEE, 0xAF},
          {0xF0, 0xAD},
          {0xFF, 0xA0}}},
        {"DOS852",
         &cp::kIbm852,
         {{0x80, 0xC7},
          {0x85, 0x16F},
          {0x86, 0x107},
          {0x9F, 0x10D},
          {0xA4, 0x104},
          {0xA5, 0x105},
          {0xA6, 0x17D},
          {0xAA, 0xAC},
          {0xD2, 0x10E},
          {0xE6, 0x160},
          {0xE9, 0xDA},
          {0xFF, 0xA0}}},
    };
    for (const Table& t : tables) {
        for (const Spot& s : t.spots) {
            EXPECT_EQ(decode_named(t.name, std::string(1, static_cast<char>(s.byte))), u8(s.cp))
                << t.name << " byte " << int(s.byte);
        }
        // Every byte is its own character: a slipped or doubled row would show here.
        const std::set<char16_t> distinct(t.table->begin(), t.table->end());
        // Any repeated entry would leave fewer than 128 values in the set. A zero is ruled out
        // separately, since a single forgotten entry would still be distinct.
        EXPECT_EQ(distinct.size(), 128u) << t.name;
        EXPECT_EQ(distinct.count(0), 0u) << t.name;
    }
}

TEST(DosTables, AsciiBytesStandForThemselves) {
    // All 128 low bytes go in, the zero byte included. The 0xFF added at the end keeps the text
    // from being pure ASCII, which would be handed back without a look at the table; in all three
    // pages it is the no-break space.
    std::string all;
    for (int b = 0; b < 0x80; ++b) all += static_cast<char>(b);
    for (std::string_view name : {"DOS437"sv, "DOS850"sv, "DOS852"sv})
        EXPECT_EQ(decode_named(name, all + "\xFF"), all + u8(0xA0)) << name;
}

// ---------------------------------------------------------------------------
// Text of an ASCII file

std::string header_file(std::string_view codepage_lines, std::string_view body) {
    // Builds a small two-section file. The code-page lines land inside the header, before its
    // ENDSEC, and must bring their own line ends or be empty; the body becomes the value of a TEXT
    // group and gets its line end here.
    std::string f = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n";
    f += codepage_lines;
    f += "  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nTEXT\r\n  1\r\n";
    f += body;
    f += "\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    return f;
}

TEST(AsciiFileText, ValidUtf8IsReadAsItIsWhateverTheHeaderSays) {
    WarningLog log;
    // Read as windows-1251 the two UTF-8 bytes of this character would become two others, so an
    // unchanged result shows that the declared page was passed over.
    const std::string file = header_file("  9\r\n$DWGCODEPAGE\r\n  3\r\nANSI_1251\r\n", u8(0xE9));
    const cp::Decoded d = cp::decode_ascii_file(file);
    EXPECT_FALSE(d.converted.has_value());
    EXPECT_EQ(d.text().data(), file.data());
    // An unknown page in a file that is valid UTF-8 needs no lookup, hence no warning, as the
    // empty log confirms.
    const std::string unknown = header_file("  9\r\n$DWGCODEPAGE\r\n  3\r\nANSI_9999\r\n", "x");
    EXPECT_EQ(cp::decode_ascii_file(unknown).text(), unknown);
    EXPECT_TRUE(WarningLog::lines().empty());
}

TEST(AsciiFileText, LegacyBytesFollowTheDeclaredCodePage) {
    struct Case {
        std::string codepage_lines;
        std::string expected_e9;
    };
    // The same body byte 0xE9 is read under each header, so the character it becomes tells which
    // page was used. The variable name is matched here after trimming and in either case, and the
    // group code by its number: 3 without padding is accepted, 30 is not.
    const Case cases[] = {
        {"  9\r\n$DWGCODEPAGE\r\n  3\r\nANSI_1252\r\n", u8(0xE9)},
        {"  9\r\n$DWGCODEPAGE\r\n  3\r\nDOS850\r\n", u8(0xDA)},
        {"  9\r\n$DWGCODEPAGE\r\n  3\r\nANSI_1251\r\n", u8(0x439)},
        {"  9\r\n$DWGCODEPAGE\r\n  3\r\n ansi 1251 \r\n", u8(0x439)},
        {"  9\r\n  $dwgcodepage\t\r\n3\r\nANSI_1251\r\n", u8(0x439)},
        // LF-only line ends.
        {"  9\n$DWGCODEPAGE\n  3\nANSI_1251\n", u8(0x439)},
        // No code page: windows-1252.
        {"", u8(0xE9)},
        // The name must come with group code 3.
        {"  9\r\n$DWGCODEPAGE\r\n  1\r\nANSI_1251\r\n", u8(0xE9)},
        {"  9\r\n$DWGCODEPAGE\r\n 30\r\nANSI_1251\r\n", u8(0xE9)},
    };
    for (const Case& c : cases) {
        const std::string file = header_file(c.codepage_lines, "caf\xE9");
        const std::string text = cp::decode_ascii_file(file).into_string();
        // The line end belongs to the search text, so the value must end right after the expected
        // character and extra output behind it would fail.
        EXPECT_NE(text.find("caf" + c.expected_e9 + "\r\n"), std::string::npos) << c.codepage_lines;
    }
}

TEST(AsciiFileText, CodePageAfterTheFirstEndsecIsNotLookedAt) {
    // The pair is appended after the whole file, far beyond the first ENDSEC. Were it read, the
    // byte would come out as U+0439 rather than U+00E9.
    std::string file = header_file("", "caf\xE9");
    file += "  9\r\n$DWGCODEPAGE\r\n  3\r\nANSI_1251\r\n";
    const std::string text = cp::decode_ascii_file(file).into_string();
    EXPECT_NE(text.find("caf" + u8(0xE9)), std::string::npos);
}

TEST(AsciiFileText, FileEndingAfterTheVariableNameReadsAsWindows1252) {
    // The files stop after the variable name, after the group code, and before either. The leading
    // 0xE9 makes each one invalid UTF-8, which forces the search for a code page to run off the
    // end of the text.
    for (std::string file : {"\xE9\n$DWGCODEPAGE"s, "\xE9\n$DWGCODEPAGE\n3"s, "\xE9"s}) {
        // U+00E9 takes two bytes in UTF-8, hence the prefix of two.
        EXPECT_EQ(cp::decode_ascii_file(file).into_string().substr(0, 2), u8(0xE9)) << file;
    }
}

TEST(AsciiFileText, UnknownCodePageWarnsAndReadsAsWindows1252) {
    WarningLog log;
    // The legacy byte in the body is needed: without it the file would be valid UTF-8 and the name
    // would never be looked up. The spaces around the name check that the message quotes it
    // trimmed.
    const std::string file = header_file("  9\r\n$DWGCODEPAGE\r\n  3\r\n ANSI_9999\r\n", "caf\xE9");
    const std::string text = cp::decode_ascii_file(file).into_string();
    EXPECT_NE(text.find("caf" + u8(0xE9)), std::string::npos);
    ASSERT_EQ(WarningLog::lines().size(), 1u);
    EXPECT_EQ(WarningLog::lines()[0].first, "zendral_dxf::codepage");
    EXPECT_EQ(WarningLog::lines()[0].second,
              "DXF: unknown code page `ANSI_9999`; reading the text as ANSI_1252");
}

TEST(AsciiFileText, InvalidUtf8InAnUnknownNameIsReplaced) {
    WarningLog log;
    // The stray byte sits in the name itself, which is quoted in the message. It has to be
    // replaced there, so that the warning stays valid UTF-8.
    const std::string file = header_file("  9\r\n$DWGCODEPAGE\r\n  3\r\nANSI_\xFF\r\n", "\xE9");
    (void)cp::decode_ascii_file(file);
    ASSERT_EQ(WarningLog::lines().size(), 1u);
    EXPECT_EQ(WarningLog::lines()[0].second,
              "DXF: unknown code page `ANSI_" + kFffd + "`; reading the text as ANSI_1252");
}

TEST(AsciiFileText, NoHookInstalledDropsTheWarning) {
    // The hook is set and put back by hand, as a log would install one of its own. The check in
    // between is an EXPECT, which does not leave the test, so the last line still runs when it
    // fails.
    const cp::WarningHook previous = cp::set_warning_hook(nullptr);
    const std::string file = header_file("  9\r\n$DWGCODEPAGE\r\n  3\r\nANSI_9999\r\n", "\xE9");
    EXPECT_NE(cp::decode_ascii_file(file).into_string().find(u8(0xE9)), std::string::npos);
    cp::set_warning_hook(previous);
}

// ---------------------------------------------------------------------------
// Text of binary string groups

TEST(BinaryStrings, Release2007AndLaterReadsUtf8WhateverTheCodePage) {
    // A BinaryText remembers what earlier groups said, so the order of the calls is the input of
    // these tests. Each call returns the decoded value and may also change the state; where only
    // the change matters, the result is dropped.
    BinaryText t;
    EXPECT_EQ(t.string(9, "$ACADVER"), "$ACADVER");
    EXPECT_EQ(t.string(1, "AC1021"), "AC1021");
    EXPECT_TRUE(t.utf8);
    t.string(9, "$DWGCODEPAGE");
    t.string(3, "ANSI_1251");
    // The code page is recorded even though the release already switched to UTF-8; it just has no
    // say in how the following strings are read.
    EXPECT_EQ(t.decoder, cp::Decoder{cp::Encoding{Published::Windows1251}});
    EXPECT_EQ(t.string(1, u8(0x439)), u8(0x439));
    // Invalid UTF-8 still falls back to windows-1252.
    EXPECT_EQ(t.string(1, "\xE9"), u8(0xE9));
}

TEST(BinaryStrings, EarlierReleasesFollowTheCodePage) {
    BinaryText t;
    EXPECT_EQ(t.string(1, "\xE9"), u8(0xE9)); // nothing known yet: windows-1252
    t.string(9, "$ACADVER");
    t.string(1, "AC1018");
    EXPECT_FALSE(t.utf8);
    t.string(9, "$DWGCODEPAGE");
    t.string(3, "ANSI_1251");
    EXPECT_EQ(t.string(1, "\xE9"), u8(0x439));
    // The page applies to strings of other group codes too, not only to the header values.
    EXPECT_EQ(t.string(8, "\xC0\xC1"), u8(0x410) + u8(0x411));
}

TEST(BinaryStrings, ReleaseNamesThatSwitchToUtf8) {
    // After trimming, a name switches to UTF-8 when AC is followed by a number of at least 1021. A
    // plus sign passes, a minus sign or inner space does not, and AC must be in capitals, unlike
    // in Version::for_acadver, which takes either case and no sign. The last number of 32 bits is
    // accepted; one more overflows and counts as no release.
    const std::pair<std::string_view, bool> cases[] = {
        {"AC1021", true},        {"AC1032", true},   {" AC1024\t", true}, {"AC+1027", true},
        {"AC1018", false},       {"AC1015", false},  {"ac1021", false},   {"AC", false},
        {"AC1021x", false},      {"AC-1021", false}, {"AC 1021", false},  {"AC4294967295", true},
        {"AC4294967296", false}, {"2018", false},
    };
    for (const auto& [name, utf8] : cases) {
        BinaryText t;
        t.string(9, "$ACADVER");
        t.string(1, name);
        EXPECT_EQ(t.utf8, utf8) << name;
    }
    // A later $ACADVER value switches back.
    BinaryText t;
    t.string(9, "$ACADVER");
    t.string(1, "AC1021");
    t.string(9, "$ACADVER");
    t.string(1, "AC1015");
    EXPECT_FALSE(t.utf8);
}

TEST(BinaryStrings, ValueMustBeTheNextStringGroupWithItsCode) {
    {
        // Another string group between the name and its value breaks the pair.
        BinaryText t;
        // The name arms the state for exactly one following string. The group with code 1 uses
        // that up, so the page name after it is an ordinary value.
        t.string(9, "$DWGCODEPAGE");
        t.string(1, "x");
        t.string(3, "ANSI_1251");
        EXPECT_FALSE(t.decoder.has_value());
    }
    {
        // The wrong code for the value.
        BinaryText t;
        t.string(9, "$DWGCODEPAGE");
        t.string(1, "ANSI_1251");
        EXPECT_FALSE(t.decoder.has_value());
        t.string(9, "$ACADVER");
        t.string(3, "AC1021");
        EXPECT_FALSE(t.utf8);
    }
    {
        // Names compare exactly once trimmed; the variable name needs code 9.
        BinaryText t;
        // Binary files are stricter than ASCII ones here: the lower-case spelling that an ASCII
        // header may use is not recognised.
        t.string(9, "$dwgcodepage");
        t.string(3, "ANSI_1251");
        EXPECT_FALSE(t.decoder.has_value());
        t.string(2, "$DWGCODEPAGE");
        t.string(3, "ANSI_1251");
        EXPECT_FALSE(t.decoder.has_value());
        t.string(9, " $DWGCODEPAGE ");
        t.string(3, " DOS850 ");
        EXPECT_EQ(t.decoder, cp::Decoder{cp::Dos{&cp::kIbm850}});
        // Once the value is taken the state falls back to Other, so a second group with code 3
        // would not be read as another page name.
        EXPECT_EQ(t.previous, BinaryText::Previous::Other);
    }
}

TEST(BinaryStrings, UnknownCodePageWarnsAndUnsetsTheDecoder) {
    WarningLog log;
    BinaryText t;
    t.string(9, "$DWGCODEPAGE");
    // A known page is set first, to show that the unknown one clears it instead of leaving it in
    // force: afterwards 0xE9 reads as U+00E9 and no longer as U+0439.
    t.string(3, "ANSI_1251");
    ASSERT_TRUE(t.decoder.has_value());
    t.string(9, "$DWGCODEPAGE");
    t.string(3, "  ANSI_9999 ");
    EXPECT_FALSE(t.decoder.has_value());
    EXPECT_EQ(t.string(1, "\xE9"), u8(0xE9));
    ASSERT_EQ(WarningLog::lines().size(), 1u);
    EXPECT_EQ(WarningLog::lines()[0].second,
              "DXF: unknown code page `ANSI_9999`; reading the text as ANSI_1252");
}

// ---------------------------------------------------------------------------
// Escapes

TEST(UnicodeEscapes, ValidEscapesBecomeTheirCharacters) {
    // A \U escape takes exactly four digits, so an F after them is plain text. Two surrogates
    // join: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. In an \M escape the first digit picks the
    // page, with 1 for Shift_JIS, 2 for Big5, 3 for EUC-KR and 5 for GBK, and the other four are
    // the two bytes of the character. A backslash in front protects nothing and simply stays.
    const std::pair<std::string, std::string> cases[] = {
        {"\\U+00E9", u8(0xE9)},
        {"caf\\U+00e9!", "caf" + u8(0xE9) + "!"},
        {"\\U+D83D\\U+DE00", u8(0x1F600)},
        {"\\U+d83d\\U+de00x", u8(0x1F600) + "x"},
        {"\\U+00E9F", u8(0xE9) + "F"},
        {"\\U+0000", "\0"s},
        {"\\U+FFFF\\U+0041", u8(0xFFFF) + "A"},
        {"\\M+18140", u8(0x3000)},
        {"\\M+182A0", u8(0x3042)},
        {"\\M+2A440", u8(0x4E00)},
        {"\\M+3B0A1", u8(0xAC00)},
        {"\\M+5C4E3", u8(0x4F60)},
        {"a\\M+18140b\\U+00E9c", "a" + u8(0x3000) + "b" + u8(0xE9) + "c"},
        {"\\\\U+00E9", "\\" + u8(0xE9)},
    };
    for (const auto& [in, expected] : cases) EXPECT_EQ(unescape_unicode(in), expected) << in;
}

TEST(UnicodeEscapes, MalformedEscapesStayAsTheyAre) {
    for (std::string in : {
             "\\U+D83D"s,         // lone high surrogate
             "\\U+D83Dx"s,        // high surrogate before other text
             "\\U+DE00"s,         // lone low surrogate
             "\\U+DE00\\U+D83D"s, // pair in the wrong order
             "\\U+12"s,           // too few digits at the end
             "\\U+12G4"s,         // not hexadecimal
             "\\u+00E9"s,         // lower-case u
             "\\U00E9"s,          // no plus sign
             "\\M+48140"s,        // page 4 is none
             "\\M+08140"s,        // page 0 is none
             "\\M+68140"s,        // page 6 is none
             "\\M+1814"s,         // too few digits
             "\\M+10041"s,        // two characters, not one
             "\\M+1FFFF"s,        // malformed Shift_JIS bytes
             "\\M+28140"s,        // a Big5 lead outside the standard's index
             "\\m+18140"s,        // lower-case m
             "plain text"s,
         }) {
        // The whole input must come back, not just the part after the fault, so a failed escape
        // may consume nothing.
        EXPECT_EQ(unescape_unicode(in), in);
    }
    // A high surrogate before an escape that is no low surrogate stays; the
    // second escape is still read.
    EXPECT_EQ(unescape_unicode("\\U+D83D\\U+0041"), "\\U+D83DA");
}

TEST(UnicodeEscapes, EscapeAtAndMifEscapeAtReadOnlyAtTheirPosition) {
    // The first escape starts at 2 and is seven characters long, which puts the second one at 9.
    // Positions next to these give none, because neither function searches ahead.
    const std::string_view text = "ab\\U+0041\\M+18140";
    EXPECT_EQ(escape_at(text, 2), std::optional<std::uint16_t>(0x41));
    EXPECT_FALSE(escape_at(text, 1).has_value());
    EXPECT_FALSE(escape_at(text, 3).has_value());
    // The bare 16-bit unit is returned, even for half of a surrogate pair; joining the halves is
    // left to the caller.
    EXPECT_EQ(escape_at("\\U+D83D", 0), std::optional<std::uint16_t>(0xD83D));
    // The end of the text and positions beyond it are allowed and give none.
    EXPECT_FALSE(escape_at(text, text.size()).has_value());
    EXPECT_FALSE(escape_at(text, text.size() + 5).has_value());
    EXPECT_EQ(mif_escape_at(text, 9), std::optional<char32_t>(0x3000));
    EXPECT_FALSE(mif_escape_at(text, 2).has_value());
    EXPECT_FALSE(mif_escape_at(text, 10).has_value());
    EXPECT_FALSE(mif_escape_at(text, text.size() + 1).has_value());
}

TEST(UnicodeEscapes, EscapingForEarlyReleases) {
    // The output starts out non-empty because the function appends. CR and LF each become a space,
    // so the pair leaves two; other control characters and the backslash pass unchanged.
    std::string out = "x=";
    escape_unicode("a\r\nb\t\x01" + u8(0x1F600) + u8(0xE9) + u8(0x4E00) + "\\", out);
    EXPECT_EQ(out, "x=a  b\t\x01\\U+D83D\\U+DE00\\U+00E9\\U+4E00\\");
    std::string empty;
    escape_unicode("", empty);
    EXPECT_EQ(empty, "");
}

// Text written for a file of a code page: what the page holds becomes its
// bytes, the rest escapes; the page's reading and the unescaping give the
// text back.
TEST(UnicodeEscapes, EscapingInACodePageWritesWhatThePageHoldsAsItsBytes) {
    struct Case {
        const char* page;
        std::string text;
        std::string written;
    };
    // The same character changes form with the page: capital omega is D9 in windows-1253 and EA in
    // DOS437, but an escape in windows-1252, which lacks it.
    const std::vector<Case> cases = {
        {"ANSI_1252", "trac" + u8(0xE9), "trac\xE9"},
        {"ANSI_1252", u8(0x20AC) + u8(0x3A9) + "\r\n", "\x80\\U+03A9  "},
        {"ANSI_1252", u8(0x1F600), "\\U+D83D\\U+DE00"},
        {"ANSI_1251", u8(0x416) + u8(0xE9), "\xC6\\U+00E9"},
        {"ANSI_1253", u8(0x3A9), "\xD9"},
        {"DOS850", u8(0xE9) + u8(0x416), "\x82\\U+0416"},
        {"DOS437", u8(0x3A9), "\xEA"},
        {"ANSI_932", u8(0x3042) + u8(0xE9), "\x82\xA0\\U+00E9"},
        // Shift_JIS has no yen sign of its own: the converter's 0x5C is a
        // backslash to every reader.
        {"ANSI_932", u8(0xA5), "\\U+00A5"},
        {"ANSI_936", u8(0x4F60), "\xC4\xE3"},
        {"ANSI_949", u8(0xAC00), "\xB0\xA1"},
        {"ANSI_950", u8(0x4E00), "\xA4\x40"},
        // UTF-8 is no code page of the early releases: everything escapes.
        {"UTF8", "trac" + u8(0xE9), "trac\\U+00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const auto page = cp::decoder(c.page);
        ASSERT_TRUE(page.has_value());
        std::string out = "=";
        escape_unicode(c.text, *page, out);
        EXPECT_EQ(out, "=" + c.written);
        // Line breaks were written as spaces and cannot be recovered, so the expected text gets
        // the same change before the round trip is compared.
        std::string text = c.text;
        for (char& ch : text)
            if (ch == '\r' || ch == '\n') ch = ' ';
        // Reading undoes the writing in reverse order: the page decodes the bytes first, and the
        // escapes, which are plain ASCII, are resolved in the result.
        EXPECT_EQ(unescape_unicode(cp::decode(c.written, *page).text()), text);
    }
}

TEST(UnicodeEscapes, EveryCharacterOfASingleByteTableIsWrittenAsItsByte) {
    for (const char* name :
         {"ANSI_1250", "ANSI_1252", "ANSI_1255", "ANSI_874", "DOS852", "ISO8859_5", "MACINTOSH"}) {
        SCOPED_TRACE(name);
        const auto page = cp::decoder(name);
        ASSERT_TRUE(page.has_value());
        for (int b = 0x80; b <= 0xFF; ++b) {
            const std::string byte(1, static_cast<char>(b));
            // The text is copied because the decoded object is a temporary that ends with this
            // statement, and a view of its converted text would dangle.
            const std::string text = std::string(cp::decode(byte, *page).text());
            // A hole has no character to write back. C1 controls are not skipped: byte 0x81 of
            // windows-1252 reads as U+0081 and must return as 0x81.
            if (text == u8(0xFFFD)) continue; // unmapped
            std::string out;
            escape_unicode(text, *page, out);
            EXPECT_EQ(out, byte) << "byte " << b;
        }
    }
}

TEST(UnicodeEscapes, EscapedTextReadsBackUnchanged) {
    // The samples sit on the borders: U+10000 and U+10FFFF are the first and last characters that
    // need a pair, while U+D7FF and U+E000 enclose the surrogates. Backslashes are written as they
    // are, so the sample that has them uses only incomplete escapes, which reading leaves alone.
    for (std::string text : {
             "plain"s,
             u8(0xE9) + "t" + u8(0xE9),
             u8(0x1F600) + u8(0x10FFFF) + u8(0x10000),
             u8(0x65E5) + u8(0x672C) + u8(0x8A9E),
             u8(0xD7FF) + u8(0xE000) + u8(0xFFFD),
             "back\\slash \\U+12 and \\M+4 stay"s,
             "\x7F\x01"s,
         }) {
        std::string escaped;
        escape_unicode(text, escaped);
        // Without a page the output is pure ASCII. The cast matters where char is signed: a byte
        // such as 0xE9 would be negative there and pass the comparison.
        for (char c : escaped) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << text;
        EXPECT_EQ(unescape_unicode(escaped), text);
    }
}

} // namespace
