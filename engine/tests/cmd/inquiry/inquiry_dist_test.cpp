// DIST and ID: their JSON results and texts, the typed two-point and
// multiple-point measures with lengths and Undo, picks through paper-space
// viewports, and the transparent start inside another command.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "inquiry_fixture.hpp"
#include "zendral_engine/cmd/inquiry/measure.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace inquiry_fixture;
using zendral_engine::Input;
using zendral_engine::Session;
using zendral_engine::SnapHit;
using zendral_engine::SnappedClick;
using zendral_engine::snap::viewport::ViewportPoint;
namespace iq = zendral_engine::cmd::inquiry;

// Drives a session by typed lines and simulated picks. Echoes pass from the harness into `echoes`
// after each step, and `take` hands them out once, so a test sees just what was echoed since its
// last check.
struct TypedDistSheet {
    zendral_engine::testing::Harness h;
    std::vector<std::string> echoes;

    TypedDistSheet() { (void)h.echoed(); }
    Session& s() { return h.session(); }
    // Echoes are appended after all the lines have been typed, so one call with several lines
    // gathers the output of all of them. A failed line returns early, before its echoes are
    // collected.
    void run(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            auto r = h.type(l);
            ASSERT_TRUE(r.ok()) << l << ": " << r.error().text();
        }
        for (std::string& l : h.echoed()) echoes.push_back(std::move(l));
    }
    // The lines echoed since the last call.
    std::vector<std::string> take() {
        // The empty list types nothing but still drains the harness. The exchange then returns the
        // collected lines and leaves `echoes` empty for the next step.
        run({});
        return std::exchange(echoes, {});
    }
    // A click on model geometry seen through a paper-space viewport.
    void pick_through(Vec2 paper, Vec2 model, Handle viewport, double scale) {
        // The snap hit carries both positions of the pick: its own point is on the sheet and the
        // viewport part holds the model point, the viewport's handle and the scale. At scale 0.5,
        // model (20, 0) belongs to sheet (10, 0). The plain input holds only the sheet point.
        SnapHit hit;
        hit.point = paper;
        hit.kind = 1;
        hit.name = "Endpoint";
        hit.viewport = ViewportPoint{model, viewport, scale};
        auto r = s().input_snapped(SnappedClick{hit, Input{Input::Point{paper}}, paper});
        ASSERT_TRUE(r.ok()) << r.error().text();
        run({});
    }
};

// --- JSON ---

TEST(DistJson, DistancesAnglesAndDeltas) {
    struct Case {
        json args;
        double distance;
        double angle;
        double dx;
        double dy;
    };
    // Angles are in degrees, counterclockwise from the x axis. A downward step of (0, -2) would be
    // -90 and is shown as 270, and equal points give angle 0. In the last case (4, 5) less (1, 1)
    // is again (3, 4), so the numbers match the first.
    const Case cases[] = {
        {{{"p1", {0, 0}}, {"p2", {3, 4}}}, 5, 53.13010235415598, 3, 4},
        // Straight down is 270, never -90.
        {{{"p1", {1, 1}}, {"p2", {1, -1}}}, 2, 270, 0, -2},
        {{{"p1", {2, 2}}, {"p2", {2, 2}}}, 0, 0, 0, 0},
        {{{"p1", {0, 0}}, {"p2", {-1, 0}}}, 1, 180, -1, 0},
        // Every point form: an object and typed point text.
        {{{"p1", {{"x", 1}, {"y", 1}}}, {"p2", "4,5"}}, 5, 53.13010235415598, 3, 4},
    };
    Session s = session_with_bare();
    for (const Case& c : cases) {
        const json r = ok(iq::run_dist, s, c.args);
        EXPECT_DOUBLE_EQ(r["distance"].get<double>(), c.distance) << c.args.dump();
        EXPECT_DOUBLE_EQ(r["angle"].get<double>(), c.angle) << c.args.dump();
        EXPECT_DOUBLE_EQ(r["dx"].get<double>(), c.dx) << c.args.dump();
        EXPECT_DOUBLE_EQ(r["dy"].get<double>(), c.dy) << c.args.dump();
    }
}

TEST(DistJson, MessageInTheDrawingsUnits) {
    Session s = session_with_bare();
    const json args = {{"p1", {0, 0}}, {"p2", {3, 4}}};
    EXPECT_EQ(ok(iq::run_dist, s, args)["message"],
              "Distance = 5.0000,  Angle in XY Plane = 53,  Angle from XY Plane = 0\n"
              "Delta X = 3.0000,  Delta Y = 4.0000,   Delta Z = 0.0000");
    // The next call must read the new settings from this header. The linear precision changes the
    // distance and the three deltas, the angular one turns 53 into 53.13, and the angle from the
    // XY plane stays a bare 0.
    auto& header = (*s.doc_mut())->header;
    header.set("LUPREC", zendral_model::HVal::Int{2});
    header.set("AUPREC", zendral_model::HVal::Int{2});
    EXPECT_EQ(ok(iq::run_dist, s, args)["message"],
              "Distance = 5.00,  Angle in XY Plane = 53.13,  Angle from XY Plane = 0\n"
              "Delta X = 3.00,  Delta Y = 4.00,   Delta Z = 0.00");
}

TEST(DistJson, OverflowingValuesAreNullAndSaidToBeTooLarge) {
    Session s = session_with_bare();
    // The x step is 2e308, beyond the largest double of about 1.8e308, so `distance` and `dx`
    // become null. The y step is still a finite number and is returned as such, while the message
    // is replaced as a whole.
    const json r = ok(iq::run_dist, s, {{"p1", {-1e308, 0}}, {"p2", {1e308, 0}}});
    EXPECT_TRUE(r["distance"].is_null());
    EXPECT_TRUE(r["dx"].is_null());
    EXPECT_EQ(r["dy"], 0.0);
    EXPECT_EQ(r["message"], "The result is too large to show.");
    // Both deltas overflow, and a distance alone: neither shows as 0.
    for (const json& args : {json{{"p1", {1e308, 1e308}}, {"p2", {-1e308, -1e308}}},
                             json{{"p1", {0, 0}}, {"p2", {1.5e308, 1.5e308}}}}) {
        // In the second pair each delta is 1.5e308 and still fits, but the distance is about
        // 2.1e308 and does not. Checking only the deltas would miss it.
        const json q = ok(iq::run_dist, s, args);
        EXPECT_TRUE(q["distance"].is_null()) << args.dump();
        EXPECT_EQ(q["message"], "The result is too large to show.") << args.dump();
    }
}

TEST(DistJson, MissingPointsAreNamed) {
    Session s = session_with_bare();
    EXPECT_EQ(error(iq::run_dist, s, {{"p1", {0, 0}}}),
              "invalid parameters for `dist`: `p2` ([x, y]) is required");
    // With both points absent, the error names `p1`, so the points are checked in order and the
    // first problem is the one reported.
    EXPECT_EQ(error(iq::run_dist, s, json::object()),
              "invalid parameters for `dist`: `p1` ([x, y]) is required");
    // A point that cannot be read gives the same error as one that is absent.
    EXPECT_EQ(error(iq::run_dist, s, {{"p1", "here"}, {"p2", {0, 0}}}),
              "invalid parameters for `dist`: `p1` ([x, y]) is required");
    EXPECT_EQ(error(iq::run_dist, s, nullptr),
              "invalid parameters for `dist`: `p1` ([x, y]) is required");
}

TEST(IdJson, CoordinatesAndLastPoint) {
    Session s = session_with_bare();
    const json r = ok(iq::run_id, s, {{"at", {1.5, -2}}});
    EXPECT_EQ(
        r,
        (json{{"message", "X = 1.5000     Y = -2.0000     Z = 0.0000"}, {"x", 1.5}, {"y", -2.0}}));
    EXPECT_EQ(s.last_point, (Vec2{1.5, -2}));
    EXPECT_EQ(error(iq::run_id, s, {{"at", json::array({1})}}),
              "invalid parameters for `id`: `at` ([x, y]) is required");
    // The refused call before this left the last point as the first call had set it: one number is
    // not a point, and a failure must not change the session.
    EXPECT_EQ(s.last_point, (Vec2{1.5, -2}));
}

TEST(DistJson, ThroughTheCommandTableNothingIsEchoed) {
    Session s = session_with_bare();
    const std::size_t before = s.history.size();
    auto r = s.execute("dist", {{"p1", {0, 0}}, {"p2", {3, 4}}});
    ASSERT_TRUE(r.ok());
    // A call through `execute` returns its text in the result and adds nothing to the history. The
    // typed command, tested below, echoes its lines instead.
    EXPECT_EQ(s.history.size(), before);
    EXPECT_TRUE(s.execute("id", {{"at", {1, 1}}}).ok());
    EXPECT_EQ(s.history.size(), before);
}

// --- TypedDistSheet DIST ---

TEST(TypedDist, TwoPointsEchoTheDistanceAndEnd) {
    TypedDistSheet t;
    t.run({"dist"});
    EXPECT_EQ(t.h.prompt(), "DIST Specify first point:");
    t.run({"0,0"});
    EXPECT_EQ(t.h.prompt(), "DIST Specify second point or [Multiple points]:");
    t.take();
    t.run({"10,0"});
    EXPECT_EQ(t.take(), (std::vector<std::string>{
                            "Distance = 10.0000,  Angle in XY Plane = 0,  Angle from XY Plane = 0",
                            "Delta X = 10.0000,  Delta Y = 0.0000,   Delta Z = 0.0000"}));
    EXPECT_FALSE(t.s().running.has_value());
}

TEST(TypedDist, EnterBeforeTheSecondPointEndsSilently) {
    TypedDistSheet t;
    // Enter at the second point gives no result and no error: the command just ends.
    t.run({"di", "0,0"});
    t.take();
    t.run({""});
    EXPECT_TRUE(t.take().empty());
    EXPECT_FALSE(t.s().running.has_value());
}

TEST(TypedDist, MultiplePointsKeepARunningTotal) {
    TypedDistSheet t;
    t.run({"dist", "0,0", "m"});
    EXPECT_EQ(t.h.prompt(), "DIST Specify second point or [Arc/Length/Undo]:");
    t.take();
    // In multiple-point mode each new point echoes the running total alone, without angles or
    // deltas. The total is the length of the path, 10 + 10 = 20, not the straight distance from
    // the first point.
    t.run({"10,0"});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Distance = 10.0000"}));
    EXPECT_EQ(t.h.prompt(), "DIST Specify next point or [Arc/Length/Undo/Total] <Total>:");
    t.run({"10,10"});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Distance = 20.0000"}));
    // Enter takes the default Total, which repeats the last sum and ends the command.
    t.run({""});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Distance = 20.0000"}));
    EXPECT_FALSE(t.s().running.has_value());
}

TEST(TypedDist, ATotalTooLargeToShowIsSaidSo) {
    TypedDistSheet t;
    t.run({"dist", "1e308,1e308"});
    t.take();
    t.run({"-1e308,-1e308"});
    // A single line replaces both the distance line and the delta line.
    EXPECT_EQ(t.take(), (std::vector<std::string>{"The result is too large to show."}));
    // A running total that overflows on the way.
    t.run({"dist", "0,0", "m", "1.7e308,0"});
    t.take();
    // The first step of 1.7e308 fits, and the way back adds 3.4e308, which does not. The command
    // keeps running after the overflow, and the Enter below gives the same sentence again before
    // ending.
    t.run({"-1.7e308,0"});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"The result is too large to show."}));
    t.run({""});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"The result is too large to show."}));
    EXPECT_FALSE(t.s().running.has_value());
}

TEST(TypedDist, LengthsUndoAndKeywordsNotBuilt) {
    TypedDistSheet t;
    t.run({"dist", "0,0", "m", "u"});
    // The first point cannot be taken back.
    EXPECT_EQ(t.h.prompt(), "DIST Specify second point or [Arc/Length/Undo]:");
    t.run({"10,0", "l"});
    EXPECT_EQ(t.h.prompt(), "DIST Specify length of line:");
    t.take();
    t.run({"abc"});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Requires a distance."}));
    EXPECT_EQ(t.h.prompt(), "DIST Specify length of line:");
    // The length continues in the direction of the last segment, from (10, 0) to (15, 0), so the
    // total becomes 15. The prompt then takes points and keywords again.
    t.run({"5"});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Distance = 15.0000"}));
    t.run({"a"});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Arc: not available yet"}));
    // Undo drops the point made by the typed length and echoes nothing itself. The one line comes
    // from "t", with the total back at 10.
    t.run({"u", "t"});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Distance = 10.0000"}));
    EXPECT_FALSE(t.s().running.has_value());
}

TEST(TypedDist, PicksThroughOneViewportMeasureModelSpace) {
    TypedDistSheet t;
    const Handle vp{0x51};
    t.run({"dist"});
    t.pick_through({0, 0}, {0, 0}, vp, 0.5);
    t.take();
    // The picks are 10 apart on the sheet and 20 apart in the model. Both went through the same
    // viewport, so the model distance is the one reported.
    t.pick_through({10, 0}, {20, 0}, vp, 0.5);
    const auto lines = t.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Distance = 20.0000,  Angle in XY Plane = 0,  Angle from XY Plane = 0");

    // Through two viewports the sheet points count.
    t.run({"dist"});
    t.pick_through({0, 0}, {0, 0}, vp, 0.5);
    t.take();
    // The same positions seen through a second handle give 10, because points from two viewports
    // share no common model measure here and the sheet distance is used.
    t.pick_through({10, 0}, {20, 0}, Handle{0x52}, 0.5);
    const auto other = t.take();
    ASSERT_FALSE(other.empty());
    EXPECT_EQ(other[0], "Distance = 10.0000,  Angle in XY Plane = 0,  Angle from XY Plane = 0");
}

TEST(TypedDist, ModelPathsAndTypedLengthsThroughAViewport) {
    TypedDistSheet t;
    const Handle vp{0x51};
    t.run({"dist"});
    t.pick_through({0, 0}, {0, 0}, vp, 0.5);
    t.run({"m"});
    t.pick_through({10, 0}, {20, 0}, vp, 0.5);
    EXPECT_EQ(t.take().back(), "Distance = 20.0000");
    // A typed length runs along the model path; the sheet point follows.
    t.run({"l", "10"});
    EXPECT_EQ(t.take().back(), "Distance = 30.0000");
    // A plain typed point leaves the viewport: the sheet points count again,
    // the one the length made at (15, 0).
    t.run({"15,10"});
    // The sheet path is (0,0), (10,0), (15,0), (15,10), which gives 10 + 5 + 10 = 25. The typed
    // length of 10 in the model moved the sheet point by 10 * 0.5 = 5. The sheet path must be kept
    // up to date alongside the model path for this switch to work.
    EXPECT_EQ(t.take().back(), "Distance = 25.0000");
}

TEST(TypedDist, ALengthThatLeavesTheNumbersIsRefused) {
    TypedDistSheet t;
    const Handle vp{0x51};
    t.run({"dist"});
    t.pick_through({0, 0}, {0, 0}, vp, 1e308);
    t.run({"m"});
    t.pick_through({1, 0}, {1, 0}, vp, 1e308);
    t.take();
    t.run({"l", "10"});
    // The model point would be fine at (11, 0), but on the sheet the step is 10 * 1e308 and
    // overflows. The length is refused before either path changes, and length mode stays on for
    // another try.
    EXPECT_EQ(t.take(), (std::vector<std::string>{
                            "DIST: the next point is too large"}));
    EXPECT_EQ(t.h.prompt(), "DIST Specify length of line:");
    // Enter leaves length mode; the path is the two picks still.
    t.run({"", "t"});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Distance = 1.0000"}));
}

TEST(TypedDist, PreviewFollowsTheCursor) {
    TypedDistSheet t;
    t.run({"dist"});
    EXPECT_TRUE(t.s().preview({1, 1}).empty());
    t.run({"1,2"});
    // With a single point given, the preview is a plain line from that point to the cursor, at z
    // 0.
    auto shapes = t.s().preview({4, 6});
    ASSERT_EQ(shapes.size(), 1u);
    const auto* line = shapes[0].kind.get<zendral_model::Line>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->a, (zendral_model::Vec3{1, 2, 0}));
    EXPECT_EQ(line->b, (zendral_model::Vec3{4, 6, 0}));
    t.run({"m", "5,2"});
    // In multiple-point mode the preview is one polyline through (1, 2) and (5, 2) that ends at
    // the cursor. It stays open, unlike the AREA preview, because DIST measures a path.
    shapes = t.s().preview({5, 5});
    ASSERT_EQ(shapes.size(), 1u);
    const auto* pl = shapes[0].kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(pl, nullptr);
    EXPECT_FALSE(pl->closed);
    ASSERT_EQ(pl->vertices.size(), 3u);
    EXPECT_EQ(pl->vertices[2].p, (Vec2{5, 5}));
}

TEST(TypedDist, RunsInsideAnotherCommand) {
    TypedDistSheet t;
    t.run({"line", "0,0"});
    const std::string line_prompt = t.h.prompt();
    t.run({"'dist", "0,0", "3,4"});
    // The LINE command may have echoed lines of its own, so the result is searched for instead of
    // being expected at a fixed place.
    const auto lines = t.take();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Distance = 5.0000,  Angle in XY Plane = 53,  Angle from XY Plane = 0"),
              lines.end());
    // When DIST ends, LINE must be waiting exactly where it was. The points given to DIST did not
    // become corners of the line.
    EXPECT_EQ(t.h.prompt(), line_prompt);
    t.h.escape();
}

// --- TypedDistSheet ID ---

TEST(TypedId, EchoesThePointAndSetsTheLastPoint) {
    TypedDistSheet t;
    t.run({"id"});
    EXPECT_EQ(t.h.prompt(), "ID Specify point:");
    t.take();
    t.run({"1.5,-2"});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"X = 1.5000     Y = -2.0000     Z = 0.0000"}));
    EXPECT_EQ(t.s().last_point, (Vec2{1.5, -2}));
    EXPECT_FALSE(t.s().running.has_value());
    t.run({"id"});
    t.take();
    // Enter instead of a point ends ID without echoing any coordinates.
    t.run({""});
    EXPECT_TRUE(t.take().empty());
    EXPECT_FALSE(t.s().running.has_value());
}

} // namespace
