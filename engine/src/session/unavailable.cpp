/*
 * Turns the first reason found against running a command into an unavailable error; the spec's own
 * check outranks the editor hook, which is not asked once a reason exists.
 */
#include "session/unavailable.hpp"

#include <string>
#include <utility>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine {

std::optional<EngineError> refusal(const Session& session, const CommandSpec& spec) {
    std::optional<UserText> reason;
    if (spec.enabled != nullptr) reason = spec.enabled(session);
    if (!reason && session.hooks.refused_in_editor)
        reason = session.hooks.refused_in_editor(session, spec.name);
    if (!reason) return std::nullopt;
    return EngineError::unavailable(std::string(spec.name), std::move(*reason));
}

} // namespace zendral_engine
