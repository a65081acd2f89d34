// A command refused because its enabled check (or the Block Editor) says it
// cannot run now. The checks give their reasons as message templates: JSON
// callers read the English text, the command line shows it in the
// interface's language.
#pragma once

#include <optional>

#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"

namespace zendral_engine {

struct CommandSpec;

// Why `spec` cannot run in `session` right now: its enabled check, then the
// Block Editor's refusal; none when it can run.
std::optional<EngineError> refusal(const Session& session, const CommandSpec& spec);

} // namespace zendral_engine
