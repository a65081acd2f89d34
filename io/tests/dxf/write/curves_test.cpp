// The records of the curve and point kinds, checked as the exact group lists
// the entity writer appends, and read back through the reader.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "dxf/read/walker.hpp"
#include "dxf_test_util.hpp"
#include "../write_test_util.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_io/dxf_write_entity.hpp"

namespace zendral_io {
namespace {

using dxf_write::Ctx;
using dxf_write::W;
using test::cat;
using test::expect_groups;
using test::head;
using test::kNan;
using test::make;
using test::P;
using test::read_back;
using test::written;
using zendral_color::Color;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::EntityKindVariant;
using zendral_model::Handle;
using zendral_model::Helix;
using zendral_model::HelixConstrain;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_geom::kPi;
using zendral_geom::PolyVertex;
using zendral_geom::Spline;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using Tags = std::vector<Tag>;

using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;

// Sets the thickness alone and leaves the other common properties at their defaults, so a record
// built with it should differ from the plain one by at most a group 39.
Common thick(double t) {
    Common c;
    c.thickness = t;
    return c;
}

// ---- golden group lists ---------------------------------------------------

Spline control_spline() {
    // The smallest clamped quadratic: three control points and degree 2 need 3 + 2 + 1 = 6 knots.
    // It has no weights and no fit points, so tests add those to a copy and see just the groups
    // that they bring in.
    Spline s;
    s.degree = 2;
    s.knots = {0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
    s.control = {{0.0, 0.0}, {1.0, 2.0}, {3.0, 0.0}};
    return s;
}

// Each case pairs an entity with its whole expected record. Order and absence count as much as
// values, so a group that is moved, added or dropped fails the case. The default head takes the
// first six groups; what follows it belongs to the kind.
TEST(DxfWriteCurves, RecordsByKind) {
    struct Case {
        const char* name;
        Entity e;
        Tags expected;
    };
    zendral_model::LwPolyline lw;
    // After the position come the bulge, the start width and the end width. The first vertex has
    // one non-zero width, which is enough for both 40 and 41 to be written; the second has only a
    // bulge, so it gets 42 and no widths; the third has equal widths and no bulge.
    lw.vertices = {PolyVertex{{0.0, 0.0}, 0.0, 0.0, 2.0}, PolyVertex{{5.0, 0.0}, 0.5, 0.0, 0.0},
                   PolyVertex{{5.0, 5.0}, 0.0, 1.0, 1.0}};
    // Closed is bit 1 and plinegen bit 128 of group 70, so both together give the 129 expected
    // below.
    lw.closed = true;
    lw.plinegen = true;
    // A positive constant width is written as group 43 even though some vertices carry widths of
    // their own; neither replaces the other.
    lw.const_width = 0.25;
    lw.elevation = -2.0;

    zendral_model::LwPolyline open_lw;
    open_lw.vertices = {PolyVertex::make({1.0, 2.0})};
    // Only a constant width above zero produces group 43, so this record goes straight from the
    // flags to the vertex.
    open_lw.const_width = -1.0;

    Spline weighted = control_spline();
    // Two weights for three control points: each 41 comes right after its own point, and the third
    // point has none. Having weights at all adds the rational bit, which turns the flags from 8
    // into 12.
    weighted.weights = {1.0, 0.5}; // shorter than the control points

    // The lists are joined two at a time, hence the nesting, and a P stands for the three
    // coordinate groups of one point. Point and arc angles are held in radians and written in
    // degrees, so kPi / 4 becomes 45 and 3 * kPi / 2 becomes 270. The ellipse's 41 and 42 are not
    // converted: 0.25 and 3.0 go out as they are. Group 39 comes before the point for lines,
    // circles and arcs but after it for a POINT.
    const std::vector<Case> cases = {
        {"line with thickness", make(zendral_model::Line{{1, 2, 3}, {4, 5, 6}}, thick(2.5)),
         cat(head("LINE", "AcDbLine"), cat({R(39, 2.5)}, cat(P(10, 1, 2, 3), P(11, 4, 5, 6))))},
        {"line without thickness", make(zendral_model::Line{{1, 2, 3}, {4, 5, 6}}),
         cat(head("LINE", "AcDbLine"), cat(P(10, 1, 2, 3), P(11, 4, 5, 6)))},
        {"point with angle and thickness: 39 after the point",
         make(zendral_model::Point{{7, 8, 9}, kPi / 4}, thick(1.0)),
         cat(head("POINT", "AcDbPoint"), cat(P(10, 7, 8, 9), {R(39, 1.0), R(50, 45.0)}))},
        {"point at angle zero", make(zendral_model::Point{{7, 8, 9}, 0.0}),
         cat(head("POINT", "AcDbPoint"), P(10, 7, 8, 9))},
        {"circle", make(zendral_model::Circle{{1, 1, 0}, 3.0}, thick(-1.0)),
         cat(head("CIRCLE", "AcDbCircle"), cat({R(39, -1.0)}, cat(P(10, 1, 1, 0), {R(40, 3.0)})))},
        {"arc whose end is below its start keeps both angles",
         make(zendral_model::Arc{{0, 0, 0}, 2.0, 3 * kPi / 2, kPi / 2}),
         cat(head("ARC", "AcDbCircle"),
             cat(P(10, 0, 0, 0), {R(40, 2.0), S(100, "AcDbArc"), R(50, 270.0), R(51, 90.0)}))},
        {"arc angles beyond a turn are not brought into one",
         make(zendral_model::Arc{{0, 0, 0}, 1.0, -kPi / 2, 5 * kPi / 2}, thick(0.5)),
         cat(head("ARC", "AcDbCircle"),
             cat({R(39, 0.5)}, cat(P(10, 0, 0, 0),
                                   {R(40, 1.0), S(100, "AcDbArc"), R(50, -90.0), R(51, 450.0)})))},
        {"ellipse never writes a thickness",
         make(zendral_model::Ellipse{{1, 2, 0}, {4, 0, 0}, 0.5, 0.25, 3.0}, thick(3.0)),
         cat(head("ELLIPSE", "AcDbEllipse"),
             cat(P(10, 1, 2, 0), cat(P(11, 4, 0, 0), {R(40, 0.5), R(41, 0.25), R(42, 3.0)})))},
        {"lightweight polyline with widths, bulge, elevation and thickness", make(lw, thick(0.75)),
         cat(head("LWPOLYLINE", "AcDbPolyline"),
             {I(90, 3), I(70, 129), R(43, 0.25), R(38, -2.0), R(39, 0.75), R(10, 0.0), R(20, 0.0),
              R(40, 0.0), R(41, 2.0), R(10, 5.0), R(20, 0.0), R(42, 0.5), R(10, 5.0), R(20, 5.0),
              R(40, 1.0), R(41, 1.0)})},
        {"lightweight polyline with a negative constant width", make(open_lw),
         cat(head("LWPOLYLINE", "AcDbPolyline"), {I(90, 1), I(70, 0), R(10, 1.0), R(20, 2.0)})},
        {"lightweight polyline without vertices", make(zendral_model::LwPolyline{}),
         cat(head("LWPOLYLINE", "AcDbPolyline"), {I(90, 0), I(70, 0)})},
        {"control-point spline ignores a thickness", make(control_spline(), thick(2.0)),
         cat(head("SPLINE", "AcDbSpline"),
             cat({I(70, 8), I(71, 2), I(72, 6), I(73, 3), I(74, 0), R(42, 1e-10), R(43, 1e-10),
                  R(40, 0.0), R(40, 0.0), R(40, 0.0), R(40, 1.0), R(40, 1.0), R(40, 1.0)},
                 cat(P(10, 0, 0, 0), cat(P(10, 1, 2, 0), P(10, 3, 0, 0)))))},
        {"weights follow their control points, as far as they go", make(weighted),
         cat(head("SPLINE", "AcDbSpline"),
             cat({I(70, 12), I(71, 2), I(72, 6), I(73, 3), I(74, 0), R(42, 1e-10), R(43, 1e-10),
                  R(40, 0.0), R(40, 0.0), R(40, 0.0), R(40, 1.0), R(40, 1.0), R(40, 1.0)},
                 cat(P(10, 0, 0, 0),
                     cat({R(41, 1.0)}, cat(P(10, 1, 2, 0), cat({R(41, 0.5)}, P(10, 3, 0, 0)))))))},
        {"ray ignores a thickness", make(zendral_model::Ray{{{1, 2, 3}, {0, 1, 0}}}, thick(1.0)),
         cat(head("RAY", "AcDbRay"), cat(P(10, 1, 2, 3), P(11, 0, 1, 0)))},
        {"construction line", make(zendral_model::XLine{{{-1, 0, 0}, {0.6, 0.8, 0}}}, thick(1.0)),
         cat(head("XLINE", "AcDbXline"), cat(P(10, -1, 0, 0), P(11, 0.6, 0.8, 0)))},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since all the cases fail at the same source line.
        SCOPED_TRACE(c.name);
        expect_groups(written(c.e), c.expected);
    }
}

// NaN has to be replaced in the number that is written, but the choice to write an optional group
// is made on the original value. These cases pin both halves, because NaN differs from zero and
// yet is not greater than zero.
TEST(DxfWriteCurves, NotFiniteValuesAreWrittenAsZero) {
    // A NaN thickness is "not zero": its group is written, as 0.0.
    expect_groups(
        written(make(zendral_model::Line{{kNan, 1, 2}, {3, 4, 5}}, thick(kNan))),
        cat(head("LINE", "AcDbLine"), cat({R(39, 0.0)}, cat(P(10, 0, 1, 2), P(11, 3, 4, 5)))));
    // An angle of exactly zero leaves out group 50, but NaN does not compare equal to zero, so the
    // group appears with 0.0.
    expect_groups(written(make(zendral_model::Point{{0, 0, 0}, kNan})),
                  cat(head("POINT", "AcDbPoint"), cat(P(10, 0, 0, 0), {R(50, 0.0)})));
    zendral_model::LwPolyline lw;
    // The NaN start width makes the vertex write both widths, its zero end width included, and the
    // NaN bulge brings in 42. All three come out as 0.0.
    lw.vertices = {PolyVertex{{1.0, 1.0}, kNan, kNan, 0.0}};
    // The elevation follows the "not zero" rule like thickness, so 38 is written as 0.0, in
    // contrast to the constant width below.
    lw.elevation = kNan;
    lw.const_width = kNan; // not greater than zero: no 43
    expect_groups(written(make(lw)), cat(head("LWPOLYLINE", "AcDbPolyline"),
                                         {I(90, 1), I(70, 0), R(38, 0.0), R(10, 1.0), R(20, 1.0),
                                          R(40, 0.0), R(41, 0.0), R(42, 0.0)}));
}

TEST(DxfWriteCurves, OwnerPaperSpaceAndPropertiesReachTheHead) {
    Common c;
    c.layer = "Walls";
    c.color = Color::Index{1};
    W w;
    const Drawing drawing = Drawing::bare();
    // Calls the entity writer directly, because this test has to choose the owner handle and the
    // paper space flag itself. The expected head shows where they land: the owner in 330, and 67
    // between the AcDbEntity marker and the layer.
    dxf_write::entity(w, drawing, make(zendral_model::Circle{{0, 0, 0}, 1.0}, c), "B0", true, Ctx{});
    expect_groups(w.tags, cat({S(0, "CIRCLE"), S(5, "2A"), S(330, "B0"), S(100, "AcDbEntity"),
                               I(67, 1), S(8, "Walls"), I(62, 1), S(100, "AcDbCircle")},
                              cat(P(10, 0, 0, 0), {R(40, 1.0)})));
}

// A proxy is skipped as a whole even though it carries tags that could be copied out. The counter
// must stay put too: a skipped entity uses up no handle.
TEST(DxfWriteCurves, ProxyEntitiesWriteNothing) {
    zendral_model::Unknown u;
    u.dxf_type = "ACAD_PROXY_ENTITY";
    u.tags = {{8, "0"}, {90, "499"}};
    W w;
    // A recognisable start value, so that the check below can tell an untouched counter from one
    // that moved.
    w.next = 0x500;
    EXPECT_TRUE(written(make(u), w).empty());
    EXPECT_EQ(w.next, 0x500u);
}

// ---- splines --------------------------------------------------------------

TEST(DxfWriteCurves, SplineFlags) {
    // The flags add up from bits: 8 is always there in these cases, 1 is for closed, 4 for any
    // weights, and 2 for a closed spline whose knots do not start clamped. A closed uniform spline
    // with weights is therefore 8 + 1 + 4 + 2 = 15.
    struct Case {
        const char* name;
        std::size_t degree;
        std::vector<double> knots;
        bool closed;
        std::vector<double> weights;
        std::int64_t flags;
    };
    // Clamped at degree 3: the first four knots are equal, one more than the degree.
    const std::vector<double> clamped = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    // No repeated knot at the start, so this counts as periodic, but only when the spline is also
    // closed: the open case below with these knots gets 12, without bit 2.
    const std::vector<double> uniform = {0, 1, 2, 3, 4, 5, 6};
    // The later cases mark the edges of the clamped test. With degree 3 the knots 0 to 3 must
    // agree, so {0, 0, 0, 1, ...} fails at knot 3 and gets 11, while at degree 1 two equal knots
    // are enough for 9. A list too short to hold degree + 1 knots also gets 11, but an empty one
    // gets 9.
    const std::vector<Case> cases = {
        {"open", 3, clamped, false, {}, 8},
        {"open with weights", 3, clamped, false, {1, 1, 1}, 12},
        {"open with all weights one is still rational", 3, uniform, false, {1, 1, 1, 1}, 12},
        {"closed, clamped knots", 3, clamped, true, {}, 9},
        {"closed, uniform knots", 3, uniform, true, {}, 11},
        {"closed, clamped, with weights", 3, clamped, true, {1, 2}, 13},
        {"closed, uniform, with weights", 3, uniform, true, {1, 2}, 15},
        {"closed without knots", 3, {}, true, {}, 9},
        {"closed, knot count equal to the degree", 3, {0, 0, 0}, true, {}, 11},
        {"closed, knot count below the degree", 3, {0}, true, {}, 11},
        {"closed, degree 1, first two knots equal", 1, {2, 2, 3, 4}, true, {}, 9},
        {"closed, first knot repeated only degree times",
         3,
         {0, 0, 0, 1, 2, 3, 4, 4, 4},
         true,
         {},
         11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spline s;
        s.degree = c.degree;
        s.knots = c.knots;
        s.closed = c.closed;
        s.weights = c.weights;
        const Tags g = written(make(s));
        ASSERT_GT(g.size(), 6u);
        // The head fills positions 0 to 5, so the flags are at 6, followed by the degree and the
        // knot count. A change in the length of the default head would shift all three.
        EXPECT_EQ(g[6], I(70, c.flags));
        EXPECT_EQ(g[7], I(71, static_cast<std::int64_t>(c.degree)));
        EXPECT_EQ(g[8], I(72, static_cast<std::int64_t>(c.knots.size())));
    }
}

// Fit tolerance and tangents are written only when there are fit points to go with them. The same
// spline is written three times while its fit data changes, so the order of the edits matters.
TEST(DxfWriteCurves, FitDataOnlyWithFitPoints) {
    Spline s = control_spline();
    s.fit_opts.start_tangent = Vec2{1.0, 0.0};
    s.fit_opts.end_tangent = Vec2{0.0, -1.0};
    s.fit_opts.tolerance = 0.01;
    const Tags knots_and_control =
        cat({R(40, 0.0), R(40, 0.0), R(40, 0.0), R(40, 1.0), R(40, 1.0), R(40, 1.0)},
            cat(P(10, 0, 0, 0), cat(P(10, 1, 2, 0), P(10, 3, 0, 0))));

    // Tangents and tolerance without fit points mean nothing.
    expect_groups(written(make(s)),
                  cat(head("SPLINE", "AcDbSpline"), cat({I(70, 8), I(71, 2), I(72, 6), I(73, 3),
                                                         I(74, 0), R(42, 1e-10), R(43, 1e-10)},
                                                        knots_and_control)));

    // With fit points present, 74 counts them, 44 and the tangents 12 and 13 come before the
    // knots, and the fit points themselves come last as 11. The flags stay at 8.
    s.fit = {{0.0, 0.0}, {1.5, 1.0}, {3.0, 0.0}};
    expect_groups(
        written(make(s)),
        cat(head("SPLINE", "AcDbSpline"),
            cat({I(70, 8), I(71, 2), I(72, 6), I(73, 3), I(74, 3), R(42, 1e-10), R(43, 1e-10),
                 R(44, 0.01)},
                cat(P(12, 1, 0, 0),
                    cat(P(13, 0, -1, 0),
                        cat(knots_and_control,
                            cat(P(11, 0, 0, 0), cat(P(11, 1.5, 1, 0), P(11, 3, 0, 0)))))))));

    // Only the tangent that is set; a fit tolerance of zero is still written.
    s.fit_opts.start_tangent.reset();
    // Zero is a real tolerance here, unlike a zero thickness or elevation, which leaves its group
    // out.
    s.fit_opts.tolerance = 0.0;
    const Tags g = written(make(s));
    ASSERT_GT(g.size(), 17u);
    // Six head groups and the seven from 70 to 43 come first, so 44 is at position 13. The end
    // tangent fills 14 to 16 directly after it, which proves that no 12 was written in between.
    expect_groups(Tags(g.begin() + 13, g.begin() + 17), cat({R(44, 0.0)}, P(13, 0, -1, 0)));
}

// ---- helices --------------------------------------------------------------

// A clockwise cone of four turns, narrowing upwards.
Helix sample_helix() {
    // The values are picked so that the derived ones are easy to check: the height of 10 over 4
    // turns gives 2.5 per turn, and the start angle of a quarter turn puts the start point
    // straight above the centre in y.
    Helix h;
    h.center = {1.0, 2.0, 3.0};
    h.baseRadius = 2.0;
    h.topRadius = 1.0;
    h.height = 10.0;
    h.turns = 4.0;
    h.startAngle = kPi / 2;
    h.ccw = false;
    h.constrain = HelixConstrain::turns;
    return h;
}

// A helix is a spline record followed by an AcDbHelix section, under a single handle. The spline
// part is checked against what the model itself computes, so this test covers how the curve is
// written, not how well it approximates a helix.
TEST(DxfWriteCurves, HelixWritesItsSplineThenItsOwnData) {
    const Helix h = sample_helix();

    // The spline is flat and its z values come in a separate list, one for each control point. The
    // sizes must match before the loop below indexes both with the same k.
    const auto [spline, heights] = h.spline3();
    ASSERT_FALSE(spline.control.empty());
    ASSERT_EQ(spline.control.size(), heights.size());

    // The flags are 0 here, without the 8 that flat splines get, because this curve leaves the
    // plane.
    Tags expected =
        cat(head("HELIX", "AcDbSpline"), {I(70, 0), I(71, static_cast<std::int64_t>(spline.degree)),
                                          I(72, static_cast<std::int64_t>(spline.knots.size())),
                                          I(73, static_cast<std::int64_t>(spline.control.size())),
                                          I(74, 0), R(42, 1e-10), R(43, 1e-10)});
    for (const double k : spline.knots) expected.push_back(R(40, k));
    for (std::size_t k = 0; k < spline.control.size(); ++k)
        expected = cat(expected, P(10, spline.control[k].x, spline.control[k].y, heights[k]));
    // The start point lies a quarter turn round, at the base's height and
    // radius; 40 is the top radius.
    expected =
        cat(expected,
            cat({S(100, "AcDbHelix"), I(90, 29), I(91, 63)},
                cat(P(10, 1, 2, 3),
                    cat(P(11, 1, 4, 3), cat(P(12, 0, 0, 1), {R(40, 1.0), R(41, 4.0), R(42, 2.5),
                                                             I(290, 0), I(280, 1)})))));
    // The thickness of 5 appears nowhere in the expected list: like a plain spline, a helix
    // ignores it.
    expect_groups(written(make(h, thick(5.0))), expected);

    // The curve climbs from the base to the top.
    EXPECT_NEAR(heights.front(), 3.0, 1e-9);
    // Base height 3 plus height 10.
    EXPECT_NEAR(heights.back(), 13.0, 1e-6);
}

// Group 42 is the height divided by the turns, 6 / 8 = 0.75 in the last case. Zero or negative
// turns give 0.0 instead of a division. The cases also fix the numbers for the constraint: 0 for
// turnHeight, 1 for turns (in the test above) and 2 for height.
TEST(DxfWriteCurves, HelixTurnHeightAndHandedness) {
    struct Case {
        double turns;
        bool ccw;
        HelixConstrain constrain;
        Tags tail; // 42, 290, 280
    };
    const std::vector<Case> cases = {
        {0.0, true, HelixConstrain::height, {R(42, 0.0), I(290, 1), I(280, 2)}},
        {-2.0, true, HelixConstrain::turnHeight, {R(42, 0.0), I(290, 1), I(280, 0)}},
        {8.0, false, HelixConstrain::turnHeight, {R(42, 0.75), I(290, 0), I(280, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        Helix h;
        h.height = 6.0;
        h.turns = c.turns;
        h.ccw = c.ccw;
        h.constrain = c.constrain;
        const Tags g = written(make(h));
        ASSERT_GE(g.size(), 3u);
        // The three groups of interest close the record, so they are counted from the end and the
        // length of the spline part does not matter.
        expect_groups(Tags(g.end() - 3, g.end()), c.tail);
    }
}

// ---- 3D polylines ---------------------------------------------------------

TEST(DxfWriteCurves, Polyline3dWithVerticesAndItsEnd) {
    // A 3D polyline is several records: the POLYLINE, one VERTEX per point and a SEQEND. The later
    // ones name the polyline's handle, 2A, as their owner.
    zendral_model::Polyline3d pl;
    pl.points = {{1, 2, 3}, {4, 5, 6}};
    pl.closed = true;
    Common c;
    c.layer = "Pipes";
    c.color = Color::Index{4};
    c.linetype = "Dashed";
    // Colour, linetype and thickness show up in the POLYLINE record alone; the vertices and the
    // SEQEND repeat only the layer.
    c.thickness = 1.5;

    W w;
    // Starting at 1FF makes the second vertex cross into 200, which shows that handles are counted
    // and printed in hexadecimal.
    w.next = 0x1FF;
    const Tags vertex_head = {S(100, "AcDbEntity"), S(8, "Pipes"), S(100, "AcDbVertex"),
                                S(100, "AcDb3dPolylineVertex")};
    // In the POLYLINE's 70, bit 8 marks a 3D polyline and bit 1 a closed one, giving 9; each
    // vertex has 32. The point under 10 is a fixed origin, not the first vertex, and 39 follows
    // it.
    const Tags expected =
        cat({S(0, "POLYLINE"), S(5, "2A"), S(330, "1F"), S(100, "AcDbEntity"), S(8, "Pipes"),
             S(6, "Dashed"), I(62, 4), S(100, "AcDb3dPolyline"), I(66, 1)},
            cat(P(10, 0, 0, 0),
                cat({R(39, 1.5), I(70, 9)},
                    cat({S(0, "VERTEX"), S(5, "1FF"), S(330, "2A")},
                        cat(vertex_head,
                            cat(P(10, 1, 2, 3),
                                cat({I(70, 32), S(0, "VERTEX"), S(5, "200"), S(330, "2A")},
                                    cat(vertex_head,
                                        cat(P(10, 4, 5, 6),
                                            {I(70, 32), S(0, "SEQEND"), S(5, "201"), S(330, "2A"),
                                             S(100, "AcDbEntity"), S(8, "Pipes")})))))))));
    expect_groups(written(make(pl, c), w), expected);
    // The polyline's own handle is not taken from the counter.
    EXPECT_EQ(w.next, 0x202u);
}

// Without points the sequence must still be ended: 66 stays 1 and the SEQEND takes the one handle
// used, moving the counter from 10 to 11.
TEST(DxfWriteCurves, Polyline3dWithoutPointsIsTheHeadAndItsEnd) {
    W w;
    w.next = 0x10;
    expect_groups(
        written(make(zendral_model::Polyline3d{}), w),
        cat(head("POLYLINE", "AcDb3dPolyline"),
            cat({I(66, 1)}, cat(P(10, 0, 0, 0), {I(70, 8), S(0, "SEQEND"), S(5, "10"), S(330, "2A"),
                                                 S(100, "AcDbEntity"), S(8, "0")}))));
    EXPECT_EQ(w.next, 0x11u);
}

TEST(DxfWriteCurves, SubRecordHandlesStopAtTheTopOfTheRange) {
    zendral_model::Polyline3d pl;
    pl.points = {{0, 0, 0}, {1, 1, 1}};
    W w;
    // Leaves room for two more handles, while two vertices and a SEQEND ask for three. The counter
    // stays at the maximum instead of wrapping round to zero, so the last handle is given out
    // twice.
    w.next = std::numeric_limits<std::uint64_t>::max() - 1;
    const Tags g = written(make(pl), w);
    std::vector<std::string> handles;
    // A record's handle is the 5 directly after its 0 group. The POLYLINE is passed over because
    // its handle does not come from the counter. Starting at 1 keeps g[k - 1] in range.
    for (std::size_t k = 1; k < g.size(); ++k)
        if (g[k].code == 5 && g[k - 1].code == 0 && g[k - 1].str() != "POLYLINE")
            handles.push_back(g[k].str());
    EXPECT_EQ(handles, (std::vector<std::string>{"FFFFFFFFFFFFFFFE", "FFFFFFFFFFFFFFFF",
                                                 "FFFFFFFFFFFFFFFF"}));
}

// ---- reading back ---------------------------------------------------------

// Checks a value that went through the degree conversion and puts the
// original in its place, so that the rest can be compared exactly.
void settle(double& got, double want) {
    // Turning radians into degrees and back can change the last bits, so this value gets a
    // tolerance instead of an exact match.
    EXPECT_NEAR(got, want, 1e-12);
    got = want;
}

// Writes each kind, reads it back and compares whole entities, so a property lost on either side
// shows up without a check of its own. The common properties are all set to something other than
// plain defaults for that reason.
TEST(DxfWriteCurves, EachKindReadsBackEqual) {
    Common props;
    props.layer = "Edges";
    props.color = Color::Index{3};
    props.linetype = "Center";
    props.lineweight = zendral_model::Lineweight::of_mm100(35);
    props.ltscale = 2.0;
    props.thickness = 0.5;

    Spline fitted = Spline::fit_with({{0, 0}, {1, 2}, {3, 1}, {4, 4}}, false, {});
    ASSERT_TRUE(fitted.is_valid());
    Spline rational = control_spline();
    // One weight for each control point, unlike the short list in the record test.
    rational.weights = {1.0, 0.5, 1.0};

    zendral_model::LwPolyline lw;
    lw.vertices = {PolyVertex{{0.0, 0.0}, 0.5, 0.0, 2.0}, PolyVertex::make({5.0, 0.0}),
                   PolyVertex{{5.0, 5.0}, -1.0, 1.0, 1.0}};
    lw.closed = true;
    lw.plinegen = true;
    lw.const_width = 0.25;
    lw.elevation = 3.0;

    struct Case {
        const char* name;
        Entity e;
        // Needed just for the point and the arc, whose angles pass through degrees. The ellipse's
        // parameters are written unconverted and must come back exactly.
        std::function<void(Entity&)> settle_angles; // none: all comes back exactly
    };
    const std::vector<Case> cases = {
        {"line", make(zendral_model::Line{{1, 2, 3}, {4, 5, 6}}, props), {}},
        {"point", make(zendral_model::Point{{7, 8, 9}, 0.3}, props),
         [](Entity& e) { settle(e.kind.get<zendral_model::Point>()->angle, 0.3); }},
        {"circle", make(zendral_model::Circle{{1, 1, 0}, 3.0}, props), {}},
        {"arc", make(zendral_model::Arc{{0, 0, 0}, 2.0, 1.25, 0.5}, props),
         [](Entity& e) {
             settle(e.kind.get<zendral_model::Arc>()->start, 1.25);
             settle(e.kind.get<zendral_model::Arc>()->end, 0.5);
         }},
        {"ellipse", make(zendral_model::Ellipse{{1, 2, 0}, {4, 1, 0}, 0.5, 0.25, 3.0}, props), {}},
        {"lightweight polyline", make(lw, props), {}},
        {"3D polyline",
         make(zendral_model::Polyline3d{{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}, true}, props),
         {}},
        {"spline", make(control_spline(), props), {}},
        {"rational spline", make(rational, props), {}},
        {"fitted spline", make(fitted, props), {}},
        {"ray", make(zendral_model::Ray{{{1, 2, 3}, {0, 1, 0}}}, props), {}},
        {"construction line", make(zendral_model::XLine{{{-1, 0, 0}, {0.6, 0.8, 0}}}, props), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        // Matters for the 3D polyline, whose vertices and SEQEND draw their handles from this
        // counter.
        w.next = 0x300;
        const auto back = read_back(written(c.e, w));
        // One entity for each case, also for the 3D polyline: its vertex and end records must be
        // gathered into it and not come back as entities of their own.
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].owner, "1F");
        EXPECT_FALSE(back[0].paper);
        // A copy, because the steps below overwrite the fields that cannot be compared exactly
        // before the final comparison.
        Entity got = back[0].entity;
        // Kinds without a thickness group lose it on the way.
        if (!c.e.kind.get<zendral_model::Ellipse>() && !c.e.kind.get<Spline>() &&
            !c.e.kind.get<zendral_model::Ray>() && !c.e.kind.get<zendral_model::XLine>()) {
            EXPECT_EQ(got.common.thickness, 0.5);
        }
        // Done after the check above, so that a wrong thickness is still caught for the kinds that
        // carry it, while the others can pass the full comparison.
        got.common.thickness = c.e.common.thickness;
        if (c.settle_angles) c.settle_angles(got);
        EXPECT_EQ(got, c.e);
    }
}

// A helix cannot be compared as a whole: several of its fields are not written as such and have to
// be worked out from the groups, so each is checked with the tolerance that it needs.
TEST(DxfWriteCurves, HelixReadsBackWithItsShape) {
    const Helix h = sample_helix();

    const auto back = read_back(written(make(h)));
    ASSERT_EQ(back.size(), 1u);
    const Helix* got = back[0].entity.kind.get<Helix>();
    // The record opens with a complete spline section, so this makes sure that the reader
    // recognises a helix and does not settle for a spline.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->center, h.center);
    EXPECT_DOUBLE_EQ(got->baseRadius, 2.0);
    // The top radius travels only in the spline's last control point.
    EXPECT_NEAR(got->topRadius, 1.0, 1e-6);
    // No group holds the height itself; the helix section has 2.5 per turn and 4 turns, which make
    // 10.
    EXPECT_NEAR(got->height, 10.0, 1e-9);
    EXPECT_DOUBLE_EQ(got->turns, 4.0);
    // The angle is not written either. It shows only in the start point, (1, 4) seen from the
    // centre (1, 2), which is a quarter turn.
    EXPECT_NEAR(got->startAngle, kPi / 2, 1e-12);
    EXPECT_FALSE(got->ccw);
    EXPECT_EQ(got->constrain, HelixConstrain::turns);
}

} // namespace
} // namespace zendral_io
