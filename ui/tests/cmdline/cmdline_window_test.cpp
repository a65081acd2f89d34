// The command line in a real (virtual) window: synthetic keys, text and
// clicks go through the shell's ordered input, the application object's
// raw-input hook and the toolkit, and the session shows the effect. Skipped
// without a display.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../drawn_text.hpp"
#include "../window_rig.hpp"
#include "chrome/theme_fonts.hpp"
#include "i18n/rtl.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"
#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::cmdline {
namespace {

using test::have_display;

// Runs the window, `each` called as each frame starts (the frame before it
// drawn), until it says to close the window.
void run_window(CadApp& app, const std::function<bool(CadApp&, RawInput&)>& each) {
    ShellOptions options;
    options.width = 1000;
    options.height = 700;
    options.vsync = false;
    options.slow_frames_draw_later = false;
    const auto result = shell::run(options, [&](const CreationContext&) {
        ShellApp s = shell_app(app);
        s.raw_input_hook = [&, inner = s.raw_input_hook](RawInput& raw) {
            if (each(app, raw)) raw.events.push_back(CloseRequested{});
            inner(raw);
        };
        s.logic = [inner = s.logic](Frame& f) {
            inner(f);
            f.request_repaint();
        };
        return s;
    });
    ASSERT_TRUE(result) << result.error();
}

// One step of a script: it may check the state the frames before it left and
// queue input for the frames after it.
using Step = std::function<void(CadApp&, RawInput&)>;

// Runs the steps, one every few frames so each step's input has been handled
// before the next looks, then closes the window.
void drive(CadApp& app, std::vector<Step> steps) {
    std::size_t next = 0;
    int frame = 0;
    run_window(app, [&](CadApp& a, RawInput& raw) {
        if (++frame % 4 != 0) return false;
        if (next == steps.size()) return true;
        steps[next++](a, raw);
        return false;
    });
    EXPECT_EQ(next, steps.size());
}

void type(RawInput& raw, std::string text) {
    raw.events.push_back(TextInput{std::move(text)});
}

void key(RawInput& raw, Key k) {
    raw.events.push_back(KeyEvent{k, true, false, {}});
    raw.events.push_back(KeyEvent{k, false, false, {}});
}

void click(RawInput& raw, Vec2 at) {
    raw.events.push_back(PointerMove{at});
    raw.events.push_back(PointerButton{at, Button::Primary, true, {}});
    raw.events.push_back(PointerButton{at, Button::Primary, false, {}});
}

bool has_line(const std::vector<std::string>& history, const std::string& line) {
    return std::find(history.begin(), history.end(), line) != history.end();
}

CadApp make_app() {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);

    // Without the bars around it the canvas stands higher in the window.
    app.ui_state.showStatusBar = false;
    app.ui_state.showFileTabs = false;

    return app;
}

// The canvas as the last frame placed it: one panel of the window's docking
// area, not the whole window.
Rect canvas_of(const CadApp& app) {
    const canvas::Rect& c = app.canvas.rect;
    return Rect{c.min_x, c.min_y, c.max_x, c.max_y};
}

TEST(CmdLineWindow, ACommandNameWithEnterStartsItAndUpRecallsIt) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = make_app();
    const bool grid = app.session.settings.gridmode;
    drive(app, {
                   [](CadApp&, RawInput& raw) {
                       type(raw, "gr");
                       type(raw, "id");
                       key(raw, Key::Enter);
                   },
                   [&](CadApp& a, RawInput& raw) {
                       EXPECT_NE(a.session.settings.gridmode, grid);
                       EXPECT_TRUE(has_line(a.session.history, "Command: GRID"));
                       EXPECT_EQ(a.cmdline.buffer, "");
                       key(raw, Key::Up);
                   },
                   [](CadApp& a, RawInput&) {
                       EXPECT_EQ(a.cmdline.buffer, "grid");
                       EXPECT_EQ(a.cmdline.recall, 0u);
                   },
               });
}

TEST(CmdLineWindow, SuggestionsAppearWhileTypingAndAClickStartsOne) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = make_app();
    drive(app, {
                   [](CadApp&, RawInput& raw) { type(raw, "zo"); },
                   [](CadApp& a, RawInput& raw) {
                       ASSERT_EQ(a.cmdline.buffer, "zo");
                       const std::vector<Suggestion> found = suggestions(a.cmdline.buffer);
                       const auto zoom = std::find_if(found.begin(), found.end(),
                                                      [](auto& s) { return s.name == "ZOOM"; });
                       ASSERT_NE(zoom, found.end());
                       // Click the middle of the ZOOM row of the list.
                       const Rect canvas = canvas_of(a);
                       const Rect bar = bar_rect(canvas);
                       const Env e = env(a);
                       const Zones z = zones(e, bar, canvas.top, canvas.bottom);
                       const double top = suggestions_top(bar, z, found.size()) +
                                          20.0 * static_cast<double>(zoom - found.begin());
                       click(raw, Vec2{(bar.left + bar.right) / 2, top + 10});
                   },
                   [](CadApp& a, RawInput&) {
                       // The command was started by its name (the zoom family
                       // itself answers that it is not there yet).
                       EXPECT_TRUE(has_line(a.session.history, "Command: ZOOM"));
                       EXPECT_EQ(a.cmdline.buffer, "");
                       EXPECT_TRUE(a.cmdline.submitted.empty()); // clicked, not typed
                   },
               });
}

TEST(CmdLineWindow, TabCompletesTheTypedName) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = make_app();
    drive(app, {
                   [](CadApp&, RawInput& raw) {
                       type(raw, "setv");
                       key(raw, Key::Tab);
                   },
                   [](CadApp& a, RawInput& raw) {
                       EXPECT_EQ(a.cmdline.buffer, "SETVAR");
                       key(raw, Key::Enter);
                   },
                   [](CadApp& a, RawInput&) {
                       ASSERT_TRUE(a.session.running.has_value());
                       EXPECT_EQ(a.session.running->name, "setvar");
                       EXPECT_EQ(a.cmdline.submitted, std::vector<std::string>{"SETVAR"});
                   },
               });
}

TEST(CmdLineWindow, EscapeCancelsTheRunningCommand) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = make_app();
    drive(app, {
                   [](CadApp&, RawInput& raw) {
                       type(raw, "setvar");
                       key(raw, Key::Enter);
                   },
                   [](CadApp& a, RawInput& raw) {
                       ASSERT_TRUE(a.session.running.has_value());
                       EXPECT_EQ(a.session.running->name, "setvar");
                       type(raw, "OSM");
                       key(raw, Key::Escape);
                   },
                   [](CadApp& a, RawInput&) {
                       EXPECT_FALSE(a.session.running.has_value());
                       EXPECT_EQ(a.session.history.back(), "*Cancel*");
                       EXPECT_EQ(a.cmdline.buffer, "");
                   },
               });
}

// The middle of the first keyword chip of the prompt line, laid out as the
// panel lays it out (proportional text of 12.5 points from x0 + 30).
Vec2 first_keyword_at(CadApp& a, Rect bar) {
    const auto width = [](const std::string& t) {
        return static_cast<double>(
            ImGui::GetFont()->CalcTextSizeA(12.5f, 1e9f, 0.0f, t.data(), t.data() + t.size()).x);
    };
    double x = bar.left + 30;
    for (const Piece& p : prompt_line(env(a))) {
        if (p.keyword) return Vec2{x + width(p.text) / 2, bar.top + 12};
        if (p.advance) x += width(p.text) + p.pad;
    }
    ADD_FAILURE() << "no keyword in the prompt";
    return Vec2{};
}

TEST(CmdLineWindow, AClickOnAKeywordChipGivesItToTheCommand) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = make_app();
    std::size_t before = 0;
    drive(app, {
                   [](CadApp&, RawInput& raw) {
                       type(raw, "setvar");
                       key(raw, Key::Enter);
                   },
                   [&](CadApp& a, RawInput& raw) {
                       ASSERT_TRUE(a.session.running.has_value());
                       before = a.session.history.size();
                       click(raw, first_keyword_at(a, bar_rect(canvas_of(a))));
                   },
                   [&](CadApp& a, RawInput&) {
                       // "?" lists the system variables and ends the command.
                       EXPECT_FALSE(a.session.running.has_value());
                       EXPECT_GT(a.session.history.size(), before + 10);
                   },
               });
}

TEST(CmdLineWindow, DraggingTheStripAndClickingTheToggle) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = make_app();
    app.session.history.clear();
    Vec2 press;
    drive(app, {
                   [&](CadApp& a, RawInput& raw) {
                       // No history: the strip lies on the bar's top edge.
                       const Rect bar = bar_rect(canvas_of(a));
                       press = Vec2{(bar.left + bar.right) / 2, bar.top};
                       raw.events.push_back(PointerMove{press});
                       raw.events.push_back(PointerButton{press, Button::Primary, true, {}});
                   },
                   [&](CadApp&, RawInput& raw) {
                       raw.events.push_back(PointerMove{Vec2{press.x, press.y - 20}});
                       raw.events.push_back(PointerMove{Vec2{press.x, press.y - 40}});
                   },
                   [&](CadApp& a, RawInput& raw) {
                       EXPECT_EQ(a.ui_state.historyLines, 6u); // 3 + 40 / 16, halves away from zero
                       EXPECT_TRUE(a.cmdline.resize_drag.has_value());
                       raw.events.push_back(
                           PointerButton{Vec2{press.x, press.y - 40}, Button::Primary, false, {}});
                   },
                   [](CadApp& a, RawInput& raw) {
                       EXPECT_FALSE(a.cmdline.resize_drag.has_value());
                       EXPECT_FALSE(a.cmdline.history_expanded);
                       const Rect bar = bar_rect(canvas_of(a));
                       click(raw, Vec2{bar.right - 14, (bar.top + bar.bottom) / 2});
                   },
                   [](CadApp& a, RawInput&) { EXPECT_TRUE(a.cmdline.history_expanded); },
               });
}

// A history line far wider than the window: its end shows on the overlay's
// last row, where it would otherwise run past the window's edge.
TEST(CmdLineWindow, ALongHistoryLineWrapsInsideTheOverlay) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = make_app();
    std::string line = "Kinds that did not convert:";
    for (int i = 0; i < 60; ++i) line += " Kind" + std::to_string(i);
    line += " LASTKIND";
    bool drawn_end = false;
    drive(app, {
                   [&](CadApp& a, RawInput&) { a.session.echo(line); },
                   [](CadApp&, RawInput&) {},
                   [&](CadApp&, RawInput&) { drawn_end = test::drawn("LASTKIND"); },
               });
    EXPECT_TRUE(drawn_end);
}

// In the Arabic interface an Arabic history line is laid from the right
// edge of the inline history, in the order it reads, and an untranslated
// one from the left. The frame that shows both is waited for: the fonts with
// the Arabic letters come with the language.
TEST(CmdLineWindow, InArabicAnArabicHistoryLineIsLaidFromTheRight) {
    if (!have_display()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(theme::found_font_files().arabic) << "no Arabic font in the system's font folders";
    struct BackToEnglish {
        ~BackToEnglish() { i18n::set_current("en"); }
    } back_to_english;
    i18n::set_current("ar");
    const std::string arabic(i18n::t("Select objects first, then choose a command"));
    const std::string command = "Command: LINE";
    CadApp app = make_app();
    app.ui_state.interfaceLanguage = i18n::Preference::Ar;
    app.session.echo(command);
    app.session.echo(arabic);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool laid = false;
    run_window(app, [&](CadApp& a, RawInput&) {
        if (laid) return true;
        const Rect bar = bar_rect(canvas_of(a));
        const std::optional<test::Span> from_left = test::drawn_at(command);
        const std::optional<test::Span> from_right =
            test::drawn_at(i18n::visual_for_toolkit(arabic));
        laid = from_left && from_right && std::abs(from_left->left - (bar.left + 8.0)) <= 1.0 &&
               std::abs(from_right->right - (bar.right - 8.0)) <= 1.0;
        return laid || std::chrono::steady_clock::now() > deadline;
    });
    EXPECT_TRUE(laid) << "waited 60 s for a frame with the command at the left edge of the "
                         "history and the Arabic line at its right edge";
}

} // namespace
} // namespace zendral_ui::cmdline
