// MVIEW from JSON: viewport counts, rectangles and arrangements, the option
// table, restoring model viewport configurations on paper, switching and
// locking viewports, viewports clipped by an object or a polygon, and the
// rows that share the runner (vports, vports.1 to vports.4, mview.polygonal).
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../view_test_util.hpp"
#include "cmd/layout/layout_lookup.hpp"
#include "cmd/layout/vp_create.hpp"
#include "mview_fixture.hpp"
#include "zendral_render/paper.hpp"

namespace {

using nlohmann::json;
using zendral_engine::EngineResult;
using zendral_engine::JsonValue;
using zendral_engine::edit_test::error_text;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::Viewport;
using zendral_model::VportConfig;
using zendral_model::VportTile;
namespace lay = zendral_engine::cmd::layout;
namespace vps = zendral_engine::cmd::layout::viewports;

// The tests compare messages in full, so a change of wording in the command has to be repeated
// here.
const std::string kMvjNoArea = "invalid parameters for `mview`: the viewport has no area";
const std::string kMvjBadCount = "invalid parameters for `mview`: count must be 1, 2, 3 or 4";

// The MVIEW sheet with the JSON runner and a look at one viewport.
struct CreateSheet : zendral_engine::edit_test::MviewSheet {
    // Runs a command by its registered name through the session, so the choice of the row and the
    // undo step are tested along with the viewport code.
    EngineResult<JsonValue> run(std::string_view name, const json& args) {
        return s.execute(name, args);
    }
    // Returns a copy. A handle that is no viewport records a failure and yields a default
    // Viewport, so the test goes on instead of dereferencing null.
    Viewport vp(Handle h) const {
        const auto* v = kind<Viewport>(h);
        EXPECT_NE(v, nullptr) << h.hex();
        return v ? *v : Viewport{};
    }
    // The layout must exist, because the sheet is dereferenced without a check. The name defaults
    // to the tab these tests work on.
    Bounds2 printable(const std::string& layout = "Layout1") const {
        return zendral_render::paper::sheet(drawing(), layout)->printable;
    }
};

// A viewport's rectangle, as (x0,y0)-(x1,y1) with whole numbers.
std::string mvj_rect_of(const Viewport& v) {
    // Rounding hides floating-point noise from divided rectangles. A viewport centred at (25,40),
    // 30 wide and 20 high, reads "(10,30)-(40,50)".
    const auto n = [](double x) { return std::to_string(static_cast<long long>(std::lround(x))); };
    return "(" + n(v.center.x - v.width / 2) + "," + n(v.center.y - v.height / 2) + ")-(" +
           n(v.center.x + v.width / 2) + "," + n(v.center.y + v.height / 2) + ")";
}

// Handles in the order the command reports them. A failed result gives an empty list, so a size
// check also catches a refusal; a successful reply without "viewports" throws from at().
std::vector<std::string> mvj_handles_of(const EngineResult<JsonValue>& r) {
    std::vector<std::string> out;
    if (r.ok())
        for (const json& h : r->get().at("viewports")) out.push_back(h.get<std::string>());
    return out;
}

// MVIEW with the arguments on a sheet of its own: `made` viewports when
// `error` is empty, else that refusal and no viewport; `label` names the case.
void mvj_expect_made_or_refused(const json& args, std::size_t made, const std::string& error,
                                const json& label) {
    // A fresh sheet per call, so that an empty viewport list proves the refusal made nothing and
    // earlier cases can't add to the count.
    CreateSheet t;
    auto r = t.run("mview", args);
    if (error.empty()) {
        EXPECT_EQ(mvj_handles_of(r).size(), made) << label << error_text(r);
    } else {
        EXPECT_EQ(error_text(r), error) << label;
        EXPECT_TRUE(t.viewports().empty()) << label;
    }
}

TEST(MviewJson, CountValues) {
    // One value of `count` and the number of viewports it should make.
    struct Case {
        json count;
        std::size_t made; // 0: refused with the count message
    };
    // Null counts as absent and gives one viewport. The type matters as well as the value: 2.0,
    // "2", true and [2] are refused although they could be converted. The last value is 2^64 - 1,
    // which would turn into -1 if it were narrowed to a signed integer before the range check.
    const std::vector<Case> cases = {
        {nullptr, 1},
        {1, 1},
        {2, 2},
        {4, 4},
        {0, 0},
        {5, 0},
        {2.0, 0},
        {"2", 0},
        {true, 0},
        {-1, 0},
        {json::array({2}), 0},
        {18446744073709551615ull, 0},
    };
    for (const Case& c : cases) {
        CreateSheet t;
        // Taken before the command, so a refused count must leave a drawing that compares equal to
        // it.
        const auto before = t.s.docs[t.s.current].drawing;
        auto r = t.run("mview", {{"count", c.count}});
        if (c.made == 0) {
            EXPECT_EQ(error_text(r), kMvjBadCount) << c.count;
            EXPECT_EQ(t.s.docs[t.s.current].drawing, before) << c.count;
        } else {
            // The reply and the layout are counted separately, so a viewport that is made but not
            // reported, or reported but not made, fails here.
            EXPECT_EQ(mvj_handles_of(r).size(), c.made) << c.count << ": " << error_text(r);
            EXPECT_EQ(t.viewports().size(), c.made) << c.count;
        }
    }
}

TEST(MviewJson, RectangleFromCornersOrThePrintableArea) {
    CreateSheet t;
    // Taken from one sheet and used for the others below, which are set up the same way.
    const Bounds2 area = t.printable();
    // Without a real width the comparisons below would prove nothing.
    ASSERT_LT(area.min.x, area.max.x);

    // Only p1, or a p2 that is no point: the printable area, p1 ignored.
    for (const json& args : {json{{"p1", {5, 5}}}, json{{"p1", {5, 5}}, {"p2", "nowhere"}},
                             json{{"p1", {5, 5}}, {"p2", {1, "x"}}}}) {
        CreateSheet u;
        auto r = u.run("mview", args);
        ASSERT_EQ(mvj_handles_of(r).size(), 1u) << args << error_text(r);
        // The entries are pairs of handle and viewport, hence `second`.
        const Viewport v = u.viewports().front().second;
        EXPECT_DOUBLE_EQ(v.width, area.max.x - area.min.x) << args;
        EXPECT_DOUBLE_EQ(v.height, area.max.y - area.min.y) << args;
        EXPECT_DOUBLE_EQ(v.center.x, (area.min.x + area.max.x) / 2) << args;
    }

    // Corners in any order, as arrays or typed points.
    auto r = t.run("mview", {{"p1", "40,30"}, {"p2", {10, 50}}});
    // The corners are sorted per axis: x from 40 and 10 gives 10 to 40, y from 30 and 50 gives 30
    // to 50.
    ASSERT_EQ(mvj_handles_of(r).size(), 1u) << error_text(r);
    EXPECT_EQ(mvj_rect_of(t.vp(*Handle::parse_hex(mvj_handles_of(r)[0]))), "(10,30)-(40,50)");

    // The far corner of a rectangle that starts at (0,0), so its coordinates are also the width
    // and height.
    struct Limit {
        json p2;
        std::string error; // empty: made
    };
    // The upper limit is inclusive and holds for each side: 10000000 passes, 10000001 is refused
    // as a width and as a height. The lower limit is above zero, since a height of 0.0000005
    // already counts as no area.
    const std::vector<Limit> limits = {
        {{10000000, 1}, ""},
        {{10000001, 1}, "invalid parameters for `mview`: the viewport is too large"},
        {{1, 10000001}, "invalid parameters for `mview`: the viewport is too large"},
        {{10, 0.0000005}, kMvjNoArea},
        {{0, 10}, kMvjNoArea},
    };
    // The corner itself serves as the label, so a failure shows which size broke the rule.
    for (const Limit& l : limits)
        mvj_expect_made_or_refused({{"p1", {0, 0}}, {"p2", l.p2}}, 1, l.error, l.p2);
}

TEST(MviewJson, ArrangementsOfTwoAndThree) {
    struct Case {
        int count;
        json arrangement;
        std::vector<std::string> rects;
    };
    // A 120 by 60 rectangle splits at x = 60 and y = 30. The order of the rectangles is part of
    // the check: left before right, top before bottom, and for "above" the large one first. With
    // three viewports a missing arrangement and the number 7 both put the large one on the right
    // and report it last. With four, "left" has no effect on the grid.
    const std::vector<Case> cases = {
        {2, nullptr, {"(0,0)-(60,60)", "(60,0)-(120,60)"}},
        {2, "Horizontal", {"(0,30)-(120,60)", "(0,0)-(120,30)"}},
        {3, nullptr, {"(0,30)-(60,60)", "(0,0)-(60,30)", "(60,0)-(120,60)"}},
        {3, "above", {"(0,30)-(120,60)", "(0,0)-(60,30)", "(60,0)-(120,30)"}},
        {3, 7, {"(0,30)-(60,60)", "(0,0)-(60,30)", "(60,0)-(120,60)"}},
        {4, "left", {"(0,30)-(60,60)", "(60,30)-(120,60)", "(0,0)-(60,30)", "(60,0)-(120,30)"}},
    };
    for (const Case& c : cases) {
        CreateSheet t;
        auto r = t.run("mview", {{"count", c.count},
                                 {"arrangement", c.arrangement},
                                 {"p1", {0, 0}},
                                 {"p2", {120, 60}}});
        // Stays empty when the command fails, so the comparison below fails and prints the error
        // text.
        std::vector<std::string> got;
        for (const std::string& h : mvj_handles_of(r))
            got.push_back(mvj_rect_of(t.vp(*Handle::parse_hex(h))));
        EXPECT_EQ(got, c.rects) << c.count << " " << c.arrangement << error_text(r);
    }
}

TEST(MviewJson, OptionTable) {
    // A value of `option` and either the refusal it gets or none.
    struct Case {
        json option;
        std::string error; // empty: ordinary viewports made
    };
    const std::string bad_option = "invalid parameters for `mview`: option must be fit, polygonal, "
                                   "object, on, off, lock or restore";
    // Spaces and letter case are ignored, and blank text or a value that is no string counts as no
    // option. Words must match exactly: "fitted", "onn" and "polygon" are refused although they
    // begin like an option or are the beginning of one. "corners" is accepted although the refusal
    // does not list it.
    const std::vector<Case> cases = {
        {"  FIT ", ""},
        {"f", ""},
        {"corners", ""},
        {"", ""},
        {"   ", ""},
        {7, ""},
        {nullptr, ""},
        {"fitted", bad_option},
        {"2", bad_option},
        {"onn", bad_option},
        {"polygon", bad_option},
    };
    // With a count of 2 in the arguments, the accepted words must still make two viewports, so
    // they are shown to leave `count` in force.
    for (const Case& c : cases)
        mvj_expect_made_or_refused({{"option", c.option}, {"count", 2}}, 2, c.error, c.option);
}

TEST(MviewJson, ModelTabAndTheVportsRows) {
    CreateSheet t;
    // A document without a layout is in the Model tab.
    t.s.docs[t.s.current].layout.reset();
    const std::string refusal =
        std::string("invalid parameters for `mview`: ") + std::string(lay::kModelTabRefusal);
    EXPECT_EQ(error_text(t.run("mview", json::object())), refusal);
    // "vports" runs the MVIEW runner, whose messages name mview.
    EXPECT_EQ(error_text(t.run("vports", {{"count", 2}})), refusal);

    // A named layout works from the Model tab, in any letter case.
    auto r = t.run("mview", {{"layout", "LAYOUT2"}, {"count", 2}});
    EXPECT_EQ(mvj_handles_of(r).size(), 2u) << error_text(r);
    EXPECT_EQ(t.viewports("Layout2").size(), 2u);
    // Making viewports on a named layout must not switch the user to that layout.
    EXPECT_FALSE(t.s.docs[t.s.current].layout.has_value());

    // vports.2 in the Model tab without `layout` divides model space instead.
    r = t.run("vports.2", json::object());
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_TRUE(t.viewports("Layout1").empty());
    // The division lives in the session's model tiles and not as viewport entities, which is why
    // Layout1 is checked to be empty as well.
    EXPECT_EQ(t.s.model_tiles().size(), 2u);
    // With `layout` it makes two paper viewports there; a wrong one names vports.
    r = t.run("vports.2", {{"layout", "Layout1"}, {"arrangement", "horizontal"}});
    EXPECT_EQ(mvj_handles_of(r).size(), 2u) << error_text(r);
    EXPECT_EQ(error_text(t.run("vports.3", {{"layout", "Sheet 9"}})),
              "invalid parameters for `vports`: no layout `Sheet 9`");

    // On a layout tab the numbered rows make their count of viewports, and
    // "vports" takes its count from the arguments.
    CreateSheet u;
    EXPECT_EQ(mvj_handles_of(u.run("vports", {{"count", 2}})).size(), 2u);
    for (const auto& [row, n] : std::vector<std::pair<std::string, std::size_t>>{
             {"vports.1", 1}, {"vports.3", 3}, {"vports.4", 4}}) {
        // The count of 2 contradicts each of these rows and must lose to the number in the name.
        // Viewports pile up on this sheet, so the handles in the reply are counted and not those
        // on the layout.
        auto made = u.run(row, {{"count", 2}});
        EXPECT_EQ(mvj_handles_of(made).size(), n) << row << error_text(made);
    }
}

TEST(MviewJson, NumbersFollowTheLargestOfAllLayouts) {
    CreateSheet t;
    // Layout2 is filled first, so numbering that started afresh on each layout would show up as
    // repeated ids.
    ASSERT_TRUE(t.run("mview", {{"layout", "Layout2"}, {"count", 2}}).ok());
    auto r = t.run("mview", {{"count", 2}});
    ASSERT_EQ(mvj_handles_of(r).size(), 2u);
    std::vector<std::uint32_t> ids;
    for (const auto& [h, v] : t.viewports()) ids.push_back(v.id);
    std::vector<std::uint32_t> other;
    for (const auto& [h, v] : t.viewports("Layout2")) other.push_back(v.id);
    ASSERT_EQ(other.size(), 2u);
    // The last id on Layout2 is taken as the largest, which relies on viewports being listed in
    // the order they were made. If Layout2 ended at n, Layout1 must get n + 1 and n + 2.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{other[1] + 1, other[1] + 2}));
}

// --- restore ---

VportTile mvj_tile(Vec2 lo, Vec2 hi, Vec2 center = {5, 5}, double height = 10, double aspect = 0) {
    // The corners are fractions of the area being divided, 0 to 1 from its lower left. The default
    // aspect of 0 means none is known, so the view height is kept as it is.
    return VportTile{lo, hi, center, height, aspect};
}

TEST(MviewRestore, TileRectAndView) {
    const Bounds2 r{{100, 0}, {300, 100}};
    // The fractions are clamped to 0 to 1 first, giving 0.5 to 1 across and 0 to 0.5 up. In a
    // rectangle 200 wide from x = 100 and 100 high that is x from 100 + 0.5 * 200 = 200 to 300,
    // and y from 0 to 50.
    const auto a = vps::tile_rect(mvj_tile({0.5, -1}, {2, 0.5}), r);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->min, (Vec2{200, 0}));
    EXPECT_EQ(a->max, (Vec2{300, 50}));
    const double nan = std::nan("");
    EXPECT_FALSE(vps::tile_rect(mvj_tile({nan, 0}, {1, 1}), r));
    // A tile 0.0000005 of the width is too thin. The test is on the fractions and not on the
    // resulting size, as the collapsed rectangle below, which has no size at all, is still
    // returned.
    EXPECT_FALSE(vps::tile_rect(mvj_tile({0.3, 0}, {0.3000005, 1}), r));
    EXPECT_FALSE(vps::tile_rect(mvj_tile({0, 2}, {1, 3}), r)); // clamped to no height
    // An inverted rectangle collapses every tile onto its lower-left corner.
    const auto flat = vps::tile_rect(mvj_tile({0, 0}, {1, 1}), Bounds2{{5, 5}, {1, 1}});
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->min, (Vec2{5, 5}));
    EXPECT_EQ(flat->max, (Vec2{5, 5}));

    // A tile, the rectangle it is shown in and the view height that should come out.
    struct ViewCase {
        VportTile t;
        Bounds2 rect;
        double height; // < 0: no view
    };
    // The view must still show the tile's full width. Height 10 with aspect 2 is 20 wide; a square
    // shows as much across as up, so the height grows to 20. A 400 by 100 rectangle already shows
    // 40 across and keeps 10. In the last case the width is 1e301 and the rectangle's aspect
    // 1e-12, so the height would be 1e313, beyond a double, and there is no view.
    const std::vector<ViewCase> views = {
        {mvj_tile({0, 0}, {1, 1}, {5, 5}, 10, 2), {{0, 0}, {100, 100}}, 20},   // square: doubled
        {mvj_tile({0, 0}, {1, 1}, {5, 5}, 10, 2), {{0, 0}, {400, 100}}, 10},   // wider: kept
        {mvj_tile({0, 0}, {1, 1}, {5, 5}, 10, 0), {{0, 0}, {100, 100}}, 10},   // no aspect
        {mvj_tile({0, 0}, {1, 1}, {5, 5}, 10, nan), {{0, 0}, {100, 100}}, 10}, // unusable aspect
        {mvj_tile({0, 0}, {1, 1}, {5, 5}, 0, 2), {{0, 0}, {100, 100}}, -1},
        {mvj_tile({0, 0}, {1, 1}, {nan, 5}, 10, 2), {{0, 0}, {100, 100}}, -1},
        {mvj_tile({0, 0}, {1, 1}, {5, 5}, 10, 1e300), {{0, 0}, {1e-10, 100}}, -1}, // overflows
    };
    for (const ViewCase& c : views) {
        // Stored as an optional result: a height of zero, a centre that is no number or an
        // overflow gives none, and the caller has to test for that before use.
        const auto v = vps::tile_view(c.t, c.rect);
        if (c.height < 0) {
            EXPECT_FALSE(v) << c.t.height;
        } else {
            ASSERT_TRUE(v) << c.t.height;
            EXPECT_DOUBLE_EQ(v->height, c.height);
            EXPECT_EQ(v->center, c.t.center);
        }
    }
}

TEST(MviewRestore, ActiveArrangementInAnyLetterCase) {
    CreateSheet t;
    t.s.docs[t.s.current].layout.reset();
    // Run in the Model tab, this divides model space into two tiles, which are what *ACTIVE stands
    // for afterwards. It has to come before the switch to Layout1.
    ASSERT_TRUE(t.run("-vports", {{"option", "2"}}).ok());
    t.show("Layout1");
    auto r =
        t.run("mview",
              {{"option", "Restore"}, {"name", " *ACTIVE "}, {"p1", {0, 0}}, {"p2", {200, 100}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    // The reply carries the name without the spaces around it.
    EXPECT_EQ(r->get().at("configuration"), "*ACTIVE");
    std::vector<std::string> rects;
    for (const auto& [h, v] : t.viewports()) rects.push_back(mvj_rect_of(v));
    // The two tiles are halves side by side, so a 200 wide rectangle splits at x = 100, left tile
    // first.
    EXPECT_EQ(rects, (std::vector<std::string>{"(0,0)-(100,100)", "(100,0)-(200,100)"}));
}

TEST(MviewRestore, NamedConfigurations) {
    CreateSheet t;
    VportConfig many{"Many", {}};
    // Seventy equal strips, six more than are restored. The centre's x is the tile's index, so a
    // viewport shows which tile it came from.
    for (int i = 0; i < 70; ++i)
        many.tiles.push_back(mvj_tile({i / 70.0, 0}, {(i + 1) / 70.0, 1}, {double(i), 0}, 4));
    VportConfig wide{"Wide", {mvj_tile({0, 0}, {1, 1}, {5, 6}, 10, 2)}};
    VportConfig unusable{"Empty",
                         {mvj_tile({0.5, 0}, {0.5, 1}), mvj_tile({0, 0}, {1, 1}, {0, 0}, 1, 1)}};
    // Now neither tile can be used: the first has no width and the second has a corner that is no
    // number. The configuration exists but yields nothing.
    unusable.tiles[1].lowerLeft.x = std::nan("");
    t.setup().vport_configs = {many, wide, unusable};

    // At most the first 64 tiles.
    auto r = t.run("mview", {{"option", "r"}, {"name", "many"}, {"p1", {0, 0}}, {"p2", {700, 10}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(mvj_handles_of(r).size(), 64u);
    const auto made = t.viewports();
    ASSERT_EQ(made.size(), 64u);
    // Each strip is 700 / 70 = 10 wide, so index 63, the last one restored, spans 630 to 640.
    EXPECT_EQ(mvj_rect_of(made[63].second), "(630,0)-(640,10)");
    EXPECT_EQ(made[63].second.viewCenter, (Vec2{63, 0}));

    // A tile twice as wide as high in a square viewport: twice the height.
    CreateSheet u;
    // A separate sheet, since the first already holds 64 viewports.
    u.setup().vport_configs = {wide};
    r = u.run("mview", {{"option", "restore"}, {"name", "Wide"}, {"p1", {0, 0}}, {"p2", {50, 50}}});
    ASSERT_EQ(mvj_handles_of(r).size(), 1u) << error_text(r);
    const Viewport v = u.viewports().front().second;
    // The tile's view is 10 high and 20 wide, and a square viewport must be 20 high to show that
    // width.
    EXPECT_DOUBLE_EQ(v.viewHeight, 20.0);
    EXPECT_EQ(v.viewCenter, (Vec2{5, 6}));

    // Without corners the printable area is divided.
    CreateSheet w;
    w.setup().vport_configs = {wide};
    r = w.run("mview", {{"option", "restore"}, {"name", "wide"}});
    ASSERT_EQ(mvj_handles_of(r).size(), 1u) << error_text(r);
    EXPECT_DOUBLE_EQ(w.viewports().front().second.width, w.printable().max.x - w.printable().min.x);

    // Errors change nothing.
    CreateSheet e;
    e.setup().vport_configs = {unusable};
    // Compared once at the end, so it covers the refusals in between together.
    const auto before = e.s.docs[e.s.current].drawing;
    EXPECT_EQ(error_text(e.run("mview", {{"option", "restore"}, {"name", "Empty"}})),
              "Viewport configuration \"Empty\" has no viewports to restore.");
    // The message quotes at most 64 characters of the name, so a long one can't flood it.
    const std::string long_name(100, 'n');
    EXPECT_EQ(error_text(e.run("mview", {{"option", "restore"}, {"name", long_name}})),
              "Could not find viewport configuration \"" + std::string(64, 'n') + "\".");
    // This configuration has no usable tile either, yet the size is what gets reported: the
    // rectangle is checked before the tiles.
    EXPECT_EQ(
        error_text(e.run(
            "mview",
            {{"option", "restore"}, {"name", "Empty"}, {"p1", {0, 0}}, {"p2", {20000000, 5}}})),
        "invalid parameters for `mview`: the viewport is too large");
    // The name is missing too, but the Model tab is refused first. Clearing the layout changes the
    // document and not the drawing, so the comparison below still holds.
    e.s.docs[e.s.current].layout.reset();
    EXPECT_EQ(error_text(e.run("mview", {{"option", "restore"}})),
              std::string("invalid parameters for `mview`: ") + std::string(lay::kModelTabRefusal));
    EXPECT_EQ(e.s.docs[e.s.current].drawing, before);
}

// --- on, off, lock ---

TEST(MviewSwitch, OffLeavesTheViewportWorkedThrough) {
    CreateSheet t;
    // This viewport is also entered, so the user works in model space through it; the second one
    // is merely placed on the sheet.
    const Handle inside = zendral_engine::view_test::enter_viewport(t.s, 50, 40, {0, 0}, 10);
    const Handle other = t.viewport_at({{200, 10}, {250, 60}});
    ASSERT_TRUE(t.s.docs[t.s.current].active_viewport);

    // Switching another viewport off keeps the user where they are.
    auto r = t.run("mview", {{"option", "off"}, {"handle", other.hex()}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), (json{{"on", false}, {"viewports", {other.hex()}}}));
    EXPECT_EQ(t.s.docs[t.s.current].active_viewport, inside);

    // The list now includes the viewport the user is in, so it must be left: no active viewport
    // remains and the current space is the paper of Layout1. The other one is already off, and
    // switching it off again is no error.
    r = t.run("mview", {{"option", "OFF"}, {"handles", {inside.hex(), other.hex()}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_FALSE(t.vp(inside).on);
    EXPECT_FALSE(t.s.docs[t.s.current].active_viewport);
    EXPECT_EQ(t.s.space(), Space::paper("Layout1"));

    // The selection designates them when no handle is given.
    t.s.set_selection({other});
    // Only the selected viewport comes back on; the one switched off above stays off.
    r = t.run("mview", {{"option", "on"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_TRUE(t.vp(other).on);
    EXPECT_FALSE(t.vp(inside).on);
}

TEST(MviewSwitch, LockValuesAndErrors) {
    CreateSheet t;
    const Handle a = t.viewport_at({{0, 0}, {50, 50}});
    const Handle b = t.viewport_at({{60, 0}, {110, 50}});
    const std::string locked_required =
        "invalid parameters for `mview`: `locked` (true/false) is required";
    const std::string none_given =
        "invalid parameters for `mview`: no viewport given (pass `handles` or select viewports)";

    // A value of `locked` and what it should lead to.
    struct Case {
        json args;
        std::string error;   // empty: done
        bool locked = false; // the value both viewports then hold
    };
    // The accepted values alternate between true and false, so after the first each must really
    // change both viewports; a command that did nothing would fail on the next case. Booleans and
    // on/off in any letter case are taken, while "yes" and 1 are refused.
    const std::vector<Case> cases = {
        {{{"locked", true}}, "", true},         {{{"locked", "OFF"}}, "", false},
        {{{"locked", "On"}}, "", true},         {{{"locked", false}}, "", false},
        {{{"locked", "yes"}}, locked_required}, {{{"locked", 1}}, locked_required},
        {json::object(), locked_required},
    };
    for (const Case& c : cases) {
        // A copy, because the shared option and handles are added to it. The case without `locked`
        // thus still names two valid viewports, and the missing value is its one error.
        json args = c.args;
        args["option"] = "lock";
        args["handles"] = {a.hex(), b.hex()};
        auto r = t.run("mview", args);
        if (c.error.empty()) {
            ASSERT_TRUE(r.ok()) << args << error_text(r);
            EXPECT_EQ(r->get(), (json{{"locked", c.locked}, {"viewports", {a.hex(), b.hex()}}}));
            EXPECT_EQ(t.vp(a).locked, c.locked) << args;
            EXPECT_EQ(t.vp(b).locked, c.locked) << args;
        } else {
            EXPECT_EQ(error_text(r), c.error) << args;
        }
    }

    // `locked` is checked before anything is looked up, even in the Model tab.
    t.s.docs[t.s.current].layout.reset();
    EXPECT_EQ(error_text(t.run("mview", {{"option", "lock"}, {"handle", "FFFF"}})),
              locked_required);
    // The cases below need a layout tab again, or the tab would be refused before the handles are
    // looked at.
    t.show("Layout1");

    // Nothing designated, or only handles that are no viewports of the layout.
    const Handle line = t.line({0, 0}, {1, 1}, Space::paper("Layout1"));
    for (const json& args :
         {json{{"option", "on"}}, json{{"option", "off"}, {"handle", line.hex()}},
          json{{"option", "lock"}, {"locked", true}, {"handles", {"FFFF"}}}})
        EXPECT_EQ(error_text(t.run("mview", args)), none_given) << args;
    // A wrong type for `handles` gets its own message instead of being treated as nothing given.
    EXPECT_EQ(error_text(t.run("mview", {{"option", "on"}, {"handles", "2A"}})),
              "`handles` must be an array of object handles, got \"2A\"");
}

// --- clipped viewports ---

TEST(MviewClipped, ObjectArgument) {
    CreateSheet t;
    const std::string required =
        "invalid parameters for `mview`: `object` (a closed object's handle) is required";
    // Null, text that is no hexadecimal number, a negative number, a fraction and an array: none
    // can be a handle, so they get the same message as a missing argument.
    for (const json& object : {json(nullptr), json("zz"), json(-3), json(2.5), json::array()})
        EXPECT_EQ(error_text(t.run("mview", {{"option", "object"}, {"object", object}})), required)
            << object;
    EXPECT_EQ(error_text(t.run("mview", {{"option", "o"}})), required);

    // Added here to learn which handle the first object on a new sheet gets. The refusals above
    // must not have used one up, or the handles would differ in the loop below.
    const Handle circle =
        t.add(EntityKind{zendral_model::Circle{{50, 50, 0}, 20}}, Space::paper("Layout1"));
    // The handle is accepted as hexadecimal text and as a plain number.
    for (const json& object : {json(circle.hex()), json(circle.value)}) {
        CreateSheet u;
        const Handle c =
            u.add(EntityKind{zendral_model::Circle{{50, 50, 0}, 20}}, Space::paper("Layout1"));
        // The argument was built from the first sheet's handle, so the run means something only if
        // this sheet gave its circle the same one.
        ASSERT_EQ(c, circle);
        auto r = u.run("mview", {{"option", "object"}, {"object", object}});
        ASSERT_TRUE(r.ok()) << error_text(r);
        const auto made = u.viewports();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(r->get(), (json{{"boundary", c.hex()}, {"viewport", made[0].first.hex()}}));
        EXPECT_EQ(made[0].second.clip, c);
        // The viewport takes the boundary's bounding box: centre 50 and radius 20 give 30 to 70 on
        // both axes.
        EXPECT_EQ(mvj_rect_of(made[0].second), "(30,30)-(70,70)");
    }
}

TEST(MviewClipped, PolygonalViewports) {
    CreateSheet t;
    const json triangle = {{0, 0}, {100, 0}, {100, 50}};
    // The polygonal row makes a polygonal viewport whatever `option` says.
    auto r = t.run("mview.polygonal", {{"option", "fit"}, {"points", triangle}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    const auto made = t.viewports();
    ASSERT_EQ(made.size(), 1u);
    // The boundary is a new object made by the command, so its handle can be learned only from the
    // reply.
    const Handle boundary = *Handle::parse_hex(r->get().at("boundary").get<std::string>());
    EXPECT_EQ(r->get().at("viewport"), made[0].first.hex());
    EXPECT_EQ(made[0].second.clip, boundary);
    const auto* pl = t.kind<zendral_model::LwPolyline>(boundary);
    ASSERT_NE(pl, nullptr);
    // Closed by its flag, with the three given points and no repeat of the first one.
    EXPECT_TRUE(pl->closed);
    EXPECT_EQ(pl->vertices.size(), 3u);
    EXPECT_EQ(mvj_rect_of(made[0].second), "(0,0)-(100,50)");

    // A polygon that encloses nothing, or whose viewport is refused after
    // its boundary was added, leaves nothing behind.
    CreateSheet u;
    // Counts every object on the paper, not just viewports, so a boundary left behind would be
    // noticed.
    const std::size_t before = u.count(Space::paper("Layout1"));
    // Three points are enough in number, but they lie on one line and enclose nothing.
    EXPECT_EQ(error_text(u.run("mview", {{"option", "p"}, {"points", {{0, 0}, {5, 0}, {10, 0}}}})),
              "invalid parameters for `mview`: the polygon has no area");
    // Called directly and not through the session's command runner, so removing the boundary must
    // be the function's own work. The polygon has area, but its box is 20000000 wide and exceeds
    // the largest size.
    auto huge =
        vps::mview_polygonal(u.s, {{"points", {{0, 0}, {20000000, 0}, {20000000, 20000000}}}});
    EXPECT_FALSE(huge.ok());
    EXPECT_EQ(u.count(Space::paper("Layout1")), before) << error_text(huge);
    // Two points make no polygon. A position of 0 means the message begins with this text; the
    // rest of the wording is left open.
    EXPECT_EQ(error_text(u.run("mview.polygonal", {{"points", {{0, 0}, {1, 1}}}}))
                  .find("invalid parameters for `mview`"),
              0u);
    EXPECT_EQ(u.count(Space::paper("Layout1")), before);
    // Arguments that are no object make no ordinary viewport either.
    for (const json& args : {json(nullptr), json::array(), json(5)}) {
        EXPECT_EQ(error_text(u.run("mview.polygonal", args)).find("invalid parameters for `mview`"),
                  0u)
            << args;
        EXPECT_EQ(u.count(Space::paper("Layout1")), before) << args;
    }
}

TEST(MviewJson, OneUndoStepTitledByTheRow) {
    CreateSheet t;
    // Compared as a difference, so steps already recorded while the sheet was set up don't matter.
    const std::size_t steps = t.s.docs[t.s.current].undo.size();
    ASSERT_TRUE(t.run("vports.3", json::object()).ok());
    // Must hold before the last step is read, since back() on an empty list is undefined.
    ASSERT_EQ(t.s.docs[t.s.current].undo.size(), steps + 1);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "3 Viewports");
    // A single undo has to remove all three viewports.
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_TRUE(t.viewports().empty());
}

} // namespace
