#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "zendral_model/store.hpp"

namespace zendral_model {

// Shows which index shards two stores share.
struct EntityStoreProbe {
    static std::vector<const void*> shards(const EntityStore& s) {
        std::vector<const void*> out;
        for (std::size_t i = 0; i < EntityStore::kShardCount; ++i) out.push_back(s.shard_at(i));
        return out;
    }
};

} // namespace zendral_model

namespace {

using namespace zendral_model;

Entity line(std::uint64_t h, double x = 0.0) {
    Entity e;
    e.handle = Handle{h};
    e.kind.v = Line{{x, 0.0, 0.0}, {x + 1.0, 0.0, 0.0}};
    return e;
}

double x_of(const Entity& e) {
    return e.kind.get<Line>()->a.x;
}

std::vector<std::uint64_t> order(const EntityStore& s) {
    std::vector<std::uint64_t> out;
    for (Handle h : s.handles()) out.push_back(h.value);
    return out;
}

std::vector<std::uint64_t> range(std::uint64_t first, std::uint64_t last) {
    std::vector<std::uint64_t> out(last - first + 1);
    std::iota(out.begin(), out.end(), first);
    return out;
}

std::vector<std::uint64_t> concat(std::initializer_list<std::vector<std::uint64_t>> parts) {
    std::vector<std::uint64_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<std::size_t> chunk_sizes(const EntityStore& s) {
    std::vector<std::size_t> out;
    for (const auto& [id, entities] : s.chunk_slices()) out.push_back(entities.size());
    return out;
}

std::vector<const void*> chunk_ids(const EntityStore& s) {
    std::vector<const void*> out;
    for (const auto& [id, entities] : s.chunk_slices()) out.push_back(id);
    return out;
}

// Number of positions at which two lists of piece identities differ.
std::size_t differing(const std::vector<const void*>& a, const std::vector<const void*>& b) {
    EXPECT_EQ(a.size(), b.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
    return n;
}

// Every entity is found by its handle, as the very pointer the walk shows,
// and the count matches the walk.
void expect_consistent(const EntityStore& s) {
    std::size_t walked = 0;
    for (const auto& [id, entities] : s.chunk_slices()) {
        EXPECT_FALSE(entities.empty());
        for (const EntityPtr& e : entities) {
            ++walked;
            const EntityPtr* found = s.get(e->handle);
            ASSERT_NE(found, nullptr) << e->handle.debug();
            ASSERT_EQ(found->get(), e.get()) << e->handle.debug();
        }
    }
    EXPECT_EQ(walked, s.size());
}

EntityStore filled(std::uint64_t first, std::uint64_t last) {
    EntityStore s;
    for (std::uint64_t h = first; h <= last; ++h) s.push(line(h, static_cast<double>(h)));
    return s;
}

TEST(EntityStore, NewStoreIsEmpty) {
    EntityStore s;
    EXPECT_EQ(s.size(), 0u);
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.handles().empty());
    EXPECT_TRUE(s.chunk_slices().empty());
    EXPECT_EQ(s.begin(), s.end());
    EXPECT_EQ(s.get(Handle{1}), nullptr);
    EXPECT_FALSE(s.chunk_id(Handle{1}));
    EXPECT_EQ(EntityStoreProbe::shards(s).size(), 64u);
}

TEST(EntityStore, PushFillsChunksOf1024InPushOrder) {
    EntityStore s = filled(1, 1024);
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{1024}));
    s.push(line(1025));
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{1024, 1}));
    EXPECT_EQ(s.size(), 1025u);
    EXPECT_EQ(order(s), range(1, 1025));
    EXPECT_EQ(s.chunk_id(Handle{1024}), 0u);
    EXPECT_EQ(s.chunk_id(Handle{1025}), 1u);

    // Iteration walks the same order across chunks.
    std::vector<std::uint64_t> walked;
    for (const EntityPtr& e : s.iter()) walked.push_back(e->handle.value);
    EXPECT_EQ(walked, range(1, 1025));
}

TEST(EntityStore, GetFindsTheEntityItsHandleNames) {
    EntityStore s = filled(1, 3000);
    for (std::uint64_t h : {1u, 1024u, 1025u, 2999u, 3000u}) {
        const EntityPtr* e = s.get(Handle{h});
        ASSERT_NE(e, nullptr) << h;
        EXPECT_EQ((*e)->handle.value, h);
        EXPECT_EQ(x_of(**e), static_cast<double>(h));
    }
    EXPECT_EQ(s.get(Handle{0}), nullptr);
    EXPECT_EQ(s.get(Handle{3001}), nullptr);
}

TEST(EntityStore, PushFrontPutsFirstAndOpensAChunkInFrontWhenFull) {
    EntityStore s;
    s.push(line(1));
    s.push_front(line(2));
    EXPECT_EQ(order(s), (std::vector<std::uint64_t>{2, 1}));
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{2}));

    EntityStore full = filled(1, 1024);
    full.push_front(line(5000));
    EXPECT_EQ(chunk_sizes(full), (std::vector<std::size_t>{1, 1024}));
    EXPECT_EQ(full.chunk_id(Handle{5000}), 1u);
    EXPECT_EQ(full.chunk_id(Handle{1}), 0u);
    EXPECT_EQ(order(full), concat({{5000}, range(1, 1024)}));
    expect_consistent(full);
}

TEST(EntityStore, PushOfAPresentHandleReplacesInPlace) {
    for (bool front : {false, true}) {
        EntityStore s = filled(1, 5);
        const std::size_t before = s.size();
        const Entity e = line(3, 99.0);
        front ? s.push_front(e) : s.push(e);
        EXPECT_EQ(s.size(), before) << front;
        EXPECT_EQ(order(s), range(1, 5)) << front;
        EXPECT_EQ(x_of(**s.get(Handle{3})), 99.0) << front;
    }
}

TEST(EntityStore, ReplaceSwapsTheEntityAndLeavesOrderAndCount) {
    EntityStore s = filled(1, 5);
    EXPECT_TRUE(s.replace(line(4, -1.0)));
    EXPECT_EQ(x_of(**s.get(Handle{4})), -1.0);
    EXPECT_EQ(order(s), range(1, 5));
    EXPECT_EQ(s.size(), 5u);

    EntityStore copy = s;
    EXPECT_FALSE(s.replace(line(6, 1.0)));
    EXPECT_EQ(s.get(Handle{6}), nullptr);
    EXPECT_EQ(s.size(), 5u);
    EXPECT_EQ(chunk_ids(s), chunk_ids(copy)); // the failed call copied nothing
}

TEST(EntityStore, ModifyRunsTheChangeOnceOnAPrivateEntity) {
    EntityStore s = filled(1, 3);
    const EntityPtr before = *s.get(Handle{2}); // a caller still holds the old entity
    int runs = 0;
    EXPECT_TRUE(s.modify(Handle{2}, [&](Entity& e) {
        ++runs;
        e.kind.get<Line>()->a.x = 42.0;
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(x_of(**s.get(Handle{2})), 42.0);
    EXPECT_EQ(x_of(*before), 2.0);
    EXPECT_NE(s.get(Handle{2})->get(), before.get());

    // Held by this store alone, the entity is changed where it is.
    const Entity* sole = s.get(Handle{3})->get();
    EXPECT_TRUE(s.modify(Handle{3}, [](Entity& e) { e.common.layer = "A"; }));
    EXPECT_EQ(s.get(Handle{3})->get(), sole);
    EXPECT_EQ((*s.get(Handle{3}))->common.layer, "A");

    EXPECT_FALSE(s.modify(Handle{9}, [&](Entity&) { ++runs; }));
    EXPECT_EQ(runs, 1);
}

TEST(EntityStore, RemoveTakesTheEntityOutAndDropsAnEmptiedChunk) {
    EntityStore s = filled(1, 1025);
    const EntityPtr removed = s.remove(Handle{1025});
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->handle.value, 1025u);
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{1024}));
    EXPECT_EQ(s.size(), 1024u);
    EXPECT_FALSE(s.chunk_id(Handle{1025}));
    EXPECT_EQ(s.get(Handle{1025}), nullptr);

    const EntityPtr middle = s.remove(Handle{500});
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(order(s), concat({range(1, 499), range(501, 1024)}));
    expect_consistent(s);
    EXPECT_EQ(s.remove(Handle{500}), nullptr);
    EXPECT_EQ(s.size(), 1023u);

    EntityStore empty;
    EXPECT_EQ(empty.remove(Handle{1}), nullptr);
    EXPECT_EQ(empty.size(), 0u);

    EntityStore one = filled(7, 7);
    EXPECT_NE(one.remove(Handle{7}), nullptr);
    EXPECT_EQ(one.size(), 0u);
    EXPECT_TRUE(one.chunk_slices().empty());
    // A store emptied this way takes new entities as a new one does.
    one.push(line(8));
    EXPECT_EQ(order(one), (std::vector<std::uint64_t>{8}));
}

TEST(EntityStore, MoveNextToPlacesBeforeOrAfterTheAnchor) {
    struct Case {
        std::uint64_t moved, anchor;
        bool after;
        std::vector<std::uint64_t> expected;
    };
    const Case cases[] = {
        {1, 4, true, {2, 3, 4, 1, 5}},  {1, 4, false, {2, 3, 1, 4, 5}},
        {5, 1, false, {5, 1, 2, 3, 4}}, {5, 1, true, {1, 5, 2, 3, 4}},
        {2, 5, true, {1, 3, 4, 5, 2}},  {4, 3, false, {1, 2, 4, 3, 5}},
    };
    for (const auto& c : cases) {
        EntityStore s = filled(1, 5);
        EXPECT_TRUE(s.move_next_to(Handle{c.moved}, Handle{c.anchor}, c.after));
        EXPECT_EQ(order(s), c.expected)
            << c.moved << (c.after ? " after " : " before ") << c.anchor;
        EXPECT_EQ(s.size(), 5u);
    }
}

TEST(EntityStore, MoveAfterTheLastOfAChunkStaysInThatChunk) {
    EntityStore s = filled(1, 1030); // chunks [1..1024] and [1025..1030]
    EXPECT_TRUE(s.move_next_to(Handle{1030}, Handle{1024}, true));
    EXPECT_EQ(s.chunk_id(Handle{1030}), 0u);
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{1025, 5}));
    EXPECT_EQ(order(s), concat({range(1, 1024), {1030}, range(1025, 1029)}));
    expect_consistent(s);
}

TEST(EntityStore, MoveIntoAFullChunkSplitsItPast2048) {
    // Chunks 0: [1..1024], 1: [1025..2048], 2: [2049..3000]. Moving the second
    // chunk's entities one by one behind the first grows chunk 0 to 2048 and
    // empties chunk 1, which is dropped.
    EntityStore s = filled(1, 3000);
    for (std::uint64_t h = 1025; h <= 2048; ++h)
        ASSERT_TRUE(s.move_next_to(Handle{h}, Handle{h - 1}, true));
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{2048, 952}));
    EXPECT_EQ(order(s), range(1, 3000));

    // Moving within its own chunk never grows it.
    ASSERT_TRUE(s.move_next_to(Handle{5}, Handle{2000}, true));
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{2048, 952}));
    ASSERT_TRUE(s.move_next_to(Handle{5}, Handle{6}, false));
    EXPECT_EQ(order(s), range(1, 3000));

    // The 2049th entity splits the chunk into 1024 and 1025; the second half
    // goes into a new chunk right after, with the next id (3).
    ASSERT_TRUE(s.move_next_to(Handle{3000}, Handle{1}, false));
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{1024, 1025, 951}));
    EXPECT_EQ(order(s), concat({{3000}, range(1, 2999)}));
    EXPECT_EQ(s.chunk_id(Handle{3000}), 0u);
    for (std::uint64_t h = 1; h <= 1023; ++h) ASSERT_EQ(s.chunk_id(Handle{h}), 0u) << h;
    for (std::uint64_t h = 1024; h <= 2048; ++h) ASSERT_EQ(s.chunk_id(Handle{h}), 3u) << h;
    for (std::uint64_t h = 2049; h <= 2999; ++h) ASSERT_EQ(s.chunk_id(Handle{h}), 2u) << h;
    EXPECT_EQ(s.size(), 3000u);
    expect_consistent(s);
}

TEST(EntityStore, RefusedMoveChangesNothing) {
    struct Case {
        const char* what;
        std::uint64_t moved, anchor;
    };
    const Case cases[] = {
        {"same handle", 3, 3},
        {"anchor missing", 3, 5000},
        {"moved missing", 5000, 3},
        {"both missing", 5000, 5001},
    };
    for (const auto& c : cases) {
        for (bool after : {false, true}) {
            EntityStore s = filled(1, 1030);
            const EntityStore copy = s;
            EXPECT_FALSE(s.move_next_to(Handle{c.moved}, Handle{c.anchor}, after)) << c.what;
            EXPECT_EQ(order(s), range(1, 1030)) << c.what;
            EXPECT_EQ(s.size(), 1030u) << c.what;
            // Not even a copy-on-write happened.
            EXPECT_EQ(chunk_ids(s), chunk_ids(copy)) << c.what;
            EXPECT_EQ(EntityStoreProbe::shards(s), EntityStoreProbe::shards(copy)) << c.what;
        }
    }
}

TEST(EntityStore, CopySharesEveryPiece) {
    const EntityStore a = filled(1, 5000);
    const EntityStore b = a;
    EXPECT_EQ(chunk_ids(a), chunk_ids(b));
    EXPECT_EQ(EntityStoreProbe::shards(a), EntityStoreProbe::shards(b));
    auto ia = a.begin();
    for (const EntityPtr& e : b) EXPECT_EQ(e.get(), (ia++)->get());
}

TEST(EntityStore, AssignedCopySharesEveryPieceAndDropsWhatWasThere) {
    const EntityStore a = filled(1, 3000);
    EntityStore b = filled(5000, 5100);
    b = a;
    EXPECT_EQ(order(b), range(1, 3000));
    EXPECT_FALSE(b.get(Handle{5000}));
    EXPECT_EQ(chunk_ids(a), chunk_ids(b));
    EXPECT_EQ(EntityStoreProbe::shards(a), EntityStoreProbe::shards(b));
    expect_consistent(b);

    const EntityStore& same = b;
    b = same;
    EXPECT_EQ(order(b), range(1, 3000));
    expect_consistent(b);

    // An empty store has no shards to share: writing to a copy of it, or to
    // a store it was assigned over, leaves the other empty.
    const EntityStore empty;
    EntityStore c = empty;
    b = empty;
    c.push(line(7));
    b.push(line(8));
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(empty.get(Handle{7}));
    EXPECT_EQ(order(c), (std::vector<std::uint64_t>{7}));
    EXPECT_EQ(order(b), (std::vector<std::uint64_t>{8}));
    EXPECT_EQ(order(a), range(1, 3000));
}

TEST(EntityStore, ModifyAfterCopyCopiesExactlyOneChunkAndNoShard) {
    const EntityStore a = filled(1, 5000); // five chunks
    EntityStore b = a;
    ASSERT_TRUE(b.modify(Handle{2500}, [](Entity& e) { e.kind.get<Line>()->a.x = -7.0; }));

    EXPECT_EQ(differing(chunk_ids(a), chunk_ids(b)), 1u);
    EXPECT_NE(chunk_ids(a)[2], chunk_ids(b)[2]); // the chunk of 2500
    EXPECT_EQ(differing(EntityStoreProbe::shards(a), EntityStoreProbe::shards(b)), 0u);
    EXPECT_EQ(x_of(**a.get(Handle{2500})), 2500.0);
    EXPECT_EQ(x_of(**b.get(Handle{2500})), -7.0);

    // Within the copied chunk, the other entities are still shared.
    const auto sa = a.chunk_slices()[2].second;
    const auto sb = b.chunk_slices()[2].second;
    ASSERT_EQ(sa.size(), sb.size());
    std::size_t copied = 0;
    for (std::size_t i = 0; i < sa.size(); ++i) copied += sa[i].get() != sb[i].get();
    EXPECT_EQ(copied, 1u);
}

// Every entity of a copy changed at once, a large store's chunks side by
// side: the copy holds the changed entities in the same order under the
// same index, and the store it was copied from is as it was.
TEST(EntityStore, ModifyAllChangesEveryEntityOfACopyAndKeepsItsOrderAndIndex) {
    for (const std::uint64_t last : {std::uint64_t{10}, std::uint64_t{9000}}) {
        SCOPED_TRACE(last);
        const EntityStore a = filled(1, last);
        EntityStore b = a;
        std::atomic<std::size_t> runs{0};
        b.modify_all([&](Entity& e) {
            ++runs;
            e.kind.get<Line>()->a.x += 0.5;
        });
        EXPECT_EQ(runs.load(), last);
        EXPECT_EQ(order(b), order(a));
        EXPECT_EQ(differing(chunk_ids(a), chunk_ids(b)), chunk_ids(a).size()) << "all private";
        EXPECT_EQ(differing(EntityStoreProbe::shards(a), EntityStoreProbe::shards(b)), 0u);
        for (std::uint64_t h = 1; h <= last; ++h) {
            ASSERT_NE(a.get(Handle{h}), nullptr);
            ASSERT_NE(b.get(Handle{h}), nullptr);
            EXPECT_EQ(x_of(**a.get(Handle{h})), static_cast<double>(h));
            EXPECT_EQ(x_of(**b.get(Handle{h})), static_cast<double>(h) + 0.5);
            EXPECT_NE(a.get(Handle{h})->get(), b.get(Handle{h})->get());
        }
        // The index still finds every entity for the changes after.
        b.push(line(last + 1));
        ASSERT_NE(b.remove(Handle{last / 2}), nullptr);
        std::vector<std::uint64_t> expected = range(1, last + 1);
        expected.erase(std::find(expected.begin(), expected.end(), last / 2));
        EXPECT_EQ(order(b), expected);
        EXPECT_EQ(order(a), range(1, last));
    }
    EntityStore empty;
    empty.modify_all([](Entity&) { FAIL() << "no entity to change"; });
    EXPECT_EQ(empty.size(), 0u);
}

// The copies a change of everything makes are made together, but each is
// held on its own: one held after its store is gone is still whole, and one
// changed later alone is changed in place, its neighbours untouched.
TEST(EntityStore, CopiesMadeByModifyAllLiveAndChangeOneByOne) {
    const EntityStore a = filled(1, 3000);
    auto b = std::make_optional<EntityStore>(a);
    b->modify_all([](Entity& e) { e.kind.get<Line>()->a.x += 0.5; });

    const EntityPtr before = *b->get(Handle{1500});
    const Entity* const neighbour = b->get(Handle{1501})->get();
    ASSERT_TRUE(b->modify(Handle{1500}, [](Entity& e) { e.kind.get<Line>()->a.x = -1.0; }));
    // The store and the holder above share it: it is copied, as any shared one is.
    EXPECT_NE(b->get(Handle{1500})->get(), before.get());
    const Entity* const changed = b->get(Handle{1500})->get();
    ASSERT_TRUE(b->modify(Handle{1500}, [](Entity& e) { e.kind.get<Line>()->a.x = -2.0; }));
    EXPECT_EQ(b->get(Handle{1500})->get(), changed) << "held by the store alone: in place";
    EXPECT_EQ(b->get(Handle{1501})->get(), neighbour);
    EXPECT_EQ(x_of(**b->get(Handle{1501})), 1501.5);

    const EntityPtr kept = *b->get(Handle{2999});
    b.reset();
    EXPECT_EQ(x_of(*before), 1500.5);
    EXPECT_EQ(x_of(*kept), 2999.5);
    EXPECT_EQ(kept->handle, Handle{2999});
    EXPECT_EQ(x_of(**a.get(Handle{2999})), 2999.0);
}

TEST(EntityStore, ChangesInACopyLeaveTheOtherCopyAsItWas) {
    const EntityStore original = filled(1, 3000);
    const std::vector<std::uint64_t> before = range(1, 3000);

    // (The removal comes first: once a copy has appended behind the end
    // chunk's entities, a later change of another copy takes its end chunk
    // private too; see AppendBehindASharedEndChunk.)
    EntityStore removed = original;
    ASSERT_NE(removed.remove(Handle{10}), nullptr);
    EXPECT_EQ(differing(chunk_ids(original), chunk_ids(removed)), 1u);
    EXPECT_EQ(differing(EntityStoreProbe::shards(original), EntityStoreProbe::shards(removed)), 1u);

    EntityStore pushed = original;
    pushed.push(line(3001));
    EXPECT_EQ(differing(chunk_ids(original), chunk_ids(pushed)), 1u); // the end chunk
    EXPECT_EQ(differing(EntityStoreProbe::shards(original), EntityStoreProbe::shards(pushed)), 1u);

    EntityStore front = original;
    front.push_front(line(5000));
    front.push_front(line(5001));
    EXPECT_EQ(order(front), concat({{5001, 5000}, before}));

    EntityStore moved = original;
    ASSERT_TRUE(moved.move_next_to(Handle{2999}, Handle{1}, true));

    EntityStore sorted = original;
    sorted.sort_by_key([](const Entity& e) { return UINT64_MAX - e.handle.value; });

    EXPECT_EQ(order(original), before);
    EXPECT_EQ(original.size(), 3000u);
    EXPECT_EQ(chunk_sizes(original), (std::vector<std::size_t>{1024, 1024, 952}));
    for (std::uint64_t h : {1u, 10u, 2999u, 3000u}) {
        ASSERT_NE(original.get(Handle{h}), nullptr) << h;
        EXPECT_EQ(x_of(**original.get(Handle{h})), static_cast<double>(h));
    }
    EXPECT_EQ(original.get(Handle{3001}), nullptr);
    EXPECT_EQ(original.get(Handle{5000}), nullptr);
    EXPECT_EQ(original.chunk_id(Handle{2999}), 2u);
    for (const EntityStore* s : std::initializer_list<const EntityStore*>{
             &original, &pushed, &removed, &front, &moved, &sorted})
        expect_consistent(*s);
}

// A step that appends to a store whose state before is kept (an undo step)
// appends behind the kept copy's entities in the chunk they share: the kept
// copy sees exactly what it held, the chunk is not copied, and a copy that
// appends at the same place afterwards gets a chunk of its own.
TEST(EntityStore, AppendBehindASharedEndChunk) {
    EntityStore s = filled(1, 1500);
    std::vector<EntityStore> kept;
    for (std::uint64_t h = 1501; h <= 1540; ++h) {
        kept.push_back(s);
        s.push(line(h));
    }
    EXPECT_EQ(order(s), range(1, 1540));
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::uint64_t last = 1500 + k;
        EXPECT_EQ(order(kept[k]), range(1, last)) << k;
        EXPECT_EQ(kept[k].size(), last) << k;
        EXPECT_EQ(kept[k].handles(), [&] {
            std::vector<Handle> out;
            for (std::uint64_t h = 1; h <= last; ++h) out.push_back(Handle{h});
            return out;
        }()) << k;
        EXPECT_EQ(kept[k].get(Handle{last + 1}), nullptr) << k;
        EXPECT_FALSE(kept[k].positions(std::vector<Handle>{Handle{last + 1}})[0]) << k;
        ASSERT_NE(kept[k].get(Handle{last}), nullptr) << k;
        expect_consistent(kept[k]);
    }
    // The arrays grow by doubling, so 40 appends copied the end chunk at most
    // a few times; the last kept copies share the chunk's storage with `s`
    // yet see fewer entities, and tell that by a different identity.
    const auto end_of = [](const EntityStore& e) { return e.chunk_slices().back(); };
    EXPECT_EQ(end_of(kept.back()).second.data(), end_of(s).second.data());
    EXPECT_NE(end_of(kept.back()).first, end_of(s).first);
    EXPECT_EQ(end_of(kept.back()).first, end_of(EntityStore(kept.back())).first);

    // A kept copy that appends a different entity where `s` appended takes
    // its own chunk and leaves `s` as it was; so do its other changes.
    EntityStore branch = kept[10];
    branch.push(line(9000));
    EXPECT_EQ(order(branch), concat({range(1, 1510), {9000}}));
    EXPECT_EQ(order(s), range(1, 1540));
    EntityStore changed = kept[20];
    ASSERT_TRUE(changed.modify(Handle{1100}, [](Entity& e) { e.kind.get<Line>()->a.x = -1.0; }));
    ASSERT_NE(changed.remove(Handle{1519}), nullptr);
    changed.push_front(line(9001));
    EXPECT_EQ(order(changed), concat({{9001}, range(1, 1518), {1520}}));
    EXPECT_EQ(order(s), range(1, 1540));
    EXPECT_EQ(x_of(**s.get(Handle{1100})), 1100.0);
    for (const EntityStore* e : {&s, &branch, &changed}) expect_consistent(*e);

    // Once `s` and every copy but the oldest kept one are gone, that one
    // holds the chunk alone: it drops what the others appended and goes on.
    EntityStore oldest = kept.front();
    kept.clear();
    s = EntityStore();
    branch = EntityStore();
    changed = EntityStore();
    oldest.push(line(9002));
    EXPECT_EQ(order(oldest), concat({range(1, 1500), {9002}}));
    expect_consistent(oldest);
}

// Copies appending on several threads at once, each from the same kept
// state: one may append in place, the others take copies, and every one
// sees exactly its own entities.
TEST(EntityStore, CopiesAppendOnSeveralThreads) {
    const EntityStore base = filled(1, 700);
    std::vector<EntityStore> copies(8, base);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < copies.size(); ++t) {
        threads.emplace_back([&copies, t] {
            for (std::uint64_t k = 0; k < 200; ++k) copies[t].push(line(10'000 * (t + 1) + k));
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(order(base), range(1, 700));
    for (std::size_t t = 0; t < copies.size(); ++t) {
        EXPECT_EQ(order(copies[t]),
                  concat({range(1, 700), range(10'000 * (t + 1), 10'000 * (t + 1) + 199)}))
            << t;
        expect_consistent(copies[t]);
    }
}

TEST(EntityStore, RemovedEntityStaysWithTheCopiesThatShareIt) {
    EntityStore a = filled(1, 3);
    const EntityStore b = a;
    const EntityPtr removed = a.remove(Handle{2});
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(b.get(Handle{2})->get(), removed.get());
    EXPECT_EQ(order(b), range(1, 3));
}

TEST(EntityStore, SortByKeyIsStableAndRefillsChunksOf1024) {
    EntityStore s = filled(1, 2500);
    const EntityStore before = s;
    s.sort_by_key([](const Entity& e) { return e.handle.value % 3; });

    std::vector<std::uint64_t> expected;
    for (std::uint64_t k = 0; k < 3; ++k)
        for (std::uint64_t h = 1; h <= 2500; ++h)
            if (h % 3 == k) expected.push_back(h);
    EXPECT_EQ(order(s), expected);
    EXPECT_EQ(chunk_sizes(s), (std::vector<std::size_t>{1024, 1024, 452}));
    EXPECT_EQ(s.size(), 2500u);
    // Ids start again at 0 and the index follows the new chunks.
    EXPECT_EQ(s.chunk_id(Handle{expected[0]}), 0u);
    EXPECT_EQ(s.chunk_id(Handle{expected[1024]}), 1u);
    EXPECT_EQ(s.chunk_id(Handle{expected[2499]}), 2u);
    expect_consistent(s);
    // The entities themselves are not copied.
    for (std::uint64_t h : {1u, 1234u, 2500u})
        EXPECT_EQ(s.get(Handle{h})->get(), before.get(Handle{h})->get());
    // A push fills the last chunk; after a rebuild of one full chunk the next
    // new chunk gets the id 1.
    s.push(line(9000));
    EXPECT_EQ(s.chunk_id(Handle{9000}), 2u);
    EntityStore t = filled(1, 1024);
    t.sort_by_key([](const Entity&) { return 0; });
    t.push(line(9001));
    EXPECT_EQ(t.chunk_id(Handle{9001}), 1u);
}

// The index holds each shard's handles in one open-addressed array; pushing
// and removing many handles in a scattered order, with copies taken on the
// way, finds every present handle and no removed one, in the store and in
// each copy as it was taken.
TEST(EntityStore, IndexFindsWhatIsThereThroughScatteredPushesRemovalsAndCopies) {
    EntityStore s;
    std::vector<bool> present(20'000, false);
    std::uint64_t x = 12345;
    const auto next = [&] {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>(x >> 33) % present.size();
    };
    std::vector<std::pair<EntityStore, std::vector<bool>>> copies;
    for (int step = 0; step < 60'000; ++step) {
        const std::size_t i = next();
        const Handle h{static_cast<std::uint64_t>(i) * 7 + 1};
        if (present[i] && step % 3 == 0) {
            ASSERT_NE(s.remove(h), nullptr) << step;
            present[i] = false;
        } else if (!present[i]) {
            s.push(line(h.value));
            present[i] = true;
        }
        if (step % 15'000 == 0) copies.emplace_back(s, present);
    }
    copies.emplace_back(s, present);
    for (const auto& [copy, wanted] : copies) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            const Handle h{static_cast<std::uint64_t>(i) * 7 + 1};
            ASSERT_EQ(copy.contains(h), static_cast<bool>(wanted[i])) << i;
            if (wanted[i]) {
                ASSERT_NE(copy.get(h), nullptr);
                EXPECT_EQ((*copy.get(h))->handle, h);
                ++count;
            }
        }
        EXPECT_EQ(copy.size(), count);
    }
}

// Room made ahead changes nothing seen: not in the store, whose index still
// finds and replaces what it held, nor in a copy that shared its shards.
TEST(EntityStore, ReserveKeepsEveryHandleAndLeavesCopiesAlone) {
    EntityStore s = filled(1, 3000);
    const EntityStore before = s;
    const auto shared = EntityStoreProbe::shards(before);
    s.reserve(0);
    EXPECT_EQ(EntityStoreProbe::shards(s), shared);
    s.reserve(50'000);
    for (std::uint64_t h = 3001; h <= 9000; ++h) s.push(line(h));
    s.push(line(17, -4.0)); // a present handle is still replaced in place
    s.reserve(10);          // less than the index holds: nothing shrinks
    for (std::uint64_t h = 9001; h <= 9100; ++h) s.push(line(h));
    EXPECT_EQ(order(s), range(1, 9100));
    EXPECT_EQ(x_of(**s.get(Handle{17})), -4.0);
    for (std::uint64_t h = 1; h <= 9100; ++h) ASSERT_TRUE(s.contains(Handle{h})) << h;
    EXPECT_FALSE(s.contains(Handle{9101}));

    EXPECT_EQ(order(before), range(1, 3000));
    EXPECT_EQ(EntityStoreProbe::shards(before), shared);
    EXPECT_EQ(x_of(**before.get(Handle{17})), 17.0);
    EXPECT_FALSE(before.contains(Handle{3001}));
}

// A batch appended at once ends as the same entities pushed one by one: the
// same order, values, chunks and chunk ids, found through the index, and a
// copy taken before keeps what it had, sharing with the result exactly the
// pieces that pushing leaves shared.
struct AppendCase {
    std::string what;
    std::function<EntityStore()> start;
    std::vector<std::pair<std::uint64_t, double>> batch; // handle, x
};

std::vector<std::pair<std::uint64_t, double>> batch_of(const std::vector<std::uint64_t>& hs,
                                                       double x0) {
    std::vector<std::pair<std::uint64_t, double>> out;
    for (std::size_t i = 0; i < hs.size(); ++i) out.emplace_back(hs[i], x0 + static_cast<double>(i));
    return out;
}

std::vector<double> xs(const EntityStore& s) {
    std::vector<double> out;
    for (const EntityPtr& e : s) out.push_back(x_of(*e));
    return out;
}

std::vector<std::optional<std::uint32_t>> chunk_of_each(const EntityStore& s) {
    std::vector<std::optional<std::uint32_t>> out;
    for (Handle h : s.handles()) out.push_back(s.chunk_id(h));
    return out;
}

std::vector<bool> changed_shards(const EntityStore& before, const EntityStore& after) {
    const auto a = EntityStoreProbe::shards(before);
    const auto b = EntityStoreProbe::shards(after);
    std::vector<bool> out;
    for (std::size_t i = 0; i < a.size(); ++i) out.push_back(a[i] != b[i]);
    return out;
}

// How many of the original's chunks, in order, the result still shares.
std::size_t shared_chunks(const EntityStore& before, const EntityStore& after) {
    const auto a = chunk_ids(before);
    const auto b = chunk_ids(after);
    std::size_t n = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] == b[i];
    return n;
}

TEST(EntityStore, AppendEndsAsPushingOneByOne) {
    const auto scattered = [] {
        std::vector<std::uint64_t> hs;
        std::uint64_t x = 99;
        for (int i = 0; i < 6000; ++i) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            hs.push_back((x >> 40) % 9000 + 1); // repeats, and handles 1..5000 already there
        }
        return hs;
    };
    const auto removed = [] {
        EntityStore s = filled(1, 3000);
        for (std::uint64_t h = 1; h <= 1024; ++h) s.remove(Handle{h}); // first chunk gone
        for (std::uint64_t h = 1500; h <= 1600; ++h) s.remove(Handle{h});
        return s;
    };
    const auto emptied = [] {
        EntityStore s = filled(1, 3);
        for (std::uint64_t h = 1; h <= 3; ++h) s.remove(Handle{h});
        return s;
    };
    const auto moved_from = [] {
        EntityStore a = filled(1, 10);
        EntityStore b = std::move(a);
        return a; // NOLINT(bugprone-use-after-move): empty, its shards dropped
    };
    const std::vector<AppendCase> cases = {
        {"empty batch", [] { return filled(1, 5); }, {}},
        {"into an empty store", [] { return EntityStore(); }, batch_of(range(1, 3000), 0.5)},
        {"many, on every core", [] { return EntityStore(); }, batch_of(range(1, 20'000), 0.5)},
        {"fills the last chunk, then whole ones", [] { return filled(1, 1500); },
         batch_of(range(1501, 4000), 0.5)},
        {"after a full last chunk", [] { return filled(1, 2048); },
         batch_of(range(2049, 2100), 0.5)},
        {"a handle repeated in the batch", [] { return filled(1, 3); },
         batch_of({5, 6, 5, 7, 5, 6}, 0.5)},
        {"handles already here", [] { return filled(1, 3000); },
         batch_of({17, 3001, 2500, 3001, 17, 1, 3000, 3002}, 0.5)},
        {"after removals", removed, batch_of(concat({range(1, 40), range(1550, 1650), range(2990, 3010)}), 0.5)},
        {"scattered over a shared store, on every core", [] { return filled(1, 5000); },
         batch_of(scattered(), 0.5)},
        {"into a moved-from store", moved_from, batch_of({4, 2, 9, 2}, 0.5)},
        // Batches that leave the store small enough to go without an index.
        {"one into an empty store", [] { return EntityStore(); }, batch_of({7}, 0.5)},
        {"a few, some already here or repeated", [] { return filled(1, 5); },
         batch_of({3, 8, 3, 9, 8, 1}, 0.5)},
        {"a few after every entity was removed", emptied, batch_of({2, 5, 2}, 0.5)},
        {"up to where the index starts", [] { return filled(1, 10); },
         batch_of(range(11, 16), 0.5)},
        {"just past where the index starts", [] { return filled(1, 10); },
         batch_of(range(11, 17), 0.5)},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.what);
        const EntityStore original = c.start();
        const std::vector<std::uint64_t> original_order = order(original);
        const std::vector<double> original_xs = xs(original);

        EntityStore pushed = original;
        for (const auto& [h, x] : c.batch) pushed.push(line(h, x));
        EntityStore appended = original;
        std::vector<Entity> batch;
        for (const auto& [h, x] : c.batch) batch.push_back(line(h, x));
        appended.append(std::move(batch));

        EXPECT_EQ(order(appended), order(pushed));
        EXPECT_EQ(xs(appended), xs(pushed));
        EXPECT_EQ(appended.size(), pushed.size());
        EXPECT_EQ(chunk_sizes(appended), chunk_sizes(pushed));
        EXPECT_EQ(chunk_of_each(appended), chunk_of_each(pushed));
        expect_consistent(appended);
        for (const auto& [h, x] : c.batch) ASSERT_TRUE(appended.contains(Handle{h})) << h;

        // Appending and pushing copy the same pieces; the copy is untouched.
        EXPECT_EQ(changed_shards(original, appended), changed_shards(original, pushed));
        EXPECT_EQ(shared_chunks(original, appended), shared_chunks(original, pushed));
        EXPECT_EQ(order(original), original_order);
        EXPECT_EQ(xs(original), original_xs);

        // The store goes on as any other: a later push and removal.
        appended.push(line(1'000'000, 1.0));
        EXPECT_NE(appended.remove(Handle{1'000'000}), nullptr);
        expect_consistent(appended);
    }
}

// Entities made by a function, on several threads for a large batch; one
// that throws part-way leaves the store as it was.
TEST(EntityStore, AppendFromAFunctionMakesEachOnceAndUndoesNothingWhenItThrows) {
    EntityStore s = filled(1, 1500);
    const EntityStore copy = s;
    std::vector<std::atomic<int>> calls(50'000);
    s.append(calls.size(), [&](std::size_t k) {
        ++calls[k];
        return line(10'000 + k, static_cast<double>(k));
    });
    for (const auto& n : calls) ASSERT_EQ(n.load(), 1);
    EXPECT_EQ(order(s), concat({range(1, 1500), range(10'000, 59'999)}));
    EXPECT_EQ(x_of(**s.get(Handle{59'999})), 49'999.0);
    expect_consistent(s);
    EXPECT_EQ(order(copy), range(1, 1500));

    // A store of a few entities that stays without an index, and larger ones.
    struct Throwing {
        std::uint64_t size;
        std::size_t count;
    };
    for (const Throwing c : {Throwing{5, 4}, Throwing{1500, 100}, Throwing{1500, 30'000}}) {
        const std::size_t count = c.count;
        EntityStore t = filled(1, c.size);
        const auto shards_before = EntityStoreProbe::shards(t);
        EXPECT_THROW(t.append(count,
                              [&](std::size_t k) {
                                  if (k == count / 2) throw std::runtime_error("no more");
                                  return line(5000 + k);
                              }),
                     std::runtime_error);
        EXPECT_EQ(order(t), range(1, c.size));
        EXPECT_EQ(EntityStoreProbe::shards(t), shards_before);
        expect_consistent(t);
    }
    s.append(0, [](std::size_t) -> Entity { throw std::logic_error("never called"); });
}

TEST(EntityStore, MovedFromStoreIsEmptyAndUsable) {
    EntityStore a = filled(1, 10);
    EntityStore b = std::move(a);
    EXPECT_EQ(order(b), range(1, 10));
    EXPECT_EQ(a.size(), 0u); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.get(Handle{1}), nullptr);
    EXPECT_EQ(a.remove(Handle{1}), nullptr);
    a.push(line(3));
    a.push(line(4));
    EXPECT_EQ(order(a), (std::vector<std::uint64_t>{3, 4}));
    EXPECT_EQ(order(b), range(1, 10));

    EntityStore c;
    c = std::move(b);
    EXPECT_EQ(order(c), range(1, 10));
    EXPECT_TRUE(b.empty()); // NOLINT(bugprone-use-after-move)
    b.push_front(line(1));
    EXPECT_EQ(order(b), (std::vector<std::uint64_t>{1}));
}

// A store builds its index only once it grows past kIndexFrom entities, and
// keeps it however few remain. The tests below take stores across that size
// by every change there is and check each step against a plain list of
// (handle, x): the order and values, each entity found by its handle as the
// very pointer the walk shows, in the chunk and at the place the walk shows,
// and no handle found that the list does not hold.
using Listed = std::vector<std::pair<std::uint64_t, double>>;

constexpr std::size_t kSmall = EntityStore::kIndexFrom;

bool has_index(const EntityStore& s) {
    const auto shards = EntityStoreProbe::shards(s);
    return std::any_of(shards.begin(), shards.end(), [](const void* p) { return p != nullptr; });
}

void expect_holds(const EntityStore& s, const Listed& want) {
    std::vector<std::uint64_t> hs;
    std::vector<double> want_xs;
    for (const auto& [h, x] : want) {
        hs.push_back(h);
        want_xs.push_back(x);
    }
    EXPECT_EQ(order(s), hs);
    EXPECT_EQ(xs(s), want_xs);
    EXPECT_EQ(s.size(), want.size());
    EXPECT_EQ(s.empty(), want.empty());
    expect_consistent(s);
    const auto ids = s.chunk_ids();
    const auto slices = s.chunk_slices();
    ASSERT_EQ(ids.size(), slices.size());
    std::vector<Handle> handles;
    for (std::size_t c = 0; c < slices.size(); ++c)
        for (const EntityPtr& e : slices[c].second) {
            EXPECT_EQ(s.chunk_id(e->handle), ids[c]) << e->handle.debug();
            handles.push_back(e->handle);
        }
    const auto places = s.positions(handles);
    for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i], i) << hs[i];
    for (std::uint64_t h = 0; h <= 300; ++h) {
        const bool held = std::find(hs.begin(), hs.end(), h) != hs.end();
        ASSERT_EQ(s.contains(Handle{h}), held) << h;
        ASSERT_EQ(s.get(Handle{h}) != nullptr, held) << h;
    }
}

TEST(EntityStore, GrowsPastTheSizeThatBuildsItsIndexByEveryChange) {
    struct Case {
        const char* what;
        // Step k changes the store and the list alike.
        std::function<void(EntityStore&, Listed&, std::size_t)> step;
        // Whether the index comes exactly when the store grows past the
        // size: room made ahead, or a batch that may add several, may build
        // it a few entities early.
        bool exact = true;
    };
    const auto at_end = [](EntityStore& s, Listed& l, std::size_t k) {
        s.push(line(100 + k, static_cast<double>(k)));
        l.emplace_back(100 + k, static_cast<double>(k));
    };
    const Case cases[] = {
        {"pushed at the end", at_end},
        {"pushed at the front",
         [](EntityStore& s, Listed& l, std::size_t k) {
             s.push_front(line(100 + k, static_cast<double>(k)));
             l.insert(l.begin(), {100 + k, static_cast<double>(k)});
         }},
        {"appended one at a time",
         [](EntityStore& s, Listed& l, std::size_t k) {
             std::vector<Entity> one;
             one.push_back(line(100 + k, static_cast<double>(k)));
             s.append(std::move(one));
             l.emplace_back(100 + k, static_cast<double>(k));
         }},
        {"appended in batches with repeats and handles already here",
         [](EntityStore& s, Listed& l, std::size_t k) {
             // Two new handles, the second listed twice, and the first
             // handle held given a new value.
             const std::uint64_t a = 100 + 2 * k;
             std::vector<Entity> batch;
             batch.push_back(line(a, 1.0));
             batch.push_back(line(a + 1, 2.0));
             batch.push_back(line(a + 1, 3.0));
             if (!l.empty()) batch.push_back(line(l.front().first, -static_cast<double>(k)));
             s.append(std::move(batch));
             if (!l.empty()) l.front().second = -static_cast<double>(k);
             l.emplace_back(a, 1.0);
             l.emplace_back(a + 1, 3.0);
         },
         false},
        {"room made first",
         [at_end](EntityStore& s, Listed& l, std::size_t k) {
             s.reserve(3);
             at_end(s, l, k);
         },
         false},
        {"pushed, then moved to the front",
         [at_end](EntityStore& s, Listed& l, std::size_t k) {
             at_end(s, l, k);
             if (l.size() < 2) return;
             ASSERT_TRUE(s.move_next_to(Handle{100 + k}, Handle{l.front().first}, false));
             l.insert(l.begin(), l.back());
             l.pop_back();
         }},
        {"pushed, then the first two moved to the end as a block",
         [at_end](EntityStore& s, Listed& l, std::size_t k) {
             at_end(s, l, k);
             if (l.size() < 3) return;
             const Handle block[] = {Handle{l[1].first}, Handle{l[0].first}};
             ASSERT_EQ(s.move_block(block, std::nullopt, true), 2u);
             const auto first = l[0], second = l[1];
             l.erase(l.begin(), l.begin() + 2);
             l.push_back(second);
             l.push_back(first);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EntityStore s;
        Listed l;
        for (std::size_t k = 0; l.size() <= 2 * kSmall + 2; ++k) {
            c.step(s, l, k);
            SCOPED_TRACE(k);
            expect_holds(s, l);
            if (c.exact || l.size() > kSmall) {
                EXPECT_EQ(has_index(s), l.size() > kSmall);
            }
            // A held handle is replaced in place, not added again.
            const auto [h, x] = l[l.size() / 2];
            s.push(line(h, x));
            ASSERT_EQ(s.size(), l.size());
            ASSERT_EQ(x_of(**s.get(Handle{h})), x);
        }
        // Sorting rebuilds the store, and its index with it.
        s.sort_by_key([](const Entity& e) { return UINT64_MAX - e.handle.value; });
        std::sort(l.begin(), l.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        expect_holds(s, l);
        EXPECT_TRUE(has_index(s));
    }
}

TEST(EntityStore, RemovalsOnEitherSideOfTheSizeThatBuildsItsIndex) {
    for (const std::size_t start : {kSmall - 2, kSmall + 1, 3 * kSmall}) {
        SCOPED_TRACE(start);
        EntityStore s;
        Listed l;
        for (std::uint64_t h = 1; h <= start; ++h) {
            s.push(line(h, static_cast<double>(h)));
            l.emplace_back(h, static_cast<double>(h));
        }
        // Scattered removals down to none, a missing handle refused on the
        // way; the index, once made, stays and keeps finding what is left.
        const bool indexed = has_index(s);
        std::uint64_t pick = 7;
        while (!l.empty()) {
            pick = (pick * 5 + 3) % l.size();
            const std::uint64_t h = l[pick].first;
            const EntityPtr removed = s.remove(Handle{h});
            ASSERT_NE(removed, nullptr) << h;
            EXPECT_EQ(removed->handle.value, h);
            EXPECT_EQ(s.remove(Handle{h}), nullptr) << h;
            l.erase(l.begin() + static_cast<std::ptrdiff_t>(pick));
            SCOPED_TRACE(h);
            expect_holds(s, l);
            EXPECT_EQ(has_index(s), indexed);
        }
        // And it grows again from empty.
        for (std::uint64_t h = 200; h < 200 + 2 * kSmall; ++h) {
            s.push(line(h, 1.0));
            l.emplace_back(h, 1.0);
        }
        expect_holds(s, l);
    }
}

TEST(EntityStore, CopiesOnEitherSideOfTheSizeThatBuildsItsIndex) {
    const auto grown = [](EntityStore s, Listed& l, std::uint64_t first, std::size_t count) {
        for (std::uint64_t h = first; h < first + count; ++h) {
            s.push(line(h, static_cast<double>(h)));
            l.emplace_back(h, static_cast<double>(h));
        }
        return s;
    };

    // A copy of a small store grown past the size, the other left as it was
    // and then grown by other handles behind the same entities.
    Listed small_l;
    const EntityStore small = grown(EntityStore(), small_l, 1, kSmall - 1);
    Listed copy_l = small_l;
    EntityStore copy = grown(small, copy_l, 50, kSmall);
    EXPECT_TRUE(has_index(copy));
    EXPECT_FALSE(has_index(small));
    expect_holds(small, small_l);
    expect_holds(copy, copy_l);
    Listed other_l = small_l;
    EntityStore other = grown(small, other_l, 150, kSmall + 3);
    expect_holds(other, other_l);
    expect_holds(copy, copy_l);
    expect_holds(small, small_l);

    // A store whose end chunk a copy appended behind builds its index from
    // its own entities only, whichever change builds it.
    Listed base_l;
    const EntityStore base = grown(EntityStore(), base_l, 1, kSmall);
    Listed ahead_l = base_l;
    const EntityStore ahead = grown(base, ahead_l, 90, 1);
    EntityStore front = base;
    front.push_front(line(95, 95.0));
    Listed front_l = base_l;
    front_l.insert(front_l.begin(), {95, 95.0});
    expect_holds(front, front_l);
    EntityStore reserved = base;
    reserved.reserve(4);
    EXPECT_TRUE(has_index(reserved));
    expect_holds(reserved, base_l);
    expect_holds(ahead, ahead_l);
    expect_holds(base, base_l);

    // A copy of a store with its index shares it; the copy shrunk below
    // the size and grown again leaves the original as it was.
    Listed large_l;
    const EntityStore large = grown(EntityStore(), large_l, 1, 2 * kSmall);
    EntityStore shrunk = large;
    EXPECT_EQ(EntityStoreProbe::shards(shrunk), EntityStoreProbe::shards(large));
    Listed shrunk_l = large_l;
    while (shrunk_l.size() > 2) {
        ASSERT_NE(shrunk.remove(Handle{shrunk_l.back().first}), nullptr);
        shrunk_l.pop_back();
    }
    expect_holds(shrunk, shrunk_l);
    shrunk = grown(shrunk, shrunk_l, 250, 5);
    expect_holds(shrunk, shrunk_l);
    expect_holds(large, large_l);

    // Assignment over a larger or a smaller store takes the source's state
    // whole, index or none, and each grows on its own afterwards.
    EntityStore target = large;
    target = small;
    expect_holds(target, small_l);
    EXPECT_FALSE(has_index(target));
    Listed target_l = small_l;
    target = grown(target, target_l, 80, kSmall);
    expect_holds(target, target_l);
    expect_holds(small, small_l);
    target = large;
    expect_holds(target, large_l);
    target_l = large_l;
    target = grown(target, target_l, 120, 3);
    expect_holds(target, target_l);
    expect_holds(large, large_l);

    // A small store moved: the moved-to store finds what it held, the
    // moved-from one is empty and grows past the size as a new one.
    EntityStore from = small;
    EntityStore to = std::move(from);
    expect_holds(to, small_l);
    expect_holds(from, {}); // NOLINT(bugprone-use-after-move)
    Listed from_l;
    from = grown(std::move(from), from_l, 60, kSmall + 1);
    expect_holds(from, from_l);
}

TEST(EntityStore, ACopyReadOnAnotherThreadSeesNoChange) {
    EntityStore s = filled(1, 4096);
    const EntityStore snapshot = s;
    double sum = 0.0;
    std::thread reader([&] {
        for (int round = 0; round < 20; ++round)
            for (const EntityPtr& e : snapshot) sum += x_of(*e);
    });
    for (std::uint64_t h = 1; h <= 4096; h += 7)
        s.modify(Handle{h}, [](Entity& e) { e.kind.get<Line>()->a.x = 0.0; });
    s.push(line(5000, 1.0));
    reader.join();
    EXPECT_EQ(sum, 20.0 * 4096.0 * 4097.0 / 2.0);
}

} // namespace
