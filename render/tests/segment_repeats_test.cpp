#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "zendral_render/segment_repeats.hpp"

namespace {

using zendral_render::SegmentRepeats;

struct Seg {
    double ax, ay, bx, by;
};

constexpr std::uint64_t kInk = 7;

TEST(SegmentRepeats, ASecondSegmentIsARepeatOnlyWhenItCoversTheSamePoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Positions around the edges of what fits in 16 and 32 bits as quarter
    // points, and beyond, so that every way of keeping a segment is met.
    const double edge = 536870911.75; // 2^31 - 1 quarter points
    const double near = 8191.75;      // 2^15 - 1 quarter points
    struct Case {
        const char* name;
        Seg first, second;
        bool second_painted;
    };
    const Case cases[] = {
        {"the same segment", {1, 2, 3, 4}, {1, 2, 3, 4}, false},
        {"reversed", {1, 2, 3, 4}, {3, 4, 1, 2}, false},
        {"reversed, both ends at one x", {5, 9, 5, 1}, {5, 1, 5, 9}, false},
        {"a hair apart", {1, 2, 3, 4}, {1.1, 2, 3, 4}, false},
        {"a quarter point apart", {1, 2, 3, 4}, {1.25, 2, 3, 4}, true},
        {"one end shared", {1, 2, 3, 4}, {1, 2, 3, 5}, true},
        {"x and y swapped", {1, 2, 3, 4}, {2, 1, 4, 3}, true},
        {"minus zero and zero", {-0.0, 0, 3, -0.0}, {0, -0.0, 3, 0}, false},
        {"negative positions", {-10, -20, -30, -40}, {-30, -40, -10, -20}, false},
        {"not a number", {nan, 2, 3, 4}, {nan, 2, 3, 4}, true},
        {"infinite", {1, 2, inf, 4}, {1, 2, inf, 4}, true},
        {"too far to keep", {1, 2, 3e14, 4}, {1, 2, 3e14, 4}, true},
        {"far but kept", {1, 2, 2e14, 4}, {2e14, 4, 1, 2}, false},
        {"at the 16-bit edge", {near, 0, -near, 1}, {-near, 1, near, 0}, false},
        {"just past the 16-bit edge", {near + 0.25, 0, 1, 1}, {1, 1, near + 0.25, 0}, false},
        {"at and past the 16-bit edge", {near, 0, 1, 1}, {near + 0.25, 0, 1, 1}, true},
        {"the smallest 16-bit position", {-near - 0.25, 0, 1, 1}, {1, 1, -near - 0.25, 0}, false},
        {"at the 32-bit edge", {edge, 0, -edge, 1}, {-edge, 1, edge, 0}, false},
        {"just past the 32-bit edge", {edge + 0.25, 0, 1, 1}, {1, 1, edge + 0.25, 0}, false},
        {"at and past the 32-bit edge", {edge, 0, 1, 1}, {edge + 0.25, 0, 1, 1}, true},
        {"the smallest 32-bit position", {-edge - 0.25, 0, 1, 1}, {1, 1, -edge - 0.25, 0}, false},
    };
    for (const Case& c : cases) {
        SegmentRepeats r;
        const Seg& a = c.first;
        const Seg& b = c.second;
        EXPECT_TRUE(r.take(a.ax, a.ay, a.bx, a.by, kInk, true)) << c.name;
        EXPECT_EQ(r.take(b.ax, b.ay, b.bx, b.by, kInk, true), c.second_painted) << c.name;
    }
}

TEST(SegmentRepeats, AnotherPaintSeeThroughOrAResetStartsOver) {
    SegmentRepeats r;
    EXPECT_TRUE(r.take(1, 2, 3, 4, kInk, true));
    EXPECT_FALSE(r.take(1, 2, 3, 4, kInk, true));
    EXPECT_TRUE(r.take(1, 2, 3, 4, kInk + 1, true)); // another paint forgets the first
    EXPECT_TRUE(r.take(1, 2, 3, 4, kInk, true));
    EXPECT_TRUE(r.take(1, 2, 3, 4, kInk, false)); // see-through: always painted
    EXPECT_TRUE(r.take(1, 2, 3, 4, kInk, true));
    EXPECT_FALSE(r.take(1, 2, 3, 4, kInk, true));
    r.reset();
    EXPECT_TRUE(r.take(1, 2, 3, 4, kInk, true));
    // A segment that cannot be kept counts as something else painted.
    EXPECT_TRUE(r.take(1, 2, 3e15, 4, kInk, true));
    EXPECT_TRUE(r.take(1, 2, 3, 4, kInk, true));
}

// Many distinct segments, near and far, repeated in runs cut by resets of
// every length: the answers are those of a plain ordered set of the
// quarter-point positions.
TEST(SegmentRepeats, AgreesWithAPlainSetOverLongAndShortRuns) {
    using Key = std::array<std::int64_t, 4>;
    std::set<Key> model;
    SegmentRepeats r;
    std::uint64_t state = 12345;
    const auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 33;
    };
    const auto quarter = [](double v) { return static_cast<std::int64_t>(std::round(v * 4.0)); };
    std::size_t repeats = 0;
    for (int run = 0; run < 60; ++run) {
        // Runs of 0 to about 20 000 segments, from a pool small enough that
        // many come back, some of them far from the sheet.
        const std::uint64_t length = (run % 7 == 0) ? 20'000 + next() % 1000 : next() % 50;
        const double scale = run % 3 == 0 ? 1e9 : run % 3 == 1 ? 1e4 : 1.0;
        for (std::uint64_t i = 0; i < length; ++i) {
            const double ax = static_cast<double>(next() % 8) * scale * 0.25;
            const double ay = static_cast<double>(next() % 8) * 0.25;
            const double bx = static_cast<double>(next() % 8) * 0.25;
            const double by = static_cast<double>(next() % 4) * scale * 0.25;
            Key k{quarter(ax), quarter(ay), quarter(bx), quarter(by)};
            if (k[2] < k[0] || (k[2] == k[0] && k[3] < k[1])) k = {k[2], k[3], k[0], k[1]};
            const bool fresh = model.insert(k).second;
            const bool flip = next() % 2 == 0;
            const bool painted =
                flip ? r.take(bx, by, ax, ay, kInk, true) : r.take(ax, ay, bx, by, kInk, true);
            ASSERT_EQ(painted, fresh) << "run " << run << ", segment " << i;
            repeats += fresh ? 0 : 1;
        }
        model.clear();
        r.reset();
    }
    EXPECT_GT(repeats, 10'000u); // the pool is small enough that repeats were met
}

} // namespace
