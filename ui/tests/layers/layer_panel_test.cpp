// The docked Layers panel: the entries and the current layer a drawing
// gives, each tool and toggle as the command it runs, the current-layer
// drop-down, the list toggle, real runs with one undo step each, refusals
// that leave the drawing alone, and the entries reused until the document
// state changes.
#include "palettes/layer_panel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../palette_rig.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::palettes {
namespace {

using nlohmann::json;
using test::calls;
using test::calls_of;
using test::recording;
using test::Toolkit;
using zendral_color::Color;
using zendral_engine::Session;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Layer;

// The defaults give a layer that is on, thawed and unlocked, so a test names just the flags it
// needs. The colour stays as Layer::make gives it, which the flags test below expects to be index
// 7.
Layer layer(const char* name, bool on = true, bool frozen = false, bool locked = false) {
    Layer l = Layer::make(name);
    l.on = on;
    l.frozen = frozen;
    l.locked = locked;
    return l;
}

// An application with one drawing holding layers 0, Walls (frozen, red) and
// Doors (off and locked), the panel's commands recording their calls before
// the engine runs them.
struct Panel {
    // The application starts with an empty session; the constructor adds a drawing unless told
    // otherwise.
    CadApp app = CadApp::make(Session::empty());
    Toolkit toolkit;

    // The record of calls is shared by the tests, so it is emptied first and a count of 1 later
    // means one command since this Panel was made. With false the setup stops after the commands
    // and the content, leaving no document open.
    explicit Panel(bool with_drawing = true) {
        calls().clear();
        // A command missing from this list leaves no trace in calls(). Match Layer's `laymch` is
        // not among them, so its test looks at the running command instead.
        auto& extra = app.session.extra_commands;
        extra.push_back(recording<"layer.current">());
        extra.push_back(recording<"layer.set">());
        extra.push_back(recording<"laymcur">());
        extra.push_back(recording<"layerp">());
        extra.push_back(recording<"layiso">());
        extra.push_back(recording<"layoff">());
        extra.push_back(recording<"layfrz">());
        extra.push_back(recording<"laylck">());
        extra.push_back(recording<"layulk">());
        // The content holds a pointer to this Panel, so a Panel must stay where it was built and
        // not be copied or moved while frames run.
        toolkit.content = [this] { layers_section(app); };
        if (!with_drawing) return;
        app.session.new_drawing(false);
        Layer walls = layer("Walls", true, true);
        walls.color = Color::Index{1};
        // Stored as 0, Walls, Doors but listed by name as 0, Doors, Walls. Row numbers in the
        // tests below count the listed order: 0 is layer 0, 1 is Doors, 2 is Walls.
        drawing().layers = {layer("0"), walls, layer("Doors", false, false, true)};
    }

    // Needs an open document, so it must not be called on a Panel(false). It follows
    // session.current and is looked up afresh on each call.
    zendral_engine::DocState& doc() { return app.session.docs[app.session.current]; }
    // The drawing, ready to change before the next frame.
    Drawing& drawing() {
        // The touch belongs to the call, not to the reference returned. Call drawing() again for
        // an edit made after a frame instead of keeping the old reference, or the panel may go on
        // showing entries it worked out before.
        app.session.touch();
        return **app.session.doc_mut();
    }
    // The layer must exist, as the pointer found is dereferenced. Ask again after a command, since
    // the document may then hold another drawing.
    const Layer& record(const char* name) { return *doc().drawing->layer(name); }

    // The n-th listed control of that label.
    void click(std::string_view label, std::size_t n = 0) {
        // The controls are looked up in a frame drawn just now, so a change made to the
        // application since the last one is already on screen. The frame after the click lets its
        // result be drawn before the test looks.
        toolkit.frame();
        const auto all = toolkit.all(label);
        // A failed ASSERT leaves this helper only; the calling test goes on and its own checks
        // then fail too.
        ASSERT_LT(n, all.size()) << label;
        const control::Widget& w = all[n];
        // A rectangle is held as left, top, width, height, so the click lands in the middle: {10,
        // 20, 100, 18} gives (60, 29).
        toolkit.click_at(w.rect[0] + w.rect[2] / 2, w.rect[1] + w.rect[3] / 2);
        toolkit.frame();
    }
    // Matches a part of a line anywhere in the history, so the text looked for should be one that
    // no earlier step of the test could have written.
    bool history_has(std::string_view text) const {
        for (const std::string& line : app.session.history)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

// --- What a drawing gives ---

TEST(LayerPanelModel, EntriesFollowTheManagersOrderAndTheCurrentLayerIsFoundIgnoringCase) {
    // `layers` is the stored order and `listed` the order expected in the panel; `entry` is an
    // index into `listed`. An empty `clayer` means the header has no CLAYER at all.
    struct Case {
        const char* what;
        std::vector<Layer> layers;
        std::optional<zendral_model::HVal> clayer;
        std::string current;
        std::optional<std::size_t> entry;
        std::vector<std::string> listed;
    };
    const auto text = [](const char* s) { return zendral_model::HVal{zendral_model::HVal::Str{s}}; };
    // Two results are kept apart: `current` repeats CLAYER as it is spelt, while the entry is
    // found with case ignored. "WALLS" therefore stays "WALLS" but gives entry 1. In the last case
    // doors is stored third and listed second, so its entry is 1, and Ärger comes after Zone, not
    // next to A.
    const std::vector<Case> cases = {
        {"current by its stored name", {layer("0"), layer("Walls")}, text("Walls"), "Walls", 1,
         {"0", "Walls"}},
        {"current in other letter case", {layer("0"), layer("Walls")}, text("WALLS"), "WALLS", 1,
         {"0", "Walls"}},
        {"first of two spellings", {layer("a"), layer("A")}, text("A"), "A", 0, {"a", "A"}},
        {"no CLAYER", {layer("0"), layer("Walls")}, std::nullopt, "0", 0, {"0", "Walls"}},
        {"CLAYER not text", {layer("0")}, zendral_model::HVal{zendral_model::HVal::Int{5}}, "0", 0,
         {"0"}},
        {"no layer of that name", {layer("Walls")}, text("Gone"), "Gone", std::nullopt, {"Walls"}},
        {"CLAYER missing and no layer 0", {layer("Walls")}, std::nullopt, "0", std::nullopt,
         {"Walls"}},
        {"made in another order: by name, letter case aside",
         {layer("0"), layer("Zone"), layer("doors"), layer("Walls"), layer("Ärger")}, text("doors"),
         "doors", 1, {"0", "doors", "Walls", "Zone", "Ärger"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d = Drawing::bare();
        // The bare drawing's own layers and CLAYER are dropped, so that what the model shows can
        // come from the case alone.
        d.layers = {};
        for (const Layer& l : c.layers) d.layers.push_back(l);
        d.header.remove("CLAYER");
        if (c.clayer) d.header.set("CLAYER", *c.clayer);
        // The model is worked out straight from a drawing, which lets these cases run without an
        // application or a frame.
        const LayerPanelModel m = layer_panel_model(d);
        EXPECT_EQ(m.current, c.current);
        EXPECT_EQ(m.current_entry, c.entry);
        // Just the names are compared here; the flags and the colour have their own test.
        std::vector<std::string> names;
        for (const LayerEntry& e : m.layers) names.push_back(e.name);
        EXPECT_EQ(names, c.listed);
    }
}

// Every flag of Red is the opposite of layer 0's, so an entry that kept a default instead of
// reading its record would show.
TEST(LayerPanelModel, EntriesCarryTheFlagsAndColourOfEachRecord) {
    Drawing d = Drawing::bare();
    d.layers = {};
    Layer red = layer("Red", false, true, true);
    red.color = Color::Index{1};
    d.layers.push_back(layer("0"));
    d.layers.push_back(red);
    const LayerPanelModel m = layer_panel_model(d);
    // The fields stand in the order name, on, frozen, locked, colour.
    const std::vector<LayerEntry> expected = {
        {"0", true, false, false, Color::Index{7}},
        {"Red", false, true, true, Color::Index{1}},
    };
    EXPECT_EQ(m.layers, expected);
}

// --- The tools ---

TEST(LayerPanel, TheToolRowShowsTheNineToolsInOrder) {
    // The list is closed at first, yet the panel may draw more buttons after the tools, so just
    // the first nine are compared.
    Panel p;
    p.toolkit.frame();
    const std::vector<std::string> buttons = p.toolkit.labels("button");
    const std::vector<std::string> tools = {
        "Layer Properties", "Make Object's Layer Current", "Match Layer",
        "Previous Layer",   "Isolate",                     "Turn Off Layer",
        "Freeze Layer",     "Lock Layer",                  "Unlock Layer"};
    // Has to stop the test when there are too few buttons, because begin() + 9 would then run past
    // the end.
    ASSERT_GE(buttons.size(), tools.size());
    EXPECT_EQ(std::vector<std::string>(buttons.begin(), buttons.begin() + 9), tools);
}

// The calls are recorded before the engine judges them, so tools that get refused for want of a
// selection are still seen here. The arguments must be an empty object, which is not equal to a
// JSON null.
TEST(LayerPanel, EachSelectionToolRunsItsCommandWithAnEmptyObject) {
    const std::vector<std::pair<const char*, const char*>> tools = {
        {"Make Object's Layer Current", "laymcur"}, {"Previous Layer", "layerp"},
        {"Isolate", "layiso"},                      {"Turn Off Layer", "layoff"},
        {"Freeze Layer", "layfrz"},                 {"Lock Layer", "laylck"},
        {"Unlock Layer", "layulk"},
    };
    for (const auto& [tooltip, command] : tools) {
        SCOPED_TRACE(tooltip);
        // A new Panel for each tool empties the record, so exactly one call must come from this
        // click.
        Panel p;
        p.click(tooltip);
        ASSERT_EQ(calls().size(), 1u);
        EXPECT_EQ(calls()[0].command, command);
        EXPECT_EQ(calls()[0].args, json::object());
    }
}

TEST(LayerPanel, ToolsRefusedForWantOfASelectionLeaveTheDrawingAsItWas) {
    Panel p;
    // One frame is drawn before the state is noted, so that anything a first frame sets up is not
    // taken for a change made by a tool.
    p.toolkit.frame();
    const auto before = p.doc().drawing;
    const std::uint64_t revision = p.doc().revision;
    p.click("Make Object's Layer Current");
    p.click("Isolate");
    p.click("Previous Layer");
    // The history gathers the lines of all three clicks, and the three messages differ, so each
    // can be checked at the end.
    EXPECT_TRUE(p.history_has("select an object"));
    EXPECT_TRUE(p.history_has("select objects on the layers to isolate"));
    EXPECT_TRUE(p.history_has("No previous layer state."));
    EXPECT_EQ(p.doc().drawing, before);
    EXPECT_EQ(p.doc().revision, revision);
    // Empty, and not just unchanged: the layers the Panel put in through drawing() left no undo
    // step either.
    EXPECT_TRUE(p.doc().undo.empty());
}

TEST(LayerPanel, LayerPropertiesOpensTheManager) {
    Panel p;
    p.click("Layer Properties");
    // The button names the dialog to open in the interface state and goes through none of the
    // recorded commands.
    EXPECT_EQ(p.app.ui_state.dialog, std::optional<std::string>("layers"));
    EXPECT_TRUE(calls().empty());
}

TEST(LayerPanel, MatchLayerStartsTheTypedCommandThatAsksForTheObjects) {
    Panel p;
    zendral_model::Common on_zero;
    on_zero.layer = "0";
    // The line starts on layer 0, so finding it on Doors at the end shows that the command moved
    // it. Its handle is kept to select it and to look it up again.
    const Handle line = *p.drawing().add(
        zendral_model::Space::model(), on_zero,
        zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 0, 0}}});
    // Counted after the line is added, so only the steps of the command itself are measured.
    const std::size_t undo_before = p.doc().undo.size();
    p.click("Match Layer");
    // Not run with an empty object, which could only fail for want of a layer.
    EXPECT_FALSE(p.history_has("`layer` is required"));
    // The click leaves the command waiting at its first prompt, with nothing changed so far.
    ASSERT_TRUE(p.app.session.running);
    EXPECT_EQ(p.app.session.running->name, "laymch");
    ASSERT_TRUE(p.app.session.current_prompt());
    EXPECT_EQ(p.app.session.current_prompt()->message, "Select objects");

    using zendral_engine::Input;
    // The selection alone does not end the first prompt; Enter does, and only then is the target
    // layer asked for.
    ASSERT_TRUE(p.app.session.input(Input{Input::Selection{{line}}}));
    ASSERT_TRUE(p.app.session.input(Input{Input::Enter{}}));
    EXPECT_EQ(p.app.session.current_prompt()->message, "Enter target layer name");
    ASSERT_TRUE(p.app.session.input(Input{Input::Text{"Doors"}}));
    EXPECT_FALSE(p.app.session.running);
    // The line is looked up again in the document's present drawing instead of through a pointer
    // taken before the command ran.
    EXPECT_EQ((*p.doc().drawing->entity(line))->common.layer, "Doors");
    // Three inputs, but one undo step for the whole command.
    EXPECT_EQ(p.doc().undo.size(), undo_before + 1);
}

// Without a document there is no current layer to show, so the drop-down and the list toggle are
// left out. The tools stay clickable, and the refusal comes from the engine as a line in the
// history.
TEST(LayerPanel, WithoutADrawingOnlyTheHeaderAndToolsShowAndStillRun) {
    Panel p(false);
    p.toolkit.frame();
    EXPECT_FALSE(p.toolkit.widget("Current Layer"));
    EXPECT_FALSE(p.toolkit.widget("Show Layer List"));
    p.click("Previous Layer");
    EXPECT_TRUE(p.history_has("LAYERP is not available right now: no drawing open"));
    // No entries are held when there is no drawing, so callers must expect a null pointer here.
    EXPECT_EQ(held_layer_panel(), nullptr);
}

// --- The current-layer drop-down and the list ---

// The toggle is listed by the words it shows, in the interface language.
TEST(LayerPanel, TheListToggleIsListedInTheInterfaceLanguage) {
    // The language is a setting shared with the other tests, which find controls by their English
    // words. It is set before the first frame so that the labels are drawn in German.
    i18n::set_current("de");
    Panel p;
    p.toolkit.frame();
    // Copied and looked up while German is still set; after the switch back the same key would
    // give the English words.
    const std::string shown(i18n::t("Show Layer List"));
    const bool german = p.toolkit.widget(shown).has_value();
    const bool english = p.toolkit.widget("Show Layer List").has_value();
    i18n::set_current("en");
    // Without a translation that differs, the two look-ups would be for the same label and the
    // test would say nothing.
    EXPECT_NE(shown, "Show Layer List");
    EXPECT_TRUE(german);
    EXPECT_FALSE(english);
}

// click() draws a frame after the click, so the new label is expected with no further frame in
// between.
TEST(LayerPanel, TheListToggleShowsTheLayersAndSaysHideAtOnce) {
    Panel p;
    p.toolkit.frame();
    EXPECT_FALSE(p.app.ui_state.showLayerList);
    EXPECT_TRUE(p.toolkit.all("Walls").empty());
    p.click("Show Layer List");
    EXPECT_TRUE(p.app.ui_state.showLayerList);
    EXPECT_TRUE(p.toolkit.widget("Hide Layer List"));
    EXPECT_FALSE(p.toolkit.widget("Show Layer List"));
    // The names come in listed order, not in the stored order 0, Walls, Doors.
    EXPECT_EQ(p.toolkit.labels("selectable"), (std::vector<std::string>{"0", "Doors", "Walls"}));
    p.click("Hide Layer List");
    EXPECT_FALSE(p.app.ui_state.showLayerList);
    EXPECT_TRUE(p.toolkit.labels("selectable").empty());
}

TEST(LayerPanel, FlagButtonsOfTheListSendTheNegatedFlag) {
    struct Case {
        const char* button;
        // Counts the rows as listed. The same label stands in each row, so the row number picks
        // which one of them is clicked.
        std::size_t row;
        json args;
    };
    // The value sent is the opposite of what the layer holds: Walls starts frozen, so its button
    // sends frozen false, while Doors starts thawed and sends true. No other flag goes along.
    const std::vector<Case> cases = {
        {"On/Off", 0, {{"name", "0"}, {"on", false}}},
        {"On/Off", 1, {{"name", "Doors"}, {"on", true}}},
        {"Freeze/Thaw", 2, {{"name", "Walls"}, {"frozen", false}}},
        {"Freeze/Thaw", 1, {{"name", "Doors"}, {"frozen", true}}},
        {"Lock/Unlock", 1, {{"name", "Doors"}, {"locked", false}}},
        {"Lock/Unlock", 2, {{"name", "Walls"}, {"locked", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " of row " + std::to_string(c.row));
        Panel p;
        p.app.ui_state.showLayerList = true;
        p.click(c.button, c.row);
        ASSERT_EQ(calls().size(), 1u);
        EXPECT_EQ(calls()[0].command, "layer.set");
        EXPECT_EQ(calls()[0].args, c.args);
    }
}

TEST(LayerPanel, AFlagChangeIsOneUndoStep) {
    Panel p;
    p.app.ui_state.showLayerList = true;
    const std::size_t undo_before = p.doc().undo.size();
    // Row 2 is Walls, which starts frozen, so this thaws it.
    p.click("Freeze/Thaw", 2);
    EXPECT_FALSE(p.record("Walls").frozen);
    EXPECT_EQ(p.doc().undo.size(), undo_before + 1);
    p.toolkit.frame();
    // The list follows the drawing in the next frame, and undo at once.
    ASSERT_TRUE(held_layer_panel());
    EXPECT_FALSE(held_layer_panel()->model.layers[2].frozen);
    // Undo changes the drawing outside the panel; the entries must notice that too and show Walls
    // frozen again after one frame.
    ASSERT_TRUE(p.app.session.undo());
    p.toolkit.frame();
    EXPECT_TRUE(held_layer_panel()->model.layers[2].frozen);
}

TEST(LayerPanel, FreezingTheCurrentLayerIsRefusedAndChangesNothing) {
    Panel p;
    p.app.ui_state.showLayerList = true;
    p.toolkit.frame();
    const auto before = p.doc().drawing;
    const std::uint64_t revision = p.doc().revision;
    // Row 0 is layer 0, the current one. The button does not hold the command back: one call is
    // recorded and the engine then refuses it.
    p.click("Freeze/Thaw", 0);
    ASSERT_EQ(calls_of("layer.set").size(), 1u);
    EXPECT_TRUE(p.history_has("cannot freeze the current layer"));
    EXPECT_EQ(p.doc().drawing, before);
    EXPECT_EQ(p.doc().revision, revision);
}

TEST(LayerPanel, ANameInTheListMakesItCurrentInOneUndoStep) {
    Panel p;
    p.app.ui_state.showLayerList = true;
    const std::size_t undo_before = p.doc().undo.size();
    // The list is open and the drop-down closed, so the name clicked is the one in the list.
    p.click("Walls");
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].command, "layer.current");
    EXPECT_EQ(calls()[0].args, (json{{"name", "Walls"}}));
    EXPECT_EQ(p.doc().drawing->header.str("CLAYER", ""), "Walls");
    EXPECT_FALSE(p.record("Walls").frozen); // made current, so thawed
    // Setting CLAYER and thawing Walls are undone together, as a single step.
    EXPECT_EQ(p.doc().undo.size(), undo_before + 1);
    p.toolkit.frame();
    EXPECT_EQ(p.toolkit.widget("Walls")->selected, std::optional<bool>(true));
    EXPECT_EQ(p.toolkit.widget("0")->selected, std::optional<bool>(false));
}

TEST(LayerPanel, TheCurrentLayerInOtherLetterCaseIsDrawnSelected) {
    Panel p;
    // Written straight into the header, with no command run. Going through drawing() makes the
    // panel work its entries out again.
    p.drawing().header.set_str("CLAYER", "WALLS");
    p.app.ui_state.showLayerList = true;
    p.toolkit.frame();
    EXPECT_EQ(p.toolkit.widget("Walls")->selected, std::optional<bool>(true));
    // Entry 2, because Walls is third by name although it is stored second.
    EXPECT_EQ(held_layer_panel()->model.current_entry, std::optional<std::size_t>(2));

    // A current layer the drawing does not have gives no entry, and then no row at all is drawn
    // selected.
    p.drawing().header.set_str("CLAYER", "Gone");
    p.toolkit.frame();
    EXPECT_EQ(held_layer_panel()->model.current_entry, std::nullopt);
    for (const char* name : {"0", "Walls", "Doors"})
        EXPECT_EQ(p.toolkit.widget(name)->selected, std::optional<bool>(false)) << name;
}

TEST(LayerPanel, TheDropDownListsByNameTogglesAndClosesOnAPick) {
    Panel p;
    p.toolkit.frame();
    p.click("Current Layer");
    // The extra frame gives the drop-down time to appear after the click that opened it.
    p.toolkit.frame();
    // The list itself is closed in this test, so the selectable names can only be those of the
    // drop-down.
    EXPECT_EQ(p.toolkit.labels("selectable"), (std::vector<std::string>{"0", "Doors", "Walls"}));

    // A flag toggled in it leaves it open.
    p.click("Lock/Unlock", 1);
    // The calls pile up over the whole test, so they are counted by command and not in total.
    ASSERT_EQ(calls_of("layer.set").size(), 1u);
    EXPECT_EQ(calls_of("layer.set")[0].args, (json{{"name", "Doors"}, {"locked", false}}));
    EXPECT_FALSE(p.record("Doors").locked);
    p.toolkit.frame();
    EXPECT_EQ(p.toolkit.labels("selectable"), (std::vector<std::string>{"0", "Doors", "Walls"}));

    // A name picked makes it current and closes it.
    p.click("Walls");
    ASSERT_EQ(calls_of("layer.current").size(), 1u);
    EXPECT_EQ(calls_of("layer.current")[0].args, (json{{"name", "Walls"}}));
    p.toolkit.frame();
    EXPECT_TRUE(p.toolkit.labels("selectable").empty());

    // A click on the field opens it again, and another closes it.
    p.click("Current Layer");
    p.toolkit.frame();
    EXPECT_FALSE(p.toolkit.labels("selectable").empty());
    // The second click on the field must close the drop-down and not open it afresh at once.
    p.click("Current Layer");
    p.toolkit.frame();
    EXPECT_TRUE(p.toolkit.labels("selectable").empty());
}

// A press and a release of the secondary button on the control.
void right_click(Panel& p, std::string_view label) {
    p.toolkit.frame();
    const auto w = p.toolkit.widget(label);
    ASSERT_TRUE(w) << label;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(w->rect[0] + w->rect[2] / 2, w->rect[1] + w->rect[3] / 2);
    io.MouseDown[1] = true;
    p.toolkit.frame();
    io.MouseDown[1] = false;
    // Two frames, so that a menu opened by the release is drawn and counted.
    p.toolkit.frames(2);
}

// Read from ImGui's internal context. A drop-down that is open counts as a popup, just as a
// shortcut menu does.
std::size_t open_popups() {
    return static_cast<std::size_t>(ImGui::GetCurrentContext()->OpenPopupStack.Size);
}

// In the list the count goes from none to 1, the menu. The drop-down is itself 1, so a menu over
// it would make 2; staying at 1 means that no menu opened and the drop-down did not close. Neither
// right-click may run a command.
TEST(LayerPanel, OnlyTheNamesOfTheListHaveTheLayerShortcutMenu) {
    Panel list;
    list.app.ui_state.showLayerList = true;
    right_click(list, "Walls");
    EXPECT_EQ(open_popups(), 1u);
    EXPECT_TRUE(calls().empty());

    Panel drop_down;
    drop_down.click("Current Layer");
    drop_down.toolkit.frame();
    ASSERT_EQ(open_popups(), 1u);
    right_click(drop_down, "Walls");
    EXPECT_EQ(open_popups(), 1u);
    EXPECT_TRUE(calls().empty());
}

// --- Reuse ---

TEST(LayerPanel, TheEntriesAreWorkedOutOncePerDocumentState) {
    Panel p;
    p.app.ui_state.showLayerList = true;
    p.toolkit.frames(5);
    ASSERT_NE(held_layer_panel(), nullptr);
    // Five frames, one build: drawing the panel again does not work the entries out again.
    EXPECT_EQ(held_layer_panel()->builds, 1u);

    // A command that changes the drawing: a new revision, worked out again.
    p.click("On/Off", 2);
    p.toolkit.frames(3);
    EXPECT_EQ(held_layer_panel()->builds, 2u);
    EXPECT_FALSE(held_layer_panel()->model.layers[2].on);

    // A refused command makes no revision and nothing is worked out.
    p.click("Freeze/Thaw", 0);
    p.toolkit.frames(3);
    EXPECT_EQ(held_layer_panel()->builds, 2u);

    // Another document.
    p.app.session.new_drawing(false);
    p.toolkit.frames(2);
    EXPECT_EQ(held_layer_panel()->builds, 3u);
    // The entries are held for one document at a time, and its id tells which; here it is the
    // second one opened.
    EXPECT_EQ(held_layer_panel()->doc, p.app.session.docs[1].id);
    EXPECT_EQ(held_layer_panel()->model.layers.size(), p.doc().drawing->layers.size());
}

} // namespace
} // namespace zendral_ui::palettes
