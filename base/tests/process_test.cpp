// Running another program: arguments reach it as given, its ends (exit
// status, signal, time-out) and its standard error come back, and a time-out
// kills what it started as well.
#include "zendral_base/process.hpp"

#include <signal.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "process_waits.hpp"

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
        EXPECT_TRUE(test::ends_within(std::stoi(helper), seconds(10))) << helper;
    }

    // A program that closed standard error but goes on.
    const auto quiet = run({"/bin/sh", "-c", "exec 2>&-; sleep 300"}, std::chrono::milliseconds(300));
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->how, Ended::timed_out);
}

// The number a helper writes into the FIFO, once it comes.
pid_t number_from(const std::string& fifo) {
    const auto line = test::fifo_line(fifo, seconds(60));
    return line ? static_cast<pid_t>(std::stoi(*line)) : 0;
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
    const std::string fifo = std::string(folder) + "/helper";
    ASSERT_TRUE(test::make_fifo(fifo));
    std::atomic<bool> cancel{false};
    pid_t helper = 0;
    std::thread canceller([&] {
        // Cancelled once the helper runs.
        helper = number_from(fifo);
        cancel.store(true, std::memory_order_release);
    });
    const auto r = run({"/bin/sh", "-c", "sleep 300 & echo $! > \"$0\"; wait", fifo},
                       seconds(240), 1000, &cancel);
    canceller.join();
    std::remove(fifo.c_str());
    ::rmdir(folder);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->how, Ended::cancelled);
    ASSERT_NE(helper, 0) << "waited for the helper's number";
    EXPECT_TRUE(test::ends_within(helper, seconds(10))) << helper;
}

TEST(Process, TheProgramDiesWithTheProcessThatStartedIt) {
    char folder[] = "/tmp/zendral-process-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/program";
    ASSERT_TRUE(test::make_fifo(fifo));
    // A process of ours that starts a program and is then killed with SIGKILL,
    // which it can't catch: the program goes with it.
    const pid_t ours = ::fork();
    ASSERT_GE(ours, 0);
    if (ours == 0) {
        (void)run({"/bin/sh", "-c", "echo $$ > \"$0\"; exec sleep 300", fifo}, seconds(240));
        ::_exit(0);
    }
    const pid_t program = number_from(fifo);
    ::kill(ours, SIGKILL);
    int status = 0;
    ::waitpid(ours, &status, 0);
    std::remove(fifo.c_str());
    ::rmdir(folder);
    ASSERT_NE(program, 0) << "waited for the program's number";
    EXPECT_TRUE(test::ends_within(program, seconds(10))) << program;
}

// A memory limit of its own is the program's data limit; an allocation past
// it fails in the program, which says so, and the same allocation succeeds
// without one.
TEST(Process, AMemoryLimitOfItsOwnBoundsWhatTheProgramMayAllocate) {
    constexpr std::uint64_t kLimit = 64ull << 20;
    const auto shown = run({"/bin/sh", "-c", "ulimit -d >&2"}, seconds(30), 1000, nullptr, kLimit);
    ASSERT_TRUE(shown) << shown.error().text;
    EXPECT_EQ(shown->stderr_text, std::to_string(kLimit / 1024) + "\n");

    // Python, as the tests' scripts run it: 128 MB in one piece.
    const std::vector<std::string> allocate = {
        "/usr/bin/python3", "-c",
        "import sys\ntry:\n    b = bytearray(128 << 20)\nexcept MemoryError:\n"
        "    sys.stderr.write('no memory')\n    sys.exit(6)\nsys.stderr.write('allocated')\n"};
    const auto limited = run(allocate, seconds(60), 1000, nullptr, kLimit);
    ASSERT_TRUE(limited) << limited.error().text;
    EXPECT_EQ(limited->how, Ended::exited);
    EXPECT_EQ(limited->status, 6);
    EXPECT_EQ(limited->stderr_text, "no memory");
    const auto free_run = run(allocate, seconds(60), 1000);
    ASSERT_TRUE(free_run) << free_run.error().text;
    EXPECT_EQ(free_run->status, 0);
    EXPECT_EQ(free_run->stderr_text, "allocated");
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
