// Waits of the tests on other processes: for a line a process writes into a
// FIFO, and for a process (not necessarily a child of the test) to end. Each
// blocks in the kernel until the state it waits for comes, or the deadline.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace zendral_base::test {

// Milliseconds left before `until`, for poll: 0 once it has passed.
inline int ms_left(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

// Makes a FIFO at `path`; whether it was made.
inline bool make_fifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// The first line (without its newline) a writer puts into the FIFO at
// `path`, or nothing when none came within `limit`.
inline std::optional<std::string> fifo_line(const std::string& path,
                                            std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // Non-blocking, so that opening does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string line;
    bool ended = false;
    while (!ended) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, ms_left(until));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break; // the deadline
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break; // the writer closed without a whole line
        line.append(buffer, static_cast<std::size_t>(n));
        ended = line.find('\n') != std::string::npos;
    }
    ::close(fd);
    if (!ended) return std::nullopt;
    line.resize(line.find('\n'));
    return line;
}

// Whether the process lives on (a zombie, or no process, has ended).
inline bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Whether the process ends within `limit`: waits on a descriptor of the
// process, which the kernel makes readable when it exits.
inline bool ends_within(pid_t pid, std::chrono::milliseconds limit) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH; // already gone
    pollfd p{fd, POLLIN, 0};
    int ready = -1;
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
        ready = ::poll(&p, 1, ms_left(until));
    } while (ready < 0 && errno == EINTR);
    ::close(fd);
    return ready > 0 || !running(pid);
}

} // namespace zendral_base::test
