/*
 * Checks which object snap points an entity offers, in which order and of which kind. Most tests
 * push an entity through a Sink, which appends to a point list and a primitive list, and compare
 * the points with a hand-worked list by same_list. Order counts in that comparison, so a change in
 * the order of emission fails as surely as a wrong coordinate. Insertion points and dimension
 * definition points come from free functions of their own and are tested apart from the Sink. The
 * last tests cover transformed entities: where their points land, when they are dropped as too far
 * away, and how an ellipse is rebuilt under a matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "zendral_engine/snap/snap.hpp"
#include "snap_modes.hpp"

namespace {

using namespace zendral_model;
namespace snap = zendral_engine::snap;
using snap::Candidate;
using zendral_geom::Bounds2;
using zendral_geom::kPi;
using zendral_geom::Mat3;
using zendral_geom::PolyVertex;
using zendral_geom::Spline;
using zendral_geom::Vec2;

using zendral_engine::snap_test::E;
using zendral_engine::snap_test::M;
using zendral_engine::snap_test::C;
using zendral_engine::snap_test::N;
using zendral_engine::snap_test::Q;
using zendral_engine::snap_test::I;
using zendral_engine::snap_test::G;
// The low eleven mode bits plus the hatch bit. Cases that ask for everything use it to show what
// an entity does not offer, such as a circle that yields no endpoint.
constexpr std::uint32_t kAll = 0x7ff | snap::kHatches;

// The tables give angles in degrees, while the entities store radians.
constexpr double deg(double d) {
    return d * kPi / 180.0;
}

// The candidates one entity offers with the given kinds, everywhere near.
std::vector<Candidate> offered(const EntityKind& kind, std::uint32_t flags,
                               std::optional<Mat3> m = std::nullopt, double aperture = 1.0) {
    // The sink writes into both vectors, so they have to exist before it and outlive it. The
    // primitives are dropped here, as these tests look at the points alone. The box runs a million
    // units each way, so the nearness filter for mapped entities removes nothing from the tables.
    std::vector<Candidate> points;
    std::vector<Prim> prims;
    snap::Sink sink{points, prims, aperture, Bounds2{{-1e6, -1e6}, {1e6, 1e6}}, flags};
    sink.object(kind, m);
    return points;
}

// Prints kinds in hex, because they are mode bits, so a failed comparison can be read against the
// flag constants.
std::string show(const std::vector<Candidate>& list) {
    std::ostringstream out;
    for (const Candidate& c : list)
        out << "  0x" << std::hex << c.kind << std::dec << " (" << c.point.x << ", " << c.point.y
            << ")\n";
    return out.str();
}

::testing::AssertionResult same_list(const std::vector<Candidate>& got,
                                     const std::vector<Candidate>& want, double tol = 1e-9) {
    // The sizes are compared first, which keeps the index valid for both lists. Kinds must match
    // exactly and each coordinate within tol on its own. A NaN coordinate fails, since no
    // comparison with NaN holds.
    bool ok = got.size() == want.size();
    for (std::size_t i = 0; ok && i < got.size(); ++i)
        ok = got[i].kind == want[i].kind && std::abs(got[i].point.x - want[i].point.x) <= tol &&
             std::abs(got[i].point.y - want[i].point.y) <= tol;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got\n" << show(got) << "want\n" << show(want);
}

// Wraps a model entity in the variant type that the snap functions take, so that a table row can
// be written in one expression.
EntityKind K(auto payload) {
    return EntityKind{std::move(payload)};
}

// A clamped cubic with one span. At parameter 0.5 the control points weigh 1, 3, 3 and 1 eighths,
// which gives x = (3 + 9 + 4) / 8 = 2 and y = (6 + 6) / 8 = 1.5, the midpoint expected below. The
// closed flag changes no geometry: the curve still runs from (0, 0) to (4, 0), so the flag alone
// must suppress its ends and middle.
Spline arch(bool closed = false) {
    Spline s;
    s.degree = 3;
    s.control = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    s.closed = closed;
    return s;
}

TEST(SnapPoints, PointsOfEachKind) {
    const double h = std::sqrt(0.5);
    // Carries both an insertion and an alignment point and is asked for with all the kinds in
    // kAll, yet no candidate may come out of the sink. Text gets its points from insertion_points,
    // and a second source would list them twice.
    Text mid_text;
    mid_text.insert = {1, 1, 0};
    mid_text.alignPt = Vec3{5, 5, 0};
    mid_text.halign = HAlign::center;
    mid_text.valign = VAlign::middle;
    // The corners are stored row by row and not around the outline: the third is above the first
    // and the fourth above the second. The sink must return them in stored order.
    Solid solid;
    solid.corners = {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{0, 1, 0}, Vec3{2, 1, 0}};
    // A triangle whose loop closes from (4, 2) back to (0, 0). Each of its three edges gives both
    // of its ends, so every corner appears twice in the expected list.
    Hatch hatch;
    hatch.loops.push_back(HatchLoop{
        {PolyVertex::make({0, 0}), PolyVertex::make({4, 0}), PolyVertex::make({4, 2})}, true, {}});
    struct Case {
        const char* what;
        EntityKind kind;
        std::uint32_t flags;
        std::vector<Candidate> want;
    };
    // Quadrants come in the order 0, 90, 180, 270 degrees, leaving out those off the curve. The
    // bulge of 1 from (0, 0) to (2, 0) is a half circle about (1, 0) running below the chord, so
    // it lists (2, 0), (0, 0) and (1, -1), its two ends included. The elliptical arc counts from
    // its major axis (0, 2): parameter 90 degrees is (-1, 0), 180 is (0, -2) and 270 is (1, 0).
    // Polylines finish one segment before the next, so shared vertices repeat.
    const std::vector<Case> cases = {
        {"line, ends and middle",
         K(Line{{0, 0, 0}, {4, 2, 0}}),
         E | M,
         {{E, {0, 0}}, {E, {4, 2}}, {M, {2, 1}}}},
        {"line, ends only", K(Line{{0, 0, 0}, {4, 2, 0}}), E, {{E, {0, 0}}, {E, {4, 2}}}},
        {"circle: centre and quadrants, never an end",
         K(Circle{{1, 1, 0}, 2}),
         kAll,
         {{C, {1, 1}}, {Q, {3, 1}}, {Q, {1, 3}}, {Q, {-1, 1}}, {Q, {1, -1}}}},
        {"arc from 30° to 120°",
         K(Arc{{0, 0, 0}, 2, deg(30), deg(120)}),
         E | M | C | Q,
         {{E, {std::sqrt(3.0), 1}},
          {E, {-1, std::sqrt(3.0)}},
          {M, {2 * std::cos(deg(75)), 2 * std::sin(deg(75))}},
          {C, {0, 0}},
          {Q, {0, 2}}}},
        {"arc across the zero angle", K(Arc{{0, 0, 0}, 1, deg(315), deg(45)}), Q, {{Q, {1, 0}}}},
        {"whole ellipse",
         K(Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0, 2 * kPi}),
         kAll,
         {{C, {0, 0}}, {Q, {2, 0}}, {Q, {0, 1}}, {Q, {-2, 0}}, {Q, {0, -1}}}},
        {"elliptical arc, quadrants in range only",
         K(Ellipse{{0, 0, 0}, {0, 2, 0}, 0.5, kPi / 2, 3 * kPi / 2}),
         E | C | Q,
         {{E, {-1, 0}}, {E, {1, 0}}, {C, {0, 0}}, {Q, {-1, 0}}, {Q, {0, -2}}, {Q, {1, 0}}}},
        {"polyline with a bulge",
         K(LwPolyline{
             {PolyVertex{{0, 0}, 1, 0, 0}, PolyVertex::make({2, 0}), PolyVertex::make({2, 2})},
             false,
             0,
             0,
             false}),
         E | M | C | Q,
         {{E, {0, 0}},
          {E, {2, 0}},
          {M, {1, -1}},
          {C, {1, 0}},
          {Q, {2, 0}},
          {Q, {0, 0}},
          {Q, {1, -1}},
          {E, {2, 0}},
          {E, {2, 2}},
          {M, {2, 1}}}},
        {"clockwise bulge: ends in travel order",
         K(LwPolyline{
             {PolyVertex{{0, 0}, -1, 0, 0}, PolyVertex::make({2, 0})}, false, 0, 0, false}),
         E | M,
         {{E, {0, 0}}, {E, {2, 0}}, {M, {1, 1}}}},
        {"closed square polyline: geometric centre",
         K(LwPolyline{{PolyVertex::make({0, 0}), PolyVertex::make({4, 0}), PolyVertex::make({4, 2}),
                       PolyVertex::make({0, 2})},
                      true,
                      0,
                      0,
                      false}),
         G,
         {{G, {2, 1}}}},
        {"closed collinear polyline: no centre",
         K(LwPolyline{
             {PolyVertex::make({0, 0}), PolyVertex::make({1, 1}), PolyVertex::make({2, 2})},
             true,
             0,
             0,
             false}),
         G,
         {}},
        {"open polyline: no centre",
         K(LwPolyline{
             {PolyVertex::make({0, 0}), PolyVertex::make({4, 0}), PolyVertex::make({4, 2})},
             false,
             0,
             0,
             false}),
         G,
         {}},
        {"3D polyline, closed",
         K(Polyline3d{{{0, 0, 5}, {2, 0, 5}, {2, 2, 5}}, true}),
         E | M,
         {{E, {0, 0}},
          {E, {2, 0}},
          {M, {1, 0}},
          {E, {2, 0}},
          {E, {2, 2}},
          {M, {2, 1}},
          {E, {2, 2}},
          {E, {0, 0}},
          {M, {1, 1}}}},
        {"open spline: ends and midpoint",
         K(arch()),
         E | M,
         {{E, {0, 0}}, {E, {4, 0}}, {M, {2, 1.5}}}},
        {"closed spline: no ends", K(arch(true)), E | M, {}},
        {"point entity: node", K(Point{{3, 4, 0}, 0}), kAll, {{N, {3, 4}}}},
        {"text: no node", K(Text{}), N | E, {}},
        {"ray: its start", K(Ray{RayLine{{1, 2, 0}, {1, 0, 0}}}), E, {{E, {1, 2}}}},
        {"construction line: nothing", K(XLine{RayLine{{1, 2, 0}, {1, 0, 0}}}), kAll, {}},
        {"2D solid: its four corners",
         K(solid),
         E,
         {{E, {0, 0}}, {E, {2, 0}}, {E, {0, 1}}, {E, {2, 1}}}},
        {"hatch without the hatch bit", K(hatch), E | M, {}},
        {"hatch with it",
         K(hatch),
         E | snap::kHatches,
         {{E, {0, 0}}, {E, {4, 0}}, {E, {4, 0}}, {E, {4, 2}}, {E, {4, 2}}, {E, {0, 0}}}},
        {"3D face: corners and edge middles",
         K(Face3d{{Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{2, 2, 0}, Vec3{0, 2, 0}}, 0}),
         M,
         {{M, {1, 0}}, {M, {2, 1}}, {M, {1, 2}}, {M, {0, 1}}}},
        {"text: Insertion comes from elsewhere", K(mid_text), kAll, {}},
    };
    (void)h;
    // The description is streamed after the two lists, so a failure names its row.
    for (const Case& c : cases) EXPECT_TRUE(same_list(offered(c.kind, c.flags), c.want)) << c.what;
}

TEST(SnapPoints, ClosedSplineGeometricCentre) {
    // A closed periodic-looking spline: a square of control points, clamped
    // and closed back on itself, symmetric about (2, 2).
    Spline s;
    // Degree 1 makes the curve the square itself. The first control point is repeated at the end
    // to close the outline, and five points of degree 1 need the seven knots below.
    s.degree = 1;
    s.control = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    s.knots = {0, 0, 1, 2, 3, 4, 4};
    s.closed = true;
    // Endpoints are asked for as well, so the single result also shows that a closed spline offers
    // no ends.
    const auto got = offered(K(s), G | E);
    // Must stop the test on failure, since the next lines read the first element.
    ASSERT_EQ(got.size(), 1u) << show(got);
    EXPECT_EQ(got[0].kind, G);
    EXPECT_NEAR(got[0].point.x, 2.0, 1e-9);
    EXPECT_NEAR(got[0].point.y, 2.0, 1e-9);
}

// The rule behind the table: left baseline, aligned and fit text snap at the insertion point, and
// other alignments at the alignment point. Without an alignment point the insertion point is used
// again. Left text leaves the insertion point as soon as its vertical alignment is not the
// baseline.
TEST(SnapPoints, InsertionPoints) {
    // The insertion point is fixed at (1, 1) and the alignment point is given by the caller, so
    // the result tells which of the two was chosen.
    auto text = [](HAlign h, VAlign v, std::optional<Vec3> align) {
        Text t;
        t.insert = {1, 1, 0};
        t.alignPt = align;
        t.halign = h;
        t.valign = v;
        return t;
    };
    const Vec3 at{5, 5, 0};
    struct Case {
        const char* what;
        EntityKind kind;
        std::vector<Vec2> want;
    };
    Attrib shown;
    shown.text = text(HAlign::right, VAlign::baseline, Vec3{7, 7, 0});
    // The hidden attribute gets an alignment point of its own, (9, 9), and stands first in the
    // list. If invisible attributes were not skipped, it would show up between the block's point
    // and (7, 7).
    Attrib hidden = shown;
    hidden.invisible = true;
    hidden.text.alignPt = Vec3{9, 9, 0};
    Insert ref;
    ref.insert = {2, 3, 0};
    ref.attribs = {hidden, shown};
    MLeader ml;
    // Text and block are optional parts of the multileader and have to be filled before their
    // fields are set through the arrow.
    ml.text = MText{};
    ml.text->insert = {4, 4, 0};
    ml.block = Insert{};
    ml.block->insert = {6, 6, 0};
    Tolerance tol;
    tol.insert = {8, 1, 0};
    MText mt;
    mt.insert = {3, 3, 0};
    Attrib def;
    def.text = text(HAlign::fit, VAlign::baseline, at);
    const std::vector<Case> cases = {
        {"left baseline text", K(text(HAlign::left, VAlign::baseline, at)), {{1, 1}}},
        {"middle-centre text", K(text(HAlign::center, VAlign::middle, at)), {{5, 5}}},
        {"left top text", K(text(HAlign::left, VAlign::top, at)), {{5, 5}}},
        {"aligned text", K(text(HAlign::aligned, VAlign::baseline, at)), {{1, 1}}},
        {"fit text", K(text(HAlign::fit, VAlign::baseline, at)), {{1, 1}}},
        {"right text without an alignment point",
         K(text(HAlign::right, VAlign::baseline, std::nullopt)),
         {{1, 1}}},
        {"attribute definition", EntityKind{Boxed<Attrib>{def}}, {{1, 1}}},
        {"multiline text", K(mt), {{3, 3}}},
        {"block reference, then its visible attributes", K(ref), {{2, 3}, {7, 7}}},
        {"multileader: text, then block", K(ml), {{4, 4}, {6, 6}}},
        {"tolerance", K(tol), {{8, 1}}},
        {"line: none", K(Line{}), {}},
    };
    for (const Case& c : cases) {
        // A fresh list for each row, because insertion_points appends to the vector it is given.
        std::vector<Candidate> got;
        snap::insertion_points(c.kind, got);
        std::vector<Candidate> want;
        for (Vec2 p : c.want) want.push_back({I, p});
        EXPECT_TRUE(same_list(got, want)) << c.what;
    }
}

TEST(SnapPoints, DefinitionPointsOfDimensions) {
    // Every definition point gets an x of its own, so the expected list shows both which points a
    // dimension kind uses and in what order. For example, {1, 0}, {4, 0} stands for defpt and p15.
    auto dim = [](DimKind kind) {
        Dimension d;
        d.kind = kind;
        d.defpt = {1, 0, 0};
        d.p13 = {2, 0, 0};
        d.p14 = {3, 0, 0};
        d.p15 = {4, 0, 0};
        d.p16 = {5, 0, 0};
        return d;
    };
    struct Case {
        DimKind kind;
        std::vector<Vec2> want;
    };
    // Unused points must stay out, since every field is filled for every kind. Radius and diameter
    // use defpt and p15, ordinate leaves out defpt, and angular is the one kind here that reaches
    // p16.
    const Case cases[] = {
        {{DimKind::Linear{0.0}}, {{1, 0}, {2, 0}, {3, 0}}},
        {{DimKind::Aligned{}}, {{1, 0}, {2, 0}, {3, 0}}},
        {{DimKind::ArcLength{}}, {{1, 0}, {2, 0}, {3, 0}}},
        {{DimKind::Angular{}}, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {{DimKind::Angular3P{}}, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {{DimKind::Diameter{}}, {{1, 0}, {4, 0}}},
        {{DimKind::Radius{}}, {{1, 0}, {4, 0}}},
        {{DimKind::Ordinate{true}}, {{2, 0}, {3, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(snap::dim_def_points(dim(c.kind)), c.want);
    // One unusable coordinate removes its own point and leaves the others in order, so the result
    // goes from three points to two.
    Dimension broken = dim({DimKind::Linear{0.0}});
    broken.p13.x = std::nan("");
    EXPECT_EQ(snap::dim_def_points(broken), (std::vector<Vec2>{{1, 0}, {3, 0}}));
}

TEST(SnapPoints, TransformedPrimitives) {
    // About (1, 0) with radius 1, from (2, 0) to (1, 1). Its centre lies off the origin, so
    // scaling and rotation have to move the centre as well as the ends.
    const Arc quarter{{1, 0, 0}, 1, 0, kPi / 2};
    struct Case {
        const char* what;
        EntityKind kind;
        Mat3 m;
        std::uint32_t flags;
        std::vector<Candidate> want;
    };
    // Points are expected where the matrix takes them. In the second row the rotation acts first
    // and the move after it: (2, 0) turns to (0, 2) and lands on (10, 2). Under the mirror the
    // ends still come in the source order, (2, 0) as (-2, 0) and then (1, 1) as (-1, 1). Unequal
    // scaling turns the circle into an ellipse with half axes 2 and 1, and its quadrants are those
    // of the ellipse.
    const std::vector<Case> cases = {
        {"uniform scale 2: an arc of double radius",
         K(quarter),
         Mat3::scale(2, 2),
         E | C,
         {{E, {4, 0}}, {E, {2, 2}}, {C, {2, 0}}}},
        {"rotated a quarter turn and moved",
         K(quarter),
         Mat3::translate({10, 0}).then_before(Mat3::rotate(kPi / 2)),
         E | C,
         {{E, {10, 2}}, {E, {9, 1}}, {C, {10, 1}}}},
        {"mirrored in x: the arc keeps its ends",
         K(quarter),
         Mat3::scale(-1, 1),
         E | M,
         {{E, {-2, 0}}, {E, {-1, 1}}, {M, {-1 - std::sqrt(0.5), std::sqrt(0.5)}}}},
        {"scaled 2 by 1: a circle becomes an ellipse",
         K(Circle{{1, 1, 0}, 1}),
         Mat3::scale(2, 1),
         C | Q,
         {{C, {2, 1}}, {Q, {4, 1}}, {Q, {2, 2}}, {Q, {0, 1}}, {Q, {2, 0}}}},
        {"a point entity moves", K(Point{{1, 1, 0}, 0}), Mat3::translate({1, 2}), N, {{N, {2, 3}}}},
        {"a ray keeps its start",
         K(Ray{RayLine{{1, 1, 0}, {0, 3, 0}}}),
         Mat3::scale(2, 2),
         E,
         {{E, {2, 2}}}},
        {"a closed polyline's centre is mapped",
         K(LwPolyline{{PolyVertex::make({0, 0}), PolyVertex::make({4, 0}), PolyVertex::make({4, 2}),
                       PolyVertex::make({0, 2})},
                      true,
                      0,
                      0,
                      false}),
         Mat3::translate({10, 10}),
         G,
         {{G, {12, 11}}}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same_list(offered(c.kind, c.flags, c.m), c.want)) << c.what;
}

TEST(SnapPoints, MappedPrimitivesAreKeptOnlyNearTheProbe) {
    std::vector<Candidate> points;
    std::vector<Prim> prims;
    // The box is the aperture of 0.5 around a probe at (10, 0).
    snap::Sink sink{points, prims, 0.5, Bounds2{{9.5, -0.5}, {10.5, 0.5}}, E};
    sink.object(K(Line{{0, 0, 0}, {1, 0, 0}}), Mat3::translate({9, 0}));  // ends at 9 and 10
    sink.object(K(Line{{0, 0, 0}, {1, 0, 0}}), Mat3::translate({20, 0})); // far away
    // The line that ends at 20 and 21 leaves neither a primitive nor points.
    EXPECT_EQ(prims.size(), 1u);
    // The test works on the whole primitive and not on each point: (9, 0) lies outside the box and
    // is kept, because its line reaches into it.
    EXPECT_TRUE(same_list(points, {{E, {9, 0}}, {E, {10, 0}}}));
    // Untransformed entities were tested by the gathering already.
    sink.object(K(Line{{50, 0, 0}, {51, 0, 0}}), std::nullopt);
    // The line at x = 50 is far outside the box and still goes in, since without a matrix the sink
    // does not test it again.
    EXPECT_EQ(prims.size(), 2u);
}

TEST(SnapPoints, EllipseThroughTransforms) {
    using zendral_geom::Ellipse;
    // A quarter of a circle stretched 2 in x: the quarter of an ellipse from
    // (2, 0) to (0, 1).
    const Ellipse q =
        snap::xform_ellipse(Ellipse{{0, 0}, {1, 0}, 1.0, 0, kPi / 2}, Mat3::scale(2, 1));
    // The axis along x is stretched from 1 to 2 and becomes the major one, while the other stays
    // 1, hence the ratio 0.5.
    EXPECT_NEAR(q.major.len(), 2.0, 1e-12);
    EXPECT_NEAR(q.ratio, 0.5, 1e-12);
    EXPECT_TRUE(std::abs(q.start_point().x - 2) < 1e-9 && std::abs(q.start_point().y) < 1e-9);
    EXPECT_TRUE(std::abs(q.end_point().x) < 1e-9 && std::abs(q.end_point().y - 1) < 1e-9);
    // Mirrored: the ends stay where the mapped ends are.
    const Ellipse src{{0, 0}, {2, 0}, 0.5, 0.3, 1.2};
    // A mirror reverses the sense of rotation. Start and end have to change places if the arc is
    // to keep running counterclockwise over the same points.
    const Mat3 mirror = Mat3::scale(-1, 1);
    const Ellipse m = snap::xform_ellipse(src, mirror);
    const Vec2 a = mirror.apply(src.start_point()), b = mirror.apply(src.end_point());
    // The mirrored arc runs the other way, so its start is the mapped end.
    EXPECT_NEAR(m.start_point().x, b.x, 1e-9);
    EXPECT_NEAR(m.start_point().y, b.y, 1e-9);
    EXPECT_NEAR(m.end_point().x, a.x, 1e-9);
    EXPECT_NEAR(m.end_point().y, a.y, 1e-9);
    // A whole ellipse stays whole.
    const Ellipse w = snap::xform_ellipse(Ellipse{{0, 0}, {1, 0}, 1.0, 0, 0}, Mat3::scale(3, 1));
    // Equal start and end in the source stand for the whole ellipse. The result spells it out as 0
    // to a full turn, and the comparison is exact, so rounding in mapped angles must not get in.
    EXPECT_EQ(w.start, 0.0);
    EXPECT_EQ(w.end, zendral_geom::kTau);
}

} // namespace
