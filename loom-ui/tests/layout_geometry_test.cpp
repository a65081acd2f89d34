// Splitting a rectangle into two children and the handle between them, and
// the size of the same rule after the handle moved.
#include "loom_ui/layout_geometry.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace loom_ui::layout::geometry {
namespace {

using Rect = ScreenRect;
using Rule = SplitSize::Rule;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each case compares three rectangles, so `part` says which of them is off; the row name alone
// would leave that open.
void expect_rect(const Rect& got, const Rect& want, const char* what, const char* part) {
    EXPECT_FLOAT_EQ(got.min_x, want.min_x) << what << ": " << part;
    EXPECT_FLOAT_EQ(got.min_y, want.min_y) << what << ": " << part;
    EXPECT_FLOAT_EQ(got.max_x, want.max_x) << what << ": " << part;
    EXPECT_FLOAT_EQ(got.max_y, want.max_y) << what << ": " << part;
}

// first_size is the first child's extent along the axis, and available is the extent left for both
// children once the gap is taken off. The handle fills the gap, so the three rectangles meet
// without holes.
struct SplitCase {
    const char* what;
    Rect rect;
    SplitAxis axis;
    SplitSize size;
    float gap;
    float min_child;
    Rect first;
    Rect handle;
    Rect second;
    float first_size;
    float available;
};

TEST(SplitRect, PartsTheRectangleAlongItsAxisWithinTheClamps) {
    const SplitAxis h = SplitAxis::Horizontal;
    const SplitAxis v = SplitAxis::Vertical;
    const Rect wide{0, 0, 1000, 500};
    // With 1000 points and a gap of 4 there are 996 to share. A fixed second child of 300 leaves
    // 996 - 300 = 696 for the first. A ratio of 0.99 asks for 986.04, but the second child must
    // keep 40, so the first stops at 956. With 60 points only 56 remain, less than two minimums of
    // 40, and each rule then gives 28 and 28. A gap of 20 in 10 points leaves nothing to share,
    // and the handle takes the 10 that exist.
    const std::vector<SplitCase> cases = {
        {"half of what is left after the gap", wide, h, SplitSize::ratio(0.5f), 4, 40,
         {0, 0, 498, 500}, {498, 0, 502, 500}, {502, 0, 1000, 500}, 498, 996},
        {"the second child keeps its width", wide, h, SplitSize::fixed_second(300), 4, 40,
         {0, 0, 696, 500}, {696, 0, 700, 500}, {700, 0, 1000, 500}, 696, 996},
        {"the first child keeps its width", wide, h, SplitSize::fixed_first(220), 4, 40,
         {0, 0, 220, 500}, {220, 0, 224, 500}, {224, 0, 1000, 500}, 220, 996},
        {"a ratio near 1 stops short of squeezing the second child", wide, h,
         SplitSize::ratio(0.99f), 4, 40,
         {0, 0, 956, 500}, {956, 0, 960, 500}, {960, 0, 1000, 500}, 956, 996},
        {"a fixed width past the room stops at the upper clamp", wide, h,
         SplitSize::fixed_first(5000), 4, 40,
         {0, 0, 956, 500}, {956, 0, 960, 500}, {960, 0, 1000, 500}, 956, 996},
        {"vertical: first on top", {10, 20, 410, 320}, v, SplitSize::fixed_first(100), 4, 40,
         {10, 20, 410, 120}, {10, 120, 410, 124}, {10, 124, 410, 320}, 100, 296},
        {"vertical, the second child keeps its height", {10, 20, 410, 320}, v,
         SplitSize::fixed_second(96), 4, 40,
         {10, 20, 410, 220}, {10, 220, 410, 224}, {10, 224, 410, 320}, 200, 296},
        {"little room: ratio gives each half", {0, 0, 60, 100}, h, SplitSize::ratio(0.1f), 4, 40,
         {0, 0, 28, 100}, {28, 0, 32, 100}, {32, 0, 60, 100}, 28, 56},
        {"little room: fixed first gives each half", {0, 0, 60, 100}, h,
         SplitSize::fixed_first(50), 4, 40,
         {0, 0, 28, 100}, {28, 0, 32, 100}, {32, 0, 60, 100}, 28, 56},
        {"little room: fixed second gives each half", {0, 0, 60, 100}, h,
         SplitSize::fixed_second(1), 4, 40,
         {0, 0, 28, 100}, {28, 0, 32, 100}, {32, 0, 60, 100}, 28, 56},
        {"a gap wider than the rectangle fills it with the handle", {0, 0, 10, 50}, h,
         SplitSize::ratio(0.5f), 20, 40,
         {0, 0, 0, 50}, {0, 0, 10, 50}, {10, 0, 10, 50}, 0, 0},
        {"no gap: the handle has no width", wide, h, SplitSize::ratio(0.25f), 0, 40,
         {0, 0, 250, 500}, {250, 0, 250, 500}, {250, 0, 1000, 500}, 250, 1000},
        {"negative zero is no negative gap", wide, h, SplitSize::ratio(0.25f), -0.0f, 0,
         {0, 0, 250, 500}, {250, 0, 250, 500}, {250, 0, 1000, 500}, 250, 1000},
        {"a rectangle without width", {5, 0, 5, 50}, h, SplitSize::ratio(0.5f), 4, 40,
         {5, 0, 5, 50}, {5, 0, 5, 50}, {5, 0, 5, 50}, 0, 0},
    };
    for (const SplitCase& c : cases) {
        const std::optional<SplitLayout> got = split_rect(c.rect, c.axis, c.size, c.gap, c.min_child);
        // Fatal because the lines below dereference the result. It ends the whole test, so later
        // rows do not run after a failure here.
        ASSERT_TRUE(got.has_value()) << c.what;
        expect_rect(got->first, c.first, c.what, "first");
        expect_rect(got->handle, c.handle, c.what, "handle");
        expect_rect(got->second, c.second, c.what, "second");
        EXPECT_FLOAT_EQ(got->first_size, c.first_size) << c.what;
        EXPECT_FLOAT_EQ(got->available, c.available) << c.what;
    }
}

// The counterpart to the clamps above: a size that is merely too large gets clamped, but a value
// that is negative where it may not be, or not finite, yields no layout at all.
TEST(SplitRect, UnusableArgumentsGiveNothing) {
    const SplitAxis h = SplitAxis::Horizontal;
    struct Bad {
        const char* what;
        Rect rect;
        SplitSize size;
        float gap;
        float min_child;
    };
    const SplitSize half = SplitSize::ratio(0.5f);
    // Each row spoils one input. The 3e38 row has finite corners, but their distance of 6e38
    // overflows a float to infinity, so checking the corners alone is not enough. All rows split
    // horizontally, so the vertically inverted one shows that the extent across the axis is
    // checked as well.
    const std::vector<Bad> cases = {
        {"a NaN corner", {0, kNan, 100, 100}, half, 4, 40},
        {"an infinite corner", {0, 0, kInf, 100}, half, 4, 40},
        {"an inverted rectangle", {100, 0, 0, 100}, half, 4, 40},
        {"inverted vertically", {0, 100, 100, 0}, half, 4, 40},
        {"a width past what a real holds", {-3e38f, 0, 3e38f, 100}, half, 4, 40},
        {"a negative gap", {0, 0, 100, 100}, half, -1, 40},
        {"a NaN gap", {0, 0, 100, 100}, half, kNan, 40},
        {"an infinite gap", {0, 0, 100, 100}, half, kInf, 40},
        {"a negative minimum", {0, 0, 100, 100}, half, 4, -1},
        {"a NaN minimum", {0, 0, 100, 100}, half, 4, kNan},
        {"a NaN size", {0, 0, 100, 100}, SplitSize::ratio(kNan), 4, 40},
        {"an infinite size", {0, 0, 100, 100}, SplitSize::fixed_first(kInf), 4, 40},
    };
    for (const Bad& c : cases)
        EXPECT_FALSE(split_rect(c.rect, h, c.size, c.gap, c.min_child).has_value()) << c.what;
}

TEST(SplitResized, KeepsTheRuleAndTheClamps) {
    // (0, 0, 1000, 500) split in half with a gap of 4: 996 to share, 498 first.
    const SplitLayout half =
        *split_rect({0, 0, 1000, 500}, SplitAxis::Horizontal, SplitSize::ratio(0.5f), 4, 40);
    struct Case {
        const char* what;
        SplitSize current;
        float distance;
        SplitSize want;
    };
    // The ratio grows from 498 to 498 + 100 = 598 of 996. Moves of 1000 either way stop at 40 and
    // at 996 - 40 = 956. A fixed second width is measured from the far side, so moving the handle
    // by +50 takes 50 away from it: 498 becomes 448.
    const std::vector<Case> cases = {
        {"a ratio grows", SplitSize::ratio(0.5f), 100, SplitSize::ratio(598.0f / 996.0f)},
        {"a ratio stops at the lower clamp", SplitSize::ratio(0.5f), -1000,
         SplitSize::ratio(40.0f / 996.0f)},
        {"a ratio stops at the upper clamp", SplitSize::ratio(0.5f), 1000,
         SplitSize::ratio(956.0f / 996.0f)},
        {"the first width follows the handle", SplitSize::fixed_first(498), 50,
         SplitSize::fixed_first(548)},
        {"the second width shrinks as the handle moves toward it", SplitSize::fixed_second(498),
         50, SplitSize::fixed_second(448)},
        {"no move keeps the size", SplitSize::fixed_first(498), 0, SplitSize::fixed_first(498)},
    };
    for (const Case& c : cases) {
        // The current size supplies the rule to keep, while the room to share comes from the
        // layout. The minimum is passed again and should match the one given to split_rect, or the
        // handle could be dropped where the next layout would not put it.
        const std::optional<SplitSize> got = half.resized(c.current, c.distance, 40);
        ASSERT_TRUE(got.has_value()) << c.what;
        // A ratio must come back as a ratio. Turned into a fixed width it would look the same now
        // but stop following the rectangle when that is resized.
        EXPECT_EQ(got->rule, c.want.rule) << c.what;
        EXPECT_FLOAT_EQ(got->value, c.want.value) << c.what;
    }
}

// Splits, moves the handle and splits again with the size that came back, as an interface does
// from one frame to the next. The handle must end up where it was dropped under each of the three
// rules.
TEST(SplitResized, LaysOutAgainWhereTheHandleWasDropped) {
    const Rect rect{0, 0, 800, 600};
    for (const SplitSize size :
         {SplitSize::ratio(0.3f), SplitSize::fixed_first(200), SplitSize::fixed_second(200)}) {
        // 600 high with a gap of 6 leaves 594. The first child is 178.2, 200 or 394 high depending
        // on the rule, and 37 less still stays above the minimum of 40. A case that reached the
        // clamp would move by less than 37 and fail the comparison.
        const SplitLayout before = *split_rect(rect, SplitAxis::Vertical, size, 6, 40);
        const SplitSize after = *before.resized(size, -37, 40);
        const SplitLayout again = *split_rect(rect, SplitAxis::Vertical, after, 6, 40);
        // A tolerance rather than a float comparison, because the ratio is divided by 594 and
        // multiplied back, which rounds. 178.2 - 37 = 141.2 becomes about 0.2377 and then 141.2
        // again, give or take.
        EXPECT_NEAR(again.first_size, before.first_size - 37, 1e-3f);
        EXPECT_NEAR(again.handle.min_y, before.handle.min_y - 37, 1e-3f);
    }
}

TEST(SplitResized, UnusableArgumentsGiveNothing) {
    const SplitLayout half =
        *split_rect({0, 0, 1000, 500}, SplitAxis::Horizontal, SplitSize::ratio(0.5f), 4, 40);
    // The gap takes up the whole width of 4, so this is a valid layout with nothing available. A
    // new ratio would have to be divided by 0, which is why resized must refuse.
    const SplitLayout none =
        *split_rect({0, 0, 4, 500}, SplitAxis::Horizontal, SplitSize::ratio(0.5f), 4, 40);
    // Confirms the setup: if the layout had any room, the next line would be testing something
    // else.
    ASSERT_EQ(none.available, 0.0f);
    EXPECT_FALSE(none.resized(SplitSize::ratio(0.5f), 10, 40).has_value()) << "nothing to share";
    EXPECT_FALSE(half.resized(SplitSize::ratio(kNan), 10, 40).has_value()) << "NaN value";
    // A value that is not finite is refused although a large finite distance is merely clamped.
    // The same goes for an infinite distance two lines down, where clamping would also have been
    // possible.
    EXPECT_FALSE(half.resized(SplitSize::fixed_first(kInf), 10, 40).has_value()) << "infinite";
    EXPECT_FALSE(half.resized(SplitSize::ratio(0.5f), kNan, 40).has_value()) << "NaN distance";
    EXPECT_FALSE(half.resized(SplitSize::ratio(0.5f), kInf, 40).has_value()) << "infinite move";
    EXPECT_FALSE(half.resized(SplitSize::ratio(0.5f), 10, -1).has_value()) << "negative minimum";
    EXPECT_FALSE(half.resized(SplitSize::ratio(0.5f), 10, kNan).has_value()) << "NaN minimum";
}

} // namespace
} // namespace loom_ui::layout::geometry
