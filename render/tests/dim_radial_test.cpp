#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "units.hpp"
#include "zendral_fonts/mtext.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_render/dim_arrowhead.hpp"
#include "zendral_render/dim_layout.hpp"
#include "zendral_render/dim_text.hpp"

namespace zendral_render::dim {
namespace {

using zendral_geom::Vec2;
using zendral_model::Dimension;
using zendral_model::DimStyle;
using RadialStroke = std::vector<Vec2>;

// Arrows 1, gap 0.5, text 2 high, no arrowheads, the default centre mark.
DimStyle radial_style() {
    DimStyle s;
    s.arrowSize = 1;
    s.textHeight = 2;
    s.textGap = 0.5;
    s.decimals = 2;
    s.zeroSuppression = 8;
    s.arrowBlock = "None";
    return s;
}

Dimension radial_dim(zendral_model::DimKind kind, Vec2 defpt, Vec2 p15) {
    Dimension d;
    d.kind = kind;
    d.defpt = {defpt.x, defpt.y, 0};
    d.p15 = {p15.x, p15.y, 0};
    return d;
}

double width_of(const std::string& text) {
    zendral_fonts::MTextParams p;
    p.height = 2;
    p.attach = 5;
    const zendral_fonts::MTextLayout l = zendral_fonts::mtext::layout_mtext_with(text, p);
    return l.max.x - l.min.x;
}

std::vector<RadialStroke> role_strokes(const DimGeometry& g, LineRole role) {
    std::vector<RadialStroke> out;
    for (std::size_t i = 0; i < g.lines.size(); ++i)
        if (g.roles[i] == role) out.push_back(g.lines[i]);
    return out;
}

void expect_near_strokes(const std::vector<RadialStroke>& got,
                         const std::vector<RadialStroke>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << what << " " << i;
        for (std::size_t k = 0; k < got[i].size(); ++k) {
            EXPECT_NEAR(got[i][k].x, want[i][k].x, 1e-9) << what << " " << i << "/" << k;
            EXPECT_NEAR(got[i][k].y, want[i][k].y, 1e-9) << what << " " << i << "/" << k;
        }
    }
}

struct RadialCase {
    const char* what;
    Dimension dim;
    double centre_mark;
    bool horizontal_outside;
    std::string text;
    double measurement;
    std::vector<RadialStroke> dims;
    std::vector<RadialStroke> marks;
    Vec2 text_pos;
    double rotation;
};

TEST(DimRadialGeometry, RadiusDiameterAndOrdinate) {
    using K = zendral_model::DimKind;
    const double wr2 = width_of("R2");
    const double wd20 = width_of("%%c20");
    const double w3 = width_of("3");
    const double w4 = width_of("4");
    Dimension user_inside = radial_dim({K::Diameter{}}, {-10, 0}, {10, 0});
    user_inside.userTextPos = true;
    Dimension ord_x = radial_dim({K::Ordinate{true}}, {0, 0}, {0, 0});
    ord_x.p13 = {3, 4, 0};
    ord_x.p14 = {3, 10, 0};
    Dimension ord_y = radial_dim({K::Ordinate{false}}, {0, 0}, {0, 0});
    ord_y.p13 = {3, 4, 0};
    ord_y.p14 = {8, 4, 0};
    Dimension ord_point = radial_dim({K::Ordinate{true}}, {0, 0}, {0, 0});
    ord_point.p13 = ord_point.p14 = {3, 4, 0};
    const double half = wd20 / 2 + 0.5;
    const RadialCase cases[] = {
        {"radius with the default placement",
         radial_dim({K::Radius{}}, {0, 0}, {2, 0}),
         0.09,
         true,
         "R2",
         2,
         {{{2, 0}, {5, 0}}},
         {{{-0.09, 0}, {0.09, 0}}, {{0, -0.09}, {0, 0.09}}},
         {5.5 + wr2 / 2, 0},
         0},
        {"radius text along the leader",
         radial_dim({K::Radius{}}, {0, 0}, {0, 2}),
         0,
         false,
         "R2",
         2,
         {{{0, 2}, {0, 5}}},
         {},
         {0, 5.5 + wr2 / 2},
         std::numbers::pi / 2},
        {"centre lines on a circle of radius 1",
         radial_dim({K::Radius{}}, {0, 0}, {1, 0}),
         -0.09,
         true,
         "R1",
         1,
         {{{1, 0}, {4, 0}}},
         {{{-0.09, 0}, {0.09, 0}},
          {{0, -0.09}, {0, 0.09}},
          {{0.18, 0}, {1.09, 0}},
          {{-0.18, 0}, {-1.09, 0}},
          {{0, 0.18}, {0, 1.09}},
          {{0, -0.18}, {0, -1.09}}},
         {4.5 + width_of("R1") / 2, 0},
         0},
        {"only the mark on a small circle",
         radial_dim({K::Radius{}}, {0, 0}, {0.15, 0}),
         -0.09,
         true,
         "R0.15",
         0.15,
         {{{0.15, 0}, {3.15, 0}}},
         {{{-0.09, 0}, {0.09, 0}}, {{0, -0.09}, {0, 0.09}}},
         {3.65 + width_of("R0.15") / 2, 0},
         0},
        {"diameter with its text inside",
         user_inside,
         0.09,
         true,
         "%%c20",
         20,
         {{{-10, 0}, {-half, 0}}, {{half, 0}, {10, 0}}},
         {},
         {0, 0},
         0},
        {"ordinate along x",
         ord_x,
         0,
         true,
         "3",
         3,
         {{{3, 4}, {3, 10}}},
         {},
         {3, 10.5 + w3 / 2},
         std::numbers::pi / 2},
        {"ordinate along y", ord_y, 0, true, "4", 4, {{{3, 4}, {8, 4}}}, {}, {8.5 + w4 / 2, 4}, 0},
        {"ordinate with its leader end on the feature",
         ord_point,
         0,
         true,
         "3",
         3,
         {{{3, 4}, {3, 4}}},
         {},
         {3, 4.5 + w3 / 2},
         std::numbers::pi / 2},
    };
    for (const RadialCase& c : cases) {
        DimStyle s = radial_style();
        s.centerMark = c.centre_mark;
        s.textOutsideHorizontal = c.horizontal_outside;
        const DimGeometry g = dimension_geometry_with(c.dim, s, DimTextFont{}, 1.0);
        EXPECT_EQ(g.text, c.text) << c.what;
        EXPECT_NEAR(g.measurement, c.measurement, 1e-12) << c.what;
        expect_near_strokes(role_strokes(g, LineRole::Dimension), c.dims, c.what);
        expect_near_strokes(role_strokes(g, LineRole::Extension), c.marks, c.what);
        EXPECT_NEAR(g.text_pos.x, c.text_pos.x, 1e-9) << c.what;
        EXPECT_NEAR(g.text_pos.y, c.text_pos.y, 1e-9) << c.what;
        EXPECT_NEAR(g.text_rotation, c.rotation, 1e-12) << c.what;
    }
}

TEST(DimRadialGeometry, ForcedLineAndArrowheadsOfADiameter) {
    using K = zendral_model::DimKind;
    DimStyle s = radial_style();
    s.arrowBlock = "";
    s.forceLineInside = true;
    const Dimension dim = radial_dim({K::Diameter{}}, {-2, 0}, {2, 0});
    const DimGeometry g = dimension_geometry_with(dim, s, DimTextFont{}, 1.0);
    // The diameter, the leader beyond it, no centre mark; arrowheads at both
    // ends pointing outwards.
    expect_near_strokes(role_strokes(g, LineRole::Dimension), {{{-2, 0}, {2, 0}}, {{2, 0}, {5, 0}}},
                        "lines");
    EXPECT_TRUE(role_strokes(g, LineRole::Extension).empty());
    std::vector<std::vector<Vec2>> want;
    for (const ArrowGeom& a :
         {arrowhead(Arrowhead{}, {-2, 0}, {-1, 0}, 1), arrowhead(Arrowhead{}, {2, 0}, {1, 0}, 1)})
        for (std::size_t i = 0; i + 2 < a.tris.size(); i += 3)
            want.push_back({a.tris[i], a.tris[i + 1], a.tris[i + 2]});
    EXPECT_EQ(g.fills, want);
    EXPECT_EQ(g.plain, "\u23004");
}

// Radius and diameter dimensions have no text-above setting of their own:
// under a style that sets text above the line they lay out exactly as under
// one that centres it. The arrowhead stands at the point on the circle
// pointing out along the radius, also with the text outside.
TEST(DimRadialGeometry, TextAboveTheLineIsNotARadialSetting) {
    using K = zendral_model::DimKind;
    Dimension outside = radial_dim({K::Radius{}}, {0, 0}, {3, 4});
    Dimension inside = radial_dim({K::Diameter{}}, {-10, 0}, {10, 0});
    inside.userTextPos = true;
    inside.textMid = {2, 0, 0};
    for (const Dimension& dim : {outside, inside}) {
        DimStyle above = DimStyle::iso25();
        above.textAbove = 1;
        DimStyle centred = above;
        centred.textAbove = 0;
        centred.textVerticalPos = 0;
        const DimGeometry a = dimension_geometry_with(dim, above, DimTextFont{}, 1.0);
        const DimGeometry c = dimension_geometry_with(dim, centred, DimTextFont{}, 1.0);
        const std::string what = a.text;
        EXPECT_EQ(a.lines, c.lines) << what;
        EXPECT_EQ(a.fills, c.fills) << what;
        EXPECT_EQ(a.text_pos, c.text_pos) << what;
        EXPECT_EQ(a.text_rotation, c.text_rotation) << what;
    }
    // The radius (length 5 along (0.6, 0.8)), forced line from the centre,
    // leader 3 arrow sizes (7.5) beyond the circle, arrowhead at (3, 4).
    const Vec2 u{0.6, 0.8};
    const DimGeometry g = dimension_geometry_with(outside, DimStyle::iso25(), DimTextFont{}, 1.0);
    expect_near_strokes(role_strokes(g, LineRole::Dimension),
                        {{{0, 0}, {3, 4}}, {{3, 4}, Vec2{3, 4} + 7.5 * u}}, "radius lines");
    const ArrowGeom tip = arrowhead(Arrowhead{}, {3, 4}, u, 2.5);
    std::vector<std::vector<Vec2>> want;
    for (std::size_t i = 0; i + 2 < tip.tris.size(); i += 3)
        want.push_back({tip.tris[i], tip.tris[i + 1], tip.tris[i + 2]});
    EXPECT_EQ(g.fills, want);
    const double w = width_of(g.text) * 2.5 / 2; // width_of lays out 2 high
    const Vec2 text_at = Vec2{3, 4} + (7.5 + w / 2 + 0.625) * u;
    EXPECT_NEAR(g.text_pos.x, text_at.x, 1e-9);
    EXPECT_NEAR(g.text_pos.y, text_at.y, 1e-9);
    EXPECT_NEAR(g.text_rotation, std::atan2(0.8, 0.6), 1e-12);
}

TEST(DimRadialGeometry, JoggedRadius) {
    using K = zendral_model::DimKind;
    Dimension dim = radial_dim({K::Radius{}}, {0, 0}, {10, 0});
    dim.marks.jogged = zendral_model::JoggedRadius{{0, -4, 0}, {5, -2, 0}};
    struct Case {
        double angle;
        double b; // half the jog's run along the radius
    };
    const double tan5 = std::tan(5.0 * std::numbers::pi / 180.0);
    for (const Case c : {Case{45, 2}, Case{2, 2 / tan5}, Case{120, 0}, Case{NAN, 2}}) {
        DimStyle s = radial_style();
        s.jogAngle = c.angle;
        const DimGeometry g = dimension_geometry_with(dim, s, DimTextFont{}, 1.0);
        const std::string what = "jog angle " + std::to_string(c.angle);
        EXPECT_EQ(g.text, "R10") << what;
        expect_near_strokes(role_strokes(g, LineRole::Dimension),
                            {{{10, 0}, {5 + c.b, 0}, {5 - c.b, -4}, {0, -4}}, {{10, 0}, {13, 0}}},
                            what);
        EXPECT_TRUE(role_strokes(g, LineRole::Extension).empty()) << what; // no centre mark
        EXPECT_NEAR(g.text_pos.x, 13.5 + width_of("R10") / 2, 1e-9) << what;
        EXPECT_NEAR(g.text_pos.y, 0, 1e-12) << what;
    }
}

// The jog's place along the radius is held between the centre and the
// circle: a jog point picked beyond the circle puts the jog at the circle, one
// picked behind the centre puts it at the centre.
TEST(DimRadialGeometry, JoggedRadiusKeepsItsJogOnTheRadius) {
    using K = zendral_model::DimKind;
    struct Case {
        const char* what;
        Vec2 jog;
        RadialStroke zigzag; // 45 degrees: the jog runs 2 each way along the radius
    };
    const Case cases[] = {
        {"inside the circle", {5, -2}, {{10, 0}, {7, 0}, {3, -4}, {0, -4}}},
        {"on the circle", {10, 3}, {{10, 0}, {12, 0}, {8, -4}, {0, -4}}},
        {"beyond the circle", {14, -2}, {{10, 0}, {12, 0}, {8, -4}, {0, -4}}},
        {"far beyond the circle", {1e6, 5}, {{10, 0}, {12, 0}, {8, -4}, {0, -4}}},
        {"behind the centre", {-3, -2}, {{10, 0}, {2, 0}, {-2, -4}, {0, -4}}},
    };
    for (const Case& c : cases) {
        Dimension dim = radial_dim({K::Radius{}}, {0, 0}, {10, 0});
        dim.marks.jogged = zendral_model::JoggedRadius{{0, -4, 0}, {c.jog.x, c.jog.y, 0}};
        const DimGeometry g = dimension_geometry_with(dim, radial_style(), DimTextFont{}, 1.0);
        expect_near_strokes(role_strokes(g, LineRole::Dimension), {c.zigzag, {{10, 0}, {13, 0}}},
                            c.what);
        EXPECT_NEAR(g.measurement, 10, 1e-12) << c.what;
    }
}

TEST(DimRadialGeometry, ArcLengthRunsCounterClockwiseFromTheFirstEnd) {
    using K = zendral_model::DimKind;
    const double r = std::sqrt(0.5);
    for (const double side : {8.0, -8.0}) { // the arc location sets only the radius
        Dimension dim = radial_dim({K::ArcLength{}}, {0, side}, {0, 0});
        dim.p13 = {5, 0, 0};
        dim.p14 = {0, 5, 0};
        DimStyle s = radial_style();
        s.extOffset = 0.5;
        s.extExtend = 1;
        s.suppressExt1 = s.suppressExt2 = true; // not read by this kind
        const DimGeometry g = dimension_geometry_with(dim, s, DimTextFont{}, 1.0);
        EXPECT_EQ(g.text, "\u23127.85");
        EXPECT_NEAR(g.measurement, 5 * std::numbers::pi / 2, 1e-12);
        const std::vector<RadialStroke> arcs = role_strokes(g, LineRole::Dimension);
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_NEAR(arcs[0].front().x, 8, 1e-9);
        EXPECT_NEAR(arcs[0].back().y, 8, 1e-9);
        for (const Vec2 p : arcs[0]) EXPECT_NEAR(p.len(), 8, 1e-9);
        expect_near_strokes(role_strokes(g, LineRole::Extension),
                            {{{5.5, 0}, {9, 0}}, {{0, 5.5}, {0, 9}}}, "extension lines");
        EXPECT_EQ(g.second_ext, (std::vector<std::size_t>{2}));
        EXPECT_NEAR(g.text_pos.x, 9.5 * r, 1e-9);
        EXPECT_NEAR(g.text_pos.y, 9.5 * r, 1e-9);
    }
}

TEST(DimRadialGeometry, ArcSymbolOverTheText) {
    using K = zendral_model::DimKind;
    Dimension dim = radial_dim({K::ArcLength{}}, {0, 8}, {0, 0});
    dim.p13 = {5, 0, 0};
    dim.p14 = {0, 5, 0};
    DimStyle s = radial_style();
    s.arcSymbol = 1;
    const DimGeometry g = dimension_geometry_with(dim, s, DimTextFont{}, 1.0);
    EXPECT_EQ(g.text, "7.85");
    const std::vector<RadialStroke> dims = role_strokes(g, LineRole::Dimension);
    ASSERT_EQ(dims.size(), 2u);
    const RadialStroke& symbol = dims.back();
    ASSERT_EQ(symbol.size(), 13u);
    const double half = width_of("7.85") / 2;
    EXPECT_NEAR(symbol[12].x - symbol[0].x, 2 * half, 1e-9);
    EXPECT_NEAR(symbol[6].y - symbol[0].y, 0.35 * 2, 1e-9); // 0.35 text heights tall

    s.arcSymbol = 2;
    const DimGeometry neither = dimension_geometry_with(dim, s, DimTextFont{}, 1.0);
    EXPECT_EQ(neither.text, "7.85");
    EXPECT_EQ(role_strokes(neither, LineRole::Dimension).size(), 1u);
}

// The text of an arc-length dimension stands outside its arc, clear of it
// by at least the gap, wherever the arc lies: the laid-out glyphs, not only
// the text's middle point. Quarter arcs of radius 5 centred on the four
// diagonals, the dimension arc at radius 8.
TEST(DimRadialGeometry, ArcLengthTextStaysOutsideItsArc) {
    using K = zendral_model::DimKind;
    const double pi = std::numbers::pi;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const double a1 = quadrant * pi / 2;
        const double a2 = a1 + pi / 2;
        Dimension dim = radial_dim({K::ArcLength{}},
                                   Vec2{std::cos(a1 + 0.3), std::sin(a1 + 0.3)} * 8.0, {0, 0});
        dim.p13 = {5 * std::cos(a1), 5 * std::sin(a1), 0};
        dim.p14 = {5 * std::cos(a2), 5 * std::sin(a2), 0};
        DimStyle s = radial_style();
        s.arcSymbol = 2;
        s.textInsideHorizontal = false;
        const DimGeometry g = dimension_geometry_with(dim, s, DimTextFont{}, 1.0);
        const std::string what = "quadrant " + std::to_string(quadrant);
        ASSERT_EQ(g.text, "7.85") << what;
        ASSERT_FALSE(g.text_strokes.empty()) << what;
        double nearest = 1e9, farthest = 0;
        for (const auto& stroke : g.text_strokes)
            for (const Vec2 p : stroke) {
                nearest = std::min(nearest, p.len());
                farthest = std::max(farthest, p.len());
            }
        // Text 2 high reading along the arc: from the gap (0.5) beyond the
        // arc to about one text height further out.
        EXPECT_GE(nearest, 8 + 0.5 - 0.05) << what;
        EXPECT_LE(farthest, 8 + 0.5 + 2 + 0.5) << what;
    }
}

Dimension three_point(Vec2 vertex, Vec2 p1, Vec2 p2, Vec2 location) {
    Dimension d = radial_dim({zendral_model::DimKind::Angular3P{}}, location, vertex);
    d.p13 = {p1.x, p1.y, 0};
    d.p14 = {p2.x, p2.y, 0};
    return d;
}

TEST(DimAngularGeometry, ArcOnTheSideOfTheLocation) {
    const double pi = std::numbers::pi;
    struct Case {
        const char* what;
        Dimension dim;
        double angle;
        Vec2 arc_mid; // direction from the vertex to the middle of the arc
    };
    Dimension two_lines = radial_dim({zendral_model::DimKind::Angular{}}, {5, 1}, {5, 3});
    two_lines.p13 = {0, 0, 0};
    two_lines.p14 = {2, 0, 0}; // line y = 0
    two_lines.p16 = {4, 1, 0}; // lines meet at (5, 0); arc location up and left of it
    const double r = std::sqrt(0.5);
    const Case cases[] = {
        {"quarter", three_point({0, 0}, {1, 0}, {0, 1}, {1, 1}), pi / 2, {r, r}},
        {"the other side", three_point({0, 0}, {1, 0}, {0, 1}, {-1, -1}), 3 * pi / 2, {-r, -r}},
        {"two lines", two_lines, pi / 2, {-r, r}},
    };
    for (const Case& c : cases) {
        const DimGeometry g = dimension_geometry_with(c.dim, radial_style(), DimTextFont{}, 1.0);
        EXPECT_NEAR(g.measurement, c.angle, 1e-12) << c.what;
        const std::vector<RadialStroke> dims = role_strokes(g, LineRole::Dimension);
        ASSERT_EQ(dims.size(), 1u) << c.what;
        const RadialStroke& arc = dims[0];
        const Vec2 C = c.dim.kind.v.index() == 2 ? Vec2{5, 0} : Vec2{0, 0};
        const Vec2 m = arc[arc.size() / 2] - C;
        // A point near the middle of the arc: enough to tell the sides apart.
        EXPECT_NEAR(m.x / m.len(), c.arc_mid.x, 0.05) << c.what;
        EXPECT_NEAR(m.y / m.len(), c.arc_mid.y, 0.05) << c.what;
        EXPECT_EQ(g.text, units::format_angle(0, 0, 0, c.angle)) << c.what;
    }
}

TEST(DimAngularGeometry, ParallelLinesTakeTheSecondPointAsVertex) {
    Dimension dim = radial_dim({zendral_model::DimKind::Angular{}}, {0, 1}, {1, 1});
    dim.p13 = {0, 0, 0};
    dim.p14 = {1, 0, 0};
    dim.p16 = {1, 3, 0};
    const DimGeometry g = dimension_geometry_with(dim, radial_style(), DimTextFont{}, 1.0);
    // About (1, 0) with radius 3: the arc starts on the ray to (1, 1).
    const std::vector<RadialStroke> dims = role_strokes(g, LineRole::Dimension);
    ASSERT_FALSE(dims.empty());
    for (const Vec2 p : dims[0]) EXPECT_NEAR((p - Vec2{1, 0}).len(), 3, 1e-9);
}

// Two lines that start (or end) on their common vertex, as drawings store
// them: the ray of each line runs to its point away from the vertex. The
// first line points up (90 degrees), the second down to the right (300
// degrees); the arc location at 20 degrees picks the 150-degree angle
// between them that holds it.
TEST(DimAngularGeometry, LinesFromTheVertexMeasureAlongTheirOtherPoints) {
    const double pi = std::numbers::pi;
    const Vec2 down_right{2, -2 * std::sqrt(3.0)};
    struct Case {
        const char* what;
        Vec2 p13, p14, p15, defpt;
    };
    const Case cases[] = {
        {"both lines drawn from the vertex", {0, 0}, {0, 4}, {0, 0}, down_right},
        {"first line drawn to the vertex", {0, 4}, {0, 0}, {0, 0}, down_right},
        {"second line drawn away from the vertex", {0, 0}, {0, 4}, down_right, {0, 0}},
        {"no point on the vertex", {0, 2}, {0, 4}, down_right, down_right * 0.5},
    };
    for (const Case& c : cases) {
        Dimension dim = radial_dim({zendral_model::DimKind::Angular{}}, c.defpt, c.p15);
        dim.p13 = {c.p13.x, c.p13.y, 0};
        dim.p14 = {c.p14.x, c.p14.y, 0};
        const Vec2 loc = Vec2{std::cos(pi / 9), std::sin(pi / 9)} * 3.0;
        dim.p16 = {loc.x, loc.y, 0};
        const DimGeometry g = dimension_geometry_with(dim, radial_style(), DimTextFont{}, 1.0);
        EXPECT_NEAR(g.measurement, 5 * pi / 6, 1e-12) << c.what;
        EXPECT_EQ(g.text, units::format_angle(0, 0, 0, 5 * pi / 6)) << c.what;
        const std::vector<RadialStroke> dims = role_strokes(g, LineRole::Dimension);
        ASSERT_EQ(dims.size(), 1u) << c.what;
        // From the second line's ray (300 degrees) round to the first (90).
        const RadialStroke& arc = dims[0];
        EXPECT_NEAR(arc.front().x, 1.5, 1e-9) << c.what;
        EXPECT_NEAR(arc.front().y, -1.5 * std::sqrt(3.0), 1e-9) << c.what;
        EXPECT_NEAR(arc.back().x, 0, 1e-9) << c.what;
        EXPECT_NEAR(arc.back().y, 3, 1e-9) << c.what;
        for (const Vec2 p : arc) EXPECT_NEAR(p.len(), 3, 1e-9) << c.what;
    }
}

// Two lines whose points lie on opposite sides of their common vertex: the
// first runs from (2, 0) to (10, 0), the second from (-2, -2) to (-8, -8).
// They make four angles, two of 45 and two of 135 degrees, each bounded by a
// line or its extension through the vertex; the arc location picks the one
// it lies in, never the reflex angle between the lines' far points.
TEST(DimAngularGeometry, TwoLinesMeasureTheAngleTheArcLocationLiesIn) {
    const double pi = std::numbers::pi;
    DimStyle s = radial_style();
    s.extOffset = 0;
    s.extExtend = 0.5;
    struct Case {
        const char* what;
        Vec2 location;
        double angle;
        double arc_mid; // direction of the arc's middle from the vertex
        // The extension lines, none where the line itself reaches the arc.
        std::vector<RadialStroke> extensions;
    };
    const Vec2 diag{std::sqrt(0.5), std::sqrt(0.5)};
    const double r = std::sqrt(10.0);
    const Case cases[] = {
        {"first line and the second's extension", {3, 1}, pi / 4, pi / 8,
         {{{-2, -2}, diag * (r + 0.5)}}},
        {"the first's extension and the second line", {-3, -1}, pi / 4, pi + pi / 8,
         {{{2, 0}, {-(r + 0.5), 0}}}},
        {"both extensions", {-1, 3}, 3 * pi / 4, pi / 4 + 3 * pi / 8,
         {{{2, 0}, {-(r + 0.5), 0}}, {{-2, -2}, diag * (r + 0.5)}}},
        {"both lines", {1, -3}, 3 * pi / 4, 5 * pi / 4 + 3 * pi / 8, {}},
    };
    for (const Case& c : cases) {
        Dimension dim = radial_dim({zendral_model::DimKind::Angular{}}, {-2, -2}, {-8, -8});
        dim.p13 = {2, 0, 0};
        dim.p14 = {10, 0, 0};
        dim.p16 = {c.location.x, c.location.y, 0};
        const DimGeometry g = dimension_geometry_with(dim, s, DimTextFont{}, 1.0);
        EXPECT_NEAR(g.measurement, c.angle, 1e-12) << c.what;
        EXPECT_EQ(g.text, units::format_angle(0, 0, 0, c.angle)) << c.what;
        const std::vector<RadialStroke> dims = role_strokes(g, LineRole::Dimension);
        ASSERT_EQ(dims.size(), 1u) << c.what;
        const RadialStroke& arc = dims[0];
        for (const Vec2 p : arc) EXPECT_NEAR(p.len(), r, 1e-9) << c.what;
        const Vec2 m = arc[arc.size() / 2];
        EXPECT_NEAR(m.x / m.len(), std::cos(c.arc_mid), 0.05) << c.what;
        EXPECT_NEAR(m.y / m.len(), std::sin(c.arc_mid), 0.05) << c.what;
        // The text sits outside the arc, on the same side of the vertex.
        EXPECT_GT(g.text_pos.dot(Vec2{std::cos(c.arc_mid), std::sin(c.arc_mid)}), r) << c.what;
        expect_near_strokes(role_strokes(g, LineRole::Extension), c.extensions, c.what);
    }
}

TEST(DimAngularGeometry, ExtensionLinesTextAndEntityText) {
    DimStyle s = radial_style();
    s.extOffset = 0;
    s.extExtend = 0.5;
    // The first point lies beyond the arc (radius √2): no first extension line.
    Dimension dim = three_point({0, 0}, {5, 0}, {0, 1}, {1, 1});
    const DimGeometry g = dimension_geometry_with(dim, s, DimTextFont{}, 1.0);
    const double q = std::sqrt(2.0);
    expect_near_strokes(role_strokes(g, LineRole::Extension), {{{0, 1}, {0, q + 0.5}}},
                        "extension");
    EXPECT_EQ(g.second_ext, (std::vector<std::size_t>{1}));
    // Level text outside the arc on its bisector (45 degrees), clear of it by
    // the gap plus half the box's extent along the bisector.
    const Vec2 sz{width_of(g.text), 0};
    zendral_fonts::MTextParams p;
    p.height = 2;
    p.attach = 5;
    const zendral_fonts::MTextLayout l = zendral_fonts::mtext::layout_mtext_with(g.text, p);
    const double h = l.max.y - l.min.y;
    const double r = std::sqrt(0.5);
    const double out = q + (r * h + r * sz.x) / 2 + 0.5;
    EXPECT_NEAR(g.text_pos.x, out * r, 1e-9);
    EXPECT_NEAR(g.text_pos.y, out * r, 1e-9);

    dim.text = "<> TYP";
    EXPECT_EQ(dimension_geometry_with(dim, s, DimTextFont{}, 1.0).text,
              units::format_angle(0, 0, 0, std::numbers::pi / 2) + " TYP");
    dim.text = " ";
    EXPECT_EQ(dimension_geometry_with(dim, s, DimTextFont{}, 1.0).text, "");
}

} // namespace
} // namespace zendral_render::dim
