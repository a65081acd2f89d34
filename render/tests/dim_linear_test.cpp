/*
 * Checks the strokes, arrowheads, text and measured value that the layout produces for linear and
 * aligned dimensions. Most tests build a dimension with linear() and a style with hand_style(),
 * change a few fields, run dimension_geometry_with and sort the resulting strokes by role before
 * comparing them. Strokes are compared in the order the layout emits them, so reordering its
 * output breaks these tests even when the picture stays the same. Expected coordinates are worked
 * by hand, while text extents are measured at run time so that no glyph width is written down. The
 * last test goes through dimension_in instead, where the style, scale and text style come from a
 * drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_fonts/mtext.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_render/dim_arrowhead.hpp"
#include "zendral_render/dim_layout.hpp"
#include "zendral_render/dim_text.hpp"

namespace zendral_render::dim {
namespace {

using zendral_geom::Vec2;
using zendral_model::Dimension;
using zendral_model::DimStyle;
using Stroke = std::vector<Vec2>;

// Rotations are in radians, so this is the quarter turn used for vertical dimensions and upright
// text.
constexpr double kHalfPi = std::numbers::pi / 2;

// Round sizes so the expected points can be worked by hand: arrows 1, offset
// 0.5, extension 1, text 2 high with a gap of 0.5, no arrowheads unless a case
// asks for them.
DimStyle hand_style() {
    // Starts from the DimStyle defaults, so settings not assigned here, such as fit and textMove,
    // keep them; the "fit 3" and "text movement 0" cases rely on that.
    DimStyle s;
    s.arrowSize = 1;
    s.extOffset = 0.5;
    s.extExtend = 1;
    s.textHeight = 2;
    s.textGap = 0.5;
    s.decimals = 2;
    // With two decimals and this setting a length of 10 is expected to read "10", which
    // TextPlacement checks.
    s.zeroSuppression = 8;
    s.arrowBlock = "None";
    return s;
}

// A default font carries no fixed height, so the text height comes from the style and scale;
// ScaleAndFixedTextHeight shows the contrast with a font that has one.
DimTextFont stroke_font() {
    return DimTextFont{};
}

// e1 and e2 are the measured points where the extension lines originate, and d is a point on the
// dimension line. With rotation 0 only d.y matters: {5, 5} and {0, 5} both put the line at y = 5.
Dimension linear(Vec2 e1, Vec2 e2, Vec2 d, double rotation = 0.0) {
    Dimension dim;
    dim.kind.v = zendral_model::DimKind::Linear{rotation};
    dim.p13 = {e1.x, e1.y, 0};
    dim.p14 = {e2.x, e2.y, 0};
    dim.defpt = {d.x, d.y, 0};
    // A single blank suppresses the text, whereas an empty string shows the measured value. Tests
    // that want the measurement as text therefore clear this field.
    dim.text = " "; // no text unless a case gives one
    return dim;
}

// The measured size of a text as the layout reports it (stroke font, 2 high).
Vec2 text_size(const std::string& text) {
    // The height has to match hand_style's textHeight at scale 1, otherwise the positions derived
    // from this box belong to another text size. Only the difference of the corners is returned,
    // so the box's place relative to its anchor drops out.
    zendral_fonts::MTextParams p;
    p.height = 2;
    p.attach = 5;
    const zendral_fonts::MTextLayout l = zendral_fonts::mtext::layout_mtext_with(text, p);
    return l.max - l.min;
}

// lines and roles are parallel arrays read with one index, so roles needs an entry for each line.
// The emission order within a role is kept, which the comparisons depend on.
std::vector<Stroke> strokes_of(const DimGeometry& g, LineRole role) {
    std::vector<Stroke> out;
    for (std::size_t i = 0; i < g.lines.size(); ++i)
        if (g.roles[i] == role) out.push_back(g.lines[i]);
    return out;
}

// Order and direction both count: a stroke drawn from its other end fails. The size assertions
// keep the indexing below in range, but a fatal assertion leaves only this helper, so the calling
// test carries on afterwards.
void expect_strokes(const std::vector<Stroke>& got, const std::vector<Stroke>& want,
                    const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << what << " stroke " << i;
        for (std::size_t k = 0; k < got[i].size(); ++k) {
            EXPECT_NEAR(got[i][k].x, want[i][k].x, 1e-9) << what << " stroke " << i << "/" << k;
            EXPECT_NEAR(got[i][k].y, want[i][k].y, 1e-9) << what << " stroke " << i << "/" << k;
        }
    }
}

void expect_point(Vec2 got, Vec2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

// ext and dims are complete lists, so an empty one demands that no stroke of that role is drawn.
// style edits a fresh hand_style before the layout runs.
struct GeometryCase {
    const char* what;
    Dimension dim;
    std::function<void(DimStyle&)> style;
    std::vector<Stroke> ext;
    std::vector<Stroke> dims;
    Vec2 text_pos;
    double measurement;
};

TEST(DimLinearGeometry, PointsLinesAndTextPositionWithoutText) {
    const double r = std::sqrt(0.5);
    // The extension lines lean 45 degrees, so they meet y = 5 at x = 5 and x = 15 instead of 0 and
    // 10. Along that direction the 0.5 offset starts the first at (0.5r, 0.5r), and the extension
    // of 1 ends it at (5 + r, 5 + r).
    Dimension oblique = linear({0, 0}, {10, 0}, {0, 5});
    oblique.marks.oblique = std::numbers::pi / 4;
    // The measured points are 5 apart and (-4, 3) lies 5 away from the first, square to them along
    // (-0.8, 0.6). The first extension line thus runs from 0.5 to 6 along that direction: (-0.4,
    // 0.3) to (-4.8, 3.6).
    Dimension aligned = linear({0, 0}, {3, 4}, {-4, 3});
    aligned.kind.v = zendral_model::DimKind::Aligned{};
    const auto none = [](DimStyle&) {};
    // In the plain horizontal case an extension line starts 0.5 above its point and ends 1 past
    // the line at y = 5, so it covers 0.5 to 6. Rotated by 90 degrees, the same kind of dimension
    // measures only the y difference of (0, 0) and (3, 4), which is 4 and not the distance 5.
    // Under scale 2 offset and extension double, giving 1 to 7, while the measurement stays 10.
    const GeometryCase cases[] = {
        {"horizontal",
         linear({0, 0}, {10, 0}, {5, 5}),
         none,
         {{{0, 0.5}, {0, 6}}, {{10, 0.5}, {10, 6}}},
         {{{0, 5}, {10, 5}}},
         {5, 5},
         10},
        {"rotated 90 degrees over (0,0) and (3,4)",
         linear({0, 0}, {3, 4}, {-2, 0}, kHalfPi),
         none,
         {{{-0.5, 0}, {-3, 0}}, {{2.5, 4}, {-3, 4}}},
         {{{-2, 0}, {-2, 4}}},
         {-2, 2},
         4},
        {"aligned over (0,0) and (3,4)",
         aligned,
         none,
         {{{-0.4, 0.3}, {-4.8, 3.6}}, {{2.6, 4.3}, {-1.8, 7.6}}},
         {{{-4, 3}, {-1, 7}}},
         {-2.5, 5},
         5},
        {"oblique extension lines at 45 degrees",
         oblique,
         none,
         {{{0.5 * r, 0.5 * r}, {5 + r, 5 + r}}, {{10 + 0.5 * r, 0.5 * r}, {15 + r, 5 + r}}},
         {{{5, 5}, {15, 5}}},
         {10, 5},
         10},
        {"second extension line suppressed",
         linear({0, 0}, {10, 0}, {5, 5}),
         [](DimStyle& s) { s.suppressExt2 = true; },
         {{{0, 0.5}, {0, 6}}},
         {{{0, 5}, {10, 5}}},
         {5, 5},
         10},
        {"first half of the line suppressed",
         linear({0, 0}, {10, 0}, {5, 5}),
         [](DimStyle& s) { s.suppressDim1 = true; },
         {{{0, 0.5}, {0, 6}}, {{10, 0.5}, {10, 6}}},
         {{{5, 5}, {10, 5}}},
         {5, 5},
         10},
        {"both halves suppressed",
         linear({0, 0}, {10, 0}, {5, 5}),
         [](DimStyle& s) { s.suppressDim1 = s.suppressDim2 = true; },
         {{{0, 0.5}, {0, 6}}, {{10, 0.5}, {10, 6}}},
         {},
         {5, 5},
         10},
        {"fixed-length extension lines",
         linear({0, 0}, {10, 0}, {5, 5}),
         [](DimStyle& s) {
             // The fixed length is counted back from the dimension line, 5 - 2 = 3, so the origin
             // offset no longer sets the start. The end still passes the line by 1.
             s.fixedExt = true;
             s.fixedExtLength = 2;
         },
         {{{0, 3}, {0, 6}}, {{10, 3}, {10, 6}}},
         {{{0, 5}, {10, 5}}},
         {5, 5},
         10},
        {"tick-like ends take the line past the extension lines",
         linear({0, 0}, {10, 0}, {5, 5}),
         [](DimStyle& s) { s.dimLineExtend = 0.5; },
         {{{0, 0.5}, {0, 6}}, {{10, 0.5}, {10, 6}}},
         {{{-0.5, 5}, {10.5, 5}}},
         {5, 5},
         10},
        {"style scale 0 takes the drawing's scale of 2",
         linear({0, 0}, {10, 0}, {5, 5}),
         [](DimStyle& s) { s.scale = 0; },
         {{{0, 1}, {0, 7}}, {{10, 1}, {10, 7}}},
         {{{0, 5}, {10, 5}}},
         {5, 5},
         10},
    };
    for (const GeometryCase& c : cases) {
        DimStyle s = hand_style();
        c.style(s);
        // The drawing scale of 2 is passed in all cases, so those that keep the style's own scale
        // also show that it then has no effect.
        const DimGeometry g = dimension_geometry_with(c.dim, s, stroke_font(), 2.0);
        expect_strokes(strokes_of(g, LineRole::Extension), c.ext, c.what);
        expect_strokes(strokes_of(g, LineRole::Dimension), c.dims, c.what);
        expect_point(g.text_pos, c.text_pos, c.what);
        EXPECT_NEAR(g.measurement, c.measurement, 1e-12) << c.what;
        EXPECT_TRUE(g.text.empty()) << c.what;
        EXPECT_EQ(g.lines.size(), g.roles.size()) << c.what;
        // second_ext holds indices into lines for the strokes of the second extension line. The
        // first line is stroke 0 here, so the second is 1, and suppressing it must leave the list
        // empty.
        if (!s.suppressExt2) {
            ASSERT_EQ(g.second_ext.size(), 1u) << c.what;
            EXPECT_EQ(g.second_ext[0], 1u) << c.what;
        } else {
            EXPECT_TRUE(g.second_ext.empty()) << c.what;
        }
    }
}

// A style scale of 0 defers to the drawing's scale: 2 times 2 gives 4. A drawing scale of 0 or NaN
// is unusable and counts as 1, leaving 2.
TEST(DimLinearGeometry, ScaleAndFixedTextHeight) {
    const Dimension dim = linear({0, 0}, {10, 0}, {5, 5});
    DimStyle s = hand_style();
    s.scale = 0;
    EXPECT_DOUBLE_EQ(dimension_geometry_with(dim, s, stroke_font(), 2.0).text_height, 4.0);
    EXPECT_DOUBLE_EQ(dimension_geometry_with(dim, s, stroke_font(), 0.0).text_height, 2.0);
    EXPECT_DOUBLE_EQ(dimension_geometry_with(dim, s, stroke_font(), NAN).text_height, 2.0);
    DimTextFont fixed;
    // A fixed font height replaces the style's height and is not scaled: the result is 2.5, not 5,
    // under a drawing scale of 2.
    fixed.height = 2.5;
    EXPECT_DOUBLE_EQ(dimension_geometry_with(dim, s, fixed, 2.0).text_height, 2.5);
}

TEST(DimLinearGeometry, ArrowsSitInsideAtBothEnds) {
    const Dimension dim = linear({0, 0}, {10, 0}, {5, 5});
    DimStyle s = hand_style();
    s.arrowBlock = "";
    const DimGeometry g = dimension_geometry_with(dim, s, stroke_font(), 1.0);
    // tris is a flat list with three points per triangle. Testing i + 2 against the size, instead
    // of subtracting from it, avoids unsigned wrap-around when the list is empty.
    std::vector<std::vector<Vec2>> want;
    for (const ArrowGeom& a :
         {arrowhead(Arrowhead{}, {0, 5}, {-1, 0}, 1), arrowhead(Arrowhead{}, {10, 5}, {1, 0}, 1)})
        for (std::size_t i = 0; i + 2 < a.tris.size(); i += 3)
            want.push_back({a.tris[i], a.tris[i + 1], a.tris[i + 2]});
    // Without this an arrowhead with no triangles would let the comparison pass on two empty
    // lists.
    ASSERT_FALSE(want.empty());
    // The comparison is exact, so the layout has to use the same tip, direction and size as above
    // and emit the first end's head before the second's.
    EXPECT_EQ(g.fills, want);
    // The dimension line comes after both arrowheads.
    expect_strokes({g.lines.back()}, {{{0, 5}, {10, 5}}}, "line");
}

// Two equal points give a line of length zero, so its direction has to come from the rotation.
// Both tips meet at (0, 5) pointing towards each other, each with a stub two arrow sizes long
// behind it.
TEST(DimLinearGeometry, CoincidentOriginsPutArrowsOutsideWithStubs) {
    Dimension dim = linear({0, 0}, {0, 0}, {0, 5});
    DimStyle s = hand_style();
    s.arrowBlock = "";
    const DimGeometry g = dimension_geometry_with(dim, s, stroke_font(), 1.0);
    EXPECT_EQ(g.measurement, 0.0);
    std::vector<std::vector<Vec2>> want;
    for (const ArrowGeom& a :
         {arrowhead(Arrowhead{}, {0, 5}, {1, 0}, 1), arrowhead(Arrowhead{}, {0, 5}, {-1, 0}, 1)})
        for (std::size_t i = 0; i + 2 < a.tris.size(); i += 3)
            want.push_back({a.tris[i], a.tris[i + 1], a.tris[i + 2]});
    EXPECT_EQ(g.fills, want);
    const std::vector<Stroke> dims = strokes_of(g, LineRole::Dimension);
    // Keeps end() - 2 within the vector. Only the last two strokes are compared, so strokes before
    // the stubs are not constrained.
    ASSERT_GE(dims.size(), 2u);
    expect_strokes({dims.end() - 2, dims.end()}, {{{-2, 5}, {0, 5}}, {{0, 5}, {2, 5}}}, "stubs");
}

TEST(DimLinearGeometry, TicksLeanTheSameWayAtBothEnds) {
    const Dimension dim = linear({0, 0}, {10, 0}, {5, 5});
    DimStyle s = hand_style();
    s.tickSize = 0.25;
    s.arrowBlock = ""; // ignored in tick mode
    const DimGeometry g = dimension_geometry_with(dim, s, stroke_font(), 1.0);
    // tickSize reaches from the tick's centre to either tip, so at 45 degrees each coordinate
    // moves by 0.25 * 0.7071, about 0.177, and the whole tick is 0.5 long. Ticks carry the
    // Dimension role and come before the line.
    const double t = 0.25 * std::sqrt(0.5);
    expect_strokes(
        strokes_of(g, LineRole::Dimension),
        {{{-t, 5 - t}, {t, 5 + t}}, {{10 - t, 5 - t}, {10 + t, 5 + t}}, {{0, 5}, {10, 5}}},
        "ticks");
    EXPECT_TRUE(g.fills.empty());
}

TEST(DimLinearGeometry, TextPlacement) {
    const Vec2 ts = text_size("10");
    ASSERT_GT(ts.x, 0.0);
    const double w = ts.x;
    const double h = ts.y;
    struct Case {
        const char* what;
        std::function<void(DimStyle&, Dimension&)> setup;
        Vec2 text_pos;
        double rotation;
        std::vector<Stroke> dims;
    };
    // The line runs from (0, 5) to (10, 5), and a break leaves the gap of 0.5 on either side of
    // the text. A vertical position counts in text heights: 0.5 * 2 puts the middle at 6, 0.7 * 2
    // at 6.4. Beside the extension line the text starts one gap past its end at 6, so its middle
    // is at 6.5 + w/2. Justified to the first end, it starts at arrow size plus gap, 1.5, and the
    // break covers 1 to 2 + w. A turned text breaks the line by its unrotated width.
    const Case cases[] = {
        {"centred text breaks the line",
         [](DimStyle&, Dimension&) {},
         {5, 5},
         0,
         {{{0, 5}, {5 - w / 2 - 0.5, 5}}, {{5 + w / 2 + 0.5, 5}, {10, 5}}}},
        {"above the line",
         [](DimStyle& s, Dimension&) { s.textAbove = 1; },
         {5, 5 + h / 2 + 0.5},
         0,
         {{{0, 5}, {10, 5}}}},
        {"below the line",
         [](DimStyle& s, Dimension&) { s.textAbove = 4; },
         {5, 5 - h / 2 - 0.5},
         0,
         {{{0, 5}, {10, 5}}}},
        {"vertical position 0.5 still breaks the line",
         [](DimStyle& s, Dimension&) { s.textVerticalPos = 0.5; },
         {5, 6},
         0,
         {{{0, 5}, {5 - w / 2 - 0.5, 5}}, {{5 + w / 2 + 0.5, 5}, {10, 5}}}},
        {"vertical position 0.7 does not",
         [](DimStyle& s, Dimension&) { s.textVerticalPos = 0.7; },
         {5, 6.4},
         0,
         {{{0, 5}, {10, 5}}}},
        {"beside the first extension line",
         [](DimStyle& s, Dimension&) { s.textJust = 3; },
         {-(h / 2 + 0.5), 5 + w / 2 + 1.5},
         kHalfPi,
         {{{0, 5}, {10, 5}}}},
        {"justified to the first end",
         [](DimStyle& s, Dimension&) { s.textJust = 1; },
         {1.5 + w / 2, 5},
         0,
         {{{0, 5}, {1, 5}}, {{2 + w, 5}, {10, 5}}}},
        {"rotation override",
         [](DimStyle&, Dimension& d) { d.textRotation = 0.3; },
         {5, 5},
         0.3,
         {{{0, 5}, {5 - w / 2 - 0.5, 5}}, {{5 + w / 2 + 0.5, 5}, {10, 5}}}},
        {"moved text gets a leader with text movement 1",
         [](DimStyle& s, Dimension& d) {
             // The leader runs from the middle of the dimension line to one gap beyond the text's
             // right side, x = 5 + w/2 + 0.5, at the text's height. The dimension line itself
             // stays whole.
             s.textMove = 1;
             d.userTextPos = true;
             d.textMid = {5, 20, 0};
         },
         {5, 20},
         0,
         {{{0, 5}, {10, 5}}, {{5, 5}, {5.5 + w / 2, 20}}}},
        {"and none with text movement 0",
         [](DimStyle&, Dimension& d) {
             d.userTextPos = true;
             d.textMid = {5, 20, 0};
         },
         {5, 20},
         0,
         {{{0, 5}, {10, 5}}}},
    };
    for (const Case& c : cases) {
        DimStyle s = hand_style();
        Dimension dim = linear({0, 0}, {10, 0}, {5, 5});
        dim.text.clear();
        c.setup(s, dim);
        const DimGeometry g = dimension_geometry_with(dim, s, stroke_font(), 1.0);
        EXPECT_EQ(g.text, "10") << c.what;
        // text and plain agree because "10" holds no formatting codes.
        EXPECT_EQ(g.plain, "10") << c.what;
        expect_point(g.text_pos, c.text_pos, c.what);
        EXPECT_NEAR(g.text_rotation, c.rotation, 1e-12) << c.what;
        expect_strokes(strokes_of(g, LineRole::Dimension), c.dims, c.what);
        EXPECT_FALSE(g.text_strokes.empty()) << c.what;
    }
}

// The points are only 2 apart, so the text moves out past the second one. A stub of two arrow
// sizes leads from x = 2 to 4, then follow the gap and half the text width. The stub is expected
// even though no arrowheads are drawn.
TEST(DimLinearGeometry, WideTextGoesBeyondTheSecondExtensionLine) {
    Dimension dim = linear({0, 0}, {2, 0}, {1, 5});
    dim.text = "WIDE TEXT";
    const double w = text_size("WIDE TEXT").x;
    const DimGeometry g = dimension_geometry_with(dim, hand_style(), stroke_font(), 1.0);
    expect_point(g.text_pos, {2 + 2 + 0.5 + w / 2, 5}, "text");
    expect_strokes(strokes_of(g, LineRole::Dimension), {{{0, 5}, {2, 5}}, {{2, 5}, {4, 5}}},
                   "line");
}

enum class ArrowsAt { Inside, Outside, Nowhere };

// The filled arrowheads at P1 and P2 of a horizontal dimension line.
std::vector<Stroke> expected_fills(ArrowsAt where, Vec2 p1, Vec2 p2) {
    std::vector<Stroke> out;
    if (where == ArrowsAt::Nowhere) return out;
    // Inside heads point away from each other, towards the extension lines; outside heads point at
    // each other. The sign is the x direction at p1, and p2 gets the opposite.
    const double in = where == ArrowsAt::Inside ? -1.0 : 1.0;
    for (const ArrowGeom& a :
         {arrowhead(Arrowhead{}, p1, {in, 0}, 1), arrowhead(Arrowhead{}, p2, {-in, 0}, 1)})
        for (std::size_t i = 0; i + 2 < a.tris.size(); i += 3)
            out.push_back({a.tris[i], a.tris[i + 1], a.tris[i + 2]});
    return out;
}

// Two arrowheads of size 1 leave 1 of the 3 units free, while the text needs its width plus two
// gaps, w + 1. Both can never fit together, so the fit setting has to decide what moves.
TEST(DimLinearGeometry, FitMovesTextAndArrowsWhenThereIsNoRoom) {
    const Vec2 sz = text_size("3");
    const double w = sz.x;
    ASSERT_LT(w + 1, 3.0); // the text alone fits between the extension lines
    const Vec2 outside{3 + 2 + 0.5 + w / 2, 5};
    struct Case {
        const char* what;
        std::function<void(DimStyle&)> style;
        Vec2 text_pos;
        ArrowsAt arrows;
        std::vector<Stroke> tail; // the last dimension strokes
    };
    // Arrows inside keep the plain line and add one stub towards the text; arrows outside have a
    // stub at each end.
    const Case cases[] = {
        {"text inside forced",
         [](DimStyle& s) { s.textInside = true; },
         {1.5, 5},
         ArrowsAt::Outside,
         {{{-2, 5}, {0, 5}}, {{3, 5}, {5, 5}}}},
        {"fit 0 moves both",
         [](DimStyle& s) { s.fit = 0; },
         outside,
         ArrowsAt::Outside,
         {{{-2, 5}, {0, 5}}, {{3, 5}, {5, 5}}}}, // the stub reaches the text
        {"fit 1 moves the arrows",
         [](DimStyle& s) { s.fit = 1; },
         {1.5, 5},
         ArrowsAt::Outside,
         {{{-2, 5}, {0, 5}}, {{3, 5}, {5, 5}}}},
        {"fit 2 moves the text",
         [](DimStyle& s) { s.fit = 2; },
         outside,
         ArrowsAt::Inside,
         {{{0, 5}, {3, 5}}, {{3, 5}, {5, 5}}}},
        {"fit 3 moves the text while the arrows fit",
         [](DimStyle&) {},
         outside,
         ArrowsAt::Inside,
         {{{0, 5}, {3, 5}}, {{3, 5}, {5, 5}}}},
        {"outside arrows suppressed",
         [](DimStyle& s) {
             // With the outside heads suppressed, the stub that leads to the text still remains.
             s.fit = 0;
             s.suppressOutsideArrows = true;
         },
         outside,
         ArrowsAt::Nowhere,
         {{{3, 5}, {5, 5}}}},
        {"line forced inside",
         [](DimStyle& s) {
             // Forcing the line adds the part between the extension lines after the two stubs,
             // broken around the text from 1.5 - w/2 - 0.5 to 1.5 + w/2 + 0.5.
             s.textInside = true;
             s.forceLineInside = true;
         },
         {1.5, 5},
         ArrowsAt::Outside,
         {{{-2, 5}, {0, 5}},
          {{3, 5}, {5, 5}},
          {{0, 5}, {1.5 - w / 2 - 0.5, 5}},
          {{1.5 + w / 2 + 0.5, 5}, {3, 5}}}},
    };
    for (const Case& c : cases) {
        DimStyle s = hand_style();
        s.arrowBlock = "";
        c.style(s);
        Dimension dim = linear({0, 0}, {3, 0}, {1.5, 5});
        dim.text.clear();
        const DimGeometry g = dimension_geometry_with(dim, s, stroke_font(), 1.0);
        expect_point(g.text_pos, c.text_pos, c.what);
        EXPECT_EQ(g.fills, expected_fills(c.arrows, {0, 5}, {3, 5})) << c.what;
        const std::vector<Stroke> dims = strokes_of(g, LineRole::Dimension);
        // Guards the iterator arithmetic below, which steps back from end() by the length of the
        // tail.
        ASSERT_GE(dims.size(), c.tail.size()) << c.what;
        expect_strokes({dims.end() - static_cast<std::ptrdiff_t>(c.tail.size()), dims.end()},
                       c.tail, c.what);
    }
}

TEST(DimLinearGeometry, TextAwayFromTheMeasuredPoints) {
    Dimension dim = linear({0, 0}, {10, 0}, {5, -5});
    dim.text.clear();
    DimStyle s = hand_style();
    // This placement follows the side of the measured points. The line lies below them at y = -5,
    // so the text goes further down by half its height plus the gap.
    s.textAbove = 2;
    const DimGeometry g = dimension_geometry_with(dim, s, stroke_font(), 1.0);
    expect_point(g.text_pos, {5, -5 - text_size("10").y / 2 - 0.5}, "below the line");
}

TEST(DimLinearGeometry, JogAndBreaksCutTheirStrokes) {
    Dimension dim = linear({0, 0}, {10, 0}, {5, 5});
    // The jog point lies off the line, at y = 0, and is carried onto it at (5, 5). The zigzag
    // replaces the stretch from 3.5 to 6.5 and is emitted after both remaining halves.
    dim.marks.jogLine = zendral_model::Vec3{5, 0, 0};
    // A break of size 0.5 at y = 3 removes 0.25 on either side, leaving 0.5 to 2.75 and 3.25 to 6.
    dim.marks.breaks.push_back({{0, 3, 0}, 0.5, false});
    const DimGeometry g = dimension_geometry_with(dim, hand_style(), stroke_font(), 1.0);
    expect_strokes(
        strokes_of(g, LineRole::Dimension),
        {{{0, 5}, {3.5, 5}}, {{6.5, 5}, {10, 5}}, {{3.5, 5}, {4.625, 6.5}, {5.375, 3.5}, {6.5, 5}}},
        "jog");
    expect_strokes(strokes_of(g, LineRole::Extension),
                   {{{0, 0.5}, {0, 2.75}}, {{0, 3.25}, {0, 6}}, {{10, 0.5}, {10, 6}}}, "break");
    // The break splits the first extension line into strokes 0 and 1, which shifts the second line
    // to index 2.
    EXPECT_EQ(g.second_ext, (std::vector<std::size_t>{2}));
}

TEST(DimLinearGeometry, InspectionFrame) {
    Dimension dim = linear({0, 0}, {40, 0}, {20, 5}); // room for the longer text
    dim.kind.v = zendral_model::DimKind::Aligned{};
    dim.text.clear();
    DimStyle s = hand_style();
    s.textAbove = 1;
    // Frame strokes are appended after the ordinary ones, so this count is the index of the first
    // of them in the checks below.
    const std::size_t plain_count = dimension_geometry_with(dim, s, stroke_font(), 1).lines.size();

    dim.marks.inspect = zendral_model::Inspection{2, "", ""};
    EXPECT_EQ(dimension_geometry_with(dim, s, stroke_font(), 1).lines.size(), plain_count);

    dim.marks.inspect = zendral_model::Inspection{0, "", ""};
    const DimGeometry g = dimension_geometry_with(dim, s, stroke_font(), 1);
    ASSERT_EQ(g.lines.size(), plain_count + 4);
    const Vec2 sz = text_size("40");
    const Vec2 T = g.text_pos;
    // The frame's straight edges clear the text by one gap on each side.
    const double hw = sz.x / 2 + 0.5;
    const double hh = sz.y / 2 + 0.5;
    expect_strokes({g.lines.begin() + plain_count, g.lines.begin() + plain_count + 2},
                   {{{T.x - hw, T.y + hh}, {T.x + hw, T.y + hh}},
                    {{T.x - hw, T.y - hh}, {T.x + hw, T.y - hh}}},
                   "edges");
    // The rounded end has 13 points, so index 6 is its middle. It bulges by hh, half the frame's
    // height, beyond the straight edges.
    const Stroke& left = g.lines[plain_count + 2];
    ASSERT_EQ(left.size(), 13u);
    expect_point(left[6], {T.x - hw - hh, T.y}, "left end");

    dim.marks.inspect = zendral_model::Inspection{1, "A", "50%"};
    const DimGeometry framed = dimension_geometry_with(dim, s, stroke_font(), 1);
    // The label, value and rate are joined by two blanks and become one text, so the frame
    // surrounds all three.
    EXPECT_EQ(framed.text, "A  40  50%");
    ASSERT_EQ(framed.lines.size(), plain_count + 6); // two dividers, two edges, two ends
    // This shape closes with two straight segments meeting in a point instead of a curve.
    EXPECT_EQ(framed.lines.back().size(), 3u);
}

TEST(DimLinearGeometry, OverridesAreApplied) {
    Dimension dim = linear({0, 0}, {10, 0}, {5, 5});
    // The override acts on top of the style passed in: the first extension line disappears and
    // only the one at x = 10 is left.
    dim.overrides = zendral_base::JsonBox(nlohmann::json{{"DIMSE1", true}});
    const DimGeometry g = dimension_geometry_with(dim, hand_style(), stroke_font(), 1.0);
    expect_strokes(strokes_of(g, LineRole::Extension), {{{10, 0.5}, {10, 6}}}, "ext");
}

TEST(DimInDrawing, StyleByNameHeaderScaleAndTextStyle) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    DimStyle mine = hand_style();
    mine.name = "Mine";
    mine.scale = 0; // the header's DIMSCALE applies
    d.dim_styles.push_back(mine);
    zendral_model::TextStyle fixed = zendral_model::TextStyle{};
    fixed.name = "Fixed";
    fixed.height = 2.5;
    d.text_styles.push_back(fixed);

    Dimension dim = linear({0, 0}, {10, 0}, {5, 5});
    // Differs from the stored name "Mine" in case only, so the lookup has to ignore case.
    dim.style = "MINE";
    struct Case {
        const char* what;
        std::optional<zendral_model::HVal> header;
        double ext_start; // where the first extension line starts: 0.5 times the scale
    };
    // A usable header value multiplies the offset of 0.5, so 3 gives 1.5. Text is accepted when it
    // reads as a number, even with blanks around it; unreadable or negative values fall back to 1.
    const Case cases[] = {
        {"no header value", std::nullopt, 0.5},
        {"integer 3", zendral_model::HVal::Int{3}, 1.5},
        {"real 2", zendral_model::HVal::Real{2}, 1.0},
        {"text 2 read as a number", zendral_model::HVal::Str{" 2 "}, 1.0},
        {"unreadable text", zendral_model::HVal::Str{"big"}, 0.5},
        {"negative", zendral_model::HVal::Real{-2}, 0.5},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one header value from carrying over into the next.
        zendral_model::Drawing dc = d;
        if (c.header) dc.header.set("DIMSCALE", *c.header);
        const DimGeometry g = dimension_in(dc, dim);
        const std::vector<Stroke> ext = strokes_of(g, LineRole::Extension);
        ASSERT_EQ(ext.size(), 2u) << c.what;
        EXPECT_NEAR(ext[0][0].y, c.ext_start, 1e-12) << c.what;
    }

    // The text style named through an override gives its fixed height.
    dim.overrides = zendral_base::JsonBox(nlohmann::json{{"DIMTXSTY", "fixed"}});
    EXPECT_DOUBLE_EQ(dimension_in(d, dim).text_height, 2.5);

    // A style that is not in the drawing lays out with the default style.
    dim.style = "Nowhere";
    // Drops the text style override, whose fixed height of 2.5 would otherwise hide the default
    // style's height.
    dim.overrides = zendral_base::JsonBox();
    const DimGeometry g = dimension_in(d, dim);
    // Compares with a default-constructed style instead of literals, so the test follows the
    // defaults if they change.
    EXPECT_DOUBLE_EQ(g.text_height, DimStyle{}.textHeight);
    EXPECT_NEAR(strokes_of(g, LineRole::Extension)[0][0].y, DimStyle{}.extOffset, 1e-12);
}

} // namespace
} // namespace zendral_render::dim
