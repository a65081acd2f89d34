// Tiles and the command line in a real (virtual) window: synthetic clicks on
// a model space divided into two tiles, and the command line switched off.
// Skipped without a display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "../window_rig.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"

namespace zendral_ui {
namespace {

using test::drive;
using test::have_display;
using test::pin_gl_driver;
using test::Step;

using zendral_engine::Session;

void click(RawInput& raw, Vec2 at) {
    raw.events.push_back(PointerMove{at});
    raw.events.push_back(PointerButton{at, Button::Primary, true, {}});
    raw.events.push_back(PointerButton{at, Button::Primary, false, {}});
}

const zendral_engine::DocState& doc(const CadApp& app) {
    return app.session.docs[app.session.current];
}

// Model space split into a left and a right half; a line runs across the
// right tile's view, where an idle click would try to select it.
CadApp divided_app() {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    EXPECT_TRUE(app.session.add_entity(
        zendral_model::EntityKind{zendral_model::Line{{0.0, 60.0, 0.0}, {100.0, 60.0, 0.0}}}));
    auto d = app.session.doc_mut();
    EXPECT_TRUE(d);
    (*d)->vport_configs.push_back(zendral_model::VportConfig{
        "*Active",
        {zendral_model::VportTile{{0.0, 0.0}, {0.5, 1.0}, {5.0, 5.0}, 10.0, 1.0},
         zendral_model::VportTile{{0.5, 0.0}, {1.0, 1.0}, {50.0, 60.0}, 40.0, 1.0}}});
    return app;
}

std::size_t current_tile(const CadApp& app) {
    const auto tiles = app.session.model_tiles();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i].current) return i;
    }
    return tiles.size();
}

// The whole canvas while the left tile is current: the tile is its left half,
// inset by a point on every side. The canvas is one panel of the window, so
// its place comes from the frame drawn.
canvas::Rect whole_canvas(const CadApp& app) {
    const canvas::Rect& left = app.canvas.rect;
    const float half = left.width() + 2.0f;
    return {left.min_x - 1.0f, left.min_y - 1.0f, left.min_x - 1.0f + 2.0f * half,
            left.max_y + 1.0f};
}

// The point at the given fractions of a rectangle's width and height.
Vec2 within(const canvas::Rect& r, double fx, double fy) {
    return {r.min_x + fx * r.width(), r.min_y + fy * r.height()};
}

TEST(CanvasTileWindow, APrimaryClickInAnotherTileOnlyActivatesIt) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = divided_app();
    std::optional<Screenshot> shot;
    std::size_t history = 0;
    canvas::Rect canvas;
    double middle = 0.0; // where the two tiles meet
    drive(app,
          {
              {nullptr,
               [&](Frame&) {
                   EXPECT_EQ(current_tile(app), 0u);
                   ASSERT_TRUE(app.canvas.view);
                   canvas = whole_canvas(app);
                   middle = canvas.center().x;
                   EXPECT_LT(app.canvas.view->rect.max_x, middle + 1.0); // the left tile
                   history = app.session.history.size();
               }},
              {[&](RawInput& raw) { click(raw, within(canvas, 0.75, 0.5)); },
               [&](Frame&) {
                   EXPECT_EQ(current_tile(app), 1u);
                   EXPECT_EQ(doc(app).view(), (zendral_engine::View{{50.0, 60.0}, 40.0}));
                   EXPECT_GT(app.canvas.view->rect.min_x, middle - 1.0); // the right tile now
                   // The click did nothing else: no selection, no window, no echo.
                   EXPECT_TRUE(doc(app).selection.empty());
                   EXPECT_FALSE(app.session.window_corner);
                   EXPECT_EQ(app.session.history.size(), history);
               }},
              {[&](RawInput& raw) { click(raw, within(canvas, 0.25, 0.5)); },
               [&](Frame&) { EXPECT_EQ(current_tile(app), 0u); }},
              // A click inside the current tile does not switch tiles.
              {[&](RawInput& raw) { click(raw, within(canvas, 0.25, 0.5)); },
               [&](Frame&) { EXPECT_EQ(current_tile(app), 0u); }},
          },
          &shot);
}

TEST(CanvasTileWindow, ClicksOnTheCommandLineDoNotSwitchTiles) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = divided_app();
    std::optional<Screenshot> shot;
    drive(app,
          {
              {nullptr, nullptr},
              // The bar is centred on the whole canvas, over both tiles; its
              // right part lies over the right tile.
              {[&](RawInput& raw) {
                   const canvas::Rect c = whole_canvas(app);
                   const cmdline::Rect bar = cmdline::bar_rect({c.min_x, c.min_y, c.max_x, c.max_y});
                   const Vec2 at{bar.right - 60.0, (bar.top + bar.bottom) / 2.0};
                   EXPECT_GT(at.x, c.center().x) << "the point is not over the right tile";
                   click(raw, at);
               },
               [&](Frame&) { EXPECT_EQ(current_tile(app), 0u); }},
          },
          &shot);
}

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

Rgb pixel_at(const Screenshot& s, Vec2 point, double px) {
    const int x = static_cast<int>(point.x * px);
    const int y = static_cast<int>(point.y * px);
    const std::size_t i = (static_cast<std::size_t>(y) * s.width + x) * 4;
    return {s.rgba[i], s.rgba[i + 1], s.rgba[i + 2]};
}

void type(RawInput& raw, std::string text) {
    raw.events.push_back(TextInput{std::move(text)});
}

void enter(RawInput& raw) {
    raw.events.push_back(KeyEvent{Key::Enter, true, false, {}});
    raw.events.push_back(KeyEvent{Key::Enter, false, false, {}});
}

TEST(CanvasCommandLineWindow, SwitchedOffThePanelIsHiddenButTypedCommandsStillRun) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    app.ui_state.showCommandLine = false;
    const bool grid = app.session.settings.gridmode;
    const theme::Tokens t = theme::Tokens::get();
    const Rgb background{t.model_bg.r, t.model_bg.g, t.model_bg.b};
    std::optional<Screenshot> shot;
    cmdline::Rect bar;
    const auto bar_centre = [&] {
        const canvas::Rect& c = app.canvas.rect;
        bar = cmdline::bar_rect({c.min_x, c.min_y, c.max_x, c.max_y});
        return Vec2{(bar.left + bar.right) / 2.0, (bar.top + bar.bottom) / 2.0};
    };
    drive(app,
          {
              {[](RawInput& raw) {
                   type(raw, "grid");
                   enter(raw);
               },
               [&](Frame& f) {
                   EXPECT_NE(app.session.settings.gridmode, grid);
                   EXPECT_EQ(app.cmdline.buffer, "");
                   f.screenshots.push_back(1);
               }},
              {nullptr,
               [&](Frame&) {
                   ASSERT_TRUE(shot);
                   const double px = shot->width / 900.0;
                   EXPECT_EQ(pixel_at(*shot, bar_centre(), px), background);
                   shot.reset();
                   app.ui_state.showCommandLine = true;
               }},
              {nullptr, [&](Frame& f) { f.screenshots.push_back(2); }},
              {nullptr,
               [&](Frame&) {
                   ASSERT_TRUE(shot);
                   const double px = shot->width / 900.0;
                   // The bar's fill is over the canvas now.
                   EXPECT_NE(pixel_at(*shot, bar_centre(), px), background);
               }},
          },
          &shot);
}

} // namespace
} // namespace zendral_ui
