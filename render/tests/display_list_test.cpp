/*
 * Drives the recording side of the display list: a builder maps vertices through a context or
 * matrix and appends primitives, raw pushes bypass the mapping, and append joins finished lists. A
 * primitive holds no vertices itself, only a first index and a count into one of two shared
 * arrays, tris for kTris and kMask and points for the other kinds, so the tests compare both the
 * records and the arrays. Pen rows, layers and texts are parallel data tied to primitives by
 * position or index. Merging therefore has to shift those indices by what the destination already
 * holds, while sentinels and plain values pass through unchanged.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_model/plot_style.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/plotstyle.hpp"

#include "render_test_support.hpp"

namespace zendral_render {
namespace {

using Pts = std::vector<Vec2>;

using zendral_render::test::kNaN;
using zendral_render::test::kInf;

// x' = 2x + 10, y' = 3y + 20: every mapped value shows it was mapped.
const Mat3 kMap{{2, 0, 0, 3, 10, 20}};

// The transform and the handle are all these tests set; every other context field keeps its
// default.
Ctx ctx_at(const Mat3& m, std::uint64_t handle) {
    Ctx c;
    c.transform = m;
    c.handle = Handle{handle};
    return c;
}

// An aci of 0 stands for an ink without a palette index. With a colour-dependent styler, such an
// ink is matched to a palette entry by its rgb instead.
Ink ink(std::uint8_t r, std::uint8_t g, std::uint8_t b, bool fg = false, std::uint8_t aci = 0) {
    Ink i;
    i.rgb = {r, g, b};
    i.fg = fg;
    i.aci = aci;
    return i;
}

// Builds an expected or input record. Colour, fg and transparency stay at their defaults, so a
// test that compares whole records must set them whenever the ink or the builder did.
DPrim prim(std::uint8_t kind, std::uint32_t first, std::uint32_t count, std::uint64_t handle = 0,
           float width = 0.0f) {
    DPrim p;
    p.kind = kind;
    p.first = first;
    p.count = count;
    p.handle = handle;
    p.width = width;
    return p;
}

Bounds2 box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y1}};
}

// ---- builder ----

TEST(Builder, PrimitivesCarryMappedVerticesAndTheirSettings) {
    Builder b;
    // Transparency is builder state read when a primitive is appended: the first three primitives
    // carry 30, and the one drawn after the reset to 0 carries 0.
    b.transparency = 30;
    const Ctx ctx = ctx_at(kMap, 0x1F);
    b.point(ctx, ink(1, 2, 3, true, 7), {1, 1});
    b.polyline(ctx, ink(4, 5, 6), Pts{{0, 0}, {1, 0}, {1, 1}}, 0.35f);
    // tris_at takes its own handle and matrix instead of a context, so these vertices move by -5
    // and never see kMap.
    b.tris_at(Handle{0x99}, ink(7, 8, 9), Pts{{0, 0}, {1, 0}, {0, 1}}, Mat3::translate({-5, -5}));
    b.transparency = 0;
    b.polyline(ctx, ink(1, 1, 1), Pts{{2, 2}, {3, 3}}, 0.0f);

    const DisplayList& l = b.list;
    // Point and polylines share one array in drawing order. For example, {1, 1} becomes 2*1+10 =
    // 12 and 3*1+20 = 23, and the last polyline starts at index 4, after 1 + 3 earlier vertices.
    EXPECT_EQ(l.points, (Pts{{12, 23}, {10, 20}, {12, 20}, {12, 23}, {14, 26}, {16, 29}}));
    EXPECT_EQ(l.tris, (Pts{{-5, -5}, {-4, -5}, {-5, -4}}));

    // Expected records start from defaults, so comparing them whole also shows that no other field
    // was changed.
    DPrim point = prim(kPoint, 0, 1, 0x1F);
    point.rgb = {1, 2, 3};
    point.fg = true;
    point.transparency = 30;
    DPrim line = prim(kPolyline, 1, 3, 0x1F, 0.35f);
    line.rgb = {4, 5, 6};
    line.transparency = 30;
    DPrim tris = prim(kTris, 0, 3, 0x99); // the explicit handle, not the context's
    tris.rgb = {7, 8, 9};
    tris.transparency = 30;
    DPrim line2 = prim(kPolyline, 4, 2, 0x1F);
    line2.rgb = {1, 1, 1};
    ASSERT_EQ(l.prims.size(), 4u);
    EXPECT_EQ(l.prims[0], point);
    EXPECT_EQ(l.prims[1], line);
    EXPECT_EQ(l.prims[2], tris);
    EXPECT_EQ(l.prims[3], line2);

    // Bounds cover mapped vertices of both arrays: the low corner comes from the triangles, the
    // high corner from the second polyline's {16, 29}.
    EXPECT_EQ(l.bounds, box(-5, -5, 16, 29));
    EXPECT_TRUE(l.pens.empty()); // no styler, no pen rows
    EXPECT_TRUE(l.layers.empty());
    EXPECT_TRUE(l.texts.empty());
    EXPECT_EQ(l.inserts, 0u);
    EXPECT_FALSE(l.sheet);
}

// A vertex that is not finite must stay in the array, since dropping it would shift the range of
// its primitive, but it must not spoil the bounds.
TEST(Builder, NonFiniteVerticesAreKeptButDoNotBound) {
    Builder b;
    const Ctx ctx = ctx_at(Mat3::translate({1, 1}), 1);
    b.point(ctx, ink(0, 0, 0), {kNaN, 0});
    EXPECT_EQ(b.list.prims.size(), 1u);
    EXPECT_EQ(b.list.points.size(), 1u);
    EXPECT_TRUE(b.list.bounds.is_empty());

    // After the move by (1, 1) the finite vertices are {1, 1} and {3, 4}. The triangles below add
    // {-1, -1} and {0, 0}, which gives the box from -1, -1 to 3, 4.
    b.polyline(ctx, ink(0, 0, 0), Pts{{0, 0}, {kInf, 5}, {2, 3}}, 0.0f);
    b.tris_at(Handle{1}, ink(0, 0, 0), Pts{{-1, -1}, {0, kNaN}, {0, 0}}, Mat3::identity());
    ASSERT_EQ(b.list.prims.size(), 3u);
    EXPECT_EQ(b.list.prims[1].count, 3u);
    EXPECT_EQ(b.list.prims[2].count, 3u);
    // Index 2 is the polyline's second vertex, because the NaN point holds index 0. Only x is
    // compared: the matrix product for y includes 0 times infinity, which is NaN.
    EXPECT_EQ(b.list.points[2].x, kInf);
    EXPECT_EQ(b.list.bounds, box(-1, -1, 3, 4));
}

// A polyline needs two vertices and a triangle list three. Shorter input must leave no trace at
// all, neither a record nor stray vertices nor bounds.
TEST(Builder, TooFewVerticesAppendNothing) {
    Builder b;
    const Ctx ctx = ctx_at(Mat3::identity(), 1);
    b.polyline(ctx, ink(0, 0, 0), Pts{}, 1.0f);
    b.polyline(ctx, ink(0, 0, 0), Pts{{1, 1}}, 1.0f);
    b.tris_at(Handle{1}, ink(0, 0, 0), Pts{{0, 0}, {1, 1}}, Mat3::identity());
    EXPECT_TRUE(b.list.prims.empty());
    EXPECT_TRUE(b.list.points.empty());
    EXPECT_TRUE(b.list.tris.empty());
    EXPECT_TRUE(b.list.bounds.is_empty());

    // A vertex count that is not a multiple of three is taken as it is.
    b.tris_at(Handle{1}, ink(0, 0, 0), Pts{{0, 0}, {1, 0}, {0, 1}, {5, 5}}, Mat3::identity());
    ASSERT_EQ(b.list.prims.size(), 1u);
    EXPECT_EQ(b.list.prims[0].count, 4u);
    EXPECT_EQ(b.list.tris.size(), 4u);
}

// ---- plot styles: pen rows, colours and widths ----

using zendral_model::EndStyle;
using zendral_model::FillStyle;
using zendral_model::JoinStyle;
using zendral_model::PlotStyle;
using zendral_model::PlotStyleKind;
using zendral_model::PlotStyleTable;

// Only the name is set, so the style's other settings keep the defaults that leave the object's
// own appearance alone.
PlotStyle object_style(std::string name) {
    PlotStyle s;
    s.name = std::move(name);
    return s;
}

// A colour-dependent table: aci 1 strokes round, aci 5 fills with a
// checkerboard in its own colour and a 0.5 mm lineweight; the others keep
// the object's settings. `count` styles, normally 255.
plotstyle::Styler color_styler(std::size_t count = 255) {
    auto t = std::make_shared<PlotStyleTable>();
    t->name = "test.ctb";
    t->kind = PlotStyleKind::colorDependent;
    // Styles are stored from index 0 while palette indices start at 1, so aci n uses styles[n -
    // 1].
    for (std::size_t i = 1; i <= count; ++i)
        t->styles.push_back(object_style("Color_" + std::to_string(i)));
    // This entry is written without a check, so count must be at least 1; the fifth entry is
    // touched only if the table reaches it.
    t->styles[0].end = EndStyle::round;
    t->styles[0].join = JoinStyle::round;
    if (count >= 5) {
        t->styles[4].fill = FillStyle::checkerboard;
        t->styles[4].color = zendral_color::Rgb{10, 20, 30};
        // Lineweights are stored in hundredths of a millimetre: 50 is the 0.5 that the width test
        // expects.
        t->styles[4].lineweight = 50;
    }
    // The styler gets one linetype override per style, all at their defaults. The table is
    // complete before it is handed over.
    return plotstyle::Styler{t, std::vector<plotstyle::LinetypeOverride>(t->styles.size())};
}

// A named table: "Normal", "Wide" (square ends, miter joins), "Dots".
plotstyle::Styler named_styler() {
    auto t = std::make_shared<PlotStyleTable>();
    t->name = "test.stb";
    t->kind = PlotStyleKind::named;
    t->styles = {object_style("Normal"), object_style("Wide"), object_style("Dots")};
    t->styles[1].end = EndStyle::square;
    t->styles[1].join = JoinStyle::miter;
    t->styles[2].fill = FillStyle::squareDots;
    return plotstyle::Styler{t, std::vector<plotstyle::LinetypeOverride>(t->styles.size())};
}

const Pts kSeg{{0, 0}, {1, 1}};
const Pts kTri{{0, 0}, {1, 0}, {0, 1}};

// Pen rows are matched to primitives by position, but the list is only as long as the last
// primitive that needed a row. Primitives past its end have the default pen, so a drawing without
// styled pens stores none.
TEST(BuilderPens, RowsArePaddedUpToThePrimitiveThatNeedsOne) {
    const plotstyle::Styler styler = color_styler();
    Builder b;
    b.styler = &styler;
    const Ctx ctx = ctx_at(Mat3::identity(), 1);
    // The first three primitives need no row: aci 2 and aci 3 have unchanged styles, and the point
    // is skipped even though aci 1 is a round style.
    b.polyline(ctx, ink(0, 0, 0, false, 2), kSeg, 0.0f);
    b.point(ctx, ink(255, 0, 0, false, 1), {0, 0}); // points never get a row
    b.tris_at(Handle{1}, ink(0, 0, 0, false, 3), kTri, Mat3::identity());
    EXPECT_TRUE(b.list.pens.empty());

    b.polyline(ctx, ink(255, 0, 0, false, 1), kSeg, 0.0f);
    // Primitive 3 is the first to need a row, so three default rows are inserted before it to keep
    // row and primitive numbers equal.
    EXPECT_EQ(b.list.pens, (std::vector<pen::Pen>{{}, {}, {}, {3, 3, 0}}));
    b.tris_at(Handle{1}, ink(0, 0, 0, false, 5), kTri, Mat3::identity());
    b.polyline(ctx, ink(0, 0, 0, false, 9), kSeg, 0.0f);
    // A true colour takes the style of its nearest palette index (red: 1).
    b.polyline(ctx, ink(255, 0, 0, false, 0), kSeg, 0.0f);
    // Primitive 5 (aci 9) adds nothing when drawn. Its default row appears only once primitive 6
    // needs one.
    EXPECT_EQ(b.list.pens,
              (std::vector<pen::Pen>{{}, {}, {}, {3, 3, 0}, {0, 0, 2}, {}, {3, 3, 0}}));
    EXPECT_EQ(b.list.prims.size(), 7u);

    // An index beyond the table has no style.
    const plotstyle::Styler short_table = color_styler(3);
    Builder s;
    s.styler = &short_table;
    s.polyline(ctx, ink(0, 0, 0, false, 200), kSeg, 0.0f);
    s.polyline(ctx, ink(0, 0, 0, false, 1), kSeg, 0.0f);
    // The unstyled first primitive still counts for the padding, so the round pen lands in row 1.
    EXPECT_EQ(s.list.pens, (std::vector<pen::Pen>{{}, {3, 3, 0}}));
}

TEST(BuilderPens, NamedTablesUseTheEntitysStyle) {
    const plotstyle::Styler styler = named_styler();
    struct Case {
        std::optional<std::size_t> named;
        std::vector<pen::Pen> pens;
    };
    // An expected pen list is either empty or has one row for each of the two primitives, as
    // strokes and triangles take the same row from a named style.
    const Case cases[] = {
        {1, {{2, 1, 0}, {2, 1, 0}}},
        {2, {{0, 0, 8}, {0, 0, 8}}},
        {0, {}},            // "Normal" keeps the object's settings
        {std::nullopt, {}}, // no style chosen
        {7, {}},            // out of range
    };
    for (const Case& c : cases) {
        Builder b;
        b.styler = &styler;
        b.named = c.named;
        // The inks below use aci 1 and 5, the two entries that would give a pen in color_styler(),
        // so a lookup by palette index would show up here.
        const Ctx ctx = ctx_at(Mat3::identity(), 1);
        // The palette index plays no part in a named table.
        b.polyline(ctx, ink(0, 0, 0, false, 1), kSeg, 0.0f);
        b.tris_at(Handle{1}, ink(0, 0, 0, false, 5), kTri, Mat3::identity());
        // The failure message prints -1 for the case without a chosen style.
        EXPECT_EQ(b.list.pens, c.pens) << (c.named ? int(*c.named) : -1);
    }
}

TEST(BuilderPens, StyledColoursAndWidths) {
    const plotstyle::Styler styler = color_styler();
    const Ctx ctx = ctx_at(Mat3::identity(), 1);
    struct Case {
        bool lineweights;
        float line_width;
    };
    // The style's 0.5 mm replaces the polyline's width only when lineweights
    // are shown; points and triangles stay at 0.
    for (const Case c : {Case{true, 0.5f}, Case{false, 0.25f}}) {
        Options o;
        o.lineweights = c.lineweights;
        Builder b(o);
        b.styler = &styler;
        // The ink is white and marked as foreground. The style's fixed colour must replace the rgb
        // and also clear fg, because a foreground colour would otherwise still count as one.
        const Ink fg_ink = ink(255, 255, 255, true, 5);
        b.polyline(ctx, fg_ink, kSeg, 0.25f);
        b.point(ctx, fg_ink, {0, 0});
        b.tris_at(Handle{1}, fg_ink, kTri, Mat3::identity());
        ASSERT_EQ(b.list.prims.size(), 3u);
        const std::array<std::uint8_t, 3> want_rgb{10, 20, 30};
        for (const DPrim& p : b.list.prims) {
            EXPECT_EQ(p.rgb, want_rgb);
            EXPECT_FALSE(p.fg);
        }
        // 0.25 is the width passed to polyline, kept when lineweights are off.
        EXPECT_EQ(b.list.prims[0].width, c.line_width);
        EXPECT_EQ(b.list.prims[1].width, 0.0f);
        EXPECT_EQ(b.list.prims[2].width, 0.0f);
    }

    // A style that changes nothing passes ink and width through.
    Builder plain;
    // Entry 7 exists in the table but sets no colour or lineweight, unlike entry 5 above.
    plain.styler = &styler;
    plain.polyline(ctx, ink(1, 2, 3, true, 7), kSeg, 0.3f);
    ASSERT_EQ(plain.list.prims.size(), 1u);
    EXPECT_EQ(plain.list.prims[0].rgb, (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_TRUE(plain.list.prims[0].fg);
    EXPECT_EQ(plain.list.prims[0].width, 0.3f);
}

// ---- raw primitives ----

TEST(PushRaw, MinimumCountsAndTargetLists) {
    // need is the smallest vertex count a kind accepts, and triangles tells which array receives
    // its vertices.
    struct Case {
        std::uint8_t kind;
        std::size_t need;
        bool triangles;
    };
    const Case cases[] = {
        {kXLine, 1, false}, {kRay, 1, false}, {kPolyline, 2, false},
        {kTris, 3, true},   {kMask, 3, true}, {kPoint, 1, false},
    };
    // The template's kind, first and count are deliberately odd values: push_raw must overwrite
    // these three and copy everything else, including handle, width and fg.
    DPrim tmpl = prim(kPolyline, 77, 88, 0xABC, 0.5f);
    tmpl.rgb = {9, 8, 7};
    tmpl.transparency = 50;
    tmpl.fg = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Builder b;
        // The arrays start with different lengths, 1 and 2, so the resulting first index reveals
        // which array was used.
        b.list.points = {{0, 0}};
        b.list.tris = {{0, 0}, {0, 0}};
        const Pts four{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
        // One vertex too few has to be refused. For kinds that need one vertex this passes an
        // empty span.
        push_raw(b, tmpl, c.kind, std::span(four).first(c.need - 1));
        EXPECT_TRUE(b.list.prims.empty());

        push_raw(b, tmpl, c.kind, std::span(four).first(c.need));
        ASSERT_EQ(b.list.prims.size(), 1u);
        DPrim want = tmpl;
        want.kind = c.kind;
        // A kMask, for example, gets first 2 and count 3 and leaves tris with 5 entries, while
        // points stays at 1.
        want.first = c.triangles ? 2 : 1;
        want.count = static_cast<std::uint32_t>(c.need);
        EXPECT_EQ(b.list.prims[0], want);
        const Pts& target = c.triangles ? b.list.tris : b.list.points;
        EXPECT_EQ(target.size(), want.first + c.need);
        EXPECT_EQ(target.back(), four[c.need - 1]);
        EXPECT_EQ((c.triangles ? b.list.points : b.list.tris).size(), c.triangles ? 1u : 2u);
    }
}

// Raw vertices are already in output coordinates. Sending them through even an identity matrix
// would alter them: 0 times infinity turns a finite partner coordinate into NaN, and adding +0
// loses the sign of -0.0.
TEST(PushRaw, CopiesVerticesUnchangedAndRecordsNoPen) {
    Builder b;
    // One primitive with its pen row is already present, so a row added by push_raw would make the
    // pen list longer than 1.
    b.list.prims.push_back(prim(kPolyline, 0, 0));
    b.list.pens = {{1, 1, 1}};
    b.list.bounds = box(0, 0, 1, 1);
    const Pts raw{{-0.0, 5}, {1, kInf}, {kNaN, 2}, {-3, 2}};
    push_raw(b, prim(kPolyline, 0, 0), kPolyline, raw);
    ASSERT_EQ(b.list.points.size(), 4u);
    EXPECT_TRUE(std::signbit(b.list.points[0].x));
    EXPECT_EQ(b.list.points[1].x, 1.0); // not NaN
    EXPECT_EQ(b.list.points[1].y, kInf);
    EXPECT_TRUE(std::isnan(b.list.points[2].x));
    EXPECT_EQ(b.list.points[2].y, 2.0);
    // Only {0, 5} and {-3, 2} extend the box; the vertices holding infinity or NaN are left out
    // whole, including their finite coordinate.
    EXPECT_EQ(b.list.bounds, box(-3, 0, 1, 5));
    EXPECT_EQ(b.list.pens.size(), 1u);
}

// ---- merging ----

PlotText text_at(std::uint32_t prim_index) {
    PlotText t;
    t.prim = prim_index;
    t.ch = U'A';
    return t;
}

// Each index must move by the old length of the array it points into: points by 3, tris by 6 and
// text references by the 3 existing primitives.
TEST(Append, RebasesIndicesByTargetList) {
    DisplayList dst;
    dst.points = {{0, 0}, {1, 1}, {2, 2}};
    dst.tris = {{0, 0}, {1, 0}, {0, 1}, {5, 5}, {6, 5}, {5, 6}};
    // Handles mark the origin, 1 for the destination and 2 for the source, so the order after the
    // merge can be read from them.
    dst.prims = {prim(kPolyline, 0, 2, 1), prim(kTris, 0, 6, 1), prim(kPoint, 2, 1, 1)};
    dst.layers = {3, 3, DisplayList::kNoLayer};
    dst.texts = {text_at(1)};
    dst.sheet = paper::Sheet{box(0, 0, 10, 10), {12, 12}, 25.4};

    DisplayList src;
    src.points = {{7, 7}, {8, 8}, {1, 0}, {9, 9}, {0, 1}, {4, 4}, {4, 5}};
    src.tris = {{1, 1}, {2, 1}, {1, 2}};
    // The kinds alternate between the two arrays, which catches a merge that shifts every record
    // by the same amount.
    src.prims = {prim(kXLine, 0, 2, 2), prim(kTris, 0, 3, 2),  prim(kRay, 3, 2, 2),
                 prim(kMask, 0, 3, 2),  prim(kPoint, 5, 1, 2), prim(kPolyline, 5, 2, 2)};
    src.layers = {0, 1, 2, 3, 4, 5};
    src.texts = {text_at(1), text_at(PlotText::kRelink), text_at(PlotText::kCut), text_at(0)};
    src.sheet = paper::Sheet{box(0, 0, 1, 1), {1, 1}, 1.0};

    append(dst, std::move(src));

    ASSERT_EQ(dst.prims.size(), 9u);
    // Source values by kind: kXLine 0+3, kTris 0+6, kRay 3+3, kMask 0+6, and the last two 5+3.
    const std::uint32_t want_first[] = {0, 0, 2, 3, 6, 6, 6, 8, 8};
    const std::uint64_t want_handle[] = {1, 1, 1, 2, 2, 2, 2, 2, 2};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(dst.prims[i].first, want_first[i]) << i;
        EXPECT_EQ(dst.prims[i].handle, want_handle[i]) << i; // destination first, in order
    }
    EXPECT_EQ(dst.points.size(), 10u);
    EXPECT_EQ(dst.points[3], Vec2(7, 7));
    EXPECT_EQ(dst.tris.size(), 9u);
    EXPECT_EQ(dst.tris[6], Vec2(1, 1));
    // Layer numbers are values, not positions in a merged array, so they are appended without a
    // shift.
    EXPECT_EQ(dst.layers,
              (std::vector<std::uint32_t>{3, 3, DisplayList::kNoLayer, 0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(dst.texts.size(), 5u);
    // Text references 1 and 0 become 4 and 3. kRelink and kCut are markers rather than indices,
    // and adding 3 to them would destroy their meaning.
    const std::uint32_t want_prim[] = {1, 4, PlotText::kRelink, PlotText::kCut, 3};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(dst.texts[i].prim, want_prim[i]) << i;
    ASSERT_TRUE(dst.sheet);
    // The destination's sheet stays; the source's unit of 1.0 is discarded.
    EXPECT_EQ(dst.sheet->unit_mm, 25.4);
}

// Merged texts stay in the list while later sources arrive, so markers must hold both when
// appended and through each later round.
TEST(Append, SentinelsSurviveRepeatedMerges) {
    DisplayList dst;
    for (int round = 0; round < 3; ++round) {
        DisplayList src;
        src.points = {{0, 0}};
        src.prims = {prim(kPoint, 0, 1)};
        src.texts = {text_at(PlotText::kCut), text_at(0)};
        append(dst, std::move(src));
    }
    ASSERT_EQ(dst.texts.size(), 6u);
    EXPECT_EQ(dst.texts[0].prim, PlotText::kCut);
    EXPECT_EQ(dst.texts[2].prim, PlotText::kCut);
    EXPECT_EQ(dst.texts[4].prim, PlotText::kCut);
    // In the third round two primitives are already present, so reference 0 becomes 2.
    EXPECT_EQ(dst.texts[5].prim, 2u);
}

TEST(Append, PenRowsArePaddedOnlyWhenTheSourceHasSome) {
    // The pen list may be shorter than the primitive list, as it is after building with a styler.
    const auto list_with = [](std::size_t prims, std::vector<pen::Pen> pens) {
        DisplayList l;
        for (std::size_t i = 0; i < prims; ++i) {
            l.points.push_back({0, 0});
            l.prims.push_back(prim(kPoint, static_cast<std::uint32_t>(i), 1));
        }
        l.pens = std::move(pens);
        return l;
    };
    const pen::Pen round{3, 3, 0};
    const pen::Pen dots{0, 0, 8};

    // Destination rows stop short; the source's rows land at their primitives.
    DisplayList dst = list_with(3, {round});
    append(dst, list_with(2, {{}, dots}));
    // The destination has 3 primitives and 1 row, so two default rows are added first. The
    // source's second row then sits at 3 + 1 = 4.
    EXPECT_EQ(dst.pens, (std::vector<pen::Pen>{round, {}, {}, {}, dots}));

    // A source without rows leaves the destination's list short.
    DisplayList short_dst = list_with(2, {round});
    // Padding here would be wasted, since missing rows at the end already mean the default pen.
    append(short_dst, list_with(4, {}));
    EXPECT_EQ(short_dst.prims.size(), 6u);
    EXPECT_EQ(short_dst.pens, (std::vector<pen::Pen>{round}));

    // An empty destination is padded from nothing.
    DisplayList empty;
    append(empty, list_with(1, {dots}));
    EXPECT_EQ(empty.pens, (std::vector<pen::Pen>{dots}));
}

TEST(Append, BoundsMergeOnlyWhenTheSourceHasAny) {
    struct Case {
        Bounds2 dst, src, want;
    };
    const Bounds2 none;
    // One NaN corner must not reach the destination, where it would spoil later comparisons.
    const Bounds2 nan_box{{kNaN, 0}, {1, 1}};
    // The third case takes each side separately: -2 and 3 come from the source, 0 and 1 from the
    // destination.
    const Case cases[] = {
        {box(0, 0, 1, 1), none, box(0, 0, 1, 1)},
        {none, box(2, 3, 4, 5), box(2, 3, 4, 5)},
        {box(0, 0, 1, 1), box(-2, 0.5, 0.5, 3), box(-2, 0, 1, 3)},
        {box(0, 0, 1, 1), nan_box, box(0, 0, 1, 1)},
        {none, none, none},
    };
    for (const Case& c : cases) {
        DisplayList dst, src;
        dst.bounds = c.dst;
        src.bounds = c.src;
        append(dst, std::move(src));
        EXPECT_EQ(dst.bounds, c.want);
    }
}

TEST(Append, InsertsAddSaturating) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t dst, src, want;
    };
    // Unsigned addition would wrap: max - 1 plus 5 would give 3. The second case reaches max
    // exactly, without overflow.
    const Case cases[] = {
        {2, 3, 5}, {max - 1, 1, max}, {max - 1, 5, max}, {max, max, max}, {0, 0, 0}};
    for (const Case& c : cases) {
        DisplayList dst, src;
        dst.inserts = c.dst;
        src.inserts = c.src;
        append(dst, std::move(src));
        EXPECT_EQ(dst.inserts, c.want) << c.dst << " + " << c.src;
    }
}

TEST(Append, AllAtOnceIsOneAppendAfterAnother) {
    // Parts of every kind of content: vertices of both lists, plotted texts
    // with their sentinels, layers, pen rows on some parts only, bounds and
    // insert counts (one saturating), and empty parts between them.
    const auto part = [](std::uint32_t n, bool pens, std::uint64_t inserts) {
        DisplayList l;
        for (std::uint32_t i = 0; i < n; ++i) {
            // Coordinates depend on both n and i, so vertices of different parts can be told apart
            // after merging.
            const double x = n * 10.0 + i;
            l.points.push_back({x, 0});
            l.points.push_back({x, 1});
            l.prims.push_back(prim(i % 3 == 0 ? kPolyline : kXLine, 2 * i, 2, n));
            l.tris.insert(l.tris.end(), {{x, 0}, {x + 1, 0}, {x, 1}});
            // Each step adds one primitive per array: two points and three triangle vertices,
            // hence first values of 2 * i and 3 * i.
            l.prims.push_back(prim(i % 2 == 0 ? kTris : kMask, 3 * i, 3, n));
            l.layers.push_back(i);
            l.layers.push_back(DisplayList::kNoLayer);
        }
        l.texts = {text_at(0), text_at(PlotText::kRelink), text_at(PlotText::kCut), text_at(n)};
        // Two rows at most, so larger parts have fewer rows than primitives and force padding when
        // a later part brings rows.
        if (pens) l.pens = {pen::Pen{1, 1, 0}, pen::Pen{0, 0, static_cast<std::uint8_t>(n)}};
        l.bounds = n == 0 ? Bounds2{} : box(n, 0, n * 10.0 + n, 1);
        l.inserts = inserts;
        return l;
    };
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // The first case has no parts and must leave the start unchanged. In the third, the insert
    // count reaches 7 and then saturates when max - 2 is added.
    const std::vector<std::vector<DisplayList>> cases = {
        {},
        {part(3, false, 1)},
        {part(3, true, 1), part(0, false, 0), part(5, false, 2), part(2, true, max - 2),
         part(4, false, 7)},
        {part(0, true, 0), part(1, false, 0), part(6, true, 3)},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        DisplayList start = part(2, true, 4);
        DisplayList one_by_one = start;
        // The loop variable is a copy because append consumes its argument, and the same parts are
        // needed again for append_all.
        for (DisplayList l : cases[c]) append(one_by_one, std::move(l));
        DisplayList at_once = start;
        std::vector<DisplayList> parts = cases[c];
        append_all(at_once, parts);
        EXPECT_EQ(at_once.prims, one_by_one.prims);
        EXPECT_EQ(at_once.points, one_by_one.points);
        EXPECT_EQ(at_once.tris, one_by_one.tris);
        EXPECT_EQ(at_once.layers, one_by_one.layers);
        EXPECT_EQ(at_once.texts, one_by_one.texts);
        EXPECT_EQ(at_once.pens, one_by_one.pens);
        EXPECT_EQ(at_once.bounds, one_by_one.bounds);
        EXPECT_EQ(at_once.inserts, one_by_one.inserts);
        // append_all takes the contents out of the caller's parts, so they must not be read
        // afterwards as if still filled.
        for (const DisplayList& l : parts) EXPECT_TRUE(l.prims.empty() && l.points.empty());
    }
}

TEST(Append, ChunksInOrderReproduceOneSequentialBuild) {
    // Three chunks built apart and merged equal one builder doing all of it.
    const Ctx ctx = ctx_at(kMap, 5);
    // Each call adds four points and three triangle vertices, so a chunk's records start at 0 and
    // must be shifted by 4 and 3 for every chunk merged before it.
    const auto draw = [&](Builder& b, int i) {
        const double x = i;
        b.point(ctx, ink(1, 1, 1), {x, 0});
        b.polyline(ctx, ink(2, 2, 2), Pts{{x, 0}, {x, 1}, {x + 1, 1}}, 0.5f);
        b.tris_at(Handle{7}, ink(3, 3, 3), Pts{{x, 0}, {x + 1, 0}, {x, 1}}, ctx.transform);
    };
    Builder whole;
    for (int i = 0; i < 3; ++i) draw(whole, i);
    DisplayList merged;
    for (int i = 0; i < 3; ++i) {
        Builder part;
        // A fresh builder per chunk stands for independent work; only the order of the append
        // calls decides the final order.
        draw(part, i);
        append(merged, std::move(part.list));
    }
    EXPECT_EQ(merged.prims, whole.list.prims);
    EXPECT_EQ(merged.points, whole.list.points);
    EXPECT_EQ(merged.tris, whole.list.tris);
    EXPECT_EQ(merged.bounds, whole.list.bounds);
}

} // namespace
} // namespace zendral_render
