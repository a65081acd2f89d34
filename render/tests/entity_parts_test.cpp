/*
 * Feeds small hand-built drawings to entity_parts and checks the display list that comes back. An
 * entity made by ent goes through draw, which sets up a builder and a top-level context, and
 * kinds, vertices and shapes then read the resulting primitives in drawing order. Expected
 * coordinates are written out by hand or taken from the geometry helpers and sent through the same
 * transform. Tests that need a plot styler, a block budget, inherited transparency or a nesting
 * depth set up the builder and context themselves. Header variables live in the drawing, so tables
 * of cases that set them build a new drawing for each case.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "entity_parts.hpp"
#include "point.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/plotstyle.hpp"

#include "render_test_support.hpp"

namespace zendral_render {
namespace {

using zendral_model::Block;
using zendral_model::EntityKind;
using zendral_model::HVal;
using zendral_model::KindId;
using zendral_geom::Vec3;
using Pts = std::vector<Vec2>;

using zendral_render::test::kNaN;
using zendral_render::test::kInf;
// Shared by the entity and the default context. Entities placed inside blocks get other handles,
// so finding this one on a primitive from a block shows that it was tagged with the outer entity's
// handle.
constexpr std::uint64_t kHandle = 0x2A;

// Every entity starts with kHandle. Helpers and tests that need to tell entities apart overwrite
// the handle on the returned value.
Entity ent(EntityKind kind, Common common = {}) {
    Entity e;
    e.handle = Handle{kHandle};
    e.common = std::move(common);
    e.kind = std::move(kind);
    return e;
}

Common with_linetype(std::string name) {
    Common c;
    c.linetype = std::move(name);
    return c;
}

// The drawing every test starts from: the bare tables plus a dashed linetype
// (dash 0.5, gap 0.25) and one with dots.
Drawing drawing() {
    Drawing d = Drawing::bare();
    d.linetypes.push_back(Linetype::simple("DASHED", "", {0.5, -0.25}));
    // Positive lengths are dashes, negative ones gaps and zero is a dot. This pattern is 1.0 long:
    // a dash to 0.5, a dot at 0.75 and a gap up to 1.0.
    d.linetypes.push_back(Linetype::simple("DASHDOT", "", {0.5, -0.25, 0.0, -0.25}));
    return d;
}

// Settings for one call of draw. Left as they are, they keep coordinates unchanged and draw for
// the canvas rather than for plotting. A handle of 0 makes the context that of a viewport's
// contents.
struct Draw {
    Options opts;
    Mat3 transform;
    bool plot = false;
    std::uint64_t handle = kHandle;
};

// Enters at entity_parts with no styler set, so plot styles play no part here; the tests about
// them call entity with their own builder. The drawing is only read, and may be drawn again with
// other settings.
DisplayList draw(const Drawing& d, const Entity& e, const Draw& how = {}) {
    Builder b(how.opts);
    b.plot = how.plot;
    Ctx ctx = Ctx::top(d, Handle{how.handle});
    ctx.transform = how.transform;
    entity_parts(b, ctx, e);
    // The list is a member of a local object, which a plain return would copy; the explicit move
    // hands its vertex arrays over instead.
    return std::move(b.list);
}

// A primitive holds no coordinates itself, just a start and a count into one of the list's two
// vertex arrays. Triangles and masks index tris and the other kinds index points, so the primitive
// must come from the same list that is passed in. The result is a copy.
Pts vertices(const DisplayList& l, const DPrim& p) {
    const std::vector<Vec2>& src = p.kind == kTris || p.kind == kMask ? l.tris : l.points;
    return Pts(src.begin() + p.first, src.begin() + p.first + p.count);
}

// Keeps the drawing order, so a comparison also catches a mask that comes after its frame or a dot
// on the wrong side of a dash.
std::vector<std::uint8_t> kinds(const DisplayList& l) {
    std::vector<std::uint8_t> out;
    for (const DPrim& p : l.prims) out.push_back(p.kind);
    return out;
}

// The vertices of every primitive, in drawing order.
std::vector<Pts> shapes(const DisplayList& l) {
    std::vector<Pts> out;
    for (const DPrim& p : l.prims) out.push_back(vertices(l, p));
    return out;
}

// Lets expected shapes be written in drawing units and compared in output units.
Pts mapped(const Pts& pts, const Mat3& m) {
    Pts out;
    for (Vec2 p : pts) out.push_back(m.apply(p));
    return out;
}

void expect_pts(const Pts& got, const Pts& want, const std::string& what) {
    // A fatal assertion leaves just this helper, not the test that called it. It keeps the loop
    // below from reading past the end of the shorter list, while the calling test goes on with its
    // next check.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " vertex " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " vertex " << i;
    }
}

void expect_shapes(const std::vector<Pts>& got, const std::vector<Pts>& want,
                   const std::string& what) {
    // As in expect_pts, a wrong number of pieces ends this helper alone. A count mismatch
    // therefore gives one message instead of a run of vertex errors.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        expect_pts(got[i], want[i], what + " piece " + std::to_string(i));
}

// Builds a polyline from positions alone. A width of 0 gives a thin line drawn with the pen; a
// positive width is a real width in drawing units, which can be filled.
zendral_model::LwPolyline lwpolyline(const Pts& pts, double const_width = 0.0,
                                   bool plinegen = false) {
    zendral_model::LwPolyline pl;
    for (Vec2 p : pts) pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
    pl.const_width = const_width;
    pl.plinegen = plinegen;
    return pl;
}

// ---- straight pieces and curves ----

TEST(EntityParts, StraightPiecesAreEachStrokedByThemselves) {
    zendral_model::Polyline3d p3;
    // The heights differ from point to point, yet the expected pieces are flat: x and y are used
    // as they stand and z is dropped. Closing adds the third piece, from (2, 2) back to (0, 0).
    p3.points = {{0, 0, 1}, {2, 0, 5}, {2, 2, 9}};
    p3.closed = true;
    zendral_model::Face3d face;
    face.corners = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}};
    face.hidden_edges = 15; // every edge still shows
    zendral_model::Viewport vp;
    // The frame lies around the centre, half the size to each side: x runs from 5 - 2 = 3 to 7 and
    // y from 5 - 1 = 4 to 6.
    vp.center = {5, 5, 0};
    vp.width = 4;
    vp.height = 2;
    zendral_model::Region region;
    zendral_model::HatchLoop loop;
    for (Vec2 p : Pts{{0, 0}, {3, 0}, {3, 3}, {0, 3}})
        loop.vertices.push_back(zendral_geom::PolyVertex::make(p));
    region.loops.push_back(loop);

    // The expected value is a list of two-point pieces, not one outline. That is what separate
    // strokes mean: four edges give four primitives instead of one closed polyline.
    struct Case {
        const char* name;
        EntityKind kind;
        std::vector<Pts> want;
    };
    const std::vector<Case> cases{
        {"line", {zendral_model::Line{{1, 2, 3}, {4, 6, -3}}}, {{{1, 2}, {4, 6}}}},
        {"3D polyline", {p3}, {{{0, 0}, {2, 0}}, {{2, 0}, {2, 2}}, {{2, 2}, {0, 0}}}},
        {"3D face",
         {face},
         {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 1}}, {{0, 1}, {0, 0}}}},
        {"viewport frame",
         {zendral_model::Boxed<zendral_model::Viewport>(vp)},
         {{{3, 4}, {7, 4}}, {{7, 4}, {7, 6}}, {{7, 6}, {3, 6}}, {{3, 6}, {3, 4}}}},
        {"region",
         {region},
         {{{0, 0}, {3, 0}}, {{3, 0}, {3, 3}}, {{3, 3}, {0, 3}}, {{0, 3}, {0, 0}}}},
    };
    const Drawing d = drawing();
    for (const Case& c : cases) {
        const DisplayList l = draw(d, ent(c.kind));
        expect_shapes(shapes(l), c.want, c.name);
        for (const DPrim& p : l.prims) {
            EXPECT_EQ(p.kind, kPolyline) << c.name;
            EXPECT_EQ(p.handle, kHandle) << c.name;
            EXPECT_FLOAT_EQ(p.width, 0.25f) << c.name; // LWDEFAULT absent
        }
    }
}

// Each edge restarts the dash pattern: a 3-long edge of a dashed region
// shows dashes at 0, 0.75, 1.5 and 2.25 of its own length.
TEST(EntityParts, DashesRestartOnEachPieceOfARegion) {
    zendral_model::Region region;
    zendral_model::HatchLoop loop;
    for (Vec2 p : Pts{{0, 0}, {3, 0}, {3, 3}, {0, 3}})
        loop.vertices.push_back(zendral_geom::PolyVertex::make(p));
    region.loops.push_back(loop);
    const DisplayList l = draw(drawing(), ent({region}, with_linetype("DASHED")));
    // An edge 3 long holds four repeats of the 0.75 pattern, and four edges make 16 dashes. The
    // second edge therefore owns primitives 4 to 7, which are the first and last ones looked at
    // below.
    ASSERT_EQ(l.prims.size(), 16u);
    expect_pts(vertices(l, l.prims[4]), {{3, 0}, {3, 0.5}}, "first dash of the second edge");
    expect_pts(vertices(l, l.prims[7]), {{3, 2.25}, {3, 2.75}}, "last dash of the second edge");
}

// Curve detail is given in output units: under a transform that scales by 4,
// a tolerance of 0.04 is 0.01 in the entity's own units.
TEST(EntityParts, CurvesAreTessellatedAtTheToleranceOfTheContext) {
    // The six numbers are the images of the x axis and the y axis, then the shift, so (x, y) goes
    // to (4x + 10, 4y - 5).
    const Mat3 m{{4, 0, 0, 4, 10, -5}};
    const double tol = 0.01;

    // The model arc and the geometry arc below carry the same centre, radius and angles. The
    // wanted points come from flattening the geometry one directly, without the drawing code.
    zendral_model::Arc arc{{1, 1, 0}, 2.0, 0.25, 2.0};
    zendral_geom::Arc garc{{1, 1}, 2.0, 0.25, 2.0};
    Pts arc_pts;
    zendral_geom::Segment::arc(garc, true).tessellate(tol, arc_pts);

    zendral_model::Ellipse el{{0, 0, 0}, {3, 1, 0}, 0.5, 0.0, 4.0};
    Pts el_pts;
    zendral_geom::Ellipse{{0, 0}, {3, 1}, 0.5, 0.0, 4.0}.tessellate(tol, el_pts);

    const auto spline = zendral_geom::Spline::from_control({{0, 0}, {1, 3}, {4, 3}, {5, 0}}, 3);

    // Its wanted points come from the first part of its spline3 result, flattened at the same
    // tolerance as the other curves.
    zendral_model::Helix helix;
    helix.center = {2, 2, 0};
    helix.baseRadius = 1.5;
    helix.turns = 2.0;

    struct Case {
        const char* name;
        EntityKind kind;
        Pts want;
    };
    const std::vector<Case> cases{
        {"arc", {arc}, arc_pts},
        {"ellipse", {el}, el_pts},
        {"spline", {zendral_model::Boxed<zendral_geom::Spline>(spline)}, spline.tessellate(tol)},
        {"helix", {helix}, helix.spline3().first.tessellate(tol)},
    };
    const Drawing d = drawing();
    Draw how;
    how.transform = m;
    // Divided by the scale of 4 this gives the 0.01 used for the wanted points. Vertex counts are
    // compared too, so flattening at 0.04 in the entity's own units would show up as a different
    // number of points.
    how.opts.tolerance = 0.04;
    for (const Case& c : cases) {
        // Makes sure the curve was really divided into many chords, since a list of a few points
        // would say little about the tolerance.
        ASSERT_GT(c.want.size(), 8u) << c.name;
        const DisplayList l = draw(d, ent(c.kind), how);
        expect_shapes(shapes(l), {mapped(c.want, m)}, c.name);
    }
}

// ---- circles ----

TEST(EntityParts, CircleSegmentCount) {
    // points counts vertices, one more than the segments because the first vertex is repeated at
    // the end.
    struct Case {
        double radius;
        double tolerance;
        std::size_t points;
    };
    // The counts agree with chords that stray from the arc by at most the tolerance. For radius 1
    // and 0.01 a chord may span 2·acos(0.99) ≈ 0.283 radians, and 2π / 0.283 ≈ 22.2 is rounded up
    // to 23. With the tolerance at the floor of 0.000001 the span is about 0.00283, which gives
    // 2222 segments. Radius 1e6 at 1e-9 asks for a finer ratio than that floor and ends at the
    // same count.
    const Case cases[] = {
        {1.0, 0.01, 24},   // 23 segments
        {-1.0, 0.01, 24},  // the radius taken as its magnitude
        {1.0, 0.0, 2223},  // the floor of a millionth of the radius rules
        {1.0, kNaN, 2223}, //
        {1.0, 5.0, 3},     // a coarse tolerance still gives two segments
        {0.0, 0.01, 2},    // degenerate: one segment
        {1e-10, 0.01, 2},  //
        {kNaN, 0.01, 2},   //
        {kInf, 0.01, 2},   //
        {1e6, 1e-9, 2223}, // large radius at a fine tolerance
    };
    for (const Case& c : cases) {
        const Pts pts = circle_points({2, 3}, c.radius, c.tolerance);
        ASSERT_EQ(pts.size(), c.points) << c.radius << " at " << c.tolerance;
        // For a NaN or infinite radius the vertex count is all that can be compared, because a
        // distance from such a circle means nothing.
        if (!std::isfinite(c.radius)) continue;
        // Exact equality, not nearness: the last vertex has to be the same value as the first, so
        // that the circle closes without a hairline gap.
        EXPECT_EQ(pts.front(), pts.back()) << c.radius;
        // The circle starts at angle 0, to the right of the centre. A radius of -1 starts there as
        // well, not on the left.
        EXPECT_NEAR(pts.front().x, 2 + std::fabs(c.radius), 1e-9) << c.radius;
        EXPECT_NEAR(pts.front().y, 3, 1e-9) << c.radius;
        // The allowance grows with the radius, because rounding in the coordinates grows with
        // their size.
        EXPECT_NEAR(pts[1].dist({2, 3}), std::fabs(c.radius), 1e-6 * (1 + std::fabs(c.radius)));
    }
}

TEST(EntityParts, CircleFollowsTheZoomAndItsLinetype) {
    const Drawing d = drawing();
    const zendral_model::Circle circle{{2, 3, 0}, 1.0};

    // With no scaling, output units equal drawing units, so the tolerance reaches circle_points
    // unchanged.
    Draw unit;
    unit.opts.tolerance = 0.01;
    const DisplayList plain = draw(d, ent({circle}), unit);
    ASSERT_EQ(plain.prims.size(), 1u);
    expect_pts(vertices(plain, plain.prims[0]), circle_points({2, 3}, 1.0, 0.01), "circle");

    // Twice the size on screen with twice the tolerance: the same chords.
    Draw zoomed;
    zoomed.opts.tolerance = 0.02;
    zoomed.transform = Mat3::scale(2, 2);
    const DisplayList z = draw(d, ent({circle}), zoomed);
    ASSERT_EQ(z.prims.size(), 1u);
    // At scale 2 the tolerance of 0.02 is 0.01 in the circle's own units, so the count is the 23
    // segments plus the closing vertex of the plain case.
    EXPECT_EQ(z.prims[0].count, 24u);

    // One curve, one pattern: 2π long, dashes every 0.75 → 9 pieces (the
    // last a part dash), none restarting at a vertex.
    const DisplayList dashed = draw(d, ent({circle}, with_linetype("DASHED")), unit);
    EXPECT_EQ(dashed.prims.size(), 9u);
}

// ---- the linetype stroke ----

TEST(EntityParts, LinetypeStrokeOfALine) {
    // The line is 2 long: two repeats of the 0.75 dashed pattern take it to 1.5, and a third dash
    // fills the rest exactly, leaving no part dash at the end.
    const zendral_model::Line line{{0, 0, 0}, {2, 0, 0}};
    // min_pattern is measured after the transform and pieces before it. The loop maps the pieces
    // by the zoom before comparing, so the two cases that differ in zoom can list drawing-unit
    // coordinates.
    struct Case {
        const char* name;
        const char* linetype;
        double ltscale;
        double min_pattern; // output units
        double zoom;        // scale of the context transform
        std::vector<std::uint8_t> kinds;
        std::vector<Pts> pieces; // in drawing units
    };
    const std::vector<Case> cases{
        {"continuous", "Continuous", 1, 0, 1, {kPolyline}, {{{0, 0}, {2, 0}}}},
        {"dashed",
         "DASHED",
         1,
         0,
         1,
         {kPolyline, kPolyline, kPolyline},
         {{{0, 0}, {0.5, 0}}, {{0.75, 0}, {1.25, 0}}, {{1.5, 0}, {2, 0}}}},
        {"dots become points",
         "DASHDOT",
         1,
         0,
         1,
         {kPolyline, kPoint, kPolyline, kPoint},
         {{{0, 0}, {0.5, 0}}, {{0.75, 0}}, {{1, 0}, {1.5, 0}}, {{1.75, 0}}}},
        {"entity linetype scale",
         "DASHED",
         2,
         0,
         1,
         {kPolyline, kPolyline},
         {{{0, 0}, {1, 0}}, {{1.5, 0}, {2, 0}}}},
        // The pattern is 0.75 long: a minimum of 1 output unit makes it
        // solid at zoom 1 but not at zoom 2, where it is 1.5 units on screen.
        {"pattern below the minimum", "DASHED", 1, 1.0, 1, {kPolyline}, {{{0, 0}, {2, 0}}}},
        {"minimum follows the zoom",
         "DASHED",
         1,
         1.0,
         2,
         {kPolyline, kPolyline, kPolyline},
         {{{0, 0}, {0.5, 0}}, {{0.75, 0}, {1.25, 0}}, {{1.5, 0}, {2, 0}}}},
    };
    const Drawing d = drawing();
    for (const Case& c : cases) {
        Common common = with_linetype(c.linetype);
        // Stretches dashes and gaps alike: at 2 the dash is 1 long and the gap 0.5, so the second
        // dash runs from 1.5 and is cut by the end of the line at 2.
        common.ltscale = c.ltscale;
        Draw how;
        how.opts.min_pattern = c.min_pattern;
        how.transform = Mat3::scale(c.zoom, c.zoom);
        const DisplayList l = draw(d, ent({line}, common), how);
        EXPECT_EQ(kinds(l), c.kinds) << c.name;
        std::vector<Pts> want;
        for (const Pts& p : c.pieces) want.push_back(mapped(p, how.transform));
        expect_shapes(shapes(l), want, c.name);
    }
}

TEST(EntityParts, StrokeOfFewerThanTwoPointsDrawsNothing) {
    const Drawing d = drawing();
    // One builder takes both strokes, so the single check at the end covers the dashed path and
    // the path without a linetype.
    Builder b;
    Working w;
    w.linetype = d.linetype("DASHED");
    stroke(b, Ctx::top(d, Handle{1}), w, {{1, 1}});
    w.linetype = nullptr;
    stroke(b, Ctx::top(d, Handle{1}), w, {{1, 1}});
    EXPECT_TRUE(b.list.prims.empty());
}

// ---- polylines ----

TEST(EntityParts, Polylines) {
    // Two unit legs round a corner.
    const Pts corner{{0, 0}, {1, 0}, {1, 1}};
    // An empty fillmode leaves the header variable unset, while 0 is a value that is present and
    // turns fills off. Filled cases leave pieces empty because their triangles are measured in a
    // test of their own.
    struct Case {
        const char* name;
        zendral_model::LwPolyline pl;
        const char* linetype;
        bool fill_option;
        std::optional<std::int64_t> fillmode;
        std::vector<std::uint8_t> kinds;
        std::vector<Pts> pieces; // empty: not compared
    };
    const std::vector<Case> cases{
        {"thin, continuous", lwpolyline(corner), "Continuous", true, {}, {kPolyline}, {corner}},
        // Without plinegen the pattern restarts at the corner: each leg
        // shows a dash and a part dash.
        {"thin, dashed, restarting",
         lwpolyline(corner),
         "DASHED",
         true,
         {},
         {kPolyline, kPolyline, kPolyline, kPolyline},
         {{{0, 0}, {0.5, 0}}, {{0.75, 0}, {1, 0}}, {{1, 0}, {1, 0.5}}, {{1, 0.75}, {1, 1}}}},
        // With it the pattern runs on round the corner.
        {"thin, dashed, plinegen",
         lwpolyline(corner, 0.0, true),
         "DASHED",
         true,
         {},
         {kPolyline, kPolyline, kPolyline},
         {{{0, 0}, {0.5, 0}}, {{0.75, 0}, {1, 0}, {1, 0.25}}, {{1, 0.5}, {1, 1}}}},
        {"wide, filled", lwpolyline(corner, 0.2), "Continuous", true, {}, {kTris}, {}},
        {"wide, FILLMODE 0: centre line",
         lwpolyline(corner, 0.2),
         "Continuous",
         true,
         0,
         {kPolyline},
         {corner}},
        // The centre line is one curve, so the pattern runs on even
        // without plinegen.
        {"wide, fills off: dashed centre line",
         lwpolyline(corner, 0.2),
         "DASHED",
         false,
         {},
         {kPolyline, kPolyline, kPolyline},
         {{{0, 0}, {0.5, 0}}, {{0.75, 0}, {1, 0}, {1, 0.25}}, {{1, 0.5}, {1, 1}}}},
        {"wide, FILLMODE 1 dashed: triangles",
         lwpolyline(corner, 0.2),
         "DASHED",
         true,
         1,
         {kTris},
         {}},
    };
    for (const Case& c : cases) {
        // Made anew for every case, otherwise a FILLMODE set by one case would still be in force
        // for the next.
        Drawing d = drawing();
        // Tests whether a value is given, not whether it is nonzero, so the case with 0 does reach
        // the header.
        if (c.fillmode) d.header.set("FILLMODE", HVal::Int{*c.fillmode});
        Draw how;
        how.opts.fill = c.fill_option;
        const DisplayList l = draw(d, ent({c.pl}, with_linetype(c.linetype)), how);
        EXPECT_EQ(kinds(l), c.kinds) << c.name;
        if (!c.pieces.empty()) expect_shapes(shapes(l), c.pieces, c.name);
        for (const DPrim& p : l.prims) {
            // A wide polyline that falls back to its centre line is drawn with the ordinary 0.25
            // pen and not with its own width of 0.2. Triangles are left out because there the
            // width is part of the shape.
            if (p.kind == kPolyline) {
                EXPECT_FLOAT_EQ(p.width, 0.25f) << c.name;
            }
        }
    }
}

TEST(EntityParts, WidePolylineTrianglesComeFromItsOutline) {
    const Drawing d = drawing();
    // A width of 1 puts the edges at y = -0.5 and 0.5; moved by (10, 10), the strip covers x from
    // 10 to 14 and y from 9.5 to 10.5.
    const zendral_model::LwPolyline pl = lwpolyline({{0, 0}, {4, 0}}, 1.0);
    const Mat3 m = Mat3::translate({10, 10});
    Draw how;
    how.transform = m;
    const DisplayList l = draw(d, ent({pl}), how);
    ASSERT_EQ(l.prims.size(), 1u);
    // One strip half a unit to each side.
    Bounds2 b;
    for (Vec2 p : vertices(l, l.prims[0])) b.add(p);
    EXPECT_EQ(b.min, (Vec2{10, 9.5}));
    EXPECT_EQ(b.max, (Vec2{14, 10.5}));

    // Dashed: the dashes' triangles cover only part of the length.
    const DisplayList dashed = draw(d, ent({pl}, with_linetype("DASHED")), how);
    // The triangles of all the dashes are gathered into a single primitive, unlike thin dashes,
    // which are a primitive each.
    ASSERT_EQ(kinds(dashed), std::vector<std::uint8_t>{kTris});
    EXPECT_GT(dashed.prims[0].count, l.prims[0].count);
    // Adds up the triangle areas, each half the size of the cross product of two sides. The
    // magnitude is taken so that the winding does not matter. The strip is 1 wide, so the area
    // equals the dashed length: five dashes of 0.5 and a last one of 0.25, against 4 for the solid
    // strip.
    double inked = 0.0;
    const Pts t = vertices(dashed, dashed.prims[0]);
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        inked += std::fabs((t[i + 1] - t[i]).cross(t[i + 2] - t[i])) / 2.0;
    // Dashes 0–0.5, 0.75–1.25, 1.5–2, 2.25–2.75, 3–3.5, 3.75–4 of a 1-wide strip.
    EXPECT_NEAR(inked, 2.75, 1e-9);
}

// ---- points ----

TEST(EntityParts, PointSizeFromPdsize) {
    // A positive PDSIZE is a size in drawing units and a negative one a percentage of the
    // reference height, so -25 gives 25 percent of 200 = 50. Zero, a missing value and anything
    // that does not read as a finite number fall back to 5 percent, which is 10 here. Numbers held
    // as text count, even with spaces around them.
    struct Case {
        const char* name;
        std::optional<HVal> pdsize;
        double size; // with a reference height of 200
    };
    const std::vector<Case> cases{
        {"absent", std::nullopt, 10},
        {"0", HVal{HVal::Int{0}}, 10},
        {"-10: percent of the view", HVal{HVal::Int{-10}}, 20},
        {"3: absolute", HVal{HVal::Int{3}}, 3},
        {"real", HVal{HVal::Real{2.5}}, 2.5},
        {"numeric text", HVal{HVal::Str{" -25 "}}, 50},
        {"text that is no number", HVal{HVal::Str{"big"}}, 10},
        {"text infinity", HVal{HVal::Str{"inf"}}, 10},
        {"real NaN", HVal{HVal::Real{kNaN}}, 10},
        {"point", HVal{HVal::Point{{1, 2, 3}}}, 10},
    };
    for (const Case& c : cases) {
        Drawing d = drawing();
        if (c.pdsize) d.header.set("PDSIZE", *c.pdsize);
        EXPECT_DOUBLE_EQ(point_size(d, 200.0), c.size) << c.name;
    }
}

TEST(EntityParts, PointFigures) {
    const zendral_model::Point pt{{5, 6, 0}, 0.5};
    // A dot for mode 0 (no size needed), at the mapped position.
    {
        const Drawing d = drawing();
        Draw how;
        how.transform = Mat3::translate({1, 1});
        const DisplayList l = draw(d, ent({pt}), how);
        ASSERT_EQ(kinds(l), std::vector<std::uint8_t>{kPoint});
        EXPECT_EQ(vertices(l, l.prims[0]), (Pts{{6, 7}}));
    }
    // A relative size is a share of the view height over the zoom: view 200
    // at zoom 2 is 100 drawing units, 5 percent of which is 5. The figure
    // (a cross with a circle) is turned by the point's angle.
    {
        Drawing d = drawing();
        // Stored as a real on purpose: the mode is a whole number, and 35.0 has to select the same
        // figure as 35.
        d.header.set("PDMODE", HVal::Real{35.0});
        Draw how;
        how.transform = Mat3::scale(2, 2);
        // The view height is in output units. It is divided by the zoom before the percentage is
        // taken, so the figure keeps its size on screen.
        how.opts.point_view = 200;
        how.opts.tolerance = 0.02;
        const DisplayList l = draw(d, ent({pt}), how);
        // The wanted figure is built in drawing units with the size of 5 and the tolerance 0.02 /
        // 2 = 0.01, then mapped like any other shape.
        const point::Figure f = point::figure(35, 5.0, {5, 6}, 0.5, 0.01);
        ASSERT_FALSE(f.dot);
        std::vector<Pts> want;
        for (const Pts& line : f.lines) want.push_back(mapped(line, how.transform));
        expect_shapes(shapes(l), want, "cross and circle");
        for (const DPrim& p : l.prims) EXPECT_EQ(p.kind, kPolyline);
    }
    // No linetype on point figures.
    {
        // Mode 2 at size 4 gives two lines. Each is far longer than one dash, so had the DASHED
        // linetype been applied there would be more than two primitives.
        Drawing d = drawing();
        d.header.set("PDMODE", HVal::Int{2});
        d.header.set("PDSIZE", HVal::Int{4});
        const DisplayList l = draw(d, ent({pt}, with_linetype("DASHED")));
        EXPECT_EQ(kinds(l), (std::vector<std::uint8_t>{kPolyline, kPolyline}));
    }
}

// ---- rays and construction lines ----

TEST(EntityParts, InfiniteLinesAreWrittenUnboundedWithAUnitDirection) {
    // The two stored vertices are not two points on the line: the first is the mapped base point,
    // the second a direction. A direction ignores the shift of the transform and is brought to
    // length 1 afterwards. For the ray, (3, 4) becomes (6, 8) and then (0.6, 0.8), while its base
    // (1, 1) becomes (12, 2).
    struct Case {
        const char* name;
        EntityKind kind;
        Mat3 transform;
        std::uint8_t prim_kind;
        Pts want; // base point, direction
    };
    const Mat3 scale2 = Mat3{{2, 0, 0, 2, 10, 0}};
    const std::vector<Case> cases{
        {"ray under scale 2",
         {zendral_model::Ray{{{1, 1, 0}, {3, 4, 0}}}},
         scale2,
         kRay,
         {{12, 2}, {0.6, 0.8}}},
        {"construction line, sheared",
         {zendral_model::XLine{{{0, 0, 0}, {0, 2, 0}}}},
         Mat3{{1, 0, 1, 1, 0, 0}},
         kXLine,
         {{0, 0}, {std::sqrt(0.5), std::sqrt(0.5)}}},
        {"construction line without direction",
         {zendral_model::XLine{{{1, 2, 0}, {0, 0, 0}}}},
         scale2,
         kXLine,
         {{12, 4}, {0, 0}}},
    };
    const Drawing d = drawing();
    for (const Case& c : cases) {
        Draw how;
        how.transform = c.transform;
        Builder b(how.opts);
        // A leftover value that differs from the entity's own 20, so the check below shows which
        // of the two the primitive carries.
        b.transparency = 30;
        Ctx ctx = Ctx::top(d, Handle{kHandle});
        ctx.transform = c.transform;
        Common common = with_linetype("DASHED"); // no pattern on infinite lines
        common.color = Color::Index{1};
        common.transparency = zendral_model::Transparency::of_percent(20);
        entity_parts(b, ctx, ent(c.kind, common));
        const DisplayList& l = b.list;
        ASSERT_EQ(l.prims.size(), 1u) << c.name;
        const DPrim& p = l.prims[0];
        EXPECT_EQ(p.kind, c.prim_kind) << c.name;
        EXPECT_EQ(p.count, 2u) << c.name;
        // Infinite lines carry no pen width, even though finite lines drawn with default settings
        // get 0.25.
        EXPECT_EQ(p.width, 0.0f) << c.name;
        EXPECT_EQ(p.handle, kHandle) << c.name;
        EXPECT_EQ(p.transparency, 20) << c.name;
        EXPECT_EQ(p.rgb, (std::array<std::uint8_t, 3>{255, 0, 0})) << c.name;
        // The colour is a fixed red, so it must not be marked as the foreground colour, which a
        // white layer colour is.
        EXPECT_FALSE(p.fg) << c.name;
        expect_pts(vertices(l, p), c.want, c.name);
        // Consumers clip them to their view: they add nothing to the bounds.
        EXPECT_TRUE(l.bounds.is_empty()) << c.name;
        // These primitives do not go through the builder's pen, so no pen is recorded for them.
        EXPECT_TRUE(l.pens.empty()) << c.name;
    }
}

// ---- solids, traces, wipeouts, images ----

TEST(EntityParts, SolidsAndTraces) {
    zendral_model::Solid s;
    // The corners are stored in zigzag order, with the last two swapped against a walk round the
    // edge. The shape therefore goes first, second, fourth, third; joining them as stored would
    // give a bow tie. The filled form splits it into the triangles 1-2-4 and 1-4-3.
    s.corners = {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{0, 1, 0}, Vec3{2, 1, 0}};
    zendral_model::Trace t;
    t.corners = s.corners;
    const Pts tris{{0, 0}, {2, 0}, {2, 1}, {0, 0}, {2, 1}, {0, 1}};
    const Pts outline{{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}};
    struct Case {
        const char* name;
        EntityKind kind;
        bool fill_option;
        std::optional<HVal> fillmode;
        std::uint8_t prim_kind;
        Pts want;
    };
    const std::vector<Case> cases{
        {"solid, filled", {s}, true, std::nullopt, kTris, tris},
        {"solid, FILLMODE 0", {s}, true, HVal{HVal::Int{0}}, kPolyline, outline},
        {"solid, FILLMODE 0.2 rounds to 0", {s}, true, HVal{HVal::Real{0.2}}, kPolyline, outline},
        {"solid, FILLMODE not a number", {s}, true, HVal{HVal::Str{"off"}}, kTris, tris},
        {"solid, fills off", {s}, false, HVal{HVal::Int{1}}, kPolyline, outline},
        {"trace, filled", {t}, true, HVal{HVal::Int{1}}, kTris, tris},
        {"trace, FILLMODE 0", {t}, true, HVal{HVal::Int{0}}, kPolyline, outline},
    };
    for (const Case& c : cases) {
        Drawing d = drawing();
        if (c.fillmode) d.header.set("FILLMODE", *c.fillmode);
        Draw how;
        how.opts.fill = c.fill_option;
        // The dashed linetype is there to be ignored: the outline of an unfilled solid or trace
        // stays one unbroken polyline, which the count of 1 depends on.
        const DisplayList l = draw(d, ent(c.kind, with_linetype("DASHED")), how);
        ASSERT_EQ(l.prims.size(), 1u) << c.name;
        EXPECT_EQ(l.prims[0].kind, c.prim_kind) << c.name;
        expect_pts(vertices(l, l.prims[0]), c.want, c.name);
    }
}

TEST(EntityParts, WipeoutMaskAndFrame) {
    const zendral_model::Wipeout wo{{{0, 0}, {2, 0}, {2, 2}, {0, 2}}};
    // The boundary has four corners and the frame five vertices, the first one repeated to close
    // it.
    const Pts frame{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
    // The frame and the mask are decided separately. The fill option switches the mask, and
    // WIPEOUTFRAME the frame: 0 hides it, 2 shows it on the canvas but not in a plot, and other or
    // unreadable values show it. The mask comes first in the list, so the frame is drawn over it.
    struct Case {
        const char* name;
        bool fill_option;
        std::optional<HVal> wipeoutframe;
        bool plot;
        std::vector<std::uint8_t> kinds;
    };
    const std::vector<Case> cases{
        {"absent", true, std::nullopt, false, {kMask, kPolyline}},
        {"0: mask only", true, HVal{HVal::Int{0}}, false, {kMask}},
        {"0 plotted", true, HVal{HVal::Int{0}}, true, {kMask}},
        {"1", true, HVal{HVal::Int{1}}, true, {kMask, kPolyline}},
        {"2 on the canvas", true, HVal{HVal::Int{2}}, false, {kMask, kPolyline}},
        {"2 plotted", true, HVal{HVal::Int{2}}, true, {kMask}},
        {"other value", true, HVal{HVal::Int{5}}, true, {kMask, kPolyline}},
        {"not an integer", true, HVal{HVal::Str{"none"}}, true, {kMask, kPolyline}},
        {"fills off: frame only", false, HVal{HVal::Int{1}}, false, {kPolyline}},
        {"fills off, 0: nothing", false, HVal{HVal::Int{0}}, false, {}},
    };
    for (const Case& c : cases) {
        Drawing d = drawing();
        if (c.wipeoutframe) d.header.set("WIPEOUTFRAME", *c.wipeoutframe);
        Draw how;
        how.opts.fill = c.fill_option;
        how.plot = c.plot;
        const DisplayList l = draw(d, ent({wo}), how);
        EXPECT_EQ(kinds(l), c.kinds) << c.name;
        for (const DPrim& p : l.prims) {
            if (p.kind == kMask) {
                // A four-cornered boundary is cut into two triangles of three vertices each. The
                // bounds are compared instead of the vertices, so either diagonal would do for the
                // cut.
                EXPECT_EQ(p.count, 6u) << c.name;
                Bounds2 b;
                for (Vec2 v : vertices(l, p)) b.add(v);
                EXPECT_EQ(b.min, (Vec2{0, 0})) << c.name;
                EXPECT_EQ(b.max, (Vec2{2, 2})) << c.name;
            } else {
                EXPECT_EQ(vertices(l, p), frame) << c.name;
            }
        }
    }
    // An empty boundary has neither mask nor frame.
    EXPECT_TRUE(draw(drawing(), ent({zendral_model::Wipeout{}})).prims.empty());
}

TEST(EntityParts, RasterImageShowsItsFrameAndDiagonals) {
    zendral_model::Image im;
    im.insert = {1, 2, 0};
    // The vectors u and v are the steps for one unit of size, so 8 steps of 0.5 and 20 steps of
    // 0.25 make the frame 4 wide and 5 high.
    im.u = {0.5, 0, 0};
    im.v = {0, 0.25, 0};
    im.size = {8, 20};
    const DisplayList l =
        draw(drawing(), ent({zendral_model::Boxed<zendral_model::Image>(im)}, with_linetype("DASHED")));
    // A = (1, 2), B = A + 8u = (5, 2), C = B + 20v = (5, 7), D = A + 20v = (1, 7).
    expect_shapes(shapes(l),
                  {{{1, 2}, {5, 2}, {5, 7}, {1, 7}, {1, 2}}, {{1, 2}, {5, 7}}, {{5, 2}, {1, 7}}},
                  "image frame");
    // Three whole strokes, the closed frame and both diagonals: the dashed linetype does not break
    // them up.
    EXPECT_EQ(kinds(l), (std::vector<std::uint8_t>{kPolyline, kPolyline, kPolyline}));
}

// ---- dimensions drawn from their blocks ----

zendral_model::Dimension dim_with_block(std::optional<std::string> block) {
    zendral_model::Dimension dim;
    dim.block = std::move(block);
    return dim;
}

Entity dim_entity(std::optional<std::string> block, Common common = {}) {
    return ent({zendral_model::Boxed<zendral_model::Dimension>(dim_with_block(std::move(block)))},
               std::move(common));
}

// The block is filled before it is stored, because the drawing keeps it as a shared constant
// object. Dimensions refer to blocks by name, so the entities may name a block that is added
// later, or the very block they are put in. Adding a name again replaces the earlier block.
void add_block(Drawing& d, const std::string& name, const std::vector<Entity>& entities) {
    Block b = Block::make(name);
    for (const Entity& e : entities) b.entities.push(e);
    d.blocks[name] = std::make_shared<const Block>(std::move(b));
}

Entity line_entity(std::uint64_t handle, Vec2 a, Vec2 b, Common common = {}) {
    Entity e = ent({zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}}, std::move(common));
    // Replaces the common handle, so that a test can tell a line inside a block from the entity
    // that shows the block.
    e.handle = Handle{handle};
    return e;
}

TEST(EntityParts, DimensionShowsItsBlockInPlace) {
    Drawing d = drawing();
    Common by_block;
    by_block.color = Color::ByBlock{};
    add_block(d, "*D1",
              {line_entity(0x100, {0, 0}, {3, 0}, by_block), line_entity(0x101, {0, 1}, {3, 1})});
    Common red;
    red.color = Color::Index{1};

    Draw how;
    how.transform = Mat3::translate({5, 5});
    const DisplayList l = draw(d, dim_entity("*D1", red), how);
    // The block's entities at the identity placement, under the context's
    // transform, tagged with the dimension's handle.
    expect_shapes(shapes(l), {{{5, 5}, {8, 5}}, {{5, 6}, {8, 6}}}, "dimension block");
    ASSERT_EQ(l.prims.size(), 2u);
    EXPECT_EQ(l.prims[0].rgb, (std::array<std::uint8_t, 3>{255, 0, 0})); // ByBlock: the dimension's
    EXPECT_TRUE(l.prims[1].fg);                                          // ByLayer: layer 0, white
    // The lines have the handles 0x100 and 0x101, but neither appears in the output: picking any
    // part of the block leads to the dimension.
    for (const DPrim& p : l.prims) EXPECT_EQ(p.handle, kHandle);
    // One unit is counted for each entity of an expanded block, not one for each block.
    EXPECT_EQ(l.inserts, 2u);

    // Without a block name, or naming a block the drawing lacks, the
    // dimension is drawn from its definition points, spending no block
    // expansions.
    EXPECT_FALSE(draw(d, dim_entity(std::nullopt)).prims.empty());
    EXPECT_FALSE(draw(d, dim_entity("*D9")).prims.empty());
    EXPECT_EQ(draw(d, dim_entity("*D9")).inserts, 0u);
}

// Block Dk holds a line and a dimension showing block Dk+1. Dimensions at
// depths 0 to 15 expand their blocks; the one at depth 16 does not.
TEST(EntityParts, DimensionBlocksNestAtMostSixteenDeep) {
    Drawing d = drawing();
    // Twenty blocks make the chain longer than the limit, so it is the depth limit that stops the
    // drawing and not the missing block named by the last one.
    for (int k = 0; k < 20; ++k) {
        Entity inner = dim_entity("D" + std::to_string(k + 1));
        inner.handle = Handle{static_cast<std::uint64_t>(0x1000 + k)};
        add_block(
            d, "D" + std::to_string(k),
            {line_entity(static_cast<std::uint64_t>(0x2000 + k), {0, double(k)}, {1, double(k)}),
             inner});
    }
    const DisplayList l = draw(d, dim_entity("D0"));
    // One line from each of the blocks D0 to D15. The dimension at depth 16 adds nothing at all,
    // not even a drawing from its definition points.
    ASSERT_EQ(l.prims.size(), 16u);
    expect_pts(vertices(l, l.prims.back()), {{0, 15}, {1, 15}}, "deepest line");
    // Sixteen expanded blocks with two entities each; the dimension that is not expanded was still
    // counted as an entity of D15.
    EXPECT_EQ(l.inserts, 32u);
}

// A dimension block that holds, beside a line, fifty dimensions showing that
// same block again: they are repetitions of the block they stand in, cut
// there (neither their block nor their definition points are drawn).
TEST(EntityParts, ADimensionBlockHoldingItselfIsCutWhereItRepeats) {
    Drawing d = drawing();
    std::vector<Entity> content{line_entity(0x100, {0, 0}, {1, 0})};
    for (int i = 0; i < 50; ++i) {
        Entity again = dim_entity("*D1");
        again.handle = Handle{static_cast<std::uint64_t>(0x200 + i)};
        content.push_back(again);
    }
    add_block(d, "*D1", content);
    const DisplayList l = draw(d, dim_entity("*D1"));
    ASSERT_EQ(l.prims.size(), 1u);
    expect_pts(vertices(l, l.prims.front()), {{0, 0}, {1, 0}}, "the line");
    // The line and the fifty dimensions cost one unit each, although the dimensions are cut. Were
    // they expanded, every level would multiply the work by fifty.
    EXPECT_EQ(l.inserts, 51u);
}

TEST(EntityParts, DimensionBlocksSpendTheBlockBudget) {
    Drawing d = drawing();
    add_block(d, "*D1",
              {line_entity(0x100, {0, 0}, {1, 0}), line_entity(0x101, {0, 1}, {1, 1}),
               line_entity(0x102, {0, 2}, {1, 2})});
    const Entity dim = dim_entity("*D1");

    // One unit left: the first entity is drawn, the second finds it spent.
    {
        Builder b;
        b.list.inserts = kInsertBudget - 1;
        entity_parts(b, Ctx::top(d, Handle{kHandle}), dim);
        EXPECT_EQ(b.list.prims.size(), 1u);
        // The count is raised before it is compared. The first entity brings it to the budget and
        // is still drawn, the second takes it one over and stops the block, and the third is not
        // counted.
        EXPECT_EQ(b.list.inserts, kInsertBudget + 1);
    }
    {
        // With a shared counter set, the budget is judged by that counter. The list's own count
        // starts from 0 and goes on beside it, ending at 2 for the two entities that were tried.
        std::atomic<std::uint64_t> shared{kInsertBudget - 1};
        Builder b;
        b.shared_inserts = &shared;
        entity_parts(b, Ctx::top(d, Handle{kHandle}), dim);
        EXPECT_EQ(b.list.prims.size(), 1u);
        EXPECT_EQ(shared.load(), kInsertBudget + 1);
        EXPECT_EQ(b.list.inserts, 2u);
    }
    {
        // The budget is already used up before this builder starts, so even the first entity finds
        // it spent, although the builder's own list has counted nothing yet.
        std::atomic<std::uint64_t> shared{kInsertBudget};
        Builder b;
        b.shared_inserts = &shared;
        entity_parts(b, Ctx::top(d, Handle{kHandle}), dim);
        EXPECT_TRUE(b.list.prims.empty());
    }
}

// ---- annotative entities ----

// A block reference to a unit line, annotative with the given scales.
Entity tag_reference(const std::vector<zendral_model::AnnoScale>& scales, Common common = {}) {
    zendral_model::Insert ins;
    ins.block = "Tag";
    // Overwrites whatever scale list the caller's common data held.
    common.annoScales = scales;
    return ent({zendral_model::Boxed<zendral_model::Insert>(ins)}, std::move(common));
}

Drawing tag_drawing() {
    Drawing d = drawing();
    add_block(d, "Tag", {line_entity(0x100, {0, 0}, {1, 0})});
    return d;
}

const zendral_model::AnnoScale k1to1 = zendral_model::AnnoScale::make("1:1", 1, 1);
// The numbers are paper units, then drawing units; their quotient is the factor by which a
// reference is enlarged, 50 / 1 = 50 here.
const zendral_model::AnnoScale k1to50 = zendral_model::AnnoScale::make("1:50", 1, 50);

// In a viewport's contents (no owner handle) the viewport's scale picks the
// annotation scale: at 1:50 the copy scaled by 50 shows at its paper size.
TEST(EntityParts, AnnotativeEntitiesInAViewport) {
    struct Case {
        const char* name;
        std::vector<zendral_model::AnnoScale> scales;
        std::optional<HVal> annoallvisible;
        std::vector<Pts> want; // output units
    };
    const std::vector<Case> cases{
        {"matching scale", {k1to1, k1to50}, HVal{HVal::Int{0}}, {{{0, 0}, {1, 0}}}},
        {"no match, all visible by default", {k1to1}, std::nullopt, {{{0, 0}, {0.02, 0}}}},
        {"no match, ANNOALLVISIBLE 1", {k1to1}, HVal{HVal::Int{1}}, {{{0, 0}, {0.02, 0}}}},
        {"no match, ANNOALLVISIBLE text", {k1to1}, HVal{HVal::Str{"x"}}, {{{0, 0}, {0.02, 0}}}},
        {"no match, first scale's factor",
         {zendral_model::AnnoScale::make("1:10", 1, 10), k1to1},
         std::nullopt,
         {{{0, 0}, {0.2, 0}}}},
        {"no match, ANNOALLVISIBLE 0", {k1to1}, HVal{HVal::Int{0}}, {}},
        // A scale without a usable factor counts as 1:1.
        {"unusable scale",
         {zendral_model::AnnoScale::make("bad", 0, 5)},
         std::nullopt,
         {{{0, 0}, {0.02, 0}}}},
    };
    for (const Case& c : cases) {
        Drawing d = tag_drawing();
        if (c.annoallvisible) d.header.set("ANNOALLVISIBLE", *c.annoallvisible);
        Draw how;
        how.handle = 0;
        // Stands for a viewport at 1:50. A reference matched to 1:50 is enlarged 50 times and
        // comes out 1 long. When no scale matches, the first in the list is used: 1:1 leaves 1 /
        // 50 = 0.02 and 1:10 gives 10 / 50 = 0.2. ANNOALLVISIBLE 0 hides a reference without a
        // match, but not one that has it.
        how.transform = Mat3::scale(1.0 / 50.0, 1.0 / 50.0);
        const DisplayList l = draw(d, tag_reference(c.scales), how);
        expect_shapes(shapes(l), c.want, c.name);
    }
}

// In its own space the drawing's current annotation scale decides.
TEST(EntityParts, AnnotativeEntitiesInTheirOwnSpace) {
    Drawing d = tag_drawing();
    d.header.set("CANNOSCALE", HVal::Str{"1:50"});
    expect_shapes(shapes(draw(d, tag_reference({k1to1, k1to50}))), {{{0, 0}, {50, 0}}},
                  "current scale supported");
    expect_shapes(shapes(draw(d, tag_reference({k1to1}))), {{{0, 0}, {1, 0}}},
                  "first scale when not supported");
    // Set after the two checks that need the default, and left in force for the rest of the test.
    // The nested reference and the line below are drawn in spite of it.
    d.header.set("ANNOALLVISIBLE", HVal::Int{0});
    EXPECT_TRUE(draw(d, tag_reference({k1to1})).prims.empty());

    // Inside a block definition (depth 1) an entity is drawn as stored.
    Builder b;
    Ctx ctx = Ctx::top(d, Handle{kHandle});
    // The reference has no match for the current 1:50 and would be hidden at depth 0. Below the
    // top level neither the scale choice nor ANNOALLVISIBLE applies.
    ctx.depth = 1;
    entity_parts(b, ctx, tag_reference({k1to1}));
    expect_shapes(shapes(b.list), {{{0, 0}, {1, 0}}}, "nested");

    // Kinds that cannot be annotative ignore a scale list.
    Common scaled;
    scaled.annoScales = {k1to1};
    EXPECT_EQ(draw(d, ent({zendral_model::Line{{0, 0, 0}, {1, 0, 0}}}, scaled)).prims.size(), 1u);
}

// ---- plot styles ----

TEST(EntityParts, PlotStyleLinetypeReplacesTheEntitys) {
    const Drawing d = drawing();
    zendral_model::PlotStyle dashy = zendral_model::PlotStyle::object("Dashy");
    dashy.linetype = "DASHED";
    zendral_model::PlotStyle solid = zendral_model::PlotStyle::object("Solid");
    solid.linetype = "Continuous";
    // The styler comes back as an optional. Each builder below keeps a plain pointer to the value
    // inside it, so it has to outlive them.
    const auto styler = plotstyle::Styler::make(
        d, std::make_shared<const zendral_model::PlotStyleTable>(
               zendral_model::PlotStyleTable::named("T", "", {dashy, solid})));
    ASSERT_TRUE(styler.has_value());
    struct Case {
        const char* plot_style;
        const char* linetype;
        std::size_t pieces; // along a line 2 long
    };
    const Case cases[] = {
        {"Normal", "DASHED", 3}, // the style keeps the entity's linetype
        {"Normal", "Continuous", 1},
        {"Dashy", "Continuous", 3}, // the style's linetype
        {"Solid", "DASHED", 1},     // the style draws it solid
    };
    for (const Case& c : cases) {
        Common common = with_linetype(c.linetype);
        common.plotStyle = c.plot_style;
        const Entity e = ent({zendral_model::Line{{0, 0, 0}, {2, 0, 0}}}, common);
        Builder b;
        b.styler = &*styler;
        // Goes through entity and not entity_parts, unlike draw, so the plot style named by the
        // entity takes part.
        entity(b, Ctx::top(d, e.handle), e);
        EXPECT_EQ(b.list.prims.size(), c.pieces) << c.plot_style << " " << c.linetype;
    }
}

// Infinite lines are written without the builder, so they take the plot
// style's colour here.
TEST(EntityParts, InfiniteLinesTakeThePlotStyleColour) {
    const Drawing d = drawing();
    const auto styler = plotstyle::Styler::make(
        d, std::make_shared<const zendral_model::PlotStyleTable>(
               zendral_model::PlotStyleTable::color_dependent("C", "", [](zendral_model::PlotStyle& s) {
                   // The function is given the styles of the table, and just the one for colour
                   // index 1 is changed. The ray below has that index, so blue in the result can
                   // come from nowhere but the style.
                   if (s.name == "Color_1") s.color = zendral_color::Rgb{0, 0, 255};
               })));
    ASSERT_TRUE(styler.has_value());
    Common red;
    red.color = Color::Index{1};
    Builder b;
    b.styler = &*styler;
    const Entity e = ent({zendral_model::Ray{{{0, 0, 0}, {1, 0, 0}}}}, red);
    entity(b, Ctx::top(d, e.handle), e);
    ASSERT_EQ(b.list.prims.size(), 1u);
    EXPECT_EQ(b.list.prims[0].rgb, (std::array<std::uint8_t, 3>{0, 0, 255}));
    EXPECT_TRUE(b.list.pens.empty());
}

// ---- kinds drawn by their own modules ----

TEST(EntityParts, BlockReferencesAndMultilinesTakeTheEntityPen) {
    Drawing d = tag_drawing();
    Common by_block;
    by_block.color = Color::ByBlock{};
    add_block(d, "Pen", {line_entity(0x100, {0, 0}, {1, 0}, by_block)});
    Common red;
    // The line in the block is ByBlock and the multiline takes the same common data, so both are
    // expected to come out in this red.
    red.color = Color::Index{1};
    red.lineweight = Lineweight::of_mm100(70);

    zendral_model::Insert ins;
    ins.block = "Pen";
    ins.insert = {2, 3, 0};
    const DisplayList refs = draw(d, ent({zendral_model::Boxed<zendral_model::Insert>(ins)}, red));
    expect_shapes(shapes(refs), {{{2, 3}, {3, 3}}}, "block reference");
    EXPECT_EQ(refs.prims.at(0).rgb, (std::array<std::uint8_t, 3>{255, 0, 0}));

    // The default style has two elements, so one multiline along a straight path yields two
    // strokes, both with the entity's colour and lineweight.
    const zendral_model::MLine ml =
        zendral_model::MLine::make(zendral_model::MLineStyle::default_style(), {{0, 0}, {4, 0}}, false,
                                 zendral_model::MLineJust::zero, 1.0);
    const DisplayList lines = draw(d, ent({zendral_model::Boxed<zendral_model::MLine>(ml)}, red));
    ASSERT_EQ(lines.prims.size(), 2u);
    for (const DPrim& p : lines.prims) {
        EXPECT_EQ(p.rgb, (std::array<std::uint8_t, 3>{255, 0, 0}));
        EXPECT_FLOAT_EQ(p.width, 0.7f);
    }
}

// ---- the common steps ----

TEST(EntityParts, TransparencyOfTheEntity) {
    struct Case {
        const char* name;
        zendral_model::Transparency t;
        bool option;
        std::uint8_t want;
    };
    const std::vector<Case> cases{
        {"by layer", zendral_model::Transparency::by_layer(), true, 40},
        {"by block", zendral_model::Transparency::by_block(), true, 25},
        {"own", zendral_model::Transparency::of_percent(60), true, 60},
        {"capped at 90", zendral_model::Transparency::of_percent(95), true, 90},
        {"switch off", zendral_model::Transparency::of_percent(60), false, 0},
    };
    Drawing d = drawing();
    // Three different sources give three different numbers: 40 from the layer, 25 inherited from
    // the enclosing block and the entity's own value. Each wanted result therefore shows which
    // source was used.
    d.layer_mut("0")->transparency = 40;
    for (const Case& c : cases) {
        Options o;
        // When the option is off the result is 0, whatever the entity asks for.
        o.transparency = c.option;
        Builder b(o);
        Ctx ctx = Ctx::top(d, Handle{kHandle});
        ctx.inherited_transparency = 25;
        Common common;
        common.transparency = c.t;
        entity_parts(b, ctx, ent({zendral_model::Line{{0, 0, 0}, {1, 0, 0}}}, common));
        ASSERT_EQ(b.list.prims.size(), 1u) << c.name;
        EXPECT_EQ(b.list.prims[0].transparency, c.want) << c.name;
    }
}

TEST(EntityParts, HiddenEntitiesAndLineweights) {
    Drawing d = drawing();
    const EntityKind line{zendral_model::Line{{0, 0, 0}, {1, 0, 0}}};
    Common thick;
    // Lineweights are given in hundredths of a millimetre and come out in millimetres, so 50
    // becomes 0.5.
    thick.lineweight = Lineweight::of_mm100(50);
    EXPECT_FLOAT_EQ(draw(d, ent(line, thick)).prims.at(0).width, 0.5f);
    Draw off;
    off.opts.lineweights = false;
    // Without lineweights the width is 0, not the default of 0.25.
    EXPECT_EQ(draw(d, ent(line, thick), off).prims.at(0).width, 0.0f);

    Common invisible;
    invisible.visible = false;
    EXPECT_TRUE(draw(d, ent(line, invisible)).prims.empty());
    // Has to stay last, because switching off layer 0 hides the other entities of this test as
    // well.
    d.layer_mut("0")->on = false;
    EXPECT_TRUE(draw(d, ent(line)).prims.empty());
}

// ---- kinds that draw nothing ----

TEST(EntityParts, ProxyDrawsNothing) {
    zendral_model::Unknown proxy;
    proxy.dxf_type = "ACAD_PROXY_ENTITY";
    // The tags look like a point at (1, 2). They must not be read as geometry, so the bounds are
    // checked as well as the primitives.
    proxy.tags = {{10, "1.0"}, {20, "2.0"}};
    const DisplayList l = draw(drawing(), ent({proxy}));
    EXPECT_TRUE(l.prims.empty());
    EXPECT_TRUE(l.bounds.is_empty());
}

} // namespace
} // namespace zendral_render
