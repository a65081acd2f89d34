// MLINE: the JSON runner with its remembered defaults, the typed command with
// its options and rubber band, and the helpers other commands use (a payload
// read and written back by handle, and the explosion into lines and arcs).
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "cmd/draw/mline.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

// A named namespace: the unity build joins these tests with others.
namespace mline_cmd_tests {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::HVal;
using zendral_model::MLine;
using zendral_model::MLineJust;
using zendral_model::MLineStyle;
namespace fx = zendral_engine::draw_fixture;
namespace ml = zendral_engine::cmd::mline;

// Null means the entity is of another kind. The pointer reaches into the entity, so the caller
// must keep that Entity alive while it uses the result.
const MLine* payload(const Entity& e) {
    return e.kind.get<MLine>();
}

// Drops z so a test can compare with plain 2D points, and checks on the way what would otherwise
// be lost: each vertex lies at height 0 and has no cuts. The checks are EXPECTs, so a bad vertex
// is reported and the list is still complete.
std::vector<Vec2> vertices(const MLine& m) {
    std::vector<Vec2> out;
    for (const auto& v : m.vertices) {
        EXPECT_EQ(v.p.z, 0.0);
        EXPECT_TRUE(v.cuts.empty());
        out.push_back(v.p.xy());
    }
    return out;
}

// The multiline a runner's {"handle": ...} result names (a copy).
MLine added_mline(const zendral_engine::Session& s, const zendral_engine::JsonValue& result) {
    // The entity is a local copy, so a pointer into it would dangle after the return; that is why
    // the payload goes out by value.
    const Entity e = fx::added(s, result);
    const MLine* m = payload(e);
    EXPECT_NE(m, nullptr);
    // An entity of another kind gives a default MLine, so the caller's comparisons run on instead
    // of reading through null.
    return m ? *m : MLine{};
}

// Gives direct write access for setting up a case without running a command. It doesn't check that
// the session has a drawing, so use it only on a Harness that holds one.
zendral_model::Drawing& drawing(Harness& h) {
    return **h.session().doc_mut();
}

void set(Harness& h, std::string_view name, HVal v) {
    drawing(h).header.set(name, std::move(v));
}

// Three elements at offsets 1, 0 and -1, so it can't be mistaken for a two-element style. The
// capital in the name matters: tests ask for "wall" or "WALL" and expect the stored spelling
// "Wall" back.
MLineStyle wall_style() {
    MLineStyle s;
    s.name = "Wall";
    s.elements = {{1.0}, {0.0}, {-1.0}};
    return s;
}

// --- JSON ---

struct JsonCase {
    json args;
    std::vector<Vec2> points; // empty: the run fails with `error`
    // The flag expected on the stored multiline, not the one asked for: a case may pass closed as
    // true and still expect false here.
    bool closed;
    MLineJust just;
    double scale;
    std::string error;
};

// The default arguments are what an imperial drawing without remembered options gives: top
// justification and scale 1. A case therefore names only what differs.
JsonCase ok(json args, std::vector<Vec2> points, bool closed = false,
            MLineJust just = MLineJust::top, double scale = 1.0) {
    return {std::move(args), std::move(points), closed, just, scale, ""};
}

// The empty point list is what marks the case as a failure for the loop below; the flag,
// justification and scale filled in here are never compared.
JsonCase refused(json args, std::string error) {
    return {std::move(args), {}, false, MLineJust::top, 1.0, std::move(error)};
}

TEST(MlineJson, BuildsThePayloadOrSaysWhatIsWrong) {
    const std::string bad = "invalid parameters for `mline`: ";
    const std::string need_points = bad + "`points` (2 or more) is required";
    // The inner pairs start with numbers, so nlohmann reads the braces as an array of arrays. A
    // pair that starts with a string would become an object member.
    const json two = {{0, 0}, {1, 0}};
    // Options of the wrong type are passed over, while wrong values are refused: justification 2
    // and scale "2" leave top and 1, but "middle" and 2e12 fail. Scale may be negative or zero,
    // and 1e12 is still inside the range. Repeated neighbours are dropped before the points are
    // counted, so (0,0), (0,0), (10,0) keeps two and (1,1), (1,1) is refused with one.
    const std::vector<JsonCase> cases = {
        ok({{"points", {{0, 0}, {0, 0}, {10, 0}}}}, {{0, 0}, {10, 0}}),
        // Closed needs more than two kept points.
        ok({{"points", {{0, 0}, {10, 0}}}, {"closed", true}}, {{0, 0}, {10, 0}}),
        ok({{"points", {{0, 0}, {10, 0}, {10, 5}}}, {"closed", true}}, {{0, 0}, {10, 0}, {10, 5}},
           true),
        ok({{"points", {{0, 0}, {10, 0}, {10, 5}}}, {"closed", "yes"}}, {{0, 0}, {10, 0}, {10, 5}}),
        // Only neighbours are compared: a last point on the first stays.
        ok({{"points", {{0, 0}, {10, 0}, {0, 0}}}}, {{0, 0}, {10, 0}, {0, 0}}),
        ok({{"points", {"1,2", {{"x", 3}, {"y", 4}}}}}, {{1, 2}, {3, 4}}),
        ok({{"points", two}, {"justification", "Z"}}, {{0, 0}, {1, 0}}, false, MLineJust::zero),
        ok({{"points", two}, {"justification", " bottom "}}, {{0, 0}, {1, 0}}, false,
           MLineJust::bottom),
        ok({{"points", two}, {"justification", 2}}, {{0, 0}, {1, 0}}),
        ok({{"points", two}, {"scale", "2"}}, {{0, 0}, {1, 0}}),
        ok({{"points", two}, {"scale", -2}}, {{0, 0}, {1, 0}}, false, MLineJust::top, -2),
        ok({{"points", two}, {"scale", 0}}, {{0, 0}, {1, 0}}, false, MLineJust::top, 0),
        ok({{"points", two}, {"scale", 1e12}}, {{0, 0}, {1, 0}}, false, MLineJust::top, 1e12),
        refused({{"points", two}, {"scale", 2e12}}, bad + "scale is out of range"),
        refused({{"points", two}, {"justification", "middle"}},
                bad + "justification must be top, zero or bottom"),
        refused(json::object(), need_points),
        refused(json::array(), need_points),
        refused({{"points", "0,0"}}, need_points),
        refused({{"points", {{0, 0}, "x"}}}, need_points),
        refused({{"points", {{1, 1}, {1, 1}}}}, bad + "need 2 or more distinct points"),
        refused({{"points", two}, {"style", "nosuch"}}, "Cannot find multiline style \"nosuch\"."),
    };
    for (const JsonCase& c : cases) {
        // A new imperial drawing for each case: the empty model after a failure and the unset
        // header variables after a success then say something about this run alone.
        Harness h(false);
        const std::string what = c.args.dump();
        auto r = h.session().execute("mline", c.args);
        // The failure branch must end with continue, because there is no result to read after it.
        if (c.points.empty()) {
            ASSERT_FALSE(r.ok()) << what;
            EXPECT_EQ(r.error().text(), c.error) << what;
            // A refused run must not leave a half-made entity behind.
            EXPECT_TRUE(fx::model(h.session()).empty()) << what;
            continue;
        }
        // ASSERT leaves the test on failure, so the result is dereferenced only after a success.
        ASSERT_TRUE(r.ok()) << what << ": " << r.error().text();
        const MLine got = added_mline(h.session(), *r);
        const MLine* m = &got;
        EXPECT_EQ(vertices(*m), c.points) << what;
        EXPECT_EQ(m->closed, c.closed) << what;
        EXPECT_EQ(m->justification, c.just) << what;
        EXPECT_EQ(m->scale, c.scale) << what;
        EXPECT_EQ(m->style, "STANDARD") << what;
        // The multiline carries the whole style definition besides its name, so both are checked.
        EXPECT_EQ(m->def, MLineStyle::default_style()) << what;
        EXPECT_FALSE(m->noStartCaps || m->noEndCaps) << what;
        // The runner reads the remembered options and never writes them.
        EXPECT_EQ(fx::header(h.session(), "CMLJUST"), nullptr) << what;
        EXPECT_EQ(fx::header(h.session(), "CMLSCALE"), nullptr) << what;
    }
}

// The limit is tried on both sides, with 20000 points accepted and 20001 refused. The refusal has
// the same text as a list with too few distinct points.
TEST(MlineJson, AtMostTwentyThousandPoints) {
    for (const std::size_t n : {std::size_t{20000}, std::size_t{20001}}) {
        Harness h(false);
        json points = json::array();
        // The x values 0, 1, 2 and so on make every point differ from its neighbour, so none is
        // dropped as a repeat and the count that reaches the limit is exactly n.
        for (std::size_t i = 0; i < n; ++i) points.push_back({static_cast<double>(i), 0.0});
        auto r = h.session().execute("mline", {{"points", points}});
        if (n == 20000) {
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(added_mline(h.session(), *r).vertices.size(), n);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().text(),
                      "invalid parameters for `mline`: need 2 or more distinct points");
        }
    }
}

TEST(MlineJson, DefaultsComeFromTheHeader) {
    struct Case {
        bool metric;
        std::vector<std::pair<std::string, HVal>> vars;
        MLineJust just;
        std::optional<double> scale; // none: the run fails as out of range
    };
    // The fallback scale is 20 in metric and 1 in imperial drawings, and MEASUREMENT decides
    // which, even as the text "1". CMLSCALE is read from text, integer or real: " 2.5 " gives 2.5,
    // while "abc" or a point falls back. CMLJUST maps 1 to zero and 2 to bottom, and 7 falls back
    // to top. A remembered scale of 2e12 is a readable number, so it isn't replaced by the
    // fallback and the run fails.
    const std::vector<Case> cases = {
        {false, {}, MLineJust::top, 1.0},
        {true, {}, MLineJust::top, 20.0},
        {true, {{"CMLSCALE", HVal::Str{" 2.5 "}}}, MLineJust::top, 2.5},
        {true, {{"CMLSCALE", HVal::Str{"abc"}}}, MLineJust::top, 20.0},
        {false, {{"CMLSCALE", HVal::Int{3}}}, MLineJust::top, 3.0},
        {false, {{"CMLSCALE", HVal::Point{{1, 2, 0}}}}, MLineJust::top, 1.0},
        {false, {{"MEASUREMENT", HVal::Str{"1"}}}, MLineJust::top, 20.0},
        {false, {{"CMLJUST", HVal::Int{1}}}, MLineJust::zero, 1.0},
        {false, {{"CMLJUST", HVal::Str{"2"}}}, MLineJust::bottom, 1.0},
        {false, {{"CMLJUST", HVal::Int{7}}}, MLineJust::top, 1.0},
        {false, {{"CMLSCALE", HVal::Real{2e12}}}, MLineJust::top, std::nullopt},
    };
    for (const Case& c : cases) {
        // The harness sets the units first and the case's variables go on top, which is how
        // MEASUREMENT can turn an imperial drawing into one with scale 20.
        Harness h(c.metric);
        std::string what = c.metric ? "metric" : "imperial";
        for (const auto& [name, value] : c.vars) {
            set(h, name, value);
            what += " " + name;
        }
        const auto defaults = ml::mline_defaults(h.session());
        // Only the justification is compared here. The scale has to wait until the out-of-range
        // case, which has no expected value, has left the loop.
        EXPECT_EQ(defaults.first, c.just) << what;
        // Neither scale nor justification is passed, so both can come only from the defaults.
        auto r = h.session().execute("mline", {{"points", {{0, 0}, {1, 0}}}});
        if (!c.scale) {
            ASSERT_FALSE(r.ok()) << what;
            EXPECT_EQ(r.error().text(), "invalid parameters for `mline`: scale is out of range");
            continue;
        }
        EXPECT_EQ(defaults.second, *c.scale) << what;
        ASSERT_TRUE(r.ok()) << what;
        const MLine got = added_mline(h.session(), *r);
        const MLine* m = &got;
        EXPECT_EQ(m->justification, c.just) << what;
        EXPECT_EQ(m->scale, *c.scale) << what;
    }
    // Without a drawing there is no header to read; the helper must still answer, with top and 1.
    const zendral_engine::Session none = zendral_engine::Session::empty();
    EXPECT_EQ(ml::mline_defaults(none), std::pair(MLineJust::top, 1.0));
}

TEST(MlineJson, StylesAreFoundInTheTableOnly) {
    Harness h(false);
    // The table now holds STANDARD, which the harness drawing starts with, and Wall.
    drawing(h).mline_styles.push_back(wall_style());
    set(h, "CMLSTYLE", HVal::Str{"wall"});
    // No style argument, so CMLSTYLE decides. Its "wall" has to find the entry "Wall", which means
    // the lookup ignores case.
    auto current = h.session().execute("mline", {{"points", {{0, 0}, {1, 0}}}});
    ASSERT_TRUE(current.ok());
    // Comparing the whole definition proves that the elements came from the table entry and not
    // just the name.
    EXPECT_EQ(added_mline(h.session(), *current).def, wall_style());
    // An explicit style wins over CMLSTYLE, which still says wall. The blanks are trimmed and the
    // multiline gets the table's spelling, STANDARD.
    auto named =
        h.session().execute("mline", {{"points", {{0, 0}, {1, 0}}}, {"style", " standard "}});
    ASSERT_TRUE(named.ok());
    EXPECT_EQ(added_mline(h.session(), *named).style, "STANDARD");

    // Without a table entry the name fails, while no name still draws with
    // the built-in style.
    drawing(h).mline_styles.clear();
    set(h, "CMLSTYLE", HVal::Str{"STANDARD"});
    // Two multilines are already in the model, so the failed run is checked by an unchanged count,
    // not by an empty model.
    const auto before = fx::model(h.session()).size();
    auto missing =
        h.session().execute("mline", {{"points", {{0, 0}, {1, 0}}}, {"style", "standard"}});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "Cannot find multiline style \"standard\".");
    EXPECT_EQ(fx::model(h.session()).size(), before);
    // The same name through CMLSTYLE instead of the argument: here the missing entry is no error.
    auto builtin = h.session().execute("mline", {{"points", {{0, 0}, {1, 0}}}});
    ASSERT_TRUE(builtin.ok());
    EXPECT_EQ(added_mline(h.session(), *builtin).def, MLineStyle::default_style());
}

TEST(MlineJson, OneUndoStepAndTheHandleText) {
    Harness h(false);
    auto r = h.session().execute("mline", {{"points", {{0, 0}, {1, 0}}}});
    ASSERT_TRUE(r.ok());
    const Entity e = fx::added(h.session(), *r);
    // The result gives the handle as its hexadecimal text, which is what a script would pass on to
    // other commands.
    EXPECT_EQ(r->get().at("handle"), e.handle.hex());
    auto undone = h.session().undo();
    ASSERT_TRUE(undone.ok());
    // Undo returns the label of the step it took back. The model being empty after this single
    // call shows that the run made just one step.
    EXPECT_EQ(*undone, std::optional<std::string>("Multiline"));
    EXPECT_TRUE(fx::model(h.session()).empty());
}

// Blanks and case are ignored, and a word counts only as its first letter or in full. An
// unfinished word such as "to" gives no value instead of a guess, and so does an empty one.
TEST(MlineWords, JustificationWords) {
    EXPECT_EQ(ml::just_of("t"), MLineJust::top);
    EXPECT_EQ(ml::just_of(" TOP "), MLineJust::top);
    EXPECT_EQ(ml::just_of("Zero"), MLineJust::zero);
    EXPECT_EQ(ml::just_of("b"), MLineJust::bottom);
    EXPECT_EQ(ml::just_of(""), std::nullopt);
    EXPECT_EQ(ml::just_of("to"), std::nullopt);
}

// --- The typed command ---

struct Typed : fx::Script {
    // Metric by default, unlike the JSON tests, so a typed multiline has scale 20 unless the
    // script changes it.
    explicit Typed(bool metric = true) : Script(metric) {}
    // Copies the multilines in model order and skips other entities, so the result stays valid
    // when the drawing changes later.
    std::vector<MLine> mlines() {
        std::vector<MLine> out;
        for (const Entity& e : fx::model(h.session()))
            if (const MLine* m = payload(e)) out.push_back(*m);
        return out;
    }
};

TEST(MlineTyped, DrawsWithTheSettingsInForce) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<Vec2> points;
        bool closed;
        MLineJust just;
        double scale;
        std::string style;
    };
    // The third script keeps (0,0), skips its repeat, adds (5,0) and (5,5), loses (5,5) to "u" and
    // ends with (6,0). In the fourth, "u" with no vertex and "c" with only two do nothing and the
    // command goes on. Option answers come before the first point; Enter at the scale question
    // leaves 20.
    const std::vector<Case> cases = {
        {{"mline", "0,0", "10,0", "10,10", ""},
         {{0, 0}, {10, 0}, {10, 10}},
         false,
         MLineJust::top,
         20,
         "STANDARD"},
        {{"ml", "0,0", "10,0", "10,10", "c"},
         {{0, 0}, {10, 0}, {10, 10}},
         true,
         MLineJust::top,
         20,
         "STANDARD"},
        // A click on the last vertex again is ignored; Undo takes one back.
        {{"mline", "0,0", "0,0", "5,0", "5,5", "u", "6,0", ""},
         {{0, 0}, {5, 0}, {6, 0}},
         false,
         MLineJust::top,
         20,
         "STANDARD"},
        {{"mline", "u", "0,0", "5,0", "c", "5,5", ""},
         {{0, 0}, {5, 0}, {5, 5}},
         false,
         MLineJust::top,
         20,
         "STANDARD"},
        {{"mline", "j", "z", "s", "-0.5", "st", "wall", "0,0", "1,0", ""},
         {{0, 0}, {1, 0}},
         false,
         MLineJust::zero,
         -0.5,
         "Wall"},
        {{"mline", "j", "Bottom", "s", "", "0,0", "1,0", ""},
         {{0, 0}, {1, 0}},
         false,
         MLineJust::bottom,
         20,
         "STANDARD"},
    };
    for (const Case& c : cases) {
        Typed t;
        // The style must be in the table before the script runs, or the answer "wall" would be
        // refused and the rest of the lines would go to the wrong question.
        drawing(t.h).mline_styles.push_back(wall_style());
        t.type(c.lines);
        const std::string script = fx::script_of(c.lines);
        const auto got = t.mlines();
        ASSERT_EQ(got.size(), 1u) << script;
        EXPECT_EQ(vertices(got[0]), c.points) << script;
        EXPECT_EQ(got[0].closed, c.closed) << script;
        EXPECT_EQ(got[0].justification, c.just) << script;
        EXPECT_EQ(got[0].scale, c.scale) << script;
        EXPECT_EQ(got[0].style, c.style) << script;
        // The idle prompt shows that the command ended by itself and isn't waiting for another
        // point.
        EXPECT_EQ(t.h.prompt(), "Command:") << script;
    }
}

TEST(MlineTyped, OptionsEchoTheSettingsAndAreRemembered) {
    Typed t;
    drawing(t.h).mline_styles.push_back(wall_style());
    t.type({"mline"});
    // The settings line is the last echo when the command starts and again after each accepted
    // option, so the newest echo is the one to compare. Scale is shown with two decimals, 20 as
    // 20.00.
    EXPECT_EQ(t.echoes.back(),
              "Current settings: Justification = Top, Scale = 20.00, Style = STANDARD");
    t.type({"j", "z"});
    EXPECT_EQ(t.echoes.back(),
              "Current settings: Justification = Zero, Scale = 20.00, Style = STANDARD");
    t.type({"s", "-0.5"});
    EXPECT_EQ(t.echoes.back(),
              "Current settings: Justification = Zero, Scale = -0.50, Style = STANDARD");
    t.type({"st", "WALL"});
    EXPECT_EQ(t.echoes.back(),
              "Current settings: Justification = Zero, Scale = -0.50, Style = Wall");
    // Each answer is written to the header at once, before any point is given: zero as the integer
    // 1, the scale as a real, and the style in its table spelling although "WALL" was typed. The
    // default reader turns the same 1 back into zero.
    EXPECT_EQ(*fx::header(t.h.session(), "CMLJUST"), HVal{HVal::Int{1}});
    EXPECT_EQ(*fx::header(t.h.session(), "CMLSCALE"), HVal{HVal::Real{-0.5}});
    EXPECT_EQ(*fx::header(t.h.session(), "CMLSTYLE"), HVal{HVal::Str{"Wall"}});

    // Enter after one vertex cancels and adds nothing; what was written stays.
    t.type({"0,0", ""});
    // One vertex makes no segment, so Enter has nothing to draw. The command is over, and the next
    // "mline" starts a new run.
    EXPECT_TRUE(t.echoed("*Cancel*"));
    EXPECT_TRUE(t.mlines().empty());
    EXPECT_EQ(*fx::header(t.h.session(), "CMLSCALE"), HVal{HVal::Real{-0.5}});

    // The next run starts from the remembered options.
    t.type({"mline"});
    EXPECT_EQ(t.echoes.back(),
              "Current settings: Justification = Zero, Scale = -0.50, Style = Wall");
}

TEST(MlineTyped, RefusedAnswersKeepTheQuestion) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    };
    // 2e13 is a number but beyond the scale limit, and it gets the same text as "x". The "?" isn't
    // an error, yet it belongs here because it too leaves the question open after listing the
    // table.
    const std::vector<Case> cases = {
        {{"mline", "j", "middle"},
         "Enter Top, Zero or Bottom.",
         "MLINE Enter justification type or [Top/Zero/Bottom] <top>:"},
        {{"mline", "s", "x"}, "Requires a number.", "MLINE Enter mline scale <20.00>:"},
        {{"mline", "s", "2e13"}, "Requires a number.", "MLINE Enter mline scale <20.00>:"},
        {{"mline", "st", "nosuch"},
         "Cannot find multiline style \"nosuch\".",
         "MLINE Enter mline style name or [?] <STANDARD>:"},
        {{"mline", "st", "?"},
         "Loaded multiline styles: STANDARD, Wall",
         "MLINE Enter mline style name or [?] <STANDARD>:"},
    };
    for (const Case& c : cases) {
        Typed t;
        drawing(t.h).mline_styles.push_back(wall_style());
        t.type(c.lines);
        EXPECT_EQ(t.echoes.back(), c.message) << c.message;
        // The same question stands again with its old default, so a refused answer changed nothing
        // the user sees.
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.message;
        // Still unset: the header is written only once an answer is accepted.
        EXPECT_EQ(fx::header(t.h.session(), "CMLJUST"), nullptr) << c.message;
        EXPECT_EQ(fx::header(t.h.session(), "CMLSCALE"), nullptr) << c.message;
        EXPECT_EQ(fx::header(t.h.session(), "CMLSTYLE"), nullptr) << c.message;
    }
}

TEST(MlineTyped, PromptsOfEachState) {
    struct Case {
        std::vector<std::string> lines;
        std::string prompt;
        // The point from which the rubber band starts: the last vertex, or none while there is no
        // vertex yet.
        std::optional<Vec2> base;
    };
    // Close is offered from the third vertex on, since two can't enclose anything. The second "j"
    // shows <bottom>, so the default in the question follows the answer given in the same run. At
    // the style question a single blank works like Enter.
    const std::vector<Case> cases = {
        {{"mline"}, "MLINE Specify start point or [Justification/Scale/STyle]:", {}},
        {{"mline", "1,2"}, "MLINE Specify next point or [Undo]:", Vec2{1, 2}},
        {{"mline", "1,2", "3,2"}, "MLINE Specify next point or [Undo]:", Vec2{3, 2}},
        {{"mline", "1,2", "3,2", "3,3"}, "MLINE Specify next point or [Close/Undo]:", Vec2{3, 3}},
        {{"mline", "j", "b", "j"},
         "MLINE Enter justification type or [Top/Zero/Bottom] <bottom>:",
         {}},
        // Enter closes a question and keeps the value.
        {{"mline", "s", ""}, "MLINE Specify start point or [Justification/Scale/STyle]:", {}},
        {{"mline", "st", " "}, "MLINE Specify start point or [Justification/Scale/STyle]:", {}},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt);
        EXPECT_EQ(t.h.session().current_prompt()->base, c.base) << c.prompt;
    }
}

TEST(MlineTyped, PreviewRunsThroughTheCursor) {
    struct Case {
        std::vector<std::string> lines;
        Vec2 cursor;
        std::vector<Vec2> shown; // empty: nothing shown
    };
    // The cursor counts as a further vertex unless it lies on the last one. At (0,0) after "0,0"
    // only one point is left and nothing is shown; at (5,0) after "5,0" the two real vertices are
    // enough. An open option question shows nothing.
    const std::vector<Case> cases = {
        {{"mline"}, {3, 4}, {}},
        {{"mline", "0,0"}, {3, 4}, {{0, 0}, {3, 4}}},
        {{"mline", "0,0"}, {0, 0}, {}},
        {{"mline", "0,0", "5,0"}, {5, 0}, {{0, 0}, {5, 0}}},
        {{"mline", "0,0", "5,0"}, {5, 5}, {{0, 0}, {5, 0}, {5, 5}}},
        {{"mline", "j"}, {5, 5}, {}},
        {{"mline", "0,0", "5,0", "u"}, {5, 5}, {{0, 0}, {5, 5}}},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        const auto preview = t.h.session().preview(c.cursor);
        if (c.shown.empty()) {
            EXPECT_TRUE(preview.empty()) << c.lines.size();
            continue;
        }
        // One entity carries the whole chain, not one for each segment.
        ASSERT_EQ(preview.size(), 1u);
        const MLine* m = payload(preview[0]);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(vertices(*m), c.shown);
        EXPECT_FALSE(m->closed);
        // The preview uses the scale in force, here the metric default of 20.
        EXPECT_EQ(m->scale, 20.0);
    }
}

// --- Shared helpers ---

TEST(MlineHelpers, ReadAndStoreByHandle) {
    Harness h(false);
    drawing(h).layers.push_back(zendral_model::Layer::make("L1"));
    // Layer and colour differ from the defaults so that a store that dropped them would be
    // noticed.
    zendral_model::Common common;
    common.layer = "L1";
    common.color = zendral_model::Color::Index{5};
    const auto line = drawing(h).add(zendral_model::Space::model(), common, fx::line(0, 0, 1, 0));
    ASSERT_TRUE(line.ok());

    // Reading tells two failures apart: an entity that exists but isn't a multiline, and a handle
    // with no object behind it.
    auto not_mline = ml::mline_of(h.session(), *line);
    ASSERT_FALSE(not_mline.ok());
    EXPECT_EQ(not_mline.error().text(), "Select a multiline.");
    auto missing = ml::mline_of(h.session(), zendral_model::Handle{0xFFFFF});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "no such object");

    // Only a multiline takes a payload; a line stays as it was.
    const MLine m =
        MLine::make(MLineStyle::default_style(), {{0, 0}, {4, 0}}, false, MLineJust::zero, 2.0);
    // A copy of the whole model, so the check after the refused store covers the line's geometry
    // and its properties.
    const auto before = fx::model(h.session());
    auto refused = ml::store(h.session(), *line, m);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "Select a multiline.");
    EXPECT_EQ(fx::model(h.session()), before);

    // A multiline takes the new payload and keeps its handle and properties.
    const auto ml_handle = drawing(h).add(
        zendral_model::Space::model(), common,
        zendral_model::EntityKind{zendral_model::Boxed<MLine>(MLine::make(
            MLineStyle::default_style(), {{9, 9}, {8, 8}}, false, MLineJust::top, 1.0))});
    ASSERT_TRUE(ml_handle.ok());
    // The entity was made with (9,9), (8,8), top and scale 1; afterwards it must hold all of m,
    // with zero and scale 2.
    ASSERT_TRUE(ml::store(h.session(), *ml_handle, m).ok());
    const auto model = fx::model(h.session());
    ASSERT_EQ(model.size(), 2u);
    // The line before it is untouched, and the multiline keeps its place in the drawing order as
    // well as its handle.
    EXPECT_EQ(model[0], before[0]);
    EXPECT_EQ(model[1].handle, *ml_handle);
    EXPECT_EQ(model[1].common, common);
    ASSERT_NE(payload(model[1]), nullptr);
    EXPECT_EQ(*payload(model[1]), m);
    auto read = ml::mline_of(h.session(), *ml_handle);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, m);

    auto nowhere = ml::store(h.session(), zendral_model::Handle{0xFFFFF}, m);
    ASSERT_FALSE(nowhere.ok());
    // 0xFFFFF is 1048575 in decimal, the form this message uses. The text differs from the one
    // mline_of gives for the same handle.
    EXPECT_EQ(nowhere.error().text(), "no such entity Handle(1048575)");
}

TEST(MlineHelpers, ExplodeGivesElementLinesThenCapsAndJoints) {
    MLineStyle style;
    // The upper element defers to the multiline with ByBlock and " bylayer ", so its parts must
    // get colour 3 and DASHED. The lower one has its own colour and linetype.
    style.elements = {{0.5, zendral_model::Color::ByBlock{}, " bylayer "},
                      {-0.5, zendral_model::Color::Index{1}, "HIDDEN"}};
    style.startCaps.line = true;
    style.endCaps.outerArc = true;
    style.joints = true;
    // Zero justification puts the vertices on offset 0, so the elements run 0.5 to either side of
    // the given path.
    const MLine m = MLine::make(style, {{0, 0}, {10, 0}, {10, 10}}, false, MLineJust::zero, 1.0);
    zendral_model::Common common;
    common.color = zendral_model::Color::Index{3};
    common.linetype = "DASHED";
    common.layer = "Walls";

    const auto parts = ml::explode(common, m);
    // Two elements on two segments give four lines; the start cap, the end arc and the joint make
    // seven.
    ASSERT_EQ(parts.size(), 7u);
    // The band turns left at (10, 0): the upper element meets itself at
    // (9.5, 0.5), the lower one at (10.5, -0.5); the ends are square.
    struct LinePart {
        Vec2 a, b;
        bool own; // the element's colour 1 and linetype HIDDEN
    };
    // The order is part of the contract: segment by segment, in each the elements in style order,
    // then the start cap. The start cap uses the multiline's own properties, not an element's.
    const std::vector<LinePart> lines = {
        {{0, 0.5}, {9.5, 0.5}, false},  {{0, -0.5}, {10.5, -0.5}, true},
        {{9.5, 0.5}, {9.5, 10}, false}, {{10.5, -0.5}, {10.5, 10}, true},
        {{0, 0.5}, {0, -0.5}, false}, // start cap
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto* l = parts[i].kind.get<zendral_model::Line>();
        ASSERT_NE(l, nullptr) << i;
        // The corner points are computed, so they are compared within a tolerance and not for
        // equality.
        EXPECT_LT(l->a.xy().dist(lines[i].a), 1e-12) << i;
        EXPECT_LT(l->b.xy().dist(lines[i].b), 1e-12) << i;
        EXPECT_EQ(l->a.z, 0.0);
        // Every part starts from the multiline's properties, layer included; only what the element
        // sets itself is replaced.
        zendral_model::Common want = common;
        if (lines[i].own) {
            want.color = zendral_model::Color::Index{1};
            want.linetype = "HIDDEN";
        }
        EXPECT_EQ(parts[i].common, want) << i;
        // The parts are not in a drawing yet, so they carry the empty handle.
        EXPECT_EQ(parts[i].handle, zendral_model::Handle{}) << i;
    }
    // The end cap: the upper half circle over the end, from the lower element
    // counter-clockwise to the upper one.
    const auto* arc = parts[5].kind.get<zendral_model::Arc>();
    ASSERT_NE(arc, nullptr);
    EXPECT_LT(arc->center.xy().dist({10, 10}), 1e-12);
    EXPECT_NEAR(arc->radius, 0.5, 1e-12);
    // The second segment runs up, so at (10, 10) the lower element ends at x = 10.5, angle 0 from
    // the centre, and the upper one at x = 9.5, angle pi.
    EXPECT_NEAR(arc->start, 0.0, 1e-12);
    EXPECT_NEAR(arc->end, zendral_geom::kPi, 1e-12);
    EXPECT_EQ(parts[5].common, common);
    // The joint across the corner.
    const auto* joint = parts[6].kind.get<zendral_model::Line>();
    ASSERT_NE(joint, nullptr);
    // The joint links the two corner points of the same vertex, from the upper element to the
    // lower. The open ends get none; they have caps instead.
    EXPECT_LT(joint->a.xy().dist({9.5, 0.5}), 1e-12);
    EXPECT_LT(joint->b.xy().dist({10.5, -0.5}), 1e-12);
    EXPECT_EQ(parts[6].common, common);
}

} // namespace mline_cmd_tests
