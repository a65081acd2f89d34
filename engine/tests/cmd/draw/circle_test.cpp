// CIRCLE: the JSON runners of the circle rows and the typed command with its
// options.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using nlohmann::json;
using zendral_model::HVal;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
namespace fx = zendral_engine::draw_fixture;

// Checks circles made through two entrances: JSON arguments handed to the session's execute, and
// lines typed into a script. Both halves end in the same comparison, expect_circle on the entity
// found in the drawing, and both read the CIRCLERAD header variable back. The JSON tables seed
// that variable with 7, so a row that stores its radius can be told from one that leaves the
// header alone; the typed tests leave it unset or seed it per case. Each table row gets a new
// harness or script, so no row sees the drawing or header left by another.
struct Expected {
    Vec2 center;
    double radius;
};

// The ASSERT returns from this helper only, so a caller carries on after an entity of the wrong
// kind. It has to stand before the other checks, which all go through the pointer.
void expect_circle(const zendral_model::Entity& e, Expected c, const std::string& what) {
    const auto* got = e.kind.get<zendral_model::Circle>();
    ASSERT_NE(got, nullptr) << what;
    // The tolerance is absolute. For the row with coordinates near 1.6e308 neighbouring doubles
    // lie about 2e292 apart, so there the centre must be the very same double.
    EXPECT_NEAR(got->center.x, c.center.x, 1e-12) << what;
    EXPECT_NEAR(got->center.y, c.center.y, 1e-12) << what;
    // Centres are given as 2D points, so z is compared exactly rather than within a tolerance.
    EXPECT_EQ(got->center.z, 0.0) << what;
    EXPECT_NEAR(got->radius, c.radius, 1e-12) << what;
}

// Keeps an unset variable apart from a number: an empty optional compares unequal to 7.0, so a
// header entry that vanished fails the check.
std::optional<double> circlerad(const zendral_engine::Session& s) {
    const HVal* v = fx::header(s, "CIRCLERAD");
    if (!v) return std::nullopt;
    return v->as_f64();
}

// Writes straight into the open document's header without running a command. The document is
// dereferenced unchecked, so the harness must have one open.
void set_circlerad(Harness& h, HVal v) {
    (*h.session().doc_mut())->header.set("CIRCLERAD", std::move(v));
}

// One run of a command. The runner looks at `circle` first and reads `error` only when it is
// empty, which is why the rows that succeed leave the text blank.
struct JsonCase {
    std::string command;
    json args;
    std::optional<Expected> circle; // none: the run fails with `error`
    std::string error;
};

// `remembers` says what a successful run does to CIRCLERAD: true expects the new radius there,
// false expects the seeded 7. A run that fails must leave 7 in both modes. A failed ASSERT in this
// function ends the whole table, not just the row.
void run_cases(const std::vector<JsonCase>& cases, bool remembers) {
    for (const JsonCase& c : cases) {
        Harness h;
        // No row of either table yields a radius of 7, so an untouched header cannot be mistaken
        // for a stored radius.
        set_circlerad(h, HVal::Real{7.0});
        const std::string what = c.command + " " + c.args.dump();
        auto r = h.session().execute(c.command, c.args);
        // A refused run has to leave nothing behind: the error text matches, model space is empty
        // and the header still holds the seed.
        if (!c.circle) {
            ASSERT_FALSE(r.ok()) << what;
            EXPECT_EQ(r.error().text(), c.error) << what;
            EXPECT_TRUE(fx::model(h.session()).empty()) << what;
            EXPECT_EQ(circlerad(h.session()), 7.0) << what;
            continue;
        }
        // The streamed text is evaluated only when the assertion fails, so error() is not called
        // on a successful result.
        ASSERT_TRUE(r.ok()) << what << ": " << r.error().text();
        ASSERT_EQ(r->get().size(), 1u) << what;
        expect_circle(fx::added(h.session(), *r), *c.circle, what);
        // For example, circle.cd with a diameter of -4 must leave 2 here, while plain circle with
        // radius 3 must leave 7.
        EXPECT_EQ(circlerad(h.session()), remembers ? c.circle->radius : 7.0) << what;
    }
}

// A null radius counts as absent, so the diameter of 4 decides and gives 2. A p3 that is no point
// falls back to two points, whose midpoint is the centre: (0,0) and (2,0) give (1,0) and radius 1.
// The points (0,0), (0,2), (2,0) form a right angle at the origin, so the side between the other
// two is the diameter, with centre (1,1) and radius √2.
TEST(CircleJson, CenterOrPointsAndTheirErrors) {
    const std::string bad = "invalid parameters for `circle`: ";
    // A radius that is present but negative or text is reported under its quoted parameter name.
    // The radius 1e-13 and the two equal points get the wording without quotes, which speaks of
    // the resulting radius: a value above zero can still be too small. The closing false expects
    // plain circle to leave CIRCLERAD alone.
    run_cases(
        {
            {"circle", {{"center", {1, 2}}, {"radius", 3}}, Expected{{1, 2}, 3}, ""},
            {"circle", {{"center", "3,4"}, {"radius", 1.5}}, Expected{{3, 4}, 1.5}, ""},
            {"circle", {{"center", {0, 0}}, {"diameter", 4}}, Expected{{0, 0}, 2}, ""},
            {"circle",
             {{"center", {0, 0}}, {"radius", nullptr}, {"diameter", 4}},
             Expected{{0, 0}, 2},
             ""},
            // A centre that is not a point counts as absent.
            {"circle",
             {{"center", "abc"}, {"p1", {0, 0}}, {"p2", {2, 0}}},
             Expected{{1, 0}, 1},
             ""},
            {"circle", {{"p1", {0, 0}}, {"p2", {2, 0}}, {"p3", "x"}}, Expected{{1, 0}, 1}, ""},
            {"circle", {{"p1", {0, 0}}, {"p2", {2, 0}}, {"p3", {1, 1}}}, Expected{{1, 0}, 1}, ""},
            {"circle",
             {{"p1", {0, 0}}, {"p2", {0, 2}}, {"p3", {2, 0}}},
             Expected{{1, 1}, std::sqrt(2.0)},
             ""},
            // The midpoint does not overflow between the largest coordinates.
            {"circle",
             {{"p1", {1.5e308, 0}}, {"p2", {1.7e308, 0}}},
             Expected{{1.5e308 * 0.5 + 1.7e308 * 0.5, 0}, (1.7e308 - 1.5e308) * 0.5},
             ""},
            {"circle",
             {{"center", {0, 0}}, {"radius", -2}},
             std::nullopt,
             bad + "`radius` must be positive"},
            {"circle",
             {{"center", {0, 0}}, {"radius", "2"}},
             std::nullopt,
             bad + "`radius` must be positive"},
            {"circle",
             {{"center", {0, 0}}, {"diameter", 0}},
             std::nullopt,
             bad + "`diameter` must be positive"},
            {"circle",
             {{"center", {0, 0}}},
             std::nullopt,
             bad + "`radius` or `diameter` is required"},
            {"circle",
             {{"p1", {0, 0}}},
             std::nullopt,
             bad + "give {center, radius} or {p1, p2[, p3]}"},
            {"circle", json::array(), std::nullopt,
             bad + "give {center, radius} or {p1, p2[, p3]}"},
            {"circle",
             {{"p1", {0, 0}}, {"p2", {1, 1}}, {"p3", {2, 2}}},
             std::nullopt,
             bad + "points are collinear"},
            {"circle",
             {{"p1", {1, 1}}, {"p2", {1, 1}}},
             std::nullopt,
             bad + "radius must be positive"},
            {"circle",
             {{"center", {0, 0}}, {"radius", 1e-13}},
             std::nullopt,
             bad + "radius must be positive"},
        },
        false);
}

// The rows show that the name of a variant does not fix the form of its arguments: circle.cd also
// takes two points, and circle.2p reads a p3, as its collinear error proves. A numeric diameter
// with a centre is taken by its size, so -4 gives radius 2, and 0 fails on the resulting radius.
TEST(CircleJson, VariantsRememberTheRadius) {
    // The variants report their errors under the plain name `circle` as well, so the prefix has no
    // suffix such as .cd.
    const std::string bad = "invalid parameters for `circle`: ";
    run_cases(
        {
            {"circle.cd", {{"center", {0, 0}}, {"diameter", -4}}, Expected{{0, 0}, 2}, ""},
            {"circle.cd", {{"p1", {0, 0}}, {"p2", {2, 0}}}, Expected{{1, 0}, 1}, ""},
            // A diameter that is not a number leaves the points.
            {"circle.2p",
             {{"center", {0, 0}}, {"diameter", "4"}, {"p1", {0, 0}}, {"p2", {0, 6}}},
             Expected{{0, 3}, 3},
             ""},
            {"circle.3p",
             {{"p1", {0, 0}}, {"p2", {0, 2}}, {"p3", {2, 0}}},
             Expected{{1, 1}, std::sqrt(2.0)},
             ""},
            {"circle.cd",
             {{"center", {0, 0}}},
             std::nullopt,
             bad + "give {center, diameter}, {p1, p2} or {p1, p2, p3}"},
            {"circle.3p",
             {{"center", {0, 0}}, {"diameter", 0}},
             std::nullopt,
             bad + "radius must be positive"},
            {"circle.2p",
             {{"p1", {0, 0}}, {"p2", {1, 0}}, {"p3", {3, 0}}},
             std::nullopt,
             bad + "points are collinear"},
        },
        true);
}

TEST(CircleJson, AddedIsOneUndoStep) {
    Harness h;
    auto r = h.session().execute("circle", {{"center", {0, 0}}, {"radius", 1}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(fx::model(h.session()).size(), 1u);
    auto undone = h.session().undo();
    ASSERT_TRUE(undone.ok());
    // The undo step carries the label "Circle" with a capital, not the command name passed to
    // execute.
    EXPECT_EQ(*undone, std::optional<std::string>("Circle"));
    EXPECT_TRUE(fx::model(h.session()).empty());
}

// --- The typed command ---

struct TypedCircle : fx::Script {
    explicit TypedCircle(std::optional<double> remembered = std::nullopt) {
        // Seeded before any line is typed, so the command finds the value from its start. Without
        // an argument the header is not written at all, and the radius prompt then shows no
        // default.
        if (remembered) set_circlerad(h, HVal::Real{*remembered});
        h.echoed();
    }
};

// A point given for a radius or diameter counts by its distance from the centre: 3,4 from the
// origin is radius 5, and 10,0 after D is diameter 10, so radius 5 again. One foot, 1', is 12
// units.
TEST(CircleTyped, EachOptionMakesItsCircle) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<double> remembered;
        Expected circle;
    };
    const std::vector<Case> cases = {
        {{"circle", "1,2", "3"}, {}, {{1, 2}, 3}},
        {{"c", "0,0", "3,4"}, {}, {{0, 0}, 5}},
        {{"circle", "1,1", "d", "10"}, {}, {{1, 1}, 5}},
        {{"circle", "0,0", "D", "10,0"}, {}, {{0, 0}, 5}},
        {{"circle", "0,0", "1'"}, {}, {{0, 0}, 12}},
        {{"circle", "3p", "0,0", "0,2", "2,0"}, {}, {{1, 1}, std::sqrt(2.0)}},
        {{"circle", "2P", "0,0", "4,0"}, {}, {{2, 0}, 2}},
        // Enter takes the remembered radius, not halved after Diameter.
        {{"circle", "0,0", ""}, 2.5, {{0, 0}, 2.5}},
        {{"circle", "0,0", "d", ""}, 2.5, {{0, 0}, 2.5}},
    };
    for (const Case& c : cases) {
        TypedCircle t(c.remembered);
        t.type(c.lines);
        const std::string script = fx::script_of(c.lines);
        const auto model = fx::model(t.h.session());
        // Stops the test before model[0] is read from an empty model.
        ASSERT_EQ(model.size(), 1u) << script;
        expect_circle(model[0], c.circle, script);
        // In this table each form stores its radius, the 3P and 2P circles included, whereas the
        // plain JSON row keeps the header as it was.
        EXPECT_EQ(circlerad(t.h.session()), c.circle.radius) << script;
        EXPECT_EQ(t.h.prompt(), "Command:") << script;
    }
}

// The base follows the latest accepted point: the centre after 1,2, then under 3P first (1,1) and
// later (2,2). Before any point it is empty. A remembered radius appears in angle brackets with
// four decimals, but not in the diameter prompt, although Enter still takes it there.
TEST(CircleTyped, PromptsOfEachState) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<double> remembered;
        std::string prompt;
        std::optional<Vec2> base;
    };
    const std::vector<Case> cases = {
        {{"circle"},
         {},
         "CIRCLE Specify center point for circle or [3P/2P/Ttr (tan tan radius)]:",
         {}},
        {{"circle", "1,2"}, {}, "CIRCLE Specify radius of circle or [Diameter]:", Vec2{1, 2}},
        {{"circle", "1,2"},
         5.0,
         "CIRCLE Specify radius of circle or [Diameter] <5.0000>:",
         Vec2{1, 2}},
        {{"circle", "1,2", "d"}, 5.0, "CIRCLE Specify diameter of circle:", Vec2{1, 2}},
        {{"circle", "3p"}, {}, "CIRCLE Specify first point on circle:", {}},
        {{"circle", "3p", "1,1"}, {}, "CIRCLE Specify second point on circle:", Vec2{1, 1}},
        {{"circle", "3p", "1,1", "2,2"}, {}, "CIRCLE Specify third point on circle:", Vec2{2, 2}},
        {{"circle", "2p"}, {}, "CIRCLE Specify first end point of circle's diameter:", {}},
        {{"circle", "2p", "3,3"},
         {},
         "CIRCLE Specify second end point of circle's diameter:",
         Vec2{3, 3}},
        {{"circle", "t"}, {}, "CIRCLE Specify point on object for first tangent of circle:", {}},
    };
    for (const Case& c : cases) {
        TypedCircle t(c.remembered);
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt);
        // The prompt is dereferenced unchecked, so each row has to stop while the command is still
        // waiting for an answer.
        EXPECT_EQ(t.h.session().current_prompt()->base, c.base) << c.prompt;
    }
}

// A refusal has three effects: a message, the same question again and nothing drawn. Giving the
// centre itself as the radius point makes a distance of 0 and so gets the same message as a typed
// 0.
TEST(CircleTyped, RefusedInputIsAskedAgain) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    };
    // This wording has no default in angle brackets because these scripts start without a
    // remembered radius.
    const std::string radius = "CIRCLE Specify radius of circle or [Diameter]:";
    const std::vector<Case> cases = {
        {{"circle", "abc"},
         "Point or option keyword required.",
         "CIRCLE Specify center point for circle or [3P/2P/Ttr (tan tan radius)]:"},
        {{"circle", "0,0", "abc"}, "Requires numeric distance or second point.", radius},
        {{"circle", "0,0", "-1"}, "Value must be positive and nonzero.", radius},
        {{"circle", "0,0", "0"}, "Value must be positive and nonzero.", radius},
        {{"circle", "0,0", "0,0"}, "Value must be positive and nonzero.", radius},
        {{"circle", "3p", "abc"}, "Invalid point.", "CIRCLE Specify first point on circle:"},
        {{"circle", "2p", "1,1", "1,1"},
         "Value must be positive and nonzero.",
         "CIRCLE Specify second end point of circle's diameter:"},
        {{"circle", "3p", "0,0", "1,1", "2,2"},
         "Invalid arc or circle for these values.",
         "CIRCLE Specify third point on circle:"},
        // Enter without a remembered radius asks again.
        {{"circle", "0,0", ""}, "", radius},
    };
    for (const Case& c : cases) {
        TypedCircle t;
        t.type(c.lines);
        // An empty message marks a row that has no echo to look for; its prompt and the empty
        // model are still checked.
        if (!c.message.empty()) {
            EXPECT_TRUE(t.echoed(c.message)) << c.message;
        }
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.message;
        EXPECT_TRUE(fx::model(t.h.session()).empty()) << c.message;
    }
}

// Only the refused (4,0) is dropped, so 0,2 completes the circle with the two points already
// accepted. Had all three been dropped, 0,2 would be a new first point and the model would stay
// empty. The right angle at (0,0) puts the centre halfway between (2,0) and (0,2).
TEST(CircleTyped, CollinearThirdPointIsDroppedAndAskedAgain) {
    TypedCircle t;
    t.type({"circle", "3p", "0,0", "2,0", "4,0", "0,2"});
    const auto model = fx::model(t.h.session());
    ASSERT_EQ(model.size(), 1u);
    expect_circle(model[0], {{1, 1}, std::sqrt(2.0)}, "through (0,0) (2,0) (0,2)");
}

TEST(CircleTyped, EnterAtTheFirstPromptCancels) {
    // The first row names its type because the element type of the list is deduced from it; the
    // bare braces after it offer nothing to deduce from.
    for (const std::vector<std::string>& lines : {std::vector<std::string>{"circle", ""},
                                                  {"circle", "3p", ""},
                                                  {"circle", "2p", "1,1", ""},
                                                  {"circle", "t", ""}}) {
        // The remembered radius shows that Enter does not fall back on it at a prompt that asks
        // for a point.
        TypedCircle t(4.0);
        t.type(lines);
        EXPECT_TRUE(t.echoed("*Cancel*")) << lines.size();
        EXPECT_EQ(t.h.prompt(), "Command:");
        EXPECT_TRUE(fx::model(t.h.session()).empty());
    }
}

TEST(CircleTyped, PreviewFollowsTheCursor) {
    // Shapes as (kind tag, numbers): a circle's centre and radius, a line's ends.
    using Shape = std::pair<std::string, std::vector<double>>;
    // Flattens an entity so that kinds can be compared in one loop. Any other kind yields its tag
    // and no numbers, so an unexpected entity fails on its tag.
    const auto shape = [](const zendral_model::EntityKind& k) -> Shape {
        if (const auto* c = k.get<zendral_model::Circle>())
            return {"circle", {c->center.x, c->center.y, c->radius}};
        if (const auto* l = k.get<zendral_model::Line>())
            return {"line", {l->a.x, l->a.y, l->b.x, l->b.y}};
        return {k.tag(), {}};
    };
    struct Case {
        std::vector<std::string> lines;
        std::vector<Shape> shapes;
    };
    // The cursor stands at (3,4), 5 from the origin: that is radius 5, or 2.5 when read as a
    // diameter. With one 3P point the preview treats cursor and point as a diameter, so (3,0)
    // gives centre (3,2) and radius 2. With (5,0) and (-5,0) all three points lie 5 from the
    // origin.
    const std::vector<Case> cases = {
        {{"circle"}, {}},
        {{"circle", "0,0"}, {{"circle", {0, 0, 5}}, {"line", {0, 0, 3, 4}}}},
        {{"circle", "0,0", "d"}, {{"circle", {0, 0, 2.5}}, {"line", {0, 0, 3, 4}}}},
        {{"circle", "2p", "-3,4"}, {{"circle", {0, 4, 3}}}},
        {{"circle", "3p", "3,0"}, {{"circle", {3, 2, 2}}}},
        {{"circle", "3p", "5,0", "-5,0"}, {{"circle", {0, 0, 5}}}},
        {{"circle", "3p", "0,4", "6,4"}, {}}, // collinear with the cursor
    };
    for (const Case& c : cases) {
        TypedCircle t;
        t.type(c.lines);
        const auto preview = t.h.session().preview({3, 4});
        const std::string what = c.lines.back();
        // Equal sizes are required before the loop, which indexes both lists with one counter. The
        // order counts too: the circle comes before the line.
        ASSERT_EQ(preview.size(), c.shapes.size()) << what;
        for (std::size_t i = 0; i < preview.size(); ++i) {
            const Shape got = shape(preview[i].kind);
            EXPECT_EQ(got.first, c.shapes[i].first) << what;
            ASSERT_EQ(got.second.size(), c.shapes[i].second.size()) << what;
            for (std::size_t j = 0; j < got.second.size(); ++j)
                EXPECT_NEAR(got.second[j], c.shapes[i].second[j], 1e-12) << what;
        }
    }
}

} // namespace
