// The overlay's reading of the constraint queries and its constraint bars:
// lenient and strict parts of the readers, the grouping of records into
// bars and coincident points under the visibility settings, the layout of
// bars on the screen (widths, cells, stacking, culling), fading and the
// degrees-of-freedom texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "zendral_constraints/bar.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/parametric/parametric_overlay.hpp"

namespace zendral_ui::parametric {
namespace bars_test {

using nlohmann::json;
using zendral_model::ParametricSettings;

// Leaves dimensional at its default of false, so the record counts as a geometric constraint; a
// test that wants a dimension sets the flag itself. Handles and anchors come in separately because
// some cases below give lists of unequal length.
Glyph geometric(std::uint32_t id, std::string kind, std::vector<std::string> handles,
                std::vector<Vec2> anchors) {
    Glyph g;
    g.id = id;
    g.kind = std::move(kind);
    g.handles = std::move(handles);
    g.anchors = std::move(anchors);
    g.satisfied = true;
    return g;
}

// A 400 × 300 canvas at the origin showing world (0, 0) at its centre, 10
// points per unit.
ViewMap view10() {
    // World y points up and screen y points down, so world (x, y) lands on (200 + 10x, 150 - 10y).
    // For example (1, 1) becomes (210, 140) and (-20, 15) becomes the corner (0, 0).
    return ViewMap{{0, 0, 400, 300}, {0, 0}, 10.0};
}

TEST(ParametricRecords, GlyphRecordsReadWithDefaultsAndRefuseWrongTypes) {
    // The first record spells its anchors both ways, as an object with x and y and as a pair, and
    // carries a key the reader does not know, which must not make it fail.
    const json full = json::parse(R"([
        {"anchors":[{"x":1.5,"y":-2},[3,4]],"dimensional":true,"expr":"d0*2","handles":["1A","2B"],
         "id":7,"kind":"Aligned","name":"d1","satisfied":true,"value":12.5,"colour":"ignored"},
        {"id":8,"kind":"Fix"},
        {"id":9,"value":null}
    ])");
    const auto read = glyphs_from_json(full);
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read->size(), 3u);
    const Glyph& g = (*read)[0];
    EXPECT_EQ(g.id, 7u);
    EXPECT_EQ(g.kind, "Aligned");
    EXPECT_TRUE(g.dimensional);
    EXPECT_EQ(g.handles, (std::vector<std::string>{"1A", "2B"}));
    ASSERT_EQ(g.anchors.size(), 2u);
    EXPECT_EQ(g.anchors[0], (Vec2{1.5, -2}));
    EXPECT_EQ(g.anchors[1], (Vec2{3, 4}));
    EXPECT_EQ(g.name, "d1");
    EXPECT_EQ(g.expr, "d0*2");
    EXPECT_EQ(g.value, 12.5);
    EXPECT_TRUE(g.satisfied);

    // Comparing with a default-built Glyph checks the members not set here as well, so a changed
    // default in the struct or in the reader shows up.
    Glyph only;
    only.id = 8;
    only.kind = "Fix";
    EXPECT_EQ((*read)[1], only) << "missing keys: empty lists and texts, no value, flags false";
    // An explicit null counts as no value, the same as a missing key, whereas the text "12" in the
    // list below is refused.
    EXPECT_FALSE((*read)[2].value);

    const char* broken[] = {
        R"({"id":1})",                       // not an array
        R"([{"id":"7"}])",                   // id as text
        R"([{"id":4294967296}])",            // beyond 32 bits
        R"([{"id":-1}])",                    //
        R"([{"id":1.5}])",                   //
        R"([{"kind":3}])",                   //
        R"([{"handles":"1A"}])",             //
        R"([{"handles":[26]}])",             //
        R"([{"anchors":[[1]]}])",            // an anchor of one number
        R"([{"anchors":[{"x":1}]}])",        //
        R"([{"satisfied":1}])",              //
        R"([{"value":"12"}])",               //
        R"([{"id":1},"not a record"])",      // one bad record spoils the array
    };
    // Each text is well-formed JSON, so json::parse does not throw and the refusal comes from the
    // reader's own type and range checks.
    for (const char* text : broken) {
        EXPECT_FALSE(glyphs_from_json(json::parse(text)).ok()) << text;
    }
    // 4294967295 is the largest 32-bit id and must still be read; the list above refuses the next
    // number up.
    EXPECT_TRUE(glyphs_from_json(json::parse(R"([{"id":4294967295}])")).ok());
}

TEST(ParametricRecords, TheSolversRecordsReadBackFieldByField) {
    namespace m = zendral_model;
    m::Drawing d = m::Drawing::bare();
    // The result of add is dereferenced to get the handle that the constraints below refer to, so
    // both lines must be in the drawing before the constraints are set.
    const auto a = *d.add(m::Space::model(), m::Common{}, m::EntityKind{m::Line{{0, 0, 0}, {4, 0, 0}}});
    const auto b = *d.add(m::Space::model(), m::Common{}, m::EntityKind{m::Line{{4, 0, 0}, {4, 3, 0}}});
    const m::Sub whole{m::SubKind::whole, 0};
    d.constraints = {
        {1, {m::ConstraintType::coincident}, {{a, {m::SubKind::end, 0}}, {b, {m::SubKind::start, 0}}}, "", ""},
        {2, {m::ConstraintType::perpendicular}, {{a, whole}, {b, whole}}, "", ""},
        {3, {m::ConstraintType::distance, m::DistAxis::aligned}, {{b, whole}}, "d1", "3"},
        {4, {m::ConstraintType::distance, m::DistAxis::vertical}, {{b, whole}}, "d2", "nope"},
    };
    // The records go through the solver side's own writer and not through hand-written JSON, so a
    // key renamed on only one side breaks this test.
    const std::vector<zendral_constraints::Glyph> written = zendral_constraints::glyphs(d);
    const auto read = glyphs_from_json(zendral_constraints::to_json(written));
    ASSERT_TRUE(read.ok()) << read.error();
    // Stops the test on a size mismatch, because the loop and the checks after it index both lists
    // by the same position.
    ASSERT_EQ(read->size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        const Glyph& g = (*read)[i];
        const zendral_constraints::Glyph& w = written[i];
        EXPECT_EQ(g.id, w.id);
        EXPECT_EQ(g.kind, w.kind);
        EXPECT_EQ(g.dimensional, w.dimensional);
        EXPECT_EQ(g.handles, w.handles);
        EXPECT_EQ(g.anchors, w.anchors);
        EXPECT_EQ(g.name, w.name);
        EXPECT_EQ(g.expr, w.expr);
        EXPECT_EQ(g.value, w.value);
        EXPECT_EQ(g.satisfied, w.satisfied);
    }
    // A coincident constraint yields one anchor per reference. The end of a and the start of b are
    // both (4, 0), so the same point is expected twice.
    EXPECT_EQ((*read)[0].anchors, (std::vector<Vec2>{{4, 0}, {4, 0}}));
    EXPECT_EQ((*read)[2].value, 3.0);
    // The record with the expression "nope" is still read with the others; only its value stays
    // empty, so one bad expression does not cost the overlay the whole array.
    EXPECT_FALSE((*read)[3].value) << "an expression that cannot be evaluated";
}

TEST(ParametricRecords, TheDofReportReadsItsObjects) {
    const auto read = dof_from_json(json::parse(
        R"({"dof":3,"status":"under","redundant":0,"objects":[{"handle":"2A","type":"Line",
            "dof":1,"status":"under"},{"handle":"2B","dof":null,"status":"unknown"}],
            "message":"3 degrees of freedom"})"));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->dof, 3u);
    EXPECT_EQ(read->status, "under");
    ASSERT_EQ(read->objects.size(), 2u);
    EXPECT_EQ(read->objects[0], (ObjectDof{"2A", 1, "under"}));
    // A null count becomes nullopt and not 0, since 0 would claim that the object cannot move.
    EXPECT_EQ(read->objects[1], (ObjectDof{"2B", std::nullopt, "unknown"}));
    EXPECT_EQ(dof_from_json(json::object()).value_or({}), Dof{});
    for (const char* text : {R"([])", R"({"dof":"3"})", R"({"objects":{}})",
                             R"({"objects":[{"handle":42}]})", R"({"status":false})"}) {
        EXPECT_FALSE(dof_from_json(json::parse(text)).ok()) << text;
    }
}

TEST(ParametricBars, FadingAndDegreesOfFreedomTexts) {
    // The values fit 1 - 0.0075 * t with a floor of 0.5: 50 gives 1 - 0.375 = 0.625, 60 gives
    // 0.55, and 67 would give 0.4975 and is held at 0.5.
    const std::pair<unsigned, double> fades[] = {{0, 1.0},  {50, 0.625}, {60, 0.55},
                                                 {67, 0.5}, {90, 0.5},   {100, 0.5}};
    for (const auto& [t, f] : fades) EXPECT_DOUBLE_EQ(bar_fade(t), f) << t;
    // Premultiplied: all four channels, rounded, limited.
    EXPECT_EQ(fade({185, 190, 198, 255}, 0.625), (Color32{116, 119, 124, 159}));
    EXPECT_EQ(fade({255, 255, 255, 255}, 1.0), (Color32{255, 255, 255, 255}));
    // Halves round up: 0.5 becomes 1, 1.5 becomes 2 and 127.5 becomes 128. Cutting off the
    // fraction would give 0, 1 and 127.
    EXPECT_EQ(fade({1, 3, 0, 255}, 0.5), (Color32{1, 2, 0, 128}));

    struct Case {
        const char* status;
        bool has;
        std::uint64_t n;
        std::optional<DofMark> mark;
    };
    // "over" and "fully" decide the text alone, so a count of 4 beside "fully" still reads 0.
    // "under" needs a count to print and gives no mark without one. Other words give none either,
    // and the match is case-sensitive, as "Under" shows.
    const Case cases[] = {
        {"over", false, 0, DofMark{"Over-constrained", kOverColor}},
        {"over", true, 5, DofMark{"Over-constrained", kOverColor}},
        {"fully", true, 4, DofMark{"Degrees of freedom: 0", kFullyColor}},
        {"fully", false, 0, DofMark{"Degrees of freedom: 0", kFullyColor}},
        {"under", true, 3, DofMark{"Degrees of freedom: 3", kUnderColor}},
        {"under", false, 0, std::nullopt},
        {"unconstrained", true, 4, std::nullopt},
        {"unknown", false, 0, std::nullopt},
        {"", false, 0, std::nullopt},
        {"Under", true, 1, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(dof_text(c.status, c.has, c.n), c.mark) << c.status;
}

TEST(ParametricBars, RecordsGroupIntoOneBarPerObjectInArrivalOrder) {
    const ParametricSettings shown;
    // Handles are hexadecimal text, so "2A" must come out as Handle{0x2A}, while "zz" and "not" do
    // not parse. The order of the records matters, because it fixes the order of the bars and of
    // the entries in them.
    const std::vector<Glyph> glyphs = {
        geometric(1, "Horizontal", {"2A"}, {{1, 1}}),
        geometric(2, "Aligned", {"2A", "2B"}, {{0, 0}, {5, 5}}), // dimensional: skipped below
        geometric(3, "Parallel", {"2A", "2B"}, {{1, 1}, {4, 2}}),
        geometric(4, "Coincident", {"2A", "2B"}, {{2, 0}, {2, 0}}),
        geometric(5, "Equal", {"2C", "2C"}, {{7, 7}, {8, 8}}),       // a repeated object once
        geometric(6, "Tangent", {"2D", "2E"}, {{9, 9}}),             // fewer anchors: the first
        geometric(7, "Perpendicular", {"zz", "2F"}, {{3, 3}, {6, 6}}), // an invalid text dropped
        geometric(8, "Vertical", {"2G"}, {}),                          // no anchor: nothing
        geometric(9, "Parallel", {"not", "hex"}, {{1, 1}, {2, 2}}),    // nothing at all
    };
    std::vector<Glyph> with_dim = glyphs;
    // Without the skip this record would reach 2B before the Parallel one does, and the bar of 2B
    // would sit at (5, 5) with an Aligned entry in front.
    with_dim[1].dimensional = true;
    const Grouping g = group(with_dim, shown);
    // The Coincident record adds a point and no bar entry, and its two equal anchors give one
    // point, not two.
    ASSERT_EQ(g.coincident.size(), 1u);
    EXPECT_EQ(g.coincident[0], (Vec2{2, 0}));
    // The six bars are 2A to 2F. 2G gets none because its record has no anchor to place a bar at.
    ASSERT_EQ(g.bars.size(), 6u);
    EXPECT_EQ(g.bars[0], (Bar{{1, 1}, Handle{0x2A}, {{"Horizontal", 1}, {"Parallel", 3}}}));
    // Handles and anchors pair by position: 2B is the second handle of the Parallel record, so it
    // takes the second anchor, (4, 2).
    EXPECT_EQ(g.bars[1], (Bar{{4, 2}, Handle{0x2B}, {{"Parallel", 3}}}));
    EXPECT_EQ(g.bars[2], (Bar{{7, 7}, Handle{0x2C}, {{"Equal", 5}}}));
    EXPECT_EQ(g.bars[3], (Bar{{9, 9}, Handle{0x2D}, {{"Tangent", 6}}}));
    EXPECT_EQ(g.bars[4], (Bar{{9, 9}, Handle{0x2E}, {{"Tangent", 6}}}));
    // Parsed handles no longer pair with the anchors: the first anchor.
    EXPECT_EQ(g.bars[5], (Bar{{3, 3}, Handle{0x2F}, {{"Perpendicular", 7}}}));
}

TEST(ParametricBars, HiddenBarsFollowTheGlobalFlagAndItsExceptions) {
    const std::vector<Glyph> glyphs = {
        geometric(1, "Horizontal", {"2A"}, {{1, 1}}),
        geometric(2, "Vertical", {"2B"}, {{2, 2}}),
        geometric(3, "Coincident", {"2A", "2C"}, {{3, 3}, {3, 3}}),
        geometric(4, "Coincident", {"2B", "2C"}, {{4, 4}, {4, 4}}),
    };
    ParametricSettings hidden;
    hidden.barsVisible = false;
    // The exceptions reverse the global flag. With bars hidden the listed objects are the ones
    // shown; with bars visible, as further down, they are the ones hidden.
    hidden.barExceptions = {Handle{0x2A}};
    const Grouping only_a = group(glyphs, hidden);
    ASSERT_EQ(only_a.bars.size(), 1u);
    EXPECT_EQ(only_a.bars[0].handle, Handle{0x2A});
    // A marker stays if at least one of its objects is shown. Record 3 touches 2A and stays;
    // record 4 touches only 2B and 2C, both hidden, and goes.
    EXPECT_EQ(only_a.coincident, (std::vector<Vec2>{{3, 3}})) << "only the marker touching 2A";

    // The emptied list also matters near the end of the test, where the same settings must
    // suppress the overall text.
    hidden.barExceptions.clear();
    const Grouping none = group(glyphs, hidden);
    EXPECT_TRUE(none.bars.empty());
    EXPECT_TRUE(none.coincident.empty());

    ParametricSettings shown;
    shown.barExceptions = {Handle{0x2B}};
    const Grouping no_b = group(glyphs, shown);
    ASSERT_EQ(no_b.bars.size(), 1u);
    EXPECT_EQ(no_b.bars[0].handle, Handle{0x2A});
    EXPECT_EQ(no_b.coincident.size(), 2u) << "each marker still touches a shown object";

    // The overall text goes with the bars: shown while any bar may be.
    const Dof fully{2, "fully", {}};
    const auto measure = [](std::string_view t, float) { return Vec2{7.0 * t.size(), 14.0}; };
    const Rect canvas{0, 0, 400, 300};
    Shapes out;
    ParametricSettings exceptions_only;
    exceptions_only.barsVisible = false;
    // paint_overall is given no bars, only the settings, so one exception is enough for the text
    // to appear, whether or not a bar belongs to that handle.
    exceptions_only.barExceptions = {Handle{1}};
    paint_overall(out, fully, exceptions_only, canvas, {34, 40, 47, 255}, measure);
    ASSERT_EQ(out.size(), 2u);
    const auto& box = std::get<canvas::FilledRect>(out[0]);
    EXPECT_EQ(box.min, (Vec2{96, 276})) << "96 from the left, 10 above the bottom";
    // The text has 21 characters, so it measures 147 by 14. The box adds 4 points on the left and
    // right and 2 above and below: 155 by 18.
    EXPECT_EQ(box.max, (Vec2{96 + 7 * 21 + 8, 276 + 18}));
    EXPECT_EQ(box.color, fade({34, 40, 47, 255}, 0.85));
    const auto& text = std::get<canvas::Text>(out[1]);
    EXPECT_EQ(text.text, "Degrees of freedom: 0");
    EXPECT_EQ(text.pos, (Vec2{100, 278}));
    EXPECT_EQ(text.color, kFullyColor);
    EXPECT_FLOAT_EQ(text.size, 11.5f);

    out.clear();
    paint_overall(out, fully, hidden, canvas, {34, 40, 47, 255}, measure);
    EXPECT_TRUE(out.empty()) << "bars hidden everywhere: no overall text";
    // Bars are visible and a count is present, so it is the status word alone that keeps the text
    // away.
    paint_overall(out, Dof{3, "unconstrained", {}}, shown, canvas, {}, measure);
    EXPECT_TRUE(out.empty());
}

TEST(ParametricBars, BarsAreLaidOutBesideTheirAnchorsAndStackWhenTheyMeet) {
    const ViewMap view = view10();
    // World (0, 0) is screen (200, 150).
    std::vector<Bar> bars = {
        Bar{{0, 0}, Handle{0x2A}, {{"Horizontal", 1}, {"Parallel", 2}}},
        Bar{{0, 0}, Handle{0x2B}, {{"Vertical", 3}}},
        Bar{{0, 0}, Handle{0x2C}, {}},
        Bar{{30, 0}, Handle{0x2D}, {{"Fix", 4}}}, // screen x 500: off the canvas
        Bar{{-20, 15}, Handle{0x2E}, {{"Fix", 5}}}, // exactly on the corner: shown
    };
    // Twenty entries go past the limit of 16 cells that a bar shows.
    for (std::uint32_t i = 0; i < 20; ++i) bars[2].entries.push_back({"Equal", 10 + i});
    // The lower-case "2b" must still find the bar of Handle{0x2B}, so handles are matched by value
    // and not by spelling.
    const Dof dof{std::nullopt, "", {{"2b", 2, "under"}, {"2A", std::nullopt, "under"}}};
    const std::vector<PlacedBar> placed = place_bars(bars, dof, view);
    // The bar of 2D is culled, so from there on positions in the placed list differ from positions
    // in bars; the bar member keeps the original index.
    ASSERT_EQ(placed.size(), 4u);

    EXPECT_EQ(placed[0].bar, 0u);
    // The corner is the anchor (200, 150) moved by 8 both ways. Each cell adds 18 points to a base
    // width of 4, so two cells make 40; the height is 22.
    EXPECT_EQ(placed[0].rect, (Rect{208, 158, 248, 180})) << "4 + 36 points, no marker";
    EXPECT_FALSE(placed[0].marker) << "under without a count";
    // It would cover the first bar, so it moves down one step of 24, which leaves a gap of 2. Its
    // width is 4 + 18 + 6 = 28.
    EXPECT_EQ(placed[1].rect, (Rect{208, 182, 208 + 28, 204})) << "24 down, 6 wider with a marker";
    ASSERT_TRUE(placed[1].marker);
    EXPECT_EQ(placed[1].marker->text, "Degrees of freedom: 2");
    EXPECT_EQ(placed[2].cells, 16u);
    // The width follows the 16 visible cells, 16 * 18 = 288, and not the 20 entries.
    EXPECT_EQ(placed[2].rect.width(), 4.0f + 288.0f);
    EXPECT_EQ(placed[2].rect.min_y, 206.0f);
    EXPECT_EQ(placed[3].bar, 4u);
    EXPECT_EQ(placed[3].rect.min_x, 8.0f);

    // Cell i starts at 208 + 2 + 18 * i, so cell 1 starts at 228. The glyph sits 2 points inside
    // the cell, which leaves 14 by 14.
    EXPECT_EQ(placed[0].cell(1), (Rect{228, 160, 246, 178}));
    EXPECT_EQ(placed[0].glyph_rect(1), (Rect{230, 162, 244, 176}));
    // The single cell ends at 208 + 2 + 18 = 228 and the marker starts 1 point later. It is 5 wide
    // and keeps 3 points from the bar's top and bottom.
    EXPECT_EQ(placed[1].marker_rect(), (Rect{229, 185, 234, 201}));

    // A pile of bars at one point moves down at most 12 times.
    const std::vector<Bar> pile(15, Bar{{0, 0}, Handle{1}, {{"Fix", 1}}});
    const std::vector<PlacedBar> stacked = place_bars(pile, Dof{}, view);
    ASSERT_EQ(stacked.size(), 15u);
    // The last step reaches 158 + 288 = 446, below the 300-point canvas, yet the bars are still
    // returned: culling goes by the anchor and not by where the bar ends up.
    for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(stacked[i].rect.min_y, 158.0f + 24.0f * i) << i;
    EXPECT_EQ(stacked[13].rect.min_y, 158.0f + 24.0f * 12) << "gives up and overlaps";
}

TEST(ParametricBars, PaintingShowsCellsHoverAndMarkers) {
    const ViewMap view = view10();
    const std::vector<Bar> bars = {
        Bar{{0, 0}, Handle{0x2A}, {{"Horizontal", 1}, {"Parallel", 2}}}};
    const Dof dof{std::nullopt, "", {{"2A", 0, "fully"}}};
    const std::vector<PlacedBar> placed = place_bars(bars, dof, view);
    ASSERT_EQ(placed.size(), 1u);
    // Two cells and a marker: 4 + 36 + 6. A count of 0 with "fully" does earn a marker, unlike a
    // missing count with "under".
    EXPECT_EQ(placed[0].rect.width(), 46.0f);

    // Cell 1 under the pointer; nothing outside the clip.
    const BarHover over = hover_at(placed, Vec2{235, 170}, view.rect);
    ASSERT_TRUE(over.cell);
    // The pair holds the index in the placed list, then the cell. Cell 1 spans x 228 to 246, so
    // 235 falls in it.
    EXPECT_EQ(*over.cell, (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_FALSE(over.marker);
    EXPECT_TRUE(hover_at(placed, Vec2{251, 170}, view.rect).marker) << "2 points around it";
    // The same pointer finds nothing once the clip ends at x 220, so a bar reaching past the clip
    // does not react there.
    EXPECT_FALSE(hover_at(placed, Vec2{235, 170}, Rect{0, 0, 220, 300}).cell);
    EXPECT_FALSE(hover_at(placed, std::nullopt, view.rect).cell);

    // The second point maps to (1200, -850), far off the canvas, so only one square may come
    // before the bar in the output.
    const std::vector<Vec2> coincident = {{1, 1}, {100, 100}};
    Shapes out;
    paint_bars(out, coincident, bars, placed, view, 0.625, over);
    ASSERT_FALSE(out.empty());
    const auto& square = std::get<canvas::FilledRect>(out[0]);
    // A square of 6 points centred on the screen point (210, 140).
    EXPECT_EQ(square.min, (Vec2{207, 137}));
    EXPECT_EQ(square.max, (Vec2{213, 143}));
    EXPECT_EQ(square.color, fade(kCoincidentColor, 0.625));
    const auto& fill = std::get<canvas::FilledRect>(out[1]);
    EXPECT_EQ(fill.color, fade(kBarFill, 0.625)) << "the off-canvas square is skipped";
    EXPECT_FLOAT_EQ(fill.rounding, 4.0f);
    const auto& outline = std::get<canvas::Path>(out[2]);
    EXPECT_TRUE(outline.closed);
    // The bar spans x 208 to 254, and the outline runs half a point inside both edges.
    for (const Vec2& p : outline.points) {
        EXPECT_GE(p.x, 208.5 - 1e-9);
        EXPECT_LE(p.x, 254.0 - 0.5 + 1e-9) << "the outline lies inside the bar";
    }
    std::size_t hover_fills = 0;
    std::size_t glyph_ink = 0;
    for (const canvas::Shape& s : out) {
        // The hover fill is compared with the plain colour, so it must not be faded although the
        // bar around it is. The colour also tells it apart from the other filled rectangles.
        if (const auto* r = std::get_if<canvas::FilledRect>(&s); r && r->color == kCellHover) {
            ++hover_fills;
            // The hover fill is cell 1, (228, 160) to (246, 178), drawn in by 1 point on each
            // side.
            EXPECT_EQ(r->min, (Vec2{229, 161}));
            EXPECT_EQ(r->max, (Vec2{245, 177}));
        }
        if (const auto* l = std::get_if<canvas::Segment>(&s); l && l->color == kGlyphColor)
            ++glyph_ink;
    }
    EXPECT_EQ(hover_fills, 1u);
    EXPECT_EQ(glyph_ink, 3u + 2u) << "Horizontal and Parallel strokes, unfaded";
    // With a single bar its marker is the last shape painted, so back() finds it; a second bar in
    // this test would break that.
    const auto& marker = std::get<canvas::FilledRect>(out.back());
    EXPECT_EQ(marker.color, fade(kFullyColor, 0.625));
    EXPECT_EQ(marker.min, (Vec2{247, 161}));

    EXPECT_EQ(cell_tip(bars[0].entries[1]), "Parallel (constraint 2)");
}

} // namespace bars_test
} // namespace zendral_ui::parametric
