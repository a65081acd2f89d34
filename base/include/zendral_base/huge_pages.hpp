// Advice to the kernel that a large buffer about to be filled be backed by
// huge pages where it allows them: a buffer of hundreds of megabytes (the
// groups or the bytes of a saved file) then takes a few hundred page faults
// instead of a few hundred thousand, and passes over it miss the address
// cache far less. Only advice: nothing changes where it is not taken up.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zendral_base {

// Smaller buffers gain nothing worth a system call.
inline constexpr std::size_t kHugePagesFrom = std::size_t{32} << 20;

// Advises the whole huge pages inside [data, data + bytes). The range must be
// memory the caller owns (a vector's or string's reserved storage).
inline void advise_huge_pages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < kHugePagesFrom) return;
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto from = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (from + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (from + bytes) & ~(kHuge - 1);
    // Refused advice (an older kernel, huge pages switched off) is harmless.
    if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace zendral_base
