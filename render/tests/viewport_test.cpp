/*
 * Checks how a viewport's picture is cut and mapped onto a paper layout, in four stages that build
 * on one another. The first tests hand-build a small display list and run it through
 * append_clipped against a rectangle or polygon, then compare the primitives, vertices and bounds
 * that land in a Builder. Next come glyph records, which must pass through take_glyphs, the clip
 * and finish_plotted in that order, and then the lookup of a viewport's clip boundary in a
 * drawing. The remaining tests draw model space through contents and viewport_content, nearly all
 * with the one viewport from scale_two, so their expected paper coordinates follow from its scale
 * of 2.
 */
#include "zendral_render/viewport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/detail/space_build.hpp"

#include "render_test_support.hpp"

namespace {

using namespace zendral_render;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Space;
using zendral_geom::PolyVertex;

using zendral_render::test::kInf;

// A source list holding one primitive of the given kind over the vertices.
DisplayList one_prim(std::uint8_t kind, std::vector<Vec2> v) {
    // The pen fields get values that differ from one another, so a field lost or mixed up on the
    // way through the clip shows in expect_same_pen. The vertex range covers the whole list, and
    // triangle kinds store their vertices in tris while the others use points.
    DisplayList l;
    DPrim p;
    p.handle = 0x2A;
    p.width = 0.35f;
    p.rgb = {10, 20, 30};
    p.transparency = 40;
    p.fg = true;
    p.kind = kind;
    p.first = 0;
    p.count = static_cast<std::uint32_t>(v.size());
    l.prims.push_back(p);
    (kind == kTris || kind == kMask ? l.tris : l.points) = std::move(v);
    return l;
}

// Copies out the vertices a primitive refers to. The kind picks the array by the same rule as in
// one_prim, and the range is not checked here, so call it only for a primitive whose first and
// count lie inside its list.
std::vector<Vec2> verts(const DisplayList& l, const DPrim& p) {
    const auto& v = p.kind == kTris || p.kind == kMask ? l.tris : l.points;
    return {v.begin() + p.first, v.begin() + p.first + p.count};
}

// Everything but the vertex range is copied from the source primitive.
void expect_same_pen(const DPrim& got, const DPrim& src) {
    // The kind is left out on purpose, as an infinite line or ray comes out of the clip as a
    // kPolyline.
    EXPECT_EQ(got.handle, src.handle);
    EXPECT_EQ(got.width, src.width);
    EXPECT_EQ(got.rgb, src.rgb);
    EXPECT_EQ(got.transparency, src.transparency);
    EXPECT_EQ(got.fg, src.fg);
}

// The closed square most of the clip tests cut against; points exactly on its edges count as
// inside.
const Bounds2 kRect{{0.0, 0.0}, {10.0, 10.0}};

// The path leaves through x = 10 at y = 5 and comes back through x = 10 at y = 7. The two vertices
// at x = 20 vanish, and a new vertex is made at each crossing, so one source primitive becomes two
// that share its pen.
TEST(AppendClipped, PolylineLeavingAndReenteringGivesTwoPieces) {
    const DisplayList src = one_prim(kPolyline, {{2.0, 5.0}, {20.0, 5.0}, {20.0, 7.0}, {2.0, 7.0}});
    Builder out;
    append_clipped(out, src, kRect);

    ASSERT_EQ(out.list.prims.size(), 2u);
    const std::vector<std::vector<Vec2>> want = {{{2.0, 5.0}, {10.0, 5.0}},
                                                 {{10.0, 7.0}, {2.0, 7.0}}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(out.list.prims[i].kind, kPolyline);
        expect_same_pen(out.list.prims[i], src.prims[0]);
        EXPECT_EQ(verts(out.list, out.list.prims[i]), want[i]) << "piece " << i;
    }
    // The bounds must cover what was kept, not the source: they stop at x = 10 although the path
    // ran to 20.
    EXPECT_EQ(out.list.bounds, (Bounds2{{2.0, 5.0}, {10.0, 7.0}}));
}

// Pins both sides of the border: x = 10 is kept while 10.000001 is dropped, so the clip may not
// allow a tolerance as wide as a millionth. An infinite coordinate is dropped as well.
TEST(AppendClipped, PointsOnTheRectangleEdgeAreKept) {
    const struct {
        Vec2 p;
        bool kept;
    } cases[] = {
        {{10.0, 10.0}, true}, // corner
        {{10.0, 5.0}, true},  // edge
        {{0.0, 0.0}, true},        {{5.0, 5.0}, true},   {{10.000001, 5.0}, false},
        {{5.0, -0.000001}, false}, {{kInf, 5.0}, false},
    };
    for (const auto& c : cases) {
        Builder out;
        append_clipped(out, one_prim(kPoint, {c.p}), kRect);
        ASSERT_EQ(out.list.prims.size(), c.kept ? 1u : 0u) << c.p.x << "," << c.p.y;
        if (c.kept) {
            EXPECT_EQ(out.list.prims[0].kind, kPoint);
            EXPECT_EQ(out.list.points, std::vector<Vec2>{c.p});
        }
    }
}

// For these kinds the two vertices are a base point and a direction, not two ends. A kXLine runs
// both ways, so a base at x = 20 still yields 0 to 10, while a kRay from the same base heading to
// larger x never meets the rectangle.
TEST(AppendClipped, InfiniteLinesBecomeSegments) {
    const struct {
        std::uint8_t kind;
        Vec2 base, dir;
        std::vector<Vec2> want; // empty: nothing appended
    } cases[] = {
        {kXLine, {5.0, 5.0}, {1.0, 0.0}, {{0.0, 5.0}, {10.0, 5.0}}},
        {kRay, {5.0, 5.0}, {1.0, 0.0}, {{5.0, 5.0}, {10.0, 5.0}}},
        {kRay, {20.0, 5.0}, {1.0, 0.0}, {}}, // points away from the rectangle
        {kXLine, {20.0, 5.0}, {1.0, 0.0}, {{0.0, 5.0}, {10.0, 5.0}}},
        {kXLine, {5.0, 20.0}, {1.0, 0.0}, {}}, // passes above
    };
    for (const auto& c : cases) {
        Builder out;
        const DisplayList src = one_prim(c.kind, {c.base, c.dir});
        append_clipped(out, src, kRect);
        if (c.want.empty()) {
            EXPECT_TRUE(out.list.prims.empty());
            continue;
        }
        ASSERT_EQ(out.list.prims.size(), 1u);
        EXPECT_EQ(out.list.prims[0].kind, kPolyline);
        expect_same_pen(out.list.prims[0], src.prims[0]);
        const auto got = verts(out.list, out.list.prims[0]);
        ASSERT_EQ(got.size(), 2u);
        // The ends are compared in order, so the segment must run along the direction vector; the
        // tolerance allows for rounding in the computed crossing points.
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(got[k].x, c.want[k].x, 1e-12);
            EXPECT_NEAR(got[k].y, c.want[k].y, 1e-12);
        }
    }
}

TEST(AppendClipped, TrianglesKeepTheirKindAndEmptyResultsAppendNothing) {
    // A mask triangle inside stays a mask triangle, unchanged.
    const std::vector<Vec2> inside = {{1.0, 1.0}, {4.0, 1.0}, {1.0, 4.0}};
    Builder out;
    append_clipped(out, one_prim(kMask, inside), kRect);
    ASSERT_EQ(out.list.prims.size(), 1u);
    EXPECT_EQ(out.list.prims[0].kind, kMask);
    EXPECT_EQ(out.list.tris, inside);

    // One crossing the edge keeps only its inside part.
    Builder cut;
    // The slanted side from (15, 1) to (5, 9) meets x = 10 at y = 5, so what remains has four
    // corners: (5, 1), (10, 1), (10, 5) and (5, 9). It takes more than one triangle to fill, yet
    // it must stay a single kTris primitive.
    append_clipped(cut, one_prim(kTris, {{5.0, 1.0}, {15.0, 1.0}, {5.0, 9.0}}), kRect);
    ASSERT_EQ(cut.list.prims.size(), 1u);
    EXPECT_EQ(cut.list.prims[0].kind, kTris);
    for (Vec2 v : cut.list.tris) EXPECT_LE(v.x, 10.0 + 1e-12);

    // Wholly outside, or a vertex range beyond the list: nothing.
    Builder none;
    append_clipped(none, one_prim(kTris, {{20.0, 1.0}, {25.0, 1.0}, {20.0, 9.0}}), kRect);
    // The count stays 2 while first moves to 1, so the range would end at 3 in a list of 2
    // vertices. The clip has to refuse such a range before reading any vertex.
    DisplayList broken = one_prim(kPolyline, {{1.0, 1.0}, {2.0, 2.0}});
    broken.prims[0].first = 1; // runs one past the end
    append_clipped(none, broken, kRect);
    // Both rejected inputs went into the same builder, so untouched bounds show that neither left
    // a trace, not even an enlarged box.
    EXPECT_TRUE(none.list.prims.empty());
    EXPECT_TRUE(none.list.bounds.is_empty());
}

// The clip hands over primitives and their vertices only. Code that needs pens or layers rows to
// match the appended primitives has to see to them separately.
TEST(AppendClipped, RowsOfTheSourceAreNotCopied) {
    DisplayList src = one_prim(kPolyline, {{1.0, 1.0}, {2.0, 2.0}});
    src.pens.push_back({1, 2, 3});
    src.layers.push_back(4);
    Builder out;
    append_clipped(out, src, kRect);
    EXPECT_EQ(out.list.prims.size(), 1u);
    EXPECT_TRUE(out.list.pens.empty());
    EXPECT_TRUE(out.list.layers.empty());
}

// An L: the square 0..10 without its upper right 6 x 6 corner.
clip::PolyClip ell() {
    // The notch is the part with both x and y above 4. It lies inside the bounding box 0 to 10 but
    // outside the shape, which is what tells a polygon test from a box test.
    const std::vector<Vec2> outline = {{0.0, 0.0}, {10.0, 0.0}, {10.0, 4.0},
                                       {4.0, 4.0}, {4.0, 10.0}, {0.0, 10.0}};
    return *clip::PolyClip::make(outline);
}

TEST(AppendClipped, PolygonRegion) {
    const clip::PolyClip poly = ell();
    // The region is built from the polygon's address, so poly is declared first and outlives it.
    const ClipRegion region{&poly};

    // An infinite line through the notch keeps only the part over the L.
    Builder line;
    // The line at y = 7 runs towards smaller x and is over the L only from x = 4 to x = 0. The
    // checks below take the smaller and larger x, so either order of the two ends passes.
    append_clipped(line, one_prim(kXLine, {{50.0, 7.0}, {-1.0, 0.0}}), region);
    ASSERT_EQ(line.list.prims.size(), 1u);
    const auto seg = verts(line.list, line.list.prims[0]);
    ASSERT_EQ(seg.size(), 2u);
    EXPECT_NEAR(std::min(seg[0].x, seg[1].x), 0.0, 1e-9);
    EXPECT_NEAR(std::max(seg[0].x, seg[1].x), 4.0, 1e-9);

    // Points go by the polygon, not by its bounding box.
    Builder pts;
    append_clipped(pts, one_prim(kPoint, {{7.0, 7.0}}), region); // in the notch
    append_clipped(pts, one_prim(kPoint, {{2.0, 2.0}}), region);
    ASSERT_EQ(pts.list.prims.size(), 1u);
    EXPECT_EQ(pts.list.points, (std::vector<Vec2>{{2.0, 2.0}}));

    // A polyline across the notch comes out in two pieces.
    Builder pl;
    // The path leaves the L at (4, 8), passes through the notch corner (8, 8) and enters again at
    // (8, 4), which leaves one piece on each arm.
    append_clipped(pl, one_prim(kPolyline, {{2.0, 2.0}, {2.0, 8.0}, {8.0, 8.0}, {8.0, 2.0}}),
                   region);
    EXPECT_EQ(pl.list.prims.size(), 2u);
}

// Glyph records ride through the clip in the handle field and are linked to
// their clipped primitive when it is still the same triangles.
TEST(ViewportGlyphs, RelinkedWhenUnchangedCutOtherwise) {
    // Before the clip, the glyph primitives carry this layer index in their handle field. It must
    // end up in the layers rows, with the handles back at 0.
    const std::uint64_t layer = 2;
    DisplayList local;
    const std::vector<std::vector<Vec2>> glyphs = {
        {{1.0, 1.0}, {2.0, 1.0}, {1.0, 2.0}},    // inside
        {{9.0, 1.0}, {11.0, 1.0}, {9.0, 2.0}},   // crosses the right edge
        {{20.0, 1.0}, {21.0, 1.0}, {20.0, 2.0}}, // outside
    };
    for (const auto& g : glyphs) {
        DPrim p;
        p.kind = kTris;
        p.handle = layer;
        // Taken before the vertices are inserted, so it is the index of this glyph's first vertex
        // in the shared tris array.
        p.first = static_cast<std::uint32_t>(local.tris.size());
        p.count = 3;
        local.tris.insert(local.tris.end(), g.begin(), g.end());
        PlotText t;
        t.bounds = Bounds2::from_points(g);
        t.prim = static_cast<std::uint32_t>(local.prims.size());
        t.vertices = 3;
        // Numbering the characters by primitive gives A, B and C, so the checks can tell which
        // record is which after the move.
        t.ch = U'A' + static_cast<char32_t>(local.prims.size());
        local.prims.push_back(p);
        local.texts.push_back(t);
    }
    PlotText stale;
    stale.prim = PlotText::kCut; // already cut: not handed on
    local.texts.push_back(stale);

    // The layout list already holds the viewport's frame and one glyph record.
    Builder layout;
    layout.plot = true;
    DPrim frame;
    frame.handle = 0x99;
    layout.list.prims.push_back(frame);
    // One layers row per primitive: the frame needs its own, or the rows added for the glyphs
    // would be shifted by one.
    layout.list.layers.push_back(0);
    PlotText own;
    own.ch = U'z';
    own.prim = 0;
    layout.list.texts.push_back(own);
    // Marks where this viewport's records will start. finish_plotted gets it so that records
    // already in the layout, here the one for z, keep their links.
    const std::size_t before = layout.list.texts.size();

    // The order matters: take_glyphs moves the records out while they still match the local
    // primitives, the clip then drops or cuts primitives and so changes their indices, and
    // finish_plotted links the records to the new positions.
    detail::take_glyphs(local, layout.list);
    EXPECT_TRUE(local.texts.empty());
    append_clipped(layout, local, kRect);
    detail::finish_plotted(layout.list, before);

    const DisplayList& l = layout.list;
    ASSERT_EQ(l.prims.size(), 3u); // frame, glyph A, what is left of glyph B
    EXPECT_EQ(l.layers, (std::vector<std::uint32_t>{0, layer, layer}));
    EXPECT_EQ(l.prims[0].handle, 0x99u);
    EXPECT_EQ(l.prims[1].handle, 0u);
    EXPECT_EQ(l.prims[2].handle, 0u);
    // One record of the layout's own plus three taken over; the stale one is gone. Glyph B still
    // has a primitive, but its triangle was cut at x = 10, so its record is marked kCut just like
    // that of C, which has none.
    ASSERT_EQ(l.texts.size(), 4u);
    EXPECT_EQ(l.texts[0].prim, 0u); // the layout's own record is left alone
    EXPECT_EQ(l.texts[1].ch, U'A');
    EXPECT_EQ(l.texts[1].prim, 1u);
    EXPECT_EQ(l.texts[2].ch, U'B');
    EXPECT_EQ(l.texts[2].prim, PlotText::kCut);
    EXPECT_EQ(l.texts[3].ch, U'C'); // clipped away entirely
    EXPECT_EQ(l.texts[3].prim, PlotText::kCut);
}

// Returns a drawing with a single entity and writes that entity's handle to h, which must not be
// null.
Drawing with_boundary(Space space, EntityKind kind, zendral_model::Handle* h) {
    Drawing d = Drawing::bare();
    *h = d.add(space, Common{}, std::move(kind)).value();
    return d;
}

// Makes the square 0 to 10 with straight sides. Only the closed flag varies, so the open and
// closed cases differ in nothing else.
EntityKind square_pline(bool closed) {
    zendral_model::LwPolyline pl;
    for (Vec2 p : {Vec2{0, 0}, Vec2{10, 0}, Vec2{10, 10}, Vec2{0, 10}})
        pl.vertices.push_back(PolyVertex::make(p));
    pl.closed = closed;
    return EntityKind{pl};
}

TEST(ViewportClip, FindsItsBoundaryInModelSpaceOrALayout) {
    const zendral_model::Handle vp_handle{0x500};
    // A clip handle does not say which space its entity is in, so the lookup has to find it in
    // model space as well as in a named layout.
    for (const Space& space : {Space::model(), Space::paper("Layout2")}) {
        zendral_model::Handle h;
        const Drawing d = with_boundary(space, square_pline(true), &h);
        zendral_model::Viewport vp;
        vp.clip = h;
        const auto poly = viewport_clip(d, vp_handle, vp);
        ASSERT_TRUE(poly) << space.debug();
        EXPECT_EQ(poly->bounds, (Bounds2{{0.0, 0.0}, {10.0, 10.0}}));
        EXPECT_TRUE(poly->contains(5.0, 5.0));
    }
}

TEST(ViewportClip, NoneWithoutAUsableBoundary) {
    zendral_model::Handle h;
    const Drawing closed = with_boundary(Space::model(), square_pline(true), &h);
    zendral_model::Handle open_h;
    const Drawing open = with_boundary(Space::model(), square_pline(false), &open_h);

    // A viewport whose clip was never set has no boundary, even though the drawing holds a usable
    // one.
    zendral_model::Viewport unclipped;
    EXPECT_FALSE(viewport_clip(closed, zendral_model::Handle{0x500}, unclipped));

    // The handle h belongs to a closed square that would serve well as a boundary. It is refused
    // only because it equals the viewport's own handle, which is why viewport_clip takes that
    // handle.
    zendral_model::Viewport self;
    self.clip = h; // the viewport naming itself
    EXPECT_FALSE(viewport_clip(closed, h, self));

    zendral_model::Viewport missing;
    missing.clip = zendral_model::Handle{0xDEAD};
    EXPECT_FALSE(viewport_clip(closed, zendral_model::Handle{0x500}, missing));

    zendral_model::Viewport by_open;
    by_open.clip = open_h;
    EXPECT_FALSE(viewport_clip(open, zendral_model::Handle{0x500}, by_open));
}

// --- Contents of one viewport ---

EntityKind line(Vec2 a, Vec2 b) {
    return EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}};
}

// 40 x 40 paper units at (100, 100) showing model space around (50, 50), 20
// model units high: scale 2.
zendral_model::Viewport scale_two() {
    zendral_model::Viewport vp;
    vp.center = {100.0, 100.0, 0.0};
    vp.width = 40.0;
    vp.height = 40.0;
    vp.viewCenter = {50.0, 50.0};
    // The scale is height over viewHeight, 40 / 20 = 2, and a model point lands at center + (point
    // - viewCenter) * 2. The view therefore spans 40 to 60 in both model axes.
    vp.viewHeight = 20.0;
    // An id of 1 would mark the paper viewport, for which viewport_content draws nothing.
    vp.id = 2;
    return vp;
}

// Exactly the area scale_two covers on the paper: its centre at 100 plus and minus half of 40.
const Bounds2 kPaperRect{{80.0, 80.0}, {120.0, 120.0}};

// Worked through: x = 45 gives 100 + (45 - 50) * 2 = 90, and y = 52 gives 100 + (52 - 50) * 2 =
// 104. The handle must be 0, so viewport contents do not carry the handle of their model entity.
TEST(Contents, MapsModelSpaceIntoTheViewport) {
    Drawing d = Drawing::bare();
    d.add(Space::model(), Common{}, line({45.0, 50.0}, {55.0, 52.0})).value();
    Builder out;
    contents(out, d, scale_two(), kPaperRect, kPaperRect);
    ASSERT_EQ(out.list.prims.size(), 1u);
    EXPECT_EQ(out.list.prims[0].handle, 0u);
    EXPECT_EQ(out.list.points, (std::vector<Vec2>{{90.0, 100.0}, {110.0, 104.0}}));
}

// Every case starts from a viewport that draws one line and changes one aspect of it, so a count
// of 0 comes from that change alone. The budget cases fix the limit: one below kInsertBudget still
// draws, reaching it does not.
TEST(Contents, NothingInsideWhenTheViewCannotBeDrawn) {
    struct Case {
        const char* name;
        void (*change)(zendral_model::Viewport&, Builder&);
        std::size_t drawn;
    };
    const Case cases[] = {
        {"as it is", [](zendral_model::Viewport&, Builder&) {}, 1},
        {"budget nearly spent",
         [](zendral_model::Viewport&, Builder& b) { b.list.inserts = kInsertBudget - 1; }, 1},
        {"budget spent", [](zendral_model::Viewport&, Builder& b) { b.list.inserts = kInsertBudget; },
         0},
        {"off", [](zendral_model::Viewport& v, Builder&) { v.on = false; }, 0},
        {"view height 0", [](zendral_model::Viewport& v, Builder&) { v.viewHeight = 0.0; }, 0},
        {"view height NaN",
         [](zendral_model::Viewport& v, Builder&) {
             v.viewHeight = std::numeric_limits<double>::quiet_NaN();
         },
         0},
        {"negative width", [](zendral_model::Viewport& v, Builder&) { v.width = -40.0; }, 0},
        {"infinite height", [](zendral_model::Viewport& v, Builder&) { v.height = kInf; }, 0},
        {"centre not finite", [](zendral_model::Viewport& v, Builder&) { v.center.x = kInf; }, 0},
        {"view centre not finite",
         [](zendral_model::Viewport& v, Builder&) { v.viewCenter.y = kInf; }, 0},
        {"scale underflows",
         [](zendral_model::Viewport& v, Builder&) {
             // Both heights are positive and finite, so checking them one by one is not enough.
             // Their quotient, 1e-600, is too small for a double and becomes 0, and a scale of 0
             // has to be refused too.
             v.height = 1e-300;
             v.viewHeight = 1e300;
         },
         0},
    };
    Drawing d = Drawing::bare();
    d.add(Space::model(), Common{}, line({45.0, 50.0}, {55.0, 50.0})).value();
    for (const Case& c : cases) {
        zendral_model::Viewport vp = scale_two();
        Builder out;
        c.change(vp, out);
        // Read after the change, since the budget cases preset the counter. A plain line costs no
        // insert work, so the counter must stay as it was whether or not anything is drawn.
        const std::uint64_t spent = out.list.inserts;
        contents(out, d, vp, kPaperRect, kPaperRect);
        EXPECT_EQ(out.list.prims.size(), c.drawn) << c.name;
        EXPECT_EQ(out.list.inserts, spent) << c.name;
    }
}

TEST(Contents, ViewportFrozenLayersAndColourOverrides) {
    Drawing d = Drawing::bare();
    Common on_a, on_b;
    on_a.layer = "A";
    on_b.layer = "B";
    d.add(Space::model(), on_a, line({45.0, 50.0}, {55.0, 50.0})).value();
    d.add(Space::model(), on_b, line({45.0, 51.0}, {55.0, 51.0})).value();
    zendral_model::Viewport vp = scale_two();
    // Lower case here against upper case on the entities: layer names have to match regardless of
    // case, for freezing and for colour overrides alike.
    vp.frozenLayers = {"a"};
    vp.layerColors = {{"b", zendral_model::Color::Index{1}}};

    Builder out;
    contents(out, d, vp, kPaperRect, kPaperRect);
    ASSERT_EQ(out.list.prims.size(), 1u);
    // y = 51 maps to 100 + (51 - 50) * 2 = 102, which shows that the line on the frozen layer A is
    // the one left out.
    EXPECT_EQ(out.list.points[0].y, 102.0); // the line on B
    EXPECT_EQ(out.list.prims[0].rgb, (std::array<std::uint8_t, 3>{255, 0, 0}));
    // A fixed colour from the override must also clear fg.
    EXPECT_FALSE(out.list.prims[0].fg);
}

// The length on the paper of the first dash of a dashed model line seen at
// scale `s`.
double first_dash(bool psltscale, double s) {
    Drawing d = Drawing::bare();
    d.header.set("PSLTSCALE", zendral_model::HVal::Int{psltscale ? 1 : 0});
    d.linetypes.push_back(zendral_model::Linetype::simple("DASHED", "", {0.5, -0.25}));
    Common dashed;
    dashed.linetype = "DASHED";
    d.add(Space::model(), dashed, line({46.0, 50.0}, {54.0, 50.0})).value();
    zendral_model::Viewport vp = scale_two();
    // Changes the scale through the view height alone. At s = 4 it is 40 / 4 = 10, so the view
    // still spans 45 to 55 and the line from 46 to 54 is not cut, which would falsify the first
    // dash.
    vp.viewHeight = vp.height / s;
    Builder out;
    contents(out, d, vp, kPaperRect, kPaperRect);
    // Each dash is its own primitive, so fewer than two means no pattern was applied. The 0
    // returned then matches none of the expected lengths.
    if (out.list.prims.size() < 2) return 0.0;
    const DPrim& p = out.list.prims[0];
    return out.list.points[p.first].dist(out.list.points[p.first + p.count - 1]);
}

TEST(Contents, PaperLinetypeScaling) {
    // Measured on the paper: the same dashes at every scale.
    EXPECT_NEAR(first_dash(true, 1.0), 0.5, 1e-9);
    // To stay 0.5 long on the paper at scale 4, a dash has to be 0.125 long in the model.
    EXPECT_NEAR(first_dash(true, 4.0), 0.5, 1e-9);
    // Measured in the model: the dashes grow with the view.
    EXPECT_NEAR(first_dash(false, 1.0), 0.5, 1e-9);
    // Here the dash keeps its 0.5 model units, and the view enlarges it to 0.5 * 4 = 2.
    EXPECT_NEAR(first_dash(false, 4.0), 2.0, 1e-9);
}

TEST(Contents, EntitiesOutsideTheViewAreNotDrawnAtAll) {
    // Culled block references spend no block-expansion work; one just inside
    // the margin around the view does.
    struct Case {
        Vec2 at;
        std::uint64_t spent;
    };
    const Case cases[] = {
        {{50.0, 50.0}, 2},   // in the middle of the view (40 to 60)
        {{60.5, 50.0}, 2},   // beyond its edge, within the margin of 1
        {{61.0, 50.0}, 2},   // touching the margin
        {{61.5, 50.0}, 0},   // beyond the margin
        {{50.0, -500.0}, 0}, // far away
    };
    for (const Case& c : cases) {
        Drawing d = Drawing::bare();
        auto blk = std::make_shared<zendral_model::Block>(zendral_model::Block::make("B"));
        // The block's line starts at the origin and runs to larger x, so the left end of each
        // reference lies exactly at the case's x. At 61.0 it only touches the margin and still
        // counts as near.
        blk->entities.push(zendral_model::Entity{Handle{0x10}, {}, line({0, 0}, {0.5, 0})});
        d.blocks["B"] = std::move(blk);
        zendral_model::Insert ins;
        ins.block = "B";
        ins.insert = {c.at.x, c.at.y, 0.0};
        d.add(Space::model(), Common{}, EntityKind{ins}).value();
        Builder out;
        contents(out, d, scale_two(), kPaperRect, kPaperRect);
        // The insert counter is compared rather than the primitives, because at 60.5 the reference
        // is expanded and then clipped away: its line starts at x = 121 on the paper, beyond 120.
        EXPECT_EQ(out.list.inserts, c.spent) << c.at.x << "," << c.at.y;
    }
}

// Both base points lie far outside the view, so culling by position would lose lines that do cross
// it. The ray at y = 50 and the line at x = 50 span the full width and height, and together their
// bounds fill kPaperRect.
TEST(Contents, InfiniteLinesAreNeverCulled) {
    Drawing d = Drawing::bare();
    zendral_model::Ray ray;
    ray.base = {1000.0, 50.0, 0.0};
    ray.dir = {-1.0, 0.0, 0.0};
    d.add(Space::model(), Common{}, EntityKind{ray}).value();
    zendral_model::XLine xl;
    xl.base = {50.0, -1000.0, 0.0};
    xl.dir = {0.0, 1.0, 0.0};
    d.add(Space::model(), Common{}, EntityKind{xl}).value();
    Builder out;
    contents(out, d, scale_two(), kPaperRect, kPaperRect);
    ASSERT_EQ(out.list.prims.size(), 2u);
    EXPECT_EQ(out.list.bounds, kPaperRect);
}

TEST(Contents, OneBuilderOverTwoDrawingsMeasuresEach) {
    // Model space is measured once per build; a builder that draws a
    // viewport of another drawing measures that drawing's model space.
    Drawing a = Drawing::bare();
    a.add(Space::model(), Common{}, line({45.0, 50.0}, {55.0, 52.0})).value();
    Drawing b = Drawing::bare();
    b.add(Space::model(), Common{}, line({50.0, 45.0}, {50.0, 55.0})).value();
    // This line is far outside the view and adds no primitive, but it gives b another extent and
    // entity count than a, so measurements kept from a would not fit.
    b.add(Space::model(), Common{}, line({500.0, 500.0}, {510.0, 500.0})).value();
    Builder out;
    contents(out, a, scale_two(), kPaperRect, kPaperRect);
    contents(out, b, scale_two(), kPaperRect, kPaperRect);
    ASSERT_EQ(out.list.prims.size(), 2u);
    EXPECT_EQ(out.list.points,
              (std::vector<Vec2>{{90.0, 100.0}, {110.0, 104.0}, {100.0, 90.0}, {100.0, 110.0}}));
}

TEST(Contents, LargeModelSpaceInParallelMatchesTheSequentialDrawing) {
    // Plotting keeps the drawing on one thread; on layer 0 it tags every
    // primitive with layer index 0, the handle viewport contents have anyway.
    Drawing d = Drawing::bare();
    // The entities start at x from 30 to 69 and y from 30 to 64, while the view covers 40 to 60.
    // The set thus mixes entities that are fully visible, cut at the border and culled.
    for (int i = 0; i < 700; ++i) {
        const double x = 30.0 + (i % 40);
        const double y = 30.0 + (i / 40) * 2.0;
        if (i % 3 == 0) {
            d.add(Space::model(), Common{}, EntityKind{zendral_model::Circle{{x, y, 0}, 1.5}})
                .value();
        } else {
            d.add(Space::model(), Common{}, line({x, y}, {x + 3.0, y + 1.0})).value();
        }
    }
    Builder par;
    contents(par, d, scale_two(), kPaperRect, kPaperRect);
    Builder seq;
    seq.plot = true;
    contents(seq, d, scale_two(), kPaperRect, kPaperRect);

    // Guards against a comparison of two empty or tiny lists, which would pass without showing
    // anything.
    ASSERT_GT(par.list.prims.size(), 100u);
    ASSERT_EQ(par.list.prims.size(), seq.list.prims.size());
    // Compared index by index, so work split over threads must be joined again in the order of the
    // drawing; the same primitives in another order would fail.
    for (std::size_t i = 0; i < par.list.prims.size(); ++i)
        ASSERT_EQ(par.list.prims[i], seq.list.prims[i]) << i;
    EXPECT_EQ(par.list.points, seq.list.points);
    EXPECT_EQ(par.list.bounds, seq.list.bounds);
    EXPECT_EQ(par.list.inserts, seq.list.inserts);
}

TEST(ViewportContent, OnlyAViewportThatShowsSomething) {
    struct Case {
        const char* name;
        std::size_t drawn;
    };
    const Case cases[] = {
        {"as it is", 1},
        {"paper viewport", 0},
        {"off", 0},
        {"hidden", 0},
        {"frozen layer", 0},
        {"layer off", 1},
        {"not a viewport", 0},
        {"other layout", 0},
        {"empty rectangle", 0},
        {"infinite rectangle", 0},
    };
    // The name selects the set-up through the string comparisons below. A new case needs a
    // matching branch, otherwise it runs as the unchanged viewport.
    for (const Case& c : cases) {
        const std::string name = c.name;
        Drawing d = Drawing::bare();
        d.add(Space::model(), Common{}, line({45.0, 50.0}, {55.0, 50.0})).value();
        zendral_model::Viewport vp = scale_two();
        if (name == "paper viewport") vp.id = 1;
        if (name == "off") vp.on = false;
        Common common;
        if (name == "frozen layer" || name == "layer off") {
            zendral_model::Layer layer = zendral_model::Layer::make("Frames");
            // The two layer states differ in effect: a frozen layer suppresses the contents, while
            // a layer that is merely off still lets them through, so that case expects 1.
            layer.frozen = name == "frozen layer";
            layer.on = name != "layer off";
            d.layers.push_back(layer);
            common.layer = "Frames";
        }
        const EntityKind kind =
            name == "not a viewport" ? line({0, 0}, {1, 1}) : EntityKind{zendral_model::Boxed(vp)};
        const Handle h = d.add(Space::paper("Layout1"), common, kind).value();
        if (name == "hidden") d.hidden.insert(h);
        Bounds2 rect = kPaperRect;
        if (name == "empty rectangle") rect = Bounds2::empty();
        if (name == "infinite rectangle") rect.max.x = kInf;
        // The viewport is always added to Layout1. Asking for it under Layout2 must give nothing,
        // although its handle exists in the drawing.
        const Space space = Space::paper(name == "other layout" ? "Layout2" : "Layout1");

        const DisplayList l = viewport_content(d, space, h, rect, {});
        EXPECT_EQ(l.prims.size(), c.drawn) << c.name;
        EXPECT_FALSE(l.sheet) << c.name;
    }
}

} // namespace
