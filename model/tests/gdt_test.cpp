// Feature control frame symbols and frame text: keywords, font letters, the
// parser, escaping and composing.
#include "zendral_model/gdt.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zendral_model {
namespace {

// Rows as text: cells in brackets, text runs quoted, symbols as <keyword>,
// rows separated by " / ". [<position>][".05"] is one row of two cells.
std::string dump(const std::vector<GdtRow>& rows) {
    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) out += " / ";
        for (const GdtCell& cell : rows[r]) {
            out += '[';
            for (std::size_t i = 0; i < cell.size(); ++i) {
                if (i > 0) out += ',';
                if (const auto* t = std::get_if<GdtRun::Text>(&cell[i].v)) {
                    out += '"' + t->text + '"';
                } else {
                    out += '<';
                    out += std::get<GdtRun::Symbol>(cell[i].v).symbol.keyword();
                    out += '>';
                }
            }
            out += ']';
        }
    }
    return out;
}

struct SymbolRow {
    GdtSymbol symbol;
    const char* keyword;
    char letter;
};

const SymbolRow kSymbolTable[] = {
    {GdtSymbol::position, "position", 'j'},
    {GdtSymbol::concentricity, "concentricity", 'r'},
    {GdtSymbol::symmetry, "symmetry", 'i'},
    {GdtSymbol::parallelism, "parallelism", 'f'},
    {GdtSymbol::perpendicularity, "perpendicularity", 'b'},
    {GdtSymbol::angularity, "angularity", 'a'},
    {GdtSymbol::cylindricity, "cylindricity", 'g'},
    {GdtSymbol::flatness, "flatness", 'c'},
    {GdtSymbol::circularity, "circularity", 'e'},
    {GdtSymbol::straightness, "straightness", 'u'},
    {GdtSymbol::surfaceprofile, "surfaceprofile", 'd'},
    {GdtSymbol::lineprofile, "lineprofile", 'k'},
    {GdtSymbol::circularrunout, "circularrunout", 'h'},
    {GdtSymbol::totalrunout, "totalrunout", 't'},
    {GdtSymbol::diameter, "diameter", 'n'},
    {GdtSymbol::mmc, "mmc", 'm'},
    {GdtSymbol::lmc, "lmc", 'l'},
    {GdtSymbol::rfs, "rfs", 's'},
    {GdtSymbol::projected, "projected", 'p'},
};

TEST(GdtSymbol, KeywordsAndLettersOfEverySymbol) {
    ASSERT_EQ(std::size(kSymbolTable), GdtSymbol::kCount);
    for (std::size_t i = 0; i < GdtSymbol::kCount; ++i) {
        const SymbolRow& row = kSymbolTable[i];
        SCOPED_TRACE(row.keyword);
        EXPECT_EQ(static_cast<std::size_t>(row.symbol.value), i);
        EXPECT_EQ(row.symbol.keyword(), row.keyword);
        EXPECT_EQ(row.symbol.letter(), row.letter);
        EXPECT_EQ(GdtSymbol::parse(row.keyword), row.symbol);
        EXPECT_EQ(GdtSymbol::from_code(static_cast<char32_t>(row.letter)), row.symbol);
    }
}

TEST(GdtSymbol, FromCodeTakesOnlyTheFontLetters) {
    // a to u except o and q; nothing else, capitals included.
    for (char32_t c = U'a'; c <= U'u'; ++c) {
        SCOPED_TRACE(static_cast<char>(c));
        EXPECT_EQ(GdtSymbol::from_code(c).has_value(), c != U'o' && c != U'q');
    }
    for (char32_t c : {U'o', U'q', U'v', U'z', U'J', U'A', U'M', U'0', U'%', U'\u00f8', U'\0'})
        EXPECT_EQ(GdtSymbol::from_code(c), std::nullopt) << static_cast<unsigned>(c);
}

TEST(GdtSymbol, ParseAcceptsWordsWithSpacesHyphensAndAnyCase) {
    const struct {
        const char* word;
        std::optional<GdtSymbol> expected;
    } cases[] = {
        {"True Position", GdtSymbol::position},
        {"pos", GdtSymbol::position},
        {"coaxiality", GdtSymbol::concentricity},
        {"Roundness", GdtSymbol::circularity},
        {"profile of a surface", GdtSymbol::surfaceprofile},
        {"Profile", GdtSymbol::surfaceprofile},
        {"SURFACE", GdtSymbol::surfaceprofile},
        {"profile-of-a-line", GdtSymbol::lineprofile},
        {"Line", GdtSymbol::lineprofile},
        {"CIRCULAR-RUNOUT", GdtSymbol::circularrunout},
        {"runout", GdtSymbol::circularrunout},
        {"total_runout", GdtSymbol::totalrunout},
        {"Total", GdtSymbol::totalrunout},
        {"Dia", GdtSymbol::diameter},
        {"\u00d8", GdtSymbol::diameter}, // capital Ø lowers to ø
        {"\u00f8", GdtSymbol::diameter},
        {"\u2300", GdtSymbol::diameter},
        {"%%C", GdtSymbol::diameter},
        {"%%c", GdtSymbol::diameter},
        {"MMC", GdtSymbol::mmc},
        {"M", GdtSymbol::mmc},
        {"l", GdtSymbol::lmc},
        {" S ", GdtSymbol::rfs},
        {"Projected", GdtSymbol::projected},
        {"max", std::nullopt},
        {"\u00f80.1", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"positions", std::nullopt},
        {"p", std::nullopt}, // letters are not words, except m, l and s
        {"j", std::nullopt},
        {"pos.", std::nullopt},
        {"diameter\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(GdtSymbol::parse(c.word), c.expected) << c.word;
}

TEST(GdtSymbol, OnlyTheThreeModifiersAreMaterialConditions) {
    for (const SymbolRow& row : kSymbolTable) {
        const bool material = row.symbol == GdtSymbol::mmc || row.symbol == GdtSymbol::lmc ||
                              row.symbol == GdtSymbol::rfs;
        EXPECT_EQ(row.symbol.is_material(), material) << row.keyword;
    }
}

TEST(GdtParseFrame, CellsRowsSymbolsAndCodes) {
    const struct {
        const char* text;
        const char* rows;
    } cases[] = {
        {"", "[]"},
        {"%%v.05", "[][\".05\"]"},
        {"{\\Fgdt;j}%%v.05", "[<position>][\".05\"]"},
        {"{\\Fgdt;J}", "[\"J\"]"},
        // A font change without braces lasts for the rest of the text.
        {"\\Fgdt;j%%v1a", "[<position>][\"1\",<angularity>]"},
        {"{\\Fgdt;j}a", "[<position>,\"a\"]"},
        {"{\\Fgdt;jj}", "[<position>,<position>]"}, // symbols never merge
        {"{\\Fgdt;oqA1vz}", "[\"oqA1vz\"]"},        // stay text in symbol mode
        {"{\\fGDT|b0|i0;n}", "[<diameter>]"},
        {"{\\F gdt ;n}", "[<diameter>]"},
        {"{\\Fgdtx;n}", "[<diameter>]"},
        {"{\\Fgd;n}", "[\"n\"]"},
        {"{\\Farial;n}", "[\"n\"]"},
        {"{\\Fgdt;{j}k}l", "[<position>,<lineprofile>,\"l\"]"},
        {"}j", "[\"j\"]"},
        {"10%%d", "[\"10\u00b0\"]"},
        {"%%p0.1", "[\"\u00b10.1\"]"},
        {"%%c0.1", "[<diameter>,\"0.1\"]"},
        {"%%C", "[<diameter>]"},
        {"%%X1", "[\"%%x1\"]"},
        {"50%%%", "[\"50%\"]"},
        {"a%b", "[\"a%b\"]"},
        {"abc%%", "[\"abc\"]"},
        {"abc%", "[\"abc%\"]"},
        {"%%V%%v", "[][][]"},
        {"\\Lab\\lc", "[\"abc\"]"},
        {"\\Oa\\ob\\Kc\\k", "[\"abc\"]"},
        {"\\H2.5x;ab", "[\"ab\"]"},
        {"\\A1;\\C3;\\Q15;\\T1.1;\\W0.8;\\c123;x", "[\"x\"]"},
        {"\\S1/2;x", "[\"x\"]"},
        {"\\qx", "[\"\\qx\"]"},
        {"ab\\", "[\"ab\"]"},
        {"\\\\\\{\\}", "[\"\\{}\"]"},
        {"a\\~b", "[\"a b\"]"},
        {"a^Jb", "[\"a\"] / [\"b\"]"},
        {"a^jb", "[\"a\"] / [\"b\"]"},
        {"a\\Pb", "[\"a\"] / [\"b\"]"},
        {"a\r\nb", "[\"a\"] / [\"b\"]"},
        {"a^Kb^", "[\"a^Kb^\"]"},
        {"A%%v^J%%vB", "[\"A\"][] / [][\"B\"]"},
        {"\u00f8 \u2300", "[\"\u00f8 \u2300\"]"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump(gdt::parse_frame(c.text)), c.rows) << c.text;
}

TEST(GdtParseFrame, LimitsOfCellsRowsAndBraces) {
    // A 13th cell separator is ignored: the rest stays in the 12th cell.
    EXPECT_EQ(dump(gdt::parse_frame("1%%v2%%v3%%v4%%v5%%v6%%v7%%v8%%v9%%v10%%v11%%v12%%v13")),
              "[\"1\"][\"2\"][\"3\"][\"4\"][\"5\"][\"6\"][\"7\"][\"8\"][\"9\"][\"10\"][\"11\"]"
              "[\"1213\"]");

    // A ninth row ends the parse, whatever the break.
    for (const char* text : {"a^Jb^Jc^Jd^Je^Jf^Jg^Jh^Ji", "a\\Pb\\Pc\\Pd\\Pe\\Pf\\Pg\\Ph\\Pi",
                             "a\nb\nc\nd\ne\nf\ng\nh\ni^Jj"}) {
        EXPECT_EQ(dump(gdt::parse_frame(text)),
                  "[\"a\"] / [\"b\"] / [\"c\"] / [\"d\"] / [\"e\"] / [\"f\"] / [\"g\"] / [\"h\"]")
            << text;
    }

    // The brace record holds 64 modes: a 65th "{" saves nothing, so its "}"
    // takes back the mode saved by the 64th.
    const std::string deep = std::string(64, '{') + "\\Fgdt;{}j";
    EXPECT_EQ(dump(gdt::parse_frame(deep)), "[\"j\"]");
    const std::string shallow = std::string(63, '{') + "\\Fgdt;{}j";
    EXPECT_EQ(dump(gdt::parse_frame(shallow)), "[<position>]");
}

TEST(GdtParseFrame, UnfinishedCodesEndTheParseWithoutLosingWhatCameBefore) {
    const struct {
        const char* text;
        const char* rows;
    } cases[] = {
        {"ab\\Fgdt", "[\"ab\"]"},
        {"ab%%vc\\H2.5", "[\"ab\"][\"c\"]"},
        {"x\\fgdt|b0", "[\"x\"]"},
        {"x^Jy\\", "[\"x\"] / [\"y\"]"},
        {"{{{{", "[]"},
        {"}}}}a", "[\"a\"]"},
        {"%%", "[]"},
        {"\\", "[]"},
        {"\\F;j", "[\"j\"]"},
        {"^", "[\"^\"]"},
        {"\xff\xfeZ", "[\"\xef\xbf\xbd\xef\xbf\xbdZ\"]"}, // malformed bytes read as U+FFFD
    };
    for (const auto& c : cases) EXPECT_EQ(dump(gdt::parse_frame(c.text)), c.rows) << c.text;
}

TEST(GdtParseFrame, EveryResultHasARowAndEveryRowACell) {
    // Random mixes of codes, breaks and braces: the shape always holds.
    const char* const pieces[] = {"%%v",       "^J",  "\\P", "{",  "}", "\\Fgdt;",
                                  "\\Farial;", "j",   "A",   "%%", "%", "\\",
                                  "\\H1;",     "%%c", "\n",  "\r", " ", "o"};
    unsigned state = 12345;
    for (int n = 0; n < 2000; ++n) {
        std::string text;
        const int len = n % 40;
        for (int k = 0; k < len; ++k) {
            state = state * 1103515245u + 12345u;
            text += pieces[(state >> 16) % std::size(pieces)];
        }
        const auto rows = gdt::parse_frame(text);
        ASSERT_GE(rows.size(), 1u) << text;
        ASSERT_LE(rows.size(), gdt::kMaxRows) << text;
        for (const GdtRow& row : rows) {
            ASSERT_GE(row.size(), 1u) << text;
            ASSERT_LE(row.size(), gdt::kMaxCells) << text;
            for (const GdtCell& cell : row) {
                for (const GdtRun& run : cell) {
                    if (const auto* t = std::get_if<GdtRun::Text>(&run.v)) {
                        ASSERT_FALSE(t->text.empty()) << text;
                    }
                }
            }
        }
    }
}

TEST(GdtEscape, MakesUserTextSafeInsideACell) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"0.05", "0.05"},         {"50%", "50%%%"},
        {"a^Jb", "a Jb"},         {"a\nb\r\nc", "a b  c"},
        {"{x}\\", "\\{x\\}\\\\"}, {"%%v", "%%%%%%v"},
        {"\u00f8 A", "\u00f8 A"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(gdt::escape(c.in), c.out) << c.in;
}

TEST(GdtEscape, ParsingAnEscapedTextGivesItBackAsOneTextRun) {
    // Row breaks become spaces; everything else comes back as typed.
    const struct {
        const char* in;
        const char* read;
    } cases[] = {
        {"50%", "50%"},
        {"%%v%%c", "%%v%%c"},
        {"{\\Fgdt;j}", "{\\Fgdt;j}"},
        {"a^Jb\\Pc", "a Jb\\Pc"},
        {"x\ny", "x y"},
        {"\\", "\\"},
        {"%", "%"},
        {"100%%", "100%%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dump(gdt::parse_frame(gdt::escape(c.in))), "[\"" + std::string(c.read) + "\"]")
            << c.in;
    }
}

TEST(GdtEscape, KeepsTheFirst256Characters) {
    EXPECT_EQ(gdt::escape(std::string(300, 'x')), std::string(256, 'x'));
    std::string slashed;
    for (int i = 0; i < 300; ++i) slashed += "\u00f8";
    std::string kept;
    for (int i = 0; i < 256; ++i) kept += "\u00f8";
    EXPECT_EQ(gdt::escape(slashed), kept); // characters, not bytes
    // A character that grows when escaped still counts once.
    EXPECT_EQ(gdt::escape(std::string(300, '%')), std::string(3 * 256, '%'));
}

GdtTol tol(std::string value, bool diameter = false,
           std::optional<std::string> material = std::nullopt) {
    return GdtTol{std::move(value), diameter, std::move(material)};
}

TEST(GdtComposeFrame, BuildsFrameText) {
    GdtLine full;
    full.symbol = GdtSymbol::position;
    full.tol1 = tol("0.1", true, "M");
    full.datums = {{"A", std::nullopt}, {"B", std::nullopt}};

    GdtLine second;
    second.symbol = GdtSymbol::flatness;
    second.tol1 = tol(" 0.02 ");
    second.tol2 = tol("", false, "lmc");
    second.datums = {{" A ", "S"}, {"B", "position"}, {"C", std::nullopt}, {"D", std::nullopt}};

    GdtLine only_datum;
    only_datum.datums = {{"", std::nullopt}, {"", std::nullopt}, {"X", std::nullopt}};

    GdtLine blank;
    blank.tol1 = tol("  ", false, "maximum");
    blank.datums = {{" ", std::nullopt}};

    GdtFrame two_lines;
    two_lines.lines = {full, second};

    GdtFrame projected;
    projected.lines = {full};
    projected.height = " 2.5 ";
    projected.projected = true;
    projected.datum_id = " A ";

    GdtFrame height_only;
    height_only.height = "10%";

    GdtFrame projected_only;
    projected_only.projected = true;

    GdtFrame with_blanks;
    with_blanks.lines = {blank, only_datum, blank};
    with_blanks.datum_id = "   ";

    GdtFrame escaped;
    GdtLine esc;
    esc.tol1 = tol("{1}^J\\");
    escaped.lines = {esc};

    const struct {
        const char* name;
        GdtFrame frame;
        const char* text;
    } cases[] = {
        {"one line", GdtFrame{{full}, "", "", false},
         "{\\Fgdt;j}%%v{\\Fgdt;n}0.1{\\Fgdt;m}%%v%%vA%%vB"},
        {"two lines", two_lines,
         "{\\Fgdt;j}%%v{\\Fgdt;n}0.1{\\Fgdt;m}%%v%%vA%%vB^J"
         "{\\Fgdt;c}%%v0.02%%v{\\Fgdt;l}%%vA{\\Fgdt;s}%%vB%%vC"},
        {"projected zone and datum identifier", projected,
         "{\\Fgdt;j}%%v{\\Fgdt;n}0.1{\\Fgdt;m}%%v%%vA%%vB^J2.5{\\Fgdt;p}^JA"},
        {"height only", height_only, "10%%%"},
        {"projected only", projected_only, "{\\Fgdt;p}"},
        {"blank lines vanish", with_blanks, "%%v%%v%%v%%v%%vX"},
        {"escaped value", escaped, "%%v\\{1\\} J\\\\"},
        {"nothing", GdtFrame{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(gdt::compose_frame(c.frame), c.text) << c.name;
}

TEST(GdtComposeFrame, UsesTheFirstEightLines) {
    GdtFrame frame;
    for (int i = 0; i < 10; ++i) {
        GdtLine line;
        line.tol1 = tol(std::to_string(i));
        frame.lines.push_back(line);
    }
    frame.datum_id = "A";
    EXPECT_EQ(gdt::compose_frame(frame), "%%v0^J%%v1^J%%v2^J%%v3^J%%v4^J%%v5^J%%v6^J%%v7^JA");
}

TEST(GdtComposeFrame, ComposedTextParsesBackIntoItsCells) {
    GdtLine line;
    line.symbol = GdtSymbol::totalrunout;
    line.tol1 = tol("0.1%", true, "rfs");
    line.datums = {{"A-B", "mmc"}};
    GdtFrame frame{{line}, "1", "C", true};
    EXPECT_EQ(dump(gdt::parse_frame(gdt::compose_frame(frame))),
              "[<totalrunout>][<diameter>,\"0.1%\",<rfs>][][\"A-B\",<mmc>] / "
              "[\"1\",<projected>] / [\"C\"]");
}

} // namespace
} // namespace zendral_model
