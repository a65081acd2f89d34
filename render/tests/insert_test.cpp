#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zendral_geom/spline.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_model/space.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/picture.hpp"
#include "zendral_render/plotstyle.hpp"
#include "zendral_render/space.hpp"

namespace zendral_render {
namespace {

using zendral_model::Block;
using zendral_model::Insert;
using zendral_model::KindId;
using zendral_model::Layer;
using zendral_geom::Vec3;
using Rgb = std::array<std::uint8_t, 3>;

constexpr std::uint64_t kRef = 0x100;

Entity line(std::uint64_t handle, Vec2 a, Vec2 b, Common c = {}) {
    return Entity{Handle{handle}, c, {zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}}};
}

Entity reference(Insert ins, Common c = {}, std::uint64_t handle = kRef) {
    Entity e{Handle{handle}, c, {}};
    e.kind.v = zendral_model::Boxed<Insert>(std::move(ins));
    return e;
}

Insert of(std::string block, Vec2 at = {}) {
    Insert ins;
    ins.block = std::move(block);
    ins.insert = Vec3{at.x, at.y, 0};
    return ins;
}

void add_block(zendral_model::Drawing& d, const std::string& name, std::vector<Entity> entities,
               Vec2 base = {}) {
    Block b = Block::make(name);
    b.base = Vec3{base.x, base.y, 0};
    for (Entity& e : entities) b.entities.push(std::move(e));
    d.blocks[name] = std::make_shared<Block>(std::move(b));
}

// The unit line (0, 0)-(1, 0) as block "U"; layer "W" is red.
zendral_model::Drawing fixture() {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    Layer w = Layer::make("W");
    w.color = Color::Index{1};
    d.layers.push_back(w);
    add_block(d, "U", {line(1, {0, 0}, {1, 0})});
    return d;
}

Builder draw(const zendral_model::Drawing& d, const Entity& ref, Builder b = Builder{}) {
    entity(b, Ctx::top(d, ref.handle), ref);
    return b;
}

std::vector<std::array<Vec2, 2>> segments(const DisplayList& l) {
    std::vector<std::array<Vec2, 2>> out;
    for (const DPrim& p : l.prims) {
        EXPECT_EQ(p.kind, kPolyline);
        EXPECT_EQ(p.count, 2u);
        out.push_back({l.points[p.first], l.points[p.first + 1]});
    }
    return out;
}

TEST(Insert, InstancesPlacedRowByRow) {
    struct Case {
        const char* what;
        Insert ins;
        Vec2 base;
        std::vector<std::array<Vec2, 2>> want;
    };
    Insert none = of("U", {4, 5});
    none.cols = 0;
    none.rows = 0;
    // 2 columns, 3 rows, turned a quarter, scaled: columns run up the turned
    // X axis 5 apart and rows along the turned Y axis 7 apart, unscaled.
    Insert array = of("u", {10, 20});
    array.cols = 2;
    array.rows = 3;
    array.colSpacing = 5;
    array.rowSpacing = 7;
    array.rotation = std::acos(-1.0) / 2;
    array.scale = Vec3{2, 3, 1};
    Insert based = of("U", {0, 0});
    const Case cases[] = {
        {"no columns or rows: one instance", none, {}, {{Vec2{4, 5}, Vec2{5, 5}}}},
        {"rotated, scaled array",
         array,
         {},
         {{Vec2{10, 20}, Vec2{10, 22}},
          {Vec2{10, 25}, Vec2{10, 27}},
          {Vec2{3, 20}, Vec2{3, 22}},
          {Vec2{3, 25}, Vec2{3, 27}},
          {Vec2{-4, 20}, Vec2{-4, 22}},
          {Vec2{-4, 25}, Vec2{-4, 27}}}},
        {"base point goes to the insertion point", based, {1, 0}, {{Vec2{-1, 0}, Vec2{0, 0}}}},
    };
    for (const Case& c : cases) {
        zendral_model::Drawing d = fixture();
        add_block(d, "U", {line(1, {0, 0}, {1, 0})}, c.base);
        const Builder b = draw(d, reference(c.ins));
        const auto got = segments(b.list);
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            for (int k = 0; k < 2; ++k) {
                EXPECT_NEAR(got[i][k].x, c.want[i][k].x, 1e-9) << c.what << " " << i;
                EXPECT_NEAR(got[i][k].y, c.want[i][k].y, 1e-9) << c.what << " " << i;
            }
        }
        for (const DPrim& p : b.list.prims) EXPECT_EQ(p.handle, kRef) << c.what;
    }
}

TEST(Insert, ArraySizesAreCappedAndEachInstanceSpendsAUnit) {
    struct Case {
        std::uint32_t cols, rows;
        std::uint64_t want;
    };
    const Case cases[] = {{0, 0, 1}, {3, 4, 12}, {50'000, 1, 10'000}, {2, 4'000'000'000u, 20'000}};
    zendral_model::Drawing d = fixture();
    add_block(d, "Empty", {});
    for (const Case& c : cases) {
        Insert ins = of("Empty");
        ins.cols = c.cols;
        ins.rows = c.rows;
        EXPECT_EQ(draw(d, reference(ins)).list.inserts, c.want) << c.cols << " x " << c.rows;
    }
}

TEST(Insert, MissingBlockDrawsNothingAndSpendsNothing) {
    const zendral_model::Drawing d = fixture();
    const Builder b = draw(d, reference(of("Nope")));
    EXPECT_TRUE(b.list.prims.empty());
    EXPECT_EQ(b.list.inserts, 0u);
}

TEST(Insert, BlockFoundIgnoringCase) {
    const zendral_model::Drawing d = fixture();
    EXPECT_EQ(draw(d, reference(of("u"))).list.prims.size(), 1u);
}

// Block "A" holds a line and a reference to itself one unit further on: the
// reference inside is a repetition of the block it stands in, cut there.
// A chain of blocks that does not come back is entered sixteen levels deep.
TEST(Insert, SelfReferenceIsCutAtItsFirstRepetition) {
    zendral_model::Drawing d = fixture();
    add_block(d, "A", {line(1, {0, 0}, {0, 1}), reference(of("A", {1, 0}), {}, 2)});
    const Builder b = draw(d, reference(of("A")));
    const auto got = segments(b.list);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got.back()[0].x, 0.0, 1e-9);
    // The instance and its two entities; the inner reference spends nothing.
    EXPECT_EQ(b.list.inserts, 3u);

    for (int i = 0; i < 20; ++i)
        add_block(d, "L" + std::to_string(i),
                  {line(1, {0, 0}, {0, 1}),
                   reference(of("L" + std::to_string(i + 1), {1, 0}), {}, 2)});
    const auto chain = segments(draw(d, reference(of("L0"))).list);
    ASSERT_EQ(chain.size(), 16u);
    EXPECT_NEAR(chain.back()[0].x, 15.0, 1e-9);

    Builder deep;
    Ctx ctx = Ctx::top(d, Handle{kRef});
    ctx.depth = kMaxDepth;
    const Entity ref = reference(of("U"));
    insert(deep, ctx, ref, *ref.kind.get<Insert>(), Ink{});
    EXPECT_TRUE(deep.list.prims.empty());
    EXPECT_EQ(deep.list.inserts, 0u);
}

TEST(Insert, AttributeDefinitionsAreNeverDrawnNorCounted) {
    zendral_model::Drawing d = fixture();
    Entity def{Handle{3}, {}, {}};
    zendral_model::Attrib a;
    a.tag = "T";
    a.text.value = "value";
    def.kind.v.emplace<static_cast<std::size_t>(KindId::AttDef)>(a);
    add_block(d, "B", {def, line(4, {0, 0}, {2, 0})});
    const Builder b = draw(d, reference(of("B")));
    EXPECT_EQ(segments(b.list).size(), 1u);
    EXPECT_EQ(b.list.inserts, 2u); // the instance and the line
}

// A block of ten lines drawn twice as a 2-column array, with the budget all
// but spent: three units are left before the limit.
TEST(Insert, BudgetCutsTheExpansionOff) {
    std::vector<Entity> lines;
    for (int i = 0; i < 10; ++i) lines.push_back(line(10 + i, {0, double(i)}, {1, double(i)}));
    zendral_model::Drawing d = fixture();
    add_block(d, "Ten", lines);
    Insert ins = of("Ten");
    ins.cols = 2;
    ins.colSpacing = 5;
    const Entity ref = reference(ins);

    // Alone: the instance and two lines fit, the third line does not; the
    // reference is then drawn as the box of both cells, (0, 0)-(6, 9).
    Builder own;
    own.list.inserts = kInsertBudget - 3;
    own = draw(d, ref, std::move(own));
    ASSERT_EQ(own.list.prims.size(), 3u);
    EXPECT_EQ(own.list.inserts, kInsertBudget + 1);
    const DPrim box = own.list.prims[2];
    ASSERT_EQ(box.count, 5u);
    EXPECT_EQ(box.handle, kRef);
    const std::vector<Vec2> corners(own.list.points.begin() + box.first,
                                    own.list.points.begin() + box.first + 5);
    EXPECT_EQ(corners, (std::vector<Vec2>{{0, 0}, {6, 0}, {6, 9}, {0, 9}, {0, 0}}));
    // A later reference draws only its box.
    own = draw(d, ref, std::move(own));
    EXPECT_EQ(own.list.prims.size(), 4u);
    EXPECT_EQ(own.list.prims[3].count, 5u);

    // Shared with other workers: the counter's value before each addition
    // decides; this builder's own count only records its work.
    std::atomic<std::uint64_t> shared{kInsertBudget - 3};
    Builder worker;
    worker.shared_inserts = &shared;
    worker = draw(d, ref, std::move(worker));
    EXPECT_EQ(worker.list.prims.size(), 3u);
    EXPECT_EQ(worker.list.inserts, 4u);
    EXPECT_EQ(shared.load(), kInsertBudget + 1);

    // With room to spare everything is drawn: 2 instances of 10 lines.
    std::atomic<std::uint64_t> fresh{0};
    Builder roomy;
    roomy.shared_inserts = &fresh;
    roomy = draw(d, ref, std::move(roomy));
    EXPECT_EQ(roomy.list.prims.size(), 20u);
    EXPECT_EQ(fresh.load(), 22u);
    EXPECT_EQ(roomy.list.inserts, 22u);
}

// A red reference on layer W: what its block's entities on layer "0" become.
TEST(Insert, ContentsResolveThroughTheReference) {
    zendral_model::Drawing d = fixture();
    Common by_block;
    by_block.color = Color::ByBlock{};
    by_block.lineweight = Lineweight::by_block();
    Common green;
    green.color = Color::Index{3};
    d.layers.push_back(Layer::make("Other"));
    Common other;
    other.layer = "Other";
    add_block(d, "P",
              {line(1, {0, 0}, {1, 0}, by_block), line(2, {0, 0}, {1, 0}),
               line(3, {0, 0}, {1, 0}, green), line(4, {0, 0}, {1, 0}, other)});
    Common ref;
    ref.layer = "W";
    ref.color = Color::Index{5};
    ref.lineweight = Lineweight::of_mm100(50);
    Builder b;
    b.plot = true;
    b = draw(d, reference(of("P"), ref), std::move(b));
    const DisplayList& l = b.list;
    ASSERT_EQ(l.prims.size(), 4u);
    EXPECT_EQ(l.prims[0].rgb, (Rgb{0, 0, 255})); // by block: the reference's blue
    EXPECT_FLOAT_EQ(l.prims[0].width, 0.5f);
    EXPECT_EQ(l.prims[1].rgb, (Rgb{255, 0, 0})); // by layer on "0": layer W
    EXPECT_EQ(l.prims[2].rgb, (Rgb{0, 255, 0}));
    EXPECT_TRUE(l.prims[3].fg); // its own layer, colour 7
    // Entities on "0" carry W's layer index; the one on Other its own.
    EXPECT_EQ(l.layers, (std::vector<std::uint32_t>{2, 2, 2, 3}));
}

TEST(Insert, ContentsInheritTheReferencesTransparency) {
    zendral_model::Drawing d = fixture();
    Common c;
    c.transparency = zendral_model::Transparency::by_block();
    add_block(d, "T", {line(1, {0, 0}, {1, 0}, c)});
    Common ref;
    ref.transparency = zendral_model::Transparency::of_percent(30);
    Builder b = draw(d, reference(of("T"), ref));
    ASSERT_EQ(b.list.prims.size(), 1u);
    EXPECT_EQ(b.list.prims[0].transparency, 30);
    EXPECT_EQ(b.transparency, 0); // restored after the reference
}

// Entities whose plot style is "ByBlock" take the named style the builder
// chose for the reference.
TEST(Insert, ContentsTakeTheReferencesNamedPlotStyle) {
    zendral_model::Drawing d = fixture();
    zendral_model::PlotStyle blue = zendral_model::PlotStyle::object("Blue");
    blue.color = zendral_color::Rgb{0, 0, 255};
    const auto styler =
        plotstyle::Styler::make(d, std::make_shared<const zendral_model::PlotStyleTable>(
                                       zendral_model::PlotStyleTable::named("T", "", {blue})));
    ASSERT_TRUE(styler.has_value());
    Common by_block;
    by_block.color = Color::Index{1};
    by_block.plotStyle = "ByBlock";
    Common by_layer; // layer "0" stands for W, whose style is "Normal"
    by_layer.color = Color::Index{1};
    add_block(d, "S", {line(1, {0, 0}, {1, 0}, by_block), line(2, {0, 0}, {1, 0}, by_layer)});
    Common ref;
    ref.layer = "W";
    ref.plotStyle = "blue";
    Builder b;
    b.styler = &*styler;
    b = draw(d, reference(of("S"), ref), std::move(b));
    ASSERT_EQ(b.list.prims.size(), 2u);
    EXPECT_EQ(b.list.prims[0].rgb, (Rgb{0, 0, 255}));
    EXPECT_EQ(b.list.prims[1].rgb, (Rgb{255, 0, 0}));
    EXPECT_FALSE(b.named.has_value()); // restored after the reference
}

// Block "S" holds one small four-point spline, block "L" a leader of 300
// vertices: what a drawing of a few hundred bytes places a million times
// with one array.
zendral_model::Drawing small_blocks() {
    zendral_model::Drawing d = fixture();
    const auto curve =
        zendral_geom::Spline::from_control({{0, 0}, {0.1, 0.2}, {0.3, -0.1}, {0.5, 0.1}}, 3);
    add_block(d, "S", {Entity{Handle{1}, {}, {zendral_model::Boxed<zendral_geom::Spline>{curve}}}});
    zendral_model::Leader leader;
    leader.vertices.push_back(Vec3{0, 0, 0});
    for (int i = 1; i < 300; ++i) leader.vertices.push_back(Vec3{0.3, 0.3, 0});
    add_block(d, "L", {Entity{Handle{2}, {}, {leader}}});
    return d;
}

Insert grid(const char* block, std::uint32_t n) {
    Insert ins = of(block);
    ins.cols = n;
    ins.rows = n;
    ins.colSpacing = 1;
    ins.rowSpacing = 1;
    return ins;
}

std::uint64_t held(const DisplayList& l) {
    return l.prims.size() + l.points.size() + l.tris.size();
}

// What a cut array may hold beyond the budget: the last entity drawn, and
// an outline (at most nine vertices) for each row it left out.
std::uint64_t held_limit(std::uint32_t rows) {
    return kHeldBudget + 10'000 + 10u * (rows + 1u);
}

void expect_box_near(const Bounds2& got, const Bounds2& want, double tol, const std::string& what) {
    EXPECT_NEAR(got.min.x, want.min.x, tol) << what;
    EXPECT_NEAR(got.min.y, want.min.y, tol) << what;
    EXPECT_NEAR(got.max.x, want.max.x, tol) << what;
    EXPECT_NEAR(got.max.y, want.max.y, tol) << what;
}

// An array of up to a million copies holds a bounded picture, whether its
// copies are kept drawings moved, drawn entity by entity or plotted: the
// list holds no more than the held budget (and the outlines of the rows it
// left out), it counts what it holds, and what it draws covers the grid, so
// that the picture's box is the array's extents. A small array is drawn
// copy by copy, with no outline.
TEST(Insert, AnArrayOfManyCopiesHoldsABoundedPicture) {
    struct Case {
        const char* what;
        const char* block;
        std::uint32_t n;
        double tolerance;
        bool share;
        bool plot;
    };
    const Case cases[] = {
        {"spline, 1000 x 1000, as zoomed to its extents", "S", 1000, 0.5, true, false},
        {"spline, 400 x 400, fine tolerance", "S", 400, 0.001, true, false},
        {"spline, 1000 x 1000, drawn entity by entity", "S", 1000, 0.5, false, false},
        {"spline, 400 x 400, plotted", "S", 400, 0.01, true, true},
        {"leader of 300 vertices, 1000 x 1000", "L", 1000, 0.5, true, false},
        {"spline, 10 x 10: every copy", "S", 10, 0.5, true, false},
    };
    const zendral_model::Drawing d = small_blocks();
    for (const Case& c : cases) {
        const Entity ref = reference(grid(c.block, c.n));
        Options o;
        o.tolerance = c.tolerance;
        Builder b(o);
        b.share_blocks = c.share;
        b.plot = c.plot;
        b = draw(d, ref, std::move(b));
        const DisplayList& l = b.list;
        EXPECT_LE(held(l), held_limit(c.n)) << c.what;
        EXPECT_EQ(l.held, held(l)) << c.what;
        const Bounds2 extents = zendral_model::extents::entity_bounds(d, ref, 0);
        expect_box_near(l.bounds, extents, 0.02, c.what);
        if (c.n == 10) {
            EXPECT_EQ(l.prims.size(), 100u) << c.what;
            EXPECT_EQ(insert_stats(b).boxed, 0u) << c.what;
        } else {
            EXPECT_EQ(insert_stats(b).boxed, 1u) << c.what;
        }
    }
}

// The rows an array leaves out are outlined, each as the box of its cells;
// a turned array's outlines turn with it. Here the budget is all but spent
// before a 3 x 4 array of the unit line, 2 apart, turned a quarter: its
// first cell is drawn, the rest of its first row is one outline and each
// later row another.
TEST(Insert, TheRowsACutArrayLeavesOutAreOutlined) {
    zendral_model::Drawing d = fixture();
    Insert ins = of("U", {10, 20});
    ins.cols = 3;
    ins.rows = 4;
    ins.colSpacing = 2;
    ins.rowSpacing = 2;
    ins.rotation = std::acos(-1.0) / 2;
    Builder b;
    b.list.held = kHeldBudget - 2; // room for one line of two vertices
    b = draw(d, reference(ins), std::move(b));
    ASSERT_EQ(b.list.prims.size(), 5u);
    EXPECT_EQ(b.list.prims[0].count, 2u); // the first cell's line, up from (10, 20)
    EXPECT_NEAR(b.list.points[b.list.prims[0].first + 1].y, 21.0, 1e-9);
    const auto box_of = [&](const DPrim& p) {
        Bounds2 box;
        for (std::uint32_t k = 0; k < p.count; ++k) box.add(b.list.points[p.first + k]);
        return box;
    };
    // Columns run up the turned X axis, rows along the turned Y axis (to -x).
    expect_box_near(box_of(b.list.prims[1]), {{10, 22}, {10, 25}}, 1e-9, "rest of row 0");
    for (int row = 1; row < 4; ++row)
        expect_box_near(box_of(b.list.prims[1 + row]), {{10.0 - 2 * row, 20}, {10.0 - 2 * row, 25}},
                        1e-9, "row " + std::to_string(row));
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(b.list.prims[i].handle, kRef);
        const DPrim& p = b.list.prims[i];
        EXPECT_EQ(b.list.points[p.first], b.list.points[p.first + p.count - 1]) << "closed " << i;
    }
    EXPECT_EQ(insert_stats(b).boxed, 1u);
}

// The whole-space builds the canvas, the headless picture and the plot
// make: a million copies in one array, and 600 arrays of a thousand copies
// side by side (which the canvas builds on every core, the workers sharing
// one count), each within the budget.
TEST(Insert, SpaceBuildsOfManyCopiesStayWithinTheHeldBudget) {
    struct Case {
        const char* what;
        std::uint32_t arrays;
        std::uint32_t n;
    };
    const Case cases[] = {{"one array of 1000 x 1000", 1, 1000},
                          {"600 arrays of 1000 x 1", 600, 1000}};
    for (const Case& c : cases) {
        zendral_model::Drawing d = small_blocks();
        for (std::uint32_t k = 0; k < c.arrays; ++k) {
            Insert ins = grid("S", 1);
            ins.cols = c.n;
            ins.rows = c.arrays == 1 ? c.n : 1;
            ins.insert = Vec3{0, static_cast<double>(k), 0};
            ASSERT_TRUE(d.add(zendral_model::Space::model(), {},
                              zendral_model::EntityKind{zendral_model::Boxed<Insert>(ins)}));
        }
        const std::uint32_t rows = c.arrays == 1 ? c.n : c.arrays;
        const Bounds2 extents = d.extents(zendral_model::Space::model());
        Options o;
        o.tolerance = 0.5;
        const DisplayList shown = build_space(d, zendral_model::Space::model(), o, false);
        EXPECT_LE(held(shown), held_limit(rows)) << c.what;
        expect_box_near(shown.bounds, extents, 0.02, c.what);
        const DisplayList plotted = build_space(d, zendral_model::Space::model(), o, true);
        EXPECT_LE(held(plotted), held_limit(rows)) << c.what << ", plotted";
        const Picture picture = build_fitted_picture(
            d, zendral_model::Space::model(), Options{},
            [](const Bounds2& drawn) { return raster::View::fit(drawn, 800, 600, 0.05); });
        EXPECT_LE(held(picture.list), held_limit(rows)) << c.what << ", picture";
        expect_box_near(picture.list.bounds, extents, 0.02, c.what);
    }
}

} // namespace
} // namespace zendral_render
