// POLYGON and DONUT: the JSON runners and the typed commands.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"

namespace shapes_polygon_test {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_model::HVal;
using zendral_model::LwPolyline;
namespace fx = zendral_engine::draw_fixture;

using zendral_geom::kPi;

Vec2 at_degrees(Vec2 c, double r, double deg) {
    return {c.x + r * std::cos(deg * kPi / 180.0), c.y + r * std::sin(deg * kPi / 180.0)};
}

// The regular polygon whose vertex 0 lies at `first_deg` on radius `r`.
std::vector<Vec2> ring(Vec2 c, double r, double first_deg, int n) {
    std::vector<Vec2> out;
    for (int i = 0; i < n; ++i) out.push_back(at_degrees(c, r, first_deg + 360.0 * i / n));
    return out;
}

// A closed outline of straight pieces with no widths, as both commands make
// their polygons.
void expect_outline(const zendral_model::EntityKind& kind, const std::vector<Vec2>& points,
                    const std::string& what) {
    const auto* pl = kind.get<LwPolyline>();
    ASSERT_NE(pl, nullptr) << what;
    EXPECT_TRUE(pl->closed) << what;
    EXPECT_FALSE(pl->plinegen) << what;
    EXPECT_EQ(pl->const_width, 0.0) << what;
    EXPECT_EQ(pl->elevation, 0.0) << what;
    ASSERT_EQ(pl->vertices.size(), points.size()) << what;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& v = pl->vertices[i];
        EXPECT_NEAR(v.p.x, points[i].x, 1e-9) << what << " vertex " << i;
        EXPECT_NEAR(v.p.y, points[i].y, 1e-9) << what << " vertex " << i;
        EXPECT_EQ(v.bulge, 0.0) << what;
        EXPECT_EQ(v.start_width, 0.0) << what;
        EXPECT_EQ(v.end_width, 0.0) << what;
    }
}

// A failed JSON run leaves the drawing as it was: same snapshot, no undo step.
void expect_refused(Harness& h, const std::string& command, const json& args,
                    const std::string& error) {
    const auto before = h.session().docs[h.session().current].drawing;
    auto r = h.session().execute(command, args);
    ASSERT_FALSE(r.ok()) << args.dump();
    EXPECT_EQ(r.error().text(), error) << args.dump();
    EXPECT_EQ(h.session().docs[h.session().current].drawing, before) << args.dump();
    auto undone = h.session().undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::nullopt) << args.dump();
}

const double kSqrt3 = std::sqrt(3.0);

TEST(PolygonJson, CentreAndEdgeForms) {
    struct Case {
        json args;
        std::vector<Vec2> points;
    };
    const double r6 = 10.0 / std::cos(kPi / 6.0);
    const std::vector<Case> cases = {
        // The bottom edge is horizontal unless an angle is given.
        {{{"sides", 6}, {"center", {0, 0}}, {"radius", 10}}, ring({0, 0}, 10, -60, 6)},
        {{{"sides", 6}, {"center", {0, 0}}, {"radius", 10}, {"inscribed", false}},
         ring({0, 0}, r6, -120, 6)},
        {{{"sides", 4}, {"center", {0, 0}}, {"radius", 1}}, ring({0, 0}, 1, -45, 4)},
        {{{"sides", nullptr}, {"center", {0, 0}}, {"radius", 1}}, ring({0, 0}, 1, -45, 4)},
        // `inscribed` that is not a boolean keeps the default.
        {{{"center", "2,3"}, {"radius", 1}, {"inscribed", "no"}}, ring({2, 3}, 1, -45, 4)},
        // The angle names a vertex, or the middle of an edge when circumscribed.
        {{{"sides", 3}, {"center", {1, 1}}, {"radius", 2}, {"angle", 90}}, ring({1, 1}, 2, 90, 3)},
        {{{"sides", 4}, {"center", {0, 0}}, {"radius", 1}, {"angle", 0}, {"inscribed", false}},
         {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}}},
        {{{"sides", 5}, {"center", {0, 0}}, {"radius", 1}, {"angle", "90"}},
         ring({0, 0}, 1, -90 + 36, 5)},
        {{{"sides", 1024}, {"center", {0, 0}}, {"radius", 1}},
         ring({0, 0}, 1, -90 + 180.0 / 1024, 1024)},
        // The edge form lies to the left of the edge.
        {{{"sides", 3}, {"edge", {{0, 0}, {1, 0}}}}, {{0, 0}, {1, 0}, {0.5, kSqrt3 / 2}}},
        {{{"sides", 3}, {"edge", {{1, 0}, {0, 0}}}}, {{1, 0}, {0, 0}, {0.5, -kSqrt3 / 2}}},
        {{{"edge", {{0, 0}, {0, 2}, {9, 9}}}}, {{0, 0}, {0, 2}, {-2, 2}, {-2, 0}}},
        // An edge list holding something other than points is passed over.
        {{{"sides", 4}, {"edge", {{0, 0}, "x"}}, {"center", {0, 0}}, {"radius", 1}},
         ring({0, 0}, 1, -45, 4)},
        {{{"sides", 4}, {"edge", "0,0"}, {"center", {0, 0}}, {"radius", 1}},
         ring({0, 0}, 1, -45, 4)},
    };
    for (const Case& c : cases) {
        Harness h;
        auto r = h.session().execute("polygon", c.args);
        ASSERT_TRUE(r.ok()) << c.args.dump() << ": " << r.error().text();
        expect_outline(fx::added(h.session(), *r).kind, c.points, c.args.dump());
        EXPECT_EQ(fx::header(h.session(), "POLYSIDES"), nullptr) << c.args.dump();
    }
}

TEST(PolygonJson, RefusedArgumentsChangeNothing) {
    const std::string bad = "invalid parameters for `polygon`: ";
    const std::string sides = bad + "sides must be 3..1024";
    const json at = {0, 0};
    const std::vector<std::pair<json, std::string>> cases = {
        {{{"sides", 2}, {"center", at}, {"radius", 1}}, sides},
        {{{"sides", 1025}, {"center", at}, {"radius", 1}}, sides},
        {{{"sides", 4.0}, {"center", at}, {"radius", 1}}, sides},
        {{{"sides", "4"}, {"center", at}, {"radius", 1}}, sides},
        {{{"sides", -4}, {"center", at}, {"radius", 1}}, sides},
        {json::parse(R"({"sides": 18446744073709551615, "center": [0, 0], "radius": 1})"), sides},
        {{{"sides", 3}, {"edge", {{0, 0}}}}, bad + "edge needs 2 points"},
        {{{"sides", 3}, {"edge", json::array()}}, bad + "edge needs 2 points"},
        {{{"sides", 3}, {"edge", {{1, 1}, {1, 1 + 1e-13}}}}, bad + "edge endpoints must differ"},
        {{{"sides", 3}, {"radius", 1}}, bad + "`center` ([x, y]) is required"},
        {{{"sides", 3}, {"center", at}}, bad + "`radius` (number) is required"},
        {{{"sides", 3}, {"center", at}, {"radius", nullptr}},
         bad + "`radius` (number) is required"},
        {{{"sides", 3}, {"center", at}, {"radius", 0}}, bad + "`radius` must be positive"},
        {{{"sides", 3}, {"center", at}, {"radius", -2}}, bad + "`radius` must be positive"},
        {{{"sides", 3}, {"center", at}, {"radius", "2"}}, bad + "`radius` must be positive"},
        {json::array({1, 2}), bad + "`center` ([x, y]) is required"},
    };
    for (const auto& [args, error] : cases) {
        Harness h;
        (*h.session().doc_mut())->header.set("POLYSIDES", HVal::Int{7});
        expect_refused(h, "polygon", args, error);
        EXPECT_EQ(*fx::header(h.session(), "POLYSIDES"), HVal(HVal::Int{7}));
    }
}

// --- The typed POLYGON ---

struct Typed : fx::Script {
    Typed() { h.echoed(); }
    std::vector<zendral_model::Entity> model() const { return fx::model(h.session()); }
    void set_header(const char* name, HVal v) {
        (*h.session().doc_mut())->header.set(name, std::move(v));
    }
};

TEST(PolygonTyped, EachFormMakesItsPolygon) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<HVal> polysides;
        std::vector<Vec2> points;
        std::int64_t remembered;
    };
    const std::vector<Case> cases = {
        {{"polygon", "6", "0,0", "I", "10"}, {}, ring({0, 0}, 10, -60, 6), 6},
        {{"pol", "", "0,0", "c", "1"}, {}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 4},
        {{"polygon", "+7", "0,0", "Circumscribed about circle", "2"},
         {},
         ring({0, 0}, 2 / std::cos(kPi / 7), -90 - 180.0 / 7, 7),
         7},
        // Typed text at the option prompt: circumscribed only when it starts with c.
        {{"polygon", "4", "0,0", "cx", "1"}, {}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 4},
        {{"polygon", "4", "0,0", "xyz", "1"}, {}, ring({0, 0}, 1, -45, 4), 4},
        // A radius point is a vertex (inscribed) or an edge middle.
        {{"polygon", "5", "2,3", "", "2,8"}, {}, ring({2, 3}, 5, 90, 5), 5},
        {{"polygon", "4", "0,0", "c", "0,1"}, {}, {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}, 4},
        {{"polygon", "3", "e", "0,0", "1,0"}, {}, {{0, 0}, {1, 0}, {0.5, kSqrt3 / 2}}, 3},
        // Enter takes POLYSIDES, kept within 3..1024, and stores what it used.
        {{"polygon", "", "0,0", "", "1"}, HVal::Int{2}, ring({0, 0}, 1, -30, 3), 3},
        {{"polygon", "", "0,0", "", "1"},
         HVal::Int{5000},
         ring({0, 0}, 1, -90 + 180.0 / 1024, 1024),
         1024},
        {{"polygon", "", "0,0", "", "1"}, HVal::Str{"x"}, ring({0, 0}, 1, -45, 4), 4},
        {{"polygon", "", "0,0", "", "1"}, HVal::Str{" 5 "}, ring({0, 0}, 1, -54, 5), 5},
    };
    for (const Case& c : cases) {
        Typed t;
        if (c.polysides) t.set_header("POLYSIDES", *c.polysides);
        t.type(c.lines);
        const std::string what = fx::script_of(c.lines);
        const auto model = t.model();
        ASSERT_EQ(model.size(), 1u) << what;
        expect_outline(model[0].kind, c.points, what);
        EXPECT_EQ(*fx::header(t.h.session(), "POLYSIDES"), HVal(HVal::Int{c.remembered})) << what;
        EXPECT_EQ(t.h.prompt(), "Command:") << what;
    }
}

TEST(PolygonTyped, PromptsOfEachState) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<HVal> polysides;
        std::string prompt;
        std::optional<Vec2> base;
    };
    const std::string option = "POLYGON Enter an option or [Inscribed in circle/Circumscribed "
                               "about circle] <I>:";
    const std::vector<Case> cases = {
        {{"polygon"}, {}, "POLYGON Enter number of sides <4>:", {}},
        // The default is the stored number as it is, not clamped.
        {{"polygon"}, HVal::Int{5000}, "POLYGON Enter number of sides <5000>:", {}},
        {{"polygon"}, HVal::Real{6.0}, "POLYGON Enter number of sides <6>:", {}},
        {{"polygon"}, HVal::Str{"abc"}, "POLYGON Enter number of sides <4>:", {}},
        {{"polygon", "5"}, {}, "POLYGON Specify center of polygon or [Edge]:", {}},
        {{"polygon", "5", "1,2"}, {}, option, {}},
        {{"polygon", "5", "1,2", "i"}, {}, "POLYGON Specify radius of circle:", Vec2{1, 2}},
        {{"polygon", "5", "E"}, {}, "POLYGON Specify first endpoint of edge:", {}},
        {{"polygon", "5", "e", "3,4"}, {}, "POLYGON Specify second endpoint of edge:", Vec2{3, 4}},
        // Enter at the centre and radius prompts asks again.
        {{"polygon", "5", ""}, {}, "POLYGON Specify center of polygon or [Edge]:", {}},
        {{"polygon", "5", "1,2", "i", ""}, {}, "POLYGON Specify radius of circle:", Vec2{1, 2}},
    };
    for (const Case& c : cases) {
        Typed t;
        if (c.polysides) t.set_header("POLYSIDES", *c.polysides);
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt) << fx::script_of(c.lines);
        EXPECT_EQ(t.h.session().current_prompt()->base, c.base) << fx::script_of(c.lines);
        EXPECT_TRUE(t.model().empty());
    }
}

TEST(PolygonTyped, RefusedInputIsAskedAgain) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    };
    const std::string sides = "Requires an integer between 3 and 1024.";
    const std::string sides_prompt = "POLYGON Enter number of sides <4>:";
    const std::string radius = "POLYGON Specify radius of circle:";
    const std::string positive = "Value must be positive and nonzero.";
    const std::vector<Case> cases = {
        {{"polygon", "0"}, sides, sides_prompt},
        {{"polygon", "2"}, sides, sides_prompt},
        {{"polygon", "-5"}, sides, sides_prompt},
        {{"polygon", "3.5"}, sides, sides_prompt},
        {{"polygon", "abc"}, sides, sides_prompt},
        {{"polygon", "1025"}, sides, sides_prompt},
        {{"polygon", "+"}, sides, sides_prompt},
        {{"polygon", "99999999999999999999999"}, sides, sides_prompt},
        {{"polygon", "4", "0,0", "i", "0"}, positive, radius},
        {{"polygon", "4", "0,0", "i", "-1"}, positive, radius},
        {{"polygon", "4", "0,0", "i", "0,0"}, positive, radius},
        {{"polygon", "4", "0,0", "i", "abc"}, "Requires numeric distance or point.", radius},
        {{"polygon", "4", "e", "1,1", "1,1"},
         "Edge endpoints must differ.",
         "POLYGON Specify second endpoint of edge:"},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        const std::string what = fx::script_of(c.lines);
        EXPECT_TRUE(t.echoed(c.message)) << what;
        EXPECT_EQ(t.h.prompt(), c.prompt) << what;
        EXPECT_TRUE(t.model().empty()) << what;
    }
    // A refused side count stores nothing.
    Typed t;
    t.type({"polygon", "2"});
    EXPECT_EQ(fx::header(t.h.session(), "POLYSIDES"), nullptr);
}

TEST(PolygonTyped, TheSessionRemembersTheCircumscribedChoice) {
    Typed t;
    t.type({"polygon", "4", "0,0", "c", "1"});
    t.type({"polygon", "4", "5,5"});
    EXPECT_EQ(t.h.prompt(), "POLYGON Enter an option or [Inscribed in circle/Circumscribed "
                            "about circle] <C>:");
    t.type({"", "1"}); // Enter keeps circumscribed
    auto model = t.model();
    ASSERT_EQ(model.size(), 2u);
    expect_outline(model[1].kind, {{4, 4}, {6, 4}, {6, 6}, {4, 6}}, "second polygon");
    // Choosing inscribed makes it the default again.
    t.type({"polygon", "4", "0,0", "i", "1", "polygon", "4", "0,0"});
    EXPECT_EQ(t.h.prompt(), "POLYGON Enter an option or [Inscribed in circle/Circumscribed "
                            "about circle] <I>:");
    // Another session starts with inscribed.
    Typed fresh;
    fresh.type({"polygon", "4", "0,0"});
    EXPECT_EQ(fresh.h.prompt(), "POLYGON Enter an option or [Inscribed in circle/Circumscribed "
                                "about circle] <I>:");
}

TEST(PolygonTyped, PreviewFollowsTheCursor) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<Vec2> points; // empty: no preview
    };
    const std::vector<Case> cases = {
        {{"polygon"}, {}},
        {{"polygon", "4"}, {}},
        {{"polygon", "4", "0,0"}, {}},
        {{"polygon", "4", "0,0", "i"}, {{0, 2}, {-2, 0}, {0, -2}, {2, 0}}},
        {{"polygon", "4", "0,0", "c"}, {{2, 2}, {-2, 2}, {-2, -2}, {2, -2}}},
        {{"polygon", "4", "e"}, {}},
        {{"polygon", "4", "e", "0,0"}, {{0, 0}, {0, 2}, {-2, 2}, {-2, 0}}},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        const auto preview = t.h.session().preview({0, 2});
        const std::string what = fx::script_of(c.lines);
        if (c.points.empty()) {
            EXPECT_TRUE(preview.empty()) << what;
            continue;
        }
        ASSERT_EQ(preview.size(), 1u) << what;
        expect_outline(preview[0].kind, c.points, what);
    }
}

TEST(PolygonTyped, OneUndoStepAndCancelLeavesNothing) {
    Typed t;
    t.type({"polygon", "3", "0,0", "i", "1"});
    ASSERT_EQ(t.model().size(), 1u);
    auto undone = t.h.session().undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Polygon"));
    EXPECT_TRUE(t.model().empty());

    t.type({"polygon", "3", "e", "0,0"});
    t.h.escape();
    EXPECT_TRUE(t.model().empty());
    EXPECT_EQ(t.h.prompt(), "Command:");
}

// --- DONUT ---

struct Ring {
    Vec2 center;
    double inside;
    double outside;
};

void expect_donut(const zendral_model::EntityKind& kind, Ring d, const std::string& what) {
    const auto* pl = kind.get<LwPolyline>();
    ASSERT_NE(pl, nullptr) << what;
    const double u = (d.inside + d.outside) / 4.0;
    ASSERT_EQ(pl->vertices.size(), 2u) << what;
    const Vec2 ends[] = {{d.center.x - u, d.center.y}, {d.center.x + u, d.center.y}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(pl->vertices[i].p.x, ends[i].x, 1e-12) << what;
        EXPECT_NEAR(pl->vertices[i].p.y, ends[i].y, 1e-12) << what;
        EXPECT_EQ(pl->vertices[i].bulge, 1.0) << what;
        EXPECT_EQ(pl->vertices[i].start_width, 0.0) << what;
        EXPECT_EQ(pl->vertices[i].end_width, 0.0) << what;
    }
    EXPECT_TRUE(pl->closed) << what;
    EXPECT_FALSE(pl->plinegen) << what;
    EXPECT_EQ(pl->elevation, 0.0) << what;
    EXPECT_NEAR(pl->const_width, (d.outside - d.inside) / 2.0, 1e-12) << what;
}

TEST(DonutJson, RingsDiscsAndRefusals) {
    const std::vector<std::pair<json, Ring>> made = {
        {{{"center", {0, 0}}, {"inside", 2}, {"outside", 4}}, {{0, 0}, 2, 4}},
        {{{"center", {0, 0}}}, {{0, 0}, 0.5, 1}},
        {{{"center", "3,4"}, {"inside", nullptr}, {"outside", nullptr}}, {{3, 4}, 0.5, 1}},
        {{{"center", {1, 1}}, {"inside", 0}, {"outside", 6}}, {{1, 1}, 0, 6}},
        {{{"center", {0, 0}}, {"inside", 3}, {"outside", 3}}, {{0, 0}, 3, 3}},
        {{{"center", {0, 0}}, {"outside", 0.75}}, {{0, 0}, 0.5, 0.75}},
    };
    for (const auto& [args, ring] : made) {
        Harness h;
        auto r = h.session().execute("donut", args);
        ASSERT_TRUE(r.ok()) << args.dump() << ": " << r.error().text();
        expect_donut(fx::added(h.session(), *r).kind, ring, args.dump());
        EXPECT_EQ(fx::header(h.session(), "DONUTID"), nullptr);
        EXPECT_EQ(fx::header(h.session(), "DONUTOD"), nullptr);
    }

    const std::string bad = "invalid parameters for `donut`: ";
    const std::vector<std::pair<json, std::string>> refused = {
        {{{"center", {0, 0}}, {"outside", 0}}, bad + "`outside` must be positive"},
        {{{"center", {0, 0}}, {"inside", -1}}, bad + "`inside` must be zero or positive"},
        {{{"center", {0, 0}}, {"inside", "1"}}, bad + "`inside` must be zero or positive"},
        {{{"center", {0, 0}}, {"inside", 3}, {"outside", 2}},
         bad + "`inside` must not be larger than `outside`"},
        {{{"center", {0, 0}}, {"inside", 2}}, bad + "`inside` must not be larger than `outside`"},
        {{{"inside", 1}, {"outside", 2}}, bad + "`center` ([x, y]) is required"},
        {json("0,0"), bad + "`center` ([x, y]) is required"},
    };
    for (const auto& [args, error] : refused) {
        Harness h;
        expect_refused(h, "donut", args, error);
    }
}

TEST(DonutTyped, DiametersThenAnyNumberOfCentres) {
    Typed t;
    t.type({"donut"});
    EXPECT_EQ(t.h.prompt(), "DONUT Specify inside diameter of donut <0.5>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "DONUT Specify outside diameter of donut <1>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "DONUT Specify center of donut:");
    t.type({"0,0", "5,5"});
    EXPECT_EQ(t.h.prompt(), "DONUT Specify center of donut:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    auto model = t.model();
    ASSERT_EQ(model.size(), 2u);
    expect_donut(model[0].kind, {{0, 0}, 0.5, 1}, "first");
    expect_donut(model[1].kind, {{5, 5}, 0.5, 1}, "second");
    EXPECT_EQ(*fx::header(t.h.session(), "DONUTID"), HVal(HVal::Real{0.5}));
    EXPECT_EQ(*fx::header(t.h.session(), "DONUTOD"), HVal(HVal::Real{1.0}));
    // The whole run is one undo step.
    auto undone = t.h.session().undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Donut"));
    EXPECT_TRUE(t.model().empty());
}

TEST(DonutTyped, TheLastDiametersAreTheNextDefaults) {
    Typed t;
    t.type({"do", "2", "4", "1,1", ""});
    t.type({"doughnut"});
    EXPECT_EQ(t.h.prompt(), "DONUT Specify inside diameter of donut <2>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "DONUT Specify outside diameter of donut <4>:");
    // Reversed diameters make the same ring and are remembered as typed.
    t.type({"1.5", "0,0", ""});
    auto model = t.model();
    ASSERT_EQ(model.size(), 2u);
    expect_donut(model[0].kind, {{1, 1}, 2, 4}, "first");
    expect_donut(model[1].kind, {{0, 0}, 1.5, 2}, "reversed");
    EXPECT_EQ(*fx::header(t.h.session(), "DONUTID"), HVal(HVal::Real{2.0}));
    EXPECT_EQ(*fx::header(t.h.session(), "DONUTOD"), HVal(HVal::Real{1.5}));
}

TEST(DonutTyped, NegativeDiametersStayNegativeInTheHeader) {
    Typed t;
    t.type({"donut", "-2", "4", "0,0", ""});
    auto model = t.model();
    ASSERT_EQ(model.size(), 1u);
    expect_donut(model[0].kind, {{0, 0}, 2, 4}, "negative inside");
    EXPECT_EQ(*fx::header(t.h.session(), "DONUTID"), HVal(HVal::Real{-2.0}));
}

TEST(DonutTyped, HeaderDefaultsAreReadLeniently) {
    struct Case {
        std::optional<HVal> id;
        std::optional<HVal> od;
        std::string inside_default;
        std::string outside_default;
        Ring made;
    };
    const std::vector<Case> cases = {
        {HVal::Str{" 0.75 "}, HVal::Int{3}, "0.75", "3", {{0, 0}, 0.75, 3}},
        {HVal::Str{"abc"}, HVal::Point{{1, 2, 3}}, "0.5", "1", {{0, 0}, 0.5, 1}},
        {HVal::Real{std::nan("")}, HVal::Real{2.25}, "0.5", "2.25", {{0, 0}, 0.5, 2.25}},
    };
    for (const Case& c : cases) {
        Typed t;
        if (c.id) t.set_header("DONUTID", *c.id);
        if (c.od) t.set_header("DONUTOD", *c.od);
        t.type({"donut"});
        EXPECT_EQ(t.h.prompt(),
                  "DONUT Specify inside diameter of donut <" + c.inside_default + ">:");
        t.type({""});
        EXPECT_EQ(t.h.prompt(),
                  "DONUT Specify outside diameter of donut <" + c.outside_default + ">:");
        t.type({"", "0,0", ""});
        auto model = t.model();
        ASSERT_EQ(model.size(), 1u) << c.inside_default;
        expect_donut(model[0].kind, c.made, c.inside_default);
    }
}

TEST(DonutTyped, RefusalsAndIgnoredInput) {
    Typed t;
    t.type({"donut", "abc"});
    EXPECT_TRUE(t.echoed("Requires a distance."));
    EXPECT_EQ(t.h.prompt(), "DONUT Specify inside diameter of donut <0.5>:");
    // A click at a diameter prompt changes nothing.
    ASSERT_TRUE(t.h.click({3, 3}).ok());
    EXPECT_EQ(t.h.prompt(), "DONUT Specify inside diameter of donut <0.5>:");
    t.type({"1", "2"});
    EXPECT_EQ(t.h.prompt(), "DONUT Specify center of donut:");
    EXPECT_TRUE(t.model().empty());
    EXPECT_EQ(fx::header(t.h.session(), "DONUTID"), nullptr);

    // Cancel keeps the donuts already placed.
    t.type({"1,1", "2,2"});
    t.h.escape();
    EXPECT_EQ(t.model().size(), 2u);
    EXPECT_EQ(t.h.prompt(), "Command:");

    // Typed feet and inches are distances.
    Typed feet;
    feet.type({"donut", "0", "1'", "0,0", ""});
    ASSERT_EQ(feet.model().size(), 1u);
    expect_donut(feet.model()[0].kind, {{0, 0}, 0, 12}, "feet");
}

TEST(DonutTyped, PreviewOnceBothDiametersAreKnown) {
    Typed t;
    t.type({"donut", "2"});
    EXPECT_TRUE(t.h.session().preview({1, 1}).empty());
    t.type({"4"});
    const auto preview = t.h.session().preview({1, 1});
    ASSERT_EQ(preview.size(), 1u);
    expect_donut(preview[0].kind, {{1, 1}, 2, 4}, "preview");
}

} // namespace shapes_polygon_test
