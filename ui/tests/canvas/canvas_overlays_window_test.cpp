// The canvas's grid, grips and crosshair in a real (virtual) window: the
// colours at the pixels where they must be. Skipped without a display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../window_rig.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/app.hpp"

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
