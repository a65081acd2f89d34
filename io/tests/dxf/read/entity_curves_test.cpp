// Point and curve records: group list in, payload out.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../entity_test_util.hpp"

namespace zendral_io::entity_test {
namespace {

using zendral_model::Arc;
using zendral_model::Circle;
using zendral_model::Ellipse;
using zendral_model::Line;
using zendral_model::LwPolyline;
using zendral_model::Point;
using zendral_model::Ray;
using zendral_model::XLine;
using zendral_geom::FitOptions;
using zendral_geom::KnotParam;
using zendral_geom::kPi;
using zendral_geom::kTau;
using zendral_geom::PolyVertex;
using zendral_geom::Spline;
using zendral_geom::Vec2;
using zendral_geom::Vec3;

// The last case holds two 21 groups. The first one decides although its text is no number, so y is
// 0 and not the 9 that follows; a bad value does not send the reader on to the next group.
TEST(DxfEntityLine, EndsAsWrittenWithoutConversion) {
    Groups groups;
    add_point(groups, 10, 1, 2, 3);
    add_point(groups, 11, -4, 5.5, 0);
    EXPECT_EQ(payload<Line>("LINE", groups), (Line{{1, 2, 3}, {-4, 5.5, 0}}));
    // World coordinates: a downward extrusion changes nothing.
    EXPECT_EQ(payload<Line>("LINE", concat(groups, kDown)), (Line{{1, 2, 3}, {-4, 5.5, 0}}));
    // Missing or unreadable coordinates are 0.
    EXPECT_EQ(payload<Line>("LINE", {g(10, 1.0), g(21, "x"), g(11, 2.0), g(21, 9.0)}),
              (Line{{1, 0, 0}, {2, 0, 0}}));
}

// POINT keeps its location in world coordinates, so the downward extrusion leaves {1, 2, 3} alone,
// unlike the centre of a circle or an arc. Group 50 is in degrees: 90 becomes π / 2.
TEST(DxfEntityPoint, AngleInRadians) {
    Groups groups;
    add_point(groups, 10, 1, 2, 3);
    groups.push_back(g(50, 90.0));
    const Point p = payload<Point>("POINT", concat(groups, kDown));
    EXPECT_EQ(p.p, (Vec3{1, 2, 3}));
    EXPECT_DOUBLE_EQ(p.angle, kPi / 2);
    EXPECT_EQ(payload<Point>("POINT", {}), Point{});
}

TEST(DxfEntityRayXLine, BaseAndDirectionAsRead) {
    Groups groups;
    add_point(groups, 10, 1, 2, 0);
    add_point(groups, 11, 0, 0, 0); // a zero direction is kept, not checked
    const Ray ray = payload<Ray>("RAY", groups);
    EXPECT_EQ(ray.base, (Vec3{1, 2, 0}));
    EXPECT_EQ(ray.dir, (Vec3{0, 0, 0}));
    // add_point writes x, y and z in that order, so index 3 is the x of the direction. Replacing
    // it turns (0, 0, 0) into (3, 0, 0) while the base stays.
    groups[3] = g(11, 3.0);
    const XLine x = payload<XLine>("XLINE", groups);
    EXPECT_EQ(x.base, (Vec3{1, 2, 0}));
    EXPECT_EQ(x.dir, (Vec3{3, 0, 0}));
}

// A missing radius and an unreadable one differ: without group 40 the radius is 1, while the text
// "r" gives 0. The sign is dropped. For a normal pointing down, object x is world -x and object z
// is world -z, which takes the centre (3, 4, 5) to (-3, 4, -5).
TEST(DxfEntityCircle, RadiusAndObjectCentre) {
    const struct {
        const char* what;
        Groups groups;
        Circle expected;
    } cases[] = {
        {"plain", {g(10, 3.0), g(20, 4.0), g(30, 5.0), g(40, 2.0)}, {{3, 4, 5}, 2.0}},
        {"negative radius", {g(40, -2.5)}, {{0, 0, 0}, 2.5}},
        {"no radius", {g(10, 1.0)}, {{1, 0, 0}, 1.0}},
        {"radius that does not read", {g(40, "r")}, {{0, 0, 0}, 0.0}},
        {"seen from below",
         concat({g(10, 3.0), g(20, 4.0), g(30, 5.0), g(40, 1.5)}, kDown),
         {{-3, 4, -5}, 1.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(payload<Circle>("CIRCLE", c.groups), c.expected);
    }
}

// Mirroring reverses the sense of turning, so the two ends swap: the new start is π minus the old
// end, and the new end is π minus the old start. Without the swap, 30° to 90° would run from 150°
// to 90° and cover the rest of the circle instead.
TEST(DxfEntityArc, AnglesInRadiansAndMirroredFromBelow) {
    const struct {
        const char* what;
        Groups groups;
        Arc expected;
    } cases[] = {
        {"plain", {g(40, 2.0), g(50, 30.0), g(51, 90.0)}, {{0, 0, 0}, 2.0, 30 * kDeg, 90 * kDeg}},
        {"no angles: a whole turn", {}, {{0, 0, 0}, 1.0, 0.0, kTau}},
        {"angles are not normalised",
         {g(50, -90.0), g(51, 400.0)},
         {{0, 0, 0}, 1.0, -90 * kDeg, 400 * kDeg}},
        // π − 90° = 90°, π − 30° = 150°, centre through the object system.
        {"seen from below",
         concat({g(10, 1.0), g(20, 2.0), g(30, 3.0), g(40, -2.0), g(50, 30.0), g(51, 90.0)}, kDown),
         {{-1, 2, -3}, 2.0, 90 * kDeg, 150 * kDeg}},
        // π − 10° = 170°, π − 300° = −120° → 240°: normalised into [0, 2π).
        {"seen from below, normalised",
         concat({g(50, 300.0), g(51, 10.0)}, kDown),
         {{0, 0, 0}, 1.0, 170 * kDeg, 240 * kDeg}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Arc a = payload<Arc>("ARC", c.groups);
        EXPECT_EQ(a.center, c.expected.center);
        EXPECT_EQ(a.radius, c.expected.radius);
        EXPECT_NEAR(a.start, c.expected.start, 1e-12);
        EXPECT_NEAR(a.end, c.expected.end, 1e-12);
    }
}

TEST(DxfEntityEllipse, RatioClampedAndPartialArcsMirrored) {
    const struct {
        const char* what;
        Groups groups;
        Ellipse expected;
    } cases[] = {
        {"axes as read, whole by default",
         {g(10, 1.0), g(20, 2.0), g(30, 3.0), g(11, 4.0), g(21, 0.0), g(31, 0.0), g(40, 0.5)},
         {{1, 2, 3}, {4, 0, 0}, 0.5, 0.0, kTau}},
        {"ratio 0 becomes 1e-9", {g(40, 0.0)}, {{}, {}, 1e-9, 0.0, kTau}},
        {"ratio 3 becomes 1", {g(40, 3.0)}, {{}, {}, 1.0, 0.0, kTau}},
        {"no ratio is 1", {g(41, 0.25)}, {{}, {}, 1.0, 0.25, kTau}},
        {"parameters are radians already", {g(41, 0.5), g(42, 1.5)}, {{}, {}, 1.0, 0.5, 1.5}},
        {"a whole ellipse from below keeps its parameters",
         concat({g(41, 0.0), g(42, kTau)}, kDown),
         {{}, {}, 1.0, 0.0, kTau}},
        {"a partial arc from below runs from -end to -start",
         concat({g(10, 1.0), g(41, 0.5), g(42, 1.5)}, kDown),
         {{1, 0, 0}, {}, 1.0, 4.783185307179586, 5.783185307179586}},
        {"a sweep across zero counts as partial too",
         concat({g(41, 1.5), g(42, 0.5)}, kDown),
         {{}, {}, 1.0, kTau - 0.5, kTau - 1.5}},
        {"a sweep of more than one turn that is whole turns stays",
         concat({g(41, 0.5), g(42, 0.5 + 2 * kTau)}, kDown),
         {{}, {}, 1.0, 0.5, 0.5 + 2 * kTau}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ellipse e = payload<Ellipse>("ELLIPSE", c.groups);
        EXPECT_EQ(e.center, c.expected.center);
        EXPECT_EQ(e.major, c.expected.major);
        EXPECT_EQ(e.ratio, c.expected.ratio);
        EXPECT_NEAR(e.start, c.expected.start, 1e-12);
        EXPECT_NEAR(e.end, c.expected.end, 1e-12);
    }
}

PolyVertex pv(double x, double y, double bulge = 0, double sw = 0, double ew = 0) {
    return {{x, y}, bulge, sw, ew};
}

// Each 10 starts a vertex, and the 20, 40, 41 and 42 after it belong to that vertex until the next
// 10. Group 70 is a set of bits, so 129 = 128 + 1 is both closed and linetype generation. From
// below the bulge changes sign with x, because a mirrored arc bends the other way.
TEST(DxfEntityLwPolyline, VerticesFromGroupOrder) {
    const struct {
        const char* what;
        Groups groups;
        LwPolyline expected;
    } cases[] = {
        {"no vertices", {}, {}},
        {"vertices with widths and bulges; 90 is not needed",
         {g(90, 7), g(10, 0.0), g(20, 0.0), g(40, 0.1), g(41, 0.2), g(42, 0.5), g(10, 2.0),
          g(20, 1.0)},
         {{pv(0, 0, 0.5, 0.1, 0.2), pv(2, 1)}, false, 0.0, 0.0, false}},
        {"a y before any x is ignored", {g(20, 9.0), g(10, 1.0), g(20, 2.0)}, {{pv(1, 2)}}},
        {"widths and bulge before any x are ignored",
         {g(40, 1.0), g(41, 1.0), g(42, 1.0), g(10, 1.0)},
         {{pv(1, 0)}}},
        {"an x without y", {g(10, 1.0), g(10, 2.0), g(20, 3.0)}, {{pv(1, 0), pv(2, 3)}}},
        {"70 = 1 closed", {g(70, 1)}, {{}, true, 0.0, 0.0, false}},
        {"70 = 129 closed with linetype generation", {g(70, 129)}, {{}, true, 0.0, 0.0, true}},
        {"70 = 128 open with linetype generation", {g(70, 128)}, {{}, false, 0.0, 0.0, true}},
        {"constant width and elevation", {g(43, 0.5), g(38, 4.0)}, {{}, false, 0.5, 4.0, false}},
        {"seen from below: x and bulge mirrored, elevation kept",
         concat({g(38, 2.0), g(10, 3.0), g(20, 4.0), g(42, 0.5), g(10, -1.0), g(20, 0.0)}, kDown),
         {{pv(-3, 4, -0.5), pv(1, 0)}, false, 0.0, 2.0, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(payload<LwPolyline>("LWPOLYLINE", c.groups), c.expected);
    }
}

// Groups of a spline: degree, knots, control points, fit points.
Groups spline_groups(int degree, const std::vector<double>& knots, const std::vector<Vec2>& control,
                     const std::vector<Vec2>& fit = {}) {
    Groups out = {g(71, degree)};
    for (double k : knots) out.push_back(g(40, k));
    for (Vec2 p : control) {
        out.push_back(g(10, p.x));
        out.push_back(g(20, p.y));
        out.push_back(g(30, 99.0)); // z is not read
    }
    for (Vec2 p : fit) {
        out.push_back(g(11, p.x));
        out.push_back(g(21, p.y));
    }
    return out;
}

// Degree 3 over four control points needs 4 + 3 + 1 = 8 knots, the length of kClamped8. Change the
// two together, or the tests that expect valid data end up in the rebuild.
const std::vector<Vec2> kFour = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
const std::vector<double> kClamped8 = {0, 0, 0, 0, 1, 1, 1, 1};

// Values outside 1 to 10 move to the nearer end: -4 gives 1 and 25 gives 10. An unreadable 71 ends
// at 1, while a missing one gives 3. These records hold no points, so no rebuild can replace the
// degree.
TEST(DxfEntitySpline, DegreeLimits) {
    const struct {
        Groups groups;
        std::size_t degree;
    } cases[] = {
        {{}, 3},         {{g(71, 0)}, 1},   {{g(71, -4)}, 1},  {{g(71, 1)}, 1},
        {{g(71, 2)}, 2}, {{g(71, 10)}, 10}, {{g(71, 25)}, 10}, {{g(71, "x")}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(payload<Spline>("SPLINE", c.groups).degree, c.degree);
}

TEST(DxfEntitySpline, ValidDataKeptAsRead) {
    Groups groups = spline_groups(3, kClamped8, kFour);
    groups.push_back(g(41, 1.0));
    groups.push_back(g(41, 2.0)); // weights need not match the control points
    // 11 is 8 + 2 + 1; the lowest bit closes the spline and leaves its knots and control points as
    // they are.
    groups.push_back(g(70, 11));  // closed, planar, rational: only the first bit is read
    const Spline s = payload<Spline>("SPLINE", groups);
    EXPECT_EQ(s.degree, 3u);
    EXPECT_EQ(s.knots, kClamped8);
    EXPECT_EQ(s.control, kFour);
    EXPECT_EQ(s.weights, (std::vector<double>{1, 2}));
    EXPECT_TRUE(s.fit.empty());
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(s.fit_opts, FitOptions{});
}

TEST(DxfEntitySpline, ValidDataWithFitPointsLearnsItsParametrisation) {
    // Fit points spaced 1, 4, 1, 4 and 1 apart: uniform, chord and square-root
    // chord knots differ.
    const std::vector<Vec2> fit = {{0, 0}, {1, 0}, {5, 0}, {6, 0}, {10, 0}, {11, 0}};
    // No group written below names the parametrisation, so the reader can only find it from the
    // knots and the fit points. The default is Chord, so a reader that left the options alone
    // would fail here.
    const Spline made = Spline::fit_with(fit, false, {KnotParam::SqrtChord, {}, {}, 0.0});
    ASSERT_TRUE(made.is_valid());
    const Spline s = payload<Spline>(
        "SPLINE", spline_groups(static_cast<int>(made.degree), made.knots, made.control, fit));
    EXPECT_EQ(s.fit, fit);
    EXPECT_EQ(s.fit_opts.knots, KnotParam::SqrtChord);
}

TEST(DxfEntitySpline, InvalidDataRebuilt) {
    // One knot short of the 8 that four control points of degree 3 need, which makes the data
    // invalid and forces a rebuild.
    const std::vector<double> seven = {0, 0, 0, 0, 1, 1, 1};
    const std::vector<Vec2> fit = {{0, 0}, {2, 1}, {4, 0}};

    // Fit points first; the degree is not passed on.
    EXPECT_EQ(payload<Spline>("SPLINE", spline_groups(3, seven, kFour, fit)),
              Spline::fit_with(fit, false, FitOptions{}));
    // Closed fit splines are fitted closed.
    EXPECT_EQ(payload<Spline>("SPLINE", concat(spline_groups(3, seven, kFour, fit), {g(70, 1)})),
              Spline::fit_with(fit, true, FitOptions{}));
    // With fewer than two fit points, the control points.
    EXPECT_EQ(payload<Spline>("SPLINE", spline_groups(3, seven, kFour, {{1, 1}})),
              Spline::from_control(kFour, 3));
    // Knots that fall are no curve either.
    EXPECT_EQ(payload<Spline>("SPLINE", spline_groups(3, {0, 0, 0, 1, 0, 1, 1, 1}, kFour)),
              Spline::from_control(kFour, 3));
    // Degree 3 over two control points is cut down by the rebuild.
    EXPECT_EQ(payload<Spline>("SPLINE", spline_groups(3, {}, {{0, 0}, {1, 1}})).degree, 1u);
}

// One fit point and one control point are too few for either rebuild. The reader then hands on the
// invalid spline with its data, so code that takes a spline from here has to ask is_valid() before
// it relies on a curve.
TEST(DxfEntitySpline, NothingToRebuildFromIsKeptAsRead) {
    const Spline s = payload<Spline>("SPLINE", spline_groups(2, {0, 1}, {{5, 5}}, {{1, 1}}));
    EXPECT_EQ(s.degree, 2u);
    EXPECT_EQ(s.knots, (std::vector<double>{0, 1}));
    EXPECT_EQ(s.control, (std::vector<Vec2>{{5, 5}}));
    EXPECT_EQ(s.fit, (std::vector<Vec2>{{1, 1}}));
    EXPECT_FALSE(s.is_valid());
}

TEST(DxfEntitySpline, FitOptionsSanitised) {
    Groups groups = spline_groups(3, kClamped8, kFour);
    // A zero start tangent disappears; (3, 4) becomes a unit vector.
    groups.insert(groups.end(), {g(12, 0.0), g(22, 0.0), g(13, 3.0), g(23, 4.0), g(44, -1.0)});
    // (3, 4) has length 5, so the end tangent is (0.6, 0.8). A zero vector has no direction to
    // normalise and becomes no tangent, and a negative tolerance becomes 0.
    const FitOptions o = payload<Spline>("SPLINE", groups).fit_opts;
    EXPECT_EQ(o.start_tangent, std::nullopt);
    ASSERT_TRUE(o.end_tangent);
    EXPECT_NEAR(o.end_tangent->x, 0.6, 1e-15);
    EXPECT_NEAR(o.end_tangent->y, 0.8, 1e-15);
    EXPECT_EQ(o.tolerance, 0.0);
    EXPECT_EQ(o.knots, KnotParam::Chord);

    groups.push_back(g(44, 9.0)); // only the first 44 counts
    // After the push the earlier 44 is second from the end; it held -1 and now holds 0.01, with
    // the 9 behind it. The index counts from the new size, so the push has to come first.
    groups[groups.size() - 2] = g(44, 0.01);
    EXPECT_EQ(payload<Spline>("SPLINE", groups).fit_opts.tolerance, 0.01);
}

} // namespace
} // namespace zendral_io::entity_test
