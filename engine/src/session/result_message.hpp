// The sentence a command's result says (its JSON `message`), made of message
// templates so that the command line echoes it in the interface's language
// while JSON callers keep reading its English text:
//
//   out["message"] = said_message(session, {UserText("{n} object(s) updated", {{"n", "3"}})});
//   ...
//   echo_message(session, out); // "3 Objekt(e) aktualisiert" in German
#pragma once

#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/user_text.hpp"

namespace zendral_engine {

// The `message` of a result: the lines' English texts, one a line. The
// session keeps the templates until the result's message is echoed.
std::string said_message(Session& session, std::vector<UserText> lines);

// Echoes the lines of a result's `message` (message_lines), each in the
// interface's language where its runner made it from a template (the
// template's English text is the line), else as written.
void echo_message(Session& session, const nlohmann::json& reply);

} // namespace zendral_engine
