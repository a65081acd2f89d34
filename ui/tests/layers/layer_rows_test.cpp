// The rows of the Layer Properties Manager in headless frames: each cell's
// click, double-click, drag or typed entry becomes its exact command, the
// editors of the name and the description, the viewport columns of an
// entered viewport, and edits through the engine, one undo step each, with
// refusals that leave the drawing as it was.
#include "zendral_ui/layers/layers.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../layers_rig.hpp"
#include "zendral_model/entity/viewport.hpp"

namespace zendral_ui::layers {
namespace {

using test::Call;
using test::calls;
using test::json;
using zendral_model::Color;

// Both are positions in ImGui's KeysDown array. The constructor maps them to ImGui's keys, and
// key() presses them by the same number.
constexpr int kEnter = 13;
constexpr int kEscape = 27;

// A manager on layers 0 (current), Walls (off, locked, not plotting) and
// Doors; both of colour 7.
struct Rows {
    test::Toolkit tk;
    CadApp app = test::manager_app();

    // With recording on, a test reads what was sent from calls(). Without it the test looks at
    // what the engine leaves behind: the drawing, the undo steps and the history.
    explicit Rows(bool record = true) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Enter] = kEnter;
        io.KeyMap[ImGuiKey_Escape] = kEscape;
        // Off the window, so no cell is hovered before a test points at one.
        io.MousePos = ImVec2(-100, -100);
        zendral_model::Drawing& d = test::drawing(app);
        zendral_model::Layer walls = zendral_model::Layer::make("Walls");
        // Walls is off, locked and not plotting while Doors is the opposite, so a toggle can be
        // tried in both directions.
        walls.on = false;
        walls.locked = true;
        walls.plot = false;
        walls.color = Color::Index{7};
        d.layers.push_back(walls);
        zendral_model::Layer doors = zendral_model::Layer::make("Doors");
        doors.color = Color::Index{7};
        d.layers.push_back(doors);
        if (record) test::record_commands(app);
        // The window must have been drawn once before it is placed and sized: ImGui ignores a
        // position or size set by name for a window it does not know yet.
        tk.frame(app);
        // Wide enough for every column, the viewport ones included.
        ImGui::SetWindowPos("###lpm_window", ImVec2(0, 0));
        ImGui::SetWindowSize("###lpm_window", ImVec2(1400, 600));
        // Lets the new size settle, since a column outside the view would give no control to
        // click.
        tk.frames(app, 2);
    }

    // Enters a paper-space viewport of handle 1A2 in which Walls is frozen
    // (its name held in other letter case) and shown green.
    void enter_viewport() {
        // Edits the drawing directly, with no command, so none of this setup appears in calls().
        zendral_model::Drawing& d = test::drawing(app);
        zendral_model::Viewport vp;
        vp.center = {5, 5, 0};
        vp.width = 10;
        vp.height = 10;
        vp.viewHeight = 10;
        // "walls" and "WALLS" both mean the layer Walls. The tests rely on this to show that names
        // are matched with case ignored.
        vp.frozenLayers = {"walls"};
        vp.layerColors = {{"WALLS", Color::Index{3}}};
        // Fixes the handle the new viewport will get, so that the tests can expect "1A2" in the
        // commands.
        d.next_handle = 0x1A2;
        const auto h = d.add(zendral_model::Space::paper("Layout1"), zendral_model::Common{},
                             zendral_model::EntityKind{zendral_model::Boxed<zendral_model::Viewport>{vp}});
        ASSERT_TRUE(h);
        // The layout and the active viewport are set together; the viewport columns belong to a
        // viewport entered on the layout shown.
        test::doc(app).layout = "Layout1";
        test::doc(app).active_viewport = *h;
        tk.frames(app, 2);
    }

    // The controls of that label in the layer's row, left to right.
    std::vector<control::Widget> in_row(const std::string& layer, std::string_view label) {
        std::vector<control::Widget> out;
        const auto anchor = tk.widget("Status of " + layer);
        // A layer whose row is not drawn gives an empty list, which cell() turns into no control.
        if (!anchor) return out;
        const float top = anchor->rect[1];
        const float bottom = top + anchor->rect[3];
        for (const control::Widget& w : control::widgets()) {
            const float cy = w.rect[1] + w.rect[3] / 2;
            if (w.label == label && cy >= top && cy <= bottom) out.push_back(w);
        }
        return out;
    }
    // `nth` counts from 0 among the controls of that label in the row. It is needed where a label
    // comes twice, such as "White" for the layer's colour and for its colour in the viewport.
    std::optional<control::Widget> cell(const std::string& layer, std::string_view label,
                                        std::size_t nth = 0) {
        const auto found = in_row(layer, label);
        if (found.size() <= nth) return std::nullopt;
        return found[nth];
    }

    // An entry of the open shortcut menu.
    std::optional<control::Widget> menu_item(std::string_view label) {
        // The role is checked as well, so a button or cell with the same words is not taken for
        // the menu entry.
        for (const control::Widget& w : control::widgets())
            if (w.label == label && w.role == std::string_view("menuitem")) return w;
        return std::nullopt;
    }

    // Only moves the pointer; ImGui notices it in the next frame.
    void point(const control::Widget& w) {
        ImGui::GetIO().MousePos = ImVec2(w.rect[0] + w.rect[2] / 2, w.rect[1] + w.rect[3] / 2);
    }
    // One frame for each change of the button, as ImGui would miss a press and release made within
    // the same frame.
    void press(int button, bool down) {
        ImGui::GetIO().MouseDown[button] = down;
        tk.frame(app);
    }
    // The pointer onto the control, then `clicks` presses and releases of
    // the button, then a frame for the result to show.
    void click(std::optional<control::Widget> w, int clicks = 1, int button = 0) {
        ASSERT_TRUE(w);
        point(*w);
        tk.frame(app);
        for (int i = 0; i < clicks; ++i) {
            press(button, true);
            press(button, false);
        }
        tk.frame(app);
    }
    void click_cell(const std::string& layer, std::string_view label, int clicks = 1,
                    std::size_t nth = 0) {
        // Looked up in the last frame drawn. After a change made directly to the drawing, run a
        // frame first, or the row may be missing.
        const auto w = cell(layer, label, nth);
        ASSERT_TRUE(w) << label << " in the row of " << layer;
        click(w, clicks);
    }
    // The key must be seen down in one frame and up in a later one, else a second press of it
    // would not count as new.
    void key(int k) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[k] = true;
        tk.frame(app);
        io.KeysDown[k] = false;
        tk.frames(app, 2);
    }
    // The characters go to whichever field has the focus, so the editor must be open and focused
    // before this is called.
    void type(const char* text) {
        ImGui::GetIO().AddInputCharactersUTF8(text);
        tk.frames(app, 2);
    }
    // The layer must exist, since the result is dereferenced. It is read from the document's
    // present drawing, so ask again after an edit.
    const zendral_model::Layer& layer(const char* name) {
        const zendral_model::Layer* l = test::doc(app).drawing->layer(name);
        EXPECT_NE(l, nullptr) << name;
        return *l;
    }
};

TEST(LayerRow, EveryFlagAndTheStatusCellQueueTheirCommand) {
    struct Case {
        const char* layer;
        const char* label;
        int clicks;
        std::vector<Call> sent;
    };
    // Builds the expected record of a single layer.set that carries the name and one changed flag.
    const auto set = [](const char* layer, const char* key, bool value) {
        return std::vector<Call>{{"layer.set", {{"name", layer}, {key, value}}}};
    };
    // The values follow from how Rows sets the layers up: Walls is off, so its click sends on
    // true. The plot cell's label changes with its state, so Walls and Doors are found under
    // different words. The status cell acts on a double-click and sends nothing on a single one.
    const Case cases[] = {
        {"Walls", "On/Off", 1, set("Walls", "on", true)},
        {"Doors", "On/Off", 1, set("Doors", "on", false)},
        {"Walls", "Freeze/Thaw in all viewports", 1, set("Walls", "frozen", true)},
        {"Walls", "Lock/Unlock", 1, set("Walls", "locked", false)},
        {"Doors", "Lock/Unlock", 1, set("Doors", "locked", true)},
        {"Walls", "Do not plot (click: plot)", 1, set("Walls", "plot", true)},
        {"Doors", "Plot (click: do not plot)", 1, set("Doors", "plot", false)},
        {"Walls", "Freeze in new viewports", 1, set("Walls", "newVpFreeze", true)},
        // The current layer's own freeze is queued; the command refuses it.
        {"0", "Freeze/Thaw in all viewports", 1, set("0", "frozen", true)},
        {"Walls", "Status of Walls", 2, {{"layer.current", {{"name", "Walls"}}}}},
        {"0", "Status of 0", 2, {{"layer.current", {{"name", "0"}}}}},
        {"Walls", "Status of Walls", 1, {}},
    };
    for (const Case& c : cases) {
        // A new manager for each case, so that no click builds on the result of another.
        Rows r;
        r.click_cell(c.layer, c.label, c.clicks);
        EXPECT_EQ(calls(), c.sent) << c.label << " of " << c.layer << ", " << c.clicks << " click(s)";
    }
}

TEST(LayerRow, StatusMarksTheCurrentLayer) {
    Rows r;
    // The fallback is the wrong answer in both lines, so a status cell that reports no selected
    // state at all fails the test too.
    EXPECT_TRUE(r.tk.widget("Status of 0")->selected.value_or(false));
    EXPECT_FALSE(r.tk.widget("Status of Walls")->selected.value_or(true));
    // Twelve cells without an entered viewport: no viewport columns.
    EXPECT_FALSE(r.cell("Walls", "Freeze/Thaw in the current viewport"));
    EXPECT_TRUE(r.cell("Walls", "Freeze in new viewports"));
}

// Some colours are sent by a word and others by number: index 1 goes out as "Red", index 30 as
// "Color 30". Walls already has colour 7, and choosing 7 again is still sent.
TEST(LayerRow, AChosenColourIsSentByItsName) {
    struct Case {
        const char* swatch;
        const char* name;
    };
    const Case cases[] = {{"Index color: 1", "Red"}, {"Index color: 30", "Color 30"}, {"Index color: 7", "White"}};
    for (const Case& c : cases) {
        Rows r;
        // The colour cell is labelled with its present colour, so a layer of colour 7 is clicked
        // under "White".
        r.click_cell("Walls", "White");
        ASSERT_TRUE(r.tk.widget(c.swatch)) << "the picker is open";
        r.click(r.tk.widget(c.swatch));
        EXPECT_EQ(calls(), (std::vector<Call>{{"layer.set", {{"name", "Walls"}, {"color", c.name}}}}))
            << c.swatch;
        EXPECT_FALSE(r.tk.widget(c.swatch)) << "a choice closes the picker";
    }
}

TEST(LayerRow, NameCellSelectsAndItsMenuActs) {
    Rows r;
    // A single click on the name selects the row in the manager and sends no command; it does not
    // make the layer current.
    r.click_cell("Walls", "Walls");
    EXPECT_EQ(state().selected, std::optional<std::string>("Walls"));
    EXPECT_TRUE(r.tk.widget("Walls")->selected.value_or(false));
    EXPECT_TRUE(calls().empty());

    struct Case {
        const char* entry;
        std::vector<Call> sent;
    };
    // "Rename Layer" has to stay last, because the check after the loop reads the editor state
    // that the last case leaves.
    const Case cases[] = {
        {"Set Current", {{"layer.current", {{"name", "Doors"}}}}},
        {"Delete Layer", {{"layer.delete", {{"name", "Doors"}}}}},
        {"Rename Layer", {}},
    };
    for (const Case& c : cases) {
        Rows m;
        // Button 1 is the secondary one, which opens the menu on the name cell.
        m.click(m.cell("Doors", "Doors"), 1, 1);
        ASSERT_TRUE(m.menu_item(c.entry)) << "the menu is open";
        m.click(m.menu_item(c.entry));
        EXPECT_EQ(calls(), c.sent) << c.entry;
        EXPECT_FALSE(m.menu_item("Set Current")) << "a choice closes the menu";
    }
    // "Rename Layer" opens the editor on the layer.
    EXPECT_EQ(state().renaming, std::make_optional(std::make_pair(std::string("Doors"), std::string("Doors"))));
}

// The typed text is trimmed before it is compared with the old name: "  Outer  " is sent as
// "Outer", while " Walls " and a name of blanks send nothing. The comparison minds letter case, so
// "walls" counts as a change.
TEST(LayerRow, RenamingSendsTheTrimmedNameOnlyWhenItChanged) {
    struct Case {
        const char* typed;
        int end_key;
        std::vector<Call> sent;
        const char* selected;
    };
    const Case cases[] = {
        {"Outer", kEnter, {{"layer.set", {{"name", "Walls"}, {"newName", "Outer"}}}}, "Outer"},
        {"  Outer  ", kEnter, {{"layer.set", {{"name", "Walls"}, {"newName", "Outer"}}}}, "Outer"},
        // A change of letter case alone is sent.
        {"walls", kEnter, {{"layer.set", {{"name", "Walls"}, {"newName", "walls"}}}}, "walls"},
        {" Walls ", kEnter, {}, "Walls"},
        {"   ", kEnter, {}, "Walls"},
        {"Outer", kEscape, {}, "Walls"},
    };
    for (const Case& c : cases) {
        Rows r;
        // The double-click opens the editor, whose state pairs the layer being renamed with the
        // text typed so far, at first the old name.
        r.click_cell("Walls", "Walls", 2);
        ASSERT_EQ(state().renaming,
                  std::make_optional(std::make_pair(std::string("Walls"), std::string("Walls"))));
        // The editor takes the focus with the name selected; typing replaces it.
        r.tk.frames(r.app, 2);
        ASSERT_TRUE(r.tk.widget("Walls"));
        // The editor stands in the cell under the same label; only the role tells that it is now a
        // field.
        EXPECT_EQ(r.tk.widget("Walls")->role, std::string("field"));
        r.type(c.typed);
        // While the editor is open the text is held as typed, blanks included; trimming waits for
        // Enter.
        EXPECT_EQ(state().renaming->second, c.typed);
        r.key(c.end_key);
        EXPECT_EQ(calls(), c.sent) << "'" << c.typed << "'";
        EXPECT_FALSE(state().renaming) << "the editor closes in every case";
        // The selection moves to the new name together with the command, so the row stays selected
        // once the layer bears it. Without a rename it stays on Walls.
        EXPECT_EQ(state().selected, std::optional<std::string>(c.selected)) << "'" << c.typed << "'";
    }
}

TEST(LayerRow, LayerZeroAndDefpointsOpenNoEditorOnADoubleClick) {
    for (const char* name : {"0", "DEFPOINTS"}) {
        Rows r;
        // Layer 0 is there from the start; the other name must be added and drawn before its row
        // can be clicked.
        if (std::string(name) != "0") {
            test::add_layers(r.app, {name});
            r.tk.frames(r.app, 2);
        }
        r.click_cell(name, name, 2);
        EXPECT_FALSE(state().renaming) << name;
        EXPECT_EQ(state().selected, std::optional<std::string>(name)) << "the first click selects";
    }
}

// Unlike the double-click, the menu does open the editor on layer 0, so the refusal has to come
// from the engine.
TEST(LayerRow, RenamingLayerZeroFromTheMenuIsRefusedAndChangesNothing) {
    Rows r(false);
    r.click(r.cell("0", "0"), 1, 1);
    r.click(r.menu_item("Rename Layer"));
    r.tk.frames(r.app, 2);
    // Noted with the editor already open, so the comparison covers just the typing and the refused
    // command.
    const auto before = test::doc(r.app).drawing;
    const std::size_t steps = test::doc(r.app).undo.size();
    r.type("Zero");
    r.key(kEnter);
    EXPECT_EQ(test::doc(r.app).drawing, before);
    EXPECT_EQ(test::doc(r.app).undo.size(), steps);
    // Stops the test on an empty history, as back() needs at least one line.
    ASSERT_FALSE(r.app.session.history.empty());
    EXPECT_NE(r.app.session.history.back().find("cannot rename layer 0 or Defpoints"), std::string::npos)
        << r.app.session.history.back();
    // The selection keeps the name that was asked for; the row shows the
    // layer as the drawing holds it.
    EXPECT_EQ(state().selected, std::optional<std::string>("Zero"));
    EXPECT_TRUE(r.cell("0", "0"));
}

TEST(LayerRow, ARenameRunsThroughTheEngineAndTheRowStaysSelected) {
    Rows r(false);
    const std::size_t steps = test::doc(r.app).undo.size();
    r.click_cell("Walls", "Walls", 2);
    r.tk.frames(r.app, 2);
    r.type("Outer");
    r.key(kEnter);
    // The old name must be gone, and the layer found under the new one must still be off as Walls
    // was: it is the same record renamed and not a new layer.
    EXPECT_EQ(test::doc(r.app).drawing->layer("Walls"), nullptr);
    EXPECT_FALSE(r.layer("Outer").on) << "the record is kept under its new name";
    EXPECT_EQ(test::doc(r.app).undo.size(), steps + 1);
    EXPECT_TRUE(r.cell("Outer", "Outer"));
    // The row is drawn selected because the selection took over the name "Outer" when the rename
    // was sent.
    EXPECT_TRUE(r.cell("Outer", "Outer")->selected.value_or(false));
}

// The six edits are on, lock, freeze, freeze in new viewports, colour and current layer, which
// makes steps + 6. Opening the colour picker is not a step of its own.
TEST(LayerRow, EditsRunThroughTheEngineOneUndoStepEach) {
    Rows r(false);
    const std::size_t steps = test::doc(r.app).undo.size();
    r.click_cell("Walls", "On/Off");
    EXPECT_TRUE(r.layer("Walls").on);
    r.click_cell("Walls", "Lock/Unlock");
    EXPECT_FALSE(r.layer("Walls").locked);
    // Doors is frozen here on purpose, so that making it current at the end has something to thaw.
    r.click_cell("Doors", "Freeze/Thaw in all viewports");
    EXPECT_TRUE(r.layer("Doors").frozen);
    r.click_cell("Doors", "Freeze in new viewports");
    EXPECT_TRUE(r.layer("Doors").vpFreezeNew);
    r.click_cell("Walls", "White");
    r.click(r.tk.widget("Index color: 1"));
    EXPECT_EQ(r.layer("Walls").color, Color(Color::Index{1}));
    r.click_cell("Doors", "Status of Doors", 2);
    EXPECT_EQ(current_layer_name(*test::doc(r.app).drawing), "Doors");
    // The thaw belongs to the step that makes Doors current and adds none to the count.
    EXPECT_FALSE(r.layer("Doors").frozen) << "made current, it is thawed";
    EXPECT_EQ(test::doc(r.app).undo.size(), steps + 6);
    EXPECT_TRUE(r.tk.widget("Status of Doors")->selected.value_or(false));
}

TEST(LayerRow, FreezingTheCurrentLayerIsRefusedAndChangesNothing) {
    Rows r(false);
    const auto before = test::doc(r.app).drawing;
    const std::size_t steps = test::doc(r.app).undo.size();
    r.click_cell("0", "Freeze/Thaw in all viewports");
    // The drawing is compared as well as the undo count, so a change made without an undo step
    // would also be noticed.
    EXPECT_EQ(test::doc(r.app).drawing, before);
    EXPECT_EQ(test::doc(r.app).undo.size(), steps);
    EXPECT_FALSE(r.layer("0").frozen);
    ASSERT_FALSE(r.app.session.history.empty());
    EXPECT_NE(r.app.session.history.back().find("cannot freeze the current layer"), std::string::npos)
        << r.app.session.history.back();
}

TEST(LayerRow, TransparencyIsSentOnceWhenTheDragEnds) {
    struct Case {
        const char* name;
        std::vector<float> moves; // pointer steps in points while the button is held
        std::vector<Call> sent;
    };
    // Moves of 80 points in total give 40, so two points make one percent. The 200 points of the
    // last case would give 100 and are held at 90. Going 60 points out and back ends on the
    // starting value, so nothing is sent.
    const Case cases[] = {
        {"0 to 40", {20, 20, 20, 20}, {{"layer.set", {{"name", "Walls"}, {"transparency", 40}}}}},
        {"there and back", {30, 30, -30, -30}, {}},
        {"past the top", {100, 100}, {{"layer.set", {{"name", "Walls"}, {"transparency", 90}}}}},
    };
    for (const Case& c : cases) {
        Rows r;
        const auto field = r.cell("Walls", "Transparency of Walls");
        ASSERT_TRUE(field);
        r.point(*field);
        r.tk.frame(r.app);
        // The button stays down through the moves, and the value may change in each frame. Sending
        // it then would make an undo step for each of them, so the command waits for the release.
        r.press(0, true);
        for (float dx : c.moves) {
            ImGui::GetIO().MousePos.x += dx;
            r.tk.frame(r.app);
        }
        EXPECT_TRUE(calls().empty()) << c.name << ": nothing while dragging";
        r.press(0, false);
        r.tk.frames(r.app, 2);
        EXPECT_EQ(calls(), c.sent) << c.name;
    }
}

// The limit holds for typed values too: 150 is sent as 90. Typing 0 leaves the value Walls already
// has, so no command goes out.
TEST(LayerRow, TypedTransparencyIsHeldWithinNinety) {
    struct Case {
        const char* typed;
        std::vector<Call> sent;
    };
    const Case cases[] = {
        {"150", {{"layer.set", {{"name", "Walls"}, {"transparency", 90}}}}},
        {"35", {{"layer.set", {{"name", "Walls"}, {"transparency", 35}}}}},
        {"0", {}},
    };
    for (const Case& c : cases) {
        Rows r;
        // A double-click on a drag field opens it for typing, its text selected.
        r.click_cell("Walls", "Transparency of Walls", 2);
        r.type(c.typed);
        // Typing alone sends nothing; the value goes out when Enter ends the entry.
        EXPECT_TRUE(calls().empty()) << c.typed;
        r.key(kEnter);
        EXPECT_EQ(calls(), c.sent) << c.typed;
    }
}

TEST(LayerRow, DescriptionEditor) {
    struct Case {
        const char* before;
        const char* typed;
        int end_key;
        std::vector<Call> sent;
    };
    // A description is sent as typed, so the blank after "Outer walls " is kept, unlike in a
    // layer's name. An unchanged text sends nothing, and Escape drops what was typed.
    const Case cases[] = {
        {"", "Outer walls ", kEnter, {{"layer.set", {{"name", "Walls"}, {"description", "Outer walls "}}}}},
        {"", "", kEnter, {}},
        {"", "Outer", kEscape, {}},
        // The editor opens with the text selected: typing replaces it.
        {"North", "South", kEnter, {{"layer.set", {{"name", "Walls"}, {"description", "South"}}}}},
        {"North", "", kEnter, {}},
    };
    for (const Case& c : cases) {
        Rows r;
        zendral_model::Drawing& d = test::drawing(r.app);
        // Set directly in the drawing, so the text before the edit adds no call to the record. The
        // frames that follow draw it in the cell.
        d.layers[*d.layers.index_of("Walls")].description = c.before;
        r.tk.frames(r.app, 2);
        r.click_cell("Walls", "Description of Walls", 2);
        ASSERT_EQ(state().editing_description,
                  std::make_optional(std::make_pair(std::string("Walls"), std::string(c.before))));
        r.tk.frames(r.app, 2);
        EXPECT_EQ(r.tk.widget("Description of Walls")->role, std::string("field"));
        // An empty string means that no key is typed at all: "North" then stays in the editor and
        // Enter finds nothing changed.
        if (*c.typed != '\0') r.type(c.typed);
        r.key(c.end_key);
        EXPECT_EQ(calls(), c.sent) << "'" << c.typed << "'";
        EXPECT_FALSE(state().editing_description);
    }
}

TEST(LayerRow, ViewportCellsActOnTheEnteredViewport) {
    struct Case {
        const char* layer;
        const char* label;
        // Which control of that label in the row, from 0. In the row of Doors the first "White" is
        // the layer's own colour and the second its colour in the viewport.
        std::size_t nth;
        const char* then; // a swatch of the picker to click next, if any
        json sent;
    };
    // The handle is sent as hexadecimal text. Freeze and thaw carry a list of layer names, colours
    // an object from layer to colour name, where null takes the override away. Names go out as the
    // layer spells them, not as the viewport holds them.
    const Case cases[] = {
        // Walls is frozen here (held as "walls"): thawed by its own name.
        {"Walls", "Freeze/Thaw in the current viewport", 0, nullptr,
         {{"handle", "1A2"}, {"thaw", {"Walls"}}}},
        {"Doors", "Freeze/Thaw in the current viewport", 0, nullptr,
         {{"handle", "1A2"}, {"freeze", {"Doors"}}}},
        // Walls shows its override; Doors its own colour in the second button.
        {"Walls", "Green", 0, "Index color: 1", {{"handle", "1A2"}, {"colors", {{"Walls", "Red"}}}}},
        {"Doors", "White", 1, "Index color: 250", {{"handle", "1A2"}, {"colors", {{"Doors", "Color 250"}}}}},
        {"Walls", "\u00D7", 0, nullptr, {{"handle", "1A2"}, {"colors", {{"Walls", nullptr}}}}},
    };
    for (const Case& c : cases) {
        Rows r;
        r.enter_viewport();
        r.click_cell(c.layer, c.label, 1, c.nth);
        // Cases that change a colour need a second click, on a swatch of the picker that the first
        // one opened.
        if (c.then != nullptr) r.click(r.tk.widget(c.then));
        EXPECT_EQ(calls(), (std::vector<Call>{{"vplayer", c.sent}})) << c.label << " of " << c.layer;
    }
}

TEST(LayerRow, ViewportOverrideRemovalShowsOnlyWhereThereIsOne) {
    Rows r;
    r.enter_viewport();
    EXPECT_TRUE(r.cell("Walls", "\u00D7"));
    // Doors has no override, so there is nothing to remove; its viewport cell repeats the layer's
    // own colour, which is why "White" is found twice.
    EXPECT_FALSE(r.cell("Doors", "\u00D7"));
    EXPECT_EQ(r.in_row("Doors", "White").size(), 2u) << "the layer's colour, twice";
}

TEST(LayerRow, ViewportEditsRunThroughTheEngine) {
    Rows r(false);
    r.enter_viewport();
    const zendral_model::Handle vp{0x1A2};
    // Looks the viewport up again on each call, because after an edit the document may hold
    // another drawing and an older reference would show the state before it.
    const auto viewport = [&]() -> const zendral_model::Viewport& {
        const zendral_model::EntityPtr* e = test::doc(r.app).drawing->entity(vp);
        EXPECT_NE(e, nullptr);
        const zendral_model::Viewport* v = (*e)->kind.get<zendral_model::Viewport>();
        EXPECT_NE(v, nullptr);
        return *v;
    };
    // Counted after the viewport is entered, so that setup is not among the three steps.
    const std::size_t steps = test::doc(r.app).undo.size();
    r.click_cell("Doors", "Freeze/Thaw in the current viewport");
    // Doors is added behind the entry already there, which keeps its own spelling.
    EXPECT_EQ(viewport().frozenLayers, (std::vector<std::string>{"walls", "Doors"}));
    r.click_cell("Walls", "Freeze/Thaw in the current viewport");
    // Thawing Walls takes out the entry held as "walls", so the match ignores letter case here as
    // well.
    EXPECT_EQ(viewport().frozenLayers, (std::vector<std::string>{"Doors"}));
    r.click_cell("Walls", "\u00D7");
    // The one override was held as "WALLS"; removing it for Walls leaves no colours behind.
    EXPECT_TRUE(viewport().layerColors.empty());
    EXPECT_FALSE(r.cell("Walls", "\u00D7")) << "the next frame shows no override";
    EXPECT_EQ(test::doc(r.app).undo.size(), steps + 3);
}

} // namespace
} // namespace zendral_ui::layers
