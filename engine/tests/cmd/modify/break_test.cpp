// BREAK and BREAKATPOINT: the pieces each kind leaves, the refusals that
// leave the drawing as it was, where the pieces go, and the typed BREAK.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "../../entity_kinds.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "cmd/modify/break.hpp"
#include "zendral_model/entity_json.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_engine::EngineResult;
using zendral_engine::JsonValue;
using zendral_geom::PolyVertex;
using zendral_model::Arc;
using zendral_model::Circle;
using zendral_model::Line;
using zendral_model::LwPolyline;
using zendral_model::Vec3;

// Checks BREAK along two routes. The JSON tests run commands on a Sheet, or on a Broken that
// already holds one object, and read the pieces from the handles in the result; the typed tests
// send lines to a Script and read the model space and the prompt. Both compare shapes with
// kinds_near, so computed points and angles need not match to the last bit. Angles are in radians,
// and arcs run counter-clockwise from their first angle to their second.
constexpr double kQuarter = 1.5707963267948966;
// One degree in radians, so 45 * kDeg is about 0.785.
constexpr double kDeg = 0.017453292519943295;

using zendral_engine::test::line;
using zendral_engine::test::arc;
// An open polyline with the other fields at their defaults, the form expected of the pieces of a
// polyline.
EntityKind pline(std::vector<PolyVertex> vertices) {
    LwPolyline pl;
    pl.vertices = std::move(vertices);
    return EntityKind{std::move(pl)};
}

// Keeps the order of the result, on which the comparisons by index depend. A text that is no hex
// handle must not occur, since the parse result is dereferenced unchecked.
std::vector<Handle> handles_of(const JsonValue& result) {
    std::vector<Handle> out;
    for (const json& h : result.get().at("handles"))
        out.push_back(*Handle::parse_hex(h.get<std::string>()));
    return out;
}

// One object on layer "Parts" in red, ready to break.
struct Broken : Sheet {
    Handle target;
    // The layer and the colour are the ones pieces() looks for, so a change here needs the same
    // change there.
    explicit Broken(EntityKind kind, const Space& space = Space::model()) {
        target = add(std::move(kind), space, "Parts", zendral_model::Color::Index{1});
    }
    // The kinds of the new pieces, in result order, after checking that each
    // carries the object's properties and the object is gone.
    std::vector<EntityKind> pieces(const JsonValue& result) {
        std::vector<EntityKind> out;
        // Holds also where the whole line comes back: the line is then a new entity and the old
        // handle finds nothing.
        EXPECT_EQ(get(target), nullptr);
        for (Handle h : handles_of(result)) {
            const zendral_model::Entity* e = get(h);
            // A missing piece is reported and passed over, so the remaining ones are still checked
            // and the caller sees a list that is too short.
            if (!e) {
                ADD_FAILURE() << "no piece " << h.hex();
                continue;
            }
            EXPECT_EQ(e->common.layer, "Parts");
            EXPECT_EQ(e->common.color, zendral_model::Color(zendral_model::Color::Index{1}));
            out.push_back(e->kind);
        }
        return out;
    }
};

TEST(BreakJson, PiecesOfEachKind) {
    // An open polyline: a straight run, a half circle bulging to the right
    // (centre (10, 5)), and a straight run back, with widths that the pieces
    // do not keep.
    LwPolyline wide;
    wide.vertices = {
        {{0, 0}, 0, 1, 1}, {{10, 0}, 1, 1, 2}, {{10, 10}, 0, 2, 2}, {{0, 10}, 0, 0, 0}};
    // Set so that the source differs from the plain polylines expected below, which leave these
    // fields at their defaults.
    wide.const_width = 0.5;
    wide.elevation = 2;
    wide.plinegen = true;
    // A bulge is the tangent of a quarter of the arc's angle: 1 for the half circle, tan(22.5
    // degrees), about 0.4142, for a quarter. Cut at its middle (15,5), the half circle gives two
    // arcs of this bulge.
    const double eighth = std::tan(kQuarter / 4); // bulge of a quarter turn

    struct Case {
        const char* name;
        EntityKind object;
        json args;
        std::vector<EntityKind> pieces;
    };
    // Break points are first brought onto the object: (5,3) counts as (5,0) on the line, and
    // (16,5) as (15,5) on the half circle of radius 5 about (10,5). On the arc from 0 to 90
    // degrees, 350 degrees counts as the end at 90 although 0 is nearer, so 45 to 90 goes and 0 to
    // 45 stays. On the circle, p1 at 0 and p2 at 90 degrees remove that quarter and leave the arc
    // from 90 round to 0; swapped, they leave just the quarter.
    const Case cases[] = {
        {"line split at a point off it",
         line({0, 0}, {10, 0}),
         {{"p1", {5, 3}}},
         {line({0, 0}, {5, 0}), line({5, 0}, {10, 0})}},
        {"line: the points in either order",
         line({0, 0}, {10, 0}),
         {{"p1", {6, 0}}, {"p2", {3, 0}}},
         {line({0, 0}, {3, 0}), line({6, 0}, {10, 0})}},
        {"line: p2 not a point splits at p1",
         line({0, 0}, {10, 0}),
         {{"p1", {4, 0}}, {"p2", "beside"}},
         {line({0, 0}, {4, 0}), line({4, 0}, {10, 0})}},
        {"line at its start: the whole line again",
         line({0, 0}, {10, 0}),
         {{"p1", {0, 0}}},
         {line({0, 0}, {10, 0})}},
        {"line beyond its end: the whole line again",
         line({0, 0}, {10, 0}),
         {{"p1", {15, 2}}},
         {line({0, 0}, {10, 0})}},
        {"line: points beyond both ends take it all",
         line({0, 0}, {10, 0}),
         {{"p1", {-1, 0}}, {"p2", {11, 0}}},
         {}},
        {"raised line: pieces lie at z = 0",
         EntityKind{Line{{0, 0, 5}, {10, 0, 5}}},
         {{"p1", {2, 0}}, {"p2", {8, 0}}},
         {line({0, 0}, {2, 0}), line({8, 0}, {10, 0})}},
        {"arc: a point outside its angles counts as its end",
         arc({0, 0}, 10, 0, kQuarter),
         {{"p1", {10 * std::cos(45 * kDeg), 10 * std::sin(45 * kDeg)}},
          {"p2", {10 * std::cos(350 * kDeg), 10 * std::sin(350 * kDeg)}}},
         {arc({0, 0}, 10, 0, 45 * kDeg)}},
        {"arc across angle 0, negative radius",
         arc({0, 0}, -10, 300 * kDeg, 60 * kDeg),
         {{"p1", {10, 0}}},
         {arc({0, 0}, 10, 300 * kDeg, 0), arc({0, 0}, 10, 0, 60 * kDeg)}},
        {"arc: both ends", arc({0, 0}, 10, 0, kQuarter), {{"p1", {10, 0}}, {"p2", {0, 10}}}, {}},
        {"circle: the counter-clockwise run from p1 to p2 goes",
         EntityKind{Circle{{0, 0, 0}, 5}},
         {{"p1", {5, 0}}, {"p2", {0, 5}}},
         {arc({0, 0}, 5, kQuarter, 0)}},
        {"circle: the points swapped keep that quarter",
         EntityKind{Circle{{0, 0, 0}, 5}},
         {{"p1", {0, 5}}, {"p2", {5, 0}}},
         {arc({0, 0}, 5, 0, kQuarter)}},
        {"polyline from a straight run into an arc",
         EntityKind{wide},
         {{"p1", {5, -1}}, {"p2", {16, 5}}},
         {pline({{{0, 0}, 0, 0, 0}, {{5, 0}, 0, 0, 0}}),
          pline({{{15, 5}, eighth, 0, 0}, {{10, 10}, 0, 0, 0}, {{0, 10}, 0, 0, 0}})}},
        {"polyline split on its arc",
         EntityKind{wide},
         {{"p1", {15, 5}}},
         {pline({{{0, 0}, 0, 0, 0}, {{10, 0}, eighth, 0, 0}, {{15, 5}, 0, 0, 0}}),
          pline({{{15, 5}, eighth, 0, 0}, {{10, 10}, 0, 0, 0}, {{0, 10}, 0, 0, 0}})}},
        {"polyline: beyond both ends", EntityKind{wide}, {{"p1", {-3, 0}}, {"p2", {-3, 10}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Broken t(c.object);
        json args = c.args;
        // Added here because the handle is not known until the object is in the drawing.
        args["handle"] = t.target.hex();
        auto r = t.s.execute("break", args);
        ASSERT_TRUE(r.ok()) << error_text(r);
        const std::vector<EntityKind> got = t.pieces(*r);
        ASSERT_EQ(got.size(), c.pieces.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(kinds_near(got[i], c.pieces[i])) << i;
        // Beyond the shapes, the count shows that nothing else was left or added; where no piece
        // is expected the space must be empty.
        EXPECT_EQ(t.count(), c.pieces.size());
    }
}

TEST(BreakJson, BreakAtPointSplitsInTwoAndTakesTheSelection) {
    Broken t(line({0, 0}, {10, 0}));
    // The command below is given no handle, so the selected object is its target. Its point comes
    // as the text "4,0" in place of a pair of numbers.
    t.s.set_selection({t.target});
    auto r = t.s.execute("breakatpoint", {{"at", "4,0"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    const std::vector<EntityKind> got = t.pieces(*r);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(kinds_near(got[0], line({0, 0}, {4, 0})));
    EXPECT_TRUE(kinds_near(got[1], line({4, 0}, {10, 0})));
    // Handles are upper-case hexadecimal, the next ones of the drawing.
    const std::vector<Handle> made = handles_of(*r);
    EXPECT_EQ(made[1].value, made[0].value + 1);
    // The result carries the same text that hex() gives, so callers can compare handles as
    // strings.
    EXPECT_EQ(r->get()["handles"][0], made[0].hex());
}

TEST(BreakJson, RefusalsLeaveTheDrawingAsItWas) {
    LwPolyline closed;
    closed.vertices = {PolyVertex::make({0, 0}), PolyVertex::make({10, 0}),
                       PolyVertex::make({10, 10})};
    closed.closed = true;
    zendral_geom::Spline spline = zendral_geom::Spline::from_line(1, {0, 0}, {10, 0});

    struct Case {
        const char* name;
        const char* command;
        std::optional<EntityKind> object; // none: no object at all
        json args;                        // "handle" added when there is an object
        const char* error;
    };
    // Both circle cases fail for one reason: (5,0) and (7,0) lie in the same direction from the
    // centre, so the run between them is empty and what remains would be a full turn. The cases
    // without an object run on an empty sheet with nothing selected; one of them brings the handle
    // FFFF itself to reach "no such object".
    const Case cases[] = {
        {"circle at one point",
         "breakatpoint",
         EntityKind{Circle{{0, 0, 0}, 5}},
         {{"at", {5, 0}}},
         "Arc cannot be full 360 degrees."},
        {"circle at two points in one direction",
         "break",
         EntityKind{Circle{{0, 0, 0}, 5}},
         {{"p1", {5, 0}}, {"p2", {7, 0}}},
         "Arc cannot be full 360 degrees."},
        {"closed polyline",
         "break",
         EntityKind{closed},
         {{"p1", {5, 0}}},
         "Cannot break that object."},
        {"ellipse",
         "break",
         EntityKind{zendral_model::Ellipse{{0, 0, 0}, {5, 0, 0}, 0.5, 0, 6.283185307179586}},
         {{"p1", {5, 0}}, {"p2", {0, 2.5}}},
         "Cannot break that object."},
        {"spline",
         "breakatpoint",
         EntityKind{zendral_model::Boxed<zendral_geom::Spline>(spline)},
         {{"at", {5, 0}}},
         "Cannot break that object."},
        {"no target",
         "break",
         std::nullopt,
         {{"p1", {5, 0}}},
         "invalid parameters for `break`: `handle` is required"},
        {"no target at a point",
         "breakatpoint",
         std::nullopt,
         {{"at", {5, 0}}},
         "invalid parameters for `breakatpoint`: `handle` is required"},
        {"no such object",
         "break",
         std::nullopt,
         {{"handle", "FFFF"}, {"p1", {5, 0}}},
         "no such object"},
        {"p1 missing",
         "break",
         line({0, 0}, {10, 0}),
         {{"p2", {5, 0}}},
         "invalid parameters for `break`: `p1` ([x, y]) is required"},
        {"at not a point",
         "breakatpoint",
         line({0, 0}, {10, 0}),
         {{"at", {5}}},
         "invalid parameters for `breakatpoint`: `at` ([x, y]) is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet t;
        json args = c.args;
        if (c.object) args["handle"] = t.add(*c.object).hex();
        // Taken after the object is added and before the command runs, so the comparison below
        // covers just what the refused command did.
        const auto before = t.s.docs[t.s.current].drawing;
        auto r = t.s.execute(c.command, args);
        EXPECT_EQ(error_text(r), c.error);
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
}

TEST(BreakJson, LockedLayerAndNoDrawing) {
    Sheet t;
    const Handle h = t.add(line_kind({0, 0}, {10, 0}), Space::model(), "Fixed");
    // The layer is locked after the line is on it, so the refusal comes from the break and not
    // from the adding.
    t.lock("Fixed");
    const auto before = t.s.docs[t.s.current].drawing;
    // Called directly with a handle and two points, past the reading of JSON arguments that the
    // other tests go through.
    auto r = zendral_engine::cmd::modify::break_entity(t.s, h, {2, 0}, {3, 0});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "The object is on a locked layer.");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);

    // A session without a document is refused with its own message; the handle, which came from
    // the other sheet, does not matter here.
    zendral_engine::Session none = zendral_engine::Session::empty();
    auto r2 = zendral_engine::cmd::modify::break_entity(none, h, {2, 0}, {3, 0});
    ASSERT_FALSE(r2.ok());
    EXPECT_EQ(r2.error().text(), "no active document");
}

TEST(BreakJson, OneBreakIsOneUndoStep) {
    Broken t(line({0, 0}, {10, 0}));
    ASSERT_TRUE(
        t.s.execute("break", {{"handle", t.target.hex()}, {"p1", {3, 0}}, {"p2", {6, 0}}}).ok());
    // Undo gives back the label of the step it took. The break removed one line and made two, and
    // a single undo must reverse both: the old handle is found again and one entity is left.
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Break"));
    ASSERT_NE(t.get(t.target), nullptr);
    EXPECT_EQ(t.count(), 1u);
}

// The typed BREAK over the line (0,0)-(10,0).
struct TypedBreak : zendral_engine::draw_fixture::Script {
    Handle target;
    TypedBreak() {
        // Added before any typing, so the line is there for the first pick to hit. The result is
        // dereferenced unchecked, as adding to a new drawing is expected to work.
        target = *h.session().add_entity(line_kind({0, 0}, {10, 0}));
        collect();
    }
    // The kinds of whatever the model space holds, in its order, not just lines.
    std::vector<EntityKind> lines() const {
        std::vector<EntityKind> out;
        for (const auto& e : zendral_engine::draw_fixture::model(h.session()))
            out.push_back(e.kind);
        return out;
    }
};

TEST(BreakTyped, PickPointIsTheFirstBreakPointUnlessFirstPointIsChosen) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<EntityKind> left;
    };
    // In the first case 3,0 both picks the line and is the first break point, so 3 to 6 goes. In
    // the second, f drops that point for 1,0, and 1 to 8 goes. The same point twice splits without
    // a gap, and 12,0 beyond the end takes the rest of the line from 3.
    const Case cases[] = {
        {{"break", "3,0", "6,0"}, {line({0, 0}, {3, 0}), line({6, 0}, {10, 0})}},
        {{"BR", "3,0", "f", "1,0", "8,0"}, {line({0, 0}, {1, 0}), line({8, 0}, {10, 0})}},
        {{"break", "3,0", "F", "5,0", "5,0"}, {line({0, 0}, {5, 0}), line({5, 0}, {10, 0})}},
        {{"break", "3,0", "12,0"}, {line({0, 0}, {3, 0})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zendral_engine::draw_fixture::script_of(c.lines));
        TypedBreak t;
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), "Command:");
        const std::vector<EntityKind> got = t.lines();
        ASSERT_EQ(got.size(), c.left.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(kinds_near(got[i], c.left[i])) << i;
        // The pick selects the object while the command runs, so the selection has to be empty
        // again once the command is done.
        EXPECT_TRUE(t.h.session().selection().empty());
        auto undone = t.h.session().undo();
        ASSERT_TRUE(undone.ok());
        EXPECT_EQ(*undone, std::optional<std::string>("Break"));
        // One undo brings back the single line, even after First point was chosen on the way.
        ASSERT_EQ(t.lines().size(), 1u);
    }
}

TEST(BreakTyped, PromptsMissesAndEnter) {
    TypedBreak t;
    t.type({"break"});
    EXPECT_EQ(t.h.prompt(), "BREAK Select object:");
    // The point is 5 units off the line, so the pick misses; the miss is echoed and the same
    // prompt comes back instead of the command ending.
    t.type({"5,5"});
    EXPECT_TRUE(t.echoed("*Invalid selection*"));
    EXPECT_EQ(t.h.prompt(), "BREAK Select object:");
    t.type({"2,0"});
    EXPECT_EQ(t.h.session().selection(), std::vector<Handle>{t.target});
    EXPECT_EQ(t.h.prompt(), "BREAK Specify second break point or [First point]:");
    t.type({"f"});
    EXPECT_EQ(t.h.prompt(), "BREAK Specify first break point:");
    // Enter at this prompt ends the command without a break, so the line must still be whole
    // although it was picked.
    t.type({"<enter>"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    ASSERT_EQ(t.lines().size(), 1u);
    EXPECT_TRUE(kinds_near(t.lines()[0], line({0, 0}, {10, 0})));
}

TEST(BreakTyped, AFailedBreakAsksAgain) {
    zendral_engine::draw_fixture::Script t;
    ASSERT_TRUE(t.h.session().add_entity(EntityKind{Circle{{0, 0, 0}, 5}}).ok());
    // 5,0 picks the circle and is the first break point; given again as the second it leaves a
    // full turn, which is refused.
    t.type({"break", "5,0", "5,0"});
    EXPECT_TRUE(t.echoed("Arc cannot be full 360 degrees."));
    EXPECT_EQ(t.h.prompt(), "BREAK Specify second break point or [First point]:");
    // The first point survives the refusal, so one more point is enough: the quarter from 0 to 90
    // degrees goes and the arc from 90 round to 0 stays.
    t.type({"0,5"});
    const auto left = zendral_engine::draw_fixture::model(t.h.session());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(kinds_near(left[0].kind, arc({0, 0}, 5, kQuarter, 0)));
}

} // namespace
