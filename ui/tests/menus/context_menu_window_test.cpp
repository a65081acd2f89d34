// Right-clicks and shortcut keys in a real (virtual) window, through the
// window shell's ordered input. Skipped without a display.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

#include "../prompt_rig.hpp"
#include "../window_rig.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui {
namespace {

using test::drive;
using test::have_display;
using test::pin_gl_driver;
using test::Step;

using zendral_engine::Session;

// With these two flags ImGui ignores the id and the popup level, so this is true while any popup
// at all is open. It tells that a menu opened, not which one.
bool popup_open() {
    return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

// The move and the button events share this point, so a click lands where the pointer already
// rests.
constexpr Vec2 kOnCanvas{450, 250};

// Leaves `time_ms` at its default, for the tests whose outcome does not hang on how long the
// button was held.
PointerButton right(bool pressed, Modifiers mods = {}) {
    return PointerButton{kOnCanvas, Button::Secondary, pressed, mods};
}

// A right press or release stamped, as the window system stamps its own, at
// `ms` milliseconds.
PointerButton right_at(bool pressed, std::uint32_t ms) {
    PointerButton b = right(pressed);
    b.time_ms = ms;
    return b;
}

// A command waiting for a point.
CadApp drawing_a_line() {
    // The order matters: "tkw" can be run only once the prompting commands are registered with the
    // session. The command is then left running, so a test can tell Enter, which ends it, from a
    // menu, which does not.
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    rig::add_prompting_commands(app.session);
    EXPECT_TRUE(app.run_cmdline("tkw"));
    return app;
}

// A step of its own, so the pointer is over the canvas before the step that clicks. The null
// second member means nothing is checked after it.
Step move_to_canvas() {
    return {[](RawInput& raw) { raw.events.push_back(PointerMove{kOnCanvas}); }, nullptr};
}

// The press and the release carry the times of a quick click, so however
// long the frames that deliver them take, it stays one.
TEST(CanvasRightClick, QuickClickInACommandIsEnter) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = drawing_a_line();
    ASSERT_TRUE(app.session.running);
    drive(app, {move_to_canvas(),
                {[](RawInput& raw) {
                     raw.events.push_back(right_at(true, 1000));
                     // 1080 - 1000 gives a hold of 80 ms, though both events reach the same step.
                     raw.events.push_back(right_at(false, 1080));
                 },
                 [&](Frame&) {
                     // The two checks belong together: the click must end the command and must not
                     // open a menu as well.
                     EXPECT_FALSE(app.session.running) << "Enter ended the command";
                     EXPECT_FALSE(popup_open());
                 }}});
}

TEST(CanvasRightClick, HeldClickInACommandOpensTheMenuAndFeedsNothing) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = drawing_a_line();
    // The release comes 0.4 s after the press by their times, past the
    // quick-click limit, however quickly the frames run.
    drive(app, {move_to_canvas(),
                {[](RawInput& raw) { raw.events.push_back(right_at(true, 1000)); }, nullptr},
                {[](RawInput& raw) { raw.events.push_back(right_at(false, 1400)); },
                 [&](Frame&) {
                     // 1400 - 1000 = 400 ms makes this a held click. The command must still be
                     // running behind the open menu.
                     EXPECT_TRUE(app.session.running) << "no Enter";
                     EXPECT_TRUE(popup_open());
                 }}});
}

TEST(CanvasRightClick, WithTheSettingOffEveryClickOpensTheMenu) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = drawing_a_line();
    // Must be set before the clicks are fed. Press and release then arrive in one step with no
    // times set, and the menu is still expected instead of Enter.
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
                     // The modifier state is queued ahead of the button events, which also carry
                     // Shift themselves, so both sources agree when the press is handled.
                     raw.events.push_back(ModifierState{shift});
                     raw.events.push_back(right(true, shift));
                     raw.events.push_back(right(false, shift));
                 },
                 [&](Frame&) {
                     // `popup_open` cannot tell the menus apart, so this flag is what shows that
                     // the snap menu was asked for.
                     EXPECT_TRUE(app.snap_menu);
                     EXPECT_TRUE(app.session.running) << "a Shift right-click is no Enter";
                     EXPECT_TRUE(popup_open());
                 }}});
}

TEST(CanvasRightClick, IdleClickOpensTheCanvasMenu) {
    if (!have_display()) GTEST_SKIP() << "no display";
    // No command is started here, so there is nothing for a right-click to enter.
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
    // Remembered instead of assumed, so the test holds whichever way the setting starts.
    const bool before = app.session.settings.gridmode;
    drive(app, {{[](RawInput& raw) {
                     // A full press and release. If the key were handled twice, the grid would
                     // return to `before` and the check below would fail.
                     raw.events.push_back(KeyEvent{Key::F7, true, false, {}});
                     raw.events.push_back(KeyEvent{Key::F7, false, false, {}});
                 },
                 [&](Frame&) { EXPECT_NE(app.session.settings.gridmode, before); }}});
}

} // namespace
} // namespace zendral_ui
