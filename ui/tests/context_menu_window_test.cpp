// Right-clicks and shortcut keys in a real (virtual) window, through the
// window shell's ordered input. Skipped without a display.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <link.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "prompt_rig.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui {
namespace {

using zendral_engine::Session;

// An unset and an empty DISPLAY both count as none. The tests ask before building an app, so they
// skip instead of failing inside the shell.
bool have_display() {
    const char* d = std::getenv("DISPLAY");
    return d != nullptr && *d != '\0';
}

// Keeps the GL driver loaded after the window closes, so that what it
// allocated for itself is not reported as leaked without a module name.
void pin_gl_driver() {
    // The walk covers objects already loaded, so it has to run while the driver is in the process.
    // RTLD_NOLOAD loads nothing new, and RTLD_NODELETE keeps a match mapped after its last
    // dlclose.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            // A std::string must not be built from a null pointer.
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos ||
                name.find("libgallium") != std::string::npos ||
                name.find("libLLVM") != std::string::npos ||
                name.find("libGLX_mesa") != std::string::npos) {
                (void)dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            // A nonzero result would end the walk at the first object.
            return 0;
        },
        nullptr);
}

// Events given at a step's first frame, a check after its fourth.
struct Step {
    // Either function may be null, which drive skips.
    std::function<void(RawInput&)> inject;
    std::function<void(Frame&)> check;
};

constexpr int kFramesPerStep = 4;

// Runs the window until the script ends, blocking, so the lambdas can hold references to the
// locals here. The input hook starts a step when frame_in_step is 0, and the ui callback counts
// its frames and moves on. With two steps, the checks run in frames 4 and 8 and frame 9 closes the
// window.
void drive(CadApp& app, std::vector<Step> steps) {
    std::size_t step = 0;
    int frame_in_step = 0;
    ShellOptions opts;
    opts.width = 900;
    opts.height = 600;
    opts.vsync = false;
    const auto r = shell::run(opts, [&](const CreationContext&) {
        pin_gl_driver();
        ShellApp s = shell_app(app);
        s.raw_input_hook = [&](RawInput& raw) {
            // Set before the app's own hook, which therefore sees a focused window whatever the
            // shell reported. The step's events are appended after that hook has returned.
            raw.focused = true;
            app.raw_input_hook(raw);
            if (step < steps.size() && frame_in_step == 0 && steps[step].inject) {
                steps[step].inject(raw);
            }
        };
        s.ui = [&](Frame& f) {
            // The app draws first, so a check sees this frame's interface and can still query
            // ImGui inside the frame.
            app.ui(f);
            // Steps are counted in frames, so frames must keep coming without input.
            f.request_repaint();
            // Leaves before steps[step] would be read past the end.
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
    // A window that closed early would otherwise pass with its remaining checks not run.
    EXPECT_EQ(step, steps.size());
}

bool popup_open() {
    // With these flags the id is ignored and a popup at any level counts, so this can't tell which
    // menu is open.
    return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

constexpr Vec2 kOnCanvas{450, 250};

PointerButton right(bool pressed, Modifiers mods = {}) {
    return PointerButton{kOnCanvas, Button::Secondary, pressed, mods};
}

// A command waiting for a point.
CadApp drawing_a_line() {
    // The check below is an EXPECT because gtest's ASSERT macros need a function returning void.
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    rig::add_prompting_commands(app.session);
    EXPECT_TRUE(app.run_cmdline("tkw"));
    return app;
}

// A step of its own, so the pointer has rested on the canvas for several frames before a button
// goes down.
Step move_to_canvas() {
    return {[](RawInput& raw) { raw.events.push_back(PointerMove{kOnCanvas}); }, nullptr};
}

TEST(CanvasRightClick, QuickClickInACommandIsEnter) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = drawing_a_line();
    // Without a running command at the start, the later check that it ended would pass for
    // nothing.
    ASSERT_TRUE(app.session.running);
    drive(app, {move_to_canvas(),
                {[](RawInput& raw) {
                     // Press and release arrive in the same frame, which keeps the click short.
                     raw.events.push_back(right(true));
                     raw.events.push_back(right(false));
                 },
                 [&](Frame&) {
                     EXPECT_FALSE(app.session.running) << "Enter ended the command";
                     EXPECT_FALSE(popup_open());
                 }}});
}

TEST(CanvasRightClick, HeldClickInACommandOpensTheMenuAndFeedsNothing) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = drawing_a_line();
    // The press opens the second step, whose check sleeps in its fourth frame. The release comes
    // with the next frame, at least 400 ms after the press.
    drive(app, {move_to_canvas(),
                {[](RawInput& raw) { raw.events.push_back(right(true)); },
                 [](Frame&) {
                     // Held past the quick-click limit: the next frame's clock
                     // moves on by this much.
                     std::this_thread::sleep_for(std::chrono::milliseconds(400));
                 }},
                {[](RawInput& raw) { raw.events.push_back(right(false)); },
                 [&](Frame&) {
                     EXPECT_TRUE(app.session.running) << "no Enter";
                     EXPECT_TRUE(popup_open());
                 }}});
}

TEST(CanvasRightClick, WithTheSettingOffEveryClickOpensTheMenu) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = drawing_a_line();
    // The input is the same as for the quick click, so this setting alone accounts for the
    // different outcome.
    app.time_sensitive_right_click = false;
    drive(app, {move_to_canvas(),
                {[](RawInput& raw) {
                     raw.events.push_back(right(true));
                     raw.events.push_back(right(false));
                 },
                 [&](Frame&) {
                     EXPECT_TRUE(app.session.running);
                     EXPECT_TRUE(popup_open());
                 }}});
}

TEST(CanvasRightClick, ShiftRightClickAsksForTheSnapMenu) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = drawing_a_line();
    const Modifiers shift{.shift = true};
    drive(app, {move_to_canvas(),
                {[&](RawInput& raw) {
                     // The modifier state goes in ahead of the buttons, which also carry Shift
                     // themselves.
                     raw.events.push_back(ModifierState{shift});
                     raw.events.push_back(right(true, shift));
                     raw.events.push_back(right(false, shift));
                 },
                 [&](Frame&) {
                     // This flag tells the snap menu from the canvas menu, since popup_open is
                     // true for both.
                     EXPECT_TRUE(app.snap_menu);
                     EXPECT_TRUE(app.session.running) << "a Shift right-click is no Enter";
                     EXPECT_TRUE(popup_open());
                 }}});
}

TEST(CanvasRightClick, IdleClickOpensTheCanvasMenu) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    drive(app, {move_to_canvas(),
                {[](RawInput& raw) {
                     raw.events.push_back(right(true));
                     raw.events.push_back(right(false));
                 },
                 [&](Frame&) {
                     EXPECT_FALSE(app.snap_menu);
                     EXPECT_TRUE(popup_open());
                 }}});
}

TEST(ShortcutKeys, FunctionKeyInTheWindowTogglesTheGridOnce) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    // Comparing with the starting value catches a double toggle: if press and release both
    // switched the grid, it would be back where it began.
    const bool before = app.session.settings.gridmode;
    drive(app, {{[](RawInput& raw) {
                     raw.events.push_back(KeyEvent{Key::F7, true, false, {}});
                     raw.events.push_back(KeyEvent{Key::F7, false, false, {}});
                 },
                 [&](Frame&) { EXPECT_NE(app.session.settings.gridmode, before); }}});
}

} // namespace
} // namespace zendral_ui
