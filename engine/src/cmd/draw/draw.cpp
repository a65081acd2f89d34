/*
 * Wraps a new entity's handle as a JSON result and turns a plain or user-facing text into a
 * message error.
 */
#include "cmd/draw/draw.hpp"

#include <string>

#include <nlohmann/json.hpp>

namespace zendral_engine::cmd {

JsonValue draw::added(zendral_model::Handle handle) {
    return JsonValue(nlohmann::json{{"handle", handle.hex()}});
}

EngineError draw2::other(std::string_view text) {
    return EngineError::message(std::string(text));
}

EngineError draw2::other(UserText said) {
    return EngineError::message(std::move(said));
}

} // namespace zendral_engine::cmd
