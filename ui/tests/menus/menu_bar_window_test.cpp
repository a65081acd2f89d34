// The in-window menu bar in a real (virtual) window: menus opened and items
// chosen with synthetic pointer input, found where the last frame drew them.
// Skipped without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "../window_rig.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui {
namespace {

using test::have_display;
using test::pin_gl_driver;

// The control drawn last frame with this label and role.
std::optional<control::Widget> widget(std::string_view label, std::string_view role) {
    for (const control::Widget& w : control::widgets())
        if (w.label == label && role == w.role && w.visible) return w;
    return std::nullopt;
}

Vec2 center(const control::Widget& w) {
    return {w.rect[0] + w.rect[2] / 2.0f, w.rect[1] + w.rect[3] / 2.0f};
}

void click(CadApp& app, Vec2 at) {
    app.injected_events.push_back(PointerMove{at});
    app.injected_events.push_back(PointerButton{at, Button::Primary, true, {}});
    app.injected_events.push_back(PointerButton{at, Button::Primary, false, {}});
}

// Runs the application; after every frame the current step is tried, and
// the next one begins once it reports success and the queued input is fed.
// Gives up after 300 frames.
using Step = std::function<bool(CadApp&)>;
std::size_t drive(CadApp& app, std::vector<Step> steps) {
    std::size_t step = 0;
    int frames = 0;
    int settle = 0; // quiet frames since the last queued input was fed
    ShellOptions opts;
    opts.width = 900;
    opts.height = 600;
    opts.vsync = false;
    opts.slow_frames_draw_later = false;
    const auto r = shell::run(opts, [&](const CreationContext&) {
        pin_gl_driver();
        ShellApp s = shell_app(app);
        s.raw_input_hook = [&](RawInput& raw) {
            raw.focused = true; // a virtual display may have no window manager to give focus
            app.raw_input_hook(raw);
        };
        s.ui = [&](Frame& f) {
            app.ui(f);
            f.request_repaint();
            ++frames;
            // Two quiet frames after the input so the menus settle.
            if (!app.injected_events.empty()) {
                settle = 0;
            } else if (++settle > 2 && step < steps.size() && steps[step](app)) {
                ++step;
                settle = 0;
            }
            if (step >= steps.size() || frames > 300) f.close = true;
        };
        return s;
    });
    EXPECT_TRUE(r) << r.error();
    return step;
}

TEST(MenuBarWindow, ChoosingDefaultSaveFormatDwgRunsTheInterfaceCommand) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.services.dwg_writable = true;
    app.session.new_drawing(false);
    app.cmdline.buffer = "lin"; // typed but not entered
    std::vector<Step> steps = {
        [](CadApp& a) {
            auto file = widget("File", "menu");
            if (file) click(a, center(*file));
            return file.has_value();
        },
        [](CadApp& a) {
            auto formats = widget("Default Save Format", "menu");
            if (formats) a.injected_events.push_back(PointerMove{center(*formats)});
            return formats.has_value();
        },
        [](CadApp& a) {
            auto dwg = widget("DWG", "menuitem");
            if (dwg) click(a, center(*dwg));
            return dwg.has_value();
        },
        [](CadApp&) { return true; },
    };
    ASSERT_EQ(drive(app, std::move(steps)), 4u);
    EXPECT_EQ(app.ui_state.saveFormat, SaveFormat::Dwg);
    ASSERT_FALSE(app.session.history.empty());
    EXPECT_EQ(app.session.history.back(), "New drawings will be saved as DWG");
    EXPECT_EQ(app.cmdline.buffer, "");
    // The menu closed with the click.
    EXPECT_FALSE(widget("DWG", "menuitem").has_value());
}

TEST(MenuBarWindow, DisabledItemsCannotBeChosen) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = CadApp::make(zendral_engine::Session::empty()); // no drawing: Close is disabled
    std::optional<control::Widget> close;
    std::size_t history = 0;
    std::vector<Step> steps = {
        [](CadApp& a) {
            auto file = widget("File", "menu");
            if (file) click(a, center(*file));
            return file.has_value();
        },
        [&](CadApp& a) {
            close = widget("Close", "menuitem");
            history = a.session.history.size();
            if (close) click(a, center(*close));
            return close.has_value();
        },
        [](CadApp&) { return true; },
    };
    ASSERT_EQ(drive(app, std::move(steps)), 3u);
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->enabled);
    EXPECT_EQ(app.session.history.size(), history); // nothing started, nothing echoed
    EXPECT_FALSE(app.session.running.has_value());
}

} // namespace
} // namespace zendral_ui
