// The command line: a typed line or a script line is cut into tokens, each
// token goes to the running command, to Lisp or to the command starter, and a
// word is turned into a command, an alias, a system variable or a Lisp
// command function.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_base/json_text.hpp"

#include "cmd/file/script.hpp"
#include "input/typed_args.hpp"
#include "session/unavailable.hpp"
#include "slice_timer.hpp"
#include "zendral_base/json_error.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/aliases.hpp"
#include "zendral_engine/session/lisp_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"

namespace zendral_engine {

namespace utf8 = zendral_base::utf8;
using zendral_base::fail;

namespace {

// The start of the last code point of a non-empty text.
std::size_t last_code_point(std::string_view text) {
    std::size_t pos = text.size() - 1;
    while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
    return pos;
}

// Removes trailing white space other than the blank: a script line's trailing
// blanks are input (each one an Enter), its tabs and line ends are not.
std::string_view trim_end_keep_blanks(std::string_view text) {
    while (!text.empty()) {
        const std::size_t start = last_code_point(text);
        std::size_t pos = start;
        const char32_t cp = utf8::decode(text, pos);
        if (cp == U' ' || !utf8::is_white_space(cp)) break;
        text = text.substr(0, start);
    }
    return text;
}

// Lines split at line feeds, a carriage return before a line feed dropped; a
// final line feed adds no empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

// The longest script line taken: far above any line typed or generated for
// a command with JSON arguments, yet a bound on what one line can feed.
constexpr std::size_t kMaxScriptLine = std::size_t{1} << 20;

// Why a script is refused before any of its lines runs: a NUL byte, which
// text never holds (the file is binary, or UTF-16), or a line too long.
std::optional<std::string> refuse_script(const std::vector<std::string_view>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find('\0') != std::string_view::npos) {
            return "line " + std::to_string(i + 1) +
                   " holds a NUL byte: the file is binary or UTF-16, not a script; nothing was run";
        }
        if (lines[i].size() > kMaxScriptLine) {
            return "line " + std::to_string(i + 1) + " is longer than 1 MB; nothing was run";
        }
    }
    return std::nullopt;
}

std::string_view strip_leading(std::string_view text, std::string_view chars) {
    const std::size_t pos = text.find_first_not_of(chars);
    return pos == std::string_view::npos ? std::string_view{} : text.substr(pos);
}

bool is_separator(char c) {
    return c == ' ' || c == '\t';
}

// One token cut off the front of `text`: a parenthesised Lisp expression
// (after any "!") up to its closing parenthesis, else everything up to the
// first blank or tab. `rest` is none when the token took the whole text.
struct Cut {
    std::string_view token;
    std::optional<std::string_view> rest;
};

Cut cut_token(std::string_view text) {
    const std::size_t bangs = text.find_first_not_of('!');
    if (bangs != std::string_view::npos && text[bangs] == '(') {
        int depth = 0;
        bool in_string = false;
        for (std::size_t i = bangs; i < text.size(); ++i) {
            const char c = text[i];
            if (in_string) {
                if (c == '\\') {
                    ++i; // the next character is ordinary
                } else if (c == '"') {
                    in_string = false;
                }
                continue;
            }
            if (c == '"') {
                in_string = true;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                if (i + 1 == text.size()) return {text, std::nullopt};
                std::size_t rest = i + 1;
                if (is_separator(text[rest])) ++rest;
                return {text.substr(0, i + 1), text.substr(rest)};
            }
        }
        return {text, std::nullopt}; // never closed: the whole text
    }
    const auto sep = std::find_if(text.begin(), text.end(), is_separator);
    if (sep == text.end()) return {text, std::nullopt};
    const auto at = static_cast<std::size_t>(sep - text.begin());
    return {text.substr(0, at), text.substr(at + 1)};
}

// A prompt whose answer is the whole typed line: free text, neither a point
// nor a number.
bool takes_whole_line(const Prompt& p) {
    return p.accept.text && !p.accept.point && !p.accept.number;
}

} // namespace

EngineResult<void> Session::cmdline(std::string_view line) {
    // A line typed between the lines of a running script would land among
    // them.
    if (script_feed)
        return fail(EngineError::message(UserText("a script is running; press Escape to end it")));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // A blank after a command's name starts the command at once, so a JSON
    // object typed next is the rest of the line "name {...}": the command,
    // which has taken nothing yet, makes way for its JSON run.
    if (std::optional<std::string> word = std::exchange(started_by_word, std::nullopt);
        word && running && !suspended && utf8::trim(line).starts_with('{')) {
        Running dropped = std::move(*running);
        running.reset();
        roll_back(dropped.doc, dropped.before, dropped.selection);
        const std::string whole = *word + " " + std::string(utf8::trim(line));
        return input_line(whole, false);
    }
    if (const auto prompt = current_prompt(); prompt && takes_whole_line(*prompt)) {
        return typed(line);
    }
    if (!running && !utf8::trim(line).empty()) line = zendral_base::utf8::trim_start(line);
    return input_line(line, false);
}

EngineResult<void> Session::input_line(std::string_view line, bool script) {
    std::string_view rest = line;
    bool first = true;
    while (true) {
        if (!running) {
            // Once the command started by a typed line has ended, the rest of
            // the line is dropped; a script line goes on.
            if (!first && !script) return {};
            const std::string_view t = utf8::trim(rest);
            if (const std::size_t blank = t.find(' '); blank != std::string_view::npos) {
                const std::string_view object = zendral_base::utf8::trim_start(t.substr(blank + 1));
                if (object.starts_with('{')) {
                    const std::string_view word = t.substr(0, blank);
                    auto parsed = zendral_base::parse_json(utf8::trim(object));
                    if (!parsed) {
                        return fail(EngineError::invalid_params(std::string(word), parsed.error()));
                    }
                    const std::string name = resolve_alias(utf8::ascii_lower(word));
                    auto result = execute(name, *parsed);
                    if (!result) return fail(result.error());
                    // A result that says itself in a sentence (a text, or
                    // an object with a text `message`) shows that sentence,
                    // as the same command typed without arguments would;
                    // any other shows its compact JSON text.
                    const nlohmann::json& value = result->get();
                    const auto message = value.is_object() ? value.find("message") : value.end();
                    if (value.is_string() || (message != value.end() && message->is_string())) {
                        echo_result(*this, value);
                    } else if (!value.is_null()) {
                        echo(zendral_base::json_text(value));
                    }
                    return {};
                }
            }
        }
        if (running && script) {
            if (const auto prompt = current_prompt();
                prompt && takes_whole_line(*prompt) && prompt->keywords.empty()) {
                return typed(rest);
            }
        }

        const Cut cut = cut_token(rest);
        const std::string_view token = cut.token;
        const std::string_view trimmed = utf8::trim(token);
        const bool request_pending = lisp.request_prompt && lisp.request_prompt(*this).has_value();

        EngineResult<void> routed;
        if (running || request_pending) {
            routed = typed(token);
        } else if (trimmed.starts_with('(') || (trimmed.size() > 1 && trimmed.starts_with('!'))) {
            // An evaluation error is shown and the line goes on.
            const std::string_view program = trimmed.starts_with('!') ? trimmed.substr(1) : trimmed;
            if (!lisp.eval) {
                echo(UserText("Lisp is not available yet."));
            } else if (auto value = lisp.eval(*this, program, true, false); !value) {
                echo_text(value.error());
            }
        } else if (!trimmed.empty()) {
            routed = start(token);
            // A command started by a typed word alone may take a JSON
            // object typed next as its arguments (Session::cmdline).
            if (routed && first && !script && !cut.rest && running && !suspended &&
                running->name == resolve_alias(utf8::ascii_lower(trimmed))) {
                started_by_word = std::string(trimmed);
            }
        } else {
            routed = input(Input{Input::Enter{}});
        }
        if (!routed) return routed;

        if (!cut.rest) return {};
        rest = *cut.rest;
        first = false;
    }
}

EngineResult<void> Session::script(std::string_view text) {
    if (script_running) {
        return fail(EngineError::invalid_params(
            "script", UserText("a script is already running; nested scripts are not supported")));
    }
    if (auto refused = refuse_script(split_lines(text))) {
        return fail(EngineError::invalid_params("script", std::move(*refused)));
    }

    script_running = true;
    script_feed.emplace();
    script_feed->text = std::string(text);
    if (yield_runs) return script_slice();
    while (script_feed) {
        if (auto r = script_slice(); !r) return r;
    }
    return {};
}

namespace {

// One line of a script, as typed.
EngineResult<void> feed_script_line(Session& s, std::string_view line) {
    line = trim_end_keep_blanks(line);
    if (zendral_base::utf8::trim_start(line).starts_with(';')) return {}; // a comment
    // Blanks alone are one Enter, as an empty line is.
    if (utf8::trim(line).empty()) line = {};
    // A fault that escapes the line (a host's Lisp evaluator that throws)
    // undoes that line alone; the lines before it stay done.
    const std::optional<std::uint64_t> doc =
        s.has_document() ? std::optional(s.docs[s.current].id) : std::nullopt;
    const DrawingPtr before = doc ? s.docs[s.current].drawing : nullptr;
    const std::vector<zendral_model::Handle> selected =
        doc ? s.docs[s.current].selection : std::vector<zendral_model::Handle>{};
    try {
        return s.input_line(line, true);
    } catch (...) {
        if (doc) s.roll_back(*doc, before, selected);
        return fail(EngineError::internal("script", guard::message(std::current_exception())));
    }
}

} // namespace

EngineResult<void> Session::script_slice() {
    // The feed is ended before its outcome is told, so that the flag is
    // clear for whoever hears it; however the feeding ends, a fault in one
    // script never blocks every later one.
    const auto end = [this](EngineResult<void> outcome) {
        ScriptFeed ended = std::move(*script_feed);
        script_feed.reset();
        script_running = false;
        if (ended.on_end) ended.on_end(*this, outcome);
        return outcome;
    };
    if (!lisp_state) lisp_state = lisp::make_state();
    SliceTimer timer(lisp_state->pace);
    const std::uint64_t min_lines = std::max<std::uint64_t>(lisp_state->pace.min_lines, 1);
    std::uint64_t lines = 0;
    while (script_feed && (lines < min_lines || !timer.over())) {
        // A program that a line started computes between frames; the next
        // line is for after it (or for its input request).
        // So is a file that a line started writing: the next line sees it
        // written.
        if (yield_runs && (lisp_computing() || writes.busy())) return {};
        ScriptFeed& feed = *script_feed;
        if (feed.next >= feed.text.size()) return end({});
        // The line, without its line feed and a carriage return before it.
        const std::string_view text = feed.text;
        const std::size_t lf = text.find('\n', feed.next);
        std::string_view line = text.substr(feed.next, lf == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : lf - feed.next);
        feed.next = lf == std::string_view::npos ? text.size() : lf + 1;
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        ++feed.lines;
        ++lines;
        if (auto r = feed_script_line(*this, line); !r) return end(r);
    }
    if (script_feed && script_feed->next >= script_feed->text.size()) return end({});
    return {};
}

void Session::script_tick() {
    if (!script_feed) return;
    // Nobody waits in a call for a line that fails now: the history says it.
    if (auto fed = script_slice(); !fed) echo_text(fed.error());
}

EngineResult<void> Session::start(std::string_view word) {
    return start_word(word, false);
}

EngineResult<void> Session::pick(std::string_view word) {
    return start_word(word, true);
}

EngineResult<void> Session::start_word(std::string_view word, bool picked) {
    typed_polar.reset();
    std::string_view a = utf8::trim(word);
    const bool transparent = a.starts_with('\'');
    if (transparent) a.remove_prefix(1);

    // A word longer than every name and alias resolves to itself, which no
    // row is named: it is not lowered and looked up at all (a typed line may
    // be millions of characters long).
    std::size_t longest = longest_alias_word();
    for (const CommandSpec& extra : extra_commands) longest = std::max(longest, extra.name.size());
    const auto named = [&](std::string_view w) -> const CommandSpec* {
        return w.size() > longest ? nullptr : find_spec(resolve_alias(w));
    };
    const std::string_view w2 = strip_leading(a, "-._");
    const std::string n2 = utf8::ascii_lower(w2);
    const CommandSpec* spec = named(strip_leading(a, "_."));
    if (spec == nullptr) spec = named(w2);
    if (spec != nullptr) return launch(*spec, transparent, n2, picked);

    // A Lisp command function C:NAME.
    const bool lisp_busy = lisp.busy && lisp.busy(*this);
    if (!transparent && !lisp_busy && has_document() && lisp.has_command_function &&
        lisp.start_command_function && lisp.has_command_function(*this, n2)) {
        if (running) cancel();
        last_command = n2;
        echo(UserText("Command: {command}", {{"command", zendral_base::utf8::ascii_upper(n2)}}));
        auto started = lisp.start_command_function(*this, n2);
        if (!started) return fail(started.error());
        return {};
    }

    // A system variable: SETVAR is started on it. Words with a prefix
    // character never are, so "-osmode" stays unknown.
    const bool prefixed = a.starts_with('-') || a.starts_with('.') || a.starts_with('_');
    if (!prefixed && !n2.empty()) {
        const std::string variable = zendral_base::utf8::ascii_upper(n2);
        if (sysvars::get(*this, variable).has_value()) {
            if (auto r = start(transparent ? "'setvar" : "setvar"); !r) return r;
            return input(Input{Input::Text{variable}});
        }
    }
    return fail(EngineError::unknown_command(std::string(a)));
}

EngineResult<void> Session::launch(const CommandSpec& spec, bool transparent,
                                   std::string_view typed_name, bool picked) {
    const std::string name(spec.name);
    // A pick is echoed as the user would have typed it, never as the dotted
    // id of a sub-command.
    const std::string shown = picked ? typed_word(name) : zendral_base::utf8::ascii_upper(name);
    if (transparent && spec.transparent && running) {
        if (spec.starter == nullptr) {
            // Runs at once; the interrupted command stays where it was.
            echo(">>" + std::string(spec.title));
            auto r = execute(spec, nlohmann::json(nullptr));
            if (!r) return fail(r.error());
            return {};
        }
        if (suspended) {
            echo(UserText("A transparent command is already in progress."));
            return {};
        }
    } else {
        transparent = false;
        if (name == "u" || name == "undo") {
            // Undo inside a command that offers it steps back there instead of
            // ending the command.
            const auto prompt = current_prompt();
            if (prompt && std::find(prompt->keywords.begin(), prompt->keywords.end(), "Undo") !=
                              prompt->keywords.end()) {
                echo(UserText("Command: {command}",
                              {{"command", zendral_base::utf8::ascii_upper(name)}}));
                return input(Input{Input::Keyword{"Undo"}});
            }
        }
        if (running) cancel();
    }

    if (std::optional<EngineError> refused = refusal(*this, spec)) return fail(std::move(*refused));

    if (transparent) {
        echo(">>" + shown);
    } else {
        last_command = name;
        echo(UserText("Command: {command}", {{"command", shown}}));
    }

    if (spec.starter != nullptr) {
        auto machine = spec.starter(*this);
        if (!machine) return fail(machine.error());
        return begin_machine(name, std::move(*machine), transparent);
    }

    auto result = execute(spec, nlohmann::json(nullptr));
    if (!result) {
        // A runner that misses an argument has it asked for at the prompt;
        // a typed name that is a system variable asks for its new value.
        const std::optional<std::string> key = missing_argument(result.error());
        if (!key || !has_document()) return fail(result.error());
        std::optional<std::string> variable = zendral_base::utf8::ascii_upper(typed_name);
        if (variable->empty() || sysvars::is_read_only(*variable) ||
            !sysvars::get(*this, *variable)) {
            variable.reset();
        }
        return begin_machine(name, ask_arguments(name, *key, result.error(), std::move(variable)),
                             false);
    }
    echo_result(*this, result->get());
    return {};
}

EngineResult<void> Session::begin_machine(const std::string& name,
                                          std::unique_ptr<Interactive> machine, bool transparent) {
    auto guarded = std::make_unique<Guarded>(std::move(machine), modifier_source());
    Running started{name, std::move(guarded), nullptr, {}, 0};
    if (has_document()) {
        const DocState& doc = docs[current];
        started.before = doc.drawing;
        started.selection = doc.selection;
        started.doc = doc.id;
    } else {
        // Without a drawing only a row that is enabled without one (the
        // calculator) runs its machine: it starts on no document, so there is
        // nothing to roll back or to record an undo step in.
        const CommandSpec* spec = find_spec(name);
        if (spec == nullptr || spec->enabled != &always) return fail(EngineError::no_document());
    }
    if (transparent) {
        suspended = std::move(running);
        running.reset();
    }
    running = std::move(started);
    window_corner.reset();
    return feed(std::nullopt);
}

} // namespace zendral_engine
