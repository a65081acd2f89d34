#include "zendral_ui/palettes/tool_palettes.hpp"

#include <imgui.h>

#include "../chrome_paint.hpp"
#include "zendral_ui/theme.hpp"

namespace zendral_ui {

namespace {

void missing(const char* sentence) {
    const Color32 c = theme::Tokens::get().text_dim;
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ImGui::Indent(8.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, chrome::detail::col(c));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(sentence);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::Unindent(8.0f);
}

} // namespace

void palettes::toolsets(CadApp&) {
    missing("The Tool Sets palette is not available yet.");
}

} // namespace zendral_ui
