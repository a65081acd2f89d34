// 3DPOLY and HELIX: the JSON runners and the typed commands.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "cmd/draw/draw3d.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/helix.hpp"

namespace {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Helix;
using zendral_model::HelixConstrain;
using zendral_model::Polyline3d;
namespace fx = zendral_engine::draw_fixture;
namespace d2 = zendral_engine::cmd::draw2;

// Types every line; keeps what was echoed.
struct Draw3dScript {
    // A live session that keeps its state between type() calls, so a test can look at the drawing
    // in mid-command and then type on.
    Harness h;
    std::vector<std::string> echoes;

    // The first echoed() result is thrown away so that lines from before the script do not end up
    // in echoes; only then is the script typed.
    explicit Draw3dScript(const std::vector<std::string>& lines) {
        h.echoed();
        type(lines);
    }
    // Can be called again to continue the same command. Every line must come back ok, even one the
    // command turns down, because a refusal is reported as an echo and not as an error. EXPECT
    // lets the remaining lines run after a failure and names the line that failed.
    void type(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) EXPECT_TRUE(h.type(l).ok()) << l;
        // Echoes are gathered once the whole batch is typed and appended, so echoes keeps the
        // order of the run across several calls.
        for (std::string& e : h.echoed()) echoes.push_back(std::move(e));
    }
    // Matches a whole line exactly, anywhere in the run. It shows that a message appeared, not
    // when or how often.
    bool echoed(const std::string& line) const {
        for (const std::string& e : echoes)
            if (e == line) return true;
        return false;
    }
};

// --- 3DPOLY ---

std::vector<Vec3> poly3d_row_of(std::size_t n) {
    // The points lie one unit apart on the x axis, so no two are equal: n = 3 gives (0,0,0),
    // (1,0,0), (2,0,0).
    std::vector<Vec3> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({static_cast<double>(i), 0.0, 0.0});
    return out;
}

json poly3d_json(const std::vector<Vec3>& points) {
    // Starting from json::array() makes an empty input come out as [] and not as null.
    json out = json::array();
    for (const Vec3& p : points) out.push_back({p.x, p.y, p.z});
    return out;
}

// Null when the entity is of another kind. The pointer reaches into the entity, so the entity has
// to outlive it: callers keep it in a local or use the pointer within the same expression.
const Polyline3d* poly3d_of(const zendral_model::Entity& e) {
    return e.kind.get<Polyline3d>();
}

// Covers how the runner reads loose JSON: what counts as a point, what z becomes, and which values
// of `closed` close the polyline.
TEST(Poly3dJson, PointsAndClosedFlag) {
    struct Case {
        json args;
        std::vector<Vec3> points;
        bool closed;
    };
    // The json::array calls keep mixed lists as arrays; a braced list whose elements are all pairs
    // starting with a string would become an object. In the third case only [0,0] and [4,4]
    // survive: the string, the single number, the pair with a text x, the object and the NaN pair
    // are dropped. `closed` takes effect only as JSON true, so "yes" and 1 leave the polyline
    // open.
    const std::vector<Case> cases = {
        // A third element that is not a number counts as z 0; a fourth is ignored.
        {{{"points", {{0, 0}, {1, 0, 5}, json::array({2, 1, "text"})}}},
         {{0, 0, 0}, {1, 0, 5}, {2, 1, 0}},
         false},
        {{{"points", {{0, 0, 1, 9}, {1.5, -2, -3}}}, {"closed", true}},
         {{0, 0, 1}, {1.5, -2, -3}},
         true},
        // Elements that are no point are skipped without a word.
        {{{"points",
           json::array({json::array({0, 0}), "3,4", json::array({1}), json::array({"1", 2}),
                        json::object(), json::array({4, 4}), json::array({1.0, std::nan("")})})},
          {"closed", "yes"}},
         {{0, 0, 0}, {4, 4, 0}},
         false},
        {{{"points", {{0, 0}, {1, 1}}}, {"closed", 1}}, {{0, 0, 0}, {1, 1, 0}}, false},
    };
    for (const Case& c : cases) {
        // A new session per case, so entities from an earlier case cannot affect this one.
        Harness h;
        auto r = h.session().execute("3dpoly", c.args);
        ASSERT_TRUE(r.ok()) << c.args.dump() << ": " << r.error().text();
        ASSERT_EQ(r->get().size(), 1u);
        // Kept in a local because the pointer taken on the next line points into it.
        const zendral_model::Entity added = fx::added(h.session(), *r);
        const auto* got = poly3d_of(added);
        ASSERT_NE(got, nullptr) << c.args.dump();
        EXPECT_EQ(got->points, c.points) << c.args.dump();
        EXPECT_EQ(got->closed, c.closed) << c.args.dump();
    }
}

// One message serves every refusal: missing or non-array `points`, too few usable points, too many
// points, and arguments that are not an object. The count is taken after skipping, so [[0,0],[1]]
// fails with one point left.
TEST(Poly3dJson, TooFewOrTooManyPointsAreRefused) {
    const std::string message =
        "invalid parameters for `3dpoly`: `points` needs 2 or more [x,y,z] points";
    const std::vector<json> refused = {
        json::object(),
        {{"points", "0,0 1,1"}},
        {{"points", {{0, 0}, {1}}}},
        {{"points", {{0, 0}, "1,1"}}},
        {{"points", poly3d_json(poly3d_row_of(20001))}},
        json::array(),
    };
    for (const json& args : refused) {
        Harness h;
        // A copy taken before the call, so the comparison below covers the whole drawing and not
        // just its list of entities.
        const auto before = h.session().docs[0].drawing;
        auto r = h.session().execute("3dpoly", args);
        // The dump is cut to 80 characters because one case holds 20001 points.
        ASSERT_FALSE(r.ok()) << args.dump().substr(0, 80);
        EXPECT_EQ(r.error().text(), message);
        EXPECT_EQ(h.session().docs[0].drawing, before) << "the drawing is left as it was";
    }
    // The limit itself is accepted.
    Harness h;
    // Together with the 20001 case above this fixes the upper bound as inclusive.
    auto r = h.session().execute("3dpoly", {{"points", poly3d_json(poly3d_row_of(20000))}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(poly3d_of(fx::added(h.session(), *r))->points.size(), 20000u);
}

// Close is offered from the third point on and goes away again when undo brings the count back to
// two. The prompt's base is the last point kept, so after `u` it moves from (3,3) back to (3,0).
TEST(Poly3dTyped, PromptsByNumberOfPoints) {
    struct Case {
        std::vector<std::string> lines;
        std::string prompt;
        // Unset while there is no point to measure from, as at the first prompt.
        std::optional<Vec2> base;
    };
    const std::vector<Case> cases = {
        {{"3dpoly"}, "3DPOLY Specify start point of polyline:", {}},
        {{"3p", "1,2"}, "3DPOLY Specify endpoint of line or [Undo]:", Vec2{1, 2}},
        {{"3dpoly", "0,0", "3,0"}, "3DPOLY Specify endpoint of line or [Undo]:", Vec2{3, 0}},
        {{"3dpoly", "0,0", "3,0", "3,3"},
         "3DPOLY Specify endpoint of line or [Close/Undo]:",
         Vec2{3, 3}},
        {{"3dpoly", "0,0", "3,0", "3,3", "u"},
         "3DPOLY Specify endpoint of line or [Undo]:",
         Vec2{3, 0}},
    };
    for (const Case& c : cases) {
        Draw3dScript t(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt) << fx::script_of(c.lines);
        // current_prompt() is dereferenced, so every script here must leave its command open.
        EXPECT_EQ(t.h.session().current_prompt()->base, c.base) << fx::script_of(c.lines);
    }
}

TEST(Poly3dTyped, RunsMakeTheirPolyline) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<Vec3> points; // empty: nothing in the drawing
        bool closed;
    };
    // In the relative case @2,0 from (1,1) gives (3,1), the typed 3,1 repeats it and is dropped,
    // and @0,2 gives (3,3). In the undo case `u` removes (5,5), so @0,-1 counts from (5,0) and
    // gives (5,-1). More undos than points are harmless to the run: the third `u` finds nothing
    // left and the command still ends normally.
    const std::vector<Case> cases = {
        {{"3dpoly", "0,0", "3,4", "3,8", ""}, {{0, 0, 0}, {3, 4, 0}, {3, 8, 0}}, false},
        {{"3dpoly", "0,0", "3,4", "3,8", "c"}, {{0, 0, 0}, {3, 4, 0}, {3, 8, 0}}, true},
        // Relative input and a repeated point, which is taken once.
        {{"3dpoly", "1,1", "@2,0", "3,1", "@0,2", ""}, {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}}, false},
        // Undo walks back one point at a time; relative input follows it.
        {{"3dpoly", "0,0", "5,0", "5,5", "u", "@0,-1", ""},
         {{0, 0, 0}, {5, 0, 0}, {5, -1, 0}},
         false},
        {{"3dpoly", "0,0", "5,0", "u", "u", "u", ""}, {}, false},
        {{"3dpoly", "0,0", ""}, {}, false},
        {{"3dpoly", ""}, {}, false},
    };
    for (const Case& c : cases) {
        Draw3dScript t(c.lines);
        const std::string what = fx::script_of(c.lines);
        // Back at the command prompt means the run has ended; `c` does that by itself, without a
        // further Enter.
        EXPECT_EQ(t.h.prompt(), "Command:") << what;
        const auto model = fx::model(t.h.session());
        // Fewer than two points at the end must leave no entity behind, not even a one-point
        // polyline.
        if (c.points.empty()) {
            EXPECT_TRUE(model.empty()) << what;
            continue;
        }
        ASSERT_EQ(model.size(), 1u) << what;
        const auto* got = poly3d_of(model[0]);
        ASSERT_NE(got, nullptr) << what;
        EXPECT_EQ(got->points, c.points) << what;
        EXPECT_EQ(got->closed, c.closed) << what;
    }
}

// The drawing is updated while the command is still running, so this test stops after several
// points and compares handles to tell a replacement from a new entity.
TEST(Poly3dTyped, TheEntityFollowsEveryPoint) {
    Draw3dScript t({"3dpoly", "0,0"});
    EXPECT_TRUE(fx::model(t.h.session()).empty()) << "one point is no polyline yet";

    t.type({"4,0"});
    auto model = fx::model(t.h.session());
    ASSERT_EQ(model.size(), 1u);
    // Copied out because model is overwritten by later snapshots.
    const zendral_model::Handle first = model[0].handle;
    EXPECT_EQ(poly3d_of(model[0])->points.size(), 2u);

    // The same entity is replaced in place as the polyline grows.
    t.type({"4,4"});
    model = fx::model(t.h.session());
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0].handle, first);
    EXPECT_EQ(poly3d_of(model[0])->points.size(), 3u);

    // Below two points it leaves the drawing; a new second point adds a new one.
    t.type({"u", "u"});
    EXPECT_TRUE(fx::model(t.h.session()).empty());
    t.type({"0,7"});
    model = fx::model(t.h.session());
    ASSERT_EQ(model.size(), 1u);
    // A different handle shows that the old entity was really removed and is not being reused.
    EXPECT_NE(model[0].handle, first);
    EXPECT_EQ(poly3d_of(model[0])->points, (std::vector<Vec3>{{0, 0, 0}, {0, 7, 0}}));

    // The whole run is one undo step.
    t.type({""});
    // Undo comes after the command has ended. One call must take back the adding, replacing,
    // removing and adding again done during the run, and it returns the label of that step.
    auto undone = t.h.session().undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("3D Polyline"));
    EXPECT_TRUE(fx::model(t.h.session()).empty());
}

TEST(Poly3dTyped, OtherInputIsPassedOver) {
    // The unreadable word comes after two points, so the checks can show that the prompt, the open
    // command and the polyline in the drawing are all unchanged.
    Draw3dScript t({"3dpoly", "0,0", "1,0", "abc"});
    EXPECT_TRUE(t.echoed("Point or option keyword required."));
    EXPECT_EQ(t.h.prompt(), "3DPOLY Specify endpoint of line or [Undo]:");
    EXPECT_EQ(poly3d_of(fx::model(t.h.session())[0])->points.size(), 2u);
}

// Feeds the command object directly, which reaches the limit without typing thousands of lines.
TEST(Poly3dTyped, PointsPastTheLimitAreIgnored) {
    Harness h;
    d2::Poly3dM m;
    m.points.assign(d2::kMaxPoly3dPoints, Vec2{});
    // Gives the points different x values, so the list is full of distinct points and not of
    // repeats.
    for (std::size_t i = 0; i < m.points.size(); ++i) m.points[i] = {static_cast<double>(i), 0};
    // (-1,-1) differs from the last point, so it cannot be dropped as a repeat; only the limit can
    // keep it out.
    auto step = m.input(h.session(), {zendral_engine::Input::Point{{-1, -1}}});
    ASSERT_TRUE(step.ok());
    // A point past the limit is no error and does not end the command; the user can still finish
    // or undo.
    EXPECT_EQ(*step, zendral_engine::Step::Continue);
    EXPECT_EQ(m.points.size(), d2::kMaxPoly3dPoints);
    // No handle and an empty drawing show that the ignored point did not cause an entity to be
    // written either.
    EXPECT_FALSE(m.handle.has_value());
    EXPECT_TRUE(fx::model(h.session()).empty());
}

TEST(Poly3dTyped, PreviewIsTheNextLine) {
    Draw3dScript t({"3dpoly"});
    // Without a first point there is nothing to draw a line from.
    EXPECT_TRUE(t.h.session().preview({3, 4}).empty());
    t.type({"1,1", "2,1"});
    const auto preview = t.h.session().preview({3, 4});
    ASSERT_EQ(preview.size(), 1u);
    // The preview is a plain line from the last point (2,1) to the cursor, not a copy of the whole
    // polyline.
    const auto* line = preview[0].kind.get<zendral_model::Line>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->a, (Vec3{2, 1, 0}));
    EXPECT_EQ(line->b, (Vec3{3, 4, 0}));
}

// --- HELIX ---

Helix helix_of(Vec2 c, double base, double top, double height, double turns, double start,
               bool ccw) {
    Helix h;
    h.center = {c.x, c.y, 0.0};
    h.baseRadius = base;
    h.topRadius = top;
    h.height = height;
    h.turns = turns;
    // In radians, unlike the JSON argument `startAngle`, which is in degrees.
    h.startAngle = start;
    // The same for every expected helix, so each comparison also checks that the command leaves
    // this setting at height, even when the height came from a turn distance.
    h.constrain = HelixConstrain::height;
    h.ccw = ccw;
    return h;
}

// Returns void because ASSERT_NE needs that. A failed assert leaves only this helper, not the
// calling test.
void expect_helix_kind(const zendral_model::Entity& e, const Helix& want, const std::string& what) {
    const auto* got = e.kind.get<Helix>();
    ASSERT_NE(got, nullptr) << what;
    EXPECT_EQ(got->center, want.center) << what;
    // The tolerance allows for rounding in computed values such as angles and halved diameters. At
    // 1e12 neighbouring doubles lie much further apart than 1e-12, so there the check is in effect
    // exact.
    EXPECT_NEAR(got->baseRadius, want.baseRadius, 1e-12) << what;
    EXPECT_NEAR(got->topRadius, want.topRadius, 1e-12) << what;
    EXPECT_NEAR(got->height, want.height, 1e-12) << what;
    EXPECT_NEAR(got->turns, want.turns, 1e-12) << what;
    EXPECT_NEAR(got->startAngle, want.startAngle, 1e-12) << what;
    EXPECT_EQ(got->constrain, want.constrain) << what;
    EXPECT_EQ(got->ccw, want.ccw) << what;
}

// Only the centre and base radius are needed. The top radius defaults to the base radius, the
// height to 1, the turns to 3, the start angle to 0 and the direction to counterclockwise.
TEST(HelixJson, ArgumentsAndDefaults) {
    struct Case {
        json args;
        Helix want;
    };
    const json c = {1, 2};
    // The centre may be an array or a string such as "1,2". Numbers given as text are not
    // converted: with a base of 1.5, a `topRadius` of "3" yields 1.5 and not 3. A start angle of
    // 90 degrees is stored as pi/2, and turns of 0.0005 are raised to 0.001.
    const std::vector<Case> cases = {
        {{{"center", c}, {"baseRadius", 2}}, helix_of({1, 2}, 2, 2, 1, 3, 0, true)},
        {{{"center", "1,2"},
          {"baseRadius", 2},
          {"topRadius", 0},
          {"height", -4},
          {"turns", 500},
          {"ccw", false},
          {"startAngle", 90}},
         helix_of({1, 2}, 2, 0, -4, 500, zendral_geom::kPi / 2, false)},
        // Values of the wrong type take their defaults.
        {{{"center", c},
          {"baseRadius", 1.5},
          {"topRadius", "3"},
          {"height", "2"},
          {"turns", "5"},
          {"ccw", "no"},
          {"startAngle", "90"}},
         helix_of({1, 2}, 1.5, 1.5, 1, 3, 0, true)},
        // Accepted turns below the smallest the entity keeps are cleaned up.
        {{{"center", c}, {"baseRadius", 1}, {"turns", 0.0005}},
         helix_of({1, 2}, 1, 1, 1, 0.001, 0, true)},
        {{{"center", c}, {"baseRadius", 1e12}, {"height", 1e12}},
         helix_of({1, 2}, 1e12, 1e12, 1e12, 3, 0, true)},
    };
    for (const Case& k : cases) {
        Harness h;
        auto r = h.session().execute("helix", k.args);
        ASSERT_TRUE(r.ok()) << k.args.dump() << ": " << r.error().text();
        ASSERT_EQ(r->get().size(), 1u);
        expect_helix_kind(fx::added(h.session(), *r), k.want, k.args.dump());
    }
}

TEST(HelixJson, RefusedArguments) {
    const std::string bad = "invalid parameters for `helix`: ";
    // Covers a base radius of 0 or less, a top radius below 0, and turns of 0 or less or above
    // 500.
    const std::string range = bad + "radii must be positive and turns in (0, 500]";
    // Judged by magnitude, so a height of -2e12 is refused like 2e12, while 1e12 is still accepted
    // in the test above.
    const std::string sizes = bad + "sizes are out of range";
    const json c = {0, 0};
    const std::vector<std::pair<json, std::string>> cases = {
        {{{"baseRadius", 1}}, bad + "`center` ([x, y]) is required"},
        {{{"center", "here"}, {"baseRadius", 1}}, bad + "`center` ([x, y]) is required"},
        {{{"center", c}}, bad + "`baseRadius` (number) is required"},
        {{{"center", c}, {"baseRadius", "2"}}, bad + "`baseRadius` (number) is required"},
        {{{"center", c}, {"baseRadius", 0}}, range},
        {{{"center", c}, {"baseRadius", -1}}, range},
        {{{"center", c}, {"baseRadius", 1}, {"topRadius", -0.5}}, range},
        {{{"center", c}, {"baseRadius", 1}, {"turns", 0}}, range},
        {{{"center", c}, {"baseRadius", 1}, {"turns", 500.5}}, range},
        {{{"center", c}, {"baseRadius", 1}, {"turns", -3}}, range},
        {{{"center", c}, {"baseRadius", 1}, {"height", 2e12}}, sizes},
        {{{"center", c}, {"baseRadius", 1}, {"height", -2e12}}, sizes},
        {{{"center", c}, {"baseRadius", 2e12}}, sizes},
        {{{"center", c}, {"baseRadius", 1}, {"topRadius", 2e12}}, sizes},
    };
    for (const auto& [args, message] : cases) {
        Harness h;
        const auto before = h.session().docs[0].drawing;
        auto r = h.session().execute("helix", args);
        ASSERT_FALSE(r.ok()) << args.dump();
        EXPECT_EQ(r.error().text(), message) << args.dump();
        EXPECT_EQ(h.session().docs[0].drawing, before) << args.dump();
    }
}

TEST(HelixTyped, StartLineShowsTheTurnsAndTwist) {
    Draw3dScript t({"helix"});
    // Asserted first because back() on an empty vector is undefined.
    ASSERT_FALSE(t.echoes.empty());
    EXPECT_EQ(t.echoes.back(), "Number of turns = 3.0000     Twist=CCW");
}

// The value in angle brackets is what the command currently holds: the top prompt offers the base
// radius just given, and the turns prompt offers 7.5 once that was entered. A diameter prompt
// shows the same number as the radius prompt, not twice it.
TEST(HelixTyped, PromptsOfEachState) {
    struct Case {
        std::vector<std::string> lines;
        std::string prompt;
        // The centre for prompts that measure a distance from it; unset at the first prompt and at
        // the side questions for turns, twist and turn distance.
        std::optional<Vec2> base;
    };
    const std::string height =
        "HELIX Specify helix height or [Axis endpoint/Turns/turn Height/tWist] <1.0000>:";
    const std::vector<Case> cases = {
        {{"helix"}, "HELIX Specify center point of base:", {}},
        {{"helix", "1,2"}, "HELIX Specify base radius or [Diameter] <1.0000>:", Vec2{1, 2}},
        {{"helix", "1,2", "d"}, "HELIX Specify base diameter <1.0000>:", Vec2{1, 2}},
        {{"helix", "1,2", "5"}, "HELIX Specify top radius or [Diameter] <5.0000>:", Vec2{1, 2}},
        {{"helix", "1,2", "5", "d"}, "HELIX Specify top diameter <5.0000>:", Vec2{1, 2}},
        {{"helix", "1,2", "5", ""}, height, Vec2{1, 2}},
        {{"helix", "1,2", "5", "", "t"}, "HELIX Enter number of turns <3.0000>:", {}},
        {{"helix", "1,2", "5", "", "t", "7.5", "t"}, "HELIX Enter number of turns <7.5000>:", {}},
        {{"helix", "1,2", "5", "", "w"},
         "HELIX Enter twist direction of helix or [CW/CCW] <CCW>:",
         {}},
        {{"helix", "1,2", "5", "", "h"}, "HELIX Specify distance between turns:", {}},
        // Axis endpoint sets nothing: the height is asked again.
        {{"helix", "1,2", "5", "", "a"}, height, Vec2{1, 2}},
        // Enter closes a side question without an answer.
        {{"helix", "1,2", "5", "", "t", ""}, height, Vec2{1, 2}},
        {{"helix", "1,2", "5", "", "w", ""}, height, Vec2{1, 2}},
        // Enter at the first prompt has nothing to take.
        {{"helix", ""}, "HELIX Specify center point of base:", {}},
    };
    for (const Case& c : cases) {
        Draw3dScript t(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt) << fx::script_of(c.lines);
        EXPECT_EQ(t.h.session().current_prompt()->base, c.base) << fx::script_of(c.lines);
    }
}

TEST(HelixTyped, RunsMakeTheirHelix) {
    struct Case {
        std::vector<std::string> lines;
        Helix want;
    };
    // A point answers a size prompt with its distance from the centre: 5,6 seen from 2,2 gives a
    // height of 5, and 3,4 as a top diameter gives a radius of 2.5. Only a point picked for the
    // base turns the start angle, also in diameter mode. A turn distance is multiplied by the
    // turns and ends the command: 2 times 3 gives 6, and 2 times 5 gives 10. Keywords work in
    // either case, and an unknown twist word keeps the current direction.
    const std::vector<Case> cases = {
        // A picked base point also sets the start angle; a typed radius does not.
        {{"helix", "0,0", "0,5", "", ""},
         helix_of({0, 0}, 5, 5, 1, 3, zendral_geom::kPi / 2, true)},
        {{"helix", "0,0", "5", "", ""}, helix_of({0, 0}, 5, 5, 1, 3, 0, true)},
        {{"helix", "0,0", "-3,0", "1", "2"}, helix_of({0, 0}, 3, 1, 2, 3, zendral_geom::kPi, true)},
        {{"helix", "1,1", "", "", ""}, helix_of({1, 1}, 1, 1, 1, 3, 0, true)},
        // Diameters are halved; Enter at the top prompt takes the base radius.
        {{"helix", "0,0", "d", "10", "", ""}, helix_of({0, 0}, 5, 5, 1, 3, 0, true)},
        {{"helix", "0,0", "D", "", "", ""}, helix_of({0, 0}, 0.5, 0.5, 1, 3, 0, true)},
        {{"helix", "0,0", "d", "0,4", "d", "6", "3"},
         helix_of({0, 0}, 2, 3, 3, 3, zendral_geom::kPi / 2, true)},
        {{"helix", "0,0", "4", "d", "3,4", "1"}, helix_of({0, 0}, 4, 2.5, 1, 3, 0, true)},
        {{"helix", "0,0", "4", "0", "1"}, helix_of({0, 0}, 4, 0, 1, 3, 0, true)},
        // The height: a point's distance from the centre, a typed value (also
        // below the base), or Enter for 1.
        {{"helix", "2,2", "1", "", "5,6"}, helix_of({2, 2}, 1, 1, 5, 3, 0, true)},
        {{"helix", "0,0", "1", "", "-2.5"}, helix_of({0, 0}, 1, 1, -2.5, 3, 0, true)},
        // Side questions.
        {{"helix", "0,0", "2", "3", "h", "2"}, helix_of({0, 0}, 2, 3, 6, 3, 0, true)},
        {{"helix", "0,0", "2", "", "t", "5", "H", "2"}, helix_of({0, 0}, 2, 2, 10, 5, 0, true)},
        {{"helix", "0,0", "2", "", "t", "500", "4"}, helix_of({0, 0}, 2, 2, 4, 500, 0, true)},
        {{"helix", "0,0", "2", "", "w", "CW", ""}, helix_of({0, 0}, 2, 2, 1, 3, 0, false)},
        {{"helix", "0,0", "2", "", "W", "cw", "W", "CCW", ""},
         helix_of({0, 0}, 2, 2, 1, 3, 0, true)},
        {{"helix", "0,0", "2", "", "w", "clockwise", ""}, helix_of({0, 0}, 2, 2, 1, 3, 0, true)},
        {{"helix", "0,0", "2", "", "a", "3"}, helix_of({0, 0}, 2, 2, 3, 3, 0, true)},
    };
    for (const Case& c : cases) {
        Draw3dScript t(c.lines);
        const std::string what = fx::script_of(c.lines);
        EXPECT_EQ(t.h.prompt(), "Command:") << what;
        const auto model = fx::model(t.h.session());
        ASSERT_EQ(model.size(), 1u) << what;
        expect_helix_kind(model[0], c.want, what);
    }
}

// Here a refusal means three things: the message is echoed, the expected prompt is showing, and
// nothing has been added to the drawing.
TEST(HelixTyped, RefusedInputIsAskedAgain) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    };
    const std::string base = "HELIX Specify base radius or [Diameter] <1.0000>:";
    const std::string top = "HELIX Specify top radius or [Diameter] <2.0000>:";
    const std::string height =
        "HELIX Specify helix height or [Axis endpoint/Turns/turn Height/tWist] <1.0000>:";
    const std::string turns = "HELIX Enter number of turns <3.0000>:";
    // The point 0,0 fails as a base radius because its distance from the centre is 0. A turn
    // distance of 4e11 is within range itself, but times 3 turns it gives a height of 1.2e12,
    // which is too large. Refused turns keep their question open, while a refused turn distance
    // goes back to the height prompt.
    const std::vector<Case> cases = {
        {{"helix", "0,0", "0"}, "Requires a positive distance.", base},
        {{"helix", "0,0", "-1"}, "Requires a positive distance.", base},
        {{"helix", "0,0", "abc"}, "Requires a positive distance.", base},
        {{"helix", "0,0", "0,0"}, "Requires a positive distance.", base},
        {{"helix", "0,0", "2", "-1"}, "Requires a distance.", top},
        {{"helix", "0,0", "2", "abc"}, "Requires a distance.", top},
        {{"helix", "0,0", "2", "", "abc"}, "Requires a distance.", height},
        {{"helix", "0,0", "2", "", "2e12"}, "Requires a distance.", height},
        {{"helix", "0,0", "2", "", "t", "0"}, "Turns must be in (0, 500].", turns},
        {{"helix", "0,0", "2", "", "t", "500.5"}, "Turns must be in (0, 500].", turns},
        {{"helix", "0,0", "2", "", "t", "many"}, "Turns must be in (0, 500].", turns},
        // A refused distance between turns closes its question.
        {{"helix", "0,0", "2", "", "h", "abc"}, "Requires a distance.", height},
        {{"helix", "0,0", "2", "", "h", "4e11"}, "Requires a distance.", height},
    };
    for (const Case& c : cases) {
        Draw3dScript t(c.lines);
        const std::string what = fx::script_of(c.lines);
        EXPECT_TRUE(t.echoed(c.message)) << what;
        EXPECT_EQ(t.h.prompt(), c.prompt) << what;
        EXPECT_TRUE(fx::model(t.h.session()).empty()) << what;
    }
}

TEST(HelixTyped, ARefusedValueLeavesTheAnswersSoFar) {
    // Refused turns leave the turns as they were; the helix_of then takes 3.
    Draw3dScript t({"helix", "0,0", "0,2", "d", "8", "t", "900", "", "h", "1"});
    // The base point 0,2 gives radius 2 and angle pi/2, and the diameter 8 gives a top radius of
    // 4. After 900 is refused, Enter returns to the height prompt, where a turn distance of 1
    // times the kept 3 turns gives height 3.
    const auto model = fx::model(t.h.session());
    ASSERT_EQ(model.size(), 1u);
    expect_helix_kind(model[0], helix_of({0, 0}, 2, 4, 3, 3, zendral_geom::kPi / 2, true),
                      "after refused turns");
}

// The cursor stays at (3,4), at distance 5 from the centre, so differences between the previews
// come from the command's state alone.
TEST(HelixTyped, PreviewFollowsTheCursor) {
    Draw3dScript t({"helix"});
    EXPECT_TRUE(t.h.session().preview({3, 4}).empty());

    // The base circle, not halved for a diameter.
    t.type({"0,0", "d"});
    auto preview = t.h.session().preview({3, 4});
    ASSERT_EQ(preview.size(), 1u);
    const auto* circle = preview[0].kind.get<zendral_model::Circle>();
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->center, (Vec3{0, 0, 0}));
    // The circle passes through the cursor even while a diameter is being asked for; halving
    // applies only to the answer given.
    EXPECT_DOUBLE_EQ(circle->radius, 5.0);

    // A flat helix_of from the base radius to the cursor's distance.
    t.type({"0,6"});
    preview = t.h.session().preview({3, 4});
    ASSERT_EQ(preview.size(), 1u);
    expect_helix_kind(preview[0], helix_of({0, 0}, 3, 5, 0, 3, zendral_geom::kPi / 2, true),
                      "flat preview");

    // Fixes the top radius and moves on to the height, for which no preview is drawn.
    t.type({"2"});
    EXPECT_TRUE(t.h.session().preview({3, 4}).empty());
    EXPECT_TRUE(fx::model(t.h.session()).empty()) << "a preview adds nothing";
}

} // namespace
