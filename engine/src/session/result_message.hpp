// The sentence a command's result says (its JSON `message`), made of message
// templates so that the command line echoes it in the interface's language
// while JSON callers keep reading its English text:
//
//   out["message"] = said_message(session, {UserText("{n} object(s) updated", {{"n", "3"}})});
//   ...
//   echo_message(session, out); // "3 Objekt(e) aktualisiert" in German
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/user_text.hpp"

namespace zendral_engine {

// The `message` of a result: the lines' English texts, one a line. The
// session keeps the templates until the result's message is echoed.
std::string said_message(Session& session, std::vector<UserText> lines);

// The `message` of a result that the command line says in other lines than
// the message holds (a line of repeated clauses a script reads, said as a
// sentence each): JSON callers read `message` as given, and the command line
// echoes `echoed` in its place, each line from its template, as long as the
// result's message is still `message`.
std::string said_message_apart(Session& session, std::string message, std::vector<UserText> echoed);

// Echoes the lines of a result's `message` (message_lines), each in the
// interface's language where its runner made it from a template (the
// template's English text is the line), else as written; or the lines given
// apart for that very message.
void echo_message(Session& session, const nlohmann::json& reply);

} // namespace zendral_engine
