// What window tests of the canvas's GL drawing share: an empty drawing in a
// window without a grid, and how two frames of it compare pixel by pixel.
#pragma once

#include <utility>

#include "../window_rig.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::test {

// An empty drawing, the canvas filling the window, no grid.
inline CadApp app_without_grid() {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    app.ui_state.showStatusBar = false;
    app.ui_state.showFileTabs = false;
    app.ui_state.showToolbar = false;
    app.session.settings.gridmode = false;
    return app;
}

// Over the canvas: how many pixels the settled frame draws on, and how many
// of them the stand-in frame shows otherwise.
inline std::pair<int, int> drawn_and_differing(const CadApp& app, const Screenshot& stand_in,
                                               const Screenshot& settled) {
    const canvas::ViewMap& m = *app.canvas.view;
    const double px = pixels_per_point(settled);
    const int x0 = static_cast<int>(m.rect.min_x * px) + 1;
    const int x1 = static_cast<int>(m.rect.max_x * px) - 1;
    const int y0 = static_cast<int>(m.rect.min_y * px) + 1;
    const int y1 = static_cast<int>(m.rect.max_y * px) - 1;
    int differ = 0;
    int drawn = 0;
    const Rgb bg = pixel(settled, x0, y0);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgb a = pixel(stand_in, x, y);
            const Rgb b = pixel(settled, x, y);
            if (b.r != bg.r || b.g != bg.g || b.b != bg.b) ++drawn;
            if (a.r != b.r || a.g != b.g || a.b != b.b) ++differ;
        }
    }
    return {drawn, differ};
}

} // namespace zendral_ui::test
