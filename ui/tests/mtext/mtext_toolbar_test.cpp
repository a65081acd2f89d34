// The multiline-text editor's toolbar drawn in a headless frame in editors of
// several widths, down to the narrowest the editor opens at: every button
// stays whole inside the editor, a group that does not fit on the row
// going to the next one whole.
#include <imgui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../headless_context.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/mtext/mtext_editor.hpp"

namespace zendral_ui {
namespace {

using mtext_editor::State;

// The toolbar's controls in one frame of an editor `width` points wide,
// with no padding, as the editor draws it.
std::vector<control::Widget> toolbar_in(float width) {
    ImGui::NewFrame();
    control::begin_frame();
    ImGui::SetNextWindowPos(ImVec2(20.0f, 20.0f));
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::Begin("##toolbar_test", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::PopStyleVar();
    State s;
    EXPECT_TRUE(s.model.set_text(U"text", mtext_editor::CharFmt{}));
    mtext_editor::toolbar(s, 2.5);
    ImGui::End();
    ImGui::Render();
    return control::widgets();
}

TEST(MTextEditorToolbar, ButtonsStayWholeInNarrowEditors) {
    test::HeadlessContext context{ImVec2(1280, 800)};
    const std::vector<std::string> names{"mtext_font", "mtext_height", "B", "I", "U", "O",
                                         "Left", "Center", "Right", "Justify",
                                         "Bulleted list", "Numbered list", "Diameter"};
    for (const float width : {280.0f, 330.0f, 380.0f, 450.0f, 700.0f}) {
        SCOPED_TRACE(width);
        // The second frame: the first one measures the auto-sized window.
        toolbar_in(width);
        const std::vector<control::Widget> shown = toolbar_in(width);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const auto it = std::find_if(shown.begin(), shown.end(),
                                         [&](const control::Widget& w) { return w.label == name; });
            ASSERT_NE(it, shown.end());
            EXPECT_FALSE(it->clipped);
            EXPECT_LE(it->rect[0] + it->rect[2], 20.0f + width + 0.5f);
        }
        // A group is on one row: its buttons share a top.
        for (const auto& group : {std::vector<std::string>{"B", "I", "U", "O"},
                                  std::vector<std::string>{"Left", "Center", "Right", "Justify"}}) {
            float top = -1.0f;
            for (const std::string& name : group)
                for (const control::Widget& w : shown)
                    if (w.label == name) {
                        if (top < 0.0f) top = w.rect[1];
                        EXPECT_FLOAT_EQ(w.rect[1], top) << name;
                    }
        }
    }
}

} // namespace
} // namespace zendral_ui
