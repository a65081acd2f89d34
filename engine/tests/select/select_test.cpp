// Selection geometry over small drawings: window and crossing selection of
// every kind with its own rules, picking by distance and draw order, fences,
// polygons, groups, the preview filter, other spaces and unusable input.
#include "zendral_engine/select/select.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../engine_test_support.hpp"
#include "../entity_kinds.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_render/context.hpp"

namespace {

using namespace zendral_model;
using zendral_engine::select::entity_distance;
using zendral_engine::select::hit_polylines;
using zendral_engine::select::pick;
using zendral_engine::select::preview_filtered;
using zendral_engine::select::select_fence;
using zendral_engine::select::select_group;
using zendral_engine::select::select_polygon;
using zendral_engine::select::select_window;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using Handles = std::vector<Handle>;

using zendral_engine::test::kNaN;
using zendral_engine::test::kInf;

Handle add(Drawing& d, EntityKind kind, const std::string& layer = "0",
           const Space& space = Space::model()) {
    Common c;
    c.layer = layer;
    auto h = d.add(space, c, std::move(kind));
    EXPECT_TRUE(h);
    return *h;
}

using zendral_engine::test::line;

EntityKind square_hatch(Vec2 lo, double side, bool solid) {
    Hatch h;
    h.solid = solid;
    h.pattern = solid ? "SOLID" : "ANSI31";
    HatchLoop loop;
    loop.outer = true;
    for (Vec2 p :
         {lo, Vec2{lo.x + side, lo.y}, Vec2{lo.x + side, lo.y + side}, Vec2{lo.x, lo.y + side}})
        loop.vertices.push_back(PolyVertex{p, 0.0, 0.0, 0.0});
    h.loops.push_back(loop);
    return EntityKind{h};
}

// Corners in the stored order of a quadrilateral solid: the third and the
// fourth corner are swapped against the outline.
template <class T>
EntityKind quad(Vec2 lo, double side) {
    T s;
    s.corners = {Vec3{lo.x, lo.y, 0}, Vec3{lo.x + side, lo.y, 0}, Vec3{lo.x, lo.y + side, 0},
                 Vec3{lo.x + side, lo.y + side, 0}};
    return EntityKind{s};
}

// One entity of every kind with a rule of its own, each in its own column
// of the drawing, plus entities that no selection may return.
struct SelectKinds : ::testing::Test {
    Drawing d = Drawing::bare();
    Handle line_h, arc_h, bulge_h, text_h, circle_h, insert_h, hatch_h, solid_h, trace_h, ray_h,
        locked_h, frozen_h, off_h, invisible_h, paper_h;

    void SetUp() override {
        line_h = add(d, line({0, 0}, {4, 0}));
        // Upper half circle from (8, 0) to (12, 0) through (10, 2).
        arc_h = add(d, EntityKind{Arc{{10, 0, 0}, 2.0, 0.0, zendral_geom::kPi}});
        // From (20, 0) to (24, 0), bulging down to (22, -2).
        LwPolyline pl;
        pl.vertices = {PolyVertex{{20, 0}, 1.0, 0.0, 0.0}, PolyVertex{{24, 0}, 0.0, 0.0, 0.0}};
        bulge_h = add(d, EntityKind{pl});
        Text t;
        t.insert = {30, 0, 0};
        t.height = 2.0;
        t.value = "HELLO";
        text_h = add(d, EntityKind{t});
        circle_h = add(d, EntityKind{Circle{{50, 0, 0}, 5.0}});

        auto block = std::make_shared<Block>();
        block->name = "B";
        Entity diag;
        diag.handle = Handle{0x9000};
        diag.kind = line({0, 0}, {2, 2});
        block->entities.push(diag);
        d.blocks["B"] = block;
        Insert ins;
        ins.block = "B";
        ins.insert = {60, 0, 0};
        insert_h = add(d, EntityKind{ins});

        hatch_h = add(d, square_hatch({70, 0}, 4, true));
        solid_h = add(d, quad<Solid>({80, 0}, 4));
        trace_h = add(d, quad<Trace>({90, 0}, 4));
        ray_h = add(d, EntityKind{Ray{RayLine{{100, -50, 0}, {0, 1, 0}}}});

        Layer locked = Layer::make("Locked");
        locked.locked = true;
        Layer frozen = Layer::make("Frozen");
        frozen.frozen = true;
        Layer off = Layer::make("Off");
        off.on = false;
        d.layers.insert(d.layers.end(), {locked, frozen, off});
        locked_h = add(d, line({110, 0}, {112, 0}), "Locked");
        frozen_h = add(d, line({110, 1}, {112, 1}), "FROZEN"); // layers match ignoring case
        off_h = add(d, line({110, 2}, {112, 2}), "Off");
        invisible_h = add(d, line({110, 3}, {112, 3}));
        ASSERT_TRUE(d.modify_entity(invisible_h, [](Entity& e) { e.common.visible = false; }));
        paper_h = add(d, line({110, 4}, {112, 4}), "0", Space::paper("Layout1"));
    }
};

TEST_F(SelectKinds, WindowAndCrossing) {
    struct Case {
        const char* what;
        Bounds2 rect;
        bool crossing;
        std::vector<Handle SelectKinds::*> expected;
    };
    const Case cases[] = {
        {"a window around the line", {{-1, -1}, {5, 1}}, false, {&SelectKinds::line_h}},
        {"a window over half the line", {{-1, -1}, {2, 1}}, false, {}},
        {"a crossing over half the line", {{-1, -1}, {2, 1}}, true, {&SelectKinds::line_h}},
        {"the arc's ends in, its bulge out", {{7, -1}, {13, 1.5}}, false, {}},
        {"a crossing over the arc's ends", {{7, -1}, {13, 1.5}}, true, {&SelectKinds::arc_h}},
        {"a crossing the arc bulges into", {{9, 1}, {11, 3}}, true, {&SelectKinds::arc_h}},
        {"a crossing under the arc's top", {{9.5, 0.5}, {10.5, 1.5}}, true, {}},
        {"the polyline's vertices in, its bulge out", {{19, -1}, {25, 1}}, false, {}},
        {"a crossing only the bulge reaches",
         {{21, -3}, {23, -1.5}},
         true,
         {&SelectKinds::bulge_h}},
        {"a window around the whole polyline", {{19, -3}, {25, 1}}, false, {&SelectKinds::bulge_h}},
        {"a crossing inside the text box", {{31, 0.5}, {32, 1}}, true, {&SelectKinds::text_h}},
        {"a window inside the text box", {{31, 0.5}, {32, 1}}, false, {}},
        {"a crossing inside the circle", {{49, -1}, {51, 1}}, true, {}},
        {"a crossing over the circle's edge", {{54, -1}, {56, 1}}, true, {&SelectKinds::circle_h}},
        {"a window around the block reference",
         {{59, -1}, {63, 3}},
         false,
         {&SelectKinds::insert_h}},
        {"a crossing inside the reference's box, off its line",
         {{60.1, 1.5}, {60.3, 1.8}},
         true,
         {&SelectKinds::insert_h}},
        {"a crossing inside a hatch's fill", {{71, 1}, {72, 2}}, true, {}},
        {"a window around the hatch", {{69, -1}, {75, 5}}, false, {&SelectKinds::hatch_h}},
        {"a crossing inside a 2D solid", {{81, 1}, {82, 2}}, true, {&SelectKinds::solid_h}},
        {"a crossing inside a trace", {{91, 1}, {92, 2}}, true, {&SelectKinds::trace_h}},
        {"a window around the ray", {{99, -60}, {101, 60}}, false, {}},
        {"a crossing the ray passes", {{99, 0}, {101, 1}}, true, {&SelectKinds::ray_h}},
        {"a crossing behind the ray's start", {{99, -60}, {101, -55}}, true, {}},
        {"a window over every layer", {{109, -1}, {113, 5}}, false, {&SelectKinds::locked_h}},
        {"an empty rectangle", {{1, 1}, {0, 0}}, true, {}},
        {"a NaN rectangle", {{kNaN, 0}, {4, 1}}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handles expected;
        for (auto m : c.expected) expected.push_back(this->*m);
        EXPECT_EQ(select_window(d, Space::model(), c.rect, c.crossing), expected);
    }
}

TEST_F(SelectKinds, WindowAnswersInDrawOrder) {
    const Handles all = select_window(d, Space::model(), {{-100, -100}, {200, 100}}, true);
    const Handles expected{line_h,  arc_h,   bulge_h, text_h, circle_h, insert_h,
                           hatch_h, solid_h, trace_h, ray_h,  locked_h};
    EXPECT_EQ(all, expected);
}

TEST_F(SelectKinds, Pick) {
    struct Case {
        const char* what;
        Vec2 at;
        double tolerance;
        std::optional<Handle SelectKinds::*> expected;
    };
    const Case cases[] = {
        {"on the line", {2, 0}, 0.1, &SelectKinds::line_h},
        {"just within the tolerance", {2, 0.09}, 0.1, &SelectKinds::line_h},
        {"just outside the tolerance", {2, 0.11}, 0.1, std::nullopt},
        {"near the arc's top", {10, 2.05}, 0.1, &SelectKinds::arc_h},
        {"inside the arc, away from it", {10, 1}, 0.1, std::nullopt},
        {"on the polyline's bulge", {22, -2}, 0.1, &SelectKinds::bulge_h},
        {"inside the text box", {31, 1}, 0.1, &SelectKinds::text_h},
        {"inside a solid hatch", {72, 2}, 0.1, &SelectKinds::hatch_h},
        {"inside a 2D solid", {82, 2}, 0.1, &SelectKinds::solid_h},
        {"inside a trace", {92, 2}, 0.1, std::nullopt},
        {"on a trace's edge", {92, 0.05}, 0.1, &SelectKinds::trace_h},
        {"on the ray", {100, 1e6}, 0.1, &SelectKinds::ray_h},
        {"on a locked layer", {111, 0}, 0.1, &SelectKinds::locked_h},
        {"on a frozen layer", {111, 1}, 0.1, std::nullopt},
        {"on a layer turned off", {111, 2}, 0.1, std::nullopt},
        {"on an invisible line", {111, 3}, 0.1, std::nullopt},
        {"on a line of another space", {111, 4}, 0.1, std::nullopt},
        {"a NaN point", {kNaN, 0}, 0.1, std::nullopt},
        {"an infinite point", {kInf, 0}, 0.1, std::nullopt},
        {"a NaN tolerance", {2, 0}, kNaN, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto hit = pick(d, Space::model(), c.at.x, c.at.y, c.tolerance);
        if (c.expected) {
            ASSERT_TRUE(hit);
            EXPECT_EQ(*hit, this->*(*c.expected));
        } else {
            EXPECT_FALSE(hit) << hit->hex();
        }
    }
}

TEST(SelectPick, EqualDistancesGoToTheEntityDrawnLast) {
    Drawing d = Drawing::bare();
    const Handle first = add(d, line({0, 0}, {10, 0}));
    const Handle second = add(d, line({0, 0}, {10, 0}));
    EXPECT_EQ(pick(d, Space::model(), 5, 0.05, 0.1), second);

    // A line a hair nearer but drawn earlier does not win.
    Drawing e = Drawing::bare();
    add(e, line({0, 1e-13}, {10, 1e-13}));
    const Handle later = add(e, line({0, 0}, {10, 0}));
    EXPECT_EQ(pick(e, Space::model(), 5, 0.05, 0.1), later);

    // A clearly nearer one does.
    Drawing f = Drawing::bare();
    const Handle nearer = add(f, line({0, 0.04}, {10, 0.04}));
    add(f, line({0, 0}, {10, 0}));
    EXPECT_EQ(pick(f, Space::model(), 5, 0.05, 0.1), nearer);
    (void)first;
}

TEST(SelectPick, PatternHatchIsPickedOnlyNearItsLines) {
    Drawing d = Drawing::bare();
    const Handle h = add(d, square_hatch({0, 0}, 4, false));
    EXPECT_EQ(pick(d, Space::model(), 0.02, 2, 0.1), h);
    // Its inside counts only where the pattern is drawn.
    const auto inside = pick(d, Space::model(), 2, 2, 0.01);
    if (inside) {
        const Entity& e = **d.entity(h);
        EXPECT_LE(entity_distance(d, e, {2, 2}, 0.0025), 0.01);
    }
}

TEST_F(SelectKinds, Fence) {
    struct Case {
        const char* what;
        std::vector<Vec2> fence;
        std::vector<Handle SelectKinds::*> expected;
    };
    const Case cases[] = {
        {"across the line", {{2, -1}, {2, 1}}, {&SelectKinds::line_h}},
        {"across the line and the arc, in draw order",
         {{10, 3}, {10, 1}, {2, 1}, {2, -1}},
         {&SelectKinds::line_h, &SelectKinds::arc_h}},
        {"inside the arc, touching nothing", {{9.5, 0.5}, {10.5, 1}}, {}},
        {"through the bulge only", {{21, -3}, {23, -1.5}}, {&SelectKinds::bulge_h}},
        {"across the ray far up", {{99, 1e5}, {101, 1e5}}, {&SelectKinds::ray_h}},
        {"across lines on every layer", {{111.5, -1}, {111.5, 5}}, {&SelectKinds::locked_h}},
        {"one point", {{2, 0}}, {}},
        {"no point", {}, {}},
        {"a non-finite point", {{2, -1}, {kNaN, 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handles expected;
        for (auto m : c.expected) expected.push_back(this->*m);
        EXPECT_EQ(select_fence(d, Space::model(), c.fence), expected);
    }
}

TEST(SelectFence, NeverSelectsAPointEntity) {
    Drawing d = Drawing::bare();
    add(d, EntityKind{Point{{1, 1, 0}, 0.0}});
    EXPECT_TRUE(select_fence(d, Space::model(), {{0, 0}, {2, 2}}).empty());
    EXPECT_TRUE(select_fence(d, Space::model(), {{0, 1}, {2, 1}}).empty());
}

TEST(SelectPolygon, WindowAndCrossingPolygons) {
    Drawing d = Drawing::bare();
    // A U-shaped polygon: the line's ends lie in both arms, its middle crosses
    // the notch between them.
    const std::vector<Vec2> u{{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}};
    const Handle across = add(d, line({1, 5}, {9, 5}));
    const Handle in_arm = add(d, line({1, 1}, {1, 8}));
    const Handle in_notch = add(d, line({4, 5}, {6, 5}));
    const Handle circle = add(d, EntityKind{Circle{{5, 1.5, 0}, 1.0}});
    add(d, line({20, 0}, {30, 0}));

    EXPECT_EQ(select_polygon(d, Space::model(), u, false), (Handles{in_arm, circle}));
    EXPECT_EQ(select_polygon(d, Space::model(), u, true), (Handles{across, in_arm, circle}));
    (void)in_notch;

    // Two points make no polygon.
    EXPECT_TRUE(select_polygon(d, Space::model(), {{0, 0}, {10, 10}}, true).empty());
    // A ray is never inside a window polygon but a crossing polygon catches it.
    const Handle xline = add(d, EntityKind{XLine{RayLine{{5, -100, 0}, {0, 1, 0}}}});
    EXPECT_EQ(select_polygon(d, Space::model(), u, false), (Handles{in_arm, circle}));
    EXPECT_EQ(select_polygon(d, Space::model(), u, true), (Handles{across, in_arm, circle, xline}));
}

TEST(SelectGroup, FindsTheGroupByTrimmedNameIgnoringCase) {
    Drawing d = Drawing::bare();
    const Handle a = add(d, line({0, 0}, {1, 0}));
    const Handle b = add(d, line({0, 1}, {1, 1}));
    const Handle hidden = add(d, line({0, 2}, {1, 2}));
    const Handle paper = add(d, line({0, 3}, {1, 3}), "0", Space::paper("Layout1"));
    d.hidden.insert(hidden);
    d.groups.push_back(Group{"Doors", "", {b, hidden, paper, a, Handle{0xFFFF}}, false});

    EXPECT_EQ(select_group(d, Space::model(), "  dOORS "), (Handles{b, a}));
    EXPECT_EQ(select_group(d, Space::paper("Layout1"), "doors"), (Handles{paper}));
    EXPECT_FALSE(select_group(d, Space::model(), "windows"));
    EXPECT_FALSE(select_group(d, Space::paper("Nowhere"), "doors"));
}

TEST(SelectSpace, AMissingLayoutSelectsNothing) {
    Drawing d = Drawing::bare();
    add(d, line({0, 0}, {1, 0}), "0", Space::paper("Layout1"));
    const Space nowhere = Space::paper("layout1"); // names match byte for byte
    EXPECT_FALSE(pick(d, nowhere, 0.5, 0, 0.1));
    EXPECT_TRUE(select_window(d, nowhere, {{-1, -1}, {2, 1}}, true).empty());
    EXPECT_TRUE(select_fence(d, nowhere, {{0.5, -1}, {0.5, 1}}).empty());
    EXPECT_TRUE(select_polygon(d, nowhere, {{-1, -1}, {2, -1}, {2, 1}}, true).empty());
    EXPECT_EQ(pick(d, Space::paper("Layout1"), 0.5, 0, 0.1).has_value(), true);
}

TEST(SelectOutlines, BoxKindsAndCircles) {
    Drawing d = Drawing::bare();
    Text t;
    t.insert = {0, 0, 0};
    t.height = 1.0;
    t.value = "AB";
    const Handle text = add(d, EntityKind{t});
    const auto outlines = hit_polylines(d, **d.entity(text), 0.01);
    ASSERT_EQ(outlines.size(), 1u);
    ASSERT_EQ(outlines[0].size(), 5u);
    EXPECT_EQ(outlines[0].front(), outlines[0].back());

    // A circle's chords keep within the tolerance and close the ring.
    const Handle circle = add(d, EntityKind{Circle{{0, 0, 0}, 10.0}});
    const auto ring = hit_polylines(d, **d.entity(circle), 0.01);
    ASSERT_EQ(ring.size(), 1u);
    ASSERT_GT(ring[0].size(), 8u);
    EXPECT_NEAR(ring[0].front().dist(ring[0].back()), 0.0, 1e-9);
    for (std::size_t i = 0; i + 1 < ring[0].size(); ++i) {
        const Vec2 mid = (ring[0][i] + ring[0][i + 1]) * 0.5;
        EXPECT_LE(10.0 - mid.len(), 0.01 + 1e-12);
    }
    // A circle of no size is one chord.
    const Handle dot = add(d, EntityKind{Circle{{5, 5, 0}, 0.0}});
    EXPECT_EQ(hit_polylines(d, **d.entity(dot), 0.01)[0].size(), 2u);
}

// A reference of a thousand instances is outlined, for a question about a
// small area, only where its instances meet that area; picks and crossing
// windows answer as they would over the whole drawing.
TEST(SelectOutlines, LargeReferencesAreDrawnOnlyNearTheQuestion) {
    Drawing d = Drawing::bare();
    auto unit = std::make_shared<Block>();
    unit->name = "U";
    Entity diag;
    diag.handle = Handle{0x9000};
    diag.kind = line({0, 0}, {1, 1});
    unit->entities.push(diag);
    d.blocks["U"] = unit;
    auto row = std::make_shared<Block>();
    row->name = "Row";
    for (int i = 0; i < 1000; ++i) {
        Insert ins;
        ins.block = "U";
        ins.insert = {2.0 * i, 0, 0};
        Entity e;
        e.handle = Handle{0xA000 + static_cast<std::uint64_t>(i)};
        e.kind = EntityKind{ins};
        row->entities.push(e);
    }
    d.blocks["Row"] = row;
    Insert top;
    top.block = "Row";
    const Handle h = add(d, EntityKind{top});
    const Entity& e = **d.entity(h);

    // Every instance and the reference's box; near x = 10 a few and the box.
    EXPECT_EQ(hit_polylines(d, e, 0.01).size(), 1001u);
    const std::size_t near = hit_polylines(d, e, 0.01, Bounds2{{9.5, -0.5}, {11.5, 1.5}}).size();
    EXPECT_GE(near, 2u);
    EXPECT_LE(near, 6u);

    EXPECT_EQ(pick(d, Space::model(), 1500.5, 0.5, 0.1), h);
    EXPECT_FALSE(pick(d, Space::model(), 11.2, 0.5, 0.1));
    EXPECT_EQ(select_window(d, Space::model(), Bounds2{{1500.4, 0.3}, {1500.6, 0.7}}, true),
              Handles{h});
    // A crossing window between two instances touches no line, but it lies
    // within the reference's box, which selects a reference as it always has.
    EXPECT_EQ(select_window(d, Space::model(), Bounds2{{11.1, 0.3}, {11.3, 0.45}}, true),
              Handles{h});
    EXPECT_TRUE(
        select_window(d, Space::model(), Bounds2{{11.1, 1.3}, {11.3, 1.45}}, true).empty());
    EXPECT_EQ(select_fence(d, Space::model(), {{1500.3, 0.8}, {1500.7, 0.2}}), Handles{h});
}

// A block of one small spline placed by an array of a million copies: its
// outlines for a question about the whole drawing hold no more of the
// block's drawing than the renderer's budget for block contents allows
// (the copies past it stand in as the outlines of their rows), and a pick
// or a crossing window at the far corner of the grid still finds it.
TEST(SelectOutlines, AnArrayOfAMillionCopiesIsOutlinedWithinTheBudget) {
    Drawing d = Drawing::bare();
    auto unit = std::make_shared<Block>();
    unit->name = "S";
    Entity curve;
    curve.handle = Handle{0x9000};
    curve.kind = EntityKind{Boxed<zendral_geom::Spline>{
        zendral_geom::Spline::from_control({{0, 0}, {0.1, 0.2}, {0.3, -0.1}, {0.5, 0.1}}, 3)}};
    unit->entities.push(curve);
    d.blocks["S"] = unit;
    Insert grid;
    grid.block = "S";
    grid.cols = 1000;
    grid.rows = 1000;
    grid.colSpacing = 1;
    grid.rowSpacing = 1;
    const Handle h = add(d, EntityKind{grid});
    const Entity& e = **d.entity(h);

    std::size_t points = 0;
    for (const auto& outline : hit_polylines(d, e, 0.5)) points += outline.size() + 1;
    EXPECT_LE(points, zendral_render::kHeldBudget + 20'000);

    EXPECT_EQ(pick(d, Space::model(), 999.25, 999.0, 0.2), h);
    EXPECT_EQ(select_window(d, Space::model(), Bounds2{{999.2, 998.9}, {999.3, 999.3}}, true),
              Handles{h});
}

// The outlines of one question share one drawing budget: a reference drawn
// once the budget is spent shows only its boxes (the one the drawing puts
// where it was cut short, and its own).
TEST(SelectOutlines, OneQuestionSharesOneBudget) {
    Drawing d = Drawing::bare();
    auto row = std::make_shared<Block>();
    row->name = "Row";
    for (int i = 0; i < 10; ++i) {
        Entity e;
        e.handle = Handle{0xB000 + static_cast<std::uint64_t>(i)};
        e.kind = line({2.0 * i, 0}, {2.0 * i + 1, 1});
        row->entities.push(e);
    }
    d.blocks["Row"] = row;
    Insert top;
    top.block = "Row";
    const Entity& e = **d.entity(add(d, EntityKind{top}));

    EXPECT_EQ(
        hit_polylines(d, e, 0.01, std::nullopt, zendral_engine::select::outline_budget()).size(),
        11u);
    // Five units: the instance and four lines, the drawing's box and the
    // reference's; then only the boxes.
    const zendral_engine::select::OutlineBudget five = zendral_engine::select::outline_budget(5);
    EXPECT_EQ(hit_polylines(d, e, 0.01, std::nullopt, five).size(), 6u);
    EXPECT_EQ(hit_polylines(d, e, 0.01, std::nullopt, five).size(), 2u);
    EXPECT_EQ(hit_polylines(d, e, 0.01).size(), 11u);
}

TEST(SelectPreview, FilterBits) {
    Drawing d = Drawing::bare();
    Layer locked = Layer::make("Locked");
    locked.locked = true;
    d.layers.push_back(locked);
    auto xref = std::make_shared<Block>();
    xref->name = "X";
    xref->path = "other.dxf";
    d.blocks["X"] = xref;
    Insert ins;
    ins.block = "x"; // found ignoring case
    MText m;
    m.contents = "note";

    const Handle on_locked = add(d, line({0, 0}, {1, 0}), "locked");
    const Handle ref = add(d, EntityKind{ins});
    const Handle mtext = add(d, EntityKind{m});
    const Handle hatch = add(d, square_hatch({5, 5}, 1, true));
    const Handle grouped = add(d, line({0, 1}, {1, 1}));
    const Handle plain = add(d, line({0, 2}, {1, 2}));
    d.groups.push_back(Group{"G", "", {grouped}, true});

    struct Case {
        Handle h;
        std::uint32_t bits;
        bool filtered;
    };
    const Case cases[] = {
        {on_locked, 1, true}, {on_locked, 62, false}, {ref, 2, true},     {ref, 61, false},
        {mtext, 8, true},     {mtext, 55, false},     {hatch, 16, true},  {hatch, 47, false},
        {grouped, 32, true},  {grouped, 31, false},   {plain, 63, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.h.hex() << " bits " << c.bits);
        EXPECT_EQ(preview_filtered(d, **d.entity(c.h), c.bits), c.filtered);
    }
    // Filtered from the preview, still picked.
    EXPECT_EQ(pick(d, Space::model(), 0.5, 0, 0.05), on_locked);
}

} // namespace
