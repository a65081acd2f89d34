// One frame of the window's docking area, drawn in the current toolkit
// context without a window (see headless_context.hpp) with the pointer at
// `at` and the primary button as `down` says: what the interface tests step
// the application by. Returns the frame's draw data.
#pragma once

#include <imgui.h>

#include "docking/docking_command.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::test {

inline const ImDrawData& docking_frame(CadApp& app, ImVec2 at = ImVec2(-1.0f, -1.0f),
                                       bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    control::begin_frame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
    Frame f;
    docking::show(app, f);
    ImGui::End();
    ImGui::Render();
    return *ImGui::GetDrawData();
}

} // namespace zendral_ui::test
