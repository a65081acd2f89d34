/*
 * Holds the interface commands as one constant table and gives it out in two ways: whole, as a
 * span to walk, or one row at a time, looked up by exact id. Both point into the same table rather
 * than copying it, so a row found by id is the very row met in the walk. A row only describes a
 * command; neither function runs one or changes any state.
 */
#include "zendral_ui/app/ui_commands.hpp"

#include <algorithm>

namespace zendral_ui::menus {

namespace {

// Each row gives an id, a label, a list of menu names from the outermost inward, and an optional
// shortcut text. The last menu name need not equal the label: "ui.toggle.ucsicon" is labelled "UCS
// Icon", but its list ends in "On". A row with an empty list can still carry a shortcut, as
// "ui.open" does with "Cmd+O". Keep the ids unique, since the lookup stops at the first match and
// would never reach a second row of the same id.
const std::vector<UiCommand> kRows = {
    {"ui.spacemouse", "3D Mouse...", {"Tools", "3D Mouse..."}, std::nullopt},
    {"ui.spacemouse.calibrate", "Calibrate 3D Mouse", {}, std::nullopt},
    {"ui.spacemouse.navigate", "3D Mouse Navigation", {}, std::nullopt},
    {"ui.dock", "Arrange Panel", {}, std::nullopt},
    {"ui.dock.reset", "Reset Panel Layout", {"Window", "Reset Panel Layout"}, std::nullopt},
    {"ui.open", "Open...", {}, "Cmd+O"},
    {"ui.newtemplate", "New from Template...", {"File", "New from Template..."}, std::nullopt},
    {"ui.saveas", "Save As...", {}, std::nullopt},
    {"ui.sample", "Open Sample Drawing", {"Help", "Open Sample Drawing"}, std::nullopt},
    {"ui.toggle.toolsets", "Tool Sets", {"Window", "Tool Sets"}, "Cmd+3"},
    {"ui.panel.properties", "Properties Inspector", {"Window", "Properties Inspector"}, "Cmd+1"},
    {"ui.panel.layers", "Layers Palette", {"Window", "Layers Palette"}, std::nullopt},
    {"ui.panel.veredazuz", "VeredAzuz", {"Window", "VeredAzuz"}, "Cmd+8"},
    {"ui.toggle.systemcursor",
     "Show System Cursor",
     {"View", "Accessibility", "Show System Cursor"},
     std::nullopt},
    {"ui.animations.system",
     "Use System Setting",
     {"View", "Accessibility", "Animation Effects", "Use System Setting"},
     std::nullopt},
    {"ui.animations.on", "On", {"View", "Accessibility", "Animation Effects", "On"}, std::nullopt},
    {"ui.animations.off",
     "Off",
     {"View", "Accessibility", "Animation Effects", "Off"},
     std::nullopt},
    {"ui.animations", "Animation Effects", {}, std::nullopt},
    {"ui.toggle.toolbar", "Tool Bar", {"Window", "Tool Bar"}, std::nullopt},
    {"ui.toggle.filetabs", "File Tab", {"Window", "File Tab"}, std::nullopt},
    {"ui.toggle.statusbar", "Status Bar", {"Window", "Status Bar"}, std::nullopt},
    {"ui.toggle.cmdline", "Command Line", {"Window", "Command Line"}, "Cmd+9"},
    {"ui.toggle.viewcube", "ViewCube", {"View", "ViewCube", "On"}, std::nullopt},
    {"ui.toggle.ucsicon", "UCS Icon", {"View", "UCS Icon", "On"}, std::nullopt},
    {"ui.theme.system",
     "Use System Setting",
     {"View", "Interface Theme", "Use System Setting"},
     std::nullopt},
    {"ui.theme.light", "Light", {"View", "Interface Theme", "Light"}, std::nullopt},
    {"ui.theme.dark", "Dark", {"View", "Interface Theme", "Dark"}, std::nullopt},
    {"ui.theme", "Interface Theme", {}, std::nullopt},
    {"ui.saveformat.dxf", "DXF", {"File", "Default Save Format", "DXF"}, std::nullopt},
    {"ui.saveformat.dwg", "DWG", {"File", "Default Save Format", "DWG"}, std::nullopt},
    {"ui.saveformat", "Default Save Format", {}, std::nullopt},
    {"ui.saveversion.2018",
     "Version 2018",
     {"File", "Default Save Format", "Version 2018"},
     std::nullopt},
    {"ui.saveversion.2013",
     "Version 2013",
     {"File", "Default Save Format", "Version 2013"},
     std::nullopt},
    {"ui.saveversion.2010",
     "Version 2010",
     {"File", "Default Save Format", "Version 2010"},
     std::nullopt},
    {"ui.saveversion.2007",
     "Version 2007",
     {"File", "Default Save Format", "Version 2007"},
     std::nullopt},
    {"ui.saveversion.2004",
     "Version 2004",
     {"File", "Default Save Format", "Version 2004"},
     std::nullopt},
    {"ui.saveversion.2000",
     "Version 2000",
     {"File", "Default Save Format", "Version 2000"},
     std::nullopt},
    {"ui.saveversion", "Default Save Version", {}, std::nullopt},
    {"ui.toggle.menubar", "In-window Menu Bar", {"Window", "In-window Menu Bar"}, std::nullopt},
    {"ui.hidepalettes", "Hide Palettes", {"Window", "Hide Palettes"}, std::nullopt},
    {"ui.resetpalettes", "Reset Palettes", {"Window", "Reset Palettes"}, std::nullopt},
    {"ui.start", "Start", {"Window", "Start"}, std::nullopt},
    {"ui.dialog.layers", "Layer Properties Manager", {"Window", "Layers"}, std::nullopt},
    {"ui.dialog.blocks", "Blocks", {"Window", "Blocks"}, std::nullopt},
    {"ui.dialog.qselect", "Quick Select...", {}, std::nullopt},
    {"ui.dialog.parameters", "Parameters Manager", {"Window", "Parameters Manager"}, std::nullopt},
    {"ui.dialog.dsettings", "Drafting Settings...", {}, std::nullopt},
    {"ui.dialog.about", "About Vantor CAD", {"Help", "About Vantor CAD"}, std::nullopt},
    {"ui.dialog.commands", "Command Reference", {"Help", "Vantor CAD Help"}, "F1"},
    {"ui.toggle.history", "Command History", {"Window", "Command History"}, "F2"},
    {"ui.cmdline.lines", "Command Line History Lines", {}, std::nullopt},
    {"ui.cmdline.clear", "Clear Command History", {}, std::nullopt},
    {"ui.dialog.language", "Interface Language", {"Edit", "Interface Language"}, std::nullopt},
    {"ui.language", "Language", {}, std::nullopt},
    {"ui.noop", "", {}, std::nullopt},
    {"ui.quit", "Quit Vantor CAD", {}, "Cmd+Q"},
};

} // namespace

// The table is const and lives until the program ends, so the span stays valid for callers to
// keep. The table is filled during static initialisation, so initialisers of globals elsewhere
// must not depend on it.
std::span<const UiCommand> ui_commands() {
    return kRows;
}

// Gives null when no row has the id, so the caller has to check before using the result. The whole
// id must match, letter case included: "ui.theme" finds its own row and not "ui.theme.dark".
const UiCommand* find_ui_command(std::string_view id) {
    // The scan runs from the top on each call, so there is no index to keep in step when rows are
    // added or moved.
    const auto it =
        std::find_if(kRows.begin(), kRows.end(), [&](const UiCommand& c) { return c.id == id; });
    // The address is that of the table's own element; the caller does not own it and must not
    // delete it.
    return it == kRows.end() ? nullptr : &*it;
}

} // namespace zendral_ui::menus
