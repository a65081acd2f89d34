// The file dialogs: an in-window file browser with named filters. The open
// dialog offers drawings, SVG drawings and all files; the save dialog offers
// six types, the one the suggested name ends in first.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_ui/app.hpp"
#include "zendral_ui/dialogs/file_browser.hpp"

namespace zendral::dialogs {

// The browser's own filter and entry records.
using Filter = zendral_ui::BrowserFilter;
using Entry = zendral_ui::BrowserEntry;

// "Drawings (DWG, DXF)", "SVG drawings (SVG, SVGZ)", "All files".
std::vector<Filter> open_filters();
// DXF, DWG, DWT, SVG, PNG, PDF, the one the lowered name ends in (after a
// full stop) moved first; for a name ending in ".json" (an exported user
// profile) only "Profile (JSON)".
std::vector<Filter> filters_for_save(std::string_view suggested);

// Whether a file name passes the filter (extension in any letter case).
inline bool accepts(const Filter& filter, std::string_view file_name) {
    return zendral_ui::passes(filter, file_name);
}

// What the browser lists in a folder: its subfolders, then the files that
// pass the filter, each group by name; hidden entries left out.
inline std::vector<Entry> list_folder(const std::filesystem::path& folder, const Filter& filter) {
    return zendral_ui::list_entries(folder, filter);
}

// The user's documents folder: XDG_DOCUMENTS_DIR of the user-dirs.dirs file
// (in XDG_CONFIG_HOME, else ~/.config) when that folder exists, else
// ~/Documents when it exists, else the home folder, else the root.
std::filesystem::path documents_folder();

// Where a dialog starts: the folder it is given (the current drawing's or
// the last one used, see `CadApp::dialog_folder`) while it is a folder, else
// the documents folder. Never the process's working folder.
std::filesystem::path start_folder(const std::filesystem::path& given);

// The open dialog's browser in the start folder: the given types, or the
// open filters when none are given.
zendral_ui::FileBrowser open_browser(const std::filesystem::path& start = {},
                                     std::vector<zendral_ui::BrowserFilter> types = {});
// The save dialog's browser: the save filters for the suggested name, the
// name field preset to it unchanged, in the start folder; a typed name keeps
// any extension the file-type dispatch knows.
zendral_ui::FileBrowser save_browser(std::string_view suggested,
                                     const std::filesystem::path& start = {});
// The save dialog's browser offering only `types`: a typed name keeps only
// their extensions, any other gets the chosen type's.
zendral_ui::FileBrowser save_browser(std::string_view suggested, const std::filesystem::path& start,
                                     std::vector<zendral_ui::BrowserFilter> types);

// The templates folder: "templates" in the settings folder. Made on first use
// holding the two templates of the program's own plain drawings,
// "Imperial.dxf" and "Metric.dxf" (what NEW makes in inches and in
// millimetres); a template the user removed later is not made again. None
// without a settings folder or when the folder cannot be made.
std::optional<std::filesystem::path> templates_folder(const std::optional<std::filesystem::path>& config);

// The New from Template dialog's browser, in `start` while it is a folder,
// else in the templates folder, else in the documents folder: templates (DWT,
// DXF), then all files.
zendral_ui::FileBrowser template_browser(const std::filesystem::path& start,
                                         const std::optional<std::filesystem::path>& config);

} // namespace zendral::dialogs

namespace zendral {

// The file dialogs handed to the application object: each shows the in-window
// browser modally over the window and returns the chosen path, or none when
// the user cancels or the window is asked to close. The save dialog tries the
// path while it is open and shows why the save failed.
// `config` is the settings folder, where the templates folder is.
zendral_ui::Services services(const std::optional<std::filesystem::path>& config = std::nullopt);

} // namespace zendral
