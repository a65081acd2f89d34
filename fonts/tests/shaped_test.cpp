// Text fonts resolved from style font names; shaped runs: adding glyphs,
// merging and moving runs; percent codes; underline and overline segments.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "installed_fonts.hpp"
#include "zendral_fonts/shaped.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts {
namespace {

using V = std::vector<Vec2>;

TextGlyph glyph(char32_t ch, std::size_t fill_index = 99) {
    TextGlyph g;
    g.font = std::make_shared<const std::vector<std::uint8_t>>(4, std::uint8_t{1});
    g.ch = ch;
    g.fill_index = fill_index;
    g.matrix = {1, 0, 0, 1};
    return g;
}

TEST(TextFontResolve, InstalledFaceStrokeFontOrSubstitute) {
    test::FontPrefsGuard guard;
    const std::optional<Face> sans = ttf::find("DejaVu Sans");
    const std::optional<Face> serif = ttf::find("DejaVu Serif");
    ASSERT_TRUE(sans && serif);
    const TextFont stroke{StrokeFont{}};

    struct Case {
        const char* name;
        const char* font_alt;
        TextFont expected;
    };
    const Case cases[] = {
        {"DejaVu Sans", "DejaVu Serif", TextFont{*sans}},
        {"dejavusans.ttf", "", TextFont{*sans}},
        // The stroke font's own name, blank or empty, never takes the substitute.
        {"  zendral STROKE\t", "DejaVu Serif", stroke},
        {"", "DejaVu Serif", stroke},
        {"   ", "DejaVu Serif", stroke},
        // Fonts that are not installed, compiled shape fonts among them.
        {"romans.shx", "DejaVu Serif", TextFont{*serif}},
        {"No Such Font", " DejaVu Serif ", TextFont{*serif}},
        {"No Such Font", "", stroke},
        {"romans.shx", ".", stroke},
        {"No Such Font", "Another Missing Font", stroke},
    };
    for (const Case& c : cases) {
        ttf::set_font_alt(c.font_alt);
        const TextFont got = TextFont::resolve(c.name);
        EXPECT_EQ(got.is_stroke(), c.expected.is_stroke()) << c.name << " / " << c.font_alt;
        if (c.expected.face() && got.face()) {
            EXPECT_EQ(*got.face(), *c.expected.face()) << c.name << " / " << c.font_alt;
        }
    }

    // A copy shares the face's bytes.
    const TextFont a = TextFont::resolve("DejaVu Sans");
    const TextFont b = a;
    ASSERT_TRUE(b.face());
    EXPECT_EQ(b.face()->font.get(), sans->font.get());
}

std::vector<Contour> square(double x) {
    return {{{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 0}}};
}

TEST(ShapedRun, PushGlyphKeepsFillIndicesAlignedWithFills) {
    Shaped run;
    run.push_glyph(square(0), glyph(U'a'));
    run.push_glyph({}, std::nullopt);        // a blank: no contours, no record
    run.push_glyph(square(2), std::nullopt); // contours without a record
    run.push_glyph({}, glyph(U'b'));         // a record whose glyph has no contours
    run.push_glyph(square(4), glyph(U'c'));

    ASSERT_EQ(run.glyph_fills.size(), 5u);
    ASSERT_EQ(run.glyphs.size(), 3u);
    EXPECT_EQ(run.glyphs[0].ch, U'a');
    EXPECT_EQ(run.glyphs[0].fill_index, 0u);
    EXPECT_EQ(run.glyphs[1].ch, U'b');
    EXPECT_EQ(run.glyphs[1].fill_index, 3u);
    EXPECT_TRUE(run.glyph_fills[3].empty());
    EXPECT_EQ(run.glyphs[2].fill_index, 4u);
    EXPECT_EQ(run.glyph_fills[4], square(4));
}

TEST(ShapedRun, ExtendOffsetsTheOtherRunsFillIndices) {
    Shaped a;
    a.push_glyph(square(0), glyph(U'a'));
    a.push_glyph(square(1), std::nullopt);
    a.push_glyph(square(2), glyph(U'b'));
    a.polylines.push_back({{0, -1}, {3, -1}});
    a.advance = 3.0;

    Shaped b;
    b.push_glyph(square(10), glyph(U'x'));
    b.push_glyph(square(11), glyph(U'y'));
    b.polylines.push_back({{10, 5}, {12, 5}});
    b.advance = 2.0;
    const auto font_b = b.glyphs[0].font;

    a.extend(std::move(b));

    ASSERT_EQ(a.glyph_fills.size(), 5u);
    ASSERT_EQ(a.glyphs.size(), 4u);
    EXPECT_EQ(a.glyphs[0].fill_index, 0u);
    EXPECT_EQ(a.glyphs[1].fill_index, 2u);
    EXPECT_EQ(a.glyphs[2].ch, U'x');
    EXPECT_EQ(a.glyphs[2].fill_index, 3u);
    EXPECT_EQ(a.glyphs[3].ch, U'y');
    EXPECT_EQ(a.glyphs[3].fill_index, 4u);
    EXPECT_EQ(a.glyph_fills[3], square(10));
    EXPECT_EQ(a.glyph_fills[4], square(11));
    EXPECT_EQ(a.glyphs[2].font, font_b); // shared, not copied
    ASSERT_EQ(a.polylines.size(), 2u);
    EXPECT_EQ(a.polylines[1], (V{{10, 5}, {12, 5}}));
    EXPECT_EQ(a.advance, 3.0);
}

TEST(ShapedRun, ExtendOntoARunWithoutGlyphsKeepsItsPolylines) {
    auto other = [] {
        Shaped b;
        b.push_glyph({}, glyph(U'x')); // a blank: no contours, still an entry
        b.push_glyph(square(1), glyph(U'y'));
        b.polylines.push_back({{10, 5}, {12, 5}});
        b.advance = 2.0;
        return b;
    };

    // An empty run takes the other one as it is; its own advance stays.
    Shaped empty;
    empty.advance = 7.0;
    Shaped b = other();
    empty.extend(std::move(b));
    ASSERT_EQ(empty.glyphs.size(), 2u);
    EXPECT_EQ(empty.glyphs[0].fill_index, 0u);
    EXPECT_EQ(empty.glyphs[1].fill_index, 1u);
    EXPECT_EQ(empty.glyph_fills, (std::vector<std::vector<Contour>>{{}, square(1)}));
    EXPECT_EQ(empty.polylines, (std::vector<V>{{{10, 5}, {12, 5}}}));
    EXPECT_EQ(empty.advance, 7.0);
    EXPECT_TRUE(b.glyphs.empty() && b.glyph_fills.empty() && b.polylines.empty());

    // A run with a polyline but no glyph keeps it first.
    Shaped lines;
    lines.polylines.push_back({{0, -1}, {3, -1}});
    lines.extend(other());
    EXPECT_EQ(lines.polylines, (std::vector<V>{{{0, -1}, {3, -1}}, {{10, 5}, {12, 5}}}));
    ASSERT_EQ(lines.glyphs.size(), 2u);
    EXPECT_EQ(lines.glyphs[1].fill_index, 1u);
}

// A layout merges every piece of one colour into one run, one small run at a
// time. Each time a list of the run moves to new storage all it holds is
// moved with it, so the lists must grow geometrically: the number of moves
// stays near the logarithm of the number of merges, never one per merge.
TEST(ShapedRun, ExtendGrowsTheMergedListsGeometrically) {
    for (const std::size_t merges : {1000u, 4000u}) {
        Shaped run;
        run.push_glyph(square(0), glyph(U'a'));
        run.polylines.push_back({{0, -1}, {1, -1}});
        std::size_t moves = 0;
        for (std::size_t i = 0; i < merges; ++i) {
            const void* glyphs = run.glyphs.data();
            const void* fills = run.glyph_fills.data();
            const void* lines = run.polylines.data();
            Shaped piece;
            piece.push_glyph(square(1), glyph(U'b'));
            piece.polylines.push_back({{0, -2}, {1, -2}});
            run.extend(std::move(piece));
            moves += (run.glyphs.data() != glyphs) + (run.glyph_fills.data() != fills) +
                     (run.polylines.data() != lines);
        }
        ASSERT_EQ(run.glyphs.size(), merges + 1);
        EXPECT_EQ(run.glyphs.back().fill_index, merges);
        EXPECT_LE(moves, 3u * 16u) << merges << " merges";
    }
}

TEST(ShapedRun, MapMovesPointsAndCarriesGlyphMatrices) {
    Shaped run;
    run.polylines.push_back({{0, 0}, {2, 0}});
    TextGlyph g = glyph(U'A');
    g.origin = {1, 2};
    g.matrix = {2, 0, 0.5, 3}; // width factor and shear in the glyph's own frame
    run.push_glyph({{{1, 2}, {3, 2}, {3, 5}, {1, 2}}}, g);
    run.advance = 7.0;

    // A quarter turn counter-clockwise, then a move by (10, 5).
    run.map([](Vec2 p) { return Vec2{-p.y + 10, p.x + 5}; });

    EXPECT_EQ(run.polylines[0], (V{{10, 5}, {10, 7}}));
    EXPECT_EQ(run.glyph_fills[0][0], (V{{8, 6}, {8, 8}, {5, 8}, {8, 6}}));
    const TextGlyph& m = run.glyphs[0];
    EXPECT_EQ(m.origin, (Vec2{8, 6}));
    // The x column (2, 0) turns to (0, 2); the y column (0.5, 3) to (-3, 0.5).
    EXPECT_EQ(m.matrix, (std::array<double, 4>{0, 2, -3, 0.5}));
    EXPECT_EQ(run.advance, 7.0);
}

std::u32string chars_of(const std::vector<DecodedChar>& d) {
    std::u32string s;
    for (const DecodedChar& c : d) s += c.ch;
    return s;
}

TEST(PercentCodes, DecodeToCharacters) {
    struct Case {
        const char* text;
        std::u32string chars;
    };
    const Case cases[] = {
        {"", U""},
        {"plain 100% sure", U"plain 100% sure"},
        {"%%c25", U"\u230025"},
        {"%%C25", U"\u230025"},
        {"%%d and %%D", U"\u00B0 and \u00B0"},
        {"%%p0.5", U"\u00B10.5"},
        {"50%%%", U"50%"},
        {"%%x", U"%%x"},
        {"%%", U"%%"},
        {"a%", U"a%"},
        {"%%0651", U"A1"},
        {"%%256", U"\u0100"},
        {"%%9x", U"\u0009x"},
        {"%%%%c", U"%%c"}, // "%%%" then a lone "%" before c
        {"%%%%%", U"%%%"}, // "%%%" then "%%" at the end
        {"\u00e9%%c", U"\u00e9\u2300"},
        {"%%\u00e9", U"%%\u00e9"},
        {"%%65\u00e9", U"A\u00e9"},
        {"%%1234", U"{4"}, // three digits at most
        {"%%\xff", U"%%\uFFFD"},
        {"\xc3%%c", U"\uFFFD\u2300"}, // a cut-off sequence before a code
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chars_of(decode_controls(c.text)), c.chars) << c.text;
    }
}

TEST(PercentCodes, UnderlineAndOverlineSwitches) {
    const std::vector<DecodedChar> expected = {
        {U'A', true, false}, {U'B', true, false}, {U'C', false, false}};
    EXPECT_EQ(decode_controls("%%uAB%%uC"), expected);

    const std::vector<DecodedChar> both = {
        {U'x', false, true}, {U'y', true, true}, {U'z', true, false}};
    EXPECT_EQ(decode_controls("%%ox%%Uy%%Oz"), both);

    // A switch left on runs to the end; a switch alone makes no character.
    EXPECT_TRUE(decode_controls("%%u%%o").empty());
}

TEST(Decorations, OneSegmentPerRunOfDecoratedSpans) {
    const std::vector<DecorationSpan> spans = {
        {0, 1, true, false}, {1, 2, true, false}, {2, 3, false, false},
        {3, 4, true, true},  {4, 5, false, true}, {5, 6, true, false},
    };
    const std::vector<std::vector<Vec2>> expected = {
        {{0, -2}, {2, -2}}, // underline of the first two spans
        {{3, -2}, {4, -2}},
        {{5, -2}, {6, -2}},
        {{3, 12}, {5, 12}}, // overlines after all underlines
    };
    EXPECT_EQ(decorations(spans, 10.0), expected);
    EXPECT_TRUE(decorations({}, 10.0).empty());
    EXPECT_TRUE(decorations({{0, 1, false, false}}, 10.0).empty());
}

} // namespace
} // namespace zendral_fonts
