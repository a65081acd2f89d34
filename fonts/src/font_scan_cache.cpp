// The scan of the font folders kept in a file from one run to the next: a
// desktop with thousands of fonts is listed again only when one of its font
// folders (or a linked entry) changed.
//
// The file is text: a first line naming the format, then numbers and
// strings one to a line (a string as its length, a colon and its bytes, so
// that any path reads back), then a line with the checksum of all before.

#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "zendral_base/disk_file.hpp"
#include "zendral_base/siphash.hpp"
#include "zendral_fonts/detail/font_db.hpp"

namespace zendral_fonts::ttf::detail {
namespace {

constexpr std::string_view kFormatLine = "zendral font folder scan 1\n";
// A cache file is refused above this size.
constexpr std::uint64_t kMaxCacheBytes = 64u * 1024u * 1024u;
// A folder changed this recently before a scan may change again within the
// same tick of its file system's clock, which its times would not show: such
// a scan is used but not kept.
constexpr std::int64_t kSettleNs = 2'000'000'000;

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void put_number(std::string& out, std::int64_t v) {
    out += std::to_string(v);
    out += '\n';
}

void put_string(std::string& out, std::string_view s) {
    out += std::to_string(s.size());
    out += ':';
    out += s;
    out += '\n';
}

void put_state(std::string& out, const std::pair<std::string, PathState>& entry) {
    put_string(out, entry.first);
    put_number(out, static_cast<std::int64_t>(entry.second.kind));
    put_number(out, entry.second.modified_ns);
    put_number(out, entry.second.changed_ns);
}

std::string checksum_line(std::string_view body) {
    zendral_base::SipHasher h;
    h.text(body);
    char hex[17] = {};
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h.finish()));
    return std::string("sum ") + hex + "\n";
}

// Reads the pieces back in order; any piece that is not there as written
// fails the whole read.
struct Reader {
    std::string_view rest;

    std::optional<std::int64_t> number() {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos || end == 0) return std::nullopt;
        std::int64_t v = 0;
        const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + end, v);
        if (ec != std::errc() || ptr != rest.data() + end) return std::nullopt;
        rest.remove_prefix(end + 1);
        return v;
    }
    // A count of items that each take at least `min_bytes` of what is left.
    std::optional<std::size_t> count(std::size_t min_bytes) {
        const std::optional<std::int64_t> n = number();
        if (!n || *n < 0 || static_cast<std::uint64_t>(*n) > rest.size() / min_bytes)
            return std::nullopt;
        return static_cast<std::size_t>(*n);
    }
    std::optional<std::string> string() {
        const std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        std::size_t n = 0;
        const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + colon, n);
        if (ec != std::errc() || ptr != rest.data() + colon) return std::nullopt;
        rest.remove_prefix(colon + 1);
        if (n >= rest.size() || rest[n] != '\n') return std::nullopt;
        std::string s(rest.substr(0, n));
        rest.remove_prefix(n + 1);
        return s;
    }
    std::optional<std::pair<std::string, PathState>> state() {
        auto path = string();
        const auto kind = number();
        const auto modified = number();
        const auto changed = number();
        if (!path || !kind || !modified || !changed || *kind < 0 ||
            *kind > static_cast<std::int64_t>(PathState::Kind::Other))
            return std::nullopt;
        return std::pair{std::move(*path),
                         PathState{static_cast<PathState::Kind>(*kind), *modified, *changed}};
    }
};

// The shortest entry of each list, in bytes: an empty string and numbers of
// one digit.
constexpr std::size_t kMinString = 3;
constexpr std::size_t kMinState = kMinString + 3 * 2;

bool newer_than(const PathState& s, std::int64_t since_ns) {
    return s.kind == PathState::Kind::Folder &&
           (s.modified_ns >= since_ns || s.changed_ns >= since_ns);
}

} // namespace

PathState path_state(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    if (!S_ISDIR(st.st_mode)) return PathState{PathState::Kind::Other, 0, 0};
    return PathState{PathState::Kind::Folder, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

bool still_current(const ScanRecord& record) {
    for (const auto& [path, state] : record.folders)
        if (path_state(path) != state) return false;
    for (const auto& [path, state] : record.links)
        if (path_state(path) != state) return false;
    return true;
}

std::string cache_text(const ScanRecord& record) {
    std::string body(kFormatLine);
    put_number(body, static_cast<std::int64_t>(record.stack.size()));
    for (const std::string& folder : record.stack) put_string(body, folder);
    put_number(body, static_cast<std::int64_t>(record.folders.size()));
    for (const auto& entry : record.folders) put_state(body, entry);
    put_number(body, static_cast<std::int64_t>(record.links.size()));
    for (const auto& entry : record.links) put_state(body, entry);
    put_number(body, static_cast<std::int64_t>(record.sources.size()));
    for (const auto& [key, source] : record.sources) {
        put_string(body, key);
        put_string(body, source.path);
    }
    return body + checksum_line(body);
}

std::optional<ScanRecord> read_cache_text(std::string_view text) {
    if (!text.starts_with(kFormatLine)) return std::nullopt;
    // The checksum line is the last line and covers every byte before it.
    if (text.size() < kFormatLine.size() + 1 || text.back() != '\n') return std::nullopt;
    const std::size_t last = text.rfind('\n', text.size() - 2);
    if (last == std::string_view::npos || last + 1 < kFormatLine.size()) return std::nullopt;
    const std::string_view body = text.substr(0, last + 1);
    if (text.substr(last + 1) != checksum_line(body)) return std::nullopt;

    Reader in{body.substr(kFormatLine.size())};
    ScanRecord record;
    const auto stack = in.count(kMinString);
    if (!stack) return std::nullopt;
    for (std::size_t i = 0; i < *stack; ++i) {
        auto folder = in.string();
        if (!folder) return std::nullopt;
        record.stack.push_back(std::move(*folder));
    }
    for (auto* list : {&record.folders, &record.links}) {
        const auto n = in.count(kMinState);
        if (!n) return std::nullopt;
        for (std::size_t i = 0; i < *n; ++i) {
            auto entry = in.state();
            if (!entry) return std::nullopt;
            list->push_back(std::move(*entry));
        }
    }
    const auto sources = in.count(2 * kMinString);
    if (!sources) return std::nullopt;
    for (std::size_t i = 0; i < *sources; ++i) {
        auto key = in.string();
        auto path = in.string();
        if (!key || !path || !record.sources.emplace(std::move(*key), Source{std::move(*path)}).second)
            return std::nullopt;
    }
    if (!in.rest.empty()) return std::nullopt;
    return record;
}

std::map<std::string, Source> scan_cached(const std::vector<std::string>& stack,
                                          const std::string& cache_file,
                                          std::int64_t settled_before_ns) {
    if (auto text = zendral_base::disk::read_regular_file(cache_file, kMaxCacheBytes)) {
        std::optional<ScanRecord> kept = read_cache_text(*text);
        if (kept && kept->stack == stack && still_current(*kept)) return std::move(kept->sources);
    }
    ScanRecord record = scan_recorded(stack);
    bool settled = record.complete;
    for (const auto* list : {&record.folders, &record.links})
        for (const auto& [path, state] : *list)
            if (newer_than(state, settled_before_ns)) settled = false;
    if (settled) (void)zendral_base::disk::replace_file(cache_file, cache_text(record));
    return std::move(record.sources);
}

std::map<std::string, Source> scan_cached(const std::vector<std::string>& stack,
                                          const std::string& cache_file) {
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count();
    return scan_cached(stack, cache_file, now - kSettleNs);
}

} // namespace zendral_fonts::ttf::detail
