// REVERSE, FLATTEN and CHSPACE: the geometry each kind gets (hand-worked
// fixtures), what is passed over, the JSON results and refusals, and the
// typed commands with their count lines, cancel and one undo step.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/objectedit/selop.hpp"
#include "zendral_model/entity_json.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_engine::tests::error_text;
using zendral_geom::PolyVertex;
using zendral_geom::Spline;
using zendral_model::Boxed;
using zendral_model::LwPolyline;
using zendral_model::Polyline3d;
using zendral_model::Vec3;
using zendral_model::Viewport;

// Takes full 3D ends, so a case can give the z values that flattening drops; the fixture's
// line_kind is handed ends with two coordinates instead.
EntityKind selop_line3(Vec3 a, Vec3 b) {
    return EntityKind{zendral_model::Line{a, b}};
}

// The width comes before the elevation, so a call ending in "0, 7" means no constant width and
// elevation 7. The defaults stand for a plain polyline, which lets a case spell out just the
// fields whose survival or change it checks.
EntityKind selop_pline(std::vector<PolyVertex> vertices, bool closed, double width = 0.0,
                       double elevation = 0.0, bool plinegen = false) {
    LwPolyline pl;
    pl.vertices = std::move(vertices);
    pl.closed = closed;
    pl.const_width = width;
    pl.elevation = elevation;
    pl.plinegen = plinegen;
    return EntityKind{std::move(pl)};
}

EntityKind selop_3dpoly(std::vector<Vec3> points, bool closed) {
    return EntityKind{Polyline3d{std::move(points), closed}};
}

EntityKind selop_spline(Spline s) {
    return EntityKind{Boxed<Spline>(std::move(s))};
}

// A rational quadratic with fit data and end tangents.
Spline selop_fitted_spline() {
    // A quadratic with four control points needs 4 + 2 + 1 = 7 knots. The one inner knot, 1, lies
    // off the middle of the range 0 to 3, so a reversal that left the knots as they are would show
    // up as a mismatch.
    Spline s;
    s.degree = 2;
    s.knots = {0, 0, 0, 1, 3, 3, 3};
    s.control = {{0, 0}, {2, 4}, {6, 4}, {8, 0}};
    // Three weights for four control points. Turned as it stands, the list would read {1, 2, 1}
    // again and put the 2 on (6, 4); filled up to {1, 2, 1, 1} first, it turns into {1, 1, 2, 1}
    // and the 2 stays with (2, 4).
    s.weights = {1, 2, 1};
    s.fit = {{0, 0}, {4, 3}, {8, 0}};
    s.fit_opts.start_tangent = zendral_geom::Vec2{1, 0};
    s.fit_opts.end_tangent = zendral_geom::Vec2{0, -1};
    return s;
}

::testing::AssertionResult selop_same(const EntityKind& got, const EntityKind& want) {
    // The verdict comes from ==, with no tolerance added here, and the JSON is built just for the
    // failure text. Returning an AssertionResult lets EXPECT_TRUE print both kinds instead of a
    // bare false.
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << zendral_model::to_json_value(got).dump() << "\nexpected "
           << zendral_model::to_json_value(want).dump();
}

// A polyline vertex carries the bulge and the two widths of the segment that leaves it. Run the
// other way, a segment leaves from its other end, so its data moves to that vertex, the bulge
// changes sign and the start and end widths swap.
TEST(SelopReverse, EachKindRunsTheOtherWay) {
    Spline reversed = selop_fitted_spline();
    // Knots are mirrored in their range and read from the back: k becomes 0 + 3 - k, so the inner
    // knot 1 turns into 2 while the triple knots at both ends stay triple.
    reversed.knots = {0, 0, 0, 2, 3, 3, 3};
    reversed.control = {{8, 0}, {6, 4}, {2, 4}, {0, 0}};
    reversed.weights = {1, 1, 2, 1}; // the missing last weight counts as 1
    reversed.fit = {{8, 0}, {4, 3}, {0, 0}};
    // The tangents trade places and change sign, because the curve now leaves where it used to
    // arrive: the old end tangent (0, -1) gives the start tangent (0, 1), and the old start
    // tangent (1, 0) gives the end tangent (-1, 0).
    reversed.fit_opts.start_tangent = zendral_geom::Vec2{0, 1};
    reversed.fit_opts.end_tangent = zendral_geom::Vec2{-1, 0};

    struct Case {
        const char* name;
        EntityKind before;
        EntityKind after;
        // False for a kind that reverse passes over: the call still succeeds, but reports 0 and
        // leaves the object as it was.
        bool counted;
    };
    // In the open polyline the segment from (10, 0) to (10, 10) has bulge -0.3 and widths 3, 4;
    // reversed, it leaves (10, 10) with 0.3 and 4, 3. The old last vertex's 0.9, 7, 8 belong to no
    // segment and end up as zeros. In the closed one the last vertex's 0.3, 5, 6 describe the
    // closing segment, so they move to (0, 0) as -0.3, 6, 5. A single vertex has nothing to turn
    // and keeps its data, yet is counted.
    const std::vector<Case> cases = {
        {"line", selop_line3({1, 2, 3}, {4, 5, 6}), selop_line3({4, 5, 6}, {1, 2, 3}), true},
        {"open polyline: shapes and widths follow their segments",
         selop_pline({{{0, 0}, 0.5, 1, 2}, {{10, 0}, -0.3, 3, 4}, {{10, 10}, 0.9, 7, 8}}, false,
                     0.5, 2.0, true),
         selop_pline({{{10, 10}, 0.3, 4, 3}, {{10, 0}, -0.5, 2, 1}, {{0, 0}, 0, 0, 0}}, false, 0.5,
                     2.0, true),
         true},
        {"closed polyline: the closing segment turns too",
         selop_pline({{{0, 0}, 0.1, 1, 2}, {{10, 0}, 0.2, 3, 4}, {{10, 10}, 0.3, 5, 6}}, true),
         selop_pline({{{10, 10}, -0.2, 4, 3}, {{10, 0}, -0.1, 2, 1}, {{0, 0}, -0.3, 6, 5}}, true),
         true},
        {"single vertex", selop_pline({{{3, 3}, 0.4, 1, 1}}, false),
         selop_pline({{{3, 3}, 0.4, 1, 1}}, false), true},
        {"3D polyline", selop_3dpoly({{0, 0, 0}, {1, 0, 2}, {1, 1, 5}}, true),
         selop_3dpoly({{1, 1, 5}, {1, 0, 2}, {0, 0, 0}}, true), true},
        {"spline", selop_spline(selop_fitted_spline()), selop_spline(reversed), true},
        {"arc", EntityKind{zendral_model::Arc{{0, 0, 0}, 2, 0, 1}},
         EntityKind{zendral_model::Arc{{0, 0, 0}, 2, 0, 1}}, false},
        {"circle", EntityKind{zendral_model::Circle{{0, 0, 0}, 2}},
         EntityKind{zendral_model::Circle{{0, 0, 0}, 2}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet t;
        const Handle h = t.add(c.before);
        auto r = t.s.execute("reverse", {{"handles", {h.hex()}}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(r->get(), (json{{"reversed", c.counted ? 1 : 0}}));
        EXPECT_TRUE(selop_same(t.get(h)->kind, c.after));
    }
}

// One list mixes two usable lines with one on a locked layer and a handle that names nothing. The
// unusable entries do not make the call fail; they are just missing from the count, so four
// handles give 2.
TEST(SelopReverse, LockedObjectsAndUnknownHandlesArePassedOver) {
    Sheet t;
    const Handle open = t.line({0, 0}, {1, 0});
    const Handle fixed = t.line({0, 5}, {1, 5}, Space::model(), "Fixed");
    const Handle in_layout = t.line({0, 9}, {1, 9}, Space::paper("Layout1"));
    t.lock("Fixed");
    auto r =
        t.s.execute("reverse", {{"handles", {open.hex(), fixed.hex(), "FFFFF", in_layout.hex()}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get(), (json{{"reversed", 2}})) << "objects of any space are reversed";
    EXPECT_TRUE(selop_same(t.get(fixed)->kind, line_kind({0, 5}, {1, 5})));
    EXPECT_TRUE(selop_same(t.get(in_layout)->kind, line_kind({1, 9}, {0, 9})));
    // What is refused is the shape of the argument. "1A" reads like a hex handle, but a bare
    // string is not an array, and the message quotes the JSON value it got, quotation marks
    // included.
    EXPECT_EQ(error_text(t.s.execute("reverse", {{"handles", "1A"}})),
              "`handles` must be an array of object handles, got \"1A\"");
}

// Expected kinds are mostly copies of the input with the z values cleared by hand, so a field not
// named here has to come through flattening unchanged.
TEST(SelopFlatten, EachKindLandsInThePlane) {
    zendral_model::Text text;
    text.insert = {1, 2, 3};
    text.alignPt = Vec3{4, 5, 6};
    text.value = "t";
    zendral_model::Text flat_text = text;
    flat_text.insert = {1, 2, 0};
    flat_text.alignPt = Vec3{4, 5, 0};

    zendral_model::Dimension dim;
    // The four points sit at heights 1, 2, 3 and 4, so one that was forgotten leaves a z that
    // tells which it was.
    dim.defpt = {0, 10, 1};
    dim.textMid = {10, 10, 2};
    dim.p13 = {0, 0, 3};
    dim.p14 = {20, 0, 4};
    dim.block = "*D3";
    zendral_model::Dimension flat_dim = dim;
    // The copy was taken with the block name set, so the comparison also requires "*D3" to survive
    // while the four heights go to 0.
    flat_dim.defpt.z = flat_dim.textMid.z = flat_dim.p13.z = flat_dim.p14.z = 0;
    // The block that draws it is drawn again under its name.

    zendral_model::Ellipse el{{1, 1, 3}, {3, 0, 4}, 0.5, 0, 6.283185307179586};
    // The axis (3, 0, 4) has length 5 and becomes (3, 0, 0) with length 3: dropping z shortens it,
    // and neither the axis nor the 0.5 is adjusted to make up for that.
    zendral_model::Ellipse flat_el{{1, 1, 0}, {3, 0, 0}, 0.5, 0, 6.283185307179586};

    // The expected spline for this helix is taken from its own spline3(), so the case pins down
    // which curve replaces the helix rather than the numbers in it.
    zendral_model::Helix helix;
    helix.center = {0, 0, 2};
    helix.baseRadius = 3;
    helix.height = 6;
    helix.turns = 1;

    zendral_model::Attrib attrib;
    attrib.tag = "T";
    attrib.text = text;
    attrib.multiline = zendral_model::MultilineAttrib{};
    // The multiline text has an insertion point of its own at height 9, besides the two points of
    // the plain text at 3 and 6. All three have to reach 0 for the attribute to match.
    attrib.multiline->mtext.insert = {7, 8, 9};
    zendral_model::Attrib flat_attrib = attrib;
    flat_attrib.text = flat_text;
    flat_attrib.multiline->mtext.insert = {7, 8, 0};

    zendral_model::Insert insert;
    insert.block = "B";
    insert.insert = {1, 1, 4};
    // Nesting the attribute checks that flattening a block reference goes on into its attributes
    // and their multiline text, not just to its insertion point.
    insert.attribs = {attrib};
    zendral_model::Insert flat_insert = insert;
    flat_insert.insert = {1, 1, 0};
    flat_insert.attribs = {flat_attrib};

    zendral_model::MLeader mleader;
    mleader.leaders = {{{0, 0, 1}, {2, 2, 2}}};
    mleader.landing = {3, 3, 3};
    // The same block reference as above, but held by a multileader. Here its position alone drops
    // to 0 and the attributes inside keep their heights, so the two expected results differ on
    // purpose for one input.
    mleader.block = insert;
    zendral_model::MLeader flat_mleader = mleader;
    flat_mleader.leaders = {{{0, 0, 0}, {2, 2, 0}}};
    flat_mleader.landing = {3, 3, 0};
    flat_mleader.block->insert = {1, 1, 0}; // its attributes are left as they are

    zendral_model::Hatch hatch;
    hatch.elevation = 5;
    zendral_model::Hatch flat_hatch = hatch;
    flat_hatch.elevation = 0;

    zendral_model::Image image;
    image.insert = {1, 1, 1};
    // The vectors are plain extents, not directions: u goes from (1, 0, 1) to (1, 0, 0) and v from
    // (0, 2, 2) to (0, 2, 0), where making v a unit vector would give (0, 1, 0).
    image.u = {1, 0, 1};
    image.v = {0, 2, 2};
    zendral_model::Image flat_image = image;
    flat_image.insert = {1, 1, 0};
    flat_image.u = {1, 0, 0}; // not made unit again
    flat_image.v = {0, 2, 0};

    zendral_model::Tolerance tolerance;
    tolerance.insert = {4, 4, 4};
    tolerance.dir = {1, 0, 3};
    zendral_model::Tolerance flat_tolerance = tolerance;
    flat_tolerance.insert = {4, 4, 0};
    flat_tolerance.dir = {1, 0, 0};

    // The four corners lie at different heights, so the face is not flat beforehand. The 5 after
    // them is no coordinate and has to stay.
    zendral_model::Face3d face{{{{0, 0, 1}, {1, 0, 2}, {1, 1, 3}, {0, 1, 4}}}, 5};
    zendral_model::Face3d flat_face{{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, 5};

    struct Case {
        const char* name;
        EntityKind before;
        EntityKind after;
    };
    // Rays and construction lines hold a direction that is made unit again once z is gone: (3, 4,
    // 7) leaves (3, 4) of length 5, hence (0.6, 0.8, 0). Straight up, (0, 0, 1) leaves length 0,
    // which cannot be divided by, so the direction stays (0, 0, 0). The 3D polyline changes kind:
    // its heights 1, 2 and 9 vanish, the closed flag is kept and the vertices carry no bulge.
    const std::vector<Case> cases = {
        {"line", selop_line3({1, 2, 3}, {4, 5, 6}), selop_line3({1, 2, 0}, {4, 5, 0})},
        {"point", EntityKind{zendral_model::Point{{1, 2, 3}, 0.5}},
         EntityKind{zendral_model::Point{{1, 2, 0}, 0.5}}},
        {"arc", EntityKind{zendral_model::Arc{{1, 2, 3}, 4, 0.1, 0.2}},
         EntityKind{zendral_model::Arc{{1, 2, 0}, 4, 0.1, 0.2}}},
        {"attribute definition and its multiline text",
         EntityKind{Boxed<zendral_model::Attrib>(attrib)},
         EntityKind{Boxed<zendral_model::Attrib>(flat_attrib)}},
        {"block reference and its attributes", EntityKind{Boxed<zendral_model::Insert>(insert)},
         EntityKind{Boxed<zendral_model::Insert>(flat_insert)}},
        {"multileader points and block position",
         EntityKind{Boxed<zendral_model::MLeader>(mleader)},
         EntityKind{Boxed<zendral_model::MLeader>(flat_mleader)}},
        {"hatch elevation", EntityKind{Boxed<zendral_model::Hatch>(hatch)},
         EntityKind{Boxed<zendral_model::Hatch>(flat_hatch)}},
        {"image vectors keep their length", EntityKind{Boxed<zendral_model::Image>(image)},
         EntityKind{Boxed<zendral_model::Image>(flat_image)}},
        {"tolerance", EntityKind{Boxed<zendral_model::Tolerance>(tolerance)},
         EntityKind{Boxed<zendral_model::Tolerance>(flat_tolerance)}},
        {"3D face corners", EntityKind{Boxed<zendral_model::Face3d>(face)},
         EntityKind{Boxed<zendral_model::Face3d>(flat_face)}},
        {"circle", EntityKind{zendral_model::Circle{{1, 2, 5}, 3}},
         EntityKind{zendral_model::Circle{{1, 2, 0}, 3}}},
        {"ellipse axis keeps its stored length", EntityKind{Boxed<zendral_model::Ellipse>(el)},
         EntityKind{Boxed<zendral_model::Ellipse>(flat_el)}},
        {"polyline elevation", selop_pline({{{0, 0}, 0.5, 1, 1}, {{4, 0}, 0, 0, 0}}, false, 0, 7),
         selop_pline({{{0, 0}, 0.5, 1, 1}, {{4, 0}, 0, 0, 0}}, false, 0, 0)},
        {"3D polyline becomes a straight polyline",
         selop_3dpoly({{0, 0, 1}, {4, 0, 2}, {4, 3, 9}}, true),
         selop_pline({PolyVertex::make({0, 0}), PolyVertex::make({4, 0}), PolyVertex::make({4, 3})},
                     true)},
        {"ray straight up has no direction left",
         EntityKind{zendral_model::Ray{{{1, 1, 1}, {0, 0, 1}}}},
         EntityKind{zendral_model::Ray{{{1, 1, 0}, {0, 0, 0}}}}},
        {"ray at 45 degrees up", EntityKind{zendral_model::Ray{{{0, 0, 0}, {1, 0, 1}}}},
         EntityKind{zendral_model::Ray{{{0, 0, 0}, {1, 0, 0}}}}},
        {"construction line made unit", EntityKind{zendral_model::XLine{{{2, 2, 2}, {3, 4, 7}}}},
         EntityKind{zendral_model::XLine{{{2, 2, 0}, {0.6, 0.8, 0}}}}},
        {"text and its alignment point", EntityKind{Boxed<zendral_model::Text>(text)},
         EntityKind{Boxed<zendral_model::Text>(flat_text)}},
        {"dimension points, drawn form made again", EntityKind{Boxed<zendral_model::Dimension>(dim)},
         EntityKind{Boxed<zendral_model::Dimension>(flat_dim)}},
        {"helix becomes its plan spline", EntityKind{Boxed<zendral_model::Helix>(helix)},
         selop_spline(helix.spline3().first)},
        {"spline unchanged", selop_spline(selop_fitted_spline()),
         selop_spline(selop_fitted_spline())},
        {"wipeout unchanged", EntityKind{zendral_model::Wipeout{{{0, 0}, {1, 0}, {1, 1}}}},
         EntityKind{zendral_model::Wipeout{{{0, 0}, {1, 0}, {1, 1}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet t;
        const Handle h = t.add(c.before);
        const Vec3 extrusion{0, 0, -1};
        // Thickness and extrusion belong to the fields shared by the kinds, so they are set here
        // once for the whole table. Flattening clears the first and must leave the second, which
        // points down so that a reset to the usual (0, 0, 1) would be noticed.
        ASSERT_TRUE(t.setup().modify_entity(h, [&](zendral_model::Entity& e) {
            e.common.thickness = 2.5;
            e.common.extrusion = extrusion;
        }));
        auto r = t.s.execute("flatten", {{"handles", {h.hex()}}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        // Unlike reverse, flatten counts the kinds it leaves alone: the spline and wipeout cases
        // also report 1.
        EXPECT_EQ(r->get(), (json{{"flattened", 1}}));
        EXPECT_TRUE(selop_same(t.get(h)->kind, c.after));
        EXPECT_EQ(t.get(h)->common.thickness, 0.0);
        EXPECT_EQ(t.get(h)->common.extrusion, extrusion);
    }
}

// Of three handles just the line on the sheet counts. It drops from height 4 to 0 although it is
// not in model space, while the line on the locked layer keeps its height 1.
TEST(SelopFlatten, LockedAndMissingObjectsAreNotCounted) {
    Sheet t;
    const Handle fixed = t.add(selop_line3({0, 0, 1}, {1, 0, 1}), Space::model(), "Fixed");
    const Handle sheet = t.add(selop_line3({0, 0, 4}, {1, 0, 4}), Space::paper("Layout2"));
    t.lock("Fixed");
    auto r = t.s.execute("flatten", {{"handles", {fixed.hex(), "FFFFF", sheet.hex()}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get(), (json{{"flattened", 1}}));
    EXPECT_TRUE(selop_same(t.get(fixed)->kind, selop_line3({0, 0, 1}, {1, 0, 1})));
    EXPECT_TRUE(selop_same(t.get(sheet)->kind, selop_line3({0, 0, 0}, {1, 0, 0})));
}

// Two layouts by tab order "Front" (1) then "Back" (2), listed the other way;
// "Front" holds its sheet view (id 1) before a viewport of scale 1:10 whose
// centre (10, 10) shows the model point (100, 100).
struct SelopSheets : Sheet {
    Handle sheet_view;
    Handle scaled;
    Handle back_view;

    SelopSheets() {
        // Back is listed first but has the higher tab number. A choice by list position would
        // therefore give "Back" where the tests below expect "Front".
        setup().layouts = {zendral_model::Layout::make("Back", 2),
                           zendral_model::Layout::make("Front", 1)};
        sheet_view = viewport({50, 50}, 100, {0, 0}, 100, 1, "Front");
        // A height of 5 showing 50 units gives the scale 0.1. A model point p lands at (10, 10) +
        // (p - (100, 100)) * 0.1, so (150, 100) is drawn at (15, 10).
        scaled = viewport({10, 10}, 5, {100, 100}, 50, 2, "Front");
        back_view = viewport({0, 0}, 10, {0, 0}, 10, 1, "Back");
    }
    Handle viewport(Vec2 centre, double height, Vec2 view, double view_height, std::uint32_t id,
                    const std::string& layout) {
        Viewport vp;
        vp.center = {centre.x, centre.y, 0};
        vp.width = height;
        vp.height = height;
        vp.viewCenter = view;
        vp.viewHeight = view_height;
        vp.id = id;
        return add(EntityKind{Boxed<Viewport>(vp)}, Space::paper(layout));
    }
    // Handles in stored order, with the last one drawn on top. The space has to exist, since the
    // result of the lookup is dereferenced unchecked.
    std::vector<Handle> store(const Space& space) const {
        std::vector<Handle> out;
        for (const zendral_model::EntityPtr& e : *drawing().space(space)) out.push_back(e->handle);
        return out;
    }
};

TEST(SelopChspace, ModelToSheetAndBackThroughTheViewport) {
    SelopSheets t;
    const Handle h = t.line({100, 100}, {150, 100}, Space::model(), "Walls");
    t.s.set_selection({h});
    // With no target and no viewport given, the line goes to the first layout by tab order and
    // through its scaled viewport, not through the sheet view stored before it. The end (150, 100)
    // becomes 10 + 50 * 0.1 = 15 in x.
    auto r = t.s.execute("chspace", {{"handles", {h.hex()}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get(), (json{{"moved", 1}, {"to", "Front"}}));
    EXPECT_TRUE(selop_same(t.get(h)->kind, line_kind({10, 10}, {15, 10})));
    EXPECT_EQ(t.get(h)->common.layer, "Walls");
    EXPECT_EQ(t.store(Space::paper("Front")).back(), h) << "on top of the sheet's draw order";
    EXPECT_TRUE(t.store(Space::model()).empty());
    EXPECT_TRUE(t.s.selection().empty());

    // The direction follows from the current space. With Front current, objects go to model space
    // and the given "Back" has no effect on the result. The end (15, 10) returns to 100 + 5 * 10 =
    // 150 in x.
    ASSERT_TRUE(t.s.execute("layout.set", {{"name", "Front"}}).ok());
    r = t.s.execute("chspace", {{"handles", {h.hex(), t.scaled.hex()}}, {"to", "Back"}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get(), (json{{"moved", 1}, {"to", "model"}})) << "the viewport stays";
    EXPECT_TRUE(selop_same(t.get(h)->kind, line_kind({100, 100}, {150, 100})));
    EXPECT_EQ(t.store(Space::model()), std::vector<Handle>{h});
    // The sheet is left with its two viewports, which shows that the line was moved and not
    // copied.
    EXPECT_EQ(t.store(Space::paper("Front")), (std::vector<Handle>{t.sheet_view, t.scaled}));
}

TEST(SelopChspace, TargetsViewportsAndRefusals) {
    struct Case {
        const char* name;
        json args; // "H" is replaced by the line's handle list
        // Empty when the call is to succeed; error_text then gives "(no error)", and the result
        // field is compared as well.
        std::string error;
        json result;
        Vec2 a, b; // where the line lies afterwards
    };
    // Back has no viewport besides its sheet view, so the line keeps (100, 100) there. Naming a
    // viewport overrides that even when it lies on another layout: "V" is on Front, yet the line
    // ends up on Back with the scaled coordinates (10, 10). A target or viewport of the wrong JSON
    // type is treated as not given, while a layout name that matches nothing is refused.
    const std::vector<Case> cases = {
        {"layout named in other letter case",
         {{"to", "back"}},
         "",
         {{"moved", 1}, {"to", "Back"}},
         {100, 100},
         {150, 100}},
        {"\"model\" means the first layout",
         {{"to", "MODEL"}},
         "",
         {{"moved", 1}, {"to", "Front"}},
         {10, 10},
         {15, 10}},
        {"viewport by hex handle",
         {{"to", "Back"}, {"viewport", "V"}},
         "",
         {{"moved", 1}, {"to", "Back"}},
         {10, 10},
         {15, 10}},
        {"viewport by integer handle",
         {{"viewport", "I"}},
         "",
         {{"moved", 1}, {"to", "Front"}},
         {10, 10},
         {15, 10}},
        {"no such layout",
         {{"to", "Nope"}},
         "Layout \"Nope\" not found.",
         nullptr,
         {100, 100},
         {150, 100}},
        {"a `to` that is no text names no layout",
         {{"to", 5}},
         "",
         {{"moved", 1}, {"to", "Front"}},
         {10, 10},
         {15, 10}},
        {"a `viewport` that is no handle names none",
         {{"to", "Back"}, {"viewport", -1}},
         "",
         {{"moved", 1}, {"to", "Back"}},
         {100, 100},
         {150, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelopSheets t;
        const Handle h = t.line({100, 100}, {150, 100});
        json args = c.args;
        args["handles"] = {h.hex()};
        // "V" and "I" stand in for a handle that exists once the sheet is built. The contains
        // check has to come first, because operator[] on a non-const JSON object would add a null
        // "viewport" to cases that send none.
        if (args.contains("viewport") && args["viewport"] == "V") args["viewport"] = t.scaled.hex();
        if (args.contains("viewport") && args["viewport"] == "I") args["viewport"] = t.scaled.value;
        const auto before = t.s.docs[t.s.current].drawing;
        auto r = t.s.execute("chspace", args);
        EXPECT_EQ(error_text(r), c.error.empty() ? "(no error)" : c.error);
        if (r.ok()) {
            EXPECT_EQ(r->get(), c.result);
        } else {
            EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
        }
        EXPECT_TRUE(selop_same(t.get(h)->kind, line_kind(c.a, c.b)));
    }
}

TEST(SelopChspace, WhatIsPassedOverAndDrawingsWithoutLayouts) {
    SelopSheets t;
    const Handle fixed = t.line({0, 0}, {1, 0}, Space::model(), "Fixed");
    const Handle on_sheet = t.line({0, 0}, {1, 0}, Space::paper("Back"));
    t.lock("Fixed");
    // Nothing can be moved: one line is locked, one already lies on a sheet while model space is
    // current, and one handle is unknown. That is still a success with a count of 0, and the
    // target layout is reported all the same.
    auto r = t.s.execute("chspace", {{"handles", {fixed.hex(), on_sheet.hex(), "FFFFF"}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get(), (json{{"moved", 0}, {"to", "Front"}}));
    EXPECT_EQ(*t.drawing().space_of(fixed), Space::model());
    EXPECT_EQ(*t.drawing().space_of(on_sheet), Space::paper("Back"));

    // A layout with only its sheet view maps one to one.
    const Handle plain = t.line({3, 4}, {5, 6});
    r = t.s.execute("chspace", {{"handles", {plain.hex()}}, {"to", "Back"}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(*t.drawing().space_of(plain), Space::paper("Back"));
    EXPECT_TRUE(selop_same(t.get(plain)->kind, line_kind({3, 4}, {5, 6})));

    // A viewport that shows nothing gives coordinates that cannot be kept.
    const Handle empty_view = t.viewport({0, 0}, 5, {0, 0}, 0, 3, "Back");
    const Handle line = t.line({1, 1}, {2, 2});
    const auto before = t.s.docs[t.s.current].drawing;
    EXPECT_NE(error_text(t.s.execute("chspace",
                                     {{"handles", {line.hex()}}, {"viewport", empty_view.hex()}})),
              "(no error)");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);

    // Comes last because it takes away the layouts that the steps above rely on.
    t.setup().layouts.clear();
    EXPECT_EQ(error_text(t.s.execute("chspace", {{"handles", {line.hex()}}})),
              "No layout to move objects to.");
}

TEST(SelopTyped, EachCommandSelectsActsAndEchoesItsCount) {
    struct Case {
        const char* command;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"reverse", "1 object(s) direction has been reversed."},
        {"flatten", "1 object(s) flattened."},
        {"chspace", "1 object(s) changed from MODEL space to PAPER space."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SelopSheets t;
        // The height 5 gives flatten something to change; at height 0 the check that the object
        // differs afterwards could not hold for it. The other two commands alter the line in the
        // plane.
        const Handle h = t.add(selop_line3({100, 100, 5}, {150, 100, 5}));
        // A snapshot that later edits do not reach, so the old state can still be looked up in it
        // after the command and again after the undo.
        const auto before = t.s.docs[t.s.current].drawing;
        t.type({c.command});
        // The command is a const char*, so it is wrapped in std::string; comparing the bare
        // pointers would compare addresses, not text.
        EXPECT_EQ(t.h.prompt(), std::string(c.command == std::string("reverse")   ? "REVERSE"
                                            : c.command == std::string("flatten") ? "FLATTEN"
                                                                                  : "CHSPACE") +
                                    " Select objects:");
        ASSERT_TRUE(t.h.click({120, 100}).ok());
        // Reading the echoed lines also empties them, so the check after Enter cannot be met by
        // something printed earlier.
        t.h.echoed();
        t.type({""});
        EXPECT_TRUE(t.said(c.line));
        EXPECT_EQ(t.h.prompt(), "Command:");
        EXPECT_NE(t.get(h)->kind, before->entity(h)->get()->kind);
        EXPECT_TRUE(t.s.selection().empty());

        // One undo step puts it all back.
        ASSERT_TRUE(t.s.undo().ok());
        EXPECT_EQ(t.get(h)->kind, before->entity(h)->get()->kind);
        EXPECT_EQ(t.drawing().space_of(h), Space::model());

        // Enter with nothing selected cancels and changes nothing.
        const auto now = t.s.docs[t.s.current].drawing;
        t.type({c.command, ""});
        EXPECT_TRUE(t.said("*Cancel*"));
        EXPECT_EQ(t.s.docs[t.s.current].drawing, now);
    }
}

// With objects selected beforehand, the typed word alone does the work: no selection prompt has to
// be answered and the session is back at "Command:" at once.
TEST(SelopTyped, PickFirstSelectionActsAtOnce) {
    SelopSheets t;
    const Handle h = t.line({0, 0}, {10, 0});
    t.s.set_selection({h});
    t.h.echoed();
    t.type({"reverse"});
    EXPECT_TRUE(t.said("1 object(s) direction has been reversed."));
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(selop_same(t.get(h)->kind, line_kind({10, 0}, {0, 0})));

    // From a sheet the typed CHSPACE goes to model space.
    ASSERT_TRUE(t.s.execute("layout.set", {{"name", "Front"}}).ok());
    const Handle note = t.line({10, 10}, {15, 10}, Space::paper("Front"));
    t.s.set_selection({note});
    t.h.echoed();
    t.type({"chspace"});
    EXPECT_TRUE(t.said("1 object(s) changed from PAPER space to MODEL space."));
    EXPECT_TRUE(selop_same(t.get(note)->kind, line_kind({100, 100}, {150, 100})));
}

// A dimension tied to the ends of a line keeps measuring the same points when
// the line is reversed: its ties follow the ends to their new numbers.
TEST(SelopReverse, DimensionsTiedToTheEndsStayWhereTheyAre) {
    struct Case {
        const char* name;
        EntityKind curve;
    };
    const std::vector<Case> cases = {
        {"line", line_kind({0, 0}, {10, 0})},
        {"polyline", selop_pline({PolyVertex::make({0, 0}), PolyVertex::make({10, 0}),
                                  PolyVertex::make({10, 5})},
                                 false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet t;
        const Handle curve = t.add(c.curve);
        auto dim = t.s.execute("dimlinear", {{"p1", {0, 0}}, {"p2", {10, 0}}, {"at", {5, -4}}});
        ASSERT_TRUE(dim.ok()) << dim.error().text();
        const Handle d = *Handle::parse_hex(dim->get().at("handle").get<std::string>());
        auto tied = t.s.execute("dimreassociate", {{"handles", {d.hex()}}});
        ASSERT_TRUE(tied.ok()) << tied.error().text();
        const auto* before = t.get(d)->kind.get<zendral_model::Dimension>();
        // Without ties the later checks would prove little, since an untied dimension has no
        // reason to move when the curve is reversed.
        ASSERT_FALSE(before->assoc.empty()) << "the dimension is tied to the curve";
        // The points are copied out before the edit, and the dimension is looked up afresh
        // afterwards instead of reading through the old pointer.
        const Vec3 p13 = before->p13, p14 = before->p14;

        ASSERT_TRUE(t.s.execute("reverse", {{"handles", {curve.hex()}}}).ok());
        const auto* after = t.get(d)->kind.get<zendral_model::Dimension>();
        EXPECT_EQ(after->p13, p13);
        EXPECT_EQ(after->p14, p14);
        EXPECT_FALSE(after->assoc.empty());
    }
}

} // namespace
