// Viewport placement: how a sheet rectangle is divided, what a new viewport
// holds and which number it gets, the rectangle checks, which viewports a
// list of handles designates, and the point-in-viewport test.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/layout/vp_place.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::Viewport;
namespace lay = zendral_engine::cmd::layout;
namespace vps = zendral_engine::cmd::layout::viewports;

// Corners are stored as given and not sorted, so tests can build inverted rectangles: box(10, 0,
// 0, 10) has min.x 10 and max.x 0.
Bounds2 box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y1}};
}

// Coordinates are cut to whole numbers, so the text is exact for integer corners only. A space
// follows each box, the last one too, which is why the expected strings end with one. The boxes
// keep their order, so comparing the text also checks the order of creation.
std::string boxes_text(const std::vector<Bounds2>& boxes) {
    std::string out;
    for (const Bounds2& b : boxes)
        out += "(" + std::to_string(static_cast<int>(b.min.x)) + "," +
               std::to_string(static_cast<int>(b.min.y)) + ")-(" +
               std::to_string(static_cast<int>(b.max.x)) + "," +
               std::to_string(static_cast<int>(b.max.y)) + ") ";
    return out;
}

TEST(ViewportSplit, ArrangementsInCreationOrder) {
    // A 120 × 60 sheet: halves at x 60, y 30; thirds at x 40, 80 and y 20, 40.
    const Bounds2 r = box(0, 0, 120, 60);
    struct Case {
        int count;
        const char* arrangement;
        const char* expected;
    };
    // Counts 1 and 5 give the whole sheet. Letter case is ignored, but a leading space is not:
    // with three boxes " left" falls back to the same result as "", while "LEFT" puts the
    // full-height box on the left. "hor" also falls back with three, although "h" gives three rows
    // and "HOR" works with two.
    const std::vector<Case> cases = {
        {1, "h", "(0,0)-(120,60) "},
        {5, "", "(0,0)-(120,60) "},
        {2, "", "(0,0)-(60,60) (60,0)-(120,60) "},
        {2, "vertical", "(0,0)-(60,60) (60,0)-(120,60) "},
        {2, "HOR", "(0,30)-(120,60) (0,0)-(120,30) "},
        {3, "", "(0,30)-(60,60) (0,0)-(60,30) (60,0)-(120,60) "},
        {3, " left", "(0,30)-(60,60) (0,0)-(60,30) (60,0)-(120,60) "},
        {3, "Above", "(0,30)-(120,60) (0,0)-(60,30) (60,0)-(120,30) "},
        {3, "b", "(0,0)-(120,30) (0,30)-(60,60) (60,30)-(120,60) "},
        {3, "LEFT", "(0,0)-(60,60) (60,30)-(120,60) (60,0)-(120,30) "},
        {3, "h", "(0,40)-(120,60) (0,20)-(120,40) (0,0)-(120,20) "},
        {3, "vertical", "(0,0)-(40,60) (40,0)-(80,60) (80,0)-(120,60) "},
        {3, "hor", "(0,30)-(60,60) (0,0)-(60,30) (60,0)-(120,60) "},
        {4, "above", "(0,30)-(60,60) (60,30)-(120,60) (0,0)-(60,30) (60,0)-(120,30) "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boxes_text(lay::split(r, c.count, c.arrangement)), c.expected)
            << c.count << " '" << c.arrangement << "'";
}

// The reference s points into h, and members are initialised in the order they are declared, so h
// has to stay above s.
struct PlaceSheet {
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    // Changes made through this go straight into the current document's drawing, not through a
    // session command.
    zendral_model::Drawing& setup() { return zendral_model::make_mut(s.docs[s.current].drawing); }
    // The number is stored as passed, without a check for duplicates, so tests can place a
    // viewport 1 or one with the largest possible number.
    Handle viewport(const std::string& layout, std::uint32_t id) {
        Viewport vp;
        vp.id = id;
        vp.width = vp.height = vp.viewHeight = 10;
        return *setup().add(Space::paper(layout), {}, EntityKind{vp});
    }
    // The handle must name an existing viewport, since neither the entity lookup nor the kind is
    // checked. The result is a reference to the stored viewport, not a copy.
    const Viewport& vp(Handle x) const { return *(*h.drawing().entity(x))->kind.get<Viewport>(); }
};

// The rectangle is 200 wide and 100 high, so each half is 100 by 100: the left one spans x 10 to
// 110 with its centre at 60, the right one 110 to 210 with its centre at 160.
TEST(ViewportAdd, TwoSideBySideShareTheMidline) {
    PlaceSheet t;
    auto frozen = zendral_model::Layer::make("Notes");
    // A layer with this flag must be in the frozen list of each viewport created afterwards.
    frozen.vpFreezeNew = true;
    t.setup().layers.push_back(frozen);
    // The current layer is named here without being added to the layer table. The last check of
    // the test expects it there once the viewports are made.
    t.setup().header.set_str("CLAYER", "Frames");
    auto made = lay::add_viewports(t.s, Space::paper("Layout1"), box(10, 20, 210, 120), 2, "");
    ASSERT_TRUE(made.ok()) << made.error().text();
    ASSERT_EQ(made->size(), 2u);
    const Viewport& left = t.vp((*made)[0]);
    const Viewport& right = t.vp((*made)[1]);
    // Right edge of the left half against left edge of the right half: 60 + 50 and 160 - 50 both
    // give 110.
    EXPECT_DOUBLE_EQ(left.center.x + left.width / 2, right.center.x - right.width / 2);
    EXPECT_DOUBLE_EQ(left.center.x, 60.0);
    EXPECT_DOUBLE_EQ(left.center.y, 70.0);
    EXPECT_DOUBLE_EQ(left.width, 100.0);
    EXPECT_DOUBLE_EQ(left.height, 100.0);
    EXPECT_EQ(left.id, 2u);
    EXPECT_EQ(right.id, 3u);
    EXPECT_TRUE(left.on);
    EXPECT_FALSE(left.locked);
    EXPECT_FALSE(left.clip);
    EXPECT_EQ(left.frozenLayers, std::vector<std::string>{"Notes"});
    EXPECT_GT(left.viewHeight, 0.0);
    EXPECT_EQ((*t.h.drawing().entity((*made)[0]))->common.layer, "Frames");
    EXPECT_TRUE(t.h.drawing().layers.find("Frames") != nullptr);
}

TEST(ViewportAdd, NumbersFollowTheLargestOfAllLayouts) {
    PlaceSheet t;
    // Numbering starts at 2 with no viewport present, and a viewport 1 leaves the answer at 1 + 1
    // = 2, so 1 is not given to a new viewport.
    EXPECT_EQ(vps::next_viewport_id(t.h.drawing()), 2u);
    t.viewport("Layout1", 1);
    EXPECT_EQ(vps::next_viewport_id(t.h.drawing()), 2u);
    // The largest number sits in another layout than the one filled below, so counting Layout1
    // alone would give 3 instead of 8.
    t.viewport("Layout2", 7);
    t.viewport("Layout1", 2);
    // Model space does not count.
    Viewport stray;
    // If this one counted, the new numbers would be 41, 42 and 43.
    stray.id = 40;
    ASSERT_TRUE(t.setup().add(Space::model(), {}, EntityKind{stray}));
    auto made = lay::add_viewports(t.s, Space::paper("Layout1"), box(0, 0, 30, 30), 3, "");
    ASSERT_TRUE(made.ok());
    std::vector<std::uint32_t> ids;
    for (Handle h : *made) ids.push_back(t.vp(h).id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{8, 9, 10}));

    // One more than the largest 32-bit value would wrap round to 0, so the number stays at the
    // maximum.
    t.viewport("Layout2", std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(vps::next_viewport_id(t.h.drawing()), std::numeric_limits<std::uint32_t>::max());
}

TEST(ViewportAdd, RectangleAndCountChecks) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Bounds2 rect;
        int count;
        const char* error; // null: created
    };
    // A side of exactly 10000000 is accepted and the next whole number is refused, for width and
    // height alike. A height of 0.0000005 counts as no area although it is positive, and so do
    // inverted and infinite rectangles. A count of 5 is an error here, whereas split() answers it
    // with the whole rectangle.
    const std::vector<Case> cases = {
        {box(0, 0, 10000000, 1), 1, nullptr},
        {box(0, 0, 10000001, 1), 1, "the viewport is too large"},
        {box(0, 0, 1, 10000001), 1, "the viewport is too large"},
        {box(0, 0, 10, 0.0000005), 1, "the viewport has no area"},
        {box(10, 0, 0, 10), 1, "the viewport has no area"},
        {box(0, 0, inf, 10), 1, "the viewport has no area"},
        {box(0, 0, 10, 10), 0, "count must be 1, 2, 3 or 4"},
        {box(0, 0, 10, 10), 5, "count must be 1, 2, 3 or 4"},
    };
    for (const Case& c : cases) {
        // Each case gets its own session, so a viewport made by one case cannot affect the next.
        PlaceSheet t;
        const auto before = t.s.docs[t.s.current].drawing;
        auto made = lay::add_viewports(t.s, Space::paper("Layout1"), c.rect, c.count, "");
        if (c.error == nullptr) {
            ASSERT_TRUE(made.ok()) << made.error().text();
            continue;
        }
        ASSERT_FALSE(made.ok()) << c.error;
        EXPECT_EQ(made.error().text(), std::string("invalid parameters for `mview`: ") + c.error);
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
}

TEST(ViewportAdd, AMissingLayoutAddsNothing) {
    PlaceSheet t;
    const auto before = t.s.docs[t.s.current].drawing;
    // Four boxes are asked for, so even a partly completed addition would show in the comparison
    // below.
    auto made = lay::add_viewports(t.s, Space::paper("Nowhere"), box(0, 0, 10, 10), 4, "");
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

TEST(ViewportAdd, NewViewportOfAnInvertedRectangleIsEmpty) {
    PlaceSheet t;
    // Only x is inverted, yet the height becomes 0 as well: the rectangle is treated as empty as a
    // whole. Unlike add_viewports(), this function does not refuse it, and it takes the number 5
    // as given.
    const Viewport vp = vps::new_viewport(t.h.drawing(), box(10, 0, 0, 10), 5);
    EXPECT_EQ(vp.width, 0.0);
    EXPECT_EQ(vp.height, 0.0);
    EXPECT_EQ(vp.center.x, 0.0);
    EXPECT_EQ(vp.id, 5u);
    // Far apart ends of different signs keep a finite middle.
    const double big = std::numeric_limits<double>::max();
    // The width overflows to infinity here, so a centre computed as min + (max - min) / 2 would be
    // infinite too.
    const Viewport wide = vps::new_viewport(t.h.drawing(), box(-big, -1, big, 1), 2);
    EXPECT_EQ(wide.center.x, 0.0);
}

TEST(ViewportsIn, ViewportsAndTheirClipBoundaries) {
    PlaceSheet t;
    const Handle a = t.viewport("Layout1", 2);
    const Handle b = t.viewport("Layout1", 3);
    const Handle sheet = t.viewport("Layout1", 1);
    const Handle other = t.viewport("Layout2", 4);
    zendral_model::LwPolyline pl;
    pl.closed = true;
    pl.vertices = {{{0, 0}, 0, 0, 0}, {{10, 0}, 0, 0, 0}, {{10, 10}, 0, 0, 0}};
    const Handle outline = *t.setup().add(Space::paper("Layout1"), {}, EntityKind{pl});
    const Handle loose = *t.setup().add(Space::paper("Layout1"), {}, EntityKind{pl});
    // From here on the outline stands for b, while loose has the same shape but clips nothing.
    ASSERT_TRUE(t.setup().modify_entity(
        b, [&](zendral_model::Entity& e) { e.kind.get<Viewport>()->clip = outline; }));

    // The outline yields b first, then a yields itself; b and the second a are repeats. The
    // sheet's viewport has number 1, other lies on Layout2, loose clips nothing and no object was
    // added under 0xFFFFF, so these four drop out.
    const std::vector<Handle> given = {outline, a, b, sheet, other, loose, a, Handle{0xFFFFF}};
    EXPECT_EQ(vps::viewports_in(t.h.drawing(), Space::paper("Layout1"), given),
              (std::vector<Handle>{b, a}));
    // Layout names are compared with their letter case.
    EXPECT_TRUE(vps::viewports_in(t.h.drawing(), Space::paper("layout1"), given).empty());
    EXPECT_TRUE(vps::viewports_in(t.h.drawing(), Space::model(), given).empty());

    // The sheet's own viewport is not designated through a clip link either.
    ASSERT_TRUE(t.setup().modify_entity(
        sheet, [&](zendral_model::Entity& e) { e.kind.get<Viewport>()->clip = loose; }));
    const std::vector<Handle> boundary = {loose};
    EXPECT_TRUE(vps::viewports_in(t.h.drawing(), Space::paper("Layout1"), boundary).empty());
}

TEST(ViewportsIn, WithSetsMembersOfObjectsOnly) {
    EXPECT_EQ(vps::with(json{{"a", 1}}, "a", 2), (json{{"a", 2}}));
    EXPECT_EQ(vps::with(json::object(), "b", "x"), (json{{"b", "x"}}));
    // Values that are not objects come back as they were. The null case matters because assigning
    // by key to a null json value would turn it into an object.
    EXPECT_EQ(vps::with(json::array({1}), "b", 3), json::array({1}));
    EXPECT_EQ(vps::with(json(nullptr), "b", 3), json(nullptr));
}

TEST(ViewportContains, RectangleEdgesAndClipOutline) {
    PlaceSheet t;
    Viewport vp;
    vp.center = {50, 50, 0};
    vp.width = 20;
    vp.height = 10;
    vp.viewHeight = 10;
    vp.id = 2;
    const Handle h = *t.setup().add(Space::paper("Layout1"), {}, EntityKind{vp});
    // The rectangle spans x 40 to 60 and y 45 to 55, so this is its upper right corner: edges
    // belong to the viewport.
    EXPECT_TRUE(vps::contains(t.h.drawing(), h, vp, {60, 55}));
    EXPECT_TRUE(vps::contains(t.h.drawing(), h, vp, {45, 50}));
    EXPECT_FALSE(vps::contains(t.h.drawing(), h, vp, {60.001, 50}));

    // Clipped by a triangle (40,40)-(60,40)-(40,60): the rectangle no longer counts.
    zendral_model::LwPolyline tri;
    tri.closed = true;
    tri.vertices = {{{40, 40}, 0, 0, 0}, {{60, 40}, 0, 0, 0}, {{40, 60}, 0, 0, 0}};
    const Handle outline = *t.setup().add(Space::paper("Layout1"), {}, EntityKind{tri});
    vp.clip = outline;
    // The stored viewport gets the same clip as the local copy, because contains() is given both
    // the handle and the viewport.
    ASSERT_TRUE(t.setup().modify_entity(
        h, [&](zendral_model::Entity& e) { *e.kind.get<Viewport>() = vp; }));
    EXPECT_TRUE(vps::contains(t.h.drawing(), h, vp, {45, 45}));
    // The slanted side is x + y = 100. This point sums to 112 and lies outside the triangle though
    // inside the rectangle; (45,45) sums to 90 and is inside.
    EXPECT_FALSE(vps::contains(t.h.drawing(), h, vp, {58, 54}));
    EXPECT_FALSE(vps::contains(t.h.drawing(), h, vp, {35, 45}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Every ordered comparison with NaN is false, so a test that only looks for points beyond an
    // edge would let this one in.
    EXPECT_FALSE(vps::contains(t.h.drawing(), h, vp, {nan, 45}));
}

} // namespace
