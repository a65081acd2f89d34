// The built-in stroke font: its glyph table, the strokes grammar, the metrics
// and the drawing of glyphs and missing-glyph boxes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "stroke.hpp"

namespace zendral_fonts {
namespace {

using zendral_geom::Vec2;
using Lines = std::vector<std::vector<Vec2>>;

// Pins the stroke font's behaviour with literal tables of expected points and numbers. A character
// goes through stroke::glyph to a width and a strokes text, stroke::strokes turns that text into
// polylines in grid units, and draw_stroke_glyph scales, shears and appends them to a list of
// lines. The tests follow that path stage by stage, then cover the missing-glyph box, the advance,
// the character classes and the fallback scale. They share no state, so they can run in any order.
std::string hex(char32_t ch) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
    return buf;
}

// The size checks are fatal because the indexing after them relies on equal sizes. A fatal check
// returns from this helper only, so a calling loop still goes on to its next case. The tolerance
// absorbs rounding in scaled and sheared coordinates.
void expect_lines(const Lines& got, const Lines& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << what << ", line " << i;
        for (std::size_t j = 0; j < want[i].size(); ++j) {
            EXPECT_NEAR(got[i][j].x, want[i][j].x, 1e-12) << what << ", line " << i << " pt " << j;
            EXPECT_NEAR(got[i][j].y, want[i][j].y, 1e-12) << what << ", line " << i << " pt " << j;
        }
    }
}

// The characters the font draws, and only those.
bool listed(char32_t ch) {
    return (ch >= 0x20 && ch <= 0x7E) || ch == 0xB0 || ch == 0xB1 || ch == 0xD8 || ch == 0xF8 ||
           ch == 0x2022 || ch == 0x2300;
}

TEST(StrokeTable, HoldsExactlyTheListedCharacters) {
    int count = 0;
    // Scans the whole code space, so a glyph added to the table without a matching change in
    // listed() is reported by its code point. ADD_FAILURE does not stop the loop, so one run shows
    // every mismatch.
    for (char32_t ch = 0; ch <= 0x10FFFF; ++ch) {
        const bool has = stroke::glyph(ch).has_value();
        if (has != listed(ch)) ADD_FAILURE() << hex(ch) << (has ? " has" : " lacks") << " a glyph";
        count += has ? 1 : 0;
    }
    // 95 characters from U+0020 to U+007E plus the six single ones make 101. A change to the
    // character set has to update this number as well as listed().
    EXPECT_EQ(count, 101);
    // Beyond the code space too.
    EXPECT_FALSE(stroke::glyph(0x110000));
    EXPECT_FALSE(stroke::glyph(0xFFFFFFFF));
}

// Every strokes text of the table is written in the grammar exactly: single
// blanks between strokes, each stroke whole pairs of a digit 0-4 and a letter
// a-i, and no point outside the glyph's own cell.
TEST(StrokeTable, EveryEntryIsWellFormedAndInsideItsCell) {
    // U+2300 is the highest listed character, so the scan can stop there; a glyph added above it
    // would need a higher bound to be checked here.
    for (char32_t ch = 0; ch <= 0x2300; ++ch) {
        const auto g = stroke::glyph(ch);
        if (!g) continue;
        SCOPED_TRACE(hex(ch));
        // The space is the one entry with no strokes and a fractional width, so it must leave the
        // loop before the checks for whole widths and non-empty text.
        if (ch == U' ') {
            EXPECT_EQ(g->width, 2.4);
            EXPECT_TRUE(g->strokes.empty());
            continue;
        }
        EXPECT_TRUE(g->width == 1 || g->width == 2 || g->width == 3 || g->width == 4) << g->width;

        const std::string_view text = g->strokes;
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.front(), ' ');
        EXPECT_NE(text.back(), ' ');
        EXPECT_EQ(text.find("  "), std::string_view::npos);
        // One piece plus one for each blank: "1c0d 0c4i" gives 2. The count equals the number of
        // strokes only because blanks at the ends and double blanks are ruled out just above.
        std::size_t pieces = 1;
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] == ' ') {
                ++pieces;
                ++i;
                continue;
            }
            // Fatal, since the lines below read text[i + 1], which would lie past the end of the
            // view.
            ASSERT_LT(i + 1, text.size()) << "odd byte at the end";
            // The digit is x and the letter is y counted from 'c' as the baseline: "0a" is (0,
            // -2), "2c" is (2, 0) and "4i" is (4, 6).
            EXPECT_TRUE(text[i] >= '0' && text[i] <= '4') << text;
            EXPECT_TRUE(text[i + 1] >= 'a' && text[i + 1] <= 'i') << text;
            i += 2;
        }

        const auto strokes = stroke::strokes(text);
        ASSERT_EQ(strokes.size(), pieces);
        for (const auto& s : strokes) {
            // A stroke is a line, not a dot, everywhere in the table.
            EXPECT_GE(s.size(), 2u);
            for (Vec2 p : s) {
                // Stricter than the digit check above: x = 2 is valid grammar but falls outside a
                // glyph of width 1.
                EXPECT_TRUE(p.x >= 0 && p.x <= g->width) << p.x << "," << p.y;
                EXPECT_TRUE(p.y >= -2 && p.y <= 6) << p.x << "," << p.y;
            }
        }
    }
}

TEST(StrokeTable, GlyphsInGridUnits) {
    struct Case {
        char32_t ch;
        double width;
        Lines strokes;
    };
    // Expected points are in grid units with the baseline at y = 0 and capitals reaching y = 6. A
    // closed outline repeats its first point at the end, as the ring of U+00B0 does.
    const Case cases[] = {
        {U'A', 4, {{{0, 0}, {2, 6}, {4, 0}}, {{1, 3}, {3, 3}}}},
        {U'!', 1, {{{0, 6}, {0, 2}}, {{0, 1}, {0, 0}}}},
        {U'1', 4, {{{1, 5}, {2, 6}, {2, 0}}, {{1, 0}, {3, 0}}}},
        // Descenders reach -2.
        {U'g',
         4,
         {{{4, 4}, {4, -1}, {3, -2}, {1, -2}, {0, -1}},
          {{4, 3}, {3, 4}, {1, 4}, {0, 3}, {0, 1}, {1, 0}, {3, 0}, {4, 1}}}},
        {U'f', 3, {{{3, 6}, {2, 6}, {1, 5}, {1, 0}}, {{0, 4}, {3, 4}}}},
        {U'_', 4, {{{0, -1}, {4, -1}}}},
        {0xB0, 2, {{{1, 6}, {0, 5}, {1, 4}, {2, 5}, {1, 6}}}},
        {0xB1, 4, {{{2, 2}, {2, 6}}, {{0, 4}, {4, 4}}, {{0, 1}, {4, 1}}}},
        {0x2022, 2, {{{1, 1}, {0, 2}, {1, 3}, {2, 2}, {1, 1}}, {{0, 2}, {2, 2}}, {{1, 1}, {1, 3}}}},
    };
    for (const auto& c : cases) {
        const auto g = stroke::glyph(c.ch);
        ASSERT_TRUE(g) << hex(c.ch);
        EXPECT_EQ(g->width, c.width) << hex(c.ch);
        expect_lines(stroke::strokes(g->strokes), c.strokes, hex(c.ch));
    }
}

TEST(StrokeTable, SharedAndDistinctGlyphs) {
    const auto zero = stroke::glyph(U'0');
    const auto oh = stroke::glyph(U'O');
    // Both optionals must hold a value before they are dereferenced below.
    ASSERT_TRUE(zero && oh);
    EXPECT_EQ(zero->width, oh->width);
    EXPECT_EQ(zero->strokes, oh->strokes);
    // Compares the text itself, so the starting point and direction count too: the ring starts at
    // (1, 0), goes up the left side through (0, 1) and (0, 5), and closes back at (1, 0).
    EXPECT_EQ(zero->strokes, "1c0d0h1i3i4h4d3c1c");

    // O with stroke in both cases and the diameter sign: the ring with a slash.
    for (char32_t ch : {0xD8, 0xF8, 0x2300}) {
        const auto g = stroke::glyph(ch);
        ASSERT_TRUE(g) << hex(ch);
        EXPECT_EQ(g->width, 4) << hex(ch);
        EXPECT_EQ(g->strokes, "1c0d0h1i3i4h4d3c1c 0c4i") << hex(ch);
    }

    // No case folding: each letter has its own glyph.
    for (char32_t up = U'A'; up <= U'Z'; ++up)
        EXPECT_NE(stroke::glyph(up)->strokes, stroke::glyph(up + 32)->strokes) << hex(up);
    // No decomposition: accented letters have no glyph.
    for (char32_t ch : {0xE9, 0xC9, 0xC5, 0x1E9E}) EXPECT_FALSE(stroke::glyph(ch)) << hex(ch);
}

TEST(StrokeParse, Grammar) {
    struct Case {
        const char* what;
        std::string_view text;
        Lines strokes;
    };
    // A bad pair is dropped as a whole and reading resumes at the next pair, so "0c/i4c" still
    // joins (0, 0) to (4, 0). For "9z", y is 'z' minus 'c', which is 23.
    const Case cases[] = {
        {"empty text", "", {}},
        {"only blanks", "   ", {}},
        {"empty pieces between blanks are dropped", "  0c4i   2e ", {{{0, 0}, {4, 6}}, {{2, 2}}}},
        {"odd byte at the end skipped", "0c4i2", {{{0, 0}, {4, 6}}}},
        {"pair with x below '0' skipped", "0c/i4c", {{{0, 0}, {4, 0}}}},
        {"pair with y below 'a' skipped", "0c2Z4c", {{{0, 0}, {4, 0}}}},
        {"a piece of no points gives an empty stroke",
         "0c4i #! 1f",
         {{{0, 0}, {4, 6}}, {}, {{1, 3}}}},
        // Only lower bounds are checked: pairs beyond the grid still read.
        {"beyond the grid", "9z", {{{9, 23}}}},
    };
    for (const auto& c : cases) expect_lines(stroke::strokes(c.text), c.strokes, c.what);
}

TEST(StrokeDraw, PlacesScalesAndShears) {
    struct Case {
        const char* what;
        std::string_view strokes;
        double x0, unit, wf, shear;
        Lines want;
    };
    // Expected x is x0 + gx * unit * wf + shear * gy * unit, and y is gy * unit. For grid point
    // (2, 6) at pen 10, unit 0.5, width factor 2 and shear 0.5, that is 10 + 2 + 1.5 = 13.5 and y
    // = 3. The width factor does not scale the shear term.
    const Case cases[] = {
        {"A at height 6", "0c2i4c 1f3f", 0, 1, 1, 0, {{{0, 0}, {2, 6}, {4, 0}}, {{1, 3}, {3, 3}}}},
        {"A at pen 10, height 3, width factor 2, shear 0.5",
         "0c2i4c 1f3f",
         10,
         0.5,
         2,
         0.5,
         {{{10, 0}, {13.5, 3}, {14, 0}}, {{11.75, 1.5}, {13.75, 1.5}}}},
        // Shear 1 moves the cap line right by 6 units, the baseline not at all.
        {"shear 1 at height 6", "0c0i", 0, 1, 1, 1, {{{0, 0}, {6, 6}}}},
        {"descender sheared left", "0a", 0, 1, 1, 1, {{{-2, -2}, {-1.8, -2}}}},
        {"negative width factor mirrors about the pen", "0c4i", 5, 1, -1, 0, {{{5, 0}, {1, 6}}}},
        // A single point is a tick 0.2 units long, to the right, whatever the
        // width factor.
        {"dot at height 6", "2f", 0, 1, 1, 0, {{{2, 3}, {2.2, 3}}}},
        {"dot at width factor 3", "2f", 1, 0.5, 3, 0, {{{4, 1.5}, {4.1, 1.5}}}},
        {"stroke without points draws nothing",
         "0c4i ## 2e",
         0,
         1,
         1,
         0,
         {{{0, 0}, {4, 6}}, {{2, 2}, {2.2, 2}}}},
        {"no strokes", "", 3, 1, 1, 0, {}},
    };
    for (const auto& c : cases) {
        Lines out{{{-1, -1}, {-2, -2}}}; // appended to, never replaced
        draw_stroke_glyph(out, c.strokes, c.x0, c.unit, c.wf, c.shear);
        // Guards the out[0] and out.begin() + 1 below, which need the seeded line to be still
        // there.
        ASSERT_FALSE(out.empty()) << c.what;
        EXPECT_EQ(out[0], (std::vector<Vec2>{{-1, -1}, {-2, -2}})) << c.what;
        expect_lines(Lines(out.begin() + 1, out.end()), c.want, c.what);
    }
}

TEST(StrokeDraw, MissingGlyphBox) {
    Lines out;
    // The last argument is the horizontal size of one grid unit, and the box is four units wide: 4
    // * 0.5 takes it from x = 1 to x = 3. The height, 3 here, is given separately.
    missing_glyph_box(out, 1, 3, 0.5);
    missing_glyph_box(out, -2, 6, -1); // mirrored text draws the box leftwards
    expect_lines(
        out,
        {{{1, 0}, {3, 0}, {3, 3}, {1, 3}, {1, 0}}, {{-2, 0}, {-6, 0}, {-6, 6}, {-2, 6}, {-2, 0}}},
        "boxes");
}

TEST(StrokeMetrics, Advance) {
    struct Case {
        const char* what;
        char32_t ch;
        double h, want;
    };
    // The expected values follow (width + 1.6) * h / 6: 'A' at height 6 gives 4 + 1.6 = 5.6, and
    // the space at height 3 gives (2.4 + 1.6) / 2 = 2. Other white space advances like the space,
    // and a character drawn as the box advances like a glyph of width 4, so U+00E9 at height 3
    // gives 2.8.
    const Case cases[] = {
        {"A at height 6", U'A', 6, 5.6},
        {"narrow glyph", U'!', 6, 2.6},
        {"space", U' ', 3, 2},
        {"no-break space is white space", 0xA0, 3, 2},
        {"ideographic space", 0x3000, 3, 2},
        {"tab", U'\t', 6, 4},
        {"diameter sign", 0x2300, 6, 5.6},
        {"accented letter: the box", 0xE9, 3, 2.8},
        {"ideograph without a stroke glyph: the box", 0x4E2D, 15, 14},
    };
    for (const auto& c : cases) EXPECT_NEAR(stroke::advance(c.ch, c.h), c.want, 1e-12) << c.what;
}

TEST(StrokeMetrics, CharacterClasses) {
    // Both ends of every range, and the neighbours just outside.
    const char32_t wide[] = {0x1100, 0x115F, 0x2E80, 0x303E, 0x3041, 0x33FF, 0x3400,  0x4DBF,
                             0x4E00, 0x9FFF, 0xA000, 0xA4CF, 0xAC00, 0xD7A3, 0xF900,  0xFAFF,
                             0xFE30, 0xFE4F, 0xFF00, 0xFF60, 0xFFE0, 0xFFE6, 0x20000, 0x3FFFD};
    const char32_t narrow[] = {U'A',   0x10FF, 0x1160, 0x2E7F,  0x303F, 0x3040, 0xA4D0,
                               0xABFF, 0xD7A4, 0xF8FF, 0xFB00,  0xFE2F, 0xFE50, 0xFEFF,
                               0xFF61, 0xFFDF, 0xFFE7, 0x1FFFF, 0x3FFFE};
    // U+303F and U+3040 are a narrow gap between two wide ranges, so those ranges cannot be merged
    // into one.
    for (char32_t ch : wide) EXPECT_TRUE(stroke::is_east_asian_wide(ch)) << hex(ch);
    for (char32_t ch : narrow) EXPECT_FALSE(stroke::is_east_asian_wide(ch)) << hex(ch);

    const char32_t invisible[] = {0x200B, 0x200D, 0x200F, 0x202A, 0x202E,
                                  0x2060, 0x2069, 0x061C, 0xFEFF};
    const char32_t visible[] = {U' ',   0x200A, 0x2010, 0x2029, 0x202F, 0x205F,
                                0x206A, 0x061B, 0x061D, 0xFEFE, 0xFF00};
    // U+061C and U+FEFF are single characters, not ranges, so both neighbours of each are listed
    // as visible. The two classes are tested separately: U+FEFF is invisible here and also not
    // wide above.
    for (char32_t ch : invisible) EXPECT_TRUE(stroke::is_invisible_format(ch)) << hex(ch);
    for (char32_t ch : visible) EXPECT_FALSE(stroke::is_invisible_format(ch)) << hex(ch);
}

TEST(StrokeMetrics, FallbackScale) {
    // Comparisons with NaN are false, so a lower bound on the cap height must be written so that
    // NaN ends up as 1; std::max(cap, 1.0) would return the NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        char32_t ch;
        double cap, h, want;
    };
    // Wide characters scale by h / 1000 whatever the cap height, so 2.5 gives 0.0025 for both 700
    // and 1. Others scale by h over the cap height, with 1 as the smallest divisor: 7 / 1400 =
    // 0.005, while a cap height of 0.25 gives 2.5 rather than 10.
    const Case cases[] = {
        {"ideograph: em is the text height", 0x4E2D, 700, 2.5, 0.0025},
        {"ideograph, other cap height", 0x4E2D, 1, 2.5, 0.0025},
        {"Hangul syllable", 0xAC00, 650, 2.5, 0.0025},
        {"supplementary ideograph", 0x20B9F, 700, 2.5, 0.0025},
        {"Greek letter: capitals as tall as the text", 0x3A9, 700, 2.5, 2.5 / 700},
        {"Cyrillic letter", 0x416, 1400, 7, 0.005},
        {"cap height below 1 counts as 1", 0x3A9, 0.25, 2.5, 2.5},
        {"zero cap height", 0x3A9, 0, 2.5, 2.5},
        {"negative cap height", 0x3A9, -700, 2.5, 2.5},
        {"cap height not a number", 0x3A9, nan, 2.5, 2.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(stroke_fallback_metrics(c.ch, c.cap, c.h), c.want) << c.what;
    // Also reachable through the namespace.
    EXPECT_DOUBLE_EQ(stroke::stroke_fallback_metrics(0x3A9, 500, 1), 0.002);
}

} // namespace
} // namespace zendral_fonts
