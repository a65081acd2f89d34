// Keys that tell within one run whether something drawn changed
// (display-list and mesh keys): each key starts with the number of values
// fed after it.
#pragma once

#include <cstdint>

#include "zendral_base/siphash.hpp"

namespace zendral_ui::detail {

inline zendral_base::SipHasher sip_key(std::uint64_t count) {
    zendral_base::SipHasher h;
    h.u64(count);
    return h;
}

} // namespace zendral_ui::detail
