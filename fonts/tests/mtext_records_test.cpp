// Measuring and shaping one segment of multiline text: plain text, stacked
// fractions and tolerances, underline and overline, and the stroke font
// standing in for an outline face that cannot be read.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zendral_fonts/mtext_layout.hpp"
#include "zendral_fonts/place.hpp"

namespace zendral_fonts {
namespace {

using Line = std::vector<Vec2>;

// Absolute tolerance for widths and coordinates alike. Text heights here run from 1 to 2.5, so it
// leaves room for rounding error only.
constexpr double kTol = 1e-9;

// The vector comes in by value and is moved into the shared constant buffer, so a caller's
// temporary is not copied byte by byte.
FontBytes share(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// DejaVu Sans, read once for the binary so that glyph cache keys stay stable.
const Face& sans() {
    static const Face face = [] {
        // Binary mode and streambuf iterators keep every byte, whitespace included. A file that
        // cannot be opened raises no error and just yields an empty vector.
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return Face{share({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}),
                    0};
    }();
    return face;
}

// Leaves the font at its default, which the tests expect to draw like shape_stroke. The literals
// 1.5 and 0.1 recur in the expected values of the tests below, so they have to change together.
Fmt stroke_fmt(double height) {
    Fmt f;
    f.height = height;
    f.width = 1.5;
    f.oblique = 0.1;
    return f;
}

Seg text(std::string t) {
    return Seg{Seg::Text{std::move(t)}};
}
Seg stack(std::string upper, std::string lower, char sep) {
    return Seg{Seg::Stack{std::move(upper), std::move(lower), sep}};
}

// Takes the run by value, so the shift applies to a private copy and the caller's run stays where
// it was.
Shaped moved(Shaped run, Vec2 by) {
    run.map([by](Vec2 p) { return Vec2{p.x + by.x, p.y + by.y}; });
    return run;
}

// Compares by index, so the order of the polylines and of the points within them counts. A failed
// ASSERT returns from this helper only; the calling test carries on.
void expect_lines(const std::vector<Line>& got, const std::vector<Line>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << "polyline " << i;
        for (std::size_t k = 0; k < got[i].size(); ++k) {
            EXPECT_NEAR(got[i][k].x, want[i][k].x, kTol) << "polyline " << i << " point " << k;
            EXPECT_NEAR(got[i][k].y, want[i][k].y, kTol) << "polyline " << i << " point " << k;
        }
    }
}

// The polylines of the stroke-font parts at their offsets, then the extra lines.
std::vector<Line> stroke_parts(const std::vector<std::pair<std::string, Vec2>>& parts, double h,
                               const Fmt& f, const std::vector<Line>& lines) {
    std::vector<Line> out;
    for (const auto& [t, at] : parts) {
        if (t.empty()) continue;
        // The height is a separate argument because stack parts are drawn at 0.7 of f.height; only
        // the width factor and obliquing come from f.
        const Shaped run = moved(shape_stroke(t, h, f.width, f.oblique), at);
        out.insert(out.end(), run.polylines.begin(), run.polylines.end());
    }
    // Bars and decorations go last because seg_shape is expected to emit them after the text
    // parts, and expect_lines matches by position.
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

TEST(MTextSegment, Widths) {
    const Fmt f = stroke_fmt(2.0);
    // Stack parts are set at 0.7 of the text height: 0.7 x 2.0 = 1.4.
    const double hs = 1.4;
    const double a = line_width("1", hs, 1.5);
    const double b = line_width("234", hs, 1.5);
    // The two parts must differ in width, or the cases could not tell the wider part from the
    // upper or the lower one.
    ASSERT_GT(b, a);
    struct Case {
        const char* what;
        Seg seg;
        double width;
    };
    // At height 2 the fraction margin is 0.2 x 2 = 0.4 and the diagonal gap 0.5 x 2 = 1.0. A
    // tolerance adds nothing, and an empty part has no width but keeps the fraction's margin.
    const Case cases[] = {
        {"text", text("Ab c"), line_width("Ab c", 2.0, 1.5)},
        {"empty text", text(""), 0.0},
        {"fraction: 0.2 h + wider part", stack("1", "234", '/'), 0.4 + b},
        {"fraction, wider part above", stack("234", "1", '/'), 0.4 + b},
        {"diagonal: 0.5 h + both parts", stack("1", "234", '#'), 1.0 + a + b},
        {"tolerance: wider part", stack("234", "1", '^'), b},
        {"unknown separator as fraction", stack("1", "234", '~'), 0.4 + b},
        {"empty lower part", stack("234", "", '/'), 0.4 + b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(seg_width(c.seg, f), c.width, kTol);
    }
}

TEST(MTextSegment, FractionAtHeightOneIsBarOverWiderPart) {
    // The default format is relied on for height 1 and width factor 1, which is why the parts are
    // measured at 0.7 and 1.0.
    Fmt f;
    const Seg s = stack("1", "22", '/');
    const double b = line_width("22", 0.7, 1.0);
    const double w = seg_width(s, f);
    EXPECT_NEAR(w, 0.2 + b, kTol);
    const Shaped run = seg_shape(s, f, 0.0);
    // Must be fatal, since back() on an empty vector is undefined.
    ASSERT_FALSE(run.polylines.empty());
    expect_lines({run.polylines.back()}, {{{0.0, 0.45}, {w, 0.45}}});
}

// Every part of a stack at its place in the line's frame, and its bar.
TEST(MTextSegment, StackPlacement) {
    const double h = 2.0;
    const double hs = 0.7 * h;
    // A pen away from zero exposes a part or bar that ignores the start position.
    const double x = 3.0;
    const std::string up = "1";
    const std::string lo = "234";
    const double a = line_width(up, hs, 1.5);
    const double b = line_width(lo, hs, 1.5);
    struct Case {
        const char* what;
        char sep;
        std::uint8_t align;
        Vec2 upper;
        Vec2 lower;
        std::vector<Line> bar;
    };
    // The narrower part is centred in this width and the wider one keeps half the margin on either
    // side: with h = 2 the lower part starts at 3 + 0.4 / 2 = 3.2.
    const double sf = 0.2 * h + b; // '/' width
    // For tolerances the alignment shifts both parts together and their baselines stay 0.8 h
    // apart: 0.8 - 0, 0.55 + 0.25 and 0 + 0.8.
    const Case cases[] = {
        {"fraction",
         '/',
         0,
         {x + (sf - a) / 2, 0.57 * h},
         {x + (sf - b) / 2, -0.37 * h},
         {{{x, 0.45 * h}, {x + sf, 0.45 * h}}}},
        {"unknown separator",
         '?',
         0,
         {x + (sf - a) / 2, 0.57 * h},
         {x + (sf - b) / 2, -0.37 * h},
         {{{x, 0.45 * h}, {x + sf, 0.45 * h}}}},
        {"diagonal",
         '#',
         0,
         {x, 0.4 * h},
         {x + a + 0.5 * h, -0.05 * h},
         {{{x + a + 0.1 * h, -0.1 * h}, {x + a + 0.4 * h, 1.1 * h}}}},
        {"tolerance on the baseline", '^', 0, {x, 0.8 * h}, {x, 0.0}, {}},
        {"tolerance centred", '^', 1, {x, 0.55 * h}, {x, -0.25 * h}, {}},
        {"tolerance hanging", '^', 2, {x, 0.0}, {x, -0.8 * h}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fmt f = stroke_fmt(h);
        f.align = c.align;
        const Shaped run = seg_shape(stack(up, lo, c.sep), f, x);
        expect_lines(run.polylines, stroke_parts({{up, c.upper}, {lo, c.lower}}, hs, f, c.bar));
        // The stroke font yields open polylines, so no filled outlines may appear.
        EXPECT_TRUE(run.glyph_fills.empty());
    }
}

TEST(MTextSegment, TextStartsAtThePen) {
    const Fmt f = stroke_fmt(2.5);
    const Shaped run = seg_shape(text("Hi"), f, 7.0);
    expect_lines(run.polylines, stroke_parts({{"Hi", {7.0, 0.0}}}, 2.5, f, {}));
    EXPECT_TRUE(seg_shape(text(""), f, 7.0).polylines.empty());
}

// Underline and overline span the whole segment, stacks included, after its
// parts: underline first.
TEST(MTextSegment, DecorationsSpanTheSegment) {
    struct Case {
        const char* what;
        Seg seg;
        bool under;
        bool over;
    };
    const Case cases[] = {
        {"underlined fraction", stack("1", "234", '/'), true, false},
        {"overlined diagonal", stack("12", "3", '#'), false, true},
        {"both on a tolerance", stack("1", "2", '^'), true, true},
        {"both on text", text("Hi there"), true, true},
    };
    const double h = 2.0;
    const double x = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fmt plain = stroke_fmt(h);
        Fmt f = plain;
        f.underline = c.under;
        f.overline = c.over;
        // Measured with the decorations switched on; the expected lines end at x + S, the
        // segment's full advance including a fraction's margin.
        const double S = seg_width(c.seg, f);
        // The undecorated run supplies the parts and the stack bar, so only the decorations are
        // added by hand: at h = 2 the underline lies at -0.4 and the overline at 2.4.
        std::vector<Line> want = seg_shape(c.seg, plain, x).polylines;
        if (c.under) want.push_back({{x, -0.2 * h}, {x + S, -0.2 * h}});
        if (c.over) want.push_back({{x, 1.2 * h}, {x + S, 1.2 * h}});
        expect_lines(seg_shape(c.seg, f, x).polylines, want);
    }
}

TEST(MTextSegment, UnreadableFaceFallsBackToTheStrokeFont) {
    Fmt f = stroke_fmt(2.0);
    // Two ways to be unreadable: eight bytes that form no font, and no byte buffer at all. Both
    // must give stroke widths and polylines, in stacks as well as in plain text.
    for (const Face& broken : {Face{share({1, 2, 3, 4, 5, 6, 7, 8}), 0}, Face{nullptr, 0}}) {
        f.font = TextFont{broken};
        EXPECT_NEAR(seg_width(text("Ab"), f), line_width("Ab", 2.0, 1.5), kTol);
        const Shaped run = seg_shape(text("Ab"), f, 2.0);
        expect_lines(run.polylines, stroke_parts({{"Ab", {2.0, 0.0}}}, 2.0, f, {}));
        EXPECT_TRUE(run.glyph_fills.empty());
        EXPECT_NEAR(seg_width(stack("1", "234", '#'), f),
                    1.0 + line_width("1", 1.4, 1.5) + line_width("234", 1.4, 1.5), kTol);
    }
}

TEST(MTextSegment, OutlineFaceShapesTextAndStackParts) {
    Fmt f = stroke_fmt(2.0);
    f.font = TextFont{sans()};
    const std::optional<double> wt = ttf::width(sans(), "Ab", 2.0, 1.5);
    // The outline functions return an empty optional on failure, so this has to stop the test
    // before the value is dereferenced.
    ASSERT_TRUE(wt.has_value());
    EXPECT_NEAR(seg_width(text("Ab"), f), *wt, kTol);

    const std::optional<Shaped> want = ttf::shape(sans(), "Ab", 2.0, 1.5, 0.1);
    ASSERT_TRUE(want.has_value());
    const Shaped got = seg_shape(text("Ab"), f, 4.0);
    ASSERT_EQ(got.glyphs.size(), want->glyphs.size());
    ASSERT_EQ(got.glyph_fills.size(), want->glyph_fills.size());
    // Only the pen offset of 4 separates the two runs: it moves glyph origins along x and leaves y
    // alone.
    for (std::size_t i = 0; i < got.glyphs.size(); ++i) {
        EXPECT_NEAR(got.glyphs[i].origin.x, want->glyphs[i].origin.x + 4.0, kTol);
        EXPECT_NEAR(got.glyphs[i].origin.y, want->glyphs[i].origin.y, kTol);
    }

    // A diagonal stack: the upper part at (x, 0.4 h), the lower after it.
    const double a = *ttf::width(sans(), "1", 1.4, 1.5);
    const double b = *ttf::width(sans(), "2", 1.4, 1.5);
    EXPECT_NEAR(seg_width(stack("1", "2", '#'), f), 1.0 + a + b, kTol);
    const Shaped st = seg_shape(stack("1", "2", '#'), f, 4.0);
    // One glyph per digit, upper part first; the indexing below depends on it.
    ASSERT_EQ(st.glyphs.size(), 2u);
    const Shaped one = *ttf::shape(sans(), "1", 1.4, 1.5, 0.1);
    const Shaped two = *ttf::shape(sans(), "2", 1.4, 1.5, 0.1);
    EXPECT_NEAR(st.glyphs[0].origin.x, one.glyphs[0].origin.x + 4.0, kTol);
    EXPECT_NEAR(st.glyphs[0].origin.y, one.glyphs[0].origin.y + 0.8, kTol);
    // The lower digit starts after the pen, the upper part's width and the gap of 0.5 x 2 = 1.0.
    // Its baseline drops by 0.05 x 2 = 0.1, while the upper one rises by 0.4 x 2 = 0.8.
    EXPECT_NEAR(st.glyphs[1].origin.x, two.glyphs[0].origin.x + 4.0 + a + 1.0, kTol);
    EXPECT_NEAR(st.glyphs[1].origin.y, two.glyphs[0].origin.y - 0.1, kTol);
    // The slash is the only polyline.
    expect_lines(st.polylines, {{{4.0 + a + 0.2, -0.2}, {4.0 + a + 0.8, 2.2}}});
}

} // namespace
} // namespace zendral_fonts
