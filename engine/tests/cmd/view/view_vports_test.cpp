// Tiled model viewports: the live tiles the canvas shows and switching the
// current tile by a click.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <variant>

#include "../../session/session_probe.hpp"
#include "cmd/view/vports.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine {
namespace {

using zendral_geom::Vec2;
using zendral_model::VportConfig;
using zendral_model::VportTile;
namespace vports = cmd::view::vports;

// Checks how a divided model space is shown and how a click either switches the current tile or
// answers a prompt that asks for one. The fixture opens a drawing split into two halves and gives
// the model view values that neither half has stored, so each result tells which source it came
// from. `model_tiles` combines the drawing's configuration, the document's remembered tiles and
// the model view. `click_tile` updates the last two and leaves the configuration alone.
constexpr int kTileProbe = 11;

// Left and right halves, each with a view of its own.
VportConfig halves(std::string name = "*Active") {
    // Rectangles are fractions of the whole canvas, so the halves meet at x = 0.5. The stored
    // views, (1, 2) with height 10 and (50, 60) with height 40, differ from each other and from
    // the model view set in `SetUp`.
    return VportConfig{std::move(name),
                       {VportTile{{0.0, 0.0}, {0.5, 1.0}, {1.0, 2.0}, 10.0, 1.0},
                        VportTile{{0.5, 0.0}, {1.0, 1.0}, {50.0, 60.0}, 40.0, 1.0}}};
}

class Tiles : public ::testing::Test {
  protected:
    // Some tests call this again after replacing `s` with an empty session, so it has to build the
    // whole starting state by itself.
    void SetUp() override {
        s.new_drawing(true);
        s.canvas_size = {600.0, 400.0}; // the current tile's size on screen
        divide(halves());
        s.docs[s.current].store_view(View{{5.0, 5.0}, 20.0});
    }

    void divide(VportConfig config) {
        auto d = s.doc_mut();
        // The configuration is appended, while later tests reach it with `front()`. This relies on
        // a new drawing starting with no configurations.
        ASSERT_TRUE(d);
        (*d)->vport_configs.push_back(std::move(config));
    }

    DocState& doc() { return s.docs[s.current]; }

    Session s = Session::empty();
};

TEST_F(Tiles, TheCurrentTileShowsTheModelViewAndTheOthersTheirOwn) {
    const std::vector<ModelTile> tiles = s.model_tiles();
    ASSERT_EQ(tiles.size(), 2u);
    // The first tile is current, so it shows the model view (5, 5) with height 20 and not its
    // stored (1, 2) with height 10.
    EXPECT_EQ(tiles[0], (ModelTile{{0.0, 0.0}, {0.5, 1.0}, {5.0, 5.0}, 20.0, true}));
    EXPECT_EQ(tiles[1], (ModelTile{{0.5, 0.0}, {1.0, 1.0}, {50.0, 60.0}, 40.0, false}));

    // The current tile is 600 × 400 pixels, so the whole canvas is 1200 wide.
    const vports::Live live = vports::live(doc(), 600.0, 400.0);
    // Half the width is 600 pixels, so the canvas is 600 / 0.5 = 1200 by 400. Each half is then
    // 600 x 400, which gives 1.5.
    EXPECT_DOUBLE_EQ(live.tiles[0].aspect, 1.5);
    EXPECT_DOUBLE_EQ(live.tiles[1].aspect, 1.5);
}

TEST_F(Tiles, NoTilesWhereModelSpaceIsNotDivided) {
    struct Case {
        const char* what;
        std::function<void(Session&)> make;
    };
    const Case cases[] = {
        {"a layout is shown", [](Session& s) { s.docs[s.current].layout = "Layout1"; }},
        {"only a one-tile configuration",
         [](Session& s) {
             // One tile covering part of the canvas does not count as a division, so the list is
             // empty rather than one entry long.
             auto d = s.doc_mut();
             (*d)->vport_configs = {VportConfig{"*ACTIVE", {halves().tiles[0]}}};
         }},
        {"only a named configuration",
         [](Session& s) {
             auto d = s.doc_mut();
             (*d)->vport_configs = {halves("Saved")};
         }},
        {"no document", [](Session& s) { s.current = s.docs.size(); }},
    };
    for (const Case& c : cases) {
        // Each case changes the session, so the next one starts from a rebuilt fixture.
        s = Session::empty();
        SetUp();
        c.make(s);
        EXPECT_TRUE(s.model_tiles().empty()) << c.what;
    }
}

TEST_F(Tiles, ClickingATileMakesItCurrentAndEachTileKeepsItsView) {
    const std::uint64_t rev = doc().revision;
    // Switching stores the model view (5, 5), 20 for the tile being left, then loads (50, 60), 40
    // from the tile being entered.
    ASSERT_TRUE(s.click_tile(1));
    EXPECT_GT(doc().revision, rev);
    EXPECT_EQ(doc().view(), (View{{50.0, 60.0}, 40.0}));
    std::vector<ModelTile> tiles = s.model_tiles();
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_FALSE(tiles[0].current);
    EXPECT_TRUE(tiles[1].current);
    // The tile left behind keeps the view it showed.
    EXPECT_EQ(tiles[0].view_center, (Vec2{5.0, 5.0}));
    EXPECT_EQ(tiles[0].view_height, 20.0);

    // A zoom in the new tile, then back: each tile shows its own view again.
    doc().store_view(View{{51.0, 61.0}, 4.0});
    ASSERT_TRUE(s.click_tile(0));
    EXPECT_EQ(doc().view(), (View{{5.0, 5.0}, 20.0}));
    tiles = s.model_tiles();
    // The zoomed view (51, 61) now wins over the stored (50, 60), because a remembered view comes
    // before the configuration's.
    EXPECT_EQ(tiles[1].view_center, (Vec2{51.0, 61.0}));
    EXPECT_EQ(tiles[1].view_height, 4.0);
    // The drawing's configuration is not changed by switching.
    EXPECT_EQ(doc().drawing->vport_configs.front(), halves());
}

TEST_F(Tiles, ClickingTheCurrentTileChangesNothing) {
    const std::uint64_t rev = doc().revision;
    ASSERT_TRUE(s.click_tile(0));
    EXPECT_EQ(doc().revision, rev);
    // Remembered tiles are set up by a real switch, so a click on the current tile must leave them
    // empty.
    EXPECT_TRUE(doc().tiles.rects.empty());
}

TEST_F(Tiles, ATileWhoseViewCannotBeShownIsMadeCurrentWithoutItsView) {
    for (const double bad :
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 0.0}) {
        auto d = s.doc_mut();
        ASSERT_TRUE(d);
        (*d)->vport_configs.front().tiles[1].height = bad;
        // Without this reset the second turn would find tile 1 already current, and the click
        // would do nothing. The model view is put back for the same reason: it is what must
        // survive the click.
        doc().tiles = ModelTiles{};
        doc().store_view(View{{5.0, 5.0}, 20.0});
        ASSERT_TRUE(s.click_tile(1)) << bad;
        // The switch itself still succeeds; only the unusable height keeps the tile's view from
        // being loaded.
        EXPECT_EQ(doc().tiles.active, 1u) << bad;
        EXPECT_EQ(doc().view(), (View{{5.0, 5.0}, 20.0})) << bad;
    }
}

TEST_F(Tiles, AConfigurationWithOtherRectanglesForgetsTheRememberedTiles) {
    ASSERT_TRUE(s.click_tile(1));
    doc().store_view(View{{70.0, 80.0}, 5.0}); // a zoom in the second tile
    // The remembered tiles hold for the rectangles they were made from. Once one changes, tile 0
    // is current again and takes over the model view (70, 80), while the (5, 5) remembered for it
    // is dropped.
    auto d = s.doc_mut();
    ASSERT_TRUE(d);
    (*d)->vport_configs.front().tiles[0].upperRight.x = 0.4; // as an undo might bring back
    const std::vector<ModelTile> tiles = s.model_tiles();
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_TRUE(tiles[0].current);
    EXPECT_EQ(tiles[0].view_center, (Vec2{70.0, 80.0})); // the model view
    EXPECT_EQ(tiles[1].view_center, (Vec2{50.0, 60.0})); // the configuration's own
}

TEST_F(Tiles, ClickErrorsLeaveEverythingAsItWas) {
    struct Case {
        const char* what;
        std::function<void(Session&)> make;
        std::size_t index;
        std::string message;
    };
    // The largest index guards the range check against wrapping: adding one to it before comparing
    // would give 0 and let it pass.
    const Case cases[] = {
        {"past the last tile", [](Session&) {}, 2, "No such viewport."},
        {"far past the last tile", [](Session&) {}, std::numeric_limits<std::size_t>::max(),
         "No such viewport."},
        {"in a layout", [](Session& s) { s.docs[s.current].layout = "Layout1"; }, 1,
         "No such viewport."},
        {"undivided model space",
         [](Session& s) {
             auto d = s.doc_mut();
             (*d)->vport_configs.clear();
         },
         0, "No such viewport."},
    };
    for (const Case& c : cases) {
        s = Session::empty();
        SetUp();
        c.make(s);
        // A copy, not a reference, so that it still holds the old revision and view after the
        // click.
        const DocState before = doc();
        const auto r = s.click_tile(c.index);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().text(), c.message) << c.what;
        EXPECT_EQ(doc().revision, before.revision) << c.what;
        EXPECT_EQ(doc().view(), before.view()) << c.what;
        EXPECT_TRUE(doc().tiles.rects.empty()) << c.what;
    }

    Session none = Session::empty();
    const auto r = none.click_tile(0);
    ASSERT_FALSE(r);
    // Having no document is an error kind of its own, told apart from a tile that does not exist.
    EXPECT_TRUE(std::holds_alternative<EngineError::NoDocument>(r.error().v));
}

TEST_F(Tiles, AClickWhileATileIsAskedForGivesTheTileNumber) {
    using test::script;
    using test::set_script;
    // Adds a scripted command whose prompts the test chooses and whose received inputs it can read
    // back.
    s.extra_commands = {test::probe_row<kTileProbe>("tjoin", "Join")};
    for (const char* message : {"Select viewport to join", "Select dominant viewport"}) {
        // Ends the command left waiting by the previous turn before the next script is set and
        // started.
        s.cancel();
        set_script<kTileProbe>("TJOIN", {Prompt::make(message, Accept{.text = true})});
        ASSERT_TRUE(s.start("tjoin"));
        ASSERT_TRUE(s.click_tile(1));
        ASSERT_EQ(script<kTileProbe>().inputs.size(), 1u) << message;
        // Tiles are numbered from 1 in typed answers, so index 1 arrives as the text "2".
        EXPECT_EQ(script<kTileProbe>().inputs[0], test::text("2")) << message;
        EXPECT_TRUE(doc().tiles.rects.empty()) << message; // no tile was switched
    }
    // Any other prompt: the click switches tiles.
    s.cancel();
    set_script<kTileProbe>("TJOIN", {Prompt::make("Specify a point", Accept{.point = true})});
    ASSERT_TRUE(s.start("tjoin"));
    ASSERT_TRUE(s.click_tile(1));
    // The prompt takes a point, yet the click on a tile sends it nothing and makes tile 1 current
    // while the command waits.
    EXPECT_TRUE(script<kTileProbe>().inputs.empty());
    EXPECT_EQ(doc().tiles.active, 1u);
}

} // namespace
} // namespace zendral_engine
