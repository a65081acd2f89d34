/*
 * Checks the plane matrix that places a block's content for an insert: the base point moves to the
 * origin, then scale, rotation and the shift to the insertion point apply in that order. Expected
 * matrices are built by hand or composed from Mat3 factories, and exact comparison is kept for
 * cases free of trigonometric rounding or with identical inputs.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "zendral_model/entity.hpp"

namespace {

using namespace zendral_model;
using zendral_geom::Mat3;

Insert reference(Vec3 at, Vec3 scale, double rotation) {
    return Insert{"B", at, scale, rotation, {}, 1, 1, 0.0, 0.0};
}

void expect_near(const Mat3& actual, const Mat3& expected) {
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], 1e-12) << "entry " << i;
}

TEST(InsertTransform, PlainReferenceIsATranslation) {
    const Insert ins = reference({5, -3, 7}, {1, 1, 1}, 0.0);
    EXPECT_EQ(ins.transform({0, 0}), Mat3::translate({5, -3}));
    // The base point lands exactly on the insertion point.
    const Mat3 m = ins.transform({2, 10});
    // The shift is insertion minus base: 5 - 2 = 3 and -3 - 10 = -13.
    EXPECT_EQ(m, Mat3::translate({3, -13}));
    EXPECT_EQ(m.apply({2, 10}), (Vec2{5, -3}));
}

TEST(InsertTransform, QuarterTurnWithUnequalScales) {
    const Mat3 m = reference({0, 0, 0}, {2, 3, 1}, zendral_geom::kPi / 2).transform({0, 0});
    // Entries 0 and 1 are the image of the x axis, 2 and 3 that of the y axis, 4 and 5 the shift.
    // Scaling comes first, so x grows to 2 before it turns onto +y.
    expect_near(m, Mat3{{0, 2, -3, 0, 0, 0}});
}

TEST(InsertTransform, MapsThroughBaseScaleRotationAndInsert) {
    const double r = 0.7;
    const Insert ins = reference({10, 20, 0}, {2, -0.5, 4}, r);
    const Vec2 base{3, 4};
    const Mat3 m = ins.transform(base);
    // The argument of then_before acts first, so this chain reads from the innermost call
    // outwards.
    const Mat3 composed = Mat3::translate({10, 20}).then_before(
        Mat3::rotate(r).then_before(Mat3::scale(2, -0.5).then_before(Mat3::translate({-3, -4}))));
    expect_near(m, composed);

    // insert + R·S·(p − base), written out for one point.
    const Vec2 p{7, -1};
    // For this point sx = 2 · 4 = 8 and sy = -0.5 · -5 = 2.5.
    const double sx = 2 * (p.x - base.x), sy = -0.5 * (p.y - base.y);
    const Vec2 expected{10 + std::cos(r) * sx - std::sin(r) * sy,
                        20 + std::sin(r) * sx + std::cos(r) * sy};
    EXPECT_NEAR(m.apply(p).x, expected.x, 1e-12);
    EXPECT_NEAR(m.apply(p).y, expected.y, 1e-12);
    EXPECT_NEAR(m.apply(base).x, 10, 1e-12);
    EXPECT_NEAR(m.apply(base).y, 20, 1e-12);
}

TEST(InsertTransform, NegativeScaleMirrors) {
    const Mat3 m = reference({0, 0, 0}, {-1, 1, 1}, 0.3).transform({0, 0});
    EXPECT_LT(m.det(), 0.0);
    // The x axis points against the rotated x direction.
    EXPECT_NEAR(m.m[0], -std::cos(0.3), 1e-15);
    EXPECT_NEAR(m.m[1], -std::sin(0.3), 1e-15);
}

TEST(InsertTransform, ZComponentsAndArrayTakeNoPart) {
    Insert a = reference({1, 2, 0}, {2, 3, 1}, 0.4);
    Insert b = reference({1, 2, 99}, {2, 3, -5}, 0.4);
    b.cols = 4;
    b.rows = 0;
    b.colSpacing = 7;
    b.rowSpacing = -2;
    EXPECT_EQ(a.transform({1, 1}), b.transform({1, 1}));
}

TEST(InsertTransform, NoGuards) {
    // A zero scale or a NaN angle passes straight into the matrix, without a substitute value.
    EXPECT_EQ(reference({0, 0, 0}, {0, 2, 1}, 0.0).transform({0, 0}).det(), 0.0);
    const Mat3 m =
        reference({0, 0, 0}, {1, 1, 1}, std::numeric_limits<double>::quiet_NaN()).transform({0, 0});
    EXPECT_TRUE(std::isnan(m.m[0]));
    EXPECT_TRUE(std::isnan(m.m[3]));
}

} // namespace
