#include "zendral_ui/palettes/patterns.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_ui/control.hpp"

namespace zendral_ui::palettes::patterns {

namespace {

// The list shows this many entries before it scrolls.
constexpr int kVisibleEntries = 16;

// One entry, the whole width of the list: the name drawn as it is (a loaded
// pattern's name may hold "##", which the toolkit's own labels would cut).
bool pattern_entry(std::string_view name, bool current) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float h = ImGui::GetTextLineHeight();
    const bool clicked = ImGui::Selectable("##pattern", current,
                                           ImGuiSelectableFlags_DontClosePopups, ImVec2(0.0f, h));
    const ImVec2 lo = ImGui::GetItemRectMin();
    ImGui::GetWindowDrawList()->AddText(ImVec2(lo.x + style.FramePadding.x, lo.y),
                                        ImGui::GetColorU32(ImGuiCol_Text), name.data(),
                                        name.data() + name.size());
    control::record_last_item(name, "menuitem", current);
    return clicked;
}

} // namespace

std::vector<std::string> names() {
    return zendral_engine::cmd::hatch::patfile::names();
}

std::optional<std::string> menu(std::string_view current) {
    const std::vector<std::string> listed = names();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float line = ImGui::GetTextLineHeight() + style.ItemSpacing.y;
    const int shown =
        std::min<int>(kVisibleEntries, std::max<int>(1, static_cast<int>(listed.size())));
    const float height = static_cast<float>(shown) * line + 2.0f * style.WindowPadding.y;

    std::optional<std::string> picked;
    ImGui::PushID("pattern_menu");
    if (ImGui::BeginChild("patterns", ImVec2(kMenuWidth, height), false)) {
        for (std::size_t i = 0; i < listed.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (pattern_entry(listed[i], zendral_base::utf8::ascii_iequal(listed[i], current)))
                picked = listed[i];
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    ImGui::PopID();
    return picked;
}

} // namespace zendral_ui::palettes::patterns
