// DIMBREAK: the crossing search, the auto, manual and remove modes with the
// exact breaks they store, the argument errors, the typed command, and that
// the renderer leaves the stored gaps out.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_dimedit_cmds.hpp"
#include "dim_fixture.hpp"
#include "zendral_model/entity_ops.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_engine::dim_test {
namespace {

using nlohmann::json;
using zendral_model::DimBreak;
using zendral_model::Prim;
namespace dbk = cmd::annotate;

// Changes a stored entity as set-up, outside any command.
template <class F>
void tweak_break(DimSheet& sheet, Handle h, F&& f) {
    // The edit goes straight to the drawing, and a failed one is reported here, so a broken set-up
    // is not mistaken for a fault in the command under test.
    EXPECT_TRUE(sheet.setup().modify_entity(h, std::forward<F>(f)).ok());
}

using Polylines = std::vector<std::vector<Vec2>>;

Prim break_seg(Vec2 a, Vec2 b) {
    return Prim{zendral_geom::Segment::line(a, b)};
}
Prim circle_prim(Vec2 c, double r) {
    return Prim{zendral_geom::Circle{c, r}};
}
// With `is_ray` false the line runs both ways from its base. From (3, -5) with direction (0, -1)
// it still meets the bar at (3, 0), while the ray with the same values points away and meets
// nothing.
Prim ray_prim(Vec2 base, Vec2 dir, bool is_ray) {
    return Prim{Prim::Ray{base, dir, is_ray}};
}

// Calls the search directly, without a drawing, so near misses of a billionth of a unit can be set
// up exactly. The two end cases fix the tolerance from both sides: a crossing 5e-10 past the end
// of the line is kept, one 2e-9 past it is dropped.
TEST(DimBreakCrossings, FindsEachCrossingOnce) {
    struct Case {
        const char* what;
        Polylines lines;
        std::vector<Prim> prims;
        // Order counts, because the results are compared index by index: the circle about (5, 0)
        // with radius 2 must give (3, 0) before (7, 0).
        std::vector<Vec2> expected;
    };
    // One polyline of two vertices, shared by the cases that need no special shape.
    const Polylines bar{{{0, 0}, {10, 0}}};
    const Case cases[] = {
        {"a crossing line", bar, {break_seg({3, -1}, {3, 1})}, {{3, 0}}},
        {"a line that stops short", bar, {break_seg({3, 0.5}, {3, 1})}, {}},
        {"at the common vertex of two pieces",
         {{{0, 0}, {5, 0}, {10, 0}}},
         {break_seg({5, -1}, {5, 1})},
         {{5, 0}}},
        {"a circle through the bar", bar, {circle_prim({5, 0}, 2)}, {{3, 0}, {7, 0}}},
        {"a circle crossing just past the end",
         {{{0, 0}, {1, 0}}},
         {circle_prim({2.0000000005, 0}, 1)},
         {{1.0000000005, 0}}},
        {"a circle crossing too far past the end",
         {{{0, 0}, {1, 0}}},
         {circle_prim({2.000000002, 0}, 1)},
         {}},
        {"a construction line across", bar, {ray_prim({3, -5}, {0, -1}, false)}, {{3, 0}}},
        {"a construction line alongside", bar, {ray_prim({0, 1}, {1, 0}, false)}, {}},
        {"a ray towards the bar", bar, {ray_prim({3, -5}, {0, 1}, true)}, {{3, 0}}},
        {"a ray pointing away", bar, {ray_prim({3, -5}, {0, -1}, true)}, {}},
        {"a ray without direction", bar, {ray_prim({3, 0}, {0, 0}, true)}, {}},
        {"a point", bar, {Prim{Prim::Point{{3, 0}}}}, {}},
        {"a polyline of one point", {{{3, 0}}}, {break_seg({3, -1}, {3, 1})}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Vec2> got = dbk::crossings(c.lines, c.prims);
        // The sizes must agree before the loop below indexes both lists. The vertex case relies on
        // this as well: (5, 0) ends one piece and starts the next, and a search that reported it
        // twice would fail here.
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(near(got[i], c.expected[i])) << c.what;
    }
}

// The lines stand at x = 0, 0.01 and so on up to 14.99, and the bar from -1 to 20 crosses them
// all, so 1500 points are on offer. The first thousand are kept, which makes the last one index
// 999, at x = 9.99.
TEST(DimBreakCrossings, KeepsAtMostAThousandPoints) {
    std::vector<Prim> prims;
    for (int i = 0; i < 1500; ++i) prims.push_back(break_seg({i * 0.01, -1}, {i * 0.01, 1}));
    const std::vector<Vec2> got = dbk::crossings({{{-1, 0}, {20, 0}}}, prims);
    // Stops the test on a wrong count, since `back()` on an empty result would be undefined.
    ASSERT_EQ(got.size(), 1000u);
    EXPECT_TRUE(near(got.back(), {9.99, 0}));
}

// A horizontal dimension whose dimension line runs from (0, 5) to (100, 5).
struct BreakSheet : DimSheet {
    // Built once the base sheet exists, so each test starts with this dimension already in the
    // drawing. The third point puts the dimension line at y = 5, which is why the expected breaks
    // on it have that y.
    Handle dim1 = linear({0, 0}, {100, 0}, {50, 5});
    EngineResult<JsonValue> run(json args) { return s.execute("dimbreak", args); }
    // Returns a copy, so a list taken before a run can be compared with the one after it.
    std::vector<DimBreak> breaks(Handle h) const { return dim(h).marks.breaks; }
};

DimBreak brk(Vec2 at, double size, bool automatic) {
    return DimBreak{at3(at), size, automatic};
}

// A failed run gives -1, which no expected count equals, so the check fails and prints the error
// text instead of reading a missing result.
std::int64_t breaks_changed(const EngineResult<JsonValue>& r) {
    return r.ok() ? r->get().at("changed").get<std::int64_t>() : -1;
}

// The default size is 0.125 times DIMSCALE: a scale of 2 gives 0.25. A missing, zero, negative or
// absurdly large scale (1e12) counts as 1 and gives 0.125. A size passed in is taken as it is, so
// 0.5 stays 0.5 under a scale of 2.
TEST(DimBreakAuto, OneBreakAtTheCrossingWithTheDefaultSize) {
    struct Case {
        std::optional<double> dimscale; // none: DIMSCALE removed
        // Null means that the argument is left out of the call, not that a null is passed.
        json size;
        double expected;
    };
    const Case cases[] = {
        {std::nullopt, nullptr, 0.125}, {2.0, nullptr, 0.25},   {0.0, nullptr, 0.125},
        {-1.0, nullptr, 0.125},         {1e12, nullptr, 0.125}, {2.0, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        BreakSheet sheet;
        if (c.dimscale) {
            sheet.set("DIMSCALE", zendral_model::HVal::Real{*c.dimscale});
        } else {
            sheet.setup().header.remove("DIMSCALE");
        }
        // Runs from y = -10 to y = 20, so it crosses the dimension line at (30, 5).
        sheet.line({30, -10}, {30, 20});
        json args{{"handle", sheet.dim1.hex()}};
        if (!c.size.is_null()) args["size"] = c.size;
        const auto r = sheet.run(args);
        EXPECT_EQ(breaks_changed(r), 1) << error_text(r);
        EXPECT_EQ(sheet.breaks(sheet.dim1), (std::vector{brk({30, 5}, c.expected, true)})) << args;
    }
}

TEST(DimBreakAuto, WhichObjectsBreak) {
    BreakSheet sheet;
    const Handle l30 = sheet.line({30, -10}, {30, 20});
    const Handle l60 = sheet.line({60, -10}, {60, 20});
    sheet.circle({80, 5}, 2); // crosses at 78 and 82
    // The text sits right on the dimension line at (40, 5), yet the list expected below has no
    // break there.
    zendral_model::Text t;
    t.insert = {40, 5, 0};
    t.height = 2;
    t.value = "T";
    sheet.add(EntityKind{zendral_model::Boxed<zendral_model::Text>(t)});
    // Another dimension across it breaks nothing by default.
    sheet.linear({45, 0}, {45, 20}, {20, 10});
    // Objects in another space play no part.
    sheet.line({10, -10}, {10, 20}, Space::paper("Layout1"));

    // No handle is passed in the next run, so the dimension has to come from the selection.
    sheet.s.set_selection({sheet.dim1});
    auto r = sheet.run(json::object());
    EXPECT_EQ(breaks_changed(r), 1) << error_text(r);
    EXPECT_EQ(sheet.breaks(sheet.dim1),
              (std::vector{brk({30, 5}, 0.125, true), brk({60, 5}, 0.125, true),
                           brk({78, 5}, 0.125, true), brk({82, 5}, 0.125, true)}));

    // Only the listed objects, in drawing order; the run replaces the auto
    // breaks and keeps manual ones.
    tweak_break(sheet, sheet.dim1, [](zendral_model::Entity& e) {
        // Added behind the four auto breaks, but expected in front after the next run: the auto
        // breaks are taken out, the manual one stays, and the new auto breaks follow it.
        e.kind.get<Dimension>()->marks.breaks.push_back(DimBreak{{90, 5, 0}, 1.0, false});
    });
    // The objects are listed as 60 then 30 and the breaks still come out as 30 then 60. The circle
    // is not listed, so its breaks at 78 and 82 disappear.
    r = sheet.run(
        json{{"handle", sheet.dim1.hex()}, {"objects", json::array({l60.hex(), l30.hex()})}});
    EXPECT_EQ(breaks_changed(r), 1) << error_text(r);
    EXPECT_EQ(sheet.breaks(sheet.dim1),
              (std::vector{brk({90, 5}, 1.0, false), brk({30, 5}, 0.125, true),
                           brk({60, 5}, 0.125, true)}));

    // Twice gives the same breaks as once.
    const auto once = sheet.breaks(sheet.dim1);
    r = sheet.run(
        json{{"handle", sheet.dim1.hex()}, {"objects", json::array({l60.hex(), l30.hex()})}});
    EXPECT_EQ(sheet.breaks(sheet.dim1), once);

    // No objects at all: the auto breaks go, the dimension still counts.
    const Handle other = sheet.linear({0, 50}, {10, 50}, {5, 55});
    r = sheet.run(json{{"handles", json::array({sheet.dim1.hex(), other.hex()})},
                       {"objects", json::array()}});
    // `other` has no break before or after the run and is counted all the same. Remove mode counts
    // differently, as its own test shows.
    EXPECT_EQ(breaks_changed(r), 2) << error_text(r);
    EXPECT_EQ(sheet.breaks(sheet.dim1), (std::vector{brk({90, 5}, 1.0, false)}));
}

TEST(DimBreakAuto, ModelObjectsDoNotBreakInAPaperLayout) {
    BreakSheet sheet;
    sheet.line({30, -10}, {30, 20});
    // Same measured points and same dimension line as `dim1`, but in the paper space. Both
    // dimensions could therefore be broken at 30 by the model line or at 70 by the paper line, and
    // the result tells which objects were searched.
    const Handle paper_dim =
        sheet.add_dimension(dimension_of(DimKind{DimKind::Linear{0.0}}, {50, 5}, {0, 0}, {100, 0}),
                            Space::paper("Layout1"));
    const Handle paper_line = sheet.line({70, -10}, {70, 20}, Space::paper("Layout1"));
    // Switches the layout directly in the document. The check that follows makes sure the session
    // really reports the paper space, since otherwise the run would search the model objects.
    sheet.s.docs[sheet.s.current].layout = "Layout1";
    ASSERT_EQ(sheet.s.space(), Space::paper("Layout1"));
    const auto r = sheet.run(json{{"handles", json::array({paper_dim.hex(), sheet.dim1.hex()})}});
    EXPECT_EQ(breaks_changed(r), 2) << error_text(r);
    EXPECT_EQ(sheet.breaks(paper_dim), (std::vector{brk({70, 5}, 0.125, true)}));
    // The model dimension is measured against the paper objects.
    EXPECT_EQ(sheet.breaks(sheet.dim1), (std::vector{brk({70, 5}, 0.125, true)}));
    (void)paper_line;
}

// The break is centred between the points and as long as their distance: 20 and 26 give x = 23 and
// size 6. The `size` of 9 is accepted but has no effect here. The points may be given as an array
// or as typed text.
TEST(DimBreakManual, OneBreakBetweenTheTwoPointsOnTheFirstDimension) {
    BreakSheet sheet;
    const Handle d2 = sheet.linear({0, 20}, {10, 20}, {5, 25});
    const Handle d3 = sheet.linear({0, 40}, {10, 40}, {5, 45});
    const auto r = sheet.run(json{{"handles", json::array({sheet.dim1.hex(), d2.hex(), d3.hex()})},
                                  {"mode", "manual"},
                                  {"first", json::array({20, 5})},
                                  {"second", "26,5"},
                                  {"size", 9}});
    EXPECT_EQ(breaks_changed(r), 1) << error_text(r);
    EXPECT_EQ(sheet.breaks(sheet.dim1), (std::vector{brk({23, 5}, 6.0, false)}));
    EXPECT_TRUE(sheet.breaks(d2).empty());
    EXPECT_TRUE(sheet.breaks(d3).empty());
}

TEST(DimBreakRemove, CountsOnlyDimensionsThatHadBreaks) {
    BreakSheet sheet;
    const Handle d2 = sheet.linear({0, 20}, {10, 20}, {5, 25});
    tweak_break(sheet, sheet.dim1, [](zendral_model::Entity& e) {
        auto* d = e.kind.get<Dimension>();
        // One auto and one manual break, so the test shows that remove mode clears both kinds,
        // unlike an auto run, which keeps the manual ones.
        d->marks.breaks = {DimBreak{{30, 5, 0}, 1, true}, DimBreak{{40, 5, 0}, 1, false}};
        d->block = "*D2";
    });
    tweak_break(sheet, d2,
                [](zendral_model::Entity& e) { e.kind.get<Dimension>()->block = "*D3"; });
    // The mode is given in capitals to show that its case does not matter.
    const auto r =
        sheet.run(json{{"handles", json::array({sheet.dim1.hex(), d2.hex()})}, {"mode", "REMOVE"}});
    EXPECT_EQ(breaks_changed(r), 1) << error_text(r);
    EXPECT_TRUE(sheet.breaks(sheet.dim1).empty());
    EXPECT_TRUE(sheet.dim(sheet.dim1).block); // drawn again
    // `d2` had no breaks, so it is neither counted nor redrawn: its block name must still be the
    // one set above.
    EXPECT_EQ(sheet.dim(d2).block, "*D3");
}

TEST(DimBreakRun, ArgumentErrorsChangeNothing) {
    struct Case {
        json args; // on dim1 unless handles are given
        std::string error;
    };
    // A bad `size` is refused in remove and manual mode too, although neither uses the value. An
    // unknown handle is an error even with `dim1` selected: the command does not fall back to the
    // selection once handles are given.
    const Case cases[] = {
        {{{"size", 0}}, "invalid parameters for `dimbreak`: `size` must be positive"},
        {{{"size", 0}, {"mode", "remove"}},
         "invalid parameters for `dimbreak`: `size` must be positive"},
        {{{"size", "big"}, {"mode", "manual"}},
         "invalid parameters for `dimbreak`: `size` must be positive"},
        {{{"mode", "manual"}, {"second", {1, 1}}},
         "invalid parameters for `dimbreak`: `first` ([x, y]) is required"},
        {{{"mode", "manual"}, {"first", {1, 1}}},
         "invalid parameters for `dimbreak`: `second` ([x, y]) is required"},
        {{{"mode", "manual"}, {"first", {1, 1}}, {"second", {1, 1}}},
         "invalid parameters for `dimbreak`: `first` and `second` must differ"},
        {{{"objects", "2A"}}, "`handles` must be an array of object handles, got \"2A\""},
        {{{"mode", "breaks"}},
         "invalid parameters for `dimbreak`: unknown mode `breaks` (auto, manual, remove)"},
        {{{"handles", json::array({"FFFFF"})}},
         "invalid parameters for `dimbreak`: select dimensions"},
    };
    for (const Case& c : cases) {
        BreakSheet sheet;
        sheet.line({30, -10}, {30, 20});
        // Gives the cases without handles a valid dimension, so they fail for the argument under
        // test and not for want of a target.
        sheet.s.set_selection({sheet.dim1});
        // Taken before the run, so that a command which reports the right error but has already
        // altered the drawing is caught.
        const auto before = sheet.s.docs[sheet.s.current].drawing;
        const auto r = sheet.run(c.args);
        EXPECT_EQ(error_text(r), c.error) << c.args;
        EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing, before) << c.args;
    }
}

// The renderer leaves the stored gap out of the dimension line.
TEST(DimBreakRun, TheRendererDrawsTheGap) {
    BreakSheet sheet;
    sheet.line({30, -10}, {30, 20});
    // Size 2 at the crossing (30, 5) makes a gap from x = 29 to x = 31.
    ASSERT_TRUE(sheet.run(json{{"handle", sheet.dim1.hex()}, {"size", 2}}).ok());
    const auto g = zendral_render::dim::dimension_in(sheet.drawing(), sheet.dim(sheet.dim1));
    // These record that a piece ends at 29 and another starts at 31. Without them the overlap
    // check would also pass if no dimension line were drawn.
    bool left = false, right = false;
    for (const auto& stroke : g.lines) {
        for (std::size_t i = 0; i + 1 < stroke.size(); ++i) {
            const Vec2 a = stroke[i], b = stroke[i + 1];
            // Skips the pieces that do not lie on the dimension line at y = 5, such as extension
            // lines.
            if (std::abs(a.y - 5) > 1e-9 || std::abs(b.y - 5) > 1e-9) continue;
            const double lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
            // A piece fails if it reaches into the gap: 0 to 100 would, as 0 < 31 and 100 > 29. A
            // piece from 0 to 29 passes, because the tolerance lets it touch the edge.
            EXPECT_FALSE(lo < 31 - 1e-9 && hi > 29 + 1e-9) << lo << " to " << hi;
            left = left || std::abs(hi - 29) < 1e-9;
            right = right || std::abs(lo - 31) < 1e-9;
        }
    }
    EXPECT_TRUE(left && right);
}

// --- Typed ---

TEST(DimBreakTyped, AutoOnOnePickedDimension) {
    BreakSheet sheet;
    const Handle l30 = sheet.line({30, -10}, {30, 20});
    const Handle d2 = sheet.linear({0, 20}, {10, 20}, {5, 25});
    sheet.s.set_selection({d2}); // a selection made before is not used
    sheet.type({"dimbreak"});
    EXPECT_EQ(sheet.h.prompt(), "DIMBREAK Select dimension to add/remove break or [Multiple]:");
    // A pick on a line only.
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{l30}}}).ok());
    EXPECT_TRUE(sheet.said("Object selected is not a dimension."));
    // A pick that holds two dimensions takes the first.
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{l30, sheet.dim1, d2}}}).ok());
    // With a single dimension, Manual is on offer as well.
    EXPECT_EQ(sheet.h.prompt(),
              "DIMBREAK Select object to break dimension or [Auto/Manual/Remove] <Auto>:");
    sheet.type({"a"});
    EXPECT_TRUE(sheet.said("1 dimension(s) changed."));
    EXPECT_EQ(sheet.breaks(sheet.dim1), (std::vector{brk({30, 5}, 0.125, true)}));
    EXPECT_TRUE(sheet.breaks(d2).empty());
    // The earlier selection of `d2` is gone too once the command has finished.
    EXPECT_TRUE(sheet.s.selection().empty());
}

TEST(DimBreakTyped, PickedObjectsBreakAndMultipleTakesAll) {
    BreakSheet sheet;
    // Both lines reach up to y = 60, so they cross `dim1` at y = 5 and `d2` at y = 45.
    const Handle l30 = sheet.line({30, -10}, {30, 60});
    const Handle l60 = sheet.line({60, -10}, {60, 60});
    const Handle d2 = sheet.linear({0, 40}, {100, 40}, {50, 45});
    sheet.type({"dimbreak", "m"});
    // `l30` is picked along with the dimensions and dropped, as it is not one. It does not become
    // a breaking object either: no break at x = 30 is expected later.
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.dim1, d2, l30}}}).ok());
    sheet.type({""});
    // Two dimensions: no Manual.
    EXPECT_EQ(sheet.h.prompt(),
              "DIMBREAK Select object to break dimension or [Auto/Remove] <Auto>:");
    // The dimensions themselves and repeats are not breaking objects.
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{d2, l60}}}).ok());
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{l60}}}).ok());
    // Once an object is picked the modes are no longer offered. Enter then ends the picking and
    // starts the run.
    EXPECT_EQ(sheet.h.prompt(), "DIMBREAK Select object to break dimension:");
    sheet.type({""});
    EXPECT_TRUE(sheet.said("2 dimension(s) changed."));
    EXPECT_EQ(sheet.breaks(sheet.dim1), (std::vector{brk({60, 5}, 0.125, true)}));
    EXPECT_EQ(sheet.breaks(d2), (std::vector{brk({60, 45}, 0.125, true)}));

    sheet.type({"dimbreak", "m"});
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.dim1, d2}}}).ok());
    // The empty entry ends the picking of dimensions, and "r" answers the mode prompt that
    // follows.
    sheet.type({"", "r"});
    EXPECT_TRUE(sheet.said("2 dimension(s) changed."));
    EXPECT_TRUE(sheet.breaks(sheet.dim1).empty());
}

TEST(DimBreakTyped, ManualBreakFromTwoPoints) {
    BreakSheet sheet;
    sheet.type({"dimbreak"});
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.dim1}}}).ok());
    sheet.type({"manual"});
    EXPECT_EQ(sheet.h.prompt(), "DIMBREAK Specify first break point:");
    sheet.type({"20,5"});
    EXPECT_EQ(sheet.h.prompt(), "DIMBREAK Specify second break point:");
    // The same point again: the runner refuses, the prompt stays.
    sheet.type({"20,5"});
    EXPECT_TRUE(sheet.said("DIMBREAK: \"first\" and \"second\" must differ"));
    EXPECT_EQ(sheet.h.prompt(), "DIMBREAK Specify second break point:");
    sheet.type({"24,5"});
    EXPECT_TRUE(sheet.said("1 dimension(s) changed."));
    // From 20 to 24 the centre is 22 and the size 4. The refused second point leaves no trace, and
    // the first point is still remembered.
    EXPECT_EQ(sheet.breaks(sheet.dim1), (std::vector{brk({22, 5}, 4.0, false)}));

    // Enter after the first point cancels without a change.
    sheet.type({"dimbreak"});
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.dim1}}}).ok());
    sheet.type({"m", "50,5", ""});
    EXPECT_TRUE(sheet.said("*Cancel*"));
    // The one break left is that of the first run; the cancelled one added nothing at x = 50.
    EXPECT_EQ(sheet.breaks(sheet.dim1).size(), 1u);
}

TEST(DimBreakTyped, TheRunAddsTheHandlesToTheArguments) {
    BreakSheet sheet;
    sheet.line({30, -10}, {30, 20});
    // Used directly, without the prompts, to test how it builds the arguments. Had the unknown
    // handle FFFF been passed on in place of `dim1`, no break would be stored on `dim1`.
    dbk::DimBreakM m;
    // Handles given in the object are replaced by the machine's.
    auto step =
        m.run({sheet.dim1}, sheet.s, json{{"mode", "auto"}, {"handles", json::array({"FFFF"})}});
    ASSERT_TRUE(step.ok()) << step.error().text();
    EXPECT_EQ(*step, Step::Done);
    EXPECT_EQ(sheet.breaks(sheet.dim1).size(), 1u);
    EXPECT_TRUE(sheet.said("1 dimension(s) changed."));
}

} // namespace
} // namespace zendral_engine::dim_test
