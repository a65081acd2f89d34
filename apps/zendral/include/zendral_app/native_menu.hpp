// The menu tree in the system's menu bar. `NativeMenu` builds the bar once
// through a `Builder` (the platform's menu-bar interface), keeps which
// native item stands for which command, and every frame starts the commands
// of clicked items, rebuilds "Open Recent" when the recent files change,
// sets every text again when the interface language changes and refreshes
// which items are enabled at most every 300 milliseconds.
//
// This desktop has no system menu bar: `MemoryMenuBar` is the builder here,
// a menu bar held in memory beside the in-window one, which stays the bar
// the user sees. With ZENDRAL_NO_NATIVE_MENU set (to anything, even empty)
// no native menu is made.
//
//   std::optional<NativeMenu> menu;
//   native_menu::drive(menu, builder, cad, frame, texts);   // every frame
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_base/channel.hpp"
#include "zendral_ui/menus/menu_entry.hpp"

namespace zendral_ui {
struct CadApp;
struct Frame;
} // namespace zendral_ui

namespace zendral::native_menu {

// A menu bar, submenu or item of the platform.
using Handle = std::uint64_t;

// A key combination the platform accepts: modifier words and a key.
struct Accelerator {
    bool command = false;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    std::string key;
    friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// The platform's menu-bar interface. Additions fail with no handle.
class Builder {
  public:
    virtual ~Builder() = default;
    virtual Handle menu_bar() = 0;
    virtual std::optional<Handle> submenu(std::string_view title, bool enabled) = 0;
    virtual bool append_submenu(Handle parent, Handle submenu) = 0;
    virtual std::optional<Handle> append_item(Handle parent, std::string_view id,
                                              std::string_view text, bool enabled,
                                              const std::optional<Accelerator>& accel) = 0;
    // A standard item the platform handles itself ("Services", "Hide ...").
    virtual std::optional<Handle> append_standard(Handle parent, std::string_view text) = 0;
    virtual bool append_separator(Handle parent) = 0;
    virtual void remove_all(Handle submenu) = 0;
    virtual void set_text(Handle item, std::string_view text) = 0;
    virtual void set_enabled(Handle item, bool enabled) = 0;
    virtual void make_main(Handle bar) = 0;
    // The platform's reading of an accelerator text ("CMD+SHIFT+S").
    virtual std::optional<Accelerator> parse_accelerator(std::string_view text) = 0;
    // The ids of the items clicked since the last call, without waiting.
    virtual std::vector<std::string> take_clicks() = 0;
};

// A menu bar kept in memory: every node with its kind, text, id, enabled
// state, accelerator and children. Clicks arrive on its channel from any
// thread.
class MemoryMenuBar : public Builder {
  public:
    enum class Kind : std::uint8_t { Bar, Submenu, Item, Standard, Separator };
    struct Node {
        Kind kind = Kind::Item;
        std::string text;
        std::string id;
        bool enabled = true;
        std::optional<Accelerator> accel;
        std::vector<Handle> children;
    };

    MemoryMenuBar();
    Handle menu_bar() override;
    std::optional<Handle> submenu(std::string_view title, bool enabled) override;
    bool append_submenu(Handle parent, Handle submenu) override;
    std::optional<Handle> append_item(Handle parent, std::string_view id, std::string_view text,
                                      bool enabled,
                                      const std::optional<Accelerator>& accel) override;
    std::optional<Handle> append_standard(Handle parent, std::string_view text) override;
    bool append_separator(Handle parent) override;
    void remove_all(Handle submenu) override;
    void set_text(Handle item, std::string_view text) override;
    void set_enabled(Handle item, bool enabled) override;
    void make_main(Handle bar) override;
    // Modifier words CMD, CTRL, ALT and SHIFT joined by "+" to one key; the
    // key a letter, digit, F1 to F24 or a named key.
    std::optional<Accelerator> parse_accelerator(std::string_view text) override;
    std::vector<std::string> take_clicks() override;

    // What the platform does when the user picks an item.
    zendral_base::Sender<std::string> click_sender() const { return clicks_.first; }
    const Node* node(Handle h) const;
    // The item or submenu whose id (items) or text (submenus) is `name`,
    // searched from the main bar depth first.
    std::optional<Handle> find(std::string_view name) const;
    std::optional<Handle> main() const { return main_; }

  protected:
    std::optional<Handle> add(Node node);
    std::map<Handle, Node> nodes_;
    Handle next_ = 1;
    std::optional<Handle> main_;
    std::pair<zendral_base::Sender<std::string>, zendral_base::Receiver<std::string>> clicks_;
};

// How texts are shown in a language: items and standard items with
// `item`, headings and submenus with `menu`.
struct Texts {
    std::function<std::string(std::string_view text, std::string_view language)> item;
    std::function<std::string(std::string_view text, std::string_view language)> menu;
    // Texts as they are written.
    static Texts untranslated();
};

// A native item: the command it starts, its untranslated label and handle.
struct ItemEntry {
    std::string command;
    std::string label;
    Handle item = 0;
};
using ItemTable = std::map<std::string, ItemEntry, std::less<>>;
using Labelled = std::vector<std::pair<std::string, Handle>>;

struct NativeMenu {
    Handle menu_bar = 0;
    ItemTable items;
    Labelled submenus;       // every heading and nested submenu, in build order
    Labelled standard_items; // the application menu's five standard items
    std::vector<std::string> recent_files;
    std::string language;
    double last_refresh = 0.0; // milliseconds since the epoch
    std::uint64_t id_counter = 0;

    // Builds the bar from the menu tree and makes it the application's.
    static NativeMenu install(Builder& builder, const zendral_ui::CadApp& app, const Texts& texts);
    // One frame: clicks, recent files, language, enabled states (the last
    // at most every 300 milliseconds of `now_ms`).
    void poll(Builder& builder, zendral_ui::CadApp& app, zendral_ui::Frame& frame,
              const Texts& texts, double now_ms);
    // Rebuilds "Open Recent" when the recent files differ from the copy.
    void refresh_recent(Builder& builder, const zendral_ui::CadApp& app, const Texts& texts);
};

// Adds items and submenus for `entries` under `parent`.
void build(Builder& builder, Handle parent, const std::vector<zendral_ui::menus::Entry>& entries,
           ItemTable& items, Labelled& submenus, std::uint64_t& id_counter,
           std::string_view language, const Texts& texts);

// The accelerator of a shortcut text: none without "Cmd", "Ctrl" or "Alt",
// else the builder's reading of it with the modifier words in capitals.
std::optional<Accelerator> accel(Builder& builder, std::string_view shortcut);

// The step the application's frame logic runs first: installs the menu
// while there is none and ZENDRAL_NO_NATIVE_MENU is unset, else polls it.
void drive(std::optional<NativeMenu>& menu, Builder& builder, zendral_ui::CadApp& app,
           zendral_ui::Frame& frame, const Texts& texts);

} // namespace zendral::native_menu
