// The multiline text parser: atoms and run formats, code arguments, and the
// paragraph code.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zendral_base/overloaded.hpp"
#include "zendral_fonts/mtext_parse.hpp"

namespace zendral_fonts {
namespace {

using zendral_base::Overloaded;

constexpr double kDeg = 0.017453292519943295;

// The atoms in a short form: a word is its segments in brackets, joined by
// "+"; a text segment is its text, a stack "<upper sep lower>"; each segment,
// blank (SP) and break (BR) is followed by "@" and its format index.
std::string show(const std::vector<Atom>& atoms) {
    std::string out;
    for (const Atom& a : atoms) {
        if (!out.empty()) out += ' ';
        std::visit(Overloaded{[&](const Atom::Word& w) {
                                  out += '[';
                                  for (std::size_t k = 0; k < w.segs.size(); ++k) {
                                      if (k > 0) out += '+';
                                      const auto& [seg, fmt] = w.segs[k];
                                      std::visit(
                                          Overloaded{[&](const Seg::Text& t) { out += t.text; },
                                                     [&](const Seg::Stack& s) {
                                                         out +=
                                                             '<' + s.upper + s.sep + s.lower + '>';
                                                     }},
                                          seg.v);
                                      out += '@' + std::to_string(fmt);
                                  }
                                  out += ']';
                              },
                              [&](const Atom::Space& s) { out += "SP@" + std::to_string(s.fmt); },
                              [&](const Atom::Break& b) { out += "BR@" + std::to_string(b.fmt); }},
                   a.v);
    }
    return out;
}

Fmt base_fmt() {
    Fmt f;
    f.height = 3.0;
    return f;
}

struct AtomCase {
    const char* what;
    std::string contents;
    std::string atoms;
    std::size_t fmts;
};

TEST(MTextParse, Atoms) {
    const AtomCase cases[] = {
        {"empty", "", "", 1},
        {"one blank between letters", "a b", "[a@0] SP@0 [b@0]", 1},
        {"two blanks", "a  b", "[a@0] SP@0 SP@0 [b@0]", 1},
        {"leading blank", " a", "SP@0 [a@0]", 1},
        {"paragraph code", R"(a\Pb)", "[a@0] BR@0 [b@0]", 1},
        {"column code", R"(a\Nb)", "[a@0] BR@0 [b@0]", 1},
        {"line feed", "a\nb", "[a@0] BR@0 [b@0]", 1},
        {"carriage returns ignored", "\ra\r\nb\r", "[a@0] BR@0 [b@0]", 1},
        {"tab is text", "a\tb", "[a\tb@0]", 1},
        {"non-breaking space joins", R"(a\~b)", "[a\u00A0b@0]", 1},
        {"escaped characters", R"(\\\{\})", R"([\{}@0])", 1},
        {"backslash at the end dropped", "abc\\", "[abc@0]", 1},
        {"braces do not end words", "a{b}c", "[abc@0]", 1},
        {"closing brace without opening", "a}b", "[ab@0]", 1},
        {"K codes dropped", R"(a\Kb\kc)", "[abc@0]", 1},
        {"unknown code with argument", R"(\T2;abc)", "[abc@0]", 1},
        {"unknown code inside a word", R"(a\X;b c)", "[ab@0] SP@0 [c@0]", 1},
        {"unterminated unknown code eats the rest", R"(ab\X cd)", "[ab@0]", 1},
        {"character code escape is unknown", R"(\U+00E9;x)", "[x@0]", 1},
        {"multibyte code escape is unknown", R"(\M+1A2B3;x)", "[x@0]", 1},
        {"paragraph properties skipped", R"(a\pxi-3,l3,t3;b)", "[ab@0]", 1},
        {"code letters are case-sensitive", R"(a\pb)", "[a@0]", 1},
        {"text beyond ASCII", "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5",
         "[\xC3\xA9t\xC3\xA9@0] SP@0 [\xE6\x97\xA5@0]", 1},

        // Formats: each change appends a copy, and the pieces carry indices.
        {"format change splits a word into segments", R"(a\Lb)", "[a@0+b@1]", 2},
        {"group restores the format", R"(a{\Lb}c)", "[a@0+b@1+c@0]", 2},
        {"a change equal to the current one still appends", R"(\L\Lx)", "[x@2]", 3},
        {"blanks and breaks carry the current format", "\\Lx y\\Pz", "[x@1] SP@1 [y@1] BR@1 [z@1]",
         2},
        {"closing brace with nothing saved keeps the format", R"(\L}a)", "[a@1]", 2},
        {"malformed code adds no format", R"(\H-1;\C1.5;\Q90;a)", "[a@0]", 1},

        // Stacks belong to the word they sit in.
        {"stack", R"(\S1/2;)", "[<1/2>@0]", 1},
        {"letter, stack, letter is one word", R"(a\S1/2;b)", "[a@0+<1/2>@0+b@0]", 1},
        {"digit before a stack", R"(1\S1#2; in)", "[1@0+<1#2>@0] SP@0 [in@0]", 1},
        {"first separator decides the kind", R"(\S1^2/3;)", "[<1^2/3>@0]", 1},
        {"no separator", R"(\S12;)", "[<12/>@0]", 1},
        {"escaped separator is text", R"(\S1\/2#3;)", "[<1/2#3>@0]", 1},
        {"escape in the lower part", R"(\S1#2\#3;)", "[<1#2#3>@0]", 1},
        {"escaped semicolon does not end the stack", R"(\S1\;2;x)", "[<1;2/>@0+x@0]", 1},
        {"blank inside a stack", R"(\S1 /2;)", "[<1 /2>@0]", 1},
        {"stack at the end", R"(x\S)", "[x@0+</>@0]", 1},
        {"unterminated stack", R"(\S1/2)", "[<1/2>@0]", 1},
        {"backslash ending the contents inside a stack", "\\S1/2\\", "[<1/2>@0]", 1},
        {"stack takes the current format", R"(a\L\S1/2;)", "[a@0+<1/2>@1]", 2},
    };
    for (const AtomCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = parse(c.contents, base_fmt());
        EXPECT_EQ(show(p.atoms), c.atoms);
        EXPECT_EQ(p.fmts.size(), c.fmts);
    }
}

void expect_same(const Fmt& got, const Fmt& want) {
    EXPECT_EQ(got.colour, want.colour);
    EXPECT_EQ(got.font.v, want.font.v);
    EXPECT_DOUBLE_EQ(got.height, want.height);
    EXPECT_DOUBLE_EQ(got.width, want.width);
    EXPECT_DOUBLE_EQ(got.oblique, want.oblique);
    EXPECT_EQ(got.underline, want.underline);
    EXPECT_EQ(got.overline, want.overline);
    EXPECT_EQ(got.align, want.align);
}

struct FmtCase {
    const char* what;
    std::string codes; // followed by the letter x, whose format is checked
    std::function<void(Fmt&)> change;
    std::size_t fmts;
};

// A case whose codes are ignored: the letter keeps the base format.
const std::function<void(Fmt&)> kNone = [](Fmt&) {};

TEST(MTextParse, FormatCodes) {
    const FmtCase cases[] = {
        {"height", R"(\H2.5;)", [](Fmt& f) { f.height = 2.5; }, 2},
        {"relative height", R"(\H2x;)", [](Fmt& f) { f.height = 6.0; }, 2},
        {"relative height with blanks", R"(\H 2 X ;)", [](Fmt& f) { f.height = 6.0; }, 2},
        {"relative to the current height", R"(\H2;\H1.5x;)", [](Fmt& f) { f.height = 3.0; }, 3},
        {"height just below the limit", R"(\H999999.5;)", [](Fmt& f) { f.height = 999999.5; }, 2},
        {"height 0", R"(\H0;)", kNone, 1},
        {"negative height", R"(\H-1;)", kNone, 1},
        {"height at the limit", R"(\H1000000;)", kNone, 1},
        {"lone x", R"(\Hx;)", kNone, 1},
        {"height of letters", R"(\Habc;)", kNone, 1},
        {"empty height", R"(\H;)", kNone, 1},
        {"infinite height", R"(\Hinf;)", kNone, 1},

        {"width with an x", R"(\W2x;)", [](Fmt& f) { f.width = 2.0; }, 2},
        {"width with several x", R"(\W0.5xX;)", [](Fmt& f) { f.width = 0.5; }, 2},
        {"width x before blanks", R"(\W2 x;)", [](Fmt& f) { f.width = 2.0; }, 2},
        {"width x not last before trimming", R"(\W2x ;)", kNone, 1},
        {"width never relative", R"(\W2;\W2x;)", [](Fmt& f) { f.width = 2.0; }, 3},
        {"width at the lower limit", R"(\W0.01;)", kNone, 1},
        {"width at the upper limit", R"(\W100;)", kNone, 1},

        {"oblique", R"(\Q15;)", [](Fmt& f) { f.oblique = 15 * kDeg; }, 2},
        {"negative oblique", R"(\Q-30;)", [](Fmt& f) { f.oblique = -30 * kDeg; }, 2},
        {"oblique at the limit", R"(\Q85;)", kNone, 1},
        {"negative oblique at the limit", R"(\Q-85;)", kNone, 1},

        {"palette colour", R"(\C1;)", [](Fmt& f) { f.colour = PaletteColour{1}; }, 2},
        {"palette colour with a plus", R"(\C+5;)", [](Fmt& f) { f.colour = PaletteColour{5}; }, 2},
        {"palette colour with blanks", R"(\C 7 ;)", [](Fmt& f) { f.colour = PaletteColour{7}; }, 2},
        {"colour 0 removes the override", R"(\C5;\C0;)", kNone, 3},
        {"colour 256 removes the override", R"(\C5;\C256;)", kNone, 3},
        {"colour 65535 removes the override", R"(\C5;\C65535;)", kNone, 3},
        {"colour beyond 16 bits", R"(\C65536;)", kNone, 1},
        {"negative colour", R"(\C-1;)", kNone, 1},
        {"fractional colour", R"(\C1.5;)", kNone, 1},
        {"inner blank", R"(\C1 2;)", kNone, 1},
        {"two plus signs", R"(\C++1;)", kNone, 1},
        {"lone plus", R"(\C+;)", kNone, 1},
        {"true colour", R"(\c16711680;)", [](Fmt& f) { f.colour = TrueColour{0xFF0000}; }, 2},
        {"true colour keeps the low 24 bits", R"(\c16777217;)",
         [](Fmt& f) { f.colour = TrueColour{1}; }, 2},
        {"true colour beyond 32 bits", R"(\c4294967296;)", kNone, 1},
        {"true colour replaces a palette colour", R"(\C3;\c255;)",
         [](Fmt& f) { f.colour = TrueColour{255}; }, 3},

        {"stack alignment", R"(\A1;)", [](Fmt& f) { f.align = 1; }, 2},
        {"stack alignment 0", R"(\A2;\A0;)", [](Fmt& f) { f.align = 0; }, 3},
        {"stack alignment 3", R"(\A3;)", kNone, 1},
        {"stack alignment beyond 8 bits", R"(\A256;)", kNone, 1},

        {"underline", R"(\L)", [](Fmt& f) { f.underline = true; }, 2},
        {"underline off", R"(\L\l)", kNone, 3},
        {"overline", R"(\O)", [](Fmt& f) { f.overline = true; }, 2},
        {"overline off", R"(\O\o)", kNone, 3},
        {"changes add up", R"(\H2;\W3;\C4;\L)",
         [](Fmt& f) {
             f.height = 2.0;
             f.width = 3.0;
             f.colour = PaletteColour{4};
             f.underline = true;
         },
         5},
        {"group around a change", R"({\H2;\O}\W3;)", [](Fmt& f) { f.width = 3.0; }, 4},
    };
    for (const FmtCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.codes);
        const Parsed p = parse(c.codes + "x", base_fmt());
        ASSERT_EQ(show(p.atoms), "[x@" + std::to_string(p.fmts.size() - 1) + "]")
            << "the letter has the last format";
        EXPECT_EQ(p.fmts.size(), c.fmts);
        Fmt want = base_fmt();
        c.change(want);
        expect_same(p.fmts.back(), want);
        expect_same(p.fmts.front(), base_fmt());
    }
}

// The limits bound any input; each is tested before the step it guards.
TEST(MTextParse, Limits) {
    {
        SCOPED_TRACE("atoms: the limit is tested before each character");
        const Parsed p = parse(std::string(300000, ' '), base_fmt());
        ASSERT_EQ(p.atoms.size(), 200001u);
        EXPECT_TRUE(std::holds_alternative<Atom::Space>(p.atoms.back().v));
    }
    {
        SCOPED_TRACE("formats: changes beyond 100000 are dropped");
        std::string codes;
        for (int k = 0; k < 100005; ++k) codes += "\\L";
        const Parsed p = parse(codes + "x", base_fmt());
        EXPECT_EQ(p.fmts.size(), 100000u);
        EXPECT_EQ(show(p.atoms), "[x@99999]");
    }
    {
        // Each level opens a group and changes the format, so the saved
        // indices tell the levels apart: levels beyond 256 are not saved, and
        // their closing braces restore outer levels.
        SCOPED_TRACE("groups: at most 256 saved");
        std::string codes;
        for (int k = 0; k < 300; ++k) codes += "{\\L";
        codes += "a}b" + std::string(255, '}') + "c" + std::string(10, '}') + "d";
        const Parsed p = parse(codes, base_fmt());
        EXPECT_EQ(show(p.atoms), "[a@300+b@255+cd@0]");
    }
}

TEST(MTextParse, Arg) {
    struct Case {
        std::u32string chars;
        std::size_t start;
        std::u32string text;
        std::size_t next;
    };
    const Case cases[] = {
        {U"ab;cd", 0, U"ab", 3}, {U"ab;cd", 3, U"cd", 5}, {U"ab;cd", 1, U"b", 3},
        {U";", 0, U"", 1},       {U"ab", 0, U"ab", 2},    {U"ab", 2, U"", 2},
        {U"ab", 7, U"", 7},      {U"", 0, U"", 0},        {U"\u00E9;;", 0, U"\u00E9", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start);
        const auto [text, next] = arg(c.chars, c.start);
        EXPECT_TRUE(text == c.text);
        EXPECT_EQ(next, c.next);
    }
}

TEST(MTextParse, Num) {
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"5", 5.0},
        {"5.", 5.0},
        {".5", 0.5},
        {"+2.5", 2.5},
        {"-2.5e3", -2500.0},
        {"1E+2", 100.0},
        {"2e-1", 0.2},
        {" \t7\n", 7.0},
        {"\xC2\xA0"
         "8\xE3\x80\x80",
         8.0}, // no-break space and ideographic space are white space
        {"1e-400", 0.0},
        {"0.000e999999999999", 0.0},
        {"", std::nullopt},
        {" ", std::nullopt},
        {".", std::nullopt},
        {"+", std::nullopt},
        {"-.e1", std::nullopt},
        {"e5", std::nullopt},
        {"5e", std::nullopt},
        {"5e+", std::nullopt},
        {"1 2", std::nullopt},
        {"5x", std::nullopt},
        {"0x10", std::nullopt},
        {"++1", std::nullopt},
        {"1,5", std::nullopt},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"inf", std::nullopt},
        {"-Infinity", std::nullopt},
        {"NaN", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(num(c.text), c.value);
    }
    EXPECT_TRUE(std::signbit(*num("-1e-400")));
}

} // namespace
} // namespace zendral_fonts
