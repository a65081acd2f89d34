/*
 * Checks how a snap whose exact point is not yet known, perpendicular or tangent to a picked
 * circle or segment, becomes a real point once the other end of the line is given. Small builders
 * wrap a curve, a pick position and a kind into a DeferredSnap, and tables feed these to
 * resolve_deferred, comparing the resulting pair of ends through one tolerant matcher. The later
 * tests go a level lower, to deferred_pairs, which lists the candidate lines for two deferred
 * snaps, and to pick_best, which chooses among candidates by their distance from the picks. The
 * tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zendral_engine/snap/snap.hpp"

namespace {

using zendral_engine::DeferredCircle;
using zendral_engine::DeferredSegment;
using zendral_engine::snap::deferred_pairs;
using zendral_engine::snap::DeferredSnap;
using zendral_engine::snap::EndPair;
using zendral_engine::snap::pick_best;
using zendral_engine::snap::PointArg;
using zendral_engine::snap::resolve_deferred;
using zendral_geom::Vec2;

// These go into the kind field of a DeferredSnap and select the condition to be met, so the same
// circle and pick can give two different answers.
constexpr std::uint32_t kPer = 128;
constexpr std::uint32_t kTan = 256;

// The radius is passed on unchanged, which lets one case below hand over -1 and expect the same
// touching point as for 1.
DeferredSnap deferred_circle(Vec2 c, double r, Vec2 pick, std::uint32_t kind) {
    return DeferredSnap{DeferredCircle{c, r}, pick, kind};
}
DeferredSnap deferred_line(Vec2 a, Vec2 b, Vec2 pick, std::uint32_t kind) {
    return DeferredSnap{DeferredSegment{a, b}, pick, kind};
}

::testing::AssertionResult same(const std::optional<EndPair>& got, std::optional<EndPair> want) {
    // Two empty results count as equal, so the tables can state "no solution" as std::nullopt and
    // use the same check as for real pairs.
    if (!got && !want) return ::testing::AssertionSuccess();
    if (!got || !want)
        return ::testing::AssertionFailure() << (got ? "a pair" : "none") << " where "
                                             << (want ? "a pair" : "none") << " was expected";
    // The tolerance applies to each axis separately. A NaN coordinate makes the comparison false,
    // so it can never pass as a match.
    auto close = [](Vec2 a, Vec2 b) {
        return std::abs(a.x - b.x) <= 1e-9 && std::abs(a.y - b.y) <= 1e-9;
    };
    // The order of the ends matters: the first end belongs to the first argument of the call, and
    // a reversed pair fails.
    if (close(got->first, want->first) && close(got->second, want->second))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got->first.x << ", " << got->first.y << ")-(" << got->second.x << ", "
           << got->second.y << "), want (" << want->first.x << ", " << want->first.y << ")-("
           << want->second.x << ", " << want->second.y << ")";
}

TEST(DeferredSnaps, ResolvesAgainstAPlainPoint) {
    // From (0, 5) the touching points on the unit circle lie at y = 1/5 = 0.2, hence x = ±sqrt(1 -
    // 0.04) = ±sqrt(0.96). The pick decides which of the two signs is wanted.
    const double s = std::sqrt(0.96);
    struct Case {
        const char* what;
        DeferredSnap first;
        Vec2 second;
        std::optional<EndPair> want;
    };
    // A perpendicular foot may lie past the end of the segment, as (5, 0) does for the segment
    // from 0 to 1, because the segment only gives the direction of a line. Where the foot would
    // coincide with the second point, the line has no length and there is no result.
    const Case cases[] = {
        {"tangent, picked on the left",
         deferred_circle({0, 0}, 1, {-0.9, 0.3}, kTan),
         {0, 5},
         EndPair{{-s, 0.2}, {0, 5}}},
        {"tangent, picked on the right",
         deferred_circle({0, 0}, 1, {0.9, 0.3}, kTan),
         {0, 5},
         EndPair{{s, 0.2}, {0, 5}}},
        {"tangent with a negative radius",
         deferred_circle({0, 0}, -1, {0.9, 0.3}, kTan),
         {0, 5},
         EndPair{{s, 0.2}, {0, 5}}},
        {"tangent from inside the circle", deferred_circle({0, 0}, 1, {1, 0}, kTan), {0.5, 0}, std::nullopt},
        {"perpendicular to a circle: the nearer end of the diameter",
         deferred_circle({0, 0}, 2, {-2, 0.1}, kPer),
         {6, 0},
         EndPair{{-2, 0}, {6, 0}}},
        {"perpendicular from the centre: the circle point nearest the pick",
         deferred_circle({0, 0}, 2, {0, 2}, kPer),
         {0, 0},
         EndPair{{0, 2}, {0, 0}}},
        {"perpendicular to a segment, past its end",
         deferred_line({0, 0}, {1, 0}, {0.5, 0}, kPer),
         {5, 3},
         EndPair{{5, 0}, {5, 3}}},
        {"perpendicular to a degenerate segment",
         deferred_line({1, 1}, {1, 1}, {1, 1}, kPer),
         {5, 3},
         std::nullopt},
        {"tangent to a line has no solution",
         deferred_line({0, 0}, {1, 0}, {0.5, 0}, kTan),
         {5, 3},
         std::nullopt},
        {"a second point with an infinite coordinate",
         deferred_circle({0, 0}, 1, {1, 0}, kTan),
         {std::numeric_limits<double>::infinity(), 0},
         std::nullopt},
        {"a second point on the curve itself",
         deferred_line({0, 0}, {4, 0}, {2, 0}, kPer),
         {2, 0},
         std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(same(resolve_deferred(c.first, c.second), c.want)) << c.what;
        // The plain point first gives the same line with its ends swapped.
        std::optional<EndPair> swapped = c.want;
        // Only an existing pair is swapped; an expected "none" stays none in both orders.
        if (swapped) std::swap(swapped->first, swapped->second);
        EXPECT_TRUE(same(resolve_deferred(c.second, c.first), swapped)) << c.what << " (swapped)";
    }
}

TEST(DeferredSnaps, PlainPointsPassThrough) {
    EXPECT_TRUE(same(resolve_deferred(Vec2{1, 2}, Vec2{3, 4}), EndPair{{1, 2}, {3, 4}}));
    // Even with nothing to solve, the ends must be finite, so a single NaN coordinate gives no
    // pair.
    EXPECT_FALSE(resolve_deferred(Vec2{std::nan(""), 2}, Vec2{3, 4}));
}

TEST(DeferredSnaps, ResolvesTwoDeferredSnaps) {
    // This is the length of the tangent from (5, 0) to the unit circle, sqrt(25 - 1). A line
    // perpendicular to the second circle runs through its centre (5, 0), so it touches the unit
    // circle at (0.2, sqrt(0.96)). Going 2 units from the centre along it gives x = 5 - 2 * 4.8 /
    // sqrt(24) and y = 2 * sqrt(0.96) / sqrt(24) = 0.4.
    const double r24 = std::sqrt(24.0);
    struct Case {
        const char* what;
        DeferredSnap a;
        DeferredSnap b;
        std::optional<EndPair> want;
    };
    // Two lines allow a common perpendicular only when they are parallel, and then infinitely
    // many, so the first pick fixes which one. Concentric circles have no single line of centres
    // and therefore give none.
    const Case cases[] = {
        {"parallel perpendiculars: through the first pick's foot",
         deferred_line({0, 0}, {10, 0}, {3, 0}, kPer), deferred_line({10, 5}, {0, 5}, {7, 5}, kPer),
         EndPair{{3, 0}, {3, 5}}},
        {"crossing perpendiculars", deferred_line({0, 0}, {10, 0}, {3, 0}, kPer),
         deferred_line({0, 0}, {0, 10}, {0, 3}, kPer), std::nullopt},
        {"perpendicular circle and line", deferred_circle({0, 0}, 2, {0, -2}, kPer),
         deferred_line({-10, 5}, {10, 5}, {3, 5}, kPer), EndPair{{0, -2}, {0, 5}}},
        {"perpendicular line and circle (swapped order)", deferred_line({-10, 5}, {10, 5}, {3, 5}, kPer),
         deferred_circle({0, 0}, 2, {0, -2}, kPer), EndPair{{0, 5}, {0, -2}}},
        {"two perpendicular circles: on the line of centres", deferred_circle({0, 0}, 1, {1, 0}, kPer),
         deferred_circle({10, 0}, 2, {8, 0}, kPer), EndPair{{1, 0}, {8, 0}}},
        {"concentric perpendicular circles", deferred_circle({0, 0}, 1, {1, 0}, kPer),
         deferred_circle({0, 0}, 3, {3, 0}, kPer), std::nullopt},
        {"tangent circle, perpendicular line", deferred_circle({0, 0}, 1, {0, 1}, kTan),
         deferred_line({5, -10}, {5, 10}, {5, 1}, kPer), EndPair{{0, 1}, {5, 1}}},
        {"perpendicular line, tangent circle", deferred_line({5, -10}, {5, 10}, {5, -1}, kPer),
         deferred_circle({0, 0}, 1, {0, -1}, kTan), EndPair{{5, -1}, {0, -1}}},
        {"tangent circle, perpendicular circle", deferred_circle({0, 0}, 1, {0.2, 0.98}, kTan),
         deferred_circle({5, 0}, 2, {3, 0.4}, kPer), EndPair{{0.2, std::sqrt(0.96)}, {5 - 9.6 / r24, 0.4}}},
        {"two tangent circles: the upper outer tangent", deferred_circle({0, 0}, 1, {0, 1}, kTan),
         deferred_circle({10, 0}, 1, {10, 1}, kTan), EndPair{{0, 1}, {10, 1}}},
        {"two tangent circles: the lower outer tangent", deferred_circle({0, 0}, 1, {0, -1}, kTan),
         deferred_circle({10, 0}, 1, {10, -1}, kTan), EndPair{{0, -1}, {10, -1}}},
        {"tangent circle and tangent line", deferred_circle({0, 0}, 1, {0, 1}, kTan),
         deferred_line({5, -10}, {5, 10}, {5, 1}, kTan), std::nullopt},
        {"perpendicular circle, tangent circle (swapped order)", deferred_circle({5, 0}, 2, {3, 0.4}, kPer),
         deferred_circle({0, 0}, 1, {0.2, 0.98}, kTan),
         EndPair{{5 - 9.6 / r24, 0.4}, {0.2, std::sqrt(0.96)}}},
    };
    for (const Case& c : cases) EXPECT_TRUE(same(resolve_deferred(c.a, c.b), c.want)) << c.what;
}

TEST(DeferredSnaps, PairOrdersAndUnhandledCombinations) {
    // Handled in one order only; the resolution tries the other.
    EXPECT_FALSE(
        deferred_pairs(deferred_line({0, 0}, {1, 0}, {0, 0}, kPer), deferred_circle({0, 5}, 1, {0, 4}, kPer)));
    // An empty optional means that this order is not handled, which differs from a handled order
    // without solutions.
    EXPECT_FALSE(deferred_pairs(deferred_circle({0, 5}, 1, {0, 4}, kPer), deferred_circle({0, 0}, 1, {0, 1}, kTan)));
    EXPECT_FALSE(
        deferred_pairs(deferred_line({0, 0}, {1, 0}, {0, 0}, kTan), deferred_circle({0, 5}, 1, {0, 4}, kPer)));
    // The four pairs of two perpendicular circles, in their fixed order.
    const auto four =
        deferred_pairs(deferred_circle({0, 0}, 1, {1, 0}, kPer), deferred_circle({10, 0}, 2, {8, 0}, kPer));
    ASSERT_TRUE(four);
    // The ends of the first circle's diameter form the outer sequence and those of the second the
    // inner one, with the far side (12, 0) before (8, 0). The order matters because pick_best
    // keeps the earlier of two equal candidates.
    EXPECT_EQ(*four,
              (std::vector<EndPair>{
                  {{1, 0}, {12, 0}}, {{1, 0}, {8, 0}}, {{-1, 0}, {12, 0}}, {{-1, 0}, {8, 0}}}));
    // A degenerate line gives an empty list rather than "not handled".
    const auto none =
        deferred_pairs(deferred_circle({0, 0}, 1, {1, 0}, kTan), deferred_line({3, 3}, {3, 3}, {3, 3}, kPer));
    // The optional must hold a value here even though its list is empty.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(DeferredSnaps, PickBestSkipsUnusablePairsAndKeepsTheFirstOnATie) {
    const double nan = std::nan("");
    const std::vector<EndPair> pairs{
        {{0, 0}, {0, 0}},   // no length
        {{nan, 0}, {1, 1}}, // not finite
        {{1, 0}, {5, 0}},   // score 1 + 1
        {{-1, 0}, {5, 2}},  // score 1 + 1, later
        {{0, 1}, {5, 5}},   // farther
    };
    // The third and fourth pairs both have ends 1 away from the picks, so position in the list
    // decides. The fifth is 1 and 4 away and loses, but wins below, where only its first end
    // counts.
    const auto best = pick_best(pairs, {0, 0}, Vec2{5, 1});
    ASSERT_TRUE(best);
    EXPECT_EQ(*best, (EndPair{{1, 0}, {5, 0}}));
    // Only the first pick counts when there is no second.
    EXPECT_EQ(*pick_best(pairs, {0, 0.9}, std::nullopt), (EndPair{{0, 1}, {5, 5}}));
    // When the sole candidate has no length, nothing is left to choose and the result is empty
    // rather than a fallback.
    EXPECT_FALSE(pick_best(std::vector<EndPair>{{{2, 2}, {2, 2}}}, {0, 0}, std::nullopt));
}

} // namespace
