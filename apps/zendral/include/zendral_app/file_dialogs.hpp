// The file dialogs: an in-window file browser with named filters. The open
// dialog offers drawings, SVG drawings and all files; the save dialog offers
// six types, the one the suggested name ends in first.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zendral::dialogs {

struct Filter {
    std::string label;                   // English; translated when shown
    std::vector<std::string> extensions; // lower case, without the dot; "*" is any file
    friend bool operator==(const Filter&, const Filter&) = default;
};

// "Drawings (DWG, DXF)", "SVG drawings (SVG, SVGZ)", "All files".
std::vector<Filter> open_filters();
// DXF, DWG, DWT, SVG, PNG, PDF, the one the lowered name ends in (after a
// full stop) moved first.
std::vector<Filter> filters_for_save(std::string_view suggested);

// Whether a file name passes the filter (extension in any letter case).
bool accepts(const Filter& filter, std::string_view file_name);

struct Entry {
    std::string name; // invalid UTF-8 replaced
    bool folder = false;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// What the browser lists in a folder: its subfolders, then the files that
// pass the filter, each group by name. Hidden entries (a leading dot) are
// left out; an unreadable folder lists nothing.
std::vector<Entry> list_folder(const std::filesystem::path& folder, const Filter& filter);

} // namespace zendral::dialogs
