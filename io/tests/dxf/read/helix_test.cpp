// Helix records: the helix section's values (the start point gives the base
// radius, 40 the top one) and the end of the spline data.

#include <gtest/gtest.h>

#include <cmath>

#include "../entity_test_util.hpp"

namespace zendral_io::entity_test {
namespace {

using zendral_model::Helix;
using zendral_model::HelixConstrain;
using zendral_geom::kPi;
using zendral_geom::Vec3;

// A spline section whose last control point is `end`, ahead of the helix
// section's groups.
Groups record(Vec3 end, const Groups& helix_groups) {
    Groups out = {g(100, "AcDbEntity"), g(8, "0"), g(100, "AcDbSpline"), g(71, 3)};
    add_point(out, 10, 9, 9, 9); // an earlier control point, not the end
    add_point(out, 10, end.x, end.y, end.z);
    out.push_back(g(100, "AcDbHelix"));
    return concat(out, helix_groups);
}

Groups axis_at_origin(double sx, double sy) {
    Groups out;
    add_point(out, 10, 0, 0, 0);
    add_point(out, 11, sx, sy, 0);
    add_point(out, 12, 0, 0, 1);
    return out;
}

TEST(DxfHelix, TurnHeightGivesTheHeight) {
    const Groups hg = concat(axis_at_origin(5, 0), {g(40, 2.0), g(41, 3.0), g(42, 2.0)});
    const Helix h = payload<Helix>("HELIX", record({4, 0, 10}, hg));
    EXPECT_EQ(h.center, (Vec3{0, 0, 0}));
    EXPECT_DOUBLE_EQ(h.baseRadius, 5.0); // where the start point lies
    EXPECT_DOUBLE_EQ(h.turns, 3.0);
    EXPECT_DOUBLE_EQ(h.height, 6.0); // 42 × turns wins over the spline's end
    EXPECT_DOUBLE_EQ(h.topRadius, 2.0); // 40 wins over the spline's end
}

TEST(DxfHelix, TheRadiusGroupIsTheTopRadius) {
    // Written by other programs: a helix spiralling out from the start point,
    // and a cone whose top radius is 0; neither is drawn as a point.
    struct Case {
        const char* what;
        double start_x;
        double r40;
        double base;
        double top;
    };
    const Case cases[] = {
        {"spirals out", 1.37, 6.83, 1.37, 6.83},
        {"cone to a point", 20.0, 0.0, 20.0, 0.0},
        {"cylinder", 4.0, 4.0, 4.0, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Groups hg = concat(axis_at_origin(c.start_x, 0), {g(40, c.r40), g(41, 3.0)});
        const Helix h = payload<Helix>("HELIX", record({9, 9, 10}, hg));
        EXPECT_DOUBLE_EQ(h.baseRadius, c.base);
        EXPECT_DOUBLE_EQ(h.topRadius, c.top);
    }
    // With no start point the radius is all there is to go by.
    const Helix h = payload<Helix>("HELIX", record({9, 9, 10}, {g(40, 3.0)}));
    EXPECT_DOUBLE_EQ(h.baseRadius, 3.0);
    EXPECT_DOUBLE_EQ(h.topRadius, 3.0);
}

TEST(DxfHelix, WithoutRadiusOrTurnHeightTheSplineEndGivesHeightAndTopRadius) {
    const Groups hg = concat(axis_at_origin(5, 0), {g(41, 3.0)});
    const Helix h = payload<Helix>("HELIX", record({4, 0, 10}, hg));
    EXPECT_DOUBLE_EQ(h.height, 10.0);
    EXPECT_DOUBLE_EQ(h.topRadius, 4.0);
    EXPECT_DOUBLE_EQ(h.baseRadius, 5.0);

    // The height is the difference of world z, whatever the axis.
    Groups shifted;
    add_point(shifted, 10, 1, 1, 2);
    add_point(shifted, 11, 6, 1, 2);
    const Helix s = payload<Helix>("HELIX", record({5, 1, 12}, shifted));
    EXPECT_DOUBLE_EQ(s.height, 10.0);
    EXPECT_DOUBLE_EQ(s.topRadius, 4.0);
    EXPECT_DOUBLE_EQ(s.baseRadius, 5.0);
}

TEST(DxfHelix, FitPointEndWhenTheSplineHasNoControlPoints) {
    Groups spline = {g(100, "AcDbSpline")};
    add_point(spline, 11, 1, 0, 1);
    add_point(spline, 11, 0, 3, 7);
    spline.push_back(g(100, "AcDbHelix"));
    const Helix h = payload<Helix>("HELIX", concat(spline, axis_at_origin(2, 0)));
    EXPECT_DOUBLE_EQ(h.height, 7.0);
    EXPECT_DOUBLE_EQ(h.topRadius, 3.0);
}

TEST(DxfHelix, BaseRadiusFromTheStartPointWhenMissingOrNegative) {
    const Helix h =
        payload<Helix>("HELIX", record({3, 4, 0}, concat(axis_at_origin(3, 4), {g(40, -1.0)})));
    EXPECT_DOUBLE_EQ(h.baseRadius, 5.0);
    // Measured from the axis, not from the base point: a start point up the
    // axis adds nothing.
    Groups up;
    add_point(up, 10, 0, 0, 0);
    add_point(up, 11, 0, 2, 8);
    add_point(up, 12, 0, 0, 4); // not unit: normalised
    EXPECT_DOUBLE_EQ(payload<Helix>("HELIX", record({0, 2, 8}, up)).baseRadius, 2.0);
}

TEST(DxfHelix, StartAngleInTheWorldPlane) {
    EXPECT_DOUBLE_EQ(payload<Helix>("HELIX", record({}, axis_at_origin(0, 2))).startAngle, kPi / 2);
    EXPECT_DOUBLE_EQ(payload<Helix>("HELIX", record({}, axis_at_origin(0, -2))).startAngle,
                     3 * kPi / 2);
}

TEST(DxfHelix, HandednessAndConstraint) {
    struct Case {
        Groups extra;
        bool ccw;
        HelixConstrain constrain;
    };
    const Case cases[] = {
        {{}, true, HelixConstrain::height},
        {{g(290, 0)}, false, HelixConstrain::height},
        {{g(290, 1), g(280, 0)}, true, HelixConstrain::turnHeight},
        {{g(280, 1)}, true, HelixConstrain::turns},
        {{g(280, 7)}, true, HelixConstrain::height},
    };
    for (const Case& c : cases) {
        const Helix h = payload<Helix>("HELIX", record({}, concat(axis_at_origin(1, 0), c.extra)));
        EXPECT_EQ(h.ccw, c.ccw);
        EXPECT_EQ(h.constrain, c.constrain);
    }
    // A 290 or 280 in the spline section is not the helix's.
    Groups spline_flags = {g(100, "AcDbSpline"), g(290, 0), g(280, 0), g(100, "AcDbHelix")};
    const Helix h = payload<Helix>("HELIX", spline_flags);
    EXPECT_TRUE(h.ccw);
    EXPECT_EQ(h.constrain, HelixConstrain::height);
}

TEST(DxfHelix, TurnsClamped) {
    EXPECT_DOUBLE_EQ(payload<Helix>("HELIX", record({}, {g(41, 1000.0)})).turns, 500.0);
    EXPECT_DOUBLE_EQ(payload<Helix>("HELIX", record({}, {g(41, 0.0)})).turns, 0.001);
    EXPECT_DOUBLE_EQ(payload<Helix>("HELIX", record({}, {g(41, "junk")})).turns, 0.001);
    // The height uses the turns as read, before clamping.
    const Helix h = payload<Helix>("HELIX", record({}, {g(41, 1000.0), g(42, 0.5)}));
    EXPECT_DOUBLE_EQ(h.height, 500.0);
}

TEST(DxfHelix, MagnitudesLimited) {
    Groups big;
    add_point(big, 10, 0, 0, 0);
    add_point(big, 11, 1e300, 0, 0);
    big.push_back(g(41, 2.0));
    big.push_back(g(42, 1e300));
    const Helix h = payload<Helix>("HELIX", record({1e300, 0, -1e300}, big));
    EXPECT_DOUBLE_EQ(h.baseRadius, 1e12);
    EXPECT_DOUBLE_EQ(h.topRadius, 1e12);
    EXPECT_DOUBLE_EQ(h.height, 1e12);
}

TEST(DxfHelix, WithoutHelixMarker) {
    Groups spline = {g(100, "AcDbSpline"), g(40, 7.0), g(41, 4.0)};
    add_point(spline, 10, 0, 6, 9);
    const Helix h = payload<Helix>("HELIX", spline);
    EXPECT_EQ(h.center, (Vec3{0, 0, 0}));
    EXPECT_DOUBLE_EQ(h.turns, 1.0);
    EXPECT_DOUBLE_EQ(h.baseRadius, 0.0);
    EXPECT_DOUBLE_EQ(h.topRadius, 6.0);
    EXPECT_DOUBLE_EQ(h.height, 9.0);
    EXPECT_EQ(h.startAngle, 0.0);

    // Nothing at all: every default, no end point.
    const Helix e = payload<Helix>("HELIX", {});
    EXPECT_DOUBLE_EQ(e.baseRadius, 0.0);
    EXPECT_DOUBLE_EQ(e.topRadius, 0.0);
    EXPECT_DOUBLE_EQ(e.height, 0.0);
    EXPECT_DOUBLE_EQ(e.turns, 1.0);
    EXPECT_TRUE(e.ccw);
}

TEST(DxfHelix, SplineMarkerAfterHelixMarkerLeavesNoSplineSection) {
    Groups groups = {g(100, "AcDbHelix")};
    add_point(groups, 10, 0, 0, 0);
    add_point(groups, 11, 2, 0, 0);
    groups.push_back(g(100, "AcDbSpline"));
    // Groups after the helix marker belong to the helix section only; the
    // spline section (nothing before the helix marker) has no end point.
    const Helix h = payload<Helix>("HELIX", groups);
    EXPECT_DOUBLE_EQ(h.height, 0.0);
    EXPECT_DOUBLE_EQ(h.topRadius, 2.0);
}

} // namespace
} // namespace zendral_io::entity_test
