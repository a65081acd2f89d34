#include "zendral_base/utf8.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

namespace utf8 = zendral_base::utf8;

TEST(Utf8, CountsCodePoints) {
    EXPECT_EQ(utf8::count(""), 0u);
    EXPECT_EQ(utf8::count("abc"), 3u);
    EXPECT_EQ(utf8::count("\xC3\xA9t\xC3\xA9"), 3u); // été
    EXPECT_EQ(utf8::count("\xE2\x82\xAC"), 1u);      // €
    EXPECT_EQ(utf8::count("\xF0\x9F\x98\x80x"), 2u); // emoji, x
    EXPECT_EQ(utf8::count("\xFF\xC3"), 2u);          // two malformed bytes
}

TEST(Utf8, CountsLongAsciiRunsAroundEverySequence) {
    // Runs of ASCII are counted eight bytes at a time: a sequence, whole,
    // malformed or cut off at the end, at every place around those steps.
    struct Piece {
        std::string bytes;
        size_t chars;
    };
    const Piece pieces[] = {
        {"\xC3\xA9", 1}, {"\xE2\x82\xAC", 1}, {"\xF0\x9F\x98\x80", 1}, {"\xFF", 1},
        {"\x80\x80", 2}, {"\xE2\x82", 2},        {"\x7F", 1},
    };
    for (const Piece& piece : pieces) {
        for (size_t before = 0; before <= 17; ++before) {
            for (size_t after : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}}) {
                SCOPED_TRACE(testing::Message() << piece.bytes.size() << " bytes after " << before
                                                << ", " << after << " after");
                const std::string text = std::string(before, 'a') + piece.bytes + std::string(after, 'b');
                EXPECT_EQ(utf8::count(text), before + piece.chars + after);
            }
        }
    }
    // A sequence cut at the very end after a long run: its lead byte alone
    // is one malformed character.
    EXPECT_EQ(utf8::count(std::string(24, 'x') + "\xF0\x9F"), 26u);
    EXPECT_EQ(utf8::count(std::string(3'000'000, 'x') + "\xE2\x80\xA6"), 3'000'001u);
}

TEST(Utf8, FirstCharsNeverCutsASequence) {
    EXPECT_EQ(utf8::first_chars("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t"); // été -> ét
    EXPECT_EQ(utf8::first_chars("\xF0\x9F\x98\x80x", 1), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8::first_chars("ab", 5), "ab");
    EXPECT_EQ(utf8::first_chars("ab", 0), "");
    EXPECT_EQ(utf8::first_chars("\xFFz", 1), "\xFF"); // a malformed byte is one
}

TEST(Utf8, EncodesAndDecodesEveryLength) {
    for (char32_t cp : {U'A', U'\u00E9', U'\u20AC', U'\U0001F600'}) {
        std::string s;
        utf8::append(s, cp);
        size_t pos = 0;
        EXPECT_EQ(utf8::decode(s, pos), cp);
        EXPECT_EQ(pos, s.size());
    }
}

TEST(Utf8, RejectsMalformedSequences) {
    EXPECT_TRUE(utf8::is_valid("plain \xE2\x82\xAC"));
    EXPECT_TRUE(utf8::is_valid("\xEF\xBF\xBD"));  // U+FFFD spelled out
    EXPECT_FALSE(utf8::is_valid("\xC0\x80"));     // overlong
    EXPECT_FALSE(utf8::is_valid("\xED\xA0\x80")); // surrogate
    EXPECT_FALSE(utf8::is_valid("\xE2\x82"));     // truncated
    // Long ASCII runs are looked at many bytes at once: a bad byte or a good
    // sequence at any place in one must still be seen.
    for (size_t at = 0; at < 100; ++at) {
        std::string text(100, 'a');
        text[at] = '\xFF';
        EXPECT_FALSE(utf8::is_valid(text)) << at;
        text.replace(at, 1, "\xE2\x82\xAC");
        EXPECT_TRUE(utf8::is_valid(text)) << at;
    }
}

TEST(Utf8, LossyReplacesEachBrokenSequenceOnce) {
    EXPECT_EQ(utf8::lossy("ok \xE2\x82\xAC"), "ok \xE2\x82\xAC");
    EXPECT_EQ(utf8::lossy("a\xE2\x82z"), "a\xEF\xBF\xBDz");         // truncated: one U+FFFD
    EXPECT_EQ(utf8::lossy("\xFF\xFE"), "\xEF\xBF\xBD\xEF\xBF\xBD"); // two bad bytes
    EXPECT_EQ(utf8::lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // surrogate
}

TEST(Utf8, TrimsUnicodeWhiteSpace) {
    EXPECT_EQ(utf8::trim("  red \t"), "red");
    EXPECT_EQ(utf8::trim("\xC2\xA0"
                         "a b"
                         "\xE3\x80\x80"),
              "a b"); // no-break space, ideographic space
    EXPECT_EQ(utf8::trim("\xE2\x80\x8B"
                         "a"),
              "\xE2\x80\x8B"
              "a"); // zero-width space is not white space
    EXPECT_EQ(utf8::trim("   "), "");
    // Ending in a letter after a broken sequence, or in white space that is
    // not ASCII, or in ASCII white space after a letter that is not.
    EXPECT_EQ(utf8::trim(" x\xE2\x80"
                         "a"),
              "x\xE2\x80"
              "a");
    EXPECT_EQ(utf8::trim("a\xC2\xA0"), "a");
    EXPECT_EQ(utf8::trim("\xC3\x89 \n"), "\xC3\x89");
    EXPECT_EQ(utf8::ascii_lower("ByLayer \xC3\x89"), "bylayer \xC3\x89");
}

TEST(Utf8, NamesCompareWithAsciiLettersFolded) {
    EXPECT_TRUE(utf8::ascii_iequal("Layout1", "LAYOUT1"));
    EXPECT_TRUE(utf8::ascii_iequal("", ""));
    EXPECT_FALSE(utf8::ascii_iequal("Layout1", "Layout1 "));
    EXPECT_FALSE(utf8::ascii_iequal("\xC3\xA9", "\xC3\x89")); // é and É are not folded
    EXPECT_FALSE(utf8::ascii_iequal("a[", "A{"));             // only letters fold
}

} // namespace

TEST(Utf8Case, UpperRaisesOnlyAsciiLettersAndTrimStartKeepsTheEnd) {
    EXPECT_EQ(zendral_base::utf8::ascii_upper("line_é1z"), "LINE_é1Z");
    EXPECT_EQ(zendral_base::utf8::trim_start("\u3000 \tab \t"), "ab \t");
    EXPECT_EQ(zendral_base::utf8::trim_start(" \t"), "");
}
