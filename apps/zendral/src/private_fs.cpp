#include "private_fs.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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
    // Written as every file of the program is, the stale temporary files of
    // ended processes cleared first; the file ends 0600 whatever it was.
    auto written = zendral_base::disk::replace_file(target.string(), text,
                                                    zendral_base::disk::Access::owner_only);
    if (!written) return zendral_base::fail(std::move(written.error()));
    return {};
}

} // namespace zendral::detail
