// The Quick Select dialog: the labels and lists it builds, the `qselect`
// arguments its choices make, and the dialog drawn by the dialog host in a
// toolkit context without a window: when it asks the engine, what it sends
// on OK, what the command history says and what is selected afterwards.
#include "palettes/quick_select.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../headless_context.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/dialogs/dialog_host.hpp"

namespace zendral_ui::quick {
namespace {

using nlohmann::json;
using zendral_engine::EngineResult;
using zendral_engine::JsonValue;
using zendral_engine::Session;
using zendral_model::Handle;

// --- Labels, values and the request ---

TEST(QuickSelectLabels, PrettySpacesTheWordsOfAKey) {
    // Pairs of key and expected label. A space goes before a capital that is not the first letter,
    // a digit starts no new word ("x1Y2" gives "X1 Y2"), and a key without capitals stays one
    // word. The UTF-8 cases show that whole characters are raised and not single bytes.
    const std::pair<const char*, const char*> cases[] = {
        {"startAngle", "Start Angle"},
        {"textOverride", "Text Override"},
        {"layer", "Layer"},
        {"ltscale", "Ltscale"},
        {"widthFactor", "Width Factor"},
        {"ABC", "A B C"},
        {"centerX", "Center X"},
        {"x1Y2", "X1 Y2"},
        {"\xC3\x9Fo", "SSo"},                                  // ß raises to SS
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9"},            // été: Été
        {"gro\xC3\x9Fz\xC3\x84ra", "Gro\xC3\x9Fz \xC3\x84ra"}, // a space before Ä
        {"", ""},
    };
    for (const auto& [key, label] : cases) EXPECT_EQ(pretty(key), label) << key;
}

// The trimmed text has to read as a number from end to end, so "2.5 mm" and "0x10" stay text.
// Words for infinity or NaN, and numbers too large for a double such as "1e999", become null,
// since JSON has no way to write them.
TEST(QuickSelectRequest, TheValueIsANumberNullOrTheTrimmedText) {
    const std::pair<const char*, json> cases[] = {
        {"2.5", 2.5},       {"  2.5 ", 2.5},  {"2.5 mm", "2.5 mm"},   {"1e3", 1000.0},
        {"-4", -4.0},       {"inf", nullptr}, {"-Infinity", nullptr}, {"NaN", nullptr},
        {"1e999", nullptr}, {"0x10", "0x10"}, {" Red ", "Red"},       {"", ""},
    };
    for (const auto& [text, value] : cases) {
        const json got = value_json(text);
        EXPECT_EQ(got, value) << '"' << text << '"';
        // JSON equality in this library compares an integer and a float by value, so 1000 would
        // equal 1000.0. The type check makes sure the number is kept as a float.
        EXPECT_EQ(got.type(), value.type()) << '"' << text << '"';
    }
}

TEST(QuickSelectRequest, TheChoicesMakeTheseArguments) {
    struct Case {
        const char* what;
        QsState state;
        json args;
    };
    // Starts from a default state and applies one change, so a case names just the fields in which
    // it differs from the defaults.
    const auto with = [](auto change) {
        QsState s;
        change(s);
        return s;
    };
    // A default state already holds the property "color" and the operator "=". They stay out of
    // the arguments while the value is blank, and show up as soon as a value is given, as in the
    // case that is not finite.
    const Case cases[] = {
        {"the defaults", QsState{}, {{"applyTo", "drawing"}, {"mode", "new"}}},
        {"a blank value tests nothing",
         with([](QsState& s) { s.value_text = "   "; }),
         {{"applyTo", "drawing"}, {"mode", "new"}}},
        {"a wildcard with a blank value still tests",
         with([](QsState& s) { s.operator_sign = "*"; }),
         {{"applyTo", "drawing"},
          {"mode", "new"},
          {"property", "color"},
          {"operator", "*"},
          {"value", ""}}},
        {"a type and a numeric test",
         with([](QsState& s) {
             // The request takes the value through the same conversion as above: " 2.5 " arrives
             // as the number 2.5, while "Walls" in the next case stays a string.
             s.object_type = "Circle";
             s.property_key = "radius";
             s.operator_sign = ">";
             s.value_text = " 2.5 ";
         }),
         {{"applyTo", "drawing"},
          {"mode", "new"},
          {"type", "Circle"},
          {"property", "radius"},
          {"operator", ">"},
          {"value", 2.5}}},
        {"a text value",
         with([](QsState& s) {
             s.property_key = "layer";
             s.operator_sign = "!=";
             s.value_text = "Walls";
         }),
         {{"applyTo", "drawing"},
          {"mode", "new"},
          {"property", "layer"},
          {"operator", "!="},
          {"value", "Walls"}}},
        {"a value that is not finite",
         with([](QsState& s) { s.value_text = "inf"; }),
         {{"applyTo", "drawing"},
          {"mode", "new"},
          {"property", "color"},
          {"operator", "="},
          {"value", nullptr}}},
        {"no property chosen",
         with([](QsState& s) {
             // Without a property key there is nothing to test, so the operator and the value are
             // dropped too, although the value text is filled in.
             s.property_key.clear();
             s.value_text = "Red";
         }),
         {{"applyTo", "drawing"}, {"mode", "new"}}},
        {"the current selection",
         with([](QsState& s) { s.apply_to_selection = true; }),
         {{"applyTo", "selection"}, {"mode", "new"}}},
        {"append",
         with([](QsState& s) { s.append_to_current = true; }),
         {{"applyTo", "drawing"}, {"mode", "append"}}},
        {"exclude wins over append",
         with([](QsState& s) {
             // The two flags can be on together, but the request has a single mode. "append" is
             // sent only while exclude is off.
             s.exclude_from_new = true;
             s.append_to_current = true;
         }),
         {{"applyTo", "drawing"}, {"mode", "exclude"}}},
        {"a type named like the kinds, not Multiple",
         with([](QsState& s) { s.object_type = "multiple"; }),
         {{"applyTo", "drawing"}, {"mode", "new"}, {"type", "multiple"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(request(c.state), c.args) << c.what;
}

// An entry needs a string under "type" to be listed, so the one without a type, the one with type
// 7 and the bare "Text" go. A bad count does not remove an entry: -1, 1.5 and a missing count are
// listed as 0.
TEST(QuickSelectLists, TypesAndPropertiesSkipWhatIsMalformed) {
    const json info = {
        {"types",
         {{{"type", "Circle"}, {"count", 2}},
          {{"type", "Line"}, {"count", -1}},
          {{"type", "Arc"}, {"count", 1.5}},
          {{"count", 4}},
          {{"type", 7}, {"count", 4}},
          "Text",
          {{"type", "Hatch"}}}},
        {"properties", {"color", 5, "radius", nullptr, "layer"}},
    };
    const std::vector<std::pair<std::string, std::uint64_t>> types = {
        {"Circle", 2}, {"Line", 0}, {"Arc", 0}, {"Hatch", 0}};
    EXPECT_EQ(type_list(info), types);
    EXPECT_EQ(property_list(info), (std::vector<std::string>{"color", "radius", "layer"}));
    // Replies of the wrong shape: null, a plain string, and an object whose members are not
    // arrays. They have to give empty lists and not throw, because the dialog also builds its
    // lists when the info command was refused and the reply is null.
    for (const json& bad :
         {json(nullptr), json("types"), json{{"types", 3}, {"properties", "x"}}}) {
        EXPECT_TRUE(type_list(bad).empty()) << bad.dump();
        EXPECT_TRUE(property_list(bad).empty()) << bad.dump();
    }
}

// The suggestions come from three sources: a fixed list for "color", the drawing's tables for
// "layer" and "linetype", and the type list passed in for "type". Other keys give none.
TEST(QuickSelectLists, SuggestionsFollowTheProperty) {
    zendral_model::Drawing drawing = zendral_model::Drawing::bare();
    zendral_model::Layer walls;
    walls.name = "Walls";
    drawing.layers.push_back(walls);
    const std::vector<std::pair<std::string, std::uint64_t>> types = {{"Circle", 2}, {"Line", 1}};
    std::vector<std::string> layers;
    for (const auto& l : drawing.layers) layers.push_back(l.name);
    // Pins the layer names down literally. Without it the comparison further down would hold even
    // if the table were empty on both sides.
    ASSERT_EQ(layers, (std::vector<std::string>{"0", "Defpoints", "Walls"}));
    std::vector<std::string> linetypes;
    for (const auto& l : drawing.linetypes) linetypes.push_back(l.name);

    EXPECT_EQ(suggestions("color", nullptr, types),
              (std::vector<std::string>{"ByLayer", "ByBlock", "Red", "Yellow", "Green", "Cyan",
                                        "Blue", "Magenta", "White"}));
    EXPECT_EQ(suggestions("layer", &drawing, types), layers);
    EXPECT_EQ(suggestions("linetype", &drawing, types), linetypes);
    // The counts are left out here: the suggestion is the bare type name, which is what a test on
    // the type has to compare with.
    EXPECT_EQ(suggestions("type", nullptr, types), (std::vector<std::string>{"Circle", "Line"}));
    // A null drawing is allowed and means no drawing is open. The layer list is then empty.
    EXPECT_TRUE(suggestions("layer", nullptr, types).empty());
    EXPECT_TRUE(suggestions("radius", &drawing, types).empty());
    EXPECT_TRUE(suggestions("Color", &drawing, types).empty()) << "keys are exact";
}

// --- The dialog ---

struct Call {
    std::string command;
    json args;
};

// One log shared by the tests of this file, because the recording functions below are free
// functions with no object to write to. It outlives a test, so it has to be cleared before a new
// count starts.
std::vector<Call>& calls() {
    static std::vector<Call> made;
    return made;
}

// The call is noted before the engine runs it, so a call the engine refuses is counted as well.
EngineResult<JsonValue> recorded_info(Session& s, const json& args) {
    calls().push_back({"qselect.info", args});
    return zendral_engine::cmd::qselect::run_info(s, args);
}

EngineResult<JsonValue> recorded_qselect(Session& s, const json& args) {
    calls().push_back({"qselect", args});
    return zendral_engine::cmd::qselect::run_qselect(s, args);
}

// The engine's own two commands, with each call noted.
void record_calls(CadApp& app) {
    calls().clear();
    // The table's entry is copied and only the copy gets the recording function. The command table
    // itself stays as it is for other tests, and the rest of the entry still describes the real
    // command.
    zendral_engine::CommandSpec info = *zendral_engine::find_command("qselect.info");
    info.run = &recorded_info;
    zendral_engine::CommandSpec run = *zendral_engine::find_command("qselect");
    run.run = &recorded_qselect;
    // The recorders belong to this one session. The tests rely on the session finding these
    // entries before the table's commands of the same names.
    app.session.extra_commands.push_back(info);
    app.session.extra_commands.push_back(run);
}

// Gives copies of the arguments in the order of the calls. The list is empty when the command
// never ran, so a test that indexes it should check the size first.
std::vector<json> calls_of(std::string_view command) {
    std::vector<json> out;
    for (const Call& c : calls())
        if (c.command == command) out.push_back(c.args);
    return out;
}

// A drawing of two circles (radius 2 on layer 0, radius 8 on Walls) and a
// line; the handles in that order.
struct Small {
    CadApp app = CadApp::make(Session::empty());
    std::vector<Handle> handles;

    Small() {
        // The entities need an open drawing to go into, so this comes before the add calls.
        app.session.new_drawing(false);
        record_calls(app);
        add(zendral_model::Circle{{0, 0, 0}, 2});
        add(zendral_model::Circle{{20, 0, 0}, 8});
        add(zendral_model::Line{{0, 0, 0}, {5, 5, 0}});
        // A fatal assertion returns from its function with a void expression, which a constructor
        // does not allow, so EXPECT is used here. The add function below returns void and can use
        // ASSERT.
        EXPECT_TRUE(app.session.execute("properties.set",
                                        json{{"handles", {hex(handles[1])}}, {"layer", "Walls"}}));
        // The log starts empty after the setup, so a test counts only the calls it causes itself.
        calls().clear();
    }
    template <class Kind>
    void add(Kind kind) {
        const auto h = app.session.add_entity(zendral_model::EntityKind{kind});
        ASSERT_TRUE(h);
        // The position in this list is how the tests name an entity: 0 is the small circle, 1 the
        // large one on Walls, 2 the line.
        handles.push_back(*h);
    }
    static std::string hex(Handle h) { return h.hex(); }
};

// A toolkit context without a window, its fonts built; each frame is one
// frame of the dialog host.
struct Toolkit {
    zendral_ui::test::HeadlessContext context{ImVec2(1200, 900)};
    // The context member is built before this body runs, which is what makes GetIO valid here. The
    // mouse rests near the corner, the point that is also clicked later to close an open list.
    Toolkit() { ImGui::GetIO().MousePos = ImVec2(5, 5); }

    // One whole frame in the order the toolkit needs: begin the frame, start a new widget record,
    // draw, render. Between frames the lookups below see what the last frame recorded, so a change
    // of state shows only after another frame.
    void frame(CadApp& app) {
        ImGui::NewFrame();
        control::begin_frame();
        dialogs::show(app);
        ImGui::Render();
    }
    void frames(CadApp& app, int n) {
        for (int i = 0; i < n; ++i) frame(app);
    }
    // The label must match exactly, including the blanks in "  OK  ". A control that is scrolled
    // out of view counts as missing. The result is a copy, so it can still be read after later
    // frames.
    std::optional<control::Widget> widget(std::string_view label) {
        for (const control::Widget& w : control::widgets())
            if (w.label == label && w.visible) return w;
        return std::nullopt;
    }
    std::vector<std::string> labels(std::string_view role) {
        std::vector<std::string> out;
        for (const control::Widget& w : control::widgets())
            if (w.role == role && w.visible) out.push_back(w.label);
        return out;
    }
    void click(CadApp& app, std::string_view label) {
        const auto w = widget(label);
        ASSERT_TRUE(w) << label;
        // The rectangle holds left, top, width and height. With a left edge of 100 and a width of
        // 190 the click lands at 195.
        click_at(app, ImVec2(w->rect[0] + w->rect[2] / 2, w->rect[1] + w->rect[3] / 2));
    }
    void click_at(CadApp& app, ImVec2 at) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        // Moving, pressing and releasing each get a frame of their own, because the toolkit
        // compares the mouse with the frame before: a control has to be hovered before it can be
        // pressed. The last frame draws what the click caused, such as an opened list, so that the
        // next lookup finds it.
        frame(app);
        io.MouseDown[0] = true;
        frame(app);
        io.MouseDown[0] = false;
        frame(app);
        frame(app);
    }
    // Turns the wheel over the `over` control until `wanted` shows.
    void scroll_to(CadApp& app, std::string_view over, std::string_view wanted) {
        const auto w = widget(over);
        ASSERT_TRUE(w) << over;
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(w->rect[0] + w->rect[2] / 2, w->rect[1] + w->rect[3] / 2);
        // At most 20 turns, so a control that never appears ends in the assertion below and not in
        // an endless loop. The wheel is set again on each pass because the toolkit resets it at
        // the end of a frame.
        for (int i = 0; i < 20 && !widget(wanted); ++i) {
            io.MouseWheel = -1.0f;
            frame(app);
        }
        io.MouseWheel = 0.0f;
        // Draws once more with the wheel at rest, so the rectangles a following click reads are
        // the final ones.
        frame(app);
        ASSERT_TRUE(widget(wanted)) << wanted;
    }
    // Opens a combo box and picks an entry of its list.
    void choose(CadApp& app, std::string_view combo, std::string_view entry) {
        // The second click can find the entry because the first one ends with a frame that already
        // shows the open list.
        click(app, combo);
        click(app, entry);
    }
    void type(CadApp& app, std::string_view field, std::string_view text) {
        click(app, field);
        // The click before gives the field the focus, and the queued characters reach it in the
        // next frame. The copy into a string adds the terminating zero that a string view does not
        // promise.
        ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
        frame(app);
    }
    // Opens the dialog as the menu does, and lets it appear.
    void open(CadApp& app) {
        ASSERT_TRUE(app.run("ui.dialog.qselect", nullptr));
        frames(app, 3);
        ASSERT_TRUE(widget("  OK  "));
    }
};

std::vector<Handle> selection(const CadApp& app) {
    return app.session.selection();
}

TEST(QuickSelectDialog, OkWithTheDefaultsSelectsTheWholeSpace) {
    Small d;
    Toolkit tk;
    tk.open(d.app);
    // With the frames drawn while opening this makes at least thirteen, so a dialog that fetched
    // its info in every frame would show up in the count below.
    tk.frames(d.app, 10);
    EXPECT_EQ(calls_of("qselect.info"),
              (std::vector<json>{{{"applyTo", "drawing"}, {"type", nullptr}}}))
        << "asked once, not every frame";
    EXPECT_TRUE(tk.widget("Apply to:"));
    EXPECT_TRUE(tk.widget("Object type:"));
    EXPECT_TRUE(tk.widget("Operator:"));
    EXPECT_TRUE(tk.widget("Value:"));
    EXPECT_EQ(tk.widget("Include in new selection set")->selected, true);
    EXPECT_EQ(tk.widget("Exclude from new selection set")->selected, false);
    EXPECT_EQ(tk.widget("Append to current selection set")->selected, false);

    tk.click(d.app, "  OK  ");
    // The value is still blank, so no property test is sent, and the command takes the two circles
    // and the line.
    EXPECT_EQ(calls_of("qselect"), (std::vector<json>{{{"applyTo", "drawing"}, {"mode", "new"}}}));
    EXPECT_EQ(selection(d.app), d.handles);
    EXPECT_EQ(d.app.session.history.back(), "3 item(s) selected");
    EXPECT_FALSE(d.app.ui_state.dialog);
    EXPECT_FALSE(tk.widget("  OK  "));
}

TEST(QuickSelectDialog, ATypeAPropertyAnOperatorAndAValueMakeTheTest) {
    Small d;
    Toolkit tk;
    tk.open(d.app);
    // The types with their counts, after Multiple.
    tk.click(d.app, "Object type:");
    // The entries are read while the list is open. Their text joins the type and its count, so the
    // two circles appear as "Circle (2)".
    const auto items = tk.labels("item");
    EXPECT_TRUE(std::find(items.begin(), items.end(), "Multiple") != items.end());
    EXPECT_TRUE(std::find(items.begin(), items.end(), "Circle (2)") != items.end());
    EXPECT_TRUE(std::find(items.begin(), items.end(), "Line (1)") != items.end());
    tk.click(d.app, "Circle (2)");
    // Choosing a type asks the engine again, this time with that type, because the properties on
    // offer depend on it. While Multiple is chosen the type is sent as null.
    EXPECT_EQ(calls_of("qselect.info").back(), (json{{"applyTo", "drawing"}, {"type", "Circle"}}));
    EXPECT_TRUE(tk.widget("Type"));
    EXPECT_FALSE(tk.widget("Radius")) << "below the end of the list's area";
    // "Type" is a row of the property list and is in view, so turning the wheel over it scrolls
    // that list.
    tk.scroll_to(d.app, "Type", "Radius");

    tk.click(d.app, "Radius");
    EXPECT_EQ(tk.widget("Radius")->selected, true);
    tk.choose(d.app, "Operator:", "> Greater than");
    tk.type(d.app, "Value:", " 5 ");
    tk.click(d.app, "  OK  ");
    // The typed " 5 " is sent as the number 5. Of the radii 2 and 8 only the second is greater,
    // and the line is already out by its type.
    EXPECT_EQ(calls_of("qselect"), (std::vector<json>{{{"applyTo", "drawing"},
                                                       {"mode", "new"},
                                                       {"type", "Circle"},
                                                       {"property", "radius"},
                                                       {"operator", ">"},
                                                       {"value", 5.0}}}));
    EXPECT_EQ(selection(d.app), (std::vector<Handle>{d.handles[1]}));
    EXPECT_EQ(d.app.session.history.back(), "1 item(s) selected");
}

TEST(QuickSelectDialog, HowToApplyChoosesTheMode) {
    struct Case {
        std::vector<const char*> clicks;
        const char* mode;
        // The order counts, as the lists are compared element by element. Only entity 1 is on
        // Walls: "new" gives it alone, "exclude" gives the other two, and "append" keeps the line
        // in front and adds the circle after it.
        std::vector<int> selected; // positions in the drawing's handles
    };
    // The line is selected first; the test is "layer = Walls".
    const Case cases[] = {
        {{}, "new", {1}},
        {{"Exclude from new selection set"}, "exclude", {0, 2}},
        {{"Append to current selection set"}, "append", {2, 1}},
        {{"Exclude from new selection set", "Append to current selection set"}, "exclude", {0, 2}},
    };
    for (const Case& c : cases) {
        Small d;
        d.app.session.set_selection({d.handles[2]});
        Toolkit tk;
        // The dialog's state is held outside the dialog, so it is put back to the defaults here. A
        // radio or check mark clicked for another case cannot flow into this one.
        held_state() = QsState{};
        held_state().property_key = "layer";
        held_state().value_text = "Walls";
        tk.open(d.app);
        for (const char* label : c.clicks) tk.click(d.app, label);
        tk.click(d.app, "  OK  ");
        // Stops the test before the next line would index an empty list.
        ASSERT_EQ(calls_of("qselect").size(), 1u) << c.mode;
        EXPECT_EQ(calls_of("qselect")[0]["mode"], c.mode);
        std::vector<Handle> expected;
        for (int i : c.selected) expected.push_back(d.handles[static_cast<std::size_t>(i)]);
        EXPECT_EQ(selection(d.app), expected) << c.mode;
    }
}

TEST(QuickSelectDialog, TheCommandsRefusalGoesToTheHistory) {
    // An operator the command does not know, as a state kept from elsewhere
    // might hold.
    Small d;
    d.app.session.set_selection({d.handles[0]});
    Toolkit tk;
    held_state().operator_sign = "~";
    // The value has to be filled in. With a blank one the request would leave out the operator,
    // and the command would have nothing to refuse.
    held_state().value_text = "1";
    tk.open(d.app);
    tk.click(d.app, "  OK  ");
    EXPECT_EQ(d.app.session.history.back(),
              "QSELECT: unknown operator \"~\" (use =, !=, >, <, *)");
    EXPECT_EQ(selection(d.app), (std::vector<Handle>{d.handles[0]})) << "left as it was";
    EXPECT_FALSE(d.app.ui_state.dialog) << "closed all the same";
}

TEST(QuickSelectDialog, CancelAndTheCloseControlRunNothing) {
    Small d;
    Toolkit tk;
    tk.open(d.app);
    tk.click(d.app, "Cancel");
    EXPECT_FALSE(d.app.ui_state.dialog);
    EXPECT_TRUE(calls_of("qselect").empty());
    EXPECT_TRUE(selection(d.app).empty());

    // The title bar's close control sits at its right end.
    tk.open(d.app);
    // The toolkit builds a window's identity only from "###" onwards, so the window is found
    // whatever title stands before it.
    ImGuiWindow* window = ImGui::FindWindowByName("###Quick Select");
    ASSERT_NE(window, nullptr);
    const ImRect bar = window->TitleBarRect();
    ImGuiIO& io = ImGui::GetIO();
    // The middle of the close button: in from the right edge by the frame padding and half the
    // font size, and half way down the bar. The button has no label of its own to look up, so it
    // is clicked by position.
    io.MousePos = ImVec2(bar.Max.x - ImGui::GetStyle().FramePadding.x - ImGui::GetFontSize() / 2,
                         bar.Min.y + bar.GetHeight() / 2);
    tk.frame(d.app);
    io.MouseDown[0] = true;
    tk.frame(d.app);
    io.MouseDown[0] = false;
    tk.frames(d.app, 2);
    EXPECT_FALSE(d.app.ui_state.dialog);
    EXPECT_TRUE(calls_of("qselect").empty());
}

TEST(QuickSelectDialog, CurrentSelectionCannotBeChosenWithoutASelection) {
    Small d;
    Toolkit tk;
    tk.open(d.app);
    tk.click(d.app, "Apply to:");
    const auto current = tk.widget("Current selection");
    ASSERT_TRUE(current);
    EXPECT_FALSE(current->enabled);
    // The entry is disabled, so the click neither sets the flag nor closes the list. The click in
    // the corner afterwards falls outside the list and closes it.
    tk.click(d.app, "Current selection");
    EXPECT_FALSE(held_state().apply_to_selection);
    EXPECT_TRUE(tk.widget("Current selection")) << "the list stays open";
    tk.click_at(d.app, ImVec2(5, 5));
    EXPECT_FALSE(tk.widget("Current selection"));

    // Chosen while there was a selection, it stays shown and is sent.
    held_state().apply_to_selection = true;
    tk.frames(d.app, 2);
    tk.click(d.app, "  OK  ");
    EXPECT_EQ(calls_of("qselect").back(), (json{{"applyTo", "selection"}, {"mode", "new"}}));
    EXPECT_TRUE(selection(d.app).empty());
    EXPECT_EQ(d.app.session.history.back(), "0 item(s) selected");
}

TEST(QuickSelectDialog, WithASelectionItLooksOnlyThere) {
    Small d;
    // The selection holds one of the two circles and the line, so counts taken from it differ from
    // those of the whole drawing: "Circle (1)" and not "Circle (2)".
    d.app.session.set_selection({d.handles[0], d.handles[2]});
    Toolkit tk;
    tk.open(d.app);
    tk.choose(d.app, "Apply to:", "Current selection");
    EXPECT_EQ(calls_of("qselect.info").back(), (json{{"applyTo", "selection"}, {"type", nullptr}}));
    tk.click(d.app, "Object type:");
    EXPECT_TRUE(tk.widget("Circle (1)"));
    EXPECT_TRUE(tk.widget("Line (1)"));
    EXPECT_FALSE(tk.widget("Circle (2)"));
    tk.click(d.app, "Line (1)");

    // A changed selection alone does not refresh the counts.
    const std::size_t asked = calls_of("qselect.info").size();
    // All three entities are selected now, yet the number of info calls stays. The kept reply is
    // only as fresh as the last change of scope, type or drawing.
    d.app.session.set_selection(d.handles);
    tk.frames(d.app, 5);
    EXPECT_EQ(calls_of("qselect.info").size(), asked);

    tk.click(d.app, "  OK  ");
    EXPECT_EQ(calls_of("qselect").back(),
              (json{{"applyTo", "selection"}, {"mode", "new"}, {"type", "Line"}}));
    // The command works on the selection as it stands at OK, which is now all three entities, and
    // finds the one line in it.
    EXPECT_EQ(selection(d.app), (std::vector<Handle>{d.handles[2]}));
}

TEST(QuickSelectDialog, TheInfoIsFetchedAgainForAnotherDrawingInstance) {
    Small d;
    Toolkit tk;
    tk.open(d.app);
    tk.frames(d.app, 3);
    // The count to start from. The two changes below must each add exactly one fetch, however many
    // frames are drawn after them.
    ASSERT_EQ(calls_of("qselect.info").size(), 1u);
    // A change to the drawing makes a new instance of it.
    ASSERT_TRUE(d.app.run("properties.set",
                          json{{"handles", {Small::hex(d.handles[2])}}, {"layer", "Walls"}}));
    tk.frames(d.app, 3);
    EXPECT_EQ(calls_of("qselect.info").size(), 2u);
    // So does another document.
    d.app.session.new_drawing(false);
    tk.frames(d.app, 3);
    EXPECT_EQ(calls_of("qselect.info").size(), 3u);
    tk.click(d.app, "Object type:");
    EXPECT_EQ(tk.labels("item"), std::vector<std::string>{"Multiple"}) << "an empty drawing";
}

TEST(QuickSelectDialog, TheValueMenuOffersTheSuggestionsOfTheProperty) {
    Small d;
    Toolkit tk;
    tk.open(d.app);
    // "color" is the default property.
    const auto field = tk.widget("Value:");
    ASSERT_TRUE(field);
    // The field gives up 30 units of width to the menu button: 190 with it, and 220 for a property
    // that has no suggestions, as checked at the end.
    EXPECT_EQ(field->rect[2], 190.0f);
    tk.click(d.app, "\xE2\x96\xBC");
    for (const char* colour :
         {"ByLayer", "ByBlock", "Red", "Yellow", "Green", "Cyan", "Blue", "Magenta", "White"})
        EXPECT_TRUE(tk.widget(colour)) << colour;
    tk.click(d.app, "Red");
    // The picked name replaces the whole value text, so the later choice of "Walls" leaves nothing
    // of "Red" behind.
    EXPECT_EQ(held_state().value_text, "Red");
    EXPECT_FALSE(tk.widget("Magenta")) << "the menu closed";

    // Layers as the drawing's table holds them.
    tk.click(d.app, "Layer");
    tk.click(d.app, "\xE2\x96\xBC");
    for (const char* layer : {"0", "Defpoints", "Walls"}) EXPECT_TRUE(tk.widget(layer)) << layer;
    tk.click(d.app, "Walls");
    EXPECT_EQ(held_state().value_text, "Walls");

    // A property without suggestions: no menu button, a wider field.
    tk.click(d.app, "Ltscale");
    EXPECT_FALSE(tk.widget("\xE2\x96\xBC"));
    EXPECT_EQ(tk.widget("Value:")->rect[2], 220.0f);
}

TEST(QuickSelectDialog, ItReopensWithItsLastChoices) {
    Small d;
    Toolkit tk;
    tk.open(d.app);
    tk.choose(d.app, "Object type:", "Circle (2)");
    tk.choose(d.app, "Operator:", "< Less than");
    tk.click(d.app, "Cancel");
    // Counted after the dialog was cancelled. Opening it again with the same scope, type and
    // drawing must use the kept reply and add no call.
    const std::size_t asked = calls_of("qselect.info").size();

    tk.open(d.app);
    EXPECT_EQ(calls_of("qselect.info").size(), asked) << "nothing changed in between";
    EXPECT_EQ(held_state().object_type, "Circle");
    EXPECT_EQ(held_state().operator_sign, "<");
    tk.click(d.app, "Operator:");
    EXPECT_EQ(tk.widget("< Less than")->selected, true);
}

TEST(QuickSelectDialog, WithoutADrawingOnlyMultipleIsOffered) {
    CadApp app = CadApp::make(Session::empty());
    Toolkit tk;
    tk.open(app);
    // The info command is refused without a drawing, and the reply is then kept as null. The type
    // list built from null is empty, which leaves Multiple alone in the box.
    EXPECT_TRUE(held_state().info_reply.get().is_null());
    tk.click(app, "Object type:");
    EXPECT_EQ(tk.labels("item"), std::vector<std::string>{"Multiple"});
    tk.click_at(app, ImVec2(5, 5));
    tk.click(app, "  OK  ");
    EXPECT_FALSE(app.ui_state.dialog);
    // Taking the last element of an empty history would be undefined, so this has to stop the test
    // first.
    ASSERT_FALSE(app.session.history.empty());
    EXPECT_EQ(app.session.history.back(),
              "QSELECT is not available right now: no drawing open")
        << "the refusal is echoed";
}

} // namespace
} // namespace zendral_ui::quick
