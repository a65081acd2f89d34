// The External References palette: the rows a drawing gives (status words,
// reference counts, dependent definitions left out), the grid, the details
// and which actions each status allows, every control as the command it
// runs, the saved-path field's apply and discard rules, a failed run on the
// status line, the rows reused until the document changes, the selection
// following the rows, and the interface command runner's `xref` and
// `xattach` (the palette docked below the Layers panel; a chosen file typed
// into XATTACH relative to the host drawing).
#include "palettes/xrefs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../file_hooks_rig.hpp"
#include "../palette_rig.hpp"
#include "../panel_notation.hpp"
#include "docking/docking_command.hpp"
#include "zendral_engine/session/aliases.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/insert.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/docking/docking.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::xrefs {
namespace {

using nlohmann::json;
using test::calls;
using test::calls_of;
using test::recording;
using test::Toolkit;
using zendral_engine::Session;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Space;
using zendral_model::XrefStatus;

// Keeps the name exactly as given, so a test can insert a block under a different letter case than
// the one it is stored under.
EntityKind insert_of(std::string block) {
    zendral_model::Insert i;
    i.block = std::move(block);
    return EntityKind{std::move(i)};
}

// Stores the block under its name and replaces any block already there. All fields are set before
// the block is handed to the shared pointer.
void add_xref(Drawing& d, const std::string& name, const std::string& path, XrefStatus status,
              bool overlay = false) {
    Block b = Block::make(name);
    b.path = path;
    b.overlay = overlay;
    b.xrefStatus = status;
    d.blocks[name] = std::make_shared<Block>(std::move(b));
}

// Six references and two blocks that are not listed:
// - Alpha, loaded, inserted once in model space, once (as "ALPHA") inside the
//   ordinary block Frame and once inside the dependent definition Gone|Door,
//   which does not count;
// - Beta, a loaded overlay that nothing inserts;
// - Gone, whose file is missing; Lost, unresolved;
// - Off, unloaded, its file absent; Waiting, not loaded yet, inserted in a layout.
void fill(Drawing& d) {
    // Beta differs from Alpha in being an overlay and in having no insert anywhere; the rows test
    // turns that second difference into another status word.
    add_xref(d, "Alpha", "alpha.dxf", XrefStatus::loaded);
    add_xref(d, "Beta", "../lib/beta.dxf", XrefStatus::loaded, true);
    add_xref(d, "Gone", "gone.dxf", XrefStatus::notFound);
    add_xref(d, "Lost", "lost.dxf", XrefStatus::unresolved);
    add_xref(d, "Off", "off-missing.dxf", XrefStatus::unloaded);
    add_xref(d, "Waiting", "", XrefStatus::notLoaded);
    add_xref(d, "Gone|Door", "door.dxf", XrefStatus::loaded);
    Block frame = Block::make("Frame");
    // The entity is put straight into the block instead of through `Drawing::add`, so its handle
    // is chosen by hand.
    frame.entities.push(
        zendral_model::Entity{zendral_model::Handle{0x900}, {}, insert_of("ALPHA")});
    d.blocks["Frame"] = std::make_shared<Block>(std::move(frame));
    // Takes the place of the entry added under the same name above, this time with an insert of
    // Alpha inside. Counting that insert would raise Alpha from 2 to 3.
    Block door = Block::make("Gone|Door");
    door.path = "door.dxf";
    door.entities.push(zendral_model::Entity{zendral_model::Handle{0x901}, {}, insert_of("Alpha")});
    d.blocks["Gone|Door"] = std::make_shared<Block>(std::move(door));
    // A failed ASSERT in a helper returns from the helper only; the test that called it runs on.
    ASSERT_TRUE(d.add(Space::model(), {}, insert_of("Alpha")));
    ASSERT_FALSE(d.layouts.empty());
    // The name is in lower case although the block is stored as "Waiting": the reference count has
    // to match names without regard to case.
    ASSERT_TRUE(d.add(Space::paper(d.layouts.front().name), {}, insert_of("waiting")));
}

// An application with one drawing, the palette's commands recording their
// calls before the engine runs them.
struct Palette {
    CadApp app = CadApp::make(Session::empty());
    Toolkit toolkit;

    // The list of recorded calls is shared by all palettes, so it is emptied first. The drawing
    // must exist before `fill`, since `drawing()` dereferences the current document. The content
    // callback keeps `this`, so a Palette has to stay where it was built.
    explicit Palette(bool with_refs = true) {
        calls().clear();
        auto& extra = app.session.extra_commands;
        extra.push_back(recording<"-xref">());
        extra.push_back(recording<"xopen">());
        toolkit.content = [this] { section(app); };
        app.session.new_drawing(false);
        if (with_refs) fill(drawing());
    }

    // Needs at least one open drawing; a test that clears `docs` must not call it afterwards.
    zendral_engine::DocState& doc() { return app.session.docs[app.session.current]; }
    // Every direct edit by a test goes through here, so that it counts as a change of the
    // document. The palette keeps its rows until such a change, and would otherwise go on showing
    // the old ones.
    Drawing& drawing() {
        app.session.touch();
        return **app.session.doc_mut();
    }
    // Draws a frame before looking, so the answer reflects the last click or edit and not the
    // frame before it.
    std::optional<control::Widget> widget(std::string_view label) {
        toolkit.frame();
        return toolkit.widget(label);
    }
    // A missing control is reported as a failure and not just as false; a test that expects a
    // disabled button therefore cannot pass because the button is absent.
    bool enabled(std::string_view label) {
        const auto w = widget(label);
        EXPECT_TRUE(w) << label;
        return w && w->enabled;
    }
    void select(std::string_view name) {
        toolkit.frame();
        toolkit.click(name);
    }
    // The control of that label and role: the grid's texts share labels
    // with the radios and the saved-path field.
    void click(std::string_view label, std::string_view role) {
        // Takes the first widget with both label and role and clicks its centre. A rect holds
        // left, top, width and height. "Attach", for example, is a text in the Type column as well
        // as a radio.
        toolkit.frame();
        for (const control::Widget& w : toolkit.all(label))
            if (role == w.role)
                return toolkit.click_at(w.rect[0] + w.rect[2] / 2, w.rect[1] + w.rect[3] / 2);
        ADD_FAILURE() << "no " << role << " " << label;
    }
    // The saved path typed over the field's text.
    void type_path(std::string_view text) {
        click("Saved Path", "field");
        // Ctrl+A selects the whole text so that the typing replaces it. The key is held for one
        // drawn frame, in which the field sees it, and both keys are released before the text is
        // typed.
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = true;
        io.KeyMap[ImGuiKey_A] = 'A';
        io.KeysDown['A'] = true;
        toolkit.frame();
        io.KeysDown['A'] = false;
        io.KeyCtrl = false;
        toolkit.type(text);
    }
    std::vector<std::string> texts() { return toolkit.labels("text"); }
};

TEST(XrefRows, StatusCountTypeAndPathOfEachTopLevelReference) {
    Drawing d = Drawing::new_metric();
    fill(d);
    // Only a loaded reference with no inserts turns into "Unreferenced"; Gone, Lost and Off also
    // count 0 but keep the word for their own status. Waiting gets its 1 from the layout, so paper
    // space counts like model space. The rows are compared in order.
    const std::vector<Row> expected = {
        {"Alpha", "Loaded", "alpha.dxf", 2, false},
        {"Beta", "Unreferenced", "../lib/beta.dxf", 0, true},
        {"Gone", "Not Found", "gone.dxf", 0, false},
        {"Lost", "Unresolved", "lost.dxf", 0, false},
        {"Off", "Unloaded", "off-missing.dxf", 0, false},
        {"Waiting", "Not loaded", "", 1, false},
    };
    EXPECT_EQ(rows(d), expected);
    EXPECT_TRUE(rows(Drawing::new_metric()).empty());
}

TEST(XrefRows, WhichActionsEachStatusAllows) {
    struct Case {
        const char* status;
        bool warn, bind, open, unload;
    };
    // Bind needs a file that was read, so only the two loaded words allow it. Open is refused only
    // for "Not Found", and Unload only for a reference that is unloaded already. The rules depend
    // on the status word alone: the other fields of the row are the same in every case.
    const Case cases[] = {
        {"Loaded", false, true, true, true},     {"Unreferenced", false, true, true, true},
        {"Not Found", true, false, false, true}, {"Unresolved", true, false, true, true},
        {"Unloaded", false, false, true, false}, {"Not loaded", false, false, true, true},
    };
    for (const Case& c : cases) {
        const Row row{"X", c.status, "x.dxf", 0, false};
        EXPECT_EQ(warns(c.status), c.warn) << c.status;
        EXPECT_EQ(can_bind(row), c.bind) << c.status;
        EXPECT_EQ(can_open(row), c.open) << c.status;
        EXPECT_EQ(can_unload(row), c.unload) << c.status;
    }
}

TEST(XrefPalette, WithoutReferencesSaysSoAndOffersOnlyAttach) {
    Palette p(false);
    EXPECT_TRUE(p.enabled("Attach DWG..."));
    EXPECT_FALSE(p.enabled("Reload All"));
    // Reads the frame drawn by the last `enabled` call; `texts` draws none itself.
    const auto texts = p.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "No external references are attached."),
              texts.end());
    EXPECT_FALSE(p.widget("Reload"));
    EXPECT_FALSE(p.widget("Saved Path"));

    // Without any drawing the palette shows the same.
    Palette none(false);
    // With no document left there are no rows to read, and drawing the palette must cope with
    // that.
    none.app.session.docs.clear();
    EXPECT_FALSE(none.enabled("Reload All"));
    EXPECT_FALSE(none.widget("Reload"));
}

TEST(XrefPalette, GridListsNamesStatusesAndTypesWithTheFirstSelected) {
    Palette p;
    p.toolkit.frame();
    std::vector<std::string> names;
    // The names are collected in drawing order, so the comparison below checks the order of the
    // rows as well. The check on `selected` requires exactly one row to be on without any click.
    for (const control::Widget& w : control::widgets())
        if (std::string_view(w.role) == "selectable") {
            names.push_back(w.label);
            EXPECT_EQ(w.selected, w.label == "Alpha") << w.label;
        }
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Gone", "Lost", "Off", "Waiting"}));
    const auto texts = p.texts();
    for (const char* shown :
         {"Reference Name", "Status", "Type", "Saved Path", "Loaded", "Unreferenced", "Not Found",
          "Unresolved", "Unloaded", "Not loaded", "Overlay", "Attach", "../lib/beta.dxf"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), shown), texts.end()) << shown;
    EXPECT_TRUE(p.enabled("Reload All"));
}

TEST(XrefPalette, ActionButtonsFollowTheSelectedStatus) {
    struct Case {
        const char* name;
        bool unload, bind, open;
    };
    const Case cases[] = {
        {"Alpha", true, true, true}, {"Beta", true, true, true},  {"Gone", true, false, false},
        {"Lost", true, false, true}, {"Off", false, false, true}, {"Waiting", true, false, true},
    };
    // One palette serves all the cases, so the buttons have to follow the selection from row to
    // row and cannot keep the state of the row before.
    Palette p;
    for (const Case& c : cases) {
        p.select(c.name);
        EXPECT_TRUE(p.enabled("Reload")) << c.name;
        EXPECT_TRUE(p.enabled("Detach")) << c.name;
        EXPECT_EQ(p.enabled("Unload"), c.unload) << c.name;
        EXPECT_EQ(p.enabled("Bind"), c.bind) << c.name;
        // Insert is a bind with another option, so it is allowed exactly when Bind is.
        EXPECT_EQ(p.enabled("Insert"), c.bind) << c.name;
        EXPECT_EQ(p.enabled("Open"), c.open) << c.name;
    }
}

TEST(XrefPalette, EachControlRunsItsCommand) {
    struct Case {
        const char* select;
        const char* control;
        const char* role;
        const char* command;
        json args;
    };
    // Reload All sends "*" whatever row is selected; the other controls send the selected name.
    // Each radio case uses the radio that is off: Beta is an overlay, so Attach is clicked, and
    // Alpha is attached, so Overlay is.
    const std::vector<Case> cases = {
        {"Alpha", "Reload All", "button", "-xref", {{"option", "reload"}, {"names", "*"}}},
        {"Beta", "Reload", "button", "-xref", {{"option", "reload"}, {"names", "Beta"}}},
        {"Beta", "Unload", "button", "-xref", {{"option", "unload"}, {"names", "Beta"}}},
        {"Beta", "Detach", "button", "-xref", {{"option", "detach"}, {"names", "Beta"}}},
        {"Beta", "Bind", "button", "-xref", {{"option", "bind"}, {"names", "Beta"}}},
        {"Beta",
         "Insert",
         "button",
         "-xref",
         {{"option", "bind"}, {"names", "Beta"}, {"insert", true}}},
        {"Alpha", "Open", "button", "xopen", {{"name", "Alpha"}}},
        {"Beta",
         "Attach",
         "radio",
         "-xref",
         {{"option", "type"}, {"names", "Beta"}, {"overlay", false}}},
        {"Alpha",
         "Overlay",
         "radio",
         "-xref",
         {{"option", "type"}, {"names", "Alpha"}, {"overlay", true}}},
    };
    for (const Case& c : cases) {
        // A fresh palette for each case, because the recorded commands also run: after Detach, for
        // example, Beta would be gone for the cases that follow.
        Palette p;
        p.select(c.select);
        // Cleared after the selection, so that the one call expected below can only come from the
        // control.
        calls().clear();
        p.click(c.control, c.role);
        ASSERT_EQ(calls().size(), 1u) << c.control;
        EXPECT_EQ(calls()[0].command, c.command) << c.control;
        EXPECT_EQ(calls()[0].args, c.args) << c.control;
    }
}

TEST(XrefPalette, TheRadioAlreadyOnAndDisabledButtonsSendNothing) {
    Palette p;
    p.select("Alpha");
    calls().clear();
    p.click("Attach", "radio");
    p.select("Gone");
    calls().clear();
    // "Not Found" allows neither Bind nor Open, so both clicks land on disabled buttons.
    p.toolkit.click("Bind");
    p.toolkit.click("Open");
    EXPECT_TRUE(calls().empty());
}

TEST(XrefPalette, AttachDwgStartsXattachAsTyped) {
    Palette p;
    p.toolkit.frame();
    p.toolkit.click("Attach DWG...");
    // The button gives no file name, so the command is left running at its first prompt.
    ASSERT_TRUE(p.app.session.running);
    EXPECT_EQ(p.app.session.prompt_text(), "XATTACH Enter name of file to attach:");
}

TEST(XrefPalette, SavedPathAppliedTrimmedByApplyOrEnter) {
    for (const bool by_enter : {false, true}) {
        Palette p;
        p.select("Alpha");
        // The field starts with the saved path, and Apply stays disabled while there is no edit to
        // send.
        EXPECT_FALSE(p.enabled("Apply"));
        p.type_path("  plans/alpha2.dxf ");
        EXPECT_TRUE(p.enabled("Apply"));
        calls().clear();
        if (by_enter)
            p.toolkit.press_enter();
        else
            p.click("Apply", "button");
        // Both ways must send exactly one call with the same arguments. The two blanks in front of
        // the path and the one behind it are gone.
        ASSERT_EQ(calls_of("-xref").size(), 1u) << by_enter;
        EXPECT_EQ(calls_of("-xref")[0].args,
                  (json{{"option", "path"}, {"names", "Alpha"}, {"path", "plans/alpha2.dxf"}}));
    }
}

// In German, at the palette's usual width: the grid's headings show whole
// (the grid is as wide as its columns, and the palette scrolls to it), and
// the path field leaves room for the whole Apply button.
TEST(XrefPalette, InGermanTheHeadingsAndApplyShowWhole) {
    Palette p;
    // Replaces the rig's plain content with a child window 300 points wide that can scroll
    // sideways, so the widths are tested as they are in a narrow palette.
    p.toolkit.content = [&p] {
        ImGui::BeginChild("dock-xrefs", ImVec2(300.0f, 0.0f), false,
                          ImGuiWindowFlags_HorizontalScrollbar);
        section(p.app);
        ImGui::EndChild();
    };
    // The language is global to the program. It has to be set back to English before any ASSERT
    // that could leave the test early, or later tests would look for English labels in a German
    // interface.
    i18n::set_current("de");
    p.select("Alpha");
    for (int i = 0; i < 4; ++i) p.toolkit.frame();
    for (const char* heading : {"Reference Name", "Status", "Type", "Saved Path"}) {
        // Without this flag a heading that is not drawn at all would pass, since the loop would
        // have nothing to check.
        bool found = false;
        // Listed as drawn, in German.
        for (const control::Widget& w : p.toolkit.all(i18n::t(heading))) {
            // Other controls can share a heading's label, as the saved-path field does, and they
            // may be clipped without harm to the grid.
            if (std::string_view(w.role) != "text") continue;
            found = true;
            EXPECT_FALSE(w.clipped) << heading;
        }
        EXPECT_TRUE(found) << heading;
    }
    const auto apply = p.toolkit.widget(i18n::t("Apply"));
    // Finding no English label shows that the translation was in use, so the widths measured here
    // are those of the German texts.
    EXPECT_FALSE(p.toolkit.widget("Apply")) << "listed in English";
    i18n::set_current("en");
    ASSERT_TRUE(apply);
    EXPECT_FALSE(apply->clipped);
    const ImGuiWindow* panel = ImGui::FindWindowByName("panel");
    ASSERT_NE(panel, nullptr);
    // Left edge plus width gives the right edge of the button. If the panel's content starts at x
    // 8, for instance, Apply must end at 308 or before.
    EXPECT_LE(apply->rect[0] + apply->rect[2], panel->DC.CursorStartPos.x + 300.0f)
        << "Apply ends inside the palette without scrolling";
}

TEST(XrefPalette, EnterWithABlankPathSendsItEmpty) {
    Palette p;
    p.select("Alpha");
    // Trimming leaves nothing of the three blanks. Apply is disabled for a blank path, but Enter
    // still sends it, so the refusal has to come from the command.
    p.type_path("   ");
    EXPECT_FALSE(p.enabled("Apply"));
    calls().clear();
    p.toolkit.press_enter();
    ASSERT_EQ(calls_of("-xref").size(), 1u);
    EXPECT_EQ(calls_of("-xref")[0].args,
              (json{{"option", "path"}, {"names", "Alpha"}, {"path", ""}}));
    // The command refuses it, and says so on the status line.
    ASSERT_TRUE(p.app.status);
    EXPECT_NE(p.app.status->text.find("`path` is required"), std::string::npos)
        << p.app.status->text;
    // `block` returns a pointer to the stored shared pointer, hence the two dereferences. The
    // refused path must not have reached the drawing.
    EXPECT_EQ((*p.doc().drawing->block("Alpha"))->path, "alpha.dxf");
}

TEST(XrefPalette, DetachIsOneUndoStepAndTheSelectionMovesOn) {
    Palette p;
    p.select("Beta");
    p.toolkit.click("Detach");
    ASSERT_EQ(calls_of("-xref").size(), 1u);
    // The recorder passes the call on to the engine, so the block is really gone and not just the
    // request noted.
    EXPECT_EQ(p.doc().drawing->block("Beta"), nullptr);
    EXPECT_FALSE(p.widget("Beta"));
    const auto first = p.widget("Alpha");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->selected, true);

    // A single undo must bring the definition back, and the palette must list it again in the next
    // frame.
    ASSERT_TRUE(p.app.run("u", json::object()));
    EXPECT_NE(p.doc().drawing->block("Beta"), nullptr);
    EXPECT_TRUE(p.widget("Beta"));
}

TEST(XrefPalette, AnEmptySavedPathKeepsApplyDisabledUntilTyped) {
    Palette p;
    p.select("Waiting");
    // Waiting has an empty saved path, so the untouched field is blank and there is nothing to
    // apply.
    EXPECT_FALSE(p.enabled("Apply"));
    p.type_path("w.dxf");
    EXPECT_TRUE(p.enabled("Apply"));
}

TEST(XrefPalette, ClickingANameDiscardsTheTypedPath) {
    Palette p;
    p.select("Alpha");
    p.type_path("elsewhere.dxf");
    // The field let go by a click elsewhere: the edit stays.
    p.toolkit.click_at(900.0f, 880.0f);
    p.toolkit.frames(2);
    EXPECT_TRUE(p.enabled("Apply"));
    // Going to Beta and back loads the field from the row again, so the edit made for Alpha is
    // dropped.
    p.toolkit.click("Beta");
    p.toolkit.click("Alpha");
    EXPECT_FALSE(p.enabled("Apply"));

    // Also when the name clicked is the one already selected.
    p.type_path("elsewhere.dxf");
    EXPECT_TRUE(p.enabled("Apply"));
    // The selection does not change here, so the click itself must discard the edit; comparing old
    // and new selection would miss this case.
    p.toolkit.click("Alpha");
    EXPECT_FALSE(p.enabled("Apply"));
    EXPECT_TRUE(calls_of("-xref").empty());
}

TEST(XrefPalette, AFailedRunGoesToTheStatusLineAndChangesNothing) {
    Palette p;
    // An unloaded reference allows Open, but its file does not exist, so the button is enabled and
    // the command behind it fails.
    p.select("Off");
    const std::uint64_t revision = p.doc().revision;
    p.toolkit.click("Open");
    ASSERT_EQ(calls_of("xopen").size(), 1u);
    ASSERT_TRUE(p.app.status);
    EXPECT_FALSE(p.app.status->text.empty());
    // An unchanged revision and a single open document show that the failed command left nothing
    // behind.
    EXPECT_EQ(p.doc().revision, revision);
    EXPECT_EQ(p.app.session.docs.size(), 1u);
    // The selection stays.
    const auto off = p.widget("Off");
    ASSERT_TRUE(off);
    EXPECT_EQ(off->selected, true);
}

TEST(XrefPalette, RowsAreReusedUntilTheDocumentChanges) {
    Palette p;
    p.toolkit.frames(2);
    // The counter covers every palette drawn so far in the program, so the test compares
    // differences and not absolute numbers.
    const std::uint64_t built = row_builds();
    p.toolkit.frames(3);
    EXPECT_EQ(row_builds(), built);

    // A change shows in the next frame.
    add_xref(p.drawing(), "Zed", "zed.dxf", XrefStatus::loaded);
    // `widget` draws exactly one frame, so the new row must appear, and the rows be rebuilt, in
    // that frame alone.
    EXPECT_TRUE(p.widget("Zed"));
    EXPECT_EQ(row_builds(), built + 1);

    // Another front drawing has rows of its own.
    p.app.session.new_drawing(false);
    p.toolkit.frame();
    EXPECT_EQ(row_builds(), built + 2);
    EXPECT_FALSE(p.widget("Zed"));
}

TEST(XrefPalette, SelectionMovesToTheFirstRowWhenItsReferenceGoes) {
    Palette p;
    p.select("Lost");
    // Erased directly and not with the Detach button, so the palette has to notice by itself that
    // the selected name is no longer among its rows.
    p.drawing().blocks.erase("Lost");
    const auto first = p.widget("Alpha");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->selected, true);
}

// --- The interface command runner -------------------------------------------

using docking::Panel;

// Writes the whole layout as one line of text, so a test compares positions, groups and sizes in a
// single check.
std::string layout_text(const CadApp& app) {
    return docking_notation::show(app.ui_state.docking.layout);
}

TEST(XrefRoute, XrefDocksAnAbsentPaletteBelowTheLayers) {
    // The full name, an alias in capitals and a longer name must all lead to the same result, so
    // words are resolved without regard to case.
    for (const char* word : {"xref", "XR", "externalreferences"}) {
        CadApp app = CadApp::make(Session::empty());
        app.session.new_drawing(false);
        ASSERT_FALSE(app.ui_state.docking.layout.contains(Panel::ExternalReferences));
        // The result has two levels: an empty optional means the word is not handled here and is
        // left to the caller, while a filled one holds either success or an error. The tests
        // therefore check `r` first and `*r` after it.
        auto r = route(app, word, nullptr);
        ASSERT_TRUE(r) << word;
        ASSERT_TRUE(*r) << r->error();
        // The palette gets a group of its own under the one that holds layers and properties, and
        // the canvas and tool sets stay where they are.
        EXPECT_EQ(layout_text(app), "H<220([toolSets] | H>300([canvas] | V({layers:280 properties} "
                                    "| [externalReferences])))")
            << word;
    }
}

TEST(XrefRoute, AUserAliasLongerThanEveryNameOpensThePalette) {
    // Words longer than every name and alias are passed over unresolved: the
    // user's aliases count among those names.
    namespace store = zendral_engine::pgp::store;
    // Two letters plus as many as the longest known word make an alias longer than all names known
    // so far. It is found only if the length limit takes the new alias into account.
    const std::string alias = "xr" + std::string(zendral_engine::longest_alias_word(), 'x');
    store::set(alias, "xref");
    // The alias store is shared by the whole program. The destructor removes the alias even when
    // an ASSERT ends the test early, so that it does not leak into later tests.
    struct Forget {
        std::string alias;
        ~Forget() { zendral_engine::pgp::store::remove(alias); }
    } forget{alias};
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    // One letter longer than the alias, this word is over the new limit and is not handled.
    EXPECT_FALSE(route(app, alias + "x", nullptr));
    auto r = route(app, alias, nullptr);
    ASSERT_TRUE(r);
    ASSERT_TRUE(*r) << r->error();
    EXPECT_TRUE(app.ui_state.docking.layout.contains(Panel::ExternalReferences));
}

TEST(XrefRoute, XrefOnlyOpensAPaletteAlreadyInTheWorkspace) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    // The first call docks the palette, which gives the move below a panel to work on.
    ASSERT_TRUE(route(app, "xref", nullptr));
    // Moved into the tool sets' group and then closed: it comes back there.
    ASSERT_TRUE(docking::command(app, false,
                                 json{{"operation", "move"},
                                      {"panel", "externalReferences"},
                                      {"target", "toolSets"},
                                      {"zone", "center"}}));
    // Taken after the move and before the close: reopening must give back this very layout, not
    // the default place below the layers.
    const std::string placed = layout_text(app);
    ASSERT_TRUE(docking::command(app, false,
                                 json{{"operation", "close"}, {"panel", "externalReferences"}}));
    ASSERT_TRUE(route(app, "xref", nullptr));
    EXPECT_EQ(layout_text(app), placed);
    // With the palette already open, the command changes nothing; it does not act as a toggle.
    ASSERT_TRUE(route(app, "xref", nullptr));
    EXPECT_EQ(layout_text(app), placed);
}

TEST(XrefRoute, ArgumentsOrOtherIdsAreLeftToTheRunner) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    // An empty object already counts as arguments; only null stands for the bare word.
    EXPECT_FALSE(route(app, "xref", json::object()));
    EXPECT_FALSE(route(app, "xattach", json{{"path", "a.dxf"}}));
    EXPECT_FALSE(route(app, "line", nullptr));
    // No open dialog: XATTACH starts as typed.
    EXPECT_FALSE(route(app, "xattach", nullptr));
    // None of the calls above may have docked the palette on the way to being passed over.
    EXPECT_FALSE(app.ui_state.docking.layout.contains(Panel::ExternalReferences));
}

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // `mkdtemp` writes the folder's name over the six X characters, so the pattern must be an
        // array that can be changed and not a string literal.
        char pattern[] = "/tmp/zendral-xpal-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path = made != nullptr ? made : "/tmp";
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name, std::string_view text) const {
        const auto p = path / name;
        // The temporary stream is closed at the end of the statement, so the file is complete on
        // disk before its path is returned.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
};

TEST(XrefRoute, XattachTypesTheChosenFileRelativeToTheHost) {
    test::install_file_hooks();
    TempFolder folder;
    const std::string chosen = folder.file("frame.dxf", test::kWrittenBytes);
    struct Case {
        bool saved_host;
        std::string typed_path;
    };
    // With the host saved in the same folder the path shrinks to "frame.dxf"; an unsaved host has
    // no folder to be relative to, so the full path is kept.
    for (const Case& c : {Case{true, "frame.dxf"}, Case{false, chosen}}) {
        CadApp app = CadApp::make(Session::empty());
        app.session.new_drawing(false);
        if (c.saved_host)
            app.session.docs[app.session.current].path = (folder.path / "host.dxf").string();
        // Takes the place of the file dialog and picks the prepared file at once. It refers to
        // `chosen`, which outlives each application built in the loop.
        app.services.open_dialog = [&](const std::filesystem::path&) {
            return std::optional<std::string>(chosen);
        };
        auto r = route(app, "XA", nullptr);
        ASSERT_TRUE(r);
        ASSERT_TRUE(*r) << r->error();
        EXPECT_TRUE(r->value().get().is_null());
        const Drawing& d = *app.session.docs[app.session.current].drawing;
        // The reference is named after the file without its extension, so "frame.dxf" becomes the
        // block "frame".
        const auto* frame = d.block("frame");
        ASSERT_NE(frame, nullptr) << c.typed_path;
        EXPECT_EQ((*frame)->path, c.typed_path);
        // XATTACH goes on to place the reference.
        EXPECT_TRUE(app.session.running);
    }
}

TEST(XrefRoute, XattachCancelledEndsThereAndInAControlRequestStartsAsTyped) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    int asked = 0;
    app.services.open_dialog = [&](const std::filesystem::path&) {
        // Counts the times the dialog is opened, which tells a cancelled dialog from one that was
        // never shown.
        ++asked;
        return std::optional<std::string>();
    };
    const auto cancelled = route(app, "xattach", nullptr);
    ASSERT_TRUE(cancelled);
    // Cancelling counts as handled and successful: the caller gets no error and must not start the
    // command on its own.
    EXPECT_TRUE(*cancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(app.session.running);
    // During a control request no dialog may open, so the word is left to the runner and the count
    // stays at 1.
    app.control_call = true;
    EXPECT_FALSE(route(app, "xattach", nullptr));
    EXPECT_EQ(asked, 1);
}

TEST(XrefRelative, InsideTheHostFolderOnlyByWholeComponents) {
    struct Case {
        std::optional<std::string> host;
        std::string given, expected;
    };
    // "/work/plansx" begins with the text "/work/plans" but is another folder, so comparing plain
    // text would wrongly shorten it. The host's folder itself, with or without a final slash,
    // comes back as given, since nothing would be left of it. A host without a folder, or no host
    // path at all, gives no base to work from.
    const std::vector<Case> cases = {
        {"/work/plans/host.dxf", "/work/plans/frame.dxf", "frame.dxf"},
        {"/work/plans/host.dxf", "/work/plans/sub/frame.dxf", "sub/frame.dxf"},
        {"/work/plans/host.dxf", "/work/plansx/frame.dxf", "/work/plansx/frame.dxf"},
        {"/work/plans/host.dxf", "/work/frame.dxf", "/work/frame.dxf"},
        {"/work/plans/host.dxf", "/work/plans", "/work/plans"},
        {"/work/plans/host.dxf", "/work/plans/", "/work/plans/"},
        {"host.dxf", "/work/plans/frame.dxf", "/work/plans/frame.dxf"},
        {std::nullopt, "/work/plans/frame.dxf", "/work/plans/frame.dxf"},
    };
    for (const Case& c : cases) {
        CadApp app = CadApp::make(Session::empty());
        app.session.new_drawing(false);
        app.session.docs[app.session.current].path = c.host;
        EXPECT_EQ(relative_to_host(app, c.given), c.expected) << c.given;
    }
    // No drawing is open here, so there is no host to look up and the path must come back
    // unchanged.
    CadApp none = CadApp::make(Session::empty());
    EXPECT_EQ(relative_to_host(none, "/a/b.dxf"), "/a/b.dxf");
}

} // namespace
} // namespace zendral_ui::xrefs
