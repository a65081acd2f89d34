// The typed ZOOM: options, windows, scale factors, realtime drags and the
// dynamic view box, driven from the command line.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../view_test_util.hpp"
#include "cmd/view/view.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using zendral_engine::Input;
using zendral_engine::View;
using zendral_engine::testing::Harness;
using zendral_engine::view_test::kStart;
using zendral_engine::view_test::previous;
using zendral_engine::view_test::same_view;
using zendral_engine::view_test::view_of;
using zendral_geom::Vec2;

// The prompts are compared as whole strings, including the name in front. Rows started under
// another name, such as zoom.window, show that name instead and cannot use these constants.
constexpr const char* kStartPrompt =
    "ZOOM Specify corner of window, enter a scale factor (nX or nXP) "
    "or [All/Center/Dynamic/Extents/Previous/Scale/Window/Object] <real time>:";
constexpr const char* kRealtimePrompt =
    "ZOOM Drag up to zoom in or down to zoom out; press Esc or Enter to exit:";
// In both steps of the dynamic box Enter accepts the box as it stands; a point moves on to the
// other step.
constexpr const char* kPlacePrompt = "ZOOM Specify center of view box <accept>:";
constexpr const char* kSizePrompt = "ZOOM Specify size of view box <accept>:";

// The fixture of the JSON tests: view (210, 148.5) height 297, a line
// (0, 0)-(100, 20), limits (0, 0)-(40, 10), canvas 1000 × 500.
struct TypedZoom {
    // The harness must exist before the constructor body runs, because prepare works on its
    // session and returns the handle of the line it added.
    Harness h;
    zendral_model::Handle line;
    TypedZoom() { line = zendral_engine::view_test::prepare(h.session()); }

    // Types the lines in turn, an empty one standing for Enter. A failed ASSERT returns from this
    // function only, so the calling test carries on with its own checks.
    void type(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) ASSERT_TRUE(h.type(l).ok()) << l;
    }
    View view() const { return view_of(h.session()); }
};

TEST(ViewZoomTyped, EachRoadEndsInItsView) {
    // A whole dialogue from the command name to its end, and the view it must leave behind.
    struct Case {
        std::vector<std::string> lines; // "" is Enter
        View expected;
    };
    const View extents{{50.0, 10.0}, 52.5};
    // The same text means different things at different steps. At the start prompt 2 is a scale
    // relative to the limits, 20 / 2 = 10, while after a centre 5 is the height itself and 2x
    // divides the current one, 297 / 2 = 148.5. Input that cannot be used is asked for again, so
    // "abc" in the middle does not end the command. In the last row the first Enter starts
    // realtime and the second leaves it.
    const std::vector<Case> cases = {
        {{"zoom", "0,0", "10,10"}, {{5.0, 5.0}, 10.0}},
        {{"zoom 10,10 -10,0"}, {{0.0, 5.0}, 10.0}},
        {{"z", "w", "0,0", "10,10"}, {{5.0, 5.0}, 10.0}},
        {{"zoom.window", "0,0", "10,10"}, {{5.0, 5.0}, 10.0}},
        {{"zoom", "e"}, extents},
        {{"zoom", "Extents"}, extents},
        {{"zoom", "a"}, {{50.0, 10.0}, 52.0}},
        {{"zoom", "2x"}, {kStart.center, 148.5}},
        // A bare number is relative to the limits, which fit at height 20.
        {{"zoom", "2"}, {kStart.center, 10.0}},
        {{"zoom", "0.5xp"}, {kStart.center, 594.0}}, // no viewport: as 0.5x
        {{"zoom", "s", "4x"}, {kStart.center, 74.25}},
        {{"zoom", "s", "abc", "4x"}, {kStart.center, 74.25}},
        {{"zoom", "c", "1,2", "2x"}, {{1.0, 2.0}, 148.5}},
        {{"zoom", "c", "1,2", "5"}, {{1.0, 2.0}, 5.0}},
        {{"zoom", "c", "1,2", "0", "abc", "7"}, {{1.0, 2.0}, 7.0}},
        {{"zoom", "c", "1,2", ""}, {{1.0, 2.0}, 297.0}},
        {{"zoom", "c", "abc", "1,2", "1'"}, {{1.0, 2.0}, 12.0}},
        // Ended without zooming.
        {{"zoom", "w", ""}, kStart},
        {{"zoom", "1,1", ""}, kStart},
        {{"zoom", "s", ""}, kStart},
        {{"zoom", "c", ""}, kStart},
        {{"zoom", "p"}, kStart},
        {{"zoom", "o"}, kStart}, // nothing selected
        {{"zoom", "", ""}, kStart},
    };
    for (const Case& c : cases) {
        TypedZoom t;
        t.type(c.lines);
        std::string script;
        // The brackets make an Enter visible as [] in a failure message.
        for (const std::string& l : c.lines) script += "[" + l + "]";
        EXPECT_TRUE(same_view(t.view(), c.expected)) << script;
        // Every dialogue must be complete: a command still waiting here would mean that a step was
        // missing or added.
        EXPECT_EQ(t.h.prompt(), "Command:") << script;
    }
}

TEST(ViewZoomTyped, PromptsOfEachStep) {
    TypedZoom t;
    t.type({"zoom"});
    EXPECT_EQ(t.h.prompt(), kStartPrompt);
    t.type({"3,4"});
    EXPECT_EQ(t.h.prompt(), "ZOOM Specify opposite corner:");
    // The base is where the rubber band starts, here the first corner just typed.
    EXPECT_EQ(t.h.session().current_prompt()->base, (std::optional<Vec2>(Vec2{3.0, 4.0})));
    // Cancels the command, so that the next line typed starts a new one and is not taken as an
    // answer to this prompt.
    t.h.escape();

    t.type({"zoom", "w"});
    EXPECT_EQ(t.h.prompt(), "ZOOM Specify first corner:");
    t.h.escape();
    // The command line names the row that was started.
    t.type({"zoom.window"});
    EXPECT_EQ(t.h.prompt(), "ZOOM.WINDOW Specify first corner:");
    t.h.escape();

    t.type({"zoom", "c"});
    EXPECT_EQ(t.h.prompt(), "ZOOM Specify center point:");
    t.type({"1,1"});
    // The default is the frame's height in its shortest form.
    EXPECT_EQ(t.h.prompt(), "ZOOM Enter magnification or height <297>:");
    t.h.escape();
    // 0.1 has no exact binary form, so it shows whether the prompt prints the short form or a long
    // tail of digits.
    ASSERT_TRUE(t.h.session().execute("view.set", {{"center", {0, 0}}, {"height", 0.1}}).ok());
    t.type({"zoom", "c", "1,1"});
    EXPECT_EQ(t.h.prompt(), "ZOOM Enter magnification or height <0.1>:");
    t.h.escape();

    t.type({"zoom", "s"});
    EXPECT_EQ(t.h.prompt(), "ZOOM Enter a scale factor (nX or nXP):");
    t.h.escape();
    // Enter at the start prompt takes the default shown in angle brackets, real time.
    t.type({"zoom", ""});
    EXPECT_EQ(t.h.prompt(), kRealtimePrompt);
    t.h.escape();
    EXPECT_EQ(t.h.prompt(), "Command:");
}

// The last line of each case is the one refused. The message must be the latest thing echoed and
// the prompt must be the one that was open, so the step neither ends nor moves on.
TEST(ViewZoomTyped, UnusableInputIsRejectedAndAskedAgain) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    };
    const std::vector<Case> cases = {
        {{"zoom", "xyz"}, "Requires a point, scale factor or option keyword.", kStartPrompt},
        {{"zoom", "-2x"}, "Requires a point, scale factor or option keyword.", kStartPrompt},
        {{"zoom", "c", "abc"}, "Requires a point.", "ZOOM Specify center point:"},
        {{"zoom", "c", "1,2", "0"},
         "Requires a scale factor (n, nX or nXP).",
         "ZOOM Enter magnification or height <297>:"},
        {{"zoom", "c", "1,2", "abc"},
         "Requires a scale factor (n, nX or nXP).",
         "ZOOM Enter magnification or height <297>:"},
        {{"zoom", "c", "1,2", "0x"},
         "Requires a scale factor (n, nX or nXP).",
         "ZOOM Enter magnification or height <297>:"},
        {{"zoom", "s", "0"},
         "Requires a scale factor (n, nX or nXP).",
         "ZOOM Enter a scale factor (nX or nXP):"},
        {{"zoom", "d", "abc"}, "Requires a point, or Enter to accept the view.", kPlacePrompt},
        {{"zoom", "d", "0,0", "abc"},
         "Requires a point, or Enter to accept the view.",
         kSizePrompt},
    };
    for (const Case& c : cases) {
        // A new fixture per case, since each dialogue is left unfinished at its prompt.
        TypedZoom t;
        t.type(c.lines);
        const std::vector<std::string> echoed = t.h.echoed();
        ASSERT_FALSE(echoed.empty());
        EXPECT_EQ(echoed.back(), c.message) << c.lines.back();
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.lines.back();
    }

    // A keyword the start step does not know.
    TypedZoom t;
    t.type({"zoom"});
    // Empties what has been echoed so far, so that the exact comparison below sees only the answer
    // to the keyword.
    t.h.echoed();
    // Sent as a keyword and not typed, because typed text that fits nothing gets the longer
    // message about points and factors instead.
    ASSERT_TRUE(t.h.session().input(Input{Input::Keyword{"Bogus"}}).ok());
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{"Invalid option keyword."});
    EXPECT_EQ(t.h.prompt(), kStartPrompt);
    // Selections are passed over at the start prompt.
    ASSERT_TRUE(t.h.session().input(Input{Input::Selection{{t.line}}}).ok());
    EXPECT_TRUE(t.h.echoed().empty());
    EXPECT_EQ(t.h.prompt(), kStartPrompt);
}

// The option inside ZOOM stays silent when there is nothing to go back to, unlike the row
// zoom.previous, which echoes a message.
TEST(ViewZoomTyped, PreviousWithNothingSavedSaysNothing) {
    TypedZoom t;
    t.type({"zoom"});
    t.h.echoed();
    t.type({"p"});
    EXPECT_TRUE(t.h.echoed().empty());
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(ViewZoomTyped, ObjectUsesTheSelection) {
    const View around_line{{50.0, 10.0}, 55.0};
    {
        TypedZoom t;
        // Selected before the command starts, so the option can use the objects at once without
        // asking for them.
        t.h.session().set_selection({t.line});
        t.type({"zoom", "o"});
        EXPECT_TRUE(same_view(t.view(), around_line));
    }
    {
        // The menu row asks for the objects first.
        TypedZoom t;
        t.type({"zoom.object"});
        EXPECT_EQ(t.h.prompt(), "ZOOM.OBJECT Select objects:");
        ASSERT_TRUE(t.h.session().input(Input{Input::Selection{{t.line}}}).ok());
        // The selection alone does not end the step; Enter closes it and sets off the zoom.
        ASSERT_TRUE(t.h.enter().ok());
        EXPECT_TRUE(same_view(t.view(), around_line));
        EXPECT_EQ(t.h.prompt(), "Command:");
    }
}

// --- Realtime ---

TEST(ViewZoomTyped, RealtimeDragsZoomAboutTheCentre) {
    // The height is multiplied by 2^(dy / 250), 250 being half the canvas height. A drag of -125
    // gives 2^-0.5 and so 297 / √2. For 20 × 500 the exponent would be 40 but is held at 16, which
    // gives the factor 65536. Negative values are drags upwards and zoom in.
    struct Case {
        double dy;
        double height;
    };
    // The canvas is 500 pixels high: a drag of 250 is one doubling.
    const std::vector<Case> cases = {
        {-250.0, 148.5},
        {250.0, 594.0},
        {-125.0, 297.0 / std::sqrt(2.0)},
        {0.0, 297.0},
        {-20.0 * 500.0, 297.0 / 65536.0}, // the exponent stops at 16
        {20.0 * 500.0, 297.0 * 65536.0},
    };
    for (const Case& c : cases) {
        TypedZoom t;
        t.type({"zoom", ""});
        // Taken after realtime has been entered, so that only the drag itself is counted.
        const auto revision = t.h.session().docs[0].revision;
        ASSERT_TRUE(t.h.session().realtime_zoom(c.dy).ok());
        EXPECT_TRUE(same_view(t.view(), {kStart.center, c.height})) << c.dy;
        // This holds for the drag of 0 as well, which advances the counter although the view stays
        // the same.
        EXPECT_EQ(t.h.session().docs[0].revision, revision + 1);
        // Drags record nothing; the view before realtime was recorded once.
        EXPECT_EQ(previous(t.h.session()), std::vector<View>{kStart});
    }
}

TEST(ViewZoomTyped, RealtimeEndsOnEnterAndPreviousGoesBack) {
    TypedZoom t;
    t.type({"zoom.realtime"});
    const std::string realtime =
        "ZOOM.REALTIME Drag up to zoom in or down to zoom out; press Esc or Enter to exit:";
    EXPECT_EQ(t.h.prompt(), realtime);
    ASSERT_TRUE(t.h.session().realtime_zoom(-250.0).ok());
    // Drags add up, each starting from the view the last one left: 297 / 2 / 2 = 74.25.
    ASSERT_TRUE(t.h.session().realtime_zoom(-250.0).ok());
    t.type({"1,1", "abc"}); // ignored
    EXPECT_EQ(t.h.prompt(), realtime);
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.view().height, 297.0 / 4.0);
    // One Previous undoes both drags together, because only the view before realtime was recorded.
    ASSERT_TRUE(t.h.session().execute("zoom.previous", nullptr).ok());
    EXPECT_EQ(t.view(), kStart);

    // Escape keeps the zoom.
    t.type({"zoom", ""});
    ASSERT_TRUE(t.h.session().realtime_zoom(250.0).ok());
    t.h.escape();
    // Cancelling ends the command but does not bring back the earlier view of height 297.
    EXPECT_EQ(t.view().height, 594.0);
}

// A drag only counts while the realtime step is the one waiting. Elsewhere the call succeeds
// without effect, so the caller need not know which command is running.
TEST(ViewZoomTyped, DragsOutsideRealtimeDoNothing) {
    TypedZoom t;
    const auto revision = t.h.session().docs[0].revision;
    ASSERT_TRUE(t.h.session().realtime_zoom(-250.0).ok()); // no command
    t.type({"zoom"});
    ASSERT_TRUE(t.h.session().realtime_zoom(-250.0).ok()); // the start step
    t.h.escape();
    t.type({"pan"});
    ASSERT_TRUE(t.h.session().realtime_zoom(-250.0).ok());
    t.h.escape();
    t.type({"zoom", ""});
    // Here realtime is active, so it is the value that is turned down: neither NaN nor infinity
    // gives a usable height.
    ASSERT_TRUE(t.h.session().realtime_zoom(std::nan("")).ok());
    ASSERT_TRUE(t.h.session().realtime_zoom(std::numeric_limits<double>::infinity()).ok());
    EXPECT_EQ(t.view(), kStart);
    // Compared with the count from before the first drag, so none of the four steps may have
    // advanced it.
    EXPECT_EQ(t.h.session().docs[0].revision, revision);
}

// --- The dynamic view box ---

// From the fixture the overview shows the frame (-87, 0)-(507, 297) united
// with the line, widened by 29.7 on each side.
const View kOverview{{210.0, 148.5}, 356.4};

// The view is zoomed out to the overview while the box is set, and the box starts with the size of
// the old frame, 594 × 297. Points alternate between placing its centre and setting its size until
// Enter accepts it.
TEST(ViewZoomTyped, DynamicBoxPlacedAndSized) {
    TypedZoom t;
    t.type({"zoom", "d"});
    EXPECT_EQ(t.h.prompt(), kPlacePrompt);
    EXPECT_TRUE(same_view(t.view(), kOverview));

    t.type({"50,10"});
    // Centred on x = 50 and 594 wide, the box has its left edge at 50 - 297 = -247. That edge
    // stays fixed while the size is chosen.
    EXPECT_EQ(t.h.prompt(), kSizePrompt);
    // The rubber band runs from the middle of the box's left edge.
    EXPECT_EQ(t.h.session().current_prompt()->base, (std::optional<Vec2>(Vec2{-247.0, 10.0})));
    // Only x counts: the width runs from -247 to -147, the height follows from the aspect 2, and
    // the 80 is ignored. The new centre is therefore x = -247 + 50 = -197, with y still 10.
    t.type({"-147,80"}); // 100 wide, so 50 high
    EXPECT_EQ(t.h.prompt(), kPlacePrompt);
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(same_view(t.view(), {{-197.0, 10.0}, 50.0}));
    // Only the view before the command is there to go back to.
    EXPECT_EQ(previous(t.h.session()), std::vector<View>{kStart});
}

// The point lies left of the fixed edge and would give a negative width. The floor takes over, 594
// / 1000 = 0.594, so the height is half of that, 0.297, and the centre lies 0.297 to the right of
// the edge.
TEST(ViewZoomTyped, DynamicBoxHasAMinimumWidth) {
    TypedZoom t;
    t.type({"zoom.dynamic", "50,10", "-300,0", ""});
    // Left of the box's left edge: a thousandth of its width, 0.594.
    EXPECT_TRUE(same_view(t.view(), {{-247.0 + 0.297, 10.0}, 0.297}));
}

// The untouched box equals the old frame, so accepting it restores that view exactly. The history
// must be empty too, since a Previous to the same view would have no visible effect.
TEST(ViewZoomTyped, DynamicAcceptedAtOnceChangesNothing) {
    TypedZoom t;
    t.type({"zoom.dynamic"});
    EXPECT_TRUE(same_view(t.view(), kOverview));
    t.type({""});
    EXPECT_EQ(t.view(), kStart);
    EXPECT_TRUE(previous(t.h.session()).empty());
}

// Escape does not undo the step to the overview. The view before the command is on the history, so
// Previous can still reach it.
TEST(ViewZoomTyped, DynamicCancelledStaysAtTheOverview) {
    TypedZoom t;
    t.type({"zoom", "d", "1,1"});
    t.h.escape();
    EXPECT_TRUE(same_view(t.view(), kOverview));
    EXPECT_EQ(previous(t.h.session()), std::vector<View>{kStart});
}

// --- Rubber band ---

std::vector<Vec2> corners_of(const zendral_model::Entity& e) {
    // Stays empty for an entity that is not a closed polyline, so the comparison in the calling
    // test fails with a readable difference instead of a null pointer being read.
    std::vector<Vec2> out;
    const auto* pl = e.kind.get<zendral_model::LwPolyline>();
    if (pl == nullptr || !pl->closed) return out;
    for (const auto& v : pl->vertices) {
        // A bulge other than 0 would make the edge an arc, and the corners alone would not reveal
        // it.
        EXPECT_EQ(v.bulge, 0.0);
        out.push_back(v.p);
    }
    return out;
}

TEST(ViewZoomTyped, PreviewDrawsTheWindowAndTheBoxes) {
    TypedZoom t;
    t.type({"zoom"});
    // No corner has been given yet, so there is nothing to stretch a window from.
    EXPECT_TRUE(t.h.session().preview({4.0, 2.0}).empty());
    t.type({"1,1"});
    auto band = t.h.session().preview({4.0, 3.0});
    // The count is asserted because the entries are read by index below; the same goes for the two
    // counts further down.
    ASSERT_EQ(band.size(), 1u);
    // The corners run counter-clockwise from the lower left, and the comparison depends on that
    // order.
    EXPECT_EQ(corners_of(band[0]), (std::vector<Vec2>{{1, 1}, {4, 1}, {4, 3}, {1, 3}}));
    t.h.escape();

    t.type({"zoom", "d"});
    band = t.h.session().preview({100.0, 50.0});
    ASSERT_EQ(band.size(), 6u);
    // The overview rectangle: the drawing's extents.
    EXPECT_EQ(corners_of(band[0]), (std::vector<Vec2>{{0, 0}, {100, 0}, {100, 20}, {0, 20}}));
    // The frame before the overview, and the box on it.
    const std::vector<Vec2> frame{{-87, 0}, {507, 0}, {507, 297}, {-87, 297}};
    EXPECT_EQ(corners_of(band[1]), frame);
    // The box has not been moved or sized yet, so it still coincides with the frame.
    EXPECT_EQ(corners_of(band[2]), frame);
    // The box where the cursor would put it, with its diagonals.
    const std::vector<Vec2> placed{{-197, -98.5}, {397, -98.5}, {397, 198.5}, {-197, 198.5}};
    // The box keeps its size of 594 × 297 and is centred on the cursor at (100, 50): x from 100 -
    // 297 to 100 + 297, y from 50 - 148.5 to 50 + 148.5.
    EXPECT_EQ(corners_of(band[3]), placed);
    const auto* d1 = band[4].kind.get<zendral_model::Line>();
    const auto* d2 = band[5].kind.get<zendral_model::Line>();
    // get returns null for an entity of another kind, so both pointers are checked before their
    // ends are read.
    ASSERT_TRUE(d1 && d2);
    EXPECT_EQ(d1->a.xy(), placed[0]);
    EXPECT_EQ(d1->b.xy(), placed[2]);
    EXPECT_EQ(d2->a.xy(), placed[3]);
    EXPECT_EQ(d2->b.xy(), placed[1]);

    // Places the box back on the old frame's centre, which puts its left edge at -87 and moves on
    // to the sizing step.
    t.type({"210,148.5"});
    band = t.h.session().preview({-27.0, 0.0});
    // Two fewer than while placing: the diagonals belong to the placing step only.
    ASSERT_EQ(band.size(), 4u);
    // Sized from the left edge at -87: 60 wide, 30 high.
    EXPECT_EQ(corners_of(band[3]),
              (std::vector<Vec2>{{-87, 133.5}, {-27, 133.5}, {-27, 163.5}, {-87, 163.5}}));
}

} // namespace
