#include "zendral_base/file_claim.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <map>
#include <mutex>
#include <string_view>

#include "unique_fd.hpp"

namespace zendral_base::disk {

namespace {

// The claims this process holds, by file: a second drawing of the same file
// shares the first one's lock (a second lock of the same process on the same
// file would be refused by the system, as another process's is).
struct Held {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<const ClaimLock>> locks;
};

Held& held() {
    static Held h;
    return h;
}

// The process id a lock file holds, 0 when it holds none yet.
long holder_of(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    long pid = 0;
    const char* end = text + n;
    const auto [stop, ec] = std::from_chars(text, end, pid);
    (void)stop;
    return ec == std::errc() && pid > 0 ? pid : 0;
}

bool same_file(int fd, const std::string& path) {
    struct stat open_file {};
    struct stat named {};
    if (::fstat(fd, &open_file) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
    return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

} // namespace

ClaimLock::ClaimLock(int fd, std::string file) : fd_(fd), file_(std::move(file)) {}

ClaimLock::~ClaimLock() {
    // Deleted while still locked: a program that opens the lock file now
    // either finds it locked or finds, once it has the lock, that the name
    // no longer leads to it, and makes a new one.
    const std::string lock = claim_path(file_);
    if (same_file(fd_, lock)) ::unlink(lock.c_str());
    ::close(fd_);
}

std::string claim_path(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    return folder + "." + name + ".zendral-lock";
}

Claim claim(const std::string& file) {
    if (file.empty() || file.find('\0') != std::string::npos) return {};
    std::lock_guard guard(held().mutex);
    auto& locks = held().locks;
    if (auto it = locks.find(file); it != locks.end()) {
        if (auto lock = it->second.lock()) return Claim{std::move(lock), std::nullopt};
        locks.erase(it);
    }
    const std::string lock = claim_path(file);
    // A lock file deleted by its owner between our open and our lock is no
    // lock at all: open the name again, a few times at most.
    for (int attempt = 0; attempt < 8; ++attempt) {
        detail::Fd fd(::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (fd.fd < 0) return {};
        if (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) return {};
            const long pid = holder_of(fd.fd);
            // This process under another spelling of the path: not another's.
            if (pid == static_cast<long>(::getpid())) return {};
            return Claim{nullptr, pid};
        }
        if (!same_file(fd.fd, lock)) continue;
        const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
        if (::ftruncate(fd.fd, 0) != 0 || ::pwrite(fd.fd, pid.data(), pid.size(), 0) !=
                                              static_cast<ssize_t>(pid.size())) {
            // Locked but unreadable to others: better no lock file than a
            // lock that names nobody.
            ::unlink(lock.c_str());
            return {};
        }
        auto claimed = std::make_shared<const ClaimLock>(fd.fd, file);
        fd.fd = -1;
        locks[file] = claimed;
        return Claim{std::move(claimed), std::nullopt};
    }
    return {};
}

} // namespace zendral_base::disk
