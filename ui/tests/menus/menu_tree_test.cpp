// The menu tree: the headings, where rows of both command tables land, the
// recent-file submenu, and the real tables merged.
#include "zendral_ui/app/menus.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "zendral_ui/control/control.hpp"

namespace zendral_ui::menus {
namespace {

using nlohmann::json;
using zendral_engine::CommandSpec;

// A session view with or without a drawing.
struct View final : zendral_engine::SessionView {
    // True by default, so `View{}` stands for a session with a drawing; a test clears it for the
    // other case.
    bool doc = true;
    bool has_document() const override { return doc; }
    bool selection_empty() const override { return true; }
};

// The check defaults to one that lets the command through, so items come out enabled unless a test
// passes another check.
CommandSpec spec(std::string_view name, std::string_view title, std::vector<std::string_view> menu,
                 zendral_engine::EnabledCheck check = &zendral_engine::always) {
    CommandSpec s;
    s.name = name;
    s.title = title;
    s.menu = std::move(menu);
    s.enabled = check;
    return s;
}

// The menu as compact JSON, the control channel's form.
json menu_of(const std::vector<Menu>& tree, std::string_view heading) {
    // Turns the entries under one heading into JSON, so a whole menu, submenus included, is
    // compared in one expectation and printed readably when it differs.
    for (const Menu& m : tree) {
        if (m.heading != heading) continue;
        json out = json::array();
        for (const Entry& e : m.entries) out.push_back(control::menu_json(e));
        return out;
    }
    // Becomes JSON null, which is not equal to an empty array, so a missing heading cannot pass
    // for an empty menu.
    return nullptr;
}

// The shortcut is null in each item built here; a row that has one must be written out in full, as
// the "W" row below is.
json item(std::string_view label, std::string_view command, bool enabled = true) {
    return json{
        {"command", command}, {"enabled", enabled}, {"label", label}, {"shortcut", nullptr}};
}
// A submenu has only children and a label. It carries no command, enabled state or shortcut, so
// extra keys in the real output would fail the comparison.
json sub(std::string_view label, json children) {
    return json{{"children", std::move(children)}, {"label", label}};
}
// What the submenu holds when there are no recent files: the clearing item alone, disabled.
json no_recent() {
    return sub("Open Recent", json::array({item("Clear Recent Files", "ui.recent.clear", false)}));
}

TEST(MenuTree, PlacesRowsByTheirPaths) {
    struct Case {
        const char* what;
        std::vector<CommandSpec> commands;
        std::vector<UiCommand> ui_rows;
        const char* heading;
        json expected;
    };
    // In the "Tools" case, X creates Group in the first place and Y takes the second. Z and then
    // the interface row W join Group where it stands, and V comes last under its own label, as its
    // last text is empty. The shortcut given as "Cmd+W" is expected back as "Ctrl+W".
    const std::vector<Case> cases = {
        {"a heading that is not one of the eleven, or a path of one text, places nothing",
         {spec("a", "A", {"Files", "A"}), spec("b", "B", {"Edit"}), spec("c", "C", {})},
         {},
         "Edit",
         json::array()},
        {"an empty last text takes the title; equal paths give two items",
         {spec("a", "Alpha", {"Draw", ""}), spec("b", "Beta", {"Draw", "Same"}),
          spec("c", "Gamma", {"Draw", "Same"})},
         {},
         "Draw",
         json::array({item("Alpha", "a"), item("Same", "b"), item("Same", "c")})},
        {"a middle text equal to an item's caption makes a submenu beside the item",
         {spec("arc", "Arc", {"Draw", "Arc"}), spec("arc3", "3P", {"Draw", "Arc", "3 Points"}),
          spec("arcc", "Center", {"Draw", "Arc", "Center"})},
         {},
         "Draw",
         json::array({item("Arc", "arc"), sub("Arc", json::array({item("3 Points", "arc3"),
                                                                  item("Center", "arcc")}))})},
        {"a submenu stays where its first row put it; interface rows follow engine rows",
         {spec("x", "X", {"Tools", "Group", "X"}), spec("y", "Y", {"Tools", "Y"}),
          spec("z", "Z", {"Tools", "Group", "Z"})},
         {UiCommand{"ui.w", "W label", {"Tools", "Group", "W"}, "Cmd+W"},
          UiCommand{"ui.v", "V label", {"Tools", ""}, std::nullopt}},
         "Tools",
         json::array({sub("Group", json::array({item("X", "x"),
                                                item("Z", "z"),
                                                {{"command", "ui.w"},
                                                 {"enabled", true},
                                                 {"label", "W"},
                                                 {"shortcut", "Ctrl+W"}}})),
                      item("Y", "y"), item("V label", "ui.v")})},
        {"Open Recent follows the File menu's open item",
         {spec("new", "New", {"File", "New"}), spec("open", "Open", {"File", "Open..."}),
          spec("close", "Close", {"File", "Close"})},
         {},
         "File",
         json::array(
             {item("New", "new"), item("Open...", "open"), no_recent(), item("Close", "close")})},
        {"without an open item directly in File, Open Recent comes first",
         {spec("new", "New", {"File", "New"}), spec("open", "Open", {"File", "More", "Open"})},
         {},
         "File",
         json::array(
             {no_recent(), item("New", "new"), sub("More", json::array({item("Open", "open")}))})},
    };
    for (const Case& c : cases) {
        // The last argument is the empty list of recent files, which is why the File cases expect
        // `no_recent()`.
        const auto tree = build_tree(c.commands, View{}, c.ui_rows, {});
        // Stops the test before the loop indexes `kHeadings` by the tree's size. The headings must
        // be there in their fixed order even when no row falls under them.
        ASSERT_EQ(tree.size(), 11u);
        for (std::size_t i = 0; i < tree.size(); ++i) EXPECT_EQ(tree[i].heading, kHeadings[i]);
        EXPECT_EQ(menu_of(tree, c.heading), c.expected) << c.what;
    }
}

TEST(MenuTree, EnabledFollowsTheCommandsCheck) {
    const std::vector<CommandSpec> commands = {
        spec("a", "A", {"Edit", "A"}, &zendral_engine::has_doc),
        spec("b", "B", {"Edit", "B"}, &zendral_engine::always)};
    View without;
    without.doc = false;
    // The disabled item stays in the menu at its place; only its flag changes. "B" is the control:
    // its check does not depend on the drawing.
    EXPECT_EQ(menu_of(build_tree(commands, without, {}, {}), "Edit"),
              json::array({item("A", "a", false), item("B", "b")}));
    EXPECT_EQ(menu_of(build_tree(commands, View{}, {}, {}), "Edit"),
              json::array({item("A", "a"), item("B", "b")}));
}

TEST(MenuTree, RecentEntries) {
    // The label is the last part of the path: "rel/folder/" gives "folder" despite the closing
    // slash, and "/", which has no such part, is shown whole. The number in the command is the
    // position in the list, counted from 0.
    EXPECT_EQ(control::menu_json(
                  Entry{Submenu{"R", recent_entries(std::vector<std::string>{
                                         "/home/u/plans/site plan.dxf", "/", "rel/folder/"})}}),
              sub("R", json::array({item("site plan.dxf", "ui.recent.0"), item("/", "ui.recent.1"),
                                    item("folder", "ui.recent.2"),
                                    item("Clear Recent Files", "ui.recent.clear")})));
    // With no files the clearing item is still listed, but disabled.
    EXPECT_EQ(control::menu_json(Entry{Submenu{"R", recent_entries(std::vector<std::string>{})}}),
              sub("R", json::array({item("Clear Recent Files", "ui.recent.clear", false)})));
}

// The real tables merged.
class RealTree : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so a drawing or recent file set in one does
    // not reach the next. It starts without a drawing.
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    // Looks at this one level only and does not go down into submenus. The pointer refers into
    // `list`, so the tree must outlive it.
    const Entry* find(const std::vector<Entry>& list, std::string_view label) {
        for (const Entry& e : list) {
            // Items and submenus both have a label. The explicit return type keeps this a
            // reference into the entry; plain deduction would copy the string.
            const std::string& l =
                std::visit([](const auto& v) -> const std::string& { return v.label; }, e.v);
            if (l == label) return &e;
        }
        return nullptr;
    }
    // Returns a reference into `tree`, so callers keep the tree in a named variable; a temporary
    // passed here would be gone before its entries were read.
    const std::vector<Entry>& heading(const std::vector<Menu>& tree, std::string_view name) {
        for (const Menu& m : tree)
            if (m.heading == name) return m.entries;
        // A fatal assertion cannot be used in a function that returns a value. GoogleTest reports
        // the exception as a failure of the test.
        throw std::runtime_error("no heading");
    }
};

TEST_F(RealTree, FileMenuHoldsOpenRecentAfterOpenAndTheSaveFormats) {
    // Set before the tree is built, because the submenu is filled at that time.
    app.ui_state.recentFiles = {"/tmp/one/a.dxf"};
    // The qualifier is needed: inside its own initializer a bare `tree` would name the variable
    // being declared.
    const auto tree = menus::tree(app);
    const auto& file = heading(tree, "File");
    // The size stands for "not found".
    std::size_t open_at = file.size();
    for (std::size_t i = 0; i < file.size(); ++i) {
        // Null for a submenu, which has no command to compare.
        const auto* it = std::get_if<Item>(&file[i].v);
        if (it != nullptr && it->command == "open") open_at = i;
    }
    // Covers both a missing open item and one with nothing after it. With 5 entries, not found
    // gives 6 < 5 and open in the last place gives 5 < 5, and both stop the test before the index
    // below.
    ASSERT_LT(open_at + 1, file.size());
    EXPECT_EQ(control::menu_json(file[open_at + 1]),
              sub("Open Recent", json::array({item("a.dxf", "ui.recent.0"),
                                              item("Clear Recent Files", "ui.recent.clear")})));

    const Entry* formats = find(file, "Default Save Format");
    ASSERT_NE(formats, nullptr);
    std::vector<std::string> commands;
    // `std::get` throws if a child is itself a submenu, so this also requires the list to be flat.
    for (const Entry& e : std::get<Submenu>(formats->v).children)
        commands.push_back(std::get<Item>(e.v).command);
    const std::vector<std::string> tail = {
        "ui.saveformat.dxf",   "ui.saveformat.dwg",   "ui.saveversion.2018", "ui.saveversion.2013",
        "ui.saveversion.2010", "ui.saveversion.2007", "ui.saveversion.2004", "ui.saveversion.2000"};
    ASSERT_GE(commands.size(), tail.size());
    // Compares just the last eight commands, in order; others may come before them. The 8 must be
    // kept equal to the length of `tail`, and the size check above keeps the subtraction within
    // the vector.
    EXPECT_EQ(std::vector<std::string>(commands.end() - 8, commands.end()), tail);
}

TEST_F(RealTree, InterfaceRowsUseTheirMenuCaptions) {
    const auto tree = menus::tree(app);
    for (const char* name : {"ViewCube", "UCS Icon"}) {
        const Entry* e = find(heading(tree, "View"), name);
        ASSERT_NE(e, nullptr) << name;
        const auto& children = std::get<Submenu>(e->v).children;
        // Checked before `children[0]` is read, and it also rules out a second entry beside "On".
        ASSERT_EQ(children.size(), 1u) << name;
        EXPECT_EQ(std::get<Item>(children[0].v).label, "On");
    }
    const Entry* help = find(heading(tree, "Help"), "Vantor CAD Help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(std::get<Item>(help->v).command, "ui.dialog.commands");
    EXPECT_EQ(std::get<Item>(help->v).shortcut, "F1");
    const Entry* layers = find(heading(tree, "Window"), "Layers");
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(std::get<Item>(layers->v).command, "ui.dialog.layers");
}

TEST_F(RealTree, EngineItemsNeedingADrawingAreDisabledWithoutOne) {
    // Builds a new tree on each call, because the enabled state is stored in the entries when the
    // tree is built. A missing item counts as not enabled; the last expectation, which needs true,
    // shows that it is there.
    auto close_enabled = [&] {
        const auto tree = menus::tree(app);
        const Entry* e = find(heading(tree, "File"), "Close");
        return e != nullptr && std::get<Item>(e->v).enabled;
    };
    EXPECT_FALSE(close_enabled());
    app.session.new_drawing(false);
    EXPECT_TRUE(close_enabled());
}

} // namespace
} // namespace zendral_ui::menus
