// One entry of the menu bar: an item that runs a command, or a submenu.
// Labels are source-language texts.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zendral_ui::menus {

struct Entry;

struct Item {
    std::string label;
    std::string command; // an engine command name or a "ui." command id
    std::optional<std::string> shortcut;
    bool enabled = true; // from the command's enabled check
};

struct Submenu {
    std::string label;
    std::vector<Entry> children;
};

struct Entry {
    std::variant<Item, Submenu> v;
};

// One top-level menu of the menu bar.
struct Menu {
    std::string heading;
    std::vector<Entry> entries;
};

} // namespace zendral_ui::menus
