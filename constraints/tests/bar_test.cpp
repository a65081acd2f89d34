/*
 * Checks the records that glyphs() builds from a drawing's constraints and the JSON that to_json()
 * makes of them. Each test draws objects in a BarSketch, appends constraints to the drawing's list
 * and compares anchors, handles, values and the satisfied flag with figures worked out by hand.
 * With a residual list as second argument, the satisfied flag comes from that list, matched by
 * constraint id. Without it, the flag comes from the geometry as it stands, which one test reads
 * before and after a solve.
 */
#include "zendral_constraints/bar.hpp"

#include "zendral_constraints/driver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sketch_drawing.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_constraints {
namespace bar_test {

namespace zm = zendral_model;
using zendral_geom::Vec2;
using zm::ConstraintKind;
using zm::ConstraintType;
using zm::Handle;
using zm::SubKind;

struct BarSketch : zendral_constraints::test::SketchDrawing {
    Handle circle(Vec2 c, double r) { return add({zm::Circle{{c.x, c.y, 0}, r}}); }
    // Appends straight to the drawing's list, with no solving and no check of the references or
    // the expression. The tests rely on this to choose their own ids and to keep constraints with
    // a deleted object, an unknown parameter or geometry that doesn't hold.
    void constrain(std::uint32_t id, ConstraintKind kind, std::vector<zm::GeomRef> refs,
                   std::string name = "", std::string expr = "") {
        d.constraints.push_back({id, kind, std::move(refs), std::move(name), std::move(expr)});
    }
    // Every constraint of the drawing with a zero residual.
    std::vector<ConstraintResidual> all_hold() const {
        // Lets tests about anchors, names and values pass a complete residual list without running
        // the solver; the geometry need not meet the constraints.
        std::vector<ConstraintResidual> r;
        for (const auto& c : d.constraints) r.push_back({c.id, 0.0});
        return r;
    }
};

zm::GeomRef ref(Handle h, SubKind kind = SubKind::whole, std::uint32_t index = 0) {
    return {h, {kind, index}};
}

// A failed ASSERT here returns from this helper only, so the calling test goes on. The size is
// asserted first because the loop indexes both lists by the same i.
void expect_anchors(const Glyph& g, const std::vector<Vec2>& want) {
    ASSERT_EQ(g.anchors.size(), want.size()) << g.kind;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(g.anchors[i].x, want[i].x, 1e-12) << g.kind << " anchor " << i;
        EXPECT_NEAR(g.anchors[i].y, want[i].y, 1e-12) << g.kind << " anchor " << i;
    }
}

TEST(Glyphs, EmptyDrawingGivesAnEmptyArray) {
    const zm::Drawing d = zm::Drawing::new_metric();
    const auto g = glyphs(d, {});
    EXPECT_TRUE(g.empty());
    // A default nlohmann value would dump as "null"; an empty list has to come out as an array.
    EXPECT_EQ(to_json(g).dump(), "[]");
}

TEST(Glyphs, CoincidentEndsAnchorAtTheEndPointsAndWriteEveryKey) {
    BarSketch s;
    const Handle a = s.line({0, 0}, {4, 0});
    const Handle b = s.line({4, 0}, {4, 3});
    s.constrain(7, {ConstraintType::coincident}, {ref(a, SubKind::end), ref(b, SubKind::start)});
    const auto g = glyphs(s.d, s.all_hold());
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].handles, (std::vector<std::string>{a.hex(), b.hex()}));
    // The two ends share one place, yet each reference keeps an anchor of its own.
    expect_anchors(g[0], {{4, 0}, {4, 0}});
    // Keys in alphabetical order, handles as hexadecimal text.
    EXPECT_EQ(to_json(g).dump(),
              R"([{"anchors":[{"x":4.0,"y":0.0},{"x":4.0,"y":0.0}],"dimensional":false,"expr":"",)"
              R"("handles":[")" + a.hex() + R"(",")" + b.hex() +
                  R"("],"id":7,"kind":"Coincident","name":"","satisfied":true,"value":null}])");
}

TEST(Glyphs, AnchorsFollowTheShapeOfEachReference) {
    BarSketch s;
    const Handle l1 = s.line({0, 0}, {4, 2});
    const Handle l2 = s.line({0, 5}, {4, 7});
    const Handle c1 = s.circle({1, 1}, 2);
    const Handle c2 = s.circle({-3, 4}, 0.5);
    const Handle arc = s.add({zm::Arc{{10, 0, 0}, 3, 0, 1}});
    // Centre (1, 1), major axis (2, 0) and ratio 0.5 give a minor half-axis of 1, so the anchor
    // expected below is (1, 1 + 1) = (1, 2).
    const Handle ell = s.add({zm::Boxed<zm::Ellipse>(
        zm::Ellipse{{1, 1, 0}, {2, 0, 0}, 0.5, 0, 2 * zendral_geom::kPi})});
    const Handle spl = s.add({zm::Boxed<zendral_geom::Spline>(zendral_geom::Spline::fit_with(
        {{0, 0}, {1, 2}, {2, 3}, {3, 2}, {4, 0}}, false, {}))});
    zm::LwPolyline pl;
    for (Vec2 p : {Vec2{0, 0}, Vec2{2, 0}, Vec2{2, 2}}) pl.vertices.push_back({p});
    const Handle poly = s.add({pl});
    s.constrain(1, {ConstraintType::parallel}, {ref(l1), ref(l2)});
    s.constrain(2, {ConstraintType::equal}, {ref(c1), ref(c2)});
    s.constrain(3, {ConstraintType::fix}, {ref(ell)});
    s.constrain(4, {ConstraintType::fix}, {ref(spl)});
    // The arc's centre is a point; the arc as a whole is a circle.
    s.constrain(5, {ConstraintType::concentric}, {ref(arc, SubKind::center), ref(arc)});
    // A vertex is a point, a segment a line.
    s.constrain(6, {ConstraintType::perpendicular},
                {ref(poly, SubKind::vertex, 2), ref(poly, SubKind::segment, 0)});
    const auto g = glyphs(s.d, s.all_hold());
    ASSERT_EQ(g.size(), 6u);
    // A whole line anchors at its midpoint: (0, 0) to (4, 2) gives (2, 1).
    expect_anchors(g[0], {{2, 1}, {2, 6}});
    // A whole circle anchors at its top, centre y plus radius: 1 + 2 = 3 and 4 + 0.5 = 4.5.
    expect_anchors(g[1], {{1, 3}, {-3, 4.5}});
    expect_anchors(g[2], {{1, 2}}); // the end of the minor axis
    expect_anchors(g[3], {{2, 3}}); // the middle fit point
    // The second anchor is the top of the full circle, 0 + 3, although the arc sweeps only from 0
    // to 1 radian and doesn't reach that point.
    expect_anchors(g[4], {{10, 0}, {10, 3}});
    // Indices count from zero: vertex 2 is the third corner, and segment 0 runs from (0, 0) to (2,
    // 0) with its midpoint at (1, 0).
    expect_anchors(g[5], {{2, 2}, {1, 0}});
}

TEST(Glyphs, ReferencesWithoutPlaceKeepTheirHandleButNoAnchor) {
    BarSketch s;
    const Handle l = s.line({0, 0}, {2, 0});
    const Handle gone{0x4D2};
    // A line has no vertices, a deleted object no geometry; the shared
    // handle is listed once per reference.
    s.constrain(1, {ConstraintType::coincident},
                {ref(l, SubKind::vertex, 3), ref(gone, SubKind::start), ref(l, SubKind::start)});
    const auto g = glyphs(s.d, s.all_hold());
    ASSERT_EQ(g.size(), 1u);
    // Three handles stand beside a single anchor here, so an anchor's index can't be used to find
    // its handle.
    EXPECT_EQ(g[0].handles, (std::vector<std::string>{l.hex(), "4D2", l.hex()}));
    expect_anchors(g[0], {{0, 0}});
}

TEST(Glyphs, DimensionalValuesAndNames) {
    BarSketch s;
    const Handle c = s.circle({0, 0}, 5);
    const Handle l = s.line({0, 0}, {3, 4});
    s.d.parametric.parameters = {{"w", "2.5", ""}};
    // With w = 2.5 the value is 5. The constraint's name then serves as a parameter itself: "rad1
    // - 1" in the next constraint gives 4.
    s.constrain(1, {ConstraintType::radius}, {ref(c)}, "rad1", "w * 2");
    s.constrain(2, {ConstraintType::distance, zm::DistAxis::vertical},
                {ref(l, SubKind::start), ref(l, SubKind::end)}, "d1", "rad1 - 1");
    // An expression that can't be evaluated costs the record its value only; the record stays in
    // the list, still marked dimensional.
    s.constrain(3, {ConstraintType::diameter}, {ref(c)}, "dia1", "missing + 1");
    s.constrain(4, {ConstraintType::angular}, {ref(l), ref(l)}, "a1", "1 / 0");
    s.constrain(5, {ConstraintType::horizontal}, {ref(l)});
    const auto g = glyphs(s.d, s.all_hold());
    ASSERT_EQ(g.size(), 5u);
    EXPECT_EQ(g[0].kind, "Radius");
    EXPECT_TRUE(g[0].dimensional);
    EXPECT_EQ(g[0].name, "rad1");
    EXPECT_EQ(g[0].expr, "w * 2");
    EXPECT_EQ(g[0].value, 5.0);
    EXPECT_EQ(g[1].kind, "VerticalDistance");
    EXPECT_EQ(g[1].value, 4.0);
    EXPECT_EQ(g[2].value, std::nullopt); // an unknown parameter
    EXPECT_EQ(g[3].value, std::nullopt); // division by zero
    EXPECT_TRUE(g[3].dimensional);
    EXPECT_FALSE(g[4].dimensional);
    EXPECT_EQ(g[4].value, std::nullopt);
    EXPECT_TRUE(to_json(g[2])["value"].is_null());
    EXPECT_EQ(to_json(g[1])["value"], 4.0);
}

TEST(Glyphs, SatisfiedOnlyWithinTheToleranceOfTheGeometrysSize) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double extent; // the largest coordinate of the sketch
        std::optional<double> residual;
        bool listed; // whether the residual list names the constraint
        bool satisfied;
    };
    // The limit these cases pin down is 1e-8 times the largest coordinate magnitude, with that
    // magnitude taken as at least 1. For -2e6 it is 2e-2, so 1.9e-2 still holds.
    const Case cases[] = {
        {1, 0.0, true, true},
        {1, 1e-8, true, true},
        {1, 2e-8, true, false},
        {0.001, 1e-8, true, true}, // small geometry still gets 1e-8
        {1e6, 1e-2, true, true},   // 1e-8 of a million
        {1e6, 1.1e-2, true, false},
        {-2e6, 1.9e-2, true, true}, // the largest magnitude counts, whatever its sign
        {1, std::nullopt, true, false}, // could not be evaluated
        {1, 0.0, false, false},         // not reported at all
        {1, nan, true, false},
        {1, inf, true, false},
    };
    for (const Case& c : cases) {
        BarSketch s;
        // The far end's x is the only coordinate that isn't zero, so it alone sets the size the
        // tolerance is scaled by.
        const Handle l = s.line({0, 0}, {c.extent, 0});
        s.constrain(9, {ConstraintType::horizontal}, {ref(l)});
        // No constraint has id 3. Were residuals matched by position, this zero would satisfy
        // constraint 9 even in the case where it isn't listed.
        std::vector<ConstraintResidual> residuals{{3, 0.0}};
        if (c.listed) residuals.push_back({9, c.residual});
        const auto g = glyphs(s.d, residuals);
        ASSERT_EQ(g.size(), 1u);
        // A missing residual prints as -1 in the failure text.
        EXPECT_EQ(g[0].satisfied, c.satisfied)
            << "extent " << c.extent << " residual " << c.residual.value_or(-1) << " listed "
            << c.listed;
        EXPECT_EQ(to_json(g[0])["satisfied"], c.satisfied);
    }
}

TEST(Glyphs, CurrentGeometryDecidesWhatHoldsUntilItIsSolved) {
    BarSketch s;
    const Handle slanted = s.line({0, 0}, {4, 1});
    const Handle level = s.line({0, 5}, {4, 5});
    const Handle c = s.circle({9, 9}, 2);
    s.constrain(1, {ConstraintType::horizontal}, {ref(slanted)});
    s.constrain(2, {ConstraintType::horizontal}, {ref(level)});
    s.constrain(3, {ConstraintType::radius}, {ref(c)}, "r1", "3");
    s.constrain(4, {ConstraintType::radius}, {ref(c)}, "r2", "nothing * 2");
    auto satisfied = [](const std::vector<Glyph>& g) {
        std::vector<bool> out;
        for (const auto& one : g) out.push_back(one.satisfied);
        return out;
    };
    const auto before = glyphs(s.d);
    // The first line rises by 1, the second is level, the circle has radius 2 where 3 is asked,
    // and the last expression has no value. That last failure doesn't spoil the result of the
    // others.
    EXPECT_EQ(satisfied(before), (std::vector<bool>{false, true, false, false}));
    // The value is what the expression asks for, not the circle's present radius of 2.
    EXPECT_EQ(before[2].value, 3.0);
    // Building the records moves nothing.
    EXPECT_EQ((*s.d.entity(slanted))->kind.get<zm::Line>()->b.y, 1.0);

    // The radius without a value stops a solve, so it goes first.
    s.d.constraints.pop_back();
    ASSERT_TRUE(solve(s.d, {}).ok());
    const auto after = glyphs(s.d);
    EXPECT_EQ(satisfied(after), (std::vector<bool>{true, true, true}));
    // The solved radius moves the anchor, to the solver's tolerance.
    ASSERT_EQ(after[2].anchors.size(), 1u);
    // The top of the circle goes from 9 + 2 = 11 to 9 + 3 = 12. The margin is wider than in
    // expect_anchors because this radius comes from an iterative solve.
    EXPECT_NEAR(after[2].anchors[0].y, 12, 1e-8);
}

TEST(Glyphs, OnlyTheFirstFiveThousandConstraintsGetRecords) {
    BarSketch s;
    const Handle l = s.line({0, 0}, {1, 1});
    // Two constraints more than the limit, with ids counting from 1, so the last id shows which
    // end of the list was cut: it equals MAX_GLYPHS only if the front was kept.
    for (std::uint32_t id = 1; id <= MAX_GLYPHS + 2; ++id)
        s.constrain(id, {ConstraintType::fix}, {ref(l, SubKind::start)});
    const auto g = glyphs(s.d, s.all_hold());
    ASSERT_EQ(g.size(), MAX_GLYPHS);
    EXPECT_EQ(g.back().id, MAX_GLYPHS);
    expect_anchors(g.back(), {{0, 0}});
}

} // namespace bar_test
} // namespace zendral_constraints
