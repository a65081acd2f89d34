// The view cube, the UCS icon and the viewport controls in a real (virtual)
// window: synthetic pointer input through the shell and the toolkit, with
// the view, the history, the interface state and the screenshot showing the
// effect. Skipped without a display.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../window_rig.hpp"
#include "canvas/viewcube.hpp"
#include "canvas/vpscale.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_model/entity/viewport.hpp"
#include "zendral_model/space.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::viewcube {
namespace {

using test::drive;
using test::have_display;
using test::Rgb;
using test::Step;

// The ring test compares the last history line with this whole string, so a change of wording in
// the widget must be made here too.
constexpr const char* kRingLine =
    "ViewCube: rotating the view needs a view twist, which the 2D plan view doesn't support yet.";

// The match is exact in all three channels, with no tolerance: 154,158,164 and 155,158,164 count
// as different colours.
bool same(Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Failure messages use this to show the colour that was actually found, for instance
// "184,188,194".
std::string text(Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The colour under a point given in screen points.
Rgb at(const Screenshot& s, Vec2 p) {
    // The window is taken to be 900 points wide, and one factor serves both axes. A screenshot
    // 1800 pixels wide gives 2, so point (300, 300) reads pixel (600, 600).
    const double px = s.width / 900.0;
    return test::pixel(s, static_cast<int>(p.x * px), static_cast<int>(p.y * px));
}

// The move comes before the button event, so the press finds the pointer already at `p`. Both go
// into the same frame's input.
void press(RawInput& raw, Vec2 p, Button b = Button::Primary) {
    raw.events.push_back(PointerMove{p});
    raw.events.push_back(PointerButton{p, b, true, {}});
}

// No move is sent here. A drag therefore needs its own move step before the release, as in the
// ring test.
void release(RawInput& raw, Vec2 p, Button b = Button::Primary) {
    raw.events.push_back(PointerButton{p, b, false, {}});
}

// Queues move, press and release together, so a step that calls this delivers the whole click in
// one frame.
void click(RawInput& raw, Vec2 p, Button b = Button::Primary) {
    press(raw, p, b);
    release(raw, p, b);
}

void move(RawInput& raw, Vec2 p) {
    raw.events.push_back(PointerMove{p});
}

// The layout is worked out from the canvas rectangle at each call. Steps call this when they run
// instead of keeping a point from before, so their points follow the canvas if its rectangle
// changes.
CubeGeometry cube(const CadApp& app) {
    return layout(app.canvas.rect);
}

// Turns the layout's own point type into a Vec2, so that the tests can add offsets from the centre
// to it.
Vec2 centre(const CadApp& app) {
    const CubeGeometry g = cube(app);
    return {g.centre.x, g.centre.y};
}

// Looks the document up by the current index each time, so no reference is kept from one step to
// the next. Changes go through `app.session.docs`, as this one is const.
const zendral_engine::DocState& doc(const CadApp& app) {
    return app.session.docs[app.session.current];
}

// A drawing whose only line lies far from the first view, so that a zoom to
// its extents moves the view there.
CadApp drawing_app() {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    // The line's extents run from (1000, 1000) to (2000, 1500), which puts their centre at (1500,
    // 1250). The zoom test expects those two numbers, so the line and the test must change
    // together.
    EXPECT_TRUE(app.session.add_entity(zendral_model::EntityKind{
        zendral_model::Line{{1000.0, 1000.0, 0.0}, {2000.0, 1500.0, 0.0}}}));
    return app;
}

// The face away from its "TOP" label.
Vec2 face_point(const CadApp& app) {
    // The offset lies inside the face, which reaches 22 points from the centre each way. With the
    // centre at (818, 102) this is (804, 117), in a face from (796, 80) to (840, 124).
    return centre(app) + Vec2{-14, 15};
}

// A screenshot asked for in one step's check is read in the check of the next step, so each colour
// takes two steps: one to place the pointer and ask, one to look.
TEST(ViewCubeWindow, TheFaceLightsUpUnderThePointer) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = drawing_app();
    std::optional<Screenshot> shot;
    drive(app,
          {
              {[](RawInput& raw) { move(raw, {300, 300}); },
               [](Frame& f) { f.screenshots.push_back(1); }},
              {nullptr,
               [&](Frame&) {
                   // An ASSERT inside a lambda leaves only that lambda. The steps after it still
                   // run, so each check guards its own use of the screenshot.
                   ASSERT_TRUE(shot);
                   const Rgb c = at(*shot, face_point(app));
                   EXPECT_TRUE(same(c, {154, 158, 164})) << text(c);
                   shot.reset();
               }},
              {[&](RawInput& raw) { move(raw, face_point(app)); },
               [](Frame& f) { f.screenshots.push_back(2); }},
              {nullptr,
               [&](Frame&) {
                   // The previous check emptied `shot`, so a value here can only be the second
                   // picture, taken with the pointer on the face.
                   ASSERT_TRUE(shot);
                   const Rgb c = at(*shot, face_point(app));
                   EXPECT_TRUE(same(c, {184, 188, 194})) << text(c);
               }},
          },
          &shot);
}

TEST(ViewCubeWindow, TheFaceAndTheHomeButtonZoomToTheExtents) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = drawing_app();
    zendral_engine::View first;
    // Shared by both clicks. It captures by reference, so it sees the `first` that the opening
    // step fills in, and it ends by restoring that view so that the second click has to zoom by
    // itself.
    const auto at_extents = [&] {
        const zendral_engine::View v = doc(app).view();
        // The middle of the line's x range, (1000 + 2000) / 2, within one drawing unit.
        EXPECT_NEAR(v.center.x, 1500.0, 1.0);
        // The extents' centre stands in the middle of what the command line
        // leaves free: the view's centre lies half the overlay below it.
        const double per_pixel = v.height / app.session.canvas_size.y;
        // With an overlay 40 high and 2 drawing units per pixel, the view's centre is expected at
        // 1250 - 20 * 2 = 1210.
        EXPECT_NEAR(v.center.y, 1250.0 - app.session.canvas_bottom_overlay / 2.0 * per_pixel, 1.0);
        EXPECT_TRUE(doc(app).selection.empty());
        EXPECT_FALSE(app.session.window_corner); // the canvas took no click
        // Back to the first view for the next click.
        EXPECT_TRUE(app.session.docs[app.session.current].set_view(first));
    };
    // The home click lands 47 left of and 47 above the centre. That is 66.5 away, within the
    // ring's band of 48 to 68, but also inside the home square, whose inner corner is at 46. It
    // must zoom like the face.
    drive(app, {
                   {[](RawInput& raw) { move(raw, {300, 300}); },
                    [&](Frame&) {
                        first = doc(app).view();
                        // Makes sure the starting view is well away from the extents; otherwise
                        // the later checks could pass without any zoom.
                        EXPECT_GT(std::abs(first.center.x - 1500.0), 100.0);
                    }},
                   {[&](RawInput& raw) { move(raw, face_point(app)); }, nullptr},
                   {[&](RawInput& raw) { click(raw, face_point(app)); },
                    [&](Frame&) { at_extents(); }},
                   // The home button's inner corner lies in the ring's band.
                   {[&](RawInput& raw) { move(raw, centre(app) + Vec2{-47, -47}); }, nullptr},
                   {[&](RawInput& raw) { click(raw, centre(app) + Vec2{-47, -47}); },
                    [&](Frame&) { at_extents(); }},
               });
}

TEST(ViewCubeWindow, TheRingExplainsAndTheGapBetweenDoesNothing) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = drawing_app();
    // The history's length before the first click. The checks count from it, so lines written
    // while the app was set up don't matter.
    std::size_t lines = 0;
    zendral_engine::View first;
    // 58 is the ring's radius, the middle of its band from 48 to 68.
    const auto ring = [&] { return centre(app) + Vec2{58, 0}; };
    // 40 below the centre is past the face's edge at 22 and short of the ring's inner edge at 48.
    const auto gap = [&] { return centre(app) + Vec2{0, 40}; };
    drive(app,
          {
              {[&](RawInput& raw) { move(raw, {300, 300}); },
               [&](Frame&) {
                   lines = app.session.history.size();
                   first = doc(app).view();
               }},
              {[&](RawInput& raw) { move(raw, ring()); }, nullptr},
              {[&](RawInput& raw) { click(raw, ring()); },
               [&](Frame&) {
                   // Checked with ASSERT so that a missing line stops this check before the last
                   // line is compared.
                   ASSERT_EQ(app.session.history.size(), lines + 1);
                   EXPECT_EQ(app.session.history.back(), kRingLine);
                   EXPECT_EQ(doc(app).view(), first);
               }},
              // A drag from the ring says it once, and its release is no click.
              {[&](RawInput& raw) { press(raw, ring()); }, nullptr},
              {[&](RawInput& raw) { move(raw, ring() + Vec2{0, 30}); }, nullptr},
              {[&](RawInput& raw) { release(raw, ring() + Vec2{0, 30}); },
               [&](Frame&) {
                   // One line from the click and one from the drag. A third would mean that the
                   // drag wrote its line twice or that its release counted as a click.
                   ASSERT_EQ(app.session.history.size(), lines + 2);
                   EXPECT_EQ(app.session.history.back(), kRingLine);
               }},
              // Between the face and the ring: nothing, and the canvas under
              // the cube's widget takes no click either.
              {[&](RawInput& raw) { move(raw, gap()); }, nullptr},
              {[&](RawInput& raw) { click(raw, gap()); },
               [&](Frame&) {
                   // The count is still that of the click and the drag, so the gap wrote nothing.
                   EXPECT_EQ(app.session.history.size(), lines + 2);
                   EXPECT_EQ(doc(app).view(), first);
                   EXPECT_FALSE(app.session.window_corner);
               }},
          });
}

// The popup opened last, and the point of its `row`-th of `rows` evenly
// spaced items.
Vec2 popup_row(int row, int rows) {
    // Reads the toolkit's internal popup stack, so it belongs in a step's check, after the frame
    // that opened the popup.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    EXPECT_GE(g.OpenPopupStack.Size, 1);
    // ASSERT needs a function returning void, so the failed expectation is followed by a plain
    // return. The caller then gets the point (0, 0).
    if (g.OpenPopupStack.Size < 1) return {};
    // A popup that was asked for but never begun has no window yet, hence the null check below.
    const ImGuiWindow* w = g.OpenPopupStack.back().Window;
    EXPECT_NE(w, nullptr);
    if (w == nullptr) return {};
    const float gap = g.Style.ItemSpacing.y;
    // The content holds one gap fewer than it has rows, so adding one gap makes the division
    // exact. Two rows 20 high with a gap of 4 give 44, and (44 + 4) / 2 = 24.
    const float pitch = (w->ContentSize.y + gap) / static_cast<float>(rows);
    // Half a pitch past a row's start includes half of its gap, which is taken off again. With a
    // pitch of 24 and a gap of 4, row 1 is centred at 24 * 1.5 - 2 = 34, the same as 24 + 10. Rows
    // count from 0.
    return {w->Pos.x + 30, w->Pos.y + w->WindowPadding.y + pitch * (row + 0.5f) - gap / 2};
}

TEST(ViewCubeWindow, HideViewCubeFromItsMenuHidesItForGood) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = drawing_app();
    std::optional<Screenshot> shot;
    // Filled by the check of one step and read by the input of the next, so it has to live outside
    // the steps.
    Vec2 hide;
    drive(app,
          {
              {[&](RawInput& raw) { move(raw, {300, 300}); }, nullptr},
              {[&](RawInput& raw) { move(raw, face_point(app)); }, nullptr},
              {[&](RawInput& raw) { click(raw, face_point(app), Button::Secondary); },
               [&](Frame&) {
                   // The second of the menu's two rows.
                   hide = popup_row(1, 2);
                   // The canvas's own menu did not open.
                   EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 1);
               }},
              {[&](RawInput& raw) { click(raw, hide); },
               [&](Frame& f) {
                   EXPECT_FALSE(app.ui_state.showViewcube);
                   EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 0);
                   f.screenshots.push_back(1);
               }},
              {[&](RawInput& raw) { move(raw, {300, 300}); },
               [&](Frame&) {
                   ASSERT_TRUE(shot);
                   // The pointer has left the cube, but both the plain and the lit face colour are
                   // ruled out, so a face stuck in either state fails.
                   const Rgb c = at(*shot, face_point(app));
                   EXPECT_FALSE(same(c, {154, 158, 164}) || same(c, {184, 188, 194})) << text(c);
                   // A second hide leaves it hidden.
                   (void)app.run("ui.toggle.viewcube", nlohmann::json{{"on", false}});
                   // The command is given the value to set. If it merely flipped the flag, the
                   // hidden cube would be shown again here.
                   EXPECT_FALSE(app.ui_state.showViewcube);
               }},
          },
          &shot);
}

TEST(ViewCubeWindow, APaperLayoutShowsTheUcsIconButNoCube) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = drawing_app();
    // Set on the document before the first frame, so that every frame of this test shows the
    // sheet.
    app.session.docs[app.session.current].layout = "Layout1";
    std::optional<Screenshot> with_icon;
    std::optional<Screenshot> shot;
    // Some pixel along the X axis changes when the icon goes.
    const auto axis_differs = [&](const Screenshot& a, const Screenshot& b) {
        const Vec2 o = ucs_origin(app.canvas.rect);
        // Looks at three rows, one point above and below the axis as well as on it, from 20 to 40
        // points right of the origin. An axis drawn slightly off the exact row is still found.
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = 20; dx <= 40; ++dx) {
                if (!same(at(a, o + Vec2{double(dx), dy + 0.0}), at(b, o + Vec2{double(dx), dy + 0.0})))
                    return true;
            }
        }
        return false;
    };
    drive(app,
          {
              {[](RawInput& raw) { move(raw, {300, 300}); },
               [](Frame& f) { f.screenshots.push_back(1); }},
              {nullptr,
               [&](Frame&) {
                   ASSERT_TRUE(shot);
                   const Rgb c = at(*shot, face_point(app));
                   // Only the plain colour needs ruling out, as the pointer rests far from the
                   // cube.
                   EXPECT_FALSE(same(c, {154, 158, 164})) << text(c);
                   // Moving from an optional leaves it holding a value, so it is also reset.
                   // Without that, the next check for a screenshot would pass even if no new one
                   // had come.
                   with_icon = std::move(shot);
                   shot.reset();
                   // Changed after the first picture was taken. The next step's frame is drawn
                   // without the icon, and the second picture is asked for there.
                   app.ui_state.showUcsIcon = false;
               }},
              {nullptr, [](Frame& f) { f.screenshots.push_back(2); }},
              {nullptr,
               [&](Frame&) {
                   ASSERT_TRUE(shot && with_icon);
                   // The pointer and the drawing stay the same between the two pictures. A
                   // difference along the axis therefore shows both that the sheet had an icon and
                   // that the flag removes it.
                   EXPECT_TRUE(axis_differs(*with_icon, *shot));
               }},
          },
          &shot);
}

TEST(ViewCubeWindow, TheUcsMenuHidesTheIcon) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = drawing_app();
    Vec2 hide;
    // A point on the icon's X axis, 40 points from its origin. The primary button opens the menu
    // there.
    const auto x_axis = [&] { return ucs_origin(app.canvas.rect) + Vec2{40, 0}; };
    drive(app, {
                   {[](RawInput& raw) { move(raw, {300, 300}); }, nullptr},
                   {[&](RawInput& raw) { move(raw, x_axis()); }, nullptr},
                   {[&](RawInput& raw) { click(raw, x_axis()); },
                    [&](Frame&) {
                        ImGuiContext& g = *ImGui::GetCurrentContext();
                        ASSERT_EQ(g.OpenPopupStack.Size, 1);
                        // The last row is found from the window's bottom edge upwards: past the
                        // padding, then half a line of text. The number of rows above it doesn't
                        // matter.
                        const ImGuiWindow* w = g.OpenPopupStack.back().Window;
                        ASSERT_NE(w, nullptr);
                        // "Hide UCS Icon" is the last row.
                        hide = {w->Pos.x + 30, w->Pos.y + w->Size.y - w->WindowPadding.y -
                                                   ImGui::GetFontSize() / 2 - 1};
                        EXPECT_FALSE(app.session.window_corner);
                    }},
                   {[&](RawInput& raw) { click(raw, hide); },
                    [&](Frame&) {
                        EXPECT_FALSE(app.ui_state.showUcsIcon);
                        // Hiding the icon must leave the cube's own flag alone.
                        EXPECT_TRUE(app.ui_state.showViewcube);
                    }},
               });
}

// --- The viewport controls of the status bar ---

// What the controls asked of "viewport.set", through a stand-in row.
nlohmann::json g_viewport_args;

// Keeps the arguments and reports success with an empty object. It leaves the session untouched,
// so after a click the drawing still has its old lock and scale.
zendral_engine::EngineResult<zendral_engine::JsonValue> record_viewport(
    zendral_engine::Session&, const nlohmann::json& args) {
    g_viewport_args = args;
    return zendral_engine::JsonValue(nlohmann::json::object());
}

// Layout1 shown, worked through its one model viewport at 1:50.
CadApp layout_app(bool locked, zendral_model::Handle& vp_handle) {
    // The viewport's handle goes back through `vp_handle`, as the tests need it to build the
    // arguments they expect.
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(true);
    zendral_engine::DocState& d = app.session.docs[app.session.current];
    // The document's drawing is not edited in place: a copy is changed and then put in its stead.
    // Other holders of the old pointer keep the drawing they had.
    auto drawing = std::make_shared<zendral_model::Drawing>(*d.drawing);
    zendral_model::Viewport vp;
    // Id 1 is the layout's own paper view, which is never a target for the controls.
    vp.id = 2;
    vp.center = {150, 100, 0};
    vp.width = 200;
    vp.height = 100;
    // The scale is height over view height: 100 / 5000 = 0.02, or 1:50.
    vp.viewHeight = 5000;
    vp.locked = locked;
    vp_handle = drawing->add(zendral_model::Space::paper("Layout1"), {},
                             zendral_model::EntityKind{vp})
                    .value();
    d.drawing = drawing;
    // Both pointers share one drawing, so the added viewport is part of the saved state too.
    d.saved = drawing;
    d.layout = "Layout1";
    // Makes the viewport the controls' target without any selection.
    d.active_viewport = vp_handle;
    return app;
}

// Finds the first control whose label matches exactly, or nothing. The padlock's label changes
// with the lock, so a search must use the label of the current state.
std::optional<control::Widget> control_named(std::string_view label) {
    for (const control::Widget& w : control::widgets())
        if (w.label == label) return w;
    return std::nullopt;
}

void click_control(RawInput& raw, std::string_view label) {
    const auto w = control_named(label);
    ASSERT_TRUE(w) << "no control " << label;
    // The rectangle is read as x, y, width and height: {100, 580, 20, 16} is clicked at (110,
    // 588).
    click(raw, {w->rect[0] + w->rect[2] / 2.0, w->rect[1] + w->rect[3] / 2.0});
}

zendral_engine::EngineResult<zendral_engine::JsonValue> refuse_viewport(
    zendral_engine::Session&, const nlohmann::json& args) {
    g_viewport_args = args;
    return zendral_base::fail(zendral_engine::EngineError::message("The viewport cannot change."));
}

void use_stand_in(CadApp& app) {
    zendral_engine::CommandSpec row;
    row.name = "viewport.set";
    row.run = record_viewport;
    // Replaces the whole list of extra commands. The tests depend on this row being the one that
    // answers to the name "viewport.set".
    app.session.extra_commands = {row};
    // The variable is shared by all the tests here, so an earlier test's arguments must go. Null
    // stands for "nothing sent".
    g_viewport_args = nullptr;
}

// Locks viewport `h` in the drawing itself, as a command other than the
// stand-in would, and forgets what the stand-in last received.
void lock_in_drawing(CadApp& app, zendral_model::Handle h) {
    auto& d = app.session.docs[app.session.current];
    auto drawing = std::make_shared<zendral_model::Drawing>(*d.drawing);
    ASSERT_TRUE(drawing->modify_entity(h, [](zendral_model::Entity& e) {
        // The pointer is used without a check, so `h` must be the handle of a viewport.
        e.kind.get<zendral_model::Viewport>()->locked = true;
    }));
    // Only the current drawing is replaced; the saved one stays unlocked.
    d.drawing = drawing;
    g_viewport_args = nullptr;
}

TEST(VpScaleWindow, ThePadlockSendsTheOppositeLock) {
    if (!have_display()) GTEST_SKIP() << "no display";
    zendral_model::Handle h;
    CadApp app = layout_app(false, h);
    use_stand_in(app);
    // The stand-in changes nothing: the viewport is locked in the drawing
    // between the two clicks, in the same window.
    std::vector<Step> steps;
    // Builds four steps, a blank frame and a click for each state. They run only in `drive`, after
    // the loop has ended, so `label` and `locked` are captured by value.
    for (const bool locked : {false, true}) {
        // A first frame lists the controls, and after the lock a frame lists
        // the padlock's new label.
        steps.push_back({nullptr, nullptr});
        const char* label = locked ? "Unlock viewport" : "Lock viewport";
        steps.push_back({[&, label](RawInput& raw) { click_control(raw, label); },
                         [&, locked](Frame&) {
                             SCOPED_TRACE(locked ? "locked" : "unlocked");
                             // The padlock of an unlocked viewport must send true, and that of a
                             // locked one false. If nothing was sent, the text is "null" and the
                             // comparison fails.
                             EXPECT_EQ(g_viewport_args.dump(), vpscale::lock_args(h, !locked).dump());
                             // The streamed text is evaluated only when the expectation fails, and
                             // then a status exists to read from.
                             EXPECT_FALSE(app.status) << app.status->text;
                             if (!locked) lock_in_drawing(app, h);
                         }});
    }
    drive(app, steps);
}

TEST(VpScaleWindow, AFailedChangeShowsInTheStatusLine) {
    if (!have_display()) GTEST_SKIP() << "no display";
    zendral_model::Handle h;
    CadApp app = layout_app(false, h);
    zendral_engine::CommandSpec row;
    row.name = "viewport.set";
    row.run = refuse_viewport;
    app.session.extra_commands = {row};
    drive(app, {
                   {nullptr, nullptr},
                   {[&](RawInput& raw) { click_control(raw, "Lock viewport"); },
                    [&](Frame&) {
                        ASSERT_TRUE(app.status);
                        EXPECT_EQ(app.status->text, "The viewport cannot change.");
                        // The drawing is as it was.
                        ASSERT_TRUE(vpscale::target(app));
                        // The padlock must not change the drawing ahead of the command's answer:
                        // after a refusal the viewport is still unlocked.
                        EXPECT_FALSE(vpscale::target(app)->second.locked);
                    }},
               });
}

TEST(VpScaleWindow, ThePadlockLocksTheViewportInTheDrawing) {
    if (!have_display()) GTEST_SKIP() << "no display";
    zendral_model::Handle h;
    CadApp app = layout_app(false, h);
    drive(app, {
                   {nullptr, nullptr},
                   {[&](RawInput& raw) { click_control(raw, "Lock viewport"); },
                    [&](Frame&) {
                        EXPECT_FALSE(app.status) << app.status->text;
                        ASSERT_TRUE(vpscale::target(app));
                        EXPECT_TRUE(vpscale::target(app)->second.locked);
                    }},
               });
}

TEST(VpScaleWindow, AChosenScaleIsSentEvenWhenCurrentAndALockedViewportOpensNoList) {
    if (!have_display()) GTEST_SKIP() << "no display";
    zendral_model::Handle h;
    CadApp app = layout_app(false, h);
    use_stand_in(app);
    // Where the rows of the open list are: the first row's centre and the
    // pitch of the evenly spaced rows.
    Vec2 first;
    float pitch = 0.0f;
    // Called after each opening of the list, so the rows are found where that popup stands and
    // however far it is scrolled.
    const auto measure = [&] {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        ASSERT_EQ(g.OpenPopupStack.Size, 1);
        const ImGuiWindow* popup = g.OpenPopupStack[0].Window;
        ASSERT_NE(popup, nullptr);
        // The rows stand in a child window inside the popup, so their height and scroll are read
        // from the child.
        ASSERT_EQ(popup->DC.ChildWindows.Size, 1);
        const ImGuiWindow* list = popup->DC.ChildWindows[0];
        const float gap = g.Style.ItemSpacing.y;
        pitch = (list->ContentSize.y + gap) / 20.0f; // a metric drawing lists 20
        // A scrolled list has its first row above its top edge, so the scroll is taken off. The
        // result may lie outside the window and serves only as the base for `row`.
        first = {list->Pos.x + 40, list->Pos.y - list->Scroll.y + pitch * 0.5f - gap / 2};
    };
    const auto row = [&](int i) { return first + Vec2{0, pitch * i}; };
    drive(app,
          {
              {nullptr, nullptr},
              {[&](RawInput& raw) { click_control(raw, "Viewport scale"); },
               [&](Frame&) { measure(); }},
              {[&](RawInput& raw) { click(raw, row(1)); },
               [&](Frame&) {
                   // Row 1 is the second entry, 1:2, sent as the ratio 0.5.
                   EXPECT_EQ(g_viewport_args.dump(), vpscale::scale_args(h, 0.5).dump());
                   EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 0);
                   // Cleared so that the next check can't pass on the arguments of this click.
                   g_viewport_args = nullptr;
               }},
              // The entry already current (1:50) is sent as well.
              {[&](RawInput& raw) { click_control(raw, "Viewport scale"); },
               [&](Frame&) { measure(); }},
              {[&](RawInput& raw) { click(raw, row(10)); },
               [&](Frame&) {
                   EXPECT_EQ(g_viewport_args.dump(), vpscale::scale_args(h, 0.02).dump());
                   // Locked now: the same button opens nothing.
                   lock_in_drawing(app, h);
               }},
              {[&](RawInput& raw) { click_control(raw, "Viewport scale"); },
               [&](Frame&) {
                   EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 0);
                   // `lock_in_drawing` set this to null, so it also shows that the click on the
                   // locked viewport sent no command.
                   EXPECT_TRUE(g_viewport_args.is_null());
               }},
          });
}

} // namespace
} // namespace zendral_ui::viewcube
