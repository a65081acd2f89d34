// A toolkit context without a window in which each frame is one frame of the
// dialog host, with the helpers the dialog tests share: find a recorded
// control, click it, type into it, pick from a drop-down.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "headless_context.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/dialogs/dialog_host.hpp"

namespace zendral_ui::test {

struct DialogRig {
    HeadlessContext context{ImVec2(1400, 1000)};
    static constexpr int kKeyA = 65;
    DialogRig() {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(2, 2);
        io.KeyMap[ImGuiKey_A] = kKeyA;
    }

    void frame(CadApp& app) {
        ImGui::NewFrame();
        control::begin_frame();
        dialogs::show(app);
        ImGui::Render();
    }
    void frames(CadApp& app, int n) {
        for (int i = 0; i < n; ++i) frame(app);
    }
    // Without a role: a control of that label before a text of it (a row's
    // label is listed as a text beside its control).
    std::optional<control::Widget> widget(std::string_view label,
                                          std::string_view role = {}) const {
        // Drop-down faces and rows ("preview", "row") and the hints of
        // empty fields are listed too; they never stand for their control.
        std::optional<control::Widget> text;
        for (const control::Widget& w : control::widgets()) {
            if (w.label != label || !w.visible || (!role.empty() && w.role != role)) continue;
            const std::string_view kind(w.role);
            if (role.empty() && (kind == "preview" || kind == "row" || kind == "hint")) continue;
            if (!role.empty() || std::string_view(w.role) != "text") return w;
            if (!text) text = w;
        }
        return text;
    }
    std::vector<std::string> labels(std::string_view role) const {
        std::vector<std::string> out;
        for (const control::Widget& w : control::widgets())
            if (w.role == role && w.visible) out.push_back(w.label);
        return out;
    }
    void click(CadApp& app, std::string_view label, std::string_view role = {}) {
        const auto w = widget(label, role);
        ASSERT_TRUE(w) << "no control " << label;
        click_at(app, ImVec2(w->rect[0] + w->rect[2] / 2, w->rect[1] + w->rect[3] / 2));
    }
    void click_at(CadApp& app, ImVec2 at) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frame(app);
        io.MouseDown[0] = true;
        frame(app);
        io.MouseDown[0] = false;
        frame(app);
        // The pointer leaves, so that nothing stays hovered.
        io.MousePos = ImVec2(2, 2);
        frame(app);
    }
    // Clicks a field, selects what it holds and types `text` in its place.
    void type(CadApp& app, std::string_view field, std::string_view text) {
        click(app, field);
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = true;
        io.KeysDown[kKeyA] = true;
        frame(app);
        io.KeysDown[kKeyA] = false;
        io.KeyCtrl = false;
        frame(app);
        io.AddInputCharactersUTF8(std::string(text).c_str());
        frame(app);
    }
    // Opens a drop-down and picks an entry of its list.
    void choose(CadApp& app, std::string_view combo, std::string_view entry) {
        click(app, combo);
        click(app, entry);
    }
};

} // namespace zendral_ui::test
