#include "session/result_message.hpp"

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
    return text;
}

void echo_message(Session& session, const nlohmann::json& reply) {
    // Taken whatever is echoed: the templates belong to this result alone.
    const std::vector<UserText> said = std::exchange(session.result_said, {});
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
