// The corner of two lines rounded or cut off, the chamfer setting and its
// distances, and every refusal with the drawing left as it was.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/modify/fillet.hpp"
#include "cmd/modify/trim_mode.hpp"
#include "zendral_geom/vec.hpp"

namespace {

using namespace zendral_engine::edit_test;
using zendral_engine::Session;
using zendral_engine::cmd::modify::chamfer_cut;
using zendral_engine::cmd::modify::ChamferCut;
using zendral_engine::cmd::modify::fillet_corner;
using zendral_engine::cmd::modify::trim_mode;

using zendral_geom::kPi;

// What the joint should be: an arc (centre, radius, start, end) or a line.
struct ArcWant {
    Vec2 center;
    double radius;
    double start, end;
};
struct LineWant {
    Vec2 a, b;
};

TEST(FilletCorner, TwoLinesAreCutBackAndJoined) {
    struct Case {
        const char* name;
        std::pair<Vec2, Vec2> a, b; // the two lines
        Vec2 p1, p2;
        std::optional<ChamferCut> cut;
        double radius;
        std::pair<Vec2, Vec2> a_after, b_after;
        std::optional<ArcWant> arc;
        std::optional<LineWant> line;
    };
    using D = ChamferCut::Distances;
    using LA = ChamferCut::LengthAngle;
    const Vec2 o{0, 0};
    const Case cases[] = {
        {"fillet radius 2",
         {o, {10, 0}},
         {o, {0, 10}},
         {5, 0},
         {0, 5},
         std::nullopt,
         2.0,
         {{10, 0}, {2, 0}},
         {{0, 10}, {0, 2}},
         ArcWant{{2, 2}, 2, kPi, 4.71238898038469},
         std::nullopt},
        {"radius 0 is a sharp corner",
         {o, {10, 0}},
         {o, {0, 10}},
         {5, 0},
         {0, 5},
         std::nullopt,
         0.0,
         {{10, 0}, o},
         {{0, 10}, o},
         std::nullopt,
         std::nullopt},
        {"a negative radius is a sharp corner",
         {o, {10, 0}},
         {o, {0, 10}},
         {5, 0},
         {0, 5},
         std::nullopt,
         -3.0,
         {{10, 0}, o},
         {{0, 10}, o},
         std::nullopt,
         std::nullopt},
        {"crossing lines, first quadrant",
         {{-10, 0}, {10, 0}},
         {{0, -10}, {0, 10}},
         {5, 0},
         {0, 5},
         std::nullopt,
         2.0,
         {{10, 0}, {2, 0}},
         {{0, 10}, {0, 2}},
         ArcWant{{2, 2}, 2, kPi, 4.71238898038469},
         std::nullopt},
        {"crossing lines, third quadrant",
         {{-10, 0}, {10, 0}},
         {{0, -10}, {0, 10}},
         {-5, 0},
         {0, -5},
         std::nullopt,
         2.0,
         {{-10, 0}, {-2, 0}},
         {{0, -10}, {0, -2}},
         ArcWant{{-2, -2}, 2, 0.0, kPi / 2},
         std::nullopt},
        {"crossing lines cut at the crossing",
         {{-10, 0}, {10, 0}},
         {{0, -10}, {0, 10}},
         {-5, 0},
         {0, 5},
         std::nullopt,
         0.0,
         {{-10, 0}, o},
         {{0, 10}, o},
         std::nullopt,
         std::nullopt},
        // Lines that stop short of the corner are extended to it.
        {"lines apart meet",
         {{3, 0}, {10, 0}},
         {{0, 4}, {0, 10}},
         {5, 0},
         {0, 5},
         std::nullopt,
         1.0,
         {{10, 0}, {1, 0}},
         {{0, 10}, {0, 1}},
         ArcWant{{1, 1}, 1, kPi, 4.71238898038469},
         std::nullopt},
        // A line running out of the corner is rewritten from its far end.
        {"start and end swap",
         {{10, 0}, o},
         {o, {0, 10}},
         {5, 0},
         {0, 5},
         std::nullopt,
         2.0,
         {{10, 0}, {2, 0}},
         {{0, 10}, {0, 2}},
         ArcWant{{2, 2}, 2, kPi, 4.71238898038469},
         std::nullopt},
        {"chamfer 2 and 3",
         {o, {10, 0}},
         {o, {0, 10}},
         {5, 0},
         {0, 5},
         ChamferCut{D{2, 3}},
         0.0,
         {{10, 0}, {2, 0}},
         {{0, 10}, {0, 3}},
         std::nullopt,
         LineWant{{2, 0}, {0, 3}}},
        // The first distance belongs to the object picked first.
        {"chamfer picked the other way round",
         {o, {0, 10}},
         {o, {10, 0}},
         {0, 5},
         {5, 0},
         ChamferCut{D{2, 3}},
         0.0,
         {{0, 10}, {0, 2}},
         {{10, 0}, {3, 0}},
         std::nullopt,
         LineWant{{0, 2}, {3, 0}}},
        {"chamfer 0 and 0 meets at the corner",
         {o, {10, 0}},
         {o, {0, 10}},
         {5, 0},
         {0, 5},
         ChamferCut{D{0, 0}},
         0.0,
         {{10, 0}, o},
         {{0, 10}, o},
         std::nullopt,
         std::nullopt},
        {"chamfer by length and angle",
         {o, {10, 0}},
         {o, {0, 10}},
         {5, 0},
         {0, 5},
         ChamferCut{LA{2, kPi / 4}},
         0.0,
         {{10, 0}, {2, 0}},
         {{0, 10}, {0, 2}},
         std::nullopt,
         LineWant{{2, 0}, {0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet t;
        const Handle a = t.add(line_kind(c.a.first, c.a.second), Space::model(), "Walls",
                               zendral_model::Color::Index{1});
        const Handle b = t.line(c.b.first, c.b.second);
        auto made = fillet_corner(t.s, a, b, c.cut, true, c.p1, c.p2, c.radius);
        ASSERT_TRUE(made) << made.error().text();

        const auto [a0, a1] = t.ends(a);
        EXPECT_TRUE(near(a0, c.a_after.first));
        EXPECT_TRUE(near(a1, c.a_after.second));
        const auto [b0, b1] = t.ends(b);
        EXPECT_TRUE(near(b0, c.b_after.first));
        EXPECT_TRUE(near(b1, c.b_after.second));

        if (!c.arc && !c.line) {
            EXPECT_FALSE(*made);
            EXPECT_EQ(t.count(), 2u);
            continue;
        }
        ASSERT_TRUE(*made);
        const zendral_model::Entity* joint = t.get(**made);
        ASSERT_NE(joint, nullptr);
        // The joint takes the first object's properties.
        EXPECT_EQ(joint->common.layer, "Walls");
        EXPECT_EQ(joint->common.color, zendral_model::Color(zendral_model::Color::Index{1}));
        if (c.arc) {
            const auto* arc = joint->kind.get<zendral_model::Arc>();
            ASSERT_NE(arc, nullptr);
            EXPECT_TRUE(near(arc->center.xy(), c.arc->center));
            EXPECT_EQ(arc->center.z, 0.0);
            EXPECT_NEAR(arc->radius, c.arc->radius, 1e-12);
            EXPECT_NEAR(arc->start, c.arc->start, 1e-12);
            EXPECT_NEAR(arc->end, c.arc->end, 1e-12);
        } else {
            const auto [j0, j1] = t.ends(**made);
            EXPECT_TRUE(near(j0, c.line->a));
            EXPECT_TRUE(near(j1, c.line->b));
        }
    }
}

TEST(FilletCorner, WithoutTrimOnlyTheJointIsAdded) {
    Sheet t;
    // z values and directions as drawn must survive.
    const Handle a = t.add(EntityKind{zendral_model::Line{{10, 0, 5}, {0, 0, 5}}});
    const Handle b = t.line({0, 0}, {0, 10});
    const zendral_model::Entity before_a = *t.get(a);
    const zendral_model::Entity before_b = *t.get(b);

    auto made = fillet_corner(t.s, a, b, std::nullopt, false, {5, 0}, {0, 5}, 2.0);
    ASSERT_TRUE(made && *made);
    EXPECT_EQ(*t.get(a), before_a);
    EXPECT_EQ(*t.get(b), before_b);
    EXPECT_NE(t.kind<zendral_model::Arc>(**made), nullptr);

    // Radius 0 without trimming changes nothing at all.
    const auto drawing_before = t.s.docs[t.s.current].drawing;
    auto sharp = fillet_corner(t.s, a, b, std::nullopt, false, {5, 0}, {0, 5}, 0.0);
    ASSERT_TRUE(sharp);
    EXPECT_FALSE(*sharp);
    EXPECT_EQ(t.s.docs[t.s.current].drawing, drawing_before);
}

TEST(FilletCorner, TheJointGoesToTheCurrentSpace) {
    Sheet t;
    const Space paper = Space::paper("Layout1");
    const Handle a = t.line({0, 0}, {10, 0}, paper);
    const Handle b = t.line({0, 0}, {0, 10}, paper);
    ASSERT_TRUE(t.s.space().is_model());

    auto arc = fillet_corner(t.s, a, b, std::nullopt, true, {5, 0}, {0, 5}, 1.0);
    ASSERT_TRUE(arc && *arc);
    EXPECT_EQ(t.drawing().space_of(**arc), Space::model());
    auto line = fillet_corner(t.s, a, b, ChamferCut{ChamferCut::Distances{0.5, 0.5}}, true, {5, 0},
                              {0, 5}, 0.0);
    ASSERT_TRUE(line && *line);
    EXPECT_EQ(t.drawing().space_of(**line), Space::model());
    EXPECT_EQ(t.count(), 2u);
    EXPECT_EQ(t.count(paper), 2u); // the lines, cut where they are
}

TEST(FilletCorner, RefusalsLeaveTheDrawingAsItWas) {
    constexpr const char* kChamfer =
        "CHAMFER works on lines (and polylines with the Polyline option); it cannot chamfer arcs, "
        "circles, ellipses or splines.";
    constexpr const char* kPolyline =
        "A polyline fillets or chamfers with a line, or with another segment of itself.";
    constexpr const char* kFilletKinds =
        "Fillet works on lines, arcs, circles, elliptical arcs and splines (and polylines with the "
        "Polyline option).";
    enum Obj { LineX, LineY, LineX2, LockedY, Arc, LockedArc, Circle, Poly, Poly3d, Missing };
    struct Case {
        const char* name;
        Obj first, second;
        std::optional<ChamferCut> cut;
        const char* error;
    };
    const ChamferCut dist{ChamferCut::Distances{1, 1}};
    const ChamferCut misfit{ChamferCut::LengthAngle{2, kPi / 2}};
    const Case cases[] = {
        {"first missing", Missing, LineY, std::nullopt, "no such object"},
        {"second missing", LineX, Missing, std::nullopt, "no such object"},
        {"parallel lines", LineX, LineX2, std::nullopt, "Lines are parallel."},
        {"the same line twice", LineX, LineX, dist, "Lines are parallel."},
        {"angle that cannot close", LineX, LineY, misfit,
         "The chamfer angle does not fit this corner."},
        {"locked line", LineX, LockedY, std::nullopt, "The object is on a locked layer."},
        {"chamfer of a line and an arc", LineX, Arc, dist, kChamfer},
        // The line check comes before the lock check.
        {"chamfer of a locked arc", LockedArc, LineX, dist, kChamfer},
        {"chamfer of a 3D polyline", Poly3d, LineX, dist, kChamfer},
        {"polyline and circle", Poly, Circle, std::nullopt, kPolyline},
        {"circle and polyline", Circle, Poly, dist, kPolyline},
        // The polyline's nearest segment (its first) runs parallel to the line.
        {"polyline and line", Poly, LineX, std::nullopt, "Lines are parallel."},
        {"line and polyline", LineX, Poly, dist, "Lines are parallel."},
        {"polyline with itself", Poly, Poly, std::nullopt,
         "Select two different segments of the polyline."},
        {"fillet of an arc with itself", Arc, Arc, std::nullopt,
         "Cannot fillet an object to itself."},
        {"fillet of a 3D polyline", Poly3d, LineX, std::nullopt, kFilletKinds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet t;
        t.lock("Locked");
        zendral_model::LwPolyline pl;
        for (Vec2 p : {Vec2{0, 20}, Vec2{10, 20}, Vec2{10, 30}})
            pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
        const zendral_model::Arc arc{{0, 0, 0}, 5, 0, kPi};
        const Handle handles[] = {
            t.line({0, 0}, {10, 0}),
            t.line({0, 0}, {0, 10}),
            t.line({0, 5}, {10, 5}),
            t.line({0, 0}, {0, 10}, Space::model(), "Locked"),
            t.add(EntityKind{arc}),
            t.add(EntityKind{arc}, Space::model(), "Locked"),
            t.add(EntityKind{zendral_model::Circle{{0, 0, 0}, 3}}),
            t.add(EntityKind{pl}),
            t.add(EntityKind{zendral_model::Polyline3d{{{0, 0, 0}, {0, 10, 0}}, false}}),
            Handle{0xFFFF},
        };
        const auto before = t.s.docs[t.s.current].drawing;
        auto made = fillet_corner(t.s, handles[c.first], handles[c.second], c.cut, true, {5, 0},
                                  {0, 5}, 1.0);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().text(), c.error);
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }

    Session empty = Session::empty();
    auto none = fillet_corner(empty, Handle{1}, Handle{2}, std::nullopt, true, {}, {}, 1.0);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "no active document");
}

TEST(ChamferCutTest, DistancesOfACorner) {
    const Vec2 east{1, 0}, north{0, 1};
    const Vec2 diag{std::sqrt(0.5), std::sqrt(0.5)};
    struct Case {
        ChamferCut cut;
        Vec2 u1, u2;
        std::optional<std::pair<double, double>> expected;
    };
    using D = ChamferCut::Distances;
    using LA = ChamferCut::LengthAngle;
    const Case cases[] = {
        // Distances pass through without any check.
        {{D{2, 3}}, east, north, std::pair{2.0, 3.0}},
        {{D{-1, 1e9}}, east, east, std::pair{-1.0, 1e9}},
        {{LA{2, kPi / 4}}, east, north, std::pair{2.0, 2.0}},
        // 45-degree corner, 45-degree cut: a right angle at the second line.
        {{LA{2, kPi / 4}}, east, diag, std::pair{2.0, std::sqrt(2.0)}},
        {{LA{2, 0}}, east, north, std::pair{2.0, 0.0}},
        {{LA{2, kPi / 2}}, east, north, std::nullopt},
        {{LA{2, 3}}, east, north, std::nullopt},
        {{LA{2, 0.5}}, east, Vec2{-1, 0}, std::nullopt}, // folded back: no room
    };
    for (const Case& c : cases) {
        auto d = c.cut.distances(c.u1, c.u2);
        if (!c.expected) {
            ASSERT_FALSE(d);
            EXPECT_EQ(d.error().text(), "The chamfer angle does not fit this corner.");
            continue;
        }
        ASSERT_TRUE(d) << d.error().text();
        EXPECT_NEAR(d->first, c.expected->first, 1e-12);
        EXPECT_NEAR(d->second, c.expected->second, 1e-12);
    }
}

TEST(ChamferCutTest, ReadFromTheHeader) {
    struct Case {
        std::vector<std::pair<const char*, HVal>> vars;
        ChamferCut expected;
    };
    using D = ChamferCut::Distances;
    using LA = ChamferCut::LengthAngle;
    const Case cases[] = {
        {{}, {D{0, 0}}},
        {{{"CHAMFERA", HVal::Real{1.5}}, {"CHAMFERB", HVal::Int{2}}}, {D{1.5, 2}}},
        {{{"CHAMMODE", HVal::Int{1}},
          {"CHAMFERC", HVal::Str{" 3 "}},
          {"CHAMFERD", HVal::Real{0.5}}},
         {LA{3, 0.5}}},
        {{{"CHAMMODE", HVal::Int{2}}, {"CHAMFERA", HVal::Str{"x"}}}, {D{0, 0}}},
        {{{"CHAMMODE", HVal::Str{"1"}}, {"CHAMFERC", HVal::Point{{1, 2, 3}}}}, {LA{0, 0}}},
    };
    for (const Case& c : cases) {
        Sheet t;
        for (const auto& [name, value] : c.vars) t.set(name, value);
        auto cut = chamfer_cut(t.s);
        ASSERT_TRUE(cut);
        EXPECT_EQ(*cut, c.expected);
    }
    EXPECT_EQ(chamfer_cut(Session::empty()).error().text(), "no active document");
}

TEST(TrimModeTest, OnUnlessTheVariableReadsAsZero) {
    const std::pair<std::optional<HVal>, bool> cases[] = {
        {std::nullopt, true},        {HVal{HVal::Int{0}}, false},   {HVal{HVal::Int{1}}, true},
        {HVal{HVal::Int{5}}, true},  {HVal{HVal::Str{"0"}}, false}, {HVal{HVal::Str{"no"}}, true},
        {HVal{HVal::Real{0}}, false}};
    for (const auto& [value, expected] : cases) {
        Sheet t;
        t.setup().header.remove("TRIMMODE");
        if (value) t.set("TRIMMODE", *value);
        EXPECT_EQ(trim_mode(t.s), expected);
    }
    EXPECT_TRUE(trim_mode(Session::empty()));
}

} // namespace
