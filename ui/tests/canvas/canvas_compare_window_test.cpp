// The comparison overlay in a real (virtual) window: a drawing compared with
// a copy in which one line lies elsewhere shows this drawing's line in the
// overlay's green and the other drawing's in its red; the screenshot is
// kept beside the test program. Skipped without a display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "../window_rig.hpp"
#include "canvas/canvas_compare.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui {
namespace {

using test::drive;
using test::have_display;
using zendral_engine::Session;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Line;
using zendral_model::Space;

Drawing three_lines(double middle_y) {
    Drawing d = Drawing::bare();
    for (const double y : {0.0, middle_y, 100.0})
        EXPECT_TRUE(
            d.add(Space::model(), Common{}, EntityKind{Line{{0.0, y, 0.0}, {100.0, y, 0.0}}}));
    return d;
}

// The folder of the test program (the build folder).
std::filesystem::path build_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

using test::pixel;
using test::Rgb;

bool near(Rgb p, Color32 c) {
    return std::abs(p.r - c.r) <= 24 && std::abs(p.g - c.g) <= 24 && std::abs(p.b - c.b) <= 24;
}

// How many columns along the world line at height y have a pixel of the
// colour in one of the rows around it, and how many columns were looked at.
std::pair<int, int> columns_in(const Screenshot& shot, const canvas::ViewMap& m, double y,
                               Color32 color) {
    const double px = test::pixels_per_point(shot);
    const Vec2 a = m.to_screen({0.0, y});
    const Vec2 b = m.to_screen({100.0, y});
    const int row = static_cast<int>(std::lround(a.y * px));
    int hit = 0;
    int columns = 0;
    for (int x = static_cast<int>(a.x * px) + 8; x < static_cast<int>(b.x * px) - 8; ++x) {
        ++columns;
        for (int dy = -2; dy <= 2; ++dy) {
            if (near(pixel(shot, x, row + dy), color)) {
                ++hit;
                break;
            }
        }
    }
    return {hit, columns};
}

TEST(CanvasCompareWindow, TheMovedLineShowsInBothVersions) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = CadApp::make(Session::empty());
    app.ui_state.showStatusBar = false;
    app.ui_state.showFileTabs = false;
    app.ui_state.showCommandLine = false;
    app.session.open_drawing(three_lines(50.0), "this.dxf", std::nullopt);
    app.session.open_drawing(three_lines(30.0), "other.dxf", std::nullopt);
    app.session.current = 0;
    app.canvas.zoom_extents_pending = true;
    auto compared = app.session.execute("compare", {{"document", 1}});
    ASSERT_TRUE(compared) << compared.error().text();
    ASSERT_EQ(compared->get()["counts"]["changed"], 1);
    const theme::Tokens t = theme::Tokens::get();

    std::optional<Screenshot> shot;
    std::optional<Screenshot> overlay_shot;
    canvas::ViewMap overlay_view;
    std::uint64_t builds = 0;
    drive(app,
          {
              // The pointer off the window: no crosshair over the lines.
              {[](RawInput& raw) { raw.events.push_back(PointerGone{}); }, nullptr},
              {nullptr,
               [&](Frame& f) {
                   f.screenshots.push_back(1);
                   ASSERT_TRUE(app.canvas.compare_cache);
                   builds = app.canvas.compare_cache->builds;
               }},
              {nullptr,
               [&](Frame&) {
                   overlay_shot = shot;
                   ASSERT_TRUE(app.canvas.view);
                   overlay_view = *app.canvas.view;
                   // Frames without a change keep the lists.
                   EXPECT_EQ(app.canvas.compare_cache->builds, builds);
                   // Ending the comparison takes the overlay away.
                   EXPECT_TRUE(app.run("compareclose", nlohmann::json::object()));
               }},
              {nullptr, [](Frame& f) { f.screenshots.push_back(2); }},
              {nullptr, nullptr},
          },
          &shot);
    ASSERT_TRUE(overlay_shot);
    ASSERT_TRUE(shot);
    const auto saved = control::save_screenshot(
        *overlay_shot, (build_folder() / "canvas_compare_overlay.png").string());
    EXPECT_EQ(saved.get()["ok"], true) << saved.get().dump();

    // This drawing's version in green, the other's in red, all along.
    const auto [green, columns] = columns_in(*overlay_shot, overlay_view, 50.0, t.compare_green);
    EXPECT_GT(columns, 300);
    EXPECT_EQ(green, columns);
    const auto [red, red_columns] = columns_in(*overlay_shot, overlay_view, 30.0, t.compare_red);
    EXPECT_EQ(red, red_columns);
    // An unchanged line is in neither colour.
    EXPECT_EQ(columns_in(*overlay_shot, overlay_view, 0.0, t.compare_green).first, 0);
    EXPECT_EQ(columns_in(*overlay_shot, overlay_view, 0.0, t.compare_red).first, 0);

    // Without the comparison the line is drawn plainly again.
    EXPECT_EQ(columns_in(*shot, overlay_view, 50.0, t.compare_green).first, 0);
    EXPECT_EQ(columns_in(*shot, overlay_view, 30.0, t.compare_red).first, 0);
}

} // namespace
} // namespace zendral_ui
