// STRETCH: which points of each kind a crossing area moves, the JSON command
// with its windows, polygons, fences, locked layers and argument errors, and
// the typed command: windows in both directions, picks, selection modes,
// Remove, the displacement prompts, the preview, the canvas's dragged window
// and a run that fails half way.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "cmd/modify/stretch.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::cmd::modify::stretch_entity;
using zendral_engine::cmd::modify::StretchArea;
using zendral_engine::draw_fixture::line;
using zendral_engine::draw_fixture::script_of;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Arc;
using zendral_model::Circle;
using zendral_model::Common;
using zendral_model::Dimension;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::Line;
using zendral_model::LwPolyline;
using zendral_model::Solid;
using zendral_model::Space;
using zendral_model::Text;
using zendral_model::Trace;
using Areas = std::vector<StretchArea>;

// Each vertex is written as its point, then the bulge, then the two widths, so {{10, 0}, 0.5, 0.2,
// 0.3} carries a bulge of 0.5 and widths 0.2 and 0.3. The list is taken by value so that it can be
// moved into the entity.
EntityKind polyline(std::vector<PolyVertex> vertices, bool closed) {
    LwPolyline pl;
    pl.vertices = std::move(vertices);
    pl.closed = closed;
    return EntityKind{std::move(pl)};
}

// The rectangle (0,0)-(10,0)-(10,5)-(0,5), its right edge an arc piece.
EntityKind rectangle() {
    // A bulge belongs to the segment that starts at its vertex, so the 0.5 on (10,0) bends the
    // edge up to (10,5). Both ends of that edge lie at x 10, which lets a window over the right
    // side move the arc piece as a unit.
    return polyline(
        {{{0, 0}, 0, 0, 0}, {{10, 0}, 0.5, 0.2, 0.3}, {{10, 5}, 0, 0, 0}, {{0, 5}, 0, 0, 0}}, true);
}

// The corners keep the order given, and the cases list them in a zigzag: 0 and 2 on the left, 1
// and 3 on the right. A stretch of the right side therefore has to move corners 1 and 3, not two
// neighbours in the array.
EntityKind solid(std::array<Vec2, 4> c) {
    Solid s;
    for (std::size_t i = 0; i < 4; ++i) s.corners[i] = {c[i].x, c[i].y, 0};
    return EntityKind{s};
}

// The four arguments are the points a case may place in or out of an area. p15 and p16 are fixed
// at (9,0) and (9.5,0), inside kRight, so a stretch that wrongly moved them would show up in the
// comparison.
EntityKind dimension(Vec2 p13, Vec2 p14, Vec2 defpt, Vec2 text) {
    Dimension d;
    d.p13 = {p13.x, p13.y, 0};
    d.p14 = {p14.x, p14.y, 0};
    d.defpt = {defpt.x, defpt.y, 0};
    d.textMid = {text.x, text.y, 0};
    d.p15 = {9, 0, 0};
    d.p16 = {9.5, 0, 0};
    // A block name is set so that the cases can see it being dropped; without one, the reset
    // expected below would compare equal even if the stretch left the field alone.
    d.block = "*D1";
    return EntityKind{std::move(d)};
}

EntityKind text_at(Vec2 p) {
    Text t;
    t.insert = {p.x, p.y, 0};
    t.height = 2.5;
    t.value = "WALL";
    return EntityKind{std::move(t)};
}

EntityKind insert_at(Vec2 p) {
    Insert i;
    i.block = "DOOR";
    i.insert = {p.x, p.y, 0};
    return EntityKind{std::move(i)};
}

// The y range -1..6 clears the rectangle's right edge (0 to 5) on both sides, so its two right
// vertices lie well inside and its left ones, at x 0, well outside.
const StretchArea kRight = StretchArea::window({8, -1}, {12, 6}); // x 8..12

// Every case runs with the same displacement (2,0), so a point that moves has its x raised by 2,
// as 10 becomes 12, and its y untouched. The whole entity is compared, so a field that should have
// stayed put is checked as well.
TEST(StretchEntity, EachKindMovesWhatLiesInTheAreas) {
    struct Case {
        const char* what;
        EntityKind before;
        Areas areas;
        EntityKind after;
    };
    Trace trace_before;
    trace_before.corners = {{{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}}};
    Trace trace_after = trace_before;
    trace_after.corners[1].x = 12;
    trace_after.corners[3].x = 12;
    // Of the four points only p13, at x 10, lies in kRight; the others have x 0, 0 and 5. p13
    // therefore goes to 12 and the rest keep their values.
    Dimension dim_after = *dimension({12, 0}, {0, 0}, {0, 3}, {5, 4}).get<Dimension>();
    dim_after.block.reset();
    Dimension dim_kept = *dimension({0, 0}, {1, 0}, {0, 3}, {5, 4}).get<Dimension>();
    // Here p13 and p14 are at x 0 and 1, so no point moves, yet the expected result still has no
    // block: the reset doesn't depend on a point having moved.
    dim_kept.block.reset();
    // The two ends have different heights, 2 and 3, so the case notices if the flat displacement
    // flattens z or copies it from one end to the other.
    EntityKind line_z{Line{{0, 0, 2}, {10, 0, 3}}};
    const std::vector<Case> cases = {
        {"a line's end in the window", line(0, 0, 10, 0), {kRight}, line(0, 0, 12, 0)},
        {"both ends in: the line moves whole", line(9, 0, 10, 3), {kRight}, line(11, 0, 12, 3)},
        {"no end in: nothing moves", line(0, 0, 5, 0), {kRight}, line(0, 0, 5, 0)},
        {"z stays", line_z, {kRight}, EntityKind{Line{{0, 0, 2}, {12, 0, 3}}}},
        {"a corner exactly on the border counts", line(0, 0, 8, -1), {kRight}, line(0, 0, 10, -1)},
        {"no areas: nothing moves", line(9, 0, 10, 0), {}, line(9, 0, 10, 0)},
        {"a second area that holds the point",
         line(0, 0, 10, 0),
         {StretchArea::window({50, 50}, {60, 60}), kRight},
         line(0, 0, 12, 0)},
        {"polyline: the right vertices move, bulges and widths stay",
         rectangle(),
         {kRight},
         polyline(
             {{{0, 0}, 0, 0, 0}, {{12, 0}, 0.5, 0.2, 0.3}, {{12, 5}, 0, 0, 0}, {{0, 5}, 0, 0, 0}},
             true)},
        {"2D solid: the corners inside",
         solid({{{0, 0}, {10, 0}, {0, 1}, {10, 1}}}),
         {kRight},
         solid({{{0, 0}, {12, 0}, {0, 1}, {12, 1}}})},
        {"trace: the corners inside", EntityKind{trace_before}, {kRight}, EntityKind{trace_after}},
        {"arc: the centre in, the arc moves whole",
         EntityKind{Arc{{10, 0, 0}, 5, 2.0, 4.0}},
         {kRight},
         EntityKind{Arc{{12, 0, 0}, 5, 2.0, 4.0}}},
        // Both ends (9, ±1) inside, the centre (0, 0) not.
        {"arc: the ends in but not the centre",
         EntityKind{Arc{
             {0, 0, 0}, std::hypot(9, 1), std::atan2(-1, 9) + 6.283185307179586, std::atan2(1, 9)}},
         {kRight},
         EntityKind{Arc{{0, 0, 0},
                        std::hypot(9, 1),
                        std::atan2(-1, 9) + 6.283185307179586,
                        std::atan2(1, 9)}}},
        {"circle: the centre is the first grip",
         EntityKind{Circle{{10, 2, 0}, 1}},
         {kRight},
         EntityKind{Circle{{12, 2, 0}, 1}}},
        // The point at 0 degrees (8, 2) is in, the centre is not.
        {"circle: only a quadrant in",
         EntityKind{Circle{{6, 2, 0}, 2}},
         {kRight},
         EntityKind{Circle{{6, 2, 0}, 2}}},
        {"text: its insertion point in", text_at({9, 1}), {kRight}, text_at({11, 1})},
        {"text: covered but for its insertion point", text_at({7, 1}), {kRight}, text_at({7, 1})},
        {"block reference: its insertion point in",
         insert_at({10, 5}),
         {kRight},
         insert_at({12, 5})},
        {"dimension: only p13 moves; p15 and p16 never",
         dimension({10, 0}, {0, 0}, {0, 3}, {5, 4}),
         {kRight},
         EntityKind{dim_after}},
        {"dimension: nothing in, the block goes all the same",
         dimension({0, 0}, {1, 0}, {0, 3}, {5, 4}),
         {kRight},
         EntityKind{dim_kept}},
        {"polygon holding the end",
         line(0, 0, 10, 0),
         {StretchArea::polygon({{9, -1}, {11, -1}, {10, 1}})},
         line(0, 0, 12, 0)},
        {"a polygon of two points holds nothing",
         line(0, 0, 10, 0),
         {StretchArea::polygon({{9, -1}, {11, 1}})},
         line(0, 0, 10, 0)},
    };
    for (const Case& c : cases) {
        // The stretch works on the entity in place, and the cases are const, so each one is tried
        // on a copy.
        EntityKind kind = c.before;
        stretch_entity(kind, c.areas, {2, 0});
        EXPECT_EQ(kind, c.after) << c.what;
    }
}

TEST(StretchEntity, AreasHoldTheirBordersAndCountCrossingsEvenOdd) {
    const StretchArea window = StretchArea::window({4, 3}, {0, 0}); // corners in any order
    // Comparisons with NaN are false, so a test that merely rejects x < min or x > max would let
    // NaN in. The NaN cases, one for each coordinate, pin down that such a point counts as
    // outside.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A five-pointed star drawn in one stroke: its centre is crossed twice,
    // so the even-odd rule leaves it outside while its points are inside.
    const StretchArea star =
        StretchArea::polygon({{0, 10}, {6, -8}, {-9.5, 3}, {9.5, 3}, {-6, -8}});
    struct Case {
        const StretchArea* area;
        Vec2 p;
        bool inside;
    };
    // Going right from (0,0), the star's outline is crossed at about x 3.3 and x 5.3: two
    // crossings, so outside. From (0,7) it is crossed once, at x 1, so inside. The window point at
    // x 4.0001 shows that the border has no tolerance as wide as 0.0001.
    const Case cases[] = {
        {&window, {0, 0}, true},       {&window, {4, 3}, true},    {&window, {2, 1.5}, true},
        {&window, {4.0001, 1}, false}, {&window, {nan, 1}, false}, {&window, {1, nan}, false},
        {&star, {0, 0}, false},        {&star, {0, 7}, true},      {&star, {20, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.area->contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
}

// --- JSON ---

struct JsonRun {
    zendral_engine::testing::Harness h;
    // This reference points into h, so h has to stay declared above it: members are initialised in
    // the order of their declaration.
    Session& s = h.session();

    // Entities are put straight into the drawing rather than drawn by a command, so the set-up
    // leaves no undo step and the tests can count the ones that the stretch makes.
    Handle add(EntityKind kind, const std::string& layer = "0", Space space = Space::model()) {
        Common c;
        c.layer = layer;
        auto added = make_mut(s.docs[s.current].drawing).add(space, c, std::move(kind));
        EXPECT_TRUE(added);
        return *added;
    }
    void lock(const std::string& layer) {
        auto& d = make_mut(s.docs[s.current].drawing);
        // The layer is made sure of first because the pointer from layer_mut is used unchecked on
        // the next line.
        d.ensure_layer(layer);
        d.layer_mut(layer)->locked = true;
    }
    // The lookup is dereferenced without a check, so the handle must still be in the drawing. It
    // returns a copy, which stays valid after later edits.
    EntityKind kind(Handle h) const { return (*s.docs[s.current].drawing->entity(h))->kind; }
    std::string fails(const json& args) {
        auto r = s.execute("stretch", args);
        // Success is turned into a text too, so a call that should have been refused fails its
        // comparison with a readable message.
        return r.ok() ? "no error" : r.error().text();
    }
};

TEST(StretchJson, WindowsPolygonsAndFencesStretchWhatTheyReach) {
    struct Case {
        const char* what;
        json args;
        std::size_t stretched;
        EntityKind first;  // the line (0,0)-(10,0) afterwards
        EntityKind second; // the line (0,2)-(10,4) afterwards
    };
    // The second line slopes from y 2 to y 4, which lets a case choose how many lines it reaches:
    // a window at the right with its top at y 5 takes both ends at x 10, while a top at y 1 takes
    // just the first line's. The fence at x 5 meets the lines at (5,0) and (5,3), away from their
    // ends, and still moves both whole.
    const std::vector<Case> cases = {
        {"a window over the right ends",
         {{"window", {{8, -1}, {12, 5}}}, {"delta", {5, 0}}},
         2,
         line(0, 0, 15, 0),
         line(0, 2, 15, 4)},
        {"corners in any order, a third one ignored",
         {{"window", {{12, 1}, {8, -1}, {-100, -100}}}, {"delta", {5, 0}}},
         1,
         line(0, 0, 15, 0),
         line(0, 2, 10, 4)},
        {"a window holding a whole line",
         {{"window", {{-1, -1}, {11, 1}}}, {"delta", {0, 1}}},
         1,
         line(0, 1, 10, 1),
         line(0, 2, 10, 4)},
        {"from and to when delta is missing",
         {{"window", {{8, -1}, {12, 1}}}, {"from", {1, 1}}, {"to", {4, 5}}},
         1,
         line(0, 0, 13, 4),
         line(0, 2, 10, 4)},
        {"a polygon around the left ends",
         {{"polygon", {{-1, -1}, {1, -1}, {1, 3}, {-1, 3}}}, {"delta", {-2, 0}}},
         2,
         line(-2, 0, 10, 0),
         line(-2, 2, 10, 4)},
        {"a fence moves what it crosses whole",
         {{"fence", {{5, -1}, {5, 5}}}, {"delta", {1, 1}}},
         2,
         line(1, 1, 11, 1),
         line(1, 3, 11, 5)},
        // A fence or polygon that is no list of points counts as absent.
        {"a fence that is no list of points",
         {{"fence", "5,5"}, {"window", {{8, -1}, {12, 1}}}, {"delta", {5, 0}}},
         1,
         line(0, 0, 15, 0),
         line(0, 2, 10, 4)},
        {"a window that reaches nothing",
         {{"window", {{50, 50}, {60, 60}}}, {"delta", {5, 0}}},
         0,
         line(0, 0, 10, 0),
         line(0, 2, 10, 4)},
    };
    for (const Case& c : cases) {
        // A fresh session for each case keeps one stretch from shifting the lines or adding to the
        // undo count of the next.
        JsonRun f;
        const Handle a = f.add(line(0, 0, 10, 0));
        const Handle b = f.add(line(0, 2, 10, 4));
        auto r = f.s.execute("stretch", c.args);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
        // The whole result is compared, so an extra key beside the count would fail too.
        EXPECT_EQ(r->get(), (json{{"stretched", c.stretched}})) << c.what;
        EXPECT_EQ(f.kind(a), c.first) << c.what;
        EXPECT_EQ(f.kind(b), c.second) << c.what;
        // One command makes one undo step however many objects it moves, and a stretch that
        // reaches nothing leaves none.
        EXPECT_EQ(f.s.docs[f.s.current].undo.size(), c.stretched > 0 ? 1u : 0u) << c.what;
    }
}

TEST(StretchJson, LockedLayersAndOtherSpacesStayOut) {
    JsonRun f;
    const Handle open = f.add(line(0, 0, 10, 0));
    const Handle locked = f.add(line(0, 1, 10, 1), "Walls");
    // This line stands at y 10 to 20, above the window used first, so it takes part only in the
    // fence run further down.
    const Handle fenced = f.add(line(5, 10, 5, 20), "Walls");
    f.lock("Walls");
    ASSERT_FALSE(f.s.docs[f.s.current].drawing->layouts.empty());
    const std::string layout = f.s.docs[f.s.current].drawing->layouts.front().name;
    // The paper line has the same coordinates as the open one, so nothing but its space can keep
    // it out of the window.
    const Handle paper = f.add(line(0, 0, 10, 0), "0", Space::paper(layout));

    auto r = f.s.execute("stretch", {{"window", {{8, -1}, {12, 2}}}, {"delta", {5, 0}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get(), (json{{"stretched", 1}}));
    EXPECT_EQ(f.kind(open), line(0, 0, 15, 0));
    EXPECT_EQ(f.kind(locked), line(0, 1, 10, 1));
    EXPECT_EQ(f.kind(paper), line(0, 0, 10, 0));

    // The fence crosses the line at (5,15), so the count of 0 comes from the locked layer and not
    // from a miss. Such a run still succeeds; it isn't an error.
    r = f.s.execute("stretch", {{"fence", {{0, 15}, {10, 15}}}, {"delta", {5, 0}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get(), (json{{"stretched", 0}}));
    EXPECT_EQ(f.kind(fenced), line(5, 10, 5, 20));
}

TEST(StretchJson, BadArgumentsAreRefusedWithNothingChanged) {
    const std::string p = "invalid parameters for `stretch`: ";
    // One point more than the limit of 10000 named in the message, and all of them finite, so the
    // count alone has to cause the refusal.
    std::vector<std::vector<double>> too_many(10001, std::vector<double>{1.0, 2.0});
    // The rows also fix the order of the checks: with no arguments at all the complaint is about
    // `from`, so the displacement is read before the areas. The last row shows that an empty list
    // is still a list: it is refused even with a good window beside it, where a fence given as
    // text would be passed over.
    const std::pair<json, std::string> cases[] = {
        {json::object(), p + "`from` ([x, y]) is required"},
        {{{"from", {0, 0}}, {"window", {{0, 0}, {1, 1}}}}, p + "`to` ([x, y]) is required"},
        {{{"delta", {1, 0}}}, p + "`window` [[x,y],[x,y]], `polygon` or `fence` is required"},
        {{{"delta", {1, 0}}, {"window", "8,1"}},
         p + "`window` [[x,y],[x,y]], `polygon` or `fence` is required"},
        {{{"delta", {1, 0}}, {"window", {{8, -1}}}}, p + "window needs 2 corners"},
        {{{"delta", {1, 0}}, {"fence", {{0, 0}}}}, p + "`fence` needs 2 to 10000 finite points"},
        {{{"delta", {1, 0}}, {"fence", too_many}}, p + "`fence` needs 2 to 10000 finite points"},
        {{{"delta", {1, 0}}, {"polygon", {{0, 0}, {1, 1}}}},
         p + "`polygon` needs 3 to 10000 finite points"},
        {{{"delta", {1, 0}}, {"fence", json::array()}, {"window", {{8, -1}, {12, 1}}}},
         p + "`fence` needs 2 to 10000 finite points"},
    };
    for (const auto& [args, message] : cases) {
        JsonRun f;
        const Handle a = f.add(line(0, 0, 10, 0));
        // The dump is cut to 80 characters because the row with 10001 points would otherwise fill
        // the failure message.
        EXPECT_EQ(f.fails(args), message) << args.dump().substr(0, 80);
        EXPECT_EQ(f.kind(a), line(0, 0, 10, 0));
        EXPECT_TRUE(f.s.docs[f.s.current].undo.empty());
    }

    Session none = Session::empty();
    // Called directly, the command has to notice by itself that there is no document. Through
    // execute, further down, the same arguments give a different text, so both ways in are
    // checked.
    auto r = zendral_engine::cmd::modify::run_stretch(
        none, {{"window", {{8, -1}, {12, 1}}}, {"delta", {1, 0}}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
    r = none.execute("stretch", {{"window", {{8, -1}, {12, 1}}}, {"delta", {1, 0}}});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().text().find("no drawing open"), std::string::npos) << r.error().text();
}

// --- TypedStretch ---

// A drawing holding the rectangle polyline (0,0)-(10,5) and the short line
// (9,2)-(9.5,3) inside its right edge; nothing lies near (12,6) or (8,-1).
struct TypedStretch : zendral_engine::draw_fixture::Script {
    Session& s = h.session();
    Handle rect;
    Handle inner;

    TypedStretch() {
        s.settings.pickfirst = false;
        // The order of these two calls matters to the tests: the selection is compared as
        // rectangle then line, and the "l" case expects the line, which was added last.
        rect = add(rectangle());
        inner = add(line(9, 2, 9.5, 3));
        collect();
        // Messages gathered during set-up are dropped, so the echo checks don't match text from
        // before the command.
        echoes.clear();
    }
    Handle add(EntityKind kind, const std::string& layer = "0") {
        Common c;
        c.layer = layer;
        auto added = make_mut(s.docs[s.current].drawing).add(Space::model(), c, std::move(kind));
        EXPECT_TRUE(added);
        return *added;
    }
    EntityKind kind(Handle hd) const { return (*s.docs[s.current].drawing->entity(hd))->kind; }
};

// Only the x of the two right vertices depends on dx; the left edge, the bulge and the widths
// stay. With dx -2 the right edge lands at x 8.
EntityKind rectangle_moved(double dx) {
    return polyline({{{0, 0}, 0, 0, 0},
                     {{10 + dx, 0}, 0.5, 0.2, 0.3},
                     {{10 + dx, 5}, 0, 0, 0},
                     {{0, 5}, 0, 0, 0}},
                    true);
}

TEST(StretchTyped, EachRoadLeavesTheObjectsWhereTheyShouldBe) {
    struct Case {
        std::vector<std::string> lines;
        EntityKind rect;
        EntityKind inner;
        // False marks the runs that end without an edit; they must leave the undo list empty, and
        // the undo check is skipped for them.
        bool changed = true;
    };
    const EntityKind rect = rectangle();
    const EntityKind inner = line(9, 2, 9.5, 3);
    // The usual window has corners (12,6) and (8,-1). It holds the vertices (10,0) and (10,5) but
    // not those at x 0, so 5,0 takes the right edge to x 15. Both ends of the inner line are in
    // it, so that line moves whole, from x 9 and 9.5 to 14 and 14.5.
    const std::vector<Case> cases = {
        // Right to left: a crossing window takes both; the rectangle stretches.
        {{"stretch", "12,6", "8,-1", "<enter>", "0,0", "5,0"},
         rectangle_moved(5),
         line(14, 2, 14.5, 3)},
        // Left to right takes only what lies inside. The first corner keeps
        // clear of the rectangle, or it would pick the rectangle instead.
        {{"stretch", "8,-4", "12,6", "<enter>", "0,0", "5,0"}, rect, line(14, 2, 14.5, 3)},
        // A picked object moves whole.
        {{"s", "5,0", "<enter>", "0,0", "3,4"},
         polyline(
             {{{3, 4}, 0, 0, 0}, {{13, 4}, 0.5, 0.2, 0.3}, {{13, 9}, 0, 0, 0}, {{3, 9}, 0, 0, 0}},
             true),
         inner},
        // Enter at the second point: the base point is the displacement.
        {{"stretch", "12,6", "8,-1", "<enter>", "2,3", "<enter>"},
         polyline(
             {{{0, 0}, 0, 0, 0}, {{12, 3}, 0.5, 0.2, 0.3}, {{12, 8}, 0, 0, 0}, {{0, 5}, 0, 0, 0}},
             true),
         line(11, 5, 11.5, 6)},
        // Displacement, typed or taken by its keyword.
        {{"stretch", "12,6", "8,-1", "<enter>", "<enter>", "5,0"},
         rectangle_moved(5),
         line(14, 2, 14.5, 3)},
        {{"stretch", "12,6", "8,-1", "<enter>", "d", "-2,0"},
         rectangle_moved(-2),
         line(7, 2, 7.5, 3)},
        // Enter at "Specify displacement" ends without a change.
        {{"stretch", "12,6", "8,-1", "<enter>", "<enter>", "<enter>"}, rect, inner, false},
        // Nothing selected: Enter ends at once.
        {{"stretch", "<enter>"}, rect, inner, false},
        // Enter while a window waits for its second corner drops the corner.
        {{"stretch", "12,6", "<enter>", "<enter>"}, rect, inner, false},
        // Remove: the picked line goes out of the selection again.
        {{"stretch", "12,6", "8,-1", "r", "9.25,2.5", "<enter>", "0,0", "5,0"},
         rectangle_moved(5),
         inner},
        {{"stretch", "r", "12,6", "8,-1", "a", "5,0", "<enter>", "0,0", "0,1"},
         polyline(
             {{{0, 1}, 0, 0, 0}, {{10, 1}, 0.5, 0.2, 0.3}, {{10, 6}, 0, 0, 0}, {{0, 6}, 0, 0, 0}},
             true),
         inner},
        // A crossing polygon stretches like a window.
        {{"stretch", "cp", "8,-1", "12,-1", "12,6", "8,6", "<enter>", "<enter>", "0,0", "5,0"},
         rectangle_moved(5),
         line(14, 2, 14.5, 3)},
        // The last point of a polygon can be taken back.
        {{"stretch", "cp", "8,-1", "12,-1", "100,100", "u", "12,6", "8,6", "<enter>", "<enter>",
          "0,0", "5,0"},
         rectangle_moved(5),
         line(14, 2, 14.5, 3)},
        // A crossing mode ends with its second corner.
        {{"stretch", "c", "8,-1", "12,6", "<enter>", "0,0", "5,0"},
         rectangle_moved(5),
         line(14, 2, 14.5, 3)},
        // A fence moves what it crosses whole.
        {{"stretch", "f", "9.25,-1", "9.25,2.8", "<enter>", "<enter>", "0,0", "5,0"},
         polyline(
             {{{5, 0}, 0, 0, 0}, {{15, 0}, 0.5, 0.2, 0.3}, {{15, 5}, 0, 0, 0}, {{5, 5}, 0, 0, 0}},
             true),
         line(14, 2, 14.5, 3)},
        // "all" moves everything whole; a word that selects nothing is refused.
        {{"stretch", "xyz", "all", "<enter>", "0,0", "1,1"},
         polyline(
             {{{1, 1}, 0, 0, 0}, {{11, 1}, 0.5, 0.2, 0.3}, {{11, 6}, 0, 0, 0}, {{1, 6}, 0, 0, 0}},
             true),
         line(10, 3, 10.5, 4)},
        {{"stretch", "l", "<enter>", "0,0", "1,1"}, rect, line(10, 3, 10.5, 4)},
    };
    for (const Case& c : cases) {
        TypedStretch t;
        t.type(c.lines);
        // Being back at the command prompt proves that the typed lines finished the command, with
        // no prompt left waiting and no answer too few.
        EXPECT_EQ(t.h.prompt(), "Command:") << script_of(c.lines);
        EXPECT_EQ(t.kind(t.rect), c.rect) << script_of(c.lines);
        EXPECT_EQ(t.kind(t.inner), c.inner) << script_of(c.lines);
        const auto& undo = t.s.docs[t.s.current].undo;
        // This has to stop the test on failure, since the code below undoes the step it counts.
        ASSERT_EQ(undo.size(), c.changed ? 1u : 0u) << script_of(c.lines);
        if (c.changed) {
            EXPECT_TRUE(t.s.selection().empty()) << script_of(c.lines);
            // Undoing gives back the step's label, which may be absent; the empty fallback makes a
            // missing label fail the comparison instead of being read unchecked.
            auto undone = t.s.undo();
            ASSERT_TRUE(undone.ok());
            EXPECT_EQ(undone->value_or(""), "Stretch");
        }
    }
}

TEST(StretchTyped, PromptsAndEchoesFollowTheSelection) {
    TypedStretch t;
    t.type({"stretch"});
    EXPECT_TRUE(t.echoed("Select objects to stretch by crossing-window or crossing-polygon..."));
    EXPECT_EQ(t.h.prompt(), "STRETCH Select objects:");
    // A point that isn't finite is refused and the same prompt stays, so it neither picks anything
    // nor opens a window.
    t.click({std::numeric_limits<double>::quiet_NaN(), 0});
    EXPECT_TRUE(t.echoed("Invalid point."));
    EXPECT_EQ(t.h.prompt(), "STRETCH Select objects:");
    t.type({"12,6"});
    EXPECT_EQ(t.h.prompt(), "STRETCH Specify opposite corner:");
    t.type({"8,-1"});
    EXPECT_TRUE(t.echoed("2 found, 2 total"));
    EXPECT_EQ(t.s.selection(), (std::vector<Handle>{t.rect, t.inner}));
    t.type({"remove"});
    EXPECT_EQ(t.h.prompt(), "STRETCH Remove objects:");
    // The point is the exact middle of the line (9,2)-(9.5,3), and well away from the rectangle's
    // edges. In Remove mode the first number counts what the pick found and the second what
    // remains selected: 2 less 1 is 1.
    t.type({"9.25,2.5"});
    EXPECT_TRUE(t.echoed("1 found, 1 total"));
    EXPECT_EQ(t.s.selection(), (std::vector<Handle>{t.rect}));
    t.type({"add", "50,50", "60,60"});
    EXPECT_TRUE(t.echoed("0 found"));
    t.type({"g", "xyz"});
    // Both words are refused, "g" as much as "xyz", and each refusal gives its own message, hence
    // the count of 2.
    EXPECT_EQ(std::count(t.echoes.begin(), t.echoes.end(), "*Invalid selection*"), 2);
    t.type({"w"});
    EXPECT_EQ(t.h.prompt(), "STRETCH Specify first corner:");
    // The first Enter gives up the window that "w" began, the second ends the selection; a single
    // one would not reach the base point prompt.
    t.type({"<enter>", "<enter>"});
    EXPECT_EQ(t.h.prompt(), "STRETCH Specify base point or [Displacement] <Displacement>:");
    t.type({"1,1"});
    EXPECT_EQ(t.h.prompt(), "STRETCH Specify second point or <use first point as displacement>:");
    // The selection is already remembered here, while the command still waits for its second
    // point, and it holds what was left after Remove.
    EXPECT_EQ(t.s.docs[t.s.current].previous_selection, (std::vector<Handle>{t.rect}));
}

TEST(StretchTyped, LockedObjectsStayAndPicksMoveWhole) {
    TypedStretch t;
    // The left end (9,-0.5) lies in the crossing window and the right end at x 20 does not. On an
    // unlocked layer the left end would go to x 14, so the unchanged line shows that the lock was
    // respected.
    const Handle locked = t.add(line(9, -0.5, 20, -0.5), "Fixed");
    make_mut(t.s.docs[t.s.current].drawing).layer_mut("Fixed")->locked = true;
    t.type({"stretch", "12,6", "8,-1", "<enter>", "0,0", "5,0"});
    // The locked line is counted as found and selected; it is left out only when the objects are
    // changed.
    EXPECT_TRUE(t.echoed("3 found, 3 total"));
    EXPECT_EQ(t.kind(locked), line(9, -0.5, 20, -0.5));
    EXPECT_EQ(t.kind(t.rect), rectangle_moved(5));
}

TEST(StretchTyped, TheCanvasWindowReachesTheCommand) {
    TypedStretch t;
    t.type({"stretch"});
    // A click on nothing leaves the first corner where the canvas draws its
    // band, as at any selection prompt; the second click spans the window.
    t.click({12, 6});
    // The corner is optional and the next line dereferences it, so the test must stop here if it
    // isn't set.
    ASSERT_TRUE(t.s.window_corner);
    EXPECT_EQ(t.s.window_corner->first, (Vec2{12, 6}));
    t.click({8, -1});
    EXPECT_FALSE(t.s.window_corner);
    EXPECT_TRUE(t.echoed("2 found, 2 total"));
    t.type({"<enter>", "0,0", "5,0"});
    EXPECT_EQ(t.kind(t.rect), rectangle_moved(5));

    // A window dragged on the canvas: the press opens it, the release closes it.
    TypedStretch d;
    // A second session is used because the first one's objects have already been stretched.
    d.type({"stretch"});
    ASSERT_TRUE(d.s.begin_window({12, 6}));
    EXPECT_EQ(d.h.prompt(), "STRETCH Specify opposite corner:");
    // The release is sent as an ordinary point input, which closes the window just as a second
    // click would.
    ASSERT_TRUE(d.s.input(zendral_engine::Input{zendral_engine::Input::Point{{8, -1}}}).ok());
    EXPECT_FALSE(d.s.window_corner);
    d.type({"<enter>", "0,0", "5,0"});
    EXPECT_EQ(d.kind(d.rect), rectangle_moved(5));
    EXPECT_EQ(d.kind(d.inner), line(14, 2, 14.5, 3));
}

TEST(StretchTyped, ThePreviewShowsTheWindowThenTheStretchedObjects) {
    TypedStretch t;
    t.type({"stretch", "12,6"});
    // The band runs round from the first corner: (12,6) to (8,6), down to the cursor (8,-1),
    // across to (12,-1) and back up. Sides 0 and 2 are the horizontal ones, enough to fix that
    // order.
    const auto band = t.s.preview({8, -1});
    ASSERT_EQ(band.size(), 4u);
    EXPECT_EQ(band[0].kind, line(12, 6, 8, 6));
    EXPECT_EQ(band[2].kind, line(8, -1, 12, -1));

    t.type({"8,-1", "<enter>", "0,0"});
    const auto moved = t.s.preview({5, 0});
    // The stretched objects come first, in selection order, and last the guide line from the base
    // point (0,0) to the cursor.
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0].kind, rectangle_moved(5));
    EXPECT_EQ(moved[1].kind, line(14, 2, 14.5, 3));
    EXPECT_EQ(moved[2].kind, line(0, 0, 5, 0));
    EXPECT_EQ(t.kind(t.rect), rectangle()); // nothing changed yet

    TypedStretch f;
    // Two corners are given and the cursor acts as the third, so the outline has three sides: one
    // between the typed corners, one on to the cursor and one that closes it back to (0,0).
    f.type({"stretch", "cp", "0,0", "4,0"});
    const auto outline = f.s.preview({4, 4});
    ASSERT_EQ(outline.size(), 3u);
    EXPECT_EQ(outline[1].kind, line(4, 0, 4, 4));
    EXPECT_EQ(outline[2].kind, line(4, 4, 0, 0));
}

TEST(StretchTyped, AFailureHalfWayLeavesTheDrawingAsItWas) {
    TypedStretch t;
    t.type({"stretch", "12,6", "8,-1", "<enter>", "0,0"});
    // The inner line vanishes while the command waits for its second point.
    ASSERT_TRUE(make_mut(t.s.docs[t.s.current].drawing).remove_entity(t.inner));
    // Taken after the removal, so the comparison further down covers only what the failed stretch
    // did. The rectangle is still there and could have been stretched, which is why its shape is
    // checked separately.
    const auto before = t.s.docs[t.s.current].drawing;
    t.type({"5,0"});
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.kind(t.rect), rectangle());
    // The failure doesn't end the command: it goes on asking for the second point, so another
    // answer can be given.
    EXPECT_EQ(t.h.prompt(), "STRETCH Specify second point or <use first point as displacement>:");
    EXPECT_FALSE(t.echoes.empty());
}

} // namespace
