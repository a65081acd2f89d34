// The typed SPLINEDIT: its prompts and messages word for word, typed answers
// and clicks fed to it with the resulting spline checked, the marks stepped
// through, Undo inside the command, one undo step for the whole command, a
// cancel that changes nothing, the preview and the curve reshaped by a drag, and a save of
// what it edited.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../dxf_round_trip.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "cmd/objectedit/splinedit_machine.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_geom/spline_fit.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace {

using namespace zendral_engine::edit_test;
using zendral_engine::cmd::objectedit::splinedit::fit_drag_curve;
using zendral_geom::FitOptions;
using zendral_geom::Spline;

// The four points are in general position and far apart, so picks with small offsets have one
// clear nearest point. The tests refer to them by index, from 0 at (0, 0) to 3 at (10, 5).
const std::vector<Vec2> kSpeFit{{0, 0}, {3, 4}, {7, 1}, {10, 5}};

// Fits with default options. Tests build the expected spline through this and compare it with ==
// against the edited one, so an edit must refit just as a fresh fit would, not merely come close.
Spline spe_fitted(const std::vector<Vec2>& points, bool closed = false) {
    return Spline::fit_with(points, closed, FitOptions{});
}

// A closed cubic whose start is not clamped: its last three control points
// repeat its first three, so four of its seven are distinct.
Spline spe_periodic() {
    Spline s;
    s.degree = 3;
    s.control = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}};
    // Seven control points of degree 3 need 7 + 3 + 1 = 11 knots, here 0 to 10. With no repeated
    // end knots the curve runs over the parameters 3 to 7 and does not start at its first control
    // point.
    for (int i = 0; i <= 10; ++i) s.knots.push_back(i);
    s.closed = true;
    return s;
}

// A sheet with one spline in it, plus a copy of that spline as it was before editing, against
// which cancel, undo and refused answers are checked.
struct SpeSheet : Sheet {
    Handle spline;
    Spline original;

    // The copy for comparison is made in the initializer list, before the body moves the argument
    // into the drawing; the other way round it would copy an emptied spline. Echoed lines are then
    // drained, so tests start with none.
    explicit SpeSheet(Spline s = spe_fitted(kSpeFit)) : original(s) {
        spline = add(EntityKind{std::move(s)});
        h.echoed();
    }

    // Looks the spline up anew on each call, so it shows the latest edit; keep a copy, not the
    // reference, to compare across edits. If the object is gone or of another kind, the failure is
    // recorded and a static empty spline is returned, as a reference to a local would dangle.
    const Spline& now() const {
        const Spline* s = kind<Spline>(spline);
        EXPECT_NE(s, nullptr);
        static const Spline none;
        return s ? *s : none;
    }
    // A point on the curve, where a click picks it.
    Vec2 on_curve() const { return now().eval((now().lo() + now().hi()) / 2.0); }
    // SPLINEDIT started and the spline picked.
    void open() {
        type({"splinedit"});
        // ASSERT leaves just this helper when it fails, not the test that called it, and it needs
        // a function returning void.
        ASSERT_TRUE(h.click(on_curve()).ok());
        h.echoed();
    }
    void click(Vec2 p) { ASSERT_TRUE(h.click(p).ok()); }
    // The echoed lines without the command lines the session writes itself.
    std::vector<std::string> lines() {
        // Reading drains the session's lines, so each call gives what was echoed since the last
        // one. A bare call to lines() in a test throws away what came before the step under check.
        std::vector<std::string> out;
        for (std::string& l : h.echoed())
            if (!l.starts_with("Command:")) out.push_back(std::move(l));
        return out;
    }
    // The centre of the preview's cross: the current point.
    Vec2 marked() {
        // The pointer position passed in does not matter here, because the first shape is one
        // diagonal of the cross. It runs from the marked point minus (s, s) to that point plus (s,
        // s), so the middle of its ends is the point itself.
        const auto shown = s.preview({100, 100});
        EXPECT_GE(shown.size(), 2u);
        if (shown.empty()) return {};
        const auto* l = shown[0].kind.get<zendral_model::Line>();
        EXPECT_NE(l, nullptr);
        return l ? (l->a.xy() + l->b.xy()) * 0.5 : Vec2{};
    }
    std::size_t undo_steps() const { return (*s.state())->undo.size(); }
};

// --- Prompts ---

TEST(SplineditMachine, PromptsOfEveryLevel) {
    SpeSheet t;
    struct Step {
        const char* typed; // "@" clicks the spline's second fit point
        const char* prompt;
    };
    const std::string main =
        "SPLINEDIT Enter an option or [Close/Join/Fit data/Edit vertex/convert to "
        "Polyline/Reverse/Undo/eXit] <eXit>:";
    const std::string fit = "SPLINEDIT Enter a fit data option or "
                            "[Add/Close/Delete/Kink/Move/Purge/Tangents/toLerance/eXit] <eXit>:";
    const std::string vertex = "SPLINEDIT Enter a vertex editing option or "
                               "[Add/Delete/Elevate order/Move/Weight/eXit] <eXit>:";
    const std::string move =
        "SPLINEDIT Specify new location or [Next/Previous/Select point/eXit] <N>:";
    // One continuous session: a step starts from the prompt the step before it left, so a new
    // entry has to fit its place in the list. An empty string is Enter, and "pick" and "@" are
    // turned into clicks by the loop. Enter after "s" in the move level goes back to the stepping
    // prompt with nothing selected.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"splinedit", "SPLINEDIT Select spline:"},
        {"pick", main},
        {"f", fit},
        {"a", "SPLINEDIT Specify existing fit point <exit>:"},
        {"@", "SPLINEDIT Specify new fit point <exit> or [After/Before]:"},
        {"", "SPLINEDIT Specify existing fit point <exit>:"},
        {"", fit},
        {"m", move},
        {"s", "SPLINEDIT Specify fit point:"},
        {"", move},
        {"x", fit},
        {"t", "SPLINEDIT Specify start tangent or [System default]:"},
        {"s", "SPLINEDIT Specify end tangent or [System default]:"},
        {"", fit},
        {"l", "SPLINEDIT Enter fit tolerance <0.0000>:"},
        {"", fit},
        {"k", "SPLINEDIT Specify new point on spline <exit>:"},
        {"", fit},
        {"d", "SPLINEDIT Specify existing fit point <exit>:"},
        {"", fit},
        {"x", main},
        {"e", vertex},
        {"a", "SPLINEDIT Specify a point on the spline <exit>:"},
        {"", vertex},
        {"d", "SPLINEDIT Specify control point <exit>:"},
        {"", vertex},
        {"e", "SPLINEDIT Enter new order <4>:"},
        {"", vertex},
        {"m", move},
        {"s", "SPLINEDIT Specify control point:"},
        {"", move},
        {"x", vertex},
        {"w", "SPLINEDIT Enter new weight (current = 1.0000) or [Next/Previous/Select "
              "point/eXit] <N>:"},
        {"x", vertex},
        {"", main},
        {"p", "SPLINEDIT Specify a precision <10>:"},
    };
    for (const auto& [typed, prompt] : steps) {
        if (typed == "pick") {
            t.click(t.on_curve());
        } else if (typed == "@") {
            // The click is 0.01 beside the fit point, so the pick has to find a near point and not
            // an equal one.
            t.click(kSpeFit[1] + Vec2{0.01, 0.0});
        } else {
            t.type({typed});
        }
        // Stops at the first mismatch, since the prompts after it would be answered out of step.
        ASSERT_EQ(t.h.prompt(), prompt) << "after " << typed;
    }
    // The precision question was not answered, so no conversion took place and the same spline can
    // be opened again further down.
    t.h.escape();

    // The join prompt, and a closed spline without fit data.
    SpeSheet closed(spe_periodic());
    closed.open();
    EXPECT_EQ(closed.h.prompt(), "SPLINEDIT Enter an option or [Open/Join/Edit vertex/convert to "
                                 "Polyline/Reverse/Undo/eXit] <eXit>:");
    t.open();
    t.type({"j"});
    EXPECT_EQ(t.h.prompt(), "SPLINEDIT Select objects to join to the spline:");
}

// --- Messages ---

TEST(SplineditMachine, MessagesWordForWord) {
    // The inputs in "before" lead to the level under test, then one more input has to give a
    // single message and leave the spline as it was.
    struct Case {
        const char* label;
        bool periodic;
        std::vector<std::string> before; // typed after the pick
        std::string typed;
        std::string line;
    };
    // Some values sit on a limit. A precision of 99.5 is refused although 98.5 is taken as 99
    // elsewhere, so rounding up would pass the limit. The tangent answer 0,0 is the spline's own
    // start and gives no direction. The lowest order, 4, is what the cubic already has, and order
    // 0 is caught by the whole number check, with a message other than the one for a whole number
    // out of range.
    const std::vector<Case> cases = {
        {"bad option", false, {}, "zz", "Invalid option keyword."},
        {"bad fit option", false, {"f"}, "zz", "Invalid option keyword."},
        {"bad vertex option", false, {"e"}, "zz", "Invalid option keyword."},
        {"bad stepping word", false, {"f", "m"}, "zz", "Invalid option keyword."},
        {"no fit data", true, {}, "f", "The spline has no fit data."},
        {"join a closed one", true, {}, "j", "Cannot join to a closed spline."},
        {"precision above 99", false, {"p"}, "99.5", "Requires an integer between 0 and 99."},
        {"precision below 0", false, {"p"}, "-1", "Requires an integer between 0 and 99."},
        {"precision not a number", false, {"p"}, "ten", "Requires an integer between 0 and 99."},
        {"negative tolerance", false, {"f", "l"}, "-1", "Requires a non-negative fit tolerance."},
        {"tolerance not a number",
         false,
         {"f", "l"},
         "abc",
         "Requires a non-negative fit tolerance."},
        {"tangent at the end point",
         false,
         {"f", "t"},
         "0,0",
         "The tangent needs a point away from the end point."},
        {"zero weight", false, {"e", "w"}, "0", "Requires a positive weight."},
        {"negative weight", false, {"e", "w"}, "-2", "Requires a positive weight."},
        {"fractional order", false, {"e", "e"}, "3.5", "Requires a whole number."},
        {"order 0", false, {"e", "e"}, "0", "Requires a whole number."},
        {"order too high for the kernel",
         false,
         {"e", "e"},
         "1000",
         "Requires an order between 4 and 26."},
        {"nothing to undo", false, {}, "u", "All edits have been undone."},
    };
    for (const Case& c : cases) {
        SpeSheet t(c.periodic ? spe_periodic() : spe_fitted(kSpeFit));
        t.open();
        t.type(c.before);
        const std::string prompt = t.h.prompt();
        t.lines();
        t.type({c.typed});
        EXPECT_EQ(t.lines(), std::vector<std::string>{c.line}) << c.label;
        EXPECT_EQ(t.now(), t.original) << c.label;
        // These three are options of the main prompt. The other inputs answer a question or a menu
        // wrongly, and the same prompt has to come back.
        if (c.typed != "u" && c.typed != "f" && c.typed != "j") {
            EXPECT_EQ(t.h.prompt(), prompt) << c.label << ": the level stays";
        }
    }

    // The pick: nothing there, something else there, and the erased spline.
    SpeSheet t;
    // Lies clear of the spline, so one click can hit a wrong kind of object while another, at (50,
    // 50), hits nothing.
    const Handle line = t.line({20, 0}, {30, 0});
    t.type({"splinedit"});
    t.lines();
    t.click({50, 50});
    EXPECT_EQ(t.lines(), std::vector<std::string>{"*Invalid selection*"});
    t.click({25, 0});
    EXPECT_EQ(t.lines(), std::vector<std::string>{"Object selected is not a spline."});
    EXPECT_EQ(t.h.prompt(), "SPLINEDIT Select spline:");
    t.click(t.on_curve());
    EXPECT_EQ(t.s.selection(), std::vector<Handle>{t.spline});
    // Takes the spline away while the command is still working on it. The next option has to
    // notice this and return to the pick instead of editing an object that is gone.
    t.setup().remove_entity(t.spline);
    t.lines();
    t.type({"r"});
    EXPECT_EQ(t.lines(), std::vector<std::string>{"The spline was erased."});
    EXPECT_EQ(t.h.prompt(), "SPLINEDIT Select spline:");
    (void)line;
}

// --- Edits ---

TEST(SplineditMachine, FitPointsMovedAddedAndStepped) {
    SpeSheet t;
    t.open();
    t.type({"f", "m"});
    EXPECT_TRUE(near(t.marked(), kSpeFit[0]));
    t.type({"p"}); // wraps from the first to the last
    EXPECT_TRUE(near(t.marked(), kSpeFit[3]));
    t.type({"n"});
    EXPECT_TRUE(near(t.marked(), kSpeFit[0]));
    t.type({""}); // Enter steps on
    EXPECT_TRUE(near(t.marked(), kSpeFit[1]));
    t.click({3, 6});
    // The list follows the edits by hand from here on: whatever the command does to the fit points
    // is repeated on it, and the two are compared.
    std::vector<Vec2> want{{0, 0}, {3, 6}, {7, 1}, {10, 5}};
    EXPECT_EQ(t.now(), spe_fitted(want));
    EXPECT_TRUE(near(t.marked(), {3, 6})) << "the mark stays on the moved point";
    // Select point makes the nearest fit point current.
    t.type({"s", "9.8,4.9"});
    EXPECT_TRUE(near(t.marked(), {10, 5}));

    // Added in a row: each after the one added before; Before once.
    t.type({"x", "a", "0.1,0"});
    t.click({1, 2});
    t.click({2, 5});
    want.insert(want.begin() + 1, {{1, 2}, {2, 5}});
    EXPECT_EQ(t.now().fit, want);
    // Before refers to the last added point (2, 5), so (2.5, 5.8) goes in at index 2, ahead of it.
    // The switch holds for one point; the next click adds after again, at index 3.
    t.type({"b"});
    t.click({2.5, 5.8});
    want.insert(want.begin() + 2, Vec2{2.5, 5.8});
    EXPECT_EQ(t.now().fit, want);
    t.click({2.2, 5.5}); // after the point just added again
    want.insert(want.begin() + 3, Vec2{2.2, 5.5});
    EXPECT_EQ(t.now().fit, want);
    EXPECT_EQ(t.now(), spe_fitted(want));

    // Deleted by a pick near the point.
    t.type({"", "", "d", "2.45,5.8"});
    want.erase(want.begin() + 2);
    EXPECT_EQ(t.now().fit, want);
}

TEST(SplineditMachine, PrecisionOfTheConversion) {
    struct Case {
        std::string typed;
        std::size_t vertices; // precision × 4 control points + 1
    };
    // 98.5 is rounded to 99 and gives 99 * 4 + 1 = 397 vertices, 0 is raised to 1 and gives 5,
    // Enter takes the offered 10 and gives 41, and 7 gives 7 * 4 + 1 = 29.
    const Case cases[] = {{"98.5", 99 * 4 + 1}, {"0", 1 * 4 + 1}, {"", 10 * 4 + 1}, {"7", 29}};
    for (const Case& c : cases) {
        SpeSheet t;
        // The vertex counts in the table are worked out from four control points, so a fit that
        // made another number would void them.
        ASSERT_EQ(t.now().control.size(), 4u);
        t.open();
        t.type({"p", c.typed});
        const auto* pl = t.kind<zendral_model::LwPolyline>(t.spline);
        ASSERT_NE(pl, nullptr) << c.typed;
        EXPECT_EQ(pl->vertices.size(), c.vertices) << c.typed;
        // The object is no longer a spline, so the command ends by itself after the conversion
        // instead of showing its main prompt.
        EXPECT_EQ(t.h.prompt(), "Command:");
        EXPECT_TRUE(t.s.selection().empty());
    }
}

TEST(SplineditMachine, WeightsOrderAndControlPoints) {
    Spline cv = Spline::from_control({{0, 0}, {4, 6}, {8, 0}, {12, 6}, {16, 0}}, 3);
    SpeSheet t(cv);
    t.open();
    // Setting a weight stays on the same point: 2 goes to point 0, "n" steps on, and 3 goes to
    // point 1. The first weight set gives the others an explicit 1, which is why five values are
    // expected.
    t.type({"e", "w", "2", "n", "3"});
    EXPECT_EQ(t.now().weights, (std::vector<double>{2, 3, 1, 1, 1}));
    EXPECT_EQ(t.h.prompt(), "SPLINEDIT Enter new weight (current = 3.0000) or [Next/Previous/"
                            "Select point/eXit] <N>:");
    // Select point: the nearest control point becomes current.
    t.type({"s"});
    EXPECT_EQ(t.h.prompt(), "SPLINEDIT Specify control point:");
    // The nearest control point is (12, 6) at index 3. Its weight is still 1, which the next
    // prompt shows in place of the 3.
    t.click({11.5, 5.5});
    EXPECT_EQ(t.h.prompt(), "SPLINEDIT Enter new weight (current = 1.0000) or [Next/Previous/"
                            "Select point/eXit] <N>:");
    t.type({"2.5"});
    EXPECT_EQ(t.now().weights, (std::vector<double>{2, 3, 1, 2.5, 1}));

    // A control point moved, then the order raised.
    t.type({"x", "m", "n"});
    t.click({4, 8});
    EXPECT_EQ(t.now().control[1], (Vec2{4, 8}));
    t.type({"x", "e", "5"});
    // The order is the degree plus one, so order 5 is degree 4.
    EXPECT_EQ(t.now().degree, 4u);
    EXPECT_EQ(t.h.prompt(), "SPLINEDIT Enter a vertex editing option or "
                            "[Add/Delete/Elevate order/Move/Weight/eXit] <eXit>:");
}

TEST(SplineditMachine, PeriodicSplineHasFourMarks) {
    SpeSheet t(spe_periodic());
    t.open();
    t.type({"e", "m"});
    // Five entries for four marks: stepping on from (0, 10) leads back to (0, 0) and does not stop
    // at the repeated control points.
    const Vec2 want[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    for (const Vec2& p : want) {
        EXPECT_TRUE(near(t.marked(), p));
        t.type({"n"});
    }
    // Moving distinct point 0 moves its repeat at 4 too.
    t.type({"p"});
    t.click({-1, -1});
    EXPECT_EQ(t.now().control[0], (Vec2{-1, -1}));
    EXPECT_EQ(t.now().control[4], (Vec2{-1, -1}));
}

TEST(SplineditMachine, ClosedSplinePromptStillTakesClose) {
    SpeSheet t(spe_fitted(kSpeFit, true));
    t.open();
    // Purging removes what the fit menu works on, so the command falls back to the main prompt
    // without an "x".
    t.type({"f", "p"}); // purged: no fit data any more
    EXPECT_EQ(t.h.prompt(), "SPLINEDIT Enter an option or [Open/Join/Edit vertex/convert to "
                            "Polyline/Reverse/Undo/eXit] <eXit>:");
    EXPECT_TRUE(t.now().fit.empty());
    const Spline purged = t.now();
    t.type({"close"}); // already closed: the edit keeps it as it is
    EXPECT_EQ(t.now(), purged);
    EXPECT_EQ(t.h.prompt(), "SPLINEDIT Enter an option or [Open/Join/Edit vertex/convert to "
                            "Polyline/Reverse/Undo/eXit] <eXit>:");
    // Its abbreviation too, though the shown "convert to Polyline" starts
    // with it: the close edit runs and no precision is asked.
    t.type({"c"});
    EXPECT_EQ(t.now(), purged);
    EXPECT_EQ(t.h.prompt(), "SPLINEDIT Enter an option or [Open/Join/Edit vertex/convert to "
                            "Polyline/Reverse/Undo/eXit] <eXit>:");
    t.type({"o"});
    EXPECT_FALSE(t.now().closed);
}

TEST(SplineditMachine, TangentsAndTolerance) {
    SpeSheet t;
    t.open();
    // The tangent runs from the end point to the point given: 0,1 seen from the start (0, 0) is
    // the direction (0, 1). The "s" leaves the other end to the fit.
    t.type({"f", "t", "0,1", "s"});
    FitOptions o;
    o.start_tangent = Vec2{0, 1};
    EXPECT_EQ(t.now(), Spline::fit_with(kSpeFit, false, o));
    // Enter at the start tangent stands for the system default, so the tangent set just before is
    // dropped, not kept. The point 20,5 seen from the end (10, 5) is (10, 0), stored with length 1
    // as (1, 0).
    t.type({"t", "", "20,5"});
    o.start_tangent.reset();
    o.end_tangent = Vec2{1, 0};
    EXPECT_EQ(t.now(), Spline::fit_with(kSpeFit, false, o));
    t.type({"l", "0.5"});
    // Options add up: the tolerance joins the end tangent set before it, and the refit has to use
    // both.
    o.tolerance = 0.5;
    EXPECT_EQ(t.now(), Spline::fit_with(kSpeFit, false, o));
    EXPECT_EQ(t.h.prompt(), "SPLINEDIT Enter a fit data option or "
                            "[Add/Close/Delete/Kink/Move/Purge/Tangents/toLerance/eXit] <eXit>:");
}

// --- Undo, the command's step, cancel ---

TEST(SplineditMachine, UndoWalksBackEditsAndJoin) {
    SpeSheet t;
    // The two lines form a chain from the spline's end at (10, 5) by way of (15, 5), so the second
    // can be joined just through the first.
    const Handle a = t.line({10, 5}, {15, 5});
    const Handle b = t.line({15, 5}, {15, 10});
    t.open();
    t.type({"r"});
    // Copies of the states between the edits, which the undo steps further down have to meet in
    // reverse order: join, move, reversal.
    const Spline reversed = t.now();
    t.type({"f", "m", "n"});
    t.click({3, 5});
    const Spline moved = t.now();
    t.type({"x", "x", "j"});
    t.click({12, 5});
    t.click({15, 8});
    t.lines();
    t.type({""});
    EXPECT_EQ(t.lines(), std::vector<std::string>{"2 object(s) joined into the spline"});
    EXPECT_EQ(t.get(a), nullptr);
    EXPECT_EQ(t.get(b), nullptr);
    EXPECT_EQ(t.s.selection(), std::vector<Handle>{t.spline});
    EXPECT_NE(t.now(), moved);

    t.type({"u"});
    EXPECT_EQ(t.now(), moved);
    ASSERT_NE(t.get(a), nullptr);
    ASSERT_NE(t.get(b), nullptr);
    // Back with their own handles, at the end of the draw order.
    const std::vector<Handle> order = t.drawing().model.handles();
    ASSERT_EQ(order.size(), 3u);
    // The joined lines were removed from the drawing, so undoing the join has to bring them back
    // under the old handles for later references to find them.
    EXPECT_EQ(order[1], a);
    EXPECT_EQ(order[2], b);
    t.type({"u"});
    EXPECT_EQ(t.now(), reversed);
    t.type({"u"});
    EXPECT_EQ(t.now(), t.original);
    t.lines();
    t.type({"u"});
    EXPECT_EQ(t.lines(), std::vector<std::string>{"All edits have been undone."});
}

TEST(SplineditMachine, WholeCommandIsOneUndoStep) {
    SpeSheet t;
    const std::size_t steps = t.undo_steps();
    t.open();
    t.type({"r", "f", "m"});
    t.click({3, 6});
    // The two "x" leave the move and the fit level, and Enter takes the default eXit of the main
    // prompt, which is where the edits become one step.
    t.type({"x", "x", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(t.s.selection().empty());
    EXPECT_EQ(t.undo_steps(), steps + 1);
    EXPECT_EQ((*t.s.state())->undo.back().label, "Spline");
    // Typed at the "Command:" prompt, so this is the session's undo and not the option inside the
    // command. One step takes back both the reversal and the moved point.
    t.type({"u"});
    EXPECT_EQ(t.now(), t.original);
}

TEST(SplineditMachine, CancelChangesNothing) {
    SpeSheet t;
    const std::size_t steps = t.undo_steps();
    t.open();
    t.type({"r", "f", "m"});
    t.click({3, 6});
    // Makes sure there is something to cancel; otherwise the equality after Escape would hold
    // without proving anything.
    ASSERT_NE(t.now(), t.original);
    t.lines();
    t.h.escape();
    EXPECT_EQ(t.lines(), (std::vector<std::string>{"*Cancel*"}));
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.now(), t.original);
    EXPECT_EQ(t.undo_steps(), steps);

    // Enter at the pick cancels; Enter at the main prompt ends without change.
    t.type({"splinedit", ""});
    EXPECT_EQ(t.lines(), (std::vector<std::string>{"*Cancel*"}));
    t.open();
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.undo_steps(), steps);
    EXPECT_TRUE(t.s.selection().empty());
}

// --- Preview ---

TEST(SplineditMachine, PreviewCrossBandAndDragPiece) {
    SpeSheet t;
    t.open();
    EXPECT_TRUE(t.s.preview({1, 1}).empty()) << "nothing at the main prompt";
    t.type({"f", "m", "n"});
    // The arms of the cross are 8 pixels long in drawing units, so the expected ends follow the
    // view's scale.
    const double size = 8.0 * t.s.pixel_size();
    const Vec2 m = kSpeFit[1];
    const auto shown = t.s.preview({5, 5});
    // The order is fixed: two strokes of the cross, the band from the marked point to the pointer,
    // then the curve as it would become.
    ASSERT_EQ(shown.size(), 4u);
    const auto line_of = [&](std::size_t i) {
        const auto* l = shown[i].kind.get<zendral_model::Line>();
        EXPECT_NE(l, nullptr);
        return l ? std::pair{l->a.xy(), l->b.xy()} : std::pair<Vec2, Vec2>{};
    };
    EXPECT_EQ(line_of(0), (std::pair{m - Vec2{size, size}, m + Vec2{size, size}}));
    EXPECT_EQ(line_of(1), (std::pair{m + Vec2{-size, size}, m + Vec2{size, -size}}));
    EXPECT_EQ(line_of(2), (std::pair{m, Vec2{5, 5}}));
    const Spline* piece = shown[3].kind.get<Spline>();
    ASSERT_NE(piece, nullptr);
    // With four fit points the previewed piece is the whole spline, so it can be compared outright
    // with a fresh fit through the pointer's position.
    EXPECT_EQ(*piece, spe_fitted({{0, 0}, {5, 5}, {7, 1}, {10, 5}}));

    // The weight level crosses the point without a band.
    t.type({"x", "x", "e", "w"});
    EXPECT_EQ(t.s.preview({5, 5}).size(), 2u);
}

TEST(SplineditMachine, DragPieceFollowsTheWholeRefit) {
    // A wavy open spline of many fit points: the piece refitted around the
    // moved point lies on the curve the edit itself makes.
    const std::size_t n = 400;
    std::vector<Vec2> points;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        points.push_back({x, 5 * std::sin(0.3 * x)});
    }
    const Spline s = spe_fitted(points);
    // Covers both ends, where the window is cut off on one side, a point close to the start, and
    // one in the middle.
    for (const std::size_t index : {std::size_t{0}, std::size_t{5}, std::size_t{200}, n - 1}) {
        const Vec2 to = points[index] + Vec2{0.7, -1.3};
        const auto piece = fit_drag_curve(s, index, to);
        ASSERT_TRUE(piece) << index;
        // The bound of 30 is far below the 400 fit points, which keeps a drag from refitting the
        // whole curve at each pointer move.
        EXPECT_LE(piece->control.size(), 30u) << "only the window is fitted";
        EXPECT_TRUE(near(piece->eval(piece->lo()), piece->fit.front(), 1e-9));
        std::vector<Vec2> moved = points;
        moved[index] = to;
        const Spline whole = spe_fitted(moved);
        // The whole refit sampled densely around the moved point, which sits
        // at its chord parameter; samples about 1e-3 apart.
        const double at =
            zendral_geom::spline_fit::params(moved, zendral_geom::KnotParam::Chord, false)[index];
        // Samples cover a parameter stretch of 0.06 to either side of the moved point, in steps of
        // 0.000003. Near an end the clamp repeats the end sample, which does no harm to a nearest
        // distance.
        std::vector<Vec2> dense;
        for (int k = -20000; k <= 20000; ++k)
            dense.push_back(whole.eval(std::clamp(at + 0.06 * k / 20000.0, 0.0, 1.0)));
        // Takes the largest of the nearest distances from 201 points of the piece to the samples.
        // Points at equal parameters are not compared, because the piece and the whole curve are
        // parameterized separately.
        double worst = 0.0;
        for (int k = 0; k <= 200; ++k) {
            const Vec2 p = piece->eval(piece->lo() + (piece->hi() - piece->lo()) * k / 200.0);
            double best = 1e300;
            for (const Vec2& d : dense) best = std::min(best, p.dist(d));
            worst = std::max(worst, best);
        }
        EXPECT_LT(worst, 2e-3) << index;
    }

    // A closed spline, and one of few fit points: the whole spline, exactly
    // as the edit makes it.
    std::vector<Vec2> ring;
    for (int i = 0; i < 100; ++i)
        ring.push_back({100 * std::cos(i * 0.0628318), 60 * std::sin(i * 0.0628318)});
    const auto closed = fit_drag_curve(spe_fitted(ring, true), 7, {80, 40});
    // Changed after the call, so fit_drag_curve got the old ring and had to put the point in
    // itself.
    ring[7] = {80, 40};
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, spe_fitted(ring, true));
    const auto small = fit_drag_curve(spe_fitted(kSpeFit), 2, {7, 3});
    ASSERT_TRUE(small);
    EXPECT_EQ(*small, spe_fitted({{0, 0}, {3, 4}, {7, 3}, {10, 5}}));
    // The indexes run from 0 to 3; one past the last gives no curve instead of an access outside
    // the list.
    EXPECT_FALSE(fit_drag_curve(spe_fitted(kSpeFit), 4, {0, 0}));
}

// --- Saved ---

TEST(SplineditMachine, EditedKindsSaveAndAuditClean) {
    SpeSheet t;
    // Lies at y = 20 and above, well away from the first spline, so the clicks pick the intended
    // one.
    const Handle other = t.add(EntityKind{spe_fitted({{0, 20}, {5, 24}, {10, 21}, {15, 25}})});
    t.open();
    t.type({"f", "m", "n"});
    t.click({3, 6});
    // Leaves the move and fit levels, gives the first control point the weight 2, leaves the
    // weight and vertex levels, and ends the command with Enter.
    t.type({"x", "x", "e", "w", "2", "x", "x", ""});
    t.type({"splinedit"});
    t.click(t.kind<Spline>(other)->eval(0.5));
    // Precision 4 with four control points makes 4 * 4 + 1 = 17 vertices, a polyline that replaces
    // the spline under the same handle.
    t.type({"p", "4"});
    ASSERT_NE(t.kind<Spline>(t.spline), nullptr);
    ASSERT_NE(t.kind<zendral_model::LwPolyline>(other), nullptr);

    using zendral_dxf::Version;
    zendral_engine::test::expect_saves_read_back(
        t.drawing(), "splinedit_typed", {Version::R2000, Version::R2018},
        [&](const zendral_model::Drawing& saved) {
            const zendral_model::Drawing* back = &saved;
            // The objects are looked up by the handles they had before saving, so the check also
            // requires the handles to survive the round trip.
            const zendral_model::EntityPtr* s = back->entity(t.spline);
            const zendral_model::EntityPtr* p = back->entity(other);
            ASSERT_TRUE(s && p);
            EXPECT_EQ((*s)->kind.get<Spline>()->weights, t.now().weights);
            EXPECT_EQ((*p)->kind.get<zendral_model::LwPolyline>()->vertices.size(),
                      t.kind<zendral_model::LwPolyline>(other)->vertices.size());
        });
}

} // namespace
