// Whether two lists of handles are the same, handle for handle: what the
// parts of the window that keep something worked out from the selection ask
// every frame. The bytes are compared at once, so that a selection of a
// million objects costs a fraction of a millisecond a frame.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "zendral_model/handle.hpp"

namespace zendral_ui {

inline bool same_handles(std::span<const zendral_model::Handle> a,
                         std::span<const zendral_model::Handle> b) {
    static_assert(std::is_trivially_copyable_v<zendral_model::Handle> &&
                  sizeof(zendral_model::Handle) == sizeof(std::uint64_t));
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

} // namespace zendral_ui
