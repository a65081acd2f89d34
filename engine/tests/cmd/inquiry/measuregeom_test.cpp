// The measuring commands: radius and angle measures against values worked
// out by hand, their errors word for word, measuregeom's modes handing the
// request on, and the commands typed at the command line.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/inquiry/measuregeom.hpp"
#include "inquiry_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace inquiry_fixture;
using zendral_engine::Session;
namespace ut = zendral_engine::cmd::utility;

EntityKind arc(Vec2 c, double r) {
    return EntityKind{zendral_model::Arc{{c.x, c.y, 0}, r, 0.0, 1.5}};
}

std::string hex(Handle h) {
    return h.hex();
}

// A drawing with a circle, an arc and three lines: two that cross at (5,0)
// and one parallel to the first.
struct Shapes {
    Session s = session_with_bare();
    Handle circle5 = add(s, "0", circle({1, 1}, 5));
    Handle arc25 = add(s, "0", arc({0, 0}, 2.5));
    Handle line = add(s, "0", inquiry_fixture::line({0, 0}, {12, 0}));
    Handle upright = add(s, "0", inquiry_fixture::line({5, -1}, {5, 8}));
    Handle parallel = add(s, "0", inquiry_fixture::line({0, 3}, {7, 3}));
};

constexpr const char* kRadius = "invalid parameters for `radius.measure`: ";
constexpr const char* kAngle = "invalid parameters for `angle.measure`: ";

// --- radius.measure ---

TEST(MeasureRadius, CirclesAndArcsByHandleAndSelection) {
    Shapes f;
    json r = ok(ut::run_radius, f.s, {{"handle", hex(f.circle5)}});
    EXPECT_EQ(r["radius"], 5.0);
    EXPECT_EQ(r["diameter"], 10.0);
    EXPECT_EQ(r["message"], "Radius = 5.0000\nDiameter = 10.0000");

    r = ok(ut::run_radius, f.s, {{"handle", hex(f.arc25)}});
    EXPECT_EQ(r["radius"], 2.5);
    EXPECT_EQ(r["diameter"], 5.0);
    EXPECT_EQ(r["message"], "Radius = 2.5000\nDiameter = 5.0000");

    // Two handles: only the first is measured; a whole number is a handle too.
    r = ok(ut::run_radius, f.s, {{"handles", {hex(f.arc25), hex(f.circle5)}}});
    EXPECT_EQ(r["radius"], 2.5);
    r = ok(ut::run_radius, f.s, {{"handle", f.circle5.value}});
    EXPECT_EQ(r["radius"], 5.0);

    // Without a handle, the selection; its first object is measured.
    f.s.set_selection({f.circle5, f.arc25});
    EXPECT_EQ(ok(ut::run_radius, f.s, json::object())["radius"], 5.0);
    EXPECT_EQ(f.s.selection(), (std::vector<Handle>{f.circle5, f.arc25}));

    // A diameter past the largest double is no number.
    const Handle huge = add(f.s, "0", circle({0, 0}, 1e308));
    r = ok(ut::run_radius, f.s, {{"handle", hex(huge)}});
    EXPECT_EQ(r["radius"], 1e308);
    EXPECT_TRUE(r["diameter"].is_null());
}

TEST(MeasureRadius, PaperSpaceCircleIsFound) {
    Session s = session_with_bare();
    ASSERT_FALSE((*s.doc_mut())->layouts.empty());
    const std::string layout = (*s.doc_mut())->layouts.front().name;
    const Handle h = add(s, "0", circle({0, 0}, 0.125), zendral_model::Space::paper(layout));
    const json r = ok(ut::run_radius, s, {{"handle", hex(h)}});
    EXPECT_EQ(r["message"], "Radius = 0.1250\nDiameter = 0.2500");
}

TEST(MeasureRadius, Errors) {
    Shapes f;
    struct Case {
        const char* what;
        json args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a line", {{"handle", hex(f.line)}}, std::string(kRadius) + "select an arc or circle"},
        {"no such object", {{"handle", "FFFFF"}}, std::string(kRadius) + "select an arc or circle"},
        {"nothing selected", json::object(), std::string(kRadius) + "`handle` is required"},
        {"null arguments", json(nullptr), std::string(kRadius) + "`handle` is required"},
        {"empty handles",
         {{"handles", json::array()}},
         std::string(kRadius) + "`handle` is required"},
    };
    const auto before = f.s.docs[f.s.current].drawing;
    for (const Case& c : cases) EXPECT_EQ(error(ut::run_radius, f.s, c.args), c.error) << c.what;
    // A malformed handle is the target reading's own error.
    EXPECT_FALSE(error(ut::run_radius, f.s, {{"handle", true}}).empty());
    EXPECT_EQ(f.s.docs[f.s.current].drawing, before);

    Session none = Session::empty();
    EXPECT_EQ(error(ut::run_radius, none, {{"handle", "2A"}}), "no active document");
}

// --- angle.measure ---

TEST(MeasureAngle, ThreePoints) {
    Session s = session_with_bare();
    struct Case {
        const char* what;
        json vertex, p1, p2;
        double angle;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"right angle", {0, 0}, {1, 0}, {0, 1}, 90, "Angle = 90.0000\xC2\xB0"},
        {"swapped", {0, 0}, {0, 1}, {1, 0}, 90, "Angle = 90.0000\xC2\xB0"},
        // Over half a turn counter-clockwise: the smaller angle is reported.
        {"reflex", {0, 0}, {1, 0}, {1, -1}, 45, "Angle = 45.0000\xC2\xB0"},
        {"same ray", {2, 2}, {5, 2}, {9, 2}, 0, "Angle = 0.0000\xC2\xB0"},
        {"straight", {0, 0}, {1, 0}, {-3, 0}, 180, "Angle = 180.0000\xC2\xB0"},
        // A ray of no length has the direction 0.
        {"p1 at the vertex", {0, 0}, {0, 0}, {0, -1}, 90, "Angle = 90.0000\xC2\xB0"},
        {"objects and text", {{"x", 1}, {"y", 1}}, "4,1", {1, 4}, 90, "Angle = 90.0000\xC2\xB0"},
        {"polar text", {0, 0}, "2<30", "2<150", 120, "Angle = 120.0000\xC2\xB0"},
    };
    for (const Case& c : cases) {
        const json r = ok(ut::run_angle, s, {{"vertex", c.vertex}, {"p1", c.p1}, {"p2", c.p2}});
        EXPECT_NEAR(r["angle"].get<double>(), c.angle, 1e-9) << c.what;
        EXPECT_EQ(r["message"], c.message) << c.what;
    }

    // Just short of a straight line on either side: a little under 180, never above.
    for (const json& p2 : {json{-1, -0.0001}, json{-1, 0.0001}}) {
        const double a =
            ok(ut::run_angle, s, {{"vertex", {0, 0}}, {"p1", {1, 0}}, {"p2", p2}})["angle"];
        EXPECT_LT(a, 180.0) << p2;
        EXPECT_GT(a, 179.99) << p2;
        const double swapped =
            ok(ut::run_angle, s, {{"vertex", {0, 0}}, {"p1", p2}, {"p2", {1, 0}}})["angle"];
        EXPECT_NEAR(swapped, a, 1e-9) << p2;
    }
}

TEST(MeasureAngle, TwoLinesMeasureTowardTheirFarEnds) {
    Shapes f;
    // The lines cross at (5,0); the far ends are (12,0) and (5,8).
    json r = ok(ut::run_angle, f.s, {{"h1", hex(f.line)}, {"h2", hex(f.upright)}});
    EXPECT_NEAR(r["angle"].get<double>(), 90.0, 1e-9);
    EXPECT_EQ(r["message"], "Angle = 90.0000\xC2\xB0");

    // Ends equally far from the crossing: the end point is taken. The line
    // from (2,0) to (8,6) crosses the upright at (5,3), 3√2 from either end;
    // toward (8,6) and (5,8) the angle is 45 (toward (2,0) it would be 135).
    const Handle diagonal = add(f.s, "0", line({2, 0}, {8, 6}));
    r = ok(ut::run_angle, f.s, {{"h1", hex(diagonal)}, {"h2", hex(f.upright)}});
    EXPECT_NEAR(r["angle"].get<double>(), 45.0, 1e-9);
    // A start strictly farther is taken: from (11,0) back to (6,0), crossing
    // the upright at (5,0): the start (11,0) and (5,8), 90 degrees.
    const Handle back = add(f.s, "0", line({11, 0}, {6, 0}));
    r = ok(ut::run_angle, f.s, {{"h1", hex(back)}, {"h2", hex(f.upright)}});
    EXPECT_NEAR(r["angle"].get<double>(), 90.0, 1e-9);
}

TEST(MeasureAngle, Errors) {
    Shapes f;
    struct Case {
        const char* what;
        json args;
        std::string error;
    };
    const std::string give = std::string(kAngle) + "give {vertex,p1,p2} or {h1,h2}";
    const std::vector<Case> cases = {
        {"no p2", {{"vertex", {0, 0}}, {"p1", {1, 0}}}, give},
        {"not a point", {{"vertex", {0, 0}}, {"p1", {1, 0}}, {"p2", {1}}}, give},
        {"nothing", json::object(), give},
        {"null", json(nullptr), give},
        {"one handle", {{"h1", hex(f.line)}}, give},
        {"handle as a number", {{"h1", f.line.value}, {"h2", f.upright.value}}, give},
        {"not hexadecimal", {{"h1", "XYZ"}, {"h2", hex(f.upright)}}, give},
        {"h1 a circle",
         {{"h1", hex(f.circle5)}, {"h2", hex(f.line)}},
         std::string(kAngle) + "h1 is not a line"},
        {"h1 missing",
         {{"h1", "FFFFF"}, {"h2", hex(f.line)}},
         std::string(kAngle) + "h1 is not a line"},
        {"h2 an arc",
         {{"h1", hex(f.line)}, {"h2", hex(f.arc25)}},
         std::string(kAngle) + "h2 is not a line"},
        {"parallel",
         {{"h1", hex(f.line)}, {"h2", hex(f.parallel)}},
         std::string(kAngle) + "lines are parallel"},
        {"the same line",
         {{"h1", hex(f.line)}, {"h2", hex(f.line)}},
         std::string(kAngle) + "lines are parallel"},
    };
    const auto before = f.s.docs[f.s.current].drawing;
    for (const Case& c : cases) EXPECT_EQ(error(ut::run_angle, f.s, c.args), c.error) << c.what;
    EXPECT_EQ(f.s.docs[f.s.current].drawing, before);

    Session none = Session::empty();
    EXPECT_EQ(error(ut::run_angle, none, {{"h1", "2A"}, {"h2", "2B"}}), "no active document");
    // Points need no drawing.
    EXPECT_EQ(
        ok(ut::run_angle, none, {{"vertex", {0, 0}}, {"p1", {1, 0}}, {"p2", {0, 1}}})["angle"],
        90.0);
}

// --- measuregeom ---

TEST(MeasureGeom, ModesHandTheRequestOn) {
    Shapes f;
    const json dist = {{"p1", {0, 0}}, {"p2", {3, 4}}};
    const json direct = ok(ut::run_measuregeom, f.s, dist);
    EXPECT_EQ(direct["distance"], 5.0);
    EXPECT_EQ(direct, f.s.execute("dist", dist)->get());

    struct Case {
        const char* mode;
        const char* key;
        double value;
    };
    const Case cases[] = {
        {"distance", "distance", 5}, {"D", "distance", 5},   {"RADIUS", "radius", 5},
        {"r", "radius", 5},          {"Angle", "angle", 90}, {"a", "angle", 90},
        {"ar", "area", 6},           {"AREA", "area", 6},
    };
    for (const Case& c : cases) {
        const json args = {{"mode", c.mode},
                           {"p1", {0, 0}},
                           {"p2", {3, 4}},
                           {"handle", hex(f.circle5)},
                           {"h1", hex(f.line)},
                           {"h2", hex(f.upright)},
                           {"points", {{0, 0}, {4, 0}, {4, 3}}}};
        const json r = ok(ut::run_measuregeom, f.s, args);
        ASSERT_TRUE(r.contains(c.key)) << c.mode << ": " << r.dump();
        EXPECT_NEAR(r[c.key].get<double>(), c.value, 1e-9) << c.mode;
    }
    // A mode that is not text is no mode: distance.
    EXPECT_EQ(
        ok(ut::run_measuregeom, f.s, {{"mode", 3}, {"p1", {0, 0}}, {"p2", {0, 2}}})["distance"],
        2.0);
}

TEST(MeasureGeom, FailuresPassThroughOrNameTheMode) {
    Shapes f;
    const std::string mode = "invalid parameters for `measuregeom`: mode must be distance, radius, "
                             "angle or area";
    for (const char* m : {"x", "", " r", "radii", "distance "})
        EXPECT_EQ(error(ut::run_measuregeom, f.s, {{"mode", m}}), mode) << '"' << m << '"';

    // No arguments: as dist with none.
    EXPECT_EQ(error(ut::run_measuregeom, f.s, json(nullptr)),
              f.s.execute("dist", json(nullptr)).error().text());
    EXPECT_NE(error(ut::run_measuregeom, f.s, json(nullptr)).find("`dist`"), std::string::npos);
    // The delegates' failures are their own.
    EXPECT_EQ(error(ut::run_measuregeom, f.s, {{"mode", "r"}, {"handle", hex(f.line)}}),
              std::string(kRadius) + "select an arc or circle");
    EXPECT_EQ(error(ut::run_measuregeom, f.s, {{"mode", "a"}}),
              std::string(kAngle) + "give {vertex,p1,p2} or {h1,h2}");
    EXPECT_EQ(error(ut::run_measuregeom, f.s, {{"mode", "ar"}, {"handle", hex(f.line)}}),
              f.s.execute("area", {{"handle", hex(f.line)}}).error().text());
}

TEST(MeasureGeom, RunByNameChangesNothingAndRecordsNoStep) {
    Shapes f;
    f.s.set_selection({f.arc25});
    const auto before = f.s.docs[f.s.current].drawing;
    const std::size_t steps = f.s.docs[f.s.current].undo.size();
    auto r = f.s.execute("measuregeom", {{"mode", "radius"}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get()["radius"], 2.5);
    ASSERT_TRUE(f.s.execute("angle.measure", {{"h1", hex(f.line)}, {"h2", hex(f.upright)}}).ok());
    ASSERT_TRUE(f.s.execute("radius.measure", json::object()).ok());
    EXPECT_EQ(f.s.docs[f.s.current].drawing, before);
    EXPECT_EQ(f.s.docs[f.s.current].undo.size(), steps);
    EXPECT_EQ(f.s.selection(), std::vector<Handle>{f.arc25});
}

// --- Typed at the command line ---

// None of the three has prompts of its own: typed, each runs with no
// arguments, and an argument it misses is asked for by name.
struct MeasureSession {
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    Handle circle5 = *(*s.doc_mut())->add(zendral_model::Space::model(), {}, circle({0, 0}, 5));

    std::vector<std::string> type(const std::vector<std::string>& lines) {
        (void)h.echoed();
        for (const std::string& l : lines) {
            auto r = l.empty() ? h.enter() : h.type(l);
            EXPECT_TRUE(r.ok()) << l << ": " << r.error().text();
        }
        return h.echoed();
    }
};

using EchoLines = std::vector<std::string>;

TEST(MeasureTyped, RadiusOfTheSelectionIsEchoedLineByLine) {
    MeasureSession t;
    t.s.set_selection({t.circle5});
    EXPECT_EQ(t.type({"radius.measure"}),
              (EchoLines{"Command: RADIUS.MEASURE", "Radius = 5.0000", "Diameter = 10.0000"}));
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.s.selection(), std::vector<Handle>{t.circle5});
}

TEST(MeasureTyped, MissingArgumentsAreAskedFor) {
    MeasureSession t;
    // Nothing selected: the handle is asked for. It is typed quoted: bare
    // digits are read as a number first, and a handle number is decimal.
    EXPECT_EQ(t.type({"radius.measure"}), (EchoLines{"Command: RADIUS.MEASURE"}));
    EXPECT_EQ(t.h.prompt(), "RADIUS.MEASURE Enter handle:");
    EXPECT_EQ(t.type({"\"" + t.circle5.hex() + "\""}),
              (EchoLines{"Radius = 5.0000", "Diameter = 10.0000"}));
    EXPECT_EQ(t.h.prompt(), "Command:");

    // measuregeom with no arguments measures a distance: DIST's points.
    EXPECT_EQ(t.type({"measuregeom"}), (EchoLines{"Command: MEASUREGEOM"}));
    EXPECT_EQ(t.h.prompt(), "MEASUREGEOM Enter p1:");
    EXPECT_EQ(t.type({"0,0"}), EchoLines{});
    EXPECT_EQ(t.h.prompt(), "MEASUREGEOM Enter p2:");
    EXPECT_EQ(t.type({"3,4"}),
              (EchoLines{"Distance = 5.0000,  Angle in XY Plane = 53,  Angle from XY Plane = 0",
                         "Delta X = 3.0000,  Delta Y = 4.0000,   Delta Z = 0.0000"}));
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(MeasureTyped, AngleWithoutArgumentsFailsWithItsMessage) {
    MeasureSession t;
    (void)t.h.echoed();
    auto r = t.h.type("angle.measure");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(),
              "invalid parameters for `angle.measure`: give {vertex,p1,p2} or {h1,h2}");
    EXPECT_EQ(t.h.prompt(), "Command:");
}

} // namespace
