// Single lines of text: shaped in the stroke font and in an outline face,
// measured without building them, and placed by every justification.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "installed_fonts.hpp"
#include "stroke.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_fonts/glyph.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts {
namespace {

using Lines = std::vector<std::vector<Vec2>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kEps = 1e-9;

void expect_pt(Vec2 got, Vec2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, kEps) << what;
    EXPECT_NEAR(got.y, want.y, kEps) << what;
}

void expect_lines(const Lines& got, const Lines& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << what << ", line " << i;
        for (std::size_t j = 0; j < want[i].size(); ++j)
            expect_pt(got[i][j], want[i][j], what + ", line " + std::to_string(i));
    }
}

void expect_same_run(const Shaped& got, const Shaped& want, const std::string& what) {
    EXPECT_NEAR(got.advance, want.advance, kEps) << what;
    expect_lines(got.polylines, want.polylines, what);
    ASSERT_EQ(got.glyph_fills.size(), want.glyph_fills.size()) << what;
    for (std::size_t i = 0; i < want.glyph_fills.size(); ++i)
        expect_lines(got.glyph_fills[i], want.glyph_fills[i], what + ", fill");
    ASSERT_EQ(got.glyphs.size(), want.glyphs.size()) << what;
    for (std::size_t i = 0; i < want.glyphs.size(); ++i) {
        expect_pt(got.glyphs[i].origin, want.glyphs[i].origin, what + ", glyph origin");
        EXPECT_EQ(got.glyphs[i].glyph_id, want.glyphs[i].glyph_id) << what;
    }
}

const Face& sans() {
    static const Face face = [] {
        std::optional<Face> f = ttf::find("DejaVu Sans");
        return f ? *f : Face{};
    }();
    return face;
}

GlyphPtr sans_glyph(char32_t ch) {
    return ttf::outline(sans(), GlyphKey::Char{ch});
}

// A face whose bytes the font reader cannot open.
Face broken_face() {
    static const FontBytes junk =
        std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>(64, 0x5A));
    return Face{junk, 0};
}

// ---------------------------------------------------------------- stroke font

TEST(ShapeStroke, DrawsGlyphsAtTheirPenPositions) {
    // At height 6 one grid unit is one drawing unit: "A" spans 4 units plus
    // 1.6 spacing, so "-" starts at 5.6; the last spacing is not counted.
    const Shaped run = shape_stroke("A-", 6.0, 1.0, 0.0);
    expect_lines(run.polylines, {{{0, 0}, {2, 6}, {4, 0}}, {{1, 3}, {3, 3}}, {{5.6, 3}, {9.6, 3}}},
                 "A-");
    EXPECT_DOUBLE_EQ(run.advance, 9.6);
    EXPECT_TRUE(run.glyph_fills.empty());
    EXPECT_TRUE(run.glyphs.empty());

    EXPECT_DOUBLE_EQ(shape_stroke("AB", 6.0, 1.0, 0.0).advance, 9.6);
    EXPECT_DOUBLE_EQ(shape_stroke(" ", 3.0, 1.0, 0.0).advance, 1.2);
}

TEST(ShapeStroke, WidthFactorStretchesAndObliqueShears) {
    // Width factor 2, shear 0.5: a grid point (gx, gy) of a glyph at pen x
    // lands at (x + 2 gx + 0.5 gy, gy).
    const Shaped run = shape_stroke("A-", 6.0, 2.0, std::atan(0.5));
    expect_lines(run.polylines,
                 {{{0, 0}, {7, 6}, {8, 0}}, {{3.5, 3}, {7.5, 3}}, {{12.7, 3}, {20.7, 3}}}, "A-");
    EXPECT_DOUBLE_EQ(run.advance, 19.2);
}

TEST(ShapeStroke, UnusableArgumentsFallBack) {
    const Shaped unit = shape_stroke("A", 1.0, 1.0, 0.0);
    struct Case {
        const char* what;
        double h, wf;
    } cases[] = {
        {"height 0", 0.0, 1.0},           {"height NaN", kNaN, 1.0},
        {"height -2", -2.0, 1.0},         {"height inf", kInf, 1.0},
        {"width factor 0", 1.0, 0.0},     {"width factor NaN", 1.0, kNaN},
        {"width factor 1e-7", 1.0, 1e-7}, {"width factor inf", 1.0, kInf},
    };
    for (const Case& c : cases) expect_same_run(shape_stroke("A", c.h, c.wf, 0.0), unit, c.what);
    // A slant that is not a number does not slant.
    expect_same_run(shape_stroke("A", 1.0, 1.0, kNaN), unit, "oblique NaN");
}

TEST(ShapeStroke, NegativeWidthFactorMirrorsAboutThePen) {
    const Shaped run = shape_stroke("A-", 6.0, -1.0, 0.0);
    expect_lines(run.polylines,
                 {{{0, 0}, {-2, 6}, {-4, 0}}, {{-1, 3}, {-3, 3}}, {{-5.6, 3}, {-9.6, 3}}}, "A-");
    EXPECT_DOUBLE_EQ(run.advance, 0.0); // the pen went left
}

TEST(ShapeStroke, SteepObliqueIsClampedToShearTen) {
    const double deg89 = 89.0 * zendral_geom::kPi / 180.0;
    const Shaped run = shape_stroke("A", 6.0, 1.0, deg89);
    ASSERT_FALSE(run.polylines.empty());
    expect_pt(run.polylines[0][1], {2 + 10 * 6, 6}, "apex");
    const Shaped back = shape_stroke("A", 6.0, 1.0, -deg89);
    expect_pt(back.polylines[0][1], {2 - 10 * 6, 6}, "apex leaning back");
}

TEST(ShapeStroke, PercentCodesBecomeTheirCharacters) {
    struct Case {
        const char* coded;
        const char* plain;
    } cases[] = {
        {"%%c25", "\u230025"}, {"%%d", "\u00B0"}, {"%%p0.1", "\u00B10.1"},
        {"50%%%", "50%"},      {"%%065", "A"},    {"%%C", "\u2300"},
    };
    for (const Case& c : cases)
        expect_same_run(shape_stroke(c.coded, 2.5, 1.0, 0.0), shape_stroke(c.plain, 2.5, 1.0, 0.0),
                        c.coded);
}

TEST(ShapeStroke, InvisibleFormatCharactersTakeNoRoom) {
    const Shaped joiners = shape_stroke("\u200D\u200D\u200D", 6.0, 1.0, 0.0);
    EXPECT_TRUE(joiners.polylines.empty());
    EXPECT_EQ(joiners.advance, 0.0);

    expect_same_run(shape_stroke("A\u200BB\uFEFF", 6.0, 1.0, 0.0),
                    shape_stroke("AB", 6.0, 1.0, 0.0), "zero-width space and BOM");
    // They do not break an underline either.
    expect_same_run(shape_stroke("%%uA\u2060B", 6.0, 1.0, 0.0),
                    shape_stroke("%%uAB", 6.0, 1.0, 0.0), "word joiner under an underline");
}

TEST(ShapeStroke, UnderlinesAndOverlinesFollowTheCodes) {
    // Closed by a later code: the underline reaches the pen after the last
    // underlined glyph, spacing included.
    Shaped closed = shape_stroke("%%uAB%%u C", 6.0, 1.0, 0.0);
    ASSERT_FALSE(closed.polylines.empty());
    const std::size_t n = shape_stroke("AB", 6.0, 1.0, 0.0).polylines.size();
    expect_lines({closed.polylines[n]}, {{{0, -1.2}, {11.2, -1.2}}}, "closed underline");

    // Left open: it ends at the advance, without the last spacing.
    Shaped open = shape_stroke("%%uAB", 6.0, 1.0, 0.0);
    expect_lines({open.polylines.back()}, {{{0, -1.2}, {9.6, -1.2}}}, "open underline");

    // Decorations go in as they close, after the glyph strokes drawn so far:
    // the overline closes at "B", the underline opened there ends the run.
    Shaped both = shape_stroke("%%oA%%o%%uB", 6.0, 1.0, 0.0);
    ASSERT_EQ(both.polylines.size(), 6u);
    expect_lines({both.polylines[4], both.polylines[5]},
                 {{{0, 7.2}, {5.6, 7.2}}, {{5.6, -1.2}, {9.6, -1.2}}}, "overline then underline");
}

TEST(ShapeStroke, CharacterWithoutAnyGlyphIsABox) {
    // No installed face draws this ideograph.
    ASSERT_FALSE(ttf::fallback_glyph(U'\u4E00'));
    const Shaped run = shape_stroke("\u4E00A", 6.0, 1.0, 0.0);
    ASSERT_EQ(run.polylines.size(), 3u);
    expect_lines({run.polylines[0]}, {{{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}}}, "box");
    // The box advances 14/15 of the height: "A" starts at 5.6.
    expect_pt(run.polylines[1][0], {5.6, 0}, "A after the box");
    // Boxes are never sheared but follow the width factor.
    const Shaped wide = shape_stroke("\u4E00", 6.0, 2.0, 0.5);
    expect_lines(wide.polylines, {{{0, 0}, {8, 0}, {8, 6}, {0, 6}, {0, 0}}}, "wide box");
    EXPECT_DOUBLE_EQ(wide.advance, 11.2 - 3.2);
}

TEST(ShapeStroke, FallbackFaceDrawsWhatTheStrokeFontLacks) {
    // The stroke font has no omega; an installed face draws it as an outline
    // glyph with capitals as tall as the stroke font's, and it keeps no
    // trailing spacing.
    const std::optional<GlyphPtr> fb = ttf::fallback_glyph(U'\u03A9');
    ASSERT_TRUE(fb);
    const GlyphOutline& o = **fb;
    const double h = 6.0, wf = 2.0, s = 0.25;
    const double k = h / o.cap_height;

    const Shaped run = shape_stroke("\u03A9A", h, wf, std::atan(s));
    ASSERT_EQ(run.glyph_fills.size(), 1u);
    ASSERT_EQ(run.glyph_fills[0].size(), o.contours->size());
    const Vec2 p = (*o.contours)[0][0];
    expect_pt(run.glyph_fills[0][0][0], {wf * k * p.x + s * k * p.y, k * p.y}, "first point");

    ASSERT_EQ(run.glyphs.size(), 1u);
    const TextGlyph& g = run.glyphs[0];
    EXPECT_EQ(g.ch, U'\u03A9');
    EXPECT_EQ(g.glyph_id, o.glyph_id);
    EXPECT_EQ(g.fill_index, 0u);
    expect_pt(g.origin, {0, 0}, "origin");
    EXPECT_NEAR(g.matrix[0], wf * 1000 * k, kEps);
    EXPECT_NEAR(g.matrix[1], 0.0, kEps);
    EXPECT_NEAR(g.matrix[2], s * 1000 * k, kEps);
    EXPECT_NEAR(g.matrix[3], 1000 * k, kEps);

    // "A" follows at the outline's own advance.
    const double x_a = k * o.advance * wf;
    ASSERT_FALSE(run.polylines.empty());
    expect_pt(run.polylines[0][0], {x_a, 0}, "A after omega");

    // Ending on the outline glyph, the advance is the pen: no spacing taken.
    EXPECT_NEAR(shape_stroke("A\u03A9", h, wf, 0.0).advance, 5.6 * wf + x_a, kEps);
}

// ---------------------------------------------------------------- line width

TEST(LineWidth, MeasuresWhatTheStrokeShaperDraws) {
    struct Case {
        const char* text;
        double h;
        double wf;
        double want;
    } cases[] = {
        {"", 6.0, 1.0, 0.0},
        {"\u200D\u200B\u2066", 6.0, 1.0, 0.0},
        {"AB", 6.0, 1.0, 9.6},
        {"AB", 6.0, 0.5, 4.8},
        {" ", 3.0, 1.0, 1.2},
        {"I", 1.0, 1.0, 2.0 / 6.0},
        {"A\u200BB", 6.0, 1.0, 9.6},
        {"%%d", 6.0, 1.0, 2.0},
        {"A\u00A0", 6.0, 1.0, 5.6 + 4.0 - 1.6}, // no-break space: no stroke glyph
        {"\u4E00", 6.0, 1.0, 5.6 - 1.6},        // the box
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(line_width(c.text, c.h, c.wf), c.want, kEps) << c.text;
        EXPECT_NEAR(shape_stroke(c.text, c.h, c.wf, 0.0).advance, c.want, kEps) << c.text;
    }
}

TEST(LineWidth, FallbackGlyphsUseTheirAdvanceAndKeepNoSpacing) {
    const std::optional<GlyphPtr> fb = ttf::fallback_glyph(U'\u03A9');
    ASSERT_TRUE(fb);
    const double k = 6.0 / (*fb)->cap_height;
    const double omega = (*fb)->advance * k;
    EXPECT_NEAR(line_width("\u03A9", 6.0, 1.0), omega, kEps);
    EXPECT_NEAR(line_width("A\u03A9", 6.0, 2.0), 2 * (5.6 + omega), kEps);
    EXPECT_NEAR(line_width("\u03A9A", 6.0, 1.0), omega + 4.0, kEps);
    // An invisible character after it does not change what ends the line.
    EXPECT_NEAR(line_width("\u03A9\u200D", 6.0, 1.0), omega, kEps);
    for (const char* text : {"\u03A9", "A\u03A9", "\u03A9A", "x\u03A9 \u03A9y"})
        EXPECT_NEAR(line_width(text, 6.0, 1.5), shape_stroke(text, 6.0, 1.5, 0.0).advance, kEps)
            << text;
}

TEST(LineWidth, UsesHeightAndWidthFactorAsPassed) {
    // Unlike the shaper it does not sanitise them; a mirrored line has no
    // width.
    EXPECT_EQ(line_width("AB", 6.0, -1.0), 0.0);
    EXPECT_EQ(line_width("AB", 0.0, 1.0), 0.0);
    EXPECT_EQ(line_width("AB", 6.0, 0.0), 0.0);
}

// ---------------------------------------------------------------- outline faces

TEST(TtfShape, PlacesEachGlyphAtThePen) {
    ASSERT_TRUE(sans().font);
    const GlyphPtr a = sans_glyph(U'A');
    const GlyphPtr b = sans_glyph(U'B');
    const GlyphPtr sp = sans_glyph(U' ');
    // Capitals are as tall as the text: DejaVu Sans's "A" at height 2.
    const double h = 2.0, k = h / a->cap_height;

    const std::optional<Shaped> run = ttf::shape(sans(), "A B", h, 1.0, 0.0);
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->polylines.empty());
    ASSERT_EQ(run->glyph_fills.size(), 2u); // the space draws nothing
    ASSERT_EQ(run->glyphs.size(), 2u);
    const double x_b = (a->advance + sp->advance) * k;
    EXPECT_NEAR(run->advance, x_b + b->advance * k, kEps);

    struct Want {
        char32_t ch;
        GlyphPtr o;
        double x;
    } want[] = {{U'A', a, 0.0}, {U'B', b, x_b}};
    for (std::size_t i = 0; i < 2; ++i) {
        const TextGlyph& g = run->glyphs[i];
        EXPECT_EQ(g.ch, want[i].ch);
        EXPECT_EQ(g.glyph_id, want[i].o->glyph_id);
        EXPECT_EQ(g.fill_index, i);
        EXPECT_EQ(g.font.get(), sans().font.get());
        expect_pt(g.origin, {want[i].x, 0}, "origin");
        EXPECT_NEAR(g.matrix[0], 1000 * k, kEps);
        EXPECT_NEAR(g.matrix[2], 0.0, kEps);
        EXPECT_NEAR(g.matrix[3], 1000 * k, kEps);
        const Vec2 p = (*want[i].o->contours)[0][0];
        expect_pt(run->glyph_fills[i][0][0], {want[i].x + k * p.x, k * p.y}, "first point");
    }
    // Known metrics of the face: "A" is 1401 of 2048 units wide.
    EXPECT_NEAR(a->advance, 1401.0 / 2048.0 * 1000.0, 1e-9);
}

TEST(TtfShape, WidthFactorObliqueAndMirror) {
    const GlyphPtr a = sans_glyph(U'A');
    const double k = 3.0 / a->cap_height;
    const std::optional<Shaped> slanted = ttf::shape(sans(), "A", 3.0, 2.0, std::atan(0.5));
    ASSERT_TRUE(slanted && slanted->glyphs.size() == 1);
    EXPECT_NEAR(slanted->advance, 2.0 * a->advance * k, kEps);
    const auto& m = slanted->glyphs[0].matrix;
    EXPECT_NEAR(m[0], 2000 * k, kEps);
    EXPECT_NEAR(m[2], 500 * k, kEps);
    EXPECT_NEAR(m[3], 1000 * k, kEps);
    const Vec2 p = (*a->contours)[0][0];
    expect_pt(slanted->glyph_fills[0][0][0], {2 * k * p.x + 0.5 * k * p.y, k * p.y}, "sheared");

    // Width factor -1 mirrors every glyph and moves the pen to the left.
    const std::optional<Shaped> mirrored = ttf::shape(sans(), "AB", 3.0, -1.0, 0.0);
    ASSERT_TRUE(mirrored && mirrored->glyphs.size() == 2);
    EXPECT_NEAR(mirrored->advance, -(a->advance + sans_glyph(U'B')->advance) * k, kEps);
    EXPECT_NEAR(mirrored->glyphs[0].matrix[0], -1000 * k, kEps);
    expect_pt(mirrored->glyphs[1].origin, {-a->advance * k, 0}, "second glyph to the left");
}

TEST(TtfShape, UnusableArgumentsFallBack) {
    const std::optional<Shaped> unit = ttf::shape(sans(), "A B", 1.0, 1.0, 0.0);
    ASSERT_TRUE(unit);
    struct Case {
        const char* what;
        double h, wf, ob;
    } cases[] = {
        {"height 0", 0.0, 1.0, 0.0},          {"height NaN", kNaN, 1.0, 0.0},
        {"height -1", -1.0, 1.0, 0.0},        {"width factor 0", 1.0, 0.0, 0.0},
        {"width factor NaN", 1.0, kNaN, 0.0}, {"oblique NaN", 1.0, 1.0, kNaN},
    };
    for (const Case& c : cases) {
        const std::optional<Shaped> run = ttf::shape(sans(), "A B", c.h, c.wf, c.ob);
        ASSERT_TRUE(run) << c.what;
        expect_same_run(*run, *unit, c.what);
    }
}

TEST(TtfShape, InvisibleCharactersAndDecorations) {
    const std::optional<Shaped> plain = ttf::shape(sans(), "AB", 5.0, 1.0, 0.0);
    const std::optional<Shaped> hidden = ttf::shape(sans(), "A\u200BB\u200D", 5.0, 1.0, 0.0);
    ASSERT_TRUE(plain && hidden);
    expect_same_run(*hidden, *plain, "zero-width characters");

    // One underline under both letters, one overline over the second only.
    const std::optional<Shaped> run = ttf::shape(sans(), "%%uA%%oB", 5.0, 1.0, 0.0);
    ASSERT_TRUE(run);
    const double x_b = sans_glyph(U'A')->advance * 5.0 / sans_glyph(U'A')->cap_height;
    expect_lines(run->polylines,
                 {{{0, -1.0}, {plain->advance, -1.0}}, {{x_b, 6.0}, {plain->advance, 6.0}}},
                 "underline and overline");
    // Percent codes shape as their characters.
    const std::optional<Shaped> deg = ttf::shape(sans(), "%%d", 5.0, 1.0, 0.0);
    ASSERT_TRUE(deg && deg->glyphs.size() == 1);
    EXPECT_EQ(deg->glyphs[0].ch, U'\u00B0');
}

TEST(TtfShape, CharacterNoFaceHasIsTheMissingGlyph) {
    const GlyphPtr notdef = sans_glyph(U'\u4E00');
    ASSERT_FALSE(notdef->mapped);
    const std::optional<Shaped> run = ttf::shape(sans(), "\u4E00", 2.0, 1.0, 0.0);
    ASSERT_TRUE(run);
    // Drawn with the face's own missing glyph and its advance, not as text.
    EXPECT_TRUE(run->glyphs.empty());
    ASSERT_EQ(run->glyph_fills.size(), 1u);
    EXPECT_EQ(run->glyph_fills[0].size(), notdef->contours->size());
    EXPECT_NEAR(run->advance, notdef->advance * 2.0 / notdef->cap_height, kEps);
}

TEST(TtfShape, FallbackFaceForWhatTheFaceLacks) {
    // DejaVu Sans Mono lacks the digraph DZ with caron; DejaVu Sans has it.
    const std::optional<Face> mono = ttf::find("DejaVu Sans Mono");
    ASSERT_TRUE(mono);
    const char32_t lacking = U'\u01C4';
    ASSERT_FALSE(mono->has_glyph(lacking));
    ASSERT_TRUE(ttf::fallback_glyph(lacking));
    const GlyphPtr fb = *ttf::fallback_glyph(lacking);
    std::string text = "A";
    zendral_base::utf8::append(text, lacking);
    const std::optional<Shaped> run = ttf::shape(*mono, text, 2.0, 1.0, 0.0);
    ASSERT_TRUE(run && run->glyphs.size() == 2);
    EXPECT_EQ(run->glyphs[1].font.get(), fb->font.get());
    EXPECT_EQ(run->glyphs[1].glyph_id, fb->glyph_id);
    EXPECT_NEAR(run->glyphs[1].matrix[3], 1000 * 2.0 / fb->cap_height, kEps);
}

TEST(TtfShape, FaceThatCannotBeOpenedGivesNothing) {
    EXPECT_FALSE(ttf::shape(broken_face(), "AB", 1.0, 1.0, 0.0));
    EXPECT_FALSE(ttf::width(broken_face(), "AB", 1.0, 1.0));
    EXPECT_FALSE(ttf::shape(Face{}, "AB", 1.0, 1.0, 0.0));
}

TEST(TtfWidth, AgreesWithTheShapedAdvance) {
    for (const char* text : {"", "A B", "Hello, world", "%%c12%%d", "A\u200BB", "\u4E00x",
                             "%%uunder%%u", "\u03A9\u00E9"}) {
        for (double wf : {1.0, 0.7, -1.0}) {
            const std::optional<double> w = ttf::width(sans(), text, 3.5, wf);
            const std::optional<Shaped> run = ttf::shape(sans(), text, 3.5, wf, 0.3);
            ASSERT_TRUE(w && run);
            EXPECT_NEAR(*w, run->advance, 1e-9) << text << " wf " << wf;
        }
    }
    EXPECT_EQ(*ttf::width(sans(), "", 2.0, 1.0), 0.0);
    EXPECT_EQ(*ttf::width(sans(), "\u200D", 2.0, 1.0), 0.0);
}

// ---------------------------------------------------------------- placement

const TextFont kStroke{StrokeFont{}};

// "H" at height 6 in the stroke font: stems at x 0 and 4, advance 4.
constexpr const char* kH = "H";

TEST(Place, EveryJustificationInTheStrokeFont) {
    struct Case {
        const char* what;
        std::uint8_t halign, valign;
        bool with_align_pt;
        Vec2 origin; // where the run's (0, 0) lands
    } cases[] = {
        {"left baseline", 0, 0, true, {10, 20}}, // the alignment point is ignored
        {"left bottom", 0, 1, true, {30, 42}},
        {"left middle", 0, 2, true, {30, 37}},
        {"left top", 0, 3, true, {30, 34}},
        {"left bottom, no align point", 0, 1, false, {10, 22}},
        {"center baseline", 1, 0, true, {28, 40}},
        {"center top", 1, 3, true, {28, 34}},
        {"center, no align point", 1, 0, false, {8, 20}},
        {"right baseline", 2, 0, true, {26, 40}},
        {"right bottom", 2, 1, true, {26, 42}},
        {"right middle, no align point", 2, 2, false, {6, 17}},
        {"middle", 4, 0, true, {28, 37}},
        {"middle ignores top", 4, 3, true, {28, 37}},
        {"middle ignores bottom", 4, 1, false, {8, 17}},
        {"aligned without align point", 3, 0, false, {10, 20}},
        {"fit without align point, top", 5, 3, false, {10, 14}},
    };
    for (const Case& c : cases) {
        TextPlacement p;
        p.insert = {10, 20};
        if (c.with_align_pt) p.align_pt = Vec2{30, 40};
        p.height = 6.0;
        p.halign = c.halign;
        p.valign = c.valign;
        const auto [run, cell] = place(kStroke, kH, p);
        ASSERT_EQ(run.polylines.size(), 3u) << c.what;
        expect_lines(run.polylines,
                     {{c.origin, c.origin + Vec2{0, 6}},
                      {c.origin + Vec2{4, 0}, c.origin + Vec2{4, 6}},
                      {c.origin + Vec2{0, 3}, c.origin + Vec2{4, 3}}},
                     c.what);
        EXPECT_DOUBLE_EQ(run.advance, 4.0) << c.what;
        expect_pt(cell.min, c.origin + Vec2{0, -2}, std::string(c.what) + ", bounds min");
        expect_pt(cell.max, c.origin + Vec2{4, 6}, std::string(c.what) + ", bounds max");
    }
}

TEST(Place, RotationTurnsAboutTheAnchor) {
    TextPlacement p;
    p.insert = {10, 20};
    p.height = 6.0;
    p.rotation = zendral_geom::kPi / 2;
    p.halign = 2; // right: the run ends at the anchor
    const auto [run, cell] = place(kStroke, kH, p);
    // Run point (x, y) goes to (10 - y, 20 + x - 4).
    expect_lines({run.polylines[2]}, {{{7, 16}, {7, 20}}}, "crossbar");
    expect_pt(cell.min, {4, 16}, "bounds min");
    expect_pt(cell.max, {12, 20}, "bounds max");

    p.rotation = kNaN; // counts as 0
    expect_lines({place(kStroke, kH, p).first.polylines[2]}, {{{6, 23}, {10, 23}}}, "NaN rotation");
}

TEST(Place, MirrorFlags) {
    struct Case {
        const char* what;
        bool backwards, upside_down;
        double rotation;
        Lines stems; // both stems of "H" at height 6 from (10, 20)
    } cases[] = {
        {"backwards", true, false, 0.0, {{{10, 20}, {10, 26}}, {{6, 20}, {6, 26}}}},
        {"upside down", false, true, 0.0, {{{10, 20}, {10, 14}}, {{14, 20}, {14, 14}}}},
        {"both", true, true, 0.0, {{{10, 20}, {10, 14}}, {{6, 20}, {6, 14}}}},
        // Mirrored before the rotation: backwards then a quarter turn sends
        // the run down.
        {"backwards turned",
         true,
         false,
         zendral_geom::kPi / 2,
         {{{10, 20}, {4, 20}}, {{10, 16}, {4, 16}}}},
    };
    for (const Case& c : cases) {
        TextPlacement p;
        p.insert = {10, 20};
        p.height = 6.0;
        p.rotation = c.rotation;
        p.backwards = c.backwards;
        p.upside_down = c.upside_down;
        const auto [run, cell] = place(kStroke, kH, p);
        expect_lines({run.polylines[0], run.polylines[1]}, c.stems, c.what);
        // The cell is mirrored with the run.
        Bounds2 want;
        for (const auto& line : c.stems)
            for (Vec2 q : line) want.add(q);
        const double below = 2.0; // a third of the height under the baseline
        if (c.upside_down) {
            want.max.y += below;
        } else if (c.rotation != 0.0) {
            want.max.x += below;
        } else {
            want.min.y -= below;
        }
        expect_pt(cell.min, want.min, std::string(c.what) + ", bounds min");
        expect_pt(cell.max, want.max, std::string(c.what) + ", bounds max");
    }
}

TEST(Place, AlignedStretchesTheHeightAndFitTheWidth) {
    // "H" is 4 wide at height 6; the two points lie 10 apart, straight up.
    TextPlacement p;
    p.insert = {0, 0};
    p.align_pt = Vec2{0, 10};
    p.height = 6.0;
    p.rotation = 1.0; // replaced by the direction of the points
    p.valign = 3;     // ignored for the anchor: aligned text starts at insert

    p.halign = 3; // aligned: height 15
    {
        const auto [run, cell] = place(kStroke, kH, p);
        EXPECT_DOUBLE_EQ(run.advance, 10.0);
        // The right stem ends at the alignment point after a quarter turn,
        // raised by the top alignment to -15.
        expect_lines({run.polylines[1]}, {{{15, 10}, {0, 10}}}, "aligned right stem");
        expect_pt(cell.min, {0, 0}, "aligned bounds min");
        expect_pt(cell.max, {20, 10}, "aligned bounds max");
    }
    p.halign = 5; // fit: width factor 2.5, height stays 6
    p.valign = 0;
    {
        const auto [run, cell] = place(kStroke, kH, p);
        EXPECT_DOUBLE_EQ(run.advance, 10.0);
        expect_lines({run.polylines[1]}, {{{0, 10}, {-6, 10}}}, "fit right stem");
        expect_pt(cell.min, {-6, 0}, "fit bounds min");
        expect_pt(cell.max, {2, 10}, "fit bounds max");
    }
    // Points that coincide keep the natural size and the direction 0.
    p.align_pt = Vec2{0, 0};
    {
        const auto [run, cell] = place(kStroke, kH, p);
        expect_lines({run.polylines[1]}, {{{4, 0}, {4, 6}}}, "coincident points");
    }
}

TEST(Place, JustifiedDirectionIsTakenIntoZeroToTau) {
    // Downwards to the right, 4 apart: the direction is 7/4 pi and "-", 4
    // wide, needs no stretch.
    const double r = std::sqrt(0.5);
    TextPlacement p;
    p.insert = {1, 1};
    p.align_pt = Vec2{1 + 4 * r, 1 - 4 * r};
    p.height = 6.0;
    p.halign = 5;
    const auto [run, cell] = place(kStroke, "-", p);
    // Run point (x, y) turns to (r x + r y, -r x + r y).
    expect_lines(run.polylines, {{{1 + 3 * r, 1 + 3 * r}, {1 + 7 * r, 1 - r}}}, "dash");
}

TEST(Place, OutlineFaceRunAndItsGlyphRecords) {
    const TextFont font{sans()};
    const GlyphPtr a = sans_glyph(U'A');
    const double h = 2.0, k = h / a->cap_height, adv = a->advance * k;

    TextPlacement p;
    p.insert = {10, 20};
    p.align_pt = Vec2{50, 60};
    p.height = h;
    p.rotation = zendral_geom::kPi / 2;
    p.backwards = true;
    p.halign = 1; // centered on the alignment point
    const auto [run, cell] = place(font, "A", p);
    ASSERT_EQ(run.glyphs.size(), 1u);
    EXPECT_NEAR(run.advance, adv, kEps);
    // Run point (x, y) goes to (50, 60) + R(90)(-(x - adv/2), y) = (50 - y, 60 - x + adv/2).
    const TextGlyph& g = run.glyphs[0];
    expect_pt(g.origin, {50, 60 + adv / 2}, "origin");
    const double m = 1000 * k;
    EXPECT_NEAR(g.matrix[0], 0.0, kEps);
    EXPECT_NEAR(g.matrix[1], -m, kEps);
    EXPECT_NEAR(g.matrix[2], -m, kEps);
    EXPECT_NEAR(g.matrix[3], 0.0, kEps);
    const Vec2 q = (*a->contours)[0][0];
    expect_pt(run.glyph_fills[0][0][0], {50 - k * q.y, 60 - k * q.x + adv / 2}, "first point");
    expect_pt(cell.min, {50 - h, 60 - adv / 2}, "bounds min");
    expect_pt(cell.max, {50 + h / 3, 60 + adv / 2}, "bounds max");
}

// Without glyph contours a line keeps one record per glyph and no outline
// copies: the records, polylines, advance and cell are those of the full
// run, a fill entry without a record (the missing glyph of a face) keeps its
// contours, and fill indices stay aligned. Both placement routes are taken:
// shaped straight into place (left) and shaped first, then moved (centred).
// In the stroke font the records are those of fallback outline glyphs.
TEST(Place, WithoutGlyphContoursOnlyTheRecordsAreKept) {
    struct Case {
        const char* name;
        TextFont font;
        std::string text;
        std::size_t records;
        std::size_t unrecorded; // fill entries without a record
    };
    // U+0378 is unassigned: no face has it, so it is the missing glyph.
    const Case cases[] = {
        {"face", TextFont{sans()}, "%%uAb \xCD\xB8%%u %%c5", 4, 1},
        {"stroke font", TextFont{StrokeFont{}},
         "%%uA\xD0\x96"
         "b \xCD\xB8%%u \xC3\xA9%%c5",
         2, 0},
    };
    for (const Case& c : cases) {
        for (const std::uint8_t halign : {std::uint8_t{0}, std::uint8_t{1}}) {
            TextPlacement p;
            p.insert = {3, 4};
            p.height = 2.5;
            p.rotation = 0.3;
            p.oblique = 0.2;
            p.halign = halign;
            const auto [full, full_cell] = place(c.font, c.text, p);
            p.glyph_contours = false;
            const auto [light, light_cell] = place(c.font, c.text, p);
            const std::string what = std::string(c.name) + ", halign " + std::to_string(halign);

            EXPECT_EQ(light.advance, full.advance) << what;
            EXPECT_EQ(light_cell.min, full_cell.min) << what;
            EXPECT_EQ(light_cell.max, full_cell.max) << what;
            EXPECT_EQ(light.polylines, full.polylines) << what; // strokes, underline
            ASSERT_EQ(light.glyphs.size(), c.records) << what;
            ASSERT_EQ(light.glyphs.size(), full.glyphs.size()) << what;
            ASSERT_EQ(full.glyph_fills.size(), c.records + c.unrecorded) << what;
            ASSERT_EQ(light.glyph_fills.size(), full.glyph_fills.size()) << what;
            for (std::size_t i = 0; i < light.glyphs.size(); ++i) {
                const TextGlyph& a = light.glyphs[i];
                const TextGlyph& b = full.glyphs[i];
                EXPECT_EQ(a.origin, b.origin) << what;
                EXPECT_EQ(a.matrix, b.matrix) << what;
                EXPECT_EQ(a.ch, b.ch) << what;
                EXPECT_EQ(a.glyph_id, b.glyph_id) << what;
                ASSERT_EQ(a.fill_index, b.fill_index) << what;
                EXPECT_TRUE(light.glyph_fills[a.fill_index].empty()) << what;
                EXPECT_FALSE(full.glyph_fills[a.fill_index].empty()) << what;
            }
            for (std::size_t k = 0; k < full.glyph_fills.size(); ++k) {
                const bool has_record =
                    std::any_of(light.glyphs.begin(), light.glyphs.end(),
                                [k](const TextGlyph& g) { return g.fill_index == k; });
                if (!has_record) {
                    EXPECT_EQ(light.glyph_fills[k], full.glyph_fills[k]) << what;
                }
            }
        }
    }
}

TEST(Place, OutlineRunIsItsShapedRunMovedByThePointMap) {
    // Whatever the justification, mirroring and rotation, the placed run is
    // the line shaped by ttf::shape with every point moved by the placement's
    // map, and each glyph record's origin and matrix columns with it.
    struct Case {
        std::uint8_t halign;
        std::uint8_t valign;
        bool align_pt;
        bool backwards;
        bool upside_down;
    };
    const Case cases[] = {
        {0, 0, false, false, false}, {0, 3, true, false, false}, {0, 1, false, true, false},
        {0, 2, false, false, true},  {1, 0, true, true, true},   {2, 1, false, false, false},
        {4, 0, true, false, true},   {2, 3, true, true, false},
    };
    const TextFont font{sans()};
    const std::string text = "%%uVa%%u to";
    for (const Case& c : cases) {
        TextPlacement p;
        p.insert = {3, -4};
        if (c.align_pt) p.align_pt = Vec2{7, 1};
        p.height = 2.5;
        p.rotation = 0.7;
        p.width_factor = 0.8;
        p.oblique = 0.25;
        p.backwards = c.backwards;
        p.upside_down = c.upside_down;
        p.halign = c.halign;
        p.valign = c.valign;
        const auto [run, cell] = place(font, text, p);

        const std::optional<Shaped> line = ttf::shape(sans(), text, 2.5, 0.8, 0.25);
        ASSERT_TRUE(line);
        const double adv = line->advance;
        // Left baseline text keeps the insertion point; the rest anchor at
        // the alignment point when there is one.
        const bool to_align = c.align_pt && (c.halign != 0 || c.valign != 0);
        const Vec2 q = to_align ? Vec2{7, 1} : Vec2{3, -4};
        const double dx = c.halign == 1 || c.halign == 4 ? -adv / 2 : c.halign == 2 ? -adv : 0.0;
        const double dy = c.halign == 4   ? -1.25
                          : c.valign == 1 ? 2.5 / 3
                          : c.valign == 2 ? -1.25
                          : c.valign == 3 ? -2.5
                                          : 0.0;
        const double sx = c.backwards ? -1 : 1, sy = c.upside_down ? -1 : 1;
        const double cs = std::cos(0.7), sn = std::sin(0.7);
        auto turn = [&](Vec2 v) { return Vec2{cs * v.x - sn * v.y, sn * v.x + cs * v.y}; };
        auto map = [&](Vec2 v) { return q + turn({sx * (v.x + dx), sy * (v.y + dy)}); };

        Shaped want = *line;
        for (auto& pl : want.polylines)
            for (Vec2& v : pl) v = map(v);
        for (auto& fill : want.glyph_fills)
            for (auto& ring : fill)
                for (Vec2& v : ring) v = map(v);
        for (TextGlyph& g : want.glyphs) {
            g.origin = map(g.origin);
            const Vec2 ax = turn({sx * g.matrix[0], sy * g.matrix[1]});
            const Vec2 ay = turn({sx * g.matrix[2], sy * g.matrix[3]});
            g.matrix = {ax.x, ax.y, ay.x, ay.y};
        }
        const std::string what = "halign " + std::to_string(c.halign) + " valign " +
                                 std::to_string(c.valign) + (c.align_pt ? " at align point" : "");
        expect_same_run(run, want, what);
        ASSERT_EQ(want.polylines.size(), 1u) << what; // the underline under "Va"
        for (std::size_t i = 0; i < want.glyphs.size(); ++i) {
            for (std::size_t m = 0; m < 4; ++m)
                EXPECT_NEAR(run.glyphs[i].matrix[m], want.glyphs[i].matrix[m], kEps) << what;
            EXPECT_EQ(run.glyphs[i].fill_index, want.glyphs[i].fill_index) << what;
        }
        Bounds2 want_cell;
        for (Vec2 corner : {Vec2{0, -2.5 / 3}, Vec2{adv, -2.5 / 3}, Vec2{adv, 2.5}, Vec2{0, 2.5}})
            want_cell.add(map(corner));
        expect_pt(cell.min, want_cell.min, what + ", bounds min");
        expect_pt(cell.max, want_cell.max, what + ", bounds max");
    }
}

TEST(Place, OutlineFaceJustifiedByItsOwnWidth) {
    const TextFont font{sans()};
    const double natural = *ttf::width(sans(), "AB", 2.0, 1.0);
    TextPlacement p;
    p.insert = {0, 0};
    p.align_pt = Vec2{2 * natural, 0};
    p.height = 2.0;
    p.halign = 5; // fit
    EXPECT_NEAR(place(font, "AB", p).first.advance, 2 * natural, 1e-9);
    EXPECT_NEAR(place(font, "AB", p).first.glyphs[0].matrix[3],
                1000 * 2.0 / sans_glyph(U'A')->cap_height, 1e-9);
    p.halign = 3; // aligned
    const auto [run, cell] = place(font, "AB", p);
    EXPECT_NEAR(run.advance, 2 * natural, 1e-9);
    EXPECT_NEAR(cell.max.y, 4.0, 1e-9);
}

TEST(Place, FaceThatCannotBeOpenedFallsBackToTheStrokeFont) {
    TextPlacement p;
    p.insert = {3, 4};
    p.align_pt = Vec2{13, 4};
    p.height = 6.0;
    p.halign = 3;
    const auto [run, cell] = place(TextFont{broken_face()}, kH, p);
    const auto [want, want_cell] = place(kStroke, kH, p);
    expect_same_run(run, want, "broken face");
    EXPECT_DOUBLE_EQ(run.advance, 10.0); // aligned by the stroke font's width
    EXPECT_EQ(cell, want_cell);
}

TEST(Place, CellBoundsOfSmallAndDegenerateRuns) {
    TextPlacement p;
    p.height = 1.0;
    {
        const auto [run, cell] = place(kStroke, "I", p);
        expect_pt(cell.min, {0, -1.0 / 3.0}, "I min");
        expect_pt(cell.max, {1.0 / 3.0, 1.0}, "I max");
    }
    p.insert = {5, 5};
    p.height = kNaN; // counts as 1
    {
        const auto [run, cell] = place(kStroke, "", p);
        EXPECT_TRUE(run.polylines.empty());
        EXPECT_EQ(run.advance, 0.0);
        expect_pt(cell.min, {5, 5 - 1.0 / 3.0}, "empty min");
        expect_pt(cell.max, {5, 6}, "empty max");
    }
    p.insert = {kInf, 0};
    EXPECT_TRUE(place(kStroke, "I", p).second.is_empty());
}

// ---------------------------------------------------------------- right to left

// Hebrew alef and bet, in logical order.
constexpr const char* kAlefBet = "\u05D0\u05D1";

// The first point of a glyph's first contour, scaled to height h and moved to x.
Vec2 first_point(const GlyphPtr& o, double x, double h) {
    const double k = h / o->cap_height;
    const Vec2 p = (*o->contours)[0][0];
    return {x + k * p.x, k * p.y};
}

TEST(RightToLeft, StrokeFontLineIsReorderedWithFallbackGlyphs) {
    const std::optional<GlyphPtr> alef = ttf::fallback_glyph(U'\u05D0');
    const std::optional<GlyphPtr> bet = ttf::fallback_glyph(U'\u05D1');
    ASSERT_TRUE(alef && bet);
    const Shaped run = shape_stroke(kAlefBet, 6.0, 1.0, 0.0);
    // Drawn as outlines only, the last letter on the left.
    EXPECT_TRUE(run.glyphs.empty());
    ASSERT_EQ(run.glyph_fills.size(), 2u);
    const double x_alef = (*bet)->advance * 6.0 / (*bet)->cap_height;
    expect_pt(run.glyph_fills[0][0][0], first_point(*bet, 0.0, 6.0), "bet first");
    expect_pt(run.glyph_fills[1][0][0], first_point(*alef, x_alef, 6.0), "alef second");
    EXPECT_NEAR(run.advance, x_alef + (*alef)->advance * 6.0 / (*alef)->cap_height, 1e-9);

    // The width function takes the same road.
    EXPECT_NEAR(line_width(kAlefBet, 6.0, 1.0), run.advance, 1e-9);
    EXPECT_NEAR(line_width("12 \u05D0 A", 2.0, 0.8),
                shape_stroke("12 \u05D0 A", 2.0, 0.8, 0.3).advance, 1e-9);
    // And sanitises the height there, where its own loop would not.
    EXPECT_NEAR(line_width(kAlefBet, 0.0, 1.0), line_width(kAlefBet, 1.0, 1.0), 1e-12);
    EXPECT_GT(line_width(kAlefBet, kNaN, 0.0), 0.0);
}

TEST(RightToLeft, OutlineFaceLineIsReordered) {
    const GlyphPtr a = sans_glyph(U'a');
    const GlyphPtr sp = sans_glyph(U' ');
    const GlyphPtr alef = sans_glyph(U'\u05D0');
    const GlyphPtr bet = sans_glyph(U'\u05D1');
    ASSERT_TRUE(alef->mapped && bet->mapped);
    const double h = 2.0, k = h / a->cap_height;

    // "a " stays first on the left; the Hebrew word follows, bet before alef.
    const std::optional<Shaped> run = ttf::shape(sans(), "a \u05D0\u05D1", h, 1.0, 0.0);
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->glyphs.empty());
    ASSERT_EQ(run->glyph_fills.size(), 3u);
    const double x_heb = (a->advance + sp->advance) * k;
    expect_pt(run->glyph_fills[0][0][0], first_point(a, 0.0, h), "a");
    expect_pt(run->glyph_fills[1][0][0], first_point(bet, x_heb, h), "bet");
    expect_pt(run->glyph_fills[2][0][0], first_point(alef, x_heb + bet->advance * k, h), "alef");

    for (const char* text : {kAlefBet, "a \u05D0\u05D1",
                             "\u0627\u0644\u0639\u0631\u0628\u064A\u0629", "%%u\u05D0 12"}) {
        const std::optional<double> w = ttf::width(sans(), text, 3.0, 1.5);
        const std::optional<Shaped> shaped = ttf::shape(sans(), text, 3.0, 1.5, 0.2);
        ASSERT_TRUE(w && shaped);
        EXPECT_NEAR(*w, shaped->advance, 1e-9) << text;
    }
}

TEST(RightToLeft, TooLongForTheComplexShaperIsShapedInLogicalOrder) {
    // 10001 characters: the complex shaper declines, and the line is shaped
    // glyph by glyph without reordering.
    const std::string text = "\u05D0" + std::string(10000, 'a');
    const std::optional<Shaped> run = ttf::shape(sans(), text, 1.0, 1.0, 0.0);
    ASSERT_TRUE(run);
    ASSERT_EQ(run->glyphs.size(), 10001u);
    EXPECT_EQ(run->glyphs[0].ch, U'\u05D0');
    expect_pt(run->glyphs[0].origin, {0, 0}, "alef first");

    const Shaped stroked = shape_stroke(text, 1.0, 1.0, 0.0);
    ASSERT_EQ(stroked.glyphs.size(), 1u);
    EXPECT_EQ(stroked.glyphs[0].ch, U'\u05D0');
    expect_pt(stroked.glyphs[0].origin, {0, 0}, "alef first in the stroke font");
    EXPECT_NEAR(line_width(text, 1.0, 1.0), stroked.advance, 1e-6);
}

TEST(RightToLeft, PlacedByItsShapedAdvance) {
    TextPlacement p;
    p.insert = {0, 0};
    p.align_pt = Vec2{100, 50};
    p.height = 2.0;
    p.halign = 2; // right: the line ends at the alignment point
    for (const TextFont& font : {TextFont{sans()}, kStroke}) {
        const auto [run, cell] = place(font, kAlefBet, p);
        EXPECT_GT(run.advance, 0.0);
        EXPECT_NEAR(cell.max.x, 100.0, 1e-9);
        EXPECT_NEAR(cell.min.x, 100.0 - run.advance, 1e-9);
        ASSERT_EQ(run.glyph_fills.size(), 2u);
    }
}

} // namespace
} // namespace zendral_fonts
