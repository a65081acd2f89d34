// Panning, setting the view, switching layouts, and the typed PAN.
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

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::View;
using zendral_engine::view_test::error_text;
using zendral_engine::view_test::kStart;
using zendral_engine::view_test::previous;
using zendral_engine::view_test::same_view;
using zendral_engine::view_test::session_with_line;
using zendral_engine::view_test::view_of;
using zendral_geom::Vec2;
namespace vw = zendral_engine::cmd::view;

// Drives the view commands through `Session::execute`, through direct `run_*` calls and through a
// typed-command harness, then compares the resulting view, the list of earlier views and the
// prompt with fixed values. The panning tests begin at `kStart`, so each expected centre can be
// worked out by hand from one known view. The layout tests set up page, units and canvas before
// they switch, because the view of a first visit is computed from these at that moment. The typed
// tests send text and clicks instead of JSON and also check which prompt is left at the end.
constexpr const char* kBasePrompt =
    "PAN Specify base point or displacement (drag with the middle mouse button for realtime pan):";

// Each case starts at centre (210, 148.5), height 297, on a 1000 × 500
// canvas: the view is 594 wide.
TEST(ViewPan, MovesTheCentreAndKeepsTheHeight) {
    struct Case {
        const char* command;
        json args;
        Vec2 center;
    };
    // The view moves against the drag: from (0, 0) to (2, 3) gives (210 - 2, 148.5 - 3) = (208,
    // 145.5). The rows also fix which argument wins: a readable `center` beats `delta`, a readable
    // `delta` beats `from` and `to`, and an unreadable or null one is passed over. The four
    // direction commands step a quarter of the view, 594 / 4 = 148.5 sideways and 297 / 4 = 74.25
    // up or down, and `pan.left` ignores a `center` it is given.
    const std::vector<Case> cases = {
        {"pan", {{"center", {5, 5}}, {"delta", {1, 1}}}, {5.0, 5.0}},
        {"pan", {{"center", "5,6"}}, {5.0, 6.0}},
        {"pan", {{"center", "not a point"}, {"from", {0, 0}}, {"to", {2, 3}}}, {208.0, 145.5}},
        {"pan", {{"delta", {10, 0}}}, {200.0, 148.5}},
        {"pan", {{"delta", "10,-4"}, {"from", {0, 0}}, {"to", {50, 50}}}, {200.0, 152.5}},
        {"pan", {{"delta", nullptr}, {"from", "1,1"}, {"to", {4, 5}}}, {207.0, 144.5}},
        {"pan", {{"from", {{"x", 1}, {"y", 1}}}, {"to", {{"x", 1}, {"y", 2}}}}, {210.0, 147.5}},
        {"pan.left", {{"center", {0, 0}}}, {210.0 - 148.5, 148.5}},
        {"pan.right", nullptr, {210.0 + 148.5, 148.5}},
        {"pan.up", nullptr, {210.0, 148.5 + 74.25}},
        {"pan.down", nullptr, {210.0, 148.5 - 74.25}},
    };
    for (const auto& c : cases) {
        // A new session for each row keeps the earlier views of one row out of the Previous check
        // of the next.
        Session s = session_with_line();
        auto r = s.execute(c.command, c.args);
        ASSERT_TRUE(r.ok()) << c.command << " " << c.args.dump() << ": " << error_text(r);
        // Success carries a JSON null, so the effect has to be read from the session.
        EXPECT_TRUE(r->get().is_null());
        EXPECT_EQ(view_of(s), (View{c.center, 297.0})) << c.command << " " << c.args.dump();
        // Every step records the view it replaces; Previous takes it back.
        ASSERT_TRUE(s.execute("zoom.previous", nullptr).ok());
        EXPECT_EQ(view_of(s), kStart) << c.command;
    }
}

TEST(ViewPan, QuarterStepsFollowTheCanvasProportions) {
    Session s = session_with_line();
    ASSERT_TRUE(s.execute("view.set", {{"center", {0, 0}}, {"height", 10}}).ok());
    // The step uses the canvas size found when the command runs. At height 10 the view is 10 *
    // 1000 / 500 = 20 wide, so a quarter is 5 sideways and 2.5 upwards.
    s.canvas_size = {1000.0, 500.0};
    ASSERT_TRUE(s.execute("pan.left", nullptr).ok());
    EXPECT_EQ(view_of(s).center, (Vec2{-5.0, 0.0}));
    ASSERT_TRUE(s.execute("pan.up", nullptr).ok());
    EXPECT_EQ(view_of(s).center, (Vec2{-5.0, 2.5}));
    // A canvas reported as zero pixels high counts as one pixel.
    s.canvas_size = {4.0, 0.0};
    // With the height taken as one pixel the view is 10 * 4 / 1 = 40 wide, so the step is 10 and x
    // goes from -5 to 5. Dividing by the raw zero would give no finite width.
    ASSERT_TRUE(s.execute("pan.right", nullptr).ok());
    EXPECT_EQ(view_of(s).center, (Vec2{5.0, 2.5}));
}

TEST(ViewPan, RefusedViewsChangeNothing) {
    Session s = session_with_line();
    // Both points are finite, but `to` minus `from` is twice the largest double and overflows to
    // infinity. A check of the input points alone would not catch this; the resulting centre has
    // to be tested.
    const double big = std::numeric_limits<double>::max();
    // The centre would leave the finite numbers: no change, no error.
    auto r = s.execute("pan", {{"from", {-big, 0}}, {"to", {big, 0}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(view_of(s), kStart);
    // A refused move must not be recorded either, or Previous would spend a step on a view that
    // never changed.
    EXPECT_TRUE(previous(s).empty());
}

TEST(ViewPan, ArgumentErrors) {
    struct Case {
        const char* command;
        json args;
        const char* error;
    };
    // The texts are compared in full. Arguments are read in a fixed order, so an empty object
    // names `from` before `to` and `center` before `height`. A missing, null or unreadable point
    // gives the same message, and a list of one number is not a point. A point may be text, but
    // the height may not: "5" is refused. A height of 1e-13 passes the test for positive and is
    // still refused by a later one. Layout names keep their spaces, so " Layout1" matches nothing.
    const std::vector<Case> cases = {
        {"pan", json::object(), "invalid parameters for `pan`: `from` ([x, y]) is required"},
        {"pan", nullptr, "invalid parameters for `pan`: `from` ([x, y]) is required"},
        {"pan",
         {{"delta", "x"}, {"to", {1, 1}}},
         "invalid parameters for `pan`: `from` ([x, y]) is required"},
        {"pan", {{"from", {0, 0}}}, "invalid parameters for `pan`: `to` ([x, y]) is required"},
        {"pan",
         {{"from", {0, 0}}, {"to", {1}}},
         "invalid parameters for `pan`: `to` ([x, y]) is required"},
        {"view.set", json::object(),
         "invalid parameters for `view.set`: `center` ([x, y]) is required"},
        {"view.set",
         {{"center", {0, 0}}},
         "invalid parameters for `view.set`: `height` (number) is required"},
        {"view.set",
         {{"center", {0, 0}}, {"height", "5"}},
         "invalid parameters for `view.set`: `height` (number) is required"},
        {"view.set",
         {{"center", {0, 0}}, {"height", 0}},
         "invalid parameters for `view.set`: height must be positive"},
        {"view.set",
         {{"center", {0, 0}}, {"height", -1}},
         "invalid parameters for `view.set`: height must be positive"},
        {"view.set",
         {{"center", {0, 0}}, {"height", 1e-13}},
         "invalid parameters for `view.set`: the view is too large to show. Nothing was changed"},
        {"layout.set", {{"name", "Nope"}}, "invalid parameters for `layout.set`: no layout `Nope`"},
        {"layout.set",
         {{"name", " Layout1"}},
         "invalid parameters for `layout.set`: no layout ` Layout1`"},
    };
    for (const auto& c : cases) {
        Session s = session_with_line();
        EXPECT_EQ(error_text(s.execute(c.command, c.args)), c.error)
            << c.command << " " << c.args.dump();
        // After an error the view, the shown space and the list of earlier views must all be as
        // before; an unset `layout` means model space.
        EXPECT_EQ(view_of(s), kStart);
        EXPECT_FALSE(s.docs[s.current].layout.has_value());
        EXPECT_TRUE(previous(s).empty());
    }

    Session none = Session::empty();
    // Availability is tested before the arguments are read: `view.set` with an empty object would
    // otherwise complain about `center`.
    for (const char* command : {"pan", "pan.left", "view.set", "layout.set"}) {
        EXPECT_EQ(error_text(none.execute(command, json::object())),
                  std::string("command `") + command +
                      "` is not available right now: no drawing open");
    }
    // A direct call skips the availability test made by `execute`, so the function's own check for
    // a document answers, with a different text.
    EXPECT_EQ(error_text(vw::run_pan(none, {{"center", {0, 0}}})), "no active document");
    EXPECT_EQ(error_text(vw::run_pan_down(none, nullptr)), "no active document");
    // view.set reads its arguments before it looks for a document.
    EXPECT_EQ(error_text(vw::run_view_set(none, json::object())),
              "invalid parameters for `view.set`: `center` ([x, y]) is required");
    // With complete arguments the reading succeeds, and only then does the missing document show.
    EXPECT_EQ(error_text(vw::run_view_set(none, {{"center", {0, 0}}, {"height", 1}})),
              "no active document");
    EXPECT_EQ(error_text(vw::run_layout_set(none, {{"name", "Layout1"}})), "no active document");
    // Going to model space needs an open document just as a named layout does.
    EXPECT_EQ(error_text(vw::run_layout_set(none, {{"name", "model"}})), "no active document");
}

TEST(ViewPan, ViewSetRecordsThePreviousView) {
    Session s = session_with_line();
    ASSERT_TRUE(s.execute("view.set", {{"center", "1,2"}, {"height", 3}}).ok());
    EXPECT_EQ(view_of(s), (View{{1.0, 2.0}, 3.0}));
    ASSERT_EQ(previous(s).size(), 1u);
    EXPECT_EQ(previous(s).back(), kStart);
    // The same view again records nothing.
    ASSERT_TRUE(s.execute("view.set", {{"center", {1, 2}}, {"height", 3}}).ok());
    // The views are compared, not the arguments: the centre came as text the first time and as a
    // list the second, yet no entry is added.
    EXPECT_EQ(previous(s).size(), 1u);
}

// --- Layouts ---

// Sets the page of Layout1 to A4 (210 × 297 mm) in the given orientation.
void a4_page(Session& s, bool landscape) {
    // ASSERT macros return from the function they stand in, so the helper must be void, and a
    // failure here ends the helper but not the calling test.
    auto d = s.doc_mut();
    ASSERT_TRUE(d.ok());
    for (auto& l : (*d)->layouts) {
        if (l.name != "Layout1") continue;
        // Width and height stay 210 and 297 in both orientations; the flag alone turns the sheet.
        // That is why the landscape rows below expect the centre (148.5, 105) and not (105,
        // 148.5).
        l.page.widthMm = 210.0;
        l.page.heightMm = 297.0;
        l.page.landscape = landscape;
    }
}

TEST(ViewLayout, FirstVisitShowsTheWholeSheet) {
    struct Case {
        bool metric;
        bool landscape;
        View expected;
        Vec2 canvas{1200.0, 800.0};
    };
    // The height is the sheet's height times 1.15, unless the canvas is narrower in proportion
    // than the sheet. On 1200 x 800 (1.5) a landscape sheet (297 / 210 = 1.414) fits by height:
    // 210 * 1.15 = 241.5. On 400 x 800 (0.5) the portrait sheet needs 210 / 0.5 = 420 to show its
    // width, so the height is 420 * 1.15 = 483. Drawings that are not metric get the same figures
    // divided by 25.4.
    const std::vector<Case> cases = {
        {true, false, {{105.0, 148.5}, 297.0 * 1.15}},
        {true, true, {{148.5, 105.0}, 210.0 * 1.15}},
        {false, false, {{105.0 / 25.4, 148.5 / 25.4}, 297.0 / 25.4 * 1.15}},
        {false, true, {{148.5 / 25.4, 105.0 / 25.4}, 210.0 / 25.4 * 1.15}},
        // A canvas narrower than the sheet: the sheet's width fills it, so
        // its sides are not cut off (a canvas between docked palettes).
        {true, true, {{148.5, 105.0}, 297.0 / (752.0 / 892.0) * 1.15}, {752.0, 892.0}},
        {true, false, {{105.0, 148.5}, 210.0 / (400.0 / 800.0) * 1.15}, {400.0, 800.0}},
        // As wide as the sheet with its spare: the height decides still.
        {true, true, {{148.5, 105.0}, 210.0 * 1.15}, {297.0, 210.0}},
    };
    for (const Case& c : cases) {
        Session s = Session::empty();
        s.new_drawing(c.metric);
        // Canvas and page must be set before the switch, since the first visit computes the view
        // from them and the space keeps it afterwards.
        s.canvas_size = c.canvas;
        a4_page(s, c.landscape);
        ASSERT_TRUE(s.execute("layout.set", {{"name", "layout1"}}).ok());
        const zendral_engine::DocState& doc = s.docs[s.current];
        // The name is matched without regard to case, but the document stores the layout's own
        // spelling.
        EXPECT_EQ(doc.layout, std::optional<std::string>("Layout1"));
        EXPECT_TRUE(same_view(doc.view(), c.expected))
            << c.metric << " " << c.landscape << " " << c.canvas.x << "x" << c.canvas.y << ": "
            << doc.view().center.x << "," << doc.view().center.y << " " << doc.view().height;
        // Switching does not record a view to go back to.
        EXPECT_TRUE(doc.previous_views.empty());
    }
}

TEST(ViewLayout, MeasurementOtherThanTheIntegerOneMeansInches) {
    for (const zendral_model::HVal& m : {zendral_model::HVal(zendral_model::HVal::Real{1.0}),
                                       zendral_model::HVal(zendral_model::HVal::Str{"1"}),
                                       zendral_model::HVal(zendral_model::HVal::Int{2})}) {
        // A metric drawing would show the sheet in millimetres. The header value is replaced after
        // `new_drawing`, so it alone turns the expected height from 341.55 into 297 / 25.4 * 1.15,
        // about 13.45.
        Session s = Session::empty();
        s.new_drawing(true);
        a4_page(s, false);
        (*s.doc_mut())->header.set("MEASUREMENT", m);
        ASSERT_TRUE(s.execute("layout.set", {{"name", "Layout1"}}).ok());
        EXPECT_TRUE(same_view(view_of(s), {{105.0 / 25.4, 148.5 / 25.4}, 297.0 / 25.4 * 1.15}));
    }
}

TEST(ViewLayout, SpacesKeepTheirViews) {
    Session s = session_with_line();
    a4_page(s, false);
    ASSERT_TRUE(s.execute("layout.set", {{"name", "Layout1"}}).ok());
    // This records the sheet view of the first visit as the only earlier view; the switches that
    // follow add none.
    ASSERT_TRUE(s.execute("view.set", {{"center", {1, 1}}, {"height", 2}}).ok());
    // A missing name and a name that is not text both lead to model space, as does "model" in any
    // case. From the second turn on, the session is already there, and the view must still hold.
    for (const json& model : {json::object(), json{{"name", 7}}, json{{"name", "MODEL"}}}) {
        ASSERT_TRUE(s.execute("layout.set", model).ok()) << model.dump();
        EXPECT_FALSE(s.docs[s.current].layout.has_value()) << model.dump();
        EXPECT_EQ(view_of(s), kStart) << model.dump();
    }
    ASSERT_TRUE(s.execute("layout.set", {{"name", "LAYOUT1"}}).ok());
    // A second visit brings back the view left there instead of fitting the sheet again.
    EXPECT_EQ(view_of(s), (View{{1.0, 1.0}, 2.0}));
    // One list for all spaces: Previous now applies to the layout.
    ASSERT_TRUE(s.execute("zoom.previous", nullptr).ok());
    EXPECT_TRUE(same_view(view_of(s), {{105.0, 148.5}, 297.0 * 1.15}));
}

TEST(ViewLayout, SwitchingClearsTheSelectionAndTheEnteredViewport) {
    zendral_model::Handle line;
    Session s = session_with_line(&line);
    ASSERT_TRUE(s.execute("layout.set", {{"name", "Layout1"}}).ok());
    zendral_engine::DocState& doc = s.docs[s.current];
    const View sheet = doc.view();
    // Switching to the layout already shown still clears everything.
    doc.selection = {line};
    doc.active_viewport = zendral_model::Handle{0x99};
    s.window_corner = std::pair{Vec2{1.0, 1.0}, false};
    // Taken after the fields are written by hand and right before the command, so the difference
    // of one below belongs to that switch alone.
    const auto revision = doc.revision;
    ASSERT_TRUE(s.execute("layout.set", {{"name", "Layout1"}}).ok());
    EXPECT_TRUE(s.docs[s.current].selection.empty());
    EXPECT_FALSE(s.docs[s.current].active_viewport.has_value());
    EXPECT_FALSE(s.window_corner.has_value());
    EXPECT_EQ(s.docs[s.current].revision, revision + 1);
    // Showing the same layout again resets the selection, the entered viewport and the window
    // corner, but not the view.
    EXPECT_EQ(view_of(s), sheet);
}

// --- The typed PAN ---

TEST(ViewPanTyped, TwoPointsMoveTheView) {
    struct Case {
        std::vector<std::string> lines; // typed, one after the other; "" is Enter
        Vec2 center;
    };
    // Points may come on separate lines or on the command line itself. Dragging from (0, 0) to
    // (10, 5) gives (200, 143.5), and the reverse gives (220, 153.5). Text that is no point leaves
    // the command waiting at the same step, and Enter at either step ends it with the view
    // unmoved.
    const std::vector<Case> cases = {
        {{"pan", "0,0", "10,5"}, {200.0, 143.5}},
        {{"pan 0,0 10,5"}, {200.0, 143.5}},
        {{"p", "10,5", "0,0"}, {220.0, 153.5}},
        {{"pan", "abc", "0,0", "xyz", "10,5"}, {200.0, 143.5}},
        {{"pan", ""}, kStart.center},
        {{"pan", "0,0", ""}, kStart.center},
    };
    for (const Case& c : cases) {
        zendral_engine::testing::Harness h;
        zendral_engine::view_test::prepare(h.session());
        for (const std::string& line : c.lines) ASSERT_TRUE(h.type(line).ok()) << line;
        EXPECT_EQ(view_of(h.session()), (View{c.center, 297.0})) << c.lines.front();
        // The command must be finished in each case, including those ended by Enter.
        EXPECT_EQ(h.prompt(), "Command:") << c.lines.front();
    }
}

TEST(ViewPanTyped, PromptsAndIgnoredInput) {
    zendral_engine::testing::Harness h;
    zendral_engine::view_test::prepare(h.session());
    ASSERT_TRUE(h.type("pan").ok());
    EXPECT_EQ(h.prompt(), kBasePrompt);
    ASSERT_TRUE(h.type("hello").ok());
    EXPECT_EQ(h.prompt(), kBasePrompt);
    ASSERT_TRUE(h.click({2.0, 3.0}).ok());
    EXPECT_EQ(h.prompt(), "PAN Specify second point:");
    const auto prompt = h.session().current_prompt();
    ASSERT_TRUE(prompt.has_value());
    // The first point is handed out as the prompt's base.
    EXPECT_EQ(prompt->base, (std::optional<Vec2>(Vec2{2.0, 3.0})));
    // Input the prompt has no use for succeeds without effect: the command neither ends nor moves
    // the view.
    ASSERT_TRUE(h.session().input({zendral_engine::Input::Keyword{"Undo"}}).ok());
    ASSERT_TRUE(h.session().input({zendral_engine::Input::Selection{{}}}).ok());
    EXPECT_EQ(h.prompt(), "PAN Specify second point:");
    EXPECT_EQ(view_of(h.session()), kStart);
}

TEST(ViewPanTyped, ARefusedPanEndsQuietly) {
    zendral_engine::testing::Harness h;
    zendral_engine::view_test::prepare(h.session());
    const double big = std::numeric_limits<double>::max();
    ASSERT_TRUE(h.type("pan").ok());
    // The same overflow as in the refused JSON pan, reached by clicks: the distance between the
    // two points is infinite.
    ASSERT_TRUE(h.click({-big, 0.0}).ok());
    ASSERT_TRUE(h.click({big, 0.0}).ok());
    EXPECT_EQ(view_of(h.session()), kStart);
    // The command closes after the refused move; it does not ask for another second point.
    EXPECT_EQ(h.prompt(), "Command:");
}

} // namespace
