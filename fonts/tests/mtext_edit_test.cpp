// The multiline-text editing model: text replacement by the smallest change,
// paragraphs of a range, tab stops, lists, and the contents writer, whose
// output the contents parser reads back to the same characters and formats.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_fonts/mtext_codes.hpp"
#include "zendral_fonts/mtext_edit.hpp"
#include "zendral_fonts/mtext_paragraphs.hpp"
#include "zendral_fonts/mtext_parse.hpp"

namespace zendral_fonts {
namespace mtext_edit_test {
namespace {

using para::ListStyle;

CharFmt bold() {
    CharFmt f;
    f.bold = true;
    return f;
}

// A model of the given text, every character plain.
Formatted model_of(std::u32string_view text) {
    Formatted m;
    EXPECT_TRUE(m.set_text(text, CharFmt{}));
    return m;
}

// The invariants every operation keeps.
void expect_consistent(const Formatted& m) {
    EXPECT_EQ(m.formats.size(), m.text.size());
    std::size_t feeds = 0;
    for (const char32_t c : m.text) feeds += c == U'\n';
    EXPECT_EQ(m.paras.size(), feeds + 1);
}

ParaProps left_indent(double v) {
    ParaProps p;
    p.indent = v;
    return p;
}

TEST(MTextEditContents, RunsAndCodes) {
    struct Case {
        const char* what;
        std::u32string text;
        std::vector<CharFmt> formats;
        std::string font;
        std::string contents;
    };
    CharFmt ul_ol_red;
    ul_ol_red.underline = true;
    ul_ol_red.overline = true;
    ul_ol_red.colour = PaletteColour{1};
    CharFmt odd_font;
    odd_font.font = "My;Font|x{y}\\z";
    CharFmt tall;
    tall.height = 2.5;
    CharFmt ten;
    ten.height = 10.0;
    CharFmt long_height;
    long_height.height = 1.234567;
    CharFmt true_colour;
    true_colour.colour = TrueColour{0x123456};
    CharFmt italic_own_font;
    italic_own_font.italic = true;
    italic_own_font.font = "Georgia";
    CharFmt everything;
    everything.underline = true;
    everything.bold = true;
    everything.height = 0.5;
    everything.colour = PaletteColour{250};
    const CharFmt plain;
    const Case cases[] = {
        {"empty model", U"", {}, "Arial", ""},
        {"plain text alone", U"ab", {plain, plain}, "Arial", "ab"},
        {"bold without a font uses the model's",
         U"ab",
         {plain, bold()},
         "Arial",
         "a{\\fArial|b1|i0;b}"},
        {"base font of the model",
         U"b",
         {bold()},
         "Times New Roman",
         "{\\fTimes New Roman|b1|i0;b}"},
        {"underline, overline, palette colour", U"x", {ul_ol_red}, "Arial", "{\\L\\O\\C1;x}"},
        {"code characters escaped", U"\\{}", {plain, plain, plain}, "Arial", "\\\\\\{\\}"},
        {"semicolon and bar unchanged", U";|", {plain, plain}, "Arial", ";|"},
        {"escaped inside a run", U"{", {bold()}, "Arial", "{\\fArial|b1|i0;\\{}"},
        {"font name cleaned", U"q", {odd_font}, "Arial", "{\\fMyFontxyz|b0|i0;q}"},
        {"height with decimals", U"h", {tall}, "Arial", "{\\H2.5;h}"},
        {"whole height", U"h", {ten}, "Arial", "{\\H10;h}"},
        {"height to four decimals", U"h", {long_height}, "Arial", "{\\H1.2346;h}"},
        {"true colour in decimal", U"c", {true_colour}, "Arial", "{\\c1193046;c}"},
        {"italic with its own font", U"i", {italic_own_font}, "Arial", "{\\fGeorgia|b0|i1;i}"},
        {"every code in order", U"e", {everything}, "Arial", "{\\L\\fArial|b1|i0;\\H0.5;\\C250;e}"},
        {"equal formats make one run",
         U"abc",
         {bold(), bold(), plain},
         "Arial",
         "{\\fArial|b1|i0;ab}c"},
        {"runs never nest",
         U"abc",
         {bold(), tall, bold()},
         "Arial",
         "{\\fArial|b1|i0;a}{\\H2.5;b}{\\fArial|b1|i0;c}"},
        {"a run ends at a paragraph",
         U"a\nb",
         {bold(), bold(), bold()},
         "Arial",
         "{\\fArial|b1|i0;a}\\P{\\fArial|b1|i0;b}"},
        {"characters without a format are plain",
         U"abc",
         {bold()},
         "Arial",
         "{\\fArial|b1|i0;a}bc"},
        {"TAB, no-break space and other scripts unchanged",
         U"\t\u00A0\u0634\u4E2D",
         {},
         "Arial",
         "\t\u00A0\u0634\u4E2D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Formatted m;
        m.text = c.text;
        m.formats = c.formats;
        m.paras.assign(
            1 + static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), U'\n')),
            ParaProps{});
        m.font = c.font;
        EXPECT_EQ(m.to_contents(), c.contents);
    }
}

TEST(MTextEditContents, NaNHeightsNeverShareARun) {
    CharFmt f;
    f.height = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(CharFmt::eq(f, f));
    CharFmt g = f;
    g.height = 1.0;
    EXPECT_TRUE(CharFmt::eq(g, g));
    EXPECT_FALSE(CharFmt::eq(CharFmt{}, g));
    EXPECT_TRUE(CharFmt{}.plain());
    EXPECT_FALSE(g.plain());
    Formatted m;
    m.text = U"ab";
    m.formats = {f, f};
    // Each character is its own run.
    EXPECT_EQ(m.to_contents(), "{\\Hnan;a}{\\Hnan;b}");
}

TEST(MTextEditContents, ParagraphCodesWhereThePropertiesChange) {
    struct Case {
        const char* what;
        std::vector<ParaProps> paras;
        std::string contents;
    };
    ParaProps centred;
    centred.align = 2;
    ParaProps spaced;
    spaced.right_indent = 1.0;
    spaced.space_before = 2.0;
    spaced.space_after = 0.5;
    spaced.tabs = {{4.0, TabKind::Left}};
    ParaProps tabbed;
    tabbed.tabs = {{2.0, TabKind::Center}};
    const Case cases[] = {
        {"defaults have no code", {ParaProps{}, ParaProps{}}, "A\\PB"},
        {"code after the break", {ParaProps{}, left_indent(2)}, "A\\P\\pxi0,l2;B"},
        {"back to the defaults",
         {ParaProps{}, left_indent(2), ParaProps{}},
         "A\\P\\pxi0,l2;B\\P\\pxi0,l0;C"},
        {"first paragraph's own code",
         {centred, centred, ParaProps{}},
         "\\pxi0,l0,qc;A\\PB\\P\\pxq*;\\pxi0,l0;C"},
        {"what a code cannot take back is reset first",
         {spaced, tabbed, ParaProps{}},
         "\\pxi0,l0,r1,b2,a0.5,t4;A\\P\\pxr0,b0,a0;\\pxi0,l0,tc2;B\\P\\pxt;\\pxi0,l0;C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Formatted m = model_of(c.paras.size() == 2 ? U"A\nB" : U"A\nB\nC");
        m.paras = c.paras;
        EXPECT_EQ(m.to_contents(), c.contents);
        const para::Paragraphs read = para::Paragraphs::scan(m.to_contents());
        ASSERT_EQ(read.para_props.size(), c.paras.size());
        for (std::size_t k = 0; k < c.paras.size(); ++k)
            EXPECT_TRUE(ParaProps::eq(read.props[read.para_props[k]], c.paras[k])) << k;
    }
}

TEST(MTextEditContents, FragmentsWrittenVerbatim) {
    Formatted m = model_of(
        std::u32string{U'x', kFragmentBase + 1, U'y', kFragmentBase + 5, kFragmentBase + 1000});
    m.fragments = {"\\S1/4;", "\\S1/2;"};
    // Fragment 5 does not exist; U+E000 + 1000 is an ordinary character.
    EXPECT_EQ(m.to_contents(), "x\\S1/2;y\xEE\x8F\xA8");

    // A stacked fraction in a fragment reads back as a stack.
    Fmt base;
    const Parsed p = parse(m.to_contents(), base);
    ASSERT_FALSE(p.atoms.empty());
    const auto& word = std::get<Atom::Word>(p.atoms[0].v);
    ASSERT_EQ(word.segs.size(), 3u); // x, the stack, y with U+E3E8
    const auto* stack = std::get_if<Seg::Stack>(&word.segs[1].first.v);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->upper, "1");
    EXPECT_EQ(stack->lower, "2");
}

TEST(MTextEditSetText, SmallestChangeKeepsUntouchedFormats) {
    // Each row starts from "ab\ncd" with b and c bold and replaces the text;
    // inserted characters get a plain format.
    struct Case {
        const char* what;
        std::u32string text;
        std::u32string bold_chars;
        std::size_t paras;
    };
    const Case cases[] = {
        {"same text", U"ab\ncd", U"bc", 2},
        {"insert in the middle", U"aXb\ncd", U"bc", 2},
        {"append", U"ab\ncdZ", U"bc", 2},
        {"prepend", U"Zab\ncd", U"bc", 2},
        {"delete a bold character", U"a\ncd", U"c", 2},
        {"replace a range", U"aQd", U"", 1},
        {"join the paragraphs", U"abcd", U"bc", 1},
        {"split again", U"ab\nc\nd", U"bc", 3},
        {"repeated characters keep the earlier ones", U"abb\ncd", U"bc", 2},
        {"empty", U"", U"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Formatted m = model_of(U"ab\ncd");
        m.formats[1] = bold();
        m.formats[3] = bold();
        ASSERT_TRUE(m.set_text(c.text, CharFmt{}));
        EXPECT_EQ(m.text, c.text);
        std::u32string got;
        for (std::size_t k = 0; k < m.text.size(); ++k)
            if (m.formats[k].bold) got += m.text[k];
        EXPECT_EQ(got, c.bold_chars);
        EXPECT_EQ(m.paras.size(), c.paras);
        expect_consistent(m);
    }
}

TEST(MTextEditSetText, InsertedCharactersTakeTheGivenFormat) {
    Formatted m = model_of(U"ac");
    ASSERT_TRUE(m.set_text(U"abc", bold()));
    EXPECT_FALSE(m.formats[0].bold);
    EXPECT_TRUE(m.formats[1].bold);
    EXPECT_FALSE(m.formats[2].bold);
    EXPECT_EQ(m.to_contents(), "a{\\fArial|b1|i0;b}c");
    ASSERT_TRUE(m.set_text_utf8("a\xC3\xA9"
                                "bc",
                                CharFmt{}));
    EXPECT_EQ(m.text, U"a\u00E9bc");
    EXPECT_EQ(m.text_utf8(), "a\xC3\xA9"
                             "bc");
    EXPECT_FALSE(m.formats[1].bold);
    EXPECT_TRUE(m.formats[2].bold);
}

TEST(MTextEditSetText, ParagraphPropertiesFollowSplitsAndJoins) {
    Formatted m = model_of(U"abcd");
    m.add_tab(0, 0, TabKind::Left, 2.0);
    ASSERT_EQ(m.paras[0].tabs.size(), 1u);
    // A line feed typed in the middle: both halves keep the stop.
    ASSERT_TRUE(m.set_text(U"ab\ncd", CharFmt{}));
    ASSERT_EQ(m.paras.size(), 2u);
    EXPECT_TRUE(ParaProps::eq(m.paras[0], m.paras[1]));
    // Deleting it again leaves one paragraph with the first one's properties.
    m.paras[1] = left_indent(5);
    ASSERT_TRUE(m.set_text(U"abcd", CharFmt{}));
    ASSERT_EQ(m.paras.size(), 1u);
    EXPECT_EQ(m.paras[0].tabs.size(), 1u);
    EXPECT_EQ(m.paras[0].indent, 0.0);

    // "b\nc" replaced by "x\ny\nz": the paragraph where the change starts
    // (b's) survives and the new ones copy it; c's went with its line feed,
    // and d keeps its own.
    Formatted n = model_of(U"a\nb\nc\nd");
    for (std::size_t k = 0; k < 4; ++k) n.paras[k] = left_indent(static_cast<double>(k + 1));
    ASSERT_TRUE(n.set_text(U"a\nx\ny\nz\nd", CharFmt{}));
    ASSERT_EQ(n.paras.size(), 5u);
    const double want[] = {1, 2, 2, 2, 4};
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(n.paras[k].indent, want[k]) << k;
}

TEST(MTextEditSetText, LimitsRefuseAndChangeNothing) {
    struct Case {
        const char* what;
        std::size_t chars;
        std::size_t feeds;
        bool accepted;
    };
    const Case cases[] = {
        {"one character too many", kMaxEditChars + 1, 0, false},
        {"20,000 paragraphs", kMaxEditChars, kMaxEditLineFeeds + 1, false},
        {"both at the limit", kMaxEditChars, kMaxEditLineFeeds, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Formatted m = model_of(U"keep");
        m.formats[0] = bold();
        std::u32string text(c.chars, U'x');
        for (std::size_t k = 0; k < c.feeds; ++k) text[k * 5 + 1] = U'\n';
        EXPECT_EQ(m.set_text(text, CharFmt{}), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(m.paras.size(), c.feeds + 1);
            expect_consistent(m);
        } else {
            EXPECT_EQ(m.text, U"keep");
            EXPECT_TRUE(m.formats[0].bold);
            EXPECT_EQ(m.paras.size(), 1u);
        }
    }
    Formatted m;
    EXPECT_FALSE(m.set_text_utf8(std::string(4 * kMaxEditChars + 1, 'x'), CharFmt{}));
    EXPECT_TRUE(m.text.empty());
}

TEST(MTextEditSetText, UndoInTheFieldRestoresTextAndParagraphs) {
    // The text field's own undo hands back earlier texts; the model follows
    // with the same invariants, and what was never touched keeps its format.
    Formatted m;
    std::vector<std::u32string> history{m.text};
    const std::u32string typed = U"Title\nbody text\n\nend";
    for (const char32_t c : typed) {
        std::u32string next = m.text + c;
        ASSERT_TRUE(m.set_text(next, c == U'T' ? bold() : CharFmt{}));
        history.push_back(next);
        expect_consistent(m);
    }
    m.add_tab(6, 6, TabKind::Left, 4.0); // "body text"
    const std::string written = m.to_contents();
    // Delete a middle stretch, type over it, then undo both steps.
    ASSERT_TRUE(m.set_text(U"Title\nend", CharFmt{}));
    EXPECT_EQ(m.paras.size(), 2u);
    ASSERT_TRUE(m.set_text(U"Title\nnew\nend", CharFmt{}));
    ASSERT_TRUE(m.set_text(U"Title\nend", CharFmt{}));
    ASSERT_TRUE(m.set_text(typed, CharFmt{}));
    expect_consistent(m);
    EXPECT_TRUE(m.formats[0].bold);
    for (std::size_t k = history.size(); k-- > 0;) {
        ASSERT_TRUE(m.set_text(history[k], CharFmt{}));
        expect_consistent(m);
    }
    EXPECT_TRUE(m.text.empty());
    EXPECT_EQ(m.to_contents(), "");
    EXPECT_NE(written, "");
}

TEST(MTextEditParas, ParagraphsOfARange) {
    struct Case {
        std::size_t a;
        std::size_t b;
        std::pair<std::size_t, std::size_t> want;
    };
    const Formatted m = model_of(U"a\nb");
    const Case cases[] = {
        {0, 0, {0, 1}}, {2, 3, {1, 2}},  {3, 1, {1, 2}},  {1, 2, {0, 2}},
        {0, 3, {0, 2}}, {9, 12, {1, 2}}, {12, 0, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(m.paras_of(c.a, c.b), c.want);
    }
    EXPECT_EQ(Formatted{}.paras_of(5, 7), (std::pair<std::size_t, std::size_t>{0, 1}));
}

TEST(MTextEditTabs, StopsStaySortedAndBounded) {
    Formatted m = model_of(U"a\nb\nc");
    m.add_tab(0, 2, TabKind::Left, 2.0);
    m.add_tab(0, 2, TabKind::Right, 1.0);
    m.add_tab(0, 0, TabKind::Center, 3.0);
    m.add_tab(2, 2, TabKind::Left, 2.0000001); // beside the stop at 2
    for (const double bad :
         {-0.5, 1000000.5, std::nan(""), std::numeric_limits<double>::infinity()})
        m.add_tab(0, 4, TabKind::Left, bad);
    m.add_tab(0, 4, TabKind::Decimal, 1000000.0);
    const std::vector<std::pair<double, TabKind>> first{{1.0, TabKind::Right},
                                                        {2.0, TabKind::Left},
                                                        {3.0, TabKind::Center},
                                                        {1000000.0, TabKind::Decimal}};
    const std::vector<std::pair<double, TabKind>> second{
        {1.0, TabKind::Right}, {2.0, TabKind::Left}, {1000000.0, TabKind::Decimal}};
    const std::vector<std::pair<double, TabKind>> third{{1000000.0, TabKind::Decimal}};
    EXPECT_EQ(m.paras[0].tabs, first);
    EXPECT_EQ(m.paras[1].tabs, second);
    EXPECT_EQ(m.paras[2].tabs, third);

    Formatted full = model_of(U"x");
    for (int k = 0; k < 70; ++k) full.add_tab(0, 0, TabKind::Left, 70.0 - k);
    EXPECT_EQ(full.paras[0].tabs.size(), 64u);
    EXPECT_EQ(full.paras[0].tabs.front().first, 7.0);

    // A paragraph list out of step with the text changes nothing.
    Formatted broken = model_of(U"a\nb");
    broken.paras.clear();
    broken.add_tab(0, 3, TabKind::Left, 1.0);
    EXPECT_TRUE(broken.paras.empty());
}

TEST(MTextEditLists, LabelsAndHangingIndents) {
    Formatted m = model_of(U"one\ntwo\nthree");
    m.formats[4] = bold(); // "t" of two
    m.make_list(5, 9, ListStyle::Number, 2.0);
    EXPECT_EQ(m.text, U"one\n1.\ttwo\n2.\tthree");
    expect_consistent(m);
    // The label takes the look of its paragraph's first character.
    for (std::size_t k = 4; k < 7; ++k) EXPECT_TRUE(m.formats[k].bold) << k;
    EXPECT_FALSE(m.formats[11].bold);
    EXPECT_TRUE(ParaProps::eq(m.paras[0], ParaProps{}));
    for (std::size_t k = 1; k < 3; ++k) {
        EXPECT_EQ(m.paras[k].first_indent, -2.0);
        EXPECT_EQ(m.paras[k].indent, 2.0);
        const std::vector<std::pair<double, TabKind>> stop{{2.0, TabKind::Left}};
        EXPECT_EQ(m.paras[k].tabs, stop);
    }
    EXPECT_EQ(m.to_contents(), "one\\P\\pxi-2,l2,t2;{\\fArial|b1|i0;1.\tt}wo\\P2.\tthree");

    struct IndentCase {
        double given;
        double used;
    };
    const IndentCase indents[] = {{0.0, 3.0},
                                  {-1.0, 3.0},
                                  {std::nan(""), 3.0},
                                  {std::numeric_limits<double>::infinity(), 3.0},
                                  {2000000.0, 1000000.0},
                                  {0.25, 0.25}};
    for (const IndentCase& c : indents) {
        SCOPED_TRACE(c.given);
        Formatted b = model_of(U"item");
        b.make_list(0, 0, ListStyle::Bullet, c.given);
        EXPECT_EQ(b.text, U"\u2022\titem");
        EXPECT_EQ(b.paras[0].indent, c.used);
        EXPECT_EQ(b.paras[0].first_indent, -c.used);
    }

    // Labels already there are not recognised: a second label goes in front.
    Formatted twice = model_of(U"x");
    twice.make_list(0, 0, ListStyle::Lower, 3.0);
    twice.make_list(0, 0, ListStyle::Upper, 3.0);
    EXPECT_EQ(twice.text, U"A.\ta.\tx");

    // An empty paragraph takes its line feed's look; an empty model is plain.
    Formatted empty_para = model_of(U"a\n\nb");
    empty_para.formats[2] = bold();
    empty_para.make_list(2, 2, ListStyle::Bullet, 3.0);
    EXPECT_EQ(empty_para.text, U"a\n\u2022\t\nb");
    EXPECT_TRUE(empty_para.formats[2].bold);
    EXPECT_TRUE(empty_para.formats[4].bold); // the old line feed kept its format
    Formatted none;
    none.make_list(0, 0, ListStyle::Number, 3.0);
    EXPECT_EQ(none.text, U"1.\t");
    EXPECT_TRUE(none.formats[0].plain());
    expect_consistent(none);
}

TEST(MTextEditLists, TooLongForTheModelChangesNothing) {
    std::u32string text(kMaxEditChars - 10, U'x');
    for (std::size_t k = 1; k < 10; ++k) text[k * 2] = U'\n';
    Formatted m = model_of(text);
    m.make_list(0, text.size(), ListStyle::Number, 3.0); // ten labels of three characters
    EXPECT_EQ(m.text, text);
    EXPECT_TRUE(ParaProps::eq(m.paras[0], ParaProps{}));
    m.make_list(0, 0, ListStyle::Number, 3.0); // one label fits
    EXPECT_EQ(m.text.size(), kMaxEditChars - 7);
}

// What the contents parser reads from the model's contents: each character
// with the parts of its format that the parser keeps.
struct ReadChar {
    char32_t c;
    double height;
    ColourOverride colour;
    bool underline;
    bool overline;
    friend bool operator==(const ReadChar&, const ReadChar&) = default;
};

constexpr double kBaseHeight = 1.5;

std::vector<ReadChar> read_back(const std::string& contents) {
    Fmt base;
    base.height = kBaseHeight;
    const Parsed p = parse(contents, base);
    std::vector<ReadChar> out;
    auto add = [&](char32_t c, std::size_t fi) {
        const Fmt& f = p.fmts.at(fi);
        out.push_back({c, f.height, f.colour, f.underline, f.overline});
    };
    for (const Atom& a : p.atoms) {
        if (const auto* w = std::get_if<Atom::Word>(&a.v)) {
            for (const auto& [seg, fi] : w->segs) {
                const std::string& t = std::get<Seg::Text>(seg.v).text;
                for (std::size_t pos = 0; pos < t.size();)
                    add(zendral_base::utf8::decode(t, pos), fi);
            }
        } else if (const auto* s = std::get_if<Atom::Space>(&a.v)) {
            add(U' ', s->fmt);
        } else {
            out.push_back({U'\n', 0.0, NoColour{}, false, false});
        }
    }
    return out;
}

std::vector<ReadChar> expected_read(const Formatted& m) {
    std::vector<ReadChar> out;
    for (std::size_t k = 0; k < m.text.size(); ++k) {
        if (m.text[k] == U'\n') {
            out.push_back({U'\n', 0.0, NoColour{}, false, false});
            continue;
        }
        const CharFmt& f = m.formats[k];
        out.push_back(
            {m.text[k], f.height.value_or(kBaseHeight), f.colour, f.underline, f.overline});
    }
    return out;
}

// A random model over characters that mean something to the parser.
Formatted random_model(std::mt19937& rng) {
    static const std::u32string kChars = U"ab \\{};|^/#\t\u00E9\u4E2D\u0634%\n";
    static const char* const kFonts[] = {"Arial", "Times New Roman", "Odd;Name|x"};
    static const double kHeights[] = {0.5, 2.25, 7.0, 1.5};
    std::uniform_int_distribution<std::size_t> len(0, 40);
    std::uniform_int_distribution<std::size_t> pick(0, 1000);
    Formatted m;
    const std::size_t n = len(rng);
    std::u32string text;
    for (std::size_t k = 0; k < n; ++k) text += kChars[pick(rng) % kChars.size()];
    // Typed in pieces with changing formats, as an editor would.
    std::size_t done = 0;
    while (done < text.size()) {
        const std::size_t step = 1 + pick(rng) % 5;
        CharFmt f;
        const std::size_t r = pick(rng);
        if (r % 2) f.bold = true;
        if (r % 3 == 0) f.italic = true;
        if (r % 5 == 0) f.underline = true;
        if (r % 7 == 0) f.overline = true;
        if (r % 4 == 1) f.font = kFonts[r % 3];
        if (r % 6 == 2) f.height = kHeights[r % 4];
        if (r % 9 == 3) f.colour = PaletteColour{static_cast<std::uint16_t>(1 + r % 255)};
        if (r % 11 == 4) f.colour = TrueColour{static_cast<std::uint32_t>(r * 16411u) & 0xFFFFFFu};
        const std::size_t stop = std::min(text.size(), done + step);
        EXPECT_TRUE(m.set_text(text.substr(0, stop), f));
        done = stop;
    }
    for (std::size_t k = 0; k < m.paras.size(); ++k) {
        const std::size_t r = pick(rng);
        if (r % 3 == 0) m.paras[k].indent = static_cast<double>(r % 4);
        if (r % 4 == 0) m.paras[k].align = static_cast<std::uint8_t>(1 + r % 4);
        if (r % 5 == 0) m.paras[k].tabs = {{1.25, TabKind::Left}, {3.0, TabKind::Right}};
    }
    return m;
}

TEST(MTextEditContents, ParserReadsBackWhatTheModelHolds) {
    std::mt19937 rng(20261228);
    for (int round = 0; round < 300; ++round) {
        const Formatted m = random_model(rng);
        const std::string contents = m.to_contents();
        SCOPED_TRACE(contents);
        expect_consistent(m);
        EXPECT_EQ(read_back(contents), expected_read(m));
        EXPECT_EQ(plain_mtext(contents), m.text_utf8());
        const para::Paragraphs table = para::Paragraphs::scan(contents);
        ASSERT_EQ(table.para_props.size(), m.paras.size());
        for (std::size_t k = 0; k < m.paras.size(); ++k)
            EXPECT_TRUE(ParaProps::eq(table.props.at(table.para_props[k]), m.paras[k])) << k;
    }
}

} // namespace
} // namespace mtext_edit_test
} // namespace zendral_fonts
