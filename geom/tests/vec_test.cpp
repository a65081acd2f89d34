#include "zendral_geom/vec.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "geom_test_support.hpp"

namespace {

using namespace zendral_geom::test;

using namespace zendral_geom;

TEST(AngleRule, BringsEveryAngleIntoOneTurn) {
    struct Case {
        double in, out;
    };
    const Case cases[] = {
        {0.0, 0.0},
        {1.0, 1.0},
        {-kPi / 2, 1.5 * kPi},
        {kTau, 0.0},
        {3 * kTau + 1.0, std::fmod(3 * kTau + 1.0, kTau)},
        {-1e-20, 0.0}, // -1e-20 + 2π rounds to 2π, which becomes 0
        {kNaN, 0.0},
        {kInf, 0.0},
        {-kInf, 0.0},
    };
    for (const auto& c : cases) {
        const double r = norm_angle(c.in);
        EXPECT_DOUBLE_EQ(r, c.out) << c.in;
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, kTau);
    }
}

TEST(Vec2, MidpointNeverOverflows) {
    const double big = 1.7976931348623157e308;
    EXPECT_EQ(Vec2(big, 0.0).mid({big, 0.0}), Vec2(big, 0.0));
    EXPECT_EQ(Vec2(-big, 1.0).mid({big, 3.0}), Vec2(0.0, 2.0));
    EXPECT_EQ(Vec2(1.0, 2.0).mid({3.0, 6.0}), Vec2(2.0, 4.0));
}

TEST(Vec2, MirrorInALine) {
    EXPECT_EQ(Vec2(3, 4).mirror({0, 0}, {1, 0}), Vec2(3, -4));
    EXPECT_EQ(Vec2(3, 4).mirror({0, 0}, {1e-10, 0}), Vec2(3, 4)); // no direction: unchanged
    const Vec2 m = Vec2(2, 0).mirror({0, 0}, {1, 1});
    EXPECT_NEAR(m.x, 0.0, 1e-15);
    EXPECT_NEAR(m.y, 2.0, 1e-15);
}

TEST(Vec2, UnitVectorOfShortOrBrokenVectorsIsZero) {
    EXPECT_EQ(Vec2(3, 4).unit(), Vec2(0.6, 0.8));
    EXPECT_EQ(Vec2(1e-9, 0).unit(), Vec2());
    EXPECT_EQ(Vec2(kNaN, 1).unit(), Vec2());
    EXPECT_EQ(Vec2(2e-9, 0).unit(), Vec2(1, 0));
}

TEST(Vec2, ProductsAndAngles) {
    EXPECT_EQ(Vec2(1, 0).cross({0, 1}), 1.0); // counter-clockwise is positive
    EXPECT_EQ(Vec2(0, 1).cross({1, 0}), -1.0);
    EXPECT_EQ(Vec2(1, 2).dot({3, 4}), 11.0);
    EXPECT_EQ(Vec2(1, 2).perp(), Vec2(-2, 1));
    EXPECT_DOUBLE_EQ(Vec2(0, -1).angle(), 1.5 * kPi);
    EXPECT_EQ(Vec2(1e300, 1e300).len(), std::hypot(1e300, 1e300)); // no overflow
}

TEST(Vec3, LengthWithoutOverflow) {
    EXPECT_EQ(Vec3(2, 3, 6).len(), 7.0);
    EXPECT_TRUE(std::isfinite(Vec3(1e300, 1e300, 1e300).len()));
}

TEST(PointJson, WritesShortestNumbersAndNullForNonFinite) {
    std::string out;
    append_json(out, Vec2{1, kNaN});
    EXPECT_EQ(out, R"({"x":1.0,"y":null})");
    out.clear();
    append_json(out, Vec3{0.1, -2, 1e20});
    EXPECT_EQ(out, R"({"x":0.1,"y":-2.0,"z":1e+20})");
    EXPECT_EQ(to_json_value(Vec2{1.5, 2}).dump(), R"({"x":1.5,"y":2.0})");
}

TEST(PointJson, ReadsObjectsAndPairs) {
    using nlohmann::json;
    struct Case {
        const char* text;
        const char* error; // nullptr: reads (1, 2)
    };
    const Case cases[] = {
        {R"({"x":1,"y":2,"z":9})", nullptr},
        {R"([1,2.0])", nullptr},
        {R"({"x":1})", "missing field `y`"},
        {R"({"y":2})", "missing field `x`"},
        {R"([1])", "invalid length 1, expected struct Vec2 with 2 elements"},
        {R"([])", "invalid length 0, expected struct Vec2 with 2 elements"},
        {R"([1,2,3])", "invalid length 3, expected fewer elements in array"},
        {R"("1,2")", "invalid type: string \"1,2\", expected struct Vec2"},
        {R"(5)", "invalid type: integer `5`, expected struct Vec2"},
        {R"(null)", "invalid type: null, expected struct Vec2"},
        {R"({"x":"1","y":2})", "invalid type: string \"1\", expected f64"},
        {R"([1,true])", "invalid type: boolean `true`, expected f64"},
    };
    for (const auto& c : cases) {
        auto r = vec2_from_json(json::parse(c.text));
        if (c.error == nullptr) {
            ASSERT_TRUE(r) << c.text << ": " << r.error();
            EXPECT_EQ(*r, Vec2(1, 2)) << c.text;
        } else {
            ASSERT_FALSE(r) << c.text;
            EXPECT_EQ(r.error(), c.error) << c.text;
        }
    }
}

} // namespace
