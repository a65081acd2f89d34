// The window's docking area, drawn frame by frame in a toolkit context
// without a window: the stored arrangement it falls back from, the flags it
// follows, and a click on the surface carried into the interface state.
#include <imgui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../docking_frame.hpp"
#include "../headless_context.hpp"
#include "docking/docking_command.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui {
namespace {

using docking::Panel;
using docking::Workspace;
using N = docking::Node<Panel>;

struct DockRig {
    test::HeadlessContext toolkit{ImVec2(1280.0f, 900.0f)};
    CadApp app = CadApp::make(zendral_engine::Session::empty());

    DockRig() { app.session.new_drawing(false); }

    // One frame of the central region with the pointer at `at`, the
    // primary button as `down` says.
    void frame(ImVec2 at = ImVec2(-1.0f, -1.0f), bool down = false) {
        test::docking_frame(app, at, down);
    }

    void click(ImVec2 at) {
        frame(at, false);
        frame(at, true);
        frame(at, false);
        frame(); // the actions of the release frame are applied in it
    }

    std::optional<control::Widget> widget(const std::string& label, const char* role) {
        for (const control::Widget& w : control::widgets())
            if (w.label == label && std::string(w.role) == role) return w;
        return std::nullopt;
    }

    const docking::StackEntry<Panel>* entry(Panel panel) const {
        std::vector<const N*> todo;
        if (app.ui_state.docking.layout.root) todo.push_back(&*app.ui_state.docking.layout.root);
        while (!todo.empty()) {
            const N* n = todo.back();
            todo.pop_back();
            if (const auto* s = std::get_if<N::Split>(&n->kind)) {
                todo.push_back(&*s->first);
                todo.push_back(&*s->second);
            } else if (const auto* st = std::get_if<N::Stack>(&n->kind)) {
                for (const auto& e : st->entries)
                    if (e.panel == panel) return &e;
            }
        }
        return nullptr;
    }
};

TEST(DockShow, AnUnusableStoredArrangementGivesWayToTheDefaultAndSaysWhy) {
    DockRig rig;
    Workspace broken;
    broken.layout.root = N::tabs({Panel::Canvas, Panel::Layers});
    rig.app.ui_state.docking = broken;
    rig.frame();
    EXPECT_EQ(rig.app.ui_state.docking, Workspace::defaults());
    ASSERT_TRUE(rig.app.status);
    EXPECT_EQ(rig.app.status->text,
              "Panel layout could not be restored: The document view cannot share a tab group");
    EXPECT_TRUE(rig.app.ui_state.showPalettes);
    EXPECT_TRUE(rig.app.ui_state.showToolsets);
}

TEST(DockShow, EveryPanelOfTheDefaultArrangementIsDrawnWithItsTab) {
    DockRig rig;
    rig.frame();
    rig.frame();
    EXPECT_FALSE(rig.app.status);
    for (const char* tab : {"Tool Sets", "Layers", "Properties"})
        EXPECT_TRUE(rig.widget(tab, "tab")) << tab;
    // The canvas's group has no tab strip: it may be neither moved nor closed.
    EXPECT_FALSE(rig.widget("Drawing", "tab"));
}

// The labels and roles of every control a frame drew.
std::vector<std::pair<std::string, std::string>> drawn_controls() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const control::Widget& w : control::widgets()) out.emplace_back(w.label, w.role);
    std::sort(out.begin(), out.end());
    return out;
}

bool drew(const std::vector<std::pair<std::string, std::string>>& controls,
          const std::string& label) {
    return std::any_of(controls.begin(), controls.end(),
                       [&](const auto& c) { return c.first == label; });
}

TEST(DockShow, ADrawingComingOnScreenIsShownBeforeThePalettesWhichFollowWhole) {
    DockRig rig;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(rig.app.session.add_entity(zendral_model::EntityKind{
            zendral_model::Line{{0.0, 2.0 * i, 0.0}, {10.0, 2.0 * i, 0.0}}}));
    }
    const canvas::CanvasState& c = rig.app.canvas;
    // One frame as the window draws it, telling whether it asked for the next.
    const auto frame = [&] {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(-1.0f, -1.0f);
        ImGui::NewFrame();
        control::begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
        Frame f;
        docking::show(rig.app, f);
        ImGui::End();
        ImGui::Render();
        return f.repaint_after.has_value();
    };

    // The first frame shows the whole drawing, its list built on a regen
    // thread, and no palette: only the panels' tabs. It asks for the next.
    rig.app.canvas.first_wait = std::chrono::seconds(60); // surely in time
    EXPECT_TRUE(frame()) << "the palettes' frame is asked for";
    const auto first = drawn_controls();
    EXPECT_TRUE(drew(first, "Layers"));
    EXPECT_FALSE(drew(first, "Collapse Tool Sets")) << "the Tool Sets palette waits";
    ASSERT_TRUE(c.main_list);
    EXPECT_EQ(c.main_list->prims.size(), 5u);
    EXPECT_FALSE(c.rebuild_job);
    EXPECT_FALSE(c.stand_in);

    // The next frame has every control a settled window has.
    frame();
    const auto next = drawn_controls();
    EXPECT_TRUE(drew(next, "Collapse Tool Sets"));
    frame();
    frame();
    EXPECT_EQ(next, drawn_controls()) << "the palettes came whole";
    EXPECT_EQ(rig.app.palette_waits, 0u);
}

TEST(DockShow, APictureThatTakesLongerThanTheFrameWaitsComesInALaterFrameBeforeThePalettes) {
    DockRig rig;
    ASSERT_TRUE(rig.app.session.add_entity(
        zendral_model::EntityKind{zendral_model::Line{{0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}}}));
    const canvas::CanvasState& c = rig.app.canvas;
    rig.app.canvas.first_wait = std::chrono::milliseconds(0); // never in time
    rig.frame();
    EXPECT_FALSE(drew(drawn_controls(), "Collapse Tool Sets"));
    ASSERT_TRUE(c.rebuild_job) << "the first list is built on a regen thread";
    EXPECT_FALSE(c.main_list);
    ASSERT_TRUE(rig.app.canvas.rebuild_job->wait(std::chrono::seconds(60)));
    rig.frame();
    ASSERT_TRUE(c.main_list);
    EXPECT_EQ(c.main_list->prims.size(), 1u);
    EXPECT_FALSE(drew(drawn_controls(), "Collapse Tool Sets"));
    rig.frame();
    EXPECT_TRUE(drew(drawn_controls(), "Collapse Tool Sets"));
}

TEST(DockShow, ACanvasThatNeverShowsTheDrawingKeepsThePalettesAwayForAFewFramesOnly) {
    DockRig rig;
    rig.app.canvas.first_wait = std::chrono::milliseconds(0);
    std::vector<bool> palettes;
    for (int i = 0; i < 8; ++i) {
        // No list ever comes: the regen thread of each frame is dropped
        // before it is answered.
        rig.app.canvas.rebuild_job.reset();
        rig.app.canvas.first_job = false;
        rig.frame();
        palettes.push_back(drew(drawn_controls(), "Collapse Tool Sets"));
    }
    EXPECT_EQ(palettes, (std::vector<bool>{false, false, false, true, true, true, true, true}));
}

TEST(DockShow, TheFlagsAreCarriedIntoTheArrangementAtTheNextFrame) {
    DockRig rig;
    rig.app.ui_state.showPalettes = false;
    rig.frame();
    const std::vector<Panel> present = rig.app.ui_state.docking.layout.panels();
    EXPECT_EQ(present, (std::vector<Panel>{Panel::ToolSets, Panel::Canvas}));
    EXPECT_EQ(rig.app.ui_state.docking.hidden.size(), 2u);
    EXPECT_FALSE(rig.app.ui_state.showPalettes);

    rig.app.ui_state.showPalettes = true;
    rig.frame();
    EXPECT_EQ(rig.app.ui_state.docking, Workspace::defaults());
}

TEST(DockShow, ACollapseClickOnTheSurfaceIsAppliedThroughTheDockingCommand) {
    DockRig rig;
    rig.frame();
    rig.frame();
    // The stack header's collapse button is listed under the panel's label.
    const std::optional<control::Widget> collapse = rig.widget("Layers", "button");
    ASSERT_TRUE(collapse);
    const auto [x, y, w, h] = collapse->rect;
    rig.click(ImVec2(x + w / 2.0f, y + h / 2.0f));
    const docking::StackEntry<Panel>* layers = rig.entry(Panel::Layers);
    ASSERT_NE(layers, nullptr);
    EXPECT_FALSE(layers->open);
    EXPECT_TRUE(rig.app.ui_state.showPalettes);
    EXPECT_FALSE(rig.app.status);
}

} // namespace
} // namespace zendral_ui
