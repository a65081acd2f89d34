// FILLET and CHAMFER on polylines: the corner cut shared by all of them, two
// segments of one polyline, an end segment with a line, and every corner of a
// polyline at once, from JSON and typed.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/modify/fillet_pline.hpp"
#include "zendral_geom/vec.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_engine::cmd::modify::ChamferCut;
using zendral_geom::PolyVertex;
using zendral_model::LwPolyline;
namespace pline = zendral_engine::cmd::objectedit::fillet_pline;

using zendral_geom::kPi;
// The bulge of a quarter-turn fillet arc: tan(π/8).
const double kQuarter = std::tan(kPi / 8.0);

PolyVertex at(Vec2 p, double bulge = 0.0, double sw = 0.0, double ew = 0.0) {
    return {p, bulge, sw, ew};
}

::testing::AssertionResult vertices_are(const std::vector<PolyVertex>& actual,
                                        const std::vector<PolyVertex>& expected) {
    auto show = [](const std::vector<PolyVertex>& vs) {
        std::string out;
        for (const PolyVertex& v : vs)
            out += "(" + std::to_string(v.p.x) + ", " + std::to_string(v.p.y) + " b" +
                   std::to_string(v.bulge) + " w" + std::to_string(v.start_width) + "/" +
                   std::to_string(v.end_width) + ") ";
        return out;
    };
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i) {
        const PolyVertex& a = actual[i];
        const PolyVertex& e = expected[i];
        same = std::abs(a.p.x - e.p.x) <= 1e-9 && std::abs(a.p.y - e.p.y) <= 1e-9 &&
               std::abs(a.bulge - e.bulge) <= 1e-12 && a.start_width == e.start_width &&
               a.end_width == e.end_width;
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << show(actual) << "\nexpected "
                                         << show(expected);
}

struct Plines : Sheet {
    Handle pline(std::vector<PolyVertex> vs, bool closed = false,
                 const Space& space = Space::model(), std::string layer = "0") {
        LwPolyline pl;
        pl.vertices = std::move(vs);
        pl.closed = closed;
        pl.const_width = 0.25;
        pl.elevation = 3.0;
        return add(EntityKind{pl}, space, std::move(layer), zendral_model::Color::Index{3});
    }
    const LwPolyline& poly(Handle h) const {
        const auto* pl = kind<LwPolyline>(h);
        EXPECT_NE(pl, nullptr) << h.hex();
        static const LwPolyline none;
        return pl ? *pl : none;
    }
    zendral_engine::DrawingPtr snapshot() const { return s.docs[s.current].drawing; }
    bool unchanged_since(const zendral_engine::DrawingPtr& before) const {
        return s.docs[s.current].drawing == before;
    }
    // Runs a command that must succeed and returns its result.
    json run(const char* command, const json& args) {
        auto r = s.execute(command, args);
        EXPECT_TRUE(r.ok()) << command << " " << args.dump() << ": " << error_text(r);
        return r.ok() ? r->get() : json();
    }
};

// An open L: along +x from the origin to (10, 0), then up to (10, 10).
std::vector<PolyVertex> ell() {
    return {at({0, 0}), at({10, 0}), at({10, 10})};
}

// --- corner ---

TEST(FilletPlineCorner, CutPointsAndBulge) {
    const pline::Piece west{{-1, 0}, 10}, north{{0, 1}, 10}, south{{0, -1}, 10};
    const double s = std::sqrt(0.5);
    struct Case {
        const char* name;
        pline::Piece first, second;
        std::optional<ChamferCut> cut;
        double radius;
        Vec2 a, b;
        double bulge;
    };
    const Case cases[] = {
        // In from the west heading east, out to the north: a left turn.
        {"fillet, left turn", west, north, std::nullopt, 2, {3, 5}, {5, 7}, kQuarter},
        {"fillet, right turn", west, south, std::nullopt, 2, {3, 5}, {5, 3}, -kQuarter},
        {"sharp corner", west, north, std::nullopt, 0, {5, 5}, {5, 5}, 0},
        {"negative radius is sharp", west, north, std::nullopt, -3, {5, 5}, {5, 5}, 0},
        {"radius exactly uses the whole piece", west, north, std::nullopt, 10, {-5, 5}, {5, 15},
         kQuarter},
        {"two distances", west, north, ChamferCut{ChamferCut::Distances{2, 5}}, 9, {3, 5},
         {5, 10}, 0},
        {"length and angle", west, north, ChamferCut{ChamferCut::LengthAngle{2, kPi / 4}}, 0,
         {3, 5}, {5, 7}, 0},
        // A 45-degree corner: tangent length r / tan(22.5°).
        {"acute fillet", west, {{-s, s}, 10}, std::nullopt, 1, {5 - 1 / kQuarter, 5},
         Vec2{5, 5} + Vec2{-s, s} * (1 / kQuarter), std::tan(3 * kPi / 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = pline::corner(c.first, c.second, c.cut, {5, 5}, c.radius);
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_TRUE(near(r->first, c.a));
        EXPECT_TRUE(near(r->second, c.b));
        EXPECT_NEAR(r->bulge, c.bulge, 1e-12);
    }
}

TEST(FilletPlineCorner, Refusals) {
    const pline::Piece west{{-1, 0}, 10}, north{{0, 1}, 10}, east{{1, 0}, 10};
    struct Case {
        const char* name;
        pline::Piece first, second;
        std::optional<ChamferCut> cut;
        double radius;
        const char* error;
    };
    const Case cases[] = {
        {"a piece without length", {{0, 0}, 0}, north, std::nullopt, 1,
         "The segments meet at a kept end; nothing to cut."},
        {"straight on", west, east, std::nullopt, 1, "The segments are parallel or in line."},
        {"folded back", west, west, std::nullopt, 1, "The segments are parallel or in line."},
        {"radius too large", west, {{0, 1}, 1.5}, std::nullopt, 2, "Radius is too large."},
        {"first distance too large", {{-1, 0}, 1}, north, ChamferCut{ChamferCut::Distances{2, 1}},
         0, "The chamfer distances are too large."},
        {"angle closes no triangle", west, north, ChamferCut{ChamferCut::LengthAngle{2, kPi / 2}},
         0, "The chamfer angle does not fit this corner."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = pline::corner(c.first, c.second, c.cut, {5, 5}, c.radius);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), c.error);
    }
    // A radius of 0 cuts nothing, so even straight-on pieces give a sharp corner.
    EXPECT_TRUE(pline::corner(west, east, std::nullopt, {5, 5}, 0));
}

TEST(FilletPlineHelpers, PickedSegmentAndPushPoint) {
    const zendral_geom::Polyline path{{at({0, 0}), at({10, 0}, 1), at({20, 0})}, false};
    const auto segs = path.segments();
    EXPECT_EQ(pline::picked_segment(segs, {2, 1}), std::optional<std::size_t>(0));
    // The half circle from (10, 0) to (20, 0) bulges below the axis.
    EXPECT_EQ(pline::picked_segment(segs, {15, -4}), std::optional<std::size_t>(1));
    // Equally near two segments: the lower index wins.
    const zendral_geom::Polyline corner{{at({0, 0}), at({10, 0}), at({10, 10})}, false};
    EXPECT_EQ(pline::picked_segment(corner.segments(), {12, -2}), std::optional<std::size_t>(0));
    EXPECT_EQ(pline::picked_segment({}, {0, 0}), std::nullopt);

    std::vector<PolyVertex> vs{at({0, 0}, 0, 1, 1)};
    pline::push_point(vs, at({1e-13, 0}, 0.5, 7, 7));
    pline::push_point(vs, at({3, 0}, 0.25, 2, 2));
    EXPECT_TRUE(vertices_are(vs, {at({0, 0}, 0.5, 1, 1), at({3, 0}, 0.25, 2, 2)}));
}

// --- two segments of one polyline ---

TEST(FilletPlineSame, TrimmedCorners) {
    struct Case {
        const char* name;
        std::vector<PolyVertex> vertices;
        bool closed;
        json extra; // p1, p2 and the cut
        std::vector<PolyVertex> expected;
    };
    const std::vector<PolyVertex> jog{at({0, 0}), at({10, 0}), at({12, 2}), at({12, 10})};
    const Case cases[] = {
        {"fillet", ell(), false, {{"p1", {5, 0}}, {"p2", {10, 5}}, {"radius", 2}},
         {at({0, 0}), at({8, 0}, kQuarter), at({10, 2}), at({10, 10})}},
        {"fillet picked the other way round", ell(), false,
         {{"p1", {10, 5}}, {"p2", {5, 0}}, {"radius", 2}},
         {at({0, 0}), at({8, 0}, kQuarter), at({10, 2}), at({10, 10})}},
        {"radius 0 keeps the sharp vertex", ell(), false,
         {{"p1", {5, 0}}, {"p2", {10, 5}}, {"radius", 0}}, ell()},
        {"radius 0 across a segment meets at the crossing", jog, false,
         {{"p1", {5, 0}}, {"p2", {12, 6}}, {"radius", 0}},
         {at({0, 0}), at({12, 0}), at({12, 10})}},
        {"fillet across a segment drops it", jog, false,
         {{"p1", {5, 0}}, {"p2", {12, 6}}, {"radius", 2}},
         {at({0, 0}), at({10, 0}, kQuarter), at({12, 2}), at({12, 10})}},
        // The first picked segment loses the first distance.
        {"chamfer 2 and 5, first segment first", ell(), false,
         {{"p1", {5, 0}}, {"p2", {10, 5}}, {"d1", 2}, {"d2", 5}},
         {at({0, 0}), at({8, 0}), at({10, 5}), at({10, 10})}},
        {"chamfer 2 and 5, second segment first", ell(), false,
         {{"p1", {10, 5}}, {"p2", {5, 0}}, {"d1", 2}, {"d2", 5}},
         {at({0, 0}), at({5, 0}), at({10, 2}), at({10, 10})}},
        // The last and the first side: the stored polyline starts at the
        // former last vertex.
        {"closed, across vertex 0", {at({0, 0}), at({10, 0}), at({10, 4}), at({0, 4})}, true,
         {{"p1", {0, 2}}, {"p2", {5, 0}}, {"radius", 1}},
         {at({0, 4}), at({0, 1}, kQuarter), at({1, 0}), at({10, 0}), at({10, 4})}},
        // The widths of the corner vertex go to the new arc and its end.
        {"widths of the corner vertex",
         {at({0, 0}, 0, 1, 2), at({10, 0}, 0, 3, 4), at({10, 10})}, false,
         {{"p1", {5, 0}}, {"p2", {10, 5}}, {"radius", 2}},
         {at({0, 0}, 0, 1, 2), at({8, 0}, kQuarter, 3, 4), at({10, 2}, 0, 3, 4), at({10, 10})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plines t;
        const Handle pl = t.pline(c.vertices, c.closed);
        const bool chamfer = c.extra.contains("d1");
        json args = {{"h1", pl.hex()}, {"h2", pl.hex()}};
        args.update(c.extra);
        const json out = t.run(chamfer ? "chamfer" : "fillet", args);
        EXPECT_EQ(out, json({{chamfer ? "line" : "arc", pl.hex()}}));
        EXPECT_TRUE(vertices_are(t.poly(pl).vertices, c.expected));
        // Only the vertex list changes.
        EXPECT_EQ(t.poly(pl).closed, c.closed);
        EXPECT_EQ(t.poly(pl).const_width, 0.25);
        EXPECT_EQ(t.poly(pl).elevation, 3.0);
        EXPECT_EQ(t.count(), 1u);
    }
}

TEST(FilletPlineSame, WithoutTrimALoosePieceInThePolylinesSpace) {
    Plines t;
    const Space paper = Space::paper("Layout1");
    const Handle pl = t.pline(ell(), false, paper, "Walls");
    ASSERT_TRUE(t.s.space().is_model());
    const auto arc_h = pline::same_polyline(t.s, pl, t.poly(pl), std::nullopt, false, {5, 0},
                                            {10, 5}, 2.0);
    ASSERT_TRUE(arc_h && *arc_h) << (arc_h ? "none" : arc_h.error().text());
    EXPECT_TRUE(vertices_are(t.poly(pl).vertices, ell()));
    EXPECT_EQ(t.drawing().space_of(**arc_h), paper);
    const auto* arc = t.kind<zendral_model::Arc>(**arc_h);
    ASSERT_NE(arc, nullptr);
    EXPECT_TRUE(near(arc->center.xy(), {8, 2}));
    EXPECT_EQ(arc->center.z, 0.0);
    EXPECT_DOUBLE_EQ(arc->radius, 2.0);
    EXPECT_NEAR(arc->start, 3 * kPi / 2, 1e-12);
    EXPECT_NEAR(arc->end, 0.0, 1e-12);
    EXPECT_EQ(t.get(**arc_h)->common.layer, "Walls");
    EXPECT_EQ(t.get(**arc_h)->common.color, zendral_model::Color{zendral_model::Color::Index{3}});

    // A chamfer makes a line; a sharp corner adds nothing and changes nothing.
    const auto line = pline::same_polyline(t.s, pl, t.poly(pl),
                                           ChamferCut{ChamferCut::Distances{2, 5}}, false, {5, 0},
                                           {10, 5}, 0.0);
    ASSERT_TRUE(line && *line);
    EXPECT_TRUE(near(t.ends(**line).first, {8, 0}));
    EXPECT_TRUE(near(t.ends(**line).second, {10, 5}));
    const auto before = t.snapshot();
    const auto none =
        pline::same_polyline(t.s, pl, t.poly(pl), std::nullopt, false, {5, 0}, {10, 5}, 0.0);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, std::nullopt);
    EXPECT_TRUE(t.unchanged_since(before));
}

TEST(FilletPlineSame, RefusalsLeaveTheDrawingAsItWas) {
    struct Case {
        const char* name;
        std::vector<PolyVertex> vertices;
        bool closed;
        Vec2 p1, p2;
        double radius;
        const char* error;
    };
    const std::vector<PolyVertex> rect{at({0, 0}), at({10, 0}), at({10, 4}), at({0, 4})};
    const std::vector<PolyVertex> zigzag{at({0, 0}), at({10, 0}), at({10, 10}), at({20, 10}),
                                         at({20, 20})};
    const Case cases[] = {
        {"one vertex", {at({0, 0})}, false, {0, 0}, {1, 1}, 1, "Select two segments."},
        {"the same segment twice", ell(), false, {2, 0}, {7, 0}, 1,
         "Select two different segments of the polyline."},
        {"two segments between", zigzag, false, {5, 0}, {20, 15}, 1,
         "The segments must be adjacent or separated by one segment."},
        // Open: the first and last segments do not wrap around.
        // Closed, the last segment would meet the first across the closing gap.
        {"open ends are not neighbours",
         {at({0, 0}), at({10, 0}), at({10, 10}), at({0, 10}), at({0, 2})}, false, {5, 0}, {0, 5},
         1,
         "The segments must be adjacent or separated by one segment."},
        {"an arc segment", {at({0, 0}), at({10, 0}, 0.5), at({20, 0})}, false, {5, 0}, {15, -2}, 1,
         "Fillet and chamfer work on straight polyline segments."},
        {"opposite sides of a rectangle", rect, true, {5, 0}, {5, 4}, 1,
         "The segments are parallel."},
        {"radius too large", ell(), false, {5, 0}, {10, 5}, 11, "Radius is too large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plines t;
        const Handle pl = t.pline(c.vertices, c.closed);
        const auto before = t.snapshot();
        auto r = t.s.execute("fillet", {{"h1", pl.hex()},
                                        {"h2", pl.hex()},
                                        {"p1", {c.p1.x, c.p1.y}},
                                        {"p2", {c.p2.x, c.p2.y}},
                                        {"radius", c.radius}});
        EXPECT_EQ(error_text(r), c.error);
        EXPECT_TRUE(t.unchanged_since(before));
    }

    Plines t;
    t.lock("Locked");
    const Handle pl = t.pline(ell(), false, Space::model(), "Locked");
    auto r = t.s.execute("fillet", {{"h1", pl.hex()}, {"h2", pl.hex()}, {"p1", {5, 0}},
                                    {"p2", {10, 5}}, {"radius", 1}});
    EXPECT_EQ(error_text(r), "The object is on a locked layer.");
}

// --- an end segment with a line ---

// A polyline whose last segment runs along +x from (0, 0) to (10, 0), and a
// line on x = 15 above the axis: they meet at (15, 0).
struct EndAndLine : Plines {
    Handle pl = pline({at({0, 10}), at({0, 0}), at({10, 0}, 0, 1, 1)});
    Handle ln = line({15, 2}, {15, 10});
};

TEST(FilletPlineLine, TheLineBecomesTheLastSegment) {
    struct Case {
        const char* name;
        bool line_first;
        json cut; // radius, or d1 and d2
        std::vector<PolyVertex> expected;
    };
    const Case cases[] = {
        {"fillet", false, {{"radius", 2}},
         {at({0, 10}), at({0, 0}), at({13, 0}, kQuarter, 1, 1), at({15, 2}, 0, 1, 1),
          at({15, 10}, 0, 1, 1)}},
        {"fillet, line picked first", true, {{"radius", 2}},
         {at({0, 10}), at({0, 0}), at({13, 0}, kQuarter, 1, 1), at({15, 2}, 0, 1, 1),
          at({15, 10}, 0, 1, 1)}},
        {"sharp", false, {{"radius", 0}},
         {at({0, 10}), at({0, 0}), at({15, 0}, 0, 1, 1), at({15, 10}, 0, 1, 1)}},
        {"chamfer 1 and 3, polyline first", false, {{"d1", 1}, {"d2", 3}},
         {at({0, 10}), at({0, 0}), at({14, 0}, 0, 1, 1), at({15, 3}, 0, 1, 1),
          at({15, 10}, 0, 1, 1)}},
        {"chamfer 1 and 3, line first", true, {{"d1", 1}, {"d2", 3}},
         {at({0, 10}), at({0, 0}), at({12, 0}, 0, 1, 1), at({15, 1}, 0, 1, 1),
          at({15, 10}, 0, 1, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndAndLine t;
        const json pl_side = {{"h", t.pl.hex()}, {"p", {5, 0}}};
        const json ln_side = {{"h", t.ln.hex()}, {"p", {15, 5}}};
        const json& first = c.line_first ? ln_side : pl_side;
        const json& second = c.line_first ? pl_side : ln_side;
        json args = {{"h1", first["h"]}, {"p1", first["p"]}, {"h2", second["h"]},
                     {"p2", second["p"]}};
        args.update(c.cut);
        const bool chamfer = c.cut.contains("d1");
        const json out = t.run(chamfer ? "chamfer" : "fillet", args);
        EXPECT_EQ(out, json({{chamfer ? "line" : "arc", t.pl.hex()}}));
        EXPECT_TRUE(vertices_are(t.poly(t.pl).vertices, c.expected));
        EXPECT_EQ(t.get(t.ln), nullptr);
        EXPECT_EQ(t.count(), 1u);
    }
}

TEST(FilletPlineLine, FirstSegmentIsWorkedReversedAndStoredAsBefore) {
    Plines t;
    // The same shape as EndAndLine, stored from its other end.
    const Handle pl = t.pline({at({10, 0}), at({0, 0}), at({0, 10})});
    const Handle ln = t.line({15, 2}, {15, 10});
    const json out = t.run("fillet", {{"h1", pl.hex()}, {"p1", {5, 0}}, {"h2", ln.hex()},
                                      {"p2", {15, 5}}, {"radius", 2}});
    EXPECT_EQ(out["arc"], pl.hex());
    EXPECT_TRUE(vertices_are(t.poly(pl).vertices, {at({15, 10}), at({15, 2}, -kQuarter),
                                                   at({13, 0}), at({0, 0}), at({0, 10})}));
    EXPECT_EQ(t.get(ln), nullptr);
}

TEST(FilletPlineLine, SingleSegmentWorksAtTheNearerEnd) {
    struct Case {
        const char* name;
        Vec2 line_from, line_to, line_pick;
        std::vector<PolyVertex> expected;
    };
    const Case cases[] = {
        {"meets beyond the end", {15, 2}, {15, 10}, {15, 5},
         {at({0, 0}), at({13, 0}, kQuarter), at({15, 2}), at({15, 10})}},
        {"meets before the start", {-5, 2}, {-5, 10}, {-5, 5},
         {at({-5, 10}), at({-5, 2}, kQuarter), at({-3, 0}), at({10, 0})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plines t;
        const Handle pl = t.pline({at({0, 0}), at({10, 0})});
        const Handle ln = t.line(c.line_from, c.line_to);
        t.run("fillet", {{"h1", pl.hex()},
                         {"p1", {5, 0}},
                         {"h2", ln.hex()},
                         {"p2", {c.line_pick.x, c.line_pick.y}},
                         {"radius", 2}});
        EXPECT_TRUE(vertices_are(t.poly(pl).vertices, c.expected));
    }
}

TEST(FilletPlineLine, WithoutTrimBothStayAndAPieceIsAdded) {
    EndAndLine t;
    const Space paper = Space::paper("Layout1");
    const Handle pl = t.pline({at({0, 0}), at({10, 0})}, false, paper, "Walls");
    const Handle ln = t.line({15, 2}, {15, 10}, paper);
    const json out = t.run("chamfer", {{"h1", ln.hex()}, {"p1", {15, 5}}, {"h2", pl.hex()},
                                       {"p2", {5, 0}}, {"d1", 1}, {"d2", 3}, {"trim", false}});
    const auto h = Handle::parse_hex(out.at("line").get<std::string>());
    ASSERT_TRUE(h);
    // 1 off the line picked first, 3 off the polyline; the piece runs from
    // the polyline to the line and carries the polyline's properties.
    EXPECT_TRUE(near(t.ends(*h).first, {12, 0}));
    EXPECT_TRUE(near(t.ends(*h).second, {15, 1}));
    EXPECT_EQ(t.get(*h)->common.layer, "Walls");
    EXPECT_EQ(t.drawing().space_of(*h), paper);
    EXPECT_TRUE(vertices_are(t.poly(pl).vertices, {at({0, 0}), at({10, 0})}));
    EXPECT_TRUE(near(t.ends(ln).first, {15, 2}));
    EXPECT_EQ(t.count(paper), 3u);
}

TEST(FilletPlineLine, RefusalsLeaveTheDrawingAsItWas) {
    struct Case {
        const char* name;
        std::vector<PolyVertex> vertices;
        bool closed;
        Vec2 pl_pick;
        Vec2 line_from, line_to;
        double radius;
        const char* error;
    };
    const std::vector<PolyVertex> three{at({0, 10}), at({0, 0}), at({10, 0}), at({10, -10})};
    const Case cases[] = {
        {"middle segment", three, false, {5, 0}, {15, 2}, {15, 10}, 1,
         "A line fillets or chamfers with an end segment of an open polyline."},
        {"closed polyline", {at({0, 0}), at({10, 0}), at({10, 10})}, true, {5, 0}, {15, 2},
         {15, 10}, 1, "A line fillets or chamfers with an end segment of an open polyline."},
        {"arc end segment", {at({0, 10}), at({0, 0}, 0.3), at({10, 0})}, false, {5, 0}, {15, 2},
         {15, 10}, 1, "Fillet and chamfer work on straight polyline segments."},
        {"parallel line", ell(), false, {10, 5}, {15, 2}, {15, 10}, 1, "Lines are parallel."},
        {"radius too large", ell(), false, {10, 5}, {0, 12}, {-10, 12}, 13, "Radius is too large."},
        {"the line's kept end at the crossing", ell(), false, {10, 5}, {10, 12}, {0, 12}, 1,
         "The segments meet at a kept end; nothing to cut."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plines t;
        const Handle pl = t.pline(c.vertices, c.closed);
        const Handle ln = t.line(c.line_from, c.line_to);
        const auto before = t.snapshot();
        auto r = t.s.execute("fillet", {{"h1", pl.hex()},
                                        {"p1", {c.pl_pick.x, c.pl_pick.y}},
                                        {"h2", ln.hex()},
                                        {"p2", {c.line_from.x, c.line_from.y}},
                                        {"radius", c.radius}});
        EXPECT_EQ(error_text(r), c.error);
        EXPECT_TRUE(t.unchanged_since(before));
    }

    EndAndLine t;
    t.lock("Locked");
    const Handle locked = t.line({15, 2}, {15, 10}, Space::model(), "Locked");
    auto r = t.s.execute("fillet", {{"h1", t.pl.hex()}, {"p1", {5, 0}}, {"h2", locked.hex()},
                                    {"p2", {15, 5}}, {"radius", 1}});
    EXPECT_EQ(error_text(r), "The object is on a locked layer.");
}

TEST(FilletPlineLine, OneRunIsOneUndoStep) {
    EndAndLine t;
    t.run("fillet", {{"h1", t.pl.hex()}, {"p1", {5, 0}}, {"h2", t.ln.hex()}, {"p2", {15, 5}},
                     {"radius", 2}});
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Fillet"));
    EXPECT_EQ(t.poly(t.pl).vertices.size(), 3u);
    EXPECT_TRUE(near(t.ends(t.ln).first, {15, 2}));
}

// --- every corner of a polyline ---

const std::vector<PolyVertex> kRect{at({0, 0}), at({10, 0}), at({10, 4}), at({0, 4})};

TEST(FilletPlineWhole, FilletEveryCorner) {
    struct Case {
        const char* name;
        std::vector<PolyVertex> vertices;
        bool closed;
        double radius;
        std::size_t filleted;
        std::vector<PolyVertex> expected; // empty: unchanged
    };
    const Case cases[] = {
        // At half the short side the two arcs on each short side meet.
        {"rectangle, half the short side", kRect, true, 2, 4,
         {at({0, 2}, kQuarter), at({2, 0}), at({8, 0}, kQuarter), at({10, 2}),
          at({10, 2}, kQuarter), at({8, 4}), at({2, 4}, kQuarter), at({0, 2})}},
        {"rectangle, overlapping on every short side", kRect, true, 2.5, 0, {}},
        {"radius 0", kRect, true, 0, 0, {}},
        // Skipped: the collinear vertex (10, 0), the corners next to the arc,
        // and the two ends of the open polyline.
        {"skips",
         {at({0, 0}), at({10, 0}), at({20, 0}), at({20, 10}, 0.5), at({30, 10}), at({30, 20})},
         false, 1, 1,
         {at({0, 0}), at({10, 0}), at({19, 0}, kQuarter), at({20, 1}), at({20, 10}, 0.5),
          at({30, 10}), at({30, 20})}},
        {"a clockwise corner keeps its widths", {at({0, 0}), at({10, 0}, 0, 2, 3), at({10, -10})},
         false, 1, 1,
         {at({0, 0}), at({9, 0}, -kQuarter, 2, 3), at({10, -1}, 0, 2, 3), at({10, -10})}},
        {"two vertices", {at({0, 0}), at({10, 0})}, false, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plines t;
        const Handle pl = t.pline(c.vertices, c.closed);
        const auto before = t.snapshot();
        const json out =
            t.run("fillet", {{"handle", pl.hex()}, {"polyline", true}, {"radius", c.radius}});
        EXPECT_EQ(out, json({{"filleted", c.filleted}}));
        if (c.expected.empty()) {
            EXPECT_TRUE(t.unchanged_since(before));
            continue;
        }
        EXPECT_TRUE(vertices_are(t.poly(pl).vertices, c.expected));
        EXPECT_EQ(t.poly(pl).closed, c.closed);
        EXPECT_EQ(t.poly(pl).const_width, 0.25);
    }

    // Without a radius FILLETRAD is used; `h1` names the polyline too.
    Plines t;
    t.set("FILLETRAD", HVal::Real{1});
    const Handle pl = t.pline(ell());
    EXPECT_EQ(t.run("fillet", {{"h1", pl.hex()}, {"polyline", true}}), json({{"filleted", 1}}));
    EXPECT_TRUE(vertices_are(t.poly(pl).vertices, {at({0, 0}), at({9, 0}, kQuarter), at({10, 1}),
                                                   at({10, 10})}));
}

TEST(FilletPlineWhole, ChamferEveryCorner) {
    struct Case {
        const char* name;
        std::vector<PolyVertex> vertices;
        bool closed;
        json cut;
        std::size_t chamfered;
        std::vector<PolyVertex> expected; // empty: unchanged
    };
    const Case cases[] = {
        // d1 runs towards the previous vertex, d2 towards the next.
        {"two distances", ell(), false, {{"d1", 1}, {"d2", 2}}, 1,
         {at({0, 0}), at({9, 0}), at({10, 2}), at({10, 10})}},
        {"length and angle", ell(), false, {{"length", 2}, {"angle", 45}}, 1,
         {at({0, 0}), at({8, 0}), at({10, 2}), at({10, 10})}},
        {"rectangle", kRect, true, {{"d1", 1}}, 4,
         {at({0, 1}), at({1, 0}), at({9, 0}), at({10, 1}), at({10, 3}), at({9, 4}), at({1, 4}),
          at({0, 3})}},
        {"cuts overlapping on the short sides", kRect, true, {{"d1", 3}}, 0, {}},
        {"an angle that cannot close a corner", ell(), false, {{"length", 1}, {"angle", 100}}, 0,
         {}},
        {"straight on", {at({0, 0}), at({10, 0}), at({20, 0})}, false, {{"d1", 1}}, 0, {}},
        {"two vertices", {at({0, 0}), at({10, 0})}, false, {{"d1", 1}}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plines t;
        const Handle pl = t.pline(c.vertices, c.closed);
        const auto before = t.snapshot();
        json args = {{"handle", pl.hex()}, {"polyline", true}};
        args.update(c.cut);
        EXPECT_EQ(t.run("chamfer", args), json({{"chamfered", c.chamfered}}));
        if (c.expected.empty()) {
            EXPECT_TRUE(t.unchanged_since(before));
            continue;
        }
        EXPECT_TRUE(vertices_are(t.poly(pl).vertices, c.expected));
        EXPECT_EQ(t.poly(pl).closed, c.closed);
    }
}

TEST(FilletPlineWhole, Refusals) {
    struct Case {
        const char* command;
        json args; // "P", "L", "X" and "K" stand for the handles below
        const char* error;
    };
    const std::string negative = "invalid parameters for `chamfer`: chamfer distances must be >= 0";
    const Case cases[] = {
        {"fillet", {{"handle", "L"}, {"polyline", true}}, "Select a 2D polyline."},
        {"chamfer", {{"handle", "L"}, {"polyline", true}}, "Select a 2D polyline."},
        {"fillet", {{"handle", "X"}, {"polyline", true}}, "no such object"},
        {"chamfer", {{"handle", "X"}, {"polyline", true}}, "no such object"},
        {"fillet", {{"handle", "K"}, {"polyline", true}}, "The object is on a locked layer."},
        {"chamfer", {{"handle", "K"}, {"polyline", true}}, "The object is on a locked layer."},
        {"chamfer", {{"handle", "P"}, {"polyline", true}, {"d1", -1}}, negative.c_str()},
        {"chamfer", {{"handle", "P"}, {"polyline", true}, {"d1", 1}, {"d2", -1}},
         negative.c_str()},
        {"chamfer", {{"h1", "P"}, {"h2", "P"}, {"p1", {5, 0}}, {"p2", {10, 5}}, {"d1", -2}},
         negative.c_str()},
    };
    for (const Case& c : cases) {
        Plines t;
        t.lock("Locked");
        const Handle p = t.pline(ell());
        const Handle l = t.line({0, -5}, {10, -5});
        const Handle k = t.pline(ell(), false, Space::model(), "Locked");
        json args = c.args;
        for (const char* key : {"handle", "h1", "h2"}) {
            if (!args.contains(key)) continue;
            const std::string name = args[key].get<std::string>();
            args[key] = name == "P" ? p.hex() : name == "L" ? l.hex() : name == "K" ? k.hex()
                                                                                    : "FFFF";
        }
        const auto before = t.snapshot();
        auto r = t.s.execute(c.command, args);
        EXPECT_EQ(error_text(r), c.error) << c.command << " " << c.args.dump();
        EXPECT_TRUE(t.unchanged_since(before));
    }
}

// --- typed ---

struct TypedPlines : Plines {
    TypedPlines() { h.echoed(); }
};

TEST(FilletPlineTyped, PolylineOptionTreatsEveryCorner) {
    TypedPlines t;
    const Handle pl = t.pline(kRect, true);
    t.type({"fillet", "r", "1", "p", "5,0"});
    EXPECT_TRUE(t.said("4 lines were filleted"));
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.poly(pl).vertices.size(), 8u);

    TypedPlines u;
    const Handle other = u.pline(ell());
    u.type({"chamfer", "d", "1", "3", "p", "5,0"});
    EXPECT_TRUE(u.said("1 lines were chamfered"));
    EXPECT_TRUE(vertices_are(u.poly(other).vertices,
                             {at({0, 0}), at({9, 0}), at({10, 3}), at({10, 10})}));
    EXPECT_EQ(u.h.prompt(), "Command:");
}

TEST(FilletPlineTyped, TwoPicksOnOnePolylineAndWithALine) {
    TypedPlines t;
    const Handle pl = t.pline(ell());
    t.type({"fillet", "r", "2", "5,0", "10,5"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(vertices_are(t.poly(pl).vertices,
                             {at({0, 0}), at({8, 0}, kQuarter), at({10, 2}), at({10, 10})}));

    EndAndLine u;
    u.h.echoed();
    ASSERT_TRUE(u.h.type("chamfer").ok());
    for (const char* line : {"d", "1", "3", "15,5", "5,0"}) ASSERT_TRUE(u.h.type(line).ok());
    EXPECT_TRUE(vertices_are(u.poly(u.pl).vertices,
                             {at({0, 10}), at({0, 0}), at({12, 0}, 0, 1, 1), at({15, 1}, 0, 1, 1),
                              at({15, 10}, 0, 1, 1)}));
    EXPECT_EQ(u.get(u.ln), nullptr);
}

TEST(FilletPlineTyped, RefusalsKeepTheDrawing) {
    // A failed corner is echoed and the command asks for the first object again.
    TypedPlines t;
    const Handle pl = t.pline(ell());
    t.type({"fillet", "r", "20", "5,0", "10,5"});
    EXPECT_TRUE(t.said("Radius is too large."));
    EXPECT_EQ(t.h.prompt(), "FILLET Select first object or [Undo/Polyline/Radius/Trim/Multiple]:");
    t.h.escape();
    EXPECT_TRUE(vertices_are(t.poly(pl).vertices, ell()));

    // A negative chamfer distance that reached the header (from a file, say)
    // is refused rather than cut outwards.
    TypedPlines u;
    const Handle other = u.pline(ell());
    u.set("CHAMFERA", HVal::Real{-1});
    u.set("CHAMFERB", HVal::Real{1});
    u.type({"chamfer", "p", "5,0"});
    EXPECT_TRUE(u.said("CHAMFER: chamfer distances must be >= 0"));
    EXPECT_EQ(u.h.prompt(), "CHAMFER Select 2D polyline:");
    u.type({"", "chamfer", "5,0", "10,5"});
    EXPECT_TRUE(u.said("CHAMFER: chamfer distances must be >= 0"));
    EXPECT_TRUE(vertices_are(u.poly(other).vertices, ell()));
}

} // namespace
