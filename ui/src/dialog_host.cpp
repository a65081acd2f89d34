/*
 * Draws the one dialog named in the app's state, once per call, by matching its name to a drawing
 * function, with a plain notice for names that match none. Each function gets an open flag, and
 * clearing it makes the host empty the stored name.
 */
#include "zendral_ui/dialog_host.hpp"

#include <imgui.h>

#include <string>

#include "zendral_ui/app.hpp"
#include "zendral_ui/constraint_settings.hpp"
#include "zendral_ui/control.hpp"
#include "zendral_ui/exchange.hpp"
#include "zendral_ui/layers.hpp"
#include "zendral_ui/parametric_manager.hpp"
#include "zendral_ui/quick_props.hpp"
#include "zendral_ui/quick_select.hpp"

namespace zendral_ui::dialogs {

void unavailable(std::string_view name, bool& open) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // The title shows the name; the id stays fixed so every name shares one
    // window slot.
    const std::string title = std::string(name) + "###zd_dialog_unavailable";
    // Text after ### alone makes the window id. End must run even when Begin returns false.
    if (ImGui::Begin(title.c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::TextUnformatted("This dialog is not available yet.");
        if (ImGui::Button("Close")) open = false;
        control::record_last_item("Close", "button", std::nullopt);
    }
    ImGui::End();
}

void show(CadApp& app) {
    // Quick Properties hides itself while Quick Select is open.
    quick::quick_properties(app);
    if (!app.ui_state.dialog) return;
    // A copy, since the dialog may change the stored name while it draws.
    const std::string shown = *app.ui_state.dialog;
    bool open = true;
    if (shown == "spacemouse")
        spacemouse::dialog(app, open);
    else if (shown == "preview")
        exchange::dialog(app, open);
    else if (shown == "layers")
        layers::dialog(app, open);
    else if (shown == "qselect")
        quick::qselect_dialog(app, open);
    else if (shown == "parameters")
        parametric::parameters_dialog(app, open);
    else if (shown == "csettings")
        managers::csettings_dialog(app, open);
    else
        unavailable(shown, open);
    // The name is compared again so that a dialog which closes itself by opening another does not
    // wipe the new one.
    if (!open && app.ui_state.dialog == shown) app.ui_state.dialog.reset();
}

} // namespace zendral_ui::dialogs
