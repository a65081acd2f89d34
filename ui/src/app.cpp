#include "zendral_ui/app.hpp"

#include <imgui.h>

#include <utility>

namespace zendral_ui {

CadApp CadApp::make(zendral_engine::Session session) {
    CadApp app;
    app.session = std::move(session);
    return app;
}

void CadApp::set_status(std::string text) {
    status = Status{std::move(text), 0.0};
}

void CadApp::raw_input_hook(RawInput& raw) {

    if (!ImGui::GetIO().WantTextInput) cmdline::capture_tab(raw.events);
}

void CadApp::logic(Frame&) {}

void CadApp::ui(Frame& frame) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->WorkPos);
    ImGui::SetNextWindowSize(vp->WorkSize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("zd_central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings);

    canvas::show(*this, frame);

    cmdline::keyboard(*this, frame);
    cmdline::show(*this, cmdline::Rect{vp->WorkPos.x, vp->WorkPos.y, vp->WorkPos.x + vp->WorkSize.x,
                                       vp->WorkPos.y + vp->WorkSize.y});
    frame.request_repaint(cmdline::caret_wait(ImGui::GetTime()));

    ImGui::End();
    ImGui::PopStyleVar(2);
}

ShellApp shell_app(CadApp& app) {
    ShellApp s;
    s.raw_input_hook = [&app](RawInput& raw) { app.raw_input_hook(raw); };
    s.logic = [&app](Frame& f) { app.logic(f); };
    s.ui = [&app](Frame& f) { app.ui(f); };
    s.quit = [&app] { return app.quit_requested; };
    return s;
}

} // namespace zendral_ui
