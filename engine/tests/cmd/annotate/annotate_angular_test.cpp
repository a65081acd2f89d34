// DIMANGULAR: which angle of two crossing lines the arc point chooses, with
// the associations of each end; arcs, vertex and endpoints, the argument
// errors, and the typed command with its picks, vertex mode and Quadrant.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_angular.hpp"
#include "dim_fixture.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_engine::dim_test {
namespace {

namespace an = cmd::annotate;
using nlohmann::json;
using zendral_geom::Vec3;
using zendral_model::AssocSnap;
using zendral_model::DimAssoc;
using zendral_model::HVal;

constexpr double kAngPi = std::numbers::pi;

Vec2 ang_xy(const Vec3& p) {
    return {p.x, p.y};
}

// The dimension a JSON run of DIMANGULAR added.
const Dimension& angular_run(DimSheet& sheet, const json& args) {
    const std::size_t before = sheet.count();
    auto r = sheet.s.execute("dimangular", args);
    EXPECT_TRUE(r.ok()) << args.dump() << ": " << error_text(r);
    EXPECT_EQ(sheet.count(), before + (r.ok() ? 1 : 0));
    if (!r.ok()) return sheet.dim(Handle{});
    const auto h = Handle::parse_hex(r.value().get().at("handle").get<std::string>());
    EXPECT_EQ(sheet.s.last_dim, h);
    return sheet.dim(h.value_or(Handle{}));
}

// Two lines, the arc point, and the ends that bound the angle it lies in,
// counter-clockwise from p13 to p14: p13 on the first line, unless `swapped`.
struct LinesCase {
    const char* what;
    Vec2 s1, e1, s2, e2;
    Vec2 at;
    Vec2 vertex, p13, p14;
    bool p13_start, p14_start;
    bool swapped = false;
};

const LinesCase kLinesCases[] = {
    // The cross through the origin, one case per quadrant.
    {"first quadrant",
     {-1, 0},
     {1, 0},
     {0, -1},
     {0, 1},
     {1, 1},
     {0, 0},
     {1, 0},
     {0, 1},
     false,
     false},
    {"second quadrant",
     {-1, 0},
     {1, 0},
     {0, -1},
     {0, 1},
     {-1, 1},
     {0, 0},
     {0, 1},
     {-1, 0},
     false,
     true,
     true},
    {"third quadrant",
     {-1, 0},
     {1, 0},
     {0, -1},
     {0, 1},
     {-1, -1},
     {0, 0},
     {-1, 0},
     {0, -1},
     true,
     true},
    {"fourth quadrant",
     {-1, 0},
     {1, 0},
     {0, -1},
     {0, 1},
     {1, -1},
     {0, 0},
     {0, -1},
     {1, 0},
     true,
     false,
     true},
    // Arms of unequal length: the near end wins when it points the arc point's way.
    {"unequal arms",
     {-1, 0},
     {3, 0},
     {0, -2},
     {0, 1},
     {-1, -1},
     {0, 0},
     {-1, 0},
     {0, -2},
     true,
     true},
    // A shared corner: the end on the vertex has no direction, the far end is taken.
    {"shared corner", {0, 0}, {4, 0}, {0, 0}, {0, 3}, {1, 1}, {0, 0}, {4, 0}, {0, 3}, false, false},
    // Lines that stop short of their crossing at (2, 1).
    {"apart from the vertex",
     {3, 1},
     {6, 1},
     {2, 4},
     {2, 2},
     {5, 5},
     {2, 1},
     {6, 1},
     {2, 4},
     false,
     true},
};

TEST(DimAngularLines, TheArcPointChoosesTheAngle) {
    for (const LinesCase& c : kLinesCases) {
        SCOPED_TRACE(c.what);
        DimSheet sheet;
        const Handle l1 = sheet.line(c.s1, c.e1);
        const Handle l2 = sheet.line(c.s2, c.e2);
        const Dimension& d =
            angular_run(sheet, {{"lines", {l1.hex(), l2.hex()}}, {"at", {c.at.x, c.at.y}}});
        EXPECT_EQ(d.kind, DimKind{DimKind::Angular3P{}});
        EXPECT_TRUE(near(ang_xy(d.defpt), c.at));
        EXPECT_TRUE(near(ang_xy(d.p15), c.vertex));
        EXPECT_TRUE(near(ang_xy(d.p13), c.p13));
        EXPECT_TRUE(near(ang_xy(d.p14), c.p14));
        const auto snap = [](bool start) {
            return start ? AssocSnap{AssocSnap::Start{}} : AssocSnap{AssocSnap::End{}};
        };
        EXPECT_EQ(d.assoc, (std::vector<DimAssoc>{
                               {"p13", c.swapped ? l2 : l1, snap(c.p13_start)},
                               {"p14", c.swapped ? l1 : l2, snap(c.p14_start)},
                               {"p15", l1, AssocSnap{AssocSnap::Intersection{l2}}},
                           }));
    }
}

// The angle a dimension shows, in degrees, as the renderer lays it out.
double shown_degrees(const DimSheet& sheet, const Dimension& d) {
    return zendral_render::dim::dimension_in(sheet.drawing(), d).measurement * 180.0 / kAngPi;
}

// A chamfered corner: the top edge (0,50)-(90,50) meets the chamfer
// (90,50)-(100,40) at its end. The two lines make four angles around
// (90,50); the arc point chooses one of them, whichever line is picked first.
struct CornerCase {
    const char* quadrant;
    Vec2 at;
    double degrees;
    // The ends of the angle that are ends of the lines: each is associated
    // with its line, as is the vertex; an end on an extension is not.
    std::size_t associated;
};
const CornerCase kCornerCases[] = {
    {"above: the top edge's extension to the chamfer's", {95, 70}, 135, 1},
    {"left: the top edge to the chamfer's extension", {70, 55}, 45, 2},
    {"inside the plate: the top edge to the chamfer", {80, 30}, 135, 3},
    {"right: the chamfer to the top edge's extension", {110, 48}, 45, 2},
};

TEST(DimAngularLines, TheQuadrantDecidesTheAngleWhateverThePickOrder) {
    for (const CornerCase& c : kCornerCases) {
        for (const bool chamfer_first : {false, true}) {
            SCOPED_TRACE(std::string(c.quadrant) + (chamfer_first ? ", chamfer first" : ", top first"));
            DimSheet sheet;
            const Handle top = sheet.line({0, 50}, {90, 50});
            const Handle chamfer = sheet.line({90, 50}, {100, 40});
            const Handle first = chamfer_first ? chamfer : top;
            const Handle second = chamfer_first ? top : chamfer;
            const Dimension& d =
                angular_run(sheet, {{"lines", {first.hex(), second.hex()}}, {"at", {c.at.x, c.at.y}}});
            EXPECT_NEAR(shown_degrees(sheet, d), c.degrees, 1e-9);
            EXPECT_TRUE(near(ang_xy(d.p15), {90, 50}));
            // The dimension arc runs through the arc point.
            EXPECT_TRUE(near(ang_xy(d.defpt), c.at));
            ASSERT_EQ(d.assoc.size(), c.associated);
            EXPECT_EQ(d.assoc.back(), (DimAssoc{"p15", first, AssocSnap{AssocSnap::Intersection{second}}}));

            // Typed, with the same picks in the same order.
            const Vec2 on_top{50, 50};
            const Vec2 on_chamfer{95, 45};
            const Vec2 pick1 = chamfer_first ? on_chamfer : on_top;
            const Vec2 pick2 = chamfer_first ? on_top : on_chamfer;
            sheet.type({"dimangular", std::to_string(pick1.x) + "," + std::to_string(pick1.y),
                        std::to_string(pick2.x) + "," + std::to_string(pick2.y),
                        std::to_string(c.at.x) + "," + std::to_string(c.at.y)});
            ASSERT_TRUE(sheet.s.last_dim);
            const Dimension& typed = sheet.dim(*sheet.s.last_dim);
            EXPECT_NEAR(shown_degrees(sheet, typed), c.degrees, 1e-9);
            EXPECT_EQ(typed.p13, d.p13);
            EXPECT_EQ(typed.p14, d.p14);
        }
    }
}

// The same corner of a rectangle drawn with RECTANG and chamfered: its sides
// are pieces of one polyline, which the dimension takes as lines.
TEST(DimAngularTyped, AChamferedRectangleCornerByQuadrantInEitherOrder) {
    for (const CornerCase& c : kCornerCases) {
        double first_shown = -1;
        for (const bool chamfer_first : {false, true}) {
            SCOPED_TRACE(std::string(c.quadrant) + (chamfer_first ? ", chamfer first" : ", top first"));
            DimSheet sheet;
            sheet.type({"rectang", "0,0", "100,50"});
            sheet.type({"chamfer", "d", "10", "10", "95,50", "100,45"});
            const std::string on_top = "50,50";
            const std::string on_chamfer = "95,45";
            sheet.type({"dimangular", chamfer_first ? on_chamfer : on_top,
                        chamfer_first ? on_top : on_chamfer,
                        std::to_string(c.at.x) + "," + std::to_string(c.at.y)});
            ASSERT_TRUE(sheet.s.last_dim);
            const Dimension& d = sheet.dim(*sheet.s.last_dim);
            EXPECT_TRUE(near(ang_xy(d.p15), {90, 50}));
            EXPECT_NEAR(shown_degrees(sheet, d), c.degrees, 1e-9);
            if (first_shown >= 0) {
                EXPECT_EQ(shown_degrees(sheet, d), first_shown);
            }
            first_shown = shown_degrees(sheet, d);
        }
    }
}

TEST(DimAngularLines, NoAssociationsWhenDimassocIsZero) {
    DimSheet sheet;
    sheet.set("DIMASSOC", HVal::Int{0});
    const Handle l1 = sheet.line({-1, 0}, {1, 0});
    const Handle l2 = sheet.line({0, -1}, {0, 1});
    // Integers stand for handles as well as hexadecimal text.
    const Dimension& d =
        angular_run(sheet, {{"lines", {l1.value, l2.hex(), "9999"}}, {"at", {1, 1}}});
    EXPECT_TRUE(d.assoc.empty());
    EXPECT_TRUE(near(ang_xy(d.p13), {1, 0}));
}

TEST(DimAngular, ArcAndVertexForms) {
    DimSheet sheet;
    const Handle arc = sheet.arc({1, 1}, 2, 0, kAngPi / 2);
    const Dimension& a = angular_run(sheet, {{"arc", arc.hex()}, {"at", {3, 3}}});
    EXPECT_TRUE(near(ang_xy(a.p13), {3, 1}, 1e-12));
    EXPECT_TRUE(near(ang_xy(a.p14), {1, 3}, 1e-12));
    EXPECT_TRUE(near(ang_xy(a.p15), {1, 1}));
    EXPECT_TRUE(near(ang_xy(a.defpt), {3, 3}));

    // Angles outside one turn and a negative radius are read as the arc they draw.
    const Handle odd = sheet.arc({0, 0}, -1, -kAngPi / 2, 5 * kAngPi / 2);
    const Dimension& o = angular_run(sheet, {{"arc", odd.value}, {"at", {1, 1}}});
    EXPECT_TRUE(near(ang_xy(o.p13), {0, -1}, 1e-12));
    EXPECT_TRUE(near(ang_xy(o.p14), {0, 1}, 1e-12));

    const Dimension& v = angular_run(
        sheet, {{"vertex", {1, 1}}, {"p1", "4,1"}, {"p2", {1, 5}}, {"at", {2, 2}}, {"text", "x"}});
    EXPECT_TRUE(near(ang_xy(v.p15), {1, 1}));
    EXPECT_TRUE(near(ang_xy(v.p13), {4, 1}));
    EXPECT_TRUE(near(ang_xy(v.p14), {1, 5}));
    EXPECT_TRUE(near(ang_xy(v.defpt), {2, 2}));
    EXPECT_EQ(v.text, ""); // no form reads a text
}

TEST(DimAngular, ArgumentErrorsChangeNothing) {
    struct Case {
        json args; // "L1", "L2" lines, "P" a line parallel to L1, "C" a circle
        std::string error;
    };
    const std::string bad = "invalid parameters for `dimangular`: ";
    const Case cases[] = {
        {{{"lines", {"L1", "P"}}, {"at", {1, 1}}}, bad + "objects must be two non-parallel lines"},
        {{{"lines", {"L1", "C"}}, {"at", {1, 1}}}, bad + "objects must be two non-parallel lines"},
        {{{"lines", {"L1", "FFFF"}}, {"at", {1, 1}}},
         bad + "objects must be two non-parallel lines"},
        {{{"lines", {"L1"}}, {"at", {1, 1}}}, bad + "`lines` needs two line handles"},
        {{{"lines", {"L1", "zz"}}, {"at", {1, 1}}}, bad + "`lines` needs two line handles"},
        {{{"lines", {"L1", "L2"}}}, bad + "`at` ([x, y]) is required"},
        {{{"arc", "L1"}, {"at", {1, 1}}}, bad + "object is not an arc"},
        {{{"arc", "C"}}, bad + "`at` ([x, y]) is required"},
        // Not a handle: the vertex form is tried.
        {{{"arc", "zz"}, {"at", {1, 1}}}, bad + "`vertex` ([x, y]) is required"},
        {json::object(), bad + "`vertex` ([x, y]) is required"},
        {{{"vertex", {0, 0}}, {"p1", {1, 0}}, {"p2", {0, 1}}}, bad + "`at` ([x, y]) is required"},
        {{{"vertex", {0, 0}}, {"p1", {0, 0}}, {"p2", {0, 1}}, {"at", {1, 1}}},
         bad + "`p1` and `p2` must differ from `vertex`"},
        {{{"vertex", {0, 0}}, {"p1", {1, 0}}, {"p2", {0, 1e-13}}, {"at", {1, 1}}},
         bad + "`p1` and `p2` must differ from `vertex`"},
    };
    for (const Case& c : cases) {
        DimSheet sheet;
        const Handle l1 = sheet.line({-1, 0}, {1, 0});
        const Handle l2 = sheet.line({0, -1}, {0, 1});
        const Handle p = sheet.line({-1, 2}, {1, 2});
        const Handle circle = sheet.circle({5, 5}, 1);
        const auto name = [&](const json& v) -> json {
            if (v == "L1") return l1.hex();
            if (v == "L2") return l2.hex();
            if (v == "P") return p.hex();
            if (v == "C") return circle.hex();
            return v;
        };
        json args = c.args;
        if (args.contains("lines"))
            for (json& v : args["lines"]) v = name(v);
        if (args.contains("arc")) args["arc"] = name(args["arc"]);
        EXPECT_EQ(error_text(sheet.s.execute("dimangular", args)), c.error) << args.dump();
        EXPECT_EQ(sheet.count(), 4u);
        EXPECT_FALSE(sheet.s.last_dim);
    }
    Session none = Session::empty();
    EXPECT_EQ(error_text(an::run_angular(none, {{"arc", "1A"}, {"at", {1, 1}}})),
              "no active document");
    EXPECT_EQ(error_text(an::run_angular(none, {{"lines", {"1A", "1B"}}, {"at", {1, 1}}})),
              bad + "objects must be two non-parallel lines");
}

TEST(DimAngular, CrossingAndQuadrantRules) {
    // Parallel and pointless lines cross nowhere.
    EXPECT_FALSE(an::line_crossing({0, 0}, {1, 0}, {0, 1}, {2, 1}));
    EXPECT_FALSE(an::line_crossing({0, 0}, {0, 0}, {0, 1}, {2, 3}));
    const auto v = an::line_crossing({0, 0}, {1, 1}, {4, 0}, {3, 1});
    ASSERT_TRUE(v);
    EXPECT_TRUE(near(*v, {2, 2}));
    // The arc point keeps its distance from the vertex and takes the quadrant's direction.
    EXPECT_TRUE(near(an::toward_quadrant({1, 1}, {4, 5}, {1, -9}), {1, -4}));
    EXPECT_TRUE(near(an::toward_quadrant({1, 1}, {4, 5}, {1, 1}), {4, 5}));
    EXPECT_TRUE(near(an::toward_quadrant({1, 1}, {1, 1}, {3, 3}), {1, 1}));
}

TEST(DimAngularTyped, VertexModeTakesThreePointsThenTheArc) {
    DimSheet sheet;
    sheet.type({"dimangular"});
    EXPECT_EQ(sheet.h.prompt(), "DIMANGULAR Select arc, circle, line <specify vertex>:");
    sheet.type({""});
    EXPECT_EQ(sheet.h.prompt(), "DIMANGULAR Specify angle vertex:");
    sheet.type({"1,1"});
    EXPECT_EQ(sheet.h.prompt(), "DIMANGULAR Specify first angle endpoint:");
    // An endpoint on the vertex is refused at once.
    sheet.type({"1,1"});
    EXPECT_TRUE(sheet.said("The angle endpoints must differ from the vertex."));
    sheet.type({"5,1"});
    EXPECT_EQ(sheet.h.prompt(), "DIMANGULAR Specify second angle endpoint:");
    sheet.type({"1,5"});
    EXPECT_EQ(sheet.h.prompt(),
              "DIMANGULAR Specify dimension arc line location or [Mtext/Text/Angle/Quadrant]:");
    sheet.type({"t", "<> deg", "3,3"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_TRUE(near(ang_xy(d.p15), {1, 1}));
    EXPECT_TRUE(near(ang_xy(d.p13), {5, 1}));
    EXPECT_TRUE(near(ang_xy(d.p14), {1, 5}));
    EXPECT_TRUE(near(ang_xy(d.defpt), {3, 3}));
    EXPECT_EQ(d.text, "<> deg");
    EXPECT_EQ(sheet.h.prompt(), "Command:");
}

TEST(DimAngularTyped, TwoPickedLinesWithAQuadrant) {
    DimSheet sheet;
    const Handle l1 = sheet.line({-1, 0}, {1, 0});
    const Handle l2 = sheet.line({0, -1}, {0, 1});
    sheet.type({"dimangular", "0.5,0"});
    EXPECT_EQ(sheet.h.prompt(), "DIMANGULAR Select second line:");
    sheet.type({"0,0.5", "q"});
    EXPECT_EQ(sheet.h.prompt(), "DIMANGULAR Specify quadrant:");
    // The arc point (2, 2) moves into the quadrant of (-1, -1) at its distance.
    sheet.type({"-1,-1", "2,2"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_TRUE(near(ang_xy(d.defpt), {-2, -2}));
    EXPECT_TRUE(near(ang_xy(d.p13), {-1, 0}));
    EXPECT_TRUE(near(ang_xy(d.p14), {0, -1}));
    EXPECT_EQ(d.assoc, (std::vector<DimAssoc>{
                           {"p13", l1, AssocSnap{AssocSnap::Start{}}},
                           {"p14", l2, AssocSnap{AssocSnap::Start{}}},
                           {"p15", l1, AssocSnap{AssocSnap::Intersection{l2}}},
                       }));
}

TEST(DimAngularTyped, ALineAfterAParallelOneReplacesIt) {
    DimSheet sheet;
    const Handle l1 = sheet.line({0, 0}, {4, 0});
    sheet.line({0, 2}, {4, 2}); // parallel: no angle yet
    const Handle l3 = sheet.line({0, 0}, {3, 3});
    sheet.type({"dimangular", "2,0", "1,2"});
    EXPECT_EQ(sheet.h.prompt(), "DIMANGULAR Select second line:");
    sheet.type({"2.5,2.5", "3,1"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_TRUE(near(ang_xy(d.p13), {4, 0}));
    EXPECT_TRUE(near(ang_xy(d.p14), {3, 3}));
    ASSERT_EQ(d.assoc.size(), 3u);
    EXPECT_EQ(d.assoc[1].handle, l3);
    EXPECT_EQ(d.assoc[2].snap, AssocSnap{AssocSnap::Intersection{l3}});
    EXPECT_EQ(d.assoc[0].handle, l1);
}

TEST(DimAngularTyped, ArcsCirclesAndBadPicks) {
    DimSheet sheet;
    sheet.arc({10, 0}, 2, 0, kAngPi / 2);
    sheet.circle({0, 0}, 5);
    sheet.line({20, 0}, {30, 0});
    // The arc's own angle.
    sheet.type({"dimangular", "40,40"});
    EXPECT_TRUE(sheet.said("*Invalid selection*"));
    sheet.type({"12,0", "13,3"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& a = sheet.dim(*sheet.s.last_dim);
    EXPECT_TRUE(near(ang_xy(a.p15), {10, 0}));
    EXPECT_TRUE(near(ang_xy(a.p13), {12, 0}));
    EXPECT_TRUE(near(ang_xy(a.p14), {10, 2}, 1e-12));

    // A circle: its centre and the picked point, then the second endpoint.
    sheet.type({"dimangular", "0,5"});
    EXPECT_EQ(sheet.h.prompt(), "DIMANGULAR Specify second angle endpoint:");
    sheet.type({"-5,0", "-3,3"});
    const Dimension& c = sheet.dim(*sheet.s.last_dim);
    EXPECT_TRUE(near(ang_xy(c.p15), {0, 0}));
    EXPECT_TRUE(near(ang_xy(c.p13), {0, 5}));
    EXPECT_TRUE(near(ang_xy(c.p14), {-5, 0}));

    // After a line, neither circles nor arcs will do; Enter then cancels.
    const std::size_t before = sheet.count();
    sheet.type({"dimangular", "25,0", "5,0"});
    EXPECT_TRUE(sheet.said("Select an arc, circle or line."));
    sheet.type({"12,0"});
    EXPECT_TRUE(sheet.said("Select an arc, circle or line."));
    EXPECT_EQ(sheet.h.prompt(), "DIMANGULAR Select second line:");
    sheet.type({""});
    EXPECT_TRUE(sheet.said("*Cancel*"));
    EXPECT_EQ(sheet.count(), before);
}

TEST(DimAngularTyped, APolylineSideCountsAsALineWithItsFarEnd) {
    DimSheet sheet;
    zendral_model::LwPolyline pl;
    pl.vertices = {{{0, 0}}, {{4, 0}}, {{4, 4}}};
    sheet.add(EntityKind{pl});
    sheet.line({0, 0}, {-3, 3});
    sheet.type({"dimangular", "2,0", "-1,1", "1,1"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    // The far ends of both pieces, as the preview showed.
    EXPECT_TRUE(near(ang_xy(d.p13), {4, 0}));
    EXPECT_TRUE(near(ang_xy(d.p14), {-3, 3}));
    EXPECT_TRUE(near(ang_xy(d.p15), {0, 0}));
}

TEST(DimAngularTyped, PreviewShowsTheAngleOfTheQuadrant) {
    DimSheet sheet;
    an::AngularM m;
    EXPECT_TRUE(m.preview(sheet.s, {1, 1}).empty());
    m.first = an::AngularM::Line{{-1, 0}, {3, 0}};
    m.second = an::AngularM::Line{{0, -2}, {0, 1}};
    m.quadrant = Vec2{0, 5};
    const auto shown = m.preview(sheet.s, {4, 0});
    ASSERT_EQ(shown.size(), 1u);
    const auto* d = shown[0].kind.get<Dimension>();
    ASSERT_NE(d, nullptr);
    // The arc point (0, 4) lies square to the first line, which keeps its
    // far end; the second bounds the angle with its upper half.
    EXPECT_TRUE(near(ang_xy(d->defpt), {0, 4}));
    EXPECT_TRUE(near(ang_xy(d->p13), {3, 0}));
    EXPECT_TRUE(near(ang_xy(d->p14), {0, 1}));
    // Before the lines cross there is nothing to show.
    m.second = an::AngularM::Line{{0, 2}, {1, 2}};
    EXPECT_TRUE(m.preview(sheet.s, {4, 0}).empty());
}

} // namespace
} // namespace zendral_engine::dim_test
