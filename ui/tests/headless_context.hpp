// A toolkit context without a window, its fonts built, current while it
// lives: what the interface tests draw their frames in.
#pragma once

#include <imgui.h>

namespace zendral_ui::test {

struct HeadlessContext {
    ImGuiContext* ctx = ImGui::CreateContext();
    explicit HeadlessContext(ImVec2 display) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = display;
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~HeadlessContext() { ImGui::DestroyContext(ctx); }
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;
};

} // namespace zendral_ui::test
