// The active paper viewport's content drawn apart from the sheet, in a
// window: inside the viewport only, and moved with the viewport's view
// without being built again; and the sheet's outline dashed near the canvas.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../window_rig.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui {
namespace {

using test::drive;
using test::have_display;
using test::pixel;
using test::Rgb;

// An application with no drawing whose window shows the canvas alone: no
// status bar, file tabs or command line.
CadApp canvas_only_app() {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.ui_state.showStatusBar = false;
    app.ui_state.showFileTabs = false;
    app.ui_state.showCommandLine = false;
    return app;
}

// Whether any pixel within two points of the screen point differs much
// from the paper.
bool inked(const Screenshot& shot, Vec2 at, Color32 paper) {
    const double px = test::pixels_per_point(shot);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const Rgb p = pixel(shot, static_cast<int>(std::lround(at.x * px)) + dx,
                                static_cast<int>(std::lround(at.y * px)) + dy);
            if (std::abs(p.r - paper.r) + std::abs(p.g - paper.g) + std::abs(p.b - paper.b) > 90)
                return true;
        }
    return false;
}

TEST(CanvasViewportWindow, ContentStaysInsideTheViewportAndFollowsItsViewUnbuilt) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = canvas_only_app();
    zendral_engine::Session& s = app.session;
    s.new_drawing(false);
    // A long vertical line at model x = 0.
    ASSERT_TRUE(s.add_entity(zendral_model::EntityKind{zendral_model::Line{{0, -100, 0}, {0, 100, 0}}}));
    s.docs[s.current].layout = "Layout1";
    zendral_model::Viewport vp;
    vp.center = {5, 5, 0};
    vp.width = 4;
    vp.height = 4;
    vp.viewCenter = {0, 0};
    vp.viewHeight = 4;
    vp.id = 2;
    auto h = (*s.doc_mut())->add(zendral_model::Space::paper("Layout1"), zendral_model::Common{},
                                 zendral_model::EntityKind{vp});
    ASSERT_TRUE(h);
    s.docs[s.current].active_viewport = *h;
    const Color32 paper = theme::Tokens::get().paper_bg;

    std::optional<Screenshot> shot;
    std::optional<Screenshot> before;
    canvas::ViewMap sheet;
    std::uint64_t builds = 0;
    drive(app,
          {
              {[](RawInput& raw) { raw.events.push_back(PointerGone{}); }, nullptr},
              {nullptr, [](Frame& f) { f.screenshots.push_back(1); }},
              {nullptr,
               [&](Frame&) {
                   before = shot;
                   sheet = canvas::paper_map(s.docs[s.current], app.canvas.rect);
                   builds = app.canvas.vp_content.builds;
                   // A pan inside the viewport: model x = 0 moves to sheet x = 4.
                   (*s.doc_mut())
                       ->space_mut(zendral_model::Space::paper("Layout1"))
                       ->modify(*h, [](zendral_model::Entity& e) {
                           e.kind.get<zendral_model::Viewport>()->viewCenter = {1, 0};
                       });
               }},
              {nullptr, [](Frame& f) { f.screenshots.push_back(2); }},
              {nullptr, nullptr},
          },
          &shot);
    ASSERT_TRUE(before);
    ASSERT_TRUE(shot);
    EXPECT_EQ(builds, 1u);
    EXPECT_EQ(app.canvas.vp_content.builds, 1u) << "a pan inside the built area builds nothing";

    // The line inside the viewport, and not above it on the sheet.
    EXPECT_TRUE(inked(*before, sheet.to_screen({5, 6}), paper));
    EXPECT_FALSE(inked(*before, sheet.to_screen({5, 8}), paper));
    EXPECT_FALSE(inked(*before, sheet.to_screen({4, 6}), paper));
    // Moved with the view.
    EXPECT_TRUE(inked(*shot, sheet.to_screen({4, 6}), paper));
    EXPECT_FALSE(inked(*shot, sheet.to_screen({5, 6}), paper));
    EXPECT_FALSE(inked(*shot, sheet.to_screen({4, 8}), paper));
}

TEST(CanvasDragWindow, TheDraggedEntitiesFollowThePointerFromOneMesh) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = canvas_only_app();
    zendral_engine::Session& s = app.session;
    s.new_drawing(false);
    auto h = s.add_entity(zendral_model::EntityKind{zendral_model::Line{{0, 5, 0}, {10, 5, 0}}});
    ASSERT_TRUE(h);
    ASSERT_TRUE(s.execute(
        "zoom", nlohmann::json{{"mode", "center"}, {"center", {20, 10}}, {"height", 60}}));
    const Color32 bg = theme::Tokens::get().model_bg;

    std::optional<Screenshot> shot;
    canvas::ViewMap view;
    std::uint64_t builds_after_first = 0;
    const auto move_to = [&](Vec2 world) {
        return [&, world](RawInput& raw) { raw.events.push_back(PointerMove{view.to_screen(world)}); };
    };
    drive(app,
          {
              {[](RawInput& raw) { raw.events.push_back(PointerGone{}); },
               [&](Frame&) {
                   ASSERT_TRUE(app.canvas.view);
                   view = *app.canvas.view;
                   s.docs[s.current].selection = {*h};
                   ASSERT_TRUE(s.start("move"));
                   ASSERT_TRUE(s.input(zendral_engine::Input{zendral_engine::Input::Point{{0, 0}}}));
               }},
              {[&](RawInput& raw) { move_to({20, 0})(raw); },
               [&](Frame&) { builds_after_first = app.canvas.drag_mesh.builds; }},
              {[&](RawInput& raw) { move_to({30, 10})(raw); },
               [](Frame& f) { f.screenshots.push_back(1); }},
              {nullptr, nullptr},
          },
          &shot);
    ASSERT_TRUE(shot);
    if (!app.canvas.gpu) GTEST_SKIP() << "no GPU pipelines: the drag is not drawn from a mesh";
    EXPECT_EQ(builds_after_first, 1u);
    EXPECT_EQ(app.canvas.drag_mesh.builds, 1u) << "the pointer's moves built the drag mesh again";
    // The line moved by (30, 10), and no longer where the first move put it.
    EXPECT_TRUE(inked(*shot, view.to_screen({35, 15}), bg));
    EXPECT_FALSE(inked(*shot, view.to_screen({25, 5}), bg));
    // The line itself stays where it is until the move ends.
    EXPECT_TRUE(inked(*shot, view.to_screen({5, 5}), bg));
}

// A layout's first look shows a corner of its sheet many times the canvas's
// size: the printable outline's dashes are made only near the canvas, not
// all along the outline, which took some 25 000 unseen vertices a frame.
TEST(CanvasSheetWindow, TheSheetsOutlineIsDashedOnlyNearTheCanvas) {
    if (!have_display()) GTEST_SKIP() << "no display";
    CadApp app = canvas_only_app();
    zendral_engine::Session& s = app.session;
    s.new_drawing(true); // a metric sheet, hundreds of millimetres
    s.docs[s.current].layout = "Layout1";
    std::optional<std::size_t> vertices; // of the canvas panel's window
    drive(app, {
                   {[](RawInput& raw) { raw.events.push_back(PointerGone{}); },
                    [&](Frame&) {
                        const ImGuiContext& g = *ImGui::GetCurrentContext();
                        for (const ImGuiWindow* w : g.Windows)
                            if (w->WasActive && std::string_view(w->Name).find("dock-canvas") !=
                                                    std::string_view::npos)
                                vertices = static_cast<std::size_t>(w->DrawList->VtxBuffer.Size);
                    }},
               });
    ASSERT_TRUE(vertices) << "no canvas panel was drawn";
    // The sheet's fills and the dashes along the canvas's stretch of outline
    // are a few hundred.
    EXPECT_GT(*vertices, 0u);
    EXPECT_LT(*vertices, 4000u);
}

} // namespace
} // namespace zendral_ui
