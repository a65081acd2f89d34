// The Command Reference: the command table in its own order, narrowed by a
// filter, each name a link that starts its command as if typed.
#include <imgui.h>

#include <string>

#include "../chrome/chrome_paint.hpp"
#include "dialogs/dialogs.hpp"
#include "i18n/rtl.hpp"
#include "memory.hpp"
#include "widgets.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/text/unicode_lower.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::dialogs {

namespace {

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string joined_aliases(const zendral_engine::CommandSpec& spec) {
    std::string out;
    for (std::string_view a : spec.aliases) {
        if (!out.empty()) out += ", ";
        out += a;
    }
    return ascii_upper(out);
}

} // namespace

void commands(CadApp& app, bool& open) {
    std::string chosen;
    ImGui::SetNextWindowSize(ImVec2(640.0f, 480.0f), ImGuiCond_FirstUseEver);
    const std::string title = ui::tr("Command Reference") + "###Command Reference";
    if (ImGui::Begin(i18n::shown(title).c_str(), &open)) {
        // The filter outlives the window: it is never forgotten while the
        // application runs.
        const ImGuiID key = ImGui::GetID("cmdfilter");
        const std::string* kept = memory::find<std::string>(key);
        std::string filter = kept ? *kept : std::string();
        ui::label(ui::tr("Filter"));
        ImGui::SameLine();
        ui::field("cmdfilter", filter, -1.0f);
        memory::put(key, filter);

        static const zendral_engine::UnicodeLower lower;
        const std::string needle = lower(filter);
        ImGui::BeginChild("cmdref_scroll");
        if (ImGui::BeginTable("cmdref", 3, ImGuiTableFlags_RowBg)) {
            // The name and the aliases as wide as they need; the title takes
            // the rest and wraps in it, so that no title runs under the
            // aliases.
            ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed);
            ImGui::TableSetupColumn("title", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn("aliases", ImGuiTableColumnFlags_WidthFixed);
            for (const zendral_engine::CommandSpec& spec : zendral_engine::command_specs()) {
                const std::string title_here = ui::tr(spec.title);
                if (!needle.empty() && spec.name.find(needle) == std::string_view::npos &&
                    zendral_base::utf8::ascii_lower(spec.title).find(needle) == std::string::npos &&
                    lower(title_here).find(needle) == std::string::npos)
                    continue;
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                if (ui::link(ascii_upper(spec.name))) chosen = spec.name;
                ImGui::TableNextColumn();
                chrome::detail::paragraph(title_here, ImGui::GetContentRegionAvail().x);
                control::record_last_text(title_here);
                ImGui::TableNextColumn();
                const std::string aliases = joined_aliases(spec);
                ui::small(aliases);
            }
            ImGui::EndTable();
        }
        ImGui::EndChild();
    }
    ImGui::End();

    if (!chosen.empty()) {
        // Cleared first, so that a command which opens a dialog of its own
        // leaves that one open.
        app.ui_state.dialog.reset();
        app.start(chosen);
    }
}

} // namespace zendral_ui::dialogs
