// Handles taken many at once, as copies, arrays, trimmed pieces and imported
// blocks take them: from the counter while it has room, then from the
// handles nothing of the drawing holds or names, each once, or none at all
// with the counter as it was; and a mark that tells afterwards which handles
// were given since it was taken.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/basic.hpp"

namespace zendral_model {
namespace {
namespace drawing_take_handles {

constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

Entity line_at(std::uint64_t h) {
    return Entity{Handle{h}, Common{}, EntityKind{Line{{0, 0, 0}, {1, 0, 0}}}};
}

std::vector<std::uint64_t> values(const NewHandles& taken) {
    std::vector<std::uint64_t> out;
    for (std::size_t k = 0; k < taken.size(); ++k) out.push_back(taken[k].value);
    return out;
}

// Handles 0x100 and 0x102 held by entities, 0x104 named as a group's member
// and 0x105 as a hidden object (neither an entity any longer), and one entity
// near the top.
Drawing sparse() {
    Drawing d = Drawing::bare();
    d.model.push(line_at(0x100));
    d.model.push(line_at(0x102));
    d.model.push(line_at(kTop - 1));
    d.groups.push_back(Group{"G", "", {Handle{0x104}}, true});
    d.hidden.insert(Handle{0x105});
    d.next_handle = kTop;
    return d;
}

TEST(DrawingTakeHandles, GivesTheCounterThenWhatNothingHoldsOrNames) {
    struct Case {
        const char* what;
        std::uint64_t counter;
        std::uint64_t count;
        std::vector<std::uint64_t> given;
        std::uint64_t counter_after;
        std::uint64_t free_from_after;
    };
    const Case cases[] = {
        {"room on the counter: one run", 0x200, 3, {0x200, 0x201, 0x202}, 0x203, 256},
        {"the counter's last two, then the gaps", kTop - 2, 4, {kTop - 2, kTop - 1, 0x101, 0x103}, kTop,
         0x104},
        {"at the top: the gaps, past the group member and the hidden one", kTop, 3,
         {0x101, 0x103, 0x106}, kTop, 0x107},
        {"none asked", kTop, 0, {}, kTop, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d = sparse();
        if (c.counter != kTop) d.model.remove(Handle{kTop - 1}); // no record above the counter
        d.next_handle = c.counter;
        const std::optional<NewHandles> taken = d.take_handles(c.count);
        ASSERT_TRUE(taken);
        EXPECT_EQ(values(*taken), c.given);
        EXPECT_EQ(d.next_handle, c.counter_after);
        EXPECT_EQ(d.free_from, c.free_from_after);
    }
}

TEST(DrawingTakeHandles, OneByOneGoesOnWhereTheRunLeftOffAndSkipsWhatWasHeldSince) {
    Drawing d = sparse();
    ASSERT_TRUE(d.take_handles(2)); // 0x101 and 0x103
    EXPECT_EQ(d.take_handle(), Handle{0x106});
    // A record put under the next free handle some other way (a paste that
    // keeps its handles) is passed over.
    d.model.push(line_at(0x107));
    EXPECT_EQ(d.take_handle(), Handle{0x108});
    const std::optional<NewHandles> more = d.take_handles(2);
    ASSERT_TRUE(more);
    EXPECT_EQ(values(*more), (std::vector<std::uint64_t>{0x109, 0x10A}));
}

TEST(DrawingTakeHandles, TooFewLeftGivesNoneAndLeavesTheCounter) {
    // From where the search stands, every handle below the counter's last
    // one is held but one.
    Drawing d = Drawing::bare();
    d.free_from = kTop - 6;
    for (std::uint64_t h = kTop - 6; h < kTop - 1; ++h)
        if (h != kTop - 5) d.model.push(line_at(h));
    d.next_handle = kTop - 1;
    EXPECT_FALSE(d.take_handles(3));
    EXPECT_EQ(d.next_handle, kTop - 1);
    EXPECT_EQ(d.free_from, kTop - 6);
    EXPECT_TRUE(d.has_free_handle());

    // With the counter at the top the one free handle is all that is left.
    d.model.push(line_at(kTop - 1));
    d.next_handle = kTop;
    EXPECT_FALSE(d.take_handles(2));
    EXPECT_TRUE(d.has_free_handle());
    EXPECT_EQ(d.take_handle(), Handle{kTop - 5});
    // The largest handle is never given: nothing is left, and the drawing
    // says so without looking again.
    EXPECT_FALSE(d.take_handle());
    EXPECT_FALSE(d.has_free_handle());
    EXPECT_FALSE(d.take_handles(1));
    EXPECT_EQ(d.next_handle, kTop);
}

TEST(DrawingTakeHandles, AMarkTellsTheHandlesGivenSinceFromTheOthers) {
    for (const std::uint64_t counter : {std::uint64_t{0x300}, kTop}) {
        SCOPED_TRACE(counter);
        // At the top the mark stands in the run of free handles from 0x103
        // up to the entity near the top.
        Drawing d = sparse();
        d.groups.clear();
        d.hidden.clear();
        if (counter != kTop) d.model.remove(Handle{kTop - 1});
        d.next_handle = counter;
        const Handle before = *d.take_handle();
        const HandleMark mark = d.handle_mark();
        const std::optional<NewHandles> after = d.take_handles(3);
        ASSERT_TRUE(after);
        const Handle last = *d.take_handle();
        for (std::size_t k = 0; k < after->size(); ++k)
            EXPECT_TRUE(d.given_since(mark, (*after)[k])) << (*after)[k].hex();
        EXPECT_TRUE(d.given_since(mark, last));
        for (const std::uint64_t old : {before.value, std::uint64_t{0x100}, std::uint64_t{0x102}, kTop - 1})
            EXPECT_FALSE(d.given_since(mark, Handle{old})) << Handle{old}.hex();
        // Not given yet.
        const Handle next = *Drawing(d).take_handle();
        EXPECT_FALSE(d.given_since(mark, next)) << next.hex();
    }
}

} // namespace drawing_take_handles
} // namespace
} // namespace zendral_model
