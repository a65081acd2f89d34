// Dimensional constraint annotations: where references lie, the number
// texts, the label text and colour from the glyph records, the dimension
// lines of each kind at different zooms, visibility, culling, and the cache
// of query answers that feeds them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/parametric/parametric_annotation.hpp"

namespace zendral_ui::parametric {
namespace annotation_test {

namespace m = zendral_model;
using m::ConstraintType;
using m::DistAxis;
using m::GeomRef;
using m::Handle;
using m::Sub;
using m::SubKind;
using nlohmann::json;

// Checks how dimensional constraints become labels and lines on the canvas, and how query answers
// are cached for them. Most tests build a Sheet, add entities and constraints to it directly, and
// call annotations() with glyph records, a view and this measure, which gives each byte of text 6
// points of width and a height of 13, so positions can be worked out by hand. The shapes that come
// back are sorted by type with of() and compared in screen points. The cache tests use a Session
// with two fake query commands, whose answers are set through static variables before refresh() is
// called.
const TextMeasure kMeasure = [](std::string_view t, float) {
    return Vec2{6.0 * static_cast<double>(t.size()), 13.0};
};

// A drawing whose entities are added in model space, with their handles.
struct Sheet {
    m::Drawing d = m::Drawing::bare();

    Handle add(m::EntityKind kind) {
        auto h = d.add(m::Space::model(), m::Common{}, std::move(kind));
        EXPECT_TRUE(h);
        return *h;
    }
    Handle line(Vec2 a, Vec2 b) { return add(m::EntityKind{m::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}}); }
    Handle poly(std::vector<Vec2> pts, bool closed) {
        m::LwPolyline p;
        for (Vec2 q : pts) p.vertices.push_back(zendral_geom::PolyVertex::make(q));
        p.closed = closed;
        return add(m::EntityKind{std::move(p)});
    }
    // Puts the constraint straight into the drawing's list, without checking that its references
    // suit its kind. Later tests need that, for instance to put a radius on a line.
    m::Constraint& dim(std::uint32_t id, m::ConstraintKind kind, std::vector<GeomRef> refs,
                       std::string name, std::string expr) {
        d.constraints.push_back(m::Constraint{id, kind, std::move(refs), std::move(name),
                                              std::move(expr)});
        return d.constraints.back();
    }
};

// Refers to the object as a whole, as opposed to one of its ends, vertices or segments.
GeomRef w(Handle h) {
    return GeomRef{h, Sub{SubKind::whole, 0}};
}

m::ConstraintKind distance(DistAxis axis) {
    return {ConstraintType::distance, axis};
}

// The value is optional because a record may exist without one, which the label test tells apart
// from having no record.
Glyph record(std::uint32_t id, std::optional<double> value, bool satisfied) {
    Glyph g;
    g.id = id;
    g.dimensional = true;
    g.value = value;
    g.satisfied = satisfied;
    return g;
}

template <class T>
std::vector<T> of(const Shapes& shapes) {
    std::vector<T> out;
    // Keeps the order in which the shapes were drawn. Tests index into the result, for example
    // segment 2 as the dimension line, so a change of drawing order breaks them.
    for (const canvas::Shape& s : shapes)
        if (const T* t = std::get_if<T>(&s)) out.push_back(*t);
    return out;
}

ViewMap view_at(double scale) {
    // World point (5, 0) lies at the canvas centre (400, 300), and the scale is points per world
    // unit, with y turned over. At scale 10, world (0, 3) is at screen (350, 270).
    return ViewMap{{0, 0, 800, 600}, {5, 0}, scale};
}

TEST(ParametricAnnotation, TrimNumDropsTrailingZerosAndThePoint) {
    // Zeros are dropped only after a decimal point, so 100 with no decimals stays "100". Rounding
    // comes first and the sign survives it: -0.001 to two places is "-0.00", then "-0".
    const std::tuple<int, double, const char*> cases[] = {
        {2, 45.0, "45"},     {2, 100.0, "100"},     {2, 12.5, "12.5"},   {2, 33.333, "33.33"},
        {2, -0.001, "-0"},   {0, 100.0, "100"},     {4, 0.12345, "0.1235"}, {3, 2.0, "2"},
        {2, 1e20, "100000000000000000000"},
    };
    for (const auto& [decimals, value, text] : cases) EXPECT_EQ(trim_num(decimals, value), text) << value;
}

TEST(ParametricAnnotation, ReferencePointsByKindAndPart) {
    Sheet s;
    const Handle line = s.line({0, 0}, {4, 2});
    const Handle point = s.add(m::EntityKind{m::Point{{7, 8, 0}}});
    const Handle circle = s.add(m::EntityKind{m::Circle{{1, 1, 0}, 2}});
    // From 0 to 90 degrees: the middle at 45.
    const Handle arc = s.add(m::EntityKind{m::Arc{{0, 0, 0}, -2, 0, std::numbers::pi / 2}});
    // A whole circle's arc (end = start): the middle is half a turn on.
    const Handle full = s.add(m::EntityKind{m::Arc{{0, 0, 0}, 1, 1.0, 1.0 + 2 * std::numbers::pi}});
    const Handle open3 = s.poly({{0, 0}, {2, 0}, {2, 2}}, false);
    const Handle closed3 = s.poly({{0, 0}, {2, 0}, {2, 2}}, true);
    const Handle text = s.add(m::EntityKind{m::Text{}});
    // The arc's middle is at 45 degrees on radius 2, so both coordinates are 2 · cos 45° = √2.
    const double r2 = std::sqrt(2.0);
    struct Case {
        Handle h;
        Sub sub;
        std::optional<Vec2> at;
    };
    // A point ignores the part asked for, and a circle answers with its centre. The arc has radius
    // -2, yet starts at (2, 0), so the size of the radius counts and not its sign. Three vertices
    // have a segment 2 only when closed: it runs from (2, 2) back to (0, 0), with its middle at
    // (1, 1).
    const Case cases[] = {
        {line, Sub{SubKind::start, 0}, Vec2{0, 0}},
        {line, Sub{SubKind::end, 0}, Vec2{4, 2}},
        {line, Sub{SubKind::mid, 0}, Vec2{2, 1}},
        {line, Sub{SubKind::whole, 0}, Vec2{2, 1}},
        {line, Sub{SubKind::center, 0}, std::nullopt},
        {point, Sub{SubKind::end, 0}, Vec2{7, 8}},
        {circle, Sub{SubKind::start, 0}, Vec2{1, 1}},
        {arc, Sub{SubKind::start, 0}, Vec2{2, 0}},
        {arc, Sub{SubKind::end, 0}, Vec2{0, 2}},
        {arc, Sub{SubKind::mid, 0}, Vec2{r2, r2}},
        {arc, Sub{SubKind::vertex, 3}, Vec2{0, 0}},
        {full, Sub{SubKind::mid, 0}, Vec2{std::cos(1.0 + std::numbers::pi), std::sin(1.0 + std::numbers::pi)}},
        {open3, Sub{SubKind::vertex, 2}, Vec2{2, 2}},
        {open3, Sub{SubKind::vertex, 3}, std::nullopt},
        {open3, Sub{SubKind::segment, 1}, Vec2{2, 1}},
        {open3, Sub{SubKind::segment, 2}, std::nullopt},
        {closed3, Sub{SubKind::segment, 2}, Vec2{1, 1}},
        {closed3, Sub{SubKind::whole, 0}, std::nullopt},
        {text, Sub{SubKind::whole, 0}, std::nullopt},
        {Handle{0xFFFF}, Sub{SubKind::whole, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto at = ref_point(s.d, GeomRef{c.h, c.sub});
        ASSERT_EQ(at.has_value(), c.at.has_value()) << c.h.value << " " << c.sub.label();
        // Both sides being empty is a pass, and there is no point to compare.
        if (!at) continue;
        EXPECT_NEAR(at->x, c.at->x, 1e-12) << c.h.value << " " << c.sub.label();
        EXPECT_NEAR(at->y, c.at->y, 1e-12) << c.h.value << " " << c.sub.label();
    }
}

TEST(ParametricAnnotation, LabelsShowValuesOnlyForNumberExpressions) {
    Sheet s;
    const Handle a = s.line({0, 0}, {10, 0});
    const Handle b = s.line({0, 0}, {10, 10});
    // The expressions differ in whether they read as a plain number. "12.5" and " 45 " do, despite
    // the spaces, and show the record's value; "d1*2" and "a0+5" do not, and show their own text.
    s.dim(1, distance(DistAxis::aligned), {w(a)}, "d1", "12.5");
    s.dim(2, distance(DistAxis::aligned), {w(a)}, "d2", "d1*2");
    s.dim(3, {ConstraintType::angular}, {w(a), w(b)}, "a1", " 45 ");
    s.dim(4, {ConstraintType::angular}, {w(a), w(b)}, "a2", "a0+5");
    s.dim(5, distance(DistAxis::aligned), {w(a)}, "d5", "10");  // no glyph record
    s.dim(6, distance(DistAxis::aligned), {w(a)}, "d6", "10");  // record without a value
    s.d.constraints.push_back(m::Constraint{7, {ConstraintType::parallel}, {w(a), w(b)}, "", ""});
    // Records are matched by constraint id, not by position: the record of 6 stands fifth here,
    // since constraint 5 has none.
    const std::vector<Glyph> glyphs = {record(1, 12.5, true), record(2, 25, false),
                                       record(3, 45, true),   record(4, 50, true),
                                       record(6, std::nullopt, true)};
    const auto notes = annotations(s.d, glyphs, view_at(10), kMeasure);
    ASSERT_EQ(notes.size(), 6u) << "the geometric constraint is not annotated";
    // A distance keeps its trailing zeros, as the drawing's unit format gives them, while the
    // angle two labels on is trimmed to "45°".
    EXPECT_EQ(notes[0].label, "d1=12.5000") << "LUPREC 4 by default";
    EXPECT_EQ(notes[0].color, kDimNormal);
    EXPECT_EQ(notes[1].label, "d2=d1*2");
    EXPECT_EQ(notes[1].color, kDimFailing);
    EXPECT_EQ(notes[2].label, "a1=45\u00B0");
    EXPECT_EQ(notes[3].label, "a2=a0+5");
    // With no measured value the label falls back to the expression as typed, so the four decimals
    // do not appear.
    EXPECT_EQ(notes[4].label, "d5=10");
    EXPECT_EQ(notes[4].color, kDimNormal) << "no record: the normal colour";
    EXPECT_EQ(notes[5].label, "d6=10");
    EXPECT_EQ(notes[0].kind, "Aligned");
    EXPECT_EQ(label_tip(notes[1]),
              "Aligned constraint d2 = d1*2  (double-click to edit)");

    // The drawing's units: LUPREC 2, and architectural LUNITS 4.
    s.d.header.set("LUPREC", m::HVal::Int{2});
    // The records are the same as before; just the header changed, so the label text has to be
    // formatted from the header at each call.
    EXPECT_EQ(annotations(s.d, glyphs, view_at(10), kMeasure)[0].label, "d1=12.50");
    s.d.header.set("LUNITS", m::HVal::Int{4});
    s.d.header.set("LUPREC", m::HVal::Int{1});
    // Architectural units read 12.5 as inches: one foot, no whole inches and a half, with
    // precision 1 rounding to halves.
    EXPECT_EQ(annotations(s.d, glyphs, view_at(10), kMeasure)[0].label, "d1=1'-0 1/2\"");
}

TEST(ParametricAnnotation, AlignedDimensionLinesStay26PointsFromTheirObject) {
    Sheet s;
    const Handle h = s.line({0, 0}, {10, 0});
    const Handle v = s.line({0, 0}, {0, 10});
    // The same upright line drawn from top to bottom. Its dimension has to stay on the left, so
    // the side must not depend on which end comes first.
    const Handle down = s.line({0, 10}, {0, 0});
    s.dim(1, distance(DistAxis::aligned), {w(h)}, "d1", "10");
    s.dim(2, distance(DistAxis::aligned), {w(v)}, "d2", "10");
    s.dim(3, distance(DistAxis::aligned), {w(down)}, "d3", "10");
    for (double scale : {1.0, 10.0, 40.0}) {
        const ViewMap view = view_at(scale);
        const auto notes = annotations(s.d, {}, view, kMeasure);
        ASSERT_EQ(notes.size(), 3u);
        // Two extension lines, then the dimension line.
        for (std::size_t i = 0; i < 3; ++i) {
            const auto segs = of<canvas::Segment>(notes[i].lines);
            ASSERT_GE(segs.size(), 3u) << scale;
            const canvas::Segment dim = segs[2];
            // The start of the measured line on screen, from which the offset is taken; the third
            // line starts at its top end.
            const Vec2 p = view.to_screen(i == 0 ? Vec2{0, 0} : (i == 1 ? Vec2{0, 0} : Vec2{0, 10}));
            if (i == 0) {
                // Screen y grows downwards, so above means a smaller y. The 26 points are screen
                // distance and stay the same at every scale.
                EXPECT_NEAR(dim.a.y, p.y - 26.0, 1e-9) << "above, scale " << scale;
            } else {
                EXPECT_NEAR(dim.a.x, p.x - 26.0, 1e-9) << "to the left, scale " << scale;
            }
            // Extension lines run 4 points past the dimension line.
            EXPECT_NEAR(std::hypot(segs[0].b.x - segs[0].a.x, segs[0].b.y - segs[0].a.y), 30.0,
                        1e-9);
            // Arrowheads need a dimension line longer than 18 points. At scale 1 the line is 10
            // points long and has none; at scale 10 it is 100 points and has two. The label box is
            // there in both cases.
            const bool arrows = 10.0 * scale > 18.0;
            EXPECT_EQ(of<canvas::Mesh>(notes[i].lines).size(), arrows ? 2u : 0u) << scale;
            ASSERT_TRUE(notes[i].box);
            const Vec2 mid{(dim.a.x + dim.b.x) / 2, (dim.a.y + dim.b.y) / 2};
            EXPECT_NEAR(notes[i].box->box.center().x, mid.x, 1e-3);
            EXPECT_NEAR(notes[i].box->box.center().y, mid.y, 1e-3);
        }
    }
}

TEST(ParametricAnnotation, AxisDistancesRadiiAndAngles) {
    Sheet s;
    const Handle pt = s.add(m::EntityKind{m::Point{{0, 0, 0}}});
    const Handle circle = s.add(m::EntityKind{m::Circle{{4, 3, 0}, 2}});
    const Handle a = s.line({0, 0}, {10, 0});
    const Handle b = s.line({0, 0}, {0, 10});
    const Handle c = s.line({1, 1}, {11, 1}); // parallel to a
    // The circle is referred to by its start, which still means its centre, so the distance runs
    // from x 0 to x 4.
    s.dim(1, distance(DistAxis::horizontal), {GeomRef{pt, Sub{SubKind::end, 0}}, GeomRef{circle, Sub{SubKind::start, 0}}},
          "h", "4");
    s.dim(2, distance(DistAxis::vertical), {w(pt), w(circle)}, "v", "3");
    s.dim(3, {ConstraintType::radius}, {w(circle)}, "r", "2");
    s.dim(4, {ConstraintType::diameter}, {w(circle)}, "dia", "4");
    s.dim(5, {ConstraintType::angular}, {w(a), w(b)}, "an", "90");
    s.dim(6, {ConstraintType::angular}, {w(a), w(c)}, "par", "0");       // parallel: nothing
    s.dim(7, {ConstraintType::radius}, {w(a)}, "bad", "1");             // not a circle
    s.dim(8, distance(DistAxis::aligned), {w(pt)}, "one", "1");         // no segment
    const ViewMap view = view_at(10);
    const auto notes = annotations(s.d, {}, view, kMeasure);
    // A constraint that cannot be drawn still gives an annotation, so the positions in `notes`
    // follow the order of the constraints above.
    ASSERT_EQ(notes.size(), 8u);

    // Horizontal: the point and the circle's centre, the line 26 points above the higher.
    auto segs = of<canvas::Segment>(notes[0].lines);
    ASSERT_EQ(segs.size(), 3u);
    // The circle's centre is the higher of the two points, at screen y 270, so the line lies at
    // 244.
    EXPECT_NEAR(segs[2].a.y, view.to_screen({0, 3}).y - 26.0, 1e-9);
    EXPECT_NEAR(segs[2].a.x, view.to_screen({0, 0}).x, 1e-9);
    EXPECT_NEAR(segs[2].b.x, view.to_screen({4, 0}).x, 1e-9);
    // Vertical: 26 points right of the farther right.
    segs = of<canvas::Segment>(notes[1].lines);
    // The farther right point is the centre at world x 4, screen 390, which puts the line at 416.
    EXPECT_NEAR(segs[2].a.x, view.to_screen({4, 0}).x + 26.0, 1e-9);

    // Radius: centre to the point at 45°, one arrowhead; the label 18 right, 12 up.
    const double o = 2 * 0.7071067811865476;
    segs = of<canvas::Segment>(notes[2].lines);
    ASSERT_EQ(segs.size(), 1u);
    const Vec2 p = view.to_screen({4 + o, 3 + o});
    EXPECT_NEAR(segs[0].a.x, view.to_screen({4, 3}).x, 1e-9);
    EXPECT_NEAR(segs[0].b.x, p.x, 1e-9);
    EXPECT_EQ(of<canvas::Mesh>(notes[2].lines).size(), 1u);
    ASSERT_TRUE(notes[2].box);
    EXPECT_NEAR(notes[2].box->box.center().x, p.x + 18, 1e-3);
    EXPECT_NEAR(notes[2].box->box.center().y, p.y - 12, 1e-3);
    // Diameter: across the circle, both arrowheads.
    segs = of<canvas::Segment>(notes[3].lines);
    // Starts at the rim point opposite the one the radius uses, hence minus `o`.
    EXPECT_NEAR(segs[0].a.x, view.to_screen({4 - o, 0}).x, 1e-9);
    EXPECT_EQ(of<canvas::Mesh>(notes[3].lines).size(), 2u);

    // Angular: an arc of 25 points around the crossing at radius 1.6 · 26 points.
    const auto arcs = of<canvas::Path>(notes[4].lines);
    ASSERT_EQ(arcs.size(), 1u);
    ASSERT_EQ(arcs[0].points.size(), 25u);
    const Vec2 x = view.to_screen({0, 0});
    // The radius is 1.6 · 26 = 41.6 in screen points, so it does not follow the size of the lines
    // being measured.
    for (const Vec2& q : arcs[0].points) EXPECT_NEAR(std::hypot(q.x - x.x, q.y - x.y), 41.6, 1e-6);
    EXPECT_NEAR(arcs[0].points[0].x, x.x + 41.6, 1e-6) << "from the first line's far end";
    EXPECT_NEAR(arcs[0].points[24].y, x.y - 41.6, 1e-6) << "to the second's, up the screen";
    EXPECT_EQ(of<canvas::Mesh>(notes[4].lines).size(), 2u);
    ASSERT_TRUE(notes[4].box);
    const double phi = std::numbers::pi / 4;
    // The label lies on the bisector, 45 degrees for a right angle, at 1.35 times the arc's
    // radius: 56.16 points out, which is about 39.7 to the right of the crossing.
    EXPECT_NEAR(notes[4].box->box.center().x, x.x + 1.35 * 41.6 * std::cos(phi), 1e-3);

    for (std::size_t i : {5u, 6u, 7u}) {
        EXPECT_TRUE(notes[i].lines.empty()) << notes[i].name;
        EXPECT_FALSE(notes[i].box) << notes[i].name;
    }
}

TEST(ParametricAnnotation, VisibilityExceptionsAndCulling) {
    Sheet s;
    const Handle a = s.line({0, 0}, {10, 0});
    const Handle b = s.line({0, 5}, {10, 5});
    s.dim(1, distance(DistAxis::aligned), {w(a)}, "da", "10");
    s.dim(2, distance(DistAxis::aligned), {w(b)}, "db", "10");
    s.dim(3, distance(DistAxis::aligned), {GeomRef{a, Sub{SubKind::start, 0}}, GeomRef{b, Sub{SubKind::end, 0}}}, "dab", "1");
    // Takes the sheet by reference, so each call below sees the settings as they are by then.
    const auto names = [&](const ViewMap& view) {
        std::vector<std::string> out;
        for (const Annotation& n : annotations(s.d, {}, view, kMeasure)) out.push_back(n.name);
        return out;
    };
    EXPECT_EQ(names(view_at(10)), (std::vector<std::string>{"da", "db", "dab"}));
    // The exceptions list holds handles of geometry, not constraint ids. Line `a` hides "da", and
    // also "dab", which refers to it at one end.
    s.d.parametric.settings.dimExceptions = {a};
    EXPECT_EQ(names(view_at(10)), (std::vector<std::string>{"db"})) << "any reference listed hides it";
    s.d.parametric.settings.dimsVisible = false;
    // With dimensions switched off the same list works the other way round: constraints that touch
    // a listed object are the ones shown.
    EXPECT_EQ(names(view_at(10)), (std::vector<std::string>{"da", "dab"}));
    s.d.parametric.settings.dimExceptions.clear();
    // Off and with no exceptions, there is nothing left to show.
    EXPECT_TRUE(names(view_at(10)).empty());

    // A label point more than 40 points off the canvas gets no box; its lines stay.
    s.d.parametric.settings.dimsVisible = true;
    const ViewMap far{{0, 0, 800, 600}, {500, 0}, 1.0}; // world x 5 lies at screen −95
    const auto notes = annotations(s.d, {}, far, kMeasure);
    EXPECT_FALSE(notes[0].box);
    EXPECT_FALSE(notes[0].lines.empty());
    // 25 points outside the left edge is within the margin of 40, so the label keeps its box,
    // unlike at 95 points.
    const ViewMap near{{0, 0, 800, 600}, {430, 0}, 1.0}; // world x 5 lies at screen −25
    EXPECT_TRUE(annotations(s.d, {}, near, kMeasure)[0].box);
}

TEST(ParametricAnnotation, FarAwayGeometryIsLeftUndrawn) {
    Sheet s;
    // Each end is a finite number, but the length, 2e308, overflows a double to infinity.
    const Handle huge = s.line({-1e308, 0}, {1e308, 0});
    const Handle far = s.line({1e12, 1e12}, {1e12 + 5, 1e12});
    const Handle here = s.line({0, 0}, {5, 0});
    s.dim(1, distance(DistAxis::aligned), {w(huge)}, "h", "1");
    // One far reference is enough to leave the whole dimension undrawn, even though the other lies
    // on the canvas.
    s.dim(2, distance(DistAxis::horizontal), {GeomRef{far, Sub{SubKind::start, 0}},
                                              GeomRef{here, Sub{SubKind::end, 0}}}, "f", "1");
    s.dim(3, {ConstraintType::angular}, {w(far), w(huge)}, "a", "1");
    const auto notes = annotations(s.d, {}, view_at(10), kMeasure);
    ASSERT_EQ(notes.size(), 3u);
    for (const Annotation& a : notes) {
        // The annotations themselves remain, with their names; they just carry no shapes and no
        // box.
        EXPECT_TRUE(a.lines.empty()) << a.name;
        EXPECT_FALSE(a.box) << a.name;
    }
}

TEST(ParametricAnnotation, OnlyTheFirst2000DimensionalConstraintsAreAnnotated) {
    Sheet s;
    const Handle a = s.line({0, 0}, {10, 0});
    // Dimensions are visible, so listing `a` hides each constraint that the loop adds to it.
    s.d.parametric.settings.dimExceptions = {a};
    s.d.parametric.settings.dimsVisible = true;
    for (std::uint32_t i = 0; i < 2000; ++i)
        s.dim(i + 1, distance(DistAxis::aligned), {w(a)}, "h" + std::to_string(i), "1");
    // This line is not an exception, so its constraint would show if it were looked at. It is
    // number 2001 in the list and falls past the limit.
    const Handle b = s.line({0, 5}, {10, 5});
    s.dim(5000, distance(DistAxis::aligned), {w(b)}, "late", "1");
    EXPECT_TRUE(annotations(s.d, {}, view_at(10), kMeasure).empty())
        << "hidden ones count towards the limit";
}

TEST(ParametricAnnotation, TheLabelBoxHoldsPadlockAndText) {
    const LabelBox b = label_box({100, 50}, {60, 13});
    // Across: 3 of margin, 13 of padlock, 3 of gap, 60 of text and 3 of margin make 82, centred on
    // x 100 as 59 to 141. Down: 13 of text with 2 above and below make 17, centred on 50.
    EXPECT_EQ(b.box, (Rect{59, 41.5f, 141, 58.5f}));
    EXPECT_EQ(b.lock_at, (Vec2{62, 41.5 + 2}));
    ASSERT_TRUE(b.text_at);
    EXPECT_EQ(*b.text_at, (Vec2{78, 43.5}));

    // Filled in by hand and without lines, so the first shape painted is the box's background.
    Annotation a;
    a.label = "d1=10";
    a.color = kDimFailing;
    a.box = b;
    Shapes out;
    paint_annotation(out, a, {34, 40, 47, 255});
    const auto fill = std::get<canvas::FilledRect>(out[0]);
    // The background colour at 85 percent opacity with the channels multiplied by it: 34 becomes
    // 29, 40 becomes 34, 47 becomes 40, and 255 becomes an alpha of 217.
    EXPECT_EQ(fill.color, (Color32{29, 34, 40, 217}));
    EXPECT_FLOAT_EQ(fill.rounding, 2.0f);
    const auto text = of<canvas::Text>(out);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, "d1=10");
    EXPECT_EQ(text[0].color, kDimFailing);
    EXPECT_NEAR(of<canvas::Path>(out).front().width, 1.1375, 1e-5) << "a padlock of 13 points";
}

// --- The cache of query answers ---

json& answer(const char* which) {
    // The fake commands are free functions with no state of their own, so their answers live in
    // static variables. These outlast a test, which has to set them before use. Any name other
    // than "inspect" selects the dof answer.
    static json inspect;
    static json dof;
    return std::string_view(which) == "inspect" ? inspect : dof;
}
int& runs() {
    static int n = 0;
    return n;
}

zendral_engine::EngineResult<zendral_engine::JsonValue> fake_inspect(zendral_engine::Session&,
                                                                      const json& args) {
    // Counts the inspect query alone; fake_dof does not add to it.
    ++runs();
    EXPECT_EQ(args, json::object());
    return zendral_engine::JsonValue(answer("inspect"));
}
zendral_engine::EngineResult<zendral_engine::JsonValue> fake_dof(zendral_engine::Session&,
                                                                  const json& args) {
    // The query is asked with an empty list of handles, not with the key left out.
    EXPECT_EQ(args, (json{{"handles", json::array()}}));
    return zendral_engine::JsonValue(answer("dof"));
}

zendral_engine::CommandSpec fake(const char* name, zendral_engine::Runner run) {
    zendral_engine::CommandSpec row;
    row.name = name;
    row.title = name;
    row.run = run;
    return row;
}

TEST(ParametricCache, QueriesRunOncePerRevisionAndBadAnswersLeaveItEmpty) {
    zendral_engine::Session session = zendral_engine::Session::empty();
    Cache cache;
    // Returns false, meaning that the cache did not change.
    EXPECT_FALSE(refresh(cache, session)) << "no document";
    session.new_drawing(false);
    session.extra_commands.push_back(fake("constraints.inspect", &fake_inspect));
    session.extra_commands.push_back(fake("constraints.dof", &fake_dof));
    // The counter is static, so it is set back before anything is counted.
    runs() = 0;
    answer("inspect") = json{{"glyphs", json::parse(R"([{"id":1,"kind":"Fix","anchors":[[1,2]],
                                                         "handles":["2A"]}])")}};
    answer("dof") = json::parse(R"({"dof":0,"status":"fully","objects":[]})");

    // The new document gives the cache a new key, and that alone makes the result true, even
    // though no query runs.
    EXPECT_TRUE(refresh(cache, session)) << "first frame";
    EXPECT_EQ(runs(), 0) << "no constraints: nothing asked";
    EXPECT_TRUE(cache.glyphs.empty());

    {
        m::Drawing* d = *session.doc_mut();
        auto h = d->add(m::Space::model(), m::Common{}, m::EntityKind{m::Line{{0, 0, 0}, {1, 0, 0}}});
        ASSERT_TRUE(h);
        d->constraints.push_back(m::Constraint{1, {ConstraintType::fix}, {w(*h)}, "", ""});
        // The constraint was written straight into the drawing, so the revision has to be moved on
        // by hand. Without this refresh() would find the key unchanged and ask nothing.
        session.touch();
    }
    EXPECT_TRUE(refresh(cache, session));
    EXPECT_EQ(runs(), 1);
    ASSERT_EQ(cache.glyphs.size(), 1u);
    EXPECT_EQ(cache.glyphs[0].kind, "Fix");
    EXPECT_EQ(cache.dof.status, "fully");
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(refresh(cache, session));
    EXPECT_EQ(runs(), 1) << "frames of the same revision ask nothing";

    // An unreadable answer empties the records of the next revision.
    answer("inspect") = json{{"glyphs", json::parse(R"([{"id":"one"}])")}};
    // An array where an object is expected, next to a glyph whose id is text instead of a number,
    // so both answers are unreadable in their own way.
    answer("dof") = json::array();
    session.touch();
    EXPECT_TRUE(refresh(cache, session));
    EXPECT_EQ(runs(), 2);
    // The records of the previous revision must not linger, because they would describe
    // constraints as they used to be.
    EXPECT_TRUE(cache.glyphs.empty());
    EXPECT_EQ(cache.dof, Dof{});

    // Another document makes another key.
    answer("inspect") = json{{"glyphs", json::array()}};
    // Copied, because the next refresh() overwrites the key in the cache.
    const CacheKey before = *cache.key;
    session.new_drawing(false);
    EXPECT_TRUE(refresh(cache, session));
    EXPECT_NE(*cache.key, before);
}

} // namespace annotation_test
} // namespace zendral_ui::parametric
