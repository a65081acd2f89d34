#include "zendral_app/file_dialogs.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

#include "vt_dialogs/branded_about.hpp"
#include "vt_dialogs/licences.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dwg/facility.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/io.hpp"

namespace zendral::dialogs {

namespace fs = std::filesystem;
namespace utf8 = zendral_base::utf8;

std::vector<Filter> open_filters() {
    return zendral_ui::drawing_types();
}

std::vector<Filter> filters_for_save(std::string_view suggested) {
    return zendral_ui::save_types(suggested);
}

namespace {

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

// XDG_DOCUMENTS_DIR of the user-dirs.dirs file: `XDG_DOCUMENTS_DIR="$HOME/Documents"`,
// an absolute path or one under "$HOME/"; none without such a line.
std::optional<fs::path> xdg_documents(const fs::path& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path folder = config != nullptr && *config != '\0' && fs::path(config).is_absolute()
                                ? fs::path(config)
                                : home / ".config";
    std::ifstream in(folder / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        std::string_view text = utf8::trim(line);
        constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
        if (!text.starts_with(kKey)) continue;
        text.remove_prefix(kKey.size());
        if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
        text = text.substr(1, text.size() - 2);
        if (text.starts_with("$HOME/")) return home / std::string(text.substr(6));
        if (text == "$HOME") return home;
        if (text.starts_with("/")) return fs::path(std::string(text));
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

fs::path documents_folder() {
    const char* home_var = std::getenv("HOME");
    if (home_var == nullptr || *home_var == '\0') return fs::path("/");
    const fs::path home(home_var);
    if (auto xdg = xdg_documents(home); xdg && is_folder(*xdg)) return *xdg;
    if (is_folder(home / "Documents")) return home / "Documents";
    if (is_folder(home)) return home;
    return fs::path("/");
}

fs::path start_folder(const fs::path& given) {
    return is_folder(given) ? given : documents_folder();
}

zendral_ui::FileBrowser open_browser(const fs::path& start,
                                     std::vector<zendral_ui::BrowserFilter> types) {
    return zendral_ui::FileBrowser::open_at(start_folder(start), zendral_ui::BrowserMode::Open,
                                            types.empty() ? open_filters() : std::move(types));
}

zendral_ui::FileBrowser save_browser(std::string_view suggested, const fs::path& start) {
    zendral_ui::FileBrowser b =
        zendral_ui::FileBrowser::open_at(start_folder(start), zendral_ui::BrowserMode::Save,
                                         filters_for_save(suggested), std::string(suggested));
    // A typed name of any type the file code knows keeps its extension; the
    // save then says whether this build can write it.
    b.known = zendral_io::known_extensions();
    return b;
}

zendral_ui::FileBrowser save_browser(std::string_view suggested, const fs::path& start,
                                     std::vector<zendral_ui::BrowserFilter> types) {
    // No other known extensions: a name that has none of the types' gets
    // the chosen one's.
    return zendral_ui::FileBrowser::open_at(start_folder(start), zendral_ui::BrowserMode::Save,
                                            std::move(types), std::string(suggested));
}

namespace {

// The program's own templates, written into a templates folder it makes.
struct OwnTemplate {
    const char* file;
    bool metric;
};
constexpr OwnTemplate kOwnTemplates[] = {{"Imperial.dxf", false}, {"Metric.dxf", true}};

} // namespace

std::optional<fs::path> templates_folder(const std::optional<fs::path>& config) {
    if (!config || config->empty()) return std::nullopt;
    const fs::path folder = *config / "templates";
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return folder;
    if (!fs::create_directories(folder, ec) && !fs::is_directory(folder, ec)) return std::nullopt;
    for (const OwnTemplate& t : kOwnTemplates) {
        const fs::path path = folder / t.file;
        // Written as a save writes a drawing; one that cannot be written is
        // simply not offered.
        auto bytes = zendral_io::write_with(zendral_engine::plain_drawing(t.metric),
                                            path.string(), zendral_io::SaveAs{});
        if (bytes) (void)zendral_base::disk::replace_file(path.string(), *bytes);
    }
    return folder;
}

zendral_ui::FileBrowser template_browser(const fs::path& start,
                                         const std::optional<fs::path>& config) {
    fs::path folder = start;
    if (!is_folder(folder))
        if (std::optional<fs::path> templates = templates_folder(config)) folder = *templates;
    return zendral_ui::FileBrowser::open_at(start_folder(folder), zendral_ui::BrowserMode::Open,
                                            zendral_ui::template_types());
}

} // namespace zendral::dialogs

namespace zendral {

zendral_ui::Services services(const std::optional<std::filesystem::path>& config) {
    zendral_ui::Services s;
    s.template_dialog = [config](const std::filesystem::path& start) {
        return zendral_ui::run_file_browser(dialogs::template_browser(start, config),
                                            zendral_ui::kTemplateDialogTitle);
    };
    s.open_dialog = [](const std::filesystem::path& start) {
        return zendral_ui::run_file_browser(dialogs::open_browser(start), "Open###zd_open_dialog");
    };
    s.open_typed_dialog = [](const std::filesystem::path& start,
                             const std::vector<zendral_ui::BrowserFilter>& types) {
        return zendral_ui::run_file_browser(dialogs::open_browser(start, types),
                                            "Open###zd_open_dialog");
    };
    s.save_dialog = [](std::string_view suggested, const std::filesystem::path& start,
                       const zendral_ui::SaveAttempt& save) {
        return zendral_ui::run_file_browser(dialogs::save_browser(suggested, start),
                                            "Save###zd_save_dialog", save);
    };
    s.save_typed_dialog = [](std::string_view suggested, const std::filesystem::path& start,
                             const std::vector<zendral_ui::BrowserFilter>& types,
                             const zendral_ui::SaveAttempt& save) {
        return zendral_ui::run_file_browser(dialogs::save_browser(suggested, start, types),
                                            "Save###zd_save_dialog", save);
    };
    // The About box's branded header and licences come from the brand-dialog
    // library, which the interface cannot reach by itself.
    s.about_header = vt_dialogs::branded_about::branded_about_contents;
    s.about_licences = [](bool left_to_right) {
        vt_dialogs::licences::licences_view(vt_dialogs::licences::documents(), left_to_right);
    };
    const zendral_dwg::native::Facility* dwg = zendral_dwg::native::facility();
    s.dwg_writable = dwg != nullptr && dwg->writes_dwg();
    return s;
}

} // namespace zendral
