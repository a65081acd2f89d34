// Icons drawn in code: the design frame, the pen's operations and the faded
// colours of disabled icons.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "zendral_ui/icons.hpp"
#include "zendral_ui/theme.hpp"

namespace zendral_ui::icons {
namespace {

using canvas::Shapes;
using zendral_geom::Vec2;

// The default rectangle is 24 by 24, the size of the design frame, so design coordinates come out
// unchanged. The pen keeps only a pointer to the list, so the list must outlive it.
Pen pen_into(Shapes& out, canvas::Rect rect = {0, 0, 24, 24}) {
    Pen p;
    p.painter = &out;
    p.rect = rect;
    p.width = 1.5f;
    p.ink = {200, 200, 200, 255};
    p.accent = {50, 100, 250, 255};
    p.dot_color = {255, 255, 255, 255};
    return p;
}

// On a wrong count or another kind of shape this gives a static empty path, so the reference stays
// valid and the test goes on to its own checks. A caller that reads front() or back() has to rule
// out the empty path first.
const canvas::Path& only_path(const Shapes& shapes) {
    EXPECT_EQ(shapes.size(), 1u);
    static const canvas::Path none;
    if (shapes.size() != 1 || !std::holds_alternative<canvas::Path>(shapes[0])) return none;
    return std::get<canvas::Path>(shapes[0]);
}

TEST(IconPen, StrokeWidthFollowsTheIconSize) {
    // Between the limits the width is a sixteenth of the size: 20 gives 1.25. A size of 32 would
    // give 2 and is held at 1.6; 8 would give 0.5 and is raised to 1.
    for (const auto& [size, width] : std::vector<std::pair<float, float>>{
             {16, 1.0f}, {20, 1.25f}, {24, 1.5f}, {32, 1.6f}, {8, 1.0f}}) {
        EXPECT_FLOAT_EQ(stroke_width(size), width) << size;
    }
}

TEST(IconPen, ArcsHaveOneSegmentPerTenDegreesAndAtLeastTwo) {
    struct Case {
        double a0, a1;
        std::size_t points;
    };
    // One point more than segments: 220 to 380 is 160 degrees, so 16 segments and 17 points. A
    // sweep of 5 or 0 degrees still gets two segments, hence 3 points, and 150 to -40 counts its
    // 190 degrees backwards.
    for (const Case& c : std::vector<Case>{{0, 5, 3}, {220, 380, 17}, {150, -40, 20}, {0, 0, 3}}) {
        Shapes out;
        pen_into(out).arc(pen_into(out).ink, 12, 12, 5, c.a0, c.a1);
        EXPECT_EQ(only_path(out).points.size(), c.points) << c.a0 << " to " << c.a1;
    }
    // Positive angles turn counter-clockwise on the screen (y grows down).
    Shapes out;
    pen_into(out).arc({1, 1, 1, 255}, 12, 12, 5, 0, 90);
    const auto& pts = only_path(out).points;
    ASSERT_FALSE(pts.empty());
    EXPECT_NEAR(pts.front().x, 17, 1e-9);
    EXPECT_NEAR(pts.front().y, 12, 1e-9);
    EXPECT_NEAR(pts.back().x, 12, 1e-9);
    EXPECT_NEAR(pts.back().y, 7, 1e-9);
}

TEST(IconPen, AClosedPolylineReturnsToItsFirstPoint) {
    Shapes out;
    const Pen p = pen_into(out, {10, 20, 58, 68}); // scale 2
    p.poly({{1, 1}, {5, 1}, {5, 5}, {1, 5}}, true, p.ink);
    const auto& pts = only_path(out).points;
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(pts.front(), pts.back());
    // Twice the design point (5,1), moved by the rectangle's corner: 10 + 2 * 5 = 20 and 20 + 2 *
    // 1 = 22.
    EXPECT_EQ(pts[1], (Vec2{20, 22}));
}

TEST(IconPen, AnArrowWithoutDirectionIsADegenerateTriangleAtItsTip) {
    Shapes out;
    const Pen p = pen_into(out);
    // A direction of (0, 0) has no length to divide by, so a plain normalisation would put NaN
    // into the vertices; the finite check below catches that.
    p.arrow_tip(p.accent, 6, 7, 0, 0);
    ASSERT_EQ(out.size(), 1u);
    const auto& mesh = std::get<canvas::Mesh>(out[0]);
    ASSERT_EQ(mesh.vertices.size(), 3u);
    for (const Vec2& v : mesh.vertices) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        EXPECT_NEAR(v.x, 6, 1e-9);
        EXPECT_NEAR(v.y, 7, 1e-9);
    }
}

TEST(IconPen, TransparentColoursAndNoWidthDrawNothing) {
    Shapes out;
    Pen p = pen_into(out);
    p.c({0, 0, 0, 0}, 12, 12, 4);
    p.fill_rect({0, 0, 0, 0}, 1, 1, 4, 4);
    // Set only now, so that the two shapes above had a usable width and only their zero alpha can
    // have kept them out.
    p.width = 0.0f;
    p.l(0, 0, 24, 24);
    EXPECT_TRUE(out.empty());
}

TEST(IconPaint, ArtworkLandsInTheRectangleOfTheDesignFrame) {
    theme::ACTIVE = theme::Theme::Dark;
    // Plus at 48 points: design (12,4)–(12,20) lands at twice the size.
    const Shapes s = shapes({100, 50, 148, 98}, Icon::Plus, false);
    ASSERT_EQ(s.size(), 2u);
    const auto& vertical = std::get<canvas::Segment>(s[0]);
    EXPECT_EQ(vertical.a, (Vec2{124, 58}));
    EXPECT_EQ(vertical.b, (Vec2{124, 90}));
    EXPECT_FLOAT_EQ(vertical.width, 1.6f);
    EXPECT_EQ(vertical.color, theme::Tokens::get().icon_ink);
}

TEST(IconPaint, DisabledIconsKeepTheirShapesInFadedColours) {
    theme::ACTIVE = theme::Theme::Light;
    const theme::Tokens t = theme::Tokens::get();
    const auto fade = [](Color32 c) {
        const auto f = [](std::uint8_t v) {
            return static_cast<std::uint8_t>(std::lround(v * 0.4));
        };
        // Alpha fades with the colour channels: 255 becomes 102 in each of the four.
        return Color32{f(c.r), f(c.g), f(c.b), f(c.a)};
    };
    const Shapes on = shapes({0, 0, 24, 24}, Icon::Tiles, false);
    const Shapes off = shapes({0, 0, 24, 24}, Icon::Tiles, true);
    ASSERT_EQ(on.size(), off.size());
    for (std::size_t i = 0; i < on.size(); ++i) {
        const auto& a = std::get<canvas::Path>(on[i]);
        const auto& b = std::get<canvas::Path>(off[i]);
        EXPECT_EQ(a.points, b.points);
        EXPECT_TRUE(a.color == t.icon_ink || a.color == t.icon_accent);
        EXPECT_EQ(b.color, fade(a.color));
    }
    // The active theme is shared by the whole program, so it is put back for the tests that run
    // after this one.
    theme::ACTIVE = theme::Theme::Dark;
}

} // namespace
} // namespace zendral_ui::icons
