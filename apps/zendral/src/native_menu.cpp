// The menu tree in the system's menu bar, and the menu bar kept in memory
// that stands for the system's on this desktop.
#include "zendral_app/native_menu.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "zendral_engine/command_table.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/menus.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral::native_menu {

// --- The menu bar in memory ---

MemoryMenuBar::MemoryMenuBar() : clicks_(zendral_base::channel<std::string>()) {}

// Every call yields a handle, which is why callers in this class dereference the result unchecked.
// The node hangs under no parent until a caller links it.
std::optional<Handle> MemoryMenuBar::add(Node node) {
    const Handle h = next_++;
    nodes_.emplace(h, std::move(node));
    return h;
}

Handle MemoryMenuBar::menu_bar() {
    return *add(Node{Kind::Bar, {}, {}, true, std::nullopt, {}});
}

std::optional<Handle> MemoryMenuBar::submenu(std::string_view title, bool enabled) {
    return add(Node{Kind::Submenu, std::string(title), {}, enabled, std::nullopt, {}});
}

bool MemoryMenuBar::append_submenu(Handle parent, Handle submenu) {
    const auto p = nodes_.find(parent);
    // A bar may be a parent here, unlike in the append functions below, which accept a submenu
    // only.
    if (p == nodes_.end() || !nodes_.contains(submenu) || p->second.kind == Kind::Item) {
        return false;
    }
    p->second.children.push_back(submenu);
    return true;
}

std::optional<Handle> MemoryMenuBar::append_item(Handle parent, std::string_view id,
                                                 std::string_view text, bool enabled,
                                                 const std::optional<Accelerator>& accel) {
    const auto p = nodes_.find(parent);
    if (p == nodes_.end() || p->second.kind != Kind::Submenu) return std::nullopt;
    const Handle h = *add(Node{Kind::Item, std::string(text), std::string(id), enabled, accel, {}});
    // The parent is looked up again rather than through p, because add has inserted into nodes_ in
    // between.
    nodes_.at(parent).children.push_back(h);
    return h;
}

std::optional<Handle> MemoryMenuBar::append_standard(Handle parent, std::string_view text) {
    const auto p = nodes_.find(parent);
    if (p == nodes_.end() || p->second.kind != Kind::Submenu) return std::nullopt;
    const Handle h = *add(Node{Kind::Standard, std::string(text), {}, true, std::nullopt, {}});
    nodes_.at(parent).children.push_back(h);
    return h;
}

bool MemoryMenuBar::append_separator(Handle parent) {
    const auto p = nodes_.find(parent);
    if (p == nodes_.end() || p->second.kind != Kind::Submenu) return false;
    const Handle h = *add(Node{Kind::Separator, {}, {}, true, std::nullopt, {}});
    nodes_.at(parent).children.push_back(h);
    return true;
}

// Empties the submenu but keeps its own node and handle, so it can be filled again. Descendants
// are erased with a work list instead of recursion.
void MemoryMenuBar::remove_all(Handle submenu) {
    const auto p = nodes_.find(submenu);
    if (p == nodes_.end()) return;
    std::vector<Handle> gone = std::move(p->second.children);
    p->second.children.clear();
    while (!gone.empty()) {
        const Handle h = gone.back();
        gone.pop_back();
        const auto n = nodes_.find(h);
        if (n == nodes_.end()) continue;
        // The children's handles must be copied out before the erase, which destroys the list that
        // holds them.
        gone.insert(gone.end(), n->second.children.begin(), n->second.children.end());
        nodes_.erase(n);
    }
}

void MemoryMenuBar::set_text(Handle item, std::string_view text) {
    if (const auto n = nodes_.find(item); n != nodes_.end()) n->second.text = std::string(text);
}

void MemoryMenuBar::set_enabled(Handle item, bool enabled) {
    if (const auto n = nodes_.find(item); n != nodes_.end()) n->second.enabled = enabled;
}

void MemoryMenuBar::make_main(Handle bar) {
    if (nodes_.contains(bar)) main_ = bar;
}

// Reads modifiers separated by plus signs and then exactly one key. "CMD+SHIFT+S" sets command and
// shift with key "S"; "CMD+" fails because its last word is empty, and "S+CMD" because "S" is no
// modifier. Words are compared with case, so "Cmd" is refused here and accel converts it first.
std::optional<Accelerator> MemoryMenuBar::parse_accelerator(std::string_view text) {
    static constexpr std::string_view kNamed[] = {
        "Comma", "Period", "Slash",  "Minus",     "Equal",  "Plus", "Space",
        "Tab",   "Enter",  "Escape", "Backspace", "Delete", "Home", "End",
        "PageUp", "PageDown", "Up", "Down", "Left", "Right", "Insert"};
    Accelerator a;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        // At the last word plus is npos; the length is then larger than what remains, and substr
        // stops at the end of the text.
        const std::string_view word = text.substr(start, plus - start);
        if (plus == std::string_view::npos) {
            const bool single = word.size() == 1 && std::isalnum(static_cast<unsigned char>(word[0]));
            bool function = false;
            if (word.size() >= 2 && word.size() <= 3 && word[0] == 'F') {
                const int n = std::atoi(std::string(word.substr(1)).c_str());
                // Comparing the number's text with the word refuses what atoi lets through: "F1x"
                // gives 1 but "1" is not "1x", and "F05" gives 5 but "5" is not "05".
                function = n >= 1 && n <= 24 && std::to_string(n) == word.substr(1);
            }
            const bool named = std::find(std::begin(kNamed), std::end(kNamed), word) !=
                               std::end(kNamed);
            if (!single && !function && !named) return std::nullopt;
            a.key = std::string(word);
            return a;
        }
        if (word == "CMD") {
            a.command = true;
        } else if (word == "CTRL") {
            a.ctrl = true;
        } else if (word == "ALT") {
            a.alt = true;
        } else if (word == "SHIFT") {
            a.shift = true;
        } else {
            return std::nullopt;
        }
        start = plus + 1;
    }
}

// Takes what is waiting in the channel without blocking; any state other than Value ends the loop,
// so no clicks gives an empty list.
std::vector<std::string> MemoryMenuBar::take_clicks() {
    std::vector<std::string> out;
    while (true) {
        auto got = clicks_.second.try_recv();
        if (got.state != zendral_base::RecvState::Value) return out;
        out.push_back(std::move(*got.value));
    }
}

const MemoryMenuBar::Node* MemoryMenuBar::node(Handle h) const {
    const auto n = nodes_.find(h);
    return n == nodes_.end() ? nullptr : &n->second;
}

// Searches only the tree below the main bar, so nothing is found before make_main. Items match by
// id and submenus by their shown text, which changes with the language.
std::optional<Handle> MemoryMenuBar::find(std::string_view name) const {
    if (!main_) return std::nullopt;
    std::vector<Handle> todo{*main_};
    while (!todo.empty()) {
        const Handle h = todo.back();
        todo.pop_back();
        const Node* n = node(h);
        if (n == nullptr) continue;
        if ((n->kind == Kind::Item && n->id == name) ||
            (n->kind == Kind::Submenu && n->text == name)) {
            return h;
        }
        // Pushed in reverse because the list is taken from its end: children A, B go in as B, A,
        // and A with all below it is searched before B.
        todo.insert(todo.end(), n->children.rbegin(), n->children.rend());
    }
    return std::nullopt;
}

// --- The bridge ---

Texts Texts::untranslated() {
    const auto same = [](std::string_view text, std::string_view) { return std::string(text); };
    return Texts{same, same};
}

namespace {

constexpr std::string_view kAppTitle = "Vantor CAD";
constexpr std::string_view kAbout = "About Vantor CAD";
constexpr std::string_view kSettings = "Settings...";
// The order matters: install places separators by index into this list.
constexpr std::string_view kStandard[] = {"Services", "Hide Vantor CAD", "Hide Others",
                                          "Show All", "Quit Vantor CAD"};

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contained the searched
    // word would not be replaced again without end.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
}

} // namespace

// Gives a shortcut to the menu only if it has Cmd, Ctrl or Alt; "Delete" or "Shift+A" yields none,
// so the menu does not claim keys that are also typed plainly. "Cmd+Shift+S" becomes "CMD+SHIFT+S"
// for the builder's parser.
std::optional<Accelerator> accel(Builder& builder, std::string_view shortcut) {
    if (shortcut.find("Cmd") == std::string_view::npos &&
        shortcut.find("Ctrl") == std::string_view::npos &&
        shortcut.find("Alt") == std::string_view::npos) {
        return std::nullopt;
    }
    std::string text(shortcut);
    replace_all(text, "Cmd", "CMD");
    replace_all(text, "Alt", "ALT");
    replace_all(text, "Shift", "SHIFT");
    replace_all(text, "Ctrl", "CTRL");
    return builder.parse_accelerator(text);
}

// Adds the entries below parent in order and calls itself for nested submenus. The tables keep the
// untranslated labels beside the handles, so that poll can translate them anew when the language
// changes. A submenu or item the builder refuses is left out and the rest still goes in.
void build(Builder& builder, Handle parent, const std::vector<zendral_ui::menus::Entry>& entries,
           ItemTable& items, Labelled& submenus, std::uint64_t& id_counter,
           std::string_view language, const Texts& texts) {
    for (const zendral_ui::menus::Entry& entry : entries) {
        if (const auto* sub = std::get_if<zendral_ui::menus::Submenu>(&entry.v)) {
            const std::optional<Handle> h = builder.submenu(texts.menu(sub->label, language), true);
            if (!h) continue;
            // The submenu is filled before it is attached to its parent, and its nested submenus
            // enter the list ahead of it.
            build(builder, *h, sub->children, items, submenus, id_counter, language, texts);
            (void)builder.append_submenu(parent, *h);
            submenus.emplace_back(sub->label, *h);
            continue;
        }
        const auto& item = std::get<zendral_ui::menus::Item>(entry.v);
        // Ids are never reused, so a click meant for a removed item cannot
        // reach another.
        const std::string id = "zd" + std::to_string(++id_counter);
        // A shortcut that cannot be parsed leaves the item without an accelerator; the item is
        // added all the same.
        const std::optional<Accelerator> a =
            item.shortcut ? accel(builder, *item.shortcut) : std::nullopt;
        const std::optional<Handle> h =
            builder.append_item(parent, id, texts.item(item.label, language), item.enabled, a);
        if (h) items[id] = ItemEntry{item.command, item.label, *h};
    }
}

// Builds the whole bar once: the application menu first, then one menu for each heading of the
// tree. The returned tables are what poll later uses to match clicks, relabel and enable items.
NativeMenu NativeMenu::install(Builder& builder, const zendral_ui::CadApp& app,
                               const Texts& texts) {
    NativeMenu m;
    m.menu_bar = builder.menu_bar();
    m.language = app.language();
    const std::string_view lang = m.language;

    if (const std::optional<Handle> app_menu = builder.submenu(kAppTitle, true)) {
        // About, a separator, Settings and a separator: the first failure
        // ends these four.
        const std::optional<Handle> about =
            builder.append_item(*app_menu, "zd-about", texts.item(kAbout, lang), true, std::nullopt);
        std::optional<Handle> settings;
        if (about) {
            m.items["zd-about"] = ItemEntry{"ui.dialog.about", std::string(kAbout), *about};
            if (builder.append_separator(*app_menu)) {
                settings = builder.append_item(*app_menu, "zd-settings",
                                               texts.item(kSettings, lang), true,
                                               accel(builder, "Cmd+Comma"));
            }
        }
        if (settings) {
            m.items["zd-settings"] = ItemEntry{"options", std::string(kSettings), *settings};
            (void)builder.append_separator(*app_menu);
        }
        for (std::size_t i = 0; i < std::size(kStandard); ++i) {
            if (const auto h = builder.append_standard(*app_menu, texts.item(kStandard[i], lang))) {
                m.standard_items.emplace_back(std::string(kStandard[i]), *h);
            }
            // Separators follow "Services" (index 0) and "Show All" (index 3), which sets the
            // hiding entries apart as a group and leaves the quit entry alone at the end.
            if (i == 0 || i == 3) (void)builder.append_separator(*app_menu);
        }
        (void)builder.append_submenu(m.menu_bar, *app_menu);
    }

    for (const zendral_ui::menus::Menu& menu : zendral_ui::menus::tree(app)) {
        const std::optional<Handle> h = builder.submenu(texts.menu(menu.heading, lang), true);
        if (!h) continue;
        build(builder, *h, menu.entries, m.items, m.submenus, m.id_counter, lang, texts);
        (void)builder.append_submenu(m.menu_bar, *h);
        m.submenus.emplace_back(menu.heading, *h);
    }
    // The bar becomes the main one only after its menus are attached.
    builder.make_main(m.menu_bar);
    // Remembers the list the tree was just built from, so the first refresh_recent does not
    // rebuild it for nothing.
    m.recent_files = app.ui_state.recentFiles;
    return m;
}

void NativeMenu::refresh_recent(Builder& builder, const zendral_ui::CadApp& app,
                                const Texts& texts) {
    if (app.ui_state.recentFiles == recent_files) return;
    recent_files = app.ui_state.recentFiles;
    // The rows go before their menu items do, or poll would keep setting texts and states through
    // removed handles. A late click on an old entry then finds no row and is ignored.
    std::erase_if(items, [](const auto& e) { return e.second.command.starts_with("ui.recent."); });
    const std::vector<zendral_ui::menus::Entry> entries = zendral_ui::menus::recent_entries(app);
    // Building adds to the list being walked; walk a copy of the old one.
    const Labelled before = submenus;
    for (const auto& [label, handle] : before) {
        // Compared with the untranslated label, so the match holds in every language.
        if (label != "Open Recent") continue;
        builder.remove_all(handle);
        build(builder, handle, entries, items, submenus, id_counter, language, texts);
    }
}

// Runs the clicked commands first, so that a recent file or language they change is already picked
// up by the steps below in the same call.
void NativeMenu::poll(Builder& builder, zendral_ui::CadApp& app, zendral_ui::Frame& frame,
                      const Texts& texts, double now_ms) {
    for (const std::string& id : builder.take_clicks()) {
        const auto it = items.find(id);
        if (it == items.end()) continue; // a standard item: the platform's own
        const std::string command = it->second.command;
        // Text still standing in the command line is dropped, so it does not mix with the command
        // started from the menu.
        app.cmdline.buffer.clear();
        app.start(command);
        frame.request_repaint();
    }

    // Must come before the language check: new entries are built in the language still stored
    // here, and a change found below then relabels them along with the rest.
    refresh_recent(builder, app, texts);

    if (std::string now = app.language(); now != language) {
        language = std::move(now);
        for (const auto& [id, e] : items) builder.set_text(e.item, texts.item(e.label, language));
        for (const auto& [label, h] : standard_items) builder.set_text(h, texts.item(label, language));
        for (const auto& [label, h] : submenus) builder.set_text(h, texts.menu(label, language));
    }

    // Texts are refreshed on every call, but enabled states at most every 300 ms: after a refresh
    // at 1000, a call at 1299 returns here and one at 1300 goes on.
    if (now_ms - last_refresh < 300.0) return;
    last_refresh = now_ms;
    for (const auto& [id, e] : items) {
        const zendral_engine::CommandSpec* spec = zendral_engine::find_command(e.command);
        // A command that is not in the table, or has no test, stays enabled. Where there is a
        // test, a returned value means the command is not available now.
        const bool enabled =
            spec == nullptr || spec->enabled == nullptr || !spec->enabled(app.session).has_value();
        builder.set_enabled(e.item, enabled);
    }
}

// The first call only installs the menu; polling starts with the next.
void drive(std::optional<NativeMenu>& menu, Builder& builder, zendral_ui::CadApp& app,
           zendral_ui::Frame& frame, const Texts& texts) {
    if (!menu) {
        // Only the variable's presence counts, so an empty value turns the menu off too.
        if (std::getenv("ZENDRAL_NO_NATIVE_MENU") != nullptr) return;
        menu = NativeMenu::install(builder, app, texts);
        return;
    }
    const double now_ms = std::chrono::duration<double, std::milli>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    menu->poll(builder, app, frame, texts, now_ms);
}

} // namespace zendral::native_menu
