// Curve chains walked by length, and the stand-alone curve helpers: distance
// to an entity, the end of the last curve, the nearest spline parameter,
// reversed polyline vertices and the bulge through three points.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arc_test_util.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

#include "../../engine_test_support.hpp"
#include "../../entity_kinds.hpp"

namespace {

namespace curves = zendral_engine::cmd::curves;
using curves::Chain;
using zendral_model::EntityKind;
using zendral_engine::testing::Harness;
using zendral_geom::kPi;
using zendral_geom::PolyVertex;
using zendral_geom::Segment;
using zendral_geom::Vec2;
using zendral_geom::Vec3;

using zendral_engine::test::kInf;

using zendral_engine::test::line;
using zendral_engine::test::circle;
using zendral_engine::test::arc;
// In each vertex the bulge describes the piece that starts there. The closed flag adds a piece
// from the last vertex back to the first.
EntityKind lwpolyline(std::vector<PolyVertex> v, bool closed) {
    zendral_model::LwPolyline pl;
    pl.vertices = std::move(v);
    pl.closed = closed;
    return EntityKind{std::move(pl)};
}
EntityKind polyline3d(std::vector<Vec3> points, bool closed) {
    return EntityKind{zendral_model::Polyline3d{std::move(points), closed}};
}

// Checks x and y separately, each within 1e-9, and serves for both points and directions.
void expect_near(Vec2 actual, Vec2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

// The length is that of the path in plan: the heights of a 3D polyline do not count, and a piece
// that only goes up is dropped.
TEST(Chain, OfEachKind) {
    struct Case {
        std::string what;
        EntityKind kind;
        std::size_t segments;
        bool closed;
        double length;
    };
    zendral_model::Ellipse full{{0, 0, 0}, {2, 0, 0}, 0.5, 0, 2 * kPi};
    zendral_model::Ellipse half{{0, 0, 0}, {2, 0, 0}, 0.5, 0, kPi};
    // The reference length comes from the geometry library's own ellipse, not from a chain.
    const double ellipse_len = zendral_geom::Ellipse{{0, 0}, {2, 0}, 0.5, 0, 2 * kPi}.length();
    // A circle is made of two halves, hence 2 segments, and a negative radius counts by its size.
    // The arc from -90 to 450 degrees spans 540, which comes down to half a turn: 2 times pi. A
    // bulge of 1 over a chord of 2 is a half circle of length pi. The triangle gives 4 + 3 + 5 =
    // 12 with or without heights, and the repeated plan point leaves one piece of length 4.
    const std::vector<Case> cases = {
        {"line", line({0, 0}, {3, 4}), 1, false, 5},
        {"circle", circle({1, 1}, 5), 2, true, 10 * kPi},
        {"circle with a negative radius", circle({1, 1}, -5), 2, true, 10 * kPi},
        {"arc", arc({0, 0}, 2, 0, kPi / 2), 1, false, kPi},
        {"arc with angles out of range", arc({0, 0}, 2, -kPi / 2, 5 * kPi / 2), 1, false, 2 * kPi},
        {"open polyline with a bulge",
         lwpolyline({{{0, 0}, 1, 0, 0}, {{2, 0}, 0, 0, 0}, {{2, 3}, 0, 0, 0}}, false), 2, false,
         kPi + 3},
        {"closed polyline",
         lwpolyline({PolyVertex::make({0, 0}), PolyVertex::make({4, 0}), PolyVertex::make({4, 3})},
                    true),
         3, true, 12},
        {"closed 3D polyline", polyline3d({{0, 0, 1}, {4, 0, 2}, {4, 3, 3}}, true), 3, true, 12},
        {"open 3D polyline", polyline3d({{0, 0, 1}, {4, 0, 2}, {4, 3, 3}}, false), 2, false, 7},
        {"3D polyline repeating a point", polyline3d({{0, 0, 0}, {0, 0, 5}, {4, 0, 0}}, false), 1,
         false, 4},
    };
    for (const Case& c : cases) {
        const std::optional<Chain> chain = Chain::of(c.kind);
        ASSERT_TRUE(chain) << c.what;
        EXPECT_EQ(chain->segments.size(), c.segments) << c.what;
        EXPECT_EQ(chain->closed, c.closed) << c.what;
        EXPECT_NEAR(chain->len(), c.length, 1e-9) << c.what;
    }

    const std::optional<Chain> e = Chain::of(EntityKind{full});
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->closed);
    // Looser than the 1e-9 used above: for an ellipse the two lengths have to agree to a
    // thousandth only.
    EXPECT_NEAR(e->len(), ellipse_len, 1e-3);
    expect_near(*e->start(), {2, 0}, "ellipse start");
    const std::optional<Chain> h = Chain::of(EntityKind{half});
    ASSERT_TRUE(h);
    // The same ellipse with half the sweep is open and ends at the far end of its axis, (-2,0).
    EXPECT_FALSE(h->closed);
    expect_near(*h->end(), {-2, 0}, "half ellipse end");

    zendral_geom::Spline s = zendral_geom::Spline::from_line(1, {0, 0}, {10, 0});
    // The chain takes its closed state from this flag, although the ends (0,0) and (10,0) lie
    // apart. The length stays 10, so no closing piece is added.
    s.closed = true;
    const std::optional<Chain> sc =
        Chain::of(EntityKind{zendral_model::Boxed<zendral_geom::Spline>(s)});
    ASSERT_TRUE(sc);
    EXPECT_TRUE(sc->closed);
    EXPECT_NEAR(sc->len(), 10, 1e-9);

    // The circle's two halves run counter-clockwise from angle 0.
    const std::optional<Chain> c = Chain::of(circle({0, 0}, 5));
    expect_near(*c->start(), {5, 0}, "circle start");
    expect_near(*c->end(), {5, 0}, "circle end");
}

TEST(Chain, KindsWithoutAPathGiveNone) {
    // These have either no length at all or no end to measure to. The single 3D point is marked as
    // closed, which must not turn it into a piece from the point to itself.
    const std::vector<std::pair<std::string, EntityKind>> cases = {
        {"zero-length line", line({1, 1}, {1, 1})},
        {"point", EntityKind{zendral_model::Point{{1, 1, 0}, 0}}},
        {"construction line", EntityKind{zendral_model::XLine{{{0, 0, 0}, {1, 0, 0}}}}},
        {"ray", EntityKind{zendral_model::Ray{{{0, 0, 0}, {1, 0, 0}}}}},
        {"polyline of one vertex", lwpolyline({PolyVertex::make({1, 1})}, false)},
        {"3D polyline of one point", polyline3d({{1, 1, 1}}, true)},
    };
    for (const auto& [what, kind] : cases) EXPECT_FALSE(Chain::of(kind)) << what;
}

TEST(Chain, AtLength) {
    const Chain c = *Chain::of(circle({0, 0}, 5));
    const double total = c.len();
    struct Case {
        double distance;
        Vec2 point;
        Vec2 direction;
    };
    // The full length is 10 pi, so 2.5 pi is a quarter turn, at (0,5) heading left. Distances
    // outside the range are held at the ends and do not wrap round: -3 gives the start itself, not
    // a point 3 before it. At 5 pi the two halves meet, with the same direction on either side.
    const std::vector<Case> cases = {
        {0, {5, 0}, {0, 1}},          {2.5 * kPi, {0, 5}, {-1, 0}}, {5 * kPi, {-5, 0}, {0, -1}},
        {7.5 * kPi, {0, -5}, {1, 0}}, {total, {5, 0}, {0, 1}},      {total + 1, {5, 0}, {0, 1}},
        {-3, {5, 0}, {0, 1}},
    };
    for (const Case& k : cases) {
        const auto at = c.at_length(k.distance);
        ASSERT_TRUE(at) << k.distance;
        expect_near(at->first, k.point, "point at " + std::to_string(k.distance));
        expect_near(at->second, k.direction, "direction at " + std::to_string(k.distance));
    }

    // A clockwise arc piece: the direction is that of travel.
    const Chain cw = *Chain::of(lwpolyline({{{0, 0}, -1, 0, 0}, PolyVertex::make({2, 0})}, false));
    const auto mid = cw.at_length(kPi / 2);
    ASSERT_TRUE(mid);
    expect_near(mid->first, {1, 1}, "clockwise middle");
    expect_near(mid->second, {1, 0}, "clockwise direction");

    // Past the end of a line: its end and its direction.
    const Chain l = *Chain::of(line({0, 0}, {0, 4}));
    const auto past = l.at_length(10);
    expect_near(past->first, {0, 4}, "past the end");
    expect_near(past->second, {0, 1}, "past the end");
    // A chain without pieces has no point to hold on to and gives none.
    EXPECT_FALSE(Chain{}.at_length(1));
}

TEST(Chain, Vertices) {
    const Chain open = *Chain::of(lwpolyline(
        {{{0, 0}, -1, 0, 0}, PolyVertex::make({2, 0}), PolyVertex::make({2, 3})}, false));
    // An open chain lists one vertex more than it has pieces. The bulge sits on the vertex where
    // its piece starts, so the last vertex has 0.
    const std::vector<PolyVertex> expected_open = {
        {{0, 0}, -1, 0, 0}, PolyVertex::make({2, 0}), PolyVertex::make({2, 3})};
    const std::vector<PolyVertex> got = open.vertices();
    ASSERT_EQ(got.size(), 3u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        expect_near(got[i].p, expected_open[i].p, "open vertex " + std::to_string(i));
        EXPECT_NEAR(got[i].bulge, expected_open[i].bulge, 1e-12) << i;
    }

    const std::vector<PolyVertex> closed = Chain::of(circle({0, 0}, 1))->vertices();
    // A closed chain has as many vertices as pieces; the start is not repeated at the end. Each
    // half turn has the bulge tan(pi / 4) = 1.
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_NEAR(closed[0].bulge, 1, 1e-12);
    expect_near(closed[1].p, {-1, 0}, "second half starts at the left");

    // A full-turn arc piece bulges by tan(π/2): a huge number.
    const Chain full = *Chain::of(arc({0, 0}, 1, 1, 1));
    EXPECT_GT(full.vertices()[0].bulge, 1e15);
    // This single piece is not treated as closed, so its start and end are both listed although
    // they coincide.
    EXPECT_EQ(full.vertices().size(), 2u);
}

TEST(Chain, ChainOfAHandle) {
    Harness h;
    auto& s = h.session();
    const auto good = s.add_entity(circle({0, 0}, 2));
    const auto point = s.add_entity(EntityKind{zendral_model::Point{{1, 1, 0}, 0}});
    // A zero-length line can be added to the drawing, but it gives no chain, which makes it a
    // second case for the refusal below.
    const auto empty_line = s.add_entity(line({3, 3}, {3, 3}));
    ASSERT_TRUE(good.ok() && point.ok() && empty_line.ok());

    auto chain = zendral_engine::cmd::draw2::chain_of(s, *good);
    ASSERT_TRUE(chain.ok());
    EXPECT_NEAR(chain->len(), 4 * kPi, 1e-12);
    // Both entities exist but have no path, so the message is about the kind of object. The handle
    // further down names no entity and gets a different one.
    for (const auto handle : {*point, *empty_line}) {
        auto r = zendral_engine::cmd::draw2::chain_of(s, handle);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "Cannot divide/measure that object.");
    }
    auto missing = zendral_engine::cmd::draw2::chain_of(s, zendral_model::Handle{0xFFFFFF});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "no such object");
}

TEST(CurveHelpers, KindDistance) {
    zendral_model::Solid square;
    // The third and fourth corners are crossed over, as is usual for a DXF SOLID: the outline runs
    // through corners 1, 2, 4 and 3. Joined in plain order they would form a bow tie and not a
    // square.
    square.corners = {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{0, 2, 0}, Vec3{2, 2, 0}};
    struct Case {
        std::string what;
        EntityKind kind;
        Vec2 p;
        double distance;
    };
    // The point behind the ray would be about 11.2 from its start; the expected 5 is the distance
    // to the endless line. Past the end of the line, from (4,0) to (7,4), the sides 3 and 4 give
    // 5. For the arc, the end (1,0) is at the root of 5 from (0,-2), nearer than (0,1) at 3. A
    // kind with nothing to measure gives infinity, so it loses against every finite distance.
    const std::vector<Case> cases = {
        {"ray beside it", EntityKind{zendral_model::Ray{{{0, 0, 0}, {1, 0, 0}}}}, {0, 5}, 5},
        {"ray behind its start counts as a line",
         EntityKind{zendral_model::Ray{{{0, 0, 0}, {1, 0, 0}}}},
         {-10, 5},
         5},
        {"line past its end", line({0, 0}, {4, 0}), {7, 4}, 5},
        {"circle inside", circle({0, 0}, 5), {1, 0}, 4},
        {"circle at its centre", circle({0, 0}, 5), {0, 0}, 5},
        {"arc outside its sweep goes to the nearer end",
         arc({0, 0}, 1, 0, kPi / 2),
         {0, -2},
         std::sqrt(5.0)},
        {"point", EntityKind{zendral_model::Point{{3, 4, 0}, 0}}, {0, 0}, 5},
        {"filled square's edge", EntityKind{square}, {1, -3}, 3},
        {"polyline",
         lwpolyline({PolyVertex::make({0, 0}), PolyVertex::make({10, 0})}, false),
         {5, 2},
         2},
        {"nothing to measure", EntityKind{zendral_model::Unknown{}}, {0, 0}, kInf},
    };
    for (const Case& c : cases) {
        const double d = curves::kind_distance(c.kind, c.p);
        // The difference of two infinities is not a number, so a tolerance is of no use here and
        // the values are compared directly.
        if (std::isinf(c.distance)) {
            EXPECT_EQ(d, c.distance) << c.what;
        } else {
            EXPECT_NEAR(d, c.distance, 1e-9) << c.what;
        }
    }
}

TEST(CurveHelpers, LastCurveEnd) {
    struct Case {
        std::string what;
        std::vector<EntityKind> drawn;
        std::optional<curves::PointDir> end;
    };
    // The latest entity that has an open end counts; later ones without one are skipped. The
    // direction is that of travel at the end: the last polyline piece is a counter-clockwise half
    // circle from (4,0) to (4,4), which arrives heading left. The arc of radius -2 around (1,1) is
    // taken with radius 2, so it ends at (-1,1) heading down.
    const std::vector<Case> cases = {
        {"nothing drawn", {}, std::nullopt},
        {"a circle after a line is passed over",
         {line({0, 0}, {10, 0}), circle({5, 5}, 1)},
         curves::PointDir{{10, 0}, {1, 0}}},
        {"a closed polyline is passed over",
         {line({0, 0}, {0, 3}),
          lwpolyline({PolyVertex::make({0, 0}), PolyVertex::make({1, 0}), PolyVertex::make({1, 1})},
                     true)},
         curves::PointDir{{0, 3}, {0, 1}}},
        {"a zero-length line is passed over",
         {arc({0, 0}, 2, 0, kPi / 2), line({5, 5}, {5, 5})},
         curves::PointDir{{0, 2}, {-1, 0}}},
        {"an open polyline ends along its last piece",
         {lwpolyline({PolyVertex::make({0, 0}), {{4, 0}, 1, 0, 0}, PolyVertex::make({4, 4})},
                     false)},
         curves::PointDir{{4, 4}, {-1, 0}}},
        {"only kinds without an end", {circle({0, 0}, 1)}, std::nullopt},
        {"an arc with a negative radius",
         {arc({1, 1}, -2, 0, kPi)},
         curves::PointDir{{-1, 1}, {0, -1}}},
    };
    for (const Case& c : cases) {
        Harness h;
        // The order of the list is the order of drawing, which decides which curve is the last.
        for (const EntityKind& k : c.drawn) ASSERT_TRUE(h.session().add_entity(k).ok()) << c.what;
        const auto end = curves::last_curve_end(h.session());
        // Once both sides are known to agree, the test for an empty end below also protects the
        // use of the expected value.
        ASSERT_EQ(end.has_value(), c.end.has_value()) << c.what;
        if (!end) continue;
        expect_near(end->first, c.end->first, c.what);
        expect_near(end->second, c.end->second, c.what);
    }
    EXPECT_FALSE(curves::last_curve_end(zendral_engine::Session::empty()));
}

TEST(CurveHelpers, SplineParamOf) {
    // The parameter of a straight spline is the distance from its start. The
    // distance is flat at its minimum, so the search settles within ~1e-7.
    const zendral_geom::Spline s = zendral_geom::Spline::from_line(1, {0, 0}, {10, 0});
    EXPECT_NEAR(curves::spline_param_of(s, {2.5, 3}), 2.5, 1e-6);
    // Points beyond either end give the parameter of that end, here 0 and then 10.
    EXPECT_NEAR(curves::spline_param_of(s, {-4, 1}), 0, 1e-6);
    EXPECT_NEAR(curves::spline_param_of(s, {12, -1}), 10, 1e-6);
    const zendral_geom::Spline curved =
        zendral_geom::Spline::from_control({{0, 0}, {5, 10}, {10, 0}}, 2);
    // The curve peaks at (5,5), halfway to its middle control point. The point (5,8) lies straight
    // above the peak, so the nearest place is unique and has x = 5. The test checks that x and not
    // the parameter.
    const double u = curves::spline_param_of(curved, {5, 8});
    EXPECT_NEAR(curved.eval(u).x, 5, 1e-6);
}

TEST(CurveHelpers, ReverseVertices) {
    // Every value differs from the others, so data moved to the wrong vertex shows up. The piece
    // from a to b, with 0.5, 1 and 2, becomes one that starts at b with -0.5, 2 and 1: the bulge
    // changes sign and the last two numbers swap.
    const PolyVertex a{{0, 0}, 0.5, 1, 2}, b{{1, 0}, 0, 3, 4}, c{{1, 1}, 0.25, 5, 6};
    // On an open run the values of c belong to no piece, so they are dropped, and a, now the last
    // vertex, gets zeros.
    const std::vector<PolyVertex> open = curves::reverse_vertices(std::vector{a, b, c}, false);
    const std::vector<PolyVertex> expected_open = {
        {{1, 1}, 0, 4, 3}, {{1, 0}, -0.5, 2, 1}, {{0, 0}, 0, 0, 0}};
    EXPECT_EQ(open, expected_open);

    // Closed: the closing piece from c back to a now starts at a.
    const std::vector<PolyVertex> closed = curves::reverse_vertices(std::vector{a, b, c}, true);
    const std::vector<PolyVertex> expected_closed = {
        {{1, 1}, 0, 4, 3}, {{1, 0}, -0.5, 2, 1}, {{0, 0}, -0.25, 6, 5}};
    EXPECT_EQ(closed, expected_closed);

    // The path keeps its shape: same pieces, the other way round.
    const zendral_geom::Polyline before{{a, b, c}, true};
    const zendral_geom::Polyline after{closed, true};
    EXPECT_NEAR(before.len(), after.len(), 1e-12);
    // The area is signed, so running the other way turns its sign while the length stays the same.
    EXPECT_NEAR(before.area(), -after.area(), 1e-12);

    EXPECT_TRUE(curves::reverse_vertices(std::vector<PolyVertex>{}, false).empty());
    // A single vertex comes back as it is, with its bulge and the other two numbers; the zeros
    // given to the last vertex of a longer open run do not apply.
    EXPECT_EQ(curves::reverse_vertices(std::vector{a}, false), std::vector{a});
}

TEST(CurveHelpers, BulgeThrough) {
    // The bulge is the tangent of a quarter of the sweep, positive for counter-clockwise. Half a
    // turn gives tan(45 degrees) = 1, and the same three points taken backwards give -1.
    EXPECT_NEAR(curves::bulge_through({1, 0}, {0, 1}, {-1, 0}), 1, 1e-12);
    EXPECT_NEAR(curves::bulge_through({-1, 0}, {0, 1}, {1, 0}), -1, 1e-12);
    // No circle passes through three points in a row; the result is exactly 0, a straight piece.
    EXPECT_EQ(curves::bulge_through({0, 0}, {1, 1}, {2, 2}), 0);
    // A quarter circle counter-clockwise, and the same run backwards.
    const double q = std::tan(kPi / 8);
    EXPECT_NEAR(curves::bulge_through({1, 0}, {std::sqrt(0.5), std::sqrt(0.5)}, {0, 1}), q, 1e-12);
    EXPECT_NEAR(curves::bulge_through({0, 1}, {std::sqrt(0.5), std::sqrt(0.5)}, {1, 0}), -q, 1e-12);
}

} // namespace
