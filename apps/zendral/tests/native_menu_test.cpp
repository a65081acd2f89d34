// The native menu-bar bridge over a builder that records what it is asked
// and can be told to refuse additions.
#include "zendral_app/native_menu.hpp"

#include <gtest/gtest.h>

#include <set>

#include "env_var.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/menus.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral::native_menu {
namespace {

using Kind = MemoryMenuBar::Kind;

// The menu bar in memory, refusing every addition whose text is in `refuse`.
class RecordingBuilder : public MemoryMenuBar {
  public:
    // Compared with the text as the builder receives it, after any translation. The transparent
    // comparison lets a string_view be looked up directly.
    std::set<std::string, std::less<>> refuse;
    // Submenus and command items in the order they were asked for, refused ones included; standard
    // items and separators are not logged here.
    std::vector<std::string> calls;

    // The call is logged before the refusal is decided, and a refused title never reaches the base
    // class, so no node exists for it.
    std::optional<Handle> submenu(std::string_view title, bool enabled) override {
        calls.push_back("submenu " + std::string(title));
        if (refuse.contains(title)) return std::nullopt;
        return MemoryMenuBar::submenu(title, enabled);
    }
    std::optional<Handle> append_item(Handle parent, std::string_view id, std::string_view text,
                                      bool enabled,
                                      const std::optional<Accelerator>& a) override {
        calls.push_back("item " + std::string(id) + " " + std::string(text));
        if (refuse.contains(text)) return std::nullopt;
        return MemoryMenuBar::append_item(parent, id, text, enabled, a);
    }
    std::optional<Handle> append_standard(Handle parent, std::string_view text) override {
        if (refuse.contains(text)) return std::nullopt;
        return MemoryMenuBar::append_standard(parent, text);
    }
    // Counted so that a test can tell a poll that changed no text from one that set the same text
    // again.
    void set_text(Handle item, std::string_view text) override {
        ++texts_set;
        MemoryMenuBar::set_text(item, text);
    }
    void set_enabled(Handle item, bool enabled) override {
        ++enabled_set;
        MemoryMenuBar::set_enabled(item, enabled);
    }
    int texts_set = 0;
    int enabled_set = 0;

    // The handle must come from this builder, since the node pointer is dereferenced unchecked.
    const Node& at(Handle h) const { return *node(h); }
    // The name may be an item's id, such as "zd-settings", or a shown text, such as "<de>File".
    // When nothing is found the test is marked failed and an empty node is returned, so the
    // caller's comparison still has something to read.
    const Node& named(std::string_view name) const {
        const auto h = find(name);
        EXPECT_TRUE(h) << name;
        static const Node none;
        return h ? at(*h) : none;
    }
    // The children of a node as "kind:text" lines.
    std::vector<std::string> outline(Handle h) const {
        std::vector<std::string> out;
        for (const Handle c : at(h).children) {
            const Node& n = at(c);
            const char* kind = n.kind == Kind::Separator  ? "-"
                               : n.kind == Kind::Standard ? "std:"
                               : n.kind == Kind::Submenu  ? "menu:"
                                                          : "item:";
            // A separator comes out as a bare "-" because its text is empty.
            out.push_back(kind + n.text);
        }
        return out;
    }
};

// Texts marked with their language, so that a retranslation shows.
Texts marked() {
    // The first function serves item texts and the second menu headings, so the brackets show
    // which one was used: in German, "Settings..." becomes "[de]Settings..." and "File" becomes
    // "<de>File".
    return Texts{[](std::string_view t, std::string_view l) {
                     return "[" + std::string(l) + "]" + std::string(t);
                 },
                 [](std::string_view t, std::string_view l) {
                     return "<" + std::string(l) + ">" + std::string(t);
                 }};
}

struct NativeMenuTest : ::testing::Test {
    zendral_ui::CadApp app = zendral_ui::CadApp::make(zendral_engine::Session::empty());
    RecordingBuilder b;
    zendral_ui::Frame frame;
    // The language is set explicitly, so that the expected "en" marks do not depend on the default
    // preference.
    void SetUp() override { app.ui_state.interfaceLanguage = zendral_ui::i18n::Preference::En; }
};

TEST_F(NativeMenuTest, InstallBuildsTheApplicationMenuThenEveryHeading) {
    const NativeMenu m = NativeMenu::install(b, app, marked());
    ASSERT_EQ(b.main(), m.menu_bar);
    const std::vector<Handle>& top = b.at(m.menu_bar).children;
    const std::vector<zendral_ui::menus::Menu> tree = zendral_ui::menus::tree(app);
    // The application menu comes first and is not part of the tree, so heading i of the tree sits
    // at top[i + 1].
    ASSERT_EQ(top.size(), tree.size() + 1);
    EXPECT_EQ(b.at(top[0]).text, "Vantor CAD"); // never translated
    EXPECT_EQ(b.outline(top[0]),
              (std::vector<std::string>{"item:[en]About Vantor CAD", "-", "item:[en]Settings...",
                                        "-", "std:[en]Services", "-", "std:[en]Hide Vantor CAD",
                                        "std:[en]Hide Others", "std:[en]Show All", "-",
                                        "std:[en]Quit Vantor CAD"}));
    // Each heading is in the submenu list with its handle, after the
    // submenus nested in it, the headings in tree order.
    std::size_t at = 0;
    // The position in the submenu list is not reset between headings. It steps over nested
    // submenus and moves forward only, so a heading listed out of tree order would run it off the
    // end and fail the assertion.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        EXPECT_EQ(b.at(top[i + 1]).text, "<en>" + tree[i].heading);
        while (at < m.submenus.size() && m.submenus[at].second != top[i + 1]) ++at;
        ASSERT_LT(at, m.submenus.size()) << tree[i].heading;
        // The list holds the untranslated heading beside the handle, which is what a later
        // language change translates from.
        EXPECT_EQ(m.submenus[at].first, tree[i].heading);
    }
    EXPECT_GT(m.submenus.size(), tree.size()); // the nested ones too
    EXPECT_EQ(m.items.at("zd-about").command, "ui.dialog.about");
    EXPECT_EQ(m.items.at("zd-settings").command, "options");
    EXPECT_EQ(b.named("zd-settings").accel,
              (Accelerator{.command = true, .key = "Comma"}));
    // Services, Hide Vantor CAD, Hide Others, Show All and Quit Vantor CAD.
    EXPECT_EQ(m.standard_items.size(), 5u);

    // The first command item of the tree is zd1, and every item of the tree
    // is in the table by its id with its untranslated label.
    const auto first = std::find_if(b.calls.begin(), b.calls.end(),
                                    [](const std::string& c) { return c.starts_with("item zd1 "); });
    ASSERT_NE(first, b.calls.end());
    // Numbered ids run from zd1 up to the counter. The two extra entries are zd-about and
    // zd-settings, whose fixed ids do not use it up.
    EXPECT_EQ(m.items.size(), m.id_counter + 2);
    for (const auto& [id, e] : m.items) {
        EXPECT_EQ(b.at(e.item).id, id);
        EXPECT_EQ(b.at(e.item).text, "[en]" + e.label);
    }
    // The recent files and the language are remembered as installed, and later polls compare the
    // app's state with them to find out what has changed.
    EXPECT_EQ(m.recent_files, app.ui_state.recentFiles);
    EXPECT_EQ(m.language, "en");
    EXPECT_EQ(m.last_refresh, 0.0);
}

TEST_F(NativeMenuTest, ARefusedAdditionLeavesOutOnlyWhatItMust) {
    // About refused: Settings and both separators are not added either.
    b.refuse = {"About Vantor CAD", "<en>Draw", "Hide Others"};
    NativeMenu m = NativeMenu::install(b, app, Texts::untranslated());
    const Handle app_menu = b.at(m.menu_bar).children[0];
    // Without About and Settings the menu opens with Services rather than a stray separator. Hide
    // Others goes alone, and the items on either side of it stay.
    EXPECT_EQ(b.outline(app_menu),
              (std::vector<std::string>{"std:Services", "-", "std:Hide Vantor CAD", "std:Show All",
                                        "-", "std:Quit Vantor CAD"}));
    EXPECT_FALSE(m.items.contains("zd-about"));
    EXPECT_FALSE(m.items.contains("zd-settings"));
    EXPECT_EQ(m.standard_items.size(), 4u);
    // Draw itself is refused (its title is refused, untranslated here as
    // "Draw"); every other heading is built.
    RecordingBuilder b2;
    b2.refuse = {"Draw", "Settings..."};
    // From here on the handles in m belong to b2 and must not be looked up in b.
    m = NativeMenu::install(b2, app, Texts::untranslated());
    // The application menu adds one to the headings of the tree and the refused Draw takes one
    // away, so the count equals the size of the tree.
    EXPECT_EQ(b2.at(m.menu_bar).children.size(), zendral_ui::menus::tree(app).size());
    EXPECT_FALSE(b2.find("Draw"));
    EXPECT_TRUE(b2.find("Modify"));
    // Settings refused: About and its separator stay, the second goes.
    EXPECT_EQ(b2.outline(b2.at(m.menu_bar).children[0])[0], "item:About Vantor CAD");
    EXPECT_EQ(b2.outline(b2.at(m.menu_bar).children[0])[1], "-");
    EXPECT_EQ(b2.outline(b2.at(m.menu_bar).children[0])[2], "std:Services");
}

TEST_F(NativeMenuTest, ShortcutsWithAModifierWordBecomeAccelerators) {
    const struct {
        const char* shortcut;
        std::optional<Accelerator> want;
    } cases[] = {
        {"Cmd+Shift+S", Accelerator{.command = true, .shift = true, .key = "S"}},
        {"Ctrl+Alt+Q", Accelerator{.ctrl = true, .alt = true, .key = "Q"}},
        {"Ctrl+F7", Accelerator{.ctrl = true, .key = "F7"}},
        {"F7", std::nullopt},
        {"Delete", std::nullopt},
        {"Shift+A", std::nullopt},     // no Cmd, Ctrl or Alt
        {"Ctrl+Banana", std::nullopt}, // the platform refuses it
        {"Ctrl+", std::nullopt},
    };
    // One of Cmd, Ctrl or Alt is required: "Ctrl+F7" is accepted where "F7" alone is not, and
    // Shift does not count. The builder is passed in because it has a say in which key names are
    // valid; an empty key, as in "Ctrl+", gives no accelerator either.
    for (const auto& c : cases) EXPECT_EQ(accel(b, c.shortcut), c.want) << c.shortcut;
}

TEST_F(NativeMenuTest, RecentFileItemsAreRebuiltWithNewIdsWhenTheListChanges) {
    NativeMenu m = NativeMenu::install(b, app, Texts::untranslated());
    const auto recent_ids = [&] {
        std::vector<std::uint64_t> out;
        // Clear Recent Files has a command with this prefix too, so it is collected with the
        // files. Checking the prefix first also keeps ids such as "zd-about" away from stoull,
        // which throws on text that is not a number.
        for (const auto& [id, e] : m.items)
            if (e.command.starts_with("ui.recent.")) out.push_back(std::stoull(id.substr(2)));
        return out;
    };
    const std::uint64_t before = m.id_counter;
    // The second round starts from a list that already has an item, so it also checks that the old
    // entries are removed from the table.
    for (const auto& files : {std::vector<std::string>{"/d/a.dxf"},
                              std::vector<std::string>{"/d/b.dxf", "/d/a.dxf"}}) {
        const std::uint64_t highest = m.id_counter;
        app.ui_state.recentFiles = files;
        m.poll(b, app, frame, Texts::untranslated(), 0.0);
        const std::vector<std::uint64_t> ids = recent_ids();
        ASSERT_EQ(ids.size(), files.size() + 1); // and "Clear Recent Files"
        // Ids are not reused, even for a file that stays in the list. A click still queued under
        // an old id therefore cannot start a different item.
        for (const std::uint64_t id : ids) EXPECT_GT(id, highest);
        std::vector<std::string> want;
        // The item shows the file name without its folder: "/d/a.dxf" becomes "a.dxf".
        for (const std::string& f : files) want.push_back("item:" + f.substr(3));
        want.push_back("item:Clear Recent Files");
        EXPECT_EQ(b.outline(*b.find("Open Recent")), want);
    }
    EXPECT_GT(m.id_counter, before);
    // An unchanged list rebuilds nothing.
    const std::uint64_t counter = m.id_counter;
    m.poll(b, app, frame, Texts::untranslated(), 0.0);
    // An id is spent on each rebuilt item, so a counter that stands still means that none was
    // built.
    EXPECT_EQ(m.id_counter, counter);
}

TEST_F(NativeMenuTest, ALanguageChangeRetranslatesEverythingButTheTitle) {
    NativeMenu m = NativeMenu::install(b, app, marked());
    m.poll(b, app, frame, marked(), 0.0);
    // Installation passes the texts when the items are added, so set_text() has not been called up
    // to here.
    EXPECT_EQ(b.texts_set, 0); // no change, no texts set
    app.ui_state.interfaceLanguage = zendral_ui::i18n::Preference::De;
    m.poll(b, app, frame, marked(), 0.0);
    EXPECT_EQ(m.language, "de");
    EXPECT_EQ(b.at(b.at(m.menu_bar).children[0]).text, "Vantor CAD");
    EXPECT_EQ(b.named("<de>File").kind, Kind::Submenu);
    EXPECT_TRUE(b.find("<de>Open Recent")); // a nested submenu
    // The new text is made from the stored label, not from the text on show, which would give
    // "[de][en]" and grow with each change.
    EXPECT_EQ(b.named("zd1").text.substr(0, 4), "[de]");
    // Index 4 is the last of the five standard items. They have no ids and are kept in a list of
    // their own, which the language change must cover as well.
    EXPECT_EQ(b.at(m.standard_items[4].second).text, "[de]Quit Vantor CAD");
}

TEST_F(NativeMenuTest, EnabledStatesFollowTheirChecksAtMostEvery300Milliseconds) {
    NativeMenu m = NativeMenu::install(b, app, Texts::untranslated());
    // An engine command of the menu that needs a drawing.
    std::optional<Handle> needs_doc;
    std::optional<Handle> ui_item;
    for (const auto& [id, e] : m.items) {
        const zendral_engine::CommandSpec* spec = zendral_engine::find_command(e.command);
        if (e.command.starts_with("ui.") && !ui_item) ui_item = e.item;
        // A result that tests true means that the command cannot run now, as the disabled state
        // expected below confirms. With an empty session this picks a command that lacks a
        // drawing. Commands without a check are passed over.
        if (spec && spec->enabled && spec->enabled(app.session) && !needs_doc) needs_doc = e.item;
    }
    ASSERT_TRUE(needs_doc && ui_item);
    // Both items are first put in the wrong state, so that the poll has to correct each of them
    // for the checks to pass.
    b.set_enabled(*needs_doc, true);
    b.set_enabled(*ui_item, false);
    m.poll(b, app, frame, Texts::untranslated(), 1000.0);
    EXPECT_FALSE(b.at(*needs_doc).enabled);
    // An item whose command starts with "ui." is enabled even though the session has no drawing.
    EXPECT_TRUE(b.at(*ui_item).enabled);
    app.session.new_drawing(false);
    m.poll(b, app, frame, Texts::untranslated(), 1299.0);
    // 1299 - 1000 = 299 ms since the last refresh, so the new drawing does not show yet. At 1300
    // the difference is exactly 300, which is enough.
    EXPECT_FALSE(b.at(*needs_doc).enabled); // not yet
    m.poll(b, app, frame, Texts::untranslated(), 1300.0);
    EXPECT_TRUE(b.at(*needs_doc).enabled);
}

TEST_F(NativeMenuTest, AClickDiscardsTypedTextAndStartsTheItemsCommand) {
    // The line command needs a drawing to run in, so one is opened before the click.
    app.session.new_drawing(false);
    NativeMenu m = NativeMenu::install(b, app, Texts::untranslated());
    std::string line_id;
    for (const auto& [id, e] : m.items)
        if (e.command == "line") line_id = id;
    ASSERT_FALSE(line_id.empty());
    app.cmdline.buffer = "cir";
    auto tx = b.click_sender();
    // Sent ahead of the real click, so it also checks that an unknown id does not stop the clicks
    // queued behind it.
    tx.send("zd-unknown"); // the platform's own items are not in the table
    tx.send(line_id);
    m.poll(b, app, frame, Texts::untranslated(), 0.0);
    // The half-typed "cir" must be gone before the command starts, or it would be left in the
    // command line of the running command.
    EXPECT_EQ(app.cmdline.buffer, "");
    ASSERT_TRUE(app.session.running);
    EXPECT_EQ(app.session.running->name, "line");
    // Zero asks for the next frame at once, so the started command shows without waiting for other
    // input.
    EXPECT_EQ(frame.repaint_after, 0.0);
    EXPECT_TRUE(b.take_clicks().empty());
}

TEST_F(NativeMenuTest, TheEnvironmentVariableKeepsTheNativeMenuAway) {
    std::optional<NativeMenu> menu;
    {
        // Set but empty still counts: it is the variable's presence that keeps the menu away, not
        // its value.
        EnvVar off("ZENDRAL_NO_NATIVE_MENU", "");
        drive(menu, b, app, frame, Texts::untranslated());
        EXPECT_FALSE(menu);
        EXPECT_FALSE(b.main());
    }
    // The variable is removed explicitly, so the rest also holds when the tests are run with it
    // set.
    EnvVar unset("ZENDRAL_NO_NATIVE_MENU", nullptr);
    // The caller owns the optional. drive() installs the menu while it is empty and polls the
    // existing one on later calls.
    drive(menu, b, app, frame, Texts::untranslated());
    ASSERT_TRUE(menu);
    const Handle bar = menu->menu_bar;
    app.ui_state.recentFiles = {"/x/y.dxf"};
    drive(menu, b, app, frame, Texts::untranslated()); // polls, never installs again
    EXPECT_EQ(menu->menu_bar, bar);
    // drive() is given no time and supplies its own, which is why the refresh time has left its
    // initial zero.
    EXPECT_GT(menu->last_refresh, 0.0);
    EXPECT_EQ(menu->recent_files, app.ui_state.recentFiles);
}

} // namespace
} // namespace zendral::native_menu
