/*
 * Runs the snap search on small drawings built in memory and checks which point, kind and name
 * come back for a cursor position. The fixture owns a fresh drawing for each test; its helpers add
 * entities and blocks, and its query helper calls snap::osnap on model space. Tests then vary the
 * mode word, base point, aperture and layers, and some call the lower functions directly, such as
 * the budgeted walk through nested blocks or the search that also returns primitives. One piece of
 * state lives outside the fixture: the function that computes the lines of dimensions, which the
 * test replacing it must put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "zendral_engine/snap/snap.hpp"
#include "snap_modes.hpp"

namespace {

using namespace zendral_model;
namespace snap = zendral_engine::snap;
using snap::SnapHit;
using zendral_geom::Bounds2;
using zendral_geom::kPi;
using zendral_geom::PolyVertex;
using zendral_geom::Spline;
using zendral_geom::Vec2;

using zendral_engine::snap_test::E;
using zendral_engine::snap_test::M;
using zendral_engine::snap_test::N;
using zendral_engine::snap_test::X;
using zendral_engine::snap_test::I;
using zendral_engine::snap_test::P;
using zendral_engine::snap_test::T;
using zendral_engine::snap_test::NEAR;
using zendral_engine::snap_test::G;
using zendral_engine::snap_test::A;

::testing::AssertionResult hit_at(const std::optional<SnapHit>& hit, std::uint32_t kind, Vec2 at,
                                  double tol = 1e-9) {
    // An absent hit is reported first, because the checks below dereference it.
    if (!hit) return ::testing::AssertionFailure() << "no hit";
    // The name must agree with the kind and the hit must carry no deferred snap, so this matcher
    // accepts finished points only. Deferred markers are checked field by field in their own
    // tests.
    if (hit->kind == kind && std::abs(hit->point.x - at.x) <= tol &&
        std::abs(hit->point.y - at.y) <= tol && hit->name == snap::kind_name(kind) &&
        !hit->deferred)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << hit->name << " 0x" << std::hex << hit->kind << std::dec
                                         << " at (" << hit->point.x << ", " << hit->point.y << ")";
}

struct SnapDrawing : ::testing::Test {
    // Several tests assign a new bare drawing here between table rows, so entities of one row
    // cannot offer points to the next.
    Drawing d = Drawing::bare();

    // The returned handle lets a test remove or hide the entity later. The layer is only a name in
    // the common data; no layer record is created for it here.
    Handle add(EntityKind kind, std::string layer = "0") {
        Common c;
        c.layer = std::move(layer);
        return *d.add(Space::model(), c, std::move(kind));
    }
    Handle line(Vec2 a, Vec2 b, std::string layer = "0") {
        return add(EntityKind{Line{{a.x, a.y, 0}, {b.x, b.y, 0}}}, std::move(layer));
    }
    // Layers are matched to the entities by index, and entities beyond the end of that list keep
    // the default layer. Storing under an existing name replaces the block.
    void block(const std::string& name, std::vector<EntityKind> kinds, Vec2 base = {},
               std::vector<std::string> layers = {}) {
        auto b = std::make_shared<Block>();
        b->name = name;
        b->base = {base.x, base.y, 0};
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            Entity e;
            // Entities in a block take handles from the drawing's own counter, so they stay
            // distinct from one another across blocks.
            e.handle = Handle{d.next_handle++};
            if (i < layers.size()) e.common.layer = layers[i];
            e.kind = std::move(kinds[i]);
            b->entities.push(std::move(e));
        }
        d.blocks[name] = std::move(b);
    }
    // By default there is no base point and deferred markers are not allowed, so a perpendicular
    // or tangent query must pass one or the other explicitly to find anything.
    std::optional<SnapHit> at(std::uint32_t mode, Vec2 cursor, double aperture = 1.0,
                              std::optional<Vec2> base = std::nullopt, bool allow = false) {
        return snap::osnap(d, Space::model(), mode, base, allow, cursor.x, cursor.y, aperture);
    }
};

// The rotation is in radians and, like the scale, applies about the insertion point. The z scale
// stays 1 because the tests work in the plane.
Insert ref(const std::string& block, Vec2 at, double rotation = 0, Vec2 scale = {1, 1}) {
    Insert i;
    i.block = block;
    i.insert = {at.x, at.y, 0};
    i.rotation = rotation;
    i.scale = {scale.x, scale.y, 1};
    return i;
}

TEST_F(SnapDrawing, ModeWordOffFindsNothing) {
    line({0, 0}, {10, 0});
    EXPECT_TRUE(hit_at(at(E, {10, 0.1}), E, {10, 0}));
    EXPECT_FALSE(at(0, {10, 0.1}));
    // The off bit overrides the modes set beside it, even with the cursor exactly on the end of
    // the line.
    EXPECT_FALSE(at(E | snap::kOff, {10, 0}));
    EXPECT_FALSE(at(0x7ff | snap::kOff, {10, 0}));
}

// The line end at (10, 0) would be hit by a valid query, so these failures come from the arguments
// alone. An aperture must be finite and greater than zero.
TEST_F(SnapDrawing, UnusableCursorOrApertureFindsNothing) {
    line({0, 0}, {10, 0});
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    EXPECT_FALSE(at(E, {nan, 0}));
    EXPECT_FALSE(at(E, {10, inf}));
    EXPECT_FALSE(at(E, {10, 0}, 0.0));
    EXPECT_FALSE(at(E, {10, 0}, -1.0));
    EXPECT_FALSE(at(E, {10, 0}, nan));
    EXPECT_FALSE(at(E, {10, 0}, inf));
    // This variant reports the primitives around the cursor as well; with a NaN cursor both parts
    // of the result come back unset.
    const auto [hit, prims] = snap::osnap_with_neighborhood(d, Space::model(), nullptr, E,
                                                            std::nullopt, nan, 0, 1, false);
    EXPECT_FALSE(hit);
    EXPECT_FALSE(prims);
}

TEST_F(SnapDrawing, MissingLayoutFindsNothing) {
    line({0, 0}, {10, 0});
    EXPECT_FALSE(snap::osnap(d, Space::paper("Nowhere"), E, std::nullopt, false, 10, 0, 1));
    EXPECT_FALSE(snap::gather_in(d, Space::paper("Nowhere"), nullptr, E, {}, 10, 0, 1));
    const auto [hit, prims] = snap::osnap_with_neighborhood(d, Space::paper("Nowhere"), nullptr, E,
                                                            std::nullopt, 10, 0, 1, false);
    EXPECT_FALSE(hit);
    EXPECT_FALSE(prims);
    // An existing layout is searched in its own store.
    ASSERT_TRUE(d.add(Space::paper("Layout1"), Common{}, EntityKind{Line{{0, 0, 0}, {3, 0, 0}}}));
    EXPECT_TRUE(hit_at(snap::osnap(d, Space::paper("Layout1"), E, std::nullopt, false, 3.1, 0, 1),
                       E, {3, 0}));
    // Layout names are compared with their exact case, unlike layer names, for which the tests
    // below use different spellings.
    EXPECT_FALSE(snap::osnap(d, Space::paper("layout1"), E, std::nullopt, false, 3.1, 0, 1));
}

TEST_F(SnapDrawing, EndpointAndIntersectionAreFavoured) {
    // With an aperture of 1 an endpoint competes as if it were 0.15 closer, so the end counts as
    // 0.35 away and beats the middle at 0.4.
    line({0.5, 0}, {20, 0});                             // an end 0.5 from the cursor
    Handle mid = line({-5, 0.4}, {5, 0.4});              // a middle 0.4 from it
    EXPECT_TRUE(hit_at(at(E | M, {0, 0}), E, {0.5, 0})); // 0.5 − 0.15 < 0.4
    // The first middle has to go, or two horizontal lines would offer middles in the second half
    // of the test.
    ASSERT_TRUE(d.remove_entity(mid));
    // Now the middle is 0.3 away, less than the favoured 0.35 of the end, so the preference does
    // not hide a clearly closer point.
    line({-5, 0.3}, {5, 0.3});
    EXPECT_TRUE(hit_at(at(E | M, {0, 0}), M, {0, 0.3}));
}

TEST_F(SnapDrawing, TiesGoToTheFirstAppendedCandidate) {
    line({0, 0}, {10, 10});
    line({0, 10}, {10, 0});
    line({5, 5}, {5, 20});
    // The end of the third line and the crossing coincide: the gathered end wins.
    EXPECT_TRUE(hit_at(at(E | X, {5.1, 5.2}), E, {5, 5}));
    // With only crossings asked for, the same position is reported under the other kind. The
    // crossing was thus available above too and lost the tie only by its place in the sequence.
    EXPECT_TRUE(hit_at(at(X, {5.1, 5.2}), X, {5, 5}));
}

TEST_F(SnapDrawing, Intersections) {
    struct Case {
        const char* what;
        std::vector<EntityKind> kinds;
        std::uint32_t mode;
        Vec2 cursor;
        std::optional<std::pair<std::uint32_t, Vec2>> want;
        double tol = 1e-9;
    };
    // The unit circle x² + y² = 1 meets the ellipse x²/4 + 4y² = 1 where x² = 0.8 and y² = 0.2.
    // The chords only approximate the ellipse, so that case uses a tolerance of 5e-3.
    const double r = std::sqrt(0.8), s = std::sqrt(0.2);
    // A spline of degree 1 runs straight between its control points, so this one crosses itself at
    // (2, 2) like the polyline in the table. Crossings are sought between primitives, and the
    // polyline has several while the spline is a single one.
    Spline loop;
    loop.degree = 1;
    loop.control = {{0, 0}, {4, 4}, {4, 0}, {0, 4}};
    loop.knots = {0, 0, 1, 2, 3, 3};
    // Apparent crossings extend both curves: the arc from -30° to 90° does not reach (4, -3),
    // which lies at about -37°, but its full circle does. In the bulged polylines a bulge of 1
    // makes a half circle from (0, 0) to (2, 0) through (1, -1), the point where the closing line
    // y = x - 2 meets it again.
    const std::vector<Case> cases = {
        {"line and line",
         {EntityKind{Line{{0, 0, 0}, {10, 0, 0}}}, EntityKind{Line{{5, -5, 0}, {5, 5, 0}}}},
         X,
         {5.2, 0.3},
         std::pair{X, Vec2{5, 0}}},
        {"crossing outside the aperture",
         {EntityKind{Line{{0, 0, 0}, {10, 0, 0}}}, EntityKind{Line{{5, -5, 0}, {5, 5, 0}}}},
         X,
         {5, 2},
         std::nullopt},
        {"lines that do not reach each other",
         {EntityKind{Line{{0, 0, 0}, {4, 0, 0}}}, EntityKind{Line{{5, 1, 0}, {5, 10, 0}}}},
         X,
         {5.2, 0.2},
         std::nullopt},
        {"their apparent crossing",
         {EntityKind{Line{{0, 0, 0}, {4, 0, 0}}}, EntityKind{Line{{5, 1, 0}, {5, 10, 0}}}},
         A,
         {5.2, 0.2},
         std::pair{A, Vec2{5, 0}}},
        {"apparent with intersection on as well",
         {EntityKind{Line{{0, 0, 0}, {4, 0, 0}}}, EntityKind{Line{{5, 1, 0}, {5, 10, 0}}}},
         X | A,
         {5.2, 0.2},
         std::pair{A, Vec2{5, 0}}},
        {"line and arc",
         {EntityKind{Line{{-10, 3, 0}, {10, 3, 0}}}, EntityKind{Arc{{0, 0, 0}, 5, 0, kPi}}},
         X,
         {4.1, 3.1},
         std::pair{X, Vec2{4, 3}}},
        {"an arc's whole circle for the apparent crossing",
         {EntityKind{Line{{3.3, -3, 0}, {3.6, -3, 0}}},
          EntityKind{Arc{{0, 0, 0}, 5, -kPi / 6, kPi / 2}}},
         A,
         {4.2, -3.1},
         std::pair{A, Vec2{4, -3}}},
        {"arc and arc",
         {EntityKind{Circle{{0, 0, 0}, 5}}, EntityKind{Arc{{6, 0, 0}, 5, kPi / 2, kPi}}},
         X,
         {3.1, 4.1},
         std::pair{X, Vec2{3, 4}}},
        {"circle and ellipse (the ellipse in chords)",
         {EntityKind{Circle{{0, 0, 0}, 1}},
          EntityKind{zendral_model::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.25, 0, 2 * kPi}}},
         X,
         {0.9, 0.5},
         std::pair{X, Vec2{r, s}},
         5e-3},
        {"bulged polyline: a vertex is where its pieces meet",
         {EntityKind{LwPolyline{
             {PolyVertex{{0, 0}, 1, 0, 0}, PolyVertex::make({2, 0}), PolyVertex::make({0, -2})},
             false,
             0,
             0,
             false}}},
         X,
         {2.1, 0.1},
         std::pair{X, Vec2{2, 0}}},
        {"bulged polyline: its arc crossed by its own line",
         {EntityKind{LwPolyline{
             {PolyVertex{{0, 0}, 1, 0, 0}, PolyVertex::make({2, 0}), PolyVertex::make({0, -2})},
             false,
             0,
             0,
             false}}},
         X,
         {1.1, -0.9},
         std::pair{X, Vec2{1, -1}}},
        {"a polyline crossing itself",
         {EntityKind{LwPolyline{{PolyVertex::make({0, 0}), PolyVertex::make({4, 4}),
                                 PolyVertex::make({4, 0}), PolyVertex::make({0, 4})},
                                false,
                                0,
                                0,
                                false}}},
         X,
         {2.1, 2.2},
         std::pair{X, Vec2{2, 2}}},
        {"a spline crossing itself is one primitive",
         {EntityKind{Boxed<Spline>{loop}}},
         X,
         {2.1, 2.2},
         std::nullopt},
    };
    for (const Case& c : cases) {
        // Without the reset, lines of earlier rows would cross those of the current one and add
        // unexpected hits.
        d = Drawing::bare();
        for (const EntityKind& k : c.kinds) add(k);
        const auto hit = at(c.mode, c.cursor);
        if (!c.want) {
            EXPECT_FALSE(hit) << c.what;
        } else {
            EXPECT_TRUE(hit_at(hit, c.want->first, c.want->second, c.tol)) << c.what;
        }
    }
}

TEST_F(SnapDrawing, FromTheBasePoint) {
    struct Case {
        const char* what;
        EntityKind kind;
        std::uint32_t mode;
        Vec2 base;
        Vec2 cursor;
        std::optional<Vec2> want;
        double tol = 1e-9;
    };
    // The touching points from (0, 5) on the unit circle have y = 1/5 and x = ±sqrt(1 - 0.04); the
    // cursor at (0.9, 0.3) selects the positive one.
    const double s96 = std::sqrt(0.96);
    // The curve is symmetric about x = 2 and its top at the middle parameter is y = (3 * 2 + 3 *
    // 2) / 8 = 1.5, directly above the base point (2, -5) of its case.
    Spline arch;
    arch.degree = 3;
    arch.control = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    arch.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    // Feet are computed on the whole underlying curve, so they may lie past a segment, outside an
    // arc's range or behind the start of a ray. For the tangent spline y = x - x²/4, the slope at
    // x = 1 is 0.5, which equals the rise of 1 over the run of 2 from the base (-1, -0.25) to (1,
    // 0.75).
    const std::vector<Case> cases = {
        {"perpendicular foot beyond the segment",
         EntityKind{Line{{0, 0, 0}, {2, 0, 0}}},
         P,
         {3, 3},
         {3.1, 0.1},
         Vec2{3, 0}},
        {"perpendicular on a circle",
         EntityKind{Circle{{0, 0, 0}, 2}},
         P,
         {5, 0},
         {1.9, 0.1},
         Vec2{2, 0}},
        {"perpendicular on an arc, outside its range",
         EntityKind{Arc{{0, 0, 0}, 2, 0, kPi / 2}},
         P,
         {-5, 0},
         {-1.9, 0.1},
         Vec2{-2, 0}},
        {"perpendicular on a construction line",
         EntityKind{XLine{RayLine{{0, 0, 0}, {1, 1, 0}}}},
         P,
         {0, 4},
         {2.1, 2},
         Vec2{2, 2}},
        {"perpendicular on a ray, behind its start",
         EntityKind{Ray{RayLine{{0, 0, 0}, {1, 1, 0}}}},
         P,
         {0, -4},
         {-2.1, -2},
         Vec2{-2, -2}},
        {"perpendicular on an ellipse",
         EntityKind{zendral_model::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0, 2 * kPi}},
         P,
         {0, 5},
         {0.1, 1.1},
         Vec2{0, 1}},
        {"perpendicular on a spline",
         EntityKind{Boxed<Spline>{arch}},
         P,
         {2, -5},
         {2.1, 1.6},
         Vec2{2, 1.5},
         1e-7},
        {"tangent to a circle",
         EntityKind{Circle{{0, 0, 0}, 1}},
         T,
         {0, 5},
         {0.9, 0.3},
         Vec2{s96, 0.2}},
        {"no tangent from inside a circle",
         EntityKind{Circle{{0, 0, 0}, 1}},
         T,
         {0.2, 0},
         {0.9, 0.3},
         std::nullopt},
        {"tangent to an ellipse",
         EntityKind{zendral_model::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0, 2 * kPi}},
         T,
         {4, 0},
         {1.1, 0.8},
         Vec2{1, std::sqrt(3.0) / 2}},
        {"tangent to a spline",
         EntityKind{Boxed<Spline>{Spline::from_control({{0, 0}, {2, 2}, {4, 0}}, 2)}},
         T,
         {-1, -0.25},
         {0.9, 0.9},
         Vec2{1, 0.75},
         1e-7},
        {"no tangent to a line",
         EntityKind{Line{{0, 0, 0}, {2, 0, 0}}},
         T,
         {5, 3},
         {1, 0.1},
         std::nullopt},
    };
    for (const Case& c : cases) {
        d = Drawing::bare();
        add(c.kind);
        const auto hit = at(c.mode, c.cursor, 1.0, c.base);
        if (!c.want) {
            EXPECT_FALSE(hit) << c.what;
        } else {
            // Rows ask for a single mode, so the mode itself serves as the expected kind.
            EXPECT_TRUE(hit_at(hit, c.mode, *c.want, c.tol)) << c.what;
        }
    }
}

TEST_F(SnapDrawing, DeferredMarkers) {
    // The cursor at (1.3, 0) is 0.3 from this circle and 0.2 from the arc below, so both lie
    // within the aperture of 0.5 and the arc has to win by distance.
    add(EntityKind{Circle{{0, 0, 0}, 1}});
    add(EntityKind{Arc{{0, 0, 0}, 1.5, 0, kPi}});
    // Without a base point and with deferred points allowed: the nearer marker.
    const auto tan = at(T, {1.3, 0.0}, 0.5, std::nullopt, true);
    ASSERT_TRUE(tan);
    EXPECT_EQ(tan->name, "Deferred Tangent");
    EXPECT_EQ(tan->kind, T);
    EXPECT_EQ(tan->point, (Vec2{1.5, 0}));
    ASSERT_TRUE(tan->deferred);
    // The deferred part describes the arc by its full circle and keeps the marker position as the
    // pick, which later tells apart several solutions.
    EXPECT_EQ(*tan->deferred,
              (snap::DeferredSnap{zendral_engine::DeferredCircle{{0, 0}, 1.5}, {1.5, 0}, T}));
    // Perpendicular alone on an arc: a circle to be perpendicular to.
    const auto per = at(P, {1.3, 0.0}, 0.5, std::nullopt, true);
    ASSERT_TRUE(per && per->deferred);
    EXPECT_EQ(per->name, "Deferred Perpendicular");
    EXPECT_EQ(*per->deferred,
              (snap::DeferredSnap{zendral_engine::DeferredCircle{{0, 0}, 1.5}, {1.5, 0}, P}));
    // Not allowed by the prompt: nothing, or the nearest point when asked for.
    EXPECT_FALSE(at(T, {1.3, 0.0}, 0.5, std::nullopt, false));
    // A point on the curve is a finished result that needs no base, so it is available even where
    // the prompt refuses deferred ones.
    EXPECT_TRUE(hit_at(at(T | NEAR, {1.3, 0.0}, 0.5, std::nullopt, false), NEAR, {1.5, 0}));
    // A base point makes tangents real points, here none within the aperture.
    EXPECT_FALSE(at(T, {1.3, 0.0}, 0.5, Vec2{0, 0.5}, true));
}

TEST_F(SnapDrawing, DeferredPerpendicularOnLines) {
    line({0, 0}, {4, 0});
    // The direction has length 2 on purpose: the expected deferred segment below ends at (10, 1),
    // which shows that it is reduced to unit length.
    add(EntityKind{XLine{RayLine{{10, 0, 0}, {0, 2, 0}}}});
    const auto seg = at(P, {3, 0.2}, 0.5, std::nullopt, true);
    ASSERT_TRUE(seg && seg->deferred);
    // The whole segment is handed on, not just the foot, because the final perpendicular is found
    // only when the other end is known.
    EXPECT_EQ(*seg->deferred,
              (snap::DeferredSnap{zendral_engine::DeferredSegment{{0, 0}, {4, 0}}, {3, 0}, P}));
    // The foot on a segment is clamped to it: past the end, the end itself.
    const auto end = at(P, {4.3, 0.1}, 0.5, std::nullopt, true);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->point, (Vec2{4, 0}));
    // The pick (10, 50) lies far beyond the two points describing the line. They give its position
    // and direction and do not limit where the marker may sit.
    const auto xl = at(P, {9.8, 50}, 0.5, std::nullopt, true);
    ASSERT_TRUE(xl && xl->deferred);
    EXPECT_EQ(*xl->deferred,
              (snap::DeferredSnap{zendral_engine::DeferredSegment{{10, 0}, {10, 1}}, {10, 50}, P}));
    // Tangent alone: lines give no marker.
    EXPECT_FALSE(at(T, {3, 0.2}, 0.5, std::nullopt, true));
}

TEST_F(SnapDrawing, NearestOnlyWhenNothingElseQualifies) {
    line({0, 0}, {10, 0});
    add(EntityKind{Circle{{20, 0, 0}, 2}});
    // Both ends are about 3 or more units away, outside the aperture of 1, so the nearest point on
    // the line is all that remains.
    EXPECT_TRUE(hit_at(at(E | NEAR, {3, 0.2}), NEAR, {3, 0}));
    // The end is about 0.54 from the cursor and the line itself only 0.2. Even after the 0.15
    // preference the end would lose on distance, so this result depends on the nearest point being
    // a last resort.
    EXPECT_TRUE(hit_at(at(E | NEAR, {9.5, 0.2}), E, {10, 0}));
    EXPECT_TRUE(hit_at(at(NEAR, {20, 2.5}), NEAR, {20, 2}));
    // The perpendicular foot would be at x = -0.5, before the line starts, so the result is held
    // at the start.
    EXPECT_TRUE(hit_at(at(NEAR, {-0.5, 0.5}), NEAR, {0, 0}));
}

TEST_F(SnapDrawing, GeometricCentreAndInsertion) {
    add(EntityKind{LwPolyline{{PolyVertex::make({0, 0}), PolyVertex::make({4, 0}),
                               PolyVertex::make({4, 2}), PolyVertex::make({0, 2})},
                              true,
                              0,
                              0,
                              false}});
    // The centre of the closed 4 by 2 rectangle is no vertex or middle of a side, so only the
    // enclosed shape can supply it.
    EXPECT_TRUE(hit_at(at(G, {2, 1.3}), G, {2, 1}));
    Text t;
    t.insert = {10, 10, 0};
    // For text aligned centre and middle, the alignment point counts as its insertion point. The
    // separate insert value of (10, 10) is far enough from the cursor for a mix-up to fail the
    // test.
    t.alignPt = Vec3{12, 10.5, 0};
    t.height = 1;
    t.value = "abc";
    t.halign = HAlign::center;
    t.valign = VAlign::middle;
    add(EntityKind{Boxed<Text>{t}});
    EXPECT_TRUE(hit_at(at(I, {12.1, 10.6}, 0.5), I, {12, 10.5}));
    EXPECT_FALSE(at(N, {12.1, 10.6}, 0.5));
}

TEST_F(SnapDrawing, BlockReferences) {
    block("cell", {EntityKind{Point{{0, 0, 0}, 0}}});
    // One reference with 3 columns and 4 rows stands for 12 instances, and the loops below visit
    // them one by one. Column 2 of row 3, for example, is at (100 + 20, 100 + 60) = (120, 160).
    Insert grid = ref("cell", {100, 100});
    grid.cols = 3;
    grid.rows = 4;
    grid.colSpacing = 10;
    grid.rowSpacing = 20;
    add(EntityKind{Boxed<Insert>{grid}});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            const Vec2 p{100.0 + 10 * c, 100.0 + 20 * r};
            EXPECT_TRUE(hit_at(at(N, p + Vec2{0.2, 0.1}), N, p)) << c << ", " << r;
        }

    block("bar", {EntityKind{Line{{0, 0, 0}, {1, 0, 0}}}}, {0, 0});
    // Scaling comes before rotation: the end (1, 0) becomes (2, 0), turns to (0, 2) and moves to
    // (200, 2).
    add(EntityKind{Boxed<Insert>{ref("bar", {200, 0}, kPi / 2, {2, 2})}});
    EXPECT_TRUE(hit_at(at(E, {200.1, 2.1}), E, {200, 2}));
    EXPECT_TRUE(hit_at(at(snap::kInsertion, {200.1, 0.1}), snap::kInsertion, {200, 0}));
    // Nested: "outer" places "bar" doubled at (10, 0); the reference turns it all.
    block("outer", {EntityKind{Boxed<Insert>{ref("bar", {10, 0}, 0, {2, 2})}}});
    // The inner reference takes the end of the bar to 2 * 1 + 10 = 12 on the x axis and its middle
    // to 11. The quarter turn then puts them at (300, 12) and (300, 11).
    add(EntityKind{Boxed<Insert>{ref("outer", {300, 0}, kPi / 2)}});
    EXPECT_TRUE(hit_at(at(E, {300.1, 12.1}), E, {300, 12}));
    EXPECT_TRUE(hit_at(at(M, {300.1, 11.1}), M, {300, 11}));
}

TEST_F(SnapDrawing, MirroredAndStretchedReferences) {
    block("arc", {EntityKind{Arc{{0, 0, 0}, 1, 0, kPi / 2}}, EntityKind{Circle{{5, 0, 0}, 1}}});
    // A negative x scale mirrors the arc: its end (1, 0) moves to (-1, 0) while (0, 1) stays where
    // it is.
    add(EntityKind{Boxed<Insert>{ref("arc", {0, 0}, 0, {-1, 1})}});
    EXPECT_TRUE(hit_at(at(E, {-1.1, 0.1}), E, {-1, 0}));
    EXPECT_TRUE(hit_at(at(E, {0.1, 1.1}), E, {0, 1}));
    // Stretched 2 by 1, the circle is an ellipse with quadrants at ±2 in x.
    add(EntityKind{Boxed<Insert>{ref("arc", {100, 0}, 0, {2, 1})}});
    // The circle's centre (5, 0) lands at 100 + 2 * 5 = 110, and its radius of 1 becomes 2 along x
    // and 1 along y.
    EXPECT_TRUE(hit_at(at(snap::kQuadrant, {112.2, 0.1}), snap::kQuadrant, {112, 0}));
    EXPECT_TRUE(hit_at(at(snap::kQuadrant, {110.1, 1.1}), snap::kQuadrant, {110, 1}));
}

TEST_F(SnapDrawing, NestingStopsAtSixteenLevels) {
    // Level i holds a point and a reference to level i + 1 one unit along.
    for (int i = 16; i >= 0; --i) {
        std::vector<EntityKind> kinds{EntityKind{Point{{0, 0, 0}, 0}}};
        // The deepest block gets no further reference, so the chain itself ends there and the
        // limit is tested on exactly one block too many.
        if (i < 16)
            kinds.push_back(EntityKind{Boxed<Insert>{ref("L" + std::to_string(i + 1), {1, 0})}});
        block("L" + std::to_string(i), std::move(kinds));
    }
    add(EntityKind{Boxed<Insert>{ref("L0", {0, 0})}});
    // A point on level i lands at x = i, so the hit at 15 comes from the sixteenth block, counting
    // L0 as the first. Its neighbour at 14 is outside the small aperture.
    EXPECT_TRUE(hit_at(at(N, {14.9, 0.1}, 0.5), N, {15, 0}));
    // The point 16 levels down is not offered; the one above it is.
    EXPECT_TRUE(hit_at(at(N, {16, 0}, 1.2), N, {15, 0}));
}

// The walk under the cursor stays within its budget however the blocks nest:
// ten references per block over nine levels end when the budget does, and a
// chain of 20,000 blocks each referring to the next is entered 16 levels deep.
TEST_F(SnapDrawing, BlockWalksStayWithinTheirBudget) {
    block("F0", {EntityKind{Line{{0, 0, 0}, {1, 0, 0}}}});
    // Each level multiplies the leaves by ten, so F9 stands for 10^9 lines, far too many to visit
    // for one cursor movement.
    for (int k = 1; k <= 9; ++k) {
        std::vector<EntityKind> refs;
        for (int i = 0; i < 10; ++i)
            refs.push_back(
                EntityKind{Boxed<Insert>{ref("F" + std::to_string(k - 1), {double(i), 0})}});
        block("F" + std::to_string(k), std::move(refs));
    }
    std::size_t leaves = 0;
    // The callback runs once per leaf entity and receives its accumulated transform, which is not
    // needed for counting.
    const auto count = [&](const Entity&, const zendral_geom::Mat3&) { ++leaves; };
    std::uint32_t budget = 20'000;
    snap::block_leaves(d, ref("F9", {0, 0}), zendral_geom::Mat3::identity(), 0, budget, {}, count);
    // The walk lowers the caller's variable and stops at exactly zero, without wrapping round to a
    // huge unsigned value.
    EXPECT_EQ(budget, 0u);
    // Instances and nested references use up units as well as lines, so the number of leaves must
    // stay below the budget, yet be large enough to show real progress.
    EXPECT_GT(leaves, 1'000u);
    EXPECT_LT(leaves, 20'000u);

    for (int i = 0; i < 20'000; ++i)
        block("C" + std::to_string(i),
              {EntityKind{Line{{0, 0, 0}, {1, 0, 0}}},
               EntityKind{Boxed<Insert>{ref("C" + std::to_string(i + 1), {1, 0})}}});
    leaves = 0;
    // The first walk used the budget up, so it must be filled again, just as the leaf count is
    // cleared, before the chain is measured.
    budget = 20'000;
    snap::block_leaves(d, ref("C0", {0, 0}), zendral_geom::Mat3::identity(), 0, budget, {}, count);
    // The levels C0 to C15 contribute one line apiece. With three units per level the whole walk
    // costs 48, so the depth limit ends it and not the budget.
    EXPECT_EQ(leaves, 16u);
    // Per level one instance and its two entities.
    EXPECT_EQ(budget, 20'000u - 48u);
}

// With the area near the cursor given, the walk enters only the cells whose
// blocks' boxes meet it: the far end of a billion leaves spread out over
// twelve-fold steps is found with a few units of the budget, where the walk
// over the first leaves in order would spend it all long before.
TEST_F(SnapDrawing, BlockWalksGoStraightToTheCursor) {
    block("F0", {EntityKind{Line{{0, 0, 0}, {1, 0, 0}}}});
    double far = 0;
    for (int k = 1; k <= 9; ++k) {
        // The step grows faster than the content: block F1 is 10 wide and its copies stand 12
        // apart. Neighbouring copies therefore never overlap, and a small box meets a single cell
        // per level.
        const double step = std::pow(12.0, k - 1);
        std::vector<EntityKind> refs;
        for (int i = 0; i < 10; ++i)
            refs.push_back(EntityKind{Boxed<Insert>{ref("F" + std::to_string(k - 1), {i * step, 0})}});
        block("F" + std::to_string(k), std::move(refs));
        // Adding the last offset of every level gives the start of the farthest leaf, 9 * (1 + 12
        // + ... + 12^8) = 4,221,638,469, a whole number that a double holds exactly.
        far += 9 * step;
    }
    std::vector<Vec2> starts;
    // Applying the transform to the line's start gives its place in the drawing, which identifies
    // the leaf that was reached. The blocks contain no leaf other than lines, so the access by
    // type holds.
    const auto collect = [&](const Entity& e, const zendral_geom::Mat3& m) {
        starts.push_back(m.apply(e.kind.get<Line>()->a.xy()));
    };
    std::uint32_t budget = 20'000;
    // The box surrounds the far end of the last leaf. The leaf before it stops at x = far, half a
    // unit short of the box, and is left out.
    const Bounds2 near{{far + 0.5, -0.5}, {far + 1.5, 0.5}};
    snap::block_leaves(d, ref("F9", {0, 0}), zendral_geom::Mat3::identity(), 0, budget, {},
                       collect, near);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], (Vec2{far, 0}));
    // Per level ten references and their ten cells; the top cell; the line.
    EXPECT_EQ(budget, 20'000u - 9u * 20u - 2u);

    // The same blocks are now searched through the public entry point, at the far end and at the
    // origin, to show that it limits the walk to the cursor's surroundings too.
    add(EntityKind{Boxed<Insert>{ref("F9", {0, 0})}});
    EXPECT_TRUE(hit_at(at(E, {far + 1.1, 0.1}), E, {far + 1, 0}));
    EXPECT_TRUE(hit_at(at(E, {-0.1, 0.1}), E, {0, 0}));
}

TEST_F(SnapDrawing, LayersInsideBlocks) {
    Layer frozen;
    frozen.name = "Frozen";
    frozen.frozen = true;
    d.layers.push_back(frozen);
    Layer shown;
    shown.name = "Shown";
    d.layers.push_back(shown);
    // The second line names its layer in lower case while the layer is called "Frozen", so the
    // test also depends on layer names being matched without regard to case.
    block("mix", {EntityKind{Line{{0, 0, 0}, {1, 0, 0}}}, EntityKind{Line{{0, 5, 0}, {1, 5, 0}}}},
          {}, {"0", "frozen"});
    add(EntityKind{Boxed<Insert>{ref("mix", {0, 0})}}, "Shown");
    EXPECT_TRUE(hit_at(at(E, {1.1, 0.1}), E, {1, 0}));
    // The reference itself is on a visible layer, but the line inside it has its own frozen layer
    // and stays out.
    EXPECT_FALSE(at(E, {1.1, 5.1}));
    // A reference on a frozen layer offers nothing, layer-0 content included.
    add(EntityKind{Boxed<Insert>{ref("mix", {100, 0})}}, "Frozen");
    EXPECT_FALSE(at(E, {101.1, 0.1}));
    // A hidden top-level entity and an invisible one.
    const Handle h = line({50, 0}, {51, 0});
    // Hiding goes by handle and leaves the entity in the drawing. Its end is about 0.14 from the
    // cursor and would otherwise be found.
    d.hidden.insert(h);
    EXPECT_FALSE(at(E, {51.1, 0.1}));
}

TEST_F(SnapDrawing, HatchesSnapOnlyWhenAsked) {
    Hatch h;
    h.solid = true;
    h.pattern = "SOLID";
    h.loops.push_back(HatchLoop{
        {PolyVertex::make({0, 0}), PolyVertex::make({4, 0}), PolyVertex::make({4, 2})}, true, {}});
    add(EntityKind{Boxed<Hatch>{h}});
    // The corner (4, 0) is well within the aperture, so the missing hatch bit alone keeps the
    // boundary from being offered.
    EXPECT_FALSE(at(E | M, {4.1, 0.1}));
    EXPECT_TRUE(hit_at(at(E | M | snap::kHatches, {4.1, 0.1}), E, {4, 0}));
    // The sides of the loop act like ordinary lines; the one from (0, 0) to (4, 0) has its middle
    // at (2, 0).
    EXPECT_TRUE(hit_at(at(M | snap::kHatches, {2.1, 0.1}), M, {2, 0}));
}

TEST_F(SnapDrawing, DimensionsSnapToTheirBlockAndDefinitionPoints) {
    block("*D1", {EntityKind{Line{{0, 0, 0}, {10, 0, 0}}}});
    Dimension dim;
    dim.kind.v = DimKind::Radius{};
    dim.defpt = {0, 0, 0};
    dim.p15 = {10, 0, 0};
    // The name links the dimension to the block defined above, whose line supplies the middle at
    // (5, 0). The two definition points are offered in addition to the block's content.
    dim.block = "*D1";
    dim.measurement = 10;
    add(EntityKind{Boxed<Dimension>{dim}});
    EXPECT_TRUE(hit_at(at(M, {5.1, 0.1}), M, {5, 0}));
    EXPECT_TRUE(hit_at(at(N, {10.1, 0.1}), N, {10, 0}));
    EXPECT_TRUE(hit_at(at(N, {0.1, 0.1}), N, {0, 0}));
}

// Drawn lines of a dimension without a block, as the renderer would give them.
std::vector<std::vector<Vec2>> drawn_lines(const Drawing&, const Dimension& dim) {
    const Vec2 a{dim.p13.x, dim.p13.y}, b{dim.p14.x, dim.p14.y};
    // The two-point line lies on the measured edge, where the renderer draws nothing, so a hit
    // there proves that this function was used. The three-point one covers polylines with an inner
    // corner.
    return {{a, b}, {a, a + Vec2{0, 2}, a + Vec2{1, 3}}};
}

TEST_F(SnapDrawing, DimensionsWithoutABlockSnapToTheirDrawnLines) {
    Dimension dim;
    dim.kind.v = DimKind::Aligned{};
    dim.defpt = {0, 3, 0};
    dim.p13 = {0, 0, 0};
    dim.p14 = {10, 0, 0};
    dim.measurement = 10;
    add(EntityKind{Boxed<Dimension>{dim}});
    // The renderer's lines have no midpoint near the measured edge.
    EXPECT_FALSE(at(M, {5.1, 0.1}));
    // The definition point (10, 0) does not depend on drawn lines and is found before any
    // computation is handed in.
    EXPECT_TRUE(hit_at(at(N, {10.1, 0.1}), N, {10, 0}));
    // A computation handed in takes the renderer's place.
    snap::set_dimension_lines(&drawn_lines);
    EXPECT_TRUE(hit_at(at(M, {5.1, 0.1}), M, {5, 0}));
    // A polyline of three points offers its two ends and no midpoint.
    EXPECT_TRUE(hit_at(at(E, {1.1, 2.9}), E, {1, 3}));
    // The last piece of the polyline has its middle at (0.5, 2.5), about 0.14 from the cursor, so
    // pieces with a corner between them offer no middles of their own.
    EXPECT_FALSE(at(M, {0.6, 2.6}, 0.3));
    // Its pieces take part in intersections and nearest points.
    EXPECT_TRUE(hit_at(at(NEAR, {0.2, 1.0}, 0.3), NEAR, {0, 1}));
    // The replacement is not tied to a drawing, so leaving it set would change the dimension tests
    // that run later in the same process. Only EXPECT checks come before this call, and a failed
    // one does not return early past it.
    snap::set_dimension_lines(nullptr);
}

// An aligned dimension of the edge (0, 0)-(10, 0), its line 3 above, in the
// default style: extension lines start 0.0625 off the edge and reach 0.18
// past the dimension line.
Dimension aligned_over_edge() {
    Dimension dim;
    dim.kind.v = DimKind::Aligned{};
    dim.p13 = {0, 0, 0};
    dim.p14 = {10, 0, 0};
    // The definition point at y = 3 sets the height of the dimension line, and 3 + 0.18 = 3.18 is
    // where the extension lines end in the cases that use this dimension.
    dim.defpt = {10, 3, 0};
    dim.textMid = {5, 3, 0};
    return dim;
}

TEST_F(SnapDrawing, DimensionsWithoutABlockSnapToTheRenderersLines) {
    add(EntityKind{Boxed<Dimension>{aligned_over_edge()}});
    struct Case {
        const char* what;
        std::uint32_t mode;
        Vec2 cursor;
        double aperture;
        Vec2 want;
    };
    // The small apertures keep neighbouring features apart. The inner end at (0, 0.0625), for
    // instance, is about 0.043 from its cursor and just inside the 0.05 allowed. The middle of an
    // extension line is (0.0625 + 3.18) / 2 = 1.62125.
    const Case cases[] = {
        {"first extension line, outer end", E, {0.05, 3.25}, 0.1, {0, 3.18}},
        {"first extension line, inner end", E, {0.02, 0.1}, 0.05, {0, 0.0625}},
        {"second extension line, outer end", E, {9.95, 3.2}, 0.1, {10, 3.18}},
        {"second extension line, middle", M, {10.1, 1.6}, 0.2, {10, (0.0625 + 3.18) / 2}},
        {"on the second extension line", NEAR, {10.05, 2.0}, 0.1, {10, 2.0}},
        {"a definition point", N, {10.02, 2.98}, 0.1, {10, 3}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(hit_at(at(c.mode, c.cursor, c.aperture), c.mode, c.want, 1e-9)) << c.what;
    // The measured edge itself is not drawn: nothing to snap to at its middle.
    EXPECT_FALSE(at(E | M, {5, 0}, 0.05));
}

TEST_F(SnapDrawing, ADimensionWhoseBlockIsMissingSnapsToItsLayout) {
    Dimension dim = aligned_over_edge();
    // No block of this name exists yet, so the dimension falls back to computed lines as if it
    // named none.
    dim.block = "*D7";
    add(EntityKind{Boxed<Dimension>{dim}});
    EXPECT_TRUE(hit_at(at(E, {0.05, 3.25}, 0.1), E, {0, 3.18}));
    // Once the block exists, its lines are the ones offered.
    block("*D7", {EntityKind{Line{{0, 5, 0}, {10, 5, 0}}}});
    // The block is looked up again for each query; adding it changes the result without touching
    // the dimension.
    EXPECT_FALSE(at(E, {0.05, 3.25}, 0.1));
    EXPECT_TRUE(hit_at(at(E, {0.05, 5.05}, 0.1), E, {0, 5}));
}

TEST_F(SnapDrawing, ExcludedLayersAndClipBox) {
    line({0, 0}, {10, 0}, "Walls");
    line({10, 0}, {10, 0.5});
    // The spelling differs from the layer "Walls" on purpose, as exclusion ignores case.
    const std::vector<std::string> excluded{"WALLS"};
    const auto found = snap::osnap_in_with_prims(d, Space::model(), nullptr, M, std::nullopt, 5.1,
                                                 0.1, 1, false, excluded, std::nullopt);
    // The outer result is present because the layout exists. Inside it there is neither a hit nor
    // a primitive, since the excluded line was dropped before its geometry was collected.
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->first);
    EXPECT_TRUE(found->second.empty());
    // A clip box that leaves the nearer end out.
    const Bounds2 clip{{9.5, 0.25}, {11, 1}};
    const auto clipped = snap::osnap_in_with_prims(d, Space::model(), nullptr, E, std::nullopt, 10,
                                                   0.1, 1, false, {}, clip);
    ASSERT_TRUE(clipped);
    EXPECT_TRUE(hit_at(clipped->first, E, {10, 0.5}));
    // The clip box restricts the points that may be returned, not the primitives: the wall line is
    // still listed although its end at (10, 0) lies outside the box.
    EXPECT_EQ(clipped->second.size(), 2u);
}

TEST_F(SnapDrawing, AtMostTwoThousandEntitiesAreProcessed) {
    // These lines fill the limit exactly. The next one has an end right under the cursor but comes
    // as number 2001, so the worse point 0.9 away is returned.
    for (int i = 0; i < 2000; ++i) line({0.9, 0}, {5, 0});
    const Handle last = line({0, 0}, {-5, 0});
    EXPECT_TRUE(hit_at(at(E, {0, 0}), E, {0.9, 0}));
    // Far entities are skipped before they count.
    ASSERT_TRUE(d.remove_entity(last));
    // The far line does not free a place for the one after it, because 2000 nearby lines still
    // come first.
    line({100, 100}, {101, 100});
    line({0, 0}, {-5, 0});
    EXPECT_TRUE(hit_at(at(E, {0, 0}), E, {0.9, 0}));
    d = Drawing::bare();
    // With one nearby line fewer and a far one that is not counted, the last line becomes number
    // 2000 and its exact end is found.
    for (int i = 0; i < 1999; ++i) line({0.9, 0}, {5, 0});
    line({100, 100}, {101, 100});
    line({0, 0}, {-5, 0});
    EXPECT_TRUE(hit_at(at(E, {0, 0}), E, {0, 0}));
}

TEST(SnapGeometry, PrimNearAndProbeFilter) {
    using zendral_geom::Segment;
    const Bounds2 probe{{9, -1}, {11, 1}};
    struct Case {
        const char* what;
        Prim prim;
        bool near;
    };
    // A gap equal to the margin still counts: 8.5 is 0.5 from the probe's edge at 9, while 8.4 is
    // 0.6 away. The point (11.5, 1.5) is about 0.71 from the corner yet passes, so the margin is
    // applied per axis. Construction lines pass wherever their base point is.
    const Case cases[] = {
        {"line ending at the probe", {Segment::line({0, 0}, {8.5, 0})}, true},
        {"line further away", {Segment::line({0, 0}, {8.4, 0})}, false},
        {"circle around the probe", {Prim::Circle{{0, 0}, 9.5}}, true},
        {"point", {Prim::Point{{11.5, 1.5}}}, true},
        {"point not finite", {Prim::Point{{std::nan(""), 0}}}, false},
        {"construction line far away", {Prim::Ray{{1e6, 1e6}, {1, 0}, false}}, true},
        {"empty fill", {Prim::Fill{}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(snap::prim_near(c.prim, probe, 0.5), c.near) << c.what;

    EXPECT_TRUE(snap::segment_may_intersect_probe(Segment::line({0, 0}, {1, 0}), std::nullopt));
    // Touching the edge of the probe is enough, and no margin is added here, so 8.99 falls short
    // of 9.
    EXPECT_TRUE(snap::segment_may_intersect_probe(Segment::line({0, 0}, {9, 0}), probe));
    EXPECT_FALSE(snap::segment_may_intersect_probe(Segment::line({0, 0}, {8.99, 0}), probe));
    // A segment with a NaN coordinate is kept, since the filter may only drop what cannot meet the
    // probe. The nearness test above treats a NaN point the other way and rejects it.
    EXPECT_TRUE(snap::segment_may_intersect_probe(Segment::line({0, 0}, {std::nan(""), 0}), probe));
    // A default box contains nothing, not even the origin, through which this segment passes.
    EXPECT_FALSE(snap::segment_may_intersect_probe(Segment::line({0, 0}, {10, 0}), Bounds2{}));
    // Whole circles become one arc; ellipses and splines chains of chords.
    EXPECT_EQ(snap::prim_segments(Prim{Prim::Circle{{0, 0}, 1}}).size(), 1u);
    // Equal start and end parameters stand for the whole ellipse, not for an empty arc, so many
    // chords are expected.
    EXPECT_GT(snap::prim_segments(Prim{zendral_geom::Ellipse{{0, 0}, {2, 0}, 0.5, 0, 0}}).size(),
              8u);
    EXPECT_TRUE(snap::prim_segments(Prim{Prim::Point{{0, 0}}}).empty());
    const auto xl = snap::prim_segments(Prim{Prim::Ray{{1, 1}, {1, 0}, true}});
    ASSERT_EQ(xl.size(), 1u);
    // A line without ends is cut to 1e7 units on both sides of its base point, which gives the
    // intersection code an ordinary segment to work with.
    EXPECT_EQ(xl[0], Segment::line({1 - 1e7, 1}, {1 + 1e7, 1}));
}

TEST(SnapGeometry, KindNames) {
    // Only a single known bit has a name. A combination such as 0x3, an empty word and bits
    // outside the named set all give "None", so a mode word cannot be passed in place of a hit's
    // kind.
    const std::pair<std::uint32_t, std::string_view> cases[] = {
        {0x1, "Endpoint"},
        {0x4, "Center"},
        {0x400, "Geometric Center"},
        {0x800, "Apparent Intersection"},
        {0x2000, "Parallel"},
        {0x4000, "None"},
        {0x3, "None"},
        {0, "None"},
        {0x10000, "None"},
    };
    for (const auto& [kind, name] : cases) EXPECT_EQ(snap::kind_name(kind), name) << kind;
}

} // namespace
