// FILLET of arcs, circles, ellipses and splines, with each other and with
// lines: where the tangent points fall, how each object is cut back or
// lengthened, which way the arc turns, and what is refused.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_geom/vec.hpp"
#include "../../entity_kinds.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_geom::Spline;

using zendral_geom::kPi;
constexpr const char* kKinds = "Fillet works on lines, arcs, circles, elliptical arcs and splines "
                               "(and polylines with the Polyline option).";
// Directions of (4, 3) and (-4, 3).
const double kRight = std::atan2(3.0, 4.0);
const double kLeft = kPi - kRight;

using zendral_engine::test::circle;
using zendral_engine::test::arc;
// The ellipse of centre (0, 0) and semi-axes 6 (along x) and 3.
EntityKind ellipse(double start, double end) {
    return EntityKind{zendral_model::Ellipse{{0, 0, 0}, {6, 0, 0}, 0.5, start, end}};
}
EntityKind straight_spline(Vec2 a, Vec2 b) {
    return EntityKind{Spline::from_line(3, a, b)};
}

json fillet_args(Handle h1, Vec2 p1, Handle h2, Vec2 p2, double radius) {
    return {{"h1", h1.hex()}, {"p1", {p1.x, p1.y}}, {"h2", h2.hex()},
            {"p2", {p2.x, p2.y}}, {"radius", radius}};
}

// FILLET run from JSON; the handle of the new arc, or none.
std::optional<Handle> fillet_handle(Sheet& t, const json& args) {
    auto r = t.s.execute("fillet", args);
    EXPECT_TRUE(r.ok()) << error_text(r);
    if (!r.ok() || r->get().at("arc").is_null()) return std::nullopt;
    return Handle::parse_hex(r->get()["arc"].get<std::string>());
}
// The same, the new arc itself (null when there is none).
const zendral_model::Arc* fillet(Sheet& t, const json& args) {
    const auto h = fillet_handle(t, args);
    return h ? t.kind<zendral_model::Arc>(*h) : nullptr;
}

Vec2 arc_start(const zendral_model::Arc& a) {
    return Vec2::polar(a.center.xy(), a.radius, a.start);
}
Vec2 arc_end(const zendral_model::Arc& a) {
    return Vec2::polar(a.center.xy(), a.radius, a.end);
}

// The direction in which the arc leaves `p`, one of its end points, into
// its own sweep.
Vec2 leaving(const zendral_model::Arc& a, Vec2 p) {
    const Vec2 ccw = (p - a.center.xy()).unit().perp();
    return p.dist(arc_start(a)) < p.dist(arc_end(a)) ? ccw : -ccw;
}

::testing::AssertionResult same_arc(const zendral_model::Arc* a, Vec2 center, double radius,
                                    double start, double end) {
    if (!a) return ::testing::AssertionFailure() << "not an arc";
    if (!near(a->center.xy(), center) || std::abs(a->radius - radius) > 1e-9 ||
        std::abs(a->start - start) > 1e-9 || std::abs(a->end - end) > 1e-9)
        return ::testing::AssertionFailure()
               << "centre (" << a->center.x << ", " << a->center.y << "), radius " << a->radius
               << ", from " << a->start << " to " << a->end;
    return ::testing::AssertionSuccess();
}

TEST(FilletCurves, LineAndCircle) {
    // The line y = 0 and the circle of radius 3 about (10, 5): the fillet of
    // radius 2 left of the circle has its centre at (6, 2).
    Sheet t;
    const Handle line =
        t.add(line_kind({0, 0}, {10, 0}), Space::model(), "Edges", zendral_model::Color::Index{3});
    const Handle round = t.add(circle({10, 5}, 3));
    const auto h = fillet_handle(t, fillet_args(line, {2, 0}, round, {7, 5}, 2));
    ASSERT_TRUE(h);
    const auto* a = t.kind<zendral_model::Arc>(*h);

    EXPECT_TRUE(near(t.ends(line).first, {0, 0}));
    EXPECT_TRUE(near(t.ends(line).second, {6, 0}));
    EXPECT_EQ(*t.kind<zendral_model::Circle>(round), (zendral_model::Circle{{10, 5, 0}, 3}));
    // From straight below the centre round to the touch point (7.6, 3.2).
    ASSERT_TRUE(same_arc(a, {6, 2}, 2, 3 * kPi / 2, std::atan2(1.2, 1.6)));
    EXPECT_TRUE(near(arc_end(*a), {7.6, 3.2}));
    // It carries on from the line without a kink.
    EXPECT_TRUE(near(leaving(*a, {6, 0}), {1, 0}));
    EXPECT_EQ(t.get(*h)->common.layer, "Edges");
    EXPECT_TRUE(t.get(*h)->common.color == zendral_model::Color(zendral_model::Color::Index{3}));
}

TEST(FilletCurves, ObjectsThatStayWhole) {
    // Two circles of radius 3 about (0, 0) and (8, 0), picked near their tops.
    {
        Sheet t;
        const Handle c1 = t.add(circle({0, 0}, 3));
        const Handle c2 = t.add(circle({8, 0}, 3));
        const auto* a = fillet(t, fillet_args(c1, {0, 3}, c2, {8, 3}, 2));
        // Neither object is cut: the arc takes the shorter way between them.
        EXPECT_TRUE(same_arc(a, {4, 3}, 2, kPi + kRight, 2 * kPi - kRight));
        EXPECT_EQ(t.count(), 3u);
    }
    // Radius 0: the circles already meet; nothing changes at all.
    Sheet t;
    const Handle c1 = t.add(circle({0, 0}, 5));
    const Handle c2 = t.add(circle({8, 0}, 5));
    const auto before = t.s.docs[t.s.current].drawing;
    EXPECT_EQ(fillet(t, fillet_args(c1, {0, 5}, c2, {8, 5}, 0)), nullptr);
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

TEST(FilletCurves, ArcsAreCutOrLengthenedAtTheEndNearerTheTangentPoint) {
    // Arcs of radius 5 about (0, 0) and (8, 0) whose circles meet at (4, 3).
    const Vec2 p1 = Vec2::polar({0, 0}, 5, 1.5);
    const Vec2 p2 = Vec2::polar({8, 0}, 5, 1.0);
    {
        // Neither reaches (4, 3): the first grows at its start, the second at
        // its end.
        Sheet t;
        const Handle a1 = t.add(arc({0, 0}, 5, 1.2, 2.5));
        const Handle a2 = t.add(arc({8, 0}, 5, 0.5, 2.0));
        EXPECT_EQ(fillet(t, fillet_args(a1, p1, a2, p2, 0)), nullptr);
        EXPECT_TRUE(same_arc(t.kind<zendral_model::Arc>(a1), {0, 0}, 5, kRight, 2.5));
        EXPECT_TRUE(same_arc(t.kind<zendral_model::Arc>(a2), {8, 0}, 5, 0.5, kLeft));
    }
    {
        // With a radius the same ends move, to the fillet's touch points.
        Sheet t;
        const Handle a1 = t.add(arc({0, 0}, 5, 1.2, 2.5));
        const Handle a2 = t.add(arc({8, 0}, 5, 0.5, 2.0));
        const auto* a = fillet(t, fillet_args(a1, p1, a2, p2, 1));
        ASSERT_NE(a, nullptr);
        const auto& first = *t.kind<zendral_model::Arc>(a1);
        const auto& second = *t.kind<zendral_model::Arc>(a2);
        EXPECT_EQ(first.end, 2.5);
        EXPECT_EQ(second.start, 0.5);
        const Vec2 t1 = arc_start(first);
        const Vec2 t2 = arc_end(second);
        EXPECT_TRUE((near(arc_start(*a), t1, 1e-7) && near(arc_end(*a), t2, 1e-7)) ||
                    (near(arc_start(*a), t2, 1e-7) && near(arc_end(*a), t1, 1e-7)));
        EXPECT_NEAR(a->center.xy().dist({0, 0}), 6.0, 1e-7);
        EXPECT_NEAR(a->center.xy().dist({8, 0}), 6.0, 1e-7);
    }
    // An arc picked between the tangent point and its end keeps that part;
    // a radius of -1 on arcs and lines is the sharp corner.
    for (double radius : {0.0, -1.0}) {
        Sheet t;
        const Handle line = t.line({-10, 3}, {10, 3});
        const Handle half = t.add(arc({0, 0}, 5, 0, kPi));
        EXPECT_EQ(fillet(t, fillet_args(line, {6, 3}, half, Vec2::polar({0, 0}, 5, 1.2), radius)),
                  nullptr);
        EXPECT_TRUE(same_arc(t.kind<zendral_model::Arc>(half), {0, 0}, 5, kRight, kPi));
        EXPECT_TRUE(near(t.ends(line).first, {4, 3}));
        EXPECT_TRUE(near(t.ends(line).second, {10, 3}));
    }
}

TEST(FilletCurves, LineAndEllipse) {
    // The line x = 3 meets the ellipse at parameters ±π/3, (3, ±2.598...).
    const Vec2 top{3, 3 * std::sin(kPi / 3)};
    struct Case {
        const char* name;
        EntityKind object;
        std::optional<std::pair<double, double>> kept; // none: unchanged
    };
    const Case cases[] = {
        {"full ellipse", ellipse(0, 2 * kPi), std::nullopt},
        {"elliptical arc", ellipse(0, kPi), std::pair{kPi / 3, kPi}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet t;
        const Handle line = t.line({3, -10}, {3, 10});
        const Handle e = t.add(c.object);
        EXPECT_EQ(fillet(t, fillet_args(line, {3, 5}, e, {0, 3}, 0)), nullptr);
        EXPECT_TRUE(near(t.ends(line).first, top));
        EXPECT_TRUE(near(t.ends(line).second, {3, 10}));
        const auto& now = *t.kind<zendral_model::Ellipse>(e);
        if (!c.kept) {
            EXPECT_EQ(EntityKind{now}, c.object);
            continue;
        }
        EXPECT_NEAR(now.start, c.kept->first, 1e-9);
        EXPECT_NEAR(now.end, c.kept->second, 1e-9);
    }

    // With a radius the arc runs on from the line's new end and touches the
    // whole ellipse, which stays as it was.
    Sheet t;
    const Handle line = t.line({3, -10}, {3, 10});
    const Handle e = t.add(ellipse(0, 2 * kPi));
    const auto* a = fillet(t, fillet_args(line, {3, 5}, e, {0, 3}, 1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(*t.kind<zendral_model::Ellipse>(e), (zendral_model::Ellipse{{0, 0, 0}, {6, 0, 0}, 0.5, 0, 2 * kPi}));
    // One end of the arc is the line's new end, which it leaves going on
    // down the line; the other lies on the ellipse.
    const Vec2 end = t.ends(line).first;
    EXPECT_NEAR(std::abs(a->center.x - 3), 1.0, 1e-9);
    EXPECT_TRUE(near(leaving(*a, end), {0, -1}, 1e-7));
    const bool starts_there = end.dist(arc_start(*a)) < end.dist(arc_end(*a));
    EXPECT_TRUE(near(starts_there ? arc_start(*a) : arc_end(*a), end, 1e-7));
    const Vec2 other = starts_there ? arc_end(*a) : arc_start(*a);
    EXPECT_NEAR(std::pow(other.x / 6, 2) + std::pow(other.y / 3, 2), 1.0, 1e-7);
}

TEST(FilletCurves, SplineIsCutAtItsTangentPointAndNeverLengthened) {
    {
        Sheet t;
        const Handle s = t.add(straight_spline({0, 0}, {10, 0}));
        const Handle line = t.line({4, -5}, {4, 5});
        EXPECT_EQ(fillet(t, fillet_args(s, {8, 0}, line, {4, 3}, 0)), nullptr);
        const Spline& piece = *t.kind<Spline>(s);
        EXPECT_TRUE(near(piece.eval(piece.lo()), {4, 0}));
        EXPECT_TRUE(near(piece.eval(piece.hi()), {10, 0}));
        EXPECT_TRUE(near(t.ends(line).first, {4, 0}));
        EXPECT_TRUE(near(t.ends(line).second, {4, 5}));
    }
    {
        // Radius 1, picked left of the line and above the spline.
        Sheet t;
        const Handle s = t.add(straight_spline({0, 0}, {10, 0}));
        const Handle line = t.line({4, -5}, {4, 5});
        const auto* a = fillet(t, fillet_args(s, {1, 0}, line, {4, 4}, 1));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(near(a->center.xy(), {3, 1}, 1e-7));
        const Spline& piece = *t.kind<Spline>(s);
        EXPECT_TRUE(near(piece.eval(piece.lo()), {0, 0}));
        EXPECT_TRUE(near(piece.eval(piece.hi()), {3, 0}, 1e-7));
        EXPECT_TRUE(near(t.ends(line).first, {4, 1}, 1e-7));
        EXPECT_TRUE(near(t.ends(line).second, {4, 5}));
        EXPECT_TRUE(near(leaving(*a, {3, 0}), {1, 0}, 1e-6));
    }
    // A line that the spline would only reach if it were lengthened.
    Sheet t;
    const Handle s = t.add(straight_spline({0, 0}, {10, 0}));
    const Handle line = t.line({12, -5}, {12, 5});
    const auto before = t.s.docs[t.s.current].drawing;
    auto r = t.s.execute("fillet", fillet_args(s, {8, 0}, line, {12, 3}, 0));
    EXPECT_EQ(error_text(r), "The objects do not intersect.");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

TEST(FilletCurves, RefusalsLeaveTheDrawingAsItWas) {
    enum Obj { Line, FarLine, Arc, LockedArc, Ellipse, Spl, BadSpline, Circle, FarCircle,
               Poly3d, Text, Missing };
    struct Case {
        const char* name;
        Obj first, second;
        double radius;
        const char* error;
    };
    const Case cases[] = {
        {"the same spline twice", Spl, Spl, 1, "Cannot fillet an object to itself."},
        {"the same arc twice", Arc, Arc, 1, "Cannot fillet an object to itself."},
        {"negative radius with an ellipse", Ellipse, Line, -1,
         "The fillet radius must be zero or more."},
        {"3D polyline with an ellipse", Poly3d, Ellipse, 1, kKinds},
        {"text with an arc", Text, Arc, 1, kKinds},
        {"malformed spline", BadSpline, Line, 1, kKinds},
        {"no circle of that radius", Ellipse, FarLine, 0.5,
         "No fillet of that radius fits these objects."},
        {"ellipse that meets nothing", Ellipse, FarLine, 0, "The objects do not intersect."},
        {"circles too far apart", Circle, FarCircle, 1, "Radius is too large."},
        {"circles that do not meet", Circle, FarCircle, 0, "The objects do not intersect."},
        {"locked arc", Ellipse, LockedArc, 1, "The object is on a locked layer."},
        {"missing object", Ellipse, Missing, 1, "no such object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet t;
        t.lock("Locked");
        Spline bad = Spline::from_line(3, {0, 0}, {10, 0});
        bad.knots.pop_back();
        zendral_model::Text text;
        text.value = "A";
        const Handle handles[] = {
            t.line({0, 0}, {10, 0}),
            t.line({0, 100}, {10, 100}),
            t.add(arc({0, 0}, 5, 0, kPi)),
            t.add(arc({0, 0}, 5, 0, kPi), Space::model(), "Locked"),
            t.add(ellipse(0, 2 * kPi)),
            t.add(straight_spline({0, 0}, {10, 0})),
            t.add(EntityKind{bad}),
            t.add(circle({0, 0}, 1)),
            t.add(circle({10, 0}, 1)),
            t.add(EntityKind{zendral_model::Polyline3d{{{0, 0, 0}, {0, 10, 0}}, false}}),
            t.add(EntityKind{zendral_model::Boxed<zendral_model::Text>(text)}),
            Handle{0xFFFF},
        };
        const auto before = t.s.docs[t.s.current].drawing;
        auto r = t.s.execute(
            "fillet", fillet_args(handles[c.first], {5, 1}, handles[c.second], {1, 5}, c.radius));
        EXPECT_EQ(error_text(r), c.error);
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
}

TEST(FilletCurves, WithoutTrimmingOnlyTheArcIsAdded) {
    {
        // The line runs towards the corner and sits at z = 4; the arc would be
        // lengthened round to the touch point. Neither changes.
        Sheet t;
        const Handle line = t.add(EntityKind{zendral_model::Line{{10, 0, 4}, {0, 0, 4}}});
        const Handle round = t.add(arc({10, 5}, 3, 0, kPi));
        const EntityKind line_before = t.get(line)->kind;
        const EntityKind round_before = t.get(round)->kind;
        json args = fillet_args(line, {2, 0}, round, {7, 5}, 2);
        args["trim"] = false;
        EXPECT_TRUE(same_arc(fillet(t, args), {6, 2}, 2, 3 * kPi / 2, std::atan2(1.2, 1.6)));
        EXPECT_EQ(t.get(line)->kind, line_before);
        EXPECT_EQ(t.get(round)->kind, round_before);
    }
    // A sharp corner without trimming changes nothing at all.
    Sheet t;
    const Handle a1 = t.add(arc({0, 0}, 5, 1.2, 2.5));
    const Handle a2 = t.add(arc({8, 0}, 5, 0.5, 2.0));
    const auto before = t.s.docs[t.s.current].drawing;
    json args = fillet_args(a1, Vec2::polar({0, 0}, 5, 1.5), a2, Vec2::polar({8, 0}, 5, 1.0), 0);
    args["trim"] = false;
    EXPECT_EQ(fillet(t, args), nullptr);
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

TEST(FilletCurves, TheArcGoesToTheSpaceOfTheFirstObject) {
    Sheet t;
    const Space paper = Space::paper("Layout1");
    const Handle e = t.add(ellipse(0, kPi), paper);
    const Handle line = t.line({3, -10}, {3, 10}, paper);
    ASSERT_TRUE(t.s.space().is_model());
    auto r = t.s.execute("fillet", fillet_args(e, {0, 3}, line, {3, 5}, 1));
    ASSERT_TRUE(r.ok()) << error_text(r);
    const auto h = Handle::parse_hex(r->get()["arc"].get<std::string>());
    ASSERT_TRUE(h);
    EXPECT_EQ(t.drawing().space_of(*h), paper);
    EXPECT_EQ(t.count(Space::model()), 0u);
    EXPECT_EQ(t.count(paper), 3u);
}

TEST(FilletCurves, TypedFilletOfAnEllipticalArcAndALine) {
    Sheet t;
    const Handle e = t.add(ellipse(0, kPi));
    const Handle line = t.line({3, -10}, {3, 10});
    for (const char* input : {"fillet", "r", "0", "0,3", "3,5"})
        ASSERT_TRUE(t.h.type(input).ok()) << input;
    EXPECT_EQ(t.h.prompt(), "Command:");
    const auto& now = *t.kind<zendral_model::Ellipse>(e);
    EXPECT_NEAR(now.start, kPi / 3, 1e-9);
    EXPECT_NEAR(now.end, kPi, 1e-9);
    EXPECT_TRUE(near(t.ends(line).first, {3, 3 * std::sin(kPi / 3)}));
    EXPECT_EQ(*t.s.undo(), std::optional<std::string>("Fillet"));
    EXPECT_EQ(t.kind<zendral_model::Ellipse>(e)->start, 0.0);
}

} // namespace
