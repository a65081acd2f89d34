// The Find and Replace dialog: the text to look for, a replacement, and the
// two matching switches. Find selects the matches in the space the user works
// in and fits the view to them; Replace All rewrites them. Both run the `find`
// command, so the dialog changes the drawing only as the command does, and
// stays open for the next search.
#include <imgui.h>

#include <string>

#include <nlohmann/json.hpp>

#include "dialogs/dialogs.hpp"
#include "i18n/rtl.hpp"
#include "memory.hpp"
#include "widgets.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::dialogs {

namespace {

// What the user typed and switched, kept while the application runs so that
// the dialog opens again on the last search.
struct Search {
    std::string find;
    std::string replace;
    bool match_case = false;
    bool whole_word = false;
};

} // namespace

void find(CadApp& app, bool& open) {
    ImGui::SetNextWindowSize(ImVec2(420.0f, 0.0f), ImGuiCond_FirstUseEver);
    const std::string title = ui::tr("Find and Replace") + "###Find and Replace";
    bool run_find = false;
    bool run_replace = false;
    Search search;
    if (ImGui::Begin(i18n::shown(title).c_str(), &open)) {
        const ImGuiID key = ImGui::GetID("find_search");
        if (const Search* kept = memory::find<Search>(key)) search = *kept;
        if (ui::begin_grid("find_grid", 12.0f, 4.0f)) {
            ImGui::TableNextColumn();
            ui::label(ui::tr("Find what"));
            ImGui::TableNextColumn();
            ui::field("Find what", search.find, 260.0f);
            ImGui::TableNextColumn();
            ui::label(ui::tr("Replace with"));
            ImGui::TableNextColumn();
            ui::field("Replace with", search.replace, 260.0f);
            ui::end_grid();
        }
        ui::checkbox("Match case", ui::tr("Match case"), search.match_case);
        ui::checkbox("Find whole words only", ui::tr("Find whole words only"), search.whole_word);
        ImGui::Separator();
        if (ui::button("Find", ui::tr("Find"))) run_find = true;
        ImGui::SameLine();
        if (ui::button("Replace All", ui::tr("Replace All"))) run_replace = true;
        ImGui::SameLine();
        if (ui::button("Close", ui::tr("Close"))) open = false;
        memory::put(key, search);
    }
    ImGui::End();

    if (!run_find && !run_replace) return;
    nlohmann::json args{{"find", search.find},
                        {"matchCase", search.match_case},
                        {"wholeWord", search.whole_word}};
    if (run_replace) args["replace"] = search.replace;
    // The command echoes its counts, or its error, on the command line.
    (void)app.run("find", args);
}

} // namespace zendral_ui::dialogs
