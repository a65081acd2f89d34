#include "zendral_app/heaps.hpp"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <thread>
#include <vector>

namespace zendral::heaps {

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kPage = 4096; // the smallest page the system gives

// The address sanitizer's allocator replaces the library's and keeps no
// heaps of threads.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnHeaps = false;
#else
constexpr bool kOwnHeaps = true;
#endif

// Blocks below this come from the heaps, larger ones are mapped on their own
// and unmapped when freed: the C library's own largest threshold, which it
// moves up to by itself only once a block that large was freed. Until then
// every list of a few megabytes (a display list, a mesh, a picture) is
// mapped fresh and every page of it faulted in, each time.
constexpr std::size_t kMapFrom = 32 * kMiB;
// Free memory at the top of a heap is given back beyond this (the library
// gives back all but 128 KB of it): room for what a heap is made ready with
// below and as much again, so that what one drawing's work freed serves the
// next instead of being faulted in again, while an idle window holds at
// most this much free in each heap.
constexpr std::size_t kGiveBackFrom = 16 * kMiB;

// What the first drawing's work draws from: the interface thread's heap,
// and the others, shared by every other thread: the workers', the thread
// that reads a file and the one that builds a list (a thread is given one
// of the heaps at its first allocation, and a new thread an ended one's).
constexpr std::size_t kInterface = 8 * kMiB;
constexpr std::size_t kAllOthers = 32 * kMiB;
constexpr std::size_t kLeastEach = kMiB / 2; // sixty-odd heaps take 32 MB too
constexpr std::size_t kMostEach = 8 * kMiB;

// The heaps the library may make, the interface thread's among them: about
// one a processor this program may run on, and two more.
int heap_count() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return std::max(usable, 1) + 2;
}

// Takes `bytes` from this thread's heap, writes a byte of every page and
// gives it back: the pages stay with the heap (the thresholds above),
// mapped. A byte a page is enough to have the system give the page, and
// leaves the processor's caches to the drawing's work.
void touch(std::size_t bytes) {
    auto* block = static_cast<volatile unsigned char*>(std::malloc(bytes));
    if (block == nullptr) return;
    for (std::size_t at = 0; at < bytes; at += kPage) block[at] = 0;
    std::free(const_cast<unsigned char*>(block));
}

} // namespace

void set_up() {
    // The library gives each thread that allocates while others do a heap of
    // its own, 64 MB of address space that stays reserved after the thread
    // ends, up to eight heaps a processor. The renderer's, the workers' and
    // every control connection's threads each took one: the window started
    // with 2.5 GB reserved, each connection added 64 MB, and fifty clients
    // under an address-space limit left a save without memory. About one
    // heap a processor this program may run on serves the workers; the
    // other threads share them.
    ::mallopt(M_ARENA_MAX, heap_count());
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMapFrom));
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kGiveBackFrom));
}

void make_ready_for_a_drawing() {
    if (!kOwnHeaps) return;
    touch(kInterface);
    // A thread at once for each of the other heaps, so that each has one (a
    // thread takes a heap no other thread holds, while there is one).
    const int others = std::max(1, heap_count() - 1);
    const std::size_t each =
        std::clamp(kAllOthers / static_cast<std::size_t>(others), kLeastEach, kMostEach);
    std::vector<std::thread> threads;
    for (int i = 0; i < others; ++i) {
        try {
            threads.emplace_back(touch, each);
        } catch (const std::exception&) {
            break; // no thread or memory to spare now: those heaps fill when used
        }
    }
    for (std::thread& t : threads) t.join();
}

} // namespace zendral::heaps
