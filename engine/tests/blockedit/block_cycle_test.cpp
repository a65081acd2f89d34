// Blocks that enter each other in a cycle with fan-out: block C0 holds F
// references to C1, and C1 a circle and a reference back to C0. Every walk
// over nested block content cuts the cycle at its first repetition: a
// reference to C0 shows C1's circle F times, once per reference, and nothing
// of the turns the cycle would repeat. Each walk is checked at fan-out 5 and
// 50 (the second would otherwise fill the whole drawing budget of every walk).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/snap/snap.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/space.hpp"

namespace block_cycle_test {
namespace {

using zendral_engine::Session;
using zendral_geom::Bounds2;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::Space;
namespace select = zendral_engine::select;
namespace snap = zendral_engine::snap;

// C0's references to C1 lie 0.37 apart from x = 2 on; C1's reference back to
// C0 lies 2 along.
constexpr double kStep = 0.37;

double x_of(int i) {
    return 2.0 + kStep * i;
}

Insert ref(const std::string& block, Vec2 at) {
    Insert ins;
    ins.block = block;
    ins.insert = {at.x, at.y, 0};
    return ins;
}

void add_block(Drawing& d, const std::string& name, std::vector<EntityKind> kinds) {
    auto b = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
    for (EntityKind& k : kinds) {
        Entity e;
        e.handle = Handle{d.next_handle++};
        e.kind = std::move(k);
        b->entities.push(std::move(e));
    }
    d.blocks[name] = std::move(b);
}

// A session whose drawing holds the cycle and one reference to C0 at the
// origin.
struct Cycle {
    Session s = Session::empty();
    int fanout = 0;
    Handle top;

    explicit Cycle(int f) : fanout(f) {
        s.new_drawing(false);
        Drawing& d = **s.doc_mut();
        std::vector<EntityKind> refs;
        for (int i = 0; i < f; ++i) refs.push_back(EntityKind{ref("C1", {x_of(i), 0})});
        add_block(d, "C0", std::move(refs));
        add_block(d, "C1", {EntityKind{zendral_model::Circle{{0, 0, 0}, 1.0}},
                            EntityKind{ref("C0", {2, 0})}});
        top = *s.add_entity(EntityKind{ref("C0", {0, 0})});
    }
    const Drawing& drawing() const { return *s.docs[s.current].drawing; }
    // Where the second turn of the cycle would put its last circle: C1's
    // reference to C0, 2 along from the last C1, and that C0's last C1.
    Vec2 repeated() const { return {x_of(fanout - 1) + 2.0 + x_of(fanout - 1), 0.0}; }
    // What the cut leaves: one circle per reference of C0.
    Bounds2 drawn() const { return {{x_of(0) - 1.0, -1.0}, {x_of(fanout - 1) + 1.0, 1.0}}; }
};

class BlockCycle : public ::testing::TestWithParam<int> {};

// `tol`: a display list holds circles as polygons within the chord tolerance.
void expect_box(const Bounds2& got, const Bounds2& want, double tol = 1e-9) {
    EXPECT_NEAR(got.min.x, want.min.x, tol);
    EXPECT_NEAR(got.min.y, want.min.y, tol);
    EXPECT_NEAR(got.max.x, want.max.x, tol);
    EXPECT_NEAR(got.max.y, want.max.y, tol);
}

TEST_P(BlockCycle, DrawingAndPlotShowEachCircleOnce) {
    const Cycle c(GetParam());
    for (bool plotting : {false, true}) {
        const zendral_render::DisplayList l =
            zendral_render::build_space(c.drawing(), Space::model(), {}, plotting);
        EXPECT_EQ(l.prims.size(), static_cast<std::size_t>(c.fanout)) << plotting;
        // The instance of C0, its references, and per C1 its instance and
        // its two entities.
        EXPECT_EQ(l.inserts, 1u + 4u * static_cast<std::uint64_t>(c.fanout)) << plotting;
        expect_box(l.bounds, c.drawn(), 0.01);
    }
}

TEST_P(BlockCycle, ExtentsEndWhereTheCycleRepeats) {
    const Cycle c(GetParam());
    expect_box(c.drawing().extents(Space::model()), c.drawn());
    const Entity& top = **c.drawing().entity(c.top);
    expect_box(zendral_model::extents::entity_bounds(c.drawing(), top, 0), c.drawn());
    // Entered from C1, the cycle is cut at C1 again: the circle, and C0's
    // references to C1 draw nothing.
    const Entity from_c1{Handle{1}, {}, EntityKind{ref("C1", {0, 0})}};
    expect_box(zendral_model::extents::entity_bounds(c.drawing(), from_c1, 0), {{-1, -1}, {1, 1}});
}

TEST_P(BlockCycle, SnapVisitsEachCircleOnce) {
    const Cycle c(GetParam());
    const Insert& top = *c.drawing().entity(c.top)->get()->kind.get<Insert>();
    std::size_t circles = 0;
    std::uint32_t budget = 20'000;
    snap::block_leaves(c.drawing(), top, Mat3::identity(), 0, budget, {},
                       [&](const Entity& leaf, const Mat3&) {
                           EXPECT_NE(leaf.kind.get<zendral_model::Circle>(), nullptr);
                           ++circles;
                       });
    EXPECT_EQ(circles, static_cast<std::size_t>(c.fanout));
    // The last circle's rightmost quadrant snaps; a repeated one is not there.
    const Vec2 last{x_of(c.fanout - 1) + 1.0, 0};
    const auto hit = snap::osnap(c.drawing(), Space::model(), snap::kQuadrant, std::nullopt,
                                 false, last.x + 0.05, 0.05, 0.2);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.x, last.x, 1e-9);
    const Vec2 far = c.repeated() + Vec2{1.0, 0.0};
    EXPECT_FALSE(snap::osnap(c.drawing(), Space::model(), snap::kQuadrant, std::nullopt, false,
                             far.x + 0.05, 0.05, 0.2));
}

TEST_P(BlockCycle, SelectionFindsNothingWhereOnlyARepetitionWouldBe) {
    const Cycle c(GetParam());
    const Vec2 far = c.repeated() + Vec2{1.0, 0.0};
    EXPECT_FALSE(select::pick(c.drawing(), Space::model(), far.x, far.y, 0.1));
    EXPECT_TRUE(
        select::select_window(c.drawing(), Space::model(), {far - Vec2{0.2, 0.2}, far + Vec2{0.2, 0.2}}, true)
            .empty());
    // The last circle drawn picks the reference.
    const Vec2 edge{x_of(c.fanout - 1) + 1.0, 0.0};
    EXPECT_EQ(select::pick(c.drawing(), Space::model(), edge.x, edge.y, 0.1), c.top);
}

// Exploding the reference to C0 puts its references to C1 in model space:
// each then shows its circle, and the cycle through C0 back to C1 is cut.
TEST_P(BlockCycle, ExplodedReferencesEachShowTheirCircle) {
    Cycle c(GetParam());
    ASSERT_TRUE(c.s.execute("explode", nlohmann::json{{"handles", {c.top.hex()}}}));
    const Drawing& d = c.drawing();
    ASSERT_EQ(d.model.size(), static_cast<std::size_t>(c.fanout));
    const zendral_render::DisplayList l = zendral_render::build_space(d, Space::model(), {}, false);
    EXPECT_EQ(l.prims.size(), static_cast<std::size_t>(c.fanout));
    expect_box(d.extents(Space::model()), c.drawn());
}

INSTANTIATE_TEST_SUITE_P(FanOut, BlockCycle, ::testing::Values(5, 50));

} // namespace
} // namespace block_cycle_test
