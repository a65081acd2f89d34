// Drawing hatches through the entity switch: solid and dense fills,
// gradients, backgrounds, pattern lines and the options that govern them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/hatch.hpp"

namespace zendral_render::hatch_draw_test {
namespace {

using zendral_color::Rgb;
using zendral_model::Hatch;
using zendral_model::PatternLine;
using Pts = std::vector<Vec2>;

// Goes both on the entity and into the drawing context, so a test can check that a primitive
// carries the handle of the hatch it came from.
constexpr std::uint64_t kHatchHandle = 0x5A;
const Rgb kRed{255, 0, 0};  // palette 1
const Rgb kBlue{0, 0, 255}; // palette 5

// The ring runs counter-clockwise from the origin without a repeated closing point. The solid flag
// keeps its default, so the pattern name alone decides between fill and lines unless a test sets
// the flag.
Hatch square_hatch(std::string pattern, double side = 10) {
    Hatch h;
    h.pattern = std::move(pattern);
    zendral_model::HatchLoop loop;
    for (Vec2 p : Pts{{0, 0}, {side, 0}, {side, side}, {0, side}})
        loop.vertices.push_back(zendral_geom::PolyVertex::make(p));
    h.loops.push_back(std::move(loop));
    return h;
}

Entity hatch_entity(Hatch h, Common common = {}) {
    Entity e;
    e.handle = Handle{kHatchHandle};
    e.common = std::move(common);
    e.kind = zendral_model::EntityKind{std::move(h)};
    return e;
}

// What a test varies apart from the hatch itself. The defaults draw in drawing units: a square of
// side 10 comes out with an area of 100.
struct HatchDraw {
    Options opts;
    Mat3 transform;
};

// Runs one hatch through the general entity path instead of calling the hatch code directly, so
// colour, width and handle are resolved as for an entity of a drawing.
DisplayList draw_hatch(const Drawing& d, const Hatch& h, const HatchDraw& how = {},
                       Common common = {}) {
    Builder b(how.opts);
    Ctx ctx = Ctx::top(d, Handle{kHatchHandle});
    // The list comes out in output units, after this transform: under a scale of 2 the square of
    // side 10 covers 400, not 100.
    ctx.transform = how.transform;
    entity_parts(b, ctx, hatch_entity(h, std::move(common)));
    // The list is a member of a local, which a plain return would copy; the explicit move avoids
    // that.
    return std::move(b.list);
}

// Keeps the order of the list, which is also the paint order, so comparing the result checks what
// lies under what.
std::vector<std::uint8_t> prim_kinds(const DisplayList& l) {
    std::vector<std::uint8_t> out;
    for (const DPrim& p : l.prims) out.push_back(p.kind);
    return out;
}

// Twice the area of the triangles of one primitive.
double tris_area(const DisplayList& l, const DPrim& p) {
    double a = 0.0;
    // first and count are in vertices, not triangles. Testing i + 2 keeps the last read inside
    // this primitive's range and skips the loop when count is 0.
    for (std::uint32_t i = p.first; i + 2 < p.first + p.count; i += 3) {
        const Vec2 u = l.tris[i + 1] - l.tris[i];
        const Vec2 v = l.tris[i + 2] - l.tris[i];
        // The absolute value is taken per triangle, so triangles of opposite winding add up and do
        // not cancel. Overlapping triangles count twice, which lets a test notice an overlap.
        a += std::fabs(u.cross(v));
    }
    // Each cross product is twice a triangle's area, so halving the sum gives the area itself: for
    // the square of side 10, two products of 100 give 100.
    return a / 2.0;
}

// The point is inside when it lies on the same side of all three edges, whichever way the triangle
// winds. Zero passes both tests, so points on an edge count as covered and a sample on a seam
// between two triangles is still found.
bool in_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    const double d1 = (b - a).cross(p - a);
    const double d2 = (c - b).cross(p - b);
    const double d3 = (a - c).cross(p - c);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

// The colour shown at a point: that of the last triangle primitive that
// covers it, as later primitives paint over earlier ones.
std::optional<Rgb> colour_at(const DisplayList& l, Vec2 p) {
    // Stays empty when no triangle covers the point, which callers can tell apart from black.
    std::optional<Rgb> got;
    for (const DPrim& d : l.prims) {
        if (d.kind != kTris) continue;
        for (std::uint32_t i = d.first; i + 2 < d.first + d.count; i += 3) {
            if (in_triangle(p, l.tris[i], l.tris[i + 1], l.tris[i + 2])) {
                got = Rgb{d.rgb[0], d.rgb[1], d.rgb[2]};
                // Leaves only the triangle loop. One hit settles this primitive's colour, but the
                // outer loop must go on because a later primitive may cover the same point.
                break;
            }
        }
    }
    return got;
}

// A band is 1/63 of the way from one colour to the other: about 4 steps of
// each channel; sample points may fall one band off.
void expect_colour_near(const DisplayList& l, Vec2 p, Rgb want, const std::string& what) {
    const std::optional<Rgb> got = colour_at(l, p);
    // Guards the dereferences below. A fatal failure returns from this helper only, so the calling
    // test goes on to its next sample.
    ASSERT_TRUE(got) << what;
    // The limit of 9 is two bands of 255 / 63, about 8.1, with room for rounding. The int
    // conversion makes the message show a number.
    EXPECT_LE(std::abs(got->r - want.r), 9) << what << " red " << int(got->r);
    EXPECT_LE(std::abs(got->g - want.g), 9) << what << " green " << int(got->g);
    EXPECT_LE(std::abs(got->b - want.b), 9) << what << " blue " << int(got->b);
}

// Runs from palette 1, red, to palette 5, blue, so red falls and blue rises with the mix while
// green stays 0. The angle is in radians.
zendral_model::Gradient gradient(std::string name, bool centered, double angle = 0.0) {
    zendral_model::Gradient g;
    g.name = std::move(name);
    g.color1 = zendral_model::Color::Index{1};
    g.color2 = zendral_model::Color::Index{5};
    g.centered = centered;
    g.angle = angle;
    return g;
}

// ---- solid fills ----

TEST(HatchDraw, SolidFillsFollowTheNameOrTheFlagAndTheFillSwitch) {
    const Drawing d = Drawing::bare();
    for (const char* name : {"SOLID", "solid", "sOlId"}) {
        const DisplayList l = draw_hatch(d, square_hatch(name));
        ASSERT_EQ(prim_kinds(l), (std::vector<std::uint8_t>{kTris})) << name;
        EXPECT_EQ(l.prims[0].handle, kHatchHandle);
        EXPECT_NEAR(tris_area(l, l.prims[0]), 100.0, 1e-9) << name;
    }
    // A pattern name that would give lines on its own: the flag must win over it.
    Hatch flagged = square_hatch("ANSI31");
    flagged.solid = true;
    EXPECT_EQ(prim_kinds(draw_hatch(d, flagged)), (std::vector<std::uint8_t>{kTris}));

    HatchDraw no_fill;
    no_fill.opts.fill = false;
    // With fills off a solid hatch draws nothing at all. The flagged one does not fall back to the
    // lines of its ANSI31 name either.
    for (Hatch h : {square_hatch("Solid"), flagged}) {
        const DisplayList l = draw_hatch(d, h, no_fill);
        EXPECT_TRUE(l.prims.empty() && l.tris.empty() && l.points.empty());
    }
}

TEST(HatchDraw, IdenticalLoopsFillAsOneAreaAndHolesStayEmpty) {
    const Drawing d = Drawing::bare();
    Hatch twice = square_hatch("SOLID");
    zendral_model::HatchLoop reversed = twice.loops[0];
    // Reversing the copy gives the same outline in another vertex order, so a plain comparison of
    // the vertex lists would not find the two equal. Counted as two loops, they would cancel under
    // the even-odd rule and leave an area of 0.
    std::reverse(reversed.vertices.begin(), reversed.vertices.end());
    twice.loops.push_back(reversed);
    DisplayList l = draw_hatch(d, twice);
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_NEAR(tris_area(l, l.prims[0]), 100.0, 1e-9);

    Hatch holed = square_hatch("SOLID");
    // Only the loop of this second hatch is used, so its name does not matter. The hole shares the
    // corner at the origin and parts of two sides with the outer ring: 100 - 16 = 84.
    holed.loops.push_back(square_hatch("", 4).loops[0]);
    l = draw_hatch(d, holed);
    ASSERT_EQ(l.prims.size(), 1u);
    EXPECT_NEAR(tris_area(l, l.prims[0]), 84.0, 1e-9);
}

// ---- patterns ----

TEST(HatchDraw, PatternLinesComeInTheInkAndWidthWithoutALinetype) {
    Drawing d = Drawing::bare();
    // If the entity's linetype were applied, each pattern line would be broken into dashes and the
    // primitive count below would rise.
    d.linetypes.push_back(Linetype::simple("DASHED", "", {0.5, -0.25}));
    Hatch h = square_hatch("USER");
    // The first family starts at y = 0.5 and steps by 4; the next line after 8.5 would be at 12.5,
    // outside the square. In the second family a dash of length 0 is a dot and -1 is the gap after
    // it.
    h.patternLines = {PatternLine{0, {0, 0.5}, {0, 4}, {}},
                      PatternLine{0, {0, 1}, {0, 4}, {0, -1}}};
    Common c;
    c.color = zendral_model::Color::Index{1};
    c.linetype = "DASHED";
    // The value is in hundredths of a millimetre, so 50 must arrive as a width of 0.5.
    c.lineweight = zendral_model::Lineweight::of_mm100(50);
    const DisplayList l = draw_hatch(d, h, {}, c);
    // Lines at y = 0.5, 4.5 and 8.5, then dots every unit at y = 1, 5, 9.
    ASSERT_EQ(l.prims.size(), 3u + 30u);
    for (std::size_t i = 0; i < 3; ++i) {
        const DPrim& p = l.prims[i];
        EXPECT_EQ(p.kind, kPolyline);
        EXPECT_EQ(p.count, 2u);
        EXPECT_FLOAT_EQ(p.width, 0.5f);
        EXPECT_EQ((Rgb{p.rgb[0], p.rgb[1], p.rgb[2]}), kRed);
        EXPECT_DOUBLE_EQ(l.points[p.first].y, 0.5 + 4.0 * static_cast<double>(i));
        EXPECT_DOUBLE_EQ(l.points[p.first].x, 0.0);
        EXPECT_DOUBLE_EQ(l.points[p.first + 1].x, 10.0);
    }
    // Families are drawn one after the other, in the order of patternLines, so the dots start only
    // after the three lines.
    for (std::size_t i = 3; i < l.prims.size(); ++i) EXPECT_EQ(l.prims[i].kind, kPoint);
    EXPECT_EQ(l.points[l.prims[3].first].y, 1.0);
}

TEST(HatchDraw, BackgroundShowsUnderThePatternOnlyWithFills) {
    const Drawing d = Drawing::bare();
    Hatch h = square_hatch("USER");
    h.patternLines = {PatternLine{0, {0, 0.5}, {0, 4}, {}}};
    h.background = zendral_model::Color::Index{5};
    DisplayList l = draw_hatch(d, h);
    // The background has to come first in the list, since later primitives paint over earlier ones
    // and it would otherwise hide the lines.
    ASSERT_EQ(prim_kinds(l), (std::vector<std::uint8_t>{kTris, kPolyline, kPolyline, kPolyline}));
    EXPECT_EQ((Rgb{l.prims[0].rgb[0], l.prims[0].rgb[1], l.prims[0].rgb[2]}), kBlue);
    EXPECT_NEAR(tris_area(l, l.prims[0]), 100.0, 1e-9);

    HatchDraw no_fill;
    no_fill.opts.fill = false;
    l = draw_hatch(d, h, no_fill);
    EXPECT_EQ(prim_kinds(l), (std::vector<std::uint8_t>{kPolyline, kPolyline, kPolyline}));
}

// ANSI31 at scale 1 is 0.125 apart. Under a transform that scales by 2 a
// minimum pattern length of 0.6 output units is 0.3 drawing units (h =
// 0.15): the lines would merge, so the square is filled. Without the fill
// switch the density test is not made and the lines show.
TEST(HatchDraw, DensePatternsAreFilledSolid) {
    const Drawing d = Drawing::bare();
    const Hatch h = square_hatch("ANSI31");
    HatchDraw how;
    // Here h is half the minimum pattern length divided by the scale: 0.6 × 0.5 / 2 = 0.15, which
    // is more than the spacing of 0.125.
    how.transform = Mat3::scale(2, 2);
    how.opts.min_pattern = 0.6;
    DisplayList l = draw_hatch(d, h, how);
    ASSERT_EQ(prim_kinds(l), (std::vector<std::uint8_t>{kTris}));
    EXPECT_NEAR(tris_area(l, l.prims[0]), 400.0, 1e-9);

    how.opts.min_pattern = 0.4; // h = 0.1: lines 0.125 apart still show
    l = draw_hatch(d, h, how);
    // The diagonal of the square is about 14.14, which at 0.125 apart takes some 113 lines, so 100
    // separates drawn lines from a single fill.
    EXPECT_GT(l.prims.size(), 100u);
    EXPECT_EQ(l.prims[0].kind, kPolyline);

    how.opts.min_pattern = 0.6;
    how.opts.fill = false;
    l = draw_hatch(d, h, how);
    EXPECT_GT(l.prims.size(), 100u);
    EXPECT_EQ(l.prims[0].kind, kPolyline);

    // The most stretched direction counts: scaling x by 4 and y by 1/4 keeps
    // the context scale at 1 (h would be 0.3) but stretches x by 4, so h =
    // 0.6 × 0.5 / 4 = 0.075 and the lines show.
    how.opts.fill = true;
    how.transform = Mat3::scale(4, 0.25);
    l = draw_hatch(d, h, how);
    EXPECT_GT(l.prims.size(), 100u);
    EXPECT_EQ(l.prims[0].kind, kPolyline);
}

// The options' window (output units) limits the sweep: a family that needs
// more than 20,000 lines over the whole hatch shows near the window.
TEST(HatchDraw, TheOptionsWindowLimitsTheSweep) {
    const Drawing d = Drawing::bare();
    Hatch h = square_hatch("USER");
    // The step gives 2000.05 lines per unit of height. With the origin at y = 0.25, lines -500 to
    // 19500 fall inside the square: 20,001, just over the limit.
    h.patternLines = {PatternLine{0, {0, 0}, {0, 10 / 20000.5}, {}}};
    h.origin = {0, 0.25};
    EXPECT_TRUE(draw_hatch(d, h).prims.empty());

    HatchDraw how;
    // The shift tells output units from drawing units. The window covers x from 1 to 2 of the
    // hatch; compared without undoing the transform, it would miss the square, which ends at x =
    // 10.
    how.transform = Mat3::translate({100, 0});
    how.opts.window = Bounds2{{101, 1}, {102, 2}};
    const DisplayList l = draw_hatch(d, h, how);
    ASSERT_EQ(l.prims.size(), 2002u);
    // The lines are also cut to the window's left and right sides, and their points are back in
    // output units.
    EXPECT_DOUBLE_EQ(l.points[l.prims[0].first].x, 101.0);
    EXPECT_DOUBLE_EQ(l.points[l.prims[0].first + 1].x, 102.0);
}

// ---- gradients ----

TEST(HatchDraw, LinearGradientRunsFromTheFirstColourToTheSecond) {
    const Drawing d = Drawing::bare();
    // Half of red and half of blue is 127.5 in each channel, rounded up to 128.
    const Rgb even{128, 0, 128};
    struct Sample {
        Vec2 at;
        Rgb want;
    };
    struct Case {
        const char* name;
        zendral_model::Gradient g;
        std::vector<Sample> samples;
    };
    // Samples sit 0.05 inside the border, within the outermost band. The name " invcylinder " must
    // be matched without its spaces and in any case, or it would count as unknown and run linearly
    // from red. The curved centre is a mix of 0.75: 255 × 0.25 gives 64 and 255 × 0.75 gives 191.
    // The spherical corner lies farther out than the edge sample, yet keeps the first colour.
    const Case cases[] = {
        {"linear, centred",
         gradient("LINEAR", true),
         {{{0.05, 5}, kRed}, {{5, 5}, even}, {{9.95, 5}, kBlue}}},
        {"linear, not centred: the even mix at x = 3",
         gradient("linear", false),
         {{{0.05, 5}, kRed}, {{3, 2}, even}, {{9.95, 8}, kBlue}}},
        {"linear at 90 degrees runs upwards",
         gradient("LINEAR", true, std::numbers::pi / 2),
         {{{5, 0.05}, kRed}, {{5, 9.95}, kBlue}}},
        {"an unknown name is linear",
         gradient("RAINBOW", true),
         {{{0.05, 5}, kRed}, {{9.95, 5}, kBlue}}},
        {"inverted cylinder: the second colour at the sides",
         gradient(" invcylinder ", true),
         {{{0.05, 5}, kBlue}, {{5, 5}, kRed}, {{9.95, 5}, kBlue}}},
        {"cylinder",
         gradient("CYLINDER", true),
         {{{0.05, 5}, kRed}, {{5, 5}, kBlue}, {{9.95, 5}, kRed}}},
        {"curved: 0.75 at the centre",
         gradient("CURVED", true),
         {{{0.05, 5}, kRed}, {{5, 5}, Rgb{64, 0, 191}}, {{9.95, 5}, kBlue}}},
        {"spherical: the second colour at the centre",
         gradient("SPHERICAL", true),
         {{{5, 5}, kBlue}, {{5, 0.05}, kRed}, {{0.05, 0.05}, kRed}}},
        {"hemispherical: centred on the bottom edge",
         gradient("HEMISPHERICAL", true),
         {{{5, 0.05}, kBlue}, {{5, 9.95}, kRed}}},
    };
    for (const Case& c : cases) {
        Hatch h = square_hatch("SOLID");
        h.gradient = c.g;
        const DisplayList l = draw_hatch(d, h);
        ASSERT_GE(l.prims.size(), 3u) << c.name;
        // The even mix under everything, then the bands.
        EXPECT_EQ((Rgb{l.prims[0].rgb[0], l.prims[0].rgb[1], l.prims[0].rgb[2]}), even) << c.name;
        EXPECT_NEAR(tris_area(l, l.prims[0]), 100.0, 1e-9) << c.name;
        double banded = 0.0;
        // Starts at 1 to leave out the even mix beneath. The bands together must cover the square
        // once: a gap alone lowers the sum and an overlap alone raises it.
        for (std::size_t i = 1; i < l.prims.size(); ++i) banded += tris_area(l, l.prims[i]);
        EXPECT_NEAR(banded, 100.0, 1e-6) << c.name;
        // One primitive for the even mix and at most 64 for the bands.
        EXPECT_LE(l.prims.size(), 65u) << c.name;
        for (const Sample& s : c.samples)
            expect_colour_near(l, s.at, s.want,
                               std::string(c.name) + " at " + std::to_string(s.at.x) + "," +
                                   std::to_string(s.at.y));
    }
}

TEST(HatchDraw, GradientColoursResolveByLayerAndTheForegroundFlag) {
    Drawing d = Drawing::bare();
    d.layer_mut("0")->color = zendral_model::Color::Index{3}; // green
    Hatch h = square_hatch("SOLID");
    h.gradient = gradient("LINEAR", true);
    // The hatch is drawn with a default Common, so this colour is looked up on layer 0, changed
    // above.
    h.gradient->color1 = zendral_model::Color::ByLayer{};
    h.gradient->color2 = zendral_model::Color::True{{0, 0, 255}};
    const DisplayList l = draw_hatch(d, h);
    expect_colour_near(l, {0.05, 5}, Rgb{0, 255, 0}, "by layer");
    expect_colour_near(l, {9.95, 5}, kBlue, "true colour");

    // Colour 7 on both sides keeps the foreground flag; mixed with another
    // colour it drops it.
    h.gradient->color1 = zendral_model::Color::Index{7};
    h.gradient->color2 = zendral_model::Color::Index{7};
    // The loop's range is a member of the returned list, so the whole temporary list lives until
    // the loop ends.
    for (const DPrim& p : draw_hatch(d, h).prims) EXPECT_TRUE(p.fg);
    h.gradient->color2 = zendral_model::Color::Index{5};
    // The flag must be off on the even mix beneath as well as on the bands, even though one of the
    // two colours is still 7.
    for (const DPrim& p : draw_hatch(d, h).prims) EXPECT_FALSE(p.fg);
}

TEST(HatchDraw, GradientRefinementStaysWithinItsBudget) {
    const Drawing d = Drawing::bare();
    // A circle tessellated into 8192 points fills as thousands of thin
    // slabs, each of which would split some hundred times to reach E / 64.
    Hatch h;
    h.pattern = "SOLID";
    zendral_model::HatchLoop loop;
    loop.vertices = {zendral_geom::PolyVertex::make({-10, 0}),
                     zendral_geom::PolyVertex::make({10, 0})};
    // A bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle. Two of them
    // between (-10, 0) and (10, 0) close a circle of radius 10.
    loop.vertices[0].bulge = 1.0;
    loop.vertices[1].bulge = 1.0;
    h.loops.push_back(loop);
    h.gradient = gradient("SPHERICAL", true);
    HatchDraw fine;
    // A very fine tolerance makes the arcs break into many points, and so gives the fill enough
    // slabs to use up the triangle budget.
    fine.opts.tolerance = 1e-7;
    const DisplayList l = draw_hatch(d, h, fine);
    std::size_t triangles = 0;
    // Counts are in vertices, three to a triangle. The even mix at index 0 is left out, so the sum
    // covers the gradient bands only.
    for (std::size_t i = 1; i < l.prims.size(); ++i) triangles += l.prims[i].count / 3;
    // The lower bound shows that the budget really was what ended the refinement; a coarser input
    // could meet the upper bound without testing it.
    EXPECT_GT(triangles, hatch::kMaxGradientTriangles - 1000);
    EXPECT_LE(triangles, hatch::kMaxGradientTriangles);
}

} // namespace
} // namespace zendral_render::hatch_draw_test
