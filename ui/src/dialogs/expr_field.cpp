#include "dialogs/expr_field.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <map>

#include "../palettes/palette_detail.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_ui::parametric {

namespace {

// The typed texts of the focused fields, by toolkit id.
struct ExprBuffers {
    std::map<ImGuiID, std::string> typed;
};

} // namespace

std::optional<std::string> expr_field(std::string_view id, std::string_view current) {
    auto& typed = palettes::detail::held<ExprBuffers>().typed;
    const ImGuiID memory = ImGui::GetID(id.data(), id.data() + id.size());

    std::string buffer;
    if (auto at = typed.find(memory); at != typed.end()) {
        buffer = std::move(at->second);
        typed.erase(at);
    } else {
        buffer = std::string(current);
    }

    // Escape makes the toolkit put the text back as it was when the field
    // took the focus; leaving by Escape still commits what was typed.
    const std::string typed_before = buffer;
    ImGui::PushID(static_cast<int>(memory));
    ImGui::SetNextItemWidth(kExprFieldWidth);
    ImGui::InputText("##expr", &buffer);
    ImGui::PopID();
    const bool focused = ImGui::IsItemActive();
    const bool let_go = ImGui::IsItemDeactivated();
    if (let_go && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        buffer = typed_before;
    }

    if (focused) typed[memory] = buffer;
    if (!let_go) return std::nullopt;
    const std::string_view trimmed = zendral_base::utf8::trim(buffer);
    if (trimmed.empty() || trimmed == current) return std::nullopt;
    return std::string(trimmed);
}

} // namespace zendral_ui::parametric
