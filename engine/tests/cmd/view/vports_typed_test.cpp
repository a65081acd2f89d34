// The typed -VPORTS: options, arrangements, names and the tiles of a join,
// typed and clicked, and its answers to input it cannot use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/view/vports.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine {
namespace {

using nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::VportConfig;
using Lines = std::vector<std::string>;
namespace vp = cmd::view::vports;

// The live tiles' rectangles as [[x0, y0, x1, y1], ...], the current first
// when the tiling was just installed.
json vpt_rects(const Session& s) {
    // This reads the session, where undivided model space has no tiles and gives []. The answer of
    // the JSON command lists one full tile in that case.
    json out = json::array();
    for (const ModelTile& t : s.model_tiles()) {
        out.push_back({t.lower_left.x, t.lower_left.y, t.upper_right.x, t.upper_right.y});
    }
    return out;
}

class VportsTyped : public ::testing::Test {
  protected:
    // echoed() hands over the lines gathered since its last call and clears them. Calling it here,
    // and before a check later on, keeps older output from mixing with the lines under test.
    void SetUp() override { h.echoed(); }

    Session& s() { return h.session(); }
    const std::vector<VportConfig>& configs() { return h.drawing().vport_configs; }

    testing::Harness h;
};

TEST_F(VportsTyped, EnterTwiceDividesIntoThreeWithTheLargeTileOnTheRight) {
    ASSERT_TRUE(h.type("-vports"));
    EXPECT_EQ(h.prompt(),
              "-VPORTS Enter an option or [Save/Restore/Delete/Join/SIngle/?/2/3/4] <3>:");
    // An empty line takes the default in angle brackets, here 3 and at the next prompt Right, so
    // two of them complete the command.
    ASSERT_TRUE(h.enter());
    EXPECT_EQ(
        h.prompt(),
        "-VPORTS Enter a configuration option or [Horizontal/Vertical/Above/Below/Left/Right] "
        "<Right>:");
    ASSERT_TRUE(h.enter());
    EXPECT_EQ(vpt_rects(s()), (json{{0.5, 0, 1, 1}, {0, 0.5, 0.5, 1}, {0, 0, 0.5, 0.5}}));
    EXPECT_EQ(h.prompt(), "Command:");
}

TEST_F(VportsTyped, CountsAndArrangements) {
    // 4 needs no arrangement; 2 asks with its own keywords.
    ASSERT_TRUE(h.type("-vports"));
    ASSERT_TRUE(h.type("4"));
    EXPECT_EQ(vpt_rects(s()).size(), 4u);

    ASSERT_TRUE(h.type("-vports"));
    ASSERT_TRUE(h.type("2"));
    EXPECT_EQ(h.prompt(),
              "-VPORTS Enter a configuration option or [Horizontal/Vertical] <Vertical>:");
    h.echoed();
    // "left" does not fit two tiles: the runner's error, and the step stays.
    (void)h.type("left");
    // The wording differs from the JSON command's "invalid parameters" text, and the word is in
    // double quotes. After the error the same prompt takes another answer, so "h" can follow at
    // once.
    EXPECT_EQ(h.echoed().back(),
              "-VPORTS: unknown arrangement \"left\" for 2 viewports");
    EXPECT_EQ(h.prompt(),
              "-VPORTS Enter a configuration option or [Horizontal/Vertical] <Vertical>:");
    ASSERT_TRUE(h.type("h"));
    // Only the current tile, top left {0, 0.5, 0.5, 1}, is cut, at y = 0.75. Its upper half stays
    // in front as the current tile and its lower half goes last.
    EXPECT_EQ(vpt_rects(s()), (json{{0, 0.75, 0.5, 1},
                                    {0.5, 0.5, 1, 1},
                                    {0, 0, 0.5, 0.5},
                                    {0.5, 0, 1, 0.5},
                                    {0, 0.5, 0.5, 0.75}}));

    ASSERT_TRUE(h.type("-vports"));
    // "si" is the shortest form of SIngle, as "s" alone means Save.
    ASSERT_TRUE(h.type("si"));
    EXPECT_TRUE(configs().empty());
}

TEST_F(VportsTyped, OneAndOtherWordsAreNoOption) {
    ASSERT_TRUE(h.type("-vports"));
    // Neither word is a keyword of this prompt: one tile is asked for with SIngle and the list
    // with "?", although the JSON command knows "list" as an option.
    for (const char* typed : {"1", "list"}) {
        h.echoed();
        (void)h.type(typed);
        EXPECT_EQ(h.echoed().back(), "Invalid option keyword.") << typed;
    }
    h.echoed();
    (void)h.click({1, 1});
    // A point is no answer to a keyword prompt either, and the step stays open.
    EXPECT_EQ(h.echoed().back(), "Invalid option keyword.");
    EXPECT_EQ(h.prompt(),
              "-VPORTS Enter an option or [Save/Restore/Delete/Join/SIngle/?/2/3/4] <3>:");
}

TEST_F(VportsTyped, SaveListsOnQuestionMarkRefusesBadNamesAndEndsOnEnter) {
    ASSERT_TRUE(h.type("-vports"));
    ASSERT_TRUE(h.type("s"));
    const std::string ask = "-VPORTS Enter name for new viewport configuration or [?]:";
    EXPECT_EQ(h.prompt(), ask);
    h.echoed();
    ASSERT_TRUE(h.type("?"));
    // The whole output is compared, so the lines before it had to be cleared. The list is printed
    // line by line and the question for the name stays.
    EXPECT_EQ(h.echoed(), (Lines{"Current configuration:", "  1*  0.0000,0.0000  1.0000,1.0000",
                                 "Saved configurations:", "  (none)"}));
    EXPECT_EQ(h.prompt(), ask);
    (void)h.type("*bad");
    EXPECT_EQ(h.echoed().back(), "\"*bad\" is not a valid viewport configuration name.");
    EXPECT_EQ(h.prompt(), ask);
    // Enter without a name ends the command and saves nothing.
    ASSERT_TRUE(h.enter());
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_TRUE(configs().empty());

    ASSERT_TRUE(h.type("-vports"));
    ASSERT_TRUE(h.type("save"));
    // The name is trimmed at its ends and keeps the blank inside. Undivided model space can be
    // saved too, which makes this the only entry, with no "*Active" beside it.
    ASSERT_TRUE(h.type("  Plan A "));
    ASSERT_EQ(configs().size(), 1u);
    EXPECT_EQ(configs()[0].name, "Plan A");
    EXPECT_EQ(h.echoed().back(), "Viewport configuration \"Plan A\" saved.");

    // Restore and delete by name.
    ASSERT_TRUE(h.type("-vports"));
    ASSERT_TRUE(h.type("4"));
    ASSERT_TRUE(h.type("-vports"));
    ASSERT_TRUE(h.type("r"));
    ASSERT_TRUE(h.type("plan a"));
    // "Plan A" holds a single full tile, so restoring it over the four tiles brings model space
    // back to undivided.
    EXPECT_TRUE(s().model_tiles().empty());

    ASSERT_TRUE(h.type("-vports"));
    ASSERT_TRUE(h.type("d"));
    ASSERT_TRUE(h.enter()); // the default "none" deletes nothing
    EXPECT_EQ(configs().size(), 1u);
    ASSERT_TRUE(h.type("-vports"));
    ASSERT_TRUE(h.type("d"));
    ASSERT_TRUE(h.type("p*"));
    EXPECT_TRUE(configs().empty());
    EXPECT_EQ(h.echoed().back(), "1 viewport configuration(s) deleted.");
}

TEST_F(VportsTyped, JoinTakesTheCurrentTileAndATypedOrClickedOne) {
    ASSERT_TRUE(h.type("-vports"));
    ASSERT_TRUE(h.type("4")); // top left current
    ASSERT_TRUE(h.type("-vports"));
    ASSERT_TRUE(h.type("j"));
    EXPECT_EQ(h.prompt(), "-VPORTS Select dominant viewport <current viewport>:");
    // Enter accepts the current tile, number 1, as the dominant one.
    ASSERT_TRUE(h.enter());
    EXPECT_EQ(h.prompt(), "-VPORTS Select viewport to join:");
    // The three wrong answers fail for different reasons: 9 is out of range, 4 lies diagonally to
    // tile 1, and 1 is the dominant tile itself. None of them ends the step, so a click can still
    // answer it.
    h.echoed();
    (void)h.type("9");
    EXPECT_EQ(h.echoed().back(),
              "-VPORTS: \"tile\" must be a viewport number from 1 to 4");
    (void)h.type("4");
    EXPECT_EQ(h.echoed().back(), "The selected viewports do not form a rectangle.");
    (void)h.type("1");
    EXPECT_EQ(h.echoed().back(), "Select a different viewport to join.");
    EXPECT_EQ(h.prompt(), "-VPORTS Select viewport to join:");

    // A click on the second tile is the text 2: the top row becomes one tile.
    ASSERT_TRUE(s().click_tile(1));
    EXPECT_EQ(vpt_rects(s()), (json{{0, 0.5, 1, 1}, {0, 0, 0.5, 0.5}, {0.5, 0, 1, 0.5}}));
    EXPECT_EQ(h.prompt(), "Command:");
}

TEST_F(VportsTyped, APickedPointIsTheCurrentTile) {
    ASSERT_TRUE(h.type("-vports"));
    ASSERT_TRUE(h.type("2")); // left current
    ASSERT_TRUE(h.enter());
    ASSERT_TRUE(h.type("-vports"));
    ASSERT_TRUE(h.type("join"));
    // The dominant tile is number 2, which is not the current one, so the click that follows can
    // stand for tile 1 without naming the same tile twice.
    ASSERT_TRUE(h.type("2"));
    ASSERT_TRUE(h.click({0, 0})); // the current tile joins the dominant tile 2
    // The two halves merge into the full square, which is kept as undivided model space, without
    // tiles.
    EXPECT_TRUE(s().model_tiles().empty());
}

TEST(VportsTypedStart, InALayoutTheStarterOpensThePaperViewportMachine) {
    Session s = Session::empty();
    s.new_drawing(true);
    s.docs[s.current].layout = "Layout1";
    // The paper-space viewport row has no machine here: the unknown command.
    CommandSpec mview;
    // Only the name is filled in, so the row is found ahead of the table's own but has nothing to
    // start, and the factory returns an error.
    mview.name = "mview";
    s.extra_commands.push_back(mview);
    auto none = vp::vports_factory(s);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "unknown command `mview`");

    // With the command table's own row: the paper-space viewport machine,
    // asking for a corner on the sheet.
    s.extra_commands.clear();
    auto started = vp::vports_factory(s);
    ASSERT_TRUE(started) << started.error().text();
    EXPECT_EQ((*started)->name(), "MVIEW");
    EXPECT_EQ((*started)->prompt(s).message, "Specify corner of viewport");

    // Without a layout the Model tab is current again. The factory looks at this when it is
    // called, so the same session now gets the tiling machine.
    s.docs[s.current].layout.reset();
    auto model = vp::vports_factory(s);
    ASSERT_TRUE(model);
    EXPECT_EQ((*model)->name(), "VPORTS");
    EXPECT_EQ((*model)->prompt(s).message, "Enter an option");
}

} // namespace
} // namespace zendral_engine
