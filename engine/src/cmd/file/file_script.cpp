// SCRIPT: the runner that reads a script from a file or base64 data and hands
// it to the session's script feeder, and the typed command that asks for the
// file name.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/file/script.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::file {

using nlohmann::json;
using zendral_base::fail;

namespace {

constexpr std::string_view kScript = "script";

// The typed SCRIPT command: one prompt for the file name, which takes the
// whole typed line.
class ScriptM final : public Interactive {
  public:
    std::string name() const override { return "SCRIPT"; }

    Prompt prompt(const Session&) override {
        return Prompt::make("Enter name of script file", Accept{.text = true});
    }

    EngineResult<Step> input(Session& session, Input in) override {
        if (std::holds_alternative<Input::Enter>(in.v) ||
            std::holds_alternative<Input::Cancel>(in.v))
            return Step::Cancelled;
        const auto* text = std::get_if<Input::Text>(&in.v);
        if (text == nullptr) return Step::Continue; // a point or a pick changes nothing
        const std::string_view path = zendral_base::utf8::trim(text->text);
        if (path.empty()) return Step::Cancelled;

        auto ran = run_script(session, json{{"path", std::string(path)}});
        if (ran) return Step::Done;
        const EngineError& error = ran.error();
        if (const auto* invalid = std::get_if<EngineError::InvalidParams>(&error.v)) {
            session.echo(invalid->message);
            return Step::Done;
        }
        // An internal failure of one line has already been undone where it
        // happened; handed on as it is, it would make the session undo the
        // whole script, the steps of its earlier lines included.
        if (std::holds_alternative<EngineError::Internal>(error.v))
            return fail(EngineError::message(error.text()));
        return fail(error);
    }
};

} // namespace

std::size_t script_line_count(std::string_view text) {
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    if (!text.empty() && text.back() != '\n') ++lines;
    return lines;
}

EngineResult<JsonValue> run_script(Session& session, const json& args) {
    std::string bytes;
    auto checked = path_param(kScript, args, "path");
    if (!checked) return fail(checked.error());
    if (auto path = *checked) {
        const std::string name(*path);
        auto read = zendral_base::disk::read_regular_file(name, kScriptLimit);
        if (!read) return fail(bad(kScript, name + ": " + read.error().text));
        bytes = std::move(*read);
    } else if (auto data = str_param(args, "data")) {
        auto decoded = base64_decode(*data);
        if (!decoded) return fail(bad(kScript, "invalid base64"));
        if (decoded->size() > kScriptLimit) {
            return fail(bad(kScript, "the script is " + zendral_base::disk::larger_than(kScriptLimit)));
        }
        bytes = std::move(*decoded);
    } else {
        return fail(bad(kScript, "`path` or `data` (base64) is required"));
    }

    const std::string text = zendral_base::utf8::lossy(bytes);
    const std::size_t lines = script_line_count(text);
    if (auto fed = session.script(text); !fed) return fail(fed.error());
    if (session.script_feed) {
        // The script goes on between frames; its answer comes at its end.
        auto answer = std::make_shared<std::optional<EngineResult<JsonValue>>>();
        session.script_feed->on_end = [answer, lines](Session&, const EngineResult<void>& fed) {
            if (fed)
                *answer = JsonValue(json{{"lines", lines}});
            else
                *answer = fail(fed.error());
        };
        session.deferred = answer;
        return JsonValue(nullptr);
    }
    return JsonValue(json{{"lines", lines}});
}

EngineResult<std::unique_ptr<Interactive>> start_script(const Session& session) {
    if (session.script_running) return fail(bad(kScript, kNestedScript));
    return std::unique_ptr<Interactive>(std::make_unique<ScriptM>());
}

} // namespace zendral_engine::cmd::file
