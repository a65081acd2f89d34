// Helpers shared by the engine tests.
#pragma once

#include <cstddef>

#include "zendral_engine/fwd.hpp"

namespace zendral_engine::test {

// The session does not exist yet; the runners and machines under test only
// hand the reference on and never touch it. To be replaced by a real session.
inline Session& unused_session() {
    alignas(std::max_align_t) static std::byte storage[64];
    return *reinterpret_cast<Session*>(storage);
}

} // namespace zendral_engine::test
