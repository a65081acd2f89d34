// APPLOAD and LISP: argument reading, the batch runs and their reports, and
// the typed APPLOAD.
#include "cmd/lisp/lisp.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "lisp/drawing/json_bridge.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/lisp/files.hpp"
#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/lisp_state.hpp"

namespace zendral_engine::cmd::lisp {

using nlohmann::json;
using zendral_base::fail;
using zendral_engine::lisp::Value;

namespace {

constexpr std::string_view kLisp = "lisp";
constexpr std::string_view kAppload = "appload";
constexpr std::string_view kCantRead = ": can't read the file";

EngineResult<Session::LispOutcome> load_or_keep(Session& session, const std::string& name,
                                                const std::string& text, bool batch);

// The typed APPLOAD: one prompt for the file name, which takes the whole
// typed line so that names with spaces need no quotes.
class ApploadM final : public Interactive {
  public:
    std::string name() const override { return "APPLOAD"; }

    Prompt prompt(const Session&) override {
        return Prompt::make("Enter name of LISP file to load", Accept{.text = true, .enter = true});
    }

    // Enter or cancel ends the command as cancelled, and other input that isn't text keeps the
    // prompt open. After a file name the command is done whether or not the load works; failures
    // are echoed, not returned.
    EngineResult<Step> input(Session& session, Input in) override {
        if (std::holds_alternative<Input::Enter>(in.v) ||
            std::holds_alternative<Input::Cancel>(in.v))
            return Step::Cancelled;
        const auto* text = std::get_if<Input::Text>(&in.v);
        if (text == nullptr) return Step::Continue;
        // Trims first, so that quotes at the ends are exposed, then strips every leading and
        // trailing quote, paired or not. Spaces inside the quotes stay.
        std::string_view path = zendral_base::utf8::trim(text->text);
        while (!path.empty() && path.front() == '"') path.remove_prefix(1);
        while (!path.empty() && path.back() == '"') path.remove_suffix(1);
        if (path.empty()) return Step::Cancelled;

        auto src = source(json{{"path", std::string(path)}});
        if (!src) {
            session.echo(UserText("{file}: can't read the file", {{"file", std::string(path)}}));
            return Step::Done;
        }
        if (auto loaded = load_or_keep(session, src->first, src->second, false); !loaded)
            session.echo_text(loaded.error());
        return Step::Done;
    }
};

// Session::lisp_load keeps the source under its file key before reading it;
// a source that does not read must not replace what was kept before.
EngineResult<Session::LispOutcome> load_or_keep(Session& session, const std::string& name,
                                                const std::string& text, bool batch) {
    auto& sources = session.lisp_state->sources;
    const std::string key = zendral_engine::lisp::file_key(name);
    std::optional<std::string> before;
    // Copied before the load, because the load overwrites the entry under this key.
    if (auto it = sources.find(key); it != sources.end()) before = it->second;
    auto loaded = session.lisp_load(name, text, batch);
    // Just a refused load is undone. A program that starts and then ends with an error still
    // counts as loaded, with the error inside the outcome, so its new source stays.
    if (!loaded) {
        if (before)
            sources.insert_or_assign(key, std::move(*before));
        else
            sources.erase(key);
    }
    return loaded;
}

// When the run started by a JSON call goes on between frames: the call
// gives null, and its report, made when the run ends, is left in
// `session.deferred`. The lines of the report are those echoed since the
// call, counted by `echoes`, which the history's trimming does not shift.
std::size_t echoed_from(const Session& s, std::uint64_t echoes_before) {
    // With 100 lines kept and 3 echoed since the call, the start is 97. If 120 were echoed and
    // trimming left 100, the start is 0; comparing first keeps the unsigned subtraction from
    // wrapping.
    const std::uint64_t echoed = s.echoes - echoes_before;
    return echoed >= s.history.size() ? 0 : s.history.size() - static_cast<std::size_t>(echoed);
}

std::optional<JsonValue> defer_report(Session& session, std::uint64_t echoes_before,
                                      const Session::LispOutcome& outcome) {
    zendral_engine::lisp::Run* run = session.lisp_state->run.get();
    // Gives nothing when the run has ended, when there is none, or when it does not yield; the
    // caller then reports at once.
    if (outcome || run == nullptr || !run->yields) return std::nullopt;
    // The run's end handler and the session share this slot. It stays empty until the run ends,
    // and it outlives this call as long as either holds it.
    auto answer = std::make_shared<std::optional<EngineResult<JsonValue>>>();
    // The handler set earlier is moved into the new one and runs first, so lines it echoes are
    // still counted in the report. The counter is captured by value because this call has returned
    // by the time the run ends.
    run->on_end = [answer, echoes_before, before = std::move(run->on_end)](
                      Session& s, const zendral_engine::lisp::RunEnd& end) {
        if (before) before(s, end);
        *answer = report(s.history, echoed_from(s, echoes_before), Session::LispOutcome{end});
    };
    session.deferred = answer;
    // A set optional holding JSON null, which the callers tell apart from no deferral.
    return JsonValue(nullptr);
}

bool all_numbers(const json& array) {
    for (const json& element : array)
        if (!element.is_number()) return false;
    return true;
}

} // namespace

EngineResult<std::pair<std::string, std::string>> source(const json& args) {
    const std::string name(str_param(args, "name").value_or(kUntitled));
    if (auto text = str_param(args, "text")) return std::pair{name, std::string(*text)};
    if (auto data = str_param(args, "data")) {
        // Bad base64 fails here even when `path` is given too.
        auto bytes = cmd::file::base64_decode(*data);
        if (!bytes) return fail(bad(kAppload, "invalid base64"));
        return std::pair{name, zendral_base::utf8::lossy(*bytes)};
    }
    if (auto path = str_param(args, "path")) {
        const std::string file(*path);
        auto text = zendral_engine::lisp::read_text_file(file);
        if (!text) return fail(bad(kAppload, file + std::string(kCantRead)));
        return std::pair{file, std::move(*text)};
    }
    return fail(bad(kAppload, "`path`, or `name` with `data` (base64) or `text`, is required"));
}

Value input_value(const json& value) {
    // [1, 2] becomes a point of doubles, while [5] and [1, "a"] go to the general conversion.
    if (value.is_array() && value.size() >= 2 && all_numbers(value)) {
        std::vector<double> coordinates;
        for (const json& element : value) coordinates.push_back(element.get<double>());
        return Value::point(coordinates);
    }
    return zendral_engine::lisp::drawing::from_json(value);
}

JsonValue report(const std::vector<std::string>& history, std::size_t from,
                 const Session::LispOutcome& outcome) {
    json out = json::array();
    for (std::size_t i = from; i < history.size(); ++i) out.push_back(history[i]);
    json result = json::object();
    result["output"] = std::move(out);
    if (outcome) {
        if (const auto* value = std::get_if<Value>(&outcome->outcome))
            result["value"] = zendral_engine::lisp::to_text(*value, true);
        else
            result["error"] = std::get<std::string>(outcome->outcome);
    }
    return JsonValue(std::move(result));
}

EngineResult<JsonValue> run_lisp(Session& session, const json& args) {
    const auto code = str_param(args, "code");
    if (!code) return fail(bad(kLisp, "`code` is required"));
    std::vector<Value> inputs;
    // The key is checked first because a const JSON object must not be indexed with a missing key.
    // Inputs that aren't an array are ignored.
    if (args.contains("inputs") && args["inputs"].is_array())
        for (const json& element : args["inputs"]) inputs.push_back(input_value(element));

    // Taken before the program runs; read afterwards, it would miss the lines echoed during the
    // run.
    const std::uint64_t echoes = session.echoes;
    auto ran = session.lisp_eval(*code, false, true, std::move(inputs));
    // A plain message is wrapped again under the command name; errors of other kinds pass
    // unchanged.
    if (!ran) {
        if (const auto* plain = std::get_if<EngineError::Message>(&ran.error().v))
            return fail(bad(kLisp, plain->text));
        return fail(ran.error());
    }
    if (auto later = defer_report(session, echoes, *ran)) return std::move(*later);
    return report(session.history, echoed_from(session, echoes), *ran);
}

EngineResult<JsonValue> run_appload(Session& session, const json& args) {
    auto src = source(args);
    if (!src) return fail(src.error());
    const std::uint64_t echoes = session.echoes;
    // Loaded in batch mode, unlike the typed command, but through the same helper, so a text that
    // fails to load leaves the earlier source in place.
    auto ran = load_or_keep(session, src->first, src->second, true);
    if (!ran) return fail(ran.error());
    if (auto later = defer_report(session, echoes, *ran)) return std::move(*later);
    return report(session.history, echoed_from(session, echoes), *ran);
}

EngineResult<std::unique_ptr<Interactive>> start_appload(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<ApploadM>());
}

} // namespace zendral_engine::cmd::lisp
