// WIPEOUT: masks from corners or from a closed polyline, the frames mode, and
// the typed command with its polyline and frames questions.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

// A named namespace around the anonymous one keeps these helpers apart from
// those of the other tests compiled in the same batch.
namespace wipeout_test {
namespace {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
namespace fx = zendral_engine::draw_fixture;

// Builds a source polyline with non-zero values beside the corner points and a non-zero elevation,
// so the tests show that a wipeout's boundary takes nothing but the corners. Without points it
// yields a polyline with no vertices.
EntityKind polyline(const std::vector<Vec2>& points, bool closed, double bulge = 0.0) {
    zendral_model::LwPolyline pl;
    for (const Vec2 p : points) pl.vertices.push_back({p, 0.0, 0.25, 0.5});
    // The bulge goes on the second vertex, or on the first if there is just one. In the square it
    // bends the side from (4,0) to (4,4) and leaves the other three straight, which the picking
    // tests rely on.
    if (!pl.vertices.empty()) pl.vertices[1 % pl.vertices.size()].bulge = bulge;
    pl.closed = closed;
    pl.elevation = 3.0;
    return EntityKind{std::move(pl)};
}

// The missing side when this is left open runs from (0,4) to (0,0), so the pick at (2,0) hits the
// lower side whether it is closed or not.
const std::vector<Vec2> kSquare = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};

// Gives no value for an entity of another kind, which keeps "not a wipeout" apart from a wipeout
// with an empty boundary.
std::optional<std::vector<Vec2>> boundary_of(const zendral_model::Entity& e) {
    if (const auto* w = e.kind.get<zendral_model::Wipeout>()) return w->boundary;
    return std::nullopt;
}

TEST(WipeoutJson, FromPoints) {
    const std::string bad = "invalid parameters for `wipeout`: ";
    struct Case {
        json args;
        std::optional<std::vector<Vec2>> boundary; // none: fails with `error`
        std::string error;
    };
    std::vector<json> too_many;
    // The y value alternates between 0 and 1, so these points do enclose an area. It must be their
    // number that gets them refused, although the message is the one for flat input.
    for (int i = 0; i < 20001; ++i) too_many.push_back({i, i % 2});
    // A point may be an [x, y] pair, a text such as "2,2" or an object with x and y, and one list
    // may mix them. Three points on a line, two points and too many points share one error, while
    // a list with an unreadable element is treated as if `points` were not given.
    const std::vector<Case> cases = {
        {{{"points", {{0, 0}, {1, 0}, {1, 1}}}}, std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}}, ""},
        // Kept as given: clockwise, and without dropping repeats.
        {{{"points", {{0, 0}, {0, 2}, "2,2", {{"x", 2}, {"y", 0}}}}},
         std::vector<Vec2>{{0, 0}, {0, 2}, {2, 2}, {2, 0}},
         ""},
        {{{"points", {{0, 0}, {1, 0}, {2, 0}}}},
         std::nullopt,
         bad + "need 3+ points enclosing an area"},
        {{{"points", {{0, 0}, {1, 0}}}}, std::nullopt, bad + "need 3+ points enclosing an area"},
        {{{"points", too_many}}, std::nullopt, bad + "need 3+ points enclosing an area"},
        // An element that is no point leaves no usable key.
        {{{"points", {{0, 0}, {1, 0}, "x"}}},
         std::nullopt,
         bad + "`points` (3 or more) or `handle` is required"},
        {json::object(), std::nullopt, bad + "`points` (3 or more) or `handle` is required"},
        {json::array(), std::nullopt, bad + "`points` (3 or more) or `handle` is required"},
        // A frames value that is not text is passed over.
        {{{"frames", 1}}, std::nullopt, bad + "`points` (3 or more) or `handle` is required"},
        {{{"frames", 1}, {"points", {{0, 0}, {1, 0}, {1, 1}}}},
         std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}},
         ""},
    };
    for (const Case& c : cases) {
        Harness h;
        // Compared with the drawing after a refusal, which must not have changed it in any way.
        const auto before = h.session().docs[0].drawing;
        auto r = h.session().execute("wipeout", c.args);
        // Cut short because the row with 20001 points would otherwise flood the failure message.
        const std::string what = c.args.dump().substr(0, 80);
        if (!c.boundary) {
            ASSERT_FALSE(r.ok()) << what;
            EXPECT_EQ(r.error().text(), c.error) << what;
            EXPECT_EQ(h.session().docs[0].drawing, before) << what;
            continue;
        }
        ASSERT_TRUE(r.ok()) << what << ": " << r.error().text();
        const zendral_model::Entity e = fx::added(h.session(), *r);
        EXPECT_EQ(boundary_of(e), c.boundary) << what;
        EXPECT_EQ(e.common.layer, "0") << what;
        // Making a wipeout must not create the frames setting as a side effect.
        EXPECT_EQ(fx::header(h.session(), "WIPEOUTFRAME"), nullptr) << what;
    }
}

TEST(WipeoutJson, FramesMode) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> mode; // none: refused
    };
    // The text is trimmed and matched without regard to case, but as a whole: "d", "Display" and
    // the full phrase give 2, while the partial "display but" is refused. An empty text is an
    // error here, although Enter in the typed command means ON.
    const std::vector<Case> cases = {
        {"0", 0},
        {"OFF", 0},
        {"1", 1},
        {" on ", 1},
        {"2", 2},
        {"d", 2},
        {"Display", 2},
        {"  Display But NOT plot\t", 2},
        {"yes", std::nullopt},
        {"", std::nullopt},
        {"display but", std::nullopt},
    };
    for (const Case& c : cases) {
        Harness h;
        const auto before = h.session().docs[0].drawing;
        // The empty `points` list would fail by itself, so these rows show that a `frames` text is
        // handled first and decides the outcome alone.
        auto r = h.session().execute("wipeout", {{"frames", c.text}, {"points", json::array()}});
        if (!c.mode) {
            ASSERT_FALSE(r.ok()) << c.text;
            EXPECT_EQ(r.error().text(), "Frames mode must be ON, OFF or Display.") << c.text;
            EXPECT_EQ(h.session().docs[0].drawing, before) << c.text;
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().text();
        // In this mode the result holds the new header value and nothing else, as no entity is
        // made.
        EXPECT_EQ(r->get(), (json{{"WIPEOUTFRAME", *c.mode}})) << c.text;
        const HVal* stored = fx::header(h.session(), "WIPEOUTFRAME");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(*stored, HVal(HVal::Int{*c.mode})) << c.text;
        EXPECT_TRUE(fx::model(h.session()).empty());
    }
}

TEST(WipeoutJson, FromAPolyline) {
    const std::string bad = "invalid parameters for `wipeout`: ";
    struct Case {
        std::string what;
        EntityKind source;
        bool erase;
        std::string error; // empty: the wipeout is made
    };
    // Several refused rows ask for the source to be erased. The comparison with the drawing before
    // the call then shows that a refusal leaves the polyline in place.
    const std::vector<Case> cases = {
        {"kept", polyline(kSquare, true), false, ""},
        {"erased", polyline(kSquare, true), true, ""},
        {"open", polyline(kSquare, false), false,
         "The polyline must be closed with at least three vertices."},
        {"two vertices", polyline({{0, 0}, {4, 0}}, true), false,
         "The polyline must be closed with at least three vertices."},
        {"an arc piece", polyline(kSquare, true, 0.3), true,
         "Polylines with arc segments cannot be used for wipeouts."},
        // Refused as the same corners given as points are.
        {"no area", polyline({{0, 0}, {1, 0}, {2, 0}}, true), true,
         bad + "need 3+ points enclosing an area"},
        {"a line", fx::line(0, 0, 4, 4), true, "Select a closed polyline."},
    };
    for (const Case& c : cases) {
        Harness h;
        // Layer and colour differ from the current ones, so a wipeout that copied its source's
        // properties would be noticed.
        zendral_model::Common red;
        red.layer = "Walls";
        red.color = zendral_color::Color::Index{1};
        const Handle source =
            *(*h.session().doc_mut())->add(zendral_model::Space::model(), red, c.source);
        // Taken after the source is added, so that the source belongs to the state a refusal must
        // preserve.
        const auto before = h.session().docs[0].drawing;
        // The handle as a hexadecimal text or as a number.
        for (const json& handle : {json(source.hex()), json(source.value)}) {
            // Both forms of the handle run against the same drawing, which is why a successful
            // pass must be undone before the next one.
            auto r = h.session().execute("wipeout", {{"handle", handle}, {"erase", c.erase}});
            if (!c.error.empty()) {
                ASSERT_FALSE(r.ok()) << c.what;
                EXPECT_EQ(r.error().text(), c.error) << c.what;
                EXPECT_EQ(h.session().docs[0].drawing, before) << c.what;
                continue;
            }
            ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
            const zendral_model::Entity e = fx::added(h.session(), *r);
            EXPECT_EQ(boundary_of(e), kSquare) << c.what;
            // The wipeout takes the current properties, not the polyline's.
            EXPECT_EQ(e.common.layer, "0") << c.what;
            EXPECT_EQ(e.common.color, zendral_color::Color(zendral_color::Color::ByLayer{}))
                << c.what;
            // Looked up by the source's own handle: the polyline must be gone exactly when `erase`
            // was true.
            const bool still_there = h.drawing().entity(source) != nullptr;
            EXPECT_EQ(still_there, !c.erase) << c.what;
            // A single undo takes back the wipeout and the erasure together. If they were two
            // steps, the second pass of the "erased" row would not find its polyline.
            ASSERT_TRUE(h.session().undo().ok());
        }
    }
}

// A `handle` that cannot be read as one is ignored in favour of `points`, but a readable one takes
// precedence even if it leads nowhere.
TEST(WipeoutJson, HandleOfOtherFormsIsPassedOver) {
    Harness h;
    const Handle source = fx::add(h.session(), polyline(kSquare, true));
    const json triangle = {{0, 0}, {1, 0}, {1, 1}};
    // Not hexadecimal or negative: the points are used instead.
    for (const json& handle : {json("xyz"), json(-1), json(2.5)}) {
        auto r = h.session().execute("wipeout", {{"handle", handle}, {"points", triangle}});
        ASSERT_TRUE(r.ok()) << handle.dump();
        EXPECT_EQ(boundary_of(fx::added(h.session(), *r)),
                  (std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}}));
    }
    // "FFFF" is valid hexadecimal but names no object here. The call must fail and not fall back
    // to the points, which would hide a stale handle.
    auto missing = h.session().execute("wipeout", {{"handle", "FFFF"}, {"points", triangle}});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "no such object");
    EXPECT_NE(h.drawing().entity(source), nullptr);
}

// --- The typed command ---

struct Typed : fx::Script {
    Typed() { h.echoed(); }
    // Skips other kinds of entity, so the polyline used as a source does not count.
    std::vector<std::vector<Vec2>> wipeouts() const {
        std::vector<std::vector<Vec2>> out;
        for (const auto& e : fx::model(h.session()))
            if (auto b = boundary_of(e)) out.push_back(*b);
        return out;
    }
};

TEST(WipeoutTyped, Prompts) {
    struct Case {
        std::vector<std::string> lines;
        std::string prompt;
        std::optional<Vec2> base;
    };
    // Enter at the first question means the default, Polyline, and leads to the same prompt as
    // "p". Undo is offered once there are two points. The base is the last point given, and it is
    // absent while an object or a keyword is asked for.
    const std::vector<Case> cases = {
        {{"wipeout"}, "WIPEOUT Specify first point or [Frames/Polyline] <Polyline>:", {}},
        {{"wipeout", "1,1"}, "WIPEOUT Specify next point:", Vec2{1, 1}},
        {{"wipeout", "1,1", "5,1"}, "WIPEOUT Specify next point or [Undo]:", Vec2{5, 1}},
        {{"wipeout", "p"}, "WIPEOUT Select a closed polyline:", {}},
        {{"wipeout", ""}, "WIPEOUT Select a closed polyline:", {}},
        {{"wipeout", "p", "2,0"}, "WIPEOUT Erase polyline? [Yes/No] <No>:", {}},
        {{"wipeout", "f"}, "WIPEOUT Enter mode or [ON/OFF/Display but not plot] <ON>:", {}},
    };
    for (const Case& c : cases) {
        Typed t;
        // The row that picks at "2,0" needs something to hit; without the square it could not
        // reach the erase question.
        fx::add(t.h.session(), polyline(kSquare, true));
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt);
        EXPECT_EQ(t.h.session().current_prompt()->base, c.base) << c.prompt;
    }
}

TEST(WipeoutTyped, FromPoints) {
    Typed t;
    // "u" takes back "9,9" alone, so drawing goes on from (3,0) and the boundary keeps four
    // corners.
    t.type({"wipeout", "0,0", "3,0", "9,9", "u", "3,3", "0,3", ""});
    EXPECT_EQ(t.wipeouts(), (std::vector<std::vector<Vec2>>{{{0, 0}, {3, 0}, {3, 3}, {0, 3}}}));
    EXPECT_EQ(t.h.prompt(), "Command:");
    auto undone = t.h.session().undo();
    ASSERT_TRUE(undone.ok());
    // The whole command is one undo step, labelled "Wipeout", however many points were typed.
    EXPECT_EQ(*undone, std::optional<std::string>("Wipeout"));
    EXPECT_TRUE(t.wipeouts().empty());
}

TEST(WipeoutTyped, TooFewOrFlatPointsAreRefusedAndKept) {
    const std::string refused = "A wipeout needs three or more points enclosing an area.";
    // The scripts finish with one point, with three points on a line, and with two points left
    // after an undo.
    for (const std::vector<std::string>& lines : {std::vector<std::string>{"wipeout", "0,0", ""},
                                                  {"wipeout", "0,0", "1,0", "2,0", ""},
                                                  // Undo after three points leaves two.
                                                  {"wipeout", "0,0", "1,0", "1,1", "u", ""}}) {
        Typed t;
        t.type(lines);
        EXPECT_TRUE(t.echoed(refused)) << lines.size();
        EXPECT_TRUE(t.wipeouts().empty());
        // The refused Enter leaves the command running, so the user can add to the points or
        // change them.
        EXPECT_NE(t.h.prompt(), "Command:");
    }
    // The points stay: one more makes an area.
    Typed t;
    // The first empty line is refused with two points held. "1,1" then joins them as the third,
    // and the second empty line succeeds.
    t.type({"wipeout", "0,0", "1,0", "", "1,1", ""});
    EXPECT_EQ(t.wipeouts(), (std::vector<std::vector<Vec2>>{{{0, 0}, {1, 0}, {1, 1}}}));
}

TEST(WipeoutTyped, FromAPolyline) {
    struct Case {
        std::vector<std::string> answers; // after picking the square's edge
        bool erased;
    };
    for (const Case& c :
         {Case{{"y"}, true}, Case{{"Yes"}, true}, Case{{""}, false}, Case{{"n"}, false}}) {
        Typed t;
        const Handle square = fx::add(t.h.session(), polyline(kSquare, true));
        // The empty answer takes the default Polyline, and "2,0" picks the middle of the square's
        // lower side.
        std::vector<std::string> lines = {"wipeout", "", "2,0"};
        lines.insert(lines.end(), c.answers.begin(), c.answers.end());
        t.type(lines);
        // The boundary is the same whether the source is kept or erased, so it must be read before
        // the polyline goes.
        EXPECT_EQ(t.wipeouts(), std::vector<std::vector<Vec2>>{kSquare}) << c.answers[0];
        EXPECT_EQ(t.h.drawing().entity(square) == nullptr, c.erased) << c.answers[0];
        EXPECT_EQ(t.h.prompt(), "Command:");
    }
}

TEST(WipeoutTyped, RefusedPicksAndPolylines) {
    struct Case {
        EntityKind fixture;
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    };
    const std::string select = "WIPEOUT Select a closed polyline:";
    const std::string erase = "WIPEOUT Erase polyline? [Yes/No] <No>:";
    // The pick itself checks that it hit a closed polyline, and a failure asks for another pick.
    // Arcs and missing area are found after the erase question, which then stays open. "0,2" lies
    // on a straight side of the bulged square, so the pick succeeds and the arc is what causes the
    // refusal.
    const std::vector<Case> cases = {
        {polyline(kSquare, true), {"wipeout", "p", "50,50"}, "*Invalid selection*", select},
        {polyline(kSquare, false), {"wipeout", "p", "2,0"}, "Select a closed polyline.", select},
        {fx::line(0, 0, 4, 0), {"wipeout", "p", "2,0"}, "Select a closed polyline.", select},
        // Found wanting only once the erase question is answered.
        {polyline(kSquare, true, 0.5),
         {"wipeout", "p", "0,2", "y"},
         "Polylines with arc segments cannot be used for wipeouts.",
         erase},
        {polyline({{0, 0}, {2, 0}, {4, 0}}, true),
         {"wipeout", "p", "1,0", "y"},
         "A wipeout needs three or more points enclosing an area.",
         erase},
    };
    for (const Case& c : cases) {
        Typed t;
        fx::add(t.h.session(), c.fixture);
        t.type(c.lines);
        EXPECT_TRUE(t.echoed(c.message)) << c.message;
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.message;
        EXPECT_TRUE(t.wipeouts().empty()) << c.message;
        // The fixture must survive even where the erase question was answered "y": nothing may be
        // erased until the wipeout can be made.
        EXPECT_EQ(fx::model(t.h.session()).size(), 1u) << c.message;
    }
    // Enter while selecting cancels.
    Typed t;
    // Enter has no default here, unlike at the first question, where it leads to this one.
    t.type({"wipeout", "p", ""});
    EXPECT_TRUE(t.echoed("*Cancel*"));
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(WipeoutTyped, FramesMode) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<std::int64_t> mode;
    };
    // The full phrase with its blanks is one answer. Enter takes the default shown in the prompt,
    // ON, which is stored as 1.
    const std::vector<Case> cases = {
        {{"wipeout", "f", "Display but not plot"}, 2},
        {{"wipeout", "f", "d"}, 2},
        {{"wipeout", "f", "D"}, 2},
        {{"wipeout", "f", ""}, 1},
        {{"wipeout", "f", "off"}, 0},
        {{"wipeout", "f", "ON"}, 1},
        {{"wipeout", "f", "x"}, std::nullopt},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        const HVal* stored = fx::header(t.h.session(), "WIPEOUTFRAME");
        // A refused mode must leave the question open and the header without the setting; the
        // other rows end the command.
        if (!c.mode) {
            EXPECT_TRUE(t.echoed("Frames mode must be ON, OFF or Display."));
            EXPECT_EQ(t.h.prompt(), "WIPEOUT Enter mode or [ON/OFF/Display but not plot] <ON>:");
            EXPECT_EQ(stored, nullptr);
            continue;
        }
        ASSERT_NE(stored, nullptr) << c.lines.back();
        EXPECT_EQ(*stored, HVal(HVal::Int{*c.mode})) << c.lines.back();
        EXPECT_EQ(t.h.prompt(), "Command:");
    }
}

TEST(WipeoutTyped, PreviewClosesThroughTheCursor) {
    Typed t;
    // With no command running there is nothing to preview.
    EXPECT_TRUE(t.h.session().preview({5, 5}).empty());
    t.type({"wipeout", "0,0", "4,0"});
    // The two points typed so far plus the cursor make a closed outline of three vertices, with
    // the cursor as the last one. It is drawn as a polyline, not as a wipeout.
    const auto preview = t.h.session().preview({4, 4});
    ASSERT_EQ(preview.size(), 1u);
    const auto* pl = preview[0].kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(pl, nullptr);
    EXPECT_TRUE(pl->closed);
    ASSERT_EQ(pl->vertices.size(), 3u);
    // The entire vertex is compared, so the one at the cursor must be a plain corner like those
    // PolyVertex::make gives.
    EXPECT_EQ(pl->vertices[2], PolyVertex::make({4, 4}));
    Typed polyline_step;
    // While a polyline is being selected no points are held, so the cursor has no outline to
    // complete.
    polyline_step.type({"wipeout", "p"});
    EXPECT_TRUE(polyline_step.h.session().preview({4, 4}).empty());
}

} // namespace
} // namespace wipeout_test
