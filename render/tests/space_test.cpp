#include "zendral_render/space.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/detail/space_build.hpp"
#include "zendral_render/viewport.hpp"

namespace {

using namespace zendral_render;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::HVal;
using zendral_model::Space;
using zendral_geom::PolyVertex;

Handle add(Drawing& d, const Space& space, EntityKind kind, Common common = {}) {
    return d.add(space, std::move(common), std::move(kind)).value();
}

EntityKind line(Vec2 a, Vec2 b) {
    return EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}};
}

EntityKind closed_pline(std::vector<Vec2> pts) {
    zendral_model::LwPolyline pl;
    for (Vec2 p : pts) pl.vertices.push_back(PolyVertex::make(p));
    pl.closed = true;
    return EntityKind{pl};
}

// A small block "B": a line and a circle.
void add_block(Drawing& d) {
    auto blk = std::make_shared<zendral_model::Block>(zendral_model::Block::make("B"));
    blk->entities.push(zendral_model::Entity{Handle{0x10}, {}, line({0, 0}, {1, 0})});
    blk->entities.push(
        zendral_model::Entity{Handle{0x11}, {}, EntityKind{zendral_model::Circle{{0, 0, 0}, 0.5}}});
    d.blocks["B"] = std::move(blk);
}

// Lines, circles, arcs, polylines, points and references to block "B", in a
// repeating pattern, spread over a grid so that every chunk of a parallel
// build differs.
void add_mixed(Drawing& d, std::size_t n) {
    if (!d.blocks.contains("B")) add_block(d);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % 40) * 3.0;
        const double y = static_cast<double>(i / 40) * 3.0;
        Common c;
        c.color = zendral_model::Color::Index{static_cast<std::uint8_t>(1 + i % 200)};
        switch (i % 6) {
        case 0:
            add(d, Space::model(), line({x, y}, {x + 2, y + 1}), c);
            break;
        case 1:
            add(d, Space::model(), EntityKind{zendral_model::Circle{{x, y, 0}, 1.0}}, c);
            break;
        case 2:
            add(d, Space::model(), EntityKind{zendral_model::Arc{{x, y, 0}, 1.0, 0.5, 2.5}}, c);
            break;
        case 3:
            add(d, Space::model(), closed_pline({{x, y}, {x + 2, y}, {x + 1, y + 2}}), c);
            break;
        case 4:
            add(d, Space::model(), EntityKind{zendral_model::Point{{x, y, 0}, 0.0}}, c);
            break;
        default: {
            zendral_model::Insert ins;
            ins.block = "B";
            ins.insert = {x, y, 0};
            ins.rotation = 0.1 * static_cast<double>(i % 7);
            add(d, Space::model(), EntityKind{ins}, c);
            break;
        }
        }
    }
}

void expect_same_list(const DisplayList& a, const DisplayList& b) {
    EXPECT_EQ(a.sheet.has_value(), b.sheet.has_value());
    ASSERT_EQ(a.prims.size(), b.prims.size());
    for (std::size_t i = 0; i < a.prims.size(); ++i)
        ASSERT_EQ(a.prims[i], b.prims[i]) << "primitive " << i;
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.tris, b.tris);
    EXPECT_EQ(a.layers, b.layers);
    EXPECT_EQ(a.texts, b.texts);
    EXPECT_EQ(a.pens, b.pens);
    EXPECT_EQ(a.bounds, b.bounds);
    EXPECT_EQ(a.inserts, b.inserts);
}

std::vector<const zendral_model::Entity*> model_entities(const Drawing& d) {
    std::vector<const zendral_model::Entity*> out;
    for (const auto& e : d.model.iter()) out.push_back(e.get());
    return out;
}

DisplayList one_by_one(const Drawing& d, const Options& o) {
    Builder b(o);
    detail::draw_in_order(b, d, model_entities(d), nullptr, nullptr);
    return std::move(b.list);
}

TEST(BuildSpace, ParallelAndSequentialBuildsAgree) {
    // 40 draws fewer lines than a chunk holds and stays on the calling
    // thread; 511, with its block references, costs more and goes to the
    // workers in small chunks; 512 and more in whole chunks, the last chunk
    // of 1300 a partial one.
    for (std::size_t n : {40u, 511u, 512u, 1300u}) {
        Drawing d = Drawing::bare();
        add_mixed(d, n);
        const Options o;
        const DisplayList built = build_space(d, Space::model(), o, false);
        EXPECT_GE(built.prims.size(), n);
        EXPECT_EQ(built.inserts, n / 6 * 3); // per reference: itself and two entities
        expect_same_list(built, one_by_one(d, o));
    }
}

TEST(BuildSpace, ASmallDrawingOfTextsDrawnSideBySideAgreesWithOneDrawnInOrder) {
    // A few dozen texts and multiline texts among lines: few entities, but
    // each shaped letter by letter, so the build splits them among workers.
    Drawing d = Drawing::bare();
    for (int i = 0; i < 30; ++i) {
        const double y = 3.0 * i;
        add(d, Space::model(), line({0, y}, {40, y}));
        zendral_model::MText m;
        m.insert = {0, y + 1.0, 0};
        m.height = 1.0;
        m.width = 30.0;
        m.contents = "Wall " + std::to_string(i) + "\\Pconcrete, level " + std::to_string(i % 4);
        add(d, Space::model(), EntityKind{m});
        zendral_model::Text t;
        t.insert = {32, y, 0};
        t.height = 0.8;
        t.value = "Grid " + std::to_string(i);
        add(d, Space::model(), EntityKind{t});
    }
    const Options o;
    const DisplayList built = build_space(d, Space::model(), o, false);
    // Every letter is strokes of its own: far more primitives than entities.
    ASSERT_GT(built.prims.size(), 10 * d.model.size());
    expect_same_list(built, one_by_one(d, o));
}

TEST(BuildSpace, ChunkedDrawingMatchesInOrderDrawingFieldByField) {
    Drawing d = Drawing::bare();
    add_mixed(d, 1000);
    Options o;
    o.tolerance = 0.01;
    const auto es = model_entities(d);
    Builder seq(o);
    detail::draw_in_order(seq, d, es, nullptr, nullptr);
    Builder par(o);
    detail::draw_in_chunks(par, d, es, nullptr, nullptr, kChunk);
    expect_same_list(par.list, seq.list);
    // Handles follow the store order.
    EXPECT_EQ(par.list.prims.front().handle, es.front()->handle.value);
    EXPECT_EQ(par.list.prims.back().handle, es.back()->handle.value);
}

TEST(BuildSpace, PlottingForcesTheSequentialBuild) {
    // Parallel workers never plot, so a plotted list with a layer row for
    // every primitive shows the build stayed sequential.
    Drawing d = Drawing::bare();
    add_mixed(d, 600);
    const DisplayList l = build_space(d, Space::model(), Options{}, true);
    ASSERT_FALSE(l.prims.empty());
    EXPECT_EQ(l.layers.size(), l.prims.size());
    EXPECT_TRUE(std::all_of(l.layers.begin(), l.layers.end(), [](auto i) { return i == 0; }));
}

// Every style paints in one colour and asks for round line ends.
std::shared_ptr<const zendral_model::PlotStyleTable> one_pen(zendral_color::Rgb colour) {
    return std::make_shared<const zendral_model::PlotStyleTable>(
        zendral_model::PlotStyleTable::color_dependent("one.ctb", "", [&](zendral_model::PlotStyle& s) {
            s.color = colour;
            s.end = zendral_model::EndStyle::round;
        }));
}

TEST(BuildSpace, PlotStylesForceTheSequentialBuildAndModelSpaceKeepsItsPenRows) {
    // Parallel workers draw without plot styles: one primitive in the
    // entities' own colours would show the build went parallel.
    Drawing d = Drawing::bare();
    add_mixed(d, 600);
    Options o;
    o.plot_styles = one_pen({1, 2, 3});
    const DisplayList l = build_space(d, Space::model(), o, false);
    ASSERT_GT(l.prims.size(), 600u);
    for (std::size_t i = 0; i < l.prims.size(); ++i) {
        ASSERT_EQ(l.prims[i].rgb, (std::array<std::uint8_t, 3>{1, 2, 3})) << i;
        ASSERT_FALSE(l.prims[i].fg) << i;
    }
    EXPECT_FALSE(l.pens.empty()); // applied by whoever plots model space
}

TEST(BuildSpace, CancelledBuildIsEmpty) {
    Drawing d = Drawing::bare();
    add_mixed(d, 600);
    Options o;
    o.cancel = std::make_shared<std::atomic<bool>>(true);
    EXPECT_TRUE(build_space(d, Space::model(), o, false).prims.empty());
}

// --- Layouts and their viewports ---

// A viewport of 40 x 40 paper units at `center` showing model space around
// (50, 50) at scale 1: 40 model units high.
zendral_model::Viewport view_at(Vec2 center, std::uint32_t id = 2) {
    zendral_model::Viewport vp;
    vp.center = {center.x, center.y, 0.0};
    vp.width = 40.0;
    vp.height = 40.0;
    vp.viewCenter = {50.0, 50.0};
    vp.viewHeight = 40.0;
    vp.id = id;
    return vp;
}

Handle add_viewport(Drawing& d, const zendral_model::Viewport& vp, Common c = {}) {
    return add(d, Space::paper("Layout1"), EntityKind{zendral_model::Boxed(vp)}, std::move(c));
}

// Model space: one horizontal line through the middle of the view.
Drawing with_model_line() {
    Drawing d = Drawing::bare();
    add(d, Space::model(), line({40.0, 50.0}, {60.0, 50.0}));
    return d;
}

std::size_t count_handle(const DisplayList& l, std::uint64_t h) {
    return static_cast<std::size_t>(std::count_if(l.prims.begin(), l.prims.end(),
                                                  [&](const DPrim& p) { return p.handle == h; }));
}

DisplayList layout1(const Drawing& d, const Options& o = {}, bool plotting = false) {
    return build_space(d, Space::paper("Layout1"), o, plotting);
}

TEST(BuildLayout, UnclippedViewportDrawsFrameThenContents) {
    Drawing d = with_model_line();
    const Handle vp = add_viewport(d, view_at({100.0, 100.0}));
    const DisplayList l = layout1(d);

    ASSERT_TRUE(l.sheet);
    ASSERT_EQ(l.prims.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(l.prims[i].handle, vp.value) << i;
    // The model line, mapped to the paper and tagged with no entity.
    const DPrim& c = l.prims[4];
    EXPECT_EQ(c.handle, 0u);
    EXPECT_EQ(c.kind, kPolyline);
    ASSERT_EQ(c.count, 2u);
    EXPECT_EQ(l.points[c.first], (Vec2{90.0, 100.0}));
    EXPECT_EQ(l.points[c.first + 1], (Vec2{110.0, 100.0}));
}

TEST(BuildLayout, ViewportsThatShowNothingOrOnlyPartOfThemselves) {
    struct Case {
        const char* name;
        std::size_t frame, inside;
    };
    const Case cases[] = {
        {"paper viewport", 0, 0}, {"switched off", 0, 0}, {"hidden", 0, 0},
        {"frozen layer", 0, 0},   {"layer off", 0, 1},    {"skipped", 4, 0},
        {"no view height", 4, 0}, {"plain", 4, 1},
    };
    for (const Case& c : cases) {
        Drawing d = with_model_line();
        zendral_model::Viewport vp = view_at({100.0, 100.0});
        Common common;
        const std::string name = c.name;
        if (name == "paper viewport") vp.id = 1;
        if (name == "switched off") vp.on = false;
        if (name == "no view height") vp.viewHeight = 0.0;
        if (name == "frozen layer" || name == "layer off") {
            zendral_model::Layer layer = zendral_model::Layer::make("Frames");
            layer.frozen = name == "frozen layer";
            layer.on = name != "layer off";
            d.layers.push_back(layer);
            common.layer = "Frames";
        }
        const Handle h = add_viewport(d, vp, common);
        if (name == "hidden") d.hidden.insert(h);
        Options o;
        if (name == "skipped") o.skip_viewport = h;

        const DisplayList l = layout1(d, o);
        EXPECT_EQ(count_handle(l, h.value), c.frame) << c.name;
        EXPECT_EQ(count_handle(l, 0), c.inside) << c.name;
    }
}

TEST(BuildLayout, ViewportsAfterThe256thAreIgnored) {
    Drawing d = with_model_line();
    std::vector<Handle> vps;
    // The layout's own paper viewport counts towards the limit too.
    vps.push_back(add_viewport(d, view_at({0.0, 0.0}, 1)));
    for (std::uint32_t i = 0; i < 256; ++i)
        vps.push_back(add_viewport(d, view_at({50.0 * i, 0.0}, 2 + i)));
    const DisplayList l = layout1(d);
    EXPECT_EQ(count_handle(l, vps[255].value), 4u);
    EXPECT_EQ(count_handle(l, vps[256].value), 0u);
    EXPECT_EQ(count_handle(l, 0), 255u); // contents of viewports 2 to 256
}

TEST(BuildLayout, ClippedViewportDrawsNoFrameAndKeepsContentsInsideItsBoundary) {
    Drawing d = with_model_line();
    // A triangle on the paper; the model line crosses it at y = 100.
    const Handle boundary = add(d, Space::paper("Layout1"),
                                closed_pline({{95.0, 90.0}, {105.0, 90.0}, {100.0, 110.0}}));
    zendral_model::Viewport vp = view_at({100.0, 100.0});
    vp.clip = boundary;
    const Handle h = add_viewport(d, vp);
    const DisplayList l = layout1(d);

    EXPECT_EQ(count_handle(l, h.value), 0u);
    EXPECT_GE(count_handle(l, boundary.value), 1u); // drawn like any entity
    ASSERT_EQ(count_handle(l, 0), 1u);
    const DPrim& c = l.prims.back();
    ASSERT_EQ(c.count, 2u);
    const double x0 = std::min(l.points[c.first].x, l.points[c.first + 1].x);
    const double x1 = std::max(l.points[c.first].x, l.points[c.first + 1].x);
    EXPECT_NEAR(x0, 97.5, 1e-9);
    EXPECT_NEAR(x1, 102.5, 1e-9);
}

TEST(BuildLayout, PlottedLayoutKeepsLayersAndClearsHandlesInsideViewports) {
    Drawing d = Drawing::bare();
    d.layers.push_back(zendral_model::Layer::make("Walls"));
    const std::uint32_t walls = static_cast<std::uint32_t>(d.layers.size() - 1);
    Common on_walls;
    on_walls.layer = "Walls";
    add(d, Space::model(), line({40.0, 50.0}, {60.0, 50.0}), on_walls);
    add(d, Space::model(), line({50.0, 40.0}, {50.0, 60.0}));
    // A polyline that leaves the view and comes back: two pieces inside.
    add(d, Space::model(),
        EntityKind{
            zendral_model::LwPolyline{{PolyVertex::make({45, 45}), PolyVertex::make({90, 45}),
                                     PolyVertex::make({90, 55}), PolyVertex::make({45, 55})}}},
        on_walls);
    const Handle a = add_viewport(d, view_at({100.0, 100.0}));
    const Handle b = add_viewport(d, view_at({200.0, 100.0}));
    const Handle note = add(d, Space::paper("Layout1"), line({0, 0}, {10, 0}), on_walls);

    const DisplayList l = layout1(d, {}, true);
    ASSERT_EQ(l.layers.size(), l.prims.size());
    std::size_t inside = 0;
    for (std::size_t i = 0; i < l.prims.size(); ++i) {
        const std::uint64_t h = l.prims[i].handle;
        EXPECT_TRUE(h == 0 || h == a.value || h == b.value || h == note.value) << i;
        if (h == 0) ++inside;
        if (h == note.value) {
            EXPECT_EQ(l.layers[i], walls);
        }
    }
    EXPECT_EQ(inside, 2u * 4u); // per viewport: two lines, two polyline pieces
    // Contents of the first viewport: walls line, layer 0 line, two walls pieces.
    std::vector<std::uint32_t> first;
    for (std::size_t i = 0; i < l.prims.size() && first.size() < 4; ++i)
        if (l.prims[i].handle == 0) first.push_back(l.layers[i]);
    EXPECT_EQ(first, (std::vector<std::uint32_t>{walls, 0, walls, walls}));
}

TEST(BuildLayout, ViewportsAfterTheBudgetIsSpentShowOnlyTheirFrames) {
    Drawing d = with_model_line();
    // Two million instances of an empty block spend the whole budget.
    d.blocks["E"] = std::make_shared<zendral_model::Block>(zendral_model::Block::make("E"));
    zendral_model::Insert big;
    big.block = "E";
    big.insert = {50.0, 50.0, 0.0};
    big.cols = 2000;
    big.rows = 1000;
    add(d, Space::model(), EntityKind{big});
    const Handle first = add_viewport(d, view_at({100.0, 100.0}));
    const Handle second = add_viewport(d, view_at({200.0, 100.0}));

    const DisplayList l = layout1(d);
    EXPECT_GE(l.inserts, kInsertBudget);
    EXPECT_EQ(count_handle(l, first.value), 4u);
    EXPECT_EQ(count_handle(l, second.value), 4u);
    // Only the first viewport's contents: the model line once.
    EXPECT_EQ(count_handle(l, 0), 1u);
    EXPECT_EQ(l.prims.back().handle, second.value);
}

TEST(BuildLayout, PensAreAppliedToLayoutsAndViewportContents) {
    Drawing d = Drawing::bare();
    Common wide;
    wide.lineweight = zendral_model::Lineweight::of_mm100(50);
    add(d, Space::model(), line({40.0, 50.0}, {60.0, 50.0}), wide);
    const Handle on_paper = add(d, Space::paper("Layout1"), line({0.0, 0.0}, {10.0, 0.0}), wide);
    const Handle vp = add_viewport(d, view_at({100.0, 100.0}));
    Options o;
    o.plot_styles = one_pen({0, 0, 0});

    const DisplayList l = layout1(d, o);
    EXPECT_TRUE(l.pens.empty());
    std::size_t round_ended = 0;
    for (const DPrim& p : l.prims) {
        // Wide lines with round ends became outlines; the thin frame did not.
        if (p.handle == on_paper.value || p.handle == 0) {
            EXPECT_EQ(p.kind, kTris);
            ++round_ended;
        }
        if (p.handle == vp.value) {
            EXPECT_EQ(p.kind, kPolyline);
        }
    }
    EXPECT_EQ(round_ended, 2u);
}

TEST(BuildLayout, LayoutNameMustMatchExactly) {
    Drawing d = with_model_line();
    add_viewport(d, view_at({100.0, 100.0}));
    const DisplayList exact = build_space(d, Space::paper("Layout1"), {}, false);
    const DisplayList other_case = build_space(d, Space::paper("LAYOUT1"), {}, false);
    EXPECT_FALSE(exact.prims.empty());
    EXPECT_TRUE(other_case.prims.empty());
    EXPECT_TRUE(other_case.sheet); // the sheet look-up ignores case
    EXPECT_FALSE(build_space(d, Space::paper("Nowhere"), {}, false).sheet);
}

// --- Point display size ---

TEST(WithPointView, ReferenceHeightOnlyWhenRelativeFiguresNeedOne) {
    struct Case {
        std::optional<HVal> pdsize;
        std::optional<HVal> pdmode;
        double given;
        double want;
    };
    // Model extents: 100 wide, 20 high.
    const Case cases[] = {
        {HVal::Real{0.5}, HVal::Int{34}, 0.0, 0.0},     // absolute size
        {HVal::Str{" 0.5 "}, HVal::Int{34}, 0.0, 0.0},  // absolute, as text
        {HVal::Int{0}, HVal::Int{0}, 0.0, 0.0},         // a dot
        {HVal::Int{0}, HVal::Int{1}, 0.0, 0.0},         // nothing
        {HVal::Int{0}, HVal::Int{34}, 0.0, 20.0},       // plus in a circle
        {HVal::Int{0}, HVal::Int{3}, 0.0, 20.0},        // cross
        {HVal::Int{0}, HVal::Int{65}, 0.0, 20.0},       // square bit
        {HVal::Real{-5.0}, HVal::Str{"33"}, 0.0, 20.0}, // negative: relative
        {std::nullopt, HVal::Int{34}, 7.0, 7.0},        // given already
        {std::nullopt, HVal::Int{34}, -1.0, 20.0},      // given but unusable
        {std::nullopt, HVal::Str{"junk"}, 0.0, 0.0},    // unreadable mode: 0
    };
    for (const Case& c : cases) {
        Drawing d = Drawing::bare();
        add(d, Space::model(), line({0.0, 0.0}, {100.0, 20.0}));
        if (c.pdsize) d.header.set("PDSIZE", *c.pdsize);
        if (c.pdmode) d.header.set("PDMODE", *c.pdmode);
        Options o;
        o.point_view = c.given;
        o.tolerance = 0.125;
        const Options got = with_point_view(d, Space::model(), o);
        EXPECT_DOUBLE_EQ(got.point_view, c.want) << &c - cases;
        EXPECT_EQ(got.tolerance, 0.125);
    }
}

TEST(WithPointView, FlatAndEmptySpaces) {
    Drawing d = Drawing::bare();
    d.header.set("PDMODE", HVal::Int{34});
    EXPECT_EQ(with_point_view(d, Space::model(), {}).point_view, 0.0);
    add(d, Space::model(), line({0.0, 5.0}, {1000.0, 5.0}));
    EXPECT_DOUBLE_EQ(with_point_view(d, Space::model(), {}).point_view, 1.0);
    // Paper space is measured on its own.
    EXPECT_EQ(with_point_view(d, Space::paper("Layout1"), {}).point_view, 0.0);
}

// --- Entity lists ---

TEST(BuildEntities, EmptySequenceGivesEmptyList) {
    const Drawing d = Drawing::bare();
    const DisplayList l = build_entities(d, std::span<const zendral_model::Entity>{}, {});
    EXPECT_TRUE(l.prims.empty());
    EXPECT_TRUE(l.bounds.is_empty());
    EXPECT_FALSE(l.sheet);
}

TEST(BuildEntities, HandlesWithoutAnEntityAreSkipped) {
    Drawing d = Drawing::bare();
    const Handle a = add(d, Space::model(), line({0, 0}, {1, 0}));
    const Handle gone = add(d, Space::model(), line({0, 1}, {1, 1}));
    const Handle c = add(d, Space::paper("Layout1"), line({0, 2}, {1, 2}));
    d.remove_entity(gone);
    const std::vector<Handle> hs = {c, gone, a, Handle{0xFFFFFF}};
    const DisplayList l = build_entities(d, std::span<const Handle>(hs), {});
    ASSERT_EQ(l.prims.size(), 2u);
    EXPECT_EQ(l.prims[0].handle, c.value); // in the order given
    EXPECT_EQ(l.prims[1].handle, a.value);
}

TEST(BuildEntities, ByBlockPropertiesResolveToForegroundAndContinuous) {
    Drawing d = Drawing::bare();
    d.linetypes.push_back(zendral_model::Linetype::simple("DASHED", "", {0.5, -0.25}));
    zendral_model::Entity e;
    e.handle = Handle{0x77};
    e.common.color = zendral_model::Color::ByBlock{};
    e.common.linetype = "ByBlock";
    e.kind = line({0, 0}, {10, 0});
    const DisplayList l = build_entities(d, e, {});
    ASSERT_EQ(l.prims.size(), 1u); // one continuous stroke, not dashes
    EXPECT_TRUE(l.prims[0].fg);
    EXPECT_EQ(l.prims[0].handle, 0x77u);
    EXPECT_EQ(l.prims[0].count, 2u);

    // The same line dashed draws many pieces, so the check above means something.
    e.common.linetype = "DASHED";
    EXPECT_GT(build_entities(d, e, {}).prims.size(), 1u);
}

TEST(BuildEntities, PointsTakeTheirReferenceHeightFromModelSpace) {
    // A circled point sized relative to the model extents: doubling the
    // model's height doubles the figure, whatever the list holds.
    auto figure_width = [](double model_height) {
        Drawing d = Drawing::bare();
        d.header.set("PDMODE", HVal::Int{32});
        add(d, Space::model(), line({0, 0}, {1, model_height}));
        std::vector<zendral_model::Entity> es(2);
        es[0].kind = line({0, 0}, {0.001, 0});
        es[1].kind = EntityKind{zendral_model::Point{{0, 0, 0}, 0.0}};
        return build_entities(d, std::span<const zendral_model::Entity>(es), {}).bounds.width();
    };
    const double w100 = figure_width(100.0);
    EXPECT_GT(w100, 1.0);
    EXPECT_NEAR(figure_width(200.0), 2.0 * w100, 0.01 * w100);
}

TEST(BuildEntities, BlockStoreInStoreOrder) {
    Drawing d = Drawing::bare();
    zendral_model::Block blk = zendral_model::Block::make("B");
    blk.entities.push(zendral_model::Entity{Handle{0x300}, {}, line({0, 0}, {1, 0})});
    blk.entities.push(zendral_model::Entity{Handle{0x301}, {}, line({0, 1}, {1, 1})});
    const DisplayList l = build_entities(d, blk.entities, {});
    ASSERT_EQ(l.prims.size(), 2u);
    EXPECT_EQ(l.prims[0].handle, 0x300u);
    EXPECT_EQ(l.prims[1].handle, 0x301u);
}

} // namespace

namespace {

// Builds given one shared budget (the outlines of one selection) spend it
// together: what the first leaves is all the second may spend, and a
// reference past it shows as its box.
TEST(BuildEntities, BuildsSharingABudgetSpendItTogether) {
    Drawing d = Drawing::bare();
    auto blk = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Row"));
    for (int i = 0; i < 10; ++i)
        blk->entities.push(zendral_model::Entity{Handle{static_cast<std::uint64_t>(0x400 + i)}, {},
                                                 line({2.0 * i, 0}, {2.0 * i + 1, 0})});
    d.blocks["Row"] = std::move(blk);
    zendral_model::Insert ins;
    ins.block = "Row";
    const Handle ref = add(d, Space::model(), EntityKind{ins});

    Options o;
    o.budget = std::make_shared<std::atomic<std::uint64_t>>(kInsertBudget - 5);
    const std::vector<Handle> one{ref};
    // The instance and four lines, then the reference's box.
    const DisplayList first = build_entities(d, std::span<const Handle>(one), o);
    EXPECT_EQ(first.prims.size(), 5u);
    EXPECT_GE(o.budget->load(), kInsertBudget);
    const DisplayList second = build_entities(d, std::span<const Handle>(one), o);
    ASSERT_EQ(second.prims.size(), 1u);
    EXPECT_EQ(second.prims[0].count, 5u); // the box
    // Without a shared budget every build has its own.
    EXPECT_EQ(build_entities(d, std::span<const Handle>(one), {}).prims.size(), 10u);
}

} // namespace
