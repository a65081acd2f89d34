// The canvas's grid, grips and crosshair in a real (virtual) window: the
// colours at the pixels where they must be. Skipped without a display.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <variant>
#include <vector>

#include "../../src/canvas/canvas_paint.hpp"
#include "../../src/chrome/chrome_paint.hpp"
#include "../window_rig.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui {
namespace {

using test::drive;
using test::have_display;
using test::pixel;
using zendral_engine::Session;

// Whether a pixel has a colour, give or take the blending of a line's edge.
::testing::AssertionResult is_colour(const Screenshot& shot, int x, int y, Color32 c) {
    const test::Rgb p = pixel(shot, x, y);
    if (std::abs(p.r - c.r) <= 2 && std::abs(p.g - c.g) <= 2 && std::abs(p.b - c.b) <= 2) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is (" << p.r << ", " << p.g << ", " << p.b
           << "), not (" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

TEST(CanvasOverlaysWindow, GridGripAndCrosshairShowInTheirColours) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = CadApp::make(Session::empty());
    app.ui_state.showStatusBar = false;
    app.ui_state.showFileTabs = false;
    app.ui_state.showCommandLine = false;
    app.session.new_drawing(false);
    {
        auto d = app.session.doc_mut();
        ASSERT_TRUE(d);
        (*d)->header.set("GRIDUNIT", zendral_model::HVal::Point{{1.0, 1.0, 0.0}});
    }
    app.session.settings.gridmajor = 5;
    const auto line = app.session.add_entity(
        zendral_model::EntityKind{zendral_model::Line{{2.0, 2.0, 0.0}, {8.0, 2.0, 0.0}}});
    ASSERT_TRUE(line);
    app.session.set_selection({*line});
    const theme::Tokens t = theme::Tokens::get();

    // Screen points of the world origin, whole numbers once the view is set.
    int ox = 0;
    int oy = 0;
    double px = 1.0; // pixels per point
    std::optional<Screenshot> shot;
    std::optional<Screenshot> resting;
    const auto at = [&](double x, double y) {
        return Vec2{static_cast<double>(ox) + 10.0 * x, static_cast<double>(oy) - 10.0 * y};
    };
    const auto pix = [&](Vec2 p) { return std::pair{int(std::lround(p.x * px)), int(std::lround(p.y * px))}; };
    drive(app,
          {
              // 10 points per unit, the origin on a whole point.
              {[](RawInput& raw) { raw.events.push_back(PointerGone{}); },
               [&](Frame&) {
                   ASSERT_TRUE(app.canvas.view);
                   const canvas::Rect r = app.canvas.view->rect;
                   const Vec2 c = r.center();
                   ox = static_cast<int>(std::round(c.x));
                   oy = static_cast<int>(std::round(c.y));
                   const double h = r.height() / 10.0;
                   zendral_engine::DocState& doc = app.session.docs[app.session.current];
                   ASSERT_TRUE(doc.store_view({{(c.x - ox) / 10.0, (oy - c.y) / 10.0}, h}));
               }},
              // The pointer far from the grips.
              {[&](RawInput& raw) { raw.events.push_back(PointerMove{at(-13.7, -7.3)}); },
               [&](Frame& f) {
                   const canvas::ViewMap& m = *app.canvas.view;
                   EXPECT_NEAR(m.scale, 10.0, 1e-9);
                   EXPECT_NEAR(m.to_screen({0.0, 0.0}).x, ox, 1e-6);
                   EXPECT_NEAR(m.to_screen({0.0, 0.0}).y, oy, 1e-6);
                   f.screenshots.push_back(1);
               }},
              {nullptr, [&](Frame&) { resting = shot; }},
              // The pointer just beside the start grip: within 2 points of it.
              {[&](RawInput& raw) {
                   raw.events.push_back(PointerMove{at(2.0, 2.0) + Vec2{6.0, 0.0}});
               },
               [&](Frame& f) { f.screenshots.push_back(2); }},
              {nullptr, nullptr},
          },
          &shot);
    ASSERT_TRUE(resting);
    ASSERT_TRUE(shot);
    px = resting->width / 900.0;
    const Screenshot& s = *resting;

    // Grid lines every unit, major every fifth, and the Y axis, on a row
    // between horizontal lines and away from the rest.
    const auto check = [&](Vec2 p, Color32 c, const char* what) {
        const auto [x, y] = pix(p);
        EXPECT_TRUE(is_colour(s, x, y, c)) << what;
    };
    check(at(3.0, -3.7), t.grid_minor, "minor line");
    check(at(5.0, -3.7), t.grid_major, "major line");
    check(at(0.0, -3.7), t.axis_y, "Y axis");
    check(at(3.5, -3.7), t.model_bg, "between lines");
    check(at(3.5, 0.0), t.axis_x, "X axis");

    // The grips of the selected line at rest, inside their squares.
    for (const double x : {2.0, 5.0, 8.0}) check(at(x, 2.0) + Vec2{-3, -3}, t.grip, "grip");

    // The crosshair's arms at the pointer, outside the pickbox's gap.
    const Vec2 pointer = at(-13.7, -7.3);
    check(pointer + Vec2{9, 0}, t.canvas_ink, "right arm");
    check(pointer + Vec2{-9, 0}, t.canvas_ink, "left arm");
    check(pointer + Vec2{0, -9}, t.canvas_ink, "upper arm");
    check(pointer + Vec2{0, 9}, t.canvas_ink, "lower arm");
    check(pointer + Vec2{2, 0}, t.model_bg, "inside the gap");

    // The hovered grip turns pink; the others stay.
    const auto [hx, hy] = pix(at(2.0, 2.0) + Vec2{-3, -3});
    EXPECT_TRUE(is_colour(*shot, hx, hy, Color32{255, 127, 159, 255})) << "hovered grip";
    const auto [gx, gy] = pix(at(8.0, 2.0) + Vec2{-3, -3});
    EXPECT_TRUE(is_colour(*shot, gx, gy, t.grip)) << "other grip";
}

// Lines one pixel wide along pixel rows and columns (the grid's) are painted
// with the pixels the toolkit's own line sets, over and across each other
// and see-through; other lines are the toolkit's. The left half of the
// window is drawn with the toolkit's lines, the right with the canvas's
// paint, and the two halves are compared pixel for pixel.
TEST(CanvasOverlaysWindow, OnePixelLinesAlongRowsAndColumnsSetTheToolkitsLinePixels) {
    if (!have_display()) GTEST_SKIP() << "no display";
    constexpr float kHalf = 200.0f;
    const std::vector<canvas::Segment> lines = {
        {{20, 5}, {20, 150}, 1.0f, {200, 40, 40, 255}},     // down a column
        {{5, 30}, {180, 30}, 1.0f, {40, 200, 40, 255}},     // along a row, across it
        {{60, 140}, {60, 10}, 1.0f, {40, 40, 200, 128}},    // upwards, see-through
        {{190, 60}, {2, 60}, 1.0f, {250, 250, 250, 77}},    // leftwards, over the others
        {{60, 60}, {60, 61}, 1.0f, {250, 200, 0, 255}},     // one pixel long
        {{40.3, 10}, {40.3, 150}, 1.0f, {200, 200, 0, 255}}, // between columns
        {{80, 10.5}, {170, 10.5}, 1.0f, {0, 200, 200, 255}}, // between rows
        {{100, 20}, {170, 130}, 1.0f, {200, 0, 200, 255}},  // slanted
        {{120, 40}, {120, 150}, 2.0f, {90, 90, 90, 255}},   // two pixels wide
    };
    canvas::Shapes shapes;
    for (canvas::Segment s : lines) {
        s.a.x += kHalf;
        s.b.x += kHalf;
        shapes.emplace_back(s);
    }
    float column_width = 0.0f; // of the first line as the canvas paints it
    ShellOptions options;
    options.vsync = false;
    options.width = 640;
    options.height = 400;
    const std::optional<Screenshot> shot = test::third_frame_shot(options, [&](Frame&) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(2 * kHalf, 160));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("lines", nullptr, ImGuiWindowFlags_NoDecoration);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(ImVec2(0, 0), ImVec2(2 * kHalf, 160), IM_COL32(30, 34, 40, 255));
        for (const canvas::Segment& s : lines) {
            dl->AddLine(ImVec2(static_cast<float>(s.a.x), static_cast<float>(s.a.y)),
                        ImVec2(static_cast<float>(s.b.x), static_cast<float>(s.b.y)),
                        chrome::detail::col(s.color), s.width);
        }
        const int first = dl->VtxBuffer.Size;
        canvas::paint(dl, shapes);
        if (dl->VtxBuffer.Size >= first + 4) {
            float lo = FLT_MAX;
            float hi = -FLT_MAX;
            for (int i = first; i < first + 4; ++i) {
                lo = std::min(lo, dl->VtxBuffer[i].pos.x);
                hi = std::max(hi, dl->VtxBuffer[i].pos.x);
            }
            column_width = hi - lo;
        }
        ImGui::End();
        ImGui::PopStyleVar();
    });
    ASSERT_TRUE(shot) << "no screenshot in 600 frames";
    if (shot->width != options.width) GTEST_SKIP() << "not one pixel a point";
    EXPECT_EQ(column_width, 1.0f) << "the column is painted as its one pixel";
    int differ = 0;
    int drawn = 0;
    // Inside the window's border, which frames the halves differently.
    for (int y = 3; y < 157; ++y) {
        for (int x = 3; x < static_cast<int>(kHalf) - 3; ++x) {
            const test::Rgb l = test::pixel(*shot, x, y);
            const test::Rgb r = test::pixel(*shot, x + static_cast<int>(kHalf), y);
            if (l.r != r.r || l.g != r.g || l.b != r.b) {
                if (differ++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << l.r << "," << l.g
                                  << "," << l.b << " against " << r.r << "," << r.g << "," << r.b;
            }
            drawn += l.r != 30 || l.g != 34 || l.b != 40;
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(drawn, 500) << "the lines are there";
}

TEST(CanvasOverlaysWindow, ThePointerIsHiddenOverTheCanvasUnlessTheSystemCursorIsAsked) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = CadApp::make(Session::empty());
    app.ui_state.showCommandLine = false;
    app.ui_state.systemCursor = false;
    app.session.new_drawing(false);
    Vec2 inside;
    drive(app,
          {
              {[](RawInput& raw) { raw.events.push_back(PointerGone{}); },
               [&](Frame& f) {
                   EXPECT_EQ(f.pointer, Frame::PointerLook::Toolkit);
                   ASSERT_TRUE(app.canvas.view);
                   inside = app.canvas.view->rect.center();
               }},
              {[&](RawInput& raw) { raw.events.push_back(PointerMove{inside}); },
               [&](Frame& f) {
                   EXPECT_EQ(f.pointer, Frame::PointerLook::Hidden);
                   app.ui_state.systemCursor = true;
               }},
              {nullptr, [&](Frame& f) { EXPECT_EQ(f.pointer, Frame::PointerLook::Crosshair); }},
              // Over the menu bar the toolkit decides again.
              {[&](RawInput& raw) { raw.events.push_back(PointerMove{{5.0, 5.0}}); },
               [&](Frame& f) { EXPECT_EQ(f.pointer, Frame::PointerLook::Toolkit); }},
          });
}

} // namespace
} // namespace zendral_ui
