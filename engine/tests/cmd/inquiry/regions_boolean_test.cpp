// UNION, SUBTRACT and INTERSECT of regions: the loops kept, the entities
// removed, the refusals that leave the drawing as it was, and the typed forms.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "inquiry_fixture.hpp"
#include "zendral_engine/cmd/inquiry/regions.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/region.hpp"

namespace regions_boolean_test {

using namespace inquiry_fixture;
namespace rg = zendral_engine::cmd::inquiry::regions;
using zendral_engine::Input;
using zendral_engine::Session;
using zendral_geom::PolyVertex;
using zendral_model::HatchLoop;
using zendral_model::Region;

// Corners run counterclockwise from the lower left, and the closing side is implied rather than
// repeated. square({2, 2}, 1) gives (2, 2), (3, 2), (3, 3), (2, 3).
// ResultLoopsAreClonesOfTheInputLoops compares against this exact sequence, so the order and the
// starting corner matter.
std::vector<PolyVertex> square(Vec2 lo, double side) {
    return {{{lo.x, lo.y}}, {{lo.x + side, lo.y}}, {{lo.x + side, lo.y + side}},
            {{lo.x, lo.y + side}}};
}

// A full circle as two half-circle bulges.
std::vector<PolyVertex> circle_loop(Vec2 c, double r) {
    // A bulge is the tangent of a quarter of the arc's angle, so 1.0 is tan(45°), a half circle.
    // Both bulges are positive, so the two arcs turn the same way and close the circle:
    // circle_loop({5, 5}, 2) starts at (3, 5) and passes (7, 5).
    return {{{c.x - r, c.y}, 1.0}, {{c.x + r, c.y}, 1.0}};
}

// Loops go in flagged as outer, and renest() then works out which of them are holes. The order
// given is the loop order that nesting() later reads back.
EntityKind region(std::vector<std::vector<PolyVertex>> loops) {
    Region r;
    for (auto& l : loops) r.loops.push_back(HatchLoop{std::move(l), true, {}});
    r.renest();
    return EntityKind{std::move(r)};
}

// Every loop an outer boundary, without nesting them: for the huge hostile
// regions, whose nesting would take long to work out.
EntityKind region_flat(std::vector<std::vector<PolyVertex>> loops) {
    // renest() is left out, so the outer flags stay as pushed. That still describes the inputs
    // below correctly, because they are a single loop or squares lying side by side.
    Region r;
    for (auto& l : loops) r.loops.push_back(HatchLoop{std::move(l), true, {}});
    return EntityKind{std::move(r)};
}

EntityKind sq(Vec2 lo, double side) {
    return region({square(lo, side)});
}

// Null when the handle is gone or names another kind of entity. The pointer leads into the drawing
// that is current at the call, so fetch it again after a command, or copy the region to compare it
// later. The session must have an active document, because state() is dereferenced unchecked.
const Region* region_of(Session& s, Handle h) {
    const zendral_model::EntityPtr* e = (*s.state())->drawing->entity(h);
    return e ? std::get_if<Region>(&(*e)->kind.v) : nullptr;
}

// True for an entity of whatever kind, so it also serves for the line that a union must leave
// alone.
bool exists(Session& s, Handle h) {
    return (*s.state())->drawing->entity(h) != nullptr;
}

// The outer flags of a region's loops in loop order, "o" outer, "h" hole.
std::string nesting(const Region& r) {
    std::string out;
    for (const HatchLoop& l : r.loops) out += l.outer ? 'o' : 'h';
    return out;
}

// The text form of a handle, which the commands take as an argument and give back as `handle`.
std::string hex(Handle h) {
    return h.hex();
}

// --- The loop table: two regions A and B, one operation ---

struct BooleanCase {
    const char* name;
    // Selects the command to run and the shape of its arguments: `from` and `remove` for a
    // subtraction, one `handles` list for the other two.
    rg::Op op;
    // The first operand. It keeps its handle and layer when something is left, and in a
    // subtraction it is the `from` side.
    EntityKind a;
    EntityKind b;
    // The loops of A's entity afterwards ("" when it was erased) and the
    // area it keeps.
    std::string nesting;
    // Not looked at when `nesting` is empty, since no region is left to measure.
    double area;
};

// In every case the two boundaries are clear of each other, either apart or one inside the other.
// The result can therefore be made of whole input loops, and no loop has to be cut.
TEST(RegionBooleans, KeepWholeLoopsByWhereTheyLie) {
    // Areas follow from adding outer loops and taking away holes. The inner square as a hole
    // leaves 100 - 1 = 99. The island case has an outer 10 x 10, a 6 x 6 hole and a 2 x 2 island
    // in it, so 100 - 36 + 4 = 68.
    const BooleanCase cases[] = {
        {"union of disjoint squares", rg::Op::Union, sq({0, 0}, 1), sq({5, 0}, 1), "oo", 2},
        {"union swallows a square inside", rg::Op::Union, sq({0, 0}, 10), sq({2, 2}, 1), "o",
         100},
        {"union of an inner square keeps the outer one", rg::Op::Union, sq({2, 2}, 1),
         sq({0, 0}, 10), "o", 100},
        {"subtract an inner square makes a hole", rg::Op::Subtract, sq({0, 0}, 10),
         sq({2, 2}, 1), "oh", 99},
        {"subtract a square lying outside", rg::Op::Subtract, sq({0, 0}, 1), sq({5, 5}, 1), "o",
         1},
        {"subtract a larger square around", rg::Op::Subtract, sq({2, 2}, 1), sq({0, 0}, 10), "",
         0},
        {"intersect disjoint squares", rg::Op::Intersect, sq({0, 0}, 1), sq({5, 0}, 1), "", 0},
        {"intersect with a square inside", rg::Op::Intersect, sq({0, 0}, 10), sq({2, 2}, 1), "o",
         1},
        {"union with a square in a hole is an island", rg::Op::Union,
         region({square({0, 0}, 10), square({2, 2}, 6)}), sq({4, 4}, 2), "oho", 68},
        {"subtract a circle inside a square", rg::Op::Subtract, sq({0, 0}, 10),
         region({circle_loop({5, 5}, 2)}), "oh", 100 - 3.141592653589793 * 4},
        {"intersect a square inside a circle", rg::Op::Intersect,
         region({circle_loop({0, 0}, 10)}), sq({-1, -1}, 2), "o", 4},
    };
    for (const BooleanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case keeps the entities of one case out of the next.
        Session s = session_with_bare();
        // The two operands get different layers, so the layer check at the end can tell whose
        // properties the result carries.
        const Handle a = add(s, "Walls", c.a);
        const Handle b = add(s, "0", c.b);
        json r;
        if (c.op == rg::Op::Subtract)
            r = ok(rg::run_subtract, s, {{"from", {hex(a)}}, {"remove", {hex(b)}}});
        else
            r = ok(c.op == rg::Op::Union ? rg::run_union : rg::run_intersect, s,
                   {{"handles", {hex(a), hex(b)}}});
        // The second operand is erased whatever the outcome, even when none of its loops were
        // kept, as when a square lying outside is subtracted.
        EXPECT_FALSE(exists(s, b));
        // An empty result is a success, not an error: the handle is null, the message says so, and
        // the first operand is erased as well.
        if (c.nesting.empty()) {
            EXPECT_EQ(r, (json{{"handle", nullptr}, {"message", rg::kEmptyMessage}}));
            EXPECT_FALSE(exists(s, a));
            continue;
        }
        // The whole object is compared, so a further key in the reply would fail here too.
        EXPECT_EQ(r, (json{{"handle", hex(a)}, {"message", ""}}));
        const Region* out = region_of(s, a);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(nesting(*out), c.nesting);
        // The bound is tight enough to need true arcs. For the subtracted circle the area is 100 -
        // 4π, about 87.4336, which a polygon drawn through points of the circle would miss.
        EXPECT_NEAR(out->area(), c.area, 1e-9);
        // The first region's properties stay with the result.
        EXPECT_EQ((*(*s.state())->drawing->entity(a))->common.layer, "Walls");
    }
}

TEST(RegionBooleans, ResultLoopsAreClonesOfTheInputLoops) {
    Session s = session_with_bare();
    Region big;
    // Built by hand rather than through region(), because that helper leaves the list of source
    // handles empty and this test needs one to follow into the result.
    big.loops.push_back(HatchLoop{square({0, 0}, 10), true, {Handle{0x77}}});
    const Handle a = add(s, "0", EntityKind{big});
    const Handle b = add(s, "0", region({circle_loop({5, 5}, 1)}));
    ok(rg::run_subtract, s, {{"from", {hex(a)}}, {"remove", {hex(b)}}});
    const Region* out = region_of(s, a);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->loops.size(), 2u);
    // The loop of the first region comes first, with the same vertices in the same order, and the
    // added loop follows it.
    EXPECT_EQ(out->loops[0].vertices, square({0, 0}, 10));
    EXPECT_EQ(out->loops[0].sources, std::vector<Handle>{Handle{0x77}});
    // The circle keeps its bulges: it was not replaced by its tessellation.
    EXPECT_EQ(out->loops[1].vertices, circle_loop({5, 5}, 1));
    // The circle was an outer loop in its own region. It is a hole here, so the flag is set for
    // the result and not copied from the input.
    EXPECT_FALSE(out->loops[1].outer);
}

// The line stands first in the list, so the result must land under the first region and not simply
// under the first handle. Three separate squares then give three outer loops.
TEST(RegionBooleans, FoldsSeveralRegionsInOrder) {
    Session s = session_with_bare();
    const Handle a = add(s, "0", sq({0, 0}, 1));
    const Handle b = add(s, "0", sq({3, 0}, 1));
    const Handle c = add(s, "0", sq({6, 0}, 1));
    const Handle line_h = add(s, "0", line({0, 0}, {1, 1}));
    // Non-regions are skipped and stay in the drawing.
    ok(rg::run_union, s, {{"handles", {hex(line_h), hex(a), hex(b), hex(c)}}});
    ASSERT_NE(region_of(s, a), nullptr);
    EXPECT_EQ(nesting(*region_of(s, a)), "ooo");
    EXPECT_TRUE(exists(s, line_h));
    EXPECT_FALSE(exists(s, b));
    EXPECT_FALSE(exists(s, c));
}

// The hole at (22, 2) lies in the second square, not in the first. It can only show up under the
// first handle if both `from` regions were united before anything was removed, which gives the
// loops a, b, hole and so "ooh".
TEST(RegionBooleans, SubtractUnitesTheFromRegionsFirst) {
    Session s = session_with_bare();
    const Handle a = add(s, "0", sq({0, 0}, 10));
    const Handle b = add(s, "0", sq({20, 0}, 10));
    const Handle hole = add(s, "0", sq({22, 2}, 1));
    ok(rg::run_subtract, s, {{"from", {hex(a), hex(b)}}, {"remove", {hex(hole)}}});
    EXPECT_EQ(nesting(*region_of(s, a)), "ooh");
    EXPECT_FALSE(exists(s, b));
    EXPECT_FALSE(exists(s, hole));

    // An empty `remove` only unites.
    Session t = session_with_bare();
    const Handle c = add(t, "0", sq({0, 0}, 1));
    const Handle d = add(t, "0", sq({5, 0}, 1));
    // The second handle is passed as a number, which is accepted beside the text form.
    // json::array() is written out because empty braces would not make an empty array.
    ok(rg::run_subtract, t, {{"from", {hex(c), d.value}}, {"remove", json::array()}});
    EXPECT_EQ(nesting(*region_of(t, c)), "oo");
}

TEST(RegionBooleans, OneRegionComesBackUnchanged) {
    Session s = session_with_bare();
    const Handle a = add(s, "0", region({square({0, 0}, 10), square({2, 2}, 1)}));
    // A copy, not a pointer, so that there is an old value to compare with once the command has
    // run.
    const Region before = *region_of(s, a);
    // A single region may be named with `handle` instead of a `handles` list. With nothing to
    // combine it with, the reply is still an ordinary success.
    EXPECT_EQ(ok(rg::run_union, s, {{"handle", hex(a)}}),
              (json{{"handle", hex(a)}, {"message", ""}}));
    EXPECT_EQ(*region_of(s, a), before);
}

// Both squares are placed in the paper space of a layout, so the handles must be resolved outside
// model space too.
TEST(RegionBooleans, RegionsInALayoutAreFound) {
    Session s = session_with_bare();
    const auto paper = zendral_model::Space::paper("Layout1");
    const Handle a = add(s, "0", sq({0, 0}, 1), paper);
    const Handle b = add(s, "0", sq({5, 0}, 1), paper);
    ok(rg::run_union, s, {{"handles", {hex(a), hex(b)}}});
    EXPECT_EQ(nesting(*region_of(s, a)), "oo");
    EXPECT_FALSE(exists(s, b));
}

// --- Refusals leave the drawing exactly as it was ---

struct Refusal {
    const char* name;
    EntityKind a;
    EntityKind b;
    // The one text that all three operations must give for this pair.
    std::string error;
};

// Crossing, touching and nearly touching boundaries are all refused with the same message. The
// near case has a gap of 10.0001 - 10 = 1e-4, which is below the limit of 2e-4. The circle of
// radius 5 stays inside the square but touches the middle of each side.
TEST(RegionBooleans, RefusalsChangeNothing) {
    // A square of side 10 gives a tolerance of 2e-5, so ten tolerances are 2e-4.
    std::vector<Refusal> cases = {
        {"shared edge", sq({0, 0}, 10), sq({10, 0}, 10), rg::kOverlapMessage},
        {"overlap", sq({0, 0}, 10), sq({5, 5}, 10), rg::kOverlapMessage},
        {"touching corner", sq({0, 0}, 10), sq({10, 10}, 10), rg::kOverlapMessage},
        {"closer than ten tolerances", sq({0, 0}, 10), sq({10.0001, 0}, 10),
         rg::kOverlapMessage},
        {"inner square touching the outer edge", sq({0, 0}, 10), sq({0, 2}, 1),
         rg::kOverlapMessage},
        {"circle touching a square inside", sq({0, 0}, 10), region({circle_loop({5, 5}, 5)}),
         rg::kOverlapMessage},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session_with_bare();
        const Handle a = add(s, "0", c.a);
        const Handle b = add(s, "0", c.b);
        const auto before = (*s.state())->drawing;
        // The operations run one after another on the same session. That works only because a
        // refusal leaves both operands in place for the next one.
        for (const auto run : {rg::run_union, rg::run_intersect}) {
            EXPECT_EQ(error(run, s, {{"handles", {hex(a), hex(b)}}}), c.error);
        }
        EXPECT_EQ(error(rg::run_subtract, s, {{"from", {hex(a)}}, {"remove", {hex(b)}}}),
                  c.error);
        // Compared once after all three runs, so a write by any one of them shows up here.
        EXPECT_EQ((*s.state())->drawing, before) << "the drawing was written";
    }
}

// The first step, a with b, is possible since b starts at x = 20 and a ends at 10. The second
// fails because c covers 5 to 15 in both directions. Neither the partial union nor the erasing of
// b may reach the drawing.
TEST(RegionBooleans, ALaterStepThatFailsDiscardsTheEarlierOnes) {
    Session s = session_with_bare();
    const Handle a = add(s, "0", sq({0, 0}, 10));
    const Handle b = add(s, "0", sq({20, 0}, 1));
    const Handle c = add(s, "0", sq({5, 5}, 10)); // overlaps a
    const auto before = (*s.state())->drawing;
    EXPECT_EQ(error(rg::run_union, s, {{"handles", {hex(a), hex(b), hex(c)}}}),
              rg::kOverlapMessage);
    EXPECT_EQ((*s.state())->drawing, before);
}

TEST(RegionBooleans, ArgumentAndTargetErrors) {
    Session s = session_with_bare();
    const Handle a = add(s, "0", sq({0, 0}, 10));
    const Handle b = add(s, "0", sq({2, 2}, 1));
    const Handle l = add(s, "0", line({0, 0}, {1, 1}));
    const auto before = (*s.state())->drawing;
    // Each pair holds the arguments and the full error text. The first four have a missing or
    // malformed argument, while the last two are well formed but name unsuitable targets: a line,
    // and a region that stands on both sides.
    const std::pair<json, std::string> subtract_cases[] = {
        {json{{"from", hex(a)}, {"remove", {hex(b)}}},
         "invalid parameters for `subtract`: `from` (array of handles) is required"},
        {json{{"from", {hex(a)}}},
         "invalid parameters for `subtract`: `remove` (array of handles) is required"},
        {json{{"from", {hex(a), true}}, {"remove", {hex(b)}}},
         "invalid parameters for `subtract`: `from`: true is not a handle"},
        {json{{"from", {hex(a)}}, {"remove", {-3}}},
         "invalid parameters for `subtract`: `remove`: -3 is not a handle"},
        {json{{"from", {hex(l)}}, {"remove", {hex(b)}}}, "Select regions to subtract from."},
        {json{{"from", {hex(a)}}, {"remove", {hex(b), hex(a)}}},
         "A region can't be subtracted from itself."},
    };
    for (const auto& [args, text] : subtract_cases)
        EXPECT_EQ(error(rg::run_subtract, s, args), text) << args.dump();
    // A list without a region and no list at all end in the same message, because what counts is
    // the number of regions found.
    EXPECT_EQ(error(rg::run_union, s, {{"handles", {hex(l)}}}), "Select at least one region.");
    EXPECT_EQ(error(rg::run_intersect, s, json::object()), "Select at least one region.");
    // Only the failure is checked here, not its wording.
    EXPECT_FALSE(rg::run_union(s, {{"handles", "zz"}}).ok());
    // One comparison covers all the refusals above, since they share this session.
    EXPECT_EQ((*s.state())->drawing, before);

    // A session without a document must give an error from the command itself. The helpers
    // region_of() and exists() can't be used on it.
    Session none = Session::empty();
    EXPECT_EQ(error(rg::run_union, none, {{"handles", {"1A"}}}), "no active document");
    EXPECT_EQ(error(rg::run_subtract, none, {{"from", {"1A"}}, {"remove", json::array()}}),
              "no active document");
}

// --- Hostile regions ---

TEST(RegionBooleans, HostileRegionsAreRefusedCleanly) {
    // 10,000 vertices on each side: 100,000,000 segment pairs.
    std::vector<PolyVertex> many_a, many_b;
    // Two polygons of 10,000 corners around the same centre, with radii 10 and 2. One lies well
    // inside the other, so the shapes themselves could be united and only their size is refused.
    for (int i = 0; i < 10'000; ++i) {
        const double t = 6.283185307179586 * i / 10'000;
        many_a.push_back({{10 * std::cos(t), 10 * std::sin(t)}});
        many_b.push_back({{2 * std::cos(t), 2 * std::sin(t)}});
    }
    // Bulges that would take millions of points to follow: 20,000 half
    // circles of radius 5 back and forth.
    std::vector<PolyVertex> arcs;
    // The points alternate between (0, 0) and (10, 0), and each bulge of 1.0 makes a half circle
    // over that distance of 10, hence the radius of 5.
    for (int i = 0; i < 20'000; ++i) arcs.push_back({{i % 2 ? 10.0 : 0.0, 0.0}, 1.0});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 10,000 small squares beside one more: a union of 10,001 loops.
    std::vector<std::vector<PolyVertex>> grid;
    // Squares of side 1 every 3 units leave gaps of 2, and the other operand lies above them at y
    // = 10. Nothing touches, so the number of loops is the only ground for refusal.
    for (int i = 0; i < 10'000; ++i) grid.push_back(square({i * 3.0, 0}, 1));

    struct Hostile {
        const char* name;
        EntityKind a;
        EntityKind b;
        std::string error;
    };
    // The NaN sits in the first operand and the infinite bulge in the second, so both operands,
    // and bulges as well as points, have to be checked.
    const Hostile cases[] = {
        {"too many segment pairs", region({many_a}), region({many_b}),
         "These regions are too complex to combine."},
        {"too many points", region_flat({arcs}), sq({0, 20}, 1),
         "These regions are too complex to combine."},
        {"NaN vertex", region({{{{0, 0}}, {{nan, 0}}, {{1, 1}}}}), sq({5, 5}, 1),
         "A region with coordinates that are not finite can't be combined."},
        {"infinite bulge", sq({0, 0}, 1),
         region({{{{5, 5}, inf}, {{6, 5}}, {{6, 6}}}}),
         "A region with coordinates that are not finite can't be combined."},
        {"too many loops", region_flat(grid), sq({0, 10}, 1), "Too many loops."},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session_with_bare();
        const Handle a = add(s, "0", c.a);
        const Handle b = add(s, "0", c.b);
        const auto before = (*s.state())->drawing;
        EXPECT_EQ(error(rg::run_union, s, {{"handles", {hex(a), hex(b)}}}), c.error);
        // As with the overlaps, a refusal on size or on bad numbers must leave both regions where
        // they were.
        EXPECT_EQ((*s.state())->drawing, before);
    }
}

// An empty region is a valid operand and still counts as the first one, so its handle survives
// although all the geometry comes from the other.
TEST(RegionBooleans, EmptyRegionsContributeNothing) {
    Session s = session_with_bare();
    const Handle empty = add(s, "0", EntityKind{Region{}});
    const Handle a = add(s, "0", sq({0, 0}, 1));
    // The empty region is the first: the square's loops land under its handle.
    EXPECT_EQ(ok(rg::run_union, s, {{"handles", {hex(empty), hex(a)}}}),
              (json{{"handle", hex(empty)}, {"message", ""}}));
    EXPECT_EQ(nesting(*region_of(s, empty)), "o");
    EXPECT_FALSE(exists(s, a));

    // Two empty regions intersect to nothing.
    Session t = session_with_bare();
    const Handle e1 = add(t, "0", EntityKind{Region{}});
    const Handle e2 = add(t, "0", EntityKind{Region{}});
    // Only the handle is compared: null means that nothing was left, and both inputs are gone
    // afterwards.
    EXPECT_EQ(ok(rg::run_intersect, t, {{"handles", {hex(e1), hex(e2)}}})["handle"], nullptr);
    EXPECT_FALSE(exists(t, e1));
    EXPECT_FALSE(exists(t, e2));
}

// Calls the boundary test directly with a chosen tolerance. It returns a result that can fail, so
// the plain cases dereference it and the last one reads its error.
TEST(RegionBoundaries, MeetingTestAndItsLimit) {
    using Rings = std::vector<std::vector<Vec2>>;
    const Rings unit = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    // The gap to the unit square is 2, from x = 1 to x = 3, far beyond ten tolerances of 1e-4.
    const Rings far = {{{3, 0}, {4, 0}, {4, 1}, {3, 1}}};
    const Rings near = {{{1.0005, 0}, {2, 0}, {2, 1}, {1.0005, 1}}};
    EXPECT_FALSE(*rg::boundaries_meet(unit, far, 1e-4));
    // 5e-4 apart: within ten tolerances of 1e-4, not within ten of 1e-5.
    EXPECT_TRUE(*rg::boundaries_meet(unit, near, 1e-4));
    EXPECT_FALSE(*rg::boundaries_meet(unit, near, 1e-5));
    // A crossing with no vertex near the other boundary.
    const Rings cross = {{{0.5, -1}, {0.6, -1}, {0.6, 2}, {0.5, 2}}};
    EXPECT_TRUE(*rg::boundaries_meet(unit, cross, 1e-9));
    // The product of the segment counts is checked first: 7,072 × 7,071
    // segments are just over the limit.
    const Rings big_a = {std::vector<Vec2>(7'072, Vec2{0, 0})};
    const Rings big_b = {std::vector<Vec2>(7'071, Vec2{5, 5})};
    auto r = rg::boundaries_meet(big_a, big_b, 1e-6);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "These regions are too complex to combine.");
}

// --- Through the session: undo steps and the typed commands ---

TEST(RegionCommands, EachChangeIsOneUndoStep) {
    // The command goes through execute() here, unlike the direct rg:: calls above, because this is
    // the path that records undo steps.
    Session s = session_with_bare();
    const Handle a = add(s, "0", sq({0, 0}, 10));
    const Handle b = add(s, "0", sq({2, 2}, 1));
    // Keeps the old drawing at hand, so the region can be compared with its earlier self after the
    // undo.
    const auto before = (*s.state())->drawing;
    auto r = s.execute("subtract", {{"from", {hex(a)}}, {"remove", {hex(b)}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(nesting(*region_of(s, a)), "oh");
    // A refusal adds no step: the next undo still takes back the subtraction.
    const Handle c = add(s, "0", sq({20, 0}, 10));
    const Handle d = add(s, "0", sq({25, 5}, 10));
    EXPECT_FALSE(s.execute("union", {{"handles", {hex(c), hex(d)}}}).ok());
    auto undone = s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(undone->value_or(""), "Subtract");
    EXPECT_EQ(*region_of(s, a), *std::get_if<Region>(&(*before->entity(a))->kind.v));
    EXPECT_TRUE(exists(s, b));
}

// Drives a session through typed lines and selections, the way a user would. The usual order is
// type() with a command, pick() with entities, then type("") as Enter to accept the set.
struct Typed {
    zendral_engine::testing::Harness h;
    // echoed() hands over the lines since its last call. Calling it once here drops the startup
    // output, so a test sees only the lines it causes.
    Typed() { (void)h.echoed(); }
    Session& s() { return h.session(); }
    // An ASSERT leaves only the function it stands in, so a failure here is recorded but the
    // calling test goes on.
    void type(const std::string& line) {
        auto r = h.type(line);
        ASSERT_TRUE(r.ok()) << line << ": " << r.error().text();
    }
    // Sends the handles as one selection. This does not finish the set; an empty line has to
    // follow.
    void pick(std::vector<Handle> handles) {
        auto r = s().input(Input{Input::Selection{std::move(handles)}});
        ASSERT_TRUE(r.ok()) << r.error().text();
    }
    // True while a typed command still waits for input.
    bool running() const { return h.session().running.has_value(); }
};

// The command runs in two rounds, each closed by Enter: first the regions to subtract from, then
// those to remove. Nothing changes in the drawing until the second set is accepted.
TEST(RegionCommands, TypedSubtractAsksForBothSets) {
    Typed t;
    const Handle a = add(t.s(), "0", sq({0, 0}, 10));
    const Handle b = add(t.s(), "0", sq({2, 2}, 1));
    t.type("su");
    EXPECT_EQ(t.h.echoed(),
              (std::vector<std::string>{"Command: SUBTRACT", "Select regions to subtract from .."}));
    EXPECT_EQ(t.h.prompt(), "SUBTRACT Select objects:");
    t.pick({a});
    t.type("");
    const auto lines = t.h.echoed();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Select regions to subtract ..");
    // The first set must not carry over into the second, where the same region would stand on both
    // sides.
    EXPECT_TRUE(t.s().selection().empty());
    t.pick({b});
    t.type("");
    EXPECT_FALSE(t.running());
    EXPECT_EQ(nesting(*region_of(t.s(), a)), "oh");
    EXPECT_FALSE(exists(t.s(), b));
    EXPECT_TRUE(t.s().selection().empty());
}

// The small square is picked first, so it is the one subtracted from. The large one covers it
// completely and nothing remains.
TEST(RegionCommands, TypedSubtractToNothingSaysSo) {
    Typed t;
    const Handle small = add(t.s(), "0", sq({2, 2}, 1));
    const Handle big = add(t.s(), "0", sq({0, 0}, 10));
    t.type("subtract");
    t.pick({small});
    t.type("");
    t.pick({big});
    (void)t.h.echoed();
    // The earlier output was drained just before, so the lines read next come from this final
    // Enter alone.
    t.type("");
    const auto lines = t.h.echoed();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), rg::kEmptyMessage);
    EXPECT_FALSE(exists(t.s(), small));
    EXPECT_FALSE(exists(t.s(), big));
}

TEST(RegionCommands, TypedSubtractRefusedKeepsTheDrawing) {
    Typed t;
    const Handle a = add(t.s(), "0", sq({0, 0}, 10));
    const Handle b = add(t.s(), "0", sq({5, 5}, 10));
    const auto before = (*t.s().state())->drawing;
    t.type("subtract");
    t.pick({a});
    t.type("");
    t.pick({b});
    (void)t.h.echoed();
    // The session reports the refusal on the command line.
    t.type("");
    const auto lines = t.h.echoed();
    // Searched for among all the lines, because the position of the message is not part of what is
    // tested.
    EXPECT_NE(std::find(lines.begin(), lines.end(), rg::kOverlapMessage), lines.end());
    EXPECT_EQ((*t.s().state())->drawing, before);
    // Enter with nothing selected ends the command without a change.
    if (t.running()) t.type("");
    EXPECT_FALSE(t.running());
    EXPECT_EQ((*t.s().state())->drawing, before);
}

// Unlike SUBTRACT, one set is enough. The first handle picked is the one that keeps the result.
TEST(RegionCommands, TypedUnionRunsOnTheSelection) {
    Typed t;
    const Handle a = add(t.s(), "0", sq({0, 0}, 1));
    const Handle b = add(t.s(), "0", sq({5, 0}, 1));
    t.type("uni");
    EXPECT_EQ(t.h.prompt(), "UNION Select objects:");
    t.pick({a, b});
    (void)t.h.echoed();
    t.type("");
    EXPECT_FALSE(t.running());
    // The empty message of a success leaves one empty line.
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{""});
    EXPECT_EQ(nesting(*region_of(t.s(), a)), "oo");
    EXPECT_FALSE(exists(t.s(), b));
}

} // namespace regions_boolean_test
