// A command refused because its enabled check (or the Block Editor) says it
// cannot run now. The checks give their reasons as English text, which JSON
// callers read as `disabledReason`; the refusal carries the reason's template
// too, so that the command line shows it in the interface's language.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/user_text.hpp"

namespace zendral_engine {

// The template an enabled check's reason was made from, with its value in
// place, or nothing for a reason no check gives.
std::optional<UserText> reason_said(std::string_view reason);

// The refusal of `command` for `reason`: its English text is the reason as
// the check gave it, its template the one reason_said finds.
EngineError unavailable_for(std::string command, std::string reason);

} // namespace zendral_engine
