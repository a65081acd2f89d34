// The chrome in a real (virtual) window: synthetic clicks on the controls
// the control channel lists go through the shell's ordered input and the
// toolkit, and the session, the interface state and the screenshots show
// the effect. Skipped without a display.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../window_rig.hpp"
#include "chrome/chrome.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/menus.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::chrome {
namespace {

using test::have_display;

using zendral_geom::Vec2;

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
// The toolbar and the menu bar stand above the drawing tabs.
constexpr float kTop = kToolbarHeight + menus::kMenuBarHeight;

// One step: input queued at its first frame, a check after its fourth (when
// split input has all arrived and been drawn).
struct Step {
    std::function<void(CadApp&, RawInput&)> inject;
    std::function<void(CadApp&, Frame&)> check;
};

// A step begins once the screenshots asked for before it came, each of a
// settled frame (`test::SettledShots`).
void drive(CadApp& app, std::vector<Step> steps, std::optional<Screenshot>* shot = nullptr,
           int width = kWidth) {
    std::size_t step = 0;
    int frame_in_step = 0;
    bool started = false; // the step's input was given
    test::SettledShots shots;
    ShellOptions options;
    options.width = width;
    options.height = kHeight;
    options.vsync = false;
    options.slow_frames_draw_later = false;
    const auto result = shell::run(options, [&](const CreationContext&) {
        ShellApp s = shell_app(app);
        s.raw_input_hook = [&](RawInput& raw) {
            raw.focused = true;
            app.raw_input_hook(raw);
            if (step < steps.size() && !started && !shots.busy()) {
                if (steps[step].inject) steps[step].inject(app, raw);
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
            if (started && !shots.busy() && ++frame_in_step == 4) {
                if (steps[step].check) steps[step].check(app, f);
                ++step;
                frame_in_step = 0;
                started = false;
            }
            shots.ask(f);
        };
        return s;
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(step, steps.size());
}

// The control of the last frame with that label (and role, when given).
std::optional<control::Widget> widget(std::string_view label, std::string_view role = {}) {
    for (const control::Widget& w : control::widgets())
        if (w.label == label && (role.empty() || role == w.role)) return w;
    return std::nullopt;
}

// The control with that label shown in the status bar; the palettes may have
// a row of the same name, scrolled out of sight or not.
std::optional<control::Widget> status_widget(std::string_view label) {
    const float top = static_cast<float>(kHeight - 26);
    for (const control::Widget& w : control::widgets())
        if (w.label == label && w.visible && w.rect[1] >= top &&
            w.rect[1] + w.rect[3] <= static_cast<float>(kHeight))
            return w;
    return std::nullopt;
}

Vec2 centre(const control::Widget& w) {
    return {w.rect[0] + w.rect[2] / 2.0, w.rect[1] + w.rect[3] / 2.0};
}

void click(RawInput& raw, Vec2 at) {
    raw.events.push_back(PointerMove{at});
    raw.events.push_back(PointerButton{at, Button::Primary, true, {}});
    raw.events.push_back(PointerButton{at, Button::Primary, false, {}});
}

// Clicks the control with that label; a failure when it was not drawn.
void click_on(RawInput& raw, std::string_view label, std::string_view role = {}) {
    const auto w = widget(label, role);
    ASSERT_TRUE(w) << "no control " << label;
    click(raw, centre(*w));
}

CadApp app_with(std::size_t drawings) {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    for (std::size_t i = 0; i < drawings; ++i) app.session.new_drawing(false);
    return app;
}

// The screenshot of the first frame the program draws.
std::optional<Screenshot> first_frame_shot(CadApp& app) {
    std::optional<Screenshot> shot;
    drive(app,
          {
              {nullptr, [](CadApp&, Frame& f) { f.screenshots.push_back(1); }},
              {nullptr, nullptr},
          },
          &shot);
    return shot;
}

TEST(ChromeWindow, ATabClickSwitchesDrawingsAndTheStartTabShowsTheStartPage) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with(2);
    ASSERT_EQ(app.session.current, 1u);
    const std::string first = app.session.docs[0].name;
    drive(app, {
                   {nullptr, nullptr}, // a first frame lists the controls
                   {[&](CadApp&, RawInput& raw) { click_on(raw, first, "tab"); },
                    [&](CadApp& a, Frame&) {
                        EXPECT_EQ(a.session.current, 0u);
                        EXPECT_FALSE(a.ui_state.startTab);
                        const auto tab = widget(first, "tab");
                        ASSERT_TRUE(tab);
                        EXPECT_EQ(tab->selected, true);
                        EXPECT_EQ(widget("Start", "tab")->selected, false);
                    }},
                   {[](CadApp&, RawInput& raw) { click_on(raw, "Start", "tab"); },
                    [&](CadApp& a, Frame&) {
                        EXPECT_TRUE(a.ui_state.startTab);
                        EXPECT_TRUE(widget("Open sample drawing"));
                        EXPECT_EQ(widget("Start", "tab")->selected, true);
                        EXPECT_EQ(widget(first, "tab")->selected, false);
                    }},
                   // Clicking the current drawing's own tab leaves the Start tab.
                   {[&](CadApp&, RawInput& raw) { click_on(raw, first, "tab"); },
                    [&](CadApp& a, Frame&) {
                        EXPECT_FALSE(a.ui_state.startTab);
                        EXPECT_EQ(a.session.current, 0u);
                        EXPECT_FALSE(widget("Open sample drawing"));
                    }},
               });
}

TEST(ChromeWindow, TheCloseButtonStartsClosingThatDrawing) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with(2);
    app.session.current = 0;
    // An unsaved change keeps the drawing in the close sequence, which asks.
    auto& doc = app.session.docs[0];
    doc.drawing = std::make_shared<const zendral_model::Drawing>(*doc.drawing);
    const std::uint64_t id = doc.id;
    const std::string name = doc.name;
    const std::string other = app.session.docs[1].name;
    drive(app, {
                   {nullptr,
                    [&](CadApp&, Frame&) {
                        // Only the selected tab shows its close button.
                        EXPECT_TRUE(widget("Close " + name));
                        EXPECT_FALSE(widget("Close " + other));
                        EXPECT_FALSE(widget("Close Start"));
                    }},
                   {[&](CadApp&, RawInput& raw) { click_on(raw, "Close " + name); },
                    [&](CadApp& a, Frame&) {
                        ASSERT_TRUE(a.closing);
                        EXPECT_EQ(a.closing->queue, std::deque<std::uint64_t>{id});
                        EXPECT_FALSE(a.closing->quit);
                        EXPECT_EQ(a.session.docs.size(), 2u);
                    }},
               });
}

TEST(ChromeWindow, TheStartPageStandsInWithoutADrawingAndItsNewActionMakesOne) {
    if (!have_display()) GTEST_SKIP() << "no display";
    // The units chosen here outlive the window; the test puts them back.
    struct Units {
        std::uint8_t before = zendral_engine::MEASUREINIT.load();
        ~Units() { zendral_engine::MEASUREINIT = before; }
    } units;
    zendral_engine::MEASUREINIT = 0;
    CadApp app = app_with(0);
    app.ui_state.startTab = false;
    const auto measurement = [](const CadApp& a, std::size_t i) {
        return a.session.docs[i].drawing->header.i64("MEASUREMENT", -1);
    };
    drive(
        app,
        {
            {nullptr,
             [](CadApp& a, Frame&) {
                 EXPECT_FALSE(a.canvas.shown);
                 // Only the new-drawing button and the Start tab, drawn selected.
                 EXPECT_EQ(widget("Start", "tab")->selected, true);
                 EXPECT_TRUE(widget("New Drawing"));
                 for (const char* label : {"Open...", "New", "New (metric)", "Open sample drawing"})
                     EXPECT_TRUE(widget(label, "button")) << label;
             }},
            {[](CadApp&, RawInput& raw) { click_on(raw, "New (metric)", "button"); },
             [&](CadApp& a, Frame&) {
                 ASSERT_EQ(a.session.docs.size(), 1u);
                 EXPECT_EQ(measurement(a, 0), 1);
                 EXPECT_TRUE(a.canvas.shown);
                 EXPECT_FALSE(widget("Open sample drawing"));
                 // The choice is the units of new drawings from now on.
                 EXPECT_EQ(zendral_engine::MEASUREINIT.load(), 1);
             }},
            // The tab strip's button makes a new drawing as Ctrl+N does.
            {[](CadApp&, RawInput& raw) { click_on(raw, "New Drawing"); },
             [&](CadApp& a, Frame&) {
                 ASSERT_EQ(a.session.docs.size(), 2u);
                 EXPECT_EQ(measurement(a, 1), 1);
             }},
            {[](CadApp&, RawInput& raw) { click_on(raw, "Start", "tab"); }, nullptr},
            {[](CadApp&, RawInput& raw) { click_on(raw, "New", "button"); },
             [&](CadApp& a, Frame&) {
                 ASSERT_EQ(a.session.docs.size(), 3u);
                 EXPECT_EQ(measurement(a, 2), 0);
                 EXPECT_FALSE(a.ui_state.startTab);
                 EXPECT_EQ(zendral_engine::MEASUREINIT.load(), 0);
             }},
            {[](CadApp&, RawInput& raw) { click_on(raw, "New Drawing"); },
             [&](CadApp& a, Frame&) {
                 ASSERT_EQ(a.session.docs.size(), 4u);
                 EXPECT_EQ(measurement(a, 3), 0);
             }},
        });
}

TEST(ChromeWindow, ARecentFileOnTheStartPageOpensThroughTheApplication) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with(0);
    const std::string path = "/plans/site/ground floor.dxf";
    app.ui_state.recentFiles = {path, "/plans/other.dxf"};
    // A reader that makes an empty drawing for the path.
    app.opening.reader = [](const std::string& p) {
        return opening::ReadResult(opening::Adopt([p](zendral_engine::Session& s) {
            const std::size_t i = s.open_drawing(zendral_model::Drawing::bare(), "read", p);
            return zendral_engine::EngineResult<zendral_engine::JsonValue>(
                zendral_engine::JsonValue(nlohmann::json{{"index", i}}));
        }));
    };
    drive(app, {
                   {nullptr, nullptr},
                   {[](CadApp&, RawInput& raw) { click_on(raw, "ground floor.dxf"); }, nullptr},
                   {nullptr, nullptr}, // the read finishes on its own thread
                   {nullptr,
                    [&](CadApp& a, Frame&) {
                        ASSERT_EQ(a.session.docs.size(), 1u);
                        EXPECT_EQ(a.session.docs[0].path, path);
                        EXPECT_EQ(a.ui_state.recentFiles.front(), path);
                        EXPECT_TRUE(a.canvas.shown);
                    }},
               });
}

TEST(ChromeWindow, TheStartPageSaysSoWhenNothingIsRecent) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with(0);
    app.ui_state.recentFiles.clear();
    const std::optional<Screenshot> shot = first_frame_shot(app);
    ASSERT_TRUE(shot);
    // The centred lines put text-coloured pixels around the middle of the
    // right-hand part of the page.
    const theme::Tokens t = theme::Tokens::get();
    const int cx = (336 + kWidth) / 2;
    const int cy = (26 + 40 + static_cast<int>(kToolbarHeight) + kHeight - 26) / 2;
    int lit = 0;
    for (int y = cy - 10; y <= cy + 10; ++y) {
        for (int x = cx - 120; x <= cx + 120; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * shot->width + x) * 4;
            if (std::abs(shot->rgba[i] - t.text.r) < 40 &&
                std::abs(shot->rgba[i + 1] - t.text.g) < 40 &&
                std::abs(shot->rgba[i + 2] - t.text.b) < 40)
                ++lit;
        }
    }
    EXPECT_GT(lit, 20);
}

using test::pixel;
using test::Rgb;

bool near(Rgb p, Color32 c) {
    return std::abs(p.r - c.r) <= 2 && std::abs(p.g - c.g) <= 2 && std::abs(p.b - c.b) <= 2;
}

TEST(ChromeWindow, HiddenBarsGiveTheirSpaceToTheCanvas) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with(1);
    std::optional<Screenshot> without;
    const theme::Tokens t = theme::Tokens::get();
    // The canvas is the middle panel of the docking area; the bars above and
    // below it give it their height, the panels beside it keep its width.
    float left = 0.0f;
    float right = 0.0f;
    drive(app,
          {
              {nullptr,
               [&](CadApp& a, Frame&) {
                   left = a.canvas.rect.min_x;
                   right = a.canvas.rect.max_x;
                   EXPECT_GT(right - left, 100.0f);
                   EXPECT_EQ(a.canvas.rect, (canvas::Rect{left, kTop + 26, right,
                                                          static_cast<float>(kHeight - 26)}));
                   EXPECT_TRUE(widget("Grid (F7)"));
                   EXPECT_TRUE(widget("Start", "tab"));
               }},
              {[&](CadApp& a, RawInput&) {
                   a.ui_state.showStatusBar = false;
                   a.ui_state.showFileTabs = false;
               },
               nullptr},
              {nullptr,
               [&](CadApp& a, Frame& f) {
                   EXPECT_EQ(a.canvas.rect, (canvas::Rect{left, kTop, right, kHeight}));
                   EXPECT_FALSE(widget("Grid (F7)"));
                   EXPECT_FALSE(widget("Start", "tab"));
                   f.screenshots.push_back(2);
               }},
              {nullptr, nullptr},
          },
          &without);
    ASSERT_TRUE(without);
    EXPECT_EQ(without->id, 2u);
    // The strip's corner away from its controls: the strip colour while it
    // is shown, the canvas once hidden.
    const int x = static_cast<int>(right) - 20;
    EXPECT_FALSE(near(pixel(*without, x, kTop + 13), t.strip_bg));
    EXPECT_FALSE(near(pixel(*without, x, kTop + 13), t.chrome_bg));
}

TEST(ChromeWindow, TheTabStripAndStatusBarArePaintedInTheirColours) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with(1);
    const std::optional<Screenshot> shot = first_frame_shot(app);
    ASSERT_TRUE(shot);
    const theme::Tokens t = theme::Tokens::get();
    EXPECT_TRUE(near(pixel(*shot, kWidth - 20, kTop + 13), t.strip_bg));
    // Between the left buttons and the layout tabs of the status bar.
    EXPECT_TRUE(near(pixel(*shot, 150, kHeight - 13), t.chrome_bg));
}

// The ink of a tab's title: pixels of the tab clearly apart from its
// background, the close button's side left out.
int title_ink(const Screenshot& shot, const control::Widget& tab) {
    const Rgb bg = pixel(shot, static_cast<int>(tab.rect[0]) + 3, static_cast<int>(tab.rect[1]) + 2);
    int lit = 0;
    for (int y = static_cast<int>(tab.rect[1]); y < static_cast<int>(tab.rect[1] + tab.rect[3]);
         ++y)
        for (int x = static_cast<int>(tab.rect[0]) + 2;
             x < static_cast<int>(tab.rect[0] + tab.rect[2]) - 26; ++x) {
            const Rgb p = pixel(shot, x, y);
            if (std::abs(p.r - bg.r) + std::abs(p.g - bg.g) + std::abs(p.b - bg.b) > 90) ++lit;
        }
    return lit;
}

TEST(ChromeWindow, ATabTitleInCyrillicAndChineseIsDrawnWithItsOwnGlyphs) {
    if (!have_display()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(theme::can_show("zh")) << "the CJK interface font is not installed";
    // One drawing's tab shows each title in turn, in one window: for each,
    // its ink in a screenshot and whether the interface font has a glyph of
    // its own for every character.
    const std::vector<std::string> titles = {"План 平面图", " ", "??????", "平面图平面图"};
    struct Shown {
        std::optional<control::Widget> tab;
        bool all_glyphs = false;
        int ink = -1;
    };
    std::vector<Shown> shown(titles.size());
    CadApp app = app_with(1);
    std::optional<Screenshot> shot;
    // A step begins only once the screenshot asked for before it came: the
    // title before has its picture by then.
    const auto take_ink = [&](std::size_t i) {
        ASSERT_TRUE(shot && shown[i].tab) << titles[i];
        shown[i].ink = title_ink(*shot, *shown[i].tab);
        shot.reset();
    };
    std::vector<Step> steps{{nullptr, nullptr}};
    for (std::size_t i = 0; i < titles.size(); ++i) {
        steps.push_back(
            {[&, i](CadApp& a, RawInput&) {
                 if (i > 0) take_ink(i - 1);
                 a.session.docs[0].name = titles[i];
             },
             [&, i](CadApp&, Frame& f) {
                 shown[i].tab = widget(titles[i], "tab");
                 shown[i].all_glyphs = true;
                 const ImFont* font = ImGui::GetFont();
                 const char* at = titles[i].c_str();
                 const char* end = at + titles[i].size();
                 while (at < end) {
                     unsigned int c = 0;
                     at += ImTextCharFromUtf8(&c, at, end);
                     if (font->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr)
                         shown[i].all_glyphs = false;
                 }
                 f.screenshots.push_back(i + 1);
             }});
    }
    steps.push_back({[&](CadApp&, RawInput&) { take_ink(titles.size() - 1); }, nullptr});
    drive(app, steps, &shot);

    EXPECT_GT(shown[0].ink, 0);
    EXPECT_TRUE(shown[0].all_glyphs);
    // A character without a glyph is drawn as "?": the Chinese title must
    // carry clearly more ink than the same number of question marks.
    const int blank = shown[1].ink;
    const int marks = shown[2].ink - blank;
    const int chinese = shown[3].ink - blank;
    EXPECT_TRUE(shown[3].all_glyphs);
    EXPECT_GT(marks, 0);
    EXPECT_GT(chinese, marks * 3 / 2) << "question marks " << marks << ", Chinese " << chinese;
}

bool osnap_on(const CadApp& a) {
    return (a.session.settings.osmode & 0x4000) == 0;
}

TEST(ChromeWindow, TheDraftingTogglesFlipTheirSettings) {
    if (!have_display()) GTEST_SKIP() << "no display";
    struct Case {
        const char* label;
        std::function<bool(const CadApp&)> state;
    };
    const std::vector<Case> cases = {
        {"Grid (F7)", [](const CadApp& a) { return a.session.settings.gridmode; }},
        {"Ortho Mode (F8)", [](const CadApp& a) { return a.session.settings.orthomode; }},
        {"Snap Mode (F9)", [](const CadApp& a) { return a.session.settings.snapmode; }},
        {"Polar Tracking (F10)", [](const CadApp& a) { return a.session.settings.polarmode; }},
        {"Object Snap (F3)", osnap_on},
        {"Dynamic Input (F12)", [](const CadApp& a) { return a.session.settings.dynmode; }},
    };
    CadApp app = app_with(1);
    std::vector<Step> steps{{nullptr, nullptr}}; // a first frame lists the controls
    for (const Case& c : cases) {
        auto before = std::make_shared<bool>();
        steps.push_back({[c, before](CadApp& a, RawInput& raw) {
                             *before = c.state(a);
                             const auto w = widget(c.label, "button");
                             ASSERT_TRUE(w) << c.label;
                             EXPECT_EQ(w->selected, *before) << c.label;
                             click(raw, centre(*w));
                         },
                         [c, before](CadApp& a, Frame&) {
                             EXPECT_NE(c.state(a), *before) << c.label;
                             EXPECT_EQ(widget(c.label, "button")->selected, c.state(a)) << c.label;
                         }});
    }
    drive(app, steps);
}

TEST(ChromeWindow, ALayoutTabSwitchesTheShownSpace) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with(1);
    drive(app, {
                   {nullptr, nullptr},
                   {[](CadApp&, RawInput& raw) { click_on(raw, "Layout1", "tab"); },
                    [](CadApp& a, Frame&) {
                        EXPECT_EQ(a.session.layout_space(), "Layout1");
                        EXPECT_EQ(widget("Layout1", "tab")->selected, true);
                        EXPECT_EQ(widget("Model", "tab")->selected, false);
                        // On a layout the model/paper switch stands where the
                        // annotation scale was.
                        EXPECT_TRUE(widget("PAPER"));
                        EXPECT_FALSE(status_widget("Annotation scale"));
                    }},
                   {[](CadApp&, RawInput& raw) { click_on(raw, "Model", "tab"); },
                    [](CadApp& a, Frame&) {
                        EXPECT_EQ(a.session.layout_space(), std::nullopt);
                        EXPECT_TRUE(status_widget("Annotation scale"));
                    }},
               });
}

// What the box asked of "setvar", through a stand-in row of the session.
nlohmann::json g_setvar_args;

zendral_engine::EngineResult<zendral_engine::JsonValue> record_setvar(zendral_engine::Session&,
                                                                      const nlohmann::json& args) {
    g_setvar_args = args;
    return zendral_engine::JsonValue(nlohmann::json::object());
}

TEST(ChromeWindow, TheAnnotationScaleBoxSetsTheChosenScale) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with(1);
    zendral_engine::CommandSpec setvar;
    setvar.name = "setvar";
    setvar.run = record_setvar;
    app.session.extra_commands = {setvar};
    g_setvar_args = nullptr;
    auto& doc = app.session.docs[0];
    auto d = std::make_shared<zendral_model::Drawing>(*doc.drawing);
    d->anno_scales = {zendral_model::AnnoScale::make("1:1", 1, 1),
                      zendral_model::AnnoScale::make("1:2", 1, 2),
                      zendral_model::AnnoScale::make("1:4", 1, 4)};
    d->header.set_str("CANNOSCALE", "1:1");
    doc.drawing = d;
    doc.saved = d;
    Vec2 second_entry;
    drive(app, {
                   {nullptr, nullptr},
                   {[](CadApp&, RawInput& raw) { click_on(raw, "Annotation scale"); },
                    [&](CadApp&, Frame&) {
                        // The popup lists the scales one per line.
                        ImGuiContext& g = *ImGui::GetCurrentContext();
                        ASSERT_EQ(g.OpenPopupStack.Size, 1);
                        const ImGuiWindow* popup = g.OpenPopupStack[0].Window;
                        ASSERT_NE(popup, nullptr);
                        // The scales stand in a scrolling child, evenly spaced.
                        ASSERT_EQ(popup->DC.ChildWindows.Size, 1);
                        const ImGuiWindow* list = popup->DC.ChildWindows[0];
                        const float gap = g.Style.ItemSpacing.y;
                        const float pitch = (list->ContentSize.y + gap) / 3.0f;
                        second_entry = {list->Pos.x + 40, list->Pos.y + pitch * 1.5f - gap / 2};
                    }},
                   {[&](CadApp&, RawInput& raw) { click(raw, second_entry); },
                    [](CadApp&, Frame&) {
                        EXPECT_EQ(g_setvar_args,
                                  (nlohmann::json{{"name", "CANNOSCALE"}, {"value", "1:2"}}));
                        EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 0);
                    }},
               });
}


// --- Main toolbar ---

// The names of the commands a stand-in row recorded when started.
std::vector<std::string> g_started;

template <const char* Name>
zendral_engine::EngineResult<zendral_engine::JsonValue> record_start(zendral_engine::Session&,
                                                                     const nlohmann::json&) {
    g_started.emplace_back(Name);
    return zendral_engine::JsonValue(nlohmann::json::object());
}

constexpr char kZoomExtents[] = "zoom.extents";
constexpr char kArea[] = "area";

// Stand-in rows for the commands the toolbar tests click.
void record_starts(CadApp& app) {
    zendral_engine::CommandSpec extents;
    extents.name = kZoomExtents;
    extents.run = record_start<kZoomExtents>;
    zendral_engine::CommandSpec area;
    area.name = kArea;
    area.run = record_start<kArea>;
    app.session.extra_commands = {extents, area};
    g_started.clear();
}

const ImGuiWindow* window_named(const char* name) {
    const ImGuiWindow* w = ImGui::FindWindowByName(name);
    return w != nullptr && w->WasActive ? w : nullptr;
}

TEST(ChromeWindow, TheToolbarStripStandsAboveTheMenuBarWhileShown) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with(1);
    ASSERT_TRUE(app.ui_state.showToolbar);
    drive(app, {
                   {nullptr,
                    [](CadApp& a, Frame&) {
                        const ImGuiWindow* strip = window_named("zd_title_toolbar");
                        ASSERT_NE(strip, nullptr);
                        EXPECT_EQ(strip->Pos.y, 0.0f);
                        EXPECT_EQ(strip->Size.y, kToolbarHeight);
                        EXPECT_EQ(strip->Size.x, static_cast<float>(kWidth));
                        const ImGuiWindow* menu = window_named("zd_menubar");
                        ASSERT_NE(menu, nullptr);
                        EXPECT_EQ(menu->Pos.y, kToolbarHeight);
                        EXPECT_EQ(a.canvas.rect.min_y, kTop + kTabStripHeight);
                        // All 25 buttons in a window this wide, centred in the strip.
                        const auto redo = widget("Redo (Ctrl+Shift+Z)", "button");
                        ASSERT_TRUE(redo);
                        EXPECT_EQ(redo->rect,
                                  (std::array<float, 4>{12 + 122 + 24 + 32, 4, 26, 26}));
                        EXPECT_TRUE(widget("New Drawing (Ctrl+N)", "button"));
                        EXPECT_TRUE(widget("Help", "button"));
                        EXPECT_FALSE(widget("More toolbar commands"));
                    }},
                   {[](CadApp& a, RawInput&) { a.ui_state.showToolbar = false; }, nullptr},
                   {nullptr,
                    [](CadApp& a, Frame&) {
                        EXPECT_EQ(window_named("zd_title_toolbar"), nullptr);
                        EXPECT_EQ(window_named("zd_menubar")->Pos.y, 0.0f);
                        EXPECT_EQ(a.canvas.rect.min_y, menus::kMenuBarHeight + kTabStripHeight);
                        EXPECT_FALSE(widget("Redo (Ctrl+Shift+Z)"));
                        EXPECT_FALSE(widget("Help", "button"));
                    }},
               });
}

TEST(ChromeWindow, ToolbarButtonsShowTheirIconsOnTheStripsColour) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with(1);
    const std::optional<Screenshot> shot = first_frame_shot(app);
    ASSERT_TRUE(shot);
    const theme::Tokens t = theme::Tokens::get();
    // Past the last group the strip is bare.
    EXPECT_TRUE(near(pixel(*shot, kWidth - 6, 17), t.chrome_bg));
    // The layers button (the third of group 6): its top sheet in accent,
    // the two below in ink, drawn into the button inset by 4.
    const int left = 12 + 122 + 24 + 58 + 24 + 122 + 24 + 122 + 24 + 90 + 24 + 2 * 32;
    int accent = 0;
    int ink = 0;
    for (int y = 4; y < 30; ++y) {
        for (int x = left; x < left + 26; ++x) {
            const Rgb p = pixel(*shot, x, y);
            const auto close = [&](Color32 c) {
                return std::abs(p.r - c.r) < 30 && std::abs(p.g - c.g) < 30 &&
                       std::abs(p.b - c.b) < 30;
            };
            if (close(t.icon_accent)) ++accent;
            if (close(t.icon_ink)) ++ink;
        }
    }
    EXPECT_GT(accent, 10);
    EXPECT_GT(ink, 20);
}

TEST(ChromeWindow, AToolbarClickStartsItsCommand) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with(1);
    record_starts(app);
    drive(app, {
                   {nullptr, nullptr},
                   {[](CadApp&, RawInput& raw) { click_on(raw, "Zoom Extents", "button"); },
                    [](CadApp&, Frame&) {
                        EXPECT_EQ(g_started, std::vector<std::string>{"zoom.extents"});
                    }},
               });
}

TEST(ChromeWindow, ANarrowWindowListsTheHiddenGroupsInTheDropDown) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with(1);
    record_starts(app);
    drive(
        app,
        {
            {nullptr,
             [](CadApp&, Frame&) {
                 // Groups 1 to 6 stand in the row, 7 and 8 behind the drop-down.
                 EXPECT_TRUE(widget("Blocks", "button"));
                 EXPECT_FALSE(widget("Measure Distance"));
                 EXPECT_FALSE(widget("Help", "button"));
                 const auto more = widget("More toolbar commands", "button");
                 ASSERT_TRUE(more);
                 const float after_group6 = 12 + 122 + 24 + 58 + 24 + 122 + 24 + 122 + 24 + 90 +
                                            24 + 122 + 24;
                 EXPECT_EQ(more->rect, (std::array<float, 4>{after_group6, 4, 30, 26}));
             }},
            {[](CadApp&, RawInput& raw) { click_on(raw, "More toolbar commands"); },
             [](CadApp&, Frame&) {
                 std::vector<std::string> entries;
                 for (const control::Widget& w : control::widgets())
                     for (const char* label : {"Measure Distance", "List", "Area", "Help"})
                         if (w.label == label && std::string_view(w.role) == "button")
                             entries.push_back(w.label);
                 EXPECT_EQ(entries,
                           (std::vector<std::string>{"Measure Distance", "List", "Area", "Help"}));
                 // Entries of one group follow each other; the groups are
                 // set apart by a separator.
                 const float list_y = widget("List")->rect[1];
                 const float area_y = widget("Area")->rect[1];
                 const float help_y = widget("Help")->rect[1];
                 EXPECT_GT(help_y - area_y, area_y - list_y);
             }},
            {[](CadApp&, RawInput& raw) { click_on(raw, "Area", "button"); },
             [](CadApp&, Frame&) {
                 EXPECT_EQ(g_started, std::vector<std::string>{"area"});
                 EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 0);
                 EXPECT_FALSE(widget("List"));
             }},
        },
        nullptr, 900);
}

} // namespace
} // namespace zendral_ui::chrome
