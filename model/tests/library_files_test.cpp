/*
 * Hands small texts to parse_pat and parse_lin and checks both halves of what comes back: the
 * definitions in items and the problems in warnings. The helpers number, angle, header and warn
 * are tested on their own first. Warnings are mostly compared as finished sentences, which pins
 * their line number, order and wording together. In both formats a * line opens a definition and
 * the lines after it fill it; a malformed line drops its whole definition, and later definitions
 * are still read. The last test runs parse_pat over real files when they are present.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zendral_model/library_files.hpp"

namespace library_files_test {
namespace {

using namespace zendral_model;
using namespace zendral_model::library::files;

using Warnings = std::vector<std::string>;

// Counts pieces, not bytes: 255 copies of a two-byte character make 510 bytes, which is how the
// tests tell a limit in characters from one in bytes.
std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// "n1,n2,...": `n` dashes of 0.1 after the five leading numbers.
std::string family_with_dashes(std::size_t n) {
    // Each piece brings its own leading comma, so n = 2 gives 0,0,0,0,1,.1,.1 with no comma at the
    // end. The fifth number is 1 because a zero there would be refused as zero spacing.
    return "0,0,0,0,1" + repeat(",.1", n);
}

// Pattern names come back in upper case, so a test that writes *p must expect P here.
std::vector<std::string> names_of(const Parsed<UserPattern>& p) {
    std::vector<std::string> out;
    for (const UserPattern& u : p.items) out.push_back(u.name);
    return out;
}

// Linetype names keep the case they were written in, unlike pattern names.
std::vector<std::string> names_of(const Parsed<Linetype>& p) {
    std::vector<std::string> out;
    for (const Linetype& l : p.items) out.push_back(l.name);
    return out;
}

// Includes elements made just to carry a text; those show up as length 0.
std::vector<double> lengths(const Linetype& lt) {
    std::vector<double> out;
    for (const DashElement& e : lt.elements) out.push_back(e.length);
    return out;
}

// ---------------------------------------------------------------- numbers

TEST(LibraryFilesNumber, AcceptsPlainDecimalsOnly) {
    // An empty optional marks a field that must be refused. The limit is one million either way,
    // and it applies to the value, not to the digits: 1e6 passes, 1000000.5 does not, and
    // 0.00001e6 is read as 10. A value too small for a double becomes 0, as with 1e-400, while one
    // too large, such as 1e400, is refused.
    const struct {
        const char* field;
        std::optional<double> value;
    } cases[] = {
        {"1e6", 1e6},
        {".5", 0.5},
        {"1.", 1.0},
        {"+2.5e+1", 25.0},
        {" -3 ", -3.0},
        {"-1000000", -1e6},
        {"0", 0.0},
        {"1e-400", 0.0},
        {"2e6", {}},
        {"1000000.5", {}},
        {"inf", {}},
        {"nan", {}},
        {"-infinity", {}},
        {"0x10", {}},
        {"1_0", {}},
        {"1 0", {}},
        {".", {}},
        {"", {}},
        {"+", {}},
        {"1e", {}},
        {"1e+", {}},
        {"e5", {}},
        {"1e400", {}},
        {"1,5", {}},
        {"1000000e-400", 0.0},
        {"0.00001e6", 10.0},
        {"--1", {}},
        {"1.5.2", {}},
    };
    for (const auto& c : cases) {
        const std::optional<double> got = number(c.field);
        // Has to come before the comparison of values: past this line got holds a value whenever
        // the case does, so reading *got below is valid.
        ASSERT_EQ(got.has_value(), c.value.has_value()) << "`" << c.field << "`";
        if (c.value) {
            EXPECT_DOUBLE_EQ(*got, *c.value) << "`" << c.field << "`";
        }
    }
}

TEST(LibraryFilesNumber, AnglesTakeAUnitSuffixAndALimit) {
    // The result is in radians. A bare number and the suffix d mean degrees, g means gradians
    // (100g is a quarter turn) and r means radians, in either case and with blanks before the
    // suffix. The limit is tighter than that of number(): 200000 is refused here although it is
    // below a million, and a suffix does not lift the limit, as 100001r shows.
    const struct {
        const char* value;
        std::optional<double> radians;
    } cases[] = {
        {"90", 1.5707963267948966},
        {"90d", 1.5707963267948966},
        {"100g", 1.5707963267948966},
        {"1.5r", 1.5},
        {"45", 0.7853981633974483},
        {"-30", -0.5235987755982988},
        {" 90 D ", 1.5707963267948966},
        {"0.0", 0.0},
        {"100000", 100000 * 0.017453292519943295},
        {"200000", {}},
        {"100001r", {}},
        {"", {}},
        {"d", {}},
        {"90x", {}},
        {"9 0", {}},
    };
    for (const auto& c : cases) {
        const std::optional<double> got = angle(c.value);
        ASSERT_EQ(got.has_value(), c.radians.has_value()) << "`" << c.value << "`";
        if (c.radians) {
            EXPECT_DOUBLE_EQ(*got, *c.radians) << "`" << c.value << "`";
        }
    }
}

// ---------------------------------------------------------------- headers

TEST(LibraryFilesHeader, SplitsAtTheFirstComma) {
    // The result is a variant: a pair of name and description when the header is accepted, or the
    // WarningKind that says why not. Both halves are trimmed at their ends, but later commas and
    // the blanks around them stay in the description.
    auto h = header(" Brick , Bricks, laid , in rows ");
    ASSERT_TRUE((std::holds_alternative<std::pair<std::string, std::string>>(h)));
    EXPECT_EQ(std::get<0>(h).first, "Brick");
    EXPECT_EQ(std::get<0>(h).second, "Bricks, laid , in rows");

    h = header("Plain");
    // A missing comma is no error; the description is then empty.
    EXPECT_EQ(std::get<0>(h), (std::pair<std::string, std::string>{"Plain", ""}));
}

TEST(LibraryFilesHeader, RefusesEmptyLongAndControlNames) {
    // An empty name and an unusable one are different kinds of refusal. Control characters include
    // 0x7f and U+0085, which takes two bytes in UTF-8, so a test of single bytes below 0x20 would
    // miss them. Some literals are broken in two because a hex escape swallows every hex digit
    // after it: \x07 directly followed by b would be read as one number.
    const struct {
        std::string text;
        WarningKind refused;
    } cases[] = {
        {"", WarningKind::NoName},
        {"  ,description", WarningKind::NoName},
        {std::string(256, 'n'), WarningKind::BadName},
        {"a\x07"
         "b",
         WarningKind::BadName},
        {"a\x7f", WarningKind::BadName},
        {"a\xc2\x85"
         "b",
         WarningKind::BadName},
    };
    for (const auto& c : cases) {
        auto h = header(c.text);
        ASSERT_TRUE(std::holds_alternative<WarningKind>(h)) << c.text;
        EXPECT_EQ(std::get<WarningKind>(h), c.refused) << c.text;
    }
    // 255 characters, counted as characters and not bytes.
    const std::string wide = repeat("\xc3\xa9", 255); // é
    auto h = header(wide);
    ASSERT_TRUE((std::holds_alternative<std::pair<std::string, std::string>>(h)));
    EXPECT_EQ(std::get<0>(h).first, wide);
}

TEST(LibraryFilesHeader, DescriptionsLoseControlsAndAreCut) {
    // A description is repaired where a name would be refused: the three control characters vanish
    // and the letters around them close up to abcd.
    auto h = header("N,a\x07"
                    "b\x7f"
                    "c\xc2\x85"
                    "d");
    EXPECT_EQ(std::get<0>(h).second, "abcd");

    // Too long a description is cut at 255 characters, while a name one character over the same
    // limit loses the whole definition.
    h = header("N," + std::string(300, 'x'));
    EXPECT_EQ(std::get<0>(h).second, std::string(255, 'x'));

    // Cut by characters: no character is split.
    h = header("N," + repeat("\xc3\xa9", 300));
    EXPECT_EQ(std::get<0>(h).second, repeat("\xc3\xa9", 255));
}

TEST(LibraryFilesWarn, ListsAHundredThenOneMoreLine) {
    Parsed<int> p;
    // Warnings 1 to 100 are stored, number 101 is replaced by the closing line, and 102 to 105 add
    // nothing, which makes 101 entries.
    for (std::uint64_t i = 1; i <= 105; ++i) p.warn(i, WarningKind::NoName);
    ASSERT_EQ(p.warnings.size(), 101u);
    EXPECT_EQ(text(p.warnings.front()), "line 1: a definition without a name; skipped");
    EXPECT_EQ(text(p.warnings[99]), "line 100: a definition without a name; skipped");
    // The closing entry equals a default-built Warning, so the default kind has to stay
    // MoreNotListed; its sentence carries no line number.
    EXPECT_EQ(p.warnings.back(), Warning{});
    EXPECT_EQ(text(p.warnings.back()), "more problems not listed");
}

// Each kind's English sentence, with its line and values in place: the
// texts scripts and JSON callers have always read.
TEST(LibraryFilesWarn, EachKindSaysItsOwnSentence) {
    using K = WarningKind;
    // The fields are kind, line, definition name and offending value; a sentence uses those its
    // kind needs. The last case carries the largest 64-bit unsigned number as its line, so a
    // conversion to a narrower or signed type on the way to the text would show.
    const struct {
        Warning warning;
        const char* text;
    } cases[] = {
        {{K::MoreNotListed, 0, "", ""}, "more problems not listed"},
        {{K::LineTooLong, 7, "", ""}, "line 7: line too long; skipped"},
        {{K::NoName, 1, "", ""}, "line 1: a definition without a name; skipped"},
        {{K::BadName, 2, "", ""},
         "line 2: a definition name that is too long or has control characters; skipped"},
        {{K::FamilyWithoutHeader, 3, "", ""},
         "line 3: line family without a *NAME line before it; skipped"},
        {{K::NoFamilies, 4, "P", ""}, "line 4: pattern P has no line families; skipped"},
        {{K::TooManyPatterns, 5, "P", ""}, "line 5: more than 4096 patterns; P skipped"},
        {{K::PatternTwice, 6, "P", ""},
         "line 6: pattern P is defined twice; the first definition is kept"},
        {{K::TooManyFamilies, 8, "P", ""},
         "line 8: pattern P: more than 1024 line families; skipped"},
        {{K::TooManyDashes, 9, "P", ""},
         "line 9: pattern P: more than 256 dashes in a line family; skipped"},
        {{K::FamilyNotANumber, 10, "P", "x y"}, "line 10: pattern P: `x y` is not a number; skipped"},
        {{K::FamilyTooShort, 11, "P", ""},
         "line 11: pattern P: a line family needs angle, x, y, delta-x and delta-y; skipped"},
        {{K::FamilyZeroSpacing, 12, "P", ""},
         "line 12: pattern P: a line family with zero spacing (delta-y); skipped"},
        {{K::PatternLineWithoutHeader, 13, "", ""},
         "line 13: pattern line without a *NAME line before it; skipped"},
        {{K::NoPatternLine, 14, "L", ""}, "line 14: linetype L has no pattern line; skipped"},
        {{K::TooManyLinetypes, 15, "", ""}, "line 15: more than 4096 linetypes; the rest are skipped"},
        {{K::LinetypeTwice, 16, "L", ""},
         "line 16: linetype L is defined twice; the first definition is kept"},
        {{K::ShapeLeftOut, 17, "L", "CIRC1"},
         "line 17: linetype L: shape CIRC1 needs an SHX shape file, which Vantor CAD can't read; "
         "left out"},
        {{K::UnknownAlignment, 18, "L", "B"},
         "line 18: linetype L: unknown alignment `B` (expected A); skipped"},
        {{K::StrayCloseBracket, 19, "L", ""}, "line 19: linetype L: a ] without its [; skipped"},
        {{K::TooManyElements, 20, "L", ""}, "line 20: linetype L: more than 256 elements; skipped"},
        {{K::Unclosed, 21, "L", ""}, "line 21: linetype L: an unclosed [ or \"; skipped"},
        {{K::IncompleteElement, 22, "L", "[a]b"},
         "line 22: linetype L: `[a]b` is not a complete [ ] element; skipped"},
        {{K::NotADashLength, 23, "L", "-"}, "line 23: linetype L: `-` is not a dash length; skipped"},
        {{K::NoDashes, 24, "L", ""}, "line 24: linetype L: no dashes; skipped"},
        {{K::ZeroLength, 25, "L", ""}, "line 25: linetype L: every element has zero length; skipped"},
        {{K::BadEmbeddedText, 26, "L", ""},
         "line 26: linetype L: embedded text that is too long or has control characters; skipped"},
        {{K::TextNoComma, 27, "L", ""},
         "line 27: linetype L: text element: expected a comma after the text; skipped"},
        {{K::TextNoStyle, 28, "L", ""},
         "line 28: linetype L: text element: the text style is missing; skipped"},
        {{K::TextNotKeyValue, 29, "L", "R"},
         "line 29: linetype L: text element: `R` is not key=value; skipped"},
        {{K::TextBadRotation, 30, "L", "9x"},
         "line 30: linetype L: text element: bad rotation `9x`; skipped"},
        {{K::TextBadScale, 31, "L", "0"}, "line 31: linetype L: text element: bad scale `0`; skipped"},
        {{K::TextBadXOffset, 32, "L", "a"},
         "line 32: linetype L: text element: bad X offset `a`; skipped"},
        {{K::TextBadYOffset, 33, "L", "b"},
         "line 33: linetype L: text element: bad Y offset `b`; skipped"},
        {{K::TextUnknownOption, 18446744073709551615u, "L", "Q"},
         "line 18446744073709551615: linetype L: text element: unknown option `Q`; skipped"},
    };
    // One flag per kind, sized from the last enumerator. TextUnknownOption must therefore stay
    // last, and the kinds must count up from 0 without gaps, since a gap would leave a flag that
    // no case can set.
    std::vector<bool> seen(static_cast<std::size_t>(K::TextUnknownOption) + 1);
    for (const auto& c : cases) {
        EXPECT_EQ(text(c.warning), c.text);
        // at() throws for a kind numbered beyond TextUnknownOption instead of writing outside the
        // vector.
        seen.at(static_cast<std::size_t>(c.warning.kind)) = true;
    }
    // Every kind has its case: a new kind comes with its sentence here.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
}

// ---------------------------------------------------------------- pattern files

TEST(PatternFile, ReadsPatternsWithTheirFamilies) {
    // In pattern files a semicolon starts a comment anywhere in a line, even in a header, so the
    // description of the first pattern ends at brick.
    const auto p = parse_pat("; a comment line\n"
                             "*ansi31, Iron, brick ; the comment goes\n"
                             "45, 0,0, 0,.125\n"
                             "\n"
                             "*Dashes\n"
                             "0,0,0,.1,.2,.3,-.1,\n"
                             "90,1,2,3,4\n");
    EXPECT_EQ(texts(p.warnings), Warnings{});
    ASSERT_EQ(p.items.size(), 2u);
    // The first five numbers become angle, origin and delta, and whatever follows becomes the
    // dashes. The angle stays in degrees as written: 45 is stored as 45, not converted to radians.
    EXPECT_EQ(p.items[0], (UserPattern{"ANSI31", "Iron, brick", {{45, {0, 0}, {0, 0.125}, {}}}}));
    EXPECT_EQ(p.items[1],
              (UserPattern{
                  "DASHES", "", {{0, {0, 0}, {0.1, 0.2}, {0.3, -0.1}}, {90, {1, 2}, {3, 4}, {}}}}));
}

TEST(PatternFile, TextShapeDoesNotChangeTheReading) {
    const std::string plain = "*P,d\n0,0,0,0,1\n*Q\n45,1,1,0,2,1,-1";
    const auto expected = parse_pat(plain);
    // Without this check two empty results would compare equal and the loop below would prove
    // nothing.
    ASSERT_EQ(expected.items.size(), 2u);
    for (const std::string& text : {
             "\xEF\xBB\xBF\xEF\xBB\xBF" + plain,                            // two byte order marks
             std::string("*P,d\r\n0,0,0,0,1\r\n*Q\r\n45,1,1,0,2,1,-1\r\n"), // CR LF
             plain + "\n",                                                  // final line feed
             std::string("  *P , d  \n\t0,0,0,0,1\n*Q\n45,1,1,0,2,1,-1,"), // blanks, trailing comma
         }) {
        const auto got = parse_pat(text);
        EXPECT_EQ(got.items, expected.items) << text;
        EXPECT_EQ(texts(got.warnings), Warnings{}) << text;
    }
    // The line after the marks is line 1; a mark later on is text.
    EXPECT_EQ(texts(parse_pat("\xEF\xBB\xBF\xEF\xBB\xBF"
                              "1,2,3,4,5")
                        .warnings),
              Warnings{"line 1: line family without a *NAME line before it; skipped"});
    // The mark stays glued to the first field, so that field is no longer a number, and the
    // warning quotes it with the mark included.
    EXPECT_EQ(texts(parse_pat("*P\n\xEF\xBB\xBF"
                              "0,0,0,0,1")
                        .warnings),
              Warnings{"line 2: pattern P: `\xEF\xBB\xBF"
                       "0` is not a number; skipped"});
}

TEST(PatternFile, FamilyErrorsRefuseTheirPattern) {
    // Empty fields are skipped among the dashes but refused among the five leading numbers:
    // 0,0,0,0,1,,.5,, is fine and 0,,0,0,1 is not. Spacing counts as zero by size, not by exact
    // comparison, so 1e-9 passes with either sign and 1e-10 does not. The quoted value is the
    // trimmed field, which is why ` inf ` is reported as `inf`.
    const struct {
        const char* family;
        const char* warning; // on line 2; empty when the family is fine
    } cases[] = {
        {"45, 0,0, 0,.125", ""},
        {"45, 0,0, 0,.125,", ""},
        {"0,0,0,0,1e-9", ""},
        {"0,0,0,0,-1e-9", ""},
        {"0,0,0,0,1,,.5,,", ""},
        {"0,0,0,0", "pattern P: a line family needs angle, x, y, delta-x and delta-y; skipped"},
        {"0,0,0,0,0", "pattern P: a line family with zero spacing (delta-y); skipped"},
        {"0,0,0,0,1e-10", "pattern P: a line family with zero spacing (delta-y); skipped"},
        {"0,,0,0,1", "pattern P: `` is not a number; skipped"},
        {"0,0,0,0,2e6", "pattern P: `2e6` is not a number; skipped"},
        {"0,0,0,0,1, inf ", "pattern P: `inf` is not a number; skipped"},
        {"0,0,0,0,1,0x10", "pattern P: `0x10` is not a number; skipped"},
        {"0,0,0,0,1,1_0", "pattern P: `1_0` is not a number; skipped"},
        {"0,0,0,0,1,nan", "pattern P: `nan` is not a number; skipped"},
    };
    for (const auto& c : cases) {
        const auto p = parse_pat(std::string("*p\n") + c.family + "\n");
        // Looks at the first character: a zero there means an empty string, the mark for a family
        // that must be accepted.
        if (*c.warning == 0) {
            EXPECT_EQ(texts(p.warnings), Warnings{}) << c.family;
            EXPECT_EQ(names_of(p), std::vector<std::string>{"P"}) << c.family;
        } else {
            // Exactly one warning is expected. A pattern refused for a bad family must not also be
            // reported as having no line families.
            EXPECT_EQ(texts(p.warnings), Warnings{std::string("line 2: ") + c.warning}) << c.family;
            EXPECT_TRUE(p.items.empty()) << c.family;
        }
    }
}

TEST(PatternFile, ARefusedPatternIgnoresItsLaterFamilies) {
    const auto p = parse_pat("*A\n0,0,0,0,1\n1,2,3,4\n0,0,0,0,1\nbad\n*B\n0,0,0,0,1\n");
    EXPECT_EQ(texts(p.warnings), Warnings{"line 3: pattern A: a line family needs angle, x, y, "
                                   "delta-x and delta-y; skipped"});
    EXPECT_EQ(names_of(p), std::vector<std::string>{"B"});
}

TEST(PatternFile, DashLimitIs256) {
    auto p = parse_pat("*P\n" + family_with_dashes(256) + "\n");
    ASSERT_EQ(p.items.size(), 1u);
    EXPECT_EQ(p.items[0].lines[0].dashes.size(), 256u);
    // The limit counts dashes, not fields, so the empty fields after the 256th dash do not go over
    // it.
    EXPECT_EQ(parse_pat("*P\n" + family_with_dashes(256) + ",\n").items.size(), 1u);
    EXPECT_EQ(parse_pat("*P\n" + family_with_dashes(256) + ", , \n").items.size(), 1u);

    p = parse_pat("*P\n" + family_with_dashes(257) + "\n");
    // One dash too many drops the pattern; the list is not cut to 256.
    EXPECT_TRUE(p.items.empty());
    EXPECT_EQ(texts(p.warnings),
              Warnings{"line 2: pattern P: more than 256 dashes in a line family; skipped"});
}

TEST(PatternFile, FamilyLimitIs1024) {
    const std::string families = repeat("0,0,0,0,1\n", 1024);
    auto p = parse_pat("*P\n" + families);
    ASSERT_EQ(p.items.size(), 1u);
    EXPECT_EQ(p.items[0].lines.size(), 1024u);

    p = parse_pat("*P\n" + families + "0,0,0,0,1\n0,0,0,0,1\n*Q\n0,0,0,0,1\n");
    EXPECT_EQ(names_of(p), std::vector<std::string>{"Q"});
    EXPECT_EQ(texts(p.warnings), Warnings{"line 1026: pattern P: more than 1024 line families; skipped"});
}

TEST(PatternFile, HeaderProblemsAndClosingWarnings) {
    const std::string name255(255, 'n');
    const std::string name256(256, 'n');
    const auto p = parse_pat("*" + name255 +
                             "\n0,0,0,0,1\n" // 1-2: kept
                             "*" +
                             name256 +
                             ",too long\n"           // 3
                             "0,0,0,0,1\n"           // 4
                             "*,no name\n"           // 5
                             "*Empty\n"              // 6
                             "*empty\n0,0,0,0,1\n"   // 7-8
                             "*EMPTY\n0,0,0,0,2\n"); // 9-10
    EXPECT_EQ(names_of(p), (std::vector<std::string>{std::string(255, 'N'), "EMPTY"}));
    // Tells the two definitions apart: the kept one has delta-y 1, the later one 2.
    EXPECT_EQ(p.items[1].lines[0].delta[1], 1.0);
    EXPECT_EQ(texts(p.warnings),
              (Warnings{
                  "line 3: a definition name that is too long or has control characters; skipped",
                  "line 4: line family without a *NAME line before it; skipped",
                  "line 5: a definition without a name; skipped",
                  "line 6: pattern EMPTY has no line families; skipped",
                  "line 9: pattern EMPTY is defined twice; the first definition is kept",
              }));
}

TEST(PatternFile, ClosingWarningsComeAfterThoseOfThePatternsLines) {
    // The second pattern is a repeat of A, yet just its bad family is reported: whether a name is
    // taken is decided when a pattern closes, and a refused pattern never gets that far.
    const auto p = parse_pat("*A\n0,0,0,0,1\n*a\n0,0,0,0,1\n0,0\n");
    EXPECT_EQ(texts(p.warnings), (Warnings{"line 5: pattern A: a line family needs angle, x, y, "
                                    "delta-x and delta-y; skipped"}));
    const auto q = parse_pat("*A\n0,0,0,0,1\n*a\n0,0,0,0,1\n" + std::string(4097, '1') + "\n");
    EXPECT_EQ(texts(q.warnings), (Warnings{"line 5: line too long; skipped",
                                    "line 3: pattern A is defined twice; the first definition "
                                    "is kept"}));
}

TEST(PatternFile, LineLengthCountsAfterCommentAndTrim) {
    // 4096 characters: read as a family (its first field is a long zero).
    auto p = parse_pat("*P\n" + std::string(4096 - 9, '0') + "0,0,0,0,1\n");
    EXPECT_EQ(texts(p.warnings), Warnings{});
    // One character more and the line is dropped, which leaves the pattern without a family; hence
    // the second warning, under the header's line number.
    p = parse_pat("*P\n" + std::string(4097 - 9, '0') + "0,0,0,0,1\n");
    EXPECT_EQ(texts(p.warnings), (Warnings{"line 2: line too long; skipped",
                                    "line 1: pattern P has no line families; skipped"}));
    // A long comment and blanks around do not count.
    p = parse_pat("*P\n   0,0,0,0,1 ;" + std::string(10000, 'c') + "\n");
    EXPECT_EQ(texts(p.warnings), Warnings{});
    EXPECT_EQ(p.items.size(), 1u);
}

TEST(PatternFile, WarningsAreCapped) {
    // There is no header at all, so every line earns a warning: 100 are listed, and the closing
    // line stands for the other five.
    const auto p = parse_pat(repeat("1,2,3,4,5\n", 105));
    ASSERT_EQ(p.warnings.size(), 101u);
    EXPECT_EQ(text(p.warnings.front()), "line 1: line family without a *NAME line before it; skipped");
    EXPECT_EQ(text(p.warnings[99]), "line 100: line family without a *NAME line before it; skipped");
    EXPECT_EQ(text(p.warnings.back()), "more problems not listed");
}

TEST(PatternFile, EmptyTextGivesNothing) {
    // Nothing is left of these lines once marks, comments and blanks are gone, so they must not be
    // taken for families without a header.
    for (const char* text : {"", "\n\n", "\xEF\xBB\xBF", " ; only a comment"}) {
        const auto p = parse_pat(text);
        EXPECT_TRUE(p.items.empty());
        EXPECT_TRUE(p.warnings.empty());
    }
}

TEST(PatternFile, PatternLimitIs4096) {
    std::string text;
    for (int i = 0; i <= 4096; ++i) text += "*P" + std::to_string(i) + "\n0,0,0,0,1\n";
    const auto p = parse_pat(text);
    EXPECT_EQ(p.items.size(), 4096u);
    EXPECT_EQ(texts(p.warnings), Warnings{"line 8193: more than 4096 patterns; P4096 skipped"});
}

TEST(PatternFile, HostileTextStaysCheapAndValid) {
    // One line of 8 MB, many bad definitions and invalid UTF-8 bytes.
    std::string text = "*\xff\xfe,\xc0 bad\n0,0,0,0,1\n" + std::string(8 << 20, '7') + "\n";
    for (int i = 0; i < 2000; ++i) text += "*X" + std::to_string(i) + "\n0,0\n";
    const auto p = parse_pat(text);
    ASSERT_EQ(p.items.size(), 1u);
    // Each byte that cannot be UTF-8 is replaced by U+FFFD, the three bytes EF BF BD: two in the
    // name for ff and fe, one in the description for c0.
    EXPECT_EQ(p.items[0].name, "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(p.items[0].description, "\xEF\xBF\xBD bad");
    // The 2000 short families refuse 2000 patterns, but the list stops at 100 warnings and the
    // closing line.
    EXPECT_EQ(p.warnings.size(), 101u);
    // The local string text hides the function of the same name, so the call has to be qualified.
    EXPECT_EQ(library::files::text(p.warnings[0]), "line 3: line too long; skipped");
}

// ---------------------------------------------------------------- linetype files

TEST(LinetypeFile, ReadsSimpleLinetypes) {
    // Here a semicolon starts a comment at the start of a line, but within a header it is plain
    // text, unlike in pattern files. The alignment letter may be left out, as in the line starting
    // with .5, or be written in lower case, and empty fields between dashes are skipped.
    const auto p = parse_lin(";; comments\n"
                             "*DASHED,Dashed __ __ __ __\n"
                             "A,.5,-.25\n"
                             "*dots\n"
                             ".5,-.25,0,-.25\n"
                             "*Hidden , Hidden  ; not a comment\n"
                             "a, 1 , , -1\n");
    EXPECT_EQ(texts(p.warnings), Warnings{});
    ASSERT_EQ(p.items.size(), 3u);
    EXPECT_EQ(p.items[0], Linetype::simple("DASHED", "Dashed __ __ __ __", {0.5, -0.25}));
    EXPECT_EQ(p.items[1], Linetype::simple("dots", "", {0.5, -0.25, 0, -0.25}));
    EXPECT_EQ(p.items[2], Linetype::simple("Hidden", "Hidden  ; not a comment", {1, -1}));
}

TEST(LinetypeFile, ReadsTextElements) {
    const auto p = parse_lin("*GAS,Gas line\n"
                             "A,.5,-.2,[\"GAS\",STANDARD,S=.1,R=0.0,X=-0.1,Y=-.05],-.25\n");
    // The message is built only when the assertion fails, so front() is not called on the empty
    // list of a passing run.
    ASSERT_EQ(p.items.size(), 1u) << text(p.warnings.front());
    const auto& e = p.items[0].elements;
    // Four fields follow the A but there are three elements: the bracket adds its text to the dash
    // of -.2 before it.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(lengths(p.items[0]), (std::vector<double>{0.5, -0.2, -0.25}));
    EXPECT_FALSE(e[0].text);
    EXPECT_EQ(e[1].text, "GAS");
    EXPECT_EQ(e[1].style, "STANDARD");
    EXPECT_DOUBLE_EQ(e[1].scale, 0.1);
    EXPECT_EQ(e[1].rotation, 0.0);
    EXPECT_FALSE(e[1].absoluteRotation);
    EXPECT_DOUBLE_EQ(e[1].offsetX, -0.1);
    EXPECT_DOUBLE_EQ(e[1].offsetY, -0.05);
    EXPECT_FALSE(e[2].text);
    // An element without a text keeps the default scale of 1.
    EXPECT_EQ(e[2].scale, 1.0);
}

TEST(LinetypeFile, TextElementsAttachToThePrecedingDash) {
    auto p = parse_lin("*T\nA,[\"X\",S1],[\"Y\",S2],.5,[\"Z\",S3],[\"W\",S4,A=45]\n");
    ASSERT_EQ(p.items.size(), 1u) << text(p.warnings.front());
    const auto& e = p.items[0].elements;
    ASSERT_EQ(e.size(), 4u);
    // A dash holds one text. X has no dash before it and Y finds the element before it taken, so
    // each gets a new element of length 0. Z joins .5, and W needs another zero-length element
    // because .5 already has Z. S1 to S4 are read as style names, since they have no equals sign.
    EXPECT_EQ(lengths(p.items[0]), (std::vector<double>{0, 0, 0.5, 0}));
    EXPECT_EQ(e[0].text, "X");
    EXPECT_EQ(e[1].text, "Y");
    EXPECT_EQ(e[2].text, "Z");
    EXPECT_EQ(e[3].text, "W");
    EXPECT_EQ(e[3].style, "S4");
    EXPECT_DOUBLE_EQ(e[3].rotation, 0.7853981633974483);
    EXPECT_TRUE(e[3].absoluteRotation);

    // Texts keep commas, may be empty; the last rotation option wins.
    p = parse_lin("*T\nA,1,[\"X,Y\", ST ],-1,[\"\",st,a=10,r=90]\n");
    ASSERT_EQ(p.items.size(), 1u) << text(p.warnings.front());
    EXPECT_EQ(p.items[0].elements[0].text, "X,Y");
    EXPECT_EQ(p.items[0].elements[0].style, "ST");
    // An empty text is still a text and not the same as none: the elements without one are tested
    // with EXPECT_FALSE.
    EXPECT_EQ(p.items[0].elements[1].text, "");
    // The later r=90 replaces both parts of a=10, the angle and the absolute flag.
    EXPECT_DOUBLE_EQ(p.items[0].elements[1].rotation, 1.5707963267948966);
    EXPECT_FALSE(p.items[0].elements[1].absoluteRotation);
}

TEST(LinetypeFile, TextOptions) {
    // R, A and U all set the rotation, stored in radians, but only A makes it absolute. Keys may
    // be in either case with blanks around them, and the units are those angle() takes.
    const struct {
        const char* options;
        double rotation;
        bool absolute;
    } good[] = {
        {"R=90", 1.5707963267948966, false},   {"R=90d", 1.5707963267948966, false},
        {"R=100g", 1.5707963267948966, false}, {"r=1.5r", 1.5, false},
        {"A=45", 0.7853981633974483, true},    {"R=-30", -0.5235987755982988, false},
        {"U=90", 1.5707963267948966, false},   {" a = 45 ", 0.7853981633974483, true},
    };
    for (const auto& c : good) {
        const auto p = parse_lin(std::string("*T\nA,1,[\"t\",S,") + c.options + "]\n");
        ASSERT_EQ(p.items.size(), 1u) << c.options << ": " << text(p.warnings.front());
        EXPECT_DOUBLE_EQ(p.items[0].elements[0].rotation, c.rotation) << c.options;
        EXPECT_EQ(p.items[0].elements[0].absoluteRotation, c.absolute) << c.options;
    }

    // The scale must be above zero, so 0 and -1 are refused like an empty value. Unknown keys are
    // reported in upper case, q as `Q`. In the last case the valid S=1 does not help: one bad
    // option drops the linetype, not just its text.
    const struct {
        const char* options;
        const char* error;
    } bad[] = {
        {"R=200000", "text element: bad rotation `200000`"},
        {"S=0", "text element: bad scale `0`"},
        {"S=-1", "text element: bad scale `-1`"},
        {"S=", "text element: bad scale ``"},
        {"X=abc", "text element: bad X offset `abc`"},
        {"Y=2e6", "text element: bad Y offset `2e6`"},
        {"q=1", "text element: unknown option `Q`"},
        {"xy=1", "text element: unknown option `XY`"},
        {"S=1,R", "text element: `R` is not key=value"},
    };
    for (const auto& c : bad) {
        const auto p = parse_lin(std::string("*T\nA,1,[\"t\",S,") + c.options + "]\n");
        EXPECT_TRUE(p.items.empty()) << c.options;
        EXPECT_EQ(texts(p.warnings), Warnings{std::string("line 2: linetype T: ") + c.error + "; skipped"})
            << c.options;
    }
}

TEST(LinetypeFile, PatternLineErrors) {
    const std::string text256(256, 't');
    // A first field that number() would refuse is taken for an alignment, which is why 2e6 is
    // reported as an unknown one and not as a bad length. An open quote hides the ] behind it, so
    // [\"X,ST] counts as unclosed. S=1 right after the text is an option, not a style, and the
    // style is then missing.
    const struct {
        std::string line;
        const char* error;
    } cases[] = {
        {"B,.5", "unknown alignment `B` (expected A)"},
        {"2e6,.5", "unknown alignment `2e6` (expected A)"},
        {",.5", "unknown alignment `` (expected A)"},
        {"A,.5,-.1]", "a ] without its ["},
        {"A,.5,[\"X,ST],-.1", "an unclosed [ or \""},
        {"A,.5,[\"X\",ST", "an unclosed [ or \""},
        {"A,.5,[abc]x,-.1", "`[abc]x` is not a complete [ ] element"},
        {"A,.5,\"q\"", "`\"q\"` is not a dash length"},
        {"A,.5,-", "`-` is not a dash length"},
        {"A,[\"X\"]", "text element: the text style is missing"},
        {"A,[\"X\",S=1]", "text element: the text style is missing"},
        {"A,[\"X\", ,S=1]", "text element: the text style is missing"},
        {"A,[\"X\" ST]", "text element: expected a comma after the text"},
        {"A,[\"" + text256 + "\",ST]", "embedded text that is too long or has control characters"},
        {"A,[\"a\x07\",ST]", "embedded text that is too long or has control characters"},
        {"A,[\"a\xc2\x85\",ST]", "embedded text that is too long or has control characters"},
        {"A", "no dashes"},
        {"A,,, ,", "no dashes"},
        {"A,0,0", "every element has zero length"},
    };
    for (const auto& c : cases) {
        const auto p = parse_lin("*T\n" + c.line + "\n");
        EXPECT_TRUE(p.items.empty()) << c.line;
        EXPECT_EQ(texts(p.warnings), Warnings{std::string("line 2: linetype T: ") + c.error + "; skipped"})
            << c.line;
    }
    // A text of 255 characters, and a dot carrying a text, are fine.
    EXPECT_EQ(parse_lin("*T\nA,[\"" + std::string(255, 't') + "\",ST]\n").items.size(), 1u);
    EXPECT_EQ(parse_lin("*T\nA,0,[\"T\",S]\n").items.size(), 1u);
}

TEST(LinetypeFile, ShapesAreLeftOutWithAWarning) {
    auto p = parse_lin("*FENCE\nA,.5,[CIRC1,ltypeshp.shx,x=-.1,s=.1],-.1,1\n");
    ASSERT_EQ(p.items.size(), 1u);
    // Just the shape is dropped. The dashes on both sides stay as they were, and the commas inside
    // the brackets do not split it into fields.
    EXPECT_EQ(lengths(p.items[0]), (std::vector<double>{0.5, -0.1, 1}));
    EXPECT_EQ(texts(p.warnings), Warnings{"line 2: linetype FENCE: shape CIRC1 needs an SHX shape file, "
                                   "which Vantor CAD can't read; left out"});

    // With the shape left out nothing remains, so the same line also gets the warning for having
    // no dashes, and the linetype is refused.
    p = parse_lin("*S\nA,[SHAPE1]\n");
    EXPECT_TRUE(p.items.empty());
    EXPECT_EQ(texts(p.warnings),
              (Warnings{"line 2: linetype S: shape SHAPE1 needs an SHX shape file, which "
                        "Vantor CAD can't read; left out",
                        "line 2: linetype S: no dashes; skipped"}));
}

TEST(LinetypeFile, ElementAndPieceLimits) {
    const std::string dashes256 = repeat(",.1", 256);
    EXPECT_EQ(parse_lin("*T\nA" + dashes256 + "\n").items.at(0).elements.size(), 256u);
    const Warnings too_many{"line 2: linetype T: more than 256 elements; skipped"};
    EXPECT_EQ(texts(parse_lin("*T\nA" + dashes256 + ",.1\n").warnings), too_many);
    // A text would join the 256th dash and add no element, but it is refused all the same: a field
    // after the 256th counts, whatever it holds. The shape below gives this warning too, and not
    // the one about shapes.
    EXPECT_EQ(texts(parse_lin("*T\nA" + dashes256 + ",[\"t\",S]\n").warnings), too_many);
    EXPECT_EQ(texts(parse_lin("*T\nA" + dashes256 + ",[SH]\n").warnings), too_many);

    // Empty fields have a limit of their own. After the A, 512 commas leave 511 empty fields and
    // the 1, which still reads as a single dash; with one comma more the line is refused as having
    // too many elements.
    auto p = parse_lin("*T\nA" + std::string(512, ',') + "1\n");
    ASSERT_EQ(p.items.size(), 1u);
    EXPECT_EQ(lengths(p.items[0]), std::vector<double>{1});
    EXPECT_EQ(texts(parse_lin("*T\nA" + std::string(513, ',') + "1\n").warnings), too_many);
}

TEST(LinetypeFile, HeaderAndOrderWarnings) {
    const auto p = parse_lin("*lower,first\n"  // 1
                             "A,1,-1\n"        // 2
                             "*LOWER,second\n" // 3
                             "A,2,-2\n"        // 4
                             "*Alone\n"        // 5
                             "*Next\n"         // 6
                             "A,1\n"           // 7
                             "A,1\n"           // 8
                             "*,x\n"           // 9
                             "A,1\n"           // 10
                             "*Last\n");       // 11
    EXPECT_EQ(names_of(p), (std::vector<std::string>{"lower", "Next"}));
    EXPECT_EQ(p.items[0].description, "first");
    EXPECT_EQ(texts(p.warnings),
              (Warnings{
                  "line 4: linetype LOWER is defined twice; the first definition is kept",
                  "line 5: linetype Alone has no pattern line; skipped",
                  "line 8: pattern line without a *NAME line before it; skipped",
                  "line 9: a definition without a name; skipped",
                  "line 10: pattern line without a *NAME line before it; skipped",
                  "line 11: linetype Last has no pattern line; skipped",
              }));
}

TEST(LinetypeFile, LineEndsAndByteOrderMarksDoNotMatter) {
    // The line of B ends in a bracket, and text right after a ] makes the element incomplete, so a
    // carriage return must be gone before the elements are read.
    const auto plain = parse_lin("*A,a\nA,1,-1\n*B\n.5,[\"t\",S]\n");
    ASSERT_EQ(plain.items.size(), 2u);
    const auto other = parse_lin("\xEF\xBB\xBF*A,a\r\nA,1,-1\r\n*B\r\n.5,[\"t\",S]\r\n");
    EXPECT_EQ(other.items, plain.items);
    EXPECT_EQ(texts(other.warnings), Warnings{});
}

TEST(LinetypeFile, LinetypeLimitStopsReading) {
    std::string text;
    for (int i = 0; i < 4096; ++i) text += "*L" + std::to_string(i) + "\nA,1\n";
    text += "*More\nA,1\n*Unread\n,,bad\n";
    const auto p = parse_lin(text);
    EXPECT_EQ(p.items.size(), 4096u);
    EXPECT_EQ(texts(p.warnings), Warnings{"line 8194: more than 4096 linetypes; the rest are skipped"});
}

TEST(LinetypeFile, HostileTextStaysCheapAndValid) {
    std::string text = "*\xff"
                       "A,\xfe\n" +
                       std::string(8 << 20, '[') + "\nA,1\n";
    // These lines are 2000 characters long, under the line limit, so their brackets and quotes
    // really are scanned.
    for (int i = 0; i < 2000; ++i) text += "*X\n" + repeat("[\"", 1000) + "\n";
    const auto p = parse_lin(text);
    ASSERT_EQ(p.items.size(), 1u);
    EXPECT_EQ(p.items[0].name, "\xEF\xBF\xBD"
                               "A");
    EXPECT_EQ(p.items[0].description, "\xEF\xBF\xBD");
    EXPECT_EQ(p.warnings.size(), 101u);
    EXPECT_EQ(library::files::text(p.warnings[0]), "line 2: line too long; skipped");
}

// ---------------------------------------------------------------- both readers

// A header line of exactly `chars` characters, its description made of
// two-byte characters, so that the line holds nearly twice as many bytes.
std::string wide_header(std::string_view name, std::size_t chars) {
    // The 2 stands for the star and the comma; the line feed is not counted. For P and 4096
    // characters that leaves 4093 two-byte ones, 8189 bytes in all. chars must be at least the
    // name's length plus 2, or the unsigned subtraction wraps.
    return "*" + std::string(name) + "," + repeat("\xC3\xA9", chars - 2 - name.size()) + "\n";
}

TEST(LibraryFilesLines, LineLimitCountsCharactersNotBytes) {
    struct Case {
        std::size_t chars;
        Warnings pat;
        Warnings lin;
    };
    // With 4097 characters the header itself is lost, so the line after it has nothing to belong
    // to. That explains the second warning, which differs between the two formats.
    const Case cases[] = {
        {4096, {}, {}},
        {4097,
         {"line 1: line too long; skipped",
          "line 2: line family without a *NAME line before it; skipped"},
         {"line 1: line too long; skipped",
          "line 2: pattern line without a *NAME line before it; skipped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chars);
        const auto p = parse_pat(wide_header("P", c.chars) + "0,0,0,0,1\n");
        EXPECT_EQ(texts(p.warnings), c.pat);
        const auto l = parse_lin(wide_header("L", c.chars) + "A,1\n");
        EXPECT_EQ(texts(l.warnings), c.lin);
        // An empty list of expected warnings doubles as the sign that the definition was read.
        if (c.pat.empty()) {
            // Read, and the description cut to 255 characters.
            ASSERT_EQ(p.items.size(), 1u);
            EXPECT_EQ(p.items[0].description, repeat("\xC3\xA9", 255));
            ASSERT_EQ(l.items.size(), 1u);
            EXPECT_EQ(l.items[0].description, repeat("\xC3\xA9", 255));
        }
    }
}

TEST(LibraryFilesLines, LinetypeWarningsAreCapped) {
    const auto l = parse_lin(repeat("A,1\n", 105));
    ASSERT_EQ(l.warnings.size(), 101u);
    EXPECT_EQ(text(l.warnings[99]), "line 100: pattern line without a *NAME line before it; skipped");
    EXPECT_EQ(text(l.warnings.back()), "more problems not listed");
}

// ---------------------------------------------------------------- corpus pattern files

// The pattern files of the shared sample corpus (ZENDRAL_CORPUS, else the
// shared one), real files written for another drafting program.
std::filesystem::path pattern_corpus_dir() {
    // An unset variable gives a null pointer and so the default folder. One that is set but empty
    // is still used, and gives the relative path patterns.
    if (const char* dir = std::getenv("ZENDRAL_CORPUS"))
        return std::filesystem::path(dir) / "patterns";
    return "/work/shared/corpus/patterns";
}

TEST(PatternFile, CorpusFilesReadWithoutWarnings) {
    const std::filesystem::path dir = pattern_corpus_dir();
    // A machine without the corpus skips the test instead of failing it.
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no pattern corpus at " << dir;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".pat") continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        // Binary mode keeps carriage returns, so parse_pat gets the line ends as they are in the
        // file.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // Every header line starts a pattern, every other line is a family.
        std::size_t headers = 0, families = 0;
        for (std::size_t pos = 0; pos < text.size();) {
            // find() gives npos on a last line without a line feed; min() turns that into the
            // text's size, and pos then moves past the end and stops the loop.
            const std::size_t end = std::min(text.find('\n', pos), text.size());
            const std::string_view line = std::string_view(text).substr(pos, end - pos);
            if (line.starts_with('*'))
                ++headers;
            else if (!line.empty() && line != "\r" && !line.starts_with(';'))
                ++families;
            pos = end + 1;
        }
        const auto p = parse_pat(text);
        EXPECT_EQ(texts(p.warnings), Warnings{});
        // The headers and families counted above without the parser must all turn up in its
        // result, so nothing can be lost without a warning.
        EXPECT_EQ(p.items.size(), headers);
        std::size_t read = 0;
        for (const UserPattern& u : p.items) read += u.lines.size();
        EXPECT_EQ(read, families);
        if (entry.path().filename() == "HSBDR3E0.pat") {
            ASSERT_EQ(p.items.size(), 1u);
            EXPECT_EQ(p.items[0].name, "HSBDR3E0");
            EXPECT_EQ(p.items[0].description, "Free patterns from www.CADhatch.com");
            // 71.5650482,0,6,22.7683983,7.5894675,3.1622777,-72.7323837
            const PatternLine& first = p.items[0].lines.at(0);
            // Exact comparison is meant: the parsed number must be the same double as the literal.
            EXPECT_EQ(first.angle, 71.5650482);
            EXPECT_EQ(first.origin, (std::array<double, 2>{0, 6}));
            EXPECT_EQ(first.delta, (std::array<double, 2>{22.7683983, 7.5894675}));
            EXPECT_EQ(first.dashes, (std::vector<double>{3.1622777, -72.7323837}));
        }
    }
    // A folder without a single .pat file would otherwise pass without testing anything.
    EXPECT_GT(files, 0u);
}

} // namespace
} // namespace library_files_test
