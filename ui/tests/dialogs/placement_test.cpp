// Dialogs kept inside the window: the box arithmetic, and dialog windows of a
// headless toolkit context moved back inside once its display shrinks.
#include "dialogs/placement.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../headless_context.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui {
namespace {

using dialogs::Box;

void expect_box(const Box& got, const Box& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.w, want.w);
    EXPECT_FLOAT_EQ(got.h, want.h);
}

TEST(DialogPlacement, BoxesAreMovedAndCappedInsideTheArea) {
    const Box area{0.0f, 0.0f, 1024.0f, 700.0f};
    struct Case {
        const char* what;
        Box box;
        Box want;
    };
    const Case cases[] = {
        {"inside stays", {100, 50, 400, 300}, {100, 50, 400, 300}},
        {"past the bottom", {300, 500, 500, 620}, {300, 80, 500, 620}},
        {"past the right", {800, 10, 400, 300}, {624, 10, 400, 300}},
        {"above and left", {-50, -20, 200, 100}, {0, 0, 200, 100}},
        {"taller than the area", {10, 60, 420, 760}, {10, 0, 420, 700}},
        {"larger both ways", {-300, 200, 2000, 900}, {0, 0, 1024, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_box(dialogs::fit_inside(c.box, area), c.want);
    }
    // An area away from the origin.
    expect_box(dialogs::fit_inside({0, 0, 100, 100}, {40, 30, 500, 400}), {40, 30, 100, 100});
    // Nothing to fit into, or no number: left as it was.
    expect_box(dialogs::fit_inside({5, 5, 50, 50}, {0, 0, 0, 0}), {5, 5, 50, 50});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Box odd = dialogs::fit_inside({nan, 5, 50, 50}, area);
    EXPECT_TRUE(std::isnan(odd.x));
}

TEST(DialogPlacement, ADialogTallerThanTheWorkAreaGoesOverTheToolbars) {
    const Box whole{0, 0, 1024, 700};
    const Box work{0, 56, 1024, 610}; // under the menus and toolbars, above the status bar
    // One that fits stays off the toolbars.
    expect_box(dialogs::dialog_place({300, 20, 400, 500}, work, whole), {300, 56, 400, 500});
    expect_box(dialogs::dialog_place({300, 500, 400, 500}, work, whole), {300, 166, 400, 500});
    // One taller than the work area uses the whole window, as tall as it.
    expect_box(dialogs::dialog_place({60, 60, 400, 694}, work, whole), {60, 6, 400, 694});
    expect_box(dialogs::dialog_place({60, 60, 400, 900}, work, whole), {60, 0, 400, 700});
}

struct Frames {
    test::HeadlessContext context{ImVec2(1600, 1000)};

    // One frame drawing a movable dialog, a fixed panel and a dialog with
    // rows taller than the display; the dialogs are placed once, as a
    // dialog that opens where it was last left.
    void frame() {
        ImGui::NewFrame();
        control::begin_frame();
        dialogs::keep_inside_window();
        ImGui::SetNextWindowPos(ImVec2(400, 500), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(500, 450), ImGuiCond_FirstUseEver);
        ImGui::Begin("Dialog");
        ImGui::TextUnformatted("OK");
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(1200, 900), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(300, 80), ImGuiCond_Always);
        ImGui::Begin("Panel", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoDecoration);
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(100, 60), ImGuiCond_FirstUseEver);
        ImGui::Begin("Tall", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        ImGui::Dummy(ImVec2(300, 900));
        ImGui::TextUnformatted("Last row");
        control::record_last_text("Last row");
        ImGui::End();
        ImGui::Render();
    }

    static ImRect rect(const char* name) {
        const ImGuiWindow* w = ImGui::FindWindowByName(name);
        return w != nullptr ? w->Rect() : ImRect();
    }
};

TEST(DialogPlacement, DialogsComeBackInsideAShrunkenDisplay) {
    Frames f;
    for (int i = 0; i < 3; ++i) f.frame();
    EXPECT_FLOAT_EQ(Frames::rect("Dialog").Min.y, 500.0f) << "inside the large display it stays";

    ImGui::GetIO().DisplaySize = ImVec2(1024, 700);
    for (int i = 0; i < 3; ++i) f.frame();
    const ImRect screen(0, 0, 1024, 700);
    const ImRect dialog = Frames::rect("Dialog");
    EXPECT_TRUE(screen.Contains(dialog)) << dialog.Min.x << "," << dialog.Min.y << " "
                                         << dialog.Max.x << "," << dialog.Max.y;
    EXPECT_FLOAT_EQ(dialog.Min.x, 400.0f) << "moved only as far as it must";
    EXPECT_FLOAT_EQ(dialog.Max.y, 700.0f);
    // The fixed panel is the interface's to place.
    EXPECT_FLOAT_EQ(Frames::rect("Panel").Min.y, 900.0f);
    // The tall dialog is as tall as the display at most, and scrolls to its
    // last row.
    const ImRect tall = Frames::rect("Tall");
    EXPECT_TRUE(screen.Contains(tall)) << tall.Min.y << " " << tall.Max.y;
    const ImGuiWindow* w = ImGui::FindWindowByName("Tall");
    ASSERT_NE(w, nullptr);
    EXPECT_GT(w->ScrollMax.y, 0.0f);
    // The fitting check sees the last row as reachable.
    bool listed = false;
    for (const control::Widget& row : control::widgets())
        if (row.label == "Last row") {
            listed = true;
            EXPECT_FALSE(row.visible);
            EXPECT_FALSE(row.clipped) << w->Pos.y << " " << w->Size.y << " " << w->SizeFull.y
                                      << " " << w->ScrollMax.y;
        }
    EXPECT_TRUE(listed);
}

} // namespace
} // namespace zendral_ui
