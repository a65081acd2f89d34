// The Command Reference and Blocks dialogs drawn by the dialog host in a
// toolkit context without a window: what they list, and what a click starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "../dialog_rig.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::dialogs {
namespace lists_test {

using zendral_engine::Session;
using zendral_model::Block;
using zendral_model::Drawing;

struct CommandsDialog : ::testing::Test {
    test::DialogRig rig;
    CadApp app = CadApp::make(Session::empty());
    // The ASSERT here ends this helper and not the calling test, so a dialog that fails to appear
    // is reported and the test still runs on.
    void open() {
        app.ui_state.dialog = "commands";
        rig.frames(app, 2);
        ASSERT_TRUE(rig.widget("cmdfilter"));
    }
    void filter(std::string_view text) { rig.type(app, "cmdfilter", text); }
    // The links as listed; the scroll area lays out every row, shown or not.
    std::vector<std::string> links() const {
        std::vector<std::string> out;
        for (const control::Widget& w : control::widgets())
            if (w.role == std::string_view("link")) out.push_back(w.label);
        return out;
    }
};

// The labels are the command names in upper case, compared position by position, so a reordered or
// missing row fails as well as a wrong one.
TEST_F(CommandsDialog, AnEmptyFilterListsTheWholeTableInItsOrder) {
    open();
    const auto shown = links();
    const auto specs = zendral_engine::command_specs();
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(shown.size(), specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        std::string upper(specs[i].name);
        // The lambda takes an unsigned char because toupper is undefined for negative values other
        // than EOF, which a plain char may hold.
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        ASSERT_EQ(shown[i], upper) << i;
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), "CIRCLE.TTT"), shown.end());
}

TEST_F(CommandsDialog, TheFilterMatchesNamesAndTitlesInAnyCaseAndOutlivesTheWindow) {
    open();
    // CIRCLE.TTT does not contain this text, so the match has to come from the command's title.
    // The capitals check that case is ignored there, and the lower-case filter below does the same
    // for names.
    filter("TAN, TAN");
    auto shown = links();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "CIRCLE.TTT"), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "LINE"), shown.end());
    filter("circle.t");
    shown = links();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "CIRCLE.TTT"), shown.end());
    ASSERT_TRUE(app.run("ui.dialog.close", nullptr));
    rig.frame(app);
    open();
    // Nothing is typed after reopening. An equal list means that the filter text was kept while
    // the window was gone.
    EXPECT_EQ(links(), shown);
}

// The clicked command writes "units" over "commands". The dialog must not clear the name after
// starting a command, or it would close the one just opened; the next frame then has to draw the
// units window.
TEST_F(CommandsDialog, ClickingADialogCommandShowsThatDialogInstead) {
    open();
    filter("units");
    rig.click(app, "UNITS", "link");
    EXPECT_EQ(app.ui_state.dialog, "units");
    rig.frame(app);
    EXPECT_TRUE(rig.widget("units_lunits"));
}

TEST_F(CommandsDialog, ARefusedStartClosesTheDialogAndEchoesTheRefusal) {
    open();
    // LINE needs an open drawing.
    filter("line");
    // Taken after the filter is typed, so the growth measured below comes from the click.
    const std::size_t before = app.session.history.size();
    rig.click(app, "LINE", "link");
    EXPECT_FALSE(app.ui_state.dialog);
    EXPECT_FALSE(app.session.running);
    EXPECT_GT(app.session.history.size(), before);
}

// The same click as in the refused case, now with a drawing open. The dialog closes either way;
// the difference is that the command keeps running. The link shows capitals, while the running
// command has its lower-case name.
TEST_F(CommandsDialog, ClickingACommandStartsIt) {
    app.session.open_drawing(Drawing::bare(), "c.dxf", std::nullopt);
    open();
    filter("line");
    rig.click(app, "LINE", "link");
    EXPECT_FALSE(app.ui_state.dialog);
    ASSERT_TRUE(app.session.running);
    EXPECT_EQ(app.session.running->name, "line");
}

struct BlocksDialog : ::testing::Test {
    test::DialogRig rig;
    CadApp app = CadApp::make(Session::empty());
    // Builds a drawing holding the given blocks, opens it in the session and then shows the
    // dialog. Names are map keys, so a repeated name would give one block.
    void open_with(std::initializer_list<const char*> names) {
        Drawing d = Drawing::bare();
        for (const char* n : names) d.blocks[n] = std::make_shared<Block>(Block::make(n));
        app.session.open_drawing(std::move(d), "b.dxf", std::nullopt);
        app.ui_state.dialog = "blocks";
        rig.frames(app, 2);
    }
};

// Names that start with "*" are left out. In byte order capitals come before small letters, so
// "door" follows "WINDOW" and does not sit beside "Door". The exact comparison also means that the
// dialog has no other buttons.
TEST_F(BlocksDialog, OnlyNamedBlocksAreListedInByteOrder) {
    open_with({"door", "Door", "*U3", "WINDOW"});
    const auto shown = rig.labels("button");
    const std::vector<std::string> want{"Door", "WINDOW", "door"};
    EXPECT_EQ(shown, want);
    EXPECT_FALSE(rig.widget("No blocks defined in this drawing."));
}

// The drawing does have blocks here, so the message must depend on what is left after filtering
// and not on an empty block table.
TEST_F(BlocksDialog, OnlyAnonymousBlocksSayThereAreNone) {
    open_with({"*D1", "*U2"});
    EXPECT_TRUE(rig.labels("button").empty());
    EXPECT_TRUE(rig.widget("No blocks defined in this drawing.", "text"));
}

// Unlike the command list, this dialog stays open after a click, so several blocks can be inserted
// in turn.
TEST_F(BlocksDialog, AClickStartsInsertWithTheNameAndTheDialogStays) {
    open_with({"DOOR", "WINDOW"});
    rig.click(app, "DOOR", "button");
    EXPECT_EQ(app.ui_state.dialog, "blocks");
    ASSERT_TRUE(app.session.running);
    EXPECT_EQ(app.session.running->name, "insert");
    const auto prompt = app.session.current_prompt();
    ASSERT_TRUE(prompt);
    const std::string prompt_after_door = prompt->message;
    // The name answered the first prompt: the command asks for something else now.
    EXPECT_EQ(prompt_after_door.find("block name"), std::string::npos) << prompt_after_door;
    // A second click starts a fresh insert.
    rig.click(app, "WINDOW", "button");
    ASSERT_TRUE(app.session.running);
    EXPECT_EQ(app.session.running->name, "insert");
    EXPECT_EQ(app.ui_state.dialog, "blocks");
}

// The message describes an open drawing with nothing to list. With no drawing at all, neither
// buttons nor message appear.
TEST_F(BlocksDialog, WithoutADrawingTheBodyIsEmpty) {
    app.ui_state.dialog = "blocks";
    rig.frames(app, 2);
    EXPECT_TRUE(rig.labels("button").empty());
    EXPECT_FALSE(rig.widget("No blocks defined in this drawing."));
}

} // namespace lists_test
} // namespace zendral_ui::dialogs
