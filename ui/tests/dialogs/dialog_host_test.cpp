// The dialog host: which window each open-dialog name reaches, when the name
// is cleared, and how one dialog hands over to another.
#include "zendral_ui/dialogs/dialog_host.hpp"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "../dialog_rig.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::dialogs {
namespace host_test {

using zendral_engine::Session;

// The names go straight to drawer_for without drawing a frame, so this table pins the lookup
// alone. Managers is the fallback: a name that matches no other window lands there, including the
// empty one.
TEST(DialogNames, EachNameReachesItsWindow) {
    struct Case {
        std::string_view name;
        Drawer drawer;
    };
    // The options rows mark the edges of the tab form. "options" and "options:Display" reach
    // Options, while "options:" with an empty tab and "optionsX" without a colon fall through to
    // Managers. A plain prefix test on "options" would fail both of those rows.
    const Case cases[] = {
        {"units", Drawer::Units},
        {"language", Drawer::Language},
        {"dsettings", Drawer::DraftingSettings},
        {"commands", Drawer::Commands},
        {"blocks", Drawer::Blocks},
        {"about", Drawer::About},
        {"options", Drawer::Options},
        {"options:Display", Drawer::Options},
        {"options:", Drawer::Managers}, // no tab name after the colon
        {"optionsX", Drawer::Managers},
        {"hatch", Drawer::Hatch},
        {"bedit", Drawer::BlockEdit},
        {"authoring", Drawer::Authoring},
        {"layers", Drawer::Layers},
        {"qselect", Drawer::QuickSelect},
        {"preview", Drawer::Preview},
        {"spacemouse", Drawer::SpaceMouse},
        {"parameters", Drawer::Parameters},
        {"stylesmanager", Drawer::PlotStyles},
        {"Units", Drawer::Managers}, // names are case-sensitive
        {"textstyle", Drawer::Managers},
        {"", Drawer::Managers},
    };
    for (const Case& c : cases) EXPECT_EQ(drawer_for(c.name), c.drawer) << c.name;
}

struct Host : ::testing::Test {
    test::DialogRig rig;
    CadApp app = CadApp::make(Session::empty());
};

// "Units" is in the list because it differs from a real name by case alone. If the host kept an
// unknown name, the dialog would stay marked as open with no window to close it from.
TEST_F(Host, EmptyAndUnknownNamesAreClearedInTheSameFrame) {
    for (const char* name : {"", "no such dialog", "Units"}) {
        // The open dialog is optional, so an empty string here is a name that is present and
        // empty, which is not the same as no dialog. One frame has to clear it.
        app.ui_state.dialog = name;
        rig.frame(app);
        EXPECT_FALSE(app.ui_state.dialog) << name;
    }
}

TEST_F(Host, NoDialogAndClosingNothingChangeNothing) {
    rig.frame(app);
    EXPECT_FALSE(app.ui_state.dialog);
    // The close command has to succeed with nothing open, so callers need not test for an open
    // dialog first.
    ASSERT_TRUE(app.run("ui.dialog.close", nullptr));
    EXPECT_FALSE(app.ui_state.dialog);
}

// No frame is drawn between the commands, so the host has no chance to clear a name. Each check
// sees what the command itself wrote over the name left by the row before.
TEST_F(Host, RoutesWriteTheirNamesReplacingTheOpenDialog) {
    struct Route {
        const char* command;
        const char* name;
    };
    // Several commands may share one dialog: "ds", "se" and "ui.dialog.dsettings" all write
    // "dsettings".
    const Route routes[] = {
        {"ui.dialog.about", "about"},     {"ui.dialog.commands", "commands"},
        {"ui.dialog.blocks", "blocks"},   {"ui.dialog.dsettings", "dsettings"},
        {"un", "units"},                  {"units", "units"},
        {"ds", "dsettings"},              {"se", "dsettings"},
        {"la", "layers"},                 {"qs", "qselect"},
        {"par", "parameters"},            {"stylesmanager", "stylesmanager"},
        {"ui.dialog.language", "language"}, {"ui.dialog.layers", "layers"},
    };
    for (const Route& r : routes) {
        ASSERT_TRUE(app.run(r.command, nullptr)) << r.command;
        EXPECT_EQ(app.ui_state.dialog, r.name) << r.command;
    }
    ASSERT_TRUE(app.run("ui.dialog.close", nullptr));
    EXPECT_FALSE(app.ui_state.dialog);
}

} // namespace host_test
} // namespace zendral_ui::dialogs
