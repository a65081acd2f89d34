// Keyboard shortcuts: which presses the table takes and what they run.
#include "menus/shortcuts.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <string_view>

#include "platform/clipboard.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/menus.hpp"
#include "zendral_ui/app/ui_commands.hpp"

namespace zendral_ui::menus {
namespace {

using zendral_engine::Session;

// The second member is the pressed flag, so this is a key going down. Releases are written out in
// the tests with that flag false.
KeyEvent press(Key key, Modifiers mods = {}) {
    return KeyEvent{key, true, false, mods};
}

constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrlShift{.ctrl = true, .shift = true};
// The logo key, which acts as the command key only when matching is done for macOS.
constexpr Modifiers kSuper{.super = true};

// A row without Shift also accepts a press with Shift, as Shift+F7 shows, but Control or the logo
// key must agree with the row. Each command comes out at most once per call, whether one key is
// pressed twice or two keys share a command, as F5 and Ctrl+E do.
TEST(ShortcutMatching, PressesGiveTheirRowsCommands) {
    struct Case {
        const char* what;
        std::vector<InputEvent> events;
        bool mac;
        std::vector<std::string> commands;
    };
    const std::vector<Case> cases = {
        {"Ctrl+Shift+Z is redo only", {press(Key::Z, kCtrlShift)}, false, {"redo"}},
        {"Ctrl+Z is undo", {press(Key::Z, kCtrl)}, false, {"u"}},
        {"Ctrl+Shift+S saves as", {press(Key::S, kCtrlShift)}, false, {"ui.saveas"}},
        {"Ctrl+Shift+A is pickstyle, not select all",
         {press(Key::A, kCtrlShift)},
         false,
         {"pickstyle"}},
        {"Shift+F7 still toggles the grid", {press(Key::F7, kShift)}, false, {"grid"}},
        {"Ctrl+F7 does nothing", {press(Key::F7, kCtrl)}, false, {}},
        {"the logo key counts as Control for plain rows", {press(Key::F7, kSuper)}, false, {}},
        {"plain Z is no shortcut", {press(Key::Z)}, false, {}},
        {"F5 and Ctrl+E run isoplane once",
         {press(Key::F5), press(Key::E, kCtrl)},
         false,
         {"isoplane"}},
        {"two presses of one key run once", {press(Key::F8), press(Key::F8)}, false, {"ortho"}},
        {"rows run in table order, not press order",
         {press(Key::F12), press(Key::N, kCtrl)},
         false,
         {"new", "dynmode"}},
        {"releases are not presses", {KeyEvent{Key::F7, false, false, {}}}, false, {}},
        {"digits with Ctrl", {press(Key::Num9, kCtrl)}, false, {"ui.toggle.cmdline"}},
        {"on macOS Cmd is the command key", {press(Key::O, kSuper)}, true, {"ui.open"}},
        {"on macOS Control is not Cmd", {press(Key::O, kCtrl)}, true, {}},
    };
    for (const Case& c : cases) {
        // Matching removes the presses it takes, so it works on a copy of the constant case.
        std::vector<InputEvent> events = c.events;
        EXPECT_EQ(take_shortcuts(events, c.mac), c.commands) << c.what;
    }
}

// Of five events, the two matching presses are removed. The text, the plain A and the release of Z
// stay in their original order, left for whatever reads the frame next.
TEST(ShortcutMatching, TakenPressesLeaveTheFrameAndOthersStay) {
    std::vector<InputEvent> events = {press(Key::Z, kCtrlShift), TextInput{"a"}, press(Key::A),
                                      KeyEvent{Key::Z, false, false, kCtrlShift},
                                      press(Key::Z, kCtrl)};
    EXPECT_EQ(take_shortcuts(events, false), (std::vector<std::string>{"redo", "u"}));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<TextInput>(events[0]));
    EXPECT_EQ(std::get<KeyEvent>(events[1]).key, Key::A);
    EXPECT_FALSE(std::get<KeyEvent>(events[2]).pressed); // the release stays
}

// Rows are tried in order and a plain row takes presses with Shift as well. If undo on Ctrl+Z
// stood before redo on Ctrl+Shift+Z, it would take the press and redo would never run. So no row
// with Shift may follow a plain row with the same key and cmd flag.
TEST(ShortcutTable, EveryShiftRowStandsBeforeItsPlainTwin) {
    const auto table = shortcut_table();
    // The exact size is pinned, so adding or removing a row means changing this number too.
    ASSERT_EQ(table.size(), 27u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].shift) continue;
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            EXPECT_FALSE(table[j].shift && table[j].key == table[i].key &&
                         table[j].cmd == table[i].cmd)
                << table[j].command << " would never see a press";
        }
    }
}

// The press a shown label such as "Ctrl+Shift+S" stands for.
std::optional<KeyEvent> press_of(std::string_view label) {
    Modifiers mods;
    // Takes one modifier off the front in each round: "Ctrl+Shift+S" becomes "Shift+S" and then
    // "S", which is left as the key. The test for plus > 0 ends the loop when the label starts
    // with a plus, so that in "Ctrl++" the second plus remains as the key's name.
    for (std::size_t plus = label.find('+'); plus != std::string_view::npos && plus > 0;
         plus = label.find('+')) {
        const std::string_view part = label.substr(0, plus);
        if (part == "Ctrl") {
            mods.ctrl = true;
        } else if (part == "Shift") {
            mods.shift = true;
        } else if (part == "Alt") {
            mods.alt = true;
        } else {
            // An unknown modifier or key name gives no press, which the calling test reports as a
            // failure instead of skipping the row.
            return std::nullopt;
        }
        label.remove_prefix(plus + 1);
    }
    const Key key = key_from_name(label);
    if (key == Key::Other) return std::nullopt;
    return press(key, mods);
}

// Goes from what the menus show back to what the keys do: each label is turned into a press, and
// that press must give the command the label belongs to.
TEST(ShortcutTable, EveryShortcutShownIsAKeyThatRunsItsCommand) {
    struct Row {
        std::string label;
        std::string command;
    };
    std::vector<Row> rows;
    for (const zendral_engine::CommandSpec& spec : zendral_engine::command_specs())
        if (spec.shortcut) rows.push_back({shortcut_label(*spec.shortcut), std::string(spec.name)});
    for (const UiCommand& row : ui_commands())
        if (row.shortcut) rows.push_back({shortcut_label(*row.shortcut), std::string(row.id)});
    // A lower bound, so that the loop below cannot pass merely because the tables gave few rows or
    // none.
    ASSERT_GE(rows.size(), 30u);
    // The file dialogs of Open and Save As are the interface's own commands.
    const auto twin = [](std::string_view command) -> std::string {
        if (command == "ui.open") return "open";
        if (command == "ui.saveas") return "saveas";
        return std::string(command);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label + " " + row.command);
        EXPECT_EQ(row.label.find("Cmd"), std::string::npos) << "labels name Ctrl here";
        // Delete is the command line's own key (it erases the selection).
        if (row.label == "Delete") continue;
        const std::optional<KeyEvent> key = press_of(row.label);
        ASSERT_TRUE(key);
        std::vector<InputEvent> events = {*key};
        std::vector<std::string> commands = take_shortcuts(events, false);
        // Copy, cut and paste reach the frame as events of their own, which
        // no table row takes.
        if (const auto clip = clipboard_event(*key, false, [] { return std::string("text"); })) {
            // The table must leave these presses alone; otherwise one key would give a command
            // from the table and another from the clipboard.
            EXPECT_TRUE(commands.empty());
            ImGuiStorage store;
            commands = clipboard::shortcut_commands(clipboard::EngineClipboard{}, store, {*clip},
                                                    key->mods.shift);
        }
        ASSERT_EQ(commands.size(), 1u);
        // Both sides go through twin, since the row may name "open" while the key gives "ui.open",
        // or the other way round.
        EXPECT_EQ(twin(commands[0]), twin(row.command));
    }
}

TEST(ShortcutLabel, MenusShowThePlatformsModifierNames) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    std::vector<std::pair<std::string, std::string>> shown; // command, label
    std::vector<const Entry*> todo;
    const std::vector<Menu> menus = tree(app);
    for (const Menu& m : menus)
        for (const Entry& e : m.entries) todo.push_back(&e);
    // Taking entries from the back visits them in no useful order, so the checks below search the
    // whole list instead of comparing positions.
    while (!todo.empty()) {
        const Entry* e = todo.back();
        todo.pop_back();
        if (const auto* sub = std::get_if<Submenu>(&e->v)) {
            for (const Entry& c : sub->children) todo.push_back(&c);
        } else if (const auto& item = std::get<Item>(e->v); item.shortcut) {
            shown.emplace_back(item.command, *item.shortcut);
        }
    }
    const std::pair<std::string, std::string> expected[] = {
        {"ui.panel.properties", "Ctrl+1"},
        {"ui.toggle.cmdline", "Ctrl+9"},
        {"close", "Ctrl+W"},
        {"redo", "Ctrl+Shift+Z"},
    };
    for (const auto& e : expected)
        EXPECT_NE(std::find(shown.begin(), shown.end(), e), shown.end()) << e.first;
    for (const auto& [command, label] : shown) EXPECT_EQ(label.find("Cmd"), std::string::npos);
}

// Only the events are filled in; the rest of the frame keeps its defaults.
Frame frame_with(std::vector<InputEvent> events) {
    Frame f;
    f.input.events = std::move(events);
    return f;
}

TEST(Shortcuts, GridTogglesAndEchoesTheEnginesMessage) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    // The earlier value is read rather than assumed, so the test holds whichever way the grid
    // starts. The message names the new state, so a grid that was on gives "<Grid off>".
    const bool before = app.session.settings.gridmode;
    Frame f = frame_with({press(Key::F7)});
    shortcuts(app, f);
    EXPECT_NE(app.session.settings.gridmode, before);
    ASSERT_FALSE(app.session.history.empty());
    EXPECT_EQ(app.session.history.back(), before ? "<Grid off>" : "<Grid on>");
    EXPECT_TRUE(f.input.events.empty());
}

// Any typed text holds back all shortcuts, even F7, which types nothing. Both presses stay in the
// frame, and neither the settings nor the history change.
TEST(Shortcuts, KeysTypedIntoTheCommandLineStayThere) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    app.cmdline.buffer = "li";
    const bool before = app.session.settings.gridmode;
    Frame f = frame_with({press(Key::F7), press(Key::Z, kCtrl)});
    shortcuts(app, f);
    EXPECT_EQ(app.session.settings.gridmode, before);
    EXPECT_TRUE(app.session.history.empty());
    EXPECT_EQ(f.input.events.size(), 2u);
    EXPECT_EQ(app.cmdline.buffer, "li");
}

// No drawing is open here, so this also shows that the key works without one.
TEST(Shortcuts, InterfaceCommandsReachTheGate) {
    CadApp app = CadApp::make(Session::empty());
    Frame f = frame_with({press(Key::F2)});
    shortcuts(app, f);
    EXPECT_TRUE(app.cmdline.history_expanded);
    EXPECT_TRUE(app.session.history.empty()) << "the interface command runs without an echo";
}

// The expected plane depends on where a new session starts: one step from there is Top. The
// command completes within the key press and leaves nothing running, and its message is the only
// line in the history.
TEST(Shortcuts, IsoplaneMovesToTheNextPlaneAndSaysWhich) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    Frame f = frame_with({press(Key::F5)});
    shortcuts(app, f);
    EXPECT_EQ(app.session.settings.isoplane, zendral_engine::IsoPlane::Top);
    EXPECT_EQ(app.session.history, std::vector<std::string>{"<Isoplane Top>"});
    EXPECT_FALSE(app.session.running.has_value());
}

TEST(Shortcuts, OtherCommandsStartAsFromAMenu) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    Frame f = frame_with({press(Key::N, kCtrl)});
    const std::size_t docs = app.session.docs.size();
    shortcuts(app, f);
    EXPECT_EQ(app.session.last_command, std::optional<std::string>("new"));
    // Either outcome will do: the command may still be running, waiting for an answer, or may
    // already have added its drawing.
    EXPECT_TRUE(app.session.running || app.session.docs.size() == docs + 1);
}

TEST(Shortcuts, CtrlWClosesTheCurrentDrawingThroughTheClosePrompt) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    app.session.new_drawing(false);
    const std::uint64_t second = app.session.docs[1].id;
    // The first drawing is made current, although the second was added last, so the test can tell
    // that the current one is closed. The survivor is known by its id, since its index drops from
    // 1 to 0.
    app.session.current = 0;
    Frame f = frame_with({press(Key::W, kCtrl)});
    shortcuts(app, f);
    ASSERT_EQ(app.session.docs.size(), 1u) << "a drawing without changes closes at once";
    EXPECT_EQ(app.session.docs[0].id, second);
    EXPECT_TRUE(f.input.events.empty());

    // With unsaved changes the prompt asks first.
    app.session.docs[0].drawing =
        std::make_shared<const zendral_model::Drawing>(*app.session.docs[0].drawing);
    // The drawing was replaced by an equal copy, and that alone makes it unsaved: no content has
    // to differ.
    ASSERT_TRUE(app.session.docs[0].is_dirty());
    Frame again = frame_with({press(Key::W, kCtrl)});
    shortcuts(app, again);
    EXPECT_EQ(app.session.docs.size(), 1u);
    ASSERT_TRUE(app.closing);
    EXPECT_EQ(app.closing->queue, std::deque<std::uint64_t>{second});
    EXPECT_FALSE(app.closing->quit);
}

// An unsaved drawing puts off the quit: quit_requested stays false while the close sequence,
// marked as a quit, waits for the answer. With no unsaved changes the request is made at once,
// without a close sequence.
TEST(Shortcuts, CtrlQQuitsThroughTheClosePrompt) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    app.session.docs[0].drawing =
        std::make_shared<const zendral_model::Drawing>(*app.session.docs[0].drawing);
    Frame f = frame_with({press(Key::Q, kCtrl)});
    shortcuts(app, f);
    EXPECT_FALSE(app.quit_requested);
    ASSERT_TRUE(app.closing);
    EXPECT_TRUE(app.closing->quit);

    CadApp clean = CadApp::make(Session::empty());
    clean.session.new_drawing(false);
    Frame g = frame_with({press(Key::Q, kCtrl)});
    shortcuts(clean, g);
    EXPECT_TRUE(clean.quit_requested);
}

// Calls run_shortcut directly, because shortcuts() does nothing while text is typed. The grid
// toggle leaves "circ" in place, while starting "new" clears it.
TEST(RunShortcut, StartingACommandEmptiesTheTypedTextTogglesKeepIt) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    app.cmdline.buffer = "circ";
    run_shortcut(app, "grid");
    EXPECT_EQ(app.cmdline.buffer, "circ");
    run_shortcut(app, "new");
    EXPECT_EQ(app.cmdline.buffer, "");
}

TEST(Shortcuts, NothingRunsDuringACloseSequenceAndPressesStay) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    // The close sequence is set up by hand because this drawing has no changes, so quitting would
    // finish at once and leave no sequence in progress.
    app.closing = CloseState{app.session.docs[0].id, {app.session.docs[0].id}, true, nullptr};
    const bool before = app.session.settings.gridmode;
    Frame f = frame_with({press(Key::F7), press(Key::Z, kCtrl)});
    shortcuts(app, f);
    EXPECT_EQ(app.session.settings.gridmode, before);
    EXPECT_EQ(f.input.events.size(), 2u);
}

// For Apple, both Cmd and Ctrl become the Command symbol and Shift becomes its arrow, placed
// first, with their plus signs dropped. Alt stays a word and keeps its plus, so "Alt+Cmd+X" has
// the Command symbol before "Alt+X". Elsewhere only Cmd changes, to Ctrl, and the order stays as
// written.
TEST(ShortcutLabel, AppleSymbolsOrCtrl) {
    struct Case {
        const char* text;
        const char* apple;
        const char* other;
    };
    const Case cases[] = {
        {"Cmd+Shift+S", "\u21e7\u2318S", "Ctrl+Shift+S"},
        {"Cmd+O", "\u2318O", "Ctrl+O"},
        {"F1", "F1", "F1"},
        {"Shift+F7", "\u21e7F7", "Shift+F7"},
        {"Alt+Cmd+X", "\u2318Alt+X", "Alt+Ctrl+X"},
        {"Ctrl+Shift+Z", "\u21e7\u2318Z", "Ctrl+Shift+Z"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortcut_label(c.text, true), c.apple) << c.text;
        EXPECT_EQ(shortcut_label(c.text, false), c.other) << c.text;
    }
}

} // namespace
} // namespace zendral_ui::menus
