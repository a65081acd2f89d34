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
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts {
namespace {

using zendral_base::Overloaded;

constexpr double kDeg = 0.017453292519943295;

// The atoms in a short form: a word is its segments in brackets, joined by
// "+"; a text segment is its text, a stack "<upper sep lower>"; each segment,
// blank (SP) and break (BR) is followed by "@" and its format index.
std::string show_seg(const WordSeg& ws) {
    const auto& [seg, fmt] = ws;
    std::string out = std::visit(
        Overloaded{[](const Seg::Text& t) { return t.text; },
                   [](const Seg::Stack& s) { return '<' + s.upper + s.sep + s.lower + '>'; }},
        seg.v);
    return out + '@' + std::to_string(fmt);
}

std::string show(const std::vector<Atom>& atoms) {
    std::string out;
    for (const Atom& a : atoms) {
        if (!out.empty()) out += ' ';
        if (const auto* w = std::get_if<Atom::Word>(&a.v)) {
            out += '[';
            for (std::size_t k = 0; k < w->segs.size(); ++k)
                out += (k > 0 ? "+" : "") + show_seg(w->segs[k]);
            out += ']';
        } else if (const auto* sp = std::get_if<Atom::Space>(&a.v)) {
            out += "SP@" + std::to_string(sp->fmt);
        } else {
            out += "BR@" + std::to_string(std::get<Atom::Break>(a.v).fmt);
        }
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
        {"malformed code adds no format", R"(\H-1;\C99999;\Q90;a)", "[a@0]", 1},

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
    EXPECT_EQ(got.bold, want.bold);
    EXPECT_EQ(got.italic, want.italic);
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
        {"empty height", R"(\H;)", kNone, 1},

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

// The font code looks faces up in the process-wide font database, which this
// test binary points at a fixture folder holding DejaVu Sans, its bold face,
// DejaVu Sans Mono and DejaVu Serif (no italic or oblique faces).
TEST(MTextParse, FontCode) {
    const std::optional<Face> regular = ttf::find("DejaVu Sans");
    const std::optional<Face> bold = ttf::find("DejaVu Sans Bold");
    if (!regular || !bold || *regular == *bold) GTEST_SKIP() << "DejaVu Sans faces not installed";
    const TextFont sans{*regular};
    const TextFont sans_bold{*bold};
    const TextFont missing = TextFont::resolve("No Such Font Here");

    struct Case {
        const char* what;
        std::string codes;            // followed by the letter x
        std::optional<TextFont> font; // none: the code is ignored
        bool bold = false;            // the styles asked for, kept with the font
        bool italic = false;
    };
    const Case cases[] = {
        {"family", R"(\fDejaVu Sans;)", sans},
        {"upper-case letter", R"(\FDejaVu Sans;)", sans},
        {"name trimmed", "\\f DejaVu Sans |c0;", sans},
        {"bold", R"(\fDejaVu Sans|b1;)", sans_bold, true},
        {"bold among other fields", R"(\fDejaVu Sans|c0|b1|p34;)", sans_bold, true},
        {"bold and italic off", R"(\fDejaVu Sans|b0|i0;)", sans},
        {"style fields untrimmed", R"(\fDejaVu Sans| b1|B1;)", sans},
        {"italic face missing: the family", R"(\fDejaVu Sans|i1;)", sans, false, true},
        {"bold italic face missing: the family, not the bold", R"(\fDejaVu Sans|b1|i1;)", sans,
         true, true},
        {"stroke font", R"(\fZendral Stroke|b1;)", TextFont{StrokeFont{}}, true},
        {"stroke font, italic", R"(\fZendral Stroke|b0|i1;)", TextFont{StrokeFont{}}, false, true},
        {"missing font", R"(\fNo Such Font Here|b1;)", missing, true},
        {"empty name", R"(\f|b1;)", std::nullopt},
        {"blank name", R"(\f  ;)", std::nullopt},
    };
    Fmt base = base_fmt();
    base.font = TextFont{StrokeFont{}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.codes);
        const Parsed p = parse(c.codes + "x", base);
        ASSERT_EQ(p.fmts.size(), c.font ? 2u : 1u) << "every font outcome is a format change";
        EXPECT_EQ(show(p.atoms), c.font ? "[x@1]" : "[x@0]");
        Fmt want = base;
        if (c.font) want.font = *c.font;
        want.bold = c.bold;
        want.italic = c.italic;
        expect_same(p.fmts.back(), want);
    }

    // A later font code without styles ends them; a group ends the font change.
    const Parsed plain = parse(R"(\fZendral Stroke|b1|i1;a\fZendral Stroke;b)", base);
    ASSERT_EQ(plain.fmts.size(), 3u);
    EXPECT_TRUE(plain.fmts[1].bold && plain.fmts[1].italic);
    EXPECT_FALSE(plain.fmts[2].bold || plain.fmts[2].italic);
    const Parsed p = parse(R"({\fDejaVu Sans|b1;a}b)", base);
    EXPECT_EQ(show(p.atoms), "[a@1+b@0]");
    EXPECT_EQ(p.fmts[1].font.v, sans_bold.v);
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

// A code that takes a number ends where its number does: what follows is text
// again, a ';' right after the number included in the code.
TEST(MTextParse, UnterminatedNumbers) {
    struct Case {
        const char* what;
        std::string contents;
        std::string atoms;
        std::function<void(Fmt&)> change; // the format of the last piece
    };
    const auto colour = [](std::uint16_t k) {
        return [k](Fmt& f) { f.colour = PaletteColour{k}; };
    };
    const Case cases[] = {
        {"colour in a group", R"({\C1text more})", "[text@1] SP@1 [more@1]", colour(1)},
        {"colour, then text up to a later ';'", R"(\C1text; more)", "[text;@1] SP@1 [more@1]",
         colour(1)},
        {"colour ends at a point", R"(\C1.5;x)", "[.5;x@1]", colour(1)},
        {"colour ends at a blank", R"(\C3 a;)", "SP@1 [a;@1]", colour(3)},
        {"true colour", R"(\c255abc)", "[abc@1]", [](Fmt& f) { f.colour = TrueColour{255}; }},
        {"height with x, then a ';'", R"(\H2x;abc)", "[abc@1]", [](Fmt& f) { f.height = 6.0; }},
        {"height with x and no ';'", R"(\H2xabc)", "[abc@1]", [](Fmt& f) { f.height = 6.0; }},
        {"height ends before a letter that is no exponent", R"(\H2.5each)", "[each@1]",
         [](Fmt& f) { f.height = 2.5; }},
        {"height of letters keeps them", R"(\Habc;)", "[abc;@0]", kNone},
        {"infinite height keeps its letters", R"(\Hinf;)", "[inf;@0]", kNone},
        {"width", R"(\W0.8xwide)", "[wide@1]", [](Fmt& f) { f.width = 0.8; }},
        {"oblique takes a sign", R"(\Q-15slant)", "[slant@1]",
         [](Fmt& f) { f.oblique = -15 * kDeg; }},
        {"stack alignment", R"(\A1top)", "[top@1]", [](Fmt& f) { f.align = 1; }},
        {"tracking is skipped with its number only", R"(\T2abc)", "[abc@0]", kNone},
        {"a code without a number keeps the text", R"(\Cred)", "[red@0]", kNone},
        {"a lone ';' after the letter", R"(\C;x)", "[x@0]", kNone},
        {"a terminated argument with blanks is read whole", R"(\C 7 ;x)", "[x@1]", colour(7)},
        {"unknown codes still run to the ';'", R"(\X1ab;cd)", "[cd@0]", kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.contents);
        const Parsed p = parse(c.contents, base_fmt());
        EXPECT_EQ(show(p.atoms), c.atoms);
        Fmt want = base_fmt();
        c.change(want);
        expect_same(p.fmts.back(), want);
    }
}

TEST(MTextParse, CodeArg) {
    struct Case {
        char32_t code;
        std::u32string chars;
        std::u32string text;
        std::size_t next;
    };
    const Case cases[] = {
        {U'C', U"1;ab", U"1", 2},        {U'C', U"1ab;", U"1", 1},
        {U'C', U"12", U"12", 2},         {U'C', U"1.5;", U"1", 1},
        {U'H', U"2.5x;a", U"2.5x", 5},   {U'H', U"2.5xa", U"2.5x", 4},
        {U'H', U" 2 x ;", U" 2 x ", 6},  {U'H', U"e5", U"", 0},
        {U'Q', U"-3e1z", U"-3e1", 4},    {U'W', U"x", U"", 0},
        {U'f', U"Arial;x", U"Arial", 6}, {U'C', U"", U"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << static_cast<char>(c.code));
        const auto [text, next] = code_arg(c.code, c.chars, 0);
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
         8.0},                   // no-break space and ideographic space are white space
        {"1e-400", 0.0},         // too small reads as zero
        {"123456789e-400", 0.0}, // even with many integer digits
        {"00.00012e-999", 0.0},
        {"1e-310", 1e-310},           // subnormal
        {"0.0001e400", std::nullopt}, // too large despite the leading zeros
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

ParaProps props(double first_indent, double indent,
                std::vector<std::pair<double, TabKind>> tabs = {}) {
    ParaProps p;
    p.first_indent = first_indent;
    p.indent = indent;
    p.tabs = std::move(tabs);
    return p;
}

constexpr TabKind L = TabKind::Left;
constexpr TabKind C = TabKind::Center;
constexpr TabKind R = TabKind::Right;
constexpr TabKind D = TabKind::Decimal;

TEST(ParaProps, Apply) {
    struct Case {
        const char* what;
        std::string before; // items applied first, to the defaults
        std::string items;
        ParaProps want;
    };
    auto with = [](ParaProps p, const std::function<void(ParaProps&)>& f) {
        f(p);
        return p;
    };
    std::string seventy = "t0";
    std::vector<std::pair<double, TabKind>> first64;
    for (int k = 1; k < 70; ++k) seventy += "," + std::to_string(k);
    for (int k = 0; k < 64; ++k) first64.emplace_back(k, L);

    const Case cases[] = {
        {"indents and a stop", "", "xi-3,l3,t3", props(-3, 3, {{3, L}})},
        {"without the leading x", "", "i-3,l3", props(-3, 3)},
        {"blanks around items", "", " x i 2 , l 3 ,, ", props(2, 3)},
        {"negative indent becomes 0", "l5", "l-2", props(0, 0)},
        {"indent beyond the limit ignored", "l5", "l20000", props(0, 5)},
        {"indent at the limit", "", "l10000", props(0, 10000)},
        {"first indent may be negative", "i5", "i-10000", props(-10000, 0)},
        {"first indent beyond the limit ignored", "i5", "i-10001", props(5, 0)},
        {"star is 0", "i5,l5", "i*,l*", props(0, 0)},
        {"unreadable indent ignored", "i5", "i5x", props(5, 0)},
        {"right indent, spaces", "", "r2,b1.5,a-1",
         with(props(0, 0),
              [](ParaProps& p) {
                  p.right_indent = 2;
                  p.space_before = 1.5;
              })},
        {"centred", "", "qc", with(props(0, 0), [](ParaProps& p) { p.align = 2; })},
        {"justified, rest ignored", "", "qjx",
         with(props(0, 0), [](ParaProps& p) { p.align = 4; })},
        {"distributed", "", "qd", with(props(0, 0), [](ParaProps& p) { p.align = 5; })},
        {"lone q unsets", "qc", "q", props(0, 0)},
        {"q star unsets", "qr", "q*", props(0, 0)},
        {"unknown alignment leaves it", "qc", "qz",
         with(props(0, 0), [](ParaProps& p) { p.align = 2; })},
        {"unknown item ignored", "", "z9,l2", props(0, 2)},

        {"four kinds of stop", "", "t1,c4,r8.5,d12",
         props(0, 0, {{1, L}, {4, C}, {8.5, R}, {12, D}})},
        {"first stop with a kind", "", "tr 3", props(0, 0, {{3, R}})},
        {"kind with star", "", "t1,c*", props(0, 0, {{0, C}, {1, L}})},
        {"unreadable stop skipped, tab mode stays", "", "t1,5x,7", props(0, 0, {{1, L}, {7, L}})},
        {"stop beyond the limit skipped, tab mode stays", "", "t1,20000,c20000,2",
         props(0, 0, {{1, L}, {2, L}})},
        {"negative stop read but not added", "", "t1,-2,3", props(0, 0, {{1, L}, {3, L}})},
        {"unreadable item ends tab mode", "", "t1,-x,2", props(0, 0, {{1, L}})},
        {"another letter ends tab mode", "", "t1,x5,2", props(0, 0, {{1, L}})},
        {"indent ends tab mode", "", "t1,l2,3", props(0, 2, {{1, L}})},
        {"negative first stop", "", "t-1", props(0, 0)},
        {"t alone starts tab mode", "", "t,2", props(0, 0, {{2, L}})},
        {"tz clears the stops", "t5,6", "tz", props(0, 0)},
        {"t star clears the stops", "t5", "t*", props(0, 0)},
        {"a new t replaces the stops", "t5", "t2", props(0, 0, {{2, L}})},
        {"stops sorted", "", "t5,3", props(0, 0, {{3, L}, {5, L}})},
        {"a stop at an existing position goes before it", "", "t5,c5",
         props(0, 0, {{5, C}, {5, L}})},
        {"at most 64 stops", "", seventy, props(0, 0, first64)},
        {"other fields kept", "i1,l2,r3,qc,t4", "l5",
         with(props(1, 5, {{4, L}}),
              [](ParaProps& p) {
                  p.right_indent = 3;
                  p.align = 2;
              })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.items);
        ParaProps p;
        p.apply(c.before);
        p.apply(c.items);
        EXPECT_TRUE(ParaProps::eq(p, c.want)) << p.code() << " != " << c.want.code();
    }
}

TEST(ParaProps, Code) {
    struct Case {
        ParaProps props;
        std::string code;
    };
    ParaProps all = props(1.23456, 0.5, {{0, L}, {1, C}, {2.5, R}, {3, D}});
    all.right_indent = 2;
    all.space_before = 0.25;
    all.space_after = 1;
    all.align = 5;
    ParaProps out_of_range_align;
    out_of_range_align.align = 6;
    const Case cases[] = {
        {DEFAULT_PROPS, "\\pxi0,l0;"},
        {props(-3, 3, {{3, L}}), "\\pxi-3,l3,t3;"},
        {props(0, 0, {{1, R}, {2.5, D}}), "\\pxi0,l0,tr1,d2.5;"},
        {props(-1.25, 0.00004), "\\pxi-1.25,l0;"},
        {props(-0.00004, 100), "\\pxi0,l100;"},
        {props(0.99996, 0), "\\pxi1,l0;"},
        {all, "\\pxi1.2346,l0.5,r2,b0.25,a1,qd,t0,c1,r2.5,d3;"},
        {out_of_range_align, "\\pxi0,l0;"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.props.code(), c.code);

    ParaProps centred;
    centred.align = 2;
    EXPECT_EQ(centred.code(), "\\pxi0,l0,qc;");
}

// The code of a record within the limits, with at most four decimals, applied
// to the defaults gives the record back. (Two stops at one position come back
// in reverse order, since a new stop goes before an equal one.)
TEST(ParaProps, CodeReadsBack) {
    ParaProps all = props(-2.5, 4, {{0, C}, {0.125, L}, {7, D}, {7.5, R}, {9999.5, L}});
    all.right_indent = 1.0001;
    all.space_before = 3;
    all.space_after = 0.5;
    all.align = 3;
    ParaProps many;
    for (int k = 0; k < 64; ++k) many.tabs.emplace_back(k * 0.5, static_cast<TabKind>(k % 4));
    for (const ParaProps& p : {DEFAULT_PROPS, props(-3, 3, {{3, L}}), all, many}) {
        const std::string code = p.code();
        SCOPED_TRACE(code);
        ASSERT_EQ(code.substr(0, 2), "\\p");
        ASSERT_EQ(code.back(), ';');
        ParaProps back;
        back.apply(code.substr(2, code.size() - 3));
        EXPECT_TRUE(ParaProps::eq(back, p)) << back.code();
    }
}

TEST(ParaProps, Eq) {
    const ParaProps a = props(1, 2, {{3, L}});
    EXPECT_TRUE(ParaProps::eq(a, props(1, 2, {{3, L}})));
    EXPECT_FALSE(ParaProps::eq(a, props(1, 2, {{3, C}})));
    EXPECT_FALSE(ParaProps::eq(a, props(1, 2, {{3.5, L}})));
    EXPECT_FALSE(ParaProps::eq(a, props(1, 2, {{3, L}, {4, L}})));
    EXPECT_FALSE(ParaProps::eq(a, props(1, 2.5, {{3, L}})));
    ParaProps aligned = a;
    aligned.align = 1;
    EXPECT_FALSE(ParaProps::eq(a, aligned));
    ParaProps spaced = a;
    spaced.space_after = 1;
    EXPECT_FALSE(ParaProps::eq(a, spaced));
    const ParaProps nan = props(std::nan(""), 0);
    EXPECT_FALSE(ParaProps::eq(nan, nan));
}

} // namespace
} // namespace zendral_fonts
