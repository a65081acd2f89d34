// LINE: the JSON runner's point lists, and the typed machine's chains, Undo,
// Close, deferred first points and rubber band.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw_line.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/snap/snap.hpp"

namespace {

using namespace zendral_engine;
using json = nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using Seg = std::pair<Vec2, Vec2>;

// The lines of model space in drawing order, with their handles.
std::vector<std::pair<zendral_model::Handle, Seg>> lines_of(const Harness& h) {
    // Other kinds of object are passed over, so a test that must see an empty drawing checks
    // `model.empty()` as well as, or instead of, this list.
    std::vector<std::pair<zendral_model::Handle, Seg>> out;
    for (const zendral_model::EntityPtr& e : h.drawing().model) {
        const auto* l = e->kind.get<zendral_model::Line>();
        if (l == nullptr) continue;
        // The segments returned are flat, so a stray height would be lost here; it is checked
        // before it is dropped. A failure is recorded, but the list is still built.
        EXPECT_EQ(l->a.z, 0.0);
        EXPECT_EQ(l->b.z, 0.0);
        out.push_back({e->handle, {{l->a.x, l->a.y}, {l->b.x, l->b.y}}});
    }
    return out;
}

std::vector<Seg> segments_of(const Harness& h) {
    std::vector<Seg> out;
    for (const auto& [handle, seg] : lines_of(h)) out.push_back(seg);
    return out;
}

::testing::AssertionResult same_segments(const std::vector<Seg>& got, const std::vector<Seg>& want,
                                         double tol = 1e-9) {
    // The sizes are compared first, because the loop indexes `want` with positions taken from
    // `got`.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " lines, want " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Start is compared with start and end with end, so a line drawn backwards does not match.
        // As the test is "greater than", a tolerance of 0.0 asks for exact coordinates.
        if (got[i].first.dist(want[i].first) > tol || got[i].second.dist(want[i].second) > tol)
            return ::testing::AssertionFailure()
                   << "line " << i << ": (" << got[i].first.x << ", " << got[i].first.y << ")-("
                   << got[i].second.x << ", " << got[i].second.y << "), want (" << want[i].first.x
                   << ", " << want[i].first.y << ")-(" << want[i].second.x << ", "
                   << want[i].second.y << ")";
    }
    return ::testing::AssertionSuccess();
}

TEST(LineJson, AddsOneLinePerPairOfDistinctPoints) {
    struct Case {
        const char* what;
        json args;
        std::vector<Seg> lines;
    };
    // Repeated points are dropped before the lines are counted, so {0,0}, {0,0}, {10,0} gives one
    // line. Closing adds a line back to the start only from three kept points on, and not when the
    // last point already lies on the first: {0,0}, {10,0}, {0,0} stays at two lines.
    const Case cases[] = {
        {"a duplicate is dropped", {{"points", {{0, 0}, {0, 0}, {10, 0}}}}, {{{0, 0}, {10, 0}}}},
        {"three notations",
         {{"points", {json{{"x", 1}, {"y", 2}}, "3,4", {5, 6, 7}}}},
         {{{1, 2}, {3, 4}}, {{3, 4}, {5, 6}}}},
        {"closing needs three kept points",
         {{"points", {{0, 0}, {10, 0}}}, {"closed", true}},
         {{{0, 0}, {10, 0}}}},
        {"closed triangle",
         {{"points", {{0, 0}, {10, 0}, {10, 10}}}, {"closed", true}},
         {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 0}}}},
        {"first and last coincide",
         {{"points", {{0, 0}, {10, 0}, {0, 0}}}, {"closed", true}},
         {{{0, 0}, {10, 0}}, {{10, 0}, {0, 0}}}},
        {"closed given as text is not true",
         {{"points", {{0, 0}, {10, 0}, {10, 10}}}, {"closed", "true"}},
         {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}}},
    };
    for (const Case& c : cases) {
        Harness h;
        auto r = h.session().execute("line", c.args);
        ASSERT_TRUE(r) << c.what << ": " << r.error().text();
        // The coordinates come straight from the JSON with no geometry in between, so no tolerance
        // is allowed.
        EXPECT_TRUE(same_segments(segments_of(h), c.lines, 0.0)) << c.what;
        // The handles come back in the order the lines were added.
        json expected = json::array();
        for (const auto& [handle, seg] : lines_of(h)) expected.push_back(handle.hex());
        // The whole result object is compared, so an extra key would fail as surely as a wrong
        // handle.
        EXPECT_EQ(r->get(), json({{"handles", expected}})) << c.what;
    }
}

TEST(LineJson, RefusesBadPointListsAndAddsNothing) {
    const std::string required =
        "invalid parameters for `line`: `points` [[x,y],...] (2 or more) is required";
    struct Case {
        json args;
        std::string error;
    };
    // A list that cannot be read as points, or is absent, gets the `required` text. A readable
    // list with too few entries gets "at least 2 points", and one that shrinks to a single point
    // after duplicates are dropped gets "2 different points".
    const Case cases[] = {
        {{{"points", {{0, 0}, {0, 0}}}},
         "invalid parameters for `line`: need at least 2 different points"},
        {{{"points", {{0, 0}}}}, "invalid parameters for `line`: need at least 2 points"},
        {{{"points", json::array()}}, "invalid parameters for `line`: need at least 2 points"},
        {{{"points", {{0, 0}, "abc"}}}, required},
        {{{"points", "0,0 10,0"}}, required},
        {json::object(), required},
        {json::array({{0, 0}, {1, 1}}), required},
    };
    for (const Case& c : cases) {
        Harness h;
        auto r = h.session().execute("line", c.args);
        ASSERT_FALSE(r) << c.args.dump();
        EXPECT_EQ(r.error().text(), c.error) << c.args.dump();
        // A refusal must come before anything is added, so that a failed command leaves no partial
        // chain behind.
        EXPECT_TRUE(h.drawing().model.empty()) << c.args.dump();
    }
}

TEST(LineJson, RefusedWithoutADrawing) {
    // The session is made directly here, since the harness used by the other tests brings a
    // drawing with it.
    Session s = Session::empty();
    auto r = s.execute("line", {{"points", {{0, 0}, {1, 0}}}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "command `line` is not available right now: no drawing open");
}

// --- Typed ---

struct LineTyped : ::testing::Test {
    Harness h;
    void type(const std::vector<std::string>& lines) {
        // A failed ASSERT returns from this helper only; the calling test records the failure and
        // carries on with its next statement.
        for (const std::string& l : lines) ASSERT_TRUE(h.type(l)) << l;
    }
};

TEST_F(LineTyped, ChainsOfPointsUndoAndClose) {
    struct Case {
        const char* what;
        std::vector<std::string> lines; // "" is Enter
        std::vector<Seg> drawn;
    };
    // After "0,0", "10,0", "20,0", "u" the last point is 10,0 again, so "10,10" draws
    // (10,0)-(10,10). In the case with three undos, the first removes the line, the second the
    // first point, and the third finds nothing left but is still accepted.
    const std::vector<Case> cases = {
        {"a chain", {"line", "0,0", "10,0", "10,10", ""}, {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}}},
        {"the alias", {"l", "0,0", "@5,0", ""}, {{{0, 0}, {5, 0}}}},
        {"the same point twice", {"line", "0,0", "0,0", "5,0", ""}, {{{0, 0}, {5, 0}}}},
        {"close after three points",
         {"line", "0,0", "10,0", "10,10", "c"},
         {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 0}}}},
        {"close is not offered after two points",
         {"line", "0,0", "10,0", "c", ""},
         {{{0, 0}, {10, 0}}}},
        {"undo takes the last line back",
         {"line", "0,0", "10,0", "20,0", "u", "10,10", ""},
         {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}}},
        {"relative input after undo starts at the new last point",
         {"line", "0,0", "10,0", "u", "@5,0", ""},
         {{{0, 0}, {5, 0}}}},
        {"undo of every line and the first point",
         {"line", "0,0", "10,0", "u", "u", "u", "3,3", "4,4", ""},
         {{{3, 3}, {4, 4}}}},
        {"enter at the first point draws nothing", {"line", ""}, {}},
    };
    for (const Case& c : cases) {
        Harness fresh;
        // An option that is not offered, such as "c" after two points, still counts as accepted
        // input here: the command asks again, and the next line typed answers it.
        for (const std::string& l : c.lines) ASSERT_TRUE(fresh.type(l)) << c.what << ": " << l;
        EXPECT_TRUE(same_segments(segments_of(fresh), c.drawn)) << c.what;
        // Back at the command prompt, the run is known to have ended by Enter or Close and not to
        // be waiting for another point.
        EXPECT_EQ(fresh.prompt(), "Command:") << c.what;
    }
}

TEST_F(LineTyped, PromptsFollowThePointsPlaced) {
    type({"line"});
    EXPECT_EQ(h.prompt(), "LINE Specify first point:");
    type({"0,0"});
    EXPECT_EQ(h.prompt(), "LINE Specify next point or [Undo]:");
    type({"1,0"});
    EXPECT_EQ(h.prompt(), "LINE Specify next point or [Undo]:");
    type({"1,1"});
    EXPECT_EQ(h.prompt(), "LINE Specify next point or [Close/Undo]:");
    // The base is the latest point placed, which is where relative input and the rubber band
    // start.
    EXPECT_EQ(h.session().current_prompt()->base, (Vec2{1, 1}));
    // Two undos go from three points to one, so Close is withdrawn but the command still asks for
    // a next point. Only the third undo takes the first point away, and the base with it.
    type({"u", "u"});
    EXPECT_EQ(h.prompt(), "LINE Specify next point or [Undo]:");
    type({"u"});
    EXPECT_EQ(h.prompt(), "LINE Specify first point:");
    EXPECT_FALSE(h.session().current_prompt()->base);
    EXPECT_TRUE(h.drawing().model.empty());
}

TEST_F(LineTyped, RefusesOtherInputAndAsksAgain) {
    type({"line", "0,0"});
    // The result is dropped on purpose: reading the echo clears what was said so far, so the next
    // comparison sees the answer to "xyz" alone.
    h.echoed();
    type({"xyz"});
    EXPECT_EQ(h.echoed(), (std::vector<std::string>{"Point or option keyword required."}));
    EXPECT_EQ(h.prompt(), "LINE Specify next point or [Undo]:");
    // The refused word has not disturbed the chain, so the line still starts at 0,0.
    type({"5,0", ""});
    EXPECT_TRUE(same_segments(segments_of(h), {{{0, 0}, {5, 0}}}));
}

TEST_F(LineTyped, LinesStayWhenCancelledAndTheRunIsOneUndoStep) {
    type({"line", "0,0", "10,0", "10,10"});
    // Escape ends the command but does not roll back; both lines are in the drawing already.
    h.escape();
    EXPECT_EQ(segments_of(h).size(), 2u);
    // One undo has to remove both lines, so the run is recorded as a single step and not as one
    // step per line.
    auto undone = h.session().undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(*undone, std::optional<std::string>("Line"));
    EXPECT_TRUE(h.drawing().model.empty());
}

TEST_F(LineTyped, RubberBandFromTheLastPoint) {
    type({"line"});
    // With no first point there is nothing to draw a band from.
    EXPECT_TRUE(h.session().preview({3, 4}).empty());
    type({"1,1"});
    const auto band = h.session().preview({3, 4});
    ASSERT_EQ(band.size(), 1u);
    const auto* l = band[0].kind.get<zendral_model::Line>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ((Vec2{l->a.x, l->a.y}), (Vec2{1, 1}));
    EXPECT_EQ((Vec2{l->b.x, l->b.y}), (Vec2{3, 4}));
    EXPECT_EQ(h.drawing().model.size(), 0u); // never added
}

// --- Deferred first points ---

Input tangent_on_circle(Vec2 center, double r, Vec2 pick) {
    // The pick is not the start of the line, only a hint. The touching point depends on where the
    // line goes next, so the circle, the pick and the snap kind are kept until the second point
    // settles it.
    return Input{Input::Deferred{DeferredCircle{center, r}, pick, snap::kTangent}};
}

// "@5<0" fixes direction and length but no position. Horizontal tangents touch the unit circle at
// (0,1) and (0,-1); the pick with y 0.9 is nearer the first, so the line runs from (0,1) to (5,1).
TEST_F(LineTyped, DeferredTangentWithATypedPolarPointTouchesTheNearerSide) {
    struct Case {
        Vec2 pick;
        Seg drawn;
    };
    const Case cases[] = {
        {{0.3, 0.9}, {{0, 1}, {5, 1}}},    // picked near the top
        {{0.3, -0.9}, {{0, -1}, {5, -1}}}, // near the bottom
    };
    for (const Case& c : cases) {
        Harness fresh;
        ASSERT_TRUE(fresh.type("line"));
        ASSERT_TRUE(fresh.session().input(tangent_on_circle({0, 0}, 1, c.pick)));
        EXPECT_EQ(fresh.prompt(), "LINE Specify next point or [Undo]:");
        ASSERT_TRUE(fresh.type("@5<0"));
        EXPECT_TRUE(same_segments(segments_of(fresh), {c.drawn}));
        // The chain goes on from the line's far end.
        ASSERT_TRUE(fresh.type("@0,2"));
        ASSERT_TRUE(fresh.enter());
        const auto all = segments_of(fresh);
        ASSERT_EQ(all.size(), 2u);
        // The offset is taken from the resolved far end: (5,1) plus (0,2) gives (5,3) in the first
        // case, and (5,-1) leads to (5,1) in the second.
        EXPECT_TRUE(same_segments({all[1]}, {{c.drawn.second, c.drawn.second + Vec2{0, 2}}}));
    }
}

TEST_F(LineTyped, DeferredFirstPointResolvedByThePlainSecondPoint) {
    type({"line"});
    ASSERT_TRUE(h.session().input(tangent_on_circle({0, 0}, 1, {-0.9, 0.3})));
    // The preview already shows the tangent from the cursor.
    const auto band = h.session().preview({0, 5});
    ASSERT_EQ(band.size(), 1u);
    // A tangent from (0,5) touches the unit circle where y is 1/5 = 0.2, so x is plus or minus the
    // square root of 1 - 0.04. The pick at x -0.9 selects the left one.
    const double s = std::sqrt(0.96);
    type({"0,5"});
    EXPECT_TRUE(same_segments(segments_of(h), {{{-s, 0.2}, {0, 5}}}));
    EXPECT_EQ(h.prompt(), "LINE Specify next point or [Undo]:");
    EXPECT_EQ(h.session().current_prompt()->base, (Vec2{0, 5}));
}

TEST_F(LineTyped, DeferredFirstPointRefusedInsideTheCircleAndUndone) {
    type({"line"});
    ASSERT_TRUE(h.session().input(tangent_on_circle({0, 0}, 1, {0.9, 0.3})));
    h.echoed();
    // The point (0,0.5) lies inside the circle of radius 1, so no tangent passes through it. The
    // refusal keeps the deferred point waiting, which is why the preview stays empty and one undo
    // leads back to the first point prompt.
    type({"0,0.5"});
    EXPECT_EQ(h.echoed(), (std::vector<std::string>{
                              "No tangent line through that point; pick another point."}));
    EXPECT_TRUE(h.drawing().model.empty());
    EXPECT_TRUE(h.session().preview({0, 0.5}).empty());
    type({"u"});
    EXPECT_EQ(h.prompt(), "LINE Specify first point:");

    // Perpendicular to a line, picked first, needs a point off it.
    ASSERT_TRUE(h.session().input(
        Input{Input::Deferred{DeferredSegment{{0, 0}, {10, 0}}, {2, 0}, snap::kPerpendicular}}));
    type({"4,3"});
    // The line starts at the foot of the perpendicular from (4,3), which is (4,0), and not at the
    // picked (2,0).
    EXPECT_TRUE(same_segments(segments_of(h), {{{4, 0}, {4, 3}}}));
}

// The session turns snaps at a prompt with a base point into plain points, so
// a deferred point after the first one reaches the machine only when handed
// to it directly.
TEST(LineMachine, DeferredSnapAfterAPointDrawsTheTangentFromIt) {
    Harness h;
    cmd::draw::LineM m;
    ASSERT_TRUE(m.input(h.session(), Input{Input::Point{{0, 0}}}));
    // The centre is 10 away and the radius is 6, so the tangent is 8 long and touches at (6.4,
    // 4.8) or (6.4, -4.8). The pick above the centre selects the upper one.
    auto r = m.input(h.session(), tangent_on_circle({10, 0}, 6, {10, 6}));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Step::Continue);
    const auto lines = segments_of(h);
    ASSERT_EQ(lines.size(), 1u);
    const auto [a, b] = lines[0];
    EXPECT_EQ(a, (Vec2{0, 0}));
    EXPECT_NEAR(b.dist({10, 0}), 6.0, 1e-9);
    EXPECT_NEAR((b - Vec2{10, 0}).dot(b - a), 0.0, 1e-9); // touches, not crosses
    EXPECT_GT(b.y, 0.0);                                  // on the picked side
    // The machine's own list and the session's last point must both move to the touching point, or
    // the next piece and relative input would start from different places.
    EXPECT_EQ(m.points.back(), b);
    EXPECT_EQ(h.session().last_point, b);

    // From inside the circle there is no tangent, and nothing changes.
    ASSERT_TRUE(m.input(h.session(), Input{Input::Point{{10, 1}}}));
    r = m.input(h.session(), tangent_on_circle({10, 0}, 6, {10, 6}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "No tangent or perpendicular from the last point.");
    EXPECT_EQ(segments_of(h).size(), 2u);
    EXPECT_EQ(m.points.size(), 3u);
}

TEST(LineMachine, UndoAndCloseOnAnEmptyRecord) {
    Harness h;
    cmd::draw::LineM m;
    // Undo with nothing recorded keeps the command running, while Close ends it without adding a
    // line.
    auto r = m.input(h.session(), Input{Input::Keyword{"Undo"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Step::Continue);
    r = m.input(h.session(), Input{Input::Keyword{"Close"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Step::Done);
    EXPECT_TRUE(h.drawing().model.empty());
}

} // namespace
