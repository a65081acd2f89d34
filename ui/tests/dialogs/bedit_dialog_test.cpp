// The ways into the block editor: when a plain BEDIT opens the Edit Block
// Definition dialog and when it runs the engine command, what the dialog
// lists and previews, what OK sends and how a refusal shows, and the
// authoring prompt after a drawing opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../block_dialogs_fixture.hpp"
#include "../dialog_rig.hpp"
#include "dialogs/bedit.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/display_list.hpp"

namespace zendral_ui::bedit {
namespace {

using nlohmann::json;
using test::define;
using test::line;
using test::place;
using test::reference;
using zendral_model::Drawing;
using zendral_model::Handle;

// DOOR (a line, described), WINDOW (empty), references to DOOR in model
// space.
struct Doors {
    Handle first;
    Handle second;
    Handle wall;
    Drawing d = Drawing::bare();
    Doors() {
        define(d, "DOOR", {line(0, 0, 2, 1)}, "A door leaf");
        define(d, "WINDOW", {});
        first = place(d, reference("DOOR"));
        second = place(d, reference("DOOR", 5, 0));
        wall = place(d, line(0, 0, 10, 0));
    }
};

struct BlockEditDialog : ::testing::Test {
    test::DialogRig rig;
    CadApp app = test::app_with(Doors().d);
    Doors doors; // the same handles: both drawings were built alike

    const zendral_engine::DocState& doc() const { return app.session.docs[app.session.current]; }
    // Opens the dialog and types the text into its name field.
    void open_with_typed(std::string_view text) {
        ASSERT_TRUE(app.run("bedit", nullptr));
        rig.frames(app, 2);
        rig.type(app, "Block to create or edit", text);
        rig.frame(app);
    }
    // OK opens the block editor on the block and closes the dialog.
    void ok_opens_the_editor_on(const char* block) {
        rig.click(app, "OK", "button");
        ASSERT_TRUE(doc().block_edit);
        EXPECT_EQ(doc().block_edit->block_name, block);
        EXPECT_FALSE(app.ui_state.dialog);
    }
    void select(std::vector<Handle> handles) {
        app.session.docs[app.session.current].selection = std::move(handles);
    }
};

TEST(EditableBlocks, TheDrawingFirstThenByLowerCaseWithoutAnonymousOrExternal) {
    Drawing d = Drawing::bare();
    for (const char* n : {"Ba", "b_1", "B1", "apple", "*U2"}) define(d, n, {});
    define(d, "XR", {});
    auto xref = std::make_shared<zendral_model::Block>(*d.blocks["XR"]);
    xref->path = "other.dxf";
    d.blocks["XR"] = xref;
    // "b1" < "b_1" < "ba": the underscore sorts after digits, before letters.
    const std::vector<std::string> expected{"<Current Drawing>", "apple", "B1", "b_1", "Ba"};
    EXPECT_EQ(editable_blocks(d), expected);
}

TEST(EditableBlocks, PreviewOfABlockTheDrawingAndNothing) {
    Doors doors;
    const auto door = preview(doors.d, "door");
    ASSERT_TRUE(door);
    EXPECT_FALSE(door->prims.empty());
    EXPECT_DOUBLE_EQ(door->bounds.max.x - door->bounds.min.x, 2.0);
    const auto model = preview(doors.d, "<current drawing>");
    ASSERT_TRUE(model);
    EXPECT_GE(model->bounds.max.x, 10.0); // the wall line of model space
    const auto empty = preview(doors.d, "WINDOW");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->prims.empty());
    EXPECT_FALSE(preview(doors.d, "NO SUCH"));
}

TEST_F(BlockEditDialog, PlainBeditAndBeOpenTheDialogArgumentsRunTheEngine) {
    for (const char* name : {"bedit", "be"}) {
        app.ui_state.dialog.reset();
        ASSERT_TRUE(app.run(name, nullptr)) << name;
        EXPECT_EQ(app.ui_state.dialog, "bedit") << name;
        EXPECT_FALSE(doc().block_edit);
    }
    app.ui_state.dialog.reset();
    ASSERT_TRUE(app.run("bedit", json{{"name", "WINDOW"}}));
    EXPECT_FALSE(app.ui_state.dialog);
    ASSERT_TRUE(doc().block_edit);
    EXPECT_EQ(doc().block_edit->block_name, "WINDOW");
    // With the editor open the engine says why it cannot open again.
    EXPECT_FALSE(app.run("bedit", nullptr));
    EXPECT_FALSE(app.ui_state.dialog);
}

TEST_F(BlockEditDialog, OneSelectedReferenceEditsItsBlockOtherSelectionsShowTheDialog) {
    const std::vector<std::vector<Handle>> dialog_cases{
        {}, {doors.first, doors.second}, {doors.first, doors.wall}, {doors.wall}};
    for (const auto& selection : dialog_cases) {
        app.ui_state.dialog.reset();
        select(selection);
        ASSERT_TRUE(app.run("bedit", nullptr));
        EXPECT_EQ(app.ui_state.dialog, "bedit") << selection.size();
        EXPECT_FALSE(doc().block_edit);
    }
    app.ui_state.dialog.reset();
    select({doors.first});
    app.start("bedit");
    EXPECT_FALSE(app.ui_state.dialog);
    ASSERT_TRUE(doc().block_edit);
    EXPECT_EQ(doc().block_edit->block_name, "DOOR");
}

TEST_F(BlockEditDialog, OpeningKeepsAListedNameAsTypedAndForgetsOthers) {
    app.block_editor.name = "door";
    app.block_editor.error = "old refusal";
    ASSERT_TRUE(app.run("be", nullptr));
    EXPECT_EQ(app.block_editor.name, "door");
    EXPECT_FALSE(app.block_editor.error);
    rig.frames(app, 2);
    // The entry is chosen in the letter case of the list.
    const auto door = rig.widget("DOOR", "item");
    ASSERT_TRUE(door);
    EXPECT_EQ(door->selected, true);
    EXPECT_TRUE(rig.widget("A door leaf", "text"));

    app.block_editor.name = "gone";
    ASSERT_TRUE(app.run("bedit", nullptr));
    EXPECT_EQ(app.block_editor.name, "<Current Drawing>");
}

TEST_F(BlockEditDialog, ClickingAnEntryAndOkOpensTheEditorOnIt) {
    ASSERT_TRUE(app.run("bedit", nullptr));
    rig.frames(app, 2);
    rig.click(app, "WINDOW", "item");
    EXPECT_EQ(app.block_editor.name, "WINDOW");
    // An empty block: chosen, so the box shows no caption and "—" stands for
    // the description.
    EXPECT_FALSE(rig.widget("New block", "text"));
    EXPECT_TRUE(rig.widget("\u2014", "text"));
    ok_opens_the_editor_on("WINDOW");
}

TEST_F(BlockEditDialog, ANewNameIsSentTrimmedWithCreate) {
    open_with_typed("  GATE  ");
    EXPECT_TRUE(rig.widget("New block", "text"));
    ok_opens_the_editor_on("GATE");
}

TEST_F(BlockEditDialog, SpacesOnlyLeaveOkDisabledAndARefusalStaysInTheDialog) {
    open_with_typed("   ");
    const auto ok = rig.widget("OK", "button");
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->enabled);
    EXPECT_FALSE(confirm(app));

    rig.type(app, "Block to create or edit", "bad<name");
    rig.click(app, "OK", "button");
    EXPECT_FALSE(doc().block_edit);
    EXPECT_EQ(app.ui_state.dialog, "bedit");
    ASSERT_TRUE(app.block_editor.error);
    EXPECT_TRUE(rig.widget(*app.block_editor.error, "text"));
    // Typing clears the refusal.
    rig.type(app, "Block to create or edit", "DOOR");
    EXPECT_FALSE(app.block_editor.error);
}

TEST_F(BlockEditDialog, ThePreviewIsBuiltOncePerDocumentRevisionAndName) {
    ASSERT_TRUE(app.run("bedit", nullptr));
    app.block_editor.name = "DOOR";
    rig.frame(app);
    ASSERT_TRUE(app.block_editor.preview_cache);
    const auto first = app.block_editor.preview_cache->list;
    rig.frames(app, 2);
    EXPECT_EQ(app.block_editor.preview_cache->list, first);
    ++app.session.docs[app.session.current].revision; // as any change of the drawing does
    rig.frame(app);
    EXPECT_NE(app.block_editor.preview_cache->list, first);
    EXPECT_EQ(app.block_editor.preview_cache->key, "DOOR");
}

TEST_F(BlockEditDialog, TheDialogClosesWithoutADrawingAndAfterARestoreChoosesNothing) {
    app.ui_state.dialog = "bedit"; // as restored from the workspace file
    rig.frames(app, 2);
    EXPECT_EQ(app.ui_state.dialog, "bedit");
    const auto ok = rig.widget("OK", "button");
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->enabled);
    EXPECT_FALSE(app.block_editor.preview_cache);

    CadApp none = CadApp::make(zendral_engine::Session::empty());
    EXPECT_FALSE(none.run("bedit", nullptr)); // the engine's own answer
    none.ui_state.dialog = "bedit";
    rig.frame(none);
    EXPECT_FALSE(none.ui_state.dialog);
}

TEST(Authoring, TheDrawingIsNamedByItsFileOrThisDrawing) {
    EXPECT_EQ(drawing_name(std::nullopt), "This drawing");
    EXPECT_EQ(drawing_name(std::string("/plans/gate.dxf")), "gate.dxf");
    EXPECT_EQ(drawing_name(std::string("/plans/")), "This drawing");
}

TEST_F(BlockEditDialog, AuthoringDataOpensThePromptAndYesEditsTheDrawing) {
    Drawing d = Drawing::bare();
    auto foreign = std::make_shared<zendral_model::Foreign>();
    zendral_model::ForeignExtra extra;
    extra.xdictionary = Handle{0x80};
    foreign->by_name[{"BLOCK_RECORD", "*MODEL_SPACE"}] = extra;
    foreign->objects.push_back(zendral_model::ForeignObject{
        "DICTIONARY", {{3, "ACAD_ENHANCEDBLOCK"}, {360, "81"}}, Handle{0x80}});
    d.foreign = foreign;
    const std::size_t index = app.session.open_drawing(std::move(d), "gate.dxf", std::nullopt);
    app.opened(RunResult(zendral_base::JsonBox(json{{"index", index}})));
    EXPECT_EQ(app.ui_state.dialog, "authoring");
    rig.frames(app, 2);
    EXPECT_TRUE(
        rig.widget("This drawing contains authoring elements. Open in Block Editor?", "text"));
    rig.click(app, "Yes", "button");
    EXPECT_FALSE(app.ui_state.dialog);
    ASSERT_TRUE(doc().block_edit);
    EXPECT_TRUE(doc().block_edit->current_drawing);

    // A drawing without the data asks nothing; "No" closes and changes nothing.
    const std::size_t plain = app.session.open_drawing(Drawing::bare(), "plain.dxf", std::nullopt);
    app.opened(RunResult(zendral_base::JsonBox(json{{"index", plain}})));
    EXPECT_FALSE(app.ui_state.dialog);
    app.ui_state.dialog = "authoring";
    rig.frames(app, 2);
    rig.click(app, "No", "button");
    EXPECT_FALSE(app.ui_state.dialog);
    EXPECT_FALSE(doc().block_edit);
}

} // namespace
} // namespace zendral_ui::bedit
