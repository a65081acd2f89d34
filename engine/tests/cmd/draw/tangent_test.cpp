// Tangent objects and the circles tangent to them.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/draw/tangent.hpp"

namespace {

using zendral_model::EntityKind;
using zendral_engine::cmd::curves::TanEq;
using zendral_engine::cmd::curves::TanObj;
using zendral_engine::cmd::curves::TanPick;
using zendral_engine::cmd::curves::ttr;
using zendral_engine::cmd::curves::ttt;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;

TanObj tan_line(Vec2 a, Vec2 b) {
    return TanObj{TanObj::Line{a, b}};
}
TanObj tan_circle(Vec2 c, double r) {
    return TanObj{TanObj::Circle{c, r}};
}

EntityKind polyline(std::vector<PolyVertex> vertices, bool closed) {
    zendral_model::LwPolyline pl;
    pl.vertices = std::move(vertices);
    pl.closed = closed;
    return EntityKind{std::move(pl)};
}

// Equal kinds whose numbers agree within 1e-12 (an arc segment's centre
// comes from the bulge with rounding).
bool same_object(const TanObj& a, const TanObj& b) {
    const auto close = [](Vec2 p, Vec2 q) { return p.dist(q) <= 1e-12; };
    if (a.v.index() != b.v.index()) return false;
    if (const auto* la = std::get_if<TanObj::Line>(&a.v)) {
        const auto& lb = std::get<TanObj::Line>(b.v);
        return close(la->a, lb.a) && close(la->b, lb.b);
    }
    const auto& ca = std::get<TanObj::Circle>(a.v);
    const auto& cb = std::get<TanObj::Circle>(b.v);
    return close(ca.center, cb.center) && std::fabs(ca.radius - cb.radius) <= 1e-12;
}

TEST(TanObj, FromEntityKinds) {
    struct Case {
        std::string what;
        EntityKind kind;
        Vec2 pick;
        std::optional<TanObj> expected;
    };
    const PolyVertex o = PolyVertex::make({0, 0}), a = PolyVertex::make({10, 0}),
                     b = PolyVertex::make({10, 10});
    const std::vector<Case> cases = {
        {"line", EntityKind{zendral_model::Line{{1, 2, 5}, {4, 6, 5}}}, {0, 0}, tan_line({1, 2}, {4, 6})},
        {"line of no length", EntityKind{zendral_model::Line{{1, 2, 0}, {1, 2, 0}}}, {0, 0}, {}},
        {"circle, radius made positive",
         EntityKind{zendral_model::Circle{{3, 4, 0}, -2}},
         {0, 0},
         tan_circle({3, 4}, 2)},
        {"arc as its whole circle",
         EntityKind{zendral_model::Arc{{1, 1, 0}, 3, 0.0, 1.0}},
         {-5, -5},
         tan_circle({1, 1}, 3)},
        {"ray", EntityKind{zendral_model::Ray{{{1, 1, 0}, {0, 2, 0}}}}, {0, 0}, tan_line({1, 1}, {1, 3})},
        {"construction line",
         EntityKind{zendral_model::XLine{{{0, 0, 0}, {1, 1, 0}}}},
         {0, 0},
         tan_line({0, 0}, {1, 1})},
        {"point", EntityKind{zendral_model::Point{{1, 1, 0}, 0}}, {1, 1}, {}},
        {"text", EntityKind{zendral_model::Text{}}, {0, 0}, {}},
        {"polyline, the nearer segment",
         polyline({o, a, b}, false),
         {9, 6},
         tan_line({10, 0}, {10, 10})},
        {"polyline, the first of equally near segments",
         polyline({o, a, b}, false),
         {12, -2},
         tan_line({0, 0}, {10, 0})},
        {"closed polyline, the closing segment",
         polyline({o, a, b}, true),
         {4, 5},
         tan_line({10, 10}, {0, 0})},
        // A bulge of 1 makes a half circle on the chord (0,0)-(10,0), centre (5,0).
        {"polyline arc segment",
         polyline({{{0, 0}, 1.0, 0, 0}, a}, false),
         {5, -6},
         tan_circle({5, 0}, 5)},
        {"polyline without segments", polyline({o}, false), {0, 0}, {}},
    };
    for (const Case& c : cases) {
        const std::optional<TanObj> got = TanObj::from_kind(c.kind, c.pick);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (got) {
            EXPECT_TRUE(same_object(*got, *c.expected)) << c.what;
        }
    }
}

TEST(TanObj, TouchPoint) {
    struct Case {
        std::string what;
        TanObj obj;
        Vec2 center;
        double radius;
        Vec2 expected;
    };
    const std::vector<Case> cases = {
        {"foot on the infinite line", tan_line({0, 0}, {2, 0}), {7, 3}, 3, {7, 0}},
        {"degenerate line gives its point", tan_line({1, 1}, {1, 1}), {7, 3}, 3, {1, 1}},
        {"outside circle touches the near side", tan_circle({0, 0}, 3), {10, 0}, 7, {3, 0}},
        {"enclosing circle touches the far side", tan_circle({0, 0}, 3), {1, 0}, 4, {-3, 0}},
        {"centre on the centre uses +x", tan_circle({0, 0}, 2), {0, 0}, 2, {2, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.obj.touch(c.center, c.radius), c.expected) << c.what;
    }
}

TEST(TanObj, Offsets) {
    EXPECT_EQ(tan_circle({1, 1}, 3).offsets(1),
              (std::vector<TanObj>{tan_circle({1, 1}, 4), tan_circle({1, 1}, 2)}));
    // The inner offset of radius 0 is left out.
    EXPECT_EQ(tan_circle({1, 1}, 3).offsets(3), (std::vector<TanObj>{tan_circle({1, 1}, 6)}));
    // Larger than the radius: the inner one is the far side's circle.
    EXPECT_EQ(tan_circle({0, 0}, 1).offsets(4),
              (std::vector<TanObj>{tan_circle({0, 0}, 5), tan_circle({0, 0}, 3)}));
    EXPECT_EQ(tan_line({0, 0}, {2, 0}).offsets(1),
              (std::vector<TanObj>{tan_line({0, 1}, {2, 1}), tan_line({0, -1}, {2, -1})}));
}

TEST(TanObj, EquationVariants) {
    const std::vector<TanEq> c = eq_variants(tan_circle({1, 2}, 3));
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].side, 1);
    EXPECT_EQ(c[1].side, -1);
    EXPECT_TRUE(c[2].enclosing);
    EXPECT_FALSE(c[0].enclosing || c[1].enclosing);

    // n·X + g is the signed distance from the line, positive on its left.
    const std::vector<TanEq> l = eq_variants(tan_line({0, 1}, {2, 1}));
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ((std::vector<int>{l[0].side, l[1].side}), (std::vector<int>{1, -1}));
    EXPECT_DOUBLE_EQ(l[0].normal.dot({3, 5}) + l[0].offset, 4.0);
    EXPECT_DOUBLE_EQ(l[0].normal.dot({3, -5}) + l[0].offset, -6.0);
}

void expect_circle(const std::optional<zendral_geom::Circle>& got, Vec2 center, double radius,
                   const std::string& what) {
    ASSERT_TRUE(got.has_value()) << what;
    EXPECT_NEAR(got->center.x, center.x, 1e-9) << what;
    EXPECT_NEAR(got->center.y, center.y, 1e-9) << what;
    EXPECT_NEAR(got->radius, radius, 1e-9) << what;
}

TEST(TangentRadius, NearestSolutionToThePicks) {
    const TanObj x_axis = tan_line({0, 0}, {10, 0});
    const TanObj y_axis = tan_line({0, 0}, {0, 10});
    struct Case {
        Vec2 q1, q2;
        Vec2 center;
    };
    // Crossing lines: four centres, the one touching nearest the picks wins.
    for (const Case& c : std::vector<Case>{
             {{6, 0}, {0, 4}, {5, 5}}, {{-6, 0}, {0, -4}, {-5, -5}}, {{6, 0}, {0, -4}, {5, -5}}})
        expect_circle(ttr(x_axis, c.q1, y_axis, c.q2, 5), c.center, 5, "crossing lines");

    // A circle and a line: circle r 3 at the origin, line y = -3, radius 3.
    // The circle's inner offset has radius 0 and is left out.
    const TanObj ring = tan_circle({0, 0}, 3);
    const TanObj floor = tan_line({-10, -3}, {10, -3});
    expect_circle(ttr(ring, {3, 0.5}, floor, {8, -3}, 3), {6, 0}, 3, "right of the circle");
    expect_circle(ttr(ring, {-3, 0.5}, floor, {-8, -3}, 3), {-6, 0}, 3, "left of the circle");
    expect_circle(ttr(ring, {0, -3}, floor, {0, -3}, 3), {0, -6}, 3, "below the line");

    // Two circles: radius 1 at (0,0) and (4,0); radius 1 circles between them.
    const TanObj left = tan_circle({0, 0}, 1), right = tan_circle({4, 0}, 1);
    expect_circle(ttr(left, {0.5, 0.9}, right, {3.5, 0.9}, 2), {2, std::sqrt(5.0)}, 2, "above");
    expect_circle(ttr(left, {0.5, -0.9}, right, {3.5, -0.9}, 2), {2, -std::sqrt(5.0)}, 2, "below");
}

TEST(TangentRadius, NoSolution) {
    const TanObj a = tan_line({0, 0}, {10, 0}), b = tan_line({0, 10}, {10, 10});
    // Parallel lines: the offsets never cross, even when the radius fits.
    EXPECT_FALSE(ttr(a, {1, 0}, b, {1, 10}, 5));
    EXPECT_FALSE(ttr(a, {1, 0}, b, {1, 10}, 2));
    for (double r : {0.0, -1.0, 1e-10, std::nan(""), HUGE_VAL})
        EXPECT_FALSE(ttr(a, {1, 0}, tan_line({0, 0}, {0, 1}), {0, 1}, r)) << r;
    // Two circles too far apart for the radius.
    EXPECT_FALSE(ttr(tan_circle({0, 0}, 1), {1, 0}, tan_circle({10, 0}, 1), {9, 0}, 2));
}

TEST(TangentThree, TriangleSidesGiveTheIncircleNearTheirMiddles) {
    // Sides of the triangle (0,0) (4,0) (0,3): incircle centre (1,1), radius 1.
    const TanPick bottom{tan_line({0, 0}, {4, 0}), {1, 0}};
    const TanPick side{tan_line({0, 0}, {0, 3}), {0, 1}};
    const TanPick slope{tan_line({4, 0}, {0, 3}), {1.6, 1.8}};
    expect_circle(ttt(bottom, side, slope), {1, 1}, 1, "incircle");
    // Picks beyond the right angle's sides choose the excircle there:
    // opposite the hypotenuse, centre (6,6) radius 6.
    const TanPick bottom_far{tan_line({0, 0}, {4, 0}), {6, 0}};
    const TanPick side_far{tan_line({0, 0}, {0, 3}), {0, 6}};
    const TanPick slope_far{tan_line({4, 0}, {0, 3}), {2.4, 1.2}};
    expect_circle(ttt(bottom_far, side_far, slope_far), {6, 6}, 6, "excircle");
}

TEST(TangentThree, MutuallyTangentCircles) {
    const double h = std::sqrt(3.0);
    const TanObj c1 = tan_circle({0, 0}, 1), c2 = tan_circle({2, 0}, 1), c3 = tan_circle({1, h}, 1);
    const Vec2 mid{1, h / 3};
    // Picks in the gap between them: the small circle inside the gap.
    expect_circle(ttt({c1, {0.6, 0.4}}, {c2, {1.4, 0.4}}, {c3, {1, 0.9}}), mid, 2 / h - 1, "inner");
    // Picks on the far sides: the circle enclosing all three.
    expect_circle(ttt({c1, {-1, -0.5}}, {c2, {3, -0.5}}, {c3, {1, h + 1}}), mid, 2 / h + 1,
                  "enclosing");
}

TEST(TangentThree, NoSolution) {
    // Three parallel lines admit no tangent circle.
    const TanPick a{tan_line({0, 0}, {1, 0}), {0, 0}};
    const TanPick b{tan_line({0, 1}, {1, 1}), {0, 1}};
    const TanPick c{tan_line({0, 3}, {1, 3}), {0, 3}};
    EXPECT_FALSE(ttt(a, b, c));
}

} // namespace
