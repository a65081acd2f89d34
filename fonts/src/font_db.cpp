// The process-wide font database: the scan of the font folders and the
// loading of font files, each read from disk once and then shared.

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_fonts/detail/font_db.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts {
namespace {

namespace fs = std::filesystem;
namespace utf8 = zendral_base::utf8;

constexpr std::uintmax_t kMaxFileBytes = 100663296; // 96 MiB
constexpr std::size_t kMaxLoadedBytes = 268435455;  // one byte under 256 MiB

std::size_t saturating_add(std::size_t a, std::size_t b) {
    return b > std::numeric_limits<std::size_t>::max() - a ? std::numeric_limits<std::size_t>::max()
                                                           : a + b;
}

} // namespace

FontBytes Db::file(const std::string& name) {
    if (auto it = loaded.find(name); it != loaded.end()) return it->second;
    if (loaded_bytes > kMaxLoadedBytes) return nullptr;
    auto src = sources.find(name);
    if (src == sources.end()) return nullptr;

    // A font folder may hold anything: only a regular file of at most the
    // limit is read (checked on the opened file, so FreeType never sees a
    // FIFO or device).
    auto read = zendral_base::disk::read_regular_file(src->second.path, kMaxFileBytes);
    if (!read) return nullptr;
    std::vector<std::uint8_t> bytes(read->begin(), read->end());

    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    loaded_bytes = saturating_add(loaded_bytes, shared->size());
    loaded.emplace(name, shared);
    return shared;
}

namespace ttf {
namespace detail {

std::vector<std::string> font_folders() {
    const char* fixture = std::getenv("ZENDRAL_FONT_DIR");
    if (fixture && *fixture) return {fixture};
    // Bottom of the stack first: the user's folders are listed before the
    // system's, so their files win a shared key.
    std::vector<std::string> stack = {"/usr/share/fonts", "/usr/local/share/fonts"};
    // An empty HOME would turn these into paths relative to the working folder.
    const char* home = std::getenv("HOME");
    if (home && *home) {
        stack.push_back((fs::path(home) / ".local/share/fonts").string());
        stack.push_back((fs::path(home) / ".fonts").string());
    }
    return stack;
}

std::optional<std::string> font_file_key(std::string_view file_name) {
    std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    std::string ext = utf8::ascii_lower(file_name.substr(dot + 1));
    if (ext != "ttf" && ext != "otf" && ext != "ttc" && ext != "otc") return std::nullopt;
    return utf8::ascii_lower(utf8::lossy(file_name.substr(0, dot)));
}

ScanRecord scan_recorded(std::vector<std::string> stack) {
    ScanRecord record;
    record.stack = stack;
    std::size_t entries = 0;
    while (!stack.empty()) {
        fs::path folder = stack.back();
        stack.pop_back();
        // Taken before the listing: a change made while the folder is listed
        // leaves it with later times than these.
        record.folders.emplace_back(folder.string(), path_state(folder.string()));
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec) continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (++entries > kMaxScanEntries) {
                record.complete = false;
                return record;
            }
            fs::path path = folder / it->path().filename();
            std::error_code lec;
            if (it->is_symlink(lec))
                record.links.emplace_back(path.string(), path_state(path.string()));
            std::error_code sec;
            fs::file_status st = fs::status(path, sec);
            if (sec || !fs::exists(st)) continue;
            if (fs::is_directory(st)) {
                stack.push_back(path.string());
                continue;
            }
            if (auto key = font_file_key(path.filename().string()))
                record.sources.emplace(*key, Source{path.string()});
        }
        if (ec) record.complete = false; // the listing ended early
    }
    return record;
}

std::map<std::string, Source> scan(std::vector<std::string> stack) {
    return scan_recorded(std::move(stack)).sources;
}

} // namespace detail

namespace {

struct Process {
    std::mutex guard;
    Db db;
    std::string cache_file; // none: no cache
};

Process& process() {
    static Process p;
    return p;
}

} // namespace

void use_scan_cache(std::string file) {
    Process& p = process();
    const std::lock_guard held(p.guard);
    p.cache_file = std::move(file);
}

DbLock lock() {
    Process& p = process();
    DbLock held{std::unique_lock<std::mutex>(p.guard), &p.db};
    if (!p.db.scanned) {
        // Set first: a scan is never repeated, whatever it finds.
        p.db.scanned = true;
        const std::vector<std::string> folders = detail::font_folders();
        p.db.sources = p.cache_file.empty() ? detail::scan(folders)
                                            : detail::scan_cached(folders, p.cache_file);
    }
    return held;
}

} // namespace ttf
} // namespace zendral_fonts
