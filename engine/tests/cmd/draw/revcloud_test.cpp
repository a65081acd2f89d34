// REVCLOUD: the cloud's vertices around rectangles, polygons, freehand paths
// and object outlines, the arc length setting, the JSON errors, and the typed
// command with its options.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "cmd/draw/revcloud.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

// A named namespace around the anonymous one keeps these helpers apart from
// those of the other tests compiled in the same batch.
namespace revcloud_test {
namespace {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_geom::kPi;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::LwPolyline;
namespace fx = zendral_engine::draw_fixture;
namespace d2 = zendral_engine::cmd::draw2;

// The square (0, 0)–(10, 10) cut into unit chords, counter-clockwise from
// (0, 0): 40 vertices.
std::vector<Vec2> unit_square_cloud() {
    // Each side adds its first corner and leaves the last to the next side, so no corner appears
    // twice. The final point is (0, 1); the chord back to (0, 0) comes from the polyline being
    // closed.
    std::vector<Vec2> out;
    for (int j = 0; j < 10; ++j) out.push_back({double(j), 0});
    for (int j = 0; j < 10; ++j) out.push_back({10, double(j)});
    for (int j = 0; j < 10; ++j) out.push_back({10.0 - j, 10});
    for (int j = 0; j < 10; ++j) out.push_back({0, 10.0 - j});
    return out;
}

// Gives the same ring with another starting vertex: rotating the square by 20 starts it at (10,
// 10), by 10 at (10, 0). The vector is taken by value, so the caller's copy keeps its order;
// `first` may not exceed its size.
std::vector<Vec2> rotated(std::vector<Vec2> v, std::size_t first) {
    std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(first), v.end());
    return v;
}

// Checks a cloud vertex by vertex in order, so the starting corner and the direction matter as
// well as the shape. Coordinates get a tolerance because they come from divisions, while the bulge
// and the widths are compared exactly.
void expect_cloud(const zendral_model::Entity& e, const std::vector<Vec2>& points, double bulge,
                  const std::string& what, double end_width = 0.0) {
    const auto* pl = e.kind.get<LwPolyline>();
    ASSERT_NE(pl, nullptr) << what;
    EXPECT_TRUE(pl->closed) << what;
    EXPECT_EQ(pl->const_width, 0.0) << what;
    EXPECT_EQ(pl->elevation, 0.0) << what;
    EXPECT_FALSE(pl->plinegen) << what;
    // Has to hold before the loop, which indexes the polyline's vertices by the expected points.
    ASSERT_EQ(pl->vertices.size(), points.size()) << what;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PolyVertex& v = pl->vertices[i];
        EXPECT_NEAR(v.p.x, points[i].x, 1e-9) << what << " vertex " << i;
        EXPECT_NEAR(v.p.y, points[i].y, 1e-9) << what << " vertex " << i;
        EXPECT_EQ(v.bulge, bulge) << what << " vertex " << i;
        EXPECT_EQ(v.start_width, 0.0) << what;
        EXPECT_EQ(v.end_width, end_width) << what;
    }
}

// An entity of another kind counts as 0 vertices, so a wrong result shows up as a failed
// comparison and not as a null access.
std::size_t vertex_count(const zendral_model::Entity& e) {
    const auto* pl = e.kind.get<LwPolyline>();
    return pl ? pl->vertices.size() : 0;
}

TEST(RevcloudJson, RectanglesAndPolygonsKeepTheirCorners) {
    struct Case {
        std::string what;
        json args;
        // Left empty where the half-unit outline built below is expected, which saves repeating it
        // for each unusable length.
        std::vector<Vec2> points;
        double bulge;
    };
    // The closing point repeats the first one, yet 40 vertices are expected, so the repeat must
    // not become a vertex. Without it the last point is (10, 0), which is where the reversed
    // outline begins.
    const json clockwise = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    // In the rounding row the long sides get 3 arcs of about 0.83 and the short ones 1 each, 3 + 1
    // + 3 + 1 = 8 vertices. Reversing changes the sign of the bulge and leaves the vertices in
    // place.
    const std::vector<Case> cases = {
        {"rectangle", {{"p1", {0, 0}}, {"p2", {10, 10}}}, unit_square_cloud(), 0.5},
        {"reversed",
         {{"p1", {0, 0}}, {"p2", {10, 10}}, {"reverse", true}},
         unit_square_cloud(),
         -0.5},
        // From the opposite corner the outline starts there, still counter-clockwise.
        {"other corners",
         {{"p1", {10, 10}}, {"p2", {0, 0}}},
         rotated(unit_square_cloud(), 20),
         0.5},
        // Clockwise points are turned round, so the cloud starts at the last.
        {"clockwise", {{"points", clockwise}}, rotated(unit_square_cloud(), 10), 0.5},
        // 2.5 rounds away from zero to 3 arcs; a short edge still gets one.
        {"rounding",
         {{"p1", {0, 0}}, {"p2", {2.5, 0.2}}},
         {{0, 0},
          {2.5 / 3, 0},
          {5.0 / 3, 0},
          {2.5, 0},
          {2.5, 0.2},
          {2.5 * 2 / 3, 0.2},
          {2.5 / 3, 0.2},
          {0, 0.2}},
         0.5},
        // An unusable arcLength falls back to the default (0.5 imperial).
        {"default length", {{"p1", {0, 0}}, {"p2", {1, 1}}, {"arcLength", 0}}, {}, 0.5},
        {"negative length", {{"p1", {0, 0}}, {"p2", {1, 1}}, {"arcLength", -3}}, {}, 0.5},
        {"text length", {{"p1", {0, 0}}, {"p2", {1, 1}}, {"arcLength", "3"}}, {}, 0.5},
    };
    // The outline of the 1 by 1 rectangle at the imperial default: 1 / 0.5 = 2 arcs a side, 8
    // vertices.
    std::vector<Vec2> half_unit;
    for (int j = 0; j < 2; ++j) half_unit.push_back({0.5 * j, 0});
    for (int j = 0; j < 2; ++j) half_unit.push_back({1, 0.5 * j});
    for (int j = 0; j < 2; ++j) half_unit.push_back({1 - 0.5 * j, 1});
    for (int j = 0; j < 2; ++j) half_unit.push_back({0, 1 - 0.5 * j});
    for (const Case& c : cases) {
        // The harness is started in imperial units because the rows with an unusable length expect
        // 0.5.
        Harness h(false);
        json args = c.args;
        // Rows without a length get 1. Those that bring an unusable one must keep it, or the
        // fallback would go untested.
        if (!args.contains("arcLength")) args["arcLength"] = 1;
        auto r = h.session().execute("revcloud", args);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
        expect_cloud(fx::added(h.session(), *r), c.points.empty() ? half_unit : c.points, c.bulge,
                     c.what);
        // The JSON runner leaves the setting alone.
        EXPECT_EQ(fx::header(h.session(), "REVCLOUDARCLEN"), nullptr) << c.what;
    }
}

TEST(RevcloudJson, FreehandPathsAreSampledEvenly) {
    Harness h;
    // A 3-4-5 triangle, perimeter 12: arc length 2 gives 6 points 2 apart.
    auto r = h.session().execute("revcloud.freehand",
                                 {{"freehand", {{0, 0}, {4, 0}, {4, 3}}}, {"arcLength", 2}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    // Samples lie at 0, 2, 4, 6, 8 and 10 along the path. The corner (4, 3) is at 7 and is passed
    // over: the sample at 8 is 1 down the hypotenuse, at (3.2, 2.4), and the one at 10 is 3 down,
    // at (1.6, 1.2).
    expect_cloud(fx::added(h.session(), *r),
                 {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4 - 0.8, 3 - 0.6}, {1.6, 1.2}}, 0.5, "triangle");
    // However short the path, at least three arcs.
    auto tiny = h.session().execute(
        "revcloud", {{"freehand", {{0, 0}, {0.2, 0}, {0, 0.15}}}, {"arcLength", 1}});
    ASSERT_TRUE(tiny.ok()) << tiny.error().text();
    // The path is 0.2 + 0.25 + 0.15 = 0.6 long, which would round to a single arc of length 1.
    EXPECT_EQ(vertex_count(fx::added(h.session(), *tiny)), 3u);
}

// The style is matched without regard to case but not trimmed: the name with a trailing blank at
// the end of this test gives a normal cloud.
TEST(RevcloudJson, CalligraphyWidensEveryArc) {
    for (const char* style : {"calligraphy", "CALLIGRAPHY", "Calligraphy"}) {
        Harness h;
        auto r = h.session().execute(
            "revcloud", {{"p1", {0, 0}}, {"p2", {10, 10}}, {"arcLength", 0.5}, {"style", style}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        // The entity is kept in a named value because the polyline pointer taken from it must not
        // outlive it.
        const zendral_model::Entity cloud = fx::added(h.session(), *r);
        const auto* pl = cloud.kind.get<LwPolyline>();
        // Sides of 10 at arc length 0.5 give 20 arcs each, 80 in total.
        ASSERT_EQ(pl->vertices.size(), 80u);
        for (const PolyVertex& v : pl->vertices) {
            EXPECT_EQ(v.start_width, 0.0);
            // The width grows with the arc length: 0.15 times 0.5 is 0.075 at the end of an arc,
            // and the next arc starts at 0 again.
            EXPECT_EQ(v.end_width, 0.15 * 0.5);
        }
    }
    // Anything else is the normal style.
    Harness h;
    auto r = h.session().execute(
        "revcloud", {{"p1", {0, 0}}, {"p2", {1, 1}}, {"arcLength", 1}, {"style", "calligraphy "}});
    ASSERT_TRUE(r.ok());
    const zendral_model::Entity normal = fx::added(h.session(), *r);
    EXPECT_EQ(normal.kind.get<LwPolyline>()->vertices[0].end_width, 0.0);
}

TEST(RevcloudJson, DefaultArcLength) {
    struct Case {
        bool metric;
        // None leaves the header without the variable, so the units alone decide.
        std::optional<HVal> stored;
        double expected;
    };
    // Values that do not read as a number, such as "abc", a point or NaN, fall back to the default
    // of the units, 15 metric or 0.5 imperial. Zero and negative numbers do read, so they are
    // raised to 1e-6 and do not fall back.
    const std::vector<Case> cases = {
        {false, std::nullopt, 0.5},
        {true, std::nullopt, 15},
        {true, HVal::Real{2.5}, 2.5},
        {true, HVal::Int{3}, 3},
        {true, HVal::Str{" 2.5 "}, 2.5},
        {true, HVal::Str{"abc"}, 15},
        {false, HVal::Str{"abc"}, 0.5},
        {false, HVal::Point{{1, 2, 3}}, 0.5},
        {false, HVal::Real{std::nan("")}, 0.5},
        {false, HVal::Real{0}, 1e-6},
        {false, HVal::Real{-4}, 1e-6},
    };
    for (const Case& c : cases) {
        Harness h(c.metric);
        if (c.stored) (*h.session().doc_mut())->header.set("REVCLOUDARCLEN", *c.stored);
        EXPECT_EQ(d2::default_arc_length(h.session()), c.expected) << c.expected;
    }
    // Without a drawing.
    EXPECT_EQ(d2::default_arc_length(zendral_engine::Session::empty()), 0.5);
    // A tiny setting rises to a twenty-thousandth of the perimeter.
    Harness h;
    (*h.session().doc_mut())->header.set("REVCLOUDARCLEN", HVal::Int{0});
    auto r = h.session().execute("revcloud", {{"p1", {0, 0}}, {"p2", {10, 10}}});
    ASSERT_TRUE(r.ok());
    // A stored 0 reads as 1e-6, which would mean 40 million arcs around this square. The perimeter
    // of 40 divided by 20000 gives 0.002 instead, so each side of 10 gets 5000 arcs.
    EXPECT_EQ(vertex_count(fx::added(h.session(), *r)), 20000u);
}

TEST(RevcloudJson, Errors) {
    const std::string bad = "invalid parameters for `revcloud`: ";
    std::vector<json> many;
    // The points are distinct and lie on a curve of about 2 radians, so they do enclose an area
    // and their number is the reason for the refusal.
    for (int i = 0; i < 20001; ++i) many.push_back({std::cos(i * 1e-4), std::sin(i * 1e-4)});
    struct Case {
        std::string command;
        json args;
        std::string error;
    };
    // "xyz" does not read as a handle and counts as no shape given, while "FFFF" reads but finds
    // no object, hence the different messages. A bad element in `points` likewise drops the whole
    // list. The messages name `revcloud` for the polygonal and freehand commands too.
    const std::vector<Case> cases = {
        {"revcloud", json::object(), bad + "give {p1, p2}, {points}, {freehand} or {handle}"},
        {"revcloud", {{"p1", {0, 0}}}, bad + "give {p1, p2}, {points}, {freehand} or {handle}"},
        {"revcloud", {{"handle", "xyz"}}, bad + "give {p1, p2}, {points}, {freehand} or {handle}"},
        {"revcloud",
         {{"points", {{0, 0}, "x", {1, 1}}}},
         bad + "give {p1, p2}, {points}, {freehand} or {handle}"},
        {"revcloud.polygonal", {{"points", many}}, bad + "too many points"},
        {"revcloud.freehand", {{"freehand", many}}, bad + "too many points"},
        {"revcloud", {{"p1", {0, 0}}, {"p2", {10, 0}}}, bad + "the boundary needs an area"},
        {"revcloud.freehand",
         {{"freehand", {{0, 0}, {1, 1}, {2, 2}}}},
         bad + "the boundary needs an area"},
        {"revcloud", {{"points", {{0, 0}, {1, 1}, {0, 0}}}}, bad + "the boundary needs an area"},
        {"revcloud",
         {{"handle", "$line"}},
         "Select a closed polyline, circle, ellipse or closed spline."},
        {"revcloud",
         {{"handle", "$open"}},
         "Select a closed polyline, circle, ellipse or closed spline."},
        {"revcloud", {{"handle", "FFFF"}}, "no such object"},
    };
    for (const Case& c : cases) {
        Harness h;
        // The line and the open polyline are added anew for each case. Their handles are not known
        // when the table is built, so the table holds "$line" and "$open" and the real ones are
        // filled in below.
        const Handle line = fx::add(h.session(), fx::line(0, 0, 5, 5));
        LwPolyline open;
        open.vertices = {PolyVertex::make({0, 0}), PolyVertex::make({5, 0}),
                         PolyVertex::make({5, 5})};
        const Handle open_pl = fx::add(h.session(), EntityKind{open});
        json args = c.args;
        if (args.contains("handle") && args["handle"] == "$line") args["handle"] = line.hex();
        // This handle goes in as a number, the line's as hex text. Both rows expect the complaint
        // about the kind of object, so both forms must have been resolved to an entity first.
        if (args.contains("handle") && args["handle"] == "$open") args["handle"] = open_pl.value;
        // Taken after the two objects were added, so a later difference could come only from the
        // refused command.
        const auto before = h.session().docs[0].drawing;
        auto r = h.session().execute(c.command, args);
        ASSERT_FALSE(r.ok()) << c.error;
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(h.session().docs[0].drawing, before) << c.error;
    }
}

TEST(RevcloudJson, AroundAnObjectWhichItReplaces) {
    struct Case {
        std::string what;
        EntityKind source;
        std::size_t vertices;
    };
    // Closed with sides of 8: a perimeter of 32, thus 32 arcs of length 1.
    LwPolyline square;
    square.vertices = {PolyVertex::make({0, 0}), PolyVertex::make({8, 0}), PolyVertex::make({8, 8}),
                       PolyVertex::make({0, 8})};
    square.closed = true;
    // A spline of degree 1 follows its control points in straight lines, so this one is a square
    // of side 6 with a perimeter of 24.
    zendral_geom::Spline closed_spline =
        zendral_geom::Spline::from_control({{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}}, 1);
    closed_spline.closed = true;
    // Each count is the outline's perimeter rounded at arc length 1. The circle's 71 sides add up
    // to about 62.81, hence 63; the ellipse with half axes 10 and 5 measures about 48.4, hence 48.
    const std::vector<Case> cases = {
        // A 71-gon of perimeter 71 · 2 · 10 · sin(π/71): 63 arcs of about 1.
        {"circle", fx::circle(3, 4, 10), 63},
        {"square polyline", EntityKind{square}, 32},
        {"ellipse", EntityKind{zendral_model::Ellipse{{0, 0, 0}, {10, 0, 0}, 0.5, 0, 2 * kPi}}, 48},
        {"closed spline", EntityKind{closed_spline}, 24},
    };
    for (const Case& c : cases) {
        Harness h;
        zendral_model::Common common;
        // Layer, colour and linetype are set to particular values so that the check on `common`
        // can tell properties taken over from the source from freshly made ones.
        common.layer = "Clouds";
        common.color = zendral_color::Color::Index{3};
        common.linetype = "DASHED";
        const Handle source =
            *(*h.session().doc_mut())->add(zendral_model::Space::model(), common, c.source);
        auto r = h.session().execute("revcloud", {{"handle", source.hex()}, {"arcLength", 1}});
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
        const auto model = fx::model(h.session());
        // One entity remains: the cloud has taken the source's place and does not stand next to
        // it.
        ASSERT_EQ(model.size(), 1u) << c.what;
        EXPECT_EQ(model[0].common, common) << c.what;
        EXPECT_EQ(vertex_count(model[0]), c.vertices) << c.what;
        EXPECT_EQ(model[0].kind.get<LwPolyline>()->vertices[0].bulge, 0.5) << c.what;
        // One step puts the object back.
        ASSERT_TRUE(h.session().undo().ok());
        ASSERT_EQ(fx::model(h.session()).size(), 1u);
        // Comparing the kind shows that the source itself is back, and not the cloud, which would
        // also count as one entity.
        EXPECT_EQ(fx::model(h.session())[0].kind, c.source) << c.what;
    }
}

TEST(RevcloudJson, CircleOutlineIsA71Gon) {
    Harness h;
    const Handle circle = fx::add(h.session(), fx::circle(1, 2, 10));
    auto outline = d2::object_outline(h.session(), circle);
    ASSERT_TRUE(outline.ok());
    // 71 distinct points and the first one again at the end. At i = 71 the angle below is a full
    // turn, so the loop checks the closing point too.
    ASSERT_EQ(outline->size(), 72u);
    for (std::size_t i = 0; i < outline->size(); ++i) {
        const double a = 2 * kPi * double(i) / 71;
        EXPECT_NEAR((*outline)[i].x, 1 + 10 * std::cos(a), 1e-12) << i;
        EXPECT_NEAR((*outline)[i].y, 2 + 10 * std::sin(a), 1e-12) << i;
    }
    const Handle dot = fx::add(h.session(), fx::circle(0, 0, 1e-10));
    auto tiny = d2::object_outline(h.session(), dot);
    ASSERT_TRUE(tiny.ok());
    // A radius of 1e-10 does not make the call fail, but the outline shrinks to 2 points, too few
    // to enclose an area.
    EXPECT_EQ(tiny->size(), 2u);
}

// --- The typed command ---

struct Typed : fx::Script {
    // Echoes from starting the session are taken away here, so a test sees those of its own lines.
    explicit Typed(bool metric = false) : Script(metric) { h.echoed(); }
    // Collects the polylines of model space as copies, in model order. A polyline that a test drew
    // itself would count as a cloud too; the typed tests add a circle or a line where they need an
    // object.
    std::vector<zendral_model::Entity> clouds() const {
        std::vector<zendral_model::Entity> out;
        for (auto& e : fx::model(h.session()))
            if (e.kind.get<LwPolyline>()) out.push_back(e);
        return out;
    }
};

TEST(RevcloudTyped, StartLineTellsTheSettings) {
    struct Case {
        std::string command;
        bool metric;
        std::optional<HVal> stored;
        std::string line;
    };
    // Minimum and maximum show the same number because there is one arc length setting. The type
    // follows from the command that was started, and a setting stored as the text "2.5" is shown
    // like a number.
    const std::vector<Case> cases = {
        {"revcloud", true, std::nullopt,
         "Minimum arc length: 15.0000   Maximum arc length: 15.0000   Style: Normal   Type: "
         "Rectangular"},
        {"revcloud.polygonal", false, std::nullopt,
         "Minimum arc length: 0.5000   Maximum arc length: 0.5000   Style: Normal   Type: "
         "Polygonal"},
        {"revcloud.freehand", false, HVal::Str{"2.5"},
         "Minimum arc length: 2.5000   Maximum arc length: 2.5000   Style: Normal   Type: "
         "Freehand"},
    };
    for (const Case& c : cases) {
        Typed t(c.metric);
        // The setting goes in before the command is typed, since the line is written as the
        // command starts.
        if (c.stored) (*t.h.session().doc_mut())->header.set("REVCLOUDARCLEN", *c.stored);
        t.type({c.command});
        EXPECT_TRUE(t.echoed(c.line)) << c.line;
    }
}

TEST(RevcloudTyped, Prompts) {
    // The tail shared by the three first-point prompts. It belongs to the first point alone: once
    // a point is given, the prompts below no longer offer it.
    const std::string options =
        " or [Arc length/Object/Rectangular/Polygonal/Freehand/Style] <Object>:";
    struct Case {
        std::vector<std::string> lines;
        std::string prompt;
        // The last point given, from which the next one is aimed; none while no point exists or
        // while a value, a style or an object is asked for.
        std::optional<Vec2> base;
    };
    // Switching the type with "p" or "f" changes the question but not the name in front, which
    // stays that of the command typed. Undo is offered from the second point on, and an empty line
    // at the first prompt leads to the same question as "o".
    const std::vector<Case> cases = {
        {{"revcloud"}, "REVCLOUD Specify first corner point" + options, {}},
        {{"revcloud", "1,1"}, "REVCLOUD Specify opposite corner:", Vec2{1, 1}},
        {{"revcloud.polygonal"}, "REVCLOUD.POLYGONAL Specify start point" + options, {}},
        {{"revcloud", "p", "1,1"}, "REVCLOUD Specify next point:", Vec2{1, 1}},
        {{"revcloud", "p", "1,1", "2,1"}, "REVCLOUD Specify next point or [Undo]:", Vec2{2, 1}},
        {{"revcloud.freehand"}, "REVCLOUD.FREEHAND Specify first point" + options, {}},
        {{"revcloud", "f", "1,1", "2,1"},
         "REVCLOUD Guide crosshairs along cloud path:",
         Vec2{2, 1}},
        {{"revcloud", "a"}, "REVCLOUD Specify minimum length of arc <0.5000>:", {}},
        {{"revcloud", "s"}, "REVCLOUD Select arc style or [Normal/Calligraphy] <Normal>:", {}},
        {{"revcloud", "o"}, "REVCLOUD Select object:", {}},
        {{"revcloud", ""}, "REVCLOUD Select object:", {}},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt);
        EXPECT_EQ(t.h.session().current_prompt()->base, c.base) << c.prompt;
    }
}

TEST(RevcloudTyped, RectangleFinishesOnTheSecondCorner) {
    Typed t;
    // The length is set before the corners because the second corner completes the cloud at once,
    // without an Enter.
    t.type({"revcloud", "a", "1", "0,0", "10,10"});
    const auto clouds = t.clouds();
    ASSERT_EQ(clouds.size(), 1u);
    expect_cloud(clouds[0], unit_square_cloud(), 0.5, "typed rectangle");
    EXPECT_TRUE(t.echoed("Revision cloud finished."));
    EXPECT_EQ(t.h.prompt(), "Command:");
    // The arc length is remembered in the drawing.
    EXPECT_EQ(*fx::header(t.h.session(), "REVCLOUDARCLEN"), HVal(HVal::Real{1}));
    auto undone = t.h.session().undo();
    ASSERT_TRUE(undone.ok());
    // The undo step is titled after the type of the cloud, not after the command.
    EXPECT_EQ(*undone, std::optional<std::string>("Rectangular"));
    EXPECT_TRUE(t.clouds().empty());
}

TEST(RevcloudTyped, PolygonFreehandAndStyle) {
    struct Case {
        std::vector<std::string> lines;
        std::size_t vertices;
        double end_width;
    };
    // The same triangle of perimeter 12 gives 12 vertices where corners are kept and 12 / 1.5 = 8
    // where the path is sampled. In the style rows a 2 by 2 square at length 1 gives 8 arcs, each
    // 0.15 wide at its end; choosing "n" after "Calligraphy" brings the width back to 0.
    const std::vector<Case> cases = {
        // Polygonal keeps the corners: 4 + 3 + 5 chords of the 3-4-5 triangle.
        {{"revcloud.polygonal", "a", "1", "0,0", "4,0", "4,3", ""}, 12, 0},
        // Undo drops the last point before it counts.
        {{"revcloud.polygonal", "a", "1", "0,0", "4,0", "9,9", "u", "4,3", ""}, 12, 0},
        // Freehand spaces its points along the path: 12 / 1.5 = 8.
        {{"revcloud.freehand", "a", "1.5", "0,0", "4,0", "4,3", ""}, 8, 0},
        {{"revcloud", "s", "c", "a", "1", "0,0", "2,2"}, 8, 0.15},
        {{"revcloud", "s", "Calligraphy", "s", "n", "a", "1", "0,0", "2,2"}, 8, 0},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        const auto clouds = t.clouds();
        ASSERT_EQ(clouds.size(), 1u) << c.lines.size();
        EXPECT_EQ(vertex_count(clouds[0]), c.vertices) << c.lines[0];
        // One vertex stands for the cloud here, as the JSON test above checks the widths of each
        // arc.
        EXPECT_EQ(clouds[0].kind.get<LwPolyline>()->vertices[0].end_width, c.end_width);
        EXPECT_EQ(t.h.prompt(), "Command:");
    }
}

TEST(RevcloudTyped, RefusalsKeepThePoints) {
    Typed t;
    // The corner (5, 0) lies level with (0, 0), so the rectangle has no area. The corner is
    // refused and the first one kept, which is why the same question stands afterwards.
    t.type({"revcloud", "0,0", "5,0"});
    const std::string refused = "The revision cloud needs at least three points enclosing an area.";
    EXPECT_TRUE(t.echoed(refused));
    EXPECT_EQ(t.h.prompt(), "REVCLOUD Specify opposite corner:");
    // Without clearing, the message from the refused corner would satisfy the next check even if
    // Enter echoed nothing.
    t.echoes.clear();
    t.type({""});
    EXPECT_TRUE(t.echoed(refused));
    EXPECT_TRUE(t.clouds().empty());

    // A second session leaves the refused rectangle behind. The two bad lengths differ: -1 reads
    // as a number but is not positive, "abc" does not read, and after both the question stands
    // with its old default.
    Typed arc;
    arc.type({"revcloud", "a", "-1"});
    EXPECT_TRUE(arc.echoed("Requires a positive value."));
    arc.type({"abc"});
    EXPECT_EQ(arc.h.prompt(), "REVCLOUD Specify minimum length of arc <0.5000>:");
    // Enter keeps the value and closes the question.
    arc.type({""});
    // Finding the text at position 0 makes this a prefix check, so the option list that follows it
    // need not be repeated.
    EXPECT_EQ(arc.h.prompt().rfind("REVCLOUD Specify first corner point", 0), 0u);
    // Accepting the default writes nothing: the setting remains absent, and a later run still
    // takes its value from the units.
    EXPECT_EQ(fx::header(arc.h.session(), "REVCLOUDARCLEN"), nullptr);
}

TEST(RevcloudTyped, ObjectOption) {
    struct Case {
        EntityKind fixture;
        std::vector<std::string> lines;
        std::string message;
        bool replaced;
    };
    // Objects are picked by a point on their outline: (10, 0) and (0, 10) lie on the circle of
    // radius 10, (50, 50) hits nothing. The line is hit at its middle but refused for its kind.
    const std::vector<Case> cases = {
        {fx::circle(0, 0, 10),
         {"revcloud", "a", "1", "o", "10,0"},
         "Revision cloud finished.",
         true},
        // Enter at the first prompt is the Object default.
        {fx::circle(0, 0, 10),
         {"revcloud", "a", "1", "", "0,10"},
         "Revision cloud finished.",
         true},
        {fx::circle(0, 0, 10), {"revcloud", "o", "50,50"}, "*Invalid selection*", false},
        {fx::line(0, 0, 10, 0),
         {"revcloud", "o", "5,0"},
         "Select a closed polyline, circle, ellipse or closed spline.",
         false},
    };
    for (const Case& c : cases) {
        Typed t;
        const Handle source = fx::add(t.h.session(), c.fixture);
        t.type(c.lines);
        EXPECT_TRUE(t.echoed(c.message)) << c.message;
        // The source must be gone exactly when the row says it was replaced; after a refusal it is
        // still found under its handle.
        EXPECT_EQ(t.h.drawing().entity(source) == nullptr, c.replaced) << c.message;
        const auto model = fx::model(t.h.session());
        ASSERT_EQ(model.size(), 1u) << c.message;
        if (c.replaced) {
            // The same count as for the circle of radius 10 in the JSON test, so the typed command
            // follows the same outline.
            EXPECT_EQ(vertex_count(model[0]), 63u);
            EXPECT_EQ(t.h.prompt(), "Command:");
        } else {
            // A miss and an unsuitable object both leave the question open for another pick.
            EXPECT_EQ(t.h.prompt(), "REVCLOUD Select object:");
        }
    }
    // Enter at "Select object" ends the command without a cloud.
    Typed t;
    // The first empty line takes the Object default, the second answers the selection itself.
    t.type({"revcloud", "", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_FALSE(t.echoed("*Cancel*"));
    EXPECT_TRUE(t.clouds().empty());
}

TEST(RevcloudTyped, Preview) {
    Typed t;
    // No command is running yet, so there is nothing to follow the cursor.
    EXPECT_TRUE(t.h.session().preview({5, 5}).empty());
    t.type({"revcloud", "a", "1", "0,0"});
    // The rectangle to the cursor, as the cloud it would make.
    auto preview = t.h.session().preview({10, 10});
    ASSERT_EQ(preview.size(), 1u);
    // Held to the same vertices as the finished cloud, so the preview cannot drift from what the
    // second corner would create.
    expect_cloud(preview[0], unit_square_cloud(), 0.5, "preview");
    // No area yet: the path to the cursor, open.
    preview = t.h.session().preview({10, 0});
    ASSERT_EQ(preview.size(), 1u);
    const auto* open = preview[0].kind.get<LwPolyline>();
    ASSERT_NE(open, nullptr);
    // A corner level with the first encloses nothing, and the cloud that would be refused is
    // replaced by the plain path from (0, 0) to the cursor.
    EXPECT_FALSE(open->closed);
    EXPECT_EQ(open->vertices,
              (std::vector<PolyVertex>{PolyVertex::make({0, 0}), PolyVertex::make({10, 0})}));
    // Too many arcs to follow the cursor: the path as well.
    preview = t.h.session().preview({1000, 1000});
    ASSERT_EQ(preview.size(), 1u);
    // At length 1 this rectangle would need 4000 arcs, so the preview falls back to an open
    // polyline although the area is there.
    EXPECT_FALSE(preview[0].kind.get<LwPolyline>()->closed);

    Typed polygonal;
    // The undo takes (4, 3) away, leaving two points. The cursor at (0, 3) serves as the third and
    // encloses an area with them, so a closed cloud is shown before that point is given.
    polygonal.type({"revcloud.polygonal", "0,0", "4,0", "4,3", "u"});
    preview = polygonal.h.session().preview({0, 3});
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_TRUE(preview[0].kind.get<LwPolyline>()->closed);
}

} // namespace
} // namespace revcloud_test
