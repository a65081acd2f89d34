// Asking for the arguments of a row without a state machine, typed by name.
#include "input/typed_args.hpp"

#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/settings/settings.hpp"
#include "session/result_message.hpp"
#include "zendral_base/json_error.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"

namespace zendral_engine {

using nlohmann::json;

std::optional<std::string> missing_argument(const EngineError& error) {
    const auto* invalid = std::get_if<EngineError::InvalidParams>(&error.v);
    if (invalid == nullptr) return std::nullopt;
    const std::string_view m = invalid->message;
    if (!m.starts_with('`') || m.find(" is required") == std::string_view::npos) return std::nullopt;
    const std::size_t close = m.find('`', 1);
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    return std::string(m.substr(1, close - 1));
}

void echo_result(Session& session, const json& value) {
    if (value.is_string()) {
        session.echo(value.get<std::string>());
        return;
    }
    echo_message(session, value);
}

namespace {

// What the runner's refusal tells of the argument it misses.
struct Wanted {
    std::string key;
    bool point = false;  // "`at` ([x, y]) is required": a click gives it too
    bool number = false; // "`scale` (number) is required"
};

Wanted wanted(std::string key, const EngineError& refusal) {
    const std::string text = refusal.text();
    Wanted w{std::move(key)};
    w.point = text.find("[x, y]") != std::string::npos || text.find("[x,y]") != std::string::npos;
    w.number = text.find("(number)") != std::string::npos;
    return w;
}

// The values a typed answer may stand for, in the order they are tried: the
// JSON value it spells (a number, true, an array, an object, a quoted
// string), then the text itself; so 2 is first the number and then the text
// "2", which a name argument takes.
std::vector<json> readings(const std::string& typed) {
    std::vector<json> out;
    if (auto parsed = zendral_base::parse_json(typed); parsed && !parsed->is_string())
        out.push_back(std::move(*parsed));
    else if (parsed)
        return {std::move(*parsed)};
    out.emplace_back(typed);
    return out;
}

class ArgsM final : public Interactive {
  public:
    ArgsM(std::string command, Wanted first, std::optional<std::string> variable)
        : command_(std::move(command)), wanted_(std::move(first)), variable_(std::move(variable)) {}

    std::string name() const override { return zendral_base::utf8::ascii_upper(command_); }

    Prompt prompt(const Session& session) override {
        if (variable_) {
            // The variable's own prompt: its value is what the runner takes.
            const std::optional<json> value = sysvars::get(session, *variable_);
            const bool number = wanted_.number || (value && value->is_number());
            Prompt p = Prompt::filled("Enter new value for {name}", {{"name", *variable_}},
                                      Accept{.number = number, .text = true, .enter = true});
            if (value) p.default_ = cmd::settings::show_value(session, *value);
            return p;
        }
        return Prompt::filled("Enter {name}", {{"name", wanted_.key}},
                              Accept{.point = wanted_.point,
                                     .number = wanted_.number,
                                     .text = true,
                                     .enter = true});
    }

    EngineResult<Step> input(Session& session, Input in) override {
        return std::visit(
            zendral_base::Overloaded{
                // Enter keeps everything as it was, as SETVAR does.
                [](const Input::Enter&) -> EngineResult<Step> { return Step::Done; },
                [&](const Input::Text& t) { return answer(session, readings(t.text)); },
                [&](const Input::Point& p) -> EngineResult<Step> {
                    if (!wanted_.point) return Step::Continue;
                    return answer(session, {json::array({p.p.x, p.p.y})});
                },
                [](const auto&) -> EngineResult<Step> { return Step::Continue; },
            },
            in.v);
    }

  private:
    // Runs the row with the answer put in, trying each reading in turn: done
    // when the runner takes it, the next argument asked for when it misses
    // another one, and the same question again (with the runner's refusal
    // echoed) otherwise.
    EngineResult<Step> answer(Session& session, const std::vector<json>& values) {
        const CommandSpec* spec = session.find_spec(command_);
        if (spec == nullptr) return zendral_base::fail(EngineError::unknown_command(command_));
        std::optional<EngineError> refused;
        for (const json& value : values) {
            args_[wanted_.key] = value;
            EngineResult<JsonValue> result = spec->run(session, args_);
            if (result) {
                echo_result(session, result->get());
                return Step::Done;
            }
            refused = result.error();
            const std::optional<std::string> next = missing_argument(*refused);
            if (next == wanted_.key) continue; // this reading is not what it takes
            if (next && !args_.contains(*next)) {
                wanted_ = wanted(*next, *refused);
                variable_.reset();
                return Step::Continue;
            }
            break;
        }
        args_.erase(wanted_.key);
        if (refused) session.echo(*refused);
        return Step::Continue;
    }

    std::string command_;
    Wanted wanted_;
    std::optional<std::string> variable_;
    json args_ = json::object();
};

} // namespace

std::unique_ptr<Interactive> ask_arguments(std::string command, std::string key,
                                           const EngineError& refusal,
                                           std::optional<std::string> variable) {
    return std::make_unique<ArgsM>(std::move(command), wanted(std::move(key), refusal),
                                   std::move(variable));
}

} // namespace zendral_engine
