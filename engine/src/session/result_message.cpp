#include "session/result_message.hpp"

#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine {

std::string said_message(Session& session, std::vector<UserText> lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i].text();
    }
    session.result_said = std::move(lines);
    session.result_said_for.reset();
    return text;
}

std::string said_message_apart(Session& session, std::string message,
                               std::vector<UserText> echoed) {
    session.result_said = std::move(echoed);
    session.result_said_for = message;
    return message;
}

void echo_message(Session& session, const nlohmann::json& reply) {
    // Taken whatever is echoed: the templates belong to this result alone.
    std::vector<UserText> said = std::exchange(session.result_said, {});
    if (const std::optional<std::string> said_for = std::exchange(session.result_said_for, {})) {
        const auto message = reply.is_object() ? reply.find("message") : reply.end();
        if (message != reply.end() && message->is_string() &&
            message->get_ref<const std::string&>() == *said_for) {
            for (const UserText& line : said) session.echo(line);
            return;
        }
        // Lines given apart say nothing of any other message's lines.
        said.clear();
    }
    const std::vector<std::string> lines = message_lines(reply);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line the runner changed after making it (or a result from
        // another run) is echoed as written.
        if (i < said.size() && said[i].text() == lines[i])
            session.echo(said[i]);
        else
            session.echo(lines[i]);
    }
}

} // namespace zendral_engine
