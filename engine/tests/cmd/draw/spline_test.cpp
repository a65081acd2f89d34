// SPLINE and SPLINE by control vertices: the JSON runners of the rows
// "spline" and "spline.cv", and the typed commands with their prompts,
// methods and rubber band.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace spline_tests {
namespace {

using nlohmann::json;
using zendral_engine::Input;
using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_geom::FitOptions;
using zendral_geom::KnotParam;
using zendral_geom::Spline;
using zendral_geom::Vec2;
using zendral_model::HVal;
namespace fx = zendral_engine::draw_fixture;

using Points = std::vector<Vec2>;

// The knot method is the only option set here. Typed tests leave it at Chord, which is what SPLINE
// uses there with no setting given. JSON cases that omit `knots` must pass SqrtChord, because
// run_cases sets SPLKNOTS to 1.
Spline fitted(const Points& pts, bool closed, KnotParam knots = KnotParam::Chord) {
    FitOptions f;
    f.knots = knots;
    return Spline::fit_with(pts, closed, f);
}

// Only sets the closed flag and adds no point, so a closed expectation must already repeat its
// first vertex at the end of `pts`. `degree` is the degree asked for: too few points give a lower
// one, as two points without a degree come out as degree 1 in the JSON cases.
Spline controlled(const Points& pts, std::size_t degree, bool closed = false) {
    Spline s = Spline::from_control(pts, degree);
    s.closed = closed;
    return s;
}

// Null when the entity is of another kind, so callers test the result before they dereference it.
// Keep the entity in a named variable while the pointer is in use.
const Spline* spline_in(const zendral_model::Entity& e) {
    return e.kind.get<Spline>();
}

// Points step by 1 in x while y alternates between 0 and 3: zigzag(4) is (0,0), (1,3), (2,0),
// (3,3). No two points are equal, so a dropped or swapped point shows up in a comparison.
Points zigzag(std::size_t n) {
    Points pts;
    for (std::size_t i = 0; i < n; ++i) pts.push_back({static_cast<double>(i), (i % 2) * 3.0});
    return pts;
}

// Writes each point as a two-number array, so (5,5) becomes [5,5]. Starting from json::array()
// keeps an empty list an array instead of null.
json as_json(const Points& pts) {
    json a = json::array();
    for (const Vec2 p : pts) a.push_back({p.x, p.y});
    return a;
}

// One row of a table: arguments and the outcome they must give. In the braces of `args`, nlohmann
// makes an object when every inner pair starts with a string and an array otherwise, so {{0, 0},
// {10, 0}} is a list of two points.
struct JsonCase {
    std::string what;
    json args;
    std::optional<Spline> spline; // none: the run fails with `error`
    std::string error;
};

// Runs every row against the same command. An ASSERT returns from this helper, so the first fatal
// failure skips the remaining rows; `what` in the message tells which row it was.
void run_cases(const std::string& command, const std::vector<JsonCase>& cases) {
    for (const JsonCase& c : cases) {
        // A new harness for each row keeps the model count at the end at exactly one. SPLKNOTS is
        // set to 1 so that a row without `knots` expects square root, which tells the header value
        // apart from the Chord default of fitted().
        Harness h;
        (*h.session().doc_mut())->header.set("SPLKNOTS", HVal::Int{1});
        // Taken after the header is written, so it is the drawing the command starts from. A
        // failed run must leave this same drawing in place, not an edited copy.
        const zendral_engine::DrawingPtr before = h.session().docs[0].drawing;
        auto r = h.session().execute(command, c.args);
        if (!c.spline) {
            ASSERT_FALSE(r.ok()) << c.what;
            EXPECT_EQ(r.error().text(), c.error) << c.what;
            EXPECT_EQ(h.session().docs[0].drawing, before) << c.what;
            // The result holds an error here, so the checks below, which read its value, must not
            // be reached.
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
        // The command reports exactly one added entity; the last check of the loop confirms that
        // the model holds one as well.
        ASSERT_EQ(r->get().size(), 1u) << c.what;
        const zendral_model::Entity entity = fx::added(h.session(), *r);
        const Spline* got = spline_in(entity);
        ASSERT_NE(got, nullptr) << c.what;
        EXPECT_EQ(*got, *c.spline) << c.what;
        EXPECT_TRUE(got->is_valid()) << c.what;
        ASSERT_EQ(fx::model(h.session()).size(), 1u) << c.what;
    }
}

// --- JSON ---

TEST(SplineJson, FitAndControlForms) {
    const std::string bad = "invalid parameters for `spline`: ";
    const Points three = {{0, 0}, {5, 5}, {10, 0}};
    // Expected tangents are unit vectors while the row passes longer ones: [0, 2] must arrive as
    // (0,1) and the text "3,0" as (1,0). The lengths differ on purpose, so a tangent stored as
    // given would fail.
    FitOptions with_options;
    with_options.knots = KnotParam::Uniform;
    with_options.start_tangent = Vec2{0, 1};
    with_options.end_tangent = Vec2{1, 0};
    with_options.tolerance = 0.5;
    // A degree of 0 is raised to 1 and 12 is cut to 10, while -1, 2.5 and the text "5" fall back
    // to 3. Unreadable fit points give way to `control`, but a readable list of one point is an
    // error even with good control points beside it. Integer 0 is accepted for `knots` and 1.0 is
    // refused. With `control`, a bad `knots` value is not even looked at. 20000 points pass, and
    // 20001 give the same message as too few.
    run_cases(
        "spline",
        {
            // The knots come from SPLKNOTS (1, square root) unless given.
            {"fit", {{"fit", as_json(three)}}, fitted(three, false, KnotParam::SqrtChord), ""},
            {"fit with options",
             {{"fit", as_json(three)},
              {"knots", "uniform"},
              {"startTangent", {0, 2}},
              {"endTangent", "3,0"},
              {"tolerance", 0.5}},
             Spline::fit_with(three, false, with_options),
             ""},
            {"closed",
             {{"fit", {{0, 0}, {10, 0}, {10, 10}, "0,10"}}, {"closed", true}, {"knots", 0}},
             fitted({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true),
             ""},
            {"closed only as a boolean",
             {{"fit", as_json(three)}, {"closed", "yes"}},
             fitted(three, false, KnotParam::SqrtChord),
             ""},
            // The repeat counts once but reaches the fit.
            {"repeat",
             {{"fit", {{0, 0}, {0, 0}, {1, 0}}}},
             fitted({{0, 0}, {0, 0}, {1, 0}}, false, KnotParam::SqrtChord),
             ""},
            {"two points, degree 1",
             {{"fit", {{0, 0}, {10, 0}}}},
             Spline{1,
                    {0, 0, 1, 1},
                    {{0, 0}, {10, 0}},
                    {},
                    {{0, 0}, {10, 0}},
                    false,
                    FitOptions{KnotParam::SqrtChord, {}, {}, 0.0},
                    {},
                    {}},
             ""},
            {"control",
             {{"control", as_json(three)}, {"degree", 2}},
             Spline{2, {0, 0, 0, 1, 1, 1}, three, {}, {}, false, FitOptions{}, {}, {}},
             ""},
            {"bad fit skipped for control",
             {{"fit", {{0, 0}, "x"}}, {"control", {{0, 0}, {1, 1}}}},
             Spline{1, {0, 0, 1, 1}, {{0, 0}, {1, 1}}, {}, {}, false, FitOptions{}, {}, {}},
             ""},
            {"control ignores closed and fit options",
             {{"control", as_json(three)}, {"closed", true}, {"knots", "spiral"}},
             controlled(three, 3),
             ""},
            {"degree 0",
             {{"control", as_json(zigzag(12))}, {"degree", 0}},
             controlled(zigzag(12), 1),
             ""},
            {"degree 12",
             {{"control", as_json(zigzag(12))}, {"degree", 12}},
             controlled(zigzag(12), 10),
             ""},
            {"degree -1",
             {{"control", as_json(zigzag(12))}, {"degree", -1}},
             controlled(zigzag(12), 3),
             ""},
            {"degree 2.5",
             {{"control", as_json(zigzag(12))}, {"degree", 2.5}},
             controlled(zigzag(12), 3),
             ""},
            {"degree text",
             {{"control", as_json(zigzag(12))}, {"degree", "5"}},
             controlled(zigzag(12), 3),
             ""},
            {"20000 control points",
             {{"control", as_json(zigzag(20000))}},
             controlled(zigzag(20000), 3),
             ""},

            {"one distinct fit point",
             {{"fit", {{0, 0}, {0, 0}}}},
             std::nullopt,
             bad + "need 2+ different fit points"},
            {"fit of one",
             {{"fit", {{0, 0}}}, {"control", {{0, 0}, {1, 1}}}},
             std::nullopt,
             bad + "need 2+ different fit points"},
            {"fit with bad knots",
             {{"fit", as_json(three)}, {"knots", 1.0}},
             std::nullopt,
             bad + "`knots` must be \"chord\", \"sqrt\" or \"uniform\""},
            {"fit with a zero tangent",
             {{"fit", as_json(three)}, {"endTangent", {0, 0}}},
             std::nullopt,
             bad + "`endTangent` must be a non-zero direction [dx, dy]"},
            {"one control point",
             {{"control", {{1, 1}}}},
             std::nullopt,
             bad + "need 2+ control points"},
            {"20001 control points",
             {{"control", as_json(zigzag(20001))}},
             std::nullopt,
             bad + "need 2+ control points"},
            {"nothing", json::object(), std::nullopt,
             bad + "`fit` or `control` points are required"},
            {"not an object", json::array({1, 2}), std::nullopt,
             bad + "`fit` or `control` points are required"},
            {"bad elements",
             {{"fit", {{0, 0}, {1, "a"}}}, {"control", {1, 2}}},
             std::nullopt,
             bad + "`fit` or `control` points are required"},
            // Any `object` key goes to the conversion, even beside points.
            {"object false",
             {{"object", false}, {"fit", as_json(three)}},
             std::nullopt,
             bad + "`object` must be a handle or true"},
        });
}

// Unlike the control form of `spline`, this row honours `closed`, and only for the boolean true:
// the number 1 leaves the curve open.
TEST(SplineJson, ControlVertexRow) {
    const std::string bad = "invalid parameters for `spline.cv`: ";
    const Points three = {{0, 0}, {1, 1}, {2, 0}};
    // The limit applies to the points given, not to the result: 20000 points pass and closing them
    // adds the first again, which makes 20001 control points.
    Points closed_big = zigzag(20000);
    closed_big.push_back(closed_big.front());
    // The closed row spells out its spline: three vertices plus the repeated first make four, and
    // degree 3 then needs 4 + 3 + 1 = 8 knots. A single point fails even with `closed`, since the
    // count is checked on the input before the repeat could make it two. One bad element rejects
    // the whole list, here with the same text as a list that is absent.
    run_cases("spline.cv",
              {
                  {"open", {{"control", as_json(three)}}, controlled(three, 3), ""},
                  {"closed",
                   {{"control", as_json(three)}, {"closed", true}},
                   Spline{3,
                          {0, 0, 0, 0, 1, 1, 1, 1},
                          {{0, 0}, {1, 1}, {2, 0}, {0, 0}},
                          {},
                          {},
                          true,
                          FitOptions{},
                          {},
                          {}},
                   ""},
                  {"closed only as true",
                   {{"control", as_json(three)}, {"closed", 1}},
                   controlled(three, 3),
                   ""},
                  {"20000 closed",
                   {{"control", as_json(zigzag(20000))}, {"closed", true}},
                   controlled(closed_big, 3, true),
                   ""},
                  {"degree 0",
                   {{"control", as_json(zigzag(12))}, {"degree", 0}},
                   controlled(zigzag(12), 1),
                   ""},
                  {"degree 11",
                   {{"control", as_json(zigzag(12))}, {"degree", 11}},
                   controlled(zigzag(12), 10),
                   ""},
                  {"degree text",
                   {{"control", as_json(zigzag(12))}, {"degree", "3"}},
                   controlled(zigzag(12), 3),
                   ""},
                  {"degree -2",
                   {{"control", as_json(zigzag(12))}, {"degree", -2}},
                   controlled(zigzag(12), 3),
                   ""},

                  {"missing", json::object(), std::nullopt, bad + "`control` points are required"},
                  {"not a list",
                   {{"control", "0,0"}},
                   std::nullopt,
                   bad + "`control` points are required"},
                  {"bad element",
                   {{"control", {{0, 0}, {1}}}},
                   std::nullopt,
                   bad + "`control` points are required"},
                  {"one",
                   {{"control", {{0, 0}}}, {"closed", true}},
                   std::nullopt,
                   bad + "need 2+ control points"},
                  {"20001",
                   {{"control", as_json(zigzag(20001))}},
                   std::nullopt,
                   bad + "need 2+ control points"},
              });
}

// Undo returns the title of the step it took back. Each command must be one step with its own
// title: "Spline" for `spline` and "Control Vertices" for `spline.cv`.
TEST(SplineJson, AddedIsOneUndoStep) {
    Harness h;
    auto r = h.session().execute("spline", {{"fit", {{0, 0}, {1, 1}, {2, 0}}}});
    ASSERT_TRUE(r.ok());
    auto undone = h.session().undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Spline"));
    // A single undo has to empty the model; a command that recorded two steps would leave
    // something behind or return another title.
    EXPECT_TRUE(fx::model(h.session()).empty());
    ASSERT_TRUE(h.session().execute("spline.cv", {{"control", {{0, 0}, {1, 1}}}}).ok());
    undone = h.session().undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Control Vertices"));
}

// --- Typed ---

struct Typed : fx::Script {
    // Bound to the harness of the base class, which is constructed before this member, so the
    // reference is valid from the start.
    Session& s = h.session();

    // The knot setting has to be in the header before a command is typed, because SPLINE reads it
    // for its defaults and its settings line. Without an argument the header is left as the
    // harness made it.
    explicit Typed(std::optional<std::int64_t> knots = std::nullopt) {
        if (knots) (*s.doc_mut())->header.set("SPLKNOTS", HVal::Int{*knots});
        h.echoed();
    }
    // Sends a point or keyword as a structured value instead of typed text. This reaches keywords
    // the prompt does not offer. collect() follows so that later echoed() checks can see the
    // replies to this input as well.
    void input(Input in) {
        ASSERT_TRUE(s.input(std::move(in)).ok());
        collect();
    }
    // Returns copies in model order and skips entities of other kinds. Tests that must rule out
    // stray entities therefore check the size of fx::model too.
    std::vector<Spline> splines() const {
        std::vector<Spline> out;
        for (const zendral_model::Entity& e : fx::model(s))
            if (const Spline* sp = spline_in(e)) out.push_back(*sp);
        return out;
    }
};

TEST(SplineTyped, EachWayToFinish) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<Spline> spline; // none: the command ends without one
    };
    // "u" takes back 9,9, so that row ends with the same curve as the first. Closing differs by
    // method: the fit rows set the closed flag over the same three points, while the control row
    // gets its first vertex appended, three points becoming four. Enter after no point or one
    // point draws nothing and is not an error, unlike the JSON form.
    const std::vector<Case> cases = {
        {{"spline", "0,0", "5,5", "10,0", "<enter>"}, fitted({{0, 0}, {5, 5}, {10, 0}}, false)},
        {{"spl", "0,0", "5,5", "10,0", "c"}, fitted({{0, 0}, {5, 5}, {10, 0}}, true)},
        {{"spline", "0,0", "5,5", "9,9", "u", "10,0", "<enter>"},
         fitted({{0, 0}, {5, 5}, {10, 0}}, false)},
        // No check for repeats: the fit receives them.
        {{"spline", "0,0", "0,0", "4,0", "<enter>"}, fitted({{0, 0}, {0, 0}, {4, 0}}, false)},
        {{"spline", "1,1", "2,3", "<enter>"}, fitted({{1, 1}, {2, 3}}, false)},
        {{"spline", "0,0", "<enter>"}, std::nullopt},
        {{"spline", "<enter>"}, std::nullopt},
        {{"spline", "m", "<enter>", "0,0", "5,5", "10,0", "<enter>"},
         fitted({{0, 0}, {5, 5}, {10, 0}}, false)},
        {{"spline", "m", "f", "0,0", "5,5", "<enter>"}, fitted({{0, 0}, {5, 5}}, false)},
        {{"spline", "m", "cv", "0,0", "5,5", "10,0", "<enter>"},
         controlled({{0, 0}, {5, 5}, {10, 0}}, 3)},
        {{"spline", "m", "cv", "d", "2", "0,0", "5,5", "10,0", "c"},
         controlled({{0, 0}, {5, 5}, {10, 0}, {0, 0}}, 2, true)},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        const std::string what = fx::script_of(c.lines);
        EXPECT_EQ(t.h.prompt(), "Command:") << what;
        // Ending without a spline must look like a normal finish; the prompt alone could not tell
        // it from a cancelled command.
        EXPECT_FALSE(t.echoed("*Cancel*")) << what;
        const auto got = t.splines();
        // The model size is compared first, so an unwanted entity of any kind fails the row, not
        // just an extra spline.
        ASSERT_EQ(fx::model(t.s).size(), c.spline ? 1u : 0u) << what;
        if (c.spline) {
            ASSERT_EQ(got.size(), 1u) << what;
            EXPECT_EQ(got[0], *c.spline) << what;
        }
    }
}

TEST(SplineTyped, SettingsEchoAndHandOver) {
    // SPLKNOTS 2 stands for Uniform, as the settings line below shows.
    Typed t(2);
    t.type({"spline"});
    EXPECT_EQ(t.echoes.back(), "Current settings: Method=Fit   Knots=Uniform");
    t.type({"m"});
    EXPECT_EQ(t.h.prompt(), "SPLINE Enter spline creation method or [Fit/CV] <Fit>:");
    t.type({"cv"});
    EXPECT_EQ(t.echoes.back(), "Current settings: Method=CV   Degree=3");
    EXPECT_EQ(t.h.prompt(), "SPLINE Specify first point or [Method/Degree/Object]:");
    // Choosing CV changes the prompts and the settings line, but the running command keeps its
    // name. The undo title at the end depends on this: it is "Spline", not "Control Vertices".
    EXPECT_EQ(t.s.running->name, "spline");
    t.type({"0,0", "1,1", "<enter>"});
    ASSERT_EQ(t.splines().size(), 1u);
    // Degree 3 is announced, yet two vertices can only carry degree 1; controlled() applies the
    // same reduction to the expected curve.
    EXPECT_EQ(t.splines()[0], controlled({{0, 0}, {1, 1}}, 3));
    // One undo step, titled by the row that started the command.
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Spline"));
}

// `base` is the point the rubber band starts from: the last accepted point, or none before the
// first one and during the method and degree questions.
TEST(SplineTyped, PromptsOfEachState) {
    struct Case {
        std::vector<std::string> lines;
        std::string prompt;
        std::optional<Vec2> base;
    };
    // Options appear as points arrive: Undo from the second point, Close from the third. After "u"
    // at three points, both the prompt and the base return to the two-point state. The last row
    // shows that a degree just entered becomes the default of the next degree question.
    const std::vector<Case> cases = {
        {{"spline"}, "SPLINE Specify first point or [Method/Knots/Object]:", {}},
        {{"spline", "1,2"}, "SPLINE Enter next point or [start Tangency/toLerance]:", Vec2{1, 2}},
        {{"spline", "1,2", "3,4"},
         "SPLINE Enter next point or [end Tangency/toLerance/Undo]:",
         Vec2{3, 4}},
        {{"spline", "1,2", "3,4", "5,0"},
         "SPLINE Enter next point or [end Tangency/toLerance/Undo/Close]:",
         Vec2{5, 0}},
        {{"spline", "1,2", "3,4", "5,0", "u"},
         "SPLINE Enter next point or [end Tangency/toLerance/Undo]:",
         Vec2{3, 4}},
        {{"spline", "m"}, "SPLINE Enter spline creation method or [Fit/CV] <Fit>:", {}},
        {{"spline.cv"}, "SPLINE.CV Specify first point or [Method/Degree/Object]:", {}},
        {{"spline.cv", "1,2"}, "SPLINE.CV Enter next point:", Vec2{1, 2}},
        {{"spline.cv", "1,2", "3,4"}, "SPLINE.CV Enter next point or [Undo]:", Vec2{3, 4}},
        {{"spline.cv", "1,2", "3,4", "5,0"},
         "SPLINE.CV Enter next point or [Close/Undo]:",
         Vec2{5, 0}},
        {{"spline.cv", "d"}, "SPLINE.CV Enter degree of spline <3>:", {}},
        {{"spline.cv", "d", "5", "d"}, "SPLINE.CV Enter degree of spline <5>:", {}},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt) << fx::script_of(c.lines);
        // The prompt is dereferenced without a check, so each row must leave its command waiting
        // for input.
        EXPECT_EQ(t.s.current_prompt()->base, c.base) << fx::script_of(c.lines);
    }
}

// A refusal must do three things: show its message, ask the same question again and leave the
// model empty.
TEST(SplineTyped, RefusedInputIsAskedAgain) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    };
    // The rows 0 and 11 sit just outside the accepted degrees 1 to 10. Typed degrees out of range
    // are refused, while the JSON form adjusts them. The method can be switched from SPLINE to CV
    // but not back from SPLINE.CV, which answers with a hint and stays at its first point.
    const std::vector<Case> cases = {
        {{"spline", "abc"},
         "Point or option keyword required.",
         "SPLINE Specify first point or [Method/Knots/Object]:"},
        {{"spline", "1,1", "abc"},
         "Point or option keyword required.",
         "SPLINE Enter next point or [start Tangency/toLerance]:"},
        {{"spline", "m", "spiral"},
         "Invalid option keyword.",
         "SPLINE Enter spline creation method or [Fit/CV] <Fit>:"},
        {{"spline.cv", "d", "0"}, "Degree must be 1..10.", "SPLINE.CV Enter degree of spline <3>:"},
        {{"spline.cv", "d", "11"},
         "Degree must be 1..10.",
         "SPLINE.CV Enter degree of spline <3>:"},
        {{"spline.cv", "d", "two"},
         "Degree must be 1..10.",
         "SPLINE.CV Enter degree of spline <3>:"},
        {{"spline.cv", "m"},
         "Method: use SPLINE for fit points.",
         "SPLINE.CV Specify first point or [Method/Degree/Object]:"},
        {{"spline.cv", "o"},
         "Object: use SPLINE for fit points.",
         "SPLINE.CV Specify first point or [Method/Degree/Object]:"},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        EXPECT_TRUE(t.echoed(c.message)) << fx::script_of(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt) << fx::script_of(c.lines);
        EXPECT_TRUE(fx::model(t.s).empty()) << fx::script_of(c.lines);
    }
}

TEST(SplineTyped, KeywordsFromElsewhere) {
    // Keywords a menu or program sends that the prompt does not offer.
    Typed t;
    t.type({"spline"});
    // Undo with no points is harmless: the command keeps waiting for its first point.
    t.input(Input{Input::Keyword{"Undo"}});
    EXPECT_EQ(t.h.prompt(), "SPLINE Specify first point or [Method/Knots/Object]:");
    t.input(Input{Input::Keyword{"Degree"}});
    EXPECT_TRUE(t.echoed("Invalid option keyword."));
    EXPECT_EQ(t.h.prompt(), "SPLINE Specify first point or [Method/Knots/Object]:");
    // Close on one point: nothing to close, the command ends without a spline.
    t.type({"1,1"});
    t.input(Input{Input::Keyword{"Close"}});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(fx::model(t.s).empty());

    // The control vertex command ends the same way even when Close arrives before any point.
    Typed cv;
    cv.type({"spline.cv"});
    cv.input(Input{Input::Keyword{"Close"}});
    EXPECT_EQ(cv.h.prompt(), "Command:");
    EXPECT_TRUE(fx::model(cv.s).empty());
}

TEST(SplineTyped, DegreeQuestion) {
    struct Case {
        std::vector<std::string> lines;
        std::size_t degree;
        bool click = false; // a click after the lines
    };
    // 2.7 becomes 2, which shows that the fraction is cut off and not rounded; the JSON form turns
    // 2.5 into 3 instead. After the refused 0, Enter accepts the default, still 3.
    const std::vector<Case> cases = {
        {{"spline.cv", "d", "2.7"}, 2},
        {{"spline.cv", "d", "10"}, 10},
        {{"spline.cv", "d", "1"}, 1},
        {{"spline.cv", "d", "4", "d", "<enter>"}, 4},
        {{"spline.cv", "d", "0", "<enter>"}, 3},
        // A click closes the question unchanged and is not kept.
        {{"spline.cv", "d", "5", "d"}, 5, true},
    };
    // Degree 10 needs at least 11 control points. With twelve, no degree in the table is lowered
    // for lack of points, so the degree compared is the one entered.
    const Points pts = zigzag(12);
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        // If the click were taken as a vertex, the result would have 13 control points starting at
        // (7,7) and would not match.
        if (c.click) t.input(Input{Input::Point{{7, 7}}});
        ASSERT_EQ(t.h.prompt(), "SPLINE.CV Specify first point or [Method/Degree/Object]:")
            << fx::script_of(c.lines);
        for (const Vec2 p : pts) t.input(Input{Input::Point{p}});
        t.type({"<enter>"});
        ASSERT_EQ(t.splines().size(), 1u) << fx::script_of(c.lines);
        EXPECT_EQ(t.splines()[0], controlled(pts, c.degree)) << fx::script_of(c.lines);
    }
}

// The 20001st point is accepted as input but dropped: input() still requires success, and neither
// the base nor the finished curve may move on from pts[19999], which is (19999,3).
TEST(SplineTyped, ControlVerticesStopAt20000) {
    Typed t;
    t.type({"spline.cv"});
    const Points pts = zigzag(20001);
    for (const Vec2 p : pts) t.input(Input{Input::Point{p}});
    // Checked before Enter, while the command is still running and has a prompt to read.
    EXPECT_EQ(t.s.current_prompt()->base, pts[19999]);
    t.type({"<enter>"});
    ASSERT_EQ(t.splines().size(), 1u);
    EXPECT_EQ(t.splines()[0].control.size(), 20000u);
    EXPECT_EQ(t.splines()[0].control.back(), pts[19999]);
}

// --- Rubber band ---

TEST(SplineTyped, PreviewFollowsTheCursor) {
    // The cursor position used by every row. It lies on none of the entered points, so a preview
    // that ignores it differs from one that uses it.
    const Vec2 c{7, -2};
    // The end tangent runs from the last point to the cursor: from (4,4) to (7,-2) gives (3,-6).
    FitOptions end_tangent;
    end_tangent.end_tangent = Vec2{7 - 4, -2 - 4};
    // The start tangent runs from the first point to the cursor; that point is the origin, so it
    // equals the cursor position.
    FitOptions start_tangent;
    start_tangent.start_tangent = Vec2{7, -2};
    struct Case {
        std::vector<std::string> lines;
        std::optional<Spline> shown;
    };
    // While points are asked for, the cursor counts as the next point, so one entered point
    // already shows a curve. The tolerance question shows the entered points alone, without the
    // cursor. Nothing is shown before the first point, nor for a tangent question with a single
    // point.
    const std::vector<Case> cases = {
        {{"spline"}, std::nullopt},
        {{"spline", "0,0"}, fitted({{0, 0}, c}, false)},
        {{"spline", "0,0", "4,4"}, fitted({{0, 0}, {4, 4}, c}, false)},
        {{"spline", "0,0", "4,4", "8,0"}, fitted({{0, 0}, {4, 4}, {8, 0}, c}, false)},
        {{"spline", "k", "u", "0,0", "4,4"},
         fitted({{0, 0}, {4, 4}, c}, false, KnotParam::Uniform)},
        // Tangent questions turn the tangent towards the cursor instead.
        {{"spline", "0,0", "t"}, std::nullopt},
        {{"spline", "0,0", "4,4", "t"}, Spline::fit_with({{0, 0}, {4, 4}}, false, end_tangent)},
        {{"spline", "0,0", "4,4", "l"}, fitted({{0, 0}, {4, 4}}, false)},
        {{"spline", "m", "cv"}, std::nullopt},
        {{"spline", "m", "cv", "0,0", "4,4"}, controlled({{0, 0}, {4, 4}, c}, 3)},
        {{"spline.cv", "d", "1", "0,0"}, controlled({{0, 0}, c}, 1)},
    };
    for (const Case& k : cases) {
        Typed t;
        t.type(k.lines);
        const auto shown = t.s.preview(c);
        ASSERT_EQ(shown.size(), k.shown ? 1u : 0u) << fx::script_of(k.lines);
        // An empty preview has no first element, so rows that expect none must stop here.
        if (!k.shown) continue;
        const Spline* sp = spline_in(shown[0]);
        ASSERT_NE(sp, nullptr) << fx::script_of(k.lines);
        EXPECT_EQ(*sp, *k.shown) << fx::script_of(k.lines);
        // The preview must carry the common properties that are current in the session, not just
        // the right shape.
        EXPECT_EQ(shown[0].common, t.s.current_common()) << fx::script_of(k.lines);
    }
    // A start tangent shown from the first point (reached from a program
    // before any second point would be, so measured with two points here).
    Typed t;
    t.type({"spline", "0,0", "4,4"});
    // With two points entered, typing "t" asks for the end tangent, as the table above shows. The
    // start question can only be reached here by sending its keyword directly.
    t.input(Input{Input::Keyword{"start Tangency"}});
    const auto shown = t.s.preview(c);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(*spline_in(shown[0]), Spline::fit_with({{0, 0}, {4, 4}}, false, start_tangent));
}

// --- Saved and read back ---

TEST(SplineTyped, WhatTheCommandsMakeComesBackThroughDxf) {
    Typed t;
    // The tangent after the first point is the start one and the tangent after 12,3 is the end
    // one. Giving the end tangent finishes the command, so no Enter follows.
    t.type({"spline", "k", "s", "0,0", "t", "0,1", "4,4", "8,0", "l", "0.01", "12,3", "t", "1,0"});
    // "c" finishes this one, leaving five control points: the four typed and the first repeated.
    t.type({"spline", "m", "cv", "d", "2", "0,0", "2,3", "5,-1", "7,2", "c"});
    ASSERT_TRUE(t.s.execute("spline", {{"fit", {{0, 9}, {3, 9}, {3, 12}}}, {"closed", true}}).ok());
    const auto made = t.splines();
    // Fixes the count before the loop below indexes three entries, and proves that each of the
    // three commands above ended with a spline.
    ASSERT_EQ(made.size(), 3u);

    const zendral_model::Drawing& d = t.h.drawing();
    const auto tags = zendral_io::dxf_write::tags_for(d, zendral_dxf::Version::R2018,
                                                      zendral_dxf::Version::R2018);
    // Goes through the written text and the reader, so the values must survive being printed as
    // numbers and parsed again.
    auto back = zendral_io::dxf_read::read(zendral_dxf::write_ascii_as(tags, true));
    ASSERT_TRUE(back.ok());
    std::vector<Spline> read;
    for (const zendral_model::EntityPtr& e : back->model)
        if (const Spline* sp = e->kind.get<Spline>()) read.push_back(*sp);
    ASSERT_EQ(read.size(), 3u);
    // Splines are matched by position, so the file must also keep the drawing order. Fields are
    // compared one by one, which leaves the fit options out: knot method, tangents and tolerance
    // are not checked here. The knots are compared without tolerance.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read[i].degree, made[i].degree) << i;
        EXPECT_EQ(read[i].knots, made[i].knots) << i;
        EXPECT_EQ(read[i].control, made[i].control) << i;
        EXPECT_EQ(read[i].fit, made[i].fit) << i;
        EXPECT_EQ(read[i].closed, made[i].closed) << i;
    }
}

} // namespace
} // namespace spline_tests
