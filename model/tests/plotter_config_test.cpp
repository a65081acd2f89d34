/*
 * Exercises plotter configurations from names through repair and paper lookup to the JSON text
 * they are stored as. Papers are told apart by key, and repair, lookup and the choice of the
 * default paper rest on it. Writing puts out the sanitized form and reading returns one too, so
 * the file tests build on the limits shown in the repair tests. Malformed text or members of the
 * wrong kind are not repaired but make the read fail with a message.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "file_text_util.hpp"
#include "zendral_model/plotter.hpp"

namespace {

using namespace zendral_model::plotter;

std::string plotter_with_marker(const std::string& members) {
    return zendral_model::test::with_file_marker("zendralPlotter", members);
}
constexpr auto plotter_read_ok = zendral_model::test::read_file_ok<PlotterConfig>;
constexpr auto plotter_read_error = zendral_model::test::read_file_error<PlotterConfig>;

// Builds the paper as given, with no clamping or turning, so expected papers have to be written
// portrait-wise already. Margins 0 and 2 count against the width, 1 and 3 against the height.
DevicePaper plotter_paper(std::string name, double w, double h,
                          std::array<double, 4> margins = {0, 0, 0, 0}) {
    return DevicePaper{std::move(name), w, h, margins};
}

// --- Names and keys ---

TEST(PlotterNames, CleanNameTrimsDropsControlsAndCutsAtHundredCharacters) {
    EXPECT_EQ(clean_name("  My\tPlotter \x7f "), "MyPlotter");
    EXPECT_EQ(clean_name("\xc2\x85 A3 \xe2\x80\x83"), "A3"); // NEL and em space trimmed
    EXPECT_EQ(clean_name(" \t\x01 "), "");
    // 150 characters, two bytes each, with a control character among the
    // first hundred: the control character does not count.
    std::string long_name = "\x02";
    for (int i = 0; i < 150; ++i) long_name += "\xc3\xa9";
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += "\xc3\xa9";
    EXPECT_EQ(clean_name(long_name), hundred);
    // Cutting may leave a blank at the end, which the second trim removes.
    EXPECT_EQ(clean_name(std::string(99, 'a') + " b"), std::string(99, 'a'));
}

// Names differing in the case of an Ä have different keys, as that letter is not lowered. A name
// made of dropped characters alone gives an empty key, which the lookup treats as matching
// nothing.
TEST(PlotterNames, PaperKeyDropsBlanksHyphensLowLinesAndLowersAsciiOnly) {
    EXPECT_EQ(key("ISO A4"), "isoa4");
    EXPECT_EQ(key("iso-a4"), "isoa4");
    EXPECT_EQ(key("ISO_A4"), "isoa4");
    EXPECT_EQ(key("ISO A4 (210.00 x 297.00 MM)"), "isoa4(210.00x297.00mm)");
    // The final A is written as \x41 because a hex escape takes in the hex digits that follow it:
    // \x83A would be read as one escape.
    EXPECT_EQ(key("\xc3\x84rmel\xe2\x80\x83\x41"), "\xc3\x84rmela"); // Ä kept, em space dropped
    EXPECT_EQ(key("-_-"), "");
}

// Each refused character becomes one low line, and dots in the name are refused too. Different
// names can therefore share a file name: "a/b" and "a:b" both give "a_b".
TEST(PlotterNames, FileNameReplacesEverythingButLettersDigitsAndSafePunctuation) {
    struct Case {
        std::string name;
        std::optional<std::string> file;
    };
    const std::vector<Case> cases = {
        {"  My/Plotter: A3  ", "My_Plotter_ A3.plotter.json"},
        {".hidden", "_hidden.plotter.json"},
        {"B\xc3\xbcro (A3)", "B\xc3\xbcro (A3).plotter.json"},
        {"a\\b*c?\"d\".e", "a_b_c__d__e.plotter.json"},
        {"x+y,z-w_v", "x+y,z-w_v.plotter.json"},
        {"\xe2\x85\xa7 \xc2\xbd", "\xe2\x85\xa7 \xc2\xbd.plotter.json"}, // Ⅷ and ½ are numeric
        {"..", "__.plotter.json"},
        {"", std::nullopt},
        {" \t ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(plotter_file_name(c.name), c.file) << c.name;
}

TEST(PlotterNames, PlotOutputParseTrimsAndIgnoresAsciiCase) {
    EXPECT_EQ(parse_plot_output(" PNG "), PlotOutput::png);
    EXPECT_EQ(parse_plot_output("pdf"), PlotOutput::pdf);
    EXPECT_EQ(parse_plot_output("Svg\n"), PlotOutput::svg);
    EXPECT_EQ(parse_plot_output("jpeg"), std::nullopt);
    EXPECT_EQ(parse_plot_output(""), std::nullopt);
    EXPECT_EQ(parse_plot_output("p df"), std::nullopt);
}

// --- Repair ---

TEST(PlotterSanitize, PaperSizesAreClampedAndStoredPortraitWise) {
    struct Case {
        double w, h, want_w, want_h;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Sides are clamped to the range 1 to 5080 before they are swapped: 10000 x 20 becomes 5080 x
    // 20, then 20 x 5080. Infinity goes to 1 like NaN, so swapping first would turn the last case
    // into 100 x 1.
    const std::vector<Case> cases = {
        {300, 200, 200, 300},  {0, 297, 1, 297},   {-5, 297, 1, 297},
        {10000, 20, 20, 5080}, {nan, 100, 1, 100}, {inf, 100, 1, 100},
    };
    for (const Case& c : cases) {
        const DevicePaper p = plotter_paper("P", c.w, c.h).sanitized();
        EXPECT_EQ(p.width, c.want_w) << c.w << " x " << c.h;
        EXPECT_EQ(p.height, c.want_h) << c.w << " x " << c.h;
    }
}

// One pair that uses up the paper clears all four margins, not just that pair. In the first case
// 10 + 200 equals the width of 210; in the second 1000 + 4 exceeds the height of 297.
TEST(PlotterSanitize, MarginsThatLeaveNothingPrintableAreAllDropped) {
    struct Case {
        std::array<double, 4> in, want;
    };
    const std::vector<Case> cases = {
        {{10, 10, 200, 10}, {0, 0, 0, 0}}, // left + right equals the width
        {{-5, 2000, 3, 4}, {0, 0, 0, 0}},  // clamped to 0, 1000, 3, 4: too tall
        {{5, 5, 5, 5}, {5, 5, 5, 5}},
        {{-0.0, std::numeric_limits<double>::quiet_NaN(), 1, 2}, {0, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        const DevicePaper p = plotter_paper("A4", 210, 297, c.in).sanitized();
        EXPECT_EQ(p.margins, c.want);
        // -0.0 == 0.0 holds, so the comparison above cannot see a negative zero and the sign bit
        // needs its own check.
        EXPECT_FALSE(std::signbit(p.margins[0]));
    }
}

// The name is made from the repaired sides, so an input of 0 x 1e9 shows as 1.00 x 5080.00. A name
// holding just blanks and control characters counts as missing.
TEST(PlotterSanitize, UnnamedPaperGetsUserNameFromItsSortedSizes) {
    EXPECT_EQ(plotter_paper("", 297, 210).sanitized().name, "User (210.00 x 297.00 MM)");
    EXPECT_EQ(plotter_paper(" \t\x01 ", 215.9, 279.4).sanitized().name,
              "User (215.90 x 279.40 MM)");
    EXPECT_EQ(plotter_paper("", 0, 1e9).sanitized().name, "User (1.00 x 5080.00 MM)");
}

TEST(PlotterSanitize, ConfigurationRepairsEveryMember) {
    PlotterConfig c;
    c.name = "  Office\x01 PNG  ";
    c.description = "line one\r\n\tline two\n";
    c.resolution = 10;
    c.output = PlotOutput::png;
    c.orientation = Orientation::portrait;
    c.defaultPaper = "a4";
    // The keys are isoa4, isoa4, isoa4 and a4, so two papers remain. Whole keys are compared, so
    // the default "a4" picks "A4" and not "ISO A4".
    c.papers = {plotter_paper("ISO A4", 210, 297), plotter_paper("iso-a4", 100, 100),
                plotter_paper("ISO_A4", 5, 5), plotter_paper("A4", 297, 210)};
    const PlotterConfig s = c.sanitized();
    EXPECT_EQ(s.name, "Office PNG");
    // Line feeds survive in a description, even at the end, while the carriage return and the tab
    // are dropped.
    EXPECT_EQ(s.description, "line one\nline two\n");
    EXPECT_EQ(s.resolution, 50u);
    EXPECT_EQ(s.output, PlotOutput::png);
    EXPECT_EQ(s.orientation, Orientation::portrait);
    ASSERT_EQ(s.papers.size(), 2u);
    EXPECT_EQ(s.papers[0], plotter_paper("ISO A4", 210, 297)); // the first of the duplicates wins
    EXPECT_EQ(s.papers[1].name, "A4");
    EXPECT_EQ(s.defaultPaper, "A4"); // the listed paper's own spelling
    // A second repair changes nothing, so a configuration that was read and repaired can be
    // repaired again without drifting.
    EXPECT_EQ(s.sanitized(), s);
}

TEST(PlotterSanitize, ResolutionAndDescriptionLimits) {
    PlotterConfig c;
    c.resolution = 5000;
    c.description = std::string(1200, 'd');
    const PlotterConfig s = c.sanitized();
    EXPECT_EQ(s.resolution, 2400u);
    EXPECT_EQ(s.description, std::string(1000, 'd'));
}

TEST(PlotterSanitize, DefaultPaperFallsBackToTheFirstPaperOrEmpty) {
    PlotterConfig c;
    c.defaultPaper = "Letter";
    c.papers = {plotter_paper("A3", 297, 420), plotter_paper("A4", 210, 297)};
    EXPECT_EQ(c.sanitized().defaultPaper, "A3");
    // The default still says "Letter"; with no paper left to fall back on it is emptied rather
    // than kept.
    c.papers.clear();
    EXPECT_EQ(c.sanitized().defaultPaper, "");
}

TEST(PlotterSanitize, OnlyTheFirst512PapersAreConsideredDuplicatesIncluded) {
    PlotterConfig c;
    c.papers.push_back(plotter_paper("Dup", 100, 100));
    c.papers.push_back(plotter_paper("dup", 100, 100)); // dropped, still counts
    // Starting at 3 makes each number equal the paper's place in the list. Places 1 to 512 are
    // considered, and without the repeated "dup" 511 papers remain, ending with P512.
    for (int i = 3; i <= 600; ++i)
        c.papers.push_back(plotter_paper("P" + std::to_string(i), 100, 200));
    const PlotterConfig s = c.sanitized();
    ASSERT_EQ(s.papers.size(), 511u);
    EXPECT_EQ(s.papers.back().name, "P512");
    EXPECT_EQ(s.paper("P513"), nullptr);
}

// --- Paper lookup ---

TEST(PlotterLookup, PaperMatchesByKeyAndEmptyKeysFindNothing) {
    PlotterConfig c;
    // The first paper has an empty key. If empty keys were compared, a request for "" or "-_-"
    // would return it.
    c.papers = {plotter_paper("-_-", 100, 100), plotter_paper("ISO A4", 210, 297),
                plotter_paper("ISO A3", 297, 420)};
    ASSERT_NE(c.paper("iso_a3"), nullptr);
    EXPECT_EQ(c.paper("iso_a3")->name, "ISO A3");
    // The pointer leads into c.papers itself, so it must not be used after that vector has been
    // changed.
    EXPECT_EQ(c.paper("ISOA4"), &c.papers[1]);
    EXPECT_EQ(c.paper("-_-"), nullptr);
    EXPECT_EQ(c.paper(""), nullptr);
    EXPECT_EQ(c.paper("A5"), nullptr);
}

// Needs no repair beforehand: an empty default gives the first paper, and an empty list gives
// null, which callers have to check for.
TEST(PlotterLookup, DefaultPaperIsTheNamedOneElseTheFirstElseNone) {
    PlotterConfig c;
    EXPECT_EQ(c.default_paper(), nullptr);
    c.papers = {plotter_paper("A3", 297, 420), plotter_paper("A4", 210, 297)};
    EXPECT_EQ(c.default_paper(), &c.papers[0]);
    c.defaultPaper = "a 4";
    EXPECT_EQ(c.default_paper(), &c.papers[1]);
}

// --- File format ---

TEST(PlotterFile, WrittenIndentedWithKeysInByteOrderAndTheMarkerLast) {
    PlotterConfig c;
    c.name = "B\xc3\xbcro PNG";
    c.description = "Line\nTwo";
    c.output = PlotOutput::png;
    c.resolution = 600;
    c.orientation = Orientation::portrait;
    c.defaultPaper = "iso a4";
    c.papers = {plotter_paper("ISO A4", 210, 297, {5, 5, 5, 5.25})};
    // Paper sizes are written with a decimal point, even 297.0, and the resolution without one,
    // since reading refuses a resolution of 300.0. The text ends at the brace, with no line break.
    EXPECT_EQ(c.to_file_text(), R"({
  "defaultPaper": "ISO A4",
  "description": "Line\nTwo",
  "name": "Büro PNG",
  "orientation": "portrait",
  "output": "png",
  "papers": [
    {
      "height": 297.0,
      "margins": [
        5.0,
        5.0,
        5.0,
        5.25
      ],
      "name": "ISO A4",
      "width": 210.0
    }
  ],
  "resolution": 600,
  "zendralPlotter": 1
})");
}

TEST(PlotterFile, EmptyConfigurationWritesEveryMember) {
    PlotterConfig c;
    c.name = "N";
    EXPECT_EQ(c.to_file_text(), R"({
  "defaultPaper": "",
  "description": "",
  "name": "N",
  "orientation": "landscape",
  "output": "pdf",
  "papers": [],
  "resolution": 300,
  "zendralPlotter": 1
})");
}

TEST(PlotterFile, RoundTripGivesBackTheSanitizedConfiguration) {
    PlotterConfig c;
    c.name = "  Big\tPlotter ";
    c.description = "desc \xe2\x9c\x93";
    c.output = PlotOutput::svg;
    c.resolution = 9999;
    c.orientation = Orientation::portrait;
    c.defaultPaper = "nowhere";
    c.papers = {plotter_paper("", 841, 594, {0.1, 0.2, 1.0 / 3.0, 4}),
                plotter_paper("Roll 914", 914, 5000)};
    const PlotterConfig back = plotter_read_ok(c.to_file_text());
    EXPECT_EQ(back, c.sanitized());
    EXPECT_EQ(back.papers[0].name, "User (594.00 x 841.00 MM)");
    // Turning 841 x 594 to portrait swaps the sides and leaves the margins in their places. The
    // exact comparison needs 1/3 to be written with enough digits to read back as the same double.
    EXPECT_EQ(back.papers[0].margins[2], 1.0 / 3.0);
    EXPECT_EQ(back.to_file_text(), c.to_file_text());
}

TEST(PlotterFile, MissingMembersTakeDefaultsAndUnknownOrRepeatedKeysFollowTheRules) {
    // The last of two equal keys counts, and the unknown member is skipped with all it holds. The
    // empty paper gets 210 x 297, then a name made from those sides, which also becomes the
    // default.
    const PlotterConfig c = plotter_read_ok(plotter_with_marker(
        R"("name": "First", "extra": {"x": [1, 2]}, "name": "Second", "papers": [{}])"));
    EXPECT_EQ(c.name, "Second");
    EXPECT_EQ(c.output, PlotOutput::pdf);
    EXPECT_EQ(c.resolution, 300u);
    EXPECT_EQ(c.orientation, Orientation::landscape);
    ASSERT_EQ(c.papers.size(), 1u);
    EXPECT_EQ(c.papers[0], plotter_paper("User (210.00 x 297.00 MM)", 210, 297));
    EXPECT_EQ(c.defaultPaper, "User (210.00 x 297.00 MM)");
}

TEST(PlotterFile, AlternativeFormsOfEnumerationsAndPapersAreRead) {
    // An enumeration may also be an object with the value's name as its one key and null behind
    // it. A paper may be an array of name, width, height and margins, where entries left off the
    // end take their defaults.
    const PlotterConfig c = plotter_read_ok(plotter_with_marker(
        R"("name": "N", "output": {"svg": null}, "orientation": {"portrait": null},
           "resolution": 10, "papers": [["Roll", 600, 300], ["Sheet"], {"name": "W", "width": 2e3}])"));
    EXPECT_EQ(c.output, PlotOutput::svg);
    EXPECT_EQ(c.orientation, Orientation::portrait);
    EXPECT_EQ(c.resolution, 50u);
    ASSERT_EQ(c.papers.size(), 3u);
    EXPECT_EQ(c.papers[0], plotter_paper("Roll", 300, 600));
    EXPECT_EQ(c.papers[1], plotter_paper("Sheet", 210, 297));
    EXPECT_EQ(c.papers[2], plotter_paper("W", 297, 2000));
}

TEST(PlotterFile, SizeCapIsCheckedOnTheTextLength) {
    // Blanks are allowed after the closing brace, so they can pad the text to an exact length.
    // They count towards the cap, and a text of exactly that length is still accepted.
    const std::string head = plotter_with_marker("\"name\": \"N\"");
    std::string exact = head + std::string(kMaxFileBytes - head.size(), ' ');
    ASSERT_EQ(exact.size(), kMaxFileBytes);
    EXPECT_EQ(plotter_read_ok(exact).name, "N");
    EXPECT_EQ(plotter_read_error(exact + " "), "the plotter configuration file is too large");
}

TEST(PlotterFile, RefusalsGiveTheirMessages) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string no_marker = "not a Vantor CAD plotter configuration (no `zendralPlotter`)";
    // The marker has to be a non-negative JSON integer: "1", 1.0 and -1 are treated as no marker,
    // while 2 is read as a version and refused as such. The name is judged after cleaning, so
    // control characters alone count as none.
    const std::vector<Case> cases = {
        {"{\"zendralPlotter\": 2, \"name\": \"N\"}",
         "plotter configuration format version 2 is newer than this Vantor CAD reads"},
        {"{\"zendralPlotter\": \"1\", \"name\": \"N\"}", no_marker},
        {"{\"zendralPlotter\": 1.0, \"name\": \"N\"}", no_marker},
        {"{\"zendralPlotter\": -1, \"name\": \"N\"}", no_marker},
        {"{\"name\": \"N\"}", no_marker},
        {"[{\"zendralPlotter\": 1}]", no_marker},
        {"\"zendralPlotter\"", no_marker},
        {plotter_with_marker("\"name\": \"   \""), "the plotter configuration has no name"},
        {plotter_with_marker(""), "the plotter configuration has no name"},
        {plotter_with_marker("\"name\": \"\\u0001\\t\""), "the plotter configuration has no name"},
    };
    for (const Case& c : cases) EXPECT_EQ(plotter_read_error(c.text), c.message) << c.text;

    const std::string zero = plotter_read_error("{\"zendralPlotter\": 0, \"name\": \"N\"}");
    EXPECT_TRUE(zero.starts_with("plotter configuration format version 0")) << zero;
}

TEST(PlotterFile, SyntaxErrorsNameTheirPlace) {
    // "{} x" has no marker, yet a syntax error is expected: the whole text has to parse before the
    // marker is looked for.
    for (const std::string text : {"", "{", "{\"zendralPlotter\": 1,}", "{} x", "\xff"}) {
        const std::string e = plotter_read_error(text);
        EXPECT_TRUE(e.starts_with("not a Vantor CAD plotter configuration: ")) << e;
        EXPECT_NE(e.find("line"), std::string::npos) << e;
    }
}

TEST(PlotterFile, MembersOfTheWrongKindOrValueAreRefusedWithADetail) {
    struct Case {
        std::string members;
        std::string detail_part; // a piece of the detail that must be there
    };
    // 4294967296 is one more than the largest 32-bit unsigned number; unlike 10 or 9999 it is
    // refused, not clamped. A null does not count as a missing member, and orientation names are
    // matched with case.
    const std::vector<Case> cases = {
        {R"("name": null)", "expected a string"},
        {R"("description": 5)", "expected a string"},
        {R"("defaultPaper": [])", "expected a string"},
        {R"("resolution": -1)", "-1"},
        {R"("resolution": 300.0)", "300"},
        {R"("resolution": 4294967296)", "4294967296"},
        {R"("resolution": "300")", "string"},
        {R"("orientation": "Landscape")", "`portrait` or `landscape`"},
        {R"("output": "tiff")", "`pdf`, `png`, `svg`"},
        {R"("output": {"png": 1})", "unit variant"},
        {R"("output": {"png": null, "pdf": null})", "exactly one member"},
        {R"("output": {})", "exactly one member"},
        {R"("orientation": true)", "enum Orientation"},
        {R"("papers": {})", "sequence"},
        {R"("papers": [5])", "DevicePaper"},
        {R"("papers": [{"width": "210"}])", "f64"},
        {R"("papers": [{"name": null}])", "expected a string"},
        {R"("papers": [{"margins": [1, 2, 3]}])", "invalid length 3"},
        {R"("papers": [{"margins": [1, 2, 3, 4, 5]}])", "invalid length 5"},
        {R"("papers": [{"margins": 4}])", "array of 4 numbers"},
        {R"("papers": [{"margins": [1, 2, "3", 4]}])", "f64"},
        {R"("papers": [["A", 1, 2, [0, 0, 0, 0], 5]])", "invalid length 5"},
    };
    for (const Case& c : cases) {
        // The valid marker and name in front leave the added member as the reason to fail. In the
        // "name" case the key occurs twice and the later one counts.
        const std::string e =
            plotter_read_error(plotter_with_marker("\"name\": \"N\", " + c.members));
        EXPECT_TRUE(e.starts_with("bad plotter configuration: ")) << c.members << ": " << e;
        EXPECT_NE(e.find(c.detail_part), std::string::npos) << c.members << ": " << e;
    }
}

TEST(PlotterFile, AFileFullOfPapersKeepsOnlyWhatTheFirst512Give) {
    // Within the size cap: 200000 unnamed default papers, all one paper key,
    // then a named one beyond the 512 considered.
    std::string papers;
    for (int i = 0; i < 200000; ++i) papers += "[],";
    papers += "[\"Late\", 100, 100]";
    const std::string text = plotter_with_marker("\"name\": \"N\", \"papers\": [" + papers + "]");
    // Guards the test itself: over the cap the read would fail on size, and the paper limit would
    // not be tested.
    ASSERT_LE(text.size(), kMaxFileBytes);
    const PlotterConfig c = plotter_read_ok(text);
    ASSERT_EQ(c.papers.size(), 1u);
    EXPECT_EQ(c.papers[0].name, "User (210.00 x 297.00 MM)");
    EXPECT_EQ(c.paper("Late"), nullptr);
}

TEST(PlotterFile, HostileTextsFailCleanly) {
    std::vector<std::string> texts = {
        std::string(100000, '['),
        plotter_with_marker("\"papers\": " + std::string(5000, '[') + std::string(5000, ']')),
        plotter_with_marker("\"name\": \"\\ud800\""),
        plotter_with_marker("\"papers\": [{\"width\": 1e999}]"),
        std::string("{\"zendralPlotter\": 1, \"name\": \"N\0\"}", 30),
        "{\"zendralPlotter\": 18446744073709551616, \"name\": \"N\"}",
    };
    for (const std::string& t : texts) {
        auto r = PlotterConfig::from_file_text(t);
        EXPECT_FALSE(r) << t.substr(0, 60);
        // EXPECT_FALSE does not end the test, so this check keeps error() from being read when the
        // result holds a value.
        if (!r) {
            EXPECT_FALSE(r.error().empty());
        }
    }
}

} // namespace
