// The steps of the font database on a database given by the caller, and the
// byte-level readers behind the face questions. ttf::lock, ttf::find and
// ttf::fallback_for run these on the process-wide database; tests run them on
// databases of their own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts::ttf::detail {

// Scan limit: directory entries examined over all folders together.
inline constexpr std::size_t kMaxScanEntries = 20000;

// The folders to scan, bottom of the stack first (the last one is listed
// first, so its files win): ZENDRAL_FONT_DIR alone when set and not empty.
std::vector<std::string> font_folders();
// Every font file under the folders (and their subfolders), by file key; the
// first file found under a key wins.
std::map<std::string, Source> scan(std::vector<std::string> stack);
// What a path is as the scan finds it, links followed: nothing it can use
// (missing, unreadable), a folder with its modification and status-change
// times in nanoseconds, or something else (a file, a device).
struct PathState {
    enum class Kind : std::uint8_t { None, Folder, Other };
    Kind kind = Kind::None;
    std::int64_t modified_ns = 0; // folders only
    std::int64_t changed_ns = 0;  // folders only
    bool operator==(const PathState&) const = default;
};
PathState path_state(const std::string& path);

// A scan with what it looked at: every folder it listed (or tried to) with
// its state before the listing, and every entry that is a link with what the
// link led to. A folder's times change whenever an entry is added, removed
// or renamed in it, or its permissions change; a link can lead elsewhere
// without its folder changing, so links are checked one by one.
struct ScanRecord {
    std::vector<std::string> stack; // the folders asked for, as `scan` takes them
    std::vector<std::pair<std::string, PathState>> folders;
    std::vector<std::pair<std::string, PathState>> links;
    std::map<std::string, Source> sources;
    // False when the entry limit or a listing error cut the scan short: such
    // a scan is not kept, since the next one may see more.
    bool complete = true;
};
ScanRecord scan_recorded(std::vector<std::string> stack);
// Whether every folder and link of the record is as it was.
bool still_current(const ScanRecord& record);
// The record as a cache file holds it, ending with a checksum of the rest;
// and back. A file that does not read back whole is refused.
std::string cache_text(const ScanRecord& record);
std::optional<ScanRecord> read_cache_text(std::string_view text);
// The sources `scan(stack)` gives, taken from the cache file when it holds a
// scan of the same stack that is still current; otherwise the folders are
// scanned and, when the scan was complete and no folder it saw changed at or
// after `settled_before_ns` (nanoseconds since 1970), the file is written
// anew. A cache that cannot be read or written only costs the scan.
std::map<std::string, Source> scan_cached(const std::vector<std::string>& stack,
                                          const std::string& cache_file,
                                          std::int64_t settled_before_ns);
// The same with the scan kept only when its folders were last changed two
// seconds or more before it: a change within the same tick of a file
// system's clock as the scan's look would not show in the folder's times.
std::map<std::string, Source> scan_cached(const std::vector<std::string>& stack,
                                          const std::string& cache_file);

// The key of a file name whose extension is .ttf, .otf, .ttc or .otc in any
// letter case; none for other names.
std::optional<std::string> font_file_key(std::string_view file_name);

// The text of a naming-table record: UTF-16BE for Unicode and Windows
// records, Mac Roman for Macintosh Roman ones; none for other encodings.
std::optional<std::string> decode_name(std::uint16_t platform, std::uint16_t encoding,
                                       std::string_view bytes);
// Whether a glyph substitution table lists an init, medi or fina feature.
bool gsub_has_joining(std::span<const std::uint8_t> gsub);

// The preferences as the environment gives them now.
Prefs prefs_from_environment();

// The request key of a font name: trimmed, ASCII lowered, trailing .ttf,
// .otf, .ttc and .otc removed. None for names no outline face stands for
// (empty, .shx and the stroke font names).
std::optional<std::string> request_key(std::string_view name);
// ttf::find on the given database (the caller holds it).
std::optional<Face> find_in(Db& db, std::string_view name);
// Characters that never get a fallback face (white space, controls,
// noncharacters, private use, beyond U+EFFFF).
bool never_falls_back(char32_t ch);
// The remembered, script and general fallback for a character, on the given
// database (the caller holds it); the user's fonts are not consulted.
std::optional<Face> fallback_in(Db& db, char32_t ch);

} // namespace zendral_fonts::ttf::detail
