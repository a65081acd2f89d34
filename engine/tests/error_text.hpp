// How the engine tests compare refusals: the text of a command's error, or
// "(no error)" when it succeeded, so that a test expecting a refusal shows
// what happened instead.
#pragma once

#include <string>

#include "zendral_engine/session/error.hpp"

namespace zendral_engine::tests {

template <class T>
std::string error_text(const EngineResult<T>& r) {
    return r.ok() ? std::string("(no error)") : r.error().text();
}

} // namespace zendral_engine::tests
