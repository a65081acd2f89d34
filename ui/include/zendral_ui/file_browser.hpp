// The in-window file browser behind the open and save dialogs: the folder
// being shown, its folders then its files that pass the chosen filter, a name
// field and the filter selector. The logic here runs without a window; the
// drawing is one thin function over it.
//
//   FileBrowser b = FileBrowser::open_at(start, BrowserMode::Save, filters, "Plan.dxf");
//   b.enter("projects");                 // a folder of the listing
//   std::optional<std::string> path = b.choose();
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_ui/input.hpp"

namespace zendral_ui {

struct BrowserFilter {
    std::string label;                   // as shown
    std::vector<std::string> extensions; // lower case, without the dot; "*" is any file
    friend bool operator==(const BrowserFilter&, const BrowserFilter&) = default;
};

struct BrowserEntry {
    std::string name; // invalid UTF-8 replaced
    bool folder = false;
    friend bool operator==(const BrowserEntry&, const BrowserEntry&) = default;
};

enum class BrowserMode { Open, Save };

// Whether a file name passes the filter (extension in any ASCII case).
bool passes(const BrowserFilter& filter, std::string_view file_name);

// The folder's subfolders, then its files that pass the filter, each group
// sorted by name. Names with a leading dot are hidden; an unreadable folder
// lists nothing.
std::vector<BrowserEntry> list_entries(const std::filesystem::path& folder,
                                       const BrowserFilter& filter);

// The name to save under: unchanged when it already ends in one of the
// filter's extensions (any case) or the filter takes any file, else with the
// filter's first extension appended after a full stop.
std::string save_name(std::string_view name, const BrowserFilter& filter);

struct FileBrowser {
    BrowserMode mode = BrowserMode::Open;
    std::vector<BrowserFilter> filters;
    std::size_t filter = 0; // index into `filters`
    std::filesystem::path folder;
    std::string name; // the name field
    std::vector<BrowserEntry> entries;

    static FileBrowser open_at(std::filesystem::path folder, BrowserMode mode,
                               std::vector<BrowserFilter> filters, std::string name = {});

    // Lists the current folder again with the current filter.
    void refresh();
    // Picks another filter (ignored when out of range) and lists again.
    void select_filter(std::size_t index);
    // Shows the folder above; at the root nothing changes.
    void up();
    // Shows a subfolder of the current folder.
    void enter(std::string_view folder_name);
    // A click on an entry: a folder is entered, a file fills the name field.
    void pick(const BrowserEntry& entry);
    // The path that Open or Save gives: the name field (a path of its own
    // when absolute, else inside the folder), with the save extension in the
    // save mode; none for an empty name. In the open mode a name that is a
    // folder is entered instead and gives none.
    std::optional<std::string> choose();
};

// Draws the modal browser window. Gives the chosen path once the user
// confirms, an empty text when the user cancels, and none while the window
// stays open. `title` is also the popup's id.
std::optional<std::string> draw_file_browser(FileBrowser& browser, const char* title);

// Shows the browser modally over the open window (`shell::modal`) and gives
// the chosen path; none when the user cancels, when the window is asked to
// close meanwhile, or when no window is open. `raw_input_hook` may add
// synthetic input to each of its frames.
std::optional<std::string>
run_file_browser(FileBrowser browser, const char* title,
                 const std::function<void(RawInput&)>& raw_input_hook = {});

} // namespace zendral_ui
