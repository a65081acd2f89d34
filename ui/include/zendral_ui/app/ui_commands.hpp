// The interface's own command table: the commands whose ids begin with "ui."
// and which the interface carries out itself. The menu bar places the rows
// that have a menu path; the tool palettes and the shortcut menus ask the
// table whether an id is an interface command and take its caption from
// `label`. Shortcuts here are display texts only ("Cmd" is Ctrl on this
// system); which keys run commands is the shortcut table's business.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zendral_ui::menus {

struct UiCommand {
    std::string_view id;
    std::string_view label;
    // Heading, nested submenus, caption; empty when the command is in no menu.
    std::vector<std::string_view> menu;
    std::optional<std::string_view> shortcut;
};

// The 56 rows, in menu order.
std::span<const UiCommand> ui_commands();

// The row with exactly this id; none for other ids (the recent-file ids
// "ui.recent.N" and "ui.recent.clear" are interface commands without a row).
const UiCommand* find_ui_command(std::string_view id);

} // namespace zendral_ui::menus
