// The menu of a list grip: its values in a small popup-like area at the
// grip, the current one marked; a choice sets it on the reference.
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include <nlohmann/json.hpp>

#include "../chrome/names.hpp"
#include "canvas/dyngrips.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::dyngrips {

namespace {

// The reference's value of the grip's property; empty without a drawing or
// such a property.
std::string current_value(const CanvasState& state, const zendral_engine::Session& session,
                          const Hit& hit) {
    const auto st = session.state();
    if (!st || !(*st)->drawing || !state.dyn_services.properties) return {};
    const auto found = state.dyn_services.properties(*(*st)->drawing, hit.first);
    if (!found) return {};
    for (const CustomProperty& p : found->second) {
        if (zendral_base::utf8::ascii_iequal(p.name, hit.second.property)) return p.value;
    }
    return {};
}

bool any_button_pressed() {
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) {
        if (ImGui::IsMouseClicked(b)) return true;
    }
    return false;
}

} // namespace

void menu(CadApp& app, const ViewMap& view) {
    CanvasState& state = app.canvas;
    if (!state.dyn_menu) return;
    const Hit hit = *state.dyn_menu;
    const DynGrip& grip = hit.second;
    const std::string current = current_value(state, app.session, hit);

    const float s = static_cast<float>(app.session.settings.gripsize);
    const Vec2 p = view.to_screen(grip.at);
    const std::string id = "dyn-grip-list" + hit.first.hex() + std::to_string(grip.node);
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(p.x) - s, static_cast<float>(p.y) + 1.5f * s),
                            ImGuiCond_Always);
    // Drawn like a popup, without being one: it stays open across frames
    // until this menu decides to close it.
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushStyleColor(ImGuiCol_WindowBg, style.Colors[ImGuiCol_PopupBg]);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, style.PopupRounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, style.PopupBorderSize);
    constexpr ImGuiWindowFlags kFlags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    std::optional<std::string> chosen;
    bool over_menu = false;
    if (ImGui::Begin(id.c_str(), nullptr, kFlags)) {
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        for (std::size_t i = 0; i < grip.choices.size(); ++i) {
            const std::string& entry = grip.choices[i];
            ImGui::PushID(static_cast<int>(i));
            if (names::selectable(entry, zendral_base::utf8::ascii_iequal(entry, current))) {
                chosen = entry;
            }
            ImGui::PopID();
        }
        const ImVec2 lo = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        const ImVec2 m = ImGui::GetIO().MousePos;
        over_menu = ImGui::IsMousePosValid() && m.x >= lo.x && m.x <= lo.x + size.x &&
                    m.y >= lo.y && m.y <= lo.y + size.y;
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();

    const bool just_opened = state.dyn_menu_opened;
    state.dyn_menu_opened = false;
    if (chosen) {
        state.dyn_menu.reset();
        // A failure is echoed by the run itself.
        (void)app.run("blocks.reference.set",
                      nlohmann::json{{"handle", hit.first.hex()},
                                     {"name", grip.property},
                                     {"value", *chosen}});
        return;
    }
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    if ((!just_opened && any_button_pressed() && !over_menu) || escape) state.dyn_menu.reset();
}

} // namespace zendral_ui::dyngrips
