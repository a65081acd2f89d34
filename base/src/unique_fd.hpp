// A file descriptor owned by a scope: the sources of this library that open
// descriptors share it.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace zendral_base::detail {

// Closes the descriptor when the scope ends.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // Closes now, giving errno of a failed close (0 when it closed).
    int close_now() {
        const int f = fd;
        fd = -1;
        return ::close(f) == 0 ? 0 : errno;
    }
};

} // namespace zendral_base::detail
