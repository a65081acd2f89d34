// The names of temporary files, the test whether the process that made one
// has ended, and the removal of the ones that ended processes left behind.
#include "zendral_base/disk_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>

namespace zendral_base::disk {

namespace {

constexpr std::string_view kMarker = ".zendral-tmp.";
constexpr std::size_t kSuffixChars = 8;
constexpr std::size_t kMaxEntries = 100'000;
constexpr std::size_t kMaxEntryName = 255; // NAME_MAX of the usual file systems

bool digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool well_formed(std::string_view tag) {
    const std::size_t dash = tag.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 10) return false;
    if (!digits(tag.substr(0, dash))) return false;
    const std::string_view hex = tag.substr(dash + 1);
    if (hex.empty() || hex.size() > 32) return false;
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace

std::string process_tag() {
    // The time is taken once; the id is asked each time, so that a forked
    // child, which inherits the time, still names its files as its own.
    static const std::string started = [] {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
        char hex[24];
        std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(ms > 0 ? ms : 0));
        return std::string(hex);
    }();
    return std::to_string(::getpid()) + "-" + started;
}

std::string temporary_name(std::string_view file) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937 random{std::random_device{}()};
    std::string suffix(kMarker);
    suffix += process_tag();
    suffix += '.';
    for (std::size_t i = 0; i < kSuffixChars; ++i) suffix += kDigits[random() % 36];

    // A name near the system's limit for one folder entry would make the
    // temporary name too long to create: the name's own part is shortened,
    // back to the start of a UTF-8 character, keeping at least one byte.
    const std::size_t slash = file.rfind('/');
    const std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t keep = file.size() - base;
    if (keep + suffix.size() > kMaxEntryName) {
        keep = kMaxEntryName - suffix.size();
        while (keep > 1 && (static_cast<unsigned char>(file[base + keep]) & 0xC0) == 0x80) --keep;
    }
    std::string name(file.substr(0, base + keep));
    name += suffix;
    return name;
}

std::optional<std::string_view> temporary_tag(std::string_view name) {
    const std::size_t marker = name.rfind(kMarker);
    if (marker == std::string_view::npos || marker == 0) return std::nullopt;
    const std::string_view rest = name.substr(marker + kMarker.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos || rest.size() - dot - 1 != kSuffixChars) return std::nullopt;
    for (char c : rest.substr(dot + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return std::nullopt;
    const std::string_view tag = rest.substr(0, dot);
    if (!well_formed(tag)) return std::nullopt;
    return tag;
}

bool tag_gone(std::string_view tag) {
    if (!well_formed(tag)) return false;
    std::uint64_t pid = 0;
    std::from_chars(tag.data(), tag.data() + tag.find('-'), pid);
    if (pid == 0 || pid > 0x7fffffff) return true; // no process has such an id
    if (static_cast<pid_t>(pid) == ::getpid()) return tag != process_tag();
    // Whatever runs under the id may be the maker: its files stay.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::size_t remove_stale_temporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return 0;
    const int fd = ::dirfd(dir);
    const uid_t me = ::geteuid();
    std::map<std::string, bool, std::less<>> gone; // each tag judged once
    std::size_t removed = 0;
    std::size_t seen = 0;
    while (seen < kMaxEntries) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        ++seen;
        const std::string_view name = entry->d_name;
        const auto tag = temporary_tag(name);
        if (!tag) continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != me) continue;
        auto judged = gone.find(*tag);
        if (judged == gone.end()) judged = gone.emplace(std::string(*tag), tag_gone(*tag)).first;
        if (!judged->second) continue;
        if (::unlinkat(fd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace zendral_base::disk
