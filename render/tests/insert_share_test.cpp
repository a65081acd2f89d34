// References of one block drawn in one build share the block's drawing: the
// list must be the one the plain expansion gives, entity by entity, and the
// work must follow the number of block definitions, not of references.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"

namespace zendral_render {
namespace insert_share_test {
namespace {

using zendral_geom::Vec3;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::Insert;
using zendral_model::Layer;

constexpr double kPi = 3.14159265358979323846;

template <class Kind>
Entity make(std::uint64_t handle, Kind kind, Common c = {}) {
    return Entity{Handle{handle}, std::move(c), {std::move(kind)}};
}

Entity reference(std::uint64_t handle, Insert ins, Common c = {}) {
    Entity e{Handle{handle}, std::move(c), {}};
    e.kind.v = zendral_model::Boxed<Insert>(std::move(ins));
    return e;
}

Insert of(std::string block, Vec2 at, Vec2 scale = {1, 1}, double rotation = 0) {
    Insert ins;
    ins.block = std::move(block);
    ins.insert = Vec3{at.x, at.y, 0};
    ins.scale = Vec3{scale.x, scale.y, 1};
    ins.rotation = rotation;
    return ins;
}

void add_block(Drawing& d, const std::string& name, std::vector<Entity> entities) {
    Block b = Block::make(name);
    for (Entity& e : entities) b.entities.push(std::move(e));
    d.blocks[name] = std::make_shared<Block>(std::move(b));
}

Common by_block() {
    Common c;
    c.color = Color::ByBlock{};
    c.linetype = "ByBlock";
    c.lineweight = Lineweight::by_block();
    c.transparency = zendral_model::Transparency::by_block();
    return c;
}

// Block "Leaf": curves, a dashed line, text and a ray, most of it "ByBlock"
// on layer "0". Block "Mid" places Leaf scaled, turned, mirrored and as an
// array, twice each in places, with its own colours in between.
Drawing fixture() {
    Drawing d = Drawing::bare();
    Layer w = Layer::make("W");
    w.color = Color::Index{1};
    w.linetype = "Dashed";
    d.layers.push_back(w);
    Layer v = Layer::make("V");
    v.color = Color::Index{3};
    v.transparency = 40;
    d.layers.push_back(v);
    d.linetypes.push_back(zendral_model::Linetype::simple("Dashed", "", {0.5, -0.25}));

    zendral_model::Text text;
    text.insert = Vec3{0, -1, 0};
    text.height = 0.5;
    text.value = "Ab";
    Common dashed = by_block();
    dashed.linetype = "ByLayer";
    Common green;
    green.color = Color::Index{3};
    zendral_model::XLine ray;
    ray.base = Vec3{0, 0, 0};
    ray.dir = Vec3{1, 1, 0};
    add_block(d, "Leaf",
              {make(1, zendral_model::Line{{0, 0, 0}, {2, 0, 0}}, by_block()),
               make(2, zendral_model::Circle{{1, 1, 0}, 0.75}, by_block()),
               make(3, zendral_model::Arc{{0, 0, 0}, 3, 0.2, 2.5}, dashed),
               make(4, zendral_model::Line{{0, 2, 0}, {5, 2, 0}}, dashed),
               make(5, zendral_model::Boxed<zendral_model::Text>(text), by_block()),
               make(6, ray, green)});

    Insert array = of("Leaf", {20, 0}, {1, 1}, 0.3);
    array.cols = 3;
    array.rows = 2;
    array.colSpacing = 7;
    array.rowSpacing = 4;
    Common blue = by_block();
    blue.color = Color::Index{5};
    Common on_v = by_block();
    on_v.layer = "V";
    add_block(d, "Mid",
              {reference(10, of("Leaf", {0, 0})), reference(11, of("Leaf", {10, 0})),
               reference(12, of("Leaf", {0, 10}, {2, 2})),
               reference(13, of("Leaf", {10, 10}, {2, 2})),
               reference(14, of("Leaf", {0, 20}, {1, 1}, kPi / 6)),
               reference(15, of("Leaf", {0, 30}, {-1, 1})),
               reference(16, of("Leaf", {10, 30}, {-1, 1}), blue), reference(17, array, on_v),
               reference(18, of("Leaf", {40, 40}), blue)});
    return d;
}

// References of Mid at space level: plain, on a red layer, in colour,
// scaled and turned, mirrored; some repeated elsewhere.
std::vector<Entity> top_references() {
    Common on_w;
    on_w.layer = "W";
    Common yellow;
    yellow.color = Color::Index{2};
    yellow.lineweight = Lineweight::of_mm100(50);
    yellow.transparency = zendral_model::Transparency::of_percent(20);
    return {reference(0x100, of("Mid", {0, 0})),
            reference(0x101, of("Mid", {100, 0})),
            reference(0x102, of("Mid", {0, 100}), on_w),
            reference(0x103, of("Mid", {100, 100}), on_w),
            reference(0x104, of("Mid", {200, 0}), yellow),
            reference(0x105, of("Mid", {-100, 0}, {0.5, 0.25}, 1.0)),
            reference(0x106, of("Mid", {-100, -100}, {0.5, 0.25}, 1.0)),
            reference(0x107, of("Mid", {300, 300}, {-3, 3}, -0.5))};
}

Builder build(const Drawing& d, const std::vector<Entity>& refs, bool share,
              std::uint64_t spent = 0, std::atomic<std::uint64_t>* shared = nullptr) {
    Builder b;
    b.share_blocks = share;
    b.list.inserts = spent;
    b.shared_inserts = shared;
    for (const Entity& e : refs) entity(b, Ctx::top(d, e.handle), e);
    return b;
}

bool near(Vec2 a, Vec2 b) {
    if (!a.is_finite() || !b.is_finite()) return a.x == b.x && a.y == b.y;
    return a.dist(b) <= 1e-9 * (1.0 + b.len());
}

// The shared drawing gives the plain expansion's list: the same primitives in
// the same order with the same colours, handles and vertex ranges, and
// vertices equal but for rounding.
void expect_same(const DisplayList& got, const DisplayList& want, const std::string& what) {
    ASSERT_EQ(got.prims.size(), want.prims.size()) << what;
    for (std::size_t i = 0; i < want.prims.size(); ++i)
        ASSERT_EQ(got.prims[i], want.prims[i]) << what << ": primitive " << i;
    ASSERT_EQ(got.points.size(), want.points.size()) << what;
    ASSERT_EQ(got.tris.size(), want.tris.size()) << what;
    for (std::size_t i = 0; i < want.points.size(); ++i)
        ASSERT_TRUE(near(got.points[i], want.points[i])) << what << ": point " << i;
    for (std::size_t i = 0; i < want.tris.size(); ++i)
        ASSERT_TRUE(near(got.tris[i], want.tris[i])) << what << ": triangle vertex " << i;
    EXPECT_EQ(got.inserts, want.inserts) << what;
    EXPECT_EQ(got.bounds.is_empty(), want.bounds.is_empty()) << what;
    if (!want.bounds.is_empty()) {
        EXPECT_TRUE(near(got.bounds.min, want.bounds.min)) << what;
        EXPECT_TRUE(near(got.bounds.max, want.bounds.max)) << what;
    }
}

TEST(InsertShare, SharedDrawingEqualsThePlainExpansion) {
    const Drawing d = fixture();
    const std::vector<Entity> refs = top_references();
    const Builder plain = build(d, refs, false);
    const Builder shared = build(d, refs, true);
    ASSERT_GT(plain.list.prims.size(), 500u);
    expect_same(shared.list, plain.list, "whole budget");
    // Leaf is drawn once per distinct placement shape and inherited
    // properties; every other reference copies it.
    const InsertStats s = insert_stats(shared);
    EXPECT_GT(s.replayed, s.drawn);
    EXPECT_EQ(insert_stats(plain).drawn, 0u); // the plain build keeps no record
}

// With the budget nearly spent the shared build stops exactly where the plain
// one does, whichever unit is the last one left.
TEST(InsertShare, BudgetStopsTheSharedDrawingWhereThePlainOneStops) {
    const Drawing d = fixture();
    const std::vector<Entity> refs = top_references();
    const std::uint64_t total = build(d, refs, false).list.inserts;
    ASSERT_GT(total, 300u);
    for (std::uint64_t left = 0; left <= total; left += total / 41 + 1) {
        const std::uint64_t spent = kInsertBudget - left;
        const std::string what = std::to_string(left) + " units left";
        expect_same(build(d, refs, true, spent).list, build(d, refs, false, spent).list, what);

        std::atomic<std::uint64_t> a{spent};
        std::atomic<std::uint64_t> b{spent};
        const Builder shared = build(d, refs, true, 0, &a);
        const Builder plain = build(d, refs, false, 0, &b);
        expect_same(shared.list, plain.list, what + ", shared counter");
        EXPECT_EQ(a.load(), b.load()) << what;
    }
}

// Blocks "K0" ... "K9" are one definition under ten names, sharing its
// entities (as the copies of one referenced file do); block "Row" places each
// once. The content is drawn once and copied for the other nine, and the
// list is the plain expansion's.
TEST(InsertShare, BlocksSharingTheirEntitiesShareOneDrawing) {
    Drawing d = Drawing::bare();
    add_block(d, "K0",
              {make(1, zendral_model::Line{{0, 0, 0}, {1, 0, 0}}),
               make(2, zendral_model::Circle{{0.5, 0.5, 0}, 0.25}, by_block())});
    std::vector<Entity> row;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "K" + std::to_string(i);
        if (i > 0) {
            Block copy = *d.blocks.at("K0");
            copy.name = name;
            d.blocks[name] = std::make_shared<Block>(std::move(copy));
        }
        row.push_back(reference(10 + i, of(name, {3.0 * i, 0})));
    }
    add_block(d, "Row", std::move(row));
    const std::vector<Entity> top{reference(0x100, of("Row", {0, 0}))};
    const Builder shared = build(d, top, true);
    expect_same(shared.list, build(d, top, false).list, "ten names of one content");
    const InsertStats s = insert_stats(shared);
    EXPECT_EQ(s.drawn, 2u); // Row, and K0 for all ten
    EXPECT_EQ(s.replayed, 9u);
}

// Block "Self" holds a line and a reference to itself, moved; block "Copy"
// holds the same entities under another name, as copying a block whose
// content refers to the original leaves it. The cut of Self's cycle leaves
// its own reference out, while Copy lies on no cycle and draws Self inside
// itself: two different pictures of one content. `shared` makes Copy's
// entities Self's own storage, else a copy of them.
Drawing self_and_copy(bool shared) {
    Drawing d = Drawing::bare();
    const auto content = [] {
        std::vector<Entity> out;
        out.push_back(make(1, zendral_model::Line{{0, 0, 0}, {1, 0, 0}}));
        out.push_back(make(2, zendral_model::Circle{{0.5, 0.5, 0}, 0.25}, by_block()));
        out.push_back(reference(3, of("Self", {5, 0})));
        return out;
    };
    add_block(d, "Self", content());
    if (shared) {
        Block copy = *d.blocks.at("Self");
        copy.name = "Copy";
        d.blocks["Copy"] = std::make_shared<Block>(std::move(copy));
    } else {
        add_block(d, "Copy", content());
    }
    // Both placed at one point, inside one reference.
    add_block(d, "Pair", {reference(20, of("Self", {0, 0})), reference(21, of("Copy", {0, 0}))});
    return d;
}

// Blocks that share their entities stand for each other only where both lie
// on no cycle: a block on a cycle and one on none, sharing one content, each
// draw what they draw with contents of their own, whichever is met first,
// side by side or at one place, with kept drawings or without.
TEST(InsertShare, SharedContentOnACycleDrawsAsItsOwnBlock) {
    const Drawing shared = self_and_copy(true);
    const Drawing own = self_and_copy(false);
    const auto storage = [](const Drawing& d, const char* name) {
        std::vector<const void*> out;
        for (const auto& [id, entities] : d.blocks.at(name)->entities.chunk_slices())
            out.push_back(id);
        return out;
    };
    ASSERT_EQ(storage(shared, "Copy"), storage(shared, "Self"));
    ASSERT_NE(storage(own, "Copy"), storage(own, "Self"));
    const struct {
        const char* what;
        std::vector<Entity> refs;
    } cases[] = {
        {"Self, then Copy",
         {reference(0x100, of("Self", {0, 0})), reference(0x101, of("Copy", {0, 10}))}},
        {"Copy, then Self",
         {reference(0x100, of("Copy", {0, 10})), reference(0x101, of("Self", {0, 0}))}},
        {"Self and Copy at one place", {reference(0x100, of("Pair", {0, 0}))}},
        {"twice each, one inside Pair",
         {reference(0x100, of("Copy", {0, 10})), reference(0x101, of("Pair", {0, 0})),
          reference(0x102, of("Self", {0, 20})), reference(0x103, of("Copy", {0, 30}))}},
    };
    for (const auto& c : cases) {
        const Builder want = build(own, c.refs, false);
        // Self's line and circle once for each Self, twice for each Copy.
        ASSERT_GE(want.list.prims.size(), 6u) << c.what;
        for (bool share : {true, false}) {
            const std::string what = std::string(c.what) + (share ? ", kept drawings" : ", plain");
            expect_same(build(shared, c.refs, share).list, want.list, what);
        }
    }
}

// Block "F0" holds a line and a circle; block "Fk" ten references to
// F(k-1) side by side. `levels` levels under one reference.
Drawing fanout(int levels) {
    Drawing d = Drawing::bare();
    add_block(d, "F0",
              {make(1, zendral_model::Line{{0, 0, 0}, {1, 0, 0}}),
               make(2, zendral_model::Circle{{0.5, 0.5, 0}, 0.25})});
    for (int k = 1; k <= levels; ++k) {
        std::vector<Entity> refs;
        const double step = std::pow(12.0, k - 1);
        for (int i = 0; i < 10; ++i)
            refs.push_back(reference(10 + i, of("F" + std::to_string(k - 1), {i * step, 0})));
        add_block(d, "F" + std::to_string(k), std::move(refs));
    }
    return d;
}

// A billion leaves under 100,000 units of budget: each block's content is
// drawn entity by entity a few times (on the way down, and again where the
// budget runs out), every other reference copies it; all of the budget is
// spent.
TEST(InsertShare, FanoutDrawsEachBlockAFewTimes) {
    const Drawing d = fanout(9);
    const std::vector<Entity> top{reference(0x100, of("F9", {0, 0}))};
    const Builder b = build(d, top, true, kInsertBudget - 100'000);
    const InsertStats s = insert_stats(b);
    EXPECT_GE(b.list.inserts, kInsertBudget);
    EXPECT_LE(s.drawn, 2u * 10u);
    EXPECT_LE(s.entities, 10u * s.drawn);
    EXPECT_GT(s.replayed, s.drawn);
    EXPECT_GT(b.list.prims.size(), 20'000u);

    // Where the budget runs out inside the tree, the list is the plain one.
    const std::uint64_t spent = kInsertBudget - 30'000;
    expect_same(build(d, top, true, spent).list, build(d, top, false, spent).list,
                "fanout, 30,000 units left");
}

// Blocks "C0" ... "C19999", each a line and a reference to the next: only
// sixteen levels are entered, and the walk's work stays that small.
TEST(InsertShare, DeepChainStopsAtTheNestingLimit) {
    Drawing d = Drawing::bare();
    constexpr int kDepth = 20'000;
    for (int i = 0; i < kDepth; ++i) {
        add_block(d, "C" + std::to_string(i),
                  {make(1, zendral_model::Line{{0, 0, 0}, {1, 0, 0}}),
                   reference(2, of("C" + std::to_string(i + 1), {1, 1}))});
    }
    const std::vector<Entity> top{reference(0x100, of("C0", {0, 0}))};
    for (bool share : {true, false}) {
        const Builder b = build(d, top, share);
        EXPECT_EQ(b.list.prims.size(), kMaxDepth) << share;
        EXPECT_EQ(b.list.inserts, 3 * kMaxDepth) << share;
        if (share) {
            EXPECT_EQ(insert_stats(b).drawn, kMaxDepth);
            EXPECT_EQ(insert_stats(b).entities, 2 * kMaxDepth);
        }
    }
}

} // namespace
} // namespace insert_share_test
} // namespace zendral_render
