// The file dialogs: an in-window file browser with named filters. The open
// dialog offers drawings, SVG drawings and all files; the save dialog offers
// six types, the one the suggested name ends in first.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_ui/file_browser.hpp"

namespace zendral::dialogs {

// The browser's own filter and entry records.
using Filter = zendral_ui::BrowserFilter;
using Entry = zendral_ui::BrowserEntry;

// "Drawings (DWG, DXF)", "SVG drawings (SVG, SVGZ)", "All files".
std::vector<Filter> open_filters();
// DXF, DWG, DWT, SVG, PNG, PDF, the one the lowered name ends in (after a
// full stop) moved first.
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

} // namespace zendral::dialogs
