#include "zendral_engine/finite.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <memory>

#include "engine_test_support.hpp"

namespace {

using namespace zendral_model;
using zendral_engine::finite::entity_fails;
using zendral_engine::finite::first_non_finite;

using zendral_engine::test::kNaN;
using zendral_engine::test::kInf;

EntityKind line(double x0, double y0, double x1, double y1) {
    return {Line{{x0, y0, 0}, {x1, y1, 0}}};
}

Handle add(Drawing& d, EntityKind k, const Space& space = Space::model()) {
    auto h = d.add(space, Common{}, std::move(k));
    EXPECT_TRUE(h.ok());
    return *h;
}

TEST(Finite, EntityTestLooksAtNumbersAndAtTheDisplayedBox) {
    const Drawing d = Drawing::bare();
    auto entity = [](EntityKind k) { return Entity{Handle{1}, Common{}, std::move(k)}; };
    EXPECT_FALSE(entity_fails(d, entity(line(0, 0, 1, 1))));
    EXPECT_TRUE(entity_fails(d, entity(line(0, kNaN, 1, 1))));
    EXPECT_TRUE(entity_fails(d, entity(line(0, 0, kInf, 1))));
    // Finite numbers whose box overflows: a circle reaching past the largest double.
    EXPECT_TRUE(entity_fails(d, entity({Circle{{1.7e308, 0, 0}, 1.7e308}})));
    Entity bad_common = entity(line(0, 0, 1, 1));
    bad_common.common.ltscale = kNaN;
    EXPECT_TRUE(entity_fails(d, bad_common));
}

TEST(Finite, OnlyWhatTheStepTouchedIsExamined) {
    Drawing before = Drawing::bare();
    const Handle old_bad =
        add(before, line(0, kNaN, 1, 1)); // already broken, e.g. read from a file
    const Handle ok = add(before, line(0, 0, 1, 1));

    Drawing unchanged = before;
    EXPECT_EQ(first_non_finite(before, unchanged), std::nullopt);

    Drawing touched_fine = before;
    ASSERT_TRUE(touched_fine.modify_entity(ok, [](Entity& e) { e.common.layer = "A"; }).ok());
    EXPECT_EQ(first_non_finite(before, touched_fine), std::nullopt); // old_bad is not looked at

    Drawing broken = before;
    ASSERT_TRUE(broken.modify_entity(ok, [](Entity& e) { e.kind.get<Line>()->b.x = kInf; }).ok());
    EXPECT_EQ(first_non_finite(before, broken), ok);

    Drawing added = before;
    const Handle fresh = add(added, line(kNaN, 0, 1, 1));
    EXPECT_EQ(first_non_finite(before, added), fresh);
    EXPECT_NE(fresh, old_bad);
}

TEST(Finite, LayoutsAndBlocksAreChecked) {
    Drawing before = Drawing::bare();

    Drawing in_layout = before;
    const Handle paper = add(in_layout, line(0, 0, kNaN, 0), Space::paper("Layout1"));
    EXPECT_EQ(first_non_finite(before, in_layout), paper);

    Drawing with_block = before;
    auto block = std::make_shared<Block>(Block::make("B"));
    block->entities.push(Entity{Handle{900}, Common{}, line(0, 0, 1, kInf)});
    with_block.blocks["B"] = block;
    EXPECT_EQ(first_non_finite(before, with_block), Handle{900});

    // A block definition that is still the same shared piece is not looked into.
    EXPECT_EQ(first_non_finite(with_block, with_block), std::nullopt);
    Drawing copy = with_block;
    add(copy, line(0, 0, 1, 1));
    EXPECT_EQ(first_non_finite(with_block, copy), std::nullopt);
}

} // namespace
