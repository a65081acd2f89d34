// Driving the real window in tests: whether a display is there, keeping the
// GL driver loaded for the leak report, and a scripted run of the
// application object in steps of a few frames.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos ||
                name.find("libgallium") != std::string::npos ||
                name.find("libLLVM") != std::string::npos ||
                name.find("libGLX_mesa") != std::string::npos) {
                // The handle is kept on purpose: the library stays loaded.
                (void)dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

// One step of a scripted run: events given at its first frame (after the
// application's own raw-input hook), a check after its fourth, so that split
// frames have all arrived.
struct Step {
    std::function<void(RawInput&)> inject;
    std::function<void(Frame&)> check;
};

inline constexpr int kFramesPerStep = 4;

// The window `drive` opens, in points.
inline constexpr int kWindowWidth = 900;
inline constexpr int kWindowHeight = 600;

// Drives the application through the steps in a kWindowWidth × kWindowHeight
// window; the last screenshot that arrived is kept in `shot` when one is
// given.
inline void drive(CadApp& app, std::vector<Step> steps, std::optional<Screenshot>* shot = nullptr) {
    std::size_t step = 0;
    int frame_in_step = 0;
    ShellOptions opts;
    opts.width = kWindowWidth;
    opts.height = kWindowHeight;
    opts.vsync = false;
    const auto r = shell::run(opts, [&](const CreationContext&) {
        pin_gl_driver();
        ShellApp s = shell_app(app);
        s.raw_input_hook = [&](RawInput& raw) {
            raw.focused = true; // a virtual display may have no window manager to give focus
            app.raw_input_hook(raw);
            if (step < steps.size() && frame_in_step == 0 && steps[step].inject) {
                steps[step].inject(raw);
            }
        };
        s.logic = [&](Frame& f) {
            if (shot != nullptr) {
                for (InputEvent& e : f.input.events) {
                    if (auto* sc = std::get_if<Screenshot>(&e)) *shot = std::move(*sc);
                }
            }
            app.logic(f);
        };
        s.ui = [&](Frame& f) {
            app.ui(f);
            f.request_repaint();
            if (step >= steps.size()) {
                f.close = true;
                return;
            }
            if (++frame_in_step == kFramesPerStep) {
                if (steps[step].check) steps[step].check(f);
                ++step;
                frame_in_step = 0;
            }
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
