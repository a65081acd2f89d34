// A command refused because its enabled check (or the Block Editor) says it
// cannot run now. The checks give their reasons as English text, which JSON
// callers read as `disabledReason`; the refusal carries the reason's template
// too, so that the command line shows it in the interface's language.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/user_text.hpp"

namespace zendral_engine {

struct CommandSpec;

// The template an enabled check's reason was made from, with its value in
// place, or nothing for a reason no check gives.
std::optional<UserText> reason_said(std::string_view reason);

// Why `spec` cannot run in `session` right now: its enabled check, then the
// Block Editor's refusal. The error's English text is the reason as the check
// gave it, its template the one reason_said finds; none when it can run.
std::optional<EngineError> refusal(const Session& session, const CommandSpec& spec);

} // namespace zendral_engine
