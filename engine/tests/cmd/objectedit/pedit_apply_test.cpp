// PEDIT by JSON: each option's effect on the polyline (or on the line or arc
// it turns into one), the vertex actions, the argument errors word for word,
// and that a refused edit leaves the drawing as it was.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/objectedit/edit_helpers.hpp"
#include "pedit_fixture.hpp"
#include "zendral_engine/cmd/objectedit/pedit.hpp"

namespace {

using namespace zendral_engine::pedit_test;
using json = nlohmann::json;

// A tapered open polyline (0,0) (10,0) (10,10) (0,10) with a bulge on its
// second segment.
LwPolyline pedit_tapered() {
    // Each vertex reads as point, bulge, start width, end width, and its last three values
    // describe the segment that leaves it. So 1 to 2 is the taper of (0,0)-(10,0), and bulge 0.5
    // with 3 to 4 belongs to (10,0)-(10,10). The four widths all differ, so a test can tell a kept
    // width from a swapped or shifted one.
    return pedit_poly(
        {{{0, 0}, 0, 1, 2}, {{10, 0}, 0.5, 3, 4}, {{10, 10}, 0, 0, 0}, {{0, 10}, 0, 0, 0}});
}

// Runs each row on a drawing of its own through the session, then compares the result, the
// vertices, the flags and the layer. A row states the whole expected state, so an option that also
// disturbs something it was not asked to change fails too.
TEST(PeditApply, OptionsEditThePolylineAsAsked) {
    struct Case {
        const char* name;
        LwPolyline before;
        std::string option;
        // Arguments beyond `handle` and `option`. A row's empty braces make a null JSON value,
        // which the fixture's `pedit` replaces with an empty object before it adds those two keys.
        json more;
        std::vector<PolyVertex> vertices;
        bool closed;
        // 0 in every row but the width one, where 0.5 takes the place of the widths held by the
        // vertices.
        double const_width;
        bool plinegen;
    };
    const LwPolyline tapered = pedit_tapered();
    // The tapered polyline with its one bulge set to 0 and the widths 3 and 4 left in place.
    // Decurving the whole and straightening only the segment after vertex 1 must both end here,
    // since no other segment is curved.
    const std::vector<PolyVertex> straight = {
        {{0, 0}, 0, 1, 2}, {{10, 0}, 0, 3, 4}, {{10, 10}, 0, 0, 0}, {{0, 10}, 0, 0, 0}};
    // In the reverse row the segment (10,0)-(10,10) with 0.5, 3, 4 now leaves (10,10), so that
    // vertex holds -0.5, 4, 3, and the new last vertex holds zeros. In the insert row vertex 1
    // keeps its widths 3 and 4 but loses its bulge, and the new vertex starts with zeros.
    // Straightening between 2 and 0 shows that the two indices may come in either order: vertex 1
    // lies between them and is dropped. An `index2` that is text counts as absent.
    const Case cases[] = {
        {"close", tapered, "close", {}, tapered.vertices, true, 0, false},
        {"close by its capital letter", tapered, "C", {}, tapered.vertices, true, 0, false},
        {"a one-vertex polyline stays open",
         pedit_points({{1, 1}}),
         "c",
         {},
         {PolyVertex::make({1, 1})},
         false,
         0,
         false},
        {"open", pedit_poly(tapered.vertices, true), "open", {}, tapered.vertices, false, 0, false},
        {"width: constant width, per-vertex widths cleared",
         tapered,
         "width",
         {{"width", 0.5}},
         {{{0, 0}, 0, 0, 0}, {{10, 0}, 0.5, 0, 0}, {{10, 10}, 0, 0, 0}, {{0, 10}, 0, 0, 0}},
         false,
         0.5,
         false},
        {"decurve keeps the vertices and their widths",
         tapered,
         "d",
         {},
         straight,
         false,
         0,
         false},
        {"reverse: bulges negated, widths travel with their segments",
         tapered,
         "reverse",
         {},
         {{{0, 10}, 0, 0, 0}, {{10, 10}, -0.5, 4, 3}, {{10, 0}, 0, 2, 1}, {{0, 0}, 0, 0, 0}},
         false,
         0,
         false},
        {"ltypegen toggles", tapered, "ltypegen", {}, tapered.vertices, false, 0, true},
        {"ltypegen with on false",
         tapered,
         "l",
         {{"on", false}},
         tapered.vertices,
         false,
         0,
         false},
        {"fit of two vertices straightens them",
         pedit_poly({{{0, 0}, 1, 0, 0}, {{4, 0}, 0, 0, 0}}),
         "fit",
         {},
         {PolyVertex::make({0, 0}), PolyVertex::make({4, 0})},
         false,
         0,
         false},
        {"fit through evenly spaced collinear points: joints in the middles",
         pedit_points({{0, 0}, {1, 0}, {2, 0}}),
         "f",
         {},
         {PolyVertex::make({0, 0}), PolyVertex::make({0.5, 0}), PolyVertex::make({1, 0}),
          PolyVertex::make({1.5, 0}), PolyVertex::make({2, 0})},
         false,
         0,
         false},
        {"vertex move keeps bulge and widths",
         tapered,
         "e",
         {{"index", 1}, {"action", "move"}, {"to", {12, -1}}},
         {{{0, 0}, 0, 1, 2}, {{12, -1}, 0.5, 3, 4}, {{10, 10}, 0, 0, 0}, {{0, 10}, 0, 0, 0}},
         false,
         0,
         false},
        {"vertex move is the default action, `to` as typed text",
         tapered,
         "vertex",
         {{"index", 0}, {"to", "3,4"}},
         {{{3, 4}, 0, 1, 2}, {{10, 0}, 0.5, 3, 4}, {{10, 10}, 0, 0, 0}, {{0, 10}, 0, 0, 0}},
         false,
         0,
         false},
        {"vertex insert straightens the vertex's segment",
         tapered,
         "vertex",
         {{"index", 1}, {"action", "insert"}, {"to", {12, 5}}},
         {{{0, 0}, 0, 1, 2},
          {{10, 0}, 0, 3, 4},
          {{12, 5}, 0, 0, 0},
          {{10, 10}, 0, 0, 0},
          {{0, 10}, 0, 0, 0}},
         false,
         0,
         false},
        {"vertex insert at the last vertex of a closed polyline goes on the closing segment",
         pedit_points({{0, 0}, {10, 0}, {10, 10}}, true),
         "vertex",
         {{"index", 2}, {"action", "insert"}, {"to", {5, 5}}},
         {PolyVertex::make({0, 0}), PolyVertex::make({10, 0}), PolyVertex::make({10, 10}),
          PolyVertex::make({5, 5})},
         true,
         0,
         false},
        {"vertex straighten between 0 and 2",
         tapered,
         "vertex",
         {{"index", 2}, {"index2", 0}, {"action", "straighten"}},
         {{{0, 0}, 0, 1, 2}, {{10, 10}, 0, 0, 0}, {{0, 10}, 0, 0, 0}},
         false,
         0,
         false},
        {"vertex straighten without index2: the segment after the vertex",
         tapered,
         "vertex",
         {{"index", 1}, {"action", "straighten"}, {"index2", "x"}},
         straight,
         false,
         0,
         false},
        {"vertex width, the end width following the start",
         tapered,
         "vertex",
         {{"index", 2}, {"action", "width"}, {"startWidth", 1.5}},
         {{{0, 0}, 0, 1, 2}, {{10, 0}, 0.5, 3, 4}, {{10, 10}, 0, 1.5, 1.5}, {{0, 10}, 0, 0, 0}},
         false,
         0,
         false},
        {"vertex width below 0 becomes 0",
         tapered,
         "vertex",
         {{"index", 0}, {"action", "width"}, {"startWidth", -2}},
         {{{0, 0}, 0, 0, 0}, {{10, 0}, 0.5, 3, 4}, {{10, 10}, 0, 0, 0}, {{0, 10}, 0, 0, 0}},
         false,
         0,
         false},
        {"vertex regen changes nothing",
         tapered,
         "vertex",
         {{"index", 3}, {"action", "regen"}},
         tapered.vertices,
         false,
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeditSheet t;
        // A layer other than the fixture's default "0", so the check at the end of the loop can
        // notice an edit that rebuilds the entity without its common properties.
        const Handle h = t.poly(c.before, Space::model(), "Walls");
        auto r = t.pedit(h, c.option, c.more);
        // A failed ASSERT leaves the whole test, not just this row, so the rows after it do not
        // run. The EXPECT checks below let the loop go on.
        ASSERT_TRUE(r.ok()) << error_text(r);
        EXPECT_EQ(r->get(), json({{"handle", h.hex()}}));
        const LwPolyline* got = t.pl(h);
        // Stops here if the handle no longer holds a polyline, because the checks below read
        // through the pointer.
        ASSERT_NE(got, nullptr);
        // Vertices are compared within 1e-9 because fits compute them. The width and flags after
        // this are stored values and must match exactly.
        EXPECT_TRUE(pedit_same(got->vertices, c.vertices));
        EXPECT_EQ(got->closed, c.closed);
        EXPECT_EQ(got->const_width, c.const_width);
        EXPECT_EQ(got->plinegen, c.plinegen);
        EXPECT_EQ(t.get(h)->common.layer, "Walls");
    }
}

// Conversion replaces the kind of the entity under its own handle, so the handle, the layer and
// the place in the draw order all survive the edit.
TEST(PeditApply, LinesAndArcsBecomePolylines) {
    PeditSheet t;
    const Handle line = t.line({0, 0}, {4, 3}, Space::model(), "Walls");
    // A quarter circle counter-clockwise from (5,0) to (0,5). As a polyline its bulge is
    // tan(90°/4), the fixture's quarter bulge, and reversing makes it start at (0,5) with the sign
    // turned.
    const Handle arc = t.add(pedit_arc({0, 0}, 5, 0, zendral_geom::kPi / 2));
    // Never edited. It stands after the two converted objects so that a change of order would
    // show.
    const Handle other = t.line({9, 9}, {10, 9});

    auto r = t.pedit(line, "close");
    ASSERT_TRUE(r.ok()) << error_text(r);
    // `pl` looks the handle up as an `LwPolyline`, so a pointer that is not null already proves
    // that the line was converted.
    const LwPolyline* pl = t.pl(line);
    ASSERT_NE(pl, nullptr);
    EXPECT_TRUE(pedit_same(pl->vertices, {PolyVertex::make({0, 0}), PolyVertex::make({4, 3})}));
    EXPECT_TRUE(pl->closed);
    EXPECT_EQ(t.get(line)->common.layer, "Walls");

    r = t.pedit(arc, "reverse", {{"convert", "no"}}); // only false refuses
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_TRUE(pedit_same(t.pl(arc)->vertices,
                           {{{0, 5}, -kPeditQuarterBulge, 0, 0}, PolyVertex::make({5, 0})}));

    // The order of the store is kept: the converted objects stay where they were.
    std::vector<Handle> order;
    for (const auto& e : *t.drawing().space(Space::model())) order.push_back(e->handle);
    // If conversion erased the entity and appended a new one, the list would read other, line, arc
    // instead.
    EXPECT_EQ(order, (std::vector<Handle>{line, arc, other}));
}

// `as_lwpoly` gives an empty result for whatever it cannot turn into a polyline. The tests cover a
// line, an arc, a polyline, a circle and a line without length.
TEST(PeditApply, AsLwpolyOfEachKind) {
    using zendral_engine::cmd::objectedit::as_lwpoly;
    const auto l = as_lwpoly(line_kind({1, 2}, {3, 4}));
    ASSERT_TRUE(l);
    EXPECT_TRUE(pedit_same(l->vertices, {PolyVertex::make({1, 2}), PolyVertex::make({3, 4})}));
    EXPECT_FALSE(l->closed);
    // A half circle, counter-clockwise from (5,0) to (-5,0): bulge 1.
    const auto a = as_lwpoly(pedit_arc({0, 0}, 5, 0, zendral_geom::kPi));
    ASSERT_TRUE(a);
    EXPECT_TRUE(pedit_same(a->vertices, {{{5, 0}, 1, 0, 0}, PolyVertex::make({-5, 0})}));
    LwPolyline wide = pedit_tapered();
    // The width and elevation are set to values other than 0 so that the comparison of whole
    // polylines below shows them passing through, not just the vertices.
    wide.const_width = 2;
    wide.elevation = 3;
    EXPECT_EQ(as_lwpoly(EntityKind{wide}), wide);
    EXPECT_FALSE(as_lwpoly(EntityKind{zendral_model::Circle{{0, 0, 0}, 1}}));
    // A line of no length has no path to turn into vertices.
    EXPECT_FALSE(as_lwpoly(line_kind({1, 1}, {1, 1})));
}

// Checks only how many vertices come out and that the polyline stays open or closed. Where the
// samples lie is tested on `spline_vertices` itself.
TEST(PeditApply, SplineFitFollowsSplinesegs) {
    struct Case {
        const char* name;
        std::int64_t segs;
        bool closed;
        std::size_t vertices;
    };
    // Five points give 4 spans when open and 5 when closed. An open curve has one more vertex than
    // its samples, 8 × 4 + 1 = 33, 1 × 4 + 1 = 5 and 64 × 4 + 1 = 257. A closed one does not
    // repeat its start, so 8 × 5 = 40.
    const Case cases[] = {
        {"8 per span over 4 spans, and the end", 8, false, 33},
        {"0 counts as 1", 0, false, 5},
        {"100 is held to 64", 100, false, 257},
        {"closed: 8 for each of 5 spans", 8, true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeditSheet t;
        // The sample count comes from this variable, not from an argument of the call, so it has
        // to be set before the edit runs.
        t.set("SPLINESEGS", zendral_model::HVal{zendral_model::HVal::Int{c.segs}});
        const Handle h = t.poly(pedit_points({{0, 0}, {1, 2}, {3, 2}, {4, 0}, {6, 1}}, c.closed));
        auto r = t.pedit(h, "spline");
        ASSERT_TRUE(r.ok()) << error_text(r);
        EXPECT_EQ(t.pl(h)->vertices.size(), c.vertices);
        EXPECT_EQ(t.pl(h)->closed, c.closed);
    }
}

// Fitting adds one joint to each of the 2 segments, which makes 3 + 2 = 5 vertices. Decurving
// afterwards only clears the bulges; it does not bring back the three original points.
TEST(PeditApply, FitThenDecurveKeepsTheJoints) {
    PeditSheet t;
    const Handle h = t.poly(pedit_points({{0, 0}, {1, 1}, {2, 0}}));
    ASSERT_TRUE(t.pedit(h, "fit").ok());
    ASSERT_EQ(t.pl(h)->vertices.size(), 5u);
    // Without a curved segment here, the decurve below would have nothing to remove and the test
    // would prove nothing.
    EXPECT_NE(t.pl(h)->vertices[0].bulge, 0.0);
    // A copy, because the next edit changes the vertices in the drawing.
    const std::vector<PolyVertex> fitted = t.pl(h)->vertices;
    ASSERT_TRUE(t.pedit(h, "decurve").ok());
    std::vector<PolyVertex> want = fitted;
    for (PolyVertex& v : want) v.bulge = 0;
    EXPECT_TRUE(pedit_same(t.pl(h)->vertices, want));
}

TEST(PeditApply, BreakReturnsThePieces) {
    PeditSheet t;
    const Handle h =
        t.poly(pedit_points({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}), Space::model(), "Walls");
    // The indices are given high to low on purpose. The part between vertices 1 and 3 goes, and
    // vertex 2 with it, leaving 0-1 under the old handle and 3-4 as a new polyline.
    auto r = t.pedit(h, "vertex", {{"index", 3}, {"index2", 1}, {"action", "break"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    // The polyline was the last object added, so the new piece takes the next handle value.
    const Handle added{h.value + 1};
    // A break reports `handles` besides the usual `handle`, with the original piece first.
    EXPECT_EQ(r->get(), json({{"handle", h.hex()}, {"handles", {h.hex(), added.hex()}}}));
    EXPECT_TRUE(
        pedit_same(t.pl(h)->vertices, {PolyVertex::make({0, 0}), PolyVertex::make({1, 0})}));
    ASSERT_NE(t.pl(added), nullptr);
    EXPECT_TRUE(
        pedit_same(t.pl(added)->vertices, {PolyVertex::make({3, 0}), PolyVertex::make({4, 0})}));
    EXPECT_EQ(t.get(added)->common.layer, "Walls");
}

// With `handles` the answer is a `results` list in the order of the request, even though one of
// the objects is a line that must be converted first. The option in capitals is accepted too,
// unlike a vertex action.
TEST(PeditApply, SeveralHandlesGiveOneResultEach) {
    PeditSheet t;
    const Handle a = t.poly(pedit_points({{0, 0}, {1, 0}, {1, 1}}));
    const Handle b = t.line({5, 5}, {6, 5});
    auto r = t.pedit({{"handles", {a.hex(), b.hex()}}, {"option", "CLOSE"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"results", {{{"handle", a.hex()}}, {{"handle", b.hex()}}}}}));
    EXPECT_TRUE(t.pl(a)->closed);
    EXPECT_TRUE(t.pl(b)->closed);

    // Without handles, the selection.
    t.s.set_selection({a});
    // Only the first polyline is selected, so the second one staying closed shows that the edit
    // reached nothing else.
    r = t.pedit({{"option", "open"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_FALSE(t.pl(a)->closed);
    EXPECT_TRUE(t.pl(b)->closed);
}

// Each row expects one exact message, and the drawing must equal its snapshot afterwards.
TEST(PeditApply, RefusalsNameTheFaultAndChangeNothing) {
    struct Case {
        const char* name;
        json args; // "@P" stands for the polyline's handle, "@L" the line's, "@C" the circle's
        std::string message;
    };
    // Prefix of the messages about arguments. Those about the objects themselves, such as a circle
    // or a break at an end vertex, come without it.
    const std::string bad = "invalid parameters for `pedit`: ";
    // Several rows sit right at a limit. The polyline has 4 vertices, so index 4 is the first one
    // out of range, and "ltypegens" has 9 letters, one more than the longest option. The index 2.0
    // is refused because it is a floating-point JSON number, whole or not. A negative `width` is
    // an error here, while the vertex action turns a negative `startWidth` into 0.
    const Case cases[] = {
        {"no handle and no selection", {{"option", "close"}}, bad + "`handle` is required"},
        {"an empty handle list",
         {{"handles", json::array()}, {"option", "close"}},
         bad + "`handle` is required"},
        {"no option", {{"handle", "@P"}}, bad + "`option` is required"},
        {"an option that is not text",
         {{"handle", "@P"}, {"option", 1}},
         bad + "`option` is required"},
        {"an object that does not exist",
         {{"handle", "FFFF"}, {"option", "close"}},
         "no such object"},
        {"a circle", {{"handle", "@C"}, {"option", "close"}}, "Object selected is not a polyline."},
        {"a line that may not be converted",
         {{"handle", "@L"}, {"option", "close"}, {"convert", false}},
         "Object selected is not a polyline."},
        {"a two-letter option", {{"handle", "@P"}, {"option", "cl"}}, bad + "unknown option"},
        {"an empty option", {{"handle", "@P"}, {"option", ""}}, bad + "unknown option"},
        {"an option longer than 8 letters",
         {{"handle", "@P"}, {"option", "ltypegens"}},
         bad + "unknown option"},
        {"a letter that names no option",
         {{"handle", "@P"}, {"option", "x"}},
         bad + "unknown option"},
        {"width without a width",
         {{"handle", "@P"}, {"option", "width"}},
         bad + "`width` (number) is required"},
        {"width as text",
         {{"handle", "@P"}, {"option", "w"}, {"width", "2"}},
         bad + "`width` (number) is required"},
        {"a negative width",
         {{"handle", "@P"}, {"option", "width"}, {"width", -1}},
         bad + "width must be non-negative"},
        {"vertex without index",
         {{"handle", "@P"}, {"option", "vertex"}, {"to", {1, 1}}},
         bad + "`index` is required"},
        {"vertex index 2.0",
         {{"handle", "@P"}, {"option", "vertex"}, {"index", 2.0}, {"to", {1, 1}}},
         bad + "`index` is required"},
        {"vertex index -1",
         {{"handle", "@P"}, {"option", "vertex"}, {"index", -1}, {"to", {1, 1}}},
         bad + "`index` is required"},
        {"vertex index past the end",
         {{"handle", "@P"}, {"option", "vertex"}, {"index", 4}, {"to", {1, 1}}},
         bad + "vertex index out of range"},
        {"move without to",
         {{"handle", "@P"}, {"option", "vertex"}, {"index", 1}},
         bad + "`to` ([x, y]) is required"},
        {"insert with an unreadable to",
         {{"handle", "@P"},
          {"option", "vertex"},
          {"index", 1},
          {"action", "insert"},
          {"to", "here"}},
         bad + "`to` ([x, y]) is required"},
        {"an action in capitals",
         {{"handle", "@P"}, {"option", "vertex"}, {"index", 1}, {"action", "Move"}, {"to", {1, 1}}},
         bad + "action must be move, insert, straighten, break, width or regen"},
        {"straighten to a vertex past the end",
         {{"handle", "@P"},
          {"option", "vertex"},
          {"index", 1},
          {"action", "straighten"},
          {"index2", 9}},
         bad + "vertex index out of range"},
        {"break at the first vertex",
         {{"handle", "@P"}, {"option", "vertex"}, {"index", 0}, {"action", "break"}},
         "Cannot break a polyline at its end vertex."},
        {"fit with tangents that are not a list",
         {{"handle", "@P"}, {"option", "fit"}, {"tangents", "up"}},
         bad + "`tangents` must be an array of {index, angle | direction}"},
        {"fit with a tangent past the end",
         {{"handle", "@P"}, {"option", "fit"}, {"tangents", {{{"index", 7}, {"angle", 90}}}}},
         bad + "tangent vertex index out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeditSheet t;
        const Handle p = t.poly(pedit_tapered());
        const Handle l = t.line({0, 0}, {1, 1});
        const Handle circle = t.add(EntityKind{zendral_model::Circle{{0, 0, 0}, 2}});
        // The row is const, so the placeholders are replaced in a copy.
        json args = c.args;
        for (const char* key : {"handle"}) {
            // Needed because `args[key]` on a missing key would insert a null member, and the rows
            // without a handle would then test something else.
            if (!args.contains(key)) continue;
            // Text that is no placeholder, such as "FFFF", passes through unchanged.
            const json v = args[key];
            if (v == "@P") args[key] = p.hex();
            if (v == "@L") args[key] = l.hex();
            if (v == "@C") args[key] = circle.hex();
        }
        // Taken after the three objects are added and just before the call, so any difference
        // afterwards comes from the refused edit.
        const auto before = t.everything();
        auto r = t.pedit(args);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), c.message);
        EXPECT_EQ(t.everything(), before);
    }
}

TEST(PeditApply, LockedLayerRefuses) {
    PeditSheet t;
    const Handle h = t.poly(pedit_tapered(), Space::model(), "Locked");
    t.lock("Locked");
    const auto before = t.everything();
    // The same arguments go with all three options. For `vertex` they describe a break at an inner
    // vertex, which an unlocked polyline would accept, so the refusal can only come from the
    // layer.
    for (const char* option : {"close", "join", "vertex"}) {
        auto r = t.pedit(h, option, {{"index", 1}, {"action", "break"}});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "The object is on a locked layer.");
    }
    // One snapshot covers all three refusals.
    EXPECT_EQ(t.everything(), before);
}

// Tests both sides of the limit of 20000 vertices: 20000 + 1 is refused and leaves the polyline as
// it was, 19999 + 1 is accepted.
TEST(PeditApply, TooManyVerticesToInsert) {
    PeditSheet t;
    std::vector<Vec2> points;
    for (int i = 0; i < 20000; ++i) points.push_back({static_cast<double>(i), 0});
    const Handle h = t.poly(pedit_points(points));
    auto r = t.pedit(h, "vertex", {{"index", 5}, {"action", "insert"}, {"to", {5.5, 1}}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "invalid parameters for `pedit`: too many vertices");
    EXPECT_EQ(t.pl(h)->vertices.size(), 20000u);
    // One fewer may still take one more.
    PeditSheet u;
    // Leaves 19999 points for the second drawing.
    points.pop_back();
    const Handle k = u.poly(pedit_points(points));
    ASSERT_TRUE(u.pedit(k, "vertex", {{"index", 5}, {"action", "insert"}, {"to", {5.5, 1}}}).ok());
    EXPECT_EQ(u.pl(k)->vertices.size(), 20000u);
}

// The circle stands between two polylines that could be closed, which shows that handles are
// worked through in order and that the first failure stops the rest.
TEST(PeditApply, TheFirstFailureOfSeveralEndsTheCommand) {
    PeditSheet t;
    const Handle a = t.poly(pedit_points({{0, 0}, {1, 0}, {1, 1}}));
    const Handle circle = t.add(EntityKind{zendral_model::Circle{{0, 0, 0}, 2}});
    const Handle c = t.poly(pedit_points({{5, 0}, {6, 0}, {6, 1}}));
    // Called straight, so that the session does not take the first edit back.
    auto r = zendral_engine::cmd::objectedit::run_pedit(
        t.s, {{"handles", {a.hex(), circle.hex(), c.hex()}}, {"option", "close"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "Object selected is not a polyline.");
    // `run_pedit` itself undoes nothing: the edit made before the failure stays in the drawing,
    // and the polyline after the circle is never reached.
    EXPECT_TRUE(t.pl(a)->closed);
    EXPECT_FALSE(t.pl(c)->closed);
}

} // namespace
