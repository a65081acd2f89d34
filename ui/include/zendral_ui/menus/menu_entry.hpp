// One entry of the menu bar: an item that runs a command, or a submenu.
// Labels are source-language texts.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zendral_ui::menus {

struct Entry;

struct Item {
    std::string label;
    std::string command; // an engine command name or a "ui." command id
    std::optional<std::string> shortcut;
    bool enabled = true; // from the command's enabled check
    // Shown as written, not looked up in the interface catalog: the
    // keywords of a prompt and the values typed at it, which the command
    // line shows and takes in the same letters whatever the language.
    bool verbatim = false;
};

struct Submenu {
    std::string label;
    std::vector<Entry> children;
};

struct Entry {
    std::variant<Item, Submenu> v;
};

// An item without a shortcut.
inline Entry plain_item(std::string label, std::string command, bool enabled = true) {
    return Entry{Item{std::move(label), std::move(command), std::nullopt, enabled}};
}

// A menu drawn in sections with separators between them; empty sections
// and absent entries are left out as they are added.
using Sections = std::vector<std::vector<Entry>>;

inline void push(std::vector<Entry>& to, std::optional<Entry> entry) {
    if (entry) to.push_back(std::move(*entry));
}

inline void push_section(Sections& to, std::vector<Entry> section) {
    if (!section.empty()) to.push_back(std::move(section));
}

// One top-level menu of the menu bar.
struct Menu {
    std::string heading;
    std::vector<Entry> entries;
};

} // namespace zendral_ui::menus
