// Hatch records: boundary paths, pattern, gradient and the system's own
// extended data; records whose boundary is incomplete give no entity.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dxf/read/hatch.hpp"
#include "../entity_test_util.hpp"

namespace zendral_io::entity_test {
namespace {

using zendral_model::Color;
using zendral_model::Gradient;
using zendral_model::Handle;
using zendral_model::Hatch;
using zendral_model::HatchLoop;
using zendral_model::PatternLine;
using zendral_geom::kPi;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;

// Stops before the 91, so that a case can leave the path count out. The order matters: the pattern
// test replaces the name by its index, 1.
const Groups kHead = {g(100, "AcDbHatch"), g(2, "ANSI31"), g(70, 0), g(71, 0)};

// `count` is written as given, whatever `paths` holds, so a record can announce more paths than it
// has. Groups in `tail` follow the boundary, where style, pattern, gradient and extended data are
// read.
Groups with_paths(std::int64_t count, const Groups& paths, const Groups& tail = {}) {
    Groups out = kHead;
    out.push_back(g(91, count));
    out = concat(out, paths);
    return concat(out, tail);
}

// Goes further than dxf_read::hatch: a hatch with a downward extrusion comes back mirrored, as the
// mirror test shows. Use it where a hatch is expected; the declined cases ask dxf_read::entity for
// an empty result instead.
Hatch must_read(const Groups& groups) {
    return payload<Hatch>("HATCH", groups);
}

// A polyline path: flags 2 (+ outer), the bulge flag, closed flag, vertices.
Groups poly_path(const std::vector<PolyVertex>& vs, bool bulges, bool outer = false) {
    // The bulge flag has to stay at index 1, because BulgesOnlyWhenFlagged overwrites it there.
    // The vertex count is always the true one; cases with a wrong count spell out their groups.
    Groups out = {g(92, outer ? 3 : 2), g(72, bulges ? 1 : 0), g(73, 1),
                  g(93, static_cast<int>(vs.size()))};
    for (const PolyVertex& v : vs) {
        out.push_back(g(10, v.p.x));
        out.push_back(g(20, v.p.y));
        if (bulges) out.push_back(g(42, v.bulge));
    }
    out.push_back(g(97, 0));
    return out;
}

// Flags without the 2 mark a path made of edges. `edges` is written as given and need not match
// `body`, and no source count is added: a test that wants a 97 appends it.
Groups edge_path(int edges, const Groups& body, std::int32_t flags = 0) {
    return concat({g(92, flags), g(93, edges)}, body);
}

Groups line_edge(Vec2 a, Vec2 b) {
    return {g(72, 1), g(10, a.x), g(20, a.y), g(11, b.x), g(21, b.y)};
}

// The angles are in degrees, and `ccw` is 1 for counterclockwise or 0 for clockwise. With 0 the
// angles are measured the other way round, so 0 to 90 runs below the x axis.
Groups arc_edge(Vec2 c, double r, double a0, double a1, int ccw) {
    return {g(72, 2), g(10, c.x), g(20, c.y), g(40, r), g(50, a0), g(51, a1), g(73, ccw)};
}

// For points that come out of sines and cosines. Points copied straight from the groups are
// compared exactly instead.
void expect_near(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

// A count that the groups do not fulfil declines the whole record, rather than giving a hatch with
// part of its boundary. Values missing inside an edge that was begun are another matter: they read
// as 0, as the last check of CountsBeyondTheGroupsNeverAllocateOrCrash shows.
TEST(DxfHatchDeclined, IncompleteBoundaryGivesNoEntity) {
    const Groups square = poly_path(
        {PolyVertex::make({0, 0}), PolyVertex::make({1, 0}), PolyVertex::make({1, 1})}, false);
    // The cases go from the outside in: path count, path type, vertex or edge count, then single
    // coordinates. In "vertex without its 20" the second of two vertices has begun, but its y
    // never comes.
    const struct {
        const char* what;
        Groups groups;
    } cases[] = {
        {"no 91 at all", concat(kHead, square)},
        {"two paths announced, one there", with_paths(2, square)},
        {"nothing after the 92", with_paths(1, {g(92, 2)})},
        {"polyline path without 93", with_paths(1, {g(92, 2), g(72, 0), g(10, 0.0), g(20, 0.0)})},
        {"vertex without its 20",
         with_paths(1, {g(92, 2), g(72, 0), g(93, 2), g(10, 0.0), g(20, 0.0), g(10, 1.0)})},
        {"vertex list ends early",
         with_paths(1, {g(92, 2), g(72, 0), g(93, 3), g(10, 0.0), g(20, 0.0)})},
        {"edge path without 93", with_paths(1, {g(92, 1), g(72, 1)})},
        {"fewer edges than counted", with_paths(1, edge_path(2, line_edge({0, 0}, {1, 0})))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(dxf_read::entity("HATCH", c.groups).has_value());
        // Asked directly as well, so that it is the hatch reader that declines and not only a step
        // of the dispatcher around it.
        EXPECT_FALSE(dxf_read::hatch(c.groups, c.groups).has_value());
    }
}

TEST(DxfHatchDeclined, NoPathsIsStillAHatch) {
    EXPECT_TRUE(must_read(with_paths(0, {})).loops.empty());
    // A negative count is taken as no paths. Only a missing 91 declines the record.
    EXPECT_TRUE(must_read(with_paths(-4, {})).loops.empty());
}

TEST(DxfHatchPolyline, BulgesOnlyWhenFlagged) {
    // Each vertex is its point, its bulge and two further values left at 0. The bulge is the
    // tangent of a quarter of the arc's angle, so the 1 on the second vertex makes a half circle
    // from (1, 0) to (1, 1).
    const std::vector<PolyVertex> vs = {{{0, 0}, 0, 0, 0}, {{1, 0}, 1, 0, 0}, {{1, 1}, 0, 0, 0}};
    const Hatch h = must_read(with_paths(1, poly_path(vs, true, true)));
    ASSERT_EQ(h.loops.size(), 1u);
    EXPECT_EQ(h.loops[0].vertices, vs);
    EXPECT_TRUE(h.loops[0].outer);
    EXPECT_TRUE(h.loops[0].sources.empty());

    // Same groups with the bulge flag 0: the 42 groups are not bulges.
    Groups no_flag = poly_path(vs, true);
    // Index 1 is the 72 group that poly_path writes after the flags. The 42 groups stay between
    // the vertices and have to be stepped over without upsetting the vertex count.
    no_flag[1] = g(72, 0);
    const Hatch f = must_read(with_paths(1, no_flag));
    ASSERT_EQ(f.loops.size(), 1u);
    EXPECT_EQ(f.loops[0].vertices,
              (std::vector<PolyVertex>{PolyVertex::make({0, 0}), PolyVertex::make({1, 0}),
                                       PolyVertex::make({1, 1})}));
    EXPECT_FALSE(f.loops[0].outer);
}

TEST(DxfHatchPolyline, RepeatedFirstPointDropped) {
    // A loop closes from its last vertex to its first by itself, so a last point equal to the
    // first would only add a side of length 0. Of the four vertices announced and read, three
    // remain.
    const Hatch h =
        must_read(with_paths(1, poly_path({PolyVertex::make({0, 0}), PolyVertex::make({2, 0}),
                                           PolyVertex::make({2, 2}), PolyVertex::make({0, 0})},
                                          false)));
    ASSERT_EQ(h.loops.size(), 1u);
    EXPECT_EQ(h.loops[0].vertices.size(), 3u);
}

TEST(DxfHatchEdges, LineSquareSharesCorners) {
    // Four lines bring eight end points, but each start matches the end before it and the last end
    // matches the first start. What is left is one vertex per corner.
    const Groups body = concat(concat(line_edge({0, 0}, {2, 0}), line_edge({2, 0}, {2, 2})),
                               concat(line_edge({2, 2}, {0, 2}), line_edge({0, 2}, {0, 0})));
    const Hatch h = must_read(with_paths(1, concat(edge_path(4, body), {g(97, 0)})));
    ASSERT_EQ(h.loops.size(), 1u);
    EXPECT_EQ(h.loops[0].vertices,
              (std::vector<PolyVertex>{PolyVertex::make({0, 0}), PolyVertex::make({2, 0}),
                                       PolyVertex::make({2, 2}), PolyVertex::make({0, 2})}));
}

TEST(DxfHatchEdges, FullCircleArc) {
    // A full turn cannot be a single bulge, as the tangent of 360 / 4 = 90 degrees has no finite
    // value. The circle is split into two halves, each with bulge tan(45 degrees) = 1, starting at
    // (1 + 2, 1) = (3, 1).
    const Hatch h = must_read(with_paths(1, edge_path(1, arc_edge({1, 1}, 2, 0, 360, 1))));
    ASSERT_EQ(h.loops.size(), 1u);
    const auto& vs = h.loops[0].vertices;
    ASSERT_EQ(vs.size(), 2u); // start, middle; the end closes on the start
    expect_near(vs[0].p, {3, 1});
    expect_near(vs[1].p, {-1, 1});
    EXPECT_NEAR(vs[0].bulge, 1.0, 1e-12);
    EXPECT_NEAR(vs[1].bulge, 1.0, 1e-12);
}

TEST(DxfHatchEdges, ClockwiseArcRunsBackwards) {
    // Clockwise from 0 to 90 means from 0 to -90 degrees: it starts at (1, 0) and ends at (0, -1).
    // The bulge is the tangent of -90 / 4 = -22.5 degrees, or -pi / 8, about -0.414.
    const Hatch h = must_read(with_paths(1, edge_path(1, arc_edge({0, 0}, 1, 0, 90, 0))));
    const auto& vs = h.loops.at(0).vertices;
    ASSERT_EQ(vs.size(), 2u);
    expect_near(vs[0].p, {1, 0});
    expect_near(vs[1].p, {0, -1});
    EXPECT_NEAR(vs[0].bulge, std::tan(-kPi / 8), 1e-12);
    // The arc ends at this vertex, and the way back to the start is a straight side.
    EXPECT_EQ(vs[1].bulge, 0.0);
}

TEST(DxfHatchEdges, ArcJoinsTheLineBeforeIt) {
    // A D shape: the diameter, then the half circle back to its start.
    const Groups body = concat(line_edge({-1, 0}, {1, 0}), arc_edge({0, 0}, 1, 0, 180, 1));
    // Two edges give four end points and two vertices. The arc starts where the line ends, at (1,
    // 0), and ends at (-1, 0), where the loop began.
    const auto vs = must_read(with_paths(1, edge_path(2, body))).loops.at(0).vertices;
    ASSERT_EQ(vs.size(), 2u);
    expect_near(vs[0].p, {-1, 0});
    EXPECT_EQ(vs[0].bulge, 0.0);
    expect_near(vs[1].p, {1, 0});
    EXPECT_NEAR(vs[1].bulge, 1.0, 1e-12); // the matched start carries the bulge
}

TEST(DxfHatchEdges, EllipseArcBothDirections) {
    // Half an ellipse about the origin: the major axis ends at (2, 0), and the ratio 0.5 makes the
    // minor half axis 1. Both directions share their end points, so only the points between show
    // which way it ran.
    auto half = [](int ccw) {
        return Groups{g(72, 3),   g(10, 0.0), g(20, 0.0),   g(11, 2.0), g(21, 0.0),
                      g(40, 0.5), g(50, 0.0), g(51, 180.0), g(73, ccw)};
    };
    const auto up = must_read(with_paths(1, edge_path(1, half(1)))).loops.at(0).vertices;
    const auto down = must_read(with_paths(1, edge_path(1, half(0)))).loops.at(0).vertices;
    for (const auto* vs : {&up, &down}) {
        ASSERT_GE(vs->size(), 9u);
        expect_near(vs->front().p, {2, 0});
        expect_near(vs->back().p, {-2, 0});
        for (const PolyVertex& v : *vs) {
            // Each vertex has to satisfy x^2 / 4 + y^2 = 1. An ellipse is not made of circular
            // arcs, so it becomes straight chords between points on the curve, with no bulges.
            EXPECT_NEAR(v.p.x * v.p.x / 4 + v.p.y * v.p.y, 1.0, 1e-9);
            EXPECT_EQ(v.bulge, 0.0);
        }
    }
    // The middle vertex lies near the end of the minor axis, y = 1 or -1. Had the direction been
    // ignored, both halves would pass on the same side.
    EXPECT_GT(up[up.size() / 2].p.y, 0.9);      // over the top
    EXPECT_LT(down[down.size() / 2].p.y, -0.9); // under the bottom
}

TEST(DxfHatchEdges, SplineEdges) {
    // A rational quadratic quarter circle: every point at distance 1 only when
    // the weights are used.
    const double w = std::sqrt(0.5);
    // Three control points of degree 2 take 3 + 2 + 1 = 6 knots. The 42 after each point is its
    // weight here, not a bulge as in a polyline path. Without the weights the middle of the curve
    // would be (0.75, 0.75), about 1.06 from the origin.
    const Groups arc = {g(72, 4),   g(94, 2),   g(73, 1),   g(74, 0),   g(95, 6),   g(96, 3),
                        g(40, 0.0), g(40, 0.0), g(40, 0.0), g(40, 1.0), g(40, 1.0), g(40, 1.0),
                        g(10, 1.0), g(20, 0.0), g(42, 1.0), g(10, 1.0), g(20, 1.0), g(42, w),
                        g(10, 0.0), g(20, 1.0), g(42, 1.0)};
    // The line runs back from the end of the curve to its start, so it adds no vertex of its own
    // and every vertex left must lie on the quarter circle.
    const Groups body = concat(arc, line_edge({0, 1}, {1, 0}));
    const auto vs = must_read(with_paths(1, edge_path(2, body))).loops.at(0).vertices;
    ASSERT_GE(vs.size(), 4u);
    expect_near(vs.front().p, {1, 0});
    expect_near(vs.back().p, {0, 1}); // the line's end closed onto the start
    for (const PolyVertex& v : vs) EXPECT_NEAR(v.p.len(), 1.0, 1e-12);

    // Only fit points: a curve fitted through them.
    const Groups fitted = {g(72, 4),   g(94, 3),   g(95, 0),   g(96, 0),   g(97, 3),  g(11, 0.0),
                           g(21, 0.0), g(11, 1.0), g(21, 1.0), g(11, 2.0), g(21, 0.0)};
    const auto fs = must_read(with_paths(1, edge_path(1, fitted))).loops.at(0).vertices;
    // With no knots and no control points, the three fit points define the curve. More than its
    // two ends must come out, or the curve would have been flattened into a line.
    ASSERT_GE(fs.size(), 3u);
    expect_near(fs.front().p, {0, 0});
    expect_near(fs.back().p, {2, 0});
    // Sampled at equal parameter steps: the top lies at (1, 1) or just beside it.
    double top = 0.0;
    for (const PolyVertex& v : fs) top = std::max(top, v.p.y);
    EXPECT_NEAR(top, 1.0, 0.01);
}

TEST(DxfHatchSources, HandlesAfterTheCount) {
    // The count is 3 and five handles follow. 1a is taken, zz is not a hexadecimal number and is
    // passed over, 2B and 3C bring the count to three, and 4D is left. Lower-case digits are
    // accepted.
    const Groups path =
        concat(edge_path(1, arc_edge({0, 0}, 1, 0, 360, 1)),
               {g(97, 3), g(330, "1a"), g(330, "zz"), g(330, "2B"), g(330, "3C"), g(330, "4D")});
    const Hatch h = must_read(with_paths(1, path));
    // The invalid handle is skipped without counting; the count stops the list.
    EXPECT_EQ(h.loops.at(0).sources,
              (std::vector<Handle>{Handle{0x1A}, Handle{0x2B}, Handle{0x3C}}));
}

TEST(DxfHatchSources, FitCountIsNotASourceCount) {
    // The spline's fit count 97 is followed by an 11; the source count after it
    // is followed by a handle.
    const Groups spline = {g(72, 4),   g(94, 1),   g(95, 4),   g(96, 2),   g(40, 0.0), g(40, 0.0),
                           g(40, 1.0), g(40, 1.0), g(10, 0.0), g(20, 0.0), g(10, 4.0), g(20, 0.0),
                           g(97, 2),   g(11, 0.0), g(21, 0.0), g(11, 4.0), g(21, 0.0)};
    const Groups path =
        concat(edge_path(2, concat(spline, line_edge({4, 0}, {0, 0}))), {g(97, 1), g(330, "C")});
    const Hatch h = must_read(with_paths(1, path));
    // Had the first 97 been taken as the source count, the 11 after it would have left the loop
    // without its handle C.
    EXPECT_EQ(h.loops.at(0).sources, (std::vector<Handle>{Handle{0xC}}));
    // The scan for a source count stops at the next path.
    const Groups two = concat(edge_path(1, arc_edge({0, 0}, 1, 0, 360, 1)),
                              edge_path(1, arc_edge({5, 0}, 1, 0, 360, 1)));
    const Hatch t = must_read(with_paths(2, concat(two, {g(97, 1), g(330, "AB")})));
    ASSERT_EQ(t.loops.size(), 2u);
    EXPECT_TRUE(t.loops[0].sources.empty());
    EXPECT_EQ(t.loops[1].sources, (std::vector<Handle>{Handle{0xAB}}));
}

TEST(DxfHatchFields, PropertiesAndDefaults) {
    // The path count is the only group a hatch cannot do without. With nothing else given, all the
    // values below are the defaults, among them a solid fill named SOLID.
    const Hatch d = must_read({g(91, 0)});
    EXPECT_EQ(d.pattern, "SOLID");
    EXPECT_TRUE(d.solid);
    EXPECT_EQ(d.scale, 1.0);
    EXPECT_EQ(d.angle, 0.0);
    EXPECT_FALSE(d.associative);
    EXPECT_EQ(d.style, 0);
    EXPECT_EQ(d.elevation, 0.0);
    EXPECT_FALSE(d.gradient.has_value());
    EXPECT_FALSE(d.background.has_value());
    EXPECT_EQ(d.origin, (Vec2{0, 0}));

    // The name is turned to upper case and the angle from degrees to radians. The style 257 is 256
    // + 1, and its low eight bits are 1.
    const Hatch h = must_read({g(30, 2.5), g(2, "ansi31"), g(70, 0), g(71, 1), g(91, 0), g(75, 257),
                               g(52, 90.0), g(41, -3.0)});
    EXPECT_EQ(h.pattern, "ANSI31");
    EXPECT_FALSE(h.solid);
    EXPECT_TRUE(h.associative);
    EXPECT_EQ(h.style, 1); // low eight bits
    EXPECT_DOUBLE_EQ(h.angle, kPi / 2);
    EXPECT_EQ(h.scale, -3.0); // kept as read
    EXPECT_EQ(h.elevation, 2.5);

    // Either sign is enough for a solid fill: the name SOLID in any mix of case, even with 70 = 0,
    // or 70 = 1 under another name.
    EXPECT_TRUE(must_read({g(2, "Solid"), g(70, 0), g(91, 0)}).solid);
    EXPECT_TRUE(must_read({g(2, "NET"), g(70, 1), g(91, 0)}).solid);
}

TEST(DxfHatchPattern, LinesBroughtIntoPatternSpace) {
    // The groups hold the line as drawn, with the hatch's scale 2 and angle 45 already in it. Both
    // have to be taken out again, or they would be applied twice when the hatch is drawn.
    const Groups tail = {g(41, 2.0), g(52, 45.0), g(77, 0),    g(78, 1),   g(53, 90.0),
                         g(43, 2.0), g(44, 0.0),  g(45, -2.0), g(46, 0.0), g(79, 2),
                         g(49, 4.0), g(49, -2.0), g(47, 0.5),  g(98, 0)};
    const Hatch h = must_read(with_paths(0, {}, tail));
    ASSERT_EQ(h.patternLines.size(), 1u);
    const PatternLine& l = h.patternLines[0];
    const double c = std::cos(kPi / 4);
    // 90 - 45 = 45, and a pattern line's angle stays in degrees, unlike the hatch's own, which is
    // in radians.
    EXPECT_NEAR(l.angle, 45.0, 1e-12);
    // The base point (2, 0) is turned by -45 degrees and divided by the scale 2, which gives (cos
    // 45, -sin 45), or about (0.707, -0.707).
    EXPECT_NEAR(l.origin[0], c, 1e-12);
    EXPECT_NEAR(l.origin[1], -c, 1e-12);
    // The offset is measured along and across the line, not along the pattern's axes. Turning (-2,
    // 0) back by the line's full 90 degrees gives (0, 2), and dividing by the scale gives (0, 1).
    EXPECT_NEAR(l.delta[0], 0.0, 1e-12);
    EXPECT_NEAR(l.delta[1], 1.0, 1e-12);
    // Dash lengths are only scaled, 4 / 2 and -2 / 2, and a gap keeps its negative sign.
    EXPECT_EQ(l.dashes, (std::vector<double>{2.0, -1.0}));

    // The hatch origin of the own extended data moves the base point.
    const Groups own = {g(1001, "ZENDRAL"), g(1000, "HATCH"), g(1011, 2.0), g(1021, 0.0)};
    const Hatch o = must_read(with_paths(0, {}, concat(tail, own)));
    // The hatch origin is subtracted before turning and scaling: (2, 0) - (2, 0) leaves (0, 0).
    EXPECT_NEAR(o.patternLines.at(0).origin[0], 0.0, 1e-12);
    EXPECT_NEAR(o.patternLines.at(0).origin[1], 0.0, 1e-12);

    // A solid hatch reads no lines, and a 78 not followed by a 53 gives none.
    Groups solid = with_paths(0, {}, tail);
    // Index 1 is the name in kHead, which with_paths copies to the front. The name alone makes the
    // hatch solid, since 70 remains 0.
    solid[1] = g(2, "SOLID");
    EXPECT_TRUE(must_read(solid).patternLines.empty());
    EXPECT_TRUE(
        must_read(with_paths(0, {}, {g(78, 1), g(43, 1.0), g(53, 0.0)})).patternLines.empty());
}

TEST(DxfHatchPattern, LineAndDashCaps) {
    // Lines past 1,024 and dashes past 256 are dropped without declining the hatch. A bare 53 is
    // enough to make a line, and the dashes are read although no 79 announces them.
    Groups tail = {g(78, 2000)};
    for (int k = 0; k < 2000; ++k) tail.push_back(g(53, 0.0));
    EXPECT_EQ(must_read(with_paths(0, {}, tail)).patternLines.size(), 1024u);

    Groups dashes = {g(78, 1), g(53, 0.0)};
    for (int k = 0; k < 1000; ++k) dashes.push_back(g(49, 1.0));
    EXPECT_EQ(must_read(with_paths(0, {}, dashes)).patternLines.at(0).dashes.size(), 256u);
}

TEST(DxfHatchGradient, GradientGroups) {
    // Each 463 begins a colour slot that the colour after it fills: 63 gives an indexed colour,
    // 421 a true colour, with 0x00FF00 read as {0, 255, 0}. The 470 after the 1001 belongs to
    // extended data and must not replace CYLINDER.
    const Groups tail = {g(450, 1),     g(451, 0),        g(452, 0),          g(453, 2),
                         g(460, 0.5),   g(461, 0.25),     g(463, 0.0),        g(63, 5),
                         g(463, 1.0),   g(421, 0x00FF00), g(470, "CYLINDER"), g(1001, "OTHER"),
                         g(470, "LATE")};
    const Hatch h = must_read(with_paths(0, {}, tail));
    ASSERT_TRUE(h.gradient.has_value());
    EXPECT_EQ(*h.gradient,
              (Gradient{"CYLINDER", Color::Index{5}, Color::True{{0, 255, 0}}, 0.5, false}));

    // Defaults: two empty slots, centred, linear.
    const Hatch d = must_read(with_paths(0, {}, {g(450, 1)}));
    // The slots do not share a default: an empty first one is index 5, an empty second one index
    // 7.
    EXPECT_EQ(*d.gradient, (Gradient{"LINEAR", Color::Index{5}, Color::Index{7}, 0.0, true}));

    // 450 = 0: no gradient, even with the own gradient data.
    const Groups own = {g(1001, "ZENDRAL"), g(1000, "GRADIENT"), g(1000, "SPHERICAL"),
                        g(1000, "red"),     g(1000, "0,0,255"),  g(1040, 1.25),
                        g(1070, 0)};
    EXPECT_FALSE(must_read(with_paths(0, {}, concat({g(450, 0)}, own))).gradient.has_value());
    // Without any 450 the own data gives it.
    const Hatch o = must_read(with_paths(0, {}, own));
    // The own data goes by order: the name, then two colours as text, a name such as red or three
    // numbers, then the angle, and last whether the gradient is centred, where 0 means it is not.
    EXPECT_EQ(*o.gradient,
              (Gradient{"SPHERICAL", Color::Index{1}, Color::True{{0, 0, 255}}, 1.25, false}));
    const Hatch sparse = must_read(with_paths(
        0, {}, {g(1001, "zendral"), g(1000, "GRADIENT"), g(1000, "INVCYLINDER"), g(1000, "?")}));
    // The application name matches in any case. The text ? is no colour, so the first slot falls
    // back to index 5, and what is missing after it takes its default, here index 7, angle 0 and
    // centred.
    EXPECT_EQ(*sparse.gradient,
              (Gradient{"INVCYLINDER", Color::Index{5}, Color::Index{7}, 0.0, true}));
}

TEST(DxfHatchOwnData, OriginAndBackground) {
    const Groups own = {g(1001, "ZENDRAL"), g(1000, "HATCH"), g(1011, 3.0),
                        g(1021, 4.0),       g(1031, 0.0),     g(1000, "red")};
    const Hatch h = must_read(with_paths(0, {}, own));
    // Only x and y make up the origin; the 1031 between them and the colour text is passed over
    // and must not hide the background.
    EXPECT_EQ(h.origin, (Vec2{3, 4}));
    EXPECT_EQ(h.background, std::optional<Color>(Color::Index{1}));

    // A "HATCH" text not followed by 1011 is passed over; another
    // application's data is not read.
    const Groups later = {g(1001, "OTHER"),   g(1000, "HATCH"),   g(1011, 9.0),
                          g(1001, "ZENDRAL"), g(1000, "HATCH"),   g(1000, "x"),
                          g(1000, "HATCH"),   g(1011, 1.0),       g(1000, "y"),
                          g(1000, "z"),       g(1000, "nocolour")};
    const Hatch l = must_read(with_paths(0, {}, later));
    // The origin's 1021 is missing and reads as 0. The text after it, y, is not a colour, so there
    // is no background, and the 9.0 under OTHER has left no trace.
    EXPECT_EQ(l.origin, (Vec2{1, 0}));
    EXPECT_FALSE(l.background.has_value());
}

TEST(DxfHatchSeeds, SeedPointsAreNotBoundary) {
    // The seed points use codes 10 and 20, the same as the vertices, and follow the last path. The
    // path's own count of 3 has to end its vertex list, or (5, 5) and (6, 6) would join the loop.
    const Groups tail = {g(75, 1),   g(76, 1),   g(98, 2),  g(10, 5.0),
                         g(20, 5.0), g(10, 6.0), g(20, 6.0)};
    const Groups path = poly_path(
        {PolyVertex::make({0, 0}), PolyVertex::make({1, 0}), PolyVertex::make({1, 1})}, false);
    const Hatch h = must_read(with_paths(1, path, tail));
    ASSERT_EQ(h.loops.size(), 1u);
    EXPECT_EQ(h.loops[0].vertices.size(), 3u);
    EXPECT_EQ(h.style, 1);
}

TEST(DxfHatchMirror, DownwardExtrusionMirrorsLoopsAndAngle) {
    const std::vector<PolyVertex> vs = {{{1, 0}, 0.5, 0, 0}, {{3, 0}, 0, 0, 0}, {{3, 2}, 0, 0, 0}};
    const Groups own = {g(1001, "ZENDRAL"), g(1000, "HATCH"), g(1011, 7.0), g(1021, 1.0)};
    // The extrusion stands after the paths here, so the loops have already been read when it turns
    // out that they need mirroring.
    const Groups tail = concat({g(52, 0.0), g(210, 0.0), g(220, 0.0), g(230, -1.0)}, own);
    const Hatch h = must_read(with_paths(1, poly_path(vs, true), tail));
    // Mirroring negates x and leaves y. The bulge changes sign too, because an arc that turned
    // left turns right in the mirror; without that 0.5 would curve to the wrong side.
    EXPECT_EQ(
        h.loops.at(0).vertices,
        (std::vector<PolyVertex>{{{-1, 0}, -0.5, 0, 0}, {{-3, 0}, 0, 0, 0}, {{-3, 2}, 0, 0, 0}}));
    // The direction at angle 0 points along +x, and after mirroring along -x, which is pi.
    EXPECT_DOUBLE_EQ(h.angle, kPi);
    EXPECT_EQ(h.origin, (Vec2{7, 1})); // kept as read

    // Read directly, the hatch is not mirrored: that is the dispatcher's step.
    const Groups groups = with_paths(1, poly_path(vs, true), tail);
    EXPECT_EQ(dxf_read::hatch(groups, groups)->loops.at(0).vertices, vs);
}

// A buffer sized from an announced count would ask for 2^40 vertices or more before a single one
// is read. Counts may therefore only limit the reading, while the groups that are there decide how
// far it goes.
TEST(DxfHatchHostile, CountsBeyondTheGroupsNeverAllocateOrCrash) {
    // Each announces far more than it holds: the record is declined after
    // reading what is there.
    const Groups declined[] = {
        with_paths(std::int64_t{1} << 62, {g(92, 2), g(72, 0), g(93, 0)}),
        with_paths(1, {g(92, 2), g(72, 0), g(93, std::int64_t{1} << 40), g(10, 0.0), g(20, 0.0)}),
        with_paths(1, {g(92, 0), g(93, std::int64_t{1} << 40), g(72, 9)}),
    };
    for (const Groups& d : declined) EXPECT_FALSE(dxf_read::entity("HATCH", d).has_value());

    // Spline counts beyond what follows read only what follows; a huge source
    // count takes only the handles there.
    const Groups spline = {g(72, 4),
                           g(94, std::int64_t{1} << 50),
                           g(95, 1'000'000'000),
                           g(96, 1'000'000'000),
                           g(40, 0.0),
                           g(10, 0.0),
                           g(20, 0.0),
                           g(10, 1.0),
                           g(20, 0.0),
                           g(97, 1'000'000'000),
                           g(11, 5.0),
                           g(21, 5.0)};
    // The fit count is followed by an 11, so it is not taken for the source count; the 97 followed
    // by a 330 is. Its 2^60 is far more than the two handles there, and both are kept.
    const Hatch h = must_read(with_paths(
        1, concat(edge_path(1, spline), {g(97, std::int64_t{1} << 60), g(330, "A"), g(330, "B")})));
    ASSERT_EQ(h.loops.size(), 1u);
    EXPECT_EQ(h.loops[0].sources, (std::vector<Handle>{Handle{0xA}, Handle{0xB}}));
    // Two control points at any degree make the segment between them.
    ASSERT_GE(h.loops[0].vertices.size(), 2u);
    expect_near(h.loops[0].vertices.front().p, {0, 0});
    // The curve ends at the second control point, (1, 0). The fit point (5, 5) plays no part,
    // since there are control points.
    expect_near(h.loops[0].vertices.back().p, {1, 0});

    // Unreadable numbers inside a complete path read as 0.
    const Hatch z = must_read(with_paths(
        1, edge_path(1, {g(72, 1), g(10, "x"), g(20, "1e999"), g(11, 2.0), g(21, "?")})));
    // The number 1e999 is beyond the range of a double and counts as unreadable, so no infinity
    // gets into the loop. The line runs from (0, 0) to (2, 0).
    EXPECT_EQ(z.loops.at(0).vertices,
              (std::vector<PolyVertex>{PolyVertex::make({0, 0}), PolyVertex::make({2, 0})}));

    // A line edge cut off by the end of the list reads its missing values as 0.
    const Hatch cut = must_read(with_paths(1, edge_path(1, {g(72, 1), g(10, 3.0)})));
    // The one announced edge has begun, so the edge count is met and the hatch is kept. Only its x
    // is there: the start is (3, 0) and the end (0, 0).
    EXPECT_EQ(cut.loops.at(0).vertices,
              (std::vector<PolyVertex>{PolyVertex::make({3, 0}), PolyVertex::make({0, 0})}));
}

} // namespace
} // namespace zendral_io::entity_test

namespace zendral_io::entity_test {
namespace {

TEST(DxfHatchHostile, CurvedEdgesStopTurningIntoVerticesPastTheBudget) {
    // 40,000 half ellipses tessellate to about 1.5 million points; past the
    // hatch's budget each further edge keeps only its end point.
    const Groups half = {g(72, 3),   g(10, 0.0), g(20, 0.0),   g(11, 2.0), g(21, 0.0),
                         g(40, 0.5), g(50, 0.0), g(51, 180.0), g(73, 1)};
    const int edges = 40'000;
    Groups body;
    for (int n = 0; n < edges; ++n) body.insert(body.end(), half.begin(), half.end());
    // The size of a single half ellipse is measured rather than written down, so the check after
    // it still proves that the budget is reached if the number of points per curve changes.
    const std::size_t one =
        must_read(with_paths(1, edge_path(1, half))).loops.at(0).vertices.size();
    ASSERT_GT(one * edges, 1'000'000u); // the edges alone would exceed the budget
    const Hatch h = must_read(with_paths(1, edge_path(edges, body)));
    const auto& vs = h.loops.at(0).vertices;
    // The budget bounds the sum over the edges, not each one alone. Past it an edge adds at most
    // its end point, so the excess is at most one vertex per edge, 40,000 here.
    EXPECT_LE(vs.size(), 1'000'000u + edges);
    // The last vertex is the end of the last half ellipse, which shows that edges past the budget
    // are still read to the end and not dropped.
    expect_near(vs.back().p, {-2, 0});
}

} // namespace
} // namespace zendral_io::entity_test
