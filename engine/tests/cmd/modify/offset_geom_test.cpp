// Parallel copies of each kind of curve, the side they go to, and the cases
// that are refused.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/modify/offset.hpp"
#include "zendral_geom/vec.hpp"

namespace {

using namespace zendral_engine::edit_test;
using zendral_engine::cmd::modify::offset_kind;
using zendral_engine::cmd::modify::offset_points;
using zendral_geom::PolyVertex;

using zendral_geom::kPi;

// Builds a polyline from vertices and the closed flag only; the remaining fields keep their
// defaults unless a test sets them, as the width case does.
zendral_model::LwPolyline poly(std::vector<PolyVertex> vertices, bool closed) {
    zendral_model::LwPolyline p;
    p.vertices = std::move(vertices);
    p.closed = closed;
    return p;
}

// Short form of a vertex with zero start and end widths. Without a bulge, the segment that leaves
// the vertex is straight.
PolyVertex v(double x, double y, double bulge = 0.0) {
    return {{x, y}, bulge, 0.0, 0.0};
}

TEST(OffsetKind, LinesRaysAndConstructionLines) {
    struct Case {
        Vec2 side;
        double y;
    };
    // The line runs towards +x, so its left is +y. A side point exactly on the line, (5, 0), picks
    // the left, y = 2. The point (-50, 3) lies beyond the segment, yet still chooses +y, because
    // the side is judged against the line extended both ways.
    for (const Case c : {Case{{5, 1}, 2}, Case{{5, -1}, -2}, Case{{5, 0}, 2}, Case{{-50, 3}, 2}}) {
        auto out = offset_kind(line_kind({0, 0}, {10, 0}), 2, c.side);
        ASSERT_TRUE(out);
        const auto* l = out->get<zendral_model::Line>();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(*l, (zendral_model::Line{{0, c.y, 0}, {10, c.y, 0}}));
    }
    // z is dropped; a line too short to have a direction stays where it is.
    auto raised = offset_kind(EntityKind{zendral_model::Line{{0, 0, 7}, {0, 10, 7}}}, 1, {5, 5});
    // The source runs up x = 0 and the side point is at x = 5, so the copy lies at x = 1 with its
    // length of 10 unchanged.
    EXPECT_EQ(*raised->get<zendral_model::Line>(), (zendral_model::Line{{1, 0, 0}, {1, 10, 0}}));
    auto dot = offset_kind(line_kind({1, 1}, {1, 1}), 1, {5, 5});
    EXPECT_EQ(*dot->get<zendral_model::Line>(), (zendral_model::Line{{1, 1, 0}, {1, 1, 0}}));

    zendral_model::Ray ray;
    ray.base = {1, 1, 0};
    ray.dir = {0, 2, 0};
    // The direction has length 2, but the base moves from x = 1 to x = 4, by 3 and not by 6: the
    // distance doesn't scale with the direction's length. The direction itself must come back as
    // it was, not normalized.
    auto r = offset_kind(EntityKind{ray}, 3, {5, 5});
    ASSERT_TRUE(r && r->get<zendral_model::Ray>());
    EXPECT_EQ(r->get<zendral_model::Ray>()->base, (zendral_geom::Vec3{4, 1, 0}));
    EXPECT_EQ(r->get<zendral_model::Ray>()->dir, ray.dir);
    zendral_model::XLine x;
    x.base = {0, 0, 0};
    x.dir = {1, 0, 0};
    auto xo = offset_kind(EntityKind{x}, 3, {5, -5});
    ASSERT_TRUE(xo && xo->get<zendral_model::XLine>());
    EXPECT_EQ(xo->get<zendral_model::XLine>()->base, (zendral_geom::Vec3{0, -3, 0}));
}

TEST(OffsetKind, CirclesAndArcsChangeRadius) {
    const EntityKind circle{zendral_model::Circle{{0, 0, 4}, 5}};
    struct Case {
        double d;
        Vec2 side;
        // Empty means the offset must be refused.
        std::optional<double> radius;
    };
    // A side point inside shrinks the circle, 5 - 2 = 3, and one outside grows it, 5 + 2 = 7. A
    // point exactly on the circle counts as outside. Distances 5 and 6 inwards would leave a
    // radius of 0 or -1, so no circle comes back. Each result also loses the source's z of 4.
    for (const Case c : {Case{2, {1, 0}, 3.0}, Case{2, {9, 0}, 7.0}, Case{2, {5, 0}, 7.0},
                         Case{5, {1, 0}, std::nullopt}, Case{6, {1, 0}, std::nullopt}}) {
        auto out = offset_kind(circle, c.d, c.side);
        ASSERT_EQ(out.has_value(), c.radius.has_value()) << c.d;
        if (!out) continue;
        EXPECT_EQ(*out->get<zendral_model::Circle>(), (zendral_model::Circle{{0, 0, 0}, *c.radius}));
    }
    // Both angles lie outside the range from 0 to one full turn. The copy has them brought back
    // into it: -pi/2 becomes 3pi/2, and 7.0 becomes about 0.717. The side point is outside the
    // arc, so the radius grows from 5 to 6.
    auto arc = offset_kind(EntityKind{zendral_model::Arc{{1, 1, 0}, 5, -kPi / 2, 7.0}}, 1, {20, 0});
    ASSERT_TRUE(arc);
    const auto* a = arc->get<zendral_model::Arc>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->radius, 6.0);
    EXPECT_DOUBLE_EQ(a->start, 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(a->end, 7.0 - 2 * kPi);
}

TEST(OffsetKind, EllipsesBecomePolylines) {
    // A round ellipse shows the distance plainly: every vertex at 5 ± d.
    const zendral_model::Ellipse full{{0, 0, 0}, {5, 0, 0}, 1.0, 0.0, 2 * kPi};
    struct Case {
        Vec2 side;
        double radius;
    };
    for (const Case c : {Case{{1, 0}, 4}, Case{{9, 2}, 6}}) {
        auto out = offset_kind(EntityKind{full}, 1, c.side);
        ASSERT_TRUE(out);
        const auto* p = out->get<zendral_model::LwPolyline>();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->closed);
        EXPECT_GE(p->vertices.size(), 9u);
        for (const PolyVertex& pv : p->vertices) {
            EXPECT_NEAR(pv.p.len(), c.radius, 1e-9);
            EXPECT_EQ(pv.bulge, 0.0);
        }
    }
    // Half an ellipse is an open polyline from one end to the other.
    const zendral_model::Ellipse half{{0, 0, 0}, {4, 0, 0}, 0.5, 0.0, kPi};
    // The half runs from (4, 0) over (0, 2) to (-4, 0). The side point lies above it, so a
    // distance of 1 moves these points outwards to about (5, 0), (0, 3) and (-5, 0).
    auto out = offset_kind(EntityKind{half}, 1, {0, 10});
    ASSERT_TRUE(out);
    const auto* p = out->get<zendral_model::LwPolyline>();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->closed);
    // The end normals come from chords of the tessellation, so they lean a little.
    EXPECT_TRUE(near(p->vertices.front().p, {5, 0}, 0.1));
    EXPECT_TRUE(near(p->vertices.back().p, {-5, 0}, 0.1));
    // The vertex halfway through the list stands for the top of the arch, at height 2 + 1 = 3.
    EXPECT_TRUE(near(p->vertices[p->vertices.size() / 2].p, {0, 3}, 0.05));
}

TEST(OffsetKind, PolylinesGetParallelSegmentsJoinedAtCorners) {
    struct Case {
        const char* name;
        zendral_model::LwPolyline source;
        double d;
        Vec2 side;
        std::vector<PolyVertex> expected;
    };
    // A bulge is the tangent of a quarter of the arc's angle, so tan(pi/8) is a quarter circle,
    // here of radius 1, and 1 or -1 a half circle. From (0, 0) to (10, 0), bulge 1 passes below
    // through (5, -5): offset outwards its radius goes from 5 to 6 and its ends to -1 and 11.
    // Bulge -1 passes above, and offset inwards its radius goes to 4, its ends to 1 and 9. The
    // swept angle doesn't change, so neither does the bulge.
    const Case cases[] = {
        {"closed rectangle outwards, square corners",
         poly({v(0, 0), v(10, 0), v(10, 5), v(0, 5)}, true),
         1,
         {5, -3},
         {v(-1, -1), v(11, -1), v(11, 6), v(-1, 6)}},
        {"closed rectangle inwards",
         poly({v(0, 0), v(10, 0), v(10, 5), v(0, 5)}, true),
         1,
         {5, 2},
         {v(1, 1), v(9, 1), v(9, 4), v(1, 4)}},
        {"open polyline gains its end vertex",
         poly({v(0, 0), v(10, 0), v(10, 10)}, false),
         1,
         {5, 5},
         {v(0, 1), v(9, 1), v(9, 10)}},
        // The rounded corner's arc is smaller than the distance: it vanishes
        // and the lines are extended until they meet.
        {"vanishing arc",
         poly({v(0, 0), v(9, 0, std::tan(kPi / 8)), v(10, 1), v(10, 10)}, false),
         2,
         {5, 5},
         {v(0, 2), v(8, 2), v(8, 10)}},
        {"arc grows and keeps its bulge",
         poly({v(0, 0, 1), v(10, 0)}, false),
         1,
         {5, -7},
         {v(-1, 0, 1), v(11, 0)}},
        {"clockwise arc shrinks",
         poly({v(0, 0, -1), v(10, 0)}, false),
         1,
         {5, 3},
         {v(1, 0, -1), v(9, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = offset_kind(EntityKind{c.source}, c.d, c.side);
        ASSERT_TRUE(out);
        const auto* p = out->get<zendral_model::LwPolyline>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->closed, c.source.closed);
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(p->vertices.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            // Vertices are compared by position in the list, so a copy with the right shape but
            // another starting vertex or direction fails.
            EXPECT_TRUE(near(p->vertices[i].p, c.expected[i].p)) << i;
            EXPECT_NEAR(p->vertices[i].bulge, c.expected[i].bulge, 1e-12) << i;
        }
    }

    // Widths are dropped, the constant width kept, elevation and plinegen reset.
    zendral_model::LwPolyline wide = poly({{{0, 0}, 0, 1, 2}, {{10, 0}, 0, 2, 1}}, false);
    wide.const_width = 0.5;
    wide.elevation = 3;
    wide.plinegen = true;
    auto out = offset_kind(EntityKind{wide}, 1, {5, 1});
    const auto* p = out->get<zendral_model::LwPolyline>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->const_width, 0.5);
    EXPECT_EQ(p->elevation, 0.0);
    EXPECT_FALSE(p->plinegen);
    for (const PolyVertex& pv : p->vertices) EXPECT_EQ(pv.start_width + pv.end_width, 0.0);
}

TEST(OffsetKind, SplinesAreRefittedThroughAtMost41Points) {
    // Degree 1 through points on one line makes the spline straight, so its exact parallel is
    // known: y = -2 throughout.
    const zendral_geom::Spline straight =
        zendral_geom::Spline::from_control({{0, 0}, {5, 0}, {10, 0}}, 1);
    auto out =
        offset_kind(EntityKind{zendral_model::Boxed<zendral_geom::Spline>(straight)}, 2, {5, -1});
    ASSERT_TRUE(out);
    const auto* sp = out->get<zendral_geom::Spline>();
    ASSERT_NE(sp, nullptr);
    ASSERT_TRUE(sp->is_valid());
    // The source's tessellation at tolerance 0.001 sets the number of fit points until it reaches
    // the cap of 41.
    EXPECT_EQ(sp->fit.size(), std::min<std::size_t>(straight.tessellate(0.001).size(), 41));
    // Samples are taken as fractions of the spline's own parameter range, so the check doesn't
    // depend on where that range starts or ends.
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
        const Vec2 p = sp->eval(sp->lo() + t * (sp->hi() - sp->lo()));
        EXPECT_NEAR(p.y, -2.0, 1e-9);
    }

    std::vector<Vec2> zigzag;
    for (int i = 0; i < 60; ++i) zigzag.push_back({double(i), (i % 2) * 3.0});
    const zendral_geom::Spline wavy = zendral_geom::Spline::from_control(zigzag, 3);
    // Without more than 41 tessellated points the cap would not come into play and the last check
    // would prove nothing.
    ASSERT_GT(wavy.tessellate(0.001).size(), 41u);
    out = offset_kind(EntityKind{zendral_model::Boxed<zendral_geom::Spline>(wavy)}, 0.5, {30, 50});
    ASSERT_TRUE(out && out->get<zendral_geom::Spline>());
    EXPECT_EQ(out->get<zendral_geom::Spline>()->fit.size(), 41u);
}

TEST(OffsetKind, KindsThatCannotBeOffset) {
    zendral_model::Text text;
    // Besides kinds with no planar parallel, this holds curves too degenerate to have one: a
    // polyline with a single vertex, a closed one with none, and a default spline.
    const std::vector<EntityKind> refused = {
        EntityKind{zendral_model::Point{{1, 1, 0}, 0}},
        EntityKind{zendral_model::Boxed<zendral_model::Text>(text)},
        EntityKind{zendral_model::Polyline3d{{{0, 0, 0}, {1, 1, 1}}, false}},
        EntityKind{poly({v(1, 1)}, false)},
        EntityKind{poly({}, true)},
        EntityKind{zendral_model::Boxed<zendral_geom::Spline>(zendral_geom::Spline{})},
    };
    for (const EntityKind& k : refused) EXPECT_FALSE(offset_kind(k, 1, {5, 5})) << k.tag();
}

TEST(OffsetPoints, MovesAlongTheLocalNormal) {
    EXPECT_TRUE(offset_points({}, false, 1).empty());
    // A lone point in an open list moves as if the path ran towards +x, whose left is +y. In a
    // closed list it stays.
    EXPECT_EQ(offset_points({{2, 3}}, false, 1), (std::vector<Vec2>{{2, 4}}));
    EXPECT_EQ(offset_points({{2, 3}}, true, 1), (std::vector<Vec2>{{2, 3}}));

    const auto open = offset_points({{0, 0}, {10, 0}, {10, 10}}, false, 1);
    ASSERT_EQ(open.size(), 3u);
    EXPECT_TRUE(near(open[0], {0, 1}));
    // The direction at the corner is halfway between its two segments, 45 degrees, and the point
    // moves exactly 1 along that normal, to about (9.29, 0.71). Offsetting a polyline instead
    // extends the segments until they meet, which puts the same corner at (9, 1).
    EXPECT_TRUE(near(open[1], {10 - std::sqrt(0.5), std::sqrt(0.5)}));
    EXPECT_TRUE(near(open[2], {9, 10}));

    // A closed list repeats its first point: both ends use the same tangent.
    const auto closed = offset_points({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true, 1);
    ASSERT_EQ(closed.size(), 5u);
    // Treated as open ends, the first point would go to (0, 1) and the last to (1, 0), leaving a
    // gap in the loop.
    EXPECT_TRUE(near(closed.front(), {std::sqrt(0.5), std::sqrt(0.5)}));
    EXPECT_TRUE(near(closed.back(), closed.front()));
    // Repeated neighbours give no direction: the point stays.
    EXPECT_TRUE(near(offset_points({{1, 1}, {1, 1}}, false, 1)[0], {1, 1}));
}

} // namespace
