// The typed MLEADER: its prompts in each order, the leader text, the options
// menu and its answers, the angle constraints, cancelling, the preview and
// the options a later run starts from.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "annotate_leader_fixture.hpp"
#include "cmd/annotate/annotate_leader.hpp"

namespace zendral_engine::leader_test {
namespace {

namespace an = cmd::annotate;
using LeaderKind = cmd::mleader_content::LeaderType;

constexpr const char* kArrowFirst =
    "MLEADER Specify leader arrowhead location or [leader Landing first/Content first/Options] "
    "<Options>:";
constexpr const char* kMenu =
    "MLEADER Enter an option or [Leader type/leader lAnding/Content type/Maxpoints/First "
    "angle/Second angle/eXit options] <eXit options>:";

TEST(MLeaderTyped, TwoClicksAndTextMakeTheMultileader) {
    LeaderSheet sheet;
    sheet.type({"mleader"});
    EXPECT_EQ(sheet.h.prompt(), kArrowFirst);
    ASSERT_TRUE(sheet.h.click({0, 0}).ok());
    EXPECT_EQ(sheet.h.prompt(), "MLEADER Specify leader landing location:");
    ASSERT_TRUE(sheet.h.click({4, 3}).ok());
    EXPECT_EQ(sheet.h.prompt(), "MLEADER Enter leader text:");
    EXPECT_EQ(sheet.count(), 0u);
    sheet.type({"TWO WORDS"}); // the whole line is the text
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    const MLeader& ml = sheet.only_mleader();
    EXPECT_EQ(ml.leaders, (std::vector<std::vector<Vec3>>{{{0, 0, 0}}}));
    EXPECT_EQ(ml.landing, (Vec3{4, 3, 0}));
    EXPECT_EQ(ml.dogleg, 3.0);
    EXPECT_EQ(ml.text, callout_note("TWO WORDS", {7.5, 3}, 4));
    auto undone = sheet.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, "Multileader");
    EXPECT_EQ(sheet.count(), 0u);
}

TEST(MLeaderTyped, ThreePointPromptsInEachOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> choose; // typed after the command name
        std::vector<std::string> prompts;
        std::vector<Vec3> leader;
        Vec3 landing;
    };
    const Case cases[] = {
        {"arrowhead first",
         {},
         {kArrowFirst, "MLEADER Specify next point:", "MLEADER Specify leader landing location:",
          "MLEADER Enter leader text:"},
         {{0, 0, 0}, {2, 2, 0}},
         {5, 2, 0}},
        {"landing first: picked from the landing, stored from the arrowhead",
         {"l"},
         {"MLEADER Specify leader landing location or [leader arrowHead first/Content "
          "first/Options] <Options>:",
          "MLEADER Specify next point:", "MLEADER Specify leader arrowhead location:",
          "MLEADER Enter leader text:"},
         {{5, 2, 0}, {2, 2, 0}},
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        LeaderSheet sheet;
        sheet.s.mleader_options.max_points = 3;
        sheet.type({"mleader"});
        sheet.type(c.choose);
        const Vec2 clicks[] = {{0, 0}, {2, 2}, {5, 2}};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(sheet.h.prompt(), c.prompts[i]) << c.what << " " << i;
            ASSERT_TRUE(sheet.h.click(clicks[i]).ok());
        }
        EXPECT_EQ(sheet.h.prompt(), c.prompts[3]) << c.what;
        sheet.type({"N"});
        const MLeader& ml = sheet.only_mleader();
        ASSERT_EQ(ml.leaders.size(), 1u) << c.what;
        EXPECT_EQ(ml.leaders[0], c.leader) << c.what;
        EXPECT_EQ(ml.landing, c.landing) << c.what;
    }
}

TEST(MLeaderTyped, ContentFirstAsksTheTextAfterTheLocation) {
    LeaderSheet sheet;
    sheet.type({"mleader", "c"});
    EXPECT_EQ(sheet.h.prompt(),
              "MLEADER Specify location of the text or [leader arrowHead first/leader Landing "
              "first/Options] <Options>:");
    ASSERT_TRUE(sheet.h.click({10, 0}).ok());
    EXPECT_EQ(sheet.h.prompt(), "MLEADER Enter leader text:");
    sheet.type({"LEFT"});
    EXPECT_EQ(sheet.h.prompt(), "MLEADER Specify leader arrowhead location:");
    ASSERT_TRUE(sheet.h.click({14, 3}).ok());
    // The arrowhead right of the landing puts the text on the left.
    const MLeader& ml = sheet.only_mleader();
    EXPECT_EQ(ml.leaders, (std::vector<std::vector<Vec3>>{{{14, 3, 0}}}));
    EXPECT_EQ(ml.landing, (Vec3{10, 0, 0}));
    EXPECT_EQ(ml.text, callout_note("LEFT", {6.5, 0}, 6));
}

TEST(MLeaderTyped, AngleConstraintsTurnTheNextPoints) {
    const double deg = std::numbers::pi / 180.0;
    LeaderSheet sheet;
    sheet.s.mleader_options.max_points = 3;
    sheet.type({"mleader", "o", "f", "45", "s", "90", "x"});
    EXPECT_DOUBLE_EQ(sheet.s.mleader_options.first_angle, 45 * deg);
    EXPECT_DOUBLE_EQ(sheet.s.mleader_options.second_angle, 90 * deg);
    ASSERT_TRUE(sheet.h.click({1, 1}).ok());
    // 5 away at 40 degrees becomes 5 away at exactly 45.
    const Vec2 second{1 + 5 * std::cos(40 * deg), 1 + 5 * std::sin(40 * deg)};
    const Vec2 turned{1 + 5 * std::cos(45 * deg), 1 + 5 * std::sin(45 * deg)};
    // The preview follows the same rule.
    const auto shown = sheet.s.preview(second);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(edit_test::near(shown[0].kind.get<MLeader>()->landing.xy(), turned, 1e-12));
    ASSERT_TRUE(sheet.h.click(second).ok());
    // From there, 3 along 200 degrees rounds to 180.
    ASSERT_TRUE(
        sheet.h.click(turned + Vec2{3 * std::cos(200 * deg), 3 * std::sin(200 * deg)}).ok());
    sheet.type({"A"});
    const MLeader& ml = sheet.only_mleader();
    ASSERT_EQ(ml.leaders.size(), 1u);
    ASSERT_EQ(ml.leaders[0].size(), 2u);
    EXPECT_TRUE(edit_test::near(ml.leaders[0][1].xy(), turned, 1e-12));
    EXPECT_TRUE(edit_test::near(ml.landing.xy(), turned - Vec2{3, 0}, 1e-12));
}

TEST(MLeaderTyped, EnterAfterOnePointCancelsAndEnterAfterTwoFinishes) {
    LeaderSheet sheet;
    sheet.s.mleader_options.max_points = 5;
    sheet.type({"mleader"});
    ASSERT_TRUE(sheet.h.click({0, 0}).ok());
    sheet.h.echoed();
    ASSERT_TRUE(sheet.h.enter().ok());
    EXPECT_TRUE(sheet.said("*Cancel*"));
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_EQ(sheet.count(), 0u);

    sheet.type({"mleader"});
    ASSERT_TRUE(sheet.h.click({0, 0}).ok());
    ASSERT_TRUE(sheet.h.click({3, 0}).ok());
    EXPECT_EQ(sheet.h.prompt(), "MLEADER Specify next point:");
    ASSERT_TRUE(sheet.h.enter().ok());
    EXPECT_EQ(sheet.h.prompt(), "MLEADER Enter leader text:");
    ASSERT_TRUE(sheet.h.enter().ok()); // empty text: no note
    const MLeader& ml = sheet.only_mleader();
    EXPECT_EQ(ml.landing, (Vec3{3, 0, 0}));
    EXPECT_FALSE(ml.text);
}

TEST(MLeaderTyped, MaxpointsAnswers) {
    LeaderSheet sheet;
    sheet.type({"mleader", "", "m"});
    EXPECT_EQ(sheet.h.prompt(), "MLEADER Enter the maximum points for leader line:");
    for (const char* wrong : {"1", "65", "-3", "2.5", "three", "99999999999"}) {
        sheet.h.echoed();
        sheet.type({wrong});
        EXPECT_TRUE(sheet.said("Requires an integer between 2 and 64.")) << wrong;
        EXPECT_EQ(sheet.h.prompt(), "MLEADER Enter the maximum points for leader line:") << wrong;
    }
    sheet.type({"+64"});
    EXPECT_EQ(sheet.h.prompt(), kMenu);
    EXPECT_EQ(sheet.s.mleader_options.max_points, 64u);
    sheet.type({"m", " 2 "});
    EXPECT_EQ(sheet.s.mleader_options.max_points, 2u);
    // Enter at a typed-answer prompt goes back to the menu unchanged.
    sheet.type({"m", ""});
    EXPECT_EQ(sheet.h.prompt(), kMenu);
    EXPECT_EQ(sheet.s.mleader_options.max_points, 2u);
}

TEST(MLeaderTyped, MenuAnswersAndWrongInput) {
    LeaderSheet sheet;
    sheet.type({"mleader", "o"});
    EXPECT_EQ(sheet.h.prompt(), kMenu);
    sheet.h.echoed();
    sheet.type({"bogus"});
    EXPECT_TRUE(sheet.said("Invalid option keyword."));
    EXPECT_EQ(sheet.h.prompt(), kMenu);
    ASSERT_TRUE(sheet.h.click({1, 1}).ok()); // points are ignored
    EXPECT_EQ(sheet.h.prompt(), kMenu);

    sheet.type({"l"});
    EXPECT_EQ(sheet.h.prompt(),
              "MLEADER Select a leader type or [Straight/sPline/None] <Straight>:");
    sheet.type({"zigzag"});
    EXPECT_TRUE(sheet.said("Invalid option keyword."));
    sheet.type({"p"});
    EXPECT_EQ(sheet.s.mleader_options.leader_type, LeaderKind::Spline);
    sheet.type({"a"});
    EXPECT_EQ(sheet.h.prompt(), "MLEADER Use landing or [Yes/No] <Yes>:");
    sheet.type({"n"});
    EXPECT_FALSE(sheet.s.mleader_options.landing);
    sheet.type({"f", "-10"});
    EXPECT_TRUE(sheet.said("Requires a valid angle."));
    EXPECT_EQ(sheet.h.prompt(), "MLEADER Enter first angle constraint:");
    // Enter goes back to the menu, eXit leaves it; at the first prompt
    // Enter opens the menu again.
    sheet.type({"", "x", "", "x"});
    EXPECT_EQ(sheet.h.prompt(), kArrowFirst);
    ASSERT_TRUE(sheet.h.click({0, 0}).ok());
    ASSERT_TRUE(sheet.h.click({4, 3}).ok());
    sheet.type({"N"});
    const MLeader& ml = sheet.only_mleader();
    EXPECT_TRUE(ml.spline);
    EXPECT_EQ(ml.dogleg, 0.0);
    EXPECT_EQ(ml.text, callout_note("N", {4.5, 3}, 4));
}

TEST(MLeaderTyped, BlockContentByName) {
    LeaderSheet sheet;
    sheet.type({"mleader", "o", "c", "b"});
    EXPECT_EQ(sheet.h.prompt(), "MLEADER Enter block name:");
    sheet.h.echoed();
    sheet.type({"door"});
    EXPECT_TRUE(sheet.said("Block \"door\" not found."));
    ASSERT_TRUE(sheet.h.enter().ok()); // no name held yet
    EXPECT_TRUE(sheet.said("Requires the name of a block defined in the drawing."));
    EXPECT_EQ(sheet.h.prompt(), "MLEADER Enter block name:");
    sheet.type({" box"});
    EXPECT_EQ(sheet.h.prompt(),
              "MLEADER Specify block attachment or [Center extents/Insertion point] <Center "
              "extents>:");
    sheet.type({"i", "x"});
    EXPECT_EQ(sheet.s.mleader_options.block, "BOX");
    EXPECT_TRUE(sheet.s.mleader_options.content_block);
    ASSERT_TRUE(sheet.h.click({0, 0}).ok());
    ASSERT_TRUE(sheet.h.click({4, 3}).ok()); // no text asked for a block
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    const MLeader& ml = sheet.only_mleader();
    ASSERT_TRUE(ml.block);
    EXPECT_EQ(ml.block->block, "BOX");
    EXPECT_EQ(ml.block->insert, (Vec3{7, 3, 0}));
    EXPECT_FALSE(ml.text);

    // The next run in a drawing without BOX falls back to text content.
    sheet.setup().blocks.erase("BOX");
    auto started = an::start_mleader(sheet.s);
    ASSERT_TRUE(started.ok());
    EXPECT_FALSE(dynamic_cast<an::MLeaderM&>(**started).content_block);
}

TEST(MLeaderTyped, LeaderTypeNone) {
    LeaderSheet sheet;
    sheet.type({"mleader", "o", "l", "n", "x"});
    EXPECT_EQ(sheet.h.prompt(), "MLEADER Specify location of the text or [Options] <Options>:");
    ASSERT_TRUE(sheet.h.click({2, 2}).ok());
    sheet.type({"HERE"});
    const MLeader& ml = sheet.only_mleader();
    EXPECT_TRUE(ml.leaders.empty());
    EXPECT_EQ(ml.text, callout_note("HERE", {2, 2}, 1));

    // No leader and no content: nothing to draw.
    LeaderSheet empty;
    empty.type({"mleader", "o", "l", "n", "c", "n", "x"});
    empty.h.echoed();
    ASSERT_TRUE(empty.h.click({2, 2}).ok());
    const std::vector<std::string> lines = empty.h.echoed();
    const std::vector<std::string> tail(lines.end() - std::min<std::size_t>(2, lines.size()),
                                        lines.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{
                  "A multileader needs a leader line or content; nothing was drawn.", "*Cancel*"}));
    EXPECT_EQ(empty.count(), 0u);
}

TEST(MLeaderTyped, OptionsCarryOverToTheNextRun) {
    LeaderSheet sheet;
    sheet.type({"mleader", "l", "o", "l", "p", "m", "3", "x"});
    sheet.h.escape();
    EXPECT_EQ(sheet.s.mleader_options.order, an::MLeaderOrder::LandingFirst);

    sheet.type({"mleader"});
    EXPECT_EQ(sheet.h.prompt(),
              "MLEADER Specify leader landing location or [leader arrowHead first/Content "
              "first/Options] <Options>:");
    ASSERT_TRUE(sheet.h.click({4, 3}).ok());
    ASSERT_TRUE(sheet.h.click({2, 0}).ok());
    EXPECT_EQ(sheet.h.prompt(), "MLEADER Specify leader arrowhead location:");
    ASSERT_TRUE(sheet.h.click({0, 0}).ok());
    sheet.type({"N"});
    const MLeader& ml = sheet.only_mleader();
    EXPECT_TRUE(ml.spline);
    EXPECT_EQ(ml.leaders, (std::vector<std::vector<Vec3>>{{{0, 0, 0}, {2, 0, 0}}}));

    // Out-of-range remembered values are brought into range by the starter.
    sheet.s.mleader_options.max_points = 100;
    auto started = an::start_mleader(sheet.s);
    ASSERT_TRUE(started.ok());
    EXPECT_EQ(dynamic_cast<an::MLeaderM&>(**started).max_points, 64u);
}

} // namespace
} // namespace zendral_engine::leader_test
