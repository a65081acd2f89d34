/*
 * Checks the table of interface commands as a whole, then looks rows up by their exact id and
 * compares label, menu path and shortcut. A second block in the same namespace checks how a recent
 * file's path is shortened to a caption. The cases are plain values, and no application object or
 * window is made.
 */
#include "zendral_ui/app/ui_commands.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zendral_ui::menus {
namespace {

TEST(UiCommands, TableHoldsEveryInterfaceCommandOnce) {
    const auto rows = ui_commands();
    ASSERT_EQ(rows.size(), 56u);
    std::set<std::string_view> ids;
    for (const UiCommand& row : rows) {
        EXPECT_TRUE(row.id.starts_with("ui.")) << row.id;
        EXPECT_TRUE(ids.insert(row.id).second) << "repeated " << row.id;
        // An empty path passes, as ui.noop has one; a path with a single part fails.
        EXPECT_NE(row.menu.size(), 1u) << row.id << ": a path needs a heading and a caption";
    }
    EXPECT_EQ(rows.front().id, "ui.spacemouse");
    EXPECT_EQ(rows.back().id, "ui.quit");
}

TEST(UiCommands, MenuCaptionMayDifferFromLabel) {
    struct Case {
        std::string_view id, label, caption;
        std::optional<std::string_view> shortcut;
    };
    const Case cases[] = {
        {"ui.dialog.layers", "Layer Properties Manager", "Layers", std::nullopt},
        {"ui.dialog.commands", "Command Reference", "Vantor CAD Help", "F1"},
        {"ui.toggle.viewcube", "ViewCube", "On", std::nullopt},
        {"ui.saveversion.2000", "Version 2000", "Version 2000", std::nullopt},
    };
    for (const Case& c : cases) {
        const UiCommand* row = find_ui_command(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->label, c.label);
        ASSERT_FALSE(row->menu.empty());
        EXPECT_EQ(row->menu.back(), c.caption);
        EXPECT_EQ(row->shortcut, c.shortcut);
    }
    // This row exists without a menu path, so a reader of menu.back() must check for an empty path
    // first.
    const UiCommand* noop = find_ui_command("ui.noop");
    ASSERT_NE(noop, nullptr);
    EXPECT_TRUE(noop->label.empty());
    EXPECT_TRUE(noop->menu.empty());
}

TEST(UiCommands, RecentFileIdsAreNotRows) {
    // The lookup does not trim, fold case or add the prefix.
    for (std::string_view id : {"ui.recent.0", "ui.recent.clear", "ui.open ", "UI.OPEN", "open"})
        EXPECT_EQ(find_ui_command(id), nullptr) << id;
    EXPECT_NE(find_ui_command("ui.open"), nullptr);
}

} // namespace
} // namespace zendral_ui::menus

#include "zendral_ui/app/menus.hpp"

namespace zendral_ui::menus {
namespace {

TEST(RecentFileCaption, LastOrdinaryComponentElseWholePath) {
    // A trailing slash is ignored. A last component of "." or ".." gives the whole path back, and
    // the byte 0xFF, which is not valid UTF-8, becomes U+FFFD.
    const std::pair<std::string_view, std::string> cases[] = {
        {"/home/ann/plans/Bracket.dxf", "Bracket.dxf"},
        {"/home/ann/plans/", "plans"},
        {"Bracket.DWG", "Bracket.DWG"},
        {"/", "/"},
        {"plans/..", "plans/.."},
        {".", "."},
        {"", ""},
        {"/tmp/bad\xff.dxf", "bad\xEF\xBF\xBD.dxf"},
    };
    for (const auto& [path, caption] : cases) EXPECT_EQ(file_name(path), caption) << path;
}

} // namespace
} // namespace zendral_ui::menus
