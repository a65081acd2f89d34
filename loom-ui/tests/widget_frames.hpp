// The toolkit without a window system, for widgets drawn by hand: frames of
// one window over a 400 × 300 display, with the pointer, the primary button,
// the space and arrow keys and Ctrl where the test puts them, keyboard
// navigation on, and lines and fills drawn without anti-aliasing, so that the
// vertices a widget adds are exactly its shapes.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "access_log.hpp"

namespace loom_ui::test {

struct WidgetFrames {
    static constexpr int kSpace = 32;
    static constexpr int kLeft = 40;
    static constexpr int kRight = 41;
    static constexpr int kUp = 42;
    static constexpr int kDown = 43;

    ImGuiContext* ctx = ImGui::CreateContext();
    ImVec2 pointer{-100.0f, -100.0f};
    bool down = false;
    bool space = false;
    // Further keys held: kLeft, kRight, kUp, kDown.
    std::vector<int> keys;
    bool ctrl = false;
    // Draw inside a disabled region.
    bool disabled = false;
    // The widget that takes keyboard focus, shown, at the start of the next
    // frame's drawing.
    ImGuiID focus = 0;

    WidgetFrames() {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(400, 300);
        io.DeltaTime = 1.0f / 60.0f;
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        io.KeyMap[ImGuiKey_Space] = kSpace;
        io.KeyMap[ImGuiKey_LeftArrow] = kLeft;
        io.KeyMap[ImGuiKey_RightArrow] = kRight;
        io.KeyMap[ImGuiKey_UpArrow] = kUp;
        io.KeyMap[ImGuiKey_DownArrow] = kDown;
        ImGui::GetStyle().AntiAliasedLines = false;
        ImGui::GetStyle().AntiAliasedFill = false;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~WidgetFrames() { ImGui::DestroyContext(ctx); }
    WidgetFrames(const WidgetFrames&) = delete;
    WidgetFrames& operator=(const WidgetFrames&) = delete;

    // One frame with `draw` inside the window.
    void frame(const std::function<void()>& draw) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = down;
        io.KeysDown[kSpace] = space;
        for (const int k : {kLeft, kRight, kUp, kDown})
            io.KeysDown[k] = std::find(keys.begin(), keys.end(), k) != keys.end();
        io.KeyCtrl = ctrl;
        ImGui::NewFrame();
        access_log::begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("zd_widgets", nullptr, ImGuiWindowFlags_NoDecoration);
        if (focus != 0) {
            ImGui::SetFocusID(focus, ImGui::GetCurrentWindow());
            ImGui::GetCurrentContext()->NavDisableHighlight = false;
            focus = 0;
        }
        if (disabled) ImGui::BeginDisabled();
        draw();
        if (disabled) ImGui::EndDisabled();
        ImGui::End();
        ImGui::Render();
    }

    // A press and a release of the primary button at p, each in a frame of
    // its own.
    void click(ImVec2 p, const std::function<void()>& draw) {
        pointer = p;
        down = true;
        frame(draw);
        down = false;
        frame(draw);
    }
};

// The vertices that `draw` adds to the current window's draw list.
inline std::vector<ImDrawVert> vertices_of(const std::function<void()>& draw) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int before = dl->VtxBuffer.Size;
    draw();
    return std::vector<ImDrawVert>(dl->VtxBuffer.Data + before,
                                   dl->VtxBuffer.Data + dl->VtxBuffer.Size);
}

// The vertices of that colour.
inline std::vector<ImDrawVert> in_colour(const std::vector<ImDrawVert>& vs, ImU32 colour) {
    std::vector<ImDrawVert> out;
    for (const ImDrawVert& v : vs)
        if (v.col == colour) out.push_back(v);
    return out;
}

// Their bounding box.
inline ImRect extent(const std::vector<ImDrawVert>& vs) {
    ImRect r(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const ImDrawVert& v : vs) r.Add(v.pos);
    return r;
}

} // namespace loom_ui::test
