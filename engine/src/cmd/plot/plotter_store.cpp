// The plotter store on the "plotters" folder of the configuration directory.
#include "cmd/plot/plotter_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "sysvars/config_dir.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/plotter.hpp"

namespace zendral_engine::cmd::plotters {

namespace {

namespace fs = std::filesystem;
using zendral_base::fail;
using zendral_base::Result;

// Folders made for the store are the user's alone, and so are its files.
constexpr mode_t kStoreFolderMode = 0700;

std::string store_system_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// What `read_to_string` of the design reports for bytes that are not UTF-8.
constexpr std::string_view kStoreNotUtf8 = "stream did not contain valid UTF-8";

// Longer than the ending alone and ending in it, letter case counting.
bool store_listed_name(std::string_view name) {
    return name.size() > kPlotterFileSuffix.size() - 1 && name.ends_with(kPlotterFileSuffix);
}

Result<fs::path, std::string> store_folder() {
    std::optional<fs::path> folder = plotters_folder();
    if (!folder) return fail(std::string(kNoPlotterFolder));
    return std::move(*folder);
}

// The path of an acceptable file name: one that lists as a configuration,
// does not start with "." and names no other folder. A NUL is refused too:
// the system would end the name there.
Result<fs::path, std::string> store_file(std::string_view name) {
    if (!store_listed_name(name) || name.front() == '.' ||
        name.find_first_of(std::string_view("/:\\\0", 4)) != std::string_view::npos)
        return fail("`" + std::string(name) + "` is not a plotter configuration file name");
    auto folder = store_folder();
    if (!folder) return fail(folder.error());
    return *folder / std::string(name);
}

// Makes the folder and every missing folder above it, each private; errno of
// the first failure, 0 when the folder is there.
int store_make_folders(const fs::path& folder) {
    if (folder.empty()) return 0;
    if (::mkdir(folder.c_str(), kStoreFolderMode) == 0) return 0;
    int error = errno;
    if (error == ENOENT && folder.has_parent_path() && folder.parent_path() != folder) {
        if (const int above = store_make_folders(folder.parent_path()); above != 0) return above;
        if (::mkdir(folder.c_str(), kStoreFolderMode) == 0) return 0;
        error = errno;
    }
    struct stat st {};
    if (error == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return error;
}

Result<std::vector<std::string>, std::string> store_list() {
    auto folder = store_folder();
    if (!folder) return fail(folder.error());
    std::error_code ec;
    fs::directory_iterator it(*folder, ec);
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory) return std::vector<std::string>{};
        return fail(ec.message());
    }
    std::vector<std::string> names;
    // An entry that cannot be read ends the walk there.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!zendral_base::utf8::is_valid(name) || !store_listed_name(name)) continue;
        names.push_back(std::move(name));
        if (names.size() == kMostPlotterFiles) break;
    }
    return names;
}

Result<std::string, std::string> store_read(std::string_view name) {
    auto path = store_file(name);
    if (!path) return fail(path.error());
    auto bytes = zendral_base::disk::read_regular_file(path->string(),
                                                       zendral_model::plotter::kMaxFileBytes);
    if (!bytes) {
        if (bytes.error().fault == zendral_base::disk::ReadFault::too_large)
            return fail(std::string(name) + ": the plotter configuration file is too large");
        return fail(std::string(name) + ": " + bytes.error().text);
    }
    if (!zendral_base::utf8::is_valid(*bytes))
        return fail(std::string(name) + ": " + std::string(kStoreNotUtf8));
    return std::move(*bytes);
}

Result<void, std::string> store_write(std::string_view name, std::string_view text) {
    auto path = store_file(name);
    if (!path) return fail(path.error());
    auto folder = store_folder();
    if (!folder) return fail(folder.error());
    if (const int error = store_make_folders(*folder); error != 0)
        return fail(store_system_text(error));
    // The temporary name ("<name>.plotter.json.zendral-tmp.…") never lists,
    // as it does not end in ".plotter.json"; the file stays the user's alone.
    if (auto written = zendral_base::disk::replace_file(path->string(), text,
                                                        zendral_base::disk::Access::owner_only);
        !written)
        return fail(std::string(name) + ": " + written.error());
    return {};
}

Result<void, std::string> store_remove(std::string_view name) {
    auto path = store_file(name);
    if (!path) return fail(path.error());
    if (::unlink(path->c_str()) != 0)
        return fail(std::string(name) + ": " + store_system_text(errno));
    return {};
}

} // namespace

std::optional<fs::path> plotters_folder() {
    std::optional<fs::path> dir = config_dir();
    if (!dir) return std::nullopt;
    return *dir / "plotters";
}

PlotterStore PlotterStore::settings_folder() {
    return PlotterStore{&store_list, &store_read, &store_write, &store_remove};
}

const PlotterStore& store() {
    // Made once, safely for threads, and never replaced.
    static const PlotterStore the_store = PlotterStore::settings_folder();
    return the_store;
}

} // namespace zendral_engine::cmd::plotters
