// Trimming lines, circles, arcs and polylines at cutting edges, extending
// lines, arcs and polylines to boundary edges, and which entities serve as
// edges.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/modify/trimextend.hpp"
#include "trimextend_fixture.hpp"

namespace {

using namespace trim_fixture;
namespace te = zendral_engine::cmd::trimextend;
using te::EdgeSet;
using zendral_geom::kPi;

// Compared word for word. Lines, arcs and polylines share this text, while an uncut circle has a
// message of its own.
constexpr const char* kNoCut = "Object does not intersect a cutting edge.";
constexpr const char* kNoBoundary = "Object does not intersect an edge.";

// ---- Lines ----

TEST(TrimLine, KeepsWhatLiesBeyondTheCutsAroundThePick) {
    // A row lists the upright edges, the pick and the pieces expected, in order from the start of
    // the line to its end.
    struct Case {
        const char* what;
        std::vector<double> edges_x; // vertical edges through the line (0,0)-(10,0)
        Vec2 pick;
        std::vector<std::pair<Vec2, Vec2>> pieces;
    };
    const Case cases[] = {
        {"picked on the end side", {5}, {8, 0.1}, {{{0, 0}, {5, 0}}}},
        {"picked on the start side", {5}, {2, -0.1}, {{{5, 0}, {10, 0}}}},
        {"picked beyond the end", {5}, {12, 0}, {{{0, 0}, {5, 0}}}},
        {"picked between two cuts", {3, 7}, {5, 0}, {{{0, 0}, {3, 0}}, {{7, 0}, {10, 0}}}},
        {"the nearest cuts only", {2, 4, 6, 8}, {5, 0}, {{{0, 0}, {4, 0}}, {{6, 0}, {10, 0}}}},
    };
    for (const Case& c : cases) {
        TrimSheet sh;
        const Handle line = sh.line({0, 0}, {10, 0});
        for (double x : c.edges_x) sh.line({x, -5}, {x, 5});
        // Read after the edges are added, since each of them uses up a handle too. The pieces then
        // take the values that follow.
        const std::uint64_t next = sh.view().next_handle;
        // An edge set without a list lets the other objects serve as edges. The pick need not lie
        // on the line: (8,0.1) counts as 8, and (12,0) beyond the end falls on the last stretch.
        // With cuts at 2, 4, 6 and 8 and a pick at 5, only 4 and 6 matter, and the pieces still
        // run across 2 and 8.
        auto r = te::trim(sh.s, line, EdgeSet{}, c.pick);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
        // Stops the test on a wrong count, as the loop below indexes the result by the expected
        // pieces.
        ASSERT_EQ(r->size(), c.pieces.size()) << c.what;
        // The source is replaced by its pieces, which get new handles; it does not live on as the
        // first of them.
        EXPECT_FALSE(sh.kind(line)) << c.what;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ((*r)[i].value, next + i) << c.what;
            const auto* l = sh.kind((*r)[i])->get<zendral_model::Line>();
            ASSERT_NE(l, nullptr) << c.what;
            EXPECT_TRUE(close_to(l->a.xy(), c.pieces[i].first) && close_to(l->b.xy(), c.pieces[i].second))
                << c.what << " piece " << i;
        }
    }
}

TEST(TrimLine, PiecesCopyTheSourceAndLieFlat) {
    TrimSheet sh;
    zendral_model::Common common;
    common.layer = "Walls";
    common.color = zendral_model::Color::Index{3};
    // Added directly because the fixture's line helper puts both ends at height 0 and sets no
    // colour. The line lies at height 7 and the edge at height 0, yet they cut: crossings are
    // found in the xy plane.
    auto line = sh.drawing().add(Space::model(), common,
                                 EntityKind{zendral_model::Line{{0, 0, 7}, {10, 0, 7}}});
    ASSERT_TRUE(line.ok());
    sh.line({5, -5}, {5, 5});
    auto r = te::trim(sh.s, *line, EdgeSet{}, {8, 0});
    ASSERT_TRUE(r.ok());
    const zendral_model::Entity& piece = **sh.view().entity(r->at(0));
    // Compares the common properties as a whole, layer and colour included.
    EXPECT_EQ(piece.common, common);
    // The height of 7 is not carried over; both ends of the piece come down to 0.
    EXPECT_EQ(piece.kind.get<zendral_model::Line>()->a.z, 0.0);
    EXPECT_EQ(piece.kind.get<zendral_model::Line>()->b.z, 0.0);
}

// Both edges meet the line, but exactly at 0 and 10. If those counted as cuts, the pick at 5 would
// lie between them and the whole line would vanish. They are ignored, so the trim fails and the
// line stays.
TEST(TrimLine, CutsAtItsVeryEndsDoNotCount) {
    TrimSheet sh;
    const Handle line = sh.line({0, 0}, {10, 0});
    sh.line({0, -5}, {0, 5});
    sh.line({10, -5}, {10, 5});
    auto r = te::trim(sh.s, line, EdgeSet{}, {5, 0});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), kNoCut);
    EXPECT_TRUE(sh.kind(line));
}

// ---- Circles and arcs ----

TEST(TrimCircle, LeavesTheArcAwayFromThePick) {
    // The angles are those of the arc that remains. It runs counter-clockwise from start to end,
    // so π to 0 is the lower half and 0 to π the upper.
    struct Case {
        Vec2 pick;
        double start;
        double end;
    };
    // Cut by the x axis at angles 0 and π.
    const Case cases[] = {
        {{0, 5}, kPi, 0.0},
        {{1, -4}, 0.0, kPi},
        // Exactly on a cut: the last pair of cuts that holds it.
        {{5, 0}, 0.0, kPi},
    };
    for (const Case& c : cases) {
        TrimSheet sh;
        const Handle circle = sh.circle({0, 0}, 5);
        sh.line({-10, 0}, {10, 0});
        // The pick (0,5) lies at π/2, so the upper half goes and the arc from π to 0 stays; (1,-4)
        // removes the lower half instead. The pick (5,0) sits on the cut at angle 0, which bounds
        // both halves. The later pair, from π round to the start, is taken, so the lower half
        // goes.
        auto r = te::trim(sh.s, circle, EdgeSet{}, c.pick);
        ASSERT_TRUE(r.ok()) << r.error().text();
        ASSERT_EQ(r->size(), 1u);
        const auto* a = sh.kind(r->at(0))->get<zendral_model::Arc>();
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(close_to(a->center.xy(), {0, 0}));
        EXPECT_EQ(a->radius, 5.0);
        EXPECT_NEAR(a->start, c.start, 1e-12) << c.pick.x << "," << c.pick.y;
        // The first case expects an end of 0, so a result of 2π would fail although it is the same
        // direction.
        EXPECT_NEAR(a->end, c.end, 1e-12) << c.pick.x << "," << c.pick.y;
    }
}

// A circle has no ends, so a single cut does not split it into a part to drop and a part to keep.
TEST(TrimCircle, NeedsTwoDistinctCuts) {
    struct Case {
        const char* what;
        Vec2 a;
        Vec2 b;
    };
    const Case cases[] = {
        {"a tangent", {-10, 5}, {10, 5}},
        {"one crossing", {0, 0}, {10, 0}},
        {"no edge near", {20, 20}, {30, 30}},
    };
    for (const Case& c : cases) {
        TrimSheet sh;
        const Handle circle = sh.circle({0, 0}, 5);
        // The line at y = 5 touches the circle only at (0,5). The second one starts at the centre
        // and leaves through (5,0), and the third stays well outside. That makes one, one and no
        // cut.
        sh.line(c.a, c.b);
        auto r = te::trim(sh.s, circle, EdgeSet{}, {0, -5});
        ASSERT_FALSE(r.ok()) << c.what;
        // The circle's own message is used even when no edge comes near it, in place of the
        // general one.
        EXPECT_EQ(r.error().text(), "Circle must intersect cutting edges at two or more points.")
            << c.what;
    }
}

TEST(TrimArc, KeepsThePiecesBesideThePickedStretch) {
    struct Case {
        const char* what;
        Vec2 pick;
        double start;
        double end;
    };
    // The upper half circle of radius 5, cut by the y axis at π/2.
    const Case cases[] = {
        {"picked right of the cut", {3, 4}, kPi / 2, kPi},
        {"picked left of the cut", {-3, 4}, 0.0, kPi / 2},
        // In the gap, even right beside the start: counts as lying at the end.
        {"picked in the gap near the start", {5, -0.2}, 0.0, kPi / 2},
    };
    for (const Case& c : cases) {
        TrimSheet sh;
        const Handle arc = sh.arc({0, 0}, 5, 0.0, kPi);
        // This line also crosses the full circle at (0,-5), but that point is not on the arc, so
        // π/2 is the only cut.
        sh.line({0, -10}, {0, 10});
        // The pick (3,4) is at about 0.93, before the cut, so the first quarter goes. The pick
        // (5,-0.2) lies just below angle 0, outside the arc. It counts as being at the end π, so
        // the second quarter is removed although the start is much closer.
        auto r = te::trim(sh.s, arc, EdgeSet{}, c.pick);
        ASSERT_TRUE(r.ok()) << c.what;
        ASSERT_EQ(r->size(), 1u) << c.what;
        const auto* a = sh.kind(r->at(0))->get<zendral_model::Arc>();
        ASSERT_NE(a, nullptr);
        EXPECT_NEAR(a->start, c.start, 1e-12) << c.what;
        EXPECT_NEAR(a->end, c.end, 1e-12) << c.what;
    }
}

TEST(TrimArc, BetweenTwoCutsGivesTwoArcsAndUncutFails) {
    TrimSheet sh;
    const Handle arc = sh.arc({0, 0}, 5, 0.0, kPi);
    // The two edges meet the arc at (3,4) and (-3,4), at about 0.93 and 2.21. The pick (0,5) is at
    // π/2 between them, so the top goes and a piece is left on either side.
    sh.line({3, 0}, {3, 10});
    sh.line({-3, 0}, {-3, 10});
    auto r = te::trim(sh.s, arc, EdgeSet{}, {0, 5});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->size(), 2u);
    const double at_right = std::atan2(4.0, 3.0);
    const auto* first = sh.kind(r->at(0))->get<zendral_model::Arc>();
    const auto* second = sh.kind(r->at(1))->get<zendral_model::Arc>();
    EXPECT_NEAR(first->start, 0.0, 1e-12);
    // Angles worked out from a crossing are compared more loosely, to 1e-9, than the arc's own
    // ends, which are passed on and held to 1e-12.
    EXPECT_NEAR(first->end, at_right, 1e-9);
    EXPECT_NEAR(second->start, kPi - at_right, 1e-9);
    EXPECT_NEAR(second->end, kPi, 1e-12);

    TrimSheet bare;
    const Handle lonely = bare.arc({0, 0}, 5, 0.0, kPi);
    auto none = te::trim(bare.s, lonely, EdgeSet{}, {0, 5});
    ASSERT_FALSE(none.ok());
    // Unlike a circle, an uncut arc gives the general message, because one cut would be enough for
    // it.
    EXPECT_EQ(none.error().text(), kNoCut);
}

// ---- Polylines ----

std::vector<Vec2> points_of(const EntityKind& kind) {
    // The kind must hold a polyline: the pointer is used without a check. Only positions are
    // collected; bulges and widths are looked at separately where they matter.
    std::vector<Vec2> out;
    for (const PolyVertex& v : kind.get<zendral_model::LwPolyline>()->vertices) out.push_back(v.p);
    return out;
}

void expect_points(const std::vector<Vec2>& got, const std::vector<Vec2>& want, const char* what) {
    // A fatal check inside a helper ends the helper only. It prevents indexing past the shorter
    // list, but the calling test carries on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(close_to(got[i], want[i], 1e-9)) << what << " vertex " << i;
}

TEST(TrimPolyline, OpenPolylineKeepsThePieceAwayFromThePickWithoutWidths) {
    // Positions are told by the distance along the polyline, which is 20 long here. The pick
    // (10,5) is at 15, after the cut at 5, so only the first stretch remains. The pick (2,0) is
    // before it, so the piece starts at the cut and keeps both later vertices.
    struct Case {
        const char* what;
        Vec2 pick;
        std::vector<Vec2> piece;
    };
    // (0,0)-(10,0)-(10,10), cut by x = 5 at distance 5.
    const Case cases[] = {
        {"picked after the cut", {10, 5}, {{0, 0}, {5, 0}}},
        {"picked before the cut", {2, 0}, {{5, 0}, {10, 0}, {10, 10}}},
    };
    for (const Case& c : cases) {
        TrimSheet sh;
        zendral_model::LwPolyline p;
        // The values after the point are the bulge, the start width and the end width.
        p.vertices = {PolyVertex{{0, 0}, 0.0, 1.0, 1.0}, PolyVertex{{10, 0}, 0.0, 2.0, 2.0},
                      PolyVertex{{10, 10}, 0.0, 0.0, 0.0}};
        // Width, elevation and line type generation all get values that differ from what the piece
        // must show, so a property copied by mistake would be noticed.
        p.const_width = 0.5;
        p.elevation = 3.0;
        p.plinegen = true;
        const Handle pl = sh.add(EntityKind{p});
        sh.line({5, -5}, {5, 5});
        auto r = te::trim(sh.s, pl, EdgeSet{}, c.pick);
        ASSERT_TRUE(r.ok()) << c.what;
        ASSERT_EQ(r->size(), 1u) << c.what;
        const EntityKind piece = *sh.kind(r->at(0));
        expect_points(points_of(piece), c.piece, c.what);
        const auto& lw = *piece.get<zendral_model::LwPolyline>();
        EXPECT_FALSE(lw.closed);
        EXPECT_EQ(lw.const_width, 0.0);
        EXPECT_EQ(lw.elevation, 0.0);
        EXPECT_FALSE(lw.plinegen);
        // Adding the two widths checks both at once; the widths given to the source vertices must
        // be gone too.
        for (const PolyVertex& v : lw.vertices) EXPECT_EQ(v.start_width + v.end_width, 0.0);
    }
}

// A closed outline is cut into stretches that may run through its first vertex. What remains is
// always open here and in one piece, since the part before the first cut and the part after the
// last are joined.
TEST(TrimPolyline, ClosedPolylineBecomesOneOpenPiece) {
    struct Case {
        const char* what;
        std::vector<std::pair<Vec2, Vec2>> edges;
        Vec2 pick;
        std::vector<Vec2> piece;
    };
    // The square (0,0)-(10,0)-(10,10)-(0,10), closed.
    const Case cases[] = {
        {"two cuts, picked on the right",
         {{{5, -5}, {5, 15}}},
         {10, 5},
         {{5, 10}, {0, 10}, {0, 0}, {5, 0}}},
        {"two cuts, picked on the left",
         {{{5, -5}, {5, 15}}},
         {0, 5},
         {{5, 0}, {10, 0}, {10, 10}, {5, 10}}},
        {"two cuts, picked before the first",
         {{{5, -5}, {5, 15}}},
         {2, 0},
         {{5, 0}, {10, 0}, {10, 10}, {5, 10}}},
        {"one cut: the whole outline from the cut round to it",
         {{{5, -5}, {5, 5}}},
         {10, 5},
         {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}}},
    };
    for (const Case& c : cases) {
        TrimSheet sh;
        const Handle square = sh.polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
        for (const auto& [a, b] : c.edges) sh.line(a, b);
        // The outline is 40 long, and x = 5 cuts it at 5 and 25. The pick (10,5) is at 15, so 5 to
        // 25 goes and the rest runs from (5,10) through the first vertex to (5,0). The picks (0,5)
        // at 35 and (2,0) at 2 both lie on that other stretch and so give the same piece. With one
        // cut nothing is removed: the outline is opened at (5,0), which becomes both first and
        // last vertex.
        auto r = te::trim(sh.s, square, EdgeSet{}, c.pick);
        ASSERT_TRUE(r.ok()) << c.what;
        ASSERT_EQ(r->size(), 1u) << c.what;
        expect_points(points_of(*sh.kind(r->at(0))), c.piece, c.what);
    }
}

TEST(TrimPolyline, ArcPiecesKeepTheirBend) {
    // A half circle bulging upwards from (0,0) to (10,0), cut by x = 5 at its top.
    TrimSheet sh;
    zendral_model::LwPolyline p;
    // A bulge is the tangent of a quarter of the arc's angle, and a negative one turns clockwise.
    // A half circle therefore has -1, and from (0,0) to (10,0) it goes over the top at (5,5).
    p.vertices = {PolyVertex{{0, 0}, -1.0, 0, 0}, PolyVertex::make({10, 0})};
    const Handle pl = sh.add(EntityKind{p});
    // The edge starts at the centre of the half circle and goes up, so it meets the curve once, at
    // its top.
    sh.line({5, 0}, {5, 10});
    auto r = te::trim(sh.s, pl, EdgeSet{}, {9, 3});
    ASSERT_TRUE(r.ok());
    const auto& lw = *sh.kind(r->at(0))->get<zendral_model::LwPolyline>();
    ASSERT_EQ(lw.vertices.size(), 2u);
    EXPECT_TRUE(close_to(lw.vertices[1].p, {5, 5}));
    // The piece is half as long, a quarter circle, so its bulge is the tangent of π/8, about
    // 0.414, and not half of the old value. The sign stays, or the piece would bend the other way.
    EXPECT_NEAR(lw.vertices[0].bulge, -std::tan(kPi / 8), 1e-12);
}

TEST(TrimPolyline, PiecesOfOneVertexAreDroppedAndUncutFails) {
    TrimSheet sh;
    const Handle pl = sh.polyline({{0, 0}, {10, 0}}, false);
    sh.line({5, -5}, {5, 5});
    sh.line({5, -6}, {5, 6}); // the same cut twice
    // Both edges cut at 5 and the pick at 8 lies past them. One piece, from 0 to 5, is left, with
    // no extra one for the doubled cut or for the end of the polyline.
    auto r = te::trim(sh.s, pl, EdgeSet{}, {8, 0});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->size(), 1u);

    TrimSheet bare;
    const Handle lonely = bare.polyline({{0, 0}, {10, 0}}, false);
    auto none = te::trim(bare.s, lonely, EdgeSet{}, {8, 0});
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().text(), kNoCut);
}

// ---- Extensions ----

TEST(ExtendLine, MovesTheEndNearerThePickToTheNearestEdgeAhead) {
    // A row without a result expects a refusal that leaves the line as it was.
    struct Case {
        const char* what;
        std::vector<double> edges_x; // vertical edges
        Vec2 pick;
        std::optional<std::pair<Vec2, Vec2>> result; // none: no boundary
    };
    // The line (0,0)-(4,0).
    const Case cases[] = {
        {"end moves", {10}, {3, 0}, std::pair<Vec2, Vec2>{{0, 0}, {10, 0}}},
        {"the nearest ahead wins", {20, 10, 15}, {3, 0}, std::pair<Vec2, Vec2>{{0, 0}, {10, 0}}},
        {"start moves: nothing behind", {10}, {1, 0}, std::nullopt},
        {"a tie moves the start", {-6, 10}, {2, 1}, std::pair<Vec2, Vec2>{{-6, 0}, {4, 0}}},
        {"an edge through the end is passed",
         {4, 9},
         {3, 0},
         std::pair<Vec2, Vec2>{{0, 0}, {9, 0}}},
        {"an edge behind the end is ignored", {-3, 2}, {3, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        TrimSheet sh;
        const Handle line = sh.line({0, 0}, {4, 0});
        for (double x : c.edges_x) sh.line({x, -5}, {x, 5});
        // The pick chooses which end moves, and that choice is final. At 1 the start is nearer,
        // and with the only edge at 10 nothing lies ahead of it, so the call fails although the
        // end could have moved. At (2,1) both ends are equally near and the start goes to -6. An
        // edge at 4 touches the end already and gives no extension, so the end runs on to 9.
        auto r = te::extend(sh.s, line, EdgeSet{}, c.pick);
        // Looked up after the call, because the pointer holds only until the drawing changes. The
        // old handle must still lead to the line, as extending keeps the object.
        const auto* l = sh.kind(line)->get<zendral_model::Line>();
        if (!c.result) {
            ASSERT_FALSE(r.ok()) << c.what;
            EXPECT_EQ(r.error().text(), kNoBoundary) << c.what;
            EXPECT_TRUE(close_to(l->b.xy(), {4, 0})) << c.what;
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
        EXPECT_TRUE(close_to(l->a.xy(), c.result->first) && close_to(l->b.xy(), c.result->second))
            << c.what;
    }
}

TEST(ExtendArc, RunsRoundToTheNearestCrossingOfItsCircle) {
    // A quarter arc from 0 to π/2 of radius 5; the line x = -3 crosses its
    // circle at (-3, 4) and (-3, -4).
    const double upper = std::atan2(4.0, -3.0);
    // The arctangent gives about -2.21 for the lower crossing. Adding a full turn makes it 4.07,
    // the form in which the start of the extended arc is expected.
    const double lower = std::atan2(-4.0, -3.0) + 2 * kPi;
    struct Case {
        Vec2 pick;
        double start;
        double end;
    };
    const Case cases[] = {
        {{0.5, 5}, 0.0, upper},     // near the end: the end runs on counter-clockwise
        {{5, 0.5}, lower, kPi / 2}, // near the start: the start runs back clockwise
    };
    for (const Case& c : cases) {
        TrimSheet sh;
        const Handle arc = sh.arc({0, 0}, 5, 0.0, kPi / 2);
        sh.line({-3, -10}, {-3, 10});
        // From its end at π/2, or 1.57, the arc meets 2.21 first when going on counter-clockwise.
        // From its start at 0 it goes back clockwise and meets 4.07 first. The second result has a
        // start greater than its end, which is an arc that passes through angle 0.
        auto r = te::extend(sh.s, arc, EdgeSet{}, c.pick);
        ASSERT_TRUE(r.ok()) << r.error().text();
        const auto* a = sh.kind(arc)->get<zendral_model::Arc>();
        EXPECT_NEAR(a->start, c.start, 1e-9);
        EXPECT_NEAR(a->end, c.end, 1e-9);
    }
}

TEST(ExtendPolyline, MovesItsEndVertexAlongTheEndChord) {
    TrimSheet sh;
    zendral_model::LwPolyline p;
    // The middle vertex has widths of its own, to show that they are treated differently from the
    // width of the whole polyline.
    p.vertices = {PolyVertex::make({0, 0}), PolyVertex{{4, 0}, 0.0, 1.0, 1.0},
                  PolyVertex::make({4, 4})};
    p.const_width = 2.0;
    const Handle pl = sh.add(EntityKind{p});
    sh.line({-10, 10}, {10, 10});
    // The pick (4,3) is nearer the last vertex. The last segment points straight up, so that
    // vertex moves from (4,4) to (4,10) on the edge and the others stay where they are.
    ASSERT_TRUE(te::extend(sh.s, pl, EdgeSet{}, {4, 3}).ok());
    const auto& lw = *sh.kind(pl)->get<zendral_model::LwPolyline>();
    expect_points(points_of(*sh.kind(pl)), {{0, 0}, {4, 0}, {4, 10}}, "extended");
    // Extending keeps the widths of the vertices but resets the constant width to 0, whereas
    // trimming clears both.
    EXPECT_EQ(lw.vertices[1].start_width, 1.0);
    EXPECT_EQ(lw.const_width, 0.0);
}

TEST(TrimExtend, RefusesWhatItCannotChange) {
    struct Case {
        const char* what;
        EntityKind kind;
        bool extending;
        std::string message;
    };
    zendral_model::LwPolyline closed;
    closed.vertices = {PolyVertex::make({0, 0}), PolyVertex::make({10, 0}),
                       PolyVertex::make({10, 10})};
    closed.closed = true;
    // The parameters run over a full turn, so this ellipse is closed, and it is refused with a
    // message of its own.
    zendral_model::Ellipse ellipse{{0, 0, 0}, {6, 0, 0}, 0.5, 0.0, 2 * kPi};
    zendral_model::Text text;
    text.insert = {0, 0, 0};
    text.value = "A";
    const Case cases[] = {
        {"closed polyline", EntityKind{closed}, true, "Cannot extend that object."},
        {"circle", EntityKind{zendral_model::Circle{{0, 0, 0}, 3}}, true,
         "Cannot extend that object."},
        {"ellipse", EntityKind{ellipse}, true, "Cannot extend a closed ellipse."},
        {"text", EntityKind{zendral_model::Boxed<zendral_model::Text>(text)}, false,
         "Cannot trim that object."},
    };
    for (const Case& c : cases) {
        TrimSheet sh;
        const Handle h = sh.add(c.kind);
        // The two lines give edges through and beside the objects, so the refusals come from the
        // kind of object and not from a lack of edges.
        sh.line({-20, 0}, {20, 0});
        sh.line({5, -20}, {5, 20});
        // Taken after the object and the edges are in place, so a refused call must leave exactly
        // this drawing.
        const auto before = sh.s.docs[sh.s.current].drawing;
        const auto err = c.extending ? te::extend(sh.s, h, EdgeSet{}, {5, 0}).error()
                                     : te::trim(sh.s, h, EdgeSet{}, {5, 0}).error();
        EXPECT_EQ(err.text(), c.message) << c.what;
        EXPECT_EQ(sh.s.docs[sh.s.current].drawing, before) << c.what;
    }
}

TEST(TrimExtend, LockedMissingAndNoDrawing) {
    TrimSheet sh;
    sh.drawing().layers.push_back(zendral_model::Layer::make("Fixed"));
    sh.drawing().layers.back().locked = true;
    // The layer is called "Fixed" and the object says "fixed": the lock is found without regard to
    // case. The edge added next would cut the line at 5, so only the lock stands in the way.
    const Handle locked = sh.line({0, 0}, {10, 0}, Space::model(), "fixed");
    sh.line({5, -5}, {5, 5});
    EXPECT_EQ(te::trim(sh.s, locked, EdgeSet{}, {8, 0}).error().text(),
              "The object is on a locked layer.");
    EXPECT_EQ(te::extend(sh.s, locked, EdgeSet{}, {8, 0}).error().text(),
              "The object is on a locked layer.");
    // No object has this handle, which is reported as such and not as a missing cutting edge.
    EXPECT_EQ(te::trim(sh.s, Handle{0x999}, EdgeSet{}, {8, 0}).error().text(), "no such object");

    // A session without a drawing must give an error here before anything is looked up, both for
    // trimming and for collecting the edges.
    zendral_engine::Session none = zendral_engine::Session::empty();
    EXPECT_EQ(te::trim(none, Handle{0x100}, EdgeSet{}, {0, 0}).error().text(),
              "no active document");
    EXPECT_EQ(te::edge_segments(none, EdgeSet{}, Handle{0x100}).error().text(),
              "no active document");
}

// ---- Edges ----

TEST(EdgeSegments, WhichEntitiesCutAndHow) {
    // Each row adds its edges in setup, and the same trim then shows whether they serve as edges.
    struct Case {
        const char* what;
        std::function<void(TrimSheet&)> setup;
        EdgeSet edges;
        bool cuts; // whether the line (0,0)-(10,0) picked at (8,0) is trimmed
    };
    // Shared by two rows that differ only in the extend flag. Lengthened downwards, the line x = 5
    // meets the target at (5,0); as drawn it ends at y = 1.
    const auto short_line = [](TrimSheet& sh) { sh.line({5, 1}, {5, 2}); };
    const Case cases[] = {
        {"an empty edge list",
         [](TrimSheet& sh) {
             // This line would cut, but the list of edges is present and empty, which means no
             // edges at all. A list that is absent, as in the other rows, means the other objects
             // serve.
             sh.line({5, -5}, {5, 5});
         },
         EdgeSet{std::vector<Handle>{}, false}, false},
        {"a short line far off", short_line, EdgeSet{}, false},
        {"a short line far off, extended", short_line, EdgeSet{std::nullopt, true}, true},
        {"an arc above, extended to its circle",
         [](TrimSheet& sh) {
             // The arc covers only the top of its circle and stays above y = 5.8. The full circle,
             // with centre (5,3) and radius 4, meets the target at about 2.35 and 7.65, so the
             // pick at 8 removes the last stretch.
             sh.arc({5, 3}, 4, kPi / 4, 3 * kPi / 4);
         },
         EdgeSet{std::nullopt, true}, true},
        {"an arc above, as it is",
         [](TrimSheet& sh) {
             sh.arc({5, 3}, 4, kPi / 4, 3 * kPi / 4);
         },
         EdgeSet{}, false},
        {"an open polyline's straight end, extended",
         [](TrimSheet& sh) {
             // The first segment is upright at x = 5 and is lengthened backwards past its free end
             // (5,2) down to the target.
             sh.polyline({{5, 2}, {5, 3}, {6, 4}}, false);
         },
         EdgeSet{std::nullopt, true}, true},
        {"a closed polyline is not extended",
         [](TrimSheet& sh) {
             // The sides at x = 4 and x = 6 would reach the target if lengthened, but a closed
             // outline has no free ends to lengthen.
             sh.polyline({{4, 1}, {6, 1}, {6, 3}, {4, 3}}, true);
         },
         EdgeSet{std::nullopt, true}, false},
        {"a ray cuts behind its base too",
         [](TrimSheet& sh) {
             // The ray starts at (5,5) and points up, away from the target. It still cuts at
             // (5,0), so as an edge it acts as a line endless in both directions, even without the
             // extend flag.
             sh.add(EntityKind{zendral_model::Ray{{{5, 5, 0}, {0, 1, 0}}}});
         },
         EdgeSet{}, true},
        {"a text is never an edge",
         [](TrimSheet& sh) {
             zendral_model::Text t;
             // The text is placed right on the target, so its position cannot be the reason that
             // it does not cut.
             t.insert = {5, 0, 0};
             t.value = "cut";
             t.height = 3;
             sh.add(EntityKind{zendral_model::Boxed<zendral_model::Text>(t)});
         },
         EdgeSet{}, false},
        {"a hidden layer's line is not an edge",
         [](TrimSheet& sh) {
             sh.drawing().layers.push_back(zendral_model::Layer::make("Off"));
             // The line on this layer crosses the target fully; it is left out only because the
             // layer is switched off.
             sh.drawing().layers.back().on = false;
             sh.line({5, -5}, {5, 5}, Space::model(), "Off");
         },
         EdgeSet{}, false},
        {"a circle crossing it",
         [](TrimSheet& sh) {
             // The same circle that the arc above is extended to, here cutting as it is drawn, at
             // about 2.35 and 7.65.
             sh.circle({5, 3}, 4);
         },
         EdgeSet{}, true},
    };
    for (const Case& c : cases) {
        TrimSheet sh;
        const Handle line = sh.line({0, 0}, {10, 0});
        c.setup(sh);
        auto r = te::trim(sh.s, line, c.edges, {8, 0});
        EXPECT_EQ(r.ok(), c.cuts) << c.what;
        // A success that was not expected is reported by the check above; there is no error text
        // to read then.
        if (!c.cuts && !r.ok()) {
            EXPECT_EQ(r.error().text(), kNoCut) << c.what;
        }
    }
}

TEST(EdgeSegments, OnlyTheListedEdgesCut) {
    TrimSheet sh;
    const Handle line = sh.line({0, 0}, {10, 0});
    // Crosses the target but is not in the list. If it cut, a second piece from 0 to 3 would be
    // left.
    sh.line({3, -5}, {3, 5});
    const Handle seven = sh.line({7, -5}, {7, 5});
    auto r = te::trim(sh.s, line, EdgeSet{std::vector<Handle>{seven}, false}, {5, 0});
    ASSERT_TRUE(r.ok());
    // Without the edge at 3 the piece from the start up to 7 goes.
    ASSERT_EQ(r->size(), 1u);
    const auto* l = sh.kind(r->at(0))->get<zendral_model::Line>();
    EXPECT_TRUE(close_to(l->a.xy(), {7, 0}) && close_to(l->b.xy(), {10, 0}));
}

TEST(TrimSpaces, PiecesOfAnObjectInALayoutGoToTheCurrentSpace) {
    // The object lies in a layout while model space is current: the edges
    // of model space cut it, not the one beside it in the layout, and the
    // piece is drawn in model space.
    TrimSheet sh;
    const Space paper = Space::paper("Layout1");
    const Handle line = sh.line({0, 0}, {10, 0}, paper);
    sh.line({5, -5}, {5, 5});
    // Placed so that a mix-up of the spaces shows: if this edge were used, the piece would end at
    // 7 and not at 5.
    sh.line({7, -5}, {7, 5}, paper);
    // Counted once the model space edge is in, so that the piece is the only addition.
    const std::size_t model_before = sh.count();
    auto r = te::trim(sh.s, line, EdgeSet{}, {8, 0});
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ(sh.count(), model_before + 1);
    EXPECT_EQ(sh.view().space_of(r->at(0)), Space::model());
    EXPECT_TRUE(has_line(sh.lines(Space::model()), {0, 0}, {5, 0}));
    // The one line left in the layout is the edge at 7; the source has been removed from there.
    EXPECT_EQ(sh.lines(paper).size(), 1u);
}

} // namespace
