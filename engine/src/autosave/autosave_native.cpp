// The file-system side of autosave: writing one copy, the session's lock
// file, pruning dead sessions' locks, listing and deleting copies.
//
// The folder may be shared with other sessions (and, when the user points
// SAVEFILEPATH at a shared place, with other users), so nothing here follows
// a symbolic link it did not expect: a lock is created exclusively and
// rewritten only when it is this user's regular file, a copy is never written
// through a link, and only regular files are listed for recovery.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "zendral_base/disk_file.hpp"
#include "zendral_base/log.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/autosave/autosave.hpp"

namespace zendral_engine::autosave::native {

namespace fs = std::filesystem;
namespace utf8 = zendral_base::utf8;
using zendral_base::fail;

namespace {

constexpr std::string_view kTarget = "zendral_engine::autosave::native";

std::string system_text(int code) {
    return std::strerror(code);
}

std::string join(std::string_view folder, std::string_view name) {
    return utf8::lossy((fs::path(std::string(folder)) / std::string(name)).native());
}

// Makes the folder and its missing ancestors, each private to the user.
zendral_base::Result<void, std::string> make_folders(const fs::path& folder) {
    fs::path at;
    for (const fs::path& part : folder) {
        at /= part;
        if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return fail(system_text(errno));
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return fail(system_text(errno));
    if (!S_ISDIR(st.st_mode)) return fail(system_text(ENOTDIR));
    return {};
}

// The names of the first entries of the folder that can be read, as text.
zendral_base::Result<std::vector<std::string>, std::string> scan(std::string_view folder) {
    std::error_code ec;
    fs::directory_iterator it(fs::path(std::string(folder)), ec);
    if (ec) return fail(ec.message());
    std::vector<std::string> names;
    for (; it != fs::directory_iterator() && names.size() < kMaxScan; it.increment(ec)) {
        if (ec) break;
        names.push_back(utf8::lossy(it->path().filename().native()));
    }
    return names;
}

// The process id a tag begins with, when it can name a process.
std::optional<pid_t> tag_pid(std::string_view tag) {
    std::uint64_t pid = 0;
    for (char c : tag.substr(0, tag.find('-'))) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + static_cast<std::uint64_t>(c - '0');
        if (pid > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
    }
    if (pid == 0) return std::nullopt;
    return static_cast<pid_t>(pid);
}

// The tags of the sessions this process runs (a tag may be claimed twice).
std::mutex& claims_mutex() {
    static std::mutex m;
    return m;
}
std::multiset<std::string>& claims() {
    static std::multiset<std::string> held;
    return held;
}

} // namespace

std::string lock_path(std::string_view folder, std::string_view tag) {
    return join(folder, std::string(tag) + ".lock");
}

zendral_base::Result<void, std::string>
write_file(const WriteHook& write, const zendral_model::Drawing& drawing, const std::string& path) {
    auto bytes = write(drawing, "autosave.dxf");
    if (!bytes) return fail(bytes.error());
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty())
        if (auto made = make_folders(parent); !made) return fail(made.error());
    // As every file is written: a link is written through, and one that
    // another user planted in a folder everyone may write is not followed.
    return zendral_base::disk::replace_file(path, *bytes);
}

zendral_base::Result<void, std::string> write_lock(std::string_view folder, std::string_view tag,
                                                   bool created) {
    if (auto made = make_folders(fs::path(std::string(folder))); !made) return fail(made.error());
    const std::string path = lock_path(folder, tag);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST && created) {
        // Our own lock from an earlier beat: rewrite it in place, but only
        // when it still is this user's regular file.
        fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return fail(system_text(errno));
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            return fail(std::string("not a regular file of this user"));
        }
        if (::ftruncate(fd, 0) != 0) {
            const int code = errno;
            ::close(fd);
            return fail(system_text(code));
        }
    }
    if (fd < 0) return fail(system_text(errno));
    const std::string pid = std::to_string(::getpid());
    std::size_t done = 0;
    while (done < pid.size()) {
        const ssize_t n = ::write(fd, pid.data() + done, pid.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            return fail(system_text(code));
        }
        done += static_cast<std::size_t>(n);
    }
    // The modification time is the heartbeat, also when the bytes are the same.
    ::futimens(fd, nullptr);
    if (::close(fd) != 0) return fail(system_text(errno));
    return {};
}

std::optional<std::chrono::seconds> lock_age(std::string_view folder, std::string_view tag) {
    const std::string path = lock_path(folder, tag);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const auto mtime = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) +
            std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    const auto now = std::chrono::system_clock::now();
    if (mtime >= now) return std::chrono::seconds(0);
    return std::chrono::duration_cast<std::chrono::seconds>(now - mtime);
}

std::shared_ptr<const void> claim_tag(std::string tag) {
    {
        const std::lock_guard lock(claims_mutex());
        claims().insert(tag);
    }
    return std::shared_ptr<const void>(nullptr, [tag = std::move(tag)](const void*) {
        const std::lock_guard lock(claims_mutex());
        auto& held = claims();
        if (auto it = held.find(tag); it != held.end()) held.erase(it);
    });
}

bool session_alive(std::string_view folder, std::string_view tag) {
    const auto age = lock_age(folder, tag);
    if (!age || *age >= kStaleLock) return false;
    const auto pid = tag_pid(tag);
    if (!pid) return true;
    if (*pid == ::getpid()) {
        const std::lock_guard lock(claims_mutex());
        return claims().count(std::string(tag)) != 0;
    }
    // A session killed outright leaves a fresh lock behind; its process is gone.
    return ::kill(*pid, 0) == 0 || errno == EPERM;
}

zendral_base::Result<void, std::string> prune_locks(std::string_view folder) {
    auto names = scan(folder);
    if (!names) return fail(names.error());
    std::set<std::string_view> guarded; // tags that still have copies here
    for (const std::string& name : *names)
        if (auto parsed = parse_file_name(name)) guarded.insert(parsed->tag);
    for (const std::string& name : *names) {
        const auto tag = parse_lock_name(name);
        if (!tag || guarded.count(*tag) != 0) continue;
        if (!session_alive(folder, *tag)) (void)::unlink(join(folder, name).c_str());
    }
    return {};
}

std::vector<Recoverable> recoverable(std::string_view folder, std::string_view own_tag) {
    std::vector<Recoverable> out;
    auto names = scan(folder);
    if (!names) return out;
    std::map<std::string, bool, std::less<>> alive; // each tag's lock looked up once
    for (const std::string& name : *names) {
        const auto parsed = parse_file_name(name);
        if (!parsed || (!own_tag.empty() && parsed->tag == own_tag)) continue;
        auto found = alive.find(parsed->tag);
        if (found == alive.end())
            found =
                alive.emplace(std::string(parsed->tag), session_alive(folder, parsed->tag)).first;
        if (found->second) continue;
        const std::string path = join(folder, name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        out.push_back(
            Recoverable{path, std::string(parsed->stem),
                        st.st_mtim.tv_sec > 0 ? static_cast<std::uint64_t>(st.st_mtim.tv_sec) : 0,
                        static_cast<std::uint64_t>(st.st_size)});
    }
    std::stable_sort(out.begin(), out.end(), [](const Recoverable& a, const Recoverable& b) {
        if (a.modified != b.modified) return a.modified < b.modified;
        return a.path < b.path;
    });
    return out;
}

void discard(const std::string& path) {
    const fs::path p(path);
    const std::string name = p.filename().native();
    if (!utf8::is_valid(name) || !parse_file_name(name)) {
        zendral_base::log::warn(kTarget,
                                "autosave: not deleting " + path + ": not an autosave file");
        return;
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        zendral_base::log::warn(kTarget,
                                "autosave: can't delete " + path + ": " + system_text(errno));
    if (p.has_parent_path()) (void)prune_locks(p.parent_path().native());
}

} // namespace zendral_engine::autosave::native
