// Grip editing on entity copies: what a dragged grip makes of each kind, the
// grip-mode matrices, the grip actions each grip offers and what they do, the
// polyline grip numbering, and the grips of an entity looked up by handle.
#include "zendral_engine/grips/grips.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

#include "../engine_test_support.hpp"
#include "../near.hpp"
#include "../entity_kinds.hpp"

namespace {

using nlohmann::json;
using zendral_engine::grips::GripAction;
using zendral_engine::grips::GripMode;
using zendral_engine::grips::PolyGrip;
using zendral_geom::kPi;
using zendral_geom::Mat3;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::EntityKind;
namespace m = zendral_model;
namespace grips = zendral_engine::grips;

using zendral_engine::test::kNaN;

using zendral_engine::test::near;

// Failure text for the stretch cases. It prints the tag and the grips but no other field, so two
// entities that differ in, say, a dimension's text flag print alike although they compare unequal.
// Coordinates go through std::to_string with six decimals, which hides smaller differences too.
std::string show(const std::optional<EntityKind>& k) {
    if (!k) return "none";
    std::string out = k->tag();
    for (Vec2 p : k->grips()) out += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return out;
}

using zendral_engine::test::line;

// Open unless asked otherwise. The last vertex of an open polyline starts no segment, so a bulge
// given there bends nothing, yet it still counts when two polylines are compared.
EntityKind pline(std::vector<PolyVertex> vs, bool closed = false) {
    m::LwPolyline p;
    p.vertices = std::move(vs);
    p.closed = closed;
    return EntityKind{p};
}

// The bulge and both widths belong to the segment that starts at this vertex, not to the one that
// ends there. Editing a segment therefore shows up in the vertex before it.
PolyVertex v(double x, double y, double bulge = 0.0, double w0 = 0.0, double w1 = 0.0) {
    return PolyVertex{{x, y}, bulge, w0, w1};
}

// Sets every definition point to a value of its own, and names a block, so a comparison shows
// which point an edit touched and whether it dropped the block name. The text flag userTextPos is
// left at its default.
m::Dimension dimension(m::DimKind kind) {
    m::Dimension d;
    d.kind = kind;
    d.p13 = {0, 0, 0};
    d.p14 = {10, 0, 0};
    d.defpt = {10, 5, 0};
    d.textMid = {5, 5, 0};
    d.block = "*D1";
    return d;
}

// --- the grip numbering of the kinds ---------------------------------------------

TEST(Grips, PolylineGripsInterleaveVerticesWithTheMidpointsOfRealSegments) {
    struct Case {
        const char* name;
        EntityKind kind;
        std::vector<PolyGrip> expected; // one per grip of EntityKind::grips
    };
    using K = PolyGrip::Kind;
    // Midpoint grips are dealt out in order, one after each vertex, until they run out; the
    // remaining vertices then follow each other directly. So half of a grip number is not a
    // segment index. In the coincident case segments 0 and 2 are real, which gives V0 M0 V1 M2 V2
    // V3: grip 3 edits segment 2 and grip 5 is vertex 3.
    const std::vector<Case> cases = {
        {"open", pline({v(0, 0), v(10, 0), v(10, 10)}),
         {{K::Vertex, 0}, {K::Mid, 0}, {K::Vertex, 1}, {K::Mid, 1}, {K::Vertex, 2}}},
        {"closed",
         pline({v(0, 0), v(10, 0), v(10, 10)}, true),
         {{K::Vertex, 0}, {K::Mid, 0}, {K::Vertex, 1}, {K::Mid, 1}, {K::Vertex, 2}, {K::Mid, 2}}},
        // The coincident pair 1–2 has no midpoint grip: vertex 1 takes the
        // midpoint of the next real segment (2–3) after it.
        {"coincident pair",
         pline({v(0, 0), v(10, 0), v(10, 0), v(10, 10)}),
         {{K::Vertex, 0}, {K::Mid, 0}, {K::Vertex, 1}, {K::Mid, 2}, {K::Vertex, 2}, {K::Vertex, 3}}},
        // A bend between coincident points is a segment (a full circle).
        {"bent coincident pair",
         pline({v(0, 0), v(0, 0, 0.5)}, true),
         {{K::Vertex, 0}, {K::Mid, 1}, {K::Vertex, 1}}},
        {"single vertex", pline({v(3, 3)}), {{K::Vertex, 0}}},
    };
    for (const Case& c : cases) {
        const auto* pl = c.kind.get<m::LwPolyline>();
        // poly_grip must number exactly the points that EntityKind::grips returns, since callers
        // pass the index of one to the other. The size is asserted first because a differing count
        // would make the comparison grip by grip meaningless.
        ASSERT_EQ(c.kind.grips().size(), c.expected.size()) << c.name;
        for (std::size_t g = 0; g < c.expected.size(); ++g)
            EXPECT_EQ(grips::poly_grip(*pl, g), c.expected[g]) << c.name << " grip " << g;
        // The first index past the end gives a default PolyGrip rather than an out-of-range
        // access; the empty polyline below gives the same at index 0.
        EXPECT_EQ(grips::poly_grip(*pl, c.expected.size()), PolyGrip{}) << c.name;
    }
    EXPECT_EQ(grips::poly_grip(m::LwPolyline{}, 0), PolyGrip{});
}

TEST(Grips, GripPointsOfTheKindsStandInTheOrderEditingReliesOn) {
    // Arc from 0 to 90 degrees of radius 2: start, midpoint, end, centre.
    const auto arc = EntityKind{m::Arc{{1, 1, 0}, 2, 0, kPi / 2}}.grips();
    // An assertion, not an expectation: the lines below index up to 3. The middle of the sweep
    // lies at 45 degrees, so its x is 1 + 2·cos 45° = 1 + √2.
    ASSERT_EQ(arc.size(), 4u);
    EXPECT_TRUE(near(arc[0], {3, 1}));
    EXPECT_TRUE(near(arc[1], {1 + std::sqrt(2.0), 1 + std::sqrt(2.0)}));
    EXPECT_TRUE(near(arc[2], {1, 3}));
    EXPECT_TRUE(near(arc[3], {1, 1}));
    // Ellipse: centre, +major, +minor, −major, −minor.
    const auto ell = EntityKind{m::Ellipse{{0, 0, 0}, {4, 0, 0}, 0.5, 0, 0}}.grips();
    // The minor axis is the major turned a quarter counter-clockwise and multiplied by the ratio:
    // (4,0) with 0.5 gives (0,2). Grips 1 and 3 thus lie on the major axis, 2 and 4 on the minor.
    EXPECT_EQ(ell, (std::vector<Vec2>{{0, 0}, {4, 0}, {0, 2}, {-4, 0}, {0, -2}}));
    // Viewport: counter-clockwise from the lower left.
    m::Viewport vp;
    vp.center = {5, 5, 0};
    vp.width = 4;
    // A negative height must not flip the corner order. The size counts without its sign, so y
    // runs from 5 − 1 = 4 to 5 + 1 = 6 and grip 0 is still the lower left.
    vp.height = -2;
    EXPECT_EQ(EntityKind{vp}.grips(), (std::vector<Vec2>{{3, 4}, {7, 4}, {7, 6}, {3, 6}}));
}

// --- stretch_grip -----------------------------------------------------------------

TEST(Grips, StretchingAGripChangesEachKindAsItsGripStandsFor) {
    // One drag of one grip to a point. An empty expected value means the drag is refused and no
    // entity comes back; otherwise the whole entity is compared, so a field that changes by
    // accident fails the case as well.
    struct Case {
        const char* name;
        EntityKind kind;
        std::size_t grip;
        Vec2 to;
        std::optional<EntityKind> expected;
    };
    m::Insert insert;
    insert.insert = {0, 0, 0};
    m::Attrib tag;
    tag.text.insert = {1, 1, 0};
    // The optional alignment point has to travel with the insertion point. Dragging the attribute
    // from (1,1) to (5,5) is a shift of (4,4), so the alignment point goes from (2,1) to (6,5).
    tag.text.alignPt = Vec3{2, 1, 0};
    insert.attribs = {tag};
    m::Insert insert_moved_tag = insert;
    insert_moved_tag.attribs[0].text.insert = {5, 5, 0};
    insert_moved_tag.attribs[0].text.alignPt = Vec3{6, 5, 0};

    m::Dimension radius = dimension(m::DimKind{m::DimKind::Radius{}});
    // Starts as true so that the reset is visible: moving defpt of a radius dimension puts the
    // text back to its automatic place, while dragging the text of the linear dimension below sets
    // the flag.
    radius.userTextPos = true;
    m::Dimension radius_defpt = radius;
    radius_defpt.defpt = {7, 7, 0};
    radius_defpt.userTextPos = false;
    // Each dimension edit is expected to leave no block name behind. The copies carry "*D1" from
    // the helper, so an edit that kept it would fail the comparison.
    radius_defpt.block.reset();
    m::Dimension linear = dimension(m::DimKind{m::DimKind::Linear{0.0}});
    m::Dimension linear_text = linear;
    linear_text.textMid = {5, 8, 0};
    linear_text.userTextPos = true;
    linear_text.block.reset();
    m::Dimension linear_p14 = linear;
    linear_p14.p14 = {12, 0, 0};
    linear_p14.block.reset();

    m::MLeader ml;
    // Grips run through the leaders one after the other: 0 and 1 are the vertices of the first, 2
    // is the only vertex of the second, and 3 is the landing. The unequal lengths make a wrong
    // offset show.
    ml.leaders = {{{0, 0, 0}, {5, 5, 0}}, {{0, 10, 0}}};
    ml.landing = {6, 5, 0};
    m::MText note;
    note.insert = {7, 5, 0};
    ml.text = note;
    m::MLeader ml_vertex = ml;
    ml_vertex.leaders[1][0] = {1, 11, 0};
    m::MLeader ml_landing = ml;
    ml_landing.landing = {7, 7, 0};
    // The text shifts by as much as the landing: (6,5) to (7,7) is (1,2), which takes the text
    // from (7,5) to (8,7). The leader vertices stay where they are.
    ml_landing.text->insert = {8, 7, 0};

    m::Viewport vp;
    vp.center = {5, 5, 0};
    vp.width = 4;
    vp.height = 2;
    m::Viewport vp_dragged = vp;
    // Grip 1, the lower right corner, goes to (5,3) while the opposite corner (3,6) stays fixed.
    // The new sides are 5 − 3 = 2 and 6 − 3 = 3, and the centre is halfway at (4,4.5). A corner
    // dropped onto the x or the y of the opposite one would leave a zero side, so those cases
    // expect none.
    vp_dragged.center = {4, 4.5, 0};
    vp_dragged.width = 2;
    vp_dragged.height = 3;

    m::Helix helix;
    helix.center = {1, 1, 0};
    m::Helix helix_base = helix;
    // Grip 1 sets two values at once: the cursor (1,3) is 2 away from the centre (1,1), which is
    // the radius, and straight above it, which is the start angle π/2. Grip 2 below takes only the
    // distance, 4 − 1 = 3, and leaves the angle alone.
    helix_base.baseRadius = 2;
    helix_base.startAngle = kPi / 2;
    m::Helix helix_top = helix;
    helix_top.topRadius = 3;

    m::Solid solid;
    // All corners lie at height 1. The cursor is a 2D point, so the edit has to keep the stored z
    // instead of writing 0; the 3D polyline, leader and point cases check the same.
    solid.corners = {Vec3{0, 0, 1}, Vec3{1, 0, 1}, Vec3{0, 1, 1}, Vec3{1, 1, 1}};
    m::Solid solid_dragged = solid;
    solid_dragged.corners[3] = {2, 2, 1};
    m::Trace trace{solid};
    m::Trace trace_dragged{solid_dragged};

    m::RayLine ray_base{{1, 1, 0}, {1, 0, 0}};
    m::Ray ray{ray_base};
    // The direction is a unit vector: dragging grip 1 from the base (1,1) to (1,7) stores (0,1),
    // not (0,6). A cursor on the base itself gives no direction, hence the refusal in the
    // construction line case.
    m::Ray ray_up{{{1, 1, 0}, {0, 1, 0}}};
    m::XLine xline{ray_base};

    m::Text text;
    text.insert = {1, 2, 0};
    m::Text text_moved = text;
    text_moved.insert = {4, 6, 0};

    zendral_geom::Spline cv = zendral_geom::Spline::from_control({{0, 0}, {1, 2}, {3, 2}, {4, 0}}, 3);
    zendral_geom::Spline cv_dragged = cv;
    // For a spline given by control points the grip index is the control point index. Everything
    // else is expected to equal the original, unlike a fitted spline, which is computed anew.
    cv_dragged.control[2] = {3, 5};

    // A middle grip carries both ends by the shift from its old place. The closing segment of the
    // triangle runs from (10,10) to (0,0) with its midpoint at (5,5); dragging that to (4,6)
    // shifts by (−1,1), giving (9,11) and (−1,1), and vertex 1 stays. A circle's quadrant grip
    // takes the distance from the centre as radius, 5 for (3,4), and refuses a distance of 0.
    const std::vector<Case> cases = {
        {"line start", line({0, 0}, {10, 0}), 0, {1, 2}, line({1, 2}, {10, 0})},
        {"line middle moves it", line({0, 0}, {10, 0}), 1, {5, 3}, line({0, 3}, {10, 3})},
        {"line end", line({0, 0}, {10, 0}), 2, {10, 5}, line({0, 0}, {10, 5})},
        {"line past its grips", line({0, 0}, {10, 0}), 3, {1, 1}, std::nullopt},
        {"line to infinity", line({0, 0}, {10, 0}), 0, {kNaN, 0}, std::nullopt},
        {"circle centre", EntityKind{m::Circle{{0, 0, 0}, 2}}, 0, {3, 4},
         EntityKind{m::Circle{{3, 4, 0}, 2}}},
        {"circle quadrant", EntityKind{m::Circle{{0, 0, 0}, 2}}, 3, {3, 4},
         EntityKind{m::Circle{{0, 0, 0}, 5}}},
        {"circle quadrant onto the centre", EntityKind{m::Circle{{0, 0, 0}, 2}}, 1, {0, 0},
         std::nullopt},
        {"arc centre moves it", EntityKind{m::Arc{{0, 0, 0}, 2, 0, 1}}, 3, {1, 1},
         EntityKind{m::Arc{{1, 1, 0}, 2, 0, 1}}},
        {"polyline vertex", pline({v(0, 0), v(10, 0), v(10, 10)}), 2, {11, 1},
         pline({v(0, 0), v(11, 1), v(10, 10)})},
        {"straight polyline midpoint carries its segment",
         pline({v(0, 0), v(10, 0), v(10, 10)}), 1, {5, 2}, pline({v(0, 2), v(10, 2), v(10, 10)})},
        {"closing segment midpoint", pline({v(0, 0), v(10, 0), v(10, 10)}, true), 5, {4, 6},
         pline({v(-1, 1), v(10, 0), v(9, 11)}, true)},
        {"3D polyline keeps its height",
         EntityKind{m::Polyline3d{{{0, 0, 5}, {1, 1, 6}}, false}}, 1, {2, 3},
         EntityKind{m::Polyline3d{{{0, 0, 5}, {2, 3, 6}}, false}}},
        {"leader vertex", EntityKind{m::Leader{{{0, 0, 0}, {5, 5, 2}}, true, false, ""}}, 1, {6, 4},
         EntityKind{m::Leader{{{0, 0, 0}, {6, 4, 2}}, true, false, ""}}},
        {"control point spline", EntityKind{cv}, 2, {3, 5}, EntityKind{cv_dragged}},
        {"helix centre", EntityKind{helix}, 0, {2, 2},
         [&] {
             m::Helix h = helix;
             h.center = {2, 2, 0};
             return EntityKind{h};
         }()},
        {"helix base radius and start", EntityKind{helix}, 1, {1, 3}, EntityKind{helix_base}},
        {"helix base radius onto the centre", EntityKind{helix}, 1, {1, 1}, std::nullopt},
        {"helix top radius", EntityKind{helix}, 2, {4, 1}, EntityKind{helix_top}},
        {"ray turns", EntityKind{ray}, 1, {1, 7}, EntityKind{ray_up}},
        {"ray base", EntityKind{ray}, 0, {2, 3}, EntityKind{m::Ray{{{2, 3, 0}, {1, 0, 0}}}}},
        {"construction line onto its base", EntityKind{xline}, 1, {1, 1}, std::nullopt},
        {"reference insertion moves the attributes", EntityKind{insert}, 0, {3, 4},
         [&] {
             // The insertion point moves by (3,4), and each attribute point must follow by the
             // same: (1,1) to (4,5) and (2,1) to (5,5). Attributes keep their own coordinates, so
             // without this they would stay behind the reference.
             m::Insert i = insert;
             i.insert = {3, 4, 0};
             i.attribs[0].text.insert = {4, 5, 0};
             i.attribs[0].text.alignPt = Vec3{5, 5, 0};
             return EntityKind{i};
         }()},
        {"attribute grip moves that attribute", EntityKind{insert}, 1, {5, 5},
         EntityKind{insert_moved_tag}},
        {"dimension p14", EntityKind{linear}, 1, {12, 0}, EntityKind{linear_p14}},
        {"radius dimension defpt", EntityKind{radius}, 2, {7, 7}, EntityKind{radius_defpt}},
        {"dimension text", EntityKind{linear}, 3, {5, 8}, EntityKind{linear_text}},
        {"multileader vertex of the second leader", EntityKind{ml}, 2, {1, 11},
         EntityKind{ml_vertex}},
        {"multileader landing carries the text", EntityKind{ml}, 3, {7, 7}, EntityKind{ml_landing}},
        {"solid corner keeps its height", EntityKind{solid}, 3, {2, 2}, EntityKind{solid_dragged}},
        {"trace corner", EntityKind{trace}, 3, {2, 2}, EntityKind{trace_dragged}},
        {"viewport corner against the opposite one", EntityKind{vp}, 0, {3, 6},
         std::nullopt}, // lower left onto the upper right's y
        {"viewport corner", EntityKind{vp}, 1, {5, 3}, EntityKind{vp_dragged}},
        {"viewport corner onto the opposite x", EntityKind{vp}, 1, {3, 0}, std::nullopt},
        {"wipeout vertex", EntityKind{m::Wipeout{{{0, 0}, {1, 0}, {1, 1}}}}, 2, {2, 2},
         EntityKind{m::Wipeout{{{0, 0}, {1, 0}, {2, 2}}}}},
        {"text moves", EntityKind{text}, 0, {4, 6}, EntityKind{text_moved}},
        {"point moves", EntityKind{m::Point{{1, 1, 3}, 0}}, 0, {2, 0},
         EntityKind{m::Point{{2, 0, 3}, 0}}},
        {"proxy", EntityKind{m::Unknown{}}, 0, {0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Both sides are optionals, so one comparison covers a refusal, a result and one given in
        // place of the other.
        const auto got = grips::stretch_grip(c.kind, c.grip, c.to);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << show(got) << ", expected "
                                   << show(c.expected);
    }
}

TEST(Grips, StretchingAnArcGripDrawsTheArcThroughTheThreePoints) {
    // Quarter arc of radius 2 about the origin: start (2,0), middle, end (0,2).
    const EntityKind arc{m::Arc{{0, 0, 0}, 2, 0, kPi / 2}};
    // The middle pulled out to the corner (2,2): the arc through (2,0), (2,2)
    // and (0,2) has its centre at (1,1).
    const auto bulged = grips::stretch_grip(arc, 1, {2, 2});
    ASSERT_TRUE(bulged);
    const auto* a = bulged->get<m::Arc>();
    EXPECT_TRUE(near(Vec2{a->center.x, a->center.y}, {1, 1}));
    EXPECT_TRUE(near(a->radius, std::sqrt(2.0)));
    // Checks where the arc ends instead of the raw angles, which may differ by a full turn for the
    // same point. Seen from the centre (1,1), the start (2,0) lies at −45 degrees, which can
    // equally be stored as 315.
    EXPECT_TRUE(near(Vec2::polar({1, 1}, a->radius, a->start), {2, 0}));
    EXPECT_TRUE(near(Vec2::polar({1, 1}, a->radius, a->end), {0, 2}));
    // The end dragged to (-2,0): a half circle through (2,0) and the old middle.
    const auto longer = grips::stretch_grip(arc, 2, {-2, 0});
    ASSERT_TRUE(longer);
    // The start, the old middle (√2,√2) and (−2,0) all lie on the circle of radius 2 about the
    // origin, so the radius stays and the end angle alone changes.
    EXPECT_TRUE(near(longer->get<m::Arc>()->end, kPi));
    EXPECT_TRUE(near(longer->get<m::Arc>()->radius, 2));
    // The end dragged onto the line through the start and the middle.
    const Vec2 mid = arc.grips()[1];
    // The target is the start plus twice the step to the middle, about (0.83,2.83). The three
    // points then lie on one line, through which no circle passes.
    EXPECT_EQ(grips::stretch_grip(arc, 2, Vec2{2, 0} + (mid - Vec2{2, 0}) * 2.0), std::nullopt);
}

TEST(Grips, AnArcSegmentMidpointBendsThroughTheCursorAndKeepsTheVertices) {
    // A half circle from (0,0) to (10,0) bulging down (bulge 1 is counter-clockwise).
    const EntityKind p = pline({v(0, 0, 1), v(10, 0)});
    // Grip 1 is the midpoint of the only segment, at (5,−5) before the drag. Unlike a straight
    // segment, which its midpoint carries along, an arc segment answers with a new bulge and
    // leaves its two vertices alone.
    const auto got = grips::stretch_grip(p, 1, {5, -2});
    ASSERT_TRUE(got);
    const auto& vs = got->get<m::LwPolyline>()->vertices;
    EXPECT_EQ(vs[0].p, (Vec2{0, 0}));
    EXPECT_EQ(vs[1].p, (Vec2{10, 0}));
    // Sagitta 2 over a half chord of 5: bulge 2/5.
    EXPECT_TRUE(near(vs[0].bulge, 0.4));
    // Reads the midpoint back from the new bulge, which also proves its sign: the opposite sign
    // would put the grip at (5,2).
    EXPECT_TRUE(near(got->grips()[1], {5, -2}));
}

TEST(Grips, EllipseAxisGripsResizeAndExchangeTheAxes) {
    // Major (4,0), minor 2; an elliptical arc from 0.5 to 2.
    const EntityKind ellipse{m::Ellipse{{0, 0, 0}, {4, 0, 0}, 0.5, 0.5, 2.0}};
    struct Case {
        const char* name;
        std::size_t grip;
        Vec2 to;
        Vec2 major;
        double ratio, start, end;
    };
    // Dragging a major end turns the axis towards the cursor and keeps the minor length of 2, so
    // length 8 gives the ratio 2/8 = 0.25; the opposite end counts reversed, so (−5,0) stores
    // (5,0). A minor end takes the cursor's distance from the major axis: (7,3) gives 3/4. When
    // the minor would be the longer, the axes change places and the parameters go back by π/2,
    // wrapped into one turn: 0.5 becomes 0.5 − π/2 + 2π, while 2 becomes about 0.43.
    const std::vector<Case> cases = {
        {"major end further out", 1, {0, 8}, {0, 8}, 0.25, 0.5, 2.0},
        {"opposite major end", 3, {-5, 0}, {5, 0}, 0.4, 0.5, 2.0},
        // Shorter than the minor axis: the minor becomes the major.
        {"major end inside the minor", 1, {1, 0}, {0, 2}, 0.5, 0.5 - kPi / 2 + 2 * kPi,
         2.0 - kPi / 2},
        {"minor end", 2, {7, 3}, {4, 0}, 0.75, 0.5, 2.0},
        {"minor end beyond the major radius", 4, {0, -8}, {0, 8}, 0.5, 0.5 - kPi / 2 + 2 * kPi,
         2.0 - kPi / 2},
    };
    for (const Case& c : cases) {
        const auto got = grips::stretch_grip(ellipse, c.grip, c.to);
        // The message names the case because the loop runs them all, and the assertion guards the
        // dereference below.
        ASSERT_TRUE(got) << c.name;
        const auto* e = got->get<m::Ellipse>();
        EXPECT_TRUE(near(Vec2{e->major.x, e->major.y}, c.major))
            << c.name << ": (" << e->major.x << "," << e->major.y << ")";
        EXPECT_TRUE(near(e->ratio, c.ratio)) << c.name << ": " << e->ratio;
        EXPECT_TRUE(near(e->start, c.start)) << c.name << ": " << e->start;
        EXPECT_TRUE(near(e->end, c.end)) << c.name << ": " << e->end;
    }
    // A major end on the centre leaves an axis without length; the minor end on the major axis in
    // the next line leaves a ratio of 0. Both are refused.
    EXPECT_EQ(grips::stretch_grip(ellipse, 1, {0, 0}), std::nullopt);
    EXPECT_EQ(grips::stretch_grip(ellipse, 2, {3, 0}), std::nullopt); // on the major axis
}

TEST(Grips, ShiftParamsTurnsOnlyAnEllipticalArc) {
    m::Ellipse arc{{0, 0, 0}, {2, 0, 0}, 0.5, 1.0, 2.0};
    grips::shift_params(arc);
    EXPECT_TRUE(near(arc.start, 1.0 - kPi / 2 + 2 * kPi));
    EXPECT_TRUE(near(arc.end, 2.0 - kPi / 2));
    // Three spellings of a complete ellipse: equal parameters, exactly one turn, and a turn short
    // by 1e-10, which counts as full within the tolerance. The values must come back bit for bit,
    // hence the exact comparison below; a shift would only move the seam.
    for (auto [s, e] : {std::pair{0.0, 0.0}, {1.0, 1.0 + 2 * kPi}, {0.0, 2 * kPi - 1e-10}}) {
        m::Ellipse full{{0, 0, 0}, {2, 0, 0}, 0.5, s, e};
        grips::shift_params(full);
        EXPECT_EQ(full.start, s);
        EXPECT_EQ(full.end, e);
    }
}

TEST(Grips, AFittedSplineIsFittedAgainThroughTheMovedFitPoint) {
    const std::vector<Vec2> fit = {{0, 0}, {2, 3}, {5, 1}, {8, 4}};
    const auto spline = zendral_geom::Spline::fit_with(fit, false, {});
    const auto got = grips::stretch_grip(EntityKind{spline}, 2, {5, -2});
    ASSERT_TRUE(got);
    const auto* s = got->get<zendral_geom::Spline>();
    std::vector<Vec2> moved = fit;
    moved[2] = {5, -2};
    // The expected spline is fitted with the options stored in the original, so the edit has to
    // hand them on. Refitting with defaults could lose settings the curve was made with.
    EXPECT_EQ(*s, zendral_geom::Spline::fit_with(moved, false, spline.fit_opts));
    EXPECT_EQ(got->grips(), moved);
    // Onto its only neighbour: a spline through one point is no curve.
    const auto two = zendral_geom::Spline::fit_with({{0, 0}, {4, 0}}, false, {});
    // The second fit point lands on the first, and the two coincident points count as one.
    EXPECT_EQ(grips::stretch_grip(EntityKind{two}, 1, {0, 0}), std::nullopt);
}

TEST(Grips, ABrokenTableGripShiftsItsPart) {
    m::Table t;
    t.insert = {0, 10, 0};
    t.colWidths = {4};
    t.rowHeights = {1, 1, 1, 1};
    t.cells.assign(4, std::vector<m::TableCell>(1));
    m::TableBreak b;
    b.enabled = true;
    // Four rows of height 1 do not fit into 2.5, so the table splits and gets a second part with a
    // grip of its own.
    b.height = 2.5;
    t.breaks = b;
    const EntityKind table{t};
    const auto points = table.grips();
    ASSERT_GE(points.size(), 2u);
    // The drag is given relative to the grip's present place, so the test does not depend on where
    // the layout puts the second part. Only the shift (1,2) is stored, at index 0 of the offsets
    // for grip 1, as the first part has no offset.
    const auto got = grips::stretch_grip(table, 1, points[1] + Vec2{1, 2});
    ASSERT_TRUE(got);
    const auto& offsets = got->get<m::Table>()->breaks->offsets;
    EXPECT_EQ(offsets, (std::vector<Vec2>{{1, 2}}));
    EXPECT_TRUE(near(got->grips()[1], points[1] + Vec2{1, 2}));
    // Grip 0 moves the whole table.
    const auto moved = grips::stretch_grip(table, 0, {3, 10});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->get<m::Table>()->insert, (Vec3{3, 10, 0}));
}

TEST(Grips, ADragThatOverflowsGivesNone) {
    const double big = std::numeric_limits<double>::max();
    // The line is centred on the origin, and its middle is dragged by the largest double. The
    // right end would become twice that, which is infinite, so the drag must give none instead of
    // a line with an infinite coordinate. The cursor itself is finite, so checking the input alone
    // would not catch this.
    EXPECT_EQ(grips::stretch_grip(line({-big, 0}, {big, 0}), 1, {big, 0}), std::nullopt);
}

// --- mode_matrix ------------------------------------------------------------------

TEST(Grips, ModeMatricesMapTheBaseAndThePickedPoint) {
    struct Case {
        const char* name;
        GripMode mode;
        Vec2 base, point;
        // Pairs of a point and its image. Two pairs pin down more than one: in the rotation and
        // scale cases the first shows that the base stays put, the second the angle or the factor.
        std::optional<std::vector<std::pair<Vec2, Vec2>>> maps; // none: no matrix
    };
    // Rotation uses the absolute direction from base to point, so (1,1) to (1,5) is 90 degrees and
    // turns (2,1) into (1,2). Scaling uses the plain distance as factor: 0.5 brings (4,2), two
    // units from the base, to (3,2). A mirror needs two distinct points for its line, and 1e-10
    // apart counts as the same point. Stretch gives no matrix, and a mode value outside the
    // enumeration falls back to moving.
    const std::vector<Case> cases = {
        {"stretch", GripMode::Stretch, {1, 1}, {3, 4}, std::nullopt},
        {"move", GripMode::Move, {1, 1}, {3, 4}, {{{{1, 1}, {3, 4}}, {{0, 0}, {2, 3}}}}},
        {"rotate a quarter turn", GripMode::Rotate, {1, 1}, {1, 5},
         {{{{1, 1}, {1, 1}}, {{2, 1}, {1, 2}}}}},
        {"rotate by the absolute direction", GripMode::Rotate, {0, 0}, {-3, 0},
         {{{{1, 0}, {-1, 0}}}}},
        {"scale by half", GripMode::Scale, {2, 2}, {2.5, 2}, {{{{2, 2}, {2, 2}}, {{4, 2}, {3, 2}}}}},
        {"scale by the base picked twice", GripMode::Scale, {2, 2}, {2, 2}, std::nullopt},
        {"mirror in a diagonal", GripMode::Mirror, {0, 0}, {1, 1},
         {{{{1, 0}, {0, 1}}, {{3, 3}, {3, 3}}}}},
        {"mirror in a vertical through (2,0)", GripMode::Mirror, {2, 0}, {2, 5},
         {{{{0, 1}, {4, 1}}, {{2, 7}, {2, 7}}}}},
        {"mirror with one point", GripMode::Mirror, {2, 0}, {2, 1e-10}, std::nullopt},
        {"an unknown mode moves", static_cast<GripMode>(9), {0, 0}, {1, 2},
         {{{{0, 0}, {1, 2}}}}},
    };
    for (const Case& c : cases) {
        const auto m = grips::mode_matrix(c.mode, c.base, c.point);
        ASSERT_EQ(m.has_value(), c.maps.has_value()) << c.name;
        // Both sides agree by now, so an empty matrix means that none was expected and there are
        // no maps to dereference.
        if (!m) continue;
        for (auto [from, to] : *c.maps) {
            const Vec2 got = m->apply(from);
            EXPECT_TRUE(near(got, to)) << c.name << ": (" << from.x << "," << from.y << ") → ("
                                       << got.x << "," << got.y << ")";
        }
    }
}

// --- grip actions -----------------------------------------------------------------

TEST(Grips, EachGripOffersItsActionsInMenuOrder) {
    using A = GripAction;
    struct Case {
        const char* name;
        EntityKind kind;
        std::size_t grip;
        std::vector<A> expected;
    };
    // Grips run vertex 0, middle 0, vertex 1, middle 1, vertex 2. The bulge on vertex 1 makes grip
    // 3 the middle of an arc segment, and index 5 is the first one past the end.
    const EntityKind three = pline({v(0, 0), v(10, 0, 0.5), v(10, 10)});
    const EntityKind arc{m::Arc{{0, 0, 0}, 2, 0, 1}};
    // Removal is offered only while at least two vertices would remain, so the two-vertex polyline
    // lacks it. A straight segment offers the change to an arc and a bent one the change to a
    // line, so the two do not appear together. The order within each list is part of the
    // comparison.
    const std::vector<Case> cases = {
        {"two vertices", pline({v(0, 0), v(10, 0)}), 0, {A::AddVertex}},
        {"two vertices, last", pline({v(0, 0), v(10, 0)}), 2, {A::AddVertex}},
        {"three vertices", three, 0, {A::AddVertex, A::RemoveVertex}},
        {"straight segment", three, 1, {A::AddVertex, A::ToArc}},
        {"arc segment", three, 3, {A::AddVertex, A::ToLine}},
        {"past the grips", three, 5, {}},
        {"arc start", arc, 0, {A::Lengthen}},
        {"arc middle", arc, 1, {A::Radius}},
        {"arc end", arc, 2, {A::Lengthen}},
        {"arc centre", arc, 3, {}},
        {"line start", line({0, 0}, {1, 0}), 0, {A::Lengthen}},
        {"line middle", line({0, 0}, {1, 0}), 1, {}},
        {"line end", line({0, 0}, {1, 0}), 2, {A::Lengthen}},
        {"circle", EntityKind{m::Circle{{0, 0, 0}, 1}}, 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grips::grip_actions(c.kind, c.grip), c.expected) << c.name;
}

TEST(Grips, GripActionsChangeTheEntityOrRefuse) {
    using A = GripAction;
    // The point and the value are the two possible inputs of an action; which of them is needed
    // depends on the action, and a missing one leads to a refusal.
    struct Case {
        const char* name;
        EntityKind kind;
        std::size_t grip;
        A action;
        std::optional<Vec2> point;
        std::optional<double> value;
        std::optional<EntityKind> expected;
    };
    // The differing bulges and the widths 1 and 2 on the first vertex show which vertex data an
    // edit copies, clears or leaves alone. The 0.25 on the last vertex starts no segment here, but
    // in the closed polyline below it bends the closing one.
    const EntityKind open = pline({v(0, 0, 0, 1, 2), v(10, 0, 0.5), v(10, 10, 0.25)});
    const EntityKind closed = pline({v(0, 0, 0.3), v(10, 0, 0.5), v(10, 10, 0.25)}, true);
    const EntityKind ten = line({0, 0}, {10, 0});
    // Splitting or joining segments leaves straight ones: a vertex added at grip 3 clears the
    // bulge 0.5, and removing vertex 0 of the closed polyline clears the 0.25 of the segment that
    // led to it. The open one keeps its 0.25, as no segment is joined. Lengthening by −12 on a
    // length of 10 leaves −2 and is refused. A point counts by its foot on the line: (4,3) gives
    // (4,0). A value outranks the point, yet a non-finite point is refused even then.
    const std::vector<Case> cases = {
        {"add after a vertex takes its widths", open, 0, A::AddVertex, Vec2{5, -1}, std::nullopt,
         pline({v(0, 0, 0, 1, 2), v(5, -1, 0, 1, 2), v(10, 0, 0.5), v(10, 10, 0.25)})},
        {"add inside an arc segment straightens it", open, 3, A::AddVertex, Vec2{12, 5},
         std::nullopt, pline({v(0, 0, 0, 1, 2), v(10, 0), v(12, 5), v(10, 10, 0.25)})},
        {"add needs the point", open, 0, A::AddVertex, std::nullopt, std::nullopt, std::nullopt},
        {"remove a middle vertex", open, 2, A::RemoveVertex, std::nullopt, std::nullopt,
         pline({v(0, 0, 0, 1, 2), v(10, 10, 0.25)})},
        {"remove the first vertex of an open polyline", open, 0, A::RemoveVertex, std::nullopt,
         std::nullopt, pline({v(10, 0, 0.5), v(10, 10, 0.25)})},
        {"remove the first vertex of a closed polyline", closed, 0, A::RemoveVertex,
         std::nullopt, std::nullopt, pline({v(10, 0, 0.5), v(10, 10)}, true)},
        {"to line", open, 3, A::ToLine, std::nullopt, std::nullopt,
         pline({v(0, 0, 0, 1, 2), v(10, 0), v(10, 10, 0.25)})},
        {"to arc through a point on the chord", open, 1, A::ToArc, Vec2{5, 0}, std::nullopt,
         std::nullopt},
        {"to arc offered only at straight segments", open, 3, A::ToArc, Vec2{12, 5},
         std::nullopt, std::nullopt},
        {"line lengthened by 5", ten, 2, A::Lengthen, std::nullopt, 5.0, line({0, 0}, {15, 0})},
        {"line shortened past its start", ten, 2, A::Lengthen, std::nullopt, -12.0, std::nullopt},
        {"line end to the foot of a point", ten, 2, A::Lengthen, Vec2{4, 3}, std::nullopt,
         line({0, 0}, {4, 0})},
        {"line start lengthened", ten, 0, A::Lengthen, std::nullopt, 2.0, line({-2, 0}, {10, 0})},
        {"a point behind the fixed end", ten, 2, A::Lengthen, Vec2{-1, 3}, std::nullopt,
         std::nullopt},
        {"the value wins over the point", ten, 2, A::Lengthen, Vec2{4, 3}, 1.0,
         line({0, 0}, {11, 0})},
        {"lengthen needs a point or a value", ten, 2, A::Lengthen, std::nullopt, std::nullopt,
         std::nullopt},
        {"not a line's middle", ten, 1, A::Lengthen, std::nullopt, 1.0, std::nullopt},
        {"a non-finite value", ten, 2, A::Lengthen, std::nullopt, kNaN, std::nullopt},
        {"a non-finite point", ten, 2, A::Lengthen, Vec2{kNaN, 0}, 1.0, std::nullopt},
        {"radius by value", EntityKind{m::Arc{{0, 0, 0}, 2, 0, 1}}, 1, A::Radius, std::nullopt,
         3.0, EntityKind{m::Arc{{0, 0, 0}, 3, 0, 1}}},
        {"radius by point", EntityKind{m::Arc{{0, 0, 0}, 2, 0, 1}}, 1, A::Radius, Vec2{3, 4},
         std::nullopt, EntityKind{m::Arc{{0, 0, 0}, 5, 0, 1}}},
        {"radius of nothing", EntityKind{m::Arc{{0, 0, 0}, 2, 0, 1}}, 1, A::Radius, std::nullopt,
         0.0, std::nullopt},
        {"circles offer nothing", EntityKind{m::Circle{{0, 0, 0}, 2}}, 1, A::Radius, std::nullopt,
         3.0, std::nullopt},
    };
    for (const Case& c : cases) {
        // The action is tried whether or not the grip offers it; grip_action itself must turn down
        // a pair that does not belong together, such as a radius on a circle.
        const auto got = grips::grip_action(c.kind, c.grip, c.action, c.point, c.value);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(Grips, ToArcBendsTheSegmentThroughThePoint) {
    const EntityKind p = pline({v(0, 0), v(10, 0), v(10, 10)});
    const auto got = grips::grip_action(p, 1, GripAction::ToArc, Vec2{5, 5}, std::nullopt);
    ASSERT_TRUE(got);
    // Through (5,5) over the chord (0,0)–(10,0): a half circle, clockwise seen
    // from the start, so the bulge is −1.
    EXPECT_TRUE(near(got->get<m::LwPolyline>()->vertices[0].bulge, -1.0));
    EXPECT_TRUE(near(got->grips()[1], {5, 5}));
}

TEST(Grips, LengtheningAnArcTurnsOneEndAndRefusesAFullTurn) {
    // Radius 2 from 0 to π/2.
    const EntityKind arc{m::Arc{{0, 0, 0}, 2, 0, kPi / 2}};
    // Both helpers dereference the optional and the arc without a check, so each result is
    // asserted before it is passed in.
    auto end_of = [](const std::optional<EntityKind>& k) { return k->get<m::Arc>()->end; };
    auto start_of = [](const std::optional<EntityKind>& k) { return k->get<m::Arc>()->start; };
    // The value is a length along the arc, not an angle: π over the radius 2 turns the end by π/2,
    // from π/2 to π. At the start, 1.0 turns back by 0.5, and the result −0.5 is stored as 2π −
    // 0.5.
    const auto by_pi = grips::grip_action(arc, 2, GripAction::Lengthen, std::nullopt, kPi);
    ASSERT_TRUE(by_pi);
    EXPECT_TRUE(near(end_of(by_pi), kPi));
    const auto start = grips::grip_action(arc, 0, GripAction::Lengthen, std::nullopt, 1.0);
    ASSERT_TRUE(start);
    EXPECT_TRUE(near(start_of(start), 2 * kPi - 0.5));
    // The end turned to the direction of a point.
    const auto to_point = grips::grip_action(arc, 2, GripAction::Lengthen, Vec2{-3, 0}, std::nullopt);
    ASSERT_TRUE(to_point);
    EXPECT_TRUE(near(end_of(to_point), kPi));
    // A sweep brought to a full turn, or to nothing, is refused.
    EXPECT_EQ(grips::grip_action(arc, 2, GripAction::Lengthen, std::nullopt, 3 * kPi),
              std::nullopt);
    // Here −π takes away π/2, the whole sweep; 3π above adds 1.5π to it and makes exactly 2π. The
    // point (3,0) lies in the direction of the start, so no sweep would be left either, and the
    // centre (0,0) has no direction at all.
    EXPECT_EQ(grips::grip_action(arc, 2, GripAction::Lengthen, std::nullopt, -kPi), std::nullopt);
    EXPECT_EQ(grips::grip_action(arc, 2, GripAction::Lengthen, Vec2{3, 0}, std::nullopt),
              std::nullopt);
    EXPECT_EQ(grips::grip_action(arc, 2, GripAction::Lengthen, Vec2{0, 0}, std::nullopt),
              std::nullopt);
}

TEST(Grips, ActionsReadFromJsonByTheirNames) {
    EXPECT_EQ(grips::action_from_json("addVertex"), GripAction::AddVertex);
    // Besides the plain name, an object with the name as its only key and null as its value is
    // accepted.
    EXPECT_EQ(grips::action_from_json(json::parse(R"({"radius":null})")), GripAction::Radius);
    // What must be turned down: a name in the wrong case, a value other than null, two keys at
    // once, JSON of another type, and a word that names no action.
    for (const char* bad : {R"("AddVertex")", R"({"radius":1})", R"({"radius":null,"toArc":null})",
                            R"(4)", R"(null)", R"("stretch")"})
        EXPECT_EQ(grips::action_from_json(json::parse(bad)), std::nullopt) << bad;
    // Goes from each action to its name and back, so an action whose written and read names differ
    // fails here.
    for (GripAction a : {GripAction::AddVertex, GripAction::RemoveVertex, GripAction::ToArc,
                         GripAction::ToLine, GripAction::Lengthen, GripAction::Radius})
        EXPECT_EQ(grips::action_from_json(json(std::string(grips::action_name(a)))), a);
}

TEST(Grips, TranslatedMovesACopy) {
    const EntityKind a = line({0, 0}, {1, 0});
    EXPECT_EQ(grips::translated(a, {2, 3}), line({2, 3}, {3, 3}));
    // The source has to stay as it was, since the function returns a moved copy.
    EXPECT_EQ(a, line({0, 0}, {1, 0}));
}

// --- Session::grips_of --------------------------------------------------------------

TEST(Grips, TheSessionListsTheGripsOfAnEntityInAnySpace) {
    zendral_engine::testing::Harness h;
    zendral_engine::Session& s = h.session();
    // The entities are put straight into the session's current drawing, since grips_of looks
    // handles up there. One goes into model space and one onto a layout, to show that the lookup
    // is not tied to a single space.
    auto& d = zendral_model::make_mut(s.docs[s.current].drawing);
    const auto model = d.add(m::Space::model(), {}, line({0, 0}, {2, 0}));
    const auto paper = d.add(m::Space::paper("Layout1"), {}, EntityKind{m::Circle{{0, 0, 0}, 1}});
    // add can fail, and the handles are dereferenced below.
    ASSERT_TRUE(model && paper);
    EXPECT_EQ(*s.grips_of(*model), (std::vector<Vec2>{{0, 0}, {1, 0}, {2, 0}}));
    // A circle has five grips: the centre and four quadrant points.
    EXPECT_EQ(s.grips_of(*paper)->size(), 5u);
    auto missing = s.grips_of(m::Handle{0xFFFF});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "no such object");
    // The handle is the one that worked above, but an empty session has no document to search, and
    // the error must say that rather than report a missing object.
    auto none = zendral_engine::Session::empty().grips_of(*model);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().text(), "no active document");
}

} // namespace
