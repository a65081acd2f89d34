// The comparison overlay's logic without a window: when it shows, its veil,
// zoom levels, the cached highlight lists and the area outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <nlohmann/json.hpp>

#include "canvas/canvas_compare.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/basic.hpp"

namespace zendral_ui::canvas {
namespace {

using zendral_engine::Comparison;
using zendral_engine::Session;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Line;
using zendral_model::Space;

Handle add_line(Drawing& d, double x, double y) {
    return d.add(Space::model(), Common{}, EntityKind{Line{{x, y, 0}, {x + 1, y, 0}}}).value();
}

// "this.dxf" current with one line more than "other.dxf", compared.
struct Compared {
    Session s;
    Compared() {
        Drawing a = Drawing::bare();
        add_line(a, 0, 0);
        Drawing b = a;
        add_line(a, 5, 5);
        s.open_drawing(std::move(a), "this.dxf", std::nullopt);
        s.open_drawing(std::move(b), "other.dxf", std::nullopt);
        s.current = 0;
        auto r = s.execute("compare", {{"document", 1}});
        EXPECT_TRUE(r) << (r ? "" : r.error().text());
    }
};

TEST(CanvasCompare, ShownOnlyForTheComparedSpaceOfTheCurrentDocument) {
    Compared c;
    EXPECT_EQ(compare::shown(c.s), &*c.s.comparison);
    // Another document.
    c.s.current = 1;
    EXPECT_EQ(compare::shown(c.s), nullptr);
    c.s.current = 0;
    // Another space: a layout while model space was compared.
    c.s.docs[0].layout = "Layout1";
    EXPECT_EQ(compare::shown(c.s), nullptr);
    // A comparison of the layout, but with a paper-space viewport active.
    auto r = c.s.execute("compare", {{"document", 1}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_NE(compare::shown(c.s), nullptr);
    zendral_model::Viewport vp;
    vp.center = {5, 5, 0};
    vp.width = 10;
    vp.height = 10;
    vp.viewHeight = 10;
    auto d = c.s.doc_mut();
    ASSERT_TRUE(d);
    const Handle v = (*d)->add(Space::paper("Layout1"), Common{},
                               EntityKind{zendral_model::Boxed<zendral_model::Viewport>{vp}})
                         .value();
    c.s.docs[0].active_viewport = v;
    ASSERT_TRUE(c.s.docs[0].active_viewport_data());
    EXPECT_EQ(compare::shown(c.s), nullptr);
    // No document at all.
    c.s.current = 7;
    EXPECT_EQ(compare::shown(c.s), nullptr);
}

TEST(CanvasCompare, VeilAndZoomLevels) {
    EXPECT_EQ(compare::veil(Color32{34, 40, 47, 255}), (Color32{26, 30, 35, 191}));
    EXPECT_EQ(compare::veil(Color32{0, 0, 0, 0}), (Color32{0, 0, 0, 0}));
    EXPECT_EQ(compare::veil(Color32{2, 255, 1, 255}), (Color32{2, 191, 1, 191}));
    struct Case {
        double scale;
        std::int32_t level;
    };
    const Case cases[] = {
        {3.0, 2},     {5.0, 2},          {6.0, 3},
        {1.0, 0},     {0.25, -2},        {0.0, -997},
        {-4.0, -997}, {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0}};
    for (const Case& c : cases) EXPECT_EQ(compare::zoom_level(c.scale), c.level) << c.scale;
}

TEST(CanvasCompare, ListsAreBuiltOnlyWhenTheirKeyMoves) {
    Compared c;
    compare::Cache cache;
    const zendral_engine::DocState& doc = c.s.docs[0];
    EXPECT_TRUE(cache.update(doc, *c.s.comparison, 3.0));
    ASSERT_TRUE(cache.here && cache.there);
    EXPECT_EQ(cache.here->prims.size(), 1u); // the line only here
    EXPECT_TRUE(cache.there->prims.empty());
    // Within one power of two: kept; across: rebuilt.
    EXPECT_FALSE(cache.update(doc, *c.s.comparison, 5.0));
    EXPECT_TRUE(cache.update(doc, *c.s.comparison, 6.0));
    // A document change rebuilds.
    c.s.touch();
    EXPECT_TRUE(cache.update(c.s.docs[0], *c.s.comparison, 6.0));
    EXPECT_FALSE(cache.update(c.s.docs[0], *c.s.comparison, 6.0));
    // So does another comparison (another other drawing).
    Comparison other = *c.s.comparison;
    other.other = std::make_shared<const Drawing>(Drawing::bare());
    EXPECT_TRUE(cache.update(c.s.docs[0], other, 6.0));
    EXPECT_EQ(cache.builds, 4u);
}

TEST(CanvasCompare, AtMost20000ObjectsADrawingSide) {
    Drawing a = Drawing::bare();
    for (int i = 0; i < 25'000; ++i) add_line(a, i * 2.0, 0);
    Session s;
    s.open_drawing(std::move(a), "this.dxf", std::nullopt);
    s.open_drawing(Drawing::bare(), "other.dxf", std::nullopt);
    s.current = 0;
    ASSERT_TRUE(s.execute("compare", {{"document", 1}}));
    ASSERT_EQ(s.comparison->added.size(), 25'000u);
    compare::Cache cache;
    cache.update(s.docs[0], *s.comparison, 1.0);
    EXPECT_EQ(cache.here->prims.size(), compare::kMaxDrawn);
}

TEST(CanvasCompare, OutlinesAndCounter) {
    Comparison c;
    c.regions = {{{0, 0}, {10, 10}}, {{1000, 1000}, {1010, 1010}}, {{20, 0}, {20, 0}}};
    // 1 point per unit, world (0, 0) at the centre of a 200 × 100 canvas.
    const Rect canvas{0, 0, 200, 100};
    const ViewMap view{canvas, {0, 0}, 1.0};
    auto o = compare::outlines(view, c, canvas);
    ASSERT_EQ(o.size(), 2u); // the far one is off the canvas
    EXPECT_EQ(o[0].first, (Rect{94, 34, 116, 56}));
    EXPECT_EQ(o[1].first, (Rect{114, 44, 126, 56})); // a point grows to 12 × 12
    EXPECT_EQ(o[0].second, 1.0f);
    EXPECT_EQ(compare::counter(c), "\u2013/3");
    c.current = 2;
    o = compare::outlines(view, c, canvas);
    EXPECT_EQ(o[1].second, 2.5f);
    EXPECT_EQ(o[0].second, 1.0f);
    EXPECT_EQ(compare::counter(c), "3/3");
    c.regions.clear();
    EXPECT_EQ(compare::counter(c), "");
    EXPECT_TRUE(compare::outlines(view, c, canvas).empty());
}

} // namespace
} // namespace zendral_ui::canvas
