/*
 * Evaluates hand-made residual records on a small fixed sketch and compares their rows with values
 * worked out from the geometry. The records come from make and do not pass through Built::prepare,
 * so form, target and scale can be combined freely, also for geometry that does not meet the
 * constraint. The eval helper runs a record and checks how it appends its rows, and
 * numeric_gradient calls that helper at shifted coordinates to get derivatives. Distances from a
 * line are positive on its left; for distances and angles the row is scale times the measure,
 * minus the target.
 */
#include "zendral_constraints/residuals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_constraints::residual;
using zendral_constraints::model::Model;
namespace zm = zendral_model;
using zm::ConstraintType;
using zm::DistAxis;
using zm::Handle;
using zm::SubKind;
using zendral_geom::Vec2;

using zendral_geom::kPi;

// A small sketch: lines, a point, a circle, an arc and an ellipse.
struct Fixture {
    zm::Drawing d = zm::Drawing::new_metric();
    Handle line, line30, lineneg30, point, circle, arc, ell, axis, vline, far_line;
    Model m;

    Handle add(zm::EntityKind k) { return *d.add(zm::Space::model(), zm::Common{}, std::move(k)); }
    Handle seg(double ax, double ay, double bx, double by) {
        return add({zm::Line{{ax, ay, 0}, {bx, by, 0}}});
    }
    Fixture() {
        line = seg(0, 0, 4, 0);
        // Both slanted lines are 2 long, at +30 and -30 degrees. The derivative test depends on
        // that length.
        const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
        line30 = seg(0, 0, 2 * c, 2 * s);
        lineneg30 = seg(0, 0, 2 * c, -2 * s);
        point = add({zm::Point{{1, 3, 0}}});
        // The lowest point is (2, 0), so the circle touches `line` from above.
        circle = add({zm::Circle{{2, 5, 0}, 5}});
        arc = add({zm::Arc{{0, 0, 0}, 2, 0, kPi / 2}});
        // The half-axes are 2 and 1, so the lowest point is (0, 2). There the ellipse touches both
        // `far_line` and the full circle of `arc`.
        ell = add({zm::Boxed<zm::Ellipse>(zm::Ellipse{{0, 3, 0}, {2, 0, 0}, 0.5, 0, 2 * kPi})});
        axis = seg(5, -1, 5, 1); // the line x = 5
        // As long as `line`, namely 4, and at right angles to it, so the equal and perpendicular
        // cases both expect zero.
        vline = seg(-3, 1, -3, 5);
        far_line = seg(3, 2, 7, 2); // 2 above line, parallel, same length
        m = Model::build(d, {line, line30, lineneg30, point, circle, arc, ell, axis, vline, far_line});
    }
    static GeomRef whole(Handle h) { return {h, {SubKind::whole, 0}}; }
    static GeomRef at(Handle h, SubKind k) { return {h, {k, 0}}; }
};

// Fills in only what eval needs. The row count is given by hand and has to match the form and the
// kind, because the eval helper compares it with the rows that arrive. A curve contact also needs
// aux_at, which its test sets afterwards.
Built make(ConstraintKind kind, Form form, std::vector<GeomRef> refs, std::uint32_t rows,
           double target = 0.0, double scale = 1.0) {
    Built b;
    b.kind = kind;
    b.form = form;
    b.refs = std::move(refs);
    b.rows = rows;
    b.target = target;
    b.scale = scale;
    return b;
}

std::vector<double> eval(const Built& b, const Model& m, std::span<const double> x) {
    std::vector<double> out{123.0}; // rows are appended behind what is there
    b.eval(m, x, out);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(out.size(), 1 + b.rows);
    EXPECT_EQ(out.front(), 123.0);
    // The marker in front is left out, so element 0 is the record's first row.
    return {out.begin() + 1, out.end()};
}

// Differences are taken first minus second: the line's end (4, 0) against the point (1, 3) gives 3
// and -3. Horizontal works the same way on a line's two ends, 1 - 5 = -4 for `vline`. For an
// ellipse the row spans the whole major axis, so a half-axis of 2 gives 4 in size.
TEST(Residuals, RowsOfEachSituation) {
    Fixture f;
    const auto W = Fixture::whole;
    const auto A = Fixture::at;
    const ConstraintKind coincident{ConstraintType::coincident};
    const ConstraintKind hdist{ConstraintType::distance, DistAxis::horizontal};
    const ConstraintKind aligned{ConstraintType::distance, DistAxis::aligned};
    const ConstraintKind angular{ConstraintType::angular};
    const ConstraintKind tangent{ConstraintType::tangent};
    // The row for parallel lines is the sine of the angle between them and does not depend on
    // their lengths; the plain cross product of these two would be 4 * 2 * 0.5 = 4.
    const double s30 = std::sin(kPi / 6);
    struct Case {
        const char* what;
        // An arc counts as its full circle, so the origin is at 0 - 2 = -2 from it. For a line and
        // an ellipse the row is the scaled distance of the centre less the ellipse's reach across
        // the line: 1 - 1 = 0 on the side where it lies, -1 - 1 = -2 when held to the other side.
        // A reference that the form cannot read, such as a whole circle used as a point, gives a
        // zero row, so the row count stays as announced.
        Built b;
        // A symmetric pair gives the distance of its midpoint from the axis and its offset along
        // the axis. The ends (4, 0) and (7, 2) have their midpoint at x = 5.5, which is 0.5 to the
        // right of x = 5, hence -0.5, and 2 along it. Symmetric lines repeat this for the starts,
        // where the midpoint x = 1.5 gives 3.5, and then for the ends.
        std::vector<double> want;
    } cases[] = {
        {"coincident points", make(coincident, form::PointPoint{}, {A(f.line, SubKind::end), W(f.point)}, 2), {3, -3}},
        {"point on line", make(coincident, form::PointLine{}, {W(f.point), W(f.line)}, 1), {3}},
        {"point on line, line first", make(coincident, form::PointLine{true}, {W(f.line), W(f.point)}, 1), {3}},
        {"aligned distance point-line", make(aligned, form::PointLine{}, {W(f.point), W(f.line)}, 1, 2.0, -1.0), {-5}},
        {"point on circle", make(coincident, form::PointCircle{}, {W(f.point), W(f.circle)}, 1), {std::sqrt(5.0) - 5}},
        {"point on arc's full circle", make(coincident, form::PointCircle{}, {A(f.line, SubKind::start), W(f.arc)}, 1), {-2}},
        {"point on ellipse", make(coincident, form::PointEllipse{true}, {W(f.ell), A(f.line, SubKind::start)}, 1), {4}},
        {"horizontal line", make({ConstraintType::horizontal}, form::SingleLine{}, {W(f.vline)}, 1), {-4}},
        {"vertical ellipse", make({ConstraintType::vertical}, form::SingleLine{}, {W(f.ell)}, 1), {-4}},
        {"horizontal distance kept in order", make(hdist, form::TwoPoints{}, {A(f.line, SubKind::end), A(f.line, SubKind::start)}, 1, 1.0, -1.0), {3}},
        {"aligned length of a line", make(aligned, form::SingleLine{}, {W(f.line)}, 1, 4.5), {-0.5}},
        {"parallel", make({ConstraintType::parallel}, form::TwoLines{}, {W(f.line), W(f.line30)}, 1), {s30}},
        {"perpendicular", make({ConstraintType::perpendicular}, form::TwoLines{}, {W(f.line), W(f.vline)}, 1), {0}},
        {"collinear", make({ConstraintType::collinear}, form::TwoLines{}, {W(f.line), W(f.far_line)}, 2), {2, 2}},
        {"equal lengths", make({ConstraintType::equal}, form::TwoLines{}, {W(f.line), W(f.vline)}, 1), {0}},
        {"angle +30 held", make(angular, form::TwoLines{}, {W(f.line), W(f.line30)}, 1, kPi / 6), {0}},
        {"angle -30 against +30", make(angular, form::TwoLines{}, {W(f.line), W(f.lineneg30)}, 1, kPi / 6), {-kPi / 3}},
        {"angle -30 with scale -1", make(angular, form::TwoLines{}, {W(f.line), W(f.lineneg30)}, 1, kPi / 6, -1.0), {0}},
        {"arc sweep", make(angular, form::OneArc{}, {W(f.arc)}, 1, 1.0), {kPi / 2 - 1}},
        {"diameter", make({ConstraintType::diameter}, form::OneCircle{}, {W(f.circle)}, 1, 8.0), {2}},
        {"concentric ellipse and point", make({ConstraintType::concentric}, form::TwoCircles{}, {W(f.ell), W(f.point)}, 2), {-1, 0}},
        {"circles touching outside", make(tangent, form::TwoCircles{}, {W(f.circle), W(f.arc)}, 1), {std::sqrt(29.0) - 7}},
        {"circles touching inside", make(tangent, form::TwoCircles{}, {W(f.circle), W(f.arc)}, 1, 1.0, -1.0), {std::sqrt(29.0) - 3}},
        {"line tangent to circle", make(tangent, form::LineCircle{}, {W(f.line), W(f.circle)}, 1), {0}},
        {"line tangent to ellipse, other side", make(tangent, form::LineEllipse{true}, {W(f.ell), W(f.far_line)}, 1, 0.0, -1.0), {-2}},
        {"line tangent to ellipse", make(tangent, form::LineEllipse{true}, {W(f.ell), W(f.far_line)}, 1), {0}},
        {"symmetric points", make({ConstraintType::symmetric}, form::PointPoint{}, {A(f.line, SubKind::end), A(f.far_line, SubKind::end), W(f.axis)}, 2), {-0.5, 2}},
        {"symmetric lines", make({ConstraintType::symmetric}, form::ThreeLines{}, {W(f.line), W(f.far_line), W(f.axis)}, 4), {3.5, 2, -0.5, 2}},
        {"fix point", make({ConstraintType::fix}, form::FixPoint{{1, 1}}, {W(f.point)}, 2), {0, 2}},
        {"locked", make({ConstraintType::fix}, form::Locked{}, {W(f.point)}, 0), {}},
        {"unreadable reference", make(coincident, form::PointLine{}, {W(f.circle), W(f.line)}, 1), {0}},
    };
    for (const auto& c : cases) {
        const auto got = eval(c.b, f.m, f.m.initial);
        // Fatal, because the loop below indexes both lists by the same position.
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-12) << c.what << " row " << i;
    }
}

// The gradient of one row by central differences.
std::vector<double> numeric_gradient(const Built& b, const Model& m, std::vector<double> x,
                                     std::size_t row) {
    std::vector<double> g(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The step grows with the size of the coordinate, so that it is not lost in rounding, and
        // never falls below 1e-6, so a coordinate of 0 still moves.
        const double h = 1e-6 * std::max(1.0, std::abs(x[i]));
        const double keep = x[i];
        x[i] = keep + h;
        const double up = eval(b, m, x)[row];
        x[i] = keep - h;
        const double down = eval(b, m, x)[row];
        // Puts back the stored value, since adding and subtracting h in floating point need not
        // return to it exactly. The other derivatives have to be taken at the unshifted point.
        x[i] = keep;
        g[i] = (up - down) / (2 * h);
    }
    return g;
}

TEST(Residuals, DerivativesMatchTheGeometry) {
    Fixture f;
    const auto W = Fixture::whole;
    const auto& x = f.m.initial;
    // These are the positions of each object's first number. A point takes x and y; a circle takes
    // the centre's x and y, then the radius at offset 2.
    const std::size_t p = f.m.slot_of(f.point)->at, c = f.m.slot_of(f.circle)->at;
    // Point on circle: the row moves with the point along the radial direction
    // and falls one for one with the radius.
    const Built on = make({ConstraintType::coincident}, form::PointCircle{}, {W(f.point), W(f.circle)}, 1);
    const auto g = numeric_gradient(on, f.m, x, 0);
    const double r = std::sqrt(5.0);
    // From the centre (2, 5) to the point (1, 3) is (-1, -2), of length sqrt(5), and the gradient
    // is that direction at unit length.
    EXPECT_NEAR(g[p], -1 / r, 1e-7);
    EXPECT_NEAR(g[p + 1], -2 / r, 1e-7);
    // Moving the centre has the opposite effect of moving the point.
    EXPECT_NEAR(g[c], 1 / r, 1e-7);
    EXPECT_NEAR(g[c + 2], -1.0, 1e-7);
    // Point on line: the row rises one for one as the point moves left of the line.
    const Built pl = make({ConstraintType::coincident}, form::PointLine{}, {W(f.point), W(f.line)}, 1);
    const auto gl = numeric_gradient(pl, f.m, x, 0);
    // Sliding the point along the line's direction leaves its distance unchanged.
    EXPECT_NEAR(gl[p], 0.0, 1e-7);
    EXPECT_NEAR(gl[p + 1], 1.0, 1e-7);
    // Turning the second line of an angle by da changes the row by da.
    const Built ang = make({ConstraintType::angular}, form::TwoLines{}, {W(f.line), W(f.line30)}, 1, kPi / 6);
    const auto ga = numeric_gradient(ang, f.m, x, 0);
    // A line stores its start and then its end, so the end's x and y are at offsets 2 and 3.
    const std::size_t l30 = f.m.slot_of(f.line30)->at;
    // The end is 2 long: moving it perpendicular by e turns the line by e/2.
    const Vec2 perp{-std::sin(kPi / 6), std::cos(kPi / 6)};
    EXPECT_NEAR(ga[l30 + 2] * perp.x + ga[l30 + 3] * perp.y, 0.5, 1e-6);
}

TEST(Residuals, CurveContactAndEndFrames) {
    Fixture f;
    const auto W = Fixture::whole;
    // The circle (2,5) r5 touches the line y=0 at (2,0), parameter -π/2; the
    // line is a curve only through a frame, so use the arc: the arc's full
    // circle r2 at the origin and the ellipse centred (0,3) with a=2, b=1 touch at (0,2).
    Built contact = make({ConstraintType::tangent}, form::CurveContact{}, {W(f.arc), W(f.ell)}, 3);
    std::vector<double> x = f.m.initial;
    // Taken before the two values are appended, so that it points at the first of them. They
    // follow the order of the references, the arc's first.
    contact.aux_at = static_cast<std::uint32_t>(x.size());
    x.push_back(kPi / 2);  // on the arc's circle
    x.push_back(-kPi / 2); // on the ellipse
    auto rows = eval(contact, f.m, x);
    for (double v : rows) EXPECT_NEAR(v, 0.0, 1e-12);
    // Parameter 0 on the ellipse is the point (2, 3), while the arc's circle is still at (0, 2),
    // so the gap in the first two rows is far above the bound.
    x.back() = 0.0; // a contact parameter off the joint
    rows = eval(contact, f.m, x);
    EXPECT_GT(std::abs(rows[0]) + std::abs(rows[1]), 0.1);

    // Two lines meeting end to start in one direction: no rows left.
    zm::Drawing d = zm::Drawing::new_metric();
    const Handle a = *d.add(zm::Space::model(), zm::Common{}, {zm::Line{{0, 0, 0}, {1, 0, 0}}});
    const Handle b = *d.add(zm::Space::model(), zm::Common{}, {zm::Line{{1, 0, 0}, {3, 0, 0}}});
    // Start and end coincide, so this line has no direction.
    const Handle z = *d.add(zm::Space::model(), zm::Common{}, {zm::Line{{3, 0, 0}, {3, 0, 0}}});
    const Model m = Model::build(d, {a, b, z});
    // The flags place the joint at the end of the first line and the start of the second, without
    // asking for smoothness. Smoothness adds a fourth row.
    const Built joint = make({ConstraintType::tangent}, form::EndToEnd{true, false, false}, {W(a), W(b)}, 3);
    for (double v : eval(joint, m, m.initial)) EXPECT_NEAR(v, 0.0, 1e-12);
    // Meeting a zero-length line: no frame, zero rows rather than a failure.
    const Built degenerate = make({ConstraintType::smooth}, form::EndToEnd{true, false, true}, {W(b), W(z)}, 4);
    // Compared exactly. The four announced rows still come out even though no direction can be
    // worked out.
    EXPECT_EQ(eval(degenerate, m, m.initial), (std::vector<double>(4, 0.0)));
}

TEST(Residuals, SplineEndsAndSmoothJoints) {
    zm::Drawing d = zm::Drawing::new_metric();
    const auto add = [&](zm::EntityKind k) { return *d.add(zm::Space::model(), zm::Common{}, std::move(k)); };
    // A clamped cubic arriving at (4, 0) along +x, the line y = 0, and a
    // circle centred (4, 3) through that end.
    const Handle sp = add({zm::Boxed<zendral_geom::Spline>(
        zendral_geom::Spline::from_control({{0, 2}, {1, 1}, {2, 0}, {4, 0}}, 3))});
    const Handle ground = add({zm::Line{{-1, 0, 0}, {9, 0, 0}}});
    const Handle wheel = add({zm::Circle{{4, 3, 0}, 3}});
    const Handle raised = add({zm::Line{{-1, 1, 0}, {9, 1, 0}}});
    // A line ending at the start of an arc that leaves along +x turning left.
    const Handle lead = add({zm::Line{{-2, 5, 0}, {0, 5, 0}}});
    // The arc starts at the bottom of its circle, (0, 5), where `lead` ends, and turns a quarter
    // to the left, to (1, 6).
    const Handle bend = add({zm::Arc{{0, 6, 0}, 1, 3 * kPi / 2, 0}});
    const Model m = Model::build(d, {sp, ground, wheel, raised, lead, bend});
    const auto W = Fixture::whole;
    const ConstraintKind tangent{ConstraintType::tangent};
    for (const Handle other : {ground, wheel}) {
        const Built b = make(tangent, form::SplineEnd{true, 0}, {W(sp), W(other)}, 2);
        for (double v : eval(b, m, m.initial)) EXPECT_NEAR(v, 0.0, 1e-12);
    }
    // The spline given second, against a line one unit above its end.
    const auto off = eval(make(tangent, form::SplineEnd{true, 1}, {W(raised), W(sp)}, 2), m, m.initial);
    // The first row is the distance of the spline's end from the line. The end (4, 0) is to the
    // right of y = 1, hence -1; the second row is zero because both run along +x.
    EXPECT_NEAR(off[0], -1.0, 1e-12);
    EXPECT_NEAR(off[1], 0.0, 1e-12);

    const auto smooth = eval(make({ConstraintType::smooth}, form::EndToEnd{true, false, true},
                                  {W(lead), W(bend)}, 4), m, m.initial);
    EXPECT_NEAR(smooth[0], 0.0, 1e-12);
    EXPECT_NEAR(smooth[1], 0.0, 1e-12);
    EXPECT_NEAR(smooth[2], 0.0, 1e-12);
    // The last row compares curvatures, first minus second: 0 for the line, 1 / 1 for the bend.
    EXPECT_NEAR(smooth[3], -1.0, 1e-12); // straight line into a unit-radius bend
    // Joining the arc at its wrong end leaves a gap and a reversed direction.
    const auto wrong = eval(make(tangent, form::EndToEnd{true, true, false}, {W(lead), W(bend)}, 3), m, m.initial);
    // The arc's far end is (1, 6) and the line's end is (0, 5), so the gap is (0 - 1, 5 - 6).
    EXPECT_NEAR(wrong[0], -1.0, 1e-12);
    EXPECT_NEAR(wrong[1], -1.0, 1e-12);
}

// measure gives the present size of a dimension and leaves the stored target out of it: the first
// record has target 7 but reads 4. The result is positive although the second point lies to the
// left of the first and the scale is +1.
TEST(Residuals, MeasureReadsPositiveValues) {
    Fixture f;
    const auto A = Fixture::at;
    const Built left = make({ConstraintType::distance, DistAxis::horizontal}, form::TwoPoints{},
                            {A(f.line, SubKind::end), A(f.line, SubKind::start)}, 1, 7.0, 1.0);
    EXPECT_DOUBLE_EQ(left.measure(f.m, f.m.initial), 4.0);
    const Built sweep = make({ConstraintType::angular}, form::OneArc{}, {Fixture::whole(f.arc)}, 1, 1.0);
    // Angles are read in degrees, while the rows and targets are in radians.
    EXPECT_NEAR(sweep.measure(f.m, f.m.initial), 90.0, 1e-12);
    // A record with no dimension reads 0, and no reference is needed for that.
    EXPECT_EQ(make({ConstraintType::fix}, form::Locked{}, {}, 0).measure(f.m, f.m.initial), 0.0);
}

// The prepare tests compare whole forms, so the flags inside have to count and not just which form
// it is.
TEST(Residuals, FormsCompareWithTheirPayload) {
    EXPECT_EQ(Form{form::TwoLines{}}, Form{form::TwoLines{}});
    EXPECT_NE(Form{form::SingleLine{}}, Form{form::TwoPoints{}});
    EXPECT_NE(Form{form::PointLine{true}}, Form{form::PointLine{false}});
    // The outer parentheses keep the preprocessor from splitting the argument at the commas inside
    // the braces.
    EXPECT_NE((Form{form::EndToEnd{true, false, true}}), (Form{form::EndToEnd{true, false, false}}));
    EXPECT_EQ((Form{form::FixPoint{{1, 2}}}), (Form{form::FixPoint{{1, 2}}}));
}

} // namespace
