// Libraries kept loaded: a library given the extra reference outlives its
// last dlclose, and the walk that finds them never stops a thread that is
// loading a library at the same time.
#include "zendral_base/loaded_libraries.hpp"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace zendral_base {
namespace {

// Libraries every Debian system has (the package manager needs them) and
// that nothing in this program links.
constexpr const char* kKept = "libz.so.1";
constexpr const char* kCycled = "libbz2.so.1.0";

bool loaded(const char* name) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

TEST(KeepLoaded, ALibraryMatchedByAPartOfItsPathOutlivesItsLastClose) {
    // Once kept it stays for the rest of the process: a repeated run has
    // nothing left to show.
    if (loaded(kKept)) GTEST_SKIP() << kKept << " is loaded already (kept by an earlier run)";
    void* handle = dlopen(kKept, RTLD_NOW);
    ASSERT_NE(handle, nullptr) << dlerror();
    keep_loaded({"no-such-library", "/libz.so"});
    dlclose(handle);
    EXPECT_TRUE(loaded(kKept));
}

TEST(KeepLoaded, ALibraryNoPartMatchesIsUnloadedAsUsual) {
    ASSERT_FALSE(loaded(kCycled));
    void* handle = dlopen(kCycled, RTLD_NOW);
    ASSERT_NE(handle, nullptr) << dlerror();
    keep_loaded({"no-such-library"});
    dlclose(handle);
    EXPECT_FALSE(loaded(kCycled));
}

// One thread loads and unloads a library over and over, so that it is often
// inside the loader with the loader's lock held, while another walks the
// loaded libraries and keeps some. A walk that loaded from inside its
// callback would, sooner or later, wait for the loader while the loader
// waits for the walk: then neither thread ends.
TEST(KeepLoaded, WalkingWhileAnotherThreadLoadsLibrariesEndsForBoth) {
    constexpr int kRounds = 3000;
    std::atomic<bool> stop{false};
    // The walk starts once the library has been loaded and unloaded once,
    // so that the two overlap however the threads are scheduled.
    std::promise<void> first_cycle;
    std::shared_future<void> cycling_started = first_cycle.get_future().share();
    std::packaged_task<int()> cycling([&] {
        int cycles = 0;
        while (!stop.load()) {
            void* handle = dlopen(kCycled, RTLD_NOW);
            if (handle == nullptr) {
                if (cycles == 0) first_cycle.set_value();
                return -1;
            }
            dlclose(handle);
            if (++cycles == 1) first_cycle.set_value();
        }
        return cycles;
    });
    std::packaged_task<int()> walking([cycling_started] {
        cycling_started.wait_for(std::chrono::seconds(120));
        for (int i = 0; i < kRounds; ++i) keep_loaded({"libc.so"});
        return kRounds;
    });
    std::future<int> cycled = cycling.get_future();
    std::future<int> walked = walking.get_future();
    std::thread cycler(std::move(cycling));
    std::thread walker(std::move(walking));

    // Generous: the rounds take well under a second on a quiet machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    const bool walk_ended = walked.wait_until(deadline) == std::future_status::ready;
    stop.store(true);
    const bool cycle_ended = cycled.wait_until(deadline) == std::future_status::ready;
    if (!walk_ended || !cycle_ended) {
        // Threads stuck in the loader cannot be joined, and the process's own
        // exit would wait for the loader too: report and leave at once.
        std::fprintf(stderr, "waited 120 s for the walking and the loading threads to end; "
                             "they are stuck in the loader\n");
        std::_Exit(1);
    }
    cycler.join();
    walker.join();
    EXPECT_EQ(walked.get(), kRounds);
    EXPECT_GT(cycled.get(), 0) << kCycled << " could not be loaded";
}

} // namespace
} // namespace zendral_base
