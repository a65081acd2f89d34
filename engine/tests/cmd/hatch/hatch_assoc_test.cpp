// Associative hatches after commands: following their objects when they move
// or open a gap, losing an island or the whole association when objects are
// erased, staying put when only properties change, letting go when the hatch
// itself is edited, and checking copies, pastes and new hatches against the
// objects they name. Also the loop recomputation on its own.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "cmd/hatch/hatch_assoc.hpp"
#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using nlohmann::json;
using zendral_engine::edit_test::Sheet;
using zendral_geom::Bounds2;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Circle;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::EntityPtr;
using zendral_model::Handle;
using zendral_model::Hatch;
using zendral_model::HatchLoop;
using zendral_model::HVal;
using zendral_model::Space;
namespace hassoc = zendral_engine::cmd::hatch::assoc;
using DrawingPtr = std::shared_ptr<const Drawing>;

// Turns bare points into loop vertices in the order given. The first point is not repeated at the
// end; closing the loop is left to whoever reads it, as hassoc_bounds does with its closed
// polyline.
std::vector<PolyVertex> hassoc_poly(std::vector<Vec2> points) {
    std::vector<PolyVertex> out;
    for (const Vec2 p : points) out.push_back(PolyVertex::make(p));
    return out;
}

// A circle as a loop: two half-circle arcs.
std::vector<PolyVertex> hassoc_circle_loop(Vec2 c, double r) {
    // A bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half turn. The two
    // vertices are the leftmost and rightmost points: centre (5,5) and radius 2 give (3,5) and
    // (7,5), with one arc out and one arc back.
    return {{{c.x - r, c.y}, 1.0, 0.0, 0.0}, {{c.x + r, c.y}, 1.0, 0.0, 0.0}};
}

// Treats the vertices as a closed polyline, so the segment from the last vertex back to the first
// counts too. For a circle loop that segment is half of the circle: the vertices (3,5) and (7,5)
// have no height of their own, and it takes both arcs to reach the box (3,3)-(7,7).
Bounds2 hassoc_bounds(const std::vector<PolyVertex>& vertices) {
    return zendral_geom::Polyline{vertices, true}.bounds();
}

::testing::AssertionResult hassoc_box_is(const std::vector<PolyVertex>& vertices, Vec2 lo, Vec2 hi,
                                         double tol = 1e-6) {
    // Compares the four edges of the box one by one. This suits loops with arcs, where the
    // vertices may start anywhere on the circle and a list of corners would say nothing about the
    // shape.
    const Bounds2 b = hassoc_bounds(vertices);
    if (std::abs(b.min.x - lo.x) <= tol && std::abs(b.min.y - lo.y) <= tol &&
        std::abs(b.max.x - hi.x) <= tol && std::abs(b.max.y - hi.y) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "box (" << b.min.x << ", " << b.min.y << ")-(" << b.max.x << ", " << b.max.y
           << "), expected (" << lo.x << ", " << lo.y << ")-(" << hi.x << ", " << hi.y << ")";
}

// Whether the loop runs through exactly these corners (any start, either
// direction): each vertex on a corner and each corner taken.
::testing::AssertionResult hassoc_corners_are(const std::vector<PolyVertex>& vertices,
                                              const std::vector<Vec2>& corners) {
    // Points count as equal up to a distance of 1e-9, which absorbs rounding from recomputed
    // intersections but is far tighter than the 1e-6 used for boxes.
    const auto at = [](Vec2 a, Vec2 b) { return (a - b).len() <= 1e-9; };
    for (const PolyVertex& v : vertices) {
        // An arc between two right corners would pass a test of positions alone, so any bulge
        // other than exactly zero fails first.
        if (v.bulge != 0.0)
            return ::testing::AssertionFailure()
                   << "bulge " << v.bulge << " at " << v.p.x << ", " << v.p.y;
        if (std::none_of(corners.begin(), corners.end(), [&](Vec2 c) { return at(v.p, c); }))
            return ::testing::AssertionFailure()
                   << "vertex " << v.p.x << ", " << v.p.y << " is no corner";
    }
    // The reverse direction: without it a loop that has lost a corner would pass, since its
    // remaining vertices still lie on corners.
    for (const Vec2 c : corners) {
        if (std::none_of(vertices.begin(), vertices.end(),
                         [&](const PolyVertex& v) { return at(v.p, c); }))
            return ::testing::AssertionFailure() << "corner " << c.x << ", " << c.y << " missing";
    }
    // Catches a corner that is visited twice. Five vertices on four corners satisfy both searches
    // above, yet are not the expected loop.
    if (vertices.size() != corners.size())
        return ::testing::AssertionFailure()
               << vertices.size() << " vertices for " << corners.size() << " corners";
    return ::testing::AssertionSuccess();
}

// Corners run counterclockwise from the lower left: (0,0), (10,0), (10,10), (0,10) for the default
// square. The sides built from them depend on this order, and so do the indices tests use to pick
// a side.
std::vector<Vec2> hassoc_rect(Vec2 lo, Vec2 hi) {
    return {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
}

// The square (0,0)-(10,10) of four lines with a circle of radius 2 at (5,5)
// inside, and an associative ANSI31 hatch between them: the outer loop on
// the lines, the island on the circle.
struct HatchAssocSheet : Sheet {
    // Bottom, right, top, left, each drawn from one corner to the next. Tests pick sides by these
    // indices: sides[2] is the top line from (10,10) to (0,10).
    std::vector<Handle> sides;
    Handle circle;
    Handle hatch_handle;

    // The circle scales with the square: size 10 gives centre (5,5) and radius 2, size 20000 gives
    // centre (10000,10000) and radius 4000. All entities go into the one given space, so the hatch
    // lies beside the objects it names.
    explicit HatchAssocSheet(const Space& space = Space::model(), double size = 10.0) {
        const std::vector<Vec2> c = hassoc_rect({0, 0}, {size, size});
        // The modulo ties the fourth side back to the first corner, so that the outline is closed.
        for (std::size_t i = 0; i < 4; ++i) sides.push_back(line(c[i], c[(i + 1) % 4], space));
        circle = add(EntityKind{Circle{{size / 2, size / 2, 0}, size / 5}}, space);
        Hatch h;
        h.pattern = "ANSI31";
        h.associative = true;
        // The stored loops have to match the objects exactly from the start. The sources can be
        // filled in only now, because the lines and the circle get their handles when they are
        // added.
        h.loops = {HatchLoop{hassoc_poly(c), true, sides},
                   HatchLoop{hassoc_circle_loop({size / 2, size / 2}, size / 5), false, {circle}}};
        hatch_handle = add(EntityKind{zendral_model::Boxed<Hatch>(std::move(h))}, space);
    }

    // A missing hatch fails the test but returns an empty stand-alone hatch instead of
    // dereferencing null. The reference otherwise points into the current drawing, so tests that
    // compare across a command take a copy first.
    const Hatch& hatch(Handle which) const {
        const Hatch* h = kind<Hatch>(which);
        EXPECT_NE(h, nullptr);
        static const Hatch none;
        return h != nullptr ? *h : none;
    }
    const Hatch& hatch() const { return hatch(hatch_handle); }
    // Gives the shared pointer rather than the hatch, so that a test can tell an untouched entity
    // from an equal copy. The lookup is dereferenced unchecked: the hatch must still be in the
    // drawing.
    const EntityPtr& hatch_ptr() const { return *drawing().entity(hatch_handle); }
    const DrawingPtr& ptr() const { return s.docs[s.current].drawing; }

    json all_sides() const {
        json out = json::array();
        for (const Handle h : sides) out.push_back(h.hex());
        return out;
    }
    // A failed command is reported with its error text and yields a null JSON value. The test
    // carries on after that, so later failures in the same test may only be consequences of this
    // one.
    json run(const char* name, json args) {
        auto r = s.execute(name, args);
        EXPECT_TRUE(r.ok()) << name << ": " << zendral_engine::edit_test::error_text(r);
        return r.ok() ? r->get() : json();
    }
    // The hatches of model space other than the fixture's own.
    std::vector<Handle> other_hatches() const {
        // Looks at model space alone; a hatch on a layout would not be found here.
        std::vector<Handle> out;
        for (const EntityPtr& e : drawing().model)
            if (e->kind.get<Hatch>() != nullptr && e->handle != hatch_handle)
                out.push_back(e->handle);
        return out;
    }
    // Lines echoed since the last look that speak of a hatch.
    std::vector<std::string> hatch_lines() {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. Lines from the command itself, which may mention a hatch elsewhere, are
        // left out.
        for (const std::string& l : h.echoed())
            if (l.rfind("Hatch ", 0) == 0) out.push_back(l);
        return out;
    }
    // The full text of the message for the fixture's hatch; the caller supplies only the reason.
    // Tests compare it whole, so a change of wording in the engine has to be repeated here.
    std::string lost(const char* why) const {
        return "Hatch " + hatch_handle.hex() + ": its boundary " + why +
               "; the hatch is no longer associative.";
    }
};

// Letting go means both things at once: the flag is off and no loop names a source any more. A
// hatch without loops passes as well, which is why several tests count the loops separately.
bool hassoc_untied(const Hatch& h) {
    return !h.associative && std::all_of(h.loops.begin(), h.loops.end(),
                                         [](const HatchLoop& l) { return l.sources.empty(); });
}

// --- after commands ---

TEST(HatchAssocUpkeep, MovingTheBoundaryObjectsCarriesTheHatch) {
    // With the hatch among the moved objects, the command shifts it and the upkeep then looks at
    // it again. The result must be the same as when only the boundary moves: a second shift by
    // (20,5) would put the outer loop at (40,10).
    for (const bool with_hatch : {false, true}) {
        HatchAssocSheet f;
        json handles = f.all_sides();
        handles.push_back(f.circle.hex());
        if (with_hatch) handles.push_back(f.hatch_handle.hex());
        f.run("move", {{"handles", handles}, {"delta", {20, 5}}});

        const Hatch& h = f.hatch();
        ASSERT_EQ(h.loops.size(), 2u) << with_hatch;
        EXPECT_TRUE(h.associative) << with_hatch;
        EXPECT_TRUE(h.loops[0].outer);
        // The square (0,0)-(10,10) shifted by (20,5).
        EXPECT_TRUE(hassoc_corners_are(h.loops[0].vertices, hassoc_rect({20, 5}, {30, 15})))
            << with_hatch;
        EXPECT_EQ(h.loops[0].sources, f.sides);
        EXPECT_FALSE(h.loops[1].outer);
        // The circle's centre goes from (5,5) to (25,10); with radius 2 its box is (23,8)-(27,12).
        EXPECT_TRUE(hassoc_box_is(h.loops[1].vertices, {23, 8}, {27, 12})) << with_hatch;
        EXPECT_EQ(h.loops[1].sources, std::vector<Handle>{f.circle});
        EXPECT_EQ(h.pattern, "ANSI31");
        EXPECT_TRUE(f.hatch_lines().empty());
    }
}

TEST(HatchAssocUpkeep, OneUndoStepPutsBackObjectsAndHatch) {
    HatchAssocSheet f;
    // A copy, not a reference, since the move and the undo both change which drawing is current.
    const Hatch was = f.hatch();
    f.run("move", {{"handles", {f.circle.hex()}}, {"delta", {1, 1}}});
    // Centre (6,6) with radius 2. This shows that the hatch did change, without which the
    // comparison after the undo would prove nothing.
    EXPECT_TRUE(hassoc_box_is(f.hatch().loops[1].vertices, {4, 4}, {8, 8}));
    // A single undo has to cover both the move and the loops that the upkeep rewrote after it. If
    // the upkeep were a step of its own, the circle would still be displaced here.
    ASSERT_TRUE(f.s.undo().ok());
    EXPECT_EQ(f.hatch(), was);
}

TEST(HatchAssocUpkeep, ErasingAnIslandsObjectDropsOnlyThatIsland) {
    HatchAssocSheet f;
    const HatchLoop outer = f.hatch().loops[0];
    f.run("erase", {{"handles", {f.circle.hex()}}});
    const Hatch& h = f.hatch();
    // The outer loop still has all its objects, so the hatch stays tied to them and nothing is
    // echoed; the area of the former island is now simply part of the fill.
    EXPECT_TRUE(h.associative);
    ASSERT_EQ(h.loops.size(), 1u);
    EXPECT_TRUE(h.loops[0].outer);
    EXPECT_TRUE(hassoc_corners_are(h.loops[0].vertices, hassoc_rect({0, 0}, {10, 10})));
    EXPECT_EQ(h.loops[0].sources, outer.sources);
    EXPECT_TRUE(f.hatch_lines().empty());
}

TEST(HatchAssocUpkeep, LosingTheOuterBoundaryEndsTheAssociationWithAMessage) {
    struct Case {
        const char* what;
        std::vector<std::size_t> erase; // indices into the sides
        const char* why;
    };
    // The two reasons tell apart whether any source is left. With all four sides gone nothing
    // bounds the loop; with sides[1] gone three lines remain but leave the right edge open.
    const std::vector<Case> cases = {
        {"all four sides", {0, 1, 2, 3}, "was erased"},
        {"one side: the rest is open", {1}, "no longer encloses an area"},
    };
    for (const Case& c : cases) {
        HatchAssocSheet f;
        // Copied before the erase, because the vertices have to be compared with those from before
        // the command.
        const Hatch was = f.hatch();
        json handles = json::array();
        for (const std::size_t i : c.erase) handles.push_back(f.sides[i].hex());
        f.run("erase", {{"handles", handles}});
        const Hatch& h = f.hatch();
        EXPECT_TRUE(hassoc_untied(h)) << c.what;
        // The fill stays where it was.
        ASSERT_EQ(h.loops.size(), was.loops.size()) << c.what;
        for (std::size_t i = 0; i < h.loops.size(); ++i) {
            // Exact equality is meant: letting go removes the ties but must not recompute or round
            // the outline. The island keeps its shape too, although its circle was never erased.
            EXPECT_EQ(h.loops[i].vertices, was.loops[i].vertices) << c.what;
            EXPECT_EQ(h.loops[i].outer, was.loops[i].outer) << c.what;
        }
        // Compares the whole list, so a second message, for instance one for each loop, would fail
        // as well.
        EXPECT_EQ(f.hatch_lines(), std::vector<std::string>{f.lost(c.why)}) << c.what;
    }
}

TEST(HatchAssocUpkeep, TypedEraseEchoesTheMessage) {
    HatchAssocSheet f;
    // The objects are selected before the command starts, so no handles need to be typed.
    f.s.set_selection(f.sides);
    f.type({"erase"});
    // An empty entry is sent only while the command is still asking. The test thus holds whether
    // erase takes the existing selection at once or wants it confirmed.
    if (f.h.prompt() != "Command:") f.type({""});
    EXPECT_EQ(f.h.prompt(), "Command:");
    EXPECT_TRUE(hassoc_untied(f.hatch()));
    EXPECT_TRUE(f.said(f.lost("was erased")));
}

TEST(HatchAssocUpkeep, AGapIsBridgedOnlyUpToHpgaptol) {
    struct Case {
        const char* what;
        // No value means the variable is not set at all, which is a different case from setting it
        // to a number that is too small.
        std::optional<HVal> gaptol;
        bool bridged;
    };
    // The gap is 1 unit wide, so 0.5 is too little while 2 and 3 suffice. Text is read as a number
    // with the blanks around it ignored, and text that is no number bridges nothing, just like an
    // unset variable.
    const std::vector<Case> cases = {
        {"no HPGAPTOL", std::nullopt, false},
        {"HPGAPTOL below the gap", HVal{HVal::Real{0.5}}, false},
        {"HPGAPTOL as wide as needed", HVal{HVal::Real{2.0}}, true},
        {"HPGAPTOL as text", HVal{HVal::Str{" 2 "}}, true},
        {"HPGAPTOL as an integer", HVal{HVal::Int{3}}, true},
        {"unreadable HPGAPTOL", HVal{HVal::Str{"wide"}}, false},
    };
    for (const Case& c : cases) {
        HatchAssocSheet f;
        if (c.gaptol) f.set("HPGAPTOL", *c.gaptol);
        // The top side (10,10)-(0,10) pulled back from the corner at (0,10).
        f.run("grip.stretch", {{"handle", f.sides[2].hex()}, {"index", 2}, {"to", {1, 10}}});
        const Hatch& h = f.hatch();
        if (c.bridged) {
            EXPECT_TRUE(h.associative) << c.what;
            // Bridging adds a straight piece and moves no object: the loop runs to the shortened
            // end (1,10) and on to (0,10), so it has five corners rather than four.
            EXPECT_TRUE(hassoc_corners_are(h.loops[0].vertices,
                                           {{0, 0}, {10, 0}, {10, 10}, {1, 10}, {0, 10}}))
                << c.what;
            EXPECT_TRUE(f.hatch_lines().empty()) << c.what;
        } else {
            EXPECT_TRUE(hassoc_untied(h)) << c.what;
            EXPECT_EQ(f.hatch_lines(),
                      std::vector<std::string>{f.lost("no longer encloses an area")})
                << c.what;
        }
    }
}

TEST(HatchAssocUpkeep, HpgaptolAbove5000ActsAs5000) {
    struct Case {
        double gap;
        bool bridged;
    };
    // One gap on either side of the limit. The variable is set to 1e9, so without the limit both
    // gaps would be bridged.
    for (const Case c : {Case{4000, true}, Case{6000, false}}) {
        // The square has to be larger than the gaps under test. At size 20000 the island reaches
        // up to y = 14000 and stays clear of the top side, where the gap opens.
        HatchAssocSheet f(Space::model(), 20000.0);
        f.set("HPGAPTOL", HVal{HVal::Real{1e9}});
        f.run("grip.stretch", {{"handle", f.sides[2].hex()}, {"index", 2}, {"to", {c.gap, 20000}}});
        EXPECT_EQ(f.hatch().associative, c.bridged) << c.gap;
        EXPECT_EQ(f.hatch_lines().empty(), c.bridged) << c.gap;
    }
}

TEST(HatchAssocUpkeep, PropertiesOfTheObjectsDoNotCount) {
    for (const json& change : {json{{"color", "red"}}, json{{"layer", "Walls"}}}) {
        HatchAssocSheet f;
        // Holding the pointer keeps the old entity alive, so its address cannot be reused and
        // equal pointers really mean the same entity.
        const EntityPtr hatch_before = f.hatch_ptr();
        json args = change;
        // All the objects change, the circle included, so neither loop may be taken as a reason to
        // rewrite the hatch.
        args["handles"] = f.all_sides();
        args["handles"].push_back(f.circle.hex());
        f.run("properties.set", args);
        // Not even copied: the hatch is the very same entity.
        EXPECT_EQ(f.hatch_ptr(), hatch_before) << change.dump();
        EXPECT_TRUE(f.hatch().associative);
    }
}

TEST(HatchAssocUpkeep, EditingTheHatchItself) {
    struct Case {
        const char* what;
        const char* command;
        json args; // the hatch's handle is added
        bool stays;
    };
    // What counts is whether the outline still matches the objects. Pattern, scale and colour
    // leave the loops alone; dragging a grip or moving the hatch by itself changes the loops while
    // the objects stay behind.
    const std::vector<Case> cases = {
        {"a new pattern", "properties.set", {{"pattern", "ANSI37"}}, true},
        {"a new scale", "properties.set", {{"scale", 2.5}}, true},
        {"a new colour", "properties.set", {{"color", "blue"}}, true},
        {"its grip dragged: the outline moves off its objects",
         "grip.stretch",
         {{"index", 0}, {"to", {7, 6}}},
         false},
        {"moved alone", "move", {{"delta", {3, 0}}}, false},
    };
    for (const Case& c : cases) {
        HatchAssocSheet f;
        json args = c.args;
        args["handles"] = {f.hatch_handle.hex()};
        // This command works on a single entity and takes "handle" as a string, where the others
        // take a list in "handles".
        if (std::string(c.command) == "grip.stretch") {
            args.erase("handles");
            args["handle"] = f.hatch_handle.hex();
        }
        f.run(c.command, args);
        if (c.stays) {
            EXPECT_TRUE(f.hatch().associative) << c.what;
            EXPECT_EQ(f.hatch().loops[0].sources, f.sides) << c.what;
        } else {
            EXPECT_TRUE(hassoc_untied(f.hatch())) << c.what;
        }
        // Either way silently.
        EXPECT_TRUE(f.hatch_lines().empty()) << c.what;
    }
    // Shows that the property really is written. Otherwise the cases above that keep their
    // association could pass because the command did nothing.
    HatchAssocSheet f;
    f.run("properties.set", {{"handles", {f.hatch_handle.hex()}}, {"pattern", "ANSI37"}});
    EXPECT_EQ(f.hatch().pattern, "ANSI37");
}

TEST(HatchAssocUpkeep, CopiesAndPastesKeepTheirAssociationOnlyWhereTheyFitTheirObjects) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, json>> steps; // "@h" stands for the hatch
        bool copy_stays;
    };
    // Only the hatch is copied, never its lines or circle, so a copy can name nothing but the
    // original objects. At the same place it fits them and keeps its ties; shifted by (20,0) or
    // pasted at (30,30) it does not.
    const std::vector<Case> cases = {
        {"copied elsewhere", {{"copy", {{"handles", "@h"}, {"delta", {20, 0}}}}}, false},
        {"pasted at its own place",
         {{"copyclip", {{"handles", "@h"}}}, {"pasteclip", json::object()}},
         true},
        {"pasted elsewhere",
         {{"copybase", {{"handles", "@h"}, {"base", {0, 0}}}}, {"pasteclip", {{"at", {30, 30}}}}},
         false},
    };
    for (const Case& c : cases) {
        HatchAssocSheet f;
        for (const auto& [name, args] : c.steps) {
            json a = args;
            // The placeholder is never read as a handle: any step with "handles" gets the handle
            // of this sheet's hatch, which exists only once the sheet is built.
            if (a.contains("handles")) a["handles"] = {f.hatch_handle.hex()};
            f.run(name, a);
        }
        const std::vector<Handle> copies = f.other_hatches();
        ASSERT_EQ(copies.size(), 1u) << c.what;
        const Hatch& copy = f.hatch(copies[0]);
        if (c.copy_stays) {
            EXPECT_TRUE(copy.associative) << c.what;
            // The pasted hatch follows the very same lines as the original, so two hatches now
            // share their sources.
            EXPECT_EQ(copy.loops[0].sources, f.sides) << c.what;
        } else {
            EXPECT_TRUE(hassoc_untied(copy)) << c.what;
        }
        // The original is untouched.
        EXPECT_TRUE(f.hatch().associative) << c.what;
        EXPECT_TRUE(f.hatch_lines().empty()) << c.what;
    }
}

TEST(HatchAssocUpkeep, HatchesOfALayoutAreKeptToo) {
    // Lines, circle and hatch are all in the layout. The circle survives the erase, yet losing the
    // outer loop is enough to end the association of the whole hatch.
    HatchAssocSheet f(Space::paper("Layout1"));
    f.run("erase", {{"handles", f.all_sides()}});
    EXPECT_TRUE(hassoc_untied(f.hatch()));
    EXPECT_EQ(f.hatch_lines(), std::vector<std::string>{f.lost("was erased")});
}

TEST(HatchAssocUpkeep, AHatchMadeByHatchFollowsAndLetsGo) {
    // The same square and circle without a hatch; HATCH at a point between
    // them makes one, and the upkeep takes it from there.
    Sheet f;
    std::vector<Handle> sides;
    const std::vector<Vec2> sq = hassoc_rect({0, 0}, {10, 10});
    for (std::size_t i = 0; i < 4; ++i) sides.push_back(f.line(sq[i], sq[(i + 1) % 4]));
    const Handle circle = f.add(EntityKind{Circle{{5, 5, 0}, 2}});
    // The point (1,1) is about 5.7 from the circle's centre and so outside its radius of 2. The
    // area found is therefore the square with the circle as an island, which makes two loops.
    auto made = f.s.execute("hatch", {{"points", {{1, 1}}}});
    ASSERT_TRUE(made.ok()) << zendral_engine::edit_test::error_text(made);
    const Handle hatch = *Handle::parse_hex(made->get()["handle"].get<std::string>());
    // Looks the hatch up anew and returns a copy each time, so that every check sees the drawing
    // as the last command left it.
    const auto get = [&] { return *f.kind<Hatch>(hatch); };
    ASSERT_TRUE(get().associative);
    ASSERT_EQ(get().loops.size(), 2u);

    // Centre (6,7) with radius 2 gives the box (4,5)-(8,9); the outer loop must come out
    // unchanged, since its lines did not move.
    ASSERT_TRUE(f.s.execute("move", {{"handles", {circle.hex()}}, {"delta", {1, 2}}}).ok());
    EXPECT_TRUE(get().associative);
    ASSERT_EQ(get().loops.size(), 2u);
    EXPECT_TRUE(hassoc_box_is(get().loops[1].vertices, {4, 5}, {8, 9}));
    EXPECT_TRUE(hassoc_corners_are(get().loops[0].vertices, sq));

    // Bottom and top go, left and right stay. Two parallel lines remain as sources, so the reason
    // is that they enclose nothing, not that the boundary was erased.
    ASSERT_TRUE(f.s.execute("erase", {{"handles", {sides[0].hex(), sides[2].hex()}}}).ok());
    EXPECT_TRUE(hassoc_untied(get()));
    EXPECT_TRUE(
        f.said("Hatch " + hatch.hex() +
               ": its boundary no longer encloses an area; the hatch is no longer associative."));
    EXPECT_EQ(get().loops.size(), 2u);
}

// Undo gives back the very drawing from before the command, whatever the
// upkeep after the command did (moving the hatch alone ends its association;
// moving its boundary carries the hatch along) and whichever road the undo
// takes: a JSON call runs the upkeep hooks after every row, a typed command
// ends through the command line.
TEST(HatchAssocUpkeep, UndoGivesBackTheDrawingFromBeforeTheCommand) {
    file_test::Routed io;
    enum class Moved { hatch, boundary };
    enum class Road { json_undo, json_u, json_redo_then_undo, typed_undo, typed_u };
    for (const Moved moved : {Moved::hatch, Moved::boundary}) {
        for (const Road road : {Road::json_undo, Road::json_u, Road::json_redo_then_undo,
                                Road::typed_undo, Road::typed_u}) {
            const std::string where = std::string(moved == Moved::hatch ? "hatch" : "boundary") +
                                      " moved, undo road " + std::to_string(int(road));
            Sheet f;
            ASSERT_TRUE(f.s.execute("rectang", {{"p1", {0, 0}}, {"p2", {10, 6}}}).ok());
            Handle boundary;
            // Has to run before the hatch is made: the loop keeps the last handle it sees, and the
            // rectangle is the one entity in the sheet at this point.
            for (const EntityPtr& e : f.drawing().model) boundary = e->handle;
            auto made = f.s.execute("hatch", {{"handles", {boundary.hex()}},
                                              {"pattern", "ANSI31"},
                                              {"associative", true}});
            ASSERT_TRUE(made.ok()) << zendral_engine::edit_test::error_text(made);
            const Handle hatch = *Handle::parse_hex(made->get()["handle"].get<std::string>());
            ASSERT_TRUE(f.kind<Hatch>(hatch)->associative);

            // Keeps the drawing itself alive for comparison by pointer. An undo that rebuilt an
            // equal drawing would not satisfy the test.
            const DrawingPtr before = f.s.docs[f.s.current].drawing;
            // The saved bytes cover what the pointer cannot: a drawing changed in place would
            // still have the same address, but would no longer save to the same data.
            const auto saved = [&] {
                auto bytes = f.s.execute("document.bytes", json::object());
                EXPECT_TRUE(bytes.ok()) << zendral_engine::edit_test::error_text(bytes);
                return bytes.ok() ? bytes->get()["data"].get<std::string>() : std::string();
            };
            const std::string saved_before = saved();

            const Handle target = moved == Moved::hatch ? hatch : boundary;
            ASSERT_TRUE(f.s.execute("move", {{"handles", {target.hex()}}, {"delta", {3, 4}}}).ok());
            const DrawingPtr after = f.s.docs[f.s.current].drawing;
            // Makes sure that the move gave a new drawing; if it had not, the comparison with the
            // old one after the undo would hold for free.
            ASSERT_NE(after, before) << where;
            // The upkeep did its part: a hatch moved alone lets go, a moved
            // boundary carries its hatch.
            EXPECT_EQ(f.kind<Hatch>(hatch)->associative, moved == Moved::boundary) << where;

            switch (road) {
            case Road::json_undo:
                ASSERT_TRUE(f.s.execute("undo", json::object()).ok()) << where;
                break;
            case Road::json_u:
                ASSERT_TRUE(f.s.execute("u", json::object()).ok()) << where;
                break;
            case Road::json_redo_then_undo:
                ASSERT_TRUE(f.s.execute("undo", json::object()).ok()) << where;
                ASSERT_TRUE(f.s.execute("redo", json::object()).ok()) << where;
                // Redo gives back the state after the move and its upkeep.
                EXPECT_EQ(f.s.docs[f.s.current].drawing, after) << where;
                ASSERT_TRUE(f.s.execute("undo", json::object()).ok()) << where;
                break;
            case Road::typed_undo:
                // Typed entries return no result to check here. Whether they worked shows in the
                // pointer comparison after the switch.
                f.type({"undo", "1"});
                break;
            case Road::typed_u:
                f.type({"u"});
                break;
            }
            EXPECT_EQ(f.s.docs[f.s.current].drawing, before) << where;
            const Hatch& h = *f.kind<Hatch>(hatch);
            EXPECT_TRUE(h.associative) << where;
            ASSERT_EQ(h.loops.size(), 1u) << where;
            EXPECT_EQ(h.loops[0].sources, std::vector<Handle>{boundary}) << where;
            EXPECT_EQ(saved(), saved_before) << where;
        }
    }
}

// --- the pass on its own ---

TEST(HatchAssocUpdate, NothingChangedLeavesTheDrawingShared) {
    HatchAssocSheet f;
    // A copy of the pointer, since update may replace the drawing it is given. The session's own
    // drawing is not touched by this test.
    DrawingPtr now = f.ptr();
    const DrawingPtr before = now;
    EXPECT_TRUE(hassoc::update(now, *before).empty());
    EXPECT_EQ(now, before);

    // A boundary object whose payload changes without changing the loops it
    // gives: when the stored loops are what the objects give, the loops found
    // again equal them and nothing is written.
    auto& d = zendral_model::make_mut(now);
    // Raising the centre to z = 4 changes the circle's data but not its outline in the plane.
    ASSERT_TRUE(d.modify_entity(
        f.circle, [](zendral_model::Entity& e) { e.kind.get<Circle>()->center.z = 4.0; }));
    // The loops of the fixture are written by hand and may start at another vertex than the ones
    // found from the objects. Storing the found loops first removes that difference, so any write
    // by update would be a needless one.
    std::vector<HatchLoop> found = f.hatch().loops;
    for (HatchLoop& l : found) {
        auto again = hassoc::refill(*before, d, l);
        ASSERT_TRUE(again);
        l.vertices = *again;
    }
    ASSERT_TRUE(d.modify_entity(
        f.hatch_handle, [&](zendral_model::Entity& e) { e.kind.get<Hatch>()->loops = found; }));
    // A second owner of the drawing: if update wrote anything, now would no longer point to the
    // same drawing.
    const DrawingPtr stored = now;
    EXPECT_TRUE(hassoc::update(now, *before).empty());
    EXPECT_EQ(now, stored);
    EXPECT_TRUE((*now->entity(f.hatch_handle))->kind.get<Hatch>()->associative);
}

TEST(HatchAssocUpdate, NewHatchesAreCheckedAgainstTheirObjects) {
    struct Case {
        const char* what;
        double off; // how far the stored square sits from the lines, as a share of its size
        bool stays;
    };
    // The shift is 10 times the share: 0, 0.00001 and 1 unit. The middle case stands for outlines
    // that differ from their objects by rounding only.
    for (const Case c : {Case{"exact", 0.0, true}, Case{"a hair off", 1e-6, true},
                         Case{"a tenth off", 0.1, false}}) {
        Sheet f;
        std::vector<Handle> sides;
        const std::vector<Vec2> sq = hassoc_rect({0, 0}, {10, 10});
        for (std::size_t i = 0; i < 4; ++i) sides.push_back(f.line(sq[i], sq[(i + 1) % 4]));
        // Taken after the lines but before the hatch, which is what makes the hatch count as new.
        const DrawingPtr before = f.s.docs[f.s.current].drawing;
        Hatch h;
        h.associative = true;
        const double d = 10.0 * c.off;
        h.loops = {HatchLoop{hassoc_poly(hassoc_rect({d, d}, {10 + d, 10 + d})), true, sides}};
        const Handle added = f.add(EntityKind{zendral_model::Boxed<Hatch>(h)});
        DrawingPtr now = f.s.docs[f.s.current].drawing;
        // No message even when the hatch lets go. Messages are for hatches that lose their
        // boundary, not for new ones that never fitted it.
        EXPECT_TRUE(hassoc::update(now, *before).empty()) << c.what;
        const Hatch* after = (*now->entity(added))->kind.get<Hatch>();
        EXPECT_EQ(after->associative, c.stays) << c.what;
        // The check leaves the outline as it was stored: the hatch that is a hair off keeps its
        // association and is not moved onto the lines.
        EXPECT_EQ(after->loops[0].vertices, h.loops[0].vertices) << c.what;
    }
}

TEST(HatchAssocUpdate, OnlyTheFirstThousandNewHatchesAreVerified) {
    Sheet f;
    const Handle circle = f.add(EntityKind{Circle{{0, 0, 0}, 1}});
    const DrawingPtr before = f.s.docs[f.s.current].drawing;
    Hatch h;
    h.associative = true;
    h.loops = {HatchLoop{hassoc_circle_loop({0, 0}, 1), true, {circle}}};
    std::vector<Handle> added;
    // All the hatches are identical and fit the circle exactly, so a difference between them can
    // only come from their place in the order.
    for (int i = 0; i < 1001; ++i)
        added.push_back(f.add(EntityKind{zendral_model::Boxed<Hatch>(h)}));
    DrawingPtr now = f.s.docs[f.s.current].drawing;
    EXPECT_TRUE(hassoc::update(now, *before).empty());
    const auto assoc_of = [&](Handle x) {
        return (*now->entity(x))->kind.get<Hatch>()->associative;
    };
    // Indices 0 to 999 are the thousand that are verified. Index 1000 is one too many and lets go
    // although it fits: a new hatch that is not verified does not keep its association.
    EXPECT_TRUE(assoc_of(added.front()));
    EXPECT_TRUE(assoc_of(added[999]));
    EXPECT_FALSE(assoc_of(added[1000]));
}

TEST(HatchAssocUpdate, EditedLoopsMustAllBeFormerLoops) {
    // Small triangles, every one on the same untouched circle, so that the
    // loops themselves are all that changes.
    Handle circle;
    // Reads the circle's handle through a reference, so it must be called only after the current
    // sheet has added its circle. Triangles at x = 0, 2, 4 are one unit wide and never coincide,
    // so each loop can be matched to just one former loop.
    const auto tiny = [&](double x) {
        return HatchLoop{hassoc_poly({{x, 0}, {x + 1, 0}, {x, 1}}), false, {circle}};
    };
    struct Case {
        const char* what;
        std::size_t former;           // loops 0 .. former-1
        std::vector<std::size_t> now; // which former loops are left, in this order
        bool extra;                   // plus a loop that was never there
        bool stays;
    };
    // With an equal count the loops are expected in their old places, so a mere swap ends the
    // association. With fewer loops each one left may match any former loop, but a single one
    // without a match is enough to let go.
    const std::vector<Case> cases = {
        {"unchanged", 3, {0, 1, 2}, false, true},
        {"same count, reordered", 3, {1, 0, 2}, false, false},
        {"one removed, the rest in any order", 3, {2, 0}, false, true},
        {"one removed and a new one", 3, {2}, true, false},
        {"too many to match in any order", 2001, {}, false, false},
    };
    for (const Case& c : cases) {
        Sheet f;
        circle = f.add(EntityKind{Circle{{50, 50, 0}, 1}});
        Hatch h;
        h.associative = true;
        for (std::size_t i = 0; i < c.former; ++i)
            h.loops.push_back(tiny(static_cast<double>(i) * 2));
        const Handle hatch = f.add(EntityKind{zendral_model::Boxed<Hatch>(h)});
        const DrawingPtr before = f.s.docs[f.s.current].drawing;
        std::vector<HatchLoop> left;
        if (c.former == 2001) {
            // Every loop left is a former one, yet 2000 times 2001 is over four million
            // comparisons; beyond such a size the hatch lets go instead of being matched.
            left.assign(h.loops.begin(), h.loops.end() - 1); // 2000 × 2001 pairs
        } else {
            for (const std::size_t i : c.now) left.push_back(h.loops[i]);
        }
        // The former triangles in this case start at x = 0, 2 and 4, so the one at 100 equals none
        // of them.
        if (c.extra) left.push_back(tiny(100));
        // The edit comes after before was taken and touches only the hatch. The circle stays as it
        // is, so no loop has a reason to be computed again.
        ASSERT_TRUE(f.setup().modify_entity(
            hatch, [&](zendral_model::Entity& e) { e.kind.get<Hatch>()->loops = left; }));
        DrawingPtr now = f.s.docs[f.s.current].drawing;
        EXPECT_TRUE(hassoc::update(now, *before).empty()) << c.what;
        const Hatch* after = (*now->entity(hatch))->kind.get<Hatch>();
        EXPECT_EQ(after->associative, c.stays) << c.what;
        if (!c.stays) {
            EXPECT_TRUE(hassoc_untied(*after)) << c.what;
        }
        // Letting go must not bring back removed loops or drop further ones.
        EXPECT_EQ(after->loops.size(), left.size()) << c.what;
    }
}

TEST(HatchAssocUpdate, AHatchWithOnlyIslandLoopsIsNotEmptiedWhenItsObjectsGo) {
    // Files may mark no loop as outer; erasing the one object such a hatch
    // follows must not leave a hatch with nothing to fill.
    Sheet f;
    const Handle circle = f.add(EntityKind{Circle{{0, 0, 0}, 1}});
    Hatch h;
    h.associative = true;
    // Marked as an island although it is the hatch's only loop. Normally an island whose object is
    // erased is dropped; here that would leave no loops at all, so the association ends instead
    // and the loop is kept.
    h.loops = {HatchLoop{hassoc_circle_loop({0, 0}, 1), false, {circle}}};
    const Handle hatch = f.add(EntityKind{zendral_model::Boxed<Hatch>(h)});
    const DrawingPtr before = f.s.docs[f.s.current].drawing;
    (void)f.setup().remove_entity(circle);
    DrawingPtr now = f.s.docs[f.s.current].drawing;
    EXPECT_EQ(
        hassoc::update(now, *before),
        std::vector<std::string>{"Hatch " + hatch.hex() +
                                 ": its boundary was erased; the hatch is no longer associative."});
    const Hatch* after = (*now->entity(hatch))->kind.get<Hatch>();
    EXPECT_TRUE(hassoc_untied(*after));
    EXPECT_EQ(after->loops.size(), 1u);
}

TEST(HatchAssocUpdate, ErasingTheHatchWithItsObjectsSaysNothing) {
    HatchAssocSheet f;
    const DrawingPtr before = f.ptr();
    auto& d = f.setup();
    // The circle stays. The hatch itself is removed below, so there is nothing left to let go and
    // no handle that a message could usefully name.
    for (const Handle h : f.sides) (void)d.remove_entity(h);
    (void)d.remove_entity(f.hatch_handle);
    DrawingPtr now = f.ptr();
    // A second owner, as proof that update does not write to the drawing when the hatch is gone.
    const DrawingPtr kept = now;
    EXPECT_TRUE(hassoc::update(now, *before).empty());
    EXPECT_EQ(now, kept);
}

// --- one loop found again ---

TEST(HatchAssocRefill, FindsLoopsFromTheirObjects) {
    HatchAssocSheet f;
    const Hatch h = f.hatch();
    const Drawing& d = f.drawing();
    // Each loop from its own objects.
    auto outer = hassoc::refill(d, d, h.loops[0]);
    ASSERT_TRUE(outer);
    EXPECT_TRUE(hassoc_corners_are(*outer, hassoc_rect({0, 0}, {10, 10})));
    auto island = hassoc::refill(d, d, h.loops[1]);
    ASSERT_TRUE(island);
    EXPECT_TRUE(hassoc_box_is(*island, {3, 3}, {7, 7}));

    // Missing handles and hatches among the sources take no part.
    HatchLoop mixed = h.loops[0];
    // The hatch goes in front and the unknown handle at the back, so that skipping is tried at
    // both ends of the list. The result must equal the earlier one vertex by vertex, not just in
    // shape.
    mixed.sources.insert(mixed.sources.begin(), f.hatch_handle);
    mixed.sources.push_back(Handle{0xFFFFFF});
    auto again = hassoc::refill(d, d, mixed);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *outer);

    // Only a hatch, or only handles that are gone: nothing bounds the loop.
    for (const std::vector<Handle>& none :
         {std::vector<Handle>{f.hatch_handle}, std::vector<Handle>{Handle{0xFFFFFF}},
          std::vector<Handle>{}}) {
        HatchLoop lost = h.loops[0];
        lost.sources = none;
        auto r = hassoc::refill(d, d, lost);
        ASSERT_FALSE(r);
        // The error is the same whether the sources are gone, are hatches or were never there. A
        // hatch counts as no boundary even though it still exists in the drawing.
        EXPECT_EQ(r.error(), hassoc::RefillError::Erased);
    }
}

TEST(HatchAssocRefill, AnOuterLoopFollowsItsInsideIntoTheRightFace) {
    // Two squares side by side share the line x = 10; the outer loop on the
    // right square stays on the right square when everything is scaled.
    Sheet f;
    std::vector<Handle> src;
    // Four lines form the outline (0,0)-(20,10), and the fifth splits it at x = 10. All five are
    // sources, so the objects alone do not say which half the loop belongs to.
    src.push_back(f.line({0, 0}, {20, 0}));
    src.push_back(f.line({20, 0}, {20, 10}));
    src.push_back(f.line({20, 10}, {0, 10}));
    src.push_back(f.line({0, 10}, {0, 0}));
    src.push_back(f.line({10, 0}, {10, 10}));
    // A full copy of the drawing, because the scaling below changes the sheet's current one and
    // refill needs both states.
    const Drawing old = f.drawing();
    const HatchLoop right{hassoc_poly(hassoc_rect({10, 0}, {20, 10})), true, src};
    auto same = hassoc::refill(old, old, right);
    ASSERT_TRUE(same);
    EXPECT_TRUE(hassoc_corners_are(*same, hassoc_rect({10, 0}, {20, 10})));

    ASSERT_TRUE(
        f.s.execute(
               "scale",
               {{"handles", {src[0].hex(), src[1].hex(), src[2].hex(), src[3].hex(), src[4].hex()}},
                {"base", {0, 0}},
                {"factor", 2}})
            .ok());
    // The loop is still in the old coordinates. Its inside, say (15,5), would fall into the left
    // square (0,0)-(20,20) after scaling, so it has to be carried along by comparing the old
    // objects with the new: (15,5) becomes (30,10), which is in the right square.
    auto scaled = hassoc::refill(old, f.drawing(), right);
    ASSERT_TRUE(scaled);
    EXPECT_TRUE(hassoc_corners_are(*scaled, hassoc_rect({20, 0}, {40, 20})));

    // An island loop is the outline of all its objects, through the points
    // where the middle line meets it.
    HatchLoop island = right;
    // The same sources and vertices with only the flag changed, so the different result comes from
    // how island loops are found.
    island.outer = false;
    auto whole = hassoc::refill(old, old, island);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(
        hassoc_corners_are(*whole, {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {0, 10}}));
}

TEST(HatchAssocRefill, ObjectsThatEncloseNothingGiveNoArea) {
    Sheet f;
    const Handle a = f.line({0, 0}, {10, 0});
    const Handle b = f.line({10, 0}, {10, 10});
    // A point has no extent, so it can bound nothing even though it is a source that exists.
    const Handle dot = f.add(EntityKind{zendral_model::Point{{3, 3, 0}}});
    // Both kinds of loop are tried because they are found in different ways: an outer loop as the
    // face around its inside, an island as the outline of all its objects.
    for (const bool outer : {true, false}) {
        for (const std::vector<Handle>& src :
             {std::vector<Handle>{a, b}, std::vector<Handle>{dot}}) {
            const HatchLoop loop{hassoc_poly(hassoc_rect({0, 0}, {10, 10})), outer, src};
            auto r = hassoc::refill(f.drawing(), f.drawing(), loop);
            ASSERT_FALSE(r) << outer;
            // The objects are all present, which sets this apart from the Erased error; it
            // corresponds to the reason "no longer encloses an area" in the messages.
            EXPECT_EQ(r.error(), hassoc::RefillError::NoArea) << outer;
        }
    }
}

} // namespace
