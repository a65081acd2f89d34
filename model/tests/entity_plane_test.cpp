// Entities in planes other than the world's: which frame their payload is
// held in, the view of a tilted plane from above, and plane edits in world
// coordinates of entities whose payload is in object coordinates.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_model/extents.hpp"

#include "model_test_support.hpp"

namespace {

using namespace zendral_model;
using zendral_geom::kPi;
using zendral_geom::Mat3;
using zendral_geom::PolyVertex;
using zendral_model::test::K;
using zendral_model::test::kNaN;

// Tilted about the world x axis: object x is world x, object y is
// (0, 0.8, 0.6) and the normal (0, -0.6, 0.8).
const Vec3 kTiltX{0.0, -0.6, 0.8};
// Tilted and facing down, off both axes.
const Vec3 kTiltDown{0.5, 0.5, -0.70710678118654752};
const Vec3 kDown{0.0, 0.0, -1.0};
const Vec3 kUp{0.0, 0.0, 1.0};

bool near(Vec2 a, Vec2 b, double tol = 1e-9) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

TEST(EntityPlane, KindOfTheNormal) {
    struct Case {
        Vec3 n;
        PlaneKind kind;
    };
    const Case cases[] = {
        {kUp, PlaneKind::World},
        {{0.0, 0.0, 5.0}, PlaneKind::World},
        {{1e-12, 0.0, 1.0}, PlaneKind::World},
        {kDown, PlaneKind::Reversed},
        {{0.0, 1e-13, -2.0}, PlaneKind::Reversed},
        {{1e-6, 0.0, -1.0}, PlaneKind::Tilted},
        {kTiltX, PlaneKind::Tilted},
        {kTiltDown, PlaneKind::Tilted},
        {{1.0, 0.0, 0.0}, PlaneKind::Tilted},
        {{0.0, 0.0, 0.0}, PlaneKind::World},
        {{kNaN, 0.0, 1.0}, PlaneKind::World},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plane_kind(c.n), c.kind) << c.n.x << " " << c.n.y << " " << c.n.z;
}

TEST(EntityPlane, TiltedPlaneSeenFromAbove) {
    // Object (x, y) at elevation e is world (x, 0.8 y - 0.6 e, ...).
    const Mat3 m = plane_to_world(kTiltX, 5.0);
    EXPECT_TRUE(near(m.apply({10.0, 10.0}), {10.0, 5.0}));
    EXPECT_TRUE(near(m.apply({0.0, 0.0}), {0.0, -3.0}));

    Entity circle{{}, {}, K(Circle{{10.0, 10.0, 5.0}, 5.0})};
    EXPECT_FALSE(entity_plane_map(circle)); // +Z: drawn as it stands
    circle.common.extrusion = kDown;
    EXPECT_FALSE(entity_plane_map(circle)); // reversed: held in world coordinates
    circle.common.extrusion = kTiltX;
    ASSERT_TRUE(entity_plane_map(circle));
    EXPECT_TRUE(near(entity_plane_map(circle)->apply({10.0, 15.0}), {10.0, 9.0}));

    // An ellipse keeps world points, its minor axis turned about the normal:
    // major 10 along x, ratio 0.5, so the minor axis is (0, 4, 3).
    Ellipse el;
    el.major = {10.0, 0.0, 0.0};
    el.ratio = 0.5;
    Entity ellipse{{}, {}, K(Boxed<Ellipse>(el))};
    ellipse.common.extrusion = kTiltX;
    ASSERT_TRUE(entity_plane_map(ellipse));
    EXPECT_TRUE(near(entity_plane_map(ellipse)->apply({0.0, 5.0}), {0.0, 4.0}));
    EXPECT_TRUE(near(entity_plane_map(ellipse)->apply({10.0, 0.0}), {10.0, 0.0}));

    // Kinds held in world coordinates whatever the normal.
    Entity line{{}, {}, K(Line{{0, 0, 0}, {1, 1, 0}})};
    line.common.extrusion = kTiltX;
    EXPECT_FALSE(entity_plane_map(line));
}

TEST(EntityPlane, TiltedPlaneMeasuredAsSeenFromAbove) {
    const Drawing d = Drawing::new_metric();
    Entity circle{{}, {}, K(Circle{{10.0, 10.0, 5.0}, 5.0})};
    circle.common.extrusion = kTiltX;
    const zendral_geom::Bounds2 b = extents::entity_bounds(d, circle, 0);
    EXPECT_TRUE(near(b.min, {5.0, 1.0}));
    EXPECT_TRUE(near(b.max, {15.0, 9.0}));
}

// The world view of an entity: points of its payload through its plane,
// in an order the edit keeps (arc ends swap under a mirror).
std::vector<Vec2> view(const Entity& e) {
    const Mat3 m = entity_plane_map(e).value_or(Mat3::identity());
    std::vector<Vec2> out;
    if (const auto* c = e.kind.get<Circle>()) {
        out.push_back(m.apply(c->center.xy()));
    } else if (const auto* a = e.kind.get<Arc>()) {
        const Vec2 c = a->center.xy();
        double sweep = a->end - a->start;
        if (sweep < 0.0) sweep += 2.0 * kPi;
        out.push_back(m.apply(c));
        out.push_back(m.apply(Vec2::polar(c, a->radius, a->start + sweep / 2.0)));
    } else if (const auto* el = e.kind.get<Ellipse>()) {
        double sweep = el->end - el->start;
        if (sweep <= 0.0) sweep += 2.0 * kPi;
        const double t = el->start + sweep / 2.0;
        const Vec2 c = el->center.xy();
        const Vec2 major = el->major.xy();
        out.push_back(m.apply(c));
        out.push_back(m.apply(c + major * std::cos(t) + major.perp() * (el->ratio * std::sin(t))));
    } else if (const auto* p = e.kind.get<LwPolyline>()) {
        for (const PolyVertex& v : p->vertices) out.push_back(m.apply(v.p));
        // The middle of the bulged first segment.
        const zendral_geom::Polyline path{p->vertices, p->closed};
        out.push_back(m.apply(path.segments().front().at(0.5)));
    } else if (const auto* i = e.kind.get<Insert>()) {
        const Mat3 place = i->transform({0.0, 0.0});
        for (const Vec2 b : {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}})
            out.push_back(m.apply(place.apply(b)));
    } else if (const auto* t = e.kind.get<Text>()) {
        out.push_back(m.apply(t->insert.xy()));
    } else if (const auto* mt = e.kind.get<MText>()) {
        out.push_back(m.apply(mt->insert.xy()));
    } else if (const auto* d = e.kind.get<Dimension>()) {
        for (const Vec3 p : {d->defpt, d->textMid, d->p13, d->p14}) out.push_back(m.apply(p.xy()));
    }
    return out;
}

// Whether world point p lies on the circle of `e` as seen from above.
bool on_circle(const Entity& e, Vec2 p) {
    const Mat3 m = entity_plane_map(e).value_or(Mat3::identity());
    const auto back = m.inverse();
    const auto* c = e.kind.get<Circle>();
    if (!back || !c) return false;
    return std::fabs((back->apply(p) - c->center.xy()).len() - c->radius) < 1e-9;
}

TEST(EntityPlane, WorldEditsCarryThePlane) {
    const Mat3 scale = Mat3::translate({2.0, 1.0})
                           .then_before(Mat3::scale(1.5, 1.5))
                           .then_before(Mat3::translate({-2.0, -1.0}));
    const std::pair<const char*, Mat3> edits[] = {
        {"move", Mat3::translate({3.0, -2.0})},
        {"rotate", Mat3::rotate_about({1.0, 2.0}, 0.7)},
        {"scale", scale},
        {"mirror", Mat3::mirror({0.0, 0.0}, {1.0, 2.0})},
    };
    const std::pair<const char*, EntityKind> kinds[] = {
        {"circle", K(Circle{{10.0, 10.0, 5.0}, 5.0})},
        {"arc", K(Arc{{4.0, -3.0, 2.0}, 3.0, 0.3, 2.0})},
        {"polyline", K(LwPolyline{{PolyVertex{{30.0, 0.0}, 0.4, 0.0, 0.0},
                                   PolyVertex{{50.0, 0.0}, 0.0, 0.0, 0.0},
                                   PolyVertex{{50.0, 10.0}, 0.0, 0.0, 0.0}},
                                  false,
                                  0.0,
                                  5.0,
                                  false})},
        {"ellipse",
         [] {
             Ellipse el;
             el.center = {3.0, 4.0, 1.0};
             el.major = {6.0, 2.0, 1.5};
             el.ratio = 0.4;
             el.start = 0.5;
             el.end = 2.5;
             return K(Boxed<Ellipse>(el));
         }()},
        {"insert", K(Insert{"B", {6.0, 7.0, 1.0}, {2.0, 1.0, 1.0}, 0.5, {}, 1, 1, 0.0, 0.0})},
        {"text",
         [] {
             Text t;
             t.insert = {1.0, 2.0, 3.0};
             t.height = 1.0;
             t.value = "A";
             return K(t);
         }()},
        {"multiline text",
         [] {
             MText t;
             t.insert = {-4.0, 3.0, 2.0};
             t.height = 1.0;
             t.contents = "A";
             return K(t);
         }()},
        {"dimension",
         [] {
             Dimension d;
             d.kind = {DimKind::Aligned{}};
             d.p13 = {0.0, -5.0, 2.0};
             d.p14 = {8.0, -5.0, 2.0};
             d.defpt = {8.0, -9.0, 2.0};
             d.textMid = {4.0, -10.0, 2.0};
             d.userTextPos = true;
             return K(Boxed<Dimension>(d));
         }()},
    };
    for (const Vec3 normal : {kTiltX, kTiltDown, kDown, kUp}) {
        for (const auto& [kind_name, kind] : kinds) {
            for (const auto& [edit_name, m] : edits) {
                const std::string what = std::string(kind_name) + " " + edit_name + " normal " +
                                         std::to_string(normal.x) + "," + std::to_string(normal.y) +
                                         "," + std::to_string(normal.z);
                Entity before{{}, {}, kind};
                before.common.extrusion = normal;
                Entity after = before;
                transform_entity(after, m);

                const std::vector<Vec2> was = view(before);
                const std::vector<Vec2> now = view(after);
                ASSERT_EQ(was.size(), now.size()) << what;
                for (std::size_t k = 0; k < was.size(); ++k)
                    EXPECT_TRUE(near(now[k], m.apply(was[k]), 1e-8))
                        << what << " point " << k << ": " << now[k].x << "," << now[k].y
                        << " expected " << m.apply(was[k]).x << "," << m.apply(was[k]).y;

                if (kind.id() == KindId::Circle) {
                    // A point of the rim stays on the rim.
                    const auto* c = before.kind.get<Circle>();
                    const Mat3 pm = entity_plane_map(before).value_or(Mat3::identity());
                    const Vec2 rim = pm.apply(c->center.xy() + Vec2{0.6, 0.8} * c->radius);
                    EXPECT_TRUE(on_circle(after, m.apply(rim))) << what;
                }
                // The plane stays of its kind: a world edit does not tilt
                // an upright or reversed plane, nor level a tilted one.
                EXPECT_EQ(plane_kind(after.common.extrusion), plane_kind(normal)) << what;
            }
        }
    }
}

TEST(EntityPlane, ReversedPlaneEditsAreThePlaneEdits) {
    // Held in world coordinates, a reversed entity changes exactly as an
    // upright one and keeps its normal.
    Entity e{{}, {}, K(Arc{{-5.0, -40.0, 0.0}, 3.0, kPi / 2, kPi})};
    e.common.extrusion = kDown;
    Entity flat = e;
    flat.common.extrusion = kUp;
    const Mat3 m = Mat3::mirror({0.0, 0.0}, {0.0, 1.0});
    transform_entity(e, m);
    transform_entity(flat, m);
    EXPECT_EQ(e.kind, flat.kind);
    EXPECT_EQ(e.common.extrusion, kDown);
}

} // namespace
