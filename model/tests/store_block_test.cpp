// EntityStore::move_block: the order it leaves, checked against a plain list
// that moves the same entities one by one, the chunks it leaves shared with
// a copy, and the refusals that change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <unordered_set>
#include <vector>

#include "zendral_model/store.hpp"

namespace store_block_test {

using namespace zendral_model;

EntityStore numbered(std::uint64_t count) {
    EntityStore s;
    for (std::uint64_t h = 1; h <= count; ++h) {
        Entity e;
        e.handle = Handle{h};
        e.kind.v = Line{{static_cast<double>(h), 0.0, 0.0}, {0.0, 1.0, 0.0}};
        s.push(std::move(e));
    }
    return s;
}

std::vector<std::uint64_t> order_of(const EntityStore& s) {
    std::vector<std::uint64_t> out;
    for (Handle h : s.handles()) out.push_back(h.value);
    return out;
}

using BlockOrder = EntityStore::BlockOrder;

// The order moving the listed entities one at a time would give: each
// found one taken out, then all put back as a block in the order listed,
// or in the order they stood in.
std::vector<std::uint64_t> expected_order(std::vector<std::uint64_t> order,
                                          const std::vector<Handle>& moved,
                                          std::optional<Handle> anchor, bool after,
                                          BlockOrder kept = BlockOrder::listed) {
    std::vector<std::uint64_t> block;
    std::set<std::uint64_t> seen;
    // Looked up in a set rather than searched for: the random changes move
    // thousands out of thousands, and a search for each was most of the
    // test's time.
    const std::unordered_set<std::uint64_t> present(order.begin(), order.end());
    for (Handle h : moved) {
        if (!present.contains(h.value)) continue;
        if (seen.insert(h.value).second) block.push_back(h.value);
    }
    if (kept == BlockOrder::stored) {
        block.clear();
        for (std::uint64_t h : order)
            if (seen.contains(h)) block.push_back(h);
    }
    std::erase_if(order, [&](std::uint64_t h) { return seen.contains(h); });
    auto at = after ? order.end() : order.begin();
    if (anchor) {
        at = std::find(order.begin(), order.end(), anchor->value);
        if (after) ++at;
    }
    order.insert(at, block.begin(), block.end());
    return order;
}

// Every entity is found through the index as the pointer the walk shows,
// no chunk is empty and none is over the split size.
void expect_sound(const EntityStore& s) {
    std::size_t walked = 0;
    for (const auto& [id, entities] : s.chunk_slices()) {
        EXPECT_FALSE(entities.empty());
        EXPECT_LE(entities.size(), EntityStore::kSplitThreshold);
        for (const EntityPtr& e : entities) {
            ++walked;
            const EntityPtr* found = s.get(e->handle);
            ASSERT_NE(found, nullptr) << e->handle.debug();
            ASSERT_EQ(found->get(), e.get()) << e->handle.debug();
        }
    }
    EXPECT_EQ(walked, s.size());
}

TEST(EntityStoreBlock, LeavesTheOrderSingleMovesWouldGive) {
    struct Case {
        const char* what;
        std::uint64_t size;
        std::vector<std::uint64_t> moved;
        std::optional<std::uint64_t> anchor;
        bool after;
        BlockOrder kept = BlockOrder::listed;
    };
    const Case cases[] = {
        {"to the front", 10, {3, 6, 9}, std::nullopt, true},
        {"stored order to the front", 10, {9, 3, 6, 3}, std::nullopt, true, BlockOrder::stored},
        {"stored order under an anchor", 3000, {2999, 7, 1500, 1024, 1025}, 1026, false,
         BlockOrder::stored},
        {"stored order, a large block above an anchor", 5000, {4000, 3, 2, 1, 4999, 2048}, 2047,
         true, BlockOrder::stored},
        {"to the back", 10, {3, 6, 9}, std::nullopt, false},
        {"listed order is kept", 10, {9, 3, 6}, std::nullopt, true},
        {"already on top", 10, {9, 10}, std::nullopt, true},
        {"after an anchor below them", 10, {7, 8}, 2, true},
        {"before an anchor above them", 10, {1, 2}, 9, false},
        {"after an anchor among their places", 10, {2, 9}, 5, true},
        {"repeats and missing handles", 10, {4, 4, 77, 2, 4}, std::nullopt, false},
        {"every entity", 5, {5, 4, 3, 2, 1}, std::nullopt, true},
        {"across chunks to the back", 3000, {1500, 2999, 10}, std::nullopt, false},
        {"into a full chunk after its last", 2100, {5, 6}, 1024, true},
    };
    for (const Case& c : cases) {
        EntityStore s = numbered(c.size);
        std::vector<Handle> moved;
        for (std::uint64_t h : c.moved) moved.push_back(Handle{h});
        std::optional<Handle> anchor;
        if (c.anchor) anchor = Handle{*c.anchor};
        const auto want = expected_order(order_of(s), moved, anchor, c.after, c.kept);
        std::unordered_set<std::uint64_t> distinct;
        for (std::uint64_t h : c.moved)
            if (h <= c.size) distinct.insert(h);
        EXPECT_EQ(s.move_block(moved, anchor, c.after, c.kept), distinct.size()) << c.what;
        EXPECT_EQ(order_of(s), want) << c.what;
        EXPECT_EQ(s.size(), c.size) << c.what;
        expect_sound(s);
    }
}

TEST(EntityStoreBlock, RandomBlocksMatchTheListModel) {
    std::mt19937_64 rng(38106);
    for (int round = 0; round < 60; ++round) {
        const std::uint64_t size = 1 + rng() % 6000;
        EntityStore s = numbered(size);
        // Earlier single moves leave chunks of uneven sizes behind.
        for (int k = 0; k < 20; ++k)
            s.move_next_to(Handle{1 + rng() % size}, Handle{1 + rng() % size}, rng() % 2 == 0);
        const std::uint64_t count = rng() % 4 == 0 ? rng() % (size + 1) : rng() % 40;
        std::vector<Handle> moved;
        for (std::uint64_t k = 0; k < count; ++k) moved.push_back(Handle{1 + rng() % (size + 5)});
        std::optional<Handle> anchor;
        if (rng() % 3 != 0) {
            // An anchor that is not moved, when there is one.
            std::unordered_set<std::uint64_t> taken;
            for (Handle h : moved) taken.insert(h.value);
            for (int tries = 0; tries < 50 && !anchor; ++tries) {
                const std::uint64_t a = 1 + rng() % size;
                if (!taken.contains(a)) anchor = Handle{a};
            }
        }
        const bool after = rng() % 2 == 0;
        const BlockOrder kept = rng() % 2 == 0 ? BlockOrder::listed : BlockOrder::stored;
        // Half the rounds share every chunk with a copy, whose entities stay
        // in place while the private versions are made.
        std::optional<EntityStore> before;
        if (round % 2 == 0) before = s;
        const auto had = order_of(s);
        const auto want = expected_order(had, moved, anchor, after, kept);
        s.move_block(moved, anchor, after, kept);
        ASSERT_EQ(order_of(s), want) << "round " << round;
        expect_sound(s);
        if (before) {
            EXPECT_EQ(order_of(*before), had) << "round " << round;
            expect_sound(*before);
        }
    }
}

TEST(EntityStoreBlock, TouchesOnlyTheChunksOfTheMovedAndTheAnchor) {
    // Chunks of 1024: entity 5000 sits in the fifth, 1 in the first and the
    // anchor 3000 in the third; the second and fourth stay shared.
    EntityStore s = numbered(6000);
    const EntityStore copy = s;
    const auto slices = copy.chunk_slices();
    ASSERT_EQ(s.move_block(std::vector{Handle{5000}, Handle{1}}, Handle{3000}, true), 2u);
    std::vector<const void*> now;
    for (const auto& [id, entities] : s.chunk_slices()) now.push_back(id);
    for (std::size_t i : {1u, 3u, 5u}) {
        EXPECT_NE(std::find(now.begin(), now.end(), slices[i].first), now.end()) << i;
    }
    for (std::size_t i : {0u, 2u, 4u}) {
        EXPECT_EQ(std::find(now.begin(), now.end(), slices[i].first), now.end()) << i;
    }
    EXPECT_EQ(order_of(copy).front(), 1u);
}

TEST(EntityStoreBlock, ABlockLargerThanAChunkComesInChunksOfItsOwn) {
    EntityStore s = numbered(5000);
    std::vector<Handle> moved;
    for (std::uint64_t h = 2; h <= 5000; h += 2) moved.push_back(Handle{h});
    const auto want = expected_order(order_of(s), moved, Handle{1001}, false);
    ASSERT_EQ(s.move_block(moved, Handle{1001}, false), 2500u);
    EXPECT_EQ(order_of(s), want);
    expect_sound(s);
    for (const auto& [id, entities] : s.chunk_slices())
        EXPECT_LE(entities.size(), EntityStore::kChunkFill);
}

// A block large enough to be taken out of its chunks on several threads,
// from chunks shared with a copy: the copy keeps every entity in its place.
TEST(EntityStoreBlock, ALargeBlockFromSharedChunks) {
    for (const bool after : {true, false}) {
        EntityStore s = numbered(12000);
        const EntityStore copy = s;
        // Listed backwards, put back as they stood: the odd handles keep
        // their order, the even ones come as one block at an end.
        std::vector<Handle> moved;
        for (std::uint64_t h = 12000; h >= 2; h -= 2) moved.push_back(Handle{h});
        ASSERT_EQ(s.move_block(moved, std::nullopt, after, BlockOrder::stored), 6000u);
        std::vector<std::uint64_t> odd, even, want;
        for (std::uint64_t h = 1; h <= 12000; ++h) (h % 2 ? odd : even).push_back(h);
        want = after ? odd : even;
        want.insert(want.end(), (after ? even : odd).begin(), (after ? even : odd).end());
        EXPECT_EQ(order_of(s), want) << after;
        expect_sound(s);
        std::vector<std::uint64_t> all(12000);
        for (std::uint64_t h = 1; h <= 12000; ++h) all[h - 1] = h;
        EXPECT_EQ(order_of(copy), all) << after;
        expect_sound(copy);
    }
}

TEST(EntityStoreBlock, PositionsAreTheDrawOrderPlaces) {
    EntityStore s = numbered(3000);
    // Uneven chunks: the front of the order moved behind entity 2500.
    std::vector<Handle> moved;
    for (std::uint64_t h = 1; h <= 1500; ++h) moved.push_back(Handle{h});
    s.move_block(moved, Handle{2500}, true);
    const std::vector<std::uint64_t> order = order_of(s);
    const std::vector<Handle> asked{Handle{1}, Handle{3000}, Handle{9999}, Handle{2500},
                                    Handle{1501}, Handle{1}};
    const auto got = s.positions(asked);
    ASSERT_EQ(got.size(), asked.size());
    for (std::size_t k = 0; k < asked.size(); ++k) {
        const auto it = std::find(order.begin(), order.end(), asked[k].value);
        if (it == order.end()) {
            EXPECT_FALSE(got[k]) << asked[k].debug();
        } else {
            ASSERT_TRUE(got[k]) << asked[k].debug();
            EXPECT_EQ(*got[k], static_cast<std::size_t>(it - order.begin())) << asked[k].debug();
        }
    }
}

TEST(EntityStoreBlock, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> moved;
        std::optional<std::uint64_t> anchor;
    };
    const Case cases[] = {
        {"anchor missing", {3, 4}, 9999},
        {"anchor among the moved", {3, 4}, 4},
        {"nothing here to move", {8888, 9999}, std::nullopt},
        {"nothing listed", {}, 2},
    };
    for (const Case& c : cases) {
        for (bool after : {false, true}) {
            EntityStore s = numbered(1030);
            const EntityStore copy = s;
            std::vector<Handle> moved;
            for (std::uint64_t h : c.moved) moved.push_back(Handle{h});
            std::optional<Handle> anchor;
            if (c.anchor) anchor = Handle{*c.anchor};
            EXPECT_EQ(s.move_block(moved, anchor, after), 0u) << c.what;
            EXPECT_EQ(order_of(s), order_of(copy)) << c.what;
            const auto a = s.chunk_slices();
            const auto b = copy.chunk_slices();
            ASSERT_EQ(a.size(), b.size()) << c.what;
            for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].first, b[i].first) << c.what;
        }
    }
}

// Block moves, single moves that split chunks, removals that empty chunks
// and pushes at the front, one after another on the same store: every chunk
// id still names its own chunk, and every handle still finds its entity.
TEST(EntityStoreBlock, ChunkIdsNameTheirChunksThroughMixedChanges) {
    std::mt19937_64 rng(4711);
    EntityStore s = numbered(9000);
    std::vector<std::uint64_t> order = order_of(s);
    std::uint64_t next_handle = 9001;
    for (int step = 0; step < 200; ++step) {
        const std::size_t size = order.size();
        switch (rng() % 4) {
        case 0: { // a block of up to a few thousand, around an anchor or at an end
            std::vector<Handle> moved;
            const std::uint64_t count = 1 + rng() % 3000;
            for (std::uint64_t k = 0; k < count; ++k) moved.push_back(Handle{order[rng() % size]});
            std::optional<Handle> anchor;
            const Handle a{order[rng() % size]};
            if (rng() % 2 == 0 && std::find(moved.begin(), moved.end(), a) == moved.end())
                anchor = a;
            const bool after = rng() % 2 == 0;
            order = expected_order(order, moved, anchor, after);
            s.move_block(moved, anchor, after);
            break;
        }
        case 1: { // a run out of one place, often a whole chunk
            const std::size_t from = rng() % size;
            const std::size_t n = std::min<std::size_t>(size - 1 - from, rng() % 1500);
            for (std::size_t k = 0; k < n; ++k)
                ASSERT_NE(s.remove(Handle{order[from + k]}), nullptr);
            order.erase(order.begin() + static_cast<std::ptrdiff_t>(from),
                        order.begin() + static_cast<std::ptrdiff_t>(from + n));
            break;
        }
        case 2: { // single moves into one place, which splits its chunk
            const Handle anchor{order[rng() % size]};
            for (int k = 0; k < 300; ++k) {
                const Handle m{order[rng() % order.size()]};
                if (m == anchor) continue;
                ASSERT_TRUE(s.move_next_to(m, anchor, true));
                // The list model turns the stretch between the two instead
                // of taking the entity out and putting it back, which moves
                // the whole list twice each time.
                const auto at = std::find(order.begin(), order.end(), m.value);
                const auto to = std::find(order.begin(), order.end(), anchor.value);
                if (at < to)
                    std::rotate(at, at + 1, to + 1);
                else
                    std::rotate(to + 1, at, at + 1);
            }
            break;
        }
        default: { // new entities at the front
            std::vector<std::uint64_t> pushed;
            for (int k = 0; k < 700; ++k) {
                Entity e;
                e.handle = Handle{next_handle};
                s.push_front(std::move(e));
                pushed.push_back(next_handle++);
            }
            // Each went in front of the one before: the newest leads.
            order.insert(order.begin(), pushed.rbegin(), pushed.rend());
            break;
        }
        }
        ASSERT_EQ(order_of(s), order) << "step " << step;
        const auto ids = s.chunk_ids();
        const auto slices = s.chunk_slices();
        ASSERT_EQ(ids.size(), slices.size());
        for (std::size_t i = 0; i < ids.size(); ++i)
            ASSERT_EQ(s.chunk_entities(ids[i]).data(), slices[i].second.data()) << "step " << step;
        expect_sound(s);
    }
    EXPECT_TRUE(s.chunk_entities(0xFFFF'FFFFu).empty());
}

} // namespace store_block_test
