/*
 * Tests finding closed regions among loose point lists. build_gap joins the lists into a graph of
 * vertices and neighbours, bridging ends that lie within a gap; trace walks one face of it, and
 * outer_face and outside choose which face to walk. boundary_at_gap goes from the lists and a pick
 * point to the outer loop, its islands and the indices of the lists they came from, while outline
 * does without a pick point. Loops are compared as text, so their starting point and direction
 * matter as well as their shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_geom/region.hpp"

#include "geom_test_support.hpp"

namespace zendral_geom::region {
namespace {

using namespace zendral_geom::test;

using Lists = std::vector<std::vector<Vec2>>;
using Loop = std::vector<Vec2>;
using Ids = std::vector<std::size_t>;

// A closed counter-clockwise square from its lower left corner, first point
// repeated at the end.
std::vector<Vec2> square(double x, double y, double side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

// The counter-clockwise loop of a square as the boundary walks return it.
Loop square_loop(double x, double y, double side) {
    // Starts at the lower right corner and does not repeat it at the end. A ray going right from
    // the pick point meets the right side, and the walk begins with that edge, running upwards.
    return {{x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

// Islands as comparable pairs of outline text and sources.
using IslandList = std::vector<std::pair<std::string, Ids>>;

// Keeps the order of the islands, so the comparisons also fix the order in which they are found.
IslandList flat(const std::vector<Island>& islands) {
    IslandList out;
    for (const Island& i : islands) out.emplace_back(points_text(i.boundary), i.sources);
    return out;
}

// ---- trace --------------------------------------------------------------------

TEST(RegionTrace, WalksTheFaceOnTheLeft) {
    // The directed edge chooses the face. From 1 to 2 the walk climbs the right side with the
    // inside on its left; from 2 to 1 the outside is on its left. The result lists the vertex each
    // step leaves from and ends when the first edge comes round again, so a square takes four
    // steps.
    const auto g = build_gap({square(0, 0, 10)}, 1e-9, 0.0);
    ASSERT_TRUE(g);
    // Vertices: 0 (0, 0), 1 (10, 0), 2 (10, 10), 3 (0, 10).
    EXPECT_EQ(trace(*g, 1, 2, 16), (Ids{1, 2, 3, 0})); // inside: counter-clockwise
    EXPECT_EQ(trace(*g, 2, 1, 16), (Ids{2, 1, 0, 3})); // outside: clockwise
    EXPECT_EQ(trace(*g, 1, 2, 4), (Ids{1, 2, 3, 0}));  // four steps suffice
    EXPECT_EQ(trace(*g, 1, 2, 3), std::nullopt);       // three do not
    EXPECT_EQ(trace(*g, 1, 2, 0), (Ids{1, 2, 3, 0}));  // no limit at all
    EXPECT_EQ(trace(*g, 1, 9, 16), std::nullopt);      // not vertices
    EXPECT_EQ(trace(*g, 9, 1, 16), std::nullopt);

    // A dead end is walked out and back.
    const auto line = build_gap({{{0, 0}, {1, 0}}}, 1e-9, 0.0);
    ASSERT_TRUE(line);
    EXPECT_EQ(trace(*line, 0, 1, 16), (Ids{0, 1}));
}

TEST(RegionTrace, WalkCirclingAmongTiedTurnsFails) {
    // Two overlapping collinear edges leave (0, 0) eastwards, to (2, 0) first
    // and (1, 0) second, and a third edge goes north. Turns towards the two
    // eastern ends tie, so the first in the list always wins: the walk that
    // starts towards (1, 0) then circles between (2, 0) and (0, 1) and never
    // comes back to its first edge, however large its limit.
    const auto g = build_gap({{{0, 0}, {2, 0}}, {{0, 0}, {1, 0}}, {{0, 0}, {0, 1}}}, 1e-9, 0.0);
    ASSERT_TRUE(g);
    // Vertices are numbered as they first appear: (2, 0) is 1, (1, 0) is 2 and (0, 1) is 3. The
    // order of this list settles ties, so the walks below depend on it.
    ASSERT_EQ(g->neighbors[0], (Ids{1, 2, 3}));
    EXPECT_EQ(trace(*g, 0, 1, 64), (Ids{0, 1, 0, 3}));
    for (const std::size_t limit : {std::size_t{64}, std::size_t{0}, std::size_t{1} << 40,
                                    std::numeric_limits<std::size_t>::max()}) {
        // A limit of 0, 2^40 or the largest value would not end the walk in any useful time, so it
        // has to notice the circling by itself.
        EXPECT_EQ(trace(*g, 0, 2, limit), std::nullopt) << limit;
    }
}

// ---- outer_face, outside -------------------------------------------------------

TEST(RegionOuterFace, FindsTheFaceAroundThePoint) {
    const auto g = build_gap({square(0, 0, 10), square(4, 4, 2)}, 1e-9, 0.0);
    ASSERT_TRUE(g);
    // The first edge to the right of (2, 5) is the small square's left side at x = 4. The face
    // there is that square's outside, which does not enclose the point, so the answer comes from
    // the next suitable hit, the large square's right side.
    EXPECT_EQ(outer_face(*g, {2, 5}), (Ids{1, 2, 3, 0}));
    EXPECT_EQ(outer_face(*g, {5, 5}), (Ids{5, 6, 7, 4}));
    // No edge lies to the right of x = 15, so there is nothing to walk.
    EXPECT_EQ(outer_face(*g, {15, 5}), std::nullopt);
    EXPECT_EQ(outer_face(*g, {kNaN, 5}), std::nullopt);
    EXPECT_EQ(outer_face(*g, {2, kNaN}), std::nullopt);
    EXPECT_EQ(outer_face(Graph{}, {2, 5}), std::nullopt);
}

TEST(RegionOutside, WalksAroundAComponentFromItsLeftmostVertex) {
    const auto g = build_gap({square(0, 0, 10)}, 1e-9, 0.0);
    ASSERT_TRUE(g);
    // The face outside the square is walked clockwise, but the loop comes back counter-clockwise:
    // 0, 3, 2, 1 read backwards is 1, 2, 3, 0, the order square_loop uses.
    EXPECT_EQ(points_text(outside(*g, 0, 16)), points_text(square_loop(0, 0, 10)));
    // Three steps are too few for four sides, and index 4 is past the last vertex, 3.
    EXPECT_EQ(outside(*g, 0, 3), std::nullopt);
    EXPECT_EQ(outside(*g, 4, 16), std::nullopt);

    // Built by hand as a vertex without edges. positions and neighbors run in parallel, so the
    // vertex needs an empty neighbour list of its own.
    Graph lone;
    lone.positions = {{0, 0}};
    lone.neighbors = {{}};
    EXPECT_EQ(outside(lone, 0, 16), std::nullopt);
}

// ---- boundary_at_gap -------------------------------------------------------------

struct BoundaryCase {
    const char* name;
    Lists lists;
    Vec2 pick;
    double gap;
    // Empty when no loop encloses the pick point.
    std::optional<Boundary> expected;
};

// The sources are indices into the case's lists and name the ones behind the outer loop; each
// island carries its own.
Boundary make(Loop outer, std::vector<Island> islands, Ids sources) {
    return {std::move(outer), std::move(islands), std::move(sources)};
}

void check(const BoundaryCase& c) {
    SCOPED_TRACE(c.name);
    const auto got = boundary_at_gap(c.lists, c.pick, 1e-9, c.gap);
    // A fatal failure leaves just this function, so the caller's loop goes on with its next case.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    // Neither side has a boundary here. enclosing_loop_gap is thus compared only where one exists;
    // its empty results are tested in BadInputFindsNothing.
    if (!got) return;
    EXPECT_EQ(points_text(got->outer), points_text(c.expected->outer));
    EXPECT_EQ(flat(got->islands), flat(c.expected->islands));
    EXPECT_EQ(got->sources, c.expected->sources);

    // The loop around the point alone is the same outer loop.
    EXPECT_EQ(points_text(enclosing_loop_gap(c.lists, c.pick, 1e-9, c.gap)),
              points_text(c.expected->outer));
}

// The innermost loop around the pick point becomes the outer loop, and separate closed shapes
// within it become islands, without regard to one lying inside another. Dead ends are removed
// before an island is outlined: the tail leaves no trace in the outline but stays in the sources,
// because its list is connected to the square. A lone line has no outline left and so gives no
// island.
TEST(RegionBoundary, SquaresAndIslands) {
    const BoundaryCase cases[] = {
        {"square, picked inside",
         {square(0, 0, 10)},
         {5, 5},
         0.0,
         make(square_loop(0, 0, 10), {}, {0})},
        {"square, picked outside", {square(0, 0, 10)}, {15, 5}, 0.0, std::nullopt},
        {"square with an island",
         {square(0, 0, 10), square(4, 4, 2)},
         {2, 5},
         0.0,
         make(square_loop(0, 0, 10), {{square_loop(4, 4, 2), {1}}}, {0})},
        {"picked inside the island",
         {square(0, 0, 10), square(4, 4, 2)},
         {5, 5},
         0.0,
         make(square_loop(4, 4, 2), {}, {1})},
        {"three nested squares: both inner ones are islands",
         {square(0, 0, 30), square(5, 5, 20), square(10, 10, 10)},
         {2, 15},
         0.0,
         make(square_loop(0, 0, 30), {{square_loop(5, 5, 20), {1}}, {square_loop(10, 10, 10), {2}}},
              {0})},
        {"a square beside the picked one is no island",
         {square(0, 0, 10), square(20, 0, 10)},
         {5, 5},
         0.0,
         make(square_loop(0, 0, 10), {}, {0})},
        {"island with a tail: outline without it, sources with it",
         {square(0, 0, 20), square(5, 5, 5), {{10, 10}, {13, 13}}},
         {2, 2},
         0.0,
         make(square_loop(0, 0, 20), {{square_loop(5, 5, 5), {1, 2}}}, {0})},
        {"a line floating in the face gives no island and no source",
         {square(0, 0, 10), {{3, 3}, {6, 6}}},
         {1, 8},
         0.0,
         make(square_loop(0, 0, 10), {}, {0})},
    };
    for (const BoundaryCase& c : cases) check(c);
}

// A shape that touches the outer loop belongs to the same connected piece and cannot be an island,
// so the walk goes around it and its list joins the sources. A point on a side splits that side:
// (5, 0) and (10, 5) become vertices of the square.
TEST(RegionBoundary, ConnectedShapesStayInTheOuterLoop) {
    const BoundaryCase cases[] = {
        {"a diamond touching the bottom edge: the shared vertex is passed twice",
         {square(0, 0, 10), {{5, 0}, {7, 2}, {5, 4}, {3, 2}, {5, 0}}},
         {1, 5},
         0.0,
         make({{10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}, {3, 2}, {5, 4}, {7, 2}, {5, 0}}, {},
              {0, 1})},
        {"a line from the boundary into the face is an out-and-back spike",
         {square(0, 0, 10), {{10, 5}, {6, 5}}},
         {2, 2},
         0.0,
         make({{10, 0}, {10, 5}, {6, 5}, {10, 5}, {10, 10}, {0, 10}, {0, 0}}, {}, {0, 1})},
    };
    for (const BoundaryCase& c : cases) check(c);
}

TEST(RegionBoundary, GapsCloseOpenOutlines) {
    // Two open arcs whose ends are 0.25 apart on both sides.
    const Lists arcs = {
        {{5, 0.125}, {3, 4}, {0, 5}, {-3, 4}, {-5, 0.125}},
        {{-5, -0.125}, {-3, -4}, {0, -5}, {3, -4}, {5, -0.125}},
    };
    // Both ends of a bridged gap stay as separate points. The ray from (0, 0) along y = 0 hits the
    // bridge at x = 5 itself, so the loop begins with its lower end. The gaps are 0.25 wide, which
    // 0.5 covers and 0.2 does not.
    const Loop closed = {{5, -0.125}, {5, 0.125},   {3, 4},   {0, 5},  {-3, 4},
                         {-5, 0.125}, {-5, -0.125}, {-3, -4}, {0, -5}, {3, -4}};
    const BoundaryCase cases[] = {
        {"gap 0.5 closes them", arcs, {0, 0}, 0.5, make(closed, {}, {0, 1})},
        {"gap 0.2 does not", arcs, {0, 0}, 0.2, std::nullopt},
        {"no gap", arcs, {0, 0}, 0.0, std::nullopt},
    };
    for (const BoundaryCase& c : cases) check(c);
}

TEST(RegionBoundary, AtMost64RayHitsAreWalked) {
    // Upright lines between the pick point and the right side of the square:
    // each is a hit whose walk fails, and the square's side comes after them.
    const auto with_lines = [](int count) {
        // The lines stand at x = 20 and upwards and span y = 10 to 90, so a ray along y = 50 meets
        // each one before the side at x = 100. With 63 lines that side is hit number 64 and still
        // tried; with 64 it is number 65 and never reached.
        Lists lists = {square(0, 0, 100)};
        for (int i = 0; i < count; ++i) {
            const double x = 20.0 + i;
            lists.push_back({{x, 10}, {x, 90}});
        }
        return lists;
    };
    check({"63 lines", with_lines(63), {10, 50}, 0.0, make(square_loop(0, 0, 100), {}, {0})});
    check({"64 lines", with_lines(64), {10, 50}, 0.0, std::nullopt});
}

TEST(RegionBoundary, AtMost4096Islands) {
    // 4097 unit squares inside a large one; the last one is left out.
    Lists lists = {square(0, 0, 200)};
    std::vector<Island> expected;
    // The grid has 65 columns spaced 3 apart, so unit squares stay 2 clear of each other. The last
    // one, k = 4096, stands in column 1 of row 63, at (5, 191), well inside the large square.
    for (std::size_t k = 0; k < 4097; ++k) {
        const double x = 2.0 + 3.0 * static_cast<double>(k % 65);
        const double y = 2.0 + 3.0 * static_cast<double>(k / 65);
        lists.push_back(square(x, y, 1));
        // List 0 is the large square, so small square k comes from list k + 1.
        if (k < 4096) expected.push_back({square_loop(x, y, 1), {k + 1}});
    }
    // The ray along y = 1 passes below the small squares, which start at y = 2, and meets the
    // large square's side first. A pick level with a row of them would use up ray hits on the way.
    const auto got = boundary_at_gap(lists, {1, 1}, 1e-9, 0.0);
    ASSERT_TRUE(got);
    EXPECT_EQ(points_text(got->outer), points_text(square_loop(0, 0, 200)));
    EXPECT_EQ(flat(got->islands), flat(expected));
}

TEST(RegionBoundary, BadInputFindsNothing) {
    const Lists one = {square(0, 0, 10)};
    EXPECT_FALSE(boundary_at_gap(one, {kNaN, 5}, 1e-9, 0.0));
    EXPECT_FALSE(boundary_at_gap(one, {5, kInf}, 1e-9, 0.0));
    EXPECT_FALSE(boundary_at_gap({}, {5, 5}, 1e-9, 0.0));
    // The only segment has a NaN end and cannot be used, which leaves the same result as having no
    // lists.
    EXPECT_FALSE(boundary_at_gap({{{kNaN, 0}, {1, 1}}}, {5, 5}, 1e-9, 0.0));
    EXPECT_FALSE(enclosing_loop_gap({}, {5, 5}, 1e-9, 0.0));
    EXPECT_FALSE(enclosing_loop_gap(one, {15, 5}, 1e-9, 0.0));
}

// ---- outline ---------------------------------------------------------------------

TEST(RegionOutline, OutlineOfOneConnectedPiece) {
    struct Case {
        const char* name;
        Lists lists;
        double gap;
        std::optional<Loop> expected;
    };
    // Lines that end loose are pruned, yet the corner (10, 5) they made in a side remains. The
    // line joining two squares has no loose end, so it survives and is passed once each way.
    // Separate pieces have no single outline, hence no result for the two disjoint squares.
    const Case cases[] = {
        {"square", {square(0, 0, 10)}, 0.0, square_loop(0, 0, 10)},
        {"clockwise square comes out counter-clockwise",
         {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}},
         0.0,
         square_loop(0, 0, 10)},
        {"square with a dangling line",
         {square(0, 0, 10), {{10, 5}, {15, 5}}},
         0.0,
         Loop{{10, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 0}}},
        {"two squares joined by a line: the line is run both ways",
         {square(0, 0, 10), square(20, 0, 10), {{10, 5}, {20, 5}}},
         0.0,
         Loop{{10, 0},
              {10, 5},
              {20, 5},
              {20, 0},
              {30, 0},
              {30, 10},
              {20, 10},
              {20, 5},
              {10, 5},
              {10, 10},
              {0, 10},
              {0, 0}}},
        {"open outline closed by the gap",
         {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.25}}},
         0.5,
         Loop{{10, 0}, {10, 10}, {0, 10}, {0, 0.25}, {0, 0}}},
        {"two disjoint squares", {square(0, 0, 10), square(20, 0, 10)}, 0.0, std::nullopt},
        {"nothing left after pruning", {{{0, 0}, {10, 0}, {10, 10}}}, 0.0, std::nullopt},
        {"no usable segment", {{{0, 0}}}, 0.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // points_text also takes an absent loop, so a missing outline is compared in the same way
        // as a found one.
        EXPECT_EQ(points_text(outline(c.lists, 1e-9, c.gap)), points_text(c.expected));
    }
}

// ---- interior_point -----------------------------------------------------------------

TEST(RegionInteriorPoint, MiddleOfTheWidestScanInterval) {
    // Horizontal lines at fractions of the height are tried, the middle one first, and the widest
    // stretch inside the loop wins. For the L shape the line at y = 5 is 2 wide inside and the one
    // at y = 2.5 is 10 wide, so the answer is (5, 2.5). In the square all are 4 wide and the
    // middle line keeps its lead. Adding the huge ends before halving them would give 2.7e308,
    // beyond the range of a double.
    struct Case {
        const char* name;
        Loop loop;
        std::optional<Vec2> expected;
    };
    const Case cases[] = {
        // Only the scan line at a quarter of the height crosses the wide foot.
        {"L shape", {{0, 0}, {10, 0}, {10, 3}, {2, 3}, {2, 10}, {0, 10}}, Vec2{5, 2.5}},
        {"equal widths keep the first line", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, Vec2{2, 2}},
        {"clockwise", {{0, 0}, {0, 4}, {4, 4}, {4, 0}}, Vec2{2, 2}},
        {"huge coordinates do not overflow the middle",
         {{1e308, 0}, {1.7e308, 0}, {1.7e308, 1}, {1e308, 1}},
         Vec2{1.35e308, 0.5}},
        {"zero height", {{0, 0}, {5, 0}, {10, 0}}, std::nullopt},
        {"fewer than three points", {{0, 0}, {5, 5}}, std::nullopt},
        {"no finite point", {{kNaN, 0}, {kInf, 1}, {0, kNaN}}, std::nullopt},
        {"no interval of positive width", {{0, 0}, {0, 5}, {0, 10}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = interior_point(c.loop);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        // The tolerance is relative, in units of the last place: near 1.35e308 neighbouring
        // doubles lie about 2e292 apart, so a fixed small one would mean nothing.
        EXPECT_DOUBLE_EQ(got->x, c.expected->x);
        EXPECT_DOUBLE_EQ(got->y, c.expected->y);
    }
}

} // namespace
} // namespace zendral_geom::region
