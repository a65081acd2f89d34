// The block editor overlay in a real (virtual) window: while a block is open
// the model-space background carries the accent's tint and the origin mark
// is drawn in the accent; once the editor closes both are gone. The
// screenshot is kept beside the test program. Skipped without a display.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "../window_rig.hpp"
#include "canvas/canvas_blockedit.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui {
namespace {

using test::drive;
using test::have_display;
using test::pixel;
using test::Rgb;
using zendral_engine::Session;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Line;

std::filesystem::path blockedit_build_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

bool close_to(Rgb p, Rgb c, int tolerance) {
    return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
           std::abs(p.b - c.b) <= tolerance;
}

// The premultiplied colour laid over an opaque background.
Rgb over(Color32 top, Color32 bg) {
    const double keep = (255.0 - top.a) / 255.0;
    return {static_cast<int>(std::lround(top.r + bg.r * keep)),
            static_cast<int>(std::lround(top.g + bg.g * keep)),
            static_cast<int>(std::lround(top.b + bg.b * keep))};
}

// The colour most pixels of the 21 × 21 block around a screen point have:
// grid lines through it do not change it.
Rgb most_common(const Screenshot& shot, Vec2 at) {
    const double px = test::pixels_per_point(shot);
    const int cx = static_cast<int>(std::lround(at.x * px));
    const int cy = static_cast<int>(std::lround(at.y * px));
    std::map<std::tuple<int, int, int>, int> counts;
    for (int dy = -10; dy <= 10; ++dy)
        for (int dx = -10; dx <= 10; ++dx) {
            const Rgb p = pixel(shot, cx + dx, cy + dy);
            ++counts[{p.r, p.g, p.b}];
        }
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second) best = it;
    const auto [r, g, b] = best->first;
    return {r, g, b};
}

// Whether a pixel within a point of the screen point is near the colour.
bool drawn_in(const Screenshot& shot, Vec2 at, Color32 c) {
    const double px = test::pixels_per_point(shot);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const Rgb p = pixel(shot, static_cast<int>(std::lround(at.x * px)) + dx,
                                static_cast<int>(std::lround(at.y * px)) + dy);
            if (close_to(p, {c.r, c.g, c.b}, 40)) return true;
        }
    return false;
}

TEST(CanvasBlockEditWindow, TheWashAndTheOriginMarkShowWhileABlockIsOpen) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = CadApp::make(Session::empty());
    app.ui_state.showStatusBar = false;
    app.ui_state.showFileTabs = false;
    app.ui_state.showCommandLine = false;
    Drawing d = Drawing::bare();
    Block door = Block::make("DOOR");
    for (const double y : {40.0, -40.0})
        door.entities.push({Handle{d.next_handle++}, {}, EntityKind{Line{{-50, y, 0}, {50, y, 0}}}});
    d.blocks["DOOR"] = std::make_shared<Block>(std::move(door));
    app.session.open_drawing(std::move(d), "door.dxf", std::nullopt);
    auto opened = app.session.execute("bedit", {{"name", "DOOR"}});
    ASSERT_TRUE(opened) << opened.error().text();
    auto zoomed = app.session.execute(
        "zoom", {{"mode", "center"}, {"center", {0, 0}}, {"height", 100}});
    ASSERT_TRUE(zoomed) << zoomed.error().text();
    const theme::Tokens t = theme::Tokens::get();

    std::optional<Screenshot> shot;
    std::optional<Screenshot> editing_shot;
    canvas::ViewMap view;
    drive(app,
          {
              {[](RawInput& raw) { raw.events.push_back(PointerGone{}); }, nullptr},
              {nullptr, [](Frame& f) { f.screenshots.push_back(1); }},
              {nullptr,
               [&](Frame&) {
                   editing_shot = shot;
                   ASSERT_TRUE(app.canvas.view);
                   view = *app.canvas.view;
                   EXPECT_TRUE(app.run("bclose", {{"save", false}}));
               }},
              {nullptr, [](Frame& f) { f.screenshots.push_back(2); }},
              {nullptr, nullptr},
          },
          &shot);
    ASSERT_TRUE(editing_shot);
    ASSERT_TRUE(shot);
    const auto saved = control::save_screenshot(
        *editing_shot, (blockedit_build_folder() / "canvas_block_editor_overlay.png").string());
    EXPECT_EQ(saved.get()["ok"], true) << saved.get().dump();

    // An empty stretch of model space, away from the origin and the block.
    const Vec2 empty = view.to_screen({-30, -20});
    const Rgb washed = over(canvas::blockedit::tint(t.accent), t.model_bg);
    EXPECT_TRUE(close_to(most_common(*editing_shot, empty), washed, 4));
    EXPECT_TRUE(close_to(most_common(*shot, empty), {t.model_bg.r, t.model_bg.g, t.model_bg.b}, 4));

    // The mark: its circle 6 points right of the origin, its cross 9 points
    // above it.
    const Vec2 origin = view.to_screen({0, 0});
    const Vec2 ring{origin.x + 6, origin.y};
    const Vec2 cross{origin.x, origin.y - 9};
    EXPECT_TRUE(drawn_in(*editing_shot, ring, t.accent));
    EXPECT_TRUE(drawn_in(*editing_shot, cross, t.accent));
    EXPECT_FALSE(drawn_in(*shot, cross, t.accent));
}

} // namespace
} // namespace zendral_ui
