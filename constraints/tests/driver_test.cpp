/*
 * Drives the constraint solver on small drawings and checks both what it solves and what it
 * refuses. Board, Lines and Circles push their constraints straight into the drawing's list, so
 * records that cannot be prepared or evaluated can be tried as well. The tests then call solve,
 * build, residuals, dof, set_parameter or measure and read the geometry back through the handles.
 * Exact comparisons after a refusal show that nothing was written.
 */
#include "zendral_constraints/driver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "zendral_model/drawing.hpp"

namespace driver_test {
namespace {

using namespace zendral_constraints;
namespace zm = zendral_model;
using zendral_geom::Vec2;
using zm::ConstraintType;
using zm::DistAxis;
using zm::Handle;
using zm::SubKind;

// Ids come from a counter that starts at 1 and never goes back, so positions in the list and ids
// part company once a record is removed.
struct Board {
    zm::Drawing d = zm::Drawing::new_metric();
    std::uint32_t next = 1;

    Handle add(zm::EntityKind k) { return *d.add(zm::Space::model(), zm::Common{}, std::move(k)); }
    Handle seg(double ax, double ay, double bx, double by) {
        return add({zm::Line{{ax, ay, 0}, {bx, by, 0}}});
    }
    Handle arc(double cx, double cy, double r, double a0, double a1) {
        return add({zm::Arc{{cx, cy, 0}, r, a0, a1}});
    }
    static zm::GeomRef W(Handle h) { return {h, {SubKind::whole, 0}}; }
    static zm::GeomRef S(Handle h) { return {h, {SubKind::start, 0}}; }
    static zm::GeomRef E(Handle h) { return {h, {SubKind::end, 0}}; }
    std::uint32_t add_c(zm::ConstraintKind kind, std::vector<zm::GeomRef> refs,
                        std::string expr = {}) {
        zm::Constraint c;
        c.id = next++;
        c.kind = kind;
        c.refs = std::move(refs);
        c.expr = std::move(expr);
        d.constraints.push_back(std::move(c));
        return d.constraints.back().id;
    }
    // Returns a copy: a value read before a solve does not follow it and has to be read again. The
    // handle must name a line still in the drawing, since neither the lookup nor the kind is
    // checked before the dereference.
    zm::Line line(Handle h) const { return *(*d.entity(h))->kind.get<zm::Line>(); }
    zm::Arc arc_of(Handle h) const { return *(*d.entity(h))->kind.get<zm::Arc>(); }
};

const zm::ConstraintKind kCoincident{ConstraintType::coincident};
const zm::ConstraintKind kAligned{ConstraintType::distance, DistAxis::aligned};

// The checks work in the plane: z is dropped, so a difference in height would not show in any
// distance.
Vec2 p2(zm::Vec3 v) { return {v.x, v.y}; }

double dist(zm::Vec3 a, zm::Vec3 b) { return p2(a).dist(p2(b)); }

TEST(Driver, SolvesARectangleFromAPerturbedStart) {
    Board b;
    // The corners miss each other by a few tenths: bottom ends at (10, 0.4) and right starts at
    // (10.3, 0.2). The assertion before the solve depends on this unsatisfied start.
    const Handle bottom = b.seg(0, 0, 10, 0.4), right = b.seg(10.3, 0.2, 10.1, 5);
    const Handle top = b.seg(9.8, 5.2, 0.2, 4.7), left = b.seg(-0.3, 5, 0.1, 0.2);
    b.add_c(kCoincident, {Board::E(bottom), Board::S(right)});
    b.add_c(kCoincident, {Board::E(right), Board::S(top)});
    b.add_c(kCoincident, {Board::E(top), Board::S(left)});
    b.add_c(kCoincident, {Board::E(left), Board::S(bottom)});
    // Sixteen coordinates meet twelve equations: two for each of the four corners and one for each
    // direction constraint. The four left over are position, width and height. No vertical
    // constraint is needed, since left is perpendicular to bottom and right is parallel to left.
    b.add_c({ConstraintType::horizontal}, {Board::W(bottom)});
    b.add_c({ConstraintType::parallel}, {Board::W(bottom), Board::W(top)});
    b.add_c({ConstraintType::parallel}, {Board::W(left), Board::W(right)});
    b.add_c({ConstraintType::perpendicular}, {Board::W(bottom), Board::W(left)});
    ASSERT_FALSE(all_satisfied(b.d));
    const auto r = solve(b.d, {});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_TRUE(r->skipped.empty());
    EXPECT_EQ(r->changed.size(), 4u);
    EXPECT_TRUE(all_satisfied(b.d));
    const auto lb = b.line(bottom), lr = b.line(right), lt = b.line(top), ll = b.line(left);
    EXPECT_NEAR(lb.a.y, lb.b.y, 1e-8);
    EXPECT_NEAR(lr.a.x, lr.b.x, 1e-8);
    EXPECT_NEAR(lt.a.y, lt.b.y, 1e-8);
    EXPECT_NEAR(dist(lb.b, lr.a), 0.0, 1e-8);
    EXPECT_NEAR(dist(ll.b, lb.a), 0.0, 1e-8);
    for (const auto& [id, res] : residuals(b.d)) {
        ASSERT_TRUE(res) << id;
        EXPECT_LE(*res, 1e-8) << id;
    }
}

TEST(Driver, SolvesASlotByTangents) {
    Board b;
    // Two lines and two end caps, a little apart from where they belong.
    const Handle l0 = b.seg(0, 0.2, 10, -0.1), l1 = b.seg(10.2, 4, 0.1, 4.3);
    // Angles are in radians. The right cap runs from (10, -0.2) to (10, 4.2) and the left one from
    // (0, 3.8) to (0, 0.2), so lines and caps form one counterclockwise loop. That is what gives
    // the side check at the end the same sign for every pair.
    const Handle capr = b.arc(10, 2, 2.2, -zendral_geom::kPi / 2, zendral_geom::kPi / 2);
    const Handle capl = b.arc(0, 2, 1.8, zendral_geom::kPi / 2, 3 * zendral_geom::kPi / 2);
    b.add_c(kCoincident, {Board::E(l0), Board::S(capr)});
    b.add_c(kCoincident, {Board::E(capr), Board::S(l1)});
    b.add_c(kCoincident, {Board::E(l1), Board::S(capl)});
    b.add_c(kCoincident, {Board::E(capl), Board::S(l0)});
    // The joins alone would let a cap meet its line at an angle, so each line is made tangent to
    // both caps.
    for (const Handle l : {l0, l1})
        for (const Handle c : {capr, capl}) b.add_c({ConstraintType::tangent}, {Board::W(l), Board::W(c)});
    const auto r = solve(b.d, {});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_TRUE(all_satisfied(b.d));
    // Each cap touches both lines from between them: the centre keeps the side
    // of each line it started on, at one radius.
    for (const Handle cap : {capr, capl}) {
        const auto a = b.arc_of(cap);
        for (const Handle l : {l0, l1}) {
            const auto m = b.line(l);
            // The cross product with the unit direction is a signed distance, positive to the left
            // of the line. For l1, which runs from right to left, direction (-1, 0) and offset (0,
            // -2) give (-1) * (-2) = 2.
            const Vec2 d = (p2(m.b) - p2(m.a)).unit();
            const double side = d.cross(p2(a.center) - p2(m.a));
            EXPECT_GT(side, 0.0);
            EXPECT_NEAR(side, a.radius, 1e-8);
        }
    }
}

TEST(Driver, SolvesATriangleByDistances) {
    Board b;
    // Twelve coordinates less six for the corners and three for the lengths leave three: the
    // triangle may still shift and turn. The checks therefore look at lengths and a closed corner,
    // not at coordinates.
    const Handle a = b.seg(0, 0, 2.8, 0.3), c = b.seg(3.1, 0, 3.3, 4.2), h = b.seg(2.9, 3.8, 0.2, 0.1);
    b.add_c(kCoincident, {Board::E(a), Board::S(c)});
    b.add_c(kCoincident, {Board::E(c), Board::S(h)});
    b.add_c(kCoincident, {Board::E(h), Board::S(a)});
    b.add_c(kAligned, {Board::W(a)}, "3");
    b.add_c(kAligned, {Board::W(c)}, "4");
    b.add_c(kAligned, {Board::W(h)}, "2.5*2");
    const auto r = solve(b.d, {});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_NEAR(dist(b.line(a).a, b.line(a).b), 3.0, 1e-8);
    EXPECT_NEAR(dist(b.line(c).a, b.line(c).b), 4.0, 1e-8);
    EXPECT_NEAR(dist(b.line(h).a, b.line(h).b), 5.0, 1e-8);
    EXPECT_NEAR(dist(b.line(h).b, b.line(a).a), 0.0, 1e-8);
}

TEST(Driver, SplitsIntoComponentsAndSkipsWhatItCannotPrepare) {
    Board b;
    const Handle a = b.seg(0, 0, 5, 1), c = b.seg(10, 0, 15, 2), e = b.seg(20, 0, 21, 5);
    const Handle gone = b.seg(30, 0, 31, 0);
    b.add_c({ConstraintType::horizontal}, {Board::W(a)});
    const std::uint32_t bad = b.add_c({ConstraintType::vertical}, {Board::W(gone)});
    b.add_c({ConstraintType::horizontal}, {Board::W(c)});
    const std::uint32_t wrong = b.add_c({ConstraintType::radius}, {Board::W(e)}, "2");
    // Removing the entity leaves its constraint in the list, now with a handle that names nothing.
    // build has to report such a record and still prepare the others.
    b.d.remove_entity(gone);

    std::vector<const zm::Constraint*> list;
    for (const auto& k : b.d.constraints) list.push_back(&k);
    const auto comps = build(b.d, list, {});
    ASSERT_TRUE(comps);
    // The only constraint on e is skipped, so e forms no component; one for a and one for c
    // remain.
    EXPECT_EQ(comps->comps.size(), 2u);
    ASSERT_EQ(comps->skipped.size(), 2u);
    EXPECT_EQ(comps->skipped[0].first, bad);
    EXPECT_EQ(comps->skipped[1], (std::pair<std::uint32_t, std::string>{wrong, "Radius needs a circle or arc"}));

    // A constraint touching one object of each joins them.
    b.add_c({ConstraintType::parallel}, {Board::W(a), Board::W(c)});
    // The push may have reallocated the constraint vector and left the old pointers dangling, so
    // the list is gathered afresh.
    list.clear();
    for (const auto& k : b.d.constraints) list.push_back(&k);
    EXPECT_EQ(build(b.d, list, {})->comps.size(), 1u);

    // Horizontal on both lines already makes them parallel. The three equations agree, so the
    // surplus one does not stop the solve.
    const auto r = solve(b.d, {});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->skipped.size(), 2u);
    EXPECT_NEAR(b.line(a).a.y, b.line(a).b.y, 1e-8);
    EXPECT_NEAR(b.line(c).a.y, b.line(c).b.y, 1e-8);
}

TEST(Driver, EmptyLockedAndHeld) {
    Board b;
    const auto empty = solve(b.d, {});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->changed.empty());
    EXPECT_TRUE(all_satisfied(b.d));

    const Handle fixed = b.seg(0, 0, 4, 3), other = b.seg(5, 5, 9, 9);
    b.add_c({ConstraintType::fix}, {Board::W(fixed)});
    std::vector<const zm::Constraint*> list{&b.d.constraints[0]};
    const auto comps = build(b.d, list, {});
    ASSERT_TRUE(comps);
    ASSERT_EQ(comps->comps.size(), 1u);
    // A fix on the whole line takes its four coordinates out of the free unknowns. With none left,
    // run still has to report convergence and not fail on an empty system.
    EXPECT_TRUE(comps->comps[0].free().empty());
    EXPECT_TRUE(comps->comps[0].run()->converged);

    // The held line stays; the other one gives way.
    b.d.constraints.clear();
    b.add_c(kCoincident, {Board::E(fixed), Board::S(other)});
    const auto r = solve(b.d, {.held = {fixed}, .loose = {}});
    ASSERT_TRUE(r) << r.error().message();
    // Held means a heavy weight (10000 in the weights test below) and not a lock. The line may
    // give a little, so its end is checked to 1e-3, while the joint itself must close to 1e-8.
    EXPECT_NEAR(dist(b.line(fixed).b, {4, 3, 0}), 0.0, 1e-3);
    EXPECT_NEAR(dist(b.line(other).a, b.line(fixed).b), 0.0, 1e-8);
}

TEST(Driver, FailuresLeaveTheDrawingAlone) {
    Board b;
    const Handle a = b.seg(0, 0, 5, 1), c = b.seg(10, 0, 15, 2);
    b.add_c({ConstraintType::horizontal}, {Board::W(a)});
    const std::uint32_t d5 = b.add_c(kAligned, {Board::W(c)}, "5");
    // One line cannot be both 5 and 7 long. The conflict names the two records in list order and
    // leaves out the horizontal on the other line.
    const std::uint32_t d7 = b.add_c(kAligned, {Board::W(c)}, "7");
    const auto conflict = solve(b.d, {});
    ASSERT_FALSE(conflict);
    const auto* ids = std::get_if<SolveError::Conflict>(&conflict.error().v);
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->ids, (std::vector<std::uint32_t>{d5, d7}));
    // The first component would have converged, yet nothing was written.
    EXPECT_EQ(b.line(a).b.y, 1.0);
    EXPECT_EQ(b.line(c).b.y, 2.0);

    // Drops the 7 so that only the new record is at fault. An expression that cannot be evaluated
    // fails the whole solve, unlike a lost object, which is only skipped.
    b.d.constraints.pop_back();
    b.add_c(kAligned, {Board::W(a)}, "nosuch + 1");
    const auto param = solve(b.d, {});
    ASSERT_FALSE(param);
    EXPECT_TRUE(std::holds_alternative<SolveError::Param>(param.error().v));
    EXPECT_EQ(b.line(a).b.y, 1.0);
    // Constraints that cannot be evaluated give no residual.
    const auto res = residuals(b.d);
    ASSERT_EQ(res.size(), 3u);
    // Index 2 is the record with the unknown parameter, although its id is 4. Index 0 is the
    // horizontal on (0, 0) to (5, 1): its residual is the plain difference in y, 1, and not an
    // angle.
    EXPECT_FALSE(res[2].second);
    EXPECT_NEAR(*res[0].second, 1.0, 1e-12);
}

TEST(Driver, RefusesComponentsPastTheSizeLimits) {
    Board b;
    std::vector<Handle> points;
    for (int i = 0; i < 350; ++i) points.push_back(b.add({zm::Point{{double(i), 0, 0}}}));
    // Put together by hand instead of by build, so that the test controls the records, the weights
    // and the choice of algebra.
    Comp comp;
    comp.model = model::Model::build(b.d, points);
    const auto pair = [&](std::size_t i) {
        // Pairs each point with the next and wraps round: i = 349 joins the last point to the
        // first, and 350 to 399 repeat the first fifty pairs. The repeats add rows but ask for
        // nothing new.
        residual::Built r;
        r.refs = {Board::W(points[i % 350]), Board::W(points[(i + 1) % 350])};
        r.form = residual::form::PointPoint{};
        r.rows = 2;
        r.kind = kCoincident;
        return r;
    };
    // 700 free unknowns and 800 rows: 700 * 800^2 is past the dense bound.
    for (std::size_t i = 0; i < 400; ++i) comp.built.push_back(pair(i));
    // Weights match the unknowns by index, so there must be as many of them.
    comp.weights.assign(comp.model.initial.size(), 1.0);
    comp.linear = Comp::Linear::Dense;
    const auto wide = comp.run();
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error().message(), "constraint system too large to solve");
    comp.built.push_back(pair(400)); // 802 rows
    // The optional argument is the index of a record to leave out; without a value all of them
    // count.
    EXPECT_FALSE(comp.run(std::nullopt));
    // Leaving one out brings the rows back to 800, still too wide.
    EXPECT_FALSE(comp.run(0));

    // The ring is sparse: each row reads two points, and the sparse algebra
    // solves it, all points drawn together.
    comp.linear = Comp::Linear::Automatic;
    // The same 802 rows that were refused above; only the choice of algebra has changed.
    const auto ring = comp.run();
    ASSERT_TRUE(ring) << ring.error().message();
    EXPECT_TRUE(ring->converged);
    // Index 2 * 349 = 698 is the x of the last point. It started 349 away from the first one and
    // has to end up on it.
    EXPECT_NEAR(ring->x[0], ring->x[2 * 349], 1e-6);
}

TEST(Driver, WeightsFollowHeldLooseAndTheKindOfUnknown) {
    Board b;
    const Handle held = b.seg(0, 0, 1, 0), loose = b.seg(0, 1, 1, 1);
    const Handle arc = b.arc(0, 0, 3, 0, 1);
    const Handle e1 = b.add({zm::Boxed<zm::Ellipse>(zm::Ellipse{{0, 0, 0}, {4, 0, 0}, 0.5, 0, 2 * zendral_geom::kPi})});
    // The major axis lies along y here, so the half width in x is 4 * 0.5 = 2 and the ellipse
    // spans 6.5 to 10.5. The first one ends at x = 4.
    const Handle e2 = b.add({zm::Boxed<zm::Ellipse>(zm::Ellipse{{8.5, 0, 0}, {0, 4, 0}, 0.5, 0, 2 * zendral_geom::kPi})});
    b.add_c({ConstraintType::parallel}, {Board::W(held), Board::W(loose)});
    b.add_c(kCoincident, {Board::S(held), Board::S(arc)});
    b.add_c({ConstraintType::tangent}, {Board::W(arc), Board::W(e1)});
    const std::uint32_t touch = b.add_c({ConstraintType::tangent}, {Board::W(e1), Board::W(e2)});
    std::vector<const zm::Constraint*> list;
    for (const auto& k : b.d.constraints) list.push_back(&k);
    // The held line is listed as loose too; its weights below show that held wins.
    const auto comps = build(b.d, list, {.held = {held}, .loose = {loose, held}});
    ASSERT_TRUE(comps);
    ASSERT_EQ(comps->comps.size(), 1u);
    const Comp& c = comps->comps[0];
    // Line 4 + line 4 + arc 5 + two full ellipses 5 each, then two contact
    // parameters for each of the two curve tangencies.
    ASSERT_EQ(c.model.initial.size(), 27u);
    ASSERT_EQ(c.weights.size(), 27u);
    // Indexes follow from the lengths: held 0 to 3, loose 4 to 7, arc 8 to 12, ellipses 13 to 17
    // and 18 to 22, contact parameters 23 to 26. A greater weight makes an unknown less willing to
    // move.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(c.weights[i], 10000.0);
    for (std::size_t i = 4; i < 8; ++i) EXPECT_EQ(c.weights[i], 0.01);
    // Index 10 is the arc's radius, a length, and weighs 1. An angle weighs the radius squared, 3
    // * 3 = 9, because a turn moves the arc's end three times as far as its value in radians.
    EXPECT_EQ(c.weights[10], 1.0);
    EXPECT_EQ(c.weights[11], 9.0); // angles of a radius-3 arc
    EXPECT_EQ(c.weights[12], 9.0);
    EXPECT_EQ(c.weights[17], 16.0 + 1e-6); // ratio of an ellipse with major (4, 0)
    for (std::size_t i = 23; i < 27; ++i) EXPECT_EQ(c.weights[i], 0.001);
    // The tolerance grows with the size of the geometry: 8.5 is the x of the second ellipse's
    // centre, the largest coordinate here.
    EXPECT_DOUBLE_EQ(c.tol, 1e-9 * 8.5);

    // The contact parameters were fitted where the ellipses touch.
    const auto& rec = c.built.back();
    EXPECT_EQ(rec.id, touch);
    // The arc's tangency was prepared first and took 23 and 24, so this pair starts at 25.
    EXPECT_EQ(rec.aux_at, 25u);
    std::vector<double> rows;
    rec.eval(c.model, c.model.initial, rows);
    // No solve has run and the outlines are still 2.5 apart, from (4, 0) to (6.5, 0). So only the
    // last of the three rows is expected to be near zero.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_LT(std::abs(rows[2]), 1e-6);
}

TEST(Driver, AuxiliaryUnknownsStayWithinTheComponentLimit) {
    Board b;
    const Handle e1 = b.add({zm::Boxed<zm::Ellipse>(zm::Ellipse{{0, 0, 0}, {4, 0, 0}, 0.5, 0, 2 * zendral_geom::kPi})});
    const Handle e2 = b.add({zm::Boxed<zm::Ellipse>(zm::Ellipse{{9, 0, 0}, {4, 0, 0}, 0.5, 0, 2 * zendral_geom::kPi})});
    const std::uint32_t id = b.add_c({ConstraintType::tangent}, {Board::W(e1), Board::W(e2)});
    auto m = model::Model::build(b.d, {e1, e2});
    // Zeros pad the model to one below the limit. A tangency needs two contact parameters, which
    // would end one above it, and the refusal must leave the model's length as it was.
    m.initial.resize(MAX_COMPONENT_UNKNOWNS - 1, 0.0);
    const auto refused = interpret(b.d.constraints[0], m, 0.0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "constraint system too large");
    EXPECT_EQ(m.initial.size(), MAX_COMPONENT_UNKNOWNS - 1);

    auto fresh = model::Model::build(b.d, {e1, e2});
    // interpret appends to the model it is given, hence a fresh one: the ellipses fill indexes 0
    // to 9 and the parameters land at 10 and 11.
    const auto ok = interpret(b.d.constraints[0], fresh, 0.0);
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->id, id);
    EXPECT_EQ(ok->aux_at, 10u);
    EXPECT_EQ(fresh.initial.size(), 12u);
    // The geometry did not move; the parameters settled on the closest points.
    EXPECT_EQ(fresh.initial[0], 0.0);
    // Parameter 0 on the first ellipse is (4, 0), and pi on the second is (9 - 4, 0) = (5, 0). The
    // remainder folds away whole turns; pi and -pi name the same point, so the second is compared
    // by absolute value.
    EXPECT_NEAR(std::remainder(fresh.initial[10], 2 * zendral_geom::kPi), 0.0, 1e-6);
    EXPECT_NEAR(std::abs(std::remainder(fresh.initial[11], 2 * zendral_geom::kPi)), zendral_geom::kPi, 1e-6);
    // Solved, the two ellipses end up touching.
    const auto r = solve(b.d, {.held = {e1}, .loose = {}});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_TRUE(all_satisfied(b.d));
}

TEST(Driver, OnlyTheFirstConstraintsAreConsidered) {
    Board b;
    const Handle gone = b.seg(0, 0, 5, 1), c = b.seg(10, 0, 15, 2);
    for (std::size_t i = 0; i < MAX_CONSTRAINTS; ++i)
        b.add_c({ConstraintType::horizontal}, {Board::W(gone)});
    b.add_c({ConstraintType::horizontal}, {Board::W(c)});
    b.d.remove_entity(gone);
    const auto res = residuals(b.d);
    ASSERT_EQ(res.size(), MAX_CONSTRAINTS);
    EXPECT_EQ(res.back().first, MAX_CONSTRAINTS);
    const auto r = solve(b.d, {});
    ASSERT_TRUE(r) << r.error().message();
    // The record past the limit is not even reported as skipped: line c keeps its y of 2 although
    // its constraint is unmet.
    EXPECT_EQ(r->skipped.size(), MAX_CONSTRAINTS);
    EXPECT_TRUE(r->changed.empty());
    EXPECT_EQ(b.line(c).b.y, 2.0);
}

} // namespace
} // namespace driver_test

namespace driver_dof_test {
namespace {

using namespace zendral_constraints;
namespace zm = zendral_model;
using zm::ConstraintType;
using zm::Handle;
using zm::SubKind;

zm::GeomRef whole(Handle h) { return {h, {SubKind::whole, 0}}; }

// Ids are the list length plus one, which stays unique only while nothing is removed.
struct Lines {
    zm::Drawing d = zm::Drawing::new_metric();
    Handle a, b;
    Lines() {
        a = *d.add(zm::Space::model(), zm::Common{}, {zm::Line{{0, 0, 0}, {4, 1, 0}}});
        b = *d.add(zm::Space::model(), zm::Common{}, {zm::Line{{5, 5, 0}, {6, 9, 0}}});
    }
    void add(ConstraintType t, Handle h, std::string expr = {}) {
        zm::Constraint c;
        c.id = static_cast<std::uint32_t>(d.constraints.size() + 1);
        c.kind = {t};
        c.refs = {whole(h)};
        c.expr = std::move(expr);
        d.constraints.push_back(std::move(c));
    }
};

TEST(DriverDof, CountsWhatTheConstraintsLeaveFree) {
    {
        Lines l;
        // An empty object list asks about the whole drawing. With no constraints the count is 0
        // although both lines can move freely, so the number must be read together with the
        // message.
        const auto none = dof::dof(l.d, {});
        ASSERT_TRUE(none);
        EXPECT_EQ(none->message, "No constraints");
        EXPECT_EQ(none->dof, 0u);
        const auto lone = dof::dof(l.d, {l.a});
        ASSERT_TRUE(lone);
        EXPECT_EQ(lone->message, "4 degrees of freedom remaining");
    }
    {
        Lines l;
        l.add(ConstraintType::horizontal, l.a);
        const auto r = dof::dof(l.d, {});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->dof, 3u);
        EXPECT_EQ(r->status, dof::DofStatus::Under);
        // Only a is listed, because nothing constrains b.
        ASSERT_EQ(r->objects.size(), 1u);
        EXPECT_EQ(r->objects[0].dof, 3u);
        l.add(ConstraintType::horizontal, l.a);
        const auto twice = dof::dof(l.d, {});
        ASSERT_TRUE(twice);
        EXPECT_EQ(twice->message, "Over-constrained: 1 redundant equation");
        EXPECT_EQ(twice->constraints, 2u);
    }
    {
        Lines l;
        l.add(ConstraintType::fix, l.a);
        l.add(ConstraintType::vertical, l.b);
        // Asking for a looks at its own component, where the fix leaves nothing free. Vertical
        // leaves b with 4 - 1 = 3, and those show up only when the whole drawing is counted.
        const auto r = dof::dof(l.d, {l.a});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->message, "Fully constrained");
        ASSERT_EQ(r->objects.size(), 1u);
        EXPECT_EQ(r->objects[0].status, dof::DofStatus::Fully);
        // Both components together.
        EXPECT_EQ(dof::dof(l.d, {})->dof, 3u);
        l.add(ConstraintType::distance, l.b, "missing");
        const auto bad = dof::dof(l.d, {});
        ASSERT_FALSE(bad);
        EXPECT_TRUE(std::holds_alternative<SolveError::Param>(bad.error().v));
    }
}

} // namespace
} // namespace driver_dof_test

namespace driver_param_test {
namespace {

using namespace zendral_constraints;
namespace zm = zendral_model;
using zm::ConstraintType;
using zm::DistAxis;
using zm::Handle;
using zm::SubKind;

// The length needs a parameter `gap` that is not defined at the start, so the expressions cannot
// all be evaluated yet. The ids 4 and 5 are the numbers that appear in the messages below.
struct Circles {
    zm::Drawing d = zm::Drawing::new_metric();
    Handle circle, line;
    Circles() {
        circle = *d.add(zm::Space::model(), zm::Common{}, {zm::Circle{{0, 0, 0}, 2}});
        line = *d.add(zm::Space::model(), zm::Common{}, {zm::Line{{10, 0, 0}, {14, 0, 0}}});
        zm::Constraint r;
        r.id = 4;
        r.kind = {ConstraintType::radius};
        r.refs = {{circle, {SubKind::whole, 0}}};
        r.name = "r1";
        r.expr = "2";
        d.constraints.push_back(r);
        zm::Constraint len;
        len.id = 5;
        len.kind = {ConstraintType::distance, DistAxis::aligned};
        len.refs = {{line, {SubKind::whole, 0}}};
        len.name = "d1";
        len.expr = "gap * 2";
        d.constraints.push_back(len);
    }
    // What a parameter change may touch: expressions, parameters and geometry.
    auto state() const {
        // The tuple holds copies, so a snapshot stays as it was while the drawing changes.
        return std::tuple{d.constraints, d.parametric.parameters, radius(), length()};
    }
    double radius() const { return (*d.entity(circle))->kind.get<zm::Circle>()->radius; }
    double length() const {
        const auto* l = (*d.entity(line))->kind.get<zm::Line>();
        return std::hypot(l->b.x - l->a.x, l->b.y - l->a.y);
    }
};

TEST(DriverParameters, SetsExpressionsAndReSolves) {
    Circles c;
    // While gap is missing, nothing else can be set.
    const auto before = c.state();
    // Expressions are evaluated together, so a sound change to r1 fails on the unrelated d1.
    const auto blocked = set_parameter(c.d, "r1", "3", {});
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().message(), "parameter `d1`: parameter `d1`: unknown parameter `gap`");
    EXPECT_EQ(c.state(), before);

    // An unused name becomes a new parameter, with the blanks round its expression trimmed. d1 = 5
    // * 2 then stretches the line from 4 to 10.
    const auto created = set_parameter(c.d, "gap", " 5 ", {});
    ASSERT_TRUE(created) << created.error().message();
    ASSERT_EQ(c.d.parametric.parameters.size(), 1u);
    EXPECT_EQ(c.d.parametric.parameters[0], (zm::Parameter{"gap", "5", ""}));
    EXPECT_NEAR(c.length(), 10.0, 1e-8);

    // r1 names a constraint, so the text goes into that record's expression and the parameter list
    // keeps its one entry.
    ASSERT_TRUE(set_parameter(c.d, "r1", "3", {}));
    EXPECT_EQ(c.d.constraints[0].expr, "3");
    EXPECT_NEAR(c.radius(), 3.0, 1e-8);
    EXPECT_EQ(c.d.parametric.parameters.size(), 1u);

    const auto solved = c.state();
    struct Refusal {
        std::string name, expr, message;
    };
    for (const Refusal& r : std::vector<Refusal>{
             {"pi", "1", "invalid parameter name `pi`"},
             {"2x", "1", "invalid parameter name `2x`"},
             {"r1", "-2", "constraint 4: Radius value must be positive"},
         }) {
        const auto e = set_parameter(c.d, r.name, r.expr, {});
        ASSERT_FALSE(e) << r.name;
        EXPECT_EQ(e.error().message(), r.message);
        EXPECT_EQ(c.state(), solved);
    }
    const auto empty = set_parameter(c.d, "w", "", {});
    ASSERT_FALSE(empty);
    EXPECT_TRUE(std::holds_alternative<SolveError::Param>(empty.error().v));
    EXPECT_EQ(c.state(), solved);
}

TEST(DriverParameters, RefusesAValueThatOnlyAnObjectWithoutSizeWouldMeet) {
    Circles c;
    ASSERT_TRUE(set_parameter(c.d, "gap", "5", {}));
    const auto solved = c.state();
    // d1 = gap * 2 is the line's own length: 0 would leave it a point.
    const auto vanishing = set_parameter(c.d, "gap", "0", {});
    ASSERT_FALSE(vanishing);
    EXPECT_EQ(vanishing.error().message(),
              "constraint would over-constrain the geometry (redundant with #5)");
    EXPECT_EQ(c.state(), solved);
    const auto direct = set_parameter(c.d, "d1", "0", {});
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().message(),
              "constraint would over-constrain the geometry (redundant with #5)");
    EXPECT_EQ(c.state(), solved);
    // A short line is still a line.
    ASSERT_TRUE(set_parameter(c.d, "gap", "0.25", {}));
    EXPECT_NEAR(c.length(), 0.5, 1e-8);
}

TEST(DriverParameters, MeasuresTheCurrentGeometry) {
    zm::Drawing d = zm::Drawing::new_metric();
    const auto add = [&](zm::EntityKind k) { return *d.add(zm::Space::model(), zm::Common{}, std::move(k)); };
    const Handle circle = add({zm::Circle{{0, 0, 0}, 2}});
    const Handle h = add({zm::Line{{0, 0, 0}, {5, 0, 0}}}), v = add({zm::Line{{1, 1, 0}, {1, 4, 0}}});
    const auto W = [](Handle x) { return zm::GeomRef{x, {SubKind::whole, 0}}; };
    // measure takes a kind and its references directly, so the drawing needs no constraint for it.
    EXPECT_DOUBLE_EQ(*measure(d, {ConstraintType::radius}, {W(circle)}), 2.0);
    EXPECT_DOUBLE_EQ(*measure(d, {ConstraintType::diameter}, {W(circle)}), 4.0);
    EXPECT_NEAR(*measure(d, {ConstraintType::angular}, {W(h), W(v)}), 90.0, 1e-12);
    // The second point left of the first still measures a positive length.
    const zm::ConstraintKind hd{ConstraintType::distance, DistAxis::horizontal};
    // From (5, 0) to (1, 1) the difference in x is 1 - 5 = -4, reported as 4; y plays no part.
    EXPECT_DOUBLE_EQ(*measure(d, hd, {{h, {SubKind::end, 0}}, {v, {SubKind::start, 0}}}), 4.0);
    const auto wrong = measure(d, {ConstraintType::radius}, {W(h)});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), "Radius needs a circle or arc");
}

} // namespace
} // namespace driver_param_test
