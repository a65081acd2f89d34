// The Blocks dialog: the named blocks of the current drawing; a click starts
// `insert` and answers its first prompt with the name, and the dialog stays
// open for the next one.
#include <imgui.h>

#include <string>
#include <vector>

#include "dialogs/dialogs.hpp"
#include "i18n/rtl.hpp"
#include "widgets.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::dialogs {

void blocks(CadApp& app, bool& open) {
    std::string chosen;
    ImGui::SetNextWindowSize(ImVec2(320.0f, 360.0f), ImGuiCond_FirstUseEver);
    const std::string title = ui::tr("Blocks") + "###Blocks";
    if (ImGui::Begin(i18n::shown(title).c_str(), &open)) {
        const auto& s = app.session;
        if (s.current < s.docs.size()) {
            // The map's order is byte order; names with "*" are the spaces'
            // and the anonymous blocks.
            std::vector<std::string_view> names;
            for (const auto& [name, block] : s.docs[s.current].drawing->blocks)
                if (!name.starts_with('*')) names.push_back(name);
            if (names.empty()) ui::label(ui::tr("No blocks defined in this drawing."));
            for (std::size_t i = 0; i < names.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                const std::string name(names[i]);
                if (ui::button(name, name)) chosen = name;
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("%s", i18n::shown(ui::tr("Insert this block")).c_str());
                ImGui::PopID();
            }
        }
    }
    ImGui::End();

    if (chosen.empty()) return;
    app.start("insert");
    // Only an insert that did start takes the name; a failed start was
    // echoed already.
    if (!app.session.running || app.session.running->name != "insert") return;
    auto fed = app.session.input(zendral_engine::Input{zendral_engine::Input::Text{chosen}});
    if (!fed) app.session.echo(fed.error());
}

} // namespace zendral_ui::dialogs
