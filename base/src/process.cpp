#include "zendral_base/process.hpp"

#include "zendral_base/cancel.hpp"
#include "unique_fd.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

extern char** environ;

namespace zendral_base::process {

namespace {

using Clock = std::chrono::steady_clock;

StartError start_error(int code) {
    char buffer[256];
    return StartError{code, std::string(strerror_r(code, buffer, sizeof buffer))};
}

using detail::Fd;

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() = default;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        close_end(0);
        close_end(1);
    }
    void close_end(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
};

int remaining_ms(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Whether the child has ended, without reaping it: its process group stays
// reserved until it is reaped, so killing the group afterwards cannot reach
// an unrelated process that reused the number.
bool has_ended(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR) return true; // no such child: nothing to wait for
    }
    return info.si_pid == pid;
}

int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

namespace {

// The program to execute: a name with a slash as it is, else the first
// executable file of that name in PATH (the default path without one).
std::optional<std::string> resolve(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        dirs.remove_prefix(colon + 1);
    }
}

// In the child between fork and exec: only calls that are safe there. The
// child gets a group of its own (so that one kill reaches whatever it
// starts), dies with the thread that started it (so that it never outlives
// this program, even one killed with SIGKILL), and default signal handling
// with nothing blocked. Gives the errno that stopped it.
[[noreturn]] void become(const char* program, char* const* args, int in, int out, int err,
                         int report, pid_t parent, const struct rlimit* data) {
    ::setpgid(0, 0);
    if (data != nullptr && ::setrlimit(RLIMIT_DATA, data) != 0) {
        const int e = errno;
        (void)!::write(report, &e, sizeof e);
        ::_exit(127);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the signal was asked for.
    if (::getppid() != parent) ::_exit(127);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
        const int e = errno;
        (void)!::write(report, &e, sizeof e);
        ::_exit(127);
    }
    // Descriptors this process opened without close-on-exec stay here.
    ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    ::execve(program, args, environ);
    const int e = errno;
    (void)!::write(report, &e, sizeof e);
    ::_exit(127);
}

} // namespace

Result<Finished, StartError> run(const std::vector<std::string>& argv,
                                 std::chrono::milliseconds limit, std::size_t max_stderr,
                                 const std::atomic<bool>* cancel, std::uint64_t memory_limit) {
    if (argv.empty()) return fail(start_error(EINVAL));
    if (cancel == nullptr) cancel = cancel::current();
    const std::optional<std::string> program = resolve(argv[0]);
    if (!program) return fail(start_error(ENOENT));
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    Pipe err;
    if (::pipe2(err.fd, O_CLOEXEC) != 0) return fail(start_error(errno));
    Pipe report;
    if (::pipe2(report.fd, O_CLOEXEC) != 0) return fail(start_error(errno));
    Fd in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    Fd out(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (in.fd < 0 || out.fd < 0) return fail(start_error(errno));

    // Worked out here: the child only sets it. A limit this process already
    // has that is lower stays, and so does its hard limit.
    struct rlimit data {};
    const bool limited = memory_limit != 0;
    if (limited) {
        if (::getrlimit(RLIMIT_DATA, &data) != 0) return fail(start_error(errno));
        const rlim_t wanted = static_cast<rlim_t>(memory_limit);
        if (data.rlim_cur == RLIM_INFINITY || data.rlim_cur > wanted) data.rlim_cur = wanted;
        if (data.rlim_max != RLIM_INFINITY && data.rlim_cur > data.rlim_max)
            data.rlim_cur = data.rlim_max;
    }

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return fail(start_error(errno));
    if (pid == 0)
        become(program->c_str(), args.data(), in.fd, out.fd, err.fd[1], report.fd[1], parent,
               limited ? &data : nullptr);
    // Also here, so that a kill of the group right away reaches it.
    ::setpgid(pid, pid);
    err.close_end(1);
    report.close_end(1);
    int exec_error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report.fd[0], &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        (void)reap(pid);
        return fail(start_error(exec_error));
    }
    ::fcntl(err.fd[0], F_SETFL, ::fcntl(err.fd[0], F_GETFL) | O_NONBLOCK);

    const Clock::time_point deadline = Clock::now() + limit;
    Finished out_end;
    bool timed_out = false;
    bool cancelled = false;
    char buffer[4096];
    const auto take = [&](ssize_t n) {
        const std::size_t room = max_stderr - std::min(max_stderr, out_end.stderr_text.size());
        out_end.stderr_text.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    };
    // What the program wrote, until it ends: a helper it started may hold
    // standard error open after it, so the process is waited for, not the
    // pipe. Short steps, so that a cancel is seen at once.
    while (true) {
        if (cancel != nullptr && cancel->load(std::memory_order_acquire)) {
            cancelled = true;
            break;
        }
        if (has_ended(pid)) break;
        const int left = remaining_ms(deadline);
        if (left == 0) {
            timed_out = true;
            break;
        }
        const int step = std::min(left, 20);
        if (err.fd[0] < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
            continue;
        }
        pollfd p{err.fd[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, step);
        if (ready <= 0) continue;
        const ssize_t n = ::read(err.fd[0], buffer, sizeof buffer);
        if (n > 0) take(n);
        else if (n == 0 || (errno != EINTR && errno != EAGAIN)) err.close_end(0);
    }
    // What is left in the pipe, without waiting for a helper that holds it.
    while (err.fd[0] >= 0) {
        const ssize_t n = ::read(err.fd[0], buffer, sizeof buffer);
        if (n > 0) take(n);
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    err.close_end(0);
    // Whatever the program left running in its group goes with it.
    ::kill(-pid, SIGKILL);
    const int status = reap(pid);
    if (cancelled) {
        out_end.how = Ended::cancelled;
    } else if (timed_out) {
        out_end.how = Ended::timed_out;
    } else if (WIFSIGNALED(status)) {
        out_end.how = Ended::signalled;
        out_end.status = WTERMSIG(status);
    } else {
        out_end.how = Ended::exited;
        out_end.status = WEXITSTATUS(status);
    }
    return out_end;
}

} // namespace zendral_base::process
