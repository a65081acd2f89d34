// Until the command road lands on this branch, the session's cancel has no
// body, yet the session's own code refers to it. The weak definition lets the
// tests link; no test calls it, and the real definition replaces it.
#include <cstdlib>

#include "zendral_engine/session.hpp"

namespace zendral_engine {

__attribute__((weak)) void Session::cancel() {
    std::abort();
}

} // namespace zendral_engine
