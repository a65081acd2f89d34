// LENGTHEN's kernel and JSON runner: the new geometry of each kind for each
// mode, the end that moves, the refusals of each kind, the measurement, the
// runner's arguments and errors, and refusals that leave the drawing as it was.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/objectedit/lengthen.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_model/entity_json.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_engine::cmd::objectedit::lengthen_kind;
using zendral_engine::cmd::objectedit::LengthenMode;
using zendral_engine::cmd::objectedit::measure_len;
using zendral_geom::PolyVertex;
using zendral_geom::Spline;
using zendral_model::Arc;
using zendral_model::Ellipse;
using zendral_model::Line;
using zendral_model::LwPolyline;
using zendral_model::Vec3;
namespace len = zendral_engine::cmd::objectedit::lengthen;

constexpr double kLenPi = 3.141592653589793;
constexpr double kLenHalfPi = kLenPi / 2;

// The ends are full 3D points so that cases can give a height and see what becomes of it.
EntityKind lengthen_line(Vec3 a, Vec3 b) {
    return EntityKind{Line{a, b}};
}
// Angles are in radians and run counterclockwise from start to end, so an end smaller than the
// start means an arc across angle 0. The radius is passed on as given, including a negative one.
EntityKind lengthen_arc(double r, double start, double end, Vec3 c = {0, 0, 0}) {
    return EntityKind{Arc{c, r, start, end}};
}
// The major axis is a vector from the centre, and the ratio scales the minor axis from it. Start
// and end are parameters of the ellipse and not angles seen from the centre, which differ when the
// ratio is not 1.
EntityKind lengthen_ellipse(Vec2 major, double ratio, double start, double end,
                            Vec3 c = {0, 0, 0}) {
    return EntityKind{Ellipse{c, {major.x, major.y, 0}, ratio, start, end}};
}
EntityKind lengthen_pline(std::vector<PolyVertex> vertices, bool closed = false) {
    LwPolyline pl;
    pl.vertices = std::move(vertices);
    pl.closed = closed;
    return EntityKind{std::move(pl)};
}
// A bulge belongs to the segment that starts at its vertex and is the tangent of a quarter of the
// arc's angle. A bulge of 1 is therefore a half circle, since 4·atan(1) = π.
PolyVertex lengthen_vx(Vec2 p, double bulge = 0, double sw = 0, double ew = 0) {
    return {p, bulge, sw, ew};
}
EntityKind lengthen_spline(const Spline& s) {
    return EntityKind{zendral_model::Boxed<Spline>(s)};
}

// Equal kinds, numbers within 1e-9 (ellipses too); splines compared by their
// end points.
::testing::AssertionResult lengthen_same(const EntityKind& got, const EntityKind& want) {
    // The tolerance is absolute, and a NaN on either side fails because the comparison is then
    // false.
    const auto num = [](double a, double b) { return std::abs(a - b) <= 1e-9; };
    const auto pt = [&](Vec3 a, Vec3 b) { return num(a.x, b.x) && num(a.y, b.y) && num(a.z, b.z); };
    // The kinds are compared first, so the branches below can take the same type out of both
    // without a null check.
    bool ok = got.id() == want.id();
    // Different kinds need no further look: the empty branch leaves ok false and falls through to
    // the failure message.
    if (!ok) {
    } else if (const auto* we = want.get<Ellipse>()) {
        const auto* g = got.get<Ellipse>();
        ok = pt(g->center, we->center) && pt(g->major, we->major) && num(g->ratio, we->ratio) &&
             num(g->start, we->start) && num(g->end, we->end);
    } else if (const auto* ws = want.get<Spline>()) {
        const auto* g = got.get<Spline>();
        // One curve can be stored with different knots and control points, so comparing those
        // would reject equal splines. Validity is tested before eval, and the short circuit keeps
        // an invalid spline from being evaluated.
        ok = g->is_valid() && (g->eval(g->lo()) - ws->eval(ws->lo())).len() <= 1e-9 &&
             (g->eval(g->hi()) - ws->eval(ws->hi())).len() <= 1e-9;
    } else {
        return kinds_near(got, want);
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << zendral_model::to_json_value(got).dump() << "\nexpected "
           << zendral_model::to_json_value(want).dump();
}

// A row is either a success with a result or a refusal with an error text. The text is read just
// when the result is empty, so successful rows can leave it out.
struct LengthenCase {
    const char* name;
    EntityKind object;
    // Without a pick the object's end moves. With one, the end nearer to it does.
    std::optional<Vec2> pick;
    LengthenMode mode;
    std::optional<EntityKind> result; // none: the refusal below
    const char* error = "";
};

void lengthen_run_cases(const std::vector<LengthenCase>& cases) {
    // A failed ASSERT returns from this helper and skips the rows after it. The trace prints the
    // name of the row that failed.
    for (const LengthenCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = lengthen_kind(c.object, c.pick, c.mode);
        if (c.result) {
            ASSERT_TRUE(r.ok()) << r.error().text();
            EXPECT_TRUE(lengthen_same(*r, *c.result));
        } else {
            // If a refusal was expected but a shape came back, the shape is printed. The dump is
            // evaluated just in that case, so it does not touch an empty result.
            ASSERT_FALSE(r.ok()) << zendral_model::to_json_value(*r).dump();
            EXPECT_EQ(r.error().text(), c.error);
        }
    }
}

// Several kinds share these texts, and they are compared word for word. The typed command and the
// JSON runner give the same ones.
constexpr const char* kLenShort = "Lengthening would make the object zero length or negative.";
constexpr const char* kLenAngles = "Angle options apply to arcs.";
constexpr const char* kLenKind =
    "Select a line, arc, open polyline, elliptical arc or open spline.";

TEST(LengthenKernel, Lines) {
    // The line is 10 long on the x axis, so results can be read off as x values: a new length L
    // puts the end at L, or the start at 10 - L.
    const EntityKind ten = lengthen_line({0, 0, 0}, {10, 0, 0});
    // The pick (5,3) is equally far from both ends, and the tie goes to the end. The slanted line
    // has direction (3,4)/5, so a total of 7 ends at (4.2, 5.6), and its height is dropped to 0.
    // The ends (2,2,0) and (2,2,5) differ in z alone, which makes the length in the plane zero. An
    // infinite percentage is refused like a length that is too short.
    lengthen_run_cases({
        {"delta at the end end", ten, std::nullopt, len::Delta{5},
         lengthen_line({0, 0, 0}, {15, 0, 0})},
        {"delta at the picked start", ten, Vec2{1, 0}, len::Delta{5},
         lengthen_line({-5, 0, 0}, {10, 0, 0})},
        {"a tie moves the end end", ten, Vec2{5, 3}, len::Delta{5},
         lengthen_line({0, 0, 0}, {15, 0, 0})},
        {"negative delta shortens", ten, Vec2{9, 0}, len::Delta{-4},
         lengthen_line({0, 0, 0}, {6, 0, 0})},
        {"percent", ten, std::nullopt, len::Percent{50}, lengthen_line({0, 0, 0}, {5, 0, 0})},
        {"total along a slanted raised line: ends at z 0", lengthen_line({0, 0, 3}, {3, 4, 3}),
         std::nullopt, len::Total{7}, lengthen_line({0, 0, 0}, {4.2, 5.6, 0})},
        {"to: the projection of the point", ten, std::nullopt, len::To{{20, 3}},
         lengthen_line({0, 0, 0}, {20, 0, 0})},
        {"to inside the line shortens it", ten, Vec2{0.5, 0}, len::To{{7, -2}},
         lengthen_line({7, 0, 0}, {10, 0, 0})},
        {"to behind the fixed end", ten, std::nullopt, len::To{{-5, 1}}, std::nullopt, kLenShort},
        {"total 0", ten, std::nullopt, len::Total{0}, std::nullopt, kLenShort},
        {"delta -10", ten, std::nullopt, len::Delta{-10}, std::nullopt, kLenShort},
        {"infinite percent", ten, std::nullopt, len::Percent{INFINITY}, std::nullopt, kLenShort},
        {"delta angle", ten, std::nullopt, len::DeltaAngle{1}, std::nullopt, kLenAngles},
        {"total angle", ten, std::nullopt, len::TotalAngle{1}, std::nullopt, kLenAngles},
        {"zero-length line", lengthen_line({2, 2, 0}, {2, 2, 5}), std::nullopt, len::Delta{1},
         std::nullopt, "Zero-length line."},
    });
}

TEST(LengthenKernel, Arcs) {
    // With radius 1 a length equals its angle in radians, so length and angle modes can be checked
    // with the same numbers.
    const EntityKind quarter = lengthen_arc(1, 0, kLenHalfPi);
    // Arcs have one message for both limits: a sweep that shrinks to nothing and a sweep that
    // reaches 360 degrees.
    const char* limit = "The new arc would be zero length or a full circle.";
    // Moving the start back by 1 from angle 0 wraps to 2π - 1, so results stay within one turn. A
    // radius of -2 counts as 2: a total of 2π then gives a sweep of π, from π/2 to 3π/2. The arc
    // from 7π/4 to π/4 sweeps π/2 across angle 0, and 200 percent makes that π, ending at 3π/4.
    // The target (5,0) lies at the fixed start's angle, which leaves no sweep and is refused. A
    // NaN must be refused as well.
    lengthen_run_cases({
        {"delta angle 90°", quarter, std::nullopt, len::DeltaAngle{kLenHalfPi},
         lengthen_arc(1, 0, kLenPi)},
        {"delta 1 adds one radian", quarter, std::nullopt, len::Delta{1},
         lengthen_arc(1, 0, kLenHalfPi + 1)},
        {"a pick near the start moves it backwards", quarter, Vec2{1, -0.1}, len::Delta{1},
         lengthen_arc(1, 2 * kLenPi - 1, kLenHalfPi)},
        {"total length on radius 2, raised, negative radius",
         lengthen_arc(-2, kLenHalfPi, kLenPi, {1, 1, 4}), std::nullopt, len::Total{2 * kLenPi},
         lengthen_arc(2, kLenHalfPi, 3 * kLenHalfPi, {1, 1, 0})},
        {"percent across angle 0", lengthen_arc(1, 7 * kLenHalfPi / 2, kLenHalfPi / 2),
         std::nullopt, len::Percent{200}, lengthen_arc(1, 7 * kLenHalfPi / 2, 3 * kLenHalfPi / 2)},
        {"total angle", quarter, Vec2{1, 0}, len::TotalAngle{kLenPi},
         lengthen_arc(1, kLenHalfPi * 3, kLenHalfPi)},
        {"to a point at 135°", quarter, std::nullopt, len::To{{-1, 1}},
         lengthen_arc(1, 0, 3 * kLenPi / 4)},
        {"to with the start moving", quarter, Vec2{1, 0}, len::To{{3, -3}},
         lengthen_arc(1, 7 * kLenPi / 4, kLenHalfPi)},
        {"to the fixed end's angle", quarter, std::nullopt, len::To{{5, 0}}, std::nullopt, limit},
        {"total angle 360°", quarter, std::nullopt, len::TotalAngle{2 * kLenPi}, std::nullopt,
         limit},
        {"delta takes it all", quarter, std::nullopt, len::Delta{-kLenHalfPi}, std::nullopt, limit},
        {"not a number", quarter, std::nullopt, len::Percent{NAN}, std::nullopt, limit},
    });
}

// Ratio 1 turns the ellipse into a circle, whose lengths are known exactly. A general elliptical
// arc has no simple formula to check against.
TEST(LengthenKernel, EllipticalArcs) {
    // Ratio 1, major radius 2: a quarter of length π; the whole is 4π.
    const EntityKind round = lengthen_ellipse({2, 0}, 1, 0, kLenHalfPi, {0, 0, 7});
    // Ratio 0.5: the point (-4, 0) is at parameter π.
    const EntityKind flat = lengthen_ellipse({4, 0}, 0.5, 0, kLenHalfPi);
    // An ellipse names its upper limit in this text, while a vanishing arc gets the common message
    // about zero length.
    const char* full = "The new elliptical arc would be a full ellipse or longer.";
    // On the round one a total of 3π is three quarters of 4π, so the end goes to 3π/2. Reaching
    // exactly 4π is already refused. The target (4,0) is the fixed start, which leaves nothing. An
    // arc 1e-10 short of a full turn counts as closed, so even a shortening is refused there.
    lengthen_run_cases({
        {"delta π doubles the sweep, centre at z 0", round, std::nullopt, len::Delta{kLenPi},
         lengthen_ellipse({2, 0}, 1, 0, kLenPi)},
        {"the start moves back when picked", round, Vec2{2, 0}, len::Delta{kLenPi},
         lengthen_ellipse({2, 0}, 1, 3 * kLenHalfPi, kLenHalfPi)},
        {"percent", round, std::nullopt, len::Percent{50},
         lengthen_ellipse({2, 0}, 1, 0, kLenPi / 4)},
        {"total", round, std::nullopt, len::Total{3 * kLenPi},
         lengthen_ellipse({2, 0}, 1, 0, 3 * kLenHalfPi)},
        {"to a point: its parameter", flat, std::nullopt, len::To{{-4, 0}},
         lengthen_ellipse({4, 0}, 0.5, 0, kLenPi)},
        {"to with the start moving", flat, Vec2{4, 0}, len::To{{0, -2}},
         lengthen_ellipse({4, 0}, 0.5, 3 * kLenHalfPi, kLenHalfPi)},
        {"to the fixed end", flat, std::nullopt, len::To{{4, 0}}, std::nullopt, kLenShort},
        {"the whole perimeter", round, std::nullopt, len::Total{4 * kLenPi}, std::nullopt, full},
        {"longer than the whole", round, std::nullopt, len::Delta{100}, std::nullopt, full},
        {"nothing left", round, std::nullopt, len::Delta{-kLenPi}, std::nullopt, kLenShort},
        {"a full ellipse", lengthen_ellipse({2, 0}, 0.5, 0, 2 * kLenPi), std::nullopt,
         len::Delta{1}, std::nullopt, "Cannot lengthen a closed ellipse."},
        {"almost full", lengthen_ellipse({2, 0}, 0.5, 1, 1 + 2 * kLenPi - 1e-10), std::nullopt,
         len::Delta{-1}, std::nullopt, "Cannot lengthen a closed ellipse."},
        {"angles", flat, std::nullopt, len::DeltaAngle{0.1}, std::nullopt, kLenAngles},
    });
}

TEST(LengthenKernel, OpenPolylines) {
    // The two segments of 10 give a whole length of 20, and the moving end runs straight up from
    // (10,0).
    const EntityKind ell =
        lengthen_pline({lengthen_vx({0, 0}), lengthen_vx({10, 0}), lengthen_vx({10, 10})});
    // A wide first piece, a half circle in the middle and a straight end.
    LwPolyline kept;
    // The path is straight, then a half circle from (10,0) to (10,10), then straight back to
    // (0,10). Both end segments are straight, so either end can move although there is an arc
    // between them.
    kept.vertices = {lengthen_vx({0, 0}, 0, 1, 2), lengthen_vx({10, 0}, 1, 0.5, 0.5),
                     lengthen_vx({10, 10}), lengthen_vx({0, 10})};
    kept.const_width = 0.25;
    kept.elevation = 3;
    kept.plinegen = true;
    // The expected results are copies with one moved vertex, so the widths, the elevation of 3 and
    // plinegen are expected unchanged. A polyline keeps its elevation, whereas a line comes back
    // at z 0.
    LwPolyline kept_start = kept;
    kept_start.vertices[0].p = {-5, 0};
    LwPolyline kept_end = kept;
    // The last segment runs towards negative x, so 2 more units take its end from 0 to -2.
    kept_end.vertices[3].p = {-2, 10};

    // Modes work on the whole length, but the end segment takes up the full difference. 75 percent
    // of 20 is 15, so the last segment loses 5 and ends at (10,5). A total of 9 is refused because
    // the first segment alone is 10 long and segments are not removed. The target (3,17) projects
    // onto the last segment's line at (10,17). An arc is refused when it is the end segment that
    // would move.
    lengthen_run_cases({
        {"total lands on the end segment", ell, std::nullopt, len::Total{30},
         lengthen_pline({lengthen_vx({0, 0}), lengthen_vx({10, 0}), lengthen_vx({10, 20})})},
        {"percent of the whole length", ell, std::nullopt, len::Percent{75},
         lengthen_pline({lengthen_vx({0, 0}), lengthen_vx({10, 0}), lengthen_vx({10, 5})})},
        {"delta", ell, std::nullopt, len::Delta{-4},
         lengthen_pline({lengthen_vx({0, 0}), lengthen_vx({10, 0}), lengthen_vx({10, 6})})},
        {"to", ell, std::nullopt, len::To{{3, 17}},
         lengthen_pline({lengthen_vx({0, 0}), lengthen_vx({10, 0}), lengthen_vx({10, 17})})},
        {"picked at the first vertex: the vertices keep their order and widths", EntityKind{kept},
         Vec2{0, 0.5}, len::Delta{5}, EntityKind{kept_start}},
        {"the end end with the arc before it", EntityKind{kept}, std::nullopt, len::Delta{2},
         EntityKind{kept_end}},
        {"an arc end segment",
         lengthen_pline({lengthen_vx({0, 0}), lengthen_vx({10, 0}, 1), lengthen_vx({10, 10})}),
         std::nullopt, len::Delta{1}, std::nullopt,
         "The end segment is an arc; explode the polyline or use an open line end."},
        {"zero-length end segment",
         lengthen_pline({lengthen_vx({0, 0}), lengthen_vx({10, 0}), lengthen_vx({10, 0})}),
         std::nullopt, len::Delta{1}, std::nullopt, "Zero-length end segment."},
        {"the end segment would vanish", ell, std::nullopt, len::Delta{-10}, std::nullopt,
         kLenShort},
        {"total below the rest", ell, std::nullopt, len::Total{9}, std::nullopt, kLenShort},
        {"angles", ell, std::nullopt, len::DeltaAngle{1}, std::nullopt, kLenAngles},
        {"closed",
         lengthen_pline({lengthen_vx({0, 0}), lengthen_vx({10, 0}), lengthen_vx({10, 10})}, true),
         std::nullopt, len::Delta{1}, std::nullopt, kLenKind},
        {"one vertex", lengthen_pline({lengthen_vx({0, 0})}), std::nullopt, len::Delta{1},
         std::nullopt, kLenKind},
    });
}

TEST(LengthenKernel, OpenSplinesByStraightFixtures) {
    // A cubic along the x axis whose parameter is its length.
    const Spline straight = Spline::from_line(3, {0, 0}, {10, 0});
    // Expected results are straight cubics built afresh between two x values. They need to agree
    // with the lengthened spline at their ends and not in knots.
    const auto along = [](double a, double b) {
        return lengthen_spline(Spline::from_line(3, {a, 0}, {b, 0}));
    };
    // The flag alone is set and the shape stays open, so this refusal has to come from the flag
    // and not from comparing the end points.
    Spline closed = straight;
    closed.closed = true;
    // With a knot removed, the number of knots no longer fits the degree and the control points.
    Spline broken = straight;
    broken.knots.pop_back();
    // The pick (1,1) is nearer to (0,0), so the start moves: a delta of -4 brings it in to 4, and
    // a delta of 2 pushes it out to -2. Targets beyond an end are projected onto the line there,
    // so (20,2) gives 20 and (-3,-1) gives -3. A delta of 0 is accepted and returns the same
    // curve.
    lengthen_run_cases({
        {"delta 0: unchanged", lengthen_spline(straight), std::nullopt, len::Delta{0},
         lengthen_spline(straight)},
        {"delta extends the end", lengthen_spline(straight), std::nullopt, len::Delta{5},
         along(0, 15)},
        {"negative delta trims the end", lengthen_spline(straight), std::nullopt, len::Delta{-4},
         along(0, 6)},
        {"the picked start is trimmed", lengthen_spline(straight), Vec2{1, 1}, len::Delta{-4},
         along(4, 10)},
        {"the picked start is extended", lengthen_spline(straight), Vec2{1, 1}, len::Delta{2},
         along(-2, 10)},
        {"total", lengthen_spline(straight), std::nullopt, len::Total{12}, along(0, 12)},
        {"percent", lengthen_spline(straight), std::nullopt, len::Percent{50}, along(0, 5)},
        {"to beyond the end", lengthen_spline(straight), std::nullopt, len::To{{20, 2}},
         along(0, 20)},
        {"to beyond the start", lengthen_spline(straight), Vec2{0, 0}, len::To{{-3, -1}},
         along(-3, 10)},
        {"nothing left", lengthen_spline(straight), std::nullopt, len::Delta{-10}, std::nullopt,
         kLenShort},
        {"angles", lengthen_spline(straight), std::nullopt, len::TotalAngle{1}, std::nullopt,
         kLenAngles},
        {"closed", lengthen_spline(closed), std::nullopt, len::Delta{1}, std::nullopt,
         "Cannot lengthen a closed spline."},
        {"knots missing", lengthen_spline(broken), std::nullopt, len::Delta{1}, std::nullopt,
         "Invalid spline."},
    });

    // A target over the curve cuts it there (the nearest parameter is found
    // by search, so within its precision).
    auto cut = lengthen_kind(lengthen_spline(straight), std::nullopt, len::To{{3, 1}});
    ASSERT_TRUE(cut.ok()) << cut.error().text();
    const Spline* s = cut->get<Spline>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(near(s->eval(s->lo()), {0, 0}));
    // The nearest point of the curve to (3,1) is (3,0), so the spline ends there. The looser 1e-6
    // allows for the search.
    EXPECT_TRUE(near(s->eval(s->hi()), {3, 0}, 1e-6));
}

TEST(LengthenKernel, ACurvedSplineGrowsAlongItsTangentAndTrimsAlongItself) {
    const Spline curved = Spline::from_control({{0, 0}, {3, 4}, {7, 1}, {10, 5}}, 3);
    // The expected lengths are taken from the untouched curve, so the test needs no length worked
    // out by hand.
    const double whole = curved.length_between(curved.lo(), curved.hi());
    const Vec2 end = curved.eval(curved.hi());
    // The tangent has length 1, so tangent * 3 is exactly the step that a delta of 3 adds in a
    // straight line from the old end.
    const Vec2 tangent = curved.unit_tangent(curved.hi());

    auto longer = lengthen_kind(lengthen_spline(curved), std::nullopt, len::Delta{3});
    ASSERT_TRUE(longer.ok()) << longer.error().text();
    const Spline* l = longer->get<Spline>();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(near(l->eval(l->lo()), {0, 0}));
    EXPECT_TRUE(near(l->eval(l->hi()), end + tangent * 3, 1e-9));
    // A curved cubic has no simple length formula, so this tolerance is wider than the one for the
    // end point above.
    EXPECT_NEAR(measure_len(*longer)->length, whole + 3, 1e-7);

    // The pick at (0,0) chooses the start for trimming, so the far end must stay where it was, as
    // checked below.
    auto shorter = lengthen_kind(lengthen_spline(curved), Vec2{0, 0}, len::Delta{-2});
    ASSERT_TRUE(shorter.ok()) << shorter.error().text();
    const Spline* t = shorter->get<Spline>();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(near(t->eval(t->hi()), end));
    EXPECT_NEAR(measure_len(*shorter)->length, whole - 2, 1e-7);
    // The new start is the point 2 along the curve from the old one.
    EXPECT_TRUE(near(t->eval(t->lo()), curved.eval(curved.param_at_length(curved.lo(), 2)), 1e-7));
}

TEST(LengthenKernel, OtherKindsAreRefused) {
    zendral_model::Text text;
    text.value = "A";
    // The circle has a length that can be measured but no end to move. The 3D polyline is refused
    // although it is open, so being open is not enough.
    const EntityKind others[] = {
        EntityKind{zendral_model::Circle{{0, 0, 0}, 5}},
        EntityKind{zendral_model::Point{{1, 1, 0}, 0}},
        EntityKind{zendral_model::Polyline3d{{{0, 0, 0}, {1, 1, 1}}, false}},
        EntityKind{text},
    };
    for (const EntityKind& k : others) {
        auto r = lengthen_kind(k, std::nullopt, len::Delta{1});
        ASSERT_FALSE(r.ok()) << k.tag();
        EXPECT_EQ(r.error().text(), kLenKind) << k.tag();
    }
}

TEST(LengthenKernel, Measurements) {
    const Spline straight = Spline::from_line(3, {0, 0}, {10, 0});
    zendral_model::Text text;
    struct Case {
        const char* name;
        EntityKind object;
        std::optional<double> length; // none: nothing to measure
        std::optional<double> angle;
    };
    // The line's length is 5 from (3,4) alone, since z from 5 to -5 is ignored. An arc whose start
    // equals its end counts as a full turn, and radius -1 counts as 1, which gives 2π for both
    // length and angle. The polyline is a half circle over a diameter of 10, which is 5π, plus a
    // straight 3. A whole ellipse can be measured although it cannot be lengthened. Arcs alone
    // report an angle.
    const Case cases[] = {
        {"line in the plane", lengthen_line({0, 0, 5}, {3, 4, -5}), 5, std::nullopt},
        {"arc", lengthen_arc(2, 0, kLenHalfPi), kLenPi, kLenHalfPi},
        {"arc of no sweep is a circle", lengthen_arc(-1, 1, 1), 2 * kLenPi, 2 * kLenPi},
        {"elliptical arc", lengthen_ellipse({2, 0}, 1, kLenHalfPi, kLenPi), kLenPi, std::nullopt},
        {"whole ellipse", lengthen_ellipse({2, 0}, 1, 0, 2 * kLenPi), 4 * kLenPi, std::nullopt},
        {"polyline with a half circle",
         lengthen_pline({lengthen_vx({0, 0}, 1), lengthen_vx({10, 0}), lengthen_vx({10, 3})}),
         5 * kLenPi + 3, std::nullopt},
        {"circle", EntityKind{zendral_model::Circle{{0, 0, 0}, 1}}, 2 * kLenPi, std::nullopt},
        {"spline", lengthen_spline(straight), 10, std::nullopt},
        {"text", EntityKind{text}, std::nullopt, std::nullopt},
        {"point", EntityKind{zendral_model::Point{{0, 0, 0}, 0}}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = measure_len(c.object);
        // Both must agree on whether there is a length, because the lines below dereference them
        // after a check of one side.
        ASSERT_EQ(m.has_value(), c.length.has_value());
        if (!m) continue;
        EXPECT_NEAR(m->length, *c.length, 1e-9);
        // The angle is checked for absence as well, so a circle that began to report one would
        // fail here.
        ASSERT_EQ(m->angle.has_value(), c.angle.has_value());
        if (m->angle) {
            EXPECT_NEAR(*m->angle, *c.angle, 1e-12);
        }
    }
}

// --- The JSON runner ---

// One object on layer "Parts" in red, to lengthen by JSON.
struct LengthenSheet : Sheet {
    Handle target;
    // The layer and colour are set explicitly so that a test can see whether a change kept them.
    explicit LengthenSheet(EntityKind kind, std::string layer = "Parts") {
        target =
            add(std::move(kind), Space::model(), std::move(layer), zendral_model::Color::Index{1});
    }
    // The object is looked up by its handle on every call and returned as a copy, so it shows the
    // state after a change or an undo.
    EntityKind now() const { return get(target)->kind; }
};

TEST(LengthenJson, ChangesKeepTheObjectAndReportItsNewLength) {
    struct Case {
        const char* name;
        EntityKind object;
        json args; // "handle" added
        EntityKind result;
        double length;
    };
    // Mode values are tried in a fixed order and unusable ones are skipped: with delta "5" as text
    // and deltaAngle null, percent 200 decides and the total of 3 is ignored. "to" counts when no
    // number was given. Angles come in degrees, so 45 on radius 2 gives a length of 2·π/4 = π/2. A
    // pick may be an array or the text "1,0", and one that cannot be read is dropped, which moves
    // the end.
    const Case cases[] = {
        {"delta",
         lengthen_line({0, 0, 0}, {10, 0, 0}),
         {{"delta", 5}},
         lengthen_line({0, 0, 0}, {15, 0, 0}),
         15},
        {"pick moves the nearer end",
         lengthen_line({0, 0, 0}, {10, 0, 0}),
         {{"delta", 5}, {"pick", {1, 0}}},
         lengthen_line({-5, 0, 0}, {10, 0, 0}),
         15},
        {"a pick as typed text",
         lengthen_line({0, 0, 0}, {10, 0, 0}),
         {{"delta", 5}, {"pick", "1,0"}},
         lengthen_line({-5, 0, 0}, {10, 0, 0}),
         15},
        {"a pick that is no point is no pick",
         lengthen_line({0, 0, 0}, {10, 0, 0}),
         {{"delta", 5}, {"pick", "near the start"}},
         lengthen_line({0, 0, 0}, {15, 0, 0}),
         15},
        {"delta angle in degrees",
         lengthen_arc(1, 0, kLenHalfPi),
         {{"deltaAngle", 90}},
         lengthen_arc(1, 0, kLenPi),
         kLenPi},
        {"total angle in degrees",
         lengthen_arc(2, 0, kLenHalfPi),
         {{"totalAngle", 45}},
         lengthen_arc(2, 0, kLenPi / 4),
         kLenHalfPi},
        {"percent, an integer",
         lengthen_line({0, 0, 0}, {10, 0, 0}),
         {{"percent", 50}},
         lengthen_line({0, 0, 0}, {5, 0, 0}),
         5},
        {"total",
         lengthen_pline({lengthen_vx({0, 0}), lengthen_vx({10, 0}), lengthen_vx({10, 10})}),
         {{"total", 30.0}},
         lengthen_pline({lengthen_vx({0, 0}), lengthen_vx({10, 0}), lengthen_vx({10, 20})}),
         30},
        {"to",
         lengthen_line({0, 0, 0}, {10, 0, 0}),
         {{"to", {20, 3}}},
         lengthen_line({0, 0, 0}, {20, 0, 0}),
         20},
        {"the first finite number decides",
         lengthen_line({0, 0, 0}, {10, 0, 0}),
         {{"delta", "5"}, {"deltaAngle", nullptr}, {"percent", 200}, {"total", 3}},
         lengthen_line({0, 0, 0}, {20, 0, 0}),
         20},
        {"delta before total",
         lengthen_line({0, 0, 0}, {10, 0, 0}),
         {{"total", 3}, {"delta", 1}},
         lengthen_line({0, 0, 0}, {11, 0, 0}),
         11},
        {"numbers before to",
         lengthen_line({0, 0, 0}, {10, 0, 0}),
         {{"to", {30, 0}}, {"total", 3}},
         lengthen_line({0, 0, 0}, {3, 0, 0}),
         3},
        {"elliptical arc",
         lengthen_ellipse({2, 0}, 1, 0, kLenHalfPi),
         {{"delta", kLenPi}},
         lengthen_ellipse({2, 0}, 1, 0, kLenPi),
         2 * kLenPi},
        {"spline",
         lengthen_spline(Spline::from_line(3, {0, 0}, {10, 0})),
         {{"delta", -4}},
         lengthen_spline(Spline::from_line(3, {0, 0}, {6, 0})),
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LengthenSheet t(c.object);
        json args = c.args;
        args["handle"] = t.target.hex();
        auto r = t.s.execute("lengthen", args);
        ASSERT_TRUE(r.ok()) << error_text(r);
        EXPECT_EQ(r->get()["handle"], t.target.hex());
        EXPECT_NEAR(r->get()["length"].get<double>(), c.length, 1e-9);
        // A change answers with the handle and the new length and nothing more. The angle belongs
        // to the measuring form.
        EXPECT_EQ(r->get().size(), 2u);
        EXPECT_TRUE(lengthen_same(t.now(), c.result));
        // The object keeps its handle, layer and colour, and the count of 1 shows that it was
        // changed in place and not copied.
        EXPECT_EQ(t.get(t.target)->common.layer, "Parts");
        EXPECT_EQ(t.get(t.target)->common.color,
                  zendral_model::Color(zendral_model::Color::Index{1}));
        EXPECT_EQ(t.count(), 1u);
        auto undone = t.s.undo();
        ASSERT_TRUE(undone.ok());
        EXPECT_EQ(*undone, std::optional<std::string>("Lengthen"));
        // One undo brings back the geometry the case started with, so the change is a single step
        // even though it came by JSON.
        EXPECT_TRUE(lengthen_same(t.now(), c.object));
    }
}

TEST(LengthenJson, TargetsAreTheFirstOfHandlesHandleOrTheSelection) {
    Sheet t;
    const Handle a = t.line({0, 0}, {10, 0});
    const Handle b = t.line({0, 5}, {10, 5});
    // The order in the list decides: b comes first and is the one lengthened, while a stays at 10.
    ASSERT_TRUE(t.s.execute("lengthen", {{"handles", {b.hex(), a.hex()}}, {"delta", 1}}).ok());
    EXPECT_TRUE(near(t.ends(b).second, {11, 5}));
    EXPECT_TRUE(near(t.ends(a).second, {10, 0}));
    t.s.set_selection({a, b});
    // With no handle in the arguments the selection is used, and again its first object alone is
    // the target, as the returned handle shows.
    auto r = t.s.execute("lengthen", {{"delta", 2}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get()["handle"], a.hex());
    EXPECT_TRUE(near(t.ends(a).second, {12, 0}));
    // A handle given as a number.
    ASSERT_TRUE(t.s.execute("lengthen", {{"handle", b.value}, {"delta", 1}}).ok());
    // The line b was already at 11 from the first call, so 1 more makes 12. Its membership in the
    // selection did not change it in between.
    EXPECT_TRUE(near(t.ends(b).second, {12, 5}));
}

TEST(LengthenJson, AloneItMeasures) {
    zendral_model::Text text;
    text.value = "A";
    struct Case {
        const char* name;
        EntityKind object;
        json args;
        double length;
        // The runner reports degrees here, although the kernel's measurement is in radians: a
        // quarter arc gives 90.
        std::optional<double> angle; // in degrees; none: null
    };
    // Without a usable mode the command measures instead of failing. The text "5", a "to" that is
    // no point and a percent of true all count as not given, and a pick does not make it a change.
    const Case cases[] = {
        {"arc", lengthen_arc(2, 0, kLenHalfPi), json::object(), kLenPi, 90},
        {"line", lengthen_line({0, 0, 0}, {10, 0, 0}), json::object(), 10, std::nullopt},
        {"a mode that is no number",
         lengthen_line({0, 0, 0}, {3, 4, 0}),
         {{"delta", "5"}, {"to", "nowhere"}, {"percent", true}, {"pick", {0, 0}}},
         5,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LengthenSheet t(c.object);
        json args = c.args;
        args["handle"] = t.target.hex();
        const auto before = t.s.docs[t.s.current].drawing;
        auto r = t.s.execute("lengthen", args);
        ASSERT_TRUE(r.ok()) << error_text(r);
        const json& got = r->get();
        // The angle key is present for a line too, with the value null, so a caller can read it
        // without testing for the key.
        EXPECT_EQ(got.size(), 2u) << got.dump();
        EXPECT_NEAR(got.at("length").get<double>(), c.length, 1e-12);
        if (c.angle) {
            EXPECT_NEAR(got.at("angle").get<double>(), *c.angle, 1e-12);
        } else {
            EXPECT_TRUE(got.at("angle").is_null()) << got.dump();
        }
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
        // Measuring must not leave an undo step, or the user's next undo would appear to do
        // nothing.
        EXPECT_TRUE(t.s.docs[t.s.current].undo.empty());
    }
}

TEST(LengthenJson, RefusalsLeaveTheDrawingAsItWas) {
    zendral_model::Text text;
    text.value = "A";
    struct Case {
        const char* name;
        std::optional<EntityKind> object; // none: no object
        json args;                        // "handle" added when there is an object
        const char* error;
    };
    // An empty handle list counts as no target, while an unknown handle and a malformed one have
    // their own messages. Text without a mode fails at measuring, and with a delta it fails as a
    // kind that cannot be lengthened, so the mode decides which refusal comes. A total of 360
    // degrees is refused because an arc cannot become a full circle.
    const Case cases[] = {
        {"no target",
         std::nullopt,
         {{"delta", 1}},
         "invalid parameters for `lengthen`: `handle` is required"},
        {"an empty list",
         std::nullopt,
         {{"handles", json::array()}, {"delta", 1}},
         "invalid parameters for `lengthen`: `handle` is required"},
        {"no such object", std::nullopt, {{"handle", "FFFF"}, {"delta", 1}}, "no such object"},
        {"a malformed handle",
         std::nullopt,
         {{"handle", {1, 2}}, {"delta", 1}},
         "`handle`: [1,2] is not an object handle (a hex string such as \"1A2\")"},
        {"text measured", EntityKind{text}, json::object(), "Cannot measure that object."},
        {"text changed", EntityKind{text}, {{"delta", 1}}, kLenKind},
        {"circle", EntityKind{zendral_model::Circle{{0, 0, 0}, 5}}, {{"delta", 1}}, kLenKind},
        {"too short", lengthen_line({0, 0, 0}, {10, 0, 0}), {{"delta", -10}}, kLenShort},
        {"angles on a polyline",
         lengthen_pline({lengthen_vx({0, 0}), lengthen_vx({10, 0})}),
         {{"deltaAngle", 10}},
         kLenAngles},
        {"full circle",
         lengthen_arc(1, 0, kLenHalfPi),
         {{"totalAngle", 360}},
         "The new arc would be zero length or a full circle."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet t;
        json args = c.args;
        // Cases without an object run on an empty sheet with their arguments unchanged, so the
        // error comes from resolving the target.
        if (c.object) args["handle"] = t.add(*c.object).hex();
        const auto before = t.s.docs[t.s.current].drawing;
        auto r = t.s.execute("lengthen", args);
        EXPECT_EQ(error_text(r), c.error);
        // The comparison comes after the failed call, so a runner that altered the drawing before
        // finding the error would be caught.
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
}

TEST(LengthenJson, ALockedLayerRefusesChangesButNotMeasurement) {
    // The layer name has to match the one locked on the next line, which is why the default
    // "Parts" is not used here.
    LengthenSheet t(lengthen_line({0, 0, 0}, {10, 0, 0}), "Fixed");
    t.lock("Fixed");
    const auto before = t.s.docs[t.s.current].drawing;
    auto r = t.s.execute("lengthen", {{"handle", t.target.hex()}, {"delta", 1}});
    EXPECT_EQ(error_text(r), "The object is on a locked layer.");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    // The same handle without a mode only reads the object, so the lock does not apply.
    auto m = t.s.execute("lengthen", {{"handle", t.target.hex()}});
    ASSERT_TRUE(m.ok()) << error_text(m);
    EXPECT_EQ(m->get()["length"], 10.0);
}

} // namespace
