// XLINE and RAY: construction lines and rays by JSON and typed.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace xline_test {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_model::HVal;
namespace fx = zendral_engine::draw_fixture;

// Both components of a unit vector at 45°: 0.7071² + 0.7071² = 1. The commands give directions of
// length one, so a row running from (0, 0) to (2, 2) expects (kR, kR), not (2, 2).
const double kR = std::sqrt(0.5);

// The wanted base point and unit direction, shared by the XLINE and RAY rows. There is no z here
// because `expect_unbounded` demands a z of exactly zero by itself.
struct Unbounded {
    Vec2 base;
    Vec2 dir;
};

// `Kind` is the entity kind the caller expects, so an XLINE made where a RAY is wanted fails here
// even when base and direction agree. A failed ASSERT leaves this helper only; the calling test
// goes on with its next statement.
template <class Kind>
void expect_unbounded(const zendral_model::Entity& e, const Unbounded& want,
                      const std::string& what) {
    // Null when the entity is of another kind. The check below must stay ahead of the field reads,
    // which go through this pointer.
    const auto* got = e.kind.get<Kind>();
    ASSERT_NE(got, nullptr) << what << " is " << e.kind.tag();
    EXPECT_NEAR(got->base.x, want.base.x, 1e-12) << what;
    EXPECT_NEAR(got->base.y, want.base.y, 1e-12) << what;
    EXPECT_EQ(got->base.z, 0.0) << what;
    // The direction is compared with its sign. (1, 0) and (-1, 0) draw the same infinite line, yet
    // a row wanting one fails on the other, which pins down the way each form points its line.
    EXPECT_NEAR(got->dir.x, want.dir.x, 1e-12) << what;
    EXPECT_NEAR(got->dir.y, want.dir.y, 1e-12) << what;
    EXPECT_EQ(got->dir.z, 0.0) << what;
}

// The entities every XLINE test drawing starts with, and their handles.
struct Fixture {
    std::string line;    // (0, 0)–(10, 0)
    std::string circle;  // centre (20, 20), radius 1
    std::string arc_pl;  // a half circle below (0, -20)–(2, -20), then up to (2, -15)
    std::string slanted; // (0, 10)–(10 cos 30°, 10 + 10 sin 30°)
    // Must equal the number of entities `add_fixture` adds. The JSON test expects a drawing of
    // `count + 1` entities after a success, and `Typed::made` skips this many to reach the new
    // ones.
    std::size_t count = 4;
};

// Adds the four entities to the current drawing and keeps their handles as hex text, the form the
// JSON rows pass on. Another entity added here needs `count` raised with it.
Fixture add_fixture(Harness& h) {
    Fixture f;
    f.line = fx::add(h.session(), fx::line(0, 0, 10, 0)).hex();
    f.circle = fx::add(h.session(), fx::circle(20, 20, 1)).hex();
    zendral_model::LwPolyline pl;
    // The 1.0 on the first vertex is a bulge, the tangent of a quarter of the arc's angle: tan 45°
    // = 1 gives 180°. Going counterclockwise from (0, -20) to (2, -20) about (1, -20), the arc
    // passes its lowest point at (1, -21).
    pl.vertices = {zendral_geom::PolyVertex{{0, -20}, 1.0, 0, 0},
                   zendral_geom::PolyVertex::make({2, -20}),
                   zendral_geom::PolyVertex::make({2, -15})};
    f.arc_pl = fx::add(h.session(), zendral_model::EntityKind{pl}).hex();
    // π/6 is 30°, so the slanted line is 10 long and ends near (8.66, 15). Its angle is the
    // reference that the typed Reference rows add to or take from.
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    f.slanted = fx::add(h.session(), fx::line(0, 10, 10 * c, 10 + 10 * s)).hex();
    return f;
}

// --- XLINE by JSON ---

TEST(XlineJson, EachFormMakesItsLineOrFails) {
    struct Case {
        // A function instead of a plain value, because handles are known only after the fixture
        // has been added to the row's own drawing.
        std::function<json(const Fixture&)> args;
        std::optional<Unbounded> line; // none: fails with `error`
        std::string error;
    };
    const std::string bad = "invalid parameters for `xline`: ";
    // Wraps arguments that need no handle, so that they fit the same field. The inner lambda holds
    // its own copy of `j`, which outlives this call.
    const auto fixed = [](json j) { return [j](const Fixture&) { return j; }; };
    const std::vector<Case> cases = {
        {fixed({{"base", {0, 0}}, {"through", {2, 2}}}), Unbounded{{0, 0}, {kR, kR}}, ""},
        {fixed({{"through", {1, 1}}, {"hor", true}}), Unbounded{{1, 1}, {1, 0}}, ""},
        {fixed({{"base", "1,1"}, {"through", {5, 5}}, {"ver", true}}), Unbounded{{1, 1}, {0, 1}},
         ""},
        // `hor` must be the boolean true.
        {fixed({{"base", {1, 1}}, {"hor", 1}, {"angle", 180}}), Unbounded{{1, 1}, {-1, 0}}, ""},
        {fixed({{"base", {0, 0}}, {"angle", 90}}),
         Unbounded{{0, 0}, {std::cos(std::numbers::pi / 2), 1}}, ""},
        {fixed({{"vertex", {0, 0}}, {"start", {1, 0}}, {"end", {-1, 0}}}),
         Unbounded{{0, 0}, {0, 1}}, ""},
        {fixed({{"vertex", {1, 1}}, {"start", {3, 1}}, {"end", {1, 4}}}),
         Unbounded{{1, 1}, {kR, kR}}, ""},
        {[](const Fixture& f) {
             // The line runs along +x and (5, -3) lies to its right, so the start (0, 0) moves 2
             // down to (0, -2). The direction stays that of the picked line.
             return json{{"handle", f.line}, {"distance", 2}, {"side", {5, -3}}};
         },
         Unbounded{{0, -2}, {1, 0}}, ""},
        {[](const Fixture& f) {
             // The same distance with the side point on the left: the start moves up to (0, 2).
             return json{{"handle", f.line}, {"distance", 2}, {"side", {5, 3}}};
         },
         Unbounded{{0, 2}, {1, 0}}, ""},
        // On the line counts as its left side; a negative distance goes across.
        {[](const Fixture& f) {
             // A side point at y = 0 lies on neither side, and the tie goes to the left, giving y
             // = 2.
             return json{{"handle", f.line}, {"distance", 2}, {"side", {5, 0}}};
         },
         Unbounded{{0, 2}, {1, 0}}, ""},
        {[](const Fixture& f) {
             // The side point asks for y = +2 and the minus sign turns it over to y = -2. JSON
             // takes such a distance, while the typed dialogue refuses one.
             return json{{"handle", f.line}, {"distance", -2}, {"side", {5, 3}}};
         },
         Unbounded{{0, -2}, {1, 0}}, ""},
        {[](const Fixture& f) {
             // `through` wins over `distance` when both are given: the base is (3, 7) itself and
             // the 2 has no effect.
             return json{{"handle", f.line}, {"through", {3, 7}}, {"distance", 2}};
         },
         Unbounded{{3, 7}, {1, 0}}, ""},
        {[](const Fixture& f) {
             // A handle may also come as a JSON number. The hex text is read in base 16 so that
             // the number names the same object.
             return json{{"handle", std::stoi(f.line, nullptr, 16)}, {"through", {3, 7}}};
         },
         Unbounded{{3, 7}, {1, 0}}, ""},
        // Without a pick a polyline gives its first piece, here an arc.
        {[](const Fixture& f) {
             return json{{"handle", f.arc_pl}, {"through", {0, 0}}};
         },
         std::nullopt, "Select a line object."},
        {[](const Fixture& f) {
             return json{{"handle", f.circle}, {"distance", 1}, {"side", {0, 0}}};
         },
         std::nullopt, "Select a line object."},
        {fixed({{"handle", "FFFF"}, {"through", {0, 0}}}), std::nullopt, "no such object"},
        // A handle of another form is passed over.
        {fixed({{"handle", "ZZ"}, {"base", {0, 0}}, {"angle", 0}}), Unbounded{{0, 0}, {1, 0}}, ""},
        {fixed({{"handle", 2.5}, {"base", {0, 0}}, {"angle", 0}}), Unbounded{{0, 0}, {1, 0}}, ""},
        {[](const Fixture& f) {
             // With neither `through` nor `side` a distance alone does not tell which of the two
             // parallels is meant. The next row leaves out the distance instead, and each names
             // its own missing argument.
             return json{{"handle", f.line}, {"distance", 2}};
         },
         std::nullopt, bad + "`side` ([x, y]) is required"},
        {[](const Fixture& f) {
             return json{{"handle", f.line}, {"side", {0, 0}}};
         },
         std::nullopt, bad + "`distance` (number) is required"},
        {fixed({{"vertex", {0, 0}}, {"start", {0, 0}}, {"end", {1, 0}}}), std::nullopt,
         bad + "degenerate angle"},
        {fixed({{"base", {0, 0}}, {"through", {0, 0}}}), std::nullopt,
         bad + "through point equals base"},
        {fixed({{"through", {1, 1}}}), std::nullopt, bad + "`angle` (number) is required"},
        {fixed({{"base", "x"}, {"angle", 0}}), std::nullopt, bad + "`base` is required"},
        {fixed(json::object()), std::nullopt, bad + "`base` is required"},
        {fixed(json::array({1, 2})), std::nullopt, bad + "`base` is required"},
        {fixed({{"base", {1e308, 0}}, {"angle", 0}, {"x", 1}}), Unbounded{{1e308, 0}, {1, 0}}, ""},
        // Points far apart give their direction, not an overflow.
        {fixed({{"base", {1e308, 0}}, {"through", {-1e308, 0}}}), Unbounded{{1e308, 0}, {-1, 0}},
         ""},
    };
    // Each row gets a fresh harness and fixture, so the entity count and the handles do not depend
    // on the rows before it.
    for (const Case& c : cases) {
        Harness h;
        const Fixture f = add_fixture(h);
        // Taken after the fixture and before the command. A refused command must leave the drawing
        // equal to this.
        const auto before = h.session().docs[0].drawing;
        const json args = c.args(f);
        const std::string what = args.dump();
        auto r = h.session().execute("xline", args);
        // A row without a line expects a refusal: the whole error text is compared, then the
        // drawing. The `continue` keeps the code below from reading a result that does not exist.
        if (!c.line) {
            ASSERT_FALSE(r.ok()) << what;
            EXPECT_EQ(r.error().text(), c.error) << what;
            EXPECT_EQ(h.session().docs[0].drawing, before) << what;
            continue;
        }
        ASSERT_TRUE(r.ok()) << what << ": " << r.error().text();
        // Exactly one entity more, so a form that made its line twice or replaced a fixture object
        // would fail here before the geometry is looked at.
        ASSERT_EQ(fx::model(h.session()).size(), f.count + 1) << what;
        expect_unbounded<zendral_model::XLine>(fx::added(h.session(), *r), *c.line, what);
    }
}

// Both header variables are set to values that would turn the result if they were read. With
// ANGDIR alone at 1, clockwise, 30° would point to (0.866, -0.5) instead of (0.866, 0.5). The
// typed Reference rows show the contrast, where ANGDIR does count.
TEST(XlineJson, AngleIgnoresTheDrawingsAngleSettings) {
    Harness h;
    auto* d = *h.session().doc_mut();
    d->header.set("ANGBASE", HVal::Real{1.0});
    d->header.set("ANGDIR", HVal::Int{1});
    auto r = h.session().execute("xline", {{"base", {0, 0}}, {"angle", 30}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    expect_unbounded<zendral_model::XLine>(
        fx::added(h.session(), *r),
        {{0, 0}, {std::cos(std::numbers::pi / 6), std::sin(std::numbers::pi / 6)}}, "30°");
}

// --- XLINE typed ---

struct Typed : fx::Script {
    Fixture f;

    Typed() {
        f = add_fixture(h);
        h.echoed();
    }
    // The entities the command made, after the fixture's.
    std::vector<zendral_model::Entity> made() const {
        // Relies on the model listing entities in the order they were added, the fixture's first.
        // The model must still hold at least `count` entities, or the start of the range would lie
        // past its end.
        auto all = fx::model(h.session());
        return {all.begin() + static_cast<std::ptrdiff_t>(f.count), all.end()};
    }
};

// A point on the slanted fixture line, and one on the horizontal one.
const std::string kOnSlanted = std::to_string(5 * std::cos(std::numbers::pi / 6)) + "," +
                               std::to_string(10 + 5 * std::sin(std::numbers::pi / 6));
// The middle of the fixture line from (0, 0) to (10, 0), typed wherever a script has to pick that
// line.
const std::string kOnLine = "5,0";

TEST(XlineTyped, EachOptionMakesItsLines) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<Unbounded> made;
        // Sets ANGDIR to 1 before the script runs. The default lets the other rows leave it out.
        bool clockwise = false;
    };
    // π/12 is 15°. The picked line stands at 30°, so a relative 15 gives 30 + 15 = 45°
    // counterclockwise, which is (kR, kR), and 30 - 15 = 15° clockwise, which is (c15, s15).
    const double c15 = std::cos(std::numbers::pi / 12), s15 = std::sin(std::numbers::pi / 12);
    // Each script ends with an Enter that finishes the command, since a point only makes a line
    // and asks again. In the bisector row the vertex and start stay fixed: an end at 180° gives a
    // line at 90°, then an end at 90° gives one at 45°.
    const std::vector<Case> cases = {
        // A through point on the base is passed over.
        {{"xline", "0,0", "1,1", "0,0", "0,2", ""}, {{{0, 0}, {kR, kR}}, {{0, 0}, {0, 1}}}},
        {{"xl", "h", "3,4", "1,1", ""}, {{{3, 4}, {1, 0}}, {{1, 1}, {1, 0}}}},
        {{"xline", "v", "3,4", ""}, {{{3, 4}, {0, 1}}}},
        {{"xline", "a", "45", "1,1", ""}, {{{1, 1}, {kR, kR}}}},
        {{"xline", "a", "r", kOnSlanted, "15", "0,0", ""}, {{{0, 0}, {kR, kR}}}},
        // Measured clockwise, the relative angle turns the other way; the
        // reference keeps the picked line's own direction.
        {{"xline", "a", "r", kOnSlanted, "15", "0,0", ""}, {{{0, 0}, {c15, s15}}}, true},
        {{"xline", "b", "0,0", "1,0", "-1,0", "0,3", ""}, {{{0, 0}, {0, 1}}, {{0, 0}, {kR, kR}}}},
        // Offset: Enter takes OFFSETDIST, 1 when the drawing has none.
        {{"xline", "o", "", kOnLine, "5,-3", ""}, {{{0, -1}, {1, 0}}}},
        {{"xline", "o", "2.5", kOnLine, "5,3", kOnLine, "5,-3", ""},
         {{{0, 2.5}, {1, 0}}, {{0, -2.5}, {1, 0}}}},
        {{"xline", "o", "t", kOnLine, "3,7", ""}, {{{3, 7}, {1, 0}}}},
    };
    for (const Case& c : cases) {
        Typed t;
        if (c.clockwise) (*t.h.session().doc_mut())->header.set("ANGDIR", HVal::Int{1});
        t.type(c.lines);
        const std::string what = fx::script_of(c.lines);
        const auto made = t.made();
        // Has to be an ASSERT: the loop below indexes `c.made` by the number of lines really made,
        // and a surplus would read past its end.
        ASSERT_EQ(made.size(), c.made.size()) << what;
        for (std::size_t i = 0; i < made.size(); ++i)
            expect_unbounded<zendral_model::XLine>(made[i], c.made[i], what);
        EXPECT_EQ(t.h.prompt(), "Command:") << what;
    }
}

// One drawing serves the whole test, so each new prompt shows as its default what the command
// before it left in OFFSETDIST.
TEST(XlineTyped, OffsetDistanceIsRemembered) {
    Typed t;
    // Reads the header afresh at each call. It goes straight through the returned pointer, which
    // is null while the drawing has no OFFSETDIST, so call it only after a distance has been
    // accepted.
    const auto offsetdist = [&] { return fx::header(t.h.session(), "OFFSETDIST")->as_f64(); };
    t.type({"xline", "o", "2.5", ""});
    EXPECT_EQ(offsetdist(), 2.5);
    t.type({"xline", "o"});
    EXPECT_EQ(t.h.prompt(), "XLINE Specify offset distance or [Through] <2.5000>:");
    t.type({"t", ""});
    // Through is remembered as a negative distance, -1. That is how the next prompt knows to offer
    // <Through> instead of a number.
    EXPECT_EQ(offsetdist(), -1.0);
    t.type({"xline", "o"});
    EXPECT_EQ(t.h.prompt(), "XLINE Specify offset distance or [Through] <Through>:");
    // Enter takes Through: the next side point is a through point.
    t.type({"", kOnLine});
    EXPECT_EQ(t.h.prompt(), "XLINE Specify through point:");
    // A remembered text is read leniently.
    (*t.h.session().doc_mut())->header.set_str("OFFSETDIST", " 3 ");
    // The first Enter closes the command still waiting for a through point; only then can "xline"
    // start a new one. The text " 3 " with its blanks is offered as 3.0000.
    t.type({"", "xline", "o"});
    EXPECT_EQ(t.h.prompt(), "XLINE Specify offset distance or [Through] <3.0000>:");
}

TEST(XlineTyped, PromptsOfEachState) {
    struct Case {
        std::vector<std::string> lines;
        std::string prompt;
        // The base point the prompt carries, none where the question has no such point. Both
        // bisector questions after the vertex keep the vertex (1, 2), not the start point (3, 3)
        // typed last.
        std::optional<Vec2> base;
    };
    const std::vector<Case> cases = {
        {{"xline"}, "XLINE Specify a point or [Hor/Ver/Ang/Bisect/Offset]:", {}},
        {{"xline", "1,1"}, "XLINE Specify through point:", Vec2{1, 1}},
        {{"xline", "h"}, "XLINE Specify through point:", {}},
        {{"xline", "a"}, "XLINE Enter angle of xline (0) or [Reference]:", {}},
        {{"xline", "a", "r"}, "XLINE Select a line object:", {}},
        {{"xline", "a", "r", kOnSlanted}, "XLINE Enter angle of xline <0>:", {}},
        {{"xline", "b"}, "XLINE Specify angle vertex point:", {}},
        {{"xline", "b", "1,2"}, "XLINE Specify angle start point:", Vec2{1, 2}},
        {{"xline", "b", "1,2", "3,3"}, "XLINE Specify angle end point:", Vec2{1, 2}},
        {{"xline", "o"}, "XLINE Specify offset distance or [Through] <1.0000>:", {}},
        {{"xline", "o", "2"}, "XLINE Select a line object:", {}},
        {{"xline", "o", "2", kOnLine}, "XLINE Specify side to offset:", {}},
        {{"xline", "o", "t", kOnLine}, "XLINE Specify through point:", {}},
        // After each parallel the next line is asked for.
        {{"xline", "o", "2", kOnLine, "1,1"}, "XLINE Select a line object:", {}},
    };
    // The scripts stop in the middle of the command, so every row needs a session of its own.
    // `current_prompt()` can be dereferenced below because a question is still open.
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt) << fx::script_of(c.lines);
        EXPECT_EQ(t.h.session().current_prompt()->base, c.base) << fx::script_of(c.lines);
    }
}

TEST(XlineTyped, RefusedInputKeepsTheQuestion) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    };
    const std::string pick = "XLINE Select a line object:";
    const std::string distance = "XLINE Specify offset distance or [Through] <1.0000>:";
    // Two refusals of a pick differ: (50, 50) hits nothing, while (20, 21) lies on the circle of
    // radius 1 about (20, 20) and so finds an object of the wrong kind. In the bisector row the
    // end equals the vertex, which leaves no direction to halve.
    const std::vector<Case> cases = {
        {{"xline", "abc"},
         "Invalid input.",
         "XLINE Specify a point or [Hor/Ver/Ang/Bisect/Offset]:"},
        {{"xline", "a", "abc"},
         "Requires a valid angle.",
         "XLINE Enter angle of xline (0) or [Reference]:"},
        {{"xline", "a", "r", kOnSlanted, "abc"},
         "Requires a valid angle.",
         "XLINE Enter angle of xline <0>:"},
        {{"xline", "o", "-1"}, "Requires a non-negative distance.", distance},
        {{"xline", "o", "abc"}, "Requires a non-negative distance.", distance},
        {{"xline", "o", "2", "50,50"}, "*Invalid selection*", pick},
        {{"xline", "o", "2", "20,21"}, "Select a line object.", pick},
        {{"xline", "a", "r", "50,50"}, "*Invalid selection*", pick},
        {{"xline", "b", "0,0", "1,0", "0,0"}, "Invalid angle.", "XLINE Specify angle end point:"},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        const std::string what = fx::script_of(c.lines);
        // The refusal must be the last thing echoed, and the prompt below it the same question
        // again.
        EXPECT_EQ(t.echoes.back(), c.message) << what;
        EXPECT_EQ(t.h.prompt(), c.prompt) << what;
        EXPECT_TRUE(t.made().empty()) << what;
        // Only an accepted distance is remembered.
        const bool distance_given = std::find(c.lines.begin(), c.lines.end(), "2") != c.lines.end();
        // In these rows "2" is typed only as an accepted distance, and "-1" and "abc" must leave
        // OFFSETDIST absent. A new row with another valid distance needs the search above widened.
        EXPECT_EQ(fx::header(t.h.session(), "OFFSETDIST") != nullptr, distance_given) << what;
    }
}

TEST(XlineTyped, PolylinePickChoosesTheNearestPiece) {
    Typed t;
    // Near the straight piece (2, -20)–(2, -15): its parallel through (4, 4).
    t.type({"xline", "o", "t", "2,-16", "4,4", ""});
    auto made = t.made();
    ASSERT_EQ(made.size(), 1u);
    // (2, -16) lies on the piece from (2, -20) up to (2, -15), so the parallel runs along (0, 1).
    // The arc comes first in the polyline but is not taken, unlike in the JSON form, which has no
    // pick point.
    expect_unbounded<zendral_model::XLine>(made[0], {{4, 4}, {0, 1}}, "straight piece");
    // Near the arc piece: no straight direction there.
    t.type({"xline", "o", "t", "1,-21"});
    // (1, -21) is the lowest point of the half circle, so the pick finds the polyline but lands on
    // its arc.
    EXPECT_EQ(t.echoes.back(), "Select a line object.");
}

TEST(XlineTyped, EnterFinishesAtEveryQuestionButTheDistance) {
    // The first list names its type in full; the element type is deduced from it, and the bare
    // lists after it follow. No script stops at the distance question, where Enter accepts the
    // default and goes on.
    for (const std::vector<std::string>& lines : {std::vector<std::string>{"xline", ""},
                                                  {"xline", "a", ""},
                                                  {"xline", "a", "r", kOnSlanted, ""},
                                                  {"xline", "b", "0,0", ""},
                                                  {"xline", "o", "2", ""}}) {
        Typed t;
        t.type(lines);
        EXPECT_EQ(t.h.prompt(), "Command:") << fx::script_of(lines);
        EXPECT_TRUE(t.made().empty()) << fx::script_of(lines);
        // Finishing by Enter is not a cancel, so the cancel message must not show up among the
        // echoes.
        EXPECT_FALSE(std::count(t.echoes.begin(), t.echoes.end(), "*Cancel*")) << fx::script_of(lines);
    }
}

TEST(XlineTyped, PreviewShowsTheLineUnderTheCursor) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<Unbounded> line;
    };
    // The cursor is at (3, 4), 5 away from the origin, hence (0.6, 0.8) in the second row. A base
    // on the cursor gives no direction and so no preview. For the bisector the unit arms (1, 0)
    // and (0.6, 0.8) add up to (1.6, 0.8), which is then scaled to length one.
    const std::vector<Case> cases = {
        {{"xline"}, std::nullopt},
        {{"xline", "0,0"}, Unbounded{{0, 0}, {0.6, 0.8}}},
        {{"xline", "3,4"}, std::nullopt},
        {{"xline", "v"}, Unbounded{{3, 4}, {0, 1}}},
        {{"xline", "b", "0,0", "5,0"}, Unbounded{{0, 0}, Vec2{1.6, 0.8}.unit()}},
        {{"xline", "o", "2", kOnLine}, Unbounded{{0, 2}, {1, 0}}},
        {{"xline", "o", "t", kOnLine}, Unbounded{{3, 4}, {1, 0}}},
        {{"xline", "a"}, std::nullopt},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        const auto preview = t.h.session().preview({3, 4});
        if (!c.line) {
            EXPECT_TRUE(preview.empty()) << fx::script_of(c.lines);
            continue;
        }
        ASSERT_EQ(preview.size(), 1u) << fx::script_of(c.lines);
        expect_unbounded<zendral_model::XLine>(preview[0], *c.line, fx::script_of(c.lines));
    }
}

// --- RAY ---

TEST(RayJson, MakesTheRayOrFails) {
    const std::string bad = "invalid parameters for `ray`: ";
    struct Case {
        json args;
        std::optional<Unbounded> ray;
        std::string error;
    };
    // The sign of the direction matters more than for an XLINE, as a ray runs one way only: (-3,
    // -3) must give (-kR, -kR). Points 1e-10 apart already count as equal, so the check is a
    // tolerance, not an exact comparison.
    const std::vector<Case> cases = {
        {{{"base", {1, 1}}, {"through", {1, 5}}}, Unbounded{{1, 1}, {0, 1}}, ""},
        {{{"base", "0,0"}, {"through", {-3, -3}}}, Unbounded{{0, 0}, {-kR, -kR}}, ""},
        {{{"base", {0, 0}}, {"through", {0, 0}}}, std::nullopt, bad + "through point equals base"},
        {{{"base", {0, 0}}, {"through", {1e-10, 0}}},
         std::nullopt,
         bad + "through point equals base"},
        {{{"through", {1, 1}}}, std::nullopt, bad + "`base` ([x, y]) is required"},
        {{{"base", {1, 1}}, {"through", "x"}},
         std::nullopt,
         bad + "`through` ([x, y]) is required"},
    };
    for (const Case& c : cases) {
        Harness h;
        const auto before = h.session().docs[0].drawing;
        auto r = h.session().execute("ray", c.args);
        if (!c.ray) {
            ASSERT_FALSE(r.ok()) << c.args.dump();
            EXPECT_EQ(r.error().text(), c.error) << c.args.dump();
            EXPECT_EQ(h.session().docs[0].drawing, before) << c.args.dump();
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error().text();
        expect_unbounded<zendral_model::Ray>(fx::added(h.session(), *r), *c.ray, c.args.dump());
    }
}

TEST(RayTyped, OneStartServesEveryRay) {
    Harness h;
    h.echoed();
    EXPECT_TRUE(h.type("ray").ok());
    EXPECT_EQ(h.prompt(), "RAY Specify start point:");
    EXPECT_TRUE(h.session().preview({3, 4}).empty());
    EXPECT_TRUE(h.type("1,1").ok());
    EXPECT_EQ(h.prompt(), "RAY Specify through point:");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(h.session().current_prompt()->base, (Vec2{1, 1}));
    // From the start (1, 1) to the cursor (4, 5) is (3, 4), of length 5, so the direction is (0.6,
    // 0.8).
    const auto preview = h.session().preview({4, 5});
    ASSERT_EQ(preview.size(), 1u);
    expect_unbounded<zendral_model::Ray>(preview[0], {{1, 1}, {0.6, 0.8}}, "preview");
    // A point on the start makes nothing; typed text is no point.
    for (const char* line : {"4,1", "1,1", "abc", "1,3", "0,0"})
        EXPECT_TRUE(h.type(line).ok()) << line;
    EXPECT_EQ(h.prompt(), "RAY Specify through point:");
    EXPECT_TRUE(h.enter().ok());
    EXPECT_EQ(h.prompt(), "Command:");
    const auto model = fx::model(h.session());
    // Five inputs, three rays: "1,1" equals the start and "abc" is no point. Both were still
    // answered with ok(), since a refusal inside the dialogue is not an error of the call.
    ASSERT_EQ(model.size(), 3u);
    expect_unbounded<zendral_model::Ray>(model[0], {{1, 1}, {1, 0}}, "first");
    expect_unbounded<zendral_model::Ray>(model[1], {{1, 1}, {0, 1}}, "second");
    expect_unbounded<zendral_model::Ray>(model[2], {{1, 1}, {-kR, -kR}}, "third");
    // One undo step takes all three back.
    auto undone = h.session().undo();
    ASSERT_TRUE(undone.ok());
    // `undo` returns the label of the step it took back, one label for the three rays.
    EXPECT_EQ(*undone, std::optional<std::string>("Ray"));
    EXPECT_TRUE(fx::model(h.session()).empty());
}

TEST(RayTyped, EnterAtTheStartEndsWithNothing) {
    Harness h;
    h.echoed();
    EXPECT_TRUE(h.type("ray").ok());
    EXPECT_TRUE(h.enter().ok());
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_TRUE(fx::model(h.session()).empty());
    const auto echoes = h.echoed();
    EXPECT_EQ(std::count(echoes.begin(), echoes.end(), "*Cancel*"), 0);
}

} // namespace xline_test
