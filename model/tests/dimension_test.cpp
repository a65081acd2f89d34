// Dimension records: definition points by name, the points that new
// dimensions tie, and the points that association snaps denote on entities.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "zendral_model/entity.hpp"

namespace zendral_model {
namespace {

constexpr double kPi = 3.141592653589793;

AssocSnap start() {
    return {AssocSnap::Start{}};
}
AssocSnap end() {
    return {AssocSnap::End{}};
}
AssocSnap mid() {
    return {AssocSnap::Mid{}};
}
AssocSnap center() {
    return {AssocSnap::Center{}};
}
AssocSnap on_circle(double a) {
    return {AssocSnap::OnCircle{a}};
}
AssocSnap intersection() {
    return {AssocSnap::Intersection{Handle{99}}};
}
AssocSnap vertex(std::uint64_t i) {
    return {AssocSnap::Vertex{i}};
}

EntityKind line(Vec3 a, Vec3 b) {
    return {Line{a, b}};
}

TEST(AssocSnapPoint, Table) {
    const EntityKind ln = line({1, 2, 5}, {5, 4, 0});
    const EntityKind pt{Point{{7, 8, 9}, 0.3}};
    const EntityKind circle{Circle{{1, 1, 0}, 2}};
    const EntityKind flipped_circle{Circle{{1, 1, 0}, -2}};
    // Stored with a negative radius and a start angle below zero.
    const EntityKind arc{Arc{{0, 0, 0}, -2, -kPi / 2, kPi / 2}};
    const EntityKind full_arc{Arc{{1, 0, 0}, 1, 1.0, 1.0}};
    LwPolyline pl;
    pl.vertices = {PolyVertex::make({0, 0}), PolyVertex::make({1, 1}), PolyVertex::make({2, 0})};
    const EntityKind poly{pl};
    const EntityKind empty_poly{LwPolyline{}};
    const EntityKind ellipse{Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0, 0}};
    const EntityKind crossing = line({3, 0, 0}, {3, 10, 0});
    const EntityKind parallel = line({0, 1, 0}, {2, 2, 0});

    struct Case {
        const char* name;
        const EntityKind* target;
        AssocSnap snap;
        const EntityKind* other;
        std::optional<Vec2> point;
    };
    const std::optional<Vec2> none;
    const Case cases[] = {
        {"line start", &ln, start(), nullptr, Vec2{1, 2}},
        {"line end", &ln, end(), nullptr, Vec2{5, 4}},
        {"line mid", &ln, mid(), nullptr, Vec2{3, 3}},
        {"line center", &ln, center(), nullptr, none},
        {"line on circle", &ln, on_circle(1), nullptr, none},
        {"line vertex", &ln, vertex(0), nullptr, none},
        {"line crossing a line", &ln, intersection(), &crossing, Vec2{3, 3}},
        {"crossing beyond both ends", &crossing, intersection(), &parallel, Vec2{3, 2.5}},
        {"parallel lines", &ln, intersection(), &parallel, none},
        {"other entity missing", &ln, intersection(), nullptr, none},
        {"other entity not a line", &ln, intersection(), &circle, none},
        {"point start", &pt, start(), nullptr, Vec2{7, 8}},
        {"point center", &pt, center(), nullptr, Vec2{7, 8}},
        {"point end", &pt, end(), nullptr, none},
        {"point mid", &pt, mid(), nullptr, none},
        {"circle center", &circle, center(), nullptr, Vec2{1, 1}},
        {"circle on circle", &circle, on_circle(kPi / 2), nullptr, Vec2{1, 3}},
        {"circle on circle, radius as stored", &flipped_circle, on_circle(0), nullptr, Vec2{-1, 1}},
        {"circle start", &circle, start(), nullptr, none},
        {"circle end", &circle, end(), nullptr, none},
        {"circle mid", &circle, mid(), nullptr, none},
        {"circle intersection", &circle, intersection(), &ln, none},
        {"arc start at its normalised angle, |radius|", &arc, start(), nullptr, Vec2{0, -2}},
        {"arc end", &arc, end(), nullptr, Vec2{0, 2}},
        {"arc mid, counter-clockwise from start to end", &arc, mid(), nullptr, Vec2{2, 0}},
        {"arc center", &arc, center(), nullptr, Vec2{0, 0}},
        {"arc on circle, radius as stored", &arc, on_circle(0), nullptr, Vec2{-2, 0}},
        {"arc vertex", &arc, vertex(0), nullptr, none},
        {"full arc mid is half a turn on", &full_arc, mid(), nullptr,
         Vec2{1 + std::cos(1 + kPi), std::sin(1 + kPi)}},
        {"polyline start", &poly, start(), nullptr, Vec2{0, 0}},
        {"polyline end", &poly, end(), nullptr, Vec2{2, 0}},
        {"polyline vertex", &poly, vertex(1), nullptr, Vec2{1, 1}},
        {"polyline vertex past the end", &poly, vertex(3), nullptr, none},
        {"polyline mid", &poly, mid(), nullptr, none},
        {"polyline center", &poly, center(), nullptr, none},
        {"empty polyline start", &empty_poly, start(), nullptr, none},
        {"empty polyline end", &empty_poly, end(), nullptr, none},
        {"empty polyline vertex", &empty_poly, vertex(0), nullptr, none},
        {"ellipse center", &ellipse, center(), nullptr, none},
        {"ellipse start", &ellipse, start(), nullptr, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Vec2> got = c.snap.point_on(*c.target, c.other);
        ASSERT_EQ(got.has_value(), c.point.has_value());
        if (got) {
            EXPECT_NEAR(got->x, c.point->x, 1e-12);
            EXPECT_NEAR(got->y, c.point->y, 1e-12);
        }
    }
}

TEST(AssocSnapPoint, LineMidpointDoesNotOverflow) {
    const EntityKind far = line({1.5e308, -1.7e308, 0}, {1.7e308, -1.5e308, 0});
    const std::optional<Vec2> m = mid().point_on(far);
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->x, 1.6e308);
    EXPECT_DOUBLE_EQ(m->y, -1.6e308);
}

TEST(AssocSnapPoint, OnCircleFromAPoint) {
    struct Case {
        Vec2 center;
        Vec2 point;
        double angle;
    };
    const Case cases[] = {
        {{1, 1}, {3, 1}, 0},           {{1, 1}, {1, 3}, kPi / 2}, {{1, 1}, {-1, 1}, kPi},
        {{1, 1}, {1, 0}, 3 * kPi / 2}, {{0, 0}, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        const AssocSnap s = AssocSnap::on_circle(c.center, c.point);
        const auto* oc = std::get_if<AssocSnap::OnCircle>(&s.v);
        ASSERT_NE(oc, nullptr);
        EXPECT_NEAR(oc->angle, c.angle, 1e-15);
        EXPECT_GE(oc->angle, 0.0);
    }
    // The snap denotes the point it was made from.
    const EntityKind circle{Circle{{1, 1, 0}, 2}};
    const std::optional<Vec2> p =
        AssocSnap::on_circle({1, 1}, {1 - std::sqrt(2.0), 1 - std::sqrt(2.0)}).point_on(circle);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 1 - std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(p->y, 1 - std::sqrt(2.0), 1e-12);
}

TEST(Dimension, PointByName) {
    Dimension d;
    d.defpt = {1, 0, 0};
    d.textMid = {2, 0, 0};
    d.p13 = {3, 0, 0};
    d.p14 = {4, 0, 0};
    d.p15 = {5, 0, 0};
    d.p16 = {6, 0, 0};
    const Dimension& cd = d;
    struct Case {
        const char* name;
        const Vec3* member;
    };
    const Case cases[] = {
        {"defpt", &d.defpt}, {"text", &d.textMid}, {"p13", &d.p13},      {"p14", &d.p14},
        {"p15", &d.p15},     {"p16", &d.p16},      {"textMid", nullptr}, {"P13", nullptr},
        {"p17", nullptr},    {"", nullptr},        {"defpt ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cd.point(c.name), c.member);
        EXPECT_EQ(d.point(c.name), c.member);
    }
    *d.point("p15") = {9, 9, 9};
    EXPECT_EQ(d.p15, (Vec3{9, 9, 9}));
}

TEST(Dimension, TiedPoints) {
    using Names = std::vector<std::string_view>;
    struct Case {
        DimKind kind;
        Names names;
    };
    const Case cases[] = {
        {{DimKind::Linear{0.5}}, {"p13", "p14"}},
        {{DimKind::Aligned{}}, {"p13", "p14"}},
        {{DimKind::Angular{}}, {"p13", "p14", "defpt", "p15"}},
        {{DimKind::Angular3P{}}, {"p13", "p14", "p15"}},
        {{DimKind::ArcLength{}}, {"p13", "p14", "p15"}},
        {{DimKind::Ordinate{true}}, {"p13"}},
        {{DimKind::Diameter{}}, {"defpt", "p15"}},
        {{DimKind::Radius{}}, {"defpt", "p15"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.v.index());
        Dimension d;
        d.kind = c.kind;
        EXPECT_EQ(d.tied_points(), c.names);
        for (std::string_view n : d.tied_points()) EXPECT_NE(d.point(n), nullptr);
    }
}

} // namespace
} // namespace zendral_model
