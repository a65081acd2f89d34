// JOIN: the polyline made of lines, arcs and polylines, the merged arcs of
// one ellipse, the spline made of everything else, the refusals that leave
// the drawing as it was, where the result goes, and the typed command's echo.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../../src/cmd/modify/join_chain.hpp"
#include "../../draw_fixture.hpp"
#include "../../entity_kinds.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "cmd/modify/join.hpp"
#include "test_data_dir.hpp"
#include "zendral_geom/vec.hpp"

namespace {

using namespace zendral_engine::edit_test;
namespace ce = zendral_engine::cmd::objectedit::curve_edits;
using json = nlohmann::json;
using zendral_engine::EngineResult;
using zendral_engine::JsonValue;
using zendral_geom::PolyVertex;
using zendral_geom::Spline;
using zendral_model::Arc;
using zendral_model::Ellipse;
using zendral_model::LwPolyline;

using zendral_geom::kPi;
// Radians in a whole turn. Ellipse arcs that run from 0 to this value count as whole ellipses in
// the cases below, and merge_arcs closes its last gap at it.
constexpr double kTurn = 6.283185307179586;

using zendral_engine::test::arc;
// The axis ratio is fixed at 0.5, so a major axis of {4, 0} gives a minor half axis of 2, and the
// parameter kPi / 2 lies at (0, 2) from the centre. Start and end are parameters in radians, with
// the end allowed to be smaller when the arc passes 0.
EntityKind ellipse(Vec2 major, double start, double end, Vec2 centre = {0, 0}) {
    return EntityKind{Ellipse{{centre.x, centre.y, 0}, {major.x, major.y, 0}, 0.5, start, end}};
}
// Bulge i belongs to the segment that leaves vertex i. The list may be shorter than the points:
// vertices past its end get 0, so {0, 1} on three points bends just the second segment.
EntityKind pline(std::vector<Vec2> points, bool closed = false, std::vector<double> bulges = {}) {
    LwPolyline pl;
    for (std::size_t i = 0; i < points.size(); ++i)
        pl.vertices.push_back({points[i], i < bulges.size() ? bulges[i] : 0.0, 0.0, 0.0});
    pl.closed = closed;
    return EntityKind{std::move(pl)};
}
// Degree 2, so three control points make one parabola that starts and ends on the outer two. For
// {0, 0}, {5, 5}, {10, 0} the middle of the curve is (5, 2.5), which the typed test picks.
EntityKind spline(std::vector<Vec2> control) {
    return EntityKind{zendral_model::Boxed<Spline>(Spline::from_control(std::move(control), 2))};
}

// Text for failure messages. std::to_string prints six decimals, so a difference near the 1e-9
// tolerance does not show in it.
std::string vertices_text(const LwPolyline& pl) {
    std::string out;
    for (const PolyVertex& v : pl.vertices)
        out += "(" + std::to_string(v.p.x) + "," + std::to_string(v.p.y) + " b" +
               std::to_string(v.bulge) + ")";
    return out + (pl.closed ? " closed" : " open");
}

// The polyline's vertices (point and bulge within 1e-9, widths 0) and flag.
::testing::AssertionResult polyline_is(const LwPolyline* got, const std::vector<Vec2>& points,
                                       const std::vector<double>& bulges, bool closed) {
    // A null pointer stands for an entity of another kind, so a join that made the wrong kind
    // fails with a message instead of being dereferenced.
    if (!got) return ::testing::AssertionFailure() << "not a polyline";
    // The sizes are compared first because the loop indexes both lists by the same i. The caller
    // must give as many bulges as points, the last vertex of an open polyline included.
    bool ok = got->vertices.size() == points.size() && got->closed == closed &&
              got->const_width == 0 && got->elevation == 0 && !got->plinegen;
    for (std::size_t i = 0; ok && i < points.size(); ++i) {
        const PolyVertex& v = got->vertices[i];
        ok = near(v.p, points[i]) && std::abs(v.bulge - bulges[i]) <= 1e-9 && v.start_width == 0 &&
             v.end_width == 0;
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << vertices_text(*got);
}

// A drawing with the entities to join, each added on layer "0" of model space
// unless told otherwise.
struct Joining : Sheet {
    // Handles in the order the entities were added. The list is not changed by a join, so a test
    // can ask afterwards which of the handles still exist.
    std::vector<Handle> listed;
    explicit Joining(const std::vector<EntityKind>& kinds) {
        for (const EntityKind& k : kinds) listed.push_back(add(k));
    }
    // Handles travel as hex strings in the order listed, which matters: the first one decides the
    // properties, the surviving spline or ellipse, and the piece a chain starts from.
    json args() const {
        json list = json::array();
        for (Handle h : listed) list.push_back(h.hex());
        return {{"handles", list}};
    }
    EngineResult<JsonValue> run() { return s.execute("join", args()); }
    // Call it on a successful reply only: at() throws if there is no "handle", and the parsed
    // optional is dereferenced without a test.
    static Handle result(const JsonValue& r) {
        return *Handle::parse_hex(r.get().at("handle").get<std::string>());
    }
};

TEST(JoinJson, LinesArcsAndPolylinesBecomeOnePolyline) {
    // A bulge is the tangent of a quarter of the arc's angle, so a half turn gives tan(kPi / 4) =
    // 1 and a quarter turn tan(kPi / 8), about 0.414. Positive means counter-clockwise.
    const double half = std::tan(kPi / 4); // bulge of a half turn
    struct Case {
        const char* name;
        std::vector<EntityKind> objects;
        std::vector<Vec2> points;
        std::vector<double> bulges;
        bool closed;
    };
    // Each case lists one bulge per vertex; an open polyline ends with 0. In the half circle case
    // the radius -5 counts as 5: the second arc is the lower half from (-5, 0) to (5, 0), and so
    // both bulges are positive. In the backwards case the quarter from (5, 0) to (0, 5) is run
    // from its end, clockwise, which turns the sign of tan(kPi / 8).
    const Case cases[] = {
        {"two lines end to end",
         {line_kind({0, 0}, {10, 0}), line_kind({10, 0}, {20, 0})},
         {{0, 0}, {10, 0}, {20, 0}},
         {0, 0, 0},
         false},
        {"the second line drawn backwards",
         {line_kind({0, 0}, {10, 0}), line_kind({20, 0}, {10, 0})},
         {{0, 0}, {10, 0}, {20, 0}},
         {0, 0, 0},
         false},
        {"lines meeting at their starts: the second goes in front, reversed",
         {line_kind({0, 0}, {10, 0}), line_kind({0, 0}, {0, 10})},
         {{0, 10}, {0, 0}, {10, 0}},
         {0, 0, 0},
         false},
        {"a square closes",
         {line_kind({0, 0}, {10, 0}), line_kind({10, 10}, {0, 10}), line_kind({10, 0}, {10, 10}),
          line_kind({0, 0}, {0, 10})},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         {0, 0, 0, 0},
         true},
        {"ends 5e-7 apart meet",
         {line_kind({0, 0}, {10, 0}), line_kind({10.0000005, 0}, {20, 0})},
         // Each vertex is where its segment starts.
         {{0, 0}, {10.0000005, 0}, {20, 0}},
         {0, 0, 0},
         false},
        {"two half circles stay two bulges",
         {arc({0, 0}, 5, 0, kPi), arc({0, 0}, -5, kPi, kTurn)},
         {{5, 0}, {-5, 0}},
         {half, half},
         true},
        {"an arc run backwards takes a negative bulge",
         {line_kind({10, 5}, {0, 5}), arc({0, 0}, 5, 0, kPi / 2)},
         {{10, 5}, {0, 5}, {5, 0}},
         {0, -std::tan(kPi / 8), 0},
         false},
        {"a polyline and a line",
         {pline({{0, 0}, {10, 0}, {10, 10}}, false, {0, 1}), line_kind({10, 10}, {0, 10})},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         {0, 1, 0, 0},
         false},
        {"a third line touching nothing is left alone",
         {line_kind({0, 0}, {10, 0}), line_kind({10, 0}, {20, 0}), line_kind({0, 5}, {10, 5})},
         {{0, 0}, {10, 0}, {20, 0}},
         {0, 0, 0},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Joining t(c.objects);
        // One of the objects about to vanish is selected beforehand, so that the empty selection
        // checked at the end is the work of the join.
        t.s.set_selection({t.listed.front()});
        auto r = t.run();
        ASSERT_TRUE(r.ok()) << error_text(r);
        const Handle made = Joining::result(*r);
        // Parsing the handle and printing it again must give the same text, which pins the form of
        // the reply.
        EXPECT_EQ(r->get()["handle"], made.hex());
        EXPECT_TRUE(polyline_is(t.kind<LwPolyline>(made), c.points, c.bulges, c.closed));
        // The joined objects are gone, the others untouched.
        const bool touching_nothing = c.objects.size() == 3;
        // Even the first listed object disappears here: the polyline is a new entity with a new
        // handle, unlike the ellipse and spline joins, which keep the first one.
        for (std::size_t i = 0; i < t.listed.size(); ++i)
            EXPECT_EQ(t.get(t.listed[i]) != nullptr, touching_nothing && i == 2) << i;
        EXPECT_EQ(t.count(), touching_nothing ? 2u : 1u);
        EXPECT_TRUE(t.s.selection().empty());
    }
}

TEST(JoinJson, ArcsOfOneEllipseMerge) {
    struct Case {
        const char* name;
        std::vector<EntityKind> arcs;
        double start, end;
    };
    // With 0..1 and 2..3 two gaps are left, 1 long and about 3.28 long; the shorter is filled and
    // the longer stays open, giving 0..3. On the reversed axis, parameters 1 + kPi to 2 + kPi are
    // 1 to 2 on the first ellipse's axis. An end of 1 after a start of 5 means the arc runs
    // through 0.
    const Case cases[] = {
        {"two quarters", {ellipse({4, 0}, 0, kPi / 2), ellipse({4, 0}, kPi / 2, kPi)}, 0, kPi},
        {"and the other half: the whole ellipse",
         {ellipse({4, 0}, 0, kPi / 2), ellipse({4, 0}, kPi / 2, kPi), ellipse({4, 0}, kPi, kTurn)},
         0,
         kTurn},
        {"a small gap is closed over", {ellipse({4, 0}, 0, 1), ellipse({4, 0}, 2, 3)}, 0, 3},
        {"the same ellipse with its axis reversed",
         {ellipse({4, 0}, 0, 1), ellipse({-4, 0}, 1 + kPi, 2 + kPi)},
         0,
         2},
        {"across the start of the parameter circle",
         {ellipse({4, 0}, 5, 6), ellipse({4, 0}, 6, 1)},
         5,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Joining t(c.arcs);
        auto r = t.run();
        ASSERT_TRUE(r.ok()) << error_text(r);
        // The merged arc lives on in the first listed entity, so its handle must not change.
        ASSERT_EQ(Joining::result(*r), t.listed.front());
        const Ellipse* e = t.kind<Ellipse>(t.listed.front());
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(e->start, c.start, 1e-9);
        EXPECT_NEAR(e->end, c.end, 1e-9);
        // Compared exactly: only the start and end may change, while the axis and ratio stay those
        // of the first arc, also when another arc has its axis reversed.
        EXPECT_EQ(e->major.x, 4);
        EXPECT_EQ(e->ratio, 0.5);
        EXPECT_EQ(t.count(), 1u);
    }
}

TEST(JoinJson, SplinesTakeTheFirstListedEntity) {
    const EntityKind curve = spline({{0, 0}, {5, 5}, {10, 0}});
    struct Case {
        const char* name;
        std::vector<EntityKind> objects;
        Vec2 from, to; // the joined spline's ends
    };
    // The direction follows the first listed object. In the second case the line runs from (20, 0)
    // to (10, 0), so the curve is taken backwards and the result ends at (0, 0). In the third the
    // first arc ends at (0, 2), which is also where the second one, centred on (0, 4), ends; it is
    // reversed and the result finishes at (-4, 4).
    const Case cases[] = {
        {"a spline and a line at its end", {curve, line_kind({10, 0}, {20, 0})}, {0, 0}, {20, 0}},
        {"a line listed first survives as the spline",
         {line_kind({20, 0}, {10, 0}), curve},
         {20, 0},
         {0, 0}},
        {"arcs of two ellipses meet end to end",
         {ellipse({4, 0}, 0, kPi / 2), ellipse({4, 0}, kPi, 3 * kPi / 2, {0, 4})},
         {4, 0},
         {-4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Joining t(c.objects);
        auto r = t.run();
        ASSERT_TRUE(r.ok()) << error_text(r);
        // The handle stays that of the first object even where its kind changes, as when a line
        // becomes a spline.
        ASSERT_EQ(Joining::result(*r), t.listed.front());
        const Spline* s = t.kind<Spline>(t.listed.front());
        ASSERT_NE(s, nullptr);
        // The ends come in the spline's own direction, so swapping the two would fail the case.
        const auto [a, b] = ce::ends(*s);
        EXPECT_TRUE(near(a, c.from, 1e-9));
        EXPECT_TRUE(near(b, c.to, 1e-9));
        EXPECT_FALSE(s->closed);
        EXPECT_EQ(t.get(t.listed[1]), nullptr);
        EXPECT_EQ(t.count(), 1u);
    }
}

TEST(JoinJson, SplineClosedWhenItsEndsMeet) {
    // The line leads from the curve's end at (10, 0) back to its start at (0, 0), so both ends of
    // the chain fall on one point.
    Joining t({spline({{0, 0}, {5, 5}, {10, 0}}), line_kind({10, 0}, {0, 0})});
    auto r = t.run();
    ASSERT_TRUE(r.ok()) << error_text(r);
    const Spline* s = t.kind<Spline>(t.listed.front());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->closed);
}

TEST(JoinJson, RepeatedAndMissingHandles) {
    Joining t({line_kind({0, 0}, {10, 0}), line_kind({10, 0}, {20, 0})});
    // Four entries for two objects: a hex string, a handle that is not in the drawing, the first
    // one again, and the second as a plain number. Strings and numbers are both accepted, the
    // unknown handle is passed over, and the repeat does not count as another piece.
    const json args = {
        {"handles", {t.listed[0].hex(), "FFFF", t.listed[0].hex(), t.listed[1].value}}};
    auto r = t.s.execute("join", args);
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_TRUE(polyline_is(t.kind<LwPolyline>(Joining::result(*r)), {{0, 0}, {10, 0}, {20, 0}},
                            {0, 0, 0}, false));
    EXPECT_EQ(t.count(), 1u);
}

TEST(JoinJson, RefusalsLeaveTheDrawingAsItWas) {
    struct Case {
        const char* name;
        std::vector<EntityKind> objects;
        const char* error;
    };
    // Which message appears shows which join took the selection: a single line gets the count
    // message of the polyline join, a single open spline the "end to end" message of the curve
    // join. The gap of 2e-6 is refused where 5e-7 was accepted above, so the two cases enclose the
    // meeting tolerance. Circles, closed polylines and whole ellipses do not count as objects to
    // join.
    const Case cases[] = {
        {"one line", {line_kind({0, 0}, {10, 0})}, "Select at least two objects to join."},
        {"a line and a circle",
         {line_kind({0, 0}, {10, 0}), EntityKind{zendral_model::Circle{{10, 0, 0}, 2}}},
         "Select at least two objects to join."},
        {"a closed polyline and a line",
         {pline({{0, 0}, {10, 0}, {10, 10}}, true), line_kind({0, 0}, {-10, 0})},
         "Select at least two objects to join."},
        {"ends 2e-6 apart",
         {line_kind({0, 0}, {10, 0}), line_kind({10.000002, 0}, {20, 0})},
         "Objects are not connected."},
        {"a polyline touched at its middle vertex",
         {line_kind({0, 0}, {10, 0}), pline({{20, 0}, {10, 0}, {10, 10}, {0, 10}})},
         "Only part of a polyline connects; join it whole or explode it first."},
        {"one open spline",
         {spline({{0, 0}, {5, 5}, {10, 0}})},
         "Objects are not connected end to end."},
        {"a spline and a line apart",
         {spline({{0, 0}, {5, 5}, {10, 0}}), line_kind({11, 0}, {20, 0})},
         "Objects are not connected end to end."},
        {"one whole ellipse", {ellipse({4, 0}, 0, kTurn)}, "Select at least two objects to join."},
        {"nothing listed", {}, "Select at least two objects to join."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Joining t(c.objects);
        // Kept from before the call so that the comparison covers the whole drawing, not just the
        // listed objects.
        const auto before = t.s.docs[t.s.current].drawing;
        auto r = t.run();
        EXPECT_EQ(error_text(r), c.error);
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
}

TEST(JoinJson, LockedObjectsAndNoDrawing) {
    // Both ways of joining are tried, since a selection with a spline and one with lines alone
    // take different paths and each has to refuse before changing anything.
    for (const bool curves : {false, true}) {
        SCOPED_TRACE(curves ? "spline join" : "polyline join");
        Sheet t;
        const Handle a =
            t.add(curves ? spline({{0, 0}, {5, 5}, {10, 0}}) : line_kind({0, 0}, {10, 0}));
        // Only the second object is on the locked layer, and the first one could be changed. One
        // locked object is enough to refuse the whole join.
        const Handle b = t.add(line_kind({10, 0}, {20, 0}), Space::model(), "Fixed");
        t.lock("Fixed");
        const auto before = t.s.docs[t.s.current].drawing;
        // Called directly with handles instead of through the JSON command, so the error is read
        // as the function itself returns it.
        auto r = zendral_engine::cmd::modify::join(t.s, std::vector<Handle>{a, b});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "An object is on a locked layer.");
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
    // Without a document the handle cannot be looked up, so the error has to name the missing
    // document and not the object.
    zendral_engine::Session none = zendral_engine::Session::empty();
    auto r = zendral_engine::cmd::modify::join(none, std::vector<Handle>{Handle{0x100}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
}

TEST(JoinJson, ThePolylineGoesToTheSpaceOfTheFirstJoinedObject) {
    const Space paper = Space::paper("Layout1");
    Sheet t;
    // Listed first, a circle in model space gives the properties but joins nothing.
    const Handle circle =
        t.add(EntityKind{zendral_model::Circle{{50, 50, 0}, 1}}, Space::model(), "Marks");
    const Handle a = t.add(line_kind({0, 0}, {10, 0}), paper, "Walls");
    const Handle b = t.add(line_kind({10, 0}, {10, 10}), paper, "Walls");
    // The current space is model space, so finding the result in the layout proves that its space
    // comes from the joined lines and not from the current one.
    ASSERT_TRUE(t.s.space().is_model());
    auto r = t.s.execute("join", {{"handles", {circle.hex(), a.hex(), b.hex()}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    const Handle made = Joining::result(*r);
    EXPECT_EQ(t.drawing().space_of(made), paper);
    // Two sources are at work: the layer comes from the first handle listed, the circle on
    // "Marks", and the space from the first object that really joins.
    EXPECT_EQ(t.get(made)->common.layer, "Marks");
    EXPECT_EQ(t.count(paper), 1u);
    // What remains in model space is the circle, which was listed but has to survive.
    EXPECT_EQ(t.count(Space::model()), 1u);

    // And the other way round: model-space lines joined while the layout is current.
    Sheet u;
    const Handle c = u.line({0, 0}, {10, 0});
    const Handle d = u.line({10, 0}, {20, 0});
    // Setting the layout makes paper space current without moving the lines, which were added to
    // model space before.
    u.s.docs[u.s.current].layout = "Layout1";
    ASSERT_EQ(u.s.space(), paper);
    auto r2 = u.s.execute("join", {{"handles", {c.hex(), d.hex()}}});
    ASSERT_TRUE(r2.ok()) << error_text(r2);
    EXPECT_EQ(u.drawing().space_of(Joining::result(*r2)), Space::model());
    EXPECT_EQ(u.count(paper), 0u);
}

TEST(JoinJson, OneJoinIsOneUndoStep) {
    Joining t({line_kind({0, 0}, {10, 0}), line_kind({10, 0}, {20, 0})});
    ASSERT_TRUE(t.run().ok());
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    // The undo reports the name of the step it took back. A join that recorded its removals and
    // its addition as separate steps would fail the checks below, since one undo would not restore
    // everything.
    EXPECT_EQ(*undone, std::optional<std::string>("Join"));
    EXPECT_NE(t.get(t.listed[0]), nullptr);
    EXPECT_NE(t.get(t.listed[1]), nullptr);
    // Two entities means that the polyline is gone as well as both lines being back.
    EXPECT_EQ(t.count(), 2u);
}

// The typed JOIN: select, Enter, and the line it echoes.
TEST(JoinTyped, EchoesWhatWasJoined) {
    struct Case {
        std::vector<EntityKind> objects;
        std::vector<std::string> picks; // typed at "Select objects"
        const char* echo;
        // Number of entities in model space after the command, including objects that were picked
        // but not joined.
        std::size_t left;
    };
    // The echo counts what was joined and not what was picked: in the second case three lines are
    // picked and two are reported. The picks must lie on the objects: (5, 2.5) is the middle of
    // the parabola, (4, 0) and (-4, 0) are outer ends of the two elliptical quarters.
    const Case cases[] = {
        {{line_kind({0, 0}, {10, 0}), line_kind({10, 0}, {20, 0})},
         {"5,0", "15,0"},
         "2 objects joined into 1 polyline",
         1},
        {{line_kind({0, 0}, {10, 0}), line_kind({10, 0}, {20, 0}), line_kind({0, 5}, {10, 5})},
         {"5,0", "15,0", "5,5"},
         "2 objects joined into 1 polyline",
         2},
        {{spline({{0, 0}, {5, 5}, {10, 0}}), line_kind({10, 0}, {20, 0})},
         {"5,2.5", "15,0"},
         "2 objects joined into 1 spline",
         1},
        {{ellipse({4, 0}, 0, kPi / 2), ellipse({4, 0}, kPi / 2, kPi)},
         {"4,0", "-4,0"},
         "2 objects joined into 1 ellipse",
         1},
        {{line_kind({0, 0}, {10, 0})}, {"5,0"}, "Select at least two objects to join.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.echo);
        zendral_engine::draw_fixture::Script t;
        // With pick-first off, the command has to ask for objects, which the prompt check after
        // "j" relies on.
        t.h.session().settings.pickfirst = false;
        for (const EntityKind& k : c.objects) ASSERT_TRUE(t.h.session().add_entity(k).ok());
        t.type({"j"});
        EXPECT_EQ(t.h.prompt(), "JOIN Select objects:");
        t.type(c.picks);
        // An empty Enter ends the selection and lets the join run.
        t.type({"<enter>"});
        EXPECT_TRUE(t.echoed(c.echo)) << zendral_engine::draw_fixture::script_of(t.echoes);
        // The command must be over in the refused case too, and not go on asking for more objects.
        EXPECT_EQ(t.h.prompt(), "Command:");
        EXPECT_EQ(zendral_engine::draw_fixture::model(t.h.session()).size(), c.left);
    }
}

TEST(JoinTyped, PickFirstSelectionJoinsAtOnce) {
    zendral_engine::draw_fixture::Script t;
    zendral_engine::Session& s = t.h.session();
    s.settings.pickfirst = true;
    const Handle a = *s.add_entity(line_kind({0, 0}, {10, 0}));
    const Handle b = *s.add_entity(line_kind({10, 0}, {10, 10}));
    // The selection is made before the command is typed; with pick-first on, the join takes it and
    // runs without a prompt or an Enter.
    s.set_selection({a, b});
    t.type({"join"});
    EXPECT_TRUE(t.echoed("2 objects joined into 1 polyline"));
    EXPECT_EQ(t.h.prompt(), "Command:");
    const auto left = zendral_engine::draw_fixture::model(s);
    // Stops here if the count is wrong, because the next check reads the first element.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(
        polyline_is(left[0].kind.get<LwPolyline>(), {{0, 0}, {10, 0}, {10, 10}}, {0, 0, 0}, false));
}

// --- The pieces of the curve joins ---

TEST(JoinCurves, SameEllipse) {
    const Ellipse a{{1, 2, 0}, {4, 0, 0}, 0.5, 0, kTurn};
    // The range 0 to 1 differs from the whole turn of the first ellipse, so a match shows that
    // start and end play no part in the comparison.
    const auto with = [&](Vec2 centre, Vec2 major, double ratio) {
        return Ellipse{{centre.x, centre.y, 0}, {major.x, major.y, 0}, ratio, 0, 1};
    };
    const Ellipse circle_a{{0, 0, 0}, {3, 0, 0}, 1.0, 0, kTurn};
    struct Case {
        const char* name;
        Ellipse first, second;
        // What to add to a parameter of the second ellipse to get the first one's parameter for
        // the same point; empty when the two are not the same ellipse.
        std::optional<double> offset;
    };
    // An axis of {4, 3e-6} is turned by 7.5e-7, yet the offset must be 0 within 1e-12, so a nearly
    // equal axis counts as equal and its small turn is not passed on. A circle has no axis of its
    // own: with {0, 3} as the second axis, its parameter 0 lies at the first one's kPi / 2, and
    // exchanging the two changes the sign.
    const Case cases[] = {
        {"itself", a, a, 0.0},
        {"axis reversed", a, with({1, 2}, {-4, 0}, 0.5), kPi},
        {"axis within 1e-6", a, with({1, 2}, {4, 3e-6}, 0.5), 0.0},
        {"axis turned", a, with({1, 2}, {0, 4}, 0.5), std::nullopt},
        {"centre moved", a, with({1, 2.01}, {4, 0}, 0.5), std::nullopt},
        {"ratio differs", a, with({1, 2}, {4, 0}, 0.6), std::nullopt},
        {"axis longer", a, with({1, 2}, {4.01, 0}, 0.5), std::nullopt},
        {"circle: any axis, offset by its turn", circle_a, with({0, 0}, {0, 3}, 1.0), kPi / 2},
        {"circle: the offset is not normalised", with({0, 0}, {0, 3}, 1.0), circle_a, -kPi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> got = ce::same_ellipse(c.first, c.second);
        // Must hold before the values are compared: after it, a result with a value means the
        // expected offset has one too.
        ASSERT_EQ(got.has_value(), c.offset.has_value());
        if (got) {
            EXPECT_NEAR(*got, *c.offset, 1e-12);
        }
    }
}

TEST(JoinCurves, MergeArcsGivesTheUncoveredGaps) {
    using I = ce::ArcInterval;
    using G = ce::ArcGap;
    struct Case {
        const char* name;
        // Each interval is a start and a sweep, not a start and an end: {3, 1} covers 3 to 4.
        std::vector<I> intervals;
        // Gaps are from and to, measured from the start of the first interval and not from
        // parameter 0.
        std::vector<G> gaps;
    };
    // With {3, 1} and {5, 0.5} the covered parts, seen from 3, are 0 to 1 and 2 to 2.5, leaving 1
    // to 2 and 2.5 to the full turn. {5, 2} runs to 7, about 0.717 past the turn, so the gap that
    // began at 0.5 now begins at 0.717. {0.6, 6.5} runs about 0.817 past it, beyond the whole gap
    // from 0.5 to 0.6, which disappears.
    const Case cases[] = {
        {"one arc", {{1, 2}}, {{2, kTurn}}},
        {"measured from the first start", {{3, 1}, {5, 0.5}}, {{1, 2}, {2.5, kTurn}}},
        {"overlaps and order", {{0, 1}, {2, 1}, {0.5, 1}}, {{1.5, 2}, {3, kTurn}}},
        {"touching within 1e-9", {{0, 1}, {1 + 5e-10, 1}}, {{2 + 5e-10, kTurn}}},
        {"the whole turn", {{0, kPi}, {kPi, kPi}}, {}},
        {"running past the turn raises the gaps", {{0, 0.5}, {5, 2}}, {{2 - kTurn + 5, 5}}},
        {"and drops those it covers", {{0, 0.5}, {0.6, 6.5}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<G> got = ce::merge_arcs(c.intervals);
        ASSERT_EQ(got.size(), c.gaps.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].from, c.gaps[i].from, 1e-12) << i;
            EXPECT_NEAR(got[i].to, c.gaps[i].to, 1e-12) << i;
        }
    }
    // No arcs give no gaps, not one gap of a whole turn.
    EXPECT_TRUE(ce::merge_arcs({}).empty());
}

TEST(JoinCurves, SplinePiecesByKind) {
    Spline closed_spline = Spline::from_control({{0, 0}, {5, 5}, {10, 0}}, 2);
    closed_spline.closed = true;
    struct Case {
        const char* name;
        EntityKind kind;
        // One pair of ends for each expected piece, in order and in the direction of the piece; an
        // empty list means that the object gives nothing to join.
        std::vector<std::pair<Vec2, Vec2>> ends;
    };
    // An arc with equal angles is a whole circle and still gives one piece, from its start point
    // back to it, whereas a whole ellipse gives none. The polyline with (10, 0) twice has three
    // segments but gives two pieces, since the one of no length is dropped.
    const Case cases[] = {
        {"line", line_kind({0, 0}, {3, 4}), {{{0, 0}, {3, 4}}}},
        {"line of no length", line_kind({1, 1}, {1, 1}), {}},
        {"arc", arc({0, 0}, -2, 0, kPi / 2), {{{2, 0}, {0, 2}}}},
        {"whole arc",
         arc({0, 0}, 2, 1, 1),
         {{{2 * std::cos(1.0), 2 * std::sin(1.0)}, {2 * std::cos(1.0), 2 * std::sin(1.0)}}}},
        {"elliptical arc", ellipse({4, 0}, 0, kPi / 2), {{{4, 0}, {0, 2}}}},
        {"whole ellipse", ellipse({4, 0}, 0, kTurn), {}},
        {"open polyline: one per segment, arcs in their direction",
         pline({{0, 0}, {10, 0}, {10, 0}, {10, 10}}, false, {0, 0, -1}),
         {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}}},
        {"closed polyline", pline({{0, 0}, {10, 0}, {10, 10}}, true), {}},
        {"open spline", spline({{0, 0}, {5, 5}, {10, 0}}), {{{0, 0}, {10, 0}}}},
        {"closed spline", EntityKind{zendral_model::Boxed<Spline>(closed_spline)}, {}},
        {"circle", EntityKind{zendral_model::Circle{{0, 0, 0}, 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Spline> pieces = ce::spline_pieces(c.kind);
        ASSERT_EQ(pieces.size(), c.ends.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const auto [a, b] = ce::ends(pieces[i]);
            EXPECT_TRUE(near(a, c.ends[i].first, 1e-9)) << i;
            EXPECT_TRUE(near(b, c.ends[i].second, 1e-9)) << i;
        }
    }
    // The clockwise half circle of the polyline bulges to the left of its chord.
    const auto pieces = ce::spline_pieces(pline({{10, 0}, {10, 10}}, false, {-1}));
    ASSERT_EQ(pieces.size(), 1u);
    // Ends alone cannot tell a half circle from its mirror image, so the middle is checked. With
    // bulge -1 from (10, 0) to (10, 10) the centre is (10, 5) and the radius 5; clockwise passes
    // (5, 5), counter-clockwise would pass (15, 5).
    const zendral_geom::Vec2 mid = pieces[0].eval((pieces[0].lo() + pieces[0].hi()) / 2);
    EXPECT_TRUE(near(mid, {5, 5}, 1e-9));
}

TEST(JoinCurves, JoinCurvesLeavesOtherSelectionsToThePolylineJoin) {
    Sheet t;
    const Handle a = t.line({0, 0}, {10, 0});
    const Handle b = t.line({10, 0}, {20, 0});
    const auto before = t.s.docs[t.s.current].drawing;
    auto r = ce::join_curves(t.s, std::vector<Handle>{a, b});
    // Success without a value means that the selection holds nothing for the curve join; it is not
    // an error, and the caller goes on to the polyline join.
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r->has_value());
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

// --- What JOIN makes of many pieces, as recorded ---

// A small generator of our own, so the cases are the same with every
// standard library.
struct Lcg {
    std::uint64_t state;
    std::uint32_t next() {
        // Unsigned arithmetic wraps modulo 2^64 by definition, so the sequence does not depend on
        // the platform.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The high bits are used because the low bits of such a generator repeat after short
        // periods. Results range from 0 to 2^31 - 1.
        return static_cast<std::uint32_t>(state >> 33);
    }
    // n must not be 0. Each call advances the state, so adding, removing or reordering a draw
    // changes all the values after it, and with them the recorded cases.
    std::uint32_t below(std::uint32_t n) { return next() % n; }
};

// The pieces of one recorded case and how they are listed.
struct JoinCase {
    std::string name;
    std::vector<EntityKind> objects;
    std::vector<std::size_t> order;          // indexes into the objects, repeats allowed
    std::vector<std::pair<Vec2, Vec2>> dims; // linear dimensions added after the objects
};

// Lines, half circles, short polylines and now and then a spline along the
// edges of a 4 x 4 lattice 10 apart, drawn either way, some ends moved by
// less than the tolerance and some by more, listed in a shuffled order that
// may name an object twice.
JoinCase lattice_case(std::uint32_t seed) {
    // The multiplication spreads neighbouring seeds far apart, and the added 17 keeps seed 0 from
    // starting at state 0.
    Lcg rng{seed * 2654435761ull + 17};
    JoinCase c;
    c.name = "lattice " + std::to_string(seed);
    const auto point = [](int i, int j) { return Vec2{10.0 * i, 10.0 * j}; };
    // Moves i and j to a neighbouring lattice point. Steps off the lattice are drawn again, up to
    // eight times; if all fail, i and j stay as they were and the edge has no length.
    const auto step = [&](int& i, int& j) {
        static const int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (int tries = 0; tries < 8; ++tries) {
            const auto* d = kSteps[rng.below(4)];
            const int ni = i + d[0], nj = j + d[1];
            if (ni < 0 || ni > 3 || nj < 0 || nj > 3) continue;
            i = ni;
            j = nj;
            return;
        }
    };
    // One end in twelve moves by 5e-7, the length of (4e-7, -3e-7), and still meets its neighbour;
    // one in twelve moves by 2e-6 and no longer does. The rest stay on the lattice.
    const auto jitter = [&](Vec2 p) {
        switch (rng.below(12)) {
        case 0:
            return p + Vec2{4e-7, -3e-7};
        case 1:
            return p + Vec2{0.0, 2e-6};
        default:
            return p;
        }
    };
    const std::size_t count = 4 + rng.below(12);
    for (std::size_t k = 0; k < count; ++k) {
        int i = static_cast<int>(rng.below(4)), j = static_cast<int>(rng.below(4));
        const Vec2 a = point(i, j);
        step(i, j);
        const Vec2 b = point(i, j);
        // Splines come up just in seeds that leave 3 when divided by 7. One spline sends the whole
        // selection to the curve join, so most seeds have to be without any to exercise the
        // polyline join.
        switch (rng.below(seed % 7 == 3 ? 5 : 4)) {
        case 0:
        case 1:
            c.objects.push_back(rng.below(2) ? line_kind(jitter(a), b) : line_kind(b, jitter(a)));
            break;
        case 2: {
            // A half circle over the edge, on either side of it.
            const Vec2 m = (a + b) * 0.5;
            // Direction from the middle of the edge to a. With radius 5, half an edge, the first
            // arc runs counter-clockwise from a to b and the other one from b back to a, on the
            // opposite side.
            const double from = std::atan2(a.y - m.y, a.x - m.x);
            c.objects.push_back(rng.below(2) ? arc(m, 5, from, from + kPi)
                                             : arc(m, 5, from + kPi, from + kTurn));
            break;
        }
        case 3: {
            std::vector<Vec2> points{a, b};
            std::vector<double> bulges{rng.below(3) == 0 ? 0.5 : 0.0};
            // Adds none, one or two edges that continue from the last point, so a polyline has one
            // to three segments and each bulge stands at the index of its segment's first point.
            for (std::uint32_t more = rng.below(3); more > 0; --more) {
                step(i, j);
                points.push_back(point(i, j));
                bulges.push_back(rng.below(3) == 0 ? -1.0 : 0.0);
            }
            if (rng.below(2)) {
                std::reverse(points.begin(), points.end());
                std::reverse(bulges.begin(), bulges.end());
                for (double& v : bulges) v = -v;
                std::rotate(bulges.begin(), bulges.begin() + 1, bulges.end());
            }
            c.objects.push_back(pline(points, false, bulges));
            break;
        }
        default:
            // The middle control point is pushed off the edge by (1, 2) while the outer two stay
            // on the lattice, so the spline meets other pieces exactly.
            c.objects.push_back(spline({a, (a + b) * 0.5 + Vec2{1.0, 2.0}, b}));
            break;
        }
    }
    for (std::size_t k = 0; k < count; ++k) c.order.push_back(k);
    // Shuffles from the back: place k - 1 is exchanged with any place up to itself. Only the
    // listing order changes; the objects are still added to the drawing in the order they were
    // drawn.
    for (std::size_t k = count; k > 1; --k) std::swap(c.order[k - 1], c.order[rng.below(k)]);
    // In about one seed in four, one object is listed a second time at the end.
    if (rng.below(4) == 0) c.order.push_back(c.order[rng.below(static_cast<std::uint32_t>(count))]);
    return c;
}

// The outline of a 100 x 50 rectangle as four lines, with a dimension on
// each edge tied to the lines' ends, joined in the order given.
JoinCase tied_rectangle(std::vector<std::size_t> order) {
    JoinCase c;
    c.name = "tied rectangle";
    // The order becomes part of the name, giving each case its own heading in the record. It has
    // to be read here, before the vector is moved from below.
    for (std::size_t i : order) c.name += " " + std::to_string(i);
    const std::vector<Vec2> corners = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
    for (std::size_t i = 0; i < 4; ++i) {
        c.objects.push_back(i % 2 ? line_kind(corners[(i + 1) % 4], corners[i])
                                  : line_kind(corners[i], corners[(i + 1) % 4]));
        // The dimensions run forwards round the outline whichever way the lines were drawn, so for
        // half the edges the first point of the dimension is the end of its line.
        c.dims.push_back({corners[i], corners[(i + 1) % 4]});
    }
    c.order = std::move(order);
    return c;
}

// A path of `n` unit lines that turns at random, each line drawn either
// way, listed shuffled, with a branch off every tenth corner.
JoinCase long_path(std::uint32_t seed, std::size_t n) {
    Lcg rng{seed};
    JoinCase c;
    c.name = "long path " + std::to_string(n);
    Vec2 at{0, 0};
    Vec2 dir{1, 0};
    for (std::size_t k = 0; k < n; ++k) {
        // One step in three turns left or right by a quarter. The path cannot go straight back
        // over its last line, though it can cross itself later.
        if (rng.below(3) == 0) dir = rng.below(2) ? Vec2{-dir.y, dir.x} : Vec2{dir.y, -dir.x};
        const Vec2 next = at + dir;
        c.objects.push_back(rng.below(2) ? line_kind(at, next) : line_kind(next, at));
        // The branch ends a quarter and a half unit off the corner, where no corner of the path
        // lies. With 200 steps it is made at 5, 15 and so on to 195, so 20 branches and 220 lines
        // in all.
        if (k % 10 == 5) c.objects.push_back(line_kind(at, at + Vec2{0.25, 0.5}));
        at = next;
    }
    for (std::size_t k = 0; k < c.objects.size(); ++k) c.order.push_back(k);
    for (std::size_t k = c.order.size(); k > 1; --k)
        std::swap(c.order[k - 1], c.order[rng.below(static_cast<std::uint32_t>(k))]);
    return c;
}

std::vector<JoinCase> recorded_cases() {
    std::vector<JoinCase> out;
    // Three lines meeting at one point: which two join depends on the order.
    const std::vector<EntityKind> tee = {line_kind({0, 0}, {10, 0}), line_kind({10, 0}, {20, 0}),
                                         line_kind({10, 0}, {10, 10})};
    for (const std::vector<std::size_t>& order :
         {std::vector<std::size_t>{0, 1, 2}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}})
        out.push_back({"tee", tee, order, {}});
    // A chain grows at both ends.
    out.push_back(
        {"both ends",
         {line_kind({10, 0}, {20, 0}), line_kind({0, 0}, {10, 0}), line_kind({30, 0}, {20, 0}),
          line_kind({0, 0}, {-10, 0}), arc({25, 0}, 5, 0, kPi)},
         {0, 1, 2, 3, 4},
         {}});
    // The number of seeds and the order of the cases are part of the recorded text; changing
    // either means recording it anew.
    for (std::uint32_t seed = 0; seed < 80; ++seed) out.push_back(lattice_case(seed));
    out.push_back(tied_rectangle({0, 1, 2, 3}));
    out.push_back(tied_rectangle({2, 0, 3, 1}));
    out.push_back(tied_rectangle({3, 1}));
    out.push_back(long_path(5, 200));
    return out;
}

// Everything of the drawing a join may change: each entity of model space
// in draw order with its handle and geometry, and the properties of those
// the join made (the others keep theirs).
std::string drawing_text(const zendral_model::Drawing& d, std::size_t made_before) {
    std::string out;
    for (const zendral_model::EntityPtr& e : d.model) {
        out += e->handle.hex() + " ";
        // Handles are given out in rising order, so those from this value on were made after the
        // set-up. A spline or ellipse that lives on under its old handle is therefore written
        // without its properties.
        if (e->handle.value >= made_before) {
            zendral_model::append_json(out, e->common);
            out += " ";
        }
        zendral_model::append_json(out, e->kind);
        out += "\n";
    }
    return out;
}

// What the control channel and the typed command make of the case: the
// reply, the drawing after it, and the lines the typed command echoes.
std::string join_record(const JoinCase& c) {
    // The "== " at the start of the line is what the comparison looks for to name the case that
    // differs.
    std::string out = "== " + c.name + "\n";
    std::uint64_t next = 0;
    std::string by_channel;
    // Builds the same drawing in each of the two sheets. Since the steps are the same, the handles
    // are too, and the texts of the two drawings can be compared directly.
    const auto set_up = [&](Sheet& t) {
        std::vector<Handle> made;
        for (std::size_t i = 0; i < c.objects.size(); ++i)
            made.push_back(
                t.add(c.objects[i], Space::model(), i % 3 ? "0" : "Walls",
                      zendral_model::Color::Index{static_cast<std::uint8_t>(1 + i % 7)}));
        for (const auto& [a, b] : c.dims) {
            // Puts the dimension line a tenth of the edge's length to the right of its direction,
            // outside the rectangle: the edge from (0, 0) to (100, 0) gets (50, -10).
            const Vec2 at = (a + b) * 0.5 + Vec2{(b - a).y, (a - b).x} * 0.1;
            auto r = t.s.execute("dimlinear",
                                 {{"p1", {a.x, a.y}}, {"p2", {b.x, b.y}}, {"at", {at.x, at.y}}});
            // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda
            // returns the handles.
            EXPECT_TRUE(r.ok()) << error_text(r);
        }
        std::vector<Handle> listed;
        for (std::size_t i : c.order) listed.push_back(made[i]);
        // Read after the dimensions are added, so that they do not count as made by the join.
        next = t.drawing().next_handle;
        return listed;
    };
    {
        Sheet t;
        const std::vector<Handle> listed = set_up(t);
        json list = json::array();
        for (Handle h : listed) list.push_back(h.hex());
        auto r = t.s.execute("join", {{"handles", list}});
        out += r.ok() ? "reply " + r->get().dump() + "\n" : "refused " + error_text(r) + "\n";
        // Kept so that the typed command's drawing can be held against it.
        by_channel = drawing_text(t.drawing(), next);
        out += by_channel;
    }
    {
        Sheet t;
        const std::vector<Handle> listed = set_up(t);
        (void)t.h.echoed();
        // The typed command then takes the selection as listed, without picks.
        t.s.settings.pickfirst = true;
        t.s.set_selection(listed);
        t.type({"join"});
        for (const std::string& line : t.h.echoed()) out += "echo " + line + "\n";
        const std::string typed = drawing_text(t.drawing(), next);
        // A difference puts the whole second drawing into the record instead of the short line, so
        // it shows up in the comparison with the file.
        out += typed == by_channel ? "typed: the same drawing\n" : typed;
    }
    return out;
}

// Which objects join, in what order and in which direction, the entity that
// results and its properties, the ties that follow it and the messages:
// all as recorded in the data folder (ZENDRAL_UPDATE_GOLDEN=1 records them
// anew).
TEST(JoinRecorded, ResultsAreAsRecorded) {
    std::string actual;
    for (const JoinCase& c : recorded_cases()) actual += join_record(c);
    const std::filesystem::path golden = zendral_test::data_dir() / "join_cases.txt";
    // The first character has to be 1; an unset or empty variable compares as usual. When
    // recording, the test returns without checking any result.
    if (const char* update = std::getenv("ZENDRAL_UPDATE_GOLDEN"); update && *update == '1') {
        // Written and read in binary mode so that line ends are not translated and the comparison
        // is byte for byte on each platform.
        std::ofstream(golden, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << golden;
    std::stringstream expected;
    expected << in.rdbuf();
    // The whole text decides whether the test passes. The loop after it just finds the first line
    // that differs for the message.
    if (actual == expected.str()) return;
    std::istringstream a(actual), e(expected.str());
    std::string al, el, section;
    int n = 1;
    while (std::getline(e, el)) {
        if (!std::getline(a, al) || al != el) break;
        // True for lines that begin with "== ". The section is set after the line was found equal,
        // so it names the last heading both texts agree on.
        if (el.rfind("== ", 0) == 0) section = el;
        ++n;
    }
    FAIL() << "the joins differ from " << golden << " at line " << n << " (case " << section
           << ")\nexpected: " << el << "\nactual:   " << al;
}

// --- What a chain costs ---

namespace jc = zendral_engine::cmd::join_chain;

// The rule the chain follows, by the plain scan of every waiting piece.
std::vector<std::pair<int, bool>> scanned_chain(const std::vector<jc::Tagged<int>>& all) {
    // The first piece starts the chain unreversed, so the list must not be empty. The flag in each
    // pair says whether the piece is run backwards.
    std::deque<std::pair<int, bool>> out{{all.front().piece, false}};
    // The two free ends of the chain. Each piece that joins moves one of them to its own far
    // point.
    Vec2 start = all.front().start, end = all.front().end;
    std::vector<jc::Tagged<int>> waiting(all.begin() + 1, all.end());
    const auto meets = [](Vec2 a, Vec2 b) { return a.dist(b) <= jc::kMeet; };
    // Each round places at most one piece and then starts again at the front of the list, so an
    // earlier piece that was passed over comes first as soon as an end reaches it. The loop ends
    // after a round that places nothing.
    for (bool placed = true; placed;) {
        placed = false;
        for (auto it = waiting.begin(); it != waiting.end() && !placed; ++it) {
            placed = true;
            // The order of the four tests is part of the rule: the chain's end goes before its
            // start, and at either of them the piece's own direction goes before the reversed one.
            // A piece that would fit both ends is therefore added at the back.
            if (meets(it->start, end)) {
                out.push_back({it->piece, false});
                end = it->end;
            } else if (meets(it->end, end)) {
                out.push_back({it->piece, true});
                end = it->start;
            } else if (meets(it->end, start)) {
                out.push_front({it->piece, false});
                start = it->start;
            } else if (meets(it->start, start)) {
                out.push_front({it->piece, true});
                start = it->end;
            } else {
                placed = false;
            }
            if (placed) waiting.erase(it);
        }
    }
    return {out.begin(), out.end()};
}

// Pieces numbered in list order, reversed ones negated past the first.
std::vector<std::pair<int, bool>> grid_chain(const std::vector<jc::Tagged<int>>& all,
                                             std::size_t* looked = nullptr) {
    std::vector<jc::Tagged<int>> pieces = all;
    // Numbers are doubled to leave the lowest bit free for the direction. Piece 3 goes in as 6 and
    // comes out as 7 when reversed, which is read back as 3 and true. It works as long as a piece
    // is reversed no more than once; a second time would give 8, which is piece 4.
    for (jc::Tagged<int>& t : pieces) t.piece = 2 * t.piece;
    const jc::Chained<int> c = jc::chain(
        std::move(pieces), [](int p) { return p + 1; }, looked);
    std::vector<std::pair<int, bool>> out;
    for (int p : c.pieces) out.push_back({p / 2, p % 2 == 1});
    return out;
}

jc::Tagged<int> piece(int n, Vec2 a, Vec2 b) {
    // The handle is one more than the number, so piece 0 does not get handle 0.
    return {Handle{static_cast<std::uint64_t>(n + 1)}, n, a, b};
}

TEST(JoinChain, TakesThePieceAPlainScanTakes) {
    // Ends on a coarse lattice, some moved within the tolerance and some just
    // past it, many sharing a point: every tie between candidates shows.
    for (std::uint32_t seed = 0; seed < 400; ++seed) {
        Lcg rng{seed + 1000};
        const auto end_point = [&] {
            Vec2 p{static_cast<double>(rng.below(4)), static_cast<double>(rng.below(3))};
            const std::uint32_t r = rng.below(10);
            // Three ends in ten are moved: by 0.9e-6 and by about 0.99e-6, both within the
            // tolerance, and by 1.1e-6, past it. Meeting does not carry over from one end to the
            // next: the first two both meet the lattice point but are about 1.75e-6 apart.
            if (r == 0) p = p + Vec2{0.9e-6, 0.0};
            if (r == 1) p = p + Vec2{-0.7e-6, 0.7e-6};
            if (r == 2) p = p + Vec2{1.1e-6, 0.0};
            return p;
        };
        std::vector<jc::Tagged<int>> all;
        // From 2 to 26 pieces on 12 lattice points, so several pieces usually compete for the same
        // end of the chain.
        const int n = 2 + static_cast<int>(rng.below(25));
        for (int k = 0; k < n; ++k) all.push_back(piece(k, end_point(), end_point()));
        ASSERT_EQ(grid_chain(all), scanned_chain(all)) << "seed " << seed;
    }
}

TEST(JoinChain, EachRoundLooksOnlyNearTheChainEnds) {
    struct Case {
        const char* name;
        std::vector<jc::Tagged<int>> pieces;
    };
    constexpr int kCount = 20'000;
    Lcg rng{7};
    // A staircase of unit steps east or north at random, listed shuffled,
    // each piece drawn either way.
    std::vector<jc::Tagged<int>> path;
    Vec2 at{0, 0};
    for (int k = 0; k < kCount; ++k) {
        // Going east or north alone, the path cannot return to an earlier point. Each inner corner
        // belongs to exactly two pieces, and the whole path must come out as one chain.
        const Vec2 next = at + (rng.below(2) ? Vec2{1, 0} : Vec2{0, 1});
        path.push_back(rng.below(2) ? piece(k, at, next) : piece(k, next, at));
        at = next;
    }
    // The exchange partner is at index 1 or later, so the first piece of the path stays first in
    // the list and the chain grows from there towards the far end.
    for (std::size_t k = path.size(); k > 2; --k)
        std::swap(path[k - 1], path[1 + rng.below(static_cast<std::uint32_t>(k - 1))]);
    // Petals out of one point and back: every other step of the chain ends
    // where half of all the pieces start.
    std::vector<jc::Tagged<int>> flower;
    for (int k = 0; k < kCount / 2; ++k) {
        // Each tip is at its own distance 1 + k from the centre, so no two tips meet. From a tip
        // only the other half of the same petal can follow, while at the centre all the unused
        // ones are candidates.
        const Vec2 tip{std::cos(k * 1e-4) * (1 + k), std::sin(k * 1e-4) * (1 + k)};
        flower.push_back(piece(2 * k, {0, 0}, tip));
        flower.push_back(piece(2 * k + 1, tip, {0, 0}));
    }
    for (std::size_t k = flower.size(); k > 2; --k)
        std::swap(flower[k - 1], flower[1 + rng.below(static_cast<std::uint32_t>(k - 1))]);
    // The shuffle carried the numbers along with the pieces; afterwards a number is again the
    // piece's place in the list.
    for (int k = 0; k < kCount; ++k) flower[static_cast<std::size_t>(k)].piece = k;
    const Case cases[] = {{"a shuffled path", path}, {"petals of one point", flower}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t looked = 0;
        // All pieces have to end up in the chain, so the low count below cannot come from stopping
        // early.
        EXPECT_EQ(grid_chain(c.pieces, &looked).size(), c.pieces.size());
        // A plain scan looks at about a quarter of the square of the count.
        EXPECT_LE(looked, 16u * c.pieces.size());
    }
}

} // namespace
