// Running another program: arguments reach it as given, its ends (exit
// status, signal, time-out) and its standard error come back, and a time-out
// kills what it started as well.
#include "zendral_base/process.hpp"

#include <signal.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace zendral_base::process {
namespace {

using std::chrono::seconds;

TEST(Process, ArgumentsArePassedAsTheyAreWithoutAShell) {
    const auto r = run({"/bin/sh", "-c", "printf '%s|%s' \"$0\" \"$1\" >&2; exit 3", "a b;$(x)",
                        "*"},
                       seconds(30));
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->how, Ended::exited);
    EXPECT_EQ(r->status, 3);
    EXPECT_EQ(r->stderr_text, "a b;$(x)|*");
}

TEST(Process, EndsAndStandardError) {
    struct Case {
        const char* script;
        Ended how;
        int status;
        std::string stderr_text;
    };
    const Case cases[] = {
        {"exit 0", Ended::exited, 0, ""},
        // Standard output goes nowhere; standard input is empty.
        {"echo out; read line || echo eof >&2", Ended::exited, 0, "eof\n"},
        {"kill -TERM $$", Ended::signalled, SIGTERM, ""},
        // Kept to the first bytes, the rest read and dropped.
        {"head -c 100000 /dev/zero | tr '\\0' x >&2; exit 1", Ended::exited, 1,
         std::string(1000, 'x')},
        // Standard error closed early: the end is still waited for.
        {"exec 2>&-; sleep 0.2; exit 4", Ended::exited, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto r = run({"/bin/sh", "-c", c.script}, seconds(30), 1000);
        ASSERT_TRUE(r) << r.error().text;
        EXPECT_EQ(r->how, c.how);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->stderr_text, c.stderr_text);
    }
}

// Whether the process lives on (a zombie, or no process, has ended).
bool running(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    if (text.empty()) return false;
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

TEST(Process, ATimeOutKillsTheWholeGroup) {
    // The helper keeps standard error open, so reading waits until the limit;
    // the shell writes the helper's number to a file first.
    char folder[] = "/tmp/zendral-process-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string pid_file = std::string(folder) + "/helper";
    const auto r = run({"/bin/sh", "-c", "sleep 300 & echo $! > \"$0\"; wait", pid_file},
                       seconds(3));
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->how, Ended::timed_out);
    std::string helper;
    std::ifstream(pid_file) >> helper;
    std::remove(pid_file.c_str());
    ::rmdir(folder);
    // A machine too busy to start the helper within the limit has nothing
    // left running either.
    // The kill is delivered asynchronously: a loaded machine may show the
    // helper for a moment after the group was killed, never for long.
    if (!helper.empty()) {
        const auto until = std::chrono::steady_clock::now() + seconds(10);
        while (running(helper) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(running(helper)) << helper;
    }

    // A program that closed standard error but goes on.
    const auto quiet = run({"/bin/sh", "-c", "exec 2>&-; sleep 300"}, std::chrono::milliseconds(300));
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->how, Ended::timed_out);
}

// The number a helper wrote to the file, once it is there.
std::string wait_for_number(const std::string& file) {
    const auto until = std::chrono::steady_clock::now() + seconds(30);
    std::string pid;
    while (pid.empty() && std::chrono::steady_clock::now() < until) {
        std::ifstream in(file);
        in >> pid;
        if (pid.empty() || in.fail()) {
            pid.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return pid;
}

bool ends_within(const std::string& pid, seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (running(pid) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !running(pid);
}

TEST(Process, TheProgramsEndIsWaitedForNotTheEndOfItsStandardError) {
    // The helper holds standard error for five minutes after the shell ends.
    const auto started = std::chrono::steady_clock::now();
    const auto r = run({"/bin/sh", "-c", "echo said >&2; sleep 300 & exit 5"}, seconds(240));
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->how, Ended::exited);
    EXPECT_EQ(r->status, 5);
    EXPECT_EQ(r->stderr_text, "said\n");
    EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(200));
}

TEST(Process, ACancelStopsTheProgramAndItsHelpers) {
    char folder[] = "/tmp/zendral-process-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string pid_file = std::string(folder) + "/helper";
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        // Cancelled once the helper runs.
        (void)wait_for_number(pid_file);
        cancel.store(true, std::memory_order_release);
    });
    const auto r = run({"/bin/sh", "-c", "sleep 300 & echo $! > \"$0\"; wait", pid_file},
                       seconds(240), 1000, &cancel);
    canceller.join();
    const std::string helper = wait_for_number(pid_file);
    std::remove(pid_file.c_str());
    ::rmdir(folder);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->how, Ended::cancelled);
    ASSERT_FALSE(helper.empty());
    EXPECT_TRUE(ends_within(helper, seconds(10))) << helper;
}

TEST(Process, TheProgramDiesWithTheProcessThatStartedIt) {
    char folder[] = "/tmp/zendral-process-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string pid_file = std::string(folder) + "/program";
    // A process of ours that starts a program and is then killed with SIGKILL,
    // which it can't catch: the program goes with it.
    const pid_t ours = ::fork();
    ASSERT_GE(ours, 0);
    if (ours == 0) {
        (void)run({"/bin/sh", "-c", "echo $$ > \"$0\"; exec sleep 300", pid_file}, seconds(240));
        ::_exit(0);
    }
    const std::string program = wait_for_number(pid_file);
    ::kill(ours, SIGKILL);
    int status = 0;
    ::waitpid(ours, &status, 0);
    std::remove(pid_file.c_str());
    ::rmdir(folder);
    ASSERT_FALSE(program.empty()) << "the program never wrote its number";
    EXPECT_TRUE(ends_within(program, seconds(10))) << program;
}

TEST(Process, AProgramThatIsNotThereDoesNotStart) {
    const auto missing = run({"/nonexistent/program"}, seconds(5));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_EQ(missing.error().text, "No such file or directory");
    const auto on_path = run({"zendral-no-such-program-on-path"}, seconds(5));
    ASSERT_FALSE(on_path);
    EXPECT_EQ(on_path.error().code, ENOENT);
    EXPECT_EQ(run({}, seconds(5)).error().code, EINVAL);
}

} // namespace
} // namespace zendral_base::process
