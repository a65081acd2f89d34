#include "zendral_engine/session/finite.hpp"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <vector>
#include <memory>

#include "../engine_test_support.hpp"

namespace {

using namespace zendral_model;
using zendral_engine::finite::entity_fails;
using zendral_engine::finite::first_non_finite;

using zendral_engine::test::kNaN;
using zendral_engine::test::kInf;

EntityKind line_xy(double x0, double y0, double x1, double y1) {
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
    EXPECT_FALSE(entity_fails(d, entity(line_xy(0, 0, 1, 1))));
    EXPECT_TRUE(entity_fails(d, entity(line_xy(0, kNaN, 1, 1))));
    EXPECT_TRUE(entity_fails(d, entity(line_xy(0, 0, kInf, 1))));
    // Finite numbers whose box overflows: a circle reaching past the largest double.
    EXPECT_TRUE(entity_fails(d, entity({Circle{{1.7e308, 0, 0}, 1.7e308}})));
    Entity bad_common = entity(line_xy(0, 0, 1, 1));
    bad_common.common.ltscale = kNaN;
    EXPECT_TRUE(entity_fails(d, bad_common));
}

TEST(Finite, OnlyWhatTheStepTouchedIsExamined) {
    Drawing before = Drawing::bare();
    const Handle old_bad =
        add(before, line_xy(0, kNaN, 1, 1)); // already broken, e.g. read from a file
    const Handle ok = add(before, line_xy(0, 0, 1, 1));

    Drawing unchanged = before;
    EXPECT_EQ(first_non_finite(before, unchanged), std::nullopt);

    Drawing touched_fine = before;
    ASSERT_TRUE(touched_fine.modify_entity(ok, [](Entity& e) { e.common.layer = "A"; }).ok());
    EXPECT_EQ(first_non_finite(before, touched_fine), std::nullopt); // old_bad is not looked at

    Drawing broken = before;
    ASSERT_TRUE(broken.modify_entity(ok, [](Entity& e) { e.kind.get<Line>()->b.x = kInf; }).ok());
    EXPECT_EQ(first_non_finite(before, broken), ok);

    Drawing added = before;
    const Handle fresh = add(added, line_xy(kNaN, 0, 1, 1));
    EXPECT_EQ(first_non_finite(before, added), fresh);
    EXPECT_NE(fresh, old_bad);
}

TEST(Finite, LayoutsAndBlocksAreChecked) {
    Drawing before = Drawing::bare();

    Drawing in_layout = before;
    const Handle paper = add(in_layout, line_xy(0, 0, kNaN, 0), Space::paper("Layout1"));
    EXPECT_EQ(first_non_finite(before, in_layout), paper);

    Drawing with_block = before;
    auto block = std::make_shared<Block>(Block::make("B"));
    block->entities.push(Entity{Handle{900}, Common{}, line_xy(0, 0, 1, kInf)});
    with_block.blocks["B"] = block;
    EXPECT_EQ(first_non_finite(before, with_block), Handle{900});

    // A block definition that is still the same shared piece is not looked into.
    EXPECT_EQ(first_non_finite(with_block, with_block), std::nullopt);
    Drawing copy = with_block;
    add(copy, line_xy(0, 0, 1, 1));
    EXPECT_EQ(first_non_finite(with_block, copy), std::nullopt);
}

// Entities that a step only moved, to other chunks or within their own, are
// the same entities as before and are not examined, however they moved;
// a moved one that also changed, or a new one among them, still is.
TEST(Finite, MovedEntitiesAreTheSameEntities) {
    Drawing before = Drawing::bare();
    std::vector<Handle> h;
    for (int i = 0; i < 3000; ++i) {
        const bool broken = i == 5 || i == 2100; // read broken from a file
        h.push_back(add(before, line_xy(0, broken ? kNaN : double(i), 1, 1)));
    }
    std::vector<Handle> every_third;
    for (std::size_t i = 0; i < h.size(); i += 3) every_third.push_back(h[i]);
    every_third.push_back(h[5]);
    std::vector<Handle> first_chunk(h.begin(), h.begin() + EntityStore::kChunkFill);

    struct Case {
        const char* what;
        std::function<void(Drawing&)> step;
        const Handle* reported; // null: none
    };
    Handle fresh;
    const Case cases[] = {
        {"every third into chunks of their own",
         [&](Drawing& d) { d.model.move_block(every_third, std::nullopt, true); }, nullptr},
        {"a whole chunk to the back, its chunk gone",
         [&](Drawing& d) { d.model.move_block(first_chunk, h[2999], true); }, nullptr},
        {"within a chunk, out of step with it",
         [&](Drawing& d) {
             ASSERT_TRUE(d.model.move_next_to(h[5], h[900], true));
             ASSERT_TRUE(d.model.move_next_to(h[40], h[1000], false));
         },
         nullptr},
        {"a small block above one entity",
         [&](Drawing& d) {
             d.model.move_block(std::vector{h[2100], h[7], h[5]}, h[1500], true);
         },
         nullptr},
        {"moved, then changed",
         [&](Drawing& d) {
             d.model.move_block(every_third, std::nullopt, false);
             ASSERT_TRUE(d.modify_entity(h[300], [](Entity& e) { e.kind.get<Line>()->b.x = kInf; })
                             .ok());
         },
         &h[300]},
        {"moved, and a new one among them",
         [&](Drawing& d) {
             d.model.move_block(every_third, std::nullopt, true);
             fresh = add(d, line_xy(0, kNaN, 1, 1));
             d.model.move_block(std::vector{fresh}, h[2997], false);
         },
         &fresh},
    };
    for (const Case& c : cases) {
        Drawing after = before;
        c.step(after);
        const std::optional<Handle> want =
            c.reported ? std::optional<Handle>(*c.reported) : std::nullopt;
        EXPECT_EQ(first_non_finite(before, after), want) << c.what;
    }
}


// A command that made a whole space anew and checked each entity as it made
// it (a move of everything) vouches for them: the check after the command
// reads only what changed since, and only when the space held the store the
// command started from. The entity planted broken below stands for one the
// command vouched for; it shows which entities are read again.
TEST(Finite, WhatACommandCheckedAsItMadeASpaceIsNotReadAgain) {
    constexpr int kCount = 3000;
    Drawing before = Drawing::bare();
    std::vector<Handle> h;
    for (int i = 0; i < kCount; ++i) h.push_back(add(before, line_xy(i, 0, i + 1.0, 1)));
    add(before, line_xy(0, 0, 1, 1), Space::paper("Layout1"));
    Drawing moved = before;
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(moved
                        .modify_entity(h[std::size_t(i)],
                                       [&](Entity& e) {
                                           e.kind.get<Line>()->a.x += 1.0;
                                           if (i == 10) e.kind.get<Line>()->b.y = kNaN;
                                       })
                        .ok());
    const zendral_engine::finite::Checked checked{Space::model(), before.model, moved.model};
    ASSERT_EQ(first_non_finite(before, moved), h[10]);

    Drawing other_source = before;
    ASSERT_TRUE(other_source.modify_entity(h[0], [](Entity& e) { e.common.layer = "A"; }).ok());
    struct Case {
        const char* what;
        std::function<void(Drawing&)> after_check; // what changed since
        zendral_engine::finite::Checked vouch;
        std::optional<Handle> reported;
    };
    const Case cases[] = {
        {"nothing since", [](Drawing&) {}, checked, std::nullopt},
        {"one changed since",
         [&](Drawing& d) {
             ASSERT_TRUE(
                 d.modify_entity(h[2500], [](Entity& e) { e.kind.get<Line>()->b.x = kInf; }).ok());
         },
         checked, h[2500]},
        {"one added since", [&](Drawing& d) { add(d, line_xy(0, kNaN, 1, 1)); }, checked,
         Handle{before.next_handle}},
        {"made from another store",
         [](Drawing&) {},
         {Space::model(), other_source.model, moved.model},
         h[10]},
        {"made for another space",
         [](Drawing&) {},
         {Space::paper("Layout1"), before.model, moved.model},
         h[10]},
    };
    for (const Case& c : cases) {
        Drawing after = moved;
        c.after_check(after);
        EXPECT_EQ(first_non_finite(before, after, &c.vouch), c.reported) << c.what;
    }
}

// Which entities can be checked apart from the drawing they live in: not
// those whose box shows a block or is sized by a style or an annotation scale.
TEST(Finite, EntitiesThatStandAlone) {
    auto entity = [](EntityKind k) { return Entity{Handle{1}, Common{}, std::move(k)}; };
    EXPECT_TRUE(zendral_engine::finite::stands_alone(entity(line_xy(0, 0, 1, 1))));
    EXPECT_TRUE(zendral_engine::finite::stands_alone(entity({Circle{{0, 0, 0}, 1}})));
    EXPECT_FALSE(zendral_engine::finite::stands_alone(entity({Boxed<Insert>{Insert{}}})));
    EXPECT_FALSE(zendral_engine::finite::stands_alone(entity({Boxed<Dimension>{Dimension{}}})));
    Entity annotative = entity(line_xy(0, 0, 1, 1));
    annotative.common.annoScales = std::vector<AnnoScale>{AnnoScale{}};
    EXPECT_FALSE(zendral_engine::finite::stands_alone(annotative));
}

// A step that changed every entity of a large space (a move of everything)
// has them all examined, on many cores; the one reported is still the first
// failing one in the store's order, wherever the others are.
TEST(Finite, AWholeLargeSpaceChangedReportsItsFirstFailureInStoreOrder) {
    constexpr int kCount = 20000;
    Drawing before = Drawing::bare();
    std::vector<Handle> h;
    for (int i = 0; i < kCount; ++i) h.push_back(add(before, line_xy(i, 0, i + 1.0, 1)));
    struct Case {
        const char* what;
        std::vector<int> broken; // which entities the step breaks
        std::optional<int> reported;
    };
    const Case cases[] = {
        {"none broken", {}, std::nullopt},
        {"one near the end", {kCount - 1}, kCount - 1},
        {"a later one listed first", {15000, 3001, 19999}, 3001},
        {"the very first", {0, 1, 2}, 0},
    };
    for (const Case& c : cases) {
        Drawing after = before;
        for (int i = 0; i < kCount; ++i) {
            const bool breaks = std::find(c.broken.begin(), c.broken.end(), i) != c.broken.end();
            ASSERT_TRUE(after
                            .modify_entity(h[std::size_t(i)],
                                           [&](Entity& e) {
                                               e.kind.get<Line>()->b.y = breaks ? kNaN : 2.0;
                                           })
                            .ok());
        }
        const std::optional<Handle> got = first_non_finite(before, after);
        if (c.reported)
            EXPECT_EQ(got, h[std::size_t(*c.reported)]) << c.what;
        else
            EXPECT_EQ(got, std::nullopt) << c.what;
    }

    // One read broken and only moved, to another chunk and in front of the
    // one the step broke: passed over, though it fails.
    Drawing read_broken = Drawing::bare();
    std::vector<Handle> r;
    for (int i = 0; i < kCount; ++i)
        r.push_back(add(read_broken, line_xy(i, i == 7 ? kNaN : 0.0, i + 1.0, 1)));
    for (const std::optional<int> broken : {std::optional<int>{}, std::optional<int>{12000}}) {
        Drawing after = read_broken;
        for (int i = 0; i < kCount; ++i) {
            if (i == 7) continue;
            ASSERT_TRUE(after
                            .modify_entity(r[std::size_t(i)],
                                           [&](Entity& e) {
                                               e.kind.get<Line>()->b.y = i == broken ? kNaN : 2.0;
                                           })
                            .ok());
        }
        after.model.move_block(std::vector{r[7]}, r[11000], false);
        if (broken)
            EXPECT_EQ(first_non_finite(read_broken, after), r[std::size_t(*broken)]);
        else
            EXPECT_EQ(first_non_finite(read_broken, after), std::nullopt);
    }
}

} // namespace
