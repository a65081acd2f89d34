// The file commands' own disk access: reading a whole drawing file, and
// replacing a file through a temporary one so that a failed save never leaves
// half a file.
#include "../file_detail.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "zendral_base/disk_file.hpp"

namespace zendral_engine::cmd::file::detail {

using zendral_base::fail;

zendral_base::Result<std::string, std::string> read_whole_file(const std::string& path,
                                                               std::uint64_t limit) {
    auto bytes = zendral_base::disk::read_regular_file(path, limit);
    if (!bytes) return fail(bytes.error().text);
    return std::move(*bytes);
}

zendral_base::Result<void, std::string> replace_file(const std::string& target,
                                                     std::string_view bytes) {
    return zendral_base::disk::replace_file(target, bytes);
}

namespace {

std::string system_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

} // namespace

zendral_base::Result<void, std::string> write_via_temp(const std::string& path,
                                                       std::string_view bytes) {
    // An empty name would put the temporary file in the working folder under
    // ".zendral-tmp"; a NUL would end the name early and write another file.
    if (path.empty()) return fail(system_text(ENOENT));
    if (path.find('\0') != std::string::npos) return fail(system_text(EINVAL));
    const std::string temp = path + ".zendral-tmp";
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fail(system_text(errno));
    int error = 0;
    std::size_t done = 0;
    while (error == 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            error = errno;
        }
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return fail(system_text(error));
    if (std::rename(temp.c_str(), path.c_str()) != 0) return fail(system_text(errno));
    return {};
}

} // namespace zendral_engine::cmd::file::detail
