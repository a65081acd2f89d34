// The zoom runner and the zoom rows, called with JSON.
#include <algorithm>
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
#include "zendral_render/paper.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::View;
using zendral_engine::view_test::enter_viewport;
using zendral_engine::view_test::error_text;
using zendral_engine::view_test::kStart;
using zendral_engine::view_test::previous;
using zendral_engine::view_test::same_view;
using zendral_engine::view_test::session_with_line;
using zendral_engine::view_test::view_of;
namespace vw = zendral_engine::cmd::view;

// One row of the table below: the command and args go to execute as they stand, and expected is
// the view that must result. The args may be any JSON value, because some rows are called with
// null or a bare number instead of an object.
struct ZoomCase {
    const char* command;
    json args;
    View expected;
};

// Every case starts from the fixture: view (210, 148.5) height 297, a line
// (0, 0)-(100, 20), limits (0, 0)-(40, 10), canvas aspect 2.
TEST(ViewZoom, ModesComputeTheirViews) {
    // Also the answer where no mode can be read: a missing mode, a mode that is not a string, and
    // arguments that are no object all end in this view.
    const View extents{{50.0, 10.0}, 52.5}; // max(20, 100 / 2) × 1.05
    // A window takes the larger of its height and its width over the aspect, so (0, 0)-(40, 1)
    // gives max(1, 40 / 2) = 20, and its corners may come in either order. A factor divides the
    // height, as in 297 / 4 = 74.25. Equal corners or a height of 0 end at the floor of 1e-9, and
    // 297 / 1e-20 stops at the ceiling of 1e12. A height that is not a number is passed over,
    // which leaves 297. Mode names match in upper or lower case.
    const std::vector<ZoomCase> cases = {
        {"zoom", json::object(), extents},
        {"zoom", nullptr, extents},
        {"zoom", {{"mode", 3}}, extents},
        {"zoom", {{"mode", "E"}}, extents},
        {"zoom", {{"mode", "extents"}}, extents},
        // The union with the limits, widened by 2 % of 104 on each side.
        {"zoom", {{"mode", "all"}}, {{50.0, 10.0}, 52.0}},
        {"zoom", {{"mode", "window"}, {"p1", {0, 0}}, {"p2", {10, 10}}}, {{5.0, 5.0}, 10.0}},
        {"zoom", {{"mode", "w"}, {"p1", "10,10"}, {"p2", {-10, 0}}}, {{0.0, 5.0}, 10.0}},
        {"zoom", {{"mode", "window"}, {"p1", {0, 0}}, {"p2", {40, 1}}}, {{20.0, 0.5}, 20.0}},
        {"zoom", {{"mode", "window"}, {"p1", {3, 4}}, {"p2", {3, 4}}}, {{3.0, 4.0}, 1e-9}},
        {"zoom", {{"mode", "IN"}}, {kStart.center, 148.5}},
        {"zoom", {{"mode", "out"}}, {kStart.center, 594.0}},
        {"zoom", {{"mode", "center"}, {"center", {1, 2}}}, {{1.0, 2.0}, 297.0}},
        {"zoom", {{"mode", "c"}, {"center", "1,2"}, {"height", 5}}, {{1.0, 2.0}, 5.0}},
        {"zoom", {{"mode", "dynamic"}, {"center", {1, 2}}, {"height", -5}}, {{1.0, 2.0}, 1e-9}},
        {"zoom", {{"mode", "center"}, {"center", {1, 2}}, {"height", 0}}, {{1.0, 2.0}, 1e-9}},
        {"zoom", {{"mode", "center"}, {"center", {1, 2}}, {"height", "big"}}, {{1.0, 2.0}, 297.0}},
        {"zoom", {{"mode", "center"}, {"center", {1, 2}}, {"factor", 2}}, {{1.0, 2.0}, 148.5}},
        {"zoom", {{"mode", "scale"}, {"factor", 2}}, {kStart.center, 148.5}},
        // No viewport entered: xp falls through to the plain factor.
        {"zoom", {{"mode", "s"}, {"factor", 2}, {"xp", true}}, {kStart.center, 148.5}},
        // The limits fit at height max(10, 40 / 2) = 20; twice the scale.
        {"zoom", {{"mode", "scale"}, {"factor", 2}, {"limits", true}}, {kStart.center, 10.0}},
        {"zoom", {{"mode", "realtime"}, {"factor", 4}}, {kStart.center, 74.25}},
        {"zoom", {{"mode", "realtime"}, {"factor", 1e-20}}, {kStart.center, 1e12}},
        {"zoom", {{"mode", "realtime"}, {"factor", 1e30}}, {kStart.center, 1e-9}},
        // The rows that fix their mode replace whatever the caller gave.
        {"zoom.in", {{"mode", "out"}}, {kStart.center, 148.5}},
        {"zoom.out", nullptr, {kStart.center, 594.0}},
        {"zoom.extents", {{"mode", "in"}}, extents},
        {"zoom.all", json::object(), {{50.0, 10.0}, 52.0}},
        {"zoom.realtime", {{"mode", "out"}, {"factor", 2}}, {kStart.center, 148.5}},
        {"zoom.realtime", 5, extents},
        {"zoom.dynamic", {{"center", {7, 8}}, {"height", 3}}, {{7.0, 8.0}, 3.0}},
        // zoom.window passes its arguments on: without a mode it is Extents.
        {"zoom.window", {{"p1", {0, 0}}, {"p2", {10, 10}}}, extents},
        {"zoom.window", {{"mode", "window"}, {"p1", {0, 0}}, {"p2", {10, 10}}}, {{5.0, 5.0}, 10.0}},
    };
    for (const ZoomCase& c : cases) {
        // A new session for each case, because a zoom changes both the view and the history and
        // would otherwise move the starting point of the next case.
        Session s = session_with_line();
        auto r = s.execute(c.command, c.args);
        // This has to be an assertion, since r->get() below needs a value. A failure ends the
        // whole test, not only this case.
        ASSERT_TRUE(r.ok()) << c.command << " " << c.args.dump() << ": " << error_text(r);
        // A zoom that changes the view answers null; the new view is read from the session
        // instead.
        EXPECT_TRUE(r->get().is_null()) << c.command << " " << c.args.dump();
        EXPECT_TRUE(same_view(view_of(s), c.expected)) << c.command << " " << c.args.dump();
        // The replaced view is what Previous goes back to.
        ASSERT_EQ(previous(s).size(), 1u) << c.command << " " << c.args.dump();
        // back() is only defined on a non-empty history, which the assertion above has
        // established.
        EXPECT_EQ(previous(s).back(), kStart);
    }
}

// Two sources of objects are tried: handles given as hex strings in the arguments, and the
// session's selection when no handles are given. Both must give the same view. For the line that
// is 110 wide and 30 high, so the height is max(30, 110 / 2) = 55.
TEST(ViewZoom, ObjectShowsTheGivenObjectsOrTheSelection) {
    // The line's box widened by 5 % of 100 on each side: (-5, -5)-(105, 25).
    const View around_line{{50.0, 10.0}, 55.0};
    // Declared outside the blocks and filled again by each session_with_line call, so the handle
    // in use always belongs to the session of its own block.
    zendral_model::Handle line;
    {
        Session s = session_with_line(&line);
        ASSERT_TRUE(s.execute("zoom", {{"mode", "object"}, {"handles", {line.hex()}}}).ok());
        EXPECT_TRUE(same_view(view_of(s), around_line));
    }
    {
        Session s = session_with_line(&line);
        // The selection must be in place before the command runs, because zoom.object is called
        // here without handles and has nothing else to go by.
        s.set_selection({line});
        ASSERT_TRUE(s.execute("zoom.object", json::object()).ok());
        EXPECT_TRUE(same_view(view_of(s), around_line));
    }
    {
        // Unknown handles and an empty selection leave the view alone.
        Session s = session_with_line(&line);
        // A handle that no object carries is not an error: the command succeeds and simply finds
        // nothing to show.
        ASSERT_TRUE(s.execute("zoom", {{"mode", "o"}, {"handles", {"FFFF"}}}).ok());
        ASSERT_TRUE(s.execute("zoom.object", json::object()).ok());
        EXPECT_EQ(view_of(s), kStart);
        // A zoom that shows nothing must not record a view either, or the next Previous would
        // appear to do nothing.
        EXPECT_TRUE(previous(s).empty());
    }
    {
        // An object on a layer that is off is not shown and has no box.
        Session s = session_with_line(&line);
        // The layer is switched off through the mutable document, which comes wrapped in a result
        // and is therefore checked before it is dereferenced.
        auto d = s.doc_mut();
        ASSERT_TRUE(d.ok());
        (*d)->layer_mut("0")->on = false;
        // The handle itself is valid here, unlike FFFF above, yet the outcome is the same:
        // success, with the view left as it was.
        ASSERT_TRUE(s.execute("zoom", {{"mode", "object"}, {"handles", {line.hex()}}}).ok());
        EXPECT_EQ(view_of(s), kStart);
    }
}

// The messages name `zoom` even when another row such as zoom.realtime was called, because the row
// only fixes the mode and the shared code does the checking. The complaint about `handles` carries
// no such prefix. Each case must leave both the view and the history untouched, so checking has to
// come before anything is recorded.
TEST(ViewZoom, ArgumentErrorsLeaveTheViewAlone) {
    struct Case {
        const char* command;
        json args;
        const char* error;
    };
    // Modes are compared without trimming, so " in" with its leading blank is unknown. A factor
    // that is present but null is an error in centre mode, although a height of the wrong type is
    // passed over there. Numbers in text form, such as "2", do not count as factors in JSON.
    const std::vector<Case> cases = {
        {"zoom", {{"mode", " in"}}, "invalid parameters for `zoom`: unknown mode"},
        {"zoom", {{"mode", "zoom"}}, "invalid parameters for `zoom`: unknown mode"},
        {"zoom",
         {{"mode", "window"}, {"p2", {0, 0}}},
         "invalid parameters for `zoom`: `p1` ([x, y]) is required"},
        {"zoom",
         {{"mode", "window"}, {"p1", {0, 0}}, {"p2", "abc"}},
         "invalid parameters for `zoom`: `p2` ([x, y]) is required"},
        {"zoom",
         {{"mode", "center"}},
         "invalid parameters for `zoom`: `center` ([x, y]) is required"},
        {"zoom",
         {{"mode", "center"}, {"center", {0, 0}}, {"factor", nullptr}},
         "invalid parameters for `zoom`: `factor` (number) is required"},
        {"zoom",
         {{"mode", "scale"}},
         "invalid parameters for `zoom`: `factor` (number) is required"},
        {"zoom",
         {{"mode", "scale"}, {"factor", 0}},
         "invalid parameters for `zoom`: factor must be positive"},
        {"zoom",
         {{"mode", "realtime"}, {"factor", -1}},
         "invalid parameters for `zoom`: factor must be positive"},
        {"zoom",
         {{"mode", "realtime"}, {"factor", "2"}},
         "invalid parameters for `zoom`: `factor` (number) is required"},
        {"zoom",
         {{"mode", "object"}, {"handles", 5}},
         "`handles` must be an array of object handles, got 5"},
        {"zoom.object", {{"handles", 5}}, "`handles` must be an array of object handles, got 5"},
        {"zoom.realtime", json::object(),
         "invalid parameters for `zoom`: `factor` (number) is required"},
    };
    for (const Case& c : cases) {
        Session s = session_with_line();
        auto r = s.execute(c.command, c.args);
        // The whole text is compared, so a change of wording or of the order of the checks shows
        // up here.
        EXPECT_EQ(error_text(r), c.error) << c.command << " " << c.args.dump();
        EXPECT_EQ(view_of(s), kStart) << c.command << " " << c.args.dump();
        EXPECT_TRUE(previous(s).empty());
    }
}

// In records height 297 and Out records 148.5, so the history reads 297, 148.5 from oldest to
// newest. Each Previous takes the newest entry off and records nothing itself; if it did, two
// calls in a row would swing between the same two views.
TEST(ViewZoom, PreviousStepsBackThroughTheRecordedViews) {
    Session s = session_with_line();
    ASSERT_TRUE(s.execute("zoom.in", nullptr).ok());
    ASSERT_TRUE(s.execute("zoom.out", nullptr).ok());
    EXPECT_EQ(view_of(s), kStart); // In then Out: the same height again
    ASSERT_EQ(previous(s).size(), 2u);

    // The mode given here is replaced by the row's own. Had "in" been obeyed, the view would also
    // be 148.5 high, but the history would have grown, and the empty history checked below would
    // not come about.
    ASSERT_TRUE(s.execute("zoom.previous", {{"mode", "in"}}).ok());
    EXPECT_EQ(view_of(s).height, 148.5);
    ASSERT_TRUE(s.execute("zoom", {{"mode", "p"}}).ok());
    EXPECT_EQ(view_of(s), kStart);
    EXPECT_TRUE(previous(s).empty());

    // With the history empty, Previous still succeeds. It answers with a message object instead of
    // an error and leaves the view alone.
    auto none = s.execute("zoom.previous", nullptr);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->get(), json({{"message", "No previous view saved."}}));
    EXPECT_EQ(view_of(s), kStart);
}

// Each Out records the view it leaves, so zoom number n records height 297 × 2^(n - 1). Sixty of
// them record the powers 0 to 59; dropping the oldest ten leaves 10 to 59, and 2^10 is the 1024
// below. Doubling only changes the exponent of a double, which is why exact comparison works.
TEST(ViewZoom, PreviousKeepsAtMostFiftyViews) {
    Session s = session_with_line();
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(s.execute("zoom.out", nullptr).ok());
    ASSERT_EQ(previous(s).size(), 50u);
    // The oldest ten went: the oldest kept is the view after ten zooms out.
    EXPECT_EQ(previous(s).front().height, 297.0 * 1024.0);
    // The newest entry is the view before the sixtieth zoom, not the view now shown.
    EXPECT_EQ(previous(s).back().height, 297.0 * std::pow(2.0, 59));
}

// With both limits variables removed, the limits fall back to (0, 0)-(12, 9). Nothing is drawn, so
// All and Extents both have only this rectangle to work from.
TEST(ViewZoom, EmptyDrawingShowsItsLimits) {
    Session s = Session::empty();
    s.new_drawing(false);
    // Set by hand because this session does not come from the fixture. The aspect is again 2, and
    // the heights expected below depend on it.
    s.canvas_size = {1000.0, 500.0};
    auto d = s.doc_mut();
    ASSERT_TRUE(d.ok());
    (*d)->header.remove("LIMMIN");
    (*d)->header.remove("LIMMAX");
    // (0, 0)-(12, 9) widened by 0.24 on each side.
    ASSERT_TRUE(s.execute("zoom.all", nullptr).ok());
    // The margin is 2 % of the longer side, 12 × 0.02 = 0.24. The height 9 + 0.48 = 9.48 is larger
    // than 12.48 / 2 = 6.24 and so decides.
    EXPECT_TRUE(same_view(view_of(s), {{6.0, 4.5}, 9.48}));
    // Extents of nothing fall back to the same rectangle, without the margin.
    ASSERT_TRUE(s.execute("zoom.extents", nullptr).ok());
    // Here the height decides again, 9 against 12 / 2 = 6, and the factor 1.05 of Extents gives
    // 9.45.
    EXPECT_TRUE(same_view(view_of(s), {{6.0, 4.5}, 9.0 * 1.05}));
}

// All follows the space that is current: in model space it takes in the limits, on a layout the
// sheet. Making Layout1 current through layout.set is therefore what this test turns on.
TEST(ViewZoom, AllInALayoutShowsItsSheetNotTheLimits) {
    Session s = session_with_line(); // limits (0, 0)-(40, 10)
    ASSERT_TRUE(s.execute("layout.set", {{"name", "Layout1"}}).ok());
    {
        // An empty sheet: nothing on the paper widens what is shown.
        auto d = s.doc_mut();
        ASSERT_TRUE(d.ok());
        // Whatever the layout holds is swapped for an empty store, because objects reaching past
        // the sheet would change the expected rectangle.
        for (zendral_model::Layout& l : (*d)->layouts)
            if (l.name == "Layout1") l.entities = zendral_model::EntityStore{};
    }
    // The sheet is asked of the renderer instead of being written out as numbers, so the test
    // holds for whatever paper size Layout1 has.
    const auto sheet = zendral_render::paper::sheet(*s.docs[s.current].drawing, "Layout1");
    ASSERT_TRUE(sheet);
    const zendral_geom::Vec2 size = sheet->size;
    // The sheet must be wider than the limits' 40, or the two answers could not be told apart.
    ASSERT_GT(size.x, 40.0);
    ASSERT_TRUE(s.execute("zoom.all", nullptr).ok());
    // The sheet widened by 2 % of its longer side, fitted to aspect 2.
    const double m = std::max(size.x, size.y) * 0.02;
    // The margin m is added on both sides of each direction, hence 2 * m, and then the larger of
    // the height and the width over the aspect is taken. The expected centre is half the size
    // because the sheet has its corner at (0, 0).
    const double height = std::max(size.y + 2 * m, (size.x + 2 * m) / 2.0);
    EXPECT_TRUE(same_view(view_of(s), {{size.x / 2, size.y / 2}, height}))
        << zendral_engine::view_test::show(view_of(s));
}

// A canvas of no size has no usable aspect, so 1e-6 stands in for it. The window is 10 wide, which
// gives 10 / 1e-6 = 1e7 and outweighs its height of 10. Without that floor the width would be
// divided by zero.
TEST(ViewZoom, ZeroSizedCanvasDividesWidthsByTheSmallestAspect) {
    Session s = session_with_line();
    s.canvas_size = {0.0, 0.0};
    ASSERT_TRUE(s.execute("zoom", {{"mode", "window"}, {"p1", {0, 0}}, {"p2", {10, 10}}}).ok());
    EXPECT_TRUE(same_view(view_of(s), {{5.0, 5.0}, 1e7}));
}

// Inside a viewport the zoom row changes the viewport's own view, which is stored in the drawing,
// so the results are read from the entity and not from view_of. The steps build on each other:
// height 20 becomes 50, then 25, then 20.
TEST(ViewZoom, ScaleInAViewportActsOnTheViewport) {
    Session s = session_with_line();
    // A viewport on Layout1: 200 × 100 on paper at (100, 100), showing the
    // model around (50, 50) at height 20.
    const zendral_model::Handle added = enter_viewport(s, 200.0, 100.0, {50.0, 50.0}, 20.0);

    // Looks the viewport up afresh on each call and returns a copy. A reference kept from before a
    // command could point at an outdated state of the drawing.
    const auto viewport = [&] {
        const auto* e = s.docs[s.current].drawing->entity(added);
        return *(*e)->kind.get<zendral_model::Viewport>();
    };
    // Two paper units per model unit: the viewport's 100 paper units show 50.
    ASSERT_TRUE(s.execute("zoom", {{"mode", "scale"}, {"factor", 2}, {"xp", true}}).ok());
    // With xp the factor is absolute: 100 paper units / 2 = 50. Taken as a plain factor it would
    // halve the current height of 20 to 10.
    EXPECT_EQ(viewport().viewHeight, 50.0);
    EXPECT_EQ(viewport().viewCenter, (zendral_geom::Vec2{50.0, 50.0}));
    // In halves the viewport's own view.
    ASSERT_TRUE(s.execute("zoom.in", nullptr).ok());
    EXPECT_EQ(viewport().viewHeight, 25.0);
    // Window fits the viewport's proportions (2:1), not the canvas'.
    s.canvas_size = {500.0, 1000.0};
    // The window is 40 wide and 10 high. The viewport's aspect 2 gives max(10, 40 / 2) = 20, while
    // the canvas, now of aspect 0.5, would give 80.
    ASSERT_TRUE(s.execute("zoom", {{"mode", "w"}, {"p1", {0, 0}}, {"p2", {40, 10}}}).ok());
    EXPECT_EQ(viewport().viewHeight, 20.0);
    EXPECT_EQ(viewport().viewCenter, (zendral_geom::Vec2{20.0, 5.0}));
}

// Two entrances are covered. Through execute the availability check answers before the runner is
// reached; a direct call to vw::zoom shows the order inside it.
TEST(ViewZoom, WithoutADocument) {
    Session s = Session::empty();
    EXPECT_EQ(error_text(s.execute("zoom", {{"mode", "in"}})),
              "command `zoom` is not available right now: no drawing open");
    // Straight to the runner: argument checks come in their order.
    EXPECT_EQ(error_text(vw::zoom(s, {{"mode", "window"}})),
              "invalid parameters for `zoom`: `p1` ([x, y]) is required");
    // The missing document is reported before the missing factor, the reverse of window mode
    // above, where the points are checked first.
    EXPECT_EQ(error_text(vw::zoom(s, {{"mode", "scale"}})), "no active document");
    // A valid factor is passed along so that the realtime mode cannot fail on its arguments; the
    // other modes in the list do not need it.
    for (const char* mode : {"extents", "all", "previous", "in", "out", "realtime", "object"})
        EXPECT_EQ(error_text(vw::zoom(s, {{"mode", mode}, {"factor", 2}})), "no active document")
            << mode;
    EXPECT_EQ(error_text(vw::run_view_get(s, nullptr)), "no active document");
}

// The result is a JSON object with the same keys the zoom runner reads. The suffix x makes the
// factor relative to the current view, xp relative to paper, and a bare number relative to the
// limits.
TEST(ViewZoom, TypedFactors) {
    struct Case {
        const char* text;
        json expected; // null: no factor
    };
    // Blanks around the text and before the suffix are allowed, and letter case does not matter.
    // The number may be a length in feet, so 1' counts as 12. Zero, negative numbers and a suffix
    // without a number give no factor.
    const std::vector<Case> cases = {
        {"2XP", {{"factor", 2.0}, {"xp", true}, {"limits", false}}},
        {" 0.5x ", {{"factor", 0.5}, {"xp", false}, {"limits", false}}},
        {"3", {{"factor", 3.0}, {"xp", false}, {"limits", true}}},
        {"1'x", {{"factor", 12.0}, {"xp", false}, {"limits", false}}},
        {"2 xp", {{"factor", 2.0}, {"xp", true}, {"limits", false}}},
        {"-2", nullptr},
        {"0", nullptr},
        {"0x", nullptr},
        {"x", nullptr},
        {"xp", nullptr},
        {"abc", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto got = vw::typed_factor(c.text);
        if (c.expected.is_null()) {
            EXPECT_FALSE(got.has_value()) << c.text;
        } else {
            // The value is dereferenced on the next line, so a missing one has to stop the test
            // here.
            ASSERT_TRUE(got.has_value()) << c.text;
            EXPECT_EQ(*got, c.expected) << c.text;
        }
    }
}

// Rows that fix their mode use this to overwrite the caller's mode while keeping the other keys.
TEST(ViewZoom, WithModeSetsOnlyObjects) {
    EXPECT_EQ(vw::with_mode({{"mode", "out"}, {"factor", 2}}, "realtime"),
              json({{"mode", "realtime"}, {"factor", 2}}));
    EXPECT_EQ(vw::with_mode(json::object(), "center", zendral_geom::Vec2{1.5, -2.0}),
              json({{"mode", "center"}, {"center", {1.5, -2.0}}}));
    // JSON has no notation for infinity, so a coordinate that is not finite is stored as null.
    EXPECT_EQ(vw::with_mode(json::object(), "center",
                            zendral_geom::Vec2{std::numeric_limits<double>::infinity(), 1.0}),
              json({{"mode", "center"}, {"center", {nullptr, 1.0}}}));
    // Anything but an object comes back unchanged. That is why zoom.realtime called with 5 in the
    // first table ends in Extents and not in an error.
    EXPECT_EQ(vw::with_mode(7, "dynamic"), json(7));
    EXPECT_EQ(vw::with_mode(nullptr, "dynamic"), json(nullptr));
}

// The cases share one harness and build on each other, so their order matters: Out brings back
// what In halved, and Previous undoes Extents.
TEST(ViewZoom, TypedRowsWithoutAMachineRunAtOnce) {
    zendral_engine::testing::Harness h;
    zendral_engine::view_test::prepare(h.session());
    struct Case {
        const char* line;
        View expected;
    };
    const std::vector<Case> cases = {
        {"zoom.in", {kStart.center, 148.5}},    {"zoom.out", kStart},
        {"zoom.extents", {{50.0, 10.0}, 52.5}}, {"zoom.previous", kStart},
        {"zoom.all", {{50.0, 10.0}, 52.0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(h.type(c.line).ok()) << c.line;
        EXPECT_TRUE(same_view(view_of(h.session()), c.expected)) << c.line;
        // Back at the plain prompt, which shows that the typed row left no command waiting for
        // input.
        EXPECT_EQ(h.prompt(), "Command:") << c.line;
    }
    // Reading the echoed lines also empties them, so the check at the end sees only what the
    // following calls produce.
    h.echoed();
    // Three views are on the history by now: In, Out and Extents recorded one each, Previous took
    // one off, and All added one. The first three calls use them up and the fourth finds none.
    ASSERT_TRUE(h.type("zoom.previous").ok());
    ASSERT_TRUE(h.type("zoom.previous").ok());
    ASSERT_TRUE(h.type("zoom.previous").ok());
    ASSERT_TRUE(h.type("zoom.previous").ok());
    const std::vector<std::string> echoed = h.echoed();
    ASSERT_FALSE(echoed.empty());
    EXPECT_EQ(echoed.back(), "No previous view saved.");
}

// The leading apostrophe runs the zoom inside the pan instead of ending it. The pan must keep its
// base point and its prompt while the view underneath changes.
TEST(ViewZoom, TransparentZoomLeavesTheRunningCommandAtItsPrompt) {
    zendral_engine::testing::Harness h;
    zendral_engine::view_test::prepare(h.session());
    ASSERT_TRUE(h.type("pan").ok());
    ASSERT_TRUE(h.click({1.0, 1.0}).ok());
    const std::string waiting = h.prompt();
    EXPECT_EQ(waiting, "PAN Specify second point:");
    ASSERT_TRUE(h.type("'zoom.in").ok());
    EXPECT_EQ(view_of(h.session()).height, 148.5);
    EXPECT_EQ(h.prompt(), waiting);
    // The pan goes on from its base point.
    ASSERT_TRUE(h.click({3.0, 1.0}).ok());
    // Dragging from (1, 1) to (3, 1) moves the centre 2 to the left, 210 - 2 = 208, and the height
    // keeps the value the zoom gave it.
    EXPECT_EQ(view_of(h.session()), (View{{208.0, 148.5}, 148.5}));
    EXPECT_EQ(h.prompt(), "Command:");
}

// All three rows advance the revision by exactly one and leave the view alone. They differ in
// their answer: redraw gives null, the other two a message.
TEST(ViewZoom, RegenerationAdvancesTheChangeCounter) {
    Session s = session_with_line();
    struct Case {
        const char* command;
        json result;
    };
    const std::vector<Case> cases = {
        {"regen", {{"message", "Regenerating model."}}},
        {"regenall", {{"message", "Regenerating all viewports."}}},
        {"redraw", nullptr},
    };
    for (const Case& c : cases) {
        // Read anew for every case, since the cases share a session and each one advances the
        // counter.
        const auto before = s.docs[s.current].revision;
        auto r = s.execute(c.command, nullptr);
        ASSERT_TRUE(r.ok()) << c.command;
        EXPECT_EQ(r->get(), c.result) << c.command;
        EXPECT_EQ(s.docs[s.current].revision, before + 1) << c.command;
        EXPECT_EQ(view_of(s), kStart);
    }

    // Without a document the runners still answer and change nothing.
    Session none = Session::empty();
    // Called directly, because the runner itself is what must cope with having no document.
    auto all = vw::run_regenall(none, nullptr);
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all->get(), json({{"message", "Regenerating all viewports."}}));
    auto redraw = vw::run_redraw(none, nullptr);
    ASSERT_TRUE(redraw.ok());
    EXPECT_TRUE(redraw->get().is_null());
}

// The hook is counted and made to fail on its second call, so one session shows a regen that
// works, one that fails, and a regenall that never calls the hook.
TEST(ViewZoom, RegenRecalculatesTablesAndPassesTheirFailureOn) {
    Session s = session_with_line();
    int calls = 0;
    s.recalc_tables =
        [&](Session&,
            std::span<const zendral_model::Handle> tables) -> zendral_engine::EngineResult<void> {
        ++calls;
        EXPECT_TRUE(tables.empty()); // every table
        // The first regen must succeed for the counter to advance once; only the second returns
        // the error that has to reach the caller unchanged.
        if (calls == 2)
            return zendral_base::fail(zendral_engine::EngineError::message("cell A1: bad formula"));
        return {};
    };
    const auto before = s.docs[s.current].revision;
    ASSERT_TRUE(s.execute("regen", nullptr).ok());
    EXPECT_EQ(error_text(s.execute("regen", nullptr)), "cell A1: bad formula");
    // The failed regeneration did not advance the counter.
    EXPECT_EQ(s.docs[s.current].revision, before + 1);
    // REGENALL recomputes nothing.
    ASSERT_TRUE(s.execute("regenall", nullptr).ok());
    // Still the two calls made by regen, so regenall did not add a third.
    EXPECT_EQ(calls, 2);
}

TEST(ViewZoom, ViewGetReportsTheCurrentView) {
    Session s = Session::empty();
    // An empty drawing opened from a file stores no view: the default shows.
    s.open_drawing(zendral_model::Drawing::bare(), "empty", std::nullopt);
    // The canvas size is reported back as viewportPx, so it is set to values that differ from the
    // fixture's.
    s.canvas_size = {640.0, 480.0};
    auto r = s.execute("view.get", nullptr);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->get(),
              json({{"center", {6.0, 4.5}}, {"height", 10.0}, {"viewportPx", {640.0, 480.0}}}));

    ASSERT_TRUE(s.execute("view.set", {{"center", {1, 2}}, {"height", 3}}).ok());
    // Arguments are accepted and have no effect on the answer.
    r = s.execute("view.get", {{"ignored", true}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->get(),
              json({{"center", {1.0, 2.0}}, {"height", 3.0}, {"viewportPx", {640.0, 480.0}}}));
}

} // namespace

namespace {

// Outside the model-space viewport case, no view row touches the drawing or
// makes an undo step, whatever it is given; bad arguments give an error.
TEST(ViewRows, OddArgumentsNeverChangeTheDrawing) {
    // Every row is run with every entry of the list below, including arguments meant for quite
    // different rows.
    const char* rows[] = {
        "zoom",      "zoom.realtime", "zoom.dynamic", "zoom.previous", "zoom.window", "zoom.in",
        "zoom.out",  "zoom.all",      "zoom.extents", "zoom.object",   "pan",         "pan.left",
        "pan.right", "pan.up",        "pan.down",     "regen",         "regenall",    "redraw",
        "view.set",  "view.get",      "layout.set"};
    // An infinite number can sit in a JSON value built in code, although JSON text cannot express
    // it.
    const double inf = std::numeric_limits<double>::infinity();
    // The entries cover values that are no object, wrong types under known keys, points with too
    // few or too many parts, handles that are not hex, numbers near the top of the double range,
    // and a name that is not valid UTF-8.
    const std::vector<json> odd = {
        nullptr,
        true,
        -1,
        "zoom",
        json::array({1, 2}),
        json::object(),
        {{"mode", nullptr}, {"factor", "2"}, {"center", {inf, 0}}},
        {{"mode", "c"}, {"center", {{"x", "1"}, {"y", 2}}}},
        {{"mode", "window"}, {"p1", {1}}, {"p2", json::array()}},
        {{"mode", "object"}, {"handles", {"not hex", -3, 1.5}}},
        {{"mode", "o"}, {"handles", {{{"a", 1}}}}},
        {{"mode", "scale"}, {"factor", 1e308}, {"limits", "yes"}},
        {{"center", "1,2,3,4"}, {"delta", {nullptr, 1}}, {"from", "@"}, {"to", "<"}},
        {{"center", {1, 2}}, {"height", 1e308}},
        {{"name", {"Layout1"}}},
        {{"name", "\xff\xfe"}},
    };
    for (const char* row : rows) {
        for (const json& args : odd) {
            // A fresh session per pair keeps one combination from hiding the effect of another,
            // and gives each an empty undo list to start from.
            Session s = session_with_line();
            const auto before = s.docs[s.current].drawing;
            auto r = s.execute(row, args);
            // Success and failure are both accepted here, as the pairs differ; a failure only has
            // to come with a text.
            if (!r.ok()) {
                EXPECT_FALSE(r.error().text().empty());
            }
            EXPECT_EQ(s.docs[s.current].drawing, before) << row << " " << args.dump();
            EXPECT_TRUE(s.docs[s.current].undo.empty()) << row << " " << args.dump();
            // Extreme input such as a height of 1e308 may move the view, but must not leave one
            // that fails valid().
            EXPECT_TRUE(view_of(s).valid()) << row << " " << args.dump();
        }
    }
}

} // namespace
