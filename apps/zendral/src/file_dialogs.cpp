#include "zendral_app/file_dialogs.hpp"

#include <algorithm>
#include <system_error>

#include "zendral_base/utf8.hpp"

namespace zendral::dialogs {

namespace fs = std::filesystem;
namespace utf8 = zendral_base::utf8;

std::vector<Filter> open_filters() {
    return {{"Drawings (DWG, DXF)", {"dwg", "dxf", "dwt"}},
            {"SVG drawings (SVG, SVGZ)", {"svg", "svgz"}},
            {"All files", {"*"}}};
}

std::vector<Filter> filters_for_save(std::string_view suggested) {
    std::vector<Filter> base = {
        {"Drawing (DXF)", {"dxf"}}, {"Drawing (DWG)", {"dwg"}}, {"Drawing Template (DWT)", {"dwt"}},
        {"SVG", {"svg"}},           {"PNG", {"png"}},           {"PDF", {"pdf"}}};
    const std::string lowered = utf8::ascii_lower(suggested);
    std::stable_sort(base.begin(), base.end(), [&](const Filter& a, const Filter& b) {
        const auto matches = [&](const Filter& f) {
            return lowered.ends_with("." + f.extensions.front());
        };
        return matches(a) && !matches(b);
    });
    return base;
}

bool accepts(const Filter& filter, std::string_view file_name) {
    const std::string lowered = utf8::ascii_lower(file_name);
    return std::any_of(
        filter.extensions.begin(), filter.extensions.end(),
        [&](const std::string& ext) { return ext == "*" || lowered.ends_with("." + ext); });
}

std::vector<Entry> list_folder(const fs::path& folder, const Filter& filter) {
    std::vector<Entry> folders;
    std::vector<Entry> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = utf8::lossy(it->path().filename().native());
        if (name.empty() || name.front() == '.') continue;
        std::error_code kind_ec;
        if (it->is_directory(kind_ec)) {
            folders.push_back({name, true});
        } else if (accepts(filter, name)) {
            files.push_back({name, false});
        }
    }
    const auto by_name = [](const Entry& a, const Entry& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

} // namespace zendral::dialogs
