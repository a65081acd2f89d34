// The window shell on a real (virtual) display: the test binary runs under
// xvfb-run; without a display these tests are skipped.
#include "window_rig.hpp"
#include "zendral_ui/shell.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zendral_ui {
namespace {

using test::have_display;

TEST(Shell, DeliversInjectedInputInOrderAndClosesOnRequest) {
    if (!have_display()) GTEST_SKIP() << "no display";
    std::vector<std::string> seen;
    int frames = 0;
    bool injected = false;
    const auto result = shell::run(ShellOptions{}, [&](const CreationContext& ctx) {
        EXPECT_TRUE(ctx.has_gpu);
        ShellApp app;
        app.raw_input_hook = [&](RawInput& raw) {
            if (injected) return;
            injected = true;
            raw.events.push_back(KeyEvent{Key::A, true, false, {}});
            raw.events.push_back(TextInput{"a"});
            raw.events.push_back(KeyEvent{Key::A, false, false, {}});
            raw.events.push_back(CloseRequested{});
        };
        app.logic = [&](Frame& f) {
            ++frames;
            for (const InputEvent& e : f.input.events) {
                if (const auto* k = std::get_if<KeyEvent>(&e)) {
                    seen.push_back(std::string(k->pressed ? "+" : "-") + key_name(k->key));
                } else if (const auto* t = std::get_if<TextInput>(&e)) {
                    seen.push_back(t->text);
                }
            }
            EXPECT_GT(f.input.screen_size.x, 0.0);
        };
        return app;
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(seen, (std::vector<std::string>{"+A", "a", "-A"}));
    EXPECT_GE(frames, 2); // the release and the close came in a later frame
}

TEST(Shell, CancelledCloseKeepsTheWindowAndScreenshotsArrive) {
    if (!have_display()) GTEST_SKIP() << "no display";
    int closes = 0;
    bool asked = false;
    std::optional<Screenshot> shot;
    const auto result = shell::run(ShellOptions{}, [&](const CreationContext&) {
        ShellApp app;
        app.raw_input_hook = [&](RawInput& raw) {
            if (closes == 0) raw.events.push_back(CloseRequested{});
        };
        app.logic = [&](Frame& f) {
            if (f.close_requested) {
                ++closes;
                f.cancel_close = true; // as with unsaved drawings
            }
            if (!asked) {
                asked = true;
                f.screenshots.push_back(7);
            }
            for (InputEvent& e : f.input.events) {
                if (auto* s = std::get_if<Screenshot>(&e)) shot = std::move(*s);
            }
            f.close = shot.has_value();
            f.request_repaint();
        };
        return app;
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(closes, 1);
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->id, 7u);
    EXPECT_EQ(shot->rgba.size(), static_cast<std::size_t>(shot->width) * shot->height * 4);
    EXPECT_GT(shot->width, 0);
}

} // namespace
} // namespace zendral_ui
