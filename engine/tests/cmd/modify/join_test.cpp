// JOIN: the polyline made of lines, arcs and polylines, the merged arcs of
// one ellipse, the spline made of everything else, the refusals that leave
// the drawing as it was, where the result goes, and the typed command's echo.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "zendral_engine/cmd/modify/join.hpp"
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
constexpr double kTurn = 6.283185307179586;

EntityKind arc(Vec2 c, double r, double start, double end) {
    return EntityKind{Arc{{c.x, c.y, 0}, r, start, end}};
}
EntityKind ellipse(Vec2 major, double start, double end, Vec2 centre = {0, 0}) {
    return EntityKind{Ellipse{{centre.x, centre.y, 0}, {major.x, major.y, 0}, 0.5, start, end}};
}
EntityKind pline(std::vector<Vec2> points, bool closed = false, std::vector<double> bulges = {}) {
    LwPolyline pl;
    for (std::size_t i = 0; i < points.size(); ++i)
        pl.vertices.push_back({points[i], i < bulges.size() ? bulges[i] : 0.0, 0.0, 0.0});
    pl.closed = closed;
    return EntityKind{std::move(pl)};
}
EntityKind spline(std::vector<Vec2> control) {
    return EntityKind{zendral_model::Boxed<Spline>(Spline::from_control(std::move(control), 2))};
}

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
    if (!got) return ::testing::AssertionFailure() << "not a polyline";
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
    std::vector<Handle> listed;
    explicit Joining(const std::vector<EntityKind>& kinds) {
        for (const EntityKind& k : kinds) listed.push_back(add(k));
    }
    json args() const {
        json list = json::array();
        for (Handle h : listed) list.push_back(h.hex());
        return {{"handles", list}};
    }
    EngineResult<JsonValue> run() { return s.execute("join", args()); }
    static Handle result(const JsonValue& r) {
        return *Handle::parse_hex(r.get().at("handle").get<std::string>());
    }
};

TEST(JoinJson, LinesArcsAndPolylinesBecomeOnePolyline) {
    const double half = std::tan(kPi / 4); // bulge of a half turn
    struct Case {
        const char* name;
        std::vector<EntityKind> objects;
        std::vector<Vec2> points;
        std::vector<double> bulges;
        bool closed;
    };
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
        t.s.set_selection({t.listed.front()});
        auto r = t.run();
        ASSERT_TRUE(r.ok()) << error_text(r);
        const Handle made = Joining::result(*r);
        EXPECT_EQ(r->get()["handle"], made.hex());
        EXPECT_TRUE(polyline_is(t.kind<LwPolyline>(made), c.points, c.bulges, c.closed));
        // The joined objects are gone, the others untouched.
        const bool touching_nothing = c.objects.size() == 3;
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
        ASSERT_EQ(Joining::result(*r), t.listed.front());
        const Ellipse* e = t.kind<Ellipse>(t.listed.front());
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(e->start, c.start, 1e-9);
        EXPECT_NEAR(e->end, c.end, 1e-9);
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
        ASSERT_EQ(Joining::result(*r), t.listed.front());
        const Spline* s = t.kind<Spline>(t.listed.front());
        ASSERT_NE(s, nullptr);
        const auto [a, b] = ce::ends(*s);
        EXPECT_TRUE(near(a, c.from, 1e-9));
        EXPECT_TRUE(near(b, c.to, 1e-9));
        EXPECT_FALSE(s->closed);
        EXPECT_EQ(t.get(t.listed[1]), nullptr);
        EXPECT_EQ(t.count(), 1u);
    }
}

TEST(JoinJson, SplineClosedWhenItsEndsMeet) {
    Joining t({spline({{0, 0}, {5, 5}, {10, 0}}), line_kind({10, 0}, {0, 0})});
    auto r = t.run();
    ASSERT_TRUE(r.ok()) << error_text(r);
    const Spline* s = t.kind<Spline>(t.listed.front());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->closed);
}

TEST(JoinJson, RepeatedAndMissingHandles) {
    Joining t({line_kind({0, 0}, {10, 0}), line_kind({10, 0}, {20, 0})});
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
        const auto before = t.s.docs[t.s.current].drawing;
        auto r = t.run();
        EXPECT_EQ(error_text(r), c.error);
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
}

TEST(JoinJson, LockedObjectsAndNoDrawing) {
    for (const bool curves : {false, true}) {
        SCOPED_TRACE(curves ? "spline join" : "polyline join");
        Sheet t;
        const Handle a =
            t.add(curves ? spline({{0, 0}, {5, 5}, {10, 0}}) : line_kind({0, 0}, {10, 0}));
        const Handle b = t.add(line_kind({10, 0}, {20, 0}), Space::model(), "Fixed");
        t.lock("Fixed");
        const auto before = t.s.docs[t.s.current].drawing;
        auto r = zendral_engine::cmd::modify::join(t.s, std::vector<Handle>{a, b});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "An object is on a locked layer.");
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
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
    ASSERT_TRUE(t.s.space().is_model());
    auto r = t.s.execute("join", {{"handles", {circle.hex(), a.hex(), b.hex()}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    const Handle made = Joining::result(*r);
    EXPECT_EQ(t.drawing().space_of(made), paper);
    EXPECT_EQ(t.get(made)->common.layer, "Marks");
    EXPECT_EQ(t.count(paper), 1u);
    EXPECT_EQ(t.count(Space::model()), 1u);

    // And the other way round: model-space lines joined while the layout is current.
    Sheet u;
    const Handle c = u.line({0, 0}, {10, 0});
    const Handle d = u.line({10, 0}, {20, 0});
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
    EXPECT_EQ(*undone, std::optional<std::string>("Join"));
    EXPECT_NE(t.get(t.listed[0]), nullptr);
    EXPECT_NE(t.get(t.listed[1]), nullptr);
    EXPECT_EQ(t.count(), 2u);
}

// The typed JOIN: select, Enter, and the line it echoes.
TEST(JoinTyped, EchoesWhatWasJoined) {
    struct Case {
        std::vector<EntityKind> objects;
        std::vector<std::string> picks; // typed at "Select objects"
        const char* echo;
        std::size_t left;
    };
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
        t.h.session().settings.pickfirst = false;
        for (const EntityKind& k : c.objects) ASSERT_TRUE(t.h.session().add_entity(k).ok());
        t.type({"j"});
        EXPECT_EQ(t.h.prompt(), "JOIN Select objects:");
        t.type(c.picks);
        t.type({"<enter>"});
        EXPECT_TRUE(t.echoed(c.echo)) << zendral_engine::draw_fixture::script_of(t.echoes);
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
    s.set_selection({a, b});
    t.type({"join"});
    EXPECT_TRUE(t.echoed("2 objects joined into 1 polyline"));
    EXPECT_EQ(t.h.prompt(), "Command:");
    const auto left = zendral_engine::draw_fixture::model(s);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(
        polyline_is(left[0].kind.get<LwPolyline>(), {{0, 0}, {10, 0}, {10, 10}}, {0, 0, 0}, false));
}

// --- The pieces of the curve joins ---

TEST(JoinCurves, SameEllipse) {
    const Ellipse a{{1, 2, 0}, {4, 0, 0}, 0.5, 0, kTurn};
    const auto with = [&](Vec2 centre, Vec2 major, double ratio) {
        return Ellipse{{centre.x, centre.y, 0}, {major.x, major.y, 0}, ratio, 0, 1};
    };
    const Ellipse circle_a{{0, 0, 0}, {3, 0, 0}, 1.0, 0, kTurn};
    struct Case {
        const char* name;
        Ellipse first, second;
        std::optional<double> offset;
    };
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
        std::vector<I> intervals;
        std::vector<G> gaps;
    };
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
    EXPECT_TRUE(ce::merge_arcs({}).empty());
}

TEST(JoinCurves, SplinePiecesByKind) {
    Spline closed_spline = Spline::from_control({{0, 0}, {5, 5}, {10, 0}}, 2);
    closed_spline.closed = true;
    struct Case {
        const char* name;
        EntityKind kind;
        std::vector<std::pair<Vec2, Vec2>> ends;
    };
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
    const zendral_geom::Vec2 mid = pieces[0].eval((pieces[0].lo() + pieces[0].hi()) / 2);
    EXPECT_TRUE(near(mid, {5, 5}, 1e-9));
}

TEST(JoinCurves, JoinCurvesLeavesOtherSelectionsToThePolylineJoin) {
    Sheet t;
    const Handle a = t.line({0, 0}, {10, 0});
    const Handle b = t.line({10, 0}, {20, 0});
    const auto before = t.s.docs[t.s.current].drawing;
    auto r = ce::join_curves(t.s, std::vector<Handle>{a, b});
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r->has_value());
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

} // namespace
