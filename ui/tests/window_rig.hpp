// Driving the real window in tests: whether a display is there, keeping the
// GL driver loaded for the leak report, and a scripted run of the
// application object in steps of a few frames.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zendral_base/loaded_libraries.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::test {

inline bool have_display() {
    const char* d = std::getenv("DISPLAY");
    return d != nullptr && *d != '\0';
}

// The window system unloads the GL driver when a window closes; what the
// driver allocated for itself then shows up in leak reports without a module
// name, so the suppressions file cannot name it. Keeping the driver's
// libraries loaded for the rest of the run lets it.
inline void pin_gl_driver() {
    zendral_base::keep_loaded({"_dri.so", "libgallium", "libLLVM", "libGLX_mesa"});
}

// One step of a scripted run: events given at its first frame (after the
// application's own raw-input hook), a check after its fourth, so that split
// frames have all arrived.
struct Step {
    std::function<void(RawInput&)> inject;
    std::function<void(Frame&)> check;
};

inline constexpr int kFramesPerStep = 4;

// The screenshots a scripted run asks for (`Frame::screenshots` in a check).
// Each is answered by a settled frame (`ShownFrame::settled`: no background
// build of the canvas's list and no input still to come): the image of a
// frame that was not is asked for again. While an image is awaited the
// script stands still, so the next step's check sees it. The guard only
// ends a wait that would never end, as a failure.
struct SettledShots {
    static constexpr std::chrono::seconds kGuard{60};
    std::vector<std::uint64_t> waiting; // asked for, not answered yet
    std::vector<std::uint64_t> again;   // to ask for after this frame
    std::chrono::steady_clock::time_point since{};

    bool busy() const { return !waiting.empty(); }

    // The frame's images, before the application sees the frame: the last
    // one of a settled frame goes to `shot`.
    void take(const CadApp& app, Frame& f, std::optional<Screenshot>* shot) {
        for (InputEvent& e : f.input.events) {
            auto* sc = std::get_if<Screenshot>(&e);
            if (sc == nullptr) continue;
            const auto it = std::find(waiting.begin(), waiting.end(), sc->id);
            if (it == waiting.end()) continue;
            const ShownFrame* shown = app.shown_frame(sc->frame);
            const bool settled = shown == nullptr || shown->settled();
            if (!settled && std::chrono::steady_clock::now() - since < kGuard) {
                again.push_back(sc->id);
                continue;
            }
            EXPECT_TRUE(settled) << "no settled frame for screenshot " << sc->id << " in "
                                 << kGuard.count() << " s";
            waiting.erase(it);
            if (shot != nullptr) *shot = std::move(*sc);
        }
    }

    // After the frame's drawing and check: the images it asks for.
    void ask(Frame& f) {
        for (const std::uint64_t id : f.screenshots) {
            if (std::find(waiting.begin(), waiting.end(), id) != waiting.end()) continue;
            if (waiting.empty()) since = std::chrono::steady_clock::now();
            waiting.push_back(id);
        }
        f.screenshots.insert(f.screenshots.end(), again.begin(), again.end());
        again.clear();
    }
};

// The window `drive` opens, in points.
inline constexpr int kWindowWidth = 900;
inline constexpr int kWindowHeight = 600;

// Drives the application through the steps in a kWindowWidth × kWindowHeight
// window; the last screenshot that arrived is kept in `shot` when one is
// given. A step begins once the screenshots asked for before it came.
// `clear_fills_from` is the window's `ShellOptions::clear_fills_from`.
// The window a test drives: the test's size, no vertical sync, and every
// frame drawn whole however slow the machine, so that what a frame shows
// does not depend on the load.
inline ShellOptions window_options() {
    ShellOptions opts;
    opts.width = kWindowWidth;
    opts.height = kWindowHeight;
    opts.vsync = false;
    opts.slow_frames_draw_later = false;
    return opts;
}

inline void drive(CadApp& app, std::vector<Step> steps, std::optional<Screenshot>* shot = nullptr,
                  std::size_t clear_fills_from = ShellOptions{}.clear_fills_from) {
    std::size_t step = 0;
    int frame_in_step = 0;
    bool started = false; // the step's input was given
    SettledShots shots;
    ShellOptions opts = window_options();
    opts.clear_fills_from = clear_fills_from;
    const auto r = shell::run(opts, [&](const CreationContext&) {
        pin_gl_driver();
        ShellApp s = shell_app(app);
        s.raw_input_hook = [&](RawInput& raw) {
            raw.focused = true; // a virtual display may have no window manager to give focus
            app.raw_input_hook(raw);
            if (step < steps.size() && !started && !shots.busy()) {
                if (steps[step].inject) steps[step].inject(raw);
                started = true;
            }
        };
        s.logic = [&](Frame& f) {
            shots.take(app, f, shot);
            app.logic(f);
        };
        s.ui = [&](Frame& f) {
            app.ui(f);
            f.request_repaint();
            if (!shots.busy() && step >= steps.size()) {
                f.close = true;
                return;
            }
            if (started && !shots.busy() && ++frame_in_step == kFramesPerStep) {
                if (steps[step].check) steps[step].check(f);
                ++step;
                frame_in_step = 0;
                started = false;
            }
            shots.ask(f);
        };
        return s;
    });
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(step, steps.size());
}

// One screenshot of the application as it settles, taken with the pointer
// off the window so that no crosshair lies over what a test reads.
inline std::optional<Screenshot> still_shot(CadApp& app) {
    std::optional<Screenshot> shot;
    drive(app,
          {
              {[](RawInput& raw) { raw.events.push_back(PointerGone{}); },
               [](Frame& f) { f.screenshots.push_back(1); }},
              {nullptr, nullptr},
          },
          &shot);
    return shot;
}

// The screenshot of the third frame of a plain window run with `options`,
// whose interface is `ui` in every frame (the frames before it lay the
// window out); none when the window ended without one.
inline std::optional<Screenshot> third_frame_shot(const ShellOptions& options,
                                                  const std::function<void(Frame&)>& ui) {
    std::optional<Screenshot> shot;
    int frames = 0;
    const auto r = shell::run(options, [&](const CreationContext&) {
        ShellApp app;
        app.logic = [&](Frame& f) {
            for (InputEvent& e : f.input.events)
                if (auto* sc = std::get_if<Screenshot>(&e)) shot = std::move(*sc);
            if (++frames == 3) f.screenshots.push_back(1);
            f.close = shot.has_value() || frames > 600;
            f.request_repaint();
        };
        app.ui = ui;
        return app;
    });
    EXPECT_TRUE(r) << r.error();
    return shot;
}

// Screenshot pixels per window point: the canvas is one panel among others,
// so its own width says nothing about the scale.
inline double pixels_per_point(const Screenshot& s) {
    return static_cast<double>(s.width) / kWindowWidth;
}

struct Rgb {
    int r, g, b;
};

// The colour of one pixel of a screenshot (rows top first, RGBA). A point
// outside the image fails the test and reads as {-1, -1, -1}, a colour no
// pixel has, so that no comparison passes by chance.
inline Rgb pixel(const Screenshot& s, int x, int y) {
    const std::size_t needed = static_cast<std::size_t>(s.width) * s.height * 4;
    if (x < 0 || y < 0 || x >= s.width || y >= s.height || s.rgba.size() < needed) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is outside the " << s.width << " x "
                      << s.height << " screenshot";
        return {-1, -1, -1};
    }
    const std::size_t i = (static_cast<std::size_t>(y) * s.width + x) * 4;
    return {s.rgba[i], s.rgba[i + 1], s.rgba[i + 2]};
}

} // namespace zendral_ui::test
