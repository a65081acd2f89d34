// Splitting hatches into areas: how nested, listed-out-of-order and crossing
// loops fall into areas, and the separation of a hatch in a drawing (the new
// hatches, their properties and place in the store, the loop limit, and a
// failure half way that leaves the drawing as it was).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/hatch/hatch_edit.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using zendral_engine::Session;
using zendral_engine::cmd::hatch::edit::areas;
using zendral_engine::cmd::hatch::edit::outline;
using zendral_engine::cmd::hatch::edit::separate;
using zendral_engine::edit_test::Sheet;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Hatch;
using zendral_model::HatchLoop;
using zendral_model::Space;

// The rectangle (x0, y0)-(x1, y1), counter-clockwise from its lower left.
HatchLoop areas_rect(double x0, double y0, double x1, double y1, bool outer = false,
                     std::vector<Handle> sources = {}) {
    // The outer flag is stored just as given and need not agree with how the loops nest; several
    // tests pass a wrong one on purpose to see it corrected or left alone.
    HatchLoop loop;
    loop.vertices = {{{x0, y0}}, {{x1, y0}}, {{x1, y1}}, {{x0, y1}}};
    loop.outer = outer;
    loop.sources = std::move(sources);
    return loop;
}

// The outer flag stays false here, so an expected outer loop has to be written with `areas_rect`
// and an explicit true.
HatchLoop areas_square(double x, double y, double size) {
    return areas_rect(x, y, x + size, y + size);
}

// Each area as the lower-left corners of its loops, with the outer flags.
struct AreaLoop {
    // The loop's first vertex, which stands for the whole loop in comparisons; loops within one
    // case therefore need different first vertices to be told apart.
    Vec2 corner;
    bool outer;
    friend bool operator==(const AreaLoop&, const AreaLoop&) = default;
};
using AreaShape = std::vector<std::vector<AreaLoop>>;

// Reduces the result of `areas` to what the nesting tests compare, keeping the order of areas and
// of loops within them. It reads the first vertex, so a loop passed in must have at least one.
AreaShape areas_shape(const std::vector<std::vector<HatchLoop>>& found) {
    AreaShape shape;
    for (const auto& area : found) {
        shape.emplace_back();
        for (const HatchLoop& loop : area)
            shape.back().push_back({loop.vertices.front().p, loop.outer});
    }
    return shape;
}

// GoogleTest finds this by argument lookup and uses it in failure messages, where an outer loop at
// the origin reads "(0,0 outer)".
std::ostream& operator<<(std::ostream& os, const AreaLoop& l) {
    return os << "(" << l.corner.x << "," << l.corner.y << (l.outer ? " outer)" : ")");
}

// Gives the properties beside the loops recognisable values, so comparing a whole Hatch shows one
// that was not carried over to a new piece.
Hatch areas_hatch(std::vector<HatchLoop> loops, bool associative = false) {
    Hatch h;
    h.pattern = "ANSI37";
    h.loops = std::move(loops);
    h.scale = 2.5;
    h.angle = 0.75;
    h.associative = associative;
    h.origin = {3, 4};
    h.style = 1;
    h.elevation = 2.0;
    h.background = zendral_model::Color{zendral_model::Color::Index{5}};
    h.patternLines = {{45.0, {0.0, 0.0}, {0.0, 3.175}, {3.175, -1.5875}}};
    return h;
}

TEST(HatchAreas, OutlineIsTheClosedLoopFlattened) {
    const std::vector<Vec2> square = outline(areas_rect(0, 0, 2, 1));
    // Four vertices give five points, because the first is repeated at the end to close the
    // outline.
    ASSERT_EQ(square.size(), 5u);
    EXPECT_EQ(square.front(), (Vec2{0, 0}));
    EXPECT_EQ(square[2], (Vec2{2, 1}));
    EXPECT_EQ(square.back(), (Vec2{0, 0}));

    // A circle of radius 1 as two half-circle pieces: every point on the circle,
    // the chords within the 0.001 tolerance.
    HatchLoop circle;
    // The second value is the bulge, the tangent of a quarter of the arc's angle: 1.0 is tan 45°,
    // a counter-clockwise half circle. The second vertex's bulge shapes the piece that closes the
    // loop.
    circle.vertices = {{{1, 0}, 1.0}, {{-1, 0}, 1.0}};
    const std::vector<Vec2> round = outline(circle);
    // A loose lower bound. A chord that strays at most 0.001 from a unit circle spans no more than
    // about 0.0894 radians, so a full turn needs at least 71 chords.
    ASSERT_GT(round.size(), 40u);
    for (Vec2 p : round) EXPECT_NEAR(p.len(), 1.0, 1e-12);
    // Half the length of the sum of two neighbours is the distance of the chord's midpoint from
    // the centre, so 1 minus it is the largest gap between chord and arc.
    for (std::size_t i = 1; i < round.size(); ++i)
        EXPECT_LE(1.0 - (round[i] + round[i - 1]).len() / 2.0, 0.001);

    // A loop without vertices gives no points at all, not even a closing one.
    EXPECT_TRUE(outline(HatchLoop{}).empty());
}

TEST(HatchAreas, AreasFollowTheNesting) {
    struct Case {
        const char* what;
        std::vector<HatchLoop> loops;
        AreaShape expected;
    };
    // The cases follow from how many other loops hold a loop's first point. For A (0 to 30), B (5
    // to 25) and C (10 to 20) the counts are 0, 1 and 2: an even count starts an area, an odd
    // count makes an island. Areas come in the order of their outer loops, and the outer loop
    // leads its area whatever its place in the input.
    const std::vector<Case> cases = {
        {"one outer square with two islands is one area",
         {areas_square(0, 0, 10), areas_square(1, 1, 2), areas_square(5, 5, 2)},
         {{{{0, 0}, true}, {{1, 1}, false}, {{5, 5}, false}}}},
        {"two disjoint squares are two areas",
         {areas_square(0, 0, 10), areas_square(20, 0, 10)},
         {{{{0, 0}, true}}, {{{20, 0}, true}}}},
        {"A around B around C: C starts a second area",
         {areas_square(0, 0, 30), areas_square(5, 5, 20), areas_square(10, 10, 10)},
         {{{{0, 0}, true}, {{5, 5}, false}}, {{{10, 10}, true}}}},
        {"an island listed before its outer loop still follows it",
         {areas_square(2, 2, 2), areas_square(0, 0, 10)},
         {{{{0, 0}, true}, {{2, 2}, false}}}},
        {"each island goes to the smallest loop around it",
         {areas_square(0, 0, 10), areas_square(20, 0, 10), areas_square(22, 2, 2),
          areas_square(2, 2, 2)},
         {{{{0, 0}, true}, {{2, 2}, false}}, {{{20, 0}, true}, {{22, 2}, false}}}},
        {"outer flags are read from the nesting, not from the loops",
         {areas_rect(0, 0, 10, 10, false), areas_rect(1, 1, 2, 2, true)},
         {{{{0, 0}, true}, {{1, 1}, false}}}},
        {"islands keep loop order within their area",
         {areas_square(6, 6, 1), areas_square(0, 0, 10), areas_square(1, 1, 1)},
         {{{{0, 0}, true}, {{6, 6}, false}, {{1, 1}, false}}}},
        {"no loops, no areas", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(areas_shape(areas(c.loops)), c.expected) << c.what;
    }
}

// Splitting must carry the vertices and source handles over unchanged, since `separate` decides
// from the sources whether a new hatch can be associative. Only the outer flags may differ from
// the input, and here both are given the wrong way round.
TEST(HatchAreas, AreaLoopsAreCopiesWithTheirSources) {
    const std::vector<HatchLoop> loops = {
        areas_rect(0, 0, 10, 10, false, {Handle{0x30}}),
        areas_rect(2, 2, 3, 3, true, {Handle{0x31}, Handle{0x32}})};
    const auto found = areas(loops);
    // The sizes are asserted, not just expected, because the checks below index into the result.
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].size(), 2u);
    EXPECT_EQ(found[0][0].vertices, loops[0].vertices);
    EXPECT_EQ(found[0][0].sources, loops[0].sources);
    EXPECT_EQ(found[0][1].sources, loops[1].sources);
}

TEST(HatchAreas, ADegenerateLoopCanBeAnIsland) {
    // A single vertex flattens to fewer than three points: it encloses
    // nothing, yet lies inside the square.
    HatchLoop dot;
    dot.vertices = {{{5, 5}}};
    // The dot is listed first, so this also shows that it does not open an area by its position.
    const auto inside = areas(std::vector<HatchLoop>{dot, areas_square(0, 0, 10)});
    EXPECT_EQ(areas_shape(inside), (AreaShape{{{{0, 0}, true}, {{5, 5}, false}}}));
}

TEST(HatchAreas, NonFiniteVerticesStillLandInAnArea) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The first vertex, (1, 1), stays finite and only a later one is broken, whereas `lost` below
    // starts with the NaN point itself.
    HatchLoop broken = areas_square(1, 1, 1);
    broken.vertices[2].p = {nan, inf};
    HatchLoop lost;
    lost.vertices = {{{nan, nan}}, {{1, 0}}, {{1, 1}}};
    const std::vector<HatchLoop> loops = {areas_square(0, 0, 10), broken, lost,
                                          areas_square(3, 3, 1)};
    // Which area a broken loop falls into is left open. The test only counts: four loops go in and
    // four must come out, so none is dropped or placed twice.
    std::size_t placed = 0;
    for (const auto& area : areas(loops)) placed += area.size();
    EXPECT_EQ(placed, loops.size());
}

// Loops that cross: B crosses the right edge of A, and D lies in B's part
// outside A. D's only container B is an island, so D belongs to no area of
// its own; it stays with the first area rather than vanishing.
std::vector<HatchLoop> areas_crossing_loops() {
    return {
        areas_rect(0, 0, 10, 10),  // A: contains nothing's first point but B's
        areas_rect(5, 2, 15, 8),   // B: first point inside A → island of A
        areas_rect(12, 4, 13, 5),  // D: inside B only
        areas_rect(50, 50, 60, 60) // E: a second area
    };
}

TEST(HatchAreas, CrossingLoopsLoseNoLoop) {
    // All four loops come in with the outer flag false, so the two true flags in the result come
    // from the nesting alone.
    const auto found = areas(areas_crossing_loops());
    EXPECT_EQ(areas_shape(found),
              (AreaShape{{{{0, 0}, true}, {{5, 2}, false}, {{12, 4}, false}}, {{{50, 50}, true}}}));
}

TEST(HatchSeparate, EachFurtherAreaBecomesAHatchBeneathTheRest) {
    Sheet sh;
    // A line on either side of the hatch in the drawing order makes it visible where the new hatch
    // is put and that the old one does not move.
    const Handle before_it = sh.line({0, 0}, {1, 1});
    const Handle hatch = sh.add(
        EntityKind{areas_hatch({areas_rect(0, 0, 10, 10, true), areas_rect(20, 0, 30, 10, true)})},
        Space::model(), "Walls", zendral_model::Color::Index{3});
    const Handle after_it = sh.line({2, 2}, {3, 3});

    auto made = separate(sh.s, hatch);
    ASSERT_TRUE(made.ok()) << made.error().text();
    ASSERT_EQ(made->size(), 1u);
    const Handle piece = made->front();

    const Hatch* kept = sh.kind<Hatch>(hatch);
    ASSERT_NE(kept, nullptr);
    // The first area stays with the existing hatch under its old handle; only the further areas
    // get new ones.
    EXPECT_EQ(kept->loops, (std::vector<HatchLoop>{areas_rect(0, 0, 10, 10, true)}));

    const Hatch* added = sh.kind<Hatch>(piece);
    ASSERT_NE(added, nullptr);
    // Differs from the hatch that was split only in its loops, so the comparison covers pattern,
    // scale, angle, origin, style, elevation, background and pattern lines together.
    Hatch expected = areas_hatch({areas_rect(20, 0, 30, 10, true)});
    EXPECT_EQ(*added, expected);
    EXPECT_EQ(sh.get(piece)->common.layer, "Walls");
    EXPECT_EQ(sh.get(piece)->common.color, (zendral_model::Color{zendral_model::Color::Index{3}}));
    // Compares the common properties as a whole, so one beyond the layer and colour checked above
    // can't be lost unnoticed.
    EXPECT_EQ(sh.get(piece)->common, sh.get(hatch)->common);

    // The new hatch is drawn first; the hatch itself keeps its place.
    EXPECT_EQ(sh.drawing().model.handles(),
              (std::vector<Handle>{piece, before_it, hatch, after_it}));
}

TEST(HatchSeparate, NestedAndOutOfOrderLoopsSplitByArea) {
    struct Case {
        const char* what;
        std::vector<HatchLoop> loops;
        std::vector<HatchLoop> kept;
        std::vector<std::vector<HatchLoop>> added; // in the order they were made
    };
    // The expected loops are built with `areas_rect` because the comparison includes the outer
    // flags, which `separate` rewrites from the nesting when it splits. With the islands listed
    // first, the hatch still keeps the area of (0, 0), whose outer loop comes before that of (20,
    // 0).
    const std::vector<Case> cases = {
        {"A around B around C",
         {areas_square(0, 0, 30), areas_square(5, 5, 20), areas_square(10, 10, 10)},
         {areas_rect(0, 0, 30, 30, true), areas_rect(5, 5, 25, 25, false)},
         {{areas_rect(10, 10, 20, 20, true)}}},
        {"an island in each of two squares, islands listed first",
         {areas_square(22, 2, 2), areas_square(2, 2, 2), areas_square(0, 0, 10),
          areas_square(20, 0, 10)},
         {areas_rect(0, 0, 10, 10, true), areas_rect(2, 2, 4, 4, false)},
         {{areas_rect(20, 0, 30, 10, true), areas_rect(22, 2, 24, 4, false)}}},
        {"crossing loops: the stray island stays with the hatch",
         areas_crossing_loops(),
         {areas_rect(0, 0, 10, 10, true), areas_rect(5, 2, 15, 8, false),
          areas_rect(12, 4, 13, 5, false)},
         {{areas_rect(50, 50, 60, 60, true)}}},
        {"three disjoint squares",
         {areas_square(0, 0, 1), areas_square(5, 0, 1), areas_square(10, 0, 1)},
         {areas_rect(0, 0, 1, 1, true)},
         {{areas_rect(5, 0, 6, 1, true)}, {areas_rect(10, 0, 11, 1, true)}}},
    };
    for (const Case& c : cases) {
        // A fresh sheet for each case, so that the front of the drawing order can only be a piece
        // of this case's hatch.
        Sheet sh;
        const Handle hatch = sh.add(EntityKind{areas_hatch(c.loops)});
        auto made = separate(sh.s, hatch);
        ASSERT_TRUE(made.ok()) << c.what << ": " << made.error().text();
        // Must hold before the loop below, which uses one index for both the expected and the made
        // hatches.
        ASSERT_EQ(made->size(), c.added.size()) << c.what;
        EXPECT_EQ(sh.kind<Hatch>(hatch)->loops, c.kept) << c.what;
        for (std::size_t i = 0; i < c.added.size(); ++i)
            EXPECT_EQ(sh.kind<Hatch>((*made)[i])->loops, c.added[i]) << c.what << " #" << i;
        // The last one made is the first drawn.
        EXPECT_EQ(sh.drawing().model.handles().front(), made->back()) << c.what;
    }
}

TEST(HatchSeparate, GradientAndSolidFillsSplitAlike) {
    Sheet sh;
    // Both loops start with the outer flag false, yet the new piece is expected with true below,
    // as the flag follows the nesting.
    Hatch fill = areas_hatch({areas_square(0, 0, 1), areas_square(5, 0, 1)});
    fill.pattern = "SOLID";
    fill.solid = true;
    fill.patternLines.clear();
    fill.gradient = zendral_model::Gradient{"INVCYLINDER", zendral_model::Color::Index{1},
                                            zendral_model::Color::Index{2}, 0.5, true};
    const Handle hatch = sh.add(EntityKind{fill});
    auto made = separate(sh.s, hatch);
    ASSERT_TRUE(made.ok()) << made.error().text();
    ASSERT_EQ(made->size(), 1u);
    // A copy of the whole fill with only the loops replaced, so the gradient, the solid flag and
    // the empty pattern lines must all reach the new hatch.
    Hatch expected = fill;
    expected.loops = {areas_rect(5, 0, 6, 1, true)};
    EXPECT_EQ(*sh.kind<Hatch>(made->front()), expected);
}

TEST(HatchSeparate, NewHatchIsAssociativeOnlyWhenEveryLoopHasSources) {
    Sheet sh;
    const Handle hatch = sh.add(EntityKind{areas_hatch(
        {areas_rect(0, 0, 10, 10, true, {Handle{0x40}}),
         // second area: sourced outer loop, island without sources
         areas_rect(20, 0, 30, 10, true, {Handle{0x41}}), areas_rect(22, 2, 24, 4, false),
         // third area: every loop sourced
         areas_rect(40, 0, 50, 10, true, {Handle{0x42}})},
        true)});
    auto made = separate(sh.s, hatch);
    ASSERT_TRUE(made.ok()) << made.error().text();
    ASSERT_EQ(made->size(), 2u);
    // The existing hatch keeps the first area, whose one loop has a source, and stays associative.
    // The first new hatch is the second area, where the island without sources is enough to clear
    // the flag; the next one has a source for its only loop.
    EXPECT_TRUE(sh.kind<Hatch>(hatch)->associative);
    EXPECT_FALSE(sh.kind<Hatch>((*made)[0])->associative);
    EXPECT_TRUE(sh.kind<Hatch>((*made)[1])->associative);

    // A hatch that was not associative never makes associative pieces.
    Sheet plain;
    // Both loops have sources, so the hatch's own flag is all that keeps the new piece from being
    // associative.
    const Handle loose =
        plain.add(EntityKind{areas_hatch({areas_rect(0, 0, 1, 1, true, {Handle{0x40}}),
                                          areas_rect(5, 0, 6, 1, true, {Handle{0x41}})},
                                         false)});
    auto split = separate(plain.s, loose);
    ASSERT_TRUE(split.ok());
    ASSERT_EQ(split->size(), 1u);
    EXPECT_FALSE(plain.kind<Hatch>(split->front())->associative);
}

TEST(HatchSeparate, NothingToSplitChangesNothing) {
    Sheet sh;
    // One area, with outer flags that do not match the nesting: not even
    // those are rewritten.
    const Handle one_area = sh.add(
        EntityKind{areas_hatch({areas_rect(0, 0, 10, 10, false), areas_rect(1, 1, 2, 2, true),
                                areas_rect(5, 5, 7, 7, true)})});
    // Not a hatch at all. Like the unknown handle 0xFFFF in the loop below, it gives success with
    // an empty list, not an error.
    const Handle line = sh.line({0, 0}, {5, 5});
    const Handle no_loops = sh.add(EntityKind{areas_hatch({})});
    // Two loops around each other's first points: neither starts an area.
    HatchLoop left;
    // The square from (0, 0) to (10, 10), but starting at (10, 5) on its right edge. That point
    // lies inside `right`, and the first point of `right`, (5, 2), lies inside this square, so
    // each loop counts as an island of the other.
    left.vertices = {{{10, 5}}, {{10, 10}}, {{0, 10}}, {{0, 0}}, {{10, 0}}};
    const HatchLoop right = areas_rect(5, 2, 15, 8);
    const Handle no_area = sh.add(EntityKind{areas_hatch({left, right})});
    // Confirms that the pair really yields no area. With no first area to take them in, `separate`
    // must leave the hatch alone or its loops would be lost.
    ASSERT_TRUE(areas(std::vector<HatchLoop>{left, right}).empty());

    const auto before = sh.s.docs[sh.s.current].drawing;
    // All the handles share one sheet, which works because none of the calls may change it.
    for (Handle h : {one_area, line, no_loops, no_area, Handle{0xFFFF}}) {
        auto made = separate(sh.s, h);
        ASSERT_TRUE(made.ok()) << h.hex() << ": " << made.error().text();
        EXPECT_TRUE(made->empty()) << h.hex();
        EXPECT_EQ(sh.s.docs[sh.s.current].drawing, before) << h.hex();
    }
}

TEST(HatchSeparate, TheLoopLimitIs2000) {
    // Small disjoint squares in a row: every loop is an area of its own.
    const auto row = [](std::size_t n) {
        std::vector<HatchLoop> loops;
        // Squares of side 1 start at 0, 2, 4 and so on, leaving a gap of 1, so none touches or
        // holds another.
        for (std::size_t i = 0; i < n; ++i) loops.push_back(areas_square(2.0 * double(i), 0, 1));
        return loops;
    };
    Sheet over;
    const Handle big = over.add(EntityKind{areas_hatch(row(2001))});
    const auto before = over.s.docs[over.s.current].drawing;
    // The limit counts the loops of the hatch, and one loop too many is refused before the drawing
    // changes.
    auto refused = separate(over.s, big);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(),
              "invalid parameters for `hatchedit`: a hatch with more than 2000 loops can't be "
              "separated");
    EXPECT_EQ(over.s.docs[over.s.current].drawing, before);

    Sheet at;
    const Handle limit = at.add(EntityKind{areas_hatch(row(2000))});
    auto made = separate(at.s, limit);
    ASSERT_TRUE(made.ok()) << made.error().text();
    // The limit itself is allowed: 2000 areas, of which the first stays in the hatch and 1999
    // become new ones, making 2000 objects in all.
    EXPECT_EQ(made->size(), 1999u);
    EXPECT_EQ(at.kind<Hatch>(limit)->loops.size(), 1u);
    EXPECT_EQ(at.count(), 2000u);
}

TEST(HatchSeparate, PaperSpaceHatchSplitsInItsLayout) {
    Sheet sh;
    const Space paper = Space::paper("Layout1");
    const Handle other = sh.line({0, 0}, {1, 0}, paper);
    const Handle hatch =
        sh.add(EntityKind{areas_hatch({areas_square(0, 0, 1), areas_square(5, 0, 1)})}, paper);
    auto made = separate(sh.s, hatch);
    ASSERT_TRUE(made.ok()) << made.error().text();
    ASSERT_EQ(made->size(), 1u);
    EXPECT_EQ(sh.drawing().space_of(made->front()), paper);
    // The new hatch goes beneath everything in its own layout, below the line that was drawn
    // before the hatch.
    EXPECT_EQ(sh.drawing().space(paper)->handles(),
              (std::vector<Handle>{made->front(), other, hatch}));
    // The layout holds three objects while this count is 0: it looks at model space, where no
    // piece may end up.
    EXPECT_EQ(sh.count(), 0u);
}

TEST(HatchSeparate, AFailureHalfWayLeavesTheDrawingAsItWas) {
    Sheet sh;
    // Four separate squares need three new hatches, so the third is the one that finds no handle,
    // after two have already been made.
    const Handle hatch =
        sh.add(EntityKind{areas_hatch({areas_square(0, 0, 1), areas_square(5, 0, 1),
                                       areas_square(10, 0, 1), areas_square(15, 0, 1)})});
    // Room for two new handles, not for the third.
    sh.setup().next_handle = std::numeric_limits<std::uint64_t>::max() - 2;
    // No free handle is left below the counter either.
    sh.setup().free_from = std::numeric_limits<std::uint64_t>::max();
    const auto before = sh.s.docs[sh.s.current].drawing;
    // A copy, not a pointer, so that it keeps the old contents whatever `separate` does to the
    // drawing.
    const Hatch original = *sh.kind<Hatch>(hatch);

    auto made = separate(sh.s, hatch);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().text(), "no handle is left for a new entity");
    EXPECT_EQ(sh.s.docs[sh.s.current].drawing, before);
    EXPECT_EQ(*sh.kind<Hatch>(hatch), original);
    // Shows that the two hatches made before the failure are gone again.
    EXPECT_EQ(sh.count(), 1u);
}

// Without an open drawing the call is an error, whereas an unknown handle in an open one is a
// success with nothing made.
TEST(HatchSeparate, NeedsAnOpenDrawing) {
    Session none;
    auto made = separate(none, Handle{0x20});
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().text(), "no active document");
}

} // namespace
