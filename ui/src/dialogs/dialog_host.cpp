/*
 * Draws whichever dialog the application's state names, one at a time, and clears that name once
 * the dialog closes. On each call show maps the name to a Drawer through drawer_for, passes the
 * matching function an `open` flag and reads the flag back afterwards. The name in
 * app.ui_state.dialog is the shared state: drawers and the commands they start may change it while
 * they run.
 */
#include "zendral_ui/dialogs/dialog_host.hpp"

#include <imgui.h>

#include <array>
#include <string>

#include "dialogs/bedit.hpp"
#include "dialogs/dialogs.hpp"
#include "dialogs/hatchdlg.hpp"
#include "i18n/language_dialog.hpp"
#include "options/options_dialog.hpp"
#include "palettes/quick_props.hpp"
#include "palettes/quick_select.hpp"
#include "parametric/parametric_manager.hpp"
#include "plot/exchange.hpp"
#include "plot/plotstyles.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/layers/layers.hpp"
#include "zendral_ui/managers/managers.hpp"
#include "zendral_ui/platform/spacemouse.hpp"

namespace zendral_ui::dialogs {

namespace {

struct Named {
    std::string_view name;
    Drawer drawer;
};

// Names that must match in full. A dialog missing from this list falls through to the managers'
// drawer, so a new one needs an entry here as well as a case in show.
constexpr std::array kExact{
    Named{"units", Drawer::Units},
    Named{"language", Drawer::Language},
    Named{"dsettings", Drawer::DraftingSettings},
    Named{"commands", Drawer::Commands},
    Named{"blocks", Drawer::Blocks},
    Named{"about", Drawer::About},
    Named{"options", Drawer::Options},
    Named{"hatch", Drawer::Hatch},
    Named{"bedit", Drawer::BlockEdit},
    Named{"authoring", Drawer::Authoring},
    Named{"layers", Drawer::Layers},
    Named{"qselect", Drawer::QuickSelect},
    Named{"preview", Drawer::Preview},
    Named{"spacemouse", Drawer::SpaceMouse},
    Named{"parameters", Drawer::Parameters},
    Named{"stylesmanager", Drawer::PlotStyles},
    Named{"find", Drawer::Find},
};

} // namespace

// Never fails: a name that is neither listed nor an options page, even an empty one, goes to the
// managers.
Drawer drawer_for(std::string_view name) {
    for (const Named& n : kExact)
        if (n.name == name) return n.drawer;
    constexpr std::string_view kOptions = "options:";
    // Needs at least one character after the colon: "options:x" opens the options, while
    // "options:" alone goes to the managers.
    if (name.size() > kOptions.size() && name.starts_with(kOptions)) return Drawer::Options;
    return Drawer::Managers;
}

void show(CadApp& app) {
    // Quick Properties hides itself while Quick Select is open.
    quick::quick_properties(app);
    // Stands before the early return, so that the units state is dropped also when no dialog is
    // open, not just when another one replaces it.
    if (!app.ui_state.dialog || drawer_for(*app.ui_state.dialog) != Drawer::Units) forget_units();
    if (!app.ui_state.dialog) return;
    // A copy: the drawer may write another name into the field.
    const std::string shown = *app.ui_state.dialog;
    bool open = true;
    switch (drawer_for(shown)) {
    case Drawer::Layers:
        layers::dialog(app, open);
        break;
    case Drawer::QuickSelect:
        quick::qselect_dialog(app, open);
        break;
    case Drawer::Preview:
        exchange::dialog(app, open);
        break;
    case Drawer::SpaceMouse:
        spacemouse::dialog(app, open);
        break;
    case Drawer::Options:
        // Gets the full name, since both "options" and the "options:" forms lead here.
        options::dialog::dialog(app, shown, open);
        break;
    case Drawer::Parameters:
        parametric::parameters_dialog(app, open);
        break;
    case Drawer::Language:
        language(app, open);
        break;
    case Drawer::Units:
        units(app, open);
        break;
    case Drawer::DraftingSettings:
        dsettings(app, open);
        break;
    case Drawer::Commands:
        commands(app, open);
        break;
    case Drawer::Blocks:
        blocks(app, open);
        break;
    case Drawer::About:
        about(app, open);
        break;
    case Drawer::Hatch:
        hatchdlg::dialog(app, open);
        break;
    case Drawer::BlockEdit:
        bedit::dialog(app, open);
        break;
    case Drawer::Authoring:
        bedit::authoring_dialog(app, open);
        break;
    case Drawer::PlotStyles:
        plotstyles::dialog(app, open);
        break;
    case Drawer::Find:
        find(app, open);
        break;
    case Drawer::Managers:
        // Many names share this drawer, so it needs the name itself to tell them apart.
        managers::dialog(app, shown, open);
        break;
    }
    // Clears the field only if it still holds the name drawn. If the command reference starts a
    // command that sets another dialog, the names differ and the new one stays; a field already
    // emptied compares unequal too.
    if (!open && app.ui_state.dialog == shown) app.ui_state.dialog.reset();
}

} // namespace zendral_ui::dialogs
