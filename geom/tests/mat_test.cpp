#include "zendral_geom/mat.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "geom_test_support.hpp"

namespace {

using namespace zendral_geom::test;

using namespace zendral_geom;

TEST(Mat3, CompositionAppliesTheArgumentFirst) {
    const Mat3 rot = Mat3::rotate_about({0, 0}, kPi / 2);
    const Mat3 shift = Mat3::translate({1, 0});
    expect_near(rot.then_before(shift).apply({0, 0}), {0, 1});
    expect_near(shift.then_before(rot).apply({0, 0}), {1, 0});
    // Same as applying one after the other.
    const Vec2 p{3, -2};
    expect_near(rot.then_before(shift).apply(p), rot.apply(shift.apply(p)));
}

TEST(Mat3, InverseOfSingularOrBrokenMatrixIsAbsent) {
    EXPECT_FALSE((Mat3{{0, 0, 0, 0, 0, 0}}.inverse()));
    EXPECT_FALSE((Mat3{{1e-301, 0, 0, 1, 0, 0}}.inverse()));
    EXPECT_FALSE((Mat3{{std::nan(""), 0, 0, 1, 0, 0}}.inverse()));

    const Mat3 r = Mat3::rotate_about({5, 5}, 0.7);
    const auto inv = r.inverse();
    ASSERT_TRUE(inv);
    const Mat3 id = inv->then_before(r);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(id.m[i], Mat3::identity().m[i], 1e-12);
}

TEST(Mat3, RotationKeepsItsCentreAndDirectionsIgnoreTranslation) {
    const Mat3 r = Mat3::rotate_about({5, -3}, 1.234);
    expect_near(r.apply({5, -3}), {5, -3});
    expect_near(Mat3::translate({7, 8}).apply_vec({1, 2}), {1, 2});
}

TEST(Mat3, MirrorInALine) {
    EXPECT_EQ(Mat3::mirror({2, 2}, {2, 2}), Mat3::identity());
    const Mat3 m = Mat3::mirror({0, 1}, {1, 2}); // the line y = x + 1
    expect_near(m.apply({1, 0}), {-1, 2});
    expect_near(m.apply({0, 1}), {0, 1});
    EXPECT_NEAR(m.det(), -1.0, 1e-15);
}

TEST(Mat4, ObjectCoordinateSystems) {
    for (Vec3 n : {Vec3{0, 0, 1}, Vec3{0, 0, 0}, Vec3{1e-13, 0, 5}})
        EXPECT_EQ(Mat4::ocs(n), Mat4::identity());

    // Column 0 is the object x axis, column 1 the object y axis.
    auto axis = [](const Mat4& m, int col) { return Vec3{m.m[col], m.m[4 + col], m.m[8 + col]}; };
    const Mat4 down = Mat4::ocs({0, 0, -1});
    EXPECT_EQ(axis(down, 0), Vec3(-1, 0, 0));
    EXPECT_EQ(axis(down, 1), Vec3(0, 1, 0));

    // Under 1/64 on both x and y the x axis comes from world y × n, else from world z × n.
    const Vec3 small = axis(Mat4::ocs({0.01, 0, 1}), 0);
    EXPECT_GT(small.x, 0.99);
    EXPECT_LT(small.z, 0.0);
    const Vec3 large = axis(Mat4::ocs({0.02, 0, 1}), 0);
    EXPECT_NEAR(large.x, 0.0, 1e-15);
    EXPECT_NEAR(large.y, 1.0, 1e-15);
    EXPECT_EQ(large.z, 0.0);
}

TEST(Mat4, AppliesRowsWithHomogeneousWeight) {
    Mat4 m = Mat4::identity();
    m.m[3] = 1, m.m[15] = 2; // translate x by 1, weight 2
    const Vec3 p = m.apply({1, 2, 3});
    EXPECT_EQ(p, Vec3(1, 1, 1.5));
    m.m[15] = 0; // a vanishing weight counts as 1
    EXPECT_EQ(m.apply({1, 2, 3}), Vec3(2, 2, 3));
}

} // namespace
