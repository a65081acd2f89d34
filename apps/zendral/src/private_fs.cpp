#include "private_fs.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zendral_base/disk_file.hpp"

namespace zendral::detail {

std::string errno_text(int err) {
    // Plain strerror is not required to be thread-safe; strerror_r (GNU form) is.
    char buf[256];
    return std::string(strerror_r(err, buf, sizeof buf));
}

zendral_base::Result<void> make_private_dirs(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::path so_far;
    for (const fs::path& part : folder) {
        so_far /= part;
        if (so_far == so_far.root_path()) continue;
        if (::mkdir(so_far.c_str(), 0700) == 0) continue;
        const int err = errno;
        struct stat st {};
        if (err == EEXIST && ::stat(so_far.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return zendral_base::fail(errno_text(err == EEXIST ? ENOTDIR : err));
    }
    return {};
}

zendral_base::Result<void> write_private_file(const std::filesystem::path& target,
                                              std::string_view text) {
    const std::filesystem::path folder = target.parent_path();
    if (auto made = make_private_dirs(folder); !made) {
        return zendral_base::fail(folder.string() + ": " + made.error());
    }
    // Named like every temporary file of the program, so that one a killed
    // run left behind is recognised and deleted by the next write here.
    (void)zendral_base::disk::remove_stale_temporaries(folder.string());
    const std::filesystem::path temp = zendral_base::disk::temporary_name(target.string());
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return zendral_base::fail(temp.string() + ": " + errno_text(errno));

    int err = 0;
    std::string_view rest = text;
    while (!rest.empty() && err == 0) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            err = n < 0 ? errno : EIO;
        else
            rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return zendral_base::fail(errno_text(err));
    }
    return {};
}

} // namespace zendral::detail
