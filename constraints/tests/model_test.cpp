/*
 * Checks how a drawing's entities become a flat vector of unknowns, how geometry is read back out
 * of that vector, and how a changed vector is stored in the drawing. Most tests follow one path:
 * add entities to a Sketch, call Model::build on chosen handles, query with m.initial or an edited
 * copy x, then sometimes call write_back. Queries take the vector as an argument, so edits to x
 * show up in them before the drawing changes. Many expectations index the vector directly, so they
 * depend on the order of the handles passed to build and on each slot's layout.
 */
#include "zendral_constraints/model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "sketch_drawing.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/insert.hpp"
#include "zendral_model/entity/text.hpp"

namespace {

using namespace zendral_constraints::model;
using zendral_geom::Spline;
using zendral_geom::Vec3;
namespace zm = zendral_model;
using zm::SubKind;

using zendral_geom::kPi;

// Adds shape builders to the shared drawing fixture. Each builder returns the handle that tests
// later pass to Model::build, so the order of creation need not match the order of slots.
struct Sketch : zendral_constraints::test::SketchDrawing {
    Handle polyline(std::vector<Vec2> pts, bool closed) {
        zm::LwPolyline pl;
        for (Vec2 p : pts) pl.vertices.push_back(zendral_geom::PolyVertex{p});
        pl.closed = closed;
        return add({pl});
    }
    // The shape is fixed and only the parameter range varies: centre (1, 1), major axis (2, 0),
    // ratio 0.5, hence minor axis (0, 1). Parameter 0 lies at (3, 1), pi/2 at (1, 2) and pi at
    // (-1, 1), which is where the expected points below come from.
    Handle ellipse(double start, double end) {
        return add({zm::Boxed<zm::Ellipse>(zm::Ellipse{{1, 1, 0}, {2, 0, 0}, 0.5, start, end})});
    }
    Handle spline(Spline s) { return add({zm::Boxed<Spline>(std::move(s))}); }
    // The double dereference has no check in between, so h must name an entity that is in the
    // drawing.
    const zm::Entity& entity(Handle h) const { return **d.entity(h); }
};

// Compares presence first, then coordinates. The ASSERT needs a void function and leaves only this
// helper, so a failing row does not stop the remaining rows of a table; what identifies the row in
// the output.
void expect_point(std::optional<Vec2> got, std::optional<Vec2> want, const char* what) {
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (got) {
        EXPECT_NEAR(got->x, want->x, 1e-12) << what;
        EXPECT_NEAR(got->y, want->y, 1e-12) << what;
    }
}

TEST(ModelBuild, LaysOutSlotsAndSkipsWhatItCannotSolve) {
    Sketch s;
    const Handle line = s.line({0, 0}, {4, 0});
    const Handle circle = s.add({zm::Circle{{1, 2, 0}, 3}});
    const Handle arc = s.add({zm::Arc{{0, 0, 0}, 2, 0, kPi / 2}});
    const Handle full = s.ellipse(0, 2 * kPi);
    const Handle part = s.ellipse(0, kPi);
    const Handle pl = s.polyline({{0, 0}, {1, 0}, {1, 1}}, true);
    const Handle one_vertex = s.polyline({{0, 0}}, false);
    const Handle text = s.add({zm::Boxed<zm::Text>(zm::Text{})});
    const Handle point = s.add({zm::Point{{5, 6, 7}}});
    const Handle broken = s.add({zm::Circle{{NAN, 0, 0}, 1}});
    // The list mixes solvable handles with a repeated line, a one-vertex polyline, a text, an
    // unknown handle and a circle with a NaN centre. The repeat must share the first line's slot,
    // and the other four get none.
    const Model m = Model::build(
        s.d, {line, circle, line, arc, full, part, pl, one_vertex, text, Handle{99999}, point, broken});
    ASSERT_EQ(m.slots.size(), 7u);
    const std::uint32_t lens[] = {4, 3, 5, 5, 7, 6, 2};
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < m.slots.size(); ++i) {
        EXPECT_EQ(m.slots[i].at, at) << i;
        EXPECT_EQ(m.slots[i].len, lens[i]) << i;
        // The index must map a handle to its position in slots, not to its offset in the vector.
        EXPECT_EQ(m.index.at(m.slots[i].handle), i);
        at += lens[i];
    }
    EXPECT_EQ(m.initial.size(), at);
    EXPECT_EQ(m.initial.back(), 6.0); // the point's y; z is never an unknown
    EXPECT_FALSE(m.slot_of(text));
    EXPECT_FALSE(m.slot_of(one_vertex));
    EXPECT_FALSE(m.slot_of(broken));
    // A range of 0 to 2 pi counts as a closed ellipse, so it has no end parameters to solve; the
    // half ellipse keeps them.
    EXPECT_FALSE(std::get<slot::Ellipse>(m.slot_of(full)->kind).arc);
    EXPECT_TRUE(std::get<slot::Ellipse>(m.slot_of(part)->kind).arc);
}

TEST(ModelBuild, CapsLeaveOutTheEntityThatCrossesThem) {
    Sketch s;
    // Each open polyline of 900 vertices needs 1800 unknowns. Two make 3600, and the third would
    // cross the cap.
    std::vector<Vec2> many(900);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = {double(i), double(i % 7)};
    const Handle a = s.polyline(many, false), b = s.polyline(many, false);
    const Handle c = s.polyline(many, false); // 5400 unknowns in all
    // Listed after the rejected polyline on purpose: an entity that does not fit is passed over,
    // and building goes on, so these 4 unknowns still get a slot and bring the total to 3604.
    const Handle small = s.line({0, 0}, {1, 1});
    // 501 control points would take 1002 unknowns.
    std::vector<Vec2> ctrl(501);
    for (std::size_t i = 0; i < ctrl.size(); ++i) ctrl[i] = {double(i), 0.0};
    const Handle big_spline = s.spline(Spline::from_control(ctrl, 3));
    const Model m = Model::build(s.d, {a, b, c, small, big_spline});
    EXPECT_TRUE(m.slot_of(a));
    EXPECT_TRUE(m.slot_of(b));
    EXPECT_FALSE(m.slot_of(c));
    EXPECT_TRUE(m.slot_of(small));
    EXPECT_FALSE(m.slot_of(big_spline));
    EXPECT_LE(m.initial.size(), MAX_UNKNOWNS);
}

TEST(ModelQueries, PointsPerSlotAndPart) {
    Sketch s;
    const Handle line = s.line({0, 0}, {4, 2});
    const Handle circle = s.add({zm::Circle{{1, 2, 0}, 3}});
    const Handle arc = s.add({zm::Arc{{0, 0, 0}, 2, 0, kPi / 2}});
    const Handle full = s.ellipse(0, 2 * kPi);
    const Handle part = s.ellipse(0, kPi);
    const Handle pl = s.polyline({{0, 0}, {1, 0}, {1, 1}}, false);
    const Handle point = s.add({zm::Point{{5, 6, 0}}});
    const Model m = Model::build(s.d, {line, circle, arc, full, part, pl, point});
    const auto P = [](double x, double y) { return std::optional<Vec2>(Vec2{x, y}); };
    const std::optional<Vec2> none;
    const double r2 = std::sqrt(2.0);
    // Each row names an entity, a part of it and the point wanted, with none where that part does
    // not exist. Ellipse vertices are quadrants counted from 0 at the major axis end, so index 4
    // is out of range. A partial ellipse has a mid at the middle parameter, pi/2, giving (1, 2),
    // while a full one has neither ends nor a mid.
    struct Case {
        Handle h;
        zm::Sub sub;
        std::optional<Vec2> want;
        const char* what;
    } cases[] = {
        {line, {SubKind::start, 0}, P(0, 0), "line start"},
        {line, {SubKind::mid, 0}, P(2, 1), "line mid"},
        {line, {SubKind::whole, 0}, none, "line whole"},
        {line, {SubKind::center, 0}, none, "line centre"},
        {circle, {SubKind::center, 0}, P(1, 2), "circle centre"},
        {circle, {SubKind::start, 0}, none, "circle start"},
        {arc, {SubKind::end, 0}, P(0, 2), "arc end"},
        {arc, {SubKind::mid, 0}, P(r2, r2), "arc mid"},
        {full, {SubKind::start, 0}, none, "full ellipse start"},
        {full, {SubKind::mid, 0}, none, "full ellipse mid"},
        {full, {SubKind::vertex, 1}, P(1, 2), "ellipse quadrant 1"},
        {full, {SubKind::vertex, 2}, P(-1, 1), "ellipse quadrant 2"},
        {full, {SubKind::vertex, 4}, none, "ellipse quadrant 4"},
        {part, {SubKind::mid, 0}, P(1, 2), "elliptical arc mid"},
        {part, {SubKind::end, 0}, P(-1, 1), "elliptical arc end"},
        {pl, {SubKind::end, 0}, P(1, 1), "polyline end"},
        {pl, {SubKind::vertex, 1}, P(1, 0), "polyline vertex 1"},
        {pl, {SubKind::vertex, 3}, none, "polyline vertex 3"},
        {point, {SubKind::whole, 0}, P(5, 6), "point whole"},
        {point, {SubKind::end, 0}, none, "point end"},
        {Handle{4242}, {SubKind::start, 0}, none, "no slot"},
    };
    for (const auto& c : cases) expect_point(m.point(m.initial, {c.h, c.sub}), c.want, c.what);
    // A vector too short for the slot yields nothing.
    const std::vector<double> short_x(m.initial.begin(), m.initial.begin() + 5);
    // The line fills 0 to 3 and the circle 4 to 6, so five values reach no further than the
    // circle's centre x.
    EXPECT_FALSE(m.point(short_x, {circle, {SubKind::center, 0}}));
}

TEST(ModelQueries, LinesCirclesSweepsAndEllipses) {
    Sketch s;
    const Handle closed = s.polyline({{0, 0}, {2, 0}, {2, 2}}, true);
    const Handle open = s.polyline({{0, 0}, {2, 0}, {2, 2}}, false);
    const Handle two = s.polyline({{0, 0}, {3, 4}}, false);
    const Handle arc = s.add({zm::Arc{{0, 0, 0}, 2, 1.0, 1.0}});
    const Handle part = s.ellipse(0.5, 2.0);
    const Model m = Model::build(s.d, {closed, open, two, arc, part});
    const auto& x = m.initial;
    // Segment i runs from vertex i to the next one, and in a closed polyline segment 2 of three
    // vertices wraps from (2, 2) back to (0, 0). The open polyline has only segments 0 and 1.
    const auto closing = m.line(x, {closed, {SubKind::segment, 2}});
    ASSERT_TRUE(closing);
    EXPECT_EQ(closing->first, (Vec2{2, 2}));
    EXPECT_EQ(closing->second, (Vec2{0, 0}));
    EXPECT_FALSE(m.line(x, {open, {SubKind::segment, 2}}));
    EXPECT_FALSE(m.line(x, {open, {SubKind::whole, 0}}));
    // A polyline taken as a whole counts as a line only when it has a single segment; the
    // three-vertex one above is ambiguous and yields nothing.
    EXPECT_TRUE(m.line(x, {two, {SubKind::whole, 0}}));
    EXPECT_DOUBLE_EQ(*m.arc_sweep(x, {arc, {}}), 2 * kPi); // a vanishing sweep is a full turn
    EXPECT_EQ(m.circle(x, {arc, {}})->second, 2.0);
    const auto e = m.ellipse(x, {part, {}});
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->arc);
    EXPECT_EQ(e->start, 0.5);
    EXPECT_EQ(e->end, 2.0);
    // The anchor is the minor axis end, (1, 1) + (0, 1), even though the start is asked for. The
    // arc's own start at parameter 0.5 would be about (2.76, 1.48).
    expect_point(m.anchor(x, {part, {SubKind::start, 0}}), Vec2{1, 2}, "ellipse anchor");
    EXPECT_FALSE(m.anchor(x, {two, {}}));
}

TEST(ModelLockIndices, FollowTheSlotLayout) {
    Sketch s;
    const Handle line = s.line({0, 0}, {1, 0});
    const Handle circle = s.add({zm::Circle{{1, 2, 0}, 3}});
    const Handle pl = s.polyline({{0, 0}, {1, 0}, {1, 1}}, true);
    const Handle open = s.polyline({{0, 0}, {1, 0}, {1, 1}}, false);
    const Model m = Model::build(s.d, {line, circle, pl, open});
    using V = std::vector<std::size_t>;
    // Expected positions in the vector: the line takes 0 to 3, the circle 4 to 6, the closed
    // polyline 7 to 12 and the open one 13 to 18. Adding or reordering handles in the build call
    // shifts these numbers.
    struct Case {
        Handle h;
        zm::Sub sub;
        std::optional<V> want;
    } cases[] = {
        {line, {SubKind::end, 0}, V{2, 3}},
        {line, {SubKind::center, 0}, std::nullopt},
        {circle, {SubKind::whole, 0}, V{4, 5, 6}},
        {circle, {SubKind::center, 0}, V{4, 5}},
        {circle, {SubKind::start, 0}, std::nullopt},
        {pl, {SubKind::end, 0}, V{11, 12}},
        {pl, {SubKind::vertex, 1}, V{9, 10}},
        {pl, {SubKind::segment, 0}, V{7, 8, 9, 10}},
        {pl, {SubKind::segment, 2}, V{11, 12, 7, 8}},
        {open, {SubKind::segment, 2}, std::nullopt},
        {open, {SubKind::vertex, 3}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Order matters in this comparison. The closing segment gives 11, 12, 7, 8, its start
        // vertex before its end vertex, and not a sorted list. A part the entity lacks gives
        // nullopt rather than an empty list.
        const auto got = m.lock_indices({c.h, c.sub});
        EXPECT_EQ(got, c.want) << c.sub.label();
    }
}

TEST(ModelEndFrame, LinesArcsAndEllipticalArcs) {
    Sketch s;
    const Handle line = s.line({1, 1}, {4, 5});
    const Handle arc = s.add({zm::Arc{{0, 0, 0}, 2, 0, kPi / 2}});
    const Handle pl = s.polyline({{0, 0}, {2, 0}, {2, 2}}, false);
    const Handle part = s.ellipse(0, kPi);
    const Handle circle = s.add({zm::Circle{{0, 0, 0}, 1}});
    const Model m = Model::build(s.d, {line, arc, pl, part, circle});
    const auto& x = m.initial;
    // The last argument chooses the end, true for the far one, and here it overrides the start
    // named in the reference. The direction is (3, 4) / 5, so tangent x is 0.6.
    const auto lf = m.end_frame(x, {line, {SubKind::start, 0}}, true);
    ASSERT_TRUE(lf);
    EXPECT_EQ(lf->point, (Vec2{4, 5}));
    EXPECT_DOUBLE_EQ(lf->tangent.x, 0.6);
    // The near end of the arc is (2, 0), where counter-clockwise travel points along (0, 1).
    // Curvature is one over the radius, 1 / 2.
    const auto af = m.end_frame(x, {arc, {}}, false);
    ASSERT_TRUE(af);
    EXPECT_NEAR(af->tangent.y, 1.0, 1e-12); // counter-clockwise at the start too
    EXPECT_DOUBLE_EQ(af->curvature, 0.5);
    // The frame comes from the last segment, (2, 0) to (2, 2), not from the polyline as a whole.
    const auto pf = m.end_frame(x, {pl, {SubKind::end, 0}}, true);
    ASSERT_TRUE(pf);
    EXPECT_EQ(pf->point, (Vec2{2, 2}));
    EXPECT_NEAR(pf->tangent.y, 1.0, 1e-12);
    const auto ef = m.end_frame(x, {part, {SubKind::end, 0}}, true);
    ASSERT_TRUE(ef);
    EXPECT_NEAR(ef->point.x, -1.0, 1e-12);
    // A full circle has no ends, so there is no frame to give.
    EXPECT_FALSE(m.end_frame(x, {circle, {}}, true));
}

TEST(ModelWriteBack, NormalisesWhatTheSolverLeftSigned) {
    Sketch s;
    const Handle circle = s.add({zm::Circle{{0, 0, 9}, 1}});
    const Handle arc = s.add({zm::Arc{{0, 0, 0}, 1, 0.25, 1.0}});
    const Handle part = s.ellipse(0.3, 2.0);
    const Handle still = s.line({0, 0}, {1, 1});
    const Model m = Model::build(s.d, {circle, arc, part, still});
    // Where the arc's and ellipse's ends are drawn before the change.
    auto x = m.initial;
    // The circle occupies 0 to 2 and the arc 3 to 7, with the radius third in both, hence indices
    // 2 and 5.
    x[2] = -2.0; // circle radius
    x[5] = -1.5; // arc radius
    // Taken with the radius still at -1.5, which draws the start opposite its angle. A stored
    // radius of 1.5 needs both angles turned by pi to keep these two points.
    const auto arc_start = m.point(x, {arc, {SubKind::start, 0}});
    const auto arc_end = m.point(x, {arc, {SubKind::end, 0}});
    const std::size_t e = m.slot_of(part)->at;
    // With a major axis of length 2, a ratio of 2 makes the other axis 4 long. Written back, the
    // longer axis becomes the major one, so the length is 4 and the ratio 0.5, and the parameters
    // must shift for the ends to stay put.
    x[e + 4] = 2.0; // ellipse ratio above 1
    const auto ell_start = m.point(x, {part, {SubKind::start, 0}});
    const auto ell_end = m.point(x, {part, {SubKind::end, 0}});
    x[m.slot_of(still)->at] += 1e-14; // below the change tolerance

    const auto written = m.write_back(s.d, x);
    // Only entities that really changed are reported. The line moved by 1e-14 and is left out.
    EXPECT_EQ(written, (std::vector<Handle>{circle, arc, part}));
    const auto& c = *s.entity(circle).kind.get<zm::Circle>();
    EXPECT_EQ(c.radius, 2.0);
    // The elevation is not part of the vector, so writing a new radius must leave it as it was.
    EXPECT_EQ(c.center.z, 9.0);

    // Rebuilding from the drawing shows what was stored, not what the solver vector held, so the
    // ends are compared across the normalisation.
    const Model after = Model::build(s.d, {arc, part});
    expect_point(after.point(after.initial, {arc, {SubKind::start, 0}}), arc_start, "arc start");
    expect_point(after.point(after.initial, {arc, {SubKind::end, 0}}), arc_end, "arc end");
    const auto& el = *s.entity(part).kind.get<zm::Ellipse>();
    EXPECT_NEAR(el.ratio, 0.5, 1e-15);
    EXPECT_NEAR(std::hypot(el.major.x, el.major.y), 4.0, 1e-12);
    expect_point(after.point(after.initial, {part, {SubKind::start, 0}}), ell_start, "ell start");
    expect_point(after.point(after.initial, {part, {SubKind::end, 0}}), ell_end, "ell end");

    // Non-finite values are never written.
    auto bad = after.initial;
    // Index 0 is the arc's centre x. One bad coordinate holds back the whole arc, and the ellipse
    // is unchanged, so the list is empty.
    bad[0] = NAN;
    EXPECT_TRUE(after.write_back(s.d, bad).empty());
}

TEST(ModelSplines, FitPointsAreSolvedAndRefitted) {
    Sketch s;
    Spline fitted = Spline::fit_with({{0, 0}, {1, 1}, {2, 0}, {3, 1}}, false, {});
    ASSERT_EQ(fitted.fit.size(), 4u);
    // The same curve with a nonzero tolerance need not pass through its fit points, so its control
    // points become the unknowns instead.
    Spline approx = fitted;
    approx.fit_opts.tolerance = 0.1;
    const Handle hf = s.spline(fitted), ha = s.spline(approx);
    const Model m = Model::build(s.d, {hf, ha});
    const auto& kf = std::get<slot::Spline>(m.slot_of(hf)->kind);
    const auto& ka = std::get<slot::Spline>(m.slot_of(ha)->kind);
    EXPECT_TRUE(kf.fit && kf.ends);
    EXPECT_EQ(kf.points, 4u);
    EXPECT_FALSE(ka.fit);
    EXPECT_EQ(ka.points, approx.control.size());
    EXPECT_TRUE(ka.ends); // a fitted spline's knots are clamped
    EXPECT_TRUE(m.is_spline({hf, {}}));

    auto x = m.initial;
    // Four fit points take eight values, so offset 7 is the y of the fourth.
    x[m.slot_of(hf)->at + 7] = 3.0; // the last fit point moves up
    EXPECT_EQ(m.write_back(s.d, x), (std::vector<Handle>{hf}));
    const auto& got = *s.entity(hf).kind.get<Spline>();
    ASSERT_EQ(got.fit.size(), 4u);
    EXPECT_EQ(got.fit[3], (Vec2{3, 3}));
    // Storing the fit point is not enough: the curve itself must be refitted so that its end
    // reaches y = 3.
    EXPECT_NEAR(got.eval(got.hi()).y, 3.0, 1e-9);

    const auto f = m.end_frame(x, {hf, {SubKind::end, 0}}, true);
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->point.y, 3.0, 1e-9);

    // Fit points collapsed onto one spot fit no curve: nothing is written.
    const Model again = Model::build(s.d, {hf});
    auto collapsed = again.initial;
    for (std::size_t i = 0; i < collapsed.size(); ++i) collapsed[i] = 1.0;
    // A copy, not a reference, so that the later comparison is not between the spline and itself.
    const Spline before = *s.entity(hf).kind.get<Spline>();
    EXPECT_TRUE(again.write_back(s.d, collapsed).empty());
    EXPECT_EQ(*s.entity(hf).kind.get<Spline>(), before);
}

// Builds a drawing with block B and one reference to it, and hands the reference's handle back
// through the parameter. The handle stays usable with the returned drawing.
zm::Drawing with_block(Handle& insert) {
    Sketch s;
    auto block = std::make_shared<zm::Block>(zm::Block::make("B"));
    block->base = {1, 0, 0};
    block->entities.push(zm::Entity{Handle{1}, zm::Common{}, {zm::Line{{1, 0, 0}, {2, 0, 0}}}});
    // The negative radius is deliberate: its size is used, so the arc starts at (2, 0) and not at
    // (0, 0).
    block->entities.push(zm::Entity{Handle{2}, zm::Common{}, {zm::Arc{{1, 0, 0}, -1, 0, kPi}}});
    s.d.blocks["B"] = block;
    zm::Insert ins;
    ins.block = "B";
    ins.insert = {10, 10, 0};
    ins.rotation = kPi / 2;
    ins.scale = {2, 2, 1};
    insert = s.add({zm::Boxed<zm::Insert>(ins)});
    return s.d;
}

TEST(ModelRigid, BlockReferencesMoveTheirPointsRigidly) {
    Handle h;
    zm::Drawing d = with_block(h);
    // Each block point is taken relative to the base, scaled, rotated, then moved to the insertion
    // point. The line end (2, 0) becomes (1, 0), then (2, 0), then (0, 2), and lands on (10, 12).
    const auto pts = rigid_points(d, *(*d.entity(h))->kind.get<zm::Insert>());
    // line start, line end, arc start, arc end, arc centre
    ASSERT_EQ(pts.size(), 5u);
    expect_point(pts[0], Vec2{10, 10}, "line start");
    expect_point(pts[1], Vec2{10, 12}, "line end");
    expect_point(pts[2], Vec2{10, 12}, "arc start");
    expect_point(pts[3], Vec2{10, 8}, "arc end");

    const Model m = Model::build(d, {h});
    // For a block reference, vertex i means rigid point i. This loop also covers the arc centre,
    // which has no literal value above.
    for (std::uint32_t i = 0; i < pts.size(); ++i)
        expect_point(m.point(m.initial, {h, {SubKind::vertex, i}}), pts[i], "rigid point");
    auto x = m.initial;
    // Index 2 is the rotation. Turned by pi in total, the line end's offset of (2, 0) becomes (-2,
    // 0), which gives (8, 10).
    x[2] += kPi / 2; // turn a further quarter
    expect_point(m.point(x, {h, {SubKind::vertex, 1}}), Vec2{8, 10}, "turned");
    EXPECT_EQ(m.write_back(d, x), (std::vector<Handle>{h}));
    EXPECT_NEAR((*d.entity(h))->kind.get<zm::Insert>()->rotation, kPi, 1e-12);
}

TEST(RefPoints, DistinctAttachablePoints) {
    Sketch s;
    const Handle circle = s.add({zm::Circle{{1, 2, 0}, 3}});
    const Handle line = s.line({0, 0}, {2, 0});
    // Start, end and mid of this zero-length line coincide at (1, 1), so only the first of them is
    // offered.
    const Handle dot = s.line({1, 1}, {1, 1});
    const auto subs = [&](Handle h) {
        std::vector<std::string> out;
        for (const auto& [sub, _] : ref_points(s.d, h)) out.push_back(sub.label());
        return out;
    };
    EXPECT_EQ(subs(circle), (std::vector<std::string>{"center"}));
    EXPECT_EQ(subs(line), (std::vector<std::string>{"start", "end", "mid"}));
    EXPECT_EQ(subs(dot), (std::vector<std::string>{"start"}));
    EXPECT_TRUE(ref_points(s.d, Handle{777}).empty());
}

} // namespace
