// Drawing the palettes in a toolkit context without a window: a panel window
// the palette fills each frame, pointer clicks and typing on the controls the
// control channel lists, and engine commands that record their calls before
// running as they would.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::test {

// --- Commands that record their calls ---

struct Call {
    std::string command;
    nlohmann::json args;
};

inline std::vector<Call>& calls() {
    static std::vector<Call> made;
    return made;
}

inline std::vector<Call> calls_of(std::string_view command) {
    std::vector<Call> out;
    for (const Call& c : calls())
        if (c.command == command) out.push_back(c);
    return out;
}

template <std::size_t N>
struct Name {
    char text[N];
    constexpr Name(const char (&s)[N]) { std::copy_n(s, N, text); }
};

// Records the call, then runs the engine's own command of that name.
template <Name N>
zendral_engine::EngineResult<zendral_engine::JsonValue> recorded(zendral_engine::Session& s,
                                                                  const nlohmann::json& args) {
    calls().push_back({N.text, args});
    const zendral_engine::CommandSpec* real = zendral_engine::find_command(N.text);
    if (real == nullptr || real->run == nullptr)
        return zendral_engine::JsonValue(nlohmann::json(nullptr));
    return real->run(s, args);
}

template <Name N>
zendral_engine::CommandSpec recording() {
    const zendral_engine::CommandSpec* real = zendral_engine::find_command(N.text);
    zendral_engine::CommandSpec row = real != nullptr ? *real : zendral_engine::CommandSpec{};
    row.name = N.text;
    if (row.title.empty()) row.title = N.text;
    row.run = &recorded<N>;
    return row;
}

// --- The toolkit ---

inline constexpr int kEnterKey = 13;

struct Toolkit {
    ImGuiContext* ctx = ImGui::CreateContext();
    std::function<void()> content;

    Toolkit() {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1000, 900);
        io.DeltaTime = 1.0f / 60.0f;
        io.KeyMap[ImGuiKey_Enter] = kEnterKey;
        io.MousePos = ImVec2(-100, -100);
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~Toolkit() { ImGui::DestroyContext(ctx); }
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    // One frame: `content` inside a 320-point panel at the window's left.
    void frame() {
        ImGui::NewFrame();
        control::begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(320, 860));
        ImGui::Begin("panel", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        if (content) content();
        ImGui::End();
        ImGui::Render();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    std::vector<control::Widget> all(std::string_view label) const {
        std::vector<control::Widget> out;
        for (const control::Widget& w : control::widgets())
            if (w.label == label) out.push_back(w);
        return out;
    }
    // The first control of that label; a drop-down's face text and widest
    // row, listed beside the drop-down itself, and a field's hint are no
    // controls of their own.
    std::optional<control::Widget> widget(std::string_view label) const {
        for (const control::Widget& w : all(label)) {
            const std::string_view kind(w.role);
            if (kind != "preview" && kind != "row" && kind != "hint") return w;
        }
        return std::nullopt;
    }
    std::vector<std::string> labels(std::string_view role) const {
        std::vector<std::string> out;
        for (const control::Widget& w : control::widgets())
            if (role == w.role) out.push_back(w.label);
        return out;
    }

    // The pointer over the control's centre, a press and a release.
    void click(std::string_view label) {
        const auto w = widget(label);
        ASSERT_TRUE(w) << label;
        click_at(w->rect[0] + w->rect[2] / 2, w->rect[1] + w->rect[3] / 2);
    }
    void click_at(float x, float y) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    }
    // A click that opens a popup, and the frame the popup needs to appear
    // before it takes the pointer.
    void open(std::string_view label) {
        click(label);
        frame();
    }
    void type(std::string_view text) {
        for (char c : text) ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
        frame();
    }
    // Clicks the field under `label`, selects its text (Ctrl+A) and types
    // `text` over it; an empty text deletes what was there.
    void select_all_and_type(std::string_view label, std::string_view text) {
        click(label);
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = true;
        io.KeyMap[ImGuiKey_A] = 'A';
        io.KeysDown['A'] = true;
        frame();
        io.KeysDown['A'] = false;
        io.KeyCtrl = false;
        if (text.empty()) {
            io.KeyMap[ImGuiKey_Backspace] = 8;
            io.KeysDown[8] = true;
            frame();
            io.KeysDown[8] = false;
        }
        type(text);
    }
    void press_enter() {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[kEnterKey] = true;
        frame();
        io.KeysDown[kEnterKey] = false;
        frame();
    }
};

} // namespace zendral_ui::test
