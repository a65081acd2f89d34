// The canvas's menus in a real (virtual) window: one Escape closes an open
// menu and nothing behind it, the arrows move through a menu and Enter picks
// from it without the command line behind seeing them, and the command menu
// names the prompt's keywords as the command line does. Skipped without a
// display.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../prompt_rig.hpp"
#include "../window_rig.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui {
namespace {

using test::drive;
using test::have_display;
using test::Step;
using zendral_engine::Session;

bool popup_open() {
    return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

// How many menus are open: the menu and the submenus it opened.
int menus_open() {
    return ImGui::GetCurrentContext()->OpenPopupStack.Size;
}

constexpr Vec2 kOnCanvas{450, 250};

Step move_to_canvas() {
    return {[](RawInput& raw) { raw.events.push_back(PointerMove{kOnCanvas}); }, nullptr};
}

// A right click held past the quick-click limit (by its times): the menu
// opens whether a command runs or not.
Step open_menu() {
    return {[](RawInput& raw) {
                PointerButton press{kOnCanvas, Button::Secondary, true, {}};
                press.time_ms = 1000;
                PointerButton release = press;
                release.pressed = false;
                release.time_ms = 1400;
                raw.events.push_back(press);
                raw.events.push_back(release);
            },
            [](Frame&) { ASSERT_TRUE(popup_open()) << "the menu did not open"; }};
}

Step press(Key key) {
    return {[key](RawInput& raw) {
                raw.events.push_back(KeyEvent{key, true, false, {}});
                raw.events.push_back(KeyEvent{key, false, false, {}});
            },
            nullptr};
}

CadApp with_drawing(bool in_command) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    rig::add_prompting_commands(app.session);
    if (in_command) {
        EXPECT_TRUE(app.run_cmdline("tkw"));
    }
    return app;
}

TEST(PopupMenuKeys, OneEscapeClosesTheMenuAndLeavesWhatIsBehind) {
    if (!have_display()) GTEST_SKIP() << "no display";
    struct Case {
        const char* name;
        bool in_command; // the command menu, else the idle canvas menu
    };
    for (const Case c : {Case{"command menu", true}, Case{"canvas menu", false}}) {
        SCOPED_TRACE(c.name);
        CadApp app = with_drawing(c.in_command);
        Step escape = press(Key::Escape);
        escape.check = [&](Frame&) {
            EXPECT_FALSE(popup_open()) << "Escape left the menu open";
            // The command behind the menu goes on: the Escape was the menu's.
            EXPECT_EQ(app.session.running.has_value(), c.in_command);
        };
        drive(app, {move_to_canvas(), open_menu(), std::move(escape)});
    }
}

bool received_keyword(const char* keyword) {
    for (const zendral_engine::Input& in : rig::received())
        if (const auto* k = std::get_if<zendral_engine::Input::Keyword>(&in.v); k && k->text == keyword)
            return true;
    return false;
}

bool received_enter() {
    for (const zendral_engine::Input& in : rig::received())
        if (std::holds_alternative<zendral_engine::Input::Enter>(in.v)) return true;
    return false;
}

// The command menu of "tkw" lists, from the top: Enter, Cancel, the keyword
// Undo, then the submenus Snap Overrides, Pan and Zoom. It opens with its
// first entry highlighted.
TEST(PopupMenuKeys, TheArrowsMoveThroughTheMenuAndEnterPicks) {
    if (!have_display()) GTEST_SKIP() << "no display";
    struct Case {
        const char* name;
        std::vector<Key> presses; // one step each
        int open_after;           // menus open after them
        bool running;             // the command goes on
        bool undo;                // its keyword was picked
        bool enter;               // its Enter entry was picked
    };
    const std::vector<Case> cases = {
        // Enter picks Cancel, and the command line behind never sees it.
        {"down, Enter: Cancel", {Key::Down, Key::Enter}, 0, false, false, false},
        {"down twice, Enter: the keyword", {Key::Down, Key::Down, Key::Enter}, 0, true, true, false},
        {"Space picks as Enter does", {Key::Down, Key::Down, Key::Space}, 0, true, true, false},
        {"down, up, Enter: Enter", {Key::Down, Key::Up, Key::KeypadEnter}, 0, false, false, true},
        // Up wraps round to the last entry, the Zoom submenu: Right opens it,
        // Left closes it and leaves the menu.
        {"up, Right opens the submenu", {Key::Up, Key::Right}, 2, true, false, false},
        {"up, Right, Left closes it again", {Key::Up, Key::Right, Key::Left}, 1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CadApp app = with_drawing(true);
        std::vector<Step> steps{move_to_canvas(), open_menu()};
        for (const Key k : c.presses) steps.push_back(press(k));
        steps.back().check = [&](Frame&) {
            EXPECT_EQ(menus_open(), c.open_after) << "menus open after the keys";
            EXPECT_EQ(app.session.running.has_value(), c.running);
            EXPECT_EQ(received_keyword("Undo"), c.undo);
            // Only the menu's Enter entry sends the command an Enter.
            EXPECT_EQ(received_enter(), c.enter) << "the command line took the menu's Enter";
        };
        drive(app, std::move(steps));
    }
}

TEST(PopupMenuKeys, TheCommandMenuShowsKeywordsAsTheCommandLineDoes) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = with_drawing(true);
    app.ui_state.interfaceLanguage = *i18n::parse_preference("fr");
    Step look = open_menu();
    look.check = [](Frame&) {
        ASSERT_TRUE(popup_open());
        std::vector<std::string> items;
        for (const control::Widget& w : control::widgets())
            if (std::string_view(w.role) == "menuitem") items.push_back(w.label);
        const auto has = [&](const char* label) {
            return std::count(items.begin(), items.end(), std::string(label));
        };
        // Enter and Cancel in the interface language; the keyword as the
        // prompt spells it and as it is typed, whatever the language.
        EXPECT_EQ(has("Entrée"), 1) << testing::PrintToString(items);
        EXPECT_EQ(has("Annuler"), 1) << testing::PrintToString(items);
        EXPECT_EQ(has("Undo"), 1) << testing::PrintToString(items);
    };
    drive(app, {move_to_canvas(), std::move(look)});
    i18n::set_current("en");
}

} // namespace
} // namespace zendral_ui
