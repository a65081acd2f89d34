#include "zendral_render/viewport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "zendral_doc/drawing.hpp"
#include "zendral_render/detail/space_build.hpp"

namespace {

using namespace zendral_render;
using zendral_doc::Common;
using zendral_doc::Drawing;
using zendral_doc::EntityKind;
using zendral_doc::Space;
using zendral_geom::PolyVertex;

constexpr double kInf = std::numeric_limits<double>::infinity();

// A source list holding one primitive of the given kind over the vertices.
DisplayList one_prim(std::uint8_t kind, std::vector<Vec2> v) {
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

std::vector<Vec2> verts(const DisplayList& l, const DPrim& p) {
    const auto& v = p.kind == kTris || p.kind == kMask ? l.tris : l.points;
    return {v.begin() + p.first, v.begin() + p.first + p.count};
}

// Everything but the vertex range is copied from the source primitive.
void expect_same_pen(const DPrim& got, const DPrim& src) {
    EXPECT_EQ(got.handle, src.handle);
    EXPECT_EQ(got.width, src.width);
    EXPECT_EQ(got.rgb, src.rgb);
    EXPECT_EQ(got.transparency, src.transparency);
    EXPECT_EQ(got.fg, src.fg);
}

const Bounds2 kRect{{0.0, 0.0}, {10.0, 10.0}};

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
    EXPECT_EQ(out.list.bounds, (Bounds2{{2.0, 5.0}, {10.0, 7.0}}));
}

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
    append_clipped(cut, one_prim(kTris, {{5.0, 1.0}, {15.0, 1.0}, {5.0, 9.0}}), kRect);
    ASSERT_EQ(cut.list.prims.size(), 1u);
    EXPECT_EQ(cut.list.prims[0].kind, kTris);
    for (Vec2 v : cut.list.tris) EXPECT_LE(v.x, 10.0 + 1e-12);

    // Wholly outside, or a vertex range beyond the list: nothing.
    Builder none;
    append_clipped(none, one_prim(kTris, {{20.0, 1.0}, {25.0, 1.0}, {20.0, 9.0}}), kRect);
    DisplayList broken = one_prim(kPolyline, {{1.0, 1.0}, {2.0, 2.0}});
    broken.prims[0].first = 1; // runs one past the end
    append_clipped(none, broken, kRect);
    EXPECT_TRUE(none.list.prims.empty());
    EXPECT_TRUE(none.list.bounds.is_empty());
}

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
    const std::vector<Vec2> outline = {{0.0, 0.0}, {10.0, 0.0}, {10.0, 4.0},
                                       {4.0, 4.0}, {4.0, 10.0}, {0.0, 10.0}};
    return *clip::PolyClip::make(outline);
}

TEST(AppendClipped, PolygonRegion) {
    const clip::PolyClip poly = ell();
    const ClipRegion region{&poly};

    // An infinite line through the notch keeps only the part over the L.
    Builder line;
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
    append_clipped(pl, one_prim(kPolyline, {{2.0, 2.0}, {2.0, 8.0}, {8.0, 8.0}, {8.0, 2.0}}),
                   region);
    EXPECT_EQ(pl.list.prims.size(), 2u);
}

// Glyph records ride through the clip in the handle field and are linked to
// their clipped primitive when it is still the same triangles.
TEST(ViewportGlyphs, RelinkedWhenUnchangedCutOtherwise) {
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
        p.first = static_cast<std::uint32_t>(local.tris.size());
        p.count = 3;
        local.tris.insert(local.tris.end(), g.begin(), g.end());
        PlotText t;
        t.bounds = Bounds2::from_points(g);
        t.prim = static_cast<std::uint32_t>(local.prims.size());
        t.vertices = 3;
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
    layout.list.layers.push_back(0);
    PlotText own;
    own.ch = U'z';
    own.prim = 0;
    layout.list.texts.push_back(own);
    const std::size_t before = layout.list.texts.size();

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
    ASSERT_EQ(l.texts.size(), 4u);
    EXPECT_EQ(l.texts[0].prim, 0u); // the layout's own record is left alone
    EXPECT_EQ(l.texts[1].ch, U'A');
    EXPECT_EQ(l.texts[1].prim, 1u);
    EXPECT_EQ(l.texts[2].ch, U'B');
    EXPECT_EQ(l.texts[2].prim, PlotText::kCut);
    EXPECT_EQ(l.texts[3].ch, U'C'); // clipped away entirely
    EXPECT_EQ(l.texts[3].prim, PlotText::kCut);
}

Drawing with_boundary(Space space, EntityKind kind, zendral_doc::Handle* h) {
    Drawing d = Drawing::bare();
    *h = d.add(space, Common{}, std::move(kind)).value();
    return d;
}

EntityKind square_pline(bool closed) {
    zendral_doc::LwPolyline pl;
    for (Vec2 p : {Vec2{0, 0}, Vec2{10, 0}, Vec2{10, 10}, Vec2{0, 10}})
        pl.vertices.push_back(PolyVertex::make(p));
    pl.closed = closed;
    return EntityKind{pl};
}

TEST(ViewportClip, FindsItsBoundaryInModelSpaceOrALayout) {
    const zendral_doc::Handle vp_handle{0x500};
    for (const Space& space : {Space::model(), Space::paper("Layout2")}) {
        zendral_doc::Handle h;
        const Drawing d = with_boundary(space, square_pline(true), &h);
        zendral_doc::Viewport vp;
        vp.clip = h;
        const auto poly = viewport_clip(d, vp_handle, vp);
        ASSERT_TRUE(poly) << space.debug();
        EXPECT_EQ(poly->bounds, (Bounds2{{0.0, 0.0}, {10.0, 10.0}}));
        EXPECT_TRUE(poly->contains(5.0, 5.0));
    }
}

TEST(ViewportClip, NoneWithoutAUsableBoundary) {
    zendral_doc::Handle h;
    const Drawing closed = with_boundary(Space::model(), square_pline(true), &h);
    zendral_doc::Handle open_h;
    const Drawing open = with_boundary(Space::model(), square_pline(false), &open_h);

    zendral_doc::Viewport unclipped;
    EXPECT_FALSE(viewport_clip(closed, zendral_doc::Handle{0x500}, unclipped));

    zendral_doc::Viewport self;
    self.clip = h; // the viewport naming itself
    EXPECT_FALSE(viewport_clip(closed, h, self));

    zendral_doc::Viewport missing;
    missing.clip = zendral_doc::Handle{0xDEAD};
    EXPECT_FALSE(viewport_clip(closed, zendral_doc::Handle{0x500}, missing));

    zendral_doc::Viewport by_open;
    by_open.clip = open_h;
    EXPECT_FALSE(viewport_clip(open, zendral_doc::Handle{0x500}, by_open));
}

} // namespace
