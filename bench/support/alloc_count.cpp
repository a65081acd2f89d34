// The counting allocator of the benchmarks that report peak memory.
#include "alloc_count.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Steps may allocate on several threads (the PDF writer draws and deflates
// large pages in parallel), so the counts are atomic. Each thread gathers
// its small changes and adds them once they pass kSlack either way: one
// shared counter touched by every allocation of a dozen threads costs more
// than their work. Counts are exact to kSlack per thread.
constexpr std::ptrdiff_t kSlack = std::ptrdiff_t{64} << 10;
std::atomic<std::ptrdiff_t> g_live{0};
std::atomic<std::ptrdiff_t> g_peak{0};
thread_local std::ptrdiff_t t_pending = 0;

void flush() {
    const std::ptrdiff_t now = g_live.fetch_add(t_pending) + t_pending;
    t_pending = 0;
    std::ptrdiff_t seen = g_peak.load();
    while (now > seen && !g_peak.compare_exchange_weak(seen, now)) {
    }
}

void change(std::ptrdiff_t bytes) {
    t_pending += bytes;
    if (t_pending >= kSlack || t_pending <= -kSlack) flush();
}

void* counted(void* p) {
    if (!p) return nullptr;
    change(static_cast<std::ptrdiff_t>(malloc_usable_size(p)));
    return p;
}

void* allocate(std::size_t n) {
    void* p = counted(std::malloc(n == 0 ? 1 : n));
    if (!p) throw std::bad_alloc();
    return p;
}

void* allocate_aligned(std::size_t n, std::align_val_t al) {
    const auto a = static_cast<std::size_t>(al);
    const std::size_t rounded = (std::max<std::size_t>(n, 1) + a - 1) / a * a;
    void* p = counted(std::aligned_alloc(a, rounded));
    if (!p) throw std::bad_alloc();
    return p;
}

void release(void* p) noexcept {
    if (!p) return;
    change(-static_cast<std::ptrdiff_t>(malloc_usable_size(p)));
    std::free(p);
}

} // namespace

void* operator new(std::size_t n) {
    return allocate(n);
}
void* operator new[](std::size_t n) {
    return allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return counted(std::malloc(n == 0 ? 1 : n));
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return counted(std::malloc(n == 0 ? 1 : n));
}
void* operator new(std::size_t n, std::align_val_t al) {
    return allocate_aligned(n, al);
}
void* operator new[](std::size_t n, std::align_val_t al) {
    return allocate_aligned(n, al);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}

namespace alloc_count {

std::size_t live() {
    flush();
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(g_live.load(), 0));
}

std::size_t start() {
    flush();
    const std::ptrdiff_t now = std::max<std::ptrdiff_t>(g_live.load(), 0);
    g_peak.store(now);
    return static_cast<std::size_t>(now);
}

std::size_t peak() {
    flush();
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(g_peak.load(), 0));
}

} // namespace alloc_count
