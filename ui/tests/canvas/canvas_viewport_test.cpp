// The active paper viewport drawn apart from the sheet, and the drag mesh,
// against a real session without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "zendral_model/entity/basic.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/canvas/canvas.hpp"

namespace zendral_ui::canvas {
namespace {

using zendral_engine::Session;
using zendral_engine::View;
using zendral_model::EntityKind;
using zendral_model::Line;

// A drawing with lines in model space and, on Layout1's sheet (0, 0) to
// (20, 10) seen in 200 × 100 points, a 4 × 4 viewport centred on (5, 5)
// showing model (0, 0) at height 4; the viewport is active.
struct ViewportFixture : ::testing::Test {
    Session s = Session::empty();
    CanvasState state;
    const Rect rect{0, 0, 200, 100};
    zendral_model::Handle vp_handle;

    void SetUp() override {
        s.new_drawing(false);
        s.canvas_size = {200, 100};
        for (double x = -10; x <= 10; x += 1) {
            ASSERT_TRUE(s.add_entity(EntityKind{Line{{x, -10, 0}, {x, 10, 0}}}));
        }
        doc().layout = "Layout1";
        vp_handle = add_viewport(std::nullopt);
        doc().active_viewport = vp_handle;
        ASSERT_TRUE(doc().active_viewport_data());
    }
    zendral_engine::DocState& doc() { return s.docs[s.current]; }
    zendral_model::Handle add_viewport(std::optional<zendral_model::Handle> clip) {
        zendral_model::Viewport vp;
        vp.center = {5, 5, 0};
        vp.width = 4;
        vp.height = 4;
        vp.viewCenter = {0, 0};
        vp.viewHeight = 4;
        vp.id = 2;
        vp.clip = clip;
        auto d = s.doc_mut();
        auto h = (*d)->add(zendral_model::Space::paper("Layout1"), zendral_model::Common{},
                           EntityKind{vp});
        EXPECT_TRUE(h);
        return h ? *h : zendral_model::Handle{};
    }
    ViewMap paper() { return ViewMap::of_view(rect, View{{10, 5}, 10}); }
    ViewMap view() { return ViewMap::of_view(rect, doc().view()); }
    std::vector<std::pair<Bounds2, double>> views() {
        const ViewMap m = view();
        return {{m.visible(), 1.0 / m.scale}};
    }
    // Moves the viewport's own view, as a zoom or pan inside it does.
    void set_vp_view(Vec2 c, double h) {
        auto d = s.doc_mut();
        (*d)->space_mut(zendral_model::Space::paper("Layout1"))
            ->modify(vp_handle, [&](zendral_model::Entity& e) {
                auto* v = e.kind.get<zendral_model::Viewport>();
                v->viewCenter = c;
                v->viewHeight = h;
            });
    }
    std::optional<SplitViewport> split() { return split_viewport(doc(), can_clip(state)); }
    // One frame of content upkeep at `ms`.
    std::optional<double> content(double ms) {
        const auto sp = split();
        EXPECT_TRUE(sp);
        return keep_viewport_content(state, s, *sp, paper(), ms);
    }
    // Where the drawn content puts the sheet point it was built with at `p`.
    Vec2 drawn(Vec2 built) {
        const auto [k, shift] = *state.vp_content.transform;
        return built * k + Vec2{5, 5} * (1.0 - k) + shift;
    }
    // The sheet point of a model point at the viewport's view (c, h).
    static Vec2 sheet_of(Vec2 m, Vec2 c, double h) { return Vec2{5, 5} + (m - c) * (4.0 / h); }
};

TEST_F(ViewportFixture, SplitWhenTheCanvasCanClipOrTheViewportHasNoOutline) {
    const auto unclipped = split_viewport(doc(), false);
    ASSERT_TRUE(unclipped);
    EXPECT_EQ(unclipped->handle, vp_handle);
    EXPECT_FALSE(unclipped->clip);

    // A clipped viewport: drawn apart only where polygons can be clipped.
    zendral_model::LwPolyline outline;
    for (const Vec2 p : {Vec2{3, 3}, Vec2{7, 3}, Vec2{5, 7}}) {
        zendral_model::PolyVertex v;
        v.p = p;
        outline.vertices.push_back(v);
    }
    outline.closed = true;
    auto d = s.doc_mut();
    auto boundary = (*d)->add(zendral_model::Space::paper("Layout1"), zendral_model::Common{},
                              EntityKind{outline});
    ASSERT_TRUE(boundary);
    doc().active_viewport = add_viewport(*boundary);
    EXPECT_FALSE(split_viewport(doc(), false));
    const auto clipped = split_viewport(doc(), true);
    ASSERT_TRUE(clipped && clipped->clip);
    EXPECT_EQ(clipped->clip->size(), 3u);

    doc().active_viewport.reset();
    EXPECT_FALSE(split_viewport(doc(), true));
    doc().layout.reset();
    EXPECT_FALSE(split_viewport(doc(), true));
}

TEST_F(ViewportFixture, TheSheetListLeavesTheContentOutAndOutlivesMovesInsideTheViewport) {
    // The viewport shows model x from -2 to 2: five of the lines.
    zendral_render::Options all;
    const std::size_t with_content =
        zendral_render::build_space(*doc().drawing, zendral_model::Space::paper("Layout1"), all,
                                    false)
            .prims.size();
    keep_list(state, s, views());
    ASSERT_TRUE(state.main_list);
    EXPECT_EQ(state.main_list->prims.size() + 5, with_content);
    const std::uint64_t space = state.list_key.space;
    set_vp_view({1, 0}, 3);
    keep_list(state, s, views());
    EXPECT_EQ(state.list_key.space, space); // the viewport's view is no part of the sheet's key

    // A viewport drawn inside the sheet's list (clipped, and no clipping
    // here): its content is in the list, and its view in the key.
    zendral_model::LwPolyline outline;
    for (const Vec2 p : {Vec2{3, 3}, Vec2{7, 3}, Vec2{7, 7}, Vec2{3, 7}}) {
        zendral_model::PolyVertex v;
        v.p = p;
        outline.vertices.push_back(v);
    }
    outline.closed = true;
    auto d = s.doc_mut();
    auto boundary = (*d)->add(zendral_model::Space::paper("Layout1"), zendral_model::Common{},
                              EntityKind{outline});
    ASSERT_TRUE(boundary);
    vp_handle = add_viewport(*boundary);
    doc().active_viewport = vp_handle;
    keep_list(state, s, views());
    // Nothing is left out: the list holds the active viewport's content.
    const zendral_render::DisplayList whole = zendral_render::build_space(
        *doc().drawing, zendral_model::Space::paper("Layout1"), all, false);
    EXPECT_EQ(state.main_list->prims.size(), whole.prims.size());
    zendral_render::Options skip;
    skip.skip_viewport = vp_handle;
    EXPECT_LT(zendral_render::build_space(*doc().drawing, zendral_model::Space::paper("Layout1"),
                                          skip, false)
                  .prims.size(),
              whole.prims.size());
    const std::uint64_t inside = state.list_key.space;
    set_vp_view({1, 0}, 3);
    keep_list(state, s, views());
    EXPECT_NE(state.list_key.space, inside);
}

TEST_F(ViewportFixture, ContentIsScaledUntilTheViewRestsThenRebuilt) {
    EXPECT_FALSE(content(1000));
    ASSERT_TRUE(state.vp_content.list);
    EXPECT_FALSE(state.vp_content.list->prims.empty());
    EXPECT_EQ(state.vp_content.builds, 1u);
    EXPECT_DOUBLE_EQ(state.vp_content.transform->first, 1.0);

    // Zoom in by 1.5: the old content, scaled, while the view is new.
    set_vp_view({0, 0}, 4 / 1.5);
    const auto again = content(1010);
    EXPECT_EQ(state.vp_content.builds, 1u);
    ASSERT_TRUE(again);
    EXPECT_DOUBLE_EQ(*again, 150.0);
    EXPECT_NEAR(state.vp_content.transform->first, 1.5, 1e-12);
    const Vec2 m{1, 0.5};
    const Vec2 want = sheet_of(m, {0, 0}, 4 / 1.5);
    const Vec2 got = drawn(sheet_of(m, {0, 0}, 4));
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
    EXPECT_TRUE(content(1100)); // still waiting
    EXPECT_EQ(state.vp_content.builds, 1u);
    // Rested for 150 ms: built for the view.
    EXPECT_FALSE(content(1160));
    EXPECT_EQ(state.vp_content.builds, 2u);
    EXPECT_DOUBLE_EQ(state.vp_content.transform->first, 1.0);
}

TEST_F(ViewportFixture, AViewSetInOneStepIsDrawnAtOnceNotStretched) {
    keep_list(state, s, views());
    content(1000);
    ASSERT_TRUE(state.main_list);
    // Half the scale (1:1 to 1:2), set from the scale list: the next frame
    // builds the content for it and waits for nothing, as it does for the
    // sheet's list.
    set_vp_view({0, 0}, 8);
    viewport_view_set(state);
    EXPECT_FALSE(state.main_list);
    EXPECT_FALSE(content(1010));
    EXPECT_EQ(state.vp_content.builds, 2u);
    EXPECT_DOUBLE_EQ(state.vp_content.transform->first, 1.0);
    const Vec2 got = drawn(sheet_of({1, 0.5}, {0, 0}, 8));
    const Vec2 want = sheet_of({1, 0.5}, {0, 0}, 8);
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
    // The same view again is kept as it is.
    EXPECT_FALSE(content(1020));
    EXPECT_EQ(state.vp_content.builds, 2u);
}

TEST_F(ViewportFixture, PansInsideTheBuiltAreaKeepTheContentAndDoublingRebuilds) {
    content(0);
    // A pan by a quarter of the viewport: shifted, not rebuilt, no waiting.
    set_vp_view({1, 0}, 4);
    EXPECT_FALSE(content(10));
    EXPECT_EQ(state.vp_content.builds, 1u);
    const Vec2 got = drawn(sheet_of({2, 1}, {0, 0}, 4));
    const Vec2 want = sheet_of({2, 1}, {1, 0}, 4);
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
    // Far out of the built area: rebuilt at once.
    set_vp_view({40, 0}, 4);
    content(20);
    EXPECT_EQ(state.vp_content.builds, 2u);
    // Twice the scale: rebuilt at once.
    set_vp_view({40, 0}, 2);
    content(30);
    EXPECT_EQ(state.vp_content.builds, 3u);
    // An edit: rebuilt at once.
    ASSERT_TRUE(s.add_entity(EntityKind{Line{{40, 0, 0}, {41, 0, 0}}}));
    s.touch();
    content(40);
    EXPECT_EQ(state.vp_content.builds, 4u);
}

TEST_F(ViewportFixture, TheDragMeshIsBuiltOncePerDrag) {
    keep_list(state, s, views());
    std::vector<zendral_model::Handle> some;
    for (const auto& [id, chunk] : doc().drawing->model.chunk_slices()) {
        for (const zendral_model::EntityPtr& e : chunk) {
            if (some.size() < 3) some.push_back(e->handle);
        }
    }
    ASSERT_EQ(some.size(), 3u);
    const std::array<std::uint8_t, 3> bg{0, 0, 0};
    EXPECT_TRUE(keep_drag_mesh(state, *doc().drawing, some, false, 10.0, bg, true));
    EXPECT_FALSE(state.drag_mesh.slot->mesh->lines.empty());
    // The pointer moves and the view zooms a little: nothing is built.
    EXPECT_FALSE(keep_drag_mesh(state, *doc().drawing, some, false, 10.0, bg, true));
    EXPECT_FALSE(keep_drag_mesh(state, *doc().drawing, some, false, 11.0, bg, true));
    // Another set of entities, another level of detail or background: built.
    some.pop_back();
    EXPECT_TRUE(keep_drag_mesh(state, *doc().drawing, some, false, 11.0, bg, true));
    EXPECT_TRUE(keep_drag_mesh(state, *doc().drawing, some, false, 40.0, bg, true));
    EXPECT_TRUE(keep_drag_mesh(state, *doc().drawing, some, false, 40.0, {9, 9, 9}, true));
    EXPECT_EQ(state.drag_mesh.builds, 4u);
}

} // namespace
} // namespace zendral_ui::canvas
