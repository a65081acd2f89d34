// User-given names in selectables, buttons and drop-downs are shown whole,
// "##" included, where the toolkit would cut them at the "##".
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../../src/chrome/names.hpp"
#include "../headless_context.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::names {
namespace {

// One frame of a window that `draw` fills; the pointer at `mouse`, held down
// when `down`.
void frame(const std::function<void()>& draw, ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    control::begin_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(500, 400));
    ImGui::Begin("zd_names");
    draw();
    ImGui::End();
    ImGui::EndFrame();
}

// How many vertices `draw` adds to the window's draw list: a text draws one
// quad per visible character.
int vertices_of(const std::function<void()>& draw) {
    int added = 0;
    frame([&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const int before = list->VtxBuffer.Size;
        draw();
        added = list->VtxBuffer.Size - before;
    });
    return added;
}

float full_width(const char* text) {
    return ImGui::CalcTextSize(text, nullptr, false).x;
}

TEST(Names, SelectablesAndButtonsShowTheWholeName) {
    test::HeadlessContext context{ImVec2(800, 600)};
    // "Dash##Dot" and "DashxxDot" have as many characters: shown whole, the
    // two draw as many vertices.
    const auto marked = [] { (void)selectable("Dash##Dot", false); };
    const auto plain = [] { (void)selectable("DashxxDot", false); };
    EXPECT_EQ(vertices_of(marked), vertices_of(plain));
    EXPECT_EQ(vertices_of([] { (void)button("Dash##Dot"); }),
              vertices_of([] { (void)button("DashxxDot"); }));

    // The selectable takes the whole name's width, so that a list fits it.
    float content = 0.0f;
    frame([&] {
        const float left = ImGui::GetCursorScreenPos().x;
        (void)selectable("Dash##Dot", true);
        content = ImGui::GetCurrentWindow()->DC.CursorMaxPos.x - left;
    });
    EXPECT_GE(content, full_width("Dash##Dot"));

    // Two names that differ only after the "##" are two selectables.
    ImGuiID first = 0;
    ImGuiID second = 0;
    frame([&] {
        (void)selectable("A##1", false);
        first = ImGui::GetItemID();
        (void)selectable("A##2", false);
        second = ImGui::GetItemID();
    });
    EXPECT_NE(first, second);
}

TEST(Names, AFaceAsWideAsItsMeasureShowsItsLongestTextWhole) {
    test::HeadlessContext context{ImVec2(1200, 600)};
    const std::vector<std::string> offered{"Standard", "Estado de camada n\xC3\xA3o salvo",
                                           "Usar espessura de linha do objeto", "W"};
    // Measured within a frame, where the toolkit has its font.
    const auto cut = [](const std::string& shown, const std::function<float()>& width) {
        frame([&] {
            ImGui::SetNextItemWidth(width());
            if (begin_combo("##face", shown)) end_combo();
        });
        const auto listed = control::elements(nlohmann::json{{"role", "preview"}}, std::nullopt);
        EXPECT_EQ(listed.size(), 1u) << listed.dump();
        return listed.empty() || listed[0]["clipped"].get<bool>();
    };
    const auto all = [&offered] { return face_width(offered, "Standard"); };
    for (const std::string& shown : offered) {
        EXPECT_FALSE(cut(shown, [&] { return face_width(shown); })) << shown;
        EXPECT_FALSE(cut(shown, all)) << shown;
    }
    // The measure is what the text needs: well short of it, the longest is cut.
    EXPECT_TRUE(cut(offered[2], [&] { return face_width(offered[2]) - 12.0f; }));
    // Never narrower than asked.
    float at_least = 0.0f;
    frame([&] { at_least = face_width("W", 170.0f); });
    EXPECT_FLOAT_EQ(at_least, 170.0f);
}

TEST(Names, DropDownFacesShowTheWholeNameAndSayWhenItIsCut) {
    test::HeadlessContext context{ImVec2(800, 600)};
    const auto preview = [] {
        const auto listed = control::elements(nlohmann::json{{"role", "preview"}}, std::nullopt);
        EXPECT_EQ(listed.size(), 1u) << listed.dump();
        return listed.empty() ? nlohmann::json() : listed[0];
    };
    const auto combo = [](float width) {
        return [width] {
            ImGui::SetNextItemWidth(width);
            if (begin_combo("##style", "Big##Table")) {
                (void)selectable("Big##Table", true);
                (void)selectable("Standard", false);
                end_combo();
            }
            control::record_last_item("Table style", "combo", std::nullopt);
        };
    };

    frame(combo(220.0f));
    nlohmann::json face = preview();
    EXPECT_EQ(face["label"], "Big##Table");
    EXPECT_FLOAT_EQ(face["rect"][2].get<float>(), full_width("Big##Table"));
    EXPECT_FALSE(face["clipped"].get<bool>());
    // The drop-down itself stays the item its caller records.
    const auto recorded = control::elements(nlohmann::json{{"role", "combo"}}, std::nullopt);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_FLOAT_EQ(recorded[0]["rect"][2].get<float>(), 220.0f);

    // Too narrow a face cuts the name, and says so.
    frame(combo(50.0f));
    EXPECT_TRUE(preview()["clipped"].get<bool>());

    // With its list open, the face still shows the name, and the list its
    // entries.
    frame(combo(220.0f));
    const auto box = control::elements(nlohmann::json{{"role", "combo"}}, std::nullopt)[0]["rect"];
    const ImVec2 middle(box[0].get<float>() + 20.0f, box[1].get<float>() + box[3].get<float>() / 2);
    frame(combo(220.0f), middle, true);
    frame(combo(220.0f), middle, false);
    frame(combo(220.0f), middle, false);
    EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_EQ(preview()["label"], "Big##Table");
}

} // namespace
} // namespace zendral_ui::names
