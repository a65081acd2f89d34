// A text field that opens in answer to a click, in headless frames fed the
// way the window shell feeds them: the frame's events split off the queue,
// the text given to the toolkit, and what the toolkit does not take going to
// a stand-in for the command line.
#include "dialogs/text_focus.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../headless_context.hpp"
#include "zendral_ui/platform/input.hpp"

namespace zendral_ui {
namespace {

PointerButton click_release() {
    return PointerButton{{10, 10}, Button::Primary, false, {}};
}

struct FocusRig {
    test::HeadlessContext context{ImVec2(800, 600)};
    bool hold_keys = true;   // the shell keeps keys back while a field opens
    bool draw_field = true;  // the opened field is drawn (false: it never appears)
    std::vector<InputEvent> queue;
    bool opened = false;
    std::string field = "Layer1"; // the field's text, selected when it opens
    std::string command_line;     // text no field took

    // One frame: a release among its events opens the field, which a later
    // frame shows.
    void frame() {
        auto [now, later] = split_frame(std::move(queue), hold_keys && text_focus::holding());
        queue = std::move(later);
        ImGuiIO& io = ImGui::GetIO();
        bool clicked = false;
        for (const InputEvent& e : now) {
            if (const auto* t = std::get_if<TextInput>(&e)) io.AddInputCharactersUTF8(t->text.c_str());
            if (std::holds_alternative<PointerButton>(e)) clicked = true;
        }
        ImGui::NewFrame();
        if (!io.WantTextInput) {
            for (const InputEvent& e : now)
                if (const auto* t = std::get_if<TextInput>(&e)) command_line += t->text;
        }
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("rig", nullptr, ImGuiWindowFlags_NoSavedSettings);
        if (opened && draw_field) {
            const ImGuiID id = ImGui::GetID("##name");
            if (ImGui::GetCurrentContext()->ActiveId != id) text_focus::focus_next();
            ImGui::InputText("##name", &field, ImGuiInputTextFlags_AutoSelectAll);
            text_focus::after_field();
        }
        ImGui::End();
        if (clicked && !opened) {
            opened = true;
            text_focus::expect();
        }
        text_focus::end_frame();
        ImGui::Render();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
};

TEST(TextFocus, KeysTypedRightAfterTheClickReachTheFieldItOpens) {
    struct Case {
        const char* name;
        bool hold_keys;
        std::vector<std::vector<InputEvent>> typed; // what arrives before each frame
        const char* field;
        const char* command_line;
    };
    const std::vector<Case> cases = {
        {"the word comes with the click", true, {{click_release(), TextInput{"Walls"}}}, "Walls", ""},
        {"the letters come over the frames in which the field opens",
         true,
         {{click_release(), TextInput{"W"}}, {TextInput{"a"}}, {TextInput{"l"}}, {TextInput{"ls"}}},
         "Walls",
         ""},
        // What the keys held back are for: the toolkit gives the keyboard to
        // the field frames after the click, and the keys of those frames go
        // elsewhere.
        {"without holding them the keys miss the field",
         false,
         {{click_release(), TextInput{"Walls"}}},
         "Layer1",
         "Walls"},
    };
    for (const Case& c : cases) {
        FocusRig rig;
        rig.hold_keys = c.hold_keys;
        rig.frame();
        for (const auto& arriving : c.typed) {
            for (const InputEvent& e : arriving) rig.queue.push_back(e);
            rig.frame();
        }
        rig.frames(6);
        EXPECT_EQ(rig.field, c.field) << c.name;
        EXPECT_EQ(rig.command_line, c.command_line) << c.name;
        EXPECT_TRUE(rig.queue.empty()) << c.name;
    }
}

TEST(TextFocus, HoldsOnlyWhileTheFieldLacksTheKeyboard) {
    FocusRig rig;
    rig.frame();
    EXPECT_FALSE(text_focus::holding());
    rig.queue.push_back(click_release());
    rig.frame(); // the click: the field opens in the next frame
    EXPECT_TRUE(text_focus::holding());
    int frames = 0;
    while (text_focus::holding() && frames < 10) {
        rig.frame();
        ++frames;
    }
    EXPECT_LE(frames, 3);
    EXPECT_NE(ImGui::GetCurrentContext()->ActiveId, 0u);
    // The field has the keyboard: typing now reaches it at once.
    rig.queue.push_back(TextInput{"Doors"});
    rig.frame();
    EXPECT_EQ(rig.field, "Doors");
    EXPECT_EQ(rig.command_line, "");
}

TEST(TextFocus, AFieldThatNeverAppearsHoldsTheKeysForAFewFramesOnly) {
    FocusRig rig;
    rig.draw_field = false;
    rig.frame();
    rig.queue.push_back(click_release());
    rig.queue.push_back(TextInput{"line"});
    rig.frame();
    // Said every frame, as a window that keeps asking does.
    for (int i = 0; i < 20 && !rig.queue.empty(); ++i) {
        text_focus::expect();
        rig.frame();
    }
    EXPECT_TRUE(rig.queue.empty());
    EXPECT_EQ(rig.command_line, "line");
}

} // namespace
} // namespace zendral_ui
