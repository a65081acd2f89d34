/*
 * Checks what Built::prepare makes of a constraint's kind, its references and the current
 * coordinates: the form, the number of rows, the sign and target it stores, or the message it
 * refuses with. Each test builds one PrepSketch, whose objects are gathered into a Model, and
 * hands references to prep, which prepares at the model's initial coordinates. Several tests then
 * run eval at those same coordinates to see the choice reflected in the rows. Sides, nearest ends
 * and contact points follow from the coordinates in PrepSketch, so moving an object there can
 * change expectations in several tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "zendral_constraints/residuals.hpp"
#include "zendral_model/drawing.hpp"

namespace prepare_test {
namespace {

using namespace zendral_constraints::residual;
using zendral_constraints::model::Model;
namespace zm = zendral_model;
using zendral_geom::kPi;
using zendral_geom::Vec2;
using zm::ConstraintType;
using zm::DistAxis;
using zm::Handle;
using zm::SubKind;

// The handles are filled in by the constructor, and the model is built last, from objects that are
// already in the drawing.
struct PrepSketch {
    zm::Drawing d = zm::Drawing::new_metric();
    Handle h0, h1, line, slanted, vline, point, circle, small, arc, ell, ell2, spline, axis;
    Model m;

    Handle add(zm::EntityKind k) { return *d.add(zm::Space::model(), zm::Common{}, std::move(k)); }
    Handle seg(double ax, double ay, double bx, double by) {
        return add({zm::Line{{ax, ay, 0}, {bx, by, 0}}});
    }
    PrepSketch() {
        line = seg(0, 0, 10, 0);
        slanted = seg(0, 0, 10, 10);
        vline = seg(20, 0, 20, 10);
        point = add({zm::Point{{3, 4, 0}}});
        circle = add({zm::Circle{{5, 3, 0}, 3}});  // above `line`, touching it
        small = add({zm::Circle{{6, 3, 0}, 1}});   // inside `circle`
        // A quarter circle that starts at (2, 20), the point the fix case expects, and ends at (0,
        // 22).
        arc = add({zm::Arc{{0, 20, 0}, 2, 0, kPi / 2}});
        // Both ellipses have half-axes 4 and 2. This one reaches x = 30 + 4 = 34 and the next
        // begins at x = 38 - 4 = 34, so they touch at (34, 0) only.
        ell = add({zm::Boxed<zm::Ellipse>(zm::Ellipse{{30, 0, 0}, {4, 0, 0}, 0.5, 0, 2 * kPi})});
        ell2 = add({zm::Boxed<zm::Ellipse>(zm::Ellipse{{38, 0, 0}, {4, 0, 0}, 0.5, 0, 2 * kPi})});
        // An open spline from (0, -5) to (9, -1): its end lies closer to `line`.
        spline = add({zm::Boxed<zendral_geom::Spline>(zendral_geom::Spline::from_control(
            {{0, -5}, {3, -5}, {6, -2}, {9, -1}}, 3))});
        axis = seg(50, -10, 50, 10); // the line x = 50
        // Mirroring takes x to 100 - x, so (40, 0) goes to (60, 0) and (44, 1) to (56, 1): the end
        // and the start of h1.
        h0 = seg(40, 0, 44, 1);
        h1 = seg(56, 1, 60, 0); // mirror of h0 in x = 50, reversed
        // The tests read coordinates through the model, so an object added above has to be listed
        // here as well.
        m = Model::build(d, {line, slanted, vline, point, circle, small, arc, ell, ell2, spline,
                             axis, h0, h1});
    }
    static GeomRef W(Handle h) { return {h, {SubKind::whole, 0}}; }
    static GeomRef A(Handle h, SubKind k) { return {h, {k, 0}}; }

    // Prepares at m.initial, so the current geometry is the one drawn in the constructor. Kinds
    // without a dimension can leave the value at 0. A test that needs other coordinates has to
    // call Built::prepare itself.
    zendral_base::Result<Built> prep(ConstraintKind kind, std::vector<GeomRef> refs,
                                     double value = 0.0) const {
        zm::Constraint c;
        // The first table looks for this id in the finished record.
        c.id = 9;
        c.kind = kind;
        c.refs = std::move(refs);
        return Built::prepare(c, m, m.initial, value);
    }
};

// A distance kind also carries its axis, and the axis shows in the messages: "HorizontalDistance"
// for horizontal, "Aligned" for aligned.
const ConstraintKind kCoincident{ConstraintType::coincident};
const ConstraintKind kTangent{ConstraintType::tangent};
const ConstraintKind kSmooth{ConstraintType::smooth};
const ConstraintKind kAligned{ConstraintType::distance, DistAxis::aligned};
const ConstraintKind kHoriz{ConstraintType::distance, DistAxis::horizontal};
const ConstraintKind kAngular{ConstraintType::angular};

TEST(Prepare, ChoosesTheFormAndRowsByTheReferences) {
    const PrepSketch s;
    const auto W = PrepSketch::W;
    const auto A = PrepSketch::A;
    // A form says how the references are read, not which constraint it is, so the row count is
    // listed separately: TwoLines gives two rows for collinear and one for parallel, TwoCircles
    // gives one for equal, two for concentric and three for symmetric.
    struct Case {
        ConstraintKind kind;
        std::vector<GeomRef> refs;
        Form form;
        std::uint32_t rows;
        double value = 0.0;
    };
    // The flag in a form such as PointLine tells whether the references came in the reverse of the
    // order in its name: point then line gives false, circle then point gives PointCircle{true}.
    // Fixing a whole object gives no rows, while fixing one of its points gives two and stores
    // where that point is now, such as (5, 0) for the middle of a line from (0, 0) to (10, 0).
    const std::vector<Case> cases{
        {kCoincident, {A(s.line, SubKind::end), W(s.point)}, form::PointPoint{}, 2},
        {kCoincident, {W(s.point), W(s.line)}, form::PointLine{false}, 1},
        {kCoincident, {W(s.circle), W(s.point)}, form::PointCircle{true}, 1},
        {kCoincident, {W(s.ell), A(s.line, SubKind::start)}, form::PointEllipse{true}, 1},
        {{ConstraintType::collinear}, {W(s.line), W(s.slanted)}, form::TwoLines{}, 2},
        {{ConstraintType::parallel}, {W(s.line), W(s.slanted)}, form::TwoLines{}, 1},
        {{ConstraintType::concentric}, {W(s.point), W(s.ell)}, form::TwoCircles{}, 2},
        {{ConstraintType::fix}, {W(s.line)}, form::Locked{}, 0},
        {{ConstraintType::fix}, {A(s.line, SubKind::mid)}, form::FixPoint{{5, 0}}, 2},
        {{ConstraintType::fix}, {A(s.arc, SubKind::start)}, form::FixPoint{{2, 20}}, 2},
        {{ConstraintType::horizontal}, {W(s.ell)}, form::SingleLine{}, 1},
        {{ConstraintType::vertical}, {W(s.point), A(s.line, SubKind::end)}, form::TwoPoints{}, 1},
        {{ConstraintType::symmetric}, {W(s.point), A(s.line, SubKind::end), W(s.axis)},
         form::PointPoint{}, 2},
        {{ConstraintType::symmetric}, {W(s.circle), W(s.small), W(s.axis)}, form::TwoCircles{}, 3},
        {{ConstraintType::equal}, {W(s.circle), W(s.arc)}, form::TwoCircles{}, 1},
        {kAligned, {W(s.point), W(s.slanted)}, form::PointLine{false}, 1, 1.0},
        {kHoriz, {W(s.line)}, form::SingleLine{}, 1, 1.0},
        {kAngular, {W(s.arc)}, form::OneArc{}, 1, 200.0},
        {{ConstraintType::diameter}, {W(s.arc)}, form::OneCircle{}, 1, 4.0},
        // A smooth joint between objects that are not splines asks for tangency,
        // and between two lines for parallel lines.
        {kSmooth, {W(s.line), W(s.circle)}, form::LineCircle{false}, 1},
        {kSmooth, {W(s.slanted), W(s.line)}, form::TwoLines{}, 1},
        {kTangent, {W(s.ell), W(s.vline)}, form::LineEllipse{true}, 1},
    };
    for (const Case& c : cases) {
        // The cases have no label, so a failure is traced by the kind's name and the number of
        // references.
        SCOPED_TRACE(std::string(c.kind.name()) + " with " + std::to_string(c.refs.size()));
        const auto b = s.prep(c.kind, c.refs, c.value);
        ASSERT_TRUE(b) << b.error();
        EXPECT_EQ(b->form, c.form);
        EXPECT_EQ(b->rows, c.rows);
        // The references stay in the order given; a reversal is noted only in the form's flag.
        EXPECT_EQ(b->refs, c.refs);
        EXPECT_EQ(b->id, 9u);
        // None of these forms is the curve contact, which reads extra unknowns from the
        // coordinates beginning at aux_at.
        EXPECT_EQ(b->aux_at, 0u);
        // The record gives exactly the rows it announces.
        std::vector<double> out;
        b->eval(s.m, s.m.initial, out);
        EXPECT_EQ(out.size(), c.rows);
    }
}

TEST(Prepare, RefusesUnfitReferencesWithTheKindsName) {
    const PrepSketch s;
    const auto W = PrepSketch::W;
    struct Case {
        ConstraintKind kind;
        std::vector<GeomRef> refs;
        std::string message;
        // The default is a value that the dimensions accept, so a case that leaves it alone is
        // refused for its references and not for its value.
        double value = 1.0;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A handle that is not in the sketch. It has to be refused with the kind's ordinary message,
    // like an object of the wrong type.
    const GeomRef missing{Handle{999999}, {SubKind::whole, 0}};
    // Wrong counts and wrong objects come first, bad values last. NaN needs its own cases because
    // a comparison such as value < 0 is false for it. Zero is refused for a radius, though it is
    // accepted as a distance further down. An angle of 200 degrees is refused between two lines
    // but accepted for an arc in the table above; 361 is refused for the arc too.
    const std::vector<Case> cases{
        {kCoincident, {W(s.point), W(s.point), W(s.point)}, "Coincident needs two references"},
        {kCoincident, {W(s.line), W(s.circle)},
         "Coincident needs two points, or a point and a line/circle/arc/ellipse"},
        {{ConstraintType::perpendicular}, {W(s.line), missing}, "Perpendicular needs two lines"},
        {{ConstraintType::concentric}, {W(s.point), W(s.point)},
         "Concentric needs two circles, arcs or ellipses"},
        {{ConstraintType::fix}, {}, "Fix needs one reference"},
        {{ConstraintType::fix}, {missing}, "Fix needs a point or an object"},
        {{ConstraintType::horizontal}, {W(s.circle)},
         "Horizontal needs a line, an ellipse or two points"},
        {kTangent, {W(s.line)}, "Tangent needs two objects"},
        {kTangent, {W(s.line), W(s.slanted)},
         "Tangent needs a line and a circle/arc/ellipse, two curves, or a spline end and a curve"},
        {kSmooth, {W(s.spline), W(s.circle)},
         "Smooth needs an open spline and a line, arc, elliptical arc, polyline segment or open "
         "spline"},
        {kTangent, {W(s.spline), W(s.point)},
         "Tangent needs an open spline and a line, circle, arc, ellipse or spline"},
        {{ConstraintType::symmetric}, {W(s.point), W(s.point), W(s.circle)},
         "Symmetric needs two objects and a symmetry line"},
        {{ConstraintType::symmetric}, {W(s.point), W(s.line), W(s.axis)},
         "Symmetric needs two points, lines or circles and a symmetry line"},
        {{ConstraintType::equal}, {W(s.line), W(s.circle)}, "Equal needs two lines or two circles/arcs"},
        {kHoriz, {W(s.point), W(s.line)}, "HorizontalDistance needs a line or two points"},
        {kAngular, {W(s.line)}, "Angular needs two lines or an arc"},
        {{ConstraintType::radius}, {W(s.ell)}, "Radius needs a circle or arc"},
        {kAligned, {W(s.line)}, "Aligned value must be non-negative", -5.0},
        {kAligned, {W(s.line)}, "Aligned value must be non-negative", nan},
        {kHoriz, {W(s.line)}, "HorizontalDistance value must be non-negative",
         std::numeric_limits<double>::infinity()},
        {{ConstraintType::radius}, {W(s.circle)}, "Radius value must be positive", 0.0},
        {{ConstraintType::diameter}, {W(s.circle)}, "Diameter value must be positive", nan},
        {kAngular, {W(s.line), W(s.slanted)}, "angle out of range", 200.0},
        {kAngular, {W(s.arc)}, "angle out of range", 361.0},
        {kAngular, {W(s.arc)}, "angle out of range", nan},
    };
    for (const Case& c : cases) {
        const auto b = s.prep(c.kind, c.refs, c.value);
        ASSERT_FALSE(b) << c.message;
        // Compared word for word, so a changed message has to be changed here too.
        EXPECT_EQ(b.error(), c.message);
    }
}

// The value given is an unsigned size, and the direction is kept apart in scale, taken from the
// geometry at the time of preparing. The row for a distance or an angle is scale times the signed
// measure, minus the target.
TEST(Prepare, DimensionsKeepTheirCurrentDirection) {
    const PrepSketch s;
    const auto A = PrepSketch::A;
    const auto W = PrepSketch::W;
    // The second point left of the first: the horizontal distance runs backwards.
    const auto back = s.prep(kHoriz, {A(s.line, SubKind::end), W(s.point)}, 7.0);
    ASSERT_TRUE(back);
    // From x = 10 to x = 3 the signed distance is -7. The scale turns it into 7, which meets the
    // target, so the points do not have to swap sides.
    EXPECT_EQ(back->scale, -1.0);
    EXPECT_EQ(back->target, 7.0);
    const auto fwd = s.prep(kHoriz, {W(s.point), A(s.line, SubKind::end)}, 7.0);
    ASSERT_TRUE(fwd);
    EXPECT_EQ(fwd->scale, 1.0);
    // Between two points an aligned distance has no direction to keep.
    EXPECT_EQ(s.prep(kAligned, {A(s.line, SubKind::end), W(s.point)}, 7.0)->scale, 1.0);
    // A point right of a line keeps that side.
    const auto below = s.prep(kAligned, {A(s.line, SubKind::end), W(s.slanted)}, 2.0);
    ASSERT_TRUE(below);
    // Distances from a line count as positive on its left. From `slanted`, the point (10, 0) is at
    // (1 * 0 - 1 * 10) / sqrt(2), about -7.07, hence the -1.
    EXPECT_EQ(below->scale, -1.0);
    // Zero and minus zero are distances.
    EXPECT_TRUE(s.prep(kAligned, {W(s.line)}, 0.0));
    // Minus zero compares equal to zero, so a range check that looked at the sign bit would
    // wrongly refuse it.
    EXPECT_TRUE(s.prep(kAligned, {W(s.line)}, -0.0));
    // The angle's sense: from `slanted` to `line` is clockwise.
    const auto cw = s.prep(kAngular, {W(s.slanted), W(s.line)}, 45.0);
    ASSERT_TRUE(cw);
    EXPECT_EQ(cw->scale, -1.0);
    // The value comes in degrees and the target is stored in radians.
    EXPECT_NEAR(cw->target, kPi / 4, 1e-15);
    EXPECT_EQ(s.prep(kAngular, {W(s.line), W(s.slanted)}, 45.0)->scale, 1.0);
    // Held at the current angle, the residual is zero.
    std::vector<double> out;
    // The signed angle is -π/4, so the row is -1 * -π/4 - π/4 = 0.
    cw->eval(s.m, s.m.initial, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0], 0.0, 1e-12);
}

TEST(Prepare, TangencyKeepsSideAndTouching) {
    const PrepSketch s;
    const auto W = PrepSketch::W;
    // The circle lies left of `line` (above it), and right of `slanted`.
    const auto above = s.prep(kTangent, {W(s.line), W(s.circle)});
    ASSERT_TRUE(above);
    EXPECT_EQ(above->form, (Form{form::LineCircle{false}}));
    // The centre (5, 3) is 3 to the left of `line` and the radius is 3, so the row is already zero
    // on this side.
    EXPECT_EQ(above->scale, 1.0);
    const auto right = s.prep(kTangent, {W(s.circle), W(s.slanted)});
    ASSERT_TRUE(right);
    EXPECT_EQ(right->form, (Form{form::LineCircle{true}}));
    // The centre is at (3 - 5) / sqrt(2), about -1.41, from `slanted`, so the circle is kept on
    // the right. The form's flag is true because the circle was named first.
    EXPECT_EQ(right->scale, -1.0);
    // Overlapping circles are held in inner touching; the larger first gives +1.
    const auto inner = s.prep(kTangent, {W(s.circle), W(s.small)});
    ASSERT_TRUE(inner);
    // The centres are 1 apart, less than the radii added, 3 + 1 = 4, so scale -1 selects inner
    // touching.
    EXPECT_EQ(inner->scale, -1.0);
    EXPECT_EQ(inner->target, 1.0);
    const auto apart = s.prep(kTangent, {W(s.small), W(s.arc)});
    ASSERT_TRUE(apart);
    EXPECT_EQ(apart->scale, 1.0);
    // The target tells which circle is larger: here radius 1 comes before radius 2, so it is -1.
    // The centres are about 18 apart, far more than 1 + 2, which gives scale +1 for outer
    // touching.
    EXPECT_EQ(apart->target, -1.0);
}

TEST(Prepare, TwoEllipsesGetContactParameters) {
    const PrepSketch s;
    const auto W = PrepSketch::W;
    const auto b = s.prep(kTangent, {W(s.ell), W(s.ell2)});
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(b->form, (Form{form::CurveContact{}}));
    EXPECT_EQ(b->rows, 3u);
    // They touch at (34, 0): parameter 0 on the first, π on the second.
    ASSERT_EQ(b->aux.size(), 2u);
    EXPECT_NEAR(b->aux[0], 0.0, 1e-12);
    EXPECT_NEAR(b->aux[1], kPi, 1e-12);
    // The same search can be called on its own and has to give the starting values that prepare
    // stored.
    const auto g = Built::contact_guess(b->refs, s.m, s.m.initial);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->first, b->aux[0]);

    // An ellipse whose numbers are not finite has no finite sample distance.
    auto x = s.m.initial;
    // slot_of gives the index of the object's first number. The change is made in a copy, so the
    // sketch keeps its own coordinates.
    x[s.m.slot_of(s.ell2)->at] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(Built::contact_guess(b->refs, s.m, x));
    // prep would use m.initial, so the record is prepared directly with the altered coordinates.
    zm::Constraint c;
    c.kind = kTangent;
    c.refs = b->refs;
    const auto refused = Built::prepare(c, s.m, x, 0.0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Tangent could not find where the curves touch");
    // Fewer than two curves give nothing.
    EXPECT_FALSE(Built::contact_guess({W(s.ell), W(s.line)}, s.m, s.m.initial));
}

TEST(Prepare, SplineJointsPickTheirEnds) {
    const PrepSketch s;
    const auto W = PrepSketch::W;
    const auto A = PrepSketch::A;
    // Whole spline against a line: its end, at (9, -1), is the closer one.
    const auto t = s.prep(kTangent, {W(s.spline), W(s.line)});
    ASSERT_TRUE(t) << t.error();
    // SplineEnd holds whether the joint is at the spline's end, and the index of the spline among
    // the references. The end is 1 away from the line, the start (0, -5) is 5 away.
    EXPECT_EQ(t->form, (Form{form::SplineEnd{true, 0}}));
    EXPECT_EQ(t->rows, 2u);
    // The named start wins even though it is further away.
    const auto st = s.prep(kTangent, {W(s.line), A(s.spline, SubKind::start)});
    ASSERT_TRUE(st);
    EXPECT_EQ(st->form, (Form{form::SplineEnd{false, 1}}));
    // Smooth between a spline and a line joins the closest pair of ends:
    // the spline's end (9, -1) and the line's end (10, 0).
    const auto sm = s.prep(kSmooth, {W(s.spline), W(s.line)});
    ASSERT_TRUE(sm) << sm.error();
    // The first two flags say whether the joint is at the end of the first and of the second
    // object, the third asks for smoothness. The pair chosen is sqrt(2) apart; the two starts, for
    // comparison, are 5 apart.
    EXPECT_EQ(sm->form, (Form{form::EndToEnd{true, true, true}}));
    EXPECT_EQ(sm->rows, 4u);
    const auto sv = s.prep(kSmooth, {W(s.vline), W(s.spline)});
    ASSERT_TRUE(sv);
    // The line is named first here, and its start (20, 0) is nearer to the spline's end than its
    // own end (20, 10).
    EXPECT_EQ(sv->form, (Form{form::EndToEnd{false, true, true}}));
}

TEST(Prepare, SymmetricLinesPairTheCloserMirrorMatch) {
    const PrepSketch s;
    const auto W = PrepSketch::W;
    const auto b = s.prep({ConstraintType::symmetric}, {W(s.h0), W(s.h1), W(s.axis)});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->form, (Form{form::ThreeLines{true}}));
    // Two rows for each pair of ends; the flag true pairs the start of one line with the end of
    // the other.
    EXPECT_EQ(b->rows, 4u);
    std::vector<double> out;
    b->eval(s.m, s.m.initial, out);
    for (double r : out) EXPECT_NEAR(r, 0.0, 1e-12);
    // A line paired with itself is a close call. Mirrored, its ends lie 20 + 12 = 32 from their
    // namesakes and about 16.03 + 16.03 = 32.06 crosswise, so the straight pairing wins by added
    // distances. Added squares, 544 against 514, would choose the other one.
    const auto same = s.prep({ConstraintType::symmetric}, {W(s.h0), W(s.h0), W(s.axis)});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->form, (Form{form::ThreeLines{false}}));
}

} // namespace
} // namespace prepare_test
