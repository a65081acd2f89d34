// The splash in a real (virtual) window: it covers the interface at the
// start, takes the clicks meant for it, and is gone once it has ended. The
// test binary runs under xvfb-run; without a display these tests are skipped.
#include <imgui.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "env_var.hpp"
#include "vt_art/painters.hpp"
#include "vt_splash/splash.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace vt_splash {
namespace {

using zendral_ui::Frame;
using zendral_ui::InputEvent;
using zendral_ui::Screenshot;

bool have_display() {
    const char* d = std::getenv("DISPLAY");
    return d != nullptr && *d != '\0';
}

zendral_ui::ShellOptions small_window() {
    zendral_ui::ShellOptions o;
    o.width = 900;
    o.height = 600;
    return o;
}

// The pixel at (x, y) of a screenshot.
struct Px {
    int r, g, b;
};
Px pixel(const Screenshot& s, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * s.width + x) * 4;
    return {s.rgba[i], s.rgba[i + 1], s.rgba[i + 2]};
}

// The stand-in interface: the whole window in one strong colour.
void paint_interface() {
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(10000, 10000),
                                                  IM_COL32(200, 0, 0, 255));
}

TEST(SplashWindow, CoversTheInterfaceAtTheStartAndNotAfterItEnded) {
    if (!have_display()) GTEST_SKIP() << "no display";
    EnvVar on(kNoSplashVariable, nullptr);
    zendral_ui::theme::ACTIVE = zendral_ui::theme::Theme::Dark;
    std::optional<Screenshot> early;
    std::optional<Screenshot> late;
    std::optional<double> first;
    bool asked_late = false;
    const auto result =
        zendral_ui::shell::run(small_window(), [&](const zendral_ui::CreationContext&) {
            zendral_ui::ShellApp app;
            app.ui = [&](Frame& f) {
                paint_interface();
                for (InputEvent& e : f.input.events) {
                    if (auto* s = std::get_if<Screenshot>(&e))
                        (s->id == 1 ? early : late) = std::move(*s);
                }
                if (!first) {
                    first = f.input.time;
                    f.screenshots.push_back(1);
                } else if (!asked_late && f.input.time - *first > 2.2) {
                    asked_late = true;
                    f.screenshots.push_back(2);
                }
                if (late || f.input.time - *first > 30.0) f.close = true;
                f.request_repaint(0.02);
            };
            WithSplash w{
                app, Splash::make({"Vantor CAD", "0.6.2", "Alpha", "Computer-aided design", ""})};
            w.with_art(vt_art::splash_painter(), false);
            return shell_app(std::move(w));
        });
    ASSERT_TRUE(result) << result.error();
    ASSERT_TRUE(early && late);
    // At the start the splash's background is everywhere the art leaves free.
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{890, 4}, std::pair{4, 590}}) {
        const Px p = pixel(*early, x, y);
        EXPECT_EQ(p.r, 16);
        EXPECT_EQ(p.g, 20);
        EXPECT_EQ(p.b, 24);
    }
    // The stage badge's accent shows somewhere.
    int accent = 0;
    for (int y = 0; y < early->height; ++y) {
        for (int x = 0; x < early->width; ++x) {
            const Px p = pixel(*early, x, y);
            accent += p.r == 8 && p.g == 145 && p.b == 178 ? 1 : 0;
        }
    }
    EXPECT_GT(accent, 50);
    // Afterwards only the interface is left.
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{450, 300}, std::pair{450, 550}}) {
        const Px p = pixel(*late, x, y);
        EXPECT_EQ(p.r, 200);
        EXPECT_EQ(p.g, 0);
        EXPECT_EQ(p.b, 0);
    }
}

TEST(SplashWindow, ClicksDuringTheSplashLandOnItAndEndTheHold) {
    if (!have_display()) GTEST_SKIP() << "no display";
    EnvVar on(kNoSplashVariable, nullptr);
    Splash splash = Splash::make({"T", "1", "", "", ""});
    // The splash's clock moves on by one frame's time in each frame, so that
    // the click lands in the hold however slowly the frames come.
    constexpr auto kFrameTime = std::chrono::milliseconds(16);
    Clock::time_point now = Clock::now();
    int frames = 0;
    int app_clicks = 0;
    std::optional<Clock::time_point> clicked_at;
    bool clicked_after = false;
    const auto click = [](zendral_ui::RawInput& raw) {
        const zendral_ui::Vec2 at{300.0, 300.0};
        raw.events.push_back(zendral_ui::PointerMove{at});
        raw.events.push_back(zendral_ui::PointerButton{at, zendral_ui::Button::Primary, true, {}});
        raw.events.push_back(zendral_ui::PointerButton{at, zendral_ui::Button::Primary, false, {}});
    };
    const auto result =
        zendral_ui::shell::run(small_window(), [&](const zendral_ui::CreationContext&) {
            zendral_ui::ShellApp app;
            app.raw_input_hook = [&](zendral_ui::RawInput& raw) {
                now += kFrameTime;
                if (frames == 3) {
                    click(raw);
                    clicked_at = now;
                }
                if (splash.done && !clicked_after) {
                    click(raw);
                    clicked_after = true;
                }
            };
            app.ui = [&](Frame& f) {
                ++frames;
                // The interface: one window with a button over all of it.
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
                ImGui::Begin("interface", nullptr, ImGuiWindowFlags_NoDecoration);
                ImGui::InvisibleButton("all", ImGui::GetContentRegionAvail());
                if (ImGui::IsItemClicked()) ++app_clicks;
                ImGui::End();
                splash.paint_at(f, now);
                if (app_clicks > 0 || frames > 2000) f.close = true;
                f.request_repaint(0.01);
            };
            return app;
        });
    ASSERT_TRUE(result) << result.error();
    ASSERT_TRUE(clicked_at);
    // The click ended the hold at once; the application did not see it.
    ASSERT_TRUE(splash.fade_start);
    EXPECT_GE(*splash.fade_start, *clicked_at);
    EXPECT_LT(*splash.fade_start, *splash.start + std::chrono::milliseconds(1400));
    EXPECT_TRUE(splash.done);
    // Once the splash was over, the next click reached the interface.
    EXPECT_TRUE(clicked_after);
    EXPECT_EQ(app_clicks, 1);
}

} // namespace
} // namespace vt_splash
