// The product mark, its animation as a function of time, and the two
// painters, read back from a draw list.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "draw_rig.hpp"
#include "vt_art/painters.hpp"
#include "vt_art/vector.hpp"

namespace vt_art {
namespace {

using vt_art_test::DrawRig;
using namespace vector;

constexpr double kPi = 3.14159265358979323846;

TEST(HeaderFrame, AnimationAtTheStatedMoments) {
    struct Case {
        double x;
        float stroke_first, stroke_last, fill_first, fill_last, fade, spin, sweep;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, 0, 0, 0, 0, 0, 0, 0},
        {-3.0, 0, 0, 0, 0, 0, 0, 0},
        {nan, 0, 0, 0, 0, 0, 0, 0},
        {inf, 0, 0, 0, 0, 0, 0, 0},
        // The first outline is half drawn, the last one started 0.3 later.
        {0.45f, 0.5f, 0.15f / 0.9f, 0, 0, 0.75f, static_cast<float>(2 * kPi * 0.45 / 64), 0.1125f},
        // The first fill is half way (smoothstep of 0.5), the last not begun.
        {1.175, 1, (1.175f - 0.3f) / 0.9f, 0.5f, 0, 1, static_cast<float>(2 * kPi * 1.175 / 64),
         1.175f / 4},
        {1.75, 1, 1, 1, 1, 1, static_cast<float>(2 * kPi * 1.75 / 64), 1.75f / 4},
        {16.0, 1, 1, 1, 1, 1, static_cast<float>(kPi / 2), 0},
        {69.0, 1, 1, 1, 1, 1, static_cast<float>(2 * kPi * 5 / 64), 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("x = " + std::to_string(c.x));
        const HeaderFrame f = header_frame(12, false, c.x);
        ASSERT_EQ(f.stroke.size(), 12u);
        ASSERT_EQ(f.fill.size(), 12u);
        EXPECT_NEAR(f.stroke[0], c.stroke_first, 1e-5);
        EXPECT_NEAR(f.stroke[11], c.stroke_last, 1e-5);
        EXPECT_NEAR(f.fill[0], c.fill_first, 1e-5);
        EXPECT_NEAR(f.fill[11], c.fill_last, 1e-5);
        EXPECT_NEAR(f.fade, c.fade, 1e-5);
        EXPECT_NEAR(f.spin, c.spin, 1e-5);
        EXPECT_NEAR(f.sweep, c.sweep, 1e-5);
    }
}

TEST(HeaderFrame, ReducedMotionIsCompleteAndStillAndOneShapeStartsAtOnce) {
    const HeaderFrame still = header_frame(3, true, 123.4);
    EXPECT_EQ(still.stroke, (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(still.fill, (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(still.fade, 1.0f);
    EXPECT_EQ(still.spin, 0.0f);
    EXPECT_EQ(still.sweep, 0.5f);

    const HeaderFrame one = header_frame(1, false, 0.45);
    ASSERT_EQ(one.stroke.size(), 1u);
    EXPECT_NEAR(one.stroke[0], 0.5f, 1e-6);
}

TEST(ProductMark, TwelveShapesInTheUnitSquare) {
    const Mark mark = marks::vtcad();
    ASSERT_EQ(mark.shapes.size(), 12u);
    // Kind and outline size of each shape, in order.
    enum K { Rr, Pg, Pl };
    const K kinds[] = {Rr, Rr, Rr, Pg, Pl, Pl, Pg, Pl, Pl, Pl, Pg, Pg};
    // The bars are as wide as two radii: their arcs meet at the ends, and the
    // meeting points count once.
    const std::size_t outline_points[] = {45, 43, 43, 5, 5, 2, 65, 2, 2, 2, 4, 4};
    const bool filled[] = {true,  true,  true,  false, false, false,
                           false, false, false, false, true,  true};
    const double stroke_units[] = {2, 2, 2, 11, 11, 11, 9, 4, 4, 5, 2, 2};
    for (std::size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE("shape " + std::to_string(i + 1));
        const MarkShape& s = mark.shapes[i];
        EXPECT_EQ(static_cast<int>(s.geometry.shape.index()), kinds[i] == Rr   ? 0
                                                              : kinds[i] == Pg ? 2
                                                                               : 3);
        EXPECT_EQ(s.geometry.points().size(), outline_points[i]);
        EXPECT_EQ(s.fill, filled[i]);
        EXPECT_DOUBLE_EQ(s.stroke_width * 256.0, stroke_units[i]);
        EXPECT_EQ(s.opacity, 1.0);
        for (const Vec2& p : s.geometry.points()) {
            EXPECT_GE(p.x, 0.0);
            EXPECT_LE(p.x, 1.0);
            EXPECT_GE(p.y, 0.0);
            EXPECT_LE(p.y, 1.0);
            // Brand coordinates sit on a grid of 1/512 of the side (the
            // ellipse and the arcs are computed).
            if (i >= 3 && i != 6) {
                EXPECT_DOUBLE_EQ(std::round(p.x * 512), p.x * 512);
                EXPECT_DOUBLE_EQ(std::round(p.y * 512), p.y * 512);
            }
        }
    }
    // The tile spans the whole square with a radius of 56 units.
    const auto& tile = std::get<RoundedRect>(mark.shapes[0].geometry.shape);
    EXPECT_DOUBLE_EQ(tile.radius * 256, 56.0);
    EXPECT_EQ(tile.min, (Vec2{0, 0}));
    EXPECT_EQ(tile.max, (Vec2{1, 1}));
    EXPECT_EQ(mark.shapes[0].colour.r, 71);
    // The bars: 12 wide from 52 to 204 down, the second 24 units right.
    const auto& bar1 = std::get<RoundedRect>(mark.shapes[1].geometry.shape);
    const auto& bar2 = std::get<RoundedRect>(mark.shapes[2].geometry.shape);
    EXPECT_DOUBLE_EQ((bar1.max.x - bar1.min.x) * 256, 12.0);
    EXPECT_DOUBLE_EQ(bar1.min.y * 256, 52.0);
    EXPECT_DOUBLE_EQ(bar1.max.y * 256, 204.0);
    EXPECT_DOUBLE_EQ((bar2.min.x - bar1.min.x) * 256, 24.0);
    // The dimension is yellow.
    for (std::size_t i = 7; i < 12; ++i) {
        EXPECT_EQ(mark.shapes[i].colour.g, 227);
        EXPECT_EQ(mark.shapes[i].colour.b, 110);
    }
}

TEST(MarkPaint, NothingForAnEmptyRectangleNoOpacityOrTheFirstMoment) {
    DrawRig rig;
    const Mark mark = marks::vtcad();
    const HeaderFrame done = header_frame(mark.shapes.size(), true, 0.0);
    mark.paint(rig.list(), {10, 10, 10, 200}, done, 1.0f);
    mark.paint(rig.list(), {10, 10, 200, 10}, done, 1.0f);
    mark.paint(rig.list(), {10, 10, 200, 200}, done, 0.0f);
    mark.paint(rig.list(), {10, 10, 200, 200}, done, std::nanf(""));
    mark.paint(rig.list(), {10, 10, 200, 200}, header_frame(12, false, 0.0), 1.0f);
    EXPECT_EQ(rig.vertices(), 0);
    // Progress lists shorter than the mark: the shapes beyond them stay away.
    mark.paint(rig.list(), {10, 10, 200, 200}, HeaderFrame{}, 1.0f);
    EXPECT_EQ(rig.vertices(), 0);

    mark.paint(rig.list(), {10, 10, 200, 200}, done, 1.0f);
    EXPECT_GT(rig.vertices(), 0);
}

// One shape, filled and not stroked.
Mark single(Geometry g, bool fill) {
    return Mark{{MarkShape{std::move(g), {255, 255, 255, 255}, 0.01, 1.0, fill}}};
}

HeaderFrame fill_only() {
    HeaderFrame f = header_frame(1, true, 0.0);
    f.stroke = {0.0f};
    return f;
}

TEST(MarkPaint, FillsAreMeshesOfTheOutlineInTheShapesColour) {
    const Rect r{0, 0, 100, 100};
    {
        DrawRig rig(zendral_ui::theme::Theme::Dark);
        single({Polygon{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}}, true)
            .paint(rig.list(), r, fill_only(), 1.0f);
        ASSERT_EQ(rig.vertices(), 4); // one vertex per outline point
        EXPECT_EQ(rig.list().IdxBuffer.Size, 6);
        EXPECT_EQ(rig.list().VtxBuffer[2].pos.x, 100.0f);
        EXPECT_EQ(rig.list().VtxBuffer[2].pos.y, 100.0f);
        // Dark mode softens fills to 0.96.
        EXPECT_EQ(rig.list().VtxBuffer[0].col, IM_COL32(255, 255, 255, 245));
    }
    {
        DrawRig rig(zendral_ui::theme::Theme::Light);
        single({Polygon{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}}, true)
            .paint(rig.list(), r, fill_only(), 0.5f);
        ASSERT_EQ(rig.vertices(), 4);
        EXPECT_EQ(rig.list().VtxBuffer[0].col, IM_COL32(255, 255, 255, 128));
    }
}

TEST(MarkPaint, PolylinesAndUnclippableOutlinesGetNoFillButKeepTheirStroke) {
    const Rect r{0, 0, 100, 100};
    const Geometry kinds[] = {
        {Polyline{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}},
        {Polygon{{{0, 0}, {0.3, 0}, {0.6, 0}, {1, 0}}}}, // all on one line
    };
    for (const Geometry& g : kinds) {
        DrawRig rig;
        single(g, true).paint(rig.list(), r, fill_only(), 1.0f);
        EXPECT_EQ(rig.vertices(), 0);
        single(g, true).paint(rig.list(), r, header_frame(1, true, 0.0), 1.0f);
        EXPECT_GT(rig.vertices(), 0); // the stroke
    }
}

TEST(SplashArt, ReducedMotionShowsTheFinishedMarkAndTitleFromTheFirstFrame) {
    const SplashArt art{marks::vtcad()};
    vt_splash::ArtPaint rec;
    rec.text.title = "Vantor CAD";
    rec.rect = {0, 0, 1000, 700};
    rec.seconds = 0.0;
    rec.reduce_motion = true;

    DrawRig reduced;
    const Rect title = art.paint(reduced.list(), rec);
    EXPECT_EQ(reduced.max_alpha(), 255);

    // Without reduced motion: nothing at the first moment...
    rec.reduce_motion = false;
    DrawRig first;
    const Rect same_place = art.paint(first.list(), rec);
    EXPECT_EQ(first.vertices(), 0);
    EXPECT_EQ(same_place, title);

    // ...and exactly the finished picture when the hold ends.
    rec.seconds = 1.4;
    DrawRig end;
    art.paint(end.list(), rec);
    ASSERT_EQ(end.vertices(), reduced.vertices());
    for (int i = 0; i < end.vertices(); ++i) {
        EXPECT_EQ(end.list().VtxBuffer[i].col, reduced.list().VtxBuffer[i].col) << i;
    }

    // The mark square: 0.36 × 700 = 252, capped at 164, 64 above the centre;
    // the title centred 30 below it.
    EXPECT_NEAR((title.min_x + title.max_x) / 2, 500.0f, 0.01f);
    EXPECT_NEAR((title.min_y + title.max_y) / 2, 350.0f - 64.0f + 82.0f + 30.0f, 0.01f);
    EXPECT_GT(title.width(), 0.0f);
}

TEST(SplashArt, HoldsThatAreNotPositiveCountAsTheFullHoldAndLongerOnesAreCapped) {
    const SplashArt art{marks::vtcad()};
    vt_splash::ArtPaint rec;
    rec.text.title = "T";
    rec.rect = {0, 0, 800, 600};
    rec.seconds = 0.7;
    const auto picture = [&](double hold) {
        rec.hold = hold;
        DrawRig rig;
        art.paint(rig.list(), rec);
        std::vector<ImU32> cols;
        for (const ImDrawVert& v : rig.list().VtxBuffer) cols.push_back(v.col);
        return cols;
    };
    const auto normal = picture(1.4);
    EXPECT_FALSE(normal.empty());
    EXPECT_EQ(picture(0.0), normal);
    EXPECT_EQ(picture(-1.0), normal);
    EXPECT_EQ(picture(std::numeric_limits<double>::quiet_NaN()), normal);
    EXPECT_EQ(picture(60.0), normal);
    EXPECT_NE(picture(0.7), normal); // a shorter hold is further on
}

TEST(Header, IsAPureFunctionOfTimeAndStillWithReducedMotion) {
    const Header header{marks::vtcad()};
    const Rect band{0, 0, 600, 160};
    const auto picture = [&](bool reduce, double t) {
        DrawRig rig;
        header.paint_rect(rig.list(), band, reduce, t);
        std::vector<float> xs;
        for (const ImDrawVert& v : rig.list().VtxBuffer) xs.push_back(v.pos.x + v.pos.y * 7.0f);
        return xs;
    };
    EXPECT_EQ(picture(false, 3.25), picture(false, 3.25));
    EXPECT_NE(picture(false, 3.25), picture(false, 5.5)); // the lattice turned, the sweep moved
    EXPECT_EQ(picture(true, 0.0), picture(true, 99.0));
    EXPECT_FALSE(picture(true, 0.0).empty());
    // Before anything faded in only the (still invisible) mark is asked for.
    EXPECT_TRUE(picture(false, 0.0).empty());
}

} // namespace
} // namespace vt_art
