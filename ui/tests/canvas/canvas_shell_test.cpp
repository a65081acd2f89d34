// The canvas in a real (virtual) window: synthetic pointer input through the
// window shell, and screenshots read back where the view puts a drawing's
// lines. Skipped without a display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "../window_rig.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_engine/snap/snap.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui {
namespace {

using test::drive;
using test::have_display;
using test::pin_gl_driver;
using test::Step;

using zendral_engine::Session;

// Both ends get z = 0, so the tests can work in plain 2D world coordinates.
zendral_model::EntityKind line(Vec2 a, Vec2 b) {
    return zendral_model::EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
}

// Builds the app without a window; nothing is drawn until a test runs frames. The lines go in
// through the session in the given order, so the drawing holds one entity per pair. Tests that
// send the pointer to fixed spots such as (400, 300) rely on the bars being off, since those would
// shift or cover the canvas.
CadApp app_with_lines(std::initializer_list<std::pair<Vec2, Vec2>> lines) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);

    // Without the bars around it and with the palettes hidden (as Hide
    // Palettes does) the canvas fills the window below the menu bar.
    app.ui_state.showToolbar = false;
    app.ui_state.showStatusBar = false;
    app.ui_state.showFileTabs = false;
    app.ui_state.showToolsets = false;
    app.ui_state.showPalettes = false;

    // EXPECT, because the fatal ASSERT macros need a function returning void. A line that fails to
    // go in marks the test as failed, but the app is still returned.
    for (const auto& [a, b] : lines) EXPECT_TRUE(app.session.add_entity(line(a, b)));
    return app;
}

// Looks the current document up anew at each call, so a check made after a frame reads the state
// that frame left behind.
const zendral_engine::DocState& doc(const CadApp& app) {
    return app.session.docs[app.session.current];
}

using test::pixel;
using test::Rgb;

TEST(CanvasWindow, ZoomExtentsShowsTheLineWhereTheViewPutsIt) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with_lines({{{0, 0}, {100, 0}}});
    // Set before the first frame as a request. The resulting view is read back from
    // app.canvas.view once the frames have run.
    app.canvas.zoom_extents_pending = true;
    app.session.settings.gridmode = false;
    const std::optional<Screenshot> shot = test::still_shot(app);
    ASSERT_TRUE(shot);
    ASSERT_TRUE(app.canvas.view);
    const canvas::ViewMap& m = *app.canvas.view;
    // Views and pointer events work in points, the screenshot in pixels. Each position from
    // to_screen is multiplied by this before a pixel is read.
    const double px = test::pixels_per_point(*shot); // pixels per point
    const Vec2 a = m.to_screen({0, 0});
    const Vec2 b = m.to_screen({100, 0});
    // Zoom extents centred the line in the part the command line leaves free.
    ASSERT_GT(app.session.canvas_bottom_overlay, 0.0);
    // (within a point: the first frames still settle the layout by a fraction)
    ASSERT_NEAR(a.y, (m.rect.min_y + m.rect.max_y - app.session.canvas_bottom_overlay) / 2.0, 1.0);
    const theme::Tokens t = theme::Tokens::get();

    // Along the line every column is line-coloured (white on the dark
    // background) in one of the rows around it.
    const int y = static_cast<int>(std::lround(a.y * px));
    // Counted over the whole line instead of asserted per column, so a gap gives one failure with
    // both totals.
    int lit = 0;
    int columns = 0;
    // Five pixels are left out at either end, so rounding of the end points cannot add a column
    // the line does not cover.
    for (int x = static_cast<int>(a.x * px) + 5; x < static_cast<int>(b.x * px) - 5; ++x) {
        ++columns;
        // The line's centre may fall between two pixel rows, so the rows above and below count
        // too. The break keeps a column from being counted twice.
        for (int dy = -1; dy <= 1; ++dy) {
            const Rgb p = pixel(*shot, x, y + dy);
            if (p.r > 200 && p.g > 200 && p.b > 200) {
                ++lit;
                break;
            }
        }
    }
    // Guards the next check: if the line came out tiny or off to one side, the loop might not run
    // and 0 == 0 would pass.
    EXPECT_GT(columns, 500);
    EXPECT_EQ(lit, columns);

    // A row far from the line is background only, but for the Y axis (the
    // grid is off; the axes stay).
    const int far = y + static_cast<int>(100 * px);
    // The Y axis stands at world x = 0, which is also the line's start, so a.x gives its column.
    const int axis = static_cast<int>(std::floor(a.x * px));
    for (int x = 0; x < shot->width; ++x) {
        const Rgb p = pixel(*shot, x, far);
        // The axis may bleed into the columns beside it, so those two are skipped and the middle
        // one must merely be brighter than the background in green.
        if (std::abs(x - axis) <= 1) {
            if (x == axis) {
                EXPECT_GT(p.g, t.model_bg.g + 10) << "the Y axis at " << x;
            }
            continue;
        }
        // Compared exactly, with no tolerance. ASSERT stops at the first wrong pixel instead of
        // reporting every column of the row.
        ASSERT_EQ(p.r, t.model_bg.r) << x;
        ASSERT_EQ(p.g, t.model_bg.g) << x;
        ASSERT_EQ(p.b, t.model_bg.b) << x;
    }
}

TEST(CanvasWindow, FramesWithoutChangesPaintNothingAnew) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with_lines({{{0, 0}, {100, 0}}, {{0, 10}, {100, 10}}});
    app.canvas.zoom_extents_pending = true;
    app.canvas.use_gpu = false; // the toolkit's own painting of the list
    std::optional<Screenshot> shot;
    // Reads the repaint counter of the first painted list, or 0 while nothing has been painted
    // yet, so indexing an empty list is avoided.
    const auto painted = [&app] {
        return app.canvas.list_paints.empty() ? std::uint64_t{0}
                                              : app.canvas.list_paints[0].repaints;
    };
    std::uint64_t first = 0;
    // Copied in the step that asks for the screenshot. The later pan moves app.canvas.view, so the
    // final view would no longer match the picture.
    canvas::ViewMap shown;
    // Each step pairs a callback that fills the frame's input with one that checks the result of
    // that frame; nullptr leaves either out. The first three frames bring no input, so the count
    // taken in the first must hold through the third.
    drive(app,
          {
              {nullptr, [&](Frame&) { first = painted(); }},
              {nullptr, [&](Frame&) { EXPECT_EQ(painted(), first); }},
              {nullptr,
               [&](Frame& f) {
                   EXPECT_EQ(painted(), first);
                   // One build over all frames so far: the boxes are kept from the first frame and
                   // not worked out again.
                   EXPECT_EQ(app.canvas.main_boxes.builds, 1u);
                   shown = *app.canvas.view;
                   f.screenshots.push_back(1);
               }},
              // A pan paints the list anew for the new view.
              {[](RawInput& raw) { raw.events.push_back(PointerMove{{400, 300}}); }, nullptr},
              {[&](RawInput& raw) {
                   // Taken again before the drag, so whatever the plain pointer move did is not
                   // counted. Press and move arrive in one frame and must add a single repaint:
                   // from n to n + 1.
                   first = painted();
                   raw.events.push_back(PointerButton{{400, 300}, Button::Middle, true, {}});
                   raw.events.push_back(PointerMove{{420, 330}});
               },
               [&](Frame&) { EXPECT_EQ(painted(), first + 1); }},
              {[](RawInput& raw) {
                   raw.events.push_back(PointerButton{{420, 330}, Button::Middle, false, {}});
               },
               nullptr},
          },
          &shot);
    ASSERT_TRUE(shot);
    // The frame handed over from before still shows both lines.
    const double px = test::pixels_per_point(*shot);
    // One sample in the middle of each line, told apart in a failure message by its y of 0 or 10.
    for (const Vec2 world : {Vec2{50, 0}, Vec2{50, 10}}) {
        const Vec2 at = shown.to_screen(world);
        bool lit = false;
        for (int dy = -1; dy <= 1; ++dy) {
            const Rgb p = pixel(*shot, static_cast<int>(std::lround(at.x * px)),
                                static_cast<int>(std::lround(at.y * px)) + dy);
            // Antialiased between two rows, the line is bright in one.
            lit = lit || (p.r > 150 && p.g > 150 && p.b > 150);
        }
        EXPECT_TRUE(lit) << world.y;
    }
}

TEST(CanvasWindow, WheelZoomsAboutThePointer) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with_lines({{{0, 0}, {100, 0}}});
    std::optional<Screenshot> shot;
    zendral_engine::View before;
    Vec2 under;
    const Vec2 pointer{600, 200};
    // The first step sends just a pointer move. The second dereferences app.canvas.view before its
    // own frame, so an earlier frame must have set it.
    drive(app,
          {
              {[&](RawInput& raw) { raw.events.push_back(PointerMove{pointer}); }, nullptr},
              {[&](RawInput& raw) {
                   before = doc(app).view();
                   // Measured before the wheel event goes in, while the view is still the old one.
                   // Afterwards the same screen position must map back to this world point.
                   under = app.canvas.view->to_world(pointer);
                   raw.events.push_back(Wheel{{0, 50}, {}});
               },
               [&](Frame&) {
                   // A positive wheel step shrinks the view height, which zooms in. With a
                   // zoomfactor of 60 the divisor is exp(50 / 300), about 1.181, so a height of
                   // 100 becomes about 84.6.
                   const double z = app.session.settings.zoomfactor;
                   EXPECT_NEAR(doc(app).view().height,
                               before.height / std::exp(z / 60.0 * 50.0 / 300.0), 1e-9);
                   const Vec2 now = app.canvas.view->to_world(pointer);
                   EXPECT_NEAR(now.x, under.x, 1e-9);
                   EXPECT_NEAR(now.y, under.y, 1e-9);
               }},
              {[&](RawInput& raw) {
                   // Read again, so the zoom out is measured against the height after the zoom in,
                   // not the initial one. The check covers the direction and not the amount.
                   before = doc(app).view();
                   raw.events.push_back(Wheel{{0, -100}, {}}); // two notches out
               },
               [&](Frame&) { EXPECT_GT(doc(app).view().height, before.height); }},
          },
          &shot);
}

TEST(CanvasWindow, MiddleButtonDragPans) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with_lines({{{0, 0}, {100, 0}}});
    std::optional<Screenshot> shot;
    zendral_engine::View before;
    drive(app,
          {
              {[](RawInput& raw) {
                   raw.events.push_back(PointerMove{{400, 300}});
               },
               nullptr},
              {[&](RawInput& raw) {
                   // Taken once and kept for the next step too, so both checks measure the total
                   // movement since the button went down.
                   before = doc(app).view();
                   raw.events.push_back(PointerButton{{400, 300}, Button::Middle, true, {}});
                   raw.events.push_back(PointerMove{{450, 320}});
               },
               [&](Frame&) {
                   // The drag goes 50 points right and 20 down. The drawing follows the pointer,
                   // so the centre moves left; screen y grows downwards and world y upwards, so it
                   // also moves up. At 5 points per unit that is (-10, +4).
                   const double s = app.canvas.view->scale;
                   const Vec2 c = doc(app).view().center;
                   EXPECT_NEAR(c.x, before.center.x - 50.0 / s, 1e-9);
                   EXPECT_NEAR(c.y, before.center.y + 20.0 / s, 1e-9);
                   EXPECT_TRUE(app.canvas.panning);
               }},
              {[](RawInput& raw) {
                   // Release and move share a frame, so their order matters: the last 50 points
                   // come after the release, and the centre must stay 50 points from the start,
                   // not 100.
                   raw.events.push_back(PointerButton{{450, 320}, Button::Middle, false, {}});
                   raw.events.push_back(PointerMove{{500, 320}});
               },
               [&](Frame&) {
                   EXPECT_FALSE(app.canvas.panning);
                   // Moving with the button up pans no further.
                   EXPECT_NEAR(doc(app).view().center.x,
                               before.center.x - 50.0 / app.canvas.view->scale, 1e-9);
               }},
          },
          &shot);
}

TEST(CanvasWindow, AnEditRebuildsTheListAndShowsIt) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with_lines({{{0, 0}, {100, 0}}});
    app.canvas.zoom_extents_pending = true;
    std::optional<Screenshot> shot;
    std::uint64_t generation = 0;
    drive(app,
          {
              {nullptr,
               [&](Frame&) {
                   // ASSERT inside a callback leaves just that callback, which is enough to keep
                   // the following lines from using a missing list; the remaining steps are not
                   // cancelled by it.
                   ASSERT_TRUE(app.canvas.main_list);
                   EXPECT_EQ(app.canvas.main_list->prims.size(), 1u);
                   // Remembered so that the next frame can show exactly one rebuild, instead of
                   // relying on an absolute number.
                   generation = app.canvas.list_generation;
               }},
              {[&](RawInput&) {
                   // A vertical line through the middle of the view.
                   EXPECT_TRUE(app.session.add_entity(line({50, -20}, {50, 20})));
                   app.session.touch(); // as every command does when it ends
               },
               [&](Frame& f) {
                   ASSERT_TRUE(app.canvas.main_list);
                   EXPECT_EQ(app.canvas.main_list->prims.size(), 2u);
                   EXPECT_EQ(app.canvas.list_generation, generation + 1);
                   // The list's key must carry the document's new revision; otherwise the list on
                   // screen would count as belonging to the state before the edit.
                   EXPECT_EQ(app.canvas.list_key.revision, doc(app).revision);
                   f.screenshots.push_back(2);
               }},
              {nullptr, nullptr},
          },
          &shot);
    ASSERT_TRUE(shot);
    const canvas::ViewMap& m = *app.canvas.view;
    const double px = test::pixels_per_point(*shot);
    // At y = 15 the sample is inside the new line, which ends at 20, and well away from the old
    // one at y = 0, which could otherwise light the pixel.
    const Vec2 top = m.to_screen({50, 15});
    const int x = static_cast<int>(std::lround(top.x * px));
    bool lit = false;
    // The line is vertical here, so the tolerance runs across columns instead of rows.
    for (int dx = -1; dx <= 1; ++dx) {
        const Rgb p = pixel(*shot, x + dx, static_cast<int>(top.y * px));
        lit = lit || (p.r > 200 && p.g > 200 && p.b > 200);
    }
    EXPECT_TRUE(lit) << "the new line is not on screen";
}

} // namespace
} // namespace zendral_ui

namespace zendral_ui {
namespace {

// Asks for a point and rubber-bands a line from the origin to the cursor.
class RubberBand final : public zendral_engine::Interactive {
  public:
    std::string name() const override { return "TBAND"; }
    // The prompt accepts a point, which lets a click in the canvas serve as input to this command.
    zendral_engine::Prompt prompt(const Session&) override {
        return zendral_engine::Prompt::make("Specify end point", {.point = true});
    }
    // Whatever arrives, the answer is Continue, so input never ends the command and its preview
    // stays available for later frames.
    zendral_engine::EngineResult<zendral_engine::Step> input(Session&,
                                                             zendral_engine::Input) override {
        return zendral_engine::Step::Continue;
    }
    // Built from the cursor at every call with nothing stored between calls. The line is returned
    // by value and is not added to the drawing.
    std::vector<zendral_model::Entity> preview(const Session&, Vec2 cursor) override {
        return {zendral_model::Entity{{}, zendral_model::Common{}, line({0, 0}, cursor)}};
    }
};

// Has the signature CommandSpec::starter expects. A new RubberBand is made per call and handed to
// the caller as a pointer to the base type.
zendral_engine::EngineResult<std::unique_ptr<zendral_engine::Interactive>>
start_band(const Session&) {
    return std::unique_ptr<zendral_engine::Interactive>(std::make_unique<RubberBand>());
}

// Takes a position in points and tests the 3 by 3 pixels around it. At 1.5 pixels per point, x =
// 10.4 becomes 15.6, rounds to 16, and columns 15 to 17 are tried. The test is a plain function
// pointer, so a lambda passed here must not capture anything.
bool lit_near(const Screenshot& s, Vec2 at, double px, bool (*test)(Rgb)) {
    const int cx = static_cast<int>(std::lround(at.x * px));
    const int cy = static_cast<int>(std::lround(at.y * px));
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (test(pixel(s, cx + dx, cy + dy))) return true;
        }
    }
    return false;
}

// All three channels must be bright, so neither the blue of a selected line nor the green of the
// snap marker passes as white.
bool white(Rgb p) {
    return p.r > 200 && p.g > 200 && p.b > 200;
}

TEST(CanvasWindow, TheRunningCommandsPreviewFollowsTheCursor) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    zendral_engine::CommandSpec row;
    row.name = "tband";
    row.title = "Test Band";
    row.interactive = true;
    row.starter = &start_band;
    // The command has to be registered before start can find it by name.
    app.session.extra_commands.push_back(row);
    ASSERT_TRUE(app.session.start("tband"));
    std::optional<Screenshot> shot;
    Vec2 pointer; // up and to the right in the canvas, clear of the view cube
    drive(app,
          {
              {nullptr,
               [&](Frame&) {
                   const canvas::Rect& r = app.canvas.rect;
                   // The bars and palettes are left as they are in this test, so the canvas
                   // position is known only after a frame. The next step captures pointer by
                   // reference and sends the value set here. A canvas 600 points wide puts it 390
                   // from the left edge.
                   pointer = {r.min_x + 0.65 * r.width(), r.min_y + 0.4 * r.height()};
               }},
              {[&](RawInput& raw) { raw.events.push_back(PointerMove{pointer}); },
               [](Frame& f) { f.screenshots.push_back(3); }},
              {nullptr, nullptr},
          },
          &shot);
    ASSERT_TRUE(shot);
    ASSERT_TRUE(app.canvas.cursor);
    const canvas::ViewMap& m = *app.canvas.view;
    const double px = test::pixels_per_point(*shot);
    const Vec2 origin = m.to_screen({0, 0});
    // The view maps straight lines to straight lines, so the middle of the band lies halfway
    // between the two projected ends.
    const Vec2 mid = (origin + pointer) / 2.0;
    EXPECT_TRUE(lit_near(*shot, mid, px, white)) << "no rubber band halfway to the cursor";
}

TEST(CanvasWindow, HoveringNearAnEndpointShowsItsMarkerAndAClickTakesIt) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with_lines({{{0, 0}, {100, 0}}});
    // Fixes the view instead of zooming to extents: 100 units high around (50, 0). A canvas wider
    // than it is high therefore has the end at (100, 0), 50 units from the centre, in sight.
    ASSERT_TRUE(app.session.docs[app.session.current].store_view({{50, 0}, 100}));
    // Replaces the whole snap mode, so no other kind of snap can win over the end point.
    app.session.settings.osmode = zendral_engine::snap::kEndpoint;
    zendral_engine::CommandSpec row;
    row.name = "tband";
    row.title = "Test Band";
    row.interactive = true;
    row.starter = &start_band;
    app.session.extra_commands.push_back(row);
    ASSERT_TRUE(app.session.start("tband"));
    std::optional<Screenshot> shot;
    Vec2 end;     // the line's end (100, 0) on screen
    Vec2 pointer; // a little off it, well within the aperture
    drive(app,
          {
              {nullptr,
               [&](Frame&) {
                   end = app.canvas.view->to_screen({100, 0});
                   // About 3.6 points away, far enough that the unsnapped pointer would give a
                   // different world point from (100, 0).
                   pointer = end + Vec2{3, -2};
               }},
              {[&](RawInput& raw) { raw.events.push_back(PointerMove{pointer}); },
               [&](Frame& f) {
                   ASSERT_TRUE(app.canvas.pending_snap);
                   EXPECT_EQ(app.canvas.pending_snap->name, "Endpoint");
                   // Exact equality is intended: the cursor takes the entity's own coordinate, not
                   // one converted back from the screen.
                   EXPECT_EQ(app.canvas.cursor, (Vec2{100, 0}));
                   f.screenshots.push_back(5);
               }},
              {nullptr, nullptr},
              {[&](RawInput& raw) {
                   // The click is made at the offset position, not on the end point.
                   // RubberBand::input records nothing, so the last_point checked below comes from
                   // the session's handling of the snapped click.
                   raw.events.push_back(PointerButton{pointer, Button::Primary, true, {}});
                   raw.events.push_back(PointerButton{pointer, Button::Primary, false, {}});
               },
               [&](Frame&) {
                   EXPECT_EQ(app.session.last_point, (Vec2{100, 0}));
               }},
          },
          &shot);
    ASSERT_TRUE(shot);
    // The marker, in the snap marker green, around the end point.
    const double px = test::pixels_per_point(*shot);
    // Half the marker in pixels, rounded up, with a margin of two. A 10-point marker at 1.5 pixels
    // per point gives 8 + 2 = 10, a square of 21 by 21 pixels.
    const int half = static_cast<int>(std::ceil(app.snap_marker_size / 2.0 * px)) + 2;
    const int cx = static_cast<int>(std::lround(end.x * px));
    const int cy = static_cast<int>(std::lround(end.y * px));
    int green = 0;
    for (int y = cy - half; y <= cy + half; ++y) {
        for (int x = cx - half; x <= cx + half; ++x) {
            const Rgb p = pixel(*shot, x, y);
            // The three channel differences are summed, which admits slightly blended edges. A
            // white pixel of the line scores 208 + 47 + 157 = 412 and is left out.
            if (std::abs(p.r - 47) + std::abs(p.g - 208) + std::abs(p.b - 98) < 60) ++green;
        }
    }
    EXPECT_GT(green, 20) << "no snap marker at the end point";
}

TEST(CanvasWindow, TheSelectionIsHighlightedOverItsLines) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    // Added directly instead of through app_with_lines, because the handle is needed for the
    // selection.
    const auto h = app.session.add_entity(line({0, 0}, {100, 0}));
    ASSERT_TRUE(h);
    app.session.set_selection({*h});
    app.session.settings.selectioneffect = 1; // solid
    app.canvas.zoom_extents_pending = true;
    std::optional<Screenshot> shot;
    drive(app,
          {
              {nullptr, [](Frame& f) { f.screenshots.push_back(4); }},
              {nullptr, nullptr},
          },
          &shot);
    ASSERT_TRUE(shot);
    const canvas::ViewMap& m = *app.canvas.view;
    const double px = test::pixels_per_point(*shot);
    const theme::Tokens t = theme::Tokens::get();
    // The selection colour (a strong blue), drawn 1.5 points wide over the
    // white line; its edges blend with what lies below.
    ASSERT_GT(t.selection.b - t.selection.r, 150);
    // The bound on red rejects the white line below. The difference also rejects dull blends: red
    // 150 with blue 210 meets the first two limits but differs by just 60.
    const auto selected = [](Rgb p) { return p.b > 200 && p.r < 160 && p.b - p.r > 80; };
    for (double x : {10.0, 50.0, 90.0}) {
        const Vec2 q = m.to_screen({x, 0});
        // The single pixel read here serves the failure message; the check itself searches the
        // neighbourhood.
        const Rgb p = pixel(*shot, static_cast<int>(q.x * px), static_cast<int>(q.y * px));
        EXPECT_TRUE(lit_near(*shot, q, px, selected))
            << x << ": " << p.r << "," << p.g << "," << p.b;
    }
}

} // namespace
} // namespace zendral_ui

namespace zendral_ui {
namespace {

TEST(CanvasWindow, TiledViewportsShareTheCanvas) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = app_with_lines({{{0, 0}, {100, 0}}});
    // Model space divided into a left and a right half; the document
    // remembers the left one as current and the right one showing the line's
    // middle close up.
    auto drawing = app.session.doc_mut();
    ASSERT_TRUE(drawing);
    (*drawing)->vport_configs.push_back(zendral_model::VportConfig{
        "*Active",
        {zendral_model::VportTile{{0.0, 0.0}, {0.5, 1.0}, {0.0, 0.0}, 10.0, 1.0},
         zendral_model::VportTile{{0.5, 0.0}, {1.0, 1.0}, {0.0, 0.0}, 10.0, 1.0}}});
    zendral_engine::DocState& d = app.session.docs[app.session.current];
    // Rectangles are fractions of the canvas, given as two opposite corners, and match the tiles
    // put into the drawing above. rects and views are parallel: index 0 is the left tile, index 1
    // the right one.
    d.tiles.rects = {{{0.0, 0.0}, {0.5, 1.0}}, {{0.5, 0.0}, {1.0, 1.0}}};
    d.tiles.views = {d.view(), zendral_engine::View{{50, 0}, 10}};
    d.tiles.active = 0;
    std::optional<Screenshot> shot;
    zendral_engine::View before;
    drive(app,
          {
              {[&](RawInput& raw) {
                   before = doc(app).view();
                   // Over the tile that is not active: no zoom.
                   raw.events.push_back(PointerMove{{700, 300}});
                   // x = 700 lies in the right half, which spans 451 to 899. The same wheel step
                   // over an active canvas would zoom in.
                   raw.events.push_back(Wheel{{0, 50}, {}});
               },
               [&](Frame& f) {
                   EXPECT_EQ(doc(app).view(), before);
                   f.screenshots.push_back(5);
               }},
              {nullptr, nullptr},
          },
          &shot);
    ASSERT_TRUE(shot);
    // With tiles, app.canvas.view belongs to the active one, so the right tile's map has to be
    // built by hand further down.
    const canvas::ViewMap& m = *app.canvas.view;
    // The active tile's rectangle, below the 22-point menu bar.
    EXPECT_EQ(m.rect, (canvas::Rect{1, 23, 449, 599}));
    // The window is 900 points wide and splits at 450. Each tile is inset by one point, so the
    // left one ends at 449 and the right one begins at 451.
    const double px = shot->width / 900.0;
    const theme::Tokens t = theme::Tokens::get();
    // The active tile's border, 2 points wide in the accent colour.
    const Rgb edge = pixel(*shot, static_cast<int>(449 * px), static_cast<int>(300 * px));
    EXPECT_NEAR(edge.r, t.accent.r, 40);
    EXPECT_NEAR(edge.g, t.accent.g, 40);
    EXPECT_NEAR(edge.b, t.accent.b, 40);
    // The other tile draws the same list with its own view: the line runs
    // through its middle.
    const canvas::ViewMap right = canvas::ViewMap::of_view(canvas::Rect{451, 23, 899, 599},
                                                           zendral_engine::View{{50, 0}, 10});
    // The right tile shows 10 units over 576 points, or 57.6 points per unit. World x = 48 and 52
    // therefore lie about 115 points to either side of its centre at 675, well inside the tile.
    EXPECT_TRUE(lit_near(*shot, right.to_screen({48, 0}), px, white));
    EXPECT_TRUE(lit_near(*shot, right.to_screen({52, 0}), px, white));
}

} // namespace
} // namespace zendral_ui
