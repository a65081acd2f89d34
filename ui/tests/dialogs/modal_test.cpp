// Modal windows over the running shell, the store callback, and the dialog
// host, on a real (virtual) display; skipped without one.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "../drawn_text.hpp"
#include "../window_rig.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/dialogs/dialog_host.hpp"
#include "zendral_ui/dialogs/file_browser.hpp"
#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui {
namespace {

using test::have_display;

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zd_modal_XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

KeyEvent key(Key k, bool pressed) {
    return KeyEvent{k, pressed, false, {}};
}

struct Outcome {
    std::optional<std::string> chosen;
    bool main_saw_close = false;
    int main_frames_after = 0;
};

// One browser run: the script reaches the modal from its fourth frame on,
// `later` from its twentieth.
struct Browse {
    FileBrowser browser;
    std::vector<InputEvent> script;
    SaveAttempt attempt = {};
    std::vector<InputEvent> later = {};
    // Called in each frame of the modal before its input is taken, with the
    // frame's number: for input placed on what the frame before drew.
    std::function<void(int frame, RawInput&)> each = {};
};

// One window that opens the browsers modally one after another from inside a
// window of the main context, as a menu item would: the first in its first
// frame, each next one in the main frame after the one before returned. A
// run that ends in a close request ends the window with it.
std::vector<Outcome> browse_each(std::vector<Browse> runs) {
    std::vector<Outcome> outs(runs.size());
    std::size_t opened = 0;
    bool returned = false; // the browser opened last
    const auto result = shell::run(ShellOptions{}, [&](const CreationContext&) {
        ShellApp app;
        app.logic = [&](Frame& f) {
            if (opened == 0) return;
            Outcome& out = outs[opened - 1];
            if (returned) ++out.main_frames_after;
            if (f.close_requested) out.main_saw_close = true;
            if (returned && opened == runs.size() && !f.close_requested) f.close = true;
            // The next browser opens in a frame of its own, whatever ended
            // the one before.
            f.request_repaint();
        };
        app.ui = [&](Frame&) {
            ImGui::Begin("zd_test_main");
            if (opened < runs.size() && (opened == 0 || returned)) {
                Browse& run = runs[opened];
                Outcome& out = outs[opened];
                ++opened;
                returned = false;
                int frame = 0;
                out.chosen = run_file_browser(run.browser, "Browse###zd_test_browser", run.attempt,
                                              [&](RawInput& raw) {
                                                  if (++frame == 4)
                                                      for (const InputEvent& e : run.script)
                                                          raw.events.push_back(e);
                                                  if (frame == 20)
                                                      for (const InputEvent& e : run.later)
                                                          raw.events.push_back(e);
                                                  if (run.each) run.each(frame, raw);
                                                  // A browser that never ends fails the test
                                                  // instead of hanging it.
                                                  if (frame > 80)
                                                      raw.events.push_back(CloseRequested{});
                                              });
                returned = true;
                // The main context is current again and its window still open.
                ImGui::TextUnformatted("after the modal");
            }
            ImGui::End();
        };
        return app;
    });
    EXPECT_TRUE(result) << result.error();
    EXPECT_EQ(opened, runs.size()) << "the window ended before every browser opened";
    return outs;
}

Outcome browse(FileBrowser browser, std::vector<InputEvent> script, const SaveAttempt& attempt = {},
               std::vector<InputEvent> later = {}) {
    std::vector<Browse> one;
    one.push_back({std::move(browser), std::move(script), attempt, std::move(later)});
    return browse_each(std::move(one)).front();
}

const std::vector<BrowserFilter> kDrawings = {{"Drawing (DXF)", {"dxf"}}, {"All files", {"*"}}};

TEST(Modal, TypingANameAndEnterGivesThePath) {
    if (!have_display()) GTEST_SKIP() << "no display";
    TempDir tmp;
    std::ofstream(tmp.path / "plan.dxf") << "0\nEOF\n";
    struct Case {
        BrowserMode mode;
        std::string preset;
        std::string typed;
        Key enter;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {BrowserMode::Save, "", "site", Key::Enter, "site.dxf"},
        {BrowserMode::Save, "Plan", "", Key::KeypadEnter, "Plan.dxf"},
        {BrowserMode::Open, "", "plan.dxf", Key::Enter, "plan.dxf"},
    };
    // The cases' browsers open one after another in one window.
    std::vector<Browse> runs;
    for (const Case& c : cases) {
        std::vector<InputEvent> script;
        if (!c.typed.empty()) script.push_back(TextInput{c.typed});
        script.push_back(key(c.enter, true));
        script.push_back(key(c.enter, false));
        runs.push_back({FileBrowser::open_at(tmp.path, c.mode, kDrawings, c.preset), script});
    }
    const std::vector<Outcome> outs = browse_each(std::move(runs));
    ASSERT_EQ(outs.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Outcome& out = outs[i];
        EXPECT_EQ(out.chosen, (tmp.path / c.expected).string()) << c.expected;
        EXPECT_FALSE(out.main_saw_close);
        EXPECT_GE(out.main_frames_after, 1); // the main loop went on afterwards
    }
}

// The middle of the control the frame before recorded under `label` with
// `role`, if it was drawn and shown.
std::optional<Vec2> middle_of(std::string_view label, std::string_view role) {
    for (const control::Widget& w : control::widgets())
        if (w.label == label && role == w.role && w.visible)
            return Vec2{w.rect[0] + w.rect[2] / 2.0, w.rect[1] + w.rect[3] / 2.0};
    return std::nullopt;
}

InputEvent button(Vec2 at, bool pressed, std::uint8_t clicks = 1) {
    PointerButton b{at, Button::Primary, pressed, {}};
    if (pressed) b.clicks = clicks;
    return b;
}

// Clicks on an entry of the list as soon as it is drawn, one event a frame:
// a single click, or a double click (its second press marked as such).
struct EntryClicks {
    std::string label;
    bool twice = true;
    std::vector<InputEvent> after = {}; // a frame after the clicks
    std::vector<InputEvent> then = {};  // two frames after those
    std::optional<Vec2> at = {};
    int step = 0;
    void operator()(int frame, RawInput& raw) {
        // The window is laid out and centred in its first frames.
        if (frame < 4) return;
        if (std::optional<Vec2> now = middle_of(label, "item")) at = now;
        if (!at) return;
        switch (step++) {
        case 0:
            raw.events.push_back(PointerMove{*at});
            break;
        case 1:
            raw.events.push_back(button(*at, true));
            break;
        case 2:
            raw.events.push_back(button(*at, false));
            break;
        case 3:
            if (twice) raw.events.push_back(button(*at, true, 2));
            break;
        case 4:
            if (twice) raw.events.push_back(button(*at, false));
            break;
        case 6:
            for (const InputEvent& e : after) raw.events.push_back(e);
            break;
        case 8:
            for (const InputEvent& e : then) raw.events.push_back(e);
            break;
        // Nothing confirmed: the run ends cancelled.
        case 9:
            raw.events.push_back(key(Key::Escape, true));
            break;
        case 10:
            raw.events.push_back(key(Key::Escape, false));
            break;
        // Where that Escape answered a question, another closes the browser.
        case 12:
            raw.events.push_back(key(Key::Escape, true));
            break;
        case 13:
            raw.events.push_back(key(Key::Escape, false));
            break;
        default:
            break;
        }
    }
};

TEST(Modal, ADoubleClickOnAFileOrEnterOnThePickedOneIsOpenOrSave) {
    if (!have_display()) GTEST_SKIP() << "no display";
    TempDir tmp;
    std::ofstream(tmp.path / "plan.dxf") << "0\nEOF\n";
    fs::create_directory(tmp.path / "sub");
    const std::string plan = (tmp.path / "plan.dxf").string();
    std::vector<std::string> tried;
    const SaveAttempt attempt = [&](const std::string& path) -> std::optional<std::string> {
        tried.push_back(path);
        return std::nullopt;
    };
    struct Case {
        BrowserMode mode;
        EntryClicks clicks;
        std::optional<std::string> expected;
    };
    const std::vector<InputEvent> enter = {key(Key::Enter, true), key(Key::Enter, false)};
    std::vector<Case> cases;
    cases.push_back({BrowserMode::Open, {"plan.dxf"}, plan});
    // Save tries the file as its button does, once Enter has answered that
    // it may replace it.
    cases.push_back({BrowserMode::Save, {"plan.dxf", true, enter}, plan});
    cases.push_back({BrowserMode::Open, {"plan.dxf", false, enter}, plan});
    cases.push_back({BrowserMode::Save, {"plan.dxf", false, enter, enter}, plan});
    // Escape on the question leaves the file alone and the browser open.
    cases.push_back({BrowserMode::Save, {"plan.dxf"}, std::nullopt});
    // A single click only picks; a double click on a folder opens it.
    cases.push_back({BrowserMode::Open, {"plan.dxf", false}, std::nullopt});
    cases.push_back({BrowserMode::Open, {"[sub]"}, std::nullopt});
    std::vector<Browse> runs;
    for (const Case& c : cases) {
        Browse run{FileBrowser::open_at(tmp.path, c.mode, kDrawings), {}};
        if (c.mode == BrowserMode::Save) run.attempt = attempt;
        run.each = c.clicks;
        runs.push_back(std::move(run));
    }
    const std::vector<Outcome> outs = browse_each(std::move(runs));
    ASSERT_EQ(outs.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(outs[i].chosen, cases[i].expected) << i << " " << cases[i].clicks.label;
    EXPECT_EQ(tried, (std::vector<std::string>{plan, plan}));
}

TEST(Modal, EscapeOnTheOpenTypeListClosesOnlyTheList) {
    if (!have_display()) GTEST_SKIP() << "no display";
    TempDir tmp;
    bool list_was_open = false;
    std::optional<Vec2> combo;
    int step = 0;
    Browse run{FileBrowser::open_at(tmp.path, BrowserMode::Save, kDrawings, "plan"), {}};
    // Click the type list open, Escape while it shows its rows, then Enter.
    run.each = [&](int frame, RawInput& raw) {
        if (frame < 4) return;
        if (!combo) {
            combo = middle_of("Drawing (DXF)", "combo");
            if (!combo) return;
        }
        switch (step++) {
        case 0:
            raw.events.push_back(PointerMove{*combo});
            break;
        case 1:
            raw.events.push_back(button(*combo, true));
            break;
        case 2:
            raw.events.push_back(button(*combo, false));
            break;
        case 5:
            list_was_open = middle_of("All files", "item").has_value();
            raw.events.push_back(key(Key::Escape, true));
            break;
        case 6:
            raw.events.push_back(key(Key::Escape, false));
            break;
        case 9:
            raw.events.push_back(key(Key::Enter, true));
            break;
        case 10:
            raw.events.push_back(key(Key::Enter, false));
            break;
        default:
            break;
        }
    };
    std::vector<Browse> one;
    one.push_back(std::move(run));
    const Outcome listed = browse_each(std::move(one)).front();
    EXPECT_TRUE(list_was_open);
    EXPECT_EQ(listed.chosen, (tmp.path / "plan.dxf").string());
}

TEST(Modal, TheBrowserIsDrawnInTheInterfaceLanguage) {
    if (!have_display()) GTEST_SKIP() << "no display";
    TempDir tmp;
    i18n::set_current("de");
    // The title, the buttons, the name field's hint and the type shown.
    const std::vector<std::string> german = {"Speichern", "Nach oben", "Abbrechen", "Dateiname",
                                             "Zeichnung (DXF)"};
    const std::vector<std::pair<std::string, std::string>> listed = {{"Speichern", "button"},
                                                                     {"Nach oben", "button"},
                                                                     {"Abbrechen", "button"},
                                                                     {"Dateiname", "field"},
                                                                     {"Zeichnung (DXF)", "combo"}};
    std::vector<std::string> missing;
    std::vector<std::string> unlisted;
    Browse run{FileBrowser::open_at(tmp.path, BrowserMode::Save, kDrawings), {}};
    run.each = [&](int frame, RawInput& raw) {
        if (frame == 8) {
            for (const std::string& text : german)
                if (!test::drawn(text)) missing.push_back(text);
            // The control channel lists them as drawn too.
            for (const auto& [text, role] : listed)
                if (!middle_of(text, role)) unlisted.push_back(text);
            raw.events.push_back(key(Key::Escape, true));
            raw.events.push_back(key(Key::Escape, false));
        }
    };
    run.browser.name.clear();
    std::vector<Browse> one;
    one.push_back(std::move(run));
    const Outcome out = browse_each(std::move(one)).front();
    i18n::set_current("en");
    EXPECT_EQ(out.chosen, std::nullopt);
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(unlisted, std::vector<std::string>{});
}

TEST(Modal, EscapeCancelsAndACloseRequestCancelsAndReachesTheMainLoop) {
    if (!have_display()) GTEST_SKIP() << "no display";
    TempDir tmp;
    const auto start = [&] {
        return FileBrowser::open_at(tmp.path, BrowserMode::Save, kDrawings, "kept");
    };

    // In one window: Escape in the first browser, a close request, which
    // ends the window, in the second.
    std::vector<Browse> runs;
    runs.push_back({start(), {key(Key::Escape, true), key(Key::Escape, false)}});
    runs.push_back({start(), {TextInput{"x"}, CloseRequested{}}});
    const std::vector<Outcome> outs = browse_each(std::move(runs));
    ASSERT_EQ(outs.size(), 2u);
    const Outcome& escaped = outs[0];
    EXPECT_EQ(escaped.chosen, std::nullopt);
    EXPECT_FALSE(escaped.main_saw_close);

    const Outcome& closed = outs[1];
    EXPECT_EQ(closed.chosen, std::nullopt);
    EXPECT_TRUE(closed.main_saw_close);
}

TEST(Modal, AFailedSaveKeepsTheDialogOpenShowingWhy) {
    if (!have_display()) GTEST_SKIP() << "no display";
    TempDir tmp;
    std::vector<std::string> tried;
    bool error_listed = false;
    const SaveAttempt attempt = [&](const std::string& path) -> std::optional<std::string> {
        tried.push_back(path);
        if (path.ends_with(".dwg")) return "no DWG writer; save as DXF instead";
        return std::nullopt;
    };
    // Enter on the DWG name fails and the dialog stays; the name typed next
    // replaces it (Ctrl+A selects the field) and saves.
    const std::vector<InputEvent> script = {key(Key::Enter, true), key(Key::Enter, false)};
    Modifiers ctrl;
    ctrl.ctrl = true;
    const std::vector<InputEvent> later = {KeyEvent{Key::A, true, false, ctrl},
                                           KeyEvent{Key::A, false, false, ctrl},
                                           ModifierState{},
                                           TextInput{"plate.dxf"},
                                           key(Key::Enter, true),
                                           key(Key::Enter, false)};
    FileBrowser browser = FileBrowser::open_at(tmp.path, BrowserMode::Save, kDrawings, "plate.dwg");
    browser.known = {"dwg"};
    const Outcome out = browse(
        std::move(browser), script,
        [&](const std::string& path) {
            auto answer = attempt(path);
            // Between the two tries the error was drawn and listed.
            if (tried.size() == 2)
                for (const control::Widget& w : control::widgets())
                    if (w.role == std::string_view("text") &&
                        w.label == "no DWG writer; save as DXF instead")
                        error_listed = true;
            return answer;
        },
        later);
    const std::vector<std::string> expected = {(tmp.path / "plate.dwg").string(),
                                               (tmp.path / "plate.dxf").string()};
    EXPECT_EQ(tried, expected);
    EXPECT_EQ(out.chosen, (tmp.path / "plate.dxf").string());
    EXPECT_TRUE(error_listed);
}

TEST(Modal, TheApplicationsModalHooksRunEveryFrameAndMayEndIt) {
    if (!have_display()) GTEST_SKIP() << "no display";
    int modal_frames = 0;
    int hook_calls = 0;
    bool shot_arrived = false;
    bool body_done = false;
    shell::ModalEnd end = shell::ModalEnd::Done;
    bool main_saw_close = false;
    bool opened = false;
    const auto result = shell::run(ShellOptions{}, [&](const CreationContext&) {
        ShellApp app;
        app.modal_input_hook = [&](RawInput&) { ++hook_calls; };
        app.modal_logic = [&](Frame& f) {
            ++modal_frames;
            for (const InputEvent& e : f.input.events)
                if (const auto* shot = std::get_if<Screenshot>(&e); shot && shot->id == 9)
                    shot_arrived = shot->width > 0 && shot->height > 0;
            if (modal_frames == 2) f.screenshots.push_back(9);
            f.request_repaint();
            // Quitting from a modal frame ends the modal as a close does.
            if (shot_arrived || modal_frames > 80) f.close = true;
        };
        app.logic = [&](Frame& f) {
            if (f.close_requested) main_saw_close = true;
        };
        app.ui = [&](Frame&) {
            if (opened) return;
            opened = true;
            end = shell::modal([&] {
                ImGui::Begin("zd_test_modal");
                ImGui::End();
                return body_done;
            });
        };
        return app;
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(shot_arrived);
    EXPECT_EQ(end, shell::ModalEnd::Closed);
    EXPECT_EQ(hook_calls, modal_frames);
    EXPECT_TRUE(main_saw_close);
}

TEST(Modal, OutsideAWindowNothingIsShown) {
    int frames = 0;
    EXPECT_EQ(shell::modal([&] { return ++frames > 0; }), shell::ModalEnd::NoWindow);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(run_file_browser(FileBrowser{}, "x"), std::nullopt);
}

TEST(ShellSave, CalledOnTheIntervalAndOnceAtExit) {
    if (!have_display()) GTEST_SKIP() << "no display";
    int saves = 0;
    int saves_while_open = 0;
    ShellOptions options;
    options.save_interval = 0.01;
    const auto result = shell::run(options, [&](const CreationContext&) {
        ShellApp app;
        app.save = [&] { ++saves; };
        app.logic = [&](Frame& f) {
            saves_while_open = saves;
            f.close = saves >= 2;
            f.request_repaint(0.02);
        };
        return app;
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(saves, saves_while_open + 1);

    // With the default interval only the exit stores.
    saves = 0;
    const auto once = shell::run(ShellOptions{}, [&](const CreationContext&) {
        ShellApp app;
        app.save = [&] { ++saves; };
        app.logic = [&](Frame& f) { f.close = true; };
        return app;
    });
    ASSERT_TRUE(once) << once.error();
    EXPECT_EQ(saves, 1);
}

TEST(DialogHost, ShowsANamedDialogUntilItsCloseButtonIsPressed) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    // A name the host knows: it forgets unknown ones at once.
    app.ui_state.dialog = "options";
    ShellApp inner = shell_app(app);
    int frame = 0;
    int clicked_at = 0;
    bool saw_close_button = false;
    std::vector<InputEvent> clicks;
    const auto result = shell::run(ShellOptions{}, [&](const CreationContext&) {
        ShellApp s = inner;
        s.raw_input_hook = [&](RawInput& raw) {
            inner.raw_input_hook(raw);
            for (InputEvent& e : clicks) raw.events.push_back(std::move(e));
            clicks.clear();
        };
        s.ui = [&](Frame& f) {
            inner.ui(f);
            ++frame;
            if (clicked_at == 0 && frame >= 3) {
                for (const control::Widget& w : control::widgets()) {
                    if (w.label != "Close") continue;
                    saw_close_button = true;
                    const Vec2 at{w.rect[0] + w.rect[2] / 2, w.rect[1] + w.rect[3] / 2};
                    clicks = {PointerMove{at}, PointerButton{at, Button::Primary, true, {}},
                              PointerButton{at, Button::Primary, false, {}}};
                    clicked_at = frame;
                }
            }
            if (!app.ui_state.dialog || frame > 60) f.close = true;
            f.request_repaint();
        };
        return s;
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(saw_close_button);
    EXPECT_EQ(app.ui_state.dialog, std::nullopt);
}

} // namespace
} // namespace zendral_ui
