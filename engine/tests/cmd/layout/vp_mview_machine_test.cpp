// Typed MVIEW and the typed rows that start it: the Model-tab refusal, the
// first prompt with and without its options, counts and arrangements,
// picking viewports to switch or lock, restoring configurations, clipping by
// a picked object or a typed polygon, and the rubber band.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "mview_fixture.hpp"
#include "../../view_test_util.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_render/paper.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Input;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::Viewport;

// Both prompt constants hold the text without the command name, since `asked()` cuts that off.
// This one comes with the full option list, before a count or configuration has been chosen.
const std::string kMvtCornerPrompt =
    "Specify corner of viewport or [ON/OFF/Fit/Lock/Object/Polygonal/Restore/2/3/4] <Fit>:";
// Comes once a count with its arrangement, or a configuration to restore, is settled. Its text
// names Fit alone, but after a typed count the other options are still taken.
const std::string kMvtFirstCornerPrompt = "Specify first corner or [Fit] <Fit>:";

// The MVIEW sheet typed at like a user would.
struct MviewTyping : zendral_engine::edit_test::MviewSheet {
    // Reading the echoed lines also empties them, so what the fixture's setup printed can't be
    // mistaken for output of the command under test.
    MviewTyping() { h.echoed(); }
    // Writes each viewport as its lower left and upper right corner, in the order `viewports()`
    // gives them. Centre (30, 45), width 60 and height 30 become "(0,30)-(60,60)". Tests compare
    // whole lists, so the order of the tiles is checked too.
    std::vector<std::string> rects() const {
        std::vector<std::string> out;
        // The cast drops the fraction instead of rounding, so 29.999 would read as 29. Expected
        // rectangles therefore need whole-number edges.
        const auto n = [](double x) { return std::to_string(static_cast<long long>(x)); };
        for (const auto& [handle, v] : viewports())
            out.push_back("(" + n(v.center.x - v.width / 2) + "," + n(v.center.y - v.height / 2) +
                          ")-(" + n(v.center.x + v.width / 2) + "," + n(v.center.y + v.height / 2) +
                          ")");
        return out;
    }
    bool running() const { return s.running.has_value(); }
    // The prompt without the command name the command line shows before it.
    std::string asked() const {
        // "MVIEW Select viewports:" gives "Select viewports:". A prompt without a blank, such as
        // the idle "Command:", comes back whole.
        const std::string line = h.prompt();
        const auto space = line.find(' ');
        return space == std::string::npos ? line : line.substr(space + 1);
    }
};

TEST(MviewTyped, RefusedInTheModelTab) {
    MviewTyping t;
    // A document with no layout set stands in the Model tab.
    t.s.docs[t.s.current].layout.reset();
    t.type({"mview"});
    EXPECT_TRUE(t.said("** Command not allowed in Model Tab ** (switch to a layout first)"));
    EXPECT_FALSE(t.running());
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(MviewTyped, EnterAtTheFirstPromptFillsThePrintableArea) {
    MviewTyping t;
    t.type({"mv"});
    EXPECT_EQ(t.asked(), kMvtCornerPrompt);
    t.type({""});
    EXPECT_TRUE(t.said("1 viewport(s) created, zoomed to the model extents."));
    EXPECT_FALSE(t.running());
    const auto made = t.viewports();
    ASSERT_EQ(made.size(), 1u);
    // Fit is the default in angle brackets, so Enter alone must give a viewport exactly as wide
    // and high as the sheet's printable area.
    const Bounds2 area = zendral_render::paper::sheet(t.drawing(), "Layout1")->printable;
    EXPECT_DOUBLE_EQ(made[0].second.width, area.max.x - area.min.x);
    EXPECT_DOUBLE_EQ(made[0].second.height, area.max.y - area.min.y);
    // One undo step takes it away again.
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_TRUE(t.viewports().empty());
}

TEST(MviewTyped, LeavesTheViewportWorkedThroughFirst) {
    MviewTyping t;
    zendral_engine::view_test::enter_viewport(t.s, 40, 30, {0, 0}, 10);
    ASSERT_TRUE(t.s.docs[t.s.current].active_viewport);
    t.type({"mview"});
    // The viewport is left as soon as the command starts, before any answer, so the corners that
    // follow are points on the sheet and not in the model.
    EXPECT_FALSE(t.s.docs[t.s.current].active_viewport);
    EXPECT_EQ(t.s.space(), Space::paper("Layout1"));
    EXPECT_EQ(t.asked(), kMvtCornerPrompt);
    // The command has to end here, or the next "mview" would be read as an answer to the corner
    // prompt.
    t.h.escape();

    // A recorded viewport that no longer exists is forgotten as well.
    t.s.docs[t.s.current].active_viewport = Handle{0xFFFF};
    t.type({"mview"});
    EXPECT_FALSE(t.s.docs[t.s.current].active_viewport);
}

// Each case types a whole command into a fresh sheet and compares the tiles in the order they were
// made.
TEST(MviewTyped, CountsAndArrangements) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> rects;
    };
    // In the first case Enter takes the default Right: the large tile fills the right half,
    // (60,0)-(120,60), and the two small ones share the left, upper one first. The case with "h"
    // gives its corners in reverse and still gets upright tiles. A count of 4 has no arrangement
    // question, and two corners without a count make one viewport.
    const std::vector<Case> cases = {
        {{"mview", "3", "", "0,0", "120,60"},
         {"(0,30)-(60,60)", "(0,0)-(60,30)", "(60,0)-(120,60)"}},
        {{"mview", "3", "a", "0,0", "120,60"},
         {"(0,30)-(120,60)", "(0,0)-(60,30)", "(60,0)-(120,30)"}},
        {{"mview", "2", "h", "120,60", "0,0"}, {"(0,30)-(120,60)", "(0,0)-(120,30)"}},
        {{"mview", "4", "0,0", "120,60"},
         {"(0,30)-(60,60)", "(60,30)-(120,60)", "(0,0)-(60,30)", "(60,0)-(120,30)"}},
        {{"mview", "10,20", "40,50"}, {"(10,20)-(40,50)"}},
    };
    for (const Case& c : cases) {
        MviewTyping t;
        t.type(c.lines);
        EXPECT_EQ(t.rects(), c.rects) << c.lines[1];
        EXPECT_TRUE(t.said(std::to_string(c.rects.size()) +
                           " viewport(s) created, zoomed to the model extents."))
            << c.lines[1];
        EXPECT_FALSE(t.running());
    }
}

TEST(MviewTyped, PromptsAndRefusedAnswers) {
    MviewTyping t;
    t.type({"mview", "2"});
    EXPECT_EQ(t.asked(), "Enter viewport arrangement or [Horizontal/Vertical] <Vertical>:");
    t.type({"above"});
    EXPECT_TRUE(t.said("Invalid option keyword."));
    EXPECT_EQ(t.asked(), "Enter viewport arrangement or [Horizontal/Vertical] <Vertical>:");
    t.type({"v"});
    EXPECT_EQ(t.asked(), kMvtFirstCornerPrompt);
    // A new count is taken at the corner prompt and replaces the earlier 2. The arrangement
    // question changes with it: four more choices, and Right instead of Vertical as the default.
    t.type({"3"});
    EXPECT_EQ(
        t.asked(),
        "Enter viewport arrangement or [Horizontal/Vertical/Above/Below/Left/Right] <Right>:");
    t.type({"l"});
    EXPECT_EQ(t.asked(), kMvtFirstCornerPrompt);
    // The options stay accepted after a count.
    t.type({"banana"});
    EXPECT_TRUE(t.said("Requires a point or option keyword."));
    // 4 goes straight back to the corner prompt, where "lock" is still understood although the
    // prompt doesn't list it.
    t.type({"4", "lock"});
    EXPECT_EQ(t.asked(), "Lock the view of viewports? [ON/OFF]:");
    // The ON/OFF question shows no default, so Enter is refused like a wrong keyword.
    t.type({""});
    EXPECT_TRUE(t.said("Invalid option keyword."));
    EXPECT_TRUE(t.viewports().empty());
}

TEST(MviewTyped, FailedCreationReturnsToTheFirstPrompt) {
    MviewTyping t;
    // Both corners have x = 0, so the rectangle has height 50 but no width.
    t.type({"mview", "2", "h", "0,0", "0,50"});
    EXPECT_TRUE(t.said("MVIEW: the viewport has no area"));
    EXPECT_TRUE(t.running());
    EXPECT_EQ(t.asked(), kMvtFirstCornerPrompt);
    // Count and arrangement are kept.
    t.type({"0,0", "120,60"});
    EXPECT_EQ(t.rects(), (std::vector<std::string>{"(0,30)-(120,60)", "(0,0)-(120,30)"}));
}

TEST(MviewTyped, VportsRowsChooseByTab) {
    {
        MviewTyping t;
        // This row brings its own count and arrangement, so the first question is already the
        // corner. The tiles below match those of a typed 3 with Right.
        t.type({"vports.3"});
        EXPECT_EQ(t.asked(), kMvtFirstCornerPrompt);
        // Refused here, while the same word is accepted after a count typed in MVIEW, although
        // both show the same prompt.
        t.type({"lock"});
        EXPECT_TRUE(t.said("Requires a point or option keyword."));
        t.type({"0,0", "120,60"});
        EXPECT_EQ(t.rects(),
                  (std::vector<std::string>{"(0,30)-(60,60)", "(0,0)-(60,30)", "(60,0)-(120,60)"}));
        EXPECT_TRUE(t.said("3 viewport(s) created, zoomed to the model extents."));
    }
    {
        MviewTyping t;
        t.type({"vports"});
        EXPECT_EQ(t.asked(), kMvtCornerPrompt);
        t.h.escape();
        t.type({"vports.1", ""});
        EXPECT_TRUE(t.said("1 viewport(s) created, zoomed to the model extents."));
        // -VPORTS with a count in a layout hands over to MVIEW as well.
        t.type({"-vports"});
        EXPECT_EQ(t.asked(), kMvtCornerPrompt);
        t.h.escape();
    }
    {
        MviewTyping t;
        // Without a layout the same rows ask the Model tab's questions: `vports.2` wants an
        // arrangement first, not a corner.
        t.s.docs[t.s.current].layout.reset();
        t.type({"vports"});
        EXPECT_EQ(t.asked(), "Enter an option or [Save/Restore/Delete/Join/SIngle/?/2/3/4] <3>:");
        t.h.escape();
        t.type({"vports.2"});
        EXPECT_EQ(t.asked(), "Enter a configuration option or [Horizontal/Vertical] <Vertical>:");
    }
}

TEST(MviewTyped, PickViewportsToSwitchOn) {
    MviewTyping t;
    const Handle a = t.viewport_at({{0, 0}, {50, 50}}, false);
    const Handle b = t.viewport_at({{100, 0}, {150, 50}}, false);
    t.type({"mview", "on"});
    EXPECT_EQ(t.asked(), "Select viewports:");
    ASSERT_TRUE(t.h.click({10, 10}).ok());
    EXPECT_TRUE(t.said("1 viewport(s) selected."));
    ASSERT_TRUE(t.h.click({120, 20}).ok());
    EXPECT_TRUE(t.said("2 viewport(s) selected."));
    // (20, 20) lies in the first viewport, which is picked already. A second pick is answered as
    // if nothing were there, and the count stays at 2.
    ASSERT_TRUE(t.h.click({20, 20}).ok());
    EXPECT_TRUE(t.said("No viewport found there."));
    // This point falls in the gap between the two viewports, which end at x = 50 and start at x =
    // 100.
    ASSERT_TRUE(t.h.click({80, 20}).ok());
    EXPECT_TRUE(t.said("No viewport found there."));
    // Picks are just collected; the viewports change when Enter ends the selection.
    EXPECT_FALSE(t.kind<Viewport>(a)->on);
    const auto history = t.s.history.size();
    t.type({""});
    EXPECT_EQ(t.s.history.size(), history); // ends without a message
    EXPECT_FALSE(t.running());
    EXPECT_TRUE(t.kind<Viewport>(a)->on);
    EXPECT_TRUE(t.kind<Viewport>(b)->on);
}

TEST(MviewTyped, LockBySelectionAndEnterWithNothing) {
    MviewTyping t;
    const Handle a = t.viewport_at({{0, 0}, {50, 50}});
    const Handle line = t.line({200, 0}, {210, 0}, Space::paper("Layout1"));
    t.type({"mview", "l", "on"});
    // Three handles count as one viewport: the line is passed over and the repeated handle is
    // taken once.
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{line, a, a}}}).ok());
    EXPECT_TRUE(t.said("1 viewport(s) selected."));
    t.type({""});
    EXPECT_TRUE(t.kind<Viewport>(a)->locked);

    // Enter with nothing picked changes nothing.
    const auto before = t.s.docs[t.s.current].drawing;
    t.type({"mview", "off", ""});
    EXPECT_FALSE(t.running());
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

TEST(MviewTyped, RestoreAsksForAConfiguration) {
    MviewTyping t;
    t.type({"mview", "r"});
    EXPECT_EQ(t.asked(), "Enter viewport configuration name or [?] <*Active>:");
    t.type({"?"});
    EXPECT_TRUE(t.said("No saved viewport configurations."));
    EXPECT_EQ(t.asked(), "Enter viewport configuration name or [?] <*Active>:");
    // An unknown name leaves the command at the name prompt, so the Enter that follows picks the
    // default *Active.
    t.type({"Nowhere"});
    EXPECT_TRUE(t.said("Could not find viewport configuration \"Nowhere\"."));
    t.type({""});
    EXPECT_EQ(t.asked(), kMvtFirstCornerPrompt);
    t.type({"0,0", "100,50"});
    EXPECT_TRUE(t.said("1 viewport(s) restored from \"*Active\"."));
    EXPECT_EQ(t.rects(), (std::vector<std::string>{"(0,0)-(100,50)"}));

    // A refused rectangle goes back to the first prompt.
    t.type({"mview", "r", "", "5,5", "5,9"});
    EXPECT_TRUE(t.said("MVIEW: the viewport has no area"));
    EXPECT_EQ(t.asked(), kMvtCornerPrompt);
    t.h.escape();

    MviewTyping u;
    // Tile corners are fractions of the rectangle given later. The second tile of Pair runs from
    // (0.5, 0) to (1, 1), which in a rectangle of 100 × 40 is (50,0)-(100,40).
    u.setup().vport_configs = {
        {"Pair", {{{0, 0}, {0.5, 1}, {1, 1}, 5, 1}, {{0.5, 0}, {1, 1}, {2, 2}, 5, 1}}},
        {"Solo", {{{0, 0}, {1, 1}, {1, 1}, 5, 1}}}};
    u.type({"mview", "restore", "?"});
    EXPECT_TRUE(u.said("Pair, Solo"));
    // The name is found despite the blanks around it and the small p. The closing message repeats
    // it as typed, without the blanks, not as stored.
    u.type({"  pair ", "0,0"});
    // The rubber band shows the tiles in the rectangle so far.
    const auto band = u.s.running->machine->preview(u.s, {100, 40});
    ASSERT_EQ(band.size(), 2u);
    const auto* right = band[1].kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->vertices[0].p, (Vec2{50, 0}));
    EXPECT_EQ(right->vertices[2].p, (Vec2{100, 40}));
    u.type({"100,40"});
    EXPECT_TRUE(u.said("2 viewport(s) restored from \"pair\"."));
    EXPECT_EQ(u.rects(), (std::vector<std::string>{"(0,0)-(50,40)", "(50,0)-(100,40)"}));
}

TEST(MviewTyped, ClipByAPickedObject) {
    MviewTyping t;
    const Space paper = Space::paper("Layout1");
    const Handle circle = t.add(EntityKind{zendral_model::Circle{{50, 50, 0}, 20}}, paper);
    const Handle line = t.line({200, 0}, {260, 0}, paper);
    t.type({"mview", "o"});
    EXPECT_EQ(t.asked(), "Select object to clip viewport:");
    ASSERT_TRUE(t.h.click({400, 400}).ok());
    EXPECT_TRUE(t.said("No object found."));
    // A click on an unusable object asks for another one, while the selection of the same line
    // further down leaves the object prompt.
    ASSERT_TRUE(t.h.click({230, 0}).ok()); // an open line bounds nothing
    EXPECT_TRUE(t.running());
    EXPECT_EQ(t.asked(), "Select object to clip viewport:");
    EXPECT_TRUE(t.viewports().empty());
    // The circle has its centre at (50, 50) and radius 20, so this point lies on its curve.
    ASSERT_TRUE(t.h.click({70, 50}).ok());
    EXPECT_TRUE(t.said("Viewport created, zoomed to the model extents."));
    ASSERT_EQ(t.viewports().size(), 1u);
    // The viewport refers to the picked object itself as its boundary, not to a copy under another
    // handle.
    EXPECT_EQ(t.viewports()[0].second.clip, circle);

    // A one-object selection that cannot clip goes back to the first prompt.
    t.type({"mview", "o"});
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{line}}}).ok());
    EXPECT_EQ(t.asked(), kMvtCornerPrompt);
    t.h.escape();

    // One that can clip ends the command without a word.
    const Handle square =
        t.add(EntityKind{zendral_model::LwPolyline{{zendral_geom::PolyVertex::make({300, 0}),
                                                    zendral_geom::PolyVertex::make({340, 0}),
                                                    zendral_geom::PolyVertex::make({340, 40})},
                                                   true}},
              paper);
    t.type({"mview", "o"});
    // Empties the echoed lines, so the check for silence below sees nothing but the selection's
    // own output.
    t.h.echoed();
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{square}}}).ok());
    EXPECT_FALSE(t.running());
    EXPECT_TRUE(t.h.echoed().empty());
    ASSERT_EQ(t.viewports().size(), 2u);
    EXPECT_EQ(t.viewports()[1].second.clip, square);
}

TEST(MviewTyped, PolygonalViewport) {
    MviewTyping t;
    t.type({"mview.polygonal", "0,0", "100,0", "100,50"});
    // The cursor stands in for a fourth corner; the band is a single entity, however many corners
    // are typed.
    EXPECT_EQ(t.s.running->machine->preview(t.s, {0, 50}).size(), 1u);
    t.type({""});
    EXPECT_TRUE(t.said("Viewport created, zoomed to the model extents."));
    ASSERT_EQ(t.viewports().size(), 1u);
    EXPECT_TRUE(t.viewports()[0].second.clip.has_value());

    // A polygon whose viewport is refused leaves no boundary and starts over.
    MviewTyping u;
    // Counts everything on the sheet, not just viewports, because a boundary left behind would be
    // an ordinary entity there.
    const std::size_t before = u.count(Space::paper("Layout1"));
    u.type({"mview", "p", "0,0", "20000000,0", "20000000,20000000", ""});
    EXPECT_TRUE(u.running());
    EXPECT_EQ(u.asked(), kMvtCornerPrompt);
    EXPECT_EQ(u.count(Space::paper("Layout1")), before);
}

TEST(MviewTyped, RubberBandOfTheCorners) {
    MviewTyping t;
    t.type({"mview", "3", "above", "0,0"});
    // Above puts the full-width tile first: the upper half of 120 × 60, from (0, 30) to (120, 60),
    // with its corners running counterclockwise from the lower left.
    const auto band = t.s.running->machine->preview(t.s, {120, 60});
    ASSERT_EQ(band.size(), 3u);
    const auto* top = band[0].kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->closed);
    ASSERT_EQ(top->vertices.size(), 4u);
    EXPECT_EQ(top->vertices[0].p, (Vec2{0, 30}));
    EXPECT_EQ(top->vertices[1].p, (Vec2{120, 30}));
    EXPECT_EQ(top->vertices[2].p, (Vec2{120, 60}));
    EXPECT_EQ(top->vertices[3].p, (Vec2{0, 60}));
    // Asking for the preview doesn't answer the prompt: the command still waits for the second
    // corner.
    EXPECT_EQ(t.asked(), "Specify opposite corner:");
}

} // namespace
