/*
 * Checks how fit_toolbar splits a strip into a leading run of shown items, the indices of the
 * hidden rest and the width of an overflow button. Once a button is needed, the expected values
 * charge each shown item its width plus the gap after it, against the available width less the
 * button. Unusable input must give an empty optional, and a second test pins the limit on the item
 * count.
 */
#include "loom_ui/layout_toolbar.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using loom_ui::layout::toolbar::fit_toolbar;
using loom_ui::layout::toolbar::ToolbarFit;

struct FitCase {
    const char* what;
    std::vector<float> widths;
    float available;
    float gap;
    float overflow;
    // None expected when `fits` is false.
    bool fits;
    std::size_t shown = 0;
    float overflow_width = 0.0f;
};

TEST(ToolbarFit, ShowsAPrefixAndHidesTheRestBehindTheButton) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three items of 100 with gaps of 24 need 3 × 100 + 2 × 24 = 348, so 348 needs no button. At
    // 347 the button leaves 317: two items with their gaps take 248, and a third would bring that
    // to 372.
    const std::vector<FitCase> cases = {
        {"exactly enough for all", {100, 100, 100}, 348, 24, 30, true, 3, 0},
        {"one short: two fit the budget of 317", {100, 100, 100}, 347, 24, 30, true, 2, 30},
        {"the gap after an item counts against the button", {100, 100}, 153, 24, 30, true, 0, 30},
        {"an item and its gap exactly in the budget", {100, 100}, 154, 24, 30, true, 1, 30},
        {"the first item already too wide", {200, 10, 10}, 219, 24, 30, true, 0, 30},
        {"room for the button alone", {100, 100}, 30, 24, 30, true, 0, 30},
        {"no items fit anywhere", {}, 0, 24, 30, true, 0, 0},
        {"a single item needs no gap", {50}, 50, 24, 30, true, 1, 0},
        {"a gap of negative zero is no gap", {10, 20}, 30, -0.0f, 30, true, 2, 0},
        {"narrower than the button", {100, 100}, 20, 24, 30, false},
        {"an item of width 0", {100, 0}, 500, 24, 30, false},
        {"a negative gap", {100}, 500, -1, 30, false},
        {"a button of width 0", {100}, 500, 24, 0, false},
        {"an infinite available width", {100}, inf, 24, 30, false},
        {"an undefined item width", {nan}, 500, 24, 30, false},
        {"an available width over the limit", {100}, 1'000'001, 24, 30, false},
        {"a button over the limit", {100}, 500, 24, 1'000'001, false},
        {"an item over the limit", {1'000'001}, 500, 24, 30, false},
        {"a gap over the limit", {100}, 500, 1'000'001, 30, false},
    };
    for (const FitCase& c : cases) {
        const auto fit = fit_toolbar(c.widths, c.available, c.gap, c.overflow);
        // A failed ASSERT leaves the whole test, so the rows after it do not run; c.what names the
        // row.
        ASSERT_EQ(fit.has_value(), c.fits) << c.what;
        if (!fit) continue;
        ASSERT_EQ(fit->visible.size(), c.shown) << c.what;
        for (std::size_t i = 0; i < c.shown; ++i) {
            EXPECT_EQ(fit->visible[i].first, i) << c.what;
            EXPECT_EQ(fit->visible[i].second, c.widths[i]) << c.what;
        }
        // The hidden indices carry on where the visible ones stop: 2 shown of 3 leaves just index
        // 2.
        ASSERT_EQ(fit->hidden.size(), c.widths.size() - c.shown) << c.what;
        for (std::size_t i = 0; i < fit->hidden.size(); ++i)
            EXPECT_EQ(fit->hidden[i], c.shown + i) << c.what;
        EXPECT_EQ(fit->overflow_width, c.overflow_width) << c.what;
    }
}

TEST(ToolbarFit, RefusesMoreThan4096Items) {
    const std::vector<float> many(4097, 1.0f);
    EXPECT_FALSE(fit_toolbar(many, 1e6f, 0, 30));
    // Apart from the count, both calls pass the same values, and 4096 items of width 1 need far
    // less than the room, so only the count can cause the refusal.
    const std::vector<float> most(4096, 1.0f);
    const auto fit = fit_toolbar(most, 1e6f, 0, 30);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->visible.size(), 4096u);
}

} // namespace
