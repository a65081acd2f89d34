// Lisp programs on the session's road: starting a run, driving it a slice at
// a time, parking it while it waits, reporting the error that ends it, ending
// it as one undo step, moving its printed output into the history, and the
// start-up files every drawing runs once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "lisp/builtins.hpp"
#include "slice_timer.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/json_number.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/lisp/read.hpp"
#include "zendral_engine/session/guard.hpp"
#include "zendral_engine/session/lisp_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"

namespace zendral_engine {

using zendral_base::fail;
namespace utf8 = zendral_base::utf8;
using lisp::LispError;
using lisp::LispState;
using lisp::Run;
using lisp::RunEnd;
using lisp::Value;

void LispStateDelete::operator()(LispState* state) const {
    const std::unique_ptr<LispState> owned(state);
}

namespace {

constexpr std::uint64_t kStartupFileLimit = std::uint64_t{64} << 20;

LispState& lisp_of(Session& s) {
    if (!s.lisp_state) s.lisp_state = lisp::make_state();
    return *s.lisp_state;
}

const Run* run_of(const Session& s) {
    return s.lisp_state ? s.lisp_state->run.get() : nullptr;
}

// The request the run in progress waits on.
const lisp::GetRequest* pending_request(const Session& s) {
    const Run* run = run_of(s);
    if (!run || !run->parked) return nullptr;
    const auto* request = std::get_if<lisp::need::Request>(&*run->parked);
    return request ? &request->request : nullptr;
}

bool is_function(const Value& v) {
    return v.kind() == lisp::Kind::Subr || v.kind() == lisp::Kind::Usubr;
}

// The environment of a drawing taken out of the state, a fresh one when the
// drawing has none yet.
lisp::Env take_env(LispState& st, std::uint64_t doc) {
    auto found = st.envs.find(doc);
    if (found == st.envs.end()) return lisp::Env::fresh();
    lisp::Env env = std::move(found->second);
    st.envs.erase(found);
    return env;
}

std::uint64_t add_saturated(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                            : a + b;
}

// The last component of a path when it is a plain name, else the whole path.
std::string_view shown_name(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    const std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (last.empty() || last == "." || last == "..") return path;
    return last;
}

// A start-up file's text; none when it is missing or cannot be read.
std::optional<std::string> read_startup(const std::filesystem::path& path) {
    auto bytes = zendral_base::disk::read_regular_file(path.string(), kStartupFileLimit);
    if (!bytes) return std::nullopt;
    return utf8::lossy(*bytes);
}

// One slice of a run: chunks of steps until the program ends, fails or waits,
// its time is up or the window has something waiting (once it has taken its
// shortest count of steps), its output holds a batch of lines, or a run that
// may not wait for the user has passed its step limit. `used` counts the
// steps taken, also when a step throws.
lisp::Outcome run_slice(Run& run, lisp::Ctx& ctx, SlicePace& pace, std::uint64_t limit,
                        std::uint64_t& used) {
    SliceTimer timer(pace);
    // The line feeds printed so far, counted as they come: each byte of the
    // output is looked at once.
    std::size_t counted = ctx.env->output.size();
    std::size_t lines = 0;
    for (;;) {
        std::uint64_t chunk = lisp::kChunkSteps;
        if (run.batch) {
            // The chunk that passes the limit ends there, as the limit's
            // message says.
            const std::uint64_t done = add_saturated(run.steps, used);
            const std::uint64_t left = done > limit ? 1 : add_saturated(limit - done, 1);
            chunk = std::min(chunk, left);
        }
        lisp::Outcome outcome = run.machine.run(ctx, chunk);
        used = add_saturated(used, run.machine.steps_used);
        const auto* parked = std::get_if<lisp::outcome::Parked>(&outcome);
        if (parked == nullptr || !std::holds_alternative<lisp::need::Slice>(parked->need))
            return outcome;
        if (run.batch && add_saturated(run.steps, used) > limit) return outcome;
        const std::string& output = ctx.env->output;
        if (counted > output.size()) counted = output.size();
        lines += static_cast<std::size_t>(
            std::count(output.begin() + static_cast<std::ptrdiff_t>(counted), output.end(), '\n'));
        counted = output.size();
        // Past a batch the history takes what was printed before the program
        // goes on, within the frame's time even when the frames are few.
        if (lines >= lisp::kSliceOutputLines) return outcome;
        if (used >= pace.min_steps && timer.over()) return outcome;
    }
}

// The value of a finished run as a command prompt takes it.
LispHost::Value typed_value(const Value& v) {
    LispHost::Value out;
    switch (v.kind()) {
    case lisp::Kind::Nil:
        break;
    case lisp::Kind::Int:
        out.typed = std::to_string(v.get<lisp::Int>()->value);
        break;
    case lisp::Kind::Real:
        out.typed = zendral_base::json_number(v.get<lisp::Real>()->value);
        break;
    case lisp::Kind::Str:
        out.typed = std::string(*v.get<lisp::Str>()->text);
        break;
    default:
        if (auto p = v.as_point()) {
            out.point = zendral_geom::Vec2{p->x, p->y};
        } else {
            out.other = lisp::to_text(v, true);
        }
        break;
    }
    return out;
}

} // namespace

// --- Starting and driving ---

EngineResult<Session::LispOutcome> Session::lisp_eval(std::string_view text, bool echo_value,
                                                      bool batch, std::vector<Value> inputs) {
    auto forms = lisp::read_all(text);
    if (!forms) return fail(EngineError::message("; error: " + forms.error().message));
    return lisp_start(lisp::Machine::forms(std::move(*forms)), echo_value, batch,
                      std::move(inputs), "LISP");
}

EngineResult<Session::LispOutcome> Session::lisp_start(lisp::Machine machine, bool echo_value,
                                                       bool batch, std::vector<Value> inputs,
                                                       std::string name) {
    LispState& st = lisp_of(*this);
    if (st.busy) return fail(EngineError::message(UserText("a LISP routine is already running")));
    if (!has_document()) return fail(EngineError::no_document());

    st.busy = true;
    st.result.reset();
    auto run = std::make_unique<Run>();
    run->machine = std::move(machine);
    run->name = std::move(name);
    run->inputs.assign(inputs.begin(), inputs.end());
    const DocState& doc = docs[current];
    run->snapshot = std::pair{doc.drawing, doc.selection};
    run->doc = doc.id;
    run->cells_at_start = lisp::live_cells();
    run->echo = echo_value;
    run->batch = batch;
    run->yields = batch && yield_runs;
    st.run = std::move(run);

    lisp_drive();
    if (st.run && st.run->batch && !st.run->yields)
        lisp_error(LispError::fatal(std::string(lisp::kFunctionCancelled)));

    std::optional<RunEnd> result = std::exchange(st.result, std::nullopt);
    if (st.run) return LispOutcome{};
    return LispOutcome{std::move(result)};
}

void Session::lisp_drive() {
    LispState& st = lisp_of(*this);
    for (;;) {
        if (!st.run || st.run->parked) return;
        std::unique_ptr<Run> run = std::move(st.run);

        // A run never touches a drawing other than its own.
        if (!has_document() || docs[current].id != run->doc) {
            st.run = std::move(run);
            lisp_error(LispError::fatal(std::string(lisp::kFunctionCancelled)));
            return;
        }

        lisp::Env env = take_env(st, run->doc);
        // The limits are the thread's: the run's own hold for its slice only,
        // and whatever Lisp runs on this thread afterwards gets back the ones
        // found here rather than this run's.
        const std::uint64_t thread_cell_limit = lisp::cell_limit();
        const lisp::TextBudget thread_text_budget = lisp::string_bytes();
        lisp::set_string_bytes({run->text_used, st.text_limit});
        lisp::set_cell_limit(std::max(st.cell_limit, run->cells_at_start));

        lisp::Ctx ctx{this, &env, 0};
        std::optional<lisp::Outcome> outcome;
        std::uint64_t used = 0;
        try {
            outcome = run_slice(*run, ctx, st.pace, st.step_limit, used);
        } catch (...) {
            // A fault of the interpreter itself: the drawing goes back to how
            // the run found it, and no handler of the program sees it.
            const std::string what = guard::message(std::current_exception());
            if (run->snapshot) roll_back(run->doc, run->snapshot->first, run->snapshot->second);
            run->failed = true;
            outcome = lisp::outcome::Failed{LispError::fatal("internal error: " + what)};
        }
        run->text_used = lisp::string_bytes().used;
        lisp::set_cell_limit(thread_cell_limit);
        lisp::set_string_bytes(thread_text_budget);
        run->steps = add_saturated(run->steps, used);

        lisp_flush(env, false);
        st.envs.insert_or_assign(run->doc, std::move(env));
        st.run = std::move(run);
        Run& r = *st.run;

        if (auto* done = std::get_if<lisp::outcome::Done>(&*outcome)) {
            lisp_end(RunEnd{std::move(done->value)});
            return;
        }
        if (auto* failed = std::get_if<lisp::outcome::Failed>(&*outcome)) {
            lisp_error(std::move(failed->error));
            return;
        }
        lisp::Need need = std::move(std::get<lisp::outcome::Parked>(*outcome).need);
        if (std::holds_alternative<lisp::need::Request>(need)) {
            if (!r.inputs.empty()) {
                r.machine.state = lisp::state::Return{std::move(r.inputs.front())};
                r.inputs.pop_front();
                continue;
            }
            if (!r.batch) {
                r.parked = std::move(need);
                return;
            }
            r.machine.state = lisp::state::Return{};
            continue;
        }
        if (std::holds_alternative<lisp::need::Command>(need)) {
            if (running && !r.batch) {
                r.parked = std::move(need);
                return;
            }
            // A file the command started writing off the interface thread:
            // the program goes on once it is written (the queue resumes it).
            if (!running && writes.busy() && (!r.batch || r.yields)) {
                r.parked = std::move(need);
                return;
            }
            r.machine.state = lisp::state::Return{};
            if (running) {
                // The program is out of the session meanwhile, so that the
                // cancel is not also reported as its error.
                std::unique_ptr<Run> held = std::move(st.run);
                cancel();
                st.run = std::move(held);
            }
            continue;
        }
        // Out of steps for this slice. A run that may not wait for the user
        // stops at its step limit; one that yields, or any other run, goes
        // on at the next frame.
        if (r.batch && r.steps > st.step_limit) {
            lisp_error(LispError::fatal(lisp::steps_stopped_message(st.step_limit)));
            return;
        }
        if (!r.batch || r.yields) {
            r.parked = std::move(need);
            return;
        }
    }
}

// --- Ending ---

void Session::lisp_end(RunEnd outcome) {
    LispState& st = lisp_of(*this);
    if (!st.run) return;
    std::unique_ptr<Run> run = std::move(st.run);
    st.busy = false;

    lisp::Env env = take_env(st, run->doc);
    lisp_flush(env, true);
    st.envs.insert_or_assign(run->doc, std::move(env));

    if (const Value* v = std::get_if<Value>(&outcome.outcome); v && run->echo) {
        const lisp::Sym* sym = v->get<lisp::Sym>();
        if (!(sym && sym->name().empty())) echo(lisp::to_text(*v, true));
    }

    DocState* doc = nullptr;
    for (DocState& d : docs) {
        if (d.id == run->doc) doc = &d;
    }
    // A handler that ran for an error does not make the run a success.
    if (run->handled && !outcome.failed()) outcome = RunEnd{*run->handled};
    if (run->snapshot && doc) {
        auto& [drawing, selection] = *run->snapshot;
        if (doc->drawing != drawing) {
            if (outcome.failed() || run->failed) {
                // A program that failed leaves its drawing as it found it.
                roll_back(run->doc, drawing, selection);
            } else {
                doc->push_undo(Snapshot{run->name, selection, drawing});
                ++doc->revision;
            }
        }
    }
    st.result = std::move(outcome);
    if (run->on_end) run->on_end(*this, *st.result);
}

void Session::lisp_error(LispError error) {
    LispState& st = lisp_of(*this);
    if (!st.run) return;
    std::unique_ptr<Run> run = std::move(st.run);
    if (running) cancel();

    // Bindings made by calls still on the stack are put back before the
    // handler sees the error or the program ends.
    Value handler;
    auto found = st.envs.find(run->doc);
    if (found != st.envs.end()) {
        try {
            run->machine.abandon(found->second);
        } catch (...) {
            run->machine = lisp::Machine{};
        }
        handler = lisp::lookup(found->second, lisp::Sym::make("*ERROR*"));
    }

    if (!run->failed && is_function(handler)) {
        run->failed = true;
        run->handled = error.message;
        run->parked.reset();
        run->echo = false;
        run->machine = lisp::Machine::call(handler, {Value::str(error.message)});
        st.run = std::move(run);
        st.result.reset();
        lisp_drive();
        return;
    }

    st.run = std::move(run);
    if (found != st.envs.end()) lisp_flush(found->second, true);
    echo("; error: " + error.message);
    lisp_end(RunEnd{std::move(error.message)});
}

// --- Output ---

void Session::lisp_flush(lisp::Env& env, bool final) {
    // The lines are taken from the front and what is left moved down once,
    // however many lines a slice printed.
    std::size_t from = 0;
    for (std::size_t feed = env.output.find('\n'); feed != std::string::npos;
         feed = env.output.find('\n', from)) {
        std::string line = env.output.substr(from, feed - from);
        from = feed + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty() && env.echoed != history.size()) continue;
        echo(std::move(line));
        env.echoed = history.size();
    }
    env.output.erase(0, from);
    if (final && !env.output.empty()) {
        echo(std::exchange(env.output, std::string()));
        env.echoed = history.size();
    }
}

// --- Frames and start-up ---

void Session::lisp_tick() {
    LispState& st = lisp_of(*this);
    // A run that used up its last slice goes on first, so that a frame
    // holds one slice at most.
    if (st.run && st.run->parked && std::holds_alternative<lisp::need::Slice>(*st.run->parked)) {
        st.run->parked.reset();
        lisp_drive();
    }

    if (st.folder && !st.busy && has_document() && !st.started.contains(docs[current].id)) {
        const std::uint64_t doc = docs[current].id;
        st.started.insert(doc);
        for (std::string_view name : {"acad.lsp", "acaddoc.lsp"}) {
            const bool acad = name == "acad.lsp";
            if (acad && st.acad_loaded && !settings.acadlspasdoc) continue;
            std::optional<std::string> text = read_startup(*st.folder / name);
            if (!text) continue;
            if (acad) st.acad_loaded = true;
            st.sources.insert_or_assign(lisp::file_key(name), *text);
            st.startup.push_back(lisp::Startup{doc, std::string(name), std::move(*text)});
        }
        st.startup.push_back(lisp::Startup{doc, "S::STARTUP", std::nullopt});
    }

    // The start-up programs run one after another, each once the one before
    // has ended (at once, unless runs yield) and while its drawing is
    // current; those of drawings closed meanwhile never run.
    std::erase_if(st.startup, [this](const lisp::Startup& item) {
        return std::none_of(docs.begin(), docs.end(),
                            [&](const DocState& d) { return d.id == item.doc; });
    });
    while (!st.busy && has_document()) {
        const std::uint64_t doc = docs[current].id;
        const auto next = std::find_if(st.startup.begin(), st.startup.end(),
                                       [doc](const lisp::Startup& item) { return item.doc == doc; });
        if (next == st.startup.end()) break;
        const lisp::Startup item = std::move(*next);
        st.startup.erase(next);
        if (item.text) {
            if (auto r = lisp_eval(*item.text, false, true, {}); !r) {
                echo(item.name + ": " + r.error().text());
            }
        } else if (is_function(lisp_var("S::STARTUP"))) {
            (void)lisp_eval("(S::STARTUP)", false, true, {});
        }
    }
}

// --- Small queries ---

Value Session::lisp_var(std::string_view name) const {
    if (!has_document() || !lisp_state) return Value();
    auto found = lisp_state->envs.find(docs[current].id);
    if (found == lisp_state->envs.end()) return Value();
    return lisp::lookup(found->second, lisp::Sym::make(name));
}

double Session::lisp_angbase() const {
    // The variable reads in degrees, as the user sets it.
    const std::optional<nlohmann::json> angbase = sysvars::get(*this, "ANGBASE");
    if (!angbase || !angbase->is_number()) return 0.0;
    return angbase->get<double>() * 3.141592653589793 / 180.0;
}

bool Session::lisp_computing() const {
    const Run* run = run_of(*this);
    return run != nullptr &&
           (!run->parked || std::holds_alternative<lisp::need::Slice>(*run->parked));
}

bool Session::prompting() const {
    return running.has_value() || pending_request(*this) != nullptr;
}

std::optional<std::string> Session::lisp_file(std::string_view path) const {
    if (!lisp_state) return std::nullopt;
    auto found = lisp_state->sources.find(lisp::file_key(path));
    if (found == lisp_state->sources.end()) return std::nullopt;
    return found->second;
}

EngineResult<Session::LispOutcome> Session::lisp_load(std::string_view path, std::string_view text,
                                                      bool batch) {
    LispState& st = lisp_of(*this);
    st.sources.insert_or_assign(lisp::file_key(path), std::string(text));
    auto result = lisp_eval(text, false, batch, {});
    if (!result) return result;
    std::string loaded = std::string(shown_name(path)) + " successfully loaded.";
    if (!*result && st.run && st.run->yields) {
        // A run that goes on between frames is loaded once it ends well.
        st.run->on_end = [loaded = std::move(loaded)](Session& s, const RunEnd& end) {
            if (!end.failed()) s.echo(loaded);
        };
    } else if (!*result || !(*result)->failed()) {
        // A run still waiting for input counts as loaded.
        echo(std::move(loaded));
    }
    return result;
}

namespace lisp {

std::string file_key(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    const std::size_t cut = p.rfind('/');
    std::string last = cut == std::string::npos ? p : p.substr(cut + 1);
    std::string key = (last.empty() || last == "." || last == "..") ? std::string(path) : last;
    key = utf8::ascii_lower(key);
    if (key.ends_with(".lsp")) key.resize(key.size() - 4);
    return key;
}

std::unique_ptr<LispState, LispStateDelete> make_state() {
    return std::unique_ptr<LispState, LispStateDelete>(std::make_unique<LispState>().release());
}

void install_host(LispHost& host) {
    host.busy = [](const Session& s) { return s.lisp_state && s.lisp_state->busy; };
    host.request_prompt = [](const Session& s) -> std::optional<Prompt> {
        if (const GetRequest* request = pending_request(s)) return request->prompt();
        return std::nullopt;
    };
    host.request_is_corner = [](const Session& s) {
        const GetRequest* request = pending_request(s);
        return request && request->kind == GetKind::Corner;
    };
    host.offer = [](Session& s, const Input& input) {
        if (!pending_request(s)) return;
        Run& run = *s.lisp_state->run;
        Answer answer = std::get<need::Request>(*run.parked).request.answer(s, input);
        if (auto* again = std::get_if<Again>(&answer)) {
            s.echo(std::move(again->message));
        } else if (auto* value = std::get_if<Value>(&answer)) {
            // The answer may have ended the run (a cancelled command inside
            // the pick); only a run still waiting takes the value.
            if (!pending_request(s)) return;
            s.lisp_state->run->parked.reset();
            s.lisp_state->run->machine.state = state::Return{std::move(*value)};
            s.lisp_drive();
        }
    };
    host.raise = [](Session& s, std::string_view message) {
        s.lisp_error(LispError::fatal(std::string(message)));
    };
    host.resume = [](Session& s) {
        Run* run = s.lisp_state ? s.lisp_state->run.get() : nullptr;
        if (!run || !run->parked || !std::holds_alternative<need::Command>(*run->parked)) return;
        run->parked.reset();
        run->machine.state = state::Return{};
        s.lisp_drive();
    };
    host.eval = [](Session& s, std::string_view text, bool print,
                   bool synchronous) -> EngineResult<LispHost::Value> {
        auto result = s.lisp_eval(text, print, synchronous, {});
        if (!result) return fail(result.error());
        if (!*result || (*result)->failed()) return LispHost::Value{};
        return typed_value(std::get<Value>((*result)->outcome));
    };
    host.has_command_function = [](const Session& s, std::string_view name) {
        // The symbol raises the name's letters itself: one copy of a typed
        // word that may be millions of characters long.
        std::string symbol = "C:";
        symbol += name;
        return is_function(s.lisp_var(symbol));
    };
    host.start_command_function = [](Session& s, std::string_view name) -> EngineResult<bool> {
        const std::string upper = utf8::ascii_upper(name);
        Value f = s.lisp_var("C:" + upper);
        if (!is_function(f)) return false;
        auto started = s.lisp_start(Machine::call(std::move(f), {}), false, false, {}, upper);
        if (!started) return fail(started.error());
        return true;
    };
}

} // namespace lisp

} // namespace zendral_engine
