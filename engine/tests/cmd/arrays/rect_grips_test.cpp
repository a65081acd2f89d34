// The grips of a rectangular array being set up: where they stand, which one
// a pick takes, and the counts and spacings a grip moved to a point gives.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/arrays/rect.hpp"

namespace {

using zendral_engine::cmd::array::rect_grip_at;
using zendral_engine::cmd::array::rect_grip_drag;
using zendral_engine::cmd::array::rect_grips;
using zendral_engine::cmd::array::RectGrip;
using zendral_engine::cmd::array::RectGripAt;
using zendral_engine::cmd::array::RectLayout;
using zendral_engine::cmd::array::RectLimits;
using zendral_geom::Vec2;

// Four columns 15 apart and three rows 6 apart about the base point (5, 2):
// what ARRAYRECT starts with for a 10 × 4 rectangle with its corner at the
// origin.
const RectLayout kRectGripGrid{4, 3, 15.0, 6.0, {5.0, 2.0}};

TEST(RectGrips, StandAtTheItemsTheyChange) {
    const std::vector<RectGripAt> want = {
        {RectGrip::ColumnCount, {50, 2}},  {RectGrip::RowCount, {5, 14}},
        {RectGrip::BothCounts, {50, 14}},  {RectGrip::ColumnSpacing, {20, 2}},
        {RectGrip::RowSpacing, {5, 8}},    {RectGrip::Base, {5, 2}},
    };
    EXPECT_EQ(rect_grips(kRectGripGrid), want);

    // Grips on one point are one grip, the first in order: with two columns
    // and one row the column-count grip is item (1, 0), the row-count grip
    // the base point.
    RectLayout narrow = kRectGripGrid;
    narrow.cols = 2;
    narrow.rows = 1;
    EXPECT_EQ(rect_grips(narrow),
              (std::vector<RectGripAt>{{RectGrip::ColumnCount, {20, 2}},
                                       {RectGrip::RowCount, {5, 2}}}));
    // A single item keeps one grip, which counts columns.
    RectLayout one = kRectGripGrid;
    one.cols = 1;
    one.rows = 1;
    EXPECT_EQ(rect_grips(one), (std::vector<RectGripAt>{{RectGrip::ColumnCount, {5, 2}}}));
}

TEST(RectGrips, APickTakesTheNearestGripWithinTheTolerance) {
    struct Case {
        Vec2 pick;
        double tolerance;
        std::optional<RectGrip> grip;
    };
    const Case cases[] = {
        {{50.5, 2.0}, 1.0, RectGrip::ColumnCount},
        {{49.2, 13.4}, 1.0, RectGrip::BothCounts},
        {{5.0, 2.3}, 1.0, RectGrip::Base},
        {{20.0, 2.9}, 1.0, RectGrip::ColumnSpacing},
        {{5.0, 8.0}, 0.0, RectGrip::RowSpacing},
        {{5.0, 14.0 + 1.0001}, 1.0, std::nullopt},
        {{30.0, 30.0}, 1.0, std::nullopt},
        // Between two grips with a tolerance that reaches both: the nearer.
        {{5.0, 4.0}, 5.0, RectGrip::Base},
        {{5.0, 6.0}, 5.0, RectGrip::RowSpacing},
        {{std::nan(""), 2.0}, 1.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pick.x) + ", " + std::to_string(c.pick.y));
        EXPECT_EQ(rect_grip_at(kRectGripGrid, c.pick, c.tolerance), c.grip);
    }
}

TEST(RectGrips, AGripMovedToAPointSetsItsCountSpacingOrBase) {
    struct Case {
        const char* what;
        RectLayout layout;
        RectGrip grip;
        Vec2 cursor;
        RectLimits limits;
        // The layout made, or the message of the refusal.
        std::optional<RectLayout> made;
        std::string refused;
    };
    const RectLayout g = kRectGripGrid;
    const auto with = [](RectLayout l, auto change) {
        change(l);
        return l;
    };
    RectLayout backwards = g;
    backwards.col_spacing = -15.0;
    RectLayout flat = g;
    flat.col_spacing = 0.0;
    const RectLimits plenty{1, 1, 100000};
    const Case cases[] = {
        {"75.4 along the columns is five spacings: six columns", g, RectGrip::ColumnCount,
         {80.4, 7.0}, plenty, with(g, [](RectLayout& l) { l.cols = 6; }), ""},
        {"just under half a spacing rounds down to one column", g, RectGrip::ColumnCount,
         {12.4, 2.0}, plenty, with(g, [](RectLayout& l) { l.cols = 1; }), ""},
        {"just over half a spacing rounds up to two", g, RectGrip::ColumnCount, {12.6, 2.0},
         plenty, with(g, [](RectLayout& l) { l.cols = 2; }), ""},
        {"behind the base point there is still one column", g, RectGrip::ColumnCount,
         {-40.0, 2.0}, plenty, with(g, [](RectLayout& l) { l.cols = 1; }), ""},
        {"a negative spacing counts the other way", backwards, RectGrip::ColumnCount,
         {-40.0, 2.0}, plenty, with(backwards, [](RectLayout& l) { l.cols = 4; }), ""},
        {"rows follow the y offset only", g, RectGrip::RowCount, {900.0, 32.0}, plenty,
         with(g, [](RectLayout& l) { l.rows = 6; }), ""},
        {"the corner sets both counts", g, RectGrip::BothCounts, {35.0, 20.0}, plenty,
         with(g, [](RectLayout& l) {
             l.cols = 3;
             l.rows = 4;
         }),
         ""},
        {"the column spacing is the x offset", g, RectGrip::ColumnSpacing, {17.0, 40.0}, plenty,
         with(g, [](RectLayout& l) { l.col_spacing = 12.0; }), ""},
        {"a column spacing behind the base point is negative", g, RectGrip::ColumnSpacing,
         {-3.0, 2.0}, plenty, with(g, [](RectLayout& l) { l.col_spacing = -8.0; }), ""},
        {"the row spacing is the y offset", g, RectGrip::RowSpacing, {0.0, -1.0}, plenty,
         with(g, [](RectLayout& l) { l.row_spacing = -3.0; }), ""},
        {"the base grip moves the base point", g, RectGrip::Base, {7.0, 7.0}, plenty,
         with(g, [](RectLayout& l) { l.base = {7.0, 7.0}; }), ""},
        {"a spacing of nothing is refused", g, RectGrip::ColumnSpacing, {5.0, 9.0}, plenty,
         std::nullopt, "Requires a nonzero distance."},
        {"no count along a spacing of nothing", flat, RectGrip::ColumnCount, {40.0, 2.0},
         plenty, std::nullopt,
         "The spacing along that grip is zero; set a spacing before counting by a point."},
        // MAXARRAY 100 with three rows and two objects leaves 16 columns.
        {"sixteen columns fit the limit", g, RectGrip::ColumnCount, {230.0, 2.0}, {1, 2, 100},
         with(g, [](RectLayout& l) { l.cols = 16; }), ""},
        {"seventeen do not", g, RectGrip::ColumnCount, {245.0, 2.0}, {1, 2, 100}, std::nullopt,
         "Requires an integer between 1 and 16 (MAXARRAY limits the size of the array)."},
        // The corner's rows are limited by the columns it sets: 5 columns of
        // 2 levels leave 10 rows of MAXARRAY 100.
        {"ten rows beside five columns fit", g, RectGrip::BothCounts, {65.0, 56.0}, {2, 1, 100},
         with(g, [](RectLayout& l) {
             l.cols = 5;
             l.rows = 10;
         }),
         ""},
        {"eleven do not", g, RectGrip::BothCounts, {65.0, 62.0}, {2, 1, 100}, std::nullopt,
         "Requires an integer between 1 and 10 (MAXARRAY limits the size of the array)."},
        {"a count far beyond any limit is refused, not wrapped", g, RectGrip::RowCount,
         {0.0, 1e300}, plenty, std::nullopt,
         "Requires an integer between 1 and 25000 (MAXARRAY limits the size of the array)."},
        {"a point that is not finite", g, RectGrip::Base, {std::nan(""), 0.0}, plenty,
         std::nullopt, "Requires a valid point."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto made = rect_grip_drag(c.layout, c.grip, c.cursor, c.limits);
        if (c.made) {
            ASSERT_TRUE(made.ok()) << made.error().text();
            EXPECT_EQ(*made, *c.made);
        } else {
            ASSERT_FALSE(made.ok());
            EXPECT_EQ(made.error().text(), c.refused);
        }
    }
}

} // namespace
