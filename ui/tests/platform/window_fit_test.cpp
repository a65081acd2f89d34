// Where the window opens and how large it may be on the screen it opens on.
#include "platform/window_fit.hpp"

#include <gtest/gtest.h>

namespace zendral_ui {
namespace {

TEST(FitWindow, SizeMinimumAndPlaceOnTheUsableArea) {
    struct Case {
        const char* what;
        WindowSize wanted;
        WindowSize minimum;
        ScreenArea usable;
        FrameBorders borders;
        // Lists size, position and minimum in that order. The position is the corner inside the
        // borders, so borders shift it.
        WindowFit expected;
    };
    // Leftover room is halved and rounded down: 1024 - 1000 leaves 24, so y is 12; on the display
    // that starts at x -1025, 1025 - 1000 leaves 25, so x is -1025 + 12 = -1013. Borders list the
    // top first: 1024 - 30 - 2 leaves 992 for the height. For the empty size, 1280 - 1 halves to
    // 639, and the minimum drops to 1 x 1 so that it never exceeds the size.
    const Case cases[] = {
        {"the first window on a 1280 x 1024 screen keeps its height only",
         {1600, 1000},
         {900, 560},
         {0, 0, 1280, 1024},
         {},
         {{1280, 1000}, {0, 12}, {900, 560}}},
        {"a larger screen keeps the size and centres the window",
         {1600, 1000},
         {900, 560},
         {0, 0, 1920, 1080},
         {},
         {{1600, 1000}, {160, 40}, {900, 560}}},
        {"a stored size larger than the screen on both sides",
         {3000, 2000},
         {900, 560},
         {0, 0, 1280, 1024},
         {},
         {{1280, 1024}, {0, 0}, {900, 560}}},
        {"a screen smaller than the minimum lowers the minimum too",
         {1600, 1000},
         {900, 560},
         {0, 0, 800, 500},
         {},
         {{800, 500}, {0, 0}, {800, 500}}},
        {"a top panel moves the area down; the window stays below it",
         {1600, 1000},
         {900, 560},
         {0, 27, 1280, 997},
         {},
         {{1280, 997}, {0, 27}, {900, 560}}},
        {"a second display left of the first, with an odd leftover",
         {1000, 700},
         {900, 560},
         {-1025, 0, 1025, 769},
         {},
         {{1000, 700}, {-1013, 34}, {900, 560}}},
        {"borders count against the room and shift the inner corner",
         {1600, 1000},
         {900, 560},
         {0, 0, 1280, 1024},
         {30, 2, 2, 2},
         {{1276, 992}, {2, 30}, {900, 560}}},
        {"a display that reports no area keeps the size asked for",
         {1600, 1000},
         {900, 560},
         {0, 0, 0, 0},
         {},
         {{1600, 1000}, {0, 0}, {900, 560}}},
        {"an empty size asked for becomes one point",
         {0, -5},
         {900, 560},
         {0, 0, 1280, 1024},
         {},
         {{1, 1}, {639, 511}, {1, 1}}},
    };
    for (const Case& c : cases) {
        const WindowFit fit = fit_window(c.wanted, c.minimum, c.usable, c.borders);
        EXPECT_EQ(fit.size, c.expected.size) << c.what;
        EXPECT_EQ(fit.position, c.expected.position) << c.what;
        EXPECT_EQ(fit.minimum, c.expected.minimum) << c.what;
        // The row with a zero area keeps the 1600 x 1000 asked for, so a check such as 0 + 1600 <=
        // 0 could not hold there.
        if (c.usable.width > 0 && c.usable.height > 0) {
            // Borders and all, the window lies inside the usable area.
            EXPECT_GE(fit.position.x - c.borders.left, c.usable.x) << c.what;
            EXPECT_GE(fit.position.y - c.borders.top, c.usable.y) << c.what;
            // The far edge adds the size and the opposite border to the inner corner: 2 + 1276 + 2
            // = 1280 just meets the edge of the area in the row with borders.
            EXPECT_LE(fit.position.x + fit.size.width + c.borders.right,
                      c.usable.x + c.usable.width)
                << c.what;
            EXPECT_LE(fit.position.y + fit.size.height + c.borders.bottom,
                      c.usable.y + c.usable.height)
                << c.what;
        }
    }
}

} // namespace
} // namespace zendral_ui
