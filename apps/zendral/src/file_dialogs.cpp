#include "zendral_app/file_dialogs.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "zendral_base/utf8.hpp"
#include "zendral_io/io.hpp"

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

fs::path start_folder() {
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    if (!ec && !here.empty()) return here;
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return fs::path(home);
    return fs::path("/");
}

zendral_ui::FileBrowser open_browser() {
    return zendral_ui::FileBrowser::open_at(start_folder(), zendral_ui::BrowserMode::Open,
                                            open_filters());
}

zendral_ui::FileBrowser save_browser(std::string_view suggested) {
    zendral_ui::FileBrowser b =
        zendral_ui::FileBrowser::open_at(start_folder(), zendral_ui::BrowserMode::Save,
                                         filters_for_save(suggested), std::string(suggested));
    // A typed name of any type the file code knows keeps its extension; the
    // save then says whether this build can write it.
    b.known = zendral_io::known_extensions();
    return b;
}

} // namespace zendral::dialogs

namespace zendral {

zendral_ui::Services services() {
    zendral_ui::Services s;
    s.open_dialog = [] {
        return zendral_ui::run_file_browser(dialogs::open_browser(), "Open###zd_open_dialog");
    };
    s.save_dialog = [](std::string_view suggested, const zendral_ui::SaveAttempt& save) {
        return zendral_ui::run_file_browser(dialogs::save_browser(suggested),
                                            "Save###zd_save_dialog", save);
    };
    return s;
}

} // namespace zendral
