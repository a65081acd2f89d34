#include "private_fs.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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

} // namespace zendral::detail
