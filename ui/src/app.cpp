#include "zendral_ui/app.hpp"

#include <imgui.h>

#include <nlohmann/json.hpp>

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

zendral_base::Result<zendral_base::JsonBox, std::string> CadApp::run(std::string_view name,
                                                                     const nlohmann::json& args) {
    auto outcome = session.execute(name, args);
    if (!outcome) {
        std::string text = outcome.error().text();
        session.echo(text);
        return zendral_base::fail(std::move(text));
    }
    const nlohmann::json& v = outcome->get();
    if (v.is_object()) {
        if (auto m = v.find("message"); m != v.end() && m->is_string()) {
            const std::string& text = m->get_ref<const std::string&>();
            std::size_t from = 0;
            while (from < text.size()) {
                std::size_t nl = text.find('\n', from);
                if (nl == std::string::npos) nl = text.size();
                std::string line = text.substr(from, nl - from);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                session.echo(std::move(line));
                from = nl + 1;
            }
        }
    }
    return std::move(*outcome);
}

void CadApp::start(std::string_view name) {
    if (auto r = session.start(name); !r) session.echo(r.error().text());
}

zendral_base::Result<void, std::string> CadApp::run_cmdline(std::string_view line) {
    if (auto r = session.cmdline(line); !r) {
        std::string text = r.error().text();
        session.echo(text);
        return zendral_base::fail(std::move(text));
    }
    return {};
}

void CadApp::raw_input_hook(RawInput&) {}

void CadApp::logic(Frame&) {}

void CadApp::ui(Frame&) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->WorkPos);
    ImGui::SetNextWindowSize(vp->WorkSize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
    ImGui::Begin("zd_central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted(session.prompt_text().c_str());
    if (status) ImGui::TextUnformatted(status->text.c_str());
    ImGui::End();
    ImGui::PopStyleVar();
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
