// How the engine tests compare refusals: the text of a command's error, or
// "(no error)" when it succeeded, so that a test expecting a refusal shows
// what happened instead; and the English text of an enabled check's reason.
#pragma once

#include <optional>
#include <string>

#include "zendral_engine/session/error.hpp"

namespace zendral_engine::tests {

template <class T>
std::string error_text(const EngineResult<T>& r) {
    return r.ok() ? std::string("(no error)") : r.error().text();
}

// The reason's English text, or none when the command may run.
inline std::optional<std::string> reason_text(const std::optional<UserText>& reason) {
    return reason ? std::optional<std::string>(reason->text()) : std::nullopt;
}

} // namespace zendral_engine::tests
