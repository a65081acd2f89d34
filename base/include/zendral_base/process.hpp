// Running another program and waiting for it, within a time limit.
//
// The program gets an argument vector, never a shell: nothing in an argument
// is interpreted. It runs in a process group of its own, with standard input
// and output on /dev/null and standard error captured; when the time limit
// passes or the caller cancels, the whole group is killed, so a program that
// never answers (or one that started helpers of its own) cannot hold the
// caller. On Linux the program is also killed when the thread that started
// it ends, so it never outlives this program, even one killed with SIGKILL.
//
//   auto end = zendral_base::process::run({"node", "script.mjs", in, out},
//                                         std::chrono::seconds(120));
//   if (!end) return fail("can't start node: " + end.error().text);
//   if (end->how == Ended::exited && end->status == 0) ...
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zendral_base/result.hpp"

namespace zendral_base::process {

enum class Ended {
    exited,    // `status` holds the exit status
    signalled, // `status` holds the signal's number
    timed_out, // killed at the time limit
    cancelled, // killed because the caller cancelled
};

struct Finished {
    Ended how = Ended::exited;
    int status = 0;
    // What the program wrote to standard error: its first `max_stderr`
    // bytes, the rest read and dropped.
    std::string stderr_text;
};

struct StartError {
    int code = 0;     // errno: ENOENT when the program was not found
    std::string text; // the system's sentence for it
};

// Runs `argv[0]` (a path, or a name looked up on PATH) with `argv` and waits
// until it ends, `limit` has passed or `cancel` turns true (when none is
// given, the calling thread's flag, cancel.hpp); it is looked at every few
// milliseconds. The end is the program's own: a helper
// it started that keeps standard error open does not hold the wait. An empty
// vector fails with EINVAL.
//
// `memory_limit`, when not 0, is the most bytes of memory the program may
// map for its data (RLIMIT_DATA, set in the child before the program starts;
// a lower limit this process has stays): an allocation past it fails in the
// program, which ends as it does without memory. The limit is on the data,
// not the address space: a runtime such as Node reserves many times the
// memory it uses (its WebAssembly guard regions) and would not start under
// an address-space limit of the same size.
Result<Finished, StartError> run(const std::vector<std::string>& argv,
                                 std::chrono::milliseconds limit,
                                 std::size_t max_stderr = 64 * 1024,
                                 const std::atomic<bool>* cancel = nullptr,
                                 std::uint64_t memory_limit = 0);

} // namespace zendral_base::process
