// Selection modes: their keywords, points, prompts and what they select, and
// how a "Select objects" prompt runs them.
#include "zendral_engine/select_mode.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zendral_engine;
using select::SelectKind;
using select::SelectMode;
using zendral_geom::Vec2;

// Letter case and surrounding blanks are ignored, but a word must be a listed short form or the
// full name: "wpoly" and "cr" are refused, and so is "b", as Box has no short form.
TEST(SelectMode, FromKeyword) {
    struct Case {
        std::string text;
        std::optional<SelectKind> kind;
    };
    const Case cases[] = {
        {"w", SelectKind::Window},      {"Window", SelectKind::Window},
        {"C", SelectKind::Crossing},    {"Crossing", SelectKind::Crossing},
        {"f", SelectKind::Fence},       {"FENCE", SelectKind::Fence},
        {" WP ", SelectKind::WPolygon}, {"wpolygon", SelectKind::WPolygon},
        {"cp", SelectKind::CPolygon},   {"CPolygon", SelectKind::CPolygon},
        {"box", SelectKind::Box},       {"g", SelectKind::Group},
        {"Group", SelectKind::Group},   {"wpoly", std::nullopt},
        {"cr", std::nullopt},           {"", std::nullopt},
        {"  ", std::nullopt},           {"b", std::nullopt},
        {"windows", std::nullopt},      {"\xC3\xA9", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto mode = SelectMode::from_keyword(c.text);
        // Stops the test on a mismatch, so the expected kind read below is known to be there.
        ASSERT_EQ(mode.has_value(), c.kind.has_value());
        if (mode) {
            EXPECT_EQ(mode->kind, *c.kind);
            EXPECT_TRUE(mode->points.empty());
        }
    }
}

// push returns true when the selection has all its points, at the second corner. Fences and
// polygons take any number of points, so it keeps returning false for them.
TEST(SelectMode, PushCompletesOnlyTwoCornerModes) {
    for (SelectKind kind : {SelectKind::Window, SelectKind::Crossing, SelectKind::Box}) {
        SelectMode m{kind, {}};
        EXPECT_FALSE(m.push({0, 0}));
        EXPECT_TRUE(m.push({1, 1}));
    }
    for (SelectKind kind : {SelectKind::Fence, SelectKind::WPolygon, SelectKind::CPolygon}) {
        SelectMode m{kind, {}};
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(m.push({double(i), 0}));
    }
}

// A refused point is not stored and does not advance the mode, so the prompt still asks for the
// first corner.
TEST(SelectMode, PushIgnoresNonFinitePointsAndStopsAtTheLimit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    SelectMode m{SelectKind::Window, {}};
    EXPECT_FALSE(m.push({nan, 0}));
    EXPECT_FALSE(m.push({0, inf}));
    EXPECT_TRUE(m.points.empty());
    // The message is the bare text; the colon seen in the prompt table comes from display.
    EXPECT_EQ(m.prompt().message, "Specify first corner");

    SelectMode fence{SelectKind::Fence, {}};
    // Five pushes go past the limit.
    for (std::size_t i = 0; i < select::kMaxModePoints + 5; ++i) fence.push({double(i), 0});
    EXPECT_EQ(fence.points.size(), select::kMaxModePoints);
    // The surplus points are dropped and do not replace earlier ones: the last x stays at the
    // limit minus one.
    EXPECT_EQ(fence.points.back(), (Vec2{double(select::kMaxModePoints - 1), 0}));
}

// Wording depends on the kind and on how many points are in. Fences and polygons offer Undo once
// there is a point to take back; the two-corner modes never do here.
TEST(SelectMode, Prompts) {
    struct Case {
        SelectKind kind;
        std::size_t points;
        std::string shown;
    };
    const Case cases[] = {
        {SelectKind::Window, 0, "Specify first corner:"},
        {SelectKind::Crossing, 1, "Specify opposite corner:"},
        {SelectKind::Box, 1, "Specify opposite corner:"},
        {SelectKind::Fence, 0, "Specify first fence point:"},
        {SelectKind::Fence, 2, "Specify next fence point or [Undo]:"},
        {SelectKind::WPolygon, 0, "Specify first polygon point:"},
        {SelectKind::CPolygon, 3, "Specify endpoint of line or [Undo]:"},
        {SelectKind::Group, 0, "Enter group name:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        SelectMode m{c.kind, {}};
        // Points are placed directly, so the prompt is tested apart from push. Their x is their
        // index, which makes the last one recognisable below.
        for (std::size_t i = 0; i < c.points; ++i) m.points.push_back({double(i), 1});
        const Prompt p = m.prompt();
        EXPECT_EQ(p.display(), c.shown);
        if (c.kind == SelectKind::Group) {
            // A group is named, not drawn: the prompt takes text in place of points and has no
            // base for a rubber band.
            EXPECT_EQ(p.accept, (Accept{.text = true, .enter = true}));
            EXPECT_FALSE(p.base);
        } else {
            // Enter is accepted with points from the very first prompt on, before there is
            // anything to finish.
            EXPECT_EQ(p.accept, (Accept{.point = true, .enter = true}));
            // The rubber band runs from the last point.
            EXPECT_EQ(p.base, c.points == 0 ? std::nullopt
                                            : std::optional<Vec2>(Vec2{double(c.points - 1), 1}));
        }
    }
}

} // namespace
