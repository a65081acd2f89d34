// The file commands' own disk access: reading a whole file, and replacing a
// file through a temporary one so that a failed save never leaves half a file.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "file_detail.hpp"

namespace zendral_engine::cmd::file::detail {

using zendral_base::fail;

namespace {

std::string system_text(int error) {
    return std::strerror(error);
}

// Closes the descriptor when the scope ends.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

zendral_base::Result<std::string, std::string> read_whole_file(const std::string& path) {
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) return fail(system_text(errno));
    std::string bytes;
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(system_text(errno));
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

zendral_base::Result<void, std::string> replace_file(const std::string& target,
                                                     std::string_view bytes) {
    const std::string temp = target + ".zendral-tmp";
    int error = 0;
    {
        Fd f{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
        if (f.fd < 0) return fail(system_text(errno));
        std::size_t done = 0;
        while (done < bytes.size() && error == 0) {
            const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno != EINTR) error = errno;
                continue;
            }
            done += static_cast<std::size_t>(n);
        }
        if (error == 0 && ::fsync(f.fd) != 0) error = errno;
        const int fd = f.fd;
        f.fd = -1;
        if (::close(fd) != 0 && error == 0) error = errno;
    }
    if (error != 0) {
        // Nothing usable was written; the old file stays as it was.
        ::unlink(temp.c_str());
        return fail(system_text(error));
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) return fail(system_text(errno));
    return {};
}

} // namespace zendral_engine::cmd::file::detail
