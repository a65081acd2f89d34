// What lasts over several frames on the dock surface: a tab dragged into
// another group, beside it or out into a window of its own, and how such a
// drag ends; floating windows held on screen, resized by their grip with the
// pointer and the arrow keys, moved by their grip, raised and stacked in the
// order the user left them; and the drags of two areas kept apart.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "dock_frames.hpp"
#include "loom_ui/docking_surface.hpp"

namespace docking_floating_test {
namespace {

using namespace loom_ui::docking;
using namespace loom_ui::docking::surface;
using docking_notation::number_text;
using docking_notation::parse;
using loom_ui::test::action_text;
using loom_ui::test::actions_text;
using loom_ui::test::DockFrames;
using loom_ui::test::Id;
using R = loom_ui::ScreenRect;
using Strings = std::vector<std::string>;

// Gives a rectangle as x, y, width, height, with each number in the notation's own format.
// Expected places that depend on a computed position can then be compared as text with what
// action_text yields.
std::string rect_text(float x, float y, float w, float h) {
    return number_text(x) + "," + number_text(y) + "," + number_text(w) + "," + number_text(h);
}

// Vertices on the foreground layer, counted at the end of each frame.
struct PreviewCount {
    // Holds the count of the latest frame, not a sum over frames, so a test has to read it before
    // it runs the next frame.
    int vertices = 0;
    void watch(DockFrames& f) {
        // The hook captures this object by address, so it must outlive the frames run while the
        // hook is set. It also takes the one `after` slot and replaces whatever was there.
        f.after = [this] { vertices = ImGui::GetForegroundDrawList()->VtxBuffer.Size; };
    }
};

// Presses on the panel's tab, drags past the toolkit's threshold to `to`
// and holds there for a frame; the actions of those frames.
Strings drag_tab(DockFrames& f, const Id& panel, ImVec2 to, std::string_view layout) {
    // The button is still down on return, so the drag stays open until the caller releases it or
    // something interrupts it. An empty result means that neither the press nor the drag acted
    // early.
    Strings got;
    f.frame(layout);
    // Looked up only after a frame of this very layout, so that the position belongs to it and not
    // to an earlier layout.
    const ImVec2 tab = DockFrames::centre_of(panel, "tab");
    for (const auto& a : f.press(tab, layout).actions) got.push_back(action_text(a));
    f.pointer = to;
    // The pointer jumps to the target in a single step. The first frame sees the jump, the second
    // sees it at rest there.
    for (int i = 0; i < 2; ++i)
        for (const auto& a : f.frame(layout).actions) got.push_back(action_text(a));
    return got;
}

// --- Tab drags ---

struct Release {
    // Printed with each failed check, since the cases share one loop.
    const char* what;
    const char* layout;
    Id panel;
    ImVec2 to;
    // Runs before the first frame, so permissions and blocked rectangles hold from the start of
    // the drag.
    std::function<void(DockFrames&)> set_up;
    // The expected actions, given where the press on the tab was.
    std::function<Strings(ImVec2 press)> want;
    // Whether something is drawn on the foreground layer while the tab is held over the target,
    // before the release.
    bool preview;
};

// Each case drags a tab to one point, checks that nothing is produced while the button is down,
// and then compares the release's actions with the expected ones. The dragged panel is also to be
// activated exactly when the release produces an action.
TEST(TabDrag, AReleaseMovesThePanelWhereItsTargetSaysOrFloatsIt) {
    auto none = [](DockFrames&) {};
    // The numbers follow from a host of 400 by 300 with a gap of 4: two halves of (400 - 4) / 2 =
    // 198 points, the right one starting at x = 202. So 215 is 13 points into the right group,
    // well within its left quarter of 49.5, while 300 is near its middle. The strip is 26 high,
    // which puts y = 13 halfway down it. A panel floated out of such a half keeps its size of 198
    // by 300.
    const std::vector<Release> cases = {
        {"outside every target: floated at the pointer less the grab offset",
         "H([a] | [b])",
         "a",
         {600, 250},
         none,
         [](ImVec2 p) { return Strings{"float a @" + rect_text(600 - p.x, 250 - p.y, 198, 300)}; },
         true},
        {"into the own group, alone there: nothing, though the float preview showed",
         "H([a] | [b])",
         "a",
         {100, 150},
         none,
         [](ImVec2) { return Strings{}; },
         true},
        {"inside its own floating window: floated",
         "[canvas] ; [a] @500,300,200,150",
         "a",
         {600, 400},
         none,
         [](ImVec2 p) {
             // The grab offset counts from the floating window's corner at 500,300, not from the
             // screen's. Were the press at 530,313, the offset would be 30,13 and the window would
             // land at 570,387 with its size of 200 by 150 kept.
             return Strings{"float a @" +
                            rect_text(600 - (p.x - 500), 400 - (p.y - 300), 200, 150)};
         },
         true},
        {"the left quarter of another group: beside it",
         "H([a] | [b])",
         "a",
         {215, 150},
         none,
         [](ImVec2) { return Strings{"move a left of b"}; },
         true},
        {"another group's strip: its last tab",
         "H([a] | [b])",
         "a",
         {390, 13},
         none,
         [](ImVec2) { return Strings{"move a tab of b"}; },
         true},
        {"the middle of a group that takes no tabs: floated",
         "H([a] | [canvas])",
         "a",
         {300, 150},
         none,
         [](ImVec2 p) { return Strings{"float a @" + rect_text(300 - p.x, 150 - p.y, 198, 300)}; },
         true},
        {"beside a group that takes no tabs",
         "H([a] | [canvas])",
         "a",
         {215, 150},
         none,
         [](ImVec2) { return Strings{"move a left of canvas"}; },
         true},
        {"not floatable, outside every target: nothing",
         "H([a] | [b])",
         "a",
         {600, 250},
         [](DockFrames& f) {
             // Turns off the second of the four permissions alone. The drop point is the first
             // case's, so the missing float and the missing preview come from this permission.
             f.perms["a"] = {true, false, true, true};
         },
         [](ImVec2) { return Strings{}; },
         false},
        {"over a blocked rectangle: nothing, and no preview before",
         "H([a] | [b])",
         "a",
         {600, 250},
         [](DockFrames& f) {
             // The rectangle is given by its corners, so it covers x from 500 to 800 over the full
             // height and holds the drop point 600,250. Without it this would be the first case
             // again, which floats.
             f.blocked = {R{500, 0, 800, 600}};
         },
         [](ImVec2) { return Strings{}; },
         false},
    };
    for (const Release& c : cases) {
        DockFrames f;
        // Smaller than the 800 by 600 screen, so that a point such as 600,250 lies on screen but
        // outside the dock.
        f.host = ImVec2(400, 300);
        c.set_up(f);
        PreviewCount preview;
        preview.watch(f);
        f.frame(c.layout);
        // The same centre that drag_tab finds and presses, as the layout does not change in
        // between. The expected float position needs it for the grab offset.
        const ImVec2 press = DockFrames::centre_of(c.panel, "tab");
        const Strings during = drag_tab(f, c.panel, c.to, c.layout);
        EXPECT_TRUE(during.empty()) << c.what;
        // Must come before the release, whose frame overwrites the count.
        EXPECT_EQ(preview.vertices > 0, c.preview) << c.what;
        const auto out = f.release(c.layout);
        EXPECT_EQ(actions_text(out), c.want(press)) << c.what;
        EXPECT_EQ(out.activated.has_value(), !c.want(press).empty()) << c.what;
        if (out.activated) {
            EXPECT_EQ(*out.activated, c.panel) << c.what;
        }
    }
}

// Tells a click from a drag that came home. The two ends are the same point in the last two cases,
// so the result has to depend on the path taken and not on the release position alone.
TEST(TabDrag, AReleaseNearThePressIsAClickOrNothing) {
    // Straight back: a click. Away past the drag threshold and back within
    // 2 points: the drag gives nothing, and a drag is no click.
    struct Case {
        // Offsets from the tab's centre, one frame for each, with the button held throughout.
        std::vector<ImVec2> path;
        Strings want;
    };
    const std::vector<Case> cases = {
        {{{0, 0}}, {"activate b"}},
        {{{1, 1}}, {"activate b"}},
        {{{40, 30}, {1, 1}}, {}},
    };
    for (const Case& c : cases) {
        DockFrames f;
        const char* layout = "H([a b] | [c])";
        f.frame(layout);
        const ImVec2 tab = DockFrames::centre_of("b", "tab");
        Strings got;
        // The press counts too: a tab that was activated on the press as well as on the release
        // would show up twice.
        for (const auto& a : f.press(tab, layout).actions) got.push_back(action_text(a));
        for (const ImVec2 step : c.path) {
            f.pointer = ImVec2(tab.x + step.x, tab.y + step.y);
            for (const auto& a : f.frame(layout).actions) got.push_back(action_text(a));
        }
        for (const auto& a : f.release(layout).actions) got.push_back(action_text(a));
        EXPECT_EQ(got, c.want);
    }
}

// Each case starts a drag that would float the panel at 600,250, interrupts it, and then lets go
// of the button over free screen. A drag that outlived its interruption would give itself away by
// a float action.
TEST(TabDrag, ADragEndsWithoutAnActionWhenInterrupted) {
    struct Case {
        const char* what;
        // Given the frames and the layout being dragged in, and returns with both ready for the
        // ordinary frames that follow.
        std::function<void(DockFrames&, std::string_view)> interrupt;
    };
    const std::vector<Case> cases = {
        {"Escape, which later readers do not see",
         [](DockFrames& f, std::string_view layout) {
             // Gathered with "or" over the frames of the tap, so one sighting in any of them is
             // enough to fail.
             bool seen_after = false;
             f.after = [&] {
                 seen_after = seen_after || ImGui::IsKeyPressed(DockFrames::kEscape, false);
             };
             f.tap(DockFrames::kEscape, layout);
             // The hook refers to a local of this lambda and must be gone before it returns,
             // because more frames follow.
             f.after = nullptr;
             EXPECT_FALSE(seen_after);
         }},
        {"the panel left the layout", [](DockFrames& f, std::string_view) { f.frame("[b]"); }},
        {"the layout became unusable",
         [](DockFrames& f, std::string_view) { EXPECT_TRUE(f.frame("[b b]").error.has_value()); }},
        {"an unusable style",
         [](DockFrames& f, std::string_view layout) {
             // Bad for one frame only. With the gap back at 4 the later frames draw normally,
             // which shows that the drag was ended and not merely paused.
             f.style.gap = -1.0f;
             f.frame(layout);
             f.style.gap = 4.0f;
         }},
        {"keyboard focus went away",
         [](DockFrames& f, std::string_view layout) {
             // Focus is cleared after the surface has been drawn, so the surface can first notice
             // it in the next frame. That is why a second frame runs, without the hook.
             f.after = [] { ImGui::FocusWindow(nullptr); };
             f.frame(layout);
             f.after = nullptr;
             f.frame(layout);
         }},
        {"the button went up in a frame without the surface",
         [](DockFrames& f, std::string_view) {
             // Both are set: the frame's own state for the frames that follow, and the toolkit's
             // input directly, because this frame is run by hand and draws no surface.
             f.down = false;
             ImGui::GetIO().MouseDown[0] = false;
             ImGui::NewFrame();
             ImGui::Render();
         }},
    };
    for (const Case& c : cases) {
        DockFrames f;
        f.host = ImVec2(400, 300);
        const char* layout = "H([a] | [b])";
        drag_tab(f, "a", {600, 250}, layout);
        c.interrupt(f, layout);
        // Still outside the host and 10 points further on, so a surviving drag would have both a
        // movement to follow and a place to float to.
        f.pointer = ImVec2(610, 260);
        const Strings after = actions_text(f.frame(layout));
        const Strings released = actions_text(f.release(layout));
        EXPECT_TRUE(after.empty()) << c.what;
        EXPECT_TRUE(released.empty()) << c.what;
    }
}

// --- Floating windows ---

TEST(FloatingWindow, IsDrawnOnScreenWithinItsLimitsWithoutChangingTheLayout) {
    // Layouts give x, y, width and height, while the expected body is given by its corners and
    // starts 26 below the window's top, under the tab strip. The window at -100,-50 is therefore
    // drawn at 0,0 and its body runs from 0,26 to 300,200. Limits bind the body and not the
    // window: a maximum height of 200 gives a window of 226, so the body ends at 226.
    struct Case {
        const char* what;
        const char* layout;
        std::map<Id, PanelLimits> limits;
        R body;
    };
    const std::vector<Case> cases = {
        {"partly off screen", "[canvas] ; [a] @-100,-50,300,200", {}, {0, 26, 300, 200}},
        {"larger than the screen", "[canvas] ; [a] @10,10,2000,900", {}, {0, 26, 800, 600}},
        {"below its limits",
         "[canvas] ; [a] @0,0,100,100",
         {{"a", {{400, 0}, {kMaxExtent, kMaxExtent}}}},
         {0, 26, 400, 100}},
        {"above its limits",
         "[canvas] ; [a] @0,0,500,500",
         {{"a", {{0, 0}, {300, 200}}}},
         {0, 26, 300, 226}},
    };
    for (const Case& c : cases) {
        DockFrames f;
        f.limits = c.limits;
        const auto out = f.frame(c.layout);
        // Fitting a window on screen is a matter of drawing alone. The stored rectangle stays as
        // it was, and no action asks to change it.
        EXPECT_TRUE(out.actions.empty()) << c.what;
        // Stops the test here if the body was not drawn, as the next line dereferences it.
        ASSERT_TRUE(f.content.body_of("a")) << c.what;
        const R got = *f.content.body_of("a");
        EXPECT_FLOAT_EQ(got.min_x, c.body.min_x) << c.what;
        EXPECT_FLOAT_EQ(got.min_y, c.body.min_y) << c.what;
        EXPECT_FLOAT_EQ(got.max_x, c.body.max_x) << c.what;
        EXPECT_FLOAT_EQ(got.max_y, c.body.max_y) << c.what;
    }
}

// The top left corner stays at 100,100 in every case and only the size follows the pointer. The
// strip's 26 points are added to the panel's limits: a minimum of 120 by 90 gives 120 by 116, a
// maximum of 320 by 210 gives 320 by 236. With no limits set the size still stops at 40 by 66
// below and at the screen's 800 by 600 above.
TEST(FloatingWindow, ItsResizeGripKeepsTheCornerAndStopsAtTheLimits) {
    struct Case {
        const char* what;
        std::map<Id, PanelLimits> limits;
        ImVec2 moved_by;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"larger", {}, {50, 20}, "place a @100,100,350,220"},
        {"down to the smallest window", {}, {-500, -500}, "place a @100,100,40,66"},
        {"down to the panel's minimum",
         {{"a", {{120, 90}, {kMaxExtent, kMaxExtent}}}},
         {-500, -500},
         "place a @100,100,120,116"},
        {"up to the panel's maximum",
         {{"a", {{0, 0}, {320, 210}}}},
         {500, 500},
         "place a @100,100,320,236"},
        {"up to the screen", {}, {900, 900}, "place a @100,100,800,600"},
    };
    // The grip takes the corner also where the body's widgets lie under it.
    for (const bool child_areas : {false, true})
        for (const Case& c : cases) {
            DockFrames f;
            f.limits = c.limits;
            f.content.child_areas = child_areas;
            const char* layout = "[canvas] ; [a b] @100,100,300,200";
            // The window's lower right corner is at 400,300, so this press lands 6 points inside
            // it, on the grip. The press alone must not resize.
            const Strings pressed = actions_text(f.press(ImVec2(394, 294), layout));
            EXPECT_TRUE(pressed.empty()) << c.what << child_areas;
            // Moved relative to the press and not to the corner: 50,20 turns 300 by 200 into 350
            // by 220, and the 6 points between press and corner do not enter the size.
            f.pointer = ImVec2(394 + c.moved_by.x, 294 + c.moved_by.y);
            EXPECT_EQ(actions_text(f.frame(layout)), Strings{c.want}) << c.what << child_areas;
            // No widget in the body took hold of the press, not even where one lies under the
            // grip.
            EXPECT_TRUE(f.content.held.empty()) << c.what << child_areas;
            f.release(layout);
        }
}

TEST(FloatingWindow, TheFocusedResizeGripTakesTheArrowKeys) {
    DockFrames f;
    const char* layout = "[canvas] ; [a b] @100,100,300,200";
    // A press and release without movement leaves the grip focused and the size unchanged, so the
    // keys below have something to act on.
    f.press(ImVec2(394, 294), layout);
    f.release(layout);
    struct Case {
        int key;
        std::string want;
    };
    // One key press changes one side by 8 points. The layout text never changes, so each case
    // counts from 300 by 200 again and not from the result of the case before.
    const std::vector<Case> cases = {
        {DockFrames::kRight, "place a @100,100,308,200"},
        {DockFrames::kLeft, "place a @100,100,292,200"},
        {DockFrames::kDown, "place a @100,100,300,208"},
        {DockFrames::kUp, "place a @100,100,300,192"},
    };
    for (const Case& c : cases) {
        bool seen_after = false;
        // Asked with key repeat on, after the surface has been drawn: a key the grip has used must
        // not reach whatever reads keys later in the frame.
        f.after = [&] { seen_after = seen_after || ImGui::IsKeyPressed(c.key, true); };
        EXPECT_EQ(actions_text(f.tap(c.key, layout)), Strings{c.want}) << c.key;
        EXPECT_FALSE(seen_after) << c.key;
        // The hook refers to variables of this loop pass, so it is taken off before they go.
        f.after = nullptr;
    }
}

// Frames over a layout that applies what the surface produced.
struct LiveLayout {
    // Borrowed, so the frames must outlive this object.
    DockFrames& f;
    Layout<Id> layout;
    // Grows over the frames until the test clears it.
    Strings seen;
    // Draws the layout as it stands and then applies the resulting actions in order, so their
    // effect is first drawn in the next frame. An action that cannot be applied under the panels'
    // permissions fails the test.
    DockOutput<Id> frame() {
        DockOutput<Id> out = f.frame(layout);
        for (const auto& a : out.actions) {
            seen.push_back(action_text(a));
            EXPECT_TRUE(layout.apply_with_permissions(
                a, [this](const Id& p) { return f.permissions_of(p); }));
        }
        return out;
    }
};

TEST(FloatingWindow, ItsMoveGripMovesItEveryFrameAndEscapeOrLostFocusPutItBack) {
    struct Case {
        const char* what;
        std::function<void(DockFrames&)> end;
        std::string last;
    };
    const std::vector<Case> cases = {
        {"Escape", [](DockFrames& f) { f.keys = {DockFrames::kEscape}; },
         "place a @100,100,300,200"},
        {"lost focus", [](DockFrames& f) { f.after = [] { ImGui::FocusWindow(nullptr); }; },
         "place a @100,100,300,200"},
    };
    for (const Case& c : cases) {
        DockFrames f;
        LiveLayout live{f, parse("[canvas] ; [a b] @100,100,300,200"), {}};
        // 6 points right of the window's corner and halfway down its 26-point strip, on the move
        // grip. A frame with the pointer resting here comes before the press.
        f.pointer = ImVec2(106, 113);
        live.frame();
        f.down = true;
        live.frame();
        for (int i = 1; i <= 3; ++i) {
            // The window is placed anew in every frame, while the pointer's distance from its
            // corner has to stay 6,13. At i = 2 the pointer is at 126,123 and the window at
            // 120,110; adding the whole movement to an already moved window would overshoot.
            f.pointer = ImVec2(106 + 10 * i, 113 + 5 * i);
            EXPECT_EQ(live.frame().moving, std::optional<Id>("a")) << c.what;
        }
        EXPECT_EQ(live.seen, (Strings{"place a @110,105,300,200", "place a @120,110,300,200",
                                      "place a @130,115,300,200"}))
            << c.what;
        // Keeps the three moves out of the last check, which is about what ending the move
        // produces.
        live.seen.clear();
        c.end(f);
        // Two frames, because focus is lost at the end of the first and can only be noticed in the
        // second.
        live.frame();
        live.frame();
        f.keys.clear();
        f.down = false;
        live.frame();
        // Exactly one action over all three frames: the window is put back once, and neither the
        // second frame nor the release adds another.
        EXPECT_EQ(live.seen, Strings{c.last}) << c.what;
    }
}

// The move has already been reported while the button was down, so the release brings no action of
// its own. It reports the window's panel together with the pointer's position, 156,163, and not
// the window's corner, 150,150.
TEST(FloatingWindow, ReleasingItsMoveGripReportsWhereTheWindowWasDropped) {
    DockFrames f;
    LiveLayout live{f, parse("[canvas] ; [a b] @100,100,300,200"), {}};
    f.pointer = ImVec2(106, 113);
    live.frame();
    f.down = true;
    live.frame();
    f.pointer = ImVec2(156, 163);
    live.frame();
    f.down = false;
    const auto out = live.frame();
    EXPECT_TRUE(out.actions.empty());
    ASSERT_TRUE(out.dropped_window.has_value());
    EXPECT_EQ(out.dropped_window->first, "a");
    EXPECT_DOUBLE_EQ(out.dropped_window->second.x, 156.0);
    EXPECT_DOUBLE_EQ(out.dropped_window->second.y, 163.0);
    EXPECT_FALSE(out.moving.has_value());
    EXPECT_EQ(live.seen, Strings{"place a @150,150,300,200"});
}

TEST(FloatingWindow, AWindowWithAPanelThatMayNotMoveStaysWhereItIs) {
    DockFrames f;
    // One panel that may not move is enough to hold the whole window, even though the other panel
    // in it could be dragged on its own.
    LiveLayout live{f, parse("[b] ; [a canvas] @100,100,300,200"), {}};
    f.pointer = ImVec2(106, 113);
    live.frame();
    f.down = true;
    live.frame();
    f.pointer = ImVec2(156, 163);
    EXPECT_FALSE(live.frame().moving.has_value());
    f.down = false;
    EXPECT_FALSE(live.frame().dropped_window.has_value());
    EXPECT_TRUE(live.seen.empty());
}

TEST(FloatingWindow, WindowsAreDrawnInTheOrderTheUserLastBroughtThemForward) {
    DockFrames f;
    // The three windows do not overlap, so a press hits one of them whatever their order is.
    const char* three =
        "[canvas] ; [a] @0,300,200,150 ; [b] @250,300,200,150 ; [c] @500,300,200,150";
    f.frame(three);
    EXPECT_EQ(f.content.order(), (std::vector<Id>{"canvas", "a", "b", "c"}));
    // Inside the body of b, which covers 250 to 450 across and 300 to 450 down: a press on the
    // content raises the window as well.
    f.press(ImVec2(350, 400), three);
    f.release(three);
    f.frame(three);
    EXPECT_EQ(f.content.order(), (std::vector<Id>{"canvas", "a", "c", "b"}));
    // A window new to the surface is drawn in front, although the layout lists d first. The others
    // keep the order c before b that the press gave them, not the order of the text.
    f.frame("[canvas] ; [d] @10,10,100,100 ; [a] @0,300,200,150 ; [b] @250,300,200,150 ; [c] "
            "@500,300,200,150");
    EXPECT_EQ(f.content.order(), (std::vector<Id>{"canvas", "a", "c", "b", "d"}));
}

TEST(FloatingWindow, RaisingAPanelBringsItsWindowForwardAndFocusesItsTab) {
    // The window of c overlaps that of a and comes later in the layout, so a starts out behind it.
    const char* layout = "H([b] | [canvas]) ; [a] @100,100,300,200 ; [c] @150,150,300,200";
    {
        DockFrames f;
        f.frame(layout);
        f.raise = "a";
        const auto out = f.frame(layout);
        EXPECT_EQ(out.activated, std::optional<Id>("a"));
        // The request is withdrawn after one frame, and the new order is read in the frame after
        // that. Being raised must therefore last without being asked for again.
        f.raise.reset();
        f.frame(layout);
        EXPECT_EQ(f.content.order(), (std::vector<Id>{"b", "canvas", "c", "a"}));
        // Compared with the id derived for a's tab in this area, which shows that keyboard focus
        // went to the tab and not merely to the window.
        EXPECT_EQ(ImGui::GetCurrentContext()->NavId,
                  surface::detail::derive(f.area_id, "tab", Id("a")));
    }
    {
        DockFrames f;
        f.frame(layout);
        // A docked panel has no window to bring forward: nothing is activated and the floating
        // windows keep their order.
        f.raise = "b";
        const auto out = f.frame(layout);
        EXPECT_FALSE(out.activated.has_value());
        f.frame(layout);
        EXPECT_EQ(f.content.order(), (std::vector<Id>{"b", "canvas", "a", "c"}));
    }
}

// --- Two areas ---

TEST(TabDrag, TwoAreasKeepTheirDragsApart) {
    struct Case {
        // The area whose drag is cancelled. The drag itself belongs to the left area in both
        // cases, so cancelling the right one must leave it alone.
        const char* cancelled;
        Strings want;
    };
    const std::vector<Case> cases = {
        // Held on screen, which the window fills from top to bottom.
        {"right", {"float a @" + rect_text(400, 0, 400, 600)}},
        {"left", {}},
    };
    for (const Case& c : cases) {
        DockFrames f;
        const std::uint32_t left = ImHashStr("left-docking");
        const std::uint32_t right = ImHashStr("right-docking");
        const Layout<Id> left_layout = parse("[a]");
        const Layout<Id> right_layout = parse("[b]");
        // Draws both areas in one toolkit frame, side by side in host windows of 400 by 600, and
        // returns the output of the left one alone.
        auto frame = [&] {
            ImGuiIO& io = ImGui::GetIO();
            io.MousePos = f.pointer;
            io.MouseDown[0] = f.down;
            ImGui::NewFrame();
            DockOutput<Id> out;
            const std::vector<std::pair<std::uint32_t, const Layout<Id>*>> areas = {
                {left, &left_layout}, {right, &right_layout}};
            float x = 0.0f;
            for (const auto& [id, layout] : areas) {
                ImGui::SetNextWindowPos(ImVec2(x, 0));
                ImGui::SetNextWindowSize(ImVec2(400, 600));
                // A window takes its padding when it begins, so the style is pushed before Begin
                // and popped right after it. Each area then fills its host to the edges.
                ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
                ImGui::Begin(id == left ? "left host" : "right host", nullptr,
                             ImGuiWindowFlags_NoDecoration |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus);
                ImGui::PopStyleVar();
                DockArea<Id> area{{}, id, std::nullopt};
                // The area object is made anew and used up in every frame, so a drag that lasts
                // over frames has to be kept elsewhere, under the area's id.
                auto got = std::move(area).show_with_limits(
                    *layout, f.style, [](const Id& p) { return p; },
                    [&](const Id& p) { return f.permissions_of(p); },
                    [](const Id&) { return PanelLimits{}; }, f.content);
                if (id == left) out = std::move(got);
                ImGui::End();
                x += 400.0f;
            }
            ImGui::Render();
            return out;
        };
        f.pointer = ImVec2(20, 13);
        frame();
        f.down = true;
        frame();
        // Over the right area, which must not take a panel from the left one. The window would go
        // to 520 - 20, 263 - 13 = 500,250, but at 400 by 600 on a screen of 800 by 600 it is held
        // at 400,0.
        f.pointer = ImVec2(520, 263);
        frame();
        frame();
        cancel_drag(ImGui::GetCurrentContext(),
                    std::string_view(c.cancelled) == "left" ? left : right);
        // The button is still down after the cancelling, and that must not start the drag again.
        frame();
        f.down = false;
        EXPECT_EQ(actions_text(frame()), c.want) << c.cancelled;
    }
}

} // namespace
} // namespace docking_floating_test
