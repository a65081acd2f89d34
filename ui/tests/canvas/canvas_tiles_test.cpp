// The canvas's share of tiled model viewports, realtime zoom and the
// dynamic-input boxes, against a real session without a window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zendral_ui/canvas/canvas.hpp"

namespace zendral_ui::canvas {
namespace {

using zendral_model::VportConfig;
using zendral_model::VportTile;
using zendral_engine::Input;
using zendral_engine::Session;

// Left and right halves of the canvas, each with a view of its own.
void divide(Session& s) {
    // The two tiles differ in centre and height, so a test can tell from the document's view alone
    // which tile is current.
    auto d = s.doc_mut();
    ASSERT_TRUE(d);
    (*d)->vport_configs.push_back(
        VportConfig{"*Active",
                    {VportTile{{0.0, 0.0}, {0.5, 1.0}, {1.0, 2.0}, 10.0, 1.0},
                     VportTile{{0.5, 0.0}, {1.0, 1.0}, {50.0, 60.0}, 40.0, 1.0}}});
}

// Holds a session with a divided model space, and the tile list and rectangles as one frame would
// see them. Both are snapshots: after a click that may switch tiles, a test calls refresh() before
// it reads them again.
struct TileFixture : ::testing::Test {
    Session s = Session::empty();
    const Rect canvas{0, 0, 400, 200};
    std::vector<ModelTile> tiles;
    std::vector<Rect> rects;

    void SetUp() override {
        s.new_drawing(false);
        divide(s);
        refresh();
    }
    // Both vectors are taken together because view_rect() uses an index into tiles to look up
    // rects.
    void refresh() {
        tiles = s.model_tiles();
        rects = tile_rects(canvas, tiles);
    }
    // The current tile's rectangle, or the whole canvas when no tile is marked current.
    Rect view_rect() const {
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            if (tiles[i].current) return rects[i];
        }
        return canvas;
    }
    // A click that meets the pointer's conditions for switching tiles; tests spoil one field at a
    // time to show that it matters.
    static PointerFrame click_at(Vec2 at) {
        PointerFrame p;
        p.pos = at;
        p.primary_click = true;
        p.widget_hovered = true;
        return p;
    }
};

using CanvasTiles = TileFixture;

TEST_F(CanvasTiles, AClickOnAnotherTileMakesItCurrent) {
    ASSERT_EQ(rects.size(), 2u);
    // The left tile covers x from 0 to 200 of the 400-point canvas; a one-point inset on every
    // side gives 1 to 199.
    EXPECT_EQ(view_rect(), (Rect{1, 1, 199, 199}));
    ASSERT_TRUE(tile_click(s, tiles, rects, view_rect(), click_at({300, 100}), true));
    refresh();
    EXPECT_TRUE(tiles[1].current);
    // Switching tiles also makes the tile's own centre and height the document's view.
    EXPECT_EQ(s.docs[s.current].view(), (zendral_engine::View{{50.0, 60.0}, 40.0}));
    EXPECT_EQ(view_rect(), (Rect{201, 1, 399, 199}));

    // And back through the other tile.
    ASSERT_TRUE(tile_click(s, tiles, rects, view_rect(), click_at({10, 10}), true));
    refresh();
    EXPECT_TRUE(tiles[0].current);
}

TEST_F(CanvasTiles, OnlyAPrimaryClickOnTheCanvasOutsideTheViewCounts) {
    struct Case {
        const char* what;
        PointerFrame pointer;
        bool over_canvas;
    };
    // This point lies in the right tile, so without the cleared field the click would switch
    // tiles.
    PointerFrame no_click = click_at({300, 100});
    no_click.primary_click = false;
    PointerFrame no_pos = click_at({300, 100});
    no_pos.pos.reset();
    // The tiles end at x = 199 and start again at x = 201, so x = 200 belongs to neither. The last
    // case has a valid click and fails only through over_canvas.
    const Case cases[] = {
        {"inside the current tile", click_at({100, 100}), true},
        {"in the 2-point gap between tiles", click_at({200, 100}), true},
        {"no click", no_click, true},
        {"pointer unknown", no_pos, true},
        {"on what is drawn over the canvas", click_at({300, 100}), false},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(tile_click(s, tiles, rects, view_rect(), c.pointer, c.over_canvas)) << c.what;
        // Asks the session afresh, since the fixture's tiles are a snapshot and would still show
        // the left tile as current after a switch.
        EXPECT_TRUE(s.model_tiles()[0].current) << c.what;
    }
}

TEST_F(CanvasTiles, ARefusedTileIsEchoedAndTheFrameStillEnds) {
    // The tiles of the frame are stale: model space was undivided meanwhile.
    auto d = s.doc_mut();
    ASSERT_TRUE(d);
    (*d)->vport_configs.clear();
    // The result is true although no tile became current: the click counts as used, and the
    // refusal shows only in the history.
    ASSERT_TRUE(tile_click(s, tiles, rects, view_rect(), click_at({300, 100}), true));
    ASSERT_FALSE(s.history.empty());
    EXPECT_EQ(s.history.back(), "No such viewport.");
    EXPECT_TRUE(s.model_tiles().empty());
}

// --- Realtime zoom and the dynamic-input boxes ---

std::vector<Input>& given() {
    // Kept outside the command because the session owns the PointTaker it starts, and the tests
    // hold no pointer to it. The list outlives each test, so SetUp() empties it.
    static std::vector<Input> inputs;
    return inputs;
}

class PointTaker final : public zendral_engine::Interactive {
  public:
    std::string name() const override { return "TAKE"; }
    zendral_engine::Prompt prompt(const Session&) override {
        return zendral_engine::Prompt::make("Specify a point", {.point = true, .enter = true});
    }
    zendral_engine::EngineResult<zendral_engine::Step> input(Session&, Input in) override {
        given().push_back(in);
        // Continuing keeps the command running, so one start can take the points of several
        // clicks.
        return zendral_engine::Step::Continue;
    }
};

// One drawing showing (0, 0) to (20, 10) in 200 × 100 points, and a command
// that takes points.
struct PointerFixture : ::testing::Test {
    Session s = Session::empty();
    CanvasState state;
    const Rect rect{0, 0, 200, 100};

    void SetUp() override {
        s.new_drawing(false);
        s.canvas_size = {200, 100};
        // Height 10 over 100 points gives 10 points per unit, with y turned over: screen (50, 20)
        // is x = 50 / 10 = 5 and y = 10 - 20 / 10 = 8.
        ASSERT_TRUE(s.docs[s.current].store_view({{10, 5}, 10}));
        zendral_engine::CommandSpec row;
        row.name = "take";
        row.title = "Take";
        row.interactive = true;
        row.starter = [](const Session&)
            -> zendral_engine::EngineResult<std::unique_ptr<zendral_engine::Interactive>> {
            return std::unique_ptr<zendral_engine::Interactive>(std::make_unique<PointTaker>());
        };
        s.extra_commands.push_back(row);
        given().clear();
    }
    // Worked out anew on each call, because a zoom changes the document's view between steps.
    ViewMap view() { return ViewMap::of_view(rect, s.docs[s.current].view()); }
};

using CanvasRealtime = PointerFixture;

TEST_F(CanvasRealtime, DraggingUpZoomsInOnlyWhileTheZoomAsksForIt) {
    PointerFrame drag;
    drag.pos = Vec2{100, 40};
    drag.dragged = true;
    drag.primary_down = true;
    drag.delta = Vec2{0, -50}; // half the canvas height upwards
    zoom_and_pan(state, s, view(), drag, {}, true);
    EXPECT_EQ(s.docs[s.current].view().height, 10.0); // no zoom command runs

    ASSERT_TRUE(s.start("zoom.realtime"));
    zoom_and_pan(state, s, view(), drag, {}, true);
    // Dragging up by half the canvas height halves the view height, from 10 to 5.
    EXPECT_DOUBLE_EQ(s.docs[s.current].view().height, 5.0);

    // The same movement with the button up must leave the height at 5.
    PointerFrame released = drag;
    released.primary_down = false;
    zoom_and_pan(state, s, view(), released, {}, true);
    EXPECT_DOUBLE_EQ(s.docs[s.current].view().height, 5.0);
}

using CanvasDynamicInput = PointerFixture;

TEST_F(CanvasDynamicInput, TypedValuesHoldTheCursorAndTheClickGivesTheHeldPoint) {
    ASSERT_TRUE(s.start("take"));
    DynHooks dyn;
    // Keeps x and forces y to 0, so the pointer's (5, 8) becomes (5, 0) for both the cursor and
    // the point given to the command.
    dyn.hold = [](Vec2 p) -> std::optional<Vec2> { return Vec2{p.x, 0.0}; };
    int cleared = 0;
    dyn.clear_value = [&cleared] { ++cleared; };
    PointerFrame p;
    p.pos = Vec2{50, 20}; // world (5, 8)
    p.primary_click = true;
    pointer_actions(state, s, view(), view(), p, true, dyn);
    EXPECT_EQ(state.cursor, (Vec2{5, 0}));
    ASSERT_EQ(given().size(), 1u);
    EXPECT_EQ(given()[0], (Input{Input::Point{{5, 0}}}));
    EXPECT_EQ(cleared, 1);
}

TEST_F(CanvasDynamicInput, AClickOnAKeywordBoxIsUsedUp) {
    ASSERT_TRUE(s.start("take"));
    std::vector<Vec2> asked;
    DynHooks dyn;
    dyn.options_shown = true;
    // Returning true claims the click, which then never reaches the command; false lets it
    // through.
    dyn.click_options = [&asked](Vec2 at) {
        asked.push_back(at);
        return at.x < 100; // the boxes cover the left half
    };
    PointerFrame p;
    p.pos = Vec2{50, 50};
    p.primary_click = true;
    pointer_actions(state, s, view(), view(), p, true, dyn);
    EXPECT_TRUE(given().empty());
    // Beside the boxes the click goes on to the command.
    p.pos = Vec2{150, 50};
    pointer_actions(state, s, view(), view(), p, true, dyn);
    // The hook is asked about both clicks, but only the second, at world (15, 5), is passed on.
    EXPECT_EQ(asked, (std::vector<Vec2>{{50, 50}, {150, 50}}));
    ASSERT_EQ(given().size(), 1u);
    EXPECT_EQ(given()[0], (Input{Input::Point{{15, 5}}}));
}

TEST_F(CanvasDynamicInput, ClicksOfOneFrameAreNotRushedWhileBoxesOrTextAreThere) {
    ASSERT_TRUE(s.start("take"));
    PointerFrame p;
    p.pos = Vec2{30, 30};
    p.primary_click = true;
    // Three releases within one frame, the last at the pointer's own position. If they were taken
    // one by one, the command would receive more than one point.
    p.primary_releases = {{10, 10}, {20, 20}, {30, 30}};
    struct Case {
        const char* what;
        bool options_shown;
        bool text_empty;
    };
    for (const Case& c : {Case{"keyword boxes shown", true, true},
                          Case{"text typed into the boxes", false, false}}) {
        // The command keeps running from one case to the next, so only the recorded points need
        // resetting.
        given().clear();
        DynHooks dyn;
        dyn.options_shown = c.options_shown;
        dyn.text_empty = c.text_empty;
        dyn.click_options = [](Vec2) { return false; };
        pointer_actions(state, s, view(), view(), p, true, dyn);
        // Only the frame's click itself reaches the command.
        ASSERT_EQ(given().size(), 1u) << c.what;
        EXPECT_EQ(given()[0], (Input{Input::Point{{3, 7}}})) << c.what;
    }
}

} // namespace
} // namespace zendral_ui::canvas
