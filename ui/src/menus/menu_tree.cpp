// Building the menu tree from the two command tables and the recent files.
#include <algorithm>
#include <filesystem>

#include "menus/shortcuts.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_ui/app/menus.hpp"

namespace zendral_ui::menus {

namespace {

// Places an item by its menu path: the first text names a heading, the middle
// texts nested submenus (created at the end of their list when missing), the
// last text the caption (the caption source when empty). Paths that name no
// heading, or name nothing but a heading, place nothing.
template <class Text>
void place(std::vector<Menu>& menus, const std::vector<Text>& path, std::string_view caption,
           Item item) {
    if (path.size() < 2) return;
    const auto heading = std::find_if(menus.begin(), menus.end(), [&](const Menu& m) {
        return m.heading == std::string_view(path.front());
    });
    if (heading == menus.end()) return;
    std::vector<Entry>* list = &heading->entries;
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        const std::string_view name(path[i]);
        // Only a submenu of that name is descended into; an item with the
        // same caption is not.
        const auto sub = std::find_if(list->begin(), list->end(), [&](const Entry& e) {
            const auto* s = std::get_if<Submenu>(&e.v);
            return s != nullptr && s->label == name;
        });
        if (sub == list->end()) {
            list->push_back(Entry{Submenu{std::string(name), {}}});
            list = &std::get<Submenu>(list->back().v).children;
        } else {
            list = &std::get<Submenu>(sub->v).children;
        }
    }
    const std::string_view last(path.back());
    item.label = std::string(last.empty() ? caption : last);
    list->push_back(Entry{std::move(item)});
}

} // namespace

std::vector<Entry> recent_entries(const std::vector<std::string>& recent_files) {
    std::vector<Entry> out;
    for (std::size_t n = 0; n < recent_files.size(); ++n) {
        out.push_back(Entry{Item{file_name(recent_files[n]), "ui.recent." + std::to_string(n),
                                 std::nullopt, true}});
    }
    out.push_back(
        Entry{Item{"Clear Recent Files", "ui.recent.clear", std::nullopt, !recent_files.empty()}});
    return out;
}

std::vector<Entry> recent_entries(const CadApp& app) {
    return recent_entries(app.ui_state.recentFiles);
}

std::vector<Menu> build_tree(std::span<const zendral_engine::CommandSpec> commands,
                             const zendral_engine::SessionView& session,
                             std::span<const UiCommand> ui_rows,
                             const std::vector<std::string>& recent_files) {
    std::vector<Menu> menus;
    for (std::string_view heading : kHeadings) menus.push_back(Menu{std::string(heading), {}});

    for (const zendral_engine::CommandSpec& spec : commands) {
        if (spec.menu.empty()) continue;
        const bool enabled = spec.enabled == nullptr || !spec.enabled(session).has_value();
        Item item{{}, std::string(spec.name), shown_shortcut(spec.shortcut), enabled};
        place(menus, spec.menu, spec.title, std::move(item));
    }
    for (const UiCommand& row : ui_rows) {
        if (row.menu.empty()) continue;
        Item item{{}, std::string(row.id), shown_shortcut(row.shortcut), true};
        place(menus, row.menu, row.label, std::move(item));
    }

    // "Open Recent" follows the File menu's own "open" item; submenus are not
    // searched for it.
    const auto file =
        std::find_if(menus.begin(), menus.end(), [](const Menu& m) { return m.heading == "File"; });
    if (file != menus.end()) {
        auto& entries = file->entries;
        const auto open = std::find_if(entries.begin(), entries.end(), [](const Entry& e) {
            const auto* item = std::get_if<Item>(&e.v);
            return item != nullptr && item->command == "open";
        });
        const auto at = open == entries.end() ? entries.begin() : open + 1;
        entries.insert(at, Entry{Submenu{"Open Recent", recent_entries(recent_files)}});
    }
    return menus;
}

namespace {

// The item that runs this command, in the menus or their submenus.
Item* find_item(std::vector<Entry>& entries, std::string_view command) {
    for (Entry& e : entries) {
        if (auto* item = std::get_if<Item>(&e.v); item != nullptr && item->command == command)
            return item;
        if (auto* sub = std::get_if<Submenu>(&e.v))
            if (Item* found = find_item(sub->children, command)) return found;
    }
    return nullptr;
}

} // namespace

std::vector<Menu> tree(const CadApp& app) {
    std::vector<Menu> menus = build_tree(zendral_engine::command_specs(), app.session,
                                         ui_commands(), app.ui_state.recentFiles);
    // A save format this build cannot write is shown but cannot be chosen,
    // as in Options.
    if (!save_format_writable(app, SaveFormat::Dwg))
        for (Menu& m : menus)
            if (Item* dwg = find_item(m.entries, "ui.saveformat.dwg")) dwg->enabled = false;
    return menus;
}

std::string file_name(std::string_view path) {
    std::filesystem::path p{std::string(path)};
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path(); // "a/b/" names b
    const std::string last = p.filename().string();
    if (last.empty() || last == "." || last == "..") return std::string(path);
    return zendral_base::utf8::lossy(last);
}

} // namespace zendral_ui::menus
